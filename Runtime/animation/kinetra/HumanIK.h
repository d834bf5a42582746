#pragma once
// The IK pass on a retargeted human skeleton: spine, neck, head and eyes
// turned toward the look-at target, then the hands and feet brought to their
// goals (two-bone solve, limb stretch, hint) and turned to the goal
// rotations. Positions and rotations are global (avatar space); local and
// global poses agree after every step.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Skeleton.h"

#include <cstdint>

namespace kinetra
{
// global must be current on entry.
void HumanIK(const Human& human, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global,
             SkeletonPose& scratch);

// The rotation to pre-multiply onto a bone's global rotation so that the
// point its frame looks at from the origin (origin - frame * axis * distance)
// turns toward the target, part way by the weight.
float4 LookAtBoneRotation(const xform& bone, const float4& origin, const float4& frame, const float4& axis,
                          const float4& target, float weight);

// The limb steps on skeleton nodes; global must hold the limb.
void StretchLimb(const Skeleton& skeleton, SkeletonPose& local, const SkeletonPose& global, int32_t top, int32_t middle,
                 int32_t end, const float4& target, float stretch);
void SolveTwoBone(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t middle,
                  int32_t end, const float4& goal, float weight);
void SolveHint(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t top, int32_t middle,
               int32_t end, const float4& hint, float weight, float threshold = 0.05f);
// Moves the end bone's twist into the middle bone, keeping the end bone's
// global orientation; tolerance in degrees.
void CorrectEndTwist(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t middle, int32_t end,
                     int iterations, float tolerance);
} // namespace kinetra
