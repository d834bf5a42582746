#pragma once
// The objects a level scatters to change what a thrown body does: a pickup
// that gives it one more rest, a splitter that turns it into three bodies, a
// gravity flipper, a size changer, a slowing zone, a generic player trigger,
// the break of a used-up target with its particle burst, an impact sound and
// a draggable object. All but the impact sound sit on 2D trigger colliders
// and recognise bodies by playerTag.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Ref;
struct LevelController;

struct RestPickup : VeltoEngine::MonoBehaviour
{
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
};

struct Splitter : VeltoEngine::MonoBehaviour
{
    static constexpr float kRejoinSeconds = 0.3f;

    float splitAngle; // degrees
    Ref<VeltoEngine::Collider2D> ownCollider;
    Ref<LevelController> level;

    void Ctor() { splitAngle = 45.0f; }
    void Awake();
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
    void Update();
    // One copy of the source body, sent off turned by angle degrees.
    ambrel::Iterator SplitRoutine(VeltoEngine::GameObject* source, float angle);
};

struct GravityFlip : VeltoEngine::MonoBehaviour
{
    bool ignoreBody;
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
};

struct SizeChanger : VeltoEngine::MonoBehaviour
{
    static constexpr float kTweenSeconds = 0.1f;

    bool grows;
    float smallScale;
    float normalScale;
    float bigScale;

    void Ctor();
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
    // The scale a body of world scale (x, y) is brought to.
    float TargetScale(float x, float y) const;
};

struct SlowZone : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kEnterLine = "Slow zone entered";
    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
};

struct PlayerTriggerZone : VeltoEngine::MonoBehaviour
{
    // Sent by name to the entering body's components.
    static constexpr const char* kZoneMessage = "OnPlayerZone";

    void OnTriggerEnter2D(VeltoEngine::Collider2D* other);
    // Virtual: subclasses replace it.
    void OnPlayerEnter(VeltoEngine::GameObject* player);
};

// The callbacks of a break (no arguments).
struct TargetBrokenHandler : ambrel::Delegate
{
};

struct TargetBreak : VeltoEngine::MonoBehaviour
{
    // The operation the break schedules after its delay (a derived script replaces it).
    static constexpr const char* kAfterBreakMessage = "AfterBreak";
    static constexpr const char* kBurstPrefabPath = "Effects/TargetBurst";
    static constexpr float kBurstDepth = -6.0f;
    static constexpr int32_t kBurstSortingOrder = 100;

    float breakDelay;
    TargetBrokenHandler* broken;

    void Ctor() { breakDelay = 0.5f; }
    void add_broken(TargetBrokenHandler* value);
    void remove_broken(TargetBrokenHandler* value);
    void Break();
    void AfterBreak() {}
    // A particle burst in the target's colours, in front of it.
    static void SpawnBurst(Ref<VeltoEngine::Component> target);
};

// The burst of a target's break: when its TargetBreak breaks, the burst
// prefab plays in the target's colours (SpawnBurst on this object).
struct TargetBurst : VeltoEngine::MonoBehaviour
{
    Ref<TargetBreak> targetBreak;

    void Start();
    void OnBroken();
};

struct ImpactSound : VeltoEngine::MonoBehaviour
{
    SoundId impactSoundId;
    void OnCollisionEnter2D();
};

struct Draggable : VeltoEngine::MonoBehaviour
{
    void HandleBeginDrag(VeltoEngine::UI::PointerEventRecord*) {}
    void HandleDrag(Ref<VeltoEngine::UI::PointerEventRecord> eventData);
    void HandleEndDrag(VeltoEngine::UI::PointerEventRecord*) {}
};

// Whether the collider's game object is a thrown body.
bool IsPlayer(VeltoEngine::Collider2D* other);
} // namespace Game

AMBREL_MANAGED_NAME(Game::RestPickup, "Game", "RestPickup")
AMBREL_MANAGED_NAME(Game::Splitter, "Game", "Splitter")
AMBREL_MANAGED_NAME(Game::GravityFlip, "Game", "GravityFlip")
AMBREL_MANAGED_NAME(Game::SizeChanger, "Game", "SizeChanger")
AMBREL_MANAGED_NAME(Game::SlowZone, "Game", "SlowZone")
AMBREL_MANAGED_NAME(Game::PlayerTriggerZone, "Game", "PlayerTriggerZone")
AMBREL_MANAGED_NAME(Game::TargetBrokenHandler, "Game", "TargetBrokenHandler")
AMBREL_MANAGED_NAME(Game::TargetBreak, "Game", "TargetBreak")
AMBREL_MANAGED_NAME(Game::TargetBurst, "Game", "TargetBurst")
AMBREL_MANAGED_NAME(Game::ImpactSound, "Game", "ImpactSound")
AMBREL_MANAGED_NAME(Game::Draggable, "Game", "Draggable")
