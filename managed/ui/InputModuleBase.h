#pragma once
// InputModuleBase: a script component on an event system's game object that
// turns one kind of input into UI events. It holds the operations the event
// system calls on every module, the module's reusable records and raycast
// scratch list, and what every module shares: the first valid hit, the
// direction of a move, the common ancestor of two objects and the hover
// update that sends pointer-enter and pointer-exit.
#include "managed/ui/EventData.h"

namespace VeltoEngine::UI
{
struct InputModuleBase : UIComponentBase
{
    ambrel::List* m_RaycastScratch; // List`1 of RaycastHitInfo
    NavigationEventData* m_NavigationData;
    Ref<EventSystem> m_EventSystem;
    UIEventData* m_PlainData;

    void Ctor();
    EventSystem* get_eventSystem() { return m_EventSystem; }
    // Made on first use (a derived module's constructor may not run ours).
    ambrel::List* RaycastScratch();
    // The module's one navigation record, reset, with the move and its
    // direction.
    NavigationEventData* GetNavigationEventData(float x, float y, float deadZone);
    // The module's one plain record, reset.
    UIEventData* GetPlainEventData();
    // Abstract: the derived module says.
    using ProcessFrame = ambrel::InterfaceMethod<InputModuleBase, "ProcessFrame", void()>;
    bool IsPointerOverObject(int32_t pointerKey);
    bool WantsActivation() { return get_isActiveAndEnabled(); }
    void OnModuleDeactivated() {}
    void OnModuleActivated() {}
    void TickModule() {}
    bool IsSupportedOnDevice() { return true; }
    void OnEnable();
    void OnDisable();

    // The first hit with an object; an all-zero hit when there is none.
    static RaycastHitInfo FirstValidHit(ambrel::List* hits);
    static NavigationDirection ClassifyMoveDirection(float x, float y, float deadZone);
    static NavigationDirection ClassifyMoveDirection(float x, float y) { return ClassifyMoveDirection(x, y, 0.6f); }
    static GameObject* FindCommonAncestor(GameObject* a, GameObject* b);
    // Exit to what the pointer left, enter to what it newly entered, from the
    // objects themselves up to (not including) their common ancestor.
    void UpdateHoverTargets(PointerEventRecord* record, GameObject* newTarget);
};
} // namespace VeltoEngine::UI
