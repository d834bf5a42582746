/*
 * Holds one process-wide motion state behind a mutex: which updates run, their intervals and the
 * last injected readings. Readings are stored whole and filtered only when polled, while
 * accelerometer samples are not stored but go straight to the installed handler. The handler
 * pointer is atomic and lives outside the locked state, so it can be swapped without the mutex.
 */
#include "Platform/sensors/Motion.h"

#include <atomic>
#include <mutex>

namespace
{
struct MotionManager
{
    bool exists = false;
    bool accelerometerRunning = false;
    bool gyroRunning = false;
    bool deviceMotionRunning = false;
    float accelerometerInterval = 0.0f;
    float gyroInterval = 0.0f;
    MotionReadings readings;
};

// The accelerometer samples arrive on another thread than the start and stop.
std::mutex g_MotionLock;
MotionManager g_Motion;
std::atomic<AccelerometerHandler> g_AccelerometerHandler{nullptr};
} // namespace

bool MotionManagerCreate()
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    const bool created = !g_Motion.exists;
    g_Motion.exists = true;
    return created;
}

void MotionManagerRelease()
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    // Assigning a fresh object clears flags, intervals and readings together; the installed
    // handler is separate and survives.
    g_Motion = MotionManager();
}

void MotionManagerStartAccelerometer(float interval)
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    g_Motion.accelerometerRunning = true;
    g_Motion.accelerometerInterval = interval;
}

void MotionManagerStartGyroAndDeviceMotion(float interval)
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    g_Motion.gyroRunning = true;
    g_Motion.deviceMotionRunning = true;
    g_Motion.gyroInterval = interval;
}

bool MotionManagerIsAccelerometerActive()
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    return g_Motion.accelerometerRunning;
}

float MotionManagerGetAccelerometerInterval()
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    return g_Motion.accelerometerRunning ? g_Motion.accelerometerInterval : 0.0f;
}

MotionReadings MotionManagerGetReadings()
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    MotionReadings r = g_Motion.readings;
    // Only the flags of the copy are masked: the numbers stay filled in, and the stored readings
    // reappear once the update runs.
    r.hasGyroData = g_Motion.exists && g_Motion.gyroRunning && r.hasGyroData;
    r.hasDeviceMotion = g_Motion.exists && g_Motion.deviceMotionRunning && r.hasDeviceMotion;
    return r;
}

void SetAccelerometerHandler(AccelerometerHandler handler)
{
    g_AccelerometerHandler.store(handler, std::memory_order_release);
}

void InjectAccelerometerSample(float x, float y, float z, double timestamp)
{
    {
        // The lock ends before the handler is called, since the mutex is not recursive and a
        // handler calling back into the manager would deadlock. A handler may therefore still run
        // just after a release.
        std::lock_guard<std::mutex> lock(g_MotionLock);
        if (!g_Motion.accelerometerRunning)
            return;
    }
    if (AccelerometerHandler handler = g_AccelerometerHandler.load(std::memory_order_acquire))
        handler(x, y, z, timestamp);
}

void SetMotionReadings(const MotionReadings& readings)
{
    std::lock_guard<std::mutex> lock(g_MotionLock);
    g_Motion.readings = readings;
}
