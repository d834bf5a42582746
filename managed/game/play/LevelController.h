#pragma once
// The rules of one level: the controller spawns the thrown bodies, keeps the
// list of bodies in play, counts throws through the launcher character's
// animator and ends the level; the target level's controller wins once every
// target of the scene is hit. Targets are the trigger objects a body must hit.
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Physics2D.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
struct ThrownBody;
struct LevelEndScreen;
struct TargetBreak;
struct Target;

// The animator parameter of the launcher character: true while the next body
// may come.
constexpr const char* kReadyParameter = "NextBodyReady";
// A body brought by the launcher waits this far above the launcher
// character's origin: the levels' hints and their proofs throw from there.
constexpr float kBodyAboveLauncher = 1.5f;

// A level with N throws brings N bodies: each throw is spent when its body
// is signalled, and the level is lost once a finished body leaves no throw
// (nor stored extra throw) for the next. After the level ended nothing
// spends or saves throws.
struct LevelController : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> bodyPrefab;
    int32_t throwsLeft;
    bool applySettings;
    float gravityScale;
    float firstBounciness;
    float firstFriction;
    float throwForce;
    float secondFriction;
    float secondBounciness;
    Ref<VeltoEngine::GameObject> hideAtStartA;
    Ref<VeltoEngine::GameObject> hideAtStartB;
    Ref<VeltoEngine::GameObject> hideAtStartC;
    Ref<VeltoEngine::GameObject> hideAtStartD;
    Ref<VeltoEngine::PhysicsMaterial2D> firstMaterial;
    Ref<VeltoEngine::PhysicsMaterial2D> secondMaterial;
    Ref<VeltoEngine::GameObject> character;
    Ref<VeltoEngine::GameObject> currentBody;
    ambrel::List* bodies; // of GameObject
    Ref<LevelEndScreen> endScreen;
    bool playing;
    Ref<VeltoEngine::Animator> characterAnimator;
    // The throws the level started with (the stars of a win are counted
    // against them).
    int32_t levelThrows;

    void Ctor();

    // The controllers awake in the loaded scenes, in the order they woke:
    // the bodies and buttons of a level find theirs here, never by a scan
    // of every object. Each leaves the list as it is destroyed.
    static inline ambrel::List* awake = nullptr; // of LevelController
    // The controller a search of the loaded scenes would find: the awake one
    // of the lowest instance ID whose game object is active; null if none.
    static LevelController* FindActive();

    void Awake();
    void OnDestroy();
    // Virtual in this order: Start, Spawn, Update, Win, Lose.
    void Start();
    VeltoEngine::GameObject* Spawn(VeltoEngine::Vector3 position);
    void Update();
    // The body waiting on the launcher, spawned just above the launcher
    // character when there is none: the launcher's pad and the hints both
    // throw it, so that a hint flies as the player's throw does. Null while
    // a thrown body is in play, or once the level has ended.
    ThrownBody* LauncherBody();
    // The throws the player has left, the one waiting on the launcher
    // included: a throw is spent as soon as its body is signalled.
    int32_t ThrowsToShow();
    void Win();
    void Lose();

    void RegisterBody(VeltoEngine::GameObject* body);
    void UnregisterBody(VeltoEngine::GameObject* body);
    bool HasBodies();
    void ClearBodies();
    // At the level's end: every body in play stays where it is, untouchable,
    // behind the result panel.
    void FreezeBodies();
    void ShowEndCanvas();
    void ResetMaterials();

    // The defaults ResetMaterials writes back (the controller's own defaults).
    static constexpr float kFirstFriction = 0.4f;
    static constexpr float kFirstBounciness = 0.5f;
    static constexpr float kSecondFriction = 0.1f;

};

// A target's row in its level: the name it had at start and whether it was hit.
struct TargetRecord : ambrel::Object
{
    ambrel::String* name;
    bool hit;
    Ref<Target> target;

    void Ctor() {}
};

struct TargetLevelController : LevelController
{
    ambrel::List* targets; // of TargetRecord

    void Ctor();
    void Start();
    void Update();
    void Win();
    void Lose();

    void FindTargets();
    void OnTargetHit(Target* target);
    bool AllTargetsHit();
};

// A level is won once every target found at start is hit. The check comes
// before the throw count in each update, so a last target hit in the frame
// in which the last body leaves wins the level.
//
// The callbacks of a target's hit (System.Action<Target> of the scripts).
struct TargetHitHandler : ambrel::Delegate
{
};

struct Target : VeltoEngine::MonoBehaviour
{
    Ref<TargetBreak> breakEffect;
    int32_t hitsLeft;
    TargetHitHandler* onHit;

    void Ctor();

    void add_onHit(TargetHitHandler* value);
    void remove_onHit(TargetHitHandler* value);
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
    // Virtual: the face of the body plays its expression; then the hit is announced.
    void SignalPlayer(VeltoEngine::GameObject* player);
};

// The expression message the target broadcasts to the body that hit it.
constexpr const char* kExpressionMessage = "PlayExpression";
} // namespace Game

AMBREL_MANAGED_NAME(Game::LevelController, "Game", "LevelController")
AMBREL_MANAGED_NAME(Game::TargetRecord, "Game", "TargetRecord")
AMBREL_MANAGED_NAME(Game::TargetLevelController, "Game", "TargetLevelController")
AMBREL_MANAGED_NAME(Game::TargetHitHandler, "Game", "TargetHitHandler")
AMBREL_MANAGED_NAME(Game::Target, "Game", "Target")
