#pragma once
// What a parent keeps of each sub-emitter for one frame: a copy of the
// target's emission settings, its start lifetime, delay and active window.
#include "Runtime/particles/internal/EmissionModule.h"

class ParticleSystem;

struct SubEmitterSnapshot
{
    EmissionData emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float cycleLength = 0.0f; // the largest float when the target loops
    ParticleSystem* system = nullptr;

    uint64_t ComputeEmission(EmissionAccumulator& accumulator, uint64_t& rateCount, const Vector3f& velocity,
                             float previousTime, float currentTime, float deltaTime, float duration) const
    {
        uint64_t total = 0;
        ::ComputeEmission(emission, accumulator, total, rateCount, velocity, previousTime, currentTime, deltaTime,
                          duration);
        return total;
    }
};

enum SubEmitterKind : int32_t
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
};
