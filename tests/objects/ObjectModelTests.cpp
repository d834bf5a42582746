// Objects and instance IDs, shared names, and the class registry.
#include "Runtime/shaders/Material.h"
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/CommonStrings.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/SharedString.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/objects/ManagedTestClasses.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RegistrationRows.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>
#include <vector>

using namespace objects_test;

namespace
{
// A persistent manager that knows a few file objects.
class FakePersistence : public PersistentObjectProvider
{
public:
    // What the pretend file holds: the class to produce for each instance ID.
    std::map<InstanceID, ClassID> stored;
    // Objects a loading thread has finished but not yet registered, filled in by the test itself.
    std::map<InstanceID, Object*> threaded;
    // Each call to MakeObjectUnpersistent with its destroying flag, in call order.
    std::vector<std::pair<InstanceID, bool>> forgotten;
    // Counts every request, failed ones included, so a test can tell that a lookup never got as
    // far as the provider.
    int loads = 0;

    void MakeObjectUnpersistent(InstanceID id, bool destroying) override { forgotten.emplace_back(id, destroying); }
    // Produces the object under the very ID that was asked for. Null comes back both for an ID the
    // file does not hold and for a class that cannot be produced.
    Object* LoadObject(InstanceID id) override
    {
        ++loads;
        auto it = stored.find(id);
        if (it == stored.end())
            return nullptr;
        Object* obj = Object::Produce(it->second, id, kMemBaseObject, kCreateObjectDefault);
        // Marks the object as belonging to a file; the lookup test below expects its destruction
        // to be reported back through MakeObjectUnpersistent.
        if (obj != nullptr)
            obj->SetIsPersistent(true);
        return obj;
    }
    // Looks among the live objects and never produces one, so it leaves the load count alone.
    Object* GetOrProduceObject(InstanceID id) override { return Object::IDToPointer(id); }
    Object* FindCompletedThreadedObject(InstanceID id) override
    {
        auto it = threaded.find(id);
        return it == threaded.end() ? nullptr : it->second;
    }
    // Answers from the table without producing the object. On false, classID is left as the caller
    // had it.
    bool GetStoredClassID(InstanceID id, ClassID& classID) override
    {
        auto it = stored.find(id);
        if (it == stored.end())
            return false;
        classID = it->second;
        return true;
    }
    // The instance ID itself serves as the path ID, so the reverse mapping below needs nothing
    // else: 70 becomes {1, 70} and comes back as 70.
    LocalObjectID InstanceIDToFileAndPathID(InstanceID id) override { return LocalObjectID{1, id}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) override
    {
        return static_cast<InstanceID>(id.pathID);
    }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};

// Installs the fake for one scope. The service holds a pointer into this struct, and the
// destructor body clears it before the fake member dies. It resets to null and not to an earlier
// provider, so two of these must not be nested.
struct ScopedPersistence
{
    FakePersistence fake;
    ScopedPersistence() { Service<PersistentObjectProvider>::Set(&fake); }
    ~ScopedPersistence() { Service<PersistentObjectProvider>::Set(nullptr); }
};

// The caller owns the mesh and ends it with DeleteObject.
Mesh* NewMesh()
{
    return NewObject<Mesh>();
}
} // namespace

TEST(InstanceIDs, RunTimeIDsCountDownByTwoAndReserveTheFileRange)
{
    KeptInstanceIDCounter keptCounter;
    struct Case
    {
        InstanceID counter;
        bool reserve;
        InstanceID first;
        InstanceID second;
    };
    // The counter holds the last ID given out, so -10 yields -12 and then -14. Reserving moves a
    // counter of -500 down to -10000, which makes the next ID -10002; one already below that, such
    // as -10040, stays where it is.
    const Case cases[] = {
        {-10, false, -12, -14},
        {-500, true, -10002, -10004},
        {-10040, true, -10042, -10044},
    };
    for (const Case& c : cases)
    {
        SetRunTimeInstanceIDCounter(c.counter);
        if (c.reserve)
            ReserveRunTimeInstanceIDRange();
        Mesh* a = NewMesh();
        Mesh* b = NewMesh();
        EXPECT_EQ(a->GetInstanceID(), c.first) << "counter " << c.counter;
        EXPECT_EQ(b->GetInstanceID(), c.second) << "counter " << c.counter;
        EXPECT_EQ(Object::IDToPointer(c.first), a);
        DeleteObject(a);
        DeleteObject(b);
        // Deletion takes the entry out of the map, so the old ID finds nothing instead of a
        // dangling pointer.
        EXPECT_EQ(Object::IDToPointer(c.first), nullptr);
    }
}

TEST(InstanceIDs, ProduceRefusesAbstractAndUnknownClassesWithoutUsingAnID)
{
    KeptInstanceIDCounter keptCounter;
    SetRunTimeInstanceIDCounter(-100);
    // An ID of 0 asks for a fresh run-time ID. The class has to be checked before one is drawn, or
    // each refused request would move the counter by two.
    EXPECT_EQ(Object::Produce(kClassGameManager, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(7, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(kClassObject, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(GetRunTimeInstanceIDCounter(), -100);
}

TEST(InstanceIDs, LoadingThreadObjectsStayOutOfTheMapUntilRegistered)
{
    // The object knows its ID and class from the start; what the loading-thread flag holds back is
    // the map entry, which RegisterWithInstanceID adds later.
    Object* obj = Object::Produce(kClassMesh, 4242, kMemBaseObject, kCreateObjectFromLoadingThread);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetInstanceID(), 4242);
    EXPECT_EQ(obj->GetCachedClassID(), kClassMesh);
    EXPECT_TRUE(obj->Is<NamedObject>());
    EXPECT_EQ(Object::IDToPointer(4242), nullptr);
    Object::RegisterWithInstanceID(obj);
    EXPECT_EQ(Object::IDToPointer(4242), obj);
    DeleteObject(obj);
}

TEST(InstanceIDs, DuplicateInsertIsRefusedLoudlyAndNeverOrphansTheHolder)
{
    Object* holder = Object::Produce(kClassMesh, 5000, kMemBaseObject, kCreateObjectDefault);
    // Starts capturing after the holder exists, so the count below belongs to the second Produce
    // alone.
    LogCapture log;
    Object* newcomer = Object::Produce(kClassMesh, 5000, kMemBaseObject, kCreateObjectDefault);
    // The newcomer is refused a map entry, not its existence: the caller still receives it and has
    // to delete it.
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(log.Count("Instance ID 5000 is already held by another object"), 1u);
    EXPECT_EQ(Object::IDToPointer(5000), holder);

    // Destroying the refused newcomer must leave the holder findable.
    DeleteObject(newcomer);
    EXPECT_EQ(Object::IDToPointer(5000), holder);
    DeleteObject(holder);
    EXPECT_EQ(Object::IDToPointer(5000), nullptr);
}

TEST(InstanceIDs, TheMapStartsWithRoomForSixtyFiveThousandObjects)
{
    // The table is taken as full at half its buckets, as the next test also reckons: 131072 / 2 =
    // 65536 objects. The count is exact, so this has to run before the next test, which doubles
    // the table.
    EXPECT_EQ(GetInstanceIDMapBucketCount(), 131072u);
}

// A load reserves room before it registers its objects; registering them must
// then never rehash the map, even when a previous scene's erased entries still
// fill it (a rehash here would land in a frame's integration slice).
TEST(InstanceIDs, ReservedRoomHoldsTheWholeLoadWithoutRehashing)
{
    const size_t start = GetInstanceIDMapBucketCount();
    const size_t threshold = start / 2;
    struct Case
    {
        const char* name;
        size_t erasedBefore;
        size_t loaded;
        size_t bucketsAfterReserve;
    };
    // With 131072 buckets the threshold is 65536. The first case erases 52428 and loads 52428:
    // together 104856, past the threshold unless the erased entries are purged first, yet the live
    // ones fit the same table. The second loads 98304, which needs 262144 buckets.
    const Case cases[] = {
        {"after a scene was unloaded", threshold * 4 / 5, threshold * 4 / 5, start},
        {"a load larger than the map", 0, threshold * 3 / 2, start * 2},
    };
    for (const Case& c : cases)
    {
        std::vector<Object*> objects;
        for (size_t i = 0; i < c.erasedBefore; ++i)
            objects.push_back(NewMesh());
        for (Object* obj : objects)
            DeleteObject(obj);
        // The pointers are dead by now; the vector is reused for the load itself.
        objects.clear();

        ReserveInstanceIDMap(c.loaded);
        EXPECT_EQ(GetInstanceIDMapBucketCount(), c.bucketsAfterReserve) << c.name;
        for (size_t i = 0; i < c.loaded; ++i)
            objects.push_back(NewMesh());
        // The same count as straight after the reserve: the inserts did not grow the table.
        EXPECT_EQ(GetInstanceIDMapBucketCount(), c.bucketsAfterReserve) << c.name;
        for (Object* obj : objects)
        {
            // The rebuilt table must still lead from each ID to its own object, whatever slot it
            // moved to.
            ASSERT_EQ(Object::IDToPointer(obj->GetInstanceID()), obj) << c.name;
            DeleteObject(obj);
        }
    }
}

// Erased entries lengthen the probes of every later insert and lookup: a
// load large against the map purges them on the main thread; a small load,
// or one reserved from another thread, leaves them.
TEST(InstanceIDs, ALargeLoadOnTheMainThreadPurgesErasedEntries)
{
    ReserveInstanceIDMap(GetInstanceIDMapBucketCount() / 8); // what earlier tests erased goes first
    // Read again after the call above, which may have changed the bucket count. For 131072 buckets
    // this is 16384.
    const size_t large = GetInstanceIDMapBucketCount() / 8;
    // Makes the whole batch before deleting any of it, so no insert of the batch can take over a
    // slot the batch itself has erased.
    auto eraseMany = [](size_t count)
    {
        std::vector<Object*> objects;
        for (size_t i = 0; i < count; ++i)
            objects.push_back(NewMesh());
        for (Object* obj : objects)
            DeleteObject(obj);
    };
    eraseMany(large);
    const size_t erased = GetInstanceIDMapErasedCount();
    // At least, not exactly: the test claims no more than that its own erasures are in the count.
    ASSERT_GE(erased, large);

    ReserveInstanceIDMap(16);
    EXPECT_EQ(GetInstanceIDMapErasedCount(), erased) << "a small load";
    // Joined at once, so nothing runs in parallel; what differs from the purging call below is the
    // calling thread, not the size.
    std::thread([&] { ReserveInstanceIDMap(large); }).join();
    EXPECT_EQ(GetInstanceIDMapErasedCount(), erased) << "reserved from another thread";

    // One live object among the erased ones shows that the purge keeps what is still in use.
    Object* kept = NewMesh();
    ReserveInstanceIDMap(large);
    EXPECT_EQ(GetInstanceIDMapErasedCount(), 0u) << "a large load";
    EXPECT_EQ(Object::IDToPointer(kept->GetInstanceID()), kept);
    DeleteObject(kept);
}

// A PPtr followed on another thread (the loading thread binding a script)
// while the main thread enters objects into the map, grows it and takes
// objects out: the lookup must go through the lock the writers hold (the
// sanitizer build reports it otherwise), and the object it names stays found.
TEST(InstanceIDs, LookupsOffTheMainThreadRaceWithInsertsAndErases)
{
    // Done before the reader starts, so the thread finds the object model already set up.
    EnsureObjectModel();
    Object* target = Object::Produce(kClassMesh, 0, kMemBaseObject, kCreateObjectDefault);
    const PPtr<Mesh> pointer(static_cast<Mesh*>(target));
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    std::thread reader(
        [&]
        {
            // Pairs with the release store below, which ends the loop.
            while (!done.load(std::memory_order_acquire))
            {
                // Two ways to the same object, by plain ID and through the PPtr. Either one
                // failing for a moment during a rebuild counts as a miss.
                if (Object::IDToPointer(target->GetInstanceID()) != target)
                    ++misses;
                if (pointer.Get() != target)
                    ++misses;
            }
        });
    std::vector<Object*> made;
    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 500; ++i)
            made.push_back(Object::Produce(kClassMesh, 0, kMemBaseObject, kCreateObjectDefault));
        // Deletes the even positions and keeps the odd ones, so inserts and erases keep
        // alternating. The survivors go 250, 375, 437 and so on, staying below 500 however many
        // rounds run.
        for (size_t i = 0; i < made.size(); i += 2)
            DeleteObject(made[i]);
        std::vector<Object*> kept;
        for (size_t i = 1; i < made.size(); i += 2)
            kept.push_back(made[i]);
        made.swap(kept);
        // Once, midway, so that lookups meet the map before, during and after the rebuild.
        if (round == 10)
            ReserveInstanceIDMap(100000); // rebuilt while the reader looks
    }
    done.store(true, std::memory_order_release);
    // The reader reads the target's ID on each pass, so it has to be finished before the target is
    // deleted.
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    for (Object* obj : made)
        DeleteObject(obj);
    DeleteObject(target);
}

namespace
{
// Handed to the listeners as their user pointer, so it must outlive their registration. The number
// in front tells which of the two was called.
struct ListenerLog
{
    std::vector<std::pair<int, int>> calls; // (listener, event)
};

// Removes itself in the middle of the dispatch, so InvokeEvent must not depend on this entry once
// the call returns.
void ListenerA(void* user, Object* sender, int event)
{
    static_cast<ListenerLog*>(user)->calls.emplace_back(1, event);
    sender->RemoveEventListener(&ListenerA, user);
}

// Stays registered, which is why it also hears the destruction.
void ListenerB(void* user, Object*, int event)
{
    static_cast<ListenerLog*>(user)->calls.emplace_back(2, event);
}

} // namespace

TEST(ObjectEvents, ListenersRunHeadFirstMayRemoveThemselvesAndHearTheDestruction)
{
    Mesh* mesh = NewMesh();
    ListenerLog log;
    mesh->AddEventListener(&ListenerB, &log);
    // Added last and called first: event 7 is logged as {1, 7} and then {2, 7}.
    mesh->AddEventListener(&ListenerA, &log); // head
    EXPECT_TRUE(mesh->HasEventListener(&ListenerA, &log));

    mesh->InvokeEvent(7);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{1, 7}, {2, 7}}));
    // The function and its user pointer together identify a listener, and the pair is gone after
    // its own call.
    EXPECT_FALSE(mesh->HasEventListener(&ListenerA, &log));

    log.calls.clear();
    // Listener 1 left during event 7, so a single entry is expected here. The log is still in
    // scope when the mesh makes this last call.
    DeleteObject(mesh);
    EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{2, kObjectEventDestroy}}));
}

TEST(ObjectDestruction, ClearsTheManagedWrapperAndFreesItsHandle)
{
    // The managed side has to be up before a wrapper can be made.
    StartManagedForTests();
    Mesh* mesh = NewMesh();
    ScriptingObjectPtr wrapper = NewScriptingObject(ManagedClass("EngineObject"));
    ASSERT_NE(wrapper, nullptr);
    // Links the wrapper to the mesh by hand. Without real values in both fields, finding them zero
    // and null after the deletion would prove nothing.
    SetInstanceIDOfScriptingObject(wrapper, mesh->GetInstanceID());
    SetCachedPtrOfScriptingObject(wrapper, mesh);
    // Compared as a difference, since other objects may hold handles of their own.
    const size_t handlesBefore = ambrel::GCHandleCount();
    mesh->SetScriptingObject(wrapper);
    EXPECT_EQ(ambrel::GCHandleCount(), handlesBefore + 1);
    EXPECT_EQ(ScriptingGCHandleGetTarget(mesh->GetGCHandle()), wrapper);

    // Scripts may still hold the wrapper: it stays, emptied.
    DeleteObject(mesh);
    EXPECT_EQ(GetInstanceIDOfScriptingObject(wrapper), 0);
    EXPECT_EQ(GetCachedPtrOfScriptingObject(wrapper), nullptr);
    EXPECT_EQ(ambrel::GCHandleCount(), handlesBefore);
}

TEST(ObjectLookups, PersistentObjectsLoadForgetAndAnswerLiveness)
{
    ScopedPersistence persistence;
    // Four answers are set up: 70 can be loaded, 72 and 74 are stored but their classes cannot be
    // produced, and 76 is not in the file at all.
    persistence.fake.stored[70] = kClassMesh;
    persistence.fake.stored[72] = kClassNamedObject; // abstract: never loadable
    persistence.fake.stored[74] = 7;                 // not registered

    EXPECT_TRUE(IsInstanceIDLiveOrLoadable(70));
    EXPECT_FALSE(IsInstanceIDLiveOrLoadable(72));
    EXPECT_FALSE(IsInstanceIDLiveOrLoadable(74));
    EXPECT_FALSE(IsInstanceIDLiveOrLoadable(76));
    // Zero and run-time IDs are turned away before the provider is asked; the load count below
    // would show it otherwise.
    EXPECT_EQ(LoadPersistentObject(0), nullptr);
    EXPECT_EQ(LoadPersistentObject(-12), nullptr);

    Object* loaded = InstanceIDToObject(70);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(InstanceIDToObject(70), loaded) << "a live object is not loaded twice";
    // One request in total: neither the liveness questions, the refused IDs nor the second lookup
    // reached LoadObject.
    EXPECT_EQ(persistence.fake.loads, 1);

    // Works in place. 70 is live and becomes 0, while 76 names no live object and is left as it
    // is.
    InstanceID ids[] = {70, 76, 0};
    ClearLiveInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 76);

    DeleteObject(loaded);
    // Deleted while the fake is still installed, so the provider hears of it, with the flag
    // telling that the object is going away.
    ASSERT_EQ(persistence.fake.forgotten.size(), 1u);
    EXPECT_EQ(persistence.fake.forgotten[0], std::make_pair(70, true));
}

TEST(ObjectLookups, PendingLoadsAreFoundOnlyWhenAsked)
{
    ScopedPersistence persistence;
    // Made as a loading thread would make it: it has an ID but no map entry, so the provider's
    // threaded table is the one way to find it.
    Mesh* pending = static_cast<Mesh*>(Object::Produce(kClassMesh, 90, kMemBaseObject, kCreateObjectFromLoadingThread));
    persistence.fake.threaded[90] = pending;
    // Without the flag a half-finished load stays hidden, even though the provider knows of it.
    EXPECT_EQ(FindObjectIncludingPendingLoads(90, 0), nullptr);
    EXPECT_EQ(FindObjectIncludingPendingLoads(90, kFindIncludingPendingLoads), pending);
    EXPECT_EQ(FindObjectIncludingPendingLoads(0, kFindIncludingPendingLoads), nullptr);
    // The object never entered the map, so it goes through DestroyObjectMemory and not through
    // DeleteObject as registered ones do.
    DestroyObjectMemory(pending);
}

TEST(ObjectLookups, FindAllDerivedSortsByInstanceIDWhenAsked)
{
    KeptInstanceIDCounter keptCounter;
    // Gives the three objects -2002, -2004 and -2006. Sorting ascends, so the newest comes first,
    // the reverse of the order they were made in.
    SetRunTimeInstanceIDCounter(-2000);
    Mesh* a = NewMesh();
    Material* b = NewObject<Material>();
    Mesh* c = NewMesh();
    std::vector<InstanceID> ids;
    FindAllObjectIDsDerivedFrom(kClassNamedObject, ids, true);
    std::vector<InstanceID> ours;
    for (InstanceID id : ids)
    {
        // Objects left by other tests may be alive too; these bounds pick out the three made here.
        if (id <= -2002 && id >= -2006)
            ours.push_back(id);
    }
    EXPECT_EQ(ours, (std::vector<InstanceID>{-2006, -2004, -2002}));
    std::vector<Object*> meshes;
    FindAllObjectsDerivedFrom(kClassMesh, meshes, true);
    // The material is a named object like the meshes, but no mesh, so the narrower search must
    // leave it out.
    EXPECT_EQ(std::count(meshes.begin(), meshes.end(), b), 0);
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(c);
}

// The searches walk a list of the live objects with holes where objects were
// destroyed; registrations fill the holes and many holes pack the list again.
// Through all of it each live object is found exactly once, a destroyed one
// never, and a refused duplicate neither adds its holder twice nor takes it
// away.
TEST(ObjectLookups, SearchesFindEachLiveObjectOnceThroughDestroysReuseAndRepacking)
{
    std::vector<Mesh*> made;
    for (int i = 0; i < 3000; ++i)
        made.push_back(NewMesh());
    std::set<InstanceID> live, dead;
    for (size_t i = 0; i < made.size(); ++i)
    {
        // Every other one, then a run: past a thousand holes and half the list.
        if (i % 2 == 0 || (i > 1000 && i < 2000))
        {
            dead.insert(made[i]->GetInstanceID());
            DeleteObject(made[i]);
        }
        else
            live.insert(made[i]->GetInstanceID());
    }
    // Registrations after the holes were made, so they pass through the reuse of free places. The
    // live set now holds 1500.
    for (int i = 0; i < 500; ++i)
        live.insert(NewMesh()->GetInstanceID());
    // The set is sorted and run-time IDs count down, so this is the most recently made mesh.
    const InstanceID held = *live.begin();
    {
        LogCapture log;
        // Made under an ID that is taken and deleted at once. If its removal went by ID alone, the
        // holder would vanish from the searches below.
        DeleteObject(Object::Produce(kClassMesh, held, kMemBaseObject, kCreateObjectDefault));
    }

    std::vector<InstanceID> ids;
    FindAllObjectIDsDerivedFrom(kClassMesh, ids, false);
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(kClassMesh, objects, false);
    // The ID search and the object search are compared position by position, which needs equal
    // lengths first.
    ASSERT_EQ(ids.size(), objects.size());
    std::map<InstanceID, int> seen;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(objects[i]->GetInstanceID(), ids[i]);
        ++seen[ids[i]];
    }
    // A missing ID reads as 0 here and a doubled one as 2, so both mistakes fail the same check.
    for (InstanceID id : live)
        EXPECT_EQ(seen[id], 1) << "live " << id;
    // Asks count first, since indexing the map would add an entry for each destroyed ID.
    for (InstanceID id : dead)
        EXPECT_EQ(seen.count(id) != 0 ? seen[id] : 0, 0) << "destroyed " << id;
    for (InstanceID id : live)
        DeleteObject(Object::IDToPointer(id));
    ids.clear();
    FindAllObjectIDsDerivedFrom(kClassMesh, ids, false);
    // Meshes of other tests may still turn up, so the result need not be empty; it just must not
    // name one of ours.
    for (InstanceID id : ids)
        EXPECT_EQ(live.count(id), 0u) << "destroyed " << id;
}

TEST(SharedNames, CommonNamesPointIntoTheConstantBuffer)
{
    struct Case
    {
        const char* name;
        size_t offset;
    };
    // Offsets count characters from the start of the buffer, so a name put in or lengthened there
    // shifts those behind it and these numbers with them.
    const Case cases[] = {
        {"AABB", 0}, {"GameObject", 172}, {"m_Name", 427}, {"Transform", 884}, {"m_ScriptingClassIdentifier", 1015},
        {"", 1042}};
    for (const Case& c : cases)
    {
        SharedString s;
        s.Set(c.name, kMemString);
        // Compares addresses, not text: a private copy with the same characters would fail.
        EXPECT_EQ(s.GetRaw(), kCommonTypeStrings + c.offset) << c.name;
        // A common name has no holders to count, since its characters belong to the constant
        // buffer.
        EXPECT_EQ(s.GetRefCount(), 0u);
    }
    EXPECT_EQ(std::string(CommonString.Vector3f), "Vector3f");
    // Finding a name that already lies in the buffer gives back the same address.
    EXPECT_EQ(CommonStringTable::Find(CommonString.Int), CommonString.Int);
    EXPECT_EQ(CommonStringTable::Find("NoSuchCommonName"), nullptr);
    EXPECT_EQ(CommonStringTable::Find(nullptr), nullptr);
    EXPECT_STREQ(SharedString().c_str(), "");
}

TEST(SharedNames, CountedNamesAreSharedAndTheCountDoesNotWrap)
{
    SharedString first;
    first.Set("Player Ship", kMemBaseObject);
    EXPECT_FALSE(first.IsCommon());
    const char* chars = first.GetRaw();

    // Mass instantiation shares every child's name: far beyond 65535 holders.
    std::vector<SharedString> holders(70000);
    for (SharedString& holder : holders)
        holder.Assign(first);
    // 70000 holders and the first one. A 16-bit count would have wrapped to 70001 - 65536 = 4465
    // and let the characters go while most holders still used them.
    EXPECT_EQ(first.GetRefCount(), 70001u);
    holders.clear();
    EXPECT_EQ(first.GetRefCount(), 1u);
    // Still the same address after the holders have gone: the remaining one kept the characters
    // alive.
    EXPECT_EQ(first.GetRaw(), chars);
    EXPECT_STREQ(first.c_str(), "Player Ship");

    // Setting a name from its own characters keeps them readable.
    first.Set(first.c_str(), kMemString);
    EXPECT_STREQ(first.c_str(), "Player Ship");
}

TEST(SharedNames, NamedObjectKeepsItsNameWhenSetToTheSameText)
{
    Mesh* mesh = NewMesh();
    mesh->SetName("Hull");
    const char* before = mesh->GetName();
    mesh->SetName("Hull");
    // The address is unchanged, so setting an equal name did not allocate a new string.
    EXPECT_EQ(mesh->GetName(), before);
    mesh->SetName("Keel");
    EXPECT_STREQ(mesh->GetName(), "Keel");
    DeleteObject(mesh);
}

// Has no expectation of its own: a lost or doubled release would show as a crash or in a checked
// build. The race is narrow, hence the fifty rounds.
TEST(SharedNames, HoldersMayBeReleasedOnTwoThreads)
{
    for (int round = 0; round < 50; ++round)
    {
        SharedString source;
        source.Set("shared across threads", kMemString);
        std::vector<SharedString> left(200);
        std::vector<SharedString> right(200);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i].Assign(source);
            right[i].Assign(source);
        }
        // Gives up the source's own share first, so the last of the 400 holders frees the string,
        // on whichever thread that happens to be.
        source.Release();
        // Each thread clears its own vector; the string and its count are all they have in common.
        std::thread a([&] { left.clear(); });
        std::thread b([&] { right.clear(); });
        a.join();
        b.join();
    }
}

// The rows of every module against what its tests folder's *.rows file
// expects of it; a new module adds its own file and edits nothing here.
TEST(ClassRegistry, EveryClassOfTheBuildIsRegisteredWithItsBaseAndKind)
{
    const velto::test::ExpectedRegistration expected = velto::test::ReadExpectedRegistration();
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(expected.errors.empty()) << expected.errors.front();
    velto::test::CheckClassRows(expected);
    // The root of every class has no row: the object model registers it.
    const ClassRecord* object = GetClassRecord(kClassObject);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "Object");
    EXPECT_EQ(object->base, nullptr);
    EXPECT_TRUE(object->isAbstract);
}

// The engine's classes keep clear of the IDs the tests' own classes take,
// and stay under the cap the registry's bit sets cover.
TEST(ClassRegistry, NoEngineRowTakesATestClassIDOrOneAboveTheCap)
{
    size_t count = 0;
    const ClassRegistrationRow* rows = GetClassRegistrationRows(count);
    // Without a row the loop below would pass without having checked anything.
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        const ClassID id = rows[i].classID;
        EXPECT_TRUE(id >= 0 && id < kClassCount) << id;
        EXPECT_FALSE(id >= kFirstTestClassID && id <= kLastTestClassID) << id << " is a test class ID";
    }
}

namespace
{
// Has to stay 0 in the placeholder test: adding a row must not call its callback.
int gStandInRegistrations = 0;
void CountStandInRegistration()
{
    ++gStandInRegistrations;
}

// Goes through the whole table instead of stopping at the first match, so seen tells a duplicated
// row from a single one. Returns null with seen at 0 when the class has no row, and the last match
// otherwise.
const ClassRegistrationRow* FindRow(const ClassRegistrationRow* rows, size_t count, ClassID classID, int& seen)
{
    const ClassRegistrationRow* found = nullptr;
    seen = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (rows[i].classID == classID)
        {
            found = &rows[i];
            ++seen;
        }
    }
    return found;
}
} // namespace

// A placeholder row gives way to a module's row of the same class ID and
// stays for a class no module registers; a table added twice counts once.
TEST(ClassRegistry, PlaceholderRowsGiveWayToModuleRows)
{
    size_t before = 0;
    const ClassRegistrationRow* rows = GetClassRegistrationRows(before);
    int seen = 0;
    const ClassRegistrationRow* camera = FindRow(rows, before, kClassCamera, seen);
    ASSERT_NE(camera, nullptr);
    // Copied out of the row, because the table is fetched anew once the placeholders are in.
    const ClassCallback cameraRegister = camera->registerClass;
    ASSERT_EQ(FindRow(rows, before, kClassRigidbody, seen), nullptr);

    // One row for a class that has a module row and one for a class that has none. Static, so the
    // table outlives the test.
    static const ClassRegistrationRow kStandIns[] = {
        {kClassCamera, &CountStandInRegistration, nullptr, nullptr, nullptr},
        {kClassRigidbody, &CountStandInRegistration, nullptr, nullptr, nullptr},
    };
    AddPlaceholderClassRows(kStandIns);
    AddPlaceholderClassRows(kStandIns);

    size_t after = 0;
    rows = GetClassRegistrationRows(after);
    // Four rows were offered in two calls and one remains: the camera rows give way, and the
    // repeated table adds nothing.
    EXPECT_EQ(after, before + 1);
    camera = FindRow(rows, after, kClassCamera, seen);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(camera->registerClass, cameraRegister);
    const ClassRegistrationRow* standIn = FindRow(rows, after, kClassRigidbody, seen);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(standIn->registerClass, &CountStandInRegistration);
    EXPECT_EQ(gStandInRegistrations, 0);
}

TEST(ClassRegistry, DerivationIsOneBitAndDerivedClassListsSkipAbstractOnes)
{
    struct Case
    {
        ClassID derived;
        ClassID base;
        bool expected;
    };
    // Covers both directions of one pair, a class against itself, and IDs without a class: 7 is
    // not registered and so does not even derive from itself.
    const Case cases[] = {
        {kClassRectTransform, kClassTransform, true},
        {kClassTransform, kClassRectTransform, false},
        {kClassCamera, kClassCamera, true},
        {kClassAreaEffector2D, kClassBehaviour, true},
        {kClassCubemap, kClassTexture, true},
        {kClassMeshRenderer, kClassBehaviour, false},
        {7, 7, false},
        {kClassCamera, 400, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
    // Holds for the root as well, since a registered class counts as derived from itself.
    for (ClassID id = 0; id < kClassCount; ++id)
    {
        if (IsClassRegistered(id))
        {
            EXPECT_TRUE(IsDerivedFrom(id, kClassObject)) << id;
        }
    }

    std::vector<ClassID> components;
    // The last argument leaves abstract classes out. The base itself is part of the result, and as
    // the list is sorted it stands in front.
    FindAllDerivedClasses(kClassComponent, components, true);
    EXPECT_TRUE(std::is_sorted(components.begin(), components.end()));
    EXPECT_EQ(components.front(), kClassComponent);
    for (ClassID abstractComponent : {8, 25, 53, 56, 133, 180, 248, 320})
        EXPECT_EQ(std::count(components.begin(), components.end(), abstractComponent), 0) << abstractComponent;
    EXPECT_EQ(std::count(components.begin(), components.end(), static_cast<ClassID>(kClassRectTransform)), 1);

    EXPECT_EQ(NameToClassID("NoSuchClass"), -1);
    EXPECT_STREQ(ClassIDToName(7), "");
    EXPECT_EQ(GetSuperClassID(kClassRectTransform), kClassTransform);
    // 0 is the answer for the root and for an unregistered ID alike, so it cannot tell the two
    // apart.
    EXPECT_EQ(GetSuperClassID(kClassObject), 0);
    EXPECT_EQ(GetSuperClassID(7), 0);
}

namespace
{
// One counter for each of two competing registrations of the same class ID, to show which callback
// survives.
int gFirstRegistrations = 0;
int gSecondRegistrations = 0;
void FirstRegistration()
{
    ++gFirstRegistrations;
}
void SecondRegistration()
{
    ++gSecondRegistrations;
}
} // namespace

TEST(ClassRegistry, RegisteringCallbacksTwiceLogsOnceAndKeepsTheSecond)
{
    LogCapture log;
    RegisterClassCallbacks(310, &FirstRegistration, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);
    // The second call is reported as an error and still takes effect.
    RegisterClassCallbacks(310, &SecondRegistration, nullptr, nullptr, nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ClassID: 310 is already registered. ClassID's have to be unique");
    EXPECT_EQ(log.Entries()[0].mode, 0x8011);
    // Registering just stores the callbacks; this is the step that runs them, and it finds the
    // second one alone.
    InitializeAllClasses();
    EXPECT_EQ(gFirstRegistrations, 0);
    EXPECT_EQ(gSecondRegistrations, 1);
    // Overwrites the entry with nulls, so a later InitializeAllClasses does not run this test's
    // callback again.
    RegisterClassCallbacks(310, nullptr, nullptr, nullptr, nullptr);
}
