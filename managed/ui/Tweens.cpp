/*
 * Fades a colour or a float from a start to a target value and hands each step to an event. A
 * caller fills a spec, adds a receiver and passes the spec to Start on a driver that already has a
 * host attached. Start stops the previous tween, then either runs TweenRoutine as a coroutine of
 * the host or, on an inactive host, applies the end value at once. The routine calls the spec's
 * Apply once per step, and m_Running remembers the routine so that the next Start can stop it.
 */
#include "managed/ui/Tweens.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"

namespace VeltoEngine::UI
{
namespace
{
template <typename Event> Event* NewEvent()
{
    // NewObject is followed by an explicit Ctor call, so the event is constructed before a
    // listener is added.
    auto* e = static_cast<Event*>(ambrel::NewObject(ManagedClassOf<Event>()));
    e->Ctor();
    return e;
}

float FrameTime(bool unscaled)
{
    return unscaled ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
}

// The tween over its own copy of the record: one frame's progress per step
// (never t = 0), 1.0 in the step after the duration is reached.
template <typename Spec> ambrel::Iterator TweenRoutine(Spec tween)
{
    // With no receiver, the routine ends without taking a frame.
    if (!tween.HasReceiver())
        co_return;
    float elapsed = 0.0f;
    // A duration of zero or less skips the loop, so there is no division by it and the target is
    // applied straight away. With a duration of 0.25 and frames of 0.1, the steps apply 0.4, 0.8
    // and 1.0 (clamped from 1.2), and the step after that applies 1.0 again.
    while (elapsed < tween.m_Duration)
    {
        elapsed += FrameTime(tween.m_UseUnscaledTime);
        tween.Apply(Mathf::Clamp01(elapsed / tween.m_Duration));
        co_yield nullptr;
    }
    tween.Apply(1.0f);
}

ambrel::Class* DriverClass(const char* spec)
{
    // The names looked up here must match those registered at the end of the file, including the
    // `1 suffix for one type argument.
    ambrel::Image* ui = ambrel::FindImage(kUIAssembly);
    return ambrel::GetGenericInstance(ambrel::FindClass(ui, kUINamespace, "TweenDriver`1"),
                                      {ambrel::FindClass(ui, kUINamespace, spec)});
}
} // namespace

void ColorTweenSpec::Apply(float t)
{
    if (m_Receiver == nullptr)
        return;
    // All four channels are blended first, then those outside m_Channels are put back to the
    // start. For RGB, going from alpha 0.2 to alpha 1 keeps 0.2 at every t.
    Color c = Color::Lerp(m_StartColor, m_TargetColor, t);
    if (m_Channels == ColorTweenChannels::RGB)
        c.a = m_StartColor.a;
    else if (m_Channels == ColorTweenChannels::Alpha)
    {
        c.r = m_StartColor.r;
        c.g = m_StartColor.g;
        c.b = m_StartColor.b;
    }
    Events::Invoke(m_Receiver, c);
}

void ColorTweenSpec::AddReceiver(ambrel::Delegate* callback)
{
    // The event is created with the first callback; later callbacks join the same event. A spec
    // left without callbacks keeps a null receiver, which HasReceiver reports.
    if (m_Receiver == nullptr)
        m_Receiver = NewEvent<ColorTweenEvent>();
    m_Receiver->AddListener(callback);
}

void FloatTweenSpec::Apply(float t)
{
    if (m_Receiver == nullptr)
        return;
    // With start 2, target 10 and t = 0.25 this sends 4. Values of t beyond 1 send the target.
    Events::Invoke(m_Receiver, m_StartValue + (m_TargetValue - m_StartValue) * Mathf::Clamp01(t));
}

void FloatTweenSpec::AddReceiver(ambrel::Delegate* callback)
{
    if (m_Receiver == nullptr)
        m_Receiver = NewEvent<FloatTweenEvent>();
    m_Receiver->AddListener(callback);
}

TweenDriver* TweenDriver::NewColor()
{
    return static_cast<TweenDriver*>(ambrel::NewObject(DriverClass("ColorTweenSpec")));
}

TweenDriver* TweenDriver::NewFloat()
{
    return static_cast<TweenDriver*>(ambrel::NewObject(DriverClass("FloatTweenSpec")));
}

bool TweenDriver::Prepare()
{
    if (!m_Host)
    {
        Debug::LogWarning(ambrel::NewString("A tween was started without a host component to run it; ignored."));
        return false;
    }
    // m_Running may be a tween that has already finished, since nothing clears it at the end; it
    // is passed to StopCoroutine all the same.
    if (m_Running != nullptr)
    {
        m_Host->StopCoroutine(m_Running);
        m_Running = nullptr;
    }
    return true;
}

void TweenDriver::Run(Object* routine)
{
    // Set before the host gets the routine, so code that runs within StartCoroutine already finds
    // it as the current tween.
    m_Running = routine;
    m_Host->StartCoroutine(routine);
}

void TweenDriver::Start(const ColorTweenSpec& tween)
{
    // Comes before the activity test, so an older tween is stopped on an inactive host too and
    // cannot overwrite the end value.
    if (!Prepare())
        return;
    if (!m_Host->get_gameObject()->get_activeInHierarchy())
    {
        // Apply is not const, so the end value is sent from a local copy of the const argument.
        ColorTweenSpec copy = tween;
        copy.Apply(1.0f);
        return;
    }
    // TweenRoutine takes the spec by value, so the caller may change or discard its own after
    // Start returns. The receiver is held by pointer, so listeners added to that event later are
    // still called.
    Run(TweenRoutine(tween).ToEnumerator());
}

void TweenDriver::Start(const FloatTweenSpec& tween)
{
    if (!Prepare())
        return;
    if (!m_Host->get_gameObject()->get_activeInHierarchy())
    {
        FloatTweenSpec copy = tween;
        copy.Apply(1.0f);
        return;
    }
    Run(TweenRoutine(tween).ToEnumerator());
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUITweens)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using C = ColorTweenSpec;
    using F = FloatTweenSpec;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "ColorTweenChannels");
    DefineClass<ColorTweenEvent>(kUIAssembly, ns, "ColorTweenEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"VeltoEngine", "Color"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineClass<FloatTweenEvent>(kUIAssembly, ns, "FloatTweenEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Single"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineValueType<C>(kUIAssembly, ns, "ColorTweenSpec")
        .Field("m_Receiver", &C::m_Receiver, kFieldPrivate)
        .Field("m_StartColor", &C::m_StartColor, kFieldPrivate)
        .Field("m_TargetColor", &C::m_TargetColor, kFieldPrivate)
        .Field("m_Channels", &C::m_Channels, kFieldPrivate)
        .Field("m_Duration", &C::m_Duration, kFieldPrivate)
        .Field("m_UseUnscaledTime", &C::m_UseUnscaledTime, kFieldPrivate)
        .Method<&C::Apply>("Apply")
        .Method<&C::HasReceiver>("HasReceiver")
        .Method<&C::get_duration>("get_duration")
        .Method<&C::get_useUnscaledTime>("get_useUnscaledTime");
    DefineValueType<F>(kUIAssembly, ns, "FloatTweenSpec")
        .Field("m_Receiver", &F::m_Receiver, kFieldPrivate)
        .Field("m_StartValue", &F::m_StartValue, kFieldPrivate)
        .Field("m_TargetValue", &F::m_TargetValue, kFieldPrivate)
        .Field("m_Duration", &F::m_Duration, kFieldPrivate)
        .Field("m_UseUnscaledTime", &F::m_UseUnscaledTime, kFieldPrivate)
        .Method<&F::Apply>("Apply")
        .Method<&F::HasReceiver>("HasReceiver")
        .Method<&F::get_duration>("get_duration")
        .Method<&F::get_useUnscaledTime>("get_useUnscaledTime");
    // The driver's two fields do not depend on the type argument, so one C++ struct and one size
    // serve both the colour and the float instance.
    DefineGeneric(kUIAssembly, ns, "TweenDriver`1", 1, sizeof(TweenDriver))
        .FieldOfType("m_Host", TypeRef{"VeltoEngine", "MonoBehaviour"}, detail::MemberOffset(&TweenDriver::m_Host),
                     kFieldPrivate)
        .FieldOfType("m_Running", TypeRef{"System.Collections", "IEnumerator"},
                     detail::MemberOffset(&TweenDriver::m_Running), kFieldPrivate);
}
