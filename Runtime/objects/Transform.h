#pragma once
// The transform hierarchy: local rotation, position and scale relative to the
// father, the ordered children, and every world-space answer. Changes are
// pushed (setters notify and invalidate the subtree's cached matrices); world
// matrices are rebuilt lazily for the invalid part of the chain only.
#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/TransformScaleKind.h"

#include <cstdint>
#include <string>


// Change bits carried by SendTransformChanged and "OnTransformChanged".
enum TransformChangeMask : int
{
    kPositionChanged = 0x1,
    kRotationChanged = 0x2,
    kScaleChanged = 0x8,
    kParentChanged = 0x20,
    kChangedByEngine = 0x40,
    kSiblingOrderChanged = 0x80,
    kInheritedChange = 0x100,
};

// Flags of Transform::SetParent.
enum SetParentFlags : int
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
    kSilentParentChange = 8,
};

class Transform : public Velto::Component
{
    VELTO_OBJECT_CLASS(Transform, Velto::Component, kClassTransform, "Transform", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef dynamic_array<Transform*> TransformList;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Reset sets what the constructor set, and tells no game object.
    bool IsResetNoOpWhenFresh() const override { return GetClassID() == kClassTransform; }
    int GetMessageInterest() const override;
    void SetMessageInterest(int mask) override;

    // After the component part: rotation, position, scale (each meta flags
    // 0x800), then, unless cloning (kPerformUnloadDependencyTracking), children (0x10041) and father
    // (0x10001). Any read reclassifies the scale.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
        transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
        transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
        if (!(transfer.GetFlags() & kPerformUnloadDependencyTracking))
        {
            Velto::GameObject::NoteHierarchyEdit();
            transfer.TransferPPtrArray(m_Children, "m_Children", 0x10041);
            transfer.TransferPPtr(m_Father, "m_Father", 0x10001);
        }
        if (transfer.IsReading())
            UpdateScaleKind();
    }

    // Local values (exact comparison: an equal value does nothing).
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void CopyLocalValues(const Transform& source);

    // World values, walking the father chain.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionRotationAndScaleKind(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Matrix3x3f GetWorldMatrix3x3() const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Vector3f GetLossyScale() const;
    int GetLocalToWorldMatrix(Matrix4x4f& out) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int GetWorldScaleMatrix(Matrix4x4f& out) const;

    // World setters.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationSafe(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionSilently(const Vector3f& position);
    void SetRotationSilently(const Quaternionf& rotation);
    void SetWorldPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalScaleFromWorldMatrix3x3(const Matrix3x3f& worldMatrix);

    // Deferred setters: record pending bits, notify once with SendPendingChanges.
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    void SendPendingChanges();
    // Store without comparing and record the pending bit: for writers that
    // set every animated value each frame.
    void StoreLocalPositionDeferred(const Vector3f& position);
    void StoreLocalRotationDeferred(const Quaternionf& rotation);
    void StoreLocalScaleDeferred(const Vector3f& scale);
    int GetPendingChanges() const { return m_PendingChanges; }

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    TransformList& GetChildrenInternal()
    {
        Velto::GameObject::NoteHierarchyEdit();
        return m_Children;
    }
    // Whether following the fathers from here comes back to this transform.
    bool IsInFatherCycle() const;
    void SetFatherInternal(Transform* father)
    {
        Velto::GameObject::NoteHierarchyEdit();
        m_Father = father;
    }
    bool SetParent(Transform* newFather, int flags);
    void RemoveFromParent(bool notify);
    // Leaves the hierarchy without notifying anyone: the father forgets this
    // transform and its children become roots.
    void UnlinkFromHierarchy();
    void SetSiblingIndex(int index, bool notify);
    int GetSiblingIndex() const;
    int FindChildEntry(const Transform* child) const;
    void RemoveChildEntry(const Transform* child);
    bool IsChildOf(const Transform& other) const;
    int GetDepth() const;
    Transform* GetRoot();
    Transform* FindRelative(const char* path, bool onlyActive);
    EngineString GetRelativePath(const Transform* ancestor) const;

    void SendTransformChanged(int mask);
    // The number of the change walk this thread is sending: new for each
    // walk, the outer one's again once a nested walk ends, 0 outside any.
    // Receivers of one walk can tell from it that they heard the same move.
    static uint32_t GetChangeWalk();
    // Whether the list a change walk from here would go over is current
    // (walks over an unchanged hierarchy skip the game objects' lists).
    bool HasCurrentFlatWalk() const;
    // For loops that move many hierarchies one after another: asks for what
    // a move and its change walk from here read first, in stages called one
    // after another with time between: 0 this transform, 1 (this in the
    // cache) the walk's list, 2 (that in the cache too) the list's entries.
    void PrefetchChangeWalk(int stage) const;
    void SendMessageToHierarchy(const EngineMessage& message, MessageData& data);
    void SendBeforeParentChanged();
    void InvalidateCachedMatrices();

    void UpdateScaleKind();
    int GetLocalScaleKind() const { return m_LocalScaleKind; }
    bool GetNotifyChanged() const { return m_NotifyChanged; }
    void SetNotifyChanged(bool notify) { m_NotifyChanged = notify; }
    bool IsCacheValid() const { return m_CacheValid; }

    static int ClassifyScale(const Vector3f& scale);
    // The chain kind of a transform whose parent chain has kind parentKind.
    static int CombineScaleKind(int parentKind, int localKind);

protected:
    Matrix4x4f ComputeLocalMatrix() const;
    int GetLocalToWorldMatrixRecursive(Matrix4x4f& out) const;

    // The walks down from root: each enters only a child that is not null,
    // names this transform as its father and is not root, so damaged links
    // can neither crash a walk nor make it go round for ever.
    Transform* WalkableChild(size_t index, const Transform* root) const;
    void SendTransformChangedBelow(const Transform* root, int mask);
    void PrefetchChildren() const;
    void PrefetchChildVisits() const;
    void SendMessageBelow(const Transform* root, const EngineMessage& message, MessageData& data);
    // A change walk from here over a flat list of what it reaches (the
    // transforms in walk order and the components that take the message),
    // kept while no hierarchy edit happens; false when the list cannot serve.
    struct FlatWalk;
    bool SendTransformChangedFlat(int mask);
    void RunFlatWalk(FlatWalk& flat, int mask);
    void FinishFlatWalkTheOldWay(const FlatWalk& flat, size_t node, const int* masks, int d, MessageData& data,
                                 int nextComponent);
    void ReleaseFlatWalk();
    void InvalidateBelow(const Transform* root);
    void SendPendingChangesBelow(const Transform* root);

    // What a load reads and checks (the local values and the links) comes
    // first, on as few cache lines as it can; the cached matrix, which a
    // load never reads, last.
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    bool m_NotifyChanged;
    uint8_t m_PendingChanges;
    uint8_t m_LocalScaleKind;
    mutable uint8_t m_CachedScaleKind;
    mutable bool m_CacheValid;
    TransformList m_Children;
    Transform* m_Father;
    FlatWalk* m_FlatWalk;
    mutable Matrix4x4f m_CachedLocalToWorld;

    friend void MergeTransformInto(Transform& source, Transform& target, bool copyValues);
};

// Moves source's father link and children (and, with copyValues, its local
// values) onto target; used when a game object ends up with two transforms.
void MergeTransformInto(Transform& source, Transform& target, bool copyValues);

// The scripts' global find by path over the active game objects.
Transform* FindGameObjectByPath(const char* path);
