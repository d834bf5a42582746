#pragma once
// DestroyRoutines: how the UI library destroys the objects it made. While
// playing, destruction waits for the end of the frame (a game object leaves
// its parent at once, so the hierarchy no longer shows it); outside play it
// is immediate. A missing object is ignored.
#include "managed/engine-api/Objects.h"

namespace VeltoEngine::UI
{
struct DestroyRoutines
{
    static void Destroy(EngineObject* obj);
    // Immediate inside the editor, at the end of the frame otherwise.
    static void DestroyImmediateInEditor(EngineObject* obj);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::DestroyRoutines, "VeltoEngine.UI", "DestroyRoutines")
