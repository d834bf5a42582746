#pragma once
// Layout groups: components that size themselves from their children (as a
// size source) and then share their own size out among the children (as a
// child driver). LayoutGroupBase holds what every group has (padding, the
// alignment of the children's block, the list of laid-out children, the
// per-axis totals); LinearLayoutGroup lays children out in a row or column.
#include "managed/ui/LayoutRebuild.h"
#include "managed/ui/PropertySetter.h"

namespace VeltoEngine::UI
{
// Integer insets of a group: left, right, top, bottom.
struct LayoutInsets : ambrel::Object
{
    int32_t m_Left;
    int32_t m_Right;
    int32_t m_Top;
    int32_t m_Bottom;

    static LayoutInsets* New(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t get_horizontal() { return m_Left + m_Right; }
    int32_t get_vertical() { return m_Top + m_Bottom; }
};

struct LayoutGroupBase : UIComponentBase
{
    LayoutInsets* m_Insets;
    // Column = value mod 3 (left, centre, right), row = value div 3 (top,
    // middle, bottom).
    int32_t m_ChildAnchor;
    RectTransform* m_Rect; // not serialized
    Vector2 m_TotalMin;
    Vector2 m_TotalPreferred;
    Vector2 m_TotalFlexible;
    ambrel::List* m_LayoutChildren; // List`1 of RectTransform

    void Ctor();
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties();
    void OnRectTransformDimensionsChange();
    void OnTransformChildrenChanged();

    RectTransform* get_rectTransform();
    LayoutInsets* get_insets() { return m_Insets; }
    void set_insets(LayoutInsets* value);
    int32_t get_childAnchor() { return m_ChildAnchor; }
    void set_childAnchor(int32_t value);

    // ILayoutSizeSource values: the totals.
    float get_widthMin() { return m_TotalMin.x; }
    float get_widthPreferred() { return m_TotalPreferred.x; }
    float get_widthFlexible() { return m_TotalFlexible.x; }
    float get_heightMin() { return m_TotalMin.y; }
    float get_heightPreferred() { return m_TotalPreferred.y; }
    float get_heightFlexible() { return m_TotalFlexible.y; }
    int32_t get_sizePriority() { return 0; }

    // The base part of ComputeHorizontalSizes: refills the child list.
    void CollectChildren();
    void SetAxisTotals(float min, float preferred, float flexible, int32_t axis);
    float GetTotalMin(int32_t axis) { return axis == 0 ? m_TotalMin.x : m_TotalMin.y; }
    float GetTotalPreferred(int32_t axis) { return axis == 0 ? m_TotalPreferred.x : m_TotalPreferred.y; }
    float GetTotalFlexible(int32_t axis) { return axis == 0 ? m_TotalFlexible.x : m_TotalFlexible.y; }
    // The offset from the padded start that aligns a block of that size.
    float AlignedStartOffset(int32_t axis, float requiredWithoutPadding);
    // Insets the child from its parent's left (axis 0) or top (axis 1) edge.
    static void PlaceChildAlongAxis(RectTransform* child, int32_t axis, float position, float size);
    // The group's own rect size along the axis.
    float OwnSize(int32_t axis);
    int32_t InsetsAlong(int32_t axis) { return axis == 0 ? m_Insets->get_horizontal() : m_Insets->get_vertical(); }
    RectTransform* ChildAt(int32_t i) { return static_cast<RectTransform*>(ambrel::ListGet(m_LayoutChildren, i)); }

    void MarkDirty();
    // No parent, or a parent without any child driver (enabled or not).
    bool get_isOutermostGroup();

    // Property setters: store and mark dirty only on change, values by the
    // property setter's value equality, references by their own.
    template <typename T> void SetLayoutProperty(T& field, T value)
    {
        if (PropertySetter::SetValue(field, value))
            MarkDirty();
    }
    template <typename T> void SetLayoutProperty(T*& field, T* value)
    {
        if (PropertySetter::SetReference(field, value))
            MarkDirty();
    }
};

struct LinearLayoutGroup : LayoutGroupBase
{
    float m_ItemSpacing;
    bool m_ExpandChildWidth;
    bool m_ExpandChildHeight;

    void Ctor();
    float get_itemSpacing() { return m_ItemSpacing; }
    void set_itemSpacing(float value) { SetLayoutProperty(m_ItemSpacing, value); }
    bool get_expandChildWidth() { return m_ExpandChildWidth; }
    void set_expandChildWidth(bool value) { SetLayoutProperty(m_ExpandChildWidth, value); }
    bool get_expandChildHeight() { return m_ExpandChildHeight; }
    void set_expandChildHeight(bool value) { SetLayoutProperty(m_ExpandChildHeight, value); }

    void ComputeAxisTotals(int32_t axis, bool vertical);
    void PlaceChildrenAlongAxis(int32_t axis, bool vertical);
};

struct HorizontalLayoutGroup : LinearLayoutGroup
{
    void ComputeHorizontalSizes()
    {
        CollectChildren();
        ComputeAxisTotals(0, false);
    }
    void ComputeVerticalSizes() { ComputeAxisTotals(1, false); }
    void ApplyHorizontalLayout() { PlaceChildrenAlongAxis(0, false); }
    void ApplyVerticalLayout() { PlaceChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : LinearLayoutGroup
{
    void ComputeHorizontalSizes()
    {
        CollectChildren();
        ComputeAxisTotals(0, true);
    }
    void ComputeVerticalSizes() { ComputeAxisTotals(1, true); }
    void ApplyHorizontalLayout() { PlaceChildrenAlongAxis(0, true); }
    void ApplyVerticalLayout() { PlaceChildrenAlongAxis(1, true); }
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::LayoutInsets, "VeltoEngine.UI", "LayoutInsets")
AMBREL_MANAGED_NAME(VeltoEngine::UI::LayoutGroupBase, "VeltoEngine.UI", "LayoutGroupBase")
AMBREL_MANAGED_NAME(VeltoEngine::UI::LinearLayoutGroup, "VeltoEngine.UI", "LinearLayoutGroup")
AMBREL_MANAGED_NAME(VeltoEngine::UI::HorizontalLayoutGroup, "VeltoEngine.UI", "HorizontalLayoutGroup")
AMBREL_MANAGED_NAME(VeltoEngine::UI::VerticalLayoutGroup, "VeltoEngine.UI", "VerticalLayoutGroup")
