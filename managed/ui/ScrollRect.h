#pragma once
// ScrollRect: a scroll view. It moves a content rect inside a view rect when
// the pointer drags it, the wheel turns, one of its scrollbars moves or code
// sets the scroll fraction. At the edges the content moves freely, springs
// back with a rubber-band resistance while dragged, or is clamped; released,
// it keeps its momentum and slows down. It keeps its scrollbars' size and
// value in step with the content, can hide them while the content fits and
// can shrink the view to make room for them. Every movement is reported with
// the scroll fraction (0 at the left and bottom ends, 1 at the right and top).
//
// Bounds are kept in the view rect's local space. A content smaller than the
// view counts as filling it, placed by its pivot.
#include "managed/ui/LayoutRebuild.h"
#include "managed/ui/Scrollbar.h"

namespace VeltoEngine::UI
{
enum class ScrollBoundsMode : int32_t
{
    NoLimit = 0,
    Springy = 1,
    HardLimit = 2,
};

enum class ScrollbarVisibility : int32_t
{
    AlwaysShown = 0,
    HideWhenFits = 1,
    HideWhenFitsAndGrowView = 2,
};

// The value-changed event: a persistent event with the scroll fraction.
struct ScrollRectEvent : Events::PersistentEventN
{
    static ScrollRectEvent* New();
};

struct ScrollRect : UIComponentBase
{
    // Serialized.
    Ref<RectTransform> m_Content;
    bool m_ScrollsHorizontally;
    bool m_ScrollsVertically;
    ScrollBoundsMode m_BoundsMode;
    float m_SpringTime; // seconds
    bool m_KeepsMomentum;
    float m_VelocityKeepRate; // fraction of the velocity kept per second
    float m_WheelScale;
    Ref<RectTransform> m_ViewArea;
    Ref<Scrollbar> m_HorizontalBar;
    Ref<Scrollbar> m_VerticalBar;
    ScrollbarVisibility m_HorizontalBarMode;
    ScrollbarVisibility m_VerticalBarMode;
    float m_HorizontalBarGap;
    float m_VerticalBarGap;
    Ref<ScrollRectEvent> m_ValueEvent;
    // Run-time.
    Vector2 m_PointerStartCursor;
    Vector2 m_ContentStartPosition;
    Ref<RectTransform> m_CachedViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity; // units per second
    bool m_Dragging;
    Vector2 m_PreviousPosition;
    Bounds m_PreviousContentBounds;
    Bounds m_PreviousViewBounds;
    bool m_HasRebuiltLayout;
    bool m_HorizontalExpand;
    bool m_VerticalExpand;
    float m_HorizontalBarHeight;
    float m_VerticalBarWidth;
    Ref<RectTransform> m_CachedOwnRect;
    Ref<RectTransform> m_HorizontalBarRect;
    Ref<RectTransform> m_VerticalBarRect;
    DrivenRectTracker m_Tracker;
    ambrel::ArrayOf<Vector3>* m_Corners; // four, made once
    float m_WidthFlexible;

    // Below this offset the scroll fraction setters leave the content.
    static constexpr float kFractionTolerance = 0.01f;

    void Ctor();

    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value) { m_Content = value; }
    bool get_horizontal() { return m_ScrollsHorizontally; }
    void set_horizontal(bool value) { m_ScrollsHorizontally = value; }
    bool get_vertical() { return m_ScrollsVertically; }
    void set_vertical(bool value) { m_ScrollsVertically = value; }
    ScrollBoundsMode get_boundsMode() { return m_BoundsMode; }
    void set_boundsMode(ScrollBoundsMode value) { m_BoundsMode = value; }
    float get_springTime() { return m_SpringTime; }
    void set_springTime(float value) { m_SpringTime = value; }
    bool get_inertia() { return m_KeepsMomentum; }
    void set_inertia(bool value) { m_KeepsMomentum = value; }
    float get_velocityKeepRate() { return m_VelocityKeepRate; }
    void set_velocityKeepRate(float value) { m_VelocityKeepRate = value; }
    float get_wheelScale() { return m_WheelScale; }
    void set_wheelScale(float value) { m_WheelScale = value; }
    RectTransform* get_viewArea() { return m_ViewArea; }
    void set_viewArea(RectTransform* value);
    Scrollbar* get_horizontalBar() { return m_HorizontalBar; }
    void set_horizontalBar(Scrollbar* value);
    Scrollbar* get_verticalBar() { return m_VerticalBar; }
    void set_verticalBar(Scrollbar* value);
    ScrollbarVisibility get_horizontalBarMode() { return m_HorizontalBarMode; }
    void set_horizontalBarMode(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalBarMode() { return m_VerticalBarMode; }
    void set_verticalBarMode(ScrollbarVisibility value);
    float get_horizontalBarGap() { return m_HorizontalBarGap; }
    void set_horizontalBarGap(float value);
    float get_verticalBarGap() { return m_VerticalBarGap; }
    void set_verticalBarGap(float value);
    ScrollRectEvent* get_onValueChanged() { return m_ValueEvent; }
    void set_onValueChanged(ScrollRectEvent* value) { m_ValueEvent = value; }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }
    // The view area when set, else the own rect.
    RectTransform* get_viewRect();
    RectTransform* get_rectTransform();

    Vector2 get_scrollFraction();
    void set_scrollFraction(Vector2 value);
    float get_horizontalScrollFraction();
    void set_horizontalScrollFraction(float value) { ScrollToNormalized(value, 0); }
    float get_verticalScrollFraction();
    void set_verticalScrollFraction(float value) { ScrollToNormalized(value, 1); }

    // Operational, with a live content.
    bool IsOperational();
    void Stop() { m_Velocity = Vector2{0.0f, 0.0f}; }
    // Overridable; an axis that does not scroll keeps its position.
    void MoveContentTo(Vector2 position);
    // The listeners on the scrollbars' value-changed events.
    void OnHorizontalScrollbar(float value) { ScrollToNormalized(value, 0); }
    void OnVerticalScrollbar(float value) { ScrollToNormalized(value, 1); }
    void MarkLayoutDirty();
    void MarkLayoutAndCachesDirty();
    // Runs the canvases' update once, until the first layout after enabling.
    void EnsureLaidOut();

    // Bounds.
    Bounds ContentBoundsInView();
    void RefreshBounds();
    Vector2 EdgeCorrection(Vector2 delta);
    static float RubberBand(float over, float viewSize);
    void ScrollToNormalized(float value, int32_t axis);
    void RememberState();

    // Scrollbars.
    void SyncScrollbars(Vector2 offset);
    void AutoHideScrollbars();
    void CacheScrollbarRects();
    bool ScrollingNeeded(int32_t axis);
    void LayOutScrollbars();

    // ILayoutSizeSource: no size of its own.
    void ComputeHorizontalSizes() {}
    void ComputeVerticalSizes() {}
    float get_widthMin() { return -1.0f; }
    float get_widthPreferred() { return -1.0f; }
    float get_widthFlexible() { return m_WidthFlexible; }
    float get_heightMin() { return -1.0f; }
    float get_heightPreferred() { return -1.0f; }
    float get_heightFlexible() { return -1.0f; }
    int32_t get_sizePriority() { return -1; }
    // ILayoutChildDriver: the view and the scrollbars.
    void ApplyHorizontalLayout();
    void ApplyVerticalLayout();

    // ICanvasRebuildTarget.
    void Rebuild(CanvasRebuildStage stage);
    void OnLayoutRebuilt() {}
    void OnGraphicRebuilt() {}
    bool IsDestroyed() { return HasBeenDestroyed(); }
    Transform* GetTransform() { return get_transform(); }

    void HandlePotentialDrag(PointerEventRecord* record);
    void HandleBeginDrag(PointerEventRecord* record);
    void HandleEndDrag(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandleScroll(PointerEventRecord* record);

    void LateUpdate();
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { MarkLayoutDirty(); }

private:
    void ReplaceScrollbar(Ref<Scrollbar>& field, Scrollbar* value, const char* listener);
    void Listen(Ref<Scrollbar> bar, const char* listener, bool add);
    void RefreshViewAndContentBounds();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollBoundsMode, "VeltoEngine.UI", "ScrollBoundsMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollbarVisibility, "VeltoEngine.UI", "ScrollbarVisibility")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollRectEvent, "VeltoEngine.UI", "ScrollRectEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollRect, "VeltoEngine.UI", "ScrollRect")
