/*
 * Two components that resize their own rect transform: one to the minimum or preferred size of its
 * content, the other to a fixed ratio of width to height. The content fitter only queues a rebuild
 * when something changes and sets the size later, one axis at a time, in FitAxis. The aspect
 * fitter works at once: enabling, a size change or a setter leads straight to UpdateRectangle.
 * Both find their rect through a shared cached lookup, and both queue a rebuild when disabled.
 */
#include "managed/ui/LayoutFitters.h"

#include "managed/ui/PropertySetter.h"

namespace VeltoEngine::UI
{
namespace
{
// The cache is a reference to the caller's field, so the lookup is stored there. The alive test
// covers both the first call, with a null field, and a transform that has since been destroyed.
// The result may still be null, which FitAxis and UpdateRectangle check.
RectTransform* OwnRect(UIComponentBase* self, RectTransform*& cached)
{
    if (!ambrel::IsAlive(cached))
        cached = LayoutRebuildTask::AsRect(self->get_transform());
    return cached;
}
} // namespace

// ---- ContentSizeFitter -------------------------------------------------------------------------------------
void ContentSizeFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    MarkDirty();
}

// Queues directly instead of through MarkDirty, whose operational test could drop the request
// while the component is being disabled. The rebuild lets the layout settle without this fitter.
void ContentSizeFitter::OnDisable()
{
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}

// Queues a rebuild and leaves the resizing to FitAxis.
void ContentSizeFitter::OnRectTransformDimensionsChange()
{
    MarkDirty();
}

RectTransform* ContentSizeFitter::get_rectTransform()
{
    return OwnRect(this, m_Rect);
}

void ContentSizeFitter::set_widthFit(SizeFitMode value)
{
    if (PropertySetter::SetValue(m_WidthFit, value))
        MarkDirty();
}

void ContentSizeFitter::set_heightFit(SizeFitMode value)
{
    if (PropertySetter::SetValue(m_HeightFit, value))
        MarkDirty();
}

void ContentSizeFitter::MarkDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

// Axis 0 is the width and 1 the height; the cast to RectTransform::Axis relies on the same
// numbering. Free leaves the size alone, Minimum takes the minimum, and what remains takes the
// preferred size.
void ContentSizeFitter::FitAxis(int32_t axis)
{
    const SizeFitMode mode = axis == 0 ? m_WidthFit : m_HeightFit;
    RectTransform* rect = get_rectTransform();
    if (mode == SizeFitMode::Free || rect == nullptr)
        return;
    const float size =
        mode == SizeFitMode::Minimum ? LayoutQuery::GetAxisMin(rect, axis) : LayoutQuery::GetAxisPreferred(rect, axis);
    // Sets the resulting size itself, not the size delta, so the value holds whether or not the
    // anchors are stretched.
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
}

// ---- AspectRatioFitter -------------------------------------------------------------------------------------
void AspectRatioFitter::Ctor()
{
    UIComponentBase::Ctor();
    m_TargetAspect = 1.0f;
}

void AspectRatioFitter::OnEnable()
{
    UIComponentBase::OnEnable();
    UpdateRectangle();
}

// As in ContentSizeFitter, the request bypasses the operational test.
void AspectRatioFitter::OnDisable()
{
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}

// Repeating the update is stable: HeightFromWidth changes only the height, so a second pass
// computes the same height from the same width.
void AspectRatioFitter::OnRectTransformDimensionsChange()
{
    UpdateRectangle();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    return OwnRect(this, m_Rect);
}

void AspectRatioFitter::set_aspectFitMode(AspectFitMode value)
{
    if (PropertySetter::SetValue(m_AspectFitMode, value))
        UpdateRectangle();
}

void AspectRatioFitter::set_targetAspect(float value)
{
    if (PropertySetter::SetValue(m_TargetAspect, value))
        UpdateRectangle();
}

// Without a parent rect the size counts as zero, and SizeDeltaForSize then returns the wanted size
// unchanged.
Vector2 AspectRatioFitter::ParentSize()
{
    RectTransform* rect = get_rectTransform();
    RectTransform* parent = rect != nullptr ? LayoutRebuildTask::AsRect(rect->get_parent()) : nullptr;
    if (parent == nullptr)
        return Vector2{0, 0};
    const Rect r = parent->get_rect();
    return Vector2{r.width, r.height};
}

// A size delta is measured against the span between the anchors, so that span is subtracted. For a
// size of 300 in a parent 400 wide, anchors at 0 and 1 give 300 - 400 = -100, while anchors that
// coincide give 300. The rect must exist; UpdateRectangle checks it before calling.
float AspectRatioFitter::SizeDeltaForSize(float size, int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    const Vector2 parent = ParentSize();
    const Vector2 lo = rect->get_anchorMin();
    const Vector2 hi = rect->get_anchorMax();
    return axis == 0 ? size - parent.x * (hi.x - lo.x) : size - parent.y * (hi.y - lo.y);
}

// The ratio is width divided by height: with a ratio of 2, a width of 200 gives a height of 100.
// The test is written as not greater than 0 so that NaN is turned away too.
void AspectRatioFitter::UpdateRectangle()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    RectTransform* rect = get_rectTransform();
    // A division by a ratio of 0 or less has no useful size.
    if (rect == nullptr || !(m_TargetAspect > 0.0f))
        return;
    switch (m_AspectFitMode)
    {
        case AspectFitMode::HeightFromWidth:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().width / m_TargetAspect);
            break;
        case AspectFitMode::WidthFromHeight:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().height * m_TargetAspect);
            break;
        case AspectFitMode::FitInsideParent:
        case AspectFitMode::CoverParent:
        {
            // The anchors have to be stretched over the parent first, because SizeDeltaForSize
            // reads them. From then on a delta of 0 on an axis means exactly the parent's size.
            rect->set_anchorMin(Vector2{0, 0});
            rect->set_anchorMax(Vector2{1, 1});
            rect->set_anchoredPosition(Vector2{0, 0});
            const Vector2 p = ParentSize();
            Vector2 delta{0, 0};
            // True when the parent is wider than the ratio asks for. Take a 400 x 200 parent and a
            // ratio of 1: 200 < 400, so wide is true. FitInsideParent then sets delta.x to 200 -
            // 400 = -200, giving 200 x 200; CoverParent sets delta.y to 400 - 200 = 200, giving
            // 400 x 400.
            const bool wide = p.y * m_TargetAspect < p.x;
            if (wide != (m_AspectFitMode == AspectFitMode::FitInsideParent))
                delta.y = SizeDeltaForSize(p.x / m_TargetAspect, 1);
            else
                delta.x = SizeDeltaForSize(p.y * m_TargetAspect, 0);
            rect->set_sizeDelta(delta);
            break;
        }
        // In the remaining modes the rect is left as it is.
        default:
            break;
    }
}
} // namespace VeltoEngine::UI

// Both classes are declared as drivers of their own rect through ILayoutSelfDriver. m_Rect is kept
// out of serialization because OwnRect can look it up again.
AMBREL_CLASSES(VeltoUILayoutFitters)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "SizeFitMode");
    DefineEnum<int32_t>(kUIAssembly, ns, "AspectFitMode");
    using C = ContentSizeFitter;
    DefineClass<C>(kUIAssembly, ns, "ContentSizeFitter")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ILayoutDriver")
        .Implements(ns, "ILayoutSelfDriver")
        .Field("m_WidthFit", &C::m_WidthFit)
        .Field("m_HeightFit", &C::m_HeightFit)
        .Field("m_Rect", &C::m_Rect, kFieldPrivate | kFieldNotSerialized)
        .Method<&C::get_widthFit>("get_widthFit")
        .Method<&C::set_widthFit>("set_widthFit")
        .Method<&C::get_heightFit>("get_heightFit")
        .Method<&C::set_heightFit>("set_heightFit")
        .Method<&C::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)
        .Method<&C::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual)
        .Method<&C::MarkDirty>("MarkDirty", kMethodFamily)
        .Method<&C::get_rectTransform>("get_rectTransform", kMethodPrivate);
    using A = AspectRatioFitter;
    // Unlike ContentSizeFitter, this class registers a constructor, which gives the ratio its
    // starting value.
    DefineClass<A>(kUIAssembly, ns, "AspectRatioFitter")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ILayoutDriver")
        .Implements(ns, "ILayoutSelfDriver")
        .Field("m_AspectFitMode", &A::m_AspectFitMode)
        .Field("m_TargetAspect", &A::m_TargetAspect)
        .Field("m_Rect", &A::m_Rect, kFieldPrivate | kFieldNotSerialized)
        .Method<&A::Ctor>(".ctor")
        .Method<&A::get_aspectFitMode>("get_aspectFitMode")
        .Method<&A::set_aspectFitMode>("set_aspectFitMode")
        .Method<&A::get_targetAspect>("get_targetAspect")
        .Method<&A::set_targetAspect>("set_targetAspect")
        .Method<&A::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)
        .Method<&A::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual)
        .Method<&A::UpdateRectangle>("UpdateRectangle", kMethodFamily)
        .Method<&A::get_rectTransform>("get_rectTransform", kMethodPrivate);
}
