#pragma once
// Scrollbar: a selectable whose handle shows the visible fraction of some
// content by its length (size) and the scroll position by its place (value,
// 0 to 1, optionally snapped to a number of steps). The handle is dragged,
// the track is held (the handle then pages toward the pointer once a frame)
// or navigation moves step it. A scroll view drives its scrollbars and
// listens to them.
#include "managed/engine-api/Events.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Selectable.h"

namespace VeltoEngine::UI
{
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// The value-changed event: a persistent event with the new value.
struct ScrollbarChangedEvent : Events::PersistentEventN
{
    static ScrollbarChangedEvent* New();
};

struct Scrollbar : Selectable
{
    // Serialized.
    Ref<RectTransform> m_KnobArea;
    ScrollbarDirection m_FillDirection;
    float m_Value; // 0 to 1, as stored (not snapped)
    float m_Size;  // 0 to 1
    int32_t m_StepCount;
    Ref<ScrollbarChangedEvent> m_ValueEvent;
    // Run-time.
    Ref<RectTransform> m_ContainerRect; // the handle's parent
    Vector2 m_DragOffset;               // from the handle's centre to where it was grabbed
    DrivenRectTracker m_Tracker;
    Coroutine* m_PageRoutine;
    bool m_PageHeld;

    void Ctor();

    RectTransform* get_knobArea() { return m_KnobArea; }
    void set_knobArea(RectTransform* value);
    ScrollbarDirection get_direction() { return m_FillDirection; }
    void set_direction(ScrollbarDirection value);
    // Snapped to the steps when there are more than one.
    float get_value();
    void set_value(float value) { Assign(value, true); }
    float get_size() { return m_Size; }
    void set_size(float value);
    int32_t get_stepCount() { return m_StepCount; }
    void set_stepCount(int32_t value);
    ScrollbarChangedEvent* get_onValueChanged() { return m_ValueEvent; }
    void set_onValueChanged(ScrollbarChangedEvent* value) { m_ValueEvent = value; }
    // One step, or a tenth without steps.
    float get_moveStep();

    // Axis 1 for the vertical directions, else 0.
    int32_t Axis() const;
    bool Reversed() const;

    // Stores the clamped input; when the snapped value differs from the
    // old stored one, places the handle and, when asked, sends the value.
    void Assign(float input, bool sendCallback);
    void SetDirectionAndFlip(ScrollbarDirection direction, bool includeRectLayouts);
    void FindContainers();
    void UpdateAnchors();
    void ValueFromPointer(PointerEventRecord* record);
    // Pages toward the pointer once a frame while the track is held.
    ambrel::Iterator PageTowardPointer(PointerEventRecord* record);
    bool CanDrag(PointerEventRecord* record);

    void HandleBeginDrag(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandlePointerDown(PointerEventRecord* record);
    void HandlePointerUp(PointerEventRecord* record);
    void HandlePotentialDrag(PointerEventRecord* record);
    void HandleMove(NavigationEventData* record);

    // A move along the scrollbar's axis steps it instead of navigating.
    Selectable* NeighbourOnLeft();
    Selectable* NeighbourOnRight();
    Selectable* NeighbourAbove();
    Selectable* NeighbourBelow();

    // ICanvasRebuildTarget: nothing to rebuild.
    void Rebuild(CanvasRebuildStage) {}
    void OnLayoutRebuilt() {}
    void OnGraphicRebuilt() {}
    bool IsDestroyed() { return HasBeenDestroyed(); }
    Transform* GetTransform() { return get_transform(); }

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollbarDirection, "VeltoEngine.UI", "ScrollbarDirection")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ScrollbarChangedEvent, "VeltoEngine.UI", "ScrollbarChangedEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Scrollbar, "VeltoEngine.UI", "Scrollbar")
