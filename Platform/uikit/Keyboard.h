#pragma once
// The on-screen keyboard as the platform offers it: the text controls and
// toolbars the shell's keyboard shows, and the callbacks through which the
// stand-in system keyboard delivers what is typed. On this platform typed
// text arrives through the input injection. Main thread only.
#include "Platform/uikit/InputTouch.h"

#include <cstdint>
#include <string>

struct KeyboardRect
{
    double x = 0, y = 0, width = 0, height = 0;
};

// A text control or toolbar as far as the keyboard uses it.
struct KeyboardControl
{
    KeyboardRect frame;
    bool hidden = false;
    bool inMainView = false; // added as a subview of the main view
    bool firstResponder = false;
    std::string text;
    std::string placeholder;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool secure = false;
    int returnKeyType = 0; // 0 default, 9 done
    double fontSize = 0;
    InputView touchView; // what touch input sees of it
};

// Where the system keyboard's input goes: the shell's keyboard installs these
// when it is made. Until then typing and its buttons go nowhere.
struct KeyboardCallbacks
{
    // Text typed into the control that has the focus.
    void (*typeText)(const char* utf8) = nullptr;
    // The Done and Cancel buttons.
    void (*done)() = nullptr;
    void (*cancel)() = nullptr;
};
void SetKeyboardCallbacks(const KeyboardCallbacks& callbacks);
const KeyboardCallbacks& GetKeyboardCallbacks();
