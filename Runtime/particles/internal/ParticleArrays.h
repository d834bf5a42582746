#pragma once
// The particles of one system as a structure of arrays, with optional arrays
// (rotation axes, rotation speeds, birth-emitter accumulators) that cost
// nothing when not kept, the double buffer of collision events, and the
// per-frame render copy of colour, size and sheet position. A store is
// touched by its system's update job, else only on the main thread while no
// job of the system runs.
#include <cstdint>

#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"

// One hit of a particle, in world space.
struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t rigidbodyOrColliderInstanceID; // the collider's own when it has no rigid body
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "an event is 44 bytes");

class ParticleCollisionEventBuffer
{
public:
    ParticleCollisionEventBuffer();
    // Into the buffer being filled.
    bool Add(const ParticleCollisionEvent& event);
    // By rigidbodyOrColliderInstanceID, ascending, signed.
    void SortCurrent();
    // The other buffer is filled from now on, emptied and released first.
    void Swap();
    void Clear();
    const dynamic_array<ParticleCollisionEvent>& GetCurrent() const { return m_Buffers[m_Current]; }
    // The buffer filled before the last swap.
    const dynamic_array<ParticleCollisionEvent>& GetCollected() const { return m_Buffers[m_Current ^ 1]; }

private:
    dynamic_array<ParticleCollisionEvent> m_Buffers[2];
    int m_Current = 0;
};

enum
{
    kMaxEmitAccumulators = 2,
    // One particle with every optional array kept.
    kParticleMaxBytes = 84,
};

class ParticleArrays
{
public:
    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> moduleVelocity;
    dynamic_array<Vector3f> rotationAxis;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationSpeed;
    dynamic_array<float> size;
    dynamic_array<uint32_t> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> agePercent;
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> emitAccumulators[kMaxEmitAccumulators];
    ParticleCollisionEventBuffer collisionEvents;
    bool hasRotationAxis = false;
    bool hasRotationSpeed = false;
    bool collisionEventsEnabled = false;
    int32_t emitAccumulatorCount = 0;

    ParticleArrays();
    ParticleArrays(const ParticleArrays&) = delete;
    ParticleArrays& operator=(const ParticleArrays&) = delete;

    size_t GetParticleCount() const { return position.size(); }
    // Kept entries are unchanged; new ones are for the emission to write.
    void Resize(size_t n);
    void Reserve(size_t n);
    void Copy(size_t destination, size_t source);
    void Swap(size_t i, size_t j);
    // The source's particles behind index start (the caller has resized).
    void AppendFrom(const ParticleArrays& source, size_t start, bool copyAxis, bool copyAccumulators);
    // Every array in use becomes a view into one block of n particles, array
    // after array; the block belongs to the caller.
    void AssignExternal(uint8_t* block, size_t n);
    static size_t MaxBytesPerParticle() { return kParticleMaxBytes; }
    // The bytes one particle of this store's layout takes in AssignExternal.
    size_t BytesPerParticle() const;

    void SetEmitAccumulatorCount(int n);
    void EnsureRotationSpeed();
    void EnsureRotationAxis();
    void SetCollisionEventsEnabled(bool enabled);
    bool GetCollisionEventsEnabled() const { return collisionEventsEnabled; }
};

// The renderer's per-frame copy: colours and sizes after the render-time
// modules, and the sheet positions when the sheet module ran.
struct ParticleRenderValues
{
    uint32_t* color = nullptr;
    float* size = nullptr;
    float* sheetFrame = nullptr;
    size_t capacity = 0;

    void Clear() { *this = ParticleRenderValues(); }
    void Swap(size_t i, size_t j);
    // The sheet array the render-value pass adds: capacity entries, freed
    // by ReleaseSheetFrames (the owner of the copy calls it).
    void AllocateSheetFrames();
    void ReleaseSheetFrames();
};
