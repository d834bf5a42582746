#pragma once
// The Animator: the component that animates a game object and its transform
// hierarchy from a controller asset and an optional avatar. It is a
// director player: it plays a graph whose root is the controller playable it
// makes for its controller, and the director calls its two callbacks (one
// evaluates, one writes) with every animator of a phase. Binding builds the
// avatar side (avatar constant, per-animator input, memory, workspace and
// output, the transforms of the skeleton) and the controller side (the
// binding set of the controller's clips, the value slots bound to the
// hierarchy, the layout evaluation fills) lazily, on the first update after
// anything they depend on changed.
//
// Threads: everything here runs on the main thread except the evaluation,
// retarget, IK and write jobs of the update, which touch one animator each
// and are waited for before the callback returns. Skinning reads the pose
// after the write; jobs that read it past the callback put their sync point
// in GetJobFence(), which the animator waits for before its next update.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/animation/kinetra/AvatarEvaluation.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "core/base/Service.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/JobQueue.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/PPtr.h"

class Avatar;
class Renderer;
class RuntimeAnimatorController;
class Transform;
class AnimatorControllerPlayable;
struct AvatarBindingConstant;
namespace kinetra
{
class IStateMachineBehaviourScripts;
}
struct AnimatorGenericBindingConstant;
struct AnimationSetBindings;

enum AnimatorCullingMode : int32_t
{
    CullingNone = 0,      // evaluate and write every frame
    CullingSkipWrite = 1, // evaluate every frame, write only while visible
    CullingSkipAll = 2,   // nothing while invisible, except the first evaluation
};

enum AnimatorUpdateMode : int32_t
{
    UpdateNormal = 0,    // per-frame phases, graph time
    UpdateFixedStep = 1, // fixed-step phases
    UpdateUnscaled = 2,  // per-frame phases, unscaled delta time while playing
};

// The avatar side of an animator. Every pointer is made and freed through
// the record's own allocator.
struct AnimatorAvatarBinding
{
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    // The avatar's constant, or one built for an animator without avatar
    // (owned then).
    const kinetra::AvatarConstant* m_AvatarConstant = nullptr;
    kinetra::AvatarInput* m_AvatarInput = nullptr;
    kinetra::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    kinetra::AvatarMemory* m_AvatarMemory = nullptr;
    kinetra::AvatarOutput* m_AvatarOutput = nullptr;
    AvatarBindingConstant* m_AvatarBindingConstant = nullptr;
    bool m_OwnsAvatarConstant = false;
    bool m_Bound = false;
};

// The controller side: exists while m_GenericBindingConstant is set.
struct AnimatorControllerBinding
{
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    AnimatorGenericBindingConstant* m_GenericBindingConstant = nullptr;
    // The controller's set (kept by the controller asset, shared by its
    // animators), or one built for this animator from the clips of a graph
    // played without a controller (then owned here).
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    bool m_OwnsAnimationSetBindings = false;
    // Per clip of the set: its curves over the bound value layout (the maps
    // are the set's).
    dynamic_array<AnimationClipBindingRecord> m_ClipBindings;
};

// What every playable of the graph reads while evaluating.
struct AnimatorEvaluationSetup
{
    AnimationEvaluationConstant m_Constant;
    const kinetra::AvatarConstant* m_AvatarConstant = nullptr;
    bool m_HasRootMotion = false;        // the generic binding constant's root-motion flag
    bool m_GenericRootMotion = false;    // generic root motion applies
    bool m_IsHuman = false;
};

class Animator : public DirectorPlayer
{
    VELTO_OBJECT_CLASS(Animator, DirectorPlayer, kClassAnimator, "Animator", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr int kVersion = 3;

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;
    static void InitializeClass();
    static void CleanupClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Object and component.
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void FixedUpdate() override {}
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    // The director player.
    void GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>& callbacks) override;
    void OnGraphTopologyChanged(const DirectorFrameData& frame, Playable* root, int32_t port) override;
    int32_t GetTimeUpdateMode() const override;
    void SetGraphUpdatePhase() override;

    // Change bits of the game object's transform (TransformChangeMask).
    void OnTransformChanged(int mask);
    void OnDidAddComponent(Object* component);
    const dynamic_array<InstanceID>* GetBehaviourSenderList() const;

    // Assets.
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const;
    void SetAvatar(Avatar* avatar);
    Avatar* GetAvatar() const;
    bool IsHuman() const;

    // Settings.
    void SetCullingMode(AnimatorCullingMode mode);
    AnimatorCullingMode GetCullingMode() const { return AnimatorCullingMode(m_CullingMode); }
    void SetUpdateMode(AnimatorUpdateMode mode);
    AnimatorUpdateMode GetUpdateMode() const { return AnimatorUpdateMode(m_UpdateMode); }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetLinearVelocityBlending(bool on) { m_LinearVelocityBlending = on; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    // Changing it drops the bindings (rebuilt by the next update).
    void SetHasTransformHierarchy(bool has);
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetAllowConstantClipSamplingOptimization(bool allow);
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }

    // Binding.
    void Bind();
    void ClearBindings();
    // Binds when a side is missing; whether both exist.
    bool EnsureBound();
    bool IsBound() const;
    void SetRootPlayable(Playable* root);
    AnimationPlayable* GetRootPlayable() const { return m_RootPlayable; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    void WriteDefaultValues();

    // Skinning. The avatar side (bound when needed; null when it cannot be).
    AnimatorAvatarBinding* GetAvatarBinding();
    const kinetra::AvatarConstant* GetAvatarConstant() const { return m_AvatarBinding.m_AvatarConstant; }
    // The written skeleton pose of this update (global), or a temporary one
    // from the default pose with the root at node 0 (temporary set: free it
    // with FreeTemporaryPose). Null without a skeleton pose.
    kinetra::SkeletonPose* GetSkeletonPose(bool& temporary);
    kinetra::SkeletonPose* ComputeGlobalPose(bool& temporary) { return GetSkeletonPose(temporary); }
    void FreeTemporaryPose(kinetra::SkeletonPose* pose);
    // The workspace pose was written (made global) by this update's write.
    bool IsSkeletonPoseWritten() const;
    JobSyncPoint& GetJobFence() { return m_JobFence; }

    // Visibility.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible != 0; }
    const dynamic_array<Renderer*>& GetRenderers() const { return m_Renderers; }
    // The renderers whose material values are animated.
    const dynamic_array<Renderer*>& GetBoundRenderers() const { return m_BoundRenderers; }

    // Root motion of the last evaluation (world space).
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }

    // Parameters: result codes of AnimatorParameterResult, 64 without a
    // graph or controller playable, 0 (sets) with no controller playable.
    static constexpr uint32_t kParameterNoGraph = 64;
    // The CRC-32 of the text; 0 for null.
    static uint32_t StringToHash(const char* utf8);
    uint32_t SetFloatID(uint32_t id, float value);
    uint32_t SetIntegerID(uint32_t id, int32_t value);
    uint32_t SetBoolID(uint32_t id, bool value);
    uint32_t SetTriggerID(uint32_t id);
    uint32_t ResetTriggerID(uint32_t id);
    uint32_t GetFloatID(uint32_t id, float& out);
    uint32_t GetIntegerID(uint32_t id, int32_t& out);
    uint32_t GetBoolID(uint32_t id, bool& out);
    void GetCurrentClipInfo(int layer, std::vector<AnimatorClipInfoRecord>& out);
    // The text of a failed parameter operation (a %s for the name), null
    // for codes without one.
    static const char* ParameterErrorFormat(uint32_t code);
    // Logs the formatted text as a warning with this animator; empty when
    // the code has no text.
    std::string ReportParameterError(uint32_t code, const char* name) const;

    // Every controller playable below the root playable (filled on demand).
    const std::vector<AnimatorControllerPlayable*>& GetControllerPlayables();

    // The director's callbacks: evaluate, write, or both for one animator
    // (forced: also when disabled).
    static void UpdateAnimators(DirectorUpdateEntry* entries, uint32_t count, bool evaluate, bool write, bool forced);

    // The evaluation setup handed to the playables.
    const AnimatorEvaluationSetup& GetEvaluationSetup() const { return m_EvaluationSetup; }
    const AnimatorControllerBinding& GetControllerBinding() const { return m_ControllerBinding; }

private:
    struct Impl;
    friend struct Impl;

    void BindAvatar(Avatar* avatar);
    void BindController();
    void BindControllerToAvatar(const kinetra::ControllerConstant* controller, AnimationSetBindings* set, bool ownsSet);
    void CreateControllerPlayable();
    void CollectClips();
    void ConnectClipInputs();
    void ReleaseAvatarBinding();
    void ReleaseControllerBindings();
    void ReleaseControllerPlayable();
    void DestroyControllerPlayable();
    void UpdateEvaluationSetup();
    void HandSetupToPlayables();
    void UnlinkUsers();

    void RebuildRendererList();
    void RemoveRendererListeners();
    void CollectBoundRenderers();
    void ClearBoundRenderers();
    // Stops listening without touching their property blocks.
    void ForgetBoundRenderers();
    void RecomputeVisible();
    static void RendererEvent(void* userData, Object* sender, int eventCode);
    // A renderer whose material values are animated: only its destruction.
    static void BoundRendererEvent(void* userData, Object* sender, int eventCode);

    void FillControllerPlayables();
    template <class F> uint32_t SetOnAll(F set);
    template <class F> uint32_t OnFirst(F operation);
    float TimeStep(float graphStep, float unscaledStep) const;
    void EvaluateJob();
    void RetargetJob();
    void IKJob();
    void WriteJob();
    void FireAnimationEvents();
    void ApplyRootMotion();
    void ApplyBuiltinRootMotion();
    void IKPass(int32_t layer);
    bool SendStateMachineMessages(uint32_t mask);

    AnimatorEvaluationSetup m_EvaluationSetup;
    uint8_t m_Visible = 0;
    int32_t m_CullingMode = CullingNone;
    int32_t m_UpdateMode = UpdateNormal;
    uint32_t m_CallbackFlags = 0; // 2 during root motion, 4 during an IK pass
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    kinetra::memory::KinetraAllocator m_Allocator{kMemAnimation};
    AnimatorAvatarBinding m_AvatarBinding;
    AnimatorControllerBinding m_ControllerBinding;
    Vector3f m_DeltaPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_AngularVelocity{0, 0, 0};
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    dynamic_array<Renderer*> m_Renderers;
    dynamic_array<Renderer*> m_BoundRenderers;
    DependentLink m_AvatarLink;
    // Mutual with the controller and with each clip of a bare graph.
    DependentList m_ControllerUsers;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    std::vector<PlayedClipRecord> m_AnimationEvents;
    std::vector<AnimatorControllerPlayable*> m_ControllerPlayables;
    std::vector<AnimationClip*> m_ClipList;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    AnimationPlayable* m_RootPlayable = nullptr;
    JobSyncPoint m_JobFence;
    float m_TimeStep = 0;
};

// Where the controller playables of every animator send their behaviours'
// messages is Service<kinetra::IStateMachineBehaviourScripts>: the animation
// module's registration fills it with the scripts' (null: the messages are
// not sent).
