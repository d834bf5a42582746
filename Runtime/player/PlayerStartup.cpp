/*
 * Brings the player up in stages and takes it down again. The data folder becomes the current
 * directory, the managers are read from "mainData", then graphics come up, and scene 0 is loaded
 * last. Three flags let the runtime, no-graphics and graphics initialisers return early on a
 * repeated call, and the cleanup functions reset them so that a stage can run again. On the way
 * out NotifyPlayerQuit asks the scripts, PlayerCleanup commits, CleanupEngine destroys objects
 * before the services they use, and RuntimeCleanup drops the file system. Pause state, frame rate
 * and plug-in registry are plain file-level state without a lock.
 */
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/shaders/BuiltinShaderValues.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Shader.h"

#include "Runtime/Audio/Audio.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/files/AsyncReadManager.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"
#include "core/base/CurrentThread.h"
#include "core/threads/JobQueue.h"
#include "core/threads/Thread.h"
#include "core/utility/VersionString.h"
#include "Runtime/gfx/PluginInterface.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/online/WWW.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "Runtime/player/TimeManager.h"

#include <vector>

namespace
{
// GetPlayerState hands this out by reference, so a caller can change pauseState without the audio
// and time notifications that SetPlayerPause sends.
PlayerState gPlayerState;
// Set before the set-up work and cleared before the shutdown entries run, so code called from
// either already sees the new value.
bool gRuntimeInitialized = false;
bool gEngineNoGraphicsInitialized = false;
// Set only once the built-in resources are ready, unlike the no-graphics flag, which goes up
// before its work starts.
bool gEngineGraphicsInitialized = false;
int32_t gTargetFrameRate = -1;
// Null outside the span between CreatePluginRegistry and DestroyPluginRegistry; the readers below
// treat null as an empty registry.
std::vector<NativePluginRecord>* gPlugins = nullptr;

// Hide-flag value 4 (bit 16 of the flags word): kept across loads.
constexpr int kHideFlagKeptAcrossLoad = 4;

const char* kEngineVersion = "5.2.3p1 (velto-linux)";

// The device's plug-in events walk the registry through this.
bool PluginRenderEventAt(int index, void (**callback)(int eventID))
{
    // The index is checked while still signed: -1 cast to size_t would become a huge position. On
    // false, *callback is left untouched.
    if (gPlugins == nullptr || index < 0 || index >= static_cast<int>(gPlugins->size()))
        return false;
    *callback = (*gPlugins)[static_cast<size_t>(index)].renderEvent;
    // True can come with a null *callback, because a record without a render event still has a
    // valid index. The result marks the end of the list, not the presence of a handler.
    return true;
}
const PluginRenderEventSource kPluginRenderEvents{&PluginRenderEventAt};

void CreatePluginRegistry(void*)
{
    // An existing registry is kept, so a second call loses no records.
    if (gPlugins == nullptr)
        gPlugins = new std::vector<NativePluginRecord>();
    // The published source is a file-level constant that stays registered after
    // DestroyPluginRegistry. A walk made then finds gPlugins null and ends at index 0.
    Service<const PluginRenderEventSource>::Set(&kPluginRenderEvents);
}

void DestroyPluginRegistry(void*)
{
    delete gPlugins;
    // Nulling the pointer makes later queries answer "no plug-ins" and lets CreatePluginRegistry
    // allocate afresh.
    gPlugins = nullptr;
}

} // namespace

void AddPluginRegistryStartupEntry()
{
    // The pair belongs to the startup and shutdown entries that RuntimeInitialize and
    // RuntimeCleanup run, which ties the registry's life to the runtime's.
    AddStartupShutdownEntry(&CreatePluginRegistry, &DestroyPluginRegistry, 0, nullptr);
}

namespace
{
// InitializeEngineGraphics registers this address and CleanupEngineGraphics unregisters it, so
// both must go on naming the same function.
void ClearIntermediateRenderers()
{
    // The renderer scene keeps no per-frame intermediate renderers yet.
}

// The pointer leaves the screen and the cursor is released (quit, system
// pause).
void ReleaseCursor()
{
    // Losing focus also releases the cursor.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetFocusState(false);
}

bool AreFocusMessagesEnabled()
{
    // Computed on first use and cached: -1 means not yet known, 0 no, 1 yes.
    if (gPlayerState.focusMessagesEnabled < 0)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        // The comparison is strict, so a build of exactly 2.6.1f3 gets no focus messages. Missing
        // build settings would be cached as "no" for good; SetPlayerFocus tests for them before it
        // calls here.
        gPlayerState.focusMessagesEnabled = build != nullptr && static_cast<int32_t>(build->GetIntVersion()) >
                                                                    static_cast<int32_t>(ParseVersionString("2.6.1f3"));
    }
    return gPlayerState.focusMessagesEnabled > 0;
}

// Returns a snapshot of IDs rather than pointers. Destroying one object may take others with it,
// so the shutdown loops look every ID up again and skip those that have become null.
std::vector<InstanceID> AllObjectIDs()
{
    std::vector<InstanceID> ids;
    FindAllObjectIDsDerivedFrom(kClassObject, ids, false);
    return ids;
}

void ResetLevelLoadingState(LevelLoadingState& state, int levelIndex, bool keepMarked)
{
    // The kept objects matter only when a loaded scene is being replaced; on a true first load the
    // list starts empty.
    if (!keepMarked)
        state.keptObjects.clear();
    // A level index of 0 or more makes GetLoadedLevelName ask the build settings, so the stored
    // name is cleared along with its flag.
    state.loadedLevel = levelIndex;
    state.loadedLevelNameSet = false;
    state.loadedLevelName.clear();
    state.requestedAssetBundleScene.clear();
}

void LoadFirstLevel()
{
    LevelLoadingState& state = GetLevelLoadingState();
    // Over a scene that is still loaded (a restart of the first scene) the
    // load replaces it as a single load does, unused assets collected behind
    // it: the first-scene load destroys nothing and would pile a copy of
    // the scene onto the old one at each call.
    const bool replace = !state.loadedScenes.empty();
    ResetLevelLoadingState(state, 0, replace);
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    SceneLoadRecord* record = nullptr;
    AsyncOperation* operation = CreateSceneLoad(state, "mainData", "sharedassets0.assets", 0,
                                                replace ? kSceneLoadReplace : kSceneLoadFirstScene, true, record);
    // Blocks until both lists of the preload queue are empty, so loads queued earlier by others
    // finish here too.
    WaitForAllToComplete();
    // Gives up this function's own reference, and only after the wait, so the operation stays
    // valid until then whatever the queue has already released.
    operation->Release();
}
} // namespace

PlayerState& GetPlayerState()
{
    return gPlayerState;
}

bool IsRuntimeInitialized()
{
    return gRuntimeInitialized;
}

bool IsEngineGraphicsInitialized()
{
    return gEngineGraphicsInitialized;
}

void RuntimeInitialize(int argc, const char* const* argv)
{
    (void)argc;
    (void)argv;
    // A second call without a RuntimeCleanup in between does nothing.
    if (gRuntimeInitialized)
        return;
    gRuntimeInitialized = true;
    SetMainThreadId();
    GetMemoryManager().ThreadInitialize(0);
    CreateFileSystem();
    RegisterEngineModules();
    // The startup entries come last, so they find the main thread ID, the file system and the
    // registered modules in place.
    RunStartupEntries();
}

void SetupBuiltinResourcePaths(const std::string& appPath, const std::string& dataFolder)
{
    // Without a persistent manager nothing is remapped and nothing is reported, so
    // InitPersistentManager has to come first, as in PlayerInitEngineNoGraphics.
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm == nullptr)
        return;
    // With appPath "/app" and no data folder this gives "/app/Data/velto default resources"; with
    // data folder "/app/x_Data" it gives "/app/x_Data/velto default resources", and appPath is not
    // used.
    const std::string resources = dataFolder.empty() ? std::string(JoinPath(appPath, "Data/velto default resources"))
                                                     : std::string(JoinPath(dataFolder, "velto default resources"));
    pm->SetPathRemap("library/velto default resources", resources);
    std::string extra = "Resources/velto_builtin_extra";
    // Only the remap key is lower-cased: "Resources/velto_builtin_extra" becomes
    // "resources/velto_builtin_extra". The target keeps its capital, which matters on a
    // case-sensitive file system. Only ASCII letters change, whatever the locale.
    for (char& c : extra)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    pm->SetPathRemap(extra, "Resources/velto_builtin_extra");
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& appPath)
{
    // Checked before anything is created, so a wrong folder fails without leaving a half-started
    // engine.
    if (!IsFile(std::string(JoinPath(dataFolder, "mainData"))))
    {
        ConsoleProblemPrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    InitPersistentManager();
    // From here on relative names such as "mainData" and the extra resources path refer to the
    // data folder.
    SetCurrentDirectoryPath(dataFolder);
    SetupBuiltinResourcePaths(appPath, dataFolder);
    if (!InitializeEngineNoGraphics())
    {
        ConsoleProblemPrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // An empty string means success; otherwise the text is the reason that gets printed.
    const EngineString error = PreloadGlobalManagers("mainData");
    if (!error.empty())
    {
        ConsoleProblemPrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // A scene after the first is asked for by its stored path but lives in
    // its level file beside "mainData".
    if (BuildSettings* build = GetBuildSettingsPtr())
        if (PersistentManager* pm = GetPersistentManagerPtr())
            for (int i = 1; i < build->GetSceneCount(); ++i)
                if (const EngineString path = build->GetScenePath(i); !path.empty())
                    pm->SetPathRemap(std::string(path),
                                     std::string(JoinPath(dataFolder, build->GetLevelFileName(i))));
    // Listeners run with the managers read and the level paths remapped. In a build of three
    // scenes, 1 and 2 have remaps by now; scene 0 needs none, because LoadFirstLevel names
    // "mainData" itself.
    GetGlobalCallbacks().globalManagersLoaded.Invoke();
    return true;
}

bool InitializeEngineNoGraphics()
{
    // Stands before the early return, so even a repeated call makes the calling thread the main
    // thread.
    SetMainThreadId();
    if (gEngineNoGraphicsInitialized)
        return true;
    // Raised before the work, so a nested call during set-up returns at once instead of starting
    // again.
    gEngineNoGraphicsInitialized = true;
    // The class rows come from the modules' registration; the player's start
    // has made it already, a program that starts here has not.
    RegisterEngineModules();
    // Class set-up below interns shader names from stack objects too; only
    // static initialisers may wait in the name queue.
    NotePropertyNamesPastStaticInitialization();
    StartBatchDeleteThread();
    InitializeObjectModel();
    RegisterAllClasses();
    CreateAsyncReadManager();
    // The object model needs its class tables and messages before the
    // managers are read, so the class set-up runs here in full.
    InitializeAllClasses();
    // The registry has to exist before the class initialisers run, and it is finalised only after
    // them. Moving either call across CallClassInitializers would close that window.
    CreateMessageHandlerRegistry();
    InitializeManagerContext();
    CallClassInitializers();
    FinalizeMessageHandlers();
    InitTemporaryRenderTexturePool();
    ModuleCallbackLists& modules = GetCallbackLists();
    // Fills the callback lists before they are invoked; a module added after the Invoke below
    // would miss this pass.
    RegisterModulesOnce(modules);
    modules.initialize.Invoke();
    InitializeScreenManager();
    return true;
}

bool InitializeEngineGraphics()
{
    if (gEngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    // CleanupEngine destroys this queue, not CleanupEngineGraphics.
    CreateWorkerJobQueue();
    // The classes' second callbacks: they may read the managers that the
    // engine without graphics has loaded (the default cursor).
    CallClassPostInitializers();
    GetBuiltinResourceManager().InitializeResources();
    GetGlobalCallbacks().exitPlayMode.Register(&ClearIntermediateRenderers);
    // Raised before the callbacks, so a listener that calls IsEngineGraphicsInitialized gets true.
    gEngineGraphicsInitialized = true;
    GetGlobalCallbacks().engineGraphicsInitialized.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsoleProblemPrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The hooks are optional twice over: the service may be absent, and any single function
    // pointer in it may be null.
    const PlayerPlatformHooks* platform = Service<const PlayerPlatformHooks>::Get();
    if (platform != nullptr && platform->sendHardwareStatistics != nullptr)
        platform->sendHardwareStatistics();
    // Names the same "mainData" as the no-graphics stage did, now with graphics up and with every
    // bit of the mask set. An empty string again means success.
    const EngineString error = PlayerLoadGlobalManagers("mainData", ~0u);
    if (!error.empty())
    {
        ConsoleProblemPrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    // A device too old for the engine stops here (a record the back end has
    // not filled yet says nothing).
    const GfxCaps& caps = GetGfxCaps();
    // One filled version field is enough: apiLevel 0 with glMajorVersion 3 runs the check, while
    // both at 0, or no device, skip it and let start-up go on.
    if (GfxDevice* device = PeekRealGfxDevice(); device != nullptr && (caps.gles.apiLevel != 0 || caps.glMajorVersion != 0))
    {
        const std::string gpuError = CheckGraphicsLevelSupport(caps, device->GetRenderer());
        if (!gpuError.empty())
        {
            ConsoleProblemPrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", gpuError.c_str());
            return false;
        }
    }
    // Unsupported shaders fall back to the error shader's form: without it
    // they would have none.
    std::string shaderError;
    if (!Shader::EnsureErrorShaderAvailable(&shaderError))
    {
        ConsoleProblemPrintf("PlayerInitEngineGraphics: %s\n", shaderError.c_str());
        return false;
    }
    return true;
}

void PlayerLoadFirstScene()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    FillManagerSlotsAfterLoad(queue);
    // Called with 1 before the scene load and with 0 after it. LoadFirstLevel blocks until the
    // load is integrated, so the second call finds the scene in place.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(1);
    LoadFirstLevel();
    // Looked up again rather than kept from above, so no pointer is carried across the load.
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(0);
}

void SetPlayerPause(int32_t state)
{
    // Asking for the current state does nothing. A plain pause cannot replace a pause for quit (2
    // to 1 is ignored), but resuming (2 to 0) and going from paused to paused for quit (1 to 2) go
    // through.
    if (state == gPlayerState.pauseState || (state == kPlayerPaused && gPlayerState.pauseState == kPlayerPausedForQuit))
        return;
    if (GetBuildSettingsPtr() == nullptr)
        return;
    // Audio knows only paused or not, so both kinds of pause send true.
    if (IAudio* audio = Service<IAudio>::Get())
        audio->SetPlayerPause(state != kPlayerRunning);
    // Called before pauseState is written below, so code that reads GetPlayerPause from here still
    // gets the old state.
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidChangePauseState();
    if (state == kPlayerPausedForQuit)
    {
        ReleaseCursor();
        gPlayerState.pauseState = kPlayerPausedForQuit;
    }
    else if (state == kPlayerPaused)
        gPlayerState.pauseState = kPlayerPaused;
    else
        gPlayerState.pauseState = kPlayerRunning;
}

int32_t GetPlayerPause()
{
    return gPlayerState.pauseState;
}

void SetPlayerFocus(bool focused)
{
    // The order of the tests matters: without build settings AreFocusMessagesEnabled would cache a
    // "no" that outlasts their loading.
    if (GetBuildSettingsPtr() == nullptr || !AreFocusMessagesEnabled())
        return;
    MessageData data = MessageData::Bool(focused);
    SendMessageToAllActiveGameObjects(kOnApplicationFocus, data);
}

bool NotifyPlayerQuit(bool force)
{
    // Before the settings are loaded the quit goes ahead at once, with no message to scripts and
    // no network or queue shutdown.
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    // Without an input manager there is no flag to hold the answer, so an unforced quit is refused
    // further down and only a forced one goes through.
    InputManager* input = GetInputManagerPtr();
    // Raised before the message goes out, so that a handler can veto the quit by clearing it.
    if (input != nullptr)
        input->SetShouldQuit(true);
    MessageData none;
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, none);
    // A script may have cleared the flag in answer.
    if (!force && !(input != nullptr && input->ShouldQuit()))
        return false;
    // Reached only once the quit is certain; a refused quit must leave connections and loads
    // running.
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
    {
        if (GameManager* network = dynamic_instanceid_cast<GameManager>(GetGlobalManagerPointer(slot)))
            network->NetworkShutdown();
    }
    ReleaseCursor();
    // Stops the loading thread and drops waiting loads, but keeps the queue object. PlayerCleanup
    // deletes that later.
    StopPreloadOperationQueue();
    return true;
}

bool PlayerCleanup(bool force)
{
    // Written directly rather than through SetPlayerPause, so audio and time are not told, yet
    // scripts that handle the quit message already read the quit state.
    gPlayerState.pauseState = kPlayerPausedForQuit;
    if (!NotifyPlayerQuit(force))
    {
        // A refused quit ends in the running state, also when the player was paused before the
        // call.
        gPlayerState.pauseState = kPlayerRunning;
        return false;
    }
    if (IAudioPlayerEvents* audio = Service<IAudioPlayerEvents>::Get())
        audio->OnPlayerCleanup();
    GetGlobalCallbacks().playerCleanup.Invoke();
    // Goes before CleanupEngine, so no load can be integrated while the objects are being
    // destroyed.
    ReleasePreloadOperationQueue();
    const PlayerPlatformHooks* platform = Service<const PlayerPlatformHooks>::Get();
    if (platform != nullptr && platform->syncPreferences != nullptr)
        platform->syncPreferences();
    CleanupEngine();
    // Scripting is shut down after CleanupEngine, so objects and class cleanups go while the
    // runtime still exists.
    if (IsScriptingRuntimeInitialized())
        ShutdownScriptingRuntime();
    if (platform != nullptr && platform->shutdownInput != nullptr)
        platform->shutdownInput();
    FreeCoroutinesAwaitingFinalizers();
    // DestroyAllObjectsAtShutdown locks and uses the persistent manager, so it may go only after
    // CleanupEngine.
    CleanupPersistentManager();
    if (WWW* request = gPlayerState.hardwareStatisticsRequest)
        request->Release();
    // The reference was released above; clearing the pointer keeps a second cleanup from releasing
    // it again.
    gPlayerState.hardwareStatisticsRequest = nullptr;
    return true;
}

void DestroyAllObjectsAtShutdown()
{
    // Listeners run first, while the scene objects and managers still exist.
    GetGlobalCallbacks().engineShutdown.Invoke();

    // Scene objects first, with their hierarchies, then the remaining
    // non-persistent game objects.
    for (InstanceID id : AllObjectIDs())
    {
        Object* obj = Object::IDToPointer(id);
        if (obj != nullptr && obj->Is<Velto::GameObject>() && !obj->IsPersistent() &&
            (obj->GetHideFlags() & kHideFlagKeptAcrossLoad) == 0)
            DestroyObjectImmediate(obj, false);
    }
    // The second pass drops the hide-flag test and so takes the game objects that the first one
    // spared.
    for (InstanceID id : AllObjectIDs())
    {
        Object* obj = Object::IDToPointer(id);
        if (obj != nullptr && obj->Is<Velto::GameObject>() && !obj->IsPersistent())
            DestroyObjectImmediate(obj, false);
    }

    // Deleting persistent objects and managers takes the persistent manager's
    // main mutex; it comes before the object lock, as everywhere else.
    struct PersistentManagerLock
    {
        // Read once and kept, so Unlock goes to the same manager that Lock went to.
        PersistentManager* pm = GetPersistentManagerPtr();
        PersistentManagerLock()
        {
            if (pm != nullptr)
                pm->Lock();
        }
        ~PersistentManagerLock()
        {
            if (pm != nullptr)
                pm->Unlock();
        }
    } persistentLock;
    // Declared after persistentLock and therefore released before it, which keeps the lock order
    // nested.
    ObjectTableAutoLock lock;
    ReleaseAllTemporaryRenderTextures();
    // Unlike the passes above, this one takes persistent objects and other classes too. Managers
    // are spared, since objects may still ask for them while they are deleted.
    for (InstanceID id : AllObjectIDs())
    {
        Object* obj = Object::IDToPointer(id);
        if (obj != nullptr && !obj->Is<GameManager>() && (obj->GetHideFlags() & kHideFlagKeptAcrossLoad) == 0)
            DeleteObject(obj);
    }
    for (InstanceID id : AllObjectIDs())
    {
        Object* obj = Object::IDToPointer(id);
        if (obj != nullptr && !obj->Is<GameManager>())
            DeleteObject(obj);
    }
    // Objects still being destroyed on the delete thread may ask for their
    // managers (a sound source for the audio manager): they finish first.
    WaitForBatchDeletes();
    // Runs from the highest slot down to 1. Slot 0 is not visited; what it holds is left to the
    // final sweep.
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetGlobalManagerPointer(slot);
        if (manager == nullptr)
            continue;
        // Cuts the tie to the file first; the option leaves the stored copy alone.
        if (PersistentManager* pm = GetPersistentManagerPtr())
            pm->MakeObjectUnpersistent(manager->GetInstanceID(), PersistentManager::kDontDestroyFromFile);
        // The slot is emptied before the deletion, so a lookup made from the destructor gets null
        // and not a half-destroyed manager.
        SetManagerSlot(slot, nullptr);
        DeleteObject(manager);
    }
    // No filter here: whatever survived the earlier passes goes now.
    for (InstanceID id : AllObjectIDs())
    {
        if (Object* obj = Object::IDToPointer(id))
            DeleteObject(obj);
    }
}

void CleanupEngineGraphics()
{
    // Makes the call harmless when graphics never came up or were already cleaned up, so
    // CleanupEngine can call it in either case.
    if (!gEngineGraphicsInitialized)
        return;
    GetBuiltinResourceManager().DestroyAllResources();
    GetGlobalCallbacks().exitPlayMode.Unregister(&ClearIntermediateRenderers);
    gEngineGraphicsInitialized = false;
}

void CleanupEngine()
{
    // Objects go first: their destruction still needs the class tables, the render texture pool,
    // the delete thread and the screen manager, which are taken down below.
    DestroyAllObjectsAtShutdown();
    CallClassCleanups();
    GetCallbackLists().cleanup.Invoke();
    CleanupTemporaryRenderTexturePool();
    CleanupEngineGraphics();
    StopBatchDeleteThread();
    DestroyWorkerJobQueue();
    DestroyScreenManager();
    // Lets a later InitializeEngineNoGraphics run in full again.
    gEngineNoGraphicsInitialized = false;
}

void RuntimeCleanup()
{
    if (!gRuntimeInitialized)
        return;
    gRuntimeInitialized = false;
    // The shutdown entries run while the file system still exists, mirroring the order in
    // RuntimeInitialize.
    RunShutdownEntries();
    ResetCurrentDirectory();
    DestroyFileSystem();
    GetMemoryManager().FrameMaintenance(true);
}

int32_t GetTargetFrameRate()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int32_t frameRate)
{
    // Stored before the listener is told, so a listener that reads GetTargetFrameRate gets the new
    // value. The listener is called even when the value has not changed.
    gTargetFrameRate = frameRate;
    if (const TargetFrameRateListener* listener = Service<const TargetFrameRateListener>::Get())
        listener->changed(frameRate);
}

EngineString GetLoadedLevelName()
{
    const LevelLoadingState& state = GetLevelLoadingState();
    // A level from the build list takes its name from the build settings. A negative index falls
    // back to the stored name, and with none set the result is empty.
    if (state.loadedLevel >= 0)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->GetSceneName(state.loadedLevel) : EngineString();
    }
    if (state.loadedLevelNameSet)
        return state.loadedLevelName;
    return EngineString();
}

int32_t GetLevelCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetSceneCount() : 0;
}

void SleepForLoadingStep()
{
    // Paces the polling in WaitForAllToComplete and Stop, giving the loading thread time between
    // main-thread steps.
    ThreadSleep(0.01);
}

void InvokePluginRenderEvent(int eventId)
{
    if (gPlugins == nullptr)
        return;
    // Walks the live vector, so a handler must not add or remove plug-ins during the event.
    // Records without a handler are skipped.
    for (const NativePluginRecord& plugin : *gPlugins)
    {
        if (plugin.renderEvent != nullptr)
            plugin.renderEvent(eventId);
    }
}

int GetPluginCount()
{
    return gPlugins != nullptr ? static_cast<int>(gPlugins->size()) : 0;
}

int GetPluginAudioEffectDefinitions(int index, AudioEffectDefinition*** definitions)
{
    // A bad index answers 0 and leaves *definitions unwritten, so callers must go by the count.
    if (gPlugins == nullptr || index < 0 || index >= static_cast<int>(gPlugins->size()))
        return 0;
    const NativePluginRecord& plugin = (*gPlugins)[static_cast<size_t>(index)];
    return plugin.audioEffects != nullptr ? plugin.audioEffects(definitions) : 0;
}
