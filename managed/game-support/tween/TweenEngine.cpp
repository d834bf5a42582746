/*
 * Runs tweens from one shared list. Add refuses or appends a tween and makes or wakes the driver;
 * the driver's messages and its real-time coroutine pass a delta to UpdateAll, which steps the
 * tweens of one kind and drops killed ones through Remove. A listed tween keeps its index plus one
 * in engineSlot, so its place is known without a search, and code that moves a tween in the list
 * has to renumber it. Queries read the same list and skip emptied slots.
 */
#include "managed/game-support/tween/TweenEngine.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/TweenProperty.h"
#include "managed/game-support/tween/TweenSequence.h"
#include "managed/game-support/tween/Tweener.h"

#include <cstring>

namespace Tween
{
using VeltoEngine::Debug;
using VeltoEngine::EngineObject;
using VeltoEngine::ManagedClassOf;

// TweenParameters::Ctor copies this and the next two defaults, so a change reaches only parameters
// made afterwards.
EaseKind TweenEngine::defaultEase = EaseKind::Linear;
TweenLoopType TweenEngine::defaultLoopType = TweenLoopType::Restart;
TweenUpdateKind TweenEngine::defaultUpdateKind = TweenUpdateKind::Update;
OverwriteMode TweenEngine::overwriteMode = OverwriteMode::None;
TweenLogLevel TweenEngine::logLevel = TweenLogLevel::Normal;
bool TweenEngine::checkDestroyedTargets = true;
bool TweenEngine::isQuitting = false;
ambrel::List* TweenEngine::runningTweens = nullptr;
Ref<TweenEngine> TweenEngine::driver = nullptr;

namespace
{
// UpdateAll calls nest (a callback's Add may start the real-time routine,
// whose first step updates at once): slots empty while any walk runs.
int32_t gWalkDepth = 0;
// Counts the null slots still inside the list's size; RunningCount subtracts them, so five slots
// with two emptied count as three.
int32_t gEmptiedSlots = 0;

// Points straight into the list's backing array. Growing the list may replace that array, so the
// pointer must not be kept across an append; SlotAt fetches it anew for each read.
ambrel::Object** Slots(ambrel::List* list)
{
    return reinterpret_cast<ambrel::Object**>(list->items->Data());
}

TweenBase* SlotAt(ambrel::List* list, int32_t i)
{
    return static_cast<TweenBase*>(Slots(list)[i]);
}

bool IsTweener(TweenBase* tween)
{
    return ambrel::IsSubclassOf(tween->klass, ManagedClassOf<Tweener>());
}

bool IsSequence(TweenBase* tween)
{
    return ambrel::IsSubclassOf(tween->klass, ManagedClassOf<TweenSequence>());
}

// After the append the size equals the new index plus one, which is the slot number: the first
// tween gets 1.
void AppendRunning(TweenBase* tween)
{
    ambrel::ListAdd(TweenEngine::runningTweens, tween);
    tween->engineSlot = TweenEngine::runningTweens->size;
}

// Drops the slots emptied during the walks, renumbering the rest.
void CloseUpRunning()
{
    ambrel::List* list = TweenEngine::runningTweens;
    ambrel::Object** slots = Slots(list);
    // For example A, null, C becomes A, C, and C's engineSlot falls from 3 to 2. kept never passes
    // i, so no unread slot is overwritten.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->size; ++i)
        if (slots[i] != nullptr)
        {
            slots[kept] = slots[i];
            static_cast<TweenBase*>(slots[kept])->engineSlot = kept + 1;
            ++kept;
        }
    // Clears the old places of tweens that moved down, so the array holds no second reference past
    // the new size.
    for (int32_t i = kept; i < list->size; ++i)
        slots[i] = nullptr;
    list->size = kept;
    ++list->version;
    gEmptiedSlots = 0;
}

// Closes up the list when the outermost walk ends, also when a callback
// threw out of it.
struct Walk
{
    Walk() { ++gWalkDepth; }
    ~Walk()
    {
        if (--gWalkDepth == 0 && gEmptiedSlots != 0)
            CloseUpRunning();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
};

ambrel::String* MessageText(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args)
{
    static ambrel::Class* const stringClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
    if (message != nullptr && message->klass == stringClass)
        return ambrel::StringFormat(static_cast<ambrel::String*>(message), args);
    return TextOf(message);
}
} // namespace

void TweenEngine::Cctor()
{
    // The test makes this call repeatable: a list already holding tweens is kept.
    if (runningTweens == nullptr)
        runningTweens = ambrel::NewList(ManagedClassOf<TweenBase>());
}

int32_t TweenEngine::RunningCount()
{
    Cctor();
    return runningTweens->size - gEmptiedSlots;
}

// ---- the running list ---------------------------------------------------------------------------

bool TweenEngine::Remove(Ref<TweenBase> tween)
{
    Cctor();
    // A tween outside the list, or already removed, has slot 0, so a repeated Remove changes
    // nothing.
    if (tween->engineSlot <= 0)
        return false;
    const int32_t index = tween->engineSlot - 1;
    tween->engineSlot = 0;
    if (gWalkDepth > 0)
    {
        // A walk reads these indices: the slot only empties until it ends.
        Slots(runningTweens)[index] = nullptr;
        ++gEmptiedSlots;
        ++runningTweens->version;
    }
    else
    {
        ambrel::ListRemoveAt(runningTweens, index);
        // Everything behind the gap moved down by one. Removing B from A, B, C puts C at index 1,
        // so its slot becomes 2.
        for (int32_t i = index; i < runningTweens->size; ++i)
            if (TweenBase* t = SlotAt(runningTweens, i))
                t->engineSlot = i + 1;
    }
    // RunningCount leaves out emptied slots, so the last removal disables the driver even in
    // mid-walk, while the list's size is still unchanged.
    if (RunningCount() == 0 && driver)
        driver->set_enabled(false);
    return true;
}

void TweenEngine::Add(TweenBase* tween)
{
    Cctor();
    // A listed tween is refused here, so it cannot take two slots and be stepped twice per update.
    if (!TweenBase::IsValid::Call(tween) || tween->engineSlot > 0)
        return;
    if (overwriteMode != OverwriteMode::None && IsTweener(tween))
    {
        if (HasOverwriteConflict(static_cast<Tweener*>(tween)))
            return;
        if (!TweenBase::IsValid::Call(tween))
            return;
    }
    // No driver is made once the application quits: such a tween could
    // never run, so it is refused rather than left in the list.
    TweenEngine* engine = GetDriver();
    if (engine == nullptr)
    {
        LogWarning(ambrel::NewString(kAddAfterQuitMessage), nullptr);
        return;
    }
    // Appending comes before the coroutine starts, because its loop ends at once when no tween is
    // listed.
    AppendRunning(tween);
    if (!engine->get_enabled())
        engine->set_enabled(true);
    if (IsTweener(tween) && static_cast<Tweener*>(tween)->isFrom && tween->state != TweenState::Paused)
        TweenBase::Update::Call(tween, 0.0f); // the from-values show before the next frame
    // The routine sets realtimeLoopRunning itself, before its first update, so an Add from a
    // callback in that update starts no second one.
    if (!engine->realtimeLoopRunning && tween->updateKind == TweenUpdateKind::TimeScaleIndependent)
        engine->StartCoroutine_Auto(engine->RealtimeUpdateRoutine().ToEnumerator());
}

bool TweenEngine::HasOverwriteConflict(Tweener* tweener)
{
    // The new tween is not listed yet, so it cannot conflict with itself; the false leaves out
    // tweens inside sequences.
    ambrel::List* older = GetTweensByTarget(tweener->target, false);
    ambrel::List* entries = TweenBase::GetProperties::Call(tweener);
    for (int32_t i = 0; i < older->size; ++i)
    {
        auto* other = static_cast<Tweener*>(ambrel::ListGet(older, i));
        for (int32_t j = 0; entries != nullptr && j < entries->size; ++j)
        {
            auto* entry = static_cast<TweenProperty*>(ambrel::ListGet(entries, j));
            if (!TweenBase::HasProperty::Call(other, entry))
                continue;
            // Only the first conflict is handled.
            if (overwriteMode == OverwriteMode::RejectNew)
                return true;
            // In this mode the older tween is asked to give up the property, and the false below
            // lets the new one in; a true result tells Add to refuse it.
            if (overwriteMode == OverwriteMode::RemoveFromOlder)
                TweenBase::RemoveProperty::Call(other, entry);
            return false;
        }
    }
    return false;
}

// ---- queries ------------------------------------------------------------------------------------

ambrel::List* TweenEngine::GetTweensByTarget(ambrel::Object* target, bool includeSequences)
{
    Cctor();
    if (target == nullptr)
        VeltoEngine::RaiseNullReference();
    // A fresh list, so callers may kill or remove tweens while they go through it.
    ambrel::List* found = ambrel::NewList(ManagedClassOf<Tweener>());
    for (int32_t i = 0; i < runningTweens->size; ++i)
    {
        TweenBase* t = SlotAt(runningTweens, i);
        if (t == nullptr)
            continue;
        if (IsTweener(t))
        {
            if (static_cast<Tweener*>(t)->target == target)
                ambrel::ListAdd(found, t);
        }
        else if (includeSequences && IsSequence(t))
            static_cast<TweenSequence*>(t)->CollectTweensByTarget(target, found);
    }
    return found;
}

ambrel::List* TweenEngine::GetTweensById(int32_t id)
{
    Cctor();
    ambrel::List* found = nullptr;
    for (int32_t i = 0; i < runningTweens->size; ++i)
    {
        TweenBase* t = SlotAt(runningTweens, i);
        // Looks at listed tweens alone; the members of a sequence are not searched.
        if (t == nullptr || t->id != id)
            continue;
        if (found == nullptr)
            found = ambrel::NewList(ManagedClassOf<TweenBase>());
        ambrel::ListAdd(found, t);
    }
    return found;
}

// Members of sequences are included. TweenBase::Kill sets only the state; a listed tween then
// leaves the list in the next UpdateAll, whatever its kind.
void TweenEngine::KillTweensOf(ambrel::Object* target)
{
    ambrel::List* found = GetTweensByTarget(target, true);
    for (int32_t i = 0; i < found->size; ++i)
        ambrel::CallVirtual<&TweenBase::Kill>(static_cast<TweenBase*>(ambrel::ListGet(found, i)));
}

Tweener* TweenEngine::To(ambrel::Object* target, float duration, Ref<TweenParameters> parameters)
{
    // The same parameters may have served From before, so the flag is cleared rather than assumed
    // false. The tweener is returned whether or not Add took it.
    parameters->ClearIsFrom();
    auto* tweener = VeltoEngine::New<Tweener>(target, duration, parameters);
    Add(tweener);
    return tweener;
}

Tweener* TweenEngine::From(ambrel::Object* target, float duration, Ref<TweenParameters> parameters)
{
    parameters->SetIsFrom();
    auto* tweener = VeltoEngine::New<Tweener>(target, duration, parameters);
    Add(tweener);
    return tweener;
}

// ---- the driver ---------------------------------------------------------------------------------

TweenEngine* TweenEngine::GetDriver()
{
    Cctor();
    if (driver)
        return driver;
    if (!isQuitting)
    {
        // A component already in the scene is adopted first; only a newly made object is marked
        // here to survive scene loads.
        driver = EngineObject::FindObjectOfType<TweenEngine>();
        if (!driver)
        {
            auto* go = VeltoEngine::New<VeltoEngine::GameObject, &VeltoEngine::GameObject::CtorWithName>(
                ambrel::NewString(kDriverName));
            driver = go->AddComponent<TweenEngine>();
            EngineObject::DontDestroyOnLoad(go);
        }
    }
    return driver ? driver.Get() : nullptr;
}

void TweenEngine::UpdateAll(TweenUpdateKind kind, float delta)
{
    Cctor();
    Walk walk;
    // From the newest tween down; tweens added meanwhile wait for the next update.
    for (int32_t i = runningTweens->size - 1; i >= 0; --i)
    {
        TweenBase* t = SlotAt(runningTweens, i);
        if (t == nullptr)
            continue;
        // Tested before the kind, so a killed tween is swept by whichever update comes first.
        if (t->state == TweenState::Killed)
        {
            Remove(t);
            continue;
        }
        if (t->state != TweenState::Running || t->updateKind != kind)
            continue;
        // The tween's own time scale applies on top of delta: scale 2 with 0.02 steps 0.04. A
        // completed tween with autoKill off stays listed, and so keeps RunningCount above zero and
        // the driver enabled.
        if (TweenBase::Update::Call(t, t->timeScale * delta) && (t->state == TweenState::Killed || t->autoKill))
        {
            // A callback may have removed the tween already; Remove then returns false and Kill is
            // still called.
            Remove(t);
            ambrel::CallVirtual<&TweenBase::Kill>(t);
        }
    }
}

void TweenEngine::Update()
{
    if (RunningCount() > 0)
        UpdateAll(TweenUpdateKind::Update, VeltoEngine::Time::get_deltaTime());
}

void TweenEngine::LateUpdate()
{
    if (RunningCount() > 0)
        UpdateAll(TweenUpdateKind::LateUpdate, VeltoEngine::Time::get_deltaTime());
}

void TweenEngine::FixedUpdate()
{
    if (RunningCount() > 0)
        UpdateAll(TweenUpdateKind::FixedUpdate, VeltoEngine::Time::get_deltaTime());
}

void TweenEngine::OnApplicationQuit()
{
    // With driver null and isQuitting set, GetDriver returns null from here on, so a later Add
    // logs its warning and lists nothing.
    driver = nullptr;
    EngineObject::Destroy(get_gameObject(), 0.0f);
    isQuitting = true;
}

ambrel::Iterator TweenEngine::RealtimeUpdateRoutine()
{
    realtimeLoopRunning = true;
    float last = VeltoEngine::Time::get_realtimeSinceStartup();
    // Running tweens of other kinds keep this loop alive too, so a time-scale-independent one
    // added later can find it still going.
    while (RunningCount() > 0)
    {
        // The first delta is close to zero, as last was read just before. After that, a resume at
        // 10.5 following 10.0 steps 0.5, whatever the game's time scale.
        const float now = VeltoEngine::Time::get_realtimeSinceStartup();
        const float delta = now - last;
        last = now;
        UpdateAll(TweenUpdateKind::TimeScaleIndependent, delta);
        co_yield nullptr;
    }
    realtimeLoopRunning = false;
}

// ---- log ----------------------------------------------------------------------------------------

void TweenEngine::Log(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args)
{
    Debug::Internal_Log(0, MessageText(message, args), nullptr);
}

void TweenEngine::LogWarning(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args)
{
    if (logLevel == TweenLogLevel::Quiet || logLevel == TweenLogLevel::Important)
        return;
    Debug::Internal_Log(1, MessageText(message, args), nullptr);
}

void TweenEngine::LogVerbose(ambrel::Object* message, ambrel::ArrayOf<ambrel::Object*>* args)
{
    if (logLevel != TweenLogLevel::Verbose)
        return;
    Debug::Internal_Log(0, MessageText(message, args), nullptr);
}
} // namespace Tween

// Names the fields and methods for managed code. Cctor goes in as .cctor, the name of a type
// initialiser, so it may run besides the direct calls above, which its null test allows.
AMBREL_CLASSES(VeltoTweenEngine)
{
    using namespace ambrel;
    using E = Tween::TweenEngine;
    constexpr uint16_t kPublicStatic = kFieldPublic | kFieldStatic;
    DefineClass<E>(kGameSupportAssembly, Tween::kTweenNamespace, "TweenEngine")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("realtimeLoopRunning", &E::realtimeLoopRunning, kFieldPrivate)
        .StaticField("defaultEase", &E::defaultEase, kPublicStatic)
        .StaticField("defaultLoopType", &E::defaultLoopType, kPublicStatic)
        .StaticField("defaultUpdateKind", &E::defaultUpdateKind, kPublicStatic)
        .StaticField("overwriteMode", &E::overwriteMode, kPublicStatic)
        .StaticField("logLevel", &E::logLevel, kPublicStatic)
        .StaticField("checkDestroyedTargets", &E::checkDestroyedTargets, kPublicStatic)
        .StaticField("isQuitting", &E::isQuitting, kPublicStatic)
        .StaticField("runningTweens", &E::runningTweens, kFieldPrivate | kFieldStatic)
        .StaticField("driver", &E::driver, kFieldPrivate | kFieldStatic)
        .Method<&E::Cctor>(".cctor", kMethodPrivate)
        .Method<&E::To>("To")
        .Method<&E::From>("From")
        .Method<&E::Add>("Add")
        .Method<&E::Remove>("Remove")
        .Method<&E::GetTweensByTarget>("GetTweensByTarget")
        .Method<&E::GetTweensById>("GetTweensById")
        .Method<&E::KillTweensOf>("KillTweensOf")
        .Method<&E::GetDriver>("GetDriver")
        .Method<&E::UpdateAll>("UpdateAll")
        .Method<&E::Log>("Log")
        .Method<&E::LogWarning>("LogWarning")
        .Method<&E::LogVerbose>("LogVerbose")
        .Method<&E::RealtimeUpdateRoutine>("RealtimeUpdateRoutine", kMethodPrivate);
}
