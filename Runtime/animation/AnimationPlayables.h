#pragma once
// The animation playables: nodes of the playable graph through which an
// animator evaluates its values. Besides the director's callbacks each node
// allocates its evaluation memory, evaluates into an output record, mixes
// the outputs of its inputs, collects the clips it plays and passes
// parameter access down. AnimationMixerPlayable mixes its inputs by weight,
// AnimationLayerMixerPlayable stacks layers (override or additive),
// AnimationPosePlayable holds a captured pose and AnimationClipPlayable plays
// one clip. Every node of a tree is made and freed through the allocator of
// the node that owns the tree.
//
// Evaluation runs on a worker (one job per animator); preparing, allocating,
// parameter access and graph changes run on the main thread while no job of
// the animator runs. The evaluation here covers generic values (no avatar):
// floats, ints, positions, rotations and scales of the animator's layout.
#include <cstdint>
#include <vector>

#include "Runtime/animation/director/Playable.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/StateMachine.h"
#include "Runtime/animation/kinetra/ValueArray.h"

class AnimationClip;
class Object;
class AnimatorControllerPlayable;
class AnimationClipPlayable;
class AnimationLayerMixerPlayable;
struct DependentLink;

namespace kinetra
{
struct ClipMuscleConstant;
struct StreamedClipCache;
struct ClipValues;
struct ClipMotionResult;
struct HumanPose;
struct AvatarConstant;
} // namespace kinetra

// One clip's curves mapped to the animator's values (its index tables over
// the value layout) and its curve count.
struct AnimationClipBindingRecord
{
    const kinetra::ClipMuscleConstant* m_Clip = nullptr;
    kinetra::ClipValueIndexTables m_Index;
    uint32_t m_CurveCount = 0;
};

// What every evaluation of an animator shares: its value layout and
// defaults and the bindings of the clips it plays.
struct AnimationEvaluationConstant
{
    const kinetra::ValueArrayConstant* m_Values = nullptr;
    const kinetra::ValueArray* m_DefaultValues = nullptr;
    const AnimationClipBindingRecord* m_ClipBindings = nullptr;
    uint32_t m_ClipBindingCount = 0;
    bool m_CurveCountsInRecords = false; // else the clip's own count
    // An animator's evaluation: its avatar, and whether root motion and a
    // human pose are evaluated (outputs then carry their records).
    const kinetra::AvatarConstant* m_Avatar = nullptr;
    // Per avatar skeleton node, the value slots of its transform (null
    // without a skeleton): where a generic root-motion bone is re-based.
    const kinetra::TransformValueBinding* m_SkeletonBindings = nullptr;
    uint32_t m_SkeletonBindingCount = 0;
    // The float slot feeding the root-motion record's gravity weight, -1
    // for none.
    int32_t m_RootMotionScalarIndex = -1;
    bool m_RootMotion = false;
    bool m_Human = false;
    bool WantsMotion() const { return m_RootMotion || m_Human; }
};

struct AnimationEvaluationInput
{
    float m_DeltaTime = 0;
    bool m_Additive = false;
    const kinetra::ValueArray* m_BaseValues = nullptr; // the first layer's result, or none
    // Velocities are blended as they are; else mixers blend the deltas.
    bool m_LinearVelocityBlending = false;
};

// The values and which of them were written; an animator's evaluation also
// carries its root motion and, for a human avatar, its human pose (null
// when the animator has none).
struct EvaluationOutput
{
    kinetra::ValueArray* m_Values = nullptr;
    kinetra::ValueArrayMask* m_Mask = nullptr;
    kinetra::ClipMotionResult* m_Motion = nullptr;
    kinetra::HumanPose* m_HumanPose = nullptr;
};
EvaluationOutput* CreateEvaluationOutput(const AnimationEvaluationConstant& constant,
                                         kinetra::memory::Allocator& allocator);
void DestroyEvaluationOutput(EvaluationOutput* output, kinetra::memory::Allocator& allocator);
// The index tables of a clip over a value layout: each value takes the
// first curve of the clip's binding with its identifier and type.
void BuildClipBindingRecord(const kinetra::ClipMuscleConstant& clip, const kinetra::ValueArrayConstant& values,
                            AnimationClipBindingRecord& record, kinetra::memory::Allocator& allocator);
void DestroyClipBindingRecord(AnimationClipBindingRecord& record, kinetra::memory::Allocator& allocator);

// The state a clip plays for; copied into played-clip records.
struct AnimatorStateInfoRecord
{
    uint32_t m_NameHash = 0;
    uint32_t m_PathHash = 0;
    uint32_t m_FullPathHash = 0;
    float m_NormalizedTime = 0;
    float m_Length = 0;
    float m_Speed = 0;
    float m_SpeedMultiplier = 0;
    uint32_t m_TagHash = 0;
    bool m_Loop = false;
};

struct AnimatorClipInfoRecord
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0;
};

// What the animator fires the events of a clip between (clip times in
// seconds, backwards for a negative speed).
struct PlayedClipRecord
{
    AnimationClip* m_Clip = nullptr;
    float m_Time = 0;
    float m_PreviousTime = 0;
    AnimatorStateInfoRecord m_StateInfo;
    AnimatorClipInfoRecord m_ClipInfo;
    float m_Speed = 0;
};

// Parameter access results, combined with OR over several controllers.
enum AnimatorParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterWrongType = 2,
    kParameterMissing = 4,
    kParameterNotReady = 8,
    kParameterCurveDriven = 16,
};

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(kinetra::memory::Allocator& allocator) : m_Allocator(&allocator) {}
    ~AnimationPlayable() override = default;

    // Animation nodes are prepared on the main thread.
    bool AllowsWorkerPrepare() const override { return false; }
    AnimationPlayable* AsAnimation() final { return this; }
    // The node as one of these kinds, else null (no dynamic cast per frame).
    virtual AnimationClipPlayable* AsClip() { return nullptr; }
    virtual AnimationLayerMixerPlayable* AsLayerMixer() { return nullptr; }
    // Setting an input by hand marks the tree changed; the connects made by
    // the tree's owner do not (ConnectAnimationPlayable).
    bool SetInputConnection(Playable* source, int32_t port) override;

    // Frees per-node evaluation memory.
    virtual void Release();
    virtual void AllocateMemory(const AnimationEvaluationConstant& constant);
    // Every input in order into the same output.
    virtual void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          EvaluationOutput& output);
    virtual void CollectAnimationClips(std::vector<AnimationClip*>& clips);
    virtual void PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant, EvaluationOutput* output);
    virtual void CollectPlayedClips(std::vector<PlayedClipRecord>& records, float weight);
    virtual void CollectControllerPlayables(std::vector<AnimatorControllerPlayable*>& playables);
    virtual void CreateStateMachineBehaviours(Object* owner);
    virtual void DestroyStateMachineBehaviours();
    virtual bool HasInputsChanged() const;
    virtual void DeallocateMemory();
    virtual void AddUser(DependentLink& link);
    virtual int32_t SetFloat(uint32_t id, float value);
    virtual int32_t GetFloat(uint32_t id, float& value);
    virtual int32_t SetInteger(uint32_t id, int32_t value);
    virtual int32_t GetInteger(uint32_t id, int32_t& value);
    virtual int32_t SetBool(uint32_t id, bool value);
    virtual int32_t GetBool(uint32_t id, bool& value);
    virtual int32_t ResetTrigger(uint32_t id);
    virtual int32_t SetTrigger(uint32_t id);
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetEventFlags(uint32_t) {}
    // Every input's tree, then this node.
    virtual void DestroyTree(kinetra::memory::Allocator& allocator);
    // Runs the destructor and gives the memory back.
    virtual void Destroy(kinetra::memory::Allocator& allocator);

    bool GetInputsChanged() const { return m_InputsChanged; }
    void ClearInputsChanged() { m_InputsChanged = false; }
    bool IsMemoryAllocated() const { return m_MemoryAllocated; }
    kinetra::memory::Allocator& GetAllocator() const { return *m_Allocator; }
    AnimationPlayable* GetAnimationInput(uint32_t port) const;

protected:
    bool m_InputsChanged = false;
    kinetra::memory::Allocator* m_Allocator;
    bool m_MemoryAllocated = false;
    bool m_CapturePose = false;
};

// A value-array layout's scratch records for one node, kept across frames
// and remade only when the layout changes.
struct EvaluationScratch
{
    const kinetra::ValueArrayConstant* m_Layout = nullptr;
    EvaluationOutput* m_Output = nullptr;
    kinetra::ValueArrayWeights* m_Weights = nullptr;
};

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    using AnimationPlayable::AnimationPlayable;
    ~AnimationMixerPlayable() override;
    void Release() override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  EvaluationOutput& output) override;

private:
    struct Weighted
    {
        AnimationPlayable* playable;
        float weight;
    };
    EvaluationScratch m_Scratch;
    std::vector<Weighted> m_WideInputs;
};

struct LayerRecord
{
    bool m_Additive = false;
    bool m_RootMotion = false;
    const kinetra::ValueArrayMask* m_ValueMask = nullptr;
    const kinetra::HumanPoseMask* m_BodyMask = nullptr;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    using AnimationPlayable::AnimationPlayable;
    ~AnimationLayerMixerPlayable() override;
    AnimationLayerMixerPlayable* AsLayerMixer() override { return this; }
    bool SetInputConnection(Playable* source, int32_t port) override;
    void Release() override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  EvaluationOutput& output) override;

    LayerRecord* GetLayer(uint32_t index) { return index < m_Layers.size() ? &m_Layers[index] : nullptr; }
    // The preallocated output of a layer; null before AllocateMemory.
    EvaluationOutput* GetLayerOutput(uint32_t index) const
    {
        return index < m_LayerOutputs.size() ? m_LayerOutputs[index] : nullptr;
    }
    void SetPreallocateOutputs(bool preallocate) { m_PreallocateOutputs = preallocate; }

private:
    void FreeLayerOutputs();

    std::vector<EvaluationOutput*> m_LayerOutputs;
    std::vector<LayerRecord> m_Layers;
    // The output shared by the layers when they have none of their own.
    EvaluationScratch m_Scratch;
    bool m_PreallocateOutputs = true;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    using AnimationPlayable::AnimationPlayable;
    ~AnimationPosePlayable() override;
    void Release() override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  EvaluationOutput& output) override;
    void PrepareAnimationEvaluation(const AnimationEvaluationConstant& constant, EvaluationOutput* output) override;
    void SetCapturePose(bool capture) { m_CapturePose = capture; }
    bool GetCapturePose() const { return m_CapturePose; }
    const EvaluationOutput* GetPose() const { return m_Pose; }

private:
    EvaluationOutput* m_Pose = nullptr;
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    // Event flags: widen the window at the clip's ends; clamp it to the end
    // of the owning transition.
    enum : uint32_t
    {
        kWidenEventWindow = 1,
        kClampEventWindowToTransition = 2,
    };

    using AnimationPlayable::AnimationPlayable;
    ~AnimationClipPlayable() override;
    AnimationClipPlayable* AsClip() override { return this; }
    void PrepareFrame(const DirectorFrameData& frame) override;
    void SetTime(double time) override;
    double GetTime() const override { return m_Fields.m_Time; }
    void Release() override;
    void AllocateMemory(const AnimationEvaluationConstant& constant) override;
    void Evaluate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                  EvaluationOutput& output) override;
    void CollectAnimationClips(std::vector<AnimationClip*>& clips) override;
    void CollectPlayedClips(std::vector<PlayedClipRecord>& records, float weight) override;
    void DeallocateMemory() override;
    Object* GetAsset() const override;
    void SetEventFlags(uint32_t flags) override { m_Fields.m_MessageFlags = flags; }

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    void SetPlaybackSpeed(float speed) { m_PlaybackSpeed = speed; }
    // What the state machine keeps up to date: times, speed, mirror, cycle
    // offset, write-defaults, event flags and the state's information.
    kinetra::StateClipFields& GetFields() { return m_Fields; }
    const kinetra::ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }
    AnimatorStateInfoRecord GetStateInfo() const;

private:
    struct ClipMemory
    {
        kinetra::StreamedClipCache* m_Cache = nullptr;
        kinetra::ClipValues* m_Values = nullptr;
        // The clip's values at its start and stop (additive and loop-blended
        // play), made on first use for this layout.
        const kinetra::ValueArrayConstant* m_EndsLayout = nullptr;
        kinetra::ValueArray* m_Start = nullptr;
        kinetra::ValueArray* m_Stop = nullptr;
        bool m_EndsHoldFrame = false; // copies of a frame's values, not zero where the clip animates nothing
        // The root-motion chain's local and global poses (generic avatars
        // with a root-motion bone), made on first use for that avatar.
        const kinetra::AvatarConstant* m_RootMotionAvatar = nullptr;
        kinetra::SkeletonPose* m_RootMotionLocal = nullptr;
        kinetra::SkeletonPose* m_RootMotionGlobal = nullptr;
    };
    void RebaseRootMotionBone(const AnimationEvaluationConstant& constant, kinetra::ValueArray& values,
                              const kinetra::xform& root);
    void FreeClipMemory();

    kinetra::StateClipFields m_Fields;
    const kinetra::ClipMuscleConstant* m_ClipConstant = nullptr;
    const AnimationClipBindingRecord* m_ClipBindings = nullptr;
    ClipMemory* m_ClipMemory = nullptr;
    AnimationClip* m_Clip = nullptr;
    float m_PlaybackSpeed = 1.0f;
    int32_t m_LastFrameID = -1;
};

template <class T>
T* CreateAnimationPlayable(kinetra::memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(T), alignof(T));
    return p ? new (p) T(allocator) : nullptr;
}
inline AnimationMixerPlayable* CreateAnimationMixerPlayable(kinetra::memory::Allocator& allocator)
{
    return CreateAnimationPlayable<AnimationMixerPlayable>(allocator);
}
inline AnimationLayerMixerPlayable* CreateAnimationLayerMixerPlayable(kinetra::memory::Allocator& allocator)
{
    return CreateAnimationPlayable<AnimationLayerMixerPlayable>(allocator);
}
inline AnimationPosePlayable* CreateAnimationPosePlayable(kinetra::memory::Allocator& allocator)
{
    return CreateAnimationPlayable<AnimationPosePlayable>(allocator);
}
inline AnimationClipPlayable* CreateAnimationClipPlayable(kinetra::memory::Allocator& allocator)
{
    return CreateAnimationPlayable<AnimationClipPlayable>(allocator);
}

// Null for anything that is not an animation playable.
AnimationPlayable* AsAnimationPlayable(Playable* playable);
void AllocateMemoryRecursive(AnimationPlayable* playable, const AnimationEvaluationConstant& constant);
void ReleaseRecursive(AnimationPlayable* playable);
bool ConnectAnimationPlayable(Playable* input, AnimationPlayable* owner, int32_t inputIndex, int32_t outputIndex);
void DisconnectAnimationPlayable(AnimationPlayable* owner, int32_t inputIndex);

// Before and after the tree root's Evaluate: the output starts unwritten
// (root motion identity, human pose reset) and every value no playable
// wrote ends with its default; the blended root-motion deltas become
// velocities over the input's delta time.
void BeginEvaluation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                     EvaluationOutput& output);
void EndEvaluation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                   EvaluationOutput& output);

// The playables the state machines of a controller play: animation
// mixers, clip playables (paused: the state machine drives their times) and
// pose playables that capture their layer's previous result.
kinetra::StateMachinePlayables& GetAnimationStateMachinePlayables();
