/*
 * Keeps a canvas's instruction array and the renderer slots pointing into it in step. Attaching
 * appends a record and a handle; detaching and clearing cut the link from both ends and give back
 * the mesh reference an instruction holds. Functions that add or remove entries first wait for the
 * batch build named by the list's reader, because that build reads the same arrays on job threads.
 * The last group of functions gives access to the list through plain calls, so callers need only a
 * forward declaration of it.
 */
#include "Runtime/ui/CanvasRenderInstructions.h"

#include "core/math/Bounds.h"
#include "Runtime/ui/CanvasBatching.h"

#include <cmath>

namespace UI
{
namespace
{
// A build in flight reads the instructions: nothing changes them under it.
void WaitForReader(CanvasInstructionList& list)
{
    if (list.reader != nullptr)
        WaitForCanvasBatch(*list.reader);
}

void DropMesh(CanvasInstruction& instruction)
{
    // Nulling the pointer after the release makes a second drop harmless: a detached instruction
    // stays in the array, and ClearInstructions later visits it again.
    if (instruction.sharedMesh != nullptr)
        instruction.sharedMesh->Release(kMemVertexData);
    instruction.sharedMesh = nullptr;
}
} // namespace

CanvasInstructionList::CanvasInstructionList() : handles(kMemRenderer), instructions(kMemRenderer) {}

CanvasInstructionList::~CanvasInstructionList()
{
    ReleaseInstructions(*this);
}

void AttachSlot(CanvasInstructionSlot& slot, CanvasInstructionList& list)
{
    WaitForReader(list);
    slot.list = &list;
    // Both indices are read before the appends, so they name the new entries. They can differ,
    // since a nested placeholder takes an instruction but no handle: after one slot and one
    // placeholder, the next slot gets handle 1 and instruction 2.
    slot.handleIndex = int32_t(list.handles.size());
    slot.instructionIndex = int32_t(list.instructions.size());
    CanvasInstruction& instruction = list.instructions.push_back(CanvasInstruction());
    instruction.ownIndex = slot.instructionIndex;
    list.handles.push_back(&slot);
    list.SetFlags(kInstructionListResort | kInstructionListRebatch);
}

void DetachSlot(CanvasInstructionSlot& slot)
{
    CanvasInstructionList* list = slot.list;
    if (list == nullptr)
    {
        slot.Reset();
        return;
    }
    WaitForReader(*list);
    // The record itself is not erased, which would shift the indices the other slots hold; the
    // resort requested below rebuilds the list.
    if (slot.instructionIndex >= 0 && size_t(slot.instructionIndex) < list->instructions.size())
        DropMesh(list->instructions[size_t(slot.instructionIndex)]);
    if (slot.handleIndex >= 0 && size_t(slot.handleIndex) < list->handles.size() &&
        list->handles[size_t(slot.handleIndex)] == &slot)
        list->handles[size_t(slot.handleIndex)] = nullptr;
    slot.Reset();
    list->SetFlags(kInstructionListResort | kInstructionListRebatch);
}

void ClearInstructions(CanvasInstructionList& list)
{
    WaitForReader(list);
    for (CanvasInstructionSlot* slot : list.handles)
        if (slot != nullptr && slot->list == &list)
            slot->Reset();
    for (CanvasInstruction& instruction : list.instructions)
        DropMesh(instruction);
    list.instructions.clear();
    list.handles.clear();
    list.recolored.clear();
    list.vertexTotal = 0;
    list.indexTotal = 0;
}

void ReleaseInstructions(CanvasInstructionList& list)
{
    // Must come before the deallocation: it needs the arrays to reach the slots and mesh
    // references.
    ClearInstructions(list);
    list.instructions.clear_dealloc();
    list.handles.clear_dealloc();
    list.recolored.clear_dealloc();
}

void UpdateInstructionRootBounds(CanvasInstruction& in)
{
    const MinMaxAABB& local = in.localBounds;
    if (local.IsValid())
        in.rootBounds = TransformBoxCorners(local, in.matrix);
    else
        in.rootBounds = MinMaxAABB();
    const MinMaxAABB& r = in.rootBounds;
    // Two boxes overlap when each number in one's first half is below its partner in the other's
    // second half. For x 0..10, y 0..5 the first half is (0, 0, -10, -5); a box at x 8..12, y 1..3
    // has the second half (12, 3, -8, -1), and all four compares hold. At x 11..12 the third would
    // be -10 < -11 and fail.
    in.boundsPair[0] = r.m_Min.x;
    in.boundsPair[1] = r.m_Min.y;
    in.boundsPair[2] = -r.m_Max.x;
    in.boundsPair[3] = -r.m_Max.y;
    in.boundsPair[4] = r.m_Max.x;
    in.boundsPair[5] = r.m_Max.y;
    in.boundsPair[6] = -r.m_Min.x;
    in.boundsPair[7] = -r.m_Min.y;
    in.flat = std::fabs(r.m_Min.z) <= 0.001f && std::fabs(r.m_Max.z) <= 0.001f ? 1 : 0;
}

void AppendNestedPlaceholder(CanvasInstructionList& list, const Matrix4x4f& toRoot, const Rectf& rect)
{
    WaitForReader(list);
    CanvasInstruction& in = list.instructions.push_back(CanvasInstruction());
    in.ownIndex = int32_t(list.instructions.size()) - 1;
    in.nested = 1;
    in.matrix = toRoot;
    in.localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0), Vector3f(rect.x + rect.width, rect.y + rect.height, 0));
    UpdateInstructionRootBounds(in);
}
} // namespace UI

namespace UI
{
CanvasInstructionList* CreateCanvasInstructionList(MemoryLabel)
{
    return new CanvasInstructionList();
}

void DestroyCanvasInstructionList(CanvasInstructionList* list)
{
    delete list;
}

uint16_t GetInstructionListFlags(const CanvasInstructionList& list)
{
    return list.flags;
}

void SetInstructionListFlags(CanvasInstructionList& list, uint16_t flags)
{
    list.SetFlags(flags);
}

bool IsInstructionListEmpty(const CanvasInstructionList& list)
{
    return list.IsEmpty();
}

void SetInstructionListReader(CanvasInstructionList& list, CanvasBatchData* reader)
{
    list.reader = reader;
}

void SetInstructionListRootSpaceMatrix(CanvasInstructionList& list, const Matrix4x4f& worldToRoot)
{
    list.rootSpaceMatrix = worldToRoot;
}

void ReleaseInstructionList(CanvasInstructionList& list)
{
    ReleaseInstructions(list);
}

void DetachCanvasInstructionSlot(CanvasInstructionSlot& slot)
{
    DetachSlot(slot);
}
} // namespace UI
