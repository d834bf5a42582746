#pragma once
// LayoutElement: sizes set by hand on one rect transform. Its size priority
// (1) beats the computed values of layout groups (0) on the same object;
// a value below 0 is left to the other size sources.
#include "managed/ui/LayoutRebuild.h"

namespace VeltoEngine::UI
{
struct LayoutElement : UIComponentBase
{
    bool m_ExcludeFromLayout;
    float m_WidthMin;
    float m_HeightMin;
    float m_WidthPreferred;
    float m_HeightPreferred;
    float m_WidthFlexible;
    float m_HeightFlexible;

    void Ctor();

    void OnEnable();
    void OnDisable();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnDidApplyAnimationProperties();

    // ILayoutSizeSource: nothing to compute.
    void ComputeHorizontalSizes() {}
    void ComputeVerticalSizes() {}
    float get_widthMin() { return m_WidthMin; }
    float get_widthPreferred() { return m_WidthPreferred; }
    float get_widthFlexible() { return m_WidthFlexible; }
    float get_heightMin() { return m_HeightMin; }
    float get_heightPreferred() { return m_HeightPreferred; }
    float get_heightFlexible() { return m_HeightFlexible; }
    int32_t get_sizePriority() { return 1; }
    // ILayoutExcludable.
    bool get_excludeFromLayout() { return m_ExcludeFromLayout; }

    void set_excludeFromLayout(bool value);
    void set_widthMin(float value);
    void set_heightMin(float value);
    void set_widthPreferred(float value);
    void set_heightPreferred(float value);
    void set_widthFlexible(float value);
    void set_heightFlexible(float value);

    // Queues the layout that contains this element, while operational.
    void MarkDirty();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::LayoutElement, "VeltoEngine.UI", "LayoutElement")
