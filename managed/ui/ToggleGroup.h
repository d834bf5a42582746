#pragma once
// ToggleGroup: makes its member toggles mutually exclusive. Toggles register
// themselves while they are enabled, in that order; switching one on
// switches every other member off, and unless the group allows all off, the
// last member that is on cannot be switched off.
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
struct Toggle;
struct ActiveToggleSequence;

struct ToggleGroup : UIComponentBase
{
    // Serialized.
    bool m_AllowAllOff;
    // Run-time.
    ambrel::List* m_Members; // List`1 of Toggle, in registration order

    void Ctor();

    bool get_allowAllOff() { return m_AllowAllOff; }
    void set_allowAllOff(bool value) { m_AllowAllOff = value; }

    // Once per toggle.
    void AddMember(Toggle* toggle);
    void RemoveMember(Toggle* toggle);
    // The toggle went on: every other member goes off, in list order. A
    // toggle that is not a member raises ArgumentException and changes
    // nothing.
    void NotifyOn(Toggle* toggle);
    void CheckMember(Toggle* toggle);
    bool AnyToggleOn();
    // An IEnumerable of the members that are on when it is enumerated.
    ActiveToggleSequence* ActiveToggles();
    // Every member off, even where all off is not allowed.
    void SwitchAllOff();

private:
    int32_t IndexOf(Toggle* toggle);
};

// The sequence ActiveToggles returns: each enumeration walks the members as
// they are then.
struct ActiveToggleSequence : Object
{
    Ref<ToggleGroup> m_Group;

    ambrel::Iterator GetEnumerator();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ToggleGroup, "VeltoEngine.UI", "ToggleGroup")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ActiveToggleSequence, "VeltoEngine.UI", "ActiveToggleSequence")
