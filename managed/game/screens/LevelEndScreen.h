#pragma once
// The level-end screen as the level rules use it: the level controller finds
// it, activates it and tells it whether the level was won (with the throws
// left) or lost. It reports the result to the event tracker and raises the
// messenger's level-won and level-ended events. LevelTimer is the seconds of
// the level in play, which the reports carry.
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace Game
{
struct LevelTimer
{
    static float elapsed; // seconds since the level started
    static void Reset() { elapsed = 0.0f; }
    static void Advance(float seconds) { elapsed += seconds; }
};

struct LevelEndScreen : VeltoEngine::MonoBehaviour
{
    // 0 nothing shown yet, 1 won, 2 lost.
    int32_t shownResult;
    int32_t shownThrowsLeft;

    void ShowWon(int32_t throwsLeft);
    void ShowLost();

    // The objects the reports count: the level's targets.
    static int32_t CountedObjects();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelEndScreen, "Game", "LevelEndScreen")
