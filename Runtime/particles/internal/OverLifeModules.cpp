/*
 * Evaluates curves and gradients over a particle's age or speed and applies them to size,
 * velocity, colour, rotation and texture sheet position. Size and colour are multiplied into
 * arrays the caller passes in, while velocity and rotation speed are added to per-step sums in the
 * particle arrays. Random factors come from the particle's seed plus an offset for each use, so a
 * particle keeps its choice for life without storing it. The speed-driven modules read own plus
 * module velocity, so their result depends on which velocity modules ran before them. Velocity and
 * rotation also have integrated forms that cover a particle's whole age at once.
 */
#include "Runtime/particles/internal/OverLifeModules.h"

#include <algorithm>
#include <cmath>

#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleCurveIntegration.h"
#include "Runtime/particles/internal/ParticleCurveLoops.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

namespace
{
// Age is stored as 0 to 100 percent; curves take 0 to 1.
inline float AgeOf(const ParticleArrays& p, size_t i)
{
    return p.agePercent[i] * 0.01f;
}

inline float SpeedOf(const ParticleArrays& p, size_t i)
{
    return Magnitude(p.velocity[i] + p.moduleVelocity[i]);
}

// Speed mapped into the range, clamped to [0, 1].
struct SpeedTime
{
    InverseLerpOffsetScale map;
    const ParticleArrays& particles;
    float operator()(size_t i) const
    {
        // For a range of 2 to 6, a scale of 0.25 and an offset of -0.5 put speed 5 at 0.75. Speeds
        // outside the range stay at its ends.
        return std::clamp(SpeedOf(particles, i) * map.scale + map.offset, 0.0f, 1.0f);
    }
};

// The sign-free rotation that brings module values into simulation space:
// none when both spaces agree.
bool VelocityRotation(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st, bool inWorldSpace,
                      Matrix4x4f& out)
{
    return GetTransformationMatrix(out, !s.moveWithTransform, inWorldSpace, st.localToWorld);
}

// The gradient loop is chosen once: two gradients, one gradient, the rest.
template <class TimeAt>
void TintRange(const MinMaxGradient& gradient, const ParticleArrays& p, uint32_t* colors, size_t first, size_t end,
               uint32_t offset, TimeAt timeAt)
{
    // The optimized forms are built once per call on the stack, so the loops below only look
    // colours up.
    OptimizedMinMaxGradient forms;
    gradient.InitializeOptimized(forms);
    switch (gradient.minMaxState)
    {
    case kGradientTwoGradients:
        for (size_t i = first; i < end; ++i)
        {
            const uint32_t time = GradientTime(timeAt(i));
            // Both gradients are read at the same time and mixed with the particle's fixed weight,
            // so its colour moves smoothly between them instead of flickering.
            const uint32_t g = MixColorWords(EvaluateOptimizedGradient(forms.min, time),
                                             EvaluateOptimizedGradient(forms.max, time),
                                             ParticleRandomWeight(p.randomSeed[i], offset));
            colors[i] = TintColorWord(colors[i], g);
        }
        break;
    case kGradientGradient:
        // A single gradient is held in the max form and needs no random weight.
        for (size_t i = first; i < end; ++i)
            colors[i] = TintColorWord(colors[i], EvaluateOptimizedGradient(forms.max, GradientTime(timeAt(i))));
        break;
    default:
        // Time is passed as 0: the remaining states are treated as independent of age or speed,
        // with just the particle's weight making a difference.
        for (size_t i = first; i < end; ++i)
            colors[i] = TintColorWord(colors[i], gradient.EvaluateOptimized(forms, 0, ParticleRandomWeight(p.randomSeed[i], offset)));
        break;
    }
}
} // namespace

// ---- size

void SizeModule::Update(const ParticleArrays& p, float* sizes, size_t first, size_t end) const
{
    // The factor multiplies what is already in sizes, so the caller has to fill in the base sizes
    // first, and several size modules can follow each other. Negative and NaN factors become 0.
    ApplyCurve(
        curve, first, end, [&](size_t i) { return AgeOf(p, i); },
        [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kSizeRandomOffset); },
        [&](size_t i, float k) { sizes[i] *= k > 0.0f ? k : 0.0f; });
}

void SizeBySpeedModule::Update(const ParticleArrays& p, float* sizes, size_t first, size_t end) const
{
    // The functor holds a reference to the particles and reads their velocities as the loop runs.
    const SpeedTime speedTime{CalculateInverseLerpOffsetScale(range), p};
    ApplyCurve(
        curve, first, end, speedTime,
        [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kSizeBySpeedRandomOffset); },
        [&](size_t i, float k) { sizes[i] *= k > 0.0f ? k : 0.0f; });
}

// ---- velocity

void VelocityModule::Update(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st,
                            ParticleArrays& p, size_t first, size_t end) const
{
    Matrix4x4f m;
    const bool rotate = VelocityRotation(s, st, inWorldSpace, m);
    const AxisCurvesLoop loop = ChooseAxisCurvesLoop(x, y, z);
    // Adds to the module velocity without resetting it; the initial module clears it at the start
    // of the step.
    const auto add = [&](size_t i, Vector3f v) { p.moduleVelocity[i] += rotate ? m.MultiplyVector3(v) : v; };
    if (loop == kAxisLoopConstant)
    {
        const Vector3f v(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            add(i, v);
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        RandomState r;
        // Must use the same offset and draw order as IntegrateNewParticles, or a particle would
        // follow a different curve after its first placement.
        InitRandomState(r, p.randomSeed[i] + kVelocityRandomOffset);
        const float rx = RandomFloat(r), ry = RandomFloat(r), rz = RandomFloat(r);
        add(i, EvaluateAxisCurves(loop, x, y, z, AgeOf(p, i), rx, ry, rz));
    }
}

// Places particles that start partway through their life: each is moved by the distance this
// module would have carried it since birth, and gets its current module velocity. Position is
// added to, so a particle may pass through here once.
void VelocityModule::IntegrateNewParticles(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st,
                                           ParticleArrays& p, size_t first, size_t end) const
{
    Matrix4x4f m;
    const bool rotate = VelocityRotation(s, st, inWorldSpace, m);
    const AxisCurvesLoop loop = ChooseAxisCurvesLoop(x, y, z);
    const bool fast = x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
    // Built on the stack once per call, from the fast forms only when all
    // three axes have them.
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    struct Forms
    {
        OptimizedPolynomialCurve fastMax, fastMin;
        MinMaxPolynomialCurves general;
    } forms[3];
    for (int a = 0; a < 3; ++a)
    {
        if (fast)
        {
            // These are copies because Integrate changes a curve in place, and the module's own
            // curves are still needed for plain evaluation below.
            forms[a].fastMax = axes[a]->polyCurves.max;
            forms[a].fastMin = axes[a]->polyCurves.min;
            forms[a].fastMax.Integrate();
            forms[a].fastMin.Integrate();
        }
        else
        {
            forms[a].general.BuildCurves(*axes[a]);
            forms[a].general.Integrate();
        }
    }
    for (size_t i = first; i < end; ++i)
    {
        RandomState r;
        InitRandomState(r, p.randomSeed[i] + kVelocityRandomOffset);
        // A braced list is evaluated from left to right, which fixes the draws as x, y, z.
        const float factors[3] = {RandomFloat(r), RandomFloat(r), RandomFloat(r)};
        const float t = AgeOf(p, i);
        Vector3f delta;
        for (int a = 0; a < 3; ++a)
        {
            const float f = factors[a];
            // The factor is constant over a particle's life, so mixing the two integrals equals
            // integrating the mixed curve.
            const float integral = fast ? (1.0f - f) * forms[a].fastMin.EvaluateIntegrated(t) +
                                              f * forms[a].fastMax.EvaluateIntegrated(t)
                                        : (1.0f - f) * forms[a].general.min.EvaluateIntegrated(t) +
                                              f * forms[a].general.max.EvaluateIntegrated(t);
            // Dividing by the inverse lifetime turns an integral over normalized age into
            // distance. A constant speed of 3 at age 0.5 of a 4 s life gives 1.5 / 0.25 = 6.
            delta[a] = integral / p.invStartLifetime[i];
        }
        Vector3f v = EvaluateAxisCurves(loop, x, y, z, t, factors[0], factors[1], factors[2]);
        if (rotate)
        {
            delta = m.MultiplyVector3(delta);
            v = m.MultiplyVector3(v);
        }
        p.position[i] += delta;
        p.moduleVelocity[i] += v;
    }
}

void VelocityModule::ComputeBounds(const ParticleSystemRunState& st, float duration, Vector3f& lo,
                                   Vector3f& hi) const
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        const std::pair<float, float> range = axes[a]->FindMinMaxIntegrated();
        // One integration, so the range scales with duration once, unlike a force, which needs it
        // squared.
        lo[a] = range.first * duration;
        hi[a] = range.second * duration;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(st.localToWorld, inverse);
    // With the position removed, the inverse only turns and scales the offsets; the emitter's
    // place in the world must not move them.
    inverse.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    TransformBoxCorners(lo, hi, inverse);
}

// ---- colour

void ColorModule::Update(const ParticleArrays& p, uint32_t* colors, size_t first, size_t end) const
{
    // Age is clamped here because the gradient time needs 0 to 1; the speed variant below gets
    // that from SpeedTime.
    TintRange(gradient, p, colors, first, end, kColorRandomOffset, [&](size_t i) { return std::clamp(AgeOf(p, i), 0.0f, 1.0f); });
}

void ColorBySpeedModule::Update(const ParticleArrays& p, uint32_t* colors, size_t first, size_t end) const
{
    const SpeedTime speedTime{CalculateInverseLerpOffsetScale(range), p};
    TintRange(gradient, p, colors, first, end, kColorBySpeedRandomOffset, speedTime);
}

// ---- rotation

void RotationModule::Update(ParticleArrays& p, size_t first, size_t end) const
{
    // Rotation speeds are touched only when the particle arrays carry them.
    if (!p.hasRotationSpeed)
        return;
    ApplyCurve(
        curve, first, end, [&](size_t i) { return AgeOf(p, i); },
        [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kRotationRandomOffset); },
        [&](size_t i, float w) { p.rotationSpeed[i] += w; });
}

void RotationModule::ApplyClosedForm(ParticleArrays& p) const
{
    const MinMaxCurveIntegrals integrals(curve, false);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        const float r = ParticleRandomFactor(p.randomSeed[i], kRotationRandomOffset);
        // Turns the particle by the whole angle gained since birth. A constant 90 per second at
        // age 0.5 of a 2 s life adds 45 / 0.5 = 90. It writes the angle directly, so it does not
        // need the rotation speed array, and it must run once per particle.
        p.rotation[i] += integrals.Integrated(AgeOf(p, i), r) / p.invStartLifetime[i];
    }
}

void RotationBySpeedModule::Update(ParticleArrays& p, size_t first, size_t end) const
{
    if (!p.hasRotationSpeed)
        return;
    // Speed is not a function of age, so the curve position is worked out again in each step from
    // the current velocity.
    const SpeedTime speedTime{CalculateInverseLerpOffsetScale(range), p};
    ApplyCurve(
        curve, first, end, speedTime,
        [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kRotationBySpeedRandomOffset); },
        [&](size_t i, float w) { p.rotationSpeed[i] += w; });
}

// ---- texture sheet

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    const float whole = std::trunc(cycles);
    // Cycles become a whole number of at least 1: 3.7 gives 3 and 1.9 gives 1. NaN and infinity
    // fail the finite test and also give 1.
    cycles = whole < 2.0f || !std::isfinite(whole) ? 1.0f : whole;
    // Relies on tilesY having been raised to at least 1 above; otherwise the upper bound would
    // fall below the lower one, which std::clamp does not allow.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = std::clamp(frameOverTime.scalar, 0.0f, 1.0f);
    if (!(frameOverTime.scalar >= 0.0f))
        frameOverTime.scalar = 0.0f;
    frameOverTime.BuildCurves();
}

void UVModule::Update(const ParticleArrays& p, float* sheet, size_t first, size_t end) const
{
    // The height of one row as a share of the sheet: 4 by 2 tiles give 1/8 * 4 = 0.5, and row 1
    // then starts at 0.5.
    const float h = (1.0f / (float(tilesX) * float(tilesY))) * float(tilesX);
    const float fixedStart = h * std::floor(float(tilesY) * (h * float(rowIndex)));
    const bool oneRow = animationType == kSheetOneRow;
    ApplyCurve(
        frameOverTime, first, end, [&](size_t i) { return AgeOf(p, i); },
        [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kSheetFrameRandomOffset); },
        [&](size_t i, float f) {
            const float x = f * cycles;
            // Keeps the fraction, so the animation repeats: frame 0.5 with 3 cycles is 1.5 and
            // gives 0.5. A value of exactly 1 wraps back to 0, the first frame.
            const float u = x - std::floor(x);
            if (!oneRow)
            {
                sheet[i] = u;
                return;
            }
            // The random row comes from the seed with its own offset, so it stays the same for
            // life and is independent of the frame factor. With 2 rows a factor of 0.7 gives
            // floor(1.4) = 1, so the row starts at 0.5.
            const float start = randomRow
                                    ? h * std::floor(float(tilesY) * ParticleRandomFactor(p.randomSeed[i], kSheetRowRandomOffset))
                                    : fixedStart;
            // Moves within the chosen row alone: from start 0.5 with height 0.5, u = 0.5 gives
            // 0.75.
            sheet[i] = (1.0f - u) * start + u * (start + h);
        });
}
