/*
 * Keeps an on/off value in step with a check mark, a toggle group and an event. Clicks and submits
 * go through Flip to Assign, which code and animation changes also use; it stores the value, lets
 * the group overrule it, fades the check mark and raises the event, in that order. JoinGroup
 * handles membership for set_group, OnEnable and OnDisable. Group rules apply only while the
 * toggle is operational.
 */
#include "managed/ui/Toggle.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Mathf.h"

namespace VeltoEngine::UI
{
namespace
{
} // namespace

ToggleChangedEvent* ToggleChangedEvent::New()
{
    // Allocation and construction are separate steps, so Ctor must run before the event is handed
    // out.
    auto* e = static_cast<ToggleChangedEvent*>(ambrel::NewObject(ManagedClassOf<ToggleChangedEvent>()));
    e->Ctor();
    return e;
}

void Toggle::Ctor()
{
    // The toggle's own fields are filled before the base constructor runs, so anything that one
    // calls already finds the event in place.
    checkTransition = CheckTransition::Fade;
    onValueChanged = ToggleChangedEvent::New();
    Selectable::Ctor();
}

void Toggle::set_group(ToggleGroup* value)
{
    JoinGroup(value, true);
    ShowCheck(true);
}

void Toggle::Assign(bool value, bool sendCallback)
{
    if (m_SwitchedOn == value)
        return;
    // Stored before the group is asked, so AnyToggleOn below already sees this toggle as off when
    // it is being switched off.
    m_SwitchedOn = value;
    if (m_OwnerGroup && ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
    {
        // The last member that is on stays on unless the group allows all off.
        if (m_SwitchedOn || (!m_OwnerGroup->AnyToggleOn() && !m_OwnerGroup->get_allowAllOff()))
        {
            m_SwitchedOn = true;
            m_OwnerGroup->NotifyOn(this);
        }
    }
    ShowCheck(checkTransition == CheckTransition::None);
    // Sends the stored value, not the parameter, because the group may have reversed it.
    if (sendCallback && onValueChanged != nullptr)
        Events::Invoke(onValueChanged, m_SwitchedOn);
}

void Toggle::ShowCheck(bool instant)
{
    if (!checkGraphic)
        return;
    // Alpha 1 shows the mark and 0 hides it; a duration of 0 makes the change immediate.
    checkGraphic->FadeAlpha(m_SwitchedOn ? 1.0f : 0.0f, instant ? 0.0f : kCheckFadeSeconds, true);
}

void Toggle::JoinGroup(Ref<ToggleGroup> newGroup, bool setMember)
{
    // Remembered because m_OwnerGroup may be replaced below, and the last step must tell a new
    // group from a rejoined one.
    Ref<ToggleGroup> old = m_OwnerGroup;
    if (m_OwnerGroup)
        m_OwnerGroup->RemoveMember(this);
    // With setMember false the reference stays, so only the registration changes.
    if (setMember)
        m_OwnerGroup = newGroup;
    // When OnDisable calls, m_OwnerGroup is still set, so the IsOperational check is what keeps
    // the toggle from being added straight back.
    if (m_OwnerGroup && ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        m_OwnerGroup->AddMember(this);
    // Only a toggle that enters a different group while on announces itself. OnEnable passes the
    // group it already has, so rejoining does not notify.
    if (newGroup && newGroup != old && m_SwitchedOn && ambrel::CallVirtual<&UIComponentBase::IsOperational>(this))
        m_OwnerGroup->NotifyOn(this);
}

void Toggle::Flip()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
        return;
    // Goes through the setter, so a user's flip obeys the group and raises the event just as a
    // change from code does.
    set_isOn(!m_SwitchedOn);
}

void Toggle::HandlePointerClick(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left)
        return;
    Flip();
}

void Toggle::HandleSubmit(UIEventData*)
{
    Flip();
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    // Follows the base call because JoinGroup registers the toggle only if it is operational.
    JoinGroup(m_OwnerGroup, false);
    ShowCheck(true);
}

void Toggle::OnDisable()
{
    // Leaves the group's list and keeps the reference, to rejoin when enabled.
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (checkGraphic)
    {
        // The value the check mark still displays.
        CanvasRenderer* renderer = checkGraphic->get_canvasRenderer();
        // The renderer's alpha stands in for the previous value, since the animation has already
        // overwritten m_SwitchedOn. Without a renderer the mark counts as hidden.
        const bool shown = renderer != nullptr && !Mathf::Approximately(renderer->GetColor().a, 0.0f);
        if (m_SwitchedOn != shown)
        {
            // Assign ignores a value that is already stored, so the old one is put back first. If
            // the animation wrote true while the mark is hidden, the field returns to false and
            // Assign(true, true) then runs the group rules, the fade and the event.
            m_SwitchedOn = shown;
            Assign(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIToggle)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using T = Toggle;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kUIAssembly, ns, "CheckTransition");
    // The Boolean type argument matches the bool that Assign passes to Invoke.
    DefineClass<ToggleChangedEvent>(kUIAssembly, ns, "ToggleChangedEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Boolean"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    // AssignAndSend and Assign are both registered as "Assign": managed code sees two overloads,
    // told apart by the sendCallback parameter.
    DefineClass<T>(kUIAssembly, ns, "Toggle")
        .Parent(ns, "Selectable")
        .Implements(ns, "IPointerClickTarget")
        .Implements(ns, "ISubmitTarget")
        .Implements(ns, "ICanvasRebuildTarget")
        .Field("checkTransition", &T::checkTransition)
        .Field("checkGraphic", &T::checkGraphic)
        .Field("m_OwnerGroup", &T::m_OwnerGroup, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("onValueChanged", &T::onValueChanged)
        .Field("m_SwitchedOn", &T::m_SwitchedOn, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")                // tooltip "Is the toggle currently on or off?"
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "m_IsActive"
        .Method<&T::Ctor>(".ctor")
        .Method<&T::get_group>("get_group")
        .Method<&T::set_group>("set_group")
        .Method<&T::get_isOn>("get_isOn")
        .Method<&T::set_isOn>("set_isOn")
        .Method<&T::AssignAndSend>("Assign", kMethodPrivate)
        .Method<&T::Assign>("Assign", kMethodPrivate)
        .Method<&T::ShowCheck>("ShowCheck", kMethodPrivate)
        .Method<&T::JoinGroup>("JoinGroup", kMethodPrivate)
        .Method<&T::Flip>("Flip", kMethodPrivate)
        .Method<&T::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&T::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&T::Rebuild>("Rebuild", kVirtual)
        .Method<&T::OnLayoutRebuilt>("OnLayoutRebuilt", kVirtual)
        .Method<&T::OnGraphicRebuilt>("OnGraphicRebuilt", kVirtual)
        .Method<&T::IsDestroyed>("IsDestroyed")
        .Method<&T::GetTransform>("GetTransform")
        .Method<&T::OnEnable>("OnEnable", kVirtual)
        .Method<&T::OnDisable>("OnDisable", kVirtual)
        .Method<&T::Start>("Start", kVirtual)
        .Method<&T::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
}
