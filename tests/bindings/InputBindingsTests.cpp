// Input and TouchScreenKeyboard through their managed classes: the argument
// checks and their messages, key and axis reads, touches from the platform
// table, and a keyboard that answers quietly once disposed.
#include "Classes/UI/Keyboard.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Objects.h"
#include "tests/bindings/BindingTestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
using apitest::Text;

using bindingtest::ExceptionMessage;

// Every test here works on one InputManager, the one the manager slot holds, because the managed
// calls read the same object. It outlives a test, so SetUp has to wipe what the last test left in
// it.
class InputBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        apitest::StartEngineApi();
        bindingtest::StartObjectModel();
    }
    void SetUp() override
    {
        input = static_cast<InputManager*>(GetGlobalManagerPointer(kInputManagerSlot));
        // Only the first test to find the slot empty creates and installs a manager; later tests
        // reuse it. Code that already cached the pointer therefore stays in step with this
        // fixture.
        if (input == nullptr)
        {
            input = NewObject<InputManager>();
            input->Reset();
            SetManagerSlot(kInputManagerSlot, input);
        }
        // Key states and axis definitions are cleared separately. A key left down or an axis left
        // in the list would change what the next test reads.
        input->ResetInput();
        input->GetAxes().clear();
    }
    InputManager* input = nullptr;
};

TEST_F(InputBindings, KeyAndButtonArgumentsAreChecked)
{
    // An empty message means the call has to return without throwing, so accepted and refused
    // arguments share one table.
    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The rows pin the edges of each range. Keys 0 to 569 are accepted while -1 and 570 are
    // refused; mouse button 6 is accepted while -1 and 7 are refused. Touch index 0 is refused as
    // well, since no finger is down.
    const Case cases[] = {
        {[] { VE::Input::GetKey(570); }, "ArgumentException: Invalid KeyCode enum."},
        {[] { VE::Input::GetKey(-1); }, "ArgumentException: Invalid KeyCode enum."},
        {[] { VE::Input::GetKeyDown(570); }, "ArgumentException: Invalid KeyCode enum."},
        {[] { VE::Input::GetMouseButton(7); }, "ArgumentException: Invalid mouse button index."},
        {[] { VE::Input::GetMouseButton(-1); }, "ArgumentException: Invalid mouse button index."},
        {[] { VE::Input::GetMouseButtonDown(7); }, "ArgumentException: Invalid mouse button index."},
        {[] { VE::Input::GetMouseButtonUp(-1); }, "ArgumentException: Invalid mouse button index."},
        {[] { VE::Input::GetTouch(0); }, "ArgumentException: Index out of bounds."},
        {[] { VE::Input::GetTouch(-1); }, "ArgumentException: Index out of bounds."},
        {[] { VE::Input::GetKey(0); }, ""},
        {[] { VE::Input::GetKey(569); }, ""},
        {[] { VE::Input::GetMouseButton(6); }, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExceptionMessage(c.call), c.message);
    // Key 0 passes the range check and simply reads as not held.
    EXPECT_FALSE(VE::Input::GetKey(0));
}

TEST_F(InputBindings, KeysMouseAndAxesReadTheInputManager)
{
    // Pressed and released within the frame: held, down and up all read true.
    input->SetKeyState(32, true);
    input->SetKeyState(32, false);
    EXPECT_TRUE(VE::Input::GetKey(32));
    EXPECT_TRUE(VE::Input::GetKeyDown(32));
    EXPECT_TRUE(input->GetKeyUp(32));

    // Mouse button n is kept as key kMouseButtonKey + n, so button 0 and key 323 must read the
    // same state. The equality would also hold if both were false; the GetMouseButtonDown check
    // below proves that the press arrived.
    input->SetKeyState(kMouseButtonKey + 0, true);
    EXPECT_EQ(VE::Input::GetMouseButton(0), VE::Input::GetKey(323));
    EXPECT_TRUE(VE::Input::GetMouseButtonDown(0));
    EXPECT_FALSE(VE::Input::GetMouseButtonUp(0));
    // Button 2 is released within the frame and reports up, while button 0 is still held and does
    // not.
    input->SetKeyState(kMouseButtonKey + 2, true);
    input->SetKeyState(kMouseButtonKey + 2, false);
    EXPECT_TRUE(VE::Input::GetMouseButtonUp(2));

    // Two axes share one name, and a read has to pick one value. With 0.4 and -0.7 the answer is
    // -0.7, neither the first match nor the sum of -0.3.
    InputAxis a, b, button;
    a.SetName("Horizontal");
    a.rawValue = 0.4f;
    b.SetName("Horizontal");
    b.rawValue = -0.7f;
    button.SetName("Submit");
    button.positiveButton = 13;
    input->GetAxes() = {a, b, button};
    EXPECT_FLOAT_EQ(VE::Input::GetAxisRaw(ambrel::NewString("Horizontal")), -0.7f);
    // A name that no axis has reads as 0 and throws nothing.
    EXPECT_EQ(VE::Input::GetAxisRaw(ambrel::NewString("Vertical")), 0.0f);
    // A button is looked up by axis name and follows the key in positiveButton. It reads false
    // here and true only after key 13 goes down.
    EXPECT_FALSE(VE::Input::GetButtonDown(ambrel::NewString("Submit")));
    input->SetKeyState(13, true);
    EXPECT_TRUE(VE::Input::GetButtonDown(ambrel::NewString("Submit")));

    input->mousePositionX = 12.0f;
    input->mousePositionY = 34.0f;
    input->scrollDeltaY = -1.5f;
    // The manager stores just x and y for the mouse, so the managed vector has to get its z filled
    // with 0.
    const VE::Vector3 mouse = VE::Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 12.0f);
    EXPECT_EQ(mouse.y, 34.0f);
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(VE::Input::get_mouseScrollDelta().y, -1.5f);
    // Having a mouse position does not make a mouse count as present.
    EXPECT_FALSE(VE::Input::get_mousePresent());

    VE::Input::set_imeCompositionMode(VE::IMECompositionMode::On);
    // The managed enum value crosses as a plain integer, so On has to stay 1 on both sides.
    EXPECT_EQ(input->imeCompositionMode, 1);
    VE::Input::set_compositionCursorPos(VE::Vector2{5, 6});
    EXPECT_EQ(input->compositionCursorY, 6.0f);
    input->compositionString = "ka";
    EXPECT_EQ(Text(VE::Input::get_compositionString()), "ka");
}

// A platform touch goes in through ProcessTouchEvents, AdvanceTouches starts the frame in which it
// is seen, and the managed calls then read it. The test checks the empty table first, then one
// finger.
TEST_F(InputBindings, TouchesComeFromThePlatformTable)
{
    InitTouchInput();
    ResetMouseEmulation();
    InputHost host;
    InputView view;
    view.width = 320.0f;
    view.height = 480.0f;
    host.SetScreenSize(640, 960);
    host.SetMainView(&view);
    // The service is handed the address of a local object. That is why the test ends by setting
    // the service back to null, before host goes out of scope.
    Service<InputHost>::Set(&host);

    EXPECT_TRUE(VE::Input::get_touchSupported());
    EXPECT_EQ(VE::Input::get_touchCount(), 0);
    // With no fingers down the result is an empty array and not null, so scripts can loop over it
    // directly.
    ambrel::ArrayOf<VE::Touch>* none = VE::Input::get_touches();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->length, 0u);

    InputTouch finger{};
    finger.identifier = 77;
    finger.view = &view;
    finger.phase = kTouchBegan;
    // The previous position equals the current one, so the finger arrives without any movement.
    finger.x = finger.previousX = 10.0f;
    finger.y = finger.previousY = 20.0f;
    finger.tapCount = 2;
    const InputTouch* changed[] = {&finger};
    ProcessTouchEvents(changed, 1, changed, 1);
    // The count is read after this call, because events handed to ProcessTouchEvents are looked at
    // frame by frame.
    AdvanceTouches();

    ASSERT_EQ(VE::Input::get_touchCount(), 1);
    const VE::Touch touch = VE::Input::GetTouch(0);
    // Unqualified Touch is the native record, while VE::Touch is the managed one. The comparison
    // covers only the size of the managed struct, so the native record may be longer, but its
    // leading fields must keep the same order and layout.
    Touch native{};
    ASSERT_TRUE(GetTouch(0, native));
    EXPECT_EQ(std::memcmp(&touch, &native, sizeof touch), 0) << "the record's first 68 bytes, unchanged";
    EXPECT_EQ(touch.get_phase(), VE::TouchPhase::Began);
    EXPECT_EQ(touch.m_TapCount, 2);
    // One finger is down, so index 1, equal to the count, is the first one refused.
    EXPECT_EQ(ExceptionMessage([] { VE::Input::GetTouch(1); }), "ArgumentException: Index out of bounds.");
    ambrel::ArrayOf<VE::Touch>* touches = VE::Input::get_touches();
    ASSERT_EQ(touches->length, 1u);
    EXPECT_EQ((*touches)[0].get_fingerId(), touch.get_fingerId());

    Service<InputHost>::Set(nullptr);
    ShutdownTouchInput();
}

// The frame's list keeps a lifted finger for the frame it ends in, where the
// public count leaves it out; touch support is the platform layer's setting.
TEST_F(InputBindings, TheFrameListKeepsALiftedFingerForItsFrame)
{
    InitTouchInput();
    ResetMouseEmulation();
    InputHost host;
    InputView view;
    view.width = 320.0f;
    view.height = 480.0f;
    host.SetScreenSize(640, 960);
    host.SetMainView(&view);
    Service<InputHost>::Set(&host);
    InputTouch a{}, b{};
    for (InputTouch* t : {&a, &b})
    {
        t->view = &view;
        t->phase = kTouchBegan;
    }
    // Different identifiers keep the two fingers apart; everything else about them is the same.
    a.identifier = 1;
    b.identifier = 2;
    const InputTouch* both[] = {&a, &b};
    ProcessTouchEvents(both, 2, both, 2);
    AdvanceTouches();

    // One row is one frame, and the rows run in order, each building on the touches the row before
    // left. The first row does not advance, because AdvanceTouches has already run for the two new
    // fingers.
    struct Step
    {
        const char* name;
        bool advance;      // a frame passes first
        InputTouch* lifts; // null: no event in it
        // The public count and the length of the frame's list. They differ exactly in the rows
        // where a finger lifts: 1 against 2 for the first, 0 against 1 for the last.
        int32_t count, frameCount;
        std::vector<VE::TouchPhase> phases; // of the frame's list, in order
    } steps[] = {
        {"both down", false, nullptr, 2, 2, {VE::TouchPhase::Began, VE::TouchPhase::Began}},
        {"the first lifts", true, &a, 1, 2, {VE::TouchPhase::Ended, VE::TouchPhase::Stationary}},
        {"it is gone", true, nullptr, 1, 1, {VE::TouchPhase::Stationary}},
        {"the last lifts", true, &b, 0, 1, {VE::TouchPhase::Ended}},
        {"none", true, nullptr, 0, 0, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The event goes in before the frame advances, so the lift shows in the frame that starts
        // next. When a lifts, the list reads Ended for a and Stationary for b, which had no event;
        // one frame later a is gone.
        if (step.lifts != nullptr)
        {
            // The phase is written into the struct that both also points to. Finger a stays in
            // that list with its ended phase and must not come back: when b lifts, the frame's
            // list still has one entry.
            step.lifts->phase = kTouchEnded;
            const InputTouch* lifted[] = {step.lifts};
            ProcessTouchEvents(lifted, 1, both, 2);
        }
        if (step.advance)
            AdvanceTouches();
        EXPECT_EQ(VE::Input::get_touchCount(), step.count);
        // This has to stop the test on failure, because the loop below uses the expected count to
        // index both the frame's list and step.phases.
        ASSERT_EQ(VE::Input::get_frameTouchCount(), step.frameCount);
        for (int32_t i = 0; i < step.frameCount; ++i)
            EXPECT_EQ(VE::Input::GetFrameTouch(i).get_phase(), step.phases[static_cast<size_t>(i)]) << i;
        // The first index past the end must be refused in every row, including the last, where the
        // list is empty and that index is 0.
        const int32_t past = step.frameCount;
        EXPECT_EQ(ExceptionMessage([past] { VE::Input::GetFrameTouch(past); }),
                  "ArgumentException: Index out of bounds.");
        EXPECT_EQ(ExceptionMessage([] { VE::Input::GetFrameTouch(-1); }), "ArgumentException: Index out of bounds.");
    }

    // True comes last so that touch support is left switched on, which the previous test expects
    // if it runs later.
    for (bool supported : {false, true})
    {
        SetTouchSupported(supported);
        EXPECT_EQ(VE::Input::get_touchSupported(), supported);
    }
    Service<InputHost>::Set(nullptr);
    ShutdownTouchInput();
}

TEST_F(InputBindings, KeyboardOpensWithDefaultsAndAnswersQuietlyOnceDisposed)
{
    // The arguments left out take their defaults, which the next checks read back from the native
    // side: an empty placeholder, type 0 and a text field that is not secure.
    VE::TouchScreenKeyboard* keyboard =
        VE::TouchScreenKeyboard::Open(ambrel::NewString("hello"), VE::TouchScreenKeyboardType::Default, true, false);
    ASSERT_NE(keyboard->m_Ptr, nullptr);
    auto* native = static_cast<KeyboardOnScreen*>(keyboard->m_Ptr);
    EXPECT_EQ(native->GetPlaceholder(), "");
    EXPECT_EQ(native->GetKeyboardType(), 0u);
    // The secure flag is read from the shared delegate's text field, not from the keyboard object.
    EXPECT_FALSE(KeyboardDelegate::Instance()->textField.secure);
    EXPECT_EQ(Text(keyboard->get_text()), "hello");
    keyboard->set_text(ambrel::NewString("changed"));
    EXPECT_EQ(Text(keyboard->get_text()), "changed");
    keyboard->set_active(true);
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    VE::TouchScreenKeyboard::set_hideInput(false);

    // Destroy clears m_Ptr, and from then on each call has to cope with null: reads give an empty
    // text or false, writes are dropped, and a second Destroy does nothing.
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(Text(keyboard->get_text()), "");
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    keyboard->set_text(ambrel::NewString("ignored"));
    // Without a native keyboard this request is lost, so get_active stays false.
    keyboard->set_active(true);
    EXPECT_FALSE(keyboard->get_active());
    keyboard->Destroy();

    EXPECT_TRUE(VE::TouchScreenKeyboard::get_isSupported());
    for (int platform : {8, 11, 21, 22, 23, 26, 30})
        EXPECT_TRUE(VE::TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
    // These include direct neighbours of supported numbers: 20 and 24 are refused while 21 to 23
    // are accepted, so the check cannot be a simple lower bound.
    for (int platform : {0, 18, 19, 20, 24, 31})
        EXPECT_FALSE(VE::TouchScreenKeyboard::IsSupportedOn(platform)) << platform;
}
} // namespace
