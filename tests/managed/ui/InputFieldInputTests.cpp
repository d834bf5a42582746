// InputField, its input: focus begins in the late update after a select, a
// click or a submit; on this platform focusing opens the touch keyboard with
// the field's settings and the keyboard's text comes back in every late
// update (filtered, cut to the limit, written back), until Done, Cancel, a
// return in a submit-on-return field or the system closing it ends the edit;
// key events edit in place on a platform without the keyboard; pointer
// presses and drags place the caret and select; the caret blinks.
#include "Classes/UI/Keyboard.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputInjection.h"
#include "core/utility/SystemCopyBuffer.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/InputFieldInternal.h"
#include "managed/ui/StandaloneInputModule.h"
#include "tests/managed/ui/InputFieldTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace inputtest;
using uitest::Journal;
using Lines = std::vector<std::string>;
using Kind = VE::TouchScreenKeyboardType;
constexpr int32_t kCtrl = VE::Modifier2;
constexpr int32_t kShift = VE::Modifier1;

ambrel::String* S(const char* utf8)
{
    return ambrel::NewString(utf8);
}

std::string State(InputField* f)
{
    return Utf8(f->m_Text) + " " + std::to_string(f->m_CaretAnchor) + ":" + std::to_string(f->m_CaretFocus);
}

KeyboardDelegate& Shell()
{
    return *KeyboardDelegate::Instance();
}

// The shell's control the keyboard types into.
const KeyboardControl& Typed(bool multiline)
{
    return multiline ? Shell().textView : Shell().textField;
}

VE::Event* Down(int32_t keyCode, char16_t character = 0, int32_t modifiers = 0)
{
    return KeyDown(keyCode, character, modifiers);
}

// ---- focus and the touch keyboard ------------------------------------------------------------------
TEST_F(InputFieldTest, FocusBeginsInTheLateUpdateAfterTheSelectAndOpensTheKeyboardWithTheValue)
{
    InputField* f = NewField("F");
    f->set_text(S("hello"));
    Journal().clear();
    system->SetSelection(f->get_gameObject());
    EXPECT_FALSE(f->get_isEditing()) << "not at once";
    EXPECT_EQ(f->m_Keyboard, nullptr);
    Frame();
    ASSERT_TRUE(f->get_isEditing());
    ASSERT_NE(f->m_Keyboard, nullptr);
    EXPECT_EQ(Utf8(f->m_Keyboard->get_text()), "hello");
    EXPECT_EQ(Utf8(f->m_PreEditText), "hello");
    EXPECT_FALSE(f->get_editCanceled());
    Frame(); // the repaint shows it
    EXPECT_TRUE(Typed(false).firstResponder);
    EXPECT_TRUE(Journal().empty()) << "opening changes nothing";

    // A second request while focused only brings a closed keyboard back.
    VE::TouchScreenKeyboard* keyboard = f->m_Keyboard;
    f->m_Text = S("stored");
    keyboard->set_active(false);
    f->Activate();
    EXPECT_EQ(f->m_Keyboard, keyboard) << "no second keyboard";
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_EQ(Utf8(keyboard->get_text()), "stored");
    EXPECT_TRUE(f->m_ActivateNextUpdate);
}

TEST_F(InputFieldTest, TheKeyboardOpensWithTheFieldsTypeCorrectionSecrecyLinesAndHiddenInputLine)
{
    struct Row
    {
        const char* what;
        InputContentType preset;
        LineMode lines;
        bool hideInput;
        int64_t keyboardType;
        int64_t autocorrection; // 0 the system's default correction, 1 none
        bool secure, hidden;
    } rows[] = {
        {"plain", InputContentType::PlainText, LineMode::OneLine, false, 0, 1, false, false},
        {"autocorrected", InputContentType::AutocorrectedText, LineMode::OneLine, false, 0, 0, false, false},
        {"hidden number", InputContentType::HiddenNumber, LineMode::OneLine, true, 4, 1, true, false},
        {"e-mail", InputContentType::EmailText, LineMode::OneLine, true, 7, 1, false, true},
        {"lines", InputContentType::AutocorrectedText, LineMode::LinesNewlineOnReturn, false, 0, 0, false, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.what);
        InputField* f = NewField(r.what);
        f->set_contentPreset(r.preset);
        f->set_lineMode(r.lines);
        f->set_hideMobileInput(r.hideInput);
        Focus(f);
        ASSERT_NE(f->m_Keyboard, nullptr);
        const bool multiline = r.lines != LineMode::OneLine;
        const KeyboardControl& c = Typed(multiline);
        EXPECT_TRUE(c.firstResponder);
        EXPECT_EQ(c.keyboardType, r.keyboardType);
        EXPECT_EQ(c.autocorrectionType, r.autocorrection);
        EXPECT_EQ(c.secure, r.secure);
        EXPECT_EQ(c.hidden, r.hidden);
        EXPECT_EQ(static_cast<KeyboardOnScreen*>(f->m_Keyboard->m_Ptr)->GetPlaceholder(), "");
        system->SetSelection(nullptr);
        EXPECT_FALSE(f->get_isEditing());
    }
}

TEST_F(InputFieldTest, KeyboardTextFlowsBackInTheLateUpdateFilteredAndCutToTheLimit)
{
    InputField* f = NewField("F");
    f->set_contentPreset(InputContentType::WholeNumber);
    f->set_characterLimit(4);
    Focus(f);
    InjectKeyboardText("12a3");
    EXPECT_EQ(Utf8(f->m_Text), "") << "nothing before the late update";
    Frame();
    EXPECT_EQ(State(f), "123 3:3");
    EXPECT_EQ(Utf8(f->m_Keyboard->get_text()), "123") << "the refused letter is taken out of the keyboard too";
    InjectKeyboardText("456");
    Frame();
    EXPECT_EQ(State(f), "1234 4:4");
    EXPECT_EQ(Utf8(f->m_Keyboard->get_text()), "1234");
    EXPECT_EQ(Journal(), (Lines{"changed:123", "changed:1234"}));
    EXPECT_EQ(Utf8(f->get_text()), "1234");
    // Nothing new, nothing raised.
    Journal().clear();
    Frame();
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(f->get_isEditing());
}

TEST_F(InputFieldTest, DoneKeepsTheTypedTextAndEndsTheEditCancelRestoresTheValue)
{
    struct Case
    {
        const char* what;
        std::function<void()> finish;
        const char* text;
        Lines events;
        bool canceled;
    } cases[] = {
        {"done", [] { InjectKeyboardDone(); }, "old!", {"ended:old!"}, false},
        {"cancel", [] { InjectKeyboardCancel(); }, "old", {"changed:old", "ended:old"}, true},
        // What the system's keyboard does when it goes by itself.
        {"closed by the system", [] { Shell().keyboardWillHide(); }, "old!", {"ended:old!"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputField* f = NewField(c.what);
        f->set_text(S("old"));
        Focus(f);
        InjectKeyboardText("!");
        Frame();
        ASSERT_EQ(Utf8(f->m_Text), "old!");
        Journal().clear();
        c.finish();
        Frame();
        EXPECT_FALSE(f->get_isEditing());
        EXPECT_EQ(Utf8(f->get_text()), c.text);
        EXPECT_EQ(Journal(), c.events);
        EXPECT_EQ(f->get_editCanceled(), c.canceled);
        EXPECT_EQ(f->m_Keyboard, nullptr);
        EXPECT_EQ(State(f).substr(State(f).size() - 3), "0:0");
        EXPECT_EQ(ImeMode(), 0);
    }
}

TEST_F(InputFieldTest, TextTypedInTheFrameTheKeyboardClosesIsKept)
{
    // Characters and Done in one frame: the keyboard is already closed when
    // the late update looks, and its last text must not be lost.
    InputField* f = NewField("F");
    Focus(f);
    InjectKeyboardText("Ada\n"); // a line break ends a one-line edit
    Frame();
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_EQ(Utf8(f->get_text()), "Ada");
    EXPECT_EQ(Journal(), (Lines{"changed:Ada", "ended:Ada"}));

    InputField* g = NewField("G");
    Focus(g);
    InjectKeyboardText("Bo");
    InjectKeyboardDone();
    Frame();
    EXPECT_EQ(Utf8(g->get_text()), "Bo");
}

TEST_F(InputFieldTest, ALineFeedFromTheKeyboardEndsASubmitOnReturnFieldAndDropsTheRest)
{
    InputField* f = NewField("F", {300, 120}, LineMode::LinesSubmitOnReturn);
    Focus(f);
    InjectKeyboardText("ab\r\ncd");
    Frame();
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_EQ(Utf8(f->get_text()), "ab");
    EXPECT_EQ(Journal(), (Lines{"changed:ab", "ended:ab"}));
    // In a newline field the line feed stays, carriage returns become line feeds.
    InputField* g = NewField("G", {300, 120}, LineMode::LinesNewlineOnReturn);
    Focus(g);
    InjectKeyboardText("ab\rcd");
    Frame();
    EXPECT_TRUE(g->get_isEditing());
    EXPECT_EQ(Utf8(g->get_text()), "ab\ncd");
}

TEST_F(InputFieldTest, DisablingAnEditingFieldEndsTheEditAndClosesItsKeyboard)
{
    InputField* f = NewField("F");
    f->set_text(S("x"));
    Focus(f);
    Journal().clear();
    uitest::LogRecorder log;
    // Typed in the frame the field goes: kept.
    InjectKeyboardText("y");
    f->get_gameObject()->SetActive(false);
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_EQ(f->m_Keyboard, nullptr);
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_EQ(Journal(), (Lines{"changed:xy", "ended:xy"}));
    EXPECT_TRUE(log.Messages().empty()) << (log.Messages().empty() ? "" : log.Messages().front());
    f->get_gameObject()->SetActive(true);
    f->set_text(S("x"));
    Focus(f);
    Journal().clear();
    f->set_enabled(false);
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_EQ(Journal(), (Lines{"ended:x"}));
    // A field that is not interactable ends without its event, yet its
    // keyboard goes all the same.
    f->set_enabled(true);
    Focus(f);
    ASSERT_TRUE(f->get_isEditing());
    Journal().clear();
    f->set_interactable(false);
    system->SetSelection(nullptr);
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(ShellKeyboardIsActive());
}

// ---- activation by click and submit ------------------------------------------------------------------
TEST_F(InputFieldTest, ALeftClickOrASubmitActivatesAndNothingActivatesABrokenField)
{
    InputField* f = NewField("F");
    auto* click = VE::New<PointerEventRecord>(system);
    click->set_pointerButton(PointerButton::Right);
    f->HandlePointerClick(click);
    EXPECT_FALSE(f->m_ActivateNextUpdate);
    click->set_pointerButton(PointerButton::Left);
    f->HandlePointerClick(click);
    EXPECT_TRUE(f->m_ActivateNextUpdate);
    Frame();
    EXPECT_TRUE(f->get_isEditing());
    EXPECT_TRUE(VE::EngineObject::op_Equality(system->get_currentSelection(), f->get_gameObject()))
        << "focusing selects the field";
    Frame();
    system->SetSelection(nullptr);

    EventDispatch::SendToTarget<ISubmitTarget>(f->get_gameObject(), system->get_sharedEventData(),
                                               EventDispatch::submitCall());
    EXPECT_TRUE(f->m_ActivateNextUpdate);
    Frame();
    EXPECT_TRUE(f->get_isEditing());
    Frame();
    // A submit while editing asks for nothing.
    EventDispatch::SendToTarget<ISubmitTarget>(f->get_gameObject(), system->get_sharedEventData(),
                                               EventDispatch::submitCall());
    EXPECT_FALSE(f->m_ActivateNextUpdate);
    system->SetSelection(nullptr);

    f->set_interactable(false);
    f->HandlePointerClick(click);
    EXPECT_FALSE(f->m_ActivateNextUpdate);
    f->set_interactable(true);
    f->get_textGraphic()->set_font(nullptr);
    f->HandlePointerClick(click);
    EXPECT_FALSE(f->m_ActivateNextUpdate) << "no font, nothing to edit with";
}

TEST_F(InputFieldTest, ThePressedLookShowsOnceThenTheFieldLooksHighlightedUntilTheEditEnds)
{
    InputField* f = NewField("F");
    auto look = [&](InteractionState s)
    {
        f->ApplyTransition(s, true);
        return f->m_FocusTransitionDone;
    };
    EXPECT_FALSE(look(InteractionState::Normal));
    EXPECT_TRUE(look(InteractionState::Pressed));
    EXPECT_EQ(selectabletest::ControlScene::Shown(f), f->get_colors().get_pressedColor());
    // After the press, any look shows as highlighted.
    for (InteractionState s : {InteractionState::Normal, InteractionState::Pressed, InteractionState::Disabled})
    {
        f->ApplyTransition(s, true);
        EXPECT_EQ(selectabletest::ControlScene::Shown(f), f->get_colors().get_highlightedColor());
    }
    Focus(f);
    system->SetSelection(nullptr);
    EXPECT_FALSE(f->m_FocusTransitionDone);
}

// ---- key events -----------------------------------------------------------------------------------
TEST_F(InputFieldTest, KeysEditInPlaceOnAPlatformWithoutTheKeyboard)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("abc def"));
    Focus(f);
    ASSERT_TRUE(f->get_isEditing());
    EXPECT_EQ(f->m_Keyboard, nullptr);
    EXPECT_EQ(State(f), "abc def 7:0") << "focusing in place selects everything";
    EXPECT_EQ(ImeMode(), 1);
    struct Step
    {
        const char* what;
        int32_t anchor, focus;
        VE::Event* key;
        const char* state;
    } steps[] = {
        {"backspace", 3, 3, Down(8), "ab def 2:2"},
        {"delete", 0, 0, Down(127), "b def 0:0"},
        {"end", 0, 0, Down(279), "b def 5:5"},
        {"home with shift", 3, 3, Down(278, 0, kShift), "b def 3:0"},
        {"ctrl+a", 2, 2, Down(97, u'a', kCtrl), "b def 5:0"},
        {"shift+ctrl+a types", 5, 5, Down(97, u'A', kCtrl | kShift), "b defA 6:6"},
        {"ctrl+left by word", 6, 6, Down(276, 0, kCtrl), "b defA 2:2"},
        {"right with shift", 2, 2, Down(275, 0, kShift), "b defA 2:3"},
        {"typed", 6, 6, Down(0, u'!'), "b defA! 7:7"},
        {"tab in one line", 7, 7, Down(0, u'\t'), "b defA! 7:7"},
        {"a control character", 7, 7, Down(0, char16_t(1)), "b defA! 7:7"},
        {"delete character", 7, 7, Down(0, char16_t(127)), "b defA! 7:7"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        f->m_CaretAnchor = s.anchor;
        f->m_CaretFocus = s.focus;
        EXPECT_EQ(f->HandleKey(s.key), EditResult::Continue);
        EXPECT_EQ(State(f), s.state);
    }
}

TEST_F(InputFieldTest, ReturnAndEscapeEndTheEditAsTheLineModeSays)
{
    EditInPlace();
    struct Row
    {
        LineMode mode;
        int32_t key;
        EditResult result;
        const char* text;
    } rows[] = {
        {LineMode::OneLine, 13, EditResult::Finish, "ab"},
        {LineMode::OneLine, 271, EditResult::Finish, "ab"},
        {LineMode::LinesSubmitOnReturn, 13, EditResult::Finish, "ab"},
        {LineMode::LinesNewlineOnReturn, 13, EditResult::Continue, "ab\n"},
        {LineMode::LinesNewlineOnReturn, 271, EditResult::Continue, "ab\n"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(int(r.mode) * 1000 + r.key);
        InputField* f = NewField("F", {300, 120}, r.mode);
        f->set_text(S("ab"));
        Focus(f);
        f->m_CaretAnchor = f->m_CaretFocus = 2;
        EXPECT_EQ(Key(f, r.key, u'\r'), r.result);
        EXPECT_EQ(Utf8(f->m_Text), r.text);
        system->SetSelection(nullptr);
    }
    // Escape through the queue: the edit ends with the value restored, and
    // the events after it wait in the queue.
    InputField* f = NewField("Esc");
    f->set_text(S("before"));
    Focus(f);
    Journal().clear();
    Keys(f, {Down(0, u'x'), Down(27), Down(0, u'y')});
    EXPECT_FALSE(f->get_isEditing());
    EXPECT_TRUE(f->get_editCanceled());
    EXPECT_EQ(Utf8(f->get_text()), "before");
    EXPECT_EQ(Journal(), (Lines{"changed:x", "changed:before", "ended:before"}));
    EXPECT_EQ(QueuedEvents(), 1);
    EXPECT_EQ(Shown(f), "before") << "the label shows the restored value";
}

TEST_F(InputFieldTest, CopyCutAndPasteGoThroughTheClipboardAndAPasswordCopiesNothing)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("secret word"));
    Focus(f);
    f->m_CaretAnchor = 0;
    f->m_CaretFocus = 6;
    Key(f, 99, u'c', kCtrl);
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "secret");
    EXPECT_EQ(std::string(GetSystemCopyBuffer().c_str()), "secret") << "the engine's copy buffer";
    Journal().clear();
    Key(f, 120, u'x', kCtrl);
    EXPECT_EQ(State(f), " word 0:0");
    EXPECT_EQ(Journal(), (Lines{"changed: word"}));
    f->m_CaretAnchor = f->m_CaretFocus = 5;
    Key(f, 118, u'v', kCtrl);
    EXPECT_EQ(State(f), " wordsecret 11:11");
    // Control characters of the clipboard are not pasted.
    SetSystemCopyBuffer("a\tb\nc");
    Key(f, 118, u'v', kCtrl);
    EXPECT_EQ(Utf8(f->m_Text), " wordsecretabc");
    // A password copies and cuts the empty string.
    f->set_inputType(InputKind::Masked);
    f->m_CaretAnchor = 0;
    f->m_CaretFocus = 5;
    Key(f, 99, u'c', kCtrl);
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "");
    SetSystemCopyBuffer("kept?");
    Key(f, 120, u'x', kCtrl);
    EXPECT_EQ(Utf8(InputField::get_clipboard()), "");
    EXPECT_EQ(Utf8(f->m_Text), "secretabc");
}

// The field pops the immediate-mode GUI's queue to its end: keys, the
// select-all command (validated or executed), and whatever else is queued.
TEST_F(InputFieldTest, TheGUIQueueDeliversKeysAndTheSelectAllCommandAndUpdatesTheLabelOnce)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("one"));
    Focus(f);
    f->m_CaretAnchor = f->m_CaretFocus = 3;
    auto* used = VE::New<UIEventData>(system);
    auto* pointer = VE::New<VE::Event>();
    pointer->set_type(VE::EventType::PointerDown);
    QueueEvents({KeyDown(0, u'!'), Command(VE::EventType::ExecuteCommand, "SelectAll"), pointer,
                 Command(VE::EventType::ValidateCommand, "Copy")});
    f->HandleUpdateSelected(used);
    EXPECT_TRUE(used->get_used());
    EXPECT_EQ(State(f), "one! 4:0");
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_EQ(Shown(f), "one!");
    QueueEvents({KeyDown(0, u'?'), Command(VE::EventType::ValidateCommand, "SelectAll")});
    f->m_CaretAnchor = f->m_CaretFocus = 4;
    f->HandleUpdateSelected(used);
    EXPECT_EQ(State(f), "one!? 5:0") << "a validated select-all selects too";
    // In a frame: the input module's update-selected event pops the queue.
    auto* module = world.Add<StandaloneInputModule>(system->get_gameObject());
    module->set_forceModuleActive(true);
    Frame(); // the event system takes the module up
    QueueEvents({KeyDown(279), KeyDown(0, u'#')});
    Frame();
    EXPECT_EQ(State(f), "one!?# 6:6");
    EXPECT_EQ(QueuedEvents(), 0);
    module->set_enabled(false);
    // A field that does not edit leaves the events alone and the record unused.
    system->SetSelection(nullptr);
    QueueEvents({KeyDown(0, u'?')});
    auto* other = VE::New<UIEventData>(system);
    f->HandleUpdateSelected(other);
    EXPECT_FALSE(other->get_used());
    EXPECT_EQ(QueuedEvents(), 1);
}

TEST_F(InputFieldTest, OnTheKeyboardPlatformKeysMoveAndDeleteButTypeNothing)
{
    InputField* f = NewField("F");
    f->set_text(S("abc"));
    Focus(f);
    f->m_CaretAnchor = f->m_CaretFocus = 3;
    Key(f, 0, u'z');
    EXPECT_EQ(Utf8(f->m_Text), "abc");
    SetSystemCopyBuffer("pasted");
    Key(f, 118, u'v', kCtrl);
    EXPECT_EQ(Utf8(f->m_Text), "abc");
    Key(f, 8);
    EXPECT_EQ(State(f), "ab 2:2");
    Key(f, 276);
    EXPECT_EQ(State(f), "ab 1:1");
}

TEST_F(InputFieldTest, UpAndDownInAMultiLineFieldKeepTheColumn)
{
    EditInPlace();
    InputField* f = NewField("F", {300, 200}, LineMode::LinesNewlineOnReturn);
    f->set_text(S("abcdef\nab\nabcdef"));
    Focus(f);
    struct Step
    {
        int32_t from;
        int32_t key; // 273 up, 274 down
        int32_t to;
    } steps[] = {
        {4, 274, 9},   // down from column 4 to the end of the short line, before its line feed
        {8, 274, 11},  // down from column 1 keeps column 1
        {11, 273, 8},  // and back up
        {8, 273, 1},   // up again
        {2, 273, 0},   // up on the first line goes to its start
        {12, 274, 16}, // down on the last line goes to the end
        {16, 273, 0},  // from the very end up goes to the start
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.from);
        f->m_CaretAnchor = f->m_CaretFocus = s.from;
        Key(f, s.key);
        EXPECT_EQ(f->m_CaretFocus, s.to);
        EXPECT_EQ(f->m_CaretAnchor, s.to);
    }
}

// ---- pointer ------------------------------------------------------------------------------------------
class InputFieldPointerTest : public InputFieldTest
{
protected:
    // A point of the text's rect in screen space (the canvas is an overlay:
    // world space is screen space).
    VE::Vector2 OnText(InputField* f, float localX, float localY)
    {
        const VE::Vector3 w = f->get_textGraphic()->get_transform()->TransformPoint(VE::Vector3{localX, localY, 0});
        return VE::Vector2{w.x, w.y};
    }
    PointerEventRecord* Pointer(VE::Vector2 screen)
    {
        auto* r = VE::New<PointerEventRecord>(system);
        r->set_pointerButton(PointerButton::Left);
        r->set_pointerPosition(screen);
        return r;
    }
    // The local x of the middle of character i of the shown text.
    float Middle(InputField* f, int32_t i)
    {
        VE::TextGenerator* g = f->get_textGraphic()->get_textGenerator();
        const VE::UICharInfo& c = InputFieldDetail::CharAt(g, i);
        const float ppu = f->get_textGraphic()->get_pixelsPerUnit();
        return (c.cursorPos.x + c.charWidth / 2.0f) / ppu;
    }
};

TEST_F(InputFieldPointerTest, APressOnAnEditingFieldPutsTheCaretAtTheNearerEdgeOfTheCharacter)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("abcdef"));
    Focus(f);
    RebuildPass();
    const float y = 10.0f; // inside the one line near the top
    struct Row
    {
        float dx; // from the middle of character 2
        int32_t index;
    } rows[] = {{-0.5f, 2}, {0.5f, 3}};
    for (const Row& r : rows)
    {
        PointerEventRecord* e = Pointer(OnText(f, Middle(f, 2) + r.dx, y));
        f->HandlePointerDown(e);
        EXPECT_EQ(State(f), "abcdef " + std::to_string(r.index) + ":" + std::to_string(r.index));
        EXPECT_TRUE(e->get_used());
    }
    // Far right of the line: after the last character.
    f->HandlePointerDown(Pointer(OnText(f, 140.0f, y)));
    EXPECT_EQ(State(f), "abcdef 6:6");
}

TEST_F(InputFieldPointerTest, ADragSelectsFromThePressAndOutsideTheTextKeepsMovingTheFocus)
{
    EditInPlace();
    InputField* f = NewField("F");
    std::string longText;
    for (int i = 0; i < 10; ++i)
        longText += "abcdefghij";
    f->set_text(S(longText.c_str()));
    Focus(f);
    RebuildPass();
    const std::string text = longText + " ";
    PointerEventRecord* e = Pointer(OnText(f, Middle(f, 1) - 0.5f, 10));
    f->HandlePointerDown(e);
    f->HandleBeginDrag(e);
    EXPECT_TRUE(f->m_DragActive);
    e->set_pointerPosition(OnText(f, Middle(f, 4) + 0.5f, 10));
    f->HandleDrag(e);
    EXPECT_EQ(State(f), text + "1:5");
    EXPECT_EQ(f->m_DragRoutine, nullptr) << "inside the text no routine runs";
    // Right of the text: the focus steps right every 0.05 s of game time,
    // beyond the shown part of the text.
    const int32_t shownEnd = f->m_DrawEnd;
    e->set_pointerPosition(OnText(f, 400.0f, 10));
    f->HandleDrag(e);
    EXPECT_TRUE(f->m_DragOutside);
    ASSERT_NE(f->m_DragRoutine, nullptr);
    const int32_t first = f->m_CaretFocus;
    EXPECT_EQ(first, shownEnd + 1) << "the end of the shown part, and one step at once";
    Frame(); // 0.02 s: not yet
    EXPECT_EQ(f->m_CaretFocus, first);
    Frame();
    Frame(); // past 0.05 s
    EXPECT_EQ(f->m_CaretFocus, first + 1);
    EXPECT_GT(f->m_DrawStart, 0) << "the window follows the focus";
    f->HandleEndDrag(e);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(f->m_DragRoutine, nullptr) << "the routine ends with the drag";
    EXPECT_EQ(f->m_CaretFocus, first + 1);
    EXPECT_EQ(f->m_CaretAnchor, 1);
    // With the keyboard open (its platform) presses only select.
    InputField::SetPlatformCode(-1);
    system->SetSelection(nullptr);
    InputField* g = NewField("G", {300, 40}, LineMode::OneLine, {0, 100});
    g->set_text(S("xyz"));
    Focus(g);
    PointerEventRecord* p = Pointer(OnText(g, 0, 10));
    g->HandleBeginDrag(p);
    g->HandleDrag(p);
    EXPECT_FALSE(g->m_DragActive);
    EXPECT_FALSE(p->get_used());
}

// ---- the caret blink ---------------------------------------------------------------------------------
TEST_F(InputFieldTest, TheCaretBlinksAtItsRateOnUnscaledTimeAndStaysOnAtRateZero)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_caretBlinkSpeed(0.0f);
    Focus(f);
    EXPECT_TRUE(f->m_CaretVisible);
    EXPECT_EQ(f->m_BlinkRoutine, nullptr) << "no routine at rate 0";
    for (int i = 0; i < 10; ++i)
        Frame(0.2);
    EXPECT_TRUE(f->m_CaretVisible);
    // Rate 2: a period of 0.5 s, shown for its first half.
    f->set_caretBlinkSpeed(2.0f);
    ASSERT_NE(f->m_BlinkRoutine, nullptr) << "a new rate while editing starts the blink";
    f->ShowCaret();
    std::string seen;
    for (int i = 0; i < 6; ++i)
    {
        Frame(0.1);
        seen += f->m_CaretVisible ? '1' : '0';
    }
    // At 0.1, 0.2: on; 0.3, 0.4: off; 0.5, 0.6: on again.
    EXPECT_EQ(seen.substr(0, 2), "11");
    EXPECT_EQ(seen.substr(2, 2), "00");
    EXPECT_EQ(seen.substr(5, 1), "1");
    system->SetSelection(nullptr);
    Frame();
    EXPECT_EQ(f->m_BlinkRoutine, nullptr) << "the routine ends with the edit";
}
} // namespace
