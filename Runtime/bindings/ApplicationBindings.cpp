// VeltoEngine.Application and VeltoEngine.Debug: the native side of their
// internal calls, and the forwarder that hands log messages to the managed
// log callbacks.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/base/CurrentThread.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/ApplicationState.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/SceneLoading.h"

namespace
{
// ---- the managed log forwarder ----
void ForwardLogToManaged(const char* message, const char* stackTrace, LogType type)
{
    // Without the scripting manager there is no managed side to tell, so the message is dropped
    // before any runtime call below.
    if (GetMonoManagerPtr() == nullptr)
        return;
    // The class table and the callback method are looked up for each message; if either is absent,
    // the message is not forwarded.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->application_CallLogCallback == nullptr)
        return;
    // A thread that logs may not be known to the runtime yet.
    ScriptingThreadPtr attached = nullptr;
    // attached stays null for a thread the runtime already knows. That is how the end of the
    // function detaches only a thread it attached itself; detaching one that was already running
    // managed code would pull the runtime from under it.
    if (GetCurrentScriptingThread() == nullptr)
        attached = ScriptingThreadAttach(GetScriptingDomain());
    {
        // The inner scope destroys the invocation before the detach below, so its cleanup still
        // runs on an attached thread. Arguments are added by position and must follow the
        // callback's parameters: message, stack trace, type, main-thread flag.
        ScriptingInvocation invocation(common->application_CallLogCallback);
        invocation.arguments.AddString(message);
        invocation.arguments.AddString(stackTrace);
        invocation.arguments.AddInt(static_cast<int32_t>(type));
        invocation.arguments.AddBool(IsMainThread());
        // A failing callback must not log again through itself.
        invocation.logException = false;
        // Receives what the callback throws and is then dropped, so a failing callback does not
        // carry its exception into the code that logged.
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }
    if (attached)
        ScriptingThreadDetach(attached);
}

// ---- VeltoEngine.Application ----
void Application_CUSTOM_Quit()
{
    // This only sets a flag and returns to the script; the player does not quit inside this call.
    // Without an input manager the request is dropped.
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

int32_t Application_Get_Custom_PropLoadedLevel()
{
    return GetLevelLoadingState().loadedLevel;
}

ScriptingStringPtr Application_Get_Custom_PropLoadedLevelName()
{
    // If the name is a temporary, its characters last until the end of this full expression, long
    // enough to make the managed string. Splitting the line around c_str() could leave a dangling
    // pointer.
    return NewScriptingString(GetLoadedLevelName().c_str());
}

// The operation arrives with one reference that must be given back exactly once. Either the
// wrapper takes it and InternalDestroy releases it later, or it is released here because no
// wrapper could be made.
ScriptingObjectPtr Application_CUSTOM_LoadLevelAsync(ICallString monoLevelName, int32_t index, ScriptingBool additive,
                                                     ScriptingBool mustCompleteNextFrame)
{
    AsyncOperation* operation =
        LoadLevelAsync(std::string(monoLevelName.ToUTF8()), index, additive != 0, mustCompleteNextFrame != 0);
    // No operation means there is nothing to wrap or release, and the script gets null.
    if (operation == nullptr)
        return nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingObjectPtr wrapper =
        common && common->asyncOperation ? NewScriptingObject(common->asyncOperation) : nullptr;
    if (wrapper == nullptr)
    {
        // Nobody could release the operation: the load runs on without a handle.
        operation->Release();
        return nullptr;
    }
    // The managed object takes over the operation's first reference.
    SetNativePtrOfScriptingObject(wrapper, operation);
    return wrapper;
}

int32_t Application_Get_Custom_PropLevelCount()
{
    return GetLevelCount();
}

ScriptingBool Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying() ? 1 : 0;
}

ScriptingBool Application_Get_Custom_PropIsEditor()
{
    // Constant, because this is the player.
    return 0;
}

ScriptingBool Application_Get_Custom_PropIsWebPlayer()
{
    // Derived from the same number that get_platform reports, so the two properties cannot
    // disagree.
    const int platform = GetRuntimePlatform();
    return platform == 5 || platform == 3 ? 1 : 0;
}

int32_t Application_Get_Custom_PropPlatform()
{
    return GetRuntimePlatform();
}

void Application_CUSTOM_CaptureScreenshot(ICallString filename, int32_t superSize)
{
    RequestScreenshot(std::string(filename.ToUTF8()), superSize);
}

ScriptingBool Application_Get_Custom_PropIsHumanControllingUs()
{
    return IsInteractiveSession() ? 1 : 0;
}

ScriptingStringPtr Application_Get_Custom_PropDataPath()
{
    LocalFileSystemHandler* local = GetFileSystem().GetLocalHandler();
    // Without a local file handler the script gets an empty string.
    return NewScriptingString(local ? local->GetDataPath().c_str() : "");
}

ScriptingStringPtr Application_Get_Custom_PropPersistentDataPath()
{
    return NewScriptingString(GetPersistentDataPath().c_str());
}

ScriptingStringPtr Application_Get_Custom_PropVeltoVersion()
{
    // The engine's version as fixed text; get_version below reports the application's own version
    // instead.
    return NewScriptingString("5.2.3p1");
}

ScriptingStringPtr Application_Get_Custom_PropVersion()
{
    return NewScriptingString(ApplicationInfo::GetVersion().c_str());
}

ScriptingStringPtr Application_Get_Custom_PropBundleIdentifier()
{
    return NewScriptingString(ApplicationInfo::GetBundleIdentifier().c_str());
}

int32_t Application_Get_Custom_PropInstallMode()
{
    return ApplicationInfo::GetInstallMode();
}

// The player cannot tell whether it runs in a sandbox: "unknown".
int32_t Application_Get_Custom_PropSandboxType()
{
    return 0;
}

ScriptingStringPtr Application_Get_Custom_PropCloudProjectId()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing player settings read as an empty id, the same answer as settings whose id is empty.
    return NewScriptingString(settings ? settings->cloudProjectId.c_str() : "");
}

void Application_CUSTOM_OpenURL(ICallString url)
{
    OpenURL(url.ToUTF8().c_str());
}

void Application_Set_Custom_PropTargetFrameRate(int32_t value)
{
    SetTargetFrameRate(value);
}

int32_t Application_Get_Custom_PropSystemLanguage()
{
    return GetSystemLanguage();
}

void Application_CUSTOM_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded)
{
    // Passing null takes the forwarder out, so messages stop crossing into managed code once the
    // script has no callback. The threaded flag goes to the hook, not to the forwarder, which
    // finds out for itself which thread it runs on.
    SetLogCallbackHook(defined ? &ForwardLogToManaged : nullptr, threaded != 0);
}

int32_t Application_Get_Custom_PropInternetReachability()
{
    return GetInternetReachability();
}

// ---- VeltoEngine.AsyncOperation ----
// Run by the wrapper's finalizer: gives back the reference the wrapper took
// over.
void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    // Reads the pointer that LoadLevelAsync stored through SetNativePtrOfScriptingObject, so the
    // offset of 16 must stay in step with that function and the managed layout. A null object or
    // an emptied field ends the call.
    auto* operation = self ? *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(self) + 16) : nullptr;
    if (operation == nullptr)
        return;
    // Cleared before the release, so a second call finds null and cannot give back the same
    // reference twice. The operation must not be used after Release, which may have dropped the
    // last reference.
    SetNativePtrOfScriptingObject(self, nullptr);
    operation->Release();
}

// ---- VeltoEngine.Debug ----
// No debug drawing in the player.
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBA*, float, ScriptingBool) {}

// Picks the log mode for a script's level. Levels 0, 1 and 2 share the bit 0x4000 and add one of
// their own: 0x400, 0x200 or 0x100. Every other level, negative ones included, gets 0x204000,
// which keeps 0x4000 and adds 0x200000.
LogMode LogModeForDebugLevel(int32_t level)
{
    switch (level)
    {
        case 0:
            return 0x4400;
        case 1:
            return 0x4200;
        case 2:
            return 0x4100;
        default:
            return 0x204000;
    }
}

void Debug_CUSTOM_Internal_Log(int32_t level, ICallString msg, ScriptingObjectPtr obj)
{
    // The source name and the number after it are fixed, so they do not show which script logged.
    // The instance ID of the object passed by the script is what links the entry to something in
    // the scene.
    WriteLogEntry(msg.ToUTF8().c_str(), 0, "VeltoEngineDebugBindings.gen", 64, LogModeForDebugLevel(level),
                  GetInstanceIDOfScriptingObject(obj), 0, 0);
}

void Debug_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr obj)
{
    // Takes the object's instance ID as Internal_Log does, but no level: the exception itself is
    // handed to the logger.
    LogScriptingException(exception, GetInstanceIDOfScriptingObject(obj), "");
}

ScriptingBool Debug_Get_Custom_PropIsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Missing build settings count as a release build, so the answer is false rather than a null
    // dereference.
    return settings && settings->isDebugBuild ? 1 : 0;
}
} // namespace

void RegisterApplicationBindings()
{
    // One table serves Application, AsyncOperation and Debug. A function that is written above but
    // not listed here stays unknown to the scripts, and a name that differs from the managed one
    // by a single character has the same effect.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Application::Quit", &Application_CUSTOM_Quit},
        {"VeltoEngine.Application::get_loadedLevel", &Application_Get_Custom_PropLoadedLevel},
        {"VeltoEngine.Application::get_loadedLevelName", &Application_Get_Custom_PropLoadedLevelName},
        {"VeltoEngine.Application::LoadLevelAsync", &Application_CUSTOM_LoadLevelAsync},
        {"VeltoEngine.Application::get_levelCount", &Application_Get_Custom_PropLevelCount},
        {"VeltoEngine.Application::get_isPlaying", &Application_Get_Custom_PropIsPlaying},
        {"VeltoEngine.Application::get_isEditor", &Application_Get_Custom_PropIsEditor},
        {"VeltoEngine.Application::get_isWebPlayer", &Application_Get_Custom_PropIsWebPlayer},
        {"VeltoEngine.Application::get_platform", &Application_Get_Custom_PropPlatform},
        {"VeltoEngine.Application::CaptureScreenshot", &Application_CUSTOM_CaptureScreenshot},
        {"VeltoEngine.Application::get_isHumanControllingUs", &Application_Get_Custom_PropIsHumanControllingUs},
        {"VeltoEngine.Application::get_dataPath", &Application_Get_Custom_PropDataPath},
        {"VeltoEngine.Application::get_persistentDataPath", &Application_Get_Custom_PropPersistentDataPath},
        {"VeltoEngine.Application::get_veltoVersion", &Application_Get_Custom_PropVeltoVersion},
        {"VeltoEngine.Application::get_version", &Application_Get_Custom_PropVersion},
        {"VeltoEngine.Application::get_bundleIdentifier", &Application_Get_Custom_PropBundleIdentifier},
        {"VeltoEngine.Application::get_installMode", &Application_Get_Custom_PropInstallMode},
        {"VeltoEngine.Application::get_sandboxType", &Application_Get_Custom_PropSandboxType},
        {"VeltoEngine.Application::get_cloudProjectId", &Application_Get_Custom_PropCloudProjectId},
        {"VeltoEngine.Application::OpenURL", &Application_CUSTOM_OpenURL},
        {"VeltoEngine.Application::set_targetFrameRate", &Application_Set_Custom_PropTargetFrameRate},
        {"VeltoEngine.Application::get_systemLanguage", &Application_Get_Custom_PropSystemLanguage},
        {"VeltoEngine.Application::SetLogCallbackDefined", &Application_CUSTOM_SetLogCallbackDefined},
        {"VeltoEngine.Application::get_internetReachability", &Application_Get_Custom_PropInternetReachability},
        {"VeltoEngine.AsyncOperation::InternalDestroy", &AsyncOperation_CUSTOM_InternalDestroy},
        {"VeltoEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_CUSTOM_INTERNAL_CALL_DrawLine},
        {"VeltoEngine.Debug::Internal_Log", &Debug_CUSTOM_Internal_Log},
        {"VeltoEngine.Debug::Internal_LogException", &Debug_CUSTOM_Internal_LogException},
        {"VeltoEngine.Debug::get_isDebugBuild", &Debug_Get_Custom_PropIsDebugBuild},
    };
    // The count comes from the array itself, so a new row needs no other change.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
