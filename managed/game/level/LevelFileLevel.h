#pragma once
// How a built level carries its file: the level prefab holds the level's
// text as a TextAsset beside its PlayLevelLoader, and this component hands
// the text to the loader when the level wakes, before the loader's Start
// runs the controller. The loader holds the file to a level that plays
// (PlayLevelLoader::LoadLevelFile); a text it refuses (the loader logs why)
// is named in an error, the loader is disabled (its controller would run a
// level without a character) and the menu is loaded instead.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Resources.h"

namespace Game
{
using ambrel::Ref;
struct PlayLevelLoader;

struct LevelFileLevel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::TextAsset> levelFile;
    Ref<PlayLevelLoader> loader;
    // Whether the loader took the text.
    bool loaded;

    void Awake();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelFileLevel, "Game", "LevelFileLevel")
