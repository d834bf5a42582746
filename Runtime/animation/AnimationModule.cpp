#include "Runtime/animation/Animation.h"

#include "Runtime/animation/director/Director.h"

#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

void RegisterAnimation()
{
    // Older avatars named the avatar skeleton and its pose like the human's.
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
    // Older controllers: a state's path was its "m_ID", and the layers were
    // the human layers.
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    // The playable graph's director: its player class, its manager and the
    // player-loop hooks of its seven phases.
    RegisterDirector();
}
