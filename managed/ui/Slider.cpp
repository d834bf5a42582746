/*
 * Turns pointer presses, drags, navigation moves and property writes into one constrained number
 * and shows it through the anchors of a fill rect and a handle rect. Pointer input runs from
 * ValueFromPointer through set_valueFraction and set_value to Assign, which constrains, stores,
 * redraws and then raises the event. UpdateAnchors draws only into the containers cached by
 * FindContainers, so FindContainers has to run first whenever a rect changes. Animation goes the
 * other way: it writes the fields directly, and the old value is read back from the anchors.
 */
#include "managed/ui/Slider.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/PropertySetter.h"

#include <cmath>

namespace VeltoEngine::UI
{
namespace
{
// Returns a reference, so assigning to the result changes the vector passed in. An axis other than
// 0 selects y.
float& On(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

SliderChangedEvent* SliderChangedEvent::New()
{
    auto* e = static_cast<SliderChangedEvent*>(ambrel::NewObject(ManagedClassOf<SliderChangedEvent>()));
    e->Ctor();
    return e;
}

// ---- construction and properties ---------------------------------------------------------------------
void Slider::Ctor()
{
    // These defaults form a valid state: value 0 lies in the range 0 to 1, so the fraction starts
    // at 0.
    m_FillDirection = SliderDirection::LeftToRight;
    m_RangeMin = 0.0f;
    m_RangeMax = 1.0f;
    m_IntegersOnly = false;
    m_Value = 0.0f;
    m_ValueEvent = SliderChangedEvent::New();
    m_DragOffset = Vector2::get_zero();
    // The base constructor runs after the slider's own fields are set, as C# does with field
    // initialisers, so nothing it calls sees them unset.
    Selectable::Ctor();
}

void Slider::set_fillArea(RectTransform* value)
{
    // The containers are looked up before the anchors are written, because UpdateAnchors tests the
    // cached container. Setting null clears that container, and the fill is then left alone.
    if (PropertySetter::SetReference(m_FillArea, value))
    {
        FindContainers();
        UpdateAnchors();
    }
}

void Slider::set_knobArea(RectTransform* value)
{
    if (PropertySetter::SetReference(m_KnobArea, value))
    {
        FindContainers();
        UpdateAnchors();
    }
}

// Only the picture changes here: the value stays and no event is raised.
void Slider::set_direction(SliderDirection value)
{
    if (PropertySetter::SetValue(m_FillDirection, value))
        UpdateAnchors();
}

// A new range or rounding may move the stored value into it.
#define VELTO_SLIDER_RANGE_SETTER(name, field, Type)                                                                   \
    void Slider::set_##name(Type value)                                                                                \
    {                                                                                                                  \
        if (PropertySetter::SetValue(field, value))                                                                    \
        {                                                                                                              \
            ambrel::CallVirtual<&Slider::Assign>(this, m_Value, true);                                                 \
            UpdateAnchors();                                                                                           \
        }                                                                                                              \
    }
VELTO_SLIDER_RANGE_SETTER(minValue, m_RangeMin, float)
VELTO_SLIDER_RANGE_SETTER(maxValue, m_RangeMax, float)
VELTO_SLIDER_RANGE_SETTER(integersOnly, m_IntegersOnly, bool)
#undef VELTO_SLIDER_RANGE_SETTER

float Slider::get_value()
{
    // Rounded on reading as well, since serialized data or an animation can put a fraction into
    // m_Value without going through Constrain.
    return m_IntegersOnly ? Mathf::Round(m_Value) : m_Value;
}

void Slider::set_value(float value)
{
    ambrel::CallVirtual<&Slider::Assign>(this, value, true);
}

float Slider::get_valueFraction()
{
    // Nearly equal ends count as an empty range, which has no meaningful position to divide out.
    if (Mathf::Approximately(m_RangeMin, m_RangeMax))
        return 0.0f;
    // Reads through the virtual getter, so rounding and overrides show in the position: a stored
    // 2.6 in a whole-number range of 0 to 10 reads as 3 and gives 0.3.
    return Mathf::InverseLerp(m_RangeMin, m_RangeMax, ambrel::CallVirtual<&Slider::get_value>(this));
}

void Slider::set_valueFraction(float value)
{
    // In a range of 0 to 10, 0.25 asks for 2.5. With whole numbers that is stored as 2, so the
    // fraction reads back as 0.2.
    ambrel::CallVirtual<&Slider::set_value>(this, Mathf::Lerp(m_RangeMin, m_RangeMax, value));
}

float Slider::get_moveStep()
{
    // A tenth of the range, so 0 to 50 moves by 5. Whole numbers step by 1 whatever the range,
    // because a smaller step could be rounded away.
    return m_IntegersOnly ? 1.0f : (m_RangeMax - m_RangeMin) * 0.1f;
}

// The result indexes both On and the layout flips, so the same 0 and 1 must keep their meaning in
// all of them.
int32_t Slider::Axis()
{
    return m_FillDirection == SliderDirection::BottomToTop || m_FillDirection == SliderDirection::TopToBottom ? 1 : 0;
}

// True when the value grows toward smaller coordinates, so fraction 0 sits at the right or top
// edge. Drawing, pointer input and navigation each mirror on this flag and have to agree.
bool Slider::Reversed()
{
    return m_FillDirection == SliderDirection::RightToLeft || m_FillDirection == SliderDirection::TopToBottom;
}

// ---- the value ---------------------------------------------------------------------------------------------
float Slider::Constrain(float input)
{
    // NaN compares unequal to itself: it would reach the anchors and be
    // raised again on every assignment.
    if (std::isnan(input))
        input = m_RangeMin;
    // Clamped first, then rounded: in a whole-number range of 0 to 10, 12.3 gives 10 and 3.7 gives
    // 4.
    float v = Mathf::Clamp(input, m_RangeMin, m_RangeMax);
    if (m_IntegersOnly)
        v = Mathf::Round(v);
    return v;
}

void Slider::Assign(float input, bool sendCallback)
{
    const float v = Constrain(input);
    // The comparison uses the constrained value, so pushing 12 into a slider already at its
    // maximum of 10 is silent. It also ends the recursion when a listener writes the same value
    // back.
    if (m_Value == v)
        return;
    // Stored before drawing, because UpdateAnchors takes the value from the field through
    // get_value rather than from a parameter.
    m_Value = v;
    UpdateAnchors();
    // Raised last, so a listener that reads the slider or sets it again finds the value and the
    // anchors already up to date.
    if (sendCallback && m_ValueEvent != nullptr)
        Events::Invoke(m_ValueEvent, v);
}

void Slider::SetDirectionAndFlip(SliderDirection direction, bool includeRectLayouts)
{
    // Both are read before set_direction replaces the direction they are derived from.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    auto* own = As<RectTransform>(get_transform());
    // A changed axis swaps the layout's axes, and a changed sense mirrors it. LeftToRight to
    // BottomToTop needs only the swap, while LeftToRight to TopToBottom needs both.
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(own, true, true);
    // Axis is asked again here, so the mirroring follows the new direction and not the old one.
    if (Reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(own, Axis(), true, true);
}

// ---- showing it ----------------------------------------------------------------------------------------------
void Slider::FindContainers()
{
    // The parent is the container because anchors are fractions of the parent's rect. Its size is
    // also what pointer positions are measured against.
    if (m_FillArea)
    {
        m_FillTransform = m_FillArea->get_transform();
        m_FillImage = m_FillArea->GetComponent<Image>();
        // Without a parent the previous container stays.
        if (Transform* parent = m_FillTransform->get_parent())
            m_FillContainerRect = parent->GetComponent<RectTransform>();
    }
    else
    {
        // Clearing the container is what switches the fill off: UpdateAnchors and ValueFromPointer
        // test it, not m_FillArea.
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (m_KnobArea)
    {
        // Same lookup as for the fill, without an image, since the handle is shown by its position
        // alone.
        m_HandleTransform = m_KnobArea->get_transform();
        if (Transform* parent = m_HandleTransform->get_parent())
            m_HandleContainerRect = parent->GetComponent<RectTransform>();
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::UpdateAnchors()
{
    // Taken once, so the fill and the handle are placed from the same fraction.
    const float n = get_valueFraction();
    const int32_t a = Axis();
    const bool reversed = Reversed();
    if (m_FillContainerRect)
    {
        // Starts as a full stretch over the container, and then one edge on the slider's axis
        // moves. At 0.25, LeftToRight gives x anchors 0 to 0.25 and RightToLeft gives 0.75 to 1.
        Vector2 min = Vector2::get_zero(), max = Vector2::get_one();
        // A filled image shows the fraction itself, so its rect keeps the full stretch and the
        // anchors below are written unchanged.
        if (m_FillImage && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(n);
        else if (reversed)
            On(min, a) = 1.0f - n;
        else
            On(max, a) = n;
        m_FillArea->set_anchorMin(min);
        m_FillArea->set_anchorMax(max);
    }
    if (m_HandleContainerRect)
    {
        Vector2 min = Vector2::get_zero(), max = Vector2::get_one();
        // Both anchors meet at one point on the axis, so the handle is placed there and not
        // stretched along it. At 0.25 that point is 0.25, or 0.75 when reversed. Across the axis
        // it spans the container.
        On(min, a) = On(max, a) = reversed ? 1.0f - n : n;
        m_KnobArea->set_anchorMin(min);
        m_KnobArea->set_anchorMax(max);
    }
}

void Slider::ValueFromPointer(PointerEventRecord* record, Camera* camera)
{
    // A stored handle container wins even when it is gone: then nothing moves.
    Ref<RectTransform> clickRect =
        m_HandleContainerRect.Get() != nullptr ? m_HandleContainerRect.Get() : m_FillContainerRect.Get();
    // The test on the reference also fails for a destroyed object, unlike the pointer comparison
    // above.
    if (!clickRect)
        return;
    const int32_t a = Axis();
    const Rect area = clickRect->get_rect();
    Vector2 size = area.get_size();
    // Guards the division below. Written as a negated comparison, it also rejects a NaN size.
    if (!(On(size, a) > 0.0f))
        return;
    Vector2 local{};
    // When the screen point cannot be mapped onto the rect, the value stays as it is.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, record->get_pointerPosition(), camera,
                                                                  local))
        return;
    // Measures from the rect's minimum corner, less the grab point. For a rect starting at x -100
    // with width 200, a local x of 50 gives 150, hence 0.75; a grab offset of 10 gives 140, hence
    // 0.7.
    Vector2 along = local - area.get_position() - m_DragOffset;
    // A pointer dragged past either end holds the value at that end.
    const float v = Mathf::Clamp01(On(along, a) / On(size, a));
    // Undoes the mirroring done in UpdateAnchors, so the handle follows the pointer in reversed
    // directions too.
    set_valueFraction(Reversed() ? 1.0f - v : v);
}

// Shared by press and drag and asked on every event, so a slider that stops being interactable in
// mid-drag stops following the pointer.
bool Slider::CanDrag(PointerEventRecord* record)
{
    return ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) &&
           ambrel::CallVirtual<&Selectable::IsInteractable>(this) && record->get_pointerButton() == PointerButton::Left;
}

// ---- events --------------------------------------------------------------------------------------------------
void Slider::HandlePointerDown(PointerEventRecord* record)
{
    // A refused press returns before the base handler as well, so a right click does not reach
    // Selectable from here.
    if (!CanDrag(record))
        return;
    Selectable::HandlePointerDown(record);
    // Cleared on each accepted press. An offset left from an earlier handle drag would shift the
    // jump to a pressed point on the track.
    m_DragOffset = Vector2::get_zero();
    if (m_HandleContainerRect && RectTransformUtility::RectangleContainsScreenPoint(
                                     m_KnobArea, record->get_pointerPosition(), record->get_enterCamera()))
    {
        // On the handle: the value stays, and the drag keeps the grab point.
        Vector2 local{};
        // If the mapping fails the offset stays zero, and the next drag follows the pointer
        // without a grab point.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_KnobArea, record->get_pointerPosition(),
                                                                     record->get_pressCamera(), local))
            m_DragOffset = local;
    }
    else
        ValueFromPointer(record, record->get_pressCamera());
}

void Slider::HandleDrag(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    // Uses the same camera as the press, so the position and the stored grab offset come from the
    // same projection.
    ValueFromPointer(record, record->get_pressCamera());
}

void Slider::HandlePotentialDrag(PointerEventRecord* record)
{
    // With the threshold off, small pulls already count as a drag, which fine adjustment needs.
    record->set_applyDragThreshold(false);
}

void Slider::HandleMove(NavigationEventData* record)
{
    // A slider that cannot be changed still passes the move to the base class, so navigation can
    // leave it.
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
    // A reversed slider negates the step, so a move follows the screen direction: in a range of 0
    // to 10, sign 1 gives a step of -1 when reversed.
    const float step = (Reversed() ? -float(sign) : float(sign)) * get_moveStep();
    // Steps from the rounded value the user sees. Assign clamps the sum, so a move at the end of
    // the range changes nothing and raises nothing.
    ambrel::CallVirtual<&Slider::Assign>(this, ambrel::CallVirtual<&Slider::get_value>(this) + step, true);
}

// The first argument is the axis of the asked direction: 0 for left and right, 1 for above and
// below. Null means no neighbour, which leaves the move to change the value.
Selectable* Slider::NeighbourOnLeft()
{
    return KeepsAutomaticMovesOn(0, Axis()) ? nullptr : Selectable::NeighbourOnLeft();
}

Selectable* Slider::NeighbourOnRight()
{
    return KeepsAutomaticMovesOn(0, Axis()) ? nullptr : Selectable::NeighbourOnRight();
}

// The vertical counterpart: a horizontal slider normally still finds its neighbours above and
// below through the base class.
Selectable* Slider::NeighbourAbove()
{
    return KeepsAutomaticMovesOn(1, Axis()) ? nullptr : Selectable::NeighbourAbove();
}

Selectable* Slider::NeighbourBelow()
{
    return KeepsAutomaticMovesOn(1, Axis()) ? nullptr : Selectable::NeighbourBelow();
}

// ---- hooks -------------------------------------------------------------------------------------------------
void Slider::OnEnable()
{
    Selectable::OnEnable();
    // Looked up before Assign, which may already draw into the containers. They are not
    // serialized, so they have to be found again here.
    FindContainers();
    // Into the range, without telling anyone.
    ambrel::CallVirtual<&Slider::Assign>(this, m_Value, false);
    // Needed even after Assign, which returns without drawing when the stored value already fits
    // the range.
    UpdateAnchors();
}

void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    // Skipped while the slider is not operational; OnEnable places the anchors again later.
    if (ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        UpdateAnchors();
}

void Slider::OnDidApplyAnimationProperties()
{
    // An animation may have written the value: what the rects show is the
    // value before, and a difference is raised.
    m_Value = Constrain(m_Value);
    // Starts as the current fraction, so a slider with neither container compares equal below and
    // raises nothing.
    float old = get_valueFraction();
    const int32_t a = Axis();
    if (m_FillContainerRect)
    {
        if (m_FillImage && m_FillImage->get_type() == ImageType::Filled)
            old = m_FillImage->get_fillAmount();
        else
        {
            // Inverts UpdateAnchors: a reversed fill with its minimum anchor at 0.75 was showing
            // 0.25.
            Vector2 min = m_FillArea->get_anchorMin(), max = m_FillArea->get_anchorMax();
            old = Reversed() ? 1.0f - On(min, a) : On(max, a);
        }
    }
    else if (m_HandleContainerRect)
    {
        // Either anchor would do for the handle, since UpdateAnchors gives both the same
        // coordinate on the axis.
        Vector2 min = m_KnobArea->get_anchorMin();
        old = Reversed() ? 1.0f - On(min, a) : On(min, a);
    }
    // Must come after the anchors are read, because it overwrites the only record of the old
    // value.
    UpdateAnchors();
    // Raised directly rather than through Assign, which would find the value already stored and
    // return.
    if (old != get_valueFraction() && m_ValueEvent != nullptr)
        Events::Invoke(m_ValueEvent, m_Value);
}
} // namespace VeltoEngine::UI

// Binds the C++ members to their managed names. The strings are the names on the managed side and
// need not match C++: Assign is registered twice, the one-argument overload being AssignAndSend.
AMBREL_CLASSES(VeltoUISlider)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using S = Slider;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint16_t kOverridable = kMethodFamily | kMethodVirtual;
    // Caches and drag state stay out of saved data; OnEnable and the rect setters rebuild the
    // containers.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineEnum<int32_t>(kUIAssembly, ns, "SliderDirection");
    // The type argument System.Single matches the float that Assign passes to the event.
    DefineClass<SliderChangedEvent>(kUIAssembly, ns, "SliderChangedEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Single"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineClass<S>(kUIAssembly, ns, "Slider")
        .Parent(ns, "Selectable")
        .Implements(ns, "IDragTarget")
        .Implements(ns, "IPotentialDragTarget")
        .Implements(ns, "ICanvasRebuildTarget")
        .Field("m_FillArea", &S::m_FillArea, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_KnobArea", &S::m_KnobArea, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillDirection", &S::m_FillDirection, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RangeMin", &S::m_RangeMin, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RangeMax", &S::m_RangeMax, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_IntegersOnly", &S::m_IntegersOnly, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Value", &S::m_Value, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ValueEvent", &S::m_ValueEvent, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_FillImage", &S::m_FillImage, kRunTime)
        .Field("m_FillTransform", &S::m_FillTransform, kRunTime)
        .Field("m_FillContainerRect", &S::m_FillContainerRect, kRunTime)
        .Field("m_HandleTransform", &S::m_HandleTransform, kRunTime)
        .Field("m_HandleContainerRect", &S::m_HandleContainerRect, kRunTime)
        .Field("m_DragOffset", &S::m_DragOffset, kRunTime)
        .Field("m_Tracker", &S::m_Tracker, kRunTime)
        .Method<&S::Ctor>(".ctor")
        .Method<&S::get_fillArea>("get_fillArea")
        .Method<&S::set_fillArea>("set_fillArea")
        .Method<&S::get_knobArea>("get_knobArea")
        .Method<&S::set_knobArea>("set_knobArea")
        .Method<&S::get_direction>("get_direction")
        .Method<&S::set_direction>("set_direction")
        .Method<&S::get_minValue>("get_minValue")
        .Method<&S::set_minValue>("set_minValue")
        .Method<&S::get_maxValue>("get_maxValue")
        .Method<&S::set_maxValue>("set_maxValue")
        .Method<&S::get_integersOnly>("get_integersOnly")
        .Method<&S::set_integersOnly>("set_integersOnly")
        .Method<&S::get_value>("get_value", kVirtual)
        .Method<&S::set_value>("set_value", kVirtual)
        .Method<&S::get_valueFraction>("get_valueFraction")
        .Method<&S::set_valueFraction>("set_valueFraction")
        .Method<&S::get_onValueChanged>("get_onValueChanged")
        .Method<&S::set_onValueChanged>("set_onValueChanged")
        .Method<&S::get_moveStep>("get_moveStep", kMethodPrivate)
        .Method<&S::Axis>("Axis", kMethodPrivate)
        .Method<&S::Reversed>("Reversed", kMethodPrivate)
        .Method<&S::AssignAndSend>("Assign", kMethodFamily)
        .Method<&S::Assign>("Assign", kOverridable)
        .Method<&S::Constrain>("Constrain", kMethodPrivate)
        .Method<&S::SetDirectionAndFlip>("SetDirectionAndFlip")
        .Method<&S::FindContainers>("FindContainers", kMethodPrivate)
        .Method<&S::UpdateAnchors>("UpdateAnchors", kMethodPrivate)
        .Method<&S::ValueFromPointer>("ValueFromPointer", kMethodPrivate)
        .Method<&S::CanDrag>("CanDrag", kMethodPrivate)
        .Method<&S::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&S::HandleDrag>("HandleDrag", kVirtual)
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
        .Method<&S::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual)
        .Method<&S::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
}
