// The accumulation blur and the tilt shift on the effect stage: golden
// pictures (the trail of a camera that moved between two frames), the
// trail's start and its clamp, the tilt shift's pass per quality and mode,
// temporaries handed back, and missing shaders.
#include "Runtime/camera/Camera.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/managed/game-support/image-effects/DepthEffectTestSupport.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>

namespace effecttest
{
namespace
{
using namespace ImageEffects;
using velto::test::ScopedLogCapture;

class TrailAndTilt : public MiscEffectTest
{
protected:
    // The camera moved right by the given pixels (20 a unit).
    void MoveCamera(float pixels)
    {
        Transform& t = CameraObject().GetTransform();
        t.SetPosition(t.GetPosition() + Vector3f(pixels / 20.0f, 0.0f, 0.0f));
    }
};

TEST_F(TrailAndTilt, TheTrailShowsWhereTheSceneWasAFrameBefore)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<AccumulationMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->trailAmount = 0.6f;
    // The first frame has no trail: the accumulation starts as the frame.
    EXPECT_TRUE(RedAsDrawn(At(Render(1), SceneLayout::kRedX, SceneLayout::kRedY)));
    MoveCamera(24.0f);
    const std::vector<uint8_t> moved = Render(1);
    camera_test::ExpectMatchesGolden(moved, kWidth, kHeight, "effect_accumulation_blur");
    // The red square (x 20..80) moved to x -4..56: pixels 0..20 show 40% of
    // the red over 60% of the frame before (the background there).
    const Color32 newEdge = At(moved, 10, SceneLayout::kRedY);
    EXPECT_TRUE(Near(newEdge, 107, 34, 46, 12)) << int(newEdge.r) << " " << int(newEdge.g) << " " << int(newEdge.b);
    // Its old right side (x 56..80) is now background: 60% of the old red stays.
    const Color32 oldRight = At(moved, 68, SceneLayout::kRedY);
    EXPECT_TRUE(Near(oldRight, 148, 36, 44, 12)) << int(oldRight.r) << " " << int(oldRight.g) << " " << int(oldRight.b);
}

TEST_F(TrailAndTilt, TheTrailAmountIsClampedAndDisablingForgetsTheTrail)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<AccumulationMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    fx->trailAmount = 1.0f;
    Render(1);
    EXPECT_FLOAT_EQ(fx->trailAmount, 0.92f);
    const int32_t accumulation = fx->accumulationTexture->m_InstanceID;
    native->SetEnabled(false);
    EXPECT_EQ(::Object::IDToPointer(accumulation), nullptr);
    native->SetEnabled(true);
    // Enabled again after a move, the frame starts without a trail.
    MoveCamera(24.0f);
    const Color32 oldRight = At(Render(1), 68, SceneLayout::kRedY);
    EXPECT_TRUE(Near(oldRight, 26, 31, 51, 6)) << int(oldRight.r) << " " << int(oldRight.g) << " " << int(oldRight.b);
}

// A source of another size starts the trail again in a texture of that
// size; the old one is destroyed, not left behind.
TEST_F(TrailAndTilt, ANewSourceSizeReplacesTheAccumulationTexture)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<AccumulationMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    ASSERT_TRUE(fx->accumulationTexture);
    const int32_t before = fx->accumulationTexture->m_InstanceID;
    VeltoEngine::RenderTexture* source = VeltoEngine::RenderTexture::GetTemporary(32, 16);
    VeltoEngine::RenderTexture* destination = VeltoEngine::RenderTexture::GetTemporary(32, 16);
    fx->OnRenderImage(source, destination);
    VeltoEngine::RenderTexture::ReleaseTemporary(source);
    VeltoEngine::RenderTexture::ReleaseTemporary(destination);
    ASSERT_TRUE(fx->accumulationTexture);
    EXPECT_EQ(fx->accumulationTexture->get_width(), 32);
    EXPECT_EQ(fx->accumulationTexture->get_height(), 16);
    EXPECT_NE(fx->accumulationTexture->m_InstanceID, before);
    EXPECT_EQ(::Object::IDToPointer(before), nullptr) << "the old accumulation texture is left behind";
}

// A softened trail goes through a quarter-size copy and back before the new
// frame is blended in; an unsoftened one does not.
TEST_F(TrailAndTilt, ASoftenedTrailPassesThroughAQuarterSizeCopy)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<AccumulationMotionBlurEffect>(native);
    ASSERT_NE(fx, nullptr);
    Render(1);
    for (const bool soften : {true, false})
    {
        SCOPED_TRACE(soften);
        fx->softenTrail = soften;
        VeltoEngine::RenderTexture* source = VeltoEngine::RenderTexture::GetTemporary(kWidth, kHeight);
        VeltoEngine::RenderTexture* destination = VeltoEngine::RenderTexture::GetTemporary(kWidth, kHeight);
        RecordedDraws draws;
        fx->OnRenderImage(source, destination);
        VeltoEngine::RenderTexture::ReleaseTemporary(source);
        VeltoEngine::RenderTexture::ReleaseTemporary(destination);
        const std::vector<int32_t> softened = {kWidth / 4, kWidth, kWidth, kWidth};
        const std::vector<int32_t> plain = {kWidth, kWidth};
        EXPECT_EQ(gTargetWidths, soften ? softened : plain);
    }
}

TEST_F(TrailAndTilt, TiltShiftMatchesItsGoldenPictures)
{
    struct Case
    {
        const char* golden;
        TiltShiftMode mode;
        int32_t shift;
    };
    for (const Case& c : {Case{"effect_tilt_shift", TiltShiftMode::TiltShift, 0},
                          Case{"effect_tilt_shift_iris_half", TiltShiftMode::IrisMode, 1}})
    {
        SCOPED_TRACE(c.golden);
        MonoBehaviour* native = nullptr;
        auto* fx = Add<TiltShiftEffect>(native);
        ASSERT_NE(fx, nullptr);
        fx->focusMode = c.mode;
        fx->downsampleShift = c.shift;
        fx->maxBlurRadius = 8.0f;
        fx->focusAreaSize = 2.0f;
        ExpectMatchesGolden(c.golden);
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(TrailAndTilt, TiltShiftDrawsThePassOfItsQualityAndModeAndCompositesADownsampledBlur)
{
    MonoBehaviour* native = nullptr;
    auto* fx = Add<TiltShiftEffect>(native);
    ASSERT_NE(fx, nullptr);
    // Pass i paints i * 30 in red.
    std::vector<PassText> passes;
    for (int i = 0; i < 7; ++i)
        passes.push_back({"out_Color = vec4(" + std::to_string(i * 30) + ".0 / 255.0, 0.0, 0.0, 1.0);"});
    fx->tiltShiftShader = ShaderFromText(ImageShaderText(passes));
    struct Row
    {
        TiltShiftQuality quality;
        TiltShiftMode mode;
        int32_t shift;
        int pass;
    };
    for (const Row& r : {Row{TiltShiftQuality::Preview, TiltShiftMode::TiltShift, 0, 0},
                         Row{TiltShiftQuality::Normal, TiltShiftMode::IrisMode, 0, 3},
                         Row{TiltShiftQuality::High, TiltShiftMode::TiltShift, 0, 4},
                         Row{TiltShiftQuality::High, TiltShiftMode::IrisMode, 1, 6},
                         // A stored shift counts modulo 32: 32 is none, -1 is 31.
                         Row{TiltShiftQuality::High, TiltShiftMode::TiltShift, 32, 4},
                         Row{TiltShiftQuality::High, TiltShiftMode::TiltShift, -1, 6},
                         // A stored quality past the three kinds draws as the nearest.
                         Row{TiltShiftQuality(2147483647), TiltShiftMode::TiltShift, 0, 4},
                         Row{TiltShiftQuality(-7), TiltShiftMode::IrisMode, 0, 1}})
    {
        SCOPED_TRACE(r.pass);
        fx->blurQuality = r.quality;
        fx->focusMode = r.mode;
        fx->downsampleShift = r.shift;
        EXPECT_NEAR(At(Render(1), 80, 120).r, r.pass * 30, 2);
    }
}

TEST_F(TrailAndTilt, BothGiveBackTheirTemporariesAndAllocateNothingPerFrame)
{
    for (int which = 0; which < 4; ++which)
    {
        SCOPED_TRACE(which);
        MonoBehaviour* native = nullptr;
        if (which < 2)
        {
            auto* fx = Add<AccumulationMotionBlurEffect>(native);
            ASSERT_NE(fx, nullptr);
            fx->softenTrail = which == 1;
        }
        else
        {
            auto* fx = Add<TiltShiftEffect>(native);
            ASSERT_NE(fx, nullptr);
            fx->downsampleShift = which - 2;
        }
        ScopedLogCapture log(ScopedLogCapture::Source::kCallback);
        const FrameCost cost = MeasureFrame();
        EXPECT_EQ(cost.temporariesLeft, 0);
        EXPECT_EQ(cost.managedBytes, 0);
        EXPECT_TRUE(native->GetEnabled());
        EXPECT_EQ(log.Entries().size(), 0u) << log.ConsoleText();
        DestroyObjectImmediate(native, false);
    }
}

TEST_F(TrailAndTilt, WithoutTheirShadersBothSwitchOffAndTheImagePassesThrough)
{
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "accumulation" : "tilt shift");
        MonoBehaviour* native = nullptr;
        if (which == 0)
            Add<AccumulationMotionBlurEffect>(native, false);
        else
            Add<TiltShiftEffect>(native, false);
        ASSERT_NE(native, nullptr);
        const std::vector<uint8_t> picture = Render(3);
        EXPECT_TRUE(RedAsDrawn(At(picture, SceneLayout::kRedX, SceneLayout::kRedY)));
        EXPECT_FALSE(native->GetEnabled());
        DestroyObjectImmediate(native, false);
    }
}
} // namespace
} // namespace effecttest
