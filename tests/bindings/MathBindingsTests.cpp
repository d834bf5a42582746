/*
 * Checks the native functions behind the managed math types by calling them straight through
 * function pointers, without making managed objects. Each test looks a function up by its
 * registered name, supplies the signature itself, passes structs by address and compares the
 * result with fixed values. The fixture starts the engine API first, because the lookups need the
 * names to be registered. Most of the checks sit on edges: thresholds, clamped weights, zero and
 * unnormalised quaternions, singular matrices and points on a box's surface.
 */
#include <cmath>
#include <limits>

#include "Runtime/Mono/ScriptingBinding.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Quaternion.h"
#include "tests/bindings/BindingTestSupport.h"

namespace
{
using apitest::NativeCall;

// StartEngineApi runs before each test here, not once for the suite, so it has to tolerate
// repeated calls.
class MathBindings : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

// The names are a contract with the managed side, which finds its native functions by these
// strings. The list reaches beyond math, and for those entries a successful lookup is the whole
// check.
TEST_F(MathBindings, EveryNameIsRegistered)
{
    const char* names[] = {
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine",
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireSphere",
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawSphere",
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawWireCube",
        "VeltoEngine.Gizmos::INTERNAL_CALL_DrawCube",
        "VeltoEngine.Gizmos::INTERNAL_get_color",
        "VeltoEngine.Gizmos::INTERNAL_set_color",
        "VeltoEngine.Gizmos::INTERNAL_get_matrix",
        "VeltoEngine.LayerMask::LayerToName",
        "VeltoEngine.LayerMask::NameToLayer",
        "VeltoEngine.Vector3::INTERNAL_CALL_Slerp",
        "VeltoEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
        "VeltoEngine.Quaternion::INTERNAL_CALL_AngleAxis",
        "VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation",
        "VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation",
        "VeltoEngine.Quaternion::INTERNAL_CALL_Slerp",
        "VeltoEngine.Quaternion::INTERNAL_CALL_Lerp",
        "VeltoEngine.Quaternion::INTERNAL_CALL_Inverse",
        "VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
        "VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse",
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert",
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose",
        "VeltoEngine.Matrix4x4::get_isIdentity",
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS",
        "VeltoEngine.Matrix4x4::Ortho",
        "VeltoEngine.Matrix4x4::Perspective",
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains",
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint",
        "VeltoEngine.Mathf::GammaToLinearSpace",
        "VeltoEngine.Mathf::LinearToGammaSpace",
        "VeltoEngine.Advertisements.VeltoAdsInternal::RegisterNative",
        "VeltoEngine.Advertisements.VeltoAdsInternal::Init",
        "VeltoEngine.Advertisements.VeltoAdsInternal::Show",
        "VeltoEngine.Advertisements.VeltoAdsInternal::CanShowAds",
        "VeltoEngine.Advertisements.VeltoAdsInternal::SetLogLevel",
        "VeltoEngine.Advertisements.VeltoAdsInternal::SetCampaignDataURL",
    };
    // The loop does not stop at the first failure, so one run reports every name that is missing.
    for (const char* name : names)
        EXPECT_NE(LookupInternalCall(name), nullptr) << name;
    // Resolved the way managed code asks, with the argument list.
    EXPECT_NE(LookupInternalCall("VeltoEngine.Mathf::GammaToLinearSpace(System.Single)"), nullptr);
}

TEST_F(MathBindings, AngleAxis)
{
    // The signature is given by hand and the name is only a string, so the compiler cannot compare
    // the two. When a native signature changes, the matching cast in these tests must change with
    // it.
    auto angleAxis = NativeCall<Quaternionf (*)(float, const Vector3f*)>("VeltoEngine.Quaternion::INTERNAL_CALL_AngleAxis");
    // The axes probe the length check. A zero axis and one of length 1e-6 give the identity, while
    // up2 has length 2 and must be normalised, or half.y would come out as 2.
    const Vector3f zero(0, 0, 0), tiny(0, 1e-6f, 0), up2(0, 2, 0), x(1, 0, 0);
    EXPECT_EQ(angleAxis(90, &zero), Quaternionf::identity());
    EXPECT_EQ(angleAxis(90, &tiny), Quaternionf::identity()) << "not above 1e-6";
    const Quaternionf half = angleAxis(180, &up2);
    EXPECT_NEAR(half.y, 1.0f, 1e-7f);
    // Half of 180 degrees is pi / 2, which a float cannot hold exactly, so its cosine is about
    // -4.37e-8 and not 0. The sign is part of the check.
    EXPECT_NEAR(half.w, -4.37e-8f, 1e-9f);
    EXPECT_EQ(half.x, 0.0f);
    const Quaternionf quarter = angleAxis(90, &x);
    // A quaternion holds half the angle: 90 degrees gives the sine and cosine of 45, both the
    // square root of 0.5.
    EXPECT_NEAR(quarter.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(quarter.w, std::sqrt(0.5f), 1e-6f);
}

TEST_F(MathBindings, LookRotationFallbacks)
{
    auto look = NativeCall<Quaternionf (*)(const Vector3f*, const Vector3f*)>(
        "VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation");
    const Vector3f zero(0, 0, 0), up(0, 1, 0), forward(0, 0, 1);
    {
        bindingtest::LogRecorder log;
        EXPECT_EQ(look(&zero, &up), Quaternionf::identity());
        // This must stop the test on failure, because the next line reads the first log entry.
        ASSERT_EQ(log.CountExact("Look rotation viewing vector is zero"), 1u);
        EXPECT_EQ(log.Entries()[0].mode & kLogModeError, 0) << "logged as a message, not an error";
    }
    // Up parallel to forward: the rotation of (0, 0, 1) onto forward.
    const Quaternionf q = look(&up, &up);
    // With viewing and up vectors both (0, 1, 0), the forward axis (0, 0, 1) has to land on (0, 1,
    // 0).
    const Vector3f turned = RotateVectorByQuat(q, forward);
    EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
    const Vector3f right(1, 0, 0);
    // The ordinary case for comparison: up is not parallel, and forward turns onto (1, 0, 0).
    EXPECT_NEAR(RotateVectorByQuat(look(&right, &up), forward).x, 1.0f, 1e-5f);
}

TEST_F(MathBindings, InterpolationAndInverse)
{
    using Q = Quaternionf (*)(const Quaternionf*, const Quaternionf*, float);
    auto lerp = NativeCall<Q>("VeltoEngine.Quaternion::INTERNAL_CALL_Lerp");
    auto slerp = NativeCall<Q>("VeltoEngine.Quaternion::INTERNAL_CALL_Slerp");
    // a and negated stand for the same rotation with opposite signs. Blending them unflipped at
    // 0.5 would cancel every component to zero.
    const Quaternionf a(0, 0.6f, 0, 0.8f), negated(0, -0.6f, 0, -0.8f), identity = Quaternionf::identity();
    EXPECT_TRUE(CompareApproximately(lerp(&a, &negated, 0.5f), a, 1e-6f)) << "the second is flipped first";
    EXPECT_TRUE(CompareApproximately(lerp(&identity, &a, 7.0f), a, 1e-6f)) << "t is clamped";
    // Slerp clamps as well: -3 acts as 0 and returns the first rotation.
    EXPECT_TRUE(CompareApproximately(slerp(&identity, &a, -3.0f), identity, 1e-6f));
    // The plain average is (0, 0.3, 0, 0.9), whose length is about 0.949, so a length of 1 shows
    // that the result was normalised.
    const Quaternionf l = lerp(&identity, &a, 0.5f);
    EXPECT_NEAR(Magnitude(l), 1.0f, 1e-6f) << "normalised";
    // A blend of zeros has no length to divide by, so normalising needs a fallback.
    const Quaternionf zero(0, 0, 0, 0);
    EXPECT_EQ(lerp(&zero, &zero, 0.5f), identity) << "zero rotations blend to the identity";

    auto inverse = NativeCall<Quaternionf (*)(const Quaternionf*)>("VeltoEngine.Quaternion::INTERNAL_CALL_Inverse");
    // Inverse only negates x, y and z and does not divide by the squared length. For (0, 0, 0, 2)
    // an exact inverse would have a w of 0.5, yet 2 is expected, so the result is a true inverse
    // only for unit quaternions.
    const Quaternionf scaled(0, 0, 0, 2), general(1, 2, 3, 4);
    EXPECT_EQ(inverse(&scaled), Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(inverse(&general), Quaternionf(-1, -2, -3, 4));

    auto toEuler =
        NativeCall<Vector3f (*)(const Quaternionf*)>("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");
    auto fromEuler =
        NativeCall<Quaternionf (*)(const Vector3f*)>("VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad");
    const Quaternionf tiny(0, 0, 0, 1e-6f);
    EXPECT_EQ(toEuler(&tiny), Vector3f(0, 0, 0)) << "a near-zero rotation reads as the identity";
    const Vector3f radians(0.1f, 0.2f, 0.3f);
    const Quaternionf q = fromEuler(&radians);
    // Doubling a quaternion leaves its rotation unchanged but not its length. Getting the same
    // angles back shows that the conversion normalises its input.
    const Quaternionf doubled = q * 2.0f; // not normalised
    EXPECT_TRUE(CompareApproximately(toEuler(&doubled), radians, 1e-5f));

    auto fromTo = NativeCall<Quaternionf (*)(const Vector3f*, const Vector3f*)>(
        "VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation");
    // A vector of length 9e-6 is too short to give a direction, so the result is the identity. The
    // length of 5 in y must not matter, as only directions count.
    const Vector3f shortV(0, 0, 9e-6f), x(1, 0, 0), y(0, 5, 0);
    EXPECT_EQ(fromTo(&shortV, &x), Quaternionf::identity());
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(fromTo(&x, &y), x), Vector3f(0, 1, 0), 1e-5f));

    auto vslerp = NativeCall<Vector3f (*)(const Vector3f*, const Vector3f*, float)>(
        "VeltoEngine.Vector3::INTERNAL_CALL_Slerp");
    // The weight is clamped to 0 and 1 here too. The vectors differ in length, so a weight of 2
    // must return y at its full length of 5.
    EXPECT_TRUE(CompareApproximately(vslerp(&x, &y, 2.0f), y, 1e-5f));
    EXPECT_TRUE(CompareApproximately(vslerp(&x, &y, -1.0f), x, 1e-5f));
}

TEST_F(MathBindings, Matrices)
{
    auto isIdentity = NativeCall<ScriptingBool (*)(const Matrix4x4f*)>("VeltoEngine.Matrix4x4::get_isIdentity");
    // Each row changes one element of an identity matrix. Off the diagonal 1e-5 still passes and
    // 2e-5 does not; on it, 1.000009 is off by 9e-6 and passes, while 0.99997 is off by 3e-5 and
    // fails. NaN must fail too, although every ordered comparison with it is false.
    struct Case
    {
        int index;
        float value;
        bool identity;
    } cases[] = {{4, 1e-5f, true}, {4, 2e-5f, false}, {0, 1.000009f, true}, {15, 0.99997f, false},
                 {7, std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Case& c : cases)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        m[c.index] = c.value;
        EXPECT_EQ(isIdentity(&m) != 0, c.identity) << c.index << " " << c.value;
    }

    auto inverse = NativeCall<Matrix4x4f (*)(const Matrix4x4f*)>("VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse");
    auto invert =
        NativeCall<ScriptingBool (*)(const Matrix4x4f*, Matrix4x4f*)>("VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert");
    // Only one element is non-zero, so the determinant is 0 and there is no inverse.
    Matrix4x4f singular;
    singular.MakeZero();
    singular[0] = 1.0f;
    // The output starts as the identity so that the zeros found afterwards must have been written
    // by the failing call.
    Matrix4x4f out = Matrix4x4f::identity;
    EXPECT_EQ(invert(&singular, &out), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);
    // This form returns no success flag, so the zero matrix is the only sign of failure.
    const Matrix4x4f inv = inverse(&singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inv[i], 0.0f);
    Matrix4x4f scale;
    scale.MakeScale(Vector3f(2, 4, 8));
    EXPECT_EQ(invert(&scale, &scale), 1) << "in and out may be one matrix";
    // Element 5 is the y scale, 4, whose inverse is 0.25.
    EXPECT_EQ(scale[5], 0.25f);

    auto transpose = NativeCall<Matrix4x4f (*)(const Matrix4x4f*)>("VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose");
    Matrix4x4f m = Matrix4x4f::identity;
    // Storage runs by columns, so element 12 is row 0 of column 3, and transposing moves it to
    // element 3.
    m[12] = 5.0f;
    EXPECT_EQ(transpose(&m)[3], 5.0f);
    EXPECT_EQ(m[12], 5.0f) << "the argument is not changed";

    auto trs = NativeCall<Matrix4x4f (*)(const Vector3f*, const Quaternionf*, const Vector3f*)>(
        "VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS");
    const Vector3f t(1, 2, 3), s(2, 2, 2);
    const Quaternionf r = Quaternionf::identity();
    const Matrix4x4f composed = trs(&t, &r, &s);
    // The scale is applied before the translation: (1, 1, 1) becomes (2, 2, 2) and then (3, 4, 5).
    // The other order would give (4, 6, 8).
    EXPECT_EQ(composed.MultiplyPoint3(Vector3f(1, 1, 1)), Vector3f(3, 4, 5));
}

TEST_F(MathBindings, BoundsQueries)
{
    // The second vector is half the size, so the box spans -1 to 1, -2 to 2 and -3 to 3.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    auto contains =
        NativeCall<ScriptingBool (*)(const AABB*, const Vector3f*)>("VeltoEngine.Bounds::INTERNAL_CALL_Internal_Contains");
    // The surface belongs to the box, corners included; a point 0.001 past the y face does not.
    const Vector3f face(1, 0, 0), corner(-1, -2, 3), outside(0, 2.001f, 0);
    EXPECT_EQ(contains(&box, &face), 1);
    EXPECT_EQ(contains(&box, &corner), 1);
    EXPECT_EQ(contains(&box, &outside), 0);

    auto sqrDistance =
        NativeCall<float (*)(const AABB*, const Vector3f*)>("VeltoEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance");
    // The point lies 2 beyond the box in x, 2 beyond in y and level with it in z, so the squared
    // distance is 4 + 4.
    const Vector3f p(3, 4, 0);
    EXPECT_FLOAT_EQ(sqrDistance(&box, &p), 4.0f + 4.0f);
    auto closest = NativeCall<Vector3f (*)(const AABB*, const Vector3f*)>(
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint");
    EXPECT_EQ(closest(&box, &p), Vector3f(1, 2, 0));
    // A point already on the box is its own closest point.
    EXPECT_EQ(closest(&box, &face), face);

    auto intersect = NativeCall<ScriptingBool (*)(const Ray*, const AABB*, float*)>(
        "VeltoEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay");
    // Both rays run along z from -10. The first meets the face at z = -3 after 7 units, while the
    // second stays at x = 5, outside the box.
    const Ray hit(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), miss(Vector3f(5, 0, -10), Vector3f(0, 0, 1));
    float distance = -1.0f;
    EXPECT_EQ(intersect(&hit, &box, &distance), 1);
    EXPECT_FLOAT_EQ(distance, 7.0f);
    EXPECT_EQ(intersect(&miss, &box, &distance), 0);
}

TEST_F(MathBindings, ColourSpaceConstants)
{
    auto toLinear = NativeCall<float (*)(float)>("VeltoEngine.Mathf::GammaToLinearSpace");
    auto toGamma = NativeCall<float (*)(float)>("VeltoEngine.Mathf::LinearToGammaSpace");
    // The input sits right on the end of the straight segment and still uses the division. Exact
    // comparison here and below pins the constants, since another formula would give slightly
    // different floats.
    EXPECT_EQ(toLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_EQ(toLinear(0.0f), 0.0f);
    // Above 1 the curve changes to a plain power of 2.2.
    EXPECT_EQ(toLinear(3.0f), std::pow(3.0f, 2.2f));
    // Negative input is cut to 0 before any power is taken.
    EXPECT_EQ(toGamma(-1.0f), 0.0f);
    EXPECT_EQ(toGamma(0.0031308f), 0.0031308f * 12.92f);
    EXPECT_EQ(toGamma(2.0f), std::pow(2.0f, 0.45454547f));
    // Between the straight segment and 1 the curve is the scaled and offset power, with the
    // exponent exactly as written here.
    EXPECT_EQ(toGamma(0.25f), 1.055f * std::pow(0.25f, 0.41666f) - 0.055f);
    // The two curves are near inverses inside [0, 1].
    for (float v = 0.0f; v <= 1.0f; v += 0.125f)
        EXPECT_NEAR(toGamma(toLinear(v)), v, 1e-3f) << v;
}
}
