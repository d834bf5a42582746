// Native side of the math value types: the operations the managed side hands
// to the engine. Value types arrive by pointer and return by value.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/AABB.h"
#include "core/math/Bounds.h"
#include "core/math/ColorSpace.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

#include <cmath>

namespace
{
float Clamp01(float t)
{
    // Values inside the range pass through: -0.2 gives 0, 0.3 stays 0.3, 1.5 gives 1. NaN fails
    // both comparisons and is returned as it came.
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

// ---- Vector3 ----------------------------------------------------------------
Vector3f Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f* a, const Vector3f* b, float t)
{
    return SlerpVector3(*a, *b, Clamp01(t));
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    // Both vectors are inputs and results: they are changed in place through the caller's
    // pointers, so neither is const.
    OrthoNormalize(a, b);
}

// ---- Quaternion ---------------------------------------------------------------
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis)
{
    const float length = Magnitude(*axis);
    // The comparison is negated so that a NaN length lands here too; a plain less-or-equal test
    // would be false for NaN and let it into the division below.
    if (!(length > 1e-6f))
        return Quaternionf::identity();
    // Evaluated in this order in single precision.
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // Sine and cosine take half the angle, as a rotation quaternion requires. For 90 degrees about
    // (0, 2, 0), half is about 0.785 and s about 0.707; dividing by the length 2 cancels the
    // doubled y, giving (0, 0.707, 0, 0.707).
    const float s = std::sin(half);
    return Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, std::cos(half));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f* from, const Vector3f* to)
{
    return FromToQuaternion(*from, *to);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf q = Quaternionf::identity();
    // The usual path ends here. On failure the length of forward tells the two causes apart: no
    // viewing direction at all, or an up that adds no second direction.
    if (QuaternionFromLookDirection(*forward, *up, &q))
        return q;
    const float length = Magnitude(*forward);
    // A forward too short to define a direction is logged as a plain message and gives the
    // identity; the negated test sends NaN the same way.
    VELTO_FAIL_IF_MODE_V(!(length > 1e-5f), "Look rotation viewing vector is zero", kLogModeMessage, 0,
                         Quaternionf::identity());
    // Up is parallel to forward: turn (0, 0, 1) onto forward, ignoring up.
    Matrix3x3f m;
    m.MakeFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Slerp(*a, *b, Clamp01(t));
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    t = Clamp01(t);
    // q and -q are the same rotation, so b is negated when the dot product is negative, to blend
    // along the shorter arc. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the dot is -1 and to
    // equals a, so the blend stays at a instead of passing through zero at t = 0.5.
    const Quaternionf to = Dot(*a, *b) < 0.0f ? -*b : *b;
    const Quaternionf q = *a + (to - *a) * t;
    // A blend of zero rotations has no direction: the identity, not NaN.
    const float length = Magnitude(q);
    // A straight blend of unit quaternions gets shorter, so it is scaled back. With the sign
    // choice above, unit inputs keep a length of at least about 0.707; the identity is reached
    // only through near-zero inputs.
    return length < 1e-5f ? Quaternionf::identity() : q / length;
}

// The conjugate: exact for unit rotations, no division by the length.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* q)
{
    return Conjugate(*q);
}

Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q)
{
    // The input is scaled to unit length before the conversion, so (0, 0, 0, 2) gives the same
    // angles as (0, 0, 0, 1). A length below 1e-5 counts as no rotation.
    const float length = Magnitude(*q);
    const Quaternionf unit = length < 1e-5f ? Quaternionf::identity() : *q / length;
    return EulerFromQuaternion(unit);
}

Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* radians)
{
    return QuaternionFromEuler(*radians);
}

// ---- Matrix4x4 ----------------------------------------------------------------
// A singular matrix gives the all-zero matrix.
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f* m)
{
    // Failure is visible to the caller only as the zero matrix; Invert below is the variant that
    // also returns a flag.
    Matrix4x4f out;
    if (!InvertMatrixGaussJordan(*m, out))
        out.MakeZero();
    return out;
}

ScriptingBool Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f* in, Matrix4x4f* out)
{
    const Matrix4x4f source = *in; // in and out may be one matrix
    if (InvertMatrixGaussJordan(source, *out))
        return 1;
    // The zero fill replaces whatever the failed inversion left in out. When in and out are one
    // matrix, the caller's original values are gone after a failure as well.
    out->MakeZero();
    return 0;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f* m)
{
    Matrix4x4f out = *m;
    // Transpose works in place, so it runs on the copy and the caller's matrix keeps its values.
    out.Transpose();
    return out;
}

// Every element within 1e-5 of the identity's; NaN fails the test.
ScriptingBool Matrix4x4_CUSTOM_get_isIdentity(const Matrix4x4f* m)
{
    for (int i = 0; i < 16; ++i)
    {
        // In a flat 4x4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5, whether
        // the matrix is stored by rows or by columns.
        const float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        if (!(std::fabs(m->m_Data[i] - expected) <= 1e-5f))
            return 0;
    }
    return 1;
}

Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* t, const Quaternionf* r, const Vector3f* s)
{
    Matrix4x4f out;
    out.MakeTranslationRotationScale(*t, *r, *s);
    return out;
}

Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f out;
    out.MakeOrthographic(left, right, bottom, top, zNear, zFar);
    return out;
}

Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f out;
    out.MakePerspective(fov, aspect, zNear, zFar);
    return out;
}

// ---- Bounds ---------------------------------------------------------------------
ScriptingBool Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB* box, const Vector3f* point)
{
    return AABBContainsPoint(*box, *point) ? 1 : 0;
}

float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB* box, const Vector3f* point)
{
    // The result is squared: a point 3 units outside the box gives 9. The helper takes the point
    // first, the reverse of this binding's order.
    return SqrDistancePointAABB(*point, *box);
}

ScriptingBool Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray* ray, const AABB* box, float* distance)
{
    // t starts at 0 so that distance gets a defined value even if a miss leaves t unset. distance
    // is written on hit and miss alike, so the return value must be checked before using it.
    float t = 0.0f;
    const bool hit = IntersectRayAABB(*ray, *box, t);
    *distance = t;
    return hit ? 1 : 0;
}

Vector3f Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint(const AABB* box, const Vector3f* point)
{
    Vector3f closest;
    // The helper needs somewhere to put the squared distance; the value is dropped here.
    float sqrDistance;
    CalculateClosestPointOnAABB(*point, *box, closest, sqrDistance);
    return closest;
}

// ---- Mathf ----------------------------------------------------------------------
float Mathf_CUSTOM_GammaToLinearSpace(float v)
{
    return GammaToLinearSpace(v);
}

float Mathf_CUSTOM_LinearToGammaSpace(float v)
{
    return LinearToGammaSpace(v);
}
} // namespace

void RegisterMathBindings()
{
    // Each entry ties a managed method's full name to its native function. A new binding needs a
    // line here as well as its function, and a renamed method or changed parameter list has to
    // change on the managed side too.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3_CUSTOM_INTERNAL_CALL_Slerp},
        {"VeltoEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
         &Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation", &Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_CUSTOM_INTERNAL_CALL_LookRotation},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_CUSTOM_INTERNAL_CALL_Slerp},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Lerp", &Quaternion_CUSTOM_INTERNAL_CALL_Lerp},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_CUSTOM_INTERNAL_CALL_Inverse},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
         &Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad},
        {"VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
         &Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert", &Matrix4x4_CUSTOM_INTERNAL_CALL_Invert},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose", &Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose},
        {"VeltoEngine.Matrix4x4::get_isIdentity", &Matrix4x4_CUSTOM_get_isIdentity},
        {"VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_CUSTOM_INTERNAL_CALL_TRS},
        {"VeltoEngine.Matrix4x4::Ortho", &Matrix4x4_CUSTOM_Ortho},
        {"VeltoEngine.Matrix4x4::Perspective", &Matrix4x4_CUSTOM_Perspective},
        {"VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains", &Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains},
        {"VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance", &Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance},
        {"VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay", &Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay},
        {"VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint",
         &Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint},
        {"VeltoEngine.Mathf::GammaToLinearSpace", &Mathf_CUSTOM_GammaToLinearSpace},
        {"VeltoEngine.Mathf::LinearToGammaSpace", &Mathf_CUSTOM_LinearToGammaSpace},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
