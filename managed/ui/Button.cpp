/*
 * Turns left clicks and submits into one click event. Both routes pass through Activate, which
 * tests whether the button may act; a submit then also shows the pressed look and starts a
 * coroutine that restores the current look after the fade.
 */
#include "managed/ui/Button.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"

namespace VeltoEngine::UI
{
// Allocation and construction are separate steps here, so Ctor has to run before the event is
// handed out.
ButtonClickEvent* ButtonClickEvent::New()
{
    auto* e = static_cast<ButtonClickEvent*>(ambrel::NewObject(ManagedClassOf<ButtonClickEvent>()));
    e->Ctor();
    return e;
}

void Button::Ctor()
{
    m_OnClick = ButtonClickEvent::New();
    Selectable::Ctor();
}

// The virtual calls let a derived control's own tests decide. A null event, which set_onClick
// accepts, is passed over.
void Button::Activate()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
        return;
    if (m_OnClick != nullptr)
        m_OnClick->Invoke();
}

void Button::HandlePointerClick(PointerEventRecord* record)
{
    if (record->get_pointerButton() != PointerButton::Left)
        return;
    Activate();
}

void Button::HandleSubmit(UIEventData*)
{
    Activate();
    // A listener may have disabled the button.
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this))
        return;
    ambrel::CallVirtual<&Selectable::ApplyTransition>(this, InteractionState::Pressed, false);
    // The pressed look was applied without assigning m_CurrentState here, so the coroutine can
    // return to whatever state that field holds when the fade ends.
    StartCoroutine_Auto(FinishSubmitFade().ToEnumerator());
}

ambrel::Iterator Button::FinishSubmitFade()
{
    const float duration = m_Colors.m_FadeDuration;
    float elapsed = 0.0f;
    // With a duration of 0.1 and frames of 0.04 the sum runs 0.04, 0.08, 0.12: three yields, then
    // the look is restored. A duration of zero restores it without waiting. Unscaled time lets
    // this finish while the game's time scale is zero.
    while (elapsed < duration)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read after the wait, so a change during the fade is respected.
    ambrel::CallVirtual<&Selectable::ApplyTransition>(this, m_CurrentState, false);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIButton)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<ButtonClickEvent>(kUIAssembly, ns, "ButtonClickEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent")
        .Method<&VeltoEngine::Events::PersistentEvent::Ctor>(".ctor");
    DefineClass<Button>(kUIAssembly, ns, "Button")
        .Parent(ns, "Selectable")
        .Implements(ns, "IPointerClickTarget")
        .Implements(ns, "ISubmitTarget")
        .Field("m_OnClick", &Button::m_OnClick, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute") // "onClick"
        .Method<&Button::Ctor>(".ctor")
        .Method<&Button::get_onClick>("get_onClick")
        .Method<&Button::set_onClick>("set_onClick")
        .Method<&Button::Activate>("Activate", kMethodPrivate)
        .Method<&Button::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&Button::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&Button::FinishSubmitFade>("FinishSubmitFade", kMethodPrivate);
}
