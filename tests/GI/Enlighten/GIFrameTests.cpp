// Realtime GI end to end on the real GLES driver: the data builder writes
// the sample's GI files, the runtime loads them, renders the floor's and the
// wall's albedo, feeds a light to the solver's worker threads and hands the
// atlas to the renderers, whose realtime lightmap then shows the red wall's
// bounce on the white floor, turning green a few frames after the light does.
#include "Platform/enlighten/EnlightenData.h"
#include "core/math/ColorSpace.h"
#include "Runtime/GI/Enlighten/GIDebugVisualization.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/GI/Enlighten/GISampleFrame.h"
#include "tests/camera/DeferredPathSupport.h"
#include "tools/databuild/GIContent.h"
#include "tools/databuild/ShaderContent.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
constexpr int kWidth = 192, kHeight = 144;
} // namespace

TEST(GIFrame, TheRedWallsBounceOnTheWhiteFloorTurnsGreenAfterTheLight)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame = gi_test::GISampleFrame::Create(kWidth, kHeight, &why);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(6);
    const std::vector<uint8_t> white = frame->Render("gi-white-light.png");
    // The floor just in front of the wall's foot, in the frame's middle.
    const ColorRGBA nearWall = frame->Mean(white, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    EXPECT_GT(nearWall.r, 0.1f) << "the wall's bounce reaches the floor";
    EXPECT_GT(nearWall.r, 3.0f * nearWall.g) << "and it is red";

    // The probes get the realtime values: the one nearest the wall sees its
    // red bounce.
    const LightProbes* probes = GetLightProbes();
    ASSERT_NE(probes, nullptr);
    ASSERT_EQ(probes->GetRealtimeCount(), 3);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), frame->Manager().GetProbeOutput().data());
    const float* nearProbe = probes->GetRealtimeCoefficients()[2].values;
    EXPECT_GT(nearProbe[0], 0.0f) << "red L0";
    EXPECT_GT(nearProbe[0], 2.0f * nearProbe[4]) << "more red than green";

    frame->Sun().SetColor(ColorRGBA(0, 1, 0, 1));
    frame->Step(4);
    const std::vector<uint8_t> green = frame->Render("gi-green-light.png");
    const ColorRGBA greenNear = frame->Mean(green, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    // The red wall sends back little of a green light, but what it sends is
    // green.
    EXPECT_GT(greenNear.g, 0.02f);
    EXPECT_GT(greenNear.g, 3.0f * greenNear.r) << "a few frames later the bounce is green";
    EXPECT_LT(greenNear.r, 0.1f * nearWall.r);
}

// The same scene drawn with the built-in Standard shader: its META pass gives
// the solver the wall's red, and its realtime-lightmap variant adds the
// bounce to the sun's direct light, so the floor by the wall is redder than
// the floor further off, until the light turns green.
TEST(GIFrame, StandardSurfacesFeedTheSolverAndShowTheBounceOverTheDirectLight)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame =
        gi_test::GISampleFrame::Create(kWidth, kHeight, &why, gi_test::GISampleFrame::Surface::kStandard);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(6);
    const std::vector<uint8_t> white = frame->Render("gi-standard-white-light.png");
    const ColorRGBA nearWall = frame->Mean(white, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    const ColorRGBA farOff = frame->Mean(white, kWidth / 2 - 12, 8, 24, 8);
    EXPECT_GT(farOff.g, 0.5f) << "the sun lights the floor directly";
    const float redBounce = nearWall.r - farOff.r;
    EXPECT_GT(redBounce, 0.1f) << "the wall's bounce adds to the floor by it";
    EXPECT_GT(redBounce, 3.0f * (nearWall.g - farOff.g)) << "and it is red";
    frame->Sun().SetColor(ColorRGBA(0, 1, 0, 1));
    frame->Step(4);
    const std::vector<uint8_t> green = frame->Render("gi-standard-green-light.png");
    const ColorRGBA greenNear = frame->Mean(green, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
    const ColorRGBA greenFar = frame->Mean(green, kWidth / 2 - 12, 8, 24, 8);
    EXPECT_GT(greenFar.g, 0.5f);
    EXPECT_LT(greenNear.r - greenFar.r, 0.1f * redBounce) << "a few frames later the red bounce is gone";
}

// The deferred paths draw the realtime lightmap too: the G-buffer pass and
// the pre-pass final pass of the Standard shader take their DYNAMICLIGHTMAP_ON
// variants, so the bounce shows over the sun's light as on the forward path.
TEST(GIFrame, TheDeferredPathsShowTheBounceThroughStandardsRealtimeLightmapVariants)
{
    const struct
    {
        int path;
        const char* png;
    } kPaths[] = {{kRenderPathDeferred, "gi-standard-deferred.png"},
                  {kRenderPathLegacyDeferred, "gi-standard-prepass.png"}};
    for (const auto& c : kPaths)
    {
        SCOPED_TRACE(c.png);
        std::string why;
        // The paths' lighting shaders and their blit to the screen, as the
        // built data names them.
        std::unique_ptr<camera_test::ScopedPathShaders> pathShaders;
        std::unique_ptr<camera_test::ScopedDeferredSettings> settings;
        const auto onDevice = [&]
        {
            pathShaders = std::make_unique<camera_test::ScopedPathShaders>();
            QualitySetting level;
            level.pixelLightCount = 4;
            settings = std::make_unique<camera_test::ScopedDeferredSettings>(level);
        };
        std::unique_ptr<gi_test::GISampleFrame> frame =
            gi_test::GISampleFrame::Create(kWidth, kHeight, &why, gi_test::GISampleFrame::Surface::kStandard, onDevice);
        if (frame == nullptr)
            GTEST_SKIP() << why;
        frame->View().SetRenderingPath(c.path);
        ASSERT_TRUE(frame->Load());
        frame->Step(6);
        const std::vector<uint8_t> white = frame->Render(c.png);
        const ColorRGBA nearWall = frame->Mean(white, kWidth / 2 - 12, kHeight / 2 - 16, 24, 8);
        const ColorRGBA farOff = frame->Mean(white, kWidth / 2 - 12, 8, 24, 8);
        EXPECT_GT(farOff.g, 0.5f) << "the sun lights the floor directly";
        const float redBounce = nearWall.r - farOff.r;
        EXPECT_GT(redBounce, 0.1f) << "the wall's bounce adds to the floor by it";
        EXPECT_GT(redBounce, 3.0f * (nearWall.g - farOff.g)) << "and it is red";
        // The lighting shaders go while the frame's device is still there.
        settings.reset();
        pathShaders.reset();
    }
}

// A realtime lightmap texel as the kit writes it, under a black sun: the
// Standard shader decodes it by the decode values the render loop sets for
// the frame, and those decode the kit's range, so the white floor shows the
// texel's decoded light.
TEST(GIFrame, TheStandardShaderDecodesARealtimeLightmapTexelByTheLightmapDecodeValues)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame =
        gi_test::GISampleFrame::Create(kWidth, kHeight, &why, gi_test::GISampleFrame::Surface::kStandard);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    frame->Sun().SetColor(ColorRGBA(0, 0, 0, 1));
    LightmapSettings* settings = GetLightmapSettingsPointer();
    ASSERT_NE(settings, nullptr);
    float decode[4];
    settings->GetDynamicLightmapDecodeValues(decode);
    EXPECT_EQ(decode[0], Enlighten::kRgbmOutputRange) << "the decode values' range is the kit's";

    const uint32_t packed = Enlighten::EncodeRgbm(0.5f, 0.25f, 0.125f, Enlighten::kRgbmOutputRange);
    Texture2D* texel = CreateTexture2DObject(kMemTexture);
    ASSERT_TRUE(texel->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    texel->UnshareTextureData();
    ImageReference image;
    ASSERT_TRUE(texel->GetWritableImage(image));
    std::memcpy(image.GetRowPtr(0), &packed, 4);
    texel->UploadTexture(true);
    const TextureID triple[3] = {GetTextureIDOrBlack(texel), GetTextureIDOrBlack(nullptr),
                                 GetTextureIDOrBlack(nullptr)};
    settings->SetDynamicLightmapTextures(triple, 1);

    const std::vector<uint8_t> pixels = frame->Render("gi-decoded-texel.png");
    const ColorRGBA floor = frame->Mean(pixels, kWidth / 2 - 12, 8, 24, 8);
    uint8_t bytes[4];
    std::memcpy(bytes, &packed, 4);
    const float scale = decode[0] * std::pow(bytes[3] / 255.0f, decode[1]);
    const float* albedo = databuild::GISampleLayout::kFloorAlbedo;
    const float got[3] = {floor.r, floor.g, floor.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], albedo[c] * bytes[c] / 255.0f * scale, 0.02f) << "channel " << c;
    if (decode[1] == 1.0f)
    {
        // Linear lighting: the floor shows what the kit's own decoder reads.
        float kit[3];
        Enlighten::DecodeRgbm(packed, Enlighten::kRgbmOutputRange, kit);
        EXPECT_NEAR(floor.r, albedo[0] * kit[0], 0.02f);
        EXPECT_NEAR(floor.g, albedo[1] * kit[1], 0.02f);
    }
    settings->SetDynamicLightmapTextures(nullptr, 0);
    DestroySingleObject(texel);
}

namespace
{
// The shaders the data builder writes into "mainData", named by a
// ScriptMapper as the game's data names them. The shaders outlive it: the
// overlay keeps materials made from them for the process.
class ScopedMainDataShaders
{
public:
    // broken: a shader named so is given text that does not compile.
    explicit ScopedMainDataShaders(const char* broken = nullptr)
    {
        m_Saved = GetGlobalManagerPointer(kScriptMapperSlot);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->Reset();
        for (const char* file : databuild::MainDataShaderFiles())
        {
            const char* text = databuild::FindBuiltinShaderSource(file);
            if (text == nullptr)
                continue;
            Shader* shader = NewObject<Shader>();
            shader->Reset();
            const bool spoilt = broken != nullptr && databuild::ShaderNameOfText(text) == broken;
            shader->SetScript(EngineString(spoilt ? "Shader {" : text));
            m_Mapper->AddShader(shader, databuild::ShaderNameOfText(text));
        }
        SetManagerSlot(kScriptMapperSlot, m_Mapper);
    }
    ~ScopedMainDataShaders()
    {
        SetManagerSlot(kScriptMapperSlot, m_Saved);
        DestroySingleObject(m_Mapper);
    }

private:
    Object* m_Saved = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};

// A material of the shader of that name: the overlay makes its materials
// once for the program.
Material* FindMaterialOfShader(const char* name)
{
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(kClassMaterial, all, false);
    for (Object* o : all)
    {
        const Shader* shader = static_cast<Material*>(o)->GetShader();
        if (shader != nullptr && std::strcmp(shader->GetName(), name) == 0)
            return static_cast<Material*>(o);
    }
    return nullptr;
}

// The overlay is one for the process: each test leaves it as it starts.
void ResetOverlay(GIDebugVisualization& overlay)
{
    overlay.m_SelectedObject = 0;
    overlay.m_CurrentIndex = 0;
    overlay.m_SystemHash = Hash128();
    overlay.m_TextureType = kGIDebugIrradiance;
    if (overlay.m_Texture != nullptr)
        DestroySingleObject(overlay.m_Texture);
    overlay.m_Texture = nullptr;
    overlay.m_TextureVersion = Hash128();
}

// The overlay's square in the screen's corner holds the wall's albedo alone
// (no wireframe over it) inside its white border.
void ExpectTheWallsAlbedoAloneInItsBorder(gi_test::GISampleFrame& frame, const std::vector<uint8_t>& pixels)
{
    const int side = kHeight - 10, top = kHeight - 5;
    const ColorRGBA inside = frame.Mean(pixels, 15, top - side + 10, side - 20, side - 20);
    const float* wall = databuild::GISampleLayout::kWallAlbedo;
    const float got[3] = {inside.r, inside.g, inside.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], wall[c], 0.04f) << "the albedo alone, channel " << c;
    EXPECT_EQ(frame.Mean(pixels, 4, top - side / 2, 1, 1), ColorRGBA(1, 1, 1, 1)) << "inside its border";
}
} // namespace

// The debug overlay over the camera's frame: the selected wall's albedo
// (red) inside a white border in the screen's top-left corner.
TEST(GIFrame, TheDebugOverlayDrawsTheSelectedRenderersAlbedoInTheScreensCorner)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame = gi_test::GISampleFrame::Create(kWidth, kHeight, &why);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(6);
    ScopedMainDataShaders shaders;
    ASSERT_TRUE(GIDebugVisualization::Exists());
    GIDebugVisualization& overlay = GIDebugVisualization::Get();
    overlay.m_TextureType = kGIDebugAlbedo;
    overlay.SelectNext(1);
    ASSERT_EQ(overlay.m_SelectedObject, frame->Wall().GetInstanceID());
    const std::vector<uint8_t> pixels = frame->Render("gi-debug-overlay.png");
    ASSERT_EQ(GetScreenManager().GetWidth(), kWidth);
    ASSERT_EQ(GetScreenManager().GetHeight(), kHeight);
    // The screen less five pixels a side, square as the system's texture, from
    // the top left (the frame's rows count from the bottom).
    const int side = kHeight - 10, top = kHeight - 5;
    const ColorRGBA inside = frame->Mean(pixels, 15, top - side + 10, side - 20, side - 20);
    // GLES draws the UV wireframe filled: the overlay colour over all of it.
    const float* wall = databuild::GISampleLayout::kWallAlbedo;
    const float overlayColour[3] = {125 / 255.0f, 176 / 255.0f, 250 / 255.0f}, alpha = 95 / 255.0f;
    const float got[3] = {inside.r, inside.g, inside.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], wall[c] * (1 - alpha) + overlayColour[c] * alpha, 0.04f) << "channel " << c;
    const ColorRGBA left = frame->Mean(pixels, 4, top - side / 2, 1, 1);
    const ColorRGBA upper = frame->Mean(pixels, side / 2, top, 1, 1);
    EXPECT_EQ(left, ColorRGBA(1, 1, 1, 1)) << "the border left of the texture";
    EXPECT_EQ(upper, ColorRGBA(1, 1, 1, 1)) << "and above it";
    const ColorRGBA beyond = frame->Mean(pixels, kWidth - 20, top - 10, 10, 10);
    EXPECT_LT(beyond.r + beyond.g + beyond.b, 0.05f) << "the dark scene beside the overlay";

    // A selection whose object is gone draws nothing, though its texture is
    // still at hand.
    overlay.m_SelectedObject = 987654321;
    const std::vector<uint8_t> gone = frame->Render("gi-debug-overlay-gone.png");
    const ColorRGBA border = frame->Mean(gone, 4, top - side / 2, 1, 1);
    EXPECT_LT(border.r + border.g + border.b, 0.05f) << "no border without the selected object";

    ResetOverlay(overlay);
}

// A wireframe shader that does not compile leaves the selected renderer's
// texture drawn without its UV wireframe (in a program of its own: the
// overlay keeps the materials it made first).
TEST(GIFrame, WithoutItsWireframePassTheOverlayStillDrawsTheTexture)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame = gi_test::GISampleFrame::Create(kWidth, kHeight, &why);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(6);
    if (FindMaterialOfShader("Hidden/GIDebug/UV1sAsPositions") != nullptr)
        GTEST_SKIP() << "the overlay made its wireframe material earlier in this program";
    ScopedMainDataShaders shaders("Hidden/GIDebug/UV1sAsPositions");
    GIDebugVisualization& overlay = GIDebugVisualization::Get();
    overlay.m_TextureType = kGIDebugAlbedo;
    overlay.SelectNext(1);
    ASSERT_EQ(overlay.m_SelectedObject, frame->Wall().GetInstanceID());
    const std::vector<uint8_t> pixels = frame->Render("gi-debug-overlay-no-wireframe.png");
    ExpectTheWallsAlbedoAloneInItsBorder(*frame, pixels);

    ResetOverlay(overlay);
}

// A selected renderer that has lost its mesh has no UV layout to draw: the
// overlay shows its texture alone.
TEST(GIFrame, ARendererWithoutItsMeshGetsTheTextureWithoutTheWireframe)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame = gi_test::GISampleFrame::Create(kWidth, kHeight, &why);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(6);
    ScopedMainDataShaders shaders;
    GIDebugVisualization& overlay = GIDebugVisualization::Get();
    overlay.m_TextureType = kGIDebugAlbedo;
    overlay.SelectNext(1);
    ASSERT_EQ(overlay.m_SelectedObject, frame->Wall().GetInstanceID());
    frame->Wall().SetSharedMeshID(0);
    ASSERT_EQ(frame->Wall().GetCachedMesh(), nullptr);
    const std::vector<uint8_t> pixels = frame->Render("gi-debug-overlay-no-mesh.png");
    ExpectTheWallsAlbedoAloneInItsBorder(*frame, pixels);

    ResetOverlay(overlay);
}

namespace
{

BuiltinVector Builtin(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinParamValues().vectors[index] : BuiltinVector{};
}
} // namespace

// Each debug texture type decodes its texels its own way; a selection that
// is no mesh renderer draws the texture whole (scale 1, offset 0).
TEST(GIFrame, TheOverlaysTextureIsDecodedByItsTypeAndDrawnWhole)
{
    std::string why;
    std::unique_ptr<gi_test::GISampleFrame> frame = gi_test::GISampleFrame::Create(kWidth, kHeight, &why);
    if (frame == nullptr)
        GTEST_SKIP() << why;
    ASSERT_TRUE(frame->Load());
    frame->Step(2);
    ScopedMainDataShaders shaders;
    GIDebugVisualization& overlay = GIDebugVisualization::Get();
    overlay.m_TextureType = kGIDebugAlbedo;
    overlay.SelectNext(1);
    const Hash128 system = overlay.m_SystemHash;
    overlay.m_SelectedObject = frame->Sun().GetInstanceID();
    frame->Render();
    ASSERT_NE(overlay.m_Texture, nullptr);
    Material* material = FindMaterialOfShader("Hidden/GIDebug/TextureUV");
    ASSERT_NE(material, nullptr);
    // Kept for the process, never saved and never shown: hide flags 61.
    EXPECT_EQ(material->GetHideFlags(), 61);

    // As the frame runs, then in gamma space, where the two lighting types are
    // converted to linear.
    static const PlayerSettingsColorSpaceSource kGammaSettings{[](int32_t& space)
                                                               {
                                                                   space = kGammaColorSpace;
                                                                   return true;
                                                               }};
    for (const bool gamma : {false, true})
    {
        SCOPED_TRACE(gamma ? "gamma space" : "the frame's colour space");
        std::optional<velto::test::ScopedService<const PlayerSettingsColorSpaceSource>> space;
        if (gamma)
            space.emplace(&kGammaSettings);
        const float toLinear = GetActiveColorSpace() == kGammaColorSpace ? 1.0f : 0.0f;
        if (gamma)
        {
            ASSERT_EQ(toLinear, 1.0f);
        }
        struct Case
        {
            int type;
            float decode, linear, staticUV1;
        } cases[] = {{1, -1, 0, 0}, {2, 97, toLinear, 0}, {3, 5, toLinear, 0}, {4, -1, 0, 0},
                     {5, 5, 0, 1},  {6, -1, 0, 1},       {7, -1, 0, 0}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.type);
            // The texture at hand stays: its version is the one asked for.
            overlay.m_TextureType = c.type;
            overlay.m_TextureVersion = frame->Manager().GetGIDebugTextureVersion(system, c.type);
            material->SetColor(FastPropertyName::IndexForName("_Decode_HDR"), ColorRGBA(0, 0, 0, 0));
            material->SetFloat(FastPropertyName::IndexForName("_StaticUV1"), -1.0f);
            material->SetFloat(FastPropertyName::IndexForName("_ConvertToLinearSpace"), -1.0f);
            for (const char* name : {"velto_LightmapST", "velto_DynamicLightmapST"})
            {
                int index = -1;
                ASSERT_TRUE(FindBuiltinVector(name, &index));
                GetGfxDevice().GetBuiltinParamValues().vectors[index] = {7, 7, 7, 7};
            }
            GfxDevice& device = GetGfxDevice();
            device.BeginFrame();
            overlay.DrawForCamera(kWidth, kHeight);
            device.EndFrame();
            EXPECT_EQ(material->GetColor(FastPropertyName::IndexForName("_Decode_HDR")), ColorRGBA(c.decode, 1, 0, 0));
            EXPECT_EQ(material->GetFloat(FastPropertyName::IndexForName("_ConvertToLinearSpace")), c.linear);
            EXPECT_EQ(material->GetFloat(FastPropertyName::IndexForName("_StaticUV1")), c.staticUV1);
            for (const char* name : {"velto_LightmapST", "velto_DynamicLightmapST"})
            {
                const BuiltinVector st = Builtin(name);
                EXPECT_EQ(std::vector<float>({st.x, st.y, st.z, st.w}), std::vector<float>({1, 1, 0, 0})) << name;
            }
        }
    }

    ResetOverlay(overlay);
}
