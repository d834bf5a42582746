#pragma once
// Root motion of one clip evaluation: the delta transform between the
// previous and the current playable time (continuous across loop
// boundaries), its delta time and the velocities, after the clip's level,
// orientation, keep and loop-blend settings.
#include <cstdint>

#include "Runtime/animation/kinetra/ClipEvaluation.h"

namespace kinetra
{
// r copies of x composed (identity below 1).
xform XformRepeat(const xform& x, int32_t repetitions);
// From previous to current across n loop boundaries: previous to the stop,
// n - 1 whole cycles (start to stop), then the start to current.
xform LoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t n);

void ClipMotionResultSetVelocity(ClipMotionResult& result, const float4& displacement);
void ClipMotionResultSetAngularVelocity(ClipMotionResult& result, const float4& deltaRotation);
void ClipMotionResultSetDeltaX(ClipMotionResult& result, const xform& delta);
float4 ClipMotionResultDeltaPosition(const ClipMotionResult& result);
float4 ClipMotionResultDeltaRotation(const ClipMotionResult& result);
xform ClipMotionResultDeltaX(const ClipMotionResult& result);

// Root motion without human processing, from the Motion curves when the
// clip has them, else from the yaw of the Root curves: delta time,
// velocities, current, start and stop X. A clip with neither only clears
// the velocities and the current X.
void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input,
                               ClipMotionResult& result, StreamedClipCache& cache);

// Root motion of a human evaluation from the sampled values (the previous
// Motion, body and feet already in result, from SamplePreviousMotion): the
// pose relative to the moving root, the previous feet in the previous
// root-motion frame, the target, the delta and the foot speeds; mirrored
// when the clip's mirror differs from the input's; with loop time and loop
// pose, the pose corrected by the delta pose at the wrapped time.
void EvaluateHumanClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                             uint32_t valueCount, ClipMotionResult& result, HumanPose& pose, StreamedClipCache& cache);
} // namespace kinetra
