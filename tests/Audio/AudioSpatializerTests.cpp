// A spatializing audio source with a spatializer plugin registered: its unit
// on the dry group, the values and transforms it hands the plugin every
// frame, the plugin's distance attenuation replacing the rolloff gain, and
// the unit released when spatializing stops or the source goes away.
#include "Runtime/Audio/Audio.h"
#include "Runtime/Audio/internal/AudioPluginEffect.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <algorithm>
#include <cstring>

using namespace audio_test;
using velto::test::ScopedLogCapture;

namespace
{
// A fake plugin made of plain functions is offered to the audio manager through replaced service
// tables. The plugin callbacks carry no pointer to the test, so their counters, last arguments and
// chosen answers live in globals that SetUp resets. A test plays a source and runs a frame; the
// source then creates its unit, and Create hangs the attenuation callback on the unit's
// spatializer data. Results are read from those globals, from that data, from the channel's volume
// or from the mixed output.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

int gCreated = 0;
int gReleased = 0;
int gAttenuationResult = 0; // what the attenuation callback returns
float gAttenuationGain = 0.25f;
float gSeenDistance = -1.0f;
float gSeenGain = -1.0f;
AudioPluginEffectDefinition gDefinition{};
// The query hands out an array of definition pointers, so the single definition needs this array
// around it.
AudioPluginEffectDefinition* gDefinitions[1] = {&gDefinition};

// Writes its gain even when it reports failure, so a caller that ignored the return code would be
// caught using 0.25 in place of the rolloff gain.
int Attenuate(AudioPluginEffectState*, float* result, float distance, float gain)
{
    gSeenDistance = distance;
    gSeenGain = gain;
    *result = gAttenuationGain;
    return gAttenuationResult;
}
int Create(AudioPluginEffectState* state)
{
    ++gCreated;
    // The callback field is an untyped pointer, so the compiler does not check the signature:
    // Attenuate has to match what the caller casts it back to. A state without spatializer data
    // gets no callback.
    if (state->spatializerdata != nullptr)
        state->spatializerdata->distanceattenuationcallback = reinterpret_cast<void*>(&Attenuate);
    return 0;
}
int Release(AudioPluginEffectState*)
{
    ++gReleased;
    return 0;
}
// Copies frames times output channels, so 1024 stereo frames are 2048 floats. The input channel
// count is ignored, which needs an input at least as wide as the output. As nothing is panned
// here, a left-right difference in the mix must come from elsewhere.
int PassThrough(AudioPluginEffectState*, float* in, float* out, unsigned int length, int, int outChannels)
{
    std::copy(in, in + length * unsigned(outChannels), out);
    return 0;
}
int PluginCount()
{
    return 1;
}
int PluginDefinitions(int index, AudioEffectDefinition*** out)
{
    // For another index the output pointer stays unset, and the count of 0 tells the caller not to
    // read it.
    if (index != 0)
        return 0;
    *out = reinterpret_cast<AudioEffectDefinition**>(gDefinitions);
    return 1;
}

class AudioSpatializerTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        gClock = GameClock();
        gClock.deltaTime = 0.1f;
        player.Override().getGameClock = &TestClock;
        audioPlayer.Override().getNativePluginCount = &PluginCount;
        audioPlayer.Override().getNativeAudioEffectDefinitions = &PluginDefinitions;
        gCreated = gReleased = 0;
        gAttenuationResult = 0;
        gAttenuationGain = 0.25f;
        gSeenDistance = gSeenGain = -1.0f;
        // The definition is a global, so it is rebuilt to keep one test's changes from the next.
        // Being zeroed, it also leaves the name terminated after the bounded copy below.
        gDefinition = AudioPluginEffectDefinition{};
        gDefinition.structsize = sizeof(gDefinition);
        gDefinition.paramstructsize = sizeof(AudioPluginParameterDefinition);
        gDefinition.flags = kAudioPluginFlagSpatializer;
        std::strncpy(gDefinition.name, "Spatial", sizeof(gDefinition.name) - 1);
        gDefinition.create = &Create;
        gDefinition.release = &Release;
        gDefinition.process = &PassThrough;
        // Has to equal the name in the definition, as the plugin is looked up by it.
        manager->m_SpatializerPlugin = "Spatial";
    }
    void TearDown() override
    {
        // The fixture is torn down first, while the replaced clock and plugin queries are still in
        // place; the real tables return afterwards.
        AudioSourceTest::TearDown();
        player.Restore();
        audioPlayer.Restore();
    }
    AudioPluginEffect* Plugin() { return manager->FindSpatializerPlugin(); }
    AudioSource& SpatialSource(const Vector3f& position)
    {
        // A constant signal makes the measured level follow the gain directly. Looping keeps the
        // source sounding however many blocks a test mixes.
        AudioClip* clip = LoadedClip("dc.wav", ConstantWav(48000 * 4));
        AudioSource& source = MakeSource("spatial", clip, position);
        source.SetLoop(true);
        source.SetSpatialize(true);
        return source;
    }
    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    velto::test::ScopedServiceTable<AudioPlayerQueries> audioPlayer;
};
} // namespace

TEST_F(AudioSpatializerTest, APlayingSourceHandsItsSettingsAndTransformsToThePluginEveryFrame)
{
    MakeListener("ear", Vector3f(5, 0, 0));
    AudioSource& source = SpatialSource(Vector3f(0, 0, 10));
    source.SetSpatialBlend(0.75f);
    source.SetPan2D(0.4f);
    // A curve with a single key has the same value at all distances, so the expected numbers do
    // not depend on where the source stands.
    const Keyframe spread(0.0f, 0.5f), reverb(0.0f, 0.5f);
    source.GetCustomCurve(AudioSource::kSpreadCurve).Assign(&spread, &spread + 1);
    source.GetCustomCurve(AudioSource::kReverbZoneMixCurve).Assign(&reverb, &reverb + 1);
    source.Play();
    Frame();

    ASSERT_NE(source.GetSpatializerDSP(), nullptr);
    EXPECT_EQ(gCreated, 1);
    FMOD::DSP* head = nullptr;
    FMOD::DSP* below = nullptr;
    ASSERT_EQ(FMOD_OK, source.GetDryGroup()->getDSPHead(&head));
    // The head is the group's own end of the chain; its first input is the unit placed directly
    // below it.
    ASSERT_EQ(FMOD_OK, head->getInput(0, &below));
    EXPECT_EQ(below, source.GetSpatializerDSP()) << "the unit sits on the dry group";
    // Kept across the later frames without asking again: the source updates this same block in
    // place.
    const AudioPluginSpatializerData* data = source.GetSpatializerData();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->spatialblend, 0.75f);
    // The curve holds a fraction of a full circle: 0.5 × 360 = 180.
    EXPECT_FLOAT_EQ(data->spread, 180.0f) << "degrees";
    EXPECT_FLOAT_EQ(data->stereopan, 0.4f);
    EXPECT_FLOAT_EQ(data->reverbzonemix, 0.5f);
    // Elements 12 to 14 hold the translation. The source's matrix carries its position, while the
    // listener's is the inverse, so an ear at x = 5 shows -5.
    EXPECT_FLOAT_EQ(data->sourcematrix[14], 10.0f) << "local-to-world translation";
    EXPECT_FLOAT_EQ(data->listenermatrix[12], -5.0f) << "the listener's world-to-local";

    // The next frames follow the source, and its changed settings.
    source.GetGameObject().GetTransform().SetPosition(Vector3f(0, 3, 20));
    source.SetPan2D(-2.0f);
    source.SetSpatialBlend(0.25f);
    Frame();
    EXPECT_FLOAT_EQ(data->sourcematrix[13], 3.0f);
    EXPECT_FLOAT_EQ(data->sourcematrix[14], 20.0f);
    EXPECT_FLOAT_EQ(data->stereopan, -1.0f) << "clamped";
    EXPECT_FLOAT_EQ(data->spatialblend, 0.25f);
    // The bypass overrides the curve, which still gives 0.5.
    source.SetBypassReverbZones(true);
    Frame();
    EXPECT_FLOAT_EQ(data->reverbzonemix, 0.0f);
    EXPECT_EQ(gCreated, 1) << "one unit for the source's life";
}

TEST_F(AudioSpatializerTest, WithoutAListenerBothMatricesAreTheSourcesTransform)
{
    AudioSource& source = SpatialSource(Vector3f(2, 0, 0));
    source.Play();
    Frame();
    const AudioPluginSpatializerData* data = source.GetSpatializerData();
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->sourcematrix[12], 2.0f);
    // Both are local-to-world here; an inverse in the second would show -2 at element 12.
    EXPECT_TRUE(std::equal(data->sourcematrix, data->sourcematrix + 16, data->listenermatrix));
}

TEST_F(AudioSpatializerTest, ThePluginPansSoTheSoundSystemsOwnPanningStaysNeutral)
{
    MakeListener("ear");
    AudioSource& right = SpatialSource(Vector3f(3, 0, 0));
    right.SetPan2D(1.0f);
    right.Play();
    Frame();
    // Measuring starts at the second block, leaving out the first one mixed after the start.
    const Levels levels = MeasureLevels(MixCapture(4), block);
    // Without this, two silent channels would pass the comparison below.
    EXPECT_GT(levels.left, 0.01f);
    EXPECT_NEAR(levels.left, levels.right, levels.left * 0.01f) << "no pan from position or Pan2D";

    // Without spatializing the same source is heard on its side.
    right.SetSpatialize(false);
    EXPECT_EQ(right.GetSpatializerDSP(), nullptr);
    Frame();
    // One block is mixed and dropped so that the change of panning is not measured.
    MixCapture(1);
    const Levels plain = MeasureLevels(MixCapture(4), block);
    EXPECT_GT(plain.right, plain.left * 2.0f);
}

TEST_F(AudioSpatializerTest, ThePluginsDistanceAttenuationReplacesTheRolloffGainWhenItSucceeds)
{
    MakeListener("ear");
    AudioSource& source = SpatialSource(Vector3f(0, 0, 10)); // logarithmic rolloff, min 1: 0.1 at 10
    source.SetVolume(0.8f);
    source.Play();
    Frame();
    ASSERT_NE(source.GetSpatializerDSP(), nullptr);
    struct Case
    {
        int callbackResult;
        float blend;
        float attenuation; // what GetAttenuation answers
        float volume;      // the channel's volume: 0.8 × (1 + (attenuation − 1) × blend)
    };
    // With the callback's 0.25 and a blend of 0.5 the volume is 0.8 × (1 - 0.75 × 0.5) = 0.5. When
    // the callback fails, the rolloff's 0.1 gives 0.08. At blend 0 the attenuation is still
    // answered as 0.25 but leaves the volume at 0.8.
    const Case cases[] = {{0, 1.0f, 0.25f, 0.2f}, {0, 0.5f, 0.25f, 0.5f}, {1, 1.0f, 0.1f, 0.08f}, {0, 0.0f, 0.25f, 0.8f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.callbackResult << " blend " << c.blend);
        gAttenuationResult = c.callbackResult;
        source.SetSpatialBlend(c.blend);
        // Called directly, so each case takes effect without another frame.
        source.UpdateChannels3D();
        EXPECT_NEAR(source.GetAttenuation(), c.attenuation, 1e-5f);
        EXPECT_FLOAT_EQ(gSeenDistance, 10.0f);
        EXPECT_NEAR(gSeenGain, 0.1f, 1e-5f) << "the callback gets the rolloff gain";
        EXPECT_NEAR(source.GetChannel()->m_Volume, c.volume, 1e-5f);
    }
}

TEST_F(AudioSpatializerTest, TurningSpatializingOffOrDestroyingTheSourceReleasesTheUnit)
{
    MakeListener("ear");
    AudioSource& source = SpatialSource(Vector3f(0, 0, 4));
    source.Play();
    Frame();
    ASSERT_NE(Plugin(), nullptr);
    EXPECT_EQ(Plugin()->GetLiveInstanceCount(), 1);

    source.SetSpatialize(false);
    EXPECT_EQ(source.GetSpatializerDSP(), nullptr);
    EXPECT_EQ(source.GetSpatializerData(), nullptr);
    // The release happens inside the setter; no frame runs in between.
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(Plugin()->GetLiveInstanceCount(), 0);
    source.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(source.GetChannel()->m_Volume, 0.5f) << "no attenuation applied without the unit";

    source.SetSpatialize(true);
    EXPECT_NE(source.GetSpatializerDSP(), nullptr);
    // The old unit is not revived: turning spatializing on again creates a second one.
    EXPECT_EQ(gCreated, 2);
    source.SetSpatialize(true);
    source.ApplyParameters();
    EXPECT_EQ(gCreated, 2) << "asking again keeps the unit";

    Velto::GameObject* go = &source.GetGameObject();
    // The list holds plain pointers, so the entry is taken out before the object is destroyed;
    // otherwise TearDown would find a dangling one.
    gameObjects.erase(std::find(gameObjects.begin(), gameObjects.end(), go));
    DestroyObjectImmediate(go, true);
    EXPECT_EQ(gReleased, 2);
    EXPECT_EQ(Plugin()->GetLiveInstanceCount(), 0);
}

TEST_F(AudioSpatializerTest, WithoutTheNamedPluginTheSourceWarnsAndPansAsUsual)
{
    // Replaces the name from SetUp while the plugin stays registered, so the lookup fails on the
    // name alone.
    manager->m_SpatializerPlugin = "Elsewhere";
    MakeListener("ear");
    AudioSource& source = SpatialSource(Vector3f(3, 0, 0));
    source.SetPan2D(1.0f);
    // Opened before Play, so a warning from either Play or the frame is caught.
    ScopedLogCapture log;
    source.Play();
    Frame();
    EXPECT_TRUE(log.Contains("Failed to initialize spatializer. No plugin has been selected."));
    EXPECT_EQ(source.GetSpatializerDSP(), nullptr);
    EXPECT_EQ(gCreated, 0);
    const Levels levels = MeasureLevels(MixCapture(4), block);
    // The same bound as for a source with spatializing turned off: the failed lookup leaves
    // ordinary panning at work.
    EXPECT_GT(levels.right, levels.left * 2.0f);
}
