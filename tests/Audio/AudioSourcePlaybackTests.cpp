// An audio source playing through the sound system, heard in the mixed
// output: starts at the manager's update or on an exact sample, pause and
// stop, the 3D update as a source passes the listener, priorities with one
// real voice, and who holds a script filter.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <cmath>

using namespace audio_test;
using velto::test::ScopedLogCapture;

namespace
{
// File scope because the service table takes a plain function pointer, which cannot carry fixture
// state. TestClock returns the clock by value at each call, so a test that changes deltaTime
// affects the next read.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

class AudioSourcePlaybackTest : public AudioSourceTest
{
protected:
    // The base set-up comes first because it starts the manager. The clock is then reset to steps
    // of 0.1 s, so a step changed by one test does not leak into the next, and the speeds expected
    // below can be worked out from it.
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        gClock = GameClock();
        gClock.deltaTime = 0.1f;
        player.Override().getGameClock = &TestClock;
    }
    // The service table is put back before the base class destroys the game objects, so their
    // destruction runs with the original functions.
    void TearDown() override
    {
        player.Restore();
        AudioSourceTest::TearDown();
    }
    // Play position in sample frames of the sound. It is also 0 when the source has no channel, so
    // a result of 0 alone does not prove that a channel exists.
    unsigned int Position(const AudioSource& source)
    {
        unsigned int position = 0;
        SoundChannelInstance* channel = source.GetChannel().GetInstance();
        if (channel != nullptr && channel->GetFMODChannel() != nullptr)
            channel->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM);
        return position;
    }
    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
};
} // namespace

TEST_F(AudioSourcePlaybackTest, PlayStartsAtTheNextUpdatePauseResumesAndStopSilences)
{
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f));
    AudioSource& source = MakeSource("player", clip);
    source.Play();
    EXPECT_TRUE(source.IsPlaying()) << "waiting for the update counts as playing";
    EXPECT_TRUE(manager->IsStartPending(source));
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1) << "paused until the update";
    Frame();
    EXPECT_TRUE(manager->IsSourceRegistered(source));
    std::vector<float> out = MixCapture(2);
    EXPECT_EQ(FirstSoundingFrame(out), 0);
    const Levels playing = MeasureLevels(out);
    EXPECT_NEAR(playing.left, 0.5f, 0.01f) << "2D, centred";
    EXPECT_NEAR(playing.right, 0.5f, 0.01f);
    // The two blocks mixed before the update do not count: the channel was paused then, otherwise
    // this would read 4 * block.
    EXPECT_EQ(Position(source), 2 * block);

    // The listener pause holds the channel; Play resumes it where it was.
    SoundChannelInstance* channel = source.GetChannel().GetInstance();
    manager->SetListenerPause(true);
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1);
    EXPECT_TRUE(source.IsPlaying()) << "paused by the listener, not by itself";
    source.Play();
    EXPECT_EQ(source.GetChannel().GetInstance(), channel) << "resumed, not restarted";
    manager->SetListenerPause(false);
    Mix(1);
    // Two blocks from before the pause plus the one just mixed. The two mixed under the listener
    // pause left the position alone, and no Frame is needed after the pause is lifted.
    EXPECT_EQ(Position(source), 3 * block);

    // Play on a playing source restarts it from the beginning.
    source.Play();
    Frame();
    Mix(1);
    // A resumed channel would stand at 4 * block here. One block shows that the second Play began
    // again at frame 0.
    EXPECT_EQ(Position(source), block);

    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    // Stop acts at once: the channel and the registration are gone before another update runs.
    EXPECT_FALSE(source.GetChannel().IsValid());
    EXPECT_FALSE(manager->IsSourceRegistered(source));
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1);
}

TEST_F(AudioSourcePlaybackTest, ADisabledSourceOrOneWithoutClipOrFilterDoesNotPlay)
{
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(4800));
    AudioSource& disabled = MakeSource("disabled", clip);
    disabled.SetEnabled(false);
    AudioSource& empty = MakeSource("empty", nullptr);
    ScopedLogCapture log;
    disabled.Play();
    empty.Play();
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));
    EXPECT_TRUE(log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                             "audiosource (empty)."));
    EXPECT_FALSE(disabled.IsPlaying());
    EXPECT_FALSE(empty.IsPlaying());
    // An update is what makes a pending start audible, so silence is checked only after one has
    // run.
    Frame();
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1);
}

// Playing on awake: a source added with nothing to play (as a one-shot is,
// before its clip) waits without a warning; one with a clip or a generating
// script filter starts.
TEST_F(AudioSourcePlaybackTest, PlayOnAwakeStartsOnlyASourceThatHasSomethingToPlay)
{
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000));
    // Builds the object by hand because MakeSource switches play on awake off. Here the
    // component's default stays, and the clip and filter must be in place before Activate, since
    // activation is what decides whether to start.
    auto awake = [&](const char* name, AudioClip* given, bool filter) -> AudioSource&
    {
        Velto::GameObject& go = CreateGameObjectWithHideFlags(name, false, 0, "Transform", "AudioSource", nullptr);
        gameObjects.push_back(&go);
        AudioSource& source = *go.QueryComponent<AudioSource>();
        source.SetClip(given);
        if (filter)
            AddFilter(go, true);
        go.Activate();
        return source;
    };
    ScopedLogCapture log;
    AudioSource& empty = awake("one shot", nullptr, false);
    EXPECT_FALSE(log.Contains("Only custom filters can be played")) << "nothing to play is no warning";
    EXPECT_FALSE(empty.IsPlaying());
    AudioSource& withClip = awake("with clip", clip, false);
    AudioSource& withFilter = awake("with filter", nullptr, true);
    Frame();
    EXPECT_TRUE(withClip.IsPlaying());
    EXPECT_TRUE(withFilter.IsPlaying());
    EXPECT_NE(FirstSoundingFrame(MixCapture(2)), -1);

    // The clip given afterwards plays as asked.
    empty.SetClip(clip);
    empty.Play();
    Frame();
    EXPECT_TRUE(empty.IsPlaying());
    // The message part is evaluated only when the expectation fails, so Entries()[0] is not read
    // while the list is empty.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

TEST_F(AudioSourcePlaybackTest, ScheduledStartsBeginOnTheirExactSample)
{
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4));
    AudioSource& relative = MakeSource("relative", clip);
    // Moves the clock away from zero, so a start measured from zero instead of from the update
    // would not pass.
    Mix(3);
    const uint64_t now = manager->GetDSPClock();
    // Not a whole number of blocks, so a start rounded to a block boundary would miss. With blocks
    // of 1024 frames, for example, the sound has to begin at frame 2085.
    const unsigned int offset = 2 * block + 37;
    // A negative delay means that many seconds after the clock of the update that starts the
    // source, not after the call to Play.
    relative.Play(-double(offset) / rate);
    Frame();
    std::vector<float> out = MixCapture(4);
    EXPECT_EQ(FirstSoundingFrame(out), long(offset)) << "from the clock of the update";
    relative.Stop();

    // A positive delay is a time on the clock that stops while paused.
    manager->SetPlayerPause(true);
    Mix(2);
    manager->SetPlayerPause(false);
    AudioSource& absolute = MakeSource("absolute", clip);
    // The paused ticks are taken off to get a time on the pausable clock; the target lies 3 *
    // block + 5 frames ahead, again off a block boundary.
    const uint64_t at = manager->GetDSPClock() - manager->GetPausedDSPTicks() + 3 * block + 5;
    absolute.Play(double(at) / rate);
    Frame();
    // Read after Frame, so the expected frame counts from the first sample of the capture. Adding
    // the paused ticks back turns the scheduled time into a time on the running clock.
    const uint64_t mixStart = manager->GetDSPClock();
    out = MixCapture(6);
    // A silent capture gives -1, which becomes a huge unsigned number and so still fails the
    // comparison.
    EXPECT_EQ(uint64_t(FirstSoundingFrame(out)), at + manager->GetPausedDSPTicks() - mixStart);
    (void)now;
}

TEST_F(AudioSourcePlaybackTest, ASourcePassingTheListenerFadesInAndOutAndPansTowardItsSide)
{
    MakeListener("ear");
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 8, 1, 48000, 0.5f));
    struct Case
    {
        int mode;
        float gainAt10; // min 1, max 21
    };
    // Expected gain at distance 10. Mode 0 is min / distance = 1 / 10 = 0.1; mode 1 is (max -
    // distance) / (max - min) = 11 / 20 = 0.55; mode 2 reads the custom curve at 10 / 21, which
    // gives about 0.524.
    const Case cases[] = {{0, 0.1f}, {1, 0.55f}, {2, 1.0f - 10.0f / 21.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        AudioSource& source = MakeSource("passing", clip, Vector3f(-10, 0, 0));
        source.SetSpatialBlend(1.0f);
        // Each step of 5 units in 0.1 s would otherwise count as 50 units per second and change
        // the playback speed.
        source.SetDopplerLevel(0.0f);
        source.SetRolloffMode(c.mode);
        source.SetMinDistance(1.0f);
        source.SetMaxDistance(21.0f);
        // A straight line from 1 to 0: both slopes are -1, so the curve does not bend between the
        // keys and its value at t is 1 - t. Of the three modes, the expected gain of mode 2 alone
        // depends on it.
        const Keyframe line[] = {Keyframe(0.0f, 1.0f, -1.0f, -1.0f), Keyframe(1.0f, 0.0f, -1.0f, -1.0f)};
        source.GetCustomCurve(AudioSource::kRolloffCurve).Assign(line, line + 2);
        source.Play();
        Frame();
        std::vector<Levels> heard;
        for (const float x : {-10.0f, -5.0f, 0.0f, 5.0f, 10.0f})
        {
            source.GetGameObject().GetTransform().SetPosition(Vector3f(x, 0, 0));
            Frame();
            heard.push_back(MeasureLevels(MixCapture(2)));
        }
        // Left of the listener only the left channel sounds, and the reverse.
        EXPECT_NEAR(heard[0].left, 0.5f * c.gainAt10, 0.01f);
        EXPECT_NEAR(heard[0].right, 0.0f, 0.001f);
        EXPECT_NEAR(heard[4].right, 0.5f * c.gainAt10, 0.01f);
        EXPECT_NEAR(heard[4].left, 0.0f, 0.001f);
        // Distance 0 lies inside the minimum distance, and the custom curve is 1 at 0, so all
        // three modes give full gain. Centring does not lower either side: both carry the clip's
        // 0.5.
        EXPECT_NEAR(heard[2].left, 0.5f, 0.01f) << "at the listener: full and centred";
        EXPECT_NEAR(heard[2].right, 0.5f, 0.01f);
        EXPECT_GT(heard[1].left, heard[0].left) << "louder as it nears";
        EXPECT_GT(heard[3].right, heard[4].right) << "quieter as it leaves";
        EXPECT_GT(heard[1].left, heard[1].right);
        EXPECT_GT(heard[3].right, heard[3].left);
        // The source lives on until TearDown, so without Stop it would be mixed into the next
        // case.
        source.Stop();
    }
}

TEST_F(AudioSourcePlaybackTest, ASpatialBlendOfZeroIgnoresPositionAndKeepsTheStereoPan)
{
    MakeListener("ear");
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f));
    // Far to the left, where a 3D source would lean to the left channel. The pan to the right set
    // below must win.
    AudioSource& source = MakeSource("flat", clip, Vector3f(-300, 0, 0));
    source.SetPan2D(0.5f);
    source.Play();
    Frame();
    const Levels levels = MeasureLevels(MixCapture(2));
    // A pan of 0.5 to the right scales the left side by 1 - 0.5, so 0.5 becomes 0.25, and leaves
    // the right side at full level.
    EXPECT_NEAR(levels.left, 0.25f, 0.01f);
    EXPECT_NEAR(levels.right, 0.5f, 0.01f);
}

TEST_F(AudioSourcePlaybackTest, AnApproachingSourceSoundsHigherAndALeavingOneLower)
{
    MakeListener("ear");
    AudioClip* clip = LoadedClip("sine.wav", SineWav(48000 * 8, 1000.0f));
    // Counts the waves heard over three steps of four blocks each, as a measure of pitch. Counting
    // looks at the sign alone, so the volume change along the way does not matter as long as the
    // source stays audible.
    auto crossings = [&](float start, float step) {
        // Along the listener's forward axis: centred, so the left channel carries it all.
        AudioSource& source = MakeSource("moving", clip, Vector3f(0, 0, start));
        source.SetSpatialBlend(1.0f);
        source.SetRolloffMode(1);
        // Keeps the farthest start, 400 units away, inside the linear rolloff. Beyond the maximum
        // the gain would be 0 and nothing would cross zero.
        source.SetMaxDistance(1000.0f);
        source.Play();
        // The first update runs at the start position, so each later one sees a move of exactly
        // one step.
        Frame();
        int total = 0;
        for (int i = 1; i <= 3; ++i)
        {
            Transform& transform = source.GetGameObject().GetTransform();
            transform.SetPosition(transform.GetPosition() + Vector3f(0, 0, step));
            Frame();
            total += ZeroCrossings(MixCapture(4));
        }
        source.Stop();
        return float(total);
    };
    const float still = crossings(100.0f, 0.0f);
    // Guards the divisions below and keeps the count fine enough: with more than 100 crossings,
    // one more or less shifts a ratio by under 0.01, well within the tolerance of 0.03.
    ASSERT_GT(still, 100.0f);
    // 10 units in a frame of 0.1 s: 100 units per second against 340.
    EXPECT_NEAR(crossings(-400.0f, 10.0f) / still, 340.0f / 240.0f, 0.03f);
    // Moving away at 100 units per second gives 340 / (340 + 100), about 0.773; the approach above
    // gives 340 / (340 - 100), about 1.417.
    EXPECT_NEAR(crossings(100.0f, 10.0f) / still, 340.0f / 440.0f, 0.03f);
}

TEST_F(AudioSourcePlaybackTest, WithOneRealVoiceTheMostImportantSourceIsHeard)
{
    StartManager([](AudioManager& m) { m.m_RealVoiceCount = 1; });
    // SetUp read the block size from the manager it started; this one was started afterwards with
    // other settings, so the size is read again.
    System()->getDSPBufferSize(&block, nullptr);
    AudioClip* loud = LoadedClip("loud.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f));
    AudioClip* quiet = LoadedClip("quiet.wav", ConstantWav(48000 * 4, 1, 48000, 0.25f));
    AudioSource& first = MakeSource("first", loud);
    AudioSource& second = MakeSource("second", quiet);
    first.SetPriority(200);
    second.SetPriority(10);
    first.Play();
    second.Play();
    Frame();
    // The level tells which clip is heard: 0.25 is the second alone, 0.5 the first alone, and both
    // together would give 0.75.
    EXPECT_NEAR(MeasureLevels(MixCapture(2)).left, 0.25f, 0.01f) << "the lower priority value wins";
    bool virtualVoice = false;
    first.GetChannel()->GetFMODChannel()->isVirtual(&virtualVoice);
    EXPECT_TRUE(virtualVoice);
    EXPECT_TRUE(first.IsPlaying()) << "a virtual voice still plays";

    // 256 ranks behind the first source's 200. The change takes effect at the next update without
    // a new Play.
    second.SetPriority(256);
    Frame();
    EXPECT_NEAR(MeasureLevels(MixCapture(2)).left, 0.5f, 0.01f);
}

TEST_F(AudioSourcePlaybackTest, AScriptFilterStaysWithTheListenerThatTookItFirst)
{
    Velto::GameObject& go =
        CreateGameObjectWithHideFlags("both", false, 0, "Transform", "AudioListener", "AudioSource", nullptr);
    gameObjects.push_back(&go);
    AudioSource& source = *go.QueryComponent<AudioSource>();
    AudioListener& listener = *go.QueryComponent<AudioListener>();
    // Activation must not start the source, so that the listener is the one to take the filter.
    // The filter is added before Activate for the same reason.
    source.SetPlayOnAwake(false);
    source.SetClip(LoadedClip("dc.wav", ConstantWav(48000 * 4)));
    FMOD::DSP* dsp = AddFilter(go);
    go.Activate();
    ASSERT_EQ(Filters().holders[dsp].listener, &listener);

    FMOD::DSP* listenerHead = nullptr;
    manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&listenerHead);
    // The node the filter feeds in the mixing graph, or null when it is not connected. It is asked
    // for anew each time because Play and Stop may rewire the graph.
    auto output = [&] {
        int outputs = 0;
        dsp->getNumOutputs(&outputs);
        FMOD::DSP* out = nullptr;
        if (outputs > 0)
            dsp->getOutput(0, &out);
        return out;
    };
    ASSERT_EQ(output(), listenerHead);

    source.Play();
    Frame();
    EXPECT_EQ(Filters().holders[dsp].source, nullptr) << "the source leaves the listener's filter alone";
    EXPECT_EQ(output(), listenerHead);
    source.Stop();
    EXPECT_EQ(output(), listenerHead) << "stopping the source does not take the filter out";
    EXPECT_EQ(Filters().holders[dsp].listener, &listener);
}

TEST_F(AudioSourcePlaybackTest, AScriptFilterStaysWithTheSourceThatTookItFirst)
{
    AudioSource& source = MakeSource("source first", LoadedClip("dc.wav", ConstantWav(48000 * 4)));
    Velto::GameObject& go = source.GetGameObject();
    FMOD::DSP* dsp = AddFilter(go);
    source.Play();
    Frame();
    // Playing is what makes the source take the filter. The listener is added later, so it finds
    // the filter already held.
    ASSERT_EQ(Filters().holders[dsp].source, &source);
    FMOD::DSP* wetHead = nullptr;
    source.GetWetGroup()->getDSPHead(&wetHead);
    FMOD::DSP* out = nullptr;
    dsp->getOutput(0, &out);
    ASSERT_EQ(out, wetHead);

    AddComponent(go, kClassAudioListener, nullptr, nullptr);
    AudioListener& listener = *go.QueryComponent<AudioListener>();
    listener.AttachScriptFilters();
    EXPECT_EQ(Filters().holders[dsp].listener, nullptr);
    // Cleared first, so a filter that has lost its connection cannot pass with the pointer left
    // from the earlier query.
    out = nullptr;
    dsp->getOutput(0, &out);
    EXPECT_EQ(out, wetHead) << "the listener leaves the source's filter alone";

    source.Stop();
    EXPECT_EQ(Filters().holders[dsp].source, nullptr) << "let go at stop";
    // Starts at -1 so that a query which fails without writing the count does not look like a
    // filter with no outputs.
    int outputs = -1;
    dsp->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 0);
}

TEST_F(AudioSourcePlaybackTest, ASourceWhoseChannelCannotStartDoesNotReportPlaying)
{
    // Leaves a single channel in the whole sound system, which the first source takes.
    StartManager([](AudioManager& m) { m.m_VirtualVoiceCount = 1; });
    AudioSource& first = MakeSource("first", LoadedClip("dc.wav", ConstantWav(48000 * 4)));
    first.Play();
    Frame();
    ASSERT_TRUE(first.IsPlaying());

    // Its sound loads after every channel is taken: the channel waits.
    AudioClip* clip = MakeClip(WriteFile("late.wav", ConstantWav(48000 * 4)));
    // Set before the source plays, and the clip is not loaded up front as LoadedClip would do, so
    // Play has to wait for the sound.
    clip->m_LoadInBackground = true;
    AudioSource& late = MakeSource("late", clip);
    ScopedLogCapture log;
    late.Play();
    EXPECT_TRUE(late.IsPlaying()) << "it waits for its sound";
    FMOD::testing::WaitForAsyncLoads(System());
    Frame();
    Frame();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(log.Contains("Ran out of virtual channels. Sound will not be played."));
    // A valid channel and a playing source are different things: the source keeps its channel
    // object for a later try while no channel of the sound system stands behind it.
    ASSERT_TRUE(late.GetChannel().IsValid());
    EXPECT_FALSE(late.IsPlaying()) << "no channel of the sound system plays it";

    // Once a channel is free it starts, and says so.
    first.Stop();
    Frame();
    EXPECT_TRUE(late.IsPlaying());
    EXPECT_GT(MeasureLevels(MixCapture(2)).left, 0.4f);
}

TEST_F(AudioSourcePlaybackTest, AClipLessSourcePlaysItsFirstScriptFilterAsASoundAtTheOutputRate)
{
    AudioSource& source = MakeSource("generator", nullptr);
    FMOD::DSP* dsp = AddFilter(source.GetGameObject(), true);
    source.Play();
    // The channel exists right after Play, before any update, and the filter is already held.
    ASSERT_TRUE(source.GetChannel().IsValid());
    EXPECT_EQ(Filters().holders[dsp].source, &source);
    FMOD::Channel* channel = source.GetChannel()->GetFMODChannel();
    FMOD_MODE mode = 0;
    channel->getMode(&mode);
    EXPECT_NE(mode & FMOD_3D, 0u) << "positioned like a clip's channel";
    float frequency = 0.0f;
    channel->getFrequency(&frequency);
    // The filter produces one frame for each output frame, so any other rate would resample it.
    EXPECT_EQ(frequency, float(rate));
    Frame();
    // 0.25 is the constant the generating test filter writes; no clip is involved.
    EXPECT_NEAR(MeasureLevels(MixCapture(2)).left, 0.25f, 0.01f);
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_EQ(Filters().holders[dsp].source, nullptr);
    EXPECT_EQ(FirstSoundingFrame(MixCapture(2)), -1);

    // A filter the listener holds is not played.
    AddComponent(source.GetGameObject(), kClassAudioListener, nullptr, nullptr);
    ASSERT_NE(Filters().holders[dsp].listener, nullptr);
    ScopedLogCapture log;
    source.Play();
    EXPECT_TRUE(log.Contains("GameObject has both an AudioSource and an AudioListener attached."));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourcePlaybackTest, TheListenersTurnDecidesTheSideAndItsScaleDoesNot)
{
    AudioListener& listener = MakeListener("ear");
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4, 1, 48000, 0.5f));
    AudioSource& source = MakeSource("right", clip, Vector3f(5, 0, 0));
    source.SetSpatialBlend(1.0f);
    source.SetRolloffMode(1);
    source.SetMaxDistance(100.0f);
    source.Play();
    Frame();
    const Levels ahead = MeasureLevels(MixCapture(2));
    EXPECT_GT(ahead.right, 0.4f);
    EXPECT_LT(ahead.left, 0.01f);

    Transform& ear = listener.GetGameObject().GetTransform();
    // Were the scale part of the listener's transform, the source at 5 units would seem to be at 5
    // / 4 = 1.25, and the rolloff would make it louder.
    ear.SetLocalScale(Vector3f(4, 4, 4));
    Frame();
    const Levels scaled = MeasureLevels(MixCapture(2));
    EXPECT_NEAR(scaled.right, ahead.right, 0.001f);
    EXPECT_NEAR(scaled.left, ahead.left, 0.001f);

    // A half turn about the y axis (x, y, z, w with w = 0), which puts the source on the
    // listener's left. The levels should change sides, not size.
    ear.SetRotation(Quaternionf(0, 1, 0, 0)); // turned around
    Frame();
    const Levels turned = MeasureLevels(MixCapture(2));
    EXPECT_NEAR(turned.left, ahead.right, 0.01f);
    EXPECT_LT(turned.right, 0.01f);
}

TEST_F(AudioSourcePlaybackTest, TheThreeDimensionalUpdateSendsVelocitySpreadAndReverbLevels)
{
    MakeListener("ear");
    AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4));
    AudioSource& source = MakeSource("moving", clip, Vector3f(0, 0, 10));
    source.Play();
    Frame();
    // A different step from the one of SetUp, so the velocity must come from the clock's current
    // value: 1 unit / 0.02 s = 50.
    gClock.deltaTime = 0.02f;
    source.GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 11));
    source.UpdateChannels3D();
    FMOD_VECTOR position{}, velocity{};
    source.GetChannel()->GetFMODChannel()->get3DAttributes(&position, &velocity);
    EXPECT_FLOAT_EQ(velocity.z, 50.0f) << "1 unit in 0.02 s";

    struct Case
    {
        float level;
        bool bypass;
        int room;
    };
    // Room is in hundredths of a decibel: 2000 * log10(0.5) is about -602. The ends differ: 1.1
    // maps to +1000, where the logarithm would give about 83, and 0 maps to the floor of -10000.
    // The last case repeats the level of the first, so the bypass alone accounts for the floor.
    const Case cases[] = {{1.0f, false, 0}, {0.5f, false, -602}, {1.1f, false, 1000}, {0.0f, false, -10000},
                          {1.0f, true, -10000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // With a single key the curve has the same value at any distance, so the source's position
        // plays no part in these cases.
        const Keyframe key(0.0f, c.level);
        source.GetCustomCurve(AudioSource::kReverbZoneMixCurve).Assign(&key, &key + 1);
        source.SetBypassReverbZones(c.bypass);
        source.UpdateChannels3D();
        FMOD_REVERB_CHANNELPROPERTIES props{};
        source.GetChannel()->GetFMODChannel()->getReverbProperties(&props);
        EXPECT_EQ(props.Room, c.room);
    }

    // Curves with several keys are read at distance / MaxDistance (here 11 / 22).
    source.SetMaxDistance(22.0f);
    const Keyframe spread[] = {Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)};
    source.GetCustomCurve(AudioSource::kSpreadCurve).Assign(spread, spread + 2);
    EXPECT_FLOAT_EQ(source.GetCurveValue(AudioSource::kSpreadCurve, 11.0f), 0.5f);
    // The maximum is set before and after the minimum, so that it ends at 0 even if one setter
    // limits the other. The lookup must then avoid dividing 11 by 0.
    source.SetMaxDistance(0.0f);
    source.SetMinDistance(0.0f);
    source.SetMaxDistance(0.0f);
    EXPECT_EQ(source.GetCurveValue(AudioSource::kSpreadCurve, 11.0f), 0.0f) << "MaxDistance 0: the first key";
}

TEST_F(AudioSourcePlaybackTest, TheGroupsHangBelowTheOutputTheBypassesChoose)
{
    AudioSource& source = MakeSource("routed", LoadedClip("dc.wav", ConstantWav(48000)));
    source.Play();
    FMOD::ChannelGroup* parent = nullptr;
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, source.GetWetGroup());
    source.GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager->GetChannelGroup_FX_UseVolume());

    source.SetBypassEffects(true);
    source.SetBypassListenerEffects(true);
    // Applies the two bypass flags to the groups that already exist. The dry group now skips the
    // wet group and hangs directly below the manager's group without effects.
    source.AssignGroupParents();
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, manager->GetChannelGroup_NoFX_UseVolume()) << "filters left out of the path";
    source.Stop();
    // Releases the groups, so the next Play has to create them again and reaches the call that is
    // made to fail.
    source.Cleanup();
    EXPECT_EQ(source.GetDryGroup(), nullptr);

    // A failed call is logged with its text and play goes on with what exists.
    FMOD::testing::ArmFault(FMOD::testing::kFaultCreateChannelGroup, FMOD_ERR_MEMORY);
    ScopedLogCapture log;
    source.Play();
    // Matched in two parts because the line number between them changes with the source file. The
    // second part holds the text of the failing expression, so rewording that call in AudioSource
    // breaks this test.
    EXPECT_TRUE(log.Contains("Runtime/Audio/AudioSource("));
    EXPECT_TRUE(log.Contains(
        ") : Error executing GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup) ("));
    EXPECT_EQ(source.GetDryGroup(), nullptr);
    EXPECT_NE(source.GetWetGroup(), nullptr);
}
