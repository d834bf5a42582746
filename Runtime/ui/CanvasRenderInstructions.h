#pragma once
// A canvas's render instructions: one flat, hierarchy-ordered list per canvas
// with one instruction per attached canvas renderer (two with a pop
// instruction) and one placeholder per nested canvas. The batch builder reads
// only these records, never the renderers. Main thread; never written while a
// batch build of the same canvas runs (every writer waits for the canvas's
// batch fence first).
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasRenderer.h"

#include <cstdint>

class SharedMeshData;

namespace UI
{
enum : uint32_t
{
    // A renderer draws at most this many sub-mesh and material pairs.
    kMaxCanvasSubsets = 5,
};

struct CanvasInstruction
{
    int32_t materials[kMaxCanvasSubsets] = {};
    SubMesh subMeshes[kMaxCanvasSubsets] = {};
    uint32_t subsetCount = 0;
    uint32_t textureID = 0;
    SharedMeshData* sharedMesh = nullptr; // one counted reference
    int32_t ownIndex = 0;
    Matrix4x4f matrix = Matrix4x4f(Matrix4x4f::IdentityTag{}); // to root-canvas space
    MinMaxAABB localBounds;
    MinMaxAABB rootBounds;
    // (xmin, ymin, -xmax, -ymax) and (xmax, ymax, -xmin, -ymin) of the root
    // bounds: one four-wide compare tests overlap.
    float boundsPair[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    float groupAlpha = 1.0f;
    Rectf clipRect = Rectf(0, 0, 0, 0);
    uint8_t clip = 0;
    uint8_t alphaTexture = 0;
    uint8_t nested = 0; // a placeholder for a nested canvas
    uint8_t flat = 1;   // the root bounds lie at z = 0 of the root canvas
    uint8_t cull = 0;
};

class CanvasInstructionList
{
public:
    CanvasInstructionList();
    ~CanvasInstructionList();
    CanvasInstructionList(const CanvasInstructionList&) = delete;
    CanvasInstructionList& operator=(const CanvasInstructionList&) = delete;

    bool IsEmpty() const { return instructions.empty(); }
    void SetFlags(uint16_t bits) { flags = uint16_t(flags | bits); }
    void ClearFlags(uint16_t bits) { flags = uint16_t(flags & ~bits); }
    bool HasFlags(uint16_t bits) const { return (flags & bits) != 0; }

    // World-to-local matrix of the root canvas's transform.
    Matrix4x4f rootSpaceMatrix = Matrix4x4f(Matrix4x4f::IdentityTag{});
    // The slots attached to this list in attachment order; null once detached.
    dynamic_array<CanvasInstructionSlot*> handles;
    dynamic_array<CanvasInstruction> instructions;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint16_t flags = 0;
    // Instructions whose colour or group alpha alone changed since the last
    // build, drawn before and after: their vertices are rewritten in place
    // instead of the canvas being rebuilt.
    dynamic_array<uint32_t> recolored;
    // An instruction changed in another way without asking for a rebatch:
    // the next change rebuilds the whole canvas, as a full build would show it.
    bool recolorBlocked = false;
    // The batch whose build reads these instructions on the job threads
    // (the owning canvas's): every change here waits for it first.
    CanvasBatchData* reader = nullptr;
};

// Appends a default instruction for the slot and asks for a resort and a
// rebatch.
void AttachSlot(CanvasInstructionSlot& slot, CanvasInstructionList& list);
// Drops the instruction's mesh reference and the handle; the slot detaches.
void DetachSlot(CanvasInstructionSlot& slot);
// Detaches every slot still pointing here and drops every mesh reference;
// both totals become 0. Keeps the arrays' memory for the next resort.
void ClearInstructions(CanvasInstructionList& list);
// ClearInstructions, then frees the arrays (canvas stop or destruction).
void ReleaseInstructions(CanvasInstructionList& list);
// Root bounds, bounds pair and flat flag from the local bounds and matrix.
void UpdateInstructionRootBounds(CanvasInstruction& instruction);
// Appends a nested canvas's placeholder: matrix to root space and the local
// box of its rect at z = 0.
void AppendNestedPlaceholder(CanvasInstructionList& list, const Matrix4x4f& toRoot, const Rectf& rect);

// Copies a renderer's dirty state into its instructions (main and pop) and
// clears its dirty bits. Through UI::CanvasRegistry::SyncDirtyRenderers.
void SyncRenderer(CanvasRenderer& renderer);
// The per-frame canvas update: resort when asked, sync the dirty renderers,
// start a batch build when asked, then the child canvases. Hook 16 calls it
// with driveRect off for every canvas of the root list.
void UpdateCanvas(Canvas& canvas, bool driveRect);
// Re-attaches every renderer of the canvas's subtree in hierarchy order and
// numbers absolute depths from the canvas's sorting owner.
void ResortCanvas(Canvas& canvas);
} // namespace UI
