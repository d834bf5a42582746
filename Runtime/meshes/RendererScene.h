#pragma once
// The scene's flat table of what cameras cull: one node per renderer, with
// parallel arrays of world bounds and visibility bits, and the scene-wide
// list of one-frame intermediate renderers. Culling jobs read the arrays while
// the main thread waits; only the main thread changes them. Main thread.
#include "core/math/AABB.h"
#include "Runtime/meshes/IntermediateUsers.h"
#include "Runtime/meshes/Renderer.h"

#include <atomic>
#include <cstdint>
#include <vector>

typedef int32_t SceneHandle;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    int32_t layer = 0;
    int32_t staticIndex = -1;
    uint16_t lodReserved = 0; // LOD registry index
    uint16_t lodIndex = 0;    // LOD group within that registry
    int32_t lodMask = 0;
    uint8_t willRender = 0;
    bool needsBoundsUpdate = false;
    uint8_t removalPending = 0;
};

enum SceneVisibilityBits : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// Indices of the nodes of one renderer list that survived culling, ascending.
struct VisibleIndexList
{
    int32_t* indices = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
};

struct CullingRendererList
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t count = 0;
};

enum CullingRendererListKind : int
{
    kCullStaticScene = 0,
    kCullDynamicScene,
    kCullSceneIntermediate,
    kCullCameraIntermediate,
    kCullModule,
    kCullRendererListCount
};

struct CullingRendererLists
{
    CullingRendererList lists[kCullRendererListCount];
};

// A renderer that lives for one frame and belongs to no game object: it is
// made with everything it draws with and destroyed when its list is cleared.
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}
    ~IntermediateRenderer() override { IntermediateUsers::Remove(*this); }
    // Layers of 32 and above are stored as 0.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material, int layer,
                    bool castShadows, bool receiveShadows);
    int BaseGetLayer() const override { return m_Layer; }
    int BaseGetMaterialCount() const override { return 1; }
    PPtr<Material> BaseGetMaterial(int) const override { return m_Material; }
    // The transform is fixed at creation.
    void BaseUpdateTransformInfo() override {}
    uint32_t GetLayerMask() const { return 1u << uint32_t(m_Layer); }
    // What a renderer listed in an asset's intermediate users is told: the
    // asset is gone (drop it), or its bounds changed.
    virtual void OnAssetDeleted() {}
    virtual void OnAssetBoundsChanged() {}
    bool IsInIntermediateUsers() const { return m_UsersOwner != nullptr; }

private:
    friend class IntermediateUsers;
    PPtr<Material> m_Material;
    int32_t m_Layer = 0;
    // The link of the asset's intermediate-users list it is in.
    IntermediateRenderer* m_UsersPrevious = nullptr;
    IntermediateRenderer* m_UsersNext = nullptr;
    IntermediateUsers* m_UsersOwner = nullptr;
};

void AllocateIndexList(VisibleIndexList& list, int32_t capacity);
void FreeIndexList(VisibleIndexList& list);

// Renderers that live for one frame: nodes and bounds, destroyed on Clear.
class IntermediateRendererList
{
public:
    ~IntermediateRendererList() { Clear(0); }
    void Add(BaseRenderer* renderer);
    // Destroys the renderers from `first` on.
    void Clear(size_t first);
    int32_t GetCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }

private:
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};

class RendererScene
{
public:
    RendererScene();
    ~RendererScene();

    // -1 while removals are locked: the renderer stays out of the scene.
    SceneHandle AddRenderer(BaseRenderer* renderer);
    // Answers the removed renderer (null for an invalid handle).
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    void SetNodeBoundsDirty(SceneHandle handle);
    void MarkBoundsDirty(SceneHandle handle) { SetNodeBoundsDirty(handle); }
    void SetBounds(SceneHandle handle, const AABB& bounds) { m_Bounds[size_t(handle)] = bounds; }

    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[size_t(handle)]; }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const AABB& GetBounds(SceneHandle handle) const { return m_Bounds[size_t(handle)]; }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[size_t(handle)]; }
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    int StaticNodeCount() const { return m_StaticCount; }
    int DynamicNodeCount() const { return GetNodeCount() - m_StaticCount; }
    const std::vector<int>& GetDirtyBounds() const { return m_DirtyBounds; }
    const std::vector<int>& GetPendingRemovals() const { return m_PendingRemovals; }
    void ClearDirtyBounds();

    // Nested: true adds one to the lock count, false takes one away.
    void SetRemovalLock(bool lock);
    void SetLocked(bool locked) { SetRemovalLock(locked); }
    bool IsLocked() const { return m_LockCount > 0; }

    void ApplyPendingRemovals();
    void RefreshDirtyBounds();
    void RebuildIfRequested();
    void RequestRebuild() { m_RebuildRequested = true; }
    void NotifyBecameInvisible();
    // Static-part and dynamic (relative to the static count) visible indices.
    void OnSceneCulled(const VisibleIndexList* visibleLists, const CullingRendererLists& lists);

    IntermediateRendererList& GetIntermediateRenderers() { return m_Intermediate; }
    void ClearIntermediateRenderers() { m_Intermediate.Clear(0); }

    // Debug guard: jobs reading the arrays are in flight; mutations assert.
    void BeginJobRead() { m_JobReaders.fetch_add(1, std::memory_order_relaxed); }
    void EndJobRead() { m_JobReaders.fetch_sub(1, std::memory_order_relaxed); }
    bool HasJobReaders() const { return m_JobReaders.load(std::memory_order_relaxed) != 0; }

    void Clear();

private:
    void RemoveUnlocked(SceneHandle handle);
    // For the refresh of the dirty bounds at index i: asks for what the
    // refreshes of the next few read.
    void PrefetchDirtyBoundsAhead(size_t i) const;
    void ClearStaticPart();
    void AssertNoJobReaders() const;

    IntermediateRendererList m_Intermediate;
    std::vector<int> m_PendingRemovals;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<uint8_t> m_Visibility;
    std::vector<int> m_DirtyBounds;
    int m_StaticCount = 0;
    int m_LockCount = 0;
    bool m_RebuildRequested = false;
    std::atomic<int> m_JobReaders{0};
};

RendererScene& GetRendererScene();
