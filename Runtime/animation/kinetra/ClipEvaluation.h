#pragma once
// The runtime's share of a clip playable's evaluation: mapping normalized
// time to clip time (loop, cycle offset, reverse play), reading the clip's
// Motion, Root and goal curves as transforms at a time or at the clip's
// ends, and the previous-time values root motion starts from. Root motion
// itself is in RootMotion.h.
#include <cstdint>

#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/animation/kinetra/Math.h"

namespace kinetra
{
// What the clip playable passes in.
struct ClipEvalInput
{
    float m_Time = 0;         // normalized: playable time / clip length (0 for length 0)
    float m_PreviousTime = 0; // normalized
    int32_t m_TargetIndex = 0; // 0 root, 1 body, 2 left foot, 3 right foot, 4 left hand, 5 right hand
    float m_TargetTime = 1;
    float m_Speed = 1; // only its sign and magnitude count
    bool m_Mirror = false;
    float m_CycleOffset = 0; // added to the clip's
};

// One evaluated motion's root-motion record.
struct ClipMotionResult
{
    float m_DeltaTime = 0;
    float4 m_Velocity{0, 0, 0, 0};
    float4 m_AngularVelocity{0, 0, 0, 0};
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX; // on input the previous goals, on output in the previous root-motion frame
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0;
    float m_HorizontalMotionWeight = 0;
    float m_LeftFootSpeedT = 0;
    float m_LeftFootSpeedQ = 0;
    float m_RightFootSpeedT = 0;
    float m_RightFootSpeedQ = 0;
};

// The clip time of normalized time t. loop: the fraction of t + cycle offset
// (plus 1 when negative is set), else t clamped to [0, 1]; a speed with its
// sign bit set plays backward (1 - n). wrapped receives n, cycles the whole
// part of t + cycle offset.
float ComputeClipTime(bool loop, bool negative, float t, float startTime, float stopTime, float cycleOffset,
                      float speed, float& wrapped, float& cycles);

// The seven curves of a group (translation x, y, z, rotation x, y, z, w) at
// a clip time: missing ones read 0, a missing w 1; the rotation normalised,
// the scale 1.
xform SampleMotionX(const ClipMuscleConstant& constant, StreamedClipCache& cache, float time);
xform SampleRootX(const ClipMuscleConstant& constant, StreamedClipCache& cache, float time);
// goal 0 left foot, 1 right foot, 2 left hand, 3 right hand.
xform SampleGoalX(const ClipMuscleConstant& constant, StreamedClipCache& cache, int32_t goal, float time);
// The same groups from the clip's start or stop values.
xform MotionStartX(const ClipMuscleConstant& constant);
xform MotionStopX(const ClipMuscleConstant& constant);
xform RootStartX(const ClipMuscleConstant& constant);
xform RootStopX(const ClipMuscleConstant& constant);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// At the previous normalized time (mapped with the current time's negative
// flag): the Motion curves into m_PrevMotionX, the Root curves into
// m_PrevRootX, the foot goals into m_PrevLeftFootX and m_PrevRightFootX.
void SamplePreviousMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, ClipMotionResult& result,
                          StreamedClipCache& cache);
} // namespace kinetra
