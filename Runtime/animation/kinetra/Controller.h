#pragma once
// The controller constant: the read-only description of one animator
// controller (layers, state machines with their states, transitions,
// conditions and entry/exit selector nodes, parameters and their defaults),
// shared by every animator that plays it. It travels as the blob
// "m_Controller" of the controller asset, its records in the order of their
// Transfer routines; TransferControllerBlob is the asset's entry.
#include <cstdint>

#include "Runtime/animation/kinetra/BlendTree.h"
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra
{
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionExitTime = 5, // never true
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

enum InterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

// Destinations below this are state indices; kSelectorBase + i names
// selector node i of the same state machine.
constexpr uint32_t kSelectorBase = 30000;
constexpr uint32_t kNoState = 0xFFFFFFFFu;

struct ConditionConstant
{
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0; // the tested parameter
    float m_EventThreshold = 0;
    float m_ExitTime = 0; // kept in the format only

    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_ConditionMode, "m_ConditionMode");
        t.Transfer(m_EventID, "m_EventID");
        t.Transfer(m_EventThreshold, "m_EventThreshold");
        t.Transfer(m_ExitTime, "m_ExitTime");
    }
};

struct alignas(8) TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray; // all must hold
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0; // seconds when fixed, else of the source state's duration
    float m_TransitionOffset = 0;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_ConditionConstantCount);
        blob::TransferArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        t.Transfer(m_DestinationState, "m_DestinationState");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_ID, "m_ID");
        t.Transfer(m_UserID, "m_UserID");
        t.Transfer(m_TransitionDuration, "m_TransitionDuration");
        t.Transfer(m_TransitionOffset, "m_TransitionOffset");
        t.Transfer(m_ExitTime, "m_ExitTime");
        t.Transfer(m_HasExitTime, "m_HasExitTime");
        t.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        blob::TransferAlign(t);
        t.Transfer(m_InterruptionSource, "m_InterruptionSource");
        t.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        t.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        blob::TransferAlign(t);
    }
};

struct alignas(8) SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Destination, "m_Destination");
        blob::TransferCount(t, m_ConditionConstantCount);
        blob::TransferArray(t, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

struct alignas(8) SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0; // of the node's state machine
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_TransitionConstantCount);
        blob::TransferArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_IsEntry, "m_IsEntry");
        blob::TransferAlign(t);
    }
};

// Older layouts only: the clip identifiers of one motion set, renumbered to
// clip indices on reading.
struct alignas(8) LeafInfoConstant
{
    uint32_t m_IDCount = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_IDCount);
        blob::TransferArray(t, m_IDCount, m_IDArray, "m_IDArray");
        t.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct alignas(8) StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray; // in priority order
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray; // per motion set, -1 for no motion
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static constexpr int kVersion = 3;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(kVersion);
        blob::TransferCount(t, m_TransitionConstantCount);
        blob::TransferArray(t, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        blob::TransferCount(t, m_BlendTreeConstantIndexCount);
        blob::TransferArray(t, m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray,
                            "m_BlendTreeConstantIndexArray");
        blob::TransferCount(t, m_BlendTreeConstantCount);
        blob::TransferArray(t, m_BlendTreeConstantCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.Transfer(m_NameID, "m_NameID");
        t.Transfer(m_PathID, "m_PathID");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_TagID, "m_TagID");
        t.Transfer(m_SpeedParamID, "m_SpeedParamID");
        t.Transfer(m_MirrorParamID, "m_MirrorParamID");
        t.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        if constexpr (blob::kIsTypeCheckedRead<TF>)
        {
            // Version 1 had no cycle offset of its own.
            if (t.IsStoredVersionAtMost(1))
                m_CycleOffset = 0;
        }
        t.Transfer(m_IKOnFeet, "m_IKOnFeet");
        t.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
        t.Transfer(m_Loop, "m_Loop");
        t.Transfer(m_Mirror, "m_Mirror");
        if constexpr (blob::kIsTypeCheckedRead<TF>)
        {
            if (t.IsStoredVersionAtMost(2))
            {
                // The leaf infos get a count of their own: the index array's
                // count must keep describing its own storage.
                uint32_t leafInfoCount = 0;
                OffsetPtr<LeafInfoConstant> leafInfos;
                blob::TransferArray(t, leafInfoCount, leafInfos, "m_LeafInfoArray");
                RenumberLeafClips(leafInfos.Get(), leafInfoCount);
            }
        }
        blob::TransferAlign(t);
    }

    // Older leaves named clips by identifier: each becomes m_IndexOffset + l
    // of the last leaf-info entry k and position l whose identifier matches.
    void RenumberLeafClips(const LeafInfoConstant* infos, uint32_t count);
};

struct alignas(8) StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0; // 1 + the layers synced to this state machine

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_StateConstantCount);
        blob::TransferArray(t, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
        blob::TransferCount(t, m_AnyStateTransitionConstantCount);
        blob::TransferArray(t, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                            "m_AnyStateTransitionConstantArray");
        blob::TransferCount(t, m_SelectorStateConstantCount);
        blob::TransferArray(t, m_SelectorStateConstantCount, m_SelectorStateConstantArray,
                            "m_SelectorStateConstantArray");
        t.Transfer(m_DefaultState, "m_DefaultState");
        t.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_PathHash, "m_PathHash");
        t.Transfer(m_Weight, "m_Weight");
    }
};

struct alignas(8) SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_Count);
        blob::TransferArray(t, m_Count, m_Data, "m_Data");
    }
};

enum LayerBlendingMode : int32_t
{
    kLayerOverride = 0,
    kLayerAdditive = 1,
};

struct alignas(8) LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0; // 0 owns the state machine, 1+ a synced layer
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = kLayerOverride;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        t.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        t.Transfer(m_BodyMask, "m_BodyMask");
        blob::TransferOffsetPtr(t, m_SkeletonMask, "m_SkeletonMask");
        t.Transfer(m_Binding, "m_Binding");
        t.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        t.Transfer(m_DefaultWeight, "m_DefaultWeight");
        t.Transfer(m_IKPass, "m_IKPass");
        t.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        blob::TransferAlign(t);
    }
};

struct alignas(8) ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray; // index 0 is the base layer
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values; // the parameters
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_LayerCount);
        blob::TransferArray(t, m_LayerCount, m_LayerArray, "m_LayerArray");
        blob::TransferCount(t, m_StateMachineCount);
        blob::TransferArray(t, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        blob::TransferOffsetPtr(t, m_Values, "m_Values");
        blob::TransferOffsetPtr(t, m_DefaultValues, "m_DefaultValues");
    }
};

// The asset's entry: "m_ControllerSize", then the blob "m_Controller" read
// into (or written from) the asset's allocator. A read root whose indices
// leave its arrays is replaced by an empty controller (answer false,
// logged).
template <class TF>
bool TransferControllerBlob(TF& t, memory::Allocator& allocator, ControllerConstant*& root, uint32_t& size)
{
    return blob::TransferOwnedBlob(t, allocator, root, "m_Controller", size, "m_ControllerSize");
}

// Every index of the constant stays inside the arrays it names: layers name
// existing state machines and motion sets, default states, destinations and
// selector nodes exist, blend-tree indices name the state's trees, value
// slots fit their rows, no state machine has more motion sets than there
// are layers to play them (plus one). (Selector chains that lead back to themselves are
// legal data; the evaluation bounds them.)
bool CheckConstant(const ControllerConstant& constant);

// Lookups of the state-machine evaluation.
// The first state (array order) whose full path, path or name equals id;
// kNoState for none.
uint32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id);
// Null when the state has no motion for the set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
// The any-state transition when sourceState is -1; null for index -1 (or
// outside the list).
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& stateMachine, uint32_t sourceState,
                                                uint32_t transitionIndex);
} // namespace kinetra
