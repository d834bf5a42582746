/*
 * Runs a controller's state machines for one step. EvaluateControllerStateMachines feeds each
 * machine its layers' weights and requests, and EvaluateStateMachine advances the current state,
 * starts or continues a transition and weighs the two slots. Each motion set has a root playable
 * whose input 0 holds the current state's mixer and input 1 the next one's; the mixers' inputs
 * follow the leaves of the state's blend tree. A goto request doubles as the channel by which a
 * starting transition hands its start time to the next state. Script messages can invalidate the
 * controller midway, so callers check for that before going on.
 */
#include "Runtime/animation/kinetra/StateMachine.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include <cmath>
#include <limits>
#include <new>
#include <typeinfo>

namespace kinetra
{
namespace
{
// The duration of a state whose speed is 0. Dividing an offset in seconds by it gives 0, which the
// time steps rely on.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The plain playables, made in place on the allocator's memory.
class PlainPlayables final : public StateMachinePlayables
{
public:
    // Returns null when the allocator does. The object is built in place, so DestroySubtree has to
    // run the destructor and release the memory as two steps.
    template <class T>
    static Playable* Make(memory::Allocator& allocator)
    {
        void* p = allocator.Allocate(sizeof(T), alignof(T));
        return p ? new (p) T() : nullptr;
    }
    Playable* CreateMixer(memory::Allocator& allocator) override { return Make<StateMixerPlayable>(allocator); }
    Playable* CreateClip(const StateMachineClip& clip, memory::Allocator& allocator) override
    {
        Playable* p = Make<StateClipPlayable>(allocator);
        // The clip is kept by address, so it has to outlive the playable.
        if (p)
            static_cast<StateClipPlayable*>(p)->m_Fields.m_Clip = &clip;
        return p;
    }
    Playable* CreatePose(memory::Allocator& allocator) override { return Make<StatePosePlayable>(allocator); }
    StateClipFields* GetClipFields(Playable* playable) override
    {
        // Exact type only: nothing derives from the plain clip playable, and
        // this runs for every clip input of every slot each frame.
        if (playable == nullptr || typeid(*playable) != typeid(StateClipPlayable))
            return nullptr;
        return &static_cast<StateClipPlayable*>(playable)->m_Fields;
    }
    void DestroySubtree(Playable* root, memory::Allocator& allocator) override
    {
        if (!IsRealPlayable(root))
            return;
        // Inputs go first, while the root can still list them. The root is not detached from its
        // own parent here; DestroyPort does that beforehand.
        for (uint32_t i = 0; i < root->GetInputCount(); ++i)
            DestroySubtree(root->GetInput(i), allocator);
        root->~Playable();
        allocator.Deallocate(root);
    }
};

StateMachinePlayables& Playables(const StateMachineInput& input)
{
    return input.m_Playables ? *input.m_Playables : GetPlainStateMachinePlayables();
}

// The value of a parameter of a type, or false when missing.
const ValueConstant* FindParameter(const ValueArrayConstant* description, uint32_t id)
{
    // The result points into the description. A value's m_Index is its place among the values of
    // its own type, not its place in m_ValueArray, which is why the readers check it against the
    // count of that type.
    const uint32_t i = FindValueIndex(description, id);
    return i == kNoValueIndex ? nullptr : &description->m_ValueArray[i];
}

// Id 0 stands for no parameter. On failure value is left untouched, so callers can keep the
// constant of the state. Integers are not converted; the type has to be float.
bool ReadFloat(const ValueArrayConstant* description, const ValueArray& values, uint32_t id, float& value)
{
    if (id == 0)
        return false;
    const ValueConstant* c = FindParameter(description, id);
    if (c == nullptr || c->m_Type != kFloatType || c->m_Index >= values.m_FloatCount)
        return false;
    value = values.m_FloatValues[c->m_Index];
    return true;
}

// Accepts triggers as well as bools, since both live in m_BoolValues.
bool ReadBool(const ValueArrayConstant* description, const ValueArray& values, uint32_t id, bool& value)
{
    if (id == 0)
        return false;
    const ValueConstant* c = FindParameter(description, id);
    if (c == nullptr || (c->m_Type != kBoolType && c->m_Type != kTriggerType) || c->m_Index >= values.m_BoolCount)
        return false;
    value = values.m_BoolValues[c->m_Index];
    return true;
}

// An empty list holds. That differs from EvaluateTransition, where a transition with neither
// conditions nor an exit time does not fire.
bool ConditionsHold(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions,
                    const ValueArrayConstant* description, const ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!EvaluateCondition(*conditions[i], description, values))
            return false;
    return true;
}

// Only marks the triggers. EvaluateControllerStateMachines clears their values after all machines
// have run, so a second machine can still react to the same trigger in this step. Just conditions
// of the kConditionIf mode count, as the others did not need the trigger to be set.
void ConsumeTriggers(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions,
                     const ValueArrayConstant* description, StateMachineWorkspace& workspace)
{
    if (workspace.m_TriggerConsumed == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& c = *conditions[i];
        if (c.m_ConditionMode != kConditionIf)
            continue;
        const ValueConstant* p = FindParameter(description, c.m_EventID);
        if (p && p->m_Type == kTriggerType && p->m_Index < workspace.m_TriggerCount)
            workspace.m_TriggerConsumed[p->m_Index] = 1;
    }
}

// The workspace's own request steps in when the input carries none, because transitions need
// somewhere to leave the start time of the next state.
GotoStateRequest& Goto(const StateMachineInput& input, StateMachineWorkspace& workspace)
{
    return input.m_GotoStateRequest ? *input.m_GotoStateRequest : workspace.m_LocalGoto;
}

bool Invalidated(const StateMachineInput& input)
{
    return IsControllerInvalidated(input.m_MessageSender);
}

Playable* SlotRoot(const StateMachineOutput& output, uint32_t motionSet)
{
    return output.m_SlotRoots ? output.m_SlotRoots[motionSet] : nullptr;
}

// Null covers a missing array, a missing root and an empty input alike.
Playable* SlotAt(const StateMachineOutput& output, uint32_t motionSet, bool current)
{
    Playable* root = SlotRoot(output, motionSet);
    return root ? root->GetInput(current ? 0 : 1) : nullptr;
}

void DestroyPort(const StateMachineInput& input, Playable* root, int32_t port)
{
    Playable* subtree = root->GetInput(uint32_t(port));
    if (subtree == nullptr)
        return;
    // The subtree is disconnected before it is destroyed, so the root is not left pointing at
    // released memory.
    DisconnectPlayableInput(root, port);
    Playables(input).DestroySubtree(subtree, *input.m_PlayableAllocator);
}

// Evaluates the state's blend trees into its slot's mixers and clip fields;
// answers the state's motion length.
float EvaluateStateMotions(const StateConstant& state, StateMachineOutput& output, StateMachineWorkspace& workspace,
                           const StateMachineInput& input, uint32_t motionSetCount, bool current)
{
    const ValueArray& values = *input.m_Values;
    bool mirror = state.m_Mirror;
    bool mirrorParam = false;
    // A readable parameter replaces the state's own flag; a missing one or one of another type
    // leaves the flag in force. The cycle offset below follows the same rule.
    if (state.m_MirrorParamID != 0 && ReadBool(workspace.m_Description, values, state.m_MirrorParamID, mirrorParam))
        mirror = mirrorParam;
    float cycleOffset = state.m_CycleOffset;
    float cycleParam = 0;
    if (ReadFloat(workspace.m_Description, values, state.m_CycleOffsetParamID, cycleParam))
        cycleOffset = cycleParam;
    cycleOffset = cycleOffset < 0 ? 0 : (cycleOffset > 1 ? 1 : cycleOffset);
    // A mirrored state is shifted by half a cycle.
    const float mirrorOffset = mirror ? 0.5f : 0.0f;
    StateMachinePlayables& playables = Playables(input);
    static const StateMachineClipTable kNoClips;
    const StateMachineClipTable& clips = input.m_Clips ? *input.m_Clips : kNoClips;
    float length = 0;
    for (uint32_t i = 0; i < motionSetCount && i < workspace.m_MotionSetCount; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr)
            continue;
        // Weights are cleared first because the tree output lists leaves only up to the first
        // kNoClip. A leaf that dropped out since the last step would otherwise keep its old
        // weight.
        Playable* mixer = SlotAt(output, i, current);
        if (mixer)
            for (uint32_t j = 0; j < mixer->GetInputCount(); ++j)
                mixer->SetInputWeight(int32_t(j), 0);
        BlendTreeInput& treeInput = *workspace.m_BlendTreeInputs[i];
        BlendTreeOutput& treeOutput = *workspace.m_BlendTreeOutputs[i];
        treeInput.m_Description = workspace.m_Description;
        treeInput.m_Values = input.m_Values;
        // Runs even when there is no mixer, since the tree's duration still counts toward the
        // state's length.
        EvaluateBlendTree(*tree, treeInput, treeOutput, *workspace.m_BlendTreeWorkspace, clips);
        for (uint32_t k = 0; k < treeOutput.m_Capacity; ++k)
        {
            const BlendTreeLeafOutput& leaf = treeOutput.m_Leaves[k];
            if (leaf.m_ClipIndex == kNoClip)
                break;
            if (mixer == nullptr)
                continue;
            mixer->SetInputWeight(int32_t(leaf.m_LeafIndex), leaf.m_Weight);
            // The leaf index is also the mixer's input number, which BuildStateMixer ensures by
            // giving every leaf an input.
            StateClipFields* fields = playables.GetClipFields(mixer->GetInput(leaf.m_LeafIndex));
            if (fields == nullptr)
                continue;
            fields->m_Speed = state.m_Speed * leaf.m_TimeScale;
            // Two mirrors cancel: a mirrored leaf in a mirrored state plays unmirrored.
            fields->m_Mirror = mirror != leaf.m_Mirror;
            fields->m_CycleOffset = cycleOffset + leaf.m_CycleOffset + mirrorOffset;
            fields->m_NameID = state.m_NameID;
            fields->m_PathID = state.m_PathID;
            fields->m_FullPathID = state.m_FullPathID;
            fields->m_TagID = state.m_TagID;
            fields->m_Loop = state.m_Loop;
        }
        // A higher motion set covers the ones below it by its weight, and sets without a blend
        // tree are passed over. With weights 1 and 0.25 and durations of 2 s and 4 s, set 0 keeps
        // 0.75 and adds 1.5 s, set 1 adds 1 s, and the state lasts 2.5 s.
        float c = 1;
        for (uint32_t k = motionSetCount; k-- > i + 1;)
            if (GetStateBlendTree(state, k) != nullptr)
                c -= c * input.m_MotionSetWeights[k];
        length += c * input.m_MotionSetWeights[i] * treeOutput.m_Duration;
    }
    return length;
}

// Advances the current or the next state's time and its clips.
void AdvanceState(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                  StateMachineMemory& memory, StateMachineWorkspace& workspace, bool current, bool dynamicStart)
{
    const uint32_t index = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (index >= constant.m_StateConstantCount)
        return;
    const StateConstant& state = *constant.m_StateConstantArray[index];
    const uint32_t sets = memory.m_MotionSetCount;
    float length = EvaluateStateMotions(state, output, workspace, input, sets, current);
    // A state without any motion length counts as one second long, which keeps the divisions below
    // defined.
    if (length == 0)
        length = 1;
    float modifier = 1;
    float parameter = 0;
    if (ReadFloat(workspace.m_Description, *input.m_Values, state.m_SpeedParamID, parameter))
        modifier = parameter;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;
    // The magnitude of the state's speed is used, so a negative m_Speed does not turn the state's
    // time around. The sign reaches the clips separately, through their m_Speed field.
    const float speed = modifier * std::fabs(state.m_Speed) * input.m_Speed;
    const float duration = speed == 0 ? kInfinity : length / std::fabs(speed);
    (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    // The step in state lengths: at speed 1, 0.02 s in a state of 2 s is 0.01.
    const float delta = speed * input.m_DeltaTime / length;
    float& previous = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    GotoStateRequest& request = Goto(input, workspace);
    float time = previous + delta;
    const float offset = request.m_TimeOffset / duration; // 0 over an infinite duration
    // With state id 0 the request is a jump inside the state being advanced, and the normal step
    // is dropped for it. EvaluateTransitionList leaves such a request to place the next state. The
    // flag and the offset are cleared here so that the jump happens once; a request with another
    // id waits for StartGotoTransition.
    if (memory.m_ActiveGotoState && request.m_StateID == 0)
    {
        time = request.m_NormalizedTime + offset;
        memory.m_ActiveGotoState = false;
        request.m_TimeOffset = 0;
    }
    else if (dynamicStart)
    {
        // StartGotoTransition has already put the wanted start into m_NextStatePreviousTime, so
        // only the offset is added.
        time = memory.m_NextStatePreviousTime + offset;
        request.m_TimeOffset = 0;
    }
    previous = time;
    uint32_t& messages = current ? output.m_CurrentStateMessages : output.m_NextStateMessages;
    // Enter messages set when the transition started are kept, because an update is filled in just
    // where nothing was set.
    if (messages == kNoMessage)
        messages = input.m_EvaluationMode == 1 ? kEnterMessages : kUpdateMessages;

    StateMachinePlayables& playables = Playables(input);
    for (uint32_t i = 0; i < sets; ++i)
    {
        Playable* mixer = SlotAt(output, i, current);
        if (mixer == nullptr)
            continue;
        for (uint32_t j = 0; j < mixer->GetInputCount(); ++j)
        {
            StateClipFields* fields = playables.GetClipFields(mixer->GetInput(j));
            if (fields == nullptr)
                continue;
            const float weight = mixer->GetInputWeight(int32_t(j));
            if (fields->m_MessageFlags == kNoMessage && weight > 0)
                fields->m_MessageFlags = input.m_EvaluationMode == 1 ? kEnterMessages : kUpdateMessages;
            const float clipLength = ClipLength(fields->m_Clip);
            // The state's normalised time is scaled to each clip's own length, so clips of
            // different lengths stay in step. The conversion to double comes before the product,
            // which spares it the rounding of a float multiplication.
            fields->m_Time = double(time) * clipLength;
            // Derived from time - delta, not from the old time. After a jump the clips thus see an
            // ordinary step leading to the new place instead of a movement across the whole jump.
            fields->m_PreviousTime = double(time - delta) * clipLength;
            // A pointer is stored, so the memory has to stay in place as long as the clips may
            // read it.
            fields->m_Memory = &memory;
            fields->m_WriteDefaultValues = state.m_WriteDefaultValues;
            fields->m_NormalizedTime = time;
            fields->m_Duration = duration;
            fields->m_StateSpeed = state.m_Speed;
            fields->m_SpeedModifier = modifier;
        }
    }
}

// One list to search. The source is the state that owns the list, or kNoState for the any-state
// list, and together with a position in the list it identifies the transition later.
struct ListSearch
{
    const OffsetPtr<OffsetPtr<TransitionConstant>>* list = nullptr;
    uint32_t count = 0;
    uint32_t source = kNoState;
    TransitionWindow window;
};

// Starts the first transition of the list that fires.
bool EvaluateTransitionList(const ListSearch& search, const StateMachineConstant& constant,
                            const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                            StateMachineWorkspace& workspace, TransitionResult& started)
{
    const ValueArrayConstant* description = workspace.m_Description;
    const ValueArray& values = *input.m_Values;
    for (uint32_t i = 0; i < search.count; ++i)
    {
        const TransitionConstant& t = *(*search.list)[i];
        TransitionResult result;
        EvaluateTransition(t, search.window, result, description, values);
        if (!result.m_Fire)
            continue;
        // Outside a transition, one that leads back to the current state is passed over unless it
        // allows that. The test looks at the raw destination, so a selector that resolves to the
        // current state is not caught by it.
        if (!t.m_CanTransitionToSelf && !memory.m_InTransition && t.m_DestinationState == memory.m_CurrentStateIndex)
            continue;
        // Saved because the flags must already say "in transition" while ResolveDestination sends
        // its messages and adds its type bits. They are put back when no destination is found.
        const bool wasInterrupted = memory.m_InInterruptedTransition, wasIn = memory.m_InTransition;
        const uint32_t oldType = memory.m_TransitionType;
        memory.m_InInterruptedTransition = memory.m_InTransition;
        memory.m_InTransition = true;
        memory.m_TransitionType = 1;
        const uint32_t next =
            ResolveDestination(constant, description, values, t.m_DestinationState, input, memory, workspace);
        // Comes before any further write to the memory. The caller tests for invalidation again,
        // since false by itself also means that nothing fired.
        if (Invalidated(input))
            return false;
        if (next == kNoState)
        {
            // Nowhere to go: the transition does not start.
            memory.m_InInterruptedTransition = wasInterrupted;
            memory.m_InTransition = wasIn;
            memory.m_TransitionType = oldType;
            continue;
        }
        // The transition's own triggers are marked only now that it is certain to start.
        ConsumeTriggers(t.m_ConditionConstantCount, t.m_ConditionConstantArray, description, workspace);
        memory.m_NextStateIndex = next;
        // List position and source state are what GetTransitionConstant needs to find the running
        // transition again in later steps.
        memory.m_TransitionIndex = i;
        memory.m_TransitionSourceStateIndex = search.source;
        memory.m_TransitionDuration = t.m_TransitionDuration;
        memory.m_TransitionOffset = t.m_TransitionOffset;
        memory.m_TransitionTime = 0;
        memory.m_TransitionStartTime = t.m_HasExitTime ? t.m_ExitTime : search.window.m_Current;
        // State id 0 together with the active flag makes the following AdvanceState for the next
        // state begin at the transition offset.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = t.m_HasFixedDuration;
        GotoStateRequest& request = Goto(input, workspace);
        request.m_StateID = 0;
        request.m_NormalizedTime = t.m_TransitionOffset;
        // The overshoot is a fraction of the current state and is turned into seconds: 0.05 of a 2
        // s state is 0.1 s. AdvanceState divides that by the next state's duration, so a 4 s state
        // starts 0.025 further on. An infinite duration is replaced by 0, as it would spoil the
        // product.
        request.m_TimeOffset =
            std::isinf(memory.m_CurrentStateDuration) ? 0 : result.m_Overshoot * memory.m_CurrentStateDuration;
        output.m_NextStateMessages = kEnterMessages;
        started = result;
        return true;
    }
    return false;
}

// Motion set 0 stands for all sets here.
bool HasSlot(const StateMachineOutput& output, bool current)
{
    return SlotAt(output, 0, current) != nullptr;
}
} // namespace

StateMachinePlayables& GetPlainStateMachinePlayables()
{
    static PlainPlayables playables;
    return playables;
}

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* description,
                       const ValueArray& values)
{
    // A missing parameter fails the condition in all modes, kConditionIfNot included.
    const ValueConstant* p = FindParameter(description, condition.m_EventID);
    if (p == nullptr)
        return false;
    const uint32_t mode = condition.m_ConditionMode;
    const uint32_t type = p->m_Type;
    if (type == kBoolType || type == kTriggerType)
    {
        if (p->m_Index >= values.m_BoolCount)
            return false;
        const bool v = values.m_BoolValues[p->m_Index];
        if (mode == kConditionIf)
            return v;
        if (mode == kConditionIfNot)
            return !v;
        return false;
    }
    float v = 0;
    if (type == kFloatType)
    {
        if (p->m_Index >= values.m_FloatCount)
            return false;
        v = values.m_FloatValues[p->m_Index];
    }
    else if (type == kIntType)
    {
        if (p->m_Index >= values.m_IntCount)
            return false;
        // Integers are compared as floats, which represent each whole number up to 16777216
        // exactly.
        v = float(values.m_IntValues[p->m_Index]);
    }
    else
        return false;
    switch (mode)
    {
    case kConditionGreater: return v > condition.m_EventThreshold;
    case kConditionLess: return v < condition.m_EventThreshold;
    // Equality is offered for integers alone; a float parameter fails both equality modes.
    case kConditionEquals: return type == kIntType && v == condition.m_EventThreshold;
    case kConditionNotEqual: return type == kIntType && v != condition.m_EventThreshold;
    default: return false;
    }
}

void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result,
                        const ValueArrayConstant* description, const ValueArray& values)
{
    // Without an exit time the transition needs at least one condition, and all of them must hold.
    // With one, the time test below decides first and the conditions can then only prevent the
    // firing.
    result.m_Fire = transition.m_ConditionConstantCount > 0;
    result.m_Overshoot = 0;
    const float c = window.m_Current, p = window.m_Previous;
    if (transition.m_HasExitTime)
    {
        result.m_Fire = false;
        const float e = transition.m_ExitTime;
        if (e <= 1)
        {
            // An exit time up to 1 recurs in each cycle, so just the fractions count. When the
            // step wraps, both ends are also seen from the neighbouring cycle. From 0.95 to 1.1
            // the fractions are 0.95 and 0.1: exit time 0.05 lies between -0.05 and 0.1 with
            // overshoot 0.05, and exit time 1 lies between 0.95 and 1.1 with overshoot 0.1.
            const float pf = p - std::trunc(p), cf = c - std::trunc(c);
            float pf2 = pf, cf2 = cf;
            if (pf > cf)
            {
                pf2 = pf - 1;
                cf2 = cf + 1;
            }
            if (pf2 < e && e <= cf)
                result.m_Overshoot = cf - e;
            else if (pf < e && e <= cf2)
                result.m_Overshoot = cf2 - e;
            else
                return;
        }
        else
        {
            // Beyond 1 the exit time is absolute: 2.5 fires in the step that passes two and a half
            // cycles. The interval excludes the previous time and includes the current one, so
            // adjoining steps do not both match.
            if (!(p < e && e <= c))
                return;
            result.m_Overshoot = c - e;
        }
        result.m_Fire = true;
        // With no conditions, reaching the exit time is enough.
        if (transition.m_ConditionConstantCount == 0)
            return;
    }
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        result.m_Fire = EvaluateCondition(*transition.m_ConditionConstantArray[i], description, values);
        if (!result.m_Fire)
            return;
    }
}

uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* description,
                            const ValueArray& values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // A chain of selector nodes whose conditions hold can lead back to a
    // node already passed; it is given up after as many hops as there are
    // nodes.
    for (uint32_t hops = 0; hops <= constant.m_SelectorStateConstantCount; ++hops)
    {
        // Tested at the start of each hop, so an empty destination ends the chain without touching
        // a node.
        if (Invalidated(input) || destination == kNoState)
            return kNoState;
        // Values below kSelectorBase are state indices; from there on they number the selector
        // nodes.
        if (destination < kSelectorBase)
            return destination < constant.m_StateConstantCount ? destination : kNoState;
        const uint32_t selector = destination - kSelectorBase;
        if (selector >= constant.m_SelectorStateConstantCount)
            return kNoState;
        const SelectorStateConstant& node = *constant.m_SelectorStateConstantArray[selector];
        // Bits are added to the type 1 set by the caller: passing an entry node gives 3, passing
        // entry and exit nodes 7.
        memory.m_TransitionType |= node.m_IsEntry ? 2u : 4u;
        if (input.m_MessageSender)
        {
            // Runs script code, which may invalidate the controller; the check right after it
            // stops the search before anything else is evaluated.
            SendStateMachineMessage(*input.m_MessageSender, node.m_FullPathID, input.m_LayerIndex,
                                    node.m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit);
            if (Invalidated(input))
                return kNoState;
        }
        bool found = false;
        for (uint32_t k = 0; k < node.m_TransitionConstantCount; ++k)
        {
            // The first transition that holds decides, so their order is a priority. Its triggers
            // are marked at once, hop by hop.
            const SelectorTransitionConstant& t = *node.m_TransitionConstantArray[k];
            if (!ConditionsHold(t.m_ConditionConstantCount, t.m_ConditionConstantArray, description, values))
                continue;
            ConsumeTriggers(t.m_ConditionConstantCount, t.m_ConditionConstantArray, description, workspace);
            destination = t.m_Destination;
            found = true;
            break;
        }
        if (!found)
            return kNoState;
    }
    return kNoState;
}

// Walks the tree's nodes in array order and appends one input per leaf, which fixes the numbering
// EvaluateStateMotions relies on. Without a tree the mixer comes back with no inputs, and
// BuildSlot looks for exactly that. Null means the mixer itself could not be made.
Playable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateMachineInput& input)
{
    StateMachinePlayables& playables = Playables(input);
    memory::Allocator& allocator = *input.m_PlayableAllocator;
    Playable* mixer = playables.CreateMixer(allocator);
    const BlendTreeConstant* tree = GetStateBlendTree(state, motionSet);
    if (mixer == nullptr || tree == nullptr)
        return mixer;
    for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
    {
        const BlendTreeNodeConstant& node = *tree->m_NodeArray[n];
        if (node.m_ClipID == kNoClip)
            continue;
        const StateMachineClip* clip = input.m_Clips ? input.m_Clips->Find(node.m_ClipID) : nullptr;
        if (clip && input.m_ClipOverrides)
            for (uint32_t k = 0; k < input.m_ClipOverrides->m_Count; ++k)
            {
                const StateMachineClipOverride& pair = input.m_ClipOverrides->m_Pairs[k];
                // Matched against the original clip, and the first pair that has a replacement
                // wins. The search ends there, so a replacement is not itself replaced.
                if (pair.m_OriginalInstanceID == clip->m_InstanceID && pair.m_Replacement)
                {
                    clip = pair.m_Replacement;
                    break;
                }
            }
        // A leaf without a clip keeps its input, empty: the mixer's inputs
        // stay numbered like the tree's leaves.
        Playable* clipPlayable = clip ? playables.CreateClip(*clip, allocator) : nullptr;
        if (clipPlayable)
            clipPlayable->SetTime(0);
        ConnectPlayables(clipPlayable, mixer, 0, -1);
    }
    return mixer;
}

// Fills one port of every motion set's root from the state index in the memory; an index outside
// the states changes nothing.
void BuildSlot(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
               const StateMachineMemory& memory, uint32_t motionSetCount, bool current)
{
    const uint32_t index = current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    if (index >= constant.m_StateConstantCount)
        return;
    const StateConstant& state = *constant.m_StateConstantArray[index];
    const int32_t port = current ? 0 : 1;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        Playable* root = SlotRoot(output, i);
        if (root == nullptr || root->GetInputCount() <= uint32_t(port))
            continue;
        Playable* mixer = BuildStateMixer(state, i, input);
        // The new mixer is made before the old subtree is destroyed, so a failed allocation leaves
        // the slot as it was.
        if (mixer == nullptr)
            continue;
        if (mixer->GetInputCount() == 0 && !state.m_WriteDefaultValues)
        {
            // Nothing to play and no defaults to write: hold the last pose.
            if (Playable* pose = Playables(input).CreatePose(*input.m_PlayableAllocator))
                ConnectPlayables(pose, mixer, 0, -1);
        }
        DestroyPort(input, root, port);
        ConnectPlayables(mixer, root, 0, port);
    }
}

// Moves the finished transition's target from input 1 to input 0 without rebuilding it, so its
// clips carry on as they are. Input 1 is left empty, which is how HasSlot recognises that no next
// state is loaded.
void SwapCompletedTransition(const StateMachineInput& input, StateMachineOutput& output, uint32_t motionSetCount,
                             StateMachineWorkspace& workspace)
{
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        Playable* root = SlotRoot(output, i);
        if (root == nullptr || root->GetInputCount() <= 1)
            continue;
        DestroyPort(input, root, 0);
        Playable* next = root->GetInput(1);
        if (next)
        {
            // Disconnected first, so that the mixer does not hang on two inputs at once.
            DisconnectPlayableInput(root, 1);
            ConnectPlayables(next, root, 0, 0);
        }
    }
    workspace.m_PendingSwap = false;
}

// Used when a transition interrupts another: the current state's mixer gives way to a single pose
// playable. From then on the memory's interrupted flag keeps EvaluateStateMachine from advancing
// the current state, and CountSlotMotions counts the slot as occupied.
void FreezeCurrentSlot(const StateMachineInput& input, StateMachineOutput& output, uint32_t motionSetCount)
{
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        Playable* root = SlotRoot(output, i);
        if (root == nullptr || root->GetInputCount() == 0)
            continue;
        DestroyPort(input, root, 0);
        if (Playable* pose = Playables(input).CreatePose(*input.m_PlayableAllocator))
            ConnectPlayables(pose, root, 0, 0);
    }
}

// Clips without weight get kNoMessage, so only those contributing to the pose carry the flags. The
// weights must therefore be up to date. The first motion set without a usable root ends the loop.
void SetSlotMessageFlags(const StateMachineInput& input, uint32_t flags, StateMachineOutput& output,
                         uint32_t motionSetCount, bool current)
{
    StateMachinePlayables& playables = Playables(input);
    const uint32_t port = current ? 0 : 1;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        Playable* root = SlotRoot(output, i);
        if (root == nullptr || root->GetInputCount() <= port)
            break;
        Playable* mixer = root->GetInput(port);
        if (mixer == nullptr)
            continue;
        for (uint32_t j = 0; j < mixer->GetInputCount(); ++j)
            if (StateClipFields* fields = playables.GetClipFields(mixer->GetInput(j)))
                fields->m_MessageFlags = mixer->GetInputWeight(int32_t(j)) > 0 ? flags : uint32_t(kNoMessage);
    }
}

uint32_t CountSlotMotions(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                          bool current)
{
    // The frozen slot holds a pose instead of weighted clips and still has to count as one motion,
    // otherwise the set would fade as if it were empty.
    if (current && memory.m_InInterruptedTransition)
        return 1;
    Playable* mixer = SlotAt(output, motionSet, current);
    if (mixer == nullptr)
        return 0;
    uint32_t n = 0;
    for (uint32_t j = 0; j < mixer->GetInputCount(); ++j)
        if (mixer->GetInputWeight(int32_t(j)) != 0)
            ++n;
    return n;
}

namespace
{
// A goto request jumps into a dynamic transition ahead of the transition
// lists, so it is its own step; tells whether one started.
bool StartGotoTransition(const StateMachineConstant& constant, const StateMachineInput& input,
                         StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                         uint32_t sets, bool wasInTransition)
{
    GotoStateRequest& request = Goto(input, workspace);
    // Id 0 is no destination but a jump within a state, which AdvanceState handles.
    if (!memory.m_ActiveGotoState || request.m_StateID == 0)
        return false;
    const uint32_t found = FindStateIndex(constant, request.m_StateID);
    if (found == kNoState)
        return false;
    memory.m_ActiveGotoState = false;
    // A requested transition has no constant behind it, so both indices say none and the duration,
    // offset and fixed flag are kept in the memory instead.
    memory.m_TransitionSourceStateIndex = kNoState;
    memory.m_TransitionIndex = kNoState;
    memory.m_NextStateIndex = found;
    memory.m_InTransition = memory.m_InDynamicTransition = true;
    memory.m_TransitionDuration = request.m_TransitionDuration;
    memory.m_TransitionOffset = request.m_NormalizedTime;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    memory.m_TransitionTime = request.m_TransitionTime;
    memory.m_FixedTransition = request.m_FixedDuration;
    // A request may begin partway through the transition, so the next state starts correspondingly
    // later.
    memory.m_NextStatePreviousTime = request.m_NormalizedTime + request.m_TransitionTime;
    memory.m_InInterruptedTransition = wasInTransition;
    output.m_Interrupted = wasInTransition;
    output.m_NextStateMessages = kEnterMessages;
    // The mixture reached so far is replaced by the held pose before the new target is built into
    // the next slot.
    if (wasInTransition)
        FreezeCurrentSlot(input, output, sets);
    return true;
}

// The transition lists to search, in order, and how far the running
// transition's ordered interruption lets the search go.
struct InterruptionPlan
{
    enum List
    {
        kAny,
        kCurrent,
        kNext,
        kNone
    };
    List passes[3] = {kAny, kCurrent, kNone};
    uint32_t passCount = 2;
    int32_t restrictedPass = -1; // the last pass searched; -1: all of them
    bool wholeList = false;      // the restricted pass searches its whole list
};

// The running transition's interruption source decides which lists may
// interrupt it; without one, the any-state and current lists are searched.
InterruptionPlan PlanInterruptions(const TransitionConstant* running, const StateMachineMemory& memory,
                                   bool wasInTransition)
{
    using List = InterruptionPlan::List;
    InterruptionPlan plan;
    if (running)
    {
        // The any-state list stays first in all of these cases; the setting decides whether the
        // current state's list, the next state's list or both follow, and in which order. Any
        // other value leaves no pass, so nothing interrupts.
        switch (running->m_InterruptionSource)
        {
        case kInterruptionSource: plan.passCount = 2; break;
        case kInterruptionDestination: plan.passCount = 2, plan.passes[1] = List::kNext; break;
        case kInterruptionSourceThenDestination: plan.passCount = 3, plan.passes[2] = List::kNext; break;
        case kInterruptionDestinationThenSource:
            plan.passCount = 3, plan.passes[1] = List::kNext, plan.passes[2] = List::kCurrent;
            break;
        default: plan.passCount = 0; break;
        }
    }
    else if (memory.m_InTransition)
        plan.passCount = 0; // a transition whose constant is gone cannot be interrupted
    // Ordered interruption.
    if (running && wasInTransition && running->m_OrderedInterruption)
    {
        // Finds the list the running transition came from. Passes behind it are not searched, and
        // inside it only earlier entries may interrupt. If entry 2 of the current state's list is
        // running, the any-state list is searched in full and then entries 0 and 1.
        List own = List::kNone;
        if (memory.m_TransitionSourceStateIndex == kNoState)
            own = List::kAny;
        else if (memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex)
            own = List::kCurrent;
        else
            own = List::kNext;
        for (uint32_t k = 0; k < plan.passCount; ++k)
            if (plan.passes[k] == own)
            {
                plan.restrictedPass = int32_t(k);
                break;
            }
        // A source that is neither any-state nor the current state means an earlier interruption
        // came from another state's list. The stored position does not refer to the list searched
        // now, so it may not shorten it.
        plan.wholeList = own == List::kNext;
    }
    return plan;
}

// Separate from a plain bool because after an invalidation the step has to end at once, while
// "none fired" lets a running transition go on.
enum class TransitionSearch
{
    kNoneFired,
    kFired,
    kInvalidated, // a condition's script call invalidated the controller
};

// Searches the planned lists until one fires a transition; started gets the
// transition's overshoot.
TransitionSearch SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input,
                                   StateMachineOutput& output, StateMachineMemory& memory,
                                   StateMachineWorkspace& workspace, uint32_t sets, float p0, bool wasInTransition,
                                   TransitionResult& started)
{
    using List = InterruptionPlan::List;
    const TransitionConstant* running =
        memory.m_InTransition
            ? GetTransitionConstant(constant, memory.m_TransitionSourceStateIndex, memory.m_TransitionIndex)
            : nullptr;
    const InterruptionPlan plan = PlanInterruptions(running, memory, wasInTransition);
    const float dtSpeed = input.m_DeltaTime * input.m_Speed;
    for (uint32_t k = 0; k < plan.passCount; ++k)
    {
        if (plan.restrictedPass >= 0 && int32_t(k) > plan.restrictedPass)
            break;
        ListSearch search;
        if (plan.passes[k] == List::kAny)
        {
            search.list = &constant.m_AnyStateTransitionConstantArray;
            search.count = constant.m_AnyStateTransitionConstantCount;
            search.source = kNoState;
            // The current state has already been advanced: p0 is its time before the step and
            // m_CurrentStatePreviousTime the one after.
            search.window = {memory.m_CurrentStatePreviousTime, p0};
        }
        else
        {
            const bool next = plan.passes[k] == List::kNext;
            // There is no next state to take transitions from until a transition is running.
            if (next && !memory.m_InTransition)
                continue;
            const uint32_t s = next ? memory.m_NextStateIndex : memory.m_CurrentStateIndex;
            const StateConstant& state = *constant.m_StateConstantArray[s];
            search.list = &state.m_TransitionConstantArray;
            search.count = state.m_TransitionConstantCount;
            search.source = s;
            if (next)
            {
                // The next state is advanced only after this search, so its latest step is worked
                // back from the time reached: 0.5 in a state of 2 s with 0.1 s per step gives a
                // window from 0.45. A zero or infinite duration leaves an empty window, in which
                // no exit time can be passed.
                const float c = memory.m_NextStatePreviousTime;
                const float d = memory.m_NextStateDuration;
                search.window = {c, d == 0 || std::isinf(d) ? c : c - dtSpeed / d};
            }
            else
                search.window = {memory.m_CurrentStatePreviousTime, p0};
        }
        // Entries from the running transition onward are cut off, itself included, so it cannot
        // interrupt itself.
        if (int32_t(k) == plan.restrictedPass && !plan.wholeList && memory.m_TransitionIndex < search.count)
            search.count = memory.m_TransitionIndex;
        // Read beforehand, because a firing transition sets m_InTransition.
        const bool was = memory.m_InTransition;
        const bool fired = EvaluateTransitionList(search, constant, input, output, memory, workspace, started);
        // Checked ahead of the result, which is not reliable after an invalidation.
        if (Invalidated(input))
            return TransitionSearch::kInvalidated;
        if (fired)
        {
            if (was)
            {
                output.m_Interrupted = true;
                FreezeCurrentSlot(input, output, sets);
            }
            return TransitionSearch::kFired;
        }
    }
    return TransitionSearch::kNoneFired;
}

// Advances the transition's time by this step (or by the overshoot of a
// transition that just started) and returns its progress, clamped to [0, 1].
float AdvanceTransitionTime(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineMemory& memory, bool searchStarted, const TransitionResult& started)
{
    // May be null, as for a requested transition; the fixed flag in the memory then decides alone.
    const TransitionConstant* running =
        GetTransitionConstant(constant, memory.m_TransitionSourceStateIndex, memory.m_TransitionIndex);
    const bool fixed = memory.m_FixedTransition || (running && running->m_HasFixedDuration);
    // A fixed duration is in seconds, any other in lengths of the current state. For a normalised
    // duration of 0.25 in a 2 s state, a step of 0.1 s is 0.05 and moves the progress by 0.2.
    float base = fixed ? 1 : memory.m_CurrentStateDuration;
    if (base == 0)
        base = 1;
    // A transition that has just begun moves on by its overshoot alone, the part of the step that
    // lay beyond the exit time, and not by the whole step.
    const float step = searchStarted ? 0 : input.m_DeltaTime * input.m_Speed / base;
    const float overshoot = searchStarted ? started.m_Overshoot : 0;
    // The overshoot is a fraction of the state, so a fixed duration needs it in seconds: 0.05 of 2
    // s is 0.1 s, which in a transition of 0.25 s makes 0.4. A duration of 0 completes the
    // transition at once.
    const float scale = !fixed ? 1 : (std::isinf(memory.m_CurrentStateDuration) ? 1 : memory.m_CurrentStateDuration);
    const float increment =
        memory.m_TransitionDuration == 0 ? 1 : (step + overshoot * scale) / memory.m_TransitionDuration;
    memory.m_TransitionTime += increment;
    // Only the returned progress is clamped. The stored time may pass 1, and EvaluateStateMachine
    // tests it to end the transition.
    return memory.m_TransitionTime < 0 ? 0 : (memory.m_TransitionTime > 1 ? 1 : memory.m_TransitionTime);
}

// Each motion set blends its two slots by the progress; a set with motions
// on one side only fades that side's automatic weight instead.
void WeighTransitionSlots(StateMachineOutput& output, const StateMachineMemory& memory, float* autoWeights,
                          uint32_t sets, float progress)
{
    for (uint32_t i = 0; i < sets; ++i)
    {
        const bool currentHas = CountSlotMotions(output, memory, i, true) > 0;
        const bool nextHas = CountSlotMotions(output, memory, i, false) > 0;
        // With motions on both sides the automatic weight stays at the 1 set earlier and the slots
        // cross-fade. If only the next state has motions, a progress of 0.3 gives its slot the
        // full weight 1 and the set the automatic weight 0.3, so the set as a whole fades in.
        float nextWeight = progress;
        if (!currentHas && nextHas)
        {
            autoWeights[i] = progress;
            nextWeight = 1;
        }
        else if (!nextHas && currentHas)
        {
            autoWeights[i] = 1 - progress;
            nextWeight = 0;
        }
        if (Playable* root = SlotRoot(output, i))
        {
            root->SetInputWeight(0, 1 - nextWeight);
            root->SetInputWeight(1, nextWeight);
        }
    }
}

// A finished transition makes the next state current; its slot takes the
// current one's place at the next evaluation.
void CompleteTransition(const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                        StateMachineWorkspace& workspace, uint32_t sets)
{
    // The leaving state's figures are saved before the next state's overwrite them.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    output.m_CurrentStateMessages = kExitMessages;
    // Still reaches the leaving clips, because the slots are exchanged only at the next
    // evaluation. That delay is what m_PendingSwap records.
    SetSlotMessageFlags(input, kExitMessages, output, sets, true);
    memory.m_InTransition = memory.m_InInterruptedTransition = memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = memory.m_TransitionOffset = 0;
    memory.m_TransitionIndex = memory.m_TransitionSourceStateIndex = kNoState;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    workspace.m_PendingSwap = true;
}
} // namespace

// One step in a fixed order: clean up and swap slots, advance the current state, start a requested
// or a listed transition, then advance and weigh the next state. Later steps read times and
// durations written by earlier ones, so they cannot be exchanged freely. The caller provides
// memory, output and workspace sized for the same motion sets.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t sets = memory.m_MotionSetCount;
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    // 1.
    output.m_Interrupted = false;
    // With nothing to evaluate, all automatic weights become 0, so layers above the base end up
    // with weight 0 as well.
    if (constant.m_StateConstantCount == 0 || input.m_Values == nullptr || input.m_PlayableAllocator == nullptr)
    {
        for (uint32_t i = 0; i < sets; ++i)
            autoWeights[i] = 0;
        return;
    }
    // Indices restored from a saved memory are kept inside the states.
    if (memory.m_CurrentStateIndex >= constant.m_StateConstantCount)
        memory.m_CurrentStateIndex = constant.m_DefaultState;
    // A next state that does not exist cancels the transition; the current state plays on.
    if (memory.m_InTransition && memory.m_NextStateIndex >= constant.m_StateConstantCount)
        memory.m_InTransition = memory.m_InInterruptedTransition = memory.m_InDynamicTransition = false;
    // 2.
    output.m_CurrentStateMessages = kNoMessage;
    // Cleared before anything advances, since AdvanceState fills in messages only where none are
    // set.
    output.m_NextStateMessages = kNoMessage;
    SetSlotMessageFlags(input, kNoMessage, output, sets, true);
    SetSlotMessageFlags(input, kNoMessage, output, sets, false);
    // 3.
    if (workspace.m_PendingSwap)
        SwapCompletedTransition(input, output, sets, workspace);
    // Covers the first evaluation and a swap that left motion set 0 without a mixer.
    if (!HasSlot(output, true))
        BuildSlot(constant, input, output, memory, sets, true);
    // Gives the current slot its full weight again after a transition; a transition still running
    // sets it anew further down.
    for (uint32_t i = 0; i < sets; ++i)
        if (Playable* root = SlotRoot(output, i))
            root->SetInputWeight(0, 1);
    // 4.
    const bool wasInTransition = memory.m_InTransition;
    // Taken before the state is advanced, as the transition search needs both ends of the step.
    const float p0 = memory.m_CurrentStatePreviousTime;
    if (!memory.m_InInterruptedTransition)
        AdvanceState(constant, input, output, memory, workspace, true, false);
    // The index is valid here because it was corrected at the top.
    const StateConstant& currentState = *constant.m_StateConstantArray[memory.m_CurrentStateIndex];
    output.m_IKOnFeet = currentState.m_IKOnFeet;
    for (uint32_t i = 0; i < sets; ++i)
        autoWeights[i] = CountSlotMotions(output, memory, i, true) > 0 ? 1.0f : 0.0f;
    // 5.
    const bool gotoStarted = StartGotoTransition(constant, input, output, memory, workspace, sets, wasInTransition);
    // 6.
    if (input.m_EvaluationMode == 0 && !memory.m_InDynamicTransition)
        return;
    // 7.
    bool searchStarted = false;
    TransitionResult started;
    if (!gotoStarted && !memory.m_InDynamicTransition)
    {
        const TransitionSearch search =
            SearchTransitions(constant, input, output, memory, workspace, sets, p0, wasInTransition, started);
        // Ends without touching the memory or the playables again.
        if (search == TransitionSearch::kInvalidated)
            return;
        searchStarted = search == TransitionSearch::kFired;
    }
    // 8.
    if (!memory.m_InTransition)
        return;
    // 9.
    if (searchStarted || gotoStarted || !HasSlot(output, false))
    {
        // Rebuilt for each new target. The last test also covers a running transition whose next
        // slot is empty.
        BuildSlot(constant, input, output, memory, sets, false);
        SetSlotMessageFlags(input, kEnterMessages, output, sets, false);
    }
    // 10.
    const float progress = AdvanceTransitionTime(constant, input, memory, searchStarted, started);
    // 11.
    AdvanceState(constant, input, output, memory, workspace, false, gotoStarted);
    // Either state can ask for foot IK while both are blended.
    const StateConstant& nextState = *constant.m_StateConstantArray[memory.m_NextStateIndex];
    output.m_IKOnFeet = output.m_IKOnFeet || nextState.m_IKOnFeet;
    // 12.
    WeighTransitionSlots(output, memory, autoWeights, sets, progress);
    // 13.
    if (memory.m_TransitionTime >= 1)
        CompleteTransition(input, output, memory, workspace, sets);
}

void EvaluateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory,
                                     ControllerInput& input, ControllerWorkspace& workspace,
                                     const ControllerStepContext& context, float deltaTime, float* layerWeights,
                                     bool* layerAdditive)
{
    ValueArray* values = memory.m_Values.Get();
    if (values == nullptr)
        return;
    // The marks start at zero once per step and are then shared by all machines.
    for (uint32_t i = 0; i < workspace.m_TriggerCount; ++i)
        workspace.m_TriggerConsumed[i] = 0;
    const uint32_t machines = constant.m_StateMachineCount < memory.m_StateMachineCount ? constant.m_StateMachineCount
                                                                                         : memory.m_StateMachineCount;
    bool ikOnFeet = false;
    for (uint32_t s = 0; s < machines && s < workspace.m_StateMachineCount; ++s)
    {
        const StateMachineConstant& sm = *constant.m_StateMachineArray[s];
        StateMachineMemory* smMemory = memory.m_StateMachineMemory[s].Get();
        StateMachineWorkspace* smWorkspace = workspace.m_StateMachineWorkspaces[s];
        StateMachineOutput* smOutput = workspace.m_StateMachineOutputs[s];
        if (smMemory == nullptr || smWorkspace == nullptr || smOutput == nullptr)
            continue;
        StateMachineInput in;
        in.m_DeltaTime = deltaTime;
        in.m_Speed = input.m_Speed;
        in.m_Values = values;
        in.m_ClipOverrides = context.m_ClipOverrides;
        in.m_Clips = context.m_Clips;
        in.m_EvaluationMode = memory.m_FirstEval;
        in.m_MessageSender = context.m_MessageSender;
        in.m_PlayableAllocator = context.m_PlayableAllocator;
        in.m_Playables = context.m_Playables;
        // The weight array is shared by the machines, so what the previous one left is wiped
        // first.
        for (uint32_t k = 0; k < workspace.m_MotionSetWeightCount; ++k)
            workspace.m_MotionSetWeights[k] = 0;
        for (uint32_t l = 0; l < constant.m_LayerCount && l < memory.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            if (layer.m_StateMachineIndex != s)
                continue;
            const uint32_t k = layer.m_StateMachineMotionSetIndex;
            if (k >= workspace.m_MotionSetWeightCount)
                continue;
            // Motion set 0 belongs to the layer that leads the machine: it has full weight and
            // supplies the layer index for messages and the goto request. The other sets are
            // synced layers, whose weight shapes the state's length only if they are meant to
            // affect timing; with 0 they drop out of the sum in EvaluateStateMotions.
            if (k == 0)
            {
                workspace.m_MotionSetWeights[0] = 1;
                in.m_LayerIndex = int32_t(l);
                in.m_GotoStateRequest = input.m_GotoStateRequests ? &input.m_GotoStateRequests[l] : nullptr;
            }
            else
                workspace.m_MotionSetWeights[k] = layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[l] : 0;
        }
        in.m_MotionSetWeights = workspace.m_MotionSetWeights;
        EvaluateStateMachine(sm, in, *smOutput, *smMemory, *smWorkspace);
        // Leaves before the values, the triggers or the layer weights are written.
        if (IsControllerInvalidated(context.m_MessageSender))
            return;
        ikOnFeet = ikOnFeet || smOutput->m_IKOnFeet;
    }
    workspace.m_IKOnFeet = ikOnFeet;
    // Done after the last machine, so the order of the machines does not decide which of them sees
    // a trigger. The marks use the same indices as the bool values.
    for (uint32_t i = 0; i < workspace.m_TriggerCount && i < values->m_BoolCount; ++i)
        if (workspace.m_TriggerConsumed[i])
            values->m_BoolValues[i] = false;
    if (layerWeights == nullptr)
        return;
    for (uint32_t l = 0; l < constant.m_LayerCount && l < memory.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        // The base layer always has weight 1. For the others the machine's automatic weight scales
        // the layer's own: a set faded in to 0.3 on a layer of weight 0.5 gives 0.15. A layer
        // whose machine or motion set does not exist gets 0.
        float weight = 1;
        if (l > 0)
        {
            float autoWeight = 0;
            if (layer.m_StateMachineIndex < memory.m_StateMachineCount)
            {
                const StateMachineMemory* smMemory = memory.m_StateMachineMemory[layer.m_StateMachineIndex].Get();
                if (smMemory && layer.m_StateMachineMotionSetIndex < smMemory->m_MotionSetCount)
                    autoWeight = smMemory->m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
            }
            weight = autoWeight * memory.m_LayerWeights[l];
        }
        layerWeights[l] = weight;
        // The base layer is not reported as additive whatever its blending mode says, since there
        // is nothing beneath it to add to.
        if (layerAdditive)
            layerAdditive[l] = l > 0 && layer.m_LayerBlendingMode == kLayerAdditive;
    }
}
} // namespace kinetra
