/*
 * Animates the properties of one target along the timeline of TweenBase. Construction copies the
 * parameters and takes in their entries, refusing unsuitable or duplicate ones. Update then runs
 * in a fixed order: start, target check, begin callback, delay, loop start, time step, properties,
 * closing callbacks; it returns true when the tween is finished or its target is gone. GoTo places
 * the timeline by hand and runs a step of zero length. Callbacks may kill the tween midway, so
 * list sizes and the state are read afresh after them.
 */
#include "managed/game-support/tween/Tweener.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/TweenProperty.h"

#include <string>

namespace Tween
{
using VeltoEngine::Debug;
using VeltoEngine::ManagedClassOf;
using VeltoEngine::Mathf;

namespace
{
// Callers stay inside [0, size): the per-frame walk reads the slots directly.
TweenProperty* PropertyAt(ambrel::List* list, int32_t i)
{
    return reinterpret_cast<TweenProperty**>(list->items->Data())[i];
}

void LogWithText(int32_t level, const char* message, ambrel::String* text)
{
    const std::string line = std::string(message) + ambrel::StringToUTF8(text);
    Debug::Internal_Log(level, ambrel::NewString(line.c_str(), line.size()), nullptr);
}
} // namespace

void Tweener::Ctor(ambrel::Object* target, float duration, TweenParameters* parameters)
{
    Ctor(target, duration, parameters, nullptr);
}

// Target and parameters must not be null, as both are read here. The plain fields are filled in
// before the entries are added, because validation needs the target and Init receives this
// tweener.
void Tweener::Ctor(Ref<ambrel::Object> newTarget, float newDuration, Ref<TweenParameters> p,
                   TweenCallback* onCompleteOverride)
{
    properties = ambrel::NewList(ManagedClassOf<TweenProperty>());
    started = false;
    autoKill = true;
    callbacksEnabled = true;
    beginFromStartFired = false;
    loopStartPending = true;

    target = newTarget;
    // Kept as text because the destroyed-target message needs it when the target itself may
    // already be null.
    targetTypeName = ambrel::NewString(ambrel::GetTypeFullName(&newTarget->klass->byValue).c_str());

    duration = newDuration;
    id = p->id;
    delay = p->delay;
    loopType = p->loopType;
    loops = p->loops;
    ease = p->ease;
    updateKind = p->updateKind;
    isFrom = p->isFrom;
    onStart = p->onStart;
    onBeginFromStart = p->onBeginFromStart;
    onLoopStart = p->onLoopStart;
    onUpdate = p->onUpdate;
    onLoopComplete = p->onLoopComplete;
    onComplete = p->onComplete;
    timeScale = static_cast<float>(p->timeScale);
    if (p->paused)
        state = TweenState::Paused;
    if (onCompleteOverride != nullptr)
        onComplete = onCompleteOverride;

    for (int32_t i = 0; i < p->entries->size; ++i)
    {
        TweenProperty* entry = PropertyAt(p->entries, i);
        // Without the copy, Init would bind the entry to this tweener while the earlier one may
        // still be animating with it.
        if (entry != nullptr && entry->isInitialized)
            entry = entry->Clone(); // bound to an earlier tweener of these parameters
        AddProperty(entry);
    }
    UpdateFullDuration();
}

// Matches by the entry's own Equals, not by identity, so callers may ask with a different but
// equal entry. AddProperty refuses equals, so the first match is enough.
int32_t Tweener::IndexOfEqual(TweenProperty* property)
{
    for (int32_t i = 0; i < properties->size; ++i)
        if (ambrel::CallVirtual<&TweenProperty::Equals>(PropertyAt(properties, i), property))
            return i;
    return -1;
}

// A refused entry is logged and dropped while the tween carries on with the others; of two equal
// entries the first stays. Init is called just for accepted entries.
void Tweener::AddProperty(TweenProperty* property)
{
    if (!ambrel::CallVirtual<&TweenProperty::ValidateTarget>(property, target))
    {
        LogWithText(0, kInvalidTargetMessage, TextOf(property));
        return;
    }
    if (IndexOfEqual(property) >= 0)
    {
        LogWithText(0, kDuplicateMessage, TextOf(property));
        return;
    }
    ambrel::ListAdd(properties, property);
    ambrel::CallVirtual<&TweenProperty::Init>(property, this);
}

// Taking out the last entry does not stop the tweener: its state and target stay as they were.
bool Tweener::RemoveProperty(TweenProperty* property)
{
    const int32_t i = IndexOfEqual(property);
    if (i < 0)
        return false;
    ambrel::ListRemoveAt(properties, i);
    return true;
}

bool Tweener::HasProperty(TweenProperty* property)
{
    return IndexOfEqual(property) >= 0;
}

void Tweener::ClearProperties()
{
    ambrel::ListClear(properties);
}

void Tweener::SetEase(EaseKind kind)
{
    ease = kind;
    // The entries are told as well, since the ease kind is handed to them and the field alone
    // would not reach them.
    for (int32_t i = 0; i < properties->size; ++i)
        PropertyAt(properties, i)->SetEase(kind);
}

// Emptying the list ends property loops already under way, and the null target makes IsValid
// return false.
void Tweener::Kill()
{
    state = TweenState::Killed;
    ambrel::ListClear(properties);
    target = nullptr;
}

void Tweener::Complete()
{
    // A negative count means endless loops, which have no end to jump to, so the call does
    // nothing.
    if (loops < 0)
        return;
    // With this set, a later Update passes the delay branch even if delayElapsed is still below
    // delay.
    delayComplete = true;
    TweenBase::Complete();
}

void Tweener::OnStart()
{
    TweenBase::OnStart();
    // The count is read each time: a start callback may have killed the tween.
    for (int32_t i = 0; i < properties->size; ++i)
        TweenProperty::Startup::Call(PropertyAt(properties, i));
}

bool Tweener::Update(float delta)
{
    if (!started)
        ambrel::CallVirtual<&TweenBase::OnStart>(this);
    // Comes after OnStart, so a tween killed by its start callback is caught here too when the
    // check is on. True is returned without OnComplete being raised.
    if (TweenEngine::checkDestroyedTargets && (target == nullptr || IsDestroyedEngineObject(target)))
    {
        LogWithText(1, kDestroyedTargetMessage, targetTypeName);
        autoKill = true;
        return true;
    }
    if (!beginFromStartFired)
        ambrel::CallVirtual<&TweenBase::OnBeginFromStart>(this);

    // The delay runs on unscaled time; the update that ends it moves nothing.
    if (!delayComplete && delayElapsed < delay)
    {
        // The delta arrives already scaled: at a time scale of 2, a delta of 0.2 counts as 0.1 of
        // delay. At scale 0 the delay stands still and the division is avoided.
        if (timeScale != 0.0f)
            delayElapsed += delta / timeScale;
        // Any excess is dropped: with a delay of 1, going from 0.95 to 1.05 ends the delay, and
        // the 0.05 does not move the tween.
        if (delayElapsed >= delay)
            delayComplete = true;
        return false;
    }

    if (loopStartPending)
        ambrel::CallVirtual<&TweenBase::OnLoopStart>(this);
    const bool completed = StepTime(delta);
    const float position = PlayPosition();
    for (int32_t i = 0; i < properties->size; ++i)
        TweenProperty::Update::Call(PropertyAt(properties, i), position);
    ambrel::CallVirtual<&TweenBase::OnUpdate>(this);
    if (loopCompletedThisStep)
        ambrel::CallVirtual<&TweenBase::OnLoopComplete>(this);
    // The state is checked besides the step's result because the callbacks above may have killed
    // the tween, and then OnComplete must not follow.
    if (!completed || state != TweenState::Complete)
        return false;
    ambrel::CallVirtual<&TweenBase::OnComplete>(this);
    return true;
}

void Tweener::GoTo(float time, bool skipDelay)
{
    if (skipDelay)
        delayElapsed = delay;
    else
    {
        // With a delay of 1, a time of 2.5 becomes 1.5 on the timeline; a time of 0.4 becomes 0
        // with the delay still running.
        delayElapsed = Mathf::Min(time, delay);
        time -= delayElapsed; // the time given counts the delay first
    }
    delayComplete = delayElapsed >= delay;

    time = Mathf::Clamp(time, 0.0f, fullDuration);
    if (time == fullElapsed)
        return;
    // A backwards tween starts at the full duration. Landing on the start re-arms the begin and
    // loop-start callbacks; landing elsewhere counts them as already raised.
    if (time == (isBackwards ? fullDuration : 0.0f))
    {
        beginFromStartFired = false;
        loopStartPending = true;
    }
    else
    {
        beginFromStartFired = true;
        loopStartPending = false;
    }
    isOnLoopBoundary = false;
    fullElapsed = time;
    completedLoops = LoopsAt(time);
    TweenBase::Update::Call(this, 0.0f); // whatever the state: a paused tweener moves too
}
} // namespace Tween

AMBREL_CLASSES(VeltoTweener)
{
    using namespace ambrel;
    using Tween::TweenCallback;
    using Tween::TweenParameters;
    using T = Tween::Tweener;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The casts choose between the two constructors, which share the managed name.
    DefineClass<T>(kGameSupportAssembly, Tween::kTweenNamespace, "Tweener")
        .Parent(Tween::kTweenNamespace, "TweenBase")
        .Field("delayElapsed", &T::delayElapsed, kFieldPrivate)
        .Field("delayComplete", &T::delayComplete, kFieldPrivate)
        .FieldOfGenericType("properties", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{Tween::kTweenNamespace, "TweenProperty"}}, detail::MemberOffset(&T::properties),
                            kFieldPrivate)
        .Field("targetTypeName", &T::targetTypeName, kFieldPrivate)
        .Field("ease", &T::ease, kFieldPrivate)
        .Field("target", &T::target, kFieldPrivate)
        .Field("delay", &T::delay, kFieldPrivate)
        .Field("isFrom", &T::isFrom, kFieldPrivate)
        .Method<static_cast<void (T::*)(Object*, float, TweenParameters*)>(&T::Ctor)>(".ctor")
        .Method<static_cast<void (T::*)(Ref<Object>, float, Ref<TweenParameters>, TweenCallback*)>(&T::Ctor)>(".ctor")
        .Method<&T::get_target>("get_target")
        .Method<&T::set_target>("set_target")
        .Method<&T::get_delay>("get_delay")
        .Method<&T::set_delay>("set_delay")
        .Method<&T::get_isFrom>("get_isFrom")
        .Method<&T::set_isFrom>("set_isFrom")
        .Method<&T::get_ease>("get_ease")
        .Method<&T::AddProperty>("AddProperty")
        .Method<&T::ClearProperties>("ClearProperties")
        .Method<&T::SetEase>("SetEase")
        .Method<&T::Update>("Update", kVirtual)
        .Method<&T::IsValid>("IsValid", kVirtual)
        .Method<&T::RemoveProperty>("RemoveProperty", kVirtual)
        .Method<&T::HasProperty>("HasProperty", kVirtual)
        .Method<&T::GetProperties>("GetProperties", kVirtual)
        .Method<&T::Kill>("Kill", kVirtual)
        .Method<&T::Complete>("Complete", kVirtual)
        .Method<&T::OnStart>("OnStart", kVirtual)
        .Method<&T::GoTo>("GoTo", kVirtual);
}
