/*
 * Keeps each renderer's scene node in step with its component. A renderer that should enter the
 * scene is queued in a pending list, and ProcessPendingSceneRegistrations later adds it and
 * refreshes its node, while one that should leave is taken out at once. Transform and bounds
 * changes only set dirty flags; matrix and boxes are worked out when GetWorldAABB next asks. The
 * lists and the hidden batch root are shared by all renderers and have no lock. The rest looks
 * after the material slots with their subset remap, the property block and the sorting key.
 */
#include "Runtime/meshes/Renderer.h"

#include "core/log/Assert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/GfxPropertyBlock.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

VELTO_IMPLEMENT_OBJECT_CLASS(Renderer)

namespace
{
// Circular lists with a head node each; an unlinked node has a null next.
Renderer::PendingNode gPending;
// Holds renderers that were queued while a pass was walking gPending.
Renderer::PendingNode gDeferred;
// Kept as an ID and not a pointer, so that a root destroyed in the meantime is noticed on lookup
// and made again.
InstanceID gHiddenBatchRoot = 0;

// A head linked to itself is the empty list. The heads start out with null links, so each function
// that walks or links calls this first.
void EnsureHead(Renderer::PendingNode& head)
{
    if (head.next == nullptr)
        head.next = head.prev = &head;
}

void LinkFront(Renderer::PendingNode& head, Renderer::PendingNode& node)
{
    EnsureHead(head);
    velto::intrusive_list::InsertBefore(node, *head.next);
}

// Moves every node of from, in order, to the back of to, touching only the
// two ends (a thousand renderers queue themselves every frame).
void SpliceBack(Renderer::PendingNode& to, Renderer::PendingNode& from)
{
    EnsureHead(to);
    EnsureHead(from);
    // Without this return an empty from would splice its own head into to.
    if (from.next == &from)
        return;
    // With A B in to and C D in from, to becomes A B C D and from ends up empty.
    Renderer::PendingNode* first = from.next;
    Renderer::PendingNode* last = from.prev;
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
    from.next = from.prev = &from;
}

void TransformChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void LayersChangedHandler(Object* receiver, int, MessageData*)
{
    Renderer* renderer = static_cast<Renderer*>(receiver);
    // A renderer outside the scene needs nothing here, since RefreshSceneNode reads the layer when
    // it is added.
    if (renderer->GetSceneHandle() != -1)
        GetRendererScene().GetNode(renderer->GetSceneHandle()).layer = renderer->GetLayer();
}
} // namespace

// BaseRenderer ---------------------------------------------------------------

BaseRenderer::BaseRenderer(uint8_t kind) : m_RendererKind(kind) {}

BaseRenderer::~BaseRenderer()
{
    // A Renderer has already freed its block and nulled the pointer in its own destructor, so for
    // it this deletes null.
    delete m_CustomProperties;
}

void BaseRenderer::RefreshTransformInfo()
{
    // The flags are cleared only afterwards because the update reads them to decide what to
    // recompute.
    BaseUpdateTransformInfo();
    m_TransformDirty = m_BoundsDirty = false;
}

// Adding 0x8000 to each signed half makes unsigned comparison follow signed order, with the layer
// outweighing the order. Layer 0 and order 0 give 0x80008000, the default key; layer 1 and order
// -1 give 0x80017FFF, which still sorts above it.
uint32_t ComputeSortingKey(int16_t layerValue, int16_t order)
{
    const uint32_t layer = (uint32_t(int32_t(layerValue) + 0x8000)) & 0xFFFFu;
    const uint32_t ord = (uint32_t(int32_t(order) + 0x8000)) & 0xFFFFu;
    return (layer << 16) | ord;
}

// Renderer -------------------------------------------------------------------

Renderer::Renderer(uint8_t kind, MemoryLabel label, ObjectCreationMode mode)
    : Velto::Component(label, mode), BaseRenderer(kind), m_Materials(label), m_SubsetIndices(label)
{
    m_PendingNode.owner = this;
    m_MaterialList = &m_Materials;
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
}

Renderer::~Renderer()
{
    // Catches a node queued again after OnBeforeDestroy; the list would otherwise keep pointing
    // into freed memory.
    velto::intrusive_list::Unlink(m_PendingNode);
    ClearPropertyBlock();
}

void Renderer::InitializeClass()
{
    RegisterMessageHandler(kClassRenderer, kOnTransformChanged, &TransformChangedHandler, kMessageParamInt);
    RegisterMessageHandler(kClassRenderer, kOnLayersChanged, &LayersChangedHandler, kMessageParamNone);
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    // Makes the root up front, so that later calls normally just find it.
    GetHiddenBatchRoot();
}

void Renderer::CleanupClass()
{
    gHiddenBatchRoot = 0;
    ClearRegistrationLists();
    CleanupRendererAnimationBindings();
}

Transform* Renderer::GetHiddenBatchRoot()
{
    if (Transform* t = dynamic_instanceid_cast<Transform>(Object::IDToPointer(gHiddenBatchRoot)))
        return t;
    Velto::GameObject& go = CreateGameObjectWithHideFlags("BatchedRenderersRoot", true, 61, "Transform", nullptr);
    gHiddenBatchRoot = go.GetTransform().GetInstanceID();
    return &go.GetTransform();
}

// Empties both lists without registering anyone: a renderer dropped here is skipped by later
// passes until it is queued again.
void Renderer::ClearRegistrationLists()
{
    for (PendingNode* head : {&gPending, &gDeferred})
    {
        EnsureHead(*head);
        while (head->next != head)
            velto::intrusive_list::Unlink(*head->next);
    }
}

size_t Renderer::GetDeferredCount()
{
    EnsureHead(gDeferred);
    size_t n = 0;
    for (PendingNode* p = gDeferred.next; p != &gDeferred; p = p->next)
        ++n;
    return n;
}

void Renderer::OnBeforeDestroy()
{
    // The node goes first, so that no pass can reach a dying renderer. Leaving the scene can still
    // send the invisible message through the game object, so it comes before the base class's
    // teardown.
    velto::intrusive_list::Unlink(m_PendingNode);
    const RendererLodHooks* lod = Service<const RendererLodHooks>::Get();
    if (m_LODGroup != nullptr && lod != nullptr && lod->removeFromGroup != nullptr)
        lod->removeFromGroup(*m_LODGroup, GetInstanceID());
    m_LODGroup = nullptr;
    RemoveFromScene();
    Super::OnBeforeDestroy();
}

void Renderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (!(mode & 1))
        SetRenderable(m_Renderable);
    // Only the layer's unique ID and the order are serialized. The layer value is looked up again
    // here, and the key is rebuilt from it below.
    if (mode & 13)
        if (TagManager* tags = GetTagManagerPtr())
            m_SortingLayer = static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID));
    Velto::GameObject* go = GetGameObjectPtr();
    // A renderer already in the scene is queued as well, which makes the next pass refresh its
    // node with the loaded values.
    QueueSceneRegistration(go != nullptr && go->IsActive());
    RecomputeSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded data may hold a remap list whose length differs from the material list's.
    SyncSubsetIndices();
}

void Renderer::ContextReset()
{
    Super::ContextReset();
    SetMaterialCount(1);
}

void Renderer::SetMessageInterest(int mask)
{
    // Must test the same bit as RefreshSceneNode, which writes this field too.
    if (m_SceneHandle != -1)
        GetRendererScene().GetNode(m_SceneHandle).willRender = static_cast<uint8_t>(mask & 16);
}

void Renderer::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    RemoveFromScene();
    // Coming last, this also drops a request queued by a handler that RemoveFromScene set off.
    velto::intrusive_list::Unlink(m_PendingNode);
}

void Renderer::BecameVisible()
{
    // The flag changes before anyone is told, so handlers see the new state. Here the event
    // precedes the message; BecameInvisible sends them the other way round.
    m_Visible = true;
    InvokeEvent(0);
    if (Velto::GameObject* go = GetGameObjectPtr())
        go->SendMessage(kOnBecameVisible);
}

void Renderer::BecameInvisible()
{
    m_Visible = false;
    if (Velto::GameObject* go = GetGameObjectPtr())
        go->SendMessage(kOnBecameInvisible);
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    Velto::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<int>(go->GetLayer()) : 0;
}

bool Renderer::ShouldBeInScene() const
{
    Velto::GameObject* go = GetGameObjectPtr();
    return m_Enabled && m_Renderable && go != nullptr && go->IsActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged value just repeats the comparison between what should be in the scene
    // and what is.
    SetRenderable(m_Renderable);
}

void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    const bool should = ShouldBeInScene();
    const bool in = m_SceneHandle != -1;
    // A renderer switched off while still queued also returns here and stays queued; the pass asks
    // ShouldBeInScene again and leaves it out.
    if (should == in)
        return;
    if (!should)
    {
        RemoveFromScene();
        velto::intrusive_list::Unlink(m_PendingNode);
        InvokeEvent(1);
    }
    else if (!IsQueuedForRegistration())
        LinkFront(gPending, m_PendingNode);
}

void Renderer::QueueSceneRegistration(bool queue)
{
    // Linking a node that is already in a list would break that list, hence the test. Unqueuing
    // does not take a renderer out of the scene.
    if (queue && !IsQueuedForRegistration())
        LinkFront(gPending, m_PendingNode);
    else if (!queue && IsQueuedForRegistration())
        velto::intrusive_list::Unlink(m_PendingNode);
}

void Renderer::ProcessPendingSceneRegistrations(bool includeDeferred)
{
    EnsureHead(gPending);
    EnsureHead(gDeferred);
    if (includeDeferred)
        SpliceBack(gPending, gDeferred);
    // A renderer queued during the walk lands in front of the walk's position
    // and waits in the deferred list: the walk always ends.
    // Every renderer watching a root bone is queued each frame, so the walk
    // asks ahead while one refreshes: two on, the node and the renderer's
    // first lines (the renderer found from where its node sits in it, without
    // a load); one on, what a skinned renderer reads of its root bone.
    PendingNode* node = gPending.next;
    while (node != &gPending)
    {
        // Read before the update, because a renderer that queues itself again moves its node to
        // the front, and following its links from there would repeat nodes.
        PendingNode* next = node->next;
        // The head has no owner, so the look-ahead must never treat it as a renderer.
        if (next != &gPending)
        {
            if (PendingNode* after = next->next; after != &gPending)
            {
                const ptrdiff_t nodeOffset = reinterpret_cast<const char*>(&node->owner->m_PendingNode) -
                                             reinterpret_cast<const char*>(node->owner);
                const Renderer* ahead =
                    reinterpret_cast<const Renderer*>(reinterpret_cast<const char*>(after) - nodeOffset);
                __builtin_prefetch(after);
                __builtin_prefetch(ahead);
                __builtin_prefetch(&ahead->m_RendererKind);
                SkinnedMeshRenderer::PrefetchRootChainHints(ahead);
            }
            if (next->owner->GetRendererKind() == kRendererSkinnedMesh)
                static_cast<const SkinnedMeshRenderer*>(next->owner)->PrefetchRootChain();
        }
        // Unlinked before the update, so that the renderer counts as not queued and can queue
        // itself again from inside it.
        velto::intrusive_list::Unlink(*node);
        node->owner->UpdateSceneRegistration();
        node = next;
    }
    // Only nodes queued during the walk are left. With A B pending and A queueing itself again, B
    // is still handled, then A moves to the deferred list until a pass includes it.
    SpliceBack(gDeferred, gPending);
}

void Renderer::UpdateSceneRegistration()
{
    // Decided now and not when queued, as the state may have changed since. AddToScene does
    // nothing for a renderer that has a handle, so queueing one of those is simply a refresh.
    if (ShouldBeInScene())
    {
        AddToScene();
        RefreshSceneNode();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle == -1)
        m_SceneHandle = GetRendererScene().AddRenderer(this);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    const bool wasVisible = m_Visible;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // Cleared before BecameInvisible, so that a handler changing the bounds or removing the
    // renderer again does not use the released handle.
    m_SceneHandle = -1;
    if (wasVisible)
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    AABB bounds;
    GetWorldAABB(bounds);
    SceneNode& node = GetRendererScene().GetNode(m_SceneHandle);
    GetRendererScene().SetBounds(m_SceneHandle, bounds);
    node.needsBoundsUpdate = false;
    Velto::GameObject* go = GetGameObjectPtr();
    node.willRender = static_cast<uint8_t>((go ? go->GetMessageInterest() : 0) & 16);
    node.layer = GetLayer();
    // Zeros are the values for a renderer without a LOD group; the hook overwrites index and mask
    // when there is one.
    node.lodReserved = 0;
    node.lodIndex = 0;
    node.lodMask = 0;
    const RendererLodHooks* lod = Service<const RendererLodHooks>::Get();
    if (m_LODGroup != nullptr && lod != nullptr && lod->computeMask != nullptr)
        lod->computeMask(*m_LODGroup, GetInstanceID(), node.lodIndex, node.lodMask);
}

void Renderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (m_TransformDirty)
    {
        if (t != nullptr)
            m_TransformType = t->GetLocalToWorldMatrix(m_WorldMatrix);
        else
        {
            m_WorldMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
            m_TransformType = 0;
        }
    }
    // The matrix and the local box are redone only when their own flag is set, but the world box
    // below depends on both and is recomputed every time.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Absolute matrix entries give the extent of the axis-aligned box around the transformed one.
    // Extent (1, 2, 3) turned 90 degrees about z becomes (2, 1, 3); signed entries could cancel
    // out or go negative.
    const Vector3f center = m_WorldMatrix.MultiplyPoint3(m_LocalAABB.m_Center);
    Vector3f extent;
    for (int r = 0; r < 3; ++r)
        extent[r] = std::fabs(m_WorldMatrix.Get(r, 0)) * m_LocalAABB.m_Extent.x +
                    std::fabs(m_WorldMatrix.Get(r, 1)) * m_LocalAABB.m_Extent.y +
                    std::fabs(m_WorldMatrix.Get(r, 2)) * m_LocalAABB.m_Extent.z;
    m_WorldAABB = AABB(center, extent);
}

void Renderer::SetMaterialCount(int count)
{
    // A negative count is ignored. New slots start as empty references.
    if (count < 0 || count == GetMaterialCount())
        return;
    m_Materials.resize_initialized(size_t(count), PPtr<Material>());
    SyncSubsetIndices();
    BoundsChanged();
}

void Renderer::SyncSubsetIndices()
{
    // An empty list means that material i draws subset i, and it stays empty. Otherwise new
    // entries map to themselves: {4, 7} grown to four materials becomes {4, 7, 2, 3}, and
    // shrinking cuts off the end.
    if (!m_SubsetIndices.empty() && m_SubsetIndices.size() != m_Materials.size())
    {
        const size_t old = m_SubsetIndices.size();
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = old; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    // Besides restoring the one-to-one mapping, an empty list makes GetRenderTransform return the
    // game object's own transform again.
    m_SubsetIndices.clear_dealloc();
    BoundsChanged();
}

void Renderer::SetSubsetIndex(int materialIndex, int subsetIndex)
{
    // The first remap fills in the identity, so that the other slots keep their subsets: with
    // three materials, mapping slot 1 to subset 5 gives {0, 5, 2}. An index out of range is
    // ignored, but the list has been made by then.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (materialIndex >= 0 && size_t(materialIndex) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(materialIndex)] = static_cast<uint32_t>(subsetIndex);
    BoundsChanged();
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void Renderer::BoundsChanged()
{
    m_BoundsDirty = true;
    // Outside the scene the flag alone is enough, because RefreshSceneNode asks for fresh bounds
    // on entry.
    if (m_SceneHandle != -1)
        GetRendererScene().SetNodeBoundsDirty(m_SceneHandle);
}

Transform* Renderer::GetRenderTransform() const
{
    // A non-empty remap list is what marks a renderer as statically batched. Its matrix then comes
    // from the batch root or the hidden one, not from its game object.
    if (m_SubsetIndices.empty())
        return GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (Transform* root = m_StaticBatchRoot.Get())
        return root;
    return GetHiddenBatchRoot();
}

Material* Renderer::GetInstantiatedMaterial(int index, int flags)
{
    // An index past the end counts as an empty slot.
    Material* shared = index < GetMaterialCount() ? GetMaterial(index).Get() : nullptr;
    Material* instance = Material::InstantiateForRenderer(shared, GetInstanceID(), flags, 0);
    // Getting the same material back means there is nothing to store in the slot.
    if (instance == shared)
        return instance;
    // SetMaterial does not grow the list. Asking for index 2 with one material makes three slots
    // and leaves slot 1 empty.
    if (GetMaterialCount() < index + 1)
        SetMaterialCount(index + 1);
    SetMaterial(instance->GetInstanceID(), index);
    return instance;
}

ShaderPropertyBlock& Renderer::GetOrCreatePropertyBlock()
{
    if (m_CustomProperties == nullptr)
    {
        m_CustomProperties = velto::NewWithLabel<ShaderPropertyBlock>(GetMemoryLabel());
        ShaderPropertyBlock::NoteVersionChange();
    }
    return *m_CustomProperties;
}

bool Renderer::ApplyPropertyBlock(GfxDevice& device) const
{
    const ShaderPropertyBlock* block = m_CustomProperties;
    if (block == nullptr || block->GetDescriptorCount() == 0)
        return false;
    // The device reads the entries during the call: a few live on the stack.
    constexpr size_t kStackEntries = 32;
    const size_t count = block->GetDescriptorCount();
    GfxPropertyEntry stack[kStackEntries];
    std::vector<GfxPropertyEntry> heap;
    GfxPropertyEntry* entries = stack;
    // Up to 32 entries stay on the stack; the 33rd moves them all to the vector, which lives until
    // after the device call.
    if (count > kStackEntries)
    {
        heap.resize(count);
        entries = heap.data();
    }
    const ShaderPropertyBlock::Descriptor* d = block->GetDescriptors();
    for (size_t i = 0; i < count; ++i)
        entries[i] = GfxPropertyEntry{d[i].name, d[i].rows, d[i].columns, d[i].textureDimension, d[i].arraySize,
                                      d[i].offset};
    // The hash goes out as stored, so it must have been recomputed since the block's last change.
    device.SetPropertyBlock(
        GfxPropertyBlock{entries, count, block->GetValues(), block->GetValueCount(), block->GetHash()});
    return true;
}

void Renderer::DropPropertyBlock(GfxDevice& device)
{
    device.SetPropertyBlock(GfxPropertyBlock());
}

void Renderer::ClearPropertyBlock()
{
    // Clearing a renderer that has no block is not noted as a change.
    if (m_CustomProperties != nullptr)
        ShaderPropertyBlock::NoteVersionChange();
    velto::DeleteWithLabel(m_CustomProperties, GetMemoryLabel());
    m_CustomProperties = nullptr;
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    RecomputeSortingKey();
}

void Renderer::SetSortingLayerID(int id)
{
    m_SortingLayerID = id;
    // There is no early return for an unchanged ID, so setting it again picks up a layer value
    // that has changed since. Without a tag manager the old value stays until PostLoad or another
    // call looks it up.
    if (TagManager* tags = GetTagManagerPtr())
        m_SortingLayer = static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(id));
    RecomputeSortingKey();
}

void Renderer::RecomputeSortingKey()
{
    m_SortingKey = ComputeSortingKey(m_SortingLayer, m_SortingOrder);
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Renderer)
