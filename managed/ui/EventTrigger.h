#pragma once
// EventTrigger: a script component that handles every UI event kind and
// forwards each event to the persistent events its entries configure for
// that kind, so an object reacts to pointer, drag, selection and navigation
// events without a handler component of its own.
#include "managed/engine-api/Events.h"
#include "managed/ui/EventDispatch.h"

namespace VeltoEngine::UI
{
// Stored in scenes: not the order of the handler kinds.
enum class TriggerKind : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    PotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

// A persistent event with one UIEventData argument.
struct TriggerCallbackEvent : Events::PersistentEventN
{
    static TriggerCallbackEvent* New();
};

struct TriggerEntry : Object
{
    TriggerKind m_Kind;
    TriggerCallbackEvent* m_Callback;

    // Pointer click, and a new callback event.
    void Ctor();
    TriggerKind get_kind() { return m_Kind; }
    void set_kind(TriggerKind value) { m_Kind = value; }
    TriggerCallbackEvent* get_callback() { return m_Callback; }
    void set_callback(TriggerCallbackEvent* value) { m_Callback = value; }
};

struct EventTrigger : MonoBehaviour
{
    ambrel::List* m_Triggers; // List`1 of TriggerEntry, null until first read

    ambrel::List* get_triggers();
    void set_triggers(ambrel::List* value) { m_Triggers = value; }
    // Every entry of the kind fires, in list order; the count is read once.
    void Forward(TriggerKind kind, UIEventData* record);

    void HandlePointerEnter(PointerEventRecord* r) { Forward(TriggerKind::PointerEnter, r); }
    void HandlePointerExit(PointerEventRecord* r) { Forward(TriggerKind::PointerExit, r); }
    void HandlePointerDown(PointerEventRecord* r) { Forward(TriggerKind::PointerDown, r); }
    void HandlePointerUp(PointerEventRecord* r) { Forward(TriggerKind::PointerUp, r); }
    void HandlePointerClick(PointerEventRecord* r) { Forward(TriggerKind::PointerClick, r); }
    void HandlePotentialDrag(PointerEventRecord* r) { Forward(TriggerKind::PotentialDrag, r); }
    void HandleBeginDrag(PointerEventRecord* r) { Forward(TriggerKind::BeginDrag, r); }
    void HandleDrag(PointerEventRecord* r) { Forward(TriggerKind::Drag, r); }
    void HandleEndDrag(PointerEventRecord* r) { Forward(TriggerKind::EndDrag, r); }
    void HandleDrop(PointerEventRecord* r) { Forward(TriggerKind::Drop, r); }
    void HandleScroll(PointerEventRecord* r) { Forward(TriggerKind::Scroll, r); }
    void HandleUpdateSelected(UIEventData* r) { Forward(TriggerKind::UpdateSelected, r); }
    void HandleSelect(UIEventData* r) { Forward(TriggerKind::Select, r); }
    void HandleDeselect(UIEventData* r) { Forward(TriggerKind::Deselect, r); }
    void HandleMove(NavigationEventData* r) { Forward(TriggerKind::Move, r); }
    void HandleSubmit(UIEventData* r) { Forward(TriggerKind::Submit, r); }
    void HandleCancel(UIEventData* r) { Forward(TriggerKind::Cancel, r); }
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::TriggerKind, "VeltoEngine.UI", "TriggerKind")
AMBREL_MANAGED_NAME(VeltoEngine::UI::TriggerCallbackEvent, "VeltoEngine.UI", "TriggerCallbackEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::TriggerEntry, "VeltoEngine.UI", "TriggerEntry")
AMBREL_MANAGED_NAME(VeltoEngine::UI::EventTrigger, "VeltoEngine.UI", "EventTrigger")
