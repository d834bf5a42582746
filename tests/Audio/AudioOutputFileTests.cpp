// The audio module's output written to a WAV file: a 3D source passes the
// listener over frames while a second clip waits for its scheduled sample;
// the file's envelope, balance and the scheduled start are read back.
#include "Platform/fmod/SoundFiles.h"
#include "Runtime/Audio/Audio.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace audio_test;

namespace
{
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

struct FrameLevels
{
    float x = 0.0f; // the source's position during the frame
    Levels levels;
};

class AudioOutputFileTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        gClock = GameClock();
        gClock.deltaTime = 0.05f;
        player.Override().getGameClock = &TestClock;
        path = folder + "/mix.wav";
        // The sound system starts again, now writing the file; the blocks
        // still come only when the test mixes them.
        SetAudioOutputFile(path.c_str(), 0);
        StartManager();
        System()->getDSPBufferSize(&block, nullptr);
        System()->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        SetAudioOutputFile(nullptr, 0);
        player.Restore();
        AudioSourceTest::TearDown();
    }
    // The file's samples as floats, interleaved; the header checked.
    std::vector<float> ReadMix()
    {
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        FMOD::files::WavInfo info;
        EXPECT_EQ(FMOD_OK, FMOD::files::ParseWav(bytes.data(), bytes.size(), info));
        EXPECT_EQ(info.channels, outputChannels);
        EXPECT_EQ(info.sampleRate, rate);
        std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (info.bitsPerSample == 16)
            {
                int16_t v;
                std::memcpy(&v, bytes.data() + info.dataOffset + 2 * i, 2);
                samples[i] = float(v) / 32767.0f;
            }
            else
                std::memcpy(&samples[i], bytes.data() + info.dataOffset + 4 * i, 4);
        }
        return samples;
    }
    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    std::string path;
};

TEST_F(AudioOutputFileTest, APassingSourceAndAScheduledClipLandInTheFileWhereAndWhenTheyShould)
{
    ASSERT_EQ(outputChannels, 2);
    MakeListener("ear");
    AudioClip* hum = LoadedClip("hum.wav", ConstantWav(uint32_t(rate) * 8, 1, rate, 0.5f));
    AudioClip* bell = LoadedClip("bell.wav", ConstantWav(uint32_t(rate), 1, rate, 0.25f));

    // In front of the ear, from its left to its right.
    constexpr int kFrames = 41, kBlocksPerFrame = 2;
    constexpr float kFrom = -10.0f, kTo = 10.0f, kDepth = 1.0f;
    AudioSource& passer = MakeSource("passer", hum, Vector3f(kFrom, 0, kDepth));
    passer.SetSpatialBlend(1.0f);
    passer.SetDopplerLevel(0.0f);
    passer.SetRolloffMode(1);
    passer.SetMinDistance(1.0f);
    passer.SetMaxDistance(21.0f);
    passer.Play();

    // The bell: 2D, scheduled now for a sample a little after the pass.
    AudioSource& scheduled = MakeSource("bell", bell);
    const uint64_t passEnd = uint64_t(kFrames) * kBlocksPerFrame * block;
    const uint64_t bellStart = passEnd + 3 * block + 77;
    scheduled.Play(double(bellStart) / rate);

    std::vector<FrameLevels> frames;
    for (int i = 0; i < kFrames; ++i)
    {
        const float x = kFrom + (kTo - kFrom) * float(i) / float(kFrames - 1);
        passer.GetGameObject().GetTransform().SetPosition(Vector3f(x, 0, kDepth));
        Frame();
        Mix(kBlocksPerFrame);
        frames.push_back({x, {}});
    }
    passer.Stop();
    Frame();
    Mix(8);
    DestroyManager(); // closes the file
    const std::vector<float> mix = ReadMix();
    ASSERT_EQ(mix.size(), size_t(passEnd + 8 * block) * 2) << "every mixed block is in the file";

    const size_t frameSamples = size_t(kBlocksPerFrame) * block * 2;
    int loudest = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        const std::vector<float> part(mix.begin() + std::ptrdiff_t(i * frameSamples),
                                      mix.begin() + std::ptrdiff_t((i + 1) * frameSamples));
        frames[size_t(i)].levels = MeasureLevels(part);
        const Levels& l = frames[size_t(i)].levels;
        const Levels& best = frames[size_t(loudest)].levels;
        if (l.left + l.right > best.left + best.right)
            loudest = i;
    }
    // Loudest where it is closest, the middle frame; quieter toward both ends.
    EXPECT_EQ(loudest, kFrames / 2);
    const Levels& closest = frames[size_t(kFrames / 2)].levels;
    for (int i : {0, 5, kFrames - 6, kFrames - 1})
    {
        const Levels& l = frames[size_t(i)].levels;
        EXPECT_LT(l.left + l.right, 0.5f * (closest.left + closest.right)) << "frame " << i;
    }
    for (int i = 1; i <= kFrames / 2; ++i)
    {
        const Levels& a = frames[size_t(i - 1)].levels;
        const Levels& b = frames[size_t(i)].levels;
        EXPECT_LE(a.left + a.right, b.left + b.right + 1e-4f) << "nearing, frame " << i;
    }
    // Left of the ear the left channel leads, right of it the right one.
    for (const FrameLevels& f : frames)
    {
        if (f.x < -2.0f)
        {
            EXPECT_GT(f.levels.left, 2.0f * f.levels.right) << "at x " << f.x;
        }
        else if (f.x > 2.0f)
        {
            EXPECT_GT(f.levels.right, 2.0f * f.levels.left) << "at x " << f.x;
        }
    }

    // Silence after the pass, then the bell exactly on its sample.
    long firstBell = -1;
    for (size_t i = size_t(passEnd + block); i < mix.size() / 2 && firstBell < 0; ++i)
        if (mix[2 * i] != 0.0f || mix[2 * i + 1] != 0.0f)
            firstBell = long(i);
    EXPECT_EQ(firstBell, long(bellStart));
    EXPECT_NEAR(mix[2 * size_t(bellStart) + 8], 0.25f, 0.01f) << "the bell, centred";
    EXPECT_NEAR(mix[2 * size_t(bellStart) + 9], 0.25f, 0.01f);
}
} // namespace
