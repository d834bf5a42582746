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

    // Abstract: the derived class says.
    using CastPointer = ambrel::InterfaceMethod<RaycasterBase, "CastPointer", void(PointerEventRecord*, ambrel::List*)>;
    using get_raycastCamera = ambrel::InterfaceMethod<RaycasterBase, "get_raycastCamera", Camera*()>;
    int32_t get_legacyPriority() { return 0; }
    int32_t get_sortOrderPriority() { return kLowestPriority; }
    int32_t get_renderOrderPriority() { return kLowestPriority; }
    void OnEnable();
    void OnDisable();
    String* ToString();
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
