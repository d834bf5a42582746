// The controller playable: a controller asset made by the builder, stored
// and read back, played in a playable graph that the director drives, frame
// by frame through its state machine (a blend tree, a trigger, a cross-fade
// and an interruption) with the values evaluated through the animation
// playables; its parameter access, layer and state queries, the packing
// and restoring of its memory, and frames that allocate nothing once warm.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "core/memory/MemoryManager.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/AllocationCount.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kinetra;
using databuild::AnimationNameID;
using databuild::BlendTreeDescription;
using databuild::TransitionDescription;

namespace
{
// Sets the parts that the transitions here share. A caller that needs an interruption source or an
// exit time sets it on the result.
TransitionDescription To(const std::string& destination, std::vector<databuild::ConditionDescription> conditions,
                         float duration)
{
    TransitionDescription t;
    t.destination = destination;
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

databuild::StateDescription State(const std::string& name, BlendTreeDescription motion,
                                  std::vector<TransitionDescription> transitions = {})
{
    databuild::StateDescription s;
    s.name = name;
    s.motions.push_back(std::move(motion));
    s.transitions = std::move(transitions);
    return s;
}

// Idle blends two clips by Speed; the Blink trigger starts a cross-fade to
// Blink, which Squash interrupts from the destination's side.
databuild::ControllerDescription WalkController()
{
    // The duration counts in lengths of the one-second Idle clip, so 0.25 is a quarter of a second
    // and a step of 0.1 s moves the fade by 0.4.
    TransitionDescription toBlink = To("Blink", {{kConditionIf, "Blink", 0}}, 0.25f);
    toBlink.interruptionSource = kInterruptionDestination;
    // There is no condition, so the exit time alone starts this transition.
    TransitionDescription back = To("Idle", {}, 0.1f);
    back.hasExitTime = true;
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    // Speed stands halfway between clips 0 and 1, which hold 0 and 10, so Idle evaluates to 5 at
    // the default Speed of 0.5.
    sm.states = {State("Idle", BlendTreeDescription::Blend1d("Speed", {0, 1}, {0, 1}), {toBlink}),
                 State("Blink", BlendTreeDescription::Leaf(2), {To("Squash", {{kConditionIf, "Squash", 0}}, 0.5f), back}),
                 State("Squash", BlendTreeDescription::Leaf(3))};
    c.stateMachines = {sm};
    c.layers = {{"Base"}};
    c.parameters = {{"Speed", kFloatType, 0.5f}, {"Blink", kTriggerType, 0}, {"Squash", kBoolType, 0}};
    return c;
}

// A clip of the float "Value" going from a to b over a second.
AnimationClip* Ramp(float a, float b)
{
    databuild::ClipChannel channel;
    channel.attribute = "Value";
    channel.classID = kClassAnimator;
    // Both keys carry the slope of the straight line between them, which keeps the curve linear.
    // Ramp(100, 200) gives 110 after 0.1 s, and equal ends give a constant.
    channel.components = {{{0, a, b - a, b - a}, {1, b, b - a, b - a}}};
    return databuild::BuildAnimationClip({channel}, 0, 1);
}

// The animator's side: its value layout ("Value" and "Other"), the clip
// bindings of the controller's clips, one evaluation output; and a player
// that evaluates its graph's root in the director's evaluate phase.
struct Evaluation
{
    // The layouts and default values live in the arena and go with it as a whole. What is made
    // from the heap below must be destroyed explicitly.
    memory::ChainedAllocator arena{1 << 14};
    memory::KinetraAllocator heap{kMemAnimation};
    ValueArrayConstant* layout = nullptr;
    ValueArray* defaults = nullptr;
    std::vector<AnimationClipBindingRecord> bindings;
    AnimationEvaluationConstant constant;
    EvaluationOutput* output = nullptr;

    explicit Evaluation(const RuntimeAnimatorController& controller)
    {
        layout = databuild::BuildValueArrayConstant({{"Value"}, {"Other"}}, arena);
        defaults = CreateValueArray(layout, arena);
        // No clip here produces -1, so a slot that still reads -1 was left at its default.
        defaults->m_FloatValues[1] = -1;
        // With room reserved for every clip, the vector does not grow in the loop and no finished
        // record is moved.
        bindings.reserve(controller.GetAnimationClips().size());
        for (const PPtr<AnimationClip>& clip : controller.GetAnimationClips())
            if (clip && clip->GetRuntimeAsset())
            {
                bindings.emplace_back();
                BuildClipBindingRecord(*clip->GetRuntimeAsset(), *layout, bindings.back(), heap);
            }
        constant.m_Values = layout;
        constant.m_DefaultValues = defaults;
        // This points into the vector's storage. Records may be rebuilt in place later, but adding
        // one could move the storage and leave the pointer stale.
        constant.m_ClipBindings = bindings.data();
        constant.m_ClipBindingCount = uint32_t(bindings.size());
        output = CreateEvaluationOutput(constant, heap);
    }
    // Frees whatever output and records are held at the end, so a test that replaces them must
    // destroy the old ones itself.
    ~Evaluation()
    {
        DestroyEvaluationOutput(output, heap);
        for (AnimationClipBindingRecord& b : bindings)
            DestroyClipBindingRecord(b, heap);
    }

    // What the animator does for its controller playable after the step.
    void Run(AnimatorControllerPlayable& root)
    {
        // A step may have connected nodes for states that just started, so evaluation memory is
        // provided on each run, before anything is prepared or evaluated.
        AllocateMemoryRecursive(&root, constant);
        AnimationEvaluationInput input;
        root.PrepareAnimationEvaluation(constant, nullptr);
        BeginEvaluation(constant, input, *output);
        root.Evaluate(constant, input, *output);
        EndEvaluation(constant, input, *output);
        // The flag goes from 0 to 1 with a step and from 1 to 2 here, once that step has been
        // evaluated. The memory is checked first because a playable without a controller may be
        // run too.
        if (root.GetControllerMemory() && root.GetControllerMemory()->m_FirstEval == 1)
            root.GetControllerMemory()->m_FirstEval = 2;
    }
    // The slot is a position in the layout: 0 is "Value" and 1 is "Other", until a test puts
    // another layout in place.
    float Value(uint32_t slot = 0) const { return output->m_Values->m_FloatValues[slot]; }
};

// The director's callback is a plain function and can't carry state of its own, so the test hands
// it the evaluation through this pointer. It has to be set before an evaluate phase runs.
Evaluation* gEvaluation = nullptr;
int gEvaluations = 0;
// Frames whose evaluation found the tree reporting changed inputs.
int gInputsChanged = 0;

void EvaluateRoots(DirectorUpdateEntry* entries, uint32_t count)
{
    // Entries whose root is of another type are passed over and not counted.
    for (uint32_t i = 0; i < count; ++i)
        if (auto* root = dynamic_cast<AnimatorControllerPlayable*>(entries[i].root))
        {
            // Taken before Run, so it shows what the step left behind and not an effect of the
            // evaluation.
            gInputsChanged += root->HasInputsChanged() ? 1 : 0;
            gEvaluation->Run(*root);
            ++gEvaluations;
        }
}

class EvaluatingPlayer : public DirectorPlayer
{
public:
    EvaluatingPlayer() : DirectorPlayer(kMemBaseObject, kCreateObjectDefault) {}
    void GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>& callbacks) override
    {
        callbacks.push_back({&EvaluateRoots, kDirectorPhaseEvaluate});
    }
};

// Clips, the controller as stored and read back, and a controller playable
// playing it.
class ControllerPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // Positions in this list are the clip indices the description uses: Idle blends 0 and 1,
        // Blink plays 2 and Squash 3. The values lie far apart, so a blended result shows which
        // clips took part.
        clips = {Ramp(0, 0), Ramp(10, 10), Ramp(100, 200), Ramp(1000, 1000)};
        AnimatorController* built = databuild::BuildAnimatorController(WalkController(), clips);
        // The tests play the object read back. The built one is destroyed before the playable
        // exists, so nothing can lean on it.
        controller = NewObject<AnimatorController>();
        animation_test::RoundTrip(*built, *controller, animation_test::ReadKind::kTypeChecked);
        DestroySingleObject(built);
        controller->PostLoad(0);
        playable = CreateAnimatorControllerPlayable(heap);
        playable->SetController(controller);
    }
    // The playable goes first, while the controller and the clips it plays are still alive.
    void TearDown() override
    {
        if (playable)
        {
            ReleaseRecursive(playable);
            playable->DestroyTree(heap);
        }
        if (controller)
            DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
    uint32_t Param(const char* name) const { return AnimationNameID(name); }

    memory::KinetraAllocator heap{kMemAnimation};
    // Owned by the fixture: a clip that a test appends is destroyed in TearDown with the rest.
    std::vector<AnimationClip*> clips;
    AnimatorController* controller = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
};

TEST_F(ControllerPlayableTest, AStoredControllerWalksFromIdleThroughBlinkIntoSquashInADirectorGraph)
{
    // The director has to be running before the player makes its graph and is ticked through it.
    StartDirector();
    Evaluation evaluation(*controller);
    gEvaluation = &evaluation;
    gEvaluations = 0;
    gInputsChanged = 0;
    EvaluatingPlayer player;
    player.Play(playable, nullptr);
    ASSERT_NE(player.GetGraph(), nullptr);

    ASSERT_EQ(playable->GetLayerCount(), 1);
    ASSERT_NE(playable->GetLayerMixer(), nullptr);
    // Bound once and read after each frame, which relies on the steps changing this memory in
    // place.
    const StateMachineMemory& m = *playable->GetLayerStateMachineMemory(0);
    // The action is applied before the frame's step and the other fields are what must hold after
    // it. The next state and the progress are compared only while a transition runs.
    struct Frame
    {
        const char* action;
        uint32_t current;
        bool inTransition;
        uint32_t next;
        float progress;
        float value;
    };
    // Idle plays at Speed 0.5 between 0 and 10 (5); the trigger starts the
    // fade at progress 0; the next frame fades 0.1 / 0.25 towards Blink,
    // 0.1 s in (110); Squash interrupts: the faded pose (47) is captured and
    // fades out over 0.5 s of Idle's one-second length.
    const Frame frames[] = {
        {"", 0, false, 0, 0, 5},
        {"", 0, false, 0, 0, 5},
        {"blink", 0, true, 1, 0, 5},
        {"", 0, true, 1, 0.4f, 0.6f * 5 + 0.4f * 110},
        {"squash", 0, true, 2, 0, 47},
        {"", 0, true, 2, 0.2f, 0.8f * 47 + 0.2f * 1000},
        {"", 0, true, 2, 0.4f, 0.6f * 47 + 0.4f * 1000},
        {"", 0, true, 2, 0.6f, 0.4f * 47 + 0.6f * 1000},
        {"", 0, true, 2, 0.8f, 0.2f * 47 + 0.8f * 1000},
        {"", 2, false, 2, 0, 1000},
        {"", 2, false, 2, 0, 1000},
    };
    int frameNumber = 0;
    for (const Frame& f : frames)
    {
        ++frameNumber;
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        if (std::string(f.action) == "blink")
        {
            EXPECT_EQ(playable->SetTrigger(Param("Blink")), kParameterDone);
        }
        if (std::string(f.action) == "squash")
        {
            EXPECT_EQ(playable->SetBool(Param("Squash"), true), kParameterDone);
        }
        // The clock advances first, then the phases run in order, so the evaluate callback sees
        // the state that this frame's step left.
        GetDirectorManager()->AdvancePerFrame(0.1f, 0.1f);
        GetDirectorManager()->RunPhase(kDirectorPhaseAfterUpdate);
        GetDirectorManager()->RunPhase(kDirectorPhaseEvaluate);
        // Equal counts mean one evaluation for each frame, with none skipped or doubled.
        EXPECT_EQ(gEvaluations, frameNumber);
        EXPECT_EQ(m.m_CurrentStateIndex, f.current);
        EXPECT_EQ(m.m_InTransition, f.inTransition);
        EXPECT_EQ(playable->IsInTransition(0), f.inTransition);
        if (f.inTransition)
        {
            EXPECT_EQ(m.m_NextStateIndex, f.next);
            EXPECT_NEAR(m.m_TransitionTime, f.progress, 1e-4f);
        }
        EXPECT_NEAR(evaluation.Value(), f.value, 1e-3f);
        EXPECT_EQ(evaluation.Value(1), -1) << "a value no clip animates keeps its default";
        // Starts as true so that the check below fails if GetBool reports success without writing
        // its result.
        bool blink = true;
        EXPECT_EQ(playable->GetBool(Param("Blink"), blink), kParameterDone);
        EXPECT_FALSE(blink) << "the trigger lasts one step";
    }
    // Squash is current and playing its only clip at full weight.
    AnimatorStateInfoRecord info;
    ASSERT_TRUE(playable->GetAnimatorStateInfoOfKind(0, AnimatorControllerPlayable::kCurrentState, info));
    EXPECT_EQ(info.m_FullPathHash, databuild::StatePathID("Base", "Squash"));
    EXPECT_EQ(controller->LookupNameByHash(info.m_FullPathHash), "Base.Squash");
    // Squash starts at 0 in the fifth frame, where it interrupts. Six frames of 0.1 s follow, in a
    // clip that lasts one second.
    EXPECT_NEAR(info.m_NormalizedTime, 0.6f, 1e-4f);
    EXPECT_FALSE(playable->GetAnimatorStateInfoOfKind(0, AnimatorControllerPlayable::kNextState, info));
    std::vector<AnimatorClipInfoRecord> played;
    ASSERT_TRUE(playable->GetAnimatorClipInfo(0, true, played));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].m_ClipInstanceID, clips[3]->GetInstanceID());
    EXPECT_FLOAT_EQ(played[0].m_Weight, 1.0f);
    // The states' nodes the steps connected are the controller's own: the
    // tree never asks its player to rebuild its bindings for them.
    EXPECT_EQ(gInputsChanged, 0);

    // The player leaves the director before the director stops, and the global is cleared last
    // because the evaluation it points to is local to this test.
    player.OnBeforeDestroy();
    StopDirector();
    gEvaluation = nullptr;
}


// Blink starts every two seconds and fades back to Idle on its exit time:
// the states' nodes and their evaluation memory are made and freed over and
// over. Once each kind has been freed, a frame allocates nothing, and the
// reused memory plays as new memory did.
TEST_F(ControllerPlayableTest, StatesStartingAndEndingAllocateNothingOnceWarm)
{
    Evaluation evaluation(*controller);
    const StateMachineMemory& m = *playable->GetLayerStateMachineMemory(0);
    int starts = 0, idleFrames = 0, blinkFrames = 0;
    uint32_t previous = m.m_CurrentStateIndex;
    // Counting is off until Start is called, so the setup and the warm-up frames stay out of the
    // count.
    velto::test::AllocationCount count(velto::test::AllocationCount::Begin::kLater);
    auto frame = [&](int i, bool counting) {
        // Refilling the pool may allocate, so it happens before counting starts.
        PlayableStoragePool::Get().Replenish();
        if (counting)
            count.Start();
        if (i % 20 == 0)
            playable->SetTrigger(Param("Blink"));
        // No director runs here, so the flag that its step would set is set by hand before the
        // state machines are updated.
        if (playable->GetControllerMemory()->m_FirstEval == 0)
            playable->GetControllerMemory()->m_FirstEval = 1; // what a step with a time delta does
        playable->UpdateStateMachines(0.1f);
        evaluation.Run(*playable);
        // Counting ends before the checks, whose messages allocate memory themselves.
        if (counting)
            count.Stop();
        if (!counting)
            return;
        // Counts changes of the current state in either direction, so one trip to Blink and back
        // adds two.
        starts += m.m_CurrentStateIndex != previous;
        previous = m.m_CurrentStateIndex;
        // During a fade the value is a mix that depends on its progress, so the checks below wait
        // for a settled state.
        if (m.m_InTransition)
            return;
        if (m.m_CurrentStateIndex == 0)
        {
            ++idleFrames;
            EXPECT_NEAR(evaluation.Value(), 5, 1e-3f) << "frame " << i;
        }
        else if (m.m_CurrentStateIndex == 1)
        {
            ++blinkFrames;
            // Blink's clip climbs from 100 to 200, so a settled frame can show any value in that
            // range depending on its time.
            EXPECT_TRUE(evaluation.Value() >= 100 && evaluation.Value() <= 200) << "frame " << i << ": "
                                                                                << evaluation.Value();
        }
        EXPECT_EQ(evaluation.Value(1), -1) << "frame " << i;
    };
    // Forty frames are four seconds, or two trips through Blink and back, which makes and frees
    // both kinds of state node before counting begins.
    for (int i = 0; i < 40; ++i)
        frame(i, false);
    for (int i = 40; i < 100; ++i)
        frame(i, true);
    EXPECT_EQ(count.Count(), 0);
    // The counted frames set the trigger at 40, 60 and 80: three changes to Blink and three back
    // to Idle.
    EXPECT_GE(starts, 6) << "Blink and Idle each started three times";
    // These two make sure the value checks inside the loop were reached for both states.
    EXPECT_GT(idleFrames, 0);
    EXPECT_GT(blinkFrames, 0);
}

TEST_F(ControllerPlayableTest, ParameterAccessReportsWhyItFailed)
{
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // can be static.
        int32_t (*access)(AnimatorControllerPlayable&);
        int32_t want;
    };
    static const Case cases[] = {
        {"float", [](AnimatorControllerPlayable& p) { return p.SetFloat(AnimationNameID("Speed"), 0.25f); },
         kParameterDone},
        {"missing", [](AnimatorControllerPlayable& p) { return p.SetFloat(AnimationNameID("Nope"), 1); },
         kParameterMissing},
        {"float as bool", [](AnimatorControllerPlayable& p) { return p.SetBool(AnimationNameID("Speed"), true); },
         kParameterWrongType},
        {"bool as int", [](AnimatorControllerPlayable& p) { return p.SetInteger(AnimationNameID("Squash"), 1); },
         kParameterWrongType},
        {"trigger", [](AnimatorControllerPlayable& p) { return p.SetTrigger(AnimationNameID("Blink")); },
         kParameterDone},
        {"get int of a float", [](AnimatorControllerPlayable& p) {
             // Starts at 7 to show that a refused read still writes 0. If it didn't, the lambda
             // would return -1, which doesn't match the expected code.
             int32_t v = 7;
             const int32_t r = p.GetInteger(AnimationNameID("Speed"), v);
             return v == 0 ? r : -1;
         },
         kParameterWrongType},
    };
    // The cases share one playable and leave their effects on it: Speed at 0.25 and Blink set,
    // which the reads below rely on.
    for (const Case& c : cases)
        EXPECT_EQ(c.access(*playable), c.want) << c.what;
    float speed = 0;
    EXPECT_EQ(playable->GetFloat(Param("Speed"), speed), kParameterDone);
    EXPECT_EQ(speed, 0.25f);
    bool blink = false;
    playable->GetBool(Param("Blink"), blink);
    EXPECT_TRUE(blink);
    EXPECT_EQ(playable->ResetTrigger(Param("Blink")), kParameterDone);
    playable->GetBool(Param("Blink"), blink);
    EXPECT_FALSE(blink);

    // Through a mixer above it, results of several controllers combine.
    AnimationMixerPlayable* above = CreateAnimationMixerPlayable(heap);
    ConnectAnimationPlayable(playable, above, -1, 0);
    EXPECT_EQ(above->SetFloat(Param("Nope"), 1), kParameterDone | kParameterMissing);
    // The mixer is detached before it is destroyed, since the fixture goes on using the playable
    // and destroys it later.
    DisconnectAnimationPlayable(above, 0);
    above->Destroy(heap);

    // Without a controller nothing is ready.
    playable->SetController(nullptr);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->SetFloat(Param("Speed"), 1), kParameterNotReady);
    EXPECT_EQ(playable->GetFloat(Param("Speed"), speed), kParameterNotReady);
    // The variable held 0.25 from the earlier read, so 0 shows that a read that isn't ready clears
    // its result.
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(playable->GetInput(0), nullptr) << "no tree without a controller";
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
}

TEST_F(ControllerPlayableTest, ACurveDrivenParameterRefusesWritesAndTakesTheEvaluatedValue)
{
    // A fifth clip animates "Speed" itself; the only state of a second
    // controller plays it.
    databuild::ClipChannel channel;
    channel.attribute = "Speed";
    channel.classID = kClassAnimator;
    // One key with flat slopes makes a curve that stays at 0.75 for the whole clip.
    channel.components = {{{0, 0.75f, 0, 0}}};
    // Appended at index 4, which is the index the leaf below names.
    clips.push_back(databuild::BuildAnimationClip({channel}, 0, 1));
    databuild::ControllerDescription description = WalkController();
    description.stateMachines[0].states = {State("Driven", BlendTreeDescription::Leaf(4))};
    AnimatorController* driven = databuild::BuildAnimatorController(description, clips);
    driven->PostLoad(0);
    playable->SetController(driven);
    EXPECT_EQ(playable->SetFloat(Param("Speed"), 1), kParameterCurveDriven);
    float speed = 0;
    EXPECT_EQ(playable->GetFloat(Param("Speed"), speed), kParameterDone) << "reading is allowed";
    // Nothing has been evaluated yet, so the parameter still has its default from the description.
    EXPECT_EQ(speed, 0.5f);

    // The animator's layout has the animated "Speed": its evaluated value
    // goes into the parameter.
    Evaluation evaluation(*driven);
    // "Speed" takes slot 1, where the constructor's layout has "Other". Without it in the layout
    // the animated value would have no slot to be evaluated into.
    ValueArrayConstant* layout = databuild::BuildValueArrayConstant({{"Value"}, {"Speed"}}, evaluation.arena);
    for (AnimationClipBindingRecord& b : evaluation.bindings)
    {
        // The clip pointer is kept aside because the record that holds it is destroyed before it
        // is rebuilt against the new layout. Rebuilding in place keeps the constant's pointer to
        // the records valid.
        const ClipMuscleConstant* clip = b.m_Clip;
        DestroyClipBindingRecord(b, evaluation.heap);
        BuildClipBindingRecord(*clip, *layout, b, evaluation.heap);
    }
    evaluation.constant.m_Values = layout;
    evaluation.constant.m_DefaultValues = CreateValueArray(layout, evaluation.arena);
    // The output is made from the constant, so it is replaced after the constant has its new
    // layout and defaults. The destructor then frees this new output.
    DestroyEvaluationOutput(evaluation.output, evaluation.heap);
    evaluation.output = CreateEvaluationOutput(evaluation.constant, evaluation.heap);
    playable->UpdateStateMachines(0.1f);
    evaluation.Run(*playable);
    EXPECT_EQ(evaluation.Value(1), 0.75f);
    EXPECT_EQ(playable->GetFloat(Param("Speed"), speed), kParameterDone);
    EXPECT_EQ(speed, 0.75f);
    // The fixture's controller goes back in before the driven one is destroyed, so the playable is
    // not left with a destroyed controller.
    playable->SetController(controller);
    DestroySingleObject(driven);
}

TEST_F(ControllerPlayableTest, AnInvalidLayerIsRefusedWithAWarning)
{
    // The capture has to exist before the calls whose warnings it looks for.
    objects_test::LogCapture log;
    AnimatorStateInfoRecord info;
    EXPECT_FALSE(playable->GetAnimatorStateInfoOfKind(3, AnimatorControllerPlayable::kCurrentState, info));
    EXPECT_FALSE(playable->ValidateLayerIndex(-1));
    EXPECT_TRUE(log.Contains("Invalid Layer Index '3'"));
    EXPECT_TRUE(log.Contains("Invalid Layer Index '-1'"));
    EXPECT_TRUE(playable->ValidateLayerIndex(0));
}

TEST_F(ControllerPlayableTest, TheTreeHasALayerMixerAndAStateMachineMixerPerLayer)
{
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 1u);
    AnimationPlayable* machine = playable->GetStateMachineMixer(0, 0);
    EXPECT_EQ(layers->GetInput(0), machine);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->GetInputCount(), 2u) << "current and next";
    EXPECT_FALSE(playable->HasInputsChanged());
    std::vector<AnimatorControllerPlayable*> controllers;
    playable->CollectControllerPlayables(controllers);
    EXPECT_EQ(controllers, std::vector<AnimatorControllerPlayable*>{playable});
    std::vector<AnimationClip*> collected;
    playable->CollectAnimationClips(collected);
    EXPECT_EQ(collected, clips);

    // A changed constant rebuilds at the next frame.
    playable->UpdateStateMachines(0.1f);
    // Built from the same description as the fixture's controller, so what forces the rebuild is
    // the new controller and not a difference in its states. The step above gave the old tree a
    // state to lose.
    AnimatorController* other = databuild::BuildAnimatorController(WalkController(), clips);
    other->PostLoad(0);
    playable->SetController(other);
    EXPECT_EQ(playable->GetStateMachineMixer(0, 0)->GetInput(0), nullptr) << "the states start again";
    playable->SetController(controller);
    DestroySingleObject(other);
}

TEST_F(ControllerPlayableTest, PackedAndRestoredMemoryPlaysOnFromTheRecordedState)
{
    Evaluation evaluation(*controller);
    auto frame = [&] {
        if (playable->GetControllerMemory()->m_FirstEval == 0)
            playable->GetControllerMemory()->m_FirstEval = 1;
        playable->UpdateStateMachines(0.1f);
        evaluation.Run(*playable);
    };
    frame();
    playable->SetTrigger(Param("Blink"));
    frame();
    frame();
    // Record the state in the middle of the fade.
    playable->PackControllerMemory();
    // An empty block would make the copy below meaningless, so the test stops here if packing
    // reports no size.
    ASSERT_NE(playable->GetControllerMemorySize(), 0u);
    const uint64_t size = playable->GetControllerMemorySize();
    dynamic_array<uint8_t> recorded(kMemTempAlloc);
    // The extra 16 bytes leave room to move the start up to a 16-byte boundary, which takes at
    // most 15.
    recorded.resize_initialized(size + 16);
    // An address with remainder 8 is moved up by 8. An aligned one gives 16 % 16 = 0 and stays
    // where it is.
    uint8_t* at = recorded.data() + (16 - reinterpret_cast<uintptr_t>(recorded.data()) % 16) % 16;
    // A plain byte copy can serve as the record because the packed memory is one block that can be
    // read at another address.
    std::memcpy(at, playable->GetControllerMemory(), size);
    // Kept by value, since the memory it comes from plays on in the next frame.
    const float progress = playable->GetLayerStateMachineMemory(0)->m_TransitionTime;
    EXPECT_NEAR(progress, 0.4f, 1e-4f);

    frame();
    // One more step of 0.1 s in a fade of 0.25 s adds 0.4 to the recorded 0.4.
    EXPECT_NEAR(playable->GetLayerStateMachineMemory(0)->m_TransitionTime, 0.8f, 1e-4f) << "the packed memory plays on";
    playable->RestoreControllerMemory(*reinterpret_cast<ControllerMemory*>(at));
    EXPECT_TRUE(playable->GetControllerMemory()->m_InPlayback);
    EXPECT_EQ(playable->GetControllerMemorySize(), size) << "restored in place";
    EXPECT_NEAR(playable->GetLayerStateMachineMemory(0)->m_TransitionTime, progress, 1e-6f);
    EXPECT_EQ(playable->GetStateMachineMixer(0, 0)->GetInput(0), nullptr) << "state playables are made again";
    EXPECT_EQ(playable->GetStateMachineMixer(0, 0)->GetInput(1), nullptr);
    // In playback the director's step leaves the recorded state alone.
    DirectorFrameData data;
    // A frame of 0.1 s would carry the fade from 0.4 to 0.8 outside playback, so an unchanged
    // progress shows that the step was held back.
    data.previousTime = 0;
    data.time = 0.1;
    playable->PrepareFrame(data);
    EXPECT_NEAR(playable->GetLayerStateMachineMemory(0)->m_TransitionTime, progress, 1e-6f);
}
} // namespace

namespace
{
// Two layers over two state machines: the base holds Value 1 and Other 2;
// the top layer plays Value from 0 to 4 over a second, at its default
// weight, either overriding or adding to the base.
databuild::ControllerDescription TwoLayers(int32_t blending, float topWeight)
{
    databuild::ControllerDescription c;
    databuild::StateMachineDescription base, top;
    base.name = "Base";
    // Leaf 0 and leaf 1 are positions in the clip list, so the caller must pass the constant clip
    // first and the rising one second.
    base.states = {State("Hold", BlendTreeDescription::Leaf(0))};
    top.name = "Top";
    top.states = {State("Rise", BlendTreeDescription::Leaf(1))};
    c.stateMachines = {base, top};
    // The 1 picks the second entry of the state machines, "Top".
    databuild::LayerDescription upper{"Upper", 1};
    upper.defaultWeight = topWeight;
    upper.blending = blending;
    // The order here is the order of the layer mixer's inputs, so the upper layer is input 1.
    c.layers = {{"Base"}, upper};
    return c;
}

AnimationClip* Constant(float value, float other)
{
    databuild::ClipChannel a, b;
    a.attribute = "Value";
    a.classID = kClassAnimator;
    a.components = {{{0, value, 0, 0}}};
    b.attribute = "Other";
    b.classID = kClassAnimator;
    b.components = {{{0, other, 0, 0}}};
    return databuild::BuildAnimationClip({a, b}, 0, 1);
}
} // namespace

TEST(ControllerPlayableLayers, LayerWeightsAndBlendingReachTheLayerMixer)
{
    // This test has no fixture, so it sets up the object model itself.
    objects_test::EnsureObjectModel();
    struct Case
    {
        const char* what;
        int32_t blending;
        float weight;
        float want; // Value half a second in: the top layer's clip is at 2
    };
    const Case cases[] = {
        {"override at full weight", kLayerOverride, 1, 2},
        {"override at half weight", kLayerOverride, 0.5f, 1 + 0.5f * (2 - 1)},
        {"additive at half weight adds the change since its first frame", kLayerAdditive, 0.5f, 1 + 0.5f * 2},
        {"a layer at weight 0 adds nothing", kLayerOverride, 0, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<AnimationClip*> clips = {Constant(1, 2), Ramp(0, 4)};
        AnimatorController* controller = databuild::BuildAnimatorController(TwoLayers(c.blending, c.weight), clips);
        controller->PostLoad(0);
        memory::KinetraAllocator heap(kMemAnimation);
        AnimatorControllerPlayable* playable = CreateAnimatorControllerPlayable(heap);
        playable->SetController(controller);
        Evaluation evaluation(*controller);
        // Five steps of 0.1 s bring the top clip, which rises by 4 a second, to 2. The additive
        // case starts from 0, so its change is also 2 and half of it adds 1 to the base.
        for (int frame = 0; frame < 5; ++frame)
        {
            playable->UpdateStateMachines(0.1f);
            evaluation.Run(*playable);
        }
        ASSERT_EQ(playable->GetLayerMixer()->GetInputCount(), 2u);
        EXPECT_FLOAT_EQ(playable->GetLayerMixer()->GetInputWeight(1), c.weight) << c.what;
        // The additive case and the full override both end at 2, so the value alone couldn't tell
        // the two modes apart.
        EXPECT_EQ(playable->GetLayerMixer()->GetLayer(1)->m_Additive, c.blending == kLayerAdditive) << c.what;
        EXPECT_NEAR(evaluation.Value(0), c.want, 1e-4f) << c.what;
        EXPECT_NEAR(evaluation.Value(1), 2, 1e-4f) << c.what << ": the top layer does not animate Other";
        // The same order as in the fixture's TearDown: the playable is freed before the controller
        // and clips it plays.
        ReleaseRecursive(playable);
        playable->DestroyTree(heap);
        DestroySingleObject(controller);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
}
