#pragma once
// Level-loading bookkeeping: the module callback lists that engine modules
// register into, and the level-loading state: the record of every loaded or
// loading scene and the objects kept across level loads. The player resolves
// level names and queues the loads (Runtime/player/SceneLoading.h).
#include "core/base/Service.h"
#include "core/log/CallbackArray.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/BaseObject.h"

#include <cstddef>
#include <set>
#include <string>

struct ModuleCallbackLists;
typedef CallbackList<void (*)(ModuleCallbackLists&)> ModuleRunOnceCallbackArray;

struct ModuleCallbackLists
{
    CallbackArray initialize;           // run at engine initialization
    CallbackArray registeredUnused;     // every module registers here; nothing runs it
    CallbackArray cleanup;              // run at engine shutdown
    ModuleRunOnceCallbackArray runOnce; // run once by RegisterModulesOnce
    bool didRunOnce = false;
};

ModuleCallbackLists& GetCallbackLists();
// Registers every module (the optional modules' rows of the build, in their
// fixed order: the player's start-up lists define them and fill their slot,
// services/PlayerServices.h), runs the start-up table and the run-once list, once.
void RegisterModulesOnce(ModuleCallbackLists& lists);
// Runs the optional modules' rows into the lists: those the modules added, in
// the order added, then the placeholder rows no module row of the same name
// replaces.
void RegisterModules(ModuleCallbackLists& lists);

// One optional module: its name and what it registers into the lists. Each
// module adds its row from its registration function; a placeholder row keeps
// the lists' shape for a module not built yet. Adding the same table again
// does nothing. Main thread, before the module lists are registered.
struct ModuleRegistrationRow
{
    const char* name;
    void (*registerModule)(ModuleCallbackLists& lists);
};
enum : int
{
    kMaxModuleRowTables = 16,
};
void AddModuleRegistrationRows(const ModuleRegistrationRow* rows, size_t count);
void AddPlaceholderModuleRows(const ModuleRegistrationRow* rows, size_t count);
template <size_t N> inline void AddModuleRegistrationRows(const ModuleRegistrationRow (&rows)[N])
{
    AddModuleRegistrationRows(rows, N);
}
template <size_t N> inline void AddPlaceholderModuleRows(const ModuleRegistrationRow (&rows)[N])
{
    AddPlaceholderModuleRows(rows, N);
}

struct SceneLoadRecord
{
    int handle;
    EngineString scenePath;
    EngineString sharedAssetsPath;
    int buildIndex; // -1 for a scene of an asset bundle
    bool loaded;
    dynamic_array<InstanceID> roots;

    SceneLoadRecord() : handle(0), buildIndex(-1), loaded(false), roots(kMemDynamicArray) {}
};

struct LevelLoadingState
{
    dynamic_array<SceneLoadRecord*> loadedScenes{kMemDynamicArray};
    int nextSceneHandle = 100;
    dynamic_array<SceneLoadRecord*> integratingScenes{kMemDynamicArray};
    dynamic_array<InstanceID> keptObjects{kMemDynamicArray};
    int loadedLevel = 0;
    bool loadedLevelNameSet = false;
    EngineString loadedLevelName;
    EngineString requestedAssetBundleScene;
};

LevelLoadingState& GetLevelLoadingState();

void PushIntegratingScene(LevelLoadingState& state, SceneLoadRecord* record);
void PopIntegratingScene(LevelLoadingState& state);
void ReleaseSceneRecord(SceneLoadRecord* record, bool destroyRoots);
void ReleaseLoadedSceneRecords(dynamic_array<SceneLoadRecord*>& records);
SceneLoadRecord* FindSceneRecord(LevelLoadingState& state, int handle);

void AddDontDestroyOnLoad(LevelLoadingState& state, Object& obj);
void CollectObjectsKeptAcrossLoads(LevelLoadingState& state, std::set<Object*>& objects);

// Adds an object and every object it references to the set. The transfer
// framework installs the full reference walk; until then the structural
// references of game objects, components and transforms are followed.
// Provided as Service<const ReferencedObjectCollector>.
struct ReferencedObjectCollector
{
    void (*collect)(Object& obj, std::set<Object*>& objects);
};
