#pragma once
// Three small services of the game's first scene and menus: CounterStore
// keeps counter records (two integers and a flag each) in the preferences,
// MusicSwitcher has the game's audio service play its clip when its scene
// starts, and UrlPoster posts a text to its address.
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
// Stored under keyPrefix followed by one suffix per value.
struct CounterRecord : ambrel::Object
{
    static constexpr const char* kSecondSuffix = "_second";
    static constexpr const char* kFirstSuffix = "_first";
    static constexpr const char* kFlagSuffix = "_flag";

    ambrel::String* keyPrefix;
    int32_t firstValue;
    int32_t secondValue;
    bool flag;

    void Ctor() {}
    void Load();
    // Written without flushing the preferences.
    void Save();
};

// The first store to wake keeps the records across scenes; a store whose
// reference names another live store removes its game object.
struct CounterStore : VeltoEngine::MonoBehaviour
{
    CounterStore* store;
    ambrel::ArrayOf<CounterRecord*>* records;

    void Awake();
    void LoadAll();
    void SaveAll();
};

struct MusicSwitcher : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::AudioClip> music;
    void Start();
};

// Posts only to an https address; the address is empty unless the scene
// sets it, and then nothing is sent. A failed post is logged.
struct UrlPoster : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kNotHttpsText = "Not posted: the address is not an https address: ";
    static constexpr const char* kFailedText = "Post failed: ";

    ambrel::String* address;

    // False when nothing was sent.
    bool Post(ambrel::String* text);
    static bool IsHttpsAddress(ambrel::String* address);
    ambrel::Iterator WatchPost(ambrel::Object* request);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::CounterRecord, "Game", "CounterRecord")
AMBREL_MANAGED_NAME(Game::CounterStore, "Game", "CounterStore")
AMBREL_MANAGED_NAME(Game::MusicSwitcher, "Game", "MusicSwitcher")
AMBREL_MANAGED_NAME(Game::UrlPoster, "Game", "UrlPoster")
