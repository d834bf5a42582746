// The game's level editor at the player's default window (750 x 1334 pixels,
// 375 x 667 points at scale 2), rendered by the player on the real GLES
// driver and compared with tests/camera/golden/editor_default_window.png
// (GoldenPictures.h): the toolbar along the top edge, the palette along the
// bottom edge, both columns across the width, the text at a size a person
// reads at that window. `scripts/update-camera-golden build editor_default_window`
// writes the golden picture anew.
#include "managed/game/screens/SceneNames.h"
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/GameContentParts.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kName = "editor_default_window";
// The splash hands over at about frame 90 (60 a second); the editor's
// curtain is up well before this one.
constexpr int kFrames = 200;

bool Near(const uint8_t* px, int r, int g, int b, int tolerance)
{
    return std::abs(int(px[0]) - r) <= tolerance && std::abs(int(px[1]) - g) <= tolerance &&
           std::abs(int(px[2]) - b) <= tolerance;
}

// Pixels of the row (from the bottom) near the buttons' light grey.
int ButtonPixels(const camera_test::Picture& p, int y)
{
    int n = 0;
    for (int x = 0; x < p.width; ++x)
        n += Near(p.At(x, y), 217, 222, 230, 12) ? 1 : 0;
    return n;
}

TEST(CameraGolden, TheEditorAtTheDefaultWindowKeepsItsBarsAtTheEdgesAndItsTextReadable)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.gameContent = true;
    // The splash goes on to the first scene of the menu's name: here, the editor.
    databuild::SceneContent editor;
    editor.name = Game::SceneNames::kMenu;
    databuild::DescribeEditor(editor.objects);
    options.scenes.push_back(std::move(editor));
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const std::string failure = camera_test::CaptureWithPlayer(data, kName, kFrames, "--fixed-fps 60");
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");

    camera_test::Picture shot;
    ASSERT_TRUE(camera_test::LoadPicture((fs::path(VELTO_CAMERA_GOLDEN_OUT) / kName / "actual.png").string(), shot));
    ASSERT_EQ(shot.width, 750);
    ASSERT_EQ(shot.height, 1334);
    // The toolbar's buttons lie across the top edge: the design's 640 units
    // over 750 pixels put their row about 35 pixels down.
    int top = 0;
    for (int y = shot.height - 60; y < shot.height - 10; ++y)
        top = std::max(top, ButtonPixels(shot, y));
    EXPECT_GT(top, 400) << "the toolbar's nine buttons along the top edge";
    // The palette's entries, about 70 pixels above the bottom edge.
    int bottom = 0;
    for (int y = 30; y < 110; ++y)
        bottom = std::max(bottom, ButtonPixels(shot, y));
    EXPECT_GT(bottom, 250) << "the palette's three entries along the bottom edge";
    camera_test::ExpectActualMatchesGolden(kName);
}
} // namespace
