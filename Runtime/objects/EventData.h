#pragma once
// The native record of one immediate-mode GUI input event.
#include "core/memory/EngineString.h"

#include <cstdint>

enum GUIEventType : int64_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventKeyDown = 4,
    kGUIEventKeyUp = 5,
    kGUIEventScrollWheel = 6,
    kGUIEventRepaint = 7,
    kGUIEventLayout = 8,
    kGUIEventIgnore = 11,
    kGUIEventUsed = 12,
    kGUIEventNone = 16,
};

// Modifier bit 0: shift.
enum : int32_t
{
    kGUIModifierShift = 1,
};

struct EventData
{
    int64_t type = kGUIEventIgnore;
    float mousePositionX = 0.0f;
    float mousePositionY = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    EngineString commandName;

    // Writers sign-extend, readers take the low 32 bits.
    int32_t GetType() const { return static_cast<int32_t>(type); }
    void SetType(int32_t t) { type = static_cast<int64_t>(t); }
};
