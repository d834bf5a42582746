/*
 * Feeds hand-made touches through ProcessTouchEvents and checks the mouse keys, position and
 * queued events that AdvanceTouches derives from them. Send reports one changed touch together
 * with those still down, and Frame then runs one advance, so each test alternates the two. The
 * results are read from the recording host. View points become screen pixels at twice the size
 * with the y axis flipped on a 960 pixel high screen.
 */
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/TouchInput.h"
#include "tests/ios/InputTestSupport.h"

#include <cfloat>
#include <gtest/gtest.h>

using iostest::RecordingHost;

namespace
{
class MouseEmulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTouchInput();
        ResetMouseEmulation();
    }
    // The host is a fixture member, so it is still alive when the touch module shuts down here.
    void TearDown() override { ShutdownTouchInput(); }

    // One changed touch; `all` are the touches still down (this one included
    // unless it ends).
    void Send(InputTouch& t, int phase, float x, float y, std::initializer_list<InputTouch*> all)
    {
        t.view = &host.mainView;
        // A touch that begins has no earlier point, so its previous point equals the new one.
        // Otherwise the old x and y must be saved before they are overwritten below.
        t.previousX = phase == kTouchBegan ? x : t.x;
        t.previousY = phase == kTouchBegan ? y : t.y;
        t.x = x;
        t.y = y;
        t.phase = phase;
        std::vector<const InputTouch*> down(all.begin(), all.end());
        const InputTouch* changed[] = {&t};
        ProcessTouchEvents(changed, 1, down.data(), down.size());
    }
    void Frame()
    {
        // Clearing before the advance leaves only this frame's events and key changes for the
        // checks.
        host.events.clear();
        host.keyChanges.clear();
        AdvanceTouches();
    }

    RecordingHost host;
    InputTouch a{1};
    InputTouch b{2};
};

TEST_F(MouseEmulationTest, OneFingerPressesDragsAndReleasesButtonZero)
{
    Send(a, kTouchBegan, 80, 120, {&a}); // screen (160, 720)
    Frame();
    EXPECT_TRUE(host.GetKey(323));
    EXPECT_FALSE(host.GetKey(324));
    EXPECT_EQ(host.GetMousePosition().x, 160.0f);
    EXPECT_EQ(host.GetMousePosition().y, 720.0f);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].type, 2); // the move to the finger first
    EXPECT_EQ(host.events[1].type, 0);
    EXPECT_EQ(host.events[1].button, 0);
    // The mouse position counts y from the bottom and the event from the top: 960 - 720 = 240,
    // which is 120 points doubled.
    EXPECT_EQ(host.events[1].position.y, 960.0f - 720.0f); // origin top left
    EXPECT_EQ(host.events[1].pressure, 1.0f);
    EXPECT_EQ(host.events[1].clickCount, 1);

    Send(a, kTouchMoved, 90, 120, {&a});
    Frame();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].type, 3);
    EXPECT_EQ(host.events[0].button, 0);
    // Ten points of movement are 20 pixels.
    EXPECT_EQ(host.events[0].delta.x, 20.0f);

    Frame(); // stationary: nothing moves, nothing is posted
    EXPECT_TRUE(host.events.empty());

    Send(a, kTouchEnded, 90, 120, {});
    Frame();
    EXPECT_FALSE(host.GetKey(323));
    EXPECT_EQ(host.GetMousePosition().x, 180.0f); // the ended touch still counts
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].type, 1);
    // The end of a touch posts two releases: one for the button and a second at FLT_MAX with click
    // count 0.
    EXPECT_EQ(host.events[1].type, 1);
    EXPECT_EQ(host.events[1].position.x, FLT_MAX);
    EXPECT_EQ(host.events[1].position.y, FLT_MAX);
    EXPECT_EQ(host.events[1].button, 0);
    EXPECT_EQ(host.events[1].clickCount, 0);

    Frame(); // no touches: the mouse stays where it was
    EXPECT_EQ(host.GetMousePosition().x, 180.0f);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(MouseEmulationTest, TwoFingersHoldTwoButtonsAtTheirMidpoint)
{
    Send(a, kTouchBegan, 0, 0, {&a});
    Send(b, kTouchBegan, 100, 200, {&a, &b});
    Frame();
    EXPECT_TRUE(host.GetKey(323));
    EXPECT_TRUE(host.GetKey(324));
    EXPECT_FALSE(host.GetKey(325));
    // The midpoint of (0, 0) and (100, 200) is (50, 100) in points, so x is 100 and y is 960 - 200
    // = 760.
    EXPECT_EQ(host.GetMousePosition().x, 100.0f);
    EXPECT_EQ(host.GetMousePosition().y, 960.0f - 200.0f);

    Send(b, kTouchEnded, 100, 200, {&a});
    Frame();
    EXPECT_TRUE(host.GetKey(323));
    EXPECT_FALSE(host.GetKey(324));
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.back().type, 1);
    // The release of button 1 comes just before the closing one at the back.
    EXPECT_EQ(host.events[host.events.size() - 2].button, 1);
}

TEST_F(MouseEmulationTest, DoubleTapGivesClickCountTwo)
{
    a.tapCount = 1;
    Send(a, kTouchBegan, 10, 10, {&a});
    Send(a, kTouchEnded, 10, 10, {});
    // The tap began and ended before this first advance. A second one follows before the next tap
    // starts.
    Frame();
    Frame();
    InputTouch again{3};
    again.tapCount = 2;
    Send(again, kTouchBegan, 10, 10, {&again});
    Frame();
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.back().type, 0);
    EXPECT_EQ(host.events.back().clickCount, 2);
}

TEST_F(MouseEmulationTest, WithoutSimulationEventsFlowButKeysStay)
{
    host.simulateMouse = false;
    Send(a, kTouchBegan, 10, 10, {&a});
    Frame();
    // Only the keys depend on simulateMouse; the move and the press are still posted.
    EXPECT_TRUE(host.keyChanges.empty());
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[1].type, 0);
}
} // namespace
