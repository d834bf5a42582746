#pragma once
// The start values of new particles (lifetime, speed, colour, size,
// rotation), the gravity modifier, the share of the emitter's velocity that
// particles inherit and the particle budget. Always on: every transfer
// writes it as enabled, and the step runs it first without looking.
#include <cstdint>

#include "core/base/Service.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Random.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleModule.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

// The 3D physics gravity when a physics module provides one, through
// Service<const ParticleGravitySource>: the particles' registration fills it
// with the physics module's; unset or without physics, particles fall with
// (0, -9.81, 0).
struct ParticleGravitySource
{
    bool (*gravity)(Vector3f& gravity);
};
// The missing-physics warning is shown once per process; tests show it again.
void ResetParticleGravityWarningForTests();

class InitialModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(InitialModule)
public:
    InitialModule() : ParticleSystemModule(true) { InitRandomState(random, 0); }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
    RandomState random;

    void CheckConsistency();
    void ResetSeed(const ParticleSystemMainSettings& settings);
    Vector3f GetGravity(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state) const;
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt) const;
    void InitNewParticles(const ParticleSystemMainSettings& settings, ParticleArrays& particles,
                          const Matrix4x4f& emitterMatrix, size_t first, float emissionTime);
    void SpawnFromRecord(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                         ParticleArrays& particles, const EmissionRecord& record);
    // The budget as an unsigned count.
    uint32_t GetBudget() const { return maxNumParticles > 0 ? static_cast<uint32_t>(maxNumParticles) : 0u; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        m_Enabled = true;
        TransferBase(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        m_Enabled = true;
    }

private:
    // Start values of slot i from the four draws already taken.
    void WriteStartValues(const ParticleSystemMainSettings& settings, ParticleArrays& particles, size_t i,
                          const Matrix4x4f& emitterMatrix, float t, uint32_t weight, float sizeFactor,
                          float lifetime, float rotationFactor, const OptimizedMinMaxGradient& colors);
};

// The seed of the start-speed draw.
constexpr uint32_t kStartSpeedSeedOffset = 0u - 1767223837u;
