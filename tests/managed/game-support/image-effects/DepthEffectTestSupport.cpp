/*
 * Lets a test see the draws an effect makes, and supplies its fog settings and its pair of
 * temporary images. Constructing a RecordedDraws saves the engine's blit and clear targets,
 * empties the records and puts recording functions in their place. Each of these notes the call in
 * the shared globals, then forwards it to the saved target, so the picture is still drawn. Tests
 * then read the globals directly or through VectorAtDraw and FloatAtDraw.
 */
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"

#include "Runtime/GI/RenderSettings.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "tests/support/ScopedInternalCall.h"

#include <algorithm>

namespace effecttest
{
// gTargetWidths, gPasses and gValues gain one entry each per blit, so one index means the same
// draw in all three.
std::vector<int32_t> gTargetWidths;
std::vector<std::string> gPasses;
std::vector<std::shared_ptr<ShaderPropertySheet>> gValues;
std::vector<std::pair<VeltoEngine::Material*, std::string>> gNames;
int gClears = 0;

namespace
{
// The engine's calls, kept before the recording ones stand in for them.
icall::Target gEngineBlit;
icall::Target gEngineBlitMaterial;
icall::Target gEngineClear;
constexpr const char* kBlit = "VeltoEngine.Graphics::Blit";
constexpr const char* kBlitMaterial = "VeltoEngine.Graphics::Internal_BlitMaterial";
constexpr const char* kClear = "VeltoEngine.GL::INTERNAL_CALL_Internal_Clear";

// An unlisted material gives "?", and if a material is listed twice the later name wins. A
// material listed as "blur" and drawn with pass -1 gives "blur -1".
std::string PassName(VeltoEngine::Material* material, int32_t pass)
{
    std::string name = "?";
    for (const auto& n : gNames)
        if (n.first == material)
            name = n.second;
    return name + " " + std::to_string(pass);
}

// The screen (no destination) records as width -1.
int32_t WidthOf(VeltoEngine::RenderTexture* destination)
{
    return destination != nullptr ? destination->get_width() : -1;
}

void RecordingBlit(VeltoEngine::Texture* source, VeltoEngine::RenderTexture* destination)
{
    gTargetWidths.push_back(WidthOf(destination));
    gPasses.push_back("-");
    // A null entry keeps the indexes aligned with the other two lists.
    gValues.push_back(nullptr);
    // Goes through the saved target, because calling the blit by its name would land in this
    // function again.
    icall::Caller<void (*)(VeltoEngine::Texture*, VeltoEngine::RenderTexture*)>{&gEngineBlit}(source, destination);
}

void RecordingBlitMaterial(VeltoEngine::Texture* source, VeltoEngine::RenderTexture* destination,
                           VeltoEngine::Material* material, int32_t pass, int32_t setTarget)
{
    gTargetWidths.push_back(WidthOf(destination));
    gPasses.push_back(PassName(material, pass));
    // Looked up by instance ID, so a material already destroyed gives null and the draw is
    // recorded without values.
    auto* native = material != nullptr ? dynamic_instanceid_cast<::Material>(::Object::IDToPointer(material->m_InstanceID))
                                       : nullptr;
    std::shared_ptr<ShaderPropertySheet> values;
    if (native != nullptr)
    {
        // A copy, since an effect may change the same material between draws: the contrast blur
        // sets different offsets for draws 2 and 3.
        values = std::make_shared<ShaderPropertySheet>();
        values->CopyFrom(native->GetWritableProperties());
    }
    gValues.push_back(values);
    using Engine =
        void (*)(VeltoEngine::Texture*, VeltoEngine::RenderTexture*, VeltoEngine::Material*, int32_t, int32_t);
    icall::Caller<Engine>{&gEngineBlitMaterial}(source, destination, material, pass, setTarget);
}

void RecordingClear(int32_t depth, int32_t color, VeltoEngine::Color* background, float z)
{
    ++gClears;
    icall::Caller<void (*)(int32_t, int32_t, VeltoEngine::Color*, float)>{&gEngineClear}(depth, color, background, z);
}

const icall::Target& EngineTarget(const char* name)
{
    // The lookup's result is dereferenced unchecked, so the name must be that of a registered
    // call.
    return *static_cast<const icall::Target*>(LookupInternalCallTarget(name));
}

// A base class so that its constructor runs before the members of Calls replace the targets. Saved
// any later, or with a second recorder alive, the targets would be the recording functions, which
// would then call themselves without end.
struct EngineDrawCalls
{
    EngineDrawCalls()
    {
        gEngineBlit = EngineTarget(kBlit);
        gEngineBlitMaterial = EngineTarget(kBlitMaterial);
        gEngineClear = EngineTarget(kClear);
        // gNames is not emptied here; the tests fill it and clear it around the call they record.
        gTargetWidths.clear();
        gPasses.clear();
        gValues.clear();
        gClears = 0;
    }
};
} // namespace

struct RecordedDraws::Calls : EngineDrawCalls
{
    velto::test::ScopedInternalCall blit{kBlit, &RecordingBlit};
    velto::test::ScopedInternalCall blitMaterial{kBlitMaterial, &RecordingBlitMaterial};
    velto::test::ScopedInternalCall clear{kClear, &RecordingClear};
};

// Draws count from 0 and include plain blits. An index past the end, a plain blit and an unset
// property all read as zeros, so a result of zero does not prove that the value was set.
ColorRGBA VectorAtDraw(size_t draw, int32_t property)
{
    const float* v = draw < gValues.size() && gValues[draw] ? gValues[draw]->FindVector(property) : nullptr;
    return v != nullptr ? ColorRGBA(v[0], v[1], v[2], v[3]) : ColorRGBA(0, 0, 0, 0);
}

float FloatAtDraw(size_t draw, int32_t property)
{
    const float* v = draw < gValues.size() && gValues[draw] ? gValues[draw]->FindFloat(property) : nullptr;
    return v != nullptr ? *v : 0.0f;
}

RecordedDraws::RecordedDraws() : m_Calls(std::make_unique<Calls>()) {}

// Defined here because the unique_ptr needs the complete Calls to destroy it, and the header only
// declares that type.
RecordedDraws::~RecordedDraws() = default;

void DepthEffectTest::TearDown()
{
    if (m_Settings != nullptr)
    {
        // The slot is emptied first so that it never points at destroyed settings.
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
    }
    MiscEffectTest::TearDown();
}

::RenderSettings& DepthEffectTest::SceneSettings()
{
    if (m_Settings == nullptr)
    {
        m_Settings = NewObject<::RenderSettings>();
        m_Settings->Reset();
        // Follows Reset, so fog ends up off whatever Reset leaves.
        m_Settings->SetFogEnabled(false);
        SetManagerSlot(kRenderSettingsSlot, m_Settings);
    }
    return *m_Settings;
}

DepthEffectTest::Images::Images(int w, int h)
    : source(VeltoEngine::RenderTexture::GetTemporary(w, h)),
      destination(VeltoEngine::RenderTexture::GetTemporary(w, h))
{
}

DepthEffectTest::Images::~Images()
{
    VeltoEngine::RenderTexture::ReleaseTemporary(destination);
    VeltoEngine::RenderTexture::ReleaseTemporary(source);
}
} // namespace effecttest
