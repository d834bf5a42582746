// The sound system's mixer per block: 512 channels playing, 32 of them real
// (the rest virtual, chosen by priority and level every block), spread over
// four groups whose units stand in for script filters (each copies its block
// through a gain, as a filter reading and writing its samples does), against
// a plain loop that mixes the same 32 channels with the same interpolation
// into one buffer (the floor: no choosing, no graph, no units).
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/SoundFiles.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kChannels = 512;
constexpr int kReal = 32;
constexpr int kUnits = 4;
constexpr int kSounds = 16;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 48000;
constexpr int kSoundRate = 44100;
constexpr uint32_t kSoundFrames = kSoundRate; // a second each

std::vector<std::vector<float>> g_Pcm;
std::vector<std::vector<uint8_t>> g_Files;
FMOD::System* g_System = nullptr;

struct OpenFile
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

FMOD_RESULT Open(const char* name, unsigned int* size, void** handle, void**)
{
    const int index = std::atoi(name);
    if (index < 0 || index >= kSounds)
        return FMOD_ERR_FILE_NOTFOUND;
    *handle = new OpenFile{&g_Files[index], 0};
    *size = static_cast<unsigned int>(g_Files[index].size());
    return FMOD_OK;
}

FMOD_RESULT Close(void* handle, void*)
{
    delete static_cast<OpenFile*>(handle);
    return FMOD_OK;
}

FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    OpenFile* f = static_cast<OpenFile*>(handle);
    const size_t n = std::min<size_t>(size, f->bytes->size() - f->at);
    std::memcpy(buffer, f->bytes->data() + f->at, n);
    f->at += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT Seek(void* handle, unsigned int position, void*)
{
    static_cast<OpenFile*>(handle)->at = position;
    return FMOD_OK;
}

FMOD_RESULT FilterRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * channels; ++i)
        out[i] = in[i] * 0.9f;
    return FMOD_OK;
}

// Channel i's volume and priority: every 16th is important, the rest vary in level.
float VolumeOf(int i)
{
    return 0.05f + 0.9f * ((i * 37) % 100) / 100.0f;
}

int PriorityOf(int i)
{
    return i % 16 == 0 ? 64 : 128;
}

bool SetUp()
{
    for (int s = 0; s < kSounds; ++s)
    {
        std::vector<float> pcm(kSoundFrames);
        for (uint32_t i = 0; i < kSoundFrames; ++i)
            pcm[i] = 0.3f * std::sin(2 * M_PI * (110.0 + 40.0 * s) * i / kSoundRate);
        std::vector<uint8_t> file;
        FMOD::files::WriteWavFloat(file, pcm.data(), kSoundFrames, 1, kSoundRate);
        g_Pcm.push_back(std::move(pcm));
        g_Files.push_back(std::move(file));
    }
    if (FMOD::System_Create(&g_System) != FMOD_OK)
        return false;
    FMOD::testing::SetManualMixing(g_System, true);
    g_System->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD_DSP_RESAMPLER_LINEAR);
    g_System->setDSPBufferSize(kBlock, 4);
    g_System->setSoftwareChannels(kReal);
    g_System->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1);
    if (g_System->init(kChannels, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
        return false;
    FMOD::ChannelGroup* groups[kUnits];
    for (int u = 0; u < kUnits; ++u)
    {
        if (g_System->createChannelGroup("filtered", &groups[u]) != FMOD_OK)
            return false;
        FMOD_DSP_DESCRIPTION d{};
        d.read = FilterRead;
        FMOD::DSP* dsp = nullptr;
        if (g_System->createDSP(&d, &dsp) != FMOD_OK || groups[u]->addDSP(dsp) != FMOD_OK)
            return false;
    }
    std::vector<FMOD::Sound*> sounds(kSounds);
    for (int s = 0; s < kSounds; ++s)
        if (g_System->createSound(std::to_string(s).c_str(), FMOD_2D | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE,
                                  nullptr, &sounds[s]) != FMOD_OK)
            return false;
    for (int i = 0; i < kChannels; ++i)
    {
        FMOD::Channel* channel = nullptr;
        if (g_System->playSound(FMOD_CHANNEL_FREE, sounds[i % kSounds], true, &channel) != FMOD_OK)
            return false;
        channel->setVolume(VolumeOf(i));
        channel->setPriority(PriorityOf(i));
        channel->setPan(((i % 9) - 4) / 4.0f);
        channel->setChannelGroup(groups[i % kUnits]);
        channel->setPaused(false);
    }
    return true;
}

void TearDown()
{
    if (g_System != nullptr)
        g_System->release();
}

void Mixer(benchmark::State& state)
{
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        FMOD::testing::MixBlocks(g_System, 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Mixer)->Name("Mixer/512v_32r_4units");

// The same 32 channels the mixer makes real, mixed by hand.
void PlainLoop(benchmark::State& state)
{
    struct Voice
    {
        const float* pcm;
        uint64_t position; // 32.32 frames
        float left, right;
    };
    std::vector<Voice> voices;
    for (int i = 0; i < kChannels && voices.size() < kReal; i += 16)
    {
        const float v = VolumeOf(i), pan = ((i % 9) - 4) / 4.0f;
        voices.push_back({g_Pcm[i % kSounds].data(), 0, v * std::min(1.0f, 1 - pan), v * std::min(1.0f, 1 + pan)});
    }
    for (int i = 0; voices.size() < kReal; ++i)
        if (i % 16 != 0)
        {
            const float v = VolumeOf(i), pan = ((i % 9) - 4) / 4.0f;
            voices.push_back({g_Pcm[i % kSounds].data(), 0, v * std::min(1.0f, 1 - pan), v * std::min(1.0f, 1 + pan)});
        }
    const uint64_t step = (uint64_t(kSoundRate) << 32) / kRate;
    const uint64_t end = uint64_t(kSoundFrames) << 32;
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (Voice& v : voices)
        {
            uint64_t p = v.position;
            for (unsigned int f = 0; f < kBlock; ++f)
            {
                const uint32_t i = static_cast<uint32_t>(p >> 32);
                const float t = static_cast<uint32_t>(p) * (1.0f / 4294967296.0f);
                const uint32_t j = i + 1 < kSoundFrames ? i + 1 : 0;
                const float s = v.pcm[i] + (v.pcm[j] - v.pcm[i]) * t;
                out[2 * f] += s * v.left;
                out[2 * f + 1] += s * v.right;
                p += step;
                if (p >= end)
                    p -= end;
            }
            v.position = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainLoop)->Name("PlainLoop/32_channels");

const BenchPair kPairs[] = {
    {"mixer block, 512 virtual / 32 real, 4 units", "Mixer/512v_32r_4units", "PlainLoop/32_channels", 2.0},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = SetUp;
    program.tearDown = TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
