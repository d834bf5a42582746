#pragma once
// Button: the simplest selectable control. A click with the primary pointer
// button, or a submit from the keyboard or a controller, invokes its click
// event; a submit also shows the pressed look for one fade and then the
// button's current look again.
#include "managed/engine-api/Events.h"
#include "managed/ui/Selectable.h"

namespace VeltoEngine::UI
{
// The click event: a persistent event without arguments.
struct ButtonClickEvent : Events::PersistentEvent
{
    static ButtonClickEvent* New();
};

struct Button : Selectable
{
    ButtonClickEvent* m_OnClick;

    void Ctor();
    ButtonClickEvent* get_onClick() { return m_OnClick; }
    void set_onClick(ButtonClickEvent* value) { m_OnClick = value; }

    // Invokes the click event when the button is operational and interactable.
    void Activate();
    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventData* record);
    // Waits the fade duration on unscaled time, then shows the current look.
    ambrel::Iterator FinishSubmitFade();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ButtonClickEvent, "VeltoEngine.UI", "ButtonClickEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Button, "VeltoEngine.UI", "Button")
