#pragma once
// TouchInputModule: the device's touches as pointer events. Each frame every
// current touch keeps one pointer record per finger, is raycast through the
// event system and runs the shared press, hover, drag and release
// processing; a lifted finger's record is dropped, so every tap starts
// afresh. Without touch support the mouse's left button stands in for one
// touch.
#include "managed/ui/PointerInputModuleBase.h"

namespace VeltoEngine::UI
{
// Where the module reads the current touches: the engine's input (every
// touch of the frame, the ended and canceled ones included) unless a
// stand-in was set.
struct TouchFeed
{
    int32_t (*count)();
    Touch (*at)(int32_t index);
};

struct TouchInputModule : PointerInputModuleBase
{
    // Null restores the engine's input.
    static void SetTouchFeed(const TouchFeed* feed);

    Vector2 m_PreviousMousePosition;
    Vector2 m_MousePosition;
    bool m_ForceModuleActive;

    void Ctor() { PointerInputModuleBase::Ctor(); }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Deprecated: "allowActivationOnStandalone has been deprecated. Use
    // forceModuleActive instead (VeltoUpgradable) -> forceModuleActive".
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }

    void TickModule();
    bool IsSupportedOnDevice();
    bool UsesMouseAsTouch();
    bool WantsActivation();
    void ProcessFrame();
    void ProcessMouseAsTouch();
    void ProcessTouches();
    void OnModuleDeactivated() { ResetAllPointers(); }
    String* ToString();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::TouchInputModule, "VeltoEngine.UI", "TouchInputModule")
