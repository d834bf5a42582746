/*
 * Holds one event behind a single pointer, m_Ptr, with its type, pointer position, button, key and
 * modifier data reached through get and set pairs. The named modifier properties are views on one
 * integer: HasModifier tests a bit of get_modifiers and SetModifier changes it. The static
 * s_Current is what get_current hands out, and layout code asks it for the type to choose between
 * measuring, drawing and handling input. Code that reads the current event therefore needs one to
 * be set first.
 */
#pragma once
// VeltoEngine.Event: the managed face of one GUI or input event. Each event
// owns a native record (read and written through internal calls); the class
// keeps the current event every GUI control consults, builds key events from
// short key strings and gives events their hash, equality and text.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
// The values are explicit and have a gap: 9 and 10 carry no name, so a table indexed by this enum
// needs room for them. Layout code branches mainly on Measure, which builds the layout tree, and
// Consumed, which marks an event already used.
enum class EventType : int32_t
{
    PointerDown = 0,
    PointerUp = 1,
    PointerMove = 2,
    PointerDrag = 3,
    KeyPress = 4,
    KeyRelease = 5,
    WheelScroll = 6,
    Paint = 7,
    Measure = 8,
    Ignored = 11,
    Consumed = 12,
    ValidateCommand = 13,
    ExecuteCommand = 14,
};

// Left unscoped so the enumerators convert to the int32_t parameters of HasModifier and
// SetModifier without a cast. The values are separate bits and can be combined: 1 | 4 gives 5,
// which reads back as both shift and alt.
enum EventModifiers : int32_t
{
    Modifier1 = 1,
    Modifier2 = 2,
    Modifier4 = 4,
    Modifier8 = 8,
    Modifier16 = 16,
    Modifier32 = 32,
    FunctionKeyModifier = 64,
};

// Key codes of the engine's input manager.
enum class KeyCode : int32_t
{
};

struct Event : ambrel::Object
{
    void* m_Ptr;

    static Event* s_Current;
    static Event* s_MasterEvent;

    void Ctor();
    // A null source raises ArgumentException.
    void CtorCopy(Event* other);
    void CtorPtr(void* pointer);

    void Init();
    void Cleanup();
    void InitCopy(Event* other);
    void InitPtr(void* pointer);

    EventType get_rawType();
    EventType get_type();
    void set_type(EventType type);
    EventType GetTypeForControl(int32_t controlID);
    Vector2 get_mousePosition();
    void set_mousePosition(Vector2 value);
    Vector2 get_mouseDelta();
    void set_mouseDelta(Vector2 value);
    int32_t get_button();
    void set_button(int32_t value);
    int32_t get_modifiers();
    void set_modifiers(int32_t value);
    float get_pressure();
    void set_pressure(float value);
    int32_t get_clickCount();
    void set_clickCount(int32_t value);
    char16_t get_character();
    void set_character(char16_t value);
    ambrel::String* get_commandName();
    void set_commandName(ambrel::String* value);
    KeyCode get_keyCode();
    void set_keyCode(KeyCode value);

    // A flag with several bits matches when at least one of them is set: modifiers 5 tested with 6
    // gives 4, which is true.
    bool HasModifier(int32_t flag) { return (get_modifiers() & flag) != 0; }
    void SetModifier(int32_t flag, bool on);
    bool get_shift() { return HasModifier(Modifier1); }
    void set_shift(bool v) { SetModifier(Modifier1, v); }
    bool get_control() { return HasModifier(Modifier2); }
    void set_control(bool v) { SetModifier(Modifier2, v); }
    bool get_alt() { return HasModifier(Modifier4); }
    void set_alt(bool v) { SetModifier(Modifier4, v); }
    bool get_command() { return HasModifier(Modifier8); }
    void set_command(bool v) { SetModifier(Modifier8, v); }
    bool get_capsLock() { return HasModifier(Modifier16); }
    void set_capsLock(bool v) { SetModifier(Modifier16, v); }
    bool get_numeric() { return HasModifier(Modifier32); }
    void set_numeric(bool v) { SetModifier(Modifier32, v); }
    bool get_functionKey() { return HasModifier(FunctionKeyModifier); }

    bool get_isKeyEvent();
    bool get_isPointerEvent();
    Ray get_pointerRay() { return Ray{Vector3{0, 1, 0}, Vector3{0, 1, 0}}; }
    void set_pointerRay(Ray) {}

    static Event* get_current() { return s_Current; }
    static void set_current(Event* value);
    static void Internal_MakeMasterEventCurrent();
    static void Internal_SetNativeEvent(void* pointer);

    void Use();
    static bool PopEvent(Event* target);
    static int32_t GetEventCount();
    static Event* ParseKeyString(ambrel::String* key);

    int32_t GetHashCode();
    bool Equals(ambrel::Object* other);
    ambrel::String* ToString();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::EventType, "VeltoEngine", "EventType")
AMBREL_MANAGED_NAME(VeltoEngine::KeyCode, "VeltoEngine", "KeyCode")
AMBREL_MANAGED_NAME(VeltoEngine::Event, "VeltoEngine", "Event")
