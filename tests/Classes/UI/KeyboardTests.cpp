/*
 * Drives the on-screen keyboard through the shell functions: an edit is created, shown, fed
 * injected text or a cancel, and then its text and state are read back. The delegate is a single
 * object shared by all the tests, so the fixture sets its hooks before each one and closes the
 * edit afterwards. Layout is checked against a 320 x 480 main view, either with a simulated
 * keyboard or with keyboard frames passed in by hand.
 */
#include "Classes/UI/Keyboard.h"
#include "Platform/uikit/InputInjection.h"
#include "Runtime/ios/ShellFunctions.h"
#include "tests/ios/InputTestSupport.h"

#include <gtest/gtest.h>

using iostest::RecordingHost;

namespace
{
// The delegate takes the DPI as a plain function, so the value a test wants to vary lives in a
// global.
float g_Dpi = 326.0f;
float TestDpi()
{
    return g_Dpi;
}

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        k = KeyboardDelegate::Instance();
        k->screenDPI = &TestDpi;
        // With the simulated keyboard, showing an edit is enough to lay it out, and no frame event
        // is needed.
        k->simulateSystemKeyboard = true;
        // The hidden-input setting outlives a single edit, so it is reset here and again in
        // TearDown.
        ShellKeyboardSetInputHidden(false);
    }
    void TearDown() override
    {
        ShellKeyboardHide();
        ShellKeyboardSetInputHidden(false);
    }
    RecordingHost host; // main view 320 x 480
    KeyboardDelegate* k = nullptr;
};

TEST_F(KeyboardTest, OneLineEditTypedAndDone)
{
    // The third argument picks the control: false edits in the one-line field, true in the text
    // view. A null initial text reads back as empty.
    ShellKeyboardCreate(0, 1, false, false, 0, nullptr, "name");
    EXPECT_TRUE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_EQ(ShellKeyboardGetText(), "");
    EXPECT_EQ(k->textField.placeholder, "name");
    // The autocorrection argument is not passed through as it is: 1 becomes type 0 here, and 0
    // becomes type 1 in the cancel test.
    EXPECT_EQ(k->textField.autocorrectionType, 0);
    ShellKeyboardShow();
    EXPECT_TRUE(k->textField.firstResponder);
    // The stand-in keyboard sits along the bottom; the field's toolbar above it.
    const KeyboardRect area = k->queryArea();
    // 480 less a 216 high keyboard and a 48 high toolbar puts the top at 216, and the area reaches
    // down to the bottom edge.
    EXPECT_EQ(area.y, 480.0 - 216.0 - 48.0);
    EXPECT_EQ(area.height, 216.0 + 48.0);
    EXPECT_EQ(k->fieldToolbar.frame.width, 320.0);
    EXPECT_EQ(k->textField.frame.width, 320.0 - 54.0 - 100.0);
    InjectKeyboardText("Ada");
    EXPECT_EQ(ShellKeyboardGetText(), "Ada");
    // In a one-line edit the newline finishes it, and the rest of the same injected string is
    // dropped.
    InjectKeyboardText("\nignored");
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "Ada");
    EXPECT_EQ(k->queryArea().height, 0.0);
}

TEST_F(KeyboardTest, CancelGivesBackTheInitialText)
{
    ShellKeyboardCreate(1, 0, true, true, 1, "start", "");
    EXPECT_EQ(k->textView.autocorrectionType, 1);
    EXPECT_EQ(k->textView.keyboardAppearance, 1);
    EXPECT_TRUE(k->textView.secure);
    ShellKeyboardShow();
    // In the text view a newline is ordinary text and does not end the edit.
    InjectKeyboardText(" more\nlines");
    EXPECT_EQ(ShellKeyboardGetText(), "start more\nlines");
    InjectKeyboardCancel();
    EXPECT_TRUE(ShellKeyboardIsDone());
    EXPECT_TRUE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "start");
    // A new edit starts clean.
    ShellKeyboardCreate(0, 0, false, false, 0, "x", "");
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    EXPECT_EQ(ShellKeyboardGetText(), "x");
}

TEST_F(KeyboardTest, KeyboardTypeAboveTheTableIsClamped)
{
    const struct
    {
        unsigned engineType;
        // Types 0 to 7 map to themselves and anything larger becomes 7. The last case would be -1
        // if it were read as signed, and it must still end at 7.
        int64_t systemType;
    } cases[] = {{0, 0}, {4, 4}, {7, 7}, {8, 7}, {1000, 7}, {0xFFFFFFFFu, 7}};
    for (const auto& c : cases)
    {
        ShellKeyboardCreate(c.engineType, 0, false, false, 0, "", "");
        EXPECT_EQ(k->textField.keyboardType, c.systemType) << c.engineType;
    }
}

TEST_F(KeyboardTest, HiddenInputDependsOnTheKeyboardType)
{
    // Set before the edit exists, so it has to be remembered and applied when the edit is shown.
    ShellKeyboardSetInputHidden(true);
    ShellKeyboardCreate(4, 0, false, false, 0, "", ""); // number pad keeps its field
    ShellKeyboardShow();
    EXPECT_FALSE(k->fieldToolbar.hidden);
    EXPECT_FALSE(k->textField.hidden);
    EXPECT_EQ(k->textField.returnKeyType, 0);
    ShellKeyboardHide();

    ShellKeyboardCreate(0, 0, false, false, 0, "", "");
    ShellKeyboardShow();
    EXPECT_TRUE(k->fieldToolbar.hidden);
    EXPECT_TRUE(k->textField.hidden);
    // The return key type follows the hidden field: 9 while it is hidden, 0 once it is visible.
    EXPECT_EQ(k->textField.returnKeyType, 9);
    ShellKeyboardSetInputHidden(false); // while open: applies at once
    EXPECT_FALSE(k->fieldToolbar.hidden);
    EXPECT_EQ(k->textField.returnKeyType, 0);
}

TEST_F(KeyboardTest, FrameChangesRotationAndDpi)
{
    k->simulateSystemKeyboard = false;
    const struct
    {
        float dpi;
        double height;
    } sizes[] = {{326, 75}, {163, 100}, {264, 100}, {-1, 100}};
    for (const auto& s : sizes)
    {
        g_Dpi = s.dpi;
        ShellKeyboardCreate(0, 0, true, false, 0, "", "");
        ShellKeyboardShow();
        k->keyboardDidShow(KeyboardRect{0, 264, 320, 216});
        EXPECT_EQ(k->textView.frame.height, s.height) << s.dpi;
        // The keyboard's top at 264 less the 48 high toolbar gives 216, whatever the DPI.
        EXPECT_EQ(k->textView.frame.y, 264.0 - 48.0);
        ShellKeyboardHide();
    }
    ShellKeyboardCreate(0, 0, false, false, 0, "", "");
    ShellKeyboardShow();
    k->keyboardDidShow(KeyboardRect{0, 264, 320, 216});
    EXPECT_GT(k->queryArea().height, 0.0);
    k->keyboardDidChangeFrame(KeyboardRect{0, 480, 320, 216}); // top at the bottom edge: hiding
    EXPECT_TRUE(k->fieldToolbar.hidden);
    EXPECT_EQ(k->queryArea().height, 0.0);

    k->keyboardDidShow(KeyboardRect{0, 264, 320, 216});
    // Rotation takes the toolbar out of the main view and then puts it back with the focus
    // restored, without ending the edit.
    KeyboardDelegate::StartReorientation();
    EXPECT_FALSE(k->fieldToolbar.inMainView);
    KeyboardDelegate::FinishReorientation();
    EXPECT_TRUE(k->fieldToolbar.inMainView);
    EXPECT_TRUE(k->textField.firstResponder);
    EXPECT_FALSE(ShellKeyboardIsDone());
}

TEST_F(KeyboardTest, OnlyOneInstance)
{
    iostest::LogRecorder log;
    KeyboardDelegate::Initialize(); // one exists already
    // The repeated call is reported with one message and keeps the existing object, so pointers
    // already held stay valid.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("[KeyboardDelegate Initialize] called after creating keyboard"),
              std::string::npos);
    EXPECT_EQ(KeyboardDelegate::Instance(), k);
}
} // namespace
