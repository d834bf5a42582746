#pragma once
// The raycasters of the physics worlds, looking through their camera:
// PhysicsRaycaster hits 3D colliders, Physics2DRaycaster hits 2D colliders
// and carries the sorting layer and order of a sprite renderer on the hit
// object. Both leave the priorities at the lowest value, so a raycaster
// that reports a priority (a screen-overlay canvas) sorts their hits behind.
#include "managed/ui/Raycasters.h"

namespace VeltoEngine::UI
{
struct PhysicsRaycaster : RaycasterBase
{
    static constexpr int32_t kNoCameraDepth = 0xFFFFFF;

    Ref<Camera> m_CachedCamera;
    int32_t m_EventLayerMask;

    void Ctor();
    // The camera on the own game object (cached), else the main camera.
    Camera* get_raycastCamera();
    // The raycast camera's depth truncated to an integer.
    int32_t get_cameraDepth();
    int32_t get_eventLayerMask() { return m_EventLayerMask; }
    void set_eventLayerMask(int32_t value) { m_EventLayerMask = value; }
    // The camera's culling mask and the event mask; -1 without a camera.
    int32_t get_effectiveLayerMask();
    // Every 3D collider under the pointer, nearest first.
    void CastPointer(PointerEventRecord* record, ambrel::List* hits);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    void Ctor() { PhysicsRaycaster::Ctor(); }
    void CastPointer(PointerEventRecord* record, ambrel::List* hits);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::PhysicsRaycaster, "VeltoEngine.UI", "PhysicsRaycaster")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Physics2DRaycaster, "VeltoEngine.UI", "Physics2DRaycaster")
