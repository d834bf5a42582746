/*
 * Turns touches, or the left mouse button where touch is not supported, into press, hover, drag
 * and release processing on pointer records. TickModule samples the mouse position, and
 * WantsActivation compares the last two samples or looks through the touches to decide whether the
 * module should take over. ProcessFrame then picks one of two paths, which share the press
 * handling of the base class. Touches are read through gFeed, one feed shared by all instances of
 * the module.
 */
#include "managed/ui/TouchInputModule.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine::UI
{
namespace
{
Vector2 MousePosition()
{
    const Vector3 p = Input::get_mousePosition();
    return Vector2{p.x, p.y};
}

// The frame's whole list: touchCount leaves out the touches that ended, and
// a finger's lift has to be seen in the frame it ends to release its press.
int32_t EngineTouchCount()
{
    return Input::get_frameTouchCount();
}
Touch EngineTouch(int32_t index)
{
    return Input::GetFrameTouch(index);
}
constexpr TouchFeed kEngineFeed{&EngineTouchCount, &EngineTouch};
TouchFeed gFeed = kEngineFeed;
} // namespace

void TouchInputModule::SetTouchFeed(const TouchFeed* feed)
{
    // The two function pointers are copied, so the caller's TouchFeed may go away after the call,
    // but the functions it points to must stay valid.
    gFeed = feed != nullptr ? *feed : kEngineFeed;
}

void TouchInputModule::TickModule()
{
    // The old sample has to be saved before the new one overwrites it. With x going from 10 to 14,
    // WantsActivation sees dx = 4; in the opposite order the difference would be 0 on every tick.
    m_PreviousMousePosition = m_MousePosition;
    m_MousePosition = MousePosition();
}

bool TouchInputModule::IsSupportedOnDevice()
{
    return m_ForceModuleActive || Input::get_touchSupported();
}

bool TouchInputModule::UsesMouseAsTouch()
{
    // m_ForceModuleActive plays no part here: a forced module on a device without touch support
    // still runs on the mouse.
    return !Input::get_touchSupported();
}

bool TouchInputModule::WantsActivation()
{
    // A refusal by the base class wins even over the force flag.
    if (!InputModuleBase::WantsActivation())
        return false;
    if (m_ForceModuleActive)
        return true;
    if (UsesMouseAsTouch())
    {
        const float dx = m_MousePosition.x - m_PreviousMousePosition.x;
        const float dy = m_MousePosition.y - m_PreviousMousePosition.y;
        // The squared distance is enough to detect movement, without a square root: a move of (3,
        // 4) gives 25, no move gives 0.
        return Input::GetMouseButtonDown(0) || dx * dx + dy * dy > 0.0f;
    }
    for (int32_t i = 0; i < gFeed.count(); ++i)
    {
        const TouchPhase phase = gFeed.at(i).get_phase();
        // The feed also lists ended and canceled touches; a finger that is just leaving is no
        // reason to activate.
        if (phase == TouchPhase::Began || phase == TouchPhase::Moved || phase == TouchPhase::Stationary)
            return true;
    }
    return false;
}

void TouchInputModule::ProcessFrame()
{
    if (UsesMouseAsTouch())
        ProcessMouseAsTouch();
    else
        ProcessTouches();
}

void TouchInputModule::ProcessTouches()
{
    // The count is read again at each step.
    for (int32_t i = 0; i < gFeed.count(); ++i)
    {
        Touch touch = gFeed.at(i);
        bool pressed = false, released = false;
        // Finds the finger's record and fills in pressed and released, which steer the rest of
        // this step.
        PointerEventRecord* record = PointerDataForTouch(touch, pressed, released);
        // Press and release come before hover and drag, so a touch that begins in this frame has
        // its press handled before its motion.
        ProcessPressAndRelease(record, pressed, released, PressVariant::ForTouch);
        // A lifted finger gets no more hover or drag, and its record is dropped only after the
        // release above has used it.
        if (!released)
        {
            ambrel::CallVirtual<&PointerInputModuleBase::ProcessHover>(this, record);
            ambrel::CallVirtual<&PointerInputModuleBase::ProcessDragMotion>(this, record);
        }
        else
            DropPointerData(record);
    }
}

void TouchInputModule::ProcessMouseAsTouch()
{
    // The cast picks the overload that takes an int32_t, and CallVirtual reaches an override of it
    // in a derived class.
    MouseFrameState* state = ambrel::CallVirtual<static_cast<MouseFrameState* (PointerInputModuleBase::*)(int32_t)>(
        &PointerInputModuleBase::ReadMouseState)>(this, 0);
    MouseButtonFrameData* left = state->GetEntry(PointerButton::Left)->m_FrameData;
    PointerEventRecord* record = left->m_Record;
    // Mouse travel up to the press is cleared, since a finger has no motion before it lands.
    if (left->PressedThisFrame())
        record->m_MoveDelta = Vector2{0.0f, 0.0f};
    ProcessPressAndRelease(record, left->PressedThisFrame(), left->ReleasedThisFrame(), PressVariant::ForTouch);
    // Hover and drag run only while the button is held, which imitates a finger on the screen.
    // Unlike a lifted touch, the mouse record is kept.
    if (Input::GetMouseButton(0))
    {
        ambrel::CallVirtual<&PointerInputModuleBase::ProcessHover>(this, record);
        ambrel::CallVirtual<&PointerInputModuleBase::ProcessDragMotion>(this, record);
    }
}

String* TouchInputModule::ToString()
{
    const bool mouse = UsesMouseAsTouch();
    Ref<String> s = ambrel::NewString(mouse ? "Input: mouse standing in for touch" : "Input: touch");
    if (mouse)
    {
        // Without a record for the left button, the heading alone is returned.
        if (PointerEventRecord* record = LastPointerData(kMouseLeftKey))
            s = ambrel::Concat(s, "\n", record->ToString());
    }
    else
    {
        ambrel::List* table = PointerTable();
        for (int32_t i = 0; i < table->size; ++i)
        {
            Ref<PointerEventRecord> record = static_cast<PointerEventRecord*>(ambrel::ListGet(table, i));
            s = ambrel::Concat(s, "\nPointer ", record->m_PointerKey, "\n", record->ToString());
        }
    }
    return s;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUITouchInputModule)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using T = TouchInputModule;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Both the forceModuleActive and the allowActivationOnStandalone accessors work on the one
    // serialized field m_ForceModuleActive.
    DefineClass<T>(kUIAssembly, ns, "TouchInputModule")
        .Parent(ns, "PointerInputModuleBase")
        .Field("m_PreviousMousePosition", &T::m_PreviousMousePosition, kFieldPrivate | kFieldNotSerialized)
        .Field("m_MousePosition", &T::m_MousePosition, kFieldPrivate | kFieldNotSerialized)
        .Field("m_ForceModuleActive", &T::m_ForceModuleActive, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&T::Ctor>(".ctor")
        .Method<&T::get_forceModuleActive>("get_forceModuleActive")
        .Method<&T::set_forceModuleActive>("set_forceModuleActive")
        .Method<&T::get_allowActivationOnStandalone>("get_allowActivationOnStandalone")
        .Method<&T::set_allowActivationOnStandalone>("set_allowActivationOnStandalone")
        .Method<&T::TickModule>("TickModule", kVirtual)
        .Method<&T::IsSupportedOnDevice>("IsSupportedOnDevice", kVirtual)
        .Method<&T::UsesMouseAsTouch>("UsesMouseAsTouch")
        .Method<&T::WantsActivation>("WantsActivation", kVirtual)
        .Method<&T::ProcessFrame>("ProcessFrame", kVirtual)
        .Method<&T::ProcessMouseAsTouch>("ProcessMouseAsTouch")
        .Method<&T::ProcessTouches>("ProcessTouches")
        .Method<&T::OnModuleDeactivated>("OnModuleDeactivated", kVirtual)
        .Method<&T::ToString>("ToString", kVirtual);
}
