#include "Runtime/player/InputManager.h"

#include "core/utility/HashFunctions.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/TimeManager.h"

#include <cmath>
#include <cstring>
#include <map>

VELTO_IMPLEMENT_OBJECT_CLASS(InputManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(InputManager)

namespace
{
struct KeyTables
{
    std::string names[kKeyCount];
    std::map<std::string, int> codes;

    KeyTables()
    {
        const struct
        {
            int code;
            const char* name;
        } kNamed[] = {{8, "backspace"}, {9, "tab"},    {12, "clear"},  {13, "return"},
                      {19, "pause"},    {27, "escape"}, {32, "space"}, {127, "delete"}};
        for (const auto& n : kNamed)
            names[n.code] = n.name;
        for (int c = 33; c <= 64; ++c)
            if (c != 37)
                names[c] = std::string(1, static_cast<char>(c));
        for (int c = 91; c <= 122; ++c)
            names[c] = std::string(1, static_cast<char>(c));
        for (int c = 160; c <= 255; ++c)
            names[c] = "world " + std::to_string(c - 160);
        for (int c = 256; c <= 265; ++c)
            names[c] = "[" + std::to_string(c - 256) + "]";
        const char* const kPad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
        for (int i = 0; i < 5; ++i)
            names[266 + i] = kPad[i];
        const char* const kNav[] = {"enter", "equals", "up",  "down", "right",    "left",
                                    "insert", "home",  "end", "page up", "page down"};
        for (int i = 0; i < 11; ++i)
            names[271 + i] = kNav[i];
        for (int i = 0; i < 15; ++i)
            names[282 + i] = "f" + std::to_string(i + 1);
        const char* const kMods[] = {"numlock",   "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                     "left ctrl", "right alt", "left alt",    "right cmd",   "left cmd",   "left super",
                                     "right super", "alt gr",  "compose",     "help",        "print screen", "sys req",
                                     "break",     "menu",      "power",       "euro",        "undo"};
        for (int i = 0; i < 23; ++i)
            names[300 + i] = kMods[i];
        for (int i = 0; i < 7; ++i)
            names[323 + i] = "mouse " + std::to_string(i);
        for (int i = 0; i < 20; ++i)
            names[330 + i] = "joystick button " + std::to_string(i);
        for (int n = 1; n <= 11; ++n)
            for (int m = 0; m < 20; ++m)
                names[350 + 20 * (n - 1) + m] = "joystick " + std::to_string(n) + " button " + std::to_string(m);
        for (int c = 0; c < kKeyCount; ++c)
            codes[names[c]] = c;
    }
};

const KeyTables& GetKeyTables()
{
    static const KeyTables tables;
    return tables;
}

InputAxis KeyAxis(const char* name, const char* pos, const char* neg, const char* altPos, const char* altNeg)
{
    InputAxis a;
    a.SetName(name);
    a.positiveButton = StringToKey(pos);
    a.negativeButton = StringToKey(neg);
    a.altPositiveButton = StringToKey(altPos);
    a.altNegativeButton = StringToKey(altNeg);
    a.type = 0;
    a.gravity = 3.0f;
    a.sensitivity = 3.0f;
    a.snap = true;
    return a;
}

InputAxis ButtonAxis(const char* name, const char* pos, const char* altPos)
{
    InputAxis a;
    a.SetName(name);
    a.positiveButton = StringToKey(pos);
    a.altPositiveButton = StringToKey(altPos);
    a.type = 0;
    a.gravity = 1000.0f;
    a.sensitivity = 1000.0f;
    a.snap = false;
    return a;
}

InputAxis MouseAxis(const char* name, int axis)
{
    InputAxis a;
    a.SetName(name);
    a.type = 1;
    a.axis = axis;
    a.dead = 0.0f;
    a.sensitivity = 0.1f;
    return a;
}

InputAxis JoystickAxis(const char* name, int axis, bool invert)
{
    InputAxis a;
    a.SetName(name);
    a.type = 2;
    a.axis = axis;
    a.gravity = 0.0f;
    a.sensitivity = 1.0f;
    a.dead = 0.19f;
    a.snap = false;
    a.invert = invert;
    return a;
}

bool AxisNamed(const InputAxis& axis, uint32_t hash, const std::string& name)
{
    return axis.GetNameHash() == hash && axis.GetName() == name;
}
} // namespace

int StringToKey(const std::string& name)
{
    if (name.empty())
        return 0;
    const KeyTables& tables = GetKeyTables();
    auto it = tables.codes.find(name);
    return it == tables.codes.end() ? 0 : it->second;
}

EngineString KeyToString(int code)
{
    if (code < 0 || code >= kKeyCount)
        return EngineString();
    return EngineString(GetKeyTables().names[code]);
}

void InputAxis::SetName(const EngineString& name)
{
    m_Name = name;
    m_NameHash = HashStringFNV(m_Name.c_str());
}

void InputAxis::Update()
{
    InputManager* input = GetInputManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time ? time->GetDeltaTime() : 0.0f;
    if (invert)
        value = -value;

    if (type == 2)
    {
        const float raw = input ? input->GetJoystickPosition(joyNum, axis) : 0.0f;
        rawValue = raw;
        const float v = sensitivity * raw;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (v > -dead && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
    }
    else if (type == 1)
    {
        float raw = 0.0f;
        if (input)
        {
            if (axis == 0)
                raw = input->mouseDeltaX;
            else if (axis == 1)
                raw = input->mouseDeltaY;
            else if (axis == 3)
                raw = input->scrollDeltaX;
            else
                raw = input->scrollDeltaY;
        }
        rawValue = raw;
        value = sensitivity * raw;
    }
    else
    {
        const bool pos = input && (input->GetKey(positiveButton) || input->GetKey(altPositiveButton));
        const bool neg = input && (input->GetKey(negativeButton) || input->GetKey(altNegativeButton));
        rawValue = 0.0f;
        if (pos && neg)
        {
        }
        else if (pos)
        {
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += dt * sensitivity;
                if (value < 0.0f)
                    value += dt * gravity;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (neg)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= dt * sensitivity;
                if (value > 0.0f)
                    value -= dt * gravity;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            if (value > 0.0f)
                value = std::max(0.0f, value - gravity * dt);
            else if (value < 0.0f)
                value = std::min(0.0f, value + gravity * dt);
        }
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    MakeDefaultAxes();
}

InputManager::~InputManager() {}

void InputManager::InitializeClass()
{
    GetKeyTables();
}

void InputManager::Reset()
{
    Super::Reset();
    m_Axes.clear();
    compositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    m_Axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    m_Axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    m_Axes.push_back(ButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(ButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(ButtonAxis("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(ButtonAxis("Jump", "space", ""));
    m_Axes.push_back(MouseAxis("Mouse X", 0));
    m_Axes.push_back(MouseAxis("Mouse Y", 1));
    m_Axes.push_back(MouseAxis("Mouse ScrollWheel", 2));
    m_Axes.push_back(JoystickAxis("Horizontal", 0, false));
    m_Axes.push_back(JoystickAxis("Vertical", 1, true));
    m_Axes.push_back(ButtonAxis("Fire1", "joystick button 0", ""));
    m_Axes.push_back(ButtonAxis("Fire2", "joystick button 1", ""));
    m_Axes.push_back(ButtonAxis("Fire3", "joystick button 2", ""));
    m_Axes.push_back(ButtonAxis("Jump", "joystick button 3", ""));
    AddDefaultSubmitCancelAxes();
}

void InputManager::AddDefaultSubmitCancelAxes()
{
    m_Axes.push_back(ButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(ButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(ButtonAxis("Cancel", "escape", "joystick button 1"));
}

void InputManager::SetKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCount)
        return;
    const uint32_t bit = 1u << (code & 31);
    const int word = code >> 5;
    if (down)
    {
        if (!(m_HeldKeys[word] & bit))
            m_KeysDown[word] |= bit;
        m_HeldKeys[word] |= bit;
    }
    else
    {
        if (m_HeldKeys[word] & bit)
            m_KeysUp[word] |= bit;
        m_HeldKeys[word] &= ~bit;
    }
}

bool InputManager::GetKey(int code) const
{
    if (code <= 0 || code >= kKeyCount)
        return false;
    return TestBit(m_HeldKeys, code) || TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyDown(int code) const
{
    return code > 0 && code < kKeyCount && TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyUp(int code) const
{
    return code > 0 && code < kKeyCount && TestBit(m_KeysUp, code);
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_Joysticks[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_Joysticks[joystick][axis] = value;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    const uint32_t hash = HashStringFNV(name.c_str());
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!AxisNamed(axis, hash, name))
            continue;
        const float candidate = axis.type == 0 ? axis.GetRawValue() : axis.GetValue();
        if (std::fabs(candidate) > std::fabs(best))
            best = candidate;
    }
    return best;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    const uint32_t hash = HashStringFNV(name.c_str());
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != 0 || !AxisNamed(axis, hash, name))
            continue;
        if (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
            GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

void InputManager::ProcessInput()
{
    for (int a = 0; a < kJoystickAxisCount; ++a)
        m_Joysticks[0][a] = 0.0f;
    for (int j = 1; j < kJoystickCount; ++j)
        for (int a = 0; a < kJoystickAxisCount; ++a)
            if (std::fabs(m_Joysticks[j][a]) > std::fabs(m_Joysticks[0][a]))
                m_Joysticks[0][a] = m_Joysticks[j][a];
    for (InputAxis& axis : m_Axes)
        axis.Update();
}

void InputManager::InputEndFrame()
{
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    mouseDeltaX = mouseDeltaY = 0.0f;
    scrollDeltaX = scrollDeltaY = 0.0f;
    inputString.clear();
}

void InputManager::ResetInput()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValue();
    std::memset(m_HeldKeys, 0, sizeof(m_HeldKeys));
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    std::memset(m_Joysticks, 0, sizeof(m_Joysticks));
    mouseDeltaX = mouseDeltaY = 0.0f;
    scrollDeltaX = scrollDeltaY = 0.0f;
}

InputManager* GetInputManagerPtr()
{
    return dynamic_instanceid_cast<InputManager>(GetGlobalManagerPointer(kInputManagerSlot));
}

InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}
