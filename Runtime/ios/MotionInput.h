#pragma once
// The motion and location glue of the shell: it starts and polls the motion
// manager, receives its samples and the location manager's updates, and
// hands every reading to touch input. Every vector with a screen direction is
// turned into the content orientation first.
#include "Platform/sensors/Motion.h"

// (x, y) in the screen's frame -> the content orientation's frame.
void RemapToContentOrientation(int orientation, float& x, float& y);
// Attitude q followed by the content orientation's correction.
void CorrectAttitudeForOrientation(int orientation, float q[4]);
// A heading in degrees, corrected by the content orientation.
float CorrectHeadingForOrientation(int orientation, float heading);

void ShellMotionStart();
void ShellMotionStop();
void ShellMotionPoll();
bool ShellMotionIsAccelerometerRunning();
// Seconds between accelerometer samples; 0 while it is off.
float ShellMotionGetAccelerometerInterval();
// Turns gyroscope and device-motion updates on for the next start.
void SetGyroscopeEnabled(bool enabled, float updateInterval);

// Location service: statuses 0 stopped, 2 running, 3 failed.
enum
{
    kLocationStopped = 0,
    kLocationRunning = 2,
    kLocationFailed = 3,
};
// The location manager's delegate.
void LocationDidUpdateLocations(const LocationSample* locations, int count);
void LocationDidUpdateHeading(const HeadingSample& heading);
void LocationDidFail();
int GetLocationStatus();
int GetHeadingStatus();
