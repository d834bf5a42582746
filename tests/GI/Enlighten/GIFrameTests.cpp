// Realtime GI end to end on the real GLES driver: the data builder writes
// the sample's GI files, the runtime loads them, renders the floor's and the
// wall's albedo, feeds a light to the solver's worker threads and hands the
// atlas to the renderers, whose realtime lightmap then shows the red wall's
// bounce on the white floor, turning green a few frames after the light does.
#include "Runtime/GI/Light.h"
#include "Runtime/GI/LightProbes.h"
#include "tests/GI/Enlighten/GISampleFrame.h"

#include <gtest/gtest.h>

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
