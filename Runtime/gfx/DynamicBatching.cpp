/*
 * Cuts down draw calls by joining neighbouring instances into runs that are drawn together.
 * RenderMeshRenderersBatched walks the instances in order and sends each run either to
 * DrawStaticBatchRun, which issues many ranges of shared buffers in one call, or through
 * BeginDynamicBatching, DynamicBatchMesh and EndDynamicBatching, which transform small meshes on
 * the CPU into one dynamic buffer chunk; what is left is drawn singly. Begin, the adding calls and
 * End share the global gBatch, so they have to come in that order. If Begin gets no chunk, the
 * batch stays closed and the later calls return at once.
 */
#include "Runtime/gfx/DynamicBatching.h"

#include "core/log/Assert.h"
#include "core/math/VertexKernels.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/TimeBase.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDevice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The open batch: one at a time, on the thread that drives the device.
struct DynamicBatchState
{
    uint64_t startTicks;
    VertexChannelBindings bindings;
    // Channels of the output vertex; DynamicBatchSprite chooses its transform by them.
    uint32_t channelMask;
    uint32_t stride;
    VertexDeclaration* declaration;
    // The limits promised to the chunk. The adding calls compare against them before writing, and
    // reservedIndices already counts quads as triangles.
    uint32_t reservedVertices;
    uint32_t reservedIndices;
    GfxPrimitiveType topology;
    DynamicVBOChunk chunk;
    // The two cursors point at the next free vertex and index inside the chunk and must advance
    // together with the counts below, because new indices are offset by the vertex count.
    uint8_t* vertexCursor;
    uint16_t* indexCursor;
    uint32_t vertices;
    // Counts what was really written, including the extra indices that join and pad strips.
    uint32_t indices;
    uint32_t objects;
    // Set only once the chunk has been granted.
    bool open;
};

DynamicBatchState gBatch = {};

bool IsStrip(int topology)
{
    return topology == kPrimitiveTriangleStrip;
}

void RenormalizeNormals(uint8_t* vertices, uint32_t count, uint32_t stride)
{
    for (uint32_t v = 0; v < count; ++v)
    {
        // The normal starts at byte 12 of the output vertex, behind the three position floats.
        float* n = reinterpret_cast<float*>(vertices + v * stride + 12);
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero-length normal stays as it is; dividing by its length would produce NaN.
        if (length > 0.0f)
        {
            n[0] /= length;
            n[1] /= length;
            n[2] /= length;
        }
    }
}

// Appends indices raised by the vertices already in the batch; strips are
// joined by a degenerate pair and kept at an even length.
void AppendIndices(const uint16_t* indices, uint32_t count, int32_t raise, bool strip)
{
    // Works on a local cursor and stores it back at the end, so the number of indices written
    // falls out as the distance between the two.
    uint16_t* out = gBatch.indexCursor;
    if (count == 0)
        return;
    // The repeated indices form triangles without area, which draw nothing. Winding alternates
    // along a strip, so each mesh has to start at an even position to keep its facing. Strip 0 1 2
    // is padded to 0 1 2 2; a second strip 0 1 2 3 with raise 3 then adds 2 3 and 3 4 5 6, its own
    // part starting at position 6.
    if (strip && gBatch.indices != 0)
    {
        const uint16_t last = out[-1];
        *out++ = last;
        *out++ = static_cast<uint16_t>(indices[0] + raise);
    }
    for (uint32_t i = 0; i < count; ++i)
        *out++ = static_cast<uint16_t>(indices[i] + raise);
    if (strip && (count & 1u))
    {
        const uint16_t last = out[-1];
        *out++ = last;
    }
    const uint32_t written = static_cast<uint32_t>(out - gBatch.indexCursor);
    gBatch.indexCursor = out;
    gBatch.indices += written;
}

// Upper bound for what AppendIndices will write, and it must be kept in step with that function.
// Ten quad indices hold two whole quads and need 12; a strip of 5 added to a batch that has
// indices needs 5 + 2 + 1 = 8.
uint32_t IndicesNeeded(uint32_t count, bool strip, bool quads)
{
    if (quads)
        return count / 4 * 6;
    if (!strip)
        return count;
    return count + (gBatch.indices != 0 ? 2 : 0) + (count & 1u);
}
} // namespace

// Sets the bits between the lowest and the highest texture coordinate in the mask, so the used
// ones form an unbroken range. With bits 3 and 5 set the span is 0x3F without 0x07, or 0x38, which
// adds bit 4. Bits outside the texture coordinates pass through unchanged.
uint32_t FillChannelMaskGaps(uint32_t channelMask)
{
    const uint32_t bits = channelMask & kTexCoordChannelMask;
    if (bits == 0)
        return channelMask;
    const int low = std::countr_zero(bits);
    const int high = 31 - std::countl_zero(bits);
    const uint32_t span = ((1u << (high + 1)) - 1u) & ~((1u << low) - 1u);
    return channelMask | span;
}

bool CanDynamicBatch(bool hasIndexData, uint32_t filledChannelMask, uint32_t vertexCount)
{
    // The vertex limit is tested first, which keeps the product below it small. The product
    // measures the CPU cost: 100 vertices with 3 channels count as 300.
    return vertexCount <= kDynamicBatchMaxMeshVertices && hasIndexData &&
           vertexCount * static_cast<uint32_t>(std::popcount(filledChannelMask)) <= kDynamicBatchMaxVertexChannels;
}

void ResetDynamicBatchState()
{
    // Forgets the batch without drawing it or releasing its chunk.
    gBatch = DynamicBatchState();
}

bool GfxDevice::BeginDynamicBatching(const VertexChannelBindings& bindings, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                     GfxPrimitiveType topology)
{
    // Batches do not nest; End must have closed the previous one.
    VELTO_ASSERT(!gBatch.open);
    gBatch = DynamicBatchState();
    gBatch.startTicks = GetMonotonicTicks();
    gBatch.bindings = bindings;
    gBatch.channelMask = channelMask;
    gBatch.stride = stride;
    gBatch.declaration = declaration;
    gBatch.reservedVertices = vertexCount;
    // Each quad of 4 indices becomes two triangles of 3, so 12 indices reserve 18. The batch keeps
    // the quad topology to remember that conversion is needed, while the chunk is requested as
    // triangles.
    gBatch.reservedIndices = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    gBatch.topology = topology;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (GetDynamicVBO().GetChunk(gBatch.chunk, stride, vertexCount, gBatch.reservedIndices, chunkTopology))
    {
        gBatch.vertexCursor = gBatch.chunk.vertices;
        gBatch.indexCursor = gBatch.chunk.indices;
        gBatch.open = true;
    }
    return gBatch.open;
}

void GfxDevice::DynamicBatchMesh(const BatchInstance& instance, const BatchVertexSource& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t transformFlags)
{
    if (!gBatch.open)
        return;
    const bool quads = gBatch.topology == kPrimitiveQuads;
    const bool strip = IsStrip(gBatch.topology);
    // A mesh that does not fit what Begin reserved is refused, never written
    // past the chunk.
    VELTO_ASSERT(vertices.OutputStride() == gBatch.stride);
    // Everything is tested before the first write, so a refused mesh leaves cursors and counts as
    // they were. A different stride would shift every vertex that follows.
    if (gBatch.vertices + vertexCount > gBatch.reservedVertices ||
        gBatch.indices + IndicesNeeded(indexCount, strip, quads) > gBatch.reservedIndices ||
        vertices.OutputStride() != gBatch.stride)
        return;

    // The mesh's indices count from the start of its vertex buffer, but only vertices from
    // firstVertex on are copied. With 100 vertices in the batch and firstVertex 40 the raise is
    // 60, and index 45 becomes 105. It can be negative, hence the signed type, and must be taken
    // before the vertex count grows.
    const int32_t raise = static_cast<int32_t>(gBatch.vertices) - static_cast<int32_t>(firstVertex);
    if (quads)
    {
        // Each quad (i0, i1, i2, i3) becomes (i0, i1, i2) and (i0, i2, i3).
        const uint32_t quadCount = indexCount / 4;
        // Converts up to 64 quads at a time on the stack, so a mesh of any size needs no
        // allocation; 100 quads go out as 64 and then 36. The pieces simply follow one another
        // because a triangle list needs no joining.
        uint16_t triangles[6 * 64];
        for (uint32_t q = 0; q < quadCount;)
        {
            const uint32_t take = std::min<uint32_t>(quadCount - q, 64);
            for (uint32_t k = 0; k < take; ++k)
            {
                const uint16_t* s = indices + 4 * (q + k);
                uint16_t* d = triangles + 6 * k;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = s[0];
                d[4] = s[2];
                d[5] = s[3];
            }
            AppendIndices(triangles, 6 * take, raise, false);
            q += take;
        }
    }
    else
        AppendIndices(indices, indexCount, raise, strip);

    if (vertexCount != 0)
    {
        const uint8_t* src = vertices.data + static_cast<size_t>(firstVertex) * vertices.stride;
        const TransformVertexKernel kernel =
            GetTransformVertexKernel(vertices.channelSet, static_cast<int>(vertices.extraCount));
        // The kernel reads from src up to the end pointer and writes transformed vertices at the
        // cursor. The extra and tangent data are addressed relative to the first copied vertex,
        // not to the start of the buffer.
        kernel(src, src + static_cast<size_t>(vertexCount) * vertices.stride, src + vertices.extraOffset,
               instance.matrix, gBatch.vertexCursor, static_cast<int>(vertices.stride), src + vertices.tangentOffset);
        // Has to run before the cursor moves, since it works on the vertices just written.
        if ((transformFlags & kBatchRenormalizeNormals) && vertices.channelSet >= 1)
            RenormalizeNormals(gBatch.vertexCursor, vertexCount, gBatch.stride);
    }
    gBatch.vertexCursor += static_cast<size_t>(vertexCount) * gBatch.stride;
    gBatch.vertices += vertexCount;
    gBatch.objects += 1;
}

void GfxDevice::DynamicBatchSprite(const BatchInstance& instance, const void* spriteVertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount, uint32_t color)
{
    if (!gBatch.open || vertexCount == 0)
        return;
    if (gBatch.vertices + vertexCount > gBatch.reservedVertices || gBatch.indices + indexCount > gBatch.reservedIndices)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(spriteVertices);
    // A source sprite vertex is 20 bytes, whatever the stride of the output.
    const uint8_t* end = src + static_cast<size_t>(vertexCount) * 20;
    const bool normal = (gBatch.channelMask & (1u << kVertexChannelNormal)) != 0;
    const bool tangent = (gBatch.channelMask & (1u << kVertexChannelTangent)) != 0;
    // A tangent is written only together with a normal; a mask with the tangent alone takes the
    // plain transform.
    if (normal && tangent)
        TransformSpriteVerticesWithNormalTangent(src, end, instance.matrix, gBatch.vertexCursor, color);
    else if (normal)
        TransformSpriteVerticesWithNormal(src, end, instance.matrix, gBatch.vertexCursor, color);
    else
        TransformSpriteVertices(src, end, instance.matrix, gBatch.vertexCursor, color);
    // Sprite indices count from the sprite's own first vertex, so the batch's vertex count is the
    // whole offset. They are copied one for one, with no quad conversion or strip joining.
    for (uint32_t i = 0; i < indexCount; ++i)
        gBatch.indexCursor[i] = static_cast<uint16_t>(indices[i] + gBatch.vertices);
    gBatch.indexCursor += indexCount;
    gBatch.indices += indexCount;
    gBatch.vertexCursor += static_cast<size_t>(vertexCount) * gBatch.stride;
    gBatch.vertices += vertexCount;
    gBatch.objects += 1;
}

void GfxDevice::DynamicBatchGeometry(BatchGeometryWriter writer, void* userData, uint32_t vertexCount,
                                     uint32_t indexCount)
{
    if (!gBatch.open || writer == nullptr)
        return;
    if (gBatch.vertices + vertexCount > gBatch.reservedVertices || gBatch.indices + indexCount > gBatch.reservedIndices)
        return;
    // The writer fills the chunk itself and returns how many objects it wrote. It receives the
    // current vertex count as the base for its indices. The cursors then advance by the announced
    // counts, not by what was written, so it must fill exactly vertexCount and indexCount.
    gBatch.objects += writer(userData, gBatch.vertexCursor, gBatch.indexCursor, gBatch.vertices);
    gBatch.vertexCursor += static_cast<size_t>(vertexCount) * gBatch.stride;
    gBatch.indexCursor += indexCount;
    gBatch.vertices += vertexCount;
    gBatch.indices += indexCount;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    if (!gBatch.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // Release passes the counts really used, which may be below those reserved, and comes before
    // the draw.
    vbo.ReleaseChunk(gBatch.chunk, gBatch.vertices, gBatch.indices);
    // The vertices were already transformed by their instance matrices, so an identity matrix
    // keeps the transform from being applied twice.
    SetWorldMatrixAndType(Matrix4x4f(Matrix4x4f::IdentityTag()), transformType);
    vbo.DrawChunk(gBatch.chunk, gBatch.bindings, gBatch.declaration);
    gBatch.chunk = DynamicVBOChunk();

    // A quad batch was converted to a triangle list.
    const uint32_t primitives =
        gBatch.topology == kPrimitiveQuads ? gBatch.indices / 3 : GetPrimitiveCount(gBatch.indices, gBatch.topology);
    GfxDeviceStats::BatchCounters& group = m_Stats.counters.dynamicBatching;
    group.batches += 1;
    group.objects += gBatch.objects;
    group.triangles += primitives;
    group.vertices += gBatch.vertices;
    m_Stats.counters.dynamicBatchingTicks += GetMonotonicTicks() - gBatch.startTicks;
    // Closes the batch last, because the statistics above still read it.
    gBatch.open = false;
}

void DrawStaticBatchRun(GfxDevice& device, const BatchMeshInfo* infos, const BatchInstance* instances, int count,
                        const VertexChannelBindings& bindings)
{
    if (count <= 0)
        return;
    // One matrix serves the whole run, so instances joined here must share the first one's
    // transform.
    device.SetWorldMatrixAndType(instances[0].matrix, 0);
    constexpr size_t kStackBytes = 2000;
    alignas(16) uint8_t stack[kStackBytes];
    // Short runs keep their ranges on the stack and longer ones use temporary memory. The same
    // comparison decides at the end whether to free, so both tests must stay identical.
    const size_t bytes = static_cast<size_t>(count) * sizeof(DrawBuffersRange) + 15;
    DrawBuffersRange* ranges = bytes < kStackBytes ? reinterpret_cast<DrawBuffersRange*>(stack)
                                                   : static_cast<DrawBuffersRange*>(VELTO_MALLOC(kMemTempAlloc, bytes));
    uint32_t primitives = 0;
    uint32_t vertices = 0;
    for (int i = 0; i < count; ++i)
    {
        ranges[i] = infos[i].range;
        primitives += GetPrimitiveCount(ranges[i].indexCount, ranges[i].topology);
        vertices += ranges[i].vertexCount;
    }
    // Buffers, streams and declaration come from the first mesh alone; the other meshes contribute
    // only their ranges.
    const BatchMeshInfo& mesh = infos[0];
    device.DrawBuffers(mesh.indexBuffer, mesh.streams, mesh.streamCount, ranges, count, mesh.declaration, bindings);
    device.AddStaticBatchStats(primitives, vertices, static_cast<uint32_t>(count));
    if (bytes >= kStackBytes)
        FreeWithLabel(ranges, kMemTempAlloc);
}

namespace
{
bool SameTexCoordFormats(const BatchMeshInfo& a, const BatchMeshInfo& b, uint32_t filledMask)
{
    for (int unit = 0; unit < 4; ++unit)
    {
        // Channels the pass does not use may differ without preventing a batch.
        if (!(filledMask & (1u << (kVertexChannelTexCoord0 + unit))))
            continue;
        if (a.texCoordFormat[unit] != b.texCoordFormat[unit] || a.texCoordDimension[unit] != b.texCoordDimension[unit])
            return false;
    }
    return true;
}

uint32_t StaticRunIndices(const BatchMeshInfo& info)
{
    // Strips are charged extra indices for joining, so a run's total is not underestimated.
    return info.indexCount + (IsStrip(info.topology) ? uint32_t(kStripJoinIndices) : 0u);
}
} // namespace

void RenderMeshRenderersBatched(GfxDevice& device, BatchRendererSource& source, const BatchInstance* instances,
                                int count, bool dynamicBatching, const VertexChannelBindings& passBindings)
{
    if (count <= 0)
        return;
    // The filled mask is used for every mesh query and comparison below, so all of them judge the
    // same set of channels.
    const uint32_t filled = FillChannelMaskGaps(passBindings.sourceMask);
    // Fetched for all instances up front, because the loop looks ahead to find where a run ends.
    std::vector<BatchMeshInfo> infos(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        source.GetMeshInfo(instances[i], filled, infos[i]);
    // A device takes a property block for one draw: the block is handed again
    // before every draw after the first.
    bool blockPending = false;
    // blockPending means the block handed over before the loop has not been used by a draw yet, so
    // the first draw does not apply it again. Only the first instance of a run is passed in, and
    // runs are formed without comparing blocks, so the instances of one call are expected to share
    // theirs.
    auto handBlock = [&](int k)
    {
        if (infos[k].hasPropertyBlock && !blockPending)
            source.ApplyPropertyBlock(instances[k]);
        blockPending = false;
    };
    if (infos[0].hasPropertyBlock)
    {
        source.ApplyPropertyBlock(instances[0]);
        blockPending = true;
    }

    int i = 0;
    while (i < count)
    {
        const BatchMeshInfo& first = infos[i];
        if (!first.hasMesh)
        {
            ++i;
            continue;
        }
        if (first.staticBatchID != 0)
        {
            // A static run grows while batch, topology, vertex buffer and channels agree and the
            // index total stays within the limit. The first mismatch ends it, which keeps the
            // drawing order. A lone static mesh also goes this way, as a run of one.
            uint32_t total = StaticRunIndices(first);
            int j = i + 1;
            for (; j < count; ++j)
            {
                const BatchMeshInfo& next = infos[j];
                if (!next.hasMesh || next.staticBatchID != first.staticBatchID || next.topology != first.topology ||
                    next.vertexBufferKey != first.vertexBufferKey || next.channels != first.channels ||
                    total + StaticRunIndices(next) > kStaticBatchMaxIndices)
                    break;
                total += StaticRunIndices(next);
            }
            if (first.hasVertexData)
            {
                handBlock(i);
                DrawStaticBatchRun(device, &infos[i], instances + i, j - i, passBindings);
            }
            i = j;
            continue;
        }

        const bool strip = IsStrip(first.topology);
        // Decides whether this instance may open a dynamic batch; the loop below applies similar
        // tests to each follower. The extra 1 for a strip leaves room for the index that pads an
        // odd length.
        const bool canStart = dynamicBatching && first.hasVertexData &&
                              CanDynamicBatch(first.hasIndexData, filled, first.vertexCount) &&
                              !first.hasExtraStreams && first.topology != kPrimitiveLineStrip &&
                              first.indexCount + (strip ? 1 : 0) < kDynamicBatchMaxIndices &&
                              !(instances[i].transformFlags & kBatchNeverBatch);
        int j = i + 1;
        uint32_t vertexTotal = first.vertexCount;
        uint32_t indexTotal = first.indexCount + (strip ? 1 : 0);
        if (canStart)
        {
            for (; j < count; ++j)
            {
                const BatchMeshInfo& next = infos[j];
                // AppendIndices may add three indices to a later strip, two to join and one to
                // pad. These totals become the reservation, and DynamicBatchMesh refuses a mesh
                // that exceeds it.
                const uint32_t nextIndices = next.indexCount + (strip ? uint32_t(kStripJoinIndices) : 0u);
                if ((instances[j].transformFlags & kBatchNeverBatch) || next.staticBatchID != 0 || !next.hasMesh ||
                    next.hasExtraStreams || next.topology != first.topology ||
                    !CanDynamicBatch(next.hasIndexData, filled, next.vertexCount) ||
                    vertexTotal + next.vertexCount > kDynamicBatchMaxVertices ||
                    indexTotal + nextIndices > kDynamicBatchMaxIndices || !next.hasVertexData ||
                    !SameTexCoordFormats(first, next, filled) || next.channels != first.channels)
                    break;
                vertexTotal += next.vertexCount;
                indexTotal += nextIndices;
            }
        }

        // A run of one gains nothing from being copied and falls through to the single draw.
        if (j - i >= 2)
        {
            bool begun = false;
            bool added = false;
            for (int k = i; k < j; ++k)
            {
                const BatchMeshInfo& entry = infos[k];
                // Empty meshes add nothing, so the batch is opened only at the first entry with
                // data. A run of empty meshes never opens one.
                if (entry.vertexCount == 0 || entry.indexCount == 0)
                    continue;
                if (!begun)
                {
                    uint32_t stride = 0;
                    VertexDeclaration* declaration = nullptr;
                    source.GetBatchVertexFormat(entry.channels, &stride, &declaration);
                    // A refused chunk draws nothing: the block waits for the next draw.
                    if (device.BeginDynamicBatching(passBindings, entry.channels, stride, declaration, vertexTotal,
                                                    indexTotal, static_cast<GfxPrimitiveType>(entry.topology)))
                        handBlock(i);
                    // Set even if the chunk was refused, so Begin is tried once per run; the
                    // DynamicBatchMesh calls then return without writing.
                    begun = true;
                }
                // A non-uniform scale changes the length of normals by direction. The repair costs
                // a square root per vertex, so it is requested only if the pass reads normals.
                const uint32_t flags =
                    (instances[k].transformFlags & kBatchNonUniformScale) && source.PassReadsNormals()
                        ? uint32_t(kBatchRenormalizeNormals)
                        : 0u;
                device.DynamicBatchMesh(instances[k], entry.vertices, entry.firstVertex, entry.vertexCount,
                                        entry.indices, entry.indexCount, flags);
                // Must come after DynamicBatchMesh, which still reads the entry's vertex and index
                // pointers.
                source.ReleaseMeshData(instances[k]);
                added = true;
            }
            if (added)
                device.EndDynamicBatching(0);
            i = j;
            continue;
        }

        handBlock(i);
        // Of the instance's flags only the odd negative scale is passed on, as the transform type.
        device.SetWorldMatrixAndType(instances[i].matrix, instances[i].transformFlags & kOddNegativeScaleTransform);
        source.DrawSingle(instances[i]);
        ++i;
    }
}
