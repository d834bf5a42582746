#include "managed/ui/ScrollRect.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/RectTransformUtility.h"

#include <cmath>
#include <limits>

namespace VeltoEngine::UI
{
namespace
{
float& At(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

float At(const Vector3& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

Vector2 Flat(Vector3 v)
{
    return Vector2{v.x, v.y};
}

// The critically damped spring: moves current toward target, updating the
// speed. Passing the target stops there with no speed (no division by the
// frame time, which may be 0).
float Spring(float current, float target, float& speed, float smoothTime, float dt)
{
    const float t = std::max(0.0001f, smoothTime);
    const float w = 2.0f / t;
    const float x = w * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target; // no speed limit
    const float temp = (speed + w * change) * dt;
    speed = (speed - w * temp) * e;
    float output = target + (change + temp) * e;
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        speed = 0.0f;
    }
    return output;
}

ambrel::Class* SingleClass()
{
    static ambrel::Class* const single = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    return single;
}
} // namespace

ScrollRectEvent* ScrollRectEvent::New()
{
    auto* e = static_cast<ScrollRectEvent*>(ambrel::NewObject(ManagedClassOf<ScrollRectEvent>()));
    e->Ctor();
    return e;
}

// ---- construction and properties ---------------------------------------------------------------------
void ScrollRect::Ctor()
{
    m_ScrollsHorizontally = true;
    m_ScrollsVertically = true;
    m_BoundsMode = ScrollBoundsMode::Springy;
    m_SpringTime = 0.1f;
    m_KeepsMomentum = true;
    m_VelocityKeepRate = 0.135f;
    m_WheelScale = 1.0f;
    m_HorizontalBarMode = ScrollbarVisibility::AlwaysShown;
    m_VerticalBarMode = ScrollbarVisibility::AlwaysShown;
    m_ValueEvent = ScrollRectEvent::New();
    m_Corners = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
    m_WidthFlexible = -1.0f;
    UIComponentBase::Ctor();
}

RectTransform* ScrollRect::get_viewRect()
{
    if (!m_CachedViewRect)
        m_CachedViewRect = m_ViewArea ? m_ViewArea.Get() : As<RectTransform>(get_transform());
    return m_CachedViewRect;
}

RectTransform* ScrollRect::get_rectTransform()
{
    if (!m_CachedOwnRect)
        m_CachedOwnRect = As<RectTransform>(get_transform());
    return m_CachedOwnRect;
}

void ScrollRect::set_viewArea(RectTransform* value)
{
    m_ViewArea = value;
    // The cached view would otherwise outlive the one just set.
    m_CachedViewRect = nullptr;
    MarkLayoutAndCachesDirty();
}

void ScrollRect::Listen(Ref<Scrollbar> bar, const char* listener, bool add)
{
    if (!bar || bar->get_onValueChanged() == nullptr)
        return;
    const ambrel::Method* method = DeclaredMethod(ManagedClassOf<ScrollRect>(), listener, 1);
    if (add)
        bar->get_onValueChanged()->AddListener(
            Events::NewEventAction(Events::EventActionClass({SingleClass()}), this, method));
    else
        bar->get_onValueChanged()->PersistentEventBase::RemoveListener(this, method);
}

void ScrollRect::ReplaceScrollbar(Ref<Scrollbar>& field, Scrollbar* value, const char* listener)
{
    Listen(field, listener, false);
    field = value;
    Listen(field, listener, true);
    MarkLayoutAndCachesDirty();
}

void ScrollRect::set_horizontalBar(Scrollbar* value)
{
    ReplaceScrollbar(m_HorizontalBar, value, "OnHorizontalScrollbar");
}

void ScrollRect::set_verticalBar(Scrollbar* value)
{
    ReplaceScrollbar(m_VerticalBar, value, "OnVerticalScrollbar");
}

void ScrollRect::set_horizontalBarMode(ScrollbarVisibility value)
{
    m_HorizontalBarMode = value;
    MarkLayoutAndCachesDirty();
}

void ScrollRect::set_verticalBarMode(ScrollbarVisibility value)
{
    m_VerticalBarMode = value;
    MarkLayoutAndCachesDirty();
}

void ScrollRect::set_horizontalBarGap(float value)
{
    m_HorizontalBarGap = value;
    MarkLayoutDirty();
}

void ScrollRect::set_verticalBarGap(float value)
{
    m_VerticalBarGap = value;
    MarkLayoutDirty();
}

Vector2 ScrollRect::get_scrollFraction()
{
    return Vector2{get_horizontalScrollFraction(), get_verticalScrollFraction()};
}

void ScrollRect::set_scrollFraction(Vector2 value)
{
    ScrollToNormalized(value.x, 0);
    ScrollToNormalized(value.y, 1);
}

float ScrollRect::get_horizontalScrollFraction()
{
    RefreshBounds();
    const Vector3 content = m_ContentBounds.get_size(), view = m_ViewBounds.get_size();
    if (content.x <= view.x)
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) / (content.x - view.x);
}

float ScrollRect::get_verticalScrollFraction()
{
    RefreshBounds();
    const Vector3 content = m_ContentBounds.get_size(), view = m_ViewBounds.get_size();
    if (content.y <= view.y)
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) / (content.y - view.y);
}

// ---- operations ------------------------------------------------------------------------------------------
bool ScrollRect::IsOperational()
{
    return UIComponentBase::IsOperational() && m_Content;
}

void ScrollRect::MoveContentTo(Vector2 position)
{
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_ScrollsHorizontally)
        position.x = current.x;
    if (!m_ScrollsVertically)
        position.y = current.y;
    if (position != current)
    {
        m_Content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

void ScrollRect::MarkLayoutDirty()
{
    if (ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void ScrollRect::MarkLayoutAndCachesDirty()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    CanvasRebuildRegistry::RegisterForLayout(this);
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
}

void ScrollRect::EnsureLaidOut()
{
    if (!m_HasRebuiltLayout && !CanvasRebuildRegistry::IsLayoutRebuilding())
        Canvas::ForceUpdateCanvases();
}

// ---- bounds ---------------------------------------------------------------------------------------------------
Bounds ScrollRect::ContentBoundsInView()
{
    Bounds bounds{};
    if (!m_Content)
        return bounds;
    m_Content->GetWorldCorners(m_Corners);
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    constexpr float kFar = std::numeric_limits<float>::max();
    Vector3 lo{kFar, kFar, kFar};
    Vector3 hi{-kFar, -kFar, -kFar};
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 p = toView.MultiplyPoint3x4((*m_Corners)[i]);
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    bounds.SetMinMax(lo, hi);
    return bounds;
}

void ScrollRect::RefreshViewAndContentBounds()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds.Ctor(Vector3{view.get_center().x, view.get_center().y, 0.0f}, Vector3{view.width, view.height, 0.0f});
    m_ContentBounds = ContentBoundsInView();
}

void ScrollRect::RefreshBounds()
{
    RefreshViewAndContentBounds();
    if (!m_Content)
        return;
    const Vector3 view = m_ViewBounds.get_size();
    Vector3 size = m_ContentBounds.get_size();
    Vector3 centre = m_ContentBounds.get_center();
    const Vector2 pivot = m_Content->get_pivot();
    // A content smaller than the view fills it, placed by its pivot.
    if (const float excess = view.x - size.x; excess > 0.0f)
    {
        centre.x -= excess * (pivot.x - 0.5f);
        size.x = view.x;
    }
    if (const float excess = view.y - size.y; excess > 0.0f)
    {
        centre.y -= excess * (pivot.y - 0.5f);
        size.y = view.y;
    }
    m_ContentBounds.set_size(size);
    m_ContentBounds.set_center(centre);
}

Vector2 ScrollRect::EdgeCorrection(Vector2 delta)
{
    Vector2 offset{0.0f, 0.0f};
    if (m_BoundsMode == ScrollBoundsMode::NoLimit)
        return offset;
    Vector2 lo = Flat(m_ContentBounds.get_min());
    Vector2 hi = Flat(m_ContentBounds.get_max());
    const Vector2 viewLo = Flat(m_ViewBounds.get_min());
    const Vector2 viewHi = Flat(m_ViewBounds.get_max());
    // Left edge first, then right; top edge first, then bottom.
    if (m_ScrollsHorizontally)
    {
        lo.x += delta.x;
        hi.x += delta.x;
        if (lo.x > viewLo.x)
            offset.x = viewLo.x - lo.x;
        else if (hi.x < viewHi.x)
            offset.x = viewHi.x - hi.x;
    }
    if (m_ScrollsVertically)
    {
        lo.y += delta.y;
        hi.y += delta.y;
        if (hi.y < viewHi.y)
            offset.y = viewHi.y - hi.y;
        else if (lo.y > viewLo.y)
            offset.y = viewLo.y - lo.y;
    }
    return offset;
}

float ScrollRect::RubberBand(float over, float viewSize)
{
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(over);
}

void ScrollRect::ScrollToNormalized(float value, int32_t axis)
{
    // A scrollbar may be moved before the view has its content.
    if (!m_Content)
        return;
    EnsureLaidOut();
    RefreshBounds();
    const float hidden = At(m_ContentBounds.get_size(), axis) - At(m_ViewBounds.get_size(), axis);
    const float wantedMin = At(m_ViewBounds.get_min(), axis) - value * hidden;
    Vector3 local = m_Content->get_localPosition();
    const float current = At(local, axis);
    const float moved = current + wantedMin - At(m_ContentBounds.get_min(), axis);
    if (!(std::fabs(current - moved) > kFractionTolerance))
        return;
    (axis == 0 ? local.x : local.y) = moved;
    m_Content->set_localPosition(local);
    At(m_Velocity, axis) = 0.0f;
    RefreshBounds();
}

void ScrollRect::RememberState()
{
    m_PreviousPosition = m_Content ? m_Content->get_anchoredPosition() : Vector2{0.0f, 0.0f};
    m_PreviousViewBounds = m_ViewBounds;
    m_PreviousContentBounds = m_ContentBounds;
}

// ---- scrollbars ------------------------------------------------------------------------------------------------
bool ScrollRect::ScrollingNeeded(int32_t axis)
{
    return At(m_ContentBounds.get_size(), axis) > At(m_ViewBounds.get_size(), axis) + 0.01f;
}

void ScrollRect::SyncScrollbars(Vector2 offset)
{
    const Vector3 content = m_ContentBounds.get_size(), view = m_ViewBounds.get_size();
    if (m_HorizontalBar)
    {
        m_HorizontalBar->set_size(content.x > 0.0f ? Mathf::Clamp01((view.x - std::fabs(offset.x)) / content.x) : 1.0f);
        m_HorizontalBar->set_value(get_horizontalScrollFraction());
    }
    if (m_VerticalBar)
    {
        m_VerticalBar->set_size(content.y > 0.0f ? Mathf::Clamp01((view.y - std::fabs(offset.y)) / content.y) : 1.0f);
        m_VerticalBar->set_value(get_verticalScrollFraction());
    }
}

void ScrollRect::AutoHideScrollbars()
{
    struct Bar
    {
        Ref<Scrollbar> bar;
        ScrollbarVisibility mode;
    } const bars[] = {{m_HorizontalBar, m_HorizontalBarMode}, {m_VerticalBar, m_VerticalBarMode}};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (!bars[axis].bar || bars[axis].mode == ScrollbarVisibility::AlwaysShown)
            continue;
        const bool needed = ScrollingNeeded(axis);
        GameObject* go = bars[axis].bar->get_gameObject();
        if (go->get_activeSelf() != needed)
            go->SetActive(needed);
    }
}

void ScrollRect::CacheScrollbarRects()
{
    m_HorizontalBarRect = m_HorizontalBar ? As<RectTransform>(m_HorizontalBar->get_transform()) : nullptr;
    m_VerticalBarRect = m_VerticalBar ? As<RectTransform>(m_VerticalBar->get_transform()) : nullptr;
    Ref<Transform> own = get_transform();
    auto childOfOwn = [own](Ref<Transform> t) { return t->get_parent() == own; };
    const bool allChildren = childOfOwn(get_viewRect()) &&
                             (m_HorizontalBarRect == nullptr || childOfOwn(m_HorizontalBarRect)) &&
                             (m_VerticalBarRect == nullptr || childOfOwn(m_VerticalBarRect));
    m_HorizontalExpand = allChildren && m_HorizontalBarRect != nullptr &&
                         m_HorizontalBarMode == ScrollbarVisibility::HideWhenFitsAndGrowView;
    m_VerticalExpand = allChildren && m_VerticalBarRect != nullptr &&
                       m_VerticalBarMode == ScrollbarVisibility::HideWhenFitsAndGrowView;
    m_HorizontalBarHeight = m_HorizontalBarRect != nullptr ? m_HorizontalBarRect->get_rect().height : 0.0f;
    m_VerticalBarWidth = m_VerticalBarRect != nullptr ? m_VerticalBarRect->get_rect().width : 0.0f;
}

void ScrollRect::LayOutScrollbars()
{
    if (m_VerticalExpand && m_HorizontalBarRect)
    {
        RectTransform* bar = m_HorizontalBarRect;
        bar->set_anchorMin(Vector2{0.0f, bar->get_anchorMin().y});
        bar->set_anchorMax(Vector2{1.0f, bar->get_anchorMax().y});
        bar->set_anchoredPosition(Vector2{0.0f, bar->get_anchoredPosition().y});
        const float width = ScrollingNeeded(1) ? -(m_VerticalBarWidth + m_VerticalBarGap) : 0.0f;
        bar->set_sizeDelta(Vector2{width, bar->get_sizeDelta().y});
    }
    if (m_HorizontalExpand && m_VerticalBarRect)
    {
        RectTransform* bar = m_VerticalBarRect;
        bar->set_anchorMin(Vector2{bar->get_anchorMin().x, 0.0f});
        bar->set_anchorMax(Vector2{bar->get_anchorMax().x, 1.0f});
        bar->set_anchoredPosition(Vector2{bar->get_anchoredPosition().x, 0.0f});
        const float height = ScrollingNeeded(0) ? -(m_HorizontalBarHeight + m_HorizontalBarGap) : 0.0f;
        bar->set_sizeDelta(Vector2{bar->get_sizeDelta().x, height});
    }
}

// ---- layout ---------------------------------------------------------------------------------------------------------
void ScrollRect::ApplyHorizontalLayout()
{
    m_Tracker.Clear();
    RectTransform* view = get_viewRect();
    if (m_HorizontalExpand || m_VerticalExpand)
    {
        // The view fills the scroll view, then gives way to the bars needed.
        view->set_anchorMin(Vector2{0.0f, 0.0f});
        view->set_anchorMax(Vector2{1.0f, 1.0f});
        view->set_sizeDelta(Vector2{0.0f, 0.0f});
        view->set_anchoredPosition(Vector2{0.0f, 0.0f});
        if (m_Content)
            LayoutRebuildTask::RebuildNow(m_Content);
        RefreshViewAndContentBounds();
    }
    if (m_VerticalExpand && ScrollingNeeded(1))
    {
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalBarGap), view->get_sizeDelta().y});
        // A narrower view may make the content taller.
        if (m_Content)
            LayoutRebuildTask::RebuildNow(m_Content);
        RefreshViewAndContentBounds();
    }
    if (m_HorizontalExpand && ScrollingNeeded(0))
    {
        view->set_sizeDelta(Vector2{view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalBarGap)});
        RefreshViewAndContentBounds();
    }
    // A lower view may need the vertical bar after all.
    if (m_VerticalExpand && ScrollingNeeded(1) && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2{-(m_VerticalBarWidth + m_VerticalBarGap), view->get_sizeDelta().y});
}

void ScrollRect::ApplyVerticalLayout()
{
    LayOutScrollbars();
    RefreshViewAndContentBounds();
}

void ScrollRect::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::BeforeLayout)
        CacheScrollbarRects();
    else if (stage == CanvasRebuildStage::AfterLayout)
    {
        RefreshBounds();
        SyncScrollbars(Vector2{0.0f, 0.0f});
        RememberState();
        m_HasRebuiltLayout = true;
    }
}

// ---- pointer events ----------------------------------------------------------------------------------------------
void ScrollRect::HandlePotentialDrag(PointerEventRecord* record)
{
    if (record->get_pointerButton() == PointerButton::Left)
        m_Velocity = Vector2{0.0f, 0.0f};
}

void ScrollRect::HandleBeginDrag(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left ||
        !ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    RefreshBounds();
    Vector2 cursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), record->get_pointerPosition(),
                                                                  record->get_pressCamera(), cursor))
        cursor = Vector2{0.0f, 0.0f};
    m_PointerStartCursor = cursor;
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::HandleEndDrag(PointerEventRecord* record)
{
    if (record->get_pointerButton() == PointerButton::Left)
        m_Dragging = false;
}

void ScrollRect::HandleDrag(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left ||
        !ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    Vector2 cursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), record->get_pointerPosition(),
                                                                  record->get_pressCamera(), cursor))
        return;
    RefreshBounds();
    Vector2 position = m_ContentStartPosition + (cursor - m_PointerStartCursor);
    const Vector2 offset = EdgeCorrection(position - m_Content->get_anchoredPosition());
    position += offset;
    // Past an edge the content follows with growing resistance.
    if (m_BoundsMode == ScrollBoundsMode::Springy)
    {
        const Vector3 view = m_ViewBounds.get_size();
        if (offset.x != 0.0f)
            position.x -= RubberBand(offset.x, view.x);
        if (offset.y != 0.0f)
            position.y -= RubberBand(offset.y, view.y);
    }
    ambrel::CallVirtual<&ScrollRect::MoveContentTo>(this, position);
}

void ScrollRect::HandleScroll(PointerEventRecord* record)
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        return;
    EnsureLaidOut();
    RefreshBounds();
    Vector2 delta = record->get_scrollAmount();
    delta.y = -delta.y;
    // A single axis takes the larger wheel delta.
    if (m_ScrollsVertically && !m_ScrollsHorizontally)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_ScrollsHorizontally && !m_ScrollsVertically)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    const Vector2 current = m_Content->get_anchoredPosition();
    Vector2 position = current + delta * m_WheelScale;
    if (m_BoundsMode == ScrollBoundsMode::HardLimit)
        position += EdgeCorrection(position - current);
    ambrel::CallVirtual<&ScrollRect::MoveContentTo>(this, position);
    RefreshBounds();
}

// ---- the frame ---------------------------------------------------------------------------------------------
void ScrollRect::LateUpdate()
{
    if (!m_Content)
        return;
    EnsureLaidOut();
    AutoHideScrollbars();
    RefreshBounds();
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = EdgeCorrection(Vector2{0.0f, 0.0f});
    const Vector2 zero{0.0f, 0.0f};
    if (!m_Dragging && (offset != zero || m_Velocity != zero))
    {
        const Vector2 anchored = m_Content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            float& speed = At(m_Velocity, axis);
            const float over = axis == 0 ? offset.x : offset.y;
            const float from = axis == 0 ? anchored.x : anchored.y;
            if (m_BoundsMode == ScrollBoundsMode::Springy && over != 0.0f)
                At(position, axis) = Spring(from, from + over, speed, m_SpringTime, dt);
            else if (m_KeepsMomentum)
            {
                speed *= std::pow(m_VelocityKeepRate, dt);
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                At(position, axis) += speed * dt;
            }
            else
                speed = 0.0f;
        }
        if (m_Velocity != zero)
        {
            if (m_BoundsMode == ScrollBoundsMode::HardLimit)
            {
                offset = EdgeCorrection(position - anchored);
                position += offset;
            }
            ambrel::CallVirtual<&ScrollRect::MoveContentTo>(this, position);
        }
    }
    if (m_Dragging && m_KeepsMomentum && dt > 0.0f)
    {
        // The velocity follows the dragged speed, (moved / dt), by the weight
        // dt x 10 (at most 1); the weight over dt is taken as it stands, so a
        // tiny frame time cannot make the measurement infinite. A frame
        // without time measures nothing and keeps the velocity.
        const float weight = std::min(dt * 10.0f, 1.0f);
        const float perMoved = weight < 1.0f ? 10.0f : 1.0f / dt;
        const Vector2 moved = m_Content->get_anchoredPosition() - m_PreviousPosition;
        m_Velocity = m_Velocity * (1.0f - weight) + moved * perMoved;
    }
    if (m_ViewBounds != m_PreviousViewBounds || m_ContentBounds != m_PreviousContentBounds ||
        m_Content->get_anchoredPosition() != m_PreviousPosition)
    {
        SyncScrollbars(offset);
        if (m_ValueEvent != nullptr)
            Events::Invoke(m_ValueEvent, get_scrollFraction());
        RememberState();
    }
}

void ScrollRect::OnEnable()
{
    UIComponentBase::OnEnable();
    Listen(m_HorizontalBar, "OnHorizontalScrollbar", true);
    Listen(m_VerticalBar, "OnVerticalScrollbar", true);
    CanvasRebuildRegistry::RegisterForLayout(this);
}

void ScrollRect::OnDisable()
{
    CanvasRebuildRegistry::Unregister(this);
    Listen(m_HorizontalBar, "OnHorizontalScrollbar", false);
    Listen(m_VerticalBar, "OnVerticalScrollbar", false);
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = Vector2{0.0f, 0.0f};
    LayoutRebuildTask::MarkForRebuild(get_rectTransform());
    UIComponentBase::OnDisable();
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIScrollRect)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using R = ScrollRect;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kUIAssembly, ns, "ScrollBoundsMode");
    DefineEnum<int32_t>(kUIAssembly, ns, "ScrollbarVisibility");
    DefineClass<ScrollRectEvent>(kUIAssembly, ns, "ScrollRectEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"VeltoEngine", "Vector2"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineClass<R>(kUIAssembly, ns, "ScrollRect")
        .Parent(ns, "UIComponentBase")
        .Implements(ns, "ICanvasRebuildTarget")
        .Implements(ns, "ILayoutSizeSource")
        .Implements(ns, "ILayoutDriver")
        .Implements(ns, "ILayoutChildDriver")
        .Implements(ns, "IPotentialDragTarget")
        .Implements(ns, "IBeginDragTarget")
        .Implements(ns, "IEndDragTarget")
        .Implements(ns, "IDragTarget")
        .Implements(ns, "IScrollTarget")
        .Field("m_Content", &R::m_Content, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ScrollsHorizontally", &R::m_ScrollsHorizontally, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ScrollsVertically", &R::m_ScrollsVertically, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_BoundsMode", &R::m_BoundsMode, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_SpringTime", &R::m_SpringTime, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_KeepsMomentum", &R::m_KeepsMomentum, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_VelocityKeepRate", &R::m_VelocityKeepRate, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_WheelScale", &R::m_WheelScale, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ViewArea", &R::m_ViewArea, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_HorizontalBar", &R::m_HorizontalBar, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_VerticalBar", &R::m_VerticalBar, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_HorizontalBarMode", &R::m_HorizontalBarMode, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_VerticalBarMode", &R::m_VerticalBarMode, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_HorizontalBarGap", &R::m_HorizontalBarGap, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_VerticalBarGap", &R::m_VerticalBarGap, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ValueEvent", &R::m_ValueEvent, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_PointerStartCursor", &R::m_PointerStartCursor, kRunTime)
        .Field("m_ContentStartPosition", &R::m_ContentStartPosition, kRunTime)
        .Field("m_CachedViewRect", &R::m_CachedViewRect, kRunTime)
        .Field("m_ContentBounds", &R::m_ContentBounds, kRunTime)
        .Field("m_ViewBounds", &R::m_ViewBounds, kRunTime)
        .Field("m_Velocity", &R::m_Velocity, kRunTime)
        .Field("m_Dragging", &R::m_Dragging, kRunTime)
        .Field("m_PreviousPosition", &R::m_PreviousPosition, kRunTime)
        .Field("m_PreviousContentBounds", &R::m_PreviousContentBounds, kRunTime)
        .Field("m_PreviousViewBounds", &R::m_PreviousViewBounds, kRunTime)
        .Field("m_HasRebuiltLayout", &R::m_HasRebuiltLayout, kRunTime)
        .Field("m_HorizontalExpand", &R::m_HorizontalExpand, kRunTime)
        .Field("m_VerticalExpand", &R::m_VerticalExpand, kRunTime)
        .Field("m_HorizontalBarHeight", &R::m_HorizontalBarHeight, kRunTime)
        .Field("m_VerticalBarWidth", &R::m_VerticalBarWidth, kRunTime)
        .Field("m_CachedOwnRect", &R::m_CachedOwnRect, kRunTime)
        .Field("m_HorizontalBarRect", &R::m_HorizontalBarRect, kRunTime)
        .Field("m_VerticalBarRect", &R::m_VerticalBarRect, kRunTime)
        .Field("m_Tracker", &R::m_Tracker, kRunTime)
        .Field("m_Corners", &R::m_Corners, kRunTime)
        .Field("m_WidthFlexible", &R::m_WidthFlexible, kRunTime)
        .Method<&R::Ctor>(".ctor")
        .Method<&R::get_content>("get_content")
        .Method<&R::set_content>("set_content")
        .Method<&R::get_horizontal>("get_horizontal")
        .Method<&R::set_horizontal>("set_horizontal")
        .Method<&R::get_vertical>("get_vertical")
        .Method<&R::set_vertical>("set_vertical")
        .Method<&R::get_boundsMode>("get_boundsMode")
        .Method<&R::set_boundsMode>("set_boundsMode")
        .Method<&R::get_springTime>("get_springTime")
        .Method<&R::set_springTime>("set_springTime")
        .Method<&R::get_inertia>("get_inertia")
        .Method<&R::set_inertia>("set_inertia")
        .Method<&R::get_velocityKeepRate>("get_velocityKeepRate")
        .Method<&R::set_velocityKeepRate>("set_velocityKeepRate")
        .Method<&R::get_wheelScale>("get_wheelScale")
        .Method<&R::set_wheelScale>("set_wheelScale")
        .Method<&R::get_viewArea>("get_viewArea")
        .Method<&R::set_viewArea>("set_viewArea")
        .Method<&R::get_horizontalBar>("get_horizontalBar")
        .Method<&R::set_horizontalBar>("set_horizontalBar")
        .Method<&R::get_verticalBar>("get_verticalBar")
        .Method<&R::set_verticalBar>("set_verticalBar")
        .Method<&R::get_horizontalBarMode>("get_horizontalBarMode")
        .Method<&R::set_horizontalBarMode>("set_horizontalBarMode")
        .Method<&R::get_verticalBarMode>("get_verticalBarMode")
        .Method<&R::set_verticalBarMode>("set_verticalBarMode")
        .Method<&R::get_horizontalBarGap>("get_horizontalBarGap")
        .Method<&R::set_horizontalBarGap>("set_horizontalBarGap")
        .Method<&R::get_verticalBarGap>("get_verticalBarGap")
        .Method<&R::set_verticalBarGap>("set_verticalBarGap")
        .Method<&R::get_onValueChanged>("get_onValueChanged")
        .Method<&R::set_onValueChanged>("set_onValueChanged")
        .Method<&R::get_velocity>("get_velocity")
        .Method<&R::set_velocity>("set_velocity")
        .Method<&R::get_viewRect>("get_viewRect", kMethodFamily)
        .Method<&R::get_rectTransform>("get_rectTransform", kMethodPrivate)
        .Method<&R::get_scrollFraction>("get_scrollFraction")
        .Method<&R::set_scrollFraction>("set_scrollFraction")
        .Method<&R::get_horizontalScrollFraction>("get_horizontalScrollFraction")
        .Method<&R::set_horizontalScrollFraction>("set_horizontalScrollFraction")
        .Method<&R::get_verticalScrollFraction>("get_verticalScrollFraction")
        .Method<&R::set_verticalScrollFraction>("set_verticalScrollFraction")
        .Method<&R::IsOperational>("IsOperational", kVirtual)
        .Method<&R::Stop>("Stop")
        .Method<&R::MoveContentTo>("MoveContentTo", kMethodFamily | kMethodVirtual)
        .Method<&R::OnHorizontalScrollbar>("OnHorizontalScrollbar", kMethodPrivate)
        .Method<&R::OnVerticalScrollbar>("OnVerticalScrollbar", kMethodPrivate)
        .Method<&R::MarkLayoutDirty>("MarkLayoutDirty", kMethodFamily)
        .Method<&R::MarkLayoutAndCachesDirty>("MarkLayoutAndCachesDirty", kMethodPrivate)
        .Method<&R::EnsureLaidOut>("EnsureLaidOut", kMethodPrivate)
        .Method<&R::ContentBoundsInView>("ContentBoundsInView", kMethodPrivate)
        .Method<&R::RefreshBounds>("RefreshBounds", kMethodFamily)
        .Method<&R::EdgeCorrection>("EdgeCorrection", kMethodPrivate)
        .Method<&R::RubberBand>("RubberBand", kMethodPrivate | kMethodStatic)
        .Method<&R::ScrollToNormalized>("ScrollToNormalized", kMethodPrivate)
        .Method<&R::RememberState>("RememberState", kMethodFamily)
        .Method<&R::SyncScrollbars>("SyncScrollbars", kMethodPrivate)
        .Method<&R::AutoHideScrollbars>("AutoHideScrollbars", kMethodPrivate)
        .Method<&R::CacheScrollbarRects>("CacheScrollbarRects", kMethodPrivate)
        .Method<&R::LayOutScrollbars>("LayOutScrollbars", kMethodPrivate)
        .Method<&R::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&R::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&R::get_widthMin>("get_widthMin", kVirtual)
        .Method<&R::get_widthPreferred>("get_widthPreferred", kVirtual)
        .Method<&R::get_widthFlexible>("get_widthFlexible", kVirtual)
        .Method<&R::get_heightMin>("get_heightMin", kVirtual)
        .Method<&R::get_heightPreferred>("get_heightPreferred", kVirtual)
        .Method<&R::get_heightFlexible>("get_heightFlexible", kVirtual)
        .Method<&R::get_sizePriority>("get_sizePriority", kVirtual)
        .Method<&R::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)
        .Method<&R::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual)
        .Method<&R::Rebuild>("Rebuild", kVirtual)
        .Method<&R::OnLayoutRebuilt>("OnLayoutRebuilt", kVirtual)
        .Method<&R::OnGraphicRebuilt>("OnGraphicRebuilt", kVirtual)
        .Method<&R::IsDestroyed>("IsDestroyed")
        .Method<&R::GetTransform>("GetTransform")
        .Method<&R::HandlePotentialDrag>("HandlePotentialDrag", kVirtual)
        .Method<&R::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&R::HandleEndDrag>("HandleEndDrag", kVirtual)
        .Method<&R::HandleDrag>("HandleDrag", kVirtual)
        .Method<&R::HandleScroll>("HandleScroll", kVirtual)
        .Method<&R::LateUpdate>("LateUpdate", kVirtual)
        .Method<&R::OnEnable>("OnEnable", kVirtual)
        .Method<&R::OnDisable>("OnDisable", kVirtual)
        .Method<&R::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
}
