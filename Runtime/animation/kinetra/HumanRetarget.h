#pragma once
// Human retargeting: a HumanPose turned into the local transforms of one
// human skeleton through its joint frames (Axes), the per-joint conversion
// between a rotation and its three muscle values, the chain operations on
// skeleton poses shared with the IK, the translation offsets and the twists.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Skeleton.h"

#include <cstdint>

namespace kinetra
{
// Muscle values per axis: -1 the joint's minimum, +1 its maximum, 0 the
// frame's rest orientation. Writes the node's local rotation. Joint frames of
// type 3 (the default) combine the axes as type 0 does.
void MuscleToRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t node);
float4 RotationToMuscle(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);
// The rotation of a muscle vector through one joint frame; null frame: the
// vector as the vector part of a quaternion with w = 1.
float4 MuscleVectorToRotation(const Axes* axes, const float4& muscles);
float4 RotationToMuscleVector(const Axes* axes, const float4& q);
// The joint frame of a node, null without one.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node);

// Globals of the stop node down to node (the stop node's parent's global must
// be current); locals of node up to the stop node.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                    int32_t node, int32_t stop);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global,
                                            int32_t node, int32_t stop);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                   int32_t node, int32_t stop);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local,
                                           int32_t node, int32_t stop);

// parent * local, and the local of a global below a parent.
xform XformParentProduct(const xform& parent, const xform& local);
xform XformLocalOf(const xform& parent, const xform& global);
// The shortest rotation turning direction a onto direction b (identity for a
// zero direction).
float4 QuatFromTo(const float4& a, const float4& b);

// The pose (and the second pose's muscles, when given) onto the human
// skeleton under the avatar transform; scratch receives the pose with its
// root and goals in avatar space.
void RetargetHumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* second,
                                 const xform& avatarX, HumanPose& scratch, SkeletonPose& local, SkeletonPose& global);
void ApplyTranslationDoF(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global);
void ApplyTwists(const Human& human, SkeletonPose& local, SkeletonPose& global);
// top and end are skeleton nodes.
void TwistBone(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t end);
// newRotation turned so that its bone axis lies on oldRotation's: the old
// swing with the new twist.
void TransferTwist(const Skeleton& skeleton, const float4& oldRotation, float4& newRotation, int32_t node);
} // namespace kinetra
