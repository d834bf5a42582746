/*
 * Derives mouse buttons, position and GUI mouse events from the current touches. The update first
 * writes key states, position and deltas to the input host, then posts events built by reading
 * those values back, so the writing has to come first. What was held and where the mean lay is
 * remembered between frames to detect changes. Key states cover three buttons, GUI events the
 * first two.
 */
#include "Runtime/ios/MouseEmulation.h"

#include "Runtime/ios/TouchInput.h"

#include <cfloat>

namespace
{
enum
{
    kMouseButton0Key = 323,
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventNone = 11,
};

struct MouseState
{
    uint32_t previousActiveCount = 0;
    bool previousPressed[2] = {false, false};
    Vector2f previousMean{0.0f, 0.0f};
};

MouseState g_Mouse;
} // namespace

void ResetMouseEmulation()
{
    g_Mouse = MouseState();
}

void UpdateMouseFromTouches()
{
    InputHost& host = GetInputHost();
    const uint32_t active = GetActiveTouchCount();
    bool pressed[3];
    const bool simulate = host.GetSimulateMouseWithTouches();
    for (uint32_t b = 0; b < 3; ++b)
    {
        pressed[b] = b < active;
        // Turning the simulation off skips only the key states; pressed is already filled in, so
        // GUI events are still posted.
        if (!simulate)
            continue;
        if (b < active)
            host.SetKeyState(kMouseButton0Key + static_cast<int>(b), true);
        else if (b < g_Mouse.previousActiveCount)
            host.SetKeyState(kMouseButton0Key + static_cast<int>(b), false);
    }
    g_Mouse.previousActiveCount = active;

    const uint32_t count = GetTouchCount();
    // With no touches the position stays where it was, and the division by count is avoided.
    if (count > 0)
    {
        float sumX = 0.0f;
        float sumY = 0.0f;
        Touch touch;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (GetTouch(i, touch))
            {
                sumX += touch.pos.x;
                sumY += touch.pos.y;
            }
        }
        const Vector2f mean(sumX / static_cast<float>(count), sumY / static_cast<float>(count));
        host.SetMousePosition(mean);
        host.SetMouseDelta(Vector2f(mean.x - g_Mouse.previousMean.x, mean.y - g_Mouse.previousMean.y));
        host.SetScrollDelta(Vector2f(0.0f, 0.0f));
        g_Mouse.previousMean = mean;
    }
    PostMouseEvents(pressed);
}

void PostMouseEvents(const bool pressed[3])
{
    InputHost& host = GetInputHost();
    const Vector2f delta = host.GetMouseDelta();
    const Vector2f scroll = host.GetScrollDelta();
    // Squared lengths are summed, so movement or scrolling alone has to exceed about 0.001 to
    // produce an event.
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > 0.000001f)
    {
        EmulatedMouseEvent e = MakeMouseEvent();
        e.type = kEventMouseMove;
        e.button = 0;
        // A drag needs the button held in both frames, so the frame of a press reports a move
        // followed by a button down. Button 1 takes precedence when both are held.
        if (pressed[0] && g_Mouse.previousPressed[0])
            e.type = kEventMouseDrag;
        if (pressed[1] && g_Mouse.previousPressed[1])
        {
            e.type = kEventMouseDrag;
            e.button = 1;
        }
        host.QueueMouseEvent(e);
    }
    for (int b = 0; b < 2; ++b)
    {
        if (pressed[b] != g_Mouse.previousPressed[b])
        {
            PostMouseButtonEvent(b, pressed[b]);
            // Updated after the drag tests above, which need the previous frame's state.
            g_Mouse.previousPressed[b] = pressed[b];
        }
    }
}

void PostMouseButtonEvent(int button, bool down)
{
    InputHost& host = GetInputHost();
    EmulatedMouseEvent e = MakeMouseEvent();
    e.button = button;
    e.type = down ? kEventMouseDown : kEventMouseUp;
    host.QueueMouseEvent(e);
    if (!down)
    {
        // Moves the pointer off every control, so nothing stays hovered.
        EmulatedMouseEvent away;
        away.type = kEventMouseUp;
        away.position = Vector2f(FLT_MAX, FLT_MAX);
        host.QueueMouseEvent(away);
    }
}

EmulatedMouseEvent MakeMouseEvent()
{
    InputHost& host = GetInputHost();
    EmulatedMouseEvent e;
    const Vector2f position = host.GetMousePosition();
    // Flips y from a bottom to a top origin: at screen height 1000, y = 200 becomes 800.
    e.position = Vector2f(position.x, static_cast<float>(host.GetScreenHeight()) - position.y);
    e.delta = host.GetMouseDelta();
    e.pressure = 1.0f;
    e.clickCount = 1;
    const uint32_t active = GetActiveTouchCount();
    Touch touch;
    // Takes the highest tap count among the active touches; without any it stays at 1.
    for (uint32_t i = 0; i < active; ++i)
        if (GetTouch(i, touch) && touch.tapCount > e.clickCount)
            e.clickCount = touch.tapCount;
    return e;
}
