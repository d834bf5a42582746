#pragma once
// The fingers on the screen: a fixed table of 128 slots fed by the shell's
// touch events and advanced once per frame before the player loop, plus the
// latest sensor readings the shell pushes. Main thread only, except the
// acceleration queue, which has its own lock.
#include "Platform/uikit/InputTouch.h"
#include "core/math/Vector2.h"

#include <cstddef>
#include <cstdint>

// What scripts read of a finger, copied as one block.
struct Touch
{
    int32_t id;        // the slot index, reused by later fingers
    Vector2f pos;      // screen pixels, origin bottom left
    Vector2f rawPos;   // points in the reference view, origin top left
    Vector2f deltaPos; // screen pixels moved during the frame
    float deltaTime;   // seconds between the finger's events in the frame
    int32_t tapCount;
    int32_t phase; // TouchPhase
    int32_t type;  // 0 direct, 1 indirect, 2 stylus
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};

struct TouchSlot
{
    Touch touch;
    uint64_t touchObject; // identifier of the finger's touch; 0 when free
    uint32_t frameStamp;  // input frame of the last update
    double lastTimestamp; // seconds
    int32_t pendingPhase; // an end (3 or 4) held for the next frame, else 0
};

enum
{
    kMaxTouchSlots = 128,
    kMaxAccelerationEventsPerFrame = 120,
};

// Touch policies of a view: 0 its touches are ignored, 1 they are measured
// in the main view; anything else is the default handling.
enum TouchViewPolicy : int32_t
{
    kTouchViewIgnored = 0,
    kTouchViewMeasuredInMainView = 1,
};

struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

struct SensorReadings
{
    float gyroRotationRate[3];
    float deviceMotionRotationRate[3];
    float gravity[3];
    float userAcceleration[3];
    float attitude[4]; // x, y, z, w
    double locationTimestamp;
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
    float magneticHeading, trueHeading, headingRawX, headingRawY, headingRawZ;
    double headingTimestamp;
};

// `touches` changed in this event; `allTouches` are every touch of the event.
void ProcessTouchEvents(const InputTouch* const* touches, size_t touchCount, const InputTouch* const* allTouches,
                        size_t allTouchCount);
void AdvanceTouches();
void InitTouchInput();
void ShutdownTouchInput();
void ResetTouches();

uint32_t GetTouchCount();
bool GetTouch(uint32_t index, Touch& out);
uint32_t GetActiveTouchCount();
bool IsMousePresent();
// The device has a touch screen (true unless switched off, as tests do to
// have the mouse stand in for touches).
bool IsTouchSupported();
void SetTouchSupported(bool supported);
// The live slots (index < kMaxTouchSlots), for diagnostics and tests.
const TouchSlot& GetTouchSlot(int index);
uint32_t GetLiveTouchCount();
uint32_t GetInputFrame();

void SetViewTouchPolicy(const InputView* view, int policy);
void DropViewTouchPolicy(const InputView* view);

// Screen pixels, origin bottom left, of a point in the view's own points.
Vector2f ConvertViewPointToScreen(const InputView* view, float x, float y);

// Any thread.
void QueueAccelerationEvent(float x, float y, float z, double timestamp);
void ClearAccelerationEvents();
// Copies up to `capacity` queued events; answers how many are queued.
size_t GetAccelerationEvents(AccelerationEvent* out, size_t capacity);
void GetLastAcceleration(float out[3]);

void StoreGyroRotationRate(float x, float y, float z);
void StoreDeviceMotionRotationRate(float x, float y, float z);
void StoreGravity(float x, float y, float z);
void StoreUserAcceleration(float x, float y, float z);
void StoreAttitude(float x, float y, float z, float w);
void SetLocationData(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy);
void SetHeadingData(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp);
const SensorReadings& GetSensorReadings();

void UpdateJoystickAxis(int32_t joystick, int32_t axis, float value);
void UpdateKeyState(int32_t keyCode, bool down);
