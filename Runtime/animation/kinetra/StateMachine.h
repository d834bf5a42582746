#pragma once
// What one animator remembers of a controller it plays, and how its state
// machines advance. The constant (Controller.h) is shared; per animator there
// is a ControllerMemory (each state machine's current, next and exiting
// state, the running transition, times, the layer weights and parameter
// values), a ControllerInput (speed, one pending goto per layer) and a
// ControllerWorkspace (per-state-machine scratch and outputs).
//
// The motions of a state machine are played by playables: for every motion
// set the caller owns a slot root with two inputs (0 the current state, 1 the
// next); below each the evaluation hangs a state mixer with one clip playable
// per blend-tree leaf, or a pose playable that holds a frozen pose. The
// playables are made through a StateMachinePlayables factory, so that the
// animation playables can stand in for the plain ones here.
//
// Evaluation allocates nothing except the playables of a state that starts
// playing (from the allocator of the input).
#include <cstdint>

#include "Runtime/animation/director/Playable.h"
#include "Runtime/animation/kinetra/BlendTree.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/StateMachineMessages.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra
{
struct alignas(8) StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_TransitionIndex = kNoState;
    uint32_t m_TransitionSourceStateIndex = kNoState; // kNoState: the any-state list
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_ExitStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_MotionSetCount);
        blob::TransferArray(t, m_MotionSetCount, m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray");
        t.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        t.Transfer(m_NextStateIndex, "m_NextStateIndex");
        t.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        t.Transfer(m_TransitionIndex, "m_TransitionIndex");
        t.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        t.Transfer(m_TransitionType, "m_TransitionType");
        t.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        t.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        t.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        t.Transfer(m_NextStateDuration, "m_NextStateDuration");
        t.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        t.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        t.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        t.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        t.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        t.Transfer(m_TransitionTime, "m_TransitionTime");
        t.Transfer(m_TransitionDuration, "m_TransitionDuration");
        t.Transfer(m_TransitionOffset, "m_TransitionOffset");
        t.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        t.Transfer(m_InTransition, "m_InTransition");
        t.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        t.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        t.Transfer(m_FixedTransition, "m_FixedTransition");
        blob::TransferAlign(t);
    }
};

struct alignas(8) ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values; // the parameters, in the constant's layout
    int32_t m_FirstEval = 0;        // 0 before the first non-zero step, 1 during it, 2 after
    bool m_InPlayback = false;      // restored from a saved or recorded blob

    static const char* GetTypeString() { return "ControllerMemory"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_StateMachineCount);
        blob::TransferArray(t, m_StateMachineCount, m_StateMachineMemory, "m_StateMachineMemory");
        blob::TransferCount(t, m_LayerCount);
        blob::TransferArray(t, m_LayerCount, m_LayerWeights, "m_LayerWeights");
        blob::TransferOffsetPtr(t, m_Values, "m_Values");
        t.Transfer(m_FirstEval, "m_FirstEval");
        t.Transfer(m_InPlayback, "m_InPlayback");
        blob::TransferAlign(t);
    }
};

// A pending jump to a state. Identifier 0 addresses the state a transition
// has just selected.
struct GotoStateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0; // progress
    float m_TimeOffset = 0;     // seconds
    bool m_FixedDuration = false;
};

struct alignas(8) ControllerInput
{
    float m_Speed = 1;
    uint64_t m_Reserved0 = 0; // the controller playable's
    uint64_t m_Reserved1 = 0;
    GotoStateRequest* m_GotoStateRequests = nullptr; // one per layer
};

// A clip override: the controller's clip (by instance ID) and what replaces
// it (null once the replacement is gone).
struct StateMachineClipOverride
{
    int32_t m_OriginalInstanceID = 0;
    const StateMachineClip* m_Replacement = nullptr;
};

struct StateMachineClipOverrides
{
    const StateMachineClipOverride* m_Pairs = nullptr;
    uint32_t m_Count = 0;
};

// The fields the state machine keeps up to date on a clip playable.
struct StateClipFields
{
    double m_Time = 0; // seconds
    double m_PreviousTime = 0;
    float m_Speed = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    bool m_WriteDefaultValues = true;
    uint32_t m_MessageFlags = kNoMessage;
    const StateMachineMemory* m_Memory = nullptr;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    float m_NormalizedTime = 0;
    float m_Duration = 0;
    float m_StateSpeed = 1;
    float m_SpeedModifier = 1;
    bool m_Loop = false;
    const StateMachineClip* m_Clip = nullptr;
};

// How the state machine makes and releases its playables.
class StateMachinePlayables
{
public:
    // A mixer whose inputs are blended by their weights.
    virtual Playable* CreateMixer(memory::Allocator& allocator) = 0;
    // A clip playable bound to clip, at local time 0.
    virtual Playable* CreateClip(const StateMachineClip& clip, memory::Allocator& allocator) = 0;
    // A pose playable with its frozen flag set.
    virtual Playable* CreatePose(memory::Allocator& allocator) = 0;
    // The state fields of a clip playable; null for any other playable.
    virtual StateClipFields* GetClipFields(Playable* playable) = 0;
    // Releases every playable below root (inputs first), then root.
    virtual void DestroySubtree(Playable* root, memory::Allocator& allocator) = 0;

protected:
    ~StateMachinePlayables() = default;
};

// The plain playables: a mixer, a clip playable holding StateClipFields and a
// pose playable; what the kinetra tests and benchmarks play.
class StateMixerPlayable final : public Playable
{
};
class StateClipPlayable final : public Playable
{
public:
    StateClipFields m_Fields;
};
class StatePosePlayable final : public Playable
{
public:
    bool m_Frozen = true;
};
StateMachinePlayables& GetPlainStateMachinePlayables();

struct StateMachineInput
{
    float m_DeltaTime = 0;
    const StateMachineClipOverrides* m_ClipOverrides = nullptr;
    const StateMachineClipTable* m_Clips = nullptr;
    float m_Speed = 1;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr; // one per motion set
    GotoStateRequest* m_GotoStateRequest = nullptr;
    int32_t m_EvaluationMode = 0; // the memory's m_FirstEval
    const StateMachineBehaviourSenderRecord* m_MessageSender = nullptr;
    int32_t m_LayerIndex = 0;
    memory::Allocator* m_PlayableAllocator = nullptr;
    StateMachinePlayables* m_Playables = nullptr; // null: the plain ones
};

struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    uint32_t m_CurrentStateMessages = kNoMessage;
    uint32_t m_NextStateMessages = kNoMessage;
    Playable** m_SlotRoots = nullptr; // per motion set, set by the caller
    bool m_Interrupted = false;
};

struct StateMachineWorkspace
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeInput** m_BlendTreeInputs = nullptr;
    BlendTreeOutput** m_BlendTreeOutputs = nullptr;
    BlendTreeWorkspace* m_BlendTreeWorkspace = nullptr;
    const ValueArrayConstant* m_Description = nullptr;
    uint8_t* m_TriggerConsumed = nullptr; // one per bool slot
    uint32_t m_TriggerCount = 0;
    // A transition completed: the next evaluation moves the next slot into
    // the current one. Kept here, not in the memory, whose stored form has
    // no room for it.
    bool m_PendingSwap = false;
    // Stands in for the goto request when the input has none.
    GotoStateRequest m_LocalGoto;
};

struct alignas(8) ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    uint8_t* m_TriggerConsumed = nullptr; // null without bool or trigger parameters
    uint32_t m_TriggerCount = 0;
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr; // the largest motion-set count of any state machine
    uint32_t m_MotionSetWeightCount = 0;
    bool m_IKOnFeet = false;
};

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant,
                                                   const ValueArrayConstant* description, uint32_t leafCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);

// The whole evaluation of one state machine for one frame.
void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The pieces, for tests and for the controller playable.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* description,
                       const ValueArray& values);
struct TransitionWindow
{
    float m_Current = 0; // normalized time now
    float m_Previous = 0;
};
struct TransitionResult
{
    bool m_Fire = false;
    float m_Overshoot = 0; // past the exit time, normalized
};
void EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window, TransitionResult& result,
                        const ValueArrayConstant* description, const ValueArray& values);
// The first state a destination resolves to through the selector nodes;
// kNoState when none does (no selector transition holds, the chain visits
// more nodes than the state machine has, or the sender became invalid).
uint32_t ResolveDestination(const StateMachineConstant& constant, const ValueArrayConstant* description,
                            const ValueArray& values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The slot helpers of the evaluation.
Playable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateMachineInput& input);
void BuildSlot(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
               const StateMachineMemory& memory, uint32_t motionSetCount, bool current);
void SwapCompletedTransition(const StateMachineInput& input, StateMachineOutput& output, uint32_t motionSetCount,
                             StateMachineWorkspace& workspace);
void FreezeCurrentSlot(const StateMachineInput& input, StateMachineOutput& output, uint32_t motionSetCount);
void SetSlotMessageFlags(const StateMachineInput& input, uint32_t flags, StateMachineOutput& output,
                         uint32_t motionSetCount, bool current);
uint32_t CountSlotMotions(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                          bool current);

// The controller's step over all its state machines (what the controller
// playable runs each frame): clears the trigger-consumed flags, evaluates
// each state machine with its owner layer's goto request and the motion-set
// weights of the layers playing it, stops when the sender became invalid,
// resets the consumed triggers and fills layerWeights (one per layer: the
// base layer 1, the others their motion set's auto weight times their
// weight) and layerAdditive (may be null).
struct ControllerStepContext
{
    const StateMachineClipTable* m_Clips = nullptr;
    const StateMachineClipOverrides* m_ClipOverrides = nullptr;
    const StateMachineBehaviourSenderRecord* m_MessageSender = nullptr;
    memory::Allocator* m_PlayableAllocator = nullptr;
    StateMachinePlayables* m_Playables = nullptr;
};
void EvaluateControllerStateMachines(const ControllerConstant& constant, ControllerMemory& memory,
                                     ControllerInput& input, ControllerWorkspace& workspace,
                                     const ControllerStepContext& context, float deltaTime, float* layerWeights,
                                     bool* layerAdditive);
} // namespace kinetra
