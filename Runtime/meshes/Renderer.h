#pragma once
// Renderer: the abstract component base of everything the scene draws for a
// game object, and BaseRenderer, the side that culling and the render loops
// see. Main thread.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"

#include <string>
#include <vector>

struct VertexChannelBindings;
class GfxDevice;

// A LOD group object as renderers see it; the LOD code (Runtime/camera)
// defines it and provides the hooks below (Service<const RendererLodHooks>).
// No component makes one yet.
struct LodGroupMembership;
struct RendererLodHooks
{
    // The renderer's group index and level mask in the group object.
    void (*computeMask)(const LodGroupMembership& group, InstanceID renderer, uint16_t& index, int32_t& mask) = nullptr;
    // Takes the renderer out of the group object's renderer list.
    void (*removeFromGroup)(LodGroupMembership& group, InstanceID renderer) = nullptr;
};

enum RendererKind : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererParticle = 8,
    kRendererIntermediate = 10,
};

enum : uint32_t
{
    kDefaultSortingKey = 0x80008000u,
};

class Renderer;

// One entry of a run of like renderers the render loop hands over.
struct RenderBatchEntry
{
    Matrix4x4f matrix;
    Renderer* renderer;
    int subsetIndex;
    int transformType;
};

// What the render loops see of a drawn object.
class BaseRenderer
{
public:
    explicit BaseRenderer(uint8_t kind);
    virtual ~BaseRenderer();

    virtual void Render(int subsetIndex, const VertexChannelBindings& channels) = 0;
    virtual bool CanDynamicBatch() const { return false; }
    virtual void RenderBatched(const void* /*batch*/, int /*count*/, const VertexChannelBindings& /*channels*/) {}
    virtual void BaseBecameVisible() { m_Visible = true; }
    virtual void BaseBecameInvisible() { m_Visible = false; }
    virtual int BaseGetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int BaseGetMaterialCount() const = 0;
    virtual PPtr<Material> BaseGetMaterial(int index) const = 0;
    virtual int BaseGetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchMeshID() const { return 0; }
    virtual int GetMeshBatchKey() const { return 0; }
    virtual uint16_t GetDrawItemTag() const { return 0; }
    virtual void BaseUpdateTransformInfo() = 0;

    // Refreshes what is dirty, then copies the world bounds.
    void GetWorldAABB(AABB& out)
    {
        if (m_TransformDirty || m_BoundsDirty)
            RefreshTransformInfo();
        out = m_WorldAABB;
    }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    int GetTransformType() const { return m_TransformType; }
    uint8_t GetRendererKind() const { return m_RendererKind; }
    bool IsVisibleInScene() const { return m_Visible; }
    uint8_t GetCastShadowsMode() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    ShaderPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    const AABB& GetLocalAABBCached() const { return m_LocalAABB; }
    int32_t GetBaseLightProbeUsage() const { return m_LightProbeUsage; }
    void SetLightProbeUsage(int32_t mode) { m_LightProbeUsage = mode; }
    int32_t& LightProbeSlot() { return m_LightProbeSlot; }
    const PPtr<Transform>& GetProbeAnchor() const { return m_ProbeAnchor; }
    int32_t GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int32_t usage) { m_ReflectionProbeUsage = usage; }
    void SetProbeAnchor(const PPtr<Transform>& anchor) { m_ProbeAnchor = anchor; }
    // For loops that visit renderers in an order of their own: asks for the
    // lines a draw reads (the header and the property block) ahead of use.
    void PrefetchForDraw() const
    {
        __builtin_prefetch(this);
        // The kind and light-map index sit past the header's first line
        // where the object does not start on one.
        __builtin_prefetch(&m_RendererKind);
        __builtin_prefetch(&m_CustomProperties);
    }
    // The same for a gather that reads the material slots: the list's
    // header once the lines above are in, then its entries once the header is.
    void PrefetchMaterialList() const
    {
        if (m_MaterialList != nullptr)
            __builtin_prefetch(m_MaterialList);
    }
    void PrefetchMaterialEntries() const
    {
        if (m_MaterialList != nullptr && m_MaterialList->data() != nullptr)
            __builtin_prefetch(m_MaterialList->data());
    }
    // For the cull's records: the lines of the matrix and the bounds, which
    // lie between those PrefetchForDraw asks for.
    void PrefetchTransformInfo() const
    {
        __builtin_prefetch(&m_WorldMatrix);
        __builtin_prefetch(&m_WorldAABB);
        __builtin_prefetch(&m_TransformType);
    }
    // The component renderer behind this side, whose slot getters can be
    // called directly; null for other renderers.
    inline const Renderer* AsComponentRenderer() const;

    Vector4f m_LightmapST = Vector4f(1, 1, 0, 0);
    Vector4f m_LightmapSTDynamic = Vector4f(1, 1, 0, 0);
    uint16_t m_LightmapIndex = 0xFFFF;
    uint16_t m_LightmapIndexDynamic = 0xFFFF;

protected:
    void RefreshTransformInfo();

    uint8_t m_RendererKind;
    uint8_t m_CastShadows = 1;
    bool m_ReceiveShadows = true;
    bool m_Visible = false;
    int32_t m_ReflectionProbeUsage = 0;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    Matrix4x4f m_WorldMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
    AABB m_WorldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t m_TransformType = 0;
    ShaderPropertyBlock* m_CustomProperties = nullptr;
    // A component renderer's material slots (its m_Materials), for prefetching;
    // only Renderer sets it, so it also tells a Renderer apart.
    const dynamic_array<PPtr<Material>>* m_MaterialList = nullptr;
    uint32_t m_SortingKey = kDefaultSortingKey;
    int32_t m_LightProbeUsage = 0;
    // Probe mode 1: the last tetrahedron found (-1 unknown); mode 2: the
    // probe's index.
    int32_t m_LightProbeSlot = -1;
    PPtr<Transform> m_ProbeAnchor;
};

class Renderer : public Velto::Component, public BaseRenderer
{
    VELTO_OBJECT_CLASS(Renderer, Velto::Component, kClassRenderer, "Renderer", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Renderer(uint8_t kind, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void ContextReset() override;
    void SetMessageInterest(int mask) override;
    void Deactivate(int deactivationMode) override;

    virtual void BecameVisible();
    virtual void BecameInvisible();
    virtual int GetLayer() const;
    virtual void UpdateTransformInfo();
    virtual void UpdateLocalAABB() {}
    // The slots are the list itself (the loops read them without a call).
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const { return m_Materials[size_t(index)]; }
    // -1 for a material index the remap list does not hold.
    int GetSubsetIndex(int materialIndex) const
    {
        if (m_SubsetIndices.empty())
            return materialIndex;
        if (materialIndex < 0 || size_t(materialIndex) >= m_SubsetIndices.size())
            return -1;
        return static_cast<int>(m_SubsetIndices[size_t(materialIndex)]);
    }
    virtual void SetSubsetIndex(int materialIndex, int subsetIndex);
    // The headers of the material list and the subset remap list, for a
    // gather a few renderers ahead.
    void PrefetchSlotLists() const
    {
        __builtin_prefetch(&m_Materials);
        __builtin_prefetch(reinterpret_cast<const char*>(&m_SubsetIndices + 1) - 1);
    }
    virtual void UpdateSceneRegistration();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // The BaseRenderer side answers with the primary operations.
    void BaseBecameVisible() override { BecameVisible(); }
    void BaseBecameInvisible() override { BecameInvisible(); }
    int BaseGetLayer() const override { return GetLayer(); }
    int BaseGetMaterialCount() const final { return GetMaterialCount(); }
    PPtr<Material> BaseGetMaterial(int index) const final { return GetMaterial(index); }
    int BaseGetSubsetIndex(int materialIndex) const final { return GetSubsetIndex(materialIndex); }
    void BaseUpdateTransformInfo() override { UpdateTransformInfo(); }

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    void SetRenderable(bool renderable);
    bool ShouldBeInScene() const;
    void QueueSceneRegistration(bool queue);
    bool IsQueuedForRegistration() const { return m_PendingNode.next != nullptr; }
    static void ProcessPendingSceneRegistrations(bool includeDeferred);
    // The renderers waiting for the next pass that includes the deferred list.
    static size_t GetDeferredCount();
    static void ClearRegistrationLists();

    void SetMaterialCount(int count);
    void SetMaterial(InstanceID material, int index) { m_Materials[size_t(index)].SetInstanceID(material); }
    // The renderer's own copy of the material in slot index (made from the
    // default material when the slot is empty or past the list, which grows).
    Material* GetInstantiatedMaterial(int index, int flags);
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SyncSubsetIndices();
    void ClearSubsetIndices();
    void TransformChanged();
    void BoundsChanged();
    Transform* GetRenderTransform() const;
    void SetStaticBatchRoot(InstanceID root) { m_StaticBatchRoot.SetInstanceID(root); }
    // The renderer's own overrides, made on first use; whoever changes it
    // recomputes its hash, which the render loops compare as its version.
    ShaderPropertyBlock& GetOrCreatePropertyBlock();
    void ClearPropertyBlock();
    // Hands the block's values to the device for the next draw; nothing
    // without values. True when handed.
    bool ApplyPropertyBlock(GfxDevice& device) const;
    // Takes back a block handed for a draw that did not happen, so that it
    // cannot reach the next renderer's draw.
    static void DropPropertyBlock(GfxDevice& device);
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingLayerID(int id);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    int GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    int32_t GetLightProbeUsage() const { return m_LightProbeUsage; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    // Set and cleared by the LOD code; null when no group lists the renderer.
    void SetLODGroup(LodGroupMembership* group) { m_LODGroup = group; }
    LodGroupMembership* GetLODGroup() const { return m_LODGroup; }

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    // The identity transform statically batched renderers without a root use.
    static Transform* GetHiddenBatchRoot();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    struct PendingNode
    {
        PendingNode* prev = nullptr;
        PendingNode* next = nullptr;
        Renderer* owner = nullptr;
    };

protected:
    void RecomputeSortingKey();
    void RefreshSceneNode();

    int m_SceneHandle = -1;
    LodGroupMembership* m_LODGroup = nullptr;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    PendingNode m_PendingNode;
    bool m_Enabled = true;
    bool m_Renderable = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

uint32_t ComputeSortingKey(int16_t layerValue, int16_t order);

inline const Renderer* BaseRenderer::AsComponentRenderer() const
{
    return m_MaterialList != nullptr ? static_cast<const Renderer*>(this) : nullptr;
}

template <class TF> void Renderer::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapST, "m_LightmapTilingOffset", 0xA00001);
    transfer.Transfer(m_LightmapSTDynamic, "m_LightmapTilingOffsetDynamic", 0xA00001);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}
