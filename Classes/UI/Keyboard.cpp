/*
 * Runs the on-screen keyboard and its input field for scripts. The ShellKeyboard functions pass
 * requests to a single KeyboardDelegate: creating fills the input, showing makes it first
 * responder, and keyboard events then place the edit view and set the area. With
 * simulateSystemKeyboard on, a change of first responder raises those events at once, inside the
 * same call, so the order of steps around it matters. The request to hide the input is kept
 * outside the delegate and so survives from one keyboard to the next.
 */
#include "Classes/UI/Keyboard.h"

#include "core/log/LogAssert.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/ios/TouchInput.h"

#include <algorithm>

namespace
{
// Set once the constructor has returned and not deleted here. The callbacks look it up when they
// run instead of holding a pointer.
KeyboardDelegate* g_Instance = nullptr;
bool g_RequestedHideInput = false;
bool g_HideInputChanged = false;

const int64_t kKeyboardTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
// Indexed by the caller's flag: 0 gives 1, and any other value gives 0.
const int64_t kAutocorrectionTypes[2] = {1, 0};
const int64_t kAppearances[2] = {0, 1};

constexpr double kSystemKeyboardHeight = 216.0;

// Shell preconditions report with the shell's source path.
void Assert(const char* message)
{
    ErrorString(std::string("Classes/UI/Keyboard: ") + message);
}

// A rectangle counts as empty when neither side is positive, and is then ignored, so that its
// origin does not stretch the result.
KeyboardRect Union(const KeyboardRect& a, const KeyboardRect& b)
{
    const bool aEmpty = a.width <= 0 && a.height <= 0;
    const bool bEmpty = b.width <= 0 && b.height <= 0;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    const double x0 = std::min(a.x, b.x);
    const double y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width);
    const double y1 = std::max(a.y + a.height, b.y + b.height);
    return KeyboardRect{x0, y0, x1 - x0, y1 - y0};
}

// The touch view holds a copy of the frame, so this must follow each change of a control's frame
// that touches should notice.
void SyncTouchView(KeyboardControl& c)
{
    c.touchView.x = static_cast<float>(c.frame.x);
    c.touchView.y = static_cast<float>(c.frame.y);
    c.touchView.width = static_cast<float>(c.frame.width);
    c.touchView.height = static_cast<float>(c.frame.height);
}

const InputView* MainView()
{
    return GetInputHost().GetMainView();
}

// What the stand-in system keyboard delivers goes to the keyboard, when one is
// made and (for its buttons) open.
void TypeText(const char* utf8)
{
    // Does not ask whether the keyboard is active; typeText itself drops text while the input is
    // not first responder.
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->typeText(utf8);
}

void Done()
{
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    if (k != nullptr && k->active())
        k->textInputDone();
}

void Cancel()
{
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    if (k != nullptr && k->active())
        k->textInputCancel();
}
} // namespace

KeyboardDelegate::KeyboardDelegate()
{
    // Reports a second instance but does not stop it; construction goes on and its callbacks are
    // set as well.
    if (g_Instance != nullptr)
        Assert("You can have only one instance of KeyboardDelegate");
    textView.frame = KeyboardRect{0, 480, 480, 30};
    textView.fontSize = 18;
    textView.hidden = true;
    textField.frame = KeyboardRect{0, 0, 120, 30};
    textField.fontSize = 20;
    viewToolbar.frame = KeyboardRect{0, 160, 320, 64};
    fieldToolbar.frame = KeyboardRect{0, 160, 320, 64};
    for (KeyboardControl* c : {&textView, &textField, &viewToolbar, &fieldToolbar})
        SyncTouchView(*c);
    // Touches on the toolbars are not reported to scripts.
    SetViewTouchPolicy(&viewToolbar.touchView, kTouchViewIgnored);
    SetViewTouchPolicy(&fieldToolbar.touchView, kTouchViewIgnored);
    screenDPI = &ShellGetScreenDPI;
    KeyboardCallbacks callbacks;
    callbacks.typeText = &TypeText;
    callbacks.done = &Done;
    callbacks.cancel = &Cancel;
    SetKeyboardCallbacks(callbacks);
}

void KeyboardDelegate::Initialize()
{
    if (g_Instance != nullptr)
    {
        Assert("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    g_Instance = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new KeyboardDelegate();
    return g_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_Instance;
}

void KeyboardDelegate::StartReorientation()
{
    if (g_Instance != nullptr && g_Instance->m_Active)
    {
        // hideUI rather than hide, so that turning the device does not mark the edit as done.
        // m_Rotating remembers to bring it back, since hiding can clear m_Active.
        g_Instance->hideUI();
        g_Instance->m_Rotating = true;
    }
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Instance != nullptr && g_Instance->m_Rotating)
    {
        g_Instance->showUI();
        g_Instance->m_Rotating = false;
    }
}

void KeyboardDelegate::setKeyboardParams(const KeyboardParams* params)
{
    // An open keyboard is closed while the members still describe it. hide sets m_Done, so the
    // flags are reset at the end, after it.
    if (m_Active)
        hide();
    m_InitialText = params->text != nullptr ? params->text : "";
    m_KeyboardType = params->keyboardType;
    m_Multiline = params->multiline;
    KeyboardControl& input = inputView();
    // The placeholder is set for one-line input only; a multiline input keeps what it had.
    if (!m_Multiline)
        input.placeholder = params->placeholder != nullptr ? params->placeholder : "";
    input.text = m_InitialText;
    input.keyboardType = params->keyboardType;
    input.autocorrectionType = params->autocorrectionType;
    input.secure = params->secure;
    input.keyboardAppearance = params->keyboardAppearance;
    // Looks at m_KeyboardType, so it must come after the type is stored.
    shouldHideInput(g_RequestedHideInput);
    m_Done = false;
    m_Canceled = false;
    // Active from here on, before show is called.
    m_Active = true;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    KeyboardControl& edit = editView();
    // Kept out of sight until positionInput has given it a place. This must precede
    // becomeFirstResponder, which can run positionInput straight away and reveal it.
    edit.hidden = true;
    edit.inMainView = true;
    becomeFirstResponder(inputView());
}

void KeyboardDelegate::hide()
{
    hideUI();
    m_Done = true;
}

void KeyboardDelegate::hideUI()
{
    resignFirstResponder(inputView());
    KeyboardControl& edit = editView();
    edit.inMainView = false;
    edit.hidden = true;
}

void KeyboardDelegate::systemHideKeyboard()
{
    // Active stays set only if the edit view still is first responder. resignFirstResponder clears
    // its control's mark before it raises the event that leads here.
    m_Active = editView().firstResponder;
    editView().hidden = true;
    m_Area = KeyboardRect();
}

void KeyboardDelegate::updateInputHidden()
{
    // Picks up a request made since the last update, so a change while the keyboard is closed
    // takes effect when it is next placed.
    if (g_HideInputChanged)
    {
        shouldHideInput(g_RequestedHideInput);
        g_HideInputChanged = false;
    }
    textField.returnKeyType = m_InputHidden ? 9 : 0;
    editView().hidden = m_InputHidden;
    inputView().hidden = m_InputHidden;
}

void KeyboardDelegate::positionInput(const KeyboardRect& r, float x, float y)
{
    const double w = r.width;
    KeyboardControl& edit = editView();
    if (m_Multiline)
    {
        // Without a DPI source the value is -1, which selects the height of 100.
        const float dpi = screenDPI != nullptr ? screenDPI() : -1.0f;
        const double h = dpi > 300.0f ? 75.0 : 100.0;
        edit.frame = KeyboardRect{0, y - 48.0, w, h};
    }
    else
    {
        // The status bar's height loses its fraction here. With the keyboard at y 264 and a bar of
        // 20, the edit view goes to 264 - 48 - 20 = 196.
        const double s = static_cast<double>(static_cast<unsigned>(statusBarHeight));
        edit.frame = KeyboardRect{0, y - 48.0 - s, w, 48.0};
        textField.frame.width = w - 54.0 - 100.0;
        SyncTouchView(textField);
    }
    SyncTouchView(edit);
    m_Area = KeyboardRect{x, y, w, r.height};
    // Last, because it may make the edit view visible, which by now has its new frame.
    updateInputHidden();
}

KeyboardRect KeyboardDelegate::queryArea() const
{
    const KeyboardControl& edit = editView();
    // A keyboard at y 264, 216 high, with an edit view at y 216, 48 high, gives one area from 216,
    // 264 high. A hidden edit view adds nothing.
    return edit.hidden ? m_Area : Union(m_Area, edit.frame);
}

std::string KeyboardDelegate::getText() const
{
    // Cancelling does not undo the control's text; the initial text is returned in its place.
    if (m_Canceled)
        return m_InitialText;
    return inputView().text;
}

void KeyboardDelegate::setText(const std::string& text)
{
    // The text property is set on every version; the selection workaround of
    // one old system version has no counterpart here.
    inputView().text = text;
}

void KeyboardDelegate::shouldHideInput(bool hideInput)
{
    const int64_t t = m_KeyboardType;
    // The request is honoured for these types only. With types 4, 5 and 6 the input stays visible
    // whatever was asked.
    m_InputHidden = hideInput && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

bool KeyboardDelegate::textFieldShouldReturn()
{
    hide();
    return true;
}

void KeyboardDelegate::textInputDone()
{
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // hide sets m_Done too, so a cancelled edit is both done and cancelled; a reader has to check
    // for cancellation as well.
    m_Canceled = true;
    hide();
}

void KeyboardDelegate::keyboardDidShow(const KeyboardRect& r)
{
    positionInput(r, static_cast<float>(r.x), static_cast<float>(r.y));
    m_Active = true;
}

void KeyboardDelegate::keyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidChangeFrame(const KeyboardRect& r)
{
    // Set before the branch, because systemHideKeyboard works the flag out anew and must have the
    // last word.
    m_Active = true;
    const InputView* main = MainView();
    const double bottom = main != nullptr ? main->height : 0.0;
    // A keyboard whose top is at or below the view's bottom edge has left the screen.
    if (r.y >= bottom)
        systemHideKeyboard();
    else
        positionInput(r, static_cast<float>(r.x), static_cast<float>(r.y));
}

void KeyboardDelegate::typeText(const std::string& utf8)
{
    KeyboardControl& input = inputView();
    if (!input.firstResponder)
        return;
    if (!m_Multiline)
    {
        // A one-line field takes no line breaks; Return ends the edit.
        const size_t cut = utf8.find('\n');
        // "ab\ncd" adds "ab", ends the edit and drops "cd". Without a break cut is npos and the
        // whole text is added.
        input.text += utf8.substr(0, cut);
        if (cut != std::string::npos)
            textFieldShouldReturn();
        return;
    }
    input.text += utf8;
}

KeyboardRect KeyboardDelegate::systemKeyboardFrame() const
{
    const InputView* main = MainView();
    const double w = main != nullptr ? main->width : 320.0;
    const double h = main != nullptr ? main->height : 480.0;
    // At most half the view: 320 x 480 gives 216 at y 264, while 480 x 320 gives 160 at y 160.
    const double height = std::min(kSystemKeyboardHeight, h / 2.0);
    return KeyboardRect{0, h - height, w, height};
}

void KeyboardDelegate::becomeFirstResponder(KeyboardControl& control)
{
    // Looks at both inputs, so moving from one to the other does not raise the keyboard again.
    const bool wasUp = textView.firstResponder || textField.firstResponder;
    control.firstResponder = true;
    if (simulateSystemKeyboard && !wasUp)
        keyboardDidShow(systemKeyboardFrame());
}

void KeyboardDelegate::resignFirstResponder(KeyboardControl& control)
{
    // Only the first of several hides raises the event.
    const bool wasUp = control.firstResponder;
    control.firstResponder = false;
    if (simulateSystemKeyboard && wasUp)
        keyboardWillHide();
}

void ShellKeyboardCreate(unsigned keyboardType, int autocorrection, bool multiline, bool secure, int alert,
                         const char* text, const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    // Types above 7 are read as 7, which keeps the index inside the table.
    params.keyboardType = kKeyboardTypes[keyboardType > 7 ? 7 : keyboardType];
    params.autocorrectionType = kAutocorrectionTypes[autocorrection != 0 ? 1 : 0];
    params.keyboardAppearance = kAppearances[alert != 0 ? 1 : 0];
    params.multiline = multiline;
    params.secure = secure;
    KeyboardDelegate::Instance()->setKeyboardParams(&params);
}

void ShellKeyboardShow()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->hide();
}

void ShellKeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance()->setText(text != nullptr ? text : "");
}

std::string ShellKeyboardGetText()
{
    // Makes the keyboard if there is none yet, as setting the text does; showing, hiding and the
    // state queries leave it unmade.
    return KeyboardDelegate::Instance()->getText();
}

bool ShellKeyboardIsActive()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->active();
}

bool ShellKeyboardIsDone()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->done();
}

bool ShellKeyboardWasCanceled()
{
    const KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->canceled();
}

void ShellKeyboardSetInputHidden(bool hidden)
{
    // Stored even with no keyboard: setKeyboardParams reads it for the next one. An active
    // keyboard follows at once.
    g_RequestedHideInput = hidden;
    g_HideInputChanged = true;
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    if (k != nullptr && k->active())
        k->updateInputHidden();
}
