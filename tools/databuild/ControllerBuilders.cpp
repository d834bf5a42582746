/*
 * Translates controller descriptions into kinetra constants whose records and arrays come from the
 * caller's allocator. BuildController goes through layers, then state machines with their states,
 * transitions, blend trees and selectors, and last the parameters with their defaults. Names
 * become hashes through ID, while transition destinations become indices within their own state
 * machine. The static BlendTreeDescription makers only prepare descriptions; FillTree later turns
 * those into nodes and computes the data that 2D blending needs.
 */
#include "tools/databuild/ControllerBuilders.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include <cmath>

namespace databuild
{
namespace
{
using kinetra::OffsetPtr;
using kinetra::memory::Allocator;

template <class T>
T* NewRecord(Allocator& a)
{
    return kinetra::memory::New<T>(a);
}

// An array of records: count pointers, each to a fresh record.
template <class T>
T* RecordArray(Allocator& a, uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, size_t n, uint32_t i)
{
    // The pointer array is allocated on the first pass only, so a caller must start at 0, go up by
    // one and pass the same n throughout. With an empty list the caller's loop never gets here,
    // and count and data stay as the owning record was created.
    if (i == 0)
        kinetra::memory::AllocateArray(a, count, data, static_cast<uint32_t>(n));
    T* record = NewRecord<T>(a);
    data[i].Set(record);
    return record;
}

// Copies a plain vector into the allocator's memory. Unlike RecordArray it is called for empty
// vectors too, with a length of 0.
template <class T>
void Values(Allocator& a, uint32_t& count, OffsetPtr<T>& data, const std::vector<T>& values)
{
    kinetra::memory::AllocateArray(a, count, data, static_cast<uint32_t>(values.size()));
    for (uint32_t i = 0; i < count; ++i)
        data[i] = values[i];
}

// Gives an empty name the identifier 0 instead of hashing it. Where 0 would not do for "none", as
// with blend parameters, the caller tests for the empty name itself.
uint32_t ID(const std::string& name)
{
    return name.empty() ? 0 : AnimationNameID(name);
}

void FillConditions(Allocator& a, uint32_t& count, OffsetPtr<OffsetPtr<kinetra::ConditionConstant>>& data,
                    const std::vector<ConditionDescription>& conditions)
{
    for (uint32_t i = 0; i < conditions.size(); ++i)
    {
        kinetra::ConditionConstant* c = RecordArray(a, count, data, conditions.size(), i);
        c->m_ConditionMode = conditions[i].mode;
        c->m_EventID = ID(conditions[i].parameter);
        c->m_EventThreshold = conditions[i].threshold;
    }
}

// A name takes precedence over destinationIndex and is looked up in this machine only; the first
// state with that name wins. With states Idle and Run, "Run" gives 1. A name that matches nothing
// gives kNoState, while an index is passed on unchanged, which is how a selector is reached.
uint32_t Destination(const TransitionDescription& t, const StateMachineDescription& sm)
{
    if (t.destination.empty())
        return t.destinationIndex;
    for (uint32_t i = 0; i < sm.states.size(); ++i)
        if (sm.states[i].name == t.destination)
            return i;
    return kinetra::kNoState;
}

void FillTransition(Allocator& a, kinetra::TransitionConstant& c, const TransitionDescription& t,
                    const StateMachineDescription& sm)
{
    FillConditions(a, c.m_ConditionConstantCount, c.m_ConditionConstantArray, t.conditions);
    c.m_DestinationState = Destination(t, sm);
    // A transition has just one name, so both identifiers carry the same hash.
    c.m_FullPathID = ID(t.name);
    c.m_ID = ID(t.name);
    c.m_TransitionDuration = t.duration;
    c.m_TransitionOffset = t.offset;
    c.m_ExitTime = t.exitTime;
    c.m_HasExitTime = t.hasExitTime;
    c.m_HasFixedDuration = t.fixedDuration;
    c.m_InterruptionSource = t.interruptionSource;
    c.m_OrderedInterruption = t.orderedInterruption;
    c.m_CanTransitionToSelf = t.canTransitionToSelf;
}

// Used for the transitions of a state and for those from any state; sm is the machine in which
// destination names are looked up.
void FillTransitions(Allocator& a, uint32_t& count, OffsetPtr<OffsetPtr<kinetra::TransitionConstant>>& data,
                     const std::vector<TransitionDescription>& transitions, const StateMachineDescription& sm)
{
    for (uint32_t i = 0; i < transitions.size(); ++i)
        FillTransition(a, *RecordArray(a, count, data, transitions.size(), i), transitions[i], sm);
}

// Signed angle from a to b in radians, from the cross and dot products, so the vectors need not be
// normalised. From (1, 0) to (0, 1) it is atan2(1, 0), about 1.571, and the other way round it is
// negative. A zero vector has no direction and counts as angle 0.
float Angle(const kinetra::float2& a, const kinetra::float2& b)
{
    if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0))
        return 0;
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

// Precomputes what depends on the child positions alone. The freeform kinds also get a vector and
// a scale for each ordered pair of children, so their memory grows with the square of the child
// count.
void FillBlend2d(Allocator& a, kinetra::Blend2dDataConstant& d, uint32_t type,
                 const std::vector<kinetra::float2>& p)
{
    const uint32_t n = static_cast<uint32_t>(p.size());
    Values(a, d.m_ChildPositionCount, d.m_ChildPositionArray, p);
    std::vector<float> magnitudes(n);
    for (uint32_t i = 0; i < n; ++i)
        magnitudes[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
    Values(a, d.m_ChildMagnitudeCount, d.m_ChildMagnitudeArray, magnitudes);
    // This kind gets positions and magnitudes only; its pair and neighbour arrays are not
    // allocated.
    if (type == kinetra::kBlendSimpleDirectional2d)
        return;
    // Widened before multiplying, so the product is not formed in 32 bits.
    std::vector<kinetra::float2> pairs(size_t(n) * n);
    std::vector<float> scales(size_t(n) * n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
        {
            // The entry for going from child i to child j lies in row j: with three children, i =
            // 0 and j = 2 use slot 2 * 3 + 0 = 6. Vectors and scales share this layout and must
            // change together.
            kinetra::float2& v = pairs[size_t(j) * n + i];
            float& s = scales[size_t(j) * n + i];
            // A child paired with itself keeps the scale of 0 that the vector was filled with.
            if (i == j)
                continue;
            if (type == kinetra::kBlendFreeformCartesian2d)
            {
                v.x = p[j].x - p[i].x;
                v.y = p[j].y - p[i].y;
                const float l2 = v.x * v.x + v.y * v.y;
                // Inverse squared distance: from (0, 0) to (2, 0) the vector is (2, 0) and the
                // scale 1 / 4 = 0.25. Children at the same position get 0 instead of a division by
                // zero.
                s = l2 > 0 ? 1 / l2 : 0;
            }
            else
            {
                // The remaining kind compares angle and relative length. Magnitudes 1 and 3
                // average 2, so the scale is 0.5 and v.y is (3 - 1) * 0.5 = 1. Two children at the
                // origin give a scale of 0.
                const float average = (magnitudes[i] + magnitudes[j]) * 0.5f;
                s = average > 0 ? 1 / average : 0;
                v.x = Angle(p[i], p[j]);
                v.y = (magnitudes[j] - magnitudes[i]) * s;
            }
        }
    Values(a, d.m_ChildPairVectorCount, d.m_ChildPairVectorArray, pairs);
    Values(a, d.m_ChildPairAvgMagInvCount, d.m_ChildPairAvgMagInvArray, scales);
    kinetra::memory::AllocateArray(a, d.m_ChildNeighborListCount, d.m_ChildNeighborListArray, n);
    // Neighbours are simply the other children, without any selection by distance: with three
    // children, child 1 lists 0 and 2.
    for (uint32_t i = 0; i < n; ++i)
    {
        std::vector<uint32_t> others;
        for (uint32_t j = 0; j < n; ++j)
            if (j != i)
                others.push_back(j);
        Values(a, d.m_ChildNeighborListArray[i].m_Count, d.m_ChildNeighborListArray[i].m_NeighborArray, others);
    }
}

// Nodes keep their list positions, because the child indices in the description are copied as they
// are and refer to those positions.
void FillTree(Allocator& a, kinetra::BlendTreeConstant& tree, const BlendTreeDescription& description)
{
    const auto& nodes = description.nodes;
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        kinetra::BlendTreeNodeConstant* n = RecordArray(a, tree.m_NodeCount, tree.m_NodeArray, nodes.size(), i);
        const BlendNodeDescription& d = nodes[i];
        n->m_BlendType = d.type;
        // An unnamed parameter becomes kNoParameter here, not the 0 that ID would return.
        n->m_BlendEventID = d.parameterX.empty() ? kinetra::kNoParameter : ID(d.parameterX);
        n->m_BlendEventYID = d.parameterY.empty() ? kinetra::kNoParameter : ID(d.parameterY);
        Values(a, n->m_ChildCount, n->m_ChildIndices, d.children);
        n->m_ClipID = d.clip < 0 ? kinetra::kNoClip : uint32_t(d.clip);
        n->m_Duration = d.duration;
        n->m_CycleOffset = d.cycleOffset;
        n->m_Mirror = d.mirror;
        // A leaf needs no blend data. Its type is kBlend1d by default, so without this test it
        // would receive an empty 1D record.
        if (d.children.empty())
            continue;
        switch (d.type)
        {
        case kinetra::kBlend1d:
        {
            kinetra::Blend1dDataConstant* data = NewRecord<kinetra::Blend1dDataConstant>(a);
            // The count stored in this record comes from the thresholds and not from the children,
            // so the description should hold one threshold per child.
            Values(a, data->m_ChildCount, data->m_ChildThresholdArray, d.thresholds);
            n->m_Blend1dData.Set(data);
            break;
        }
        case kinetra::kBlendDirect:
        {
            kinetra::BlendDirectDataConstant* data = NewRecord<kinetra::BlendDirectDataConstant>(a);
            std::vector<uint32_t> ids;
            // An empty name still takes its slot, which keeps entry i with child i.
            for (const std::string& p : d.directParameters)
                ids.push_back(p.empty() ? kinetra::kNoParameter : ID(p));
            Values(a, data->m_ChildBlendEventIDCount, data->m_ChildBlendEventIDArray, ids);
            data->m_NormalizedBlendValues = d.normalized;
            n->m_BlendDirectData.Set(data);
            break;
        }
        // Whatever is neither 1D nor direct is taken as a 2D kind and reads positions.
        default:
        {
            kinetra::Blend2dDataConstant* data = NewRecord<kinetra::Blend2dDataConstant>(a);
            FillBlend2d(a, *data, d.type, d.positions);
            n->m_Blend2dData.Set(data);
            break;
        }
        }
    }
}

// Puts the root at index 0 and one leaf per clip behind it. Clips {4, 7} give the root children
// {1, 2}, with clip 4 in node 1 and clip 7 in node 2. The root is taken by value, so adding
// children leaves the caller's copy alone.
BlendTreeDescription Inner(BlendNodeDescription root, const std::vector<int32_t>& clips)
{
    BlendTreeDescription tree;
    for (uint32_t i = 0; i < clips.size(); ++i)
        root.children.push_back(i + 1);
    tree.nodes.push_back(root);
    for (int32_t clip : clips)
    {
        BlendNodeDescription leaf;
        leaf.clip = clip;
        tree.nodes.push_back(leaf);
    }
    return tree;
}
} // namespace

// Holds no nodes; the flag makes BuildController store -1 for the motion set instead of a tree
// index.
BlendTreeDescription BlendTreeDescription::None()
{
    BlendTreeDescription tree;
    tree.absent = true;
    return tree;
}

BlendTreeDescription BlendTreeDescription::Leaf(int32_t clip, float duration)
{
    BlendTreeDescription tree;
    BlendNodeDescription leaf;
    leaf.clip = clip;
    leaf.duration = duration;
    tree.nodes.push_back(leaf);
    return tree;
}

// thresholds[i] belongs to clips[i], so both lists need the same length and order.
BlendTreeDescription BlendTreeDescription::Blend1d(const std::string& parameter, const std::vector<float>& thresholds,
                                                   const std::vector<int32_t>& clips)
{
    BlendNodeDescription root;
    root.type = kinetra::kBlend1d;
    root.parameterX = parameter;
    root.thresholds = thresholds;
    return Inner(root, clips);
}

BlendTreeDescription BlendTreeDescription::Blend2d(uint32_t type, const std::string& x, const std::string& y,
                                                   const std::vector<kinetra::float2>& positions,
                                                   const std::vector<int32_t>& clips)
{
    BlendNodeDescription root;
    // Must be one of the 2D kinds: the 1D and direct cases in FillTree read thresholds or direct
    // parameters, which are not set here.
    root.type = type;
    root.parameterX = x;
    root.parameterY = y;
    root.positions = positions;
    return Inner(root, clips);
}

BlendTreeDescription BlendTreeDescription::Direct(const std::vector<std::string>& parameters,
                                                  const std::vector<int32_t>& clips, bool normalized)
{
    BlendNodeDescription root;
    root.type = kinetra::kBlendDirect;
    root.directParameters = parameters;
    root.normalized = normalized;
    return Inner(root, clips);
}

// Hashes the joined text, so "Base" and "Run" give the identifier of "Base.Run". BuildController
// and the name table of BuildAnimatorController both call this, which keeps their keys equal.
uint32_t StatePathID(const std::string& stateMachine, const std::string& state)
{
    return AnimationNameID(stateMachine + "." + state);
}

kinetra::ControllerConstant* BuildController(const ControllerDescription& description, Allocator& a)
{
    kinetra::ControllerConstant* c = NewRecord<kinetra::ControllerConstant>(a);
    for (uint32_t l = 0; l < description.layers.size(); ++l)
    {
        kinetra::LayerConstant* layer = RecordArray(a, c->m_LayerCount, c->m_LayerArray, description.layers.size(), l);
        const LayerDescription& d = description.layers[l];
        layer->m_StateMachineIndex = d.stateMachine;
        layer->m_StateMachineMotionSetIndex = d.motionSet;
        layer->m_BodyMask = kinetra::HumanPoseMaskFull();
        // The mask is a new record that gets no entries here.
        layer->m_SkeletonMask.Set(NewRecord<kinetra::SkeletonMask>(a));
        layer->m_Binding = ID(d.name);
        layer->m_LayerBlendingMode = d.blending;
        layer->m_DefaultWeight = d.defaultWeight;
        layer->m_IKPass = d.ikPass;
        layer->m_SyncedLayerAffectsTiming = d.syncedLayerAffectsTiming;
    }
    for (uint32_t s = 0; s < description.stateMachines.size(); ++s)
    {
        const StateMachineDescription& d = description.stateMachines[s];
        kinetra::StateMachineConstant* sm =
            RecordArray(a, c->m_StateMachineCount, c->m_StateMachineArray, description.stateMachines.size(), s);
        sm->m_MotionSetCount = d.motionSetCount;
        for (uint32_t i = 0; i < d.states.size(); ++i)
        {
            const StateDescription& sd = d.states[i];
            kinetra::StateConstant* st = RecordArray(a, sm->m_StateConstantCount, sm->m_StateConstantArray,
                                                     d.states.size(), i);
            FillTransitions(a, st->m_TransitionConstantCount, st->m_TransitionConstantArray, sd.transitions, d);
            // One entry per motion set, pointing into the shorter list of trees that exist.
            // Motions {A, none, B} give the indices {0, -1, 1} and two trees.
            std::vector<int32_t> index;
            // Points into the description, which stays unchanged while the trees are filled.
            std::vector<const BlendTreeDescription*> present;
            for (const BlendTreeDescription& m : sd.motions)
            {
                index.push_back(m.absent ? -1 : int32_t(present.size()));
                if (!m.absent)
                    present.push_back(&m);
            }
            Values(a, st->m_BlendTreeConstantIndexCount, st->m_BlendTreeConstantIndexArray, index);
            for (uint32_t t = 0; t < present.size(); ++t)
                FillTree(a, *RecordArray(a, st->m_BlendTreeConstantCount, st->m_BlendTreeConstantArray,
                                         present.size(), t),
                         *present[t]);
            st->m_NameID = ID(sd.name);
            st->m_PathID = StatePathID(d.name, sd.name);
            st->m_FullPathID = st->m_PathID;
            st->m_TagID = ID(sd.tag);
            st->m_SpeedParamID = ID(sd.speedParameter);
            st->m_MirrorParamID = ID(sd.mirrorParameter);
            st->m_CycleOffsetParamID = ID(sd.cycleOffsetParameter);
            st->m_Speed = sd.speed;
            st->m_CycleOffset = sd.cycleOffset;
            st->m_IKOnFeet = sd.ikOnFeet;
            st->m_WriteDefaultValues = sd.writeDefaultValues;
            st->m_Loop = sd.loop;
            st->m_Mirror = sd.mirror;
            // Without a match m_DefaultState keeps the value it was created with; if several
            // states bear the name, the last one stays.
            if (sd.name == d.defaultState)
                sm->m_DefaultState = i;
        }
        FillTransitions(a, sm->m_AnyStateTransitionConstantCount, sm->m_AnyStateTransitionConstantArray,
                        d.anyStateTransitions, d);
        for (uint32_t i = 0; i < d.selectors.size(); ++i)
        {
            // Position matters: a transition reaches selector i through kSelectorBase + i, so
            // reordering the list redirects such transitions.
            const SelectorDescription& sel = d.selectors[i];
            kinetra::SelectorStateConstant* node = RecordArray(
                a, sm->m_SelectorStateConstantCount, sm->m_SelectorStateConstantArray, d.selectors.size(), i);
            node->m_FullPathID = ID(sel.machine);
            node->m_IsEntry = sel.entry;
            for (uint32_t k = 0; k < sel.transitions.size(); ++k)
            {
                kinetra::SelectorTransitionConstant* t = RecordArray(
                    a, node->m_TransitionConstantCount, node->m_TransitionConstantArray, sel.transitions.size(), k);
                // Names are looked up among the states of the enclosing machine d. Apart from the
                // destination, only the conditions of a selector's transition are read.
                t->m_Destination = Destination(sel.transitions[k], d);
                FillConditions(a, t->m_ConditionConstantCount, t->m_ConditionConstantArray,
                               sel.transitions[k].conditions);
            }
        }
    }
    std::vector<ValueDescription> values;
    for (const ParameterDescription& p : description.parameters)
        values.push_back(ValueDescription(p.name, p.type));
    c->m_Values.Set(BuildValueArrayConstant(values, a));
    // Laid out from m_Values, which therefore has to be built and set first.
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(c->m_Values.Get(), a);
    for (uint32_t i = 0; i < description.parameters.size(); ++i)
    {
        // Parameter i and value i are taken as the same thing, so the values must be pushed in
        // parameter order. m_Index is the slot within the array of that type, not the parameter's
        // position.
        const kinetra::ValueConstant& v = c->m_Values->m_ValueArray[i];
        const float d = description.parameters[i].defaultValue;
        switch (v.m_Type)
        {
        case kinetra::kFloatType: defaults->m_FloatValues[v.m_Index] = d; break;
        // The default is held as a float and loses its fraction here: 2.7 becomes 2 and -2.7
        // becomes -2.
        case kinetra::kIntType: defaults->m_IntValues[v.m_Index] = int32_t(d); break;
        case kinetra::kBoolType:
        // Triggers share the bool array, and a default other than 0 starts them set.
        case kinetra::kTriggerType: defaults->m_BoolValues[v.m_Index] = d != 0; break;
        default: break;
        }
    }
    c->m_DefaultValues.Set(defaults);
    return c;
}
} // namespace databuild
