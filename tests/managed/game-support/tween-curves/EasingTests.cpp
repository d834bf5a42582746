// The 32 ease curves against the curve formulas evaluated here in double
// precision, their ends, a zero duration, and the kind-to-curve mapping as
// managed code and the tween engine's C++ reach it.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "managed/game-support/tween/Easing.h"
#include "tests/managed/game-support/tween-curves/CurvesTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using Tween::Ease;
using Tween::EaseKind;

// Checks the single-precision ease curves against the same curves worked out here in double
// precision by Reference, with BounceOutRef behind the three bounce kinds. The curves are reached
// by two ways that must agree: by kind through Ease::Evaluate, and by a delegate from
// EaseFunctionFor, called both through the runtime and through Ease::Invoke. The fixture starts
// the managed runtime before the first test, because delegates are managed objects. The class
// registered at the end gives the last test a delegate whose method is no ease curve.
constexpr double kPi = 3.14159265358979323846;

// ---- the curves as formulas of t, b, c, d ----
double BounceOutRef(double t, double b, double c, double d)
{
    // The four pieces are parabolas of one steepness, 7.5625 = 2.75 squared, so the first reaches
    // c at u = 1 / 2.75. The later ones dip to 0.75, 0.9375 and 0.984375 of c and meet at c: at u
    // = 2 / 2.75 the second gives 0.25 + 0.75 = 1.
    const double u = t / d;
    if (u < 1 / 2.75)
        return c * 7.5625 * u * u + b;
    if (u < 2 / 2.75)
        return c * (7.5625 * (u - 1.5 / 2.75) * (u - 1.5 / 2.75) + 0.75) + b;
    if (u < 2.5 / 2.75)
        return c * (7.5625 * (u - 2.25 / 2.75) * (u - 2.25 / 2.75) + 0.9375) + b;
    return c * (7.5625 * (u - 2.625 / 2.75) * (u - 2.625 / 2.75) + 0.984375) + b;
}

double Reference(EaseKind kind, double t, double b, double c, double d)
{
    // Needs d other than 0: a zero duration would make u infinite or NaN, so the zero-duration
    // test states its expected values itself.
    const double u = t / d;
    // Runs from 0 to 2 across the duration; the in-out formulas change halves at v = 1, which is t
    // = d / 2 and belongs to the second half.
    const double v = 2 * t / d;
    const double back = 1.70158, back2 = 1.70158 * 1.525;
    switch (kind)
    {
        case EaseKind::Linear:
            return c * u + b;
        case EaseKind::SineIn:
            return -c * std::cos(u * kPi / 2) + c + b;
        case EaseKind::SineOut:
            return c * std::sin(u * kPi / 2) + b;
        case EaseKind::SineInOut:
            return -c / 2 * (std::cos(kPi * u) - 1) + b;
        case EaseKind::QuadIn:
            return c * u * u + b;
        case EaseKind::QuadOut:
            return -c * u * (u - 2) + b;
        case EaseKind::QuadInOut:
            return v < 1 ? c / 2 * v * v + b : -c / 2 * ((v - 1) * (v - 3) - 1) + b;
        case EaseKind::CubicIn:
            return c * std::pow(u, 3) + b;
        case EaseKind::CubicOut:
            return c * (std::pow(u - 1, 3) + 1) + b;
        case EaseKind::CubicInOut:
            return v < 1 ? c / 2 * std::pow(v, 3) + b : c / 2 * (std::pow(v - 2, 3) + 2) + b;
        case EaseKind::QuartIn:
            return c * std::pow(u, 4) + b;
        case EaseKind::QuartOut:
            return -c * (std::pow(u - 1, 4) - 1) + b;
        case EaseKind::QuartInOut:
            return v < 1 ? c / 2 * std::pow(v, 4) + b : -c / 2 * (std::pow(v - 2, 4) - 2) + b;
        case EaseKind::QuintIn:
            return c * std::pow(u, 5) + b;
        case EaseKind::QuintOut:
            return c * (std::pow(u - 1, 5) + 1) + b;
        case EaseKind::QuintInOut:
            return v < 1 ? c / 2 * std::pow(v, 5) + b : c / 2 * (std::pow(v - 2, 5) + 2) + b;
        case EaseKind::ExpoIn:
            return c * std::pow(2, 10 * (u - 1)) + b;
        case EaseKind::ExpoOut:
            return c * (1 - std::pow(2, -10 * u)) + b;
        case EaseKind::ExpoInOut:
            return v < 1 ? c / 2 * std::pow(2, 10 * (v - 1)) + b : c / 2 * (2 - std::pow(2, -10 * (v - 1))) + b;
        case EaseKind::CircIn:
            return -c * (std::sqrt(1 - u * u) - 1) + b;
        case EaseKind::CircOut:
            return c * std::sqrt(1 - (u - 1) * (u - 1)) + b;
        case EaseKind::CircInOut:
            return v < 1 ? -c / 2 * (std::sqrt(1 - v * v) - 1) + b : c / 2 * (std::sqrt(1 - (v - 2) * (v - 2)) + 1) + b;
        case EaseKind::ElasticIn:
        {
            // The quarter-period shift s makes the sine -1 at u = 1, so the formula ends on b + c.
            // At u = 0 a remainder of up to c / 1024 is left.
            const double p = 0.3 * d, s = p / 4, w = u - 1;
            return b - c * std::pow(2, 10 * w) * std::sin((w * d - s) * 2 * kPi / p);
        }
        case EaseKind::ElasticOut:
        {
            // Here the sine is -1 at u = 0, which cancels the + c and starts the curve at b; the
            // small remainder is at the end instead.
            const double p = 0.3 * d, s = p / 4;
            return b + c + c * std::pow(2, -10 * u) * std::sin((u * d - s) * 2 * kPi / p);
        }
        case EaseKind::ElasticInOut:
        {
            // The halves meet at v = 1, where the sine is -1 in both: b + 0.5c from the first, b +
            // c - 0.5c from the second.
            const double p = 0.45 * d, s = p / 4, w = v - 1;
            if (v < 1)
                return b - 0.5 * c * std::pow(2, 10 * w) * std::sin((w * d - s) * 2 * kPi / p);
            return b + c + 0.5 * c * std::pow(2, -10 * w) * std::sin((w * d - s) * 2 * kPi / p);
        }
        case EaseKind::Punch:
            // b is left out on purpose of the formula: the result is an offset that swings around
            // 0, not a value between start and end.
            return std::pow(2, -10 * u) * c * std::sin(u * 2 * kPi / 0.3);
        case EaseKind::BackIn:
            return c * u * u * ((back + 1) * u - back) + b;
        case EaseKind::BackOut:
            return c * ((u - 1) * (u - 1) * ((back + 1) * (u - 1) + back) + 1) + b;
        case EaseKind::BackInOut:
            return v < 1 ? c / 2 * (v * v * ((back2 + 1) * v - back2)) + b
                         : c / 2 * ((v - 2) * (v - 2) * ((back2 + 1) * (v - 2) + back2) + 2) + b;
        case EaseKind::BounceIn:
            // The bounce-out curve with time and value both mirrored. Its b is passed as 0 and
            // added afterwards, because a start inside the call would be subtracted along with the
            // curve.
            return c - BounceOutRef(d - t, 0, c, d) + b;
        case EaseKind::BounceOut:
            return BounceOutRef(t, b, c, d);
        case EaseKind::BounceInOut:
            // Each half plays a full bounce at double speed over half the change; both give c / 2
            // + b at t = d / 2.
            return t < d / 2 ? (c - BounceOutRef(d - 2 * t, 0, c, d)) / 2 + b
                             : BounceOutRef(2 * t - d, 0, c, d) / 2 + c / 2 + b;
    }
    // A kind without a case gives NaN, and a comparison with NaN is false in Close, so a kind
    // added to the count but not to this switch fails.
    return NAN;
}

EaseKind Kind(int32_t k)
{
    // No range check, so that tests can pass numbers outside the kinds on to the code under test.
    return static_cast<EaseKind>(k);
}

bool Close(float actual, double expected)
{
    // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 5 allows
    // 1e-4, an expected 0 allows 2e-5.
    return std::fabs(actual - expected) <= 2e-5 * std::fmax(1.0, std::fabs(expected));
}

// Through the runtime, as managed code calls a delegate it holds.
float InvokeThroughRuntime(Tween::EaseFunction* f, float t, float b, float c, float d)
{
    // The runtime takes the address of each argument, in parameter order; the parameters live
    // until the call returns.
    void* args[] = {&t, &b, &c, &d};
    ambrel::Object* exception = nullptr;
    ambrel::Object* boxed = ambrel::InvokeDelegate(f, args, &exception);
    EXPECT_EQ(exception, nullptr);
    // Stays NaN when no boxed result comes back, so the caller's comparison fails instead of
    // reading through null.
    float value = NAN;
    if (boxed != nullptr)
        std::memcpy(&value, ambrel::Unbox(boxed), sizeof value);
    return value;
}

class Easing : public testing::Test
{
protected:
    static void SetUpTestSuite() { curvestest::StartRuntime(); }
};

// Over d = 2 the times cover all four bounce pieces: fractions 0.05 to 0.35, then 0.5 and 0.65,
// then 0.75 and 0.81, then 0.95.
TEST_F(Easing, EveryCurveFollowsItsFormulaAcrossTheDuration)
{
    // d = 2, so in-out curves are sampled on both halves; a negative change too.
    const float times[] = {0.1f, 0.37f, 0.5f, 0.7f, 1.0f, 1.3f, 1.5f, 1.62f, 1.9f};
    const float changes[] = {3.0f, -1.5f};
    for (int32_t k = 0; k < Tween::kEaseKindCount; ++k)
        for (float c : changes)
            for (float t : times)
            {
                const float actual = Ease::Evaluate(Kind(k), t, 2.0f, c, 2.0f);
                // t widens from the same float that Evaluate gets, so the rounding of 0.1f is the
                // same on both sides and only the curve's own error counts.
                const double expected = Reference(Kind(k), t, 2.0, c, 2.0);
                EXPECT_TRUE(Close(actual, expected))
                    << "kind " << k << " t " << t << " c " << c << ": " << actual << ", expected " << expected;
            }
}

TEST_F(Easing, CurvesRunFromStartToEnd)
{
    const float b = 5.0f, c = -2.5f, d = 1.5f;
    for (int32_t k = 0; k < Tween::kEaseKindCount; ++k)
    {
        // Punch ignores b and returns to 0, so neither end check applies to it; it has its own
        // below.
        if (Kind(k) == EaseKind::Punch)
            continue;
        EXPECT_NEAR(Ease::Evaluate(Kind(k), 0.0f, b, c, d), b, 1e-5f) << "kind " << k;
        EXPECT_NEAR(Ease::Evaluate(Kind(k), d, b, c, d), b + c, 1e-5f) << "kind " << k;
    }
    // Exponential and elastic curves never reach their ends by formula: exact.
    for (EaseKind k : {EaseKind::ExpoIn, EaseKind::ExpoOut, EaseKind::ExpoInOut, EaseKind::ElasticIn,
                       EaseKind::ElasticOut, EaseKind::ElasticInOut})
    {
        // Equality needs the ends handled apart from the formula: ExpoIn at t = 0 would otherwise
        // give 5 - 2.5 / 1024, about 4.9976.
        EXPECT_EQ(Ease::Evaluate(k, 0.0f, b, c, d), b) << int(k);
        EXPECT_EQ(Ease::Evaluate(k, d, b, c, d), b + c) << int(k);
    }
    // Punch shakes around 0 and leaves out the start.
    EXPECT_EQ(Ease::Evaluate(EaseKind::Punch, 0.0f, 5.0f, 1.0f, 2.0f), 0.0f);
    // The formula would leave about 0.866 / 1024 here, so the exact 0 also has to be handled
    // apart.
    EXPECT_EQ(Ease::Evaluate(EaseKind::Punch, 2.0f, 5.0f, 1.0f, 2.0f), 0.0f);
    // u = 0.1, so the decay is 2^-1 = 0.5 and the expected value about 0.433.
    EXPECT_NEAR(Ease::Evaluate(EaseKind::Punch, 0.2f, 0.0f, 1.0f, 2.0f), 0.5 * std::sin(0.1 * 2 * kPi / 0.3), 1e-6);
}

TEST_F(Easing, CurvesAreNotClampedAndOvershootWhereTheyShould)
{
    EXPECT_FLOAT_EQ(Ease::Evaluate(EaseKind::QuadIn, 4.0f, 1.0f, 2.0f, 2.0f), 9.0f) << "t = 2d gives 4c + b";
    EXPECT_FLOAT_EQ(Ease::Evaluate(EaseKind::Linear, -1.0f, 1.0f, 2.0f, 2.0f), 0.0f);
    // Close to the lowest point of the curve, where it is about -0.1.
    EXPECT_LT(Ease::Evaluate(EaseKind::BackIn, 0.42f, 0.0f, 1.0f, 1.0f), -0.09f);
    EXPECT_GT(Ease::Evaluate(EaseKind::BackIn, 0.64f, 0.0f, 1.0f, 1.0f), 0.0f)
        << "back above the start past u = 0.6298";
    // The mirror of BackIn at 0.42: about 1.1.
    EXPECT_GT(Ease::Evaluate(EaseKind::BackOut, 0.58f, 0.0f, 1.0f, 1.0f), 1.09f);
    // The sine is 1 here, giving 1 + 2^-1.5, about 1.354; at 0.3 it is -1, giving 1 - 2^-3 =
    // 0.875.
    EXPECT_GT(Ease::Evaluate(EaseKind::ElasticOut, 0.15f, 0.0f, 1.0f, 1.0f), 1.3f);
    EXPECT_LT(Ease::Evaluate(EaseKind::ElasticOut, 0.3f, 0.0f, 1.0f, 1.0f), 1.0f);
}

TEST_F(Easing, AZeroDurationGivesTheEndValueAtOnce)
{
    for (int32_t k = 0; k < Tween::kEaseKindCount; ++k)
        for (float t : {0.0f, 0.25f, 1.0f})
        {
            // The end value 5 is due even at t = 0, where a curve with a duration would still give
            // its start, 2.
            const float expected = Kind(k) == EaseKind::Punch ? 0.0f : 2.0f + 3.0f;
            EXPECT_EQ(Ease::Evaluate(Kind(k), t, 2.0f, 3.0f, 0.0f), expected) << "kind " << k << " t " << t;
        }
}

TEST_F(Easing, EaseFunctionForMapsEveryKindAndFallsBackToLinear)
{
    for (int32_t k = 0; k < Tween::kEaseKindCount; ++k)
    {
        Tween::EaseFunction* f = Ease::EaseFunctionFor(Kind(k));
        ASSERT_NE(f, nullptr) << k;
        EXPECT_NE(f, Ease::EaseFunctionFor(Kind(k))) << "a new delegate per call";
        EXPECT_EQ(f->klass->name, "EaseFunction");
        const float viaRuntime = InvokeThroughRuntime(f, 0.7f, 1.0f, 2.0f, 1.6f);
        EXPECT_TRUE(Close(viaRuntime, Reference(Kind(k), 0.7, 1.0, 2.0, 1.6))) << "kind " << k << ": " << viaRuntime;
        // Equality, not closeness: Ease::Invoke may take another way to the curve but must give
        // the very float the runtime call gives.
        EXPECT_EQ(Ease::Invoke(f, 0.7f, 1.0f, 2.0f, 1.6f), viaRuntime) << "kind " << k;
    }
    Tween::EaseFunction* bounceOut = Ease::EaseFunctionFor(EaseKind::BounceOut);
    EXPECT_EQ(bounceOut->method->klass->name, "Bounce");
    EXPECT_EQ(bounceOut->method->name, "EaseOut");
    // 0 is itself a kind, the linear one; the other numbers must end up at the same method as it
    // does.
    for (int32_t outside : {0, -1, 32, 1000})
    {
        Tween::EaseFunction* f = Ease::EaseFunctionFor(Kind(outside));
        EXPECT_EQ(f->method->name, "EaseNone") << outside;
        EXPECT_EQ(Ease::Evaluate(Kind(outside), 0.5f, 0.0f, 4.0f, 1.0f), 2.0f) << outside;
    }
}

float Halved(float t, float b, float c, float d)
{
    // Uses all four arguments, so a lost or swapped-out one shows: 1, 2, 3, 4 give 5, where the
    // linear curve would give 2.75.
    return (t + b + c + d) / 2.0f;
}

TEST_F(Easing, InvokeRunsAnyOtherMethodThroughTheRuntime)
{
    const ambrel::Class* holder =
        ambrel::FindClass(ambrel::FindImage("Assembly - CurvesTests.dll"), "CurvesTests", "Curves");
    ASSERT_NE(holder, nullptr);
    // Takes the first method of the class, so Halved has to stay registered first. The target is
    // null because Halved has no receiver.
    auto* f = static_cast<Tween::EaseFunction*>(
        ambrel::NewDelegate(ambrel::ClassOf<Tween::EaseFunction>(), nullptr, holder->methods.at(0)));
    EXPECT_EQ(Ease::Invoke(f, 1.0f, 2.0f, 3.0f, 4.0f), 5.0f);
    EXPECT_EQ(apitest::ManagedExceptionOf([] { Ease::Invoke(nullptr, 0.0f, 0.0f, 1.0f, 1.0f); }),
              "NullReferenceException");
}
} // namespace

AMBREL_REGISTER(CurvesTestsCurves)
{
    // The assembly, namespace and class names must match the FindClass call in the test above,
    // which asserts that the class is found.
    ambrel::DefineClass("Assembly - CurvesTests.dll", "CurvesTests", "Curves", sizeof(ambrel::Object))
        .Method<&Halved>("Halved");
}
