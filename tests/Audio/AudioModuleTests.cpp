// The audio module behind IAudio, IAudioFilters and IAudioPlayerEvents, and
// the audio manager with the sound system's own mixer and stream threads
// running (these tests are the ones the thread sanitizer build is for).
#include "Runtime/Audio/Audio.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "Runtime/Mono/FeatureServices.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/Audio/AudioTestSupport.h"

#include <chrono>
#include <thread>

using namespace audio_test;

namespace
{
// Starts each test with the three services registered but no audio manager; a test that needs one
// calls StartManager itself.
class AudioModuleTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        RegisterModules(lists);
        lists.initialize.Invoke();
        audio = Service<IAudio>::Get();
        filters = Service<IAudioFilters>::Get();
        events = Service<IAudioPlayerEvents>::Get();
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(filters, nullptr);
        ASSERT_NE(events, nullptr);
    }
    void TearDown() override
    {
        // The cleanup has to run before the three lookups below, which check that it took the
        // services out of the table again.
        lists.cleanup.Invoke();
        EXPECT_EQ(Service<IAudio>::Get(), nullptr);
        EXPECT_EQ(Service<IAudioFilters>::Get(), nullptr);
        EXPECT_EQ(Service<IAudioPlayerEvents>::Get(), nullptr);
        AudioTest::TearDown();
    }
    // Filled once in SetUp and kept for the whole test, because TearDown invokes the cleanup list
    // of the same registration.
    ModuleCallbackLists lists;
    IAudio* audio = nullptr;
    IAudioFilters* filters = nullptr;
    IAudioPlayerEvents* events = nullptr;
};

// The audio steps the module added to the player loop.
void FixedStep()
{
    // Looks the step up by stage and order and calls it directly, so the audio step runs alone,
    // without the rest of the player loop.
    FindPlayerLoopCallback(kStageFixedUpdateEnd, kOrderAudio)();
}

void FrameUpdate()
{
    FindPlayerLoopCallback(kStagePostLateUpdate, kOrderAudio)();
}
} // namespace

TEST_F(AudioModuleTest, EveryOperationForwardsToTheManagersAndDoesNothingWithoutThem)
{
    // No manager at all: every call site can still call.
    audio->SetPlayerPause(true);
    FixedStep();
    FrameUpdate();
    events->OnPlayerCleanup();
    events->BeforeLevelUnload();
    filters->DestroyAudioCustomFilter(nullptr);
    EXPECT_EQ(filters->GetDSPFromAudioCustomFilter(nullptr), nullptr);
    EXPECT_EQ(filters->GetOrCreateDSPFromCustomFilter(nullptr), nullptr);

    StartManager();
    FakeListener listener;
    manager->AddListener(listener);
    FixedStep();
    FrameUpdate();
    EXPECT_EQ(listener.behaviour->fixedUpdates, 1);
    EXPECT_EQ(listener.behaviour->updates, 1);
    // The pause requested above, while there was no manager, was not kept for this one: it starts
    // unpaused.
    EXPECT_FALSE(manager->IsPlayerPaused());
    audio->SetPlayerPause(true);
    EXPECT_TRUE(manager->IsPlayerPaused());

    // The sound manager's update comes second: a channel that waited for the
    // manager's start runs in the same frame.
    AudioClip* clip = MakeClip(WriteFile("a.wav", ConstantWav(480)));
    clip->ReloadSound();
    // The armed fault makes playSound answer FMOD_ERR_NOTREADY, so the channel created next is
    // still waiting when FrameUpdate runs and has to get its FMOD channel there.
    FMOD::testing::ArmFault(FMOD::testing::kFaultPlaySound, FMOD_ERR_NOTREADY, 1);
    SoundChannel channel = clip->CreateChannel(true, 0);
    FrameUpdate();
    EXPECT_NE(channel->GetFMODChannel(), nullptr);

    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(FMOD_OK, System()->createDSPByType(FMOD_DSP_TYPE_MIXER, &unit));
    filters->SetBypassOnDSP(unit, true);
    // Starts as false, so the expectation can hold only if getBypass really wrote true.
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    unit->release();

    // Disabled audio: the manager's update runs alone.
    StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    // There is no FMOD system now, so this frame step must get through without one.
    FrameUpdate();
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
}

namespace
{
class ThreadedAudioTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        // Done after the base SetUp and before a test starts its manager, so the system is created
        // without a test hook.
        audio::SetSystemCreatedHookForTests(nullptr); // the library's own threads
    }
};

// Polls once a millisecond for up to 20 seconds. The condition is tested before the deadline, so
// one that already holds returns true without sleeping.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST_F(ThreadedAudioTest, TheMixerCountsTheHostClockWhileFramesRewriteTheHostStateAndStreamsReadThroughTheHooks)
{
    StartManager([](AudioManager& m) { m.m_DSPBufferSize = 256; });
    ASSERT_FALSE(FMOD::testing::OnMixerThread(System()));
    const std::string path = WriteFile("stream.wav", ConstantWav(48000 * 2, 2));
    AudioClip* streamed = MakeClip(path, kAudioClipStreaming, 2.0f, 2);
    streamed->m_LoadInBackground = true;
    streamed->ReloadSound();
    AudioClip* sample = MakeClip(path, kAudioClipDecompressOnLoad, 2.0f, 2);
    sample->ReloadSound();
    std::vector<SoundChannel> channels;
    const AudioPluginHostState& host = GetAudioPluginHostState();
    // The baseline for the wait below, which asks for a gain of more than 256 * 4 = 1024 samples
    // instead of an absolute clock value.
    const uint64_t start = host.dspClock.load();
    for (int frame = 0; frame < 200; ++frame)
    {
        // Holds at frames 0, 20, up to 180: ten rounds of two channels, so twenty handles are
        // alive at the end.
        if (frame % 20 == 0)
        {
            channels.push_back(streamed->CreateChannel(false, 0));
            channels.push_back(sample->CreateChannel(false, 0));
        }
        // Pauses for one frame at 25, 75, 125 and 175 and resumes on the next. The last frame,
        // 199, is unpaused, which the running flag checked after the loop depends on.
        manager->SetPlayerPause(frame % 50 == 25);
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(Eventually([&] { return host.dspClock.load() > start + 256u * 4u; }));
    EXPECT_TRUE(Eventually([&] { return FMOD::testing::BlocksMixed(System()) > 4; }));
    EXPECT_EQ(host.flags.load() & kAudioHostRunning, kAudioHostRunning);
    DestroyManager(); // stops every channel and the threads while they run
}
