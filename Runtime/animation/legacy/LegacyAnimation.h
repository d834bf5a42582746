#pragma once
// The legacy Animation component: a list of legacy clips turned into
// AnimationStates that it plays, cross-fades and queues, advances from the
// player loop (per frame, or per fixed step when it animates physics) and
// samples, blends by layer and writes into its hierarchy. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/AnimationBinder.h"
#include "Runtime/animation/legacy/AnimationState.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"

class Renderer;
class Transform;

enum AnimationPlayMode : int32_t
{
    kPlayStopSameLayer = 0,
    kPlayQueued = 1,
    kPlayStopAll = 4,
};

enum AnimationCullingType : int32_t
{
    kCullAlwaysAnimate = 0,
    kCullBasedOnRenderers = 1,
};

class Animation : public Behaviour
{
    VELTO_OBJECT_CLASS(Animation, Behaviour, kClassAnimation, "Animation", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr int kVersion = 3;
    static constexpr int kMaxActiveStates = 32;

    struct QueuedPlay
    {
        int32_t playMode = 0;
        int32_t unused = 0;
        float fadeLength = 0;
        AnimationState* state = nullptr;
    };

    struct ManagerNode
    {
        ManagerNode* prev = nullptr;
        ManagerNode* next = nullptr;
        Animation* owner = nullptr;
    };

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    // False (and an error logged) when no state has the name.
    bool Play(const std::string& name, int playMode);
    void PlayState(AnimationState& state, int playMode);
    void CrossFade(AnimationState& state, int playMode, bool stopQueued, float fadeLength);
    // Plays the named state after the playing ones (or now); the clone.
    AnimationState* QueueCrossFade(AnimationState& state, bool playNow, int playMode, float fadeLength);
    AnimationState* CloneQueuedState(AnimationState& state);
    AnimationState* GetState(const std::string& name);
    AnimationState* GetStateByClip(const AnimationClip* clip);
    void BuildAnimationStates();
    void StopAll();
    bool PlayDefaultAnimation(int playMode);
    void SetVisible(bool visible);

    void UpdateAnimation(double globalTime);
    void SyncLayer(int32_t layer);
    void SampleAndWrite();
    void RebuildBindings();

    int GetStateCount()
    {
        BuildAnimationStates();
        return static_cast<int>(m_AnimationStates.size());
    }
    AnimationState* GetStateAt(int index)
    {
        BuildAnimationStates();
        return index >= 0 && index < static_cast<int>(m_AnimationStates.size()) ? m_AnimationStates[index] : nullptr;
    }
    const std::vector<QueuedPlay>& GetQueue() const { return m_Queue; }
    const std::vector<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    int32_t GetAnimatedChannels() const { return m_AnimatedChannels; }
    bool IsInManagerList() const { return m_ManagerNode.next != nullptr; }

    void SetClips(const std::vector<AnimationClip*>& clips);
    void SetDefaultClip(AnimationClip* clip) { m_Animation = clip; }
    const PPtr<AnimationClip>& GetDefaultClip() const { return m_Animation; }
    const std::vector<PPtr<AnimationClip>>& GetClips() const { return m_Animations; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetAnimatePhysics(bool on);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetCullingType(int32_t type);
    int32_t GetCullingType() const { return m_CullingType; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    void AddSyncedLayer(int32_t layer) { m_SyncedLayers.push_back(layer); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The manager's lists (intrusive heads).
    static ManagerNode& FrameList();
    static ManagerNode& FixedList();
    // Updates the list of the running step (the fixed one inside a fixed step).
    static void UpdateAll();

    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    bool IsVisible() const { return m_Visible; }

private:
    static void CullingEvent(void* userData, Object* sender, int eventCode);
    void ClearCullingListeners();
    void RebuildCullingListeners();
    void RecomputeVisible();
    // A stored culling type as one the component knows: the older 2 and 3
    // are 1, anything else unknown animates always (with a warning).
    int32_t RepairedCullingType(int32_t stored) const;
    void ReleaseStates();
    bool RebuildActiveCache();
    bool LayerWeights(size_t curveIndex, AnimationState** states, size_t count, bool useMask, float* weights,
                      float* sums) const;
    // True when it wrote a raw float or bool field.
    bool BlendCurve(size_t curveIndex, AnimationState** states, size_t count, const float* weights);
    void ApplyAdditive();

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kCullAlwaysAnimate;
    std::vector<Transform*> m_AnimatedTransforms;
    int32_t m_AnimatedChannels = 0;
    std::vector<Renderer*> m_CullingRenderers;
    std::vector<LegacyBoundCurve> m_BoundCurves;
    std::vector<AnimationState*> m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    ManagerNode m_ManagerNode;
    std::vector<int32_t> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedPlay> m_Queue;
    std::vector<InstanceID> m_WarnedClips; // non-legacy clips already reported
};

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Animation, "m_Animation", 0x800);
    transfer.Transfer(m_Animations, "m_Animations", 0x800);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (std::is_same_v<TransferFunction, TypeCheckedReadTransfer>)
            if (transfer.IsStoredVersionAtMost(2))
            {
                bool onlyIfVisible = false;
                if (transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible"))
                    m_CullingType = onlyIfVisible ? kCullBasedOnRenderers : kCullAlwaysAnimate;
            }
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
        m_CullingType = RepairedCullingType(m_CullingType);
}

// The legacy animation's player-loop steps (the fixed step's and the frame's),
// added by the animation module's registration.
void AddLegacyAnimationLoopSteps();
