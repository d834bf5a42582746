// VeltoEngine.AnimationClip, Animation, AnimatorClipInfo and Animator: the
// native side of their internal calls. Each checks its receiver, converts
// the arguments and forwards to one operation of the component.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/core/utility/CRC32.h"

#include <string>

namespace
{
// The result may be null, so a caller tests it before reading an entry, as GetStateAtIndex does.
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
    // The receiver is resolved before the string is converted, so a bad receiver is dealt with
    // first.
    Animation* component = ResolveSelf<Animation>(self);
    const EngineString name = animation.ToUTF8();
    // Built from pointer and length rather than from c_str(), so a name with a NUL byte inside is
    // passed on whole.
    return component->Play(std::string(name.data(), name.size()), mode) ? 1 : 0;
}

int32_t Animation_CUSTOM_GetStateCount(ScriptingObjectPtr self)
{
    return ResolveSelf<Animation>(self)->GetStateCount();
}

ScriptingObjectPtr Animation_CUSTOM_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation* component = ResolveSelf<Animation>(self);
    AnimationState* state = component->GetStateAt(index);
    // The code below dereferences state, so this branch must not fall through; it relies on the
    // raise leaving the function.
    if (state == nullptr)
        RaiseVeltoException("Animation State out of bounds!");
    // Without the class table or its animationState entry there is no class to make the wrapper
    // from, and the script gets null instead of an exception.
    const CommonScriptingClasses* common = Common();
    if (common == nullptr || common->animationState == nullptr)
        return nullptr;
    // The GC handle lives in the state itself, so repeated calls for one state share the managed
    // object that the handle holds.
    return GetOrCreateTrackedScriptingObject(state->GetScriptingHandle(), state, common->animationState);
}

// ---- VeltoEngine.AnimatorClipInfo ----
// Only a clip: an ID of another kind of object gives null, never a wrapper
// the script would take for a clip.
ScriptingObjectPtr AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A failed cast yields null, which GetOrCreateScriptingObject turns into a null result.
    return GetOrCreateScriptingObject(dynamic_instanceid_cast<AnimationClip>(InstanceIDToObject(instanceID)));
}

// ---- VeltoEngine.Animator ----
int32_t Animator_CUSTOM_StringToHash(ICallString name)
{
    // A null name is answered here because the conversion below needs a real string.
    if (name.IsNull())
        return 0;
    const EngineString text = name.ToUTF8();
    // Hashes the UTF-8 bytes without the terminator. The cast keeps the 32 bits, so large hashes
    // come out negative: 0xFFFFFFFF becomes -1.
    return static_cast<int32_t>(CRC32Finalize(CRC32Update(CRC32Begin(), text.c_str(), text.size())));
}
} // namespace

void RegisterAnimationBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.AnimationClip::get_length", &AnimationClip_Get_Custom_PropLength},
        {"VeltoEngine.Animation::Play", &Animation_CUSTOM_Play},
        {"VeltoEngine.Animation::GetStateAtIndex", &Animation_CUSTOM_GetStateAtIndex},
        {"VeltoEngine.Animation::GetStateCount", &Animation_CUSTOM_GetStateCount},
        {"VeltoEngine.AnimatorClipInfo::ClipInstanceToScriptingObject",
         &AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject},
        {"VeltoEngine.Animator::StringToHash", &Animator_CUSTOM_StringToHash},
    };
    // The count is derived from the array, so a row added to the table is registered without
    // another edit.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
