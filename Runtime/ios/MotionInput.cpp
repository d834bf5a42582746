/*
 * Passes accelerometer, gyroscope, attitude, location and heading readings on to touch input,
 * turned to match the content orientation. Accelerometer samples arrive through a handler on their
 * own thread, while the other motion readings are fetched by the poll and location data comes in
 * through the delegate functions. The gyroscope settings are only stored when set and take effect
 * at the next start, with a mutex keeping the flag and its interval together.
 */
#include "Runtime/ios/MotionInput.h"

#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/TouchInput.h"

#include <cmath>
#include <mutex>

namespace
{
// Guards the two values below as a pair, so a start cannot combine a new flag with an old
// interval.
std::mutex g_GyroLock;
bool g_GyroEnabled = false;
float g_GyroInterval = 0.0f;

// Both become running with their own first update and failed together; a later update sets its
// status back to running.
int g_LocationStatus = kLocationStopped;
int g_HeadingStatus = kLocationStopped;

// Correction quaternions (x, y, z, w) of orientations 2, 3 and 4.
const float kCorrection[5][4] = {
    {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0.70710677f, -0.70710677f}, {0, 0, -0.70710677f, -0.70710677f},
};

// The accelerometer's thread.
void OnAccelerometerSample(float x, float y, float z, double timestamp)
{
    RemapToContentOrientation(GetInputHost().GetContentOrientation(), x, y);
    SetAcceleration(x, y, z, timestamp);
}
} // namespace

// Turns the vector in quarter-turn steps. For (1, 0), orientation 2 gives (-1, 0), 3 gives (0, 1)
// and 4 gives (0, -1); other codes leave it alone.
void RemapToContentOrientation(int orientation, float& x, float& y)
{
    // Copied first because x is overwritten before y is computed from it.
    const float ix = x;
    const float iy = y;
    switch (orientation)
    {
        case 2:
            x = -ix;
            y = -iy;
            break;
        case 3:
            x = -iy;
            y = ix;
            break;
        case 4:
            x = iy;
            y = -ix;
            break;
        default:
            break;
    }
}

void CorrectAttitudeForOrientation(int orientation, float q[4])
{
    // Keeps the index inside the five rows of the table; orientation 1 needs no correction.
    if (orientation < 2 || orientation > 4)
        return;
    const float* r = kCorrection[orientation];
    // The quaternion product q * r, in x, y, z, w order. It is not commutative, so swapping the
    // factors would apply the correction in the wrong frame. The copies are needed because q is
    // overwritten component by component.
    const float qx = q[0], qy = q[1], qz = q[2], qw = q[3];
    q[0] = qw * r[0] + qx * r[3] + qy * r[2] - qz * r[1];
    q[1] = qw * r[1] + qy * r[3] + qz * r[0] - qx * r[2];
    q[2] = qw * r[2] + qz * r[3] + qx * r[1] - qy * r[0];
    q[3] = qw * r[3] - qx * r[0] - qy * r[1] - qz * r[2];
}

float CorrectHeadingForOrientation(int orientation, float heading)
{
    float d = 0.0f;
    if (orientation == 2)
        d = -180.0f;
    else if (orientation == 3)
        d = -270.0f;
    else if (orientation == 4)
        d = -90.0f;
    // fmod keeps the sign of its first argument, so a full turn is added first. A heading of 10 in
    // orientation 3 becomes 10 + 360 - 270 = 100; without the added turn it would come out as
    // -260.
    return std::fmod(heading + 360.0f + d, 360.0f);
}

void ShellMotionStart()
{
    // Installed before the accelerometer is started, so the first sample already has a receiver.
    SetAccelerometerHandler(&OnAccelerometerSample);
    const bool created = MotionManagerCreate();
    bool gyroEnabled;
    float gyroInterval;
    {
        // Copied out so that the lock is not held while the motion manager is called.
        std::lock_guard<std::mutex> lock(g_GyroLock);
        gyroEnabled = g_GyroEnabled;
        gyroInterval = g_GyroInterval;
    }
    if (gyroEnabled)
        MotionManagerStartGyroAndDeviceMotion(gyroInterval);
    if (created)
    {
        const int frequency = GetInputHost().GetAccelerometerFrequency();
        // A frequency below 1 leaves the accelerometer off and also keeps zero out of the
        // division. 60 gives an interval of about 0.0167 seconds.
        if (frequency >= 1)
            MotionManagerStartAccelerometer(1.0f / static_cast<float>(frequency));
    }
}

void ShellMotionStop()
{
    MotionManagerRelease();
}

bool ShellMotionIsAccelerometerRunning()
{
    return MotionManagerIsAccelerometerActive();
}

float ShellMotionGetAccelerometerInterval()
{
    return MotionManagerGetAccelerometerInterval();
}

void SetGyroscopeEnabled(bool enabled, float updateInterval)
{
    std::lock_guard<std::mutex> lock(g_GyroLock);
    g_GyroEnabled = enabled;
    g_GyroInterval = updateInterval;
}

void ShellMotionPoll()
{
    float gyro[3] = {0, 0, 0};
    float rate[3] = {0, 0, 0};
    float user[3] = {0, 0, 0};
    float gravity[3] = {0, 0, 0};
    // The identity rotation. Readings that are absent this time are reported as zero vectors and
    // this attitude, because the setters below run on every poll.
    float attitude[4] = {0, 0, 0, 1};
    const MotionReadings r = MotionManagerGetReadings();
    if (r.hasGyroData)
        for (int i = 0; i < 3; ++i)
            gyro[i] = r.gyroRate[i];
    if (r.hasDeviceMotion)
    {
        for (int i = 0; i < 3; ++i)
        {
            rate[i] = r.rotationRate[i];
            user[i] = r.userAcceleration[i];
            gravity[i] = r.gravity[i];
        }
        for (int i = 0; i < 4; ++i)
            attitude[i] = r.attitude[i];
    }
    // Asked once, so that all the vectors and the attitude of one poll are turned by the same
    // orientation.
    const int orientation = GetInputHost().GetContentOrientation();
    RemapToContentOrientation(orientation, gyro[0], gyro[1]);
    RemapToContentOrientation(orientation, rate[0], rate[1]);
    RemapToContentOrientation(orientation, user[0], user[1]);
    RemapToContentOrientation(orientation, gravity[0], gravity[1]);
    SetGyroRotationRate(gyro[0], gyro[1], gyro[2]);
    SetDeviceMotionRotationRate(rate[0], rate[1], rate[2]);
    SetUserAcceleration(user[0], user[1], user[2]);
    SetGravity(gravity[0], gravity[1], gravity[2]);
    CorrectAttitudeForOrientation(orientation, attitude);
    SetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

void LocationDidUpdateLocations(const LocationSample* locations, int count)
{
    // An empty update leaves both the status and the last location as they were.
    if (locations == nullptr || count <= 0)
        return;
    // Only the last entry of the batch is passed on: of three locations, index 2.
    const LocationSample& l = locations[count - 1];
    g_LocationStatus = kLocationRunning;
    SetLocationData(l.timestamp, static_cast<float>(l.latitude), static_cast<float>(l.longitude),
                    static_cast<float>(l.altitude), static_cast<float>(l.horizontalAccuracy),
                    static_cast<float>(l.verticalAccuracy));
}

void LocationDidUpdateHeading(const HeadingSample& heading)
{
    g_HeadingStatus = kLocationRunning;
    const int orientation = GetInputHost().GetContentOrientation();
    float x = static_cast<float>(heading.x);
    float y = static_cast<float>(heading.y);
    // Only x and y lie in the screen plane; z is passed on unturned.
    RemapToContentOrientation(orientation, x, y);
    const float magnetic = CorrectHeadingForOrientation(orientation, static_cast<float>(heading.magneticHeading));
    const float trueHeading = CorrectHeadingForOrientation(orientation, static_cast<float>(heading.trueHeading));
    SetHeadingData(magnetic, trueHeading, x, y, static_cast<float>(heading.z), heading.timestamp);
}

void LocationDidFail()
{
    g_LocationStatus = kLocationFailed;
    g_HeadingStatus = kLocationFailed;
}

int GetLocationStatus()
{
    return g_LocationStatus;
}

int GetHeadingStatus()
{
    return g_HeadingStatus;
}
