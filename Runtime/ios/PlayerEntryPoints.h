#pragma once
// The flat functions through which the shell drives the engine: start-up
// stages, one frame, shutdown, focus and pause, rendering-API and screen
// queries, input forwarding and received notifications. Main thread only.
// A start-up failure prints its reason and ends the process with code 1; a
// quit asked for by a script ends it with code 0 after the clean-up.
#include "Platform/uikit/UIKit.h"
#include "core/base/Service.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- start-up, frame and shutdown ----------------------------------------------
void EngineInitRuntime(int argc, char** argv);
// The data folder is "Data" in the bundle unless one was given.
void EngineInitNoGraphics(const char* bundlePath);
void EngineInitGraphics();
void EngineLoadFirstScene();
void EngineFrame();
void EngineCleanup();
void EngineBeforeFrame();

// "--data <dir>": the data folder itself, in place of the bundle's "Data".
void SetDataFolderOverride(const std::string& folder);
const std::string& GetDataFolderOverride();

// How the process ends, Service<const ProcessExit>: tests fill it to see the
// code instead; unset, the process flushes its output and exits.
struct ProcessExit
{
    void (*exit)(int code);
};

// ---- focus, pause and activity ----------------------------------------------------
void EngineSetFocus(bool focused);
void EngineSetPause(bool paused);
bool EngineIsPaused();
void EngineWillResignActive();
void EngineDidBecomeActive();
void EngineFinishMoviePlayback();
int GetBackgroundBehavior();

// ---- rendering API, screen and orientation ------------------------------------------
int GetPreferredRenderingAPIs(int capacity, int* codes);
int GetSampleCount(int requested);
bool GetDisableDepthAndStencil();
// The active colour space is linear.
bool IsLinearColorSpace();
int GetDisplayLinkFrameRate();
void RequestResolution(int width, int height);
bool GetUseOSAutorotation();
int GetTargetResolutionSetting();
int GetAccelerometerFrequency();

// The bundle's launch storyboard name, or null.
const char* GetLaunchStoryboardName();

// ---- input (forwarded to the touch module and the input manager) ---------------------
// Any thread: queued for the frame.
void SetAcceleration(float x, float y, float z, double timestamp);
void SetGyroRotationRate(float x, float y, float z);
void SetDeviceMotionRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
void SetJoystickAxis(int joystick, int axis, float value);
void SetKeyState(int keyCode, bool pressed);
// 0 for a name the input manager does not know.
int KeyCodeFromName(const char* name);

// ---- notifications ------------------------------------------------------------------
struct RemoteNotification
{
    std::string alertBody;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    std::string soundName;
    uikit::PropertyDictionary userInfo;
    bool hasUserInfo = false;
};
RemoteNotification ParseRemoteNotification(const uikit::PropertyDictionary& payload);

void AddLocalNotification(const uikit::UILocalNotification& notification);
void AddRemoteNotification(const uikit::PropertyDictionary& payload);
void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token);
// An empty description is kept as "unknown error".
void SetRemoteNotificationRegistrationError(const std::string& description);
const std::vector<uikit::UILocalNotification>& GetReceivedLocalNotifications();
const std::vector<RemoteNotification>& GetReceivedRemoteNotifications();
const std::vector<uint8_t>& GetRemoteNotificationDeviceToken();
const std::string& GetRemoteNotificationRegistrationError();
