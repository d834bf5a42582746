// State machines played through their slot playables: conditions, exit
// times, transitions with interruptions, triggers, goto requests, selector
// nodes, and a controller walked through its states frame by frame.
#include "Runtime/animation/kinetra/StateMachine.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "tests/animation/kinetra/ControllerTestSupport.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kinetra;
using databuild::BlendTreeDescription;
using databuild::ConditionDescription;
using databuild::TransitionDescription;
using kinetra_test::ControllerRig;

namespace
{
// Builds a transition to a state by name. An empty destination is used where the caller sets
// destinationIndex itself, and the default duration of 0 completes in the step that starts it.
TransitionDescription To(const std::string& destination, std::vector<ConditionDescription> conditions,
                         float duration = 0)
{
    TransitionDescription t;
    t.destination = destination;
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

// The motion given here becomes motion set 0. Tests with a second set push further entries onto
// motions afterwards.
databuild::StateDescription State(const std::string& name, BlendTreeDescription motion,
                                  std::vector<TransitionDescription> transitions = {})
{
    databuild::StateDescription s;
    s.name = name;
    s.motions.push_back(std::move(motion));
    s.transitions = std::move(transitions);
    return s;
}

// One machine driven by one layer. The position of a state in the list is the index the tests
// compare with m_CurrentStateIndex and m_NextStateIndex, and the machine starts in the first one,
// so reordering states changes the expected numbers.
databuild::ControllerDescription OneMachine(std::vector<databuild::StateDescription> states,
                                            std::vector<databuild::ParameterDescription> parameters)
{
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.states = std::move(states);
    c.stateMachines.push_back(std::move(sm));
    c.layers.push_back({"Base"});
    c.parameters = std::move(parameters);
    return c;
}
} // namespace

TEST(KinetraStateMachine, ConditionsCompareTheirParameterByMode)
{
    // The description and the values both live in this arena and are not freed one by one, so the
    // arena has to outlive them.
    memory::ChainedAllocator arena(4096);
    ValueArrayConstant* description = databuild::BuildValueArrayConstant(
        {{"F", kFloatType}, {"I", kIntType}, {"B", kBoolType}, {"T", kTriggerType}}, arena);
    ValueArray* values = CreateValueArray(description, arena);
    values->m_FloatValues[0] = 2.0f;
    values->m_IntValues[0] = 3;
    // Bools and triggers share one array, in declaration order: B is slot 0 and T is slot 1.
    values->m_BoolValues[0] = true;
    values->m_BoolValues[1] = false;
    struct Case
    {
        uint32_t mode;
        const char* parameter;
        float threshold;
        bool expected;
    } cases[] = {
        {kConditionIf, "B", 0, true},      {kConditionIfNot, "B", 0, false},   {kConditionIf, "T", 0, false},
        {kConditionIfNot, "T", 0, true},   {kConditionGreater, "F", 1.5f, true}, {kConditionGreater, "F", 2, false},
        {kConditionLess, "F", 2.5f, true}, {kConditionGreater, "I", 2.5f, true}, {kConditionLess, "I", 3, false},
        {kConditionEquals, "I", 3, true},  {kConditionNotEqual, "I", 3, false}, {kConditionNotEqual, "I", 4, true},
        // Modes on a parameter of another type, mode 0 and 5, a missing
        // parameter: all false.
        {kConditionEquals, "F", 2, false}, {kConditionGreater, "B", -1, false}, {kConditionIf, "F", 0, false},
        {0, "B", 0, false},                {kConditionExitTime, "B", 0, false}, {kConditionIf, "Missing", 0, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        // A condition names its parameter by identifier. "Missing" yields one that the description
        // does not contain, which has to evaluate to false, not read some other slot.
        condition.m_EventID = databuild::AnimationNameID(c.parameter);
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, description, *values), c.expected)
            << "mode " << c.mode << " on " << c.parameter << " threshold " << c.threshold;
    }
}

// A window runs from the previous to the current normalized time. Its start is excluded: with exit
// time 2.5, the window 2.5 to 2.7 does not fire, because the frame that ended at 2.5 already
// covered it.
TEST(KinetraStateMachine, ExitTimesFireInTheFrameWhoseWindowCrossesThem)
{
    memory::ChainedAllocator arena(4096);
    ValueArrayConstant* description = databuild::BuildValueArrayConstant({{"B", kBoolType}}, arena);
    ValueArray* values = CreateValueArray(description, arena);
    struct Case
    {
        float exitTime, previous, current;
        bool fire;
        // How far the current time has passed the exit point. From 0.85 to 1.05 with exit time 0.9
        // it is 1.05 - 0.9 = 0.15; from 1.8 to 1.95 the crossing is at 1.9, which leaves 0.05.
        float overshoot;
    } cases[] = {
        {0.9f, 0.85f, 1.05f, true, 0.15f}, // wraps into the next loop
        {0.9f, 0.5f, 0.8f, false, 0},      {0.9f, 0.8f, 0.95f, true, 0.05f},
        {0.9f, 1.8f, 1.95f, true, 0.05f},  // fractional: every loop
        {1.0f, 0.95f, 1.05f, true, 0.05f}, {1.0f, 1.95f, 2.05f, true, 0.05f},
        {2.5f, 2.4f, 2.6f, true, 0.1f},    {2.5f, 3.4f, 3.6f, false, 0}, // once only
        {2.5f, 2.5f, 2.7f, false, 0},
    };
    for (const Case& c : cases)
    {
        TransitionConstant t;
        t.m_HasExitTime = true;
        t.m_ExitTime = c.exitTime;
        TransitionResult r;
        // The pair is passed as current, then previous, the reverse of the order in the table
        // above. Swapping them would turn the windows backwards.
        EvaluateTransition(t, {c.current, c.previous}, r, description, *values);
        EXPECT_EQ(r.m_Fire, c.fire) << c.exitTime << " in " << c.previous << " .. " << c.current;
        // Overshoot is checked for firing rows only; the 0 in the other rows is filler.
        if (c.fire)
        {
            EXPECT_NEAR(r.m_Overshoot, c.overshoot, 1e-5f) << c.exitTime << " in " << c.previous << " .. " << c.current;
        }
    }
    // Neither exit time nor conditions: never fires; exit time with a false
    // condition: does not fire.
    TransitionConstant none;
    TransitionResult r;
    EvaluateTransition(none, {1, 0}, r, description, *values);
    EXPECT_FALSE(r.m_Fire);
}

// The controller of the walk: Idle blends two clips by Speed; the Blink
// trigger starts a cross-fade to Blink, which Squash interrupts from the
// destination's side; Squash is entered through the interruption.
databuild::ControllerDescription WalkController(int32_t slow, int32_t fast, int32_t blink, int32_t squash)
{
    // Idle's one transition. Its destination-side interruption setting is what makes Blink's own
    // list count while the fade is still running.
    TransitionDescription toBlink = To("Blink", {{kConditionIf, "Blink"}}, 0.25f);
    toBlink.interruptionSource = kInterruptionDestination;
    TransitionDescription back = To("Idle", {}, 0.1f);
    back.hasExitTime = true;
    // The order fixes the indices used by the tests: Idle 0, Blink 1, Squash 2. Speed starts at
    // 0.5, halfway between the two clips of Idle.
    return OneMachine({State("Idle", BlendTreeDescription::Blend1d("Speed", {0, 1}, {slow, fast}), {toBlink}),
                       State("Blink", BlendTreeDescription::Leaf(blink),
                             {To("Squash", {{kConditionIf, "Squash"}}, 0.5f), back}),
                       State("Squash", BlendTreeDescription::Leaf(squash))},
                      {{"Speed", kFloatType, 0.5f}, {"Blink", kTriggerType}, {"Squash", kBoolType}});
}

// Plays the controller at 0.1 s a frame and checks state, progress, output value and messages
// after each step. The clips are chosen so that the value alone tells which poses are mixed: 0 to
// 10 for Idle, 100 to 200 for Blink and a constant 1000 for Squash.
TEST(KinetraStateMachine, AControllerWalksFromIdleThroughBlinkIntoSquash)
{
    ControllerRig rig;
    // Idle's clips are constant 0 and 10, so Speed 0.5 gives 5. Blink climbs from 100 to 200 in
    // one second and reads 110 after its first 0.1 s.
    const int32_t slow = rig.AddRampClip(0, 0), fast = rig.AddRampClip(10, 10), blink = rig.AddRampClip(100, 200),
                  squash = rig.AddRampClip(1000, 1000);
    rig.Build(WalkController(slow, fast, blink, squash));
    StateMachineMemory& m = rig.Machine();
    StateMachineOutput& out = rig.Output();
    const float dt = 0.1f;
    struct Frame
    {
        const char* action;
        uint32_t current;
        bool inTransition;
        uint32_t next;
        // Checked only while a transition runs. After an interruption it restarts at 0 and then
        // gains 0.1 / 0.5 = 0.2 a frame.
        float progress;
        // In the fourth frame 0.6 * 5 + 0.4 * 110 = 47. That result is then held as the source of
        // the second fade, so the next frame gives 0.8 * 47 + 0.2 * 1000 = 237.6.
        float value;
        // Messages for the current slot. It reports nothing while its pose is frozen, and the exit
        // messages arrive in the frame that completes the fade, when the current index has already
        // moved on to Squash.
        uint32_t currentMessages;
    };
    // Idle plays at Speed 0.5 (value 5); the trigger starts the fade at
    // progress 0; the next frame fades 0.1 / 0.25; Squash interrupts, the
    // faded pose (47) freezes and fades out over 0.5 of Idle's second.
    const Frame frames[] = {
        {"", 0, false, 0, 0, 5, kEnterMessages},
        {"", 0, false, 0, 0, 5, kUpdateMessages},
        {"blink", 0, true, 1, 0, 5, kUpdateMessages},
        {"", 0, true, 1, 0.4f, 0.6f * 5 + 0.4f * 110, kUpdateMessages},
        {"squash", 0, true, 2, 0, 47, kUpdateMessages},
        {"", 0, true, 2, 0.2f, 0.8f * 47 + 0.2f * 1000, kNoMessage},
        {"", 0, true, 2, 0.4f, 0.6f * 47 + 0.4f * 1000, kNoMessage},
        {"", 0, true, 2, 0.6f, 0.4f * 47 + 0.6f * 1000, kNoMessage},
        {"", 0, true, 2, 0.8f, 0.2f * 47 + 0.8f * 1000, kNoMessage},
        {"", 2, false, 2, 0, 1000, kExitMessages},
        {"", 2, false, 2, 0, 1000, kUpdateMessages},
    };
    int frameNumber = 0;
    for (const Frame& f : frames)
    {
        ++frameNumber;
        // Parameters are raised before the step, so the transition starts in the same frame. That
        // is also why the trigger already reads false at the end of the row that raised it.
        if (std::string(f.action) == "blink")
            rig.SetBool("Blink", true);
        if (std::string(f.action) == "squash")
            rig.SetBool("Squash", true);
        rig.Step(dt);
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        EXPECT_EQ(m.m_CurrentStateIndex, f.current);
        EXPECT_EQ(m.m_InTransition, f.inTransition);
        if (f.inTransition)
        {
            EXPECT_EQ(m.m_NextStateIndex, f.next);
            EXPECT_NEAR(m.m_TransitionTime, f.progress, 1e-4f);
        }
        EXPECT_NEAR(rig.Value(), f.value, 1e-3f);
        EXPECT_EQ(out.m_CurrentStateMessages, f.currentMessages);
        // The trigger is consumed by the transition that used it.
        EXPECT_FALSE(rig.GetBool("Blink"));
    }
    EXPECT_FALSE(m.m_InInterruptedTransition);
    // The state left is Idle: Blink was never completed, so going to Squash counts as leaving Idle
    // even though the transition belongs to Blink.
    EXPECT_EQ(m.m_ExitStateIndex, 0u);
    // Squash entered at its offset 0 and has played for five frames.
    EXPECT_NEAR(m.m_CurrentStatePreviousTime, 0.6f, 1e-4f);
}

TEST(KinetraStateMachine, AnInterruptionIsReportedAndFreezesTheCurrentSlot)
{
    ControllerRig rig;
    const int32_t slow = rig.AddRampClip(0, 0), fast = rig.AddRampClip(10, 10), blink = rig.AddRampClip(100, 200),
                  squash = rig.AddRampClip(1000, 1000);
    rig.Build(WalkController(slow, fast, blink, squash));
    rig.Step(0.1f);
    rig.SetBool("Blink", true);
    rig.Step(0.1f);
    // Starting an ordinary transition is no interruption, and the next state gets its enter
    // messages in that same frame, before the fade has made any progress.
    EXPECT_FALSE(rig.Output().m_Interrupted);
    EXPECT_EQ(rig.Output().m_NextStateMessages, kEnterMessages);
    rig.SetBool("Squash", true);
    rig.Step(0.1f);
    EXPECT_TRUE(rig.Output().m_Interrupted);
    EXPECT_TRUE(rig.Machine().m_InInterruptedTransition);
    // The input of the current slot has been swapped for a pose playable, which holds the mixed
    // pose at the moment of the interruption.
    EXPECT_NE(dynamic_cast<StatePosePlayable*>(rig.roots[0][0]->GetInput(0)), nullptr);
    // The frozen current state no longer advances.
    const float frozen = rig.Machine().m_CurrentStatePreviousTime;
    rig.Step(0.1f);
    EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStatePreviousTime, frozen);
    // The output flag lasts for the one frame in which the interruption happens, while the
    // machine's m_InInterruptedTransition marks the whole fade that follows.
    EXPECT_FALSE(rig.Output().m_Interrupted);
}

TEST(KinetraStateMachine, InterruptionRulesChooseTheListsSearchedDuringATransition)
{
    // A to B is running (long); B has a transition to C, A has transitions
    // 0 (to D) and 1 (the running one, to B). Which interruption fires
    // depends on the running transition's source setting and ordering.
    struct Case
    {
        int32_t source;
        bool ordered;
        bool raiseD; // A's transition 0 (higher priority than the running one)
        bool raiseC; // B's transition
        // States are numbered A 0, B 1, C 2 and D 3, so 1 means the running transition was kept, 2
        // that B's list won and 3 that A's list won. With both D and C raised, the list searched
        // first decides.
        uint32_t expectedNext;
    } cases[] = {
        {kInterruptionNone, true, true, true, 1},
        {kInterruptionSource, true, true, false, 3},
        {kInterruptionSource, true, false, true, 1},
        {kInterruptionDestination, true, true, true, 2},
        {kInterruptionSourceThenDestination, true, true, true, 3},
        {kInterruptionDestinationThenSource, true, true, true, 2},
        {kInterruptionDestinationThenSource, true, true, false, 3},
    };
    for (const Case& c : cases)
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        // A duration of 10 keeps the fade far from its end during these few 0.1 s steps, so a
        // change of next state can only come from an interruption.
        TransitionDescription running = To("B", {{kConditionIf, "GoB"}}, 10);
        running.interruptionSource = c.source;
        running.orderedInterruption = c.ordered;
        rig.Build(OneMachine({State("A", BlendTreeDescription::Leaf(clip),
                                    {To("D", {{kConditionIf, "GoD"}}), running}),
                              State("B", BlendTreeDescription::Leaf(clip), {To("C", {{kConditionIf, "GoC"}})}),
                              State("C", BlendTreeDescription::Leaf(clip)), State("D", BlendTreeDescription::Leaf(clip))},
                             {{"GoB", kBoolType}, {"GoC", kBoolType}, {"GoD", kBoolType}}));
        rig.Step(0.1f);
        rig.SetBool("GoB", true);
        rig.Step(0.1f);
        ASSERT_TRUE(rig.Machine().m_InTransition);
        // Lowered so that the running transition's own condition no longer holds when the lists
        // are searched again; what fires next depends on GoD and GoC alone.
        rig.SetBool("GoB", false);
        rig.SetBool("GoD", c.raiseD);
        rig.SetBool("GoC", c.raiseC);
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_NextStateIndex, c.expectedNext)
            << "source " << c.source << " D " << c.raiseD << " C " << c.raiseC;
    }
}

// Raises a transition listed after the running one. With ordering on, the search must stop short
// of it and B stays the target (1); with ordering off it may interrupt, and D (3) becomes the
// target.
TEST(KinetraStateMachine, OrderedInterruptionLetsOnlyHigherPriorityTransitionsInterrupt)
{
    // A's transitions: 0 to C, 1 to B (running, source 1), 2 to D.
    for (bool ordered : {true, false})
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        TransitionDescription running = To("B", {{kConditionIf, "GoB"}}, 10);
        running.interruptionSource = kInterruptionSource;
        running.orderedInterruption = ordered;
        rig.Build(OneMachine({State("A", BlendTreeDescription::Leaf(clip),
                                    {To("C", {{kConditionIf, "GoC"}}), running, To("D", {{kConditionIf, "GoD"}})}),
                              State("B", BlendTreeDescription::Leaf(clip)), State("C", BlendTreeDescription::Leaf(clip)),
                              State("D", BlendTreeDescription::Leaf(clip))},
                             {{"GoB", kBoolType}, {"GoC", kBoolType}, {"GoD", kBoolType}}));
        rig.Step(0.1f);
        rig.SetBool("GoB", true);
        rig.Step(0.1f);
        rig.SetBool("GoB", false);
        rig.SetBool("GoD", true);
        // GoC stays low throughout, so the one raised candidate is the third transition, which
        // ranks below the running second one.
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine().m_NextStateIndex, ordered ? 1u : 3u) << "ordered " << ordered;
    }
}

TEST(KinetraStateMachine, TriggersAreResetAfterTheLastStateMachineOnlyWhenAFiringTransitionUsedThem)
{
    // Two layers on two state machines: the first uses the trigger, the
    // second still sees it in the same frame; a third transition needs a
    // flag as well and, not firing, uses nothing.
    for (bool flag : {true, false})
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        databuild::ControllerDescription c;
        for (const char* name : {"First", "Second"})
        {
            databuild::StateMachineDescription sm;
            sm.name = name;
            sm.states = {State("A", BlendTreeDescription::Leaf(clip), {To("B", {{kConditionIf, "Go"}})}),
                         State("B", BlendTreeDescription::Leaf(clip))};
            c.stateMachines.push_back(sm);
        }
        // When flag is false, both transitions get an extra condition on a bool that is never
        // raised. They then cannot fire, although their trigger condition holds.
        if (!flag)
            for (auto& sm : c.stateMachines)
                sm.states[0].transitions[0].conditions.push_back({kConditionIf, "Flag"});
        // Each layer names its own state machine, 0 and 1, so both machines are evaluated within
        // one step.
        c.layers = {{"First", 0}, {"Second", 1}};
        c.parameters = {{"Go", kTriggerType}, {"Flag", kBoolType}};
        rig.Build(c);
        rig.Step(0.1f);
        rig.SetBool("Go", true);
        rig.Step(0.1f);
        EXPECT_EQ(rig.Machine(0).m_CurrentStateIndex, flag ? 1u : 0u);
        // This is the check on timing: if the first machine's transition reset the trigger
        // immediately, the second machine would still be in A.
        EXPECT_EQ(rig.Machine(1).m_CurrentStateIndex, flag ? 1u : 0u);
        // With nothing fired, the trigger stays set and can still be used in a later step.
        EXPECT_EQ(rig.GetBool("Go"), !flag);
    }
}

TEST(KinetraStateMachine, TransitionDurationsInTimeAndSpeedZero)
{
    struct Case
    {
        float stateSpeed;
        float duration;
        bool fixed;
        // A relative duration is a fraction of the source state's length, so progress is step /
        // state length / duration. At speed 2 the 1 s clip lasts 0.5 s, and 0.1 / 0.5 / 0.5 = 0.4.
        // A fixed duration is in seconds and ignores the state's length.
        float progressAfterOneFrame; // of 0.1 s after the start
    } cases[] = {
        {1, 0, false, 1},      // a zero duration completes at once
        {1, 0.5f, false, 0.2f}, // 0.1 of a 1 s state over 0.5
        {2, 0.5f, false, 0.4f}, // the state lasts 0.5 s
        {1, 0.5f, true, 0.2f},  // 0.1 s over 0.5 s
        {0, 0.5f, false, 0},    // an infinite state never progresses a relative fade
        {0, 0.5f, true, 0.2f},  // but does a fixed one
    };
    for (const Case& c : cases)
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        TransitionDescription t = To("B", {{kConditionIf, "Go"}}, c.duration);
        t.fixedDuration = c.fixed;
        databuild::StateDescription a = State("A", BlendTreeDescription::Leaf(clip), {t});
        a.speed = c.stateSpeed;
        rig.Build(OneMachine({a, State("B", BlendTreeDescription::Leaf(clip))}, {{"Go", kBoolType}}));
        rig.Step(0.1f);
        // A state at speed 0 lasts forever, so its duration is infinite and its normalized time
        // has to remain 0, not turn into a NaN.
        if (c.stateSpeed == 0)
        {
            EXPECT_TRUE(std::isinf(rig.Machine().m_CurrentStateDuration));
            EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStatePreviousTime, 0);
        }
        rig.SetBool("Go", true);
        // This step starts the transition at progress 0; the next one makes the progress that is
        // compared.
        rig.Step(0.1f);
        if (c.duration == 0)
        {
            EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
            // The transition has already completed, so there is no running progress left to
            // measure.
            continue;
        }
        rig.Step(0.1f);
        EXPECT_NEAR(rig.Machine().m_TransitionTime, c.progressAfterOneFrame, 1e-5f)
            << "speed " << c.stateSpeed << " duration " << c.duration << " fixed " << c.fixed;
    }
}

TEST(KinetraStateMachine, AGotoRequestStartsADynamicTransitionThatSearchesNothing)
{
    ControllerRig rig;
    const int32_t clip = rig.AddRampClip(0, 1);
    rig.Build(OneMachine({State("A", BlendTreeDescription::Leaf(clip), {To("B", {{kConditionIf, "Go"}})}),
                          State("B", BlendTreeDescription::Leaf(clip)), State("C", BlendTreeDescription::Leaf(clip))},
                         {{"Go", kBoolType}}));
    rig.Step(0.1f);
    // A reference into the rig's input, so later writes change the same request. It takes effect
    // once m_ActiveGotoState is raised on the machine, and the flag is lowered when the transition
    // starts.
    GotoStateRequest& request = rig.input->m_GotoStateRequests[0];
    // An identifier of no state stays pending.
    request.m_StateID = databuild::AnimationNameID("Nowhere");
    rig.Machine().m_ActiveGotoState = true;
    rig.Step(0.1f);
    EXPECT_FALSE(rig.Machine().m_InTransition);
    EXPECT_TRUE(rig.Machine().m_ActiveGotoState);

    request.m_StateID = databuild::AnimationNameID("C");
    request.m_NormalizedTime = 0.25f;
    request.m_TransitionDuration = 0.5f;
    request.m_FixedDuration = true;
    rig.SetBool("Go", true); // the search is skipped during the goto
    // Unlike a searched transition, a goto makes progress in its first step: 0.1 s over a fixed
    // 0.5 s is 0.2. The target state still stands at the requested 0.25.
    rig.Step(0.1f);
    StateMachineMemory& m = rig.Machine();
    EXPECT_TRUE(m.m_InTransition && m.m_InDynamicTransition);
    EXPECT_FALSE(m.m_ActiveGotoState);
    EXPECT_EQ(m.m_NextStateIndex, 2u);
    EXPECT_NEAR(m.m_NextStatePreviousTime, 0.25f, 1e-5f);
    EXPECT_NEAR(m.m_TransitionTime, 0.2f, 1e-5f);
    // Four more steps take the progress from 0.2 to 1. Ending in C (2) and not B (1) shows that
    // the raised Go did not divert the transition.
    for (int i = 0; i < 4; ++i)
        rig.Step(0.1f);
    EXPECT_EQ(m.m_CurrentStateIndex, 2u);
    EXPECT_FALSE(m.m_InDynamicTransition);
}

TEST(KinetraStateMachine, AMirroredStateStartsHalfACycleLaterAndSpeedFollowsItsParameter)
{
    ControllerRig rig;
    // The clip is 2 s long, so cycles and seconds differ and a mix-up of the two shows in the
    // checks below.
    const int32_t clip = rig.AddRampClip(0, 1, 2.0f);
    databuild::StateDescription a = State("A", BlendTreeDescription::Leaf(clip));
    a.mirrorParameter = "Mirror";
    a.speedParameter = "Rate";
    a.cycleOffset = 0.2f;
    rig.Build(OneMachine({a}, {{"Mirror", kBoolType, 1}, {"Rate", kFloatType, 2}}));
    rig.Step(0.5f);
    // The first root's input 0 is the current slot, whose mixer holds the state's single clip.
    Playable* mixer = rig.roots[0][0]->GetInput(0);
    StateClipFields* f = GetPlainStateMachinePlayables().GetClipFields(mixer->GetInput(0));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->m_Mirror);
    // The state's own offset of 0.2 plus half a cycle for mirroring gives 0.7. The offset is kept
    // apart from the playback time, so m_Time below is 1.0 without it.
    EXPECT_NEAR(f->m_CycleOffset, 0.7f, 1e-5f);
    // Rate 2 over a 2 s clip: half a cycle in 0.5 s, one second of clip.
    EXPECT_NEAR(rig.Machine().m_CurrentStatePreviousTime, 0.5f, 1e-5f);
    EXPECT_NEAR(f->m_Time, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.Machine().m_CurrentStateSpeedModifier, 2);
}

// A leaf whose clip is missing from the table must not shift the weights of
// the leaves after it onto the wrong clips.
TEST(KinetraStateMachine, ALeafWithoutAClipKeepsTheOtherLeavesOnTheirOwnClips)
{
    ControllerRig rig;
    const int32_t low = rig.AddRampClip(10, 10), high = rig.AddRampClip(20, 20);
    rig.Build(OneMachine(
        {State("A", BlendTreeDescription::Blend1d("Speed", {0, 1, 2}, {low, 7 /* no such clip */, high}))},
        {{"Speed", kFloatType, 2}}));
    rig.Step(0.1f);
    // Speed 2 puts the full weight on the third leaf. If the missing second clip closed the gap,
    // this weight would no longer meet the clip of value 20.
    EXPECT_NEAR(rig.Value(), 20, 1e-4f);
    // The other end of the blend, where the leaf before the gap has to play alone.
    rig.SetFloat("Speed", 0);
    rig.Step(0.1f);
    EXPECT_NEAR(rig.Value(), 10, 1e-4f);
}

// Selector chains: entry nodes lead to states through their conditions and
// report the state-machine entry; a chain that leads back to itself, or one
// that reaches no state, does not start the transition.
TEST(KinetraStateMachine, SelectorNodesResolveDestinationsAndBoundTheirChains)
{
    for (int variant = 0; variant < 3; ++variant)
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        databuild::ControllerDescription c = OneMachine(
            {State("A", BlendTreeDescription::Leaf(clip), {To("", {{kConditionIf, "Go"}})}),
             State("B", BlendTreeDescription::Leaf(clip)), State("C", BlendTreeDescription::Leaf(clip))},
            {{"Go", kBoolType}, {"Deep", kBoolType}});
        // Indices from kSelectorBase upwards address selector nodes, so this is the first one. It
        // is set by hand because the empty name passed above resolves to no state.
        c.stateMachines[0].states[0].transitions[0].destinationIndex = kSelectorBase + 0;
        databuild::SelectorDescription entry;
        entry.machine = "Base.Sub";
        TransitionDescription deeper = To("", {{kConditionIf, "Deep"}});
        deeper.destinationIndex = kSelectorBase + 1;
        databuild::SelectorDescription second;
        second.machine = "Base.Sub.Deeper";
        if (variant == 0)
        {
            // Inside a selector, a transition without conditions is taken as a fallback, whereas
            // on a state it would never fire. With Deep set, the first entry leads on to the
            // second node and from there to C, so B is not reached.
            entry.transitions = {deeper, To("B", {})};
            second.transitions = {To("C", {})};
        }
        else if (variant == 1)
        {
            // Back to the first node while Deep holds: a cycle.
            TransitionDescription back = To("", {});
            back.destinationIndex = kSelectorBase + 0;
            entry.transitions = {deeper};
            second.transitions = {back};
        }
        else
            entry.transitions = {deeper}; // reaches nothing when Deep is false
        c.stateMachines[0].selectors = {entry, second};
        rig.Build(c);
        rig.Step(0.1f);
        rig.SetBool("Go", true);
        // False only in the last variant, where the selector's single transition then fails and
        // the chain ends without a state.
        rig.SetBool("Deep", variant != 2);
        rig.Step(0.1f);
        SCOPED_TRACE("variant " + std::to_string(variant));
        if (variant == 0)
        {
            EXPECT_TRUE(rig.Machine().m_InTransition || rig.Machine().m_CurrentStateIndex == 2u);
            EXPECT_EQ(rig.Machine().m_ExitStateIndex, 0u);
            EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 2u); // zero duration: completed
        }
        else
        {
            // An unresolved chain has to leave the machine untouched in A, although the condition
            // on A's own transition holds.
            EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 0u);
            EXPECT_FALSE(rig.Machine().m_InTransition);
        }
    }
}

TEST(KinetraStateMachine, EvaluationModeZeroServesOnlyGotoRequests)
{
    ControllerRig rig;
    const int32_t clip = rig.AddRampClip(0, 1);
    // Go starts out as 1, so the transition could fire from the very first evaluation. That lets
    // the zero step show that no search takes place in it.
    rig.Build(OneMachine({State("A", BlendTreeDescription::Leaf(clip), {To("B", {{kConditionIf, "Go"}})}),
                          State("B", BlendTreeDescription::Leaf(clip))},
                         {{"Go", kBoolType, 1}}));
    rig.Step(0); // a zero step keeps the first evaluation pending
    EXPECT_EQ(rig.memory->m_FirstEval, 0);
    EXPECT_FALSE(rig.Machine().m_InTransition);
    rig.Step(0.1f);
    // The first step with a positive duration both fires the transition and completes it, its
    // duration being 0.
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
}

// Random parameters, triggers and goto requests over a controller whose
// transitions interrupt each other in every way: times stay finite and only
// move forward within a state, and the weights of the layer sum to 1.
TEST(KinetraStateMachine, RandomPlayKeepsTimesMonotoneAndLayerWeightsWhole)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        ControllerRig rig;
        std::vector<int32_t> c;
        // Lengths run from 0.5 s to 1.5 s in steps of 0.25, so blends and fades mix clips of
        // unequal duration.
        for (int i = 0; i < 5; ++i)
            c.push_back(rig.AddRampClip(float(i), float(i + 1), 0.5f + 0.25f * float(i)));
        std::vector<databuild::StateDescription> states;
        const char* names[] = {"S0", "S1", "S2", "S3"};
        for (int s = 0; s < 4; ++s)
        {
            // The first state is a 1D blend, the second a 2D blend and the other two single clips,
            // so different numbers of leaves meet in the cross-fades.
            BlendTreeDescription motion =
                s == 0 ? BlendTreeDescription::Blend1d("X", {0, 0.5f, 1}, {c[0], c[1], c[2]})
                : s == 1 ? BlendTreeDescription::Blend2d(kBlendFreeformCartesian2d, "X", "Y",
                                                         {{0, 0}, {1, 0}, {0, 1}, {-1, -1}}, {c[1], c[2], c[3], c[4]})
                         : BlendTreeDescription::Leaf(c[s]);
            std::vector<TransitionDescription> transitions;
            for (int d = 0; d < 4; ++d)
            {
                if (d == s)
                    continue;
                // Odd destinations wait for the trigger, even ones for X above 0.6. Durations
                // cycle through 0.1, 0.3 and 0.5.
                TransitionDescription t =
                    To(names[d], {{d % 2 ? kConditionIf : kConditionGreater, d % 2 ? "T" : "X", 0.6f}},
                       0.1f + 0.2f * float((s + d) % 3));
                // For two different states s + d runs from 1 to 5, so all five remainders occur, 0
                // included. Ordering and exit times come from the same sum: only the pair of
                // states 1 and 3 adds up to 4 and gets an exit time.
                t.interruptionSource = (s + d) % 5;
                t.orderedInterruption = (s + d) % 2 == 0;
                t.fixedDuration = d == 3;
                t.hasExitTime = (s + d) % 4 == 0;
                t.exitTime = 0.7f;
                t.canTransitionToSelf = true;
                transitions.push_back(t);
            }
            databuild::StateDescription state = State(names[s], motion, transitions);
            // Only the third state follows Rate, which the loop sets between 0 and 2. Values near
            // 0 make that state extremely long, which is where a non-finite time could come from.
            state.speedParameter = s == 2 ? "Rate" : "";
            states.push_back(state);
        }
        databuild::ControllerDescription description = OneMachine(
            states, {{"X", kFloatType}, {"Y", kFloatType}, {"T", kTriggerType}, {"Rate", kFloatType, 1}});
        TransitionDescription any = To("S3", {{kConditionIf, "T"}, {kConditionLess, "Y", 0.2f}}, 0.3f);
        any.interruptionSource = kInterruptionDestination;
        description.stateMachines[0].anyStateTransitions = {any};
        rig.Build(description);

        // A fixed seed makes a failure repeatable with the same standard library. The generator's
        // sequence is standardised, but the distribution's is not, so another library may play a
        // different run.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0, 1);
        StateMachineMemory& m = rig.Machine();
        uint32_t lastCurrent = m.m_CurrentStateIndex, lastNext = kNoState;
        // Starting below any normalized time lets the first comparison pass.
        float lastTime = -1, lastNextTime = -1;
        for (int frame = 0; frame < 600; ++frame)
        {
            if (unit(rng) < 0.2f)
                rig.SetFloat("X", unit(rng));
            if (unit(rng) < 0.2f)
                rig.SetFloat("Y", unit(rng));
            if (unit(rng) < 0.1f)
                rig.SetBool("T", true);
            if (unit(rng) < 0.05f)
                rig.SetFloat("Rate", unit(rng) * 2);
            if (unit(rng) < 0.02f)
            {
                GotoStateRequest& g = rig.input->m_GotoStateRequests[0];
                // Scaling by 3.99 before truncation gives 0 to 3, so the name lookup stays in
                // range even if the distribution returned exactly 1.
                g.m_StateID = databuild::AnimationNameID(names[int(unit(rng) * 3.99f)]);
                g.m_NormalizedTime = unit(rng);
                g.m_TransitionDuration = unit(rng) * 0.5f;
                // The request object is reused, so each field is written again; this one starts
                // the fade from its beginning.
                g.m_TransitionTime = 0;
                g.m_FixedDuration = unit(rng) < 0.5f;
                m.m_ActiveGotoState = true;
            }
            // Has to be read before the step. Compared with the value after it, it tells whether a
            // transition has just completed.
            const bool wasInTransition = m.m_InTransition;
            rig.Step(unit(rng) * 0.1f);
            SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(frame));
            ASSERT_TRUE(std::isfinite(m.m_CurrentStatePreviousTime));
            ASSERT_TRUE(std::isfinite(m.m_TransitionTime));
            if (m.m_InTransition)
            {
                ASSERT_TRUE(std::isfinite(m.m_NextStatePreviousTime));
            }
            ASSERT_LT(m.m_CurrentStateIndex, 4u);
            // Within one state (no completed transition), time only moves on.
            const bool completed = wasInTransition && !m.m_InTransition;
            // A transition may lead back to the same state, where the index is unchanged but the
            // time restarts. Frames that complete one are therefore exempt.
            if (m.m_CurrentStateIndex == lastCurrent && !completed)
            {
                ASSERT_GE(m.m_CurrentStatePreviousTime, lastTime - 1e-6f);
            }
            // The same for the next state while one transition runs on.
            if (m.m_InTransition && wasInTransition && m.m_NextStateIndex == lastNext &&
                !rig.Output().m_Interrupted)
            {
                // An interruption can pick the same next state again and restart its time, which
                // is why interrupted frames are left out of this check.
                ASSERT_GE(m.m_NextStatePreviousTime, lastNextTime - 1e-6f);
            }
            lastCurrent = m.m_CurrentStateIndex;
            lastTime = m.m_CurrentStatePreviousTime;
            lastNext = m.m_NextStateIndex;
            lastNextTime = m.m_NextStatePreviousTime;
            Playable* root = rig.roots[0][0];
            const float w0 = root->GetInputWeight(0), w1 = root->GetInputWeight(1);
            // Each port's weight is multiplied by the weight inside its slot. Port 1 may be empty
            // while no next state has been set up, so it is tested before use.
            float total = w0 * ControllerRig::SlotWeight(root->GetInput(0));
            if (root->GetInput(1))
                total += w1 * ControllerRig::SlotWeight(root->GetInput(1));
            // A sum below 1 would let the pose sink towards nothing during a fade, and one above 1
            // would exaggerate it.
            ASSERT_NEAR(total, 1.0f, 1e-4f) << "ports " << w0 << " " << w1;
            ASSERT_TRUE(std::isfinite(rig.Value()));
        }
    }
}

// Motion sets: a synced layer's set without motion in the next state fades
// its auto weight out with the cross-fade; a state with no motion that
// writes no defaults holds its pose instead.
TEST(KinetraStateMachine, AMotionSetWithoutMotionFadesItsLayerWithTheCrossFade)
{
    ControllerRig rig;
    const int32_t clip = rig.AddRampClip(0, 1);
    databuild::StateDescription a = State("A", BlendTreeDescription::Leaf(clip), {To("B", {{kConditionIf, "Go"}}, 0.5f)});
    // Each entry pushed onto motions belongs to the next motion set. A has a clip in both sets,
    // while B has one in set 0 and nothing in set 1.
    a.motions.push_back(BlendTreeDescription::Leaf(clip));
    databuild::StateDescription b = State("B", BlendTreeDescription::Leaf(clip));
    b.motions.push_back(BlendTreeDescription::None());
    databuild::StateDescription held = State("Held", BlendTreeDescription::None());
    held.motions.push_back(BlendTreeDescription::None());
    held.writeDefaultValues = false;
    databuild::ControllerDescription c = OneMachine({a, b, held}, {{"Go", kBoolType}});
    c.stateMachines[0].motionSetCount = 2;
    // The second layer shares state machine 0 but plays motion set 1, with a weight of 0.5.
    c.layers.push_back({"Synced", 0, 1, 0.5f});
    rig.Build(c);
    rig.Step(0.1f);
    EXPECT_FLOAT_EQ(rig.layerWeights[1], 0.5f);
    rig.SetBool("Go", true);
    rig.Step(0.1f); // starts at progress 0
    rig.Step(0.1f); // 0.1 of a 1 s state over 0.5: 0.2
    const float progress = rig.Machine().m_TransitionTime;
    ASSERT_NEAR(progress, 0.2f, 1e-5f);
    // In set 1, A counts as 1 and B as 0, so the cross-fade gives 0.8 * 1 + 0.2 * 0 = 0.8. The
    // layer's own 0.5 then scales it to 0.4.
    EXPECT_NEAR(rig.Machine().m_MotionSetAutoWeightArray[1], 1 - progress, 1e-5f);
    EXPECT_NEAR(rig.layerWeights[1], 0.5f * (1 - progress), 1e-5f);
    // Set 1's root keeps playing the current slot alone.
    EXPECT_FLOAT_EQ(rig.roots[0][1]->GetInputWeight(0), 1);
    // The fade of this set is already in the layer weight. Fading the ports as well would apply it
    // twice.
    EXPECT_FLOAT_EQ(rig.roots[0][1]->GetInputWeight(1), 0);
    // Four steps take the progress from 0.2 to 1; the fifth shows that the layer stays at 0 once B
    // is the current state.
    for (int i = 0; i < 5; ++i)
        rig.Step(0.1f);
    EXPECT_EQ(rig.Machine().m_CurrentStateIndex, 1u);
    EXPECT_FLOAT_EQ(rig.layerWeights[1], 0);

    // The held state's mixer holds a frozen pose, so its slot has motion.
    GotoStateRequest& request = rig.input->m_GotoStateRequests[0];
    request.m_StateID = databuild::AnimationNameID("Held");
    rig.Machine().m_ActiveGotoState = true;
    rig.Step(0.1f);
    // Input 1 is the next slot, which the goto has just filled with Held.
    Playable* mixer = rig.roots[0][0]->GetInput(1);
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->GetInputCount(), 1u);
    EXPECT_NE(dynamic_cast<StatePosePlayable*>(mixer->GetInput(0)), nullptr);
    EXPECT_EQ(CountSlotMotions(rig.Output(), rig.Machine(), 0, false), 1u);
}

TEST(KinetraStateMachine, ClipOverridesReplaceClipsWhoseReplacementStillExists)
{
    // An override is matched by the instance identifier of the clip it replaces. With a null
    // replacement the state has to fall back to its own clip (1) and not play nothing.
    for (bool replacementExists : {true, false})
    {
        ControllerRig rig;
        const int32_t own = rig.AddRampClip(1, 1), other = rig.AddRampClip(7, 7);
        StateMachineClipOverride pair;
        pair.m_OriginalInstanceID = rig.clips[own].m_InstanceID;
        pair.m_Replacement = replacementExists ? &rig.clips[other] : nullptr;
        StateMachineClipOverrides overrides{&pair, 1};
        rig.context.m_ClipOverrides = &overrides;
        rig.Build(OneMachine({State("A", BlendTreeDescription::Leaf(own))}, {}));
        rig.Step(0.1f);
        EXPECT_NEAR(rig.Value(), replacementExists ? 7.0f : 1.0f, 1e-5f);
    }
}

namespace
{
// A sender whose one behaviour records the state-machine messages and may
// destroy the controller from its callback.
class RecordingScripts final : public IStateMachineBehaviourScripts, public IStateMachineBehaviourSender
{
public:
    bool valid = true;
    bool invalidateOnCall = false;
    std::vector<std::pair<std::string, int32_t>> calls; // method, path identifier
    int32_t reference = 5;
    StateMachineBehaviourVectorDescription description;

    // The object is its own behaviour handle, so any reference resolves and one object can play
    // both the sender and the scripting side.
    void* ResolveEnabledBehaviour(int32_t) override { return this; }
    // Two parameters, whatever the method: the animator and the path identifier, without the
    // playable.
    int32_t FindMethod(void*, const char*) override { return 2; }
    bool Invoke(void*, const char* method, const void* const* arguments, int32_t) override
    {
        // The second argument is a pointer to the path identifier. Its value is copied during the
        // call, so the record does not depend on the sender's storage afterwards.
        calls.push_back({method, *static_cast<const int32_t*>(arguments[1])});
        if (invalidateOnCall)
            valid = false;
        return true;
    }
    bool IsValid() const override { return valid; }
    bool IsSecondaryQuery() const override { return false; }
    const int32_t* GetBehaviours(uint32_t& count) const override
    {
        count = 1;
        return &reference;
    }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override { return &description; }
};
} // namespace

// Passing an entry node reports the sub-machine's entry to its behaviours; a
// callback that destroys the controller stops the evaluation where it is and
// skips the state machines after it.
TEST(KinetraStateMachine, SelectorNodesSendStateMachineMessagesAndAnInvalidSenderStopsTheStep)
{
    for (bool invalidate : {false, true})
    {
        ControllerRig rig;
        const int32_t clip = rig.AddRampClip(0, 1);
        databuild::ControllerDescription c = OneMachine(
            {State("A", BlendTreeDescription::Leaf(clip), {To("", {{kConditionIf, "Go"}})}),
             State("B", BlendTreeDescription::Leaf(clip))},
            {{"Go", kTriggerType}});
        c.stateMachines[0].states[0].transitions[0].destinationIndex = kSelectorBase;
        databuild::SelectorDescription entry;
        entry.machine = "Base.Sub";
        entry.transitions = {To("B", {})};
        c.stateMachines[0].selectors = {entry};
        // Copied after the selector was added, so both machines would go from A through the same
        // entry node to B when the trigger is set.
        databuild::StateMachineDescription second = c.stateMachines[0];
        second.name = "Second";
        c.stateMachines.push_back(second);
        c.layers.push_back({"Second", 1});
        RecordingScripts scripts;
        StateMachineBehaviourRange range;
        // The range is keyed by the path of the sub-machine, the same name the selector carries,
        // and not by that of a state. Its single index 0 leads to the one reference the sender
        // offers.
        range.first.m_StateID = databuild::AnimationNameID("Base.Sub");
        range.second.m_Count = 1;
        scripts.description.m_StateMachineBehaviourRanges.push_back(range);
        scripts.description.m_StateMachineBehaviourIndices.push_back(0);
        scripts.invalidateOnCall = invalidate;
        StateMachineBehaviourSenderRecord record;
        record.m_Sender = &scripts;
        record.m_Scripts = &scripts;
        rig.context.m_MessageSender = &record;
        rig.Build(c);
        rig.Step(0.1f);
        rig.SetBool("Go", true);
        rig.Step(0.1f);
        SCOPED_TRACE(invalidate ? "invalidated" : "valid");
        // The valid run may deliver more than one entry, as two machines pass the node; an exact
        // count is asserted for the invalidated run.
        ASSERT_GE(scripts.calls.size(), 1u);
        EXPECT_EQ(scripts.calls[0].first, "OnStateMachineEnter");
        // The identifier travels as a signed 32-bit number. The cast back to unsigned keeps the
        // comparison right for values above the signed range.
        EXPECT_EQ(uint32_t(scripts.calls[0].second), databuild::AnimationNameID("Base.Sub"));
        if (!invalidate)
        {
            EXPECT_EQ(rig.Machine(0).m_CurrentStateIndex, 1u);
            EXPECT_EQ(rig.Machine(1).m_CurrentStateIndex, 1u);
            EXPECT_EQ(rig.Machine(0).m_TransitionType, 1u | 2u);
            // With both machines finished, the trigger that their transitions used has been reset.
            EXPECT_FALSE(rig.GetBool("Go"));
        }
        else
        {
            // Stopped right after the send, the memory as it was reached
            // (the transition begun, never filled in), and the second
            // machine never ran this step.
            EXPECT_EQ(scripts.calls.size(), 1u);
            EXPECT_EQ(rig.Machine(0).m_TransitionIndex, kNoState);
            EXPECT_EQ(rig.Machine(0).m_CurrentStateIndex, 0u);
            // The 0.1 comes from the first step alone; had the second machine run again, it would
            // stand elsewhere.
            EXPECT_FLOAT_EQ(rig.Machine(1).m_CurrentStatePreviousTime, 0.1f);
        }
    }
}
