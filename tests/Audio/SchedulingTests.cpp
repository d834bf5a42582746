// The audio manager's frame work: pending starts turned into sample-clock
// start times, pause accounting, the registries, the rolloff gain, and the
// plugin-effect bridge with its host state.
#include "Runtime/Audio/Audio.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "core/math/AnimationCurve.h"
#include "Runtime/objects/PlayerServices.h"
#include "tests/Audio/AudioTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audio_test;
using velto::test::ScopedLogCapture;

namespace
{
// Gives each test a running manager and a loaded clip, plus the block size and output rate from
// which the expected positions are computed.
class SchedulingTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartManager();
        // 192000 frames are four seconds, long enough for sources to be still playing when their
        // positions are read.
        clip = MakeClip(WriteFile("long.wav", ConstantWav(48000 * 4)));
        clip->ReloadSound();
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        System()->getDSPBufferSize(&block, nullptr);
        System()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // A source playing the clip as sources do: created paused, started by the next update.
    void Play(FakeSource& source, double delay)
    {
        source.channel = clip->CreateChannel(true, 0);
        ASSERT_TRUE(source.channel.IsValid());
        // Links the channel back to its source; the rolloff callback finds the attenuation through
        // this pointer.
        source.channel->m_Owner = &source;
        // Just queues the request. The channel stays paused until Frame, so a test can mix between
        // asking and starting.
        manager->SchedulePendingStart(source, delay);
    }
    // Counts in PCM frames, which makes positions directly comparable with multiples of block.
    unsigned int Position(FakeSource& source)
    {
        unsigned int position = 0;
        EXPECT_EQ(FMOD_OK, source.channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM));
        return position;
    }
    uint64_t StartDelay(FakeSource& source)
    {
        unsigned int hi = 0, lo = 0;
        source.channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // The library splits the 64-bit clock into two halves. The cast must come before the
        // shift, as shifting a 32-bit value by 32 is undefined. With hi 1 and lo 5 the result is
        // 4294967301.
        return (uint64_t(hi) << 32) | lo;
    }

    AudioClip* clip = nullptr;
    unsigned int block = 0;
    int rate = 0;
};
} // namespace

TEST_F(SchedulingTest, EveryStartOfOneFrameBeginsOnTheSameSample)
{
    FakeSource first, second;
    Play(first, 0.0);
    Mix(2); // time passes between the two requests
    Play(second, 0.0);
    EXPECT_TRUE(manager->IsStartPending(first));
    // Mixing without an update shows that the passing of time alone does not start a pending
    // source.
    Mix(1);
    EXPECT_EQ(Position(first), 0u) << "paused until the update";
    Frame();
    EXPECT_TRUE(manager->IsSourceRegistered(first));
    EXPECT_FALSE(manager->IsStartPending(first));
    EXPECT_FALSE(first.scheduled) << "delay 0 sets no start time";
    EXPECT_EQ(StartDelay(first), 0u);
    EXPECT_EQ(first.updates3D, 1);
    Mix(3);
    // Both channels left the pause in the same Frame at position 0, so three blocks later each has
    // advanced by exactly three blocks, despite the two-block gap between the requests.
    EXPECT_EQ(Position(first), 3u * block);
    EXPECT_EQ(Position(first), Position(second));
}

TEST_F(SchedulingTest, DelaysBecomeDSPClockStartsThatIgnoreTimeSpentPaused)
{
    // A negative delay counts from now.
    FakeSource relative;
    // Moves the clock away from zero, so a start counted from now differs from one counted from
    // the clock's origin.
    Mix(4);
    const uint64_t now = manager->GetDSPClock();
    Play(relative, -0.05);
    Frame();
    EXPECT_TRUE(relative.scheduled);
    // At a rate of 48000 this is now + 2400. Nothing is mixed between reading the clock and Frame,
    // so the manager computes from the same value.
    const uint64_t start = now + uint64_t(0.05 * rate);
    EXPECT_EQ(StartDelay(relative), start);
    ASSERT_GT(start - now, uint64_t(block));
    // Integer division mixes as many whole blocks as fit before the start. With blocks of 1024
    // frames, 2400 / 1024 gives 2, which stops 352 frames short.
    Mix(int((start - now) / block));
    EXPECT_EQ(Position(relative), 0u) << "not before its sample";
    Mix(2);
    // What was mixed since now, less the delay. In the same example four blocks are 4096 frames,
    // and 4096 - 2400 leaves 1696 frames played.
    EXPECT_EQ(Position(relative), uint32_t(now + 2 * block + ((start - now) / block) * block - start));

    // A positive delay is a time on the clock that stops while paused.
    manager->SetPlayerPause(true);
    Mix(5);
    // If the repeat restarted the accounting, the five blocks already spent paused would be lost
    // and the total below would be 2 instead of 7.
    manager->SetPlayerPause(true); // the same value twice: nothing more
    Mix(2);
    manager->SetPlayerPause(false);
    EXPECT_EQ(manager->GetPausedDSPTicks(), 7u * block);
    FakeSource absolute;
    Play(absolute, 0.5);
    Frame();
    // The half second counts from the clock's origin and is pushed back by the paused time. With
    // 1024-frame blocks at 48000 that is 7168 + 24000 = 31168.
    EXPECT_EQ(StartDelay(absolute), 7u * block + uint64_t(0.5 * rate));
}

TEST_F(SchedulingTest, PausesPauseTheSourcesThatHeedThem)
{
    FakeSource heeds, ignores;
    ignores.flags = 1;
    Play(heeds, 0.0);
    Play(ignores, 0.0);
    Frame();
    const int before = heeds.pauseUpdates;
    struct Case
    {
        bool listener, player;
        bool heedsPaused, ignoresPaused;
    };
    // The rows cover the four combinations of the two pauses. A source with bit 0 set escapes the
    // listener pause but not the player pause. The row with both off comes last, so that the
    // repeated calls after the loop change nothing.
    for (const Case& c : {Case{true, false, true, false}, Case{false, true, true, true}, Case{true, true, true, true},
                          Case{false, false, false, false}})
    {
        manager->SetListenerPause(c.listener);
        manager->SetPlayerPause(c.player);
        EXPECT_EQ(manager->IsPaused(0), c.heedsPaused);
        EXPECT_EQ(manager->IsPaused(1), c.ignoresPaused);
        // Asks the library's channel as well as the manager, which proves that the pause was
        // pushed through to playback.
        bool paused = false;
        heeds.channel->GetFMODChannel()->getPaused(&paused);
        EXPECT_EQ(paused, c.heedsPaused);
        ignores.channel->GetFMODChannel()->getPaused(&paused);
        EXPECT_EQ(paused, c.ignoresPaused);
    }
    const int after = heeds.pauseUpdates;
    manager->SetListenerPause(false);
    manager->SetPlayerPause(false);
    EXPECT_EQ(heeds.pauseUpdates, after) << "an unchanged value does not re-apply the pause";
    EXPECT_GT(after, before);
}

TEST_F(SchedulingTest, TheNewestListenerIsActiveAndUpdatesReachListenersThenSources)
{
    EXPECT_EQ(manager->GetActiveListener(), nullptr);
    FakeListener a, b;
    manager->AddListener(a);
    manager->AddListener(b);
    EXPECT_EQ(manager->GetActiveListener(), &b);
    // Adding a listener that is already registered moves it to the front instead of entering it
    // twice. A second entry would show up below as two updates for a, and as a still being active
    // after one removal.
    manager->AddListener(a);
    EXPECT_EQ(manager->GetActiveListener(), &a);
    FakeSource source;
    Play(source, 0.0);
    Frame();
    // Fixed updates are not part of Frame, so they are requested separately.
    manager->FixedUpdate();
    EXPECT_EQ(a.behaviour->updates, 1);
    EXPECT_EQ(source.behaviour->updates, 1);
    EXPECT_EQ(source.behaviour->fixedUpdates, 1);
    manager->RemoveListener(a);
    EXPECT_EQ(manager->GetActiveListener(), &b);
    manager->RemoveSource(source);
    EXPECT_FALSE(manager->IsSourceRegistered(source));
}

TEST_F(SchedulingTest, TheRolloffCallbackAnswersTheGainOfTheChannelsSource)
{
    FakeSource source;
    source.attenuation = 0.25f;
    Play(source, 0.0);
    Frame();
    // The distance passed in does not matter here: the answer is the 0.25 of the owning source.
    // Without an owner the gain falls back to 1.
    EXPECT_FLOAT_EQ(FMODRolloffCallback(source.channel->GetFMODChannel(), 3.0f), 0.25f);
    source.channel->m_Owner = nullptr;
    EXPECT_FLOAT_EQ(FMODRolloffCallback(source.channel->GetFMODChannel(), 3.0f), 1.0f);
    source.channel->m_Owner = &source;

    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 0.0f));
    struct Case
    {
        int mode;
        float minDistance, maxDistance, distance, scale, gain;
    };
    // Mode 0 fits min / (min + scale * (distance - min)): 2 / (2 + 2 * 2) is 0.3333, and inside
    // the minimum the gain is 1. Mode 1 falls linearly, (10 - 5) / 10 = 0.5, down to 0 beyond the
    // maximum. Mode 2 reads the curve at distance / max. Equal distances in mode 1, a maximum of 0
    // in mode 2 and an unknown mode each give 1, so there is no division by zero.
    for (const Case& c : {Case{0, 1, 500, 4, 1, 0.25f}, Case{0, 1, 500, 0.5f, 1, 1.0f}, Case{0, 2, 500, 4, 2, 0.333333f},
                          Case{1, 0, 10, 5, 1, 0.5f}, Case{1, 5, 5, 5, 1, 1.0f}, Case{1, 0, 10, 20, 1, 0.0f},
                          Case{2, 1, 10, 5, 1, 0.5f}, Case{2, 1, 0, 5, 1, 1.0f}, Case{7, 1, 10, 5, 1, 1.0f}})
    {
        // The scale is not an argument of the gain function; it is taken from the manager.
        manager->m_RolloffScale = c.scale;
        AudioRolloff rolloff{c.minDistance, c.maxDistance, c.mode, &curve};
        EXPECT_NEAR(GetSourceRolloffGain(rolloff, c.distance), c.gain, 1e-4f) << c.mode << " at " << c.distance;
    }
}

namespace
{
// The plugin callbacks are plain function pointers without a context argument, so what they record
// and serve lives in globals that PluginTest::SetUp resets.
int gPluginLookups = 0;
int gProcessCalls = 0;
AudioPluginEffectState gSeen{};
AudioPluginEffectDefinition gSpatializer{};
AudioPluginEffectDefinition gFailing{};
// The order matters: lowering gDefinitionCount to 1 withdraws the refuser and keeps the
// spatializer.
AudioPluginEffectDefinition* gDefinitions[2] = {&gSpatializer, &gFailing};
int gDefinitionCount = 2;

int PluginCount()
{
    ++gPluginLookups;
    return 1;
}
int PluginDefinitions(int index, AudioEffectDefinition*** out)
{
    if (index != 0)
        return 0;
    *out = reinterpret_cast<AudioEffectDefinition**>(gDefinitions);
    return gDefinitionCount;
}
int Process(AudioPluginEffectState* state, float* in, float* out, unsigned int length, int, int outChannels)
{
    ++gProcessCalls;
    // Copied by value so that the test can look at the host state after the mix has returned.
    gSeen = *state;
    for (unsigned int i = 0; i < length * unsigned(outChannels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}
int Refuse(AudioPluginEffectState*, int, float)
{
    // Any non-zero result is a failure in the plugin's own terms; the bridge has to translate it
    // for the library.
    return 1;
}

AudioPluginEffectDefinition Definition(const char* name, uint64_t flags)
{
    // Zeroing leaves every callback null until a test sets one, and it keeps the name terminated,
    // because strncpy below stops one byte short of the end.
    AudioPluginEffectDefinition d{};
    d.structsize = sizeof(d);
    d.paramstructsize = sizeof(AudioPluginParameterDefinition);
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    return d;
}

class PluginTest : public SchedulingTest
{
protected:
    void SetUp() override
    {
        SchedulingTest::SetUp();
        audioPlayer.Override().getNativePluginCount = &PluginCount;
        audioPlayer.Override().getNativeAudioEffectDefinitions = &PluginDefinitions;
        gPluginLookups = 0;
        gProcessCalls = 0;
        gSpatializer = Definition("Spatial", kAudioPluginFlagSpatializer);
        gSpatializer.process = &Process;
        gFailing = Definition("Refuser", 0);
        gFailing.numparameters = 1;
        // Static because gFailing keeps its address after SetUp returns.
        static AudioPluginParameterDefinition parameter{};
        std::strncpy(parameter.name, "Gain", sizeof(parameter.name));
        parameter.max = 1.0f;
        parameter.defaultval = 0.5f;
        parameter.description = "how loud";
        gFailing.paramdefs = &parameter;
        gFailing.setfloatparameter = &Refuse;
        gDefinitionCount = 2;
    }
    void TearDown() override
    {
        // The manager goes while the overridden service table is still in place. The base TearDown
        // then finds no manager and skips that step.
        DestroyManager();
        audioPlayer.Restore();
        SchedulingTest::TearDown();
    }
    velto::test::ScopedServiceTable<AudioPlayerQueries> audioPlayer;
};
} // namespace

TEST_F(PluginTest, AnEmptySpatializerNameLooksNothingUpAndANamedOneIsFoundAmongTheSpatializers)
{
    EXPECT_EQ(manager->FindSpatializerPlugin(), nullptr);
    // The counter tells an early return apart from a search that found nothing.
    EXPECT_EQ(gPluginLookups, 0);
    manager->m_SpatializerPlugin = "Refuser";
    EXPECT_EQ(manager->FindSpatializerPlugin(), nullptr) << "not a spatializer";
    manager->m_SpatializerPlugin = "Spatial";
    AudioPluginEffect* spatial = manager->FindSpatializerPlugin();
    ASSERT_NE(spatial, nullptr);
    EXPECT_STREQ(spatial->GetName(), "Spatial");
    int count = 0;
    // The named searches above have already built wrappers for both definitions; appending instead
    // of reusing them would give more than 2.
    manager->RefreshPluginEffects(count);
    EXPECT_EQ(count, 2) << "a refresh keeps the wrappers it already has";
}

TEST_F(PluginTest, UnitsRunTheDefinitionsCallbacksWithTheHostStateAndARefreshDropsVanishedOnes)
{
    int count = 0;
    AudioPluginEffect** effects = manager->RefreshPluginEffects(count);
    ASSERT_EQ(count, 2);
    // Picks the wrappers by name, so the test does not depend on the order in which the manager
    // returns them.
    AudioPluginEffect* spatial = std::strcmp(effects[0]->GetName(), "Spatial") == 0 ? effects[0] : effects[1];
    AudioPluginEffect* refuser = spatial == effects[0] ? effects[1] : effects[0];

    AudioPluginSpatializerData* data = nullptr;
    FMOD::DSP* unit = spatial->CreateDSP(System(), nullptr, nullptr, &data);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(data, nullptr);
    // Samples of an identity matrix: elements 0 and 15 lie on the diagonal of a 4x4 matrix and
    // element 1 does not.
    EXPECT_EQ(data->listenermatrix[0], 1.0f);
    EXPECT_EQ(data->sourcematrix[15], 1.0f);
    EXPECT_EQ(data->sourcematrix[1], 0.0f);
    // A unit is processed only when it sits in the mixing graph, so without this step there would
    // be no process calls to count.
    ASSERT_EQ(FMOD_OK, manager->GetChannelGroup_FX_UseVolume()->addDSP(unit));
    Frame(); // publishes the flags and rate
    Mix(2);
    // One call for each mixed block.
    EXPECT_EQ(gProcessCalls, 2);
    EXPECT_EQ(gSeen.structsize, 80u);
    EXPECT_EQ(gSeen.hostapiversion, 0x10300u);
    EXPECT_EQ(gSeen.samplerate, unsigned(rate));
    EXPECT_EQ(gSeen.dspbuffersize, block);
    EXPECT_EQ(gSeen.flags & 3u, 1u) << "running, not paused";

    FMOD::DSP* refusing = refuser->CreateDSP(System(), nullptr, nullptr, nullptr);
    ASSERT_NE(refusing, nullptr);
    EXPECT_EQ(refusing->setParameter(0, 0.5f), FMOD_ERR_UNSUPPORTED) << "a plugin's 1 is the library's 80";
    float value = 0.0f;
    EXPECT_EQ(refusing->getParameter(0, &value, nullptr, 0), FMOD_OK) << "no get callback: success";
    EXPECT_EQ(refuser->GetLiveInstanceCount(), 1);

    // The refuser's definition goes away: its wrapper and units with it.
    gDefinitionCount = 1;
    // The refresh takes the refuser's units along, so refusing must not be used after this call.
    manager->RefreshPluginEffects(count);
    EXPECT_EQ(count, 1);
    void* userData = &count;
    // The surviving definition keeps its wrapper and its unit, and the count falls only when the
    // unit itself is released.
    EXPECT_EQ(spatial->GetLiveInstanceCount(), 1);
    EXPECT_EQ(FMOD_OK, unit->getUserData(&userData));
    EXPECT_NE(userData, nullptr);
    ASSERT_EQ(FMOD_OK, unit->release());
    EXPECT_EQ(spatial->GetLiveInstanceCount(), 0);
}

TEST_F(PluginTest, AUnitOutlivesItsWrapperAndADefinitionWithoutProcessCopiesNothing)
{
    AudioPluginEffectDefinition bare = Definition("Bare", 0);
    AudioPluginEffect* wrapper = new AudioPluginEffect(bare, false);
    FMOD::DSP* unit = wrapper->CreateDSP(System(), nullptr, nullptr, nullptr);
    // Deleted directly, before the unit is first used: the unit's name and its processing must not
    // depend on the wrapper.
    delete wrapper;
    ASSERT_NE(unit, nullptr);
    char name[32] = {};
    unit->getInfo(name);
    EXPECT_STREQ(name, "Bare");
    // The source's sound passes through the master group, so a unit there affects the whole
    // output.
    ASSERT_EQ(FMOD_OK, manager->GetChannelGroup_FMODMaster()->addDSP(unit));
    FakeSource source;
    Play(source, 0.0);
    Frame();
    // Room for one block of interleaved stereo.
    std::vector<float> out(size_t(block) * 2);
    ASSERT_EQ(FMOD_OK, FMOD::testing::MixBlocks(System(), 1, out.data()));
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    // Taking the unit out and mixing again is the control: the same source is now audible, so the
    // silence of the first block came from the unit and not from a source that failed to start.
    ASSERT_EQ(FMOD_OK, unit->remove());
    std::vector<float> plain(size_t(block) * 2);
    ASSERT_EQ(FMOD_OK, FMOD::testing::MixBlocks(System(), 1, plain.data()));
    float plainPeak = 0;
    for (float v : plain) plainPeak = std::max(plainPeak, std::abs(v));
    EXPECT_GT(plainPeak, 0.1f);
    EXPECT_EQ(peak, 0.0f) << "no process callback: the unit writes nothing of its own (nothing is copied)";
    EXPECT_EQ(FMOD_OK, unit->release());
}
