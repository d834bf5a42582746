#pragma once
// Sequences: timelines (TweenBase) that drive other tweens. Each member sits
// on the sequence's timeline as a SequenceItem with a start time and a
// duration; an item without a tween is an empty interval. TweenChain places
// its items one after another, TweenFlow at given times, sorted by start
// time, so that they may overlap. A member is taken out of the tween
// engine's running list when it joins, so that only its sequence updates
// it; the sequence itself is registered, paused, when it is made.
#include "managed/game-support/tween/TweenBase.h"

namespace Tween
{
struct SequenceItem : ambrel::Object
{
    float startTime; // seconds on the sequence's timeline
    float duration;
    TweenBase* tween; // null for an interval

    // The tween's whole timeline at this moment.
    void Ctor(float start, Ref<TweenBase> member);
    void Ctor(float start, float seconds);
    float get_EndTime() { return startTime + duration; }
};

struct SequenceParameters : ambrel::Object
{
    int32_t id;
    int32_t loops;
    TweenLoopType loopType;
    TweenUpdateKind updateKind;
    TweenCallback* onStart;
    TweenCallback* onBeginFromStart;
    TweenCallback* onLoopStart;
    TweenCallback* onUpdate;
    TweenCallback* onLoopComplete;
    TweenCallback* onComplete;

    void Ctor();
    SequenceParameters* SetId(int32_t value);
    SequenceParameters* SetLoops(int32_t count);
    SequenceParameters* SetLoops(int32_t count, TweenLoopType type);
    SequenceParameters* SetUpdateKind(TweenUpdateKind kind);
    SequenceParameters* SetOnStart(TweenCallback* callback);
    SequenceParameters* SetOnBeginFromStart(TweenCallback* callback);
    SequenceParameters* SetOnLoopStart(TweenCallback* callback);
    SequenceParameters* SetOnUpdate(TweenCallback* callback);
    SequenceParameters* SetOnLoopComplete(TweenCallback* callback);
    SequenceParameters* SetOnComplete(TweenCallback* callback);
};

struct TweenSequence : TweenBase
{
    ambrel::List* items; // List`1 of SequenceItem, in timeline order

    // ---- overrides ----
    bool IsValid() { return true; }
    void Play();
    void Pause();
    bool HasProperty(TweenProperty* property);
    bool RemoveProperty(TweenProperty* property);
    ambrel::List* GetProperties();
    bool Update(float delta);
    void GoTo(float time, bool skipDelay);
    void Reverse();

    // The member tweeners of that target, depth-first in item order.
    ambrel::List* GetTweensByTarget(ambrel::Object* target);
    void CollectTweensByTarget(ambrel::Object* target, ambrel::List* found);

protected:
    // The construction both kinds share: registered with the engine, paused.
    void Setup(SequenceParameters* parameters);
    // Null is a caller error; an invalid member is ignored; an endless or
    // opposite-direction member is refused with an error.
    bool Accepts(Ref<SequenceItem> item, const char* endlessMessage, const char* directionMessage);
    // Out of the engine's list, playing under the sequence.
    void Adopt(SequenceItem* item);
    SequenceItem* ItemAt(int32_t i);

private:
    void SetItemTime(SequenceItem* item, float position);
};

struct TweenChain : TweenSequence
{
    void Ctor();
    void Ctor(SequenceParameters* parameters);

    void Append(SequenceItem* item);
    TweenChain* Append(TweenBase* tween);
    TweenChain* AppendInterval(float seconds);
    void Prepend(SequenceItem* item);
    TweenChain* Prepend(TweenBase* tween);
    TweenChain* PrependInterval(float seconds);

    static constexpr const char* kEndlessMessage =
        "A tween with endless loops cannot be part of a chain; it was not added.";
    static constexpr const char* kDirectionMessage =
        "A tween playing in the other direction than the chain cannot be added to it.";
};

struct TweenFlow : TweenSequence
{
    void Ctor();
    void Ctor(SequenceParameters* parameters);

    // Kept in start-time order; an item starting with others goes after them.
    void Insert(SequenceItem* item);
    TweenFlow* Insert(float time, TweenBase* tween);
    static int32_t CompareStartTimes(SequenceItem* a, SequenceItem* b);

    static constexpr const char* kEndlessMessage =
        "A tween with endless loops cannot be part of a flow; it was not inserted.";
    static constexpr const char* kDirectionMessage =
        "A tween playing in the other direction than the flow cannot be inserted into it.";
};
} // namespace Tween
