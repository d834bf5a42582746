#pragma once
// SkinnedMeshRenderer: the renderer of meshes deformed before drawing, by up
// to four weighted bones per vertex and by blend shapes. Vertices are skinned
// into the space of the root bone without its scale. Main thread; the skin
// jobs it queues read only their own records (and, for bones that are nodes
// of an animator's pose, the node index array, which waits for them).
#include "core/threads/JobQueue.h"
#include "Runtime/meshes/KeptPPtr.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/DependentList.h"

#include <vector>

// What a skinned renderer asks of the animation module about the animator
// that drives its bones, stored with Service<IAnimatorSkinning>::Set when the
// module starts; null without it. Main thread.
class IAnimatorSkinning
{
public:
    // The skeleton node of each bone path hash on the animator's avatar:
    // false when the animator drives real transforms, has no avatar skeleton,
    // or a hash is missing (outIndices up to it are filled, the missing one
    // is 0xFFFF; that case logs an error).
    virtual bool GetBoneIndices(Velto::Component& animator, const uint32_t* boneHashes, int count,
                                uint16_t* outIndices) = 0;
    // The fence of the animator's evaluation job: work that reads its pose
    // waits on it, and stores its own fence here so the next evaluation waits
    // for that work. Null for an object that is not an animator.
    virtual JobSyncPoint* GetAnimatorJobFence(Velto::Component& animator) = 0;

protected:
    ~IAnimatorSkinning() = default;
};

class Mesh;
class VertexBuffer;
struct GPUSkinPoseBuffer;
struct SkinMeshInfo;

class SkinnedMeshRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, kClassSkinnedMeshRenderer, "SkinnedMeshRenderer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void OnBeforeDestroy() override;
    // The skinned output and pose buffers back to the current device; made
    // again on the next skin.
    void ReleaseDeviceBuffers();
    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;

    void HandleBecameVisible();
    void HandleBecameInvisible();

    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Transform* GetRootBone() const;
    void SetRootBone(Transform* root);
    void SetBones(const std::vector<Transform*>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBlendShapeWeight(uint32_t index, float weight);
    float GetBlendShapeWeight(uint32_t index) const;
    int GetActiveBlendShapeCount() const;
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    int GetBonesPerVertex() const;
    void SetUpdateWhenOffscreen(bool update) { m_UpdateWhenOffscreen = update; }
    const AABB& GetSkinnedAABB() const { return m_AABB; }
    void SetGPUSkinningAllowed(bool allowed) { m_GPUSkinningAllowed = allowed; }

    void UpdateCachedMesh();
    void ForgetMesh();
    // World matrices of the bones: the bone transforms, or, for bones that
    // are nodes of an animator's pose, that pose placed at the root bone
    // (the space the skinned vertices are drawn in).
    bool CalculateBoneWorldMatrices(Matrix4x4f* out, int count);
    bool CalculateBoundsFromBones(const Matrix4x4f* matrices, int count, MinMaxAABB& box) const;
    bool CalculateRootSpaceBounds(MinMaxAABB& box);
    bool CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count);

    // The skinning pass.
    SkinMeshInfo* PrepareSkin(int flags);
    void QueueSkin(SkinMeshInfo* info);
    void FinishPendingSkin();
    bool SkinNow();
    bool CanUseGPUSkinning() const;
    VertexBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedBuffer; }
    // The CPU result of the last skin (the bytes uploaded into the skinned
    // vertex buffer), for checks and cloth.
    const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
    static size_t GetVisibleSkinCount();
    // The cloth hand-over: skins into the renderer's array at once and gives
    // the result to the cloth; the cloth's pass does the same on jobs.
    void SkinForCloth();
    void HandOverToCloth(const SkinMeshInfo& info, bool immediate);
    // After the cloth simulated: its vertices (written back into the array)
    // go into the skinned vertex buffer, its world bounds into the bounds.
    void UpdateBoundsFromCloth(const AABB& clothWorldBounds);
    // The cloth that simulates this renderer's mesh, or null; its owner sets
    // and clears it.
    Object* GetCloth() const { return m_Cloth; }
    void SetCloth(Object* cloth) { m_Cloth = cloth; }

    // For the registration walk, which visits renderers in its own order:
    // the lines the chain hints below sit on (of a renderer whose kind is not
    // read yet), and, a step later, the root bone and its fathers as its last
    // pose read found them. Hints only: a renderer of another kind or a
    // chain changed since costs a wasted prefetch.
    static void PrefetchRootChainHints(const Renderer* renderer);
    void PrefetchRootChain() const;

    static void InitializeClass();
    static void CleanupClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    struct SkinNode
    {
        SkinNode* prev = nullptr;
        SkinNode* next = nullptr;
        SkinnedMeshRenderer* owner = nullptr;
    };
    static SkinNode& GetVisibleSkinList();

private:
    // What the bounds refresh reads of the root bone; a renderer that polls
    // its root bone each frame refreshes only when this differs.
    struct RootPose
    {
        Transform* root = nullptr;
        Matrix4x4f full = Matrix4x4f(Matrix4x4f::IdentityTag{});
        Vector3f position = Vector3f(0, 0, 0);
        Quaternionf rotation = Quaternionf::identity();
        int transformType = 0;
        int bonesPerVertex = 0;
    };
    void ReadRootPose(RootPose& pose);
    // Reads the root's pose into m_ReadPose, which the refresh of the same
    // registration then uses instead of reading it again.
    bool RootPoseChanged();
    // Bounds of the bones' own bounds where the bones stand now; false
    // when the mesh or its bones give none.
    bool UpdateBoundsFromBones(const Matrix4x4f& rootRT);
    void UpdateVisibleSkinList(bool active);
    // Bones that are nodes of the pose of an animator above, one without
    // transform hierarchy: mapped once per mesh, root bone and animator
    // through the animation module, and their skin matrices computed by its
    // skinning job after the animator's evaluation.
    bool BindToAnimatorPose();
    void ClearAnimatorBinding();
    static void OnAnimatorEvent(void* userData, Object* sender, int eventCode);
    bool QueueSkinMatrixJob(SkinMeshInfo& info, int boneCount);
    // The bones' poses relative to the root node, computed at once on this
    // thread after the animator's evaluation.
    bool CalculatePoseMatrices(Matrix4x4f* out, int count);

    JobSyncPoint m_SkinPoseFence;
    JobSyncPoint m_PendingSkin;
    bool m_PendingUpload = false;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    // The root bone and the bones are read several times a frame.
    dynamic_array<KeptPPtr<Transform>> m_KeptBones;
    PPtr<Transform> m_RootBone;
    mutable KeptPPtr<Transform> m_KeptRootBone;
    int m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_VisibleForSkinning = false;
    bool m_NeedsSkinAtDraw = false;
    bool m_GPUSkinningAllowed = true;
    VertexBuffer* m_SkinnedBuffer = nullptr;
    uint32_t m_SkinnedBufferSize = 0;
    int m_SkinnedBufferMode = 0;
    dynamic_array<uint8_t> m_SkinnedVertices;
    Object* m_Cloth = nullptr;
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    DependentLink m_MeshNode;
    SkinNode m_SkinNode;
    InstanceID m_AnimatorID = 0;
    dynamic_array<uint16_t> m_SkeletonIndices;
    uint16_t m_SkeletonRootIndex = 0;
    bool m_AnimatorBindingTried = false;
    RootPose m_SeenPose;
    bool m_SeenPoseValid = false;
    RootPose m_ReadPose;
    bool m_ReadPoseValid = false;
    // The root bone and its fathers at the last pose read, for prefetching.
    static constexpr int kRootChainHints = 6;
    const Transform* m_RootChainHints[kRootChainHints] = {};
};

// Deforms every visible skinned renderer for this frame: with forRendering,
// those without a cloth, into their device buffers; without, those that
// drive a cloth, into their arrays, handing each result to its cloth. The
// renderers skinned are put into outList when given.
void UpdateAllSkinnedMeshes(bool forRendering = true, std::vector<SkinnedMeshRenderer*>* outList = nullptr);
// The world bounds of a cloth object; false when it has none.
using ClothWorldBoundsFunction = bool (*)(Object& cloth, AABB& outWorldBounds);
void UpdateBoundsFromCloth(const std::vector<SkinnedMeshRenderer*>& renderers, ClothWorldBoundsFunction bounds);
// The quality level's bone count (1, 2 or 4), provided by the camera module
// (Service<const QualityBlendWeightsSource>).
struct QualityBlendWeightsSource
{
    int (*blendWeights)();
};
// The player-loop hook.
void SkinnedMeshesHook();
