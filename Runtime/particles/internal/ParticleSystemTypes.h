#pragma once
// The serialized main settings of a particle system and its run-time state
// (never serialized), with the per-frame tables the state holds from a
// system's preparation to its completion in the same frame.
#include <cstdint>

#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"

class ParticleSystem;

struct ParticleSystemMainSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0; // 0: every seeding takes the next global seed
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true; // particles live in the component's space

    void CheckConsistency();
};

// The two-float record the emission module reads and writes.
struct EmissionAccumulator
{
    float spacing = 0.0f; // 1 / the last amount (1 below 0.0001)
    float carry = 0.0f;   // the fractional particle left over, in [0, 1)
};

// One emission of the closed-form mode.
struct EmissionRecord
{
    float time;      // cycle time at the end of the emitting step
    float elapsed;   // seconds since that step
    float offset;    // the carry after the step, in spacings
    float spacing;   // seconds between two rate-emitted particles
    int32_t count;
    uint64_t rateCount; // the first rateCount particles are rate-emitted
};

// A sub-emission a parent running in a job queues for the main thread.
struct SubEmitRequest
{
    EmissionAccumulator accumulator;
    Vector3f position; // world space
    Vector3f velocity; // world space
    int32_t kind;      // 0 birth, 1 collision, 2 death
    int32_t index;     // within its kind
    int32_t totalCount;
    int32_t rateCount;
    float deltaTime;
    float time;
    float elapsed;
};
static_assert(sizeof(SubEmitRequest) == 60, "a request is 60 bytes");

struct SubEmitterSnapshot;
struct ParticleCollisionPlane;

// A scene wind source as the external-force module reads it this frame.
struct ParticleWindEntry
{
    Vector3f position;
    Vector3f direction;
    int32_t mode; // 0 directional, 1 spherical
    float radius;
    float strength;
};
static_assert(sizeof(ParticleWindEntry) == 36, "a wind entry is 36 bytes");

template <class T> struct ParticleFrameTable
{
    T* data = nullptr;
    int32_t count = 0;
};

struct ParticleSystemRunState
{
    float timeToSimulate = 0.0f;
    float delayLeft = 0.0f;
    bool playing = false;
    bool restartOnPlay = true;
    bool stopEmitting = false;
    int64_t rayBudget = 0;
    int64_t rayCursor = 0;
    bool isSubEmitter = false;
    bool deferSubEmission = false;
    bool proceduralSupported = true;
    bool proceduralBlocked = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f worldScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float time = 0.0f;
    ParticleFrameTable<SubEmitterSnapshot> birthSubEmitters;
    ParticleFrameTable<SubEmitterSnapshot> collisionSubEmitters;
    ParticleFrameTable<SubEmitterSnapshot> deathSubEmitters;
    ParticleFrameTable<ParticleWindEntry> windSources;
    ParticleFrameTable<ParticleCollisionPlane> collisionPlanes;
    SubEmitRequest* subEmitRequests = nullptr;
    int32_t subEmitRequestCount = 0;
    int32_t subEmitRequestCapacity = 0;
    dynamic_array<EmissionRecord> emissionRecords;
    EmissionAccumulator emissionAccumulator;

    ParticleSystemRunState() : emissionRecords(kMemDynamicArray)
    {
        localToWorld.MakeIdentity();
        worldToLocal.MakeIdentity();
    }
};
