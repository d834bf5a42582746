#pragma once
// The stored settings of the collision module and the sub-emitter module,
// and the sub-emitter lookups the simulation asks for.
#include <cstdint>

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

    void CheckConsistency();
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
