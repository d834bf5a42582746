#pragma once
// The stored settings of the collision module and the sub-emitter module,
// and the sub-emitter lookups the simulation asks for.
#include <cstdint>

#include "core/utility/ParticleCollisionVoxelCache.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializeTraits.h"
#include "Runtime/particles/internal/ParticleModule.h"

class ParticleSystem;

enum ParticleCollisionType : int32_t
{
    kCollisionPlanes = 0,
    kCollisionWorld = 1,
};

enum ParticleCollisionQuality : int32_t
{
    kCollisionQualityFull = 0,
    kCollisionQualityCached = 1,
    kCollisionQualityCachedSparse = 2,
};

// dot(normal, x) + d = 0 on the plane, normal of unit length, in the
// system's simulation space.
struct ParticleCollisionPlane
{
    Vector3f normal;
    float d;
};
static_assert(sizeof(ParticleCollisionPlane) == sizeof(VoxelCacheRecord), "a cached plane fills a cache record");

// What one collision step found for one particle.
struct ParticleCollisionRecord
{
    Vector3f normal;
    float d;          // the largest float: no collision
    int32_t flags;    // bit 0: exact hit; the rest: the collider's instance ID (-1 none, 0 a plane)
    int32_t secondID; // the collider's rigid body, or the collider itself
};
static_assert(sizeof(ParticleCollisionRecord) == 24, "a record is 24 bytes");

class CollisionModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(CollisionModule)
public:
    CollisionModule() : ParticleSystemModule(false) { collidesWith.m_Bits = 0xFFFFFFFFu; }
    enum
    {
        kMaxPlanes = 6
    };
    int32_t type = kCollisionPlanes;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    PPtr<Transform> planes[kMaxPlanes];
    // Planes found by world rays, by voxel and direction of travel; lives
    // and dies with the module. Only the system's own job touches it.
    VoxelCache cache;

    void CheckConsistency();
    // The voxel edge the cache is keyed with: stored sizes of 0, below or
    // NaN would make the cells infinite.
    float GetEffectiveVoxelSize() const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2",
                                                            "plane3", "plane4", "plane5"};
        TransferBase(transfer);
        transfer.Transfer(type, "type");
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }
};

class SubModule : public ParticleSystemModule
{
    VELTO_PARTICLE_MODULE(SubModule)
public:
    SubModule() : ParticleSystemModule(false) {}
    enum
    {
        kSlots = 6,
        kSlotsPerKind = 2
    };
    // Birth 0, birth 1, collision 0, collision 1, death 0, death 1.
    PPtr<ParticleSystem> subEmitters[kSlots];

    // The resolved systems (nulls skipped), in slot order.
    int GetSubEmitters(ParticleSystem* out[kSlots]) const;
    // Of one kind (0 birth, 1 collision, 2 death); other kinds give none.
    int GetEmitters(int kind, ParticleSystem* out[kSlotsPerKind]) const;
    int CountSubEmitters(int kind) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kSlots] = {"subEmitterBirth",     "subEmitterBirth1", "subEmitterCollision",
                                                   "subEmitterCollision1", "subEmitterDeath", "subEmitterDeath1"};
        TransferBase(transfer);
        for (int i = 0; i < kSlots; ++i)
            transfer.Transfer(subEmitters[i], kNames[i]);
    }
};
