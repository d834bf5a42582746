/*
 * Checks how resources are looked up by path and in which order dependencies are requested from
 * storage. The loading tests install a RecordingFiles object as the PersistentObjectProvider
 * service, describe a dependency graph by bare instance IDs and compare the recorded requests with
 * the expected order. The provider is a local whose address the service keeps, so it must be set
 * before loading starts and taken out before the test returns.
 */
#include "Runtime/shaders/Material.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/player/ResourceManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace
{
// A file side that records which stored objects were loaded, in order.
class RecordingFiles : public PersistentObjectProvider
{
public:
    // The class of each stored object, which is all the manager can learn about an object before
    // loading it. An ID without an entry has no stored class.
    std::map<InstanceID, ClassID> stored;
    std::vector<InstanceID> loaded;
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID id) override
    {
        // Every request is recorded, repeated ones included. Since the answer is null, no object
        // becomes live, and an ID requested once may be requested again.
        loaded.push_back(id);
        return nullptr;
    }
    Object* GetOrProduceObject(InstanceID) override { return nullptr; }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID id, ClassID& classID) override
    {
        auto it = stored.find(id);
        if (it == stored.end())
            return false;
        classID = it->second;
        return true;
    }
    // Instance IDs serve directly as path IDs in file 0, so this and the reverse mapping below
    // undo each other.
    LocalObjectID InstanceIDToFileAndPathID(InstanceID id) override { return {0, id}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) override { return static_cast<InstanceID>(id.pathID); }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};

ResourceManager_Dependency Dep(InstanceID object, std::vector<InstanceID> deps)
{
    ResourceManager_Dependency d;
    d.m_Object = PPtr<Object>::FromInstanceID(object);
    for (InstanceID id : deps)
        d.m_Dependencies.push_back(PPtr<Object>::FromInstanceID(id));
    return d;
}
} // namespace

TEST(ResourceManager, PathRangesKeepStoredOrderAndRoundTrip)
{
    objects_test::EnsureObjectModel();
    ResourceManager* m = NewObject<ResourceManager>();
    Mesh* mesh = NewObject<Mesh>();
    Material* material = NewObject<Material>();
    // The same path is added twice with another one in between. The lookup must bring the two
    // together and still return them as added, mesh before material.
    m->AddResource("prefabs/a", PPtr<Object>(mesh));
    m->AddResource("prefabs", PPtr<Object>(material));
    m->AddResource("prefabs/a", PPtr<Object>(material));
    m->AddResource("Capital", PPtr<Object>(mesh));
    // The query is matched in lower case, so this finds the entries stored as "prefabs/a". Stored
    // paths are not lowered, which is why the entry "Capital" cannot be reached even by its exact
    // spelling.
    auto range = m->GetPathRange("PREFABS/A");
    ASSERT_EQ(range.second - range.first, 2);
    EXPECT_EQ(range.first->second.GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ((range.first + 1)->second.GetInstanceID(), material->GetInstanceID());
    auto capital = m->GetPathRange("Capital");
    EXPECT_EQ(capital.first, capital.second) << "a stored capital is never found";

    for (bool big : {false, true})
    {
        ResourceManager* back = NewObject<ResourceManager>();
        ASSERT_TRUE(player_test::RoundTrip(*m, *back, big, true));
        auto again = back->GetPathRange("prefabs/a");
        ASSERT_EQ(again.second - again.first, 2);
        // All 4 entries survive the round trip, the unreachable "Capital" among them.
        EXPECT_EQ(back->GetAll().second - back->GetAll().first, 4);
        DestroySingleObject(back);
    }
    // A match must end at a path separator or at the end of the path: "prefabsx/a" starts with the
    // same letters but goes on with an x. An empty first argument matches any path, and a trailing
    // slash on it is accepted.
    EXPECT_TRUE(IsPathOrSubPath("Prefabs", "prefabs/a"));
    EXPECT_TRUE(IsPathOrSubPath("Prefabs", "prefabs"));
    EXPECT_FALSE(IsPathOrSubPath("Prefabs", "prefabsx/a"));
    EXPECT_TRUE(IsPathOrSubPath("", "anything"));
    EXPECT_TRUE(IsPathOrSubPath("prefabs/", "prefabs/a"));
    DestroySingleObject(m);
    DestroySingleObject(mesh);
    DestroySingleObject(material);
}

TEST(ResourceManager, DependenciesLoadScriptsFirstAndCyclesEnd)
{
    objects_test::EnsureObjectModel();
    RecordingFiles files;
    // A -> {B texture, C script, D}; D -> {E script, A (cycle)}; IDs no live object has.
    const InstanceID A = 2000000, B = 2000002, C = 2000004, D = 2000006, E = 2000008;
    files.stored = {{B, 28}, {C, kClassMonoScript}, {D, 21}, {E, kClassMonoScript}};
    Service<PersistentObjectProvider>::Set(&files);
    ResourceManager* m = NewObject<ResourceManager>();
    // Added with D before A, so the lookup cannot rely on the order in which a walk would need
    // them.
    m->AddDependency(Dep(D, {E, A}));
    m->AddDependency(Dep(A, {B, C, D}));
    m->PreloadDependencies(A);
    // The scripts found anywhere below A come first: C, then E through D. The rest follows as the
    // walk meets it: B, C, D from A, then E and A from D. The cycle back to A requests A once and
    // does not expand it again.
    EXPECT_EQ(files.loaded, (std::vector<InstanceID>{C, E, B, C, D, E, A}));
    Service<PersistentObjectProvider>::Set(nullptr);
    DestroySingleObject(m);
}

// A loaded resource's references resolve while it is read, and nothing may
// load then: its dependencies come before it, scripts first.
TEST(ResourceManager, AResourceLoadsAfterItsDependencies)
{
    objects_test::EnsureObjectModel();
    RecordingFiles files;
    const InstanceID table = 2000010, clip = 2000012, script = 2000014;
    files.stored = {{table, kClassMonoBehaviour}, {clip, 28}, {script, kClassMonoScript}};
    Service<PersistentObjectProvider>::Set(&files);
    ResourceManager* m = NewObject<ResourceManager>();
    m->AddDependency(Dep(table, {clip, script}));
    // Null because the provider returns null for the table itself. The script is requested ahead
    // of the clip although the list names it second, and the table comes last.
    EXPECT_EQ(m->LoadWithDependencies(PPtr<Object>::FromInstanceID(table)), nullptr);
    // (These files load nothing, so the script is asked for again with the rest.)
    EXPECT_EQ(files.loaded, (std::vector<InstanceID>{script, clip, script, table}));
    Service<PersistentObjectProvider>::Set(nullptr);
    DestroySingleObject(m);
}
