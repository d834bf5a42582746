/*
 * Wires the platform's functions into the slots that lower layers call through: file system roots,
 * input injection, player hooks, quality preferences, web transport, cache folder and fonts. The
 * small functions in the unnamed namespace adapt calls on the input host, the message queue and
 * the preferences to plain function addresses. Registration may run more than once; slots are
 * simply filled again, while the two player loop steps are added a single time.
 */
#include "Runtime/ios/PlatformLayer.h"

#include "Platform/uikit/InputInjection.h"
#include "Runtime/camera/QualitySettings.h"
#include "core/files/LocalFileSystem.h"
#include "core/base/Service.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/GLESContextGlue.h"
#include "Runtime/ios/HardwareStatistics.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/NativeMessageQueue.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/ios/SystemFonts.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
const InputView* MainView()
{
    return GetInputHost().GetMainView();
}

int ContentOrientation()
{
    return GetInputHost().GetContentOrientation();
}

bool InjectedKey(const char* keyName, bool down)
{
    // A code of zero or less means the name matches no key: the caller gets false and no key state
    // changes.
    const int code = GetInputHost().KeyCodeFromName(keyName);
    if (code <= 0)
        return false;
    UpdateKeyState(code, down);
    return true;
}

void DispatchQueuedNativeMessages()
{
    DispatchNativeMessages(GetNativeMessageQueue());
}

void SyncPreferences()
{
    PlayerPrefs::Sync();
}

int PreferenceInt(const char* key, int fallback)
{
    return PlayerPrefs::GetInt(key, fallback);
}
} // namespace

void RegisterPlatformLayer()
{
    InstallScreenManagerIPhone();
    // Static, because Service receives the address and the table must outlive this call. The same
    // holds for the other tables below.
    static const FileSystemRoots kRoots{.bundlePath = &ShellGetBundlePath,
                                        .dataPath = [] { return GetDataFolderOverride().c_str(); },
                                        .cachesPath = &ShellGetCachesPath,
                                        .documentsPath = &GetDocumentsPath,
                                        .excludeFromBackup = &SetFileExcludedFromBackup};
    Service<const FileSystemRoots>::Set(&kRoots);

    InputInjectionHandlers injection;
    injection.deliverTouches = &ProcessTouchEvents;
    injection.mainView = &MainView;
    injection.contentOrientation = &ContentOrientation;
    injection.key = &InjectedKey;
    SetInputInjectionHandlers(injection);

    // Filled by position, so the order here must follow the order of the fields in
    // PlayerPlatformHooks.
    static const PlayerPlatformHooks player = {
        &SyncPreferences,
        &ShutdownTouchInput,
        &ShellKeyboardHide,
        [] { SendHardwareStatistics(GetPlayerState()); },
    };
    Service<const PlayerPlatformHooks>::Set(&player);
    // The touch start-up registers the layer again to refill its slots; its
    // loop steps are added once.
    static bool loopStepsAdded = false;
    // Filling a slot twice leaves one entry, but adding a callback twice would run the step twice
    // a frame.
    if (!loopStepsAdded)
    {
        loopStepsAdded = true;
        AddPlayerLoopCallback(kStagePreFixedUpdate, kOrderPlatform, &ProcessApplicationEvents);
        // This is the step that drains the native message queue, so messages queued by plug-ins or
        // the rate pop-up reach scripts at this stage of the loop.
        AddPlayerLoopCallback(kStageSceneUpdated, kOrderPlatform, &DispatchQueuedNativeMessages);
    }

    static const QualityPreferenceSource kQualityPreferences{&PreferenceInt};
    Service<const QualityPreferenceSource>::Set(&kQualityPreferences);

    InstallGLESContextGlue();
    static const WWWTransport kTransport{&CreateIPhoneWWW};
    static const CacheLibraryPath kLibraryPath{&ShellGetLibraryPath};
    Service<const WWWTransport>::Set(&kTransport);
    Service<const CacheLibraryPath>::Set(&kLibraryPath);
    RegisterSystemFontSource();
}
