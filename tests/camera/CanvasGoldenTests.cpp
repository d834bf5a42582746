// The canvas sample of the data builder (an overlay and a world-space canvas
// of coloured quads, their renderers fed by a script through the vertex
// streams), its UI menu and its standard controls, rendered by the player
// on the real GLES driver and captured as PNG, against the golden pictures
// in tests/camera/golden/ (GoldenPictures.h).
#include "managed/game/ControlSampleScripts.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/UIControlsContent.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

constexpr int kFrames = 4;
constexpr const char* kControlsName = "ui_controls";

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
    ASSERT_TRUE(camera_test::LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / "canvas_sample" / "actual.png").string(),
                                         actual));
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
    ASSERT_TRUE(
        camera_test::LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / sizes[0].name / "actual.png").string(), design));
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

// Every standard control as the control factory makes it, laid out in a
// grid by the sample's script and drawn with the builder's sprites and the
// built-in font, through the canvas scaler at the design width.
TEST(CameraGolden, TheBuiltStandardControlsRenderAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.uiControlsScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, kControlsName, kFrames);
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    // Whatever the golden picture says, each control is in its cell: the
    // 600 design units of the width are the screen's 750 pixels.
    camera_test::Picture picture;
    ASSERT_TRUE(
        camera_test::LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / kControlsName / "actual.png").string(), picture));
    using Grid = sample::ControlSampleLayout;
    constexpr float kPixelsPerUnit = 750.0f / databuild::UIControlsContentLayout::kDesignWidth;
    enum Look
    {
        kWhite,   // the control sprite, an image, the knob
        kDark,    // the check mark, the arrow
        kTrack,   // the background sprite's grey
        kLighter, // a panel's translucent white over the clear colour
    };
    struct Probe
    {
        const char* what;
        int cell;
        float dx, dy; // units from the cell's centre
        Look look;
    };
    const Probe probes[] = {
        {"panel", 0, 0, 0, kLighter},
        {"button", 1, -60, 0, kWhite},
        {"image", 3, 0, 0, kWhite},
        {"raw image", 4, 0, 0, kWhite},
        {"slider knob at 0", 5, -70, 0, kWhite},
        {"slider track", 5, 20, 0, kTrack},
        {"scrollbar handle", 6, -60, 0, kWhite},
        {"scrollbar track", 6, 40, 0, kTrack},
        {"toggle check mark", 7, -70, 0, kDark},
        {"input field", 8, 60, 0, kWhite},
        {"dropdown", 9, 28, 0, kWhite},
        {"dropdown arrow", 9, 65, 0, kDark},
        {"scroll view", 10, 0, 0, kLighter},
        {"scroll view bar's handle, at the top", 10, 90, 80, kWhite},
        {"scroll view bar's track", 10, 90, -60, kTrack},
    };
    const uint8_t* background = picture.At(5, 5);
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.what);
        const float column = float(p.cell % Grid::kColumns) - float(Grid::kColumns - 1) / 2.0f;
        const float row = float(Grid::kRows - 1) / 2.0f - float(p.cell / Grid::kColumns);
        const int x = int(float(picture.width) / 2.0f + (column * Grid::kCellWidth + p.dx) * kPixelsPerUnit);
        const int y = int(float(picture.height) / 2.0f + (row * Grid::kCellHeight + p.dy) * kPixelsPerUnit);
        const uint8_t* c = picture.At(x, y);
        for (int channel = 0; channel < 3; ++channel)
        {
            const int v = c[channel];
            switch (p.look)
            {
                case kWhite:
                    EXPECT_GE(v, 245) << "channel " << channel;
                    break;
                case kDark:
                    EXPECT_LE(v, 120) << "channel " << channel;
                    break;
                case kTrack:
                    EXPECT_TRUE(v >= 200 && v <= 235) << "channel " << channel << ": " << v;
                    break;
                case kLighter:
                    EXPECT_GE(v, int(background[channel]) + 20) << "channel " << channel;
                    break;
            }
        }
    }
    camera_test::ExpectActualMatchesGolden(kControlsName);
}
} // namespace
