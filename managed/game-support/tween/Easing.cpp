/*
 * Computes tween values from elapsed time t, start value b, total change c and duration d, and
 * links these curves to the managed side. Time is not clamped, so keeping t within 0 to d is up to
 * the caller. One table ties each EaseKind to a managed class and method name and to a native
 * function. CurveFor returns the native function, while EaseFunctionFor wraps the managed method
 * in a delegate. Invoke recognises such a delegate by its method record and calls the native curve
 * directly, which needs the classes registered at the end.
 */
#include "managed/game-support/tween/Easing.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "managed/game-support/GameSupportRegistration.h"

#include <cmath>
#include <cstring>

namespace Tween
{
namespace
{
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

constexpr float kBackOvershoot = 1.70158f;
// The cubic factor is the overshoot plus 1 so that the Back polynomial ends at exactly one:
// 2.70158 - 1.70158 = 1.
constexpr float kBackOvershoot1 = kBackOvershoot + 1.0f;
// Each half of the in-out curve is scaled by 0.5, which would also halve the overshoot. The larger
// constant, about 2.595, brings it back to roughly 10% of the change.
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
constexpr float kBackInOutOvershoot1 = kBackInOutOvershoot + 1.0f;
// The length of one oscillation as a fraction of the duration, so a tween swings 1 / 0.3, or about
// 3.3, times.
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.3f * 1.5f;

// Exponentials, sines and cosines take a single-precision argument and run in
// double, as the formulas were tuned.
inline double Exp2(float x)
{
    return std::exp2(static_cast<double>(x));
}

// d = 0 would divide by zero in every curve: the tween is over at once.
inline bool Instant(float d)
{
    return d == 0.0f;
}
} // namespace

// ---- Linear, Sine ----
float Linear::EaseNone(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    return t * c / d + b;
}

float Sine::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    // At t = 0 the cosine is 1 and the two c terms cancel, leaving b; at t = d it is practically
    // 0, leaving b + c.
    return c - static_cast<float>(std::cos(u * kHalfPi)) * c + b;
}

float Sine::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    return static_cast<float>(std::sin(u * kHalfPi)) * c + b;
}

float Sine::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float cosine = static_cast<float>(std::cos(kPi * t / static_cast<double>(d)));
    return -0.5f * c * (cosine - 1.0f) + b;
}

// ---- polynomials ----
float Quad::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    return c * u * u + b;
}

float Quad::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    // Halfway, u = 0.5 gives -0.5 * -1.5 = 0.75 of the change.
    return -c * u * (u - 2.0f) + b;
}

float Quad::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // Here v runs from 0 to 2, one unit per half. The in-out curves below use the same split, and
    // their two formulas meet at v = 1 with half the change.
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * v * v + b;
    const float w = v - 1.0f;
    return -0.5f * c * (w * (w - 2.0f) - 1.0f) + b;
}

float Cubic::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    return c * u * u * u + b;
}

float Cubic::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // Shifting time to the range -1 to 0 turns the ease-in power into an ease-out: w is 0 at the
    // end, where the bracket is exactly 1.
    const float w = t / d - 1.0f;
    return c * (w * w * w + 1.0f) + b;
}

float Cubic::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * v * v * v + b;
    const float w = v - 2.0f;
    // At three quarters of the time v = 1.5 and w = -0.5, so the result is 0.5 * (-0.125 + 2) =
    // 0.9375 of the change.
    return 0.5f * c * (w * w * w + 2.0f) + b;
}

float Quart::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    return c * u * u * u * u + b;
}

float Quart::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float w = t / d - 1.0f;
    // An even power loses the sign of w, so the quartic is negated here, where the cubic and
    // quintic are added. Halfway it gives -(0.0625 - 1) = 0.9375 of the change.
    return -c * (w * w * w * w - 1.0f) + b;
}

float Quart::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * v * v * v * v + b;
    const float w = v - 2.0f;
    return -0.5f * c * (w * w * w * w - 2.0f) + b;
}

float Quint::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    return c * u * u * u * u * u + b;
}

float Quint::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float w = t / d - 1.0f;
    return c * (w * w * w * w * w + 1.0f) + b;
}

float Quint::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * v * v * v * v * v + b;
    const float w = v - 2.0f;
    return 0.5f * c * (w * w * w * w * w + 2.0f) + b;
}

// ---- Expo: exact ends ----
float Expo::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // The exponential never reaches zero: at t = 0 it would still leave 1/1024 of the change. At t
    // = d the exponent is 0 and the formula is exact by itself.
    if (t == 0.0f)
        return b;
    return c * static_cast<float>(Exp2(10.0f * (t / d - 1.0f))) + b;
}

float Expo::EaseOut(float t, float b, float c, float d)
{
    // The mirrored case: the formula is exact at t = 0 but would stop 1/1024 of the change short
    // at t = d.
    if (Instant(d) || t == d)
        return b + c;
    return c * static_cast<float>(1.0 - Exp2(-10.0f * t / d)) + b;
}

float Expo::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // Both ends need the exact value here, since each half starts or finishes on an exponential
    // that has not died out.
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * static_cast<float>(Exp2(10.0f * (v - 1.0f))) + b;
    return 0.5f * c * (2.0f - static_cast<float>(Exp2(-10.0f * (v - 1.0f)))) + b;
}

// ---- Circ ----
float Circ::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    // A quarter circle. For u beyond 1 the root's argument is negative and the result is NaN, so t
    // must not run past d.
    return -c * (std::sqrt(1.0f - u * u) - 1.0f) + b;
}

float Circ::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float w = t / d - 1.0f;
    // Here w runs from -1 to 0, so the root grows from 0 to 1 along the other quarter of the
    // circle.
    return c * std::sqrt(1.0f - w * w) + b;
}

float Circ::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return -0.5f * c * (std::sqrt(1.0f - v * v) - 1.0f) + b;
    const float w = v - 2.0f;
    return 0.5f * c * (std::sqrt(1.0f - w * w) + 1.0f) + b;
}

// ---- Elastic: exact ends; the oscillation is formed in double ----
float Elastic::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    if (t == 0.0f)
        return b;
    // Without the early returns the curve would begin 1/2048 of the change below b, because the
    // swing is still running when t is 0.
    const float u = t / d;
    if (u == 1.0f)
        return b + c;
    const float p = d * kElasticPeriod;
    // A quarter-period phase shift puts a peak of the sine at w = 0, so the growing swing arrives
    // at b + c at full height.
    const float s = p / 4.0f;
    const float w = u - 1.0f;
    const double r = static_cast<double>(c) * Exp2(10.0f * w) *
                     std::sin(static_cast<double>(w * d - s) * -kTwoPi / static_cast<double>(p));
    return b + static_cast<float>(r);
}

float Elastic::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    if (t == 0.0f)
        return b;
    const float u = t / d;
    if (u == 1.0f)
        return b + c;
    const float p = d * kElasticPeriod;
    const float s = p / 4.0f;
    const double cd = static_cast<double>(c);
    // At u = 0 the phase is minus a quarter period and the wave is -1, which cancels cd and starts
    // the curve at b. From there the swing decays around b + c.
    const double wave = std::sin(static_cast<double>(u * d - s) * kTwoPi / static_cast<double>(p));
    return static_cast<float>(static_cast<double>(b) + (cd + cd * Exp2(-10.0f * u) * wave));
}

float Elastic::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    if (t == 0.0f)
        return b;
    const float v = t / (d * 0.5f);
    if (v == 2.0f)
        return b + c;
    const float p = d * kElasticInOutPeriod;
    const float s = p / 4.0f;
    const float w = v - 1.0f;
    const double cd = static_cast<double>(c);
    // The first half grows as EaseIn does, the second decays as EaseOut does, each with half the
    // amplitude. At w = 0 the sine is 1 in the first formula and -1 in the second, so both give
    // half the change.
    if (v < 1.0f)
    {
        const double r =
            cd * Exp2(10.0f * w) * std::sin(static_cast<double>(w * d - s) * -kTwoPi / static_cast<double>(p));
        return b + 0.5f * static_cast<float>(r);
    }
    const double wave = std::sin(static_cast<double>(w * d - s) * kTwoPi / static_cast<double>(p));
    return static_cast<float>(static_cast<double>(b) + (cd + 0.5 * cd * Exp2(-10.0f * w) * wave));
}

// Returns an offset around zero instead of a value between b and b + c, so the start value is
// ignored and an instant or finished tween yields 0. The first peak region is near u = 0.075, a
// quarter period, where the result is about 0.59 * c.
float Elastic::Punch(float t, float, float c, float d)
{
    if (Instant(d) || t == 0.0f)
        return 0.0f;
    const float u = t / d;
    if (u == 1.0f)
        return 0.0f;
    return std::exp2(-10.0f * u) * c * std::sin(u * 6.2831855f / kElasticPeriod);
}

// ---- Back ----
float Back::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    // The bracket is negative while u is below about 0.63, so the value first moves away from the
    // target: at u = 0.5 it is about -0.088 of the change.
    return c * u * u * (kBackOvershoot1 * u - kBackOvershoot) + b;
}

float Back::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float w = t / d - 1.0f;
    return c * (w * w * (kBackOvershoot1 * w + kBackOvershoot) + 1.0f) + b;
}

float Back::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return 0.5f * c * (v * v * (kBackInOutOvershoot1 * v - kBackInOutOvershoot)) + b;
    const float w = v - 2.0f;
    return 0.5f * c * (w * w * (kBackInOutOvershoot1 * w + kBackInOutOvershoot) + 2.0f) + b;
}

// ---- Bounce: four arcs, the arc chosen in double ----
float Bounce::EaseOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    const float u = t / d;
    const double ud = u;
    // The factor 7.5625 is 2.75 squared, so this parabola reaches exactly 1 at u = 1 / 2.75.
    if (ud < 1.0 / 2.75)
        return c * (7.5625f * u * u) + b;
    if (ud < 2.0 / 2.75)
    {
        // Each later arc is the same parabola centred on the middle of its span and lifted so that
        // both its ends reach 1. Here the half width 0.5 / 2.75 adds 0.25 to the lowest point
        // 0.75; the next two add 0.0625 to 0.9375 and 0.015625 to 0.984375.
        const float w = u - 1.5f / 2.75f;
        return c * (7.5625f * w * w + 0.75f) + b;
    }
    if (ud < 2.5 / 2.75)
    {
        const float w = u - 2.25f / 2.75f;
        return c * (7.5625f * w * w + 0.9375f) + b;
    }
    const float w = u - 2.625f / 2.75f;
    return c * (7.5625f * w * w + 0.984375f) + b;
}

float Bounce::EaseIn(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // Runs EaseOut backwards in time and subtracts it from the change. The start value passed on
    // is 0 because b is added once, out here.
    return c - EaseOut(d - t, 0.0f, c, d) + b;
}

float Bounce::EaseInOut(float t, float b, float c, float d)
{
    if (Instant(d))
        return b + c;
    // Each half plays a whole bounce at double speed and half height. At t = d / 4, EaseOut at the
    // midpoint gives 0.765625, so the result is (1 - 0.765625) * 0.5, about 0.117 of the change.
    if (t < d * 0.5f)
        return (c - EaseOut(d - t * 2.0f, 0.0f, c, d)) * 0.5f + b;
    return EaseOut(t * 2.0f - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

// ---- lookup ----
namespace
{
// The two names must match the class and method names registered below, because CurveMethods
// searches by them. The position in the table is the EaseKind value, so entries cannot be
// reordered on their own.
struct CurveRecord
{
    const char* family;
    const char* method;
    EaseCurve curve;
};

// By EaseKind value.
constexpr CurveRecord kCurves[kEaseKindCount] = {
    {"Linear", "EaseNone", &Linear::EaseNone},
    {"Sine", "EaseIn", &Sine::EaseIn},
    {"Sine", "EaseOut", &Sine::EaseOut},
    {"Sine", "EaseInOut", &Sine::EaseInOut},
    {"Quad", "EaseIn", &Quad::EaseIn},
    {"Quad", "EaseOut", &Quad::EaseOut},
    {"Quad", "EaseInOut", &Quad::EaseInOut},
    {"Cubic", "EaseIn", &Cubic::EaseIn},
    {"Cubic", "EaseOut", &Cubic::EaseOut},
    {"Cubic", "EaseInOut", &Cubic::EaseInOut},
    {"Quart", "EaseIn", &Quart::EaseIn},
    {"Quart", "EaseOut", &Quart::EaseOut},
    {"Quart", "EaseInOut", &Quart::EaseInOut},
    {"Quint", "EaseIn", &Quint::EaseIn},
    {"Quint", "EaseOut", &Quint::EaseOut},
    {"Quint", "EaseInOut", &Quint::EaseInOut},
    {"Expo", "EaseIn", &Expo::EaseIn},
    {"Expo", "EaseOut", &Expo::EaseOut},
    {"Expo", "EaseInOut", &Expo::EaseInOut},
    {"Circ", "EaseIn", &Circ::EaseIn},
    {"Circ", "EaseOut", &Circ::EaseOut},
    {"Circ", "EaseInOut", &Circ::EaseInOut},
    {"Elastic", "EaseIn", &Elastic::EaseIn},
    {"Elastic", "EaseOut", &Elastic::EaseOut},
    {"Elastic", "EaseInOut", &Elastic::EaseInOut},
    {"Elastic", "Punch", &Elastic::Punch},
    {"Back", "EaseIn", &Back::EaseIn},
    {"Back", "EaseOut", &Back::EaseOut},
    {"Back", "EaseInOut", &Back::EaseInOut},
    {"Bounce", "EaseIn", &Bounce::EaseIn},
    {"Bounce", "EaseOut", &Bounce::EaseOut},
    {"Bounce", "EaseInOut", &Bounce::EaseInOut},
};

int32_t IndexOf(EaseKind kind)
{
    const auto k = static_cast<int32_t>(kind);
    // Values outside the table, such as negative ones or kEaseKindCount itself, fall back to entry
    // 0, the linear curve.
    return k >= 1 && k < kEaseKindCount ? k : 0;
}

// The registered static method of each curve, found once the classes exist.
// Method records live as long as the registry.
const ambrel::Method* const* CurveMethods()
{
    static const ambrel::Method* methods[kEaseKindCount] = {};
    // The initialiser of a function-local static runs once, on the first call. An entry not found
    // then stays null for good, so the first call has to come after the registration.
    static const bool found = []
    {
        ambrel::Image* image = ambrel::FindImage(kGameSupportAssembly);
        for (int32_t k = 0; k < kEaseKindCount; ++k)
        {
            const ambrel::Class* family = ambrel::FindClass(image, "Tween", kCurves[k].family);
            if (family == nullptr)
                continue;
            // The name alone is not enough: only a static method with four parameters fits the t,
            // b, c, d signature.
            for (const ambrel::Method* m : family->methods)
                if (m->name == kCurves[k].method && m->params.size() == 4 && (m->flags & ambrel::kMethodStatic))
                    methods[k] = m;
        }
        return true;
    }();
    (void)found;
    return methods;
}
} // namespace

EaseCurve Ease::CurveFor(EaseKind kind)
{
    return kCurves[IndexOf(kind)].curve;
}

EaseFunction* Ease::EaseFunctionFor(EaseKind kind)
{
    // The target is null because the curves are static methods. The method record stored in the
    // delegate is what Invoke compares later.
    return static_cast<EaseFunction*>(
        ambrel::NewDelegate(ambrel::ClassOf<EaseFunction>(), nullptr, CurveMethods()[IndexOf(kind)]));
}

float Ease::Invoke(ambrel::Ref<EaseFunction> function, float t, float b, float c, float d)
{
    // A delegate with a single target whose method is one of the curves is answered natively,
    // without boxing the result. Combined delegates skip this, even when they consist of curves.
    // The function must not be null, as it is read at once.
    if (function->invocationList == nullptr)
    {
        const ambrel::Method* const* methods = CurveMethods();
        for (int32_t k = 0; k < kEaseKindCount; ++k)
            if (methods[k] == function->method)
                return kCurves[k].curve(t, b, c, d);
    }
    // The general path passes the addresses of the four arguments and gets the result back as a
    // boxed object.
    void* args[] = {&t, &b, &c, &d};
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::InvokeDelegate(function, args, &exception);
    // An exception from the managed callee is raised again here, before the result is looked at.
    if (exception != nullptr)
        ambrel::Raise(exception);
    // Stays 0 if the call returns no object.
    float value = 0.0f;
    if (result != nullptr)
        std::memcpy(&value, ambrel::Unbox(result), sizeof value);
    return value;
}
} // namespace Tween

AMBREL_CLASSES(TweenEasing)
{
    using namespace ambrel;
    using namespace Tween;
    constexpr const char* ns = "Tween";
    // The static classes have no instance fields, so their size is that of the bare object header
    // type.
    constexpr size_t kStaticSize = sizeof(ambrel::Object);
    constexpr uint32_t kStaticClass = kTypePublic | kTypeSealed | kTypeAbstract;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "EaseKind");
    const TypeRef single = TypeRefOf<float>();
    // The signature of Invoke is spelled out by hand: four singles in, one out, in line with the
    // argument array built in Ease::Invoke.
    DefineClass<EaseFunction>(kGameSupportAssembly, ns, "EaseFunction")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", single, {single, single, single, single}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    DefineClass(kGameSupportAssembly, ns, "Ease", kStaticSize)
        .Flags(kStaticClass)
        .Method<&Ease::EaseFunctionFor>("EaseFunctionFor");
    DefineClass(kGameSupportAssembly, ns, "Linear", kStaticSize)
        .Flags(kStaticClass)
        .Method<&Linear::EaseNone>("EaseNone");
// The stringised family name becomes the managed class name that CurveMethods looks up. The macro
// ends without a semicolon so that a further call can be chained, as Elastic does for Punch.
#define VELTO_EASE_FAMILY(Family)                                                                                      \
    DefineClass(kGameSupportAssembly, ns, #Family, kStaticSize)                                                        \
        .Flags(kStaticClass)                                                                                           \
        .Method<&Family::EaseIn>("EaseIn")                                                                             \
        .Method<&Family::EaseOut>("EaseOut")                                                                           \
        .Method<&Family::EaseInOut>("EaseInOut")
    VELTO_EASE_FAMILY(Sine);
    VELTO_EASE_FAMILY(Quad);
    VELTO_EASE_FAMILY(Cubic);
    VELTO_EASE_FAMILY(Quart);
    VELTO_EASE_FAMILY(Quint);
    VELTO_EASE_FAMILY(Expo);
    VELTO_EASE_FAMILY(Circ);
    VELTO_EASE_FAMILY(Elastic).Method<&Elastic::Punch>("Punch");
    VELTO_EASE_FAMILY(Back);
    VELTO_EASE_FAMILY(Bounce);
#undef VELTO_EASE_FAMILY
}
