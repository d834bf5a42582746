// Tonemapping on the effect stage with an HDR camera: a boosting effect
// before it makes the scene four times as bright (in half floats), and the
// tonemapper brings it back into range. Golden pictures per operator, the
// curve baked only when it changes, the adaptive path's measurement (even at
// sizes too small to halve), its first frame setting the luminance and later
// ones adapting it, temporaries handed back, missing shaders.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

namespace effecttest
{
namespace VE = VeltoEngine;

// Multiplies the image by its material's shader (four times as bright) into
// an HDR image: what a bright scene would render.
struct HdrBoostEffect : VE::MonoBehaviour
{
    VE::Ref<VE::Shader> shader;
    VE::Ref<VE::Material> material;
    void OnRenderImage(VE::RenderTexture* source, VE::RenderTexture* destination)
    {
        if (!material)
            material = VE::New<VE::Material, &VE::Material::CtorWithShader>(shader.Get());
        VE::Graphics::Blit(source, destination, material.Get());
    }
};
} // namespace effecttest

AMBREL_MANAGED_NAME(effecttest::HdrBoostEffect, "EffectTests", "HdrBoostEffect")

AMBREL_REGISTER(TonemappingTestClasses)
{
    using namespace effecttest;
    ambrel::DefineClass<HdrBoostEffect>(kTestAssembly, kTestNamespace, "HdrBoostEffect")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("shader", &HdrBoostEffect::shader)
        .Field("material", &HdrBoostEffect::material, ambrel::kFieldNotSerialized);
}

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

const std::vector<databuild::ImageEffectShaderRow> kNoRows;

class Tonemapping : public MiscEffectTest
{
protected:
    // The HDR camera with the boost, then the tonemapper.
    TonemappingEffect* Add(MonoBehaviour*& native, bool withShaders = true)
    {
        GetCamera().SetHDR(true);
        // One boost before however many tonemappers a test adds.
        if (m_Boost != nullptr)
            DestroyObjectImmediate(m_Boost, false);
        MonoBehaviour* boost = m_Boost = AddEffect(kTestNamespace, "HdrBoostEffect", {});
        if (boost == nullptr)
            return nullptr;
        auto* b = reinterpret_cast<HdrBoostEffect*>(boost->GetInstance());
        b->shader = ShaderFromText(ImageShaderText({{"out_Color = texture(_MainTex, v_TexCoord) * 4.0;"}}));
        const ambrel::Class* klass = VE::ManagedClassOf<TonemappingEffect>();
        native = AddEffect(klass->nameSpace.c_str(), klass->name.c_str(),
                           withShaders ? databuild::ImageEffectShaderRows() : kNoRows);
        return native != nullptr ? reinterpret_cast<TonemappingEffect*>(native->GetInstance()) : nullptr;
    }
    MonoBehaviour* m_Boost = nullptr;
    // Texel x of the baked curve, 0-255.
    static int CurveAt(TonemappingEffect* fx, int x)
    {
        ambrel::ArrayOf<VE::Color>* texel = fx->curveTexture->GetPixels(x, 0, 1, 1, 0);
        return int((*texel)[0].r * 255.0f + 0.5f);
    }
};

TEST_F(Tonemapping, EachOperatorMapsTheBrightSceneIntoRange)
{
    struct Case
    {
        const char* golden;
        TonemapperType type;
    };
    for (const Case& c : {Case{"effect_tonemap_filmic", TonemapperType::ExposureC},
                          Case{"effect_tonemap_curve", TonemapperType::UserCurve},
                          Case{"effect_tonemap_adaptive", TonemapperType::Adaptive},
                          Case{"effect_tonemap_auto_white", TonemapperType::AdaptiveAutoWhite}})
    {
        SCOPED_TRACE(c.golden);
        MonoBehaviour* native = nullptr;
        auto* fx = Add(native);
        ASSERT_NE(fx, nullptr);
        fx->tonemapperType = c.type;
        // The scene is four times as bright: a quarter of the usual exposure.
        fx->exposure = 0.4f;
        const std::vector<uint8_t> picture = Render(3);
        if (!fx->hdrTexturesSupported)
            GTEST_SKIP() << "no half-float render textures";
        camera_test::ExpectMatchesGolden(picture, kWidth, kHeight, c.golden);
        // Four times as bright, the background would show at (102, 122, 204)
        // and the red square clipped towards pink; mapped, the background is
        // dark again and the red keeps its hue.
        const Color32 background = At(picture, SceneLayout::kBackgroundX, SceneLayout::kBackgroundY);
        const Color32 red = At(picture, SceneLayout::kRedX, SceneLayout::kRedY);
        EXPECT_LT(background.b, 170) << int(background.r) << " " << int(background.g) << " " << int(background.b);
        EXPECT_GT(background.b, 20);
        EXPECT_GT(red.r, red.g + 60) << int(red.r) << " " << int(red.g) << " " << int(red.b);
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(Tonemapping, TheCurveIsBakedOverItsRangeAndOnlyAgainWhenItChanges)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    fx->tonemapperType = TonemapperType::UserCurve;
    // Last key at 4: a range scale of 0.25, the curve sampled over 0 to 4.
    fx->remapCurve = VE::AnimationCurve::Linear(0.0f, 0.0f, 4.0f, 1.0f);
    Render(1);
    EXPECT_FLOAT_EQ(fx->bakedRangeScale, 0.25f);
    EXPECT_NEAR(CurveAt(fx, 128), 128, 2);
    EXPECT_FLOAT_EQ(fx->UpdateCurveTexture(), 0.25f);

    // Unchanged, the next frames leave the texture alone.
    fx->curveTexture->SetPixel(128, 0, VE::Color{1.0f, 1.0f, 1.0f, 1.0f});
    fx->curveTexture->Apply(false, false);
    Render(2);
    EXPECT_EQ(CurveAt(fx, 128), 255);
    // A changed curve is baked again.
    fx->remapCurve = VE::AnimationCurve::Linear(0.0f, 1.0f, 4.0f, 0.0f);
    Render(1);
    EXPECT_NEAR(CurveAt(fx, 128), 127, 2);
    EXPECT_NEAR(CurveAt(fx, 64), 191, 2);
    // Keys at the same times and values with flat slopes are a change too:
    // the curve eases, three quarters of the way down the first quarter of
    // its range gives 0.84 instead of 0.75.
    ambrel::ArrayOf<VE::Keyframe>* keys = fx->remapCurve->get_keys();
    (*keys)[0].m_OutSlope = 0.0f;
    (*keys)[1].m_InSlope = 0.0f;
    fx->remapCurve = ambrel::New<VE::AnimationCurve>(keys);
    Render(1);
    EXPECT_NEAR(CurveAt(fx, 64), 215, 3);
    // A curve without keys becomes the default one, 0 to 2.
    fx->remapCurve = ambrel::New<VE::AnimationCurve>();
    Render(1);
    EXPECT_FLOAT_EQ(fx->bakedRangeScale, 0.5f);
    EXPECT_EQ(fx->remapCurve->get_length(), 2);
}

// The adaptive tonemappers keep the adaption speed and the middle grey above
// 0.001 (stored back) and hand the shader the speed and the grey-white
// vector (grey three times, the white point squared).
TEST_F(Tonemapping, TheAdaptiveOperatorsHandOnTheirSpeedAndGreyWhiteAboveAFloor)
{
    struct Case
    {
        TonemapperType type;
        float speed, grey, white;
        float expectedSpeed, expectedGrey;
    };
    for (const Case& c : {Case{TonemapperType::Adaptive, 0.5f, 0.2f, 2.0f, 0.5f, 0.2f},
                          Case{TonemapperType::AdaptiveAutoWhite, 0.75f, 0.3f, 1.5f, 0.75f, 0.3f},
                          Case{TonemapperType::Adaptive, 0.0f, -1.0f, 1.0f, 0.001f, 0.001f}})
    {
        SCOPED_TRACE(c.speed);
        MonoBehaviour* native = nullptr;
        auto* fx = Add(native);
        ASSERT_NE(fx, nullptr);
        fx->tonemapperType = c.type;
        fx->adaptionSpeed = c.speed;
        fx->middleGray = c.grey;
        fx->whitePoint = c.white;
        Render(1);
        ASSERT_TRUE(fx->tonemapMaterial);
        EXPECT_FLOAT_EQ(fx->adaptionSpeed, c.expectedSpeed);
        EXPECT_FLOAT_EQ(fx->middleGray, c.expectedGrey);
        EXPECT_FLOAT_EQ(FloatOf(fx->tonemapMaterial.Get(), EffectProperties::AdaptionSpeed()), c.expectedSpeed);
        EXPECT_EQ(VectorOf(fx->tonemapMaterial.Get(), EffectProperties::GreyWhite()),
                  ColorRGBA(c.expectedGrey, c.expectedGrey, c.expectedGrey, c.white * c.white));
        DestroyObjectImmediate(native, false);
    }
}

// The user curve's texture, made on its first frame, bilinear.
TEST_F(Tonemapping, TheUserCurveIsBakedIntoALinearClampedTextureOfOneRow)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    fx->tonemapperType = TonemapperType::UserCurve;
    Render(1);
    ASSERT_TRUE(fx->curveTexture);
    ExpectCurveTexture(fx->curveTexture.Get(), 1);
    auto* texture = dynamic_instanceid_cast<::Texture2D>(NativeOf(fx->curveTexture.Get()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFilterMode(), 1);
}

// A curve that ends at time 0 has no range to scale by: it is read over 0
// to 1, so the material gets a scale of 1, and the curve (one value) fills
// the texture.
TEST_F(Tonemapping, ACurveEndingAtTimeZeroGivesAFiniteRangeScale)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    fx->tonemapperType = TonemapperType::UserCurve;
    fx->remapCurve = VE::AnimationCurve::Linear(0.0f, 0.5f, 0.0f, 0.5f);
    Render(1);
    EXPECT_FLOAT_EQ(fx->bakedRangeScale, 1.0f);
    EXPECT_FLOAT_EQ(FloatOf(fx->tonemapMaterial, EffectProperties::RangeScale()), 1.0f);
    for (int x : {0, 128, 255})
        EXPECT_NEAR(CurveAt(fx, x), 128, 2) << x;
}

TEST_F(Tonemapping, TheAdaptivePathMeasuresEvenAtSizesTooSmallToHalve)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    fx->tonemapperType = TonemapperType::Adaptive;
    Render(1);
    if (!fx->hdrTexturesSupported)
        GTEST_SKIP() << "no half-float render textures";
    const Color32 reference = At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY);
    for (int32_t size : {1000, 2, 1, 0, -5})
    {
        SCOPED_TRACE(size);
        fx->adaptiveTextureSize = size;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        EXPECT_GE(fx->adaptiveTextureSize, 2);
        const Color32 red = At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY);
        // Measured over fewer pixels the average differs a little, not the mapping.
        EXPECT_TRUE(Near(red, reference.r, reference.g, reference.b, 60))
            << int(red.r) << " " << int(red.g) << " " << int(red.b);
        EXPECT_TRUE(native->GetEnabled());
    }
    // Disabling drops the adapted luminance; the next frame starts afresh.
    native->SetEnabled(false);
    EXPECT_FALSE(fx->adaptationTexture);
    native->SetEnabled(true);
    Render(1);
    EXPECT_TRUE(fx->adaptationTexture);
}

TEST_F(Tonemapping, TheFirstAdaptiveFrameSetsTheLuminanceAndLaterFramesAdaptIt)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    fx->tonemapperType = TonemapperType::Adaptive;
    // A tonemapper whose two adaptation passes write their own value, shown
    // by the final pass: which one the frame took is the picture's grey.
    fx->tonemapShader =
        ShaderFromText(ImageShaderText({{"out_Color = vec4(texture(_AdaptationTex, vec2(0.5)).rrr, 1.0);"},
                                        {"out_Color = texture(_MainTex, v_TexCoord);"},
                                        {"out_Color = vec4(0.25);"},
                                        {"out_Color = vec4(0.75);"}},
                                       "", {"_AdaptationTex"}));
    auto grey = [&] { return int(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY).r); };
    const int fresh = 191, adapted = 64;
    EXPECT_NEAR(grey(), fresh, 3) << "the first frame sets the luminance outright";
    EXPECT_NEAR(grey(), adapted, 3);
    EXPECT_NEAR(grey(), adapted, 3);
    // Switched off and on, the adapted luminance is gone and set afresh.
    native->SetEnabled(false);
    native->SetEnabled(true);
    EXPECT_NEAR(grey(), fresh, 3);
    EXPECT_NEAR(grey(), adapted, 3);
}

TEST_F(Tonemapping, EveryTypeGivesBackItsTemporariesAndAllocatesNothingPerFrame)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add(native);
    ASSERT_NE(fx, nullptr);
    for (int32_t type = 0; type <= 6; ++type)
    {
        SCOPED_TRACE(type);
        fx->tonemapperType = static_cast<TonemapperType>(type);
        fx->exposure = 0.0f;
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_FLOAT_EQ(fx->exposure, 0.001f);
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
    }
    // A type outside the table says so and copies the image.
    fx->tonemapperType = static_cast<TonemapperType>(9);
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    Render(1);
    EXPECT_EQ(log.Count("Unknown tonemapper type"), 1u) << log.ConsoleText();
}

TEST_F(Tonemapping, WithoutItsShaderItSwitchesOffWithOneLine)
{
    MonoBehaviour* native = nullptr;
    ASSERT_NE(Add(native, false), nullptr);
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    Render(3);
    EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
    EXPECT_FALSE(native->GetEnabled());
}

// The tonemapping needs HDR textures: a device without the half-float
// format switches it off with the one unsupported-platform warning.
TEST_F(Tonemapping, WithoutHdrTexturesItSwitchesOffWithOneWarning)
{
    MonoBehaviour* native = nullptr;
    ASSERT_NE(Add(native), nullptr);
    ExpectOffWithOneWarningWithoutHDR(*native);
}
} // namespace
} // namespace effecttest
