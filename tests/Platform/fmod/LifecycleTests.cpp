// Channel ends and handles, start-up and its failures, device changes,
// non-blocking opens, the memory and file hooks, and the mixer thread.
#include "tests/Platform/fmod/FMODTestSupport.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <set>

using namespace fmodtest;

namespace
{
// Takes sound systems, sounds and channels through their whole lives and checks the result code at
// each step. Most tests mix by hand: a block is computed only when the test asks, so what happens
// before a mix, after it and after update() can be told apart. The last two tests use the real
// mixer thread and therefore poll with a time limit. Callbacks, armed faults and served files live
// in shared state outside the tests, which is why the fixture resets faults and files around each
// one.
class LifecycleTest : public FMODTest
{
};

// The sound is mono at 48000 Hz with every sample at 1.0, so the frame count sets how long it
// plays: 100 frames fit inside one 256-frame block, 48000 last a second.
FMOD::Sound* PutAndOpen(TestSystem& system, const std::string& name, uint32_t frames, FMOD_MODE mode = FMOD_2D)
{
    MemoryFiles::Get().Put(name, WavFloat(Constant(frames, 1, 1.0f), 1, 48000));
    return system.Open(name, mode);
}

// Waits (bounded) for a condition that another thread makes true.
bool Eventually(const std::function<bool()>& condition)
{
    // A steady clock is used so that a change of the wall clock can neither shorten nor stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(LifecycleTest, ANaturalEndRaisesENDInUpdateAndTheHandleThenReads36)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "short.wav", 100);
    // Started paused, so that the user data and the callback are in place before any frame is
    // mixed.
    FMOD::Channel* channel = system.Play(sound, true);
    int marker = 0;
    FMOD_ASSERT_OK(channel->setUserData(&marker));
    FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
    FMOD_ASSERT_OK(channel->setPaused(false));
    // One block is 256 frames and the sound has 100, so it ends inside this block.
    system.Mix(1);
    bool playing = true;
    FMOD_ASSERT_OK(channel->isPlaying(&playing)); // ended, END not yet delivered
    EXPECT_FALSE(playing);
    EXPECT_TRUE(EndLog::Get().channels.empty());
    FMOD_ASSERT_OK(system->update());
    ASSERT_EQ(1u, EndLog::Get().channels.size());
    EXPECT_EQ(channel, EndLog::Get().channels[0]);
    EXPECT_EQ(&marker, EndLog::Get().userData[0]); // the handle works inside the callback
    // A second update must not deliver the same END again.
    FMOD_ASSERT_OK(system->update());
    EXPECT_EQ(1u, EndLog::Get().channels.size());

    // Dead: every call answers 36, also once the slot plays something else.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->setVolume(1.0f));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->stop());
    for (int i = 0; i < 10; ++i)
        system.Play(sound)->stop(); // the freed slot is the next one taken
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    // Set to a non-null value first, so the check below shows that the failing call clears the
    // output instead of leaving it alone.
    void* userData = &marker;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->getUserData(&userData));
    EXPECT_EQ(nullptr, userData);
}

TEST_F(LifecycleTest, EveryResultHasItsOwnTextAndOthersAreUnknown)
{
    std::set<std::string> texts;
    for (int code = 0; code < FMOD_RESULT_COUNT; ++code)
    {
        const std::string text = FMOD_ErrorString(static_cast<FMOD_RESULT>(code));
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE("Unknown error.", text) << code;
        texts.insert(text);
    }
    // The set drops duplicates, so two codes sharing a text would make it smaller than 96.
    EXPECT_EQ(96u, texts.size());
    // Valid codes run from 0 to 95, so 96 is the first one past the end and -1 lies just before
    // the start.
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(96)));
    EXPECT_STREQ("Unknown error.", FMOD_ErrorString(static_cast<FMOD_RESULT>(-1)));
}

TEST_F(LifecycleTest, StopRaisesENDBeforeItReturnsAndOnlyOnce)
{
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "long.wav", 48000);
    FMOD::Channel* channel = system.Play(sound);
    FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
    // The callback stops the channel again and starts another: neither recurses.
    FMOD::Channel* started = nullptr;
    // Runs inside the stop() below, through the END callback. The channel's handle is still valid
    // at this point, so the nested stop answers OK, yet it must not raise a second END. The new
    // channel is given no callback here.
    EndLog::Get().hook = [&](FMOD::Channel* c) {
        EXPECT_EQ(FMOD_OK, c->stop());
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &started);
    };
    FMOD_ASSERT_OK(channel->stop());
    ASSERT_EQ(1u, EndLog::Get().channels.size());
    EXPECT_EQ(channel, EndLog::Get().channels[0]);
    ASSERT_NE(nullptr, started);
    bool playing = false;
    FMOD_ASSERT_OK(started->isPlaying(&playing));
    EXPECT_TRUE(playing);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, channel->isPlaying(&playing));
    // A block and an update later the log still holds one entry, so the END raised by stop() is
    // not delivered again as a natural one.
    system.Mix(1);
    FMOD_ASSERT_OK(system->update());
    EXPECT_EQ(1u, EndLog::Get().channels.size());
}

TEST_F(LifecycleTest, ReleasingASoundAndClosingTheSystemEndTheirChannels)
{
    TestSystem system;
    FMOD::Sound* a = PutAndOpen(system, "a.wav", 48000);
    FMOD::Sound* b = PutAndOpen(system, "b.wav", 48000);
    FMOD::Channel* ca = system.Play(a);
    FMOD::Channel* cb = system.Play(b);
    FMOD_ASSERT_OK(ca->setCallback(EndLog::Callback));
    FMOD_ASSERT_OK(cb->setCallback(EndLog::Callback));
    system.Mix(1);
    // Releasing one sound ends only the channel that plays it. The other stays alive until
    // close(), which is why the log grows by one entry at a time.
    FMOD_ASSERT_OK(a->release());
    ASSERT_EQ(1u, EndLog::Get().channels.size());
    EXPECT_EQ(ca, EndLog::Get().channels[0]);
    FMOD_ASSERT_OK(system->close());
    ASSERT_EQ(2u, EndLog::Get().channels.size());
    EXPECT_EQ(cb, EndLog::Get().channels[1]);
    // A second init with another block size works with the sound that stayed.
    FMOD_ASSERT_OK(system->setDSPBufferSize(128, 2));
    FMOD_ASSERT_OK(system->init(8, FMOD_INIT_NORMAL, nullptr));
    // The block size was changed directly on the system, so the wrapper's own record of it has to
    // be brought in line by hand before mixing.
    system.options.block = 128;
    system.Play(b);
    const std::vector<float> out = system.Mix(1);
    EXPECT_EQ(1.0f, out[0]);
}

// Start-up calls as the audio manager makes them, in order.
FMOD_RESULT StartUp(FMOD::System** out)
{
    FMOD::System* system = nullptr;
    *out = nullptr;
    if (FMOD_RESULT r = FMOD::System_Create(&system))
        return r;
    *out = system;
    FMOD::testing::SetManualMixing(system, true);
    int drivers = 0;
    if (FMOD_RESULT r = system->getNumDrivers(&drivers))
        return r;
    // Without a driver the output is switched to no sound before init. The driver queries that
    // follow are made in either case and have to succeed with zero drivers too.
    if (drivers == 0)
    {
        if (FMOD_RESULT r = system->setOutput(FMOD_OUTPUTTYPE_NOSOUND))
            return r;
    }
    int driver = 0;
    if (FMOD_RESULT r = system->getDriver(&driver))
        return r;
    FMOD_SPEAKERMODE mode;
    if (FMOD_RESULT r = system->getDriverCaps(driver, nullptr, nullptr, &mode))
        return r;
    if (FMOD_RESULT r = system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO))
        return r;
    // Read only to be passed back: the next call sets the block length and the number of buffers
    // together, and just the length is meant to change.
    int numBuffers = 0;
    if (FMOD_RESULT r = system->getDSPBufferSize(nullptr, &numBuffers))
        return r;
    if (FMOD_RESULT r = system->setDSPBufferSize(512, numBuffers))
        return r;
    // The same pattern as for the buffers: rate, format and resampler are read first so that
    // setting the channel counts leaves them as they were.
    int rate = 0;
    FMOD_SOUND_FORMAT format;
    FMOD_DSP_RESAMPLER resampler;
    if (FMOD_RESULT r = system->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr))
        return r;
    if (FMOD_RESULT r = system->setSoftwareFormat(rate, format, 0, 8, resampler))
        return r;
    if (FMOD_RESULT r = system->setSoftwareChannels(32))
        return r;
    // The speaker mode, buffer and format settings come before this call; a speaker mode set after
    // init is refused, as a later test shows.
    if (FMOD_RESULT r = system->init(512, FMOD_INIT_NORMAL, nullptr))
        return r;
    if (FMOD_RESULT r = system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES))
        return r;
    if (FMOD_RESULT r = system->setCallback(nullptr))
        return r;
    if (FMOD_RESULT r = system->set3DRolloffCallback(nullptr))
        return r;
    FMOD::ChannelGroup* master = nullptr;
    if (FMOD_RESULT r = system->getMasterChannelGroup(&master))
        return r;
    FMOD::ChannelGroup *a = nullptr, *b = nullptr;
    if (FMOD_RESULT r = system->createChannelGroup("FX_IgnoreVol", &a))
        return r;
    if (FMOD_RESULT r = system->createChannelGroup("FX_UseVol", &b))
        return r;
    if (FMOD_RESULT r = master->addGroup(a))
        return r;
    // The groups form a chain, with b under a and a under the master group.
    return a->addGroup(b);
}

TEST_F(LifecycleTest, EveryStartUpStepCanBeMadeToFailInTurn)
{
    using namespace FMOD::testing;
    // Listed in the order in which StartUp reaches the calls. setOutput is not among them, because
    // StartUp calls it only when there are no drivers. A step added to StartUp needs its fault
    // point here to be covered.
    const FaultPoint points[] = {kFaultSystemCreate,      kFaultGetNumDrivers,        kFaultGetDriver,
                                 kFaultGetDriverCaps,     kFaultSetSpeakerMode,       kFaultGetDSPBufferSize,
                                 kFaultSetDSPBufferSize,  kFaultGetSoftwareFormat,    kFaultSetSoftwareFormat,
                                 kFaultSetSoftwareChannels, kFaultInit,              kFaultSetStreamBufferSize,
                                 kFaultSetCallback,       kFaultSet3DRolloffCallback, kFaultGetMasterChannelGroup,
                                 kFaultCreateChannelGroup, kFaultAddGroup};
    for (FaultPoint point : points)
    {
        ClearFaults();
        ArmFault(point, FMOD_ERR_OUTPUT_INIT);
        FMOD::System* system = nullptr;
        EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, StartUp(&system)) << point;
        // Exactly one hit shows that StartUp gave up at the failing step. For createChannelGroup
        // and addGroup, which it calls twice, it means the first call failed and the second was
        // never made.
        EXPECT_EQ(1, FaultHits(point)) << point;
        // Null only in the round where creating the system is the failing step.
        if (system != nullptr)
        {
            EXPECT_EQ(FMOD_OK, system->release());
        }
    }
    // Disarmed, the same start-up succeeds, also with no driver at all.
    ClearFaults();
    // Zero drivers sends StartUp through its setOutput branch, which the rounds above did not
    // take. The output type read back below confirms it.
    SetSimulatedDrivers(0, FMOD_SPEAKERMODE_STEREO);
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD_OK, StartUp(&system));
    FMOD_OUTPUTTYPE output;
    FMOD_ASSERT_OK(system->getOutput(&output));
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
    EXPECT_EQ(FMOD_OK, system->release());
}

TEST_F(LifecycleTest, FallbackPathsSeeTheResultsTheyTest)
{
    using namespace FMOD::testing;
    FMOD::System* system = nullptr;
    FMOD_ASSERT_OK(FMOD::System_Create(&system));
    FMOD_ASSERT_OK(SetManualMixing(system, true));
    // An unsupported rate is 37; the speaker mode reported by the driver can be set.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM,
              system->setSoftwareFormat(1000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    SetSimulatedDrivers(1, FMOD_SPEAKERMODE_QUAD);
    // Starts as a value the driver does not report, so the QUAD seen below must come from the
    // call.
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    FMOD_ASSERT_OK(system->getDriverCaps(0, nullptr, nullptr, &mode));
    EXPECT_EQ(FMOD_SPEAKERMODE_QUAD, mode);
    // A failed speaker mode, then stereo; a failed init, then the no-sound output.
    ArmFault(kFaultSetSpeakerMode, FMOD_ERR_INVALID_SPEAKER_MODE);
    // An armed fault is used up by the call it hits, so the stereo fallback right after it meets
    // the normal behaviour. The failing init below works the same way and leaves the system able
    // to start with another output.
    EXPECT_EQ(FMOD_ERR_INVALID_SPEAKER_MODE, system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    FMOD_ASSERT_OK(system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO));
    ArmFault(kFaultInit, FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, system->init(64, FMOD_INIT_NORMAL, nullptr));
    FMOD_ASSERT_OK(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    FMOD_ASSERT_OK(system->init(64, FMOD_INIT_NORMAL, nullptr));
    // Once the system is running the speaker mode is locked, even for the value it already has.
    EXPECT_EQ(FMOD_ERR_ALREADY_INITIALIZED, system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO));
    // The WAV output needs a file.
    FMOD_ASSERT_OK(system->close());
    FMOD_ASSERT_OK(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER));
    // The null last argument means no file name was given. The failed init leaves the system
    // uninitialised, and it can still be released.
    EXPECT_EQ(FMOD_ERR_NO_OUTPUT_FILE, system->init(64, FMOD_INIT_NORMAL, nullptr));
    FMOD_ASSERT_OK(system->release());
}

TEST_F(LifecycleTest, PlayAndSetPositionReportArmedAndNaturalResults)
{
    using namespace FMOD::testing;
    TestSystem system;
    FMOD::Sound* sound = PutAndOpen(system, "s.wav", 4800);
    FMOD::Channel* channel = nullptr;
    for (FMOD_RESULT armed : {FMOD_ERR_CHANNEL_ALLOC, FMOD_ERR_NOTREADY})
    {
        ArmFault(kFaultPlaySound, armed);
        EXPECT_EQ(armed, system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        EXPECT_EQ(nullptr, channel);
    }
    channel = system.Play(sound, true);
    // The count of 2 makes the next two calls fail; the third goes through to the real seek.
    ArmFault(kFaultSetPosition, FMOD_ERR_NOTREADY, 2);
    EXPECT_EQ(FMOD_ERR_NOTREADY, channel->setPosition(10, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_ERR_NOTREADY, channel->setPosition(10, FMOD_TIMEUNIT_PCM));
    FMOD_EXPECT_OK(channel->setPosition(10, FMOD_TIMEUNIT_PCM));
    // The sound has 4800 frames, so 4801 lies past its end.
    EXPECT_EQ(FMOD_ERR_INVALID_POSITION, channel->setPosition(4801, FMOD_TIMEUNIT_PCM));

    // A stream's seek is done by its filler (here by MixBlocks): a second one waits.
    MemoryFiles::Get().Put("stream.wav", WavFloat(Constant(48000, 1, 0.5f), 1, 48000));
    FMOD::Sound* stream = system.Open("stream.wav", FMOD_2D | FMOD_CREATESTREAM);
    FMOD::Channel* streaming = system.Play(stream, true);
    // Accepted at once but only queued, so the next seek is refused until a mix has carried this
    // one out.
    FMOD_EXPECT_OK(streaming->setPosition(1000, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(FMOD_ERR_NOTREADY, streaming->setPosition(2000, FMOD_TIMEUNIT_PCM));
    system.Mix(1);
    FMOD_EXPECT_OK(streaming->setPosition(2000, FMOD_TIMEUNIT_PCM));
    ArmFault(kFaultPlayDSP, FMOD_ERR_CHANNEL_ALLOC);
    // A zeroed description has no callbacks, which is enough here since the unit never gets to
    // play.
    FMOD_DSP_DESCRIPTION d{};
    FMOD::DSP* dsp = nullptr;
    FMOD_ASSERT_OK(system->createDSP(&d, &dsp));
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel));
}

// At namespace scope because the callback is a plain function and cannot capture. The test clears
// it before use.
std::vector<FMOD::System*> DeviceCallbacks;

FMOD_RESULT DeviceCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        DeviceCallbacks.push_back(system);
    // Starts at -1 so that a count which was not filled in is treated like having no driver. With
    // drivers present, the result of the switch becomes the callback's own result.
    int drivers = -1;
    system->getNumDrivers(&drivers);
    return drivers > 0 ? system->setDriver(0) : FMOD_OK;
}

TEST_F(LifecycleTest, ADeviceListChangeIsRaisedInsideUpdate)
{
    using namespace FMOD::testing;
    TestSystem system;
    DeviceCallbacks.clear();
    FMOD_ASSERT_OK(system->setCallback(DeviceCallback));
    FMOD_ASSERT_OK(system->update());
    EXPECT_TRUE(DeviceCallbacks.empty());
    // Only notes the change and the new count of 2. The callback waits for the next update(), so
    // it runs at a point the program chooses.
    SimulateDeviceListChange(system.get(), 2);
    EXPECT_TRUE(DeviceCallbacks.empty());
    FMOD_ASSERT_OK(system->update());
    ASSERT_EQ(1u, DeviceCallbacks.size());
    EXPECT_EQ(system.get(), DeviceCallbacks[0]);
    int drivers = 0;
    FMOD_ASSERT_OK(system->getNumDrivers(&drivers));
    EXPECT_EQ(2, drivers);
    // A failing switch is the callback's result to report; the system keeps mixing.
    ArmFault(kFaultSetDriver, FMOD_ERR_OUTPUT_DEVICE);
    EXPECT_EQ(FMOD_ERR_OUTPUT_DEVICE, system->setDriver(0));
    FMOD_EXPECT_OK(system->setDriver(1));
    EXPECT_EQ(FMOD_ERR_DRIVER_INDEX, system->setDriver(2));
    system.Mix(1);
    // One block of 256 frames has been mixed since the start: the updates do not move the clock,
    // and the failed switch did not stop it.
    EXPECT_EQ(256u, system.Clock());
}

TEST_F(LifecycleTest, ANonBlockingOpenGoesFromLoadingToReadyOverItsPolls)
{
    using namespace FMOD::testing;
    TestSystem system;
    MemoryFiles::Get().Put("bg.wav", WavFloat(Constant(1000, 1, 1.0f), 1, 48000));
    SetOpenPolls(system.get(), 3);
    // The hold has to be set before the open is requested, or the load could finish before the
    // first checks are made.
    HoldAsyncLoads(system.get(), true);
    FMOD::Sound* sound = nullptr;
    FMOD_ASSERT_OK(system->createSound("bg.wav", FMOD_2D | FMOD_NONBLOCKING, nullptr, &sound));
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    FMOD_ASSERT_OK(sound->getOpenState(&state));
    EXPECT_EQ(FMOD_OPENSTATE_LOADING, state);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_ERR_NOTREADY, system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
    unsigned int length = 1;
    EXPECT_EQ(FMOD_ERR_NOTREADY, sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    HoldAsyncLoads(system.get(), false);
    // Waiting here makes the polls below predictable: the load is done, and only the set number of
    // polls still delays READY.
    WaitForAsyncLoads(system.get());
    std::vector<FMOD_OPENSTATE> seen;
    for (int i = 0; i < 3; ++i)
    {
        FMOD_ASSERT_OK(sound->getOpenState(&state));
        seen.push_back(state);
    }
    // With three polls set, the third reports READY. The poll made earlier, while loads were held,
    // does not count towards them, or READY would come one step sooner.
    EXPECT_EQ((std::vector<FMOD_OPENSTATE>{FMOD_OPENSTATE_LOADING, FMOD_OPENSTATE_LOADING, FMOD_OPENSTATE_READY}),
              seen);
    FMOD_ASSERT_OK(sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(1000u, length);
    EXPECT_NE(nullptr, system.Play(sound));

    // Failures arrive as the ERROR state, the call itself succeeding.
    for (const char* name : {"missing.wav", "bg.wav"})
    {
        // The second name is a file that exists and loaded above, so only the armed fault can make
        // it fail. The first fails by itself for want of a file.
        if (std::strcmp(name, "bg.wav") == 0)
            ArmFault(kFaultAsyncOpen, FMOD_ERR_FILE_BAD);
        FMOD::Sound* failing = nullptr;
        FMOD_ASSERT_OK(system->createSound(name, FMOD_2D | FMOD_NONBLOCKING, nullptr, &failing));
        WaitForAsyncLoads(system.get());
        // One poll more than the three set above, so the final state must have been reached by the
        // last one.
        for (int i = 0; i < 4; ++i)
            FMOD_ASSERT_OK(failing->getOpenState(&state));
        EXPECT_EQ(FMOD_OPENSTATE_ERROR, state) << name;
        EXPECT_NE(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, failing, true, &channel));
        // A sound whose open failed is still a live object and has to be released.
        FMOD_ASSERT_OK(failing->release());
    }
    // A release while the open waits in the queue drops it.
    HoldAsyncLoads(system.get(), true);
    FMOD::Sound* queued = nullptr;
    FMOD_ASSERT_OK(system->createSound("bg.wav", FMOD_2D | FMOD_NONBLOCKING, nullptr, &queued));
    FMOD_ASSERT_OK(queued->release());
    // The queue runs on only after the release, so the open is still waiting when its sound goes
    // away.
    HoldAsyncLoads(system.get(), false);
}

// Memory by type, through hooks as the engine would install them.
struct Counted
{
    // Guards the maps and the count, since the hooks can be called from more than one thread.
    std::mutex lock;
    // Keyed by address, with the size asked for and the type, so that a free under a different
    // type than its allocation can be noticed.
    std::map<void*, std::pair<size_t, FMOD_MEMORY_TYPE>> live;
    std::map<FMOD_MEMORY_TYPE, int> allocations;
    int mismatched = 0;
};
Counted g_Counted;

void* CountedAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20 becomes
    // 32, while 16 stays 16.
    void* p = std::aligned_alloc(16, (size + 15) & ~15u);
    std::lock_guard<std::mutex> l(g_Counted.lock);
    g_Counted.live[p] = {size, type};
    ++g_Counted.allocations[type];
    return p;
}

void* CountedRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE type)
{
    void* q = std::realloc(p, size);
    std::lock_guard<std::mutex> l(g_Counted.lock);
    // The old address serves only as a key here; its memory may already be gone. For a null
    // pointer, where realloc acts as malloc, there is nothing to erase.
    g_Counted.live.erase(p);
    g_Counted.live[q] = {size, type};
    return q;
}

void CountedFree(void* p, FMOD_MEMORY_TYPE type)
{
    {
        // The entry is removed before the memory is given back. The other way round, another
        // thread could be handed the same address and record it, and this erase would then remove
        // the new entry.
        std::lock_guard<std::mutex> l(g_Counted.lock);
        auto it = g_Counted.live.find(p);
        // Counts an unknown address or a wrong type. In the second case the entry also stays in
        // the live map, so both final checks would fail.
        if (it == g_Counted.live.end() || it->second.second != type)
            ++g_Counted.mismatched;
        else
            g_Counted.live.erase(it);
    }
    std::free(p);
}

TEST_F(LifecycleTest, AllMemoryGoesThroughTheHooksByTypeAndIsReturned)
{
    // Has to come before any system exists; the repeated call inside the block below shows that it
    // is refused afterwards.
    FMOD_ASSERT_OK(FMOD::Memory_Initialize(nullptr, 0, CountedAlloc, CountedRealloc, CountedFree, FMOD_MEMORY_ALL));
    {
        // The inner scope destroys the system before the live allocations are counted.
        TestSystem system;
        EXPECT_EQ(FMOD_ERR_ALREADY_INITIALIZED,
                  FMOD::Memory_Initialize(nullptr, 0, CountedAlloc, CountedRealloc, CountedFree, FMOD_MEMORY_ALL));
        MemoryFiles::Get().Put("s.wav", WavFloat(Constant(4800, 1, 1.0f), 1, 48000));
        MemoryFiles::Get().Put("o.ogg", OggVorbis(Sine(4800, 1, 440, 48000), 1, 48000));
        FMOD::Sound* sample = system.Open("s.wav");
        // A plain sample, a stream and a compressed sample are opened and played so that the
        // different memory types checked below are really used.
        FMOD::Sound* stream = system.Open("s.wav", FMOD_2D | FMOD_CREATESTREAM);
        FMOD::Sound* compressed = system.Open("o.ogg", FMOD_2D | FMOD_CREATECOMPRESSEDSAMPLE);
        system.Play(sample);
        system.Play(stream);
        system.Play(compressed);
        RecordingUnit unit;
        FMOD::ChannelGroup* master = nullptr;
        FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
        FMOD_ASSERT_OK(master->addDSP(unit.Create(system.get())));
        system.Mix(4);
        // Declared after the system, so it is unlocked before the system's destructor runs. The
        // frees made there take this same lock and would otherwise block.
        std::lock_guard<std::mutex> l(g_Counted.lock);
        EXPECT_GT(g_Counted.allocations[FMOD_MEMORY_SAMPLEDATA], 0);
        EXPECT_GT(g_Counted.allocations[FMOD_MEMORY_STREAM_FILE], 0);
        EXPECT_GT(g_Counted.allocations[FMOD_MEMORY_STREAM_DECODE], 0);
        EXPECT_GT(g_Counted.allocations[FMOD_MEMORY_DSP_BUFFER], 0);
        EXPECT_GT(g_Counted.allocations[FMOD_MEMORY_NORMAL], 0);
    }
    {
        std::lock_guard<std::mutex> l(g_Counted.lock);
        EXPECT_EQ(0u, g_Counted.live.size());
        EXPECT_EQ(0, g_Counted.mismatched);
    }
    // Removes the hooks again, which is possible because no system is left; later tests then do
    // not run through these counters.
    FMOD_ASSERT_OK(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0));
}

TEST_F(LifecycleTest, FilesAreReadOnlyThroughTheHooksAndClosed)
{
    using namespace FMOD::testing;
    {
        TestSystem system;
        MemoryFiles::Get().Put("s.wav", WavFloat(Constant(4800, 2, 1.0f), 2, 48000));
        FMOD::Sound* sample = system.Open("s.wav");
        FMOD::Sound* stream = system.Open("s.wav", FMOD_2D | FMOD_CREATESTREAM);
        // The sample is read in whole and its file closed, while the stream keeps its file open to
        // read on. That is two opens and one open handle.
        EXPECT_EQ(2, MemoryFiles::Get().opens.load());
        EXPECT_EQ(1, MemoryFiles::Get().openHandles.load()); // the stream's
        EXPECT_GT(MemoryFiles::Get().reads.load(), 0);
        FMOD::Sound* missing = nullptr;
        EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->createSound("nothing.wav", FMOD_2D, nullptr, &missing));
        // This file exists, so the failure comes while reading. Its handle must be closed on that
        // path too, which the counts at the end would reveal.
        ArmFault(kFaultFileRead, FMOD_ERR_FILE_BAD);
        EXPECT_EQ(FMOD_ERR_FILE_BAD, system->createSound("s.wav", FMOD_2D, nullptr, &missing));
        EXPECT_EQ(nullptr, missing);
        FMOD_ASSERT_OK(sample->release());
        FMOD_ASSERT_OK(stream->release());
    }
    EXPECT_EQ(0, MemoryFiles::Get().openHandles.load());
    EXPECT_EQ(MemoryFiles::Get().opens.load() - 1, MemoryFiles::Get().closes.load()); // the missing one never opened
}

TEST_F(LifecycleTest, TheMixerThreadRunsUnitsAndAdvancesTheClock)
{
    SystemOptions options;
    options.manual = false;
    TestSystem system(options);
    MemoryFiles::Get().Put("s.wav", WavFloat(Constant(4800, 1, 1.0f), 1, 48000));
    MemoryFiles::Get().Put("st.wav", WavFloat(Constant(96000, 1, 0.5f), 1, 48000));
    FMOD::Sound* sound = system.Open("s.wav", FMOD_2D | FMOD_LOOP_NORMAL);
    FMOD::Sound* stream = system.Open("st.wav", FMOD_2D | FMOD_CREATESTREAM);
    RecordingUnit unit;
    FMOD::ChannelGroup* master = nullptr;
    FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
    FMOD::DSP* dsp = unit.Create(system.get());
    FMOD_ASSERT_OK(master->addDSP(dsp));
    // With a mixer thread running, mixing by hand is refused. The test can only wait for blocks,
    // not ask for them.
    EXPECT_EQ(FMOD_ERR_BAD_COMMAND, FMOD::testing::MixBlocks(system.get(), 1));
    FMOD::Channel* looping = system.Play(sound);
    FMOD::Channel* streaming = system.Play(stream);
    ASSERT_TRUE(Eventually([&] { return unit.reads.load() >= 10; }));
    EXPECT_EQ(unit.reads.load(), unit.offMainThread.load());
    EXPECT_EQ(unit.reads.load(), unit.inMixerContext.load());
    // 10 blocks of 256 frames make 2560 on the clock.
    ASSERT_TRUE(Eventually([&] { return system.Clock() >= 10 * 256; }));
    // Main-thread calls while the mixer runs.
    for (int i = 0; i < 200; ++i)
    {
        FMOD_ASSERT_OK(looping->setVolume(i % 2 ? 0.5f : 1.0f));
        FMOD::Channel* c = system.Play(sound);
        FMOD_ASSERT_OK(c->setFrequency(24000.0f + i));
        FMOD_ASSERT_OK(c->stop());
        FMOD_ASSERT_OK(system->update());
    }
    unsigned int position = 0;
    // 4096 frames are 16 blocks of 256, so the stream has to keep playing over many blocks to get
    // there.
    ASSERT_TRUE(Eventually([&] {
        streaming->getPosition(&position, FMOD_TIMEUNIT_PCM);
        return position > 4096;
    }));
    // The unit is declared after the system and so is destroyed first, while the mixer thread
    // still runs. Releasing the DSP here keeps the thread from calling into a unit that is gone.
    FMOD_ASSERT_OK(dsp->release());
    FMOD_ASSERT_OK(stream->release());
}

// A stopped channel is free again once the block being mixed ends. A play
// that finds every channel stopped while that block runs waits for it
// instead of failing for want of a channel; one that finds every channel
// playing fails at once.
TEST_F(LifecycleTest, APlayWaitsForTheBlockThatHoldsTheStoppedChannels)
{
    SystemOptions options;
    options.manual = false;
    // A small pool, so that four plays fill it.
    options.maxChannels = 4;
    TestSystem system(options);
    FMOD::Sound* sound = PutAndOpen(system, "s.wav", 4800, FMOD_2D | FMOD_LOOP_NORMAL);
    RecordingUnit unit;
    FMOD::ChannelGroup* master = nullptr;
    FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
    FMOD::DSP* dsp = unit.Create(system.get());
    FMOD_ASSERT_OK(master->addDSP(dsp));
    unit.hold = true;
    // Nothing is played or stopped until the mixer is known to be waiting inside a block;
    // otherwise the stopped channels could be freed by a block ending early.
    ASSERT_TRUE(Eventually([&] { return unit.held.load(); }));
    // The block ends a while after the stopped channels are played again,
    // or after two seconds at the latest.
    std::atomic<bool> replaying{false};
    // A separate thread has to end the block, because the test's own thread may be waiting inside
    // playSound at that time. The time limit frees it even if an earlier call waits unexpectedly.
    std::thread release([&] {
        const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!replaying && std::chrono::steady_clock::now() < latest)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Gives the test's thread time to reach the play that has to wait before the block is let
        // go.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        unit.hold = false;
    });
    std::vector<FMOD::Channel*> playing;
    for (int i = 0; i < options.maxChannels; ++i)
        playing.push_back(system.Play(sound));
    FMOD::Channel* extra = nullptr;
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playSound(FMOD_CHANNEL_FREE, sound, false, &extra));
    // The block still being held proves that the fifth play failed without waiting for it.
    EXPECT_TRUE(unit.held.load()) << "the full pool's play waited for the block";
    for (FMOD::Channel* c : playing)
        FMOD_EXPECT_OK(c->stop());
    // Set only after all four channels are stopped; from here on a waiting play is the expected
    // behaviour.
    replaying = true;
    // Twelve plays on four channels, each stopped at once, so stopped channels have to be taken
    // again several times over.
    for (int i = 0; i < 3 * options.maxChannels; ++i)
    {
        FMOD::Channel* c = nullptr;
        const FMOD_RESULT played = system->playSound(FMOD_CHANNEL_FREE, sound, false, &c);
        EXPECT_EQ(FMOD_OK, played) << "play " << i << " of " << options.maxChannels << " stopped channels";
        // A failed play leaves no channel to stop, so the loop ends before the pointer is used.
        if (played != FMOD_OK)
            break;
        FMOD_EXPECT_OK(c->stop());
    }
    unit.hold = false;
    // The thread refers to locals of this test, so it has to finish before they go out of scope.
    release.join();
    int count = -1;
    FMOD_EXPECT_OK(system->getChannelsPlaying(&count));
    EXPECT_EQ(0, count);
    // Released before the unit is destroyed, since the mixer thread is still running.
    FMOD_ASSERT_OK(dsp->release());
}
} // namespace
