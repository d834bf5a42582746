// Background deletion on the "BatchDeleteObjects" thread.
#include "core/base/Mutex.h"
#include "core/base/Service.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace objects_test;

namespace
{
struct DeleteThread
{
    DeleteThread()
    {
        EnsureObjectModel();
        StartBatchDeleteThread();
    }
    ~DeleteThread() { StopBatchDeleteThread(); }
};

std::vector<InstanceID> MakeRecorders(int count)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(NewObject<TestRecorder>()->GetInstanceID());
    return ids;
}
} // namespace

TEST(BatchDelete, SixHundredObjectsTravelInThreeRecordsAndAllDie)
{
    DeleteThread thread;
    const std::vector<InstanceID> ids = MakeRecorders(600);
    const int destroyedBefore = TestRecorder::destroyed.load();
    const uint64_t recordsBefore = GetSubmittedDeleteBatchCount();

    DeleteBatch batch;
    BeginDeleteBatch(batch, ids.size());
    EXPECT_EQ(batch.capacity, 256u);
    for (InstanceID id : ids)
        QueueObjectForDeletion(Object::IDToPointer(id), batch);
    EXPECT_EQ(batch.length, 88u);
    EXPECT_EQ(batch.capacity, 256u) << "the last record has 168 empty slots";
    FlushDeleteBatch(batch);
    // Out of every lookup at once; the memory goes on the other thread.
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetSubmittedDeleteBatchCount() - recordsBefore, 3u);
    WaitForBatchDeletes();
    EXPECT_EQ(TestRecorder::destroyed.load() - destroyedBefore, 600);
}

TEST(BatchDelete, StaleInstanceIDsLeaveEmptySlotsAndStoppingFinishesTheWork)
{
    int destroyedBefore = 0;
    {
        DeleteThread thread;
        std::vector<InstanceID> ids = MakeRecorders(300);
        ids.push_back(-999999); // never existed
        DeleteObject(Object::IDToPointer(ids[5]));
        destroyedBefore = TestRecorder::destroyed.load();
        BatchDeleteObjectsByInstanceID(ids.data(), static_cast<int>(ids.size()));
        for (InstanceID id : ids)
            EXPECT_EQ(Object::IDToPointer(id), nullptr);
    } // stops the thread after the last flush
    EXPECT_EQ(TestRecorder::destroyed.load() - destroyedBefore, 299);
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
}

// A list's objects all leave the object model before any memory goes: a
// game object reads its components while it leaves, and a list is handed
// on in records of 256, so components in a record ahead of their game
// objects were freed before those read them. Without the delete thread a
// record's memory goes the moment it is handed on.
namespace
{
int gRecordersFreedAtPrepare = 0;
int gRecordersFreedBefore = 0;
} // namespace

TEST(BatchDelete, NoObjectOfAListIsFreedBeforeTheWholeListLeftTheObjectModel)
{
    EnsureObjectModel();
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    std::vector<InstanceID> ids, holders;
    for (int i = 0; i < 300; ++i)
    {
        Velto::GameObject& holder = NewGameObject("Holder");
        ids.push_back(AddTestComponent<TestRecorder>(holder).GetInstanceID());
        holders.push_back(holder.GetInstanceID());
    }
    ids.insert(ids.end(), holders.begin(), holders.end());
    ids.push_back(ids.front()); // named twice: deleted once
    gRecordersFreedBefore = TestRecorder::destroyed.load();
    gRecordersFreedAtPrepare = 0;
    TestRecorder::everyPrepare = [](TestRecorder&)
    {
        gRecordersFreedAtPrepare =
            std::max(gRecordersFreedAtPrepare, TestRecorder::destroyed.load() - gRecordersFreedBefore);
    };
    BatchDeleteObjectsByInstanceID(ids.data(), static_cast<int>(ids.size()));
    TestRecorder::everyPrepare = nullptr;
    EXPECT_EQ(gRecordersFreedAtPrepare, 0) << "recorders of an earlier record were freed before a later one left";
    EXPECT_EQ(TestRecorder::destroyed.load() - gRecordersFreedBefore, 300);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(BatchDelete, DestroyingAHierarchyDeletesChildrenAndComponents)
{
    DeleteThread thread;
    Velto::GameObject& root = NewGameObject("Root");
    std::vector<InstanceID> ids = {root.GetInstanceID(), TransformOf(root).GetInstanceID()};
    for (int i = 0; i < 5; ++i)
    {
        Velto::GameObject& child = NewGameObject("Child");
        TransformOf(child).SetParent(&TransformOf(root), kWorldPositionStays);
        ids.push_back(AddTestComponent<TestRecorder>(child).GetInstanceID());
        ids.push_back(child.GetInstanceID());
    }
    const int destroyedBefore = TestRecorder::destroyed.load();
    ReceivedMessages().clear();
    DestroyObjectImmediate(&root, false);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(ReceivedNames().size(), 10u) << "each recorder is deactivated and told it will be destroyed";
    WaitForBatchDeletes();
    EXPECT_EQ(TestRecorder::destroyed.load() - destroyedBefore, 5);
}

TEST(BatchDelete, LookupsUnderTheObjectLockRaceWithDeletion)
{
    DeleteThread thread;
    std::atomic<bool> done{false};
    std::vector<InstanceID> ids = MakeRecorders(2000);
    std::thread reader(
        [&]
        {
            size_t i = 0;
            while (!done.load(std::memory_order_acquire))
            {
                // The loading thread's lookup and use, both under the object
                // lock: once it is released the delete thread may free the
                // object, so the pointer is only good inside.
                ObjectTableAutoLock lock;
                Object* obj = FindObjectIncludingPendingLoads(ids[i % ids.size()], kFindIncludingPendingLoads);
                if (obj != nullptr)
                    (void)obj->GetCachedClassID();
                ++i;
            }
        });
    for (size_t start = 0; start < ids.size(); start += 100)
        BatchDeleteObjectsByInstanceID(&ids[start], 100);
    done.store(true, std::memory_order_release);
    reader.join();
    WaitForBatchDeletes();
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

// The loading thread makes objects and looks IDs up under the object lock;
// the main thread enters its objects into the map (the integration, which
// grows the map) and takes others out; the deletion thread runs destructors.
TEST(BatchDelete, LoadingThreadObjectsAreIntegratedWhileOthersAreDeleted)
{
    DeleteThread thread;
    const int kLoaded = 3000;
    const InstanceID kFirstLoadedID = 4000001;
    std::vector<InstanceID> ids = MakeRecorders(2000);
    Mutex handOffLock;
    std::vector<Object*> handedOff;
    std::atomic<bool> loaderDone{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kLoaded; ++i)
            {
                const InstanceID id = kFirstLoadedID + 2 * i;
                Object* obj = Object::Produce(kClassTestRecorder, id, kMemBaseObject, kCreateObjectFromLoadingThread);
                {
                    // A reference read from a file: the object it names may
                    // just have been deleted by the main thread.
                    ObjectTableAutoLock lock;
                    if (Object* other =
                            FindObjectIncludingPendingLoads(ids[i % ids.size()], kFindIncludingPendingLoads))
                        (void)other->GetCachedClassID();
                }
                MutexAutoLock lock(handOffLock);
                handedOff.push_back(obj);
            }
            loaderDone.store(true, std::memory_order_release);
        });
    const int destroyedBefore = TestRecorder::destroyed.load();
    auto integrate = [&]
    {
        std::vector<Object*> batch;
        {
            MutexAutoLock lock(handOffLock);
            batch.swap(handedOff);
        }
        for (Object* obj : batch)
            Object::RegisterWithInstanceID(obj);
    };
    for (size_t start = 0; start < ids.size(); start += 50)
    {
        BatchDeleteObjectsByInstanceID(&ids[start], 50);
        integrate();
    }
    while (!loaderDone.load(std::memory_order_acquire))
        integrate();
    loader.join();
    integrate();

    std::vector<InstanceID> loaded;
    for (int i = 0; i < kLoaded; ++i)
        loaded.push_back(kFirstLoadedID + 2 * i);
    for (InstanceID id : loaded)
        ASSERT_NE(Object::IDToPointer(id), nullptr);
    BatchDeleteObjectsByInstanceID(loaded.data(), kLoaded);
    WaitForBatchDeletes();
    EXPECT_EQ(TestRecorder::destroyed.load() - destroyedBefore, 2000 + kLoaded);
    for (InstanceID id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    for (InstanceID id : loaded)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(BatchDelete, HierarchiesLargerThanOneRecordLoseNothing)
{
    DeleteThread thread;
    Velto::GameObject& root = NewGameObject("Crowded");
    for (int i = 0; i < 300; ++i)
        AddTestComponent<TestRecorder>(root);
    std::vector<InstanceID> children;
    for (int i = 0; i < 300; ++i)
    {
        Velto::GameObject& child = NewGameObject("Child");
        TransformOf(child).SetParent(&TransformOf(root), kWorldPositionStays);
        AddTestComponent<TestRecorder>(child);
        children.push_back(child.GetInstanceID());
    }
    const int destroyedBefore = TestRecorder::destroyed.load();
    DestroyObjectImmediate(&root, false);
    for (InstanceID id : children)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    WaitForBatchDeletes();
    EXPECT_EQ(TestRecorder::destroyed.load() - destroyedBefore, 600);
}

// A feature's worker that looks objects up (under the object lock) must be
// able to finish while the main thread destroys: the flush lets such work
// end before it takes the lock.
TEST(BatchDelete, ReadersOfOtherThreadsFinishBeforeTheFlushTakesTheObjectLock)
{
    DeleteThread thread;
    static InstanceID looked;
    static int finished;
    looked = NewObject<TestRecorder>()->GetInstanceID();
    finished = 0;
    static const DeleteBatchHooks hooks = {[]
                                           {
                                               // A worker's look-up, waited for as a destroy step would.
                                               std::thread reader([] { Object::IDToPointerThreadSafe(looked); });
                                               reader.join();
                                               ++finished;
                                           }};
    const DeleteBatchHooks* before = Service<const DeleteBatchHooks>::Get();
    Service<const DeleteBatchHooks>::Set(&hooks);
    DestroyObjectImmediate(&NewGameObject("Destroyed"), false);
    Service<const DeleteBatchHooks>::Set(before);
    EXPECT_EQ(finished, 1) << "the flush finishes the readers once, before its lock";
    DestroyObjectImmediate(Object::IDToPointer(looked), false);
}
