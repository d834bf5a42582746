// The contrast effects on the effect stage: their golden pictures, the
// stretch's measured and adapted luminance range and its frame-rate
// independent rate, temporaries handed back, and missing shaders.
#include "Runtime/objects/GameObjectUtility.h"
#include "managed/game-support/image-effects/ContrastEffects.h"
#include "managed/game-support/image-effects/EffectProperties.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedInternalCall.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

class Contrast : public MiscEffectTest
{
protected:
    // The stored range: low end, high end (0-255).
    std::pair<int, int> StoredRange(ContrastStretchEffect* fx)
    {
        const std::vector<uint8_t> texel = ReadBack((*fx->adaptTextures)[fx->currentAdaptIndex]);
        return {texel[0], texel[1]};
    }
};

TEST_F(Contrast, EnhanceMatchesItsGoldenPicture)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<ContrastEnhanceEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->intensity = 1.0f;
    ExpectMatchesGolden("effect_contrast_enhance");
}

class ContrastDraws : public DepthEffectTest
{
};

// The unsharp mask's frame on a 64 x 48 source: halved, then quartered by
// plain copies, blurred down then across in quarter-size temporaries by the
// spread over the quarter image's texels, and composited into the
// destination.
TEST_F(ContrastDraws, TheEnhanceBlursAQuarterSizeCopyDownThenAcross)
{
    MonoBehaviour* native = nullptr;
    auto* fx = AddEffect<ContrastEnhanceEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->blurSpread = 0.75f;
    Render(1);
    ASSERT_TRUE(fx->blurMaterial && fx->compositeMaterial);
    Images images(64, 48);
    RecordedDraws draws;
    gNames = {{fx->blurMaterial.Get(), "blur"}, {fx->compositeMaterial.Get(), "composite"}};
    fx->OnRenderImage(images.source, images.destination);
    gNames.clear();
    EXPECT_EQ(gPasses, (std::vector<std::string>{"-", "-", "blur -1", "blur -1", "composite -1"}));
    EXPECT_EQ(gTargetWidths, (std::vector<int32_t>{32, 16, 16, 16, 64}));
    ASSERT_EQ(gPasses.size(), 5u);
    EXPECT_EQ(VectorAtDraw(2, EffectProperties::BlurOffsets()), ColorRGBA(0, 0.75f / 12.0f, 0, 0));
    EXPECT_EQ(VectorAtDraw(3, EffectProperties::BlurOffsets()), ColorRGBA(0.75f / 16.0f, 0, 0, 0));
}

TEST_F(Contrast, StretchMatchesItsGoldenPicture)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<ContrastStretchEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->adaptSpeed = 1.0f;
    fx->minimumLimit = 0.35f;
    fx->maximumLimit = 0.45f;
    ExpectMatchesGolden("effect_contrast_stretch");
}

TEST_F(Contrast, EnhanceSharpensEdgesAndLeavesFlatAreasAlone)
{
    MonoBehaviour* native = nullptr;
    const std::vector<uint8_t> plain = Render(1);
    auto* fx = Add<ContrastEnhanceEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->intensity = 1.0f;
    const std::vector<uint8_t> sharpened = Render(2);
    // Inside the red square the image is flat: unchanged.
    EXPECT_TRUE(RedAsDrawn(At(sharpened, SceneLayout::kRedX, SceneLayout::kRedY)));
    // A threshold above every difference turns the mask off.
    fx->threshold = 0.999f;
    const std::vector<uint8_t> masked = Render(1);
    EXPECT_EQ(masked, plain);
    EXPECT_NE(sharpened, plain);
}

TEST_F(Contrast, TheAdaptationRateIsFrameRateIndependentAndNeverBelowOnePercent)
{
    struct Row
    {
        float speed, frameTime, rate;
    };
    for (const Row& r : {Row{0.02f, 1.0f / 30.0f, 0.02f}, Row{0.5f, 1.0f / 30.0f, 0.5f},
                         Row{0.5f, 1.0f / 60.0f, 1.0f - std::sqrt(0.5f)}, Row{0.5f, 2.0f / 30.0f, 0.75f},
                         Row{1.0f, 1.0f / 60.0f, 1.0f}, Row{0.02f, 0.0f, 0.01f}, Row{0.0001f, 1.0f / 30.0f, 0.01f}})
    {
        SCOPED_TRACE(std::to_string(r.speed) + " at " + std::to_string(r.frameTime));
        EXPECT_NEAR(ContrastStretchEffect::AdaptRate(r.speed, r.frameTime), r.rate, 1e-5f);
    }
}

TEST_F(Contrast, StretchAdaptsToTheMeasuredRangeWithinItsLimits)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<ContrastStretchEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->adaptSpeed = 1.0f;
    // Limits wider than the scene: the stored range is the limits.
    fx->minimumLimit = 0.0f;
    fx->maximumLimit = 1.0f;
    Render(2);
    std::pair<int, int> range = StoredRange(fx);
    EXPECT_LE(range.first, 2);
    EXPECT_GE(range.second, 253);
    // Narrow limits: the scene's own range (dark background, white spot).
    fx->minimumLimit = fx->maximumLimit = 0.5f;
    const std::vector<uint8_t> picture = Render(2);
    range = StoredRange(fx);
    EXPECT_LT(range.first, 128);
    EXPECT_GE(range.second, 180);
    EXPECT_GT(range.second, range.first);
    const int index = fx->currentAdaptIndex;
    Render(1);
    EXPECT_NE(fx->currentAdaptIndex, index);
    (void)picture;
}

TEST_F(Contrast, BothGiveBackTheirTemporariesAndAllocateNothingPerFrame)
{
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "enhance" : "stretch");
        MonoBehaviour* native = nullptr;
        if (which == 0)
            Add<ContrastEnhanceEffect>(native);
        else
            Add<ContrastStretchEffect>(native);
        ASSERT_NE(native, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}

// The stretch keeps two adaptation textures, the measure of one frame and
// of the frame before, each a 1 x 1 render texture made when it is enabled.
TEST_F(Contrast, TheStretchAdaptsBetweenTwoOneTexelTextures)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<ContrastStretchEffect>(native);
    ASSERT_NE(fx, nullptr);
    size_t slots = 0;
    for (VeltoEngine::RenderTexture* slot : *fx->adaptTextures)
    {
        ++slots;
        ASSERT_TRUE(VeltoEngine::Ref<VeltoEngine::RenderTexture>(slot));
        EXPECT_EQ(slot->get_width(), 1);
        EXPECT_EQ(slot->get_height(), 1);
    }
    EXPECT_EQ(slots, 2u);
}

TEST_F(Contrast, DisablingTheStretchDestroysItsTexturesAndMaterialsAndEnablingMakesThemAgain)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<ContrastStretchEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(VeltoEngine::Ref<VeltoEngine::RenderTexture>((*fx->adaptTextures)[0]));
    const int32_t texture = (*fx->adaptTextures)[0]->m_InstanceID, material = fx->applyMaterial->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(texture), nullptr);
    EXPECT_EQ(::Object::IDToPointer(material), nullptr);
    EXPECT_EQ((*fx->adaptTextures)[0], nullptr);
    native->SetEnabled(true);
    const std::vector<uint8_t> picture = Render(1);
    EXPECT_TRUE(VeltoEngine::Ref<VeltoEngine::RenderTexture>((*fx->adaptTextures)[1]));
    EXPECT_TRUE(fx->applyMaterial);
    (void)picture;
}

TEST_F(Contrast, WithoutTheirShadersBothSwitchOffWithOneLineAndTheImagePassesThrough)
{
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "enhance" : "stretch");
        MonoBehaviour* native = nullptr;
        if (which == 0)
            Add<ContrastEnhanceEffect>(native, false);
        else
            Add<ContrastStretchEffect>(native, false);
        ASSERT_NE(native, nullptr);
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const std::vector<uint8_t> picture = Render(3);
        EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
        EXPECT_EQ(log.Count("Missing shader in"), 1u) << log.ConsoleText();
        EXPECT_FALSE(native->GetEnabled());
        DestroyObjectImmediate(native, false);
    }
}

int32_t NoImageEffects()
{
    return 0;
}

// The stretch asks the device first: without image effects it switches off
// before looking at its shaders, so even without them nothing is said.
TEST_F(Contrast, WithoutImageEffectsTheStretchSwitchesOffBeforeItLooksAtItsShaders)
{
    velto::test::ScopedInternalCall none("VeltoEngine.SystemInfo::get_supportsImageEffects", &NoImageEffects);
    MonoBehaviour* native = nullptr;
    Add<ContrastStretchEffect>(native, false);
    ASSERT_NE(native, nullptr);
    ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
    const std::vector<uint8_t> picture = Render(2);
    EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
    EXPECT_FALSE(native->GetEnabled());
    EXPECT_TRUE(log.Entries().empty()) << log.ConsoleText();
    DestroyObjectImmediate(native, false);
}
} // namespace
} // namespace effecttest
