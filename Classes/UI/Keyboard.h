#pragma once
// The on-screen keyboard of the shell: one delegate owns a one-line text field
// in a toolbar and a multi-line text view with its own toolbar, shows them
// above the system keyboard and keeps the state the engine polls each frame.
// On this platform the system keyboard is a stand-in: it comes up at once
// when a control takes the focus (a keyboard along the bottom of the main
// view) and goes when it loses it; typed text arrives through the callbacks
// the delegate installs on it. The engine reaches the keyboard through the
// ShellKeyboard* functions of Runtime/ios/ShellFunctions.h, defined here.
// Main thread only.
#include "Platform/uikit/Keyboard.h"

#include <cstdint>
#include <string>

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
