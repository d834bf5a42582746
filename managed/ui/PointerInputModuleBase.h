#pragma once
// PointerInputModuleBase: what pointer-driven input modules share. A table
// of pointer records keyed by finger ID or mouse button (-1 left, -2 right,
// -3 middle), the frame state of three mouse buttons, records built from a
// touch or from the mouse, hover and drag processing with the drag
// threshold, and the press-and-release sequence that turns presses and
// releases into pointer-down, pointer-up, click, potential-drag, drop and
// end-drag events.
#include "managed/engine-api/Input.h"
#include "managed/ui/InputModuleBase.h"

namespace VeltoEngine::UI
{
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    Unchanged = 3,
};

// How a press and release end: the mouse keeps hovering, a lifted finger
// leaves.
enum class PressVariant : int32_t
{
    ForMouse = 0,
    ForTouch = 1,
};

struct MouseButtonFrameData : Object
{
    ButtonFrameState m_State;
    PointerEventRecord* m_Record;

    bool PressedThisFrame()
    {
        return m_State == ButtonFrameState::Pressed || m_State == ButtonFrameState::PressedAndReleased;
    }
    bool ReleasedThisFrame()
    {
        return m_State == ButtonFrameState::Released || m_State == ButtonFrameState::PressedAndReleased;
    }
};

struct MouseButtonEntry : Object
{
    PointerButton m_Button;
    MouseButtonFrameData* m_FrameData;
};

struct MouseFrameState : Object
{
    ambrel::List* m_Entries; // List`1 of MouseButtonEntry

    static MouseFrameState* New();
    // Made with state Pressed and no record on first use of the button.
    MouseButtonEntry* GetEntry(PointerButton button);
    void SetButtonState(PointerButton button, ButtonFrameState state, PointerEventRecord* record);
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
};

struct PointerInputModuleBase : InputModuleBase
{
    ambrel::List* m_PointerTable; // List`1 of PointerEventRecord, one per key
    MouseFrameState* m_MouseState;

    static constexpr int32_t kMouseLeftKey = -1;
    static constexpr int32_t kMouseRightKey = -2;
    static constexpr int32_t kMouseMiddleKey = -3;
    static constexpr float kMultiClickSeconds = 0.3f;

    void Ctor();
    // Made on first use (a derived module's constructor may not run ours).
    ambrel::List* PointerTable();
    MouseFrameState* MouseState();

    // True when the record was made now.
    bool GetOrCreatePointerData(int32_t key, PointerEventRecord*& record, bool create);
    void DropPointerData(PointerEventRecord* record);
    PointerEventRecord* LastPointerData(int32_t key);
    PointerEventRecord* PointerDataForTouch(Touch& touch, bool& pressed, bool& released);
    static void CopyPointerState(PointerEventRecord* from, PointerEventRecord* to);
    static ButtonFrameState ButtonStateThisFrame(int32_t button);
    MouseFrameState* ReadMouseState(int32_t key);
    MouseFrameState* ReadMouseState() { return ReadMouseState(0); }
    void ProcessHover(PointerEventRecord* record);
    void ProcessDragMotion(PointerEventRecord* record);
    static bool PassesDragThreshold(Vector2 press, Vector2 current, float threshold, bool apply);
    bool IsPointerOverObject(int32_t pointerKey);
    void ResetAllPointers();
    void DeselectOnPressElsewhere(GameObject* over, UIEventData* record);
    void ProcessPressAndRelease(PointerEventRecord* record, bool pressed, bool released, PressVariant variant);
    String* ToString();

private:
    // Raycasts the record's position into its current raycast.
    void RaycastInto(PointerEventRecord* record);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ButtonFrameState, "VeltoEngine.UI", "ButtonFrameState")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PressVariant, "VeltoEngine.UI", "PressVariant")
AMBREL_MANAGED_NAME(VeltoEngine::UI::MouseButtonFrameData, "VeltoEngine.UI", "MouseButtonFrameData")
AMBREL_MANAGED_NAME(VeltoEngine::UI::MouseButtonEntry, "VeltoEngine.UI", "MouseButtonEntry")
AMBREL_MANAGED_NAME(VeltoEngine::UI::MouseFrameState, "VeltoEngine.UI", "MouseFrameState")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PointerInputModuleBase, "VeltoEngine.UI", "PointerInputModuleBase")
