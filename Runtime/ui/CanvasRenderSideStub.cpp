// Stand-in for the render-instruction side until it lands: a list that
// keeps its flags, matrix and attached slots, and a batch data with nothing
// to draw.
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderer.h"

#include <vector>

namespace UI
{
// Starts with both flags set. instructionCount is only ever set to 0 here, so such a list reports
// itself empty, and CanvasRenderer::MarkCanvasChainForResort then climbs through every parent
// canvas.
class CanvasInstructionList
{
public:
    uint16_t flags = kInstructionListRebatch | kInstructionListResort;
    Matrix4x4f rootSpace = Matrix4x4f::identity;
    std::vector<CanvasInstructionSlot*> handles;
    int instructionCount = 0;
};

class CanvasBatchData
{
};

CanvasInstructionList* CreateCanvasInstructionList(MemoryLabel)
{
    return new CanvasInstructionList();
}
void DestroyCanvasInstructionList(CanvasInstructionList* list)
{
    // Resets the slots still attached, so that none keeps a pointer to the deleted list.
    if (list != nullptr)
        ReleaseInstructionList(*list);
    delete list;
}
CanvasBatchData* CreateCanvasBatchData(MemoryLabel)
{
    return new CanvasBatchData();
}
void DestroyCanvasBatchData(CanvasBatchData* batchData)
{
    delete batchData;
}
uint16_t GetInstructionListFlags(const CanvasInstructionList& list)
{
    return list.flags;
}
void SetInstructionListFlags(CanvasInstructionList& list, uint16_t flags)
{
    list.flags |= flags;
}
bool IsInstructionListEmpty(const CanvasInstructionList& list)
{
    return list.instructionCount == 0;
}
void SetInstructionListRootSpaceMatrix(CanvasInstructionList& list, const Matrix4x4f& worldToRoot)
{
    list.rootSpace = worldToRoot;
}
void ReleaseInstructionList(CanvasInstructionList& list)
{
    // A slot that now belongs to another list is left alone; null entries are slots already
    // detached.
    for (CanvasInstructionSlot* slot : list.handles)
        if (slot != nullptr && slot->list == &list)
            slot->Reset();
    list.handles.clear();
    list.instructionCount = 0;
}
void DetachCanvasInstructionSlot(CanvasInstructionSlot& slot)
{
    if (slot.list == nullptr)
        return;
    CanvasInstructionList& list = *slot.list;
    // The entry becomes null instead of being erased, so the handle indices of later slots stay
    // right.
    if (slot.handleIndex >= 0 && static_cast<size_t>(slot.handleIndex) < list.handles.size())
        list.handles[slot.handleIndex] = nullptr;
    slot.Reset();
    list.flags |= kInstructionListRebatch | kInstructionListResort;
}
void SyncRenderer(CanvasRenderer& renderer)
{
    // Nothing is copied; with the bits cleared, HasMoved reports false until the next change.
    renderer.ClearDirtyFlags();
}
void UpdateCanvas(Canvas& canvas, bool driveRect)
{
    // Runs before the sync, so a renderer dirtied by the rect update is handled in this same call.
    if (driveRect)
        canvas.UpdateCanvasRectTransform(true);
    if (GetCanvasRegistryPtr() != nullptr)
        GetCanvasRegistry().SyncDirtyRenderers(canvas);
    // Each canvas is finished before its children, depth first.
    canvas.GetInstructionList().flags = 0;
    for (Canvas* child : canvas.GetChildren())
        UpdateCanvas(*child, driveRect);
}
void ReleaseBatchData(CanvasBatchData&) {}
void DrawOverlayCanvas(Canvas&) {}
void QueueCanvas(Canvas&, Camera*, uint16_t&, bool) {}
} // namespace UI
