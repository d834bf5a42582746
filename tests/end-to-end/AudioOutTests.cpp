// The player's --audio-out on the sample Data folder with the scripted touch:
// on a fixed frame rate the WAV file holds one frame's sound per frame,
// silent until the touch throws the ball, then the throw, then the target's
// hit, and the same bytes on every run. And the README's run of the game:
// a click at each tap, above the music, in stereo, loud without clipping.
#include "Platform/fmod/SoundFiles.h"
#include "tests/end-to-end/EndToEndSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
const fs::path kSource = VELTO_SOURCE_DIR;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The loudest sample of each frame's block, over both channels.
std::vector<int> FramePeaks(const std::vector<uint8_t>& wav, const FMOD::files::WavInfo& info, int frameLength)
{
    std::vector<int> peaks;
    const size_t channels = size_t(info.channels);
    for (uint64_t start = 0; start + uint64_t(frameLength) <= info.frames; start += uint64_t(frameLength))
    {
        int peak = 0;
        for (uint64_t i = start * channels; i < (start + uint64_t(frameLength)) * channels; ++i)
        {
            int16_t v;
            std::memcpy(&v, wav.data() + info.dataOffset + 2 * i, 2);
            peak = std::max(peak, std::abs(int(v)));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

// The largest difference between the two channels of a frame, per frame.
std::vector<int> FrameSides(const std::vector<uint8_t>& wav, const FMOD::files::WavInfo& info, int frameLength)
{
    std::vector<int> sides;
    for (uint64_t start = 0; start + uint64_t(frameLength) <= info.frames; start += uint64_t(frameLength))
    {
        int side = 0;
        for (uint64_t i = start; i < start + uint64_t(frameLength); ++i)
        {
            int16_t lr[2];
            std::memcpy(lr, wav.data() + info.dataOffset + 4 * i, 4);
            side = std::max(side, std::abs(int(lr[0]) - int(lr[1])));
        }
        sides.push_back(side);
    }
    return sides;
}

// The taps of an input script that land on a button. A tap on the play
// scene's background brings the body to where the press that follows picks
// it up (a down at the same point soon after): that one is on no button.
std::vector<int> ButtonTapFrames(const fs::path& script)
{
    struct Touch
    {
        int frame;
        std::string kind, point;
    };
    std::vector<Touch> touches;
    std::ifstream in(script);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        Touch touch;
        std::string finger, x, y;
        if (words >> touch.frame >> touch.kind >> finger >> x >> y)
        {
            touch.point = x + " " + y;
            touches.push_back(touch);
        }
    }
    std::vector<int> frames;
    for (const Touch& tap : touches)
    {
        if (tap.kind != "tap")
            continue;
        bool picksUp = false;
        for (const Touch& next : touches)
            picksUp = picksUp || (next.kind == "down" && next.point == tap.point && next.frame > tap.frame &&
                                  next.frame - tap.frame <= 60);
        if (!picksUp)
            frames.push_back(tap.frame);
    }
    return frames;
}

double Decibels(int peak)
{
    return 20.0 * std::log10(double(peak) / 32768.0);
}
} // namespace

TEST(AudioOut, AFixedRateRunLeavesItsFramesSoundInTheFile)
{
    TemporaryFolder work("velto-audio-out");
    const ProgramRun built = RunProgram(VELTO_DATABUILD_PATH, {"--sample", (work.Path() / "Data").string()});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    constexpr int kFrames = 150, kFps = 60, kTouchFrame = 30;
    auto run = [&](const char* file) {
        // The file is taken from where the player starts.
        const ProgramRun player = RunPlayer({"--data", "Data", "--frames", std::to_string(kFrames), "--fixed-fps",
                                             std::to_string(kFps), "--input",
                                             (kSource / "tools/databuild/SampleSceneTouches.txt").string(),
                                             "--audio-out", file},
                                            work.Path());
        EXPECT_EQ(player.exitCode, 0) << player.output;
        return ReadBytes(work.Path() / file);
    };
    const std::vector<uint8_t> wav = run("run.wav");
    FMOD::files::WavInfo info;
    ASSERT_EQ(FMOD_OK, FMOD::files::ParseWav(wav.data(), wav.size(), info));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bitsPerSample, 16);
    ASSERT_GT(info.sampleRate, 0);
    const int frameLength = info.sampleRate / kFps;
    // Every frame's block, and the few the start-up and the shutdown mix.
    EXPECT_GE(info.frames, uint64_t(kFrames) * uint64_t(frameLength));
    EXPECT_LE(info.frames, uint64_t(kFrames + 4) * uint64_t(frameLength));

    const std::vector<int> peaks = FramePeaks(wav, info, frameLength);
    ASSERT_GE(peaks.size(), size_t(kFrames));
    int firstSound = -1;
    for (int i = 0; i < int(peaks.size()) && firstSound < 0; ++i)
        if (peaks[i] > 0)
            firstSound = i;
    // The touch's frame throws: a frame or two of start-up blocks come first.
    EXPECT_GE(firstSound, kTouchFrame) << "silent before the touch";
    EXPECT_LE(firstSound, kTouchFrame + 4);
    EXPECT_GT(peaks[size_t(firstSound) + 1], 3000) << "the throw is heard";
    // The tone fades; the hit comes later as a louder attack after a quieter stretch.
    int quietest = peaks[size_t(firstSound)];
    bool hitHeard = false;
    for (size_t i = size_t(firstSound) + 1; i < peaks.size(); ++i)
    {
        quietest = std::min(quietest, peaks[i]);
        if (peaks[i] > 2 * quietest + 3000 && peaks[i] > peaks[i - 1])
            hitHeard = true;
    }
    EXPECT_TRUE(hitHeard) << "the target's hit";

    EXPECT_EQ(run("again.wav"), wav) << "the same run leaves the same file";
}

TEST(AudioOut, TheReadmeRunClicksAtEachTapAboveTheMusicInStereoWithoutClipping)
{
    ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output;
    SampleRun game;
    std::string error;
    ASSERT_TRUE(ReadSampleRun(kSource / "tests/end-to-end/game-run.txt", game, &error)) << error;
    TemporaryFolder work("velto-game-audio");
    const fs::path config = work.Path() / "config", documents = work.Path() / "documents";
    fs::create_directories(config);
    fs::create_directories(documents);
    // A new game, as the README's command plays it.
    std::vector<std::string> arguments = {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + documents.string(),
                                          VELTO_PLAYER_PATH};
    const std::vector<std::string> given = ArgumentsFromSource(game.arguments, kSource);
    arguments.insert(arguments.end(), given.begin(), given.end());
    const fs::path sound = work.Path() / "game.wav";
    arguments.insert(arguments.end(), {"--data", GameData().folder.string(), "--audio-out", sound.string()});
    const ProgramRun run = RunProgram("env", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Only custom filters can be played"), std::string::npos) << run.output;
    // A quiet console: no driver report, service chatter or memory statistics.
    for (const char* information : {"GL_EXT_", "Game Center", "Unloading ", "Unable to find type"})
        EXPECT_EQ(run.output.find(information), std::string::npos) << information << "\n" << run.output;

    const std::vector<uint8_t> wav = ReadBytes(sound);
    FMOD::files::WavInfo info;
    ASSERT_EQ(FMOD_OK, FMOD::files::ParseWav(wav.data(), wav.size(), info));
    ASSERT_EQ(info.channels, 2);
    const int fps = IntegerArgument(game.arguments, "--fixed-fps");
    ASSERT_GT(fps, 0);
    const int frameLength = info.sampleRate / fps;
    const std::vector<int> peaks = FramePeaks(wav, info, frameLength);
    const std::vector<int> sides = FrameSides(wav, info, frameLength);
    ASSERT_GE(peaks.size(), size_t(IntegerArgument(game.arguments, "--frames")));

    // Loud, and never at full scale.
    const int loudest = *std::max_element(peaks.begin(), peaks.end());
    EXPECT_GT(Decibels(loudest), -4.5) << "the mix peaks near -3 dBFS";
    EXPECT_LT(loudest, 32767) << "a clipped sample";
    // The music alone (the typical frame) lies well under the effects.
    std::vector<int> sorted = peaks;
    std::sort(sorted.begin(), sorted.end());
    const int music = sorted[sorted.size() / 2];
    EXPECT_GT(music, 0) << "music plays";
    EXPECT_LT(Decibels(music), Decibels(loudest) - 6.0) << "the effects are above the music";
    // Not mono: the channels differ through most of the run.
    size_t stereo = 0;
    for (int side : sides)
        stereo += side > 200 ? 1 : 0;
    EXPECT_GT(stereo, sides.size() / 2) << "the mix is stereo";

    // Each tap's click: within a few frames, clearly louder than the frames
    // just before it and above the music.
    const std::vector<int> taps = ButtonTapFrames(kSource / "tools/databuild/GameTouches.txt");
    ASSERT_FALSE(taps.empty());
    for (int tap : taps)
    {
        SCOPED_TRACE("tap at frame " + std::to_string(tap));
        ASSERT_LT(size_t(tap + 5), peaks.size());
        const int click = *std::max_element(peaks.begin() + tap, peaks.begin() + tap + 5);
        const int before = *std::max_element(peaks.begin() + tap - 6, peaks.begin() + tap);
        EXPECT_GT(click, before + before / 2) << Decibels(click) << " dB after " << Decibels(before) << " dB";
        EXPECT_GT(Decibels(click), Decibels(music) + 6.0);
    }
}
