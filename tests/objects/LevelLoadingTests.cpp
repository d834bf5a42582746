// Module callback lists and the level-loading state.
#include "core/log/CallbackArray.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/SceneLoading.h"
#include "Runtime/player/UnusedAssets.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;
using Velto::GameObject;

namespace
{
// A provider that knows a single stream: IsExternalStream agrees only to the path in open, and the
// object lookups find nothing. A scene that resolves while it is installed does so on the path
// alone, with no stored objects behind it.
class ExternalStreams : public PersistentObjectProvider
{
public:
    std::string open;
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* GetOrProduceObject(InstanceID) override { return nullptr; }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID, ClassID&) override { return false; }
    LocalObjectID InstanceIDToFileAndPathID(InstanceID) override { return LocalObjectID{0, 0}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID&) override { return 0; }
    bool IsExternalStream(const std::string& path) override { return path == open; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};

// Puts a build list of four levels into the build settings slot for as long as the instance lives.
// A level's position in the list is its build index, so "Level2.scene" is 2 and 4 is already out
// of range. The settings are deleted on leaving the scope, so each test that needs them declares
// its own Build first.
struct Build
{
    BuildSettings* settings;
    Build()
    {
        EnsureObjectModel();
        settings = NewObject<BuildSettings>();
        settings->SetLevels({"Menu.scene", "Level1.scene", "Level2.scene", "Level3.scene"});
        SetManagerSlot(kBuildSettingsSlot, settings);
    }
    ~Build() { DeleteObject(settings); }
};

// Filled by a plain function that carries no context of its own, hence a global. A test has to
// clear it before it registers the callback.
std::vector<int> gReleasedHandles;
void OnSceneRecordRemoved(int handle)
{
    gReleasedHandles.push_back(handle);
}
} // namespace

TEST(LevelResolution, BuildIndicesNamesAndAssetBundleScenes)
{
    Build build;
    EngineString scene, shared;
    int index = 0;
    // With an index that is not -1 the name plays no part in the match: 3 picks the fourth level,
    // and the shared assets name is built from the same number.
    ASSERT_TRUE(ResolveLevelToLoad("ignored", 3, scene, shared, index));
    EXPECT_EQ(scene, "Level3.scene");
    EXPECT_EQ(shared, "sharedassets3.assets");
    EXPECT_EQ(index, 3);
    // An index of -1 asks for a search by name. "level1" finds "Level1.scene", so neither the case
    // nor the missing extension matters.
    ASSERT_TRUE(ResolveLevelToLoad("level1", -1, scene, shared, index));
    EXPECT_EQ(index, 1);

    LogCapture log;
    // A failed lookup also resets its outputs: scene and index still hold "Level1.scene" and 1
    // from the call above, and come back empty and -1.
    EXPECT_FALSE(ResolveLevelToLoad("Shown", 99, scene, shared, index));
    EXPECT_EQ(log.Single().message,
              "Scene 'Shown' (99) couldn't be loaded because it has not been added to the build settings or the asset "
              "bundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...");
    EXPECT_TRUE(scene.empty());
    EXPECT_EQ(index, -1);
    log.Clear();
    EXPECT_FALSE(ResolveLevelToLoad("Nowhere", -1, scene, shared, index));
    EXPECT_EQ(log.Count("Scene 'Nowhere' (-1)"), 1u);
    // The asynchronous load reports an unresolvable level by returning null, so there is no
    // operation to release here.
    EXPECT_EQ(LoadLevelAsync("Nowhere", -1, false, false), nullptr);

    ExternalStreams streams;
    streams.open = "archive:/bundle/Arena.scene";
    // The service is given the address of a local, so it has to be set back to null before streams
    // leaves the scope.
    Service<PersistentObjectProvider>::Set(&streams);
    RegisterAssetBundleScene("Arena", "archive:/bundle/Arena.scene");
    // The scene is found through its registration and not in the build list, so the call succeeds
    // although the index stays -1. Success must therefore be read from the return value. The
    // shared assets name is the scene's path with a suffix instead of a numbered file.
    ASSERT_TRUE(ResolveLevelToLoad("Arena", -1, scene, shared, index));
    EXPECT_EQ(scene, "archive:/bundle/Arena.scene");
    EXPECT_EQ(shared, "archive:/bundle/Arena.scene.sharedAssets");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(GetLevelLoadingState().requestedAssetBundleScene, "Arena");
    UnregisterAssetBundleScene("Arena");
    Service<PersistentObjectProvider>::Set(nullptr);
}

TEST(SceneRecords, HandlesCountUpAndLoadsQueueThroughTheLoadingThread)
{
    Build build;
    LevelLoadingState& state = GetLevelLoadingState();
    // The loading state is shared by the whole process and earlier tests may have used up handles,
    // so the expected ones are counted from here.
    const int first = state.nextSceneHandle;
    SceneLoadRecord* a = nullptr;
    // The argument after the build index sets the kind of load: 0 replaces what is loaded, 1 in
    // the next call adds to it.
    AsyncOperation* replace = CreateSceneLoad(state, "Level1.scene", "sharedassets1.assets", 1, 0, false, a);
    SceneLoadRecord* b = nullptr;
    AsyncOperation* additive = CreateSceneLoad(state, "Level2.scene", "sharedassets2.assets", 2, 1, false, b);
    EXPECT_EQ(a->handle, first);
    EXPECT_EQ(b->handle, first + 1);
    // The replacing load also queued an unload of unused assets.
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 3u);
    // Position 1 is between the two loads, so the unload belongs to the replacing load and runs
    // before the additive one. Two loads thus make three queued operations.
    EXPECT_NE(dynamic_cast<UnloadUnusedAssetsOperation*>(GetPreloadManager().GetQueuedOperation(1)), nullptr);
    EXPECT_FALSE(a->loaded);

    // Both records exist from the moment of the request, but are marked loaded only once the queue
    // has been worked off.
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(a->loaded);
    EXPECT_TRUE(b->loaded);
    EXPECT_TRUE(state.integratingScenes.empty());
    EXPECT_TRUE(replace->IsDone());
    // The caller owns a reference to each operation and gives it back here. The scene records do
    // not depend on it: the second one is still found by its handle afterwards.
    replace->Release();
    additive->Release();
    EXPECT_EQ(FindSceneRecord(state, first + 1), b);
    EXPECT_EQ(FindSceneRecord(state, 1), nullptr);

    // This load is finished when the call returns and leaves nothing in the queue, so its record
    // can be checked at once.
    SceneLoadRecord* immediate = LoadSceneImmediately(state, "Menu.scene", "sharedassets0.assets", 0, 2);
    EXPECT_TRUE(immediate->loaded);
    EXPECT_EQ(GetPreloadManager().GetQueuedCount(), 0u);
    ReleaseLoadedSceneRecords(state.loadedScenes);
}

TEST(SceneRecords, ReleasingDestroysRootsAndTellsTheListeners)
{
    Build build;
    LevelLoadingState& state = GetLevelLoadingState();
    SceneLoadRecord* loading = nullptr;
    // The caller's reference is dropped straight away. The queued load still completes, so it does
    // not rely on that reference to stay alive.
    CreateSceneLoad(state, "Level1.scene", "", 1, 1, false, loading)->Release();
    SceneLoadRecord* loaded = LoadSceneImmediately(state, "Level2.scene", "", 2, 1);
    // CompleteAllOperations integrated the first one as well; mark it loading again.
    loading->loaded = false;
    GameObject& root = NewGameObject("SceneRoot");
    const InstanceID rootGO = root.GetInstanceID();
    // Roots are kept as instance IDs of transforms, not of game objects. Releasing the record must
    // still destroy the game object that the transform belongs to.
    loaded->roots.push_back(TransformOf(root).GetInstanceID());

    gReleasedHandles.clear();
    GetGlobalCallbacks().sceneRecordRemoved.Register(&OnSceneRecordRemoved);
    ReleaseSceneRecord(loading, true);
    EXPECT_TRUE(gReleasedHandles.empty()) << "a record still loading is not released";
    // Copied before the release so that the comparison does not need the record for it.
    const int loadedHandle = loaded->handle;
    ReleaseSceneRecord(loaded, true);
    EXPECT_EQ(gReleasedHandles, std::vector<int>{loadedHandle});
    // Asked by ID because the reference to the root is no longer usable once the object is
    // destroyed.
    EXPECT_EQ(Object::IDToPointer(rootGO), nullptr);
    EXPECT_TRUE(loaded->roots.empty());

    ReleaseLoadedSceneRecords(state.loadedScenes);
    ASSERT_EQ(state.loadedScenes.size(), 1u) << "the loading record is kept";
    EXPECT_EQ(state.loadedScenes[0], loading);
    GetGlobalCallbacks().sceneRecordRemoved.Unregister(&OnSceneRecordRemoved);
    // Records that are not loaded are passed over, so the flag is set to let the next call drop
    // this one. Otherwise it would stay in the shared state for later tests.
    loading->loaded = true;
    ReleaseLoadedSceneRecords(state.loadedScenes);
}

TEST(KeptObjects, MarkedObjectsAndWhatTheyReferenceSurviveDeadOnesAreDropped)
{
    LevelLoadingState& state = GetLevelLoadingState();
    GameObject& kept = NewGameObject("Kept");
    GameObject& keptChild = NewGameObject("KeptChild");
    TransformOf(keptChild).SetParent(&TransformOf(kept), kWorldPositionStays);
    GameObject& gone = NewGameObject("Gone");
    AddDontDestroyOnLoad(state, kept);
    AddDontDestroyOnLoad(state, kept);
    AddDontDestroyOnLoad(state, gone);
    EXPECT_EQ(state.keptObjects.size(), 3u) << "duplicates are not checked";
    DestroyNow(&gone);

    std::set<Object*> objects;
    // Collecting also prunes the list: of the three entries the one for the destroyed object goes,
    // and both entries for the kept one remain.
    CollectObjectsKeptAcrossLoads(state, objects);
    EXPECT_EQ(state.keptObjects.size(), 2u);
    EXPECT_EQ(objects.count(&kept), 1u);
    EXPECT_EQ(objects.count(&TransformOf(kept)), 1u);
    EXPECT_EQ(objects.count(&keptChild), 1u);
    // Two game objects and their two transforms. The child was not marked itself and is reached
    // through its parent's transform; the double entry adds nothing to a set.
    EXPECT_EQ(objects.size(), 4u);
    state.keptObjects.clear();
    DestroyNow(&kept);
}

namespace
{
// Element 0 counts the calls of the "Physics2D" placeholder, element 1 those of "NotBuiltModule".
int gStandInModuleCalls[2] = {};
}

// The build's ten module rows, 2D physics with its own: a placeholder of the
// same name gives way to it, one of a name no module has runs.
TEST(ModuleLists, PlaceholderRowsGiveWayToModuleRows)
{
    static const ModuleRegistrationRow kStandIns[] = {
        {"Physics2D", [](ModuleCallbackLists&) { ++gStandInModuleCalls[0]; }},
        {"NotBuiltModule", [](ModuleCallbackLists&) { ++gStandInModuleCalls[1]; }},
    };
    AddPlaceholderModuleRows(kStandIns);
    // Adding the same rows a second time must not make them run twice, which the count of 1 below
    // confirms.
    AddPlaceholderModuleRows(kStandIns);
    ModuleCallbackLists lists;
    RegisterModules(lists);
    EXPECT_EQ(gStandInModuleCalls[0], 0);
    EXPECT_EQ(gStandInModuleCalls[1], 1);
    // The lists are local and start empty. The placeholders count their calls but register
    // nothing, so the ten entries come from the module rows alone.
    EXPECT_EQ(lists.registeredUnused.GetCount(), 10u);
    EXPECT_EQ(lists.initialize.GetCount(), 10u);
    EXPECT_EQ(lists.cleanup.GetCount(), 10u);
}

TEST(ModuleLists, RegisteringModulesHappensOnce)
{
    // These are the process-wide lists, unlike the local ones above. A second registration that
    // was not held back by didRunOnce would show as 20 entries instead of 10.
    ModuleCallbackLists& lists = GetCallbackLists();
    RegisterModulesOnce(lists);
    EXPECT_TRUE(lists.didRunOnce);
    EXPECT_EQ(lists.initialize.GetCount(), 10u);
    EXPECT_EQ(lists.registeredUnused.GetCount(), 10u);
    EXPECT_EQ(lists.cleanup.GetCount(), 10u);
    RegisterModulesOnce(lists);
    EXPECT_EQ(lists.initialize.GetCount(), 10u);
}
