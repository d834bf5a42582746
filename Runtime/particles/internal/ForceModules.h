#pragma once
// The modules that change velocities during a step: the velocity limit with
// frame-rate independent damping, the force over life (per particle or per
// frame, with its closed form and displacement bounds) and the scene's wind.
#include <cstdint>

#include "core/base/Service.h"
#include "core/math/Random.h"
#include "Runtime/particles/internal/ParticleCurves.h"
#include "Runtime/particles/internal/ParticleModule.h"
#include "Runtime/particles/internal/ParticleSystemTypes.h"

enum : uint32_t
{
    kClampVelocityRandomOffset = 322376503u,
    kForceRandomOffset = 306581307u,
};

class ClampVelocityModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ClampVelocityModule)
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}
    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;

    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt) const;
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
};

class ForceModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ForceModule)
public:
    ForceModule() : ParticleSystemModule(false) { InitRandomState(random, 0); }
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    RandomState random; // per frame; never reseeded

    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt);
    void ApplyClosedForm(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                         ParticleArrays& particles) const;
    void GetDisplacementBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& emitterMatrix, float timeSpan) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

struct ParticleWindSourceInfo
{
    Vector3f position;
    Vector3f direction; // the source's forward axis, scaled
    int32_t mode;       // 0 directional, 1 spherical
    float radius;
    float mainStrength;
    float pulseMagnitude;
    float pulseFrequency;
};
// The scene's wind sources, through Service<const ParticleWindSources>: the
// particles' registration fills it with the wind zones tree wind reads;
// unset, the list is empty. Main thread.
struct ParticleWindSources
{
    int (*enumerate)(ParticleWindSourceInfo* out, int capacity);
};

class ExternalForcesModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(ExternalForcesModule)
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    float multiplier = 1.0f;

    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRunState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt) const;
    static void CollectWindSources(ParticleSystemRunState& state);
    static void FreeWindSources(ParticleSystemRunState& state);
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};
