#pragma once
// The play scene's tap that brings the next body: a press on the level's
// background (a 2D collider behind everything the camera's 2D raycaster
// reaches) spawns a body where the pointer is, once the level controller has
// no body in play. The body itself then takes the pull and release.
#include "managed/engine-api/Behaviours.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Ref;
struct LevelController;

struct TapSpawner : VeltoEngine::MonoBehaviour
{
    Ref<LevelController> level;
    // The body spawned last; null before the first.
    VeltoEngine::GameObject* spawned;

    void Start();
    // The pointer handler of the UI event system.
    void OnPointerDown(VeltoEngine::UI::PointerEventRecord* eventData);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::TapSpawner, "Game", "TapSpawner")
