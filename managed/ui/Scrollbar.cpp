/*
 * Turns drags, held presses on the track and navigation moves into a value from 0 to 1, and turns
 * that value back into the anchors of a handle inside its parent. These inputs end in Assign,
 * which stores the clamped value, has UpdateAnchors place the handle and sends the event. The
 * handle can be placed or dragged only after FindContainers has found its parent, so OnEnable
 * calls that before placing it. A press starts a coroutine that pages while m_PageHeld is set; the
 * start of a drag, the release and disabling clear that flag.
 */
#include "managed/ui/Scrollbar.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/PropertySetter.h"

#include <cmath>

namespace VeltoEngine::UI
{
namespace
{
bool IsVertical(ScrollbarDirection d)
{
    return d == ScrollbarDirection::BottomToTop || d == ScrollbarDirection::TopToBottom;
}

// In these two directions the value grows toward the left or the bottom, against the coordinate,
// so placing, dragging, paging and stepping have to mirror it.
bool IsReversed(ScrollbarDirection d)
{
    return d == ScrollbarDirection::RightToLeft || d == ScrollbarDirection::TopToBottom;
}
} // namespace

ScrollbarChangedEvent* ScrollbarChangedEvent::New()
{
    auto* e = static_cast<ScrollbarChangedEvent*>(ambrel::NewObject(ManagedClassOf<ScrollbarChangedEvent>()));
    e->Ctor();
    return e;
}

// ---- construction and properties ---------------------------------------------------------------------
void Scrollbar::Ctor()
{
    // A step count of 0 lets the value move freely, and a size of 0.2 leaves 0.8 of the track for
    // the handle to travel.
    m_FillDirection = ScrollbarDirection::LeftToRight;
    m_Value = 0.0f;
    m_Size = 0.2f;
    m_StepCount = 0;
    m_ValueEvent = ScrollbarChangedEvent::New();
    Selectable::Ctor();
}

int32_t Scrollbar::Axis() const
{
    return IsVertical(m_FillDirection) ? 1 : 0;
}

bool Scrollbar::Reversed() const
{
    return IsReversed(m_FillDirection);
}

void Scrollbar::set_knobArea(RectTransform* value)
{
    if (!PropertySetter::SetReference(m_KnobArea, value))
        return;
    // The new handle may have another parent, and UpdateAnchors works only with a container, so
    // the lookup comes first.
    FindContainers();
    UpdateAnchors();
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (PropertySetter::SetValue(m_FillDirection, value))
        UpdateAnchors();
}

float Scrollbar::get_value()
{
    // No snapping with 0 or 1 steps, which also keeps a count of 1 from dividing by zero below.
    if (m_StepCount <= 1)
        return m_Value;
    // N steps have N - 1 gaps. With 5 steps a stored 0.6 gives 2.4, rounds to 2 and reads as 0.5.
    // An exact half goes to the even step: with 3 steps 0.25 reads as 0 and 0.75 as 1.
    const float last = static_cast<float>(m_StepCount - 1);
    return static_cast<float>(Mathf::RoundHalfToEven(m_Value * last)) / last;
}

void Scrollbar::set_size(float value)
{
    // Clamped before the comparison, so 1.5 on a bar already at size 1 changes nothing. A new size
    // moves the handle but sends no event, since the value stays.
    if (PropertySetter::SetValue(m_Size, Mathf::Clamp01(value)))
        UpdateAnchors();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (!PropertySetter::SetValue(m_StepCount, value))
        return;
    // Passing the stored value again tells the listeners when the new count snaps it elsewhere.
    // Assign can return early although the handle has to move: with 0.3 stored and the count going
    // from 3 to 0, the handle stands at 0.5 while the old and new values are both 0.3. The
    // UpdateAnchors that follows covers this.
    Assign(m_Value, true);
    UpdateAnchors();
}

float Scrollbar::get_moveStep()
{
    // With 5 steps this is 0.25, exactly one gap, so a move from one snapped value lands on the
    // next.
    return m_StepCount > 1 ? 1.0f / static_cast<float>(m_StepCount - 1) : 0.1f;
}

void Scrollbar::Assign(float input, bool sendCallback)
{
    const float old = m_Value;
    // The unsnapped value is kept, so a later step count snaps what was really set and not an
    // earlier rounding.
    m_Value = Mathf::Clamp01(input);
    const float shown = get_value();
    if (old == shown)
        return;
    // The handle is placed before the event goes out, so a listener finds both the value and the
    // anchors up to date. It may set the value again from there, as m_Value is already stored.
    UpdateAnchors();
    if (sendCallback && m_ValueEvent != nullptr)
        Events::Invoke(m_ValueEvent, shown);
}

void Scrollbar::SetDirectionAndFlip(ScrollbarDirection direction, bool includeRectLayouts)
{
    // Both are read before the change because they derive from m_FillDirection; read afterwards
    // they would equal the new ones and no flip would happen.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    auto* own = As<RectTransform>(get_transform());
    // The two tests are independent. From LeftToRight to TopToBottom both hold: the axis goes from
    // 0 to 1 and the order becomes reversed, so the second flip has to use the new axis.
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(own, true, true);
    if (Reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(own, Axis(), true, true);
    // The flips mirror the handle too, which the value places.
    UpdateAnchors();
}

// ---- the handle --------------------------------------------------------------------------------------------
void Scrollbar::FindContainers()
{
    // Cleared first, so that without a handle or a parent no old container remains and the methods
    // that need one return early.
    m_ContainerRect = nullptr;
    if (m_KnobArea)
        if (Transform* parent = m_KnobArea->get_parent())
            m_ContainerRect = As<RectTransform>(parent);
}

// Places the handle by anchors alone, as fractions of the container. Across the bar's axis they
// stay at 0 and 1, so the handle spans the full breadth of the track.
void Scrollbar::UpdateAnchors()
{
    if (!m_ContainerRect || !m_KnobArea)
        return;
    Vector2 lo{0.0f, 0.0f};
    Vector2 hi{1.0f, 1.0f};
    // Only 1 - size of the track is free, so the far edge never passes 1. With size 0.2 a value of
    // 0.25 starts at 0.2 and gives anchors 0.2 to 0.4; reversed they are 0.6 to 0.8.
    const float start = get_value() * (1.0f - m_Size);
    const int32_t axis = Axis();
    if (Reversed())
    {
        lo.set_Item(axis, 1.0f - start - m_Size);
        hi.set_Item(axis, 1.0f - start);
    }
    else
    {
        lo.set_Item(axis, start);
        hi.set_Item(axis, start + m_Size);
    }
    m_KnobArea->set_anchorMin(lo);
    m_KnobArea->set_anchorMax(hi);
}

void Scrollbar::ValueFromPointer(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left || !m_ContainerRect || !m_KnobArea)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, record->get_pointerPosition(),
                                                                  record->get_pressCamera(), local))
        return;
    const Rect container = m_ContainerRect->get_rect();
    // The rect's position is its lower-left corner, so p is where the handle's centre belongs,
    // measured from there. Without the drag offset the centre would jump to the pointer.
    const Vector2 p = local - m_DragOffset - container.get_position();
    // From the container's lower-left corner to the handle's.
    const Vector2 corner = p - (m_KnobArea->get_rect().get_size() - m_KnobArea->get_sizeDelta()) * 0.5f;
    const float length = Axis() == 0 ? container.width : container.height;
    // In a container 100 wide with size 0.2, 80 is left to travel. For a handle without a size
    // delta, a centre at 50 puts its corner at 40, which gives 0.5. At size 1 nothing is left, and
    // the return avoids dividing by zero.
    const float remaining = length * (1.0f - m_Size);
    if (remaining <= 0.0f)
        return;
    // The corner is measured from the left or bottom, which is the end with value 1 in a reversed
    // direction, hence the subtraction. A pointer beyond the track gives results outside 0 to 1,
    // which Assign clamps.
    switch (m_FillDirection)
    {
        case ScrollbarDirection::LeftToRight:
            Assign(corner.x / remaining, true);
            break;
        case ScrollbarDirection::RightToLeft:
            Assign(1.0f - corner.x / remaining, true);
            break;
        case ScrollbarDirection::BottomToTop:
            Assign(corner.y / remaining, true);
            break;
        case ScrollbarDirection::TopToBottom:
            Assign(1.0f - corner.y / remaining, true);
            break;
    }
}

// Each pass moves the value by one size, that is one visible page, and then waits for the end of
// the frame. While the pointer is over the handle nothing moves, so pressing the handle itself
// does not page, and paging rests once the handle has reached the pointer.
ambrel::Iterator Scrollbar::PageTowardPointer(PointerEventRecord* record)
{
    // A new press stops the routine of the previous one, so only one pages.
    while (m_PageHeld)
    {
        Vector2 local;
        if (m_KnobArea &&
            !RectTransformUtility::RectangleContainsScreenPoint(m_KnobArea, record->get_pointerPosition(),
                                                                record->get_enterCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(m_KnobArea, record->get_pointerPosition(),
                                                                     record->get_pressCamera(), local))
        {
            // From the handle's pivot: below it pages back, else forward.
            const float along = Axis() == 0 ? local.x : local.y;
            // On a TopToBottom bar a pointer below the handle gives a negative along, but the
            // value must grow to move the handle down, so Reversed turns the answer round.
            const bool back = (along < 0.0f) != Reversed();
            set_value(back ? get_value() - m_Size : get_value() + m_Size);
        }
        co_yield New<WaitForEndOfFrame>();
    }
}

bool Scrollbar::CanDrag(PointerEventRecord* record)
{
    return ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) &&
           ambrel::CallVirtual<&Selectable::IsInteractable>(this) && record->get_pointerButton() == PointerButton::Left;
}

// ---- events ------------------------------------------------------------------------------------------------
void Scrollbar::HandleBeginDrag(PointerEventRecord* record)
{
    // Cleared before the checks, so paging ends even when the drag is refused.
    m_PageHeld = false;
    if (!CanDrag(record) || !m_ContainerRect)
        return;
    // Stays zero when the press was off the handle; the handle's centre then goes to the pointer.
    m_DragOffset = Vector2{0.0f, 0.0f};
    // Where the handle was grabbed: the drag begins only after the pointer
    // moved on, maybe off the handle, so its place now would make the
    // handle jump.
    const Vector2 grabbed = record->get_pressScreenPosition();
    Vector2 local;
    if (m_KnobArea &&
        RectTransformUtility::RectangleContainsScreenPoint(m_KnobArea, grabbed, record->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_KnobArea, grabbed, record->get_pressCamera(), local))
        m_DragOffset = local - m_KnobArea->get_rect().get_center();
}

void Scrollbar::HandleDrag(PointerEventRecord* record)
{
    if (CanDrag(record) && m_ContainerRect)
        ValueFromPointer(record);
}

void Scrollbar::HandlePointerDown(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    Selectable::HandlePointerDown(record);
    // Set before the routine starts, since its loop tests the flag first and would end at once
    // without it.
    m_PageHeld = true;
    if (m_PageRoutine != nullptr)
        StopCoroutine(m_PageRoutine);
    m_PageRoutine = StartCoroutine_Auto(PageTowardPointer(record).ToEnumerator());
}

void Scrollbar::HandlePointerUp(PointerEventRecord* record)
{
    Selectable::HandlePointerUp(record);
    // Not guarded by CanDrag, so the paging also ends when the bar stopped being interactable
    // during the press.
    m_PageHeld = false;
}

void Scrollbar::HandlePotentialDrag(PointerEventRecord* record)
{
    // The drag starts with the first movement, so the handle does not lag behind by the threshold.
    record->set_applyDragThreshold(false);
}

void Scrollbar::HandleMove(NavigationEventData* record)
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
    {
        Selectable::HandleMove(record);
        return;
    }
    const NavigationDirection direction = record->get_direction();
    if (direction == NavigationDirection::None)
        return;
    // Off the axis or toward a neighbour: plain navigation.
    const int32_t sign = AxisStepSign(direction, Axis());
    if (sign == 0)
    {
        Selectable::HandleMove(record);
        return;
    }
    // Up has the sign 1, but on a TopToBottom bar it means a lower value: with 5 steps at 0.5 the
    // move goes to 0.25. It starts from the snapped value, and Assign stops it at both ends.
    const float step = (Reversed() ? -float(sign) : float(sign)) * get_moveStep();
    Assign(get_value() + step, true);
}

Selectable* Scrollbar::NeighbourOnLeft()
{
    // The null result makes AxisStepSign report a step, and HandleMove then changes the value
    // instead of the selection.
    return KeepsAutomaticMovesOn(0, Axis()) ? nullptr : Selectable::NeighbourOnLeft();
}

Selectable* Scrollbar::NeighbourOnRight()
{
    return KeepsAutomaticMovesOn(0, Axis()) ? nullptr : Selectable::NeighbourOnRight();
}

Selectable* Scrollbar::NeighbourAbove()
{
    return KeepsAutomaticMovesOn(1, Axis()) ? nullptr : Selectable::NeighbourAbove();
}

Selectable* Scrollbar::NeighbourBelow()
{
    return KeepsAutomaticMovesOn(1, Axis()) ? nullptr : Selectable::NeighbourBelow();
}

// ---- hooks ---------------------------------------------------------------------------------------------------
void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    FindContainers();
    // Clamps a loaded value without telling the listeners. Assign returns early when the value
    // stands as it is, so the anchors are written separately.
    Assign(m_Value, false);
    UpdateAnchors();
}

void Scrollbar::OnDisable()
{
    m_Tracker.Clear();
    // The release will not reach a disabled bar, and its routine would page
    // on toward the pointer.
    m_PageHeld = false;
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    // A resize before the bar is operational can be skipped, because OnEnable places the handle
    // anyway.
    if (ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        UpdateAnchors();
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIScrollbar)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using S = Scrollbar;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // These fields are not saved with the component: OnEnable finds the container again, and a
    // press or drag sets the rest.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kUIAssembly, ns, "ScrollbarDirection");
    // The event's single argument is a Single, matching the float that Assign sends.
    DefineClass<ScrollbarChangedEvent>(kUIAssembly, ns, "ScrollbarChangedEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Single"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    // Only the rebuild and drag interfaces are added here; those for presses and moves come from
    // Selectable.
    DefineClass<S>(kUIAssembly, ns, "Scrollbar")
        .Parent(ns, "Selectable")
        .Implements(ns, "ICanvasRebuildTarget")
        .Implements(ns, "IBeginDragTarget")
        .Implements(ns, "IDragTarget")
        .Implements(ns, "IPotentialDragTarget")
        .Field("m_KnobArea", &S::m_KnobArea, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillDirection", &S::m_FillDirection, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Value", &S::m_Value, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField") // range 0 to 1
        .Field("m_Size", &S::m_Size, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField") // range 0 to 1
        .Field("m_StepCount", &S::m_StepCount, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField") // range 0 to 11
        .Field("m_ValueEvent", &S::m_ValueEvent, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ContainerRect", &S::m_ContainerRect, kRunTime)
        .Field("m_DragOffset", &S::m_DragOffset, kRunTime)
        .Field("m_Tracker", &S::m_Tracker, kRunTime)
        .Field("m_PageRoutine", &S::m_PageRoutine, kRunTime)
        .Field("m_PageHeld", &S::m_PageHeld, kRunTime)
        .Method<&S::Ctor>(".ctor")
        .Method<&S::get_knobArea>("get_knobArea")
        .Method<&S::set_knobArea>("set_knobArea")
        .Method<&S::get_direction>("get_direction")
        .Method<&S::set_direction>("set_direction")
        .Method<&S::get_value>("get_value")
        .Method<&S::set_value>("set_value")
        .Method<&S::get_size>("get_size")
        .Method<&S::set_size>("set_size")
        .Method<&S::get_stepCount>("get_stepCount")
        .Method<&S::set_stepCount>("set_stepCount")
        .Method<&S::get_onValueChanged>("get_onValueChanged")
        .Method<&S::set_onValueChanged>("set_onValueChanged")
        .Method<&S::get_moveStep>("get_moveStep", kMethodPrivate)
        .Method<&S::Assign>("Assign", kMethodPrivate)
        .Method<&S::SetDirectionAndFlip>("SetDirectionAndFlip")
        .Method<&S::FindContainers>("FindContainers", kMethodPrivate)
        .Method<&S::UpdateAnchors>("UpdateAnchors", kMethodPrivate)
        .Method<&S::ValueFromPointer>("ValueFromPointer", kMethodPrivate)
        .Method<&S::PageTowardPointer>("PageTowardPointer", kMethodFamily)
        .Method<&S::CanDrag>("CanDrag", kMethodPrivate)
        .Method<&S::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&S::HandleDrag>("HandleDrag", kVirtual)
        .Method<&S::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&S::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&S::HandlePotentialDrag>("HandlePotentialDrag", kVirtual)
        .Method<&S::HandleMove>("HandleMove", kVirtual)
        .Method<&S::NeighbourOnLeft>("NeighbourOnLeft", kVirtual)
        .Method<&S::NeighbourOnRight>("NeighbourOnRight", kVirtual)
        .Method<&S::NeighbourAbove>("NeighbourAbove", kVirtual)
        .Method<&S::NeighbourBelow>("NeighbourBelow", kVirtual)
        .Method<&S::Rebuild>("Rebuild", kVirtual)
        .Method<&S::OnLayoutRebuilt>("OnLayoutRebuilt", kVirtual)
        .Method<&S::OnGraphicRebuilt>("OnGraphicRebuilt", kVirtual)
        .Method<&S::IsDestroyed>("IsDestroyed")
        .Method<&S::GetTransform>("GetTransform")
        .Method<&S::OnEnable>("OnEnable", kVirtual)
        .Method<&S::OnDisable>("OnDisable", kVirtual)
        .Method<&S::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
}
