#pragma once
// How move events leave a selectable control: not at all, along one or both
// axes, or to explicitly named neighbours (only consulted in Explicit mode).
// The neighbour search itself belongs to the selectable.
#include "managed/ui/UIComponentBase.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
// Horizontal and Vertical are bits and Automatic is both; Explicit is
// tested by equality.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

struct NavigationRecord
{
    NavigationMode m_Mode;
    Ref<Selectable> m_SelectOnUp;
    Ref<Selectable> m_SelectOnDown;
    Ref<Selectable> m_SelectOnLeft;
    Ref<Selectable> m_SelectOnRight;

    NavigationMode get_mode() { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Selectable* get_selectOnUp() { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }

    // Automatic, no targets: what new selectables start with.
    static NavigationRecord get_defaultNavigation()
    {
        return NavigationRecord{NavigationMode::Automatic, nullptr, nullptr, nullptr, nullptr};
    }

    bool AllowsHorizontal() const { return m_Mode != NavigationMode::Explicit && (int32_t(m_Mode) & 1) != 0; }
    bool AllowsVertical() const { return m_Mode != NavigationMode::Explicit && (int32_t(m_Mode) & 2) != 0; }
    bool IsExplicit() const { return m_Mode == NavigationMode::Explicit; }
};
static_assert(sizeof(NavigationRecord) == 40, "mode, padding and four references");

// Field by field, the targets by engine-object equality.
bool SamePropertyValue(const NavigationRecord& a, const NavigationRecord& b);
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::NavigationMode, "VeltoEngine.UI", "NavigationMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::NavigationRecord, "VeltoEngine.UI", "NavigationRecord")
