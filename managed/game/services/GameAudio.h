#pragma once
// The game's sound manager: one persistent component that owns a pool of
// effect sources and two pairs of looping music sources under its own
// transform. Each pair alternates its current source on every track change,
// so a new track can cross-fade against the old one. Volumes come from the
// settings: music plays at musicLevel × musicVolume × master, effects at
// soundVolume × master × the call's scale. The music sources are flat (not
// placed), so the music's level does not depend on the listener. A manager in
// a later scene destroys itself on awake; the first one stays.
//
// Only the current source of a pair ever gets the music level: the other one
// is silent or fading out, and a volume change never raises it (it only
// lowers it to the new level), so a track that was switched away from stays
// inaudible. Ducking for a jingle ends each of its ramps exactly on its
// target, so the music comes back at its full level.
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct GameAudio : VeltoEngine::MonoBehaviour
{
    ambrel::ArrayOf<VeltoEngine::AudioClip*>* soundClips;
    Ref<VeltoEngine::AudioClip> defaultClip;
    ambrel::Dictionary* namedClips; // name -> AudioClip
    int32_t poolSize;
    float master;
    float musicLevel;
    float soundVolume;
    float musicVolume;
    bool linearRolloff;
    ambrel::ArrayOf<VeltoEngine::AudioSource*>* soundSources;
    int32_t nextSound;
    ambrel::ArrayOf<VeltoEngine::AudioSource*>* musicSources;
    int32_t currentMusic;
    ambrel::ArrayOf<VeltoEngine::AudioSource*>* secondSources;
    int32_t currentSecond;
    float fadeTarget;

    static GameAudio* Instance;

    static constexpr int32_t kSourcePriority = 50;
    static constexpr float kFadeOutStep = 0.01f; // per frame
    static constexpr float kFadeInStep = 0.1f;   // per frame
    static constexpr float kInvokedFadeStep = 0.1f;
    static constexpr float kDuckFadeSeconds = 0.5f;
    static constexpr float kShortDuckSeconds = 0.1f;
    static constexpr const char* kSoundPrefix = "Sound";
    static constexpr const char* kMusicPrefix = "Music";
    static constexpr const char* kSecondPrefix = "SecondMusic";
    static constexpr const char* kFadeOutStepName = "FadeOutStep";
    static constexpr const char* kNoSoundClipText = "No sound clip at index ";

    void Ctor();
    void Awake();

    void BuildSources();
    // The level every current music source plays at.
    float MusicLevel() { return musicLevel * musicVolume * master; }
    void SetVolumes(float master, float music, float sound);

    void PlayMusic(VeltoEngine::AudioClip* clip, bool fade);
    void StopMusic(bool fade) { PlayMusic(nullptr, fade); }
    void PlaySecond(VeltoEngine::AudioClip* clip, bool fade);
    void PlaySound(int32_t index, bool duck, float scale);
    void PlayClip(VeltoEngine::AudioClip* clip, bool duck, float scale);
    void PlayClipAt(Ref<VeltoEngine::AudioClip> clip, bool duck, float scale, VeltoEngine::Vector3 position);
    void PlayNamed(String* name, bool duck, float scale);
    void PlayDefault();
    void StopSounds();
    void FadeOutStep();

    // Switches one pair to clip; current is that pair's current index.
    void SwitchPair(ambrel::ArrayOf<VeltoEngine::AudioSource*>* pair, int32_t& current,
                    Ref<VeltoEngine::AudioClip> clip, bool fade);
    // The source is the current one of its pair.
    bool IsCurrentSource(Ref<VeltoEngine::AudioSource> source);
    ambrel::Iterator FadeOutOther(Ref<VeltoEngine::AudioSource> source);
    ambrel::Iterator FadeInCurrent(Ref<VeltoEngine::AudioSource> source);
    ambrel::Iterator DuckMusic(float length);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::GameAudio, "Game", "GameAudio")
