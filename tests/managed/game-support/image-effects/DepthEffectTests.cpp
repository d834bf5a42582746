// The crease shading, ambient obscurance, ambient occlusion and sun shaft
// effects on the effect stage: their golden pictures, frames that give back
// every temporary, the sizes and values they hand their shaders, and the
// occlusion effect's frame when it cannot run.
#include "Runtime/camera/Camera.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "managed/game-support/image-effects/AmbientOcclusion.h"
#include "managed/game-support/image-effects/CreaseShading.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/SunShafts.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/SampleContent.h"

#include <string>
#include <utility>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

class DepthEffects : public DepthEffectTest
{
protected:
    // An occlusion effect that cannot run: without any shader, or with a
    // shader of four passes, one fewer than it needs.
    AmbientOcclusionEffect* AddOcclusionThatCannotRun(MonoBehaviour*& native, bool fourPasses)
    {
        AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>(native, {});
        if (fx != nullptr && fourPasses)
        {
            const PassText black{"out_Color = vec4(0.0);"};
            fx->occlusionShader = ShaderFromText(ImageShaderText({black, black, black, black}));
        }
        return fx;
    }
    // The size of a texture a material holds.
    std::pair<int, int> SizeOf(VE::Material* material, int32_t property)
    {
        auto* native = dynamic_instanceid_cast<::Material>(NativeOf(material));
        const ::Texture* t = native != nullptr ? native->GetTexture(property) : nullptr;
        return t != nullptr ? std::make_pair(t->GetDataWidth(), t->GetDataHeight()) : std::make_pair(0, 0);
    }
    // An opaque grey wall just behind the near cube, which pokes into it:
    // contact that occlusion effects darken.
    void AddWallBehindTheNearCube()
    {
        camera_test::SceneObjects& s = Scene();
        ::Shader* standard = s.LoadBuiltinShader("Standard.shader");
        ASSERT_NE(standard, nullptr);
        MeshRenderer& wall = s.MakeMeshObject(s.MakeCube(), s.MakeMaterial(standard, ColorRGBA(0.8f, 0.8f, 0.8f, 1)),
                                              Vector3f(-1.0f, -2.9f, 3.6f), 1.0f);
        wall.GetGameObject().GetTransform().SetLocalScale(Vector3f(5.0f, 3.5f, 0.6f));
    }
    // A pixel of an 8 x 8 picture.
    static Color32 At8(const std::vector<uint8_t>& p, int x, int y)
    {
        const size_t i = size_t(y * 8 + x) * 4;
        return Color32(p[i], p[i + 1], p[i + 2], p[i + 3]);
    }
    // A transform at the white spot, for the sun.
    VE::Transform* SunAt(float x, float y, float z)
    {
        Velto::GameObject& go = CreateGameObject("Sun", "Transform", nullptr);
        m_Objects.push_back(&go);
        go.GetTransform().SetPosition(Vector3f(x, y, z));
        return reinterpret_cast<VE::Transform*>(databuild::ManagedWrapperOf(&go.GetTransform()));
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Objects)
            DestroyObjectImmediate(go, true);
        m_Objects.clear();
        DepthEffectTest::TearDown();
    }

private:
    std::vector<Velto::GameObject*> m_Objects;
};

TEST_F(DepthEffects, CreaseShadingMatchesItsGoldenPicture)
{
    CreaseShadingEffect* fx = AddEffect<CreaseShadingEffect>();
    ASSERT_NE(fx, nullptr);
    fx->intensity = 1.0f;
    fx->softness = 2;
    ExpectMatchesGolden("effect_crease_shading");
}

TEST_F(DepthEffects, AmbientObscuranceMatchesItsGoldenPicture)
{
    AddWallBehindTheNearCube();
    AmbientObscuranceEffect* fx = AddEffect<AmbientObscuranceEffect>();
    ASSERT_NE(fx, nullptr);
    fx->obscuranceIntensity = 3.0f;
    fx->sampleRadius = 1.2f;
    ExpectMatchesGolden("effect_ambient_obscurance");
}

TEST_F(DepthEffects, AmbientOcclusionMatchesItsGoldenPicture)
{
    AddWallBehindTheNearCube();
    AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>();
    ASSERT_NE(fx, nullptr);
    fx->occlusionStrength = 4.0f;
    fx->sampleRadius = 1.0f;
    ExpectMatchesGolden("effect_ambient_occlusion");
}

// Enabled, the occlusion adds the depth-and-normals texture (bit 2) to
// whatever the camera already asked for, and nothing else.
TEST_F(DepthEffects, EnablingTheOcclusionAddsTheDepthNormalsRequest)
{
    for (const int before : {0, 1})
    {
        SCOPED_TRACE(before);
        GetCamera().SetDepthTextureMode(before);
        MonoBehaviour* native = nullptr;
        ASSERT_NE(AddEffect<AmbientOcclusionEffect>(native), nullptr);
        EXPECT_EQ(GetCamera().GetDepthTextureMode(), before | 2);
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(DepthEffects, SunShaftsMatchTheirGoldenPicture)
{
    SunShaftsEffect* fx = AddEffect<SunShaftsEffect>();
    ASSERT_NE(fx, nullptr);
    fx->sunSource = SunAt(1.6f, 3.0f, 0.0f);
    fx->brightnessThreshold = VE::Color{0.5f, 0.5f, 0.5f, 1.0f};
    ExpectMatchesGolden("effect_sun_shafts");
}
// The switch-off happens at start, before any frame: without a shader, or
// with one of the wrong pass count, the started effect is already disabled.
TEST_F(DepthEffects, AnOcclusionEffectThatCannotRunIsDisabledByItsStart)
{
    for (bool fourPasses : {false, true})
    {
        SCOPED_TRACE(fourPasses ? "four passes" : "no shader");
        MonoBehaviour* native = nullptr;
        AmbientOcclusionEffect* fx = AddOcclusionThatCannotRun(native, fourPasses);
        ASSERT_NE(fx, nullptr);
        ASSERT_TRUE(native->GetEnabled());
        RunDelayedCalls();
        EXPECT_FALSE(fx->occlusionSupported);
        EXPECT_FALSE(native->GetEnabled());
        native->SetEnabled(false);
    }
}

// Without its shader, or with one of the wrong pass count, the occlusion
// effect switches itself off; the frame still shows the camera's image.
TEST_F(DepthEffects, AnOcclusionEffectThatCannotRunPassesTheImageThrough)
{
    for (bool fourPasses : {false, true})
    {
        SCOPED_TRACE(fourPasses ? "four passes" : "no shader");
        MonoBehaviour* native = nullptr;
        AmbientOcclusionEffect* fx = AddOcclusionThatCannotRun(native, fourPasses);
        ASSERT_NE(fx, nullptr);
        {
            // Without a shader there is nothing to ask whether it is supported.
            velto::test::ScopedLogCapture log;
            Render(2);
            EXPECT_EQ(log.Count("NullReference"), 0u);
        }
        EXPECT_FALSE(native->GetEnabled());
        EXPECT_FALSE(fx->occlusionSupported);
        // Switched on again, its next frame switches it off once more and
        // still hands the camera its image.
        native->SetEnabled(true);
        EXPECT_TRUE(RedAsDrawn(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY)));
        EXPECT_FALSE(native->GetEnabled());
        // Called directly: the destination gets the source.
        Images images(8, 8);
        VE::Graphics::Blit(MakeTexture(2, 2, [](int, int) { return Color32(200, 30, 30, 255); }), images.source);
        VE::Graphics::Blit(MakeTexture(2, 2, [](int, int) { return Color32(0, 0, 250, 255); }), images.destination);
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_TRUE(Near(At8(ReadBack(images.destination), 4, 4), 200, 30, 30));
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(DepthEffects, OcclusionSettingsAreClampedAndTheNoiseTilesTheOcclusionTexture)
{
    AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->occlusionSupported);
    fx->downsampleFactor = 10;
    fx->sampleRadius = 5.0f;
    fx->attenuation = 0.0f;
    fx->blurAmount = -3;
    Images images(120, 60);
    fx->OnRenderImage(images.source, images.destination);
    EXPECT_EQ(fx->downsampleFactor, 6);
    EXPECT_EQ(fx->sampleRadius, 1.0f);
    EXPECT_EQ(fx->attenuation, 0.2f);
    EXPECT_EQ(fx->blurAmount, 0);
    EXPECT_EQ(VectorOf(fx->occlusionMaterial, EffectProperties::NoiseScale()), ColorRGBA(20, 10, 0, 0))
        << "no random texture: a noise of 1 x 1";
    EXPECT_EQ(VectorOf(fx->occlusionMaterial, EffectProperties::Params()), ColorRGBA(1.0f, 0.01f, 5.0f, 1.5f));
    EXPECT_EQ(SizeOf(fx->occlusionMaterial, EffectProperties::OcclusionTex()), std::make_pair(20, 10));

    // A random texture of 4 x 8 tiles 5 x 1.25 times over it.
    fx->randomTexture = MakeTexture(4, 8, [](int x, int y) { return Color32(uint8_t(x * 60), uint8_t(y * 30), 0, 255); });
    fx->OnRenderImage(images.source, images.destination);
    EXPECT_EQ(VectorOf(fx->occlusionMaterial, EffectProperties::NoiseScale()), ColorRGBA(5.0f, 1.25f, 0, 0));
}

// Every frame holds each setting to its range at both ends and keeps a
// value inside it.
TEST_F(DepthEffects, EachOcclusionSettingIsHeldToBothEndsOfItsRange)
{
    AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->occlusionSupported);
    struct Settings
    {
        int downsample;
        float radius, minDepth, strength, attenuation;
        int blur;
    };
    struct Case
    {
        const char* what;
        Settings set, held;
    };
    const Case cases[] = {
        {"below", {0, 0.01f, 0.0f, 0.1f, 0.1f, -1}, {1, 0.05f, 0.00001f, 0.5f, 0.2f, 0}},
        {"above", {9, 3.0f, 0.9f, 6.0f, 5.0f, 7}, {6, 1.0f, 0.5f, 4.0f, 2.0f, 4}},
        {"inside", {5, 0.9f, 0.4f, 3.5f, 1.5f, 3}, {5, 0.9f, 0.4f, 3.5f, 1.5f, 3}},
    };
    Images images(120, 60);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fx->downsampleFactor = c.set.downsample;
        fx->sampleRadius = c.set.radius;
        fx->minDepthDifference = c.set.minDepth;
        fx->occlusionStrength = c.set.strength;
        fx->attenuation = c.set.attenuation;
        fx->blurAmount = c.set.blur;
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(fx->downsampleFactor, c.held.downsample);
        EXPECT_FLOAT_EQ(fx->sampleRadius, c.held.radius);
        EXPECT_FLOAT_EQ(fx->minDepthDifference, c.held.minDepth);
        EXPECT_FLOAT_EQ(fx->occlusionStrength, c.held.strength);
        EXPECT_FLOAT_EQ(fx->attenuation, c.held.attenuation);
        EXPECT_EQ(fx->blurAmount, c.held.blur);
    }
}

// Disabled, the occlusion destroys its material at once (the field keeps
// the dead reference; the next frame makes a new one).
TEST_F(DepthEffects, DisabledTheOcclusionDestroysItsMaterialAtOnce)
{
    MonoBehaviour* native = nullptr;
    AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->occlusionMaterial);
    const InstanceID id = fx->occlusionMaterial->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(id), nullptr);
    EXPECT_FALSE(fx->occlusionMaterial) << "a dead reference";
    native->SetEnabled(true);
    Render(1);
    ASSERT_TRUE(fx->occlusionMaterial);
    EXPECT_NE(fx->occlusionMaterial->m_InstanceID, id);
}

// A five-pass stand-in: 0 paints red 60, 4 red 180 (the upsampling), 1 the
// blur copies, 2 shows the obscurance texture; 3 is unused.
TEST_F(DepthEffects, ObscuranceUpsamplesOnlyAtHalfResolutionAndHandsOverItsSettings)
{
    AmbientObscuranceEffect* fx = AddEffect<AmbientObscuranceEffect>();
    ASSERT_NE(fx, nullptr);
    fx->obscuranceShader = ShaderFromText(ImageShaderText({{"out_Color = vec4(60.0 / 255.0, 0.0, 0.0, 1.0);"},
                                                           {"out_Color = texture(_MainTex, v_TexCoord);"},
                                                           {"out_Color = texture(_OcclusionTex, v_TexCoord);"},
                                                           {"out_Color = vec4(0.0);"},
                                                           {"out_Color = vec4(180.0 / 255.0, 0.0, 0.0, 1.0);"}},
                                                          "", {"_OcclusionTex"}));
    fx->sampleRadius = 0.5f;
    fx->obscuranceIntensity = 2.0f;
    fx->blurSpread = 3.0f;
    struct Case
    {
        int shift, blurPasses, red;
    };
    // A stored shift counts modulo 32, as a managed shift does: 32 is none,
    // 33 and -1 (31) downsample.
    const Case cases[] = {{0, 0, 60},
                          {1, 0, 180},
                          {1, 2, 180},
                          {0, 1, 60},
                          {32, 0, 60},
                          {33, 0, 180},
                          {-1, 0, 180},
                          // A stored pass count beyond 0 to 3 blurs as its end of the range.
                          {1, 2000000000, 180},
                          {0, -5, 60}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.shift) + " " + std::to_string(c.blurPasses));
        fx->downsampleShift = c.shift;
        fx->blurPasses = c.blurPasses;
        const Color32 got = At(Render(1), SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
        EXPECT_NEAR(got.r, c.red, 2);
    }
    EXPECT_FLOAT_EQ(FloatOf(fx->obscuranceMaterial, EffectProperties::Radius()), 0.5f);
    EXPECT_FLOAT_EQ(FloatOf(fx->obscuranceMaterial, EffectProperties::RadiusSquared()), 0.25f);
    EXPECT_FLOAT_EQ(FloatOf(fx->obscuranceMaterial, EffectProperties::Intensity()), 2.0f);
    EXPECT_FLOAT_EQ(FloatOf(fx->obscuranceMaterial, EffectProperties::BlurDistance()), 3.0f);
    // The pixel rays of the camera's projection over the screen.
    const float* p = GetCamera().GetProjectionMatrix().GetPtr();
    const ColorRGBA info = VectorOf(fx->obscuranceMaterial, EffectProperties::ProjectionInfo());
    EXPECT_FLOAT_EQ(info.r, -2.0f / (kWidth * p[0]));
    EXPECT_FLOAT_EQ(info.g, -2.0f / (kHeight * p[5]));
    EXPECT_FLOAT_EQ(info.b, (1.0f - p[2]) / p[0]);
    EXPECT_FLOAT_EQ(info.a, (1.0f + p[6]) / p[5]);
}

TEST_F(DepthEffects, SunShaftsClampTheirPassesWorkAtTheirResolutionAndAddNothingFromBehind)
{
    SunShaftsEffect* fx = AddEffect<SunShaftsEffect>();
    ASSERT_NE(fx, nullptr);
    struct Case
    {
        int passes, stored;
        SunShaftsResolution resolution;
        int divider;
    };
    // By the stored values: 0 low, 1 normal, 2 high, any other as low.
    const Case cases[] = {{0, 1, SunShaftsResolution(1), 2},
                          {9, 4, SunShaftsResolution(2), 1},
                          {2, 2, SunShaftsResolution(0), 4},
                          {2, 2, SunShaftsResolution(7), 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.passes);
        fx->radialBlurPasses = c.passes;
        fx->shaftResolution = c.resolution;
        Images images(192, 108);
        const size_t before = TemporariesInUse();
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(TemporariesInUse(), before);
        EXPECT_EQ(fx->radialBlurPasses, c.stored);
        EXPECT_EQ(SizeOf(fx->shaftsMaterial, EffectProperties::SecondTex()),
                  std::make_pair(192 / c.divider, 108 / c.divider));
        // The last step of the last pass: 2.5 x 2n x 6 / 768.
        EXPECT_FLOAT_EQ(VectorOf(fx->shaftsMaterial, EffectProperties::BlurOffsets()).r,
                        2.5f * 2.0f * float(c.stored) * 6.0f / 768.0f);
        EXPECT_EQ(VectorOf(fx->shaftsMaterial, EffectProperties::SunPosition()), ColorRGBA(0.5f, 0.5f, 0.0f, 0.75f))
            << "no sun: the screen centre, in front";
        EXPECT_FLOAT_EQ(VectorOf(fx->shaftsMaterial, EffectProperties::Color()).r, 1.15f);
    }
    fx->sunSource = SunAt(0.0f, 0.0f, -20.0f);
    Images images(64, 64);
    fx->OnRenderImage(images.source, images.destination);
    EXPECT_EQ(VectorOf(fx->shaftsMaterial, EffectProperties::Color()), ColorRGBA(0, 0, 0, 0));
}

// The shafts' draws: the bright parts from the depth (pass 2) or, without
// depth, from the scene against the camera's skybox (pass 3), two radial
// blurs per pass, and the composite of the blend mode (0 screen, 4 add).
TEST_F(DepthEffects, SunShaftsExtractByDepthOrSkyBlurRadiallyAndCompositeByTheirMode)
{
    SunShaftsEffect* fx = AddEffect<SunShaftsEffect>();
    ASSERT_NE(fx, nullptr);
    Render(1);
    const struct
    {
        bool useDepth;
        ShaftsScreenBlendMode mode;
        int32_t passes;
        const char *extract, *composite;
    } cases[] = {{true, ShaftsScreenBlendMode::Screen, 1, "shafts 2", "shafts 0"},
                 {false, ShaftsScreenBlendMode::Screen, 2, "shafts 3", "shafts 0"},
                 {true, ShaftsScreenBlendMode::Add, 3, "shafts 2", "shafts 4"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.extract << ", " << c.passes << " passes, " << c.composite);
        fx->useDepth = c.useDepth;
        fx->shaftBlendMode = c.mode;
        fx->radialBlurPasses = c.passes;
        Images images(96, 64);
        RecordedDraws draws;
        gNames = {{fx->shaftsMaterial.Get(), "shafts"}};
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        std::vector<std::string> expected = {c.extract};
        for (int32_t i = 0; i < 2 * c.passes; ++i)
            expected.push_back("shafts 1");
        expected.push_back(c.composite);
        std::vector<std::string> shafts;
        for (const std::string& p : gPasses)
            if (p.rfind("shafts", 0) == 0)
                shafts.push_back(p);
        EXPECT_EQ(shafts, expected);
        EXPECT_EQ(gTargetWidths.back(), 96) << "the composite writes the destination";
    }
}

// The occlusion's sample quality is the pass that draws it: 0 low, 1
// medium, 2 high.
TEST_F(DepthEffects, TheOcclusionSampleQualityIsItsPass)
{
    MonoBehaviour* native = nullptr;
    AmbientOcclusionEffect* fx = AddEffect<AmbientOcclusionEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->occlusionSupported);
    const std::pair<OcclusionSampleCount, int> qualities[] = {
        {OcclusionSampleCount::Low, 0}, {OcclusionSampleCount::Medium, 1}, {OcclusionSampleCount::High, 2}};
    for (const auto& [sampleQuality, quality] : qualities)
    {
        fx->sampleQuality = sampleQuality;
        Images images(64, 48);
        RecordedDraws draws;
        gNames = {{fx->occlusionMaterial.Get(), "occlusion"}};
        fx->OnRenderImage(images.source, images.destination);
        gNames.clear();
        ASSERT_FALSE(gPasses.empty()) << quality;
        EXPECT_EQ(gPasses[0], "occlusion " + std::to_string(quality));
    }
}

TEST_F(DepthEffects, CreaseShadingComparesWithAHalfSizeDepthAndKeepsNoTemporary)
{
    CreaseShadingEffect* fx = AddEffect<CreaseShadingEffect>();
    ASSERT_NE(fx, nullptr);
    for (int softness : {0, 3})
    {
        SCOPED_TRACE(softness);
        fx->softness = softness;
        Images images(100, 60);
        const size_t before = TemporariesInUse();
        fx->OnRenderImage(images.source, images.destination);
        EXPECT_EQ(TemporariesInUse(), before);
        EXPECT_EQ(SizeOf(fx->applyMaterial, EffectProperties::DepthTex()), std::make_pair(100, 60));
        EXPECT_EQ(SizeOf(fx->applyMaterial, EffectProperties::BlurredTex()), std::make_pair(50, 30));
    }
    EXPECT_FLOAT_EQ(VectorOf(fx->blurMaterial, EffectProperties::BlurOffsets()).r, 1.0f / 512.0f / (100.0f / 60.0f));
}

TEST_F(DepthEffects, EveryEffectFrameGivesBackItsTemporariesAndAllocatesNothing)
{
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE(which);
        MonoBehaviour* native = nullptr;
        if (which == 0)
            AddEffect<CreaseShadingEffect>(native);
        else if (which == 1)
            AddEffect<AmbientObscuranceEffect>(native);
        else if (which == 2)
            AddEffect<AmbientOcclusionEffect>(native);
        else
            AddEffect<SunShaftsEffect>(native);
        ASSERT_NE(native, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.temporariesKept, 0u);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}
} // namespace
} // namespace effecttest
