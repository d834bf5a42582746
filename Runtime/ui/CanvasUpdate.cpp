// The canvas side of the render instructions: the hierarchy walk that
// attaches renderers, the renderer sync and the per-frame canvas update.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderInstructions.h"

#include <algorithm>

namespace UI
{
namespace
{
// Keeps a canvas's instruction list in step with the renderers below it and starts the batch work
// that reads the list. UpdateCanvas goes down the canvas tree; a canvas with pending work waits
// for its running batch, resorts if flagged, has its dirty renderers synced, then recolours or
// rebuilds. A resort marks the renderers it attaches dirty, so the sync has to follow it. The
// list's flags, its recolored indices and recolorBlocked carry the outcome of a sync to that last
// choice. A started batch holds pointers into the list, so instructions may be written only after
// WaitForCanvasBatch.
Transform* TransformOf(const Velto::Component& c)
{
    return c.GetTransformPtr();
}

// The canvas's group alpha: its parent canvas's (1 for a root) times the
// groups from its own game object up to the parent canvas's, exclusive.
float CanvasGroupAlpha(Canvas& canvas)
{
    Canvas* parent = canvas.GetParentCanvas();
    const float outer = parent != nullptr ? CanvasGroupAlpha(*parent) : 1.0f;
    // Groups multiply down the chain: with 0.5 on the parent canvas and 0.5 on this one, the
    // result is 0.25.
    return GetGroupAlpha(TransformOf(canvas), parent != nullptr ? TransformOf(*parent) : nullptr, outer);
}

uint32_t SubsetCount(size_t subMeshes, size_t materials)
{
    // A subset needs both a submesh and a material, so 3 submeshes with 2 materials give at most 2
    // subsets.
    return uint32_t(std::min<size_t>(std::min(subMeshes, materials), kMaxCanvasSubsets));
}

// Keeps the list's vertex and index totals current without summing over its renderers: the
// renderer remembers what it last added, and only the difference is applied. The totals size the
// next batch build, so every mesh or cull change has to come through here.
void UpdateShares(CanvasRenderer& r)
{
    Canvas* canvas = r.GetCanvas();
    CanvasInstructionList* list = r.GetMainSlot().list;
    if (canvas == nullptr || list == nullptr)
        return;
    // Signed 64-bit, because the difference can be negative: a total of 100 with an old share of
    // 40 and a new count of 24 becomes 84. A culled renderer leaves both at 0 and so takes its old
    // share out.
    int64_t vertices = 0, indices = 0;
    if (!r.GetCull())
    {
        const dynamic_array<SubMesh>& subs = r.GetSubMeshes();
        const size_t n = std::min<size_t>(subs.size(), kMaxCanvasSubsets);
        for (size_t k = 0; k < n; ++k)
        {
            vertices += subs[k].vertexCount;
            indices += subs[k].indexCount;
        }
        // The pop instruction carries the same submeshes as the main one, so the geometry counts
        // twice.
        if (r.GetHasPopInstruction())
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    list->vertexTotal = uint32_t(int64_t(list->vertexTotal) + vertices - r.GetVertexShare());
    list->indexTotal = uint32_t(int64_t(list->indexTotal) + indices - r.GetIndexShare());
    r.SetShares(int32_t(vertices), int32_t(indices));
}

void CopyMaterials(CanvasInstruction& in, const dynamic_array<InstanceID>& materials, size_t subMeshes)
{
    const size_t n = std::min<size_t>(materials.size(), kMaxCanvasSubsets);
    // Entries past the renderer's materials are reset to 0, so none survive from an earlier,
    // longer list.
    for (size_t k = 0; k < kMaxCanvasSubsets; ++k)
        in.materials[k] = k < n ? materials[k] : 0;
    in.subsetCount = SubsetCount(subMeshes, materials.size());
}

// Attaches a slot and marks the renderer for a full sync.
void AttachRenderer(CanvasRenderer& r, CanvasInstructionSlot& slot, CanvasInstructionList& list)
{
    AttachSlot(slot, list);
    r.MarkDirty(kAllDirtyButForceSync);
}

// Depth-first walk that appends to the list in drawing order: a renderer's main slot, then
// everything below it, then its pop slot. placed counts the nested canvases met so far.
struct ResortWalk
{
    Canvas& canvas;
    CanvasInstructionList& list;
    float placed = 0;

    void Visit(Transform& t)
    {
        // A transform whose game object failed to load has no renderer.
        Velto::GameObject* go = t.GetGameObjectPtr();
        CanvasRenderer* r = go != nullptr ? go->QueryComponent<CanvasRenderer>() : nullptr;
        bool ours = false;
        if (r != nullptr)
        {
            Canvas* owner = r->FindCanvas();
            if (owner == &canvas)
            {
                ours = true;
                // Whatever the renderer was attached to before, this resort owns it now.
                if (r->GetMainSlot().IsAttached() && r->GetMainSlot().list != &list)
                    DetachSlot(r->GetMainSlot());
                r->SetCanvas(&canvas);
                // With the share back at 0, the next UpdateShares adds the renderer's full counts
                // and not a difference to what it had before the resort.
                r->SetShares(0, 0);
                AttachRenderer(*r, r->GetMainSlot(), list);
            }
            else if (owner != nullptr)
                PlaceNested(*owner);
        }
        for (size_t i = 0; i < t.GetChildrenCount(); ++i)
            Visit(t.GetChild(i));
        // Done after the children, so the pop instruction stands behind all that was appended
        // below this renderer.
        if (ours && r->GetHasPopInstruction())
        {
            if (r->GetPopSlot().IsAttached() && r->GetPopSlot().list != &list)
                DetachSlot(r->GetPopSlot());
            AttachRenderer(*r, r->GetPopSlot(), list);
        }
    }

    // The child canvas of this one that holds owner gets one placeholder,
    // where its first renderer is met.
    void PlaceNested(Canvas& owner)
    {
        // Climbs from the owner to the canvas directly below this one; a canvas nested two levels
        // down is thus represented by its parent. It ends at null if the owner is not below this
        // canvas.
        Canvas* child = &owner;
        while (child != nullptr && child->GetParentCanvas() != &canvas)
            child = child->GetParentCanvas();
        // An order index of -1 means not yet placed, which ResortCanvas sets before the walk;
        // without this test each further renderer of the child would append another placeholder.
        if (child == nullptr || child->GetOverrideSorting() || child->GetOrderIndex() != -1.0f)
            return;
        Matrix4x4f toRoot;
        MultiplyAffineMatrices(list.rootSpaceMatrix, TransformOf(*child)->GetLocalToWorldMatrix(), toRoot);
        Rectf rect(0, 0, 0, 0);
        if (RectTransform* rt = dynamic_cast<RectTransform*>(TransformOf(*child)))
            rect = rt->GetRect();
        AppendNestedPlaceholder(list, toRoot, rect);
        child->SetOrderIndex(placed);
        placed += 1;
    }
};

// Absolute depths over the owner's handles, a nested canvas numbered where
// its placeholder stands.
void NumberDepths(Canvas& canvas, int32_t& depth)
{
    CanvasInstructionList& list = canvas.GetInstructionList();
    dynamic_array<Canvas*>& children = canvas.GetChildren();
    // counted is the number of instruction positions already passed. A gap before a slot's index
    // is a placeholder: with handles at 0 and 2 and a child holding one handle between them, the
    // first gets depth 0, the child's 1 and the last 2.
    size_t child = 0;
    int32_t counted = 0;
    for (CanvasInstructionSlot* slot : list.handles)
    {
        if (slot == nullptr)
            continue;
        while (slot->instructionIndex > counted && child < children.size())
        {
            NumberDepths(*children[child++], depth);
            ++counted;
        }
        slot->absoluteDepth = depth++;
        counted = std::max(counted, slot->instructionIndex + 1);
    }
    // Children whose place comes after the last handle, or that no gap accounted for, are numbered
    // at the end.
    while (child < children.size())
        NumberDepths(*children[child++], depth);
}

} // namespace

void ResortCanvas(Canvas& canvas)
{
    CanvasInstructionList& list = canvas.GetInstructionList();
    // A running build may still read the instructions that are cleared next.
    WaitForCanvasBatch(canvas.GetBatchData());
    ClearInstructions(list);
    for (Canvas* child : canvas.GetChildren())
        child->SetOrderIndex(-1.0f);
    if (Transform* t = TransformOf(canvas))
    {
        ResortWalk walk{canvas, list};
        walk.Visit(*t);
    }
    // Has to precede the numbering, which matches children to gaps in array order.
    canvas.SortChildren();
    int32_t depth = 0;
    // Numbering restarts at the sorting owner and not at this canvas, because depths run on
    // through nested canvases and a change here shifts those that follow.
    NumberDepths(*canvas.GetSortingOwner(), depth);
    list.ClearFlags(kInstructionListResort);
    list.SetFlags(kInstructionListRebatch);
}

// Copies what the dirty bits name from the renderer into its main and pop instructions, then
// decides between a recolour and a rebuild. The instructions must not be in use by a batch at that
// time.
void SyncRenderer(CanvasRenderer& r)
{
    CanvasInstructionSlot& main = r.GetMainSlot();
    const uint16_t bits = r.GetDirtyFlags();
    if (!main.IsAttached() || bits == 0)
        return;
    // The bits stay set, so an inactive renderer catches up at a later sync.
    if (!r.IsActive() && !(bits & kForceSync))
        return;
    CanvasInstructionList& list = *main.list;
    CanvasInstructionSlot* slots[2] = {&main, r.GetPopSlot().IsAttached() ? &r.GetPopSlot() : nullptr};
    // Transform, bounds and clip changes lead to a rebuild only when the renderer asked for one;
    // the other changes below set rebatch themselves.
    const bool asked = (bits & kRebatch) != 0;
    // Colour and group alpha change only the vertices' colours.
    const bool recolorOnly = (bits & ~(kColorDirty | kGroupAlphaDirty | kRebatch | kForceSync)) == 0;
    bool rebatch = false;
    Transform* transform = TransformOf(r);

    Matrix4x4f toRoot = Matrix4x4f::identity;
    if ((bits & kTransformDirty) && transform != nullptr)
        MultiplyAffineMatrices(list.rootSpaceMatrix, transform->GetLocalToWorldMatrix(), toRoot);
    // Called once for both slots, since it already doubles the counts for a pop instruction.
    if (bits & (kCullDirty | kMeshDirty))
        UpdateShares(r);
    float groupAlpha = 1.0f;
    if (bits & kGroupAlphaDirty)
    {
        Canvas* canvas = r.GetCanvas();
        // Stops at the renderer's canvas with an outer alpha of 1; the canvas's own group alpha is
        // handed to the batch separately, and including it here would apply it twice.
        groupAlpha = GetGroupAlpha(transform, canvas != nullptr ? TransformOf(*canvas) : nullptr, 1.0f);
    }

    for (int s = 0; s < 2; ++s)
    {
        CanvasInstructionSlot* slot = slots[s];
        if (slot == nullptr || slot->list == nullptr || slot->instructionIndex < 0 ||
            size_t(slot->instructionIndex) >= slot->list->instructions.size())
            continue;
        CanvasInstruction& in = slot->list->instructions[size_t(slot->instructionIndex)];
        const dynamic_array<InstanceID>& materials = s == 0 ? r.GetMaterials() : r.GetPopMaterials();
        // An alpha reaching or leaving 0 changes what is drawn.
        const bool drawnBefore = in.color.a > 0.0f && in.groupAlpha > 0.0f;
        if (bits & kOrderDirty)
        {
            in.ownIndex = slot->instructionIndex;
            rebatch = true;
        }
        if (bits & kTransformDirty)
        {
            in.matrix = toRoot;
            rebatch |= asked;
        }
        if (bits & kCullDirty)
        {
            in.cull = r.GetCull() ? 1 : 0;
            rebatch = true;
        }
        if (bits & kMeshDirty)
        {
            SharedMeshData* mesh = r.GetSharedMeshData();
            // The new reference is taken before the old one is released, so setting the same mesh
            // again cannot drop its last reference in between.
            if (mesh != nullptr)
                mesh->AddRef();
            if (in.sharedMesh != nullptr)
                in.sharedMesh->Release(kMemVertexData);
            in.sharedMesh = mesh;
            const dynamic_array<SubMesh>& subs = r.GetSubMeshes();
            const size_t n = std::min<size_t>(subs.size(), kMaxCanvasSubsets);
            for (size_t k = 0; k < kMaxCanvasSubsets; ++k)
                in.subMeshes[k] = k < n ? subs[k] : SubMesh();
            in.subsetCount = SubsetCount(n, materials.size());
            rebatch = true;
        }
        if (bits & kLocalBoundsDirty)
        {
            in.localBounds = r.GetLocalBounds();
            rebatch = true;
        }
        if (bits & kBoundsDirty)
        {
            // Works from the instruction alone, so the matrix and local bounds are stored before
            // it.
            UpdateInstructionRootBounds(in);
            rebatch |= asked;
        }
        if (bits & kClipDirty)
        {
            in.clip = r.IsClipping() ? 1 : 0;
            in.clipRect = r.GetClipRect();
            rebatch |= asked;
        }
        if (bits & kColorDirty)
        {
            in.color = r.GetColor();
            rebatch = true;
        }
        if (bits & kGroupAlphaDirty)
        {
            in.groupAlpha = groupAlpha;
            rebatch = true;
        }
        if (bits & kMaterialDirty)
        {
            CopyMaterials(in, materials, std::min<size_t>(r.GetSubMeshes().size(), kMaxCanvasSubsets));
            in.textureID = r.GetTextureID();
            in.alphaTexture = r.IsAlphaTexture() ? 1 : 0;
            rebatch = true;
        }
        // Alpha going from 1 to 0.5 only records the index, and the continue skips the rebuild
        // flag although rebatch is true. Going from 1 to 0, or from 0 to 1, falls through to the
        // rebuild.
        if (recolorOnly && drawnBefore && in.color.a > 0.0f && in.groupAlpha > 0.0f)
        {
            slot->list->recolored.push_back(uint32_t(slot->instructionIndex));
            continue;
        }
        // Set even if no rebuild was asked for: the instruction now differs from the built batch
        // in more than colour, so later colour changes must not take the recolour path until a
        // build has run.
        if (!recolorOnly)
            slot->list->recolorBlocked = true;
        if (rebatch)
            slot->list->SetFlags(kInstructionListRebatch);
    }
    r.ClearDirtyFlags();
}

namespace
{
// A canvas's group alpha, looked up only when its batch is built: a group
// change marks the renderers below it, so a canvas that builds nothing
// this frame has no use for it.
struct LazyGroupAlpha
{
    Canvas& canvas;
    // Points to the caller's object on the stack, valid because children are updated inside the
    // parent's call. Siblings share its cached value.
    LazyGroupAlpha* parent;
    float value = 1.0f;
    bool known = false;

    float Get()
    {
        if (!known)
        {
            Canvas* up = canvas.GetParentCanvas();
            // The parent pointer is null where the update started; if that canvas is itself
            // nested, the alpha above it is computed directly.
            const float outer = parent != nullptr ? parent->Get() : up != nullptr ? CanvasGroupAlpha(*up) : 1.0f;
            value = GetGroupAlpha(TransformOf(canvas), up != nullptr ? TransformOf(*up) : nullptr, outer);
            known = true;
        }
        return value;
    }
};

// Nothing to resort, sync, recolour or rebuild.
bool IsQuiet(Canvas& canvas, const CanvasRegistry* registry)
{
    const CanvasInstructionList& list = canvas.GetInstructionList();
    return !list.HasFlags(kInstructionListResort | kInstructionListRebatch) && list.recolored.empty() &&
           (registry == nullptr || !registry->MayHaveDirtyRenderers(canvas));
}

void UpdateCanvasWithAlpha(Canvas& canvas, bool driveRect, LazyGroupAlpha& alphaOf)
{
    CanvasBatchData& batch = canvas.GetBatchData();
    CanvasInstructionList& list = canvas.GetInstructionList();
    CanvasRegistry* registry = GetCanvasRegistryPtr();
    // Outside the quiet test, so a root's rect is driven even when nothing else changed.
    if (driveRect && canvas.IsRootCanvas())
    {
        WaitForCanvasBatch(batch);
        canvas.UpdateCanvasRectTransform(true);
    }
    if (!IsQuiet(canvas, registry))
    {
        // Nothing may change the instructions while a build reads them.
        WaitForCanvasBatch(batch);
        // Precedes the resort and the sync, which both multiply by the list's root space matrix.
        canvas.UpdateRootSpaceMatrixIfMoved();
        if (list.HasFlags(kInstructionListResort))
            ResortCanvas(canvas);
        if (registry != nullptr)
            registry->SyncDirtyRenderers(canvas);
        // Tries the cheaper recolour first. If it is blocked, the canvas is fully transparent or
        // the batch refuses, the rebatch flag is set and the next block builds in the same frame.
        if (!list.HasFlags(kInstructionListRebatch) && !list.recolored.empty())
        {
            const float alpha = alphaOf.Get();
            const uint32_t count = alpha > 0.0f ? uint32_t(list.instructions.size()) : 0u;
            if (list.recolorBlocked || count == 0 ||
                !StartBatchRecolor(batch, count, list.instructions.data(), list.recolored.data(),
                                   uint32_t(list.recolored.size()), alpha))
                list.SetFlags(kInstructionListRebatch);
            list.recolored.clear();
        }
        if (list.HasFlags(kInstructionListRebatch))
        {
            const float alpha = alphaOf.Get();
            // At alpha 0 the build is started with no instructions, which leaves nothing to draw.
            const uint32_t count = alpha > 0.0f ? uint32_t(list.instructions.size()) : 0u;
            StartBatchBuild(batch, count, list.instructions.data(), list.vertexTotal, list.indexTotal, alpha);
            list.ClearFlags(kInstructionListRebatch);
            list.recolored.clear();
            // The build takes in every change so far, so colour-only changes can be recoloured
            // again.
            list.recolorBlocked = false;
            canvas.SetBoundsDirtyUpTheChain();
        }
    }
    // The children in children order; a child that rebuilt marks its own
    // bounds (and this canvas's) dirty.
    for (size_t i = 0; i < canvas.GetChildren().size(); ++i)
    {
        LazyGroupAlpha childAlpha{*canvas.GetChildren()[i], &alphaOf};
        UpdateCanvasWithAlpha(*canvas.GetChildren()[i], driveRect, childAlpha);
    }
}
} // namespace

void UpdateCanvas(Canvas& canvas, bool driveRect)
{
    LazyGroupAlpha alpha{canvas, nullptr};
    UpdateCanvasWithAlpha(canvas, driveRect, alpha);
}
} // namespace UI
