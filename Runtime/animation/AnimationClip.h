#pragma once
// Motion, the asset a controller state plays, and AnimationClip, its one
// concrete kind. A clip keeps its animation twice: as authored curves with
// text paths (what the legacy component plays) and, unless it is legacy, as
// a Kinetra clip blob with the bindings that name each blob curve's target
// by hashes (what the Animator plays). It also owns its events, sample
// rate, wrap mode and bounds, and tells its users when it changes or dies.
// Main thread.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/animation/ClipCurves.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "core/base/Service.h"
#include "core/math/AABB.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/NamedObject.h"

namespace kinetra
{
struct ClipMuscleConstant;
}

// Set by a transfer's caller: a compressed clip then leaves its rotation
// curves out of the stored data and the type tree altogether.
constexpr TransferFlags kTransferOmitCompressedRotations = 0x2000000;

class Motion : public NamedObject
{
    VELTO_OBJECT_CLASS(Motion, NamedObject, kClassMotion, "Motion", true)
public:
    Motion(MemoryLabel label, ObjectCreationMode mode);
    ~Motion() override;
    void OnBeforeDestroy() override;

    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;

    // Users (controllers, animators) get "OnDidModifyMotion" and
    // "OnDidDeleteMotion"; either side may unlink.
    void AddUser(DependentLink& user) { m_Users.AddLink(user); }
    void AddUser(DependentList& users) { m_Users.AddMutual(users); }
    const DependentList& GetUsers() const { return m_Users; }

protected:
    void NotifyUsers(const EngineMessage& message);

    DependentList m_Users;
};

class AnimationState;

// A node of a clip's list of the legacy states that play it (the nodes live
// in the states). The clip's own node is the list head.
struct AnimationClipStateNode
{
    AnimationClipStateNode* next = nullptr;
    AnimationClipStateNode* prev = nullptr;
    AnimationState* state = nullptr;
};

class AnimationClip;
// Called when a clip was loaded or changed (clip set) and before it is
// destroyed (clip null), with the clip's state list, through
// Service<const AnimationClipChanged>: the legacy module refreshes or
// detaches its states there.
struct AnimationClipChanged
{
    void (*changed)(AnimationClip* clip, AnimationClipStateNode& states);
};

// Delivers one crossed event, Service<const AnimationEventFire>: the event
// dispatch fills it. Without one, firing does nothing.
struct AnimationEventFire
{
    void (*fire)(AnimationEvent& event, Object* target, const void* stateInfo, const void* clipInfo);
};

class AnimationClip : public Motion
{
    VELTO_OBJECT_CLASS(AnimationClip, Motion, kClassAnimationClip, "AnimationClip", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    static constexpr int kVersion = 6;
    static constexpr uint64_t kBlobBlockSize = 4096;

    AnimationClip(MemoryLabel label, ObjectCreationMode mode);
    ~AnimationClip() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override {}
    void SetName(const char* name) override;

    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    Vector3f GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    bool IsLegacy() const override { return m_Legacy; }
    // The clips this motion plays: itself.
    std::vector<InstanceID> GetAnimationClips() const { return {GetInstanceID()}; }

    // The clip blob; null without one (or with a stored size of 0).
    kinetra::ClipMuscleConstant* GetRuntimeAsset() const;
    // Replaces the blob by one allocated from GetBlobAllocator(); size is
    // its byte size (what "m_MuscleClipSize" stores).
    void SetRuntimeAsset(kinetra::ClipMuscleConstant* blob, uint32_t size);
    kinetra::memory::ChainedAllocator& GetBlobAllocator() { return m_ClipAllocator; }

    // The time range of the curves and events (cached; (0, 1) when empty).
    std::pair<float, float> GetRange();
    // The blob's length for a non-legacy clip with a blob, else the stop of
    // the range.
    float GetLength();

    // Fires the events crossed going from one time to the other (reverse:
    // playing backwards); a from above to (below when reverse) wrapped.
    void FireAnimationEvents(Object* target, const void* stateInfo, const void* clipInfo, bool reverse, float from,
                             float to);

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& out);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in);

    AnimationClipStateNode& GetStateList() { return m_States; }

    // The authored data; after changing it call ClearRange.
    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<Vector3Curve>& GetPositionCurves() { return m_PositionCurves; }
    std::vector<Vector3Curve>& GetScaleCurves() { return m_ScaleCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    std::vector<PPtrCurve>& GetPPtrCurves() { return m_PPtrCurves; }
    std::vector<AnimationEvent>& GetEvents() { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    // Forgets what the clip derived from its curves (the range, the curve
    // hashes).
    void ClearRange();
    // The legacy binder's hash of each authored curve (rotation, position,
    // scale, then float curves), filled by the binder, emptied by ClearRange.
    std::vector<uint32_t>& GetCurveHashCache() { return m_CurveHashes; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    uint32_t GetRuntimeAssetSize() const { return m_MuscleClipSize; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    template <class TransferFunction> void TransferRotationCurves(TransferFunction& transfer);
    // Older layouts: generic bindings derived from the blob's own binding.
    void AddBindingsFromBlob();
    void RenameMotionCurves();

    kinetra::memory::ChainedAllocator m_ClipAllocator{kBlobBlockSize};
    AnimationClipStateNode m_States;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    bool m_Legacy = false;
    kinetra::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    std::vector<uint32_t> m_CurveHashes;
    AABB m_Bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};
