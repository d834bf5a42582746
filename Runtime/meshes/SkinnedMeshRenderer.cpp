/*
 * Draws a mesh deformed by bones and blend shapes, and keeps its bounds in step with the bones.
 * Visible renderers sit in one shared list; UpdateAllSkinnedMeshes walks it, PrepareSkin builds a
 * record for each, and QueueSkin hands the record to the device or to a job whose output Render
 * uploads through FinishPendingSkin before drawing. Bone matrices come from the bone transforms
 * or, when the renderer has none, from the pose of an animator above it. Renderers that drive a
 * cloth are skinned in a separate pass, and their result goes to the physics service.
 */
#include "Runtime/meshes/SkinnedMeshRenderer.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Quaternion.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/CRC32.h"
#include "core/utility/Prefetch.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(SkinnedMeshRenderer)

namespace
{
enum PrepareSkinFlags
{
    // Leaves the skinned vertex buffer unallocated and unchanged, for callers that need just the
    // vertices in memory.
    kSkinKeepBuffer = 1,
    kSkinIntoArray = 2,
    // A permission, not an order: PrepareSkin still falls back to the CPU for active blend shapes,
    // extra channels in the first stream or a missing pose buffer.
    kSkinAllowGPU = 8,
};

// The list is a ring closed by its head, so an empty list is a head that points at itself. The
// links start as null and are closed on first use.
void EnsureHead(SkinnedMeshRenderer::SkinNode& head)
{
    if (head.next == nullptr)
        head.next = head.prev = &head;
}

void BecameVisibleHandler(Object* receiver, int, MessageData*)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->HandleBecameVisible();
}

void BecameInvisibleHandler(Object* receiver, int, MessageData*)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->HandleBecameInvisible();
}

void MeshDeletedHandler(Object* receiver, int, MessageData*)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->ForgetMesh();
}

void MeshModifiedHandler(Object*, int, MessageData*) {}

Matrix4x4f TranslationRotation(const Vector3f& p, const Quaternionf& q)
{
    Matrix4x4f m;
    m.MakeTranslationRotation(p, q);
    return m;
}

// Where a skinned renderer's chain hints lie from its Renderer base (the
// same for every one), noted by the first one made.
ptrdiff_t gRootChainHintsOffset = -1;

// The centre moves as a point; the extent goes through the absolute values of the matrix, which
// gives the axis-aligned box around the turned one. Extent (1, 2, 3) turned 90 degrees about z
// becomes (2, 1, 3).
AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    Vector3f extent;
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m.Get(r, 0)) * box.m_Extent.x + std::fabs(m.Get(r, 1)) * box.m_Extent.y +
                    std::fabs(m.Get(r, 2)) * box.m_Extent.z;
    return AABB(m.MultiplyPoint3(box.m_Center), extent);
}
} // namespace

// The links run through each renderer's m_SkinNode, and a null next there means that the renderer
// is not in the list.
SkinnedMeshRenderer::SkinNode& SkinnedMeshRenderer::GetVisibleSkinList()
{
    static SkinNode head;
    EnsureHead(head);
    return head;
}

size_t SkinnedMeshRenderer::GetVisibleSkinCount()
{
    SkinNode& head = GetVisibleSkinList();
    size_t n = 0;
    for (SkinNode* p = head.next; p != &head; p = p->next)
        ++n;
    return n;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(kMemDynamicArray), m_BlendShapeWeights(label),
      m_SkinnedVertices(kMemDynamicArray), m_MeshNode(this)
{
    m_SkinNode.owner = this;
    // Measured on a live object because the offset is later added to a bare Renderer pointer.
    if (gRootChainHintsOffset < 0)
        gRootChainHintsOffset = reinterpret_cast<const char*>(&m_RootChainHints[0]) -
                                reinterpret_cast<const char*>(static_cast<const Renderer*>(this));
}

// Both waits protect arrays that die with this object: the deform job writes m_SkinnedVertices,
// and the skin-matrix job reads m_SkeletonIndices.
SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    FinishPendingSkin();
    if (!m_SkinPoseFence.IsEmpty())
        if (WorkerJobQueue* queue = GetWorkerJobQueue())
            queue->WaitForJobSyncPoint(m_SkinPoseFence);
    velto::intrusive_list::Unlink(m_SkinNode);
}

void SkinnedMeshRenderer::InitializeClass()
{
    // Data stored under m_LodMesh is read into the field that Transfer calls m_Mesh.
    RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterMessageHandler(kClassSkinnedMeshRenderer, kOnBecameVisible, &BecameVisibleHandler,
                           kOnBecameVisible.parameterType);
    RegisterMessageHandler(kClassSkinnedMeshRenderer, kOnBecameInvisible, &BecameInvisibleHandler,
                           kOnBecameInvisible.parameterType);
    RegisterMessageHandler(kClassSkinnedMeshRenderer, kOnDidModifyMeshDelete, &MeshDeletedHandler,
                           kOnDidModifyMeshDelete.parameterType);
    RegisterMessageHandler(kClassSkinnedMeshRenderer, kOnDidModifyMesh, &MeshModifiedHandler,
                           kOnDidModifyMesh.parameterType);
}

void SkinnedMeshRenderer::CleanupClass()
{
    SkinNode& head = GetVisibleSkinList();
    // Unlinking the first node moves head.next on, so the loop ends at an empty ring. The
    // renderers themselves are not destroyed.
    while (head.next != &head)
        velto::intrusive_list::Unlink(*head.next);
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Get();
}

// The reference alone changes nothing that is drawn; UpdateCachedMesh carries the change to the
// cached pointer, the bounds and the animator binding.
void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

// The cached pointer is raw and must not outlive the mesh. Render and PrepareSkin return early
// while it is null, and a channel count of zero makes the stored weights read as 0 without erasing
// them.
void SkinnedMeshRenderer::ForgetMesh()
{
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone = PPtr<Transform>(root);
    ClearAnimatorBinding();
}

// Falls back to the render transform when no root bone is set or the one set no longer resolves.
// Callers still test the result for null.
Transform* SkinnedMeshRenderer::GetRootBone() const
{
    if (!m_RootBone.IsNull())
        if (Transform* root = m_KeptRootBone.Resolve(m_RootBone))
            return root;
    return GetRenderTransform();
}

// The order matters: bone i is paired with bind pose i of the mesh in CalculateSkinMatrices.
void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones)
{
    m_Bones.clear();
    for (Transform* t : bones)
        m_Bones.push_back(PPtr<Transform>(t));
    // The stored box was made from the former bones.
    m_DirtyAABB = true;
    BoundsChanged();
}

// Brings everything derived from the mesh reference up to date. When the mesh is unchanged, the
// channel count alone is read again.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        BoundsChanged();
        m_TransformDirty = true;
        m_DirtyAABB = true;
        // The node can be in one user list at a time, so it leaves the former mesh's list before
        // it joins the new one.
        m_MeshNode.Clear();
        if (mesh != nullptr)
            mesh->GetUserList().AddLink(m_MeshNode);
        // The skeleton indices were looked up from the former mesh's bone name hashes.
        ClearAnimatorBinding();
        if (m_Cloth != nullptr)
            SkinForCloth();
    }
    m_BlendShapeChannelCount = m_CachedMesh ? static_cast<int>(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float weight)
{
    if (index < uint32_t(m_BlendShapeChannelCount))
    {
        // The first weight set sizes the array for the whole mesh: index 2 of 5 channels on an
        // empty array gives five weights, four of them 0.
        if (index >= m_BlendShapeWeights.size())
            m_BlendShapeWeights.resize_initialized(size_t(m_BlendShapeChannelCount), 0.0f);
        m_BlendShapeWeights[index] = weight;
        return;
    }
    char message[160];
    std::snprintf(message, sizeof(message), "Array index (%d) is out of bounds (size=%d)", static_cast<int>(index),
                  static_cast<int>(m_BlendShapeWeights.size()));
    ErrorString(static_cast<const char*>(message));
}

// The array can be longer than the mesh has channels, after a change of mesh, or shorter, before a
// weight is set. Outside either limit the weight reads as 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    const size_t limit = std::min<size_t>(m_BlendShapeWeights.size(), size_t(m_BlendShapeChannelCount));
    return index < limit ? m_BlendShapeWeights[index] : 0.0f;
}

// Answers the last active index plus one, not the number of active channels: weights 0, 30, 0, 10,
// 0 give 4. Idle channels in between are copied along and skipped in ApplyBlendShapes.
int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    const int limit = std::min<int>(int(m_BlendShapeWeights.size()), m_BlendShapeChannelCount);
    for (int i = limit - 1; i >= 0; --i)
        if (m_BlendShapeWeights[size_t(i)] > 0.0001f)
            return i + 1;
    return 0;
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // Any other value is itself the number of bones per vertex.
    if (m_Quality != 0)
        return m_Quality;
    // Quality 0 follows the current quality level; four bones without one.
    const QualityBlendWeightsSource* quality = Service<const QualityBlendWeightsSource>::Get();
    return quality != nullptr ? quality->blendWeights() : 4;
}

// Fills out with one world matrix per bone, from the animator's pose when the renderer has no
// bones of its own and from the transforms otherwise. False means that there is no usable source,
// and the contents of out must then not be used.
bool SkinnedMeshRenderer::CalculateBoneWorldMatrices(Matrix4x4f* out, int count)
{
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindPose().empty())
    {
        if (!CalculatePoseMatrices(out, count))
            return false;
        // Relative to the root node, which stands where the root bone does:
        // the renderer is drawn with the root bone's position and rotation.
        Vector3f p(0, 0, 0);
        Quaternionf q = Quaternionf::identity();
        if (Transform* root = GetRootBone())
            root->GetPositionAndRotation(p, q);
        const Matrix4x4f placed = TranslationRotation(p, q);
        for (int i = 0; i < count; ++i)
            out[i] = placed * out[i];
        return true;
    }
    // A mesh with 20 bind poses on a renderer with 10 bones stops here.
    if (count <= 0 || size_t(count) > m_Bones.size())
        return false;
    if (m_KeptBones.size() != m_Bones.size())
        m_KeptBones.resize_initialized(m_Bones.size(), KeptPPtr<Transform>());
    // Read once before the loop, so the bones are all resolved against the same count.
    const uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_KeptBones[size_t(i)].Resolve(m_Bones[size_t(i)], removals))
        {
            bone->GetLocalToWorldMatrix(out[i]);
            // One bone that resolves is enough for success; missing ones get the identity matrix.
            // If none resolves, the result is false.
            any = true;
        }
        else
            out[i] = Matrix4x4f(Matrix4x4f::IdentityTag{});
    }
    return any;
}

// Grows the box by every bone's own box, moved by that bone's matrix, so the result lies in
// whatever space the matrices lead to. True does not promise a filled box, which is why callers
// also ask IsValid.
bool SkinnedMeshRenderer::CalculateBoundsFromBones(const Matrix4x4f* matrices, int count, MinMaxAABB& box) const
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->ValidateBoneIndices(count))
        return false;
    const dynamic_array<BoneBounds>& bounds = m_CachedMesh->GetCachedBonesBounds();
    if (bounds.size() < size_t(count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const BoneBounds& b = bounds[size_t(i)];
        // Skips a bone whose box is inverted or holds NaN, which would spoil the whole box.
        if (!(b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z))
            continue;
        const AABB t = TransformAABB(AABB((b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f), matrices[i]);
        box.Encapsulate(t.GetMin());
        box.Encapsulate(t.GetMax());
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateRootSpaceBounds(MinMaxAABB& box)
{
    const int n = m_CachedMesh ? static_cast<int>(m_CachedMesh->GetBindPose().size()) : 0;
    if (n == 0)
        return false;
    std::vector<Matrix4x4f> matrices(static_cast<size_t>(n));
    if (!CalculateBoneWorldMatrices(matrices.data(), n))
        return false;
    // Includes the root's scale, so the box lies in the root's full local space.
    // UpdateTransformInfo relies on that when it maps m_AABB with the full matrix.
    const Matrix4x4f w = GetRootBone() ? GetRootBone()->GetWorldToLocalMatrix() : Matrix4x4f(Matrix4x4f::IdentityTag{});
    for (Matrix4x4f& m : matrices)
        m = w * m;
    return CalculateBoundsFromBones(matrices.data(), n, box);
}

// Read from right to left: the bind pose takes a vertex from mesh space to the bone, the bone's
// matrix to the world, and root into the frame the mesh is drawn in. Needs a cached mesh.
bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count)
{
    if (!CalculateBoneWorldMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& poses = m_CachedMesh->GetBindPose();
    // Bones beyond the last bind pose are used without one.
    for (int i = 0; i < count; ++i)
        out[i] = size_t(i) < poses.size() ? root * out[i] * poses[size_t(i)] : root * out[i];
    return true;
}

// Gathers in one place what UpdateTransformInfo derives the matrix and the bounds from, so that
// RootPoseChanged can compare it with the previous reading.
void SkinnedMeshRenderer::ReadRootPose(RootPose& pose)
{
    pose.root = GetRootBone();
    pose.full = Matrix4x4f(Matrix4x4f::IdentityTag{});
    pose.position = Vector3f(0, 0, 0);
    pose.rotation = Quaternionf::identity();
    pose.transformType = 0;
    if (pose.root != nullptr)
    {
        pose.transformType = pose.root->GetLocalToWorldMatrix(pose.full);
        pose.root->GetPositionAndRotation(pose.position, pose.rotation);
    }
    pose.bonesPerVertex = GetBonesPerVertex();
    // The chain was just walked twice: noting it costs no misses.
    const Transform* t = pose.root;
    // Stores the root and its parents upwards, and null once the chain has ended.
    // PrefetchRootChain passes these pointers to PrefetchLines alone.
    for (const Transform*& hint : m_RootChainHints)
    {
        hint = t;
        t = t != nullptr ? t->GetParent() : nullptr;
    }
}

// The hints are located by adding the offset, so the object itself is not read. The renderer must
// be a skinned one; until the first of those exists there is no offset and nothing happens.
void SkinnedMeshRenderer::PrefetchRootChainHints(const Renderer* renderer)
{
    if (gRootChainHintsOffset < 0)
        return;
    const char* hints = reinterpret_cast<const char*>(renderer) + gRootChainHintsOffset;
    __builtin_prefetch(hints);
    // The array may straddle a cache line, so its last byte is asked for as well.
    __builtin_prefetch(hints + sizeof(m_RootChainHints) - 1);
}

void SkinnedMeshRenderer::PrefetchRootChain() const
{
    for (const Transform* t : m_RootChainHints)
        if (t != nullptr)
            PrefetchLines(t, sizeof(Transform));
}

bool SkinnedMeshRenderer::RootPoseChanged()
{
    // With no earlier pose to compare, or a box still to be computed, a refresh is due whatever
    // the root did.
    if (!m_SeenPoseValid || m_DirtyAABB)
        return true;
    // The reading goes into m_ReadPose, where UpdateTransformInfo picks it up instead of walking
    // the parents again.
    RootPose& now = m_ReadPose;
    ReadRootPose(now);
    m_ReadPoseValid = true;
    const RootPose& seen = m_SeenPose;
    // Bitwise: any change of the values the refresh reads refreshes.
    return now.root != seen.root || now.transformType != seen.transformType ||
           now.bonesPerVertex != seen.bonesPerVertex || std::memcmp(&now.full, &seen.full, sizeof(now.full)) != 0 ||
           std::memcmp(&now.position, &seen.position, sizeof(now.position)) != 0 ||
           std::memcmp(&now.rotation, &seen.rotation, sizeof(now.rotation)) != 0;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    if (m_ReadPoseValid)
        m_SeenPose = m_ReadPose;
    else
        ReadRootPose(m_SeenPose);
    // The pose serves one refresh; a later one has to read the root anew.
    m_ReadPoseValid = false;
    m_SeenPoseValid = true;
    const int t = m_SeenPose.transformType;
    const Matrix4x4f& full = m_SeenPose.full;
    // The root's frame without its scale, which is also the frame that skinned vertices are
    // written in.
    const Matrix4x4f rootRT = TranslationRotation(m_SeenPose.position, m_SeenPose.rotation);
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetSkin().empty();
    // Skin matrices carry the scale into the vertices already, so drawing with the full matrix
    // would apply it twice. A mesh without skin is drawn with the full matrix, unless a cloth
    // simulates it in the unscaled frame.
    if (skinned || t == 0 || m_Cloth != nullptr)
    {
        m_WorldMatrix = rootRT;
        m_TransformType = t & kOddNegativeScaleTransform;
    }
    else
    {
        m_WorldMatrix = full;
        m_TransformType = ClassifyMatrixScale(full, 0.00001f);
    }
    // Applies to both branches above: the flag depends on the number of bones per vertex, not on
    // whether the mesh has skin.
    if (m_SeenPose.bonesPerVertex != 1)
        m_TransformType |= kNonUniformScaleTransform;
    // On success m_AABB and its dirty flag stay untouched, as the box is made from the bones at
    // every refresh. On failure the stored box is used below.
    if (m_UpdateWhenOffscreen && skinned && m_CachedMesh != nullptr && UpdateBoundsFromBones(rootRT))
        return;
    // When no box can be made, the flag stays set and the next refresh tries again. The zero box
    // stands in until then.
    if (m_DirtyAABB)
    {
        MinMaxAABB box;
        if (!skinned && m_CachedMesh != nullptr)
        {
            m_AABB = m_CachedMesh->GetLocalAABB();
            m_DirtyAABB = false;
        }
        else if (CalculateRootSpaceBounds(box) && box.IsValid())
        {
            m_AABB = box.ToAABB();
            m_DirtyAABB = false;
        }
        else
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
    // m_AABB lies in the root's full space, while m_LocalAABB belongs to the frame without scale.
    // The product of the inverse and the full matrix leaves the difference: a root scaled by 2
    // turns an extent of 1 into 2. With type 0 the two frames are taken as one.
    if (t != 0)
    {
        Matrix4x4f inverseRootRT;
        Matrix4x4f::InvertAffine(rootRT, inverseRootRT);
        m_WorldAABB = TransformAABB(m_AABB, full);
        m_LocalAABB = TransformAABB(m_AABB, inverseRootRT * full);
    }
    else
    {
        m_LocalAABB = m_AABB;
        m_WorldAABB = TransformAABB(m_AABB, rootRT);
    }
}

// The matrices are left in world space, so the box comes out as world bounds and is then brought
// back into the root's unscaled frame. Neither member changes when it answers false.
bool SkinnedMeshRenderer::UpdateBoundsFromBones(const Matrix4x4f& rootRT)
{
    const int n = static_cast<int>(m_CachedMesh->GetBindPose().size());
    std::vector<Matrix4x4f> matrices(size_t(std::max(n, 1)));
    MinMaxAABB box;
    if (n <= 0 || !CalculateBoneWorldMatrices(matrices.data(), n) || !CalculateBoundsFromBones(matrices.data(), n, box) ||
        !box.IsValid())
        return false;
    Matrix4x4f inverseRootRT;
    Matrix4x4f::InvertAffine(rootRT, inverseRootRT);
    m_WorldAABB = box.ToAABB();
    m_LocalAABB = TransformAABB(m_WorldAABB, inverseRootRT);
    return true;
}

// Compares what should be with what is, so repeated calls with the same state change nothing.
// Inserting before the head appends at the end of the ring.
void SkinnedMeshRenderer::UpdateVisibleSkinList(bool active)
{
    const bool wanted = m_VisibleForSkinning && m_Enabled && active;
    const bool linked = m_SkinNode.next != nullptr;
    if (wanted && !linked)
        velto::intrusive_list::InsertBefore(m_SkinNode, GetVisibleSkinList());
    else if (!wanted && linked)
        velto::intrusive_list::Unlink(m_SkinNode);
}

void SkinnedMeshRenderer::HandleBecameVisible()
{
    m_VisibleForSkinning = true;
    // Movement that went unnoticed while the renderer was out of view is caught up with here.
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        m_TransformDirty = true;
    Velto::GameObject* go = GetGameObjectPtr();
    UpdateVisibleSkinList(go != nullptr && go->IsActive());
    // The skinning pass may already have gone by without this renderer, so Render skins it at the
    // draw. PrepareSkin clears the flag.
    m_NeedsSkinAtDraw = true;
}

void SkinnedMeshRenderer::HandleBecameInvisible()
{
    m_VisibleForSkinning = false;
    Velto::GameObject* go = GetGameObjectPtr();
    UpdateVisibleSkinList(go != nullptr && go->IsActive());
}

void SkinnedMeshRenderer::PostLoad(int mode)
{
    // Without a device there is no pose buffer, and CanUseGPUSkinning then answers false.
    if (m_PoseBuffer == nullptr)
        if (GfxDevice* device = PeekGfxDevice())
            m_PoseBuffer = device->CreateGPUSkinPoseBuffer();
    Super::PostLoad(mode);
    // The cached mesh is not stored with the object, so it is found again from the loaded
    // reference.
    UpdateCachedMesh();
    Velto::GameObject* go = GetGameObjectPtr();
    UpdateVisibleSkinList(go != nullptr && go->IsActive());
    TransformChanged();
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    Velto::GameObject* go = GetGameObjectPtr();
    const bool active = go != nullptr && go->IsActive();
    if (m_Enabled && active && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
    {
        // The root bone and the bones move without telling this renderer:
        // it looks again every frame, and refreshes its bounds only when
        // what they were made from changed.
        QueueSceneRegistration(true);
        // A renderer that is already dirty skips the pose reading. TransformChanged has to come
        // before the base class's registration, whose refresh uses the pose just read.
        if (!m_TransformDirty && (m_UpdateWhenOffscreen || RootPoseChanged()))
            TransformChanged();
    }
    UpdateVisibleSkinList(active);
    Super::UpdateSceneRegistration();
    // The pose read above is only good for this registration's refresh.
    m_ReadPoseValid = false;
}

void SkinnedMeshRenderer::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    // Passes false outright, so the renderer leaves the list whatever its own flags say.
    UpdateVisibleSkinList(false);
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::OnBeforeDestroy()
{
    // Comes before the buffers are released: it waits for the job that writes the vertex array and
    // still uploads into the skinned buffer.
    FinishPendingSkin();
    ClearAnimatorBinding();
    m_MeshNode.Clear();
    velto::intrusive_list::Unlink(m_SkinNode);
    ReleaseDeviceBuffers();
    Super::OnBeforeDestroy();
}

void SkinnedMeshRenderer::ReleaseDeviceBuffers()
{
    if (GfxDevice* device = PeekGfxDevice())
    {
        if (m_PoseBuffer != nullptr)
            device->DeleteGPUSkinPoseBuffer(m_PoseBuffer);
        if (m_SkinnedBuffer != nullptr)
            device->DeleteVertexBuffer(m_SkinnedBuffer);
    }
    // Forgotten even when there is no device to delete them on. With size and mode at zero,
    // PrepareSkin allocates storage for the next buffer.
    m_PoseBuffer = nullptr;
    m_SkinnedBuffer = nullptr;
    m_SkinnedBufferSize = 0;
    m_SkinnedBufferMode = 0;
}

bool SkinnedMeshRenderer::CanUseGPUSkinning() const
{
    return m_PoseBuffer != nullptr && m_GPUSkinningAllowed;
}

// Collects on the main thread what the deformation needs and answers a record that the caller
// owns, or null when there is nothing to skin. QueueSkin takes the record over; other callers
// release it themselves.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags)
{
    m_NeedsSkinAtDraw = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexCount() == 0)
        return nullptr;
    const VertexData& vd = mesh->GetVertexData();
    if (vd.GetDataPtr() == nullptr || vd.GetStream(0).stride == 0)
        return nullptr;
    // One bone per bind pose; a is one past the last active blend shape.
    int b = static_cast<int>(mesh->GetBindPose().size());
    const int a = GetActiveBlendShapeCount();
    bool bones = false, blend = false, gpu = false, fromPose = false;
    if (b >= 1)
    {
        VELTO_FAIL_IF_MODE_V(!mesh->ValidateBoneIndices(b), "Bone influences do not match bones.", kLogModeError,
                             GetInstanceID(), nullptr);
        // Answers false for a renderer with its own bones, so the two matrix sources exclude each
        // other.
        fromPose = BindToAnimatorPose();
        if (!mesh->GetSkin().empty() && (fromPose || !m_Bones.empty()))
        {
            bones = true;
            blend = a > 0;
            // The device skins a first stream of exactly the skinned
            // channels; a mesh laid out before it had bones keeps its other
            // channels there too and is skinned on the CPU.
            if ((flags & kSkinAllowGPU) && a == 0 && (vd.GetStream(0).channelMask & ~kChannelMaskSkinnedStream0) == 0)
                gpu = CanUseGPUSkinning();
        }
    }
    // Blend shapes work without bones, but on the CPU.
    if (!bones)
    {
        b = 0;
        gpu = false;
        blend = a > 0;
    }
    // The block is sized from these counts, so they must be final here.
    SkinMeshInfo* info = AllocateSkinMeshInfo(b, blend ? a : 0);
    info->boneCount = b;
    info->blendShapeCount = blend ? a : 0;
    info->vertexCount = static_cast<int>(mesh->GetVertexCount());
    info->gpu = gpu;
    // A cloth simulates in the root's unscaled frame, so a mesh without
    // bones carries the root's scale into the positions it is given.
    if (!bones && m_Cloth != nullptr)
        if (Transform* root = GetRootBone())
        {
            Matrix3x3f inverseRotation;
            // The inverse rotation cancels the root's rotation and leaves its scale: a root turned
            // by 90 degrees and scaled evenly by 2 gives twice the identity.
            QuaternionToMatrix3x3(Conjugate(root->GetRotation()), inverseRotation);
            info->boneMatrices[0] = Matrix4x4f(inverseRotation * root->GetWorldRotationAndScale());
        }
    if (bones)
    {
        info->bonesPerVertex = GetBonesPerVertex();
        info->boneInfluences = mesh->GetSkinInfluences(info->bonesPerVertex);
        bool matrices = false;
        // From a pose the matrices are filled in later by a job, and the record carries its fence.
        // From transforms they are complete when the call returns.
        if (info->boneInfluences != nullptr && fromPose)
            matrices = QueueSkinMatrixJob(*info, b);
        else if (info->boneInfluences != nullptr)
        {
            Transform* root = GetRootBone();
            // Scale is left out because UpdateTransformInfo draws skinned meshes with the root's
            // position and rotation alone.
            const Matrix4x4f w =
                root ? root->GetWorldToLocalMatrixNoScale() : Matrix4x4f(Matrix4x4f::IdentityTag{});
            matrices = CalculateSkinMatrices(w, info->boneMatrices, b);
        }
        if (!matrices)
        {
            ReleaseSkinMeshInfo(info);
            return nullptr;
        }
    }
    if (blend)
    {
        // The weights are copied, so later calls of SetBlendShapeWeight do not reach a job in
        // flight; the shapes themselves are only pointed at. The active count is limited by the
        // array's size, so the copy stays inside it.
        std::memcpy(info->blendShapeWeights, m_BlendShapeWeights.data(), sizeof(float) * size_t(a));
        info->blendShapes = &mesh->GetBlendShapeData();
    }
    const StreamInfo& stream = vd.GetStream(0);
    info->source = vd.GetDataPtr() + stream.offset;
    // The result keeps the mesh's own layout, which lets Render put it in the place of the first
    // stream.
    info->inStride = info->outStride = stream.stride;
    const uint32_t size = uint32_t(stream.stride) * mesh->GetVertexCount();
    if (!(flags & kSkinKeepBuffer))
    {
        GfxDevice& device = GetGfxDevice();
        const int mode = gpu ? 3 : 1;
        if (m_SkinnedBuffer == nullptr)
            m_SkinnedBuffer = device.CreateVertexBuffer();
        // Storage is set up again when the size changes or when skinning moves between device and
        // CPU. No data is given here; it comes from SkinOnGPU or from FinishPendingSkin.
        if (m_SkinnedBuffer != nullptr && (m_SkinnedBufferMode != mode || m_SkinnedBufferSize != size))
        {
            device.UpdateVertexBuffer(m_SkinnedBuffer, mode, 0, size, nullptr, 0);
            m_SkinnedBufferMode = mode;
            m_SkinnedBufferSize = size;
        }
    }
    if (gpu)
    {
        info->gpuInfluenceBuffer = mesh->GetSkinInfluenceBuffer(info->bonesPerVertex);
        return info;
    }
    const ChannelInfo& normal = vd.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vd.GetChannel(kShaderChannelTangent);
    // Other formats, and normals or tangents in another stream, are left out of the deformation.
    info->hasNormals = normal.dimension != 0 && normal.stream == 0 && normal.format == kChannelFormatFloat;
    info->normalOffset = normal.offset;
    info->hasTangents = tangent.dimension != 0 && tangent.stream == 0 && tangent.format == kChannelFormatFloat;
    info->tangentOffset = tangent.offset;
    // The CPU result goes into the renderer's array and from there into the
    // skinned vertex buffer once the job is done.
    m_SkinnedVertices.resize_uninitialized(size + 16);
    info->destination = m_SkinnedVertices.data();
    // The skin writes only the skinned channels; others sharing the stream
    // are carried over as they are.
    if (stream.channelMask & ~kChannelMaskSkinnedStream0)
        std::memcpy(info->destination, info->source, size);
    return info;
}

// Takes ownership of the record on both paths: the device path releases it here, and the other
// leaves that to SkinJob.
void SkinnedMeshRenderer::QueueSkin(SkinMeshInfo* info)
{
    // There is one fence and one pending flag per renderer, so the previous skin is completed
    // before they are used again.
    FinishPendingSkin();
    GfxDevice& device = GetGfxDevice();
    if (info->gpu)
    {
        // The matrices are read on this thread just below, so the job that writes them has to be
        // done.
        if (!info->boneMatrixFence.IsEmpty())
            if (WorkerJobQueue* queue = GetWorkerJobQueue())
                queue->WaitForJobSyncPoint(info->boneMatrixFence);
        device.UpdateSkinPoseBuffer(m_PoseBuffer, info->boneMatrices, info->boneCount);
        MeshBuffers buffers;
        const uint32_t channels = m_CachedMesh->GetVertexData().GetStream(0).channelMask;
        if (m_CachedMesh->GetMeshBuffers(buffers, channels) && buffers.streamCount > 0)
            device.SkinOnGPU(buffers.streams[0].buffer, info->gpuInfluenceBuffer, m_SkinnedBuffer, m_PoseBuffer,
                             info->vertexCount, info->bonesPerVertex, channels, true);
        ReleaseSkinMeshInfo(info);
        return;
    }
    // Taken before the job is submitted, so the data it reads outlives a change of the mesh.
    // Releasing the record drops the reference.
    info->sharedMesh = m_CachedMesh->AcquireSharedMeshData();
    // Also set when the skin runs inline for lack of a queue, because the upload is still owed.
    m_PendingUpload = true;
    if (WorkerJobQueue* queue = GetWorkerJobQueue())
        queue->SubmitJob(m_PendingSkin, &SkinJob, info, kJobKickImmediate);
    else
        SkinJob(info);
}

// Completes the skin in flight and uploads its result once; further calls return at the flag.
// Without a buffer or a device the vertices simply stay in the array.
void SkinnedMeshRenderer::FinishPendingSkin()
{
    if (!m_PendingUpload)
        return;
    if (!m_PendingSkin.IsEmpty())
        if (WorkerJobQueue* queue = GetWorkerJobQueue())
            queue->WaitForJobSyncPoint(m_PendingSkin);
    m_PendingSkin = JobSyncPoint();
    m_PendingUpload = false;
    if (m_SkinnedBuffer != nullptr && m_SkinnedBufferSize != 0)
        if (GfxDevice* device = PeekGfxDevice())
            device->UpdateVertexBuffer(m_SkinnedBuffer, m_SkinnedBufferMode, 0, m_SkinnedBufferSize,
                                       m_SkinnedVertices.data(), 0);
}

// No flags, so the skin made at draw time runs on the CPU and goes through the vertex array.
bool SkinnedMeshRenderer::SkinNow()
{
    SkinMeshInfo* info = PrepareSkin(0);
    if (info == nullptr)
        return false;
    QueueSkin(info);
    return true;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    // Catches renderers that the skinning pass did not reach. If the skin cannot be prepared,
    // nothing is drawn.
    if ((m_NeedsSkinAtDraw || m_SkinnedBuffer == nullptr) && !SkinNow())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool handed = ApplyPropertyBlock(device);
    // The skinned buffer holds this skin only after the upload, so this has to precede the draw.
    FinishPendingSkin();
    MeshBuffers buffers;
    bool drawn = false;
    if (m_CachedMesh->GetMeshBuffers(buffers, channels.sourceMask) && buffers.indexBuffer != nullptr &&
        buffers.streamCount != 0)
    {
        // Replaces the mesh's first stream with the deformed copy; the index buffer and the other
        // streams remain the mesh's own.
        buffers.streams[0].buffer = m_SkinnedBuffer;
        drawn = DrawMeshBuffersSubset(buffers, *m_CachedMesh, channels, static_cast<uint32_t>(subsetIndex));
    }
    // A property block that no draw has used is taken back.
    if (handed && !drawn)
        DropPropertyBlock(device);
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int eventCode)
{
    // 3: the animator let go of its bindings (its avatar may change).
    if (eventCode == 3)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearAnimatorBinding();
}

void SkinnedMeshRenderer::ClearAnimatorBinding()
{
    // Looked up by ID because the animator may have been destroyed since the binding was made.
    if (Object* animator = Object::IDToPointer(m_AnimatorID))
        animator->RemoveEventListener(&OnAnimatorEvent, this);
    // The last skin-matrix job may still read the index array.
    if (!m_SkinPoseFence.IsEmpty())
        if (WorkerJobQueue* queue = GetWorkerJobQueue())
            queue->WaitForJobSyncPoint(m_SkinPoseFence);
    m_SkinPoseFence = JobSyncPoint();
    m_AnimatorID = 0;
    m_SkeletonIndices.clear();
    m_SkeletonRootIndex = 0;
    // Allows the next BindToAnimatorPose to search again, also after a failed search.
    m_AnimatorBindingTried = false;
}

// Finds the animator above this renderer and the skeleton node of each bone, and remembers the
// outcome. A failure is remembered as well: tried with an ID of 0 answers false until
// ClearAnimatorBinding is called.
bool SkinnedMeshRenderer::BindToAnimatorPose()
{
    if (m_AnimatorBindingTried)
    {
        if (m_AnimatorID == 0)
            return false;
        if (Object::IDToPointer(m_AnimatorID) != nullptr)
            return true;
        ClearAnimatorBinding(); // the animator is gone: look again
    }
    m_AnimatorBindingTried = true;
    IAnimatorSkinning* animation = Service<IAnimatorSkinning>::Get();
    if (!m_Bones.empty() || m_CachedMesh == nullptr || animation == nullptr ||
        Service<const SkinMatrixJobRunner>::Get() == nullptr)
        return false;
    const dynamic_array<uint32_t>& hashes = m_CachedMesh->GetBoneNameHashes();
    const size_t count = m_CachedMesh->GetBindPose().size();
    // The indices are matched to the bind poses by position, so there must be one hash for each.
    VELTO_FAIL_IF_MODE_V(hashes.size() != count, "Bones do not match bindpose.", kLogModeError,
                         m_CachedMesh->GetInstanceID(), false);
    Velto::Component* animator = nullptr;
    // Begins at the renderer's own object and climbs, so the nearest animator wins.
    for (Transform* t = GetTransformPtr(); t != nullptr && animator == nullptr; t = t->GetParent())
        if (Velto::GameObject* go = t->GetGameObjectPtr())
            animator = go->FindComponentDerivedFrom(kClassAnimator);
    if (animator == nullptr)
        return false;
    // The skeleton's node under this renderer: the mesh's root bone, else
    // the renderer's own path below the animator.
    uint16_t rootIndex = 0;
    Transform* animatorTransform = animator->GetTransformPtr();
    // With the animator on the same object the root index stays 0.
    if (animatorTransform != GetTransformPtr())
    {
        uint32_t hash = m_CachedMesh->GetRootBoneNameHash();
        if (hash == 0)
        {
            const EngineString path = GetTransform().GetRelativePath(animatorTransform);
            hash = CRC32Finalize(CRC32Update(CRC32Begin(), path.c_str(), path.size()));
        }
        if (hash == 0 || !animation->GetBoneIndices(*animator, &hash, 1, &rootIndex))
            return false;
    }
    // An animator with its transform hierarchy answers false without a
    // message: the bones are transforms then.
    m_SkeletonIndices.resize_initialized(count, 0);
    if (!animation->GetBoneIndices(*animator, hashes.data(), static_cast<int>(count), m_SkeletonIndices.data()))
    {
        m_SkeletonIndices.clear();
        return false;
    }
    m_SkeletonRootIndex = rootIndex;
    // Set after the lookups have succeeded, since a non-zero ID is what marks a valid binding.
    m_AnimatorID = animator->GetInstanceID();
    animator->AddEventListener(&OnAnimatorEvent, this);
    return true;
}

// Lets a job fill the record's matrices from the animator's pose. On success the job writes into
// the record's block, so the block must not be freed before the fence has been waited for.
bool SkinnedMeshRenderer::QueueSkinMatrixJob(SkinMeshInfo& info, int boneCount)
{
    IAnimatorSkinning* animation = Service<IAnimatorSkinning>::Get();
    const SkinMatrixJobRunner* runner = Service<const SkinMatrixJobRunner>::Get();
    JobFunc* skinning = runner != nullptr ? runner->run : nullptr;
    Velto::Component* animator = dynamic_instanceid_cast<Velto::Component>(Object::IDToPointer(m_AnimatorID));
    if (animation == nullptr || skinning == nullptr || animator == nullptr ||
        m_SkeletonIndices.size() < size_t(boneCount))
        return false;
    // The job function frees this block and drops the mesh reference taken below.
    void* block = AllocateWithLabel(sizeof(SkinMatrixJob), kMemTempJobAlloc, 0, 16, "", __LINE__);
    SkinMatrixJob* job = new (block) SkinMatrixJob{animator,  m_SkeletonIndices.data(),
                                                   m_SkeletonRootIndex, boneCount,
                                                   m_CachedMesh->AcquireSharedMeshData(), info.boneMatrices};
    // After the animator's evaluation; the animator's next update waits for
    // this job, the deformation for its matrices.
    JobSyncPoint* animatorFence = animation->GetAnimatorJobFence(*animator);
    SubmitJobAfter(m_SkinPoseFence, skinning, job, animatorFence ? *animatorFence : JobSyncPoint(), kJobKickImmediate);
    info.boneMatrixFence = m_SkinPoseFence;
    if (animatorFence != nullptr)
        *animatorFence = m_SkinPoseFence;
    return true;
}

// Runs the skin-matrix function on the calling thread, so the matrices are complete on return.
// They are relative to the skeleton's root node, and CalculateBoneWorldMatrices places them in the
// world.
bool SkinnedMeshRenderer::CalculatePoseMatrices(Matrix4x4f* out, int count)
{
    if (count <= 0)
        return false;
    if (m_SkeletonIndices.empty() && !BindToAnimatorPose())
        return false;
    IAnimatorSkinning* animation = Service<IAnimatorSkinning>::Get();
    const SkinMatrixJobRunner* runner = Service<const SkinMatrixJobRunner>::Get();
    Velto::Component* animator = dynamic_instanceid_cast<Velto::Component>(Object::IDToPointer(m_AnimatorID));
    if (animation == nullptr || runner == nullptr || runner->run == nullptr || animator == nullptr ||
        m_SkeletonIndices.size() < size_t(count))
        return false;
    // The pose is stable once the animator's evaluation is done.
    if (JobSyncPoint* fence = animation->GetAnimatorJobFence(*animator))
        if (!fence->IsEmpty())
            if (WorkerJobQueue* queue = GetWorkerJobQueue())
                queue->WaitForJobSyncPoint(*fence);
    void* block = AllocateWithLabel(sizeof(SkinMatrixJob), kMemTempJobAlloc, 0, 16, "", __LINE__);
    // Without mesh data: no bind poses, so the poses of the bones themselves.
    SkinMatrixJob* job = new (block)
        SkinMatrixJob{animator, m_SkeletonIndices.data(), m_SkeletonRootIndex, count, nullptr, out};
    runner->run(job);
    return true;
}

// Skins at once on the calling thread, for a cloth whose mesh has just changed. Device skinning is
// not permitted, so the vertices end up in the array that the cloth reads.
void SkinnedMeshRenderer::SkinForCloth()
{
    SkinMeshInfo* info = PrepareSkin(kSkinKeepBuffer | kSkinIntoArray);
    if (info == nullptr)
        return;
    DeformSkinnedMesh(*info);
    // Comes before the release because the offsets and the stride are read from the record. The
    // vertices lie in the renderer's array and outlast it.
    HandOverToCloth(*info, true);
    ReleaseSkinMeshInfo(info);
}

// Positions start at the front of every vertex and normals at their offset, so both are passed
// with the same stride. Without skinned normals the pointer is null.
void SkinnedMeshRenderer::HandOverToCloth(const SkinMeshInfo& info, bool immediate)
{
    IPhysics* physics = Service<IPhysics>::Get();
    if (physics == nullptr || m_Cloth == nullptr || info.destination == nullptr)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(info.destination);
    const Vector3f* normals = info.hasNormals ? reinterpret_cast<const Vector3f*>(vertices + info.normalOffset) : nullptr;
    physics->UpdateClothSkinning(*m_Cloth, reinterpret_cast<const Vector3f*>(vertices), normals,
                                 size_t(info.outStride), immediate);
}

void SkinnedMeshRenderer::UpdateBoundsFromCloth(const AABB& clothWorldBounds)
{
    if (m_SkinnedVertices.empty())
        return;
    // The cloth pass does not set the pending flag, so FinishPendingSkin would not upload this
    // array.
    if (m_SkinnedBuffer != nullptr && m_SkinnedBufferSize != 0)
        if (GfxDevice* device = PeekGfxDevice())
            device->UpdateVertexBuffer(m_SkinnedBuffer, m_SkinnedBufferMode, 0, m_SkinnedBufferSize,
                                       m_SkinnedVertices.data(), 0);
    Transform* root = GetRootBone();
    // Brought into the root's full local space, where UpdateTransformInfo expects the stored box.
    m_AABB = root != nullptr ? TransformAABB(clothWorldBounds, root->GetWorldToLocalMatrix()) : clothWorldBounds;
    // Keeps the next refresh from replacing the cloth's box with one made from the bones.
    m_DirtyAABB = false;
    BoundsChanged();
}

// One call serves one kind of renderer: those without a cloth when rendering, those with one
// otherwise. The records are prepared for the whole list before the first is run.
void UpdateAllSkinnedMeshes(bool forRendering, std::vector<SkinnedMeshRenderer*>* outList)
{
    SkinnedMeshRenderer::SkinNode& head = SkinnedMeshRenderer::GetVisibleSkinList();
    std::vector<std::pair<SkinnedMeshRenderer*, SkinMeshInfo*>> kept;
    const int flags = forRendering ? kSkinAllowGPU : kSkinIntoArray;
    // The rendering pass leaves renderers that drive a cloth to the cloth's
    // pass, which skins them before the cloth simulates.
    for (SkinnedMeshRenderer::SkinNode* p = head.next; p != &head; p = p->next)
        if ((p->owner->GetCloth() == nullptr) == forRendering)
            if (SkinMeshInfo* info = p->owner->PrepareSkin(flags))
                kept.emplace_back(p->owner, info);
    // Lists just the renderers that gave a record, the form UpdateBoundsFromCloth takes.
    if (outList != nullptr)
    {
        outList->clear();
        for (auto& entry : kept)
            outList->push_back(entry.first);
    }
    // Returns without waiting for the jobs; each result is collected at the draw or before the
    // renderer's next skin.
    if (forRendering)
    {
        for (auto& entry : kept)
            entry.first->QueueSkin(entry.second);
        return;
    }
    WorkerJobQueue* queue = GetWorkerJobQueue();
    // Sized up front, as each job is submitted with a reference to its own element.
    std::vector<JobSyncPoint> fences(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        // Not SkinJob, which would release the record while the handover below still needs it.
        auto deform = [](void* info) { DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(info)); };
        if (queue != nullptr)
            queue->SubmitJob(fences[i], deform, kept[i].second, kJobKickImmediate);
        else
            deform(kept[i].second);
    }
    // A second loop, so that the jobs are all submitted before the first wait and can run side by
    // side.
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (queue != nullptr && !fences[i].IsEmpty())
            queue->WaitForJobSyncPoint(fences[i]);
        kept[i].first->HandOverToCloth(*kept[i].second, false);
        ReleaseSkinMeshInfo(kept[i].second);
    }
}

void UpdateBoundsFromCloth(const std::vector<SkinnedMeshRenderer*>& renderers, ClothWorldBoundsFunction bounds)
{
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        Object* cloth = renderer->GetCloth();
        AABB box;
        // A renderer whose cloth is gone, or has no bounds to give, keeps its present box.
        if (cloth != nullptr && bounds(*cloth, box))
            renderer->UpdateBoundsFromCloth(box);
    }
}

void SkinnedMeshesHook()
{
    if (PeekGfxDevice() != nullptr)
        UpdateAllSkinnedMeshes();
}

// The order of these calls is the order of the stored fields, and the Align calls pad after the
// small ones, so moving a line changes the format. The dirty flag is stored beside the box, so a
// loaded box that is not dirty is used as it is.
template <class TF> void SkinnedMeshRenderer::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(SkinnedMeshRenderer)
