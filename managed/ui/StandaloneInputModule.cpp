/*
 * Polls the mouse, two navigation axes and two buttons and turns them into UI events. In each
 * processed frame the selected object first gets an update event, then a navigation move, then
 * submit and cancel, and a used event stops the navigation steps after it. The mouse is handled
 * afterwards in any case. TickModule keeps the last two mouse positions, which WantsActivation
 * compares, while SendNavigationMove keeps its last time, vector and count to pace repeats while a
 * direction is held.
 */
#include "managed/ui/StandaloneInputModule.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/EventSystem.h"

namespace VeltoEngine::UI
{
namespace
{
// Drops the z component, as UI positions are two-dimensional.
Vector2 MousePosition()
{
    const Vector3 p = Input::get_mousePosition();
    return Vector2{p.x, p.y};
}

// -1, 0 or 1 by the sign.
float Unit(float v)
{
    return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
}
} // namespace

void StandaloneInputModule::Ctor()
{
    // The base constructor runs first, so the defaults below are the ones that remain.
    PointerInputModuleBase::Ctor();
    // These names are passed to Input as they are, so they must match axes and buttons defined in
    // the project's input settings.
    m_HorizontalAxis = ambrel::NewString("Horizontal");
    m_VerticalAxis = ambrel::NewString("Vertical");
    m_SubmitButton = ambrel::NewString("Submit");
    m_CancelButton = ambrel::NewString("Cancel");
    // Together these pace a held direction: the second move comes after more than 0.5 seconds,
    // later ones after more than 1 / 10 = 0.1 seconds each.
    m_NavigationRepeatRate = 10.0f;
    m_NavigationRepeatDelay = 0.5f;
}

void StandaloneInputModule::TickModule()
{
    // The old position is saved before the new one is read. In the other order the two would be
    // equal and movement could not be seen.
    m_PreviousMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool StandaloneInputModule::IsSupportedOnDevice()
{
    return m_ForceModuleActive || Input::get_mousePresent();
}

bool StandaloneInputModule::WantsActivation()
{
    // The base class can refuse first, and forcing the module active does not override that.
    if (!InputModuleBase::WantsActivation())
        return false;
    const float dx = m_MousePosition.x - m_PreviousMousePosition.x;
    const float dy = m_MousePosition.y - m_PreviousMousePosition.y;
    // One sign of input is enough. The mouse test uses the squared distance, so movement in either
    // direction counts without a square root: 3 left and 4 up gives 25.
    return m_ForceModuleActive || Input::GetButtonDown(m_SubmitButton) || Input::GetButtonDown(m_CancelButton) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_HorizontalAxis), 0.0f) ||
           !Mathf::Approximately(Input::GetAxisRaw(m_VerticalAxis), 0.0f) || dx * dx + dy * dy > 0.0f ||
           Input::GetMouseButtonDown(0);
}

void StandaloneInputModule::OnModuleActivated()
{
    // Both positions start equal, so movement from before the activation does not count as
    // movement now.
    m_MousePosition = MousePosition();
    m_PreviousMousePosition = m_MousePosition;
    GameObject* target = m_EventSystem->get_currentSelection();
    // The current selection is kept if there is one, and the initial selection is only the
    // fallback. The chosen target is then sent to SetSelection even if it is the one already
    // selected.
    if (target == nullptr)
        target = m_EventSystem->get_initialSelection();
    m_EventSystem->SetSelection(target, GetPlainEventData());
}

void StandaloneInputModule::ProcessFrame()
{
    // The selected object goes first, so a control that consumes input, such as a text field, can
    // keep the keys from also moving the selection.
    bool used = SendUpdateToSelection();
    if (m_EventSystem->get_navigationEventsEnabled())
    {
        if (!used)
            used = SendNavigationMove();
        // The result is dropped, since no later step depends on it.
        if (!used)
            SendSubmitAndCancel();
    }
    // Runs whether or not navigation is enabled or a navigation event was used.
    ProcessMouse(0);
}

bool StandaloneInputModule::SendUpdateToSelection()
{
    GameObject* selection = m_EventSystem->get_currentSelection();
    // Without a selection nothing is sent and the event counts as unused, so the navigation steps
    // still run.
    if (selection == nullptr)
        return false;
    UIEventData* r = GetPlainEventData();
    EventDispatch::SendToTarget<IUpdateSelectedTarget>(selection, r, EventDispatch::updateSelectedCall());
    // The handler reports back through the record: marking it used is what makes this return true.
    return r->get_used();
}

bool StandaloneInputModule::SendSubmitAndCancel()
{
    // Read once, so a cancel in the same frame goes to the object that had the selection before
    // submit was handled.
    GameObject* selection = m_EventSystem->get_currentSelection();
    if (selection == nullptr)
        return false;
    UIEventData* r = GetPlainEventData();
    if (Input::GetButtonDown(m_SubmitButton))
        EventDispatch::SendToTarget<ISubmitTarget>(selection, r, EventDispatch::submitCall());
    if (Input::GetButtonDown(m_CancelButton))
        EventDispatch::SendToTarget<ICancelTarget>(selection, r, EventDispatch::cancelCall());
    // Submit and cancel share one record, so true means that at least one of them was used.
    return r->get_used();
}

Vector2 StandaloneInputModule::ReadNavigationVector()
{
    Vector2 v{Input::GetAxisRaw(m_HorizontalAxis), Input::GetAxisRaw(m_VerticalAxis)};
    // In the frame of the press a partial reading counts as a full one: 0.3 becomes 1 and -0.2
    // becomes -1. A held axis keeps its raw value.
    if (Input::GetButtonDown(m_HorizontalAxis))
        v.x = Unit(v.x);
    if (Input::GetButtonDown(m_VerticalAxis))
        v.y = Unit(v.y);
    return v;
}

bool StandaloneInputModule::SendNavigationMove()
{
    // Unscaled time keeps navigation repeating at the same pace when the game is slowed or paused
    // through the time scale.
    const float now = Time::get_unscaledTime();
    const Vector2 v = ReadNavigationVector();
    if (Mathf::Approximately(v.x, 0.0f) && Mathf::Approximately(v.y, 0.0f))
    {
        // Releasing the axes ends the series, so the next move counts as the first and is followed
        // by the longer delay again.
        m_NavigationRepeatCount = 0;
        return false;
    }
    // A fresh press is sent at once, without waiting for the repeat timing.
    bool allow = Input::GetButtonDown(m_HorizontalAxis) || Input::GetButtonDown(m_VerticalAxis);
    // The dot product is positive when the directions are less than 90 degrees apart. Right (1, 0)
    // and up (0, 1) give 0, a new direction; right and (0.7, 0.7) give 0.7, the same one.
    const bool similar = v.x * m_LastNavigationVector.x + v.y * m_LastNavigationVector.y > 0.0f;
    if (!allow)
    {
        // Only the gap between the first and second move uses the delay. With the defaults, a
        // direction held from second 0 moves then, next after 0.5, and then roughly every 0.1. A
        // turned direction waits only the short interval.
        if (similar && m_NavigationRepeatCount == 1)
            allow = now > m_LastNavigationTime + m_NavigationRepeatDelay;
        else
            allow = now > m_LastNavigationTime + 1.0f / m_NavigationRepeatRate;
    }
    if (!allow)
        return false;
    NavigationEventData* r = GetNavigationEventData(v.x, v.y, 0.6f);
    EventDispatch::SendToTarget<IMoveTarget>(m_EventSystem->get_currentSelection(), r, EventDispatch::moveCall());
    // Reset before the increment, so a move in a new direction leaves the count at 1 and its first
    // repeat waits for the delay.
    if (!similar)
        m_NavigationRepeatCount = 0;
    ++m_NavigationRepeatCount;
    // Time and vector change only when a move was sent, so the waits are measured from the last
    // sent move and not from the last frame.
    m_LastNavigationTime = now;
    m_LastNavigationVector = v;
    return r->get_used();
}

void StandaloneInputModule::ProcessMouse(int32_t key)
{
    // The cast picks the overload that takes an id, and the virtual call lets a derived module
    // supply its own mouse state.
    MouseFrameState* state = ambrel::CallVirtual<static_cast<MouseFrameState* (PointerInputModuleBase::*)(int32_t)>(
        &PointerInputModuleBase::ReadMouseState)>(this, key);
    MouseButtonFrameData* left = state->GetEntry(PointerButton::Left)->m_FrameData;
    // The press is handled before hover and drag, so these see the record as this frame's press or
    // release left it.
    ProcessPressAndRelease(left->m_Record, left->PressedThisFrame(), left->ReleasedThisFrame(), PressVariant::ForMouse);
    // Hover follows the left button's record only; the other buttons share the same pointer and
    // get press and drag handling alone.
    ambrel::CallVirtual<&PointerInputModuleBase::ProcessHover>(this, left->m_Record);
    ambrel::CallVirtual<&PointerInputModuleBase::ProcessDragMotion>(this, left->m_Record);
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        MouseButtonFrameData* data = state->GetEntry(button)->m_FrameData;
        ProcessPressAndRelease(data->m_Record, data->PressedThisFrame(), data->ReleasedThisFrame(),
                               PressVariant::ForMouse);
        ambrel::CallVirtual<&PointerInputModuleBase::ProcessDragMotion>(this, data->m_Record);
    }
    const Vector2 scroll = left->m_Record->m_ScrollAmount;
    // Tests the squared length, so frames without scrolling skip the search up the hierarchy.
    if (!Mathf::Approximately(scroll.x * scroll.x + scroll.y * scroll.y, 0.0f))
    {
        // Scrolling goes to the nearest handler at or above the object under the pointer, so
        // turning the wheel over an item can scroll the list that contains it.
        GameObject* target =
            EventDispatch::FindTargetUpHierarchy<IScrollTarget>(left->m_Record->m_PointerCurrentRaycast.m_HitObject);
        EventDispatch::SendUpHierarchy<IScrollTarget>(target, left->m_Record, EventDispatch::scrollCall());
    }
}
} // namespace VeltoEngine::UI

// Registers the class for the managed side under string names. ProcessMouse is cast because the
// name is overloaded and the template argument needs one exact signature.
AMBREL_CLASSES(VeltoUIStandaloneInputModule)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using T = StandaloneInputModule;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Repeat timing and mouse positions belong to the running session, so they are kept out of
    // saved data.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    // Two serialized names differ from their C++ members: m_InputActionsPerSecond holds
    // m_NavigationRepeatRate and m_RepeatDelay holds m_NavigationRepeatDelay. Saved data goes by
    // the strings, so renaming a member is harmless but changing its string is not.
    DefineClass<T>(kUIAssembly, ns, "StandaloneInputModule")
        .Parent(ns, "PointerInputModuleBase")
        .Field("m_LastNavigationTime", &T::m_LastNavigationTime, kRunTime)
        .Field("m_LastNavigationVector", &T::m_LastNavigationVector, kRunTime)
        .Field("m_NavigationRepeatCount", &T::m_NavigationRepeatCount, kRunTime)
        .Field("m_PreviousMousePosition", &T::m_PreviousMousePosition, kRunTime)
        .Field("m_MousePosition", &T::m_MousePosition, kRunTime)
        .Field("m_HorizontalAxis", &T::m_HorizontalAxis, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_VerticalAxis", &T::m_VerticalAxis, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_SubmitButton", &T::m_SubmitButton, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_CancelButton", &T::m_CancelButton, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_InputActionsPerSecond", &T::m_NavigationRepeatRate, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RepeatDelay", &T::m_NavigationRepeatDelay, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_ForceModuleActive", &T::m_ForceModuleActive, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&T::Ctor>(".ctor")
        .Method<&T::get_horizontalAxis>("get_horizontalAxis")
        .Method<&T::set_horizontalAxis>("set_horizontalAxis")
        .Method<&T::get_verticalAxis>("get_verticalAxis")
        .Method<&T::set_verticalAxis>("set_verticalAxis")
        .Method<&T::get_submitButton>("get_submitButton")
        .Method<&T::set_submitButton>("set_submitButton")
        .Method<&T::get_cancelButton>("get_cancelButton")
        .Method<&T::set_cancelButton>("set_cancelButton")
        .Method<&T::get_navigationRepeatRate>("get_navigationRepeatRate")
        .Method<&T::set_navigationRepeatRate>("set_navigationRepeatRate")
        .Method<&T::get_navigationRepeatDelay>("get_navigationRepeatDelay")
        .Method<&T::set_navigationRepeatDelay>("set_navigationRepeatDelay")
        .Method<&T::get_forceModuleActive>("get_forceModuleActive")
        .Method<&T::set_forceModuleActive>("set_forceModuleActive")
        .Method<&T::get_allowActivationOnMobileDevice>("get_allowActivationOnMobileDevice")
        .Method<&T::set_allowActivationOnMobileDevice>("set_allowActivationOnMobileDevice")
        .Method<&T::get_inputMode>("get_inputMode")
        .Method<&T::TickModule>("TickModule", kVirtual)
        .Method<&T::IsSupportedOnDevice>("IsSupportedOnDevice", kVirtual)
        .Method<&T::WantsActivation>("WantsActivation", kVirtual)
        .Method<&T::OnModuleActivated>("OnModuleActivated", kVirtual)
        .Method<&T::OnModuleDeactivated>("OnModuleDeactivated", kVirtual)
        .Method<&T::ProcessFrame>("ProcessFrame", kVirtual)
        .Method<&T::SendUpdateToSelection>("SendUpdateToSelection")
        .Method<&T::SendNavigationMove>("SendNavigationMove")
        .Method<&T::SendSubmitAndCancel>("SendSubmitAndCancel")
        .Method<&T::ReadNavigationVector>("ReadNavigationVector")
        .Method<static_cast<void (T::*)(int32_t)>(&T::ProcessMouse)>("ProcessMouse");
}
