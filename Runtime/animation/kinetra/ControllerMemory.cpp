// Creation and destruction of the per-animator controller records.
#include "Runtime/animation/kinetra/StateMachine.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"

namespace kinetra
{
namespace
{
// Takes the highest node count over the states and motion sets, so one workspace of this size fits
// whichever tree plays: trees of 3, 7 and 5 nodes give 7. Trees that no motion set refers to are
// not counted.
uint32_t LargestTree(const StateMachineConstant& sm)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < sm.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *sm.m_StateConstantArray[s];
        for (uint32_t m = 0; m < sm.m_MotionSetCount; ++m)
        {
            const uint32_t n = BlendTreeNodeCount(GetStateBlendTree(state, m));
            largest = n > largest ? n : largest;
        }
    }
    return largest;
}

// Counts bool and trigger parameters together; the result sizes m_TriggerConsumed. Float, bool,
// trigger, bool gives 3, and a null description gives 0.
uint32_t BoolSlotCount(const ValueArrayConstant* values)
{
    uint32_t n = 0;
    if (values)
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolType || values->m_ValueArray[i].m_Type == kTriggerType)
                ++n;
    return n;
}

// Gives back the storage only, and accepts null. Anything the elements own has to be destroyed
// beforehand.
template <class T>
void Free(memory::Allocator& allocator, T* p)
{
    if (p)
        allocator.Deallocate(p);
}
} // namespace

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* m = memory::New<StateMachineMemory>(allocator);
    if (m == nullptr)
        return nullptr;
    memory::AllocateArray(allocator, m->m_MotionSetCount, m->m_MotionSetAutoWeightArray, constant.m_MotionSetCount);
    // The memory begins in the default state. With no states this index names nothing.
    m->m_CurrentStateIndex = constant.m_DefaultState;
    return m;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array goes first, because its pointer lives in the record freed next.
    memory::DeallocateArray(allocator, memory->m_MotionSetAutoWeightArray);
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator)
{
    return memory::New<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    memory::Delete(allocator, output);
}

// Builds a blend-tree input and output per motion set, but a single blend-tree workspace for them
// all, sized for the largest tree. The trigger flags are attached later by
// CreateControllerWorkspace.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant,
                                                   const ValueArrayConstant* description, uint32_t leafCapacity,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* ws = memory::New<StateMachineWorkspace>(allocator);
    if (ws == nullptr)
        return nullptr;
    const uint32_t sets = constant.m_MotionSetCount;
    ws->m_BlendTreeInputs = memory::NewArray<BlendTreeInput*>(allocator, sets);
    ws->m_BlendTreeOutputs = memory::NewArray<BlendTreeOutput*>(allocator, sets);
    // If either array is missing the count is 0, so neither the loop below nor the one in the
    // destroy function indexes a null array.
    ws->m_MotionSetCount = (ws->m_BlendTreeInputs && ws->m_BlendTreeOutputs) ? sets : 0;
    for (uint32_t i = 0; i < ws->m_MotionSetCount; ++i)
    {
        ws->m_BlendTreeInputs[i] = CreateBlendTreeInput(allocator);
        ws->m_BlendTreeOutputs[i] = CreateBlendTreeOutput(leafCapacity, allocator);
    }
    ws->m_BlendTreeWorkspace = CreateBlendTreeWorkspace(LargestTree(constant), allocator);
    // Only the pointer is kept, so the description must outlive the workspace.
    ws->m_Description = description;
    return ws;
}

// Leaves m_TriggerConsumed and m_Description alone, as this workspace owns neither. The per-set
// objects go before the pointer arrays that lead to them.
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_MotionSetCount; ++i)
    {
        DestroyBlendTreeInput(workspace->m_BlendTreeInputs[i], allocator);
        DestroyBlendTreeOutput(workspace->m_BlendTreeOutputs[i], allocator);
    }
    Free(allocator, workspace->m_BlendTreeInputs);
    Free(allocator, workspace->m_BlendTreeOutputs);
    DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspace, allocator);
    allocator.Deallocate(workspace);
}

// Gives one animator its own changeable state, seeded from the shared constant. Expects a constant
// that CheckConstant accepts, since layer and state machine records are dereferenced without null
// tests.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* m = memory::New<ControllerMemory>(allocator);
    if (m == nullptr)
        return nullptr;
    memory::AllocateArray(allocator, m->m_StateMachineCount, m->m_StateMachineMemory, constant.m_StateMachineCount);
    memory::AllocateArray(allocator, m->m_LayerCount, m->m_LayerWeights, constant.m_LayerCount);
    for (uint32_t i = 0; i < m->m_LayerCount; ++i)
        m->m_LayerWeights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
    // The defaults are copied into the animator's own array, because the constant is shared and
    // must not change with one animator's parameters. Without defaults the array stays as
    // CreateValueArray made it.
    if (values && !constant.m_DefaultValues.IsNull())
        CopyValueArray(*constant.m_DefaultValues, *values);
    m->m_Values.Set(values);
    for (uint32_t i = 0; i < m->m_StateMachineCount; ++i)
        m->m_StateMachineMemory[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], allocator));
    return m;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The state machine memories are reached through the array, so they are destroyed before it.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    memory::DeallocateArray(allocator, memory->m_LayerWeights);
    memory::DeallocateArray(allocator, memory->m_StateMachineMemory);
    allocator.Deallocate(memory);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerInput* input = memory::New<ControllerInput>(allocator);
    if (input == nullptr)
        return nullptr;
    // One request per layer. The input is returned even when this array can't be allocated.
    input->m_GotoStateRequests = memory::NewArray<GotoStateRequest>(allocator, constant.m_LayerCount);
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    Free(allocator, input->m_GotoStateRequests);
    allocator.Deallocate(input);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* ws = memory::New<ControllerWorkspace>(allocator);
    if (ws == nullptr)
        return nullptr;
    const uint32_t n = constant.m_StateMachineCount;
    ws->m_StateMachineWorkspaces = memory::NewArray<StateMachineWorkspace*>(allocator, n);
    ws->m_StateMachineOutputs = memory::NewArray<StateMachineOutput*>(allocator, n);
    ws->m_StateMachineCount = (ws->m_StateMachineWorkspaces && ws->m_StateMachineOutputs) ? n : 0;
    // One weight row serves the whole controller, so it takes the largest motion set count: 1, 3
    // and 2 give room for 3 weights.
    uint32_t largestSets = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t sets = constant.m_StateMachineArray[i]->m_MotionSetCount;
        largestSets = sets > largestSets ? sets : largestSets;
    }
    ws->m_MotionSetWeights = memory::NewArray<float>(allocator, largestSets);
    ws->m_MotionSetWeightCount = ws->m_MotionSetWeights ? largestSets : 0;
    // The flags have to exist before the loop below, which hands their pointer to each state
    // machine workspace.
    const uint32_t triggers = BoolSlotCount(constant.m_Values.Get());
    ws->m_TriggerConsumed = memory::NewArray<uint8_t>(allocator, triggers);
    ws->m_TriggerCount = ws->m_TriggerConsumed ? triggers : 0;
    for (uint32_t i = 0; i < ws->m_StateMachineCount; ++i)
    {
        const StateMachineConstant& sm = *constant.m_StateMachineArray[i];
        ws->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        // The node count serves as leaf capacity, as a tree can't have more leaves than nodes.
        StateMachineWorkspace* smws =
            CreateStateMachineWorkspace(sm, constant.m_Values.Get(), LargestTree(sm), allocator);
        if (smws)
        {
            // The state machine workspaces point at the same flags, so a trigger marked through
            // one is seen through the others. The controller workspace stays the owner.
            smws->m_TriggerConsumed = ws->m_TriggerConsumed;
            smws->m_TriggerCount = ws->m_TriggerCount;
        }
        ws->m_StateMachineWorkspaces[i] = smws;
    }
    return ws;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    Free(allocator, workspace->m_MotionSetWeights);
    // Freed once here, after the state machine workspaces that borrowed it are gone.
    Free(allocator, workspace->m_TriggerConsumed);
    Free(allocator, workspace->m_StateMachineWorkspaces);
    Free(allocator, workspace->m_StateMachineOutputs);
    allocator.Deallocate(workspace);
}
} // namespace kinetra
