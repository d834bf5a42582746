#pragma once
// Toggle: an on/off control. A left click or a submit flips it; it shows its
// value by fading a check-mark graphic in or out and reports every change
// through its value-changed event. In a toggle group, switching one on
// switches the others off, and unless the group allows it the last one that
// is on stays on (its event still fires, with true).
//
// A toggle is registered with its group exactly while it is enabled; a
// disabled toggle keeps its group reference and rejoins when enabled again.
#include "managed/engine-api/Events.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Selectable.h"
#include "managed/ui/ToggleGroup.h"

namespace VeltoEngine::UI
{
enum class CheckTransition : int32_t
{
    None = 0,
    Fade = 1,
};

// Raised with the toggle's new value.
struct ToggleChangedEvent : Events::PersistentEventN
{
    static ToggleChangedEvent* New();
};

struct Toggle : Selectable
{
    // Serialized.
    CheckTransition checkTransition;
    Ref<Graphic> checkGraphic;
    Ref<ToggleGroup> m_OwnerGroup;
    Ref<ToggleChangedEvent> onValueChanged;
    bool m_SwitchedOn;

    // The check mark's fade when it is not instant.
    static constexpr float kCheckFadeSeconds = 0.1f;

    void Ctor();

    ToggleGroup* get_group() { return m_OwnerGroup; }
    // Leaves the previous group, joins this one and shows the check at once.
    void set_group(ToggleGroup* value);
    bool get_isOn() { return m_SwitchedOn; }
    void set_isOn(bool value) { Assign(value, true); }

    void AssignAndSend(bool value) { Assign(value, true); }
    // Stores the value under the group's rules, shows the check and, when
    // asked, raises the event; nothing at all for the value it has.
    void Assign(bool value, bool sendCallback);
    void ShowCheck(bool instant);
    void JoinGroup(Ref<ToggleGroup> newGroup, bool setMember);
    // Flips the value of an operational, interactable toggle.
    void Flip();

    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventData* record);

    // ICanvasRebuildTarget: nothing to rebuild.
    void Rebuild(CanvasRebuildStage) {}
    void OnLayoutRebuilt() {}
    void OnGraphicRebuilt() {}
    bool IsDestroyed() { return HasBeenDestroyed(); }
    Transform* GetTransform() { return get_transform(); }

    // Hooks.
    void OnEnable();
    void OnDisable();
    void Start() { ShowCheck(true); }
    // An animation may have written the value directly: it is applied as if
    // code had set it.
    void OnDidApplyAnimationProperties();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::CheckTransition, "VeltoEngine.UI", "CheckTransition")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ToggleChangedEvent, "VeltoEngine.UI", "ToggleChangedEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Toggle, "VeltoEngine.UI", "Toggle")
