#pragma once
// Canvas batch building: a chain of jobs turns a canvas's instructions into
// render elements (gather), orders them by overlap depth so that elements
// which do not overlap can share draw calls (depth sort over a 120-unit
// grid), merges runs of equal material, texture and clipping into batches and
// sub-batches of at most 65535 vertices, and finally writes the vertices into
// the canvas's own buffers (the geometry job, CanvasGeometry.h).
//
// The jobs read the instructions and write only the batch data of their
// canvas; the main thread waits for the batch fence (WaitForCanvasBatch)
// before it changes the instructions again, draws or releases the canvas.
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/ui/CanvasGeometry.h"

#include <cstdint>

class SharedMeshData;
class ShaderPropertyBlock;

namespace UI
{
struct CanvasInstruction;
struct CanvasBatchBuild; // the jobs' working state, CanvasBatching.cpp

enum : uint32_t
{
    kCanvasGridCellSize = 120,
    // 16-bit indices: a sub-batch addresses at most this many vertices.
    kMaxCanvasSubBatchVertices = 65535,
    kCanvasGatherMinimumPerRange = 1024,
    // The depth-sort grid's bounds: an element spanning more cells than
    // this, or bounds that are not finite, sorts like a non-flat element (in
    // hierarchy order, alone at its depth) instead of filling the grid.
    kMaxCanvasGridCellsPerElement = 4096,
    // Cell entries held at once; past it the grid starts over as after a
    // non-flat element. Bounds the sort's memory whatever the element sizes.
    kMaxCanvasGridEntries = 1u << 18,
};

// One drawn subset of an instruction.
struct CanvasRenderElement
{
    Matrix4x4f matrix;
    float boundsPair[8];
    MinMaxAABB rootBounds;
    ColorRGBA color;
    Rectf clipRect;
    SharedMeshData* sharedMesh;
    int32_t material;
    uint32_t texture;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t elementIndex;
    uint32_t instruction; // the instruction it was gathered from
    int32_t depth;
    float groupAlpha;
    uint8_t alphaTexture;
    uint8_t clip;
    uint8_t nested;
    uint8_t flat;
    uint8_t cull;
    uint8_t valid;
};

// One element in drawing order, as the geometry job reads it.
struct CanvasDrawEntry
{
    Matrix4x4f matrix;
    ColorRGBA color;
    SharedMeshData* sharedMesh; // one reference, dropped by the geometry job
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex; // of its sub-batch
    uint8_t valid;
};

struct CanvasBatch
{
    uint8_t nested; // stands for the next nested canvas
    int32_t material;
    int32_t firstSubBatch;
    int32_t subBatchCount;
};

// Records and their property blocks stay and are reused across builds.
struct CanvasSubBatch
{
    ShaderPropertyBlock* properties;
    DrawBuffersRange range;
};

class CanvasBatchData
{
public:
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    bool HasBuffers() const { return vertexBuffer != nullptr && indexBuffer != nullptr; }

    dynamic_array<CanvasBatch> batches;
    // The first usedSubBatches records belong to the current batches.
    dynamic_array<CanvasSubBatch> subBatches;
    uint32_t usedSubBatches = 0;
    MinMaxAABB bounds; // of every batched element, root space
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexBufferBytes = 0;
    uint32_t indexBufferBytes = 0;
    uint32_t vertexStride = 0; // 0 until the declaration is made
    VertexDeclaration* vertexDeclaration = nullptr;
    JobSyncPoint fence;       // the last job of the build
    uint32_t deviceFence = 0; // the geometry job's handle with the device
    bool inFlight = false;    // listed among the builds to wait for
    dynamic_array<uint32_t> recolorFences; // handles of the in-place rewrites
    // The drawn quads that are one axis-aligned rectangle, in drawing order,
    // written by the geometry job and the in-place rewrites.
    dynamic_array<CanvasCoverQuad> covers;
    CanvasBatchBuild* build = nullptr;
    // Changes with every build, in-place rewrite and release, to a value no
    // batch data had before: what the batches draw is the same while it
    // stands still.
    uint32_t version = 0;
};

// Starts a build over the instructions (0 of them: the canvas draws nothing).
// The instructions must stay unchanged until the fence is waited for.
void StartBatchBuild(CanvasBatchData& data, uint32_t instructionCount, const CanvasInstruction* instructions,
                     uint32_t vertexTotal, uint32_t indexTotal, float groupAlpha);
// Rewrites in place the vertices of the changed instructions, whose colour
// or group alpha alone changed since the last build (alpha above 0 before
// and after): their elements keep their batches, order and vertex ranges,
// so only their vertices are written again. False when the last build
// cannot be patched (no geometry kept, another instruction list or canvas
// alpha, an index out of range): the caller starts a full build instead.
bool StartBatchRecolor(CanvasBatchData& data, uint32_t instructionCount, const CanvasInstruction* instructions,
                       const uint32_t* changed, uint32_t changedCount, float groupAlpha);
// The job fence of the last build, then the device's fence of its geometry.
void WaitForCanvasBatch(CanvasBatchData& data);
// Waits for every build in flight (main thread).
void WaitForAllCanvasBatches();
// Waits, then releases the property blocks, the device fence and both
// buffers; the declaration is made again by the next build (device loss).
void ReleaseBatchData(CanvasBatchData& data);

// The build's stages on plain records, run in order by the jobs; open for
// tests and benchmarks.
// Fills max(1, subset count) elements per instruction; answers how many
// are valid, moved to the front in order and renumbered.
uint32_t GatherCanvasElements(const CanvasInstruction* instructions, uint32_t count,
                              dynamic_array<CanvasRenderElement>& out, bool takeReferences);
struct CanvasDepthGrid; // reusable state of the depth sort
CanvasDepthGrid* CreateCanvasDepthGrid();
void DestroyCanvasDepthGrid(CanvasDepthGrid* grid);
// Gives every element its depth and sorts by depth, material, texture, index.
void SortCanvasElements(CanvasDepthGrid& grid, CanvasRenderElement* elements, uint32_t count);
// Cells the grid has allocated room for (for tests of its bounds).
size_t GetCanvasDepthGridCapacity(const CanvasDepthGrid& grid);
// The drawing order of the elements (their depths set), held by the grid.
const uint32_t* OrderCanvasElements(CanvasDepthGrid& grid, CanvasRenderElement* elements, uint32_t count);
// Fills batches, sub-batches and one draw entry per element, taking the
// elements in the given order (null: as they are).
void BuildCanvasBatches(CanvasBatchData& data, const CanvasRenderElement* elements, uint32_t count,
                        const ColorRGBA& batchColor, dynamic_array<CanvasDrawEntry>& entries,
                        const uint32_t* order = nullptr);
// Whether a later element may share a draw with an earlier one.
bool CanvasElementsCanBatch(const CanvasRenderElement& earlier, const CanvasRenderElement& later);

// Property names of the sub-batches, interned once.
int CanvasMainTexProperty();
int CanvasTextureSampleAddProperty();
int CanvasUseClipRectProperty();
int CanvasClipRectProperty();
} // namespace UI
