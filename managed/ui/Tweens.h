#pragma once
// Short fades of UI values: a tween record knows its start and target, its
// duration, whether it runs on unscaled time and which persistent event
// receives each value; TweenDriver runs one tween at a time as a coroutine
// of a host component, and a new start stops the one in progress.
#include "managed/engine-api/Events.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
enum class ColorTweenChannels : int32_t
{
    All = 0,
    RGB = 1,   // alpha stays at the start alpha
    Alpha = 2, // red, green and blue stay at the start colour's
};

struct ColorTweenEvent : Events::PersistentEventN
{
};
struct FloatTweenEvent : Events::PersistentEventN
{
};

struct ColorTweenSpec
{
    ColorTweenEvent* m_Receiver;
    Color m_StartColor;
    Color m_TargetColor;
    ColorTweenChannels m_Channels;
    float m_Duration;
    bool m_UseUnscaledTime;

    ColorTweenEvent* get_receiver() { return m_Receiver; }
    void set_receiver(ColorTweenEvent* value) { m_Receiver = value; }
    Color get_startColor() { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenChannels get_channels() { return m_Channels; }
    void set_channels(ColorTweenChannels value) { m_Channels = value; }
    float get_duration() { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_useUnscaledTime() { return m_UseUnscaledTime; }
    void set_useUnscaledTime(bool value) { m_UseUnscaledTime = value; }

    // The value at t (clamped to [0, 1]) to the receiver.
    void Apply(float t);
    bool HasReceiver() { return m_Receiver != nullptr; }
    // callback: a delegate of the receiver's action type (one Color).
    void AddReceiver(ambrel::Delegate* callback);
};

struct FloatTweenSpec
{
    FloatTweenEvent* m_Receiver;
    float m_StartValue;
    float m_TargetValue;
    float m_Duration;
    bool m_UseUnscaledTime;

    FloatTweenEvent* get_receiver() { return m_Receiver; }
    void set_receiver(FloatTweenEvent* value) { m_Receiver = value; }
    float get_startValue() { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_useUnscaledTime() { return m_UseUnscaledTime; }
    void set_useUnscaledTime(bool value) { m_UseUnscaledTime = value; }

    void Apply(float t);
    bool HasReceiver() { return m_Receiver != nullptr; }
    void AddReceiver(ambrel::Delegate* callback);
};

// TweenDriver`1 over ColorTweenSpec or FloatTweenSpec.
struct TweenDriver : Object
{
    Ref<MonoBehaviour> m_Host;
    Object* m_Running; // the tween's enumerator, kept after it ends

    static TweenDriver* NewColor();
    static TweenDriver* NewFloat();
    void Attach(MonoBehaviour* host) { m_Host = host; }
    void Start(const ColorTweenSpec& tween);
    void Start(const FloatTweenSpec& tween);

private:
    bool Prepare(); // false: no host (warned)
    void Run(Object* routine);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ColorTweenChannels, "VeltoEngine.UI", "ColorTweenChannels")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ColorTweenEvent, "VeltoEngine.UI", "ColorTweenEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::FloatTweenEvent, "VeltoEngine.UI", "FloatTweenEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ColorTweenSpec, "VeltoEngine.UI", "ColorTweenSpec")
AMBREL_MANAGED_NAME(VeltoEngine::UI::FloatTweenSpec, "VeltoEngine.UI", "FloatTweenSpec")
AMBREL_MANAGED_NAME(VeltoEngine::UI::TweenDriver, "VeltoEngine.UI", "TweenDriver`1")
