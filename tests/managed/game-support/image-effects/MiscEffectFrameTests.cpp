// Every antialiasing, edge detection, displacement, colour and vignette
// effect on the effect stage: its golden picture, a frame that leaves no
// temporary behind and allocates nothing on the managed heap, and a missing
// shader that switches it off with one line while the image passes through,
// also when it goes missing while the effect runs.
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/engine-api/Graphics.h"
#include "managed/game-support/image-effects/Antialiasing.h"
#include "managed/game-support/image-effects/ColorEffects.h"
#include "managed/game-support/image-effects/Displacement.h"
#include "managed/game-support/image-effects/EdgeDetection.h"
#include "managed/game-support/image-effects/Vignette.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

// Selects the effect class in Add and OwnedMaterials. A new value needs a branch in Add, or Add
// returns null and the calling test fails at its first check.
enum class Kind
{
    Antialiasing,  // variant: the mode; +10 debug view or sharpened second pass
    EdgeDetection, // variant: the mode
    Fisheye,
    Twirl,
    Vortex,
    Grayscale,
    Sepia,
    ScreenOverlay, // variant: the blend mode
    Vignette,      // variant: 0 vignette only, 1 nothing before the aberration, 2 blur and advanced aberration
};

// One effect in one configuration. The name serves as trace text, and in the golden suite also as
// the test's name and that of its picture.
struct Case
{
    const char* name;
    Kind kind;
    int variant;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MiscEffects : public MiscEffectTest
{
protected:
    // Adds the effect of the case to the stage's camera with settings that make its result
    // visible. Returns the native component, which the caller destroys, or null when it could not
    // be added.
    MonoBehaviour* Add(const Case& c, bool withShaders = true);
    // The effect's managed object; native receives its component.
    template <typename T>
    T* AddManaged(const std::vector<databuild::ImageEffectShaderRow>& rows, MonoBehaviour*& native)
    {
        // The class names come from the managed type itself, so the native component that is
        // created always matches the T the result is cast to.
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        native = AddEffect(klass->nameSpace.c_str(), klass->name.c_str(), rows);
        // Two views of one effect: the managed object returned here takes the settings, the native
        // component is for enabling and destroying it. If adding fails both are null.
        return native != nullptr ? reinterpret_cast<T*>(native->GetInstance()) : nullptr;
    }
    // A striped, two-coloured overlay: warm on the left, cool on the right.
    VeltoEngine::Texture2D* OverlayTexture()
    {
        return MakeTexture(32, 32,
                           [](int x, int y)
                           {
                               // Diagonal bands four texels wide: texel (0, 0) gives 0 / 4 = 0 and
                               // is opaque, (4, 0) gives 1 and has alpha 120. Blend modes that use
                               // the overlay's alpha thus differ from band to band.
                               const bool stripe = ((x + y) / 4) % 2 == 0;
                               return x < 16 ? Color32(250, 150, 40, stripe ? 255 : 120)
                                             : Color32(40, 160, 250, stripe ? 255 : 120);
                           });
    }
};

// Stands in for the shader rows when an effect is to be added without its shaders.
const std::vector<databuild::ImageEffectShaderRow> kNoRows;

// Common entry for every test here. Settings are applied after the component exists, so what an
// effect derives from them while being enabled has to be renewed by hand, as for the edge mode.
MonoBehaviour* MiscEffects::Add(const Case& c, bool withShaders)
{
    const auto& rows = withShaders ? databuild::ImageEffectShaderRows() : kNoRows;
    MonoBehaviour* native = nullptr;
    switch (c.kind)
    {
        case Kind::Antialiasing:
        {
            auto* fx = AddManaged<AntialiasingEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            // The variant holds two things: 14 is 14 % 10 = mode 4 with the extra flags on, 16 is
            // mode 6 with them.
            fx->mode = static_cast<AntialiasingMode>(c.variant % 10);
            // Both flags are switched together, so one number covers the debug view as well as the
            // sharpened second pass.
            fx->debugView = fx->sharpenSecondPass = c.variant >= 10;
            return native;
        }
        case Kind::EdgeDetection:
        {
            auto* fx = AddManaged<EdgeDetectionEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->edgeMode = static_cast<EdgeDetectMode>(c.variant);
            // Shows the edges alone, without the scene behind them.
            fx->edgesOnlyAmount = 1.0f;
            // The new mode's camera texture, as enabling the effect would add it.
            fx->ApplyCameraDepthMode();
            return native;
        }
        case Kind::Fisheye:
        {
            auto* fx = AddManaged<FisheyeEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->strengthX = fx->strengthY = 0.7f;
            return native;
        }
        case Kind::Twirl:
        {
            auto* fx = AddManaged<TwirlEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->angle = 140.0f;
            // Two different radii, so that exchanging the axes would change the picture.
            fx->radius = VeltoEngine::Vector2{0.45f, 0.35f};
            return native;
        }
        case Kind::Vortex:
        {
            auto* fx = AddManaged<VortexEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->angle = 360.0f;
            // Off the middle in opposite directions, so a mirrored or exchanged centre would show.
            fx->center = VeltoEngine::Vector2{0.45f, 0.55f};
            return native;
        }
        case Kind::Grayscale:
        {
            auto* fx = AddManaged<GrayscaleEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->rampTexture = GreyRamp();
            return native;
        }
        case Kind::Sepia:
            // Nothing to set up, so the managed pointer is dropped; the component still comes back
            // through the second argument.
            AddManaged<SepiaToneEffect>(rows, native);
            return native;
        case Kind::ScreenOverlay:
        {
            auto* fx = AddManaged<ScreenOverlayEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            fx->overlayBlendMode = static_cast<OverlayBlendMode>(c.variant);
            fx->overlayTexture = OverlayTexture();
            return native;
        }
        case Kind::Vignette:
        {
            auto* fx = AddManaged<VignetteEffect>(rows, native);
            if (fx == nullptr)
                return nullptr;
            // Variant 0 gives strength 0.5 without blur, variant 1 neither of the two, which skips
            // the passes before the aberration, and variant 2 strength 0.5 with blur 0.8 and the
            // advanced aberration.
            fx->vignetteStrength = c.variant == 1 ? 0.0f : 0.5f;
            fx->edgeBlur = c.variant == 2 ? 0.8f : 0.0f;
            fx->blurSpread = 2.0f;
            fx->lateralAberration = 6.0f;
            fx->aberrationMode = c.variant == 2 ? AberrationMode::Advanced : AberrationMode::Simple;
            return native;
        }
    }
    return nullptr;
}

// The materials the effect keeps (those of CameraImageEffect-based effects).
std::vector<VeltoEngine::Ref<VeltoEngine::Material>*> OwnedMaterials(Kind kind, ambrel::Object* fx)
{
    // Hands out the addresses of the effect's own fields, so a caller sees their current content
    // each time it looks. They are valid as long as the effect lives. The casts are unchecked: the
    // kind must be the one the object was made with.
    switch (kind)
    {
        case Kind::Antialiasing:
        {
            auto* aa = static_cast<AntialiasingEffect*>(fx);
            // One material for each antialiasing mode, whichever of them is selected.
            return {&aa->materialMode0, &aa->materialMode1, &aa->materialMode2, &aa->materialMode3,
                    &aa->materialMode4, &aa->materialMode5, &aa->materialMode6};
        }
        case Kind::EdgeDetection:
            return {&static_cast<EdgeDetectionEffect*>(fx)->edgeMaterial};
        case Kind::Fisheye:
            return {&static_cast<FisheyeEffect*>(fx)->fisheyeMaterial};
        case Kind::ScreenOverlay:
            return {&static_cast<ScreenOverlayEffect*>(fx)->overlayMaterial};
        case Kind::Vignette:
        {
            auto* v = static_cast<VignetteEffect*>(fx);
            return {&v->vignetteMaterial, &v->blurMaterial, &v->aberrationMaterial};
        }
        // Effects not listed above yield an empty list, so a test looping over it would check
        // nothing for them.
        default:
            return {};
    }
}

// Adds a Case parameter to the fixture, which makes each golden picture a test that runs and fails
// by itself.
class MiscEffectLooks : public MiscEffects, public ::testing::WithParamInterface<Case>
{
};

TEST_P(MiscEffectLooks, MatchesItsGoldenPicture)
{
    ASSERT_NE(Add(GetParam()), nullptr);
    ExpectMatchesGolden(GetParam().name);
}

// The last argument turns the case names into test names. googletest accepts only letters, digits
// and underscores there and wants them unique, which is why these are written without spaces,
// unlike the trace names used further down.
INSTANTIATE_TEST_SUITE_P(Effects, MiscEffectLooks,
                         ::testing::Values(Case{"effect_antialiasing", Kind::Antialiasing, 1},
                                           Case{"effect_edge_detection", Kind::EdgeDetection, 3},
                                           Case{"effect_fisheye", Kind::Fisheye, 0},
                                           Case{"effect_twirl", Kind::Twirl, 0}, Case{"effect_vortex", Kind::Vortex, 0},
                                           Case{"effect_grayscale", Kind::Grayscale, 0},
                                           Case{"effect_sepia", Kind::Sepia, 0},
                                           Case{"effect_screen_overlay", Kind::ScreenOverlay, 3},
                                           Case{"effect_vignette", Kind::Vignette, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every drawing path, the ones with temporaries among them.
const Case kEveryPath[] = {
    {"antialiasing 0", Kind::Antialiasing, 0},
    {"antialiasing 1", Kind::Antialiasing, 1},
    {"antialiasing 2", Kind::Antialiasing, 2},
    {"antialiasing 3", Kind::Antialiasing, 3},
    {"antialiasing 4", Kind::Antialiasing, 4},
    {"antialiasing 4 debug", Kind::Antialiasing, 14},
    {"antialiasing 5", Kind::Antialiasing, 5},
    {"antialiasing 6", Kind::Antialiasing, 6},
    {"antialiasing 6 sharpened", Kind::Antialiasing, 16},
    {"edges 0", Kind::EdgeDetection, 0},
    {"edges 1", Kind::EdgeDetection, 1},
    {"edges 2", Kind::EdgeDetection, 2},
    {"edges 3", Kind::EdgeDetection, 3},
    {"edges 4", Kind::EdgeDetection, 4},
    {"fisheye", Kind::Fisheye, 0},
    {"twirl", Kind::Twirl, 0},
    {"vortex", Kind::Vortex, 0},
    {"grayscale", Kind::Grayscale, 0},
    {"sepia", Kind::Sepia, 0},
    {"overlay 0", Kind::ScreenOverlay, 0},
    {"overlay 4", Kind::ScreenOverlay, 4},
    {"vignette", Kind::Vignette, 0},
    {"vignette off", Kind::Vignette, 1},
    {"vignette blurred", Kind::Vignette, 2},
};

TEST_F(MiscEffects, EveryPathGivesBackItsTemporariesAndAllocatesNothingPerFrame)
{
    // The effects take turns on one stage, each destroyed before the next is added, so a frame's
    // cost belongs to a single path.
    for (const Case& c : kEveryPath)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c);
        ASSERT_NE(effect, nullptr);
        // Starts after the effect is added and set up, so any line found was logged during the
        // measured frames.
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        // An effect that had switched itself off would also leave no temporaries and allocate
        // nothing, so being enabled and silent is part of the proof.
        EXPECT_TRUE(effect->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(effect, false);
    }
}

TEST_F(MiscEffects, DisablingAnEffectDestroysTheMaterialsItMadeAndTheNextFrameMakesThemAgain)
{
    // Just the kinds for which OwnedMaterials returns fields.
    const Case cases[] = {{"antialiasing", Kind::Antialiasing, 1},
                          {"edges", Kind::EdgeDetection, 3},
                          {"fisheye", Kind::Fisheye, 0},
                          {"overlay", Kind::ScreenOverlay, 3},
                          {"vignette", Kind::Vignette, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* effect = Add(c);
        ASSERT_NE(effect, nullptr);
        // The materials have to exist before their destruction can be observed, so one frame is
        // drawn first.
        Render(1);
        // Instance ids are kept and not pointers: once an object is destroyed its pointer must not
        // be followed, while its id can still be looked up.
        std::vector<int32_t> made;
        for (VeltoEngine::Ref<VeltoEngine::Material>* m :
             OwnedMaterials(c.kind, reinterpret_cast<ambrel::Object*>(effect->GetInstance())))
        {
            // Every listed field must be filled after one frame, for antialiasing all seven,
            // although a single mode is drawing.
            ASSERT_TRUE(*m);
            made.push_back(m->Get()->m_InstanceID);
        }
        effect->SetEnabled(false);
        // An id that no longer resolves shows that the native material is gone, not merely that
        // the effect let go of its reference.
        for (int32_t id : made)
            EXPECT_EQ(::Object::IDToPointer(id), nullptr);
        effect->SetEnabled(true);
        Render(1);
        // The fields are read afresh, since the materials made after enabling are new objects with
        // other ids.
        for (VeltoEngine::Ref<VeltoEngine::Material>* m :
             OwnedMaterials(c.kind, reinterpret_cast<ambrel::Object*>(effect->GetInstance())))
            EXPECT_TRUE(*m);
        DestroyObjectImmediate(effect, false);
    }
}

// A shader taken away from a running twirl or vortex: the call it is
// missing in copies its source unchanged (the material made before draws
// nothing), says so once and switches the effect off.
TEST_F(MiscEffects, AShaderLostWhileRunningCopiesTheSourceUnchangedAndSwitchesTheEffectOff)
{
    // Red grows with x, green with y, up to 31 * 8 = 248, so every texel has its own colour and
    // any shift changes the bytes.
    VeltoEngine::Texture2D* pattern = MakeTexture(
        32, 32, [](int x, int y) { return Color32(uint8_t(x * 8), uint8_t(y * 8), uint8_t((x ^ y) * 8), 255); });
    for (Kind kind : {Kind::Twirl, Kind::Vortex})
    {
        SCOPED_TRACE(kind == Kind::Twirl ? "twirl" : "vortex");
        MonoBehaviour* effect = Add({"", kind, 0});
        ASSERT_NE(effect, nullptr);
        // Twirl and vortex share this base, through which the test reaches the shader field of
        // either.
        auto* fx = reinterpret_cast<SingleShaderImageEffect*>(effect->GetInstance());
        // Runs OnRenderImage of the class that the kind names, so the same steps below serve both
        // effects.
        auto draw = [&](VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
        {
            if (kind == Kind::Twirl)
                reinterpret_cast<TwirlEffect*>(fx)->OnRenderImage(source, destination);
            else
                reinterpret_cast<VortexEffect*>(fx)->OnRenderImage(source, destination);
        };
        // Lets the effect start and make its material, so the shader is later lost by a running
        // effect and not missing from the beginning.
        Render(1);
        VeltoEngine::RenderTexture* source = VeltoEngine::RenderTexture::GetTemporary(32, 32);
        VeltoEngine::RenderTexture* destination = VeltoEngine::RenderTexture::GetTemporary(32, 32);
        VeltoEngine::Graphics::Blit(pattern, source);
        // The expected bytes are read from the source temporary and not from the pattern, so both
        // sides of the comparison went through the same texture format.
        const std::vector<uint8_t> original = ReadBack(source);
        draw(source, destination);
        // Rules out an empty success: if the effect left the pattern as it was, the later
        // comparison could not tell a copy from a drawn effect.
        ASSERT_TRUE(ReadBack(destination) != original) << "the effect moves the pattern";
        fx->shader = nullptr;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        draw(source, destination);
        // The destination still held the distorted picture of the first draw, so equality also
        // proves that this call wrote to it.
        EXPECT_TRUE(ReadBack(destination) == original);
        // The capture covers the second draw alone, the one in which the shader is missing.
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(effect->GetEnabled());
        VeltoEngine::RenderTexture::ReleaseTemporary(source);
        VeltoEngine::RenderTexture::ReleaseTemporary(destination);
        DestroyObjectImmediate(effect, false);
    }
}

// Without its shaders each effect switches off, says so once, throws
// nothing, and the frame shows the scene as drawn.
TEST_F(MiscEffects, WithoutItsShadersAnEffectPassesTheImageThroughWithOneLineAndSwitchesOff)
{
    const Case cases[] = {
        {"antialiasing", Kind::Antialiasing, 1},
        {"edges", Kind::EdgeDetection, 3},
        {"fisheye", Kind::Fisheye, 0},
        {"twirl", Kind::Twirl, 0},
        {"vortex", Kind::Vortex, 0},
        {"grayscale", Kind::Grayscale, 0},
        {"sepia", Kind::Sepia, 0},
        {"overlay", Kind::ScreenOverlay, 3},
        {"vignette", Kind::Vignette, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second argument leaves out the shader rows; the effect's other settings are the same
        // as with them.
        MonoBehaviour* effect = Add(c, false);
        ASSERT_NE(effect, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        // Three frames, so a message repeated in each frame or an effect that stayed on would show
        // in the count below.
        const std::vector<uint8_t> picture = Render(3);
        EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
        // Together with the next check: there is a single entry, and it is the one about the
        // shader. An exception logged along the way would be a second one, and so would a line for
        // each shader of an effect that uses several.
        EXPECT_EQ(log.Entries().size(), 1u) << log.ConsoleText();
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(effect->GetEnabled());
        DestroyObjectImmediate(effect, false);
    }
}
} // namespace
} // namespace effecttest
