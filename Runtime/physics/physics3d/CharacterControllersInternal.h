#pragma once
// The character-controller manager of the main scene and the two callbacks
// every controller shares: which controllers collide, and the hits a moving
// controller makes, buffered for "OnControllerColliderHit". The player has
// no controller component, so nothing calls them yet. Main thread.
#include "Platform/physx/PhysX.h"
#include "core/math/Vector3.h"

#include <vector>

namespace Velto
{
class Component;
}

struct ControllerHitRecord
{
    Velto::Component* other; // the hit collider, or the other controller's component
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length;
};
static_assert(sizeof(ControllerHitRecord) == 48, "a hit record is 48 bytes");

class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    ~ControllerHitReport() override = default;
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit&) override {}
    const std::vector<ControllerHitRecord>& GetHits() const { return m_Hits; }

private:
    void Record(const physx::PxControllerHit& hit, Velto::Component* other);
    std::vector<ControllerHitRecord> m_Hits;
};

ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();

void CreateControllerManager();
void ReleaseControllerManager();
// After the scene was made again: a manager there is, is made for the new scene.
void RecreateControllerManager();
physx::PxControllerManager* GetControllerManager();
