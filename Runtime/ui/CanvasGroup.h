#pragma once
// The canvas group (class 225): fades and gates a UI subtree. Its alpha
// multiplies into every canvas renderer below it; interactable and
// blocks-raycasts are read by the managed event code. A group may cut the
// inheritance from the groups above it. Main thread.
#include "Runtime/objects/Behaviour.h"

#include <cstdint>

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    VELTO_OBJECT_CLASS(CanvasGroup, Behaviour, kClassCanvasGroup, "CanvasGroup", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasGroup() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    // After the behaviour part: "m_Alpha" float (meta flags 0x800), three
    // bools, aligned to 4.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Alpha, "m_Alpha", 0x800);
        transfer.Transfer(m_Interactable, "m_Interactable");
        transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
        transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
        transfer.Align();
    }

    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    void SetInteractable(bool value);
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool value);
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // Sends "OnCanvasGroupChanged" through the hierarchy while active.
    void NotifyChanged();

private:
    float m_Alpha;
    bool m_Interactable;
    bool m_BlocksRaycasts;
    bool m_IgnoreParentGroups;
};

// The inherited group alpha: the product of the enabled groups from start
// upward, stop not visited (to the top when null), times outer; a group that
// ignores its parents ends the walk and drops outer.
float GetGroupAlpha(Transform* start, Transform* stop, float outer);
} // namespace UI
