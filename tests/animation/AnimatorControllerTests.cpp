// The controller asset: its stored form through every read kind, the name
// table, the binding set and clip links made at post-load, the change
// messages its users get, and damaged stored data.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/objects/serialize/PPtrVisitTransfer.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/StoredMap.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace animation_test;
using databuild::AnimationNameID;

namespace
{
// Owns one engine object and destroys it at the end of the scope, so a failed ASSERT that leaves a
// test early still cleans up. A test that destroys the object itself must set object to null
// afterwards, or the destructor would destroy it a second time.
template <class T> struct Holder
{
    explicit Holder(T* o) : object(o) {}
    ~Holder()
    {
        if (object)
            DestroySingleObject(object);
    }
    T* operator->() { return object; }
    T& operator*() { return *object; }
    T* object;
};

// Makes a one-channel clip with a key at 0 holding a and a key at 1 holding b. The channel is on
// the Animator class, which lets a controller parameter of the same name be matched to the curve.
AnimationClip* FloatClip(const char* attribute, float a, float b)
{
    databuild::ClipChannel channel;
    channel.attribute = attribute;
    channel.classID = kClassAnimator;
    // The keys are one unit apart, so b - a is the slope of the straight line between them: values
    // 1 and 2 give slope 1 at both keys.
    const float slope = b - a;
    channel.components = {{{0, a, slope, slope}, {1, b, slope, slope}}};
    return databuild::BuildAnimationClip({channel}, 0, 1, true);
}

// Two states of one layer over two clips, a float and a trigger.
databuild::ControllerDescription TwoStates()
{
    databuild::ControllerDescription d;
    // The order matters to the binding tests: Speed is parameter 0 and Jump is parameter 1.
    d.parameters = {{"Speed", kinetra::kFloatType, 0.5f}, {"Jump", kinetra::kTriggerType, 0}};
    databuild::StateMachineDescription m;
    m.name = "Base";
    databuild::StateDescription idle;
    idle.name = "Idle";
    // A leaf holds an index into the clip list handed to the builder. In Fixture, 0 is walk and 1
    // is run.
    idle.motions = {databuild::BlendTreeDescription::Leaf(0)};
    databuild::TransitionDescription toJump;
    toJump.destination = "Jump";
    // This Jump is the trigger parameter, while the destination above is the state of the same
    // name.
    toJump.conditions = {{kinetra::kConditionIf, "Jump", 0}};
    idle.transitions = {toJump};
    databuild::StateDescription jump;
    jump.name = "Jump";
    // The tag also gets an entry in the name table; the round-trip test looks it up by its hash.
    jump.tag = "Air";
    jump.motions = {databuild::BlendTreeDescription::Leaf(1)};
    m.states = {idle, jump};
    d.stateMachines = {m};
    d.layers = {{"Base Layer"}};
    return d;
}

// A named controller over two clips, with one behaviour range filled in by hand. It isn't
// post-loaded, so a test that needs clip links or bindings must call PostLoad itself.
struct Fixture
{
    Fixture()
        : walk(FloatClip("Lean", 0, 1)), run(FloatClip("Lean", 1, 2)),
          controller(databuild::BuildAnimatorController(TwoStates(), {walk.object, run.object}))
    {
        controller->SetName("Character");
        auto& d = controller->GetStateMachineBehaviourDescriptionForEdit();
        // The chain is complete on purpose: Idle on layer 0 owns the range that starts at 0 with
        // count 1, that range covers index entry 0, and the entry names behaviour 0. A range or
        // index outside its list would be dropped on reading, and the round-trip checks would
        // fail.
        d.m_StateMachineBehaviourRanges.push_back({{databuild::StatePathID("Base", "Idle"), 0}, {0, 1}});
        d.m_StateMachineBehaviourIndices.push_back(0);
        // A null reference is enough here, since the checks look at the length of the list and at
        // the ID 0 seen by the visit.
        controller->GetStateMachineBehavioursForEdit().push_back(PPtr<MonoBehaviour>::FromInstanceID(0));
    }
    // The clips are declared before the controller because its initializer uses their pointers.
    // Members are destroyed in reverse, so the controller goes first while both clips still exist.
    Holder<AnimationClip> walk, run;
    Holder<AnimatorController> controller;
};

TEST(AnimatorControllerStoredForm, EveryReadKindGivesBackTheBlobNamesClipsAndBehaviours)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    for (ReadKind kind : kAllReadKinds)
    {
        // A new target for each kind, so a field that one kind fails to read can't pass on a value
        // left by the kind before.
        Holder<AnimatorController> back(NewObject<AnimatorController>());
        RoundTrip(*f.controller, *back, kind);
        SCOPED_TRACE(ReadKindName(kind));
        EXPECT_STREQ(back->GetName(), "Character");
        const kinetra::ControllerConstant* c = back->GetControllerConstant();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(back->GetControllerSize(), f.controller->GetControllerSize());
        EXPECT_EQ(c->m_LayerCount, 1u);
        ASSERT_EQ(c->m_StateMachineCount, 1u);
        EXPECT_EQ(c->m_StateMachineArray[0]->m_StateConstantCount, 2u);
        EXPECT_EQ(c->m_Values->m_Count, 2u);
        EXPECT_EQ(back->LookupNameByHash(AnimationNameID("Speed")), "Speed");
        EXPECT_EQ(back->LookupNameByHash(databuild::StatePathID("Base", "Jump")), "Base.Jump");
        EXPECT_EQ(back->LookupNameByHash(AnimationNameID("Air")), "Air");
        EXPECT_EQ(back->LookupNameByHash(12345u), "") << "a hash without a name";
        ASSERT_EQ(back->GetAnimationClips().size(), 2u);
        // Checking the second entry by ID shows that the order of the clips survives as well as
        // their number; the leaves of the blend trees refer to clips by position.
        EXPECT_EQ(back->GetAnimationClips()[1].GetInstanceID(), f.run->GetInstanceID());
        const auto& ranges = back->GetStateMachineBehaviourDescription().m_StateMachineBehaviourRanges;
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].first.m_StateID, databuild::StatePathID("Base", "Idle"));
        EXPECT_EQ(ranges[0].second.m_Count, 1u);
        EXPECT_EQ(back->GetStateMachineBehaviours().size(), 1u);
        EXPECT_EQ(back->GetClipBindings(), nullptr) << "bindings are made at post-load";
    }
}

TEST(AnimatorControllerStoredForm, ReadingAgainReplacesTheBlobWithoutGrowing)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    Holder<AnimatorController> back(NewObject<AnimatorController>());
    RoundTrip(*f.controller, *back, ReadKind::kBinary);
    back->PostLoad(0);
    // Taken after post-load, so the figure covers whatever the first read and the building of the
    // bindings needed. A second read that kept the old blob beside the new one would raise it.
    const uint64_t capacity = back->GetBlobAllocator().GetCapacity();
    RoundTrip(*f.controller, *back, ReadKind::kBinary);
    EXPECT_EQ(back->GetBlobAllocator().GetCapacity(), capacity);
    EXPECT_EQ(back->GetClipBindings(), nullptr) << "the old binding set went with the old blob";
    // The second read left no binding set, so post-load has to build one again from the new blob
    // and the two clips.
    back->PostLoad(0);
    ASSERT_NE(back->GetClipBindings(), nullptr);
    EXPECT_EQ(back->GetClipBindings()->m_ClipCount, 2u);
}

TEST(AnimatorControllerStoredForm, ThePPtrVisitSeesClipsThenBehaviours)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    struct Recorder : GenerateIDFunctor
    {
        std::vector<InstanceID> seen;
        InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags) override
        {
            seen.push_back(id);
            // Handing back the same ID leaves the controller's references as they were; the visit
            // only records them.
            return id;
        }
    } recorder;
    PPtrVisitTransfer visit(recorder, 0, true);
    f.controller->TransferPPtrVisit(visit);
    const std::vector<InstanceID>& seen = recorder.seen;
    // The trailing 0 is the null behaviour: null references are reported too, not skipped.
    EXPECT_EQ(seen, (std::vector<InstanceID>{f.walk->GetInstanceID(), f.run->GetInstanceID(), 0}));
}

// A stored controller with the fields this test chooses.
struct StoredName
{
    uint32_t first = 0;
    std::string second;
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
        t.Align();
    }
};
// Keeps the key and the range as four flat numbers, so a case can be written as {5, 0, start,
// count}. Transfer restores the nested form that the controller reads.
struct StoredRange
{
    uint32_t stateID = 0;
    int32_t layer = 0;
    uint32_t start = 0, count = 0;
    static const char* GetTypeString() { return "pair"; }
    struct Key
    {
        // A reference to the entry, not a copy, so the nested transfer works directly on the
        // entry's own fields.
        StoredRange& r;
        static const char* GetTypeString() { return "StateKey"; }
        template <class TF> void Transfer(TF& t)
        {
            t.Transfer(r.stateID, "m_StateID");
            t.Transfer(r.layer, "m_LayerIndex");
        }
    };
    struct Range
    {
        StoredRange& r;
        static const char* GetTypeString() { return "StateRange"; }
        template <class TF> void Transfer(TF& t)
        {
            t.Transfer(r.start, "m_StartIndex");
            t.Transfer(r.count, "m_Count");
        }
    };
    template <class TF> void Transfer(TF& t)
    {
        Key k{*this};
        Range g{*this};
        t.Transfer(k, "first");
        t.Transfer(g, "second");
    }
};
struct StoredDescription
{
    serialize_detail::StoredMap<StoredRange> ranges;
    std::vector<uint32_t> indices;
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(ranges, "m_StateMachineBehaviourRanges");
        t.Transfer(indices, "m_StateMachineBehaviourIndices");
    }
};
// Stands in for a controller on the writing side. Its fields go out in the order and under the
// names the controller reads, but with values chosen by the test, so data that the controller's
// own code wouldn't produce can be stored. A change to the controller's stored form has to be
// repeated in Transfer below.
struct ControllerLayout
{
    std::string name = "Stored";
    // Holds the memory of the blob, so the blob pointer is good only as long as this layout lives.
    kinetra::memory::ChainedAllocator allocator{4096};
    kinetra::ControllerConstant* blob = nullptr;
    uint32_t size = 0;
    // Takes entries as a plain list, which lets a test store the same key twice.
    serialize_detail::StoredMap<StoredName> names;
    std::vector<PPtr<AnimationClip>> clips;
    StoredDescription description;
    std::vector<PPtr<MonoBehaviour>> behaviours;

    // With false the blob stays null and its size 0, which is how the missing-blob test stores a
    // controller without one.
    explicit ControllerLayout(bool withBlob = true)
    {
        if (withBlob)
        {
            blob = databuild::BuildController(TwoStates(), allocator);
            size = kinetra::blob::ComputeBlobSize(*blob);
        }
    }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(AnimatorController::kVersion);
        t.Transfer(name, "m_Name");
        t.Align();
        kinetra::TransferControllerBlob(t, allocator, blob, size);
        t.Transfer(names, "m_TOS");
        t.Transfer(clips, "m_AnimationClips");
        t.Transfer(description, "m_StateMachineBehaviourVectorDescription");
        t.Transfer(behaviours, "m_StateMachineBehaviours");
        t.Align();
    }
};

TEST(AnimatorControllerNames, ARepeatedHashKeepsItsFirstName)
{
    objects_test::EnsureObjectModel();
    ControllerLayout layout;
    // Three entries with two distinct keys: 7 keeps "First", the later "Second" is ignored, and
    // the table ends with 2 names.
    layout.names = {{7, "First"}, {3, "Three"}, {7, "Second"}};
    Holder<AnimatorController> c(NewObject<AnimatorController>());
    // Planted before the read; a read that merged into the table would still find 99 and end with
    // 3 names.
    c->GetTOS()[99] = "left from before";
    ReadLayout(*c, layout);
    EXPECT_EQ(c->LookupNameByHash(7), "First");
    EXPECT_EQ(c->LookupNameByHash(3), "Three");
    EXPECT_EQ(c->LookupNameByHash(99), "") << "the table is emptied before reading";
    EXPECT_EQ(c->GetTOS().size(), 2u);
}

TEST(AnimatorControllerStoredForm, AMissingBlobLeavesAnEmptyRoot)
{
    objects_test::EnsureObjectModel();
    ControllerLayout layout(false);
    Holder<AnimatorController> c(NewObject<AnimatorController>());
    ReadLayout(*c, layout);
    const kinetra::ControllerConstant* root = c->GetControllerConstant();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_LayerCount, 0u);
    EXPECT_EQ(root->m_StateMachineCount, 0u);
    // Post-load has to work on the empty root too, giving a binding set with no clips instead of
    // none at all.
    c->PostLoad(0);
    ASSERT_NE(c->GetClipBindings(), nullptr);
    EXPECT_EQ(c->GetClipBindings()->m_ClipCount, 0u);
}

// Ranges and indices are used to reach behaviours while a state plays; ones
// that point outside their lists must not survive the read.
TEST(AnimatorControllerStoredForm, BehaviourRangesOutsideTheirListsAreDropped)
{
    objects_test::EnsureObjectModel();
    struct Case
    {
        const char* what;
        uint32_t start, count;
        std::vector<uint32_t> indices;
        size_t behaviours;
        bool kept;
    };
    // With two indices, start 1 and count 2 end at 3, past the list, while start 2 and count 0 end
    // exactly at 2 and pass. 0xFFFFFFFF plus 2 wraps to 1 in 32 bits, so a plain test of the sum
    // against 2 would let it through. In the last case the range is good, but index 2 lies beyond
    // behaviours 0 and 1.
    const Case cases[] = {
        {"sound", 0, 2, {1, 0}, 2, true},
        {"range past the indices", 1, 2, {1, 0}, 2, false},
        {"start past the end with count 0 is still inside", 2, 0, {1, 0}, 2, true},
        {"start and count that wrap around", 0xFFFFFFFFu, 2, {1, 0}, 2, false},
        {"an index past the behaviours", 0, 2, {1, 2}, 2, false},
    };
    for (const Case& k : cases)
    {
        ControllerLayout layout;
        layout.description.ranges = {{5, 0, k.start, k.count}};
        layout.description.indices = k.indices;
        // Null references suffice, because the indices are held against the length of this list.
        layout.behaviours.assign(k.behaviours, PPtr<MonoBehaviour>());
        Holder<AnimatorController> c(NewObject<AnimatorController>());
        ReadLayout(*c, layout);
        const auto& d = c->GetStateMachineBehaviourDescription();
        // Ranges and indices are kept or emptied together, even if only one of them is bad; the
        // behaviour list keeps its length in either case.
        EXPECT_EQ(!d.m_StateMachineBehaviourRanges.empty(), k.kept) << k.what;
        EXPECT_EQ(!d.m_StateMachineBehaviourIndices.empty(), k.kept) << k.what;
        EXPECT_EQ(c->GetStateMachineBehaviours().size(), k.behaviours) << k.what;
    }
}

TEST(AnimatorControllerStoredForm, AHugeStoredCountIsRefusedNotAllocated)
{
    objects_test::EnsureObjectModel();
    ControllerLayout layout;
    layout.names = {{1, "One"}};
    Holder<AnimatorController> source(NewObject<AnimatorController>());
    // Goes through a real controller first, so the bytes damaged below come from the controller's
    // own writing.
    ReadLayout(*source, layout);
    dynamic_array<uint8_t> data = WriteObject(*source);
    // The name table's count sits right after the blob: find "One" and step
    // back over the key, the string length and the count.
    size_t at = 0;
    for (size_t i = 0; i + 3 <= data.size(); ++i)
        if (std::memcmp(&data[i], "One", 3) == 0)
            at = i;
    // Covers two things: at stays 0 when the name isn't found, and the write below needs 12 bytes
    // in front of it.
    ASSERT_GE(at, 12u);
    const int32_t huge = 0x7FFFFFFF;
    // Counting back from the text, the string length is at 4, the key at 8 and the count of
    // entries at 12. The largest positive 32-bit value replaces a count of 1.
    std::memcpy(&data[at - 12], &huge, 4);
    Holder<AnimatorController> c(NewObject<AnimatorController>());
    objects_test::LogCapture log;
    ReadTypeChecked(*c, data, ObjectTree(*source));
    // Only upper bounds are checked: what matters is that the lists stay small, not which entries
    // are left after the damage.
    EXPECT_LE(c->GetTOS().size(), 1u);
    EXPECT_LT(c->GetAnimationClips().size(), 16u);
}

// ---- post-load, users and messages --------------------------------------------------------------------------------

std::vector<std::string> gHeard;
// Starts as a non-null marker that is never dereferenced. Finding null later therefore proves that
// the handler ran and read null from the controller.
const kinetra::ControllerConstant* gConstantWhenHeard = reinterpret_cast<const kinetra::ControllerConstant*>(1);
// Set only around the destruction of the controller, so other messages leave the recorded pointer
// alone.
RuntimeAnimatorController* gListenedTo = nullptr;

void HearController(Object*, int messageID, MessageData*)
{
    gHeard.push_back(GetMessageName(messageID));
    if (gListenedTo)
        gConstantWhenHeard = gListenedTo->GetControllerConstant();
}

// An animator stands here.
class ControllerUser : public Velto::Component
{
    // The class ID 313 must be the same here, in the handler registration and in the registrar
    // below.
    VELTO_OBJECT_CLASS(ControllerUser, Velto::Component, 313, "ControllerUser", false)
public:
    ControllerUser(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(313, kOnDidModifyAnimatorController, &HearController,
                               kOnDidModifyAnimatorController.parameterType);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(ControllerUser)
const objects_test::TestClassRegistrar gControllerUser(313, &ControllerUser::RegisterClass,
                                                       &ControllerUser::InitializeClass);

// Takes the messages heard since the last call and leaves the list empty, so each check sees only
// what its own step caused.
std::vector<std::string> Heard()
{
    std::vector<std::string> names;
    names.swap(gHeard);
    return names;
}

TEST(AnimatorControllerPostLoad, LinksTheClipsAndBuildsTheBindingSetOnce)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    Holder<AnimationClip> gone(FloatClip("Lean", 0, 0));
    // No object in the test has this ID, so the reference stays unresolved.
    f.controller->GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>::FromInstanceID(987654));
    f.controller->PostLoad(0);
    const ControllerClipBindings* bindings = f.controller->GetClipBindings();
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->m_ClipCount, 3u) << "an unresolved clip keeps its entry";
    EXPECT_EQ(bindings->m_Clips[0].m_Constant, f.walk->GetRuntimeAsset());
    EXPECT_EQ(bindings->m_Clips[1].m_InstanceID, f.run->GetInstanceID());
    // The entry is kept with a null constant, so positions in the binding set still match those in
    // the clip list. Only the two clips that resolve become dependencies.
    EXPECT_EQ(bindings->m_Clips[2].m_Constant, nullptr);
    EXPECT_EQ(f.controller->GetClipDependencies().size(), 2u);
    EXPECT_EQ(f.walk->GetUsers().size(), 1u);
    EXPECT_EQ(gone->GetUsers().size(), 0u);
    // Neither parameter is animated by the clips' curves.
    ASSERT_EQ(bindings->m_ParameterCount, 2u);
    // The clips animate "Lean", which is no parameter of this controller; -1 marks a parameter
    // without a curve.
    EXPECT_EQ(bindings->m_ParameterBindings[0], -1);
    // Post-loading again must neither rebuild the set nor link the clips twice: the pointer and
    // the single user of walk stay the same.
    f.controller->PostLoad(0);
    EXPECT_EQ(f.controller->GetClipBindings(), bindings);
    EXPECT_EQ(f.walk->GetUsers().size(), 1u);
}

TEST(AnimatorControllerPostLoad, AParameterNamedLikeAClipCurveIsCurveDriven)
{
    objects_test::EnsureObjectModel();
    Holder<AnimationClip> clip(FloatClip("Speed", 0, 1));
    Holder<AnimatorController> c(databuild::BuildAnimatorController(TwoStates(), {clip.object}));
    c->PostLoad(0);
    ASSERT_NE(c->GetClipBindings(), nullptr);
    // The only difference from the test above is that the curve's attribute is named like
    // parameter 0, and that alone changes its binding from -1.
    EXPECT_EQ(c->GetClipBindings()->m_ParameterBindings[0], 1) << "Speed";
    EXPECT_EQ(c->GetClipBindings()->m_ParameterBindings[1], -1) << "Jump";
}

TEST(AnimatorControllerUsers, HearOfClipChangesAndOfTheControllersEndAfterItsDataIsGone)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    f.controller->PostLoad(0);
    Velto::GameObject& go = objects_test::NewGameObject("Animated");
    Velto::Component& user = objects_test::AddTestComponent<ControllerUser>(go);
    DependentLink link(&user);
    f.controller->AddUser(link);
    // Discards anything heard during the setup, so the next check counts only the rename.
    Heard();
    // The component is linked to the controller, not to the clip, so the message has to pass from
    // the clip through the controller to reach it.
    f.walk->SetName("Walk Again");
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnDidModifyAnimatorController"});
    DestroySingleObject(f.run.object);
    // Keeps the fixture from destroying the clip again at the end of the test.
    f.run.object = nullptr;
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnDidModifyAnimatorController"}) << "a clip that goes";
    EXPECT_EQ(f.controller->GetClipDependencies().size(), 1u);

    // Lets the handler look into the controller while it is being destroyed, the only moment at
    // which the order of clearing and telling can be seen.
    gListenedTo = f.controller.object;
    DestroySingleObject(f.controller.object);
    f.controller.object = nullptr;
    // The controller is gone, so a later message must not make the handler follow this pointer.
    gListenedTo = nullptr;
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnDidModifyAnimatorController"});
    EXPECT_EQ(gConstantWhenHeard, nullptr) << "the data is cleared before the users hear";
    EXPECT_FALSE(link.IsLinked());
    EXPECT_EQ(f.walk->GetUsers().size(), 0u) << "the clip link went both ways";
    // With the controller gone, nothing connects the clip to the component any more, and a rename
    // is heard by no one.
    f.walk->SetName("Nobody Listens");
    EXPECT_TRUE(Heard().empty());
    objects_test::DestroyNow(&go);
}

TEST(AnimatorControllerClips, ACopyIsIndependentOfTheList)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    dynamic_array<PPtr<AnimationClip>> copy = f.controller->CopyAnimationClips();
    copy.clear();
    // The copy now differs from the list in both length and content, so shared storage would show
    // up in one of the two checks below.
    copy.push_back(PPtr<AnimationClip>());
    EXPECT_EQ(f.controller->GetAnimationClips().size(), 2u);
    EXPECT_EQ(f.controller->GetAnimationClips()[0].GetInstanceID(), f.walk->GetInstanceID());
}
} // namespace

// Writes the seeds of the controller fuzz target (run by hand with
// --gtest_also_run_disabled_tests after a layout change).
TEST(AnimatorControllerStoredForm, DISABLED_WriteFuzzSeeds)
{
    objects_test::EnsureObjectModel();
    Fixture f;
    // Two byte orders, each with and without type trees, give four files, from
    // controller_little_plain to controller_big_trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(f.controller.object, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/animator_controller_transfer/" +
                                     "controller" + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain");
            // Replaces the seed of an earlier run. Opening doesn't create folders, so the corpus
            // folder must already exist or the check below ends the test.
            FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
}
