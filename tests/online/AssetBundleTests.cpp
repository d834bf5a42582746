// The asset bundle object's stored form and lookups, and the bundle
// manager's preload order and archive names.
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/online/AssetBundle.h"
#include "Runtime/online/AssetBundleManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
// Sets the asset by instance ID alone, so tests can describe entries without creating the objects.
AssetInfo Info(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset.SetInstanceID(asset);
    return info;
}

// Makes a reference from an ID with no object behind it, which is enough where only IDs are
// compared.
PPtr<Object> Ref(InstanceID id)
{
    PPtr<Object> p;
    p.SetInstanceID(id);
    return p;
}

struct Keys
{
    std::vector<std::string> keys;
};

// Writes each match as path#ID, for example a/hero.prefab#14. The ID tells entries with the same
// path apart, and the list shows their order.
std::vector<std::string> RangeKeys(const AssetBundle& bundle, const std::string& query)
{
    std::vector<std::string> out;
    auto range = bundle.GetPathRange(query);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(std::string(it->first.c_str()) + "#" + std::to_string(it->second.asset.GetInstanceID()));
    return out;
}

// Stored classes and file positions, as the persistent manager answers.
class StoredObjects : public PersistentObjectProvider
{
public:
    struct Stored
    {
        ClassID classID;
        int32_t file;
        int64_t local;
    };
    // A test fills this map by hand; an ID missing from it counts as an object that is not stored.
    std::map<InstanceID, Stored> stored;
    // Member initializers run before the constructor body, so this holds the provider that was
    // active before Set(this) replaces it.
    PersistentObjectProvider* previous = Service<PersistentObjectProvider>::Get();
    StoredObjects() { Service<PersistentObjectProvider>::Set(this); }
    // Puts the earlier provider back, so the service never points at a destroyed local object.
    ~StoredObjects() override { Service<PersistentObjectProvider>::Set(previous); }
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* GetOrProduceObject(InstanceID) override { return nullptr; }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID id, ClassID& classID) override
    {
        auto it = stored.find(id);
        if (it == stored.end())
            return false;
        classID = it->second.classID;
        return true;
    }
    LocalObjectID InstanceIDToFileAndPathID(InstanceID id) override
    {
        auto it = stored.find(id);
        // An unknown ID gives file 0 and path 0, the same pair that stands for no object.
        return it == stored.end() ? LocalObjectID{0, 0} : LocalObjectID{it->second.file, it->second.local};
    }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID&) override { return 0; }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override {}
    bool ListObjectsInFile(const std::string&, std::vector<SerializedObjectEntry>&) override { return false; }
};
} // namespace

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // A new bundle for each test, so entries added by one do not affect lookups in another.
        bundle = NewObject<AssetBundle>();
    }
    void TearDown() override { DestroySingleObject(bundle); }
    AssetBundle* bundle = nullptr;
};

TEST_F(AssetBundleTest, ANewBundleIsHiddenAndEmpty)
{
    EXPECT_EQ(bundle->GetClassID(), 142);
    EXPECT_EQ(bundle->GetHideFlags(), 61);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_TRUE(bundle->ShouldSkipReferenceScan());
    EXPECT_TRUE(bundle->m_Container.empty());
}

TEST_F(AssetBundleTest, NamesAreFoundByPathFileNameOrStem)
{
    // The same path is added twice with different IDs; both entries are kept, and a query by full
    // path returns both in the order added.
    bundle->AddAsset("assets/characters/hero.prefab", Info(0, 0, 11));
    bundle->AddAsset("assets/characters/hero.prefab", Info(0, 0, 12));
    bundle->AddAsset("b/hero.prefab", Info(0, 0, 13));
    bundle->AddAsset("a/hero.prefab", Info(0, 0, 14));
    bundle->AddAsset("Stored/Capital.prefab", Info(0, 0, 15));
    struct Case
    {
        const char* query;
        std::vector<std::string> keys;
    };
    // Queries are lowercased and backslashes turned into slashes. Stored paths are not changed, so
    // Stored/Capital.prefab cannot be found even by its exact spelling. A file name or stem shared
    // by several paths gives only the one that sorts first: a/hero.prefab comes before assets/ and
    // b/. A different extension, as in hero.png, gives no match.
    const Case cases[] = {
        {"Hero", {"a/hero.prefab#14"}},
        {"hero.prefab", {"a/hero.prefab#14"}},
        {"hero.png", {}},
        {"ASSETS/Characters/HERO.prefab", {"assets/characters/hero.prefab#11", "assets/characters/hero.prefab#12"}},
        {"assets\\characters\\hero.prefab", {"assets/characters/hero.prefab#11", "assets/characters/hero.prefab#12"}},
        {"Stored/Capital.prefab", {}},
        {"capital", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeKeys(*bundle, c.query), c.keys) << c.query;
}

TEST_F(AssetBundleTest, PreloadRunsAreCollectedAndRunsOutsideTheTableGiveNothing)
{
    bundle->m_PreloadTable.push_back(Ref(101));
    bundle->m_PreloadTable.push_back(Ref(102));
    bundle->m_PreloadTable.push_back(Ref(103));
    // Asset 50 is listed under two paths. Its runs cover entries 0 to 1 and entry 2, so both
    // together give 101, 102 and 103.
    bundle->AddAsset("x", Info(0, 2, 50));
    bundle->AddAsset("y", Info(2, 1, 50));
    // Starts at 2 and asks for 5 entries, but the table has only 3. The whole run is dropped
    // instead of being cut to the one entry that exists.
    bundle->AddAsset("bad", Info(2, 5, 60));
    bundle->AddAsset("negative", Info(-1, 2, 70));
    std::vector<InstanceID> out;
    EXPECT_TRUE(bundle->CollectPreloadForAsset(50, out));
    EXPECT_EQ(out, (std::vector<InstanceID>{101, 102, 103}));
    // Emptied so that the checks below see only what the next calls add.
    out.clear();
    // The result says whether the asset is in the bundle, not whether anything was collected: a
    // bad run still returns true, and only the unknown ID 99 returns false.
    EXPECT_TRUE(bundle->CollectPreloadForAsset(60, out));
    EXPECT_TRUE(out.empty()) << "a run that leaves the table loads nothing";
    EXPECT_TRUE(bundle->CollectPreloadForAsset(70, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(bundle->CollectPreloadForAsset(99, out));
}

TEST_F(AssetBundleTest, TheStoredFormRoundTripsInEveryByteOrder)
{
    bundle->SetName("level bundle");
    // A null reference, so the table's form can be tested without any stored object to resolve.
    bundle->m_PreloadTable.push_back(Ref(0));
    bundle->AddAsset("assets/a.prefab", Info(0, 1, 0));
    bundle->AddAsset("assets/b.prefab", Info(0, 0, 0));
    bundle->m_MainAsset = Info(0, 1, 0);
    bundle->m_AssetBundleName.Set("levels", kMemString);
    bundle->m_Dependencies.resize(2);
    bundle->m_Dependencies[0].Set("shared", kMemString);
    bundle->m_Dependencies[1].Set("ui", kMemString);
    bundle->m_IsStreamedSceneAssetBundle = true;
    for (bool big : {false, true})
        for (bool typeTrees : {false, true})
        {
            // A new target in each of the four passes, so a value left from an earlier pass cannot
            // hide a field that was not read.
            AssetBundle* back = NewObject<AssetBundle>();
            // Covers both byte orders, each with and without type trees in the file.
            ASSERT_TRUE(player_test::RoundTrip(*bundle, *back, big, typeTrees));
            EXPECT_STREQ(back->GetName(), "level bundle");
            ASSERT_EQ(back->m_Container.size(), 2u);
            EXPECT_EQ(back->m_Container[1].first, "assets/b.prefab");
            EXPECT_EQ(back->m_MainAsset.preloadSize, 1);
            EXPECT_EQ(back->m_RuntimeCompatibility, 1u);
            EXPECT_STREQ(back->m_AssetBundleName.c_str(), "levels");
            ASSERT_EQ(back->m_Dependencies.size(), 2u);
            EXPECT_STREQ(back->m_Dependencies[1].c_str(), "ui");
            EXPECT_TRUE(back->m_IsStreamedSceneAssetBundle);
            DestroySingleObject(back);
        }
}

namespace
{
// Version 1: AssetInfo without the run; no runtime compatibility field.
struct InfoV1
{
    PPtr<Object> asset;
    // Keeps the current type name, so the reader takes this as an AssetInfo that merely lacks the
    // preload fields.
    static const char* GetTypeString() { return "AssetInfo"; }
    template <class T> void Transfer(T& t) { t.Transfer(asset, "asset"); }
};
struct EntryV1
{
    EngineString first;
    InfoV1 second;
    // Entries of the container are stored as a pair with the fields first and second, and this
    // copy must use the same names to be matched.
    static const char* GetTypeString() { return "pair"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
    }
};
struct LayoutV1
{
    EngineString m_Name = "old";
    dynamic_array<PPtr<Object>> m_PreloadTable{kMemDynamicArray};
    std::vector<EntryV1> m_Container;
    InfoV1 m_MainAsset;
    template <class T> void Transfer(T& t)
    {
        // Marks the layout as version 1. The field names below match the current ones, and what
        // the old form lacks is simply not transferred.
        t.SetVersion(1);
        t.Transfer(m_Name, "m_Name");
        t.Transfer(m_PreloadTable, "m_PreloadTable");
        t.Transfer(m_Container, "m_Container");
        t.Transfer(m_MainAsset, "m_MainAsset");
    }
};
} // namespace

TEST_F(AssetBundleTest, OlderLayoutsReadWithEmptyRunsAndNoCompatibility)
{
    LayoutV1 layout;
    layout.m_PreloadTable.push_back(Ref(0));
    layout.m_Container.push_back({"assets/old.prefab", {}});
    // A new bundle starts with 1 here. Setting 7 first shows that the read itself writes the 0,
    // and that neither the default nor the old value survives.
    bundle->m_RuntimeCompatibility = 7;
    // The file is labelled with class ID 142, the bundle's own class, so the data is read into the
    // right kind of object.
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(142, layout), *bundle));
    EXPECT_STREQ(bundle->GetName(), "old");
    ASSERT_EQ(bundle->m_Container.size(), 1u);
    EXPECT_EQ(bundle->m_Container[0].second.preloadIndex, 0);
    EXPECT_EQ(bundle->m_Container[0].second.preloadSize, 0);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u) << "data without the field reads as 0";
}

TEST(AssetBundleManager, PreloadOrderPutsScriptsFirstThenFileOrder)
{
    objects_test::EnsureObjectModel();
    StoredObjects files;
    // Each entry gives class, file and position in the file. ID 3 is the only one of class 115,
    // and ID 4 is the only one in file 2.
    files.stored = {{1, {43, 1, 30}}, {2, {43, 1, 10}}, {3, {115, 1, 90}}, {4, {43, 2, 1}}, {5, {43, 1, 20}}};
    AssetBundleManager& manager = GetAssetBundleManager();
    std::vector<InstanceID> ids;
    // An empty list must stay empty and cause no failure.
    manager.CollectPreloadObjects({}, ids, false);
    EXPECT_TRUE(ids.empty());
    ids = {4, 1, 2, 3, 5};
    manager.CollectPreloadObjects({}, ids, false);
    // ID 3 comes first by class. Then file 1 follows by position, 2 at 10, 5 at 20 and 1 at 30. ID
    // 4 is last although its position is 1, because the file number is compared before the
    // position.
    EXPECT_EQ(ids, (std::vector<InstanceID>{3, 2, 5, 1, 4}));
    // The call rewrites the list in place, so it is filled again before the next run.
    ids = {4, 1, 2, 3, 5};
    // With true, only the script entry is kept and the other four are dropped.
    manager.CollectPreloadObjects({}, ids, true);
    EXPECT_EQ(ids, (std::vector<InstanceID>{3}));
}

TEST(AssetBundleManager, DependenciesAreFollowedAcrossBundlesOnce)
{
    objects_test::EnsureObjectModel();
    StoredObjects files;
    // All nine share one class and one file, and their position equals their ID, so the sorted
    // result is simply in rising ID order.
    for (InstanceID id = 1; id <= 9; ++id)
        files.stored[id] = {43, 1, id};
    AssetBundle* shared = NewObject<AssetBundle>();
    AssetBundle* ui = NewObject<AssetBundle>();
    shared->m_AssetBundleName.Set("shared", kMemString);
    ui->m_AssetBundleName.Set("ui", kMemString);
    // shared gives 2 -> {6, 7}; ui gives 7 -> {8, 2} (back again: a cycle).
    shared->m_PreloadTable.push_back(Ref(6));
    shared->m_PreloadTable.push_back(Ref(7));
    shared->AddAsset("two", Info(0, 2, 2));
    shared->m_Dependencies.resize(1);
    // The dependency is named, not pointed to, so ui is found through the manager when the objects
    // are collected.
    shared->m_Dependencies[0].Set("ui", kMemString);
    ui->m_PreloadTable.push_back(Ref(8));
    ui->m_PreloadTable.push_back(Ref(2));
    ui->AddAsset("seven", Info(0, 2, 7));
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.AddBundle(*shared, {});
    // The second argument lists the scenes the bundle provides; Level1 can then be looked up by
    // name.
    manager.AddBundle(*ui, {"Level1"});
    std::vector<SharedString> names(2);
    // No bundle of this name is registered; it must be passed over without stopping the search in
    // shared.
    names[0].Set("missing", kMemString);
    names[1].Set("shared", kMemString);
    std::vector<InstanceID> ids = {2, 1};
    manager.CollectPreloadObjects(names, ids, false);
    // ID 2 brings in 6 and 7 from shared, and 7 brings in 8 and 2 from ui. ID 2 is already listed,
    // so the cycle ends there and no ID appears twice.
    EXPECT_EQ(ids, (std::vector<InstanceID>{1, 2, 6, 7, 8}));
    EXPECT_EQ(manager.GetStreamedScenePath("Level1"), "archive:/BuildPlayer-Level1") << "no source at all";
    // A scene that no bundle provides gives an empty string, which callers can test for.
    EXPECT_EQ(manager.GetStreamedScenePath("Level2"), "");
    // Removed while both bundles still exist, so the check that follows tests RemoveBundle itself
    // and not the effect of destroying them.
    manager.RemoveBundle(*shared);
    manager.RemoveBundle(*ui);
    EXPECT_EQ(manager.FindBundle("ui"), nullptr);
    DestroySingleObject(shared);
    DestroySingleObject(ui);
}

TEST(AssetBundleManager, ArchiveNames)
{
    EXPECT_EQ(GetArchiveDirectoryName("CAB-4a1f"), "CAB-4a1f/");
    EXPECT_EQ(GetArchiveDirectoryName("CustomAssetBundle-17"), "CustomAssetBundle-17/");
    // The extension is cut off, so a scene file and its shared assets end up in the same
    // directory.
    EXPECT_EQ(GetArchiveDirectoryName("BuildPlayer-Level1.sharedAssets"), "BuildPlayer-Level1/");
    // A name without one of the known prefixes has no archive directory. The prefix must also open
    // the name, so the CAB- after dir/ does not count.
    EXPECT_EQ(GetArchiveDirectoryName("level1"), "");
    EXPECT_EQ(GetArchiveDirectoryName("dir/CAB-4a1f"), "");
    EXPECT_EQ(GetArchiveDirectoryPath("CAB-4a1f"), "archive:/CAB-4a1f/");
    // Either the ending or the CAB- prefix is enough. The comparison respects case, as x.Assets
    // below is refused while sharedassets0.assets is accepted.
    for (const char* name : {"sharedassets0.assets", "x.sharedAssets", "CAB-4a1f"})
        EXPECT_TRUE(IsSerializedFileName(name)) << name;
    for (const char* name : {"x.resS", "x.Assets", "x.resource"})
        EXPECT_FALSE(IsSerializedFileName(name)) << name;
}
