#pragma once
// What the controller blob fuzz target reads and its seed writer writes: the
// controller asset's blob entry over its own arena, and sample controllers
// (one with every record kind, one whose selector nodes lead back to each
// other). Header-only, without the test framework.
#include "Runtime/animation/kinetra/Controller.h"
#include "tools/databuild/ControllerBuilders.h"

namespace kinetra_test
{
struct ControllerBlobAsset
{
    kinetra::memory::ChainedAllocator arena{4096};
    kinetra::ControllerConstant* root = nullptr;
    uint32_t size = 0;
    bool sound = true;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TF>
    void Transfer(TF& t)
    {
        sound = kinetra::TransferControllerBlob(t, arena, root, size);
    }
};

// variant 0: two layers over a state machine of a 2D tree, a 1D tree and a
// direct tree with exit-time and trigger transitions; 1: an entry node and a
// second node that lead to each other while their conditions hold.
inline databuild::ControllerDescription SampleController(int variant)
{
    using namespace kinetra;
    using databuild::BlendTreeDescription;
    using databuild::TransitionDescription;
    databuild::ControllerDescription c;
    databuild::StateMachineDescription sm;
    sm.name = "Base";
    sm.motionSetCount = 2;
    const char* names[] = {"A", "B", "C"};
    for (int s = 0; s < 3; ++s)
    {
        databuild::StateDescription state;
        state.name = names[s];
        state.motions = {s == 0   ? BlendTreeDescription::Blend2d(kBlendFreeformCartesian2d, "X", "Y",
                                                                  {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2})
                         : s == 1 ? BlendTreeDescription::Blend1d("X", {0, 1}, {1, 2})
                                  : BlendTreeDescription::Direct({"X", "Y"}, {0, 2}, true),
                         BlendTreeDescription::Leaf(s)};
        TransitionDescription t;
        t.destination = names[(s + 1) % 3];
        t.conditions = {{s == 1 ? kConditionIf : kConditionGreater, s == 1 ? "Go" : "X", 0.5f}};
        t.duration = 0.2f;
        t.hasExitTime = s == 2;
        t.interruptionSource = s + 1;
        state.transitions = {t};
        sm.states.push_back(state);
    }
    if (variant == 1)
    {
        TransitionDescription in;
        in.destinationIndex = kSelectorBase;
        in.conditions = {{kConditionIf, "Go"}};
        sm.states[0].transitions.push_back(in);
        databuild::SelectorDescription a, b;
        a.machine = "Base.Sub";
        b.machine = "Base.Sub.Deeper";
        b.entry = false;
        TransitionDescription ab, ba;
        ab.destinationIndex = kSelectorBase + 1;
        ba.destinationIndex = kSelectorBase;
        a.transitions = {ab};
        b.transitions = {ba};
        sm.selectors = {a, b};
    }
    c.stateMachines = {sm};
    c.layers = {{"Base", 0, 0, 1}, {"Synced", 0, 1, 0.5f, kLayerAdditive, true, true}};
    c.parameters = {{"X", kFloatType}, {"Y", kFloatType}, {"Go", kTriggerType}, {"Mode", kIntType}};
    return c;
}
} // namespace kinetra_test
