/*
 * Lets the objects of a level react to what touches them: the trigger handlers ask IsPlayer
 * whether a thrown body came in before they change that body, the gravity or themselves. The
 * splitter goes on working after the touch, in two coroutines that each copy the body and wait for
 * the copy to get clear. A target's break travels through a delegate: TargetBurst subscribes in
 * Start, and Break calls the subscribers before it schedules the end of the object. The block at
 * the end registers the classes with the names under which their methods are looked up.
 */
#include "managed/game/play/LevelTriggers.h"

#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Resources.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/ThrownBody.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
GameObject* GameObjectOf(Ref<Collider2D> other)
{
    return other->get_gameObject();
}
} // namespace

// Goes by the tag of the collider's own game object. The tag string is made on the first call and
// kept for all later ones, as this test runs for every collider that enters.
bool IsPlayer(Collider2D* other)
{
    static ambrel::String* const tag = ambrel::NewString(playerTag);
    return GameObjectOf(other)->CompareTag(tag);
}

// ---- pickup ---------------------------------------------------------------------------------------
void RestPickup::OnTriggerEnter2D(Collider2D* other)
{
    if (!IsPlayer(other))
        return;
    SoundPlayer::PlayChecked(SoundId::Pickup);
    // The count sits on the body that entered, so the extra rest goes to that body and not to the
    // level.
    Ref<BodyLives> lives = GameObjectOf(other)->GetComponent<BodyLives>();
    lives->restsLeft += 1;
}

// ---- splitter ---------------------------------------------------------------------------------------
void Splitter::Awake()
{
    // Both are looked up once and used by the later callbacks. The level may be null when no
    // controller is active, which is why Update tests it first.
    ownCollider = GetComponent<Collider2D>();
    level = LevelController::FindActive();
}

// Turns one body into three: the source flies on unchanged and each routine sends off one copy.
// With the default angle of 45, a body moving at (4, 0) gets copies moving at about (2.83, 2.83)
// and (2.83, -2.83).
void Splitter::OnTriggerEnter2D(Collider2D* other)
{
    if (!IsPlayer(other))
        return;
    GameObject* source = GameObjectOf(other);
    StartCoroutine_Auto(SplitRoutine(source, splitAngle).ToEnumerator());
    StartCoroutine_Auto(SplitRoutine(source, -splitAngle).ToEnumerator());
    SoundPlayer::PlayChecked(SoundId::Split);
    // Switched off after the first body, so that neither the source nor its copies split again
    // here. Update switches it back on.
    ownCollider->set_enabled(false);
}

// Arms the splitter again once no body is left in play, so it splits once for each round of
// bodies. Without a level the test stops at its first half, and a splitter that was switched off
// stays off.
void Splitter::Update()
{
    if (level && !level->HasBodies())
        ownCollider->set_enabled(true);
}

// Makes the copy, gives it the source's speed in a turned direction and lets the two pass through
// each other until they are apart. The source and the copy can both be destroyed while the routine
// waits, so everything used after a wait is tested with IsAlive first.
ambrel::Iterator Splitter::SplitRoutine(GameObject* source, float angle)
{
    auto* sourceCollider = source->GetComponent<Collider2D>();
    Ref<Rigidbody2D> sourceBody = source->GetComponent<Rigidbody2D>();
    // A body without its rigid body fails before it is copied.
    if (sourceBody.Get() == nullptr)
        RaiseNullReference();
    // The copy brings its own scripts and registers with the level itself.
    GameObject* copy = Instantiate(source);
    auto* copyCollider = copy->GetComponent<Collider2D>();
    Ref<Rigidbody2D> copyBody = copy->GetComponent<Rigidbody2D>();
    // And a copy without one before it is moved.
    if (copyBody.Get() == nullptr)
        RaiseNullReference();
    Transform* sourceTransform = source->get_transform();
    // The collider's radius is in local units, so the world scale is applied: 0.5 on a body of
    // scale 0.6 gives 0.3, and the wait below ends once the centres are more than 0.3 apart. It is
    // measured once, so a size change during the wait does not move this limit.
    const float radius =
        Ref<CircleCollider2D>(As<CircleCollider2D>(sourceCollider))->get_radius() * sourceTransform->get_lossyScale().x;
    copy->get_transform()->SetParent(sourceTransform->get_parent(), true);
    // A turn about the z axis keeps the length of the velocity, so the copy is as fast as the
    // source.
    const Vector3 turned = Quaternion::Euler(0.0f, 0.0f, angle) * Vector3(sourceBody->get_velocity());
    copyBody->set_velocity(Vector2(turned));
    // Set by hand, because the copy gets its speed here and not from a throw.
    Ref<ThrownBody>(copy->GetComponent<ThrownBody>())->thrown = true;
    // The copy starts out on top of the source, and without this the two would push each other
    // away at once. Of the three pairs ignored here only this one is restored below; both bodies
    // go on ignoring the splitter.
    Physics2D::IgnoreCollision(sourceCollider, copyCollider);
    Physics2D::IgnoreCollision(copyCollider, ownCollider);
    Physics2D::IgnoreCollision(sourceCollider, ownCollider);
    copyBody->WakeUp();
    // Apart only once they no longer overlap.
    while (ambrel::IsAlive(source) && ambrel::IsAlive(copy) &&
           Vector3::Distance(source->get_transform()->get_position(), copy->get_transform()->get_position()) <= radius)
        co_yield New<WaitForEndOfFrame>();
    // Either collider may have gone during the wait, and then there is no pair left to restore.
    if (ambrel::IsAlive(sourceCollider) && ambrel::IsAlive(copyCollider))
        Physics2D::IgnoreCollision(sourceCollider, copyCollider, false);
    co_yield New<WaitForSeconds>(kRejoinSeconds);
}

// ---- gravity flip -------------------------------------------------------------------------------------
void GravityFlip::OnTriggerEnter2D(Collider2D* other)
{
    if (!IsPlayer(other))
        return;
    // With the flag set this body flips gravity here once, as its later passes no longer meet the
    // collider. Without it every entry flips again.
    if (ignoreBody)
        Physics2D::IgnoreCollision(other, GetComponent<Collider2D>());
    // Gravity is shared by the whole 2D world, so the flip reaches every body under it and not
    // just the one that entered. Half a turn makes (0, -9.81) into (0, 9.81), and a second flip
    // brings it back.
    const Vector3 turned = Quaternion::Euler(0.0f, 0.0f, 180.0f) * Vector3(Physics2D::get_gravity());
    Physics2D::set_gravity(Vector2(turned));
}

// ---- size changer ---------------------------------------------------------------------------------------
void SizeChanger::Ctor()
{
    // TargetScale sorts bodies with the fixed limits 0.9 and 1.1. The small scale has to stay
    // below them, the normal one between them and the big one above, or a body would be taken for
    // the wrong size at the next changer.
    grows = true;
    smallScale = 0.6f;
    normalScale = 1.0f;
    bigScale = 2.0f;
}

float SizeChanger::TargetScale(float x, float y) const
{
    const bool normal = x > 0.9f && y < 1.1f;
    if (grows)
        return normal ? bigScale : (x <= 0.9f ? normalScale : bigScale);
    return normal ? smallScale : (x >= 1.1f ? normalScale : smallScale);
}

void SizeChanger::OnTriggerEnter2D(Collider2D* other)
{
    if (!IsPlayer(other))
        return;
    Transform* body = GameObjectOf(other)->get_transform();
    // The size is read at the moment of entry, even if an earlier tween is still running: a body
    // caught at 1.5 on its way to 2 counts as big, so a shrinking changer sends it to 1.
    const Vector3 scale = body->get_lossyScale();
    const float target = TargetScale(scale.x, scale.y);
    SoundPlayer::PlayChecked(grows ? SoundId::Grow : SoundId::Shrink);
    Tween::Tweener* tween =
        Tween::TweenEngine::To(body, kTweenSeconds, New<Tween::TweenParameters>()->AddScale(target, false));
    if (tween != nullptr)
        tween->set_autoKill(true); // released from the engine once complete
    // Through once, changed once.
    Physics2D::IgnoreCollision(other, GetComponent<Collider2D>());
}

// ---- slow zone --------------------------------------------------------------------------------------------
void SlowZone::OnTriggerEnter2D(Collider2D* other)
{
    // Written for whatever enters, as it comes before the player test.
    Debug::Log(ambrel::NewString(kEnterLine));
    if (!IsPlayer(other))
        return;
    Ref<Rigidbody2D> body = other->get_attachedRigidbody();
    // Halved once on entry, so (6, -4) becomes (3, -2). Nothing here gives the speed back on
    // leaving, and each new entry halves it again.
    body->set_velocity(body->get_velocity() * 0.5f);
}

// ---- player trigger ---------------------------------------------------------------------------------------
void PlayerTriggerZone::OnTriggerEnter2D(Collider2D* other)
{
    if (!IsPlayer(other))
        return;
    SoundPlayer::PlayChecked(SoundId::PlayerTrigger);
    // OnPlayerEnter is not a C++ virtual, so a plain call would run this class's version even for
    // a derived script. The call goes through the runtime to reach the replacement.
    ambrel::CallVirtual<&PlayerTriggerZone::OnPlayerEnter>(this, GameObjectOf(other));
}

void PlayerTriggerZone::OnPlayerEnter(GameObject* player)
{
    static ambrel::String* const message = ambrel::NewString(kZoneMessage);
    // RequireReceiver makes a body on which no component handles the message show up as an error
    // instead of passing unnoticed.
    Ref<GameObject>(player)->SendMessage(message, nullptr, SendMessageOptions::RequireReceiver);
}

// ---- target break -------------------------------------------------------------------------------------------
void TargetBreak::add_broken(TargetBrokenHandler* value)
{
    // Combining yields a new delegate and leaves the old one as it was, so the result has to be
    // stored. The first handler arrives while broken is still null.
    broken = static_cast<TargetBrokenHandler*>(ambrel::CombineDelegates(broken, value));
}

// Taking off the last handler leaves null, the case Break tests for.
void TargetBreak::remove_broken(TargetBrokenHandler* value)
{
    broken = static_cast<TargetBrokenHandler*>(ambrel::RemoveDelegate(broken, value));
}

// The handlers run at once, while the object still exists and its colours can be read for the
// burst. AfterBreak and the destruction are both set for breakDelay seconds later, 0.5 by default.
void TargetBreak::Break()
{
    if (broken != nullptr)
    {
        // A handler's exception is handed back through this pointer and raised again here. Nothing
        // has been scheduled by then, so the object is not destroyed after a failed handler.
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(broken, nullptr, &exception);
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
    static ambrel::String* const after = ambrel::NewString(kAfterBreakMessage);
    Invoke(after, breakDelay);
    Destroy(get_gameObject(), breakDelay);
}

void TargetBreak::SpawnBurst(Ref<Component> target)
{
    static ambrel::String* const path = ambrel::NewString(kBurstPrefabPath);
    static ambrel::String* const main = ambrel::NewString(kMainColorProperty);
    static ambrel::String* const second = ambrel::NewString(kSecondColorProperty);
    auto* prefab = Resources::Load<GameObject>(path);
    // Without the prefab the target breaks with no burst; this is not an error.
    if (prefab == nullptr)
        return;
    Ref<Renderer> targetRenderer = target->GetComponentInChildren<Renderer>();
    Transform* at = target->get_transform();
    // Only z is shifted: a target at (2, 3, 0) gets its burst at (2, 3, -6).
    const Vector3 position = at->get_position() + Vector3{0.0f, 0.0f, kBurstDepth};
    auto* copy = CastTo<GameObject>(Instantiate(prefab, position, Quaternion::get_identity()));
    Ref<Renderer> copyRenderer = copy->GetComponent<Renderer>();
    // Checked before the burst is changed.
    if (copyRenderer.Get() == nullptr)
        RaiseNullReference();
    Ref<ParticleSystem> particles = copy->GetComponent<ParticleSystem>();
    // Fits the particles to the target's world width: a start size of 0.5 on a target of scale 2
    // becomes 1.
    particles->set_startSize(particles->get_startSize() * at->get_lossyScale().x);
    copyRenderer->set_sortingOrder(kBurstSortingOrder);
    Material* from = targetRenderer->get_material();
    Material* to = copyRenderer->get_material();
    to->SetColor(main, from->GetColor(main));
    to->SetColor(second, from->GetColor(second));
}

void TargetBurst::Start()
{
    // The delegate needs the runtime's record of the method, found by name and argument count. The
    // name must match the one registered for OnBroken below. As the handler is added in Start, a
    // break before that shows no burst.
    static const ambrel::Method* const onBroken = ambrel::DeclaredMethod(ambrel::ClassOf<TargetBurst>(), "OnBroken", 0);
    targetBreak->add_broken(
        static_cast<TargetBrokenHandler*>(ambrel::NewDelegate(ambrel::ClassOf<TargetBrokenHandler>(), this, onBroken)));
}

void TargetBurst::OnBroken()
{
    // The colours, size and place come from this object and its children, not from the object that
    // holds targetBreak.
    TargetBreak::SpawnBurst(this);
}

// ---- impact sound -------------------------------------------------------------------------------------------
void ImpactSound::OnCollisionEnter2D()
{
    // There is no tag test here, so a collision with anything plays the sound.
    SoundPlayer::Play(impactSoundId);
}

// ---- draggable --------------------------------------------------------------------------------------------------
void Draggable::HandleDrag(Ref<UI::PointerEventRecord> eventData)
{
    const Vector3 point = eventData->get_pointerCurrentRaycast().m_WorldPosition;
    Transform* transform = get_transform();
    // The object's origin jumps to the point under the pointer. Its own z is kept, so dragging
    // never changes its depth.
    transform->set_position(Vector3{point.x, point.y, transform->get_position().z});
}
} // namespace Game

AMBREL_CLASSES(GameLevelTriggers)
{
    using namespace ambrel;
    using namespace Game;
    const char* dll = kGameAssembly;
    const char* ui = "VeltoEngine.UI";
    // For methods reached through the runtime's dispatch: those a derived script may replace, the
    // delegate's Invoke and the handlers of the drag interfaces.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<RestPickup>(dll, "Game", "RestPickup").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<Splitter>(dll, "Game", "Splitter")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("splitAngle", &Splitter::splitAngle)
        .Field("ownCollider", &Splitter::ownCollider, kFieldPrivate)
        .Field("level", &Splitter::level, kFieldPrivate)
        .Method<&Splitter::Ctor>(".ctor")
        .Method<&Splitter::SplitRoutine>("SplitRoutine", kMethodPrivate);
    DefineClass<GravityFlip>(dll, "Game", "GravityFlip")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("ignoreBody", &GravityFlip::ignoreBody);
    DefineClass<SizeChanger>(dll, "Game", "SizeChanger")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("grows", &SizeChanger::grows)
        .Field("smallScale", &SizeChanger::smallScale)
        .Field("normalScale", &SizeChanger::normalScale)
        .Field("bigScale", &SizeChanger::bigScale)
        .Method<&SizeChanger::Ctor>(".ctor");
    DefineClass<SlowZone>(dll, "Game", "SlowZone").Parent("VeltoEngine", "MonoBehaviour");
    DefineClass<PlayerTriggerZone>(dll, "Game", "PlayerTriggerZone")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&PlayerTriggerZone::OnPlayerEnter>("OnPlayerEnter", kVirtual);
    // Registered with the plain Delegate layout, as the handler type adds no fields. Invoke takes
    // no arguments, which is why OnBroken has none.
    DefineClass<ambrel::Delegate>(dll, "Game", "TargetBrokenHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {}, &ambrel::InvokeDelegateInvoker, kVirtual);
    DefineClass<TargetBreak>(dll, "Game", "TargetBreak")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("breakDelay", &TargetBreak::breakDelay)
        .Field("broken", &TargetBreak::broken, kFieldPrivate)
        .Method<&TargetBreak::Ctor>(".ctor")
        .Method<&TargetBreak::add_broken>("add_broken")
        .Method<&TargetBreak::remove_broken>("remove_broken")
        .Method<&TargetBreak::Break>("Break")
        .Method<&TargetBreak::AfterBreak>("AfterBreak", kVirtual)
        .Method<&TargetBreak::SpawnBurst>("SpawnBurst");
    DefineClass<TargetBurst>(dll, "Game", "TargetBurst")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("targetBreak", &TargetBurst::targetBreak)
        .Method<&TargetBurst::OnBroken>("OnBroken", kMethodPrivate);
    DefineClass<ImpactSound>(dll, "Game", "ImpactSound")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("impactSoundId", &ImpactSound::impactSoundId);
    // The begin and end handlers do nothing but are registered all the same, since the class
    // declares all three drag interfaces.
    DefineClass<Draggable>(dll, "Game", "Draggable")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Method<&Draggable::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&Draggable::HandleDrag>("HandleDrag", kVirtual)
        .Method<&Draggable::HandleEndDrag>("HandleEndDrag", kVirtual);
}
