// The canvas sample of the data builder (an overlay and a world-space canvas
// of coloured quads, their renderers fed by a script through the vertex
// streams), rendered by the player on the real GLES driver and captured as
// PNG, against the golden picture in tests/camera/golden/ (GoldenPictures.h).
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

constexpr int kFrames = 4;

TEST(CameraGolden, TheBuiltCanvasSampleRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.canvasScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, "canvas_sample", kFrames);
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    // Whatever the golden picture says, the quads are there: the overlay's
    // opaque red and blue in screen pixels, the world panel in the middle.
    camera_test::Picture actual;
    ASSERT_TRUE(camera_test::LoadPicture(
        (fs::path(VELTO_CAMERA_GOLDEN_OUT) / "canvas_sample" / "actual.png").string(), actual));
    struct Probe
    {
        const char* what;
        int x, y;
        int channel; // the one that dominates
    };
    const Probe probes[] = {{"overlay red", 100, 1050, 0}, {"overlay blue", 580, 140, 2}};
    for (const Probe& p : probes)
    {
        const uint8_t* c = actual.At(p.x, p.y);
        for (int other = 0; other < 3; ++other)
        {
            if (other == p.channel)
                continue;
            EXPECT_GT(int(c[p.channel]), int(c[other]) + 60) << p.what;
        }
    }
    const uint8_t* background = actual.At(5, 5);
    const uint8_t* panel = actual.At(200, 814); // left of the world quads, above the yellow one
    EXPECT_GT(int(panel[1]), int(background[1]) + 40) << "the world canvas's grey panel over the camera's clear colour";
    camera_test::ExpectActualMatchesGolden("canvas_sample");
}

// The UI menu through the canvas scaler at the design size and at a wider,
// shorter screen: the layout, sliced and filled images, masking and text of
// the managed UI, as the player draws them.
TEST(CameraGolden, TheBuiltUIMenuRendersAsTheGoldenPicturesAtTwoScreenSizes)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.uiMenuScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const struct
    {
        const char* name;
        const char* arguments;
    } sizes[] = {{"ui_menu_750x1334", "-screenWidth 750 -screenHeight 1334"},
                 {"ui_menu_768x1024", "-screenWidth 768 -screenHeight 1024"}};
    for (const auto& size : sizes)
        EXPECT_EQ(camera_test::CaptureWithPlayer(data, size.name, kFrames, size.arguments), "") << size.name;
    databuild::RemoveTemporaryDataFolder(data);

    // Whatever the golden pictures say, at the design size: the mask cuts the
    // scroll content off below its area (the background shows between it and
    // the progress bar), and the bar is filled to 65% of its inner width.
    camera_test::Picture design;
    ASSERT_TRUE(camera_test::LoadPicture(
        (fs::path(VELTO_CAMERA_GOLDEN_OUT) / sizes[0].name / "actual.png").string(), design));
    const uint8_t* background = design.At(20, 700);
    const uint8_t* belowMask = design.At(375, 180);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(belowMask[c]), int(background[c]), 4) << "channel " << c << " under the scroll area";
    const uint8_t* filled = design.At(440, 134);
    const uint8_t* unfilled = design.At(465, 134);
    EXPECT_GT(int(filled[1]), 180) << "the green fill";
    EXPECT_LT(int(unfilled[1]), 60) << "the bar's empty part";
    for (const auto& size : sizes)
        camera_test::ExpectActualMatchesGolden(size.name);
}
} // namespace
