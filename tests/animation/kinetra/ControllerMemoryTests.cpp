// The per-animator controller records: what they start with, what they
// free, and the packed blob form a saved controller state is kept in.
#include "Runtime/animation/kinetra/StateMachine.h"
#include "tests/animation/kinetra/ControllerTestSupport.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

using namespace kinetra;
using databuild::BlendTreeDescription;
using kinetra_test::ControllerRig;
using kinetra_test::CountingAllocator;

namespace
{
// Gives the tests expectations that differ from plain zeros: the default state is the second one,
// the layer weights are unequal, and "Idle" and "Run" have trees of different sizes.
databuild::ControllerDescription TwoLayers()
{
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.motionSetCount = 2;
    databuild::StateDescription idle;
    idle.name = "Idle";
    // With its three leaves this tree has four nodes, the most of any in the controller. The
    // workspace test expects its capacities to be exactly that.
    idle.motions = {BlendTreeDescription::Blend1d("Speed", {0, 1, 2}, {0, 1, 0}), BlendTreeDescription::Leaf(1)};
    databuild::StateDescription run;
    run.name = "Run";
    run.motions = {BlendTreeDescription::Leaf(0), BlendTreeDescription::None()};
    databuild::TransitionDescription t;
    t.destination = "Idle";
    t.conditions = {{kConditionIf, "Go"}};
    t.duration = 0.5f;
    run.transitions = {t};
    sm.states = {idle, run};
    sm.defaultState = "Run";
    c.stateMachines = {sm};
    c.layers = {{"Base", 0, 0, 1}, {"Synced", 0, 1, 0.25f, kLayerAdditive}};
    c.parameters = {{"Speed", kFloatType, 0.75f}, {"Go", kTriggerType}, {"Count", kIntType, 3},
                    {"Flag", kBoolType, 1}};
    return c;
}
} // namespace

TEST(KinetraControllerMemory, StartsAtTheDefaultStateWithTheDefaultWeightsAndValues)
{
    memory::ChainedAllocator arena(1 << 14);
    ControllerConstant* constant = databuild::BuildController(TwoLayers(), arena);
    CountingAllocator heap;
    ControllerMemory* m = CreateControllerMemory(*constant, heap);
    ASSERT_EQ(m->m_StateMachineCount, 1u);
    ASSERT_EQ(m->m_LayerCount, 2u);
    EXPECT_FLOAT_EQ(m->m_LayerWeights[0], 1);
    EXPECT_FLOAT_EQ(m->m_LayerWeights[1], 0.25f);
    // Values are kept in one array per type, each numbered by itself. "Speed" is float 0 and
    // "Count" is int 0, while the trigger "Go" and the bool "Flag" share the bool array as slots 0
    // and 1.
    EXPECT_FLOAT_EQ(m->m_Values->m_FloatValues[0], 0.75f);
    EXPECT_EQ(m->m_Values->m_IntValues[0], 3);
    EXPECT_FALSE(m->m_Values->m_BoolValues[0]);
    EXPECT_TRUE(m->m_Values->m_BoolValues[1]);
    EXPECT_EQ(m->m_FirstEval, 0);
    EXPECT_FALSE(m->m_InPlayback);
    const StateMachineMemory& sm = *m->m_StateMachineMemory[0];
    // "Run", found by its name in the description, not simply the first state.
    EXPECT_EQ(sm.m_CurrentStateIndex, 1u);
    EXPECT_EQ(sm.m_TransitionIndex, kNoState);
    EXPECT_EQ(sm.m_TransitionSourceStateIndex, kNoState);
    EXPECT_EQ(sm.m_TransitionType, 1u);
    ASSERT_EQ(sm.m_MotionSetCount, 2u);
    EXPECT_FALSE(sm.m_InTransition);

    ControllerInput* input = CreateControllerInput(*constant, heap);
    EXPECT_FLOAT_EQ(input->m_Speed, 1);
    EXPECT_EQ(input->m_GotoStateRequests[1].m_StateID, 0u);
    ControllerWorkspace* ws = CreateControllerWorkspace(*constant, heap);
    EXPECT_EQ(ws->m_TriggerCount, 2u); // the trigger and the bool
    EXPECT_EQ(ws->m_MotionSetWeightCount, 2u);
    // Leaf outputs sized by the largest tree of any state and motion set.
    EXPECT_EQ(ws->m_StateMachineWorkspaces[0]->m_BlendTreeOutputs[0]->m_Capacity, 4u);
    // The machine starts in "Run", whose tree is a single leaf. Sizing by the current state would
    // give 1 and leave too little room once "Idle" plays.
    EXPECT_EQ(ws->m_StateMachineWorkspaces[0]->m_BlendTreeWorkspace->m_NodeCapacity, 4u);

    DestroyControllerWorkspace(ws, heap);
    DestroyControllerInput(input, heap);
    DestroyControllerMemory(m, heap);
    // Checked after all three are destroyed, so any nested array that one of them failed to free
    // would show. The null calls below must do nothing.
    EXPECT_EQ(heap.Live(), 0u);
    DestroyControllerMemory(nullptr, heap);
    DestroyControllerWorkspace(nullptr, heap);
    DestroyControllerInput(nullptr, heap);
}

TEST(KinetraControllerMemory, AnEmptyControllerHasNoMachinesAndNoTriggerFlags)
{
    memory::ChainedAllocator arena(4096);
    databuild::ControllerDescription c;
    c.parameters = {{"Speed", kFloatType}};
    ControllerConstant* constant = databuild::BuildController(c, arena);
    CountingAllocator heap;
    ControllerMemory* m = CreateControllerMemory(*constant, heap);
    EXPECT_EQ(m->m_StateMachineCount, 0u);
    EXPECT_TRUE(m->m_StateMachineMemory.IsNull());
    ControllerWorkspace* ws = CreateControllerWorkspace(*constant, heap);
    // The only parameter is a float, and just triggers and bools get a flag. With none of them the
    // pointer stays null, so code using it has to go by the count.
    EXPECT_EQ(ws->m_TriggerConsumed, nullptr);
    DestroyControllerWorkspace(ws, heap);
    DestroyControllerMemory(m, heap);
    EXPECT_EQ(heap.Live(), 0u);
}

TEST(KinetraControllerMemory, APackedMemoryLaysAStateMachineInItsStoredSize)
{
    memory::ChainedAllocator arena(1 << 14);
    ControllerConstant* constant = databuild::BuildController(TwoLayers(), arena);
    memory::KinetraAllocator heap(kMemAnimation);
    StateMachineMemory* sm = CreateStateMachineMemory(*constant->m_StateMachineArray[0], heap);
    // Set to values other than the defaults, so that the checks below can tell copied data from a
    // freshly made record.
    sm->m_MotionSetAutoWeightArray[1] = 0.5f;
    sm->m_FixedTransition = true;
    uint32_t size = 0;
    StateMachineMemory* packed = blob::PackIntoBlock(*sm, heap, size);
    // 101 bytes of fields, the weights at the next 4-byte boundary.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(packed);
    // The offset is the field size of 101 rounded up to a multiple of 4, which is 104. The array
    // lies inside the same block as the record.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(packed->m_MotionSetAutoWeightArray.Get()) - base, 104);
    // 104 bytes up to the weights and two floats of 4 bytes each, 112 in total.
    EXPECT_EQ(size, 104u + 2 * 4);
    EXPECT_EQ(base[100], 1); // the last flag is the last stored byte
    EXPECT_FLOAT_EQ(packed->m_MotionSetAutoWeightArray[1], 0.5f);
    // One call frees the record together with its weights, as they share the block. The original
    // was allocated piece by piece and needs its own destroy function.
    heap.Deallocate(packed);
    DestroyStateMachineMemory(sm, heap);
}

// A controller state saved into one block mid-transition and played on from
// the copy goes on exactly as the original.
TEST(KinetraControllerMemory, APackedMemoryPlaysOnLikeTheOriginal)
{
    ControllerRig a, b;
    // Both rigs go through the same clips, steps and inputs, so they're in equal states when the
    // copy is made and any later difference comes from the packed memory.
    for (ControllerRig* rig : {&a, &b})
    {
        rig->AddRampClip(0, 1);
        rig->AddRampClip(5, 9, 2);
        rig->Build(TwoLayers());
        rig->Step(0.1f);
        rig->SetBool("Go", true);
        rig->Step(0.1f);
        rig->Step(0.1f);
    }
    uint32_t size = 0;
    ControllerMemory* packed = blob::PackIntoBlock(*b.memory, b.heap, size);
    ControllerMemory* original = b.memory;
    b.memory = packed;
    // Raised only on the copy, so the frames below also show that the flag doesn't change how the
    // state plays on.
    b.memory->m_InPlayback = true;
    for (int frame = 0; frame < 8; ++frame)
    {
        a.Step(0.1f);
        b.Step(0.1f);
        EXPECT_EQ(a.Machine().m_CurrentStateIndex, b.Machine().m_CurrentStateIndex) << frame;
        EXPECT_FLOAT_EQ(a.Machine().m_TransitionTime, b.Machine().m_TransitionTime) << frame;
        EXPECT_FLOAT_EQ(a.Value(), b.Value()) << frame;
        EXPECT_FLOAT_EQ(a.layerWeights[1], b.layerWeights[1]) << frame;
    }
    // The rig gets back the memory it had before, and the packed copy, being a single block, is
    // released here with one call.
    b.memory = original;
    b.heap.Deallocate(packed);
}
