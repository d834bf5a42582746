/*
 * Feeds made-up motion, location, heading and controller values in at the platform side and checks
 * what the game side reads. Values enter through the inject, set and connect functions;
 * ShellMotionPoll or AdvanceTouches carries polled ones over, and results come from
 * GetSensorReadings, the acceleration events or the host's keys and joysticks. The content
 * orientation set on the RecordingHost decides how axes and headings are turned. This state is
 * global, so the fixture resets much of it around each test.
 */
#include "Platform/sensors/GameControllers.h"
#include "Platform/sensors/Motion.h"
#include "Runtime/ios/GameControllerInput.h"
#include "Runtime/ios/MotionInput.h"
#include "Runtime/ios/TouchInput.h"
#include "tests/ios/InputTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

using iostest::RecordingHost;

namespace
{
// The functions under test are free functions with shared state, so SetUp stops motion, clears the
// readings, turns the gyroscope off and disconnects controllers; without that, one test's input
// would leak into the next.
class SensorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTouchInput();
        ShellMotionStop();
        SetMotionReadings(MotionReadings());
        SetGyroscopeEnabled(false, 0.0f);
        ConnectGameControllers(nullptr, 0);
    }
    void TearDown() override
    {
        ShellMotionStop();
        ConnectGameControllers(nullptr, 0);
    }
    RecordingHost host;
};

TEST_F(SensorsTest, OrientationRemaps)
{
    // Orientation 2 negates both axes, 3 turns (x, y) into (-y, x), 4 into (y, -x); 1 and the
    // unknown 0 leave them alone. So (1, 2) under 3 becomes (-2, 1).
    const struct
    {
        int orientation;
        float x, y, ox, oy;
    } cases[] = {{1, 1, 2, 1, 2}, {2, 1, 2, -1, -2}, {3, 1, 2, -2, 1}, {4, 1, 0, 0, -1}, {0, 1, 2, 1, 2}};
    for (const auto& c : cases)
    {
        float x = c.x, y = c.y;
        RemapToContentOrientation(c.orientation, x, y);
        EXPECT_EQ(x, c.ox) << c.orientation;
        EXPECT_EQ(y, c.oy) << c.orientation;
    }
    EXPECT_FLOAT_EQ(CorrectHeadingForOrientation(3, 100), 190);
    EXPECT_FLOAT_EQ(CorrectHeadingForOrientation(1, 100), 100);
    // Headings wrap at 360: orientation 4 adds 270, and 350 + 270 = 620 comes back as 260.
    EXPECT_FLOAT_EQ(CorrectHeadingForOrientation(4, 350), 260);
    EXPECT_FLOAT_EQ(CorrectHeadingForOrientation(2, 10), 190);
    // The identity as x, y, z, w. Half a turn about z makes it (0, 0, 1, 0).
    float q[4] = {0, 0, 0, 1};
    CorrectAttitudeForOrientation(2, q);
    EXPECT_FLOAT_EQ(q[2], 1);
    EXPECT_FLOAT_EQ(q[3], 0);
}

TEST_F(SensorsTest, AccelerometerAndPoll)
{
    InjectAccelerometerSample(1, 0, 0, 1.0); // not started: dropped
    AccelerationEvent events[4];
    EXPECT_EQ(GetAccelerationEvents(events, 4), 0u);
    ShellMotionStart();
    EXPECT_TRUE(ShellMotionIsAccelerometerRunning());
    EXPECT_FLOAT_EQ(ShellMotionGetAccelerometerInterval(), 1.0f / 60.0f);
    // The orientation in force when a sample arrives is the one applied to it. Both samples are
    // read after the change to 2, yet the first still shows the turn of 4: (1, 0) becomes (0, -1).
    host.SetContentOrientation(4);
    InjectAccelerometerSample(1, 0, 0, 1.0);
    host.SetContentOrientation(2);
    InjectAccelerometerSample(1, 2, 3, 1.5);
    ASSERT_EQ(GetAccelerationEvents(events, 4), 2u);
    EXPECT_EQ(events[0].x, 0.0f);
    EXPECT_EQ(events[0].y, -1.0f);
    EXPECT_EQ(events[1].x, -1.0f);
    EXPECT_EQ(events[1].y, -2.0f);
    EXPECT_EQ(events[1].z, 3.0f);

    // Without gyroscope updates the poll reports zeros and the identity.
    MotionReadings readings;
    readings.hasGyroData = true;
    readings.gyroRate[0] = 5;
    SetMotionReadings(readings);
    host.SetContentOrientation(1);
    ShellMotionPoll();
    EXPECT_EQ(GetSensorReadings().gyroRotationRate[0], 0.0f);
    EXPECT_EQ(GetSensorReadings().attitude[3], 1.0f);

    ShellMotionStop();
    SetGyroscopeEnabled(true, 0.02f);
    ShellMotionStart();
    readings.hasDeviceMotion = true;
    readings.gravity[0] = 1;
    SetMotionReadings(readings);
    host.SetContentOrientation(3);
    ShellMotionPoll();
    EXPECT_EQ(GetSensorReadings().gyroRotationRate[1], 5.0f); // (5, 0) turned to (0, 5)
    EXPECT_EQ(GetSensorReadings().gravity[1], 1.0f);
    // The identity turned by 90 degrees about z: the z part is the sine of half the angle, sin 45.
    EXPECT_FLOAT_EQ(GetSensorReadings().attitude[2], 0.70710677f);
}

TEST_F(SensorsTest, ZeroFrequencyLeavesTheAccelerometerOff)
{
    // Built after the fixture's host, and the test relies on this newer one being asked for the
    // frequency.
    struct NoAccelerometer : RecordingHost
    {
        int GetAccelerometerFrequency() override { return 0; }
    } off;
    ShellMotionStart();
    EXPECT_FALSE(ShellMotionIsAccelerometerRunning());
    // The interval is the inverse of the frequency, so a frequency of zero needs an answer of its
    // own.
    EXPECT_EQ(ShellMotionGetAccelerometerInterval(), 0.0f);
}

TEST_F(SensorsTest, LocationAndHeading)
{
    EXPECT_EQ(GetLocationStatus(), kLocationStopped);
    // Two samples in one batch, oldest first; the readings must show the last one.
    const LocationSample samples[] = {{1.0, 1, 1, 1, 1, 1}, {2.0, 48.5, 2.25, 30, 5, 6}};
    LocationDidUpdateLocations(samples, 2);
    EXPECT_EQ(GetLocationStatus(), kLocationRunning);
    EXPECT_EQ(GetSensorReadings().locationTimestamp, 2.0);
    EXPECT_EQ(GetSensorReadings().latitude, 48.5f);
    host.SetContentOrientation(3);
    // Orientation 3 adds 90 to both headings: 100 gives 190, and 350 gives 440, wrapped to 80. The
    // raw vector turns as well, so (1, 2) becomes (-2, 1).
    LocationDidUpdateHeading(HeadingSample{100, 350, 1, 2, 3, 9.0});
    EXPECT_EQ(GetHeadingStatus(), kLocationRunning);
    EXPECT_FLOAT_EQ(GetSensorReadings().magneticHeading, 190);
    EXPECT_FLOAT_EQ(GetSensorReadings().trueHeading, 80);
    EXPECT_EQ(GetSensorReadings().headingRawX, -2.0f);
    // A single failure marks both location and heading as failed.
    LocationDidFail();
    EXPECT_EQ(GetLocationStatus(), kLocationFailed);
    EXPECT_EQ(GetHeadingStatus(), kLocationFailed);
}

TEST_F(SensorsTest, ControllersReportAxesButtonsAndPause)
{
    ShellControllersInitialize();
    // Starts at a wrong value to prove that the call writes the count even when there are no
    // controllers.
    size_t count = 5;
    EXPECT_EQ(ShellControllersGetAll(&count), nullptr);
    EXPECT_EQ(count, 0u);
    // The pad at index 0 is joystick 1 to the game, so index 4 is joystick 5.
    GameController pads[5];
    pads[0].leftStickX = 0.5f;
    pads[0].leftStickY = 0.25f;
    pads[0].buttonA = {true, 1.0f};
    pads[0].leftTrigger = {true, 0.3f};
    pads[1].extendedProfile = false;
    pads[1].dpadY = 1.0f;
    pads[1].leftTrigger = {true, 1.0f}; // no triggers in the standard profile
    ConnectGameControllers(pads, 5);
    PressGameControllerPause(0);
    PressGameControllerPause(4); // a fifth controller has no pause flag
    AdvanceTouches();            // polls the controllers
    EXPECT_EQ(host.GetJoystickPosition(1, 0), 0.5f);
    // Up is positive on the pad and negative on the joystick axis. The d-pad of the second pad
    // drives the same axis with the same flip.
    EXPECT_EQ(host.GetJoystickPosition(1, 1), -0.25f);
    EXPECT_EQ(host.GetJoystickPosition(1, 14), 1.0f);
    // The trigger was pressed at 0.3, yet the axis reads 1: it follows the pressed state, not the
    // analog value.
    EXPECT_EQ(host.GetJoystickPosition(1, 10), 1.0f);
    EXPECT_EQ(host.GetJoystickPosition(2, 1), -1.0f);
    EXPECT_EQ(host.GetJoystickPosition(2, 10), 0.0f);
    const int a1 = host.KeyCodeFromName("joystick 1 button 14");
    EXPECT_TRUE(host.GetKey(a1));
    EXPECT_FALSE(host.GetKey(host.KeyCodeFromName("joystick 2 button 10")));
    // The pause shows for exactly one frame, under both names.
    EXPECT_TRUE(host.GetKey(host.KeyCodeFromName("joystick 1 button 0")));
    EXPECT_FALSE(host.GetKey(host.KeyCodeFromName("joystick 5 button 0")));
    AdvanceTouches();
    EXPECT_FALSE(host.GetKey(host.KeyCodeFromName("joystick 1 button 0")));
    EXPECT_FALSE(host.GetKey(host.KeyCodeFromName("joystick button 0")));
    PressGameControllerPause(0);
    PressGameControllerPause(0); // two presses before a poll cancel out
    AdvanceTouches();
    EXPECT_FALSE(host.GetKey(host.KeyCodeFromName("joystick 1 button 0")));
}

// The accelerometer's queue thread against the frame's clear and advance.
TEST_F(SensorsTest, AccelerationQueueAcrossThreads)
{
    ShellMotionStart();
    std::thread sensor(
        []
        {
            for (int i = 0; i < 2000; ++i)
                InjectAccelerometerSample(static_cast<float>(i), 0, 0, 1.0 + i * 0.001);
        });
    AccelerationEvent events[kMaxAccelerationEventsPerFrame];
    for (int frame = 0; frame < 200; ++frame)
    {
        // The sensor thread runs at its own pace, so the exact number of events is unknown; what
        // must hold is that the count never exceeds the buffer.
        EXPECT_LE(GetAccelerationEvents(events, kMaxAccelerationEventsPerFrame),
                  static_cast<size_t>(kMaxAccelerationEventsPerFrame));
        // Clearing in one frame out of three lets the queue build up in between, so both a growing
        // and a freshly emptied queue meet the other thread.
        if (frame % 3 == 0)
            ClearAccelerationEvents();
        AdvanceTouches();
    }
    // Joined before the last value is read, so no sample can still arrive during the check.
    sensor.join();
    float last[3];
    GetLastAcceleration(last);
    // The samples carry x from 0 to 1999, so whichever one was kept last, x is not negative.
    EXPECT_GE(last[0], 0.0f);
}
} // namespace
