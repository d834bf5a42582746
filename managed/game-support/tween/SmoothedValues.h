#pragma once
// A value that eases toward a target that may move every frame: SetTarget
// starts a leg from the value as it is now to the new target, and Value
// follows that leg over smoothingDuration seconds of game time (lerp or
// slerp, clamped: it reaches the target and stays). Any other smoothing kind
// keeps the value where it is. A smoothingDuration of 0 or less reaches the
// target at once.
#include "managed/engine-api/MathTypes.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

enum class SmoothingKind : int32_t
{
    Lerp = 0,
    Slerp = 1,
};

struct SmoothedQuaternion
{
    SmoothingKind smoothingKind;
    float smoothingDuration; // seconds
    Quaternion current;
    Quaternion target;
    Quaternion start;
    float startTime; // game time

    void Ctor(Quaternion value);
    static SmoothedQuaternion op_Implicit(Quaternion value);

    // The current value, evaluated now.
    Quaternion get_Value();
    void SetTarget(Quaternion value);

    // The current value as last evaluated.
    float get_x() { return current.x; }
    float get_y() { return current.y; }
    float get_z() { return current.z; }
    float get_w() { return current.w; }
    // Each sets a new target: the current target with that one component replaced.
    void set_x(float value);
    void set_y(float value);
    void set_z(float value);
    void set_w(float value);
};
static_assert(sizeof(SmoothedQuaternion) == 60, "Tween.SmoothedQuaternion layout");

struct SmoothedVector3
{
    SmoothingKind smoothingKind;
    float smoothingDuration;
    Vector3 current;
    Vector3 target;
    Vector3 start;
    float startTime;

    void Ctor(Vector3 value);
    static SmoothedVector3 op_Implicit(Vector3 value);

    Vector3 get_Value();
    void SetTarget(Vector3 value);

    float get_x() { return current.x; }
    float get_y() { return current.y; }
    float get_z() { return current.z; }
    void set_x(float value);
    void set_y(float value);
    void set_z(float value);
};
static_assert(sizeof(SmoothedVector3) == 48, "Tween.SmoothedVector3 layout");

// The fraction of a leg that started at startTime, now; 1 for a leg that
// takes no time (not clamped otherwise: the lerps clamp).
float SmoothingFraction(float startTime, float duration);
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::SmoothingKind, "Tween", "SmoothingKind")
AMBREL_MANAGED_NAME(Tween::SmoothedQuaternion, "Tween", "SmoothedQuaternion")
AMBREL_MANAGED_NAME(Tween::SmoothedVector3, "Tween", "SmoothedVector3")
