/*
 * Adds the frame time to one static total and registers the component and that total with the
 * engine's class table.
 */
#include "managed/game/screens/LevelTimer.h"

#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"

namespace Game
{
float LevelTimer::Elapsed = 0.0f;

void LevelTimer::Update()
{
    // Two live timers would add every frame twice.
    Elapsed += VeltoEngine::Time::get_deltaTime();
}
} // namespace Game

AMBREL_CLASSES(GameLevelTimer)
{
    using namespace ambrel;
    using Game::LevelTimer;
    DefineClass<LevelTimer>(Game::kGameAssembly, Game::kGameNamespace, "LevelTimer")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Elapsed", &LevelTimer::Elapsed, kFieldPublic | kFieldStatic);
}
