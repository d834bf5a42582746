#pragma once
// The on-screen keyboard of the shell: one delegate owns a one-line text field
// in a toolbar and a multi-line text view with its own toolbar, shows them
// above the system keyboard and keeps the state the engine polls each frame.
// On this platform the system keyboard is a stand-in: it comes up at once
// when a control takes the focus (a keyboard along the bottom of the main
// view) and goes when it loses it; typed text arrives through the input
// injection. Main thread only.
#include "Platform/uikit/InputTouch.h"

#include <cstdint>
#include <string>

// What the keyboard needs of the engine; the engine's platform layer
// installs it before the keyboard is made. Without it there is no main view,
// no DPI and the toolbars are not kept from touch input.
struct KeyboardHost
{
    const InputView* (*mainView)() = nullptr;
    float (*screenDPI)() = nullptr;
    // Touches on the view are not reported to scripts.
    void (*ignoreTouchesOn)(const InputView* view) = nullptr;
};
void SetKeyboardHost(const KeyboardHost& host);

struct KeyboardRect
{
    double x = 0, y = 0, width = 0, height = 0;
};

struct KeyboardParams
{
    const char* text;
    const char* placeholder;
    int64_t keyboardType;
    int64_t autocorrectionType;
    int64_t keyboardAppearance;
    bool multiline;
    bool secure;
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

class KeyboardDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();
    // The instance or null, without creating it.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();

    void setKeyboardParams(const KeyboardParams* params);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void positionInput(const KeyboardRect& keyboardRect, float x, float y);
    KeyboardRect queryArea() const;
    std::string getText() const;
    void setText(const std::string& text);
    void shouldHideInput(bool hide);
    bool active() const { return m_Active; }
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }

    bool textFieldShouldReturn();
    void textInputDone();
    void textInputCancel();
    // Keyboard notifications; the rectangle is in main-view coordinates.
    void keyboardDidShow(const KeyboardRect& endFrame);
    void keyboardWillHide();
    void keyboardDidChangeFrame(const KeyboardRect& endFrame);

    // Typing into the control that has the focus (the stand-in system keyboard).
    void typeText(const std::string& utf8);

    KeyboardControl textView;
    KeyboardControl textField;
    KeyboardControl viewToolbar;
    KeyboardControl fieldToolbar;
    double statusBarHeight = 0; // no status bar on this platform
    // The screen DPI the multi-line view is sized by (tests replace it).
    float (*screenDPI)() = nullptr;
    // Whether the stand-in system keyboard posts its notifications.
    bool simulateSystemKeyboard = true;

private:
    KeyboardDelegate();
    KeyboardControl& inputView() { return m_Multiline ? textView : textField; }
    const KeyboardControl& inputView() const { return m_Multiline ? textView : textField; }
    KeyboardControl& editView() { return m_Multiline ? textView : fieldToolbar; }
    const KeyboardControl& editView() const { return m_Multiline ? textView : fieldToolbar; }
    void becomeFirstResponder(KeyboardControl& control);
    void resignFirstResponder(KeyboardControl& control);
    KeyboardRect systemKeyboardFrame() const;

    KeyboardRect m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
};

// The engine's keyboard interface. The keyboard type must be 0-7; a larger
// value is taken as 7 (the last entry of the type table).
void ShellKeyboardCreate(unsigned keyboardType, int autocorrection, bool multiline, bool secure, int alert,
                         const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(bool hidden);
