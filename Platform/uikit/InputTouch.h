#pragma once
// The touch and view records the shell hands to touch input. Views only
// translate within the main view (no rotation of their own): the interface
// rotation is applied once, from the device screen to the main view.
#include <cstdint>

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

struct InputView
{
    // Frame in the main view's coordinates (points, origin top left); the
    // bounds are (0, 0, width, height).
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct InputTouch
{
    // Unique for the life of one finger and never reused; 0 is no touch.
    uint64_t identifier = 0;
    const InputView* view = nullptr;
    int32_t phase = kTouchBegan; // a TouchPhase
    double timestamp = 0.0;
    // Location and previous location in `view`.
    float x = 0.0f;
    float y = 0.0f;
    float previousX = 0.0f;
    float previousY = 0.0f;
    int32_t tapCount = 1;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    int32_t type = 0; // 0 direct, 1 indirect, 2 stylus
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
};

// Location of the touch (or its previous location) in another view.
inline void TouchLocationInView(const InputTouch& touch, const InputView* other, bool previous, float& outX,
                                float& outY)
{
    float x = previous ? touch.previousX : touch.x;
    float y = previous ? touch.previousY : touch.y;
    if (touch.view != nullptr && other != nullptr && touch.view != other)
    {
        x += touch.view->x - other->x;
        y += touch.view->y - other->y;
    }
    outX = x;
    outY = y;
}
