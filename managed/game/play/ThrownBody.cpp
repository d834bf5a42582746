/*
 * Turns one press, pull and release into a single launch impulse, then watches the launched body
 * until it stops and has it removed. The pointer handlers build up pull, HandlePointerUp passes it
 * to Throw, and thrown then shuts out further aiming and switches StepBody from holding the body
 * asleep to capping its speed and timing its slowness. Collision messages set touching between
 * steps, and StepBody reads and clears it. When a stop begins, StepBody calls BodyLives::OnRest on
 * the same object, which counts it and, on the last one, disables the ThrownBody before the
 * delayed destroy.
 */
#include "managed/game/play/ThrownBody.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Screen.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/SoundPlayer.h"

namespace Game
{
using namespace VeltoEngine;
using VeltoEngine::UI::PointerEventRecord;

// ---- ThrownBody -----------------------------------------------------------------------------------
void ThrownBody::Ctor()
{
    maxPull = 3.0f;
    throwForce = 10.0f;
    restSpeed = 0.2f;
    maxSpeed = 100.0f;
    restDelay = 0.25f;
    floatingRestDelay = 2.0f;
}

void ThrownBody::Awake()
{
    body = GetComponent<Rigidbody2D>();
}

// Runs from Start. With no level active at that moment the body stays unregistered, as nothing
// here tries again.
void ThrownBody::RegisterWithLevel()
{
    if (Ref<LevelController> level = LevelController::FindActive())
        level->RegisterBody(get_gameObject());
}

// Runs from OnDestroy, when the level may already be gone; then there is nothing to unregister
// from.
void ThrownBody::UnregisterFromLevel()
{
    if (Ref<LevelController> level = LevelController::FindActive())
        level->UnregisterBody(get_gameObject());
}

// Points from the pointer towards the body, so the body flies away from the side it was pulled to.
// With the body at (0, 0) and the pointer at (-5, 0) the difference is (5, 0), cut to (3, 0) by a
// maxPull of 3.
Vector3 ThrownBody::PullTo(Vector3 point)
{
    return Vector3::ClampMagnitude(get_transform()->get_position() - point, maxPull);
}

void ThrownBody::HandlePointerDown(Ref<PointerEventRecord> eventData)
{
    if (thrown)
        return;
    // Read before aiming starts: a press without its record changes nothing.
    const Vector3 pressed = eventData->get_pointerCurrentRaycast().m_WorldPosition;
    aiming = true;
    pointerPoint = pressed;
    // Set on the press already, so a release without a drag is judged by how far from the body's
    // position the press hit: 0.2 units off is a pull of 0.2, too short to throw.
    pull = PullTo(pointerPoint);
    SoundPlayer::Play(SoundId::PullStart);
}

void ThrownBody::HandleDrag(Ref<PointerEventRecord> eventData)
{
    if (thrown)
        return;
    Ref<Camera> camera = eventData->get_pressCamera();
    const Vector2 screen = eventData->get_pointerPosition();
    const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0.0f});
    // Only x and y come from the ray; z is set to 0 so that the pointer point lies in the plane of
    // the 2D level.
    pointerPoint = Vector3{ray.origin.x, ray.origin.y, 0.0f};
    pull = PullTo(pointerPoint);
    // A pull near zero has no steady direction, so the body keeps its last orientation until the
    // pull is longer than kMinPull.
    if (pull.get_magnitude() > kMinPull)
        get_transform()->set_up(pull.get_normalized());
}

void ThrownBody::BeginAim()
{
    if (thrown)
        return;
    aiming = true;
    pointerPoint = get_transform()->get_position();
    // Starts from nothing: a release before any drag counts as a short pull.
    pull = Vector3::get_zero();
    SoundPlayer::Play(SoundId::PullStart);
}

void ThrownBody::HandlePointerUp(Ref<PointerEventRecord> eventData)
{
    // Read before the flag is cleared, because only a release that ends an aim may bring up the
    // notice.
    const bool wasAiming = aiming;
    aiming = false;
    if (thrown)
        return;
    // Strictly below: a pull of exactly 0.5 is still thrown.
    if (pull.get_magnitude() < kMinPull)
    {
        // Nothing is thrown: the body springs back upright and the player
        // is told to pull further.
        get_transform()->set_up(Vector3::get_up());
        if (wasAiming)
            ShortPullNotice::Show();
        return;
    }
    pointerPoint = eventData->get_pointerCurrentRaycast().m_WorldPosition;
    // Throws the pull of the last drag, or of the press if there was none; the release point above
    // only updates pointerPoint.
    Throw(pull);
}

// The impulse grows with the pull: with the defaults a full pull of 3 units gives 3 * 10 = 30, and
// the shortest accepted one 0.5 * 10 = 5.
void ThrownBody::Throw(Vector3 direction)
{
    // StepBody has kept the waiting body asleep, so it is woken before the impulse. Setting thrown
    // in the same call keeps the next step from putting it back to sleep.
    body->WakeUp();
    thrown = true;
    body->AddForce(Vector2(direction * throwForce), ForceMode2D::Impulse);
    ClearBodiesButton::Show();
    // A short pull's word is answered by this throw.
    ShortPullNotice::Hide();
    SoundPlayer::Play(SoundId::Launch);
    GameMessenger::Broadcast(GameMessenger::ThrowEvent);
}

bool ThrownBody::HasOwnRigidbody()
{
    if (!ownBody)
        ownBody = GetComponent<Rigidbody2D>();
    return ambrel::IsAlive(ownBody.Get());
}

// Fetched on the first use and kept, since StepBody needs the transform in each physics step.
Ref<Transform> ThrownBody::OwnTransform()
{
    if (!ownTransform)
        ownTransform = get_transform();
    return ownTransform;
}

void ThrownBody::StepBody()
{
    // Without a live rigid body there is nothing to hold, cap or time; only the turn towards the
    // pull is kept up.
    if (!HasOwnRigidbody() || !body)
    {
        if (pull.get_magnitude() > kMinPull)
            get_transform()->set_up(pull.get_normalized());
        return;
    }
    Vector2 velocity;
    if (!thrown)
    {
        // The waiting body stays where it was put, against gravity and pushes.
        if (!body->IsSleeping())
            body->Sleep();
        velocity = body->get_velocity();
    }
    else
    {
        if (body->IsSleeping())
            body->WakeUp();
        // The body holds what is written (a static one, or one outside the
        // simulation, ignores the write but its velocity is zero, as read).
        velocity = Vector2::ClampMagnitude(body->get_velocity(), maxSpeed);
        body->set_velocity(velocity);
    }

    // Taken and cleared in one place: collision messages that arrive before the next step set it
    // again, so a body that has lost contact reads false there.
    const bool touched = touching;
    touching = false;
    // Whether the body's velocity may differ from `velocity` past here.
    bool rewritten = false;
    // Strictly above: a speed of exactly restSpeed still counts as slow.
    if (velocity.get_magnitude() > restSpeed)
    {
        // Moving again: the stop (if any) is over.
        slowTime = 0.0f;
        touchingSlowTime = 0.0f;
        resting = false;
    }
    else if (!thrown)
    {
        // Takes away any small drift left on the waiting body, so it does not creep from its place
        // before the launch.
        body->set_velocity(Vector2::get_zero());
        rewritten = true;
    }
    else if (!resting)
    {
        const float dt = Time::get_fixedDeltaTime();
        slowTime += dt;
        // One step without contact restarts this count, while slowTime runs on. With a physics
        // step of 0.02 s and a restDelay of 0.25, the 13th touching step in a row (0.26 s) makes
        // the stop; 12 steps give only 0.24.
        touchingSlowTime = touched ? touchingSlowTime + dt : 0.0f;
        if (touchingSlowTime >= restDelay || slowTime >= floatingRestDelay)
        {
            // Set before OnRest is called and held until the body is faster than restSpeed again,
            // so a body lying still is counted once and not in each step.
            resting = true;
            rewritten = true;
            body->set_velocity(Vector2::get_zero());
            Ref<BodyLives> lives = GetComponent<BodyLives>();
            lives->OnRest();
        }
    }

    const Vector3 position = OwnTransform()->get_position();
    // Read back from the body only where this step wrote a zero; otherwise the value already at
    // hand is the current one.
    const Vector2 shown = rewritten ? body->get_velocity() : velocity;
    Debug::DrawLine(position, position + Vector3(shown));
}

// Runs from 0 to 1, as PullTo never lets the pull exceed maxPull: 1.5 of 3 units gives 0.5.
float ThrownBody::PullFraction()
{
    return pull.get_magnitude() / maxPull;
}

void ThrownBody::OnCollisionEnter2D(Collision2D* collision)
{
    // Set before the checks below, since a contact counts for the rest timing whatever was hit.
    touching = true;
    if (collision == nullptr)
        return;
    Ref<GameObject> other = collision->get_gameObject();
    if (!other)
        return;
    // The contact event is only for objects that carry both a polygon collider and a sprite
    // renderer; other contacts stay silent.
    if (ambrel::IsAlive(other->GetComponent<PolygonCollider2D>()) &&
        ambrel::IsAlive(other->GetComponent<SpriteRenderer>()))
        GameMessenger::Broadcast(GameMessenger::ContactEvent);
}

void ThrownBody::OnDrawGizmos()
{
    Gizmos::set_color(Color::get_green());
    Gizmos::DrawSphere(pointerPoint, 0.2f);
}

// ---- BodyLives ------------------------------------------------------------------------------------
void BodyLives::Ctor()
{
    restsLeft = 1;
    removeDelay = 1.0f;
}

void BodyLives::Awake()
{
    thrownBody = GetComponent<ThrownBody>();
}

void BodyLives::OnRest()
{
    // A disabled component ignores the stop and keeps its count.
    if (!get_enabled())
        return;
    // Tests the old value and lowers it in either case. Starting from 3, the stops read 3, 2 and
    // 1, so the third removes the body; starting from 1, the first does.
    if (restsLeft-- >= 2)
        return;
    // Checked before anything is put to sleep or destroyed.
    if (thrownBody.Get() == nullptr)
        RaiseNullReference();
    if (Ref<Rigidbody2D> rigidbody = GetComponent<Rigidbody2D>())
        rigidbody->Sleep();
    // Disabled, the launcher no longer steps the body, so nothing wakes it again.
    thrownBody->set_enabled(false);
    // The body stays visible, asleep, for removeDelay seconds; the sound below plays at once and
    // not when it disappears.
    Destroy(get_gameObject(), removeDelay);
    SoundPlayer::Play(SoundId::BodyRemoved);
}
} // namespace Game

AMBREL_CLASSES(ThrownBody)
{
    using namespace ambrel;
    using Game::BodyLives;
    using Game::ThrownBody;
    // For the step's timers, flags and cached lookups: they are working state, neither public nor
    // stored with the scene.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    // The pointer handlers fulfil the three UI interfaces declared below, hence public and
    // virtual.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    const char* ui = "VeltoEngine.UI";
    DefineClass<ThrownBody>(Game::kGameAssembly, Game::kGameNamespace, "ThrownBody")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IPointerUpTarget")
        .Field("maxPull", &ThrownBody::maxPull)
        .Field("throwForce", &ThrownBody::throwForce)
        .Field("restSpeed", &ThrownBody::restSpeed)
        .Field("maxSpeed", &ThrownBody::maxSpeed)
        .Field("pull", &ThrownBody::pull, kFieldPublic | kFieldNotSerialized)
        .Field("aiming", &ThrownBody::aiming, kFieldPublic | kFieldNotSerialized)
        .Field("body", &ThrownBody::body, kFieldPublic | kFieldNotSerialized)
        .Field("pointerPoint", &ThrownBody::pointerPoint, kFieldPublic | kFieldNotSerialized)
        .Field("thrown", &ThrownBody::thrown, kFieldPublic | kFieldNotSerialized)
        .Field("restDelay", &ThrownBody::restDelay)
        .Field("floatingRestDelay", &ThrownBody::floatingRestDelay)
        .Field("slowTime", &ThrownBody::slowTime, kState)
        .Field("touchingSlowTime", &ThrownBody::touchingSlowTime, kState)
        .Field("touching", &ThrownBody::touching, kState)
        .Field("resting", &ThrownBody::resting, kState)
        .Field("ownBody", &ThrownBody::ownBody, kState)
        .Field("ownTransform", &ThrownBody::ownTransform, kState)
        .Method<&ThrownBody::Ctor>(".ctor")
        .Method<&ThrownBody::RegisterWithLevel>("RegisterWithLevel")
        .Method<&ThrownBody::UnregisterFromLevel>("UnregisterFromLevel")
        .Method<&ThrownBody::HandlePointerDown>("HandlePointerDown", kHandler)
        .Method<&ThrownBody::HandleDrag>("HandleDrag", kHandler)
        .Method<&ThrownBody::HandlePointerUp>("HandlePointerUp", kHandler)
        .Method<&ThrownBody::BeginAim>("BeginAim")
        .Method<&ThrownBody::Throw>("Throw")
        .Method<&ThrownBody::StepBody>("StepBody")
        .Method<&ThrownBody::PullFraction>("PullFraction");
    DefineClass<BodyLives>(Game::kGameAssembly, Game::kGameNamespace, "BodyLives")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("restsLeft", &BodyLives::restsLeft)
        .Field("thrownBody", &BodyLives::thrownBody, kFieldPublic | kFieldNotSerialized)
        .Field("removeDelay", &BodyLives::removeDelay)
        .Method<&BodyLives::Ctor>(".ctor")
        .Method<&BodyLives::OnRest>("OnRest");
}
