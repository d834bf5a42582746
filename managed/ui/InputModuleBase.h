#pragma once
// InputModuleBase: a script component on an event system's game object that
// turns one kind of input into UI events. This holds the operations the
// event system calls on every module, with the base behaviour; the shared
// pointer processing is built on it.
#include "managed/ui/EventData.h"

namespace VeltoEngine::UI
{
struct InputModuleBase : UIComponentBase
{
    ambrel::List* m_RaycastScratch; // List`1 of RaycastHitInfo
    NavigationEventData* m_NavigationData;
    EventSystem* m_EventSystem;
    UIEventData* m_PlainData;

    void Ctor();
    EventSystem* get_eventSystem() { return m_EventSystem; }
    // ProcessFrame is abstract.
    bool IsPointerOverObject(int32_t pointerKey);
    bool WantsActivation() { return get_isActiveAndEnabled(); }
    void OnModuleDeactivated() {}
    void OnModuleActivated() {}
    void TickModule() {}
    bool IsSupportedOnDevice() { return true; }
    void OnEnable();
    void OnDisable();

    // The overrides on the object's class.
    static void CallProcessFrame(InputModuleBase* self);
    static bool CallIsPointerOverObject(InputModuleBase* self, int32_t pointerKey);
    static bool CallWantsActivation(InputModuleBase* self);
    static void CallOnModuleDeactivated(InputModuleBase* self);
    static void CallOnModuleActivated(InputModuleBase* self);
    static void CallTickModule(InputModuleBase* self);
    static bool CallIsSupportedOnDevice(InputModuleBase* self);
    static String* CallToString(InputModuleBase* self);
};
} // namespace VeltoEngine::UI
