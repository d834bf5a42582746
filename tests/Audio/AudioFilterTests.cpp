// Script audio filters: a script with OnAudioFilterRead gets a unit whose
// mixer callback runs the script over the shared sample arrays, and the
// arrays follow the sound system's block size.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/internal/AudioManagerHooks.h"
#include "Runtime/Mono/FeatureServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/CallbackArray.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Audio/AudioTestSupport.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

using namespace audio_test;

namespace filtertest
{
// What the filter scripts saw last, read by the tests after mixing.
std::atomic<int> gCalls{0};
// Counts samples, not frames: 512 frames in 2 channels give 1024.
std::atomic<int> gLastLength{0};
std::atomic<int> gLastChannels{0};
// Latches: one call off the main thread keeps it true until SetUp clears it, so a later call on
// the main thread cannot hide it.
std::atomic<bool> gOffMainThread{false};
// SetUp turns this on, so a Thrower raises unless the test turns it off first.
std::atomic<bool> gThrow{false};

struct Halver : VeltoEngine::MonoBehaviour
{
    void OnAudioFilterRead(ambrel::ArrayOf<float>* data, int32_t channels)
    {
        gLastLength = int(data->length);
        gLastChannels = channels;
        gOffMainThread = gOffMainThread || !IsMainThread();
        for (float& v : *data)
            v *= 0.5f;
        // Goes up after the samples are written, so a test that sees the count rise knows that a
        // call got through its loop.
        ++gCalls;
    }
};

// Overwrites its input, which makes the expected output 0.25 whatever plays. The threaded test
// uses it as a signal with no source at all.
struct Constant : VeltoEngine::MonoBehaviour
{
    void OnAudioFilterRead(ambrel::ArrayOf<float>* data, int32_t)
    {
        for (float& v : *data)
            v = 0.25f;
        ++gCalls;
    }
};

struct Thrower : VeltoEngine::MonoBehaviour
{
    void OnAudioFilterRead(ambrel::ArrayOf<float>* data, int32_t)
    {
        for (float& v : *data)
            v = 0.75f; // reaches the output only from a block that did not throw
        // Counted before the raise, so a call that throws is counted as well.
        ++gCalls;
        if (gThrow)
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "filter"));
    }
};

// Has a script method, but not OnAudioFilterRead, for the case where no unit may be handed out.
struct Silent : VeltoEngine::MonoBehaviour
{
    void Update() {}
};
} // namespace filtertest

AMBREL_MANAGED_NAME(filtertest::Halver, "AudioTests", "Halver")
AMBREL_MANAGED_NAME(filtertest::Constant, "AudioTests", "Constant")
AMBREL_MANAGED_NAME(filtertest::Thrower, "AudioTests", "Thrower")
AMBREL_MANAGED_NAME(filtertest::Silent, "AudioTests", "Silent")

AMBREL_REGISTER(AudioFilterTestClasses)
{
    using namespace ambrel;
    using namespace filtertest;
    // Must be spelled as in SetUp, which opens the assembly, and as in the FindScriptingClass
    // calls, or the tests would not find their classes.
    const char* dll = "Assembly - AudioTests.dll";
    // The name given to Method is what makes a class a filter script: Silent registers Update
    // alone and gets no unit.
    DefineClass<Halver>(dll, "AudioTests", "Halver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Halver::OnAudioFilterRead>("OnAudioFilterRead");
    DefineClass<Constant>(dll, "AudioTests", "Constant")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Constant::OnAudioFilterRead>("OnAudioFilterRead");
    DefineClass<Thrower>(dll, "AudioTests", "Thrower")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Thrower::OnAudioFilterRead>("OnAudioFilterRead");
    DefineClass<Silent>(dll, "AudioTests", "Silent")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&Silent::Update>("Update");
}

namespace
{
using velto::test::ScopedLogCapture;

// Adds the scripting side and the engine modules to AudioTest. SetUp does not start the sound
// system: a test does that through StartWithClip, or through StartManager when it has to change a
// setting first.
class AudioFilterTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        monotest::StartBridgeForTests();
        // The manager tables get the addresses of images and common, so both are members and stay
        // in place until TearDown passes null instead.
        images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - AudioTests.dll"),
                  ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
        SetScriptingManagerTables(&images, &common);
        {
            // Lives for this block alone, so it does not take in log lines that a test looks for
            // later.
            objects_test::LogCapture quiet;
            FillCommonScriptingClasses(common);
        }
        RegisterModules(lists);
        // The filter service is expected once the initialize callbacks have run. If it is missing,
        // the fatal check below skips the test body, while TearDown still runs.
        lists.initialize.Invoke();
        ASSERT_NE(Service<IAudioFilters>::Get(), nullptr);
        // These globals outlive a test, so values from the previous one would leak into the checks
        // without this reset.
        filtertest::gCalls = 0;
        filtertest::gLastLength = 0;
        filtertest::gLastChannels = 0;
        filtertest::gOffMainThread = false;
        filtertest::gThrow = true;
    }
    // Takes things down in dependency order: the script objects go while the audio manager and the
    // scripting tables still exist, then the base class cleans up the audio side, then the
    // modules, and the tables last.
    void TearDown() override
    {
        // Holds IDs rather than pointers because a test may have destroyed an object itself. Such
        // an ID resolves to null and is passed over; the reallocation test leaves 60 of them
        // behind.
        for (InstanceID id : gameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go, true);
        gameObjects.clear();
        AudioTest::TearDown();
        lists.cleanup.Invoke();
        SetScriptingManagerTables(nullptr, nullptr);
    }

    // Starts the manager with its default settings and loads a clip of constant samples, so that
    // two blocks taken at different times have comparable peaks. A fatal check in here leaves only
    // this helper, not the test that called it.
    void StartWithClip()
    {
        StartManager();
        clip = MakeClip(WriteFile("long.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f)));
        clip->ReloadSound();
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        // Read back from the running system, since the tests need the sizes it really uses. MixOne
        // depends on both values.
        System()->getDSPBufferSize(&block, nullptr);
        System()->getSoftwareFormat(nullptr, nullptr, &outChannels, nullptr, nullptr, nullptr);
    }
    // Plays the clip without an AudioSource component: the fake source gets a channel, is entered
    // as its owner, and has its start queued for time 0. The Frame call lets the manager work
    // through the queue, so the clip is audible in the next mixed block.
    void Play(FakeSource& source)
    {
        source.channel = clip->CreateChannel(true, 0);
        ASSERT_TRUE(source.channel.IsValid());
        source.channel->m_Owner = &source;
        manager->SchedulePendingStart(source, 0.0);
        Frame();
    }
    // Puts the script on a game object of its own and notes the object's ID for TearDown. With
    // active false the object stays inactive, which is how a test gets a script that must not
    // receive a unit.
    MonoBehaviour* AddScript(const char* className, bool active = true)
    {
        Velto::GameObject& go = CreateGameObjectWithHideFlags("Filtered", active, 0, "Transform", nullptr);
        gameObjects.push_back(go.GetInstanceID());
        ScriptingClassPtr klass = FindScriptingClass("Assembly - AudioTests.dll", "AudioTests", className);
        EXPECT_NE(klass, nullptr) << className;
        return CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
    }
    // The filter's unit at the head of the master group.
    FMOD::DSP* AttachToMaster(MonoBehaviour& script)
    {
        // Creates the unit on the first call and returns the same one later, so a test may ask for
        // it before or after attaching it.
        FMOD::DSP* dsp = script.GetOrCreateAudioFilterDSP();
        EXPECT_NE(dsp, nullptr);
        if (dsp != nullptr)
        {
            // A unit added later processes the output of the earlier ones: Constant followed by
            // Halver gives 0.25 * 0.5 = 0.125.
            EXPECT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->addDSP(dsp));
        }
        return dsp;
    }
    // Mixes one block and returns its interleaved samples, so 512 frames in 2 channels make 1024
    // floats. Call it after StartWithClip: block and outChannels are 0 until then and the buffer
    // would have no room.
    std::vector<float> MixOne()
    {
        std::vector<float> out(size_t(block) * size_t(outChannels));
        EXPECT_EQ(FMOD_OK, FMOD::testing::MixBlocks(System(), 1, out.data()));
        return out;
    }
    // Largest absolute sample over all channels. It is 0 only when the whole block is silent,
    // which the silence checks rely on.
    static float Peak(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (float v : samples)
            peak = std::max(peak, std::abs(v));
        return peak;
    }

    // Filled once by RegisterModules. TearDown needs the same lists again for their cleanup
    // callbacks.
    ModuleCallbackLists lists;
    std::vector<ScriptingImagePtr> images;
    CommonScriptingClasses common;
    std::vector<InstanceID> gameObjects;
    AudioClip* clip = nullptr;
    // Frames in one mixed block, for a single channel.
    unsigned int block = 0;
    int outChannels = 0;
};
} // namespace

TEST_F(AudioFilterTest, AScriptWithTheMethodGetsABypassedUnitAndOthersGetNone)
{
    StartWithClip();
    MonoBehaviour* silent = AddScript("Silent");
    EXPECT_EQ(silent->GetOrCreateAudioFilterDSP(), nullptr) << "no OnAudioFilterRead";
    MonoBehaviour* inactive = AddScript("Halver", false);
    EXPECT_EQ(inactive->GetOrCreateAudioFilterDSP(), nullptr) << "inactive game object";

    MonoBehaviour* halver = AddScript("Halver");
    FMOD::DSP* dsp = halver->GetOrCreateAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(halver->GetOrCreateAudioFilterDSP(), dsp) << "one unit per script";
    EXPECT_EQ(halver->GetAudioFilterDSP(), dsp);
    EXPECT_EQ(AudioCustomFilter::FromDSP(dsp), halver->GetAudioCustomFilter());

    // The object carries one filter script, so the list must hold exactly its unit. A null object
    // has to answer false rather than crash.
    std::vector<FMOD::DSP*> dsps;
    EXPECT_TRUE(audio::GetScriptFilterDSPs(&halver->GetGameObject(), dsps, false));
    EXPECT_EQ(dsps, std::vector<FMOD::DSP*>{dsp});
    EXPECT_FALSE(audio::GetScriptFilterDSPs(nullptr, dsps, true));

    // A filter made directly is bypassed until the enable state sets it.
    AudioCustomFilter fresh(halver);
    ASSERT_NE(fresh.GetDSP(), nullptr);
    // Starts with the opposite of the expected value, so a query that wrote nothing could not pass
    // the check.
    bool bypass = false;
    fresh.GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The enabled script cleared its own unit's bypass.
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // The bypass follows the enable state at once; no block has to be mixed in between.
    halver->SetEnabled(false);
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioFilterTest, WithoutTheHooksSourcesAndListenersSeeNoFilters)
{
    StartWithClip();
    MonoBehaviour* halver = AddScript("Halver");
    FMOD::DSP* dsp = halver->GetOrCreateAudioFilterDSP();
    ASSERT_NE(dsp, nullptr);
    dynamic_array<FMOD::DSP*> seen(kMemTempAlloc);
    EXPECT_TRUE(audio::GetFilterDSPs(&halver->GetGameObject(), seen, false)) << "through the registered hooks";

    // The hooks are a process-wide service. They are taken away for the four calls and put back
    // before the checks, so the results wait in locals and later tests still find the hooks.
    const AudioFilterHooks* saved = Service<const AudioFilterHooks>::Get();
    Service<const AudioFilterHooks>::Set(nullptr);
    dynamic_array<FMOD::DSP*> none(kMemTempAlloc);
    const bool any = audio::GetFilterDSPs(&halver->GetGameObject(), none, true);
    AudioSourceLink* source = audio::GetFilterSource(dsp);
    AudioListenerLink* listener = audio::GetFilterListener(dsp);
    audio::SetFilterSource(dsp, nullptr); // nothing to hold it
    Service<const AudioFilterHooks>::Set(saved);
    EXPECT_FALSE(any);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(listener, nullptr);
}

TEST_F(AudioFilterTest, AFilterOnTheMasterGroupTransformsTheMix)
{
    StartWithClip();
    FakeSource source;
    Play(source);
    // The peak without a filter is the reference. It has to be clearly above 0, since half of
    // silence is silence and the comparison below would prove nothing.
    const float plain = Peak(MixOne());
    ASSERT_GT(plain, 0.1f);

    MonoBehaviour* halver = AddScript("Halver");
    AttachToMaster(*halver);
    const float halved = Peak(MixOne());
    EXPECT_NEAR(halved, plain * 0.5f, 1e-4f);
    EXPECT_EQ(filtertest::gLastLength.load(), int(block) * filtertest::gLastChannels.load())
        << "the script sees frames x channels";
    EXPECT_GT(filtertest::gLastChannels.load(), 0);
}

// The module's hooks put a script's filter into the chain of a source on the
// same object: the source plays through it, and stopping gives it back.
TEST_F(AudioFilterTest, ASourceOnTheScriptsObjectPlaysThroughItsFilter)
{
    StartWithClip();
    // Builds a source on a new object, with or without a Halver beside it, and returns the peak of
    // one block. The object is created inactive, so script, clip and settings are in place before
    // it is activated.
    auto play = [&](bool filtered)
    {
        Velto::GameObject& go = CreateGameObjectWithHideFlags("Source", false, 0, "Transform", "AudioSource", nullptr);
        gameObjects.push_back(go.GetInstanceID());
        if (filtered)
        {
            ScriptingClassPtr klass = FindScriptingClass("Assembly - AudioTests.dll", "AudioTests", "Halver");
            AddComponent(go, kClassMonoBehaviour, klass, nullptr);
        }
        AudioSource& source = *go.QueryComponent<AudioSource>();
        // Leaves the explicit Play call as what starts the source.
        source.SetPlayOnAwake(false);
        source.SetClip(clip);
        go.Activate();
        source.Play();
        Frame();
        const float peak = Peak(MixOne());
        // Without the stop, the first source would still sound during the second run and its
        // samples would add to the filtered peak.
        source.Stop();
        Frame();
        return peak;
    };
    const float plain = play(false);
    ASSERT_GT(plain, 0.1f);
    const int before = filtertest::gCalls.load();
    const float filtered = play(true);
    EXPECT_GT(filtertest::gCalls.load(), before) << "the script ran on the source's samples";
    EXPECT_NEAR(filtered, plain * 0.5f, 1e-3f);
}

TEST_F(AudioFilterTest, DestroyingAChainedFilterLeavesItsSourcePlaying)
{
    StartWithClip();
    Velto::GameObject& go = CreateGameObjectWithHideFlags("Source", false, 0, "Transform", "AudioSource", nullptr);
    gameObjects.push_back(go.GetInstanceID());
    ScriptingClassPtr klass = FindScriptingClass("Assembly - AudioTests.dll", "AudioTests", "Halver");
    MonoBehaviour* halver = CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
    AudioSource& source = *go.QueryComponent<AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
    go.Activate();
    source.Play();
    Frame();
    ASSERT_TRUE(source.IsPlaying());
    const float filtered = Peak(MixOne());

    // The source plays its clip through the filter; it does not play the
    // filter itself, so the filter's clean-up must not stop it.
    DestroyObjectImmediate(halver, true);
    Frame();
    EXPECT_TRUE(source.IsPlaying());
    // Halver halved the earlier peak, so losing it doubles the signal: 0.25 becomes 0.5.
    EXPECT_NEAR(Peak(MixOne()), filtered * 2.0f, 1e-3f) << "the clip goes on, unfiltered";
    source.Stop();

    // Without a clip the filter is the source's sound: its clean-up stops it.
    halver = CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, klass, nullptr));
    source.SetClip(nullptr);
    source.Play();
    Frame();
    ASSERT_TRUE(source.IsPlaying());
    DestroyObjectImmediate(halver, true);
    // Checked without a Frame in between: the source has to be stopped by the destruction itself,
    // not by a later update.
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioFilterTest, ADisabledScriptOrAThrowingOneWritesSilence)
{
    StartWithClip();
    FakeSource source;
    Play(source);
    ASSERT_GT(Peak(MixOne()), 0.1f);

    MonoBehaviour* constant = AddScript("Constant");
    FMOD::DSP* dsp = AttachToMaster(*constant);
    std::vector<float> out = MixOne();
    // Minimum and maximum together show that each sample in each channel is 0.25. A peak alone
    // would miss samples left at 0.
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.25f);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.25f);

    // Disabled but still in the chain (its bypass kept off): the callback
    // runs and must not leave the previous block's samples in place.
    constant->SetEnabled(false);
    dsp->setBypass(false);
    const int calls = filtertest::gCalls;
    EXPECT_EQ(Peak(MixOne()), 0.0f);
    EXPECT_EQ(filtertest::gCalls.load(), calls) << "no script code runs for a disabled script";
    // Takes the first unit out of the chain, so Thrower is the one filter left on the master
    // group.
    ASSERT_EQ(FMOD_OK, dsp->remove());

    MonoBehaviour* thrower = AddScript("Thrower");
    AttachToMaster(*thrower);
    // The run without an exception comes first. It shows that 0.75 does reach the output, which
    // gives the 0 after the exception its meaning.
    filtertest::gThrow = false;
    EXPECT_EQ(Peak(MixOne()), 0.75f);
    filtertest::gThrow = true;
    ScopedLogCapture log;
    EXPECT_EQ(Peak(MixOne()), 0.0f) << "an exception leaves nothing of the block";
    EXPECT_GT(filtertest::gCalls.load(), calls);
    EXPECT_TRUE(log.Contains("filter"));
    EXPECT_TRUE(log.Contains("InvalidOperationException"));
}

TEST_F(AudioFilterTest, TheArraysFollowTheBlockSize)
{
    StartManager([](AudioManager& m) { m.m_DSPBufferSize = 256; });
    AudioScriptBufferManager* buffers = manager->GetScriptBufferManager();
    ASSERT_NE(buffers, nullptr);
    int outCh = 0, maxIn = 0;
    System()->getSoftwareFormat(nullptr, nullptr, &outCh, &maxIn, nullptr, nullptr);
    unsigned int length = 0;
    System()->getDSPBufferSize(&length, nullptr);
    ScriptingArrayPtr kept = buffers->GetKeptFilterArray();
    ASSERT_NE(kept, nullptr);
    // The kept array has room for the wider of output and input: 256 frames with 2 output and 6
    // input channels need 256 * 6 = 1536 samples.
    EXPECT_EQ(GetScriptingArrayLength(kept), int(length) * std::max(outCh, maxIn));
    EXPECT_EQ(GetScriptingArrayLength(buffers->GetKeptPCMArray()), 4096);
    // A request for the kept length returns the kept array itself and makes no new one.
    EXPECT_EQ(buffers->GetFilterArray(GetScriptingArrayLength(kept)), kept);
    ScriptingArrayPtr other = buffers->GetFilterArray(7);
    EXPECT_NE(other, kept);
    EXPECT_EQ(GetScriptingArrayLength(other), 7) << "a block of another size gets an array of its own";
    EXPECT_EQ(buffers->GetKeptFilterArray(), kept) << "the kept array stays";

    // The block size changes with a reset; the engine-wide callback sizes the arrays again.
    manager->m_DSPBufferSize = 512;
    manager->ReloadFMODSounds();
    System()->getDSPBufferSize(&length, nullptr);
    ASSERT_EQ(length, 512u);
    GetGlobalCallbacks().reallocateScriptBuffers.Invoke();
    // Reuses the channel counts read before the reset, because only the block size was changed.
    EXPECT_EQ(GetScriptingArrayLength(buffers->GetKeptFilterArray()), 512 * std::max(outCh, maxIn));

    buffers->Free();
    EXPECT_EQ(buffers->GetKeptFilterArray(), nullptr);
    EXPECT_EQ(buffers->GetKeptPCMArray(), nullptr);
}

TEST_F(AudioFilterTest, WithAudioDisabledNoUnitAndNoArrays)
{
    // The script and the buffer manager exist without a sound system; the unit and the two arrays
    // are what must be absent.
    StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    MonoBehaviour* halver = AddScript("Halver");
    EXPECT_EQ(halver->GetOrCreateAudioFilterDSP(), nullptr);
    AudioScriptBufferManager* buffers = manager->GetScriptBufferManager();
    EXPECT_EQ(buffers->GetKeptFilterArray(), nullptr);
    EXPECT_EQ(buffers->GetKeptPCMArray(), nullptr);
}

TEST_F(AudioFilterTest, AResetKeepsEachFiltersBypassAndGivesItAUnitAgain)
{
    StartWithClip();
    MonoBehaviour* on = AddScript("Halver");
    MonoBehaviour* off = AddScript("Constant");
    ASSERT_NE(on->GetOrCreateAudioFilterDSP(), nullptr);
    // Bypassed by hand although the script is enabled. A reset that worked the bypass out again
    // from the enable state would clear it, so this shows that the flag itself is carried over.
    off->GetOrCreateAudioFilterDSP()->setBypass(true);
    manager->ReloadFMODSounds();
    // Fetched again, since pointers from before the reset may no longer be used. GetAudioFilterDSP
    // is enough here because the reset has to supply the units without a further create call.
    FMOD::DSP* onDSP = on->GetAudioFilterDSP();
    FMOD::DSP* offDSP = off->GetAudioFilterDSP();
    ASSERT_NE(onDSP, nullptr);
    ASSERT_NE(offDSP, nullptr);
    bool bypass = true;
    onDSP->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    offDSP->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(AudioCustomFilter::FromDSP(offDSP), off->GetAudioCustomFilter());
}

TEST_F(AudioFilterTest, DestroyingTheScriptReleasesItsUnit)
{
    StartWithClip();
    FakeSource source;
    Play(source);
    MonoBehaviour* halver = AddScript("Halver");
    AttachToMaster(*halver);
    // Runs the filter once, so the unit is destroyed after real use in the mix.
    MixOne();
    DestroyObjectImmediate(&halver->GetGameObject(), true);
    gameObjects.clear();
    // Taken after the destruction. The count must then stay the same while another block is mixed.
    const int calls = filtertest::gCalls;
    EXPECT_GT(Peak(MixOne()), 0.1f) << "the mix passes unfiltered";
    EXPECT_EQ(filtertest::gCalls.load(), calls);
}

namespace
{
// Polls the condition every millisecond and gives up after 20 seconds. It tests the condition
// before the clock, so one that already holds returns at once. The steady clock keeps the limit
// independent of changes to the system time.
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

// The peak of what reaches a plain unit placed after the filters.
std::atomic<float> gObservedPeak{-1.0f};
// Records the block's peak and copies the samples on, so the unit does not alter the mix. Samples
// are interleaved: frame 3, channel 1 of 2 is index 7. Output channels without an input are
// zeroed, so 2 in and 6 out leave channels 2 to 5 silent.
FMOD_RESULT Observe(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    float peak = 0.0f;
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        peak = std::max(peak, std::abs(in[i]));
    for (unsigned int frame = 0; frame < length; ++frame)
        for (int c = 0; c < outChannels; ++c)
            out[frame * outChannels + c] = c < inChannels ? in[frame * inChannels + c] : 0.0f;
    gObservedPeak.store(peak);
    return FMOD_OK;
}

class ThreadedAudioFilterTest : public AudioFilterTest
{
protected:
    void SetUp() override
    {
        AudioFilterTest::SetUp();
        // Has to come before the test starts the manager, because the hook acts when the system is
        // created.
        audio::SetSystemCreatedHookForTests(nullptr); // the library's own mixer thread
        gObservedPeak = -1.0f;
    }
    FMOD::DSP* AddObserver()
    {
        FMOD_DSP_DESCRIPTION description;
        // Fields the test does not set must be zero for the library, not stack garbage.
        std::memset(&description, 0, sizeof(description));
        description.read = &Observe;
        FMOD::DSP* observer = nullptr;
        EXPECT_EQ(FMOD_OK, System()->createDSP(&description, &observer));
        EXPECT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->addDSP(observer));
        return observer;
    }
};
} // namespace

TEST_F(ThreadedAudioFilterTest, TheMixerThreadRunsTheScriptAndItsResultReachesTheMix)
{
    StartWithClip();
    // Makes sure the test's own thread is not the mixer's, otherwise the off-main-thread check
    // below would say nothing.
    ASSERT_FALSE(FMOD::testing::OnMixerThread(System()));
    MonoBehaviour* constant = AddScript("Constant");
    AttachToMaster(*constant);
    MonoBehaviour* halver = AddScript("Halver");
    AttachToMaster(*halver);
    FMOD::DSP* observer = AddObserver();
    // Waits instead of reading once, since the mixer may already have run blocks with only part of
    // the chain in place.
    EXPECT_TRUE(Eventually([] { return std::abs(gObservedPeak.load() - 0.125f) < 1e-6f; }))
        << "the constant signal, halved: " << gObservedPeak.load();
    EXPECT_TRUE(filtertest::gOffMainThread.load()) << "called from the mixer thread";
    EXPECT_EQ(filtertest::gLastLength.load(), int(block) * filtertest::gLastChannels.load());
    // No script owns the observer, so the test releases it itself.
    EXPECT_EQ(FMOD_OK, observer->release());
}

TEST_F(ThreadedAudioFilterTest, FiltersRunWhileTheMainThreadReallocatesCreatesDestroysAndReloads)
{
    StartWithClip();
    FakeSource source;
    Play(source);
    std::vector<MonoBehaviour*> scripts;
    for (int i = 0; i < 3; ++i)
    {
        scripts.push_back(AddScript(i % 2 == 0 ? "Halver" : "Constant"));
        AttachToMaster(*scripts.back());
    }
    AudioScriptBufferManager* buffers = manager->GetScriptBufferManager();
    for (int round = 0; round < 60; ++round)
    {
        buffers->Reallocate();
        GetGlobalCallbacks().reallocateScriptBuffers.Invoke();
        // One script goes and a new one takes its place in the chain.
        MonoBehaviour* gone = scripts[size_t(round) % scripts.size()];
        DestroyObjectImmediate(&gone->GetGameObject(), true);
        scripts[size_t(round) % scripts.size()] = AddScript(round % 2 == 0 ? "Constant" : "Halver");
        if (FMOD::DSP* dsp = scripts[size_t(round) % scripts.size()]->GetOrCreateAudioFilterDSP())
            manager->GetChannelGroup_FMODMaster()->addDSP(dsp);
        // True in rounds 19, 39 and 59. After such a reset the scripts have units again, but these
        // must be added to the master group once more.
        if (round % 20 == 19)
        {
            manager->ReloadFMODSounds();
            for (MonoBehaviour* script : scripts)
                if (FMOD::DSP* dsp = script->GetAudioFilterDSP())
                    manager->GetChannelGroup_FMODMaster()->addDSP(dsp);
        }
        // Read after this round's changes, so a higher count proves that filters still run with
        // the new arrays and units.
        const int calls = filtertest::gCalls;
        EXPECT_TRUE(Eventually([&] { return filtertest::gCalls.load() > calls; })) << "round " << round;
    }
    DestroyManager(); // the mixer stops while filters run
}

namespace
{
// What RecordStop saw at the moment of the stop: the source it was given, and whether the filter
// still had its unit then.
struct StopRecord
{
    AudioSource* source = nullptr;
    bool unitAlive = false;
};
StopRecord gStop;
AudioCustomFilter* gStoppedFilter = nullptr;
void RecordStop(AudioSource& source, FMOD::DSP*)
{
    gStop.source = &source;
    gStop.unitAlive = gStoppedFilter != nullptr && gStoppedFilter->GetDSP() != nullptr;
}
} // namespace

TEST_F(AudioFilterTest, DestroyingAScriptWhoseUnitASourcePlaysStopsTheSourceFirst)
{
    StartWithClip();
    MonoBehaviour* halver = AddScript("Halver");
    ASSERT_NE(halver->GetOrCreateAudioFilterDSP(), nullptr);
    AudioCustomFilter* filter = halver->GetAudioCustomFilter();
    // Only the address is handed back: the source's own code does the stopping.
    int sourceStandIn = 0;
    AudioSource* source = reinterpret_cast<AudioSource*>(&sourceStandIn);
    filter->SetPlayingSource(source);
    gStop = StopRecord();
    gStoppedFilter = filter;
    // Static because the service is given only its address.
    static const audio::FilterSourceStop kRecordStop{&RecordStop};
    const audio::FilterSourceStop* savedStop = Service<const audio::FilterSourceStop>::Get();
    Service<const audio::FilterSourceStop>::Set(&kRecordStop);
    DestroyObjectImmediate(&halver->GetGameObject(), true);
    gameObjects.clear();
    // The real stop function is back before the checks and before TearDown, which may need it.
    Service<const audio::FilterSourceStop>::Set(savedStop);
    // The filter went away with its script, so the pointer must not stay behind.
    gStoppedFilter = nullptr;
    EXPECT_EQ(gStop.source, source);
    EXPECT_TRUE(gStop.unitAlive) << "stopped before its unit is released";
}
