/*
 * Carries the shell's calls into the engine. Start-up runs in stages: EngineInitRuntime sets up
 * the runtime and services, EngineInitNoGraphics the data folder, scripting and input host, and
 * EngineInitGraphics the device, motion and touch input. A stage that fails goes through
 * FailStartup. Each frame EngineBeforeFrame polls sensors and advances touches, then EngineFrame
 * runs the player loop and handles a quit. EngineCleanup takes things down in an order that keeps
 * late input and file reads away from destroyed objects. The rest are thin forwards, settings
 * queries that fall back to a fixed value without settings, and the received notifications, kept
 * in globals.
 */
#include "Runtime/ios/PlayerEntryPoints.h"

#include "Platform/uikit/InputScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/files/FileSystem.h"
#include "core/files/PathNameUtility.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/math/ColorSpace.h"
#include "Runtime/gfx/GfxDeviceSetup.h"
#include "Runtime/ios/AssetCatalogFileSystem.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MotionInput.h"
#include "Runtime/ios/PlatformLayer.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/PlayerInputHost.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Owned here: EngineInitNoGraphics creates and mounts it, EngineCleanup unmounts and deletes it.
// Null means nothing is mounted.
AssetCatalogFileSystemHandler* g_AssetCatalog = nullptr;
// Empty means no override. Read once by EngineInitNoGraphics, so it has to be set before that
// stage.
std::string g_DataFolderOverride;
// Both lists keep the order of arrival. An add may move the elements, so a reference to one of
// them does not outlast the next add.
std::vector<uikit::UILocalNotification> g_LocalNotifications;
std::vector<RemoteNotification> g_RemoteNotifications;
std::vector<uint8_t> g_DeviceToken;
std::string g_RegistrationError;

// With a custom ProcessExit installed this may return. Callers must therefore leave their function
// right after it and not count on the process being gone.
void ExitProcess(int code)
{
    if (const ProcessExit* custom = Service<const ProcessExit>::Get())
        return custom->exit(code);
    std::fflush(stdout);
    std::exit(code);
}

// Returns void so that a start-up stage can write "return FailStartup(...)" and stop there even
// when ExitProcess comes back.
void FailStartup(const char* text)
{
    std::printf("   %s\n", text);
    ExitProcess(1);
}

// Joins with exactly one slash at the seam: "/app" and "Data", "/app/" and "Data", or "/app/" and
// "/Data" all give "/app/Data". An empty side adds no slash, so an empty first part leaves a
// relative path relative.
std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    if (a.back() == '/')
        return b.front() == '/' ? a + b.substr(1) : a + b;
    return b.front() == '/' ? a + b : a + "/" + b;
}

// May be null. The queries below test for that and answer with their own default.
PlayerSettings* Settings()
{
    return GetPlayerSettingsPtr();
}
} // namespace

// ---- start-up, frame and shutdown ------------------------------------------------------
void EngineInitRuntime(int argc, char** argv)
{
    // RuntimeInitialize registers every module, the platform layer among them.
    RuntimeInitialize(argc, argv);
    ParseCommandLine(argc, argv);
    // The engine's yes/no settings are preferences from the first read on.
    PlayerPrefs::InstallAsSettingStore();
    // Static because the services are given only the addresses, which must stay valid after this
    // function returns.
    static const DeviceDPISource kShellDPI{&ShellGetScreenDPI};
    static const TargetFrameRateListener kShellFrameRate{&ShellNotifyFramerateChange};
    Service<const DeviceDPISource>::Set(&kShellDPI);
    Service<const TargetFrameRateListener>::Set(&kShellFrameRate);
}

void SetDataFolderOverride(const std::string& folder)
{
    g_DataFolderOverride = folder;
}

const std::string& GetDataFolderOverride()
{
    return g_DataFolderOverride;
}

// The order matters: scripting comes first, then the asset catalogue, so that engine
// initialisation can already read through it, and then the input host and orientations, which use
// the managers that initialisation creates.
void EngineInitNoGraphics(const char* bundlePath)
{
    // With "/app" and no override the folders are "/app/Data" and "/app/Data/Managed". A null
    // bundle path counts as empty and gives the relative "Data".
    const std::string bundle = bundlePath ? bundlePath : "";
    const std::string dataFolder = g_DataFolderOverride.empty() ? JoinPath(bundle, "Data") : g_DataFolderOverride;
    const std::string managedFolder = JoinPath(dataFolder, "Managed");

    // The runtime gets no command line of its own: one empty argument.
    static const char* kNoArguments[] = {""};
    // The runtime's failure names none of the folders: say which one is
    // missing first.
    struct stat folder;
    // Only a message: start-up goes on, and it is the scripting runtime's own result that decides
    // whether it fails.
    if (stat(dataFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        ConsoleProblemPrintf("no Data folder at %s\n", dataFolder.c_str());
    if (!InitializeScriptingRuntime(managedFolder.c_str(), managedFolder.c_str(), 1, kNoArguments))
        return FailStartup("AMBREL intialization failed");

    // The check keeps a repeated call from mounting a second handler.
    if (g_AssetCatalog == nullptr)
    {
        g_AssetCatalog = new AssetCatalogFileSystemHandler("res:");
        GetFileSystem().Mount(g_AssetCatalog);
    }

    // The built-in resources are found in the data folder itself, so an
    // overridden one may have any name.
    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        return FailStartup("engine intialization failed");
    // Touches, keys and sensors now reach the engine's managers.
    InstallPlayerInputHost();

    // The allowed directions go in before any orientation is requested. A default orientation
    // setting of 4 becomes request 5; other values are passed on unchanged. Without a screen
    // manager or settings the whole step is skipped.
    ScreenManager* screen = GetScreenManagerPtr();
    PlayerSettings* settings = Settings();
    if (screen != nullptr && settings != nullptr)
    {
        // Matched by position: portrait, upside down, landscape right, landscape left. Swapping
        // two entries would still compile but would allow the wrong direction.
        const bool allowed[4] = {settings->allowedAutorotateToPortrait, settings->allowedAutorotateToPortraitUpsideDown,
                                 settings->allowedAutorotateToLandscapeRight,
                                 settings->allowedAutorotateToLandscapeLeft};
        screen->InitOrientationsFromSettings(allowed);
        // Automatic rotation is this platform's part; the fixed ones the base maps.
        if (settings->defaultScreenOrientation == 4)
            screen->RequestOrientation(5);
        else
            screen->SetDefaultOrientationFromSettings(settings->defaultScreenOrientation);
    }
}

// The shell is told as soon as the device exists, before the engine's own graphics start. Motion
// and touch input begin only after both have succeeded.
void EngineInitGraphics()
{
    if (!InitializeGfxDevice(VeltoSelectedRenderingAPI()))
        return FailStartup("gfx device intialization failed");
    ShellNotifyGfxInited();
    if (!PlayerInitEngineGraphics())
        return FailStartup("gfx intialization failed");
    ShellMotionStart();
    InitTouchInput();
}

void EngineLoadFirstScene()
{
    PlayerLoadFirstScene();
}

// The quit check follows the player loop, so a quit asked for by a script during this frame ends
// the player in the same call. Clean-up runs before the exit code is reported.
void EngineFrame()
{
    PlayerLoop();
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->ShouldQuit())
    {
        EngineCleanup();
        ExitProcess(0);
    }
}

// Takes things down roughly in reverse of start-up: input host, player, asset catalogue, and last
// the runtime that EngineInitRuntime brought up first.
void EngineCleanup()
{
    // Input arriving during shutdown must not reach destroyed managers.
    UninstallPlayerInputHost();
    PlayerCleanup(true);
    // Only once the player has stopped its readers (the loading thread, the
    // asynchronous reads): one may still be opening a file through it.
    if (g_AssetCatalog != nullptr)
    {
        // Unmounted before it is deleted, so the file system never holds a pointer to a freed
        // handler. The null afterwards makes a second clean-up skip this block and lets a new
        // start-up mount again.
        GetFileSystem().Unmount(g_AssetCatalog);
        delete g_AssetCatalog;
        g_AssetCatalog = nullptr;
    }
    RuntimeCleanup();
}

// Meant to run ahead of EngineFrame, so that the player loop sees this frame's sensor values and
// touches.
void EngineBeforeFrame()
{
    // Stops for every state but running, not only for the pause that EngineSetPause sets. Touches
    // are not advanced meanwhile.
    if (GetPlayerPause() != kPlayerRunning)
        return;
    ShellMotionPoll();
    // Scripted input lands before the frame's touches are advanced.
    ReplayInputForFrame();
    AdvanceTouches();
}

// ---- focus, pause and activity ------------------------------------------------------------
void EngineSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

// Preferences are written on pausing as well as on resuming, because iOS may end a suspended app
// without further notice. With nothing changed, Sync returns at once.
void EngineSetPause(bool paused)
{
    SetPlayerPause(paused ? kPlayerPausedForQuit : kPlayerRunning);
    PlayerPrefs::Sync();
}

// True only for the state EngineSetPause(true) sets. Any other state that is not running still
// makes this false.
bool EngineIsPaused()
{
    return GetPlayerPause() == kPlayerPausedForQuit;
}

// Just raises a flag; the event itself is delivered when the next frame consumes it.
// EngineDidBecomeActive works the same way.
void EngineWillResignActive()
{
    SetResignedActiveFlag();
}

void EngineDidBecomeActive()
{
    SetBecameActiveFlag();
}

void EngineFinishMoviePlayback()
{
    ShellFinishMoviePlayback();
}

int GetBackgroundBehavior()
{
    PlayerSettings* settings = Settings();
    return settings ? settings->iosAppInBackgroundBehavior : 0;
}

// ---- rendering API, screen and orientation -------------------------------------------------
int GetPreferredRenderingAPIs(int capacity, int* codes)
{
    // At most capacity entries of the build's list are looked at, so the writes to codes stay
    // within the caller's array.
    int count = 0;
    if (BuildSettings* build = GetBuildSettingsPtr())
    {
        const std::vector<int32_t>& apis = build->m_GraphicsAPIs;
        for (size_t i = 0; i < apis.size() && static_cast<int>(i) < capacity; ++i)
        {
            // The build's 16, 11 and 8 become 4, 3 and 2; any other number is skipped. A list of
            // 16, 5, 8 with capacity 3 gives 4, 2 and a count of 2.
            const int code = apis[i] == 16 ? 4 : apis[i] == 11 ? 3 : apis[i] == 8 ? 2 : 0;
            if (code != 0)
                codes[count++] = code;
        }
    }
    // No build settings, or no known entry among those looked at, still offers code 2. With
    // capacity 0 nothing is written and the count is 0.
    if (count == 0 && capacity > 0)
        codes[count++] = 2;
    return count;
}

// Limits the request to 0..4: -1 gives 0, 8 gives 4, and 2 stays 2.
int GetSampleCount(int requested)
{
    // The quality level's anti-aliasing replaces the request once quality
    // settings exist.
    return requested < 0 ? 0 : requested > 4 ? 4 : requested;
}

bool GetDisableDepthAndStencil()
{
    PlayerSettings* settings = Settings();
    return settings && settings->disableDepthAndStencilBuffers;
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// A target of zero or less means no rate was chosen and gives 30; higher ones are capped at 60. So
// -1 gives 30, 45 stays 45 and 120 gives 60.
int GetDisplayLinkFrameRate()
{
    const int rate = GetTargetFrameRate();
    return rate <= 0 ? 30 : rate > 60 ? 60 : rate;
}

// A zero in either dimension is logged as a request for the native size; the numbers go on to the
// screen manager unchanged. Without a screen manager only the log line remains.
void RequestResolution(int width, int height)
{
    if (width != 0 && height != 0)
        ConsolePrintf("Requesting Resolution: %ux%u\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
    else
        ConsolePrintf("Requesting Native Resolution\n");
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, true, -1);
}

bool GetUseOSAutorotation()
{
    PlayerSettings* settings = Settings();
    return settings && settings->useOSAutorotation;
}

int GetTargetResolutionSetting()
{
    PlayerSettings* settings = Settings();
    return settings ? settings->targetResolution : 0;
}

// 60 without settings. The player's input host answers its own query of the same name through this
// function.
int GetAccelerometerFrequency()
{
    PlayerSettings* settings = Settings();
    return settings ? settings->accelerometerFrequency : 60;
}

const char* GetLaunchStoryboardName()
{
    return ShellGetLaunchStoryboardName();
}

// ---- input ------------------------------------------------------------------------------------
void SetAcceleration(float x, float y, float z, double timestamp)
{
    QueueAccelerationEvent(x, y, z, timestamp);
}

void SetGyroRotationRate(float x, float y, float z)
{
    StoreGyroRotationRate(x, y, z);
}

void SetDeviceMotionRotationRate(float x, float y, float z)
{
    StoreDeviceMotionRotationRate(x, y, z);
}

void SetGravity(float x, float y, float z)
{
    StoreGravity(x, y, z);
}

void SetUserAcceleration(float x, float y, float z)
{
    StoreUserAcceleration(x, y, z);
}

void SetAttitude(float x, float y, float z, float w)
{
    StoreAttitude(x, y, z, w);
}

void SetJoystickAxis(int joystick, int axis, float value)
{
    UpdateJoystickAxis(joystick, axis, value);
}

void SetKeyState(int keyCode, bool pressed)
{
    UpdateKeyState(keyCode, pressed);
}

// Goes through whichever input host is installed, so the answer can differ before
// InstallPlayerInputHost and after it.
int KeyCodeFromName(const char* name)
{
    return GetInputHost().KeyCodeFromName(name);
}

// ---- notifications -----------------------------------------------------------------------
RemoteNotification ParseRemoteNotification(const uikit::PropertyDictionary& payload)
{
    // Fields missing from the payload keep their defaults: hasAction stays true and the badge 0,
    // so an absent badge looks the same as an explicit 0.
    RemoteNotification n;
    for (const auto& [key, value] : payload)
    {
        // Everything beside "aps" is the sender's own data and is kept whole, whatever its kind.
        if (key != "aps")
        {
            n.userInfo[key] = value;
            n.hasUserInfo = true;
            continue;
        }
        if (value.kind != uikit::PropertyValue::kDictionary)
            continue;
        const uikit::PropertyDictionary& aps = value.dictionary;
        // The alert may be a plain string or a dictionary. For {"aps": {"alert": {"body": "Hi",
        // "show-view": false}, "badge": 3}, "id": "7"} the body is "Hi", hasAction is false, the
        // badge is 3 and userInfo holds only "id".
        auto alert = aps.find("alert");
        if (alert != aps.end())
        {
            if (alert->second.kind == uikit::PropertyValue::kString)
                n.alertBody = alert->second.text;
            else if (alert->second.kind == uikit::PropertyValue::kDictionary)
            {
                const uikit::PropertyDictionary& a = alert->second.dictionary;
                if (auto body = a.find("body"); body != a.end())
                    n.alertBody = body->second.StringValue();
                if (auto show = a.find("show-view"); show != a.end())
                    n.hasAction = show->second.BoolValue();
            }
        }
        if (auto badge = aps.find("badge"); badge != aps.end())
            n.applicationIconBadgeNumber = badge->second.IntValue();
        if (auto sound = aps.find("sound"); sound != aps.end())
            n.soundName = sound->second.StringValue();
    }
    return n;
}

void AddLocalNotification(const uikit::UILocalNotification& notification)
{
    g_LocalNotifications.push_back(notification);
}

void AddRemoteNotification(const uikit::PropertyDictionary& payload)
{
    g_RemoteNotifications.push_back(ParseRemoteNotification(payload));
}

void SetRemoteNotificationDeviceToken(const std::vector<uint8_t>& token)
{
    g_DeviceToken = token;
}

// The stored text is never empty once an error was reported, so an empty result from the getter
// means that none has been.
void SetRemoteNotificationRegistrationError(const std::string& description)
{
    g_RegistrationError = description.empty() ? "unknown error" : description;
}

// The live list, not a copy: notifications added later show up through the same reference.
const std::vector<uikit::UILocalNotification>& GetReceivedLocalNotifications()
{
    return g_LocalNotifications;
}

const std::vector<RemoteNotification>& GetReceivedRemoteNotifications()
{
    return g_RemoteNotifications;
}

const std::vector<uint8_t>& GetRemoteNotificationDeviceToken()
{
    return g_DeviceToken;
}

const std::string& GetRemoteNotificationRegistrationError()
{
    return g_RegistrationError;
}
