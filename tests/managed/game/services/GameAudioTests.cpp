// The game's audio manager in a playing world with a sound system: the
// sources it builds, the volumes it applies (a switched-away track stays
// silent), the music pairs' cross-fades frame by frame, the effect pool, and
// ducking that returns the music exactly to its level.
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObject.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/SmallServices.h"
#include "tests/Audio/AudioSourceTestSupport.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace gametest;
using Game::GameAudio;

// Runs the audio manager on the base fixture's sound system and reads back volumes, clips and play
// states after calls and after single frames. NewManager puts the settings in place and adds the
// script, which builds its sources as it wakes. Each music pair has a current index: playing a new
// track moves to the other source, and the one left behind is silenced or faded.
// GameAudio::Instance and GameSettings::Instance are static, so their state outlives a single
// manager and the order of set-up matters.
class GameAudioTest : public audio_test::AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        world = std::make_unique<GameWorld>();
        // A manager left in Instance would make the new one take itself for a duplicate and go.
        GameAudio::Instance = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            const std::string file = "track" + std::to_string(i) + ".wav";
            AudioClip* clip = LoadedClip(file.c_str(), audio_test::ConstantWav(4800, 1, 48000, 0.2f));
            // Overrides the clip's length with 0.8 s; the ducking test takes its timing from this
            // value.
            clip->m_Length = 0.8f;
            clips[i] = reinterpret_cast<VE::AudioClip*>(GetOrCreateScriptingObject(clip));
        }
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: the world and its sources go while the base's sound system
        // still exists.
        GameAudio::Instance = nullptr;
        world.reset();
        AudioSourceTest::TearDown();
    }

    // A manager woken with these settings (none when music < 0).
    GameAudio* NewManager(float music = 1.0f, float sound = 1.0f)
    {
        // A negative music volume means that no settings object is created and Instance is left
        // alone.
        if (music >= 0.0f)
        {
            settings = VE::New<Game::GameSettings>();
            settings->musicVolume = music;
            settings->soundVolume = sound;
            // Must be set before the script is added, because the manager reads both volumes as it
            // wakes.
            Game::GameSettings::Instance = settings;
        }
        return world->AddScript<GameAudio>("Audio");
    }
    static ::AudioSource* Native(VE::AudioSource* source)
    {
        // Follows the managed object's cached pointer to the engine's own source, from which the
        // tests read priority, loop and rolloff mode.
        return static_cast<::AudioSource*>(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(source)));
    }
    static std::string NameOf(VE::AudioSource* source) { return Text(source->get_gameObject()->get_name()); }

    std::unique_ptr<GameWorld> world;
    Game::GameSettings* settings = nullptr;
    VE::AudioClip* clips[3] = {};
};

TEST_F(GameAudioTest, AwakeBuildsThePoolAndBothMusicPairsAndTakesTheSavedVolumes)
{
    GameAudio* audio = NewManager(0.8f, 0.6f);
    EXPECT_EQ(GameAudio::Instance, audio);
    ASSERT_EQ(audio->soundSources->length, 30u);
    ASSERT_EQ(audio->musicSources->length, 2u);
    ASSERT_EQ(audio->secondSources->length, 2u);
    EXPECT_EQ(NameOf((*audio->soundSources)[0]), "Sound0");
    EXPECT_EQ(NameOf((*audio->soundSources)[29]), "Sound29");
    EXPECT_EQ(NameOf((*audio->musicSources)[1]), "Music1");
    EXPECT_EQ(NameOf((*audio->secondSources)[0]), "SecondMusic0");
    // 30 effect sources and two pairs of music sources make 34 children.
    EXPECT_EQ(audio->get_transform()->get_childCount(), 34);
    EXPECT_FLOAT_EQ(audio->master, 1.0f);
    EXPECT_FLOAT_EQ(audio->musicVolume, 0.8f);
    for (VE::AudioSource* s : *audio->soundSources)
    {
        EXPECT_EQ(Native(s)->GetPriority(), 50);
        EXPECT_FLOAT_EQ(s->get_volume(), 0.6f);
        EXPECT_FALSE(Native(s)->GetLoop());
    }
    // Built silent; the current source of each pair takes the level.
    for (auto* pair : {audio->musicSources, audio->secondSources})
    {
        EXPECT_TRUE(Native((*pair)[0])->GetLoop());
        // Music plays at half of the music volume: 0.5 * 0.8 = 0.4 with a master volume of 1.
        EXPECT_FLOAT_EQ((*pair)[0]->get_volume(), 0.5f * 0.8f) << "current";
        EXPECT_FLOAT_EQ((*pair)[1]->get_volume(), 0.0f) << "other";
    }

    // A manager of a later scene goes; the first one stays.
    GameAudio* second = world->AddScript<GameAudio>("Audio2");
    // The duplicate is destroyed by the end of this frame; after that its managed object converts
    // to false, as a destroyed engine object does.
    world->Frame();
    EXPECT_EQ(GameAudio::Instance, audio);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(second));
}

TEST_F(GameAudioTest, LinearRolloffReachesEverySource)
{
    // Both fields are set in the callback, before waking, since the pool is built then; later
    // values would come too late for it.
    GameAudio* audio = world->AddScript<GameAudio>("Audio",
                                                   [](GameAudio* a)
                                                   {
                                                       a->linearRolloff = true;
                                                       a->poolSize = 3;
                                                   });
    ASSERT_EQ(audio->soundSources->length, 3u);
    for (auto* sources : {audio->soundSources, audio->musicSources, audio->secondSources})
        for (VE::AudioSource* s : *sources)
            EXPECT_EQ(Native(s)->GetRolloffMode(), int(VE::AudioRolloffMode::Linear)) << NameOf(s);
}

TEST_F(GameAudioTest, PlayMusicSwitchesThePairAndNeverRestartsTheTrackPlaying)
{
    GameAudio* audio = NewManager(1.0f);
    VE::AudioSource* a = (*audio->musicSources)[0];
    VE::AudioSource* b = (*audio->musicSources)[1];
    // Index 0 is current at the start, so the first track goes to source 1.
    audio->PlayMusic(clips[0], false);
    EXPECT_EQ(audio->currentMusic, 1);
    EXPECT_EQ(b->get_clip(), clips[0]);
    EXPECT_TRUE(b->get_isPlaying());
    EXPECT_FLOAT_EQ(b->get_volume(), 0.5f);
    EXPECT_FLOAT_EQ(a->get_volume(), 0.0f);

    // Asking for the playing clip again, with or without a fade, must neither switch sources nor
    // start a fade.
    audio->PlayMusic(clips[0], false);
    audio->PlayMusic(clips[0], true);
    EXPECT_EQ(audio->currentMusic, 1) << "the same track: nothing changes";
    EXPECT_FLOAT_EQ(b->get_volume(), 0.5f);

    audio->PlayMusic(clips[1], false);
    EXPECT_EQ(audio->currentMusic, 0);
    EXPECT_EQ(a->get_clip(), clips[1]);
    EXPECT_FLOAT_EQ(a->get_volume(), 0.5f);
    EXPECT_FLOAT_EQ(b->get_volume(), 0.0f);
    EXPECT_TRUE(b->get_isPlaying()) << "the old track plays on, silent";

    // The second pair keeps its own current source.
    audio->PlaySecond(clips[2], false);
    EXPECT_EQ(audio->currentSecond, 1);
    EXPECT_EQ(audio->currentMusic, 0);
    EXPECT_FLOAT_EQ((*audio->secondSources)[1]->get_volume(), 0.5f);
    EXPECT_FLOAT_EQ((*audio->secondSources)[0]->get_volume(), 0.0f);
}

// Moving the music slider must not bring back the track that was switched
// away from: only each pair's current source takes the new level.
TEST_F(GameAudioTest, SetVolumesLeavesTheSilencedOldTrackSilent)
{
    GameAudio* audio = NewManager(1.0f);
    audio->PlayMusic(clips[0], false);
    audio->PlayMusic(clips[1], false);
    audio->PlaySecond(clips[2], false);
    // Two switches have gone from source 0 to 1 and back, so source 1 holds the old track, still
    // playing at zero.
    VE::AudioSource* old = (*audio->musicSources)[1];
    ASSERT_TRUE(old->get_isPlaying());
    ASSERT_FLOAT_EQ(old->get_volume(), 0.0f);

    audio->SetVolumes(1.0f, 0.6f, 0.5f);
    EXPECT_FLOAT_EQ(old->get_volume(), 0.0f);
    EXPECT_FLOAT_EQ((*audio->secondSources)[0]->get_volume(), 0.0f);
    EXPECT_FLOAT_EQ((*audio->musicSources)[0]->get_volume(), 0.5f * 0.6f);
    // The second pair was switched once, so its current source is 1 and the silent one is 0.
    EXPECT_FLOAT_EQ((*audio->secondSources)[1]->get_volume(), 0.5f * 0.6f);
    for (VE::AudioSource* s : *audio->soundSources)
        EXPECT_FLOAT_EQ(s->get_volume(), 0.5f);

    // A track fading out only gets quieter with the new level.
    audio->PlayMusic(clips[2], true);
    VE::AudioSource* fading = (*audio->musicSources)[0];
    // The fade has taken its first step already, from 0.3 to about 0.29. Raising the level to 0.5
    // must leave that as it is.
    const float before = fading->get_volume();
    audio->SetVolumes(1.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(fading->get_volume(), before) << "not raised";
    // The new level is 0.5 * 0.1 = 0.05, below the fading track's volume, so the track is capped
    // there.
    audio->SetVolumes(1.0f, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(fading->get_volume(), 0.05f) << "lowered to the level";
}

TEST_F(GameAudioTest, ACrossFadeStepsTheOldTrackDownByAHundredthAndTheNewUpByATenthEachFrame)
{
    GameAudio* audio = NewManager(1.0f);
    audio->PlayMusic(clips[0], false);
    VE::AudioSource* old = (*audio->musicSources)[1];
    VE::AudioSource* next = (*audio->musicSources)[0];
    audio->PlayMusic(clips[1], true);
    EXPECT_EQ(audio->currentMusic, 0);
    EXPECT_EQ(next->get_clip(), clips[1]);
    EXPECT_TRUE(next->get_isPlaying());
    EXPECT_FLOAT_EQ(audio->fadeTarget, 0.5f);
    // Each fade takes its first step at once, then one at the end of each frame.
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Read before the frame is run: the first pass sees 0.49 and 0.1, the fourth 0.46 and 0.4.
        EXPECT_NEAR(old->get_volume(), 0.5f - 0.01f * float(frame + 1), 1e-5f);
        EXPECT_NEAR(next->get_volume(), 0.1f * float(frame + 1), 1e-5f);
        world->Frame();
    }
    // The new track climbs to the level (a step past it at most) and stays.
    for (int frame = 4; frame < 8; ++frame)
        world->Frame();
    // Five steps of 0.1 make 0.5, but a rounded sum may fall just short and take a sixth, hence
    // the upper bound of 0.6.
    const float reached = next->get_volume();
    EXPECT_GE(reached, 0.5f - 1e-5f);
    EXPECT_LE(reached, 0.6f + 1e-5f);
    // The step taken at once and eight frames make nine steps: 0.5 - 0.09 = 0.41.
    EXPECT_NEAR(old->get_volume(), 0.5f - 0.01f * 9.0f, 1e-4f);
    // The old one reaches silence after 50 steps and is stopped.
    for (int frame = 8; frame < 55; ++frame)
        world->Frame();
    // 0.5 in steps of 0.01 takes 50; the 55 frames run so far leave a few to spare for rounding.
    EXPECT_FLOAT_EQ(old->get_volume(), 0.0f);
    EXPECT_FALSE(old->get_isPlaying());
    EXPECT_FLOAT_EQ(next->get_volume(), reached);
    EXPECT_TRUE(next->get_isPlaying());
}

TEST_F(GameAudioTest, StopMusicWithAFadeTakesTheTrackOutInFiftyFramesAndPlaysNothing)
{
    GameAudio* audio = NewManager(1.0f);
    audio->PlayMusic(clips[0], false);
    VE::AudioSource* playing = (*audio->musicSources)[1];
    LogRecorder log;
    // Stopping with a fade is a switch to the other source with no clip: the old track fades as
    // usual and the other source stays idle.
    audio->StopMusic(true);
    VE::AudioSource* other = (*audio->musicSources)[0];
    EXPECT_TRUE(log.Messages().empty()) << "no clip: nothing is played";
    EXPECT_EQ(other->get_clip(), nullptr);
    EXPECT_FALSE(other->get_isPlaying());
    int frames = 0;
    // The limit of 100 frames ends the loop should the track never stop.
    while (playing->get_isPlaying() && frames < 100)
    {
        world->Frame();
        ++frames;
    }
    // The first of about 50 steps falls in the call itself, and rounding can shift the last, so
    // one frame either way is allowed.
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 51);
    EXPECT_FLOAT_EQ(playing->get_volume(), 0.0f);
}

TEST_F(GameAudioTest, WithMusicVolumeZeroTheFadeInEndsAtOnce)
{
    GameAudio* audio = NewManager(0.0f);
    // The target level is 0.5 * 0 = 0, which the fade has reached from the start; the source plays
    // on in silence.
    audio->PlayMusic(clips[0], true);
    VE::AudioSource* next = (*audio->musicSources)[1];
    for (int frame = 0; frame < 3; ++frame)
        world->Frame();
    EXPECT_FLOAT_EQ(next->get_volume(), 0.0f);
    EXPECT_TRUE(next->get_isPlaying());
}

TEST_F(GameAudioTest, EffectsTakeThePoolSourcesInTurnWithTheEffectVolume)
{
    GameAudio* audio = NewManager(1.0f, 0.8f);
    audio->soundClips =
        static_cast<ambrel::ArrayOf<VE::AudioClip*>*>(ambrel::NewArray(VE::ManagedClassOf<VE::AudioClip>(), 2));
    (*audio->soundClips)[0] = clips[0];
    (*audio->soundClips)[1] = clips[1];
    audio->defaultClip = clips[2];

    // The index moves on before it is used, so the first effect skips source 0.
    audio->PlayClipAt(clips[0], false, 0.5f, VE::Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(audio->nextSound, 1) << "the first effect plays on source 1";
    VE::AudioSource* first = (*audio->soundSources)[1];
    EXPECT_EQ(first->get_clip(), clips[0]);
    EXPECT_TRUE(first->get_isPlaying());
    // The effect volume times the call's own: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(first->get_volume(), 0.8f * 0.5f);
    EXPECT_TRUE(first->get_transform()->get_position() == (VE::Vector3{1.0f, 2.0f, 3.0f}));

    // 28 more effects bring the index from 1 to 29, the last source of the pool.
    for (int i = 2; i <= 29; ++i)
        audio->PlaySound(1, false, 1.0f);
    EXPECT_EQ(audio->nextSound, 29);
    // After 29 the index wraps to 0, and the default effect is placed at the origin.
    audio->PlayDefault();
    EXPECT_EQ(audio->nextSound, 0) << "the 30th on source 0";
    EXPECT_EQ((*audio->soundSources)[0]->get_clip(), clips[2]);
    EXPECT_TRUE((*audio->soundSources)[0]->get_transform()->get_position() == VE::Vector3::get_zero());
    audio->PlaySound(1, false, 1.0f);
    EXPECT_EQ(audio->nextSound, 1) << "the 31st reuses source 1, cutting its effect";
    EXPECT_EQ(first->get_clip(), clips[1]);
    // The reused source takes the new call's volume and keeps nothing of the earlier 0.4.
    EXPECT_FLOAT_EQ(first->get_volume(), 0.8f);

    // Named effects play only when the name is known; a bad index is refused.
    ambrel::DictionarySet(audio->namedClips, Str("jingle"), clips[2]);
    audio->PlayNamed(Str("jingle"), false, 1.0f);
    EXPECT_EQ(audio->nextSound, 2);
    EXPECT_EQ((*audio->soundSources)[2]->get_clip(), clips[2]);
    // An unknown name leaves the index alone, so it does not use up a source.
    audio->PlayNamed(Str("unknown"), false, 1.0f);
    EXPECT_EQ(audio->nextSound, 2);
    {
        LogRecorder log;
        // Two clips make 0 and 1 the valid indexes: 2 is just past the end and -1 before the
        // start, and neither moves the pool on.
        audio->PlaySound(2, false, 1.0f);
        audio->PlaySound(-1, false, 1.0f);
        EXPECT_EQ(log.CountExact(std::string(GameAudio::kNoSoundClipText) + "2"), 1u);
        EXPECT_EQ(audio->nextSound, 2);
    }

    audio->StopSounds();
    for (VE::AudioSource* s : *audio->soundSources)
        EXPECT_FALSE(s->get_isPlaying());
}

// A jingle of 0.8 s: the music ramps down over 0.5 s, holds 0.1 s, ramps up
// over 0.5 s, and ends exactly on its level, not on the last frame's value.
TEST_F(GameAudioTest, DuckingRampsTheMusicDownAndBackExactlyToItsLevel)
{
    GameAudio* audio = NewManager(0.9f);
    audio->PlayMusic(clips[0], false);
    VE::AudioSource* music = (*audio->musicSources)[1];
    const float level = 0.5f * 0.9f;
    ASSERT_FLOAT_EQ(music->get_volume(), level);
    audio->PlayClip(clips[1], true, 1.0f); // 0.8 s long
    constexpr double dt = 0.03;
    std::vector<float> volumes;
    // 60 frames of 0.03 s are 1.8 s, well past the 1.1 s that the whole duck takes.
    for (int frame = 0; frame < 60; ++frame)
    {
        world->Frame(dt);
        volumes.push_back(music->get_volume());
    }
    // Down: never rising, reaching silence exactly after about 0.5 s.
    int silentAt = -1;
    // Looks for a true zero, not a small value: the ramp down has to end on silence itself.
    for (int i = 0; i < int(volumes.size()); ++i)
        if (volumes[size_t(i)] == 0.0f)
        {
            silentAt = i;
            break;
        }
    // 0.5 s at 0.03 s a frame is about 17 frames; the range leaves a few for where the ramp starts
    // and ends.
    ASSERT_GE(silentAt, 15);
    ASSERT_LE(silentAt, 19);
    for (int i = 1; i <= silentAt; ++i)
        EXPECT_LE(volumes[size_t(i)], volumes[size_t(i - 1)]) << i;
    // Four frames, about 0.12 s, are part of the way down: neither full nor silent.
    EXPECT_LT(volumes[3], level);
    EXPECT_GT(volumes[3], 0.0f);
    // Up again, and back on the level exactly.
    EXPECT_FLOAT_EQ(volumes.back(), level);
    // The first frame that equals the level exactly marks the end of the ramp up; a value merely
    // close to it would not be found.
    int fullAt = -1;
    for (int i = silentAt; i < int(volumes.size()); ++i)
        if (volumes[size_t(i)] == level)
        {
            fullAt = i;
            break;
        }
    ASSERT_GT(fullAt, silentAt);
    // From silence it takes the 0.1 s hold and the 0.5 s ramp, 0.6 s in all, give or take three
    // frames.
    EXPECT_NEAR(double(fullAt - silentAt) * dt, 0.1 + 0.5, 3 * dt);
    // A duck without a clip does nothing to the music, and plays nothing.
    LogRecorder log;
    audio->PlayClip(nullptr, true, 1.0f);
    EXPECT_FALSE((*audio->soundSources)[size_t(audio->nextSound)]->get_isPlaying());
    EXPECT_TRUE(log.Messages().empty());
    world->Frame(dt);
    EXPECT_FLOAT_EQ(music->get_volume(), level);
}

TEST_F(GameAudioTest, WithoutSettingsTheManagerKeepsItsOwnVolumes)
{
    // The -1 keeps NewManager from making settings, so master and effects stay at 1 and the music
    // at 0.5 * 1.
    GameAudio* audio = NewManager(-1.0f);
    EXPECT_FLOAT_EQ(audio->master, 1.0f);
    EXPECT_FLOAT_EQ((*audio->soundSources)[0]->get_volume(), 1.0f);
    EXPECT_FLOAT_EQ((*audio->musicSources)[0]->get_volume(), 0.5f);
}
} // namespace

namespace
{
TEST_F(GameAudioTest, AMusicSwitcherCrossFadesToItsClipWhenItsSceneStarts)
{
    GameAudio* audio = NewManager();
    audio->PlayMusic(clips[0], false);
    world->AddScript<Game::MusicSwitcher>("Switcher", [&](Game::MusicSwitcher* s) { s->music = clips[1]; });
    // The switcher acts when it starts, which happens in this frame, so the manager must exist
    // before it.
    world->Frame();
    VE::AudioSource* current = (*audio->musicSources)[audio->currentMusic];
    EXPECT_EQ(current->get_clip(), clips[1]);
    EXPECT_TRUE(current->get_isPlaying());
    // One frame is too short for steps of 0.1 to reach 0.5, so a lower volume shows that the track
    // is fading in.
    EXPECT_LT(current->get_volume(), audio->MusicLevel()) << "faded in, not set at once";

    GameAudio::Instance = nullptr;
    // The exception from the script's start is logged by the engine and does not reach the test,
    // so it is looked for in the log.
    LogRecorder log;
    world->AddScript<Game::MusicSwitcher>("Orphan", [&](Game::MusicSwitcher* s) { s->music = clips[2]; });
    world->Frame();
    EXPECT_TRUE(log.Contains("NullReferenceException")) << "no audio service: a null reference";
}
} // namespace
