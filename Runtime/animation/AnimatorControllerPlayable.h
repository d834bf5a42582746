#pragma once
// The playable that runs one animator controller inside an animator's tree.
// It owns the controller's run-time state (memory, input, workspace), builds
// the fixed top of its tree (input 0 a layer mixer; per layer a
// state-machine mixer whose input 0 plays the current state and input 1 the
// next), steps the state machines every frame, feeds the layer weights and
// blending modes to the layer mixer, answers parameter, layer and state
// queries and keeps this animator's copies of the controller's state-machine
// behaviours. Main thread, except Evaluate (the animator's job).
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/kinetra/StateMachineMessages.h"
#include "core/memory/dynamic_array.h"

class RuntimeAnimatorController;

class AnimatorControllerPlayable : public AnimationPlayable, public kinetra::IStateMachineBehaviourSender
{
public:
    enum StateKind : int32_t
    {
        kCurrentState = 0,
        kNextState = 1,
        kExitState = 2,
    };

    explicit AnimatorControllerPlayable(kinetra::memory::Allocator& allocator);
    ~AnimatorControllerPlayable() override;

    void PrepareFrame(const DirectorFrameData& frame) override;
    void Release() override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  EvaluationOutput& output) override;
    void CollectAnimationClips(std::vector<AnimationClip*>& clips) override;
    void PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant, EvaluationOutput* output) override;
    void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables) override;
    // The tree below is this playable's own (its state machines rebuild it
    // every transition): only an input set on it from outside asks its
    // animator to bind again.
    bool HasInputsChanged() const override { return m_InputsChanged; }
    void CreateStateMachineBehaviours(Object* owner) override;
    void DestroyStateMachineBehaviours() override;
    void DeallocateMemory() override;
    void AddUser(DependentLink& link) override;
    int32_t SetFloat(uint32_t id, float value) override;
    int32_t GetFloat(uint32_t id, float& value) override;
    int32_t SetInteger(uint32_t id, int32_t value) override;
    int32_t GetInteger(uint32_t id, int32_t& value) override;
    int32_t SetBool(uint32_t id, bool value) override;
    int32_t GetBool(uint32_t id, bool& value) override;
    int32_t ResetTrigger(uint32_t id) override;
    int32_t SetTrigger(uint32_t id) override;
    Object* GetAsset() const override;
    void DestroyTree(kinetra::memory::Allocator& allocator) override;
    void Destroy(kinetra::memory::Allocator& allocator) override;

    bool HasStateMachineBehaviours() const { return !m_BehaviourInstances.empty(); }
    const dynamic_array<InstanceID>& GetStateMachineBehaviourInstances() const { return m_BehaviourInstances; }
    const kinetra::StateMachineBehaviourVectorDescription* GetBehaviourLookup() const;
    // The sender's answers.
    bool IsValid() const override { return m_ControllerMemory != nullptr; }
    bool IsSecondaryQuery() const override { return HasStateMachineBehaviours(); }
    const int32_t* GetBehaviours(uint32_t& count) const override;
    const kinetra::StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override
    {
        return GetBehaviourLookup();
    }

    // Where behaviour messages go (the scripting side; none: not sent).
    void SetBehaviourScripts(kinetra::IStateMachineBehaviourScripts* scripts);

    // Rebuilds the state and the tree when the controller differs.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // The per-frame state-machine step.
    void UpdateStateMachines(float deltaTime);

    bool ValidateLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    bool IsInTransition(int32_t layer) const;
    const kinetra::StateMachineConstant* GetLayerStateMachineConstant(int32_t layer) const;
    kinetra::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    bool GetAnimatorStateInfo(int32_t layer, uint32_t stateIndex, AnimatorStateInfoRecord& out) const;
    bool GetAnimatorStateInfoOfKind(int32_t layer, int32_t kind, AnimatorStateInfoRecord& out) const;
    bool GetAnimatorClipInfo(int32_t layer, bool current, std::vector<AnimatorClipInfoRecord>& list) const;

    // The recorder's: the memory as one block, and a recorded memory put
    // back (after which the state playables are rebuilt by the next step).
    void PackControllerMemory();
    void RestoreControllerMemory(const kinetra::ControllerMemory& source);

    kinetra::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    kinetra::ControllerInput* GetControllerInput() const { return m_ControllerInput; }
    kinetra::ControllerWorkspace* GetControllerWorkspace() const { return m_Workspace; }
    // What the animator's behaviour messages are sent with.
    const kinetra::StateMachineBehaviourSenderRecord& GetBehaviourContext() const { return m_BehaviourContext; }
    const kinetra::ControllerConstant* GetControllerConstant() const { return m_ControllerConstant; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    AnimationPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;
    uint64_t GetControllerMemorySize() const { return m_ControllerMemorySize; }
    // What the nodes below this one (and their evaluation memory) come from.
    kinetra::memory::Allocator& GetTreeAllocator() { return m_TreeAllocator; }

private:
    void DestroyState();
    void Rebuild();
    void ReleaseStatePlayables();
    // The parameter slot of an identifier; result 1 with it, else why not.
    int32_t FindParameter(uint32_t id, const kinetra::ValueConstant*& value, uint32_t& position) const;
    enum class ParameterSlotKind
    {
        kFloat,
        kInt,
        kBool // bools and triggers
    };
    // The index of parameter `id` in the controller's values of that kind, or
    // why there is none (a write also refuses curve-driven parameters).
    int32_t FindParameterSlot(uint32_t id, ParameterSlotKind kind, bool write, uint32_t& index) const;

    // The nodes of the tree and their memory are made and freed as states
    // start and end: recycled, they cost no allocation once every kind has
    // been freed once. Declared first, so it outlives everything below.
    kinetra::memory::RecyclingAllocator m_TreeAllocator;
    RuntimeAnimatorController* m_Controller = nullptr;
    kinetra::ControllerConstant* m_ControllerConstant = nullptr;
    kinetra::ControllerInput* m_ControllerInput = nullptr;
    kinetra::ControllerMemory* m_ControllerMemory = nullptr;
    kinetra::ControllerWorkspace* m_Workspace = nullptr;
    uint64_t m_ControllerMemorySize = 0;
    dynamic_array<InstanceID> m_BehaviourInstances;
    kinetra::StateMachineBehaviourSenderRecord m_BehaviourContext;
    // Per state machine, per motion set: its state-machine mixer.
    std::vector<std::vector<Playable*>> m_StateMachineMixers;
    std::vector<float> m_LayerWeights;
    std::unique_ptr<bool[]> m_LayerAdditive;
};

AnimatorControllerPlayable* CreateAnimatorControllerPlayable(kinetra::memory::Allocator& allocator);
