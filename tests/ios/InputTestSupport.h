/*
 * Replaces the player's input host with one that writes down what the input code does to it. A
 * RecordingHost registers itself as the host service while it lives and withdraws on destruction,
 * so tests drive the input code and then read its lists. LogRecorder sets up the shared log
 * capture to gather callback messages with a silent console.
 */
#pragma once
// A recording input host and a log recorder for the platform-layer tests.
#include "tests/support/ScopedLogCapture.h"
#include "Platform/uikit/InputTouch.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/InputHost.h"

#include <string>
#include <vector>

namespace iostest
{
class RecordingHost : public InputHost
{
public:
    RecordingHost()
    {
        // The view is half the screen size in each direction, so a coordinate left unscaled shows
        // up as a wrong number.
        mainView.width = 320.0f;
        mainView.height = 480.0f;
        SetScreenSize(640, 960);
        SetMainView(&mainView);
        Service<InputHost>::Set(this);
    }
    ~RecordingHost() override { Service<InputHost>::Set(nullptr); }

    void SetKeyState(int keyCode, bool down) override
    {
        // The base class still updates the real key state; the list adds the order and any
        // repeated changes.
        InputHost::SetKeyState(keyCode, down);
        keyChanges.push_back({keyCode, down});
    }
    bool IsForceTouchAvailable() override { return forceTouch; }
    bool GetSimulateMouseWithTouches() override { return simulateMouse; }
    // Mouse events stop here: they are stored and not passed on to the base class.
    void QueueMouseEvent(const EmulatedMouseEvent& e) override { events.push_back(e); }

    struct KeyChange
    {
        int key;
        bool down;
    };
    InputView mainView;
    bool forceTouch = false;
    bool simulateMouse = true;
    std::vector<KeyChange> keyChanges;
    std::vector<EmulatedMouseEvent> events;
};

// Input tests read the messages of the log callback.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace iostest
