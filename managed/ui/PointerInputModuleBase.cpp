/*
 * Keeps one event record per pointer in a table and turns touch or mouse input into events sent to
 * UI objects. PointerDataForTouch and ReadMouseState refresh a record's position, movement and
 * raycast for the frame; ProcessPressAndRelease, ProcessHover and ProcessDragMotion then work from
 * that record. Order matters: the raycast must be fresh before presses are handled, because press,
 * click and drop targets are looked up from its hit object. Drag state passes between the methods
 * through the record: a press picks the drag target, motion starts the drag, and a release ends
 * it. The last part registers the types with the managed class library.
 */
#include "managed/ui/PointerInputModuleBase.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/EventSystem.h"

namespace VeltoEngine::UI
{
namespace
{
// Reads element i as a T. Neither the index nor the type is checked, so the caller must keep i
// within 0 to size - 1 and name the class the list was made for.
template <typename T> T* At(ambrel::List* list, int32_t i)
{
    VELTO_ASSERT(list != nullptr);
    return static_cast<T*>(reinterpret_cast<Object**>(list->items->Data())[i]);
}

// The callers set the new object up themselves: a pointer record gets its Ctor called, the mouse
// state types get their fields written one by one.
template <typename T> T* NewOf()
{
    return static_cast<T*>(ambrel::NewObject(ManagedClassOf<T>()));
}

// Drops z, because the mouse position is read as a Vector3 while records hold screen positions in
// two dimensions.
Vector2 Flat(Vector3 v)
{
    return Vector2{v.x, v.y};
}
} // namespace

// ---- MouseFrameState -------------------------------------------------------------------------
MouseFrameState* MouseFrameState::New()
{
    auto* state = NewOf<MouseFrameState>();
    state->m_Entries = ambrel::NewList(ManagedClassOf<MouseButtonEntry>());
    return state;
}

// Searches the entries in order and adds one when the button is new, so the result is not null and
// a button has one entry at most.
MouseButtonEntry* MouseFrameState::GetEntry(PointerButton button)
{
    for (int32_t i = 0; i < m_Entries->size; ++i)
        if (At<MouseButtonEntry>(m_Entries, i)->m_Button == button)
            return At<MouseButtonEntry>(m_Entries, i);
    auto* entry = NewOf<MouseButtonEntry>();
    entry->m_Button = button;
    entry->m_FrameData = NewOf<MouseButtonFrameData>();
    // Until SetButtonState writes over this value, AnyPressesThisFrame counts the entry as a
    // press.
    entry->m_FrameData->m_State = ButtonFrameState::Pressed;
    ambrel::ListAdd(m_Entries, entry);
    return entry;
}

// Overwrites the entry in place, so the frame data object of a button stays the same from frame to
// frame and only its content changes.
void MouseFrameState::SetButtonState(PointerButton button, ButtonFrameState state, PointerEventRecord* record)
{
    MouseButtonFrameData* data = GetEntry(button)->m_FrameData;
    data->m_State = state;
    data->m_Record = record;
}

// PressedAndReleased counts here and in AnyReleasesThisFrame too, so a click that fits in one
// frame makes both return true.
bool MouseFrameState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_Entries->size; ++i)
        if (At<MouseButtonEntry>(m_Entries, i)->m_FrameData->PressedThisFrame())
            return true;
    return false;
}

bool MouseFrameState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_Entries->size; ++i)
        if (At<MouseButtonEntry>(m_Entries, i)->m_FrameData->ReleasedThisFrame())
            return true;
    return false;
}

// ---- the pointer table ------------------------------------------------------------------------
void PointerInputModuleBase::Ctor()
{
    InputModuleBase::Ctor();
    // These two calls are made for their side effect: they create the table and the mouse state
    // now instead of at first use.
    PointerTable();
    MouseState();
}

ambrel::List* PointerInputModuleBase::PointerTable()
{
    if (m_PointerTable == nullptr)
        m_PointerTable = ambrel::NewList(ManagedClassOf<PointerEventRecord>());
    return m_PointerTable;
}

MouseFrameState* PointerInputModuleBase::MouseState()
{
    if (m_MouseState == nullptr)
        m_MouseState = MouseFrameState::New();
    return m_MouseState;
}

// Returns null for a key that has no record; the table is left as it is.
PointerEventRecord* PointerInputModuleBase::LastPointerData(int32_t key)
{
    ambrel::List* table = PointerTable();
    for (int32_t i = 0; i < table->size; ++i)
        if (At<PointerEventRecord>(table, i)->m_PointerKey == key)
            return At<PointerEventRecord>(table, i);
    return nullptr;
}

// False has two meanings: the record was already there, or it is missing and create is false. In
// the second case record comes back null, so a caller that passes create as false has to test it.
bool PointerInputModuleBase::GetOrCreatePointerData(int32_t key, PointerEventRecord*& record, bool create)
{
    record = LastPointerData(key);
    if (record != nullptr || !create)
        return false;
    record = NewOf<PointerEventRecord>();
    record->Ctor(m_EventSystem);
    // The key is what LastPointerData compares. It must be set before anyone looks the record up,
    // or the next call would add a second record for the same pointer.
    record->m_PointerKey = key;
    ambrel::ListAdd(PointerTable(), record);
    return true;
}

// Matches by key and not by object identity, so another record with the same key would also select
// the entry to drop. A null record, or a key that is not in the table, changes nothing.
void PointerInputModuleBase::DropPointerData(PointerEventRecord* record)
{
    ambrel::List* table = PointerTable();
    for (int32_t i = 0; record != nullptr && i < table->size; ++i)
        if (At<PointerEventRecord>(table, i)->m_PointerKey == record->m_PointerKey)
        {
            ambrel::ListRemoveAt(table, i);
            // Leaving at once is enough because a key is held once, and it avoids walking on over
            // a list whose elements have just shifted.
            return;
        }
}

void PointerInputModuleBase::RaycastInto(PointerEventRecord* record)
{
    ambrel::List* scratch = RaycastScratch();
    m_EventSystem->RaycastAll(record, scratch);
    // The hit must be picked before the scratch list is emptied below. Emptying it keeps the hits
    // of this pointer from lingering in a list that other raycasts share.
    record->m_PointerCurrentRaycast = FirstValidHit(scratch);
    HitList::Clear(scratch);
}

// Builds the frame's record for one finger. The record is found by finger ID, so press and drag
// state set in earlier frames is still there when the finger moves or lifts.
PointerEventRecord* PointerInputModuleBase::PointerDataForTouch(Touch& touch, bool& pressed, bool& released)
{
    PointerEventRecord* record = nullptr;
    const bool created = GetOrCreatePointerData(touch.m_FingerId, record, true);
    record->Reset();
    // A finger without a record counts as pressed whatever its phase. If the first touch seen is
    // already in a later phase than Began, the press is still handled and the record gets its
    // targets.
    pressed = created || touch.m_Phase == TouchPhase::Began;
    released = touch.m_Phase == TouchPhase::Canceled || touch.m_Phase == TouchPhase::Ended;
    if (created)
        record->m_PointerPosition = touch.m_Position;
    // The delta needs the old position, so it is worked out before the position is overwritten.
    // From (100, 200) to (104, 197) it is (4, -3); on a press it is zero, so the distance from
    // where an earlier touch ended does not count as movement.
    record->m_MoveDelta = pressed ? Vector2{0.0f, 0.0f}
                                  : Vector2{touch.m_Position.x - record->m_PointerPosition.x,
                                            touch.m_Position.y - record->m_PointerPosition.y};
    record->m_PointerPosition = touch.m_Position;
    record->m_PointerButton = PointerButton::Left;
    // Comes last because the raycast uses the position just stored.
    RaycastInto(record);
    return record;
}

// Copies only what the buttons of one mouse share: position, movement, scroll, raycast and hovered
// object. Press target, drag target and click count stay apart, so a right-button drag does not
// disturb a left-button press.
void PointerInputModuleBase::CopyPointerState(PointerEventRecord* from, PointerEventRecord* to)
{
    to->m_PointerPosition = from->m_PointerPosition;
    to->m_MoveDelta = from->m_MoveDelta;
    to->m_ScrollAmount = from->m_ScrollAmount;
    to->m_PointerCurrentRaycast = from->m_PointerCurrentRaycast;
    to->m_EnterTarget = from->m_EnterTarget;
}

ButtonFrameState PointerInputModuleBase::ButtonStateThisFrame(int32_t button)
{
    const bool down = Input::GetMouseButtonDown(button);
    const bool up = Input::GetMouseButtonUp(button);
    // Both flags are tested together first; testing down alone first would report Pressed and lose
    // the release of a quick click.
    if (down && up)
        return ButtonFrameState::PressedAndReleased;
    if (down)
        return ButtonFrameState::Pressed;
    if (up)
        return ButtonFrameState::Released;
    return ButtonFrameState::Unchanged;
}

// Only the left record is raycast. The right and middle records take its result, which saves two
// raycasts and makes all three agree on the object under the pointer.
MouseFrameState* PointerInputModuleBase::ReadMouseState(int32_t)
{
    PointerEventRecord* left = nullptr;
    const bool created = GetOrCreatePointerData(kMouseLeftKey, left, true);
    left->Reset();
    // A new record starts at the current position, so its first delta is measured from there and
    // not from the position a fresh record holds.
    if (created)
        left->m_PointerPosition = Flat(Input::get_mousePosition());
    const Vector2 p = Flat(Input::get_mousePosition());
    left->m_MoveDelta = Vector2{p.x - left->m_PointerPosition.x, p.y - left->m_PointerPosition.y};
    left->m_PointerPosition = p;
    left->m_ScrollAmount = Input::get_mouseScrollDelta();
    left->m_PointerButton = PointerButton::Left;
    // Must run before the copies below, since they carry the raycast over to the other two
    // buttons.
    RaycastInto(left);

    PointerEventRecord* right = nullptr;
    GetOrCreatePointerData(kMouseRightKey, right, true);
    CopyPointerState(left, right);
    right->m_PointerButton = PointerButton::Right;
    PointerEventRecord* middle = nullptr;
    GetOrCreatePointerData(kMouseMiddleKey, middle, true);
    CopyPointerState(left, middle);
    middle->m_PointerButton = PointerButton::Middle;

    MouseFrameState* state = MouseState();
    // The input buttons are numbered 0 for left, 1 for right and 2 for middle, unlike the negative
    // keys of the pointer table.
    state->SetButtonState(PointerButton::Left, ButtonStateThisFrame(0), left);
    state->SetButtonState(PointerButton::Right, ButtonStateThisFrame(1), right);
    state->SetButtonState(PointerButton::Middle, ButtonStateThisFrame(2), middle);
    // This is the module's one state object, filled anew on each call. A caller that needs the
    // values of an earlier frame has to copy them.
    return state;
}

// ---- hover, drag, press and release ------------------------------------------------------------------
void PointerInputModuleBase::ProcessHover(PointerEventRecord* record)
{
    UpdateHoverTargets(record, record->m_PointerCurrentRaycast.m_HitObject);
}

// Compares squared lengths, which avoids a square root. With a threshold of 10, a move from (100,
// 100) to (106, 108) gives 36 + 64 = 100 and passes, as equality counts; a move to (106, 107)
// gives 85 and does not. With apply false, any distance passes.
bool PointerInputModuleBase::PassesDragThreshold(Vector2 press, Vector2 current, float threshold, bool apply)
{
    if (!apply)
        return true;
    const float dx = press.x - current.x, dy = press.y - current.y;
    return dx * dx + dy * dy >= threshold * threshold;
}

// Starts a drag once the pointer has gone far enough, then sends a drag event on each call in
// which the pointer moves. The drag target was chosen at the press; without a living one nothing
// is sent.
void PointerInputModuleBase::ProcessDragMotion(PointerEventRecord* record)
{
    if (!record->IsMoving())
        return;
    if (ambrel::IsAlive<GameObject>(record->m_DragTarget) && !record->m_IsDragging &&
        PassesDragThreshold(record->m_PressScreenPosition, record->m_PointerPosition,
                            static_cast<float>(m_EventSystem->get_dragThresholdPixels()), record->m_ApplyDragThreshold))
    {
        // Sent before the flag is set, so a begin-drag handler still sees m_IsDragging as false.
        // The flag then keeps this event from being sent twice in one drag.
        EventDispatch::SendToTarget<IBeginDragTarget>(record->m_DragTarget, record, EventDispatch::beginDragCall());
        record->m_IsDragging = true;
    }
    // Tested again and not joined to the branch above, because the begin-drag handler may have
    // destroyed the target. In the frame that starts a drag, begin-drag and drag are both sent.
    if (record->m_IsDragging && ambrel::IsAlive<GameObject>(record->m_DragTarget))
    {
        // When another object than the pressed one is dragged, such as a list that scrolls under a
        // pressed button, the pressed object gets its pointer-up now and loses the click. The
        // event goes out before the fields are cleared, since they name its receiver.
        if (!EngineObject::CompareBaseObjects(record->m_PressTarget, record->m_DragTarget))
        {
            EventDispatch::SendToTarget<IPointerUpTarget>(record->m_PressTarget, record,
                                                          EventDispatch::pointerUpCall());
            record->m_ClickEligible = false;
            record->set_pressTarget(nullptr);
            record->m_RawPressTarget = nullptr;
        }
        EventDispatch::SendToTarget<IDragTarget>(record->m_DragTarget, record, EventDispatch::dragCall());
    }
}

// Clears the selection unless the press lands on the selected object or on a child that leads up
// to it. Pressing an object without a select handler above it clears the selection too. Nothing
// new is selected here.
void PointerInputModuleBase::DeselectOnPressElsewhere(GameObject* over, UIEventData* record)
{
    GameObject* selectable = EventDispatch::FindTargetUpHierarchy<ISelectTarget>(over);
    if (!EngineObject::CompareBaseObjects(selectable, m_EventSystem->get_currentSelection()))
        m_EventSystem->SetSelection(nullptr, record);
}

// Handles a press, a release or both in one call. The press block comes first, so a press and
// release within one frame still give pointer-down, pointer-up and click in that order.
void PointerInputModuleBase::ProcessPressAndRelease(PointerEventRecord* record, bool pressed, bool released,
                                                    PressVariant variant)
{
    GameObject* over = record->m_PointerCurrentRaycast.m_HitObject;
    // Unscaled time keeps the multi-click interval the same when the game is slowed or paused.
    const float now = Time::get_unscaledTime();
    if (pressed)
    {
        record->m_ClickEligible = true;
        record->m_MoveDelta = Vector2{0.0f, 0.0f};
        record->m_IsDragging = false;
        // Set before any event goes out, so a handler that receives the record, for example on
        // potential-drag, can turn the threshold off for this press.
        record->m_ApplyDragThreshold = true;
        record->m_PressScreenPosition = record->m_PointerPosition;
        record->m_PointerPressRaycast = record->m_PointerCurrentRaycast;
        DeselectOnPressElsewhere(over, record);
        // A finger does not hover before it touches, so the hover targets are brought up to date
        // here, ahead of pointer-down.
        if (variant == PressVariant::ForTouch && !EngineObject::CompareBaseObjects(record->m_EnterTarget, over))
        {
            UpdateHoverTargets(record, over);
            record->m_EnterTarget = over;
        }
        GameObject* target =
            EventDispatch::SendUpHierarchy<IPointerDownTarget>(over, record, EventDispatch::pointerDownCall());
        // Without a pointer-down handler the nearest click handler becomes the press target. The
        // release compares against it, so an object that handles only clicks can still be clicked.
        if (target == nullptr)
            target = EventDispatch::FindTargetUpHierarchy<IPointerClickTarget>(over);
        // Repeated presses on one target count up while they are less than 0.3 seconds apart.
        // Presses at 1.0, 1.2 and 1.6 seconds give counts of 1, 2 and 1, since each is measured
        // from the press before it. Another target starts again at 1.
        if (EngineObject::CompareBaseObjects(target, record->m_PreviousPressTarget))
        {
            record->m_ConsecutiveClicks =
                now - record->m_LastClickTime < kMultiClickSeconds ? record->m_ConsecutiveClicks + 1 : 1;
            record->m_LastClickTime = now;
        }
        else
            record->m_ConsecutiveClicks = 1;
        record->set_pressTarget(target);
        record->m_RawPressTarget = over;
        record->m_LastClickTime = now;
        // Only picks the target and tells it that a drag may follow. The drag itself begins in
        // ProcessDragMotion once the threshold is passed.
        record->m_DragTarget = EventDispatch::FindTargetUpHierarchy<IDragTarget>(over);
        if (record->m_DragTarget != nullptr)
            EventDispatch::SendToTarget<IPotentialDragTarget>(record->m_DragTarget, record,
                                                              EventDispatch::potentialDragCall());
    }
    if (released)
    {
        // A release sends pointer-up first, then a click or a drop, then end-drag. The handlers
        // receive the record, so its fields are cleared only as each stage is done.
        EventDispatch::SendToTarget<IPointerUpTarget>(record->m_PressTarget, record, EventDispatch::pointerUpCall());
        GameObject* clickTarget = EventDispatch::FindTargetUpHierarchy<IPointerClickTarget>(over);
        const bool dragging = ambrel::IsAlive<GameObject>(record->m_DragTarget) && record->m_IsDragging;
        // A click needs the click handler found under the pointer now to be the object that was
        // pressed, so pressing one button and releasing over another clicks neither. A drop is
        // considered only when no click is sent, and it goes to what lies under the pointer, not
        // to the dragged object.
        if (EngineObject::CompareBaseObjects(record->m_PressTarget, clickTarget) && record->m_ClickEligible)
            EventDispatch::SendToTarget<IPointerClickTarget>(record->m_PressTarget, record,
                                                             EventDispatch::pointerClickCall());
        else if (dragging)
            EventDispatch::SendUpHierarchy<IDropTarget>(over, record, EventDispatch::dropCall());
        record->m_ClickEligible = false;
        record->set_pressTarget(nullptr);
        record->m_RawPressTarget = nullptr;
        // Checks the target again, because a click or drop handler may have destroyed it. The drag
        // fields are cleared after this event, so the handler still sees the drag as running.
        if (ambrel::IsAlive<GameObject>(record->m_DragTarget) && record->m_IsDragging)
            EventDispatch::SendToTarget<IEndDragTarget>(record->m_DragTarget, record, EventDispatch::endDragCall());
        record->m_IsDragging = false;
        record->m_DragTarget = nullptr;
        if (variant == PressVariant::ForMouse)
        {
            if (!EngineObject::CompareBaseObjects(over, record->m_EnterTarget))
            {
                // Passing null first ends the old hover completely, and the second call builds the
                // new one from nothing.
                UpdateHoverTargets(record, nullptr);
                UpdateHoverTargets(record, over);
            }
        }
        else
        {
            EventDispatch::SendUpHierarchy<IPointerExitTarget>(record->m_EnterTarget, record,
                                                               EventDispatch::pointerExitCall());
            // A lifted finger hovers over nothing, so from here on IsPointerOverObject returns
            // false for its key until it enters an object again.
            record->m_EnterTarget = nullptr;
        }
    }
}

// A key without a record, such as a finger that has not touched yet, gives false. The left mouse
// button is asked for with -1.
bool PointerInputModuleBase::IsPointerOverObject(int32_t pointerKey)
{
    PointerEventRecord* record = LastPointerData(pointerKey);
    return record != nullptr && record->m_EnterTarget != nullptr;
}

void PointerInputModuleBase::ResetAllPointers()
{
    UIEventData* plain = GetPlainEventData();
    ambrel::List* table = PointerTable();
    // The hover has to end while the records are still in the table, as they hold what each
    // pointer has entered. The table is emptied only after that.
    for (int32_t i = 0; i < table->size; ++i)
        UpdateHoverTargets(At<PointerEventRecord>(table, i), nullptr);
    ambrel::ListClear(table);
    m_EventSystem->SetSelection(nullptr, plain);
}

// Names the class of the actual object, so a derived module shows its own name, and then adds each
// pointer's key and description.
String* PointerInputModuleBase::ToString()
{
    Ref<String> s = ambrel::Concat("Input module: ", ambrel::GetTypeFullName(&klass->byValue));
    ambrel::List* table = PointerTable();
    for (int32_t i = 0; i < table->size; ++i)
    {
        Ref<PointerEventRecord> record = At<PointerEventRecord>(table, i);
        s = ambrel::Concat(s, "\nPointer ", record->m_PointerKey, "\n", record->ToString());
    }
    return s;
}
} // namespace VeltoEngine::UI

// Registers the enums, state classes and module under their managed names. Field offsets are taken
// from the C++ members, so a renamed or new field has to be changed here as well.
AMBREL_CLASSES(VeltoUIPointerInputModuleBase)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using P = PointerInputModuleBase;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kUIAssembly, ns, "ButtonFrameState");
    DefineEnum<int32_t>(kUIAssembly, ns, "PressVariant");
    DefineClass<MouseButtonFrameData>(kUIAssembly, ns, "MouseButtonFrameData")
        .Field("m_State", &MouseButtonFrameData::m_State)
        .Field("m_Record", &MouseButtonFrameData::m_Record)
        .Method<&MouseButtonFrameData::PressedThisFrame>("PressedThisFrame")
        .Method<&MouseButtonFrameData::ReleasedThisFrame>("ReleasedThisFrame");
    DefineClass<MouseButtonEntry>(kUIAssembly, ns, "MouseButtonEntry")
        .Field("m_Button", &MouseButtonEntry::m_Button)
        .Field("m_FrameData", &MouseButtonEntry::m_FrameData);
    DefineClass<MouseFrameState>(kUIAssembly, ns, "MouseFrameState")
        .FieldOfGenericType("m_Entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "MouseButtonEntry"}}, detail::MemberOffset(&MouseFrameState::m_Entries),
                            kFieldPrivate)
        .Method<&MouseFrameState::GetEntry>("GetEntry")
        .Method<&MouseFrameState::SetButtonState>("SetButtonState")
        .Method<&MouseFrameState::AnyPressesThisFrame>("AnyPressesThisFrame")
        .Method<&MouseFrameState::AnyReleasesThisFrame>("AnyReleasesThisFrame");
    // ReadMouseState has two overloads, and the casts further down choose which one is registered:
    // the one that takes a key is virtual, the one without arguments is not.
    DefineClass<P>(kUIAssembly, ns, "PointerInputModuleBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "InputModuleBase")
        .FieldOfGenericType("m_PointerTable", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "PointerEventRecord"}}, detail::MemberOffset(&P::m_PointerTable),
                            kFieldPrivate | kFieldNotSerialized)
        .Field("m_MouseState", &P::m_MouseState, kFieldPrivate | kFieldNotSerialized)
        .Method<&P::Ctor>(".ctor", kMethodFamily)
        .Method<&P::GetOrCreatePointerData>("GetOrCreatePointerData", kMethodFamily)
        .Method<&P::DropPointerData>("DropPointerData", kMethodFamily)
        .Method<&P::LastPointerData>("LastPointerData", kMethodFamily)
        .Method<&P::PointerDataForTouch>("PointerDataForTouch", kMethodFamily)
        .Method<&P::CopyPointerState>("CopyPointerState", kMethodFamily)
        .Method<&P::ButtonStateThisFrame>("ButtonStateThisFrame", kMethodFamily)
        .Method<static_cast<MouseFrameState* (P::*)(int32_t)>(&P::ReadMouseState)>("ReadMouseState",
                                                                                   kMethodFamily | kMethodVirtual)
        .Method<static_cast<MouseFrameState* (P::*)()>(&P::ReadMouseState)>("ReadMouseState", kMethodFamily)
        .Method<&P::ProcessHover>("ProcessHover", kMethodFamily | kMethodVirtual)
        .Method<&P::ProcessDragMotion>("ProcessDragMotion", kMethodFamily | kMethodVirtual)
        .Method<&P::PassesDragThreshold>("PassesDragThreshold")
        .Method<&P::IsPointerOverObject>("IsPointerOverObject", kVirtual)
        .Method<&P::ResetAllPointers>("ResetAllPointers", kMethodFamily)
        .Method<&P::DeselectOnPressElsewhere>("DeselectOnPressElsewhere", kMethodFamily)
        .Method<&P::ProcessPressAndRelease>("ProcessPressAndRelease", kMethodFamily)
        .Method<&P::ToString>("ToString", kVirtual);
}
