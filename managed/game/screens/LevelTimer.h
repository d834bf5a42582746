#pragma once
// The seconds of the level in play: the level scene's timer component starts
// the count when the scene starts and advances it by each frame's time. The
// count is static so that the level-end reports read it without a reference;
// the next scene's timer resets it.
#include "managed/engine-api/Behaviours.h"

namespace Game
{
struct LevelTimer : VeltoEngine::MonoBehaviour
{
    static float Elapsed;

    void Start() { Elapsed = 0.0f; }
    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelTimer, "Game", "LevelTimer")
