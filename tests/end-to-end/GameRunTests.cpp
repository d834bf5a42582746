// The README's run of the game on the Data folder the builder writes, as a
// new game: the title, the level select, a frame with the thrown body in
// flight and the end-of-level screen match the golden images, the end screen
// shows the level blurred and stopped behind its panel (the same picture from
// frame to frame), and the sound keeps its length
// and loudness over time (scripts/regen-goldens writes the images and the
// loudness file from game-run.txt; this test only reads them).
#include "tests/end-to-end/EndToEndSupport.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;
const fs::path kGolden = kSource / "tests/end-to-end/golden";

class GameRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-game-run");
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override { ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output; }

    static TemporaryFolder* s_Work;
};
TemporaryFolder* GameRun::s_Work = nullptr;

// The high-frequency energy of a strip of the level above the panel: the
// summed squared steps between horizontal neighbours' brightness, over the
// pixels from x0 to x1 (exclusive) and y0 to y1, rows from the top.
double EdgeEnergy(const RGBImage& image, int x0, int x1, int y0, int y1)
{
    auto brightness = [&](int x, int y)
    {
        const uint8_t* p = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double energy = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0 + 1; x < x1; ++x)
        {
            const double step = brightness(x, y) - brightness(x - 1, y);
            energy += step * step;
        }
    return energy;
}

const std::string* FrameOf(const SampleRun& run, const char* golden)
{
    for (const auto& [frame, name] : run.goldens)
        if (name == golden)
            return &frame;
    return nullptr;
}
} // namespace

// FFmpeg and the codec libraries it brings are opened by the first movie
// read, so a run of the game, which plays none, never maps them (they were
// some 14 MB of its resident memory).
TEST_F(GameRun, ARunWithoutMoviesMapsNoMovieLibrary)
{
    const fs::path config = s_Work->Path() / "libraries-config", documents = s_Work->Path() / "libraries-documents";
    fs::create_directories(config);
    fs::create_directories(documents);
    const ProgramRun run = RunProgram("env", {"LD_DEBUG=files", "XDG_CONFIG_HOME=" + config.string(),
                                              "XDG_DATA_HOME=" + documents.string(), VELTO_PLAYER_PATH, "--data",
                                              GameData().folder.string(), "--frames", "30", "--fixed-fps", "60"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("file=libGLESv2.so"), std::string::npos) << "the loader's trace is in the output";
    for (const char* library : {"libavformat.so", "libavcodec.so", "libavutil.so", "libswscale.so"})
        EXPECT_EQ(run.output.find(std::string("file=") + library), std::string::npos) << library << " was mapped";
}

TEST_F(GameRun, TheReadmeRunMatchesItsGoldenFramesAndItsRecordedLoudness)
{
    SampleRun game;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/game-run.txt", game, &error)) << error;
    ASSERT_FALSE(game.envelope.empty()) << "game-run.txt names its loudness file";
    const fs::path frames = s_Work->Path() / "frames", sound = s_Work->Path() / "game.wav";
    const fs::path config = s_Work->Path() / "config", documents = s_Work->Path() / "documents";
    fs::create_directories(config);
    fs::create_directories(documents);
    // A new game, as the README's command plays it: no saves yet.
    std::vector<std::string> arguments = {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + documents.string(),
                                          VELTO_PLAYER_PATH};
    for (const std::string& argument : ArgumentsFromSource(game.arguments, kSource))
        arguments.push_back(argument);
    arguments.insert(arguments.end(), {"--data", GameData().folder.string(), "--capture", frames.string(),
                                       "--audio-out", sound.string()});
    const ProgramRun run = RunProgram("env", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* crash : {"Segmentation", "Sanitizer", "Aborted", "Uncaught exception"})
        EXPECT_EQ(run.output.find(crash), std::string::npos) << run.output;
    // Screenshots only on request: a plain run leaves no picture behind.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(documents))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();

    // Whatever the golden images say: each chosen screen differs from the
    // one before it (a run stuck on one screen fails here).
    for (size_t i = 1; i < game.goldens.size(); ++i)
    {
        RGBImage before, after;
        ASSERT_TRUE(ReadPNG(frames / game.goldens[i - 1].first, before, &error)) << error;
        ASSERT_TRUE(ReadPNG(frames / game.goldens[i].first, after, &error)) << error;
        EXPECT_GT(CompareImages(before, after, kGoldenChannelTolerance).pixelsBeyondTolerance, 1000u)
            << game.goldens[i - 1].second << " and " << game.goldens[i].second << " look alike";
    }
    for (const auto& [frame, golden] : game.goldens)
    {
        SCOPED_TRACE(golden);
        const std::string mismatch = MatchGolden(frames / frame, kGolden / golden, fs::current_path() / "game-frames");
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }

    // The won level shows blurred behind its panel: the side walls' edges
    // (strips round them between the ceiling, which ends at y 100, and the
    // panel, which spans x 40 to 600 and y 150 to 850, clear of the hud's
    // buttons) carry far less high-frequency energy than while the body was
    // in flight.
    {
        const std::string* flight = FrameOf(game, "game-in-flight.png");
        const std::string* won = FrameOf(game, "game-level-won.png");
        ASSERT_TRUE(flight != nullptr && won != nullptr) << "game-run.txt names both frames";
        RGBImage sharp, ended;
        ASSERT_TRUE(ReadPNG(frames / *flight, sharp, &error)) << error;
        ASSERT_TRUE(ReadPNG(frames / *won, ended, &error)) << error;
        ASSERT_TRUE(sharp.width == 640 && sharp.height == 960 && ended.width == 640 && ended.height == 960);
        for (const int x0 : {60, 500})
        {
            SCOPED_TRACE(x0 == 60 ? "left wall" : "right wall");
            const double before = EdgeEnergy(sharp, x0, x0 + 80, 105, 145);
            const double after = EdgeEnergy(ended, x0, x0 + 80, 105, 145);
            EXPECT_GT(before, 0.0) << "the wall's edges are in the strip";
            EXPECT_LT(after, before * 0.25) << "behind the panel the level is blurred";
        }
        // Stopped: the won screen's captured frames (every tenth, the
        // chosen one and the 32 before it, all after the winning hit and
        // before Next) are one picture, pixel for pixel.
        const int last = std::stoi(won->substr(won->find('_') + 1));
        for (int frame = last - 320; frame < last; frame += 10)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame_%05d.png", frame);
            RGBImage earlier;
            ASSERT_TRUE(ReadPNG(frames / name, earlier, &error)) << error;
            EXPECT_EQ(CompareImages(earlier, ended, 0).pixelsBeyondTolerance, 0u)
                << name << " and " << *won << ": the level moves behind the panel";
        }
    }

    LoudnessEnvelope measured, recorded;
    ASSERT_TRUE(MeasureLoudness(sound, measured, &error)) << error;
    ASSERT_TRUE(ReadLoudness(kGolden / game.envelope, recorded, &error)) << error;
    // Every frame's sound is in the file: a run that lost its mixing fails
    // here whatever was recorded.
    const int fps = IntegerArgument(game.arguments, "--fixed-fps");
    ASSERT_GT(fps, 0);
    EXPECT_GE(measured.frames, uint64_t(IntegerArgument(game.arguments, "--frames")) * uint64_t(measured.sampleRate / fps));
    const std::string mismatch = MatchLoudness(measured, recorded);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// The loudness comparison lets a sound start a window early or late, and
// catches silence, a doubled level and a run of another length.
TEST(LoudnessEnvelope, ToleratesASmallShiftAndCatchesLostOrChangedSound)
{
    LoudnessEnvelope recorded;
    recorded.sampleRate = 48000;
    recorded.channels = 2;
    recorded.window = 4800;
    recorded.frames = 48000;
    recorded.rms = {0, 0, 4000, 6000, 5000, 1000, 800, 800, 3000, 200};
    auto changed = [&](auto change)
    {
        LoudnessEnvelope e = recorded;
        change(e);
        return e;
    };
    const struct
    {
        const char* name;
        LoudnessEnvelope measured;
        bool matches;
    } cases[] = {
        {"the same", recorded, true},
        {"a window later", changed([](LoudnessEnvelope& e) { e.rms = {0, 0, 0, 4000, 6000, 5000, 1000, 800, 800, 3000}; }), true},
        {"a little quieter", changed([](LoudnessEnvelope& e) { for (int& v : e.rms) v = v * 9 / 10; }), true},
        {"silent", changed([](LoudnessEnvelope& e) { for (int& v : e.rms) v = 0; }), false},
        {"twice as loud", changed([](LoudnessEnvelope& e) { for (int& v : e.rms) v *= 2; }), false},
        {"a sound lost", changed([](LoudnessEnvelope& e) { e.rms[3] = 0; }), false},
        {"ten frames longer", changed([](LoudnessEnvelope& e) { e.frames += 10 * 800; }), false},
        {"mono", changed([](LoudnessEnvelope& e) { e.channels = 1; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchLoudness(c.measured, recorded).empty(), c.matches) << c.name << ": " << MatchLoudness(c.measured, recorded);
}

namespace
{
// A headless run without --frames ends only when stopped: SIGTERM and SIGINT
// stop it as the normal shutdown does (exit code 0, the saves on disk, the
// shutdown said in the player log).
TEST(PlayerSignals, TermAndIntEndAHeadlessRunThroughTheNormalShutdown)
{
    ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output;
    for (const char* signal : {"TERM", "INT"})
    {
        SCOPED_TRACE(signal);
        TemporaryFolder work("velto-signal");
        const fs::path config = work.Path() / "config", documents = work.Path() / "documents";
        fs::create_directories(config);
        fs::create_directories(documents);
        const fs::path log = documents / "velto3d" / "player.log";
        // Started, then stopped once its scripts run (the log shows them).
        const std::string script =
            "XDG_CONFIG_HOME='" + config.string() + "' XDG_DATA_HOME='" + documents.string() + "' '" +
            VELTO_PLAYER_PATH + "' --data '" + GameData().folder.string() + "' & p=$!; " +
            "for i in $(seq 1 600); do grep -q 'Game Center' '" + log.string() +
            "' 2>/dev/null && break; sleep 0.1; done; kill -s " + signal + " $p; " +
            // A player the signal does not stop is killed after 30 s.
            "for i in $(seq 1 300); do kill -0 $p 2>/dev/null || break; sleep 0.1; done; kill -KILL $p 2>/dev/null; " +
            "wait $p; echo \"exit $?\"";
        const ProgramRun run = RunProgram("sh", {"-c", script});
        EXPECT_NE(run.output.find("exit 0"), std::string::npos) << run.output;
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string("SIG") + signal + " received: the player shuts down"), std::string::npos)
            << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
        EXPECT_NE(text.find("The player has shut down"), std::string::npos);
        EXPECT_TRUE(fs::exists(config / "velto3d" / "PlayerPrefs.txt")) << "the saves are written";
    }
}
} // namespace
