// Simulate in one call: the span that really has to be stepped (older
// particles would be dead), the emission carry and cycle time at its start,
// and the closed-form mode that records emissions and rebuilds the particles
// from the records instead of stepping them.
#include <algorithm>
#include <cmath>

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/ParticleSystem.h"

namespace
{
const char kPrecisionIssue[] =
    "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.";

// A replay steps at most this many fixed steps per part.
constexpr int64_t kMaxReplaySteps = 1 << 20;

// Sub-emitter chains longer than this are cut (a chain that leads back
// would otherwise never end).
constexpr int kMaxChainDepth = 16;

// Walks the sub-emitters depth first and returns the longest sum of lifetimes along one path.
// Lifetimes of 5, 2 and 1 s on a path give 5 + 2 = 7 and then 8. It returns 0 with no
// sub-emitters, so the caller has to take the maximum with the system's own lifetime.
float LongestChain(const ParticleSystem& system, float lifetime, const ParticleSystem** chain, int depth)
{
    if (!system.GetSubModule().GetEnabled() || depth >= kMaxChainDepth)
        return 0.0f;
    ParticleSystem* targets[SubModule::kSlots];
    const int n = system.GetSubModule().GetSubEmitters(targets);
    float result = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const ParticleSystem* target = targets[i];
        // Only the entries before depth belong to the current path; later ones are left over from
        // sibling branches. A target reached through two branches is therefore followed in both.
        if (std::find(chain, chain + depth, target) != chain + depth)
            continue; // already on this chain
        const float a = lifetime + target->GetLargestStartLifetime();
        chain[depth] = target;
        result = std::max({result, a, LongestChain(*target, a, chain, depth + 1)});
    }
    return result;
}
} // namespace

float ParticleSystem::LongestSubEmitterChain(float lifetime) const
{
    const ParticleSystem* chain[kMaxChainDepth + 1];
    // The root is on the chain from the start, so a sub-emitter that leads back to this system is
    // recognised.
    chain[0] = this;
    return LongestChain(*this, lifetime, chain, 1);
}

void ParticleSystem::SimulateNow(bool useFixedStep, bool procedural, float t)
{
    // With deferral off, PrepareForUpdate makes no request table and sub-emitters emit directly
    // during the steps. The whole span is run in this one call, with a ray budget of 0.
    m_State->deferSubEmission = false;
    PrepareForUpdate(useFixedStep, t);
    UpdateSystem(m_Particles, useFixedStep, procedural, 0, t);
    UpdateFinished();
}

// Finds the fraction of a particle left over after emitting from one time to another, without
// creating any particles. It starts from an empty accumulator and returns 0 when emission is off,
// the span is empty or the step is not positive.
float ParticleSystem::ReplayCarry(float from, float to, float f, float duration) const
{
    EmissionAccumulator local;
    if (!m_EmissionModule.GetEnabled() || !(to > from) || !(f > 0.0f))
        return 0.0f;
    // Steps at from + i x f (not a running sum, which drifts), up to the cap.
    const auto replay = [&](double x0, double x1, uint64_t* rateSum) {
        for (int64_t i = 0; i < kMaxReplaySteps; ++i)
        {
            // The small tolerance keeps rounding from adding a step at the very end: 0 to 0.06 in
            // steps of 0.02 replays 0, 0.02 and 0.04.
            const double x = x0 + double(i) * f;
            if (!(x + 0.0001 < x1))
                break;
            uint64_t total = 0, rate = 0;
            m_EmissionModule.ComputeEmission(local, total, rate, Vector3f(0.0f, 0.0f, 0.0f),
                                             static_cast<float>(std::fmod(x, double(duration))),
                                             static_cast<float>(std::fmod(x + f, double(duration))), f, duration);
            if (rateSum != nullptr)
                *rateSum += rate;
        }
    };
    // A long replay costs one cycle and the rest: every whole cycle emits the
    // same amount, and the carry keeps only the fraction of their sum.
    double begin = from, end = to;
    const double cycles = std::floor((end - begin) / duration);
    if (cycles >= 2.0)
    {
        uint64_t perCycleCount = 0;
        replay(0.0, duration, &perCycleCount);
        // Each cycle contributes its whole particles plus the fraction left. With 4 cycles of 10
        // particles and a carry of 0.3, the phase is 41.2 and the new carry 0.2.
        const double phase = cycles * (double(perCycleCount) + local.carry);
        local = EmissionAccumulator();
        local.carry = static_cast<float>(phase - std::floor(phase));
        // Rounding to float can reach 1, and a NaN fails the test as well; both fall back to 0.
        if (!(local.carry >= 0.0f && local.carry < 1.0f))
            local.carry = 0.0f;
        // The rest, in cycle-local times (only the time within the cycle counts).
        const double rest = (end - begin) - cycles * duration;
        begin = std::fmod(begin, double(duration));
        end = begin + rest;
    }
    replay(begin, end, nullptr);
    return local.carry;
}

// Chooses where stepping has to begin so that the particles alive at t come out right, and sets
// the cycle time and emission carry for that moment. With t = 10.01, a lifetime of 3 and a step of
// 0.02, the start is 7 and simulated is 3.01. Returns false when nothing would be alive or when
// precision is too low.
bool ParticleSystem::ComputeSimulationStart(float t, float& simulated)
{
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    const float f = ParticleSystemFixedDeltaTime();
    const float lifetime = GetLargestStartLifetime();
    const float duration = s.lengthInSec;
    if (!s.looping && lifetime + duration < t)
        return false;
    const float chain = m_SubModule->GetEnabled() ? LongestSubEmitterChain(lifetime) : 0.0f;
    const float span = std::max(chain, lifetime);
    // The part of t that does not fill a fixed step is added to the simulated span, which puts the
    // start on a step boundary.
    const float r = std::fmod(t, f);
    float start = t - span - r;
    float total = r + span;
    // Without prewarm nothing exists before time 0. At t = 2 with a lifetime of 3, the start moves
    // from -1 to 0 and the span shrinks from 3 to 2.
    if (!s.prewarm)
    {
        start = std::max(start, 0.0f);
        total = std::min(total, t);
    }
    const float sign = start < 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(start);
    if (start < 0.0f)
    {
        // fmod keeps the sign, so a negative remainder is lifted into the cycle: -7 with a
        // duration of 5 gives -2 and then 3.
        start = std::fmod(start, duration);
        if (start < 0.0f)
            start += duration;
    }
    // For a negative start this is the end of the replay window: -7 became 3, and 3 + 7 = 10 lies
    // on a cycle boundary.
    const float end = a + start;
    st.time = std::fmod(start, duration);
    // Adding one step must still change these floats, or stepping would stand still. At 1048576,
    // for example, adding 0.02 gives back the same float.
    VELTO_FAIL_IF_MODE_V(!(f + end > end) || !(f + start > start), kPrecisionIssue, kLogModeError, GetInstanceID(),
                         false);

    // The carry continues as if the skipped time had been emitted: replay
    // the emission of [0, start) (a window reaching into earlier cycles
    // replays the window itself and takes the complement).
    const float m = sign < 0.0f ? ReplayCarry(start, end, f, duration) : ReplayCarry(0.0f, start, f, duration);
    st.emissionAccumulator.carry = (sign > 0.0f ? m : 1.0f - m) + 0.0001f;
    simulated = total;
    return true;
}

// The closed form works out a particle from its age and its emission record, with no earlier step
// to build on. So it is refused for modules and emission modes listed here, and for curves that
// are not valid polynomials, which it could not integrate.
bool ParticleSystem::ComputeProceduralSupport() const
{
    if (!m_MainSettings->moveWithTransform)
        return false;
    const int16_t lifetimeMode = m_InitialModule.startLifetime.minMaxState;
    if (lifetimeMode != kMinMaxScalar && lifetimeMode != kMinMaxCurve)
        return false;
    if (m_EmissionModule.IsDistanceMode())
        return false;
    if (m_ExternalForcesModule->GetEnabled() || m_ClampVelocityModule->GetEnabled() ||
        m_RotationBySpeedModule->GetEnabled() || m_CollisionModule->GetEnabled() || m_SubModule->GetEnabled())
        return false;
    if (m_RotationModule->GetEnabled() && !m_RotationModule->curve.IsValidPolynomialCurves())
        return false;
    const VelocityModule& v = *m_VelocityModule;
    if (v.GetEnabled() &&
        !(v.x.IsValidPolynomialCurves() && v.y.IsValidPolynomialCurves() && v.z.IsValidPolynomialCurves()))
        return false;
    const ForceModule& force = *m_ForceModule;
    if (force.GetEnabled() && (force.randomizePerFrame || !(force.x.IsValidPolynomialCurves() &&
                                                            force.y.IsValidPolynomialCurves() &&
                                                            force.z.IsValidPolynomialCurves())))
        return false;
    return true;
}

bool ParticleSystem::UseProcedural() const
{
    ParticleRendererInfo info;
    if (GetRendererInfo(info) && info.renderMode == kParticleRenderStretched)
        return false;
    return m_State->proceduralSupported && !m_State->proceduralBlocked;
}

void ParticleSystem::RecordEmission(uint64_t rateCount, uint64_t totalCount, float time, float step)
{
    ParticleSystemRunState& st = *m_State;
    uint64_t n = 0;
    // The budget is shared by all records still kept: with a budget of 100 and 90 already
    // recorded, an emission of 20 is stored as 10.
    for (const EmissionRecord& record : st.emissionRecords)
        n += static_cast<uint64_t>(std::max(record.count, 0));
    const uint64_t m = std::min<uint64_t>(m_InitialModule.GetBudget(), n + totalCount);
    if (m <= n)
        return;
    EmissionRecord record;
    record.time = time;
    record.elapsed = 0.0f;
    record.offset = st.emissionAccumulator.carry;
    // Spacing is a fraction of the step in the accumulator; multiplied by the step it becomes
    // seconds, the unit RegenerateProcedural needs.
    record.spacing = st.emissionAccumulator.spacing * step;
    record.count = static_cast<int32_t>(std::min<uint64_t>(m - n, INT32_MAX));
    record.rateCount = rateCount;
    st.emissionRecords.push_back(record);
}

// Rebuilds the whole particle array from the records on each call, so nothing stored in the
// particles themselves survives. RunSteps must have aged the records first.
void ParticleSystem::RegenerateProcedural()
{
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    m_Particles.Resize(0);
    Matrix4x4f emitter;
    if (s.moveWithTransform)
        emitter.MakeIdentity();
    else
        emitter = st.localToWorld;
    const Vector3f g = m_InitialModule.GetGravity(s, st);
    for (size_t r = 0; r < st.emissionRecords.size();)
    {
        const EmissionRecord record = st.emissionRecords[r];
        const size_t c0 = m_Particles.GetParticleCount();
        m_InitialModule.SpawnFromRecord(s, st, m_Particles, record);
        const size_t c1 = m_Particles.GetParticleCount();
        if (c1 == c0)
        {
            // A record that yields no particles is replaced by the last one. r stays put so that
            // the moved record is looked at next.
            st.emissionRecords[r] = st.emissionRecords.back();
            st.emissionRecords.pop_back();
            continue;
        }
        if (m_ShapeModule.GetEnabled())
            m_ShapeModule.PlaceParticles(st, m_Particles, emitter, c0);
        const float t = record.time / s.lengthInSec;
        for (size_t i = c0, k = 0; i < c1; ++i, ++k)
        {
            const float speed = m_InitialModule.startSpeed.Evaluate(
                t, ParticleRandomFactor(m_Particles.randomSeed[i], kStartSpeedSeedOffset));
            // Until here the velocity has not been scaled by the start speed; spawning and the
            // shape must therefore come first.
            m_Particles.velocity[i] *= speed;
            // Rate particles are spread over their step, the others share the record's age. With
            // elapsed 0.5, offset 0.2 and spacing 0.01, particle k = 3 is 0.5 + 3.2 x 0.01 = 0.532
            // s old.
            const float a = k < record.rateCount ? record.elapsed + (float(k) + record.offset) * record.spacing
                                                 : record.elapsed;
            // The position uses the start velocity, v x a + g x a² / 2, so gravity may be added to
            // the velocity only afterwards.
            m_Particles.position[i] += m_Particles.velocity[i] * a + g * (0.5f * a * a);
            m_Particles.velocity[i] += g * a;
        }
        ++r;
    }
    if (m_RotationModule->GetEnabled())
        m_RotationModule->ApplyClosedForm(m_Particles);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->IntegrateNewParticles(s, st, m_Particles, 0, m_Particles.GetParticleCount());
    if (m_ForceModule->GetEnabled())
        m_ForceModule->ApplyClosedForm(s, st, m_Particles);
}
