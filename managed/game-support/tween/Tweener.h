#pragma once
// Tweener: a timeline (TweenBase) that animates properties of one target
// object, one property entry per animated value. On top of the timeline it
// adds a start delay counted in unscaled time, the ease kind handed to its
// entries, the "from" mode (from the given values to the current ones) and
// the check for a target whose engine object was destroyed.
#include "managed/game-support/tween/Easing.h"
#include "managed/game-support/tween/TweenBase.h"

namespace Tween
{
struct Tweener : TweenBase
{
    float delayElapsed;
    bool delayComplete;
    ambrel::List* properties; // List`1 of TweenProperty, in order of addition
    ambrel::String* targetTypeName;
    EaseKind ease;
    ambrel::Object* target;
    float delay; // seconds before the tween starts moving
    bool isFrom;

    void Ctor(ambrel::Object* target, float duration, TweenParameters* parameters);
    // onCompleteOverride, when not null, replaces the parameters' completion callback.
    void Ctor(Ref<ambrel::Object> target, float duration, Ref<TweenParameters> parameters,
              TweenCallback* onCompleteOverride);

    ambrel::Object* get_target() { return target; }
    void set_target(ambrel::Object* value) { target = value; }
    float get_delay() { return delay; }
    void set_delay(float value) { delay = value; }
    bool get_isFrom() { return isFrom; }
    void set_isFrom(bool value) { isFrom = value; }
    EaseKind get_ease() { return ease; }

    void AddProperty(TweenProperty* property);
    void ClearProperties();
    void SetEase(EaseKind kind);

    // ---- overrides ----
    bool Update(float delta);
    bool IsValid() { return target != nullptr; }
    bool RemoveProperty(TweenProperty* property);
    bool HasProperty(TweenProperty* property);
    ambrel::List* GetProperties() { return properties; }
    void Kill();
    void Complete();
    void OnStart();
    void GoTo(float time, bool skipDelay);

    static constexpr const char* kInvalidTargetMessage =
        "A tween property cannot animate the tween's target and was not added: ";
    static constexpr const char* kDuplicateMessage =
        "The tween already animates this property; the second entry was not added: ";
    static constexpr const char* kDestroyedTargetMessage =
        "The target of a tween was destroyed; the tween was stopped. Target type: ";

private:
    int32_t IndexOfEqual(TweenProperty* property);
};
} // namespace Tween
