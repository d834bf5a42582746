// The audio manager's start-up with its fallbacks and failures, its stored
// settings, the reset after a settings or device change, the notification
// of scripts, and the shared checks of the audio code.
#include "Runtime/Audio/internal/AudioCheck.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "Runtime/Audio/internal/FMODHooks.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/Audio/AudioTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <thread>
#include <unistd.h>

using namespace audio_test;
using velto::test::ScopedLogCapture;
using FMOD::testing::ArmFault;

namespace
{
// Adds nothing to AudioTest; it gives these tests a suite name of their own and a base for the
// death test alias.
class AudioManagerTest : public AudioTest
{
};

FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    EXPECT_EQ(FMOD_OK, group->getParentGroup(&parent));
    return parent;
}

// Starts at -1, which no expected volume equals, so a failed read cannot pass for a real value.
float Volume(FMOD::ChannelGroup* group)
{
    float volume = -1.0f;
    EXPECT_EQ(FMOD_OK, group->getVolume(&volume));
    return volume;
}

std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}
} // namespace

TEST_F(AudioManagerTest, StartUpBuildsTheGroupTreeAppliesTheVolumeToTheUseVolumeGroupsAndCountsTheClock)
{
    StartManager([](AudioManager& m) { m.m_Volume = 0.25f; });
    ASSERT_NE(manager->GetSoundManager(), nullptr);
    FMOD::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GroupName(manager->GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    EXPECT_EQ(Parent(manager->GetChannelGroup_FX_IgnoreVolume()), master);
    // Each UseVolume group hangs below its IgnoreVolume group, which hangs below the master. The
    // volume set on the lower group therefore never reaches sounds played in the upper one.
    EXPECT_EQ(Parent(manager->GetChannelGroup_FX_UseVolume()), manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(Parent(manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(Parent(manager->GetChannelGroup_NoFX_UseVolume()), manager->GetChannelGroup_NoFX_IgnoreVolume());
    EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_FX_UseVolume()), 0.25f);
    EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_NoFX_UseVolume()), 0.25f);
    EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_FX_IgnoreVolume()), 1.0f);
    EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_NoFX_IgnoreVolume()), 1.0f);

    // The master DSP counts every mixed block on the host clock.
    ASSERT_NE(manager->GetMasterDSP(), nullptr);
    unsigned int block = 0;
    ASSERT_EQ(FMOD_OK, System()->getDSPBufferSize(&block, nullptr));
    // The host clock is shared state that outlives a manager, so the test measures its growth. The
    // manager's own clock is compared directly: 3 blocks of 1024 frames give 3072.
    const uint64_t before = GetAudioPluginHostState().dspClock.load();
    Mix(3);
    EXPECT_EQ(GetAudioPluginHostState().dspClock.load(), before + 3u * block);
    EXPECT_EQ(manager->GetDSPClock(), 3u * block);
}

TEST_F(AudioManagerTest, EveryFailingStartUpStepLogsItsTextWithTheLibrarysAndLeavesNoWorkingSystem)
{
    using namespace FMOD::testing;
    // One failing library call per row: where it fails, with which code and how often, the text
    // expected in the log, and the simulated drivers and stored block size for the start.
    struct Case
    {
        FaultPoint point;
        FMOD_RESULT result;
        // How many calls in a row fail. Steps with a fallback need 2, since one failure would only
        // trigger the fallback and the start would then succeed.
        int times;
        const char* message;
        // The no-sound step is reached only without a driver, so its row has 0 here.
        int drivers;
        int bufferSize;
    };
    // The two codes for kFaultSetSoftwareFormat take different paths: FMOD_ERR_FORMAT ends the
    // start at once, while FMOD_ERR_INVALID_PARAM is retried and has to fail twice.
    const Case cases[] = {
        {kFaultSystemCreate, FMOD_ERR_MEMORY, 1, "FMOD failed to initialize ... ", 1, 0},
        {kFaultGetNumDrivers, FMOD_ERR_OUTPUT_INIT, 1, "FMOD failed to get number of drivers ... ", 1, 0},
        {kFaultSetOutput, FMOD_ERR_OUTPUT_INIT, 1, "FMOD failed to initialize nosound device ... ", 0, 0},
        {kFaultGetDriver, FMOD_ERR_DRIVER_INDEX, 1, "FMOD failed to get driver capabilities ... ", 1, 0},
        {kFaultGetDriverCaps, FMOD_ERR_DRIVER_INDEX, 1, "FMOD failed to get driver capabilities ... ", 1, 0},
        {kFaultSetSpeakerMode, FMOD_ERR_INVALID_SPEAKER_MODE, 2, "FMOD failed to set speaker mode ... ", 1, 0},
        {kFaultGetDSPBufferSize, FMOD_ERR_INTERNAL, 1, "FMOD failed to get DSP Buffer size ... ", 1, 512},
        {kFaultSetDSPBufferSize, FMOD_ERR_INTERNAL, 1, "FMOD failed to set DSP Buffer size ... ", 1, 512},
        {kFaultGetSoftwareFormat, FMOD_ERR_INTERNAL, 1, "FMOD failed to get driver capabilities ... ", 1, 0},
        {kFaultSetSoftwareFormat, FMOD_ERR_FORMAT, 1, "FMOD failed to get driver capabilities ... ", 1, 0},
        {kFaultSetSoftwareFormat, FMOD_ERR_INVALID_PARAM, 2, "FMOD failed to get driver capabilities ... ", 1, 0},
        {kFaultSetSoftwareChannels, FMOD_ERR_INTERNAL, 1, "FMOD failed to set software channel count ... ", 1, 0},
        {kFaultInit, FMOD_ERR_OUTPUT_INIT, 2, "FMOD failed to initialize ... ", 1, 0},
        {kFaultSetStreamBufferSize, FMOD_ERR_INTERNAL, 1, "FMOD failed to initialize ... ", 1, 0},
        {kFaultSetCallback, FMOD_ERR_INTERNAL, 1, "FMOD failed to setup system callbacks ... ", 1, 0},
        {kFaultSet3DRolloffCallback, FMOD_ERR_INTERNAL, 1, "FMOD failed to setup channel callbacks ... ", 1, 0},
        {kFaultGetMasterChannelGroup, FMOD_ERR_INTERNAL, 1, "FMOD failed to setup channel groups ... ", 1, 0},
        {kFaultCreateChannelGroup, FMOD_ERR_MEMORY, 1, "FMOD failed to setup channel groups ... ", 1, 0},
        {kFaultCreateChannelGroup, FMOD_ERR_MEMORY, 1, "FMOD failed to setup channel groups ... ", 1, 3},
        {kFaultAddGroup, FMOD_ERR_GROUP_CYCLE, 1, "FMOD failed to setup channel groups ... ", 1, 0},
    };
    for (const Case& c : cases)
    {
        // Several rows share a text, so the number of the fault point is added to tell them apart
        // in a failure.
        SCOPED_TRACE(c.message + std::to_string(int(c.point)));
        // A fault left over from the previous row would otherwise strike in this one.
        ClearFaults();
        SetSimulatedDrivers(c.drivers, FMOD_SPEAKERMODE_STEREO);
        // The last row's "bufferSize" is the number of calls to let pass.
        const bool skipRow = c.point == kFaultCreateChannelGroup && c.bufferSize == 3;
        ArmFault(c.point, c.result, c.times, skipRow ? 3 : 0);
        ScopedLogCapture log;
        StartManager([&](AudioManager& m) { m.m_DSPBufferSize = skipRow ? 0 : c.bufferSize; });
        const std::string expected = std::string(c.message) + audio::FMODErrorText(c.result);
        // Exactly one matching line: the start must stop at the failed step and report it once.
        EXPECT_EQ(log.CountExact(expected), 1u) << testing::PrintToString(log.Messages());
        EXPECT_EQ(manager->GetSoundManager(), nullptr);
        EXPECT_EQ(manager->GetLastErrorCode(), c.result);
        EXPECT_EQ(manager->GetLastError(), audio::FMODErrorText(c.result));
        // Only a failed creation leaves no system object. After a later failure the object exists,
        // but there is no sound manager to work with.
        EXPECT_EQ(c.point == kFaultSystemCreate, manager->GetFMODSystem() == nullptr);
        // Frame work without a system does nothing.
        Frame();
        manager->FixedUpdate();
        // Also covers taking down a manager that got only part of the way through its start.
        DestroyManager();
    }
}

TEST_F(AudioManagerTest, NoDriverSpeakerModeSampleRateAndInitFallBackAndStartAnyway)
{
    using namespace FMOD::testing;
    {
        SetSimulatedDrivers(0, FMOD_SPEAKERMODE_STEREO);
        StartManager();
        // Set to a value other than the expected one, so the check depends on what the query
        // writes.
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
        System()->getOutput(&output);
        EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
        EXPECT_NE(manager->GetSoundManager(), nullptr) << "every later step still runs";
        ClearFaults();
    }
    // Pairs the mode the simulated driver reports with the mode stored in the settings, and gives
    // the mode the system should end up in.
    struct SpeakerCase
    {
        FMOD_SPEAKERMODE panel;
        int requested;
        bool failOnce;
        FMOD_SPEAKERMODE expected;
        size_t warnings;
    };
    // A stored 5 on a stereo driver is reduced to stereo, and on a 5.1 driver it is kept. A stored
    // 7 on stereo selects the matrix mode. These reductions log nothing; the warning belongs to
    // the last row, where the library refuses the mode once.
    const SpeakerCase speakers[] = {
        {FMOD_SPEAKERMODE_STEREO, 5, false, FMOD_SPEAKERMODE_STEREO, 0},
        {FMOD_SPEAKERMODE_5POINT1, 5, false, FMOD_SPEAKERMODE_5POINT1, 0},
        {FMOD_SPEAKERMODE_STEREO, 7, false, FMOD_SPEAKERMODE_STEREO_MATRIX, 0},
        {FMOD_SPEAKERMODE_5POINT1, 3, true, FMOD_SPEAKERMODE_STEREO, 1},
    };
    for (const SpeakerCase& c : speakers)
    {
        SCOPED_TRACE(c.requested);
        ClearFaults();
        SetSimulatedDrivers(1, c.panel);
        if (c.failOnce)
            ArmFault(kFaultSetSpeakerMode, FMOD_ERR_INVALID_SPEAKER_MODE, 1);
        ScopedLogCapture log;
        StartManager([&](AudioManager& m) { m.m_SpeakerMode = c.requested; });
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        System()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.expected);
        EXPECT_EQ(log.CountExact("FMOD could not set speaker mode to the one specified in the project settings. "
                                 "Falling back to stereo."),
                  c.warnings);
        EXPECT_NE(manager->GetSoundManager(), nullptr);
    }
    ClearFaults();

    struct RateCase
    {
        int requested;
        bool reject37;
        int expected;
    };
    // The rate the library runs at with default settings. It is read from a real start rather than
    // written down, because the rows below fall back to it.
    int outputRate = 0;
    {
        StartManager();
        System()->getSoftwareFormat(&outputRate, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // A stored 0 means the output's own rate and 44100 is used as it is. 4000 is not accepted and
    // gives the output rate without any armed fault. 22050 is tried, refused once by the library
    // and replaced by the output rate.
    const RateCase rates[] = {{0, false, outputRate}, {44100, false, 44100}, {4000, false, outputRate},
                              {22050, true, outputRate}};
    for (const RateCase& c : rates)
    {
        SCOPED_TRACE(c.requested);
        ClearFaults();
        // One failure only: the second attempt has to succeed. The failure table arms the same
        // fault twice to make the start fail.
        if (c.reject37)
            ArmFault(kFaultSetSoftwareFormat, FMOD_ERR_INVALID_PARAM, 1);
        StartManager([&](AudioManager& m) { m.m_SampleRate = c.requested; });
        int rate = 0;
        System()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rate, c.expected);
        // Plugins read the rate from the host state, so it must hold the rate in use and not the
        // one requested.
        EXPECT_EQ(GetAudioPluginHostState().sampleRate.load(), c.expected);
        EXPECT_NE(manager->GetSoundManager(), nullptr);
    }

    ClearFaults();
    // Fails the first init alone, so the second one, on the null output, brings the system up.
    ArmFault(kFaultInit, FMOD_ERR_OUTPUT_INIT, 1);
    ScopedLogCapture log;
    StartManager();
    EXPECT_EQ(log.CountExact("FMOD failed to initialize the output device, attempting to initialize the null output."),
              1u);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    System()->getOutput(&output);
    EXPECT_EQ(output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_NE(manager->GetSoundManager(), nullptr);
}

TEST_F(AudioManagerTest, PluginsAreToldTheRealBlockLengthWhenTheStoredOneIsZero)
{
    // With 0 the length must be read back from the system, with 512 it is the stored one. The host
    // state has to match the running system in both cases.
    for (const int stored : {0, 512})
    {
        SCOPED_TRACE(stored);
        StartManager([&](AudioManager& m) { m.m_DSPBufferSize = stored; });
        unsigned int block = 0;
        ASSERT_EQ(FMOD_OK, System()->getDSPBufferSize(&block, nullptr));
        EXPECT_NE(block, 0u);
        if (stored != 0)
        {
            EXPECT_EQ(block, unsigned(stored));
        }
        EXPECT_EQ(GetAudioPluginHostState().dspBufferLength.load(), int(block))
            << "a stored 0 means the system's own length, never a length of 0";
    }
}

TEST_F(AudioManagerTest, DisabledAudioCreatesNoSoundSystem)
{
    StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetSoundManager(), nullptr);
    // A direct call must refuse as well, not just the normal start.
    EXPECT_FALSE(manager->InitFMOD());
    // Starts at -1, so the 0 below shows that the call wrote the count.
    int count = -1;
    EXPECT_EQ(manager->RefreshPluginEffects(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manager->GetDSPClock(), 0u);
    Frame();
}

TEST_F(AudioManagerTest, ChangingARestartSettingResetsTheSystemAndTellsScriptsOtherSettingsDoNot)
{
    StartManager();
    FMOD::System* system = System();
    SoundManager* first = manager->GetSoundManager();
    manager->m_Volume = 0.5f;
    manager->m_RolloffScale = 2.0f;
    manager->m_DopplerFactor = 3.0f;
    // These three settings are applied to the running system. A reset would show up as a
    // notification or as another sound manager, and both are ruled out below.
    manager->PostLoad(0);
    EXPECT_TRUE(ConfigurationNotifications().empty());
    EXPECT_EQ(manager->GetSoundManager(), first) << "no reset";
    EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_FX_UseVolume()), 0.5f);
    float doppler = 0, distance = 0, rolloff = 0;
    System()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_FLOAT_EQ(doppler, 3.0f);
    // The distance factor has no setting here and stays at 1 while its two neighbours change.
    EXPECT_FLOAT_EQ(distance, 1.0f);
    EXPECT_FLOAT_EQ(rolloff, 2.0f);

    FakeListener listener;
    manager->AddListener(listener);
    int changes = 0;
    // Changes one setting per round, so each of the five must cause a reset by itself.
    for (auto change : std::vector<std::function<void(AudioManager&)>>{
             [](AudioManager& m) { m.m_SampleRate = 44100; }, [](AudioManager& m) { m.m_DSPBufferSize = 256; },
             [](AudioManager& m) { m.m_SpeakerMode = 1; }, [](AudioManager& m) { m.m_VirtualVoiceCount = 100; },
             [](AudioManager& m) { m.m_RealVoiceCount = 8; }})
    {
        change(*manager);
        manager->PostLoad(0);
        ++changes;
        // One more notification per round, so after the third the list is false, false, false. The
        // value false marks a settings change; the device test expects true.
        EXPECT_EQ(ConfigurationNotifications(), std::vector<bool>(size_t(changes), false));
        EXPECT_EQ(System(), system) << "the system object is kept and initialised again";
        EXPECT_NE(manager->GetSoundManager(), nullptr);
        // The volume set before the resets has to be on the group again after each one.
        EXPECT_FLOAT_EQ(Volume(manager->GetChannelGroup_FX_UseVolume()), 0.5f);
        EXPECT_EQ(listener.reapplied, changes) << "listeners put their filters back after each reset";
    }
    int software = 0;
    System()->getSoftwareChannels(&software);
    // The real voice count of the last round arrives as the library's number of software channels.
    EXPECT_EQ(software, 8);
}

namespace
{
// The handler is a plain function whose only argument is a bool, so it reaches the manager through
// this global.
AudioManager* gRecursing = nullptr;
int gHandlerCalls = 0;
// Switches between two rates so that each PostLoad finds a changed setting and resets again. With
// a fixed rate the second call would change nothing and the nesting would end by itself.
void ChangeConfigurationEveryTime(bool)
{
    ++gHandlerCalls;
    gRecursing->m_SampleRate = gRecursing->m_SampleRate == 44100 ? 22050 : 44100;
    gRecursing->PostLoad(0);
}
} // namespace

TEST_F(AudioManagerTest, AHandlerThatResetsEveryTimeIsCalledTwiceAndTheThirdNestingIsRefused)
{
    StartManager();
    gRecursing = manager;
    gHandlerCalls = 0;
    audio::SetConfigurationChangedHandlerForTests(&ChangeConfigurationEveryTime);
    ScopedLogCapture log;
    // Starts the chain: 32000 resets and calls the handler, which sets 44100; that reset calls it
    // again and 22050 is set; the third notification is refused. This gives two handler calls and
    // one log line.
    manager->m_SampleRate = 32000;
    manager->PostLoad(0);
    EXPECT_EQ(gHandlerCalls, 2);
    EXPECT_EQ(log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                        "calls have been aborted after two recursions."),
              1u);
    EXPECT_NE(manager->GetSoundManager(), nullptr);
}

TEST_F(AudioManagerTest, ADeviceListChangeSwitchesDriversOrResetsInTheSameFrameAndTellsScripts)
{
    StartManager();
    SoundManager* first = manager->GetSoundManager();
    FMOD::testing::SimulateDeviceListChange(System(), 2);
    // The device change is acted on during the frame, so nothing is expected before this call.
    Frame();
    EXPECT_EQ(ConfigurationNotifications(), std::vector<bool>{true});
    EXPECT_EQ(manager->GetSoundManager(), first) << "the switch worked: no reset";

    // Emptied so that the next check sees the second change alone.
    ConfigurationNotifications().clear();
    // The driver switch fails once, which sends the manager to a full reset. The script must still
    // get a single notification, with true and not the false of a settings reset.
    ArmFault(FMOD::testing::kFaultSetDriver, FMOD_ERR_OUTPUT_INIT, 1);
    FMOD::testing::SimulateDeviceListChange(System(), 2);
    ScopedLogCapture log;
    Frame();
    EXPECT_EQ(log.CountExact(std::string("Default audio device was changed, but the audio system failed to initialize "
                                         "it (") +
                             audio::FMODErrorText(FMOD_ERR_OUTPUT_INIT) + "). Attempting to reset sound system."),
              1u);
    EXPECT_EQ(ConfigurationNotifications(), std::vector<bool>{true}) << "the reset's notification carries the change";
    EXPECT_NE(manager->GetSoundManager(), nullptr);

    ConfigurationNotifications().clear();
    FMOD::testing::SimulateDeviceListChange(System(), 0);
    Frame();
    EXPECT_TRUE(ConfigurationNotifications().empty()) << "no driver left: nothing to switch to";
}

TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting)
{
    // Never started: the clamping works on the stored values alone and needs no sound system.
    AudioManager* m = NewObject<AudioManager>();
    made.push_back(m);
    // Puts each setting past one end of its range. The second pass further down tries the other
    // end for the speaker mode and the real voice count, which gives ranges of 1 to 7 and 1 to
    // 255.
    m->m_Volume = 2.0f;
    m->m_RolloffScale = -1.0f;
    m->m_DopplerFactor = 11.0f;
    m->m_SpeakerMode = 0;
    m->m_SampleRate = 200000;
    m->m_DSPBufferSize = -3;
    m->m_VirtualVoiceCount = 5000;
    m->m_RealVoiceCount = 0;
    m->CheckConsistency();
    EXPECT_EQ(m->m_Volume, 1.0f);
    EXPECT_EQ(m->m_RolloffScale, 0.0f);
    EXPECT_EQ(m->m_DopplerFactor, 10.0f);
    EXPECT_EQ(m->m_SpeakerMode, 1);
    EXPECT_EQ(m->m_SampleRate, 96000);
    EXPECT_EQ(m->m_DSPBufferSize, 0);
    EXPECT_EQ(m->m_VirtualVoiceCount, 4095);
    EXPECT_EQ(m->m_RealVoiceCount, 1);
    m->m_SpeakerMode = 9;
    m->m_RealVoiceCount = 300;
    m->CheckConsistency();
    EXPECT_EQ(m->m_SpeakerMode, 7);
    EXPECT_EQ(m->m_RealVoiceCount, 255);
}

TEST_F(AudioManagerTest, TheStoredSettingsHaveTheirLayoutAndReadBackInEveryForm)
{
    AudioManager* source = NewObject<AudioManager>();
    made.push_back(source);
    // Nearly all values differ from one another, so two fields stored in swapped order would be
    // noticed.
    source->m_Volume = 0.5f;
    source->m_RolloffScale = 2.0f;
    source->m_DopplerFactor = 3.0f;
    source->m_SpeakerMode = 5;
    source->m_SampleRate = 44100;
    source->m_DSPBufferSize = 1024;
    source->m_VirtualVoiceCount = 100;
    source->m_RealVoiceCount = 16;
    source->m_SpatializerPlugin = "Spatial";
    source->m_DisableAudio = true;

    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(*source);
    const std::vector<std::string> fields = ChildLayout(tree.Root());
    // One entry per field with name, type, byte size and flags, in stored order. Names with spaces
    // belong to the format as well. A string has no fixed size and shows -1.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Volume float 4 0x800", "Rolloff Scale float 4 0x0",
                                                "Doppler Factor float 4 0x0", "Default Speaker Mode int 4 0x0",
                                                "m_SampleRate int 4 0x0", "m_DSPBufferSize int 4 0x0",
                                                "m_VirtualVoiceCount int 4 0x0", "m_RealVoiceCount int 4 0x0",
                                                "m_SpatializerPlugin string -1 0xc000", "m_DisableAudio bool 1 0x4000"}));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0, &sink);
    write.TransferRoot(*source);
    write.CompleteWriting();
    // Eight values of 4 bytes make 32, then 4 for the string length, 7 letters padded to 8, and
    // the bool padded to 4: 48 bytes in total.
    ASSERT_EQ(bytes.size(), 32u + 4u + 8u + 4u);
    int32_t rate = 0;
    // The sample rate is the fifth value, after four of 4 bytes each, so it starts at byte 16.
    std::memcpy(&rate, bytes.data() + 16, 4);
    EXPECT_EQ(rate, 44100);
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 32, 4);
    // The stored length counts the letters of "Spatial" and leaves out the padding byte.
    EXPECT_EQ(length, 7u);
    // The bool follows the padded string: 32 + 4 + 8 = 44.
    EXPECT_EQ(bytes[44], 1u);

    // Runs all four combinations of the two flags, each into a new object, so a value read in one
    // round cannot hide a missing one in the next.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SCOPED_TRACE(testing::Message() << big << trees);
            AudioManager* read = NewObject<AudioManager>();
            made.push_back(read);
            ASSERT_TRUE(player_test::RoundTrip(*source, *read, big, trees));
            EXPECT_EQ(read->m_Volume, 0.5f);
            EXPECT_EQ(read->m_DopplerFactor, 3.0f);
            EXPECT_EQ(read->m_SpeakerMode, 5);
            EXPECT_EQ(read->m_SampleRate, 44100);
            EXPECT_EQ(read->m_RealVoiceCount, 16);
            EXPECT_EQ(read->m_SpatializerPlugin, "Spatial");
            EXPECT_TRUE(read->m_DisableAudio);
        }
}

TEST_F(AudioManagerTest, TheCheckerWritesTheFileLineCallAndLibraryText)
{
    ScopedLogCapture log;
    // A successful result returns true and writes nothing, which is why the list below has two
    // messages for three calls.
    EXPECT_TRUE(audio::CheckFMODResult(FMOD_OK, "Runtime/Audio/AudioManager", 10, "system->update()"));
    EXPECT_FALSE(audio::CheckFMODResult(FMOD_ERR_INVALID_HANDLE, "Runtime/Audio/AudioManager", 12, "x->stop()"));
    // A code the library does not define still has to give a readable line, with the library's
    // text for unknown errors.
    EXPECT_FALSE(audio::CheckFMODResult(FMOD_RESULT(200), "Runtime/Audio/AudioClip", 7, "y()"));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  std::string("Runtime/Audio/AudioManager(12) : Error executing x->stop() (") +
                                      FMOD_ErrorString(FMOD_ERR_INVALID_HANDLE) + ")",
                                  "Runtime/Audio/AudioClip(7) : Error executing y() (Unknown error.)"}));
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

TEST_F(AudioManagerTest, TheMemoryHooksLabelByTypeAndTheFileHooksAnswerTheLibrarysCodes)
{
    struct LabelCase
    {
        FMOD_MEMORY_TYPE type;
        MemoryLabel label;
    };
    // The label depends on the exact type in the low bits. 0x10004 still counts as 4 because the
    // high bit is ignored, while 3 combines two types, matches neither and gets the general label.
    for (const LabelCase& c : {LabelCase{0, kMemLabelFMOD}, LabelCase{1, kMemLabelFMODStream},
                               LabelCase{2, kMemLabelFMODStream}, LabelCase{4, kMemLabelFMODSample},
                               LabelCase{8, kMemLabelFMODExtraDSP}, LabelCase{0x10004, kMemLabelFMODSample},
                               LabelCase{3, kMemLabelFMOD}, LabelCase{16, kMemLabelFMOD}})
        EXPECT_EQ(audio::FMODMemoryLabel(c.type), c.label) << c.type;
    void* block = audio::FMODMemoryAlloc(100, FMOD_MEMORY_SAMPLEDATA);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    // Growing the block from 100 to 5000 bytes may move it, so the pointer is replaced and its
    // 16-byte alignment checked again.
    block = audio::FMODMemoryRealloc(block, 5000, FMOD_MEMORY_SAMPLEDATA);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    audio::FMODMemoryFree(block, FMOD_MEMORY_SAMPLEDATA);

    unsigned int size = 0;
    void* handle = nullptr;
    EXPECT_EQ(audio::FMODFileOpen((folder + "/missing.wav").c_str(), &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    const std::string path = WriteFile("ten.bin", std::vector<uint8_t>(10, 7));
    ASSERT_EQ(audio::FMODFileOpen(path.c_str(), &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    uint8_t buffer[16] = {};
    unsigned int read = 0;
    // From offset 4 a read of 4 bytes ends at 8. The next one asks for 16, but the file has 10
    // bytes, so it delivers 2 and reports the end of the file.
    EXPECT_EQ(audio::FMODFileSeek(handle, 4, nullptr), FMOD_OK);
    EXPECT_EQ(audio::FMODFileRead(handle, buffer, 4, &read, nullptr), FMOD_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(audio::FMODFileRead(handle, buffer, 16, &read, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(audio::FMODFileClose(handle, nullptr), FMOD_OK);
    // A null handle gets an error code instead of a crash: closing answers with the bad-file code,
    // reading and seeking with the invalid-handle code.
    EXPECT_EQ(audio::FMODFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(audio::FMODFileRead(nullptr, buffer, 1, &read, nullptr), FMOD_ERR_INVALID_FILE_HANDLE);
    EXPECT_EQ(audio::FMODFileSeek(nullptr, 0, nullptr), FMOD_ERR_INVALID_FILE_HANDLE);
}

using AudioManagerDeathTest = AudioManagerTest;

TEST_F(AudioManagerDeathTest, SoundOperationsHaltOffTheMainThreadAndStuckLoopsEndTheProcess)
{
    // This style runs the test program anew for each death check instead of continuing in a forked
    // copy, which matters because the first check starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the console's lines, where the death test reads
            std::thread other([] { audio::AssertIsMainThread("void SoundManager::Update()"); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
    // Stops the clock at 15.5, so the start time passed in decides the result: 0.5 gives 15
    // seconds and 0.0 gives 15.5.
    audio::SetLoopGuardClockForTests([] { return 15.5; });
    // Runs in the test process itself, so counting exactly 15 seconds as stuck would end the whole
    // test program here.
    audio::CheckStuckInLoop(0.5, "Runtime/Audio/sound/SoundManager", 9); // exactly 15 s: not stuck
    // Asks for an orderly exit with code 1, where the thread check above accepts any abnormal end
    // with the right message.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            audio::CheckStuckInLoop(0.0, "Runtime/Audio/sound/SoundManager", 42);
        },
        testing::ExitedWithCode(1),
                "Stuck in loop at Runtime/Audio/sound/SoundManager line 42");
}
