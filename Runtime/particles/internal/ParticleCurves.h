#pragma once
// The animatable parameters of the particle modules: MinMaxCurve (a float
// that is a constant, a curve over normalized age, or a random pick between
// two constants or two curves) and MinMaxGradient (the same four choices for
// a colour), with the two-segment cubic fast form a curve keeps beside its
// keys, and the stateless per-particle random factor of the random modes.
// Values are built and read on the main or loading thread; evaluation only
// reads, so a system's job may evaluate while nothing rebuilds them.
#include <cstdint>
#include <utility>

#include "core/math/AnimationCurve.h"
#include "core/math/Color.h"
#include "core/math/Gradient.h"
#include "core/math/Random.h"

enum MinMaxState : int16_t
{
    kMinMaxScalar = 0,
    kMinMaxCurve = 1,
    kMinMaxTwoCurves = 2,
    kMinMaxTwoScalars = 3,
};

enum MinMaxGradientState : int16_t
{
    kGradientColor = 0,
    kGradientGradient = 1,
    kGradientTwoColors = 2,
    kGradientTwoGradients = 3,
};

// The first output of a generator seeded with seed + offset (modulo 2^32),
// in closed form: a particle keeps its factors for its whole life.
inline uint32_t ParticleRandomFirstOutput(uint32_t seed, uint32_t offset)
{
    const uint32_t x = seed + offset;
    const uint32_t w = x * 1790253981u + 1900727103u;
    const uint32_t t = x ^ (x << 11);
    return w ^ (w >> 19) ^ t ^ (t >> 8);
}

// Its float form, in [0, 1] with both ends reachable.
inline float ParticleRandomFactor(uint32_t seed, uint32_t offset)
{
    return static_cast<float>(ParticleRandomFirstOutput(seed, offset) & 0x7FFFFFu) * 1.1920930376e-7f;
}

// Its 8-bit colour weight.
inline uint32_t ParticleRandomWeight(uint32_t seed, uint32_t offset)
{
    return (ParticleRandomFirstOutput(seed, offset) >> 15) & 0xFFu;
}

inline float RandomFloat(RandomState& r)
{
    return static_cast<float>(RandomNext(r) & 0x7FFFFFu) * 1.1920930376e-7f;
}

inline uint32_t RandomByte(RandomState& r)
{
    return (RandomNext(r) >> 15) & 0xFFu;
}

struct CubicSegment
{
    float a, b, c, d;
    float Evaluate(float x) const { return ((a * x + b) * x + c) * x + d; }
};

// The cubic of the curve's segment from key i to key i + 1, in time local to
// key i; an infinite slope on either side gives the step (d only).
CubicSegment GetSegmentCubic(const AnimationCurve& curve, int i);

// Two cubic segments split at timeValue; velocityValue is only filled by
// double integration.
struct OptimizedPolynomialCurve
{
    CubicSegment segments[2];
    float timeValue = 1.0f;
    float velocityValue = 0.0f;

    OptimizedPolynomialCurve();

    // At most one key, or two or three keys from (about) 0 to (about) 1.
    static bool IsOptimizable(const AnimationCurve& curve);
    // False (and untouched) when the curve is not optimisable.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        return t > timeValue ? segments[1].Evaluate(t - timeValue) : segments[0].Evaluate(t);
    }

    // In place: afterwards only the matching evaluator may be used.
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    // (lowest, highest) on [0, 1] of the integrated forms.
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;
};

class MinMaxCurve
{
public:
    struct PolyCurves
    {
        OptimizedPolynomialCurve max;
        OptimizedPolynomialCurve min;
    };

    PolyCurves polyCurves;
    float scalar = 1.0f;
    int16_t minMaxState = kMinMaxScalar;
    bool isOptimizedCurve = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    MinMaxCurve();

    // Rebakes both fast forms with the scalar; true when both were built.
    // Only the reads store the result in isOptimizedCurve.
    bool BuildCurves();
    void SetScalar(float value)
    {
        scalar = value;
        BuildCurves();
    }

    // The value at normalized age t with random factor r.
    float Evaluate(float t, float r) const;
    // Random states blend by r; the others ignore it.
    bool IsRandom() const { return minMaxState == kMinMaxTwoCurves || minMaxState == kMinMaxTwoScalars; }
    // (scalar x lowest, scalar x highest) over the stored curves' ranges.
    std::pair<float, float> GetScalarRange() const;
    float GetMaxScalar() const { return GetScalarRange().second; }

    // Curve states without fast forms use the keys.
    float EvaluateSlow(float t, float r) const;
    float FirstKeyValue(const AnimationCurve& curve) const
    {
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    }

    // Integration helpers (ParticleCurveIntegration.cpp).
    bool IsValidPolynomialCurves() const;
    std::pair<float, float> FindMinMaxIntegrated() const;
    std::pair<float, float> FindMinMaxDoubleIntegrated() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            isOptimizedCurve = BuildCurves();
    }
};

// The loop a module runs over a range of particles, chosen once per range.
enum MinMaxCurveLoop
{
    kCurveLoopConstant,
    kCurveLoopKeys,
    kCurveLoopOneForm,
    kCurveLoopTwoForms,
};
MinMaxCurveLoop ChooseCurveLoop(const MinMaxCurve& curve);

// One precomputed form per gradient of a MinMaxGradient; built on the
// caller's stack at each module update, never stored.
struct OptimizedMinMaxGradient
{
    OptimizedGradient max;
    OptimizedGradient min;
};

// The 16-bit gradient time of t (0 at or below 0, 65535 above 1).
inline uint32_t GradientTime(float t)
{
    if (!(t > 0.0f))
        return 0;
    if (t > 1.0f)
        return 65535;
    return static_cast<uint32_t>(t * 65535.0f + 0.5f);
}

// The colour of a precomputed gradient at a 16-bit time; opaque white with
// fewer than two times.
uint32_t EvaluateOptimizedGradient(const OptimizedGradient& g, uint32_t time);

// a mixed towards b by the 8-bit weight w, on byte pairs.
inline uint32_t MixColorWords(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t lowA = a & 0x00FF00FFu;
    const uint32_t low = (lowA + ((((b & 0x00FF00FFu) - lowA) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t highA = a & 0xFF00FF00u;
    const uint32_t high = (highA + w * (((b >> 8) & 0x00FF00FFu) - (highA >> 8))) & 0xFF00FF00u;
    return low | high;
}

// Each channel c x (g + 1) >> 8: white leaves c unchanged.
inline uint32_t TintColorWord(uint32_t c, uint32_t g)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const uint32_t cc = (c >> shift) & 0xFFu;
        const uint32_t gg = (g >> shift) & 0xFFu;
        out |= ((cc * (gg + 1u)) >> 8) << shift;
    }
    return out;
}

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    Color32 minColor;
    Color32 maxColor;
    int16_t minMaxState = kGradientColor;

    MinMaxGradient();

    void InitializeOptimized(OptimizedMinMaxGradient& out) const;
    // With forms from InitializeOptimized; time is 16-bit, w the 8-bit weight.
    uint32_t EvaluateOptimized(const OptimizedMinMaxGradient& forms, uint32_t time, uint32_t w) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};
