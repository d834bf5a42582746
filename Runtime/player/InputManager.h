#pragma once
// Keys, mouse, joysticks and named virtual axes as scripts read them, plus
// the quit request. Global manager slot 1; fed by the platform layer,
// advanced once per frame by the player loop.
#include "core/memory/EngineString.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

enum : int
{
    kKeyCount = 570,
    kMouseButtonKey = 323,
    kJoystickCount = 12,
    kJoystickAxisCount = 20,
};

int StringToKey(const std::string& name);
EngineString KeyToString(int code);

class InputAxis
{
public:
    InputAxis() = default;
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    virtual void Update();

    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name);
    uint32_t GetNameHash() const { return m_NameHash; }
    float GetValue() const { return value; }
    float GetRawValue() const { return rawValue; }
    void ResetValue() { value = rawValue = 0.0f; }
    static const char* GetTypeString() { return "InputAxis"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        TransferButton(transfer, negativeButton, "negativeButton");
        TransferButton(transfer, positiveButton, "positiveButton");
        TransferButton(transfer, altNegativeButton, "altNegativeButton");
        TransferButton(transfer, altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity", 0x800);
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        transfer.Align();
        transfer.Transfer(type, "type", 0x800);
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
        if (transfer.IsReading())
            SetName(m_Name);
    }

    EngineString descriptiveName;
    EngineString descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = 0;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    template <class TransferFunction> static void TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
    {
        EngineString key = KeyToString(code);
        transfer.Transfer(key, name, 0x800);
        if (transfer.IsReading())
            code = StringToKey(std::string(key));
    }

    EngineString m_Name;
    uint32_t m_NameHash = 0;
};

class InputManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(InputManager, GlobalGameManager, kClassInputManager, "InputManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    InputManager(MemoryLabel label, ObjectCreationMode mode);
    ~InputManager() override;

    static void InitializeClass();

    void CheckConsistency() override { ResetInput(); }
    void Reset() override;

    void SetKeyState(int code, bool down);
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const { return button >= 0 && button < 7 && GetKey(kMouseButtonKey + button); }

    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);

    float GetAxisRaw(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;

    void ProcessInput();
    void InputEndFrame();
    void ResetInput();
    bool IsResetRequested() const { return m_ResetRequested; }
    void SetResetRequested(bool requested) { m_ResetRequested = requested; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    bool ShouldQuit() const { return m_ShouldQuit; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    void MakeDefaultAxes();
    void AddDefaultSubmitCancelAxes();
    std::vector<InputAxis>& GetAxes() { return m_Axes; }

    float mouseDeltaX = 0.0f, mouseDeltaY = 0.0f;
    float scrollDeltaX = 0.0f, scrollDeltaY = 0.0f;
    float mousePositionX = 0.0f, mousePositionY = 0.0f;
    EngineString inputString;
    EngineString compositionString;
    float compositionCursorX = 0.0f, compositionCursorY = 0.0f;
    int32_t imeCompositionMode = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
        if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
        {
            if (transfer.IsStoredVersionAtMost(1))
                AddDefaultSubmitCancelAxes();
        }
    }

private:
    enum : int
    {
        kKeyWords = (kKeyCount + 31) / 32,
    };
    static bool TestBit(const uint32_t* bits, int code) { return (bits[code >> 5] >> (code & 31)) & 1u; }

    std::vector<InputAxis> m_Axes;
    uint32_t m_HeldKeys[kKeyWords] = {};
    uint32_t m_KeysDown[kKeyWords] = {};
    uint32_t m_KeysUp[kKeyWords] = {};
    float m_Joysticks[kJoystickCount][kJoystickAxisCount] = {};
    bool m_ResetRequested = false;
    bool m_ShouldQuit = false;
    bool m_SimulateMouseWithTouches = true;
};

InputManager* GetInputManagerPtr();
InputManager& GetInputManager();
