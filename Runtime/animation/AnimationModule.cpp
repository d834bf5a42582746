#include "Runtime/animation/Animation.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

namespace
{
const ClassRegistrationRow kAnimationClipClassRows[] = {
    {kClassMotion, &Motion::RegisterClass, nullptr, nullptr, nullptr},
    {kClassAnimationClip, &AnimationClip::RegisterClass, nullptr, nullptr, nullptr},
};

void CreateBindingCache(void*)
{
    CreateGenericAnimationBindingCache();
}

void DestroyBindingCache(void*)
{
    DestroyGenericAnimationBindingCache();
}
} // namespace

void RegisterAnimation()
{
    // Older avatars named the avatar skeleton and its pose like the human's.
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");

    AddClassRegistrationRows(kAnimationClipClassRows);
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
    // Before any module registers its bindings.
    AddStartupShutdownEntry(&CreateBindingCache, &DestroyBindingCache, -1, nullptr);
}
