/*
 * Runs a controller's state machines inside an animation graph and keeps the playable tree that
 * they blend. Rebuild makes the controller input, memory and workspace from the constant, then a
 * layer mixer with one two-slot mixer per layer. Each frame PrepareFrame steps the state machines,
 * and Evaluate copies clip-animated parameters back into the controller memory for the next step.
 * Parameter and state queries read that same memory. It exists either as a graph of allocations
 * or, once packed or restored, as one block, and m_ControllerMemorySize tells which.
 */
#include "Runtime/animation/AnimatorControllerPlayable.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/ObjectCloning.h"

#include <cstring>

using namespace kinetra;

namespace
{
// Hide flags of a behaviour cloned for one animator: not saved, not shown.
constexpr int kClonedBehaviourHideFlags = 61;

// A behaviour without a script cache counts as not shared, so it gets cloned. Creation and
// destruction both ask this and must agree: a shared behaviour taken for a clone would be
// destroyed with the playable.
bool IsSharedBetweenAnimators(const MonoBehaviour& behaviour)
{
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->sharedBetweenAnimators;
}

// The subtree goes back to the allocator that made it: the controller's
// recycling one for the nodes it and its state machines made.
void DestroyTreeBelow(AnimationPlayable* owner, int32_t port)
{
    // Fetched before the disconnect, after which the port no longer leads to it. Disconnecting
    // before the destruction keeps the owner from pointing at a freed node.
    AnimationPlayable* input = owner->GetAnimationInput(uint32_t(port));
    if (input == nullptr)
        return;
    DisconnectAnimationPlayable(owner, port);
    ReleaseRecursive(input);
    input->DestroyTree(input->GetAllocator());
}

} // namespace

AnimatorControllerPlayable* CreateAnimatorControllerPlayable(memory::Allocator& allocator)
{
    return CreateAnimationPlayable<AnimatorControllerPlayable>(allocator);
}

AnimatorControllerPlayable::AnimatorControllerPlayable(memory::Allocator& allocator)
    : AnimationPlayable(allocator), m_TreeAllocator(allocator), m_BehaviourInstances(kMemAnimation)
{
    m_BehaviourContext.m_Sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // After Destroy the ports are already empty, and DestroyTreeBelow passes over them; the loop
    // matters for a playable deleted directly.
    for (int32_t i = int32_t(GetInputCount()) - 1; i >= 0; --i)
        DestroyTreeBelow(this, i);
    DestroyState();
}

// ---- state and tree ----------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::DestroyState()
{
    DestroyControllerInput(m_ControllerInput, *m_Allocator);
    // A non-zero size marks a packed block, which is freed with one Deallocate; walking it as a
    // graph would free addresses inside the block. Zero means separate allocations, or none.
    if (m_ControllerMemorySize != 0)
        m_Allocator->Deallocate(m_ControllerMemory);
    else
        DestroyControllerMemory(m_ControllerMemory, *m_Allocator);
    DestroyControllerWorkspace(m_Workspace, *m_Allocator);
    m_ControllerInput = nullptr;
    m_ControllerMemory = nullptr;
    m_Workspace = nullptr;
    m_ControllerMemorySize = 0;
    m_ControllerConstant = nullptr;
    // Drops the pointers only; the mixer nodes belong to the tree and are destroyed through the
    // ports.
    m_StateMachineMixers.clear();
    m_LayerWeights.clear();
    m_LayerAdditive.reset();
}

void AnimatorControllerPlayable::Rebuild()
{
    // 1.
    DestroyState();
    // 2.
    ControllerConstant* constant = m_Controller ? m_Controller->GetControllerConstant() : nullptr;
    // Without a constant all state stays null and the code below only tears the tree down. Release
    // relies on that.
    if (constant)
    {
        m_ControllerConstant = constant;
        m_ControllerInput = CreateControllerInput(*constant, *m_Allocator);
        m_ControllerMemory = CreateControllerMemory(*constant, *m_Allocator);
        m_Workspace = CreateControllerWorkspace(*constant, *m_Allocator);
        m_ControllerMemorySize = 0;
    }
    // 3. The tree: everything below goes, then the layer mixer and one
    // state-machine mixer per layer.
    for (int32_t i = int32_t(GetInputCount()) - 1; i >= 0; --i)
        DestroyTreeBelow(this, i);
    // Everything old is gone by now, so a failed creation leaves a playable without a tree;
    // PrepareFrame and UpdateStateMachines test for that.
    if (constant == nullptr || m_ControllerMemory == nullptr || m_Workspace == nullptr)
        return;
    AnimationLayerMixerPlayable* layers = CreateAnimationLayerMixerPlayable(m_TreeAllocator);
    // Port -1 adds a port. The first build needs that; later ones find the port of the earlier
    // tree empty and use 0 again, which is where GetLayerMixer looks.
    ConnectAnimationPlayable(layers, this, GetInputCount() == 0 ? -1 : 0, 0);
    // Indexed by state machine, then motion set. Layers may share a state machine: if layers 0 and
    // 1 both use machine 0, with motion sets 0 and 1, row 0 becomes {mixer of layer 0, mixer of
    // layer 1}.
    m_StateMachineMixers.resize(constant->m_StateMachineCount);
    for (uint32_t k = 0; k < constant->m_StateMachineCount; ++k)
        m_StateMachineMixers[k].assign(constant->m_StateMachineArray[k]->m_MotionSetCount, nullptr);
    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant->m_LayerArray[l];
        AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(m_TreeAllocator);
        // Connected before the index checks below, so that input l of the layer mixer is layer l
        // even when that layer names nothing valid.
        ConnectAnimationPlayable(mixer, layers, -1, 0);
        // Two empty connections make slots 0 and 1: the current state and, during a transition,
        // the next one.
        ConnectPlayables(nullptr, mixer, -1, -1);
        ConnectPlayables(nullptr, mixer, -1, -1);
        mixer->ClearInputsChanged();
        // Read blobs were checked; a constant set by hand may still name a
        // state machine or motion set that is not there.
        if (layer.m_StateMachineIndex >= m_StateMachineMixers.size())
            continue;
        std::vector<Playable*>& sets = m_StateMachineMixers[layer.m_StateMachineIndex];
        if (layer.m_StateMachineMotionSetIndex < sets.size())
            sets[layer.m_StateMachineMotionSetIndex] = mixer;
    }
    layers->ClearInputsChanged();
    // The outputs keep raw pointers to the rows, so the rows must not be resized while this
    // workspace is in use; that is why they get their size before this point.
    for (uint32_t k = 0; k < constant->m_StateMachineCount && k < m_Workspace->m_StateMachineCount; ++k)
        m_Workspace->m_StateMachineOutputs[k]->m_SlotRoots = m_StateMachineMixers[k].data();
    m_LayerWeights.assign(constant->m_LayerCount, 0.0f);
    // The trailing parentheses set the flags to false; with zero layers one element is still made.
    m_LayerAdditive.reset(new bool[constant->m_LayerCount > 0 ? constant->m_LayerCount : 1]());
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again does nothing. A new constant inside it is noticed by
    // PrepareFrame, which compares the pointers.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

void AnimatorControllerPlayable::Release()
{
    if (m_MemoryAllocated)
    {
        // With no controller, Rebuild comes down to freeing the state and the tree.
        m_Controller = nullptr;
        Rebuild();
    }
    AnimationPlayable::Release();
}

void AnimatorControllerPlayable::DestroyTree(memory::Allocator& allocator)
{
    // No walk over the inputs here, because Destroy takes down everything below by itself.
    Destroy(allocator);
}

void AnimatorControllerPlayable::Destroy(memory::Allocator& allocator)
{
    // Its tree goes first: the allocator it came from goes with this node.
    for (int32_t i = int32_t(GetInputCount()) - 1; i >= 0; --i)
        DestroyTreeBelow(this, i);
    // The mixers in the table were destroyed by the loop above.
    m_StateMachineMixers.clear();
    AnimationPlayable::Destroy(allocator);
}

void AnimatorControllerPlayable::DeallocateMemory()
{
    // Replaces state made from a constant that the controller no longer hands out, before the base
    // class does its part.
    if (m_Controller && m_Controller->GetControllerConstant() != m_ControllerConstant)
        Rebuild();
    AnimationPlayable::DeallocateMemory();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    AnimationPlayable* input = GetAnimationInput(0);
    return input ? input->AsLayerMixer() : nullptr;
}

AnimationPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    // Entries within range can be null too, when no layer uses that motion set, so callers have to
    // test the result.
    if (stateMachine >= m_StateMachineMixers.size() || motionSet >= m_StateMachineMixers[stateMachine].size())
        return nullptr;
    return AsAnimationPlayable(m_StateMachineMixers[stateMachine][motionSet]);
}

// ---- per frame ---------------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::PrepareFrame(const DirectorFrameData& frame)
{
    if (m_Controller == nullptr || GetInputCount() == 0 || m_ControllerMemory == nullptr)
        return;
    // The memory is laid out for one constant, so it must not be stepped with another. Rebuilding
    // starts the state machines afresh, and parameter values go back to what
    // CreateControllerMemory sets.
    if (m_Controller->GetControllerConstant() != m_ControllerConstant)
    {
        Rebuild();
        if (m_ControllerMemory == nullptr)
            return;
    }
    // Memory put in place by RestoreControllerMemory is a recorded state; stepping it would
    // overwrite what is being shown.
    if (m_ControllerMemory->m_InPlayback)
        return;
    const float delta = float(frame.time - frame.previousTime);
    // Stays 0 through frames whose time does not move and turns to 1 on the first one that does,
    // forward or backward.
    if (m_ControllerMemory->m_FirstEval == 0 && delta != 0)
        m_ControllerMemory->m_FirstEval = 1;
    UpdateStateMachines(delta);
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    if (m_ControllerConstant == nullptr || m_ControllerMemory == nullptr || m_Workspace == nullptr)
        return;
    const ControllerClipBindings* bindings = m_Controller ? m_Controller->GetClipBindings() : nullptr;
    // Without bindings an empty table is passed. The context points at this local, so it must not
    // be kept beyond the call.
    const StateMachineClipTable clips = bindings ? bindings->GetClipTable() : StateMachineClipTable();
    ControllerStepContext context;
    context.m_Clips = &clips;
    context.m_ClipOverrides = m_Controller ? m_Controller->GetAuxiliaryBindingTable() : nullptr;
    // No sender is passed until SetBehaviourScripts has provided scripts.
    context.m_MessageSender = m_BehaviourContext.m_Scripts ? &m_BehaviourContext : nullptr;
    context.m_PlayableAllocator = &m_TreeAllocator;
    context.m_Playables = &GetAnimationStateMachinePlayables();
    // Steps 1 to 4: the state machines in order, stopping when a behaviour
    // took the controller away.
    EvaluateControllerStateMachines(*m_ControllerConstant, *m_ControllerMemory, *m_ControllerInput, *m_Workspace,
                                    context, deltaTime, m_LayerWeights.data(), m_LayerAdditive.get());
    if (!IsValid())
        return;
    // 5. Weights and blending of the layers.
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    // The mixer is looked up after the step, because a behaviour that changed the controller
    // meanwhile has also replaced or dropped the tree.
    if (layers == nullptr)
        return;
    for (uint32_t l = 0; l < m_ControllerConstant->m_LayerCount && l < layers->GetInputCount(); ++l)
    {
        // A negative weight leaves the input as it is: with {1, -1}, layer 0 is set to 1 and layer
        // 1 keeps its earlier weight.
        if (m_LayerWeights[l] >= 0)
            layers->SetInputWeight(int32_t(l), m_LayerWeights[l]);
        if (LayerRecord* record = layers->GetLayer(l))
            record->m_Additive = m_ControllerConstant->m_LayerArray[l]->m_LayerBlendingMode == kLayerAdditive;
    }
}

void AnimatorControllerPlayable::PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant,
                                                            EvaluationOutput*)
{
    // Does the layer mixer's share as well: its inputs are prepared from here, each with the
    // output of its own layer, and so the changed flags of both nodes are cleared.
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    if (m_Controller == nullptr || layers == nullptr)
        return;
    m_InputsChanged = false;
    layers->ClearInputsChanged();
    for (uint32_t i = 0; i < layers->GetInputCount(); ++i)
    {
        AnimationPlayable* input = layers->GetAnimationInput(i);
        if (input == nullptr)
            continue;
        input->PrepareAnimationEvaluation(constant, layers->GetLayerOutput(i));
        // The mask pointer leads into the controller's blob, so the record holds good only as long
        // as the constant does. An input beyond the layer count keeps the mask it had.
        if (LayerRecord* record = layers->GetLayer(i))
            if (m_ControllerConstant && i < m_ControllerConstant->m_LayerCount)
                record->m_BodyMask = &m_ControllerConstant->m_LayerArray[i]->m_BodyMask;
    }
}

void AnimatorControllerPlayable::Evaluate(const AnimationEvaluationConstant& constant,
                                          const AnimationEvaluationInput& input, EvaluationOutput& output)
{
    // The base call comes first because it produces the output read below. What is copied from it
    // reaches the state machines at their next step.
    AnimationPlayable::Evaluate(constant, input, output);
    // Parameters animated by clips take the evaluated value.
    const ControllerClipBindings* bindings = m_Controller ? m_Controller->GetClipBindings() : nullptr;
    if (bindings == nullptr || m_ControllerConstant == nullptr || m_ControllerMemory == nullptr ||
        output.m_Values == nullptr || output.m_Mask == nullptr || constant.m_Values == nullptr)
        return;
    const ValueArrayConstant* parameters = m_ControllerConstant->m_Values.Get();
    ValueArray* values = m_ControllerMemory->m_Values.Get();
    if (parameters == nullptr || values == nullptr)
        return;
    // Position i means the same parameter in both arrays, since CreateClipBindings fills its flags
    // in the order of the constant's values; the second bound covers bindings of a different
    // length.
    for (uint32_t i = 0; i < parameters->m_Count && i < bindings->m_ParameterCount; ++i)
    {
        if (bindings->m_ParameterBindings[i] == -1)
            continue;
        const ValueConstant& p = parameters->m_ValueArray[i];
        // The evaluated values have an order of their own, so the match goes by ID; a parameter
        // that this evaluation does not know keeps its value.
        const uint32_t v = FindValueIndex(constant.m_Values, p.m_ID);
        if (v == kNoValueIndex)
            continue;
        const ValueConstant& animated = constant.m_Values->m_ValueArray[v];
        // m_Index counts within one type, not over all values. For values {float, int, float}, the
        // last is at position 2 but can have m_Index 1 and then lives in m_FloatValues[1].
        const uint32_t a = animated.m_Index, k = p.m_Index;
        const ValueArray& from = *output.m_Values;
        // Types must be equal, with no conversion: a float curve does not feed an int parameter,
        // nor a bool curve a trigger, though those two share one array. Both slots are checked
        // against the size of their array.
        if (animated.m_Type == kFloatType && p.m_Type == kFloatType && a < from.m_FloatCount &&
            k < values->m_FloatCount)
            values->m_FloatValues[k] = from.m_FloatValues[a];
        else if (animated.m_Type == kIntType && p.m_Type == kIntType && a < from.m_IntCount &&
                 k < values->m_IntCount)
            values->m_IntValues[k] = from.m_IntValues[a];
        else if ((animated.m_Type == kBoolType || animated.m_Type == kTriggerType) && animated.m_Type == p.m_Type &&
                 a < from.m_BoolCount && k < values->m_BoolCount)
            values->m_BoolValues[k] = from.m_BoolValues[a];
    }
}

// ---- tree walks --------------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::CollectAnimationClips(std::vector<AnimationClip*>& clips)
{
    // Takes the controller's whole clip list, playing or not; unresolved references are left out
    // and a clip listed twice is added twice.
    if (m_Controller == nullptr || m_ControllerMemory == nullptr)
        return;
    for (const PPtr<AnimationClip>& reference : m_Controller->GetAnimationClips())
        if (AnimationClip* clip = reference)
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables)
{
    // Added before the walk goes on, so a controller comes ahead of those below it in the list.
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::AddUser(DependentLink& link)
{
    // The controller gets the link too, so that its owner hears the controller's change message.
    if (m_Controller)
        m_Controller->AddUser(link);
    AnimationPlayable::AddUser(link);
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

// ---- behaviours --------------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::SetBehaviourScripts(IStateMachineBehaviourScripts* scripts)
{
    m_BehaviourContext.m_Scripts = scripts;
}

// The pointer leads into the controller, so it goes stale when the controller goes; ask again
// rather than keep it.
const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourLookup() const
{
    return m_Controller ? &m_Controller->GetStateMachineBehaviourDescription() : nullptr;
}

// The array belongs to the playable and holds until the behaviours are created or destroyed again.
const int32_t* AnimatorControllerPlayable::GetBehaviours(uint32_t& count) const
{
    count = uint32_t(m_BehaviourInstances.size());
    return m_BehaviourInstances.data();
}

void AnimatorControllerPlayable::CreateStateMachineBehaviours(Object* owner)
{
    // A filled list means the behaviours exist; going on would clone them a second time.
    if (m_Controller == nullptr || !m_BehaviourInstances.empty())
        return;
    const dynamic_array<PPtr<MonoBehaviour>>& behaviours = m_Controller->GetStateMachineBehaviours();
    m_BehaviourInstances.reserve(behaviours.size());
    m_BehaviourContext.m_AnimatorInstanceID = owner ? owner->GetInstanceID() : 0;
    m_BehaviourContext.m_PlayableObject = GetManagedObject();
    for (const PPtr<MonoBehaviour>& reference : behaviours)
    {
        MonoBehaviour* behaviour = reference;
        if (behaviour == nullptr || behaviour->GetScriptClass() == nullptr)
            continue;
        // A shared behaviour is used as it is, under its own ID; the others get a clone, so that
        // their fields stay separate per animator.
        if (IsSharedBetweenAnimators(*behaviour))
        {
            m_BehaviourInstances.push_back(behaviour->GetInstanceID());
            continue;
        }
        Object* clone = InstantiateObject(*behaviour);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(kClonedBehaviourHideFlags);
        m_BehaviourInstances.push_back(clone->GetInstanceID());
    }
    // The behaviours' messages name the animator by its managed object.
    m_BehaviourContext.m_Animator = !m_BehaviourInstances.empty() ? GetOrCreateScriptingObject(owner) : nullptr;
    AnimationPlayable::CreateStateMachineBehaviours(owner);
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    for (InstanceID id : m_BehaviourInstances)
    {
        // IDs are kept instead of pointers, so a clone destroyed elsewhere turns up as null here
        // and not as a dangling pointer. Shared behaviours are left alone, since they belong to
        // the controller asset.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(id));
        if (behaviour && behaviour->GetScriptClass() && !IsSharedBetweenAnimators(*behaviour))
            DestroySingleObject(behaviour);
    }
    m_BehaviourInstances.clear();
}

// ---- parameters --------------------------------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, const ValueConstant*& value, uint32_t& position) const
{
    // value is set only on success. position is also written when the lookup fails, then holding
    // kNoValueIndex, so callers must test the result before using it.
    if (!IsValid() || m_ControllerConstant == nullptr)
        return kParameterNotReady;
    position = FindValueIndex(m_ControllerConstant->m_Values.Get(), id);
    if (position == kNoValueIndex)
        return kParameterMissing;
    value = &m_ControllerConstant->m_Values->m_ValueArray[position];
    return kParameterDone;
}

namespace
{
// position is the index in the constant's value array, the order in which CreateClipBindings
// stores its flags. Without bindings, or past their end, a parameter counts as free to set.
bool IsCurveDriven(const RuntimeAnimatorController* controller, uint32_t position)
{
    const ControllerClipBindings* bindings = controller ? controller->GetClipBindings() : nullptr;
    return bindings && position < bindings->m_ParameterCount && bindings->m_ParameterBindings[position] != -1;
}
} // namespace

// The one gate for the getters and setters below. The order of its checks decides which code comes
// back: writing an int to a curve-driven float gives kParameterCurveDriven, not
// kParameterWrongType. index is set only on kParameterDone.
int32_t AnimatorControllerPlayable::FindParameterSlot(uint32_t id, ParameterSlotKind kind, bool write,
                                                     uint32_t& index) const
{
    const ValueConstant* p = nullptr;
    uint32_t position = 0;
    if (const int32_t r = FindParameter(id, p, position); r != kParameterDone)
        return r;
    // Evaluate copies the animated value over such a parameter, so a write would not last; reads
    // are let through.
    if (write && IsCurveDriven(m_Controller, position))
        return kParameterCurveDriven;
    const ValueArray& values = *m_ControllerMemory->m_Values;
    bool typeMatches = false;
    uint32_t count = 0;
    switch (kind)
    {
        case ParameterSlotKind::kFloat:
            typeMatches = p->m_Type == kFloatType;
            count = values.m_FloatCount;
            break;
        case ParameterSlotKind::kInt:
            typeMatches = p->m_Type == kIntType;
            count = values.m_IntCount;
            break;
        case ParameterSlotKind::kBool:
            // Triggers are kept in the bool array, which lets SetTrigger and ResetTrigger go
            // through SetBool and lets GetBool read a trigger.
            typeMatches = p->m_Type == kBoolType || p->m_Type == kTriggerType;
            count = values.m_BoolCount;
            break;
    }
    // A slot past the array is reported as a wrong type as well: with 3 floats, m_Index 2 is
    // accepted and 3 is not.
    if (!typeMatches || p->m_Index >= count)
        return kParameterWrongType;
    index = p->m_Index;
    return kParameterDone;
}

// An int parameter is refused with kParameterWrongType and keeps its value; nothing is converted.
int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kFloat, true, index);
    if (r == kParameterDone)
        m_ControllerMemory->m_Values->m_FloatValues[index] = value;
    return r;
}

// On failure value is set to 0, so only the return code tells a real 0 from a parameter that is
// absent or of another type.
int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kFloat, false, index);
    value = r == kParameterDone ? m_ControllerMemory->m_Values->m_FloatValues[index] : 0.0f;
    return r;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kInt, true, index);
    if (r == kParameterDone)
        m_ControllerMemory->m_Values->m_IntValues[index] = value;
    return r;
}

// Fails like GetFloat, with value set to 0.
int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kInt, false, index);
    value = r == kParameterDone ? m_ControllerMemory->m_Values->m_IntValues[index] : 0;
    return r;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kBool, true, index);
    if (r == kParameterDone)
        m_ControllerMemory->m_Values->m_BoolValues[index] = value;
    return r;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value)
{
    uint32_t index = 0;
    const int32_t r = FindParameterSlot(id, ParameterSlotKind::kBool, false, index);
    // The test of r short-circuits, so no slot is read when the lookup failed, and value becomes
    // false.
    value = r == kParameterDone && m_ControllerMemory->m_Values->m_BoolValues[index];
    return r;
}

// Also works on a plain bool parameter, because SetBool accepts both types.
int32_t AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    return SetBool(id, false);
}

int32_t AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    return SetBool(id, true);
}

// ---- layers and states -------------------------------------------------------------------------------------------

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // An invalid playable reports 0 layers, so every index is out of range for it, 0 included.
    const bool inRange = layer >= 0 && layer < GetLayerCount();
    // An invalid playable refuses without a warning.
    VELTO_FAIL_IF_MODE_V(!inRange && IsValid(), FormatString("Invalid Layer Index '%d'", layer), kLogModeWarning,
                         m_Controller ? m_Controller->GetInstanceID() : 0, false);
    return inRange;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() && m_ControllerConstant ? int32_t(m_ControllerConstant->m_LayerCount) : 0;
}

const StateMachineConstant* AnimatorControllerPlayable::GetLayerStateMachineConstant(int32_t layer) const
{
    if (m_ControllerConstant == nullptr || layer < 0 || uint32_t(layer) >= m_ControllerConstant->m_LayerCount)
        return nullptr;
    // A layer reaches its state machine by index, so layers sharing one get the same constant. The
    // bound matters for a constant set by hand, whose index may lie outside the array.
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    return s < m_ControllerConstant->m_StateMachineCount ? m_ControllerConstant->m_StateMachineArray[s].Get()
                                                         : nullptr;
}

StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (m_ControllerConstant == nullptr || m_ControllerMemory == nullptr || layer < 0 ||
        uint32_t(layer) >= m_ControllerConstant->m_LayerCount)
        return nullptr;
    const uint32_t s = m_ControllerConstant->m_LayerArray[layer]->m_StateMachineIndex;
    return s < m_ControllerMemory->m_StateMachineCount ? m_ControllerMemory->m_StateMachineMemory[s].Get() : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    // Without memory the answer is false, and a bad layer index gives no warning here.
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    return memory && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, uint32_t stateIndex,
                                                      AnimatorStateInfoRecord& out) const
{
    const StateMachineConstant* machine = GetLayerStateMachineConstant(layer);
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    // Returns before out is touched, so a failed call leaves it as it was.
    if (machine == nullptr || memory == nullptr || stateIndex >= machine->m_StateConstantCount)
        return false;
    const StateConstant& state = *machine->m_StateConstantArray[stateIndex];
    out.m_NameHash = state.m_NameID;
    out.m_PathHash = state.m_PathID;
    out.m_FullPathHash = state.m_FullPathID;
    out.m_Speed = state.m_Speed;
    out.m_TagHash = state.m_TagID;
    out.m_Loop = state.m_Loop;
    // Names, speed and tag come from the constant; time, length and multiplier live in the
    // machine's memory, with separate fields for the current, next and exit states. The index
    // picks the fields, and the current state is compared first.
    if (stateIndex == memory->m_CurrentStateIndex)
    {
        out.m_NormalizedTime = memory->m_CurrentStatePreviousTime;
        out.m_Length = memory->m_CurrentStateDuration;
        out.m_SpeedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (stateIndex == memory->m_NextStateIndex)
    {
        out.m_NormalizedTime = memory->m_NextStatePreviousTime;
        out.m_Length = memory->m_NextStateDuration;
        out.m_SpeedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // No time is taken from memory here: the exit state reports a fixed 1, while its length
        // and speed multiplier are the stored ones.
        out.m_NormalizedTime = 1.0f;
        out.m_Length = memory->m_ExitStateDuration;
        out.m_SpeedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfoOfKind(int32_t layer, int32_t kind,
                                                            AnimatorStateInfoRecord& out) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (memory == nullptr)
        return false;
    // kNoState stands until a kind matches. The next state counts only during a transition;
    // outside one, and for an unknown kind, the call returns false.
    uint32_t index = kNoState;
    if (kind == kCurrentState)
        index = memory->m_CurrentStateIndex;
    else if (kind == kNextState && memory->m_InTransition)
        index = memory->m_NextStateIndex;
    else if (kind == kExitState)
        index = memory->m_ExitStateIndex;
    return index != kNoState && GetAnimatorStateInfo(layer, index, out);
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int32_t layer, bool current,
                                                     std::vector<AnimatorClipInfoRecord>& list) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    // The constant needs no test: a layer index passes the check above only when the constant
    // exists.
    const LayerConstant& layerConstant = *m_ControllerConstant->m_LayerArray[layer];
    AnimationPlayable* mixer = GetStateMachineMixer(layerConstant.m_StateMachineIndex,
                                                    layerConstant.m_StateMachineMotionSetIndex);
    if (mixer == nullptr)
        return false;
    // Slot 0's weight gives both: slot 1 counts as the rest up to 1. With l at 0.75, a clip of
    // weight 0.5 in slot 1 is listed with 0.25 * 0.5 = 0.125.
    const float l = mixer->GetInputWeight(0);
    // A completed transition waits for the next step to move the next state
    // into slot 0: until then the current state plays from slot 1.
    const StateMachineWorkspace* workspace =
        layerConstant.m_StateMachineIndex < m_Workspace->m_StateMachineCount
            ? m_Workspace->m_StateMachineWorkspaces[layerConstant.m_StateMachineIndex]
            : nullptr;
    const bool swapped = workspace && workspace->m_PendingSwap;
    const uint32_t port = (current && !swapped) ? 0 : 1;
    const float stateWeight = port == 0 ? l : 1 - l;
    AnimationPlayable* state = mixer->GetAnimationInput(port);
    if (port >= mixer->GetInputCount() || state == nullptr)
        return false;
    // Entries are added behind those already in the list, so a caller that wants just this layer
    // clears it first.
    list.reserve(list.size() + state->GetInputCount());
    for (uint32_t i = 0; i < state->GetInputCount(); ++i)
    {
        AnimationPlayable* input = state->GetAnimationInput(i);
        AnimationClipPlayable* clip = input ? input->AsClip() : nullptr;
        const float w = state->GetInputWeight(int32_t(i));
        // Only clip playables connected directly to the state are listed; those with no clip or a
        // weight of 0 are left out, so true can come back with nothing added.
        if (clip == nullptr || clip->GetClip() == nullptr || w == 0)
            continue;
        list.push_back({clip->GetClip()->GetInstanceID(), stateWeight * w});
    }
    return true;
}

// ---- recording ---------------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::PackControllerMemory()
{
    // A non-zero size means the memory is one block already.
    if (m_ControllerMemory == nullptr || m_ControllerMemorySize != 0)
        return;
    uint32_t size = 0;
    ControllerMemory* packed = blob::PackIntoBlock(*m_ControllerMemory, *m_Allocator, size);
    if (packed == nullptr)
        return;
    // The graph is destroyed only after the packed copy exists, so a failed packing leaves the
    // playable on its old memory.
    DestroyControllerMemory(m_ControllerMemory, *m_Allocator);
    m_ControllerMemory = packed;
    m_ControllerMemorySize = size;
}

void AnimatorControllerPlayable::RestoreControllerMemory(const ControllerMemory& source)
{
    if (m_ControllerConstant == nullptr)
        return;
    ControllerMemory& from = const_cast<ControllerMemory&>(source);
    if (m_ControllerMemorySize == 0)
    {
        // A graph cannot take a block in place: it goes whole.
        DestroyControllerMemory(m_ControllerMemory, *m_Allocator);
        m_ControllerMemory = nullptr;
    }
    // Carries the size of the present block in and that of the new one out; it is 0, with a null
    // pointer, when there is no block to reuse.
    uint32_t size = uint32_t(m_ControllerMemorySize);
    m_ControllerMemory = blob::ReplacePackedBlock(m_ControllerMemory, size, from, *m_Allocator);
    m_ControllerMemorySize = size;
    if (m_ControllerMemory == nullptr)
        return;
    // Set after the copy, which would overwrite it, and read by PrepareFrame to hold the state
    // machines still.
    m_ControllerMemory->m_InPlayback = true;
    // The playables in the slots were made for the states that ran before, not for the restored
    // ones.
    ReleaseStatePlayables();
}

void AnimatorControllerPlayable::ReleaseStatePlayables()
{
    // Only the contents of slots 0 and 1 go. The mixers stay, because the layer mixer and the
    // workspace's m_SlotRoots still refer to them.
    for (std::vector<Playable*>& sets : m_StateMachineMixers)
        for (Playable* p : sets)
            if (AnimationPlayable* mixer = AsAnimationPlayable(p))
            {
                DestroyTreeBelow(mixer, 1);
                DestroyTreeBelow(mixer, 0);
            }
}
