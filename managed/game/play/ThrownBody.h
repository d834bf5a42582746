#pragma once
// The player's projectile: ThrownBody turns a press, pull and release that
// the UI event system delivers (through the camera's 2D physics raycaster)
// into one 2D impulse, and BodyLives removes the body once it has come to
// rest as often as it has lives. Both sit on the body's root beside its
// Rigidbody2D and circle collider; the body's game object carries playerTag.
//
// A rest is one stop, not one slow step: the body must stay at or below
// restSpeed for restDelay seconds of physics steps in a row before the stop
// counts (the slow moment at the top of a throw straight up is far shorter),
// and the stop ends only when the body moves faster than restSpeed again.
// Each stop calls BodyLives::OnRest once.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Object;
using ambrel::String;

// The tag of every thrown body; the level controller and the trigger
// objects recognise bodies by it. One of the engine's built-in tags.
constexpr const char* playerTag = "Player";

struct BodyLives;

struct ThrownBody : VeltoEngine::MonoBehaviour
{
    static constexpr float kMinPull = 0.5f;

    float maxPull;     // longest pull, world units
    float throwForce;  // impulse per unit of pull
    float restSpeed;   // at or below: slow
    float maxSpeed;    // speed cap once thrown
    VeltoEngine::Vector3 pull; // body position minus pointer point, at most maxPull long
    bool aiming;               // from press to release
    VeltoEngine::Rigidbody2D* body;
    VeltoEngine::Vector3 pointerPoint; // last world point of the pointer
    bool thrown;                       // set at the launch, never cleared
    float restDelay;                   // seconds of slow steps in a row that make a stop
    float slowTime;                    // slow seconds so far in the current run
    bool resting;                      // a stop was counted and has not ended yet

    void Ctor();
    void Awake();
    void Start() { RegisterWithLevel(); }
    void OnDestroy() { UnregisterFromLevel(); }
    void FixedUpdate() { StepBody(); }
    void OnDrawGizmos();
    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision);

    void RegisterWithLevel();
    void UnregisterFromLevel();
    // The pointer handlers of the UI event system (press, drag, release).
    void OnPointerDown(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void OnPointerUp(VeltoEngine::UI::PointerEventRecord* eventData);
    void Throw(VeltoEngine::Vector3 direction);
    void StepBody();
    float PullFraction();

    // The pull from the body to a world point, clamped to maxPull.
    VeltoEngine::Vector3 PullTo(VeltoEngine::Vector3 point);
};

struct BodyLives : VeltoEngine::MonoBehaviour
{
    int32_t restsLeft;
    ThrownBody* thrownBody;
    float removeDelay;

    void Ctor();
    void Awake();
    void OnRest();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ThrownBody, "Game", "ThrownBody")
AMBREL_MANAGED_NAME(Game::BodyLives, "Game", "BodyLives")
