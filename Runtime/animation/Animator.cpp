/*
 * Binds an avatar and the clips of a controller or playable graph to a transform hierarchy, and
 * hands the resulting value layout to the playables that evaluate it. Bind builds in a fixed
 * order, since each step reads the one before: avatar binding, controller binding, controller
 * playable, bound renderers. ClearBindings is the shared teardown that asset changes and most
 * setters run; EnsureBound or GetAvatarBinding then binds again on demand. The director calls in
 * through an evaluate and a write callback, both ending in UpdateAnimators. Renderer events
 * maintain a visibility flag for culling, and turning visible can run an immediate update.
 * Parameter calls go through a lazily filled list of the graph's controller playables.
 */
#include "Runtime/animation/Animator.h"

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/AnimatorBindings.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/AnimatorControllerPlayable.h"
#include "Runtime/animation/Avatar.h"
#include "Runtime/animation/AvatarRootSearch.h"
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/Controller.h"
#include "Runtime/animation/kinetra/MotionBlend.h"
#include "Runtime/animation/kinetra/RootMotion.h"
#include "Runtime/animation/kinetra/ValueArrayOps.h"
#include "core/log/LogAssert.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/physics/Rigidbody2D.h"

#include <cstdio>
#include <cstring>

using namespace kinetra;

// The order of the calls and the two Align steps define the stored layout, so a field added or
// moved here changes the data format and needs the version considered.
template <class TransferFunction> void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", 0x800000);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", 0x800000);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", 0x800000);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", 0x800000);
    transfer.Align();
    // The branch exists only for the reader that matches fields by type; for the other transfer
    // types it is not even instantiated.
    if constexpr (std::is_same_v<TransferFunction, TypeCheckedReadTransfer>)
        if (transfer.IsStoredVersionAtMost(2))
        {
            // Older files chose the fixed step with a flag.
            bool animatePhysics = false;
            // Runs after m_UpdateMode was transferred above and replaces it only if the old flag
            // is present: true gives UpdateFixedStep, false UpdateNormal.
            if (transfer.Transfer(animatePhysics, "m_AnimatePhysics"))
                m_UpdateMode = animatePhysics ? UpdateFixedStep : UpdateNormal;
        }
}

VELTO_IMPLEMENT_OBJECT_CLASS(Animator)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Animator)

namespace
{
// w is 0 here; the scales written into the avatar transform use w = 1 and are therefore built by
// hand instead of with this helper.
float4 ToFloat4(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0);
}

float4 ToQuat(const Quaternionf& q)
{
    return float4(q.x, q.y, q.z, q.w);
}

// ParameterErrorFormat picks these by position, so the order has to match its switch. Each text
// holds exactly one %s, which ReportParameterError fills with the parameter name.
const char* const kParameterErrorTexts[] = {
    "Parameter type '%s' does not match.",
    "Parameter '%s' does not exist.",
    "Parameter '%s' is controlled by a curve.",
};
} // namespace

// ---- class ------------------------------------------------------------------------------------------------------

namespace
{
// A message without data becomes mask 0, for which OnTransformChanged updates nothing.
void TransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data ? data->GetInt() : 0);
}

// Shared by the controller, motion and avatar messages. It only drops the bindings and does not
// bind again, so several changes in a row cost one rebuild at the next EnsureBound.
void AssetChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<Animator*>(receiver)->ClearBindings();
}

void ComponentAddedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<Animator*>(receiver)->OnDidAddComponent(data ? data->GetPointer<Object>() : nullptr);
}

// Evaluates without writing to the scene; the results are written by WriteCallback, which is
// registered for a phase of its own.
void EvaluateCallback(DirectorUpdateEntry* entries, uint32_t count)
{
    Animator::UpdateAnimators(entries, count, true, false, false);
}

void WriteCallback(DirectorUpdateEntry* entries, uint32_t count)
{
    Animator::UpdateAnimators(entries, count, false, true, false);
}
} // namespace

void Animator::InitializeClass()
{
    RegisterMessageHandler(kClassAnimator, kOnTransformChanged, &TransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassAnimator, kOnDidModifyAnimatorController, &AssetChangedHandler, kMessageParamNone);
    RegisterMessageHandler(kClassAnimator, kOnDidModifyMotion, &AssetChangedHandler, kMessageParamNone);
    RegisterMessageHandler(kClassAnimator, kOnDidDeleteMotion, &AssetChangedHandler, kMessageParamNone);
    RegisterMessageHandler(kClassAnimator, kOnDidModifyAvatar, &AssetChangedHandler, kMessageParamNone);
    RegisterMessageHandler(kClassAnimator, kOnDidAddComponent, &ComponentAddedHandler,
                           kOnDidAddComponent.parameterType);
}

void Animator::CleanupClass() {}

// ---- lifecycle --------------------------------------------------------------------------------------------------

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : DirectorPlayer(label, mode), m_Renderers(kMemAnimation), m_BoundRenderers(kMemAnimation), m_AvatarLink(this),
      m_ControllerUsers(this)
{
}

// The listener removal repeats what OnBeforeDestroy does. Both lists are empty after a first run,
// so the repetition is harmless, and it matters if a renderer is still listed: its callback holds
// a raw pointer to this object.
Animator::~Animator()
{
    m_ClipList.clear();
    m_ControllerPlayables.clear();
    m_AnimationEvents.clear();
    m_ControllerUsers.Clear();
    RemoveRendererListeners();
    ForgetBoundRenderers();
}

// Jobs are waited for first because they may use memory released below. ClearBindings needs the
// controller playable alive, so that is destroyed after it, and the base class comes last.
void Animator::OnBeforeDestroy()
{
    WaitForJobSyncPoint(m_JobFence);
    m_JobFence = JobSyncPoint();
    UnlinkUsers();
    ClearBindings();
    DestroyControllerPlayable();
    RemoveRendererListeners();
    // Only the listeners go; unlike Deactivate, this leaves the renderers' property blocks as they
    // are.
    ForgetBoundRenderers();
    DirectorPlayer::OnBeforeDestroy();
}

void Animator::PostLoad(int mode)
{
    DirectorPlayer::PostLoad(mode);
    // Cleared before Bind because CollectClips prefers a root playable's clips over the
    // controller's own list.
    m_RootPlayable = nullptr;
    Bind();
    RebuildRendererList();
}

void Animator::Reset()
{
    DirectorPlayer::Reset();
    m_CullingMode = CullingNone;
    m_ApplyRootMotion = false;
    m_UpdateMode = UpdateNormal;
    m_HasTransformHierarchy = true;
}

void Animator::Deactivate(int deactivationMode)
{
    DirectorPlayer::Deactivate(deactivationMode);
    // Also clears the property blocks, so animated material values do not stay on the renderers
    // while the animator is inactive.
    ClearBoundRenderers();
    ClearBindings();
    RemoveRendererListeners();
}

// A controller playable made while the animator was not yet with the managers was not played,
// since CreateControllerPlayable tests for that. This is where it gets started.
void Animator::RegisterWithManagers()
{
    if (IsAddedToManagers() && m_ControllerPlayable)
        Play(m_ControllerPlayable, nullptr);
    HandSetupToPlayables();
}

// Stops the graph only once IsAddedToManagers reports false; a call made while it still reports
// true leaves the graph playing.
void Animator::UnregisterFromManagers()
{
    if (!IsAddedToManagers())
        Stop();
}

// The phases are fixed when the callbacks are collected, which is why SetUpdateMode has to play
// the graph again. The evaluate phase must agree with the one SetGraphUpdatePhase gives the graph.
void Animator::GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>& callbacks)
{
    const bool fixed = m_UpdateMode == UpdateFixedStep;
    callbacks.push_back({&EvaluateCallback, fixed ? kDirectorPhaseFixedEvaluate : kDirectorPhaseEvaluate});
    callbacks.push_back({&WriteCallback, fixed ? kDirectorPhaseFixedWrite : kDirectorPhaseWrite});
}

// Only UpdateUnscaled selects unscaled time; the normal and the fixed step mode share the other
// value.
int32_t Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == UpdateUnscaled ? kDirectorTimeUnscaled : kDirectorTimeDeltaAlso;
}

void Animator::SetGraphUpdatePhase()
{
    // A graph that has started keeps its phase; a later mode change goes through Play in
    // SetUpdateMode instead.
    if (m_Graph && !m_Graph->m_Started)
        m_Graph->m_Phase = m_UpdateMode == UpdateFixedStep ? kDirectorPhaseFixedEvaluate : kDirectorPhaseEvaluate;
}

// Changed inputs mean a changed clip list, so the controller half is rebuilt while the avatar
// binding stays. With unchanged inputs, only an animator that is not bound is bound.
void Animator::OnGraphTopologyChanged(const DirectorFrameData&, Playable* root, int32_t)
{
    if (m_ControllerPlayable == nullptr || m_ControllerPlayable->GetController() == nullptr)
        return;
    AnimationPlayable* animationRoot = AsAnimationPlayable(root);
    if (animationRoot && animationRoot->HasInputsChanged())
    {
        // Must come before the release: it writes through the old bindings, and a property that
        // the new clips no longer animate would otherwise keep its last animated value.
        WriteDefaultValues();
        ReleaseControllerBindings();
        ReleaseControllerPlayable();
        // Binds before the playable is set up, because ConnectClipInputs takes the layer masks
        // from the new set.
        BindController();
        CreateControllerPlayable();
    }
    else if (!IsBound())
    {
        WriteDefaultValues();
        Bind();
    }
    // Needed even if nothing was rebuilt, as playables newly joined to the graph have not been
    // given memory for the current layout.
    HandSetupToPlayables();
}

// Keeps the avatar's copy of the root's world transform in step with the scene. Skipping the
// update while unbound loses nothing, because BindAvatar reads the transform afresh.
void Animator::OnTransformChanged(int mask)
{
    if (!m_AvatarBinding.m_Bound || m_AvatarBinding.m_AvatarMemory == nullptr)
        return;
    Transform* t = GetTransformPtr();
    if (t == nullptr)
        return;
    xform& x = m_AvatarBinding.m_AvatarMemory->m_AvatarX;
    // With both flags set, position and rotation are fetched in one call instead of two separate
    // world-space queries.
    if ((mask & kPositionChanged) && (mask & kRotationChanged))
    {
        Vector3f p;
        Quaternionf q;
        t->GetPositionAndRotation(p, q);
        x.t = ToFloat4(p);
        x.q = ToQuat(q);
    }
    else if (mask & kPositionChanged)
        x.t = ToFloat4(t->GetPosition());
    else if (mask & kRotationChanged)
        x.q = ToQuat(t->GetRotation());
    if (mask & kScaleChanged)
    {
        const Vector3f s = t->GetLossyScale();
        x.s = float4(s.x, s.y, s.z, 1.0f);
    }
}

// Other component types cannot affect the visibility list, so only a Renderer triggers the full
// rebuild.
void Animator::OnDidAddComponent(Object* component)
{
    if (component && dynamic_cast<Renderer*>(component) != nullptr)
        RebuildRendererList();
}

// The pointer refers to the playable's own list, so it must not be kept beyond
// DestroyControllerPlayable. Null means that there is no controller or no playable yet.
const dynamic_array<InstanceID>* Animator::GetBehaviourSenderList() const
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return nullptr;
    return &m_ControllerPlayable->GetStateMachineBehaviourInstances();
}

// ---- assets and settings ----------------------------------------------------------------------------------------

void Animator::SetController(RuntimeAnimatorController* controller)
{
    // The pointer alone is not enough: if the stored reference no longer resolves, GetController
    // gives null. SetController(nullptr) then compares null with null, but the stored ID differs
    // from 0, so the stale reference is still replaced and the bindings cleared.
    if (controller == GetController() && m_Controller.GetInstanceID() == (controller ? controller->GetInstanceID() : 0))
        return;
    m_Controller = controller;
    // The controller playable stays (given no controller): a script that
    // takes the controller away may run inside its callbacks.
    ClearBindings();
    // An inactive animator only stores the reference; binding is left to a later Bind.
    if (controller && GetGameObjectPtr() && IsActive())
        Bind();
}

RuntimeAnimatorController* Animator::GetController() const
{
    return m_Controller;
}

// There is no test for an equal avatar, so setting the same one again also forces a rebind. The
// new avatar takes effect at the next Bind, not inside this call.
void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
    ClearBindings();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar;
}

bool Animator::IsHuman() const
{
    Avatar* avatar = m_Avatar;
    return avatar != nullptr && avatar->IsHuman();
}

// The mode decides whether renderers are listened to at all, so the list is rebuilt and the
// visibility flag worked out anew.
void Animator::SetCullingMode(AnimatorCullingMode mode)
{
    m_CullingMode = mode;
    RebuildRendererList();
}

void Animator::SetUpdateMode(AnimatorUpdateMode mode)
{
    if (m_UpdateMode == mode)
        return;
    m_UpdateMode = mode;
    // The callbacks' phases change with the mode: the graph plays again.
    if (m_Graph && m_ControllerPlayable && IsAddedToManagers())
    {
        Play(m_ControllerPlayable, nullptr);
        HandSetupToPlayables();
    }
}

// The flag selects between two kinds of avatar and generic bindings, so nothing built for the old
// value can be kept.
void Animator::SetHasTransformHierarchy(bool has)
{
    if (m_HasTransformHierarchy == has)
        return;
    m_HasTransformHierarchy = has;
    ClearBindings();
}

// The flag is read when the generic bindings are created; existing ones would go on with the old
// choice.
void Animator::SetAllowConstantClipSamplingOptimization(bool allow)
{
    if (m_AllowConstantClipSamplingOptimization == allow)
        return;
    m_AllowConstantClipSamplingOptimization = allow;
    ClearBindings();
}

// ---- binding ----------------------------------------------------------------------------------------------------

bool Animator::IsBound() const
{
    // Both halves are required: the avatar binding may be complete while the controller half is
    // missing, for example with neither a controller nor a root playable.
    return m_AvatarBinding.m_Bound && m_ControllerBinding.m_GenericBindingConstant != nullptr;
}

// Does nothing on an inactive object, so callers have to test IsBound afterwards. Otherwise it
// starts from a cleared state and may be called at any time to rebuild everything.
void Animator::Bind()
{
    Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    ClearBindings();
    Avatar* avatar = m_Avatar;
    // Linked after ClearBindings, which ends by dropping all user links.
    if (avatar)
        avatar->AddUser(m_AvatarLink);
    // The order matters: BindControllerToAvatar stops early without a bound avatar, and the last
    // two steps read the generic bindings that it makes.
    BindAvatar(avatar);
    BindController();
    CreateControllerPlayable();
    CollectBoundRenderers();
}

void Animator::BindAvatar(Avatar* avatar)
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const AvatarConstant* constant = avatar ? avatar->GetAsset() : nullptr;
    if (constant == nullptr)
    {
        // Without an avatar asset an empty constant stands in, so the code below needs no second
        // path. This one belongs to the binding and is destroyed with it, while an asset's
        // constant is only borrowed.
        b.m_AvatarConstant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, XformIdentity(),
                                                  b.m_Allocator);
        b.m_OwnsAvatarConstant = true;
    }
    else
    {
        b.m_AvatarConstant = constant;
        b.m_OwnsAvatarConstant = false;
    }
    if (b.m_AvatarConstant == nullptr)
        return;
    b.m_AvatarInput = CreateAvatarInput(b.m_Allocator);
    b.m_AvatarMemory = CreateAvatarMemory(b.m_Allocator);
    b.m_AvatarOutput = CreateAvatarOutput(*b.m_AvatarConstant, b.m_Allocator);
    // The hierarchy and root motion flags are passed in at creation, so the workspace reflects
    // their values at the time of binding.
    b.m_AvatarWorkspace =
        CreateAvatarWorkspace(*b.m_AvatarConstant, m_HasTransformHierarchy, m_ApplyRootMotion, b.m_Allocator);
    b.m_AvatarBindingConstant = m_HasTransformHierarchy
                                    ? CreateAvatarBindingConstant(*transform, *b.m_AvatarConstant, b.m_Allocator)
                                    : CreateAvatarBindingConstantOpt(*transform, *b.m_AvatarConstant, b.m_Allocator);
    // Starts from the current world transform; from here on OnTransformChanged keeps it up to
    // date.
    if (b.m_AvatarMemory)
    {
        Vector3f p;
        Quaternionf q;
        transform->GetPositionAndRotation(p, q);
        const Vector3f s = transform->GetLossyScale();
        b.m_AvatarMemory->m_AvatarX.t = ToFloat4(p);
        b.m_AvatarMemory->m_AvatarX.q = ToQuat(q);
        b.m_AvatarMemory->m_AvatarX.s = float4(s.x, s.y, s.z, 1.0f);
    }
    // One failed allocation leaves the whole binding marked unbound. The parts that did succeed
    // stay in place until ReleaseAvatarBinding frees them.
    b.m_Bound = b.m_AvatarInput && b.m_AvatarMemory && b.m_AvatarOutput && b.m_AvatarWorkspace &&
                b.m_AvatarBindingConstant;
}

void Animator::CollectClips()
{
    m_ClipList.clear();
    // An existing root playable wins over the controller, because its graph may play clips that
    // the controller does not list.
    if (m_RootPlayable)
    {
        m_RootPlayable->CollectAnimationClips(m_ClipList);
        return;
    }
    RuntimeAnimatorController* controller = m_Controller;
    if (controller == nullptr)
        return;
    const dynamic_array<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    // A clip that does not resolve stays as a null entry, so positions still match the
    // controller's list; users of the list must expect null.
    m_ClipList.resize(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        m_ClipList[i] = clips[i];
}

// The clip set comes from one of two sources. A controller's set is shared and only borrowed,
// while for a graph without a controller constant a set is created and owned here. With neither,
// nothing is bound.
void Animator::BindController()
{
    CollectClips();
    RuntimeAnimatorController* controller = m_Controller;
    AnimatorControllerBinding& cb = m_ControllerBinding;
    const ControllerConstant* constant = nullptr;
    AnimationSetBindings* set = nullptr;
    bool ownsSet = false;
    if (controller && controller->GetControllerConstant())
    {
        constant = controller->GetControllerConstant();
        set = controller->GetAnimationSetBindings();
        controller->AddUser(m_ControllerUsers);
    }
    else if (m_RootPlayable)
    {
        if (m_ClipList.empty())
            m_RootPlayable->CollectAnimationClips(m_ClipList);
        set = CreateClipAnimationSetBindings(m_ClipList, cb.m_Allocator);
        ownsSet = true;
        // Null entries are skipped; every other clip records this animator as a user until
        // UnlinkUsers.
        for (AnimationClip* clip : m_ClipList)
            if (clip)
                clip->AddUser(m_ControllerUsers);
    }
    else
        return;
    // Generic bindings and clip records go before BindControllerToAvatar, which may destroy the
    // old set they refer to.
    DestroyAnimatorGenericBindings(cb.m_GenericBindingConstant, cb.m_Allocator);
    cb.m_GenericBindingConstant = nullptr;
    // The records' maps belong to the set.
    cb.m_ClipBindings.clear();
    BindControllerToAvatar(constant, set, ownsSet);
    // The setup caches raw pointers into what was just rebuilt, so it has to be refreshed right
    // away.
    UpdateEvaluationSetup();
}

void Animator::BindControllerToAvatar(const ControllerConstant* controller, AnimationSetBindings* set, bool ownsSet)
{
    AnimatorControllerBinding& cb = m_ControllerBinding;
    AnimatorAvatarBinding& ab = m_AvatarBinding;
    // Only an owned set that is really being replaced is destroyed; a borrowed one belongs to its
    // controller.
    if (cb.m_AnimationSetBindings && cb.m_AnimationSetBindings != set && cb.m_OwnsAnimationSetBindings)
        DestroyAnimationSetBindings(cb.m_AnimationSetBindings, cb.m_Allocator);
    // Stored before the early returns below, so that an owned set is released later even if
    // binding stops here.
    cb.m_AnimationSetBindings = set;
    cb.m_OwnsAnimationSetBindings = ownsSet;
    Transform* transform = GetTransformPtr();
    if (set == nullptr || transform == nullptr || !ab.m_Bound)
        return;
    const AvatarConstant* avatar = ab.m_AvatarConstant;
    Transform* root = transform;
    const Skeleton* skeleton = avatar->m_AvatarSkeleton.Get();
    if (skeleton && skeleton->m_Count > 0 && m_HasTransformHierarchy)
    {
        // The avatar's skeleton may start below or apart from the animator's own transform. If the
        // search finds no match, binding goes on from the animator's transform.
        Transform* found = FindAvatarRoot(*skeleton, avatar->m_SkeletonNameIDArray.Get(), avatar->m_SkeletonNameIDCount,
                                          *transform, m_HasTransformHierarchy);
        if (found)
            root = found;
    }
    // Without a transform hierarchy the bindings are resolved through the avatar and its binding
    // constant instead of child transforms, which is why that variant takes both by reference.
    cb.m_GenericBindingConstant =
        m_HasTransformHierarchy
            ? CreateAnimatorGenericBindings(*set, *root, avatar, controller, m_AllowConstantClipSamplingOptimization,
                                            cb.m_Allocator)
            : CreateAnimatorGenericBindingsOpt(*set, *root, *avatar, controller, *ab.m_AvatarBindingConstant,
                                               m_AllowConstantClipSamplingOptimization, cb.m_Allocator);
    if (cb.m_GenericBindingConstant == nullptr || cb.m_GenericBindingConstant->controllerBindingConstant == nullptr)
        return;
    const AnimatorControllerBindingConstant& bc = *cb.m_GenericBindingConstant->controllerBindingConstant;
    // Per clip of the set: its maps over the bound layout.
    const AnimationSet* animationSet = set->animationSet;
    if (animationSet)
    {
        cb.m_ClipBindings.reserve(animationSet->m_ClipCount);
        for (uint32_t i = 0; i < animationSet->m_ClipCount; ++i)
        {
            const AnimationSetClip& c = animationSet->m_ClipConstant[i];
            // Skipped clips leave no gap: with three clips and the middle one missing, the third
            // gets record 1, not 2. A record's position is therefore not the clip's index in the
            // set; m_Clip identifies it.
            if (c.m_Clip == nullptr || c.m_Clip->GetRuntimeAsset() == nullptr)
                continue;
            AnimationClipBindingRecord r;
            r.m_Clip = c.m_Clip->GetRuntimeAsset();
            // Copies pointers, not the maps, so the records are valid only as long as the set is.
            r.m_Index = c.GetIndexTables();
            r.m_CurveCount = uint32_t(c.m_TotalUsedOptimizedCurveCount);
            cb.m_ClipBindings.push_back(r);
        }
    }
    // The workspace's motion record and value rows for this layout.
    AvatarWorkspace& w = *ab.m_AvatarWorkspace;
    // Root motion is needed for a humanoid avatar, one with a root motion bone, or a set with
    // motion curves. In other cases the record stays null, which UpdateEvaluationSetup takes as no
    // root motion.
    const bool motion = IsHumanoid(*avatar) || HasRootMotionBone(*avatar) ||
                        (animationSet && animationSet->m_HasMotionCurves);
    memory::Delete(ab.m_Allocator, w.m_MotionResult);
    w.m_MotionResult = nullptr;
    if (motion)
    {
        w.m_MotionResult = memory::New<ClipMotionResult>(ab.m_Allocator, 16);
        if (w.m_MotionResult)
            ClipMotionResultReset(*w.m_MotionResult);
    }
    // The old rows were sized for the previous layout and cannot be reused. Both are made from the
    // same constant, so values and mask agree slot by slot.
    DestroyValueArray(w.m_Values, ab.m_Allocator);
    DestroyValueArrayMask(w.m_ValueMask, ab.m_Allocator);
    w.m_Values = CreateValueArray(bc.dynamicValuesConstant, ab.m_Allocator);
    w.m_ValueMask = CreateValueArrayMask(bc.dynamicValuesConstant, ab.m_Allocator);
    // Starting from the defaults gives a slot that no clip writes a defined value.
    if (w.m_Values && bc.dynamicValuesDefault)
        CopyValueArray(*bc.dynamicValuesDefault, *w.m_Values);
}

void Animator::UpdateEvaluationSetup()
{
    AnimatorEvaluationSetup& s = m_EvaluationSetup;
    // Reset before the early return: without bindings m_Values stays null, and
    // HandSetupToPlayables then hands out nothing.
    s = AnimatorEvaluationSetup();
    const AnimatorGenericBindingConstant* g = m_ControllerBinding.m_GenericBindingConstant;
    if (g == nullptr || g->controllerBindingConstant == nullptr)
        return;
    const AnimatorControllerBindingConstant& bc = *g->controllerBindingConstant;
    s.m_Constant.m_Values = bc.dynamicValuesConstant;
    s.m_Constant.m_DefaultValues = bc.dynamicValuesDefault;
    // Points into the vector's storage, so this method has to run again after the records change.
    s.m_Constant.m_ClipBindings = m_ControllerBinding.m_ClipBindings.data();
    s.m_Constant.m_ClipBindingCount = uint32_t(m_ControllerBinding.m_ClipBindings.size());
    s.m_Constant.m_CurveCountsInRecords = true;
    s.m_AvatarConstant = m_AvatarBinding.m_AvatarConstant;
    const AnimationSet* set =
        m_ControllerBinding.m_AnimationSetBindings ? m_ControllerBinding.m_AnimationSetBindings->animationSet : nullptr;
    s.m_HasRootMotion = g->rootPositionIndex != -1 || g->rootRotationIndex != -1;
    s.m_IsHuman = IsHuman();
    const AvatarConstant* avatar = m_AvatarBinding.m_AvatarConstant;
    // Generic root motion excludes humans, and needs a root motion bone or motion curves. A set
    // with motion curves is enough even if there is no avatar asset.
    s.m_GenericRootMotion =
        !s.m_IsHuman && ((avatar && HasRootMotionBone(*avatar)) || (set && set->m_HasMotionCurves));
    const AvatarWorkspace* w = m_AvatarBinding.m_AvatarWorkspace;
    s.m_Constant.m_Avatar = avatar;
    s.m_Constant.m_SkeletonBindings = bc.skeletonBindings;
    s.m_Constant.m_SkeletonBindingCount = bc.skeletonBindings ? bc.skeletonNodeCount : 0;
    // -1 stands for no such value, also when there is no set.
    s.m_Constant.m_RootMotionScalarIndex = set ? set->m_GravityWeightIndex : -1;
    // Follows from whether BindControllerToAvatar allocated the motion record, so the workspace
    // must be prepared before this runs.
    s.m_Constant.m_RootMotion = w && w->m_MotionResult != nullptr;
    s.m_Constant.m_Human = s.m_IsHuman && w && w->m_HumanPose != nullptr;
}

// Without a root or a value layout there is nothing to allocate for; the call is then a no-op, so
// callers need not check.
void Animator::HandSetupToPlayables()
{
    if (m_RootPlayable && m_EvaluationSetup.m_Constant.m_Values)
        AllocateMemoryRecursive(m_RootPlayable, m_EvaluationSetup.m_Constant);
}

// The playable survives ClearBindings, so a rebind normally reuses it and only gives it the
// controller again. Repeated calls therefore do not pile up playables.
void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = m_Controller;
    if (controller)
    {
        if (m_ControllerPlayable == nullptr)
        {
            m_ControllerPlayable = CreateAnimatorControllerPlayable(m_Allocator);
            if (m_ControllerPlayable)
                m_ControllerPlayable->CreateStateMachineBehaviours(this);
        }
        if (m_ControllerPlayable)
        {
            m_ControllerPlayable->SetController(controller);
            m_ControllerPlayable->SetBehaviourScripts(Service<kinetra::IStateMachineBehaviourScripts>::Get());
            // A playable that still has behaviour instances keeps them; an empty list is filled
            // here, now that the controller and the script service are set.
            if (m_ControllerPlayable->GetStateMachineBehaviourInstances().empty())
                m_ControllerPlayable->CreateStateMachineBehaviours(this);
            // Has to come before m_RootPlayable is assigned below, because the test compares the
            // two to see whether the graph already plays this playable.
            if (IsAddedToManagers() && (m_Graph == nullptr || m_RootPlayable != m_ControllerPlayable))
                Play(m_ControllerPlayable, nullptr);
            ConnectClipInputs();
            m_RootPlayable = m_ControllerPlayable;
        }
    }
    // Also runs without a controller, so that a graph with its own root gets its setup and memory.
    UpdateEvaluationSetup();
    HandSetupToPlayables();
}

// Gives each mixer layer its value mask and root motion flag. The mask pointers are borrowed from
// the set, so this must be repeated whenever the set is replaced.
void Animator::ConnectClipInputs()
{
    if (m_ControllerPlayable == nullptr)
        return;
    AnimationLayerMixerPlayable* layers = m_ControllerPlayable->GetLayerMixer();
    const AnimatorGenericBindingConstant* g = m_ControllerBinding.m_GenericBindingConstant;
    const AnimationSet* set =
        m_ControllerBinding.m_AnimationSetBindings ? m_ControllerBinding.m_AnimationSetBindings->animationSet : nullptr;
    if (layers == nullptr || g == nullptr || g->controllerBindingConstant == nullptr)
        return;
    const AnimatorControllerBindingConstant& bc = *g->controllerBindingConstant;
    const ControllerConstant* controller = m_ControllerPlayable->GetControllerConstant();
    for (uint32_t i = 0; i < layers->GetInputCount(); ++i)
        if (LayerRecord* record = layers->GetLayer(i))
        {
            // A layer without mask elements masks nothing.
            const SkeletonMask* skeletonMask =
                controller && i < controller->m_LayerCount ? controller->m_LayerArray[i]->m_SkeletonMask.Get() : nullptr;
            const bool masked = skeletonMask && skeletonMask->m_Count > 0;
            // The mixer's input count and the set's layer count are checked separately, so an
            // input beyond the set's layers gets no mask instead of an out-of-range read.
            record->m_ValueMask = masked && set && set->m_LayerMaskArray && i < set->m_LayerCount
                                      ? set->m_LayerMaskArray[i]
                                      : nullptr;
            // A missing mask array or a layer index past layerCount gives false: with layerCount
            // 2, input 2 contributes no root motion.
            record->m_RootMotion = bc.rootMotionLayerMask && i < bc.layerCount && bc.rootMotionLayerMask[i] != 0;
        }
}

void Animator::ReleaseAvatarBinding()
{
    AnimatorAvatarBinding& b = m_AvatarBinding;
    // Objects made from the avatar constant go first and the constant itself last.
    DestroyAvatarBindingConstant(b.m_AvatarBindingConstant, b.m_Allocator);
    DestroyAvatarWorkspace(b.m_AvatarWorkspace, b.m_Allocator);
    DestroyAvatarOutput(b.m_AvatarOutput, b.m_Allocator);
    DestroyAvatarMemory(b.m_AvatarMemory, b.m_Allocator);
    DestroyAvatarInput(b.m_AvatarInput, b.m_Allocator);
    // The cast is valid only for the constant created in BindAvatar; one taken from an asset must
    // not be destroyed here.
    if (b.m_OwnsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(b.m_AvatarConstant), b.m_Allocator);
    // Bind runs ClearBindings each time, so pointers left in place would be destroyed twice.
    b.m_AvatarBindingConstant = nullptr;
    b.m_AvatarWorkspace = nullptr;
    b.m_AvatarOutput = nullptr;
    b.m_AvatarMemory = nullptr;
    b.m_AvatarInput = nullptr;
    b.m_AvatarConstant = nullptr;
    b.m_OwnsAvatarConstant = false;
    b.m_Bound = false;
}

// Releases from the dependent side inwards: clip records hold pointers into the set, and the
// generic bindings were made from it, so the set goes last.
void Animator::ReleaseControllerBindings()
{
    AnimatorControllerBinding& cb = m_ControllerBinding;
    m_ClipList.clear();
    cb.m_ClipBindings.clear();
    DestroyAnimatorGenericBindings(cb.m_GenericBindingConstant, cb.m_Allocator);
    cb.m_GenericBindingConstant = nullptr;
    if (cb.m_OwnsAnimationSetBindings)
        DestroyAnimationSetBindings(cb.m_AnimationSetBindings, cb.m_Allocator);
    cb.m_AnimationSetBindings = nullptr;
    cb.m_OwnsAnimationSetBindings = false;
    // The cached setup points into everything just freed.
    m_EvaluationSetup = AnimatorEvaluationSetup();
}

// Detaches the playables from the old bindings but keeps the tree, so it can be reused by the next
// bind; DestroyControllerPlayable is what destroys it.
void Animator::ReleaseControllerPlayable()
{
    if (m_RootPlayable)
        ReleaseRecursive(m_RootPlayable);
    if (m_ControllerPlayable)
        m_ControllerPlayable->SetController(nullptr);
    // The cache is filled again at the next parameter call.
    m_ControllerPlayables.clear();
}

void Animator::DestroyControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    // Stopped first, so the graph does not run on a tree that is being taken apart. The root and
    // the cached list are then cleared, as both would be left pointing at destroyed playables.
    Stop();
    if (m_RootPlayable == m_ControllerPlayable)
        m_RootPlayable = nullptr;
    m_ControllerPlayables.clear();
    m_ControllerPlayable->DestroyStateMachineBehaviours();
    ReleaseRecursive(m_ControllerPlayable);
    m_ControllerPlayable->DestroyTree(m_Allocator);
    m_ControllerPlayable = nullptr;
}

void Animator::UnlinkUsers()
{
    m_AvatarLink.Clear();
    m_ControllerUsers.Clear();
}

void Animator::ClearBindings()
{
    // Skinning jobs may still read the pose; a fence waited for is dropped,
    // so none outlives the job queue it came from.
    WaitForJobSyncPoint(m_JobFence);
    m_JobFence = JobSyncPoint();
    // Sent while the bindings still exist, ahead of the releases below.
    InvokeEvent(3);
    ReleaseAvatarBinding();
    ReleaseControllerBindings();
    ReleaseControllerPlayable();
    // An animator still with the managers keeps its graph playing, so that a rebind can go on with
    // it.
    if (!IsAddedToManagers())
        Stop();
    UnlinkUsers();
}

// Binds on demand and reports whether it worked. False is a normal result, for instance on an
// inactive object.
bool Animator::EnsureBound()
{
    if (!m_AvatarBinding.m_Bound || m_ControllerBinding.m_GenericBindingConstant == nullptr)
        Bind();
    // Applied on every call, including those where nothing had to be bound, so another speed does
    // not outlast the next EnsureBound.
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable && m_ControllerPlayable->GetControllerInput())
        m_ControllerPlayable->GetControllerInput()->m_Speed = 1.0f;
    return IsBound();
}

// A root that is not an animation playable is stored as null. Nothing is bound here; the new
// root's clips are collected at the next BindController.
void Animator::SetRootPlayable(Playable* root)
{
    AnimationPlayable* animationRoot = AsAnimationPlayable(root);
    if (animationRoot == m_RootPlayable)
        return;
    if (m_RootPlayable != nullptr && m_RootPlayable == m_ControllerPlayable)
    {
        // The reference goes first; otherwise the next Bind would choose the controller again over
        // the new root.
        m_Controller = nullptr;
        ClearBindings();
        DestroyControllerPlayable();
    }
    // Assigned last, because DestroyControllerPlayable clears m_RootPlayable when it is the
    // controller playable.
    m_RootPlayable = animationRoot;
}

// Floats and object references are taken from the workspace's value row, transforms from the
// default row. It needs live bindings, so call it before releasing them; otherwise it returns
// without writing.
void Animator::WriteDefaultValues()
{
    const AnimatorGenericBindingConstant* g = m_ControllerBinding.m_GenericBindingConstant;
    const AvatarWorkspace* w = m_AvatarBinding.m_AvatarWorkspace;
    if (g == nullptr || w == nullptr || w->m_Values == nullptr)
        return;
    SetGenericFloatPropertyValues(*g, *w->m_Values);
    SetGenericPPtrPropertyValues(*g, *w->m_Values);
    // For a human the skeleton pose is written first, so a transform that also has a generic
    // binding ends up with its generic default.
    if (IsHuman() && m_AvatarBinding.m_AvatarBindingConstant &&
        m_AvatarBinding.m_AvatarBindingConstant->skeletonPose)
        SetHumanTransformPropertyValues(*m_AvatarBinding.m_AvatarBindingConstant,
                                        *m_AvatarBinding.m_AvatarBindingConstant->skeletonPose, 1);
    if (g->controllerBindingConstant && g->controllerBindingConstant->dynamicValuesDefault)
        SetTransformPropertyValues(*g, *g->controllerBindingConstant->dynamicValuesDefault, nullptr);
}

// Binds on demand and gives null on failure. The pointer is to a member and stays valid, but
// ClearBindings empties what it refers to.
AnimatorAvatarBinding* Animator::GetAvatarBinding()
{
    if (!m_AvatarBinding.m_Bound)
        Bind();
    return m_AvatarBinding.m_Bound ? &m_AvatarBinding : nullptr;
}

bool Animator::IsSkeletonPoseWritten() const
{
    return m_AvatarBinding.m_AvatarMemory && m_AvatarBinding.m_AvatarMemory->m_SkeletonPoseOutputReady;
}

// Gives the workspace's pose if one has been written, otherwise a default pose built for the
// caller. When temporary comes back true, the caller owns the result and must pass it to
// FreeTemporaryPose. Null means unbound or without a skeleton.
SkeletonPose* Animator::GetSkeletonPose(bool& temporary)
{
    temporary = false;
    AnimatorAvatarBinding& b = m_AvatarBinding;
    if (!b.m_Bound || b.m_AvatarWorkspace->m_SkeletonPose == nullptr)
        return nullptr;
    if (b.m_AvatarMemory->m_SkeletonPoseOutputReady)
        return b.m_AvatarWorkspace->m_SkeletonPose;
    const Skeleton* skeleton = b.m_AvatarConstant->m_AvatarSkeleton.Get();
    const SkeletonPose* defaults = b.m_AvatarConstant->m_DefaultPose.Get();
    if (skeleton == nullptr || defaults == nullptr)
        return nullptr;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, b.m_Allocator);
    if (pose == nullptr)
        return nullptr;
    SkeletonPoseCopy(*defaults, *pose);
    // The default root is replaced by the animator's world transform, so the global pass below
    // carries it down to the other nodes. The guard covers a skeleton without nodes.
    if (pose->m_Count > 0)
        pose->m_X[0] = b.m_AvatarMemory->m_AvatarX;
    SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    temporary = true;
    return pose;
}

// Uses the allocator GetSkeletonPose allocated from, so a temporary pose must be freed through the
// same animator while it still exists.
void Animator::FreeTemporaryPose(SkeletonPose* pose)
{
    DestroySkeletonPose(pose, m_AvatarBinding.m_Allocator);
}

// ---- renderers --------------------------------------------------------------------------------------------------

namespace
{
// A renderer with scene handle -1 is in no scene and counts as invisible without being asked.
bool IsRendererVisible(const Renderer& r)
{
    return r.GetSceneHandle() != -1 && r.IsVisibleInScene();
}

// Walks depth first, starting with the object itself. It takes every renderer on an object and
// does not test whether the object is active.
void CollectRenderers(Transform& t, dynamic_array<Renderer*>& out)
{
    Velto::GameObject* go = t.GetGameObjectPtr();
    if (go)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (Renderer* r = dynamic_cast<Renderer*>(&go->GetComponentAtIndex(i)))
                out.push_back(r);
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        CollectRenderers(t.GetChild(i), out);
}
} // namespace

void Animator::RendererEvent(void* userData, Object* sender, int eventCode)
{
    Animator& self = *static_cast<Animator*>(userData);
    switch (eventCode)
    {
        case kObjectEventBecameVisible:
            // One visible renderer is enough, so no scan is needed here; turning invisible has to
            // look at all the others.
            self.SetVisible(true);
            break;
        case kObjectEventBecameInvisible:
            self.RecomputeVisible();
            break;
        case kObjectEventDestroy:
            for (size_t i = 0; i < self.m_Renderers.size(); ++i)
                if (self.m_Renderers[i] == sender)
                {
                    // The last entry fills the gap, as the order of the list carries no meaning.
                    // The sender is going away, so its listener is not removed.
                    self.m_Renderers[i] = self.m_Renderers.back();
                    self.m_Renderers.pop_back();
                    break;
                }
            // Must follow the removal, or the renderer being destroyed would be asked for its
            // visibility.
            self.RecomputeVisible();
            break;
        default:
            break;
    }
}

// Keeps the list free of dangling pointers, since ClearBoundRenderers calls into each entry.
void Animator::BoundRendererEvent(void* userData, Object* sender, int eventCode)
{
    if (eventCode != kObjectEventDestroy)
        return;
    dynamic_array<Renderer*>& list = static_cast<Animator*>(userData)->m_BoundRenderers;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == sender)
        {
            list[i] = list.back();
            list.pop_back();
            break;
        }
}

// Goes through SetVisible, so a change from invisible to visible can also trigger the immediate
// update.
void Animator::RecomputeVisible()
{
    bool any = false;
    for (Renderer* r : m_Renderers)
        any = any || IsRendererVisible(*r);
    SetVisible(any);
}

void Animator::RemoveRendererListeners()
{
    for (Renderer* r : m_Renderers)
        r->RemoveEventListener(&RendererEvent, this);
    m_Renderers.clear();
}

// On an inactive object the list and the flag stay as they are.
void Animator::RebuildRendererList()
{
    Velto::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    RemoveRendererListeners();
    // Without culling the animator always counts as visible, so no listeners are needed.
    if (m_CullingMode == CullingNone)
    {
        m_Visible = 1;
        return;
    }
    CollectRenderers(go->GetTransform(), m_Renderers);
    for (Renderer* r : m_Renderers)
        r->AddEventListener(&RendererEvent, this);
    // With culling on, an animator without any renderer counts as invisible.
    if (m_Renderers.empty())
        m_Visible = 0;
    else
    {
        bool any = false;
        for (Renderer* r : m_Renderers)
            any = any || IsRendererVisible(*r);
        // Set directly instead of through SetVisible, so that rebuilding the list does not run an
        // update in the middle of loading or a setter.
        m_Visible = any ? 1 : 0;
    }
}

// Lists the renderers whose material properties are animated, so that their property blocks can be
// cleared later. It depends on the generic bindings and therefore runs last in Bind.
void Animator::CollectBoundRenderers()
{
    ClearBoundRenderers();
    const AnimatorGenericBindingConstant* g = m_ControllerBinding.m_GenericBindingConstant;
    if (g == nullptr)
        return;
    for (uint32_t i = 0; i < g->genericBindingsCount; ++i)
    {
        const GenericBoundCurve& c = g->genericBindings[i];
        if (c.kind != kBindingRendererMaterialProperty || c.target == nullptr)
            continue;
        Renderer* r = dynamic_cast<Renderer*>(c.target);
        if (r == nullptr)
            continue;
        // Several curves often target one renderer: three animated properties of the same renderer
        // give one entry and one listener.
        bool listed = false;
        for (Renderer* b : m_BoundRenderers)
            listed = listed || b == r;
        if (!listed)
        {
            m_BoundRenderers.push_back(r);
            r->AddEventListener(&BoundRendererEvent, this);
        }
    }
}

// For destruction: drops the listeners without touching the property blocks.
void Animator::ForgetBoundRenderers()
{
    for (Renderer* r : m_BoundRenderers)
        r->RemoveEventListener(&BoundRendererEvent, this);
    m_BoundRenderers.clear();
}

// For deactivation and rebinding: removes the animated material overrides as well, so values from
// an old binding do not linger.
void Animator::ClearBoundRenderers()
{
    for (Renderer* r : m_BoundRenderers)
    {
        r->ClearPropertyBlock();
        r->RemoveEventListener(&BoundRendererEvent, this);
    }
    m_BoundRenderers.clear();
}

void Animator::SetVisible(bool visible)
{
    const bool was = m_Visible != 0;
    m_Visible = visible ? 1 : 0;
    // Only a change to visible in a running world with a nonzero time step goes on. EnsureBound
    // stands last because it may do a full bind, which the cheaper tests avoid.
    if (was || !visible || !IsWorldPlaying() || GetGameClock().deltaTime == 0 || m_Graph == nullptr ||
        !EnsureBound())
        return;
    AvatarMemory& memory = *m_AvatarBinding.m_AvatarMemory;
    // Read before the flag is set on the next line; otherwise the call below would see true each
    // time and evaluate in every culling mode.
    const bool firstEval = memory.m_FirstEval;
    memory.m_FirstEval = true;
    // The director has already advanced this frame's graph time and stepped
    // the state machines: the immediate update evaluates and writes that
    // state without advancing the graph a second time.
    DirectorUpdateEntry entry;
    entry.graph = m_Graph;
    entry.player = this;
    entry.root = m_RootPlayable;
    // Evaluation is requested if culling skipped it altogether or the first one is still due; in
    // other cases only the write runs.
    UpdateAnimators(&entry, 1, m_CullingMode == CullingSkipAll || firstEval, true, true);
}

// ---- parameters -------------------------------------------------------------------------------------------------

uint32_t Animator::StringToHash(const char* utf8)
{
    // Null gives 0. Other names are hashed byte by byte, so case matters: "Speed" and "speed" are
    // different parameters.
    if (utf8 == nullptr)
        return 0;
    return CRC32Finalize(CRC32Update(CRC32Begin(), utf8, std::strlen(utf8)));
}

// The reference is to the cache, which releasing or destroying the controller playable empties; do
// not hold it across a rebind.
const std::vector<AnimatorControllerPlayable*>& Animator::GetControllerPlayables()
{
    FillControllerPlayables();
    return m_ControllerPlayables;
}

void Animator::FillControllerPlayables()
{
    // An empty list means not collected yet, so a graph without controller playables is searched
    // again at each call.
    if (m_ControllerPlayables.empty() && m_RootPlayable)
        m_RootPlayable->CollectControllerPlayables(m_ControllerPlayables);
}

// The set operations reach every controller playable of the graph (0 when
// there is none); triggers and reads only the first.
template <class F> uint32_t Animator::SetOnAll(F set)
{
    if (m_RootPlayable == nullptr)
        return kParameterNoGraph;
    FillControllerPlayables();
    uint32_t result = 0;
    // Codes are combined with OR, so a failure in one playable is not hidden by success in
    // another: 0 from the first and kParameterMissing from the second give kParameterMissing.
    for (AnimatorControllerPlayable* p : m_ControllerPlayables)
        result |= uint32_t(set(*p));
    return result;
}

template <class F> uint32_t Animator::OnFirst(F operation)
{
    if (m_RootPlayable == nullptr)
        return kParameterNoGraph;
    FillControllerPlayables();
    // Unlike SetOnAll, an empty list is reported as an error here, because there is no playable to
    // take a result from.
    if (m_ControllerPlayables.empty())
        return kParameterNoGraph;
    return uint32_t(operation(*m_ControllerPlayables.front()));
}

uint32_t Animator::SetFloatID(uint32_t id, float value)
{
    return SetOnAll([&](AnimatorControllerPlayable& p) { return p.SetFloat(id, value); });
}

uint32_t Animator::SetIntegerID(uint32_t id, int32_t value)
{
    return SetOnAll([&](AnimatorControllerPlayable& p) { return p.SetInteger(id, value); });
}

uint32_t Animator::SetBoolID(uint32_t id, bool value)
{
    return SetOnAll([&](AnimatorControllerPlayable& p) { return p.SetBool(id, value); });
}

uint32_t Animator::SetTriggerID(uint32_t id)
{
    return OnFirst([&](AnimatorControllerPlayable& p) { return p.SetTrigger(id); });
}

uint32_t Animator::ResetTriggerID(uint32_t id)
{
    return OnFirst([&](AnimatorControllerPlayable& p) { return p.ResetTrigger(id); });
}

uint32_t Animator::GetFloatID(uint32_t id, float& out)
{
    // Cleared first, so the caller gets 0 and not an uninitialised value when there is no graph to
    // read from.
    out = 0;
    return OnFirst([&](AnimatorControllerPlayable& p) { return p.GetFloat(id, out); });
}

uint32_t Animator::GetIntegerID(uint32_t id, int32_t& out)
{
    out = 0;
    return OnFirst([&](AnimatorControllerPlayable& p) { return p.GetInteger(id, out); });
}

uint32_t Animator::GetBoolID(uint32_t id, bool& out)
{
    out = false;
    return OnFirst([&](AnimatorControllerPlayable& p) { return p.GetBool(id, out); });
}

// Reads only the first controller playable. Without a graph or controller, out is left as the
// caller passed it, so it should be cleared beforehand.
void Animator::GetCurrentClipInfo(int layer, std::vector<AnimatorClipInfoRecord>& out)
{
    if (m_RootPlayable == nullptr)
        return;
    FillControllerPlayables();
    if (m_ControllerPlayables.empty())
        return;
    m_ControllerPlayables.front()->GetAnimatorClipInfo(layer, true, out);
}

// Null means that the code has no message, which ReportParameterError takes as nothing to report.
const char* Animator::ParameterErrorFormat(uint32_t code)
{
    switch (code)
    {
        case kParameterWrongType:
            return kParameterErrorTexts[0];
        case kParameterMissing:
            return kParameterErrorTexts[1];
        case kParameterCurveDriven:
            return kParameterErrorTexts[2];
        default:
            return nullptr;
    }
}

std::string Animator::ReportParameterError(uint32_t code, const char* name) const
{
    const char* format = ParameterErrorFormat(code);
    // A code without a text, success included, gives an empty string and logs no warning.
    if (format == nullptr)
        return std::string();
    char text[512];
    // A long name is cut so that the text fits in 511 characters plus the terminator; a null name
    // prints as empty.
    std::snprintf(text, sizeof(text), format, name ? name : "");
    // A failed set is a script error worth seeing: warn with this animator.
    WarningStringObject(static_cast<const char*>(text), GetInstanceID());
    return text;
}
