#pragma once
// Slider: a control that selects a number between a minimum and a maximum,
// by dragging its handle, by pressing its track (the value jumps to the
// pointer) or by navigation moves along its axis. It shows the value by
// placing the handle's anchors and stretching the fill rect, or, when the
// fill is a filled image, by its fill amount; every change of the value
// raises the value-changed event.
//
// The value and Assign are overridable: C++ callers reach them with
// ambrel::CallVirtual<&Slider::Assign>(slider, ...).
#include "managed/engine-api/Events.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Selectable.h"

namespace VeltoEngine::UI
{
enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// Raised with the slider's new value.
struct SliderChangedEvent : Events::PersistentEventN
{
    static SliderChangedEvent* New();
};

struct Slider : Selectable
{
    // Serialized.
    Ref<RectTransform> m_FillArea;
    Ref<RectTransform> m_KnobArea;
    SliderDirection m_FillDirection;
    float m_RangeMin;
    float m_RangeMax;
    bool m_IntegersOnly;
    float m_Value;
    Ref<SliderChangedEvent> m_ValueEvent;
    // Run-time.
    Ref<Image> m_FillImage;
    Ref<Transform> m_FillTransform;
    Ref<RectTransform> m_FillContainerRect;
    Ref<Transform> m_HandleTransform;
    Ref<RectTransform> m_HandleContainerRect;
    Vector2 m_DragOffset; // where the handle was grabbed, in its own space
    DrivenRectTracker m_Tracker;

    void Ctor();

    // Setters store and show again only on a change.
    RectTransform* get_fillArea() { return m_FillArea; }
    void set_fillArea(RectTransform* value);
    RectTransform* get_knobArea() { return m_KnobArea; }
    void set_knobArea(RectTransform* value);
    SliderDirection get_direction() { return m_FillDirection; }
    void set_direction(SliderDirection value);
    float get_minValue() { return m_RangeMin; }
    void set_minValue(float value);
    float get_maxValue() { return m_RangeMax; }
    void set_maxValue(float value);
    bool get_integersOnly() { return m_IntegersOnly; }
    void set_integersOnly(bool value);
    // Overridable. Rounded, halves to even, for whole numbers.
    float get_value();
    void set_value(float value);
    // 0 to 1 along the range; 0 when the range is empty.
    float get_valueFraction();
    void set_valueFraction(float value);
    SliderChangedEvent* get_onValueChanged() { return m_ValueEvent; }
    void set_onValueChanged(SliderChangedEvent* value) { m_ValueEvent = value; }
    // The change of one navigation move.
    float get_moveStep();

    // 0 horizontal, 1 vertical.
    int32_t Axis();
    bool Reversed();

    void AssignAndSend(float input) { ambrel::CallVirtual<&Slider::Assign>(this, input, true); }
    // Overridable: the constrained input, stored and shown, and raised when
    // asked; nothing for the value it has.
    void Assign(float input, bool sendCallback);
    float Constrain(float input);
    void SetDirectionAndFlip(SliderDirection direction, bool includeRectLayouts);
    void FindContainers();
    void UpdateAnchors();
    void ValueFromPointer(PointerEventRecord* record, Camera* camera);
    bool CanDrag(PointerEventRecord* record);

    void HandlePointerDown(PointerEventRecord* record);
    void HandleDrag(PointerEventRecord* record);
    void HandlePotentialDrag(PointerEventRecord* record);
    void HandleMove(NavigationEventData* record);
    // Automatic navigation leaves the slider's own axis to its moves.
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

    // Hooks.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnDidApplyAnimationProperties();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::SliderDirection, "VeltoEngine.UI", "SliderDirection")
AMBREL_MANAGED_NAME(VeltoEngine::UI::SliderChangedEvent, "VeltoEngine.UI", "SliderChangedEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Slider, "VeltoEngine.UI", "Slider")
