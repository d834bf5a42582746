#pragma once
// Two small parts of a level's interface: ThrowsDisplay shows, as a row of
// icons, how many bodies are still to come after the one in play;
// LevelColorFlag carries the level-wide choice of light or dark colours that
// the level screens read.
#include "managed/engine-api/Behaviours.h"

namespace Game
{
using ambrel::Ref;
struct LevelController;

struct ThrowsDisplay : VeltoEngine::MonoBehaviour
{
    ambrel::ArrayOf<VeltoEngine::GameObject*>* icons; // in display order
    Ref<LevelController> level;

    void Update();
};

struct LevelColorFlag : VeltoEngine::MonoBehaviour
{
    bool lightColors;
    void Ctor() { lightColors = true; }
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ThrowsDisplay, "Game", "ThrowsDisplay")
AMBREL_MANAGED_NAME(Game::LevelColorFlag, "Game", "LevelColorFlag")
