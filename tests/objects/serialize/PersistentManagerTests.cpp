#include "core/files/AsyncReadManager.h"
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using objects_test::LogCapture;
using objects_test::TestRecorder;

namespace
{
class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        char pattern[] = "/tmp/velto_pm_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Dir = pattern;
        InitPersistentManager();
    }
    void TearDown() override
    {
        // File objects of this test would hold the IDs the next manager hands out.
        for (bool gameObjectsFirst : {true, false})
        {
            std::vector<Object*> all;
            FindAllObjectsDerivedFrom(gameObjectsFirst ? ClassID(kClassGameObject) : ClassID(kClassObject), all, false);
            std::vector<InstanceID> ids;
            for (Object* o : all)
                if (o->GetInstanceID() > 0)
                    ids.push_back(o->GetInstanceID());
            // Destroying a game object takes its children along.
            for (InstanceID id : ids)
                if (Object* o = Object::IDToPointer(id))
                {
                    // What is left after the game objects has no owner to leave.
                    if (gameObjectsFirst)
                        objects_test::DestroyNow(o);
                    else
                        DestroySingleObject(o);
                }
        }
        CleanupPersistentManager();
        std::string command = "rm -rf '" + m_Dir + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    std::string PathOf(const char* name) const { return m_Dir + "/" + name; }

    // A game object "name" (path ID goID) with its transform (transformID)
    // at x and a recorder component (recorderID, 0 for none).
    std::string WriteGameObjectFile(const char* name, int64_t goID, int64_t transformID, float x,
                                    int64_t recorderID = 0, SerializedFileWriterOptions options = {})
    {
        Velto::GameObject& go = objects_test::NewGameObject(name);
        Transform& transform = objects_test::TransformOf(go);
        transform.SetLocalPosition(Vector3f(x, 0, 0));
        TestRecorder* recorder = recorderID != 0 ? &objects_test::AddTestComponent<TestRecorder>(go) : nullptr;
        SerializedFileWriter writer(options);
        writer.AddObject(&go, goID);
        writer.AddObject(&transform, transformID);
        if (recorder != nullptr)
            writer.AddObject(recorder, recorderID);
        const std::string path = PathOf(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        objects_test::DestroyNow(&go);
        return path;
    }

    std::string m_Dir;
};

struct CollectingQueue : ThreadedIDQueue
{
    bool PushInstanceID(InstanceID id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ids.push_back(id);
        return true;
    }
    std::vector<InstanceID> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<InstanceID> out;
        out.swap(ids);
        return out;
    }
    std::mutex mutex;
    std::vector<InstanceID> ids;
};

PersistentManager& PM()
{
    return GetPersistentManager();
}

// The message a loaded component gets when its game object does not list it.
std::string NotListedMessage(const char* goName, InstanceID goID)
{
    return "GameObject '" + std::string(goName) + "' (instance ID " + std::to_string(goID) +
           ") does not reference component TestRecorder. Clearing the component's GameObject reference!";
}
} // namespace

TEST_F(PersistentManagerTest, PathNamesMatchIgnoringAsciiCaseAndKeepTheFirstSpelling)
{
    EXPECT_EQ(-1, PM().InsertPathName("Assets/Level.assets", false));
    const int a = PM().InsertPathName("Assets/Level.assets", true);
    const int b = PM().InsertPathName("assets/LEVEL.assets", true);
    const int c = PM().InsertPathName("other", true);
    EXPECT_EQ(0, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(1, c);
    EXPECT_EQ("Assets/Level.assets", PM().FileIndexToPathName(a));
    const ExternalReference reference = PM().FileIndexToExternalReference(c);
    EXPECT_EQ("other", reference.pathName);
    EXPECT_EQ(0, reference.kind);
    EXPECT_EQ(0u, reference.guid[0] | reference.guid[1] | reference.guid[2] | reference.guid[3]);
    EXPECT_EQ(c, PM().InsertExternalReference(reference, false));
    EXPECT_EQ("", PM().FileIndexToPathName(7));
}

TEST_F(PersistentManagerTest, InstanceIDsOfAssetsAndPreallocatedScenes)
{
    PM().SetupInstanceIDRanges();
    EXPECT_LE(GetRunTimeInstanceIDCounter(), -10000);
    EXPECT_EQ(10002, PM().GetInstanceIDForPath("assets", 1));
    EXPECT_EQ(10002, PM().GetInstanceIDForPath("ASSETS", 1));
    const int scene = PM().InsertPathName("scene", true);
    const int64_t pathIDs[] = {1, 5, 3};
    InstanceIDRemapper& remapper = PM().GetRemapper();
    ASSERT_TRUE(remapper.PreallocateIDs(pathIDs, 3, scene));
    EXPECT_EQ(10004 + 6, remapper.GlobalToInstanceID(GlobalObjectID{scene, 3}));
    GlobalObjectID back;
    ASSERT_TRUE(PM().InstanceIDToGlobalObjectID(10010, back));
    EXPECT_EQ(scene, back.fileIndex);
    EXPECT_EQ(3, back.pathID);
    EXPECT_EQ(0u, remapper.GetMappedCount() - 1); // only the asset has a map entry
    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(PM().InstanceIDToGlobalObjectID(10010, back));
    EXPECT_EQ(10016, PM().GetInstanceIDForPath("assets", 2));

    // Forgetting an identity.
    PM().MakeObjectUnpersistent(10002, PersistentManager::kDontDestroyFromFile);
    EXPECT_FALSE(PM().InstanceIDToGlobalObjectID(10002, back));
    EXPECT_EQ(10018, PM().GetInstanceIDForPath("assets", 1));
}

TEST_F(PersistentManagerTest, RangesThatWouldReachTheRunTimeIDsAreRefused)
{
    InstanceIDRemapper& remapper = PM().GetRemapper();
    const int file = PM().InsertPathName("scene", true);
    struct Case
    {
        int64_t pathID;
        bool accepted;
    } cases[] = {
        {0x3FFFFFFE, true},        // the last ID that fits
        {0x40000000, false},       // 2 x path ID leaves 32 bits
        {int64_t(1) << 40, false}, // 64-bit path IDs
        {INT64_MAX, false},        // 2 x path ID overflows 64 bits too
    };
    for (const Case& c : cases)
    {
        remapper.SetHighestInstanceID(0);
        LogCapture log;
        const bool accepted = remapper.PreallocateIDs(&c.pathID, 1, file);
        EXPECT_EQ(c.accepted, accepted) << c.pathID;
        EXPECT_EQ(c.accepted, remapper.HasPreallocatedRange()) << c.pathID;
        if (accepted)
        {
            const InstanceID id = remapper.GlobalToInstanceID(GlobalObjectID{file, c.pathID});
            EXPECT_GT(id, 0);
            EXPECT_EQ(InstanceIDRemapper::kMaxInstanceID, id);
        }
        else
        {
            EXPECT_EQ(0, remapper.GetHighestInstanceID());
            EXPECT_EQ(1u, log.Entries().size());
        }
        remapper.ClearPreallocatedIDs();
    }
    // Path IDs the range does not cover get ordinary IDs, never one of the range.
    remapper.SetHighestInstanceID(0);
    const int64_t small[] = {2};
    ASSERT_TRUE(remapper.PreallocateIDs(small, 1, file));
    EXPECT_EQ(2 + 2 * 2, remapper.GlobalToInstanceID(GlobalObjectID{file, 2}));
    EXPECT_EQ(8, remapper.GlobalToInstanceID(GlobalObjectID{file, -5}));
    EXPECT_EQ(10, remapper.GlobalToInstanceID(GlobalObjectID{file, int64_t(1) << 40}));
    remapper.ClearPreallocatedIDs();
    // The map runs dry instead of wrapping.
    remapper.SetHighestInstanceID(InstanceIDRemapper::kMaxInstanceID);
    LogCapture log;
    EXPECT_EQ(0, remapper.GlobalToInstanceID(GlobalObjectID{file, 99}));
    EXPECT_EQ(1u, log.Entries().size());
}

// A file's path IDs mapped at once answer exactly what one call per path ID
// does, whatever the order and whichever IDs exist already.
TEST_F(PersistentManagerTest, PathIDsMappedAtOnceMatchOneByOne)
{
    struct Case
    {
        const char* name;
        InstanceID highest;
        std::vector<int64_t> known; // of file 1, mapped first, with file 0 and 2 around
        std::vector<int64_t> batch;
        bool range;                 // path IDs 0 to 4 preallocated
    } cases[] = {
        {"all new, ascending", 0, {}, {1, 2, 3, 4, 5}, false},
        {"all known", 0, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, false},
        {"known and new interleaved", 0, {2, 4, 9}, {1, 2, 3, 4, 5, 9, 10}, false},
        {"descending and repeated", 0, {3, 7}, {9, 7, 7, 5, 3, 1, 3, 9}, false},
        {"negative and huge path IDs", 0, {-4}, {-8, -4, 0, int64_t(1) << 40, INT64_MAX}, false},
        {"range and outside it", 0, {8}, {-1, 0, 2, 4, 5, 8, 9}, true},
        {"running dry part-way", InstanceIDRemapper::kMaxInstanceID - 4, {3}, {1, 2, 3, 4, 5}, false},
        {"a long run with known IDs inside it", 0, {40, 700, 1500}, {}, false},
        {"a run too sparse to index", 0, {5}, {5, 100000, 200000, 300000}, false},
    };
    for (int64_t pathID = 1; pathID <= 2000; ++pathID)
        cases[7].batch.push_back(pathID);
    for (const Case& c : cases)
    {
        InstanceIDRemapper one, batch;
        LogCapture setupLog; // the dry case refuses file 2's entry
        for (InstanceIDRemapper* r : {&one, &batch})
        {
            r->SetHighestInstanceID(c.highest);
            r->GlobalToInstanceID(GlobalObjectID{0, 6});
            for (int64_t pathID : c.known)
                r->GlobalToInstanceID(GlobalObjectID{1, pathID});
            r->GlobalToInstanceID(GlobalObjectID{2, 1});
            if (c.range)
            {
                const int64_t top = 4;
                ASSERT_TRUE(r->PreallocateIDs(&top, 1, 1));
            }
        }
        std::vector<InstanceID> expected, got(c.batch.size(), -7);
        size_t expectedErrors = 0;
        {
            LogCapture log;
            for (int64_t pathID : c.batch)
                expected.push_back(one.GlobalToInstanceID(GlobalObjectID{1, pathID}));
            expectedErrors = log.Entries().size();
        }
        LogCapture log;
        batch.GlobalToInstanceIDs(1, c.batch.data(), c.batch.size(), got.data());
        EXPECT_EQ(expected, got) << c.name;
        EXPECT_EQ(expectedErrors, log.Entries().size()) << c.name;
        EXPECT_EQ(one.GetHighestInstanceID(), batch.GetHighestInstanceID()) << c.name;
        EXPECT_EQ(one.GetMappedCount(), batch.GetMappedCount()) << c.name;
        for (InstanceID id : got)
        {
            GlobalObjectID a, b;
            EXPECT_EQ(one.InstanceIDToGlobal(id, a), batch.InstanceIDToGlobal(id, b)) << c.name;
            EXPECT_TRUE(a == b) << c.name << " " << id;
        }
        // Both maps go on alike afterwards, also once an identity of the
        // batch and one mapped before it are forgotten.
        for (const int64_t pathID : {c.batch.front(), c.batch.back(), int64_t(6)})
        {
            const int32_t file = pathID == 6 ? 0 : 1;
            const InstanceID forgotten = one.GlobalToInstanceID(GlobalObjectID{file, pathID});
            EXPECT_EQ(forgotten, batch.GlobalToInstanceID(GlobalObjectID{file, pathID})) << c.name;
            one.Remove(forgotten);
            batch.Remove(forgotten);
            GlobalObjectID gone;
            EXPECT_EQ(one.InstanceIDToGlobal(forgotten, gone), batch.InstanceIDToGlobal(forgotten, gone)) << c.name;
            EXPECT_EQ(one.GetMappedCount(), batch.GetMappedCount()) << c.name;
            EXPECT_EQ(one.GlobalToInstanceID(GlobalObjectID{file, pathID}),
                      batch.GlobalToInstanceID(GlobalObjectID{file, pathID}))
                << c.name;
        }
        EXPECT_EQ(one.GlobalToInstanceID(GlobalObjectID{1, 11}), batch.GlobalToInstanceID(GlobalObjectID{1, 11}))
            << c.name;
        EXPECT_EQ(one.GlobalToInstanceID(GlobalObjectID{2, 1}), batch.GlobalToInstanceID(GlobalObjectID{2, 1}))
            << c.name;
    }
    InstanceIDRemapper none;
    const int64_t pathIDs[] = {1, 2};
    InstanceID out[] = {5, 5};
    none.GlobalToInstanceIDs(-1, pathIDs, 2, out);
    EXPECT_EQ(0, out[0] | out[1]);
    EXPECT_EQ(0u, none.GetMappedCount());
}

TEST_F(PersistentManagerTest, SceneFileWithHugePathIDsIsRefusedWithPreallocation)
{
    Velto::GameObject& go = objects_test::NewGameObject("Far");
    SerializedFileWriter writer;
    writer.AddObject(&go, int64_t(1) << 40);
    writer.AddObject(&objects_test::TransformOf(go), 1);
    const std::string path = PathOf("far");
    ASSERT_TRUE(writer.WriteToFile(path));
    objects_test::DestroyNow(&go);
    LoadProgress progress;
    LogCapture log;
    EXPECT_TRUE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, true, progress));
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    EXPECT_EQ(1u, log.Entries().size());
    // As assets the same objects load with map IDs.
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress));
    EXPECT_EQ(2u, PM().GetThreadedObjectCount());
    PM().IntegrateAllThreadedObjects();
}

TEST_F(PersistentManagerTest, LoadObjectReadsAndWakesTheObjectAndWhatItPulledIn)
{
    const std::string path = WriteGameObjectFile("player", 1, 2, 7.0f, 3);
    const InstanceID goID = PM().GetInstanceIDForPath(path, 1);
    const InstanceID transformID = PM().GetInstanceIDForPath(path, 2);
    const InstanceID recorderID = PM().GetInstanceIDForPath(path, 3);
    EXPECT_EQ(kClassGameObject, PM().GetSerializedClassID(goID));
    EXPECT_TRUE(PM().IsObjectAvailableOnDisk(goID));
    EXPECT_TRUE(IsInstanceIDLiveOrLoadable(goID));
    LogCapture log;
    Object* loaded = InstanceIDToObject(goID);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    Velto::GameObject* go = dynamic_instanceid_cast<Velto::GameObject>(loaded);
    ASSERT_NE(nullptr, go);
    EXPECT_STREQ("player", go->GetName());
    EXPECT_TRUE(go->IsPersistent());
    // The components were read in the same load and are live now.
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    Transform* transform = dynamic_instanceid_cast<Transform>(Object::IDToPointer(transformID));
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(go, transform->GetGameObjectPtr());
    EXPECT_EQ(Vector3f(7, 0, 0), transform->GetLocalPosition());
    TestRecorder* recorder = dynamic_instanceid_cast<TestRecorder>(Object::IDToPointer(recorderID));
    ASSERT_NE(nullptr, recorder);
    EXPECT_EQ(std::vector<int>{kPostLoadFromFile}, recorder->postLoadModes);
    EXPECT_EQ(2, go->GetComponentCount());
    // A second load is the live object.
    EXPECT_EQ(loaded, InstanceIDToObject(goID));
    objects_test::DestroyNow(go);
}

// Game objects stored inactive by version 3 or older come back with their own
// flag set; the current version keeps what was stored.
TEST_F(PersistentManagerTest, AnOldStoredGameObjectLoadsWithItsFlagSet)
{
    for (int version : {3, 4})
    {
        const std::string name = "old" + std::to_string(version);
        Velto::GameObject& holder = objects_test::NewGameObject("holder");
        Transform& transform = objects_test::TransformOf(holder);
        const TypeTree tree = serialize_test::GameObjectStoredTree(version);
        SerializedFileWriter writer;
        writer.MapExternalObject(holder.GetInstanceID(), 0, 1);
        writer.AddRawObject(1, kClassGameObject,
                            serialize_test::GameObjectStoredBytes({{kClassTransform, 2}}, 0, name, 0, false), &tree);
        writer.AddObject(&transform, 2);
        const std::string path = PathOf(name.c_str());
        ASSERT_TRUE(writer.WriteToFile(path));
        objects_test::DestroyNow(&holder);

        LogCapture log;
        Velto::GameObject* go =
            dynamic_instanceid_cast<Velto::GameObject>(InstanceIDToObject(PM().GetInstanceIDForPath(path, 1)));
        ASSERT_NE(nullptr, go) << version;
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        EXPECT_EQ(name, go->GetName());
        EXPECT_TRUE(go->IsPersistent());
        EXPECT_EQ(version <= 3, go->IsSelfActive()) << version;
        EXPECT_FALSE(go->IsActive()) << "an object of a file is never active";
        ASSERT_EQ(1, go->GetComponentCount());
        EXPECT_EQ(go, static_cast<Transform&>(go->GetComponentAtIndex(0)).GetGameObjectPtr());
        objects_test::DestroyNow(go);
    }
}

TEST_F(PersistentManagerTest, ReferencesAcrossFilesAndUnknownLocalFileIDs)
{
    // File "shared" holds the game object; file "parts" a transform pointing
    // at it through external reference 1 and a recorder whose pointer names
    // local file 2, which the file does not have.
    const std::string shared = WriteGameObjectFile("shared", 1, 2, 1.0f);
    Velto::GameObject& go = objects_test::NewGameObject("tmp");
    TestRecorder& recorder = objects_test::AddTestComponent<TestRecorder>(go);
    SerializedFileWriter writer;
    const int32_t local = writer.AddExternal(shared);
    ASSERT_EQ(1, local);
    writer.MapExternalObject(go.GetInstanceID(), 1, 1);
    writer.AddObject(&recorder, 5);
    const std::string parts = PathOf("parts");
    ASSERT_TRUE(writer.WriteToFile(parts));
    writer = SerializedFileWriter();
    writer.AddExternal(shared);
    writer.MapExternalObject(go.GetInstanceID(), 2, 1);
    writer.AddObject(&recorder, 6);
    const std::string broken = PathOf("broken");
    ASSERT_TRUE(writer.WriteToFile(broken));
    objects_test::DestroyNow(&go);

    LogCapture log;
    Object* loaded = InstanceIDToObject(PM().GetInstanceIDForPath(parts, 5));
    TestRecorder* back = dynamic_instanceid_cast<TestRecorder>(loaded);
    ASSERT_NE(nullptr, back);
    // The reference reached the game object of "shared", which does not list
    // the recorder: the recorder is left without a game object.
    const InstanceID sharedGO = PM().GetInstanceIDForPath(shared, 1);
    Velto::GameObject* named = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(sharedGO));
    ASSERT_NE(nullptr, named);
    EXPECT_STREQ("shared", named->GetName());
    EXPECT_EQ(nullptr, back->GetGameObjectPtr());
    EXPECT_EQ(NotListedMessage("shared", sharedGO), log.Single().message);
    EXPECT_EQ(back->GetInstanceID(), log.Single().instanceID);
    EXPECT_TRUE(PM().IsStreamLoaded(shared));

    TestRecorder* dangling =
        dynamic_instanceid_cast<TestRecorder>(InstanceIDToObject(PM().GetInstanceIDForPath(broken, 6)));
    ASSERT_NE(nullptr, dangling);
    EXPECT_EQ(nullptr, dangling->GetGameObjectPtr());
    // Outside a read there is no active file: nothing resolves.
    EXPECT_EQ(0, PM().LocalObjectIDToInstanceID(LocalObjectID{0, 1}));
    EXPECT_EQ(0, PM().LocalObjectIDToInstanceID(LocalObjectID{1, 0}));
    EXPECT_EQ(0, PM().InstanceIDToLocalObjectID(back->GetInstanceID()).pathID);
    DestroySingleObject(dangling);
    DestroySingleObject(back);
    objects_test::DestroyNow(named);
}

TEST_F(PersistentManagerTest, DestroyedObjectsStayUnloadedAndKeepTheirFileOpen)
{
    const std::string path = WriteGameObjectFile("hero", 1, 2, 0.0f);
    const std::string other = WriteGameObjectFile("extra", 1, 2, 0.0f);
    const InstanceID goID = PM().GetInstanceIDForPath(path, 1);
    Object* go = InstanceIDToObject(goID);
    ASSERT_NE(nullptr, go);
    ASSERT_NE(nullptr, InstanceIDToObject(PM().GetInstanceIDForPath(other, 1)));
    objects_test::DestroyNow(go);
    EXPECT_FALSE(PM().IsObjectAvailableOnDisk(goID));
    EXPECT_EQ(nullptr, InstanceIDToObject(goID));
    EXPECT_EQ(nullptr, InstanceIDToObject(PM().GetInstanceIDForPath(path, 1)));
    std::vector<int64_t> pathIDs;
    // The game object went with its transform.
    PM().GetLoadablePathIDs(path, pathIDs);
    EXPECT_TRUE(pathIDs.empty());
    LogCapture log;
    PM().UnloadUnusedStreams();
    const std::vector<std::string> console = log.ConsoleTexts();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n", console.back());
    EXPECT_TRUE(PM().IsStreamLoaded(path));
    EXPECT_FALSE(PM().IsStreamLoaded(other));
    // Unloading with the marks forgets them.
    PM().UnloadStream(path, true);
    EXPECT_FALSE(PM().IsStreamLoaded(path));
    PM().GetLoadablePathIDs(path, pathIDs);
    EXPECT_EQ((std::vector<int64_t>{1, 2}), pathIDs);
    objects_test::DestroyNow(Object::IDToPointer(PM().GetInstanceIDForPath(other, 1)));
}

TEST_F(PersistentManagerTest, ExternalStreamsAndLoadErrors)
{
    const std::string path = WriteGameObjectFile("bundle", 1, 2, 0.0f);
    {
        LogCapture log;
        EXPECT_TRUE(PM().LoadExternalStream("archive:/bundle", path, 0x100));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(PM().IsExternalStream("archive:/bundle"));
        EXPECT_TRUE(PM().IsStreamLoaded("archive:/bundle"));
        EXPECT_FALSE(PM().LoadExternalStream("archive:/bundle", path, 0x100));
        EXPECT_EQ("Tryng to load a stream which is already loaded.", log.Single().message);
        EXPECT_EQ(1, log.Single().mode);
    }
    PM().UnloadUnusedStreams();
    EXPECT_TRUE(PM().IsStreamLoaded("archive:/bundle"));
    PM().UnloadStream("archive:/bundle");
    EXPECT_FALSE(PM().IsExternalStream("archive:/bundle"));
    EXPECT_FALSE(PM().LoadExternalStream("archive:/missing", PathOf("missing"), 0));

    // Version 16: the big-endian version field sits at byte 8.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    const uint8_t version[4] = {0, 0, 0, 16};
    std::fseek(f, 8, SEEK_SET);
    std::fwrite(version, 1, 4, f);
    std::fclose(f);
    EXPECT_EQ("Failed to load '" + path +
                  "' because its serialized file version is higher than what this version of Velto supports.",
              PM().GetLoadErrorMessage(path));
    EXPECT_EQ("", PM().GetLoadErrorMessage(PathOf("nothing")));
    const std::string junk = PathOf("junk");
    f = std::fopen(junk.c_str(), "wb");
    const char zeros[64] = {};
    std::fwrite(zeros, 1, sizeof(zeros), f);
    std::fclose(f);
    EXPECT_EQ("Unknown error occurred while loading '" + junk + "'.", PM().GetLoadErrorMessage(junk));
    LoadProgress progress;
    EXPECT_TRUE(PM().LoadFileCompletelyThreaded(junk, nullptr, nullptr, -1, false, progress));
    EXPECT_TRUE(PM().LoadFileCompletelyThreaded(PathOf("nothing"), nullptr, nullptr, -1, false, progress));
}

TEST_F(PersistentManagerTest, PathRemapAndMemoryFileSystem)
{
    GetFileSystem().MountMemoryFileSystem();
    const std::string disk = WriteGameObjectFile("ondisk", 1, 2, 3.0f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        Velto::GameObject& go = objects_test::NewGameObject("inmemory");
        SerializedFileWriter writer;
        writer.AddObject(&go, 1);
        writer.AddObject(&objects_test::TransformOf(go), 2);
        ASSERT_TRUE(writer.Write(bytes));
        objects_test::DestroyNow(&go);
    }
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/level.assets"));
    PM().SetPathRemap("Library/Remapped", "mem:/level.assets");
    PM().SetPathRemap("library/remapped", disk); // the first target stays
    EXPECT_EQ("mem:/level.assets", PM().RemapPath("LIBRARY/REMAPPED"));
    Object* fromMemory = InstanceIDToObject(PM().GetInstanceIDForPath("library/remapped", 1));
    ASSERT_NE(nullptr, fromMemory);
    EXPECT_STREQ("inmemory", fromMemory->GetName());
    PM().SetPathRemap("library/remapped", "");
    EXPECT_NE("mem:/level.assets", PM().RemapPath("library/remapped"));
    objects_test::DestroyNow(fromMemory);
}

TEST_F(PersistentManagerTest, ListLoadsSkipDuplicatesLiveObjectsAndReportProgress)
{
    const std::string path = WriteGameObjectFile("list", 1, 2, 0.0f, 3);
    const InstanceID go = PM().GetInstanceIDForPath(path, 1);
    const InstanceID transform = PM().GetInstanceIDForPath(path, 2);
    const InstanceID recorder = PM().GetInstanceIDForPath(path, 3);
    const InstanceID missing = PM().GetInstanceIDForPath(path, 77);
    struct Seen
    {
        std::vector<InstanceID> ids;
        std::vector<float> progress;
        float* output;
    } seen;
    float output = -1;
    seen.output = &output;
    LoadProgress progress;
    progress.progress = &output;
    progress.maximum = 0.9f;
    progress.total = 4;
    progress.AddCallback(
        [](Object* obj, void* user)
        {
            Seen& s = *static_cast<Seen*>(user);
            s.ids.push_back(obj->GetInstanceID());
            s.progress.push_back(*s.output);
        },
        &seen);
    const InstanceID ids[] = {recorder, recorder, missing, transform};
    PM().Lock();
    PM().LoadObjectsThreaded(ids, 4, progress);
    PM().Unlock();
    EXPECT_EQ((std::vector<InstanceID>{recorder, transform}), seen.ids);
    ASSERT_EQ(2u, seen.progress.size());
    EXPECT_FLOAT_EQ(0.225f, seen.progress[0]);
    EXPECT_FLOAT_EQ(0.9f, seen.progress[1]);
    EXPECT_FLOAT_EQ(0.9f, output);
    // The game object came in through the components' pointers and was read
    // by the closing pass: nothing incomplete is left.
    EXPECT_EQ(3u, PM().GetThreadedObjectCount());
    EXPECT_NE(nullptr, PM().FindCompletedThreadedObject(go));
    EXPECT_EQ(nullptr, Object::IDToPointer(go));
    EXPECT_EQ(go, FindObjectIncludingPendingLoads(go, kFindIncludingPendingLoads)->GetInstanceID());

    // Handing over to a load operation's own queue.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    const InstanceID all[] = {go, transform, recorder, missing};
    PM().MoveThreadedObjectsToQueue(all, 4, queue);
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    queue.RegisterObjectsInIDMap();
    queue.AwakeAll();
    ASSERT_NE(nullptr, Object::IDToPointer(go));
    EXPECT_EQ(std::vector<int>{kPostLoadFromFile},
              static_cast<TestRecorder*>(Object::IDToPointer(recorder))->postLoadModes);

    // Live IDs are skipped and make no entry; total 0 gives 1.
    LoadProgress empty;
    empty.progress = &output;
    PM().LoadObjectsThreaded(all, 3, empty);
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    EXPECT_FLOAT_EQ(1.0f, output);
    objects_test::DestroyNow(Object::IDToPointer(go));
}

TEST_F(PersistentManagerTest, SceneFilesLoadWithPreallocatedIDsAndUnproducibleClassesAreSkipped)
{
    PM().SetupInstanceIDRanges();
    Velto::GameObject& go = objects_test::NewGameObject("sceneRoot");
    SerializedFileWriter writer;
    // The transform comes first, so its game object is produced before it is read.
    writer.AddObject(&objects_test::TransformOf(go), 1);
    writer.AddObject(&go, 2);
    dynamic_array<uint8_t> raw(kMemTempAlloc);
    raw.resize_uninitialized(4);
    std::memset(raw.data(), 0, 4);
    writer.AddRawObject(3, 9999, raw, nullptr);
    const std::string path = PathOf("scene");
    ASSERT_TRUE(writer.WriteToFile(path));
    objects_test::DestroyNow(&go);

    const int64_t pathIDs[] = {1, 3, 2};
    InstanceID ids[3] = {0, 0, 0};
    LoadProgress progress;
    progress.total = 3;
    LogCapture log;
    PM().Lock();
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, pathIDs, ids, 3, true, progress));
    CollectingQueue integration;
    PM().CopyThreadedIDsToIntegrationQueue(integration);
    PM().Unlock();
    EXPECT_EQ("Could not produce class with ID 9999", log.Single().message);
    EXPECT_EQ((std::vector<InstanceID>{10004, 10008, 10006}), std::vector<InstanceID>(ids, ids + 3));
    EXPECT_EQ(2u, PM().GetThreadedObjectCount());
    // The range is gone and scene objects are not persistent.
    GlobalObjectID global;
    EXPECT_FALSE(PM().InstanceIDToGlobalObjectID(10004, global));
    EXPECT_EQ(10010, PM().GetInstanceIDForPath(path, 1));

    // The main thread drains the integration queue, one ID at a time.
    std::vector<InstanceID> queued = integration.Take();
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ((std::vector<InstanceID>{10004, 10006}), queued);
    for (InstanceID id : queued)
    {
        ASSERT_TRUE(PM().TryLockThreadedTable());
        EXPECT_NE(nullptr, PM().IntegrateThreadedObjectLocked(id));
    }
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    // The mutex is free again.
    ASSERT_TRUE(PM().TryLockThreadedTable());
    PM().UnlockThreadedTable();
    Velto::GameObject* root = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(10006));
    ASSERT_NE(nullptr, root);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_EQ(Object::IDToPointer(10004), &root->GetTransform());
    objects_test::DestroyNow(root);
}

TEST_F(PersistentManagerTest, ReloadFromDisk)
{
    const std::string path = WriteGameObjectFile("reload", 1, 2, 5.0f);
    Transform* transform = dynamic_instanceid_cast<Transform>(InstanceIDToObject(PM().GetInstanceIDForPath(path, 2)));
    ASSERT_NE(nullptr, transform);
    transform->SetLocalPosition(Vector3f(9, 9, 9));
    EXPECT_TRUE(PM().ReloadFromDisk(transform));
    EXPECT_EQ(Vector3f(5, 0, 0), transform->GetLocalPosition());

    Velto::GameObject& loose = objects_test::NewGameObject("loose");
    LogCapture log;
    EXPECT_FALSE(PM().ReloadFromDisk(&loose));
    EXPECT_EQ("Trying to reload asset from disk that is not stored on disk", log.Single().message);
    EXPECT_EQ(loose.GetInstanceID(), log.Single().instanceID);
    log.Clear();
    Velto::GameObject& stale = objects_test::NewGameObject("stale");
    stale.SetIsPersistent(true);
    const InstanceID staleID = PM().GetInstanceIDForPath(path, 42);
    (void)staleID;
    // An identity whose object the file does not hold.
    Object* ghost =
        Object::Produce(kClassGameObject, PM().GetInstanceIDForPath(path, 43), kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, ghost);
    EXPECT_FALSE(PM().ReloadFromDisk(ghost));
    EXPECT_EQ("Trying to reload asset but can't find object on disk", log.Single().message);
    objects_test::DestroyNow(ghost);
    objects_test::DestroyNow(&stale);
    objects_test::DestroyNow(&loose);
    objects_test::DestroyNow(transform->GetGameObjectPtr());
}

TEST_F(PersistentManagerTest, FailedBlockReadsFailTheObjectReadInsteadOfHandingOnData)
{
    // Objects spread over many 7168-byte blocks (long names), so many that
    // the last one lies beyond what loading the first reads ahead: whether
    // the read ahead finished before the cut must not decide the outcome.
    constexpr int kObjects = 20;
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    std::vector<Velto::GameObject*> made;
    SerializedFileWriter writer(options);
    for (int i = 0; i < kObjects; ++i)
    {
        const std::string name = std::string(4000, char('a' + i));
        Velto::GameObject& go = objects_test::NewGameObject(name.c_str());
        writer.AddObject(&go, 2 * i + 1);
        writer.AddObject(&objects_test::TransformOf(go), 2 * i + 2);
        made.push_back(&go);
    }
    const std::string path = PathOf("big");
    ASSERT_TRUE(writer.WriteToFile(path));
    for (Velto::GameObject* go : made)
        objects_test::DestroyNow(go);
    const InstanceID first = PM().GetInstanceIDForPath(path, 1);
    const InstanceID last = PM().GetInstanceIDForPath(path, 2 * kObjects - 1);
    Object* loaded = InstanceIDToObject(first);
    ASSERT_NE(nullptr, loaded);
    // The file shrinks under the open reader: the last object's blocks come back short.
    ASSERT_EQ(0, truncate(path.c_str(), 12000));
    // Drop the read thread's buffered handle so the next reads see the cut file.
    GetAsyncReadManager().CloseCachedFile(path.c_str());
    LogCapture log;
    EXPECT_EQ(nullptr, PM().LoadObject(last));
    bool blockReported = false, objectReported = false;
    for (const auto& e : log.Entries())
    {
        blockReported |= e.message.find("Failed to read block") != std::string::npos;
        objectReported |= e.message.find("Failed to read object " + std::to_string(2 * kObjects - 1) + " of '" + path + "'") == 0;
    }
    EXPECT_TRUE(blockReported);
    EXPECT_TRUE(objectReported);
    // The produced object keeps no partial bytes: it is in its default state.
    Object* partial = Object::IDToPointer(last);
    if (partial != nullptr)
    {
        EXPECT_STREQ("", partial->GetName());
        DestroySingleObject(partial);
    }
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    objects_test::DestroyNow(loaded);
}

// Loading thread: whole files read, their IDs pushed into an integration
// queue; main thread: drains the queue with the try-lock, integrating each
// object, and dereferences pointers of other files meanwhile.
TEST_F(PersistentManagerTest, LoadingThreadLoadsWhileMainThreadIntegratesAndLoads)
{
    const int kFiles = 12;
    std::vector<std::string> scenes, assets;
    for (int i = 0; i < kFiles; ++i)
    {
        scenes.push_back(WriteGameObjectFile(("scene" + std::to_string(i)).c_str(), 1, 2, float(i), 3));
        assets.push_back(WriteGameObjectFile(("asset" + std::to_string(i)).c_str(), 1, 2, float(i), 3));
    }
    std::vector<InstanceID> assetIDs;
    for (const std::string& a : assets)
        assetIDs.push_back(PM().GetInstanceIDForPath(a, 2));

    CollectingQueue integration;
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kFiles; ++i)
            {
                LoadProgress progress;
                PM().Lock();
                const bool failed =
                    PM().LoadFileCompletelyThreaded(scenes[i], nullptr, nullptr, -1, i % 2 == 0, progress);
                PM().CopyThreadedIDsToIntegrationQueue(integration);
                PM().Unlock();
                EXPECT_FALSE(failed);
            }
            done = true;
        });
    std::vector<Object*> integrated;
    size_t next = 0;
    while (!done || !integration.ids.empty())
    {
        for (InstanceID id : integration.Take())
        {
            while (!PM().TryLockThreadedTable())
                std::this_thread::yield();
            if (Object* obj = PM().IntegrateThreadedObjectLocked(id))
                integrated.push_back(obj);
        }
        if (next < assetIDs.size())
        {
            Object* obj = InstanceIDToObject(assetIDs[next++]);
            EXPECT_NE(nullptr, obj);
            if (obj != nullptr)
            {
                EXPECT_EQ(obj, FindObjectIncludingPendingLoads(obj->GetInstanceID(), kFindIncludingPendingLoads));
            }
        }
        std::this_thread::yield();
    }
    loader.join();
    for (InstanceID id : integration.Take())
        if (Object* obj = PM().IntegrateThreadedObject(id))
            integrated.push_back(obj);
    PM().IntegrateAllThreadedObjects();
    for (; next < assetIDs.size(); ++next)
        EXPECT_NE(nullptr, InstanceIDToObject(assetIDs[next]));
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    // Every scene object ended in the instance-ID map, woken once.
    int roots = 0;
    std::vector<Object*> all;
    FindAllObjectsDerivedFrom(objects_test::kClassTestRecorder, all, false);
    EXPECT_EQ(size_t(2 * kFiles), all.size());
    for (Object* obj : all)
        EXPECT_EQ(std::vector<int>{kPostLoadFromFile}, static_cast<TestRecorder*>(obj)->postLoadModes);
    std::vector<Object*> gos;
    FindAllObjectsDerivedFrom(kClassGameObject, gos, false);
    for (Object* obj : gos)
        roots += obj->GetInstanceID() > 0; // file objects; others may be left by earlier tests
    EXPECT_EQ(2 * kFiles, roots);
}

// The main thread dereferences pointers (LoadObject) and looks into the
// threaded table while the loading thread holds the manager for whole file
// loads: the locks are always taken main mutex first.
TEST_F(PersistentManagerTest, MainThreadLoadsDuringThreadedLoads)
{
    const int kFiles = 10;
    std::vector<std::string> scenes, assets;
    for (int i = 0; i < kFiles; ++i)
    {
        scenes.push_back(WriteGameObjectFile(("s" + std::to_string(i)).c_str(), 1, 2, 0.0f));
        assets.push_back(WriteGameObjectFile(("a" + std::to_string(i)).c_str(), 1, 2, 0.0f));
    }
    std::vector<InstanceID> goIDs, transformIDs;
    for (const std::string& a : assets)
    {
        goIDs.push_back(PM().GetInstanceIDForPath(a, 1));
        transformIDs.push_back(PM().GetInstanceIDForPath(a, 2));
    }
    std::atomic<int> loadedFiles{0};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kFiles; ++i)
            {
                LoadProgress progress;
                PM().Lock();
                PM().LoadFileCompletelyThreaded(scenes[i], nullptr, nullptr, -1, false, progress);
                PM().Unlock();
                ++loadedFiles;
            }
        });
    for (int i = 0; i < kFiles; ++i)
    {
        EXPECT_NE(nullptr, PM().LoadObject(transformIDs[i]));
        PM().FindThreadedObject(goIDs[i]);
        // Pulled in by the transform: the dereference finds it live.
        EXPECT_NE(nullptr, InstanceIDToObject(goIDs[i]));
    }
    loader.join();
    PM().IntegrateAllThreadedObjects();
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    std::vector<Object*> gos;
    FindAllObjectsDerivedFrom(kClassGameObject, gos, false);
    // File objects only; earlier tests of this program may leave their own.
    EXPECT_EQ(2 * kFiles, std::count_if(gos.begin(), gos.end(), [](Object* o) { return o->GetInstanceID() > 0; }));
}

TEST_F(PersistentManagerTest, LoadingAnObjectFromInsideARunningReadIsRefused)
{
    const std::string path = WriteGameObjectFile("outer", 1, 2, 0.0f);
    const std::string other = WriteGameObjectFile("inner", 1, 2, 0.0f);
    struct Inside
    {
        InstanceID target;
        std::vector<Object*> results;
    } inside{PM().GetInstanceIDForPath(other, 1), {}};
    LoadProgress progress;
    progress.AddCallback(
        [](Object*, void* user)
        {
            Inside& in = *static_cast<Inside*>(user);
            in.results.push_back(InstanceIDToObject(in.target));
        },
        &inside);
    LogCapture log;
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress));
    EXPECT_EQ((std::vector<Object*>{nullptr, nullptr}), inside.results);
    EXPECT_EQ(2u, log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                            "(Constructors of C# classes may not load objects either eg. EditorGUIUtility.TextContent "
                            "should be moved to OnEnable. See stacktrace.)"));
    EXPECT_FALSE(PM().IsStreamLoaded(other));
    // After the read the same load works.
    PM().IntegrateAllThreadedObjects();
    Object* loaded = InstanceIDToObject(inside.target);
    ASSERT_NE(nullptr, loaded);
    objects_test::DestroyNow(loaded);
    objects_test::DestroyNow(Object::IDToPointer(PM().GetInstanceIDForPath(path, 1)));
}

// A component whose "m_GameObject" names a game object that does not list it
// belongs to no game object once loaded: destroying that game object leaves
// nothing pointing at freed memory.
TEST_F(PersistentManagerTest, ComponentNamingAGameObjectThatDoesNotListItBelongsToNone)
{
    struct Case
    {
        const char* name;
        bool otherFile;       // the game object comes through an external reference
        bool gameObjectFirst; // the game object is loaded before the component
        bool oneAtATime;      // read by a threaded load, then integrated object by object
    };
    const Case cases[] = {
        {"samefile_component_first", false, false, false},
        {"samefile_game_object_first", false, true, false},
        {"external_reference", true, false, false},
        {"integrated_one_at_a_time", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string goFile = std::string(c.name) + "_go";
        const std::string compFile = std::string(c.name) + "_comp";
        std::string goPath, compPath;
        {
            Velto::GameObject& go = objects_test::NewGameObject("G");
            TestRecorder* recorder = NewObject<TestRecorder>();
            recorder->Reset();
            recorder->SetGameObjectInternal(&go);
            SerializedFileWriter goWriter;
            goWriter.AddObject(&go, 1);
            goWriter.AddObject(&objects_test::TransformOf(go), 2);
            if (!c.otherFile)
                goWriter.AddObject(recorder, 3);
            goPath = PathOf(goFile.c_str());
            ASSERT_TRUE(goWriter.WriteToFile(goPath));
            compPath = goPath;
            if (c.otherFile)
            {
                SerializedFileWriter compWriter;
                compWriter.AddExternal(goPath);
                compWriter.MapExternalObject(go.GetInstanceID(), 1, 1);
                compWriter.AddObject(recorder, 3);
                compPath = PathOf(compFile.c_str());
                ASSERT_TRUE(compWriter.WriteToFile(compPath));
            }
            recorder->SetGameObjectInternal(nullptr);
            DestroySingleObject(recorder);
            objects_test::DestroyNow(&go);
        }
        const InstanceID goID = PM().GetInstanceIDForPath(goPath, 1);
        const InstanceID recorderID = PM().GetInstanceIDForPath(compPath, 3);

        LogCapture log;
        Velto::GameObject* go = nullptr;
        TestRecorder* recorder = nullptr;
        if (c.oneAtATime)
        {
            // The component is handed over first, while the game object it
            // pulled in still waits in the threaded table.
            LoadProgress progress;
            PM().LoadObjectsThreaded(&recorderID, 1, progress);
            recorder = dynamic_instanceid_cast<TestRecorder>(PM().IntegrateThreadedObject(recorderID));
            go = dynamic_instanceid_cast<Velto::GameObject>(PM().IntegrateThreadedObject(goID));
            PM().IntegrateAllThreadedObjects();
        }
        else
        {
            if (c.gameObjectFirst)
                go = dynamic_instanceid_cast<Velto::GameObject>(InstanceIDToObject(goID));
            recorder = dynamic_instanceid_cast<TestRecorder>(InstanceIDToObject(recorderID));
            if (!c.gameObjectFirst)
                go = dynamic_instanceid_cast<Velto::GameObject>(InstanceIDToObject(goID));
        }
        ASSERT_NE(nullptr, recorder);
        ASSERT_NE(nullptr, go);
        EXPECT_EQ(nullptr, recorder->GetGameObjectPtr());
        EXPECT_EQ(1, go->GetComponentCount());
        EXPECT_EQ(1u, log.Count(NotListedMessage("G", goID)))
            << (log.Entries().empty() ? "" : log.Entries()[0].message);
        // The component still woke up, on its own.
        EXPECT_EQ(std::vector<int>{kPostLoadFromFile}, recorder->postLoadModes);

        objects_test::DestroyNow(go);
        EXPECT_STREQ("TestRecorder", recorder->GetName());
        objects_test::DestroyNow(recorder);
    }
}

// A game object's list and its components' back references disagree: after
// the load each component belongs to exactly one game object that lists it
// once, so destroying either side in any order leaves nothing dangling.
TEST_F(PersistentManagerTest, LoadedComponentListsAgreeWithTheirComponents)
{
    using Velto::GameObject;
    struct Case
    {
        const char* name;
        // Links the live objects before writing; the inverse unlinks them.
        void (*link)(GameObject& g, GameObject& g2, TestRecorder& c);
        void (*unlink)(GameObject& g, GameObject& g2, TestRecorder& c);
        int owner; // 1: G, 2: G2
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"listed_twice",
         [](GameObject& g, GameObject&, TestRecorder& c)
         {
             g.AddComponentSilently(c);
             g.AddComponentSilently(c);
         },
         [](GameObject& g, GameObject&, TestRecorder&) { g.GetComponentContainer().pop_back(); },
         1,
         {"Object GameObject (named 'G') has multiple entries of the same TestRecorder component. Removing it!"}},
        {"listed_by_one_naming_another",
         [](GameObject& g, GameObject& g2, TestRecorder& c)
         {
             g.AddComponentSilently(c);
             c.SetGameObjectInternal(&g2);
         },
         [](GameObject& g, GameObject&, TestRecorder& c) { c.SetGameObjectInternal(&g); },
         1,
         {"", "Component (TestRecorder) has a broken GameObject reference. Fixing!"}},
        {"listed_by_both_naming_one",
         [](GameObject& g, GameObject& g2, TestRecorder& c)
         {
             g2.AddComponentSilently(c);
             g.GetComponentContainer().push_back(Velto::ComponentPair{c.GetClassID(), &c});
         },
         [](GameObject& g, GameObject&, TestRecorder&) { g.GetComponentContainer().pop_back(); },
         2,
         {"Failed to load component (TestRecorder)! Removing it!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        {
            GameObject& g = objects_test::NewGameObject("G");
            GameObject& g2 = objects_test::NewGameObject("G2");
            TestRecorder* recorder = NewObject<TestRecorder>();
            recorder->Reset();
            c.link(g, g2, *recorder);
            SerializedFileWriter writer;
            writer.AddObject(&g, 1);
            writer.AddObject(&objects_test::TransformOf(g), 2);
            writer.AddObject(&g2, 3);
            writer.AddObject(&objects_test::TransformOf(g2), 4);
            writer.AddObject(recorder, 5);
            ASSERT_TRUE(writer.WriteToFile(path));
            c.unlink(g, g2, *recorder);
            objects_test::DestroyNow(&g2);
            objects_test::DestroyNow(&g);
        }
        const InstanceID gID = PM().GetInstanceIDForPath(path, 1);
        const InstanceID g2ID = PM().GetInstanceIDForPath(path, 3);

        LogCapture log;
        TestRecorder* recorder =
            dynamic_instanceid_cast<TestRecorder>(InstanceIDToObject(PM().GetInstanceIDForPath(path, 5)));
        GameObject* g = dynamic_instanceid_cast<GameObject>(InstanceIDToObject(gID));
        GameObject* g2 = dynamic_instanceid_cast<GameObject>(InstanceIDToObject(g2ID));
        ASSERT_NE(nullptr, recorder);
        ASSERT_NE(nullptr, g);
        ASSERT_NE(nullptr, g2);
        GameObject* owner = c.owner == 1 ? g : g2;
        GameObject* other = c.owner == 1 ? g2 : g;
        EXPECT_EQ(owner, recorder->GetGameObjectPtr());
        EXPECT_EQ(2, owner->GetComponentCount());
        EXPECT_EQ(1, other->GetComponentCount());
        for (std::string message : c.messages)
        {
            if (message.empty())
                message = NotListedMessage("G2", g2ID);
            EXPECT_EQ(1u, log.Count(message)) << message;
        }
        EXPECT_EQ(c.messages.size(), log.Entries().size());

        // The game object that is not the owner goes first, then the
        // component, then the owner.
        objects_test::DestroyNow(other);
        EXPECT_STREQ(owner->GetName(), recorder->GetName());
        objects_test::DestroyNow(recorder);
        ASSERT_EQ(1, owner->GetComponentCount());
        EXPECT_EQ(owner, owner->GetComponentAtIndex(0).GetGameObjectPtr());
        objects_test::DestroyNow(owner);
    }
}

// A cut file: the component a game object lists cannot be read and keeps no
// game object. The game object takes it back rather than keep an entry the
// component's destruction would not remove.
TEST_F(PersistentManagerTest, ListedComponentWhoseReadFailedIsTakenBackByItsGameObject)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    // The first game object opens the file; "pad" pushes the recorder past
    // the cut and past all the blocks the reader fetches ahead (eight of
    // 7168 bytes), so a read ahead that finished before the cut cannot hold it.
    Velto::GameObject& first = objects_test::NewGameObject(std::string(4000, 'a').c_str());
    Velto::GameObject& go = objects_test::NewGameObject("G");
    Velto::GameObject& pad = objects_test::NewGameObject(std::string(70000, 'p').c_str());
    TestRecorder& recorder = objects_test::AddTestComponent<TestRecorder>(go);
    writer.AddObject(&first, 1);
    writer.AddObject(&objects_test::TransformOf(first), 2);
    writer.AddObject(&go, 3);
    writer.AddObject(&objects_test::TransformOf(go), 4);
    writer.AddObject(&pad, 5);
    writer.AddObject(&objects_test::TransformOf(pad), 6);
    writer.AddObject(&recorder, 7);
    const std::string path = PathOf("cut");
    ASSERT_TRUE(writer.WriteToFile(path));
    for (Velto::GameObject* made : {&first, &go, &pad})
        objects_test::DestroyNow(made);
    Object* opened = InstanceIDToObject(PM().GetInstanceIDForPath(path, 1));
    ASSERT_NE(nullptr, opened);
    ASSERT_EQ(0, truncate(path.c_str(), 8000));
    GetAsyncReadManager().CloseCachedFile(path.c_str());

    LogCapture log;
    Velto::GameObject* loaded =
        dynamic_instanceid_cast<Velto::GameObject>(InstanceIDToObject(PM().GetInstanceIDForPath(path, 3)));
    ASSERT_NE(nullptr, loaded);
    TestRecorder* partial =
        dynamic_instanceid_cast<TestRecorder>(Object::IDToPointer(PM().GetInstanceIDForPath(path, 7)));
    ASSERT_NE(nullptr, partial);
    bool readReported = false;
    for (const auto& e : log.Entries())
        readReported |= e.message.find("Failed to read object 7 of '" + path + "'") == 0;
    EXPECT_TRUE(readReported);
    EXPECT_EQ(1u, log.Count("Component (TestRecorder) has a broken GameObject reference. Fixing!"));
    EXPECT_EQ(loaded, partial->GetGameObjectPtr());
    ASSERT_EQ(2, loaded->GetComponentCount());

    objects_test::DestroyNow(partial);
    ASSERT_EQ(1, loaded->GetComponentCount());
    EXPECT_EQ(loaded, loaded->GetComponentAtIndex(0).GetGameObjectPtr());
    objects_test::DestroyNow(loaded);
    objects_test::DestroyNow(opened);
}

// A scene object whose game object failed to load: the game object's read
// failed and lists none of its components (here: a file where its list is
// empty), or the game object is missing altogether. Its transform keeps no
// game object, so it must not stay in the hierarchy, where every walk expects
// one: its father forgets it, its children become roots, with one message.
// Both load paths: a whole batch, and one object at a time without checks.
TEST_F(PersistentManagerTest, TransformOfAFailedGameObjectLeavesTheHierarchy)
{
    using Velto::GameObject;
    struct Case
    {
        const char* name;
        bool writeMiddle;
    };
    const Case cases[] = {{"lists-nothing", true}, {"missing", false}};
    for (const Case& c : cases)
        for (const bool oneAtATime : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (oneAtATime ? ", one at a time" : ", batch"));
            const std::string path = PathOf((std::string(c.name) + (oneAtATime ? "-one" : "-batch")).c_str());
            {
                GameObject& parent = objects_test::NewGameObject("P");
                GameObject& middle = objects_test::NewGameObject("M");
                GameObject& child = objects_test::NewGameObject("C");
                Transform& middleTransform = objects_test::TransformOf(middle);
                middleTransform.SetParent(&objects_test::TransformOf(parent), 0);
                objects_test::TransformOf(child).SetParent(&middleTransform, 0);
                GameObject::Container saved = middle.GetComponentContainer();
                middle.GetComponentContainer().clear();
                SerializedFileWriter writer;
                writer.AddObject(&parent, 1);
                writer.AddObject(&objects_test::TransformOf(parent), 2);
                if (c.writeMiddle)
                    writer.AddObject(&middle, 3);
                writer.AddObject(&middleTransform, 4);
                writer.AddObject(&child, 5);
                writer.AddObject(&objects_test::TransformOf(child), 6);
                ASSERT_TRUE(writer.WriteToFile(path));
                middle.GetComponentContainer() = saved;
                objects_test::DestroyNow(&parent);
            }

            std::vector<InstanceID> ids;
            for (int64_t pathID = 1; pathID <= 6; ++pathID)
                if (pathID != 3 || c.writeMiddle)
                    ids.push_back(PM().GetInstanceIDForPath(path, pathID));
            const InstanceID middleID = c.writeMiddle ? ids[2] : 0;
            const InstanceID orphanID = PM().GetInstanceIDForPath(path, 4);
            LogCapture log;
            if (oneAtATime)
            {
                LoadProgress progress;
                PM().LoadObjectsThreaded(ids.data(), int(ids.size()), progress);
                PM().IntegrateAllThreadedObjects();
            }
            else
            {
                ASSERT_NE(nullptr, InstanceIDToObject(ids[0]));
            }
            GameObject* parent = dynamic_instanceid_cast<GameObject>(InstanceIDToObject(ids[0]));
            Transform* orphan = dynamic_instanceid_cast<Transform>(InstanceIDToObject(orphanID));
            GameObject* child =
                dynamic_instanceid_cast<GameObject>(InstanceIDToObject(PM().GetInstanceIDForPath(path, 5)));
            ASSERT_TRUE(parent && orphan && child);
            EXPECT_EQ(nullptr, orphan->GetGameObjectPtr());
            EXPECT_EQ(0u, objects_test::TransformOf(*parent).GetChildrenCount());
            EXPECT_EQ(nullptr, orphan->GetParent());
            EXPECT_EQ(0u, orphan->GetChildrenCount());
            EXPECT_EQ(nullptr, objects_test::TransformOf(*child).GetParent());
            EXPECT_EQ(child, &objects_test::TransformOf(*child).GetGameObject());
            const std::string message = c.writeMiddle
                                            ? "GameObject 'M' (instance ID " + std::to_string(middleID) +
                                                  ") does not reference component Transform. Clearing the component's "
                                                  "GameObject reference!"
                                            : "A Transform has no GameObject. Removing it from its hierarchy!";
            EXPECT_EQ(1u, log.Count(message));

            objects_test::DestroyNow(parent);
            objects_test::DestroyNow(child);
            objects_test::DestroyNow(orphan);
            if (Object* middle = Object::IDToPointer(middleID))
                objects_test::DestroyNow(middle);
        }
}

// A transform's child count one too large: the extra child is read from the
// father's bytes (null for a root, the father itself otherwise) and the read
// then runs out of data. The transform goes on unlinked, before its reset
// notifies and before the checks run, so nothing walks what the read got.
TEST_F(PersistentManagerTest, ATransformWhoseReadFailsGoesOnWithoutChildrenOrFather)
{
    const std::string path = PathOf("counted");
    {
        Velto::GameObject& father = objects_test::NewGameObject("Father");
        Velto::GameObject& child = objects_test::NewGameObject("Child");
        objects_test::TransformOf(child).SetParent(&objects_test::TransformOf(father), kLocalPositionStays);
        SerializedFileWriter writer;
        writer.AddObject(&father, 1);
        writer.AddObject(&objects_test::TransformOf(father), 2);
        writer.AddObject(&child, 3);
        writer.AddObject(&objects_test::TransformOf(child), 4);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes));
        objects_test::DestroyNow(&father);
        int result = -1;
        SerializedFile* file = serialize_test::OpenBytes(bytes, result);
        ASSERT_EQ(0, result);
        // The child count follows the game object reference, rotation,
        // position and scale.
        for (const SerializedObjectInfo& info : file->GetObjects())
            if (info.classID == kClassTransform)
                ++bytes[info.byteStart + 12 + 16 + 12 + 12];
        file->Release();
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), out));
        std::fclose(out);
    }
    const InstanceID ids[] = {PM().GetInstanceIDForPath(path, 2), PM().GetInstanceIDForPath(path, 4)};
    LogCapture log;
    LoadProgress progress;
    PM().LoadObjectsThreaded(ids, 2, progress);
    for (InstanceID id : ids)
    {
        Transform* transform = dynamic_instanceid_cast<Transform>(PM().FindThreadedObject(id));
        ASSERT_NE(nullptr, transform);
        EXPECT_EQ(0u, transform->GetChildrenCount());
        EXPECT_EQ(nullptr, transform->GetParent());
        EXPECT_EQ(Vector3f(1, 1, 1), transform->GetLocalScale()) << "reset";
    }
    PM().IntegrateAllThreadedObjects();
    size_t failed = 0;
    for (const auto& e : log.Entries())
        failed += e.message.find("Failed to read object") == 0 ? 1 : 0;
    EXPECT_EQ(2u, failed);
}

namespace
{
// A file of count transforms with path IDs 1..count, each at x = its path ID.
std::string WriteTransformFile(const std::string& path, int count)
{
    SerializedFileWriter writer;
    std::vector<Transform*> made;
    for (int i = 1; i <= count; ++i)
    {
        Transform* t = NewObject<Transform>();
        t->SetLocalPosition(Vector3f(float(i), 0, 0));
        writer.AddObject(t, i);
        made.push_back(t);
    }
    EXPECT_TRUE(writer.WriteToFile(path));
    for (Transform* t : made)
        DestroySingleObject(t);
    return path;
}

// Loads the whole file as assets; the instance IDs in path ID order.
std::vector<InstanceID> LoadWholeFile(const std::string& path, bool integrate = true)
{
    std::vector<int64_t> pathIDs;
    PM().GetLoadablePathIDs(path, pathIDs);
    std::vector<InstanceID> ids(pathIDs.size(), 0);
    LoadProgress progress;
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, pathIDs.data(), ids.data(), int(ids.size()), false, progress));
    if (integrate)
        PM().IntegrateAllThreadedObjects();
    return ids;
}

// Every object of the file is live once, under the ID the manager gives its
// path ID, with its own stored position; nothing is left to integrate.
void ExpectFileLive(const std::string& path, int count)
{
    EXPECT_EQ(0u, PM().GetThreadedObjectCount());
    std::vector<Object*> seen;
    for (int i = 1; i <= count; ++i)
    {
        SCOPED_TRACE(i);
        const InstanceID id = PM().GetInstanceIDForPath(path, i);
        Transform* t = dynamic_instanceid_cast<Transform>(Object::IDToPointer(id));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(id, t->GetInstanceID());
        EXPECT_EQ(Vector3f(float(i), 0, 0), t->GetLocalPosition());
        seen.push_back(t);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));
}

void DestroyFileObjects(const std::string& path, int count)
{
    for (int i = 1; i <= count; ++i)
        if (Object* o = Object::IDToPointer(PM().GetInstanceIDForPath(path, i)))
            DestroySingleObject(o);
}
} // namespace

// A file's objects take neighbouring instance IDs as a rule, but not always:
// some may have had theirs long before (a reference from another file), part
// of the file may be read already, or another file's objects may wait in the
// same load. Each way the whole file comes in once, as stored.
TEST_F(PersistentManagerTest, WholeFileLoadsHoweverItsInstanceIDsLieAndWhateverWaitsAlready)
{
    constexpr int kCount = 300;
    struct Case
    {
        const char* name;
        // Before the load: every nth path ID (0: none) is given its ID, with
        // spacer IDs of another file between.
        int mappedEvery;
        int spacers;
        // Path IDs read one by one before the whole file, left unintegrated.
        std::vector<int64_t> readBefore;
        // Another file of that many objects loaded first, left unintegrated.
        int otherFileFirst;
    };
    const Case cases[] = {
        {"fresh neighbouring IDs", 0, 0, {}, 0},
        {"a few IDs given long before", 50, 40, {}, 0},
        {"most IDs given long before, far apart", 2, 5000, {}, 0},
        {"part of the file read already", 1, 0, {3, 150, 151, 299}, 0},
        {"another file's objects wait in the load", 0, 0, {}, 200},
        {"another file waits and part of this one was read", 1, 0, {7, 8, 200}, 200},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = WriteTransformFile(PathOf(("layout" + std::to_string(round)).c_str()), kCount);
        const std::string spacer = PathOf(("spacer" + std::to_string(round)).c_str());
        const std::string other = PathOf(("other" + std::to_string(round)).c_str());
        ++round;
        int spacerID = 1;
        if (c.mappedEvery != 0)
            for (int i = 1; i <= kCount; i += c.mappedEvery)
            {
                PM().GetInstanceIDForPath(path, i);
                for (int k = 0; k < c.spacers; ++k)
                    PM().GetInstanceIDForPath(spacer, spacerID++);
            }
        if (c.otherFileFirst != 0)
        {
            WriteTransformFile(other, c.otherFileFirst);
            LoadWholeFile(other, false);
        }
        if (!c.readBefore.empty())
        {
            std::vector<InstanceID> ids;
            for (int64_t pathID : c.readBefore)
                ids.push_back(PM().GetInstanceIDForPath(path, pathID));
            LoadProgress progress;
            PM().LoadObjectsThreaded(ids.data(), int(ids.size()), progress);
        }
        const size_t waiting = PM().GetThreadedObjectCount();
        EXPECT_EQ(c.readBefore.size() + size_t(c.otherFileFirst), waiting);
        LoadWholeFile(path, false);
        EXPECT_EQ(waiting + kCount - c.readBefore.size(), PM().GetThreadedObjectCount());
        for (int64_t pathID : c.readBefore)
            EXPECT_NE(nullptr, PM().FindCompletedThreadedObject(PM().GetInstanceIDForPath(path, pathID)));
        PM().IntegrateAllThreadedObjects();
        ExpectFileLive(path, kCount);
        if (c.otherFileFirst != 0)
            ExpectFileLive(other, c.otherFileFirst);
        DestroyFileObjects(path, kCount);
        DestroyFileObjects(other, c.otherFileFirst);
    }
}

// A whole-file load hands each object it reads to the callbacks once, in the
// order asked, read and completed, with the progress of its own step (one
// made earlier through a reference is read in its turn); what it does not
// read (asked twice, not producible) takes its step and no callback.
TEST_F(PersistentManagerTest, WholeFileLoadCallbacksSeeEachReadObjectCompleteAtItsOwnStep)
{
    Velto::GameObject& go = objects_test::NewGameObject("steps");
    Transform& transform = objects_test::TransformOf(go);
    TestRecorder& recorder = objects_test::AddTestComponent<TestRecorder>(go);
    SerializedFileWriter writer;
    writer.AddObject(&go, 1);
    writer.AddObject(&transform, 2);
    writer.AddObject(&recorder, 3);
    dynamic_array<uint8_t> raw(kMemTempAlloc);
    raw.resize_initialized(4, 0);
    writer.AddRawObject(4, 9999, raw, nullptr);
    const std::string path = PathOf("steps");
    ASSERT_TRUE(writer.WriteToFile(path));
    objects_test::DestroyNow(&go);

    struct Case
    {
        const char* name;
        std::vector<int64_t> asked;
        std::vector<size_t> invoked; // indices into asked whose objects reach the callbacks
    };
    const Case cases[] = {
        {"in file order", {1, 2, 3}, {0, 1, 2}},
        {"the last one alone", {3}, {0}},
        {"asked twice", {2, 2, 3}, {0, 2}},
        {"not producible between and last", {2, 4, 3, 4}, {0, 2}},
        {"not producible first", {4, 1}, {1}},
        {"the game object after its components", {3, 2, 1}, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        struct Seen
        {
            std::vector<InstanceID> ids;
            std::vector<float> progress;
            std::vector<bool> completed;
            float output = -1;
        } seen;
        LoadProgress progress;
        progress.progress = &seen.output;
        progress.total = float(c.asked.size());
        progress.AddCallback(
            [](Object* obj, void* user)
            {
                Seen& s = *static_cast<Seen*>(user);
                s.ids.push_back(obj->GetInstanceID());
                s.progress.push_back(s.output);
                s.completed.push_back(PM().FindCompletedThreadedObject(obj->GetInstanceID()) == obj);
            },
            &seen);
        std::vector<InstanceID> ids(c.asked.size(), 0);
        LogCapture log;
        PM().Lock();
        EXPECT_FALSE(
            PM().LoadFileCompletelyThreaded(path, c.asked.data(), ids.data(), int(ids.size()), false, progress));
        PM().Unlock();
        std::vector<InstanceID> expectedIDs;
        std::vector<float> expectedProgress;
        for (size_t k : c.invoked)
        {
            expectedIDs.push_back(PM().GetInstanceIDForPath(path, c.asked[k]));
            expectedProgress.push_back(float(k + 1) / float(c.asked.size()));
        }
        EXPECT_EQ(expectedIDs, seen.ids);
        ASSERT_EQ(expectedProgress.size(), seen.progress.size());
        for (size_t k = 0; k < expectedProgress.size(); ++k)
            EXPECT_FLOAT_EQ(expectedProgress[k], seen.progress[k]) << "callback " << k;
        EXPECT_EQ(std::vector<bool>(expectedIDs.size(), true), seen.completed);
        EXPECT_FLOAT_EQ(1.0f, seen.output);
        PM().IntegrateAllThreadedObjects();
        EXPECT_EQ(0u, PM().GetThreadedObjectCount());
        Velto::GameObject* loaded =
            dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(PM().GetInstanceIDForPath(path, 1)));
        ASSERT_NE(nullptr, loaded);
        EXPECT_STREQ("steps", loaded->GetName());
        objects_test::DestroyNow(loaded);
        PM().UnloadStream(path);
    }
}

// Loading a file again: while its objects are live nothing new is made; once
// they are gone and the file was closed, they come back under the same IDs.
// Either way before or after the first load was integrated.
TEST_F(PersistentManagerTest, AFileLoadedAgainOrUnloadedAndLoadedAgainKeepsItsObjectsAndIDs)
{
    constexpr int kCount = 200;
    for (const bool integrateBetween : {true, false})
    {
        SCOPED_TRACE(integrateBetween ? "integrated between" : "loaded again before integration");
        const std::string path =
            WriteTransformFile(PathOf(integrateBetween ? "again_integrated" : "again_waiting"), kCount);
        const std::vector<InstanceID> first = LoadWholeFile(path, integrateBetween);
        // Objects live or waiting already are not loaded again.
        const std::vector<InstanceID> second = LoadWholeFile(path, false);
        EXPECT_EQ(std::vector<InstanceID>(size_t(kCount), 0), second);
        EXPECT_EQ(integrateBetween ? 0u : size_t(kCount), PM().GetThreadedObjectCount());
        PM().IntegrateAllThreadedObjects();
        ExpectFileLive(path, kCount);

        // Gone, closed and loaded anew.
        DestroyFileObjects(path, kCount);
        PM().UnloadStream(path);
        EXPECT_FALSE(PM().IsStreamLoaded(path));
        const std::vector<InstanceID> third = LoadWholeFile(path);
        EXPECT_EQ(first, third);
        ExpectFileLive(path, kCount);
        DestroyFileObjects(path, kCount);
    }
}

// Waking one loaded object may destroy another of the same load: the other is
// not woken, and the rest are.
TEST_F(PersistentManagerTest, AnObjectDestroyedWhileAnotherOfItsLoadWakesIsNotWoken)
{
    constexpr int kCount = 100;
    SerializedFileWriter writer;
    std::vector<TestRecorder*> made;
    for (int i = 1; i <= kCount; ++i)
    {
        made.push_back(static_cast<TestRecorder*>(
            Object::Produce(objects_test::kClassTestRecorder, 0, kMemBaseObject, kCreateObjectDefault)));
        writer.AddObject(made.back(), i);
    }
    const std::string path = PathOf("recorders");
    ASSERT_TRUE(writer.WriteToFile(path));
    for (TestRecorder* r : made)
        DestroySingleObject(r);

    // IDs in path ID order, so the victim wakes after the first.
    for (int i = 1; i <= kCount; ++i)
        PM().GetInstanceIDForPath(path, i);
    const InstanceID victim = PM().GetInstanceIDForPath(path, 60);
    static InstanceID gVictim;
    static std::vector<InstanceID> gWoken;
    gVictim = victim;
    gWoken.clear();
    TestRecorder::everyPostLoad = [](TestRecorder& self, int)
    {
        gWoken.push_back(self.GetInstanceID());
        if (Object* o = Object::IDToPointer(gVictim); o != nullptr && o != &self)
            DeleteObject(o);
    };
    LoadWholeFile(path);
    TestRecorder::everyPostLoad = nullptr;
    EXPECT_EQ(size_t(kCount - 1), gWoken.size());
    EXPECT_EQ(gWoken.end(), std::find(gWoken.begin(), gWoken.end(), victim));
    EXPECT_EQ(nullptr, Object::IDToPointer(victim));
    for (int i = 1; i <= kCount; ++i)
    {
        if (i != 60)
        {
            EXPECT_NE(nullptr, Object::IDToPointer(PM().GetInstanceIDForPath(path, i))) << i;
        }
    }
}

// One damaged transform anywhere in a whole-file load is mended by the
// wake, and the others keep what was stored.
TEST_F(PersistentManagerTest, ADamagedTransformAmongSoundOnesIsMendedByTheLoad)
{
    constexpr int kCount = 5;
    struct Case
    {
        const char* name;
        int damagedPathID; // 0: none
        bool notANumber;   // else a rotation of length two
    };
    const Case cases[] = {
        {"none damaged", 0, false},       {"first: not a number", 1, true}, {"middle: not a number", 3, true},
        {"last: not a number", 5, true},  {"first: long rotation", 1, false}, {"last: long rotation", 5, false},
    };
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(("damaged" + std::to_string(fileNumber++)).c_str());
        {
            SerializedFileWriter writer;
            std::vector<Transform*> made;
            for (int i = 1; i <= kCount; ++i)
            {
                Transform* t = NewObject<Transform>();
                t->SetLocalPosition(Vector3f(float(i), 0, 0));
                if (i == c.damagedPathID && c.notANumber)
                    t->SetLocalPosition(Vector3f(float(i), std::nanf(""), 0));
                if (i == c.damagedPathID && !c.notANumber)
                    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
                writer.AddObject(t, i);
                made.push_back(t);
            }
            ASSERT_TRUE(writer.WriteToFile(path));
            for (Transform* t : made)
                DestroySingleObject(t);
        }
        LoadWholeFile(path);
        for (int i = 1; i <= kCount; ++i)
        {
            SCOPED_TRACE(i);
            Transform* t =
                dynamic_instanceid_cast<Transform>(Object::IDToPointer(PM().GetInstanceIDForPath(path, i)));
            ASSERT_NE(nullptr, t);
            EXPECT_EQ(Vector3f(float(i), 0, 0), t->GetLocalPosition());
            const Quaternionf r = t->GetLocalRotation();
            EXPECT_EQ(0.0f, r.x);
            EXPECT_EQ(0.0f, r.y);
            EXPECT_EQ(0.0f, r.z);
            EXPECT_EQ(1.0f, r.w);
        }
        DestroyFileObjects(path, kCount);
    }
}

// An object loaded on demand (a reference followed, not a file's load) wakes
// at once: its damaged data is mended before it does, as a load's queue
// mends the rest. A time manager stored with no fixed step made every frame
// of the player run fixed steps without end.
TEST_F(PersistentManagerTest, AnObjectLoadedOnDemandIsMendedBeforeItWakes)
{
    const std::string path = PathOf("on-demand");
    {
        SerializedFileWriter writer;
        TimeManager* stored = NewObject<TimeManager>();
        stored->Reset();
        stored->SetFixedDeltaTime(0.0f);
        stored->SetTimeScale(std::nanf(""));
        writer.AddObject(stored, 1);
        ASSERT_TRUE(writer.WriteToFile(path));
        DestroySingleObject(stored);
    }
    // Read by a file's load on the loading thread, then reached by a
    // reference on the main thread before the load's queue wakes it.
    LoadProgress progress;
    PM().Lock();
    EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, progress));
    PM().Unlock();
    TimeManager* time =
        dynamic_instanceid_cast<TimeManager>(PM().IntegrateThreadedObject(PM().GetInstanceIDForPath(path, 1)));
    ASSERT_NE(nullptr, time);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.0001f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(time->GetFixedTimeHolder().invDeltaTime, 10000.0f) << "its PostLoad saw the mended step";
    DestroyFileObjects(path, 1);
}

namespace
{
// A transform stored at x with scale 3 under a tree that lacks its scale:
// the stored bytes hold no scale either.
void AddTransformWithoutScale(SerializedFileWriter& writer, float x, int64_t pathID)
{
    Transform* t = NewObject<Transform>();
    t->SetLocalPosition(Vector3f(x, 0, 0));
    t->SetLocalScale(Vector3f(3, 3, 3));
    TypeTree tree;
    GenerateTypeTree(*t, tree, kSerializeGameRelease);
    uint32_t first = 0, last = 0;
    for (TypeTreeIterator field = tree.Root().Children(); field; field = field.Next())
        if (std::strcmp(field.Name(), "m_LocalScale") == 0)
        {
            first = field.GetIndex();
            last = field.Next() ? field.Next().GetIndex() : uint32_t(tree.Nodes().size());
        }
    ASSERT_LT(first, last);
    tree.Nodes().erase(tree.Nodes().begin() + first, tree.Nodes().begin() + last);
    if (tree.Nodes()[0].m_ByteSize != -1)
        tree.Nodes()[0].m_ByteSize -= 12;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile | kSerializeGameRelease, &sink);
    const std::map<InstanceID, LocalObjectID> none;
    serialize_test::MapToFile mapper(none);
    transfer.SetIDMapper(&mapper);
    t->TransferBinaryWrite(transfer);
    transfer.CompleteWriting();
    // The game object reference, rotation and position come before the scale.
    const size_t scaleAt = 12 + 16 + 12;
    data.erase(data.begin() + scaleAt, data.begin() + scaleAt + 12);
    writer.AddRawObject(pathID, kClassTransform, data, &tree);
    DestroySingleObject(t);
}
} // namespace

// A type-checked read leaves a field the file lacks at the class's reset
// value: an object produced for the load already has it (no reset is
// needed), one read into again after a change is reset first.
TEST_F(PersistentManagerTest, AFieldTheFileLacksHasItsResetValueInFreshAndReusedObjects)
{
    const std::string path = PathOf("noscale");
    {
        SerializedFileWriterOptions options;
        options.typeTrees = true;
        SerializedFileWriter writer(options);
        for (int i = 1; i <= 3; ++i)
            AddTransformWithoutScale(writer, float(i), i);
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    LoadWholeFile(path);
    for (int i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE(i);
        Transform* t = dynamic_instanceid_cast<Transform>(Object::IDToPointer(PM().GetInstanceIDForPath(path, i)));
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(Vector3f(float(i), 0, 0), t->GetLocalPosition()) << "fresh";
        EXPECT_EQ(Vector3f(1, 1, 1), t->GetLocalScale()) << "fresh";
        EXPECT_EQ(kNoScaleTransform, t->GetLocalScaleKind());
        t->SetLocalScale(Vector3f(5, 5, 5));
        t->SetLocalPosition(Vector3f(7, 7, 7));
        EXPECT_TRUE(PM().ReloadFromDisk(t));
        EXPECT_EQ(Vector3f(float(i), 0, 0), t->GetLocalPosition()) << "read again";
        EXPECT_EQ(Vector3f(1, 1, 1), t->GetLocalScale()) << "read again";
        EXPECT_EQ(kNoScaleTransform, t->GetLocalScaleKind());
    }
    DestroyFileObjects(path, 3);
}

// A program that registers no faulty test class starts the object model
// without an error (the refused class is the message tests' own).
TEST(ObjectModelStartUp, LogsNothingWhereNoClassIsRefused)
{
    std::vector<std::string> messages;
    for (const objects_test::LogEntry& entry : objects_test::StartupLog())
        messages.push_back(entry.message);
    EXPECT_EQ(messages, std::vector<std::string>{});
}
