/*
 * Gives the camera-effect tests one recording device, small shaders generated as text and a pool
 * of temporary render textures. SetUp saves the graphics caps, overrides them and installs the
 * device; TearDown destroys the pool's textures and puts the caps back. While a test draws, the
 * device keeps the float properties it was last handed, and each quad begun afterwards carries a
 * copy, so a test can ask what a face was drawn with.
 */
#include "tests/camera/effects/EffectsTestSupport.h"

#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/support/RenderTargetCaps.h"

#include <limits>

namespace effects_test
{
void EffectsDevice::SetMaterialProperties(const ShaderPropertySheet& properties)
{
    // Without the clear, a float set for an earlier draw but absent from this sheet would still
    // show up in later quads.
    m_Floats.clear();
    for (int i = properties.GetKindBegin(ShaderPropertySheet::kFloat); i < properties.GetKindEnd(ShaderPropertySheet::kFloat);
         ++i)
        m_Floats[properties.GetNames()[size_t(i)]] = *properties.ValueAt<float>(properties.GetOffsets()[size_t(i)]);
    velto::test::RecordingGfxDevice::SetMaterialProperties(properties);
}

RenderTexture* EffectsDevice::ActiveTarget()
{
    return GetActiveRenderTexture();
}

float EffectsDevice::Quad::Float(const char* name) const
{
    const auto found = floats.find(FastPropertyName::IndexForName(name));
    // NaN compares equal to nothing, so a float comparison on a property that was not set fails
    // instead of matching a plausible 0.
    return found != floats.end() ? found->second : std::numeric_limits<float>::quiet_NaN();
}

int EffectsTest::cameraWidth = 64;
int EffectsTest::cameraHeight = 32;

namespace
{
std::string PassesShader(const std::string& name, int passCount, const std::string& properties)
{
    std::string text = "Shader \"" + name + "\" {\n";
    if (!properties.empty())
        text += "Properties { " + properties + " }\n";
    text += "SubShader {\n";
    for (int i = 0; i < passCount; ++i)
        text += "Pass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    text += "}\n}\n";
    return text;
}
// Not reset between tests, so generated names stay distinct for the whole run: Test/Effect1,
// Test/Effect2 and so on.
int gShaderCounter = 0;
} // namespace

void EffectsTest::SetUp()
{
    shaders_test::EnsureShaderWorld();
    // One device for the program: shaders keep the state objects it made.
    // Made before the caps are saved: making it fills them, and a test after
    // the first must not lose what it filled in.
    static EffectsDevice* shared = new EffectsDevice();
    savedCaps = GetGfxCaps();
    GfxCaps& caps = GetGfxCaps();
    // The same string, trailing space included, tags the subprograms that PassesShader writes.
    caps.shaderRendererNames[0] = "gles3 ";
    caps.shaderRendererNameCount = 1;
    velto::test::SetRenderTargetCaps(caps);
    device = shared;
    // The device outlives each test, so recordings and switches left by the previous one are reset
    // here.
    device->ClearAll();
    device->GetRecordingVBO()->failRequests = false;
    device->srgbWrite = false;
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    shaders_test::TestErrorShader();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    cameraWidth = 64;
    cameraHeight = 32;
    // Static because the service is handed its address. The lambda reads the two sizes at each
    // call, so a test can change them midway.
    static const RenderTextureCameraSize kCameraSize{[](int& w, int& h)
                                                     {
                                                         w = cameraWidth;
                                                         h = cameraHeight;
                                                         return true;
                                                     }};
    Service<const RenderTextureCameraSize>::Set(&kCameraSize);
    RenderTexture::SetActive(nullptr);
}

void EffectsTest::TearDown()
{
    // Deactivated first, so that no pool texture is still the active target when the pool is
    // emptied.
    RenderTexture::SetActive(nullptr);
    if (TempRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        TempRenderTexturePool::DestroyAll(*pool);
    Service<const RenderTextureCameraSize>::Set(nullptr);
    Shader::ProcessPendingSupportChecks();
    GetGfxCaps() = savedCaps;
}

// Nothing here checks for an earlier shader of that name or removes this one at teardown, so
// fixtures call FindShader first.
Shader* RegisterShader(const std::string& name, int passCount, const std::string& properties)
{
    Shader* shader = shaders_test::MakeShader(PassesShader(name, passCount, properties));
    GetScriptMapper()->AddShader(shader, name);
    return shader;
}

Material* MakeMaterial(int passCount, const std::string& properties)
{
    const std::string name = "Test/Effect" + std::to_string(++gShaderCounter);
    Shader* shader = shaders_test::MakeShader(PassesShader(name, passCount, properties));
    return Material::CreateMaterial(shader, 0);
}

size_t HandedOutTemporaries()
{
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Zero also when there is no pool.
    return pool != nullptr ? pool->handedOut.size() : 0;
}
void ExpectFullScreenOrtho(const EffectsDevice& device)
{
    // Guards the index below; a failure leaves only this helper, and the calling test runs on.
    ASSERT_FALSE(device.projections.empty());
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(device.projections[0].m_Data[i], ortho.m_Data[i]) << "element " << i;
}
} // namespace effects_test
