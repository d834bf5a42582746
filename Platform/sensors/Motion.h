#pragma once
// Motion and location on this platform: there are no sensors, so the motion
// manager reads nothing unless a test or a scripted run injects readings. The
// engine's platform layer starts and polls the manager and receives its
// accelerometer samples through the handler it installs.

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

// The stand-in motion manager. Any thread.
// Creates the manager; false when it exists already.
bool MotionManagerCreate();
// Releases the manager, everything it runs and its readings.
void MotionManagerRelease();
void MotionManagerStartAccelerometer(float interval);
void MotionManagerStartGyroAndDeviceMotion(float interval);
bool MotionManagerIsAccelerometerActive();
// Seconds between accelerometer samples; 0 while it is off.
float MotionManagerGetAccelerometerInterval();
// The readings of the updates that run; an update that does not run reads
// as absent (its has* flag false).
MotionReadings MotionManagerGetReadings();

// Receives the accelerometer's samples on the sample's thread while the
// accelerometer runs.
typedef void (*AccelerometerHandler)(float x, float y, float z, double timestamp);
void SetAccelerometerHandler(AccelerometerHandler handler);

// Stand-in system side: a sample delivered as the accelerometer's queue
// would (any thread), and the readings the manager holds.
void InjectAccelerometerSample(float x, float y, float z, double timestamp);
void SetMotionReadings(const MotionReadings& readings);

// What the location manager reports to its delegate.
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
