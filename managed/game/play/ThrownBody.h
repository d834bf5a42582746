#pragma once
// The player's projectile: ThrownBody turns a press, pull and release that
// the UI event system delivers (through the camera's 2D physics raycaster)
// into one 2D impulse, and BodyLives removes the body once it has come to
// rest as often as it has lives. Both sit on the body's root beside its
// Rigidbody2D and circle collider; the body's game object carries playerTag.
//
// A rest is one stop, not one slow step. A stop begins when the body has
// been at or below restSpeed for restDelay seconds of physics steps in a row
// while it touches another collider (or for floatingRestDelay seconds while
// it touches nothing, so that a body held still in mid-air is not kept
// forever); the top of a throw straight up touches nothing and is slow for a
// moment only, so it is no stop. The stop ends when the body moves faster
// than restSpeed again, and only then may a new one begin. Each stop calls
// BodyLives::OnRest once, and the velocity is zeroed once when it begins.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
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
    Ref<VeltoEngine::Rigidbody2D> body;
    VeltoEngine::Vector3 pointerPoint; // last world point of the pointer
    bool thrown;                       // set at the launch, never cleared
    float restDelay;                   // slow seconds in a row, touching something, that make a stop
    float floatingRestDelay;           // the same while touching nothing
    float slowTime;                    // slow seconds so far in the current run
    float touchingSlowTime;            // of which the body touched something the whole time
    bool touching;                     // a collision message arrived since the last step
    bool resting;                      // a stop was counted and has not ended yet
    // Looked up once and again only when dead: the body's own rigid body
    // (which answers for a lookup of one on this object while it lives) and
    // its transform.
    Ref<VeltoEngine::Rigidbody2D> ownBody;
    Ref<VeltoEngine::Transform> ownTransform;

    void Ctor();
    void Awake();
    void Start() { RegisterWithLevel(); }
    void OnDestroy() { UnregisterFromLevel(); }
    void FixedUpdate() { StepBody(); }
    void OnDrawGizmos();
    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision);
    void OnCollisionStay2D() { touching = true; }

    void RegisterWithLevel();
    void UnregisterFromLevel();
    // The pointer handlers of the UI event system (press, drag, release).
    void HandlePointerDown(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
    void HandleDrag(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
    void HandlePointerUp(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
    // A press handed on by the launcher: aiming starts at the body itself.
    void BeginAim();
    void Throw(VeltoEngine::Vector3 direction);
    void StepBody();
    bool HasOwnRigidbody();
    Ref<VeltoEngine::Transform> OwnTransform();
    float PullFraction();

    // The pull from the body to a world point, clamped to maxPull.
    VeltoEngine::Vector3 PullTo(VeltoEngine::Vector3 point);
};

struct BodyLives : VeltoEngine::MonoBehaviour
{
    int32_t restsLeft;
    Ref<ThrownBody> thrownBody;
    float removeDelay;

    void Ctor();
    void Awake();
    void OnRest();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ThrownBody, "Game", "ThrownBody")
AMBREL_MANAGED_NAME(Game::BodyLives, "Game", "BodyLives")
