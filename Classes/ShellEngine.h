#pragma once
// The engine as the application controller drives it: the player entry
// points, one virtual per call, so that tests can stand in for the engine.
#include "Platform/uikit/UIKit.h"

#include <cstdint>
#include <vector>

class ShellEngine
{
public:
    virtual ~ShellEngine() = default;
    virtual void InitNoGraphics(const char* bundlePath) = 0;
    virtual void InitGraphics() = 0;
    virtual void LoadFirstScene() = 0;
    virtual void BeforeFrame() = 0;
    virtual void Frame() = 0;
    virtual void Cleanup() = 0;
    virtual void SetFocus(bool focused) = 0;
    virtual void SetPause(bool paused) = 0;
    virtual bool IsPaused() = 0;
    virtual void WillResignActive() = 0;
    virtual void DidBecomeActive() = 0;
    virtual void FinishMoviePlayback() = 0;
    virtual int GetBackgroundBehavior() = 0;
    virtual int GetDisplayLinkFrameRate() = 0;
    // At most capacity codes (2, 3 or 4); at least one.
    virtual int GetPreferredRenderingAPIs(int capacity, int* codes) = 0;
    virtual void AddLocalNotification(const uikit::UILocalNotification& notification) = 0;
    virtual void AddRemoteNotification(const uikit::PropertyDictionary& payload) = 0;
    virtual void SetDeviceToken(const std::vector<uint8_t>& token) = 0;
    virtual void SetRegistrationError(const std::string& description) = 0;
    // The sensors stop at termination.
    virtual void MotionStop() = 0;
};

// The engine's player entry points.
ShellEngine& GetPlayerShellEngine();
