/*
 * Turns a clip's curves or a sampled human pose into the movement of its root between two playable
 * times. Both evaluators gather four transforms in the fixed order start, stop, previous, current;
 * body-derived ones lose tilt and scale and then take the clip settings, all four alike. DeltaX
 * joins previous to current across loop boundaries, and FinishDelta limits and renormalises the
 * outcome. The delta time must be in the result before the velocities are set, because those
 * setters divide by it. The human path also rebases pose, feet and target onto the moving root.
 */
#include "Runtime/animation/kinetra/RootMotion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinetra
{
namespace
{
// Zeroing x and z leaves less than a unit quaternion unless the rotation was a pure yaw, hence the
// normalisation.
float4 YawOnly(const float4& q) { return QuatNormalize(float4(0, q.y, 0, q.w)); }

xform YawProjected(xform x)
{
    x.q = YawOnly(x.q);
    x.s = float4(1, 1, 1, 1);
    return x;
}

// std::remainder rounds to the nearest full turn, so 270 degrees come out as -90. The half angle
// taken from it then has a cosine that, rounding aside, is not negative, which keeps w of the
// offset quaternion on one side.
float WrapAngle(float a)
{
    const float pi = 3.14159265f;
    a = std::remainder(a, 2 * pi);
    return a;
}

// Level, orientation offset, keep and loop-blend settings of body-derived
// root-motion transforms, fixed by the start transform S.
struct ClipSettings
{
    // Offset reads G and u, so adjustedStart has to be computed last. The constant is held by
    // reference and must outlive the settings.
    ClipSettings(const ClipMuscleConstant& c, const xform& S) : constant(c)
    {
        // With the Y flag set the start height is subtracted, which puts the adjusted start on
        // m_Level itself: level 0.1 and a start height of 0.9 give G.y = -0.8. X and Z work alike
        // with a target of 0.
        G = float4(0, c.m_Level, 0, 0);
        if (c.m_KeepOriginalPositionY)
            G.y -= S.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            G.x -= S.t.x;
            G.z -= S.t.z;
        }
        const float a = WrapAngle(c.m_OrientationOffsetY * 0.017453292f);
        u = float4(0, std::sin(a * 0.5f), 0, std::cos(a * 0.5f));
        if (c.m_KeepOriginalOrientation)
            u = QuatNormalize(QuatMul(u, QuatConj(S.q)));
        adjustedStart = Offset(S);
    }
    xform Offset(xform t) const
    {
        t.t += G;
        t.q = QuatNormalize(QuatMul(u, t.q));
        return t;
    }
    // A loop-blended part is overwritten with that of the adjusted start. Since all transforms
    // passed through here get the same value, that part drops out of the delta between them.
    xform Apply(const xform& x) const
    {
        xform t = Offset(x);
        if (constant.m_LoopBlendOrientation)
            t.q = adjustedStart.q;
        if (constant.m_LoopBlendPositionY)
            t.t.y = adjustedStart.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            t.t.x = adjustedStart.t.x;
            t.t.z = adjustedStart.t.z;
        }
        return t;
    }
    const ClipMuscleConstant& constant;
    float4 G;
    float4 u;
    xform adjustedStart;
};

// start, stop, previous, current
void ApplyClipSettings(const ClipMuscleConstant& c, xform (&x)[4])
{
    // The settings are taken from x[0] before the loop overwrites it; they keep their own copies,
    // so the later elements still see the unadjusted start.
    const ClipSettings settings(c, x[0]);
    for (xform& t : x)
        t = settings.Apply(t);
}

struct MappedTimes
{
    float previous, previousWrapped, previousCycles;
    float current, currentWrapped, currentCycles;
};

// The sign of the current time goes into both calls, so the two times follow the same rule even
// when they lie on different sides of zero.
MappedTimes MapTimes(const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    MappedTimes m{};
    const bool negative = input.m_Time < 0;
    const float offset = constant.m_CycleOffset + input.m_CycleOffset;
    m.previous = ComputeClipTime(constant.m_LoopTime, negative, input.m_PreviousTime, constant.m_StartTime,
                                 constant.m_StopTime, offset, input.m_Speed, m.previousWrapped, m.previousCycles);
    m.current = ComputeClipTime(constant.m_LoopTime, negative, input.m_Time, constant.m_StartTime, constant.m_StopTime,
                                offset, input.m_Speed, m.currentWrapped, m.currentCycles);
    return m;
}

// From the previous to the current root-motion transform (x: start, stop,
// previous, current), loops included.
xform DeltaX(const ClipMuscleConstant& constant, const ClipEvalInput& input, const MappedTimes& m, const xform (&x)[4])
{
    // Equal times give an exact identity rather than the rounded product of a transform and its
    // inverse.
    if (!constant.m_LoopTime)
        return input.m_PreviousTime != input.m_Time ? XformMul(XformInvert(x[2]), x[3]) : xform();
    const float c = m.currentCycles - m.previousCycles;
    xform start = x[0], stop = x[1];
    // Played forward, a cycle is left at the stop and entered at the start. When the cycle count
    // moves against the sign of the speed the clip runs backward, so the two ends change roles.
    // With no boundary crossed LoopDeltaX ignores both ends.
    if ((c < 0) != (input.m_Speed < 0))
        std::swap(start, stop);
    const float cycles = std::fabs(c);
    // 2147483520 is the largest float below 2^31. Casting a float of 2^31 or more to int32_t is
    // undefined, so counts from there on become the highest int32_t.
    const int32_t n = cycles < 2147483520.0f ? static_cast<int32_t>(cycles) : 2147483647;
    return LoopDeltaX(x[3], x[2], start, stop, n);
}

// Rotation divided by w and renormalised; body-derived motion keeps only
// the vertical part and honours the loop-blend masks.
void FinishDelta(const ClipMuscleConstant& constant, bool bodyDerived, xform& delta)
{
    float4 q = delta.q;
    const float w = q.w != 0 ? q.w : 1e-6f;
    q = float4(q.x / w, q.y / w, q.z / w, 1);
    if (bodyDerived)
    {
        q.x = 0;
        q.z = 0;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0;
            delta.t.z = 0;
        }
        if (constant.m_LoopBlendOrientation)
            q.y = 0;
    }
    delta.q = QuatNormalize(q);
}

// Playable times are in clip lengths, so they are scaled to seconds: from 0.25 to 0.5 in a clip of
// 2 s at speed 2 is 0.25 s. The sign survives when time runs backward.
float DeltaTime(const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    const float speed = std::fabs(input.m_Speed);
    return speed != 0 ? (input.m_Time - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / speed
                      : 0.0f;
}

// A body transform as root motion: its height from the feet when asked,
// the yaw of its rotation, unit scale.
xform BodyToRootMotion(const ClipMuscleConstant& constant, const xform& body, const xform& leftFoot,
                       const xform& rightFoot)
{
    xform x = body;
    // The feet are relative to the body and must be multiplied by it before heights compare. A
    // body at 1.0 with feet at 0.05 and 0.12 gives a root height of 0.05.
    if (constant.m_HeightFromFeet)
    {
        const float l = XformMul(body, leftFoot).t.y;
        const float r = XformMul(body, rightFoot).t.y;
        x.t.y = std::min(x.t.y, std::min(l, r));
    }
    return YawProjected(x);
}

void MirrorX(xform& x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}

// Needs d above 0; the caller tests that. Dividing by w makes q and -q, which are the same
// rotation, give the same angles.
void FootSpeeds(const xform& current, const xform& previous, float d, float& linear, float& angular)
{
    const float4 dt = current.t - previous.t;
    linear = std::sqrt(Dot3(dt, dt)) / d;
    const float4 r = QuatMul(QuatConj(previous.q), current.q);
    const float w = r.w != 0 ? r.w : 1e-6f;
    const float4 v(2 * std::atan(r.x / w), 2 * std::atan(r.y / w), 2 * std::atan(r.z / w), 0);
    angular = std::sqrt(Dot3(v, v)) / d;
}
} // namespace

xform XformRepeat(const xform& x, int32_t repetitions)
{
    // By squaring: a large jump of the playable time stays cheap.
    xform result;
    // For 5 (binary 101) the result takes x, then x to the fourth. Factors may be gathered in this
    // order because powers of one transform commute. The last squaring is skipped, as nothing
    // would use it.
    xform power = x;
    for (int64_t r = repetitions; r > 0; r >>= 1)
    {
        if (r & 1)
            result = XformMul(result, power);
        if (r > 1)
            power = XformMul(power, power);
    }
    return result;
}

// Example along one axis with start 0, stop 2, previous 1.5, current 0.5 and n = 2: 0.5 to the
// stop, one whole cycle of 2, then 0.5 from the start, 3.0 in total.
xform LoopDeltaX(const xform& current, const xform& previous, const xform& start, const xform& stop, int32_t n)
{
    const xform fromPrevious = XformInvert(previous);
    if (n <= 0)
        return XformMul(fromPrevious, current);
    const xform toCurrent = XformMul(XformInvert(start), current);
    xform head = XformMul(fromPrevious, stop);
    if (n >= 2)
        head = XformMul(head, XformRepeat(XformMul(XformInvert(start), stop), n - 1));
    return XformMul(head, toCurrent);
}

void ClipMotionResultSetVelocity(ClipMotionResult& result, const float4& displacement)
{
    const float d = result.m_DeltaTime;
    result.m_Velocity = d != 0 ? float4(displacement.x / d, displacement.y / d, displacement.z / d, 0)
                               : float4(0, 0, 0, 0);
}

// Expects w not negative, as FinishDelta leaves it, because asin gives at most half a turn.
// Rounding can push the length slightly above 1, where asin would return NaN, hence the clamp. A
// quarter turn about Y in 0.5 s has y = 0.7071 and angle 1.5708, which gives 3.1416 radians per
// second.
void ClipMotionResultSetAngularVelocity(ClipMotionResult& result, const float4& deltaRotation)
{
    const float4 q = QuatNormalize(deltaRotation);
    const float a = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float d = result.m_DeltaTime;
    if (a == 0 || d == 0)
    {
        result.m_AngularVelocity = float4(0, 0, 0, 0);
        return;
    }
    const float angle = 2.0f * std::asin(a < 1 ? a : 1.0f);
    const float k = angle / (a * d);
    result.m_AngularVelocity = float4(q.x * k, q.y * k, q.z * k, 0);
}

void ClipMotionResultSetDeltaX(ClipMotionResult& result, const xform& delta)
{
    ClipMotionResultSetVelocity(result, delta.t);
    ClipMotionResultSetAngularVelocity(result, delta.q);
}

float4 ClipMotionResultDeltaPosition(const ClipMotionResult& result)
{
    float4 p = result.m_Velocity * result.m_DeltaTime;
    p.w = 0;
    return p;
}

// The inverse of ClipMotionResultSetAngularVelocity: the vector's length is the angle, its
// direction the axis. No rotation has no axis, so it returns before dividing by zero.
float4 ClipMotionResultDeltaRotation(const ClipMotionResult& result)
{
    const float4 v = result.m_AngularVelocity * result.m_DeltaTime;
    const float theta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (theta == 0)
        return QuatIdentity();
    const float s = std::sin(theta * 0.5f) / theta;
    return float4(v.x * s, v.y * s, v.z * s, std::cos(theta * 0.5f));
}

xform ClipMotionResultDeltaX(const ClipMotionResult& result)
{
    xform x;
    x.t = ClipMotionResultDeltaPosition(result);
    x.q = ClipMotionResultDeltaRotation(result);
    return x;
}

void EvaluateGenericRootMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input,
                               ClipMotionResult& result, StreamedClipCache& cache)
{
    result.m_Velocity = float4(0, 0, 0, 0);
    result.m_AngularVelocity = float4(0, 0, 0, 0);
    result.m_MotionX = xform();
    const bool motion = HasMotionCurves(constant);
    const bool root = HasRootCurves(constant);
    if (!motion && !root)
        return;

    const MappedTimes m = MapTimes(constant, input);
    const float previousTime = m.previous;
    const float currentTime = m.current;
    // start, stop, previous, current
    xform x[4];
    if (motion)
    {
        x[0] = MotionStartX(constant);
        x[1] = MotionStopX(constant);
        x[2] = SampleMotionX(constant, cache, previousTime);
        x[3] = SampleMotionX(constant, cache, currentTime);
    }
    else
    {
        x[0] = YawProjected(RootStartX(constant));
        x[1] = YawProjected(RootStopX(constant));
        x[2] = YawProjected(SampleRootX(constant, cache, previousTime));
        x[3] = YawProjected(SampleRootX(constant, cache, currentTime));
        ApplyClipSettings(constant, x);
    }

    xform delta = DeltaX(constant, input, m, x);
    FinishDelta(constant, root, delta);
    // Must precede ClipMotionResultSetDeltaX, which reads m_DeltaTime from the result.
    result.m_DeltaTime = DeltaTime(constant, input);
    ClipMotionResultSetDeltaX(result, delta);
    result.m_MotionX = x[3];
    result.m_MotionStartX = x[0];
    result.m_MotionStopX = x[1];
}
void EvaluateHumanClipMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                             uint32_t valueCount, ClipMotionResult& result, HumanPose& pose, StreamedClipCache& cache)
{
    const MappedTimes m = MapTimes(constant, input);
    ReadHumanPose(constant, values, valueCount, pose);
    const bool motion = HasMotionCurves(constant);
    // The delta pose leads from the stop back to the start, so the stop is the start times its
    // inverse. These arrays are copies: the loop pose and the previous-foot update below change
    // the pose and the result, yet the root motion still comes from the uncorrected values.
    const HumanPose& deltaPose = constant.m_DeltaPose;

    // Bodies and feet (body-relative) at start, stop, previous and current.
    const xform body[4] = {constant.m_StartX, XformMul(constant.m_StartX, XformInvert(deltaPose.m_RootX)),
                           result.m_PrevRootX, pose.m_RootX};
    const xform leftFoot[4] = {constant.m_LeftFootStartX,
                               XformMul(constant.m_LeftFootStartX, XformInvert(deltaPose.m_GoalArray[0].m_X)),
                               result.m_PrevLeftFootX, pose.m_GoalArray[0].m_X};
    const xform rightFoot[4] = {constant.m_RightFootStartX,
                                XformMul(constant.m_RightFootStartX, XformInvert(deltaPose.m_GoalArray[1].m_X)),
                                result.m_PrevRightFootX, pose.m_GoalArray[1].m_X};
    xform x[4];
    if (motion)
    {
        x[0] = MotionStartX(constant);
        x[1] = MotionStopX(constant);
        x[2] = result.m_PrevMotionX;
        x[3] = SampleMotionX(constant, cache, m.current);
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            x[i] = BodyToRootMotion(constant, body[i], leftFoot[i], rightFoot[i]);
        ApplyClipSettings(constant, x);
    }
    // Built again from the raw start, since ApplyClipSettings has already replaced x[0] in the
    // body-derived case.
    const ClipSettings settings(constant,
                                motion ? x[0] : BodyToRootMotion(constant, body[0], leftFoot[0], rightFoot[0]));
    const bool mirror = constant.m_Mirror != input.m_Mirror;

    // The target at its own time, relative to the current root motion.
    const int32_t selector = input.m_TargetIndex < 0 ? 0 : (input.m_TargetIndex > 5 ? 5 : input.m_TargetIndex);
    float targetTime = constant.m_StopTime, targetWrapped = 1, targetCycles = m.currentCycles;
    xform targetBody = body[1], targetRootMotion = x[1];
    // At a target time of exactly 1 the stop transforms set above serve without sampling.
    if (input.m_TargetTime != 1.0f)
    {
        targetTime = ComputeClipTime(constant.m_LoopTime, input.m_TargetTime < 0, input.m_TargetTime,
                                     constant.m_StartTime, constant.m_StopTime,
                                     constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, targetWrapped,
                                     targetCycles);
        targetBody = SampleRootX(constant, cache, targetTime);
        if (motion)
            targetRootMotion = SampleMotionX(constant, cache, targetTime);
        else
            targetRootMotion = settings.Apply(BodyToRootMotion(constant, targetBody,
                                                               SampleGoalX(constant, cache, 0, targetTime),
                                                               SampleGoalX(constant, cache, 1, targetTime)));
    }
    xform target = targetRootMotion;
    if (selector == 1)
        target = targetBody;
    else if (selector >= 2)
    {
        // The target is mirrored further down, so the opposite foot is sampled here: selector 2
        // means goal 0, and ^ 1 turns that into goal 1.
        const int32_t goal = mirror ? ((selector - 2) ^ 1) : selector - 2;
        target = XformMul(targetBody, SampleGoalX(constant, cache, goal, targetTime));
    }
    const xform fromCurrent = XformInvert(x[3]);
    result.m_TargetX = XformMul(fromCurrent, target);

    // The loop pose makes the clip's end meet its start; the root-motion
    // delta is not changed by it.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose scaled;
        // The correction grows with the wrapped time, from nothing at 0 to the full delta pose at
        // 1.
        HumanPoseScale(scaled, deltaPose, m.currentWrapped);
        HumanPoseAdd(pose, pose, scaled);
        // A target further cycles ahead moves on by one start-to-stop step for each whole cycle.
        const float cycles = targetCycles - m.currentCycles;
        if (input.m_TargetTime != 1.0f && cycles >= 1)
        {
            const int32_t n = cycles < 2147483520.0f ? static_cast<int32_t>(cycles) : 2147483647;
            result.m_TargetX = XformMul(result.m_TargetX, XformRepeat(XformMul(XformInvert(x[0]), x[1]), n));
        }
    }

    // The pose relative to the moving root; goals from body-relative to that.
    pose.m_RootX = XformMul(fromCurrent, pose.m_RootX);
    // Uses the m_RootX just rebased, so the order of these two steps matters.
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(pose.m_RootX, goal.m_X);
    const xform fromPrevious = XformInvert(x[2]);
    result.m_PrevLeftFootX = XformMul(XformMul(fromPrevious, body[2]), leftFoot[2]);
    result.m_PrevRightFootX = XformMul(XformMul(fromPrevious, body[2]), rightFoot[2]);

    xform delta = DeltaX(constant, input, m, x);
    FinishDelta(constant, !motion, delta);

    // Pose, delta, target and previous feet are mirrored together; the speeds below compare them
    // and would be wrong if one stayed unmirrored.
    if (mirror)
    {
        HumanPoseMirror(pose);
        MirrorX(delta);
        MirrorX(result.m_TargetX);
        MirrorX(result.m_PrevLeftFootX);
        MirrorX(result.m_PrevRightFootX);
        std::swap(result.m_PrevLeftFootX, result.m_PrevRightFootX);
    }

    result.m_MotionX = x[3];
    result.m_DeltaTime = DeltaTime(constant, input);
    ClipMotionResultSetDeltaX(result, delta);
    if (!motion)
        result.m_HorizontalMotionWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;

    // Speeds are magnitudes: a backward step counts like a forward one.
    const float d = std::fabs(result.m_DeltaTime);
    if (d != 0)
    {
        // The delta carries the current foot into the previous root frame, where the previous foot
        // already is. A planted foot therefore measures about 0 even while the root moves.
        FootSpeeds(XformMul(delta, pose.m_GoalArray[0].m_X), result.m_PrevLeftFootX, d, result.m_LeftFootSpeedT,
                   result.m_LeftFootSpeedQ);
        FootSpeeds(XformMul(delta, pose.m_GoalArray[1].m_X), result.m_PrevRightFootX, d, result.m_RightFootSpeedT,
                   result.m_RightFootSpeedQ);
    }
    else
    {
        result.m_LeftFootSpeedT = result.m_LeftFootSpeedQ = 0;
        result.m_RightFootSpeedT = result.m_RightFootSpeedQ = 0;
    }
}
} // namespace kinetra
