/*
 * Turns made-up fingers and keys into calls on the installed handlers. A touch passes from
 * InjectTouch through the point conversion into a table of the fingers that are down; Deliver then
 * hands the changed record and the whole table to the handler, and a lifted or cancelled finger
 * leaves the table afterwards. Keys go straight to their handler, and keyboard text and buttons to
 * the callbacks kept by Keyboard.cpp. The table and the handlers are globals without a lock.
 */
#include "Platform/uikit/InputInjection.h"

#include "Platform/uikit/InputTouch.h"
#include "Platform/uikit/Keyboard.h"
#include "core/log/Assert.h"

namespace
{
// Fingers down at once; more than the touch table holds, so its own limit
// (and its message) is what a script meets.
constexpr int kMaxInjectedFingers = 160;

struct Finger
{
    int number = 0;
    InputTouch touch;
};

// The first `count` entries of `down` are in use, in no fixed order; `all` is scratch space that
// Deliver refills. Identifiers start at 1 because 0 means no touch, and cancelling the fingers
// does not restart them.
struct Injection
{
    Finger down[kMaxInjectedFingers];
    const InputTouch* all[kMaxInjectedFingers];
    int count = 0;
    uint64_t nextIdentifier = 1;
};

Injection g_Injection;
InputInjectionHandlers g_Handlers;

int FindFinger(int number)
{
    for (int i = 0; i < g_Injection.count; ++i)
        if (g_Injection.down[i].number == number)
            return i;
    return -1;
}

// `touch` must be an entry of the table, so that the changed record also appears in the full list.
void Deliver(InputTouch& touch)
{
    for (int i = 0; i < g_Injection.count; ++i)
        g_Injection.all[i] = &g_Injection.down[i].touch;
    const InputTouch* changed[] = {&touch};
    if (g_Handlers.deliverTouches != nullptr)
        g_Handlers.deliverTouches(changed, 1, g_Injection.all, static_cast<size_t>(g_Injection.count));
}

// The last entry fills the gap: removing index 0 of three leaves the former third, then the
// second. References to either entry are stale afterwards.
void Remove(int index)
{
    VELTO_ASSERT(index >= 0 && index < g_Injection.count);
    g_Injection.down[index] = g_Injection.down[g_Injection.count - 1];
    --g_Injection.count;
}
} // namespace

void SetInputInjectionHandlers(const InputInjectionHandlers& handlers)
{
    g_Handlers = handlers;
}

const InputInjectionHandlers& GetInputInjectionHandlers()
{
    return g_Handlers;
}

void DevicePointToViewPoint(int orientation, float deviceWidth, float deviceHeight, float x, float y, float& outX,
                            float& outY)
{
    switch (orientation)
    {
        case 2: // turned half way: both axes flip
            outX = deviceWidth - x;
            outY = deviceHeight - y;
            break;
        // On a 375 x 667 device the point (10, 20) becomes (20, 365) here and (647, 10) in the
        // next case.
        case 3: // the view is turned a quarter clockwise over the device
            outX = y;
            outY = deviceWidth - x;
            break;
        case 4:
            outX = deviceHeight - y;
            outY = x;
            break;
        default:
            outX = x;
            outY = y;
            break;
    }
}

bool InjectTouch(int finger, int phase, float deviceX, float deviceY, double timestamp, int tapCount)
{
    const InputView* view = g_Handlers.mainView != nullptr ? g_Handlers.mainView() : nullptr;
    const int orientation = g_Handlers.contentOrientation != nullptr ? g_Handlers.contentOrientation() : 1;
    const bool sideways = orientation == 3 || orientation == 4;
    const float viewWidth = view != nullptr ? view->width : 0.0f;
    const float viewHeight = view != nullptr ? view->height : 0.0f;
    float x, y;
    // The view's size is already turned, so a sideways one is swapped back: a 667 x 375 view means
    // a 375 x 667 device.
    DevicePointToViewPoint(orientation, sideways ? viewHeight : viewWidth, sideways ? viewWidth : viewHeight, deviceX,
                           deviceY, x, y);

    int index = FindFinger(finger);
    if (phase == kTouchBegan)
    {
        if (index >= 0 || g_Injection.count == kMaxInjectedFingers)
            return false;
        index = g_Injection.count++;
        Finger& f = g_Injection.down[index];
        f.number = finger;
        // The slot may still hold a finger lifted earlier. The previous point equals the first
        // one, so a new touch shows no movement.
        f.touch = InputTouch();
        f.touch.identifier = g_Injection.nextIdentifier++;
        f.touch.previousX = x;
        f.touch.previousY = y;
    }
    else if (index < 0)
        return false;

    InputTouch& t = g_Injection.down[index].touch;
    if (phase != kTouchBegan)
    {
        t.previousX = t.x;
        t.previousY = t.y;
    }
    t.view = view;
    t.phase = phase;
    t.timestamp = timestamp;
    t.x = x;
    t.y = y;
    t.tapCount = tapCount;
    Deliver(t);
    // Removed after delivery, so the handler still finds the lifted finger in the full list.
    if (phase == kTouchEnded || phase == kTouchCanceled)
        Remove(index);
    return true;
}

bool InjectTouchInPlace(int finger, int phase, double timestamp)
{
    const int index = FindFinger(finger);
    if (index < 0 || phase == kTouchBegan)
        return false;
    InputTouch& t = g_Injection.down[index].touch;
    t.previousX = t.x;
    t.previousY = t.y;
    t.phase = phase;
    t.timestamp = timestamp;
    Deliver(t);
    if (phase == kTouchEnded || phase == kTouchCanceled)
        Remove(index);
    return true;
}

void CancelInjectedTouches(double timestamp)
{
    while (g_Injection.count > 0)
    {
        // Working from the end lets a plain decrement remove the finger. With three down, the
        // deliveries list three, two and one touches.
        InputTouch& t = g_Injection.down[g_Injection.count - 1].touch;
        t.previousX = t.x;
        t.previousY = t.y;
        t.phase = kTouchCanceled;
        t.timestamp = timestamp;
        Deliver(t);
        --g_Injection.count;
    }
}

int GetInjectedFingerCount()
{
    return g_Injection.count;
}

bool InjectKey(const char* keyName, bool down)
{
    return g_Handlers.key != nullptr && g_Handlers.key(keyName, down);
}

void InjectKeyboardText(const char* utf8)
{
    if (const KeyboardCallbacks& k = GetKeyboardCallbacks(); k.typeText != nullptr)
        k.typeText(utf8 != nullptr ? utf8 : "");
}

void InjectKeyboardDone()
{
    if (const KeyboardCallbacks& k = GetKeyboardCallbacks(); k.done != nullptr)
        k.done();
}

void InjectKeyboardCancel()
{
    if (const KeyboardCallbacks& k = GetKeyboardCallbacks(); k.cancel != nullptr)
        k.cancel();
}
