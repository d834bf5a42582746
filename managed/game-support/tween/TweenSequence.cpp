/*
 * Groups tweens on one timeline and drives them as a single tween. An added item passes Accepts,
 * then Adopt takes its tween away from the engine, so that from then on the sequence's own Update
 * steps it. Update advances the sequence's clock, turns it into a play position and gives each
 * running member the difference between that position and the member's own elapsed time; GoTo and
 * Reverse place or redirect the members by the same position. Chains lay items end to end, while
 * flows let them overlap but keep them sorted by start time, an order the walks here rely on.
 * Items without a tween are plain intervals, hence the null checks throughout.
 */
#include "managed/game-support/tween/TweenSequence.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenProperty.h"
#include "managed/game-support/tween/Tweener.h"

#include <cmath>
#include <cstring>

namespace Tween
{
using VeltoEngine::ManagedClassOf;
using VeltoEngine::Mathf;

namespace
{
// Puts item at index, moving the items from there one place up.
void InsertAt(ambrel::List* list, int32_t index, ambrel::Object* item)
{
    // Adding first grows the list by one slot and may replace its storage, so the slot pointer is
    // read afterwards. The item's temporary place at the end is overwritten by the move.
    ambrel::ListAdd(list, item);
    auto** slots = reinterpret_cast<ambrel::Object**>(list->items->Data());
    // The ranges overlap, which memmove allows. Inserting at 0 into three items makes the size 4
    // and moves 4 - 1 - 0 = 3 pointers; inserting at the old end moves none.
    std::memmove(slots + index + 1, slots + index, static_cast<size_t>(list->size - 1 - index) * sizeof(ambrel::Object*));
    slots[index] = item;
}

SequenceItem* NewItem(float start, TweenBase* tween)
{
    return VeltoEngine::New<SequenceItem>(start, tween);
}
} // namespace

// ---- items and parameters -------------------------------------------------------------------

void SequenceItem::Ctor(float start, Ref<TweenBase> member)
{
    startTime = start;
    tween = member;
    // The length is taken once, here, so a later change to the tween's length does not reach the
    // item or the sequence's duration. The member must not be null.
    duration = member->fullDuration;
}

// An interval: tween is not set, and the item merely takes up time.
void SequenceItem::Ctor(float start, float seconds)
{
    startTime = start;
    duration = seconds;
}

void SequenceParameters::Ctor()
{
    // The engine's static set-up must have run before its defaults are read below. They are copied
    // now, so changing a default later does not alter parameters already made.
    TweenEngine::Cctor();
    loops = 1;
    loopType = TweenEngine::defaultLoopType;
    updateKind = TweenEngine::defaultUpdateKind;
}

SequenceParameters* SequenceParameters::SetId(int32_t value)
{
    id = value;
    return this;
}

SequenceParameters* SequenceParameters::SetLoops(int32_t count)
{
    loops = count;
    return this;
}

// Unlike the overload above, this one also replaces the loop type taken from the engine's default.
SequenceParameters* SequenceParameters::SetLoops(int32_t count, TweenLoopType type)
{
    loops = count;
    loopType = type;
    return this;
}

SequenceParameters* SequenceParameters::SetUpdateKind(TweenUpdateKind kind)
{
    updateKind = kind;
    return this;
}

SequenceParameters* SequenceParameters::SetOnStart(TweenCallback* callback)
{
    onStart = callback;
    return this;
}

SequenceParameters* SequenceParameters::SetOnBeginFromStart(TweenCallback* callback)
{
    onBeginFromStart = callback;
    return this;
}

SequenceParameters* SequenceParameters::SetOnLoopStart(TweenCallback* callback)
{
    onLoopStart = callback;
    return this;
}

SequenceParameters* SequenceParameters::SetOnUpdate(TweenCallback* callback)
{
    onUpdate = callback;
    return this;
}

SequenceParameters* SequenceParameters::SetOnLoopComplete(TweenCallback* callback)
{
    onLoopComplete = callback;
    return this;
}

SequenceParameters* SequenceParameters::SetOnComplete(TweenCallback* callback)
{
    onComplete = callback;
    return this;
}

// ---- the shared sequence --------------------------------------------------------------------

void TweenSequence::Setup(SequenceParameters* p)
{
    // Without parameters the sequence gets a default set, which means one loop and the engine's
    // default loop type and update kind.
    if (p == nullptr)
        p = VeltoEngine::New<SequenceParameters>();
    items = ambrel::NewList(ManagedClassOf<SequenceItem>());
    callbacksEnabled = true;
    started = false;
    beginFromStartFired = false;
    // The first Update has to announce the start of the first loop, so this flag begins true while
    // the two above it begin false.
    loopStartPending = true;
    id = p->id;
    loopType = p->loopType;
    loops = p->loops;
    updateKind = p->updateKind;
    onStart = p->onStart;
    onBeginFromStart = p->onBeginFromStart;
    onLoopStart = p->onLoopStart;
    onUpdate = p->onUpdate;
    onLoopComplete = p->onLoopComplete;
    onComplete = p->onComplete;
    timeScale = 1.0f;
    // A new sequence stands still until Play is called.
    state = TweenState::Paused;
    // Registration comes last, when the engine can already find the update kind, state and item
    // list filled in.
    TweenEngine::Add(this);
}

SequenceItem* TweenSequence::ItemAt(int32_t i)
{
    return static_cast<SequenceItem*>(ambrel::ListGet(items, i));
}

// Runs before Adopt and before any change to the list, so a refused item leaves both the sequence
// and the tween as they were. An invalid tween is refused without a message; the other two
// refusals are logged.
bool TweenSequence::Accepts(Ref<SequenceItem> item, const char* endlessMessage, const char* directionMessage)
{
    if (item->tween != nullptr && !TweenBase::IsValid::Call(item->tween))
        return false;
    // An endless item would give the sequence no finite length, and nothing could be placed after
    // it. Intervals are tested too.
    if (std::isinf(item->duration))
    {
        VeltoEngine::Debug::Internal_Log(2, ambrel::NewString(endlessMessage), nullptr);
        return false;
    }
    // Members share the sequence's direction when added; Update and Reverse turn them later as
    // needed.
    if (item->tween != nullptr && item->tween->isBackwards != isBackwards)
    {
        VeltoEngine::Debug::Internal_Log(2, ambrel::NewString(directionMessage), nullptr);
        return false;
    }
    return true;
}

void TweenSequence::Adopt(SequenceItem* item)
{
    if (item->tween == nullptr)
        return;
    // Left in the engine, the tween would be advanced twice, once by the engine and once by this
    // sequence.
    TweenEngine::Remove(item->tween);
    // Update skips members that are not running, so the tween is set playing now. It still waits
    // for its start time, because Update holds back items the position has not reached.
    ambrel::CallVirtual<&TweenBase::Play>(item->tween);
}

void TweenSequence::Play()
{
    state = TweenState::Running;
    // Members whose time has not come are played as well; Update decides by position when they
    // begin to move.
    for (int32_t i = 0; i < items->size; ++i)
        if (TweenBase* t = ItemAt(i)->tween)
            ambrel::CallVirtual<&TweenBase::Play>(t);
}

void TweenSequence::Pause()
{
    state = TweenState::Paused;
    for (int32_t i = 0; i < items->size; ++i)
        if (TweenBase* t = ItemAt(i)->tween)
            ambrel::CallVirtual<&TweenBase::Pause>(t);
}

bool TweenSequence::HasProperty(TweenProperty* property)
{
    for (int32_t i = 0; i < items->size; ++i)
        if (TweenBase* t = ItemAt(i)->tween)
            if (TweenBase::HasProperty::Call(t, property))
                return true;
    return false;
}

// Stops at the first member that reports a removal. If two members animate an equal property, one
// call clears it from the earlier item and a second call is needed for the other.
bool TweenSequence::RemoveProperty(TweenProperty* property)
{
    for (int32_t i = 0; i < items->size; ++i)
        if (TweenBase* t = ItemAt(i)->tween)
            if (TweenBase::RemoveProperty::Call(t, property))
                return true;
    return false;
}

// Builds a new flat list in item order, so adding to or removing from the result leaves the
// members' own lists alone. A member that returns null is passed over.
ambrel::List* TweenSequence::GetProperties()
{
    ambrel::List* all = ambrel::NewList(ManagedClassOf<TweenProperty>());
    for (int32_t i = 0; i < items->size; ++i)
        if (TweenBase* t = ItemAt(i)->tween)
            if (ambrel::List* own = TweenBase::GetProperties::Call(t))
                for (int32_t j = 0; j < own->size; ++j)
                    ambrel::ListAdd(all, ambrel::ListGet(own, j));
    return all;
}

void TweenSequence::CollectTweensByTarget(ambrel::Object* target, ambrel::List* found)
{
    for (int32_t i = 0; i < items->size; ++i)
    {
        TweenBase* t = ItemAt(i)->tween;
        if (t == nullptr)
            continue;
        if (ambrel::IsSubclassOf(t->klass, ManagedClassOf<Tweener>()))
        {
            // Targets are matched by identity.
            if (static_cast<Tweener*>(t)->target == target)
                ambrel::ListAdd(found, t);
        }
        else if (ambrel::IsSubclassOf(t->klass, ManagedClassOf<TweenSequence>()))
            static_cast<TweenSequence*>(t)->CollectTweensByTarget(target, found);
    }
}

ambrel::List* TweenSequence::GetTweensByTarget(ambrel::Object* target)
{
    ambrel::List* found = ambrel::NewList(ManagedClassOf<Tweener>());
    CollectTweensByTarget(target, found);
    return found;
}

bool TweenSequence::Update(float delta)
{
    // These three notifications come before the clock moves, so their handlers see the sequence as
    // the previous step left it.
    if (!started)
        ambrel::CallVirtual<&TweenBase::OnStart>(this);
    if (!beginFromStartFired)
        ambrel::CallVirtual<&TweenBase::OnBeginFromStart>(this);
    if (loopStartPending)
        ambrel::CallVirtual<&TweenBase::OnLoopStart>(this);
    const bool completed = StepTime(delta);
    const float position = PlayPosition();
    // Two reversals cancel out: a backwards sequence in the back half of a yoyo walks forwards
    // again. The value is read after StepTime, which may have just crossed into another half.
    const bool backwardWalk = isBackwards != isYoyoBackHalf;

    if (isAtStart && loopType != TweenLoopType::Yoyo)
    {
        // A new loop of a restarting sequence: every member back to its
        // start, silently, and nothing moves in this update.
        const bool lastFirst = !isBackwards && !isYoyoBackHalf;
        for (int32_t k = 0; k < items->size; ++k)
        {
            TweenBase* t = ItemAt(lastFirst ? items->size - 1 - k : k)->tween;
            if (t == nullptr)
                continue;
            // The flag is saved rather than simply set back to true, so a member whose callbacks
            // were already off keeps them off.
            const bool saved = t->callbacksEnabled;
            t->callbacksEnabled = false;
            t->Restart(true);
            t->callbacksEnabled = saved;
        }
    }
    else
    {
        for (int32_t k = 0; k < items->size; ++k)
        {
            // Walking against the list order in the backward case lets earlier items write last,
            // so they prevail on a shared property.
            SequenceItem* item = ItemAt(backwardWalk ? items->size - 1 - k : k);
            TweenBase* t = item->tween;
            if (t == nullptr)
                continue;
            // Reached just for yoyo loops, as the branch above takes the other loop types. At each
            // turn the members are pointed the new way and set running again, since those that had
            // finished would otherwise be skipped below.
            if (isAtStart && state != TweenState::Complete)
            {
                if (t->isBackwards != backwardWalk)
                    ambrel::CallVirtual<&TweenBase::Reverse>(t);
                ambrel::CallVirtual<&TweenBase::Play>(t);
            }
            if (t->state != TweenState::Running)
                continue;
            // The member's own time scale is not applied; its timeline clamps.
            if (!backwardWalk)
            {
                // The step brings the member to its local time: position 2.5, start 2 and 0.3
                // already elapsed give 0.5 - 0.3 = 0.2. An item starting at 3 is left waiting.
                if (item->startTime <= position)
                    TweenBase::Update::Call(t, (position - item->startTime) - t->fullElapsed);
            }
            else if (position <= item->get_EndTime())
                TweenBase::Update::Call(t, std::fabs(position - item->startTime - t->fullElapsed));
        }
    }

    // Sent after the members have moved, so handlers see the values of this update.
    ambrel::CallVirtual<&TweenBase::OnUpdate>(this);
    if (loopCompletedThisStep)
        ambrel::CallVirtual<&TweenBase::OnLoopComplete>(this);
    // The state is read again because a callback above may have changed it, for instance by
    // restarting the sequence; completion is then not reported.
    if (!completed || state != TweenState::Complete)
        return false;
    ambrel::CallVirtual<&TweenBase::OnComplete>(this);
    return true;
}

// The second argument is not used. Asking for the time the sequence is already at changes nothing,
// pending notifications included.
void TweenSequence::GoTo(float time, bool)
{
    time = Mathf::Clamp(time, 0.0f, fullDuration);
    if (time == fullElapsed)
        return;
    // The starting end is the full duration for a backwards sequence. Arriving there makes the
    // begin and loop-start notifications due again; arriving elsewhere counts them as already
    // given.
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
    // A step of zero brings the loop state in line with the new time without advancing it, and
    // must come before PlayPosition and the yoyo test below.
    StepTime(0.0f);
    const float position = PlayPosition();

    // Members that must not move are placed first, from the far side, so
    // that those under the play position are placed last.
    const int32_t count = items->size;
    // With starts 0, 1 and 2 and position 1.5, the item at 2 is placed first, then those at 0 and
    // 1. Both loops stop at the first item that fails the test, which is why the sort by start
    // time matters.
    if (!isBackwards && !isYoyoBackHalf)
    {
        for (int32_t i = count - 1; i >= 0 && ItemAt(i)->startTime > position; --i)
            SetItemTime(ItemAt(i), position);
        for (int32_t i = 0; i < count && ItemAt(i)->startTime <= position; ++i)
            SetItemTime(ItemAt(i), position);
    }
    else
    {
        for (int32_t i = 0; i < count && ItemAt(i)->get_EndTime() < position; ++i)
            SetItemTime(ItemAt(i), position);
        for (int32_t i = count - 1; i >= 0 && ItemAt(i)->get_EndTime() >= position; --i)
            SetItemTime(ItemAt(i), position);
    }
}

void TweenSequence::SetItemTime(SequenceItem* item, float position)
{
    TweenBase* t = item->tween;
    if (t == nullptr)
        return;
    // The direction is corrected before the member is placed, so that it continues the right way
    // if it plays on.
    if (t->isBackwards != (isBackwards || isYoyoBackHalf))
        ambrel::CallVirtual<&TweenBase::Reverse>(t);
    const float local = Mathf::Clamp(position - item->startTime, 0.0f, item->startTime + item->duration);
    // Both ends are inclusive: at position 2, an item ending at 2 and the next one starting at 2
    // both keep playing. Outside its span a member is placed and then paused.
    if (item->startTime <= position && position <= item->get_EndTime())
        t->GoToAndPlay(local, true);
    else
    {
        TweenBase::GoTo::Call(t, local, true);
        ambrel::CallVirtual<&TweenBase::Pause>(t);
    }
}

void TweenSequence::Reverse()
{
    // The base call goes first, because the direction and play position read below must be the new
    // ones.
    TweenBase::Reverse();
    const float position = PlayPosition();
    for (int32_t i = 0; i < items->size; ++i)
    {
        SequenceItem* item = ItemAt(i);
        TweenBase* t = item->tween;
        if (t == nullptr)
            continue;
        if (t->isBackwards != isBackwards)
            ambrel::CallVirtual<&TweenBase::Reverse>(t);
        // Each member is paused and then resumed only if it still has ground to cover in the new
        // direction: when going back, items that start at or before the position; when going
        // forwards, items that end at or after it.
        ambrel::CallVirtual<&TweenBase::Pause>(t);
        if (isBackwards || isYoyoBackHalf)
        {
            if (item->startTime <= position)
                ambrel::CallVirtual<&TweenBase::Play>(t);
        }
        else if (item->get_EndTime() >= position)
            ambrel::CallVirtual<&TweenBase::Play>(t);
    }
}

// ---- chains ---------------------------------------------------------------------------------

void TweenChain::Ctor()
{
    Setup(nullptr);
}

void TweenChain::Ctor(SequenceParameters* parameters)
{
    Setup(parameters);
}

// Uses the item's start time as it stands; the overloads below set it to the current duration. For
// a chain of 2 seconds, a tween of 1.5 starts at 2 and the chain grows to 3.5. A refused item
// leaves the duration alone.
void TweenChain::Append(SequenceItem* item)
{
    if (!Accepts(item, kEndlessMessage, kDirectionMessage))
        return;
    Adopt(item);
    ambrel::ListAdd(items, item);
    duration += item->duration;
    UpdateFullDuration();
}

// Returns the chain even when the tween was refused, so chained calls go on.
TweenChain* TweenChain::Append(TweenBase* tween)
{
    Append(NewItem(duration, tween));
    return this;
}

TweenChain* TweenChain::AppendInterval(float seconds)
{
    Append(VeltoEngine::New<SequenceItem>(duration, seconds));
    return this;
}

void TweenChain::Prepend(SequenceItem* item)
{
    if (!Accepts(item, kEndlessMessage, kDirectionMessage))
        return;
    Adopt(item);
    // Existing items move up before the new one enters the list, so it keeps its own start. Starts
    // 0 and 2 with a 1.5 second item prepended become 0, 1.5 and 3.5.
    for (int32_t i = 0; i < items->size; ++i)
        ItemAt(i)->startTime += item->duration;
    InsertAt(items, 0, item);
    duration += item->duration;
    UpdateFullDuration();
}

TweenChain* TweenChain::Prepend(TweenBase* tween)
{
    Prepend(NewItem(0.0f, tween));
    return this;
}

TweenChain* TweenChain::PrependInterval(float seconds)
{
    Prepend(VeltoEngine::New<SequenceItem>(0.0f, seconds));
    return this;
}

// ---- flows ----------------------------------------------------------------------------------

void TweenFlow::Ctor()
{
    Setup(nullptr);
}

void TweenFlow::Ctor(SequenceParameters* parameters)
{
    Setup(parameters);
}

int32_t TweenFlow::CompareStartTimes(SequenceItem* a, SequenceItem* b)
{
    return a->startTime < b->startTime ? -1 : a->startTime > b->startTime ? 1 : 0;
}

void TweenFlow::Insert(SequenceItem* item)
{
    if (!Accepts(item, kEndlessMessage, kDirectionMessage))
        return;
    Adopt(item);
    // The list stays sorted, so the place is after the last item that does
    // not start later: what appending and a stable sort would give.
    int32_t at = items->size;
    // Scans from the end and stops at the first item with an equal or earlier start. Inserting
    // start 1 among 0, 1, 1 and 3 gives index 3, after the existing ones.
    while (at > 0 && CompareStartTimes(ItemAt(at - 1), item) > 0)
        --at;
    InsertAt(items, at, item);
    // Overlap is allowed, so lengths are not summed: an item ending at 4 stretches a 2 second flow
    // to 4, while one ending at 1 leaves it at 2.
    duration = Mathf::Max(item->get_EndTime(), duration);
    UpdateFullDuration();
}

TweenFlow* TweenFlow::Insert(float time, TweenBase* tween)
{
    Insert(NewItem(time, tween));
    return this;
}
} // namespace Tween

AMBREL_CLASSES(VeltoTweenSequence)
{
    using namespace ambrel;
    using namespace Tween;
    using I = SequenceItem;
    using P = SequenceParameters;
    using S = TweenSequence;
    using C = TweenChain;
    using F = TweenFlow;
    const char* ns = kTweenNamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const TypeRef list{"System.Collections.Generic", "List`1"};

    // The casts select one overload each, because a bare member name with several signatures is
    // ambiguous as a template argument.
    DefineClass<I>(kGameSupportAssembly, ns, "SequenceItem")
        .Field("startTime", &I::startTime)
        .Field("duration", &I::duration)
        .Field("tween", &I::tween)
        .Method<static_cast<void (I::*)(float, Ref<TweenBase>)>(&I::Ctor)>(".ctor")
        .Method<static_cast<void (I::*)(float, float)>(&I::Ctor)>(".ctor")
        .Method<&I::get_EndTime>("get_EndTime");

    DefineClass<P>(kGameSupportAssembly, ns, "SequenceParameters")
        .Field("id", &P::id, kFieldPrivate)
        .Field("loops", &P::loops, kFieldPrivate)
        .Field("loopType", &P::loopType, kFieldPrivate)
        .Field("updateKind", &P::updateKind, kFieldPrivate)
        .Field("onStart", &P::onStart, kFieldPrivate)
        .Field("onBeginFromStart", &P::onBeginFromStart, kFieldPrivate)
        .Field("onLoopStart", &P::onLoopStart, kFieldPrivate)
        .Field("onUpdate", &P::onUpdate, kFieldPrivate)
        .Field("onLoopComplete", &P::onLoopComplete, kFieldPrivate)
        .Field("onComplete", &P::onComplete, kFieldPrivate)
        .Method<&P::Ctor>(".ctor")
        .Method<&P::SetId>("SetId")
        .Method<static_cast<P* (P::*)(int32_t)>(&P::SetLoops)>("SetLoops")
        .Method<static_cast<P* (P::*)(int32_t, TweenLoopType)>(&P::SetLoops)>("SetLoops")
        .Method<&P::SetUpdateKind>("SetUpdateKind")
        .Method<&P::SetOnStart>("SetOnStart")
        .Method<&P::SetOnBeginFromStart>("SetOnBeginFromStart")
        .Method<&P::SetOnLoopStart>("SetOnLoopStart")
        .Method<&P::SetOnUpdate>("SetOnUpdate")
        .Method<&P::SetOnLoopComplete>("SetOnLoopComplete")
        .Method<&P::SetOnComplete>("SetOnComplete");

    // Methods marked kVirtual replace the inherited ones by name, so a new override has to be
    // listed here to be found by virtual dispatch. Setup, Accepts, Adopt and SetItemTime are
    // internal C++ helpers and stay unregistered.
    DefineClass<S>(kGameSupportAssembly, ns, "TweenSequence")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "TweenBase")
        .FieldOfGenericType("items", list, {TypeRef{ns, "SequenceItem"}}, detail::MemberOffset(&S::items), kFieldFamily)
        .Method<&S::IsValid>("IsValid", kVirtual)
        .Method<&S::Play>("Play", kVirtual)
        .Method<&S::Pause>("Pause", kVirtual)
        .Method<&S::HasProperty>("HasProperty", kVirtual)
        .Method<&S::RemoveProperty>("RemoveProperty", kVirtual)
        .Method<&S::GetProperties>("GetProperties", kVirtual)
        .Method<&S::Update>("Update", kVirtual)
        .Method<&S::GoTo>("GoTo", kVirtual)
        .Method<&S::Reverse>("Reverse", kVirtual)
        .Method<&S::GetTweensByTarget>("GetTweensByTarget");

    DefineClass<C>(kGameSupportAssembly, ns, "TweenChain")
        .Parent(ns, "TweenSequence")
        .Method<static_cast<void (C::*)()>(&C::Ctor)>(".ctor")
        .Method<static_cast<void (C::*)(SequenceParameters*)>(&C::Ctor)>(".ctor")
        .Method<static_cast<void (C::*)(SequenceItem*)>(&C::Append)>("Append")
        .Method<static_cast<C* (C::*)(TweenBase*)>(&C::Append)>("Append")
        .Method<&C::AppendInterval>("AppendInterval")
        .Method<static_cast<void (C::*)(SequenceItem*)>(&C::Prepend)>("Prepend")
        .Method<static_cast<C* (C::*)(TweenBase*)>(&C::Prepend)>("Prepend")
        .Method<&C::PrependInterval>("PrependInterval");

    DefineClass<F>(kGameSupportAssembly, ns, "TweenFlow")
        .Parent(ns, "TweenSequence")
        .Method<static_cast<void (F::*)()>(&F::Ctor)>(".ctor")
        .Method<static_cast<void (F::*)(SequenceParameters*)>(&F::Ctor)>(".ctor")
        .Method<static_cast<void (F::*)(SequenceItem*)>(&F::Insert)>("Insert")
        .Method<static_cast<F* (F::*)(float, TweenBase*)>(&F::Insert)>("Insert")
        .Method<&F::CompareStartTimes>("CompareStartTimes", kMethodPrivate);
}
