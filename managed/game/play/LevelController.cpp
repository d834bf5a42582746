/*
 * Runs a level from the first throw to its end: it hands out bodies, counts throws and decides
 * between win and loss. Update is the centre: once no registered body is left, it spends a throw
 * and raises the animator's ready flag, or loses when none can be spent. Bodies enter and leave
 * the count through RegisterBody and UnregisterBody, and `playing` guards the end so that it
 * happens once. The target level adds a win condition on top: each Target reports its hit through
 * a delegate, the controller marks the matching record, and Update wins when all records are
 * marked.
 */
#include "managed/game/play/LevelController.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/GameSettings.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// An unassigned or destroyed object is skipped, so a level may leave these slots empty.
void Deactivate(Ref<GameObject> go)
{
    if (go)
        go->SetActive(false);
}

// Gravity is global to the 2D physics. It is set in Awake and again by each Spawn, so a change
// made in between does not reach the next body.
void SetDownwardGravity()
{
    Physics2D::set_gravity(Vector2::get_down() * 9.81f);
}

ambrel::String* ReadyParameter()
{
    // Created on the first call and shared from then on, which spares Update a new string each
    // frame.
    static ambrel::String* const name = ambrel::NewString(kReadyParameter);
    return name;
}
} // namespace

// ---- the level controller ------------------------------------------------------------------------
void LevelController::Ctor()
{
    throwsLeft = 3;
    gravityScale = 0.1f;
    firstBounciness = kFirstBounciness;
    firstFriction = kFirstFriction;
    throwForce = 5.0f;
    secondFriction = kSecondFriction;
    secondBounciness = 0.4f;
    // The list must exist from the start: Update, HasBodies and the others read its size without a
    // null check.
    bodies = ambrel::NewList(ambrel::ClassOf<GameObject>());
}

// Picks among the levels that are alive and active in the hierarchy. The lowest instance ID wins,
// so the answer does not depend on the order in which they woke: of IDs 12 and 7 it is 7. Returns
// null when no level qualifies or none has woken yet.
LevelController* LevelController::FindActive()
{
    LevelController* found = nullptr;
    for (int32_t i = 0; awake != nullptr && i < awake->size; ++i)
    {
        auto* level = static_cast<LevelController*>(ambrel::ListGet(awake, i));
        if (!ambrel::IsAlive(level) || !level->get_gameObject()->get_activeInHierarchy())
            continue;
        if (found == nullptr || level->GetInstanceID() < found->GetInstanceID())
            found = level;
    }
    return found;
}

void LevelController::Awake()
{
    // The list is shared by all levels and made by the first one to wake. OnDestroy takes each
    // level out again.
    if (awake == nullptr)
        awake = ambrel::NewList(ambrel::ClassOf<LevelController>());
    ambrel::ListAdd(awake, this);
    SetDownwardGravity();
    // The reference is kept while the screen is hidden, since Win and Lose need it to show the
    // screen again.
    endScreen = FindObjectOfType<LevelEndScreen>();
    if (endScreen)
        endScreen->get_gameObject()->SetActive(false);
    if (character)
        character->SetActive(true);
}

void LevelController::Start()
{
    Deactivate(hideAtStartA);
    Deactivate(hideAtStartB);
    Deactivate(hideAtStartC);
    Deactivate(hideAtStartD);
    playing = true;
    // Keeps the number of throws the level began with, before Update starts to count `throwsLeft`
    // down.
    levelThrows = throwsLeft;
}

void LevelController::OnDestroy()
{
    for (int32_t i = 0; awake != nullptr && i < awake->size; ++i)
        if (ambrel::ListGet(awake, i) == this)
        {
            // The loop has to stop after the removal, because the later entries have moved down by
            // one. A level is listed once, so nothing is missed.
            ambrel::ListRemoveAt(awake, i);
            break;
        }
}

// Creates a body, makes it the current one and hands it the level's settings if `applySettings` is
// on. It neither checks nor spends throws; that is up to the callers and Update.
GameObject* LevelController::Spawn(Vector3 position)
{
    SetDownwardGravity();
    auto* clone = As<ThrownBody>(Instantiate(bodyPrefab, position, Quaternion::get_identity()));
    // Without a ThrownBody there is nothing to launch, and `currentBody` keeps its earlier value.
    if (clone == nullptr)
        return nullptr;
    currentBody = clone->get_gameObject();
    clone->get_transform()->SetParent(get_transform(), true);
    if (applySettings)
    {
        clone->GetComponent<Rigidbody2D>()->set_gravityScale(gravityScale);
        clone->throwForce = throwForce;
        // Shared assets: the walls that use them change too.
        if (secondMaterial)
        {
            secondMaterial->set_friction(secondFriction);
            secondMaterial->set_bounciness(secondBounciness);
        }
        if (firstMaterial)
        {
            firstMaterial->set_friction(firstFriction);
            firstMaterial->set_bounciness(firstBounciness);
        }
    }
    return currentBody;
}

// Gives the launcher a body that can still be thrown. A current body that is enabled and not yet
// thrown is returned again, so repeated calls do not pile up bodies; a thrown one gives null as
// long as it lives. A new body is spawned only when no other is registered.
ThrownBody* LevelController::LauncherBody()
{
    if (!playing || !ambrel::IsAlive(character))
        return nullptr;
    // The body spawned last may not have registered yet: it is asked first.
    if (GameObject* current = currentBody; ambrel::IsAlive(current))
    {
        ThrownBody* body = current->GetComponent<ThrownBody>();
        if (body != nullptr && !body->thrown && body->get_enabled())
            return body;
        if (body != nullptr && body->thrown)
            return nullptr;
    }
    // Reached when the current body is gone, has no ThrownBody or is disabled before its throw.
    // Other registered bodies still block a new one.
    if (HasBodies())
        return nullptr;
    const Vector3 at = character->get_transform()->get_position();
    GameObject* spawned = Spawn(Vector3{at.x, at.y + kBodyAboveLauncher, 0.0f});
    return ambrel::IsAlive(spawned) ? spawned->GetComponent<ThrownBody>() : nullptr;
}

// Update takes a throw off the count as soon as it signals the next body, before the player has
// thrown it. This adds it back for display: from 3 throws the count drops to 2 with the ready flag
// set, and 3 is shown until the body flies. A stored extra throw shows as 1 in the same way.
int32_t LevelController::ThrowsToShow()
{
    Animator* animator = characterAnimator.Get();
    if (animator == nullptr && ambrel::IsAlive(character))
        animator = character->GetComponent<Animator>();
    const bool waiting = playing && animator != nullptr && animator->GetBool(ReadyParameter());
    return throwsLeft + (waiting ? 1 : 0);
}

void LevelController::Update()
{
    // Looked up once and again only after the animator has gone.
    if (characterAnimator.Get() == nullptr)
    {
        characterAnimator = character->GetComponent<Animator>();
        // A character without an animator is a null reference of the
        // script, each frame, as any member call on nothing.
        if (characterAnimator.Get() == nullptr)
            RaiseNullReference();
    }
    // The flag is lowered before it is tested further down. A throw whose body has already left
    // the list can so be followed by the next one in the same frame.
    if (currentBody)
    {
        ThrownBody* body = currentBody->GetComponent<ThrownBody>();
        if (body != nullptr && body->thrown)
            characterAnimator->SetBool(ReadyParameter(), false);
    }
    // An ended level spends nothing more.
    if (!playing)
        return;
    // The order of these checks protects the count: a throw is spent only while the level runs,
    // with no body in play and none signalled. Dropping the check of the ready flag would cost a
    // throw per frame.
    if (bodies->size > 0)
        return; // a body is still in play
    if (characterAnimator->GetBool(ReadyParameter()))
        return; // the next body has been signalled already
    // Spend a throw on the next body: the level's own first, then a stored one.
    bool spent = false;
    if (throwsLeft >= 1)
    {
        --throwsLeft;
        // Stored throws are touched only when the level's own are used up. The new number is saved
        // at once, so the spent throw is not left to a later save.
        spent = true;
    }
    else if (Ref<GameSettings> settings = GameSettings::Instance; settings && settings->extraThrows >= 1)
    {
        --settings->extraThrows;
        settings->Save();
        spent = true;
    }
    if (spent)
        characterAnimator->SetBool(ReadyParameter(), true);
    else
        Lose();
}

// Ends the level as won and passes the remaining throws to the end screen. `playing` is cleared
// first, so further calls return at once and Update spends nothing more.
void LevelController::Win()
{
    if (!playing)
        return;
    playing = false;
    Deactivate(hideAtStartB);
    if (endScreen)
    {
        endScreen->get_gameObject()->SetActive(true);
        endScreen->ShowWon(throwsLeft);
    }
    // The current body is handled apart from the list, as it may not have registered yet and
    // FreezeBodies would then miss it.
    if (currentBody)
    {
        if (auto* body = currentBody->GetComponent<ThrownBody>())
            body->set_enabled(false);
        if (auto* lives = currentBody->GetComponent<BodyLives>())
            lives->set_enabled(false);
    }
    FreezeBodies();
}

// Mirrors Win for a level that has run out of throws. It does nothing after a win, since `playing`
// is already false by then.
void LevelController::Lose()
{
    if (!playing)
        return;
    playing = false;
    Deactivate(hideAtStartB);
    if (endScreen)
    {
        endScreen->get_gameObject()->SetActive(true);
        endScreen->ShowLost();
    }
    if (currentBody)
    {
        if (auto* rigidbody = currentBody->GetComponent<Rigidbody2D>())
            rigidbody->Sleep();
        if (auto* body = currentBody->GetComponent<ThrownBody>())
            body->set_enabled(false);
    }
    FreezeBodies();
}

// Stops the registered bodies where they are but keeps them in the scene and in the list, so
// HasBodies still holds after the end. Entries whose object is already destroyed are skipped.
void LevelController::FreezeBodies()
{
    for (int32_t i = 0; i < bodies->size; ++i)
    {
        Ref<GameObject> go(static_cast<GameObject*>(ambrel::ListGet(bodies, i)));
        if (!go)
            continue;
        // Without its collider nothing touches, pushes or triggers the body
        // again, and without gravity it stays where the level ended.
        if (auto* collider = go->GetComponent<Collider2D>())
            collider->set_enabled(false);
        if (auto* rigidbody = go->GetComponent<Rigidbody2D>())
        {
            rigidbody->set_gravityScale(0.0f);
            rigidbody->set_velocity(Vector2::get_zero());
            rigidbody->Sleep();
        }
        if (auto* body = go->GetComponent<ThrownBody>())
            body->set_enabled(false);
        if (auto* lives = go->GetComponent<BodyLives>())
            lives->set_enabled(false);
    }
}

// Only objects with the player tag count as bodies in play; others and null are ignored.
// Duplicates are not filtered: a body registered twice needs two removals before the next throw
// can come.
void LevelController::RegisterBody(GameObject* body)
{
    static ambrel::String* const tag = ambrel::NewString(playerTag);
    if (body != nullptr && body->CompareTag(tag))
        ambrel::ListAdd(bodies, body);
}

// Removes one entry at most. An unknown body changes nothing in the list, but the button is still
// hidden if the list is empty.
void LevelController::UnregisterBody(GameObject* body)
{
    for (int32_t i = 0; i < bodies->size; ++i)
        if (Ref<GameObject>(static_cast<GameObject*>(ambrel::ListGet(bodies, i))) == body)
        {
            ambrel::ListRemoveAt(bodies, i);
            break;
        }
    // Nothing left to clear: the button goes.
    if (bodies->size == 0)
        ClearBodiesButton::Hide();
}

bool LevelController::HasBodies()
{
    return bodies->size > 0;
}

// The list is emptied here instead of waiting for the destroyed bodies to sign off, so HasBodies
// is false right away. If one of them still calls UnregisterBody, it finds no entry.
void LevelController::ClearBodies()
{
    for (int32_t i = 0; i < bodies->size; ++i)
        Destroy(static_cast<GameObject*>(ambrel::ListGet(bodies, i)));
    ambrel::ListClear(bodies);
}

// Works only after the end of the level; while `playing` is set the call has no effect.
void LevelController::ShowEndCanvas()
{
    if (endScreen && !playing)
    {
        Ref<Canvas> canvas = endScreen->GetComponent<Canvas>();
        canvas->set_enabled(true);
    }
}

// Spawn writes into the shared material assets, so its values outlast the body they were meant
// for. This puts constants back in their place.
void LevelController::ResetMaterials()
{
    if (firstMaterial)
    {
        firstMaterial->set_friction(kFirstFriction);
        firstMaterial->set_bounciness(kFirstBounciness);
    }
    if (secondMaterial)
        secondMaterial->set_friction(kSecondFriction);
}

// ---- the target level ---------------------------------------------------------------------------------
void TargetLevelController::Ctor()
{
    // The base constructor is called explicitly, because it sets the default numbers and creates
    // the `bodies` list.
    LevelController::Ctor();
    targets = ambrel::NewList(ambrel::ClassOf<TargetRecord>());
}

// The records must exist before the loop below, which subscribes to the target of each one. A
// target that appears later is neither recorded nor heard.
void TargetLevelController::Start()
{
    FindTargets();
    LevelController::Start();
    static const ambrel::Method* const onTargetHit =
        ambrel::DeclaredMethod(ambrel::ClassOf<TargetLevelController>(), "OnTargetHit", 1);
    for (int32_t i = 0; i < targets->size; ++i)
    {
        auto* record = static_cast<TargetRecord*>(ambrel::ListGet(targets, i));
        record->target->add_onHit(static_cast<TargetHitHandler*>(
            ambrel::NewDelegate(ambrel::ClassOf<TargetHitHandler>(), this, onTargetHit)));
    }
}

// Makes one record per target found, none of them hit yet. The name is only a label; OnTargetHit
// matches by the target itself, so equal names do no harm.
void TargetLevelController::FindTargets()
{
    ambrel::ArrayOf<Target*>* found = FindObjectsOfType<Target>();
    for (uintptr_t i = 0; found != nullptr && i < found->length; ++i)
    {
        auto* record = ambrel::New<TargetRecord>();
        record->name = (*found)[i]->get_gameObject()->get_name();
        record->hit = false;
        record->target = (*found)[i];
        ambrel::ListAdd(targets, record);
    }
}

// Marks the record of this target. A repeated hit leaves it marked, and a target without a record
// is ignored.
void TargetLevelController::OnTargetHit(Target* target)
{
    for (int32_t i = 0; i < targets->size; ++i)
    {
        auto* record = static_cast<TargetRecord*>(ambrel::ListGet(targets, i));
        if (record->target == target)
        {
            record->hit = true;
            return;
        }
    }
}

bool TargetLevelController::AllTargetsHit()
{
    // A loop over no records would count as all hit, and a level without targets would be won in
    // its first frame.
    if (targets->size == 0)
        return false;
    for (int32_t i = 0; i < targets->size; ++i)
        if (!static_cast<TargetRecord*>(ambrel::ListGet(targets, i))->hit)
            return false;
    return true;
}

void TargetLevelController::Update()
{
    // The win is looked at first: a last target hit in the frame in which
    // the last throw runs out wins.
    if (AllTargetsHit())
        Win();
    // Still runs after a win, but with `playing` false it gets no further than lowering the ready
    // flag.
    LevelController::Update();
}

void TargetLevelController::Win()
{
    LevelController::Win();
}

void TargetLevelController::Lose()
{
    LevelController::Lose();
}

// ---- the target ----------------------------------------------------------------------------------------
void Target::Ctor()
{
    // One touch is enough by default.
    hitsLeft = 1;
}

void Target::add_onHit(TargetHitHandler* value)
{
    // Combining gives a new delegate and leaves the old ones unchanged, so the result has to be
    // stored back.
    onHit = static_cast<TargetHitHandler*>(ambrel::CombineDelegates(onHit, value));
}

void Target::remove_onHit(TargetHitHandler* value)
{
    onHit = static_cast<TargetHitHandler*>(ambrel::RemoveDelegate(onHit, value));
}

void Target::OnTriggerEnter2D(Collider2D* other)
{
    static ambrel::String* const tag = ambrel::NewString(playerTag);
    GameObject* player = Ref<Collider2D>(other)->get_gameObject();
    if (!player->CompareTag(tag))
        return;
    // Compares the old value and then lowers it. With 3 hits the first two touches see 3 and 2 and
    // return; the third sees 1 and goes on to break the target. With the default of 1 the first
    // touch does.
    if (hitsLeft-- >= 2)
        return;
    // The controller hears of the hit before the effects start. An exception from a handler is
    // raised again here, which skips the signal, the effect and the sound.
    if (onHit != nullptr)
    {
        void* args[] = {this};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(onHit, args, &exception);
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
    // Called through the class's virtual method, so an override of SignalPlayer in a derived class
    // takes effect.
    ambrel::CallVirtual<&Target::SignalPlayer>(this, player);
    if (breakEffect)
        breakEffect->Break();
    SoundPlayer::Play(SoundId::TargetHit);
}

// Tells two sides about the hit: the player object by a message that demands a receiver, and the
// rest of the game by a broadcast event.
void Target::SignalPlayer(GameObject* player)
{
    static ambrel::String* const message = ambrel::NewString(kExpressionMessage);
    player->BroadcastMessage(message, nullptr, SendMessageOptions::RequireReceiver);
    GameMessenger::Broadcast(GameMessenger::TargetHitEvent);
}
} // namespace Game

AMBREL_CLASSES(GameLevelRules)
{
    using namespace ambrel;
    using namespace Game;
    const char* dll = kGameAssembly;
    // Methods that a derived level or target may override are registered with these flags;
    // TargetLevelController registers its own Start, Update, Win and Lose with them.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    using L = LevelController;
    // `bodies` is a generic list, so its type is spelled out as List of GameObject and its place
    // in the object is given as an offset.
    DefineClass<L>(dll, "Game", "LevelController")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("bodyPrefab", &L::bodyPrefab)
        .Field("throwsLeft", &L::throwsLeft)
        .Field("applySettings", &L::applySettings)
        .Field("gravityScale", &L::gravityScale)
        .Field("firstBounciness", &L::firstBounciness)
        .Field("firstFriction", &L::firstFriction)
        .Field("throwForce", &L::throwForce)
        .Field("secondFriction", &L::secondFriction)
        .Field("secondBounciness", &L::secondBounciness)
        .Field("hideAtStartA", &L::hideAtStartA)
        .Field("hideAtStartB", &L::hideAtStartB)
        .Field("hideAtStartC", &L::hideAtStartC)
        .Field("hideAtStartD", &L::hideAtStartD)
        .Field("firstMaterial", &L::firstMaterial)
        .Field("secondMaterial", &L::secondMaterial)
        .Field("character", &L::character)
        .Field("currentBody", &L::currentBody)
        .FieldOfGenericType("bodies", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "GameObject"}}, detail::MemberOffset(&L::bodies))
        .Field("endScreen", &L::endScreen)
        .Field("playing", &L::playing)
        .Field("characterAnimator", &L::characterAnimator, kFieldPrivate)
        .Field("levelThrows", &L::levelThrows, kFieldPrivate | kFieldNotSerialized)
        .Method<&L::Ctor>(".ctor")
        .Method<&L::Start>("Start", kVirtual)
        .Method<&L::Spawn>("Spawn", kVirtual)
        .Method<&L::Update>("Update", kVirtual)
        .Method<&L::Win>("Win", kVirtual)
        .Method<&L::Lose>("Lose", kVirtual)
        .Method<&L::RegisterBody>("RegisterBody")
        .Method<&L::UnregisterBody>("UnregisterBody")
        .Method<&L::HasBodies>("HasBodies")
        .Method<&L::LauncherBody>("LauncherBody")
        .Method<&L::ThrowsToShow>("ThrowsToShow")
        .Method<&L::ClearBodies>("ClearBodies")
        .Method<&L::FreezeBodies>("FreezeBodies")
        .Method<&L::ShowEndCanvas>("ShowEndCanvas")
        .Method<&L::ResetMaterials>("ResetMaterials");
    DefineClass<TargetRecord>(dll, "Game", "TargetRecord")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("name", &TargetRecord::name)
        .Field("hit", &TargetRecord::hit)
        .Field("target", &TargetRecord::target)
        .Method<&TargetRecord::Ctor>(".ctor");
    using T = TargetLevelController;
    // OnTargetHit must stay registered under this name with one parameter, because Start looks it
    // up that way to build the delegates.
    DefineClass<T>(dll, "Game", "TargetLevelController")
        .Parent("Game", "LevelController")
        .FieldOfGenericType("targets", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{"Game", "TargetRecord"}},
                            detail::MemberOffset(&T::targets))
        .Method<&T::Ctor>(".ctor")
        .Method<&T::Start>("Start", kVirtual)
        .Method<&T::Update>("Update", kVirtual)
        .Method<&T::Win>("Win", kVirtual)
        .Method<&T::Lose>("Lose", kVirtual)
        .Method<&T::FindTargets>("FindTargets")
        .Method<&T::OnTargetHit>("OnTargetHit")
        .Method<&T::AllTargetsHit>("AllTargetsHit");
    // Invoke takes a single Target, which matches the one-element argument array that
    // OnTriggerEnter2D passes.
    DefineClass<ambrel::Delegate>(dll, "Game", "TargetHitHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{"Game", "Target"}}, &ambrel::InvokeDelegateInvoker, kVirtual);
    DefineClass<Target>(dll, "Game", "Target")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("breakEffect", &Target::breakEffect)
        .Field("hitsLeft", &Target::hitsLeft)
        .Field("onHit", &Target::onHit, kFieldPrivate)
        .Method<&Target::Ctor>(".ctor")
        .Method<&Target::SignalPlayer>("SignalPlayer", kVirtual)
        .Method<&Target::add_onHit>("add_onHit")
        .Method<&Target::remove_onHit>("remove_onHit");
}
