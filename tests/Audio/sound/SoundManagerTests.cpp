// The sound manager: opening and sharing sounds, blocking and non-blocking
// loads, channels that wait for their sound, disposal, and the channel
// instances' buffered parameters, ends and retries.
#include "tests/Audio/AudioTestSupport.h"

using namespace audio_test;
using velto::test::ScopedLogCapture;
using FMOD::testing::ArmFault;

namespace
{
// The default mode for Open: a blocking load of the whole sound into memory. Tests add
// FMOD_NONBLOCKING when they need a sound that is still loading.
constexpr FMOD_MODE kSample = FMOD_2D | FMOD_LOOP_OFF | FMOD_CREATESAMPLE;

class CountingOwner : public FakeSource
{
public:
    void RemoveChannel(SoundChannelInstance*) override { ++removed; }
};

class SoundManagerTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartManager();
        // The live count is global, so the tests compare against the value from before their first
        // sound.
        liveBefore = SoundHandle::Instance::GetLiveCount();
        // 4800 frames at 48000 Hz last 100 ms.
        wav = Resource(WriteFile("tone.wav", ConstantWav(4800)));
    }
    void TearDown() override
    {
        // Loads still held back could not finish while the manager shuts down. The check is for
        // tests that have destroyed the manager themselves.
        if (manager != nullptr)
            FMOD::testing::HoldAsyncLoads(System(), false);
        AudioTest::TearDown();
        // Runs after the base TearDown, when the manager is gone and can no longer be holding
        // sounds.
        EXPECT_EQ(SoundHandle::Instance::GetLiveCount(), liveBefore) << "every sound was destroyed";
    }
    SoundHandle Open(FMOD_MODE mode = kSample, uint32_t options = 0, const StreamedResource* resource = nullptr,
                     int subsound = 0)
    {
        // The last argument leaves sharing allowed, so whether an open sound is reused depends on
        // the options and the mode.
        return Sounds().GetHandle(resource ? *resource : wav, subsound, mode, options, PPtr<SampleClip>(), false);
    }
    // Runs updates until the sound is no longer loading (bounded).
    void UpdateUntilLoaded(const SoundHandle& handle)
    {
        // Finishing the load on the library's side is not enough, because the handle's state
        // advances in Update. The limit of ten turns a stuck load into a failed check instead of a
        // hang.
        FMOD::testing::WaitForAsyncLoads(System());
        for (int i = 0; i < 10 && handle.GetLoadState() != SoundHandle::kLoadStateLoaded; ++i)
            Sounds().Update();
        ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    }
    // Includes sounds that are queued for disposal, as those are destroyed only by an update.
    int Live() const { return SoundHandle::Instance::GetLiveCount() - liveBefore; }

    int liveBefore = 0;
    StreamedResource wav;
};
} // namespace

TEST_F(SoundManagerTest, OnlyShareableLoadedSoundsAreSharedAndForceNewAlwaysOpens)
{
    SoundHandle plain = Open();
    SoundHandle again = Open();
    ASSERT_TRUE(plain.IsValid());
    EXPECT_NE(plain.GetInstance(), again.GetInstance());
    SoundHandle shared = Open(kSample, kSoundHandleShareable);
    // The temporary handle refers to the same instance as shared, so letting it go adds nothing to
    // the disposal queue.
    EXPECT_EQ(Open(kSample, kSoundHandleShareable).GetInstance(), shared.GetInstance());
    EXPECT_NE(Open(FMOD_2D | FMOD_LOOP_OFF | FMOD_CREATECOMPRESSEDSAMPLE, kSoundHandleShareable).GetInstance(),
              shared.GetInstance())
        << "another mode";
    EXPECT_NE(Sounds().GetHandle(wav, 0, kSample, kSoundHandleShareable, PPtr<SampleClip>(), true).GetInstance(),
              shared.GetInstance());
    // Three sounds are held by plain, again and shared. The other two belonged to the temporaries
    // of the mode and force-new checks, whose handles ended with their statements.
    EXPECT_EQ(Live(), 5) << "the two released at once are queued";
    Sounds().Update();
    EXPECT_EQ(Live(), 3) << "and destroyed by the next update";
    EXPECT_GT(plain->GetLengthMS(), 99.0f);
}

TEST_F(SoundManagerTest, OpeningFailuresLogAndGiveEmptyHandlesAndPlainFilesAreOpenedWithoutTheBankHint)
{
    {
        ScopedLogCapture log;
        StreamedResource missing = wav;
        missing.m_Source = (folder + "/missing.wav").c_str();
        EXPECT_FALSE(Open(kSample, 0, &missing).IsValid());
        // Expecting exactly one message also shows that a missing file is not reported again by a
        // second open attempt.
        EXPECT_EQ(log.CountExact("Error: Cannot create FMOD::Sound instance for resource " + folder + "/missing.wav, (" +
                                 FMOD_ErrorString(FMOD_ERR_FILE_NOTFOUND) + ")"),
                  1u);
    }
    // A plain WAV answers 25 to the bank hint and opens on the second try.
    SoundHandle plain = Open();
    ASSERT_EQ(plain.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(plain.GetInstance()->m_FSB, nullptr) << "no container: the sound itself is played";
    EXPECT_NE(plain->GetSound(), nullptr);

    // Sub-sounds of a bank, and a bank with none.
    const std::vector<uint8_t> a = ConstantWav(480), b = ConstantWav(9600);
    FMOD::files::SoundBankEntry entries[2];
    entries[0].data = a.data();
    entries[0].size = uint32_t(a.size());
    entries[1].data = b.data();
    entries[1].size = uint32_t(b.size());
    std::vector<uint8_t> bankBytes;
    ASSERT_TRUE(FMOD::files::WriteSoundBank(entries, 2, bankBytes));
    const StreamedResource bank = Resource(WriteFile("bank.bin", bankBytes));
    SoundHandle second = Open(kSample, 0, &bank, 1);
    ASSERT_EQ(second.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(second.GetInstance()->m_FSB, nullptr);
    // The length tells which entry was opened: entry 1 has 9600 frames, or 200 ms, where entry 0
    // would give 10 ms.
    EXPECT_NEAR(second->GetLengthMS(), 200.0f, 1.0f);
    std::vector<uint8_t> emptyBytes;
    ASSERT_TRUE(FMOD::files::WriteSoundBank(nullptr, 0, emptyBytes));
    const StreamedResource empty = Resource(WriteFile("empty.bin", emptyBytes));
    SoundHandle none = Open(kSample, 0, &empty);
    ASSERT_EQ(none.GetLoadState(), SoundHandle::kLoadStateLoaded);
    // With no sub-sound to pick, the opened file itself serves as the sound and no separate
    // container is kept.
    EXPECT_EQ(none.GetInstance()->m_FSB, nullptr);
    EXPECT_TRUE(none.CreateChannel(true).IsValid()) << "played directly";

    // A non-blocking open that ends in an error is disposed by the next update.
    ArmFault(FMOD::testing::kFaultAsyncOpen, FMOD_ERR_FILE_BAD, 1);
    SoundHandle failing = Open(kSample | FMOD_NONBLOCKING);
    // The handle is valid at first because a non-blocking open reports its error later, when an
    // update polls it.
    ASSERT_TRUE(failing.IsValid());
    FMOD::testing::WaitForAsyncLoads(System());
    for (int i = 0; i < 5; ++i)
        Sounds().Update();
    EXPECT_EQ(failing.GetLoadState(), SoundHandle::kLoadStateUnloaded) << "destroyed: the handle reads empty";
    EXPECT_FALSE(failing.CreateChannel(false).IsValid());
}

TEST_F(SoundManagerTest, AChannelOfALoadingSoundStartsWithEverythingSetMeanwhile)
{
    // Stretches the load over several polls, so the channel below is created while the sound is
    // still loading.
    FMOD::testing::SetOpenPolls(System(), 3);
    SoundHandle handle = Open(kSample | FMOD_NONBLOCKING);
    EXPECT_EQ(handle->GetLengthMS(), 0.0f) << "loading";
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    // No library channel exists yet. The setters that follow can only store their values, which
    // are applied when the sound is ready and the channel attaches.
    EXPECT_TRUE(channel->IsPending());
    bool playing = true;
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
    channel->setMute(true);
    channel->setPriority(5);
    channel->SetPositionPCM(100);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 1234567);
    channel->setPan(-0.5f);
    channel->setChannelGroup(manager->GetChannelGroup_NoFX_UseVolume());
    channel->m_Volume = 0.5f;
    // Overrides the paused state that the channel was created with, so it starts running as soon
    // as it attaches.
    channel->m_Paused = false;
    // Starting from 9 shows that the getter writes both halves, including the zero.
    unsigned int hi = 9, lo = 9;
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &hi, &lo);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 1234567u);
    UpdateUntilLoaded(handle);
    FMOD::Channel* fmod = channel->GetFMODChannel();
    ASSERT_NE(fmod, nullptr);
    EXPECT_FALSE(channel->IsPending());
    // These start out opposite to the expected values, so a getter that wrote nothing would fail
    // the checks.
    bool mute = false, paused = true;
    int priority = 0;
    unsigned int position = 0;
    float volume = 0;
    FMOD::ChannelGroup* group = nullptr;
    fmod->getMute(&mute);
    fmod->getPaused(&paused);
    fmod->getPriority(&priority);
    fmod->getPosition(&position, FMOD_TIMEUNIT_PCM);
    fmod->getVolume(&volume);
    fmod->getChannelGroup(&group);
    EXPECT_TRUE(mute);
    EXPECT_FALSE(paused);
    EXPECT_EQ(priority, 5);
    // Exactly 100 although the channel is running, because no block has been mixed since it
    // attached.
    EXPECT_EQ(position, 100u);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    EXPECT_EQ(group, manager->GetChannelGroup_NoFX_UseVolume());
    fmod->getDelay(FMOD_DELAYTYPE_DSPCLOCK_END, &hi, &lo);
    EXPECT_EQ(lo, 1234567u);
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
}

TEST_F(SoundManagerTest, BufferedValuesReachTheLibraryThroughTheSameClampsAsDirectOnes)
{
    // Holding the loads guarantees that the three setters reach a channel without a library
    // counterpart.
    FMOD::testing::HoldAsyncLoads(System(), true);
    SoundHandle handle = Open(FMOD_3D | FMOD_LOOP_OFF | FMOD_CREATESAMPLE | FMOD_NONBLOCKING);
    SoundChannel pending = handle.CreateChannel(true);
    ASSERT_TRUE(pending.IsValid());
    // All three calls are out of range: FMOD takes a spread of 0 to 360 and a pan level of 0 to 1,
    // and here the minimum distance exceeds the maximum. The buffer keeps the raw values, and
    // clamping happens on the way to the library.
    pending->set3DSpread(400.0f);
    pending->set3DPanLevel(2.0f);
    pending->set3DMinMaxDistance(5.0f, 1.0f);
    EXPECT_EQ(pending->GetBuffer().spread, 400.0f) << "kept as given";
    // Opened before the load is let go, so that errors raised while the buffered values are
    // applied are captured.
    ScopedLogCapture log;
    FMOD::testing::HoldAsyncLoads(System(), false);
    UpdateUntilLoaded(handle);
    ASSERT_NE(pending->GetFMODChannel(), nullptr);
    EXPECT_EQ(log.Count("Error executing"), 0u) << testing::PrintToString(log.Messages());
    // The direct path, on the attached channel.
    EXPECT_EQ(pending->set3DSpread(400.0f), FMOD_OK);
    EXPECT_EQ(pending->set3DPanLevel(-1.0f), FMOD_OK);
    EXPECT_EQ(pending->set3DMinMaxDistance(-2.0f, -3.0f), FMOD_OK);
    EXPECT_EQ(log.Count("Error executing"), 0u);
}

TEST_F(SoundManagerTest, StoppingEveryWaitingChannelDisposesTheSoundOnceLoaded)
{
    FMOD::testing::HoldAsyncLoads(System(), true);
    SoundHandle handle = Open(kSample | FMOD_NONBLOCKING);
    CountingOwner owner;
    SoundChannel a = handle.CreateChannel(true);
    SoundChannel b = handle.CreateChannel(true);
    a->m_Owner = &owner;
    a->Stop();
    b->Stop();
    // Only a has an owner, so stopping both channels notifies it once.
    EXPECT_EQ(owner.removed, 1);
    // A stopped channel of a loading sound is marked and kept rather than removed, which is why a
    // still reads as valid here. It disappears together with the sound.
    EXPECT_TRUE(a->m_StoppedWhilePending);
    handle.Release();
    Sounds().Update();
    // The last handle is gone and both channels are stopped, yet the sound cannot be destroyed
    // while the library is still loading it.
    EXPECT_EQ(Live(), 1) << "still loading: kept";
    FMOD::testing::HoldAsyncLoads(System(), false);
    FMOD::testing::WaitForAsyncLoads(System());
    for (int i = 0; i < 4; ++i)
        Sounds().Update();
    EXPECT_EQ(Live(), 0);
    EXPECT_FALSE(a.IsValid());
}

TEST_F(SoundManagerTest, ASoundDisposedWhileLoadingIsDestroyedOnceItsLoadEnds)
{
    FMOD::testing::HoldAsyncLoads(System(), true);
    SoundHandle handle = Open(kSample | FMOD_NONBLOCKING);
    // The raw pointer stays usable after the release because a sound that is still loading is not
    // destroyed with its last handle.
    SoundHandle::Instance* instance = handle.GetInstance();
    handle.Release();
    Sounds().Update();
    EXPECT_EQ(Sounds().GetPollingCount(), 1u) << "its last handle went while loading: left in place";
    Sounds().DynamicUnload(instance);
    // The explicit unload puts the sound in the disposal queue, where it has to wait for its load
    // to end.
    EXPECT_EQ(Sounds().GetDisposalCount(), 1u);
    for (int i = 0; i < 3; ++i)
        Sounds().Update();
    // Dropping the entry early would leave nothing to destroy the sound later, so it must stay
    // queued over repeated updates.
    EXPECT_EQ(Sounds().GetDisposalCount(), 1u) << "not dropped while its load runs";
    EXPECT_EQ(Live(), 1);
    FMOD::testing::HoldAsyncLoads(System(), false);
    FMOD::testing::WaitForAsyncLoads(System());
    for (int i = 0; i < 4 && Live() != 0; ++i)
        Sounds().Update();
    EXPECT_EQ(Live(), 0) << "destroyed, not leaked";
    EXPECT_EQ(Sounds().GetDisposalCount(), 0u);
}

TEST_F(SoundManagerTest, AStartDeferredOnALoadedSoundIsRetriedAndThenPlays)
{
    SoundHandle handle = Open();
    // The sound is already loaded, so the wait comes from the library refusing the start. The
    // fault fires once, and the retry succeeds.
    ArmFault(FMOD::testing::kFaultPlaySound, FMOD_ERR_NOTREADY, 1);
    ScopedLogCapture log;
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(log.CountExact(std::string("Streaming system overload -- deferring playback. FMOD Error: ") +
                             FMOD_ErrorString(FMOD_ERR_NOTREADY)),
              1u);
    // Set while there is no library channel; the retry in the next update picks the value up and
    // starts unpaused.
    channel->m_Paused = false;
    bool playing = true;
    channel->isPlaying(&playing);
    EXPECT_FALSE(playing);
    Sounds().Update();
    ASSERT_NE(channel->GetFMODChannel(), nullptr) << "a deferred start is tried again";
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(channel->IsPending());

    // A deferred channel stopped before its retry is dropped; the sound stays.
    ArmFault(FMOD::testing::kFaultPlaySound, FMOD_ERR_NOTREADY, 1);
    SoundChannel dropped = handle.CreateChannel(true);
    // Unlike the loading case above, a stopped waiting channel must not take the sound along here:
    // handle and the first channel still use it.
    dropped->Stop();
    Sounds().Update();
    EXPECT_TRUE(handle.IsValid()) << "still held and playing: not disposed";
    EXPECT_EQ(Sounds().GetDisposalCount(), 0u);
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
}

TEST_F(SoundManagerTest, PlayFailuresWarnOrErrAndGiveNoChannel)
{
    SoundHandle handle = Open();
    struct Case
    {
        FMOD_RESULT result;
        std::string message;
        LogType type;
    };
    for (const Case& c :
         {Case{FMOD_ERR_CHANNEL_ALLOC, "Ran out of virtual channels. Sound will not be played.", kLogTypeWarning},
          Case{FMOD_ERR_INTERNAL, std::string("Sound could not be played. FMOD Error: ") +
                                      FMOD_ErrorString(FMOD_ERR_INTERNAL),
               kLogTypeError}})
    {
        // Armed anew for each case, since a fault is used up by one failed play.
        ArmFault(FMOD::testing::kFaultPlaySound, c.result, 1);
        ScopedLogCapture log;
        EXPECT_FALSE(handle.CreateChannel(true).IsValid());
        // Single expects one message, so a failure must not be reported both as a warning and as
        // an error.
        EXPECT_EQ(log.Single().message, c.message);
        EXPECT_EQ(log.Single().type, c.type);
    }
    // A failed start must not leave a channel instance registered with the manager.
    EXPECT_EQ(Sounds().GetChannelCount(), 0u);
}

TEST_F(SoundManagerTest, APositionTheLibraryIsNotReadyForIsAppliedOnALaterFrame)
{
    SoundHandle handle = Open();
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    ArmFault(FMOD::testing::kFaultSetPosition, FMOD_ERR_NOTREADY, 1);
    ScopedLogCapture log;
    // The caller sees success although the library refused: the position is remembered, and the
    // next update applies it.
    EXPECT_EQ(channel->SetPositionPCM(200), FMOD_OK);
    unsigned int position = 0;
    channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 0u);
    Sounds().Update();
    channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 200u);
    // The refusal is an expected, passing state and is not logged.
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SoundManagerTest, AnEndedChannelIsGoneAtOnceAndLetsGoOfItsSound)
{
    SoundHandle handle = Open();
    CountingOwner owner;
    SoundChannel stopped = handle.CreateChannel(true);
    stopped->m_Owner = &owner;
    // Taken while the channel exists, so it includes the channel's own reference; that is why one
    // less is expected once it has ended.
    const int references = handle.GetInstance()->m_Shared->GetRefCount();
    stopped->Stop(); // END arrives inside stop
    EXPECT_FALSE(stopped.IsValid());
    EXPECT_EQ(owner.removed, 1);
    EXPECT_EQ(handle.GetInstance()->m_Shared->GetRefCount(), references - 1);
    EXPECT_EQ(Sounds().GetChannelCount(), 0u);

    SoundChannel natural = handle.CreateChannel(false);
    ASSERT_TRUE(natural.IsValid());
    // With blocks of 1024 frames, for example, the sound is over after five blocks, so ten leave
    // room to spare.
    Mix(10); // 4800 frames end within a few blocks
    // The library reports a natural end from its own update, whereas Stop above reports it before
    // returning.
    ASSERT_EQ(FMOD_OK, System()->update());
    EXPECT_FALSE(natural.IsValid());
    EXPECT_EQ(handle.GetInstance()->m_Shared->GetRefCount(), references - 1);
}

TEST_F(SoundManagerTest, ASecondChannelOfAPerChannelSoundOpensACopyInTheSameRingAndUnloadDisposesBoth)
{
    SoundHandle handle = Open(kSample, kSoundHandleInstancePerChannel);
    // Remembered now, because creating the second channel redirects the handle to another
    // instance.
    SoundHandle::Instance* first = handle.GetInstance();
    SoundChannel a = handle.CreateChannel(true);
    // The first channel occupies the original instance, so this one makes the manager open the
    // resource again.
    SoundChannel b = handle.CreateChannel(true);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    SoundHandle::Instance* second = handle.GetInstance();
    EXPECT_NE(first, second) << "the caller's handle points to the copy";
    // The copies of one sound form a closed ring; with two members each points to the other.
    EXPECT_EQ(first->m_RingNext, second);
    EXPECT_EQ(second->m_RingNext, first);
    EXPECT_EQ(Live(), 2);
    // Only the second instance is passed, but the ring leads to the first as well, so channel a
    // ends too.
    Sounds().DynamicUnload(second);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(handle.IsValid());
    Sounds().Update();
    EXPECT_EQ(Live(), 0);
    ScopedLogCapture log;
    Sounds().FlushDisposedSounds(); // empty: returns at once
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SoundManagerTest, TheLastHandleOfALoadedSoundQueuesItAndADisposedSoundRefusesToPlay)
{
    SoundHandle handle = Open();
    SoundHandle keep = handle;
    handle.Release();
    EXPECT_EQ(Sounds().GetDisposalCount(), 0u) << "another handle holds it";
    SoundHandle::Instance* instance = keep.GetInstance();
    // Queues the sound while keep still holds it. The instance stays alive until the next update,
    // so it can be asked to play in between.
    Sounds().DisposeSound(instance);
    ScopedLogCapture log;
    EXPECT_FALSE(instance->CreateChannel(keep, true).IsValid());
    EXPECT_EQ(log.CountExact("Error: Trying to play disposed sound!\n"), 1u);
    // The sound is already queued when its last handle goes, and the update must still destroy it
    // exactly once.
    keep.Release();
    Sounds().Update();
    EXPECT_EQ(Live(), 0);
}

TEST_F(SoundManagerTest, ShuttingDownWithLoadsInFlightFinishesThemWithoutTheLoopGuard)
{
    // Every load needs several polls, so the shutdown has to go on polling until the loads finish.
    FMOD::testing::SetOpenPolls(System(), 4);
    std::vector<SoundHandle> loading;
    for (int i = 0; i < 3; ++i)
        loading.push_back(Open(kSample | FMOD_NONBLOCKING));
    SoundChannel waiting = loading[0].CreateChannel(true);
    // Dropping the handles does not cancel the loads; the three sounds stay in the polling list,
    // one of them with a waiting channel.
    loading.clear();
    EXPECT_EQ(Sounds().GetPollingCount(), 3u);
    DestroyManager(); // a stuck loop would end the process here
    EXPECT_EQ(Live(), 0);
    // The channel handle outlives the manager and must read as empty instead of referring to a
    // destroyed instance.
    EXPECT_FALSE(waiting.IsValid());
}
