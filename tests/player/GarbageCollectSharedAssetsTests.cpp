// The unused-asset collection: roots, references, the managed-walk switch,
// what scripts hold on the managed heap, the report, and an object loaded
// while marking.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/player/GarbageCollectSharedAssets.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/LoadingTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A test asset with one reference; optionally it brings a new object into
// being the first time the collector scans it, as a reference that loads an
// asset from its file would.
class ScanLoader : public NamedObject
{
    // The class ID 318 appears again in RegisterLoadingTestClasses, and the two must agree.
    VELTO_OBJECT_CLASS(ScanLoader, NamedObject, 318, "ScanLoader", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ScanLoader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~ScanLoader() override {}
    // m_Ref is the one reference a visit of this object reports. The two IDs below are left out,
    // so they keep nothing alive.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Ref, "m_Ref");
    }
    PPtr<Object> m_Ref;
    // The ID that the object created during a scan will refer to; 0 turns the creation off.
    InstanceID spawnReferencing = 0;
    // The ID of the object that was created. Once it is nonzero, later scans create no more.
    InstanceID spawned = 0;
};

// Five of the six transfer functions below just forward to the template; the PPtr visit, which the
// collector uses for marking, does more.
VELTO_IMPLEMENT_OBJECT_CLASS(ScanLoader)
void ScanLoader::TransferBinaryWrite(BinaryWriteTransfer& t)
{
    t.TransferRoot(*this);
}
void ScanLoader::TransferBinaryRead(BinaryReadTransfer& t)
{
    t.TransferRoot(*this);
}
void ScanLoader::TransferTypeTreeBuild(TypeTreeBuildTransfer& t)
{
    t.TransferRoot(*this);
}
void ScanLoader::TransferSwappedRead(SwappedReadTransfer& t)
{
    t.TransferRoot(*this);
}
void ScanLoader::TransferTypeCheckedRead(TypeCheckedReadTransfer& t)
{
    t.TransferRoot(*this);
}
void ScanLoader::TransferPPtrVisit(PPtrVisitTransfer& t)
{
    // Creates the newcomer in the middle of marking, before this object's own reference is
    // reported. Nothing is made to point at the newcomer, so the collector has to notice by itself
    // that an object was added and follow its reference as well.
    if (spawnReferencing != 0 && spawned == 0)
    {
        ScanLoader* fresh = NewObject<ScanLoader>();
        fresh->m_Ref.SetInstanceID(spawnReferencing);
        spawned = fresh->GetInstanceID();
    }
    t.TransferRoot(*this);
}

namespace loading_test
{
void RegisterLoadingTestClasses()
{
    RegisterClassCallbacks(318, &ScanLoader::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace loading_test

// Scripts whose references live only on the managed heap: private fields are
// never serialized, so no reference visit of the behaviour finds them.
namespace gcscripts
{
// Storage for the static fields of GCStatics, registered below. Tests assign them directly, and
// the managed walk starts from them as a script's statics. They outlive a test, so the fixture
// resets them before and after.
VeltoEngine::EngineObject* gStaticHeld = nullptr;
VeltoEngine::EngineObject* gStaticSettings = nullptr;
std::vector<std::string> gHeard;

struct AssetKeeper : VeltoEngine::MonoBehaviour
{
    VeltoEngine::EngineObject* hidden;
    VeltoEngine::EngineObject* forRoutine;
    // The yielded object stays the enumerator's current value while it waits.
    ambrel::Iterator Hold()
    {
        // The field is read when the coroutine first runs, so the test can clear it afterwards and
        // leave the enumerator as the sole holder.
        co_yield forRoutine;
        co_yield nullptr;
    }
};

struct KeptSettings : VeltoEngine::ScriptableObject
{
    VeltoEngine::EngineObject* hidden;
    // Records the ID so that a test can tell which object was disabled, and how many were.
    void OnDisable() { gHeard.push_back("OnDisable " + std::to_string(m_InstanceID)); }
};
} // namespace gcscripts

AMBREL_MANAGED_NAME(gcscripts::AssetKeeper, "Tests", "GCAssetKeeper")
AMBREL_MANAGED_NAME(gcscripts::KeptSettings, "Tests", "GCKeptSettings")

AMBREL_REGISTER(CollectionTestScripts)
{
    using namespace ambrel;
    using namespace gcscripts;
    // The private flag matters: it keeps the fields out of the reference visit, so that the heap
    // walk alone can find what they hold. The class name is also what TestClass looks up.
    DefineClass<AssetKeeper>("Assembly - Tests.dll", "Tests", "GCAssetKeeper")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("hidden", &AssetKeeper::hidden, kFieldPrivate)
        .Field("forRoutine", &AssetKeeper::forRoutine, kFieldPrivate)
        .Method<&AssetKeeper::Hold>("Hold");
    DefineClass<KeptSettings>("Assembly - Tests.dll", "Tests", "GCKeptSettings")
        .Parent("VeltoEngine", "ScriptableObject")
        .Field("hidden", &KeptSettings::hidden, kFieldPrivate)
        .Method<&KeptSettings::OnDisable>("OnDisable");
    // Sealed and abstract together make a static class: it has no instances, just the two static
    // fields backed by the globals above.
    DefineClass("Assembly - Tests.dll", "Tests", "GCStatics", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("held", &gStaticHeld, kFieldPrivate | kFieldStatic)
        .StaticField("settings", &gStaticSettings, kFieldPrivate | kFieldStatic);
}

namespace
{
// Takes an ID and not a pointer, because after a collection a pointer may refer to a deleted
// object.
bool Alive(InstanceID id)
{
    return Object::IDToPointer(id) != nullptr;
}

// Sets up the object model first, so a test can start with this call. The new object has no owner:
// it lives until a collection finds it unused or a test deletes it.
template <class T> T* Make()
{
    loading_test::EnsureObjectModel();
    return NewObject<T>();
}

Velto::GameObject& MakeGameObject(const char* name)
{
    loading_test::EnsureObjectModel();
    return CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
}
} // namespace

TEST(CollectUnusedAssets, KeepsWhatTheSceneReachesAndDestroysTheRest)
{
    Velto::GameObject& go = MakeGameObject("Holder");
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, kClassMeshFilter, nullptr, nullptr));
    ASSERT_NE(filter, nullptr);
    Mesh* used = Make<Mesh>();
    Mesh* unused = Make<Mesh>();
    Mesh* persistentUnused = Make<Mesh>();
    // Being persistent does not protect an asset: with no reference to it, it goes like the
    // others.
    persistentUnused->SetIsPersistent(true);
    // This makes the chain that saves the mesh: game object, mesh filter, mesh.
    filter->SetSharedMesh(used->GetInstanceID());

    // An asset referenced only by another unreferenced asset goes with it.
    ScanLoader* orphan = Make<ScanLoader>();
    Mesh* onlyFromOrphan = Make<Mesh>();
    orphan->m_Ref = onlyFromOrphan;

    // Hide-flag value 32 keeps an object and what it references.
    ScanLoader* kept = Make<ScanLoader>();
    kept->SetHideFlags(32);
    Mesh* fromKept = Make<Mesh>();
    kept->m_Ref = fromKept;

    // Nothing refers to the bundle or to the bare game object below; they survive because of their
    // class.
    Object* bundle = Object::Produce(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    Velto::GameObject& bare = MakeGameObject("RunTime");

    // The IDs are taken before the collection, while all the pointers are still valid. The checks
    // below go by position: 1 to 4 must disappear and the other five must stay.
    const InstanceID ids[] = {
        used->GetInstanceID(),     unused->GetInstanceID(),         persistentUnused->GetInstanceID(),
        orphan->GetInstanceID(),   onlyFromOrphan->GetInstanceID(), kept->GetInstanceID(),
        fromKept->GetInstanceID(), bundle->GetInstanceID(),         bare.GetInstanceID()};
    loading_test::ConsoleCapture console;
    CollectUnusedAssets(false);
    EXPECT_TRUE(Alive(ids[0])) << "referenced by a scene component";
    EXPECT_FALSE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    EXPECT_FALSE(Alive(ids[4]));
    EXPECT_TRUE(Alive(ids[5]));
    EXPECT_TRUE(Alive(ids[6]));
    EXPECT_TRUE(Alive(ids[7])) << "asset bundles are never collected";
    EXPECT_TRUE(Alive(ids[8])) << "a run-time game object is never collected";
    // The four are unused, persistentUnused, orphan and onlyFromOrphan. An unused object left
    // behind by an earlier test would raise the number, so tests here clean up after themselves.
    EXPECT_TRUE(console.ConsoleContains("\nUnloading 4 unused Assets to reduce memory usage. Loaded Objects now: "));
    EXPECT_TRUE(console.ConsoleContains("Total: ")) << console.ConsoleText();
    EXPECT_TRUE(console.ConsoleContains(" ms (FindLiveObjects: "));
    EXPECT_FALSE(console.ConsoleContains("UnloadUnusedAssets incorrect"));

    // A second pass, this time with the managed walk, finds nothing more: what survived once is
    // still reachable.
    loading_test::ConsoleCapture again;
    CollectUnusedAssets(true);
    EXPECT_TRUE(again.ConsoleContains("Unloading 0 unused Assets")) << again.ConsoleText();
    DestroyObjectImmediate(&go, false);
    DestroyObjectImmediate(&bare, false);
    // A collection would keep the hide-flagged loader and the bundle for good, so they are deleted
    // by hand. With the holder gone too, the last collection can take the mesh its filter used.
    DeleteObject(Object::IDToPointer(ids[5]));
    DeleteObject(Object::IDToPointer(ids[6]));
    DeleteObject(Object::IDToPointer(ids[7]));
    CollectUnusedAssets(false);
}

TEST(CollectUnusedAssets, AnObjectLoadedWhileMarkingKeepsWhatItReferences)
{
    ScanLoader* root = Make<ScanLoader>();
    root->SetHideFlags(32);
    Mesh* target = Make<Mesh>();
    Mesh* garbage = Make<Mesh>();
    // The root itself refers to nothing; the ID merely tells it what the newcomer should point at.
    // The target therefore survives through the newcomer or not at all.
    root->spawnReferencing = target->GetInstanceID();
    const InstanceID targetID = target->GetInstanceID();
    const InstanceID garbageID = garbage->GetInstanceID();

    loading_test::ConsoleCapture console;
    CollectUnusedAssets(false);
    // The collector reports that an object appeared while it was marking, but does not give up:
    // the garbage mesh must still go.
    EXPECT_TRUE(console.ConsoleContains("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause "
                                 "deadlocks or crashes."));
    ASSERT_NE(root->spawned, 0);
    ScanLoader* fresh = dynamic_instanceid_cast<ScanLoader>(Object::IDToPointer(root->spawned));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(Alive(targetID)) << "the newcomer's reference must not dangle";
    EXPECT_EQ(fresh->m_Ref.GetInstanceID(), targetID);
    EXPECT_FALSE(Alive(garbageID)) << "the collection still goes on";

    // Nothing refers to the newcomer next time: it and its target go.
    root->spawnReferencing = 0;
    const InstanceID freshID = fresh->GetInstanceID();
    // The root still stores the newcomer's ID in a plain field, but that field is not transferred
    // and so does not count as a reference.
    CollectUnusedAssets(false);
    EXPECT_FALSE(Alive(freshID));
    EXPECT_FALSE(Alive(targetID));
    DeleteObject(root);
}

TEST(CollectUnusedAssets, RunsAsAQueuedOperationThatHoldsTheLoaderUntilIntegrated)
{
    Mesh* garbage = Make<Mesh>();
    const InstanceID id = garbage->GetInstanceID();
    PreloadOperationQueue& queue = GetPreloadManager();
    UnloadUnusedAssetsOperation* op = CreateUnloadUnusedAssetsOperation(true);
    // The operation holds back the loader until it has been integrated; waiting for the queue
    // carries it through that step as well.
    EXPECT_FALSE(op->CanProceedWithoutIntegration());
    EXPECT_EQ(op->GetProgress(), 0.0f);
    queue.WaitForAllToComplete();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetProgress(), 1.0f);
    EXPECT_FALSE(Alive(id));
    // The test's own reference kept the operation readable after the queue had finished with it,
    // so it is given up after the last check.
    op->Release();
    ReleasePreloadOperationQueue();
}

namespace
{
// A script world: the engine and test assemblies, a scripting manager that
// wraps any engine object, and the managers coroutines wait on.
class ManagedHeapCollection : public testing::Test
{
protected:
    // The order matters: the runtime and the object model come first, then the assemblies, then
    // the common classes looked up in them, and last the managers, since the scripting manager
    // needs the engine object class found before.
    void SetUp() override
    {
        monotest::StartBridgeForTests();
        loading_test::EnsureObjectModel();
        m_Images = {ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll"),
                    ScriptingOpenAssembly(GetScriptingDomain(), "Assembly - Tests.dll")};
        // Takes the addresses of fixture members, and m_Common is filled only afterwards. TearDown
        // sets both back to null before the members go away.
        SetScriptingManagerTables(&m_Images, &m_Common);
        {
            objects_test::LogCapture quiet;
            FillCommonScriptingClasses(m_Common);
        }
        ASSERT_NE(m_Common.veltoEngineObject, nullptr);
        m_Manager = NewObject<MonoManager>();
        m_Manager->SetClassForClassID(kClassObject, m_Common.veltoEngineObject);
        SetManagerSlot(kMonoManagerSlot, m_Manager);
        m_Time = NewObject<TimeManager>();
        m_Time->ResetTime(true);
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerSlot(kTimeManagerSlot, m_Time);
        SetManagerSlot(kDelayedCallManagerSlot, m_Calls);
        gcscripts::gStaticHeld = nullptr;
        gcscripts::gStaticSettings = nullptr;
        gcscripts::gHeard.clear();
    }
    void TearDown() override
    {
        // The statics are cleared before the collection below; otherwise what they hold would
        // count as used and leak into the next test.
        gcscripts::gStaticHeld = nullptr;
        gcscripts::gStaticSettings = nullptr;
        // Kept as IDs and looked up again, since a test may already have destroyed one.
        for (InstanceID id : m_GameObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go, true);
        // Whatever the test left behind goes now that nothing holds it.
        CollectUnusedAssets(true);
        // The slots are emptied before the managers are destroyed, so that no slot is left
        // pointing at a deleted one.
        SetManagerSlot(kTimeManagerSlot, nullptr);
        SetManagerSlot(kDelayedCallManagerSlot, nullptr);
        SetManagerSlot(kMonoManagerSlot, nullptr);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Manager);
        SetScriptingManagerTables(nullptr, nullptr);
    }

    Velto::GameObject& NewGameObject(const char* name)
    {
        Velto::GameObject& go = MakeGameObject(name);
        m_GameObjects.push_back(go.GetInstanceID());
        return go;
    }
    // Gives the managed object that stands for an engine object, creating it on first use. The
    // wrapper alone does not keep the engine object alive; something the walk reaches must hold
    // the wrapper.
    static VeltoEngine::EngineObject* Wrap(Object* object)
    {
        return reinterpret_cast<VeltoEngine::EngineObject*>(GetOrCreateScriptingObject(object));
    }
    // An asset whose one native reference points at a mesh: what keeps it
    // must keep the mesh too.
    static ScanLoader* LoaderOf(Mesh* mesh)
    {
        ScanLoader* loader = Make<ScanLoader>();
        loader->m_Ref = mesh;
        return loader;
    }
    ScriptingClassPtr TestClass(const char* name) { return FindScriptingClass("Assembly - Tests.dll", "Tests", name); }

    std::vector<ScriptingImagePtr> m_Images;
    CommonScriptingClasses m_Common;
    MonoManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_GameObjects;
};
} // namespace

TEST_F(ManagedHeapCollection, WhatScriptsHoldOnTheManagedHeapSurvivesOnlyWhenTheHeapIsWalked)
{
    Velto::GameObject& go = NewGameObject("Keeper");
    MonoBehaviour* keeper =
        CastToMonoBehaviour(AddComponent(go, kClassMonoBehaviour, TestClass("GCAssetKeeper"), nullptr));
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(keeper->GetInstance(), nullptr);
    auto* script = reinterpret_cast<gcscripts::AssetKeeper*>(keeper->GetInstance());

    // One row for each way of holding an asset, with the mesh behind it. Checking both shows that
    // an asset found through the managed heap has its own references followed too.
    struct Held
    {
        const char* how;
        InstanceID asset;
        InstanceID reachedThroughIt; // by a native reference of the asset
    };
    std::vector<Held> held;

    // A private field of the behaviour's managed instance.
    Mesh* fieldMesh = Make<Mesh>();
    ScanLoader* fieldAsset = LoaderOf(fieldMesh);
    // The chain is script instance, wrapper, loader, mesh. The first two links are managed and the
    // last is the native m_Ref.
    script->hidden = Wrap(fieldAsset);
    held.push_back({"a script field", fieldAsset->GetInstanceID(), fieldMesh->GetInstanceID()});

    // A static field.
    Mesh* staticMesh = Make<Mesh>();
    ScanLoader* staticAsset = LoaderOf(staticMesh);
    gcscripts::gStaticHeld = Wrap(staticAsset);
    held.push_back({"a static", staticAsset->GetInstanceID(), staticMesh->GetInstanceID()});

    // The value a running coroutine of the behaviour waits on; the field that
    // handed it over is cleared.
    Mesh* routineMesh = Make<Mesh>();
    ScanLoader* routineAsset = LoaderOf(routineMesh);
    script->forRoutine = Wrap(routineAsset);
    ScriptingMethodPtr hold = FindScriptingMethod(keeper->GetScriptClass(), "Hold", 0);
    ASSERT_NE(hold, nullptr);
    // Runs the coroutine up to its first yield, which hands over the wrapper. The count of 1 below
    // shows that it is still waiting when the collection runs.
    keeper->CallMethodOrStartCoroutine(hold, nullptr);
    script->forRoutine = nullptr;
    ASSERT_EQ(keeper->GetCoroutineCount(), 1u);
    held.push_back({"a coroutine", routineAsset->GetInstanceID(), routineMesh->GetInstanceID()});

    // Wrapped but held by nothing the walk sees (only this native frame).
    Mesh* loose = Make<Mesh>();
    ScanLoader* looseAsset = LoaderOf(loose);
    VeltoEngine::EngineObject* looseWrapper = Wrap(looseAsset);
    ASSERT_NE(looseWrapper, nullptr);
    const InstanceID looseIDs[] = {loose->GetInstanceID(), looseAsset->GetInstanceID()};

    // Three holders with two objects each: six must survive, and the loose pair must go.
    CollectUnusedAssets(true);
    for (const Held& h : held)
    {
        EXPECT_TRUE(Alive(h.asset)) << "held by " << h.how;
        EXPECT_TRUE(Alive(h.reachedThroughIt)) << "referenced by the asset held by " << h.how;
    }
    for (InstanceID id : looseIDs)
        EXPECT_FALSE(Alive(id)) << "held by nothing";
    // The wrapper outlives its engine object, but its pointer has been cleared, so a script that
    // still had it would not reach freed memory.
    EXPECT_EQ(GetCachedPtrOfScriptingObject(reinterpret_cast<ScriptingObjectPtr>(looseWrapper)), nullptr);

    // Without the walk the managed heap is no source of references.
    CollectUnusedAssets(false);
    for (const Held& h : held)
    {
        EXPECT_FALSE(Alive(h.asset)) << "held by " << h.how;
        EXPECT_FALSE(Alive(h.reachedThroughIt)) << "referenced by the asset held by " << h.how;
    }
    // The behaviour itself is a component of a scene object and needs no walk to survive.
    EXPECT_TRUE(Alive(keeper->GetInstanceID()));
    keeper->StopAllCoroutines();
}

TEST_F(ManagedHeapCollection, AnUnusedScriptObjectIsDisabledBeforeItIsDeleted)
{
    // Script objects as a file brings them: bound through their script asset.
    MonoScript* script = Make<MonoScript>();
    script->SetClass(TestClass("GCKeptSettings"));
    ASSERT_NE(script->GetClass(), nullptr);
    // SetScript binds the object to its class and gives it a managed instance. The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    auto makeSettings = [&]
    {
        MonoBehaviour* settings = Make<MonoBehaviour>();
        settings->SetScript(script->GetInstanceID());
        EXPECT_TRUE(settings->IsScriptableObjectInstance());
        return settings;
    };
    MonoBehaviour* kept = makeSettings();
    MonoBehaviour* dropped = makeSettings();
    ASSERT_NE(kept->GetInstance(), nullptr);
    ASSERT_NE(dropped->GetInstance(), nullptr);
    const InstanceID keptID = kept->GetInstanceID();
    const InstanceID droppedID = dropped->GetInstanceID();
    // The kept one holds an asset of its own through a private field.
    Mesh* mesh = Make<Mesh>();
    ScanLoader* asset = LoaderOf(mesh);
    reinterpret_cast<gcscripts::KeptSettings*>(kept->GetInstance())->hidden = Wrap(asset);
    // The static holds the kept object's managed instance, whose private field holds the asset,
    // which refers to the mesh. The dropped object has the same class and script but no holder.
    gcscripts::gStaticSettings = reinterpret_cast<VeltoEngine::EngineObject*>(kept->GetInstance());
    // Forgets anything heard during the setup, so the list shows just what the collection caused.
    gcscripts::gHeard.clear();

    CollectUnusedAssets(true);
    // Comparing the whole list proves three things: the dropped object was disabled, it happened
    // once, and the kept one heard nothing. The recorded ID also shows that the instance still
    // knew its engine object's ID when the message came.
    EXPECT_EQ(gcscripts::gHeard, std::vector<std::string>{"OnDisable " + std::to_string(droppedID)});
    EXPECT_FALSE(Alive(droppedID));
    EXPECT_TRUE(Alive(keptID));
    EXPECT_TRUE(Alive(script->GetInstanceID())) << "the kept object's script";
    EXPECT_TRUE(Alive(asset->GetInstanceID()));
    EXPECT_TRUE(Alive(mesh->GetInstanceID()));
}
