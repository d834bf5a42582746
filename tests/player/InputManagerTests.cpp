/*
 * Drives an InputManager through hand-stepped frames and checks the key name table, key edges,
 * axis smoothing, joystick merging and serialization. The tests feed raw state such as keys,
 * joystick positions and mouse deltas, let ProcessInput turn it into axis values, then let
 * InputEndFrame drop what belongs to a single frame. Both managers sit in the global slots and
 * time comes from a manual clock, so the axis rates are exact. The last two tests write axes out
 * and read them into a fresh manager, once in the current layout and once in an older one.
 */
#include <gtest/gtest.h>

#include "Runtime/player/InputManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

namespace
{
// An input manager and a time manager in their slots, time stepping dt.
struct Input
{
    // Being a member, the clock exists before the constructor body creates the time manager and
    // outlives the destructor body that destroys it.
    player_test::ManualClock clock;
    InputManager* input;
    TimeManager* time;
    Input()
    {
        objects_test::EnsureObjectModel();
        input = NewObject<InputManager>();
        time = NewObject<TimeManager>();
        time->ResetTime(true);
        SetManagerSlot(kInputManagerSlot, input);
        SetManagerSlot(kTimeManagerSlot, time);
        Step(0.0);
        Step(0.02);
    }
    ~Input()
    {
        DestroySingleObject(input);
        DestroySingleObject(time);
    }
    void Step(double dt)
    {
        // The clock has to move first, so that Update sees the new time.
        clock.Advance(dt);
        time->Update();
    }
    // A frame: time, axes, end of frame.
    void Frame(double dt)
    {
        Step(dt);
        input->ProcessInput();
        input->InputEndFrame();
    }
    InputAxis& Axis(int index) { return input->GetAxes()[index]; }
};
} // namespace

TEST(InputKeys, NamesAndCodes)
{
    // Joystick buttons come in blocks of 20 from 330, the first block being the one without a
    // joystick number: joystick 3 button 5 is 330 + 3 * 20 + 5 = 395, and joystick 11 button 19 is
    // 330 + 220 + 19 = 569.
    const struct
    {
        const char* name;
        int code;
    } cases[] = {{"backspace", 8}, {"a", 97},  {"0", 48},           {"world 95", 255},  {"[+]", 270},
                 {"page down", 281}, {"f15", 296}, {"undo", 322}, {"mouse 6", 329}, {"joystick button 19", 349},
                 {"joystick 3 button 5", 395}, {"joystick 11 button 19", 569}};
    for (const auto& k : cases)
    {
        EXPECT_EQ(StringToKey(k.name), k.code) << k.name;
        EXPECT_EQ(KeyToString(k.code), k.name);
    }
    EXPECT_EQ(StringToKey(""), 0);
    EXPECT_EQ(StringToKey("no such key"), 0);
    // 570 is one past the last joystick button; 37 lies inside the range but has no name.
    EXPECT_EQ(KeyToString(570), "");
    EXPECT_EQ(KeyToString(37), "");
    EXPECT_EQ(KeyToString(-1), "");
}

TEST(InputKeys, DownAndUpWithinOneFrame)
{
    Input in;
    const int a = StringToKey("a");
    // Both events arrive before the frame ends, so a tap shorter than a frame must still read as
    // held, pressed and released until InputEndFrame.
    in.input->SetKeyState(a, true);
    in.input->SetKeyState(a, false);
    EXPECT_TRUE(in.input->GetKey(a));
    EXPECT_TRUE(in.input->GetKeyDown(a));
    EXPECT_TRUE(in.input->GetKeyUp(a));
    in.input->InputEndFrame();
    EXPECT_FALSE(in.input->GetKey(a));
    EXPECT_FALSE(in.input->GetKeyDown(a));
    // Repeated states change nothing; codes out of range are ignored.
    in.input->SetKeyState(a, true);
    in.input->InputEndFrame();
    in.input->SetKeyState(a, true);
    EXPECT_FALSE(in.input->GetKeyDown(a));
    EXPECT_TRUE(in.input->GetKey(a));
    in.input->SetKeyState(570, true);
    in.input->SetKeyState(-4, true);
    // An unknown name maps to code 0, so a rejected code must not land there.
    EXPECT_FALSE(in.input->GetKey(0));
}

TEST(InputAxes, KeyAxisRisesReturnsAndSnaps)
{
    Input in;
    ASSERT_EQ(in.input->GetAxes().size(), 18u);
    const int right = StringToKey("right"), left = StringToKey("left");
    in.input->SetKeyState(right, true);
    for (int i = 0; i < 5; ++i)
        in.Frame(0.02);
    // The axis climbs 3 units per second: 5 frames * 0.02 s * 3 = 0.3, while the raw value is at 1
    // already.
    EXPECT_NEAR(in.Axis(0).GetValue(), 0.3f, 1e-4);
    EXPECT_FLOAT_EQ(in.input->GetAxisRaw("Horizontal"), 1.0f);

    in.input->SetKeyState(right, false);
    in.Frame(0.05);
    EXPECT_NEAR(in.Axis(0).GetValue(), 0.15f, 1e-4);
    // The fall is 3 per second too: 0.08 s would take off 0.24, more than the 0.15 left, so the
    // value stops at 0.
    in.Frame(0.08);
    EXPECT_EQ(in.Axis(0).GetValue(), 0.0f) << "never overshoots";

    in.input->SetKeyState(right, true);
    in.Frame(0.1);
    ASSERT_GT(in.Axis(0).GetValue(), 0.0f);
    in.input->SetKeyState(right, false);
    // Pressing the opposite key while the value is still positive puts it at exactly 0 for one
    // frame; the next frame takes it below.
    in.input->SetKeyState(left, true);
    in.Frame(0.02);
    EXPECT_EQ(in.Axis(0).GetValue(), 0.0f) << "snap";
    in.Frame(0.02);
    EXPECT_LT(in.Axis(0).GetValue(), 0.0f);
}

TEST(InputAxes, JoystickDeadZoneInversionAndMerge)
{
    Input in;
    const struct
    {
        // The first 0.19 of travel is dead and the rest is stretched to the full range: (0.595 -
        // 0.19) / (1 - 0.19) = 0.5. A stored 1.5 is clamped to 1, and vertical has its sign
        // flipped.
        float stored, horizontal, vertical;
    } cases[] = {{0.1f, 0.0f, 0.0f}, {0.595f, 0.5f, -0.5f}, {1.5f, 1.0f, -1.0f}, {-0.595f, -0.5f, 0.5f}};
    for (const auto& k : cases)
    {
        // Joystick 0 takes the largest magnitude among joysticks 1-11.
        in.input->SetJoystickPosition(2, 0, k.stored * 0.5f);
        // In the -0.595 case joystick 2 holds the greater signed number, so only a comparison of
        // magnitudes ends at -0.5.
        in.input->SetJoystickPosition(3, 0, k.stored);
        in.input->SetJoystickPosition(3, 1, k.stored);
        in.Frame(0.02);
        EXPECT_NEAR(in.Axis(9).GetValue(), k.horizontal, 1e-5) << k.stored;
        EXPECT_NEAR(in.Axis(10).GetValue(), k.vertical, 1e-5) << k.stored;
    }
    EXPECT_EQ(in.input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(in.input->GetJoystickPosition(0, 20), 0.0f);
    in.input->SetJoystickPosition(-1, 0, 5.0f);

    // The joystick axis wins when larger than the idle key axis.
    EXPECT_NEAR(in.input->GetAxisRaw("Horizontal"), -0.5f, 1e-5);
    in.input->ResetInput();
    EXPECT_EQ(in.input->GetJoystickPosition(3, 0), 0.0f);
    EXPECT_EQ(in.Axis(9).GetValue(), 0.0f);
}

TEST(InputAxes, ButtonDownMouseAxesAndEndFrame)
{
    Input in;
    in.input->SetKeyState(kMouseButtonKey, true);
    EXPECT_TRUE(in.input->GetButtonDown("Fire1"));
    EXPECT_TRUE(in.input->GetMouseButton(0));
    EXPECT_FALSE(in.input->GetButtonDown("Fire2"));
    EXPECT_FALSE(in.input->GetButtonDown("Nothing"));
    in.input->mouseDeltaX = 10.0f;
    in.input->scrollDeltaY = -2.0f;
    in.input->ProcessInput();
    // Mouse deltas are scaled by 0.1 and not smoothed over time: 10 gives 1.0 and a scroll of -2
    // gives -0.2.
    EXPECT_FLOAT_EQ(in.input->GetAxisRaw("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(in.input->GetAxisRaw("Mouse ScrollWheel"), -0.2f);
    in.input->inputString = "ab";
    in.input->InputEndFrame();
    EXPECT_FALSE(in.input->GetButtonDown("Fire1"));
    EXPECT_TRUE(in.input->GetMouseButton(0));
    EXPECT_EQ(in.input->mouseDeltaX, 0.0f);
    EXPECT_TRUE(in.input->inputString.empty());
}

TEST(InputManager, AxesRoundTripByKeyName)
{
    Input in;
    in.input->GetAxes().resize(2);
    in.Axis(1).SetName("Custom");
    in.Axis(1).positiveButton = StringToKey("joystick 3 button 5");
    in.Axis(1).gravity = 7.0f;
    in.Axis(1).invert = true;
    for (bool big : {false, true})
        for (bool trees : {false, true})
        {
            InputManager* back = NewObject<InputManager>();
            ASSERT_TRUE(player_test::RoundTrip(*in.input, *back, big, trees));
            // A new manager starts with 18 axes, so a count of 2 shows that reading replaces the
            // defaults instead of adding to them.
            ASSERT_EQ(back->GetAxes().size(), 2u);
            const InputAxis& a = back->GetAxes()[1];
            EXPECT_EQ(a.GetName(), "Custom");
            EXPECT_EQ(a.positiveButton, 395);
            EXPECT_EQ(a.gravity, 7.0f);
            EXPECT_TRUE(a.invert);
            EXPECT_EQ(back->GetAxes()[0].negativeButton, StringToKey("left"));
            DestroySingleObject(back);
        }
}

namespace
{
// A stored version-1 input manager: 15 axes, no Submit/Cancel rows.
struct VersionOneInput
{
    std::vector<InputAxis> axes;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(axes, "m_Axes");
    }
};
} // namespace

TEST(InputManager, VersionOneDataGainsSubmitAndCancel)
{
    objects_test::EnsureObjectModel();
    InputManager* source = NewObject<InputManager>();
    VersionOneInput old;
    // The first 15 default axes stand in for the old data; reading version 1 must append three
    // rows, 15 + 3 = 18.
    old.axes.assign(source->GetAxes().begin(), source->GetAxes().begin() + 15);
    InputManager* back = NewObject<InputManager>();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassInputManager, old), *back));
    ASSERT_EQ(back->GetAxes().size(), 18u);
    EXPECT_EQ(back->GetAxes()[15].GetName(), "Submit");
    EXPECT_EQ(back->GetAxes()[16].GetName(), "Submit");
    EXPECT_EQ(back->GetAxes()[17].GetName(), "Cancel");
    DestroySingleObject(source);
    DestroySingleObject(back);
}
