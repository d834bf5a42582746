// The menu's screens and the hud played through at two screen sizes, the
// README's 640 x 960 and the window's default 750 x 1334 (375 x 667 points):
// each run's chosen frames match their golden images (scripts/regen-goldens
// screens writes them from tests/end-to-end/screens-run-*.txt), and at both
// sizes the hud keeps to the screen's top edge with its menu out of sight
// until it is opened.
#include "tests/end-to-end/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;
const fs::path kGolden = kSource / "tests/end-to-end/golden";

// The band of rows at the top in which something is drawn over the plain
// level backdrop between columns x0 and x1 (a row differs from the one below
// it somewhere): its first row and the last before a gap of eight plain rows.
std::pair<int, int> TopBand(const RGBImage& image, int x0, int x1)
{
    const auto drawn = [&](int y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* a = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
            const uint8_t* b = a + size_t(image.width) * 3;
            if (std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2])) >
                60)
                return true;
        }
        return false;
    };
    int first = -1, last = -1;
    for (int y = 0; y + 1 < image.height; ++y)
        if (drawn(y))
        {
            if (first < 0)
                first = y;
            last = y;
        }
        else if (first >= 0 && y - last > 8)
            break;
    return {first, last};
}

// The image's top rows alone.
RGBImage TopRows(const RGBImage& image, int rows)
{
    const auto end = image.pixels.begin() + ptrdiff_t(size_t(image.width) * size_t(rows) * 3);
    return RGBImage{image.width, rows, std::vector<uint8_t>(image.pixels.begin(), end)};
}

class ScreensRun : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output; }
};

const std::string* FrameOf(const SampleRun& run, const std::string& golden)
{
    for (const auto& [frame, name] : run.goldens)
        if (name == golden)
            return &frame;
    return nullptr;
}
} // namespace

TEST_P(ScreensRun, TheMenusScreensAndTheHudMatchTheirGoldenFrames)
{
    const std::string size = GetParam();
    SampleRun screens;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / ("tests/end-to-end/screens-run-" + size + ".txt"), screens, &error)) << error;
    ASSERT_EQ(screens.goldens.size(), 6u);
    TemporaryFolder work("velto-screens-run");
    const fs::path frames = work.Path() / "frames", config = work.Path() / "config";
    fs::create_directories(config);
    std::vector<std::string> arguments = {"XDG_CONFIG_HOME=" + config.string(),
                                          "XDG_DATA_HOME=" + (work.Path() / "documents").string(), VELTO_PLAYER_PATH};
    for (const std::string& argument : ArgumentsFromSource(screens.arguments, kSource))
        arguments.push_back(argument);
    arguments.insert(arguments.end(), {"--data", GameData().folder.string(), "--capture", frames.string()});
    const ProgramRun run = RunProgram("env", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    // Each chosen screen differs from the one before it: a tap that missed
    // its button leaves two frames alike.
    for (size_t i = 1; i < screens.goldens.size(); ++i)
    {
        RGBImage before, after;
        ASSERT_TRUE(ReadPNG(frames / screens.goldens[i - 1].first, before, &error)) << error;
        ASSERT_TRUE(ReadPNG(frames / screens.goldens[i].first, after, &error)) << error;
        EXPECT_GT(CompareImages(before, after, kGoldenChannelTolerance).pixelsBeyondTolerance, 1000u)
            << screens.goldens[i - 1].second << " and " << screens.goldens[i].second << " look alike";
    }
    for (const auto& [frame, golden] : screens.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch =
            MatchGolden(frames / frame, kGolden / golden, fs::current_path() / ("screens-frames-" + size));
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }

    // The hud's counters sit at the top edge, whatever the screen's height;
    // its menu is out of sight until the tab opens it, then it comes down
    // from the top edge (the middle of the screen's width, clear of the tab).
    const std::string *hudFrame = FrameOf(screens, "screens-" + size + "-hud.png"),
                      *menuFrame = FrameOf(screens, "screens-" + size + "-hud-menu.png");
    ASSERT_TRUE(hudFrame != nullptr && menuFrame != nullptr);
    RGBImage hud, menu;
    ASSERT_TRUE(ReadPNG(frames / *hudFrame, hud, &error)) << error;
    ASSERT_TRUE(ReadPNG(frames / *menuFrame, menu, &error)) << error;
    const int h = hud.height, w = hud.width;
    // The throws' icons: drawn from near the top edge, within its tenth.
    const auto [throwsTop, throwsBottom] = TopBand(hud, w * 5 / 16, w * 7 / 16);
    EXPECT_TRUE(throwsTop >= 0 && throwsTop < h / 20) << "the throws' icons start at row " << throwsTop;
    EXPECT_LT(throwsBottom, h / 10) << "the throws' icons keep to the top edge";
    // The menu: the whole width of the top rows changes when it comes down.
    const ImageDifference top = CompareImages(TopRows(hud, h / 20), TopRows(menu, h / 20), kGoldenChannelTolerance);
    EXPECT_GT(top.pixelsBeyondTolerance, top.pixelCount / 2) << "the menu comes down over the top edge";
}

INSTANTIATE_TEST_SUITE_P(AtTwoSizes, ScreensRun, ::testing::Values("640", "750"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string("At") + info.param; });
