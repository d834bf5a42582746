// One system's simulation: the main-thread preparation, the update for a
// span of time (sub-steps, the start delay, emission, the module passes,
// ageing and death, integration), the bounds and the main-thread completion.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/memory/MemoryManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/CollisionAndSubModules.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/internal/ParticleFrameOps.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"
#include "Runtime/particles/internal/ParticleSubEmitters.h"

namespace
{
constexpr float kMaxSubStep = 0.03f;
constexpr float kMinStep = 0.00001f;
// Upper limit of the deferred request table of one update.
constexpr int kMaxSubEmitRequests = 1024;
// Without a time manager (tools, tests) the fixed step is the engine's default.
constexpr float kDefaultFixedStep = 0.02f;

float FixedDeltaTime()
{
    const float f = GetGameClock().fixedDeltaTime;
    // The comparison also sends a NaN to the default, so callers always divide and step by a
    // positive value.
    return f > 0.0f ? f : kDefaultFixedStep;
}

} // namespace

float ParticleSystemFixedDeltaTime()
{
    return FixedDeltaTime();
}

// Gathers on the main thread what the update reads: matrices, emitter velocity, optional particle
// columns and the sub-emitter, collision and wind tables. The matrices come first, because the
// later steps work from the current transform. UpdateFinished releases the tables again.
void ParticleSystem::PrepareForUpdate(bool useFixedStep, float dt)
{
    ParticleSystemRunState& st = *m_State;
    // Taken before the matrix is replaced, since the emitter's velocity is the difference between
    // the two positions.
    Vector3f previous = st.localToWorld.GetPosition();
    if (Transform* transform = GetTransformPtr())
    {
        st.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f::InvertAffine(st.localToWorld, st.worldToLocal);
        st.worldScale = transform->GetLossyScale();
    }
    const Vector3f current = st.localToWorld.GetPosition();
    // The first update has no earlier position to compare with. Using the current one gives a
    // velocity of zero instead of a jump from wherever the matrix stood before.
    if (st.firstUpdate)
    {
        previous = current;
        st.delayLeft = m_MainSettings->startDelay;
        st.firstUpdate = false;
    }
    // A span this short would make the quotient explode, so the previous velocity is kept.
    // Emitter-space particles travel with the matrix and need no velocity of their own from it.
    if (dt > 0.0001f && st.playing)
        st.emitterVelocity =
            m_MainSettings->moveWithTransform ? Vector3f(0.0f, 0.0f, 0.0f) : (current - previous) / dt;
    MergeSecondaryParticles();

    ParticleRendererInfo info;
    if (GetRendererInfo(info) && info.renderMode == kParticleRenderMesh)
    {
        const ParticleRendererHooks* hooks = Service<const ParticleRendererHooks>::Get();
        if (hooks != nullptr && hooks->ensureRotationAxisForDraw != nullptr)
            hooks->ensureRotationAxisForDraw(*this);
        else
            EnsureRotationAxis();
    }
    if (m_RotationModule->GetEnabled() || m_RotationBySpeedModule->GetEnabled())
        EnsureRotationSpeed();
    const int births = m_SubModule->CountSubEmitters(kSubEmitterBirth);
    if (births != 0 && m_SubModule->GetEnabled())
    {
        // Each particle needs its own accumulator per birth sub-emitter. Both arrays get the same
        // number, so that a merge finds matching columns.
        m_Particles.SetEmitAccumulatorCount(births);
        m_SecondaryParticles.SetEmitAccumulatorCount(births);
    }
    // Tables a completion never freed are freed before new ones are made;
    // their requests are emitted first.
    if (st.subEmitRequestCount > 0)
        ProcessSubEmitRequests();
    FreeSubEmitterTables();
    const int snapshots = BuildSubEmitterTables();
    if (st.deferSubEmission && snapshots > 0)
    {
        // The product is formed in 64 bits before clamping: an estimate of 50 with 30 snapshots is
        // 1500 and becomes 1024.
        const int64_t wanted = int64_t(EstimateSubEmitRequests(dt, useFixedStep)) * snapshots;
        const int capacity = static_cast<int>(std::clamp<int64_t>(wanted, 0, kMaxSubEmitRequests));
        // At least one element is allocated even when the capacity is 0; the stored capacity stays
        // 0, so EmitFromParentParticle does not write to it.
        st.subEmitRequests = static_cast<SubEmitRequest*>(AllocateWithLabel(
            sizeof(SubEmitRequest) * std::max(capacity, 1), kMemParticles, 0, 16, __FILE__, __LINE__));
        st.subEmitRequestCapacity = capacity;
        st.subEmitRequestCount = 0;
    }
    if (m_CollisionModule->GetEnabled())
    {
        // Planes left from an earlier preparation are released before new ones are gathered, as
        // with the wind sources below.
        FreeCollisionPlanes();
        PrepareCollisionPlanes();
    }
    if (m_ExternalForcesModule->GetEnabled())
    {
        ExternalForcesModule::FreeWindSources(st);
        ExternalForcesModule::CollectWindSources(st);
    }
}

// Splits a span into equal parts no longer than the maximum. A span of 0.1 s needs ceil(3.33) = 4
// parts of 0.025 s, so nothing is left over. In fixed mode the step ignores the span, and the rest
// waits in timeToSimulate.
float ParticleSystem::ComputeSubStep(bool useFixedStep, float t) const
{
    if (useFixedStep)
        return FixedDeltaTime();
    if (t <= kMaxSubStep)
        return t;
    return t / std::ceil(t / kMaxSubStep);
}

// Advances one particle array by dt scaled with the system's speed, then refreshes the bounds.
// PrepareForUpdate has to run before it and UpdateFinished after it, as SimulateNow does.
void ParticleSystem::UpdateSystem(ParticleArrays& particles, bool useFixedStep, bool procedural, int64_t rayBudget,
                                  float dt)
{
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    st.rayBudget = rayBudget;
    const float span = std::max(s.speed, 0.0f) * dt;
    const float step = ComputeSubStep(useFixedStep, span);
    // A zero or NaN step returns here, before the time, the particles or the bounds change. The
    // step loop thus never runs with a step that could not reduce the backlog.
    if (!(step >= kMinStep))
        return;
    if (st.playing)
    {
        // Added to what earlier updates left over, so short frames add up until a fixed step is
        // full.
        st.timeToSimulate += span;
        // Distance emission is done once for the whole span, ahead of the steps, since the emitter
        // velocity is known per update only. RunSteps skips its own emission in this mode.
        if (m_EmissionModule.IsDistanceMode() && !st.stopEmitting)
        {
            float t1 = st.timeToSimulate + st.time;
            t1 = s.looping ? std::fmod(t1, s.lengthInSec) : std::min(s.lengthInSec, t1);
            uint64_t rateCount = 0, totalCount = 0;
            if (m_EmissionModule.GetEnabled())
                m_EmissionModule.ComputeEmission(st.emissionAccumulator, totalCount, rateCount, st.emitterVelocity,
                                                 st.time, t1, span, s.lengthInSec);
            EmitParticles(particles, rateCount, totalCount, t1, span, 0.0f);
        }
        RunSteps(particles, 0, procedural, step);
        if (procedural)
            RegenerateProcedural();
    }
    UpdateBounds(particles);
}

void ParticleSystem::ConsumeStartDelay()
{
    ParticleSystemRunState& st = *m_State;
    if (st.delayLeft > 0.0f)
    {
        // A delay of 0.5 with 0.2 s to simulate leaves 0.3 of delay and no time. With 0.7 s to
        // simulate, the delay ends and 0.2 s remain for the steps.
        const float d = st.delayLeft - st.timeToSimulate;
        st.timeToSimulate = std::max(-d, 0.0f);
        st.delayLeft = std::max(d, 0.0f);
    }
}

void ParticleSystem::AdvanceTime(float step)
{
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    st.time += step;
    // Queued requests age along with the system, so that their emission can later account for the
    // time since they were made.
    for (int32_t i = 0; i < st.subEmitRequestCount; ++i)
        st.subEmitRequests[i].elapsed += step;
    if (!s.looping)
        st.time = std::min(st.time, s.lengthInSec);
    else if (st.time > s.lengthInSec)
    {
        // The excess is kept, so cycles do not drift: with a length of 5, time 4.99 plus 0.02
        // becomes 0.01 of the next cycle.
        st.time -= s.lengthInSec;
        st.loopCount += 1;
    }
}

// Uses up timeToSimulate in whole steps and leaves the remainder for the next call. Each step
// advances time, updates the existing particles and only then emits. New particles are therefore
// not moved by a full step they did not live through; StartParticles gives them their share.
void ParticleSystem::RunSteps(ParticleArrays& particles, size_t first, bool procedural, float dt)
{
    ParticleSystemRunState& st = *m_State;
    const ParticleSystemMainSettings& s = *m_MainSettings;
    ConsumeStartDelay();
    float step = dt;
    while (st.timeToSimulate >= step)
    {
        // A large backlog is worked off coarsely. With a length of 5, a backlog of 150 s takes
        // steps of 1 s until 100 s are left, then steps of dt. The length caps the step, so a
        // coarse one does not span more than one cycle.
        if (st.timeToSimulate > 1000.0f)
            step = std::min(s.lengthInSec, 10.0f);
        else if (st.timeToSimulate > 100.0f)
            step = std::min(s.lengthInSec, 1.0f);
        else
            step = dt;
        const float t0 = st.time;
        AdvanceTime(step);
        const float t1 = st.time;
        // Counts the steps still to come after this one: 0.06 s left at 0.02 s per step gives 2.
        // StartParticles uses it to find where the emitter was at that time.
        const float stepsAfter = std::max(st.timeToSimulate / step - 1.0f, 0.0f);
        // Set before the emission below, so the step that reaches the end of a non-looping system
        // emits nothing more.
        if (t1 >= s.lengthInSec && !s.looping)
        {
            st.restartOnPlay = true;
            st.stopEmitting = true;
        }
        // In closed-form mode the records age here and the particles stay untouched until
        // RegenerateProcedural. Emission comes afterwards, so a new record does not age in its own
        // step.
        if (procedural)
            for (EmissionRecord& record : st.emissionRecords)
                record.elapsed += step;
        else
            UpdateParticles(particles, first, step);
        if (!m_EmissionModule.IsDistanceMode() && !st.stopEmitting)
        {
            uint64_t rateCount = 0, totalCount = 0;
            if (m_EmissionModule.GetEnabled())
                m_EmissionModule.ComputeEmission(st.emissionAccumulator, totalCount, rateCount, st.emitterVelocity, t0,
                                                 t1, step, s.lengthInSec);
            if (procedural)
                RecordEmission(rateCount, totalCount, t1, step);
            else
                EmitParticles(particles, rateCount, totalCount, t1, step, stepsAfter);
        }
        // A step too small to change a huge backlog would never end it.
        const float before = st.timeToSimulate;
        st.timeToSimulate -= step;
        if (!(st.timeToSimulate < before))
            st.timeToSimulate = 0.0f;
        // Particles that arrived in the secondary array join the main one here, between steps,
        // when no loop is running over it.
        MergeSecondaryParticles();
        // With external forces on, the bounds are renewed between steps. The last step needs no
        // renewal, because UpdateSystem does it at the end.
        if (st.timeToSimulate >= step && !procedural && m_ExternalForcesModule->GetEnabled())
            UpdateBounds(particles);
    }
}

// Runs the velocity and rotation modules over [first, end) without moving anything. The range and
// dt are free so that UpdateParticles can pass the whole array with a full step, and
// StartParticles a single particle with part of one.
void ParticleSystem::ModuleVelocityPass(ParticleArrays& particles, size_t first, size_t end, float dt)
{
    const ParticleSystemMainSettings& s = *m_MainSettings;
    const ParticleSystemRunState& st = *m_State;
    m_InitialModule.Update(s, st, particles, first, end, dt);
    if (m_RotationModule->GetEnabled())
        m_RotationModule->Update(particles, first, end);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->Update(s, st, particles, first, end);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->Update(s, st, particles, first, end, dt);
    if (m_ExternalForcesModule->GetEnabled())
        m_ExternalForcesModule->Update(s, st, particles, first, end, dt);
    if (m_ClampVelocityModule->GetEnabled())
        m_ClampVelocityModule->Update(s, st, particles, first, end, dt);
    if (m_RotationBySpeedModule->GetEnabled())
        m_RotationBySpeedModule->Update(particles, first, end);
}

void ParticleSystem::AgeAndIntegrate(ParticleArrays& particles, size_t first, float dt)
{
    size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count;)
    {
        // Age is a percentage of the lifetime: 0.02 s of a 5 s lifetime adds 0.02 x 100 x 0.2 =
        // 0.4. A particle dies above 100, not at exactly 100.
        particles.agePercent[i] += dt * 100.0f * particles.invStartLifetime[i];
        // i stays after a kill, since the slot now holds the former last particle, which has not
        // aged in this step yet.
        if (particles.agePercent[i] > 100.0f)
            KillParticle(*m_MainSettings, *m_State, particles, i, count);
        else
            ++i;
    }
    // KillParticle lowers only the local count, so the dead tail is cut off here, before anyone
    // reads the array's size again.
    particles.Resize(count);
    // Moving comes after the deaths, so a dying particle emits from where the step began, and the
    // survivors alone are integrated.
    for (size_t i = first; i < count; ++i)
        particles.position[i] += (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
    if (particles.hasRotationSpeed)
        for (size_t i = first; i < count; ++i)
            particles.rotation[i] += particles.rotationSpeed[i] * dt;
}

// Works on the moved particles. The count is read anew because AgeAndIntegrate may have shrunk the
// array.
void ParticleSystem::PostStepModules(ParticleArrays& particles, size_t first, float dt)
{
    if (m_SubModule->GetEnabled())
        UpdateBirthEmitters(particles, first, particles.GetParticleCount(), dt);
    if (m_CollisionModule->GetEnabled())
        UpdateCollisions(particles, first, dt);
}

// The order matters: the modules set the velocities that the integration uses, and birth emission
// and collisions need the resulting positions.
void ParticleSystem::UpdateParticles(ParticleArrays& particles, size_t first, float dt)
{
    ModuleVelocityPass(particles, first, particles.GetParticleCount(), dt);
    AgeAndIntegrate(particles, first, dt);
    PostStepModules(particles, first, dt);
}

void ParticleSystem::EmitParticles(ParticleArrays& particles, uint64_t rateCount, uint64_t totalCount, float time,
                                   float step, float stepsAfter)
{
    if (totalCount == 0)
        return;
    const size_t first = AddParticles(particles, totalCount);
    Matrix4x4f emitter;
    // Emitter-space particles start in the emitter's own frame, so they need no matrix;
    // world-space ones are placed by the current transform.
    if (m_MainSettings->moveWithTransform)
        emitter.MakeIdentity();
    else
        emitter = m_State->localToWorld;
    StartParticles(m_State->emissionAccumulator, m_State->emitterVelocity, emitter, particles, first, step, time,
                   stepsAfter, rateCount);
}

// Grows the array up to the budget and returns the index of the first new particle. With a budget
// of 1000, 990 particles and 20 wanted, it reserves 1024, resizes to 1000 and returns 990. An
// array already over the budget is cut to it, and the returned index then equals the count,
// meaning nothing new.
size_t ParticleSystem::AddParticles(ParticleArrays& particles, uint64_t n)
{
    const size_t c = particles.GetParticleCount();
    const uint64_t m = std::min<uint64_t>(m_InitialModule.GetBudget(), uint64_t(c) + n);
    particles.Reserve(static_cast<size_t>((m + 63) & ~uint64_t(63)));
    particles.Resize(static_cast<size_t>(m));
    return static_cast<size_t>(std::min<uint64_t>(m, c));
}

// Gives the particles from first onwards their start values and then simulates each one for the
// part of the step it has already lived. The initial values must precede the shape, and the shape
// the speed, because each works on the velocity the one before has left.
void ParticleSystem::StartParticles(EmissionAccumulator& accumulator, const Vector3f& emitterVelocity,
                                    const Matrix4x4f& emitterMatrix, ParticleArrays& particles, size_t first,
                                    float step, float time, float stepsAfter, uint64_t rateCount)
{
    const ParticleSystemMainSettings& s = *m_MainSettings;
    size_t count = particles.GetParticleCount();
    if (first >= count)
        return;
    m_InitialModule.InitNewParticles(s, particles, emitterMatrix, first, time);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.PlaceParticles(*m_State, particles, emitterMatrix, first);

    const float t = time / s.lengthInSec;
    const MinMaxCurve& startSpeed = m_InitialModule.startSpeed;
    const Vector3f inherited = emitterVelocity * m_InitialModule.inheritVelocity;
    for (size_t i = first; i < count; ++i)
    {
        const float r = ParticleRandomFactor(particles.randomSeed[i], kStartSpeedSeedOffset);
        // The stored velocity is scaled by the start speed before the inherited part is added, so
        // the emitter's motion is not scaled with it.
        particles.velocity[i] = particles.velocity[i] * startSpeed.Evaluate(t, r) + inherited;
    }
    const bool births = m_SubModule->GetEnabled();
    // i is the slot and k the place in the emission. After a kill neither advances, so the
    // particle moved into the slot takes over the same birth time.
    for (size_t i = first, k = 0; i < count;)
    {
        // u is the fraction of the step since birth. With a carry of 0.25 and a spacing of 0.5,
        // particles 0 and 1 get 0.125 and 0.625, or 0.0125 s for the second at a step of 0.02.
        // Particles beyond rateCount are born at the end of the step.
        const float u = k >= rateCount ? 0.0f : std::clamp((float(k) + accumulator.carry) * accumulator.spacing, 0.0f, 1.0f);
        const float sub = u * step;
        ModuleVelocityPass(particles, i, i + 1, sub);
        // The matrix belongs to the end of the update, so the particle is set back along the
        // emitter's path. With u = 0.5, two steps after and a step of 0.02, that is 0.05 s of
        // travel.
        particles.position[i] -= emitterVelocity * ((u + stepsAfter) * step);
        particles.agePercent[i] += sub * 100.0f * particles.invStartLifetime[i];
        if (particles.agePercent[i] > 100.0f)
        {
            KillParticle(s, *m_State, particles, i, count);
            continue; // slot i holds the last new particle now, same k
        }
        particles.position[i] += (particles.velocity[i] + particles.moduleVelocity[i]) * sub;
        if (particles.hasRotationSpeed)
            particles.rotation[i] += particles.rotationSpeed[i] * sub;
        // Runs once the particle is in place, with just the time it has lived, so a late-born
        // particle does not emit for the whole step.
        if (births)
            UpdateBirthEmitters(particles, i, i + 1, sub);
        ++i;
        ++k;
    }
    // The loop's kills shortened count alone; this drops their slots from the array.
    particles.Resize(count);
}

// Computes the box around the particles, from estimates in closed-form mode and from actual
// positions otherwise, then widens it by the largest particle size. The results are in the space
// in which the particles are simulated.
void ParticleSystem::UpdateBounds(const ParticleArrays& particles)
{
    ParticleSystemRunState& st = *m_State;
    const size_t n = particles.GetParticleCount();
    if (n == 0)
    {
        // Without particles the infinite start values below would remain, so a box of zero size is
        // stored instead.
        st.boundsMin = st.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vector3f lo(kInf, kInf, kInf), hi(-kInf, -kInf, -kInf);
    if (UseProcedural())
    {
        const float lifetime = GetLargestStartLifetime();
        const std::pair<float, float> speed = m_InitialModule.startSpeed.GetScalarRange();
        const Vector3f forward(0.0f, 0.0f, 1.0f);
        // The estimate covers a whole lifetime, not the current moment, and starts at the origin,
        // where particles may still be.
        lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
        lo = Min(lo, Min(forward * (lifetime * speed.first), forward * (lifetime * speed.second)));
        hi = Max(hi, Max(forward * (lifetime * speed.first), forward * (lifetime * speed.second)));
        if (m_ShapeModule.GetEnabled())
        {
            Vector3f smin, smax;
            m_ShapeModule.ComputeEmissionBounds(st.worldScale, lifetime * speed.first, lifetime * speed.second, smin,
                                                smax);
            lo = Min(lo, smin);
            hi = Max(hi, smax);
        }
        // Gravity shifts by g x t² / 2 at most: -9.81 over a lifetime of 2 s is -19.62. Comparing
        // with zero extends only the side it pulls towards, because young particles have hardly
        // fallen.
        const Vector3f d = m_InitialModule.GetGravity(*m_MainSettings, st) * (0.5f * lifetime * lifetime);
        lo += Min(d, Vector3f(0.0f, 0.0f, 0.0f));
        hi += Max(d, Vector3f(0.0f, 0.0f, 0.0f));
        if (m_VelocityModule->GetEnabled())
        {
            Vector3f vmin, vmax;
            m_VelocityModule->ComputeBounds(st, lifetime, vmin, vmax);
            // Lower and upper displacements are added to the matching side, as they come on top of
            // the movement counted so far.
            lo += vmin;
            hi += vmax;
        }
        if (m_ForceModule->GetEnabled())
        {
            Vector3f fmin, fmax;
            m_ForceModule->GetDisplacementBounds(fmin, fmax, st.localToWorld, lifetime);
            lo += fmin;
            hi += fmax;
        }
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            lo = Min(lo, particles.position[i]);
            hi = Max(hi, particles.position[i]);
        }
        ParticleRendererInfo info;
        if (GetRendererInfo(info) && info.renderMode == kParticleRenderStretched)
            for (size_t i = 0; i < n; ++i)
            {
                const Vector3f v = particles.velocity[i] + particles.moduleVelocity[i];
                const float sq = SqrMagnitude(v);
                // Nearly still particles have no usable direction, and the division below would
                // blow up. The negated test skips NaN as well.
                if (!(sq > 0.00001f))
                    continue;
                // The streak reaches back against the motion. At speed 4 with velocityScale 0.5,
                // lengthScale 2 and size 1, the factor is 0.5 + 2 / 4 = 1, so the tail lies 4
                // units behind.
                const Vector3f tail =
                    particles.position[i] - v * (info.velocityScale + info.lengthScale * particles.size[i] / std::sqrt(sq));
                lo = Min(lo, tail);
                hi = Max(hi, tail);
            }
    }
    // Size curves multiply the margin by their largest value: a start size of 2 gives 1.42, and a
    // size curve peaking at 0.5 halves that to 0.71.
    float margin = m_InitialModule.startSize.GetScalarRange().second * 0.71f;
    if (m_SizeModule->GetEnabled())
        margin *= m_SizeModule->curve.GetScalarRange().second;
    if (m_SizeBySpeedModule->GetEnabled())
        margin *= m_SizeBySpeedModule->curve.GetScalarRange().second;
    margin = margin > 0.0f ? margin : 0.0f; // NaN too
    st.boundsMin = lo - Vector3f(margin, margin, margin);
    st.boundsMax = hi + Vector3f(margin, margin, margin);
}

// Completes the update that PrepareForUpdate began. Queued requests go first, while the
// sub-emitter tables they were made from still exist. The secondary particles are merged before
// the bounds are handed over.
void ParticleSystem::UpdateFinished()
{
    ParticleSystemRunState& st = *m_State;
    if (st.subEmitRequestCount > 0)
        ProcessSubEmitRequests();
    FreeSubEmitterTables();
    FreeCollisionPlanes();
    ExternalForcesModule::FreeWindSources(st);
    MergeSecondaryParticles();
    const ParticleRendererHooks* hooks = Service<const ParticleRendererHooks>::Get();
    if (hooks != nullptr && hooks->handBounds != nullptr)
        hooks->handBounds(*this);
}

void ParticleSystem::MergeSecondaryParticles()
{
    const size_t extra = m_SecondaryParticles.GetParticleCount();
    if (extra == 0)
        return;
    const size_t c = m_Particles.GetParticleCount();
    // Grown first so that the append at the old count c has room. The flags describe the main
    // array, whose optional columns decide what is copied.
    m_Particles.Resize(c + extra);
    m_Particles.AppendFrom(m_SecondaryParticles, c, m_Particles.hasRotationAxis, m_Particles.emitAccumulatorCount > 0);
    // Emptied at once, so a second call in the same update adds nothing twice.
    m_SecondaryParticles.Resize(0);
}

void ParticleSystem::EnsureRotationSpeed()
{
    // Both arrays get the column, so particles emitted into the secondary one already have it when
    // they are merged. An existing column is left alone and keeps its values.
    if (!m_Particles.hasRotationSpeed)
        m_Particles.EnsureRotationSpeed();
    if (!m_SecondaryParticles.hasRotationSpeed)
        m_SecondaryParticles.EnsureRotationSpeed();
}

void ParticleSystem::EnsureRotationAxis()
{
    if (!m_Particles.hasRotationAxis)
        m_Particles.EnsureRotationAxis();
    if (!m_SecondaryParticles.hasRotationAxis)
        m_SecondaryParticles.EnsureRotationAxis();
}

// Fills the drawn colours and sizes for [first, end) without changing the particles. The stored
// values are copied first, and the enabled modules then work on the copies in turn, so calling it
// again starts from the same base.
void ParticleSystem::UpdateRenderValues(const ParticleArrays& particles, ParticleRenderValues& values, size_t first,
                                        size_t end) const
{
    for (size_t i = first; i < end; ++i)
    {
        values.color[i] = particles.color[i];
        values.size[i] = particles.size[i];
    }
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(particles, values.color, first, end);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(particles, values.color, first, end);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(particles, values.size, first, end);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(particles, values.size, first, end);
    if (m_UVModule->GetEnabled())
    {
        if (values.sheetFrame == nullptr)
        {
            values.AllocateSheetFrames();
            // New frame storage is cleared up to first, because the module writes from there to
            // end. When the module is off, frames from an earlier use are reset to 0 in the range.
            std::fill(values.sheetFrame, values.sheetFrame + first, 0.0f);
        }
        m_UVModule->Update(particles, values.sheetFrame, first, end);
    }
    else if (values.sheetFrame != nullptr)
        std::fill(values.sheetFrame + first, values.sheetFrame + end, 0.0f);
}
