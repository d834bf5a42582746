#pragma once
// The fitters size their own rect transform, not their children: the
// content size fitter from the min or preferred size the layout queries
// report for it, the aspect ratio fitter from a width-to-height ratio. Both
// are self drivers, so on an object with a layout group they run first.
#include "managed/ui/LayoutRebuild.h"

namespace VeltoEngine::UI
{
enum class SizeFitMode : int32_t
{
    Free = 0,
    Minimum = 1,
    Preferred = 2,
};

enum class AspectFitMode : int32_t
{
    Off = 0,
    HeightFromWidth = 1,
    WidthFromHeight = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

struct ContentSizeFitter : UIComponentBase
{
    SizeFitMode m_WidthFit;
    SizeFitMode m_HeightFit;
    RectTransform* m_Rect; // not serialized

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();

    SizeFitMode get_widthFit() { return m_WidthFit; }
    void set_widthFit(SizeFitMode value);
    SizeFitMode get_heightFit() { return m_HeightFit; }
    void set_heightFit(SizeFitMode value);

    void ApplyHorizontalLayout() { FitAxis(0); }
    void ApplyVerticalLayout() { FitAxis(1); }
    void FitAxis(int32_t axis);
    void MarkDirty();
    RectTransform* get_rectTransform();
};

struct AspectRatioFitter : UIComponentBase
{
    AspectFitMode m_AspectFitMode;
    float m_TargetAspect;
    RectTransform* m_Rect; // not serialized

    void Ctor();
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();

    AspectFitMode get_aspectFitMode() { return m_AspectFitMode; }
    void set_aspectFitMode(AspectFitMode value);
    float get_targetAspect() { return m_TargetAspect; }
    void set_targetAspect(float value);

    // The fitter acts in UpdateRectangle, not in the layout passes.
    void ApplyHorizontalLayout() {}
    void ApplyVerticalLayout() {}
    // A ratio of 0, below 0 or NaN leaves the rect as it is.
    void UpdateRectangle();
    Vector2 ParentSize();
    float SizeDeltaForSize(float size, int32_t axis);
    RectTransform* get_rectTransform();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::SizeFitMode, "VeltoEngine.UI", "SizeFitMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::AspectFitMode, "VeltoEngine.UI", "AspectFitMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ContentSizeFitter, "VeltoEngine.UI", "ContentSizeFitter")
AMBREL_MANAGED_NAME(VeltoEngine::UI::AspectRatioFitter, "VeltoEngine.UI", "AspectRatioFitter")
