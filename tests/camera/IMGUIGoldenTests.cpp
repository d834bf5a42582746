// The immediate-mode GUI sample (a script's OnGUI draws a window with a
// button, a slider, a scroll view of labels and a toggle) played by the
// player on the real GLES driver with scripted touches: the values the
// script reports after the touches, and the last frame against its golden
// picture.
#include "tests/camera/GoldenPictures.h"
#include "tests/camera/PlayerCapture.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace
{
namespace fs = std::filesystem;

// The last line of the player's log that starts with the prefix.
std::string LastLine(const fs::path& log, const std::string& prefix)
{
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            last = line;
    return last;
}

TEST(CameraGolden, TheIMGUISampleAnswersTouchesAndRendersAsTheGoldenPicture)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildOptions options;
    options.imguiScene = true;
    const std::string data = camera_test::BuildScriptedDataFolder(options);
    ASSERT_FALSE(data.empty());
    const fs::path touches = fs::path(VELTO_SOURCE_DIR) / "tests" / "camera" / "imgui-touches.txt";
    const std::string failure = camera_test::CaptureWithPlayer(data, "imgui_sample", 40,
                                                               "--fixed-fps 60 --input '" + touches.string() + "'");
    databuild::RemoveTemporaryDataFolder(data);
    ASSERT_EQ(failure, "");
    const fs::path log = fs::path(VELTO_CAMERA_GOLDEN_OUT) / "imgui_sample" / "player.log";
    // Where the layout put the controls the touches aim at (window pixels).
    EXPECT_EQ(LastLine(log, "imgui-rect: slider"), "imgui-rect: slider 8.00 46.00 404.00 10.00");
    EXPECT_EQ(LastLine(log, "imgui-rect: toggle"), "imgui-rect: toggle 8.00 290.00 404.00 16.00");
    // One click; the slider jumped to 7.5 under the press and was dragged one
    // unit further; the toggle is on; the bar's thumb moved the view down.
    const std::string last = LastLine(log, "imgui-sample:");
    int clicks = -1;
    float slider = -1.0f, scroll = -1.0f;
    char toggle[8] = {};
    ASSERT_EQ(std::sscanf(last.c_str(), "imgui-sample: clicks=%d slider=%f toggle=%7s scroll=%f", &clicks, &slider,
                          toggle, &scroll),
              4)
        << last;
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(slider, 8.5f);
    EXPECT_STREQ(toggle, "on");
    EXPECT_GT(scroll, 60.0f) << "a 60-pixel drag of the thumb moves the content further than that";
    EXPECT_LT(scroll, 200.0f);
    camera_test::ExpectActualMatchesGolden("imgui_sample");
}
} // namespace
