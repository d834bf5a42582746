#pragma once
// Controller constants made from code: layers, state machines with their
// states, transitions and conditions, entry/exit selector nodes, blend trees
// (one leaf, 1D, the three 2D kinds, direct) and the parameters with their
// defaults. Shared by the data builder, the animation tests and benchmarks.
// Identifiers are the CRC-32 of the names; a state's path is
// "<state machine>.<state>".
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/animation/kinetra/Controller.h"
#include "tools/databuild/AnimationBuilders.h"

namespace databuild
{
struct BlendNodeDescription
{
    uint32_t type = kinetra::kBlend1d;
    std::string parameterX, parameterY;
    std::vector<uint32_t> children; // node indices, each above this node's
    std::vector<float> thresholds;  // 1D
    std::vector<kinetra::float2> positions; // 2D
    std::vector<std::string> directParameters; // direct ("" for none)
    bool normalized = false;
    int32_t clip = -1; // a leaf's clip index
    float duration = 1;
    float cycleOffset = 0;
    bool mirror = false;
};

struct BlendTreeDescription
{
    std::vector<BlendNodeDescription> nodes;
    bool absent = false; // no motion for this motion set

    static BlendTreeDescription None();
    static BlendTreeDescription Leaf(int32_t clip, float duration = 1);
    // One inner node over one leaf per (threshold, clip).
    static BlendTreeDescription Blend1d(const std::string& parameter, const std::vector<float>& thresholds,
                                        const std::vector<int32_t>& clips);
    // One 2D node (type 1 to 3) over one leaf per (position, clip); the pair
    // vectors, scales and neighbour lists of the freeform kinds follow from
    // the positions.
    static BlendTreeDescription Blend2d(uint32_t type, const std::string& x, const std::string& y,
                                        const std::vector<kinetra::float2>& positions,
                                        const std::vector<int32_t>& clips);
    static BlendTreeDescription Direct(const std::vector<std::string>& parameters, const std::vector<int32_t>& clips,
                                       bool normalized);
};

struct ConditionDescription
{
    uint32_t mode = kinetra::kConditionIf;
    std::string parameter;
    float threshold = 0;
};

struct TransitionDescription
{
    std::string destination;              // a state of the same state machine, or
    uint32_t destinationIndex = 0;        // used when destination is empty (kSelectorBase + i for a selector)
    std::vector<ConditionDescription> conditions;
    float duration = 0;
    float offset = 0;
    float exitTime = 0.9f;
    bool hasExitTime = false;
    bool fixedDuration = false;
    int32_t interruptionSource = kinetra::kInterruptionNone;
    bool orderedInterruption = true;
    bool canTransitionToSelf = false;
    std::string name;
};

struct StateDescription
{
    std::string name;
    std::vector<BlendTreeDescription> motions; // per motion set
    std::vector<TransitionDescription> transitions;
    std::string tag;
    float speed = 1;
    float cycleOffset = 0;
    std::string speedParameter, mirrorParameter, cycleOffsetParameter;
    bool ikOnFeet = true;
    bool writeDefaultValues = true;
    bool loop = true;
    bool mirror = false;
};

struct SelectorDescription
{
    std::string machine; // the path its enter and exit messages name
    bool entry = true;
    std::vector<TransitionDescription> transitions; // destination and conditions only
};

struct StateMachineDescription
{
    std::string name;
    std::vector<StateDescription> states;
    std::vector<TransitionDescription> anyStateTransitions;
    std::vector<SelectorDescription> selectors;
    std::string defaultState; // the first state when empty
    uint32_t motionSetCount = 1;
};

struct LayerDescription
{
    std::string name;
    uint32_t stateMachine = 0;
    uint32_t motionSet = 0;
    float defaultWeight = 1;
    int32_t blending = kinetra::kLayerOverride;
    bool ikPass = false;
    bool syncedLayerAffectsTiming = false;
};

struct ParameterDescription
{
    std::string name;
    uint32_t type = kinetra::kFloatType;
    float defaultValue = 0; // bools: not 0
};

struct ControllerDescription
{
    std::vector<LayerDescription> layers;
    std::vector<StateMachineDescription> stateMachines;
    std::vector<ParameterDescription> parameters;
};

kinetra::ControllerConstant* BuildController(const ControllerDescription& description,
                                             kinetra::memory::Allocator& allocator);

// The path identifier a built state gets.
uint32_t StatePathID(const std::string& stateMachine, const std::string& state);
} // namespace databuild
