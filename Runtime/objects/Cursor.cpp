/*
 * Publishes one static cursor record on the first SetDefaultCursor call, after which
 * GetCursorState returns it.
 */
#include "Runtime/objects/Cursor.h"

namespace
{
CursorState* gCursor = nullptr;
}

void Cursor::SetDefaultCursor(InstanceID texture, float hotspotX, float hotspotY)
{
    static CursorState state;
    gCursor = &state;
    if (texture == 0)
        return;
    // A new default also replaces the current cursor.
    state.defaultTexture = state.currentTexture = texture;
    state.defaultHotspotX = state.currentHotspotX = hotspotX;
    state.defaultHotspotY = state.currentHotspotY = hotspotY;
    state.changed = true;
}

const CursorState* Cursor::GetCursorState()
{
    return gCursor;
}
