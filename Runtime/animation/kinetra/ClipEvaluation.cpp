/*
 * Maps a playable's normalized time to clip time and reads groups of seven clip values as
 * transforms. The clip constant's index array says which values form a group; they come either
 * from sampling the curves at a time, through the caller's StreamedClipCache, or from the stored
 * start and stop values. Both sources pass through one reader, so a missing curve gets the same
 * default from either.
 */
#include "Runtime/animation/kinetra/ClipEvaluation.h"

#include <cmath>

namespace kinetra
{
float ComputeClipTime(bool loop, bool negative, float t, float startTime, float stopTime, float cycleOffset,
                      float speed, float& wrapped, float& cycles)
{
    const float c = t + cycleOffset;
    float whole = 0;
    // modf truncates toward zero, so the fraction keeps the sign of c: 2.25 gives 2 and 0.25,
    // while -0.25 gives 0 and -0.25, which the negative flag lifts to 0.75 when looping.
    const float f = std::modf(c, &whole);
    cycles = whole;
    float n;
    if (loop)
        n = negative ? f + 1.0f : f;
    else
        n = t < 0 ? 0.0f : (t > 1 ? 1.0f : t);
    // signbit also catches a speed of -0.0. With a clip from 2 to 4, n = 0.25 maps to 2.5 forward
    // and, as 0.75, to 3.5 backward.
    if (std::signbit(speed))
        n = 1.0f - n;
    wrapped = n;
    return startTime + n * (stopTime - startTime);
}

namespace
{
template <class Read>
xform ReadGroup(const ClipMuscleConstant& constant, int32_t first, const Read& read)
{
    float v[7];
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t index = constant.m_IndexArray[first + i];
        // Entry 6 is the rotation's w: defaulting it to 1 makes a group without rotation curves
        // the identity rotation.
        v[i] = index == -1 ? (i == 6 ? 1.0f : 0.0f) : read(index);
    }
    xform x;
    x.t = float4(v[0], v[1], v[2], 0);
    x.q = QuatNormalize(float4(v[3], v[4], v[5], v[6]));
    x.s = float4(1, 1, 1, 1);
    return x;
}

xform SampleGroup(const ClipMuscleConstant& constant, StreamedClipCache& cache, int32_t first, float time)
{
    const Clip* clip = constant.m_Clip.Get();
    // Seven reads at one time cost one seek: the first moves the cache to that time, and the
    // others find it there already.
    return ReadGroup(constant, first, [&](int32_t index) {
        return clip ? SampleClipCurve(*clip, time, cache, static_cast<uint32_t>(index)) : 0.0f;
    });
}

// A delta outside the clip's array reads 0 (w too: the soundness check
// keeps indices inside the clip, not inside its delta array).
xform DeltaGroup(const ClipMuscleConstant& constant, int32_t first, bool stop)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const uint32_t count = deltas ? constant.m_ValueArrayDeltaCount : 0;
    return ReadGroup(constant, first, [&](int32_t index) {
        if (index < 0 || uint32_t(index) >= count)
            return 0.0f;
        return stop ? deltas[index].m_Stop : deltas[index].m_Start;
    });
}

bool AnyCurve(const ClipMuscleConstant& constant, int32_t first)
{
    // Looks only at the index entries, so a curve that is constantly zero still counts.
    for (int32_t i = 0; i < 7; ++i)
        if (constant.m_IndexArray[first + i] != -1)
            return true;
    return false;
}
} // namespace

xform SampleMotionX(const ClipMuscleConstant& constant, StreamedClipCache& cache, float time)
{
    return SampleGroup(constant, cache, kMuscleCurveMotion, time);
}

xform SampleRootX(const ClipMuscleConstant& constant, StreamedClipCache& cache, float time)
{
    return SampleGroup(constant, cache, kMuscleCurveRoot, time);
}

xform SampleGoalX(const ClipMuscleConstant& constant, StreamedClipCache& cache, int32_t goal, float time)
{
    if (goal < 0 || goal >= int32_t(human::kGoalCount))
        return xform();
    return SampleGroup(constant, cache, kMuscleCurveGoals + 7 * goal, time);
}

xform MotionStartX(const ClipMuscleConstant& constant) { return DeltaGroup(constant, kMuscleCurveMotion, false); }
xform MotionStopX(const ClipMuscleConstant& constant) { return DeltaGroup(constant, kMuscleCurveMotion, true); }
xform RootStartX(const ClipMuscleConstant& constant) { return DeltaGroup(constant, kMuscleCurveRoot, false); }
xform RootStopX(const ClipMuscleConstant& constant) { return DeltaGroup(constant, kMuscleCurveRoot, true); }

bool HasMotionCurves(const ClipMuscleConstant& constant) { return AnyCurve(constant, kMuscleCurveMotion); }
bool HasRootCurves(const ClipMuscleConstant& constant) { return AnyCurve(constant, kMuscleCurveRoot); }

void SamplePreviousMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, ClipMotionResult& result,
                          StreamedClipCache& cache)
{
    float wrapped = 0, cycles = 0;
    // The flag comes from the current time, so both times are shifted alike: looping without
    // offset, previous 0.1 and current -0.1 map to n = 1.1 and 0.9, still 0.2 apart.
    const float time = ComputeClipTime(constant.m_LoopTime, input.m_Time < 0, input.m_PreviousTime,
                                       constant.m_StartTime, constant.m_StopTime,
                                       constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, wrapped, cycles);
    result.m_PrevMotionX = SampleMotionX(constant, cache, time);
    result.m_PrevRootX = SampleRootX(constant, cache, time);
    result.m_PrevLeftFootX = SampleGoalX(constant, cache, 0, time);
    result.m_PrevRightFootX = SampleGoalX(constant, cache, 1, time);
}
} // namespace kinetra
