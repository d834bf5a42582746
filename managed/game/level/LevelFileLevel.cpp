#include "managed/game/level/LevelFileLevel.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/PlayLevelLoader.h"

namespace Game
{
using namespace VeltoEngine;

void LevelFileLevel::Awake()
{
    loaded = false;
    if (!EngineObject::op_Implicit(levelFile) || !EngineObject::op_Implicit(loader))
    {
        Debug::LogError(ambrel::NewString("LevelFileLevel: the level has no file or no loader."));
        return;
    }
    loaded = loader->LoadLevelText(levelFile->get_text());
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
