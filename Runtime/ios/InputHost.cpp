/*
 * Keeps key and joystick values in fixed arrays behind range checks, translates key names to
 * codes, and picks the host that input code talks to. Callers go through GetInputHost, which
 * prefers the installed service and otherwise falls back to one shared plain host. Code 0 means an
 * unknown key throughout, so it is neither stored nor reported as held.
 */
#include "Runtime/ios/InputHost.h"

#include <cstdio>
#include <cstring>

InputHost::~InputHost() = default;

void InputHost::SetKeyState(int keyCode, bool down)
{
    if (keyCode > 0 && keyCode < kKeyCount)
        m_Keys[keyCode] = down;
}

bool InputHost::GetKey(int keyCode) const
{
    return keyCode > 0 && keyCode < kKeyCount && m_Keys[keyCode];
}

// The plain host knows the names a scripted run needs; the input manager,
// once installed, answers with its full table.
int InputHost::KeyCodeFromName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (name[1] == '\0')
    {
        const char c = name[0];
        // A letter or digit is its own ASCII code: "a" gives 97. Uppercase letters are not known
        // here and give 0.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return c;
        return 0;
    }
    static const struct
    {
        const char* name;
        int code;
    } kNamed[] = {{"backspace", 8}, {"tab", 9},       {"return", 13},  {"escape", 27}, {"space", 32},
                  {"delete", 127},  {"up", 273},      {"down", 274},   {"right", 275}, {"left", 276},
                  {"mouse 0", 323}, {"mouse 1", 324}, {"mouse 2", 325}};
    for (const auto& entry : kNamed)
        if (std::strcmp(entry.name, name) == 0)
            return entry.code;
    int joystick = 0;
    int button = 0;
    int consumed = 0;
    // %n stores how many characters were read and does not count towards the result, so testing
    // name[consumed] rejects trailing text. "joystick button 3" gives 333.
    if (std::sscanf(name, "joystick button %d%n", &button, &consumed) == 1 && name[consumed] == '\0' && button >= 0 &&
        button < 20)
        return 330 + button;
    // "joystick 2 button 5" gives 350 + 20 + 5 = 375. The largest, joystick 11 button 19, gives
    // 569, the last index below kKeyCount.
    if (std::sscanf(name, "joystick %d button %d%n", &joystick, &button, &consumed) == 2 && name[consumed] == '\0' &&
        joystick >= 1 && joystick <= 11 && button >= 0 && button < 20)
        return 350 + (joystick - 1) * 20 + button;
    return 0;
}

void InputHost::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick >= 0 && joystick < kJoystickCount && axis >= 0 && axis < kAxisCount)
        m_Joysticks[joystick][axis] = value;
}

float InputHost::GetJoystickPosition(int joystick, int axis) const
{
    if (joystick >= 0 && joystick < kJoystickCount && axis >= 0 && axis < kAxisCount)
        return m_Joysticks[joystick][axis];
    return 0.0f;
}

namespace
{
InputHost& PlainHost()
{
    static InputHost host;
    return host;
}
} // namespace

InputHost& GetInputHost()
{
    // Read from the accelerometer's thread as well.
    InputHost* host = Service<InputHost>::Get();
    return host != nullptr ? *host : PlainHost();
}
