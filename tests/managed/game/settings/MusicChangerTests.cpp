// The music changer in a playing world with a sound system: on start the
// scene's track cross-fades in on the audio manager's music pair.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "managed/game/play/SceneComponents.h"
#include "tests/managed/game/settings/SettingsTestWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace settingstest;

class MusicChangerTest : public SettingsTest
{
};

TEST_F(MusicChangerTest, TheScenesTrackCrossFadesInOnTheCurrentMusicSource)
{
    Wake();
    AudioClip* native = LoadedClip("scene-track.wav", audio_test::ConstantWav(4800, 1, 48000, 0.2f));
    auto* track = reinterpret_cast<VE::AudioClip*>(GetOrCreateScriptingObject(native));
    // The track is set while the object is still inactive, so the start that runs in the next
    // frame finds it.
    AddScript<Game::MusicChanger>("Music", [&](Game::MusicChanger* m) { m->music = track; });
    world->Frame();
    // The source is looked up after that frame, so an index moved on by the start is followed.
    VE::AudioSource* current = (*audio->musicSources)[audio->currentMusic];
    EXPECT_EQ(current->get_clip(), track);
    EXPECT_TRUE(current->get_isPlaying());
    EXPECT_LT(current->get_volume(), audio->MusicLevel()) << "fading in, not set at once";
    for (int i = 0; i < 10; ++i)
        world->Frame();
    // Eleven frames have run by now; the fade may still be up to 0.1 short of the full level, and
    // 1e-4 covers float rounding.
    EXPECT_NEAR(current->get_volume(), audio->MusicLevel(), 0.1f + 1e-4f);
}

TEST_F(MusicChangerTest, WithoutAnAudioManagerTheStartFailsWithANullReference)
{
    // Wake() is left out here, so the audio manager's instance is still the null set by SetUp.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    AddScript<Game::MusicChanger>("Music");
    world->Frame();
    // The exception reaches the test as a log entry, not as a throw out of Frame().
    EXPECT_EQ(log.Count("NullReferenceException"), 1u);
}
} // namespace
