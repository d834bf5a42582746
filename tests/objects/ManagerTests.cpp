// Manager slots and the tag manager.
#include "core/log/LogAssert.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace objects_test;

namespace
{
// A "mainData" that holds the given managers.
class ManagersFile : public PersistentObjectProvider
{
public:
    // Holds class and instance IDs only. The managers stay in the hands of the test, which has to
    // delete them.
    std::vector<SerializedObjectEntry> objects;
    int rangesSetUp = 0;

    // The manager must already exist and stay alive: LoadObject returns null here, so an ID on the
    // list cannot be turned into an object by loading it.
    void Hold(Object* manager)
    {
        objects.push_back(SerializedObjectEntry{manager->GetClassID(), manager->GetInstanceID()});
    }
    void MakeObjectUnpersistent(InstanceID, bool) override {}
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* GetOrProduceObject(InstanceID) override { return nullptr; }
    Object* FindCompletedThreadedObject(InstanceID) override { return nullptr; }
    bool GetStoredClassID(InstanceID, ClassID&) override { return false; }
    LocalObjectID InstanceIDToFileAndPathID(InstanceID) override { return LocalObjectID{0, 0}; }
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID&) override { return 0; }
    bool IsExternalStream(const std::string&) override { return false; }
    void SetupInstanceIDRanges() override { ++rangesSetUp; }
    bool ListObjectsInFile(const std::string& path, std::vector<SerializedObjectEntry>& out) override
    {
        // Any other file is reported as not listed, and out is left as it was.
        if (path != "mainData")
            return false;
        out = objects;
        return true;
    }
};

// Deletes the managers that the slots hold and empties every slot. A manager that no slot points
// to, such as a surplus duplicate, is not reached and must be deleted by the test itself.
void ClearAllSlots()
{
    for (int i = 0; i < kManagerSlotCount; ++i)
    {
        Object* manager = GetGlobalManager(i);
        if (manager != nullptr)
            DeleteObject(manager);
        SetManagerSlot(i, nullptr);
    }
}

Object* Make(ClassID classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace

TEST(ManagerSlots, SlotsKnowTheirClassesAndUnregisteredOnesStayEmpty)
{
    const ManagerContext& context = GetManagerContext();
    EXPECT_EQ(context.managerClassIDs[kPlayerSettingsSlot], kClassPlayerSettings);
    EXPECT_EQ(context.managerClassIDs[kTagManagerSlot], kClassTagManager);
    EXPECT_EQ(context.managerClassIDs[kLightmapSettingsSlot], kClassLightmapSettings);
    // These four slots have no class assigned, which is stored as -1.
    for (int slot : {15, 17, 21, 24})
        EXPECT_EQ(context.managerClassIDs[slot], -1) << slot;
}

TEST(ManagerSlots, LoadingTheGlobalManagersCreatesMissingOnesFromCode)
{
    ManagersFile file;
    // The service keeps the address of a local, so the test has to set it back to null before it
    // ends.
    Service<PersistentObjectProvider>::Set(&file);
    Object* tags = Make(kClassTagManager);
    file.Hold(tags);
    LogCapture log;
    // Bit n of the mask stands for slot n, as in the validation further down; here all bits are
    // set.
    const EngineString error = PlayerLoadGlobalManagers("mainData", 0xFFFFFFFFu);
    EXPECT_EQ(error, "");
    EXPECT_EQ(GetGlobalManager(kTagManagerSlot), tags) << "the file's manager is used";
    Object* time = GetGlobalManager(kTimeManagerSlot);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetClassID(), kClassTimeManager);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    const std::vector<std::string> console = log.ConsoleTexts();
    // Creation from code is logged, so an exact count of 1 also rules out that the manager was
    // made twice.
    EXPECT_EQ(std::count(console.begin(), console.end(), "Loading manager failed, creating from code 5\n"), 1);
    EXPECT_EQ(std::count(console.begin(), console.end(), "Loading manager failed, creating from code 78\n"), 0);
    // A slot may stay empty although its bit was set and the load reported no error, so callers
    // still have to expect null.
    EXPECT_EQ(GetGlobalManager(kNavMeshAreasSlot), nullptr);
    EXPECT_EQ(file.rangesSetUp, 1);

    // A second tag manager makes the slot ambiguous.
    Object* extra = Make(kClassTagManager);
    // Faced with two candidates the validation picks neither: it returns a message and empties the
    // slot, even though the slot held a valid manager before. Both objects stay alive.
    const EngineString validation = ValidateManagerSlots(1u << kTagManagerSlot);
    EXPECT_EQ(validation, " Too many instances of TagManager");
    EXPECT_EQ(GetGlobalManager(kTagManagerSlot), nullptr);
    DeleteObject(extra);
    Service<PersistentObjectProvider>::Set(nullptr);
    ClearAllSlots();
    // The validation emptied this manager's slot, so ClearAllSlots did not reach it.
    DeleteObject(tags);
}

TEST(ManagerSlots, PreloadNamesTheFirstMissingManager)
{
    ManagersFile file;
    Service<PersistentObjectProvider>::Set(&file);
    std::vector<Object*> held;
    for (ClassID id : {kClassPlayerSettings, kClassInputManager, kClassBuildSettings, kClassGraphicsSettings})
    {
        held.push_back(Make(id));
        file.Hold(held.back());
    }
    // Four managers are held and the positions count from 0, so the first gap is i=4. Two are
    // missing at this point, but the message stops at the first.
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "Could..... not preload global game manager #11   i=4");
    held.push_back(Make(kClassQualitySettings));
    file.Hold(held.back());
    held.push_back(Make(kClassRuntimeInitializeOnLoadManager));
    file.Hold(held.back());
    EXPECT_EQ(PreloadGlobalManagers("mainData"), "");
    // Index 2 follows from the order of the loop above, where the build settings come third.
    EXPECT_EQ(GetGlobalManager(kBuildSettingsSlot), held[2]);
    Service<PersistentObjectProvider>::Set(nullptr);
    // These managers are deleted directly and not through their slots. The loop after this one
    // checks that no slot is left pointing at a dead object.
    for (Object* manager : held)
        DeleteObject(manager);
    for (int i = 0; i < kManagerSlotCount; ++i)
        EXPECT_EQ(GetGlobalManager(i), nullptr) << "destroyed managers empty their slots";
}

TEST(ManagerSlots, SceneLoadsRefillLevelSlotsAndDestroyingAManagerEmptiesItsSlot)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // A scripting manager of the test's own: one made from code while the
    // managed runtime runs (an earlier test of the process may have started
    // it) would take over the log hook that the capture below listens on.
    Make(kClassMonoManager);
    Object* render = Make(kClassRenderSettings);
    Object* lightmaps = Make(kClassLightmapSettings);
    Object* lightmapsAgain = Make(kClassLightmapSettings);
    // Only the render settings go through the queue. The lightmap settings end up in their slot as
    // well, so filling also takes in managers that exist outside the queue.
    queue.Add(*render);
    LogCapture log;
    FillManagerSlotsAfterLoad(queue);
    EXPECT_EQ(queue.GetQueueSize(AwakeFromLoadQueue::kManagersQueue), 0u);
    EXPECT_EQ(GetGlobalManager(kRenderSettingsSlot), render);
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: LightmapSettings"), 1u);
    // Of two candidates the one at the lower address wins. That need not be the one created first,
    // so the expected value is worked out with std::min.
    EXPECT_EQ(GetGlobalManager(kLightmapSettingsSlot), std::min(lightmaps, lightmapsAgain));

    std::vector<InstanceID> level;
    CollectLevelGameManagers(level, true);
    // The render settings and the one lightmap settings object in the slot; the duplicate outside
    // the slot is not counted.
    EXPECT_EQ(level.size(), 2u);
    DeleteObject(render);
    EXPECT_EQ(GetGlobalManager(kRenderSettingsSlot), nullptr);
    // IDs are taken while both objects are alive. Which of them is destroyed depends on their
    // addresses, so afterwards they are looked up by ID and not through the old pointers.
    const InstanceID ids[] = {lightmaps->GetInstanceID(), lightmapsAgain->GetInstanceID()};
    const InstanceID slotted = GetGlobalManager(kLightmapSettingsSlot)->GetInstanceID();
    DestroyLevelGameManagers();
    EXPECT_EQ(GetGlobalManager(kLightmapSettingsSlot), nullptr);
    // The one the slot held is gone; the other stays alive until deleted.
    EXPECT_EQ(Object::IDToPointer(slotted), nullptr);
    for (InstanceID id : ids)
        DeleteObject(Object::IDToPointer(id));
    ClearAllSlots();
}

// A first scene's managers wake ahead of its other objects: their damaged
// data is mended before they do. A time manager stored with no fixed step
// and a NaN scale owed every frame fixed steps without end.
TEST(ManagerSlots, AFirstScenesManagersAreMendedBeforeTheyWake)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    auto* time = static_cast<TimeManager*>(Make(kClassTimeManager));
    ASSERT_NE(time, nullptr);
    // Kept because ClearAllSlots deletes the manager if a slot holds it; the last line then looks
    // it up by ID instead of using a stale pointer.
    const InstanceID id = time->GetInstanceID();
    // Both values are damaged on purpose. The step of 0 must come back as 0.0001 and the NaN scale
    // as 1.
    time->SetFixedDeltaTime(0.0f);
    time->SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    queue.Add(*time);
    FillManagerSlotsAfterLoad(queue);
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.0001f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);
    // The inverse is derived from the step: 1 / 0.0001 = 10000. Had it been computed before the
    // mending, it would come from a step of 0.
    EXPECT_FLOAT_EQ(time->GetFixedTimeHolder().invDeltaTime, 10000.0f) << "its PostLoad saw the mended step";
    ClearAllSlots();
    DeleteObject(Object::IDToPointer(id));
}

namespace
{
// Returns a manager that holds just the built-in tags and layers, which Reset puts in place. The
// caller owns it and deletes it at the end of the test.
TagManager& FreshTags()
{
    TagManager* tags = NewObject<TagManager>();
    tags->Reset();
    return *tags;
}
} // namespace

TEST(Tags, BuiltInsAndUserTagsNumberedFrom20000)
{
    TagManager& tags = FreshTags();
    EXPECT_EQ(tags.StringToTag("MainCamera"), 5);
    EXPECT_EQ(tags.StringToTag("Player"), 6);
    // A number without a tag gives an empty string, while an unknown name gives -1 in the next
    // line.
    EXPECT_EQ(tags.TagToString(4), "");
    EXPECT_EQ(tags.StringToTag("Enemy"), -1);

    // What reading does with stored tags: empty names take no number.
    tags.Reset();
    // Numbers are handed out to the non-empty names in turn: "Enemy" gets 20000, the empty name is
    // skipped, and "Pickup" gets 20001 rather than 20002. The list for writing leaves out the gap
    // too, so reading it back gives the same numbers.
    tags.ApplyReadTags({"Enemy", "", "Pickup"});
    EXPECT_EQ(tags.StringToTag("Enemy"), 20000);
    EXPECT_EQ(tags.StringToTag("Pickup"), 20001);
    EXPECT_EQ(tags.GetUserTagsForWrite(), (std::vector<EngineString>{"Enemy", "Pickup"}));

    LogCapture log;
    // The two ways to collide: a known name under a new number, then a new name under a number in
    // use. Each has its own message.
    tags.RegisterDefaultTag(20005, "Enemy");
    tags.RegisterDefaultTag(20000, "Other");
    EXPECT_EQ(log.Count("Default GameObject Tag: Enemy already registered"), 1u);
    EXPECT_EQ(log.Count("Default GameObject Tag for name: Other already registered"), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeMessage);
    // The entry carries the tag manager's ID, which ties the message to that object.
    EXPECT_EQ(log.Entries()[0].instanceID, tags.GetInstanceID());
    EXPECT_EQ(tags.TagToString(20000), "Enemy") << "the first registration stays";
    DeleteObject(&tags);
}

TEST(Tags, LayersKeepTheBuiltInsAndNameOnlyWhatTheDataHolds)
{
    TagManager& tags = FreshTags();
    LogCapture log;
    // Layers run from 0 to 31, so 32 is the first index out of range and is logged. Layer 3 is in
    // range but unnamed: it gives an empty name too, without a message.
    EXPECT_EQ(tags.LayerToString(32), "");
    EXPECT_EQ(log.Single().message, "Layer index out of bounds");
    log.Clear();
    EXPECT_EQ(tags.LayerToString(3), "");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(tags.StringToLayer("Ignore Raycast"), 2);

    // A stored array of 10 names: layers 8 and 9 only; 0 to 7 are never renamed.
    std::vector<EngineString> stored(10);
    stored[0] = "Renamed";
    stored[8] = "Ground";
    tags.ApplyReadLayers(stored);
    EXPECT_EQ(tags.LayerToString(0), "Default");
    EXPECT_EQ(tags.LayerToString(8), "Ground");
    // Layer 3 is unnamed as well, but the search for a free layer starts at 8. Layer 8 is "Ground"
    // by now, which leaves 9.
    EXPECT_EQ(tags.StringToLayer(""), 9) << "the first unnamed layer from 8 up";

    tags.Reset();
    // Names all of 8 to 31, so no free layer is left and the search for an empty name gives -1.
    std::vector<EngineString> full(32);
    for (int i = 8; i < 32; ++i)
        full[i] = "Layer" + std::to_string(i);
    tags.ApplyReadLayers(full);
    EXPECT_EQ(tags.StringToLayer(""), -1);
    // The wording changes at layer 8, where the user layers begin. The function is static and
    // needs no manager.
    EXPECT_EQ(TagManager::GetVersion1LayerFieldName(3), "Builtin Layer 3");
    EXPECT_EQ(TagManager::GetVersion1LayerFieldName(8), "User Layer 8");
    DeleteObject(&tags);
}

TEST(Tags, DuplicateLayerRegistrationsKeepTheFirstAndSaySo)
{
    TagManager& tags = FreshTags();
    LogCapture log;
    // "Water" already names layer 4, and slot 8 is free: the name is reported, yet slot 8 takes it
    // too. Two layers then share the name, and a lookup by name gives 4.
    tags.RegisterDefaultLayer(8, "Water");
    // The opposite case: the name is new but slot 1 is taken, so the slot keeps what it has.
    tags.RegisterDefaultLayer(1, "Glass");
    EXPECT_EQ(log.Count("Default GameObject BitMask: Water already registered"), 1u);
    EXPECT_EQ(log.Count("Default GameObject BitMask for name: Glass already registered"), 1u);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const LogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, kLogModeMessage);
        EXPECT_EQ(entry.instanceID, tags.GetInstanceID());
    }
    EXPECT_EQ(tags.StringToLayer("Water"), 4) << "the name keeps its first layer";
    EXPECT_EQ(tags.LayerToString(8), "Water") << "the free slot takes the name all the same";
    EXPECT_EQ(tags.LayerToString(1), "TransparentFX") << "a named slot keeps its name";
    log.Clear();
    // The second empty name would count as a duplicate of the first if empty names were compared.
    tags.RegisterDefaultLayer(9, "");
    tags.RegisterDefaultLayer(10, "");
    EXPECT_TRUE(log.Entries().empty()) << "empty names are never reported";
    DeleteObject(&tags);
}

TEST(Tags, SortingLayerValuesAreRelativeToDefault)
{
    TagManager& tags = FreshTags();
    SortingLayerEntry back{"Back", 77};
    SortingLayerEntry defaultLayer{"Default", 0};
    SortingLayerEntry front{"Front", 12};
    // Each entry pairs a name with a unique ID. The position in this list gives the drawing value,
    // and the IDs have no say in the order: 77 comes before 12.
    tags.SetSortingLayers({back, defaultLayer, front});
    // Has to follow SetSortingLayers: it locates the Default entry, from which the values are
    // counted.
    tags.FinishReadSortingLayers();
    EXPECT_EQ(tags.GetDefaultSortingLayerIndex(), 1);
    // Back is at position 0 and Default at 1, so its value is 0 - 1 = -1; Front at 2 gives 1.
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(77), -1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(12), 1);
    // An unknown ID gives 0, the same as Default. Only IsSortingLayerUniqueIDValid tells the two
    // apart.
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(99), 0);
    EXPECT_FALSE(tags.IsSortingLayerUniqueIDValid(99));
    EXPECT_TRUE(tags.IsSortingLayerUniqueIDValid(0));
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName("Front"), 12u);
    EXPECT_EQ(tags.GetSortingLayerUniqueIDFromName(""), 0u);

    // Without a Default entry the finishing step puts one at the front. Back and Front move to
    // positions 1 and 2, and with Default at 0 these are also their values.
    tags.SetSortingLayers({back, front});
    tags.FinishReadSortingLayers();
    EXPECT_EQ(tags.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(77), 1);
    EXPECT_EQ(tags.GetSortingLayerValueFromUniqueID(12), 2);
    DeleteObject(&tags);
}
