// The player's --audio-out on the sample Data folder with the scripted touch:
// on a fixed frame rate the WAV file holds one frame's sound per frame,
// silent until the touch throws the ball, then the throw, then the target's
// hit, and the same bytes on every run.
#include "Platform/fmod/SoundFiles.h"
#include "tests/end-to-end/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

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
