#pragma once
// The launcher's pad, the only way a body comes into play: a 2D collider
// that follows the level's launcher character (reached through the camera's
// 2D raycaster) takes the press. With no body in play a press brings one at
// the launcher's place, just above it; the press, drag and release then go on to the body
// waiting there, so that one gesture on the launcher pulls and throws it. A
// press while a thrown body is still in play does nothing.
#include "managed/engine-api/Behaviours.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Ref;
struct LevelController;
struct ThrownBody;

struct TapSpawner : VeltoEngine::MonoBehaviour
{
    // The pad lies behind the level, so that the body in front takes its own presses.
    static constexpr float kPadDepth = 5.0f;

    // The pad moves with the launcher character; off, it stays where it was
    // put (a cover over the whole level) and a press there still brings the
    // body at the launcher.
    bool followLauncher;
    Ref<LevelController> level;
    // The body spawned last; null before the first.
    VeltoEngine::GameObject* spawned;
    // The waiting body the current press goes to; null between presses.
    Ref<ThrownBody> aimed;

    void Start();
    void LateUpdate();
    // The pointer handlers of the UI event system.
    void OnPointerDown(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnPointerUp(VeltoEngine::UI::PointerEventRecord* eventData);

private:
    bool FindLevel();
    // The level's waiting body, spawned at the launcher when there is none;
    // null while a thrown body is in play or the level has ended.
    ThrownBody* WaitingBody();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::TapSpawner, "Game", "TapSpawner")
