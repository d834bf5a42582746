#pragma once
// The native record of one immediate-mode GUI input event.
#include "Runtime/core/memory/EngineString.h"

#include <cstdint>

enum GUIEventType : int64_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventLayout = 8,
    kGUIEventIgnore = 11,
    kGUIEventUsed = 12,
    kGUIEventNone = 16,
};

struct EventData
{
    int64_t type = kGUIEventIgnore;
    float mousePositionX = 0.0f;
    float mousePositionY = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int32_t button = 0;
    int32_t reserved = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    EngineString commandName;
};
