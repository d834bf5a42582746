// The sound system's mixer per block: 512 channels playing, 32 of them real
// (the rest virtual, chosen by priority and level every block), spread over
// four groups whose units stand in for script filters (each copies its block
// through a gain, as a filter reading and writing its samples does), against
// a plain loop that mixes the same 32 channels with the same interpolation
// into one buffer (the floor: no choosing, no graph, no units).
//
// Then the same load through the audio module: 512 audio sources (100 of
// them 3D, moving), 32 real voices, a listener with four script filters
// (managed OnAudioFilterRead, each scaling its block): the mixer's cost per
// mixed frame against the plain loop's (its blocks go to a non-real-time WAV
// writer on /dev/null, whose 16-bit conversion it pays), and the main
// thread's cost of one frame's audio update (the 100 sources moved, the
// module's update) while the mixer thread runs.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/SoundFiles.h"
#include "Runtime/Audio/Audio.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/support/ScopedServiceTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchaudio
{
// A script filter that reads and writes every sample of its block.
struct GainFilter : VeltoEngine::MonoBehaviour
{
    // Works in place. The channel count goes unused because every interleaved sample gets the same
    // gain.
    void OnAudioFilterRead(ambrel::ArrayOf<float>* data, int32_t)
    {
        for (float& v : *data)
            v *= 0.9f;
    }
};
} // namespace benchaudio

AMBREL_MANAGED_NAME(benchaudio::GainFilter, "Bench", "GainFilter")

AMBREL_REGISTER(BenchAudioFilters)
{
    // The assembly, namespace and class strings are used again by StartEngine, which opens the
    // assembly, and by BuildWorld, which looks the class up. All of them have to change together.
    ambrel::DefineClass<benchaudio::GainFilter>("Assembly - BenchAudio.dll", "Bench", "GainFilter")
        .Parent("VeltoEngine", "MonoBehaviour");
}

namespace
{
// With every 16th channel marked important by PriorityOf, 512 / 16 = 32 channels are, exactly
// kReal. PlainLoop relies on this to know which channels to mix, so change these two numbers
// together.
constexpr int kChannels = 512;
constexpr int kReal = 32;
constexpr int kUnits = 4;
constexpr int kSounds = 16;
constexpr unsigned int kBlock = 1024;
constexpr int kRate = 48000;
constexpr int kSoundRate = 44100;
constexpr uint32_t kSoundFrames = kSoundRate; // a second each

// The same tones in two forms: g_Pcm feeds PlainLoop directly, g_Files holds them as WAV images
// for the file callbacks and for the files StartEngine writes. Open hands out pointers to the
// elements of g_Files, so the vector must not change while a handle is open.
std::vector<std::vector<float>> g_Pcm;
std::vector<std::vector<uint8_t>> g_Files;
FMOD::System* g_System = nullptr;

// A read cursor over a file image it does not own. Open allocates one per handle and Close deletes
// it.
struct OpenFile
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// The name is the sound's index in decimal, as SetUp passes it to createSound.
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
    // Cuts the request to what is left. With 10 bytes left and 16 asked for, 10 are copied and
    // reported along with the end-of-file result; asking for exactly 10 still returns OK. The
    // cursor must not be past the end here, as the subtraction is unsigned.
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

// length counts frames, hence the multiplication by the channel count. The gain is the same 0.9 as
// GainFilter's, but written from one buffer to another.
FMOD_RESULT FilterRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int, int channels)
{
    for (unsigned int i = 0; i < length * channels; ++i)
        out[i] = in[i] * 0.9f;
    return FMOD_OK;
}

// Channel i's volume and priority: every 16th is important, the rest vary in level.
float VolumeOf(int i)
{
    // 37 and 100 share no factor, so any 100 consecutive channels have 100 different volumes, from
    // 0.05 to 0.941. Channel 1 gets 0.05 + 0.9 * 0.37 = 0.383.
    return 0.05f + 0.9f * ((i * 37) % 100) / 100.0f;
}

int PriorityOf(int i)
{
    // In FMOD the lower number is the more important one, so the channels at 64 win the real
    // voices over those at 128.
    return i % 16 == 0 ? 64 : 128;
}

// Fills g_Pcm and g_Files before touching FMOD: the callbacks, PlainLoop and StartEngine all read
// them, so this has to run ahead of every benchmark, not just Mixer.
bool SetUp()
{
    for (int s = 0; s < kSounds; ++s)
    {
        std::vector<float> pcm(kSoundFrames);
        // Sound s is a sine of 110 + 40s Hz, so sound 3 is at 230 Hz. A whole frequency over
        // exactly one second gives whole cycles, and the loop point makes no click.
        for (uint32_t i = 0; i < kSoundFrames; ++i)
            pcm[i] = 0.3f * std::sin(2 * M_PI * (110.0 + 40.0 * s) * i / kSoundRate);
        std::vector<uint8_t> file;
        FMOD::files::WriteWavFloat(file, pcm.data(), kSoundFrames, 1, kSoundRate);
        g_Pcm.push_back(std::move(pcm));
        g_Files.push_back(std::move(file));
    }
    if (FMOD::System_Create(&g_System) != FMOD_OK)
        return false;
    // Manual mixing leaves it to Mixer to ask for each block, so the loop times the mixing itself
    // and not the pace of an output device.
    FMOD::testing::SetManualMixing(g_System, true);
    // Format, buffer size and software channel count must be set before init, which fixes them.
    // The linear resampler matches the interpolation PlainLoop does by hand.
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
    // FMOD_CREATESAMPLE loads the whole sound into memory here, so no file callback runs while
    // blocks are being timed.
    for (int s = 0; s < kSounds; ++s)
        if (g_System->createSound(std::to_string(s).c_str(), FMOD_2D | FMOD_LOOP_NORMAL | FMOD_CREATESAMPLE,
                                  nullptr, &sounds[s]) != FMOD_OK)
            return false;
    for (int i = 0; i < kChannels; ++i)
    {
        FMOD::Channel* channel = nullptr;
        // Started paused so that volume, priority, pan and group are all in place before the
        // channel can be heard or compete for a real voice; unpausing comes last.
        if (g_System->playSound(FMOD_CHANNEL_FREE, sounds[i % kSounds], true, &channel) != FMOD_OK)
            return false;
        channel->setVolume(VolumeOf(i));
        channel->setPriority(PriorityOf(i));
        // Nine pan positions from -1 to 1 in steps of 0.25.
        channel->setPan(((i % 9) - 4) / 4.0f);
        channel->setChannelGroup(groups[i % kUnits]);
        channel->setPaused(false);
    }
    return true;
}

void TearDown()
{
    // Also covers a set-up that failed before the system was created.
    if (g_System != nullptr)
        g_System->release();
}

void Mixer(benchmark::State& state)
{
    // Two floats per frame, for stereo output.
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        FMOD::testing::MixBlocks(g_System, 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Items are mixed frames, which keeps the figure comparable with ModuleMixer, whose block has
    // another length.
    state.SetItemsProcessed(state.iterations() * kBlock);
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
    // Picks the channels PriorityOf marks as important. With 512 channels this already yields 32
    // voices, and the next loop, which would top up from the others in index order, adds nothing.
    for (int i = 0; i < kChannels && voices.size() < kReal; i += 16)
    {
        // The pan law lowers only the far side: pan 0.5 gives left 0.5 and right 1, and the centre
        // leaves both at full volume.
        const float v = VolumeOf(i), pan = ((i % 9) - 4) / 4.0f;
        voices.push_back({g_Pcm[i % kSounds].data(), 0, v * std::min(1.0f, 1 - pan), v * std::min(1.0f, 1 + pan)});
    }
    for (int i = 0; voices.size() < kReal; ++i)
        if (i % 16 != 0)
        {
            const float v = VolumeOf(i), pan = ((i % 9) - 4) / 4.0f;
            voices.push_back({g_Pcm[i % kSounds].data(), 0, v * std::min(1.0f, 1 - pan), v * std::min(1.0f, 1 + pan)});
        }
    // 44100 / 48000 = 0.91875 source frames per output frame in 32.32 fixed point. The shift has
    // to come before the division, which would otherwise give 0.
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
                // The cast keeps the low 32 bits, the fraction of a frame, and the factor of 1 /
                // 2^32 scales it to the range 0 to 1.
                const float t = static_cast<uint32_t>(p) * (1.0f / 4294967296.0f);
                // The last frame interpolates towards frame 0, as the sound loops.
                const uint32_t j = i + 1 < kSoundFrames ? i + 1 : 0;
                const float s = v.pcm[i] + (v.pcm[j] - v.pcm[i]) * t;
                out[2 * f] += s * v.left;
                out[2 * f + 1] += s * v.right;
                p += step;
                // Subtracting instead of resetting to 0 keeps the fraction across the loop point.
                // One subtraction is enough because a step is far shorter than the sound.
                if (p >= end)
                    p -= end;
            }
            // Kept between iterations, so each block carries on where the previous one stopped.
            v.position = p;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(PlainLoop)->Name("PlainLoop/32_channels");

// ---- the same load through the audio module --------------------------------------------------------
constexpr int kMoving = 100;
constexpr int kFilters = 4;
// Non-real-time blocks are sample rate / frames per second long: 1021
// frames, the nearest to the plain loop's 1024 (the pairs compare the time
// per mixed frame).
constexpr int kNonRealTimeFps = 47;

GameClock g_Clock;
GameClock BenchClock()
{
    return g_Clock;
}

// Filled by BuildWorld and emptied by DestroyWorld, with no destructor of its own. The entries of
// moving belong to game objects listed in objects and die with them.
struct EngineWorld
{
    AudioManager* manager = nullptr;
    std::vector<Velto::GameObject*> objects;
    std::vector<Transform*> moving;
    std::vector<AudioClip*> clips;
    unsigned int block = 0;
    int frame = 0;
};

ModuleCallbackLists g_Modules;
velto::test::ScopedServiceTable<PlayerServiceFunctions> g_Player;
std::vector<ScriptingImagePtr> g_Images;
CommonScriptingClasses g_Common;
std::filesystem::path g_Folder;

// The audio module's frame step, as the player loop runs it.
void AudioFrameStep()
{
    // Searches for the callback on every call. ModuleFrame looks it up once ahead of its loop
    // instead, to keep the search out of the measured time.
    FindPlayerLoopCallback(kStagePostLateUpdate, kOrderAudio)();
}

// Runs once per process, though both module benchmarks call it and may be entered several times.
// started is set before the work begins, so a failure is remembered and returned again rather than
// tried a second time.
bool StartEngine()
{
    static bool started = false, ok = false;
    if (started)
        return ok;
    started = true;
    StartObjectModelClasses();
    g_Folder = std::filesystem::temp_directory_path() / "velto-bench-audio";
    std::filesystem::create_directories(g_Folder / "Metadata");
    std::string error;
    // The runtime is started on this folder, so the metadata has to be on disk before
    // InitializeScriptingRuntime.
    if (!ambrel::WriteMetadataFile((g_Folder / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(g_Folder.c_str(), g_Folder.c_str(), 1, argv))
        return false;
    g_Images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - BenchAudio.dll")};
    // The tables are passed by address, which is why the image list and the common classes are
    // globals and not locals.
    SetScriptingManagerTables(&g_Images, &g_Common);
    FillCommonScriptingClasses(g_Common);
    SetManagerSlot(kMonoManagerSlot, NewObject<MonoManager>());
    RegisterModules(g_Modules);
    g_Modules.initialize.Invoke();
    g_Clock.deltaTime = 1.0f / 60.0f;
    g_Clock.invDeltaTime = 60.0f;
    g_Player.Override().getGameClock = &BenchClock;
    // Writes the images SetUp made to disk, because the audio module's clips are given a path and
    // a size rather than the callbacks used by g_System.
    for (int s = 0; s < kSounds; ++s)
    {
        std::ofstream f(g_Folder / (std::to_string(s) + ".wav"), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(g_Files[s].data()), std::streamsize(g_Files[s].size()));
    }
    ok = Service<IAudio>::Get() != nullptr;
    return ok;
}

// Non-real-time: no mixer thread, blocks mixed on request; otherwise the
// mixer thread mixes into no sound at the pace of real time.
bool BuildWorld(EngineWorld& world, bool nonRealTime)
{
    // The output is chosen before the manager is loaded, so that the system it creates is of the
    // wanted kind.
    SetAudioOutputFile(nonRealTime ? "/dev/null" : "", nonRealTime ? kNonRealTimeFps : 0);
    world.manager = NewObject<AudioManager>();
    world.manager->Reset();
    // Set after Reset, so that it cannot overwrite them, and before PostLoad, after which the FMOD
    // system is fetched. The rate and voice counts equal those of g_System, keeping the two loads
    // alike.
    world.manager->m_SampleRate = kRate;
    world.manager->m_VirtualVoiceCount = kChannels;
    world.manager->m_RealVoiceCount = kReal;
    SetManagerSlot(kAudioManagerSlot, world.manager);
    world.manager->PostLoad(kPostLoadFromFile);
    FMOD::System* system = world.manager->GetFMODSystem();
    if (system == nullptr)
        return false;
    // Read back rather than assumed, as the length depends on the output mode. ModuleMixer sizes
    // its buffer and counts its items by it.
    system->getDSPBufferSize(&world.block, nullptr);
    for (int s = 0; s < kSounds; ++s)
    {
        AudioClip* clip = NewObject<AudioClip>();
        clip->m_Resource.m_Source = (g_Folder / (std::to_string(s) + ".wav")).c_str();
        clip->m_Resource.m_Size = g_Files[s].size();
        clip->m_Frequency = kSoundRate;
        clip->m_Channels = 1;
        clip->m_Length = 1.0f;
        clip->ReloadSound();
        world.clips.push_back(clip);
    }
    Velto::GameObject& ear = CreateGameObject("Listener", "Transform", "AudioListener", nullptr);
    ScriptingClassPtr filter = FindScriptingClass("Assembly - BenchAudio.dll", "Bench", "GainFilter");
    // All four filters sit on the listener's object, so they process the mixed sound and not
    // single sources.
    for (int f = 0; f < kFilters; ++f)
        AddComponent(ear, kClassMonoBehaviour, filter, nullptr);
    world.objects.push_back(&ear);
    for (int i = 0; i < kChannels; ++i)
    {
        // Inactive until set up: it would play on awake.
        Velto::GameObject& go = CreateGameObjectWithHideFlags("Source", false, 0, "Transform", "AudioSource", nullptr);
        world.objects.push_back(&go);
        AudioSource& source = *go.QueryComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        source.SetClip(world.clips[size_t(i % kSounds)]);
        source.SetLoop(true);
        source.SetVolume(VolumeOf(i));
        source.SetPriority(PriorityOf(i));
        // The first 100 sources are 3D and placed by MoveSources; the rest are panned in 2D by the
        // same formula as in SetUp.
        if (i < kMoving)
        {
            source.SetSpatialBlend(1.0f);
            world.moving.push_back(&go.GetTransform());
        }
        else
            source.SetPan2D(((i % 9) - 4) / 4.0f);
        // Activated only once fully set up, and before Play is called on it.
        go.Activate();
        source.Play();
    }
    AudioFrameStep();
    return true;
}

void DestroyWorld(EngineWorld& world)
{
    // Reverse order of creation: the sources go before the listener, all objects before the clips
    // they play, and the manager last. Clearing the slot, the output file and the struct lets the
    // next BuildWorld start afresh.
    for (auto it = world.objects.rbegin(); it != world.objects.rend(); ++it)
        DestroyObjectImmediate(*it, true);
    for (AudioClip* clip : world.clips)
        DestroySingleObject(clip);
    DestroySingleObject(world.manager);
    SetManagerSlot(kAudioManagerSlot, nullptr);
    SetAudioOutputFile(nullptr, 0);
    world = EngineWorld();
}

// The moving sources circle the listener at radii from 2 to 40.
void MoveSources(EngineWorld& world)
{
    ++world.frame;
    for (size_t i = 0; i < world.moving.size(); ++i)
    {
        // Each frame turns a source by 0.05 radians, and neighbours are 0.7 radians apart. The
        // radius of source 99 is 2 + 0.38 * 99 = 39.62.
        const float angle = 0.05f * float(world.frame) + 0.7f * float(i);
        const float radius = 2.0f + 0.38f * float(i);
        world.moving[i]->SetPosition(Vector3f(radius * std::cos(angle), 0.0f, radius * std::sin(angle)));
    }
}

// Times mixing alone: the sources are placed and the module updated once before the loop, and
// nothing moves while blocks are mixed.
void ModuleMixer(benchmark::State& state)
{
    EngineWorld world;
    if (!StartEngine() || !BuildWorld(world, true))
    {
        state.SkipWithError("the audio module did not start");
        return;
    }
    FMOD::System* system = world.manager->GetFMODSystem();
    MoveSources(world);
    AudioFrameStep();
    std::vector<float> out(size_t(world.block) * 2);
    for (auto _ : state)
    {
        FMOD::testing::MixBlocks(system, 1, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * world.block);
    DestroyWorld(world);
}
BENCHMARK(ModuleMixer)->Name("ModuleMixer/512v_32r_4scriptfilters_100moving3d");

// The opposite split from ModuleMixer: the loop moves the sources and runs the module's update on
// the main thread, and asks for no blocks itself.
void ModuleFrame(benchmark::State& state)
{
    EngineWorld world;
    if (!StartEngine() || !BuildWorld(world, false))
    {
        state.SkipWithError("the audio module did not start");
        return;
    }
    const PlayerLoopCallback frameStep = FindPlayerLoopCallback(kStagePostLateUpdate, kOrderAudio);
    for (auto _ : state)
    {
        MoveSources(world);
        frameStep();
    }
    state.SetItemsProcessed(state.iterations());
    // Rate and invert together give elapsed seconds divided by iterations * 100. If 1000
    // iterations take 0.05 s, the result is 5e-7, that is 500 ns per moving source.
    state.counters["ns_per_moving_source"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kMoving, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DestroyWorld(world);
}
BENCHMARK(ModuleFrame)->Name("ModuleFrame/512_sources_100moving3d")->Unit(benchmark::kMicrosecond);

// Both rows share PlainLoop as their floor. The names must match those given with Name() at
// registration, not the function names.
const BenchPair kPairs[] = {
    {"mixer frame, 512 virtual / 32 real, 4 units", "Mixer/512v_32r_4units", "PlainLoop/32_channels", 2.0},
    {"module mixer frame, 4 script filters, 100 moving 3D", "ModuleMixer/512v_32r_4scriptfilters_100moving3d",
     "PlainLoop/32_channels", 2.0},
};
} // namespace

int main(int argc, char** argv)
{
    // The set-up is needed even when only the module benchmarks are selected, since StartEngine
    // writes out the files it prepares.
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = SetUp;
    program.tearDown = TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
