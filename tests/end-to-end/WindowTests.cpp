// The player in a window (--window) on a virtual X display (xvfb-run): the
// sample run's frames reach the window, the captured ones match the golden
// images as a headless run's do (the scripted touch throws the ball), a quit
// request from the system ends the run through the application's normal
// shutdown, the sound plays on the audio device when there is one, and the
// game is played with the X server's pointer events from level 1 to the
// settings.
#include "tests/end-to-end/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;

// A program from the search path; empty when it is not installed.
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

std::string FindXvfbRun()
{
    return FindProgram("xvfb-run");
}

// xvfb-run's options: a free display, searched from a number of this
// process's own, so that windowed tests running side by side do not race for
// the same one.
std::vector<std::string> XvfbOptions(std::vector<std::string> command)
{
    std::vector<std::string> options = {"-a", "-n", std::to_string(100 + ::getpid() % 500)};
    options.insert(options.end(), command.begin(), command.end());
    return options;
}

// The number after the marker in the player's closing "velto: presented N
// frames, M drawn straight into the window"; -1 without it.
long NumberAfter(const std::string& output, const std::string& marker)
{
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return -1;
    return std::strtol(output.c_str() + at + marker.size(), nullptr, 10);
}

long PresentedFrames(const std::string& output)
{
    return NumberAfter(output, "velto: presented ");
}

long FramesDrawnIntoTheWindow(const std::string& output)
{
    return NumberAfter(output, " frames, ");
}

class WindowedRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-window");
        s_Built = RunProgram(VELTO_DATABUILD_PATH, {"--sample", (s_Work->Path() / "Data").string()});
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override
    {
        m_XvfbRun = FindXvfbRun();
        if (m_XvfbRun.empty())
            GTEST_SKIP() << "xvfb-run is missing (Debian package xvfb, which scripts/setup installs): the windowed "
                            "player is not tested";
        ASSERT_EQ(s_Built.exitCode, 0) << s_Built.output;
    }

    static TemporaryFolder* s_Work;
    static ProgramRun s_Built;
    std::string m_XvfbRun;
};
TemporaryFolder* WindowedRun::s_Work = nullptr;
ProgramRun WindowedRun::s_Built;
} // namespace

TEST_F(WindowedRun, TheSampleRunReachesTheWindowAndItsFramesMatchTheGoldenImages)
{
    SampleRun sample;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/sample-run.txt", sample, &error)) << error;
    std::vector<std::string> arguments = XvfbOptions({VELTO_PLAYER_PATH, "--window"});
    int frameLimit = 0;
    for (size_t i = 0; i < sample.arguments.size(); ++i)
    {
        const bool input = i > 0 && sample.arguments[i - 1] == "--input";
        arguments.push_back(input ? (kSource / sample.arguments[i]).string() : sample.arguments[i]);
        if (i > 0 && sample.arguments[i - 1] == "--frames")
            frameLimit = std::atoi(sample.arguments[i].c_str());
    }
    ASSERT_GT(frameLimit, 0) << "the sample run has a frame limit";
    const fs::path frames = s_Work->Path() / "frames";
    arguments.insert(arguments.end(), {"--data", (s_Work->Path() / "Data").string(), "--capture", frames.string()});
    const ProgramRun run = RunProgram(m_XvfbRun, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(PresentedFrames(run.output), frameLimit) << run.output;
    EXPECT_EQ(FramesDrawnIntoTheWindow(run.output), 0) << "captured frames are read back offscreen\n" << run.output;

    // A window that kept showing an old frame, or a frame drawn at the
    // window's size into a corner, fails here.
    RGBImage first, last;
    ASSERT_TRUE(ReadPNG(frames / sample.goldens.front().first, first, &error)) << error;
    ASSERT_TRUE(ReadPNG(frames / sample.goldens.back().first, last, &error)) << error;
    EXPECT_GT(CompareImages(first, last, kGoldenChannelTolerance).pixelsBeyondTolerance, 1000u)
        << "the first and the last frame look alike";
    for (const auto& [frame, golden] : sample.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch = MatchGolden(frames / frame, kSource / "tests/end-to-end/golden" / golden,
                                                 fs::current_path() / "window-frames");
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// Frames nobody reads back go straight into the window's surface when it has
// their size; a scaled window or a capture keeps them offscreen.
TEST_F(WindowedRun, OnlyUnreadFramesOfTheWindowsSizeAreDrawnStraightIntoIt)
{
    const struct
    {
        const char* name;
        std::vector<std::string> options;
        bool straight;
    } cases[] = {
        {"the window's size, no capture", {"-screenScale", "1"}, true},
        {"scaled to points", {"-screenScale", "2"}, false},
        {"captured", {"-screenScale", "1", "--capture", (s_Work->Path() / "straight").string()}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments =
            XvfbOptions({VELTO_PLAYER_PATH, "--window", "--data", (s_Work->Path() / "Data").string(), "--frames",
                         "20", "--fixed-fps", "60", "-screenWidth", "200", "-screenHeight", "320"});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramRun run = RunProgram(m_XvfbRun, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(PresentedFrames(run.output), 20) << run.output;
        EXPECT_EQ(FramesDrawnIntoTheWindow(run.output), c.straight ? 20 : 0) << run.output;
    }
}

TEST_F(WindowedRun, AQuitRequestShutsTheEngineDownAndEndsTheRun)
{
    // No frame limit: the run goes on until the system asks it to quit
    // (SIGTERM, which arrives as the same quit event as closing the last
    // window), once a few frames were shown. The wait is bounded, so a player
    // that never presents still ends the test.
    const fs::path frames = s_Work->Path() / "quit-frames";
    const std::string script =
        "\"$0\" --window --data \"$1\" --fixed-fps 60 --capture \"$2\" --capture-every 5 & player=$!\n"
        "tries=0\n"
        "while [ ! -e \"$2/frame_00011.png\" ] && [ $tries -lt 1200 ]; do sleep 0.05; tries=$((tries + 1)); done\n"
        "kill -TERM $player\n"
        "wait $player\n";
    const ProgramRun run = RunProgram(m_XvfbRun, XvfbOptions({"sh", "-c", script, VELTO_PLAYER_PATH,
                                                              (s_Work->Path() / "Data").string(), frames.string()}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(frames / "frame_00011.png")) << run.output;
    EXPECT_NE(run.output.find("-> applicationWillTerminate()"), std::string::npos) << run.output;
    EXPECT_GE(PresentedFrames(run.output), 11) << run.output;
}

TEST_F(WindowedRun, TheSoundGoesToTheAudioDeviceOrWithoutOneToNoSound)
{
    const std::string warning = "No audio device: the run plays without sound.";
    const struct
    {
        const char* driver; // SDL's audio driver
        bool device;
    } cases[] = {{"dummy", true}, {"no-such-driver", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driver);
        const ProgramRun run =
            RunProgram(m_XvfbRun, XvfbOptions({"env", std::string("SDL_AUDIODRIVER=") + c.driver, VELTO_PLAYER_PATH,
                                               "--window", "--data", (s_Work->Path() / "Data").string(), "--frames",
                                               "20", "--fixed-fps", "60"}));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(PresentedFrames(run.output), 20) << run.output;
        const size_t first = run.output.find(warning);
        EXPECT_EQ(first != std::string::npos, !c.device) << run.output;
        if (first != std::string::npos)
        {
            EXPECT_EQ(run.output.find(warning, first + 1), std::string::npos) << "warned once: " << run.output;
        }
        EXPECT_EQ(run.output.find("FMOD failed"), std::string::npos) << run.output;
    }
}

namespace
{
class WindowedGameRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-window-game");
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override
    {
        m_XvfbRun = FindXvfbRun();
        if (m_XvfbRun.empty())
            GTEST_SKIP() << "xvfb-run is missing (Debian package xvfb, which scripts/setup installs): the windowed "
                            "game is not tested";
        ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output;
    }

    static TemporaryFolder* s_Work;
    std::string m_XvfbRun;
};
TemporaryFolder* WindowedGameRun::s_Work = nullptr;

// Frames of the game run the windowed test plays: past the title and the
// touch on Levels, through the group select into group 1's level select.
constexpr int kWindowedGameFrames = 240;
} // namespace

// The game's Data in a window with the README's touches: the frames reach
// the window, the title is shown as a headless run shows it, and the run
// ends by itself at its frame limit through the normal shutdown.
TEST_F(WindowedGameRun, TheGamePlaysInAWindowFromItsTitleOnAndEndsCleanly)
{
    SampleRun game;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/game-run.txt", game, &error)) << error;
    const std::string title = "game-title.png";
    std::string titleFrame;
    for (const auto& [frame, golden] : game.goldens)
        if (golden == title)
            titleFrame = frame;
    ASSERT_FALSE(titleFrame.empty()) << "game-run.txt names the title's frame";
    ASSERT_LT(std::atoi(titleFrame.c_str() + titleFrame.find('_') + 1), kWindowedGameFrames);

    const fs::path config = s_Work->Path() / "config", frames = s_Work->Path() / "frames";
    fs::create_directories(config);
    std::vector<std::string> player = {"env", "XDG_CONFIG_HOME=" + config.string(), VELTO_PLAYER_PATH, "--window"};
    const std::vector<std::string> arguments = ArgumentsFromSource(game.arguments, kSource);
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const bool limit = i > 0 && arguments[i - 1] == "--frames";
        player.push_back(limit ? std::to_string(kWindowedGameFrames) : arguments[i]);
    }
    player.insert(player.end(), {"--data", GameData().folder.string(), "--capture", frames.string()});
    const ProgramRun run = RunProgram(m_XvfbRun, XvfbOptions(player));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The closing line comes after the engine's shutdown.
    EXPECT_EQ(PresentedFrames(run.output), kWindowedGameFrames) << run.output;
    for (const char* crash : {"Segmentation", "Sanitizer", "Aborted", "Uncaught exception"})
        EXPECT_EQ(run.output.find(crash), std::string::npos) << run.output;
    const std::string mismatch =
        MatchGolden(frames / titleFrame, kSource / "tests/end-to-end/golden" / title, fs::current_path() / "window-frames");
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

namespace
{
// The saved settings' lines ("<type> <key> <value>") by key.
std::map<std::string, std::string> ReadPrefs(const fs::path& file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string type, key, value;
        if (words >> type >> key && std::getline(words >> std::ws, value))
            values[key] = value;
    }
    return values;
}
} // namespace

// A new game in the window, played with the X server's own pointer events
// (tests/end-to-end/window-play.sh drives them through xdotool and waits on
// what the player writes): level 1 is won by a press on the launcher, a drag
// and the release, level 2 with a hint bought from the hud's menu, and the
// settings reached from its result panel change the language. What the
// player saved says all three.
TEST_F(WindowedGameRun, APointerOnTheWindowWinsLevelOneLevelTwoWithAHintAndChangesTheLanguage)
{
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is missing (Debian package xdotool, which scripts/setup installs): the window's "
                        "pointer play is not tested";
    const fs::path work = s_Work->Path() / "pointer";
    fs::create_directories(work);
    const ProgramRun run =
        RunProgram(m_XvfbRun, XvfbOptions({"sh", (kSource / "tests/end-to-end/window-play.sh").string(),
                                           VELTO_PLAYER_PATH, GameData().folder.string(), work.string()}));
    std::ifstream logFile(work / "player.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run.exitCode, 0) << run.output << "\nthe player's output:\n" << log;
    EXPECT_NE(log.find("Level won"), std::string::npos) << log;
    for (const char* crash : {"Segmentation", "Sanitizer", "Aborted", "Uncaught exception", "Exception"})
        EXPECT_EQ(log.find(crash), std::string::npos) << log;

    const std::map<std::string, std::string> prefs = ReadPrefs(work / "config/velto3d/PlayerPrefs.txt");
    ASSERT_TRUE(prefs.count("progress")) << "the progress was saved";
    // Group 1's first level: won (open is 2, a win with its stars above).
    const std::string progress = prefs.at("progress");
    const std::string first = "{\"number\":1,\"unlocked\":true,\"levels\":[{\"number\":1,\"state\":";
    const size_t at = progress.find(first);
    ASSERT_NE(at, std::string::npos) << progress;
    EXPECT_GT(std::atoi(progress.c_str() + at + first.size()), 2) << "level 1 saved as won: " << progress;
    const std::string second = "{\"number\":2,\"state\":";
    const size_t at2 = progress.find(second, at);
    ASSERT_NE(at2, std::string::npos) << progress;
    EXPECT_GT(std::atoi(progress.c_str() + at2 + second.size()), 2) << "level 2 saved as won: " << progress;
    ASSERT_TRUE(prefs.count("hints"));
    EXPECT_EQ(prefs.at("hints"), "4") << "one of the five hints bought";
    ASSERT_TRUE(prefs.count("language"));
    EXPECT_EQ(prefs.at("language"), "30") << "Russian (a system-language value) saved";
}
