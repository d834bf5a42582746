#pragma once
// StandaloneInputModule: the mouse and button-and-axis navigation as UI
// events. Each frame it sends update-selected to the selection, then move
// (with key repeat), submit and cancel, and then runs the three mouse
// buttons and the scroll wheel through the shared pointer processing.
#include "managed/ui/PointerInputModuleBase.h"

namespace VeltoEngine::UI
{
struct StandaloneInputModule : PointerInputModuleBase
{
    float m_LastNavigationTime;
    Vector2 m_LastNavigationVector;
    int32_t m_NavigationRepeatCount;
    Vector2 m_PreviousMousePosition;
    Vector2 m_MousePosition;
    String* m_HorizontalAxis;
    String* m_VerticalAxis;
    String* m_SubmitButton;
    String* m_CancelButton;
    float m_NavigationRepeatRate;
    float m_NavigationRepeatDelay;
    bool m_ForceModuleActive;

    void Ctor();
    String* get_horizontalAxis() { return m_HorizontalAxis; }
    void set_horizontalAxis(String* value) { m_HorizontalAxis = value; }
    String* get_verticalAxis() { return m_VerticalAxis; }
    void set_verticalAxis(String* value) { m_VerticalAxis = value; }
    String* get_submitButton() { return m_SubmitButton; }
    void set_submitButton(String* value) { m_SubmitButton = value; }
    String* get_cancelButton() { return m_CancelButton; }
    void set_cancelButton(String* value) { m_CancelButton = value; }
    float get_navigationRepeatRate() { return m_NavigationRepeatRate; }
    void set_navigationRepeatRate(float value) { m_NavigationRepeatRate = value; }
    float get_navigationRepeatDelay() { return m_NavigationRepeatDelay; }
    void set_navigationRepeatDelay(float value) { m_NavigationRepeatDelay = value; }
    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Deprecated: "allowActivationOnMobileDevice has been deprecated. Use
    // forceModuleActive instead (VeltoUpgradable) -> forceModuleActive".
    bool get_allowActivationOnMobileDevice() { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    // Deprecated, with its enumeration: "Mode is no longer needed on input
    // module as it handles both mouse and keyboard simultaneously."
    int32_t get_inputMode() { return 0; }

    void TickModule();
    bool IsSupportedOnDevice();
    bool WantsActivation();
    void OnModuleActivated();
    void OnModuleDeactivated() { ResetAllPointers(); }
    void ProcessFrame();
    bool SendUpdateToSelection();
    bool SendNavigationMove();
    bool SendSubmitAndCancel();
    Vector2 ReadNavigationVector();
    void ProcessMouse(int32_t key);
    void ProcessMouse() { ProcessMouse(0); }
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::StandaloneInputModule, "VeltoEngine.UI", "StandaloneInputModule")
