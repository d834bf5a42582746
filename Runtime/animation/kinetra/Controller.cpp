/*
 * Validates a controller constant and answers the lookups needed to play it. CheckConstant walks
 * from the root down through state machines, states, transitions and selector nodes, testing that
 * records are present before reading them and that indices stay in range. FindStateIndex and
 * GetTransitionConstant then dereference states without null tests, so a constant has to pass that
 * check first. RenumberLeafClips runs earlier, while an older state is still being read, and so
 * tests the tree and node pointers itself.
 */
#include "Runtime/animation/kinetra/Controller.h"

namespace kinetra
{
namespace
{
// An empty array may have a null pointer, a non-empty one may not. Only the pointer is tested, not
// how much storage lies behind it.
template <class T>
bool ArrayHolds(uint32_t count, const OffsetPtr<T>& data)
{
    return count == 0 || !data.IsNull();
}

template <class T>
bool RecordsPresent(uint32_t count, const OffsetPtr<OffsetPtr<T>>& data)
{
    // The outer pointer has to pass before data[i] is read.
    if (!ArrayHolds(count, data))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (data[i].IsNull())
            return false;
    return true;
}

// With 3 states and 2 selector nodes, 0 to 2, 30000, 30001 and kNoState pass, while 3 and 30002
// fail.
bool DestinationValid(uint32_t destination, const StateMachineConstant& sm)
{
    if (destination == kNoState || destination < sm.m_StateConstantCount)
        return true;
    return destination >= kSelectorBase && destination - kSelectorBase < sm.m_SelectorStateConstantCount;
}

// Presence is enough: a condition names its parameter by id, so it holds no array index to
// range-check.
bool ConditionsPresent(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& data)
{
    return RecordsPresent(count, data);
}

bool CheckTransitions(uint32_t count, const OffsetPtr<OffsetPtr<TransitionConstant>>& data,
                      const StateMachineConstant& sm)
{
    if (!RecordsPresent(count, data))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& t = *data[i];
        if (!ConditionsPresent(t.m_ConditionConstantCount, t.m_ConditionConstantArray) ||
            !DestinationValid(t.m_DestinationState, sm))
            return false;
    }
    return true;
}

bool CheckState(const StateConstant& state, const StateMachineConstant& sm)
{
    if (!CheckTransitions(state.m_TransitionConstantCount, state.m_TransitionConstantArray, sm))
        return false;
    if (!ArrayHolds(state.m_BlendTreeConstantIndexCount, state.m_BlendTreeConstantIndexArray) ||
        !RecordsPresent(state.m_BlendTreeConstantCount, state.m_BlendTreeConstantArray))
        return false;
    for (uint32_t i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        // -1 is a valid entry, so the sign is settled before the cast to unsigned. With 2 trees,
        // -1, 0 and 1 pass, -2 and 2 fail.
        const int32_t index = state.m_BlendTreeConstantIndexArray[i];
        if (index < -1 || (index >= 0 && uint32_t(index) >= state.m_BlendTreeConstantCount))
            return false;
    }
    for (uint32_t i = 0; i < state.m_BlendTreeConstantCount; ++i)
        if (!CheckConstant(*state.m_BlendTreeConstantArray[i]))
            return false;
    return true;
}

bool CheckStateMachine(const StateMachineConstant& sm)
{
    if (!RecordsPresent(sm.m_StateConstantCount, sm.m_StateConstantArray) ||
        !RecordsPresent(sm.m_SelectorStateConstantCount, sm.m_SelectorStateConstantArray))
        return false;
    // An empty state machine passes with whatever default it has, as there is no state to name.
    if (sm.m_StateConstantCount && sm.m_DefaultState >= sm.m_StateConstantCount)
        return false;
    for (uint32_t i = 0; i < sm.m_StateConstantCount; ++i)
        if (!CheckState(*sm.m_StateConstantArray[i], sm))
            return false;
    if (!CheckTransitions(sm.m_AnyStateTransitionConstantCount, sm.m_AnyStateTransitionConstantArray, sm))
        return false;
    for (uint32_t i = 0; i < sm.m_SelectorStateConstantCount; ++i)
    {
        const SelectorStateConstant& node = *sm.m_SelectorStateConstantArray[i];
        if (!RecordsPresent(node.m_TransitionConstantCount, node.m_TransitionConstantArray))
            return false;
        // Selector transitions are a type of their own, which CheckTransitions can't take, so the
        // same two rules are applied here.
        for (uint32_t k = 0; k < node.m_TransitionConstantCount; ++k)
        {
            const SelectorTransitionConstant& t = *node.m_TransitionConstantArray[k];
            if (!ConditionsPresent(t.m_ConditionConstantCount, t.m_ConditionConstantArray) ||
                !DestinationValid(t.m_Destination, sm))
                return false;
        }
    }
    return true;
}
} // namespace

void StateConstant::RenumberLeafClips(const LeafInfoConstant* infos, uint32_t count)
{
    if (infos == nullptr || count == 0)
        return;
    for (uint32_t b = 0; b < m_BlendTreeConstantCount; ++b)
    {
        if (m_BlendTreeConstantArray.IsNull() || m_BlendTreeConstantArray[b].IsNull())
            continue;
        BlendTreeConstant& tree = *m_BlendTreeConstantArray[b];
        for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
        {
            if (tree.m_NodeArray.IsNull() || tree.m_NodeArray[n].IsNull())
                continue;
            BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
            // Matches are made against the identifier as read, because m_ClipID may already hold a
            // new index that equals another identifier. There is no break, so the last match wins:
            // with identifiers {70, 90} at offset 0 and {90} at offset 2, a leaf of 90 becomes 1
            // and then 2. Without a match it keeps its value.
            const uint32_t old = node.m_ClipID;
            for (uint32_t k = 0; k < count; ++k)
                for (uint32_t l = 0; l < infos[k].m_IDCount; ++l)
                    if (infos[k].m_IDArray[l] == old)
                        node.m_ClipID = infos[k].m_IndexOffset + l;
        }
    }
}

bool CheckConstant(const ControllerConstant& constant)
{
    if (!RecordsPresent(constant.m_LayerCount, constant.m_LayerArray) ||
        !RecordsPresent(constant.m_StateMachineCount, constant.m_StateMachineArray))
        return false;
    if (!constant.m_Values.IsNull() && !CheckConstant(*constant.m_Values))
        return false;
    if (!constant.m_DefaultValues.IsNull() && !CheckConstant(*constant.m_DefaultValues))
        return false;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const StateMachineConstant& sm = *constant.m_StateMachineArray[i];
        // Every motion set past the first belongs to a synced layer; a count
        // beyond the layers would only size the per-animator records.
        if (sm.m_MotionSetCount > constant.m_LayerCount + 1 || !CheckStateMachine(sm))
            return false;
    }
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *constant.m_LayerArray[i];
        // The index must be in range before the state machine is fetched with it.
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return false;
        const StateMachineConstant& sm = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        // A state machine with 0 motion sets fails for a layer that names it, since even set 0 is
        // out of range.
        if (layer.m_StateMachineMotionSetIndex >= sm.m_MotionSetCount)
            return false;
        if (!layer.m_SkeletonMask.IsNull() && !ArrayHolds(layer.m_SkeletonMask->m_Count, layer.m_SkeletonMask->m_Data))
            return false;
    }
    return true;
}

// Ids are compared state by state, not kind by kind: if state 0 has name 7 and state 1 has full
// path 7, looking up 7 gives 0.
uint32_t FindStateIndex(const StateMachineConstant& stateMachine, uint32_t id)
{
    for (uint32_t i = 0; i < stateMachine.m_StateConstantCount; ++i)
    {
        const StateConstant& s = *stateMachine.m_StateConstantArray[i];
        if (s.m_FullPathID == id || s.m_PathID == id || s.m_NameID == id)
            return i;
    }
    return kNoState;
}

// Goes through the index array, so sets can share a tree: with indices {-1, 1, 1}, set 0 has no
// motion, sets 1 and 2 use tree 1, and set 3 is past the end and gives null.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

const TransitionConstant* GetTransitionConstant(const StateMachineConstant& stateMachine, uint32_t sourceState,
                                                uint32_t transitionIndex)
{
    if (transitionIndex == kNoState)
        return nullptr;
    if (sourceState == kNoState)
        return transitionIndex < stateMachine.m_AnyStateTransitionConstantCount
                   ? stateMachine.m_AnyStateTransitionConstantArray[transitionIndex].Get()
                   : nullptr;
    if (sourceState >= stateMachine.m_StateConstantCount)
        return nullptr;
    const StateConstant& s = *stateMachine.m_StateConstantArray[sourceState];
    return transitionIndex < s.m_TransitionConstantCount ? s.m_TransitionConstantArray[transitionIndex].Get()
                                                         : nullptr;
}
} // namespace kinetra
