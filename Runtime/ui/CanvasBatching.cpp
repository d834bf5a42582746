/*
 * Turns a canvas's instructions into batches, sub-batches and the vertex and index data they draw.
 * StartBatchBuild runs a chain of jobs (gather, combine, sort, batch) and then lets the device
 * schedule the job that writes the geometry; all of them share one CanvasBatchBuild record.
 * StartBatchRecolor reuses the maps kept from the last build to rewrite only a span of vertices
 * when colours change. Both first call WaitForCanvasBatch, because the jobs read and write the
 * batch data without locks. Mesh references taken while gathering are given back by whichever job
 * uses the draw entries last.
 */
#include "Runtime/ui/CanvasBatching.h"

#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/math/ColorSpace.h"
#include "core/threads/JobRanges.h"
#include "Runtime/gfx/GfxBufferJobs.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGeometry.h"
#include "Runtime/ui/CanvasRenderInstructions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace UI
{
// The depth sort's grid: open addressing over integer cell coordinates, each
// cell a list of entries. A stamp per slot empties the table in O(1), and the
// arrays keep their memory between builds.
struct CanvasDepthGrid
{
    // One entry is stored per covered cell, so an element over 2 by 3 cells adds six. next is an
    // index into entries, not a pointer, and stays valid when the array grows; -1 ends the list.
    struct Entry
    {
        float xmin, ymin, xmax, ymax;
        int32_t depth; // relative to the base of the grid's run
        uint32_t element;
        int32_t next;
    };
    // A slot counts as filled only while its stamp equals the grid's. head is the newest entry of
    // the cell.
    struct Slot
    {
        int32_t i, j;
        uint32_t stamp;
        int32_t head;
    };
    // Sorting these small keys avoids moving the much larger elements; index leads back to the
    // element and breaks the last ties.
    struct SortKey
    {
        int32_t depth;
        int32_t material;
        uint32_t texture;
        uint32_t index;
    };

    CanvasDepthGrid()
        : entries(kMemRenderer), slots(kMemRenderer), keys(kMemRenderer), scratch(kMemRenderer), order(kMemRenderer)
    {
    }

    void Reset()
    {
        entries.clear();
        used = 0;
        // Stamp 0 marks slots never filled, so it must not become the current one. When the
        // counter wraps, old stamps could match again, so they are all wiped and counting restarts
        // at 1.
        if (++stamp == 0)
        {
            for (Slot& s : slots)
                s.stamp = 0;
            stamp = 1;
        }
    }

    // The table keeps only the low bits of the result, while i sits in the high half of the key.
    // The shifts fold the high half down so that cells differing only in i spread out too.
    static uint32_t Hash(int32_t i, int32_t j)
    {
        uint64_t h = (uint64_t(uint32_t(i)) << 32) | uint32_t(j);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return uint32_t(h);
    }

    Slot* Find(int32_t i, int32_t j)
    {
        if (slots.empty())
            return nullptr;
        const uint32_t mask = uint32_t(slots.size()) - 1;
        for (uint32_t p = Hash(i, j) & mask;; p = (p + 1) & mask)
        {
            Slot& s = slots[p];
            // A stale slot ends the search: cells are never removed one by one, so a filled cell
            // cannot lie beyond a gap in its probe path. Insert leaves at least half the table
            // free, so the loop always ends.
            if (s.stamp != stamp)
                return nullptr;
            if (s.i == i && s.j == j)
                return &s;
        }
    }

    Slot& Insert(int32_t i, int32_t j)
    {
        // The table stays at most half full: with 256 slots the 128th cell still fits and the
        // 129th doubles it. A call may therefore move every slot, and references from earlier
        // calls go stale.
        if ((used + 1) * 2 > slots.size())
            Grow();
        const uint32_t mask = uint32_t(slots.size()) - 1;
        for (uint32_t p = Hash(i, j) & mask;; p = (p + 1) & mask)
        {
            Slot& s = slots[p];
            if (s.stamp != stamp)
            {
                s = Slot{i, j, stamp, -1};
                ++used;
                return s;
            }
            if (s.i == i && s.j == j)
                return s;
        }
    }

    void Grow()
    {
        // Sizes start at 256 and double, so they remain powers of two, as the masks in Find and
        // Insert need.
        const size_t capacity = slots.empty() ? 256 : slots.size() * 2;
        dynamic_array<Slot> old(kMemRenderer);
        old.swap(slots);
        slots.resize_initialized(capacity, Slot{0, 0, 0, -1});
        const uint32_t oldStamp = stamp;
        // The new slots carry stamp 0, so 1 is free to be the current stamp. Only slots filled
        // under the old stamp are carried over; their lists stay intact because head is an index
        // into entries, which do not move here.
        stamp = 1;
        used = 0;
        for (const Slot& s : old)
            if (s.stamp == oldStamp)
            {
                Slot& n = Insert(s.i, s.j);
                n.head = s.head;
            }
    }

    dynamic_array<Entry> entries;
    dynamic_array<Slot> slots;
    dynamic_array<SortKey> keys;
    dynamic_array<CanvasRenderElement> scratch;
    dynamic_array<uint32_t> order;
    uint32_t stamp = 1;
    size_t used = 0;
};

// What the jobs of one build share; lives in the batch data and keeps its
// arrays from build to build.
struct CanvasBatchBuild
{
    // The device hands the geometry job a pointer to output, the first
    // member of a standard-layout record that leads back here.
    struct GeometryJob
    {
        BufferJobOutput output;
        CanvasBatchBuild* build;
    };

    // An in-place rewrite: the device lends the span's vertices to one job.
    struct RecolorJob
    {
        BufferJobOutput output;
        CanvasBatchBuild* build;
    };

    CanvasBatchBuild()
        : elements(kMemRenderer), entries(kMemRenderer), entryVertex(kMemRenderer), entryInstruction(kMemRenderer),
          instructionFirst(kMemRenderer), instructionEntries(kMemRenderer), recolorEntries(kMemRenderer)
    {
    }
    ~CanvasBatchBuild() { DestroyCanvasDepthGrid(grid); }

    CanvasBatchData* data = nullptr;
    // Borrowed, not owned: the jobs read this array after StartBatchBuild has returned, so it must
    // stay unchanged until the batch has been waited for.
    const CanvasInstruction* instructions = nullptr;
    uint32_t instructionCount = 0;
    JobRange ranges[16] = {};
    uint32_t rangeCount = 0;
    // Indexed by range, like rangeValid: where the range's region of elements begins, and how many
    // elements at its front are valid.
    uint32_t rangeFirstElement[16] = {};
    uint32_t rangeValid[16] = {};
    uint32_t elementCount = 0;
    dynamic_array<CanvasRenderElement> elements;
    dynamic_array<CanvasDrawEntry> entries;
    CanvasDepthGrid* grid = nullptr;
    // Points into the grid's own order array, so the next sort overwrites it. The elements
    // themselves stay in gathered order.
    const uint32_t* order = nullptr; // drawing order, from the sort
    ColorRGBA batchColor = ColorRGBA(1, 1, 1, 1);
    // Says whether a geometry job comes after BatchJob, and so which of the two releases the mesh
    // references held by the entries.
    bool geometryFollows = false;
    bool linearColorSpace = false;
    GeometryJob geometry = {};
    FencedRecord fenced;

    // Kept from the last build for in-place rewrites: per draw entry its
    // first vertex in the buffer and its instruction (kNoInstruction for a
    // placeholder), per instruction its entries (instructionEntries from
    // instructionFirst[i] to instructionFirst[i + 1]).
    static constexpr uint32_t kNoInstruction = ~0u;
    dynamic_array<uint32_t> entryVertex;
    dynamic_array<uint32_t> entryInstruction;
    dynamic_array<uint32_t> instructionFirst;
    dynamic_array<uint32_t> instructionEntries;
    bool geometryWritten = false; // the last build's vertices are in the buffer
    // The index in entries that recolorEntries[0] stands for; entry n of the build is
    // recolorEntries[n - recolorFirstEntry].
    uint32_t recolorFirstEntry = 0;
    dynamic_array<CanvasDrawEntry> recolorEntries;
    RecolorJob recolor = {};
    FencedRecord recolorFenced;
};

namespace
{
struct PropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName textureSampleAdd{"_TextureSampleAdd"};
    FastPropertyName useClipRect{"_UseClipRect"};
    FastPropertyName clipRect{"_ClipRect"};
};
const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

// The material's object is live; the last answers are kept, since a
// canvas's elements mostly share a few materials.
struct MaterialLiveness
{
    int32_t live = 0;
    int32_t dead = 0;
    bool IsLive(int32_t id)
    {
        // This test has to come first: live and dead both start at 0, so an id of 0 would
        // otherwise match live and count as a live material.
        if (id == 0)
            return false;
        if (id == live)
            return true;
        if (id == dead)
            return false;
        if (Object::IDToPointerThreadSafe(id) != nullptr)
        {
            live = id;
            return true;
        }
        dead = id;
        return false;
    }
};

void FillElement(const CanvasInstruction& in, uint32_t k, CanvasRenderElement& e)
{
    e.matrix = in.matrix;
    std::memcpy(e.boundsPair, in.boundsPair, sizeof(e.boundsPair));
    e.rootBounds = in.rootBounds;
    e.color = in.color;
    e.clipRect = in.clipRect;
    e.sharedMesh = in.sharedMesh;
    // An instruction without subset k gets zero counts and material 0. Such an element passes the
    // validity test only if it is a nested canvas's placeholder.
    const bool has = k < in.subsetCount;
    e.material = has ? in.materials[k] : 0;
    e.texture = in.textureID;
    if (has)
    {
        const SubMesh& s = in.subMeshes[k];
        e.firstVertex = s.firstVertex;
        e.vertexCount = s.vertexCount;
        e.firstIndexByte = s.firstByte;
        e.indexCount = s.indexCount;
    }
    else
    {
        e.firstVertex = e.vertexCount = e.firstIndexByte = e.indexCount = 0;
    }
    e.elementIndex = 0;
    e.instruction = 0;
    e.depth = 0;
    e.groupAlpha = in.groupAlpha;
    e.alphaTexture = in.alphaTexture;
    e.clip = in.clip;
    e.nested = in.nested;
    e.flat = in.flat;
    e.cull = in.cull;
    e.valid = 0;
}

bool IsElementValid(const CanvasRenderElement& e, MaterialLiveness& materials)
{
    // A placeholder has nothing to draw, but it must keep its place so that the nested canvas is
    // drawn between the right neighbours.
    if (e.nested)
        return true;
    // (xmin, ymin, -xmax, -ymax): a non-empty area has xmin < xmax, ymin < ymax.
    const bool area = e.boundsPair[0] < -e.boundsPair[2] && e.boundsPair[1] < -e.boundsPair[3];
    // The maxima are stored negated: a pair of (0, 0, -10, -5) spans 0 to 10 by 0 to 5 and has an
    // area. Bounds that are not a number fail both comparisons and drop the element, as do culled
    // and fully transparent ones.
    return area && e.sharedMesh != nullptr && e.vertexCount != 0 && e.indexCount != 0 && !e.cull &&
           e.groupAlpha > 0.0f && e.color.a > 0.0f && materials.IsLive(e.material);
}

// Gathers instructions [first, first + count) into out from index base;
// answers the valid elements, moved to the front of that region.
uint32_t GatherRange(const CanvasInstruction* instructions, uint32_t first, uint32_t count, CanvasRenderElement* out,
                     bool takeReferences)
{
    MaterialLiveness materials;
    uint32_t valid = 0;
    for (uint32_t i = first; i < first + count; ++i)
    {
        const CanvasInstruction& in = instructions[i];
        // At least one turn is taken even without subsets, so that a placeholder gets its element.
        // ElementSlots must count with the same limits, or the regions would be too small.
        const uint32_t subsets = std::max<uint32_t>(1, std::min<uint32_t>(in.subsetCount, kMaxCanvasSubsets));
        for (uint32_t k = 0; k < subsets; ++k)
        {
            // A rejected element is simply overwritten by the next one. valid never passes the
            // number of candidates seen, so the writes stay inside the range's region.
            CanvasRenderElement& e = out[valid];
            FillElement(in, k, e);
            e.instruction = i;
            if (!IsElementValid(e, materials))
                continue;
            e.valid = 1;
            // The reference keeps the mesh alive while later jobs read it, even if the renderer
            // lets it go meanwhile. ReleaseCanvasDrawEntries gives it back once the entries are
            // done with.
            if (!e.nested && takeReferences)
                e.sharedMesh->AddRef();
            ++valid;
        }
    }
    return valid;
}

// An upper bound, since elements that turn out invalid are counted too. It lets the storage be
// sized before any job runs.
uint32_t ElementSlots(const CanvasInstruction* instructions, uint32_t first, uint32_t count)
{
    uint32_t n = 0;
    for (uint32_t i = first; i < first + count; ++i)
        n += std::max<uint32_t>(1, std::min<uint32_t>(instructions[i].subsetCount, kMaxCanvasSubsets));
    return n;
}

bool SameClipRect(const Rectf& a, const Rectf& b)
{
    const float eps = 0.000001f;
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.width - b.width) <= eps &&
           std::fabs(a.height - b.height) <= eps;
}

// The clip rectangle matters only when clipping is on; two unclipped elements with different
// rectangles still match.
bool SameDrawState(const CanvasRenderElement& a, const CanvasRenderElement& b)
{
    return a.material == b.material && a.texture == b.texture && a.clip == b.clip &&
           a.alphaTexture == b.alphaTexture && (!a.clip || SameClipRect(a.clipRect, b.clipRect));
}

// The cells [i0, i1) x [j0, j1) an element covers, when they are few enough
// for the grid; false for bounds that are not finite or too large.
bool CellSpan(const CanvasRenderElement& e, int32_t& i0, int32_t& i1, int32_t& j0, int32_t& j1)
{
    // Doubles keep the cell count of very large float bounds from overflowing before it is
    // compared with the limit.
    const double xmin = e.boundsPair[0], ymin = e.boundsPair[1];
    const double xmax = -double(e.boundsPair[2]), ymax = -double(e.boundsPair[3]);
    if (!std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        return false;
    const double cell = kCanvasGridCellSize;
    // The end cells are exclusive. Bounds from half a cell to exactly two cells give floor 0 and
    // ceil 2, so cells 0 and 1; an edge lying on a cell border does not claim the next cell.
    const double fi0 = std::floor(xmin / cell), fi1 = std::ceil(xmax / cell);
    const double fj0 = std::floor(ymin / cell), fj1 = std::ceil(ymax / cell);
    const double cells = (fi1 - fi0) * (fj1 - fj0);
    // Cell coordinates must also fit the grid's 32-bit keys.
    const double limit = 1073741824.0;
    if (!(cells >= 1.0) || cells > double(kMaxCanvasGridCellsPerElement) || fi0 < -limit || fi1 > limit ||
        fj0 < -limit || fj1 > limit)
        return false;
    i0 = int32_t(fi0);
    i1 = int32_t(fi1);
    j0 = int32_t(fj0);
    j1 = int32_t(fj1);
    return true;
}

// Job bodies ------------------------------------------------------------------

void GatherJob(void* userData, unsigned index)
{
    // Each index writes only its own region of elements and its own rangeValid place, so the
    // ranges can run side by side without locks.
    CanvasBatchBuild& b = *static_cast<CanvasBatchBuild*>(userData);
    const JobRange& r = b.ranges[index];
    b.rangeValid[index] = GatherRange(b.instructions, uint32_t(r.start), uint32_t(r.count),
                                      b.elements.data() + b.rangeFirstElement[index], true);
}

void CombineJob(void* userData)
{
    CanvasBatchBuild& b = *static_cast<CanvasBatchBuild*>(userData);
    // Closes the gaps the ranges left. With regions starting at 0 and 10 that hold 4 and 8 valid
    // elements, the second moves from 10 to 4 and the total is 12. Source and target can overlap
    // as they do here, hence memmove. Going through the ranges in order is safe because n never
    // passes the start of the next region.
    uint32_t n = 0;
    for (uint32_t r = 0; r < b.rangeCount; ++r)
    {
        const uint32_t from = b.rangeFirstElement[r];
        if (from != n && b.rangeValid[r] != 0)
            std::memmove(static_cast<void*>(b.elements.data() + n), b.elements.data() + from,
                         sizeof(CanvasRenderElement) * b.rangeValid[r]);
        n += b.rangeValid[r];
    }
    for (uint32_t i = 0; i < n; ++i)
        b.elements[i].elementIndex = i;
    b.elementCount = n;
}

void SortJob(void* userData)
{
    CanvasBatchBuild& b = *static_cast<CanvasBatchBuild*>(userData);
    // The grid is made on the first sort and kept, so later builds reuse its arrays.
    if (b.grid == nullptr)
        b.grid = CreateCanvasDepthGrid();
    b.order = OrderCanvasElements(*b.grid, b.elements.data(), b.elementCount);
}

// Where each entry's vertices go and which entries each instruction drew,
// for rewrites in place until the next build.
void MapEntries(CanvasBatchBuild& b)
{
    const uint32_t count = uint32_t(b.entries.size());
    b.entryVertex.resize_uninitialized(count);
    b.entryInstruction.resize_uninitialized(count);
    b.instructionFirst.clear();
    b.instructionFirst.resize_initialized(size_t(b.instructionCount) + 1, 0u);
    // written counts vertices in the order the geometry job lays them down, skipping placeholders,
    // so it gives each entry's first vertex in the buffer. drawn counts the entries that will be
    // listed under an instruction.
    uint32_t written = 0, drawn = 0;
    for (uint32_t n = 0; n < count; ++n)
    {
        const CanvasDrawEntry& d = b.entries[n];
        const CanvasRenderElement& e = b.elements[b.order != nullptr ? b.order[n] : n];
        b.entryVertex[n] = written;
        const bool drawnHere = d.valid && d.sharedMesh != nullptr && e.instruction < b.instructionCount;
        b.entryInstruction[n] = drawnHere ? e.instruction : CanvasBatchBuild::kNoInstruction;
        if (!drawnHere)
            continue;
        written += d.vertexCount;
        // Counting one place further on makes the running sum below yield each instruction's
        // start. If three entries were drawn by instructions 2, 0 and 2 out of three, the counts
        // are 0, 1, 0, 2 and the starts become 0, 1, 1, 3.
        ++b.instructionFirst[size_t(e.instruction) + 1];
        ++drawn;
    }
    for (uint32_t i = 0; i < b.instructionCount; ++i)
        b.instructionFirst[size_t(i) + 1] += b.instructionFirst[i];
    // Filled through running starts, which end as the next one's start.
    b.instructionEntries.resize_uninitialized(drawn);
    // In that example instructionEntries becomes 1, 0, 2: instruction 0 owns entry 1 and
    // instruction 2 owns entries 0 and 2. The filling leaves 1, 1, 3, 3 in the starts, and the
    // shift below restores 0, 1, 1, 3.
    for (uint32_t n = 0; n < count; ++n)
        if (b.entryInstruction[n] != CanvasBatchBuild::kNoInstruction)
            b.instructionEntries[b.instructionFirst[b.entryInstruction[n]]++] = n;
    for (uint32_t i = b.instructionCount; i > 0; --i)
        b.instructionFirst[i] = b.instructionFirst[i - 1];
    b.instructionFirst[0] = 0;
}

void BatchJob(void* userData)
{
    CanvasBatchBuild& b = *static_cast<CanvasBatchBuild*>(userData);
    BuildCanvasBatches(*b.data, b.elements.data(), b.elementCount, b.batchColor, b.entries, b.order);
    // The map is made here because the entries still hold their meshes; the geometry job releases
    // them when it ends.
    if (b.geometryFollows)
        MapEntries(b);
    if (!b.geometryFollows)
        ReleaseCanvasDrawEntries(b.entries.data(), b.entries.size());
}

// The entries drawn as one rectangle, with where their indices go.
void FindCoverQuads(CanvasBatchBuild& b)
{
    dynamic_array<CanvasCoverQuad>& covers = b.data->covers;
    covers.clear();
    // Counts indices over the drawn entries in order, each two bytes wide. After entries with 6
    // and 12 indices, the next one starts at byte 36.
    uint32_t indexPosition = 0;
    for (uint32_t n = 0; n < b.entries.size(); ++n)
    {
        const CanvasDrawEntry& e = b.entries[n];
        if (!e.valid || e.sharedMesh == nullptr)
            continue;
        CanvasCoverQuad q;
        if (FindCanvasCoverQuad(e, b.linearColorSpace, q))
        {
            q.entry = n;
            q.firstIndexByte = indexPosition * 2u;
            covers.push_back(q);
        }
        indexPosition += e.indexCount;
    }
}

void GeometryJobFunc(void* output)
{
    CanvasBatchBuild::GeometryJob& job = *static_cast<CanvasBatchBuild::GeometryJob*>(output);
    CanvasBatchBuild& b = *job.build;
    // If the device could not lend both buffers, nothing is written and geometryWritten stays
    // false, which makes StartBatchRecolor refuse. The references are released either way.
    if (job.output.vertices != nullptr && job.output.indices != nullptr)
    {
        WriteCanvasGeometry(b.entries.data(), b.entries.size(), static_cast<UIVertex*>(job.output.vertices),
                            static_cast<uint16_t*>(job.output.indices), b.linearColorSpace);
        FindCoverQuads(b);
        b.geometryWritten = true;
    }
    ReleaseCanvasDrawEntries(b.entries.data(), b.entries.size());
}

void RecolorJobFunc(void* output)
{
    CanvasBatchBuild::RecolorJob& job = *static_cast<CanvasBatchBuild::RecolorJob*>(output);
    CanvasBatchBuild& b = *job.build;
    if (job.output.vertices != nullptr)
    {
        UIVertex* vertices = static_cast<UIVertex*>(job.output.vertices);
        // The lent memory begins at the first vertex of the span, not of the buffer. If the span
        // starts at vertex 100, an entry at 104 is written at offset 4.
        const uint32_t base = b.entryVertex[b.recolorFirstEntry];
        for (uint32_t k = 0; k < b.recolorEntries.size(); ++k)
            WriteCanvasEntryVertices(b.recolorEntries[k], vertices + (b.entryVertex[b.recolorFirstEntry + k] - base),
                                     b.linearColorSpace);
        // Cover quads are numbered by the entries of the full build, so only those inside the
        // rewritten span are refreshed; the others keep their colours.
        const uint32_t first = b.recolorFirstEntry, end = first + uint32_t(b.recolorEntries.size());
        for (CanvasCoverQuad& q : b.data->covers)
            if (q.entry >= first && q.entry < end)
                RefreshCanvasCoverQuad(b.recolorEntries[q.entry - first], b.linearColorSpace, q);
    }
    ReleaseCanvasDrawEntries(b.recolorEntries.data(), b.recolorEntries.size());
}

void EnsureBuffers(GfxDevice& device, CanvasBatchData& data, uint32_t vertexTotal, uint32_t indexTotal)
{
    const uint32_t vertexBytes = vertexTotal * uint32_t(sizeof(UIVertex));
    const uint32_t indexBytes = indexTotal * 2u;
    if (data.vertexBuffer == nullptr)
    {
        data.vertexBuffer = device.CreateVertexBuffer();
        data.vertexBufferBytes = 0;
    }
    // Buffers grow to the largest size ever needed and never shrink.
    if (data.vertexBuffer != nullptr && vertexBytes > data.vertexBufferBytes)
    {
        // A null data pointer only sets the size. The contents come later from the geometry job.
        device.UpdateVertexBuffer(data.vertexBuffer, 1, 0, vertexBytes, nullptr, 0);
        data.vertexBufferBytes = vertexBytes;
    }
    if (data.indexBuffer == nullptr)
    {
        data.indexBuffer = device.CreateIndexBuffer();
        data.indexBufferBytes = 0;
    }
    if (data.indexBuffer != nullptr && indexBytes > data.indexBufferBytes)
    {
        device.UpdateIndexBuffer(data.indexBuffer, 1, 0, indexBytes, nullptr, 0);
        data.indexBufferBytes = indexBytes;
    }
    // A stride of 0 means the vertex declaration has not been looked up yet. ReleaseBatchData sets
    // it back to 0 so that the next build asks again.
    if (data.vertexStride == 0)
    {
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormatForMask(kUIVertexChannelMask);
        data.vertexDeclaration = format != nullptr ? format->GetVertexDeclaration(kUIVertexChannelMask) : nullptr;
        data.vertexStride = uint32_t(sizeof(UIVertex));
    }
}
} // namespace

int CanvasMainTexProperty()
{
    return Names().mainTex.index;
}
int CanvasTextureSampleAddProperty()
{
    return Names().textureSampleAdd.index;
}
int CanvasUseClipRectProperty()
{
    return Names().useClipRect.index;
}
int CanvasClipRectProperty()
{
    return Names().clipRect.index;
}

CanvasBatchData::CanvasBatchData() : batches(kMemRenderer), subBatches(kMemRenderer) {}

CanvasBatchData* CreateCanvasBatchData(MemoryLabel)
{
    return new CanvasBatchData();
}

void DestroyCanvasBatchData(CanvasBatchData* data)
{
    delete data;
}

// The release waits for the jobs first. They still use the build record, so it may be deleted only
// afterwards.
CanvasBatchData::~CanvasBatchData()
{
    ReleaseBatchData(*this);
    delete build;
}

// Only the later element is tested for being flat and not nested: the depth sort asks about
// earlier elements taken from its grid, and no others are put there.
bool CanvasElementsCanBatch(const CanvasRenderElement& earlier, const CanvasRenderElement& later)
{
    return later.flat && !later.nested && SameDrawState(earlier, later);
}

// Does the work of GatherJob and CombineJob in one pass on the calling thread. The array is sized
// for the worst case and then cut to the valid elements.
uint32_t GatherCanvasElements(const CanvasInstruction* instructions, uint32_t count,
                              dynamic_array<CanvasRenderElement>& out, bool takeReferences)
{
    out.resize_uninitialized(ElementSlots(instructions, 0, count));
    const uint32_t n = GatherRange(instructions, 0, count, out.data(), takeReferences);
    for (uint32_t i = 0; i < n; ++i)
        out[i].elementIndex = i;
    out.resize_uninitialized(n);
    return n;
}

CanvasDepthGrid* CreateCanvasDepthGrid()
{
    return new CanvasDepthGrid();
}

void DestroyCanvasDepthGrid(CanvasDepthGrid* grid)
{
    delete grid;
}

size_t GetCanvasDepthGridCapacity(const CanvasDepthGrid& grid)
{
    return grid.slots.capacity() + grid.entries.capacity();
}

// Gives every element the lowest depth that still draws it after what it covers, then sorts by
// depth and state so that equal states meet. Say A and C use one material, B uses another and
// overlaps only A, and the gathered order is A, B, C: the depths are 0, 1, 0 and the order becomes
// A, C, B, which needs two batches instead of three. The elements receive their depth but are not
// moved; the result belongs to the grid and lasts until its next use.
const uint32_t* OrderCanvasElements(CanvasDepthGrid& grid, CanvasRenderElement* elements, uint32_t count)
{
    grid.Reset();
    int32_t maxDepth = 0; // M
    int32_t base = 0;     // B
    bool inRun = false;   // inside a run of placeholders and non-flat elements
    int32_t lastRunDepth = 0;
    for (uint32_t n = 0; n < count; ++n)
    {
        CanvasRenderElement& e = elements[n];
        int32_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        bool gridded = e.flat && !e.nested && CellSpan(e, i0, i1, j0, j1);
        // Limits the memory one sort can take. An element over the limit is handled like a
        // non-flat one, which keeps the drawing order right and costs only batching.
        if (gridded && grid.entries.size() + size_t(i1 - i0) * size_t(j1 - j0) > kMaxCanvasGridEntries)
            gridded = false;
        if (!gridded)
        {
            // Alone at its depth, after everything before it.
            e.depth = inRun ? lastRunDepth + 1 : maxDepth + 1;
            lastRunDepth = e.depth;
            maxDepth = std::max(maxDepth, e.depth);
            inRun = true;
            continue;
        }
        if (inRun)
        {
            // Whatever comes after the run lies above all that came before it, so the older
            // entries no longer matter and the grid can start empty.
            grid.Reset();
            base = lastRunDepth + 1;
            inRun = false;
        }
        const float xmin = e.boundsPair[0], ymin = e.boundsPair[1];
        const float xmax = -e.boundsPair[2], ymax = -e.boundsPair[3];
        // Stays 0 when nothing is overlapped, which puts the element at the bottom of its run.
        int32_t greatest = 0;
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = j0; j < j1; ++j)
            {
                CanvasDepthGrid::Slot* slot = grid.Find(i, j);
                if (slot == nullptr)
                    continue;
                // The list runs newest first; >= keeps the earliest on ties.
                const CanvasDepthGrid::Entry* best = nullptr;
                for (int32_t k = slot->head; k >= 0; k = grid.entries[size_t(k)].next)
                {
                    const CanvasDepthGrid::Entry& o = grid.entries[size_t(k)];
                    // The cells only narrow the search; the rectangles decide. The comparisons are
                    // strict, so elements that merely share an edge do not overlap and may have
                    // the same depth.
                    if (xmax > o.xmin && xmin < o.xmax && ymax > o.ymin && ymin < o.ymax &&
                        (best == nullptr || o.depth >= best->depth))
                        best = &o;
                }
                if (best == nullptr)
                    continue;
                // An element that can be drawn together with the one below shares its depth, since
                // the gathered order then decides between them. Otherwise it has to go one deeper.
                const int32_t value =
                    CanvasElementsCanBatch(elements[best->element], e) ? best->depth : best->depth + 1;
                greatest = std::max(greatest, value);
            }
        e.depth = base + greatest;
        maxDepth = std::max(maxDepth, e.depth);
        // The element is stored only after its depth is known, so it never meets itself in the
        // search above. The stored depth leaves out base, as the search compares within one run.
        for (int32_t i = i0; i < i1; ++i)
            for (int32_t j = j0; j < j1; ++j)
            {
                // Insert may move the slots; the entry index is taken first.
                const int32_t index = int32_t(grid.entries.size());
                CanvasDepthGrid::Slot& slot = grid.Insert(i, j);
                grid.entries.push_back(CanvasDepthGrid::Entry{xmin, ymin, xmax, ymax, greatest, n, slot.head});
                slot.head = index;
            }
    }

    // Depth, material, texture (unsigned), then gathered order.
    grid.keys.resize_uninitialized(count);
    // The position makes every key different, so std::sort, which does not keep equal items in
    // order, still gives the same result each time.
    for (uint32_t n = 0; n < count; ++n)
        grid.keys[n] = CanvasDepthGrid::SortKey{elements[n].depth, elements[n].material, elements[n].texture, n};
    std::sort(grid.keys.begin(), grid.keys.end(),
              [](const CanvasDepthGrid::SortKey& a, const CanvasDepthGrid::SortKey& b)
              {
                  if (a.depth != b.depth)
                      return a.depth < b.depth;
                  if (a.material != b.material)
                      return a.material < b.material;
                  if (a.texture != b.texture)
                      return a.texture < b.texture;
                  return a.index < b.index;
              });
    grid.order.resize_uninitialized(count);
    for (uint32_t n = 0; n < count; ++n)
        grid.order[n] = grid.keys[n].index;
    return grid.order.data();
}

// The variant that really moves the elements. Each elementIndex still tells the gathered position
// afterwards.
void SortCanvasElements(CanvasDepthGrid& grid, CanvasRenderElement* elements, uint32_t count)
{
    const uint32_t* order = OrderCanvasElements(grid, elements, count);
    bool ordered = true;
    for (uint32_t n = 0; n < count && ordered; ++n)
        ordered = order[n] == n;
    if (ordered)
        return;
    // The elements are collected in a second array because order may send any of them anywhere;
    // copying straight into place would overwrite ones not yet read.
    grid.scratch.resize_uninitialized(count);
    for (uint32_t n = 0; n < count; ++n)
        grid.scratch[n] = elements[order[n]];
    std::memcpy(static_cast<void*>(elements), grid.scratch.data(), sizeof(CanvasRenderElement) * count);
}

// Splits the ordered elements into batches of one material, and those into sub-batches of one draw
// state. Material and texture pairs (5, 1), (5, 1), (5, 2), (7, 2) give two batches, the first
// with two sub-batches. The results are added to data, so the caller has to clear batches,
// usedSubBatches and bounds first.
void BuildCanvasBatches(CanvasBatchData& data, const CanvasRenderElement* elements, uint32_t count,
                        const ColorRGBA& batchColor, dynamic_array<CanvasDrawEntry>& entries, const uint32_t* order)
{
    auto at = [elements, order](uint32_t n) -> const CanvasRenderElement& {
        return elements[order != nullptr ? order[n] : n];
    };
    const PropertyNames& names = Names();
    entries.resize_uninitialized(count);
    uint32_t vertexTotal = 0, indexTotal = 0;
    uint32_t n = 0;
    while (n < count)
    {
        const CanvasRenderElement& first = at(n);
        CanvasBatch& batch = data.batches.push_back();
        batch.nested = first.nested;
        batch.material = first.nested ? 0 : first.material;
        batch.firstSubBatch = int32_t(data.usedSubBatches);
        batch.subBatchCount = 0;
        if (first.nested)
        {
            // A placeholder still fills its entry, so entry n always belongs to the nth element in
            // drawing order. With valid at 0 it takes up no vertices or indices.
            CanvasDrawEntry& d = entries[n];
            std::memset(static_cast<void*>(&d), 0, sizeof(d));
            ++n;
            continue;
        }
        while (n < count && !at(n).nested && at(n).material == batch.material)
        {
            const CanvasRenderElement& head = at(n);
            // Sub-batches outlive a build and are reused with their property blocks; a new one is
            // made only when all are taken. The array may move when it grows, so the reference is
            // taken after the push.
            if (data.usedSubBatches == data.subBatches.size())
            {
                CanvasSubBatch fresh;
                fresh.properties = new ShaderPropertyBlock();
                fresh.range = DrawBuffersRange();
                fresh.range.topology = -1;
                data.subBatches.push_back(fresh);
            }
            CanvasSubBatch& sub = data.subBatches[data.usedSubBatches++];
            ++batch.subBatchCount;
            ShaderPropertyBlock& p = *sub.properties;
            p.SetTexture(names.mainTex.index, 2, head.texture);
            const float sampleAdd[4] = {head.alphaTexture ? 1.0f : 0.0f, head.alphaTexture ? 1.0f : 0.0f,
                                        head.alphaTexture ? 1.0f : 0.0f, 0.0f};
            p.SetVectorOverwrite(names.textureSampleAdd.index, sampleAdd);
            p.SetFloat(names.useClipRect.index, head.clip ? 1.0f : 0.0f);
            const Rectf& c = head.clipRect;
            // The shader values hold the two corners, not a position and a size: x 10, y 20, width
            // 100, height 50 becomes 10, 20, 110, 70.
            const float clip[4] = {c.x, c.y, c.x + c.width, c.y + c.height};
            p.SetVectorOverwrite(names.clipRect.index, clip);
            // Must come after the last value is set, since the hash is handed to the device
            // together with the values.
            p.ComputeHash();

            // Indices are 16 bits wide, so they count from the sub-batch's first vertex and
            // baseVertex supplies the rest. That is why a sub-batch has a vertex limit while the
            // whole buffer may be larger.
            const uint32_t subVertexStart = vertexTotal, subIndexStart = indexTotal;
            sub.range = DrawBuffersRange();
            sub.range.topology = kPrimitiveTriangles;
            sub.range.firstIndexByte = indexTotal * 2u;
            sub.range.baseVertex = vertexTotal;
            // The first element goes in without a limit check, so the outer loop always moves
            // forward. Later ones are compared with head, not with their neighbour: clip
            // rectangles match within a tolerance, and small differences could otherwise add up
            // along the run.
            do
            {
                const CanvasRenderElement& e = at(n);
                CanvasDrawEntry& d = entries[n];
                d.matrix = e.matrix;
                // The group alpha scales only the alpha: a batch alpha of 0.5, an element alpha of
                // 0.8 and a group alpha of 0.5 give 0.2.
                d.color = ColorRGBA(batchColor.r * e.color.r, batchColor.g * e.color.g, batchColor.b * e.color.b,
                                    batchColor.a * e.color.a * e.groupAlpha);
                d.sharedMesh = e.sharedMesh;
                d.firstVertex = e.firstVertex;
                d.vertexCount = e.vertexCount;
                d.firstIndexByte = e.firstIndexByte;
                d.indexCount = e.indexCount;
                d.baseVertex = subVertexStart;
                d.valid = 1;
                vertexTotal += e.vertexCount;
                indexTotal += e.indexCount;
                // Only this canvas's drawn elements extend the bounds; placeholders add nothing.
                data.bounds.Encapsulate(e.rootBounds.m_Min);
                data.bounds.Encapsulate(e.rootBounds.m_Max);
                ++n;
            } while (n < count && !at(n).nested && SameDrawState(head, at(n)) &&
                     uint64_t(vertexTotal - subVertexStart) + at(n).vertexCount <= kMaxCanvasSubBatchVertices);
            sub.range.vertexCount = vertexTotal - subVertexStart;
            sub.range.indexCount = indexTotal - subIndexStart;
        }
    }
}

namespace
{
// The batch data whose builds are in flight, main thread only.
std::vector<CanvasBatchData*>& BuildsInFlight()
{
    static std::vector<CanvasBatchData*> builds;
    return builds;
}

// Versions are unique across every batch data, so that a canvas made where
// another was never shows that one's version. A release may run on the
// thread that destroys objects.
uint32_t NextBatchVersion()
{
    static std::atomic<uint32_t> counter{0};
    // Relaxed order is enough, because the number only has to be different and orders no other
    // memory. The first version handed out is 1.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

// Starts a full build and returns before it is finished. The totals must be at least what the
// gathered elements can draw, since the buffers are sized from them on this thread before any
// element exists.
void StartBatchBuild(CanvasBatchData& data, uint32_t instructionCount, const CanvasInstruction* instructions,
                     uint32_t vertexTotal, uint32_t indexTotal, float groupAlpha)
{
    // Jobs of an earlier build may still be using the arrays that are cleared and resized below.
    WaitForCanvasBatch(data);
    data.version = NextBatchVersion();
    data.batches.clear();
    data.usedSubBatches = 0;
    data.bounds = MinMaxAABB();
    data.covers.clear();
    // Cleared before the early return for an empty canvas, so that a later recolour cannot mistake
    // old vertices for current ones.
    if (data.build != nullptr)
        data.build->geometryWritten = false;

    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    if (device != nullptr)
        EnsureBuffers(*device, data, vertexTotal, indexTotal);

    // Alpha is rounded to steps of 1/255: 0.5 becomes 128/255. StartBatchRecolor rounds the same
    // way, so its exact comparison treats changes smaller than a step as no change.
    const float alphaByte = std::floor(groupAlpha * 255.0f + 0.5f);
    const float alpha = std::min(255.0f, std::max(0.0f, alphaByte)) / 255.0f;
    if (instructionCount == 0)
        return;
    // Names are interned here, on the main thread, before any job asks.
    Names();

    if (data.build == nullptr)
        data.build = new CanvasBatchBuild();
    CanvasBatchBuild& b = *data.build;
    b.data = &data;
    b.instructions = instructions;
    b.instructionCount = instructionCount;
    b.batchColor = ColorRGBA(1, 1, 1, alpha);
    b.linearColorSpace = GetActiveColorSpace() == kLinearColorSpace;
    b.entries.clear();
    b.elementCount = 0;
    b.rangeCount = ComputeJobRanges(b.ranges, instructionCount, kCanvasGatherMinimumPerRange);
    uint32_t slots = 0;
    for (uint32_t r = 0; r < b.rangeCount; ++r)
    {
        // Each range gets a region large enough for all its candidates, which fixes where it
        // writes before any job has run.
        b.rangeFirstElement[r] = slots;
        b.rangeValid[r] = 0;
        slots += ElementSlots(instructions, uint32_t(b.ranges[r].start), uint32_t(b.ranges[r].count));
    }
    // The array must have its full size before the jobs are submitted, as they hold pointers into
    // it.
    b.elements.resize_uninitialized(slots);

    JobSyncPoint gather, sort;
    BuildsInFlight().push_back(&data);
    data.inFlight = true;
    SubmitJobForRange(gather, &GatherJob, &b, b.rangeCount, &CombineJob);
    SubmitJobAfter(sort, &SortJob, &b, gather);
    // BatchJob reads this flag, so it is set before that job is submitted; the jobs already
    // submitted do not look at it.
    b.geometryFollows = device != nullptr && vertexTotal != 0 && indexTotal != 0 && data.HasBuffers();
    SubmitJobAfter(data.fence, &BatchJob, &b, sort);
    if (!b.geometryFollows)
        return;

    b.geometry.build = &b;
    b.fenced = FencedRecord();
    b.fenced.handle = device->GetBufferJobHandles().AllocateHandle();
    b.fenced.output = &b.geometry.output;
    // The device's write waits for the end of the batch job, which fills the entries that the
    // geometry is made from.
    b.fenced.dependency = data.fence;
    b.fenced.vertexBuffer = data.vertexBuffer;
    // The whole buffers: a write of a part would keep the rest, which a full
    // build replaces.
    b.fenced.vertexSize = data.vertexBufferBytes;
    b.fenced.indexBuffer = data.indexBuffer;
    b.fenced.indexSize = data.indexBufferBytes;
    data.deviceFence = b.fenced.handle;
    device->ScheduleBufferWriteJobs(&GeometryJobFunc, &b.fenced, 1);
}

// Rewrites the colours of the changed instructions without sorting or batching again. False means
// the last build cannot be reused and a full build is needed; true means the write was started or
// that nothing changed is drawn.
bool StartBatchRecolor(CanvasBatchData& data, uint32_t instructionCount, const CanvasInstruction* instructions,
                       const uint32_t* changed, uint32_t changedCount, float groupAlpha)
{
    WaitForCanvasBatch(data);
    CanvasBatchBuild* build = data.build;
    // The maps hold instruction indices, so they are valid only for the very same array with the
    // same count, and only if its vertices did reach the buffer.
    if (build == nullptr || !build->geometryWritten || build->instructions != instructions ||
        build->instructionCount != instructionCount || !IsGfxDeviceCreated() || !data.HasBuffers())
        return false;
    CanvasBatchBuild& b = *build;
    const float alphaByte = std::floor(groupAlpha * 255.0f + 0.5f);
    const float alpha = std::min(255.0f, std::max(0.0f, alphaByte)) / 255.0f;
    // The canvas alpha and the colour space are part of every vertex written, so a change in
    // either would affect entries outside the span.
    if (alpha != b.batchColor.a || b.linearColorSpace != (GetActiveColorSpace() == kLinearColorSpace))
        return false;

    // The span of entries the changes drew: vertices follow the entries'
    // order, so one write covers it and rewrites the entries inside as well.
    uint32_t first = ~0u, last = 0;
    for (uint32_t c = 0; c < changedCount; ++c)
    {
        const uint32_t i = changed[c];
        if (i >= instructionCount)
            return false;
        // If a changed instruction drew entries 2 and 9, the span runs from 2 to 9 and all eight
        // entries are rewritten, the ones between with their current colours.
        for (uint32_t k = b.instructionFirst[i]; k < b.instructionFirst[size_t(i) + 1]; ++k)
        {
            first = std::min(first, b.instructionEntries[k]);
            last = std::max(last, b.instructionEntries[k]);
        }
    }
    if (first > last)
        return true; // nothing the changes touch is drawn
    // The whole span is checked before anything is altered or referenced, so returning false
    // leaves nothing to undo.
    for (uint32_t n = first; n <= last; ++n)
        if (b.entryInstruction[n] != CanvasBatchBuild::kNoInstruction &&
            instructions[b.entryInstruction[n]].sharedMesh == nullptr)
            return false; // the mesh went: not a colour change

    data.version = NextBatchVersion();
    const ColorRGBA& bc = b.batchColor;
    b.recolorFirstEntry = first;
    b.recolorEntries.resize_uninitialized(last - first + 1);
    for (uint32_t n = first; n <= last; ++n)
    {
        CanvasDrawEntry& d = b.recolorEntries[n - first];
        d = b.entries[n];
        // The copied entry supplies the matrix and ranges, but its mesh reference was given back
        // when the geometry was written. The pointer is therefore dropped and taken again from the
        // instruction.
        d.valid = 0;
        d.sharedMesh = nullptr;
        const uint32_t i = b.entryInstruction[n];
        if (i == CanvasBatchBuild::kNoInstruction)
            continue;
        const CanvasInstruction& in = instructions[i];
        d.color = ColorRGBA(bc.r * in.color.r, bc.g * in.color.g, bc.b * in.color.b,
                            bc.a * in.color.a * in.groupAlpha);
        d.sharedMesh = in.sharedMesh;
        // Held until RecolorJobFunc has written the vertices and releases its entries.
        d.sharedMesh->AddRef();
        d.valid = 1;
    }
    // first and last are drawn entries of the changes.
    const uint32_t vertices = b.entryVertex[last] + b.entries[last].vertexCount - b.entryVertex[first];

    GfxDevice& device = GetGfxDevice();
    b.recolor.build = &b;
    b.recolorFenced = FencedRecord();
    b.recolorFenced.handle = device.GetBufferJobHandles().AllocateHandle();
    b.recolorFenced.output = &b.recolor.output;
    b.recolorFenced.vertexBuffer = data.vertexBuffer;
    // Offset and size are in bytes and cover only the span. No index buffer is named, since a
    // colour change leaves the indices as they are.
    b.recolorFenced.vertexOffset = b.entryVertex[first] * uint32_t(sizeof(UIVertex));
    b.recolorFenced.vertexSize = vertices * uint32_t(sizeof(UIVertex));
    data.deviceFence = b.recolorFenced.handle;
    BuildsInFlight().push_back(&data);
    data.inFlight = true;
    device.ScheduleBufferWriteJobs(&RecolorJobFunc, &b.recolorFenced, 1);
    return true;
}

// Finishes the job chain first and then the device's write, which depends on it. Each step is
// skipped when it has nothing pending, so calling this on idle data does nothing.
void WaitForCanvasBatch(CanvasBatchData& data)
{
    if (!data.fence.IsEmpty())
        WaitForJobSyncPoint(data.fence);
    // The flag keeps idle data from touching the shared list, which belongs to the main thread.
    if (data.inFlight)
    {
        std::vector<CanvasBatchData*>& builds = BuildsInFlight();
        builds.erase(std::remove(builds.begin(), builds.end(), &data), builds.end());
        data.inFlight = false;
    }
    if (data.deviceFence != 0)
    {
        // Without a device there is no fence left to release, and the handle is simply forgotten.
        if (IsGfxDeviceCreated())
            GetGfxDevice().ReleaseBufferJobFence(data.deviceFence);
        data.deviceFence = 0;
    }
}

void WaitForAllCanvasBatches()
{
    if (!IsMainThread())
        return; // builds are started and finished on the main thread only
    std::vector<CanvasBatchData*>& builds = BuildsInFlight();
    // Each wait takes its own data off the list, so the loop ends when the list is empty.
    while (!builds.empty())
        WaitForCanvasBatch(*builds.back());
}

void ReleaseBatchData(CanvasBatchData& data)
{
    // The jobs write to the sub-batches and buffers freed below, so they have to finish first.
    WaitForCanvasBatch(data);
    data.version = NextBatchVersion();
    // Deletes the property blocks of all sub-batches, including those the last build did not use.
    // Renderers that still point to a block must have been drawn by now.
    for (CanvasSubBatch& s : data.subBatches)
        delete s.properties;
    data.subBatches.clear();
    data.usedSubBatches = 0;
    data.batches.clear();
    data.bounds = MinMaxAABB();
    data.covers.clear();
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (data.vertexBuffer != nullptr)
            device.DeleteVertexBuffer(data.vertexBuffer);
        if (data.indexBuffer != nullptr)
            device.DeleteIndexBuffer(data.indexBuffer);
    }
    // Reset even when the device is already gone, so that a later build makes new buffers instead
    // of using dead pointers.
    data.vertexBuffer = nullptr;
    data.indexBuffer = nullptr;
    data.vertexBufferBytes = data.indexBufferBytes = 0;
    data.vertexStride = 0;
    data.vertexDeclaration = nullptr;
}
} // namespace UI
