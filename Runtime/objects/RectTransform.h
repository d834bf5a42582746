#pragma once
// The transform of user-interface elements: a rectangle placed inside the
// father's rectangle by two anchors, a pivot, an anchored position and a size
// delta. The local x and y follow from these; a direct change of the local
// position becomes a new anchored position.
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "Runtime/objects/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    VELTO_OBJECT_CLASS(RectTransform, Transform, kClassRectTransform, "RectTransform", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    RectTransform(MemoryLabel label, ObjectCreationMode mode);
    ~RectTransform() override;

    void PostLoad(int mode) override;
    void Reset() override;
    void ContextReset() override;
    void SetMessageInterest(int mask) override;
    void Deactivate(int deactivationMode) override;

    static void InitializeClass();
    static void CleanupClass() {}

    // After the Transform part: five "Vector2f" fields (meta flags 0). Old
    // data names the anchored position "m_Position".
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AnchorMin, "m_AnchorMin");
        transfer.Transfer(m_AnchorMax, "m_AnchorMax");
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
        transfer.Transfer(m_SizeDelta, "m_SizeDelta");
        transfer.Transfer(m_Pivot, "m_Pivot");
    }

    const Rectf& GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Nothing when approximately equal; else store and update.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    Rectf CalculateRect() const;
    Vector3f CalculatePivotPosition() const;
    enum : int
    {
        kPositionUpdated = 1,
        kRectUpdated = 2,
    };
    int UpdateRectAndPosition();
    void UpdateRectTransform();
    void UpdateChildren();
    void OnTransformChanged(int mask);
    void SendReapplyDrivenProperties();

    struct ParentChangeState
    {
        Rectf rect;
        Vector3f worldPosition;
    };
    ParentChangeState CaptureBeforeParentChange();
    void RestoreAfterParentChange(const ParentChangeState& state);

private:
    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};
} // namespace UI

UI::RectTransform* CastToRectTransform(Transform* transform);
