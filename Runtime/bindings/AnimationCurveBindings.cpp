// VeltoEngine.AnimationCurve: the native curve kept in the managed object's
// pointer field (+16), made by Init and freed by Cleanup (also from the
// finalizer thread, once nothing else uses the curve).
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/Assert.h"
#include "core/math/AnimationCurve.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gives a managed AnimationCurve its own native curve and reads keys and values back from it. Init
// copies the script's keys, sorts them by time and stores the new curve in the object's pointer
// field. The readers fetch it through GetRef, which raises when the object or the field is null,
// so Init has to come before them and Cleanup after them. Keyframes cross as raw memory in both
// directions, so the native and managed layouts must agree.
AnimationCurve*& NativeCurveField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(self) + 16);
}

AnimationCurve& GetRef(ScriptingObjectPtr self)
{
    AnimationCurve* curve = self ? NativeCurveField(self) : nullptr;
    // Catches a null object as well as one whose curve was not made yet or is already freed. The
    // raise must not return, as the next step dereferences the pointer.
    if (curve == nullptr)
        RaiseNullException("GetRef");
    return *curve;
}

void AnimationCurve_CUSTOM_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    VELTO_FAIL_IF(self == nullptr, "AnimationCurve.Init on a null object");
    auto* curve = NewFinalizedNative<AnimationCurve>();
    if (keys != nullptr)
    {
        const int n = GetScriptingArrayLength(keys);
        // An empty array has no element 0 to point at, so first stays null and the assign below
        // copies nothing.
        const Keyframe* first =
            n > 0 ? static_cast<const Keyframe*>(GetScriptingArrayElementAddress(keys, 0, sizeof(Keyframe))) : nullptr;
        // Sorting works on a copy, which leaves the script's own array in its order. The sort is
        // stable: keys at times 1, 0, 1 become 0, 1, 1, and the two at time 1 keep their relative
        // order.
        dynamic_array<Keyframe> sorted(kMemTempAlloc);
        sorted.assign(first, first + n);
        // The curve keeps its keys in time order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        curve->Assign(sorted.begin(), sorted.end());
    }
    // Reached for a null key array too, which leaves a curve without assigned keys rather than a
    // null field.
    NativeCurveField(self) = curve;
}

void AnimationCurve_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    AnimationCurve* curve = NativeCurveField(self);
    // Emptied before the delete, so a later Cleanup of the same object finds null and does not
    // free the curve twice.
    NativeCurveField(self) = nullptr;
    delete curve;
}

float AnimationCurve_CUSTOM_Evaluate(ScriptingObjectPtr self, float time)
{
    return GetRef(self).Evaluate(time);
}

ScriptingArrayPtr AnimationCurve_CUSTOM_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = GetRef(self);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    const int n = curve.GetKeyCount();
    ScriptingArrayPtr keys = NewScriptingArray(common ? common->keyframe : nullptr, sizeof(Keyframe), n);
    // An empty curve has no key 0 to take the address of, so the copy is skipped and the
    // zero-length array returned. The single copy relies on the curve keeping its keys side by
    // side in memory.
    if (keys != nullptr && n > 0)
        std::memcpy(GetScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)), &curve.GetKey(0),
                    sizeof(Keyframe) * size_t(n));
    return keys;
}

Keyframe AnimationCurve_CUSTOM_GetKey_Internal(ScriptingObjectPtr self, int index)
{
    AnimationCurve& curve = GetRef(self);
    // With 3 keys, 0 to 2 are valid; an empty curve raises for every index.
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    return curve.GetKey(index);
}

int AnimationCurve_CUSTOM_get_length(ScriptingObjectPtr self)
{
    return GetRef(self).GetKeyCount();
}
} // namespace

void RegisterAnimationCurveBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.AnimationCurve::Init", &AnimationCurve_CUSTOM_Init},
        {"VeltoEngine.AnimationCurve::Cleanup", &AnimationCurve_CUSTOM_Cleanup},
        {"VeltoEngine.AnimationCurve::Evaluate", &AnimationCurve_CUSTOM_Evaluate},
        {"VeltoEngine.AnimationCurve::GetKeys", &AnimationCurve_CUSTOM_GetKeys},
        {"VeltoEngine.AnimationCurve::GetKey_Internal", &AnimationCurve_CUSTOM_GetKey_Internal},
        {"VeltoEngine.AnimationCurve::get_length", &AnimationCurve_CUSTOM_get_length},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
