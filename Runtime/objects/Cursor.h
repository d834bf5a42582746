#pragma once
// The process-wide cursor record: the default and the current cursor texture
// with their hotspots.
#include "Runtime/objects/ObjectDefines.h"

struct CursorState
{
    InstanceID defaultTexture = 0;
    float defaultHotspotX = 0.0f, defaultHotspotY = 0.0f;
    InstanceID currentTexture = 0;
    float currentHotspotX = 0.0f, currentHotspotY = 0.0f;
    bool changed = false;
};

namespace Cursor
{
// A texture of 0 changes nothing.
void SetDefaultCursor(InstanceID texture, float hotspotX, float hotspotY);
// Null until a cursor was set.
const CursorState* GetCursorState();
} // namespace Cursor
