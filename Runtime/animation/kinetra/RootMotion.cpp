#include "Runtime/animation/kinetra/RootMotion.h"

#include <cmath>
#include <utility>

namespace kinetra
{
namespace
{
float4 YawOnly(const float4& q) { return QuatNormalize(float4(0, q.y, 0, q.w)); }

xform YawProjected(xform x)
{
    x.q = YawOnly(x.q);
    x.s = float4(1, 1, 1, 1);
    return x;
}

float WrapAngle(float a)
{
    const float pi = 3.14159265f;
    a = std::remainder(a, 2 * pi);
    return a;
}

// Level, orientation offset, keep and loop-blend settings on the four
// body-derived transforms; x[0] is the start.
void ApplyClipSettings(const ClipMuscleConstant& c, xform (&x)[4])
{
    const xform S = x[0];
    float4 G(0, c.m_Level, 0, 0);
    if (c.m_KeepOriginalPositionY)
        G.y -= S.t.y;
    if (c.m_KeepOriginalPositionXZ)
    {
        G.x -= S.t.x;
        G.z -= S.t.z;
    }
    const float a = WrapAngle(c.m_OrientationOffsetY * 0.017453292f);
    float4 u(0, std::sin(a * 0.5f), 0, std::cos(a * 0.5f));
    if (c.m_KeepOriginalOrientation)
        u = QuatNormalize(QuatMul(u, QuatConj(S.q)));
    for (xform& t : x)
    {
        t.t += G;
        t.q = QuatNormalize(QuatMul(u, t.q));
    }
    const xform adjusted = x[0];
    for (xform& t : x)
    {
        if (c.m_LoopBlendOrientation)
            t.q = adjusted.q;
        if (c.m_LoopBlendPositionY)
            t.t.y = adjusted.t.y;
        if (c.m_LoopBlendPositionXZ)
        {
            t.t.x = adjusted.t.x;
            t.t.z = adjusted.t.z;
        }
    }
}
} // namespace

xform XformRepeat(const xform& x, int32_t repetitions)
{
    // By squaring: a large jump of the playable time stays cheap.
    xform result;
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

    const bool negative = input.m_Time < 0;
    const float offset = constant.m_CycleOffset + input.m_CycleOffset;
    float previousWrapped = 0, previousCycles = 0, currentWrapped = 0, currentCycles = 0;
    const float previousTime = ComputeClipTime(constant.m_LoopTime, negative, input.m_PreviousTime, constant.m_StartTime,
                                               constant.m_StopTime, offset, input.m_Speed, previousWrapped,
                                               previousCycles);
    const float currentTime = ComputeClipTime(constant.m_LoopTime, negative, input.m_Time, constant.m_StartTime,
                                              constant.m_StopTime, offset, input.m_Speed, currentWrapped,
                                              currentCycles);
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

    xform delta;
    if (!constant.m_LoopTime)
    {
        if (input.m_PreviousTime != input.m_Time)
            delta = XformMul(XformInvert(x[2]), x[3]);
    }
    else
    {
        const float c = currentCycles - previousCycles;
        xform start = x[0], stop = x[1];
        if ((c < 0) != (input.m_Speed < 0))
            std::swap(start, stop);
        const float cycles = std::fabs(c);
        const int32_t n = cycles < 2147483520.0f ? static_cast<int32_t>(cycles) : 2147483647;
        delta = LoopDeltaX(x[3], x[2], start, stop, n);
    }

    float4 q = delta.q;
    const float w = q.w != 0 ? q.w : 1e-6f;
    q = float4(q.x / w, q.y / w, q.z / w, 1);
    if (root)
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
    delta.q = QuatNormalize(float4(q.x, q.y, q.z, 1));

    const float speed = std::fabs(input.m_Speed);
    result.m_DeltaTime = speed != 0 ? (input.m_Time - input.m_PreviousTime) *
                                          (constant.m_StopTime - constant.m_StartTime) / speed
                                    : 0.0f;
    ClipMotionResultSetDeltaX(result, delta);
    result.m_MotionX = x[3];
    result.m_MotionStartX = x[0];
    result.m_MotionStopX = x[1];
}
} // namespace kinetra
