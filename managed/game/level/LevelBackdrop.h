#pragma once
// Marks the background child of a level prefab; the menu shows a level's
// backdrop alone behind the title and tints its texts for a dark one.
#include "managed/engine-api/Behaviours.h"

namespace Game
{
struct LevelBackdrop : VeltoEngine::MonoBehaviour
{
    bool dark;
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelBackdrop, "Game", "LevelBackdrop")
