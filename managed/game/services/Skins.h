#pragma once
// The thrown body's character skins. SkinCollection holds the skins and the
// current one, keeps the choice across scenes and in the preferences, and
// announces each choice with ItemSelectedEvent (argument: the SkinItem);
// SkinModel, on the body, puts the current skin's model under the body when
// the body starts. A stored index that no longer names a skin (the list got
// shorter, or it was saved while the current skin was not in the list) falls
// back to the first skin.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Sprites.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::String;

struct SkinItem : Object
{
    String* id; // the trackers build preference keys from it
    VeltoEngine::GameObject* model;
    VeltoEngine::Sprite* sprite; // its picture in the skin screen's grid
    bool owned;                  // only an owned skin can be chosen there
};

struct SkinCollection : VeltoEngine::MonoBehaviour
{
    ambrel::ArrayOf<SkinItem*>* skins;

    static SkinCollection* Instance;
    static SkinItem* current;

    static constexpr const char* kSelectionKey = "selectedSkin";

    void Awake();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    static void SelectSkin(SkinItem* item);
    // Stores the position of current in skins (-1 when absent) and flushes.
    void SaveSelection();
};

struct SkinModel : VeltoEngine::MonoBehaviour
{
    ambrel::ArrayOf<VeltoEngine::GameObject*>* fallbackModels;
    float modelOffset;

    static int32_t fallbackIndex;

    void Ctor() { modelOffset = 1.0f; }
    void Start();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::SkinItem, "Game", "SkinItem")
AMBREL_MANAGED_NAME(Game::SkinCollection, "Game", "SkinCollection")
AMBREL_MANAGED_NAME(Game::SkinModel, "Game", "SkinModel")
