/*
 * Builds the audio sources when the component wakes and then plays effects, music and a second
 * music layer through them. PlayMusic and PlaySecond both end in SwitchPair, which flips the
 * pair's index and, for a fade, starts one coroutine to lower the old source and one to raise the
 * new. The effect calls end in PlayClipAt, which walks the pool in a ring and can start DuckMusic.
 * SetVolumes, the switches and the ducking all take their target from MusicLevel, so the volume
 * fields have to be stored before a level is worked out. BuildSources has to run before music can
 * be faded step by step or ducked, because those methods use the music pair without a null check.
 */
#include "managed/game/services/GameAudio.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameSettings.h"

#include <algorithm>

namespace Game
{
using namespace VeltoEngine;

// Null until the first manager wakes; code that reads it earlier has to cope with that.
GameAudio* GameAudio::Instance = nullptr;

namespace
{
ambrel::ArrayOf<AudioSource*>* NewSources(int32_t count)
{
    return static_cast<ambrel::ArrayOf<AudioSource*>*>(ambrel::NewArray(ManagedClassOf<AudioSource>(), count));
}

// Builds a child object named after the prefix and index, for example Sound0, and puts one source
// on it. As a child of the manager's transform it lives as long as the manager does.
AudioSource* NewSource(Transform* parent, const char* prefix, int32_t index, bool linear)
{
    auto* go = New<GameObject, &GameObject::CtorWithName>(ambrel::Concat(prefix, index));
    go->get_transform()->SetParent(parent);
    // Made inactive, so that the new source does not try to play on awake
    // without a clip.
    go->SetActive(false);
    auto* source = go->AddComponent<AudioSource>();
    source->set_playOnAwake(false);
    source->set_priority(GameAudio::kSourcePriority);
    if (linear)
        source->set_rolloffMode(AudioRolloffMode::Linear);
    // Activated last, once playing on awake is switched off.
    go->SetActive(true);
    return source;
}

// Starts at volume 0, so a fresh pair is silent until SetVolumes or SwitchPair raises its current
// source.
AudioSource* NewMusicSource(Transform* parent, const char* prefix, int32_t index, bool linear)
{
    AudioSource* source = NewSource(parent, prefix, index, linear);
    source->set_loop(true);
    source->set_volume(0.0f);
    // Music is not placed in the scene: it keeps its own stereo and its level
    // wherever the listener is, and the effects play above it.
    source->set_spatialBlend(0.0f);
    return source;
}

// Only the current source plays at the level; the other one is silent or
// fading out and may only get quieter.
void ApplyMusicLevel(ambrel::ArrayOf<AudioSource*>* pair, int32_t current, float level)
{
    // SetVolumes may be called before BuildSources has made the pairs; the stored volumes then
    // still count later.
    if (pair == nullptr)
        return;
    for (int32_t i = 0; i < int32_t(pair->length); ++i)
    {
        Ref<AudioSource> source = (*pair)[size_t(i)];
        if (!source)
            continue;
        // Example for the other source: fading at 0.3 with a new level of 0.2 it drops to 0.2,
        // while at 0.1 it stays at 0.1.
        if (i == current)
            source->set_volume(level);
        else
            source->set_volume(std::min(source->get_volume(), level));
    }
}
} // namespace

// Awake replaces the master of 0.5 with 1. With a music volume of 0.5 from the settings, music
// then plays at 0.5 × 0.5 × 1 = 0.25.
void GameAudio::Ctor()
{
    poolSize = 30;
    master = 0.5f;
    musicLevel = 0.5f;
    soundVolume = 1.0f;
    musicVolume = 1.0f;
    namedClips = ambrel::NewDictionary(ambrel::ClassOf<String>(), ManagedClassOf<AudioClip>());
}

void GameAudio::Awake()
{
    // The return matters as much as the destroy: a duplicate must neither replace Instance nor
    // build a second set of sources.
    if (ambrel::IsAlive(Instance))
    {
        EngineObject::Destroy(get_gameObject());
        return;
    }
    Instance = this;
    EngineObject::DontDestroyOnLoad(get_gameObject());
    // Comes before SetVolumes, which writes onto the sources. In the other order it would find
    // null arrays and the current music sources would stay at volume 0.
    BuildSources();
    // Without settings (a scene started on its own) the manager keeps its
    // own player volumes.
    GameSettings* settings = GameSettings::Instance;
    // The settings are read once, here. A later change has to be handed in through SetVolumes to
    // reach the sources, and settings that wake after this component are not picked up.
    if (settings != nullptr)
        SetVolumes(1.0f, settings->musicVolume, settings->soundVolume);
    else
        SetVolumes(1.0f, musicVolume, soundVolume);
}

void GameAudio::BuildSources()
{
    Transform* parent = get_transform();
    // A negative poolSize gives an empty pool, and PlayClipAt then returns without playing.
    soundSources = NewSources(std::max(poolSize, 0));
    musicSources = NewSources(2);
    secondSources = NewSources(2);
    for (int32_t i = 0; i < int32_t(soundSources->length); ++i)
        (*soundSources)[size_t(i)] = NewSource(parent, kSoundPrefix, i, linearRolloff);
    for (int32_t j = 0; j < 2; ++j)
        (*secondSources)[size_t(j)] = NewMusicSource(parent, kSecondPrefix, j, linearRolloff);
    for (int32_t k = 0; k < 2; ++k)
        (*musicSources)[size_t(k)] = NewMusicSource(parent, kMusicPrefix, k, linearRolloff);
}

void GameAudio::SetVolumes(float masterValue, float music, float sound)
{
    master = masterValue;
    musicVolume = music;
    soundVolume = sound;
    // Worked out after the three fields are stored, since MusicLevel reads them.
    const float level = MusicLevel();
    // A fade-in under way climbs to the new level, not to the old one.
    fadeTarget = level;
    ApplyMusicLevel(musicSources, currentMusic, level);
    ApplyMusicLevel(secondSources, currentSecond, level);
    if (soundSources == nullptr)
        return;
    for (Ref<AudioSource> source : *soundSources)
        if (source)
            source->set_volume(soundVolume * master);
}

// Moves the pair to its other source and puts the clip there. A null clip is the request to stop:
// the old source goes quiet and the new current one gets nothing to play.
void GameAudio::SwitchPair(ambrel::ArrayOf<AudioSource*>* pair, int32_t& current, Ref<AudioClip> clip, bool fade)
{
    // The index alternates between 0 and 1, so both sources must exist.
    if (pair == nullptr || pair->length < 2)
        return;
    // A track already playing is never restarted.
    for (AudioSource* source : *pair)
        if (clip == source->get_clip() && source->get_isPlaying())
            return;
    // Done before the index flips, while current still names the old source.
    if (!fade)
        (*pair)[size_t(current)]->set_volume(0.0f);
    AudioSource* old = (*pair)[size_t(current)];
    // Flipped before the fades start, because both ask IsCurrentSource: FadeOutOther leaves a
    // source that is still current, and FadeInCurrent ends at once for one that is not.
    current = 1 - current;
    AudioSource* next = (*pair)[size_t(current)];
    next->set_clip(clip);
    if (fade)
    {
        // FadeInCurrent climbs to this value, so it is set before that coroutine starts. Both
        // pairs play at the same level, which is why one field serves them both.
        fadeTarget = MusicLevel();
        StartCoroutine_Auto(FadeOutOther(old).ToEnumerator());
        StartCoroutine_Auto(FadeInCurrent(next).ToEnumerator());
    }
    else
        next->set_volume(MusicLevel());
    // Stopping the music leaves the new current source without a clip: there
    // is nothing to play on it.
    if (clip)
        next->Play();
}

void GameAudio::PlayMusic(AudioClip* clip, bool fade)
{
    SwitchPair(musicSources, currentMusic, clip, fade);
}

void GameAudio::PlaySecond(AudioClip* clip, bool fade)
{
    SwitchPair(secondSources, currentSecond, clip, fade);
}

// Looks in both pairs because the fade coroutines are not told which one they work for. The
// unsigned cast turns a negative index into a huge one, so a single comparison covers both ends of
// the range.
bool GameAudio::IsCurrentSource(Ref<AudioSource> source)
{
    for (auto [pair, current] : {std::pair{musicSources, currentMusic}, std::pair{secondSources, currentSecond}})
        if (pair != nullptr && uintptr_t(current) < pair->length && source == (*pair)[size_t(current)])
            return true;
    return false;
}

// Lowers the volume by 0.01 a frame and stops the source once it reaches zero; from a level of
// 0.25 that takes about 25 frames. The source is tested again after every wait, as it may be gone
// by then.
ambrel::Iterator GameAudio::FadeOutOther(Ref<AudioSource> source)
{
    while (source)
    {
        // Switched back to while it faded: the new track's fade-in owns it
        // now, and a stop here would end the new track.
        if (IsCurrentSource(source))
            break;
        if (source->get_volume() > 0.0f)
        {
            source->set_volume(source->get_volume() - kFadeOutStep);
            co_yield New<WaitForEndOfFrame>();
            continue;
        }
        source->Stop();
        break;
    }
}

// With a target of 0.25 the volume goes 0.1, 0.2, 0.25 and the loop ends. fadeTarget is read again
// each frame, so a SetVolumes call in the middle of a fade takes effect.
ambrel::Iterator GameAudio::FadeInCurrent(Ref<AudioSource> source)
{
    // Ends on the music level, not a step past it; stops once the source
    // was switched away from.
    while (source && IsCurrentSource(source) && source->get_volume() < fadeTarget)
    {
        source->set_volume(std::min(source->get_volume() + kFadeInStep, fadeTarget));
        co_yield New<WaitForEndOfFrame>();
    }
}

// One step of a repeating invoke on the music pair: it lowers the source that is not current by
// 0.1 and, at zero, stops it and cancels the invoke by name. That name must stay the one
// registered in the class table.
void GameAudio::FadeOutStep()
{
    AudioSource* other = (*musicSources)[size_t(1 - currentMusic)];
    if (other->get_volume() > 0.0f)
    {
        other->set_volume(other->get_volume() - kInvokedFadeStep);
        return;
    }
    other->Stop();
    CancelInvoke(ambrel::NewString(kFadeOutStepName));
}

// An index outside soundClips, or no clip array at all, is logged with the index and plays
// nothing.
void GameAudio::PlaySound(int32_t index, bool duck, float scale)
{
    if (soundClips == nullptr || index < 0 || index >= int32_t(soundClips->length))
    {
        Debug::LogError(ambrel::Concat(kNoSoundClipText, index));
        return;
    }
    PlayClipAt((*soundClips)[size_t(index)], duck, scale, Vector3::get_zero());
}

void GameAudio::PlayClip(AudioClip* clip, bool duck, float scale)
{
    PlayClipAt(clip, duck, scale, Vector3::get_zero());
}

// Every effect call ends here. Each call takes the next source whether or not it still plays, so
// with a pool of 30 the thirty-first sound cuts off the first if that is still running.
void GameAudio::PlayClipAt(Ref<AudioClip> clip, bool duck, float scale, Vector3 position)
{
    if (soundSources == nullptr || soundSources->length == 0)
        return;
    // The index moves before it is used: from 0 the first sound goes to source 1, and after 29
    // comes 0. A pool of one stays at 0.
    nextSound = nextSound < int32_t(soundSources->length) - 1 ? nextSound + 1 : 0;
    AudioSource* source = (*soundSources)[size_t(nextSound)];
    source->set_clip(clip);
    source->set_volume(soundVolume * (master * scale));
    source->get_transform()->set_position(position);
    // A null clip still takes its turn in the pool, so whatever that source was playing is
    // stopped.
    if (clip)
        source->Play();
    else
        source->Stop();
    // The ducking time comes from the clip's length, so without a clip there is nothing to duck
    // for.
    if (duck && clip)
        StartCoroutine_Auto(DuckMusic(clip->get_length()).ToEnumerator());
}

// A null or unknown name plays nothing and logs nothing, unlike a bad index in PlaySound.
void GameAudio::PlayNamed(String* name, bool duck, float scale)
{
    Object* clip = nullptr;
    if (name != nullptr && namedClips != nullptr && ambrel::DictionaryTryGetValue(namedClips, name, &clip))
        PlayClipAt(static_cast<AudioClip*>(clip), duck, scale, Vector3::get_zero());
}

void GameAudio::PlayDefault()
{
    PlayClipAt(defaultClip, false, 1.0f, Vector3::get_zero());
}

void GameAudio::StopSounds()
{
    if (soundSources == nullptr)
        return;
    for (Ref<AudioSource> source : *soundSources)
        if (source)
            source->Stop();
}

// Ducks the music pair only; the second pair plays on. MusicLevel and the current source are
// looked up at each step, so the ramps follow a volume or track change made meanwhile.
ambrel::Iterator GameAudio::DuckMusic(float length)
{
    // Down, hold for the rest of the jingle, up; each ramp ends exactly on
    // its target so the music returns at its level.
    float start = Time::get_time();
    while (Time::get_time() - start < kDuckFadeSeconds)
    {
        (*musicSources)[size_t(currentMusic)]->set_volume(MusicLevel() *
                                                          (1.0f - (Time::get_time() - start) / kDuckFadeSeconds));
        co_yield nullptr;
    }
    (*musicSources)[size_t(currentMusic)]->set_volume(0.0f);
    // A clip of 3 seconds gives 0.5 down, 2 silent and 0.5 up. One of 0.8 would give a hold of
    // -0.2, so the short hold of 0.1 is used instead.
    const float hold = length - 2.0f * kDuckFadeSeconds;
    co_yield New<WaitForSeconds>(hold > 0.0f ? hold : kShortDuckSeconds);
    start = Time::get_time();
    while (Time::get_time() - start < kDuckFadeSeconds)
    {
        (*musicSources)[size_t(currentMusic)]->set_volume(MusicLevel() *
                                                          ((Time::get_time() - start) / kDuckFadeSeconds));
        co_yield nullptr;
    }
    (*musicSources)[size_t(currentMusic)]->set_volume(MusicLevel());
}
} // namespace Game

AMBREL_CLASSES(GameAudio)
{
    using namespace ambrel;
    using namespace Game;
    // PlayClip and PlayClipAt share one managed name and differ by their parameters. The source
    // arrays, indices and fade target are not serialized, as they are set up again at run time.
    DefineClass<GameAudio>(kGameAssembly, kGameNamespace, "GameAudio")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("soundClips", &GameAudio::soundClips)
        .Field("defaultClip", &GameAudio::defaultClip)
        .FieldOfGenericType("namedClips", TypeRef{"System.Collections.Generic", "Dictionary`2"},
                            {TypeRef{"System", "String"}, TypeRef{"VeltoEngine", "AudioClip"}},
                            detail::MemberOffset(&GameAudio::namedClips))
        .Field("poolSize", &GameAudio::poolSize)
        .Field("master", &GameAudio::master)
        .Field("musicLevel", &GameAudio::musicLevel)
        .Field("soundVolume", &GameAudio::soundVolume)
        .Field("musicVolume", &GameAudio::musicVolume)
        .Field("linearRolloff", &GameAudio::linearRolloff)
        .Field("soundSources", &GameAudio::soundSources, kFieldPublic | kFieldNotSerialized)
        .Field("nextSound", &GameAudio::nextSound, kFieldPublic | kFieldNotSerialized)
        .Field("musicSources", &GameAudio::musicSources, kFieldPublic | kFieldNotSerialized)
        .Field("currentMusic", &GameAudio::currentMusic, kFieldPublic | kFieldNotSerialized)
        .Field("secondSources", &GameAudio::secondSources, kFieldPublic | kFieldNotSerialized)
        .Field("currentSecond", &GameAudio::currentSecond, kFieldPublic | kFieldNotSerialized)
        .Field("fadeTarget", &GameAudio::fadeTarget, kFieldPublic | kFieldNotSerialized)
        .StaticField("Instance", &GameAudio::Instance)
        .Method<&GameAudio::Ctor>(".ctor")
        .Method<&GameAudio::SetVolumes>("SetVolumes")
        .Method<&GameAudio::PlayMusic>("PlayMusic")
        .Method<&GameAudio::StopMusic>("StopMusic")
        .Method<&GameAudio::PlaySecond>("PlaySecond")
        .Method<&GameAudio::PlaySound>("PlaySound")
        .Method<&GameAudio::PlayClip>("PlayClip")
        .Method<&GameAudio::PlayClipAt>("PlayClip")
        .Method<&GameAudio::PlayNamed>("PlayNamed")
        .Method<&GameAudio::PlayDefault>("PlayDefault")
        .Method<&GameAudio::StopSounds>("StopSounds")
        .Method<&GameAudio::FadeOutStep>("FadeOutStep")
        .Method<&GameAudio::FadeOutOther>("FadeOutOther", kMethodPrivate)
        .Method<&GameAudio::FadeInCurrent>("FadeInCurrent", kMethodPrivate)
        .Method<&GameAudio::DuckMusic>("DuckMusic", kMethodPrivate);
}
