/*
 * Changes particle velocities during a step in three ways: it pulls speeds back towards a limit,
 * adds a force taken from curves over age, and adds wind. The limit works on the sum of a
 * particle's own and module velocity, so it has to run after whatever fills the module part. Wind
 * needs a fixed order: CollectWindSources puts a table into the run state, Update reads that
 * table, and FreeWindSources releases it. Force can also be applied in one go for the whole age of
 * a particle, with the same random factors as the stepwise path.
 */
#include "Runtime/particles/internal/ForceModules.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/memory/MemoryManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleCurveIntegration.h"
#include "Runtime/particles/internal/ParticleCurveLoops.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"

namespace
{
// Both the size of the stack array and the capacity passed to enumerate; the two must stay equal.
constexpr int kMaxWindSources = 256;

inline float AgeOf(const ParticleArrays& p, size_t i)
{
    return p.agePercent[i] * 0.01f;
}

// The excess of |s| over the limit shrinks by the share e.
inline float Limit(float s, float limit, float e)
{
    // With s = -10, limit = 4 and e = 0.5 the result is -(4 * 0.5 + 10 * 0.5) = -7; with e = 1 it
    // lands on the limit at once. A NaN speed fails the test and comes back unchanged.
    const float a = std::fabs(s);
    if (!(a > limit))
        return s;
    return std::copysign(limit * e + a * (1.0f - e), s);
}

// Restarts a generator from the particle's seed, so a particle gets the same three factors in
// every step and stays on one path between its minimum and maximum curves. The draw order x, y, z
// is part of the result.
void AxisFactors(uint32_t seed, uint32_t offset, float& rx, float& ry, float& rz)
{
    RandomState r;
    InitRandomState(r, seed + offset);
    rx = RandomFloat(r);
    ry = RandomFloat(r);
    rz = RandomFloat(r);
}

// Distance from a point to a box, squared.
float SqrDistanceToBox(const Vector3f& p, const Vector3f& lo, const Vector3f& hi)
{
    float d = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        const float v = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0.0f);
        d += v * v;
    }
    return d;
}
} // namespace

// ---- velocity limit

void ClampVelocityModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    // NaN passes through std::clamp unchanged, so the negated comparison catches it.
    if (!(dampen >= 0.0f))
        dampen = 0.0f;
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        if (!(c->scalar >= 0.0f))
            c->scalar = 0.0f;
        c->BuildCurves();
    }
}

void ClampVelocityModule::Update(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st,
                                 ParticleArrays& p, size_t first, size_t end, float dt) const
{
    // Dampen is the share of the excess removed per 1/30 second, rescaled to this step. At 0.5, a
    // step of 1/30 s gives e = 0.5, and a step of 1/60 s gives about 0.293; two of those leave
    // 0.707 * 0.707 = 0.5 of the excess, the same as one long step.
    const float e = 1.0f - std::pow(1.0f - dampen, dt * 30.0f);
    if (!separateAxis)
    {
        ApplyCurve(
            magnitude, first, end, [&](size_t i) { return AgeOf(p, i); },
            [&](size_t i) { return ParticleRandomFactor(p.randomSeed[i], kClampVelocityRandomOffset); },
            [&](size_t i, float limit) {
                // The total speed is limited, but only the particle's own velocity is written.
                // Along one axis, own 6 plus module 4 with limit 5 and e = 1 gives a total of 5,
                // so the own part becomes 1.
                const Vector3f v = p.velocity[i] + p.moduleVelocity[i];
                const float speed = Magnitude(v);
                const Vector3f direction = speed > 0.00001f ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
                p.velocity[i] = direction * Limit(speed, limit, e) - p.moduleVelocity[i];
            });
        return;
    }
    Matrix4x4f toSim, toModule;
    // Limits per axis depend on the axes' orientation, so the velocity goes into the module's
    // space before the limit and back into simulation space after it.
    const bool convert = GetTransformationMatrices(toSim, toModule, !s.moveWithTransform, inWorldSpace, st.localToWorld);
    for (size_t i = first; i < end; ++i)
    {
        float rx, ry, rz;
        AxisFactors(p.randomSeed[i], kClampVelocityRandomOffset, rx, ry, rz);
        Vector3f v = p.velocity[i] + p.moduleVelocity[i];
        if (convert)
            v = toModule.MultiplyVector3(v);
        const float t = AgeOf(p, i);
        v = Vector3f(Limit(v.x, x.Evaluate(t, rx), e), Limit(v.y, y.Evaluate(t, ry), e), Limit(v.z, z.Evaluate(t, rz), e));
        if (convert)
            v = toSim.MultiplyVector3(v);
        p.velocity[i] = v - p.moduleVelocity[i];
    }
}

// ---- force

void ForceModule::Update(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st, ParticleArrays& p,
                         size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !s.moveWithTransform, inWorldSpace, st.localToWorld);
    // The curve value acts as an acceleration: it is scaled by dt and no mass is involved.
    const auto add = [&](size_t i, const Vector3f& a) {
        p.velocity[i] += (convert ? m.MultiplyVector3(a) : a) * dt;
    };
    // New factors are drawn for each particle and step from the module's own generator. This
    // advances shared state, so the outcome depends on the order in which ranges are processed,
    // and two ranges of one module must not run here at the same time.
    if (randomizePerFrame)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float rx = RandomFloat(random), ry = RandomFloat(random), rz = RandomFloat(random);
            const float t = AgeOf(p, i);
            add(i, Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz)));
        }
        return;
    }
    const AxisCurvesLoop loop = ChooseAxisCurvesLoop(x, y, z);
    // Constant axes need neither age nor random factors, so the seeds are not touched.
    if (loop == kAxisLoopConstant)
    {
        const Vector3f a(x.scalar, y.scalar, z.scalar);
        for (size_t i = first; i < end; ++i)
            add(i, a);
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        float rx, ry, rz;
        AxisFactors(p.randomSeed[i], kForceRandomOffset, rx, ry, rz);
        add(i, EvaluateAxisCurves(loop, x, y, z, AgeOf(p, i), rx, ry, rz));
    }
}

// Adds the force's whole effect from birth to the current age, to velocity and position alike.
// Both are added to, so applying it twice to a particle counts the force twice.
void ForceModule::ApplyClosedForm(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st,
                                  ParticleArrays& p) const
{
    Matrix4x4f m;
    const bool convert = GetTransformationMatrix(m, !s.moveWithTransform, inWorldSpace, st.localToWorld);
    const MinMaxCurveIntegrals ix(x, true), iy(y, true), iz(z, true);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        float rx, ry, rz;
        AxisFactors(p.randomSeed[i], kForceRandomOffset, rx, ry, rz);
        // The integrals run over normalized age, so one integration needs a factor of lifetime and
        // two need its square. A constant force of 2 at age 0.5 of a 4 s life gives velocity 2 *
        // 0.5 * 4 = 4 and displacement 2 * 0.125 * 16 = 4.
        const float lifetime = 1.0f / p.invStartLifetime[i];
        const float t = AgeOf(p, i);
        Vector3f dv(ix.Integrated(t, rx), iy.Integrated(t, ry), iz.Integrated(t, rz));
        Vector3f dp(ix.DoubleIntegrated(t, rx), iy.DoubleIntegrated(t, ry), iz.DoubleIntegrated(t, rz));
        dv *= lifetime;
        dp *= lifetime * lifetime;
        if (convert)
        {
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        p.velocity[i] += dv;
        p.position[i] += dp;
    }
}

void ForceModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& emitterMatrix,
                                        float timeSpan) const
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        const std::pair<float, float> range = axes[a]->FindMinMaxDoubleIntegrated();
        // A displacement is a double integral over normalized time, hence the squared span: 3 s
        // scales the range by 9.
        lo[a] = range.first * timeSpan * timeSpan;
        hi[a] = range.second * timeSpan * timeSpan;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(emitterMatrix, inverse);
    // A displacement is a difference and not a point, so the emitter's position must not shift the
    // box.
    inverse.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    TransformBoxCorners(lo, hi, inverse);
}

// ---- wind

void ExternalForcesModule::CollectWindSources(ParticleSystemRunState& st)
{
    // Without a service, or with no sources, the state's table is left as it is. A table from an
    // earlier call has to be freed first, because a new one overwrites the pointer.
    const ParticleWindSources* wind = Service<const ParticleWindSources>::Get();
    if (wind == nullptr)
        return;
    ParticleWindSourceInfo sources[kMaxWindSources];
    // The returned count is held to the array's size before it sets the loop and the allocation.
    const int n = std::clamp(wind->enumerate(sources, kMaxWindSources), 0, kMaxWindSources);
    if (n == 0)
        return;
    const GameClock clock = GetGameClock();
    // The angle grows by pi per second, so a pulse frequency of 1 completes one cosine cycle in 2
    // seconds.
    const float baseAngle = static_cast<float>(clock.frameTime + clock.levelLoadOffset) * 3.14159265f;
    ParticleWindEntry* entries = static_cast<ParticleWindEntry*>(
        AllocateWithLabel(sizeof(ParticleWindEntry) * n, kMemParticles, 0, 16, __FILE__, __LINE__));
    for (int i = 0; i < n; ++i)
    {
        const ParticleWindSourceInfo& w = sources[i];
        const float theta = baseAngle * w.pulseFrequency;
        entries[i].position = w.position;
        entries[i].direction = w.direction;
        entries[i].mode = w.mode;
        entries[i].radius = w.radius;
        // The mean of three cosines of different speed swings between about -1 and 1, so strength
        // stays within mainStrength * (1 ± pulseMagnitude). The slower two keep the pulse from
        // repeating with each fast cycle.
        entries[i].strength = w.mainStrength * (1.0f + w.pulseMagnitude *
                                                           (std::cos(theta) + std::cos(0.375f * theta) +
                                                            std::cos(0.05f * theta)) * 0.333f);
    }
    st.windSources.data = entries;
    st.windSources.count = n;
}

void ExternalForcesModule::FreeWindSources(ParticleSystemRunState& st)
{
    if (st.windSources.data != nullptr)
        FreeWithLabel(st.windSources.data, kMemParticles);
    // Clearing the table drops the pointer to the released memory, so a later Update or free
    // cannot use it.
    st.windSources = ParticleFrameTable<ParticleWindEntry>();
}

void ExternalForcesModule::Update(const ParticleSystemMainSettings& s, const ParticleSystemRunState& st,
                                  ParticleArrays& p, size_t first, size_t end, float dt) const
{
    Matrix4x4f toSim;
    // Sources are in world space; particles that move with the emitter are in its local space.
    if (s.moveWithTransform)
        toSim = st.worldToLocal;
    else
        toSim.MakeIdentity();
    for (int32_t k = 0; k < st.windSources.count; ++k)
    {
        const ParticleWindEntry& w = st.windSources.data[k];
        const float strength = w.strength * multiplier;
        if (w.mode == 0)
        {
            const Vector3f d = toSim.MultiplyVector3(w.direction) * (strength * dt);
            for (size_t i = first; i < end; ++i)
                p.velocity[i] += d;
        }
        else if (w.mode == 1)
        {
            const Vector3f c = toSim.MultiplyPoint3(w.position);
            // Skips a sphere that does not reach the particle bounds, which must be in simulation
            // space like c. The strict comparison also drops a zero radius, so the division by the
            // radius below is never by zero.
            if (!(SqrDistanceToBox(c, st.boundsMin, st.boundsMax) < w.radius * w.radius))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const Vector3f to = c - p.position[i];
                const float distance = Magnitude(to);
                const Vector3f n = distance > 0.00001f ? to / distance : Vector3f(0.0f, 0.0f, 0.0f);
                // Positive strength pulls towards the centre and fades with the square of the
                // distance: at half the radius 1 - 0.25 = 0.75 of it is left, at the radius and
                // beyond nothing. A particle at the centre has no direction and gets no push.
                const float f = std::clamp(distance / w.radius, 0.0f, 1.0f);
                p.velocity[i] += n * (strength * (1.0f - f * f) * dt);
            }
        }
    }
}
