#include "managed/game/level/LevelFileLevel.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/screens/SceneLoader.h"

namespace Game
{
using namespace VeltoEngine;

void LevelFileLevel::Awake()
{
    loaded = false;
    if (!levelFile || !loader)
    {
        Debug::LogError(ambrel::NewString("LevelFileLevel: the level has no file or no loader."));
        return;
    }
    loaded = loader->LoadLevelFile(levelFile->get_text());
    if (loaded)
        return;
    // The loader's controller has no level to run (no character, no rules):
    // it must not start, and the player goes back to the menu.
    loader->set_enabled(false);
    Debug::LogError(
        ambrel::Concat("LevelFileLevel: the level file \"", levelFile->get_name(), "\" is damaged; back to the menu."));
    SceneShortcuts::LoadMenu();
}
} // namespace Game

AMBREL_CLASSES(GameLevelFile)
{
    using namespace ambrel;
    using Game::LevelFileLevel;
    DefineClass<LevelFileLevel>(Game::kGameAssembly, Game::kGameNamespace, "LevelFileLevel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("levelFile", &LevelFileLevel::levelFile)
        .Field("loader", &LevelFileLevel::loader)
        .Field("loaded", &LevelFileLevel::loaded, kFieldPublic | kFieldNotSerialized);
}
