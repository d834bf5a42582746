#pragma once
// The entries that animate a Transform: position, Euler angles, a rotation
// given as Euler angles (turning the short way round), a rotation given as a
// quaternion (spherical, never overshooting), the local scale, and the
// shake, which jitters position, angles or scale around where they were and
// dies down over the tween. Each takes the owner's target as its Transform at
// Startup.
//
// Equality refines the class rule: position entries of the same space are
// equal (path-following ones included), the two Euler kinds of one space are
// equal to each other, scale entries are equal to the path-scale entry, and
// shakes of the same kinds are equal.
#include "managed/game-support/tween/ValueProperties.h"

namespace Tween
{
// Bit set of what a shake moves.
enum class ShakeKinds : int32_t
{
    None = 0,
    Position = 1,
    Scale = 2,
    EulerAngles = 4,
};

struct PositionProperty : Vector3TweenProperty
{
    bool useLocal;

    void Ctor() {}
    void Ctor(Vector3 value, bool relative, bool local);
    bool get_useLocal() { return useLocal; }

    // A relative from-tween starts offset by the given value from where the
    // object is and returns there.
    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);
};

// The Euler angles as they are: no wrapping, so 350 to 10 turns 340 back.
struct EulerAnglesProperty : Vector3TweenProperty
{
    bool useLocal;

    void Ctor() {}
    void Ctor(Vector3 value, bool relative, bool local);
    bool get_useLocal() { return useLocal; }

    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);
};

// A rotation given as Euler angles: each axis turns the shortest way (at
// most 180 degrees), or by the given angles when relative.
struct EulerRotationProperty : Vector3TweenProperty
{
    bool useLocal;

    void Ctor() {}
    void Ctor(Vector3 value, bool relative, bool local);
    bool get_useLocal() { return useLocal; }

    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);
};

struct QuaternionRotationProperty : QuaternionTweenProperty
{
    bool useLocal;

    void Ctor() {}
    void Ctor(Quaternion value, bool relative, bool local);
    bool get_useLocal() { return useLocal; }

    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);
};

struct LocalScaleProperty : Vector3TweenProperty
{
    void Ctor() {}
    void Ctor(Vector3 value, bool relative);

    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);
};

// The given value is the magnitude per axis. Each written update offsets
// the values taken at Startup by uniform random amounts within the
// magnitude, times 1 - the eased factor, so a linear shake dies down to
// nothing at the end. With frameInterval 2 or more only every
// frameInterval-th update writes.
struct ShakeProperty : Vector3TweenProperty
{
    ShakeKinds kinds;
    int32_t frameCounter;
    int32_t frameInterval;
    bool useLocal;
    Vector3 startPosition;
    Vector3 startScale;
    Vector3 startEulerAngles;

    void Ctor() { isRelative = true; }
    void Ctor(ShakeKinds shakeKinds, int32_t interval, bool local, Vector3 magnitude);
    bool get_useLocal() { return useLocal; }

    bool ValidateTarget(ambrel::Object* candidate); // a Transform
    void Startup();
    void Update(float elapsed);
    bool Equals(ambrel::Object* other);

    bool Shakes(ShakeKinds kind) const { return (int32_t(kinds) & int32_t(kind)) != 0; }
    // Per axis a uniform value within the magnitude, times k.
    Vector3 RandomOffset(float k);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::ShakeKinds, "Tween", "ShakeKinds")
AMBREL_MANAGED_NAME(Tween::PositionProperty, "Tween", "PositionProperty")
AMBREL_MANAGED_NAME(Tween::EulerAnglesProperty, "Tween", "EulerAnglesProperty")
AMBREL_MANAGED_NAME(Tween::EulerRotationProperty, "Tween", "EulerRotationProperty")
AMBREL_MANAGED_NAME(Tween::QuaternionRotationProperty, "Tween", "QuaternionRotationProperty")
AMBREL_MANAGED_NAME(Tween::LocalScaleProperty, "Tween", "LocalScaleProperty")
AMBREL_MANAGED_NAME(Tween::ShakeProperty, "Tween", "ShakeProperty")
