// The unused-asset collection: roots, references, the managed-walk switch,
// the report, and an object loaded while marking.
#include "Runtime/player/GarbageCollectSharedAssets.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/services/MonoBehaviour.h"
#include "Runtime/objects/services/RendererServices.h"
#include "Runtime/player/PreloadManager.h"
#include "tests/player/LoadingTestSupport.h"

#include <gtest/gtest.h>

// A test asset with one reference; optionally it brings a new object into
// being the first time the collector scans it, as a reference that loads an
// asset from its file would.
class ScanLoader : public NamedObject
{
    VELTO_OBJECT_CLASS(ScanLoader, NamedObject, 318, "ScanLoader", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    ScanLoader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~ScanLoader() override {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Ref, "m_Ref");
    }
    PPtr<Object> m_Ref;
    InstanceID spawnReferencing = 0;
    InstanceID spawned = 0;
};

VELTO_IMPLEMENT_OBJECT_CLASS(ScanLoader)
void ScanLoader::TransferBinaryWrite(BinaryWriteTransfer& t) { t.TransferRoot(*this); }
void ScanLoader::TransferBinaryRead(BinaryReadTransfer& t) { t.TransferRoot(*this); }
void ScanLoader::TransferTypeTreeBuild(TypeTreeBuildTransfer& t) { t.TransferRoot(*this); }
void ScanLoader::TransferSwappedRead(SwappedReadTransfer& t) { t.TransferRoot(*this); }
void ScanLoader::TransferTypeCheckedRead(TypeCheckedReadTransfer& t) { t.TransferRoot(*this); }
void ScanLoader::TransferPPtrVisit(PPtrVisitTransfer& t)
{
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

namespace
{
bool Alive(InstanceID id)
{
    return Object::IDToPointer(id) != nullptr;
}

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
    persistentUnused->SetIsPersistent(true);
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

    Object* bundle = Object::Produce(kClassAssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    Velto::GameObject& bare = MakeGameObject("RunTime");

    const InstanceID ids[] = {used->GetInstanceID(),  unused->GetInstanceID(),   persistentUnused->GetInstanceID(),
                              orphan->GetInstanceID(), onlyFromOrphan->GetInstanceID(), kept->GetInstanceID(),
                              fromKept->GetInstanceID(), bundle->GetInstanceID(),   bare.GetInstanceID()};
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
    EXPECT_TRUE(console.Contains("\nUnloading 4 unused Assets to reduce memory usage. Loaded Objects now: "));
    EXPECT_TRUE(console.Contains("Total: ")) << console.Text();
    EXPECT_TRUE(console.Contains(" ms (FindLiveObjects: "));
    EXPECT_FALSE(console.Contains("UnloadUnusedAssets incorrect"));

    loading_test::ConsoleCapture again;
    CollectUnusedAssets(true);
    EXPECT_TRUE(again.Contains("Unloading 0 unused Assets")) << again.Text();
    DestroyObjectImmediate(&go, false);
    DestroyObjectImmediate(&bare, false);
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
    root->spawnReferencing = target->GetInstanceID();
    const InstanceID targetID = target->GetInstanceID();
    const InstanceID garbageID = garbage->GetInstanceID();

    loading_test::ConsoleCapture console;
    CollectUnusedAssets(false);
    EXPECT_TRUE(console.Contains("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause "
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
    EXPECT_FALSE(op->CanProceedWithoutIntegration());
    EXPECT_EQ(op->GetProgress(), 0.0f);
    queue.WaitForAllToComplete();
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->GetProgress(), 1.0f);
    EXPECT_FALSE(Alive(id));
    op->Release();
    ReleasePreloadOperationQueue();
}
