/*
 * Keeps the table of renderers that culling walks, as parallel arrays of nodes, world bounds and
 * visibility bits in which a handle is simply an index. Static nodes come first and keep their
 * places; dynamic ones follow and are moved to fill gaps. Moved renderers are queued and their
 * bounds refreshed together, culling results then set the visibility bits, and
 * NotifyBecameInvisible ends the cycle by ageing them. While the removal lock is held, additions
 * are refused and removals wait in a list. Intermediate renderers are kept apart, in an owning
 * list and in linked lists of the users of an asset.
 */
#include "Runtime/meshes/RendererScene.h"

#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/math/Bounds.h"
#include "core/utility/Prefetch.h"
#include "Runtime/meshes/Renderer.h"

#include <algorithm>
#include <cstdlib>

// Earlier contents are discarded, not copied. The list must already be initialised, because its
// old pointer is freed first.
void AllocateIndexList(VisibleIndexList& list, int32_t capacity)
{
    FreeIndexList(list);
    if (capacity > 0)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is
        // rounded up to 16: 5 indices need 20 bytes and get 32.
        const size_t bytes = (size_t(capacity) * sizeof(int32_t) + 15) & ~size_t(15);
        list.indices = static_cast<int32_t*>(std::aligned_alloc(16, bytes));
    }
    list.capacity = capacity;
    list.size = 0;
}

// Leaves a valid empty list, so freeing it again does no harm.
void FreeIndexList(VisibleIndexList& list)
{
    std::free(list.indices);
    list.indices = nullptr;
    list.size = 0;
    list.capacity = 0;
}

// IntermediateRenderer ---------------------------------------------------------

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material.SetInstanceID(material);
    // A layer outside 0 to 31 falls back to layer 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = castShadows ? 1 : 0;
    m_ReceiveShadows = receiveShadows;
    m_WorldMatrix = worldMatrix;
    m_TransformType = ClassifyMatrixScale(worldMatrix, 1e-5f);
    m_LocalAABB = localBounds;
    m_WorldAABB = TransformAABBCorners(localBounds, worldMatrix);
    BaseBecameVisible();
    // The matrix and the world bounds were both set just above, so nothing is left to recompute.
    m_TransformDirty = m_BoundsDirty = false;
}

// IntermediateRendererList -----------------------------------------------------

void IntermediateRendererList::Add(BaseRenderer* renderer)
{
    // The list takes ownership of the renderer, which Clear deletes. Layer and bounds are copied
    // at this moment and do not follow later changes.
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->BaseGetLayer();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
}

// Deletes the renderers from index first on and keeps those before it: with 5 nodes and first = 3,
// nodes 3 and 4 go.
void IntermediateRendererList::Clear(size_t first)
{
    for (size_t i = first; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    // Without this test, a first beyond the end would make resize grow the arrays with empty
    // nodes.
    if (first < m_Nodes.size())
    {
        m_Nodes.resize(first);
        m_Bounds.resize(first);
    }
}

// RendererScene ----------------------------------------------------------------

namespace
{
void SceneCulledCallback(const VisibleIndexList* visibleLists, const CullingRendererLists& lists)
{
    GetRendererScene().OnSceneCulled(visibleLists, lists);
}

// Only a Renderer stores its handle; other kinds of BaseRenderer are moved without being told.
void TellNewHandle(BaseRenderer* renderer, SceneHandle handle)
{
    if (Renderer* r = dynamic_cast<Renderer*>(renderer))
        r->SetSceneHandle(handle);
}
} // namespace

RendererScene::RendererScene()
{
    GetGlobalCallbacks().sceneCulled.Register(&SceneCulledCallback);
}

// The callback goes first, so no culling result can reach a scene that is being taken down.
// Intermediate renderers are deleted; those in the main table are not owned and are left alone.
RendererScene::~RendererScene()
{
    GetGlobalCallbacks().sceneCulled.Unregister(&SceneCulledCallback);
    m_Intermediate.Clear(0);
    ClearStaticPart();
}

void RendererScene::AssertNoJobReaders() const
{
    // Culling jobs walk these arrays; the main thread must wait for them first.
    VELTO_ASSERT(!HasJobReaders());
}

// Returns -1 while the removal lock is held; the renderer is not queued, so the caller has to add
// it again later. New nodes go to the end and so belong to the dynamic part. The handle can change
// when another node is removed.
SceneHandle RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_LockCount > 0)
        return -1;
    AssertNoJobReaders();
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->BaseGetLayer();
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return static_cast<SceneHandle>(m_Nodes.size() - 1);
}

BaseRenderer* RendererScene::RemoveRenderer(SceneHandle handle)
{
    VELTO_FAIL_IF_V(handle < 0 || handle >= GetNodeCount(), "Invalid SceneHandle", nullptr);
    SceneNode& node = m_Nodes[size_t(handle)];
    // Copied out because applying pending removals can put another renderer into this slot or
    // shrink the array.
    BaseRenderer* removed = node.renderer;
    if (m_LockCount > 0)
    {
        // The node stays until the lock is gone; the flag keeps jobs and
        // notifications away from it and stops a second entry.
        if (!node.removalPending)
        {
            node.removalPending = 1;
            m_PendingRemovals.push_back(handle);
        }
        return removed;
    }
    // Pending handles must not be moved by the swap below. Applying them may
    // move this renderer's own node into a freed slot, telling it its new handle.
    ApplyPendingRemovals();
    if (const Renderer* r = dynamic_cast<const Renderer*>(removed))
        handle = r->GetSceneHandle();
    VELTO_ASSERT(handle >= 0 && handle < GetNodeCount() && m_Nodes[size_t(handle)].renderer == removed);
    RemoveUnlocked(handle);
    return removed;
}

// Takes a node out at once. In the dynamic part the last node fills the gap: removing 2 of 6 nodes
// moves node 5 to index 2 and tells its renderer.
void RendererScene::RemoveUnlocked(SceneHandle handle)
{
    AssertNoJobReaders();
    const size_t h = size_t(handle);
    // Static nodes keep their indices, so the slot is only emptied. Loops over the table must
    // therefore expect a null renderer.
    if (handle < m_StaticCount)
    {
        m_Nodes[h].renderer = nullptr;
        m_Nodes[h].needsBoundsUpdate = false;
        m_Nodes[h].removalPending = 0;
        m_Visibility[h] = 0;
        return;
    }
    const size_t last = m_Nodes.size() - 1;
    if (h != last)
    {
        m_Nodes[h] = m_Nodes[last];
        m_Bounds[h] = m_Bounds[last];
        // All bits: dropping "seen last frame" would lose OnBecameInvisible.
        m_Visibility[h] = m_Visibility[last];
        // The queued entry still names the old index, so the new one is queued as well.
        // RefreshDirtyBounds skips the old entry, since that index is now past the end or belongs
        // to a later node with its own flag.
        if (m_Nodes[h].needsBoundsUpdate)
            m_DirtyBounds.push_back(handle);
        TellNewHandle(m_Nodes[h].renderer, handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

// Does nothing while the lock is held, so it may be called at any point; the removals then wait
// for a later call.
void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty() || m_LockCount > 0)
        return;
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    m_PendingRemovals.erase(std::unique(m_PendingRemovals.begin(), m_PendingRemovals.end()),
                            m_PendingRemovals.end());
    // Highest first: swapping with the last node never moves a pending one.
    std::vector<int> pending;
    pending.swap(m_PendingRemovals);
    // With nodes 2 and 5 pending out of 6, node 5 is simply dropped and node 4 then fills slot 2.
    // In the other order, node 5 would move into slot 2 and its pending handle would be lost.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        if (*it < GetNodeCount() && m_Nodes[size_t(*it)].removalPending)
            RemoveUnlocked(*it);
}

// The flag keeps a node from being queued again, however often its renderer moves before the next
// refresh.
void RendererScene::SetNodeBoundsDirty(SceneHandle handle)
{
    SceneNode& node = m_Nodes[size_t(handle)];
    if (node.needsBoundsUpdate)
        return;
    node.needsBoundsUpdate = true;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::PrefetchDirtyBoundsAhead(size_t i) const
{
    // The handles come in the order the renderers moved, scattered over the
    // table; what a refresh reads is a chain of loads (node, renderer, its
    // game object, its transform), each asked for one handle nearer than the
    // one before it.
    auto refreshed = [&](size_t ahead) -> const BaseRenderer*
    {
        // Entries past the end of the queue, stale handles and nodes already refreshed give null,
        // so no prefetch follows a pointer that will not be used.
        if (i + ahead >= m_DirtyBounds.size() || m_DirtyBounds[i + ahead] >= GetNodeCount())
            return nullptr;
        const SceneNode& node = m_Nodes[size_t(m_DirtyBounds[i + ahead])];
        return node.needsBoundsUpdate ? node.renderer : nullptr;
    };
    // The distances are stages: the node is asked for 8 entries ahead, the renderer and its bounds
    // slot at 4, the component at 3, the game object at 2 and the transform at 1. Each stage reads
    // what an earlier one has fetched.
    if (i + 8 < m_DirtyBounds.size() && m_DirtyBounds[i + 8] < GetNodeCount())
        __builtin_prefetch(&m_Nodes[size_t(m_DirtyBounds[i + 8])]);
    if (const BaseRenderer* r = refreshed(4))
    {
        r->PrefetchForDraw();
        r->PrefetchTransformInfo();
        __builtin_prefetch(&m_Bounds[size_t(m_DirtyBounds[i + 4])]);
    }
    if (const BaseRenderer* r = refreshed(3))
        if (const Renderer* component = r->AsComponentRenderer())
            __builtin_prefetch(component);
    if (const BaseRenderer* r = refreshed(2))
        if (const Renderer* component = r->AsComponentRenderer())
            __builtin_prefetch(component->GetGameObjectPtr());
    if (const BaseRenderer* r = refreshed(1))
        if (const Renderer* component = r->AsComponentRenderer())
            if (const Transform* t = component->GetTransformPtr())
                PrefetchLines(t, sizeof(Transform));
}

void RendererScene::RefreshDirtyBounds()
{
    AssertNoJobReaders();
    for (size_t i = 0; i < m_DirtyBounds.size(); ++i)
    {
        PrefetchDirtyBoundsAhead(i);
        const int h = m_DirtyBounds[i];
        // Removals since the handle was queued may have shortened the table.
        if (h >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[size_t(h)];
        // A cleared flag means a duplicate entry was already handled; a null renderer is an
        // emptied static slot.
        if (!node.needsBoundsUpdate || node.renderer == nullptr)
            continue;
        node.renderer->GetWorldAABB(m_Bounds[size_t(h)]);
        node.needsBoundsUpdate = false;
    }
    m_DirtyBounds.clear();
}

// Forgets the queue without recomputing, so the stored bounds stay as they were. The flags must be
// cleared too, or these nodes could not be queued again.
void RendererScene::ClearDirtyBounds()
{
    for (int h : m_DirtyBounds)
        if (h < GetNodeCount())
            m_Nodes[size_t(h)].needsBoundsUpdate = false;
    m_DirtyBounds.clear();
}

// Locks nest by counting. Releasing the last one does not carry out the waiting removals; that
// takes a call to ApplyPendingRemovals.
void RendererScene::SetRemovalLock(bool lock)
{
    if (lock)
        ++m_LockCount;
    else
    {
        VELTO_ASSERT(m_LockCount > 0);
        if (m_LockCount > 0)
            --m_LockCount;
    }
}

void RendererScene::OnSceneCulled(const VisibleIndexList* visibleLists, const CullingRendererLists&)
{
    const VisibleIndexList& s = visibleLists[kCullStaticScene];
    for (int32_t i = 0; i < s.size; ++i)
        m_Visibility[size_t(s.indices[i])] |= kVisibleThisFrame;
    // Dynamic indices count from the start of the dynamic part: with 100 static nodes, index 3
    // means node 103.
    const VisibleIndexList& d = visibleLists[kCullDynamicScene];
    for (int32_t i = 0; i < d.size; ++i)
        m_Visibility[size_t(d.indices[i] + m_StaticCount)] |= kVisibleThisFrame;

    SetRemovalLock(true);
    // Script code may add or remove renderers; the lock keeps the arrays fixed.
    for (size_t i = 0; i < m_Visibility.size(); ++i)
    {
        // The comparison is for equality, so the call goes out only when the node was not visible
        // last frame and has not been told yet. A second culling pass in the same frame sends
        // nothing new.
        if (m_Visibility[i] != kVisibleThisFrame || m_Nodes[i].removalPending || m_Nodes[i].renderer == nullptr)
            continue;
        m_Nodes[i].renderer->BaseBecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetRemovalLock(false);
}

// Meant to run once per frame, after the frame's culling: it compares this frame with the last and
// then ages the bits, so a second call would take visible renderers for hidden ones.
void RendererScene::NotifyBecameInvisible()
{
    ApplyPendingRemovals();
    SetRemovalLock(true);
    // Equality again: seen last frame and not in this one. The lock holds the arrays still while
    // renderers run their own code.
    for (size_t i = 0; i < m_Visibility.size(); ++i)
        if (m_Visibility[i] == kVisibleLastFrame && m_Nodes[i].renderer != nullptr && !m_Nodes[i].removalPending)
            m_Nodes[i].renderer->BaseBecameInvisible();
    SetRemovalLock(false);
    // This frame's bit moves up to become the last frame's bit, and all others are dropped,
    // including the note that the visible call was sent. The shift relies on the two bits being
    // neighbours.
    for (uint8_t& v : m_Visibility)
        v = static_cast<uint8_t>((v & kVisibleThisFrame) << 1);
    // Carries out removals requested during the calls above, unless an outer lock is still held.
    ApplyPendingRemovals();
}

void RendererScene::ClearStaticPart()
{
    for (SceneNode& node : m_Nodes)
        node.staticIndex = -1;
    // Must be zero before the loop, or RemoveUnlocked would treat the empty slots as static and
    // leave them in place.
    m_StaticCount = 0;
    // Going downwards, all nodes above i are already known to be filled, so the node swapped into
    // a gap is never an empty one.
    for (int i = GetNodeCount() - 1; i >= 0; --i)
        if (m_Nodes[size_t(i)].renderer == nullptr)
            RemoveUnlocked(i);
}

void RendererScene::RebuildIfRequested()
{
    if (!m_RebuildRequested)
        return;
    m_RebuildRequested = false;
    // No occlusion module in this build: the rebuild only drops the static
    // part, so every node is dynamic afterwards.
    ApplyPendingRemovals();
    // Done while the queued handles still match their nodes, before the static part is dropped and
    // nodes move.
    RefreshDirtyBounds();
    ClearStaticPart();
}

// Empties the main table without deleting renderers or telling them, so handles they still hold
// are no longer valid. The intermediate list is not touched.
void RendererScene::Clear()
{
    AssertNoJobReaders();
    m_Nodes.clear();
    m_Bounds.clear();
    m_Visibility.clear();
    m_DirtyBounds.clear();
    m_PendingRemovals.clear();
    m_StaticCount = 0;
    m_LockCount = 0;
}

// Built on first use, which is also when the culling callback gets registered.
RendererScene& GetRendererScene()
{
    static RendererScene scene;
    return scene;
}

// IntermediateUsers ------------------------------------------------------------

void IntermediateUsers::Add(IntermediateRenderer& renderer)
{
    // A renderer is in one list at a time, since it carries the links itself. Adding it again
    // moves it to the end, and adding it elsewhere takes it out of its old list.
    Remove(renderer);
    renderer.m_UsersOwner = this;
    renderer.m_UsersPrevious = m_Last;
    renderer.m_UsersNext = nullptr;
    if (m_Last != nullptr)
        m_Last->m_UsersNext = &renderer;
    else
        m_First = &renderer;
    m_Last = &renderer;
}

void IntermediateUsers::Remove(IntermediateRenderer& renderer)
{
    // The renderer's own record decides which list is changed, so this works even when called on a
    // different list. A renderer in no list is left as it is.
    IntermediateUsers* owner = renderer.m_UsersOwner;
    if (owner == nullptr)
        return;
    if (renderer.m_UsersPrevious != nullptr)
        renderer.m_UsersPrevious->m_UsersNext = renderer.m_UsersNext;
    else
        owner->m_First = renderer.m_UsersNext;
    if (renderer.m_UsersNext != nullptr)
        renderer.m_UsersNext->m_UsersPrevious = renderer.m_UsersPrevious;
    else
        owner->m_Last = renderer.m_UsersPrevious;
    renderer.m_UsersPrevious = renderer.m_UsersNext = nullptr;
    renderer.m_UsersOwner = nullptr;
}

void IntermediateUsers::Clear()
{
    // Each Remove advances m_First, which ends the loop. The renderers are only unlinked, not
    // deleted.
    while (m_First != nullptr)
        Remove(*m_First);
}

// No count is stored, so this walks the whole list.
int IntermediateUsers::GetCount() const
{
    int count = 0;
    for (const IntermediateRenderer* r = m_First; r != nullptr; r = r->m_UsersNext)
        ++count;
    return count;
}

void IntermediateUsers::Notify(IntermediateUsers& list, int kind)
{
    // Other kinds of notification do not concern these renderers and are dropped before the walk.
    if (kind != kIntermediateAssetDeleted && kind != kIntermediateBoundsChanged)
        return;
    for (IntermediateRenderer* r = list.m_First; r != nullptr;)
    {
        // Taken first: the renderer may leave the list in its operation.
        IntermediateRenderer* next = r->m_UsersNext;
        if (kind == kIntermediateAssetDeleted)
            r->OnAssetDeleted();
        else
            r->OnAssetBoundsChanged();
        r = next;
    }
}
