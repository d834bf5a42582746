/*
 * Registers LevelBackdrop with the managed class system as a MonoBehaviour and exposes its flag as
 * the field "dark".
 */
#include "managed/game/level/LevelBackdrop.h"

#include "managed/game/common/GameAssembly.h"

AMBREL_CLASSES(GameLevelBackdrop)
{
    using namespace ambrel;
    using Game::LevelBackdrop;
    DefineClass<LevelBackdrop>(Game::kGameAssembly, Game::kGameNamespace, "LevelBackdrop")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("dark", &LevelBackdrop::dark);
}
