// What the edge detection, fisheye, grayscale, screen overlay and vignette
// effects hand their shaders and the camera: the camera textures each edge
// mode adds and the edges every mode finds, the fisheye's aspect-scaled
// strength, the grayscale ramp shift, one overlay pass per blend value, and
// the vignette's temporaries, blur offsets and guarded divisions.
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/image-effects/ColorEffects.h"
#include "managed/game-support/image-effects/Displacement.h"
#include "managed/game-support/image-effects/EdgeDetection.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/Vignette.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include <string>
#include <vector>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using namespace ImageEffects;

// Tests here either render the stage and sample its picture, or call an effect's OnRenderImage
// directly with temporaries of a chosen size and then read the values left on its materials.
class MiscEffectBehaviour : public MiscEffectTest
{
protected:
    Color32 Red(const std::vector<uint8_t>& picture) { return At(picture, SceneLayout::kRedX, SceneLayout::kRedY); }
    // A temporary of the given size for calling an effect directly.
    struct Temporary
    {
        // The texture is taken from the pool here and handed back by the destructor, so its use
        // ends with the enclosing scope, also when an ASSERT returns early. It must not be
        // released by hand as well.
        explicit Temporary(int w, int h) : texture(VE::RenderTexture::GetTemporary(w, h)) {}
        ~Temporary() { VE::RenderTexture::ReleaseTemporary(texture); }
        VE::RenderTexture* texture;
    };
    // Gives the native wrap mode as a plain number: 0 is repeat, 1 is clamp.
    static int WrapModeOf(VE::RenderTexture* texture)
    {
        return static_cast<::Texture*>(NativeOf(texture))->GetWrapMode();
    }
};

// The camera's value is a set of bits, 1 for depth and 2 for depth-normals. The steps follow it as
// the mode changes: 1 first, then 1 | 2 = 3, then still 3, as going back to luminance removes
// nothing.
TEST_F(MiscEffectBehaviour, EdgeModesAddTheCameraTextureTheyReadAndALaterChangeAddsItsOwnNextFrame)
{
    EdgeDetectionEffect* fx = AddEffect<EdgeDetectionEffect>();
    ASSERT_NE(fx, nullptr);
    // Drops whatever the effect added when it was enabled in its default mode, so that the next
    // frame's value comes from the luminance mode alone.
    GetCamera().SetDepthTextureMode(0);
    fx->edgeMode = EdgeDetectMode::Luminance;
    Render(1);
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 1) << "the support check's depth texture, no depth-normals";
    fx->edgeMode = EdgeDetectMode::DepthNormalsA;
    Render(1);
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 3);
    fx->edgeMode = EdgeDetectMode::Luminance;
    Render(1);
    EXPECT_EQ(GetCamera().GetDepthTextureMode(), 3) << "values once added stay";
}

// Each mode adds only the camera texture it reads: the depth-normals modes
// value 2, the depth modes value 1, the luminance mode nothing.
TEST_F(MiscEffectBehaviour, EachEdgeModeAddsOnlyItsOwnCameraTexture)
{
    EdgeDetectionEffect* fx = AddEffect<EdgeDetectionEffect>();
    ASSERT_NE(fx, nullptr);
    const std::pair<EdgeDetectMode, int> cases[] = {
        {EdgeDetectMode::DepthNormalsA, 2}, {EdgeDetectMode::DepthNormalsB, 2}, {EdgeDetectMode::DepthA, 1},
        {EdgeDetectMode::DepthB, 1},        {EdgeDetectMode::Luminance, 0},
    };
    for (const auto& [mode, value] : cases)
    {
        // Values add up and are not taken away, so without this reset the second case would still
        // show the first one's bits.
        GetCamera().SetDepthTextureMode(0);
        fx->edgeMode = mode;
        // Called directly instead of through a frame: a rendered frame would add the support
        // check's depth texture, and luminance would then read 1 and not 0.
        fx->ApplyCameraDepthMode();
        EXPECT_EQ(GetCamera().GetDepthTextureMode(), value) << int(mode);
    }
}

// A five-pass shader whose pass p paints (40 (p + 1), 0, 0): the mode is the
// pass. The effect runs before the transparent sprites, so the background
// shows what it drew.
TEST_F(MiscEffectBehaviour, TheEdgeModeIsThePassAndTheSixSettingsReachTheShader)
{
    // Added without shaders because the test puts its own in place before the first frame.
    EdgeDetectionEffect* fx = AddEffect<EdgeDetectionEffect>({});
    ASSERT_NE(fx, nullptr);
    // Forty steps apart, the passes run from 40 for mode 0 to 200 for mode 4, far more than the
    // tolerance of 2, so a wrong pass cannot be mistaken for the right one.
    std::vector<PassText> passes;
    for (int p = 0; p < 5; ++p)
        passes.push_back({"out_Color = vec4(" + std::to_string((p + 1) * 40) + ".0 / 255.0, 0.0, 0.0, 1.0);"});
    fx->edgeShader = ShaderFromText(ImageShaderText(passes));
    // Each setting gets a value of its own, so two that were swapped on the way to the shader
    // would show.
    fx->depthSensitivity = 2.0f;
    fx->normalSensitivity = 3.0f;
    fx->edgesOnlyAmount = 0.25f;
    fx->sampleDistance = 1.5f;
    fx->backgroundColor = VE::Color{0.1f, 0.2f, 0.3f, 0.4f};
    fx->edgeExponent = 2.5f;
    fx->luminanceThreshold = 0.35f;
    for (int mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE(mode);
        fx->edgeMode = static_cast<EdgeDetectMode>(mode);
        const Color32 got = At(Render(1), SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
        EXPECT_TRUE(Near(got, (mode + 1) * 40, 0, 0, 2)) << int(got.r);
    }
    const ColorRGBA sensitivity = VectorOf(fx->edgeMaterial, EffectProperties::Sensitivity());
    // The two sensitivities share one vector: depth 2 in the first slot, normal 3 in the second, a
    // constant 1 in the third and 3 again in the last. The material still holds what the final
    // frame, mode 4, put there.
    EXPECT_EQ(sensitivity, ColorRGBA(2.0f, 3.0f, 1.0f, 3.0f));
    EXPECT_EQ(VectorOf(fx->edgeMaterial, EffectProperties::BackgroundColor()), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(FloatOf(fx->edgeMaterial, EffectProperties::EdgesOnly()), 0.25f);
    EXPECT_EQ(FloatOf(fx->edgeMaterial, EffectProperties::SampleDistance()), 1.5f);
    EXPECT_EQ(FloatOf(fx->edgeMaterial, EffectProperties::EdgeExponent()), 2.5f);
    EXPECT_EQ(FloatOf(fx->edgeMaterial, EffectProperties::LuminanceThreshold()), 0.35f);
}

// Edges only, on white: each cube's outer silhouette is dark in every mode,
// the background stays white.
TEST_F(MiscEffectBehaviour, EveryEdgeModeOutlinesTheOpaqueCubes)
{
    // Nothing but the edge amount is set, so the thresholds and sensitivities under test are the
    // effect's defaults with its real shaders.
    EdgeDetectionEffect* fx = AddEffect<EdgeDetectionEffect>();
    ASSERT_NE(fx, nullptr);
    fx->edgesOnlyAmount = 1.0f;
    Render(1); // started in mode 3: later modes add their textures as they come
    const int row = SceneLayout::kNearCubeY;
    for (int mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        fx->edgeMode = static_cast<EdgeDetectMode>(mode);
        // The mode is switched while the effect runs, so a camera texture it needs may first be
        // asked for during the first of these frames; the second one is drawn with it in place.
        const std::vector<uint8_t> picture = Render(2);
        // Counts the dark texels of the row from the first bound up to, but not including, the
        // second.
        auto darkBetween = [&](int from, int to)
        {
            int dark = 0;
            for (int x = from; x < to; ++x)
                dark += At(picture, x, row).r < 128 ? 1 : 0;
            return dark;
        };
        // Searches from the picture's border to the cube's centre and asks for one dark texel
        // anywhere, since the modes place and widen their lines differently.
        EXPECT_GE(darkBetween(0, SceneLayout::kNearCubeX), 1) << "the near cube's left silhouette";
        EXPECT_GE(darkBetween(SceneLayout::kFarCubeX, kWidth), 1) << "the far cube's right silhouette";
        EXPECT_TRUE(Near(At(picture, 95, row), 255, 255, 255)) << "between the cubes";
        EXPECT_TRUE(Near(At(picture, SceneLayout::kBackgroundX, SceneLayout::kBackgroundY), 255, 255, 255));
    }
}

TEST_F(MiscEffectBehaviour, TheFisheyeScalesItsHorizontalStrengthByTheSourceAspect)
{
    struct Case
    {
        int width, height;
        float strengthX, strengthY;
        float a, b;
    };
    // The expected numbers are strength * aspect * 0.15625 and strength * 0.15625. For 1920 x 1080
    // that is 0.05 * 1.7778 * 0.15625 = 0.0138889 beside 0.0078125; for 100 x 200 the aspect of
    // 0.5 makes strengths 1 and 0.5 come out equal. A whole-number division would turn these
    // aspects into 1 and 0.
    const Case cases[] = {{1920, 1080, 0.05f, 0.05f, 0.013888889f, 0.0078125f},
                          {100, 200, 1.0f, 0.5f, 0.078125f, 0.078125f},
                          {64, 64, 0.0f, 0.0f, 0.0f, 0.0f}};
    FisheyeEffect* fx = AddEffect<FisheyeEffect>();
    ASSERT_NE(fx, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        fx->strengthX = c.strengthX;
        fx->strengthY = c.strengthY;
        Temporary source(c.width, c.height), destination(c.width, c.height);
        // Calling the effect directly allows source sizes the stage's camera does not have.
        fx->OnRenderImage(source.texture, destination.texture);
        const ColorRGBA v = VectorOf(fx->fisheyeMaterial, EffectProperties::Intensity());
        // The pair is stored twice in the vector, so red equals blue and green equals alpha.
        EXPECT_FLOAT_EQ(v.r, c.a);
        EXPECT_FLOAT_EQ(v.g, c.b);
        EXPECT_FLOAT_EQ(v.b, c.a);
        EXPECT_FLOAT_EQ(v.a, c.b);
    }
}

TEST_F(MiscEffectBehaviour, GrayscaleLooksUpTheShiftedLuminanceInItsRampAndStillDrawsWithoutOne)
{
    // The first part checks where the ramp is read, the second that a missing ramp does not stop
    // the effect from drawing.
    GrayscaleEffect* fx = AddEffect<GrayscaleEffect>();
    ASSERT_NE(fx, nullptr);
    fx->rampTexture = GreyRamp();
    // The red square's luminance is 0.38 (97 of 255).
    const struct
    {
        float shift;
        int grey;
    } cases[] = {{0.0f, 97}, {0.5f, 224}, {-1.0f, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shift);
        fx->rampShift = c.shift;
        const Color32 got = Red(Render(1));
        EXPECT_TRUE(Near(got, c.grey, c.grey, c.grey, 6)) << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
    fx->rampTexture = nullptr;
    fx->rampShift = 0.0f;
    const Color32 got = Red(Render(1));
    // The red square's own channels differ, so equal ones show that the shader ran and the image
    // was not just copied.
    EXPECT_TRUE(got.r == got.g && got.g == got.b) << "drawn through the shader: " << int(got.r) << " " << int(got.g);
}

// The red square (230, 40, 40) under a flat (200, 60, 120) overlay.
TEST_F(MiscEffectBehaviour, EachOverlayBlendValueDrawsThePassOfItsNumber)
{
    ScreenOverlayEffect* fx = AddEffect<ScreenOverlayEffect>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->overlayBlendMode, OverlayBlendMode::Overlay);
    // One flat, opaque colour: the result does not depend on where the overlay is sampled, and
    // alpha blending replaces the image entirely.
    fx->overlayTexture = MakeTexture(4, 4, [](int, int) { return Color32(200, 60, 120, 255); });
    // Worked for red, 230 under 200: the sum 430 stops at 255; screen gives 255 - 25 * 55 / 255 =
    // 250; the product 230 * 200 / 255 is 180; overlay, for a base above one half, gives 255 - 2 *
    // 25 * 55 / 255 = 244. Green's base of 40 lies below one half, so overlay doubles the product
    // there: 2 * 40 * 60 / 255 = 19.
    const struct
    {
        OverlayBlendMode mode;
        int r, g, b;
    } cases[] = {{OverlayBlendMode::Additive, 255, 100, 160},
                 {OverlayBlendMode::ScreenBlend, 250, 91, 141},
                 {OverlayBlendMode::Multiply, 180, 9, 19},
                 {OverlayBlendMode::Overlay, 244, 19, 38},
                 {OverlayBlendMode::AlphaBlend, 200, 60, 120}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        fx->overlayBlendMode = c.mode;
        const Color32 got = Red(Render(1));
        EXPECT_TRUE(Near(got, c.r, c.g, c.b, 3)) << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }
    // The overlay covers the image once, unflipped: the UV transform (1, 0, 0, 1).
    ASSERT_TRUE(fx->overlayMaterial);
    const VeltoEngine::Color uv = fx->overlayMaterial->GetColor(EffectProperties::UVTransform());
    EXPECT_EQ(ColorRGBA(uv.r, uv.g, uv.b, uv.a), ColorRGBA(1, 0, 0, 1));
}

TEST_F(MiscEffectBehaviour, TheVignettePrePassRunsOnlyForAStrengthOrABlur)
{
    VignetteEffect* fx = AddEffect<VignetteEffect>();
    ASSERT_NE(fx, nullptr);
    struct Case
    {
        float strength, blur;
        bool sourceClamped; // the aberration read the source itself
        bool blurred;       // the vignette pass got a blurred image
    };
    // With neither setting the aberration reads the source directly. A strength alone needs the
    // vignette pass but no blurred image, a blur alone needs both.
    const Case cases[] = {{0.0f, 0.0f, true, false}, {0.3f, 0.0f, false, false}, {0.0f, 0.4f, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.strength) + " " + std::to_string(c.blur));
        fx->vignetteStrength = c.strength;
        fx->edgeBlur = c.blur;
        Temporary source(64, 48), destination(64, 48);
        // Starting from repeat makes a switch to clamp visible on whichever texture the aberration
        // reads.
        source.texture->set_wrapMode(VE::TextureWrapMode::Repeat);
        // Counted after the test took its own two temporaries, so equality afterwards means that
        // the effect gave back exactly what it took.
        const size_t before = TemporariesInUse();
        fx->OnRenderImage(source.texture, destination.texture);
        EXPECT_EQ(TemporariesInUse(), before);
        EXPECT_EQ(WrapModeOf(source.texture), c.sourceClamped ? 1 : 0);
        // In the case with neither setting the vignette pass is skipped, so there is no texture
        // assignment of its material to check.
        if (c.strength != 0.0f || c.blur != 0.0f)
        {
            auto* vignette = static_cast<::Material*>(NativeOf(fx->vignetteMaterial));
            EXPECT_EQ(vignette->GetTexture(EffectProperties::BlurredTex()) != nullptr, c.blurred);
        }
    }
}

// The vignette's draws: with a blur, the half-size image from the
// aberration shader's pass 0 and two vertical-then-horizontal blurs; with
// a strength or a blur, the vignette pass; then the aberration of its mode
// (pass 1 simple, 2 advanced).
TEST_F(MiscEffectBehaviour, TheVignetteDrawsItsPrePassOnlyWhenAskedAndTheAberrationOfItsMode)
{
    VignetteEffect* fx = AddEffect<VignetteEffect>();
    ASSERT_NE(fx, nullptr);
    // One frame makes the materials; the names assigned below are keyed by their pointers, which
    // would be null before it.
    Render(1);
    const struct
    {
        float strength, blur;
        AberrationMode mode;
        // The expected draws in order, each as the material's name and its pass. The blur's
        // entries carry -1, and two rounds of two steps make four of them.
        std::vector<std::string> passes;
    } cases[] = {
        {0.0f, 0.0f, AberrationMode::Simple, {"aberration 1"}},
        {0.3f, 0.0f, AberrationMode::Advanced, {"vignette 0", "aberration 2"}},
        {0.0f,
         0.4f,
         AberrationMode::Simple,
         {"aberration 0", "blur -1", "blur -1", "blur -1", "blur -1", "vignette 0", "aberration 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.blur);
        fx->vignetteStrength = c.strength;
        fx->edgeBlur = c.blur;
        fx->aberrationMode = c.mode;
        Temporary source(64, 48), destination(64, 48);
        // Recording lasts as long as this object lives, so it is created right before the one call
        // of interest.
        RecordedDraws draws;
        gNames = {{fx->vignetteMaterial.Get(), "vignette"},
                  {fx->blurMaterial.Get(), "blur"},
                  {fx->aberrationMaterial.Get(), "aberration"}};
        fx->OnRenderImage(source.texture, destination.texture);
        // The names refer to materials of this effect, so they are dropped once the call is
        // recorded.
        gNames.clear();
        EXPECT_EQ(gPasses, c.passes);
        // The last draw lands in the 64-wide destination and not in a half-size temporary of 32.
        EXPECT_EQ(gTargetWidths.back(), 64);
    }
}

TEST_F(MiscEffectBehaviour, TheVignetteBlursAtHalfSizeWithAspectCorrectedOffsetsAndGuardsItsDivisions)
{
    VignetteEffect* fx = AddEffect<VignetteEffect>();
    ASSERT_NE(fx, nullptr);
    // Values chosen for easy fractions, with a falloff of zero to reach the guarded division.
    fx->vignetteStrength = 0.5f;
    fx->edgeBlur = 0.75f;
    fx->luminanceFalloff = 0.0f;
    Temporary source(1024, 768), destination(1024, 768);
    fx->OnRenderImage(source.texture, destination.texture);
    auto* vignette = static_cast<::Material*>(NativeOf(fx->vignetteMaterial));
    // The material still refers to the half-size image after the call, although the effect has
    // handed that temporary back; its size can therefore be read here.
    const ::Texture* half = vignette->GetTexture(EffectProperties::BlurredTex());
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 512);
    EXPECT_EQ(half->GetDataHeight(), 384);
    const ColorRGBA offsets = VectorOf(fx->blurMaterial, EffectProperties::BlurOffsets());
    // 0.75 / 512 = 0.00146484, divided by the aspect 1024 / 768, gives 0.00109863. Green is 0
    // because the horizontal step overwrote the vertical one's offsets.
    EXPECT_FLOAT_EQ(offsets.r, 0.0010986328f) << "the last step is the horizontal one";
    EXPECT_EQ(offsets.g, 0.0f);
    // Strength and blur both arrive as 1 / (1 - x) - 1: a strength of 0.5 gives 2 - 1 = 1, and the
    // blur of 0.75 below gives 4 - 1 = 3.
    EXPECT_FLOAT_EQ(FloatOf(fx->vignetteMaterial, EffectProperties::Intensity()), 1.0f);
    EXPECT_FLOAT_EQ(FloatOf(fx->vignetteMaterial, EffectProperties::Blur()), 3.0f);
    // A falloff of zero is raised to the smallest step before the division, so the factor is huge
    // but not the result of dividing by zero.
    EXPECT_FLOAT_EQ(FloatOf(fx->aberrationMaterial, EffectProperties::LuminanceFactor()), 1.0f / VE::Mathf::Epsilon);
    const ColorRGBA distance = VectorOf(fx->aberrationMaterial, EffectProperties::BlurDistance());
    // Two distances of opposite sign, left at the effect's default as the test sets nothing for
    // them.
    EXPECT_EQ(distance.r, -2.5f);
    EXPECT_EQ(distance.g, 2.5f);
}
} // namespace
} // namespace effecttest
