#pragma once
// RaycasterBase: a script component that says which objects lie under a
// screen position, and in what order within itself; every enabled one is
// listed in RaycasterRegistry, in the order of registration. The physics
// raycasters and the graphic raycaster derive from it.
#include "managed/ui/EventData.h"

namespace VeltoEngine::UI
{
struct RaycasterBase : UIComponentBase
{
    static constexpr int32_t kLowestPriority = -2147483647 - 1;

    // CastPointer and raycastCamera are abstract: the derived class says.
    int32_t get_legacyPriority() { return 0; }
    int32_t get_sortOrderPriority() { return kLowestPriority; }
    int32_t get_renderOrderPriority() { return kLowestPriority; }
    void OnEnable();
    void OnDisable();
    String* ToString();

    // The overrides on the object's class.
    static void CallCastPointer(RaycasterBase* self, PointerEventRecord* record, ambrel::List* hits);
    static Camera* CallRaycastCamera(RaycasterBase* self);
    static int32_t CallSortOrderPriority(RaycasterBase* self);
    static int32_t CallRenderOrderPriority(RaycasterBase* self);
};

struct RaycasterRegistry
{
    // Appends when not yet listed.
    static void Add(RaycasterBase* raycaster);
    static void Remove(RaycasterBase* raycaster);
    // The list itself (List`1 of RaycasterBase), not a copy.
    static ambrel::List* All();
};
} // namespace VeltoEngine::UI
