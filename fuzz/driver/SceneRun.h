#pragma once
// A scene file run the way the player runs its first scene: the player is
// started once on a Data folder made by the data builder; each scene is
// loaded in first-scene mode (hierarchy, components, the consistency checks
// and the wake-up), runs one frame of the player loop and is destroyed
// again, with whatever the load left outside a game object. Shared by the
// scene fuzz target and the damaged-scene tests.
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "Runtime/player/TimeManager.h"
#include "tools/databuild/DataBuilder.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace scene_run
{
// Swallows console output: a damaged scene logs every error it meets, and
// printing them costs more than the load.
inline int SilentConsole(int, const char*, va_list)
{
    return 0;
}

// The player on a fresh built Data folder; returns the folder, empty when
// the player could not start.
inline std::string StartPlayer()
{
    // The modules fill their slots first, as in every program's entry; a
    // second call does nothing.
    RegisterEngineModules();
    if (!InitializeEngineNoGraphics())
        return std::string();
    const std::string data = databuild::BuildTemporaryDataFolder();
    if (data.empty())
        return data;
    if (!PlayerInitEngineNoGraphics(data, std::string(GetParentDirectory(data))) || !PlayerInitEngineGraphics())
    {
        databuild::RemoveTemporaryDataFolder(data);
        return std::string();
    }
    return data;
}

inline bool StopPlayer(const std::string& data)
{
    const bool cleaned = PlayerCleanup(true);
    ResetCurrentDirectory();
    databuild::RemoveTemporaryDataFolder(data);
    return cleaned;
}

// WaitForAllToComplete without its pauses: its steps are the same, but it
// rests 11 ms between them, which would make a run of many scenes wait more
// than it loads. Between steps this thread gives its processor away instead
// of sleeping: a fuzz run pins the process to one core, where any pause
// outlasting the loading thread's step leaves that core idle (a 0.1 ms sleep
// did, for a third of a run).
inline void WaitForLoad()
{
    PreloadOperationQueue& queue = GetPreloadManager();
    Thread& thread = queue.GetThread();
    const int32_t priority = thread.GetPriority();
    thread.SetPriority(kHighPriority);
    while (queue.HasPendingOperations())
    {
        queue.UpdateSingleStep(kPreloadStepForceCompletion, INT_MAX);
        std::this_thread::yield();
    }
    thread.SetPriority(priority);
}

// Checks run between the steps: the tests look at the state there.
struct Probes
{
    std::function<void()> afterFrame;
    std::function<void()> afterUnload;
};

// Whether ids (sorted) are exactly the live objects: as many, each alive. A
// look-up per ID, where a search of all objects walks every bucket of the
// object map.
inline bool AreTheLiveObjects(const std::vector<InstanceID>& ids)
{
    if (Object::GetLiveObjectCount() != ids.size())
        return false;
    for (InstanceID id : ids)
        if (Object::IDToPointer(id) == nullptr)
            return false;
    return true;
}

// Loads the scene file at path, runs one frame and destroys every object the
// load made. False when the load did not complete.
inline bool LoadRunAndDestroy(const std::string& path, const Probes& probes = Probes())
{
    // The objects alive between runs, as the last run left them.
    static std::vector<InstanceID> resident;
    std::vector<InstanceID> before;
    if (AreTheLiveObjects(resident))
        before = resident;
    else
        FindAllObjectIDsDerivedFrom(kClassObject, before, true);

    LevelLoadingState& state = GetLevelLoadingState();
    state.loadedLevel = 0;
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    SceneLoadRecord* record = nullptr;
    AsyncOperation* operation = CreateSceneLoad(state, path, "", 0, kSceneLoadFirstScene, true, record);
    WaitForLoad();
    const bool loaded = record != nullptr && record->loaded;
    if (operation != nullptr)
        operation->Release();
    PlayerLoop();
    if (probes.afterFrame)
        probes.afterFrame();

    UnloadPreviousLevel(state);
    if (probes.afterUnload)
        probes.afterUnload();
    // Components no game object took stay behind the unload.
    if (!AreTheLiveObjects(before))
    {
        std::vector<InstanceID> after;
        FindAllObjectIDsDerivedFrom(kClassObject, after, true);
        for (InstanceID id : after)
        {
            if (std::binary_search(before.begin(), before.end(), id))
                continue;
            if (Object* obj = Object::IDToPointer(id))
                DestroyObjectImmediate(obj, true);
        }
    }
    resident.swap(before);
    return loaded;
}
} // namespace scene_run
