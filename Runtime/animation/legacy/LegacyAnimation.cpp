/*
 * Plays legacy clips on a GameObject's hierarchy: each loop step walks a list of registered
 * components, advances their states, starts queued plays and writes the blended curves to
 * transforms and fields. States are built from the clip list on first access, and queued plays add
 * temporary clones to the same state list. Changes to states or clips only raise dirty bits;
 * SampleAndWrite acts on them by rebinding and sorting just before it samples. Blending relies on
 * that order, since the curve tables are indexed by bound curve and layers are weighted from the
 * highest down. Culling puts a component on its update list or takes it off as its renderers come
 * into and out of view.
 */
#include "Runtime/animation/legacy/LegacyAnimation.h"

#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/ScopedLabelledBuffer.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/loop/PlayerLoopOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

VELTO_IMPLEMENT_OBJECT_CLASS(Animation)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Animation)

namespace
{
// Weights at or below this count as nothing: such a state is not sampled, and a sum this small is
// not divided by.
constexpr float kWeightEpsilon = 0.0001f;
// The most weight scratch a sample keeps on the stack.
constexpr size_t kMaxStackWeightBytes = 1999;
// Just above the sampling threshold: a state that stopped this update is
// written once more at its end with a negligible share.
constexpr float kStoppedSampleWeight = 0.0001001f;

// Heads of two circular lists, for frame updates and fixed steps. A component's single node sits
// in at most one of them.
Animation::ManagerNode gFrameList;
Animation::ManagerNode gFixedList;

void InitHead(Animation::ManagerNode& head)
{
    // An empty list is a head that points at itself, so linking and unlinking need no special case
    // for the ends. A null next means "not set up" on a head and "not in a list" on a component's
    // node.
    head.next = head.prev = &head;
}

void Unlink(Animation::ManagerNode& node)
{
    // A node outside every list is left alone, so callers may unlink without checking first.
    // Clearing both pointers below is what keeps this test valid.
    if (node.next == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.next = node.prev = nullptr;
}

void AppendTail(Animation::ManagerNode& head, Animation::ManagerNode& node)
{
    // Taking the node out first makes this a move as well: a node already in a list, this one or
    // the other, ends up once at the tail.
    Unlink(node);
    if (head.next == nullptr)
        InitHead(head);
    node.next = &head;
    node.prev = head.prev;
    head.prev->next = &node;
    head.prev = &node;
}

// Hermite evaluation of a key list, holding the end keys outside it.
template <class Key, class Value>
Value EvaluateKeys(const std::vector<Key>& keys, float t)
{
    // The key list must not be empty, as front() has no meaning then; RebuildBindings leaves
    // curves without keys out of the tables for this reason. A single key gives a constant.
    if (t <= keys.front().time || keys.size() == 1)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // The search ends inside the list because t lies before the last key. It stops at the first
    // key not before t while its predecessor is before t, so dt is above zero.
    size_t i = 1;
    while (keys[i].time < t)
        ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float dt = b.time - a.time;
    // Slopes are per second, hence their factor dt. With keys at 1 and 3 and t = 2, s is 0.5: both
    // values count half, and the slopes count 0.125 * 2 and -0.125 * 2.
    const float s = (t - a.time) / dt, s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return a.value * h00 + a.outSlope * (h10 * dt) + b.value * h01 + b.inSlope * (h11 * dt);
}

Vector3f SampleVector(const void* curve, float t)
{
    // The curve tables hold untyped pointers. The caller chooses the sampler by the kind of the
    // bound curve, and that choice must match the curve's real type, because the cast checks
    // nothing.
    return EvaluateKeys<KeyframeVec3, Vector3f>(static_cast<const Vector3Curve*>(curve)->keys, t);
}

Quaternionf SampleRotation(const void* curve, float t)
{
    return EvaluateKeys<QuaternionKey, Quaternionf>(static_cast<const QuaternionCurve*>(curve)->keys, t);
}

float SampleFloat(const void* curve, float t)
{
    return const_cast<FloatCurve*>(static_cast<const FloatCurve*>(curve))->curve.Evaluate(t);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // Weighted rotations can cancel to nearly zero length, where a division would give huge or
    // undefined numbers; the identity takes their place.
    const float length = std::sqrt(Dot(q, q));
    if (length < 0.00001f)
        return Quaternionf(0, 0, 0, 1);
    return q * (1.0f / length);
}

// Sort: higher layers first; within a layer names in descending byte order,
// the longer name first on an equal prefix.
bool StateSortsBefore(const AnimationState* a, const AnimationState* b)
{
    // LayerWeights reads the states in this order and hands what a layer leaves over to the next
    // one, so higher layers must come first. Within a layer "Walk" comes before "Run", and "Run2"
    // before "Run".
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const std::string& x = a->GetName();
    const std::string& y = b->GetName();
    const size_t n = std::min(x.size(), y.size());
    const int c = std::memcmp(x.data(), y.data(), n);
    if (c != 0)
        return c > 0;
    return x.size() > y.size();
}

// Every curve of the clip as (its binding key, the curve, whether it has
// keys). The keys' hashes are computed once per change of the clip and kept
// in its cache.
template <class F>
void ForEachClipCurve(AnimationClip& clip, F&& f)
{
    // Hashes are matched to curves by visiting order alone, and the cache counts as filled when
    // its size equals the number of curves. The four loops below must therefore keep one fixed
    // order, and f must not add or remove curves of the clip.
    std::vector<uint32_t>& hashes = clip.GetCurveHashCache();
    const size_t count = clip.GetRotationCurves().size() + clip.GetPositionCurves().size() +
                         clip.GetScaleCurves().size() + clip.GetFloatCurves().size();
    const bool known = hashes.size() == count;
    if (!known)
        hashes.clear();
    size_t n = 0;
    auto visit = [&](std::string path, int32_t classID, std::string attribute, const MonoScript* script,
                     const void* curve, bool hasKeys)
    {
        if (known)
            f(CurveID(std::move(path), classID, std::move(attribute), script, hashes[n]), curve, hasKeys);
        else
        {
            // Without a cached hash the key computes its own, which is stored for the next walk
            // over this clip.
            const CurveID key(std::move(path), classID, std::move(attribute), script);
            hashes.push_back(key.hash);
            f(key, curve, hasKeys);
        }
        ++n;
    };
    for (QuaternionCurve& c : clip.GetRotationCurves())
        visit(c.path, kClassTransform, "m_LocalRotation", nullptr, &c, !c.keys.empty());
    for (Vector3Curve& c : clip.GetPositionCurves())
        visit(c.path, kClassTransform, "m_LocalPosition", nullptr, &c, !c.keys.empty());
    for (Vector3Curve& c : clip.GetScaleCurves())
        visit(c.path, kClassTransform, "m_LocalScale", nullptr, &c, !c.keys.empty());
    for (FloatCurve& c : clip.GetFloatCurves())
        visit(c.path, c.classID, c.attribute, c.script.Get(), &c, c.curve.GetKeyCount() > 0);
}

// The loop's animation steps run only between the class's start and clean-up.
bool gClassUp = false;

void UpdateWhileClassUp()
{
    // The loop callbacks stay registered after CleanupClass, so this flag is what turns them into
    // no-ops then.
    if (gClassUp)
        Animation::UpdateAll();
}
} // namespace

// ---- class set-up and the manager -------------------------------------------------------------------------------

Animation::ManagerNode& Animation::FrameList()
{
    // The head is set up on first use too, so a component can register before InitializeClass has
    // run.
    if (gFrameList.next == nullptr)
        InitHead(gFrameList);
    return gFrameList;
}

Animation::ManagerNode& Animation::FixedList()
{
    if (gFixedList.next == nullptr)
        InitHead(gFixedList);
    return gFixedList;
}

// Runs one pass over the list that fits the current step: the fixed list with the fixed time
// inside a fixed step, otherwise the frame list with the current time.
void Animation::UpdateAll()
{
    const GameClock clock = GetGameClock();
    const bool fixed = clock.insideFixedStep;
    ManagerNode& list = fixed ? FixedList() : FrameList();
    // Splice into a local head: every component goes back to the tail before
    // it updates, so changes of the list during the pass only touch their
    // own nodes and components added meanwhile wait for the next pass.
    ManagerNode local;
    InitHead(local);
    // The ring is taken over by pointing its first and last nodes at the local head. An empty list
    // has to be skipped, since its next is the shared head itself and would be treated as a
    // component.
    if (list.next != &list)
    {
        local.next = list.next;
        local.prev = list.prev;
        local.next->prev = &local;
        local.prev->next = &local;
        InitHead(list);
    }
    while (local.next != &local)
    {
        // The first node is fetched afresh each time, because an update may unlink other waiting
        // nodes. Every turn takes one node out of the local ring, so the pass ends.
        ManagerNode* node = local.next;
        AppendTail(list, *node);
        // The node is not touched after this call, as the update may have taken the component off
        // its list.
        node->owner->UpdateAnimation(fixed ? clock.fixedTime : clock.curTime);
    }
}

void Animation::InitializeClass()
{
    InitHead(FrameList());
    InitHead(FixedList());
    // The service keeps a pointer to this object, so it has to be static to outlive the call.
    static const AnimationClipChanged kClipChanged{&OnLegacyClipChanged};
    Service<const AnimationClipChanged>::Set(&kClipChanged);
    gClassUp = true;
    CreateAnimationStateNetworkProvider();
}

void Animation::CleanupClass()
{
    // Set-up is undone in reverse order: provider, flag, clip callback, lists.
    DestroyAnimationStateNetworkProvider();
    gClassUp = false;
    Service<const AnimationClipChanged>::Set(nullptr);
    InitHead(FrameList());
    InitHead(FixedList());
}

// ---- lifecycle --------------------------------------------------------------------------------------------------

Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Lets UpdateAll get from a list node back to its component.
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    // Repeats the work of OnBeforeDestroy for objects that did not pass through it. After it, the
    // node is unlinked and the lists are empty, so nothing is done twice.
    Unlink(m_ManagerNode);
    ClearCullingListeners();
    ReleaseStates();
    m_BoundCurves.clear();
    m_DirtyMask |= kDirtyBindings;
}

// The component owns its states, clones of queued plays included. Queue entries and the active
// cache point at the same objects, so both are emptied together with the list.
void Animation::ReleaseStates()
{
    for (AnimationState* s : m_AnimationStates)
        delete s;
    m_AnimationStates.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::OnBeforeDestroy()
{
    Unlink(m_ManagerNode);
    // On the main thread: the states leave their clips' lists and the
    // listeners their renderers here, not in the destructor, which may run
    // on the batch-delete thread while the main thread destroys a clip.
    ClearCullingListeners();
    ReleaseStates();
    Behaviour::OnBeforeDestroy();
}

void Animation::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // Listeners are rebuilt to match the loaded culling type. Without states this is left to
    // BuildAnimationStates, which sets them up once it has made some.
    ClearCullingListeners();
    if (m_CullingType == kCullBasedOnRenderers && !m_AnimationStates.empty())
        RebuildCullingListeners();
    // Mode 0 has none of these bits, so the PostLoad(0) that SampleAndWrite sends after writing
    // fields does not start the default clip.
    if ((mode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && GetGameObjectPtr() != nullptr &&
        GetGameObjectPtr()->IsActive() && IsWorldPlaying())
        PlayDefaultAnimation(kPlayStopAll);
}

void Animation::Deactivate(int deactivationMode)
{
    Behaviour::Deactivate(deactivationMode);
    StopAll();
    if (!m_BoundCurves.empty())
    {
        // Dropping the bound curves also drops their raw target pointers; the dirty bit makes the
        // next sample bind again.
        m_BoundCurves.clear();
        m_DirtyMask |= kDirtyBindings;
    }
}

// Decides afresh whether the component belongs in a list, and in which. It unlinks first, so
// calling it after a condition has changed is also the way to take a component off.
void Animation::RegisterWithManagers()
{
    Unlink(m_ManagerNode);
    Velto::GameObject* go = GetGameObjectPtr();
    if (IsWorldPlaying())
    {
        // While the world plays, a component without states is not listed, which is why
        // BuildAnimationStates registers again at its end. Visibility counts only when the culling
        // type is not kCullAlwaysAnimate.
        if (m_Enabled && go != nullptr && go->IsActive() && !m_AnimationStates.empty() &&
            (m_Visible || m_CullingType == kCullAlwaysAnimate))
            AppendTail(m_AnimatePhysics ? FixedList() : FrameList(), m_ManagerNode);
    }
    else if (go != nullptr && go->IsActive())
        AppendTail(FrameList(), m_ManagerNode);
}

void Animation::UnregisterFromManagers()
{
    Unlink(m_ManagerNode);
}

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // A component on no list needs nothing here: RegisterWithManagers reads the flag when it next
    // lists it.
    if (IsInManagerList())
        RegisterWithManagers();
}

void Animation::SetCullingType(int32_t type)
{
    m_CullingType = type;
    ClearCullingListeners();
    if (m_CullingType == kCullBasedOnRenderers && !m_AnimationStates.empty())
        RebuildCullingListeners();
    // The test is IsAddedToManagers rather than IsInManagerList, because a culled component is on
    // no list and still has to get onto one when the type changes to kCullAlwaysAnimate.
    if (IsAddedToManagers())
        RegisterWithManagers();
}

int32_t Animation::RepairedCullingType(int32_t stored) const
{
    if (stored == kCullAlwaysAnimate || stored == kCullBasedOnRenderers)
        return stored;
    // Stored values 2 and 3 are mapped without a message. Any other value outside the known types,
    // 7 for example, gives a warning and is treated as kCullAlwaysAnimate.
    if (stored == 2 || stored == 3)
        return kCullBasedOnRenderers;
    WarningStringObject(FormatString("Unknown culling type %d on the Animation; it animates always", stored),
                        GetInstanceID());
    return kCullAlwaysAnimate;
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = IsInManagerList();
    RegisterWithManagers();
    // A component that has just come back onto a list is updated at once, so that it shows a
    // current pose instead of the one it had when it was culled.
    if (!wasListed && IsInManagerList())
        UpdateAnimation(GetGameClock().curTime);
}

// ---- culling ----------------------------------------------------------------------------------------------------

void Animation::CullingEvent(void* userData, Object* sender, int eventCode)
{
    // The listener was registered with the component as user data, so the pointer is good as long
    // as ClearCullingListeners runs before the component goes away.
    Animation& self = *static_cast<Animation*>(userData);
    switch (eventCode)
    {
    // One visible renderer is enough to animate. One that became invisible proves nothing about
    // the others, so that case scans them all.
    case kObjectEventBecameVisible:
        self.SetVisible(true);
        break;
    case kObjectEventBecameInvisible:
        self.RecomputeVisible();
        break;
    case kObjectEventDestroy:
    {
        std::vector<Renderer*>& list = self.m_CullingRenderers;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == sender)
            {
                // The renderer is going away and must leave the list, or ClearCullingListeners
                // would later call into a dead object. Order does not matter here, so the last
                // entry fills the gap.
                list[i] = list.back();
                list.pop_back();
                break;
            }
        break;
    }
    default:
        break;
    }
}

void Animation::ClearCullingListeners()
{
    for (Renderer* r : m_CullingRenderers)
        r->RemoveEventListener(&CullingEvent, this);
    m_CullingRenderers.clear();
}

void Animation::RebuildCullingListeners()
{
    ClearCullingListeners();
    Velto::GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    // Without a root transform the list stays empty and the visible flag keeps its value.
    if (root == nullptr)
        return;
    // Walks the whole hierarchy, root included, with its own stack instead of recursion, so depth
    // costs no call stack.
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        if (Velto::GameObject* owner = t->GetGameObjectPtr())
            if (Renderer* r = static_cast<Renderer*>(owner->FindComponentDerivedFrom(kClassRenderer)))
            {
                m_CullingRenderers.push_back(r);
                if (!r->HasEventListener(&CullingEvent, this))
                    r->AddEventListener(&CullingEvent, this);
            }
        // The test comes before the decrement, so the unsigned counter does not wrap inside the
        // body. Three children are pushed as 2, 1, 0, and child 0 is visited first.
        for (size_t c = t->GetChildrenCount(); c-- > 0;)
            pending.push_back(&t->GetChild(c));
    }
    RecomputeVisible();
}

// With no renderers the result is invisible. The value goes through SetVisible so that the list
// membership follows it.
void Animation::RecomputeVisible()
{
    bool visible = false;
    for (Renderer* r : m_CullingRenderers)
        visible = visible || r->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetClips(const std::vector<AnimationClip*>& clips)
{
    // The old states go now; new ones are built on the next state access. Forgetting the warned
    // clips lets a clip in the new list warn again.
    ReleaseStates();
    m_Animations.clear();
    m_WarnedClips.clear();
    for (AnimationClip* c : clips)
        m_Animations.push_back(PPtr<AnimationClip>(c));
    m_DirtyMask |= kDirtyBindings;
}

// ---- states -----------------------------------------------------------------------------------------------------

void Animation::BuildAnimationStates()
{
    // Every access to a state comes through here, and it does nothing once states exist. SetClips
    // and ReleaseStates empty the list and so cause a rebuild.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    ReleaseStates();
    m_AnimationStates.reserve(m_Animations.size());
    const double now = GetGameClock().curTime;
    for (PPtr<AnimationClip>& ref : m_Animations)
    {
        AnimationClip* clip = ref;
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            // Every state access tries again: once per clip is enough.
            const InstanceID id = clip->GetInstanceID();
            if (std::find(m_WarnedClips.begin(), m_WarnedClips.end(), id) != m_WarnedClips.end())
                continue;
            m_WarnedClips.push_back(id);
            const std::string message = "The AnimationClip '" + std::string(clip->GetName()) +
                                        "' used by the Animation component '" + std::string(GetName()) +
                                        "' must be marked as Legacy.";
            WarningStringObject(message, clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        // A clip's own wrap mode wins; 0 means it has none, and the component's mode is used.
        state->Init(clip->GetName(), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
        m_AnimationStates.push_back(state);
    }
    if (m_CullingType == kCullBasedOnRenderers)
        RebuildCullingListeners();
    m_DirtyMask |= kDirtyBindings;
    // Has to follow the loop: in a playing world a component without states is not put on a list.
    RegisterWithManagers();
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    // The first match in list order wins when names repeat, and sorting can change that order.
    // Queued clones are in the list too, under their longer names.
    for (AnimationState* s : m_AnimationStates)
        if (s->GetName() == name)
            return s;
    return nullptr;
}

AnimationState* Animation::GetStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* s : m_AnimationStates)
        if (s->GetClip() == clip)
            return s;
    return nullptr;
}

bool Animation::Play(const std::string& name, int playMode)
{
    AnimationState* state = GetState(name);
    VELTO_FAIL_IF_MODE_V(state == nullptr,
                         "The animation state " + name +
                             " could not be played because it couldn't be found!\nPlease attach an animation "
                             "clip with the name '" +
                             name + "' or call this function only for existing animations.",
                         kLogModeError, GetInstanceID(), false);
    PlayState(*state, playMode);
    return true;
}

void Animation::PlayState(AnimationState& state, int playMode)
{
    // A queued play waits for its own layer with a fade length of 0, so it starts when the playing
    // states reach their end. Other modes switch at once.
    if (playMode == kPlayQueued)
        QueueCrossFade(state, false, kPlayStopSameLayer, 0);
    else
        CrossFade(state, playMode, true, 0);
}

static void LogNotAttached(const AnimationState& state, InstanceID id)
{
    const std::string message = "The animation state " + state.GetName() +
                                " could not be played because it is not attached to the animation component!\nYou "
                                "have to provide an animation state that is attached to the same animation component.";
    ErrorStringObject(message, id);
}

// Brings one state to weight 1 and the other states of its layer, or of all layers with
// kPlayStopAll, to weight 0. Lengths up to 0.001 switch at once rather than fade.
void Animation::CrossFade(AnimationState& state, int playMode, bool stopQueued, float fadeLength)
{
    BuildAnimationStates();
    const bool all = (playMode & kPlayStopAll) != 0;
    bool found = false;
    for (AnimationState* s : m_AnimationStates)
    {
        // States in other layers keep playing untouched.
        if (!all && s->GetLayer() != state.GetLayer())
            continue;
        if (s == &state)
        {
            found = true;
            s->SetEnabled(true);
            if (fadeLength > 0.001f)
                s->FadeTo(false, 1, fadeLength);
            else
                s->SetWeightNow(false, 1);
            s->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            s->FadeTo(true, 0, fadeLength);
        else
        {
            s->Stop();
            s->SetWeight(0);
        }
    }
    if (stopQueued)
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* clone = m_Queue[i].state;
            if (all || clone->GetLayer() == state.GetLayer())
            {
                // A cancelled clone is flagged and not deleted here, because CrossFade can be
                // called from an event handler while UpdateAnimation walks the state list. That
                // walk deletes flagged states itself.
                clone->Stop();
                clone->SetFlag(kStateAutoCleanup | kStatePendingRemoval, true);
                m_Queue.erase(m_Queue.begin() + static_cast<long>(i));
            }
            else
                ++i;
        }
    if (!found)
        LogNotAttached(state, GetInstanceID());
}

AnimationState* Animation::CloneQueuedState(AnimationState& state)
{
    BuildAnimationStates();
    // The clone copies the state's curve table, which is indexed by this component's bound curves,
    // so a state of another component cannot serve as the source.
    if (std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &state) == m_AnimationStates.end())
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), state.GetWrapMode(), true,
                GetGameClock().curTime);
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // The copied table lets the clone be sampled with the present bindings. Clearing its dirty
    // bits keeps its set-up from causing a full rebind, as UpdateAnimation merges each state's
    // bits into the component's; just the sort is needed.
    clone->CopyCurvesFrom(state);
    clone->ClearDirtyMask();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kDirtySort;
    return clone;
}

// Plays a clone, so the same clip can be queued while the original still runs. The component keeps
// ownership of the returned state and deletes it once it is flagged for removal; callers must not
// hold on to it past that.
AnimationState* Animation::QueueCrossFade(AnimationState& state, bool playNow, int playMode, float fadeLength)
{
    AnimationState* clone = CloneQueuedState(state);
    if (clone == nullptr)
    {
        LogNotAttached(state, GetInstanceID());
        return nullptr;
    }
    clone->SetFlag(kStateAutoCleanup, true);
    if (playNow)
        CrossFade(*clone, playMode, true, fadeLength);
    else
        m_Queue.push_back(QueuedPlay{playMode, 0, fadeLength, clone});
    return clone;
}

void Animation::StopAll()
{
    for (AnimationState* s : m_AnimationStates)
        s->Stop();
    // Queued plays are dropped as well, or the next update would find nothing playing and start
    // them at once.
    m_Queue.clear();
}

bool Animation::PlayDefaultAnimation(int playMode)
{
    AnimationClip* clip = m_Animation;
    // Having no default clip is normal and gives false silently; a default clip with no state in
    // the list is logged.
    if (clip == nullptr)
        return false;
    AnimationState* state = GetStateByClip(clip);
    VELTO_FAIL_IF_MODE_V(state == nullptr, "Default clip could not be found in attached animations list.",
                         kLogModeMessage, 0, false);
    PlayState(*state, playMode);
    return true;
}

// ---- update -----------------------------------------------------------------------------------------------------

void Animation::SyncLayer(int32_t layer)
{
    // Brings the enabled states of a layer to one common phase and rate, averaged by weight.
    // Weights 0.75 and 0.25 on clips of 2 s and 1 s at speed 1 give 0.375 + 0.25 = 0.625 cycles
    // per second, so the synced speeds are 1.25 and 0.625. Times 1.0 and 0.25 average to phase
    // 0.4375 and become 0.875 and 0.4375.
    float speedSum = 0, timeSum = 0, total = 0;
    // Clips with a stop time of 0 are left out because the sums divide by it. In the second loop
    // such a state simply gets speed and time 0.
    for (AnimationState* s : m_AnimationStates)
        if (s->IsEnabled() && s->GetLayer() == static_cast<uint32_t>(layer) && s->GetClipStop() != 0)
        {
            const float w = std::max(s->GetWeight(), 0.0f);
            speedSum += w * s->GetSpeed() / s->GetClipStop();
            timeSum += w * static_cast<float>(s->GetTime() / s->GetClipStop());
            total += w;
        }
    // With next to no weight there is no meaningful average, and the states keep their own clocks.
    if (total <= kWeightEpsilon)
        return;
    for (AnimationState* s : m_AnimationStates)
        if (s->IsEnabled() && s->GetLayer() == static_cast<uint32_t>(layer))
        {
            s->SetSyncedSpeed(speedSum / total * s->GetClipStop());
            s->SetTime(timeSum / total * s->GetClipStop());
        }
}

// Runs one component's step in a fixed order: synced layers, state clocks and events, queued
// plays, then sampling. Sampling comes last so that it sees the weights and times of this step,
// including plays that have just started.
void Animation::UpdateAnimation(double globalTime)
{
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    std::vector<AnimationState*> stopped;
    bool needsSample = false;
    // An event handler may add states (queueing) or stop others: index, not
    // iterators, and the size is read again every step.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* s = m_AnimationStates[i];
        if (s->IsEnabled())
        {
            // A result of 1 marks a state that stopped in this step. It is remembered for one last
            // sample, unless it is about to be removed.
            if (s->UpdateState(this, globalTime) == 1 && !s->HasFlag(kStatePendingRemoval))
                stopped.push_back(s);
        }
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != s)
            continue; // the list changed under a handler; look at this index again
        if (s->GetClip() != nullptr && s->IsEnabled() && s->GetWeight() > kWeightEpsilon)
            needsSample = true;
        m_DirtyMask |= s->TakeDirtyMask();
        if (s->HasFlag(kStatePendingRemoval))
        {
            // All pointers to the state must be gone before it is deleted: those in the stopped
            // list, in the queue and in the active cache. The cache compares addresses, so a new
            // state at the same address could otherwise pass for the old one.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), s), stopped.end());
            for (size_t q = 0; q < m_Queue.size();)
                if (m_Queue[q].state == s)
                    m_Queue.erase(m_Queue.begin() + static_cast<long>(q));
                else
                    ++q;
            delete s;
            m_AnimationStates.erase(m_AnimationStates.begin() + static_cast<long>(i));
            m_DirtyMask |= kDirtySort;
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }

    // Queued plays start once what they wait for is within their fade length
    // of its end.
    float layerRemaining = -1, allRemaining = -1;
    uint32_t remainingLayer = 0;
    auto compute = [&](uint32_t layer) {
        layerRemaining = 0;
        allRemaining = 0;
        for (AnimationState* s : m_AnimationStates)
        {
            if (!s->IsEnabled())
                continue;
            // A state that plays once has its stop time minus its time left; other wrap modes have
            // no end, so a finite fade waits behind them. With nothing enabled the result is 0 and
            // the queued play starts now. A 2 s clip at 1.7 s has 0.3 s left, so a 0.5 s fade
            // starts.
            const float r = (s->GetWrapMode() == kWrapDefault || s->GetWrapMode() == kWrapOnce)
                                ? static_cast<float>(s->GetClipStop() - s->GetTime())
                                : std::numeric_limits<float>::infinity();
            allRemaining = std::max(allRemaining, r);
            if (s->GetLayer() == layer)
                layerRemaining = std::max(layerRemaining, r);
        }
        remainingLayer = layer;
    };
    for (size_t q = 0; q < m_Queue.size();)
    {
        // Copied, because the entry is erased before its values are used.
        QueuedPlay entry = m_Queue[q];
        float remaining;
        if ((entry.playMode & kPlayStopAll) != 0)
        {
            if (allRemaining < 0)
                compute(entry.state->GetLayer());
            remaining = allRemaining;
        }
        else
        {
            if (layerRemaining < 0 || remainingLayer != entry.state->GetLayer())
                compute(entry.state->GetLayer());
            remaining = layerRemaining;
        }
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + static_cast<long>(q));
            // Passing false for stopQueued leaves the remaining queue waiting instead of
            // cancelling it.
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            needsSample = true;
            // The started state changes what is left, so the times are computed again. Otherwise
            // two plays queued one behind the other could both start in this pass.
            layerRemaining = allRemaining = -1;
        }
        else
            ++q;
    }

    // Each stopped state is switched on again for a single sample at its end time. Alone on a
    // curve, its tiny weight is normalised to 1 and it writes its final pose in full; beside a
    // state of weight 1 its share is about 0.0001.
    for (AnimationState* s : stopped)
    {
        const float wrapped = s->GetWrappedTime();
        s->SetWrappedTime(s->GetStoppedWrappedTime());
        s->SetStoppedWrappedTime(wrapped);
        s->SetStoppedWeight(s->GetWeight());
        s->SetWeight(kStoppedSampleWeight);
        // The flag is set directly, because SetEnabled resets the clock that was just put in
        // place.
        s->SetFlag(kStateEnabled, true);
        needsSample = true;
    }
    if (needsSample)
        SampleAndWrite();
    for (AnimationState* s : stopped)
    {
        // The second swap gives both times back their values, and the saved weight and the cleared
        // flag restore the stopped state.
        const float wrapped = s->GetWrappedTime();
        s->SetWrappedTime(s->GetStoppedWrappedTime());
        s->SetStoppedWrappedTime(wrapped);
        s->SetWeight(s->GetStoppedWeight());
        s->SetFlag(kStateEnabled, false);
    }
}

// ---- binding and sampling ---------------------------------------------------------------------------------------

void Animation::RebuildBindings()
{
    // Gives every bound curve an index shared by all states: slot j of a state's table is its
    // curve for m_BoundCurves[j]. The keys of all clips are gathered before binding, so clips that
    // animate the same property share a slot.
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_AnimatedChannels = 0;
    Velto::GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (root != nullptr)
    {
        CurveIDLookup lookup;
        for (AnimationState* s : m_AnimationStates)
            if (AnimationClip* clip = s->GetClip())
                ForEachClipCurve(*clip, [&](const CurveID& key, const void*, bool) {
                    AnimationBinder::InsertCurveID(lookup, key);
                });
        AnimationBinder::BindCurves(lookup, *root, m_BoundCurves, m_AnimatedTransforms, m_AnimatedChannels);

        for (AnimationState* s : m_AnimationStates)
        {
            s->AllocateCurves(m_BoundCurves.size());
            AnimationClip* clip = s->GetClip();
            if (clip == nullptr)
                continue;
            const void** curves = s->GetCurves();
            ForEachClipCurve(*clip, [&](const CurveID& key, const void* curve, bool hasKeys) {
                // A curve without keys is left out, since sampling reads the first key unchecked.
                if (!hasKeys)
                    return;
                const int index = lookup.Find(key);
                if (index < 0)
                    return;
                const LegacyBoundCurve& bound = m_BoundCurves[index];
                // Mixing limits just the transform curves of a state; float curves are kept
                // whatever the mix says.
                if (bound.kind >= kLegacyBindPosition && bound.kind <= kLegacyBindScale &&
                    !s->ShouldMixTransform(*static_cast<Transform*>(bound.target)))
                    return;
                curves[index] = curve;
            });
        }
    }
    // The state masks belonged to the old curves, and a count of 0 makes RebuildActiveCache
    // compute them again.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~kDirtyBindings;
}

bool Animation::RebuildActiveCache()
{
    // Collects the states that take part in normal blending, in sorted order; additive ones are
    // left to ApplyAdditive. False means there are too many, and the caller then goes through all
    // states curve by curve.
    AnimationState* collected[kMaxActiveStates];
    int count = 0;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        AnimationState* s = m_AnimationStates[i];
        if (s->GetClip() == nullptr || !s->IsEnabled() || s->GetWeight() <= kWeightEpsilon || s->GetBlendMode() != 0)
            continue;
        if (count == kMaxActiveStates)
            return false;
        collected[count++] = s;
    }
    // Compares pointers alone, so code that deletes or sorts states or binds curves anew has to
    // set the count to 0. With no active state the masks may be old, which does no harm because
    // the caller then skips blending.
    if (count == m_ActiveStateCount && std::equal(collected, collected + count, m_ActiveStates))
        return true;
    std::copy(collected, collected + count, m_ActiveStates);
    m_ActiveStateCount = count;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        // Bit k stands for the k-th active state: if the first and the third have this curve, the
        // mask is 1 + 4 = 5. Curves with equal masks get equal weights.
        uint32_t mask = 0;
        for (int k = 0; k < count; ++k)
            if (collected[k]->GetCurves() != nullptr && collected[k]->GetCurves()[j] != nullptr)
                mask |= 1u << k;
        m_BoundCurves[j].stateMask = mask;
    }
    return true;
}

// Weights by layer for one bound curve over the given states (in sorted
// order): weights gets one per state, normalised, 0 for the states that do
// not contribute; sums is scratch of count + 1. False when none contributes.
bool Animation::LayerWeights(size_t j, AnimationState** states, size_t count, bool useMask, float* weights,
                             float* sums) const
{
    const LegacyBoundCurve& bound = m_BoundCurves[j];
    std::fill(sums, sums + count + 1, 0.0f);
    int g = 0;
    uint32_t previousLayer = count > 0 ? states[0]->GetLayer() : 0;
    bool any = false;
    for (size_t i = 0; i < count; ++i)
    {
        AnimationState* s = states[i];
        bool contributes;
        if (useMask)
            contributes = (bound.stateMask & (1u << i)) != 0;
        else
            contributes = s->GetClip() != nullptr && s->IsEnabled() && s->GetWeight() > kWeightEpsilon &&
                          s->GetBlendMode() == 0 && s->GetCurves() != nullptr && s->GetCurves()[j] != nullptr;
        weights[i] = 0;
        if (contributes)
        {
            if (s->GetLayer() != previousLayer)
                ++g;
            sums[g] += s->GetWeight();
            weights[i] = s->GetWeight();
            any = true;
        }
        previousLayer = s->GetLayer();
    }
    if (!any)
        return false;
    // Each group's sum becomes its scale in place.
    float remaining = 1;
    // Higher layers take their share first. With 0.25 in the top layer and two states of weight 1
    // below, the top scale is 1 and leaves 0.75; the lower sum 2 gives the scale 0.75 / 2, so the
    // weights are 0.25, 0.375 and 0.375.
    for (int k = 0; k <= g; ++k)
    {
        const float sum = sums[k];
        // A sum above 1 is scaled down, but one below 1 is not scaled up: the rest goes to the
        // layers below. A sum of 1 or more leaves them nothing.
        const float divisor = std::max(sum, 1.0f);
        sums[k] = divisor > kWeightEpsilon ? remaining / divisor : 0.0f;
        remaining = std::max(0.0f, remaining - sum * remaining);
    }
    // The groups again: a contributing state's raw weight is above zero.
    float total = 0;
    g = 0;
    previousLayer = states[0]->GetLayer();
    for (size_t i = 0; i < count; ++i)
    {
        if (weights[i] != 0)
        {
            if (states[i]->GetLayer() != previousLayer)
                ++g;
            weights[i] *= sums[g];
            total += weights[i];
        }
        previousLayer = states[i]->GetLayer();
    }
    // Spreads what no layer claimed over the contributing states. A single state at 0.25 ends up
    // at 1, so a partly faded state with nothing beneath it writes its full pose.
    const float inverse = total > kWeightEpsilon ? 1.0f / total : 0.0f;
    for (size_t i = 0; i < count; ++i)
        weights[i] *= inverse;
    return true;
}

// The blend of the states' samples into the target, by weights from
// LayerWeights.
bool Animation::BlendCurve(size_t j, AnimationState** states, size_t count, const float* weights)
{
    // The result tells the caller whether a field was written whose owner needs a PostLoad.
    // Transform writes give false, because transforms are told separately at the end of
    // SampleAndWrite.
    LegacyBoundCurve& bound = m_BoundCurves[j];
    bool wrote = false;
    Vector3f vector(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 0);
    float value = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        if (w <= kWeightEpsilon)
            continue;
        // A state without this curve has weight 0 from LayerWeights and was skipped above, so the
        // slot holds a curve here.
        const void* curve = states[i]->GetCurves()[j];
        const float t = states[i]->GetWrappedTime();
        wrote = true;
        switch (bound.kind)
        {
        case kLegacyBindPosition:
        case kLegacyBindScale:
            vector = vector + SampleVector(curve, t) * w;
            break;
        case kLegacyBindRotation:
        {
            Quaternionf q = SampleRotation(curve, t);
            // A quaternion and its negative are the same rotation, but summing opposite signs
            // would cancel them. Flipping keeps each sample on the side of the sum so far; the
            // first meets a zero sum and stays as it is.
            if (Dot(q, rotation) < 0)
                q = q * -1.0f;
            rotation = rotation + q * w;
            break;
        }
        default:
            value += SampleFloat(curve, t) * w;
            break;
        }
    }
    if (!wrote)
        return false;
    // Only the transform kinds have a transform target.
    switch (bound.kind)
    {
    case kLegacyBindPosition:
        static_cast<Transform*>(bound.target)->SetLocalPositionDeferred(vector);
        break;
    case kLegacyBindScale:
        static_cast<Transform*>(bound.target)->SetLocalScaleDeferred(vector);
        break;
    case kLegacyBindRotation:
        // A weighted sum of unit quaternions is shorter than 1, so it is brought back to unit
        // length before it is stored.
        static_cast<Transform*>(bound.target)->SetLocalRotationDeferred(NormalizedOrIdentity(rotation));
        break;
    default:
        return AnimationBinder::SetFloatValue(bound, value) &&
               (bound.kind == kLegacyBindFloat || bound.kind == kLegacyBindFloatToBool);
    }
    return false;
}

void Animation::ApplyAdditive()
{
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        LegacyBoundCurve& bound = m_BoundCurves[j];
        // Additive states act on transform curves alone; other kinds are passed over.
        if (bound.kind < kLegacyBindPosition || bound.kind > kLegacyBindScale)
            continue;
        Transform* transform = static_cast<Transform*>(bound.target);
        // The starting value is read from the transform, so this has to run after the normal blend
        // has been written.
        Vector3f vector = bound.kind == kLegacyBindScale ? transform->GetLocalScale() : transform->GetLocalPosition();
        Quaternionf r = transform->GetLocalRotation();
        bool any = false;
        for (AnimationState* s : m_AnimationStates)
        {
            if (s->GetBlendMode() != 1 || s->GetClip() == nullptr || !s->IsEnabled() ||
                s->GetWeight() <= kWeightEpsilon || s->GetCurves() == nullptr || s->GetCurves()[j] == nullptr)
                continue;
            any = true;
            const float w = std::min(std::max(s->GetWeight(), 0.0f), 1.0f);
            const void* curve = s->GetCurves()[j];
            const float t = s->GetWrappedTime();
            if (bound.kind == kLegacyBindRotation)
            {
                const Quaternionf key0 = static_cast<const QuaternionCurve*>(curve)->keys.front().value;
                // The offset is the turn from the clip's first key to the current sample. A
                // negative w is flipped so that the weighting follows the shorter way round.
                Quaternionf d = Conjugate(key0) * SampleRotation(curve, t);
                if (d.w < 0)
                    d = d * -1.0f;
                // Moves from the identity towards the offset: weight 0 gives w = 1 and no turn,
                // weight 1 gives the whole offset. At weight 0.5 an offset with w = 0.8 gets w =
                // 0.5 * (0.8 - 1) + 1 = 0.9 before it is normalised.
                d = NormalizedOrIdentity(Quaternionf(d.x * w, d.y * w, d.z * w, w * (d.w - 1) + 1));
                r = r * d;
            }
            else
            {
                const Vector3f key0 = static_cast<const Vector3Curve*>(curve)->keys.front().value;
                // Adds the change since the first key: a first key of 1, a sample of 3 and weight
                // 0.5 add 1.
                vector = vector + (SampleVector(curve, t) - key0) * w;
            }
        }
        if (!any)
            continue;
        if (bound.kind == kLegacyBindRotation)
            transform->SetLocalRotationDeferred(NormalizedOrIdentity(r));
        else if (bound.kind == kLegacyBindScale)
            transform->SetLocalScaleDeferred(vector);
        else
            transform->SetLocalPositionDeferred(vector);
    }
}

void Animation::SampleAndWrite()
{
    // A target may have been destroyed since it was bound. Looking its ID up and comparing
    // addresses finds this without touching the old pointer, and one mismatch is enough to bind
    // everything again.
    for (const LegacyBoundCurve& bound : m_BoundCurves)
        if (bound.kind != kLegacyBindNone && InstanceIDToObject(bound.targetInstanceID) != bound.target)
        {
            m_BoundCurves.clear();
            m_DirtyMask |= kDirtyBindings;
            break;
        }
    if ((m_DirtyMask & kDirtyBindings) != 0)
        RebuildBindings();
    if ((m_DirtyMask & kDirtySort) != 0)
    {
        // Sorting moves just the state pointers, and each state keeps its curve table, so no new
        // binding is needed. The active cache follows the old order and is dropped.
        std::stable_sort(m_AnimationStates.begin(), m_AnimationStates.end(), &StateSortsBefore);
        m_DirtyMask &= ~kDirtySort;
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // Objects whose raw fields were written hear of it once per run of
    // curves on the same object.
    Object* written = nullptr;
    auto noteWritten = [&](size_t j) {
        Object* target = m_BoundCurves[j].target;
        // Curves on objects A, A, B cause one call for A and one for B. The last object is still
        // pending when the loop ends and gets its call after it.
        if (written != nullptr && written != target)
            written->PostLoad(0);
        written = target;
    };
    const bool fast = RebuildActiveCache();
    AnimationState** states = fast ? m_ActiveStates : m_AnimationStates.data();
    const size_t count = fast ? static_cast<size_t>(m_ActiveStateCount) : m_AnimationStates.size();
    if (count > 0)
    {
        // One weight per state and one sum per layer group: on the stack for
        // the usual few states, a temporary block for many.
        float onStack[kMaxStackWeightBytes / sizeof(float)];
        ScopedLabelledBuffer temporary;
        // The block holds count weights followed by count + 1 sums; 3 states need 7 floats. With
        // 4-byte floats the stack array has 499 entries, enough for 249 states.
        const size_t floats = 2 * count + 1;
        float* weights =
            floats <= std::size(onStack) ? onStack : static_cast<float*>(temporary.Allocate(floats * sizeof(float)));
        float* sums = weights + count;
        // The fast path's weights depend on the mask alone: a run of curves
        // with one mask shares them.
        uint32_t weightsMask = 0;
        // The mask 0 kept as a start value matches no curve that gets this far, so the first one
        // computes its weights. Reuse works because BlendCurve leaves the weights unchanged.
        for (size_t j = 0; j < m_BoundCurves.size(); ++j)
        {
            const LegacyBoundCurve& bound = m_BoundCurves[j];
            if (bound.kind == kLegacyBindNone)
                continue;
            if (fast)
            {
                if (bound.stateMask == 0)
                    continue;
                if (bound.stateMask != weightsMask)
                {
                    LayerWeights(j, states, count, true, weights, sums);
                    weightsMask = bound.stateMask;
                }
            }
            else if (!LayerWeights(j, states, count, false, weights, sums))
                continue;
            if (BlendCurve(j, states, count, weights))
                noteWritten(j);
        }
    }
    if (written != nullptr)
        written->PostLoad(0);
    ApplyAdditive();
    const int mask = m_AnimatedChannels | (m_AnimatePhysics ? 0x10 : 0);
    // The setters above are the deferred ones, so each animated transform is told of its changes
    // once, after both blends. The mask covers the channels animated anywhere in the component,
    // not those of the single transform.
    for (Transform* t : m_AnimatedTransforms)
        t->SendTransformChanged(mask);
}

void AddLegacyAnimationLoopSteps()
{
    // Both stages share one callback; UpdateAll tells from the clock which list to run.
    AddPlayerLoopCallback(kStageFixedAnimation, kOrderLegacyAnimation, &UpdateWhileClassUp);
    AddPlayerLoopCallback(kStageAnimation, kOrderLegacyAnimation, &UpdateWhileClassUp);
}
