/*
 * Gives new particles their start values and opens each step by applying gravity and clearing the
 * per-step sums that other modules add to. Particles come in by two routes: InitNewParticles fills
 * slots that already exist, while SpawnFromRecord appends particles one at a time with the age
 * they have already reached. Both draw from the module's generator, which ResetSeed restarts, and
 * share WriteStartValues. Since spawning advances that generator, the order of spawn calls is part
 * of a seeded result.
 */
#include "Runtime/particles/internal/InitialModule.h"

#include <algorithm>
#include <atomic>

#include "core/log/LogAssert.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleSharedOps.h"

namespace
{
// Shared by every system, whose updates may run on several workers at once.
std::atomic<bool> gGravityWarningShown{false};

const char kNoPhysicsGravity[] =
    "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for "
    "gravity. Disable stripping in Player Settings to fix this.";
} // namespace

void ResetParticleGravityWarningForTests()
{
    gGravityWarningShown.store(false);
}

void InitialModule::CheckConsistency()
{
    // This bounds the scalar; the spawn methods still guard against a tiny evaluated lifetime
    // themselves.
    startLifetime.scalar = std::clamp(startLifetime.scalar, 0.05f, 100000.0f);
    if (!(startLifetime.scalar >= 0.05f))
        startLifetime.scalar = 0.05f; // NaN
    startLifetime.BuildCurves();
    if (!(startSize.scalar >= 0.0f))
        startSize.scalar = 0.0f;
    startSize.BuildCurves();
    maxNumParticles = std::max(maxNumParticles, 0);
}

void InitialModule::ResetSeed(const ParticleSystemMainSettings& settings)
{
    // A seed of 0 asks for an automatic one; another value restarts the same sequence on each
    // reset.
    const uint32_t seed = settings.randomSeed != 0 ? settings.randomSeed : NextAutoRandomSeed();
    InitRandomState(random, seed);
}

Vector3f InitialModule::GetGravity(const ParticleSystemMainSettings& settings,
                                   const ParticleSystemRunState& state) const
{
    Vector3f g(0.0f, -9.81f, 0.0f);
    const ParticleGravitySource* source = Service<const ParticleGravitySource>::Get();
    if (source == nullptr || !source->gravity(g))
    {
        // Set again because a source that reports failure may already have written to g.
        g = Vector3f(0.0f, -9.81f, 0.0f);
        // The modifier is tested first, so a system without gravity does not use up the single
        // warning. The exchange lets just one of several workers see false.
        if (gravityModifier != 0.0f && !gGravityWarningShown.exchange(true))
            WarningString(kNoPhysicsGravity);
    }
    g *= gravityModifier;
    if (settings.moveWithTransform)
        g = state.worldToLocal.MultiplyVector3(g);
    return g;
}

void InitialModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                           ParticleArrays& particles, size_t first, size_t end, float dt) const
{
    const Vector3f g = GetGravity(settings, state) * dt;
    // Skips velocity changes of 0.0001 or less. With 9.81 and a step of 0.02 s the change is
    // 0.196, well above that.
    if (SqrMagnitude(g) > 1e-8f)
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += g;
    // Velocity and rotation modules add to these values, so they must be cleared before those
    // modules run; otherwise each step would pile onto the last.
    for (size_t i = first; i < end; ++i)
        particles.moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (particles.hasRotationSpeed)
        std::fill(particles.rotationSpeed.begin() + first, particles.rotationSpeed.begin() + end, 0.0f);
}

void InitialModule::WriteStartValues(const ParticleSystemMainSettings&, ParticleArrays& particles, size_t i,
                                     const Matrix4x4f& emitterMatrix, float t, uint32_t weight, float sizeFactor,
                                     float lifetime, float rotationFactor, const OptimizedMinMaxGradient& colors)
{
    // Only the gradient time is clamped; the curves receive t as it is.
    particles.color[i] = startColor.EvaluateOptimized(colors, GradientTime(std::clamp(t, 0.0f, 1.0f)), weight);
    particles.size[i] = std::max(startSize.Evaluate(t, sizeFactor), 0.0f);
    particles.rotation[i] = startRotation.Evaluate(t, rotationFactor);
    particles.position[i] = emitterMatrix.GetPosition();
    // This is the emitter's forward axis as a start direction; startSpeed is not applied here.
    particles.velocity[i] = emitterMatrix.GetAxisZ();
    particles.moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (particles.hasRotationSpeed)
        particles.rotationSpeed[i] = 0.0f;
    if (particles.hasRotationAxis)
        particles.rotationAxis[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.emitAccumulatorCount; ++k)
        particles.emitAccumulators[k][i] = 0.0f;
    (void)lifetime;
}

void InitialModule::InitNewParticles(const ParticleSystemMainSettings& settings, ParticleArrays& particles,
                                     const Matrix4x4f& emitterMatrix, size_t first, float emissionTime)
{
    const size_t end = particles.GetParticleCount();
    if (first >= end)
        return;
    OptimizedMinMaxGradient colors;
    startColor.InitializeOptimized(colors);
    // Position in the system's cycle, shared by the whole batch: 2.5 s into a 5 s system gives
    // 0.5.
    const float t = emissionTime / settings.lengthInSec;
    for (size_t i = first; i < end; ++i)
    {
        // The draws go weight, size, lifetime, rotation, then the particle's seed. Reordering
        // them, or adding one between, changes the look of every seeded system.
        const uint32_t weight = RandomByte(random);
        const float sizeFactor = RandomFloat(random);
        const float lifetimeFactor = RandomFloat(random);
        const float rotationFactor = RandomFloat(random);
        const float lifetime = startLifetime.Evaluate(t, lifetimeFactor);
        WriteStartValues(settings, particles, i, emitterMatrix, t, weight, sizeFactor, lifetime, rotationFactor,
                         colors);
        particles.agePercent[i] = 0.0f;
        // The fallback equals 1 / 0.00001, so a zero or NaN lifetime still gives a finite rate.
        particles.invStartLifetime[i] = lifetime > 0.00001f ? 1.0f / lifetime : 100000.0f;
        particles.randomSeed[i] = RandomNext(random);
    }
}

void InitialModule::SpawnFromRecord(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                                    ParticleArrays& particles, const EmissionRecord& record)
{
    Matrix4x4f emitter;
    // In local simulation the emitter itself is the origin.
    if (settings.moveWithTransform)
        emitter.MakeIdentity();
    else
        emitter = state.localToWorld;
    OptimizedMinMaxGradient colors;
    startColor.InitializeOptimized(colors);
    const float t = record.time / settings.lengthInSec;
    for (int32_t i = 0; i < record.count; ++i)
    {
        const uint32_t weight = RandomByte(random);
        const float sizeFactor = RandomFloat(random);
        const float lifetimeFactor = RandomFloat(random);
        const float rotationFactor = RandomFloat(random);
        const float lifetime = std::max(startLifetime.Evaluate(t, lifetimeFactor), 0.0f);
        // Rate particles are spread over the step, and burst particles after them share one age.
        // With elapsed 0.1, offset 0.5 and spacing 0.02, particle 2 is 0.1 + 2.5 * 0.02 = 0.15 s
        // old.
        const float age = static_cast<uint64_t>(i) < record.rateCount
                              ? record.elapsed + (static_cast<float>(i) + record.offset) * record.spacing
                              : record.elapsed;
        const float remaining = lifetime - age;
        // A particle that has outlived its lifetime takes no slot. It has used four draws but not
        // the seed draw, so later particles depend on this test staying where it is.
        if (!(remaining > 0.0f))
            continue;
        const size_t slot = particles.GetParticleCount();
        particles.Resize(slot + 1);
        WriteStartValues(settings, particles, slot, emitter, t, weight, sizeFactor, lifetime, rotationFactor, colors);
        // With lifetime 2 and age 0.5, 1.5 remains, which gives 25 percent.
        particles.agePercent[slot] = (1.0f - remaining / lifetime) * 100.0f;
        particles.invStartLifetime[slot] = 1.0f / lifetime;
        particles.randomSeed[slot] = RandomNext(random);
    }
}
