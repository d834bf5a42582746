// The Animator's per-phase update: the evaluate callback steps, evaluates
// (one job per animator), fires events and behaviour messages and applies
// root motion; the write callback retargets and solves IK for human
// avatars, writes the poses (jobs) and then, on the main thread, the
// animated properties and one transform notification per hierarchy.
#include "Runtime/animation/Animator.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/AnimatorBindings.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/HumanPose.h"
#include "Runtime/animation/kinetra/MotionBlend.h"
#include "Runtime/animation/kinetra/RootMotion.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <algorithm>

using namespace kinetra;

namespace
{
// Shared limit for AnimatorList and RunJobs: up to this many animators both work from stack
// arrays, and one more moves both to temporary heap memory.
constexpr uint32_t kStackJobCount = 124;
constexpr int kInterestAnimatorMove = 0x40;
constexpr int kInterestAnimatorIK = 0x80;
// Raised in m_CallbackFlags while the matching callbacks run and lowered right after, so the flag
// tells whether the animator is inside root motion or IK callbacks.
constexpr uint32_t kCallbackRootMotion = 2;
constexpr uint32_t kCallbackIK = 4;

// A plain pointer that is neither owned nor locked here; it stays null until
// SetStateMachineBehaviourScripts is called.
kinetra::IStateMachineBehaviourScripts* gBehaviourScripts = nullptr;

// The animators of one update, inline up to the stack count.
class AnimatorList
{
public:
    AnimatorList() : m_Heap(kMemTempAlloc) {}
    void push_back(Animator* a)
    {
        if (m_Count < kStackJobCount)
            m_Inline[m_Count] = a;
        else
        {
            // The first animator past the inline limit takes the whole list to the heap. With 124
            // stored inline, the 125th push copies those 124 and then appends itself, so the heap
            // holds all 125 in order.
            if (m_Heap.empty())
                m_Heap.assign(m_Inline, m_Inline + kStackJobCount);
            m_Heap.push_back(a);
        }
        ++m_Count;
    }
    uint32_t size() const { return m_Count; }
    // Must mirror the switch in push_back: at a count of 124 the inline array is still the full
    // list, at 125 only the heap is. The index is not checked.
    Animator* operator[](uint32_t i) const { return m_Count > kStackJobCount ? m_Heap[i] : m_Inline[i]; }

private:
    // Left uninitialised; just the slots that push_back has filled may be read.
    Animator* m_Inline[kStackJobCount];
    dynamic_array<Animator*> m_Heap;
    uint32_t m_Count = 0;
};

// One job per taken animator of the list as one group, waited for.
template <class Take>
void RunJobs(const AnimatorList& list, JobFunc* function, Take take)
{
    JobListItem stackJobs[kStackJobCount];
    dynamic_array<JobListItem> heapJobs(kMemTempAlloc);
    JobListItem* jobs = stackJobs;
    if (list.size() > kStackJobCount)
    {
        // Sized for the whole list, which is the upper bound, because take may refuse some
        // animators.
        heapJobs.resize_uninitialized(list.size());
        jobs = heapJobs.data();
    }
    uint32_t count = 0;
    // Accepted animators are packed to the front: of five with two refused, slots 0 to 2 are
    // filled and three jobs are submitted.
    for (uint32_t i = 0; i < list.size(); ++i)
        if (take(*list[i]))
            jobs[count++] = JobListItem{function, list[i]};
    if (count == 0)
        return;
    JobSyncPoint sync;
    SubmitJobList(sync, jobs, count);
    // The wait ends the phase: afterwards the main thread may read what the jobs wrote, and the
    // job array and the list can go out of scope.
    WaitForJobSyncPoint(sync);
}

// Immediate destruction is refused while script callbacks run.
class ForbidImmediateDestroy
{
public:
    // Keeps the earlier setting instead of assuming it was off, so guards can nest. The one in
    // IKPass sits inside the one in RunIKLayers, and leaving the inner scope must not lift the
    // outer ban.
    ForbidImmediateDestroy() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(1); }
    ~ForbidImmediateDestroy() { SetImmediateDestroyForbidden(m_Previous); }
    // A copy would restore the saved setting a second time, at the wrong moment.
    ForbidImmediateDestroy(const ForbidImmediateDestroy&) = delete;
    ForbidImmediateDestroy& operator=(const ForbidImmediateDestroy&) = delete;

private:
    int m_Previous;
};

float4 ToFloat4(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0);
}

Vector3f ToVector3(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

float4 ToQuat(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// An exact comparison with no tolerance: the smallest movement counts as non-zero.
bool IsZero(const Vector3f& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Lets callers skip sending a message nobody listens to; an animator without a game object has no
// interest.
bool HasInterest(const Animator& a, int bit)
{
    const Velto::GameObject* go = a.GetGameObjectPtr();
    return go && (go->GetMessageInterest() & bit) != 0;
}
} // namespace

void SetStateMachineBehaviourScripts(kinetra::IStateMachineBehaviourScripts* scripts)
{
    gBehaviourScripts = scripts;
}

kinetra::IStateMachineBehaviourScripts* GetStateMachineBehaviourScripts()
{
    return gBehaviourScripts;
}

// Nested in Animator so that these static functions can reach its private members.
struct Animator::Impl
{
    // Job functions receive an untyped pointer; RunJobs stores the Animator itself there, so the
    // cast back is valid.
    static void EvaluateJob(void* a) { static_cast<Animator*>(a)->EvaluateJob(); }
    static void RetargetJob(void* a) { static_cast<Animator*>(a)->RetargetJob(); }
    static void IKJob(void* a) { static_cast<Animator*>(a)->IKJob(); }
    static void WriteJob(void* a) { static_cast<Animator*>(a)->WriteJob(); }

    // The phases of UpdateAnimators, each with its own list of animators.
    static void Evaluate(DirectorUpdateEntry* entries, uint32_t count, float graphStep, float unscaledStep,
                         bool forced);
    static int32_t CollectWritten(DirectorUpdateEntry* entries, uint32_t count, bool forced, AnimatorList& written,
                                  AnimatorList& human);
    static void RunIKLayers(const AnimatorList& human, int32_t ikLayers);
    static void WriteProperties(const AnimatorList& written);
};

float Animator::TimeStep(float graphStep, float unscaledStep) const
{
    // The unscaled step applies just in unscaled mode while the world is playing; in every other
    // case the graph's step is used.
    return m_UpdateMode == UpdateUnscaled && IsWorldPlaying() ? unscaledStep : graphStep;
}

// Evaluation: the animators that take part this frame step and evaluate
// (jobs), then fire their events and messages and apply root motion on the
// main thread.
void Animator::Impl::Evaluate(DirectorUpdateEntry* entries, uint32_t count, float graphStep, float unscaledStep,
                              bool forced)
{
    // 1.
    AnimatorList active;
    // Filters the entries. The root playable is handed over before the checks, so a disabled or
    // culled animator also follows its entry's current tree.
    for (uint32_t i = 0; i < count; ++i)
    {
        Animator& a = *static_cast<Animator*>(entries[i].player);
        // Skinning jobs of the last frame may still read the pose.
        WaitForJobSyncPoint(a.m_JobFence);
        // Cleared once waited for, so that later phases do not wait on finished work again.
        a.m_JobFence = JobSyncPoint();
        a.SetRootPlayable(entries[i].root);
        if (!a.GetEnabled() && !forced)
            continue;
        // The loops below dereference the avatar memory and input without null checks, so just
        // bound animators may enter the list.
        if (!a.EnsureBound())
            continue;
        // Culling needs all three conditions: an invisible animator is still evaluated until its
        // first evaluation has been written, and a forced update does not override this.
        if (a.m_CullingMode == CullingSkipAll && !a.m_AvatarBinding.m_AvatarMemory->m_FirstEval && !a.m_Visible)
            continue;
        active.push_back(&a);
    }
    // 2.
    for (uint32_t i = 0; i < active.size(); ++i)
    {
        Animator& a = *active[i];
        const float step = a.TimeStep(graphStep, unscaledStep);
        // Kept beyond evaluation: WriteProperties uses it to tell whether time really advanced
        // before it ends the first-evaluation state.
        a.m_TimeStep = step;
        a.m_AvatarBinding.m_AvatarInput->m_DeltaTime = step;
        a.m_AvatarBinding.m_AvatarInput->m_LinearVelocityBlending = a.m_LinearVelocityBlending;
        // The old pose is stale from here on; WriteJob raises the flag again once it has built a
        // new one.
        a.m_AvatarBinding.m_AvatarMemory->m_SkeletonPoseOutputReady = false;
        // A forced update (an animator that just became visible) shows
        // the state the director's prepare walk stepped this frame to:
        // stepping it again would run it ahead by a frame.
        // New playables of this frame's step get their memory here, not
        // on the workers.
        a.HandSetupToPlayables();
    }
    // 3.
    RunJobs(active, &Impl::EvaluateJob, [](Animator& a) { return a.IsBound(); });
    // 4. and 5. Script callbacks: objects are not destroyed at once, and
    // each step asks again whether the animator is still bound.
    ForbidImmediateDestroy forbid;
    // Runs over the whole list before any root motion is applied, so events and state messages of
    // all animators precede the first move.
    for (uint32_t i = 0; i < active.size(); ++i)
    {
        Animator& a = *active[i];
        if (!a.IsBound())
            continue;
        // A handler may unbind the animator, hence the second check before the state messages go
        // out.
        a.FireAnimationEvents();
        if (a.IsBound())
            a.SendStateMachineMessages(kOnStateEnter | kOnStateExit | kOnStateUpdate);
    }
    for (uint32_t i = 0; i < active.size(); ++i)
    {
        Animator& a = *active[i];
        if (!a.IsBound())
            continue;
        a.ApplyRootMotion();
        // Moves a controller from 1 to 2 once its first frame has been fully evaluated and its
        // callbacks sent; other values are left alone.
        for (AnimatorControllerPlayable* p : a.m_ControllerPlayables)
            if (ControllerMemory* memory = p->GetControllerMemory())
                if (memory->m_FirstEval == 1)
                    memory->m_FirstEval = 2;
    }
}

// The visible animators whose poses are written; the human ones also go
// through retargeting and IK. Returns the most IK layers of their
// controllers.
int32_t Animator::Impl::CollectWritten(DirectorUpdateEntry* entries, uint32_t count, bool forced, AnimatorList& written,
                                       AnimatorList& human)
{
    int32_t ikLayers = 0;
    // Checks every entry afresh instead of reusing the evaluated list: a call may write without
    // evaluating, and callbacks may have disabled or unbound an animator since.
    for (uint32_t i = 0; i < count; ++i)
    {
        Animator& a = *static_cast<Animator*>(entries[i].player);
        if (!a.GetEnabled() && !forced)
            continue;
        if (!a.EnsureBound())
            continue;
        // Visibility decides even in a forced update, which lifts just the enabled check.
        if (!a.m_Visible)
            continue;
        // The pose is rewritten: its readers must be done.
        WaitForJobSyncPoint(a.m_JobFence);
        a.m_JobFence = JobSyncPoint();
        written.push_back(&a);
        a.FillControllerPlayables();
        // A controller counts with all its layers, whether or not they use IK; RunIKLayers looks
        // at the single layers. Controllers with 2 and 3 layers give 3.
        for (AnimatorControllerPlayable* p : a.m_ControllerPlayables)
            if (p->IsValid())
                ikLayers = std::max(ikLayers, p->GetLayerCount());
        AvatarOutput& output = *a.m_AvatarBinding.m_AvatarOutput;
        if (a.m_EvaluationSetup.m_IsHuman)
        {
            human.push_back(&a);
            // Set for the first round of IK after RetargetJob. RunIKLayers overwrites both flags
            // before each layer's round.
            output.m_Retarget = true;
            output.m_IKPass = true;
        }
        // A one-shot request that WriteJob clears. Human animators use it up in the write after
        // their first IK round, so the last write over the full list does nothing for them and
        // serves the non-human ones.
        output.m_Write = true;
    }
    return ikLayers;
}

// Per IK layer: the scripts' IK pass on the main thread, then IK and write
// again (jobs) for the animators whose layer asked for it.
void Animator::Impl::RunIKLayers(const AnimatorList& human, int32_t ikLayers)
{
    auto bound = [](Animator& a) { return a.IsBound(); };
    for (int32_t layer = 0; layer < ikLayers && human.size() > 0; ++layer)
    {
        {
            // The guard covers just the script callbacks of this layer and is gone before the jobs
            // start.
            ForbidImmediateDestroy forbid;
            for (uint32_t i = 0; i < human.size(); ++i)
            {
                Animator& a = *human[i];
                if (!a.IsBound())
                    continue;
                // Callbacks of an earlier animator or layer may have changed the trees, so the
                // list is refreshed before it is walked.
                a.FillControllerPlayables();
                bool pass = false;
                for (AnimatorControllerPlayable* p : a.m_ControllerPlayables)
                {
                    const ControllerConstant* c = p->IsValid() ? p->GetControllerConstant() : nullptr;
                    // One controller that wants IK on this layer is enough. A controller with
                    // fewer layers is passed over: with a count of 2, layer 2 is out of range and
                    // its layer array is not read.
                    pass = pass || (c && uint32_t(layer) < c->m_LayerCount && c->m_LayerArray[layer]->m_IKPass);
                }
                if (pass)
                    a.IKPass(layer);
                // IKPass runs scripts that may unbind the animator, and the output below belongs
                // to the binding.
                if (!a.IsBound())
                    continue;
                AvatarOutput& output = *a.m_AvatarBinding.m_AvatarOutput;
                // With pass false both jobs return at once for this animator, so its pose from the
                // previous round stays as it is.
                output.m_IKPass = pass;
                output.m_Write = pass;
                // Retargeting was done before the first layer; IKJob hands this value on to the
                // solver.
                output.m_Retarget = false;
            }
        }
        // All IK jobs finish before the first write job starts, because each write reads the pose
        // that its IK job has solved.
        RunJobs(human, &Impl::IKJob, bound);
        RunJobs(human, &Impl::WriteJob, bound);
    }
}

// On the main thread, after the poses: the animated properties (which may
// run script code) and one transform notification per hierarchy.
void Animator::Impl::WriteProperties(const AnimatorList& written)
{
    ForbidImmediateDestroy forbid;
    for (uint32_t i = 0; i < written.size(); ++i)
    {
        Animator& a = *written[i];
        // Asked again because property writes of an earlier animator may have run scripts that
        // deactivated or unbound this one.
        if (!a.IsActive() || !a.IsBound())
            continue;
        const AnimatorGenericBindingConstant& g = *a.m_ControllerBinding.m_GenericBindingConstant;
        const ValueArray* values = a.m_AvatarBinding.m_AvatarWorkspace->m_Values;
        if (values)
        {
            SetGenericFloatPropertyValues(g, *values);
            SetGenericPPtrPropertyValues(g, *values);
        }
        // A property write may have run script code or destroyed targets.
        if (!a.IsBound())
            continue;
        // With a transform hierarchy WriteJob has already set the transforms, so just the change
        // notification is left. Without one, the pose is passed on to the flattened transforms
        // here.
        if (a.m_HasTransformHierarchy)
        {
            if (Transform* root = a.GetTransformPtr())
                SendTransformChanges(*root);
        }
        else
        {
            // Set by GetSkeletonPose when the pose was made for this call; such a pose has to be
            // given back through FreeTemporaryPose, while the animator's own must not be.
            bool temporary = false;
            SkeletonPose* pose = a.GetSkeletonPose(temporary);
            if (pose && a.m_AvatarBinding.m_AvatarConstant && a.m_AvatarBinding.m_AvatarBindingConstant)
                SetFlattenedSkeletonTransforms(*a.m_AvatarBinding.m_AvatarBindingConstant, g, *pose);
            if (temporary)
                a.FreeTemporaryPose(pose);
        }
        // A zero step leaves the first-evaluation state on, so an animator written while time
        // stood still is not culled by Evaluate before it has really advanced.
        if (a.m_TimeStep != 0 && a.m_AvatarBinding.m_AvatarMemory)
            a.m_AvatarBinding.m_AvatarMemory->m_FirstEval = false;
    }
}

void Animator::UpdateAnimators(DirectorUpdateEntry* entries, uint32_t count, bool evaluate, bool write, bool forced)
{
    // 0. The graph's step; an unscaled graph was advanced with the unscaled
    // clock already, so both steps come from it.
    float graphStep = 0;
    // The first entry's graph supplies the clock for all entries of the call. With no entries or
    // no graph the step stays 0.
    if (count > 0 && entries[0].graph)
    {
        const DirectorFrameData& f = entries[0].graph->m_FrameData;
        graphStep = float(f.time - f.previousTime);
    }
    const float unscaledStep = graphStep;

    if (evaluate)
        Impl::Evaluate(entries, count, graphStep, unscaledStep, forced);

    if (write)
    {
        // 1.
        AnimatorList listA, listB;
        // The first list holds every written animator, the second its human subset, so a human
        // animator is in both.
        const int32_t ikLayers = Impl::CollectWritten(entries, count, forced, listA, listB);
        auto bound = [](Animator& a) { return a.IsBound(); };
        // 2.
        RunJobs(listB, &Impl::RetargetJob, bound);
        RunJobs(listB, &Impl::IKJob, bound);
        // Written before the per-layer IK callbacks, so scripts called there see the retargeted
        // pose already in place.
        RunJobs(listB, &Impl::WriteJob, bound);
        // 3.
        Impl::RunIKLayers(listB, ikLayers);
        // 4.
        RunJobs(listA, &Impl::WriteJob, bound);
        // 5.
        Impl::WriteProperties(listA);
    }
}

// ---- jobs -------------------------------------------------------------------------------------------------------

void Animator::EvaluateJob()
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    AvatarInput& input = *b.m_AvatarInput;
    AvatarWorkspace& workspace = *b.m_AvatarWorkspace;
    AvatarMemory& memory = *b.m_AvatarMemory;
    const AvatarConstant& avatar = *b.m_AvatarConstant;
    // 1.
    m_DeltaPosition = m_Velocity = m_AngularVelocity = Vector3f(0, 0, 0);
    // Without an assigned controller and its playable there is no workspace, and feet IK is off.
    const ControllerWorkspace* cw =
        m_Controller.GetInstanceID() != 0 && m_ControllerPlayable ? m_ControllerPlayable->GetControllerWorkspace()
                                                                    : nullptr;
    input.m_IKOnFeet = cw ? cw->m_IKOnFeet : false;
    // 2.
    ::EvaluationOutput output;
    // The output points straight into the workspace: the tree writes its result there and nothing
    // has to be copied back.
    output.m_Values = workspace.m_Values;
    output.m_Mask = workspace.m_ValueMask;
    const AnimationEvaluationConstant& constant = m_EvaluationSetup.m_Constant;
    // Motion and human pose stay null when the evaluation constant does not ask for them.
    output.m_Motion = constant.WantsMotion() ? workspace.m_MotionResult : nullptr;
    output.m_HumanPose = constant.m_Human ? workspace.m_HumanPose : nullptr;
    AnimationEvaluationInput evaluationInput;
    evaluationInput.m_DeltaTime = input.m_DeltaTime;
    evaluationInput.m_LinearVelocityBlending = input.m_LinearVelocityBlending;
    // 3.
    if (m_RootPlayable && output.m_Values && output.m_Mask)
    {
        // Order matters: the nodes prepare first, and Evaluate has to lie between BeginEvaluation
        // and EndEvaluation, which get the same output.
        m_RootPlayable->PrepareAnimationEvaluation(constant, nullptr);
        BeginEvaluation(constant, evaluationInput, output);
        m_RootPlayable->Evaluate(constant, evaluationInput, output);
        EndEvaluation(constant, evaluationInput, output);
    }
    ClipMotionResult* motion = workspace.m_MotionResult;
    // The avatar-space pose (goals, look-at) starts as the evaluated one.
    if (constant.m_Human && workspace.m_HumanPose && workspace.m_SecondHumanPose)
        *workspace.m_SecondHumanPose = *workspace.m_HumanPose;
    // 4.
    EvaluateAvatarRootMotion(avatar, input, memory, *b.m_AvatarOutput, workspace);
    // 5.
    const AnimationSet* set =
        m_ControllerBinding.m_AnimationSetBindings ? m_ControllerBinding.m_AnimationSetBindings->animationSet : nullptr;
    const bool human = m_EvaluationSetup.m_IsHuman;
    const bool generic = HasRootMotionBone(avatar) || (set && set->m_HasMotionCurves);
    if (motion && (human || generic))
    {
        // Human motion is scaled by the avatar's size; generic motion is taken as it is.
        const float h = human && avatar.m_Human.Get() ? avatar.m_Human->m_Scale : 1.0f;
        const xform& root = memory.m_AvatarX;
        // Normalised so that the rotations below turn the vectors without also changing their
        // length.
        const float4 r = QuatNormalize(root.q);
        // Scaled in the root's own space, then rotated into the world. A clip speed of 2 along z
        // with root scale 1 and human scale 0.5 gives 1 unit per second, and a step of 0.02 s
        // moves the root by 0.02.
        const float4 v = motion->m_Velocity * root.s * h;
        const float4 velocity = QuatRotate(r, v);
        m_DeltaPosition = ToVector3(velocity * input.m_DeltaTime);
        m_Velocity = ToVector3(velocity);
        // Rotated but not scaled, since turning speed does not depend on the character's size.
        m_AngularVelocity = ToVector3(QuatRotate(r, motion->m_AngularVelocity));
        // 6.
        MoveAvatarRoot(avatar, input, workspace, memory, *b.m_AvatarOutput);
    }
    // 7.
    if (m_RootPlayable)
    {
        // Runs on a worker, where no script may be called: the played clips are just recorded here
        // and FireAnimationEvents handles them later on the main thread.
        m_RootPlayable->CollectPlayedClips(m_AnimationEvents, 1.0f);
        m_ControllerPlayables.clear();
        m_RootPlayable->CollectControllerPlayables(m_ControllerPlayables);
    }
}

void Animator::RetargetJob()
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    // Several layers leave their blended pose in the first human pose; the
    // second is rebuilt from it here. One layer hands its pose on whole.
    const ControllerConstant* c = m_ControllerPlayable ? m_ControllerPlayable->GetControllerConstant() : nullptr;
    // True without a controller, or with one of exactly one layer; a controller with 3 layers
    // gives false, and the second human pose is then rebuilt.
    const bool singleLayer = !(m_Controller.GetInstanceID() != 0 && c != nullptr && c->m_LayerCount != 1);
    RetargetAvatarPose(*b.m_AvatarConstant, *b.m_AvatarInput, *b.m_AvatarWorkspace, *b.m_AvatarMemory,
                       *b.m_AvatarOutput, singleLayer);
}

void Animator::IKJob()
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    AvatarOutput& output = *b.m_AvatarOutput;
    // Lets RunIKLayers submit every bound human animator and have those without a pass on this
    // layer drop out here.
    if (!output.m_IKPass)
        return;
    EvaluateAvatarIK(*b.m_AvatarConstant, *b.m_AvatarInput, *b.m_AvatarWorkspace, *b.m_AvatarMemory, output,
                     output.m_Retarget);
    // Has to follow the solve, so that the skeleton receives the pose with IK applied.
    CopyHumanToAvatarSkeleton(*b.m_AvatarConstant, *b.m_AvatarInput, *b.m_AvatarWorkspace, *b.m_AvatarMemory, output);
}

void Animator::WriteJob()
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    AvatarOutput& output = *b.m_AvatarOutput;
    if (!output.m_Write)
        return;
    // Cleared before the early returns below, so the request counts as used up even when there is
    // nothing to write.
    output.m_Write = false;
    const AnimatorGenericBindingConstant& g = *m_ControllerBinding.m_GenericBindingConstant;
    AvatarWorkspace& w = *b.m_AvatarWorkspace;
    if (w.m_Values == nullptr)
        return;
    if (m_HasTransformHierarchy)
    {
        if (m_EvaluationSetup.m_IsHuman && w.m_SkeletonPose && b.m_AvatarBindingConstant)
            SetHumanTransformPropertyValues(*b.m_AvatarBindingConstant, *w.m_SkeletonPose, 1);
        SetTransformPropertyValues(g, *w.m_Values, GetTransformPtr());
        return;
    }
    // Without transforms to write to, the result is kept as a skeleton pose, which WriteProperties
    // passes on from the main thread.
    const Skeleton* skeleton = b.m_AvatarConstant->m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = b.m_AvatarConstant->m_DefaultPose.Get();
    const AnimatorControllerBindingConstant* bc = g.controllerBindingConstant;
    // Leaving here keeps m_SkeletonPoseOutputReady false, so an incomplete pose is not announced
    // as usable.
    if (skeleton == nullptr || skeleton->m_Count == 0 || w.m_SkeletonPose == nullptr || defaults == nullptr ||
        bc == nullptr)
        return;
    // A human avatar's skeleton was already filled by IKJob; others build theirs from the value
    // array and the default pose.
    if (!m_EvaluationSetup.m_IsHuman)
    {
        ValueArrayToSkeletonPose(*skeleton, *defaults, *w.m_Values, bc->skeletonBindings, nullptr, *w.m_SkeletonPose,
                                 0);
        // Bone 0 takes the animator's own root placement, so the global pose computed next starts
        // from where the object stands.
        w.m_SkeletonPose->m_X[0] = b.m_AvatarMemory->m_AvatarX;
    }
    // Converted in place: source and target are the same pose, which holds global transforms
    // afterwards and must not be converted twice.
    SkeletonPoseComputeGlobal(*skeleton, *w.m_SkeletonPose, *w.m_SkeletonPose);
    b.m_AvatarMemory->m_SkeletonPoseOutputReady = true;
}

// ---- main-thread steps ------------------------------------------------------------------------------------------

void Animator::FireAnimationEvents()
{
    if (m_RootPlayable == nullptr)
    {
        m_AnimationEvents.clear();
        return;
    }
    // Handlers may collect more (a forced update appends): this batch is
    // fired from copies, then dropped; the list keeps its storage.
    const size_t count = m_AnimationEvents.size();
    // The size is tested on each turn because a handler may also shrink the list, and the loop
    // stops when one unbinds the animator.
    for (size_t i = 0; i < count && i < m_AnimationEvents.size() && IsBound(); ++i)
    {
        const PlayedClipRecord e = m_AnimationEvents[i];
        if (e.m_Clip)
            e.m_Clip->FireAnimationEvents(this, &e.m_StateInfo, &e.m_ClipInfo, e.m_Speed < 0, e.m_PreviousTime,
                                          e.m_Time);
    }
    // Drops the whole batch, including events not fired after an unbind. If 3 were queued and
    // handlers added 2, the first 3 go and the 2 new ones wait for the next call; min covers a
    // list that became shorter.
    m_AnimationEvents.erase(m_AnimationEvents.begin(),
                            m_AnimationEvents.begin() + std::min(count, m_AnimationEvents.size()));
}

void Animator::ApplyRootMotion()
{
    m_CallbackFlags |= kCallbackRootMotion;
    // 1.
    bool handled = false;
    // Interest in the move message alone hands root motion to the scripts. The state behaviours
    // are still asked afterwards, and either of the two turns the built-in motion off.
    if (HasInterest(*this, kInterestAnimatorMove))
    {
        if (Velto::GameObject* go = GetGameObjectPtr())
            go->SendMessage(kOnAnimatorMove);
        handled = true;
    }
    // 2.
    if (IsBound() && SendStateMachineMessages(kOnStateMove))
        handled = true;
    // 3.
    if (!handled && IsBound())
    {
        if (m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
        const AnimatorGenericBindingConstant* g = m_ControllerBinding.m_GenericBindingConstant;
        Transform* t = GetTransformPtr();
        // Root transform curves are considered even when root motion is not applied; both calls
        // take the setting and decide by it. They run after the built-in motion.
        if (g && t && m_AvatarBinding.m_AvatarWorkspace->m_Values && HasRootTransformValues(*g, m_ApplyRootMotion))
            SetRootTransformValues(*g, *m_AvatarBinding.m_AvatarWorkspace->m_Values, *t, m_ApplyRootMotion);
    }
    // 4.
    if (IsBound())
        if (Transform* t = GetTransformPtr())
        {
            // Reads back where the object really ended up, since scripts or a message receiver may
            // have placed it elsewhere than the evaluation did. The next evaluation then continues
            // from there; the scale is not touched.
            Vector3f p;
            Quaternionf q;
            t->GetPositionAndRotation(p, q);
            m_AvatarBinding.m_AvatarMemory->m_AvatarX.t = ToFloat4(p);
            m_AvatarBinding.m_AvatarMemory->m_AvatarX.q = ToQuat(q);
        }
    m_CallbackFlags &= ~kCallbackRootMotion;
}

void Animator::ApplyBuiltinRootMotion()
{
    // Lives on the stack and is passed by pointer, so a receiver may use it just while the message
    // is being handled.
    RootMotion2D data;
    data.deltaPosition = m_DeltaPosition;
    data.targetRotation = m_AvatarBinding.m_Bound ? ToQuaternion(QuatNormalize(m_AvatarBinding.m_AvatarMemory->m_AvatarX.q))
                                                  : Quaternionf(0, 0, 0, 1);
    const ClipMotionResult* motion = m_AvatarBinding.m_Bound ? m_AvatarBinding.m_AvatarWorkspace->m_MotionResult : nullptr;
    data.gravityWeight = motion ? motion->m_GravityWeight : 0.0f;
    // The receiver's answer: when it sets this, it has taken over the move and the transform is
    // not written below.
    data.applied = false;
    MessageData message = MessageData::Pointer(&data, kMessageParamAnimatorMove);
    if (Velto::GameObject* go = GetGameObjectPtr())
        go->SendMessage(kOnAnimatorMoveBuiltin, message);
    // The bound check also protects the avatar memory read further down, as the message may have
    // unbound the animator.
    if (data.applied || !IsBound())
        return;
    // A character standing still is not written again, which spares a needless transform change.
    // Without root motion this shortcut is not taken.
    if (m_EvaluationSetup.m_HasRootMotion && IsZero(m_Velocity) && IsZero(m_AngularVelocity))
        return;
    Transform* t = GetTransformPtr();
    if (t == nullptr)
        return;
    // Already holds this step's movement, which EvaluateJob applied through MoveAvatarRoot.
    const xform& x = m_AvatarBinding.m_AvatarMemory->m_AvatarX;
    t->SetPositionAndRotation(ToVector3(x.t), ToQuaternion(QuatNormalize(x.q)));
}

void Animator::IKPass(int32_t layer)
{
    m_CallbackFlags |= kCallbackIK;
    if (HasInterest(*this, kInterestAnimatorIK))
    {
        MessageData data = MessageData::Int(layer);
        if (Velto::GameObject* go = GetGameObjectPtr())
            go->SendMessage(kOnAnimatorIK, data);
    }
    if (IsBound())
    {
        ForbidImmediateDestroy forbid;
        SendStateMachineMessages(kOnStateIK);
    }
    m_CallbackFlags &= ~kCallbackIK;
}

bool Animator::SendStateMachineMessages(uint32_t mask)
{
    // Becomes true just for a delivered move message; enter, exit, update and IK messages never
    // change the result.
    bool movedHandled = false;
    FillControllerPlayables();
    // A copy: a behaviour may change the list. Inline for the usual few.
    AnimatorControllerPlayable* inlineCopy[8];
    std::vector<AnimatorControllerPlayable*> heapCopy;
    AnimatorControllerPlayable** playables = inlineCopy;
    const size_t count = m_ControllerPlayables.size();
    if (count > 8)
    {
        // Nine or more controllers no longer fit inline; the vector lives to the end of the
        // function, so the pointer taken from it stays good.
        heapCopy = m_ControllerPlayables;
        playables = heapCopy.data();
    }
    else
        std::copy(m_ControllerPlayables.begin(), m_ControllerPlayables.end(), inlineCopy);
    for (size_t i = 0; i < count; ++i)
    {
        AnimatorControllerPlayable* p = playables[i];
        // Checked before the pointer is used, because the copied list may name playables that
        // vanished when a callback unbound the animator.
        if (!IsBound())
            break;
        const ControllerConstant* c = p->GetControllerConstant();
        const ControllerWorkspace* w = p->GetControllerWorkspace();
        if (c == nullptr || w == nullptr || !p->IsValid())
            continue;
        const StateMachineBehaviourSenderRecord& record = p->GetBehaviourContext();
        if (record.m_Scripts == nullptr || !p->HasStateMachineBehaviours())
            continue;
        // Goes by state machine first and layer second, and stops as soon as a callback unbinds
        // the animator. Layers sharing a machine each get its messages: if layers 0 and 2 both use
        // machine 0, they are served as 0, then 2.
        for (uint32_t k = 0; k < c->m_StateMachineCount && k < w->m_StateMachineCount && IsBound(); ++k)
            for (uint32_t l = 0; l < c->m_LayerCount && IsBound(); ++l)
            {
                if (c->m_LayerArray[l]->m_StateMachineIndex != k || !p->IsValid())
                    continue;
                const StateMachineOutput& out = *w->m_StateMachineOutputs[k];
                const uint32_t first = out.m_CurrentStateMessages & mask;
                const uint32_t second = out.m_NextStateMessages & mask;
                const bool exiting = (first & kOnStateExit) != 0;
                // Sends one state's set of messages. The state's info is looked up once and used
                // for all of them; if the lookup fails, nothing is sent.
                auto send = [&](uint32_t set, int32_t kind)
                {
                    // An unbound animator may have lost p.
                    if (set == 0 || !IsBound())
                        return;
                    AnimatorStateInfoRecord info;
                    if (!p->GetAnimatorStateInfoOfKind(int32_t(l), kind, info))
                        return;
                    // Goes through the single bits from the lowest up to, but not including,
                    // kNoMessage: a set of 5 sends bit 1 and then bit 4.
                    for (uint32_t bit = 1; bit < kNoMessage; bit <<= 1)
                    {
                        // Each delivery may run a script, so the animator and its controller are
                        // checked again before the next bit.
                        if ((set & bit) == 0 || !IsBound() || !p->IsValid())
                            continue;
                        const bool delivered = SendStateMessage(record, &info, info.m_FullPathHash, int32_t(l), bit);
                        if (delivered && bit == kOnStateMove)
                            movedHandled = true;
                    }
                };
                // Once a state has been left, the first set belongs to the exited state and the
                // second to the one that is now current. When a transition from A to B ends, A's
                // exit goes out as exit state and B's messages as current state; with no exit the
                // sets mean current and next.
                send(first, exiting ? AnimatorControllerPlayable::kExitState : AnimatorControllerPlayable::kCurrentState);
                send(second, exiting ? AnimatorControllerPlayable::kCurrentState : AnimatorControllerPlayable::kNextState);
            }
    }
    return movedHandled;
}
