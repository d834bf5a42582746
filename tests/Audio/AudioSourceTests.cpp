// The audio source and the audio listener: their stored forms (with the
// conversions of old sources), the setters' limits, play/pause/stop through
// the manager's pending starts, scheduled starts on the exact sample, the 3D
// update heard in the mixed output, priorities with few real voices, and
// which of source and listener holds a script filter.
#include "Runtime/Audio/AudioFilterHooks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/PlayerServices.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <cmath>
#include <limits>

using namespace audio_test;
using velto::test::ScopedLogCapture;

namespace
{
// Sources come from the fixture or are made bare, get changed through their setters or a stored
// file, and are then checked through their getters. For a conversion, a small struct is stored
// under the audio source's class with an older version number, and that file is read into a fresh
// source. Expected rolloff values come from a helper that repeats the struct's constants, apart
// from the runtime code. Refused values are checked with log captures, which must be open before
// the setter runs. The last test is a generator that writes files from the same structs.
class AudioSourceLayoutTest : public AudioSourceTest
{
};

// A version-1 source: the clip, play-on-awake, volumes and the old rolloff.
struct SourceVersion1
{
    uint8_t enabled = 1;
    PPtr<AudioClip> clip;
    bool playOnAwake = true;
    // Gain1 repeats the volume, both limits and the factor as literals, so a change to one of
    // these has to be made there too.
    float volume = 0.8f, pitch = 1.5f, minVolume = 0.1f, maxVolume = 0.9f, rolloffFactor = 0.5f;
    bool loop = true;
    template <class T> void Transfer(T& t)
    {
        // A current source stores version 4, so the 1 is what sends the read through the
        // conversion.
        t.SetVersion(1);
        t.Transfer(enabled, "m_Enabled");
        // Alignment follows the one-byte field so that the wider field after it starts on an
        // aligned offset; the bools below are treated the same way.
        t.Align();
        t.Transfer(clip, "m_audioClip");
        t.Transfer(playOnAwake, "m_PlayOnAwake");
        t.Align();
        t.Transfer(volume, "m_Volume");
        t.Transfer(pitch, "m_Pitch");
        t.Transfer(minVolume, "m_MinVolume");
        t.Transfer(maxVolume, "m_MaxVolume");
        t.Transfer(rolloffFactor, "m_RolloffFactor");
        t.Transfer(loop, "Loop");
        t.Align();
    }
};

// A version-2 source: the current fields, curves keyed by distance.
struct SourceVersion2
{
    // Borrowed, not owned: the source must outlive this struct, and storing the struct stores
    // whatever the source holds at that moment.
    AudioSource& source;
    template <class T> void Transfer(T& t)
    {
        source.Transfer(t);
        // Has to come after the source's own Transfer, which marks the root as version 4; set
        // before it, the 2 would be overwritten and the file read as current.
        t.SetVersion(2);
    }
};

// The gain a version-1 source has at distance d, used for both the key values and the slopes. At d
// = 1.6 the divisor is 0.6 × 0.5 + 1 = 1.3 and the gain 0.8 / 1.3, about 0.615, which lies inside
// the limits.
float Gain1(float d)
{
    // m_Volume 0.8, factor 0.5, clamped to 0.1 .. 0.9.
    const float divisor = (d - 1.0f) * 0.5f + 1.0f;
    // The guard against a zero or negative divisor does not act for the distances tested: even at
    // d = 0 the divisor is 0.5, giving 1.6 before the limits.
    const float g = 0.8f * (divisor > 0.0f ? 1.0f / divisor : 1.0f);
    // At d = 0 the 1.6 is cut to 0.9; at d = 500 the 0.8 / 250.5 is raised to 0.1.
    return std::max(std::min(g, 0.9f), 0.1f);
}
} // namespace

TEST_F(AudioSourceLayoutTest, TheStoredLayoutIsVersionFourWithItsCurves)
{
    AudioSource& source = MakeSource("layout", nullptr);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(source);
    EXPECT_EQ(tree.Root()->m_Version, 4);
    // Names, types, sizes, flags and order are all compared, so moving or retyping a field fails
    // here even where writing and reading it back would still agree. The curves show -1 because
    // their size varies with their keys.
    EXPECT_EQ(ChildLayout(tree.Root()),
              (std::vector<std::string>{
                  "m_GameObject PPtr<GameObject> 12 0x10041", "m_Enabled UInt8 1 0x4101",
                  "OutputAudioMixerGroup PPtr<AudioMixerGroup> 12 0x0", "m_audioClip PPtr<AudioClip> 12 0x0",
                  "m_PlayOnAwake bool 1 0x4800", "m_Volume float 4 0x0", "m_Pitch float 4 0x0", "Loop bool 1 0x0",
                  "Mute bool 1 0x0", "Spatialize bool 1 0x4000", "Priority int 4 0x0", "DopplerLevel float 4 0x0",
                  "MinDistance float 4 0x0", "MaxDistance float 4 0x0", "Pan2D float 4 0x0", "rolloffMode int 4 0x0",
                  "BypassEffects bool 1 0x0", "BypassListenerEffects bool 1 0x0", "BypassReverbZones bool 1 0x4000",
                  "rolloffCustomCurve AnimationCurve -1 0x0", "panLevelCustomCurve AnimationCurve -1 0x0",
                  "spreadCustomCurve AnimationCurve -1 0x0", "reverbZoneMixCustomCurve AnimationCurve -1 0x0"}));

    // The listener adds no stored field of its own to the two that the source's layout also starts
    // with.
    AudioListener& listener = MakeListener("layout listener");
    TypeTree listenerTree;
    TypeTreeBuildTransfer listenerBuild(listenerTree, 0);
    listenerBuild.TransferRoot(listener);
    EXPECT_EQ(ChildLayout(listenerTree.Root()),
              (std::vector<std::string>{"m_GameObject PPtr<GameObject> 12 0x10041", "m_Enabled UInt8 1 0x4101"}));
    EXPECT_STREQ(listenerTree.Root().Type(), "AudioListener");
}

TEST_F(AudioSourceLayoutTest, EveryFieldAndCurveReadsBack)
{
    AudioClip* clip = MakeClip("");
    // The clip is given first because SetPitch looks at it: a negative pitch is refused for some
    // clips, and this one allows the -2 set below.
    AudioSource& source = MakeSource("write", clip);
    source.SetVolume(0.25f);
    source.SetPitch(-2.0f);
    source.SetLoop(true);
    source.SetMute(true);
    source.SetPriority(7);
    source.SetDopplerLevel(3.0f);
    // The minimum goes in before the maximum, since SetMaxDistance raises its value to the current
    // minimum.
    source.SetMinDistance(2.0f);
    source.SetMaxDistance(40.0f);
    source.SetPan2D(-0.5f);
    source.SetRolloffMode(1);
    source.SetBypassEffects(true);
    source.SetBypassReverbZones(true);
    // A key takes time, value, in-slope and out-slope. The lone -2 out-slope shows that slopes are
    // stored and not rebuilt from the values.
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f, 0.0f, -2.0f), Keyframe(0.5f, 0.25f), Keyframe(1.0f, 0.0f)};
    source.GetCustomCurve(AudioSource::kSpreadCurve).Assign(keys, keys + 3);
    // Four passes: both byte orders, with and without type trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SCOPED_TRACE(testing::Message() << big << trees);
            // A fresh source per pass, so that values left by an earlier pass cannot make a failed
            // read look right.
            AudioSource& read = MakeSource("read", nullptr);
            ASSERT_TRUE(player_test::RoundTrip(source, read, big, trees));
            EXPECT_EQ(read.GetVolume(), 0.25f);
            EXPECT_EQ(read.GetPitch(), -2.0f);
            EXPECT_TRUE(read.GetLoop());
            EXPECT_TRUE(read.GetMute());
            EXPECT_EQ(read.GetPriority(), 7);
            EXPECT_EQ(read.GetDopplerLevel(), 3.0f);
            EXPECT_EQ(read.GetMinDistance(), 2.0f);
            EXPECT_EQ(read.GetMaxDistance(), 40.0f);
            EXPECT_EQ(read.GetPan2D(), -0.5f);
            EXPECT_EQ(read.GetRolloffMode(), 1);
            EXPECT_FALSE(read.WasLoadedFromOlderVersion());
            const AnimationCurve& spread = read.GetCustomCurve(AudioSource::kSpreadCurve);
            ASSERT_EQ(spread.GetKeyCount(), 3);
            EXPECT_EQ(spread.GetKey(0).outSlope, -2.0f);
            EXPECT_EQ(spread.GetKey(1).time, 0.5f);
            EXPECT_EQ(spread.GetKey(1).value, 0.25f);
            // The rolloff curve was not touched and keeps its two default keys, which shows that
            // the three spread keys did not land in the wrong curve.
            EXPECT_EQ(read.GetCustomCurve(AudioSource::kRolloffCurve).GetKeyCount(), 2);
        }
}

TEST_F(AudioSourceLayoutTest, AVersionOneSourceGetsItsOldRolloffAsACustomCurve)
{
    AudioClip* clip = MakeClip("");
    SourceVersion1 old;
    old.clip = clip;
    AudioSource& read = MakeSource("v1", nullptr);
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassAudioSource, old), read));
    EXPECT_TRUE(read.WasLoadedFromOlderVersion());
    EXPECT_EQ(read.GetVolume(), 0.8f);
    EXPECT_EQ(read.GetPitch(), 1.5f);
    EXPECT_TRUE(read.GetLoop());
    // The old form has no rolloff mode field, so this value comes from the conversion and not from
    // the file.
    EXPECT_EQ(read.GetRolloffMode(), 2);
    const AnimationCurve& curve = read.GetCustomCurve(AudioSource::kRolloffCurve);
    // 0, then 0.1 doubling while below 500 (13 keys), then 500.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    // Key 0 is at distance 0 and key n, up to 13, at 0.1 × 2^(n-1): key 5 is at 1.6 and key 13 at
    // 409.6. Key 14 is the closing one at 500.
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, Gain1(0.0f));
    // Nothing lies before the first key, so its in-slope is flat, as is the out-slope of the last
    // key.
    EXPECT_EQ(curve.GetKey(0).inSlope, 0.0f);
    const Keyframe& k = curve.GetKey(5); // d = 1.6
    EXPECT_FLOAT_EQ(k.time, 1.6f);
    EXPECT_FLOAT_EQ(k.value, Gain1(1.6f));
    // Slopes are differences over a tenth of the key's distance, here 0.16, taken separately on
    // each side: about -0.252 coming in and -0.223 going out. The tolerance is wider than for the
    // values because dividing by 0.16 enlarges the rounding error.
    EXPECT_NEAR(k.inSlope, (Gain1(1.6f) - Gain1(1.44f)) / 0.16f, 1e-4f);
    EXPECT_NEAR(k.outSlope, (Gain1(1.76f) - Gain1(1.6f)) / 0.16f, 1e-4f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f) << "times stay distances";
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 0.1f);
    EXPECT_EQ(curve.GetKey(14).outSlope, 0.0f);
}

TEST_F(AudioSourceLayoutTest, AVersionTwoSourceHasItsCurveTimesDividedByTheMaximumDistance)
{
    AudioSource& source = MakeSource("v2 write", nullptr);
    // The divisor of the conversion; it is stored in the same file as the curves.
    source.SetMaxDistance(100.0f);
    // Dividing the times by 100 must multiply the slopes by 100 to keep the curve's shape: the
    // middle key goes from time 50 with slopes 0.01 and -0.02 to time 0.5 with slopes 1 and -2.
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.5f, 0.01f, -0.02f), Keyframe(100.0f, 0.0f)};
    source.GetCustomCurve(AudioSource::kRolloffCurve).Assign(keys, keys + 3);
    source.GetCustomCurve(AudioSource::kSpatialBlendCurve).Assign(keys, keys + 3);
    const Keyframe mix[] = {Keyframe(0.0f, 1.0f), Keyframe(50.0f, 0.5f)};
    source.GetCustomCurve(AudioSource::kReverbZoneMixCurve).Assign(mix, mix + 2);
    SourceVersion2 old{source};
    AudioSource& read = MakeSource("v2 read", nullptr);
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassAudioSource, old), read));
    EXPECT_TRUE(read.WasLoadedFromOlderVersion());
    for (int which : {AudioSource::kRolloffCurve, AudioSource::kSpatialBlendCurve})
    {
        const Keyframe& key = read.GetCustomCurve(which).GetKey(1);
        EXPECT_FLOAT_EQ(key.time, 0.5f);
        EXPECT_FLOAT_EQ(key.inSlope, 1.0f);
        EXPECT_FLOAT_EQ(key.outSlope, -2.0f);
        EXPECT_FLOAT_EQ(read.GetCustomCurve(which).GetKey(2).time, 1.0f);
    }
    EXPECT_EQ(read.GetCustomCurve(AudioSource::kReverbZoneMixCurve).GetKey(1).time, 50.0f)
        << "the reverb curve was already relative";
}

TEST_F(AudioSourceLayoutTest, AnOldSourceOfATwoDimensionalClipStaysTwoDimensional)
{
    AudioClip* clip = MakeClip("");
    for (const bool legacy3D : {false, true})
    {
        // The clip's flag is the one thing that differs between the two passes, so it alone
        // decides the expected blend.
        clip->m_Legacy3D = legacy3D;
        SourceVersion1 old;
        old.clip = clip;
        AudioSource& read = MakeSource("old", nullptr);
        ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassAudioSource, old), read));
        read.SetSpatialBlend(1.0f); // as a source constructed by loading has it
        read.SetClip(clip); // references to unsaved objects are not stored
        // The check is what settles the blend, so the clip and the blend of 1 must both be in
        // place before it. For the 2D clip it turns the 1 into 0; for the 3D clip it leaves it.
        read.CheckConsistency();
        EXPECT_EQ(read.GetCustomCurve(AudioSource::kSpatialBlendCurve).GetKey(0).value, legacy3D ? 1.0f : 0.0f);
    }
}

TEST_F(AudioSourceLayoutTest, DefaultsAndTheSettersLimits)
{
    // Made without a game object, so it goes into the list of made objects and not among the
    // fixture's game objects; the setters below have to work on such a source.
    AudioSource& source = *NewObject<AudioSource>();
    made.push_back(&source);
    source.Reset();
    EXPECT_TRUE(source.GetPlayOnAwake());
    EXPECT_EQ(source.GetPriority(), 128);
    EXPECT_EQ(source.GetMaxDistance(), 500.0f);
    const AnimationCurve& rolloff = source.GetCustomCurve(AudioSource::kRolloffCurve);
    ASSERT_EQ(rolloff.GetKeyCount(), 2);
    EXPECT_EQ(rolloff.GetKey(1).time, 1.0f);
    EXPECT_EQ(rolloff.GetKey(1).value, 0.0f);
    EXPECT_EQ(source.GetCustomCurve(AudioSource::kSpatialBlendCurve).GetKey(0).value, 0.0f) << "2D by default";
    EXPECT_EQ(source.GetCustomCurve(AudioSource::kReverbZoneMixCurve).GetKey(0).value, 1.0f);

    // Out-of-range values are clamped without being refused: priority to 0..256, the Doppler level
    // to 0..5.
    source.SetPriority(300);
    EXPECT_EQ(source.GetPriority(), 256);
    source.SetPriority(-4);
    EXPECT_EQ(source.GetPriority(), 0);
    source.SetDopplerLevel(-1.0f);
    EXPECT_EQ(source.GetDopplerLevel(), 0.0f);
    source.SetDopplerLevel(9.0f);
    EXPECT_EQ(source.GetDopplerLevel(), 5.0f);
    source.SetVolume(2.0f);
    EXPECT_EQ(source.GetVolume(), 1.0f);
    source.SetMinDistance(-3.0f);
    EXPECT_EQ(source.GetMinDistance(), 0.0f);
    source.SetMinDistance(1.0f);
    // A maximum below the minimum is raised to it, so 0.5 becomes 1.
    source.SetMaxDistance(0.5f);
    EXPECT_EQ(source.GetMaxDistance(), 1.0f);
    // The setter lets both distances be equal, but the check moves the maximum just above the
    // minimum. The float comparison still tells 1.000001 from 1, as they are about eight float
    // steps apart and it accepts four.
    source.CheckConsistency();
    EXPECT_FLOAT_EQ(source.GetMaxDistance(), 1.000001f);
    source.SetSpatialBlend(3.0f);
    EXPECT_EQ(source.GetCustomCurve(AudioSource::kSpatialBlendCurve).GetKey(0).value, 1.0f);

    ScopedLogCapture log;
    // A valid value first, so that the refusals below have something to leave unchanged.
    source.SetPitch(0.5f);
    source.SetPitch(std::numeric_limits<float>::infinity());
    source.SetPitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source.GetPitch(), 0.5f);
    EXPECT_TRUE(log.Contains("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"));
    EXPECT_TRUE(log.Contains("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"));

    // Streaming together with this compression format gives a clip for which a negative pitch is
    // refused.
    AudioClip* streamed = MakeClip("", kAudioClipStreaming);
    streamed->m_CompressionFormat = 1;
    source.SetClip(streamed);
    source.SetPitch(-1.0f);
    EXPECT_EQ(source.GetPitch(), 0.5f);
    EXPECT_TRUE(log.Contains("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"));
    // The same source takes -1 once its clip is replaced, so the refusal depends on the clip held
    // when the setter is called.
    source.SetClip(MakeClip(""));
    source.SetPitch(-1.0f);
    EXPECT_EQ(source.GetPitch(), -1.0f) << "a PCM clip plays backwards";
}

// A refused pitch is a warning that names the source, not an error, and
// leaves the pitch as it was.
TEST_F(AudioSourceLayoutTest, ARefusedPitchWarnsWithTheSource)
{
    AudioSource& source = *NewObject<AudioSource>();
    made.push_back(&source);
    source.Reset();
    source.SetPitch(0.5f);
    AudioClip* streamed = MakeClip("", kAudioClipStreaming);
    streamed->m_CompressionFormat = 1;
    source.SetClip(streamed);
    // Negative infinity is also a negative pitch on a clip that refuses those, yet the infinite
    // text is expected: that test has to come before the one for the sign.
    const struct
    {
        float pitch;
        const char* text;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value"},
        {-1.0f, "Attempt to set pitch to a negative value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Opened anew for each case, so that the count of one below covers this call alone.
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        source.SetPitch(c.pitch);
        EXPECT_EQ(source.GetPitch(), 0.5f);
        const std::vector<velto::test::LogEntry> entries = log.Entries();
        // Fatal on a mismatch, because the lines below index the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find(c.text), std::string::npos) << entries[0].message;
        EXPECT_EQ(entries[0].mode, kLogModeWarning);
        EXPECT_EQ(entries[0].instanceID, source.GetInstanceID());
    }
}

// Writes the seed corpus of fuzz/audio_source_transfer: a source with curves
// and a listener in their current forms (both byte orders, with and without
// type trees) and sources stored as versions 1 and 2. Run on demand:
// --gtest_also_run_disabled_tests.
TEST_F(AudioSourceLayoutTest, DISABLED_WriteTransferFuzzSeeds)
{
    // The fatal check returns from the lambda, not from the test, so after a failed open the
    // remaining seeds are still tried. Opening for writing replaces an old seed but does not
    // create the folder.
    auto save = [](const std::string& name, const dynamic_array<uint8_t>& bytes) {
        const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/audio_source_transfer/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    AudioSource& source = MakeSource("seed", nullptr);
    source.SetMaxDistance(80.0f);
    source.SetRolloffMode(2);
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f, 0.0f, -1.5f), Keyframe(0.25f, 0.4f), Keyframe(1.0f, 0.0f)};
    source.GetCustomCurve(AudioSource::kRolloffCurve).Assign(keys, keys + 3);
    // Two of the three keys, so the two assigned curves differ in length.
    source.GetCustomCurve(AudioSource::kSpatialBlendCurve).Assign(keys, keys + 2);
    AudioListener& listener = MakeListener("seed listener");
    // The element type is spelled out because the two pointers have different types and a plain
    // braced list could not be deduced.
    for (Object* object : std::initializer_list<Object*>{&source, &listener})
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                // One object per file, which gives eight files from the loops, and the two old
                // forms after them make ten.
                writer.AddObject(object, 1);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                save(std::string(object->GetClassName()) + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"),
                     bytes);
            }
    SourceVersion1 v1;
    save("AudioSource_v1", player_test::FileWithLayout(kClassAudioSource, v1));
    // Shares the source above, whose key times are already relative; a read as version 2 divides
    // them by 80 again, so 0.25 becomes 0.003125.
    SourceVersion2 v2{source};
    save("AudioSource_v2", player_test::FileWithLayout(kClassAudioSource, v2));
}
