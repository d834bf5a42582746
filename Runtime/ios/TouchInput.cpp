/*
 * Turns the shell's touch events into a per-frame list of fingers and holds the latest sensor
 * readings. ProcessTouchEvents writes into the live slots as events arrive. AdvanceTouches then
 * settles the fingers that had no event, copies the occupied slots to the published array, steps
 * the frame counter and frees the slots that ended. GetTouch, GetTouchCount and
 * GetActiveTouchCount read the published copy, so their answers change at an advance or a reset,
 * not in the middle of a frame. The acceleration queue compares the same counter to notice that a
 * new frame has begun.
 */
#include "Runtime/ios/TouchInput.h"

#include "Platform/uikit/InputTouch.h"
#include "core/base/Mutex.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/GameControllerInput.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/PlatformLayer.h"

#include <atomic>
#include <cstring>
#include <set>

namespace
{
inline bool IsEnd(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

// Slots from liveCount up are free, but free slots can also lie below it. The published array is
// packed: with slots 0 and 2 occupied, published[1] has id 2, so an index there is not a slot
// index.
struct TouchState
{
    TouchSlot live[kMaxTouchSlots];
    Touch published[kMaxTouchSlots];
    uint32_t liveCount = 0;
    uint32_t publishedCount = 0;
    // Read by the accelerometer's thread too.
    std::atomic<uint32_t> frame{1};
    bool forceTouchKnown = false;
    bool forceTouch = false;
    std::set<const InputView*> ignoredViews;
    std::set<const InputView*> mainViewViews;

    TouchState()
    {
        // Zero bytes make touchObject 0, which marks a slot free, and frameStamp 0, which is
        // earlier than the first frame, 1.
        std::memset(static_cast<void*>(live), 0, sizeof(live));
        for (int i = 0; i < kMaxTouchSlots; ++i)
        {
            live[i].touch.id = i;
            live[i].touch.phase = kTouchCanceled;
        }
    }
};

TouchState& State()
{
    static TouchState state;
    return state;
}

struct AccelerationQueue
{
    Mutex mutex;
    AccelerationEvent events[kMaxAccelerationEventsPerFrame];
    size_t count = 0;
    float last[3] = {0.0f, 0.0f, 0.0f};
    double lastTimestamp = -1.0;
    uint32_t lastFrame = 0;
};

AccelerationQueue& Acceleration()
{
    static AccelerationQueue queue;
    return queue;
}

SensorReadings& Sensors()
{
    static SensorReadings readings = []
    {
        SensorReadings r{};
        r.attitude[3] = 1.0f;
        return r;
    }();
    return readings;
}

// Starts a finger's values for its first event of a frame. The deltas go to 0 because
// ProcessOneTouch adds to them with each event. Pressure 1 of 1 is what stays when force touch is
// unavailable.
void ResetSlotForEvent(TouchSlot& slot, int32_t phase)
{
    Touch& t = slot.touch;
    t.deltaTime = 0.0f;
    t.tapCount = 0;
    t.deltaPos = Vector2f(0.0f, 0.0f);
    t.phase = phase;
    slot.pendingPhase = 0;
    t.pressure = 1.0f;
    t.maximumPossiblePressure = 1.0f;
    t.altitudeAngle = 0.0f;
    t.azimuthAngle = 0.0f;
}

bool ContainsTouch(const InputTouch* const* touches, size_t count, uint64_t identifier)
{
    for (size_t i = 0; i < count; ++i)
        if (touches[i] != nullptr && touches[i]->identifier == identifier)
            return true;
    return false;
}

// Finds or claims the finger's slot, merges the event's phase into what the frame already holds,
// then updates position, deltas and pressure. Several events of one finger in a frame thus end up
// as one Touch.
void ProcessOneTouch(TouchState& s, const InputTouch& t)
{
    // Identifier 0 marks a free slot, so a touch carrying it could not be told from an empty one.
    if (t.identifier == 0 || s.ignoredViews.count(t.view) != 0)
        return;
    const uint32_t frame = s.frame.load(std::memory_order_relaxed);

    TouchSlot* slot = nullptr;
    for (uint32_t i = 0; i < s.liveCount; ++i)
    {
        TouchSlot& candidate = s.live[i];
        if (candidate.touchObject != t.identifier)
            continue;
        // A slot whose finger has ended, or has an end pending, does not match even if the
        // identifier is the same. A second tap reusing the identifier within the frame gets its
        // own slot, and the first tap's end is still reported.
        const bool earlierFrame = candidate.frameStamp < frame && candidate.pendingPhase == 0;
        const bool thisFrame =
            candidate.frameStamp == frame && !IsEnd(candidate.touch.phase) && !IsEnd(candidate.pendingPhase);
        if (earlierFrame || thisFrame)
        {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr)
    {
        // The lowest free slot is taken, which keeps ids small and the scans up to liveCount
        // short.
        for (uint32_t i = 0; i < kMaxTouchSlots; ++i)
        {
            if (s.live[i].touchObject == 0)
            {
                slot = &s.live[i];
                slot->touchObject = t.identifier;
                if (s.liveCount < i + 1)
                    s.liveCount = i + 1;
                break;
            }
        }
        VELTO_FAIL_IF(slot == nullptr, "Out of free touches!");
    }

    const int32_t p = t.phase;
    Touch& touch = slot->touch;
    if (p == kTouchBegan)
    {
        // Set before the time difference is taken below, so a finger's first event adds 0 seconds.
        slot->lastTimestamp = t.timestamp;
        ResetSlotForEvent(*slot, p);
    }
    else if (slot->frameStamp < frame)
        ResetSlotForEvent(*slot, p);
    else if (p == kTouchMoved)
    {
        // Later events of the same frame only raise Stationary to Moved. Began followed by Moved
        // stays Began, so the start of the touch is not lost.
        if (touch.phase == kTouchStationary)
            touch.phase = kTouchMoved;
    }
    else if (IsEnd(p))
    {
        // A finger that begins and ends within one frame is published as Began now; AdvanceTouches
        // turns the pending phase into the real one a frame later. Without this the beginning
        // would go unseen.
        if (touch.phase == kTouchBegan)
            slot->pendingPhase = p;
        else
            touch.phase = p;
    }

    InputHost& host = GetInputHost();
    // Position and previous position must be measured in the same view, or their difference would
    // not be a movement.
    const InputView* reference = t.view;
    if (s.mainViewViews.count(t.view) != 0)
        reference = host.GetMainView();

    float x, y, px, py;
    TouchLocationInView(t, reference, false, x, y);
    TouchLocationInView(t, reference, true, px, py);
    touch.pos = ConvertViewPointToScreen(reference, x, y);
    touch.rawPos = Vector2f(x, y);
    const Vector2f previous = ConvertViewPointToScreen(reference, px, py);
    // Summed over the frame's events: moves of 3 and 5 pixels give a delta of 8.
    touch.deltaPos += Vector2f(touch.pos.x - previous.x, touch.pos.y - previous.y);

    if (host.SystemVersionAtLeast(8))
    {
        touch.radius = t.majorRadius;
        touch.radiusVariance = t.majorRadiusTolerance;
    }
    if (host.SystemVersionAtLeast(9))
        touch.type = t.type;
    touch.tapCount = t.tapCount;

    float d = static_cast<float>(t.timestamp - slot->lastTimestamp);
    // Written as a negation so that NaN becomes 0 too, not just time running backwards.
    if (!(d > 0.0f))
        d = 0.0f;
    touch.deltaTime += d;
    slot->lastTimestamp = t.timestamp;
    slot->frameStamp = frame;

    // The host is asked at the first touch and the answer kept until InitTouchInput clears
    // forceTouchKnown.
    if (!s.forceTouchKnown)
    {
        s.forceTouch = host.SystemVersionAtLeast(9) && host.IsForceTouchAvailable();
        s.forceTouchKnown = true;
    }
    if (s.forceTouch)
    {
        touch.pressure = t.force;
        touch.maximumPossiblePressure = t.maximumPossibleForce;
    }
    if (touch.deltaTime < 0.0f)
        touch.deltaTime = 0.0f;
    if (slot->lastTimestamp < 0.0)
        slot->lastTimestamp = 0.0;
}
} // namespace

// Scales by the view's share of the screen and flips y, as views count from the top and the screen
// from the bottom. In a 320 by 480 view on a 640 by 960 screen, the point (80, 120) is a quarter
// across and down and becomes (160, 720).
Vector2f ConvertViewPointToScreen(const InputView* view, float x, float y)
{
    InputHost& host = GetInputHost();
    const float w = static_cast<float>(host.GetScreenWidth());
    const float h = static_cast<float>(host.GetScreenHeight());
    const float bw = view != nullptr ? view->width : 0.0f;
    const float bh = view != nullptr ? view->height : 0.0f;
    // A view without area has no meaningful points; keep the result finite.
    const float fx = bw > 0.0f ? x / bw : 0.0f;
    const float fy = bh > 0.0f ? y / bh : 0.0f;
    return Vector2f(w * fx, h * (1.0f - fy));
}

void ProcessTouchEvents(const InputTouch* const* touches, size_t touchCount, const InputTouch* const* allTouches,
                        size_t allTouchCount)
{
    TouchState& s = State();
    for (size_t i = 0; i < touchCount; ++i)
        if (touches[i] != nullptr)
            ProcessOneTouch(s, *touches[i]);

    // A finger missing from the event's full set will send no end of its own, so it is canceled
    // here; the next AdvanceTouches publishes that and frees the slot. Slots already ending are
    // left to finish normally.
    for (uint32_t i = 0; i < s.liveCount; ++i)
    {
        TouchSlot& slot = s.live[i];
        if (slot.touchObject == 0 || IsEnd(slot.touch.phase) || IsEnd(slot.pendingPhase))
            continue;
        if (!ContainsTouch(allTouches, allTouchCount, slot.touchObject))
        {
            slot.touch.phase = kTouchCanceled;
            ErrorString("Stale touch detected!");
        }
    }
}

// Closes the current input frame. The order matters: settle idle slots, publish, step the counter,
// then free the ended slots.
void AdvanceTouches()
{
    TouchState& s = State();
    const uint32_t frame = s.frame.load(std::memory_order_relaxed);
    if (s.liveCount == 0)
    {
        s.publishedCount = 0;
        s.frame = frame + 1;
    }
    else
    {
        for (uint32_t i = 0; i < s.liveCount; ++i)
        {
            TouchSlot& slot = s.live[i];
            // Slots stamped with this frame already hold their final phase, and an end must not be
            // overwritten with Stationary.
            if (slot.touchObject == 0 || slot.frameStamp >= frame || IsEnd(slot.touch.phase))
                continue;
            // The frame after a tap that began and ended at once: its held end becomes the phase,
            // to be published below.
            if (IsEnd(slot.pendingPhase))
            {
                slot.touch.phase = slot.pendingPhase;
                slot.pendingPhase = 0;
            }
            else
                slot.touch.phase = kTouchStationary;
            slot.touch.deltaPos = Vector2f(0.0f, 0.0f);
            slot.frameStamp = frame;
        }
        uint32_t published = 0;
        for (uint32_t i = 0; i < s.liveCount; ++i)
            if (s.live[i].touchObject != 0)
                s.published[published++] = s.live[i].touch;
        s.publishedCount = published;
        s.frame = frame + 1;
        // Freed after the copy, so an ended finger is published once with its end phase and is
        // gone at the next advance.
        for (uint32_t i = 0; i < s.liveCount; ++i)
            if (s.live[i].touchObject != 0 && IsEnd(s.live[i].touch.phase))
                s.live[i].touchObject = 0;
    }
    // Shrinks liveCount to just past the last occupied slot. If slots 0 and 2 were in use and 2
    // was freed, it drops from 3 to 1; if 0 was freed instead, it stays 3.
    uint32_t highest = 0;
    for (uint32_t i = 0; i < s.liveCount; ++i)
        if (s.live[i].touchObject != 0)
            highest = i + 1;
    s.liveCount = highest;

    UpdateMouseFromTouches();
    ShellControllersPoll();
}

// Forgets the fingers without publishing an end for them. The frame counter is left running, and
// stamp 0 stays earlier than it.
void ResetTouches()
{
    TouchState& s = State();
    s.liveCount = 0;
    s.publishedCount = 0;
    for (int i = 0; i < kMaxTouchSlots; ++i)
    {
        TouchSlot& slot = s.live[i];
        slot.touch.id = i;
        slot.touchObject = 0;
        slot.frameStamp = 0;
        slot.touch.phase = kTouchCanceled;
        slot.pendingPhase = 0;
    }
}

void InitTouchInput()
{
    RegisterPlatformLayer();
    TouchState& s = State();
    // The counter goes back to 1 together with ResetTouches setting the stamps to 0; an old,
    // higher stamp would make a slot look already updated.
    s.frame = 1;
    s.forceTouchKnown = false;
    ResetTouches();
    ClearAccelerationEvents();
}

void ShutdownTouchInput()
{
    ResetTouches();
    ClearAccelerationEvents();
    GetInputHost().StopDeviceOrientationNotifications();
}

uint32_t GetTouchCount()
{
    return State().publishedCount;
}

// Answers false and leaves `out` untouched when the index is past the published fingers.
bool GetTouch(uint32_t index, Touch& out)
{
    TouchState& s = State();
    if (index >= s.publishedCount)
        return false;
    out = s.published[index];
    return true;
}

// Leaves out fingers published with their end phase: of three published touches with one Ended,
// GetTouchCount answers 3 and this 2.
uint32_t GetActiveTouchCount()
{
    TouchState& s = State();
    uint32_t active = 0;
    for (uint32_t i = 0; i < s.publishedCount; ++i)
        if (!IsEnd(s.published[i].phase))
            ++active;
    return active;
}

bool IsMousePresent()
{
    return false;
}

namespace
{
std::atomic<bool> gTouchSupported{true};
}

bool IsTouchSupported()
{
    return gTouchSupported.load(std::memory_order_relaxed);
}

void SetTouchSupported(bool supported)
{
    gTouchSupported.store(supported, std::memory_order_relaxed);
}

// The index is not checked, and the reference shows the live slot, which changes with the next
// event.
const TouchSlot& GetTouchSlot(int index)
{
    return State().live[index];
}

uint32_t GetLiveTouchCount()
{
    return State().liveCount;
}

uint32_t GetInputFrame()
{
    return State().frame.load(std::memory_order_relaxed);
}

// Erasing from both sets first keeps a view in at most one of them; a policy other than the two
// named ones thereby restores the default.
void SetViewTouchPolicy(const InputView* view, int policy)
{
    TouchState& s = State();
    s.ignoredViews.erase(view);
    s.mainViewViews.erase(view);
    if (policy == kTouchViewIgnored)
        s.ignoredViews.insert(view);
    else if (policy == kTouchViewMeasuredInMainView)
        s.mainViewViews.insert(view);
}

// The sets hold bare addresses, so a view going away must be dropped, or a later view at the same
// address would inherit its policy.
void DropViewTouchPolicy(const InputView* view)
{
    TouchState& s = State();
    s.ignoredViews.erase(view);
    s.mainViewViews.erase(view);
}

// Collects the events of one input frame. The first event after the counter moved discards the
// earlier frame's events, which remain readable until then.
void QueueAccelerationEvent(float x, float y, float z, double timestamp)
{
    AccelerationQueue& q = Acceleration();
    MutexAutoLock lock(q.mutex);
    const uint32_t frame = GetInputFrame();
    if (q.lastFrame != frame)
        ClearAccelerationEvents();
    // lastTimestamp survives the clearing, so the delta runs on across frames: 2.00 then 2.01
    // gives about 0.01. The very first event finds -1 and gets 0.
    const float delta = q.lastTimestamp > 0.0 ? static_cast<float>(timestamp - q.lastTimestamp) : 0.0f;
    // When the frame's queue is full the event is not stored, but it still becomes the last
    // acceleration below.
    if (q.count < kMaxAccelerationEventsPerFrame)
        q.events[q.count++] = AccelerationEvent{x, y, z, delta};
    q.last[0] = x;
    q.last[1] = y;
    q.last[2] = z;
    q.lastTimestamp = timestamp;
    q.lastFrame = frame;
}

void ClearAccelerationEvents()
{
    AccelerationQueue& q = Acceleration();
    MutexAutoLock lock(q.mutex);
    q.count = 0;
    q.last[0] = q.last[1] = q.last[2] = 0.0f;
}

// The answer can exceed what was copied: with 5 queued and a capacity of 3, three are written and
// 5 is returned.
size_t GetAccelerationEvents(AccelerationEvent* out, size_t capacity)
{
    AccelerationQueue& q = Acceleration();
    MutexAutoLock lock(q.mutex);
    for (size_t i = 0; i < q.count && i < capacity; ++i)
        out[i] = q.events[i];
    return q.count;
}

void GetLastAcceleration(float out[3])
{
    AccelerationQueue& q = Acceleration();
    MutexAutoLock lock(q.mutex);
    out[0] = q.last[0];
    out[1] = q.last[1];
    out[2] = q.last[2];
}

namespace
{
inline void Store3(float* target, float x, float y, float z)
{
    target[0] = x;
    target[1] = y;
    target[2] = z;
}
} // namespace

void StoreGyroRotationRate(float x, float y, float z)
{
    Store3(Sensors().gyroRotationRate, x, y, z);
}

void StoreDeviceMotionRotationRate(float x, float y, float z)
{
    Store3(Sensors().deviceMotionRotationRate, x, y, z);
}

void StoreGravity(float x, float y, float z)
{
    Store3(Sensors().gravity, x, y, z);
}

void StoreUserAcceleration(float x, float y, float z)
{
    Store3(Sensors().userAcceleration, x, y, z);
}

void StoreAttitude(float x, float y, float z, float w)
{
    float* a = Sensors().attitude;
    a[0] = x;
    a[1] = y;
    a[2] = z;
    a[3] = w;
}

void SetLocationData(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                     float verticalAccuracy)
{
    SensorReadings& r = Sensors();
    r.locationTimestamp = timestamp;
    r.latitude = latitude;
    r.longitude = longitude;
    r.altitude = altitude;
    r.horizontalAccuracy = horizontalAccuracy;
    r.verticalAccuracy = verticalAccuracy;
}

void SetHeadingData(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp)
{
    SensorReadings& r = Sensors();
    r.magneticHeading = magneticHeading;
    r.trueHeading = trueHeading;
    r.headingRawX = rawX;
    r.headingRawY = rawY;
    r.headingRawZ = rawZ;
    r.headingTimestamp = timestamp;
}

// Refers to the shared readings themselves, so later Store and Set calls show through it; copy it
// to keep a snapshot.
const SensorReadings& GetSensorReadings()
{
    return Sensors();
}

void UpdateJoystickAxis(int32_t joystick, int32_t axis, float value)
{
    GetInputHost().SetJoystickPosition(joystick, axis, value);
}

void UpdateKeyState(int32_t keyCode, bool down)
{
    GetInputHost().SetKeyState(keyCode, down);
}
