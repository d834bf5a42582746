/*
 * Holds the tunables of the 2D world and the friction and bounciness of a shared material, and
 * pushes them into Box2D. Out-of-range values are clamped in the material setters and in
 * CheckConsistency. PostLoad copies the solver values into Box2D's process-wide variables and the
 * gravity into the live world. InitializeClass and CleanupClass tie the lifetime of the manager
 * and the world to the settings class. Other code reaches the current instance through
 * GetPhysics2DSettings and must cope with null.
 */
#include "Runtime/physics/Physics2DSettings.h"

#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <algorithm>
#include <box2d/box2d.h>
#include <cmath>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

float Clamp(float value, float low, float high)
{
    // A NaN takes the lower bound.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Anything below 1 becomes 1, so a step runs at least one iteration: -5 and 0 give 1, 8 stays 8.
int RepairIterations(int value)
{
    return value >= 2 ? value : 1;
}
} // namespace

// ---- PhysicsMaterial2D -------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsMaterial2D)

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(0.4f), m_Bounciness(0.0f)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = Clamp(m_Friction, 0.0f, 1e5f);
    m_Bounciness = Clamp(m_Bounciness, 0.0f, 1e5f);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = Clamp(friction, 0.0f, 1e5f);
    // A Box2D fixture holds its own copy of the friction, so a changed field alone would not reach
    // existing ones.
    UpdateFixturesOfMaterial(*this);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = Clamp(bounciness, 0.0f, 1e5f);
    UpdateFixturesOfMaterial(*this);
}

// ---- Physics2DSettings -------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(Physics2DSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Physics2DSettings)

Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label)
{
    // Reset also writes Box2D's process-wide solver variables, so merely constructing a settings
    // object puts the defaults in force until PostLoad applies loaded values.
    Reset();
}

Physics2DSettings::~Physics2DSettings() = default;

void Physics2DSettings::InitializeClass()
{
    GetGlobalCallbacks().sceneUnloaded.Register(&ResetEmptyWorld);
    // The manager comes first and goes last: CleanupClass destroys the world before it.
    CreatePhysics2DManager();
    CreatePhysics2DWorld();
}

void Physics2DSettings::CleanupClass()
{
    // Unregistered first, so that a scene unload can no longer rebuild a world that is being taken
    // down.
    GetGlobalCallbacks().sceneUnloaded.Unregister(&ResetEmptyWorld);
    DestroyPhysics2DWorld();
    DestroyPhysics2DManager();
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // Cleared first because resize_initialized fills only the entries it adds; without this, a row
    // changed earlier would survive the reset.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kPhysics2DLayerCount, 0xFFFFFFFFu);
    ApplySolverSettings();
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_VelocityIterations = RepairIterations(m_VelocityIterations);
    m_PositionIterations = RepairIterations(m_PositionIterations);
    // The lower bound of 1e-4 keeps these values above zero, and a NaN also ends there. Limits are
    // in the stored units, so the angular ones are still degrees.
    m_VelocityThreshold = Clamp(m_VelocityThreshold, 1e-4f, 1e6f);
    m_MaxLinearCorrection = Clamp(m_MaxLinearCorrection, 1e-4f, 1e6f);
    m_MaxAngularCorrection = Clamp(m_MaxAngularCorrection, 1e-4f, 1e6f);
    m_MaxTranslationSpeed = Clamp(m_MaxTranslationSpeed, 1e-4f, 1e6f);
    m_MaxRotationSpeed = Clamp(m_MaxRotationSpeed, 1e-4f, 1e6f);
    m_MinPenetrationForPenalty = Clamp(m_MinPenetrationForPenalty, 1e-4f, 1.0f);
    m_BaumgarteScale = Clamp(m_BaumgarteScale, 1e-4f, 1e6f);
    m_BaumgarteTimeOfImpactScale = Clamp(m_BaumgarteTimeOfImpactScale, 1e-4f, 1e6f);
    m_TimeToSleep = Clamp(m_TimeToSleep, 1e-4f, 1e6f);
    m_LinearSleepTolerance = Clamp(m_LinearSleepTolerance, 1e-4f, 1e6f);
    m_AngularSleepTolerance = Clamp(m_AngularSleepTolerance, 1e-4f, 1e6f);
    // A short stored matrix is padded so that all 32 layers can be read:
    // missing entries collide with everything.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kPhysics2DLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kPhysics2DLayerCount, 0xFFFFFFFFu);
}

void Physics2DSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    ApplyGravity();
    ApplySolverSettings();
}

void Physics2DSettings::ApplySolverSettings() const
{
    b2_polygonRadius = m_MinPenetrationForPenalty;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // Box2D works in radians while the settings keep degrees: 8 degrees become about 0.1396, and
    // 360 become about 6.2832.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // Box2D compares squared lengths, so a limit and its square must change together: 100 goes
    // with 10000.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    const float maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    b2_maxRotation = maxRotation;
    b2_maxRotationSquared = maxRotation * maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::ApplyGravity() const
{
    b2World* world = GetWorld2D();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // A sleeping body is not integrated and would hang in place under new gravity, so the dynamic
    // bodies that gravity acts on are woken. Zero gravity starts no motion, hence the early return
    // above.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
    }
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    ApplyGravity();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // The unsigned cast rejects negatives with the same test: -1 becomes 4294967295, which is
    // above 31.
    VELTO_FAIL_IF_V(static_cast<unsigned>(layer1) >= 32u || static_cast<unsigned>(layer2) >= 32u,
                    FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", 31), false);
    // Entries a stored matrix did not hold collide with everything.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignore: with row 3 at 0xFFFFFFFB, bit 2 is clear and (3, 2) answers true.
    // Only layer1's row is read, so both argument orders agree only when the matrix is symmetric.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

Physics2DSettings* GetPhysics2DSettings()
{
    return dynamic_instanceid_cast<Physics2DSettings>(GetGlobalManagerPointer(kPhysics2DSettingsSlot));
}

float GetPhysics2DVelocityThreshold()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // The fallback equals the default that Reset writes; keep the two alike.
    return settings != nullptr ? settings->m_VelocityThreshold : 1.0f;
}
