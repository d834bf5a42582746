#pragma once
// The game's static sound service for short effects: a script names a sound
// by its SoundId, the service picks one of the clips the SoundTable lists for
// that id and plays it as a one-shot at the world origin with the effect
// volume (volume × soundVolume of the live GameSettings). Main thread only.
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// Scenes and the sound table store these as numbers: the values are fixed.
enum class SoundId : int32_t
{
    TargetHit = 0,
    PullStart = 7,
    Launch = 8,
    HitReaction = 9,
    BumpReaction = 10,
    AreaEnter = 11,
    Split = 14,
    Grow = 15,
    Shrink = 16,
    PlayerTrigger = 17,
    Pickup = 18,
    BodyRemoved = 19,
    LevelSelectScreen = 20,
    MenuScreen = 21,
    LevelEndScreen = 22,
};
// The member name of an id ("TargetHit"), or its number as text.
String* SoundIdName(SoundId id);

// One row of the table: one variant of a sound.
struct SoundEntry : Object
{
    SoundId id;
    VeltoEngine::AudioClip* clip;

    void Ctor() { id = SoundId::BumpReaction; }
};

struct SoundTable : VeltoEngine::ScriptableObject
{
    ambrel::List* entries; // of SoundEntry

    // One of the clips of the rows of id, chosen uniformly; null when none.
    VeltoEngine::AudioClip* GetClip(SoundId id);
};

struct SoundPlayer
{
    // The resource path of the table.
    static constexpr const char* kSoundTablePath = "SoundTable";
    static constexpr const char* kMissingClipText = "No sound clip for ";
    static constexpr const char* kNoListenerText = "No audio listener in the scene: sound not played";

    static float volume;
    static SoundTable* soundTable;
    static Ref<VeltoEngine::AudioListener> listener;

    // Runs once when the game loads (registered to run on load).
    static void LoadSoundTable();
    static void Play(SoundId id);
    // Play only when the scene has an audio listener; else logs an error.
    static void PlayChecked(SoundId id);
    static VeltoEngine::AudioClip* GetClip(SoundId id);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SoundId, "Game", "SoundId")
AMBREL_MANAGED_NAME(Game::SoundEntry, "Game", "SoundEntry")
AMBREL_MANAGED_NAME(Game::SoundTable, "Game", "SoundTable")
