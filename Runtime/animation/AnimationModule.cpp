#include "Runtime/animation/Animation.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationEvents.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/KinetraAnimation.h"
#include "Runtime/animation/StateMachineBehaviourScripts.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

namespace
{
const ClassRegistrationRow kAnimationClipClassRows[] = {
    {kClassMotion, &Motion::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAnimationClip, &AnimationClip::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAvatar, &Avatar::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAnimation, &Animation::RegisterClass, &Animation::InitializeClass, nullptr, &Animation::CleanupClass},
};

const ClassRegistrationRow kControllerClassRows[] = {
    {kClassRuntimeAnimatorController, &RuntimeAnimatorController::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAnimatorController, &AnimatorController::RegisterClass, &AnimatorController::InitializeClass, nullptr,
     nullptr},
    {kClassAnimator, &Animator::RegisterClass, &Animator::InitializeClass, nullptr, &Animator::CleanupClass},
};

void CreateBindingCache(void*)
{
    CreateGenericAnimationBindingCache();
}

void DestroyBindingCache(void*)
{
    DestroyGenericAnimationBindingCache();
}

void CreateHumanTraitNames(void*)
{
    BuildHumanTraitNames();
}

void DestroyHumanTraitNames(void*)
{
    ClearHumanTraitNames();
}
} // namespace

void RegisterAnimation()
{
    // Older avatars named the avatar skeleton and its pose like the human's.
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");

    AddClassRegistrationRows(kAnimationClipClassRows);
    AddClassRegistrationRows(kControllerClassRows);
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
    RegisterRenamedField("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterRenamedField("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    static const AnimationEventFire kFireToScripts{&FireAnimationEventToScripts};
    Service<const AnimationEventFire>::Set(&kFireToScripts);
    Service<kinetra::IStateMachineBehaviourScripts>::Set(&GetScriptStateMachineBehaviours());
    // Before any module registers its bindings.
    AddStartupShutdownEntry(&CreateBindingCache, &DestroyBindingCache, -1, nullptr);
    AddStartupShutdownEntry(&CreateHumanTraitNames, &DestroyHumanTraitNames, -1, nullptr);
    // The module slot and the skinning hook: start-up entries run before the
    // classes initialise, and the renderers and scripts register their
    // bindings there only when the slot is set.
    AddStartupShutdownEntry(&StartAnimationModule, &StopAnimationModule, -1, nullptr);

    // Older controllers: a state's path was its "m_ID", and the layers were
    // the human layers.
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    // The playable graph's director: its player class, its manager and the
    // player-loop steps of its seven phases.
    RegisterDirector();
    AddLegacyAnimationLoopSteps();
}
