#include "Runtime/animation/Animation.h"

#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

void RegisterAnimation()
{
    // Older avatars named the avatar skeleton and its pose like the human's.
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
