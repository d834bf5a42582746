#pragma once
// Fixtures of the sound-system tests: a system that mixes blocks on request,
// files held in memory behind the file hooks, test signals as WAV and Ogg
// Vorbis bytes, and a DSP unit that records its calls.
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/SoundFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fmodtest
{
// Files the hooks serve, by name. Counts what the library asked of them.
struct MemoryFiles
{
    static MemoryFiles& Get();
    void Put(const std::string& name, std::vector<uint8_t> bytes);
    void Clear();
    // Installs the hooks on a system.
    static void Install(FMOD::System* system);

    std::mutex lock;
    std::map<std::string, std::vector<uint8_t>> files;
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    std::atomic<int> reads{0};
    std::atomic<int> openHandles{0};
};

// A test signal: interleaved float frames.
std::vector<float> Sine(uint32_t frames, int channels, double frequency, int rate, float amplitude = 0.5f);
std::vector<float> Constant(uint32_t frames, int channels, float value);
std::vector<uint8_t> WavFloat(const std::vector<float>& samples, int channels, int rate);
std::vector<uint8_t> Wav16(const std::vector<float>& samples, int channels, int rate);
// Encoded with libvorbisenc at a fixed quality and serial number.
std::vector<uint8_t> OggVorbis(const std::vector<float>& samples, int channels, int rate);

struct SystemOptions
{
    int rate = 48000;
    unsigned int block = 256;
    int softwareChannels = 32;
    int maxChannels = 64;
    bool manual = true;
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_NOSOUND;
    const char* outputFile = nullptr;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    bool memoryFiles = true;
};

// A started system (manual mixing by default, stereo, float); released at the end.
class TestSystem
{
public:
    explicit TestSystem(const SystemOptions& options = SystemOptions());
    ~TestSystem();
    FMOD::System* operator->() const { return m_System; }
    FMOD::System* get() const { return m_System; }
    // Mixes blocks and returns them (stereo interleaved).
    std::vector<float> Mix(int blocks);
    // Opens a sound from the memory files.
    FMOD::Sound* Open(const std::string& name, FMOD_MODE mode = FMOD_DEFAULT | FMOD_2D | FMOD_LOOP_OFF);
    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false);
    uint64_t Clock();

    SystemOptions options;

private:
    FMOD::System* m_System = nullptr;
};

// Records every END callback (channel, thread) in order.
struct EndLog
{
    static EndLog& Get();
    static FMOD_RESULT Callback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*);
    void Clear();
    std::mutex lock;
    std::vector<FMOD::Channel*> channels;
    std::vector<void*> userData; // the channel's user data as read inside the callback
    std::function<void(FMOD::Channel*)> hook; // runs inside the callback
};

// A unit whose read multiplies its input by `gain` and records its calls.
struct RecordingUnit
{
    FMOD::DSP* Create(FMOD::System* system, float gain = 1.0f);
    static FMOD_RESULT Read(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels,
                            int outChannels);
    float gain = 1.0f;
    std::atomic<int> reads{0};
    std::atomic<unsigned int> lastLength{0};
    std::atomic<int> lastInChannels{0};
    std::atomic<int> lastOutChannels{0};
    std::atomic<int> offMainThread{0};
    std::atomic<int> inMixerContext{0};
    // While set, a read waits inside its block; held tells that one does.
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    std::thread::id mainThread = std::this_thread::get_id();
    FMOD::System* system = nullptr;
};

#define FMOD_EXPECT_OK(call) EXPECT_EQ(FMOD_OK, (call)) << #call
#define FMOD_ASSERT_OK(call) ASSERT_EQ(FMOD_OK, (call)) << #call

// Resets faults and memory files around every test.
class FMODTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace fmodtest
