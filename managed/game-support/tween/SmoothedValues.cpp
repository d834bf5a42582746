/*
 * Eases a rotation or a vector toward a target that may change at any moment. SetTarget takes the
 * value reached so far as the new start and restarts the clock; get_Value blends from start to
 * target by the share of the duration that has passed. The value is worked out when read, so
 * nothing needs to run between reads. Both types follow the same scheme, and Ctor must come first
 * because it supplies the duration and the clock.
 */
#include "managed/game-support/tween/SmoothedValues.h"

#include "managed/engine-api/Application.h"

namespace Tween
{
namespace VE = VeltoEngine;

namespace
{
constexpr float kDefaultSmoothingDuration = 0.2f;
} // namespace

// With startTime 10 and duration 0.2, a time of 10.05 gives 0.25. The result is not capped here:
// at 10.4 it is 2.
float SmoothingFraction(float startTime, float duration)
{
    // The negated test catches a not-a-number duration as well as zero and negative ones. All of
    // them give 1, the whole way to the target, and skip the division.
    if (!(duration > 0.0f))
        return 1.0f;
    return (VE::Time::get_time() - startTime) / duration;
}

void SmoothedQuaternion::Ctor(Quaternion value)
{
    smoothingKind = SmoothingKind::Lerp;
    smoothingDuration = kDefaultSmoothingDuration;
    // With start and target equal there is nothing to blend, so the value rests here until
    // SetTarget is called.
    current = target = start = value;
    startTime = VE::Time::get_time();
}

// Gives a fresh value at rest with the default kind and duration, so assigning a plain quaternion
// through this conversion also replaces any settings held before.
SmoothedQuaternion SmoothedQuaternion::op_Implicit(Quaternion value)
{
    SmoothedQuaternion s;
    s.Ctor(value);
    return s;
}

Quaternion SmoothedQuaternion::get_Value()
{
    // Reading also stores the result in current. A kind other than Lerp or Slerp leaves current as
    // it was.
    if (smoothingKind == SmoothingKind::Lerp)
        current = Quaternion::Lerp(start, target, SmoothingFraction(startTime, smoothingDuration));
    else if (smoothingKind == SmoothingKind::Slerp)
        current = Quaternion::Slerp(start, target, SmoothingFraction(startTime, smoothingDuration));
    return current;
}

void SmoothedQuaternion::SetTarget(Quaternion value)
{
    // Must come first, while start, target and startTime still describe the old blend; changing
    // the clock or target before this read would make the value jump.
    start = get_Value();
    startTime = VE::Time::get_time();
    target = value;
}

// The other components come from target, not from the value reached so far, so they keep their
// goals. Setting x and then y therefore keeps both changes, though each call restarts the
// smoothing.
void SmoothedQuaternion::set_x(float value)
{
    SetTarget(Quaternion{value, target.y, target.z, target.w});
}

void SmoothedQuaternion::set_y(float value)
{
    SetTarget(Quaternion{target.x, value, target.z, target.w});
}

void SmoothedQuaternion::set_z(float value)
{
    SetTarget(Quaternion{target.x, target.y, value, target.w});
}

void SmoothedQuaternion::set_w(float value)
{
    SetTarget(Quaternion{target.x, target.y, target.z, value});
}

void SmoothedVector3::Ctor(Vector3 value)
{
    smoothingKind = SmoothingKind::Lerp;
    smoothingDuration = kDefaultSmoothingDuration;
    current = target = start = value;
    startTime = VE::Time::get_time();
}

SmoothedVector3 SmoothedVector3::op_Implicit(Vector3 value)
{
    SmoothedVector3 s;
    s.Ctor(value);
    return s;
}

Vector3 SmoothedVector3::get_Value()
{
    // Halfway from (1, 0, 0) to (0, 1, 0), Lerp gives (0.5, 0.5, 0) on the straight line, while
    // Slerp swings round the arc to about (0.71, 0.71, 0).
    if (smoothingKind == SmoothingKind::Lerp)
        current = Vector3::Lerp(start, target, SmoothingFraction(startTime, smoothingDuration));
    else if (smoothingKind == SmoothingKind::Slerp)
        current = Vector3::Slerp(start, target, SmoothingFraction(startTime, smoothingDuration));
    return current;
}

// Redirecting in mid-blend stays continuous: halfway from x = 0 to x = 10 under Lerp, a new target
// of 0 starts from 5 and takes a full duration to return.
void SmoothedVector3::SetTarget(Vector3 value)
{
    start = get_Value();
    startTime = VE::Time::get_time();
    target = value;
}

// With target (1, 2, 3), set_x(5) aims at (5, 2, 3), even if the blend has not yet reached 2 and
// 3.
void SmoothedVector3::set_x(float value)
{
    SetTarget(Vector3{value, target.y, target.z});
}

void SmoothedVector3::set_y(float value)
{
    SetTarget(Vector3{target.x, value, target.z});
}

void SmoothedVector3::set_z(float value)
{
    SetTarget(Vector3{target.x, target.y, value});
}
} // namespace Tween

AMBREL_CLASSES(TweenSmoothedValues)
{
    using namespace ambrel;
    using Tween::SmoothedQuaternion;
    using Tween::SmoothedVector3;
    const char* ns = Tween::kTweenNamespace;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "SmoothingKind");
    using Q = SmoothedQuaternion;
    // As a value type it is copied whole, clock included, so a copy goes on smoothing apart from
    // its source. Kind and duration are public settings; the blend state is private and changes
    // through the methods.
    DefineValueType<Q>(kGameSupportAssembly, ns, "SmoothedQuaternion")
        .Field("smoothingKind", &Q::smoothingKind)
        .Field("smoothingDuration", &Q::smoothingDuration)
        .Field("current", &Q::current, kFieldPrivate)
        .Field("target", &Q::target, kFieldPrivate)
        .Field("start", &Q::start, kFieldPrivate)
        .Field("startTime", &Q::startTime, kFieldPrivate)
        .Method<&Q::Ctor>(".ctor")
        .Method<&Q::op_Implicit>("op_Implicit")
        .Method<&Q::get_Value>("get_Value")
        .Method<&Q::SetTarget>("SetTarget")
        .Method<&Q::get_x>("get_x")
        .Method<&Q::get_y>("get_y")
        .Method<&Q::get_z>("get_z")
        .Method<&Q::get_w>("get_w")
        .Method<&Q::set_x>("set_x")
        .Method<&Q::set_y>("set_y")
        .Method<&Q::set_z>("set_z")
        .Method<&Q::set_w>("set_w");
    using V = SmoothedVector3;
    DefineValueType<V>(kGameSupportAssembly, ns, "SmoothedVector3")
        .Field("smoothingKind", &V::smoothingKind)
        .Field("smoothingDuration", &V::smoothingDuration)
        .Field("current", &V::current, kFieldPrivate)
        .Field("target", &V::target, kFieldPrivate)
        .Field("start", &V::start, kFieldPrivate)
        .Field("startTime", &V::startTime, kFieldPrivate)
        .Method<&V::Ctor>(".ctor")
        .Method<&V::op_Implicit>("op_Implicit")
        .Method<&V::get_Value>("get_Value")
        .Method<&V::SetTarget>("SetTarget")
        .Method<&V::get_x>("get_x")
        .Method<&V::get_y>("get_y")
        .Method<&V::get_z>("get_z")
        .Method<&V::set_x>("set_x")
        .Method<&V::set_y>("set_y")
        .Method<&V::set_z>("set_z");
}
