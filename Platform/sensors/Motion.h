#pragma once
// Motion and location on this platform: there are no sensors, so the per-frame
// poll reports zero rates and accelerations and the identity attitude unless a
// test or a scripted run injects readings. Every vector with a screen
// direction is turned into the content orientation first.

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

// Stand-in motion manager: a sample delivered as the accelerometer's queue
// would (any thread), and the readings the poll finds.
void InjectAccelerometerSample(float x, float y, float z, double timestamp);
struct MotionReadings
{
    bool hasGyroData = false;
    float gyroRate[3] = {0, 0, 0};
    bool hasDeviceMotion = false;
    float attitude[4] = {0, 0, 0, 1};
    float rotationRate[3] = {0, 0, 0};
    float userAcceleration[3] = {0, 0, 0};
    float gravity[3] = {0, 0, 0};
};
void SetMotionReadings(const MotionReadings& readings);
// Turns gyroscope and device-motion updates on for the next start.
void SetGyroscopeEnabled(bool enabled, float updateInterval);

// Location service: statuses 0 stopped, 2 running, 3 failed.
enum
{
    kLocationStopped = 0,
    kLocationRunning = 2,
    kLocationFailed = 3,
};
struct LocationSample
{
    double timestamp; // seconds since 1970
    double latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct HeadingSample
{
    double magneticHeading, trueHeading, x, y, z;
    double timestamp;
};
void LocationDidUpdateLocations(const LocationSample* locations, int count);
void LocationDidUpdateHeading(const HeadingSample& heading);
void LocationDidFail();
int GetLocationStatus();
int GetHeadingStatus();
