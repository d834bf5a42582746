#pragma once
#include "managed/engine-api/Behaviours.h"

namespace Game
{
struct LevelController;

// The level screen's button that clears the bodies in play; shown when a body
// is thrown and hidden once no body is left.
struct ClearBodiesButton : VeltoEngine::MonoBehaviour
{
    static ClearBodiesButton* instance;
    LevelController* level;

    void Awake();
    // Without a live button both do nothing.
    static void Show();
    static void Hide();
    // The button's action.
    void OnClick();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ClearBodiesButton, "Game", "ClearBodiesButton")
