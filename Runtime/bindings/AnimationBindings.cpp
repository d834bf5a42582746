// VeltoEngine.AnimationClip, Animation, AnimatorClipInfo and Animator: the
// native side of their internal calls. Each checks its receiver, converts
// the arguments and forwards to one operation of the component.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"

#include <string>
#include <vector>

namespace
{
// Carries script calls on clips, the legacy Animation and the Animator over to native objects.
// Calls with a receiver resolve it to its component first, then convert strings to UTF-8 and bools
// to or from 0 and 1, and answer with numbers, wrappers or arrays. The Animator calls that take a
// parameter name share one hash step, so the component sees only a 32-bit id. Managed classes come
// from a shared table that may be absent, so callers test the pointer returned here before they
// read a field.
const CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesPtr();
}

// ---- VeltoEngine.AnimationClip ----
float AnimationClip_Get_Custom_PropLength(ScriptingObjectPtr self)
{
    return ResolveSelf<AnimationClip>(self)->GetLength();
}

// ---- VeltoEngine.Animation ----
ScriptingBool Animation_CUSTOM_Play(ScriptingObjectPtr self, ICallString animation, int32_t mode)
{
    Animation* component = ResolveSelf<Animation>(self);
    const EngineString name = animation.ToUTF8();
    // Copied by data and size, so a zero character inside the name would not cut it short. The
    // mode goes on as a plain integer; AnimationPlayMode names 0, 1 and 4.
    return component->Play(std::string(name.data(), name.size()), mode) ? 1 : 0;
}

// Asking for the count builds the state list first, so this is more than a read of the component.
// Indices from 0 to count - 1 are the ones GetStateAtIndex accepts while the list stays the same.
int32_t Animation_CUSTOM_GetStateCount(ScriptingObjectPtr self)
{
    return ResolveSelf<Animation>(self)->GetStateCount();
}

ScriptingObjectPtr Animation_CUSTOM_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation* component = ResolveSelf<Animation>(self);
    // Null stands for a negative index or one at or past the count: with 3 states, 0 to 2 give a
    // state, while -1 and 3 raise. The raise must not come back, since state is dereferenced
    // further down.
    AnimationState* state = component->GetStateAt(index);
    if (state == nullptr)
        RaiseVeltoException("Animation State out of bounds!");
    const CommonScriptingClasses* common = Common();
    if (common == nullptr || common->animationState == nullptr)
        return nullptr;
    // The state's own handle goes along so that a wrapper made earlier can be found again. The
    // class has to be named here, unlike for clips and controllers, which use the general lookup.
    return GetOrCreateTrackedScriptingObject(state->GetScriptingHandle(), state, common->animationState);
}

// ---- VeltoEngine.AnimatorClipInfo ----
// Only a clip: an ID of another kind of object gives null, never a wrapper
// the script would take for a clip.
ScriptingObjectPtr AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // Zero means no object, so it is answered without a lookup.
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingObject(dynamic_instanceid_cast<AnimationClip>(InstanceIDToObject(instanceID)));
}

// ---- VeltoEngine.Animator ----
static_assert(sizeof(AnimatorClipInfoRecord) == 8, "the managed AnimatorClipInfo");

// A null name gives 0 and never reaches the hash; through ParameterID the same holds for the calls
// below. The cast to signed keeps the bits: a hash of 0xFFFFFFFF reaches the script as -1, and
// ParameterID turns -1 back into 0xFFFFFFFF.
int32_t Animator_CUSTOM_StringToHash(ICallString name)
{
    if (name.IsNull())
        return 0;
    return static_cast<int32_t>(Animator::StringToHash(name.ToUTF8().c_str()));
}

// A parameter that is missing, of another type or driven by a curve leaves
// the animator as it was; scripts are told nothing (no log, no exception).
uint32_t ParameterID(ICallString name)
{
    return static_cast<uint32_t>(Animator_CUSTOM_StringToHash(name));
}

void Animator_CUSTOM_SetFloatString(ScriptingObjectPtr self, ICallString name, float value)
{
    Animator* animator = ResolveSelf<Animator>(self);
    animator->SetFloatID(ParameterID(name), value);
}

void Animator_CUSTOM_SetBoolString(ScriptingObjectPtr self, ICallString name, ScriptingBool value)
{
    Animator* animator = ResolveSelf<Animator>(self);
    // Any nonzero value from the script counts as true.
    animator->SetBoolID(ParameterID(name), value != 0);
}

ScriptingBool Animator_CUSTOM_GetBoolString(ScriptingObjectPtr self, ICallString name)
{
    Animator* animator = ResolveSelf<Animator>(self);
    bool value = false;
    // Every status other than kParameterDone reads as false, so a script cannot tell a missing
    // parameter from one that is false.
    if (animator->GetBoolID(ParameterID(name), value) != kParameterDone)
        return 0;
    return value ? 1 : 0;
}

void Animator_CUSTOM_SetIntegerString(ScriptingObjectPtr self, ICallString name, int32_t value)
{
    Animator* animator = ResolveSelf<Animator>(self);
    animator->SetIntegerID(ParameterID(name), value);
}

void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ICallString name)
{
    Animator* animator = ResolveSelf<Animator>(self);
    animator->SetTriggerID(ParameterID(name));
}

void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ICallString name)
{
    Animator* animator = ResolveSelf<Animator>(self);
    animator->ResetTriggerID(ParameterID(name));
}

// Never null: no graph, no controller or a bad layer give an empty array.
ScriptingArrayPtr Animator_CUSTOM_GetCurrentAnimatorClipInfo(ScriptingObjectPtr self, int32_t layerIndex)
{
    Animator* animator = ResolveSelf<Animator>(self);
    std::vector<AnimatorClipInfoRecord> records;
    animator->GetCurrentClipInfo(layerIndex, records);
    const CommonScriptingClasses* common = Common();
    // The records vector dies with this call, so its values have to be in the managed array before
    // the return. The elements must have the managed struct's size, which the assertion above
    // holds at 8 bytes: 3 clips make 24 bytes.
    return CreateScriptingArrayFromValues(common ? common->animatorClipInfo : nullptr, records.data(),
                                          static_cast<int>(records.size()));
}

ScriptingObjectPtr Animator_Get_Custom_PropRuntimeAnimatorController(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingObject(ResolveSelf<Animator>(self)->GetController());
}
} // namespace

void RegisterAnimationBindings()
{
    // Binding is by text, so each name must match the managed class and method exactly, with get_
    // in front of a property getter. Functions of different signatures share this one table, so
    // nothing here checks their parameters against the managed declarations; change both sides
    // together.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.AnimationClip::get_length", &AnimationClip_Get_Custom_PropLength},
        {"VeltoEngine.Animation::Play", &Animation_CUSTOM_Play},
        {"VeltoEngine.Animation::GetStateAtIndex", &Animation_CUSTOM_GetStateAtIndex},
        {"VeltoEngine.Animation::GetStateCount", &Animation_CUSTOM_GetStateCount},
        {"VeltoEngine.AnimatorClipInfo::ClipInstanceToScriptingObject",
         &AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject},
        {"VeltoEngine.Animator::StringToHash", &Animator_CUSTOM_StringToHash},
        {"VeltoEngine.Animator::SetFloatString", &Animator_CUSTOM_SetFloatString},
        {"VeltoEngine.Animator::SetBoolString", &Animator_CUSTOM_SetBoolString},
        {"VeltoEngine.Animator::GetBoolString", &Animator_CUSTOM_GetBoolString},
        {"VeltoEngine.Animator::SetIntegerString", &Animator_CUSTOM_SetIntegerString},
        {"VeltoEngine.Animator::SetTriggerString", &Animator_CUSTOM_SetTriggerString},
        {"VeltoEngine.Animator::ResetTriggerString", &Animator_CUSTOM_ResetTriggerString},
        {"VeltoEngine.Animator::GetCurrentAnimatorClipInfo", &Animator_CUSTOM_GetCurrentAnimatorClipInfo},
        {"VeltoEngine.Animator::get_runtimeAnimatorController", &Animator_Get_Custom_PropRuntimeAnimatorController},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
