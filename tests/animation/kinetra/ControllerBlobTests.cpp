// The controller blob through every transfer kind: round trips, the empty
// blob, fields missing from stored type trees, the older layouts and their
// conversions, damaged data.
#include "Runtime/animation/kinetra/Controller.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/ControllerBuilders.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kinetra;
using namespace kinetra_test;
using databuild::BlendTreeDescription;

namespace
{
// What the controller asset does with its blob.
struct ControllerAsset
{
    memory::ChainedAllocator arena{4096};
    ControllerConstant* root = nullptr;
    uint32_t size = 0;
    // Result of the last transfer. When a read turns this false, root is still not null: it points
    // to an empty controller, which the damage tests below rely on.
    bool sound = true;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // The call takes root and size by reference and can change both, even when writing: with a
        // null root it first creates an empty controller in the arena. The arena belongs to the
        // asset, so root must not outlive it.
        sound = TransferControllerBlob(t, arena, root, size);
    }
};

// One state machine with two states, one selector, one any-state transition and two motion sets,
// shared by two layers. The tests below reach into it by fixed index, and the damage cases choose
// numbers just past these counts, so adding a state, layer or motion set here means checking those
// numbers again.
databuild::ControllerDescription Everything()
{
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.motionSetCount = 2;
    databuild::StateDescription a;
    a.name = "A";
    a.tag = "Calm";
    a.speedParameter = "Speed";
    a.mirror = true;
    a.cycleOffset = 0.25f;
    // A state has one entry per motion set, in order: set 0 plays the 2D tree and set 1 the direct
    // tree. The list has to agree with motionSetCount above.
    a.motions = {BlendTreeDescription::Blend2d(kBlendFreeformDirectional2d, "X", "Y", {{0, 0}, {1, 0}, {0, 1}},
                                               {0, 1, 2}),
                 BlendTreeDescription::Direct({"X", ""}, {1, 2}, true)};
    databuild::TransitionDescription t;
    t.destination = "B";
    t.conditions = {{kConditionGreater, "X", 0.5f}, {kConditionIf, "Go"}};
    // This and the following values are chosen to differ from what a new TransitionConstant holds,
    // such as 0.75 against a default exit time of 0.9 and unordered against ordered interruption.
    // A field the reader loses therefore shows up as a changed value.
    t.duration = 0.3f;
    t.offset = 0.1f;
    t.hasExitTime = true;
    t.exitTime = 0.75f;
    t.interruptionSource = kInterruptionDestinationThenSource;
    t.orderedInterruption = false;
    t.name = "AtoB";
    a.transitions = {t};
    databuild::StateDescription b;
    b.name = "B";
    // B has a tree for motion set 0 only. None() adds no tree and is stored as index -1, so the
    // check on tree indices has to accept -1 as well as valid positions.
    b.motions = {BlendTreeDescription::Blend1d("X", {0, 1}, {0, 2}), BlendTreeDescription::None()};
    databuild::TransitionDescription exit;
    // Destinations from kSelectorBase upwards address selectors rather than states, so this one
    // means selector 0, the "Base.Sub" node added below.
    exit.destinationIndex = kSelectorBase;
    exit.conditions = {{kConditionEquals, "Mode", 2}};
    b.transitions = {exit};
    sm.states = {a, b};
    databuild::SelectorDescription selector;
    selector.machine = "Base.Sub";
    selector.entry = false;
    databuild::TransitionDescription back;
    back.destination = "A";
    selector.transitions = {back};
    sm.selectors = {selector};
    sm.anyStateTransitions = {t};
    c.stateMachines = {sm};
    // Both layers run state machine 0. "Base" uses its motion set 0 at weight 1, "Synced" its
    // motion set 1 at weight 0.5.
    c.layers = {{"Base", 0, 0, 1}, {"Synced", 0, 1, 0.5f, kLayerAdditive, true, true}};
    c.parameters = {{"X", kFloatType, 0.25f}, {"Y", kFloatType}, {"Go", kTriggerType}, {"Mode", kIntType, 2},
                    {"Speed", kFloatType, 1}, {"Flag", kBoolType, 1}};
    return c;
}

// Builds the controller in the asset's own arena, then sets mask data on layer 1 by hand, so that
// the body mask and the skeleton mask carry values a round trip can be checked against.
void Fill(ControllerAsset& asset)
{
    asset.root = databuild::BuildController(Everything(), asset.arena);
    LayerConstant& layer = *asset.root->m_LayerArray[1];
    layer.m_BodyMask.word1 = 0x06000000u;
    SkeletonMask& mask = *layer.m_SkeletonMask;
    // Sets both the mask's count and its array pointer; the two entries are filled in afterwards.
    memory::AllocateArray(asset.arena, mask.m_Count, mask.m_Data, 2);
    mask.m_Data[0] = {11, 0.5f};
    mask.m_Data[1] = {12, 1.0f};
    // Computed last, because the skeleton mask entries added above are part of the blob. Taken any
    // earlier, the size would not cover them.
    asset.size = blob::ComputeBlobSize(*asset.root);
}

// Renames every node of a stored tree named from, so that the reader does
// not find the field.
void Hide(TypeTree& tree, const char* from)
{
    // The nodes are a flat list, so one loop reaches every depth and renames each match wherever
    // it sits. The comparison is on the whole name: hiding "m_Values" leaves "m_DefaultValues"
    // readable.
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.Name(), from) == 0)
            tree.SetNodeName(it, "m_NotInThisLayout");
    }
}

// Changes the version only in the type tree. The data bytes stay as they were written, so a test
// can present the same bytes as an older layout and see which conversion the reader picks.
void SetVersions(TypeTree& tree, const char* type, int version)
{
    for (uint32_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.Type(), type) == 0)
            tree.Nodes()[i].m_Version = uint16_t(version);
    }
}
} // namespace

TEST(KinetraControllerBlob, EveryReadKindGivesBackTheControllerThatWasWritten)
{
    ControllerAsset in;
    Fill(in);
    const dynamic_array<uint8_t> written = Write(in);
    for (ReadKind kind : kAllReadKinds)
    {
        ControllerAsset out;
        RoundTrip(in, out, kind);
        ASSERT_TRUE(out.sound) << ReadKindName(kind);
        ASSERT_NE(out.root, nullptr);
        EXPECT_EQ(out.size, in.size);
        // Writing the result again and comparing bytes covers every transferred field at once,
        // without comparing records whose pointers differ between the two arenas.
        const dynamic_array<uint8_t> again = Write(out);
        ASSERT_EQ(again.size(), written.size()) << ReadKindName(kind);
        EXPECT_EQ(std::memcmp(again.data(), written.data(), written.size()), 0) << ReadKindName(kind);
        // The byte comparison can't notice a field the transfer leaves out, since it would be
        // missing from both runs. These checks read a few values directly, at several depths of
        // the controller.
        const StateConstant& a = *out.root->m_StateMachineArray[0]->m_StateConstantArray[0];
        EXPECT_EQ(a.m_TagID, databuild::AnimationNameID("Calm"));
        EXPECT_TRUE(a.m_Mirror);
        EXPECT_EQ(a.m_TransitionConstantArray[0]->m_InterruptionSource, kInterruptionDestinationThenSource);
        EXPECT_EQ(out.root->m_LayerArray[1]->m_SkeletonMask->m_Data[1].m_PathHash, 12u);
        EXPECT_EQ(out.root->m_LayerArray[1]->m_BodyMask.word1, 0x06000000u);
    }
}

TEST(KinetraControllerBlob, TheStoredFieldsCarryTheirNamesTypesAndVersions)
{
    ControllerAsset asset;
    Fill(asset);
    const TypeTree tree = BuildTree(asset);
    struct Case
    {
        // Path from the root of the tree, by node name. "Array.data" steps to an array's element
        // and a further "data" through an offset pointer. Layers are an array of pointers and need
        // both, while the elements of m_ValueArray are stored in place and need one.
        const char* path;
        const char* type;
    } cases[] = {
        {"m_ControllerSize", "unsigned int"},
        {"m_Controller", "ControllerConstant"},
        {"m_Controller.m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode", "int"},
        {"m_Controller.m_LayerArray.Array.data.data.m_BodyMask.word2", "unsigned int"},
        {"m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_Speed", "float"},
        {"m_Controller.m_Values.data.m_ValueArray.Array.data", "ValueConstant"},
        {"m_Controller.m_DefaultValues.data.m_PositionValues.Array.data", "float4"},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator it = FindTypeTreeNodeByPath(tree.Root(), c.path);
        ASSERT_FALSE(it.IsNull()) << c.path;
        EXPECT_STREQ(it.Type(), c.type) << c.path;
    }
    const TypeTreeIterator state = FindTypeTreeNodeByPath(
        tree.Root(), "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data");
    // The conversions depend on this number: a stored state of version 1 or 2 is converted on
    // reading, one of version 3 is taken as it is. A new state layout needs a new version here and
    // a conversion for version 3.
    EXPECT_EQ(state->m_Version, 3);
}

TEST(KinetraControllerBlob, AnEmptyControllerIsNineZeroCountsAndWritingOneCreatesIt)
{
    ControllerAsset fresh;
    // The root is still null here. The write creates the controller, including its two value
    // records, because their counts belong to the nine that are stored.
    const dynamic_array<uint8_t> data = Write(fresh);
    ASSERT_EQ(data.size(), 4u + 36u); // the size, then the nine counts
    for (uint8_t byte : data)
        EXPECT_EQ(byte, 0);
    ASSERT_NE(fresh.root, nullptr);
    EXPECT_FALSE(fresh.root->m_Values.IsNull());
    EXPECT_FALSE(fresh.root->m_DefaultValues.IsNull());

    ControllerAsset read;
    ReadBinary(read, data);
    EXPECT_TRUE(read.sound);
    EXPECT_EQ(read.root->m_LayerCount, 0u);
    // Reading an empty controller must fit in the arena's first block; a second block would mean
    // it allocated for arrays that have no elements.
    EXPECT_EQ(read.arena.GetBlockCount(), 1u);
}

TEST(KinetraControllerBlob, FieldsMissingFromTheStoredLayoutKeepTheDefaultsOfANewRecord)
{
    ControllerAsset in;
    Fill(in);
    const dynamic_array<uint8_t> data = Write(in);
    TypeTree tree = BuildTree(in);
    // Only the tree is changed, so the bytes of the hidden fields are still in the data and the
    // reader has to step over them to reach the fields that follow.
    for (const char* hidden : {"m_BlendEventYID", "m_OrderedInterruption", "m_ExitTime", "m_IKPass", "m_Speed",
                               "m_CanTransitionToSelf", "m_Values"})
        Hide(tree, hidden);
    ControllerAsset out;
    ReadTypeChecked(out, data, tree);
    ASSERT_TRUE(out.sound);
    const StateMachineConstant& sm = *out.root->m_StateMachineArray[0];
    const TransitionConstant& t = *sm.m_StateConstantArray[0]->m_TransitionConstantArray[0];
    // The file holds false here and 0.75 for the exit time. Seeing true and 0.9 proves that the
    // values come from a newly made record and not from the stored bytes.
    EXPECT_TRUE(t.m_OrderedInterruption);
    EXPECT_FLOAT_EQ(t.m_ExitTime, 0.9f);
    EXPECT_TRUE(out.root->m_LayerArray[0]->m_IKPass);
    EXPECT_FLOAT_EQ(sm.m_StateConstantArray[0]->m_Speed, 1.0f);
    const BlendTreeNodeConstant& node = *sm.m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    // The stored node did have "Y" as its second parameter. Without the field it must read as
    // kNoParameter, since a zero would look like a parameter identifier.
    EXPECT_EQ(node.m_BlendEventYID, kNoParameter);
    EXPECT_EQ(node.m_BlendEventID, databuild::AnimationNameID("X")); // still stored
    // Not stored: stays null; a later write makes an empty one.
    EXPECT_TRUE(out.root->m_Values.IsNull());
    (void)Write(out);
    ASSERT_FALSE(out.root->m_Values.IsNull());
    EXPECT_EQ(out.root->m_Values->m_Count, 0u);
}

TEST(KinetraControllerBlob, AVersionOneStateLosesItsCycleOffsetAndAnOldPathNameIsRead)
{
    ControllerAsset in;
    Fill(in);
    const dynamic_array<uint8_t> data = Write(in);
    // Version 3 is the control: bytes, tree and renamed path are the same, and only the version
    // differs. The stored offset of 0.25 becomes 0 for version 1 and survives for version 3, so
    // the loss comes from the version alone.
    for (int version : {1, 3})
    {
        TypeTree tree = BuildTree(in);
        SetVersions(tree, "StateConstant", version);
        // Older files named the state's path "m_ID".
        TypeTree renamed = tree;
        for (uint32_t i = 0; i < renamed.Nodes().size(); ++i)
        {
            TypeTreeIterator it(&renamed, i);
            if (std::strcmp(it.Name(), "m_PathID") == 0)
                renamed.SetNodeName(it, "m_ID");
        }
        ControllerAsset out;
        ReadTypeChecked(out, data, renamed);
        ASSERT_TRUE(out.sound);
        const StateConstant& a = *out.root->m_StateMachineArray[0]->m_StateConstantArray[0];
        EXPECT_FLOAT_EQ(a.m_CycleOffset, version == 1 ? 0.0f : 0.25f) << version;
        EXPECT_EQ(a.m_PathID, databuild::StatePathID("Base", "A")) << version;
    }
}

namespace
{
// The state layout of version 2: the clips of each motion set named by
// identifier in a leaf-info list after the flags.
struct OldState : StateConstant
{
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;

    // The current type's name, so that the reader takes the stored record for a StateConstant and
    // lets its version decide on the conversion.
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // This Transfer hides the one inherited from StateConstant. Fields not listed here, such
        // as m_TagID and m_PathID, are therefore absent from both the data and the tree, and the
        // order of the calls is the stored order.
        t.SetVersion(2);
        blob::TransferArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        blob::TransferArray(t, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray,
                            "m_BlendTreeConstantIndexArray");
        blob::TransferArray(t, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.Transfer(m_NameID, "m_NameID");
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_IKOnFeet, "m_IKOnFeet");
        t.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        t.Transfer(m_Loop, "m_Loop");
        t.Transfer(m_Mirror, "m_Mirror");
        blob::TransferArray(t, m_LeafInfoCount, m_LeafInfoArray, "m_LeafInfoArray");
        blob::TransferAlign(t);
    }
};

// The node layout of version 1: a 1D node's thresholds on the node.
struct OldNode : BlendTreeNodeConstant
{
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    // Named like the current node type for the same reason as OldState: the reader must match the
    // record by type and then convert it by version.
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(m_BlendType, "m_BlendType");
        t.Transfer(m_BlendEventID, "m_BlendEventID");
        blob::TransferArray(t, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        t.Transfer(m_ClipID, "m_ClipID");
        t.Transfer(m_Duration, "m_Duration");
        blob::TransferArray(t, m_ThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

template <class R>
struct Holder
{
    // Both the records built by a test and those made by a read live here, so they stay valid as
    // long as the holder does.
    memory::ChainedAllocator arena{4096};
    OffsetPtr<R> m_Record;

    static const char* GetTypeString() { return "Holder"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // The offset pointer transfer takes its allocator from the user data. The previous value
        // is put back afterwards, so that the transfer leaves this record with the user data it
        // came in with.
        void* saved = t.GetUserData();
        // The cast to the base class has to come before the pointer turns into a void*. Whoever
        // turns it back into an Allocator* needs the base's address, which a derived pointer need
        // not share.
        t.SetUserData(static_cast<memory::Allocator*>(&arena));
        blob::TransferOffsetPtr(t, m_Record, "m_Record");
        t.SetUserData(saved);
    }
};
} // namespace

TEST(KinetraControllerBlob, AVersionTwoStateRenumbersItsLeavesFromClipIdentifiersToIndices)
{
    Holder<OldState> in;
    OldState* old = memory::New<OldState>(in.arena);
    in.m_Record.Set(old);
    // One tree of three leaves naming clips 500, 700 and 900; two motion sets'
    // leaf infos: [500, 700] from 10, [700, 900] from 20. 700 matches both:
    // the last match wins.
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    databuild::StateDescription s;
    s.name = "S";
    s.motions = {BlendTreeDescription::Blend1d("X", {0, 1, 2}, {500, 700, 900}), BlendTreeDescription::None()};
    sm.states = {s};
    sm.motionSetCount = 2;
    c.stateMachines = {sm};
    // The builder is used only to get a tree and an index list. It builds into the holder's arena,
    // so the old state can point at the same arrays without copying them.
    const StateConstant& built = *databuild::BuildController(c, in.arena)->m_StateMachineArray[0]->m_StateConstantArray[0];
    old->m_BlendTreeConstantIndexCount = built.m_BlendTreeConstantIndexCount;
    old->m_BlendTreeConstantIndexArray.Set(built.m_BlendTreeConstantIndexArray.Get());
    old->m_BlendTreeConstantCount = built.m_BlendTreeConstantCount;
    old->m_BlendTreeConstantArray.Set(built.m_BlendTreeConstantArray.Get());
    // A third entry names no clip of the tree; its count differs from the
    // index list's.
    memory::AllocateArray(in.arena, old->m_LeafInfoCount, old->m_LeafInfoArray, 3);
    const uint32_t ids[3][2] = {{500, 700}, {700, 900}, {1, 2}};
    for (uint32_t k = 0; k < 3; ++k)
    {
        LeafInfoConstant& info = old->m_LeafInfoArray[k];
        memory::AllocateArray(in.arena, info.m_IDCount, info.m_IDArray, 2);
        info.m_IDArray[0] = ids[k][0];
        info.m_IDArray[1] = ids[k][1];
        // Offsets 10, 20 and 30. A leaf's new index is the offset of the matching list plus the
        // position of its clip within that list.
        info.m_IndexOffset = 10 * (k + 1);
    }
    const dynamic_array<uint8_t> data = Write(in);
    Holder<StateConstant> out;
    ReadTypeChecked(out, data, BuildTree(in));
    const StateConstant& read = *out.m_Record;
    const BlendTreeConstant& tree = *read.m_BlendTreeConstantArray[0];
    // Node 0 is the blend node itself and names no clip, so the conversion must leave it alone.
    // The leaves follow as nodes 1 to 3.
    EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, kNoClip);
    // Clip 500 stands first in the first list: 10 + 0.
    EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 10u);
    // Clip 700 is second in the first list, giving 10 + 1 = 11, and first in the second list,
    // giving 20 + 0 = 20. The later match overwrites the earlier one.
    EXPECT_EQ(tree.m_NodeArray[2]->m_ClipID, 20u);
    // Clip 900 is second in the second list only: 20 + 1 = 21.
    EXPECT_EQ(tree.m_NodeArray[3]->m_ClipID, 21u);
    // The index list keeps its own count and storage.
    ASSERT_EQ(read.m_BlendTreeConstantIndexCount, 2u);
    EXPECT_EQ(read.m_BlendTreeConstantIndexArray[0], 0);
    EXPECT_EQ(read.m_BlendTreeConstantIndexArray[1], -1);
}

TEST(KinetraControllerBlob, AVersionOneNodeMovesItsThresholdsIntoItsOneDimensionalData)
{
    Holder<OldNode> in;
    OldNode* old = memory::New<OldNode>(in.arena);
    in.m_Record.Set(old);
    old->m_BlendEventID = 77;
    memory::AllocateArray(in.arena, old->m_ChildCount, old->m_ChildIndices, 2);
    // The children 1 and 2 don't exist anywhere. That does no harm here, because the holder reads
    // a single node and no tree to check the indices against.
    old->m_ChildIndices[0] = 1;
    old->m_ChildIndices[1] = 2;
    memory::AllocateArray(in.arena, old->m_ThresholdCount, old->m_ChildThresholdArray, 2);
    old->m_ChildThresholdArray[0] = -1;
    old->m_ChildThresholdArray[1] = 3;
    const dynamic_array<uint8_t> data = Write(in);
    Holder<BlendTreeNodeConstant> out;
    ReadTypeChecked(out, data, BuildTree(in));
    const BlendTreeNodeConstant& node = *out.m_Record;
    EXPECT_EQ(node.m_BlendEventID, 77u);
    EXPECT_EQ(node.m_BlendEventYID, kNoParameter);
    // The old layout stores no such record, so the conversion has to create it and take the count
    // and the thresholds from the node's own list.
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 2u);
    EXPECT_FLOAT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 3);
}

TEST(KinetraControllerBlob, ReadingTwiceKeepsTheRootAndGivesTheArraysNewStorage)
{
    ControllerAsset in;
    Fill(in);
    const dynamic_array<uint8_t> data = Write(in);
    ControllerAsset out;
    ReadBinary(out, data);
    ControllerConstant* root = out.root;
    const void* layers = out.root->m_LayerArray.Get();
    ReadBinary(out, data);
    // A caller may keep the root across a second read, but must fetch the arrays from it again: a
    // pointer to the old layer array does not follow the new data.
    EXPECT_EQ(out.root, root);
    EXPECT_NE(out.root->m_LayerArray.Get(), layers);
    EXPECT_EQ(out.root->m_LayerCount, 2u);
}

// Indices from the file that leave their arrays would be followed by the
// evaluation: such a controller is replaced by an empty one.
TEST(KinetraControllerBlob, AControllerWhoseIndicesLeaveTheirArraysIsReplacedByAnEmptyOne)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // a value inside records that Fill has made and leaves the array counts alone, so the
        // controller can still be written.
        void (*damage)(ControllerConstant&);
    } cases[] = {
        {"destination", [](ControllerConstant& c) {
             // The machine has states 0 and 1, so 7 is neither a state nor, being below
             // kSelectorBase, a selector.
             c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 7;
         }},
        {"selector", [](ControllerConstant& c) {
             c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_TransitionConstantArray[0]->m_DestinationState =
                 kSelectorBase + 3;
         }},
        {"default state", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"layer machine", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineIndex = 1; }},
        {"motion set", [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineMotionSetIndex = 2; }},
        {"tree index", [](ControllerConstant& c) {
             // B has one tree, which leaves 0 as the only valid index besides the -1 for no
             // motion.
             c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantIndexArray[0] = 4;
         }},
        {"child index", [](ControllerConstant& c) {
             // B's tree has three nodes, the blend node and its two leaves, so child 40 lies far
             // outside.
             c.m_StateMachineArray[0]->m_StateConstantArray[1]->m_BlendTreeConstantArray[0]->m_NodeArray[0]
                 ->m_ChildIndices[1] = 40;
         }},
        {"value slot", [](ControllerConstant& c) { c.m_Values->m_ValueArray[0].m_Index = 30; }},
        // Would size every animator's per-motion-set records.
        {"motion sets", [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_MotionSetCount = 0x7FFFFFFF; }},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so that a failure can only come from this one change.
        ControllerAsset in;
        Fill(in);
        c.damage(*in.root);
        const dynamic_array<uint8_t> data = Write(in);
        for (ReadKind kind : {ReadKind::kBinary, ReadKind::kTypeChecked})
        {
            // Has to exist before the read, which is when the message naming the field is logged.
            velto::test::ScopedLogCapture log;
            ControllerAsset out;
            RoundTrip(in, out, kind);
            EXPECT_FALSE(out.sound) << c.what << " " << ReadKindName(kind);
            ASSERT_NE(out.root, nullptr);
            EXPECT_EQ(out.root->m_LayerCount, 0u) << c.what;
            EXPECT_EQ(out.root->m_StateMachineCount, 0u) << c.what;
            EXPECT_TRUE(log.Contains("m_Controller")) << c.what;
        }
    }
}

// A stored count far beyond what the data holds is refused instead of
// allocating for it.
TEST(KinetraControllerBlob, ACountTheDataCannotHoldIsNotAllocated)
{
    ControllerAsset in;
    Fill(in);
    dynamic_array<uint8_t> data = Write(in);
    const int32_t huge = 0x7FFFFFF0;
    // Offset 4 skips the controller size; the layer count is the first of the counts that follow
    // it.
    std::memcpy(data.data() + 4, &huge, 4); // the layer count
    ControllerAsset out;
    ReadBinary(out, data);
    ASSERT_NE(out.root, nullptr);
    EXPECT_EQ(out.root->m_LayerCount, 0u);
    // The claimed count would need gigabytes for the layer pointers alone. Staying under 1 MiB
    // shows that the count was refused before any memory was taken for it.
    EXPECT_LT(out.arena.GetCapacity(), uint64_t(1) << 20);
}
