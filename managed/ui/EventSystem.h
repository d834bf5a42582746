#pragma once
// EventSystem: the script component that turns input into UI events. Once a
// frame the one active event system ticks its input modules, picks the one
// in charge and lets it process the frame. It owns the current selection,
// raycasts a pointer through every registered raycaster and sorts the hits
// into the one order the modules consider them in.
#include "managed/ui/EventData.h"

namespace VeltoEngine::UI
{
struct EventSystem : UIComponentBase
{
    ambrel::List* m_InputModules; // List`1 of InputModuleBase
    InputModuleBase* m_ActiveInputModule;
    GameObject* m_InitialSelection;
    bool m_NavigationEventsEnabled;
    int32_t m_DragThresholdPixels;
    GameObject* m_CurrentSelection;
    bool m_IsChangingSelection;
    UIEventData* m_SharedEventData;

    static EventSystem* s_ActiveSystem;

    void Ctor();
    static EventSystem* get_activeSystem() { return s_ActiveSystem; }
    static void set_activeSystem(EventSystem* value) { s_ActiveSystem = value; }
    GameObject* get_initialSelection() { return m_InitialSelection; }
    void set_initialSelection(GameObject* value) { m_InitialSelection = value; }
    bool get_navigationEventsEnabled() { return m_NavigationEventsEnabled; }
    void set_navigationEventsEnabled(bool value) { m_NavigationEventsEnabled = value; }
    int32_t get_dragThresholdPixels() { return m_DragThresholdPixels; }
    void set_dragThresholdPixels(int32_t value) { m_DragThresholdPixels = value; }
    GameObject* get_currentSelection() { return m_CurrentSelection; }
    InputModuleBase* get_activeInputModule() { return m_ActiveInputModule; }
    bool get_isChangingSelection() { return m_IsChangingSelection; }
    // Deprecated: always null.
    GameObject* get_lastSelectedGameObject() { return nullptr; }
    UIEventData* get_sharedEventData();

    void RefreshInputModules();
    void SetSelection(GameObject* target, UIEventData* record);
    void SetSelection(GameObject* target) { SetSelection(target, get_sharedEventData()); }
    void RaycastAll(PointerEventRecord* record, ambrel::List* hits);
    bool IsPointerOverObject(int32_t pointerKey);
    bool IsPointerOverObject() { return IsPointerOverObject(-1); }

    // A strict weak ordering of hits, safe with NaN and infinities: negative
    // when a comes first, 0 only for hits that order alike.
    static int32_t CompareRaycastHits(const RaycastHitInfo& a, const RaycastHitInfo& b);

    void OnEnable();
    void OnDisable();
    void Update();
    String* ToString();

    void TickInputModules();
    void SwitchInputModule(InputModuleBase* module);
};
} // namespace VeltoEngine::UI
