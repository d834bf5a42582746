#pragma once
// The project's 2D physics settings (gravity, default material, solver
// iterations and tunables, query options, the layer collision matrix) and the
// shared friction and bounciness asset. Main thread only.
#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>

class PhysicsMaterial2D : public NamedObject
{
    VELTO_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, kClassPhysicsMaterial2D, "PhysicsMaterial2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;
    void Reset() override;
    void CheckConsistency() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Friction, "friction");
        transfer.Transfer(m_Bounciness, "bounciness");
    }

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    // Clamped to [0, 1e5]; the colliders using the material take the value
    // over on their existing fixtures at once.
    void SetFriction(float friction);
    void SetBounciness(float bounciness);

private:
    float m_Friction;
    float m_Bounciness;
};

enum : int
{
    kPhysics2DLayerCount = 32,
};

class Physics2DSettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, kClassPhysics2DSettings, "Physics2DSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);
    ~Physics2DSettings() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Creates and destroys the 2D world with the class.
    static void InitializeClass();
    static void CleanupClass();

    // Version 2. Version 1 stored the query flags under their old names.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void ApplySolverSettings() const;
    void ApplyGravity() const;
    void SetGravity(const Vector2f& gravity);
    // Whether layers layer1 and layer2 never collide; a layer outside 0..31
    // logs an error and answers false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection; // degrees
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed; // degrees
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance; // degrees
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    // Entry i: the layers that layer i collides with. Data may hold any
    // number of entries; missing ones collide with every layer.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The manager in global slot 16, or null.
Physics2DSettings* GetPhysics2DSettings();
// The velocity threshold every new fixture takes (1 when there are no settings).
float GetPhysics2DVelocityThreshold();

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    bool readOldQueryFlags = false;
    if constexpr (requires { transfer.IsStoredVersion(1); })
        readOldQueryFlags = transfer.IsStoredVersion(1);
    if (readOldQueryFlags)
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}
