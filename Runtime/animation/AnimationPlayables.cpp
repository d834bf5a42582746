/*
 * Evaluates a graph of animation playables into an EvaluationOutput: bound values with a mask of
 * the written slots, root motion and a human pose. Parents pull from their inputs: a clip samples
 * its curves, a mixer sums by weight, a layer mixer stacks its inputs in port order, and a pose
 * node plays back a stored output. AllocateMemoryRecursive prepares the buffers for the layout in
 * AnimationEvaluationConstant before evaluation. A pass runs between BeginEvaluation, which clears
 * the output, and EndEvaluation, which gives unwritten slots their defaults and turns blended
 * motion deltas back into velocities.
 */
#include "Runtime/animation/AnimationPlayables.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/ClipEvaluation.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/MotionBlend.h"
#include "Runtime/animation/kinetra/RootMotion.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include <algorithm>
#include <atomic>

using namespace kinetra;

// ---- evaluation records ------------------------------------------------------------------------------------------

EvaluationOutput* CreateEvaluationOutput(const AnimationEvaluationConstant& constant, memory::Allocator& allocator)
{
    EvaluationOutput* output = memory::New<EvaluationOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    // The parts are allocated one by one and a failure is not reported as a whole: the record may
    // come back with a null values array, mask, motion or pose, which is why the code below tests
    // for null parts.
    output->m_Values = CreateValueArray(constant.m_Values, allocator);
    output->m_Mask = CreateValueArrayMask(constant.m_Values, allocator);
    if (constant.WantsMotion())
    {
        output->m_Motion = memory::New<ClipMotionResult>(allocator, 16);
        if (output->m_Motion)
            ClipMotionResultReset(*output->m_Motion);
    }
    if (constant.m_Human)
    {
        output->m_HumanPose = memory::New<HumanPose>(allocator, 16);
        if (output->m_HumanPose)
            HumanPoseInit(*output->m_HumanPose);
    }
    return output;
}

void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_Mask, allocator);
    memory::Delete(allocator, output->m_Motion);
    memory::Delete(allocator, output->m_HumanPose);
    memory::Delete(allocator, output);
}

// Builds, for the value types handled here, a table from value slot to the clip curve that drives
// it, with -1 where the clip has none. The record points to the clip, which must outlive it, and
// owns the tables until DestroyClipBindingRecord.
void BuildClipBindingRecord(const ClipMuscleConstant& clip, const ValueArrayConstant& values,
                            AnimationClipBindingRecord& record, memory::Allocator& allocator)
{
    record.m_Clip = &clip;
    const Clip* curves = clip.m_Clip.Get();
    record.m_CurveCount = curves ? ClipCurveCount(*curves) : 0;
    const ValueArrayConstant* binding = curves ? curves->m_Binding.Get() : nullptr;
    uint32_t counts[kLastType] = {};
    // A table must reach the highest slot index of its type, not the number of values: floats at
    // slots 0 and 3 need 4 entries, of which 1 and 2 stay -1.
    for (uint32_t i = 0; i < values.m_Count; ++i)
        if (values.m_ValueArray[i].m_Type < kLastType)
            counts[values.m_ValueArray[i].m_Type] = std::max(counts[values.m_ValueArray[i].m_Type],
                                                             values.m_ValueArray[i].m_Index + 1);
    auto table = [&](uint32_t type) -> int16_t* {
        int16_t* t = memory::NewArray<int16_t>(allocator, counts[type]);
        for (uint32_t i = 0; i < counts[type]; ++i)
            t[i] = -1;
        return t;
    };
    int16_t* position = table(kPositionType);
    int16_t* quaternion = table(kQuaternionType);
    int16_t* scale = table(kScaleType);
    int16_t* floats = table(kFloatType);
    int16_t* ints = table(kIntType);
    for (uint32_t i = 0; i < values.m_Count && binding; ++i)
    {
        const ValueConstant& value = values.m_ValueArray[i];
        int16_t* row = value.m_Type == kPositionType     ? position
                       : value.m_Type == kQuaternionType ? quaternion
                       : value.m_Type == kScaleType      ? scale
                       : value.m_Type == kFloatType      ? floats
                       : value.m_Type == kIntType        ? ints
                                                         : nullptr;
        if (row == nullptr)
            continue;
        // Curves match by ID and type together, and the first match wins. The bound 0x7FFF keeps
        // the curve number within int16_t, so a stored number cannot turn negative and be read as
        // an unbound slot.
        for (uint32_t c = 0; c < binding->m_Count && c < record.m_CurveCount && c < 0x7FFF; ++c)
            if (binding->m_ValueArray[c].m_ID == value.m_ID && binding->m_ValueArray[c].m_Type == value.m_Type)
            {
                row[value.m_Index] = int16_t(c);
                break;
            }
    }
    record.m_Index.m_Position = position;
    record.m_Index.m_Quaternion = quaternion;
    record.m_Index.m_Scale = scale;
    record.m_Index.m_Float = floats;
    record.m_Index.m_Int = ints;
}

// Resets the record after freeing its tables, so that a stale pointer is not freed a second time.
// The allocator must be the one given to BuildClipBindingRecord.
void DestroyClipBindingRecord(AnimationClipBindingRecord& record, memory::Allocator& allocator)
{
    for (const int16_t* t : {record.m_Index.m_Position, record.m_Index.m_Quaternion, record.m_Index.m_Scale,
                             record.m_Index.m_Float, record.m_Index.m_Int})
        if (t)
            allocator.Deallocate(const_cast<int16_t*>(t));
    record = AnimationClipBindingRecord();
}

namespace
{
// An output with nothing written: no value, identity root motion, a reset
// human pose.
void ClearOutput(EvaluationOutput& output)
{
    // Clearing the mask is enough to drop the values: the old numbers stay in memory, but no slot
    // counts as written. The layer mixer depends on this, as layer 0 may read its own values of
    // the last frame as its base.
    if (output.m_Mask)
        ClearValueArrayMask(*output.m_Mask);
    if (output.m_Motion)
        ClipMotionResultReset(*output.m_Motion);
    if (output.m_HumanPose)
        HumanPoseReset(*output.m_HumanPose);
}

// Copies the parts that both records have and leaves the target's other parts as they were. The
// argument orders differ: CopyValueArray takes the source first, CopyValueArrayMask the target
// first.
void CopyOutput(const EvaluationOutput& from, EvaluationOutput& to)
{
    if (from.m_Values && to.m_Values)
        CopyValueArray(*from.m_Values, *to.m_Values);
    if (from.m_Mask && to.m_Mask)
        CopyValueArrayMask(*to.m_Mask, *from.m_Mask);
    if (from.m_Motion && to.m_Motion)
        *to.m_Motion = *from.m_Motion;
    if (from.m_HumanPose && to.m_HumanPose)
        *to.m_HumanPose = *from.m_HumanPose;
}

// A record made for a layout without root motion cannot take it.
bool OutputFits(const EvaluationOutput* output, const AnimationEvaluationConstant& constant)
{
    // A missing record fits, since PrepareScratch then makes it for the current layout.
    return output == nullptr || ((!constant.WantsMotion() || output->m_Motion != nullptr) &&
                                 (!constant.m_Human || output->m_HumanPose != nullptr));
}

void FreeScratch(EvaluationScratch& scratch, memory::Allocator& allocator)
{
    DestroyEvaluationOutput(scratch.m_Output, allocator);
    DestroyValueArrayWeights(scratch.m_Weights, allocator);
    scratch = EvaluationScratch();
}

// The scratch output (and weights when asked) for the constant's layout:
// kept from earlier frames unless the layout changed. Evaluation reads only
// the slots that this frame's inputs wrote, so what the records held before
// does not matter.
EvaluationScratch& PrepareScratch(EvaluationScratch& scratch, const AnimationEvaluationConstant& constant,
                                  bool withWeights, memory::Allocator& allocator)
{
    // The layout is compared by address. A record is also dropped when the address is the same but
    // motion or a human pose is now wanted and the record was made without it.
    if (scratch.m_Layout != constant.m_Values || !OutputFits(scratch.m_Output, constant))
        FreeScratch(scratch, allocator);
    scratch.m_Layout = constant.m_Values;
    if (scratch.m_Output == nullptr)
        scratch.m_Output = CreateEvaluationOutput(constant, allocator);
    if (withWeights && scratch.m_Weights == nullptr)
        scratch.m_Weights = CreateValueArrayWeights(constant.m_Values, allocator);
    return scratch;
}
} // namespace

// ---- AnimationPlayable -------------------------------------------------------------------------------------------

AnimationPlayable* AsAnimationPlayable(Playable* playable)
{
    // Gives null for whatever is not an animation node, so the loops over inputs skip empty and
    // foreign ports with a single test.
    return IsRealPlayable(playable) ? playable->AsAnimation() : nullptr;
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(uint32_t port) const
{
    return AsAnimationPlayable(GetInput(port));
}

bool AnimationPlayable::SetInputConnection(Playable* source, int32_t port)
{
    const bool set = Playable::SetInputConnection(source, port);
    // Set whether or not the base call reports success. The mark stays until it is reset, which
    // PrepareAnimationEvaluation does for the whole subtree.
    m_InputsChanged = true;
    return set;
}

void AnimationPlayable::Release()
{
    // Cleared so that a later AllocateMemory builds the node's buffers again. The overrides below
    // free their own buffers before they call this.
    m_MemoryAllocated = false;
    ReleaseScriptObject();
}

void AnimationPlayable::AllocateMemory(const AnimationEvaluationConstant&)
{
    m_MemoryAllocated = true;
}

void AnimationPlayable::Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                 EvaluationOutput& output)
{
    // A plain node does not blend: its inputs write one after another into the same output.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->Evaluate(constant, input, output);
}

void AnimationPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->CollectAnimationClips(clips);
}

void AnimationPlayable::PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant,
                                                   EvaluationOutput* output)
{
    m_InputsChanged = false;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->PrepareAnimationEvaluation(constant, output);
}

void AnimationPlayable::CollectPlayedClips(std::vector<PlayedClipRecord>& records, float weight)
{
    // Weights multiply on the way down: a clip on a port of 0.5, below another port of 0.5, is
    // recorded at 0.25. Ports of weight 0 are visited too, because a clip's event flags can ask
    // for a record at that weight.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->CollectPlayedClips(records, weight * GetInputWeight(int32_t(i)));
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->CollectControllerPlayables(playables);
}

void AnimationPlayable::CreateStateMachineBehaviours(Object* owner)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->CreateStateMachineBehaviours(owner);
}

void AnimationPlayable::DestroyStateMachineBehaviours()
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->DestroyStateMachineBehaviours();
}

bool AnimationPlayable::HasInputsChanged() const
{
    // The node's own mark answers first; otherwise the search goes down the inputs and stops at
    // the first changed node.
    if (m_InputsChanged)
        return true;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            if (p->HasInputsChanged())
                return true;
    return false;
}

void AnimationPlayable::DeallocateMemory()
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->DeallocateMemory();
}

void AnimationPlayable::AddUser(DependentLink& link)
{
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->AddUser(link);
}

namespace
{
// Offers one parameter access to the animation inputs and combines their result codes with a
// bitwise or, starting from kParameterDone, which is therefore the answer of a node without
// inputs. The getters hand the same reference to each input, so the last one that writes the value
// decides it.
template <class F>
int32_t ForwardParameter(const AnimationPlayable& self, F access)
{
    int32_t result = kParameterDone;
    for (uint32_t i = 0; i < self.GetInputCount(); ++i)
        if (AnimationPlayable* p = self.GetAnimationInput(i))
            result |= access(*p);
    return result;
}
} // namespace

int32_t AnimationPlayable::SetFloat(uint32_t id, float value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.SetFloat(id, value); });
}
int32_t AnimationPlayable::GetFloat(uint32_t id, float& value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.GetFloat(id, value); });
}
int32_t AnimationPlayable::SetInteger(uint32_t id, int32_t value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.SetInteger(id, value); });
}
int32_t AnimationPlayable::GetInteger(uint32_t id, int32_t& value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.GetInteger(id, value); });
}
int32_t AnimationPlayable::SetBool(uint32_t id, bool value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.SetBool(id, value); });
}
int32_t AnimationPlayable::GetBool(uint32_t id, bool& value)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.GetBool(id, value); });
}
int32_t AnimationPlayable::ResetTrigger(uint32_t id)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.ResetTrigger(id); });
}
int32_t AnimationPlayable::SetTrigger(uint32_t id)
{
    return ForwardParameter(*this, [&](AnimationPlayable& p) { return p.SetTrigger(id); });
}

void AnimationPlayable::DestroyTree(memory::Allocator& allocator)
{
    // The inputs go first, while this node still holds the pointers that lead to them. Destroy
    // unhooks an input from this node's ports before freeing it.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* p = GetAnimationInput(i))
            p->DestroyTree(allocator);
    Destroy(allocator);
}

// Ends the node with an explicit destructor call and returns its block to the allocator, which
// must be the one it was created from. Nothing may touch the node afterwards.
void AnimationPlayable::Destroy(memory::Allocator& allocator)
{
    // The node's ports go with its destructor; the inputs it fed lose this
    // output first, so no node keeps a pointer to freed memory.
    for (uint32_t i = 0; i < GetOutputCount(); ++i)
    {
        Playable* out = GetOutput(i);
        if (!IsRealPlayable(out))
            continue;
        // The whole port list is searched, since the node may be connected to the same output more
        // than once.
        for (uint32_t k = 0; k < out->GetInputCount(); ++k)
            if (out->GetInput(k) == this)
                DisconnectPlayableInput(out, int32_t(k));
    }
    // Unhooks the node from inputs that outlive it, as happens when Destroy is called alone and
    // not through DestroyTree.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
        if (GetInput(i))
            DisconnectPlayableInput(this, int32_t(i));
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

void AllocateMemoryRecursive(AnimationPlayable* playable, const AnimationEvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    playable->AllocateMemory(constant);
    for (uint32_t i = 0; i < playable->GetInputCount(); ++i)
        AllocateMemoryRecursive(playable->GetAnimationInput(i), constant);
}

// Releases the inputs before their parent, the reverse of AllocateMemoryRecursive. Nodes and
// connections stay in place, so the tree can be allocated again or destroyed.
void ReleaseRecursive(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (uint32_t i = 0; i < playable->GetInputCount(); ++i)
        ReleaseRecursive(playable->GetAnimationInput(i));
    playable->Release();
}

bool ConnectAnimationPlayable(Playable* input, AnimationPlayable* owner, int32_t inputIndex, int32_t outputIndex)
{
    // ConnectPlayables takes the output index before the input index, the reverse of this
    // function's parameters. Both ends then have their change marks cleared, so a connection made
    // here does not show in HasInputsChanged; a mark that either node already carried is lost as
    // well.
    const bool connected = ConnectPlayables(input, owner, outputIndex, inputIndex);
    if (owner)
        owner->ClearInputsChanged();
    if (AnimationPlayable* in = AsAnimationPlayable(input))
        in->ClearInputsChanged();
    return connected;
}

void DisconnectAnimationPlayable(AnimationPlayable* owner, int32_t inputIndex)
{
    if (owner == nullptr)
        return;
    DisconnectPlayableInput(owner, inputIndex);
    owner->ClearInputsChanged();
}

void BeginEvaluation(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, EvaluationOutput& output)
{
    ClearOutput(output);
}

void EndEvaluation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                   EvaluationOutput& output)
{
    if (output.m_Mask && output.m_Values)
    {
        // The slots nobody wrote take their defaults and count as written.
        InvertValueArrayMask(*output.m_Mask);
        if (constant.m_DefaultValues)
            CopyValueArrayMasked(*constant.m_DefaultValues, *output.m_Values, *output.m_Mask);
        FillValueArrayMask(*output.m_Mask, true);
    }
    if (!constant.WantsMotion() || output.m_Motion == nullptr)
        return;
    ClipMotionResult& motion = *output.m_Motion;
    motion.m_DeltaTime = input.m_DeltaTime;
    if (input.m_LinearVelocityBlending)
        return;
    // The mixers blended deltas.
    if (input.m_DeltaTime == 0)
    {
        motion.m_Velocity = float4(0, 0, 0, 0);
        motion.m_AngularVelocity = float4(0, 0, 0, 0);
        return;
    }
    // Undoes the scaling of FinishClipMotion: a blended delta of 0.1 over 0.02 s becomes a
    // velocity of 5. The return above keeps a frame of no duration from dividing by zero.
    const float inverse = 1.0f / input.m_DeltaTime;
    motion.m_Velocity = motion.m_Velocity * inverse;
    motion.m_AngularVelocity = motion.m_AngularVelocity * inverse;
}

// ---- AnimationMixerPlayable --------------------------------------------------------------------------------------

void AnimationMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                      const AnimationEvaluationInput& input, EvaluationOutput& output)
{
    // 1. The inputs that count, in input order.
    Weighted stackInputs[8];
    Weighted* inputs = stackInputs;
    uint32_t count = 0;
    // Up to 8 ports need no heap memory. The member vector does not shrink, and entries left from
    // an earlier frame do no harm because reading stops at count.
    if (GetInputCount() > 8)
    {
        // Kept: it grows once for a wide blend.
        if (m_WideInputs.size() < GetInputCount())
            m_WideInputs.resize(GetInputCount());
        inputs = m_WideInputs.data();
    }
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        AnimationPlayable* p = GetAnimationInput(i);
        const float w = GetInputWeight(int32_t(i));
        // The comparison drops negative and NaN weights along with zero, so the sums below are
        // made of positive weights.
        if (p && w > 0)
            inputs[count++] = {p, w};
    }
    // 2.
    if (count == 0)
    {
        ClearOutput(output);
        return;
    }
    // 3. A single full input passes straight through.
    if (count == 1 && inputs[0].weight == 1.0f)
    {
        // The weight must be exactly 1: at 0.75 the input takes the long way, where the defaults
        // supply the other 0.25. The shortcut needs no scratch and lets the input write straight
        // into the caller's output.
        inputs[0].playable->Evaluate(constant, input, output);
        return;
    }
    // 4. Weighted sum of the inputs' outputs; the weights are not normalised.
    ClearOutput(output);
    // The scratch belongs to this node, so a mixer nested among the inputs cannot overwrite what
    // is being summed here. If it cannot be made, the output stays cleared.
    PrepareScratch(m_Scratch, constant, true, *m_Allocator);
    ValueArrayWeights* weights = m_Scratch.m_Weights;
    EvaluationOutput* temporary = m_Scratch.m_Output;
    if (weights && temporary && temporary->m_Values && temporary->m_Mask && output.m_Values && output.m_Mask)
    {
        // Root motion and human poses sum by weight too.
        const bool motion = constant.WantsMotion() && output.m_Motion && temporary->m_Motion;
        const bool human = constant.m_Human && output.m_HumanPose && temporary->m_HumanPose;
        const HumanPoseMask all = HumanPoseMaskFull();
        // ClearOutput has left an identity motion and a reset pose, which suit an output nobody
        // writes. Sums need their own cleared start, or that state would count as one more input.
        if (motion)
            ClipMotionResultClear(*output.m_Motion);
        if (human)
            HumanPoseClear(*output.m_HumanPose);
        float total = 0;
        FillValueArrayWeights(*weights, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Needed before each input: one that writes just some slots would otherwise leave the
            // mask bits of the input before it, and those old values would be added a second time.
            ClearOutput(*temporary);
            inputs[i].playable->Evaluate(constant, input, *temporary);
            AccumulateValueArray(*output.m_Values, *weights, *output.m_Mask, *temporary->m_Values, *temporary->m_Mask,
                                 inputs[i].weight);
            if (motion)
                ClipMotionResultAddWeighted(*output.m_Motion, *temporary->m_Motion, constant.m_RootMotion,
                                            constant.m_Human, all, inputs[i].weight);
            if (human)
                HumanPoseWeightedAdd(*output.m_HumanPose, *temporary->m_HumanPose, inputs[i].weight);
            total += inputs[i].weight;
        }
        // 5. What the weights leave below 1 comes from the defaults (and
        // the identity).
        CompleteValueArray(*output.m_Values, *output.m_Mask, *weights, constant.m_DefaultValues);
        if (motion)
            ClipMotionResultNormalize(*output.m_Motion, constant.m_RootMotion, constant.m_Human, all, total);
        if (human)
            HumanPoseNormalizeSum(*output.m_HumanPose, total);
    }
}

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeScratch(m_Scratch, *m_Allocator);
}

void AnimationMixerPlayable::Release()
{
    FreeScratch(m_Scratch, *m_Allocator);
    AnimationPlayable::Release();
}

// Prepares the scratch again when the layout's address has changed, even if the node is marked as
// allocated. The clip node differs: it waits until its mark is cleared.
void AnimationMixerPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    // Made here on the main thread, so that evaluation finds it ready.
    if (!m_MemoryAllocated || m_Scratch.m_Layout != constant.m_Values)
        PrepareScratch(m_Scratch, constant, true, *m_Allocator);
    m_MemoryAllocated = true;
}

// ---- AnimationLayerMixerPlayable ---------------------------------------------------------------------------------

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerOutputs();
    FreeScratch(m_Scratch, *m_Allocator);
}

// The list may hold null entries, since AllocateMemory stores the result of a failed creation too;
// DestroyEvaluationOutput accepts them.
void AnimationLayerMixerPlayable::FreeLayerOutputs()
{
    for (EvaluationOutput* o : m_LayerOutputs)
        DestroyEvaluationOutput(o, *m_Allocator);
    m_LayerOutputs.clear();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int32_t port)
{
    const bool set = AnimationPlayable::SetInputConnection(source, port);
    // Keeps one layer record per port, so that Evaluate can index both with the same number.
    // Settings of ports that remain are preserved.
    m_Layers.resize(GetInputCount());
    return set;
}

void AnimationLayerMixerPlayable::Release()
{
    FreeLayerOutputs();
    FreeScratch(m_Scratch, *m_Allocator);
    AnimationPlayable::Release();
}

void AnimationLayerMixerPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    // Without preallocation the layers share one scratch that Evaluate prepares. With it a port
    // keeps its own output across frames, which costs memory but lets layer 0's values serve as
    // the base of the others.
    if (m_PreallocateOutputs && !m_MemoryAllocated)
    {
        if (m_LayerOutputs.size() != GetInputCount())
            FreeLayerOutputs();
        while (m_LayerOutputs.size() < GetInputCount())
            m_LayerOutputs.push_back(CreateEvaluationOutput(constant, *m_Allocator));
        // Evaluate may hand out layer 0's values as a base before that layer has run even once, so
        // the arrays must hold the defaults from the start.
        for (EvaluationOutput* o : m_LayerOutputs)
            if (o && o->m_Values && constant.m_DefaultValues)
                CopyValueArray(*constant.m_DefaultValues, *o->m_Values);
    }
    m_MemoryAllocated = true;
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                           const AnimationEvaluationInput& input, EvaluationOutput& output)
{
    m_Layers.resize(GetInputCount());
    // When the number of ports no longer equals the number of stored outputs, evaluation falls
    // back to the shared scratch and passes no base.
    const bool preallocated = m_PreallocateOutputs && m_LayerOutputs.size() == GetInputCount() &&
                              GetInputCount() > 0 && m_LayerOutputs[0] != nullptr;
    // This is the base for layer 0 as well. While layer 0 runs it still holds the values of the
    // last frame, since clearing an output touches just the mask; layers after it see what layer 0
    // wrote in this frame.
    const ValueArray* base = preallocated ? m_LayerOutputs[0]->m_Values : nullptr;
    auto layerInput = [&](uint32_t i) {
        AnimationEvaluationInput in = input;
        in.m_Additive = m_Layers[i].m_Additive;
        in.m_BaseValues = base;
        return in;
    };
    // 1. One layer is evaluated straight into the output, whatever its weight.
    if (GetInputCount() == 1)
    {
        if (AnimationPlayable* p = GetAnimationInput(0))
            p->Evaluate(constant, layerInput(0), output);
        else
            ClearOutput(output);
        if (m_Layers[0].m_ValueMask && output.m_Mask)
            AndValueArrayMask(*output.m_Mask, *m_Layers[0].m_ValueMask);
        if (constant.m_Human && output.m_HumanPose && m_Layers[0].m_BodyMask)
            HumanPoseApplyMask(*output.m_HumanPose, *m_Layers[0].m_BodyMask);
        // This path wrote to the caller's output and not to the layer's own record, so the result
        // is copied there to be the base of the next frame.
        if (preallocated)
            CopyOutput(output, *m_LayerOutputs[0]);
        return;
    }
    if (output.m_Mask == nullptr || output.m_Values == nullptr)
        return;
    // 2. The output's mask tracks the slots still pending (no layer wrote
    // them) until the end.
    FillValueArrayMask(*output.m_Mask, true);
    if (output.m_Motion)
        ClipMotionResultReset(*output.m_Motion);
    if (output.m_HumanPose)
        HumanPoseReset(*output.m_HumanPose);
    EvaluationOutput* temporary =
        preallocated ? nullptr : PrepareScratch(m_Scratch, constant, false, *m_Allocator).m_Output;
    // 3.
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(int32_t(i));
        AnimationPlayable* p = GetAnimationInput(i);
        EvaluationOutput* layer = preallocated ? m_LayerOutputs[i] : temporary;
        // A layer without positive weight is not evaluated at all: its subtree does no work, and a
        // preallocated output keeps what it held.
        if (!(w > 0) || layer == nullptr || layer->m_Mask == nullptr)
            continue;
        ClearOutput(*layer);
        // An empty port goes on as a cleared layer and is not skipped: it writes no value slot.
        if (p)
            p->Evaluate(constant, layerInput(i), *layer);
        if (m_Layers[i].m_ValueMask)
            AndValueArrayMask(*layer->m_Mask, *m_Layers[i].m_ValueMask);
        // Port order is stacking order, because the blend works on what earlier layers left in the
        // output. Without default values no layer writes a slot, and the slots stay pending to the
        // end.
        if (constant.m_DefaultValues)
            BlendValueArrayLayer(*constant.m_DefaultValues, *layer->m_Values, *layer->m_Mask, m_Layers[i].m_Additive,
                                 *output.m_Values, *output.m_Mask, w);
        HumanPoseMask mask = m_Layers[i].m_BodyMask ? *m_Layers[i].m_BodyMask : HumanPoseMaskFull();
        // The fingers of a hand the avatar does not have never blend.
        if (const Human* body = constant.m_Avatar ? constant.m_Avatar->m_Human.Get() : nullptr)
        {
            if (!body->m_HasLeftHand)
                mask.Set(HumanPoseMask::kLeftFingersBit, false);
            if (!body->m_HasRightHand)
                mask.Set(HumanPoseMask::kRightFingersBit, false);
        }
        // A layer's root motion counts when it is marked for it, else as its
        // body mask's root part says.
        if (!m_Layers[i].m_Additive && output.m_Motion && layer->m_Motion)
        {
            const bool rootMotion = constant.m_RootMotion && (m_Layers[i].m_RootMotion || mask.Test(0));
            ClipMotionResultLerp(*output.m_Motion, *layer->m_Motion, rootMotion, constant.m_Human, mask, w);
        }
        if (constant.m_Human && output.m_HumanPose && layer->m_HumanPose)
        {
            // An additive layer changes the pose on top of the layers below it but gives no root
            // motion, as the test above leaves it out.
            if (m_Layers[i].m_Additive)
                HumanPoseAddMasked(*output.m_HumanPose, *layer->m_HumanPose, mask, w);
            else
                HumanPoseBlend(*output.m_HumanPose, *layer->m_HumanPose, mask, w);
        }
    }
    // 4.
    InvertValueArrayMask(*output.m_Mask);
}

// ---- AnimationPosePlayable ---------------------------------------------------------------------------------------

AnimationPosePlayable::~AnimationPosePlayable()
{
    DestroyEvaluationOutput(m_Pose, *m_Allocator);
}

void AnimationPosePlayable::Release()
{
    DestroyEvaluationOutput(m_Pose, *m_Allocator);
    // Must become null: AllocateMemory makes a record just when there is none, and Evaluate reads
    // the pointer to choose between the stored pose and a cleared output.
    m_Pose = nullptr;
    AnimationPlayable::Release();
}

void AnimationPosePlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    // An existing record is kept, since it may already hold a captured pose. A new one starts from
    // the default values.
    if (m_Pose == nullptr)
    {
        m_Pose = CreateEvaluationOutput(constant, *m_Allocator);
        if (m_Pose && m_Pose->m_Values && constant.m_DefaultValues)
            CopyValueArray(*constant.m_DefaultValues, *m_Pose->m_Values);
    }
    m_MemoryAllocated = true;
}

void AnimationPosePlayable::Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput&,
                                     EvaluationOutput& output)
{
    if (m_Pose)
        CopyOutput(*m_Pose, output);
    else
        ClearOutput(output);
}

void AnimationPosePlayable::PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant,
                                                       EvaluationOutput* output)
{
    // Copies the output as it stands, so this has to run before BeginEvaluation clears it for the
    // next pass. The request is dropped after the copy and not before, so a node whose record does
    // not exist yet tries again at the next call.
    if (m_CapturePose && output && m_Pose)
    {
        CopyOutput(*output, *m_Pose);
        m_CapturePose = false;
    }
    AnimationPlayable::PrepareAnimationEvaluation(constant, output);
}

// ---- AnimationClipPlayable ---------------------------------------------------------------------------------------

AnimationClipPlayable::~AnimationClipPlayable()
{
    FreeClipMemory();
}

// Afterwards Evaluate takes its unplayed path, because it tests m_ClipMemory. m_ClipConstant and
// m_ClipBindings keep their old pointers until AllocateMemory finds a record again.
void AnimationClipPlayable::FreeClipMemory()
{
    if (m_ClipMemory == nullptr)
        return;
    DestroyStreamedClipCache(m_ClipMemory->m_Cache, *m_Allocator);
    DestroyClipValues(m_ClipMemory->m_Values, *m_Allocator);
    DestroyValueArray(m_ClipMemory->m_Start, *m_Allocator);
    DestroyValueArray(m_ClipMemory->m_Stop, *m_Allocator);
    DestroySkeletonPose(m_ClipMemory->m_RootMotionLocal, *m_Allocator);
    DestroySkeletonPose(m_ClipMemory->m_RootMotionGlobal, *m_Allocator);
    memory::Delete(*m_Allocator, m_ClipMemory);
    m_ClipMemory = nullptr;
}

void AnimationClipPlayable::PrepareFrame(const DirectorFrameData& frame)
{
    // A node that is reached more than once in a frame must advance once, hence the test of the
    // frame count. With a play state of 0 both times are left alone, so that the state machine can
    // set them.
    if (GetPlayState() == 0 || frame.frameCount == m_LastFrameID)
        return;
    m_Fields.m_PreviousTime = m_Fields.m_Time;
    // At speed 2 a frame of 0.02 s moves the clip by 0.04 s. The span from the previous to the
    // current time is what root motion and events are later taken from.
    m_Fields.m_Time += double(m_PlaybackSpeed * float(frame.time - frame.previousTime));
    m_LastFrameID = frame.frameCount;
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old time becomes the previous one, so a jump from 0.5 to 0.8 counts as that span having
    // been played. A second call with the same time makes the span empty.
    m_Fields.m_PreviousTime = m_Fields.m_Time;
    m_Fields.m_Time = double(float(time));
}

void AnimationClipPlayable::Release()
{
    if (m_MemoryAllocated)
        FreeClipMemory();
    AnimationPlayable::Release();
}

// Frees this clip's buffers but, unlike Release, leaves the script object alone. Clearing the mark
// lets the next AllocateMemory look up the clip and its binding record anew.
void AnimationClipPlayable::DeallocateMemory()
{
    if (m_MemoryAllocated)
        FreeClipMemory();
    m_MemoryAllocated = false;
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    std::atomic_thread_fence(std::memory_order_release);
    // Replaces the asset alone: evaluation goes on with the old clip data until the memory mark is
    // cleared, by DeallocateMemory or Release, and AllocateMemory runs again.
    m_Clip = clip;
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    // The list is not made unique: a clip used by two nodes appears twice.
    if (m_Clip)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(clips);
}

void AnimationClipPlayable::AllocateMemory(const AnimationEvaluationConstant& constant)
{
    if (m_MemoryAllocated)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    // The asset's runtime data comes first. The state machine's constant serves when the node has
    // no asset or the asset has no such data.
    const ClipMuscleConstant* clip = m_Clip ? m_Clip->GetRuntimeAsset() : nullptr;
    if (clip == nullptr && m_Fields.m_Clip)
        clip = m_Fields.m_Clip->m_Constant;
    for (uint32_t i = 0; clip && i < constant.m_ClipBindingCount; ++i)
    {
        const AnimationClipBindingRecord& record = constant.m_ClipBindings[i];
        // Records are matched by the address of the clip data, so an equal copy of the clip at
        // another address finds no record.
        if (record.m_Clip != clip || clip->m_Clip.IsNull())
            continue;
        // Points into the constant's own array, which therefore has to stay in place for as long
        // as this node evaluates with it.
        m_ClipBindings = &record;
        m_ClipConstant = clip;
        const uint32_t curves = constant.m_CurveCountsInRecords ? record.m_CurveCount : ClipCurveCount(*clip);
        FreeClipMemory();
        m_ClipMemory = memory::New<ClipMemory>(*m_Allocator);
        if (m_ClipMemory)
        {
            m_ClipMemory->m_Cache = CreateStreamedClipCache(*clip->m_Clip, curves, *m_Allocator);
            m_ClipMemory->m_Values = CreateClipValues(*clip->m_Clip, *m_Allocator);
        }
        break;
    }
    // Set even when no record matched. The node then takes the unplayed path and does not search
    // again until the mark is cleared.
    m_MemoryAllocated = true;
}

namespace
{
// Nothing to play: nothing written, or the base held. Its own step, as it
// shares nothing with the sampling below.
void WriteUnplayedClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                       EvaluationOutput& output, bool writeDefaults)
{
    // The empty mask leaves the slots to whoever completes the output: CompleteValueArray in a
    // mixer, or EndEvaluation, supplies the defaults.
    if (writeDefaults)
        ClearValueArrayMask(*output.m_Mask);
    else
    {
        // Marked as written, so that the held values survive and are not replaced by defaults
        // later. They come from the layer mixer's base when it passes one, else from the defaults.
        FillValueArrayMask(*output.m_Mask, true);
        const ValueArray* held = input.m_BaseValues ? input.m_BaseValues : constant.m_DefaultValues;
        if (held)
            CopyValueArray(*held, *output.m_Values);
    }
    if (output.m_Motion)
        ClipMotionResultReset(*output.m_Motion);
    if (output.m_HumanPose)
        HumanPoseReset(*output.m_HumanPose);
}

// The human pose and its root motion from the sampled muscle curves; an
// additive clip makes it relative to its first frame.
void EvaluateClipHumanPose(const ClipMuscleConstant& clip, const ClipEvalInput& clipInput, const ClipValues& values,
                           StreamedClipCache& cache, bool additive, ClipMotionResult* motion, HumanPose& pose)
{
    // The motion call also receives the pose, so just one of the two branches is needed to fill
    // it.
    if (motion)
        EvaluateHumanClipMotion(clip, clipInput, values.m_Values.Get(), values.m_Count, *motion, pose, cache);
    else
        ReadHumanPose(clip, values.m_Values.Get(), values.m_Count, pose);
    if (!additive)
        return;
    // Relative to the clip's first frame (seen through the clip's own
    // mirror); the limb goals and the root motion do not add.
    HumanPose reference;
    HumanPoseInit(reference);
    ReadHumanPoseStart(clip, reference);
    if (clip.m_Mirror)
        HumanPoseMirror(reference);
    // The difference is what an additive layer adds: a muscle at 0.7 whose first frame has 0.2
    // leaves 0.5.
    HumanPoseSubtract(pose, pose, reference);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformIdentity();
    if (motion)
        ClipMotionResultReset(*motion);
}

// The gravity weight from the clip's curve for it, else from the clip's
// settings (fromSettings: a human or root-motion-bone clip); mixers blend
// deltas, not velocities.
void FinishClipMotion(const AnimationEvaluationConstant& constant, const ValueArray& values, const int16_t* floats,
                      const ClipMuscleConstant& clip, bool fromSettings, bool linearVelocityBlending,
                      ClipMotionResult& motion)
{
    const int32_t scalar = constant.m_RootMotionScalarIndex;
    // The slot's value counts just when the clip binds a curve to it. An unbound slot has a table
    // entry of -1 and holds the base value, which says nothing about this clip.
    if (scalar >= 0 && uint32_t(scalar) < values.m_FloatCount && floats && floats[scalar] >= 0)
        motion.m_GravityWeight = values.m_FloatValues[scalar];
    else if (fromSettings)
        motion.m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
    else
        motion.m_GravityWeight = 1.0f;
    if (!linearVelocityBlending)
    {
        // A velocity of 5 over 0.02 s is passed on as a delta of 0.1, which EndEvaluation divides
        // by the frame's delta time again. Both sides look at the same blending flag, and a change
        // to one needs a change to the other.
        motion.m_Velocity = motion.m_Velocity * motion.m_DeltaTime;
        motion.m_AngularVelocity = motion.m_AngularVelocity * motion.m_DeltaTime;
    }
}
} // namespace

void AnimationClipPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                     const AnimationEvaluationInput& input, EvaluationOutput& output)
{
    if (output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    // Decides what slots without a curve get: the defaults when the state writes them, else the
    // base from the layer mixer, so that such a slot keeps its value. Without a base the defaults
    // serve in both cases.
    const bool writeDefaults = m_Fields.m_WriteDefaultValues;
    const ValueArray* base =
        (writeDefaults || input.m_BaseValues == nullptr) ? constant.m_DefaultValues : input.m_BaseValues;
    // 1. Nothing to play: nothing written, or the base held.
    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipMemory->m_Cache == nullptr ||
        m_ClipMemory->m_Values == nullptr)
    {
        WriteUnplayedClip(constant, input, output, writeDefaults);
        return;
    }
    const ClipMuscleConstant& clip = *m_ClipConstant;
    // 2. and 3. The clip time of the normalized time.
    const float length = clip.m_StopTime - clip.m_StartTime;
    // A clip of no length plays at 0, which avoids the division. For a clip from 1 s to 3 s, a
    // time of 5 s gives 5 / 2 = 2.5 lengths.
    const float normalized = length != 0 ? float(m_Fields.m_Time) / length : 0.0f;
    float n = 0, cycles = 0;
    const float time = ComputeClipTime(clip.m_LoopTime, normalized < 0, normalized, clip.m_StartTime, clip.m_StopTime,
                                       clip.m_CycleOffset + m_Fields.m_CycleOffset, m_Fields.m_Speed, n, cycles);
    // 4. Root motion between the previous and the current time.
    ClipEvalInput clipInput;
    clipInput.m_Time = normalized;
    clipInput.m_PreviousTime = length != 0 ? float(m_Fields.m_PreviousTime) / length : 0.0f;
    clipInput.m_Speed = m_Fields.m_Speed;
    clipInput.m_Mirror = m_Fields.m_Mirror;
    clipInput.m_CycleOffset = m_Fields.m_CycleOffset;
    ClipMotionResult* motion = constant.WantsMotion() ? output.m_Motion : nullptr;
    const bool human = constant.m_Human && output.m_HumanPose != nullptr;
    // For a human clip this is the first half: the previous motion is sampled here, and step 7
    // finishes the work from the curves that step 5 samples. Generic root motion is evaluated here
    // in one call.
    if (motion && human)
        SamplePreviousMotion(clip, clipInput, *motion, *m_ClipMemory->m_Cache);
    else if (motion && constant.m_RootMotion)
        EvaluateGenericRootMotion(clip, clipInput, *motion, *m_ClipMemory->m_Cache);
    // 5. The curves into the values; unbound slots take the base.
    SampleClip(*clip.m_Clip, time, *m_ClipMemory->m_Cache, *m_ClipMemory->m_Values);
    if (base)
        ValueArrayFromClipValues(*base, m_ClipMemory->m_Values->m_Values.Get(), m_ClipMemory->m_Values->m_Count,
                                 m_ClipBindings->m_Index, ClipIntTable(), *output.m_Values, *output.m_Mask,
                                 !writeDefaults);
    // 6. The clip's values at its start and stop, for additive play and for
    // closing the gap of a looping clip with a blended pose.
    const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
    const AvatarConstant* avatar = constant.m_Avatar;
    // A human is left out because its root motion comes from the muscle curves and not from a bone
    // of the skeleton.
    const bool rootMotionBone = !human && avatar && HasRootMotionBone(*avatar);
    // Ends that get re-based start from this frame's values, so that the
    // bone's parents read as they are now; an additive clip subtracts its
    // ends only where it animates, the rest of them must stay zero.
    const bool rebaseEnds = loopBlend && rootMotionBone && motion && !input.m_Additive;
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    if (base && (input.m_Additive || loopBlend))
    {
        ClipMemory& memory = *m_ClipMemory;
        // New arrays are also needed when the old ones hold a copied frame and this call will not
        // overwrite them, as when a looping clip is later played additively. Otherwise old frame
        // values would remain in slots that the clip does not animate.
        if (memory.m_EndsLayout != constant.m_Values || (memory.m_EndsHoldFrame && !rebaseEnds))
        {
            DestroyValueArray(memory.m_Start, *m_Allocator);
            DestroyValueArray(memory.m_Stop, *m_Allocator);
            memory.m_Start = CreateValueArray(constant.m_Values, *m_Allocator);
            memory.m_Stop = CreateValueArray(constant.m_Values, *m_Allocator);
            memory.m_EndsLayout = constant.m_Values;
            memory.m_EndsHoldFrame = false;
        }
        start = memory.m_Start;
        stop = memory.m_Stop;
        // Both arrays or neither: steps 9 and 10 test the pair, so one failed allocation switches
        // off both corrections for this frame.
        if (start && stop)
        {
            if (rebaseEnds)
            {
                CopyValueArray(*output.m_Values, *start);
                CopyValueArray(*output.m_Values, *stop);
                memory.m_EndsHoldFrame = true;
            }
            // Reads the output's mask, so it has to follow step 5, which sets it.
            ValueArrayFromValueDeltas(clip.m_ValueArrayDelta.Get(), clip.m_ValueArrayDeltaCount,
                                      m_ClipBindings->m_Index, *output.m_Mask, *start, *stop);
        }
        else
            start = stop = nullptr;
    }
    // 7. The human pose, or the root-motion bone of a generic avatar.
    if (human)
        EvaluateClipHumanPose(clip, clipInput, *m_ClipMemory->m_Values, *m_ClipMemory->m_Cache, input.m_Additive,
                              motion, *output.m_HumanPose);
    else if (motion && rootMotionBone)
    {
        // The bone is not rebased either, so its movement stays in the values and becomes a
        // difference from the first frame in step 9.
        if (input.m_Additive)
            ClipMotionResultReset(*motion);
        else if (base)
        {
            RebaseRootMotionBone(constant, *output.m_Values, motion->m_MotionX);
            if (rebaseEnds && start && stop)
            {
                // The two ends are rebased with their own root transforms. Left as they are, they
                // would still contain the clip's travel, and step 10 would take that for a gap to
                // close.
                RebaseRootMotionBone(constant, *start, motion->m_MotionStartX);
                RebaseRootMotionBone(constant, *stop, motion->m_MotionStopX);
            }
        }
    }
    // 8. The motion's gravity weight, and deltas for the mixers.
    if (motion)
        FinishClipMotion(constant, *output.m_Values, m_ClipBindings->m_Index.m_Float, clip, human || rootMotionBone,
                         input.m_LinearVelocityBlending, *motion);
    // 9. and 10. Additive clips play relative to their first frame;
    // looping clips with a blended pose close the gap between end and start.
    if (start && stop)
    {
        // The first frame is taken off before the loop correction. The correction gets n, which
        // ComputeClipTime set for the current time.
        if (input.m_Additive)
            SubtractValueArray(*start, *output.m_Values, *output.m_Mask);
        if (loopBlend)
            AddValueArrayDelta(*start, *stop, *output.m_Values, *output.m_Mask, n);
    }
}

// Rewrites the bone's local transform in the values so that, under the given root, its global
// transform is what it was before. Without rotations, a root at x = 2 and a bone directly below it
// at global x = 5 store the bone at x = 3. Needs an avatar and clip memory, both tested by
// Evaluate, and changes nothing when the skeleton data do not fit together.
void AnimationClipPlayable::RebaseRootMotionBone(const AnimationEvaluationConstant& constant, ValueArray& values,
                                                 const xform& root)
{
    // The bone keeps its global transform while the root node takes the
    // root motion, so that moving the animator does not move it twice.
    const AvatarConstant& avatar = *constant.m_Avatar;
    const Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const TransformValueBinding* binding = constant.m_SkeletonBindings;
    const int32_t* index = avatar.m_RootMotionSkeletonIndexArray.Get();
    if (chain == nullptr || skeleton == nullptr || binding == nullptr || index == nullptr || chain->m_Count == 0 ||
        avatar.m_RootMotionSkeletonIndexCount != chain->m_Count || constant.m_SkeletonBindingCount < skeleton->m_Count)
        return;
    const SkeletonPose* defaults = avatar.m_DefaultPose.Get();
    // The default pose is used just when it covers the whole skeleton; otherwise the avatar's
    // skeleton pose takes its place, under the same condition.
    if (defaults == nullptr || defaults->m_Count < skeleton->m_Count)
        defaults = avatar.m_AvatarSkeletonPose.Get();
    if (defaults == nullptr || defaults->m_Count < skeleton->m_Count)
        return;
    int32_t bone = -1;
    for (uint32_t i = 0; i < chain->m_Count; ++i)
    {
        // An index past the skeleton would read outside the bindings, so the call gives up before
        // it has written a value. A negative entry passes this test.
        if (index[i] >= int32_t(skeleton->m_Count))
            return;
        if (bone < 0 && index[i] == avatar.m_RootMotionBoneIndex)
            bone = int32_t(i);
    }
    if (bone < 0)
        return;
    ClipMemory& memory = *m_ClipMemory;
    // The two work poses are kept for the avatar, compared by address. The address is stored even
    // if a creation fails, so later calls with that avatar return at the null test below and do
    // not try again.
    if (memory.m_RootMotionAvatar != &avatar)
    {
        DestroySkeletonPose(memory.m_RootMotionLocal, *m_Allocator);
        DestroySkeletonPose(memory.m_RootMotionGlobal, *m_Allocator);
        memory.m_RootMotionLocal = CreateSkeletonPose(chain, *m_Allocator);
        memory.m_RootMotionGlobal = CreateSkeletonPose(chain, *m_Allocator);
        memory.m_RootMotionAvatar = &avatar;
    }
    SkeletonPose* local = memory.m_RootMotionLocal;
    SkeletonPose* global = memory.m_RootMotionGlobal;
    if (local == nullptr || global == nullptr)
        return;
    // The poses are reused, up to three times in one Evaluate, so nodes that the chain read does
    // not set must not keep transforms of an earlier call.
    for (uint32_t i = 0; i < local->m_Count; ++i)
        local->m_X[i] = XformIdentity();
    ValueArrayToSkeletonPoseChain(*chain, *defaults, values, binding, index, *local, bone, -1);
    SkeletonPoseComputeGlobal(*chain, *local, *global);
    const xform boneGlobal = global->m_X[bone];
    // The bone's global transform has been saved above, so node 0 can now take the new root for
    // the parent walk.
    local->m_X[0] = root;
    if (bone > 0)
    {
        // The parent's global transform under the moved root.
        const int32_t parent = chain->m_Node[bone].m_ParentId;
        xform parentGlobal = XformIdentity();
        int32_t path[128];
        uint32_t depth = 0;
        // The path is collected from the parent upward and multiplied in reverse, root first: a
        // path of 2, 1, 0 gives 0 * 1 * 2. The limits on depth also end the walk if the parent
        // list has a cycle.
        for (int32_t a = parent; a >= 0 && depth < 128 && depth <= chain->m_Count; a = chain->m_Node[a].m_ParentId)
            path[depth++] = a;
        while (depth > 0)
            parentGlobal = XformMul(parentGlobal, local->m_X[path[--depth]]);
        local->m_X[bone] = XformMul(XformInvert(parentGlobal), boneGlobal);
        // The root was needed just to work out the parent. Written back as well, it would move the
        // hierarchy in addition to the motion result.
        local->m_X[0] = XformIdentity();
    }
    else
        local->m_X[0] = XformMul(XformInvert(root), boneGlobal);
    SkeletonPoseToValueArrayChain(*chain, *local, binding, index, values, bone, -1);
}

// Hands out the fields as they were last set and computes nothing: normalized time and length are
// those of the state and need not agree with m_Time or the clip's own length.
AnimatorStateInfoRecord AnimationClipPlayable::GetStateInfo() const
{
    AnimatorStateInfoRecord info;
    info.m_NameHash = m_Fields.m_NameID;
    info.m_PathHash = m_Fields.m_PathID;
    info.m_FullPathHash = m_Fields.m_FullPathID;
    info.m_NormalizedTime = m_Fields.m_NormalizedTime;
    info.m_Length = m_Fields.m_Duration;
    info.m_Speed = m_Fields.m_StateSpeed;
    info.m_SpeedMultiplier = m_Fields.m_SpeedModifier;
    info.m_TagHash = m_Fields.m_TagID;
    info.m_Loop = m_Fields.m_Loop;
    return info;
}

void AnimationClipPlayable::CollectPlayedClips(std::vector<PlayedClipRecord>& records, float weight)
{
    const uint32_t flags = m_Fields.m_MessageFlags;
    const bool widen = (flags & kWidenEventWindow) != 0;
    const bool clamp = (flags & kClampEventWindowToTransition) != 0;
    const ClipMuscleConstant* clip = m_Clip ? m_Clip->GetRuntimeAsset() : m_ClipConstant;
    // A clip without weight is recorded just when a flag asks for it, so that an event at the edge
    // of a transition is not lost with the weight. A clip without events gives no record.
    if (m_Clip && !m_Clip->GetEvents().empty() && clip && (weight > 0 || widen || clamp))
    {
        PlayedClipRecord r;
        r.m_Clip = m_Clip;
        const float length = clip->m_StopTime - clip->m_StartTime;
        // A length of 1 stands in for 0, so that both divisions below stay finite.
        const float L = length != 0 ? length : 1.0f;
        const bool negative = m_Fields.m_Time < 0;
        float n = 0, cycles = 0;
        r.m_Time = ComputeClipTime(clip->m_LoopTime, negative, float(m_Fields.m_Time) / L, clip->m_StartTime,
                                   clip->m_StopTime, clip->m_CycleOffset, m_Fields.m_Speed, n, cycles);
        r.m_PreviousTime = ComputeClipTime(clip->m_LoopTime, negative, float(m_Fields.m_PreviousTime) / L,
                                           clip->m_StartTime, clip->m_StopTime, clip->m_CycleOffset,
                                           m_Fields.m_Speed, n, cycles);
        bool widened = false;
        // Moves the previous time just outside the clip, so that an event exactly at the start or
        // stop lies inside the span. The step at the stop grows with the time: near 100 s a float
        // cannot resolve 1.0e-6, but 1.0e-4 survives the addition.
        if (widen)
        {
            // The times are seconds: the clip's ends are its start and stop
            // times, whatever its length.
            if (r.m_Time == clip->m_StartTime || r.m_PreviousTime == clip->m_StartTime)
                r.m_PreviousTime = clip->m_StartTime - 1.0e-6f, widened = true;
            else if (r.m_Time == clip->m_StopTime || r.m_PreviousTime == clip->m_StopTime)
                r.m_PreviousTime = clip->m_StopTime + 1.0e-6f * std::max(1.0f, clip->m_StopTime), widened = true;
        }
        // A widened span is left as it is, since its previous time lies outside the clip on
        // purpose.
        if (clamp && !widened && clip->m_LoopTime && m_Fields.m_Memory)
        {
            const StateMachineMemory& memory = *m_Fields.m_Memory;
            const float T = ComputeClipTime(true, memory.m_TransitionStartTime < 0, memory.m_TransitionStartTime,
                                            clip->m_StartTime, clip->m_StopTime, clip->m_CycleOffset, 1.0f, n,
                                            cycles) +
                            memory.m_TransitionDuration;
            // The span is made to end where the transition does. With T at 0.8, a span from 0.7 to
            // 1.0 becomes 0.7 to 0.8, and one from 0.9 to 1.0 becomes empty at 0.8. If T lies past
            // the stop time, nothing is changed.
            if (T <= clip->m_StopTime)
            {
                r.m_Time = T;
                r.m_PreviousTime = std::min(r.m_PreviousTime, T);
            }
        }
        r.m_StateInfo = GetStateInfo();
        // Instance ID first, weight second: the order in which NewManagedEvent reads the clip
        // information.
        r.m_ClipInfo = {m_Clip->GetInstanceID(), weight};
        r.m_Speed = m_Fields.m_Speed * m_Fields.m_SpeedModifier;
        records.push_back(r);
    }
    AnimationPlayable::CollectPlayedClips(records, weight);
}

// ---- the state machine's playables -------------------------------------------------------------------------------

namespace
{
// Lets state machine code create and destroy animation nodes through an interface without their
// concrete types. It holds no data, so one instance can serve many state machines.
class AnimationStateMachinePlayables final : public StateMachinePlayables
{
public:
    Playable* CreateMixer(memory::Allocator& allocator) override { return CreateAnimationMixerPlayable(allocator); }
    Playable* CreateClip(const StateMachineClip& clip, memory::Allocator& allocator) override
    {
        AnimationClipPlayable* p = CreateAnimationClipPlayable(allocator);
        if (p == nullptr)
            return nullptr;
        // Keeps the address of the state machine's clip, which therefore has to outlive the node.
        p->GetFields().m_Clip = &clip;
        // The asset may be missing or of another type, which gives null; AllocateMemory then falls
        // back to the constant of the clip stored above.
        p->SetClip(dynamic_cast<AnimationClip*>(Object::IDToPointer(clip.m_InstanceID)));
        // The state machine drives its times.
        p->SetPlayState(0);
        return p;
    }
    Playable* CreatePose(memory::Allocator& allocator) override
    {
        AnimationPosePlayable* p = CreateAnimationPosePlayable(allocator);
        // The node takes its pose at the next PrepareAnimationEvaluation that brings an output,
        // once its own record has been allocated.
        if (p)
            p->SetCapturePose(true);
        return p;
    }
    StateClipFields* GetClipFields(Playable* playable) override
    {
        AnimationPlayable* p = AsAnimationPlayable(playable);
        AnimationClipPlayable* clip = p ? p->AsClip() : nullptr;
        // Points into the node itself, so the result is valid just until the node is destroyed.
        return clip ? &clip->GetFields() : nullptr;
    }
    void DestroySubtree(Playable* root, memory::Allocator& allocator) override
    {
        AnimationPlayable* p = AsAnimationPlayable(root);
        if (p == nullptr)
            return;
        // Release comes first, while the nodes are still connected and can be reached; DestroyTree
        // then frees them. The allocator must be the one that the create calls were given.
        ReleaseRecursive(p);
        p->DestroyTree(allocator);
    }
};
} // namespace

StateMachinePlayables& GetAnimationStateMachinePlayables()
{
    // Created at the first call and shared by later ones; callers must not delete it.
    static AnimationStateMachinePlayables playables;
    return playables;
}
