/*
 * Holds a mesh's geometry and keeps everything derived from it in step. Vertices, indices,
 * submeshes and skin live in a reference-counted record that others may hold, so the editing
 * methods first make it private and then change it. Edits validate their input, store the data,
 * update submesh ranges or bounds where needed, set dirty flags and notify the users. Submesh
 * ranges lie back to back in one 16-bit index buffer, an order that the index edits preserve and
 * CheckGeometry verifies.
 */
#include "Runtime/meshes/Mesh.h"

#include "core/log/Assert.h"
#include "core/math/Matrix3x3.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/serialize/SerializedFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(Mesh)

const char* const kCorruptMeshMessage = "Corrupt mesh data";

namespace
{
// Indices are 16-bit; with this limit the highest vertex index is 65534.
constexpr uint32_t kMaxVertices = 65535;

// Every second triangle of a strip has the opposite winding, so its first two corners are swapped:
// 0 1 2 3 gives (0,1,2) and (2,1,3). Parity follows the position in the strip, so skipped
// degenerate triangles still count and the later ones keep their facing.
void AppendStripTriangles(const uint16_t* s, uint32_t n, std::vector<uint32_t>& out)
{
    for (uint32_t j = 0; j + 2 < n; ++j)
    {
        const uint32_t a = s[j], b = s[j + 1], c = s[j + 2];
        if (a == b || a == c || b == c)
            continue;
        if ((j & 1) == 0)
            out.insert(out.end(), {a, b, c});
        else
            out.insert(out.end(), {b, a, c});
    }
}

// Each quad is split along its first diagonal: 0 1 2 3 gives (0,1,2) and (0,2,3). Up to three
// left-over indices are dropped.
void AppendQuadTriangles(const uint16_t* q, uint32_t n, std::vector<uint32_t>& out)
{
    for (uint32_t k = 0; k + 3 < n; k += 4)
        out.insert(out.end(), {q[k], q[k + 1], q[k + 2], q[k], q[k + 2], q[k + 3]});
}
} // namespace

// BlendShapeData -------------------------------------------------------------

const char* BlendShapeData::GetChannelName(int index) const
{
    if (index < 0 || index >= static_cast<int>(channels.size()))
        return "";
    // The pointer belongs to the channel's string and lasts only until that name or the channel
    // list changes.
    return channels[index].name.c_str();
}

int BlendShapeData::FindChannelByName(const char* name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int BlendShapeData::FindChannelByNameHash(uint32_t hash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == hash)
            return static_cast<int>(i);
    return -1;
}

void BlendShapeData::Clear()
{
    vertices.clear_dealloc();
    shapes.clear_dealloc();
    fullWeights.clear_dealloc();
    channels.clear();
}

// SharedMeshData -------------------------------------------------------------

SharedMeshData::SharedMeshData(MemoryLabel meshLabel)
    : indexBuffer(kMemVertexData), bindPose(meshLabel), skin(meshLabel), skin2(meshLabel), skin1(meshLabel)
{
}

// The base is default-constructed, so the copy starts its own reference count instead of taking
// over that of the source.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(), indexBuffer(other.indexBuffer), subMeshes(other.subMeshes), bindPose(other.bindPose),
      skin(other.skin), skin2(other.skin2), skin1(other.skin1)
{
    vertexData.CopyFrom(other.vertexData, other.vertexData.GetChannelMask());
}

SharedMeshData::~SharedMeshData() = default;

// Mesh -----------------------------------------------------------------------

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_BonesBounds(label), m_Users(this)
{
    m_SharedData = velto::NewWithLabel<SharedMeshData>(kMemVertexData, label);
    // One empty submesh exists from the start, so SetIndices can fill submesh 0 without a call to
    // SetSubMeshCount.
    m_SharedData->subMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    DeleteDeviceBuffers();
    // Drops only this mesh's reference; a holder that acquired the record keeps it alive.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
}

// The caller owns one reference and must release it with kMemVertexData. While it is held, the
// record is not unique, so edits that unshare first go to a copy and the holder keeps seeing the
// old data.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

// Copy on write. It may replace m_SharedData, so call it before taking references, pointers or
// iterators into the record; those taken earlier still point into the old one.
void Mesh::UnshareMeshData()
{
    if (m_SharedData->IsUnique())
        return;
    SharedMeshData* copy = velto::NewWithLabel<SharedMeshData>(kMemVertexData, *m_SharedData);
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

// Another holder keeps the old record; a clear keeps only the bind poses
// and, when asked, the vertex layout, so copying the rest would be wasted.
void Mesh::StartFreshMeshData(bool keepVertexLayout)
{
    SharedMeshData* fresh = velto::NewWithLabel<SharedMeshData>(kMemVertexData, GetMemoryLabel());
    fresh->bindPose = m_SharedData->bindPose;
    if (keepVertexLayout)
    {
        StreamMasks masks;
        m_SharedData->vertexData.GetStreamMasks(masks);
        ChannelFormats formats;
        m_SharedData->vertexData.GetChannelFormats(formats);
        // Zero vertices, but with the channel mask, streams and formats of the old record, so the
        // layout outlives the data.
        fresh->vertexData.Resize(0, m_SharedData->vertexData.GetChannelMask(), 0, masks, formats);
    }
    // The old record is released only after the bind poses and layout have been read from it.
    m_SharedData->Release(kMemVertexData);
    m_SharedData = fresh;
}

VertexData& Mesh::GetWritableVertexData()
{
    UnshareMeshData();
    return m_SharedData->vertexData;
}

dynamic_array<Matrix4x4f>& Mesh::GetBindPoseWritable()
{
    UnshareMeshData();
    return m_SharedData->bindPose;
}

dynamic_array<BoneInfluence>& Mesh::GetSkinWritable()
{
    UnshareMeshData();
    // Must follow the unshare: it clears arrays inside the record, which another holder may still
    // be reading.
    DropDerivedData();
    return m_SharedData->skin;
}

void Mesh::NotifyUsers(const EngineMessage& message)
{
    MessageData data = MessageData::Pointer(this, kClassMesh);
    m_Users.SendMessage(message, data);
}

// Two separate audiences: objects registered as users get a message, and the one-frame renderers
// are told through their own list.
void Mesh::BoundsChangedNotify()
{
    NotifyUsers(kOnDidModifyMeshBounds);
    IntermediateUsers::Notify(m_IntermediateUsers, kIntermediateBoundsChanged);
}

void Mesh::GetStreamLayout(StreamMasks out, uint32_t channels) const
{
    const VertexData& vd = m_SharedData->vertexData;
    // Skinned and blend-shape meshes have a fixed split over two streams. Otherwise streams 1 and
    // up keep the channels they have, and every other channel, including a newly added one, goes
    // to stream 0.
    if (!m_SharedData->skin.empty() || !m_Shapes.channels.empty())
    {
        out[0] = kChannelMaskSkinnedStream0;
        out[1] = kChannelMaskSkinnedStream1;
        out[2] = out[3] = 0;
        return;
    }
    uint32_t others = 0;
    for (int s = 1; s < kMaxVertexStreams; ++s)
    {
        out[s] = vd.GetStream(s).channelMask;
        others |= out[s];
    }
    out[0] = kChannelMaskAll & ~others;
    (void)channels;
}

// Sets vertex count, channel set and formats in one step. Without `formats`, present channels keep
// their format and new ones get the default.
void Mesh::ResizeVertices(uint32_t count, uint32_t channels, const ChannelFormats* formats)
{
    VertexData& vd = GetWritableVertexData();
    const uint32_t current = vd.GetChannelMask();
    ChannelFormats wanted;
    uint32_t reformatted = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        const ChannelInfo& info = vd.GetChannel(c);
        if (formats != nullptr)
            wanted[c] = (*formats)[c];
        else if (current & bit)
            wanted[c] = {info.format, info.dimension};
        else
            wanted[c] = kDefaultChannelFormats[c];
        if ((channels & current & bit) && (info.format != wanted[c].format || info.dimension != wanted[c].dimension))
            reformatted |= bit;
    }
    // Returns before the dirty flag is set, so a request that changes nothing causes no upload.
    if (count == vd.GetVertexCount() && channels == current && reformatted == 0)
        return;
    // Colours about to leave the packed format are first put in stored byte order, since the
    // conversion in the resize works on the bytes as they stand.
    if ((reformatted & kChannelMaskColor) && wanted[kShaderChannelColor].format != kChannelFormatColor)
        ConvertColorsToStoredOrder();
    StreamMasks masks;
    // With channels 0 and 1 present and 0 and 2 wanted, 2 is added, 1 is removed and 0 is carried
    // over.
    GetStreamLayout(masks, channels);
    // Channels kept in their format keep their values; reformatted ones are
    // converted by the resize.
    vd.Resize(count, (channels & ~current) | reformatted, ~channels, masks, wanted);
    // A skin that is present has one entry per vertex, a rule CheckGeometry also tests; added
    // vertices get an empty influence.
    if (!m_SharedData->skin.empty())
        m_SharedData->skin.resize_initialized(count, BoneInfluence{});
    m_Flags |= kMeshVerticesDirty;
}

void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    if (channels != 0)
        m_Flags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_Flags |= kMeshIndicesDirty;
    // Positions and indices are what collision shapes and bone bounds are made from. A rebake is
    // requested only if a collision mesh exists; other channels, such as normals or colours, leave
    // both alone.
    if ((channels & kChannelMaskVertex) || indicesChanged)
    {
        if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr)
            m_PhysicsRebake = 1;
        m_BonesBounds.clear_dealloc();
    }
    // Sent on every call, so finish the edit first: users may read the mesh in response.
    NotifyUsers(kOnDidModifyMesh);
}

void Mesh::ReformatChannel(int channel, ChannelFormat format)
{
    VertexData& vd = m_SharedData->vertexData;
    const ChannelInfo& info = vd.GetChannel(channel);
    // A dimension of 0 means that the channel is absent; it is then added in the requested format.
    if (info.dimension != 0 && info.format == format.format && info.dimension == format.dimension)
        return;
    ChannelFormats formats;
    vd.GetChannelFormats(formats);
    formats[channel] = format;
    const uint32_t channels = vd.GetChannelMask() | (1u << channel);
    ResizeVertices(vd.GetVertexCount(), channels, &formats);
}

// Changes the record in place without unsharing it, so the caller must have done that already, as
// SetChannel does.
void Mesh::RemoveChannel(int channel)
{
    VertexData& vd = m_SharedData->vertexData;
    if (!vd.HasChannel(channel))
        return;
    StreamMasks masks;
    const uint32_t channels = vd.GetChannelMask() & ~(1u << channel);
    GetStreamLayout(masks, channels);
    vd.Resize(vd.GetVertexCount(), 0, 1u << channel, masks, kDefaultChannelFormats);
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    VELTO_FAIL_IF_MODE(count > kMaxVertices,
                       "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", kLogModeError,
                       GetInstanceID());
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t before = GetVertexCount();
    // Shrinking is refused while an index still points past the new end, so the triangles must be
    // reduced first. With four vertices and a quad using 0-3, setting three vertices fails on
    // index 3 and the mesh stays as it was.
    if (n < before)
    {
        const SharedMeshData& data = *m_SharedData;
        const uint16_t* indices = data.GetIndices();
        for (uint32_t i = 0; i < data.GetIndexCount(); ++i)
        {
            VELTO_FAIL_IF_MODE(indices[i] >= n,
                               "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                               "referenced by the triangles array.",
                               kLogModeError, GetInstanceID());
        }
    }
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    if (n != before)
    {
        const uint32_t oldChannels = vd.GetChannelMask();
        ResizeVertices(n, oldChannels | kChannelMaskVertex);
        // Vertices added to existing ones get default values in the other channels. Going from 4
        // to 6 fills entries 4 and 5; positions are left out because they are written below.
        if (before != 0 && n > before && (oldChannels & ~kChannelMaskVertex) != 0)
            vd.FillDefault(before, n - before, oldChannels & ~kChannelMaskVertex);
    }
    // The positions may have been stored in another format. The iterator is made for three floats,
    // so the conversion has to come first.
    ReformatChannel(kShaderChannelVertex, {kChannelFormatFloat, 3});
    StrideIterator<Vector3f> it = vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const uint32_t copy = std::min<uint32_t>(vd.GetVertexCount(), n);
    if (!it.IsNull())
        for (uint32_t k = 0; k < copy; ++k, ++it)
            *it = positions[k];
    SetChannelsDirty(kChannelMaskVertex, false);
    // Bounds are recomputed only when the count changes. After moving the same number of vertices,
    // the caller has to call RecalculateBounds.
    if (n != before)
    {
        RecalculateBoundsInternal();
        BoundsChangedNotify();
    }
}

// Shared path of the normal, tangent, UV and colour setters. Null or empty input removes the
// channel; otherwise there must be one value per vertex, so the positions have to be set first.
void Mesh::SetChannel(int channel, ChannelFormat format, const void* values, size_t count, const char* name)
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    if (values == nullptr || count == 0)
    {
        RemoveChannel(channel);
        if (channel == kShaderChannelColor)
            m_Flags &= ~kMeshColorsInDeviceOrder;
        SetChannelsDirty(1u << channel, false);
        return;
    }
    VELTO_FAIL_IF(count != vd.GetVertexCount(),
                  FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                               "Mesh.vertices array.",
                               name));
    ReformatChannel(channel, format);
    const size_t size = size_t(GetChannelFormatSize(format.format)) * format.dimension;
    // Taken after the reformat, which can reallocate the vertex data and change offset and stride.
    // The source is tightly packed, while the target steps by the stream's stride.
    uint8_t* p = vd.GetDataPtr() + vd.GetChannelOffset(channel);
    const uint32_t stride = vd.GetChannelStride(channel);
    const uint8_t* src = static_cast<const uint8_t*>(values);
    for (size_t k = 0; k < count; ++k, p += stride, src += size)
        std::memcpy(p, src, size);
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannel(kShaderChannelNormal, {kChannelFormatFloat, 3}, normals, count, "normals");
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannel(kShaderChannelTangent, {kChannelFormatFloat, 4}, tangents, count, "tangents");
}

void Mesh::SetUv(int set, const float* uvs, size_t count, int components)
{
    // An invalid set or component count is ignored without a message.
    if (set < 0 || set > 3 || components < 1 || components > 4)
        return;
    SetChannel(kShaderChannelTexCoord0 + set, {kChannelFormatFloat, static_cast<uint8_t>(components)}, uvs, count,
               set == 1 ? "uv2" : "uv");
}

void Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    SetChannel(kShaderChannelColor, {kChannelFormatFloat, 4}, colors, count, "colors");
    m_Flags &= ~kMeshColorsInDeviceOrder;
}

void Mesh::SetColors32(const Color32* colors, size_t count)
{
    SetChannel(kShaderChannelColor, {kChannelFormatColor, 4}, colors, count, "colors");
    // Neither back end keeps colours in another byte order.
    m_Flags &= ~kMeshColorsInDeviceOrder;
}

// Replaces the indices of one submesh and shifts those of later submeshes to fit. All checks come
// before the first write to the index buffer, so a refused call leaves the geometry unchanged.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t submesh, int topology, int options)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    VELTO_FAIL_IF_MODE_V(indices == nullptr && count != 0, "failed setting triangles. triangles is NULL", kLogModeError,
                         GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(submesh >= data.subMeshes.size(), "Failed setting triangles. Submesh index is out of bounds.",
                         kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(topology == kMeshTopologyTriangles && count % 3 != 0,
                         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                         kLogModeError, GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(topology < kMeshTopologyTriangles || topology > kMeshTopologyPoints,
                         "Failed setting triangles. Unknown topology.", kLogModeError, GetInstanceID(), false);
    const bool is16 = (options & kSetIndices16Bit) != 0;
    auto indexAt = [&](uint32_t i) -> uint32_t {
        return is16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    };
    // Unsigned: a negative managed index arrives as a huge value and fails here.
    const uint32_t vertexCount = GetVertexCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        VELTO_FAIL_IF_MODE_V(indexAt(i) >= vertexCount,
                             FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                          "vertices. IndexCount: %d, VertexCount: %d",
                                          static_cast<int>(count), static_cast<int>(vertexCount)),
                             kLogModeError, GetInstanceID(), false);
    }
    SubMesh& sm = data.subMeshes[submesh];
    const size_t start = sm.firstByte;
    const size_t oldBytes = size_t(sm.indexCount) * 2;
    const size_t newBytes = size_t(count) * 2;
    dynamic_array<uint8_t>& ib = data.indexBuffer;
    // Bytes that follow this submesh's old range. The minimum keeps the subtraction from wrapping
    // when the range reaches past the buffer.
    const size_t tail = ib.size() - std::min(ib.size(), start + oldBytes);
    if (newBytes > oldBytes)
    {
        // Growing enlarges the buffer before the tail moves, while shrinking moves the tail before
        // cutting; the other order would overrun the buffer or lose the tail. Example: submesh 0
        // has 12 bytes and submesh 1 has 6. Giving submesh 0 nine indices makes the buffer 24
        // bytes and moves the tail from 12 to 18.
        ib.resize_uninitialized(ib.size() + newBytes - oldBytes);
        std::memmove(ib.data() + start + newBytes, ib.data() + start + oldBytes, tail);
    }
    else if (newBytes < oldBytes)
    {
        std::memmove(ib.data() + start + newBytes, ib.data() + start + oldBytes, tail);
        ib.resize_uninitialized(ib.size() - (oldBytes - newBytes));
    }
    sm.indexCount = count;
    sm.topology = topology;
    // Each later submesh starts where the one before it ends, which keeps the ranges contiguous
    // after the move.
    for (size_t i = submesh + 1; i < data.subMeshes.size(); ++i)
        data.subMeshes[i].firstByte = data.subMeshes[i - 1].firstByte + 2 * data.subMeshes[i - 1].indexCount;
    uint16_t* out = reinterpret_cast<uint16_t*>(ib.data() + start);
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t v = indexAt(i);
        out[i] = static_cast<uint16_t>(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The span of vertices used, gaps included: indices 5, 7, 6 give firstVertex 5 and vertexCount
    // 3. An empty submesh gets 0 and 0.
    sm.firstVertex = count ? lo : 0;
    sm.vertexCount = count ? hi - lo + 1 : 0;
    // Needs the new indexCount and the new indices in place. Only this submesh's box is updated;
    // m_LocalAABB stays as it is.
    RecalculateSubMeshBounds(sm);
    BoundsChangedNotify();
    if (options & kSetIndicesRebakePhysics)
        m_PhysicsRebake = 1;
    SetChannelsDirty(0, true);
    return true;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const size_t current = data.subMeshes.size();
    if (count == 0)
    {
        data.indexBuffer.clear_dealloc();
        data.subMeshes.clear();
    }
    else if (count < current)
    {
        // Ranges are contiguous, so cutting at the start of the first dropped submesh removes
        // exactly the indices of the dropped ones.
        data.indexBuffer.resize_uninitialized(std::min<size_t>(data.subMeshes[count].firstByte, data.indexBuffer.size()));
        data.subMeshes.resize(count);
    }
    else if (count > current)
    {
        SubMesh fresh;
        // New submeshes are empty and all start at the end of the buffer, which keeps the ranges
        // contiguous until SetIndices fills them.
        fresh.firstByte = static_cast<uint32_t>(data.indexBuffer.size());
        data.subMeshes.resize(count, fresh);
        if (recalculateBounds)
        {
            RecalculateBoundsInternal();
            BoundsChangedNotify();
        }
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
    {
        // The single-submesh overload clears its output, so each submesh goes through a temporary
        // list.
        std::vector<uint32_t> one;
        GetTriangles(one, i);
        out.insert(out.end(), one.begin(), one.end());
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out, uint32_t submesh) const
{
    out.clear();
    VELTO_FAIL_IF_MODE(submesh >= GetSubMeshCount(), "Failed getting triangles. Submesh index is out of bounds.",
                       kLogModeError, GetInstanceID());
    const SubMesh& sm = m_SharedData->subMeshes[submesh];
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    // A missing or out-of-range index block is treated as empty.
    const uint32_t n = indices ? sm.indexCount : 0;
    switch (sm.topology)
    {
    case kMeshTopologyTriangles:
        out.insert(out.end(), indices, indices + n);
        break;
    case kMeshTopologyTriangleStrip:
        AppendStripTriangles(indices, n, out);
        break;
    case kMeshTopologyQuads:
        AppendQuadTriangles(indices, n, out);
        break;
    // Lines and points have no triangles: the error is logged and the output stays empty.
    default:
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        break;
    }
}

void Mesh::GetIndices(std::vector<uint32_t>& out, uint32_t submesh) const
{
    out.clear();
    VELTO_FAIL_IF_MODE(submesh >= GetSubMeshCount(), "Failed getting indices. Submesh index is out of bounds.",
                       kLogModeError, GetInstanceID());
    const uint16_t* indices = GetSubMeshIndexData(submesh);
    if (indices != nullptr)
        out.assign(indices, indices + m_SharedData->subMeshes[submesh].indexCount);
}

const uint16_t* Mesh::GetSubMeshIndexData(uint32_t i) const
{
    const SharedMeshData& data = *m_SharedData;
    // The end of the range is computed in size_t, so a large count cannot wrap a 32-bit sum and
    // pass the test. Callers must handle null, which also stands for an empty index buffer.
    if (data.indexBuffer.empty() || i >= data.subMeshes.size() ||
        size_t(data.subMeshes[i].firstByte) + 2 * size_t(data.subMeshes[i].indexCount) > data.indexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.indexBuffer.data() + data.subMeshes[i].firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& sm : m_SharedData->subMeshes)
    {
        const uint32_t n = sm.indexCount;
        switch (sm.topology)
        {
        case kMeshTopologyTriangles: total += n / 3; break;
        // Degenerate strip triangles are counted here although GetTriangles leaves them out, so
        // the two can differ. A quad counts as two primitives: eight indices give four.
        case kMeshTopologyTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
        case kMeshTopologyQuads: total += (n / 4) * 2; break;
        case kMeshTopologyLines: total += n / 2; break;
        case kMeshTopologyLineStrip: total += n >= 1 ? n - 1 : 0; break;
        case kMeshTopologyPoints: total += n; break;
        default: break;
        }
    }
    return total;
}

// Empties the mesh down to one empty submesh; the bind poses stay, and the vertex layout too when
// asked.
void Mesh::Clear(bool keepVertexLayout)
{
    // Mask and vertex state are read before anything is replaced, because the notification at the
    // end must name the channels that have just gone.
    const uint32_t before = m_SharedData->vertexData.GetChannelMask();
    const bool hadVertices =
        m_SharedData->vertexData.GetVertexCount() != 0 || m_SharedData->vertexData.GetDataPtr() != nullptr;
    if (!m_SharedData->IsUnique())
        StartFreshMeshData(keepVertexLayout);
    SharedMeshData& data = *m_SharedData;
    data.subMeshes.assign(1, SubMesh());
    m_Shapes.Clear();
    data.indexBuffer.clear_dealloc();
    if (hadVertices)
    {
        if (keepVertexLayout)
        {
            StreamMasks masks;
            data.vertexData.GetStreamMasks(masks);
            ChannelFormats formats;
            data.vertexData.GetChannelFormats(formats);
            data.vertexData.Resize(0, 0, 0, masks, formats);
        }
        else
        {
            // The old vertex data moves into the local and is freed when the block ends.
            VertexData empty;
            data.vertexData.Swap(empty);
        }
        m_Flags |= kMeshVerticesDirty;
    }
    if (!data.skin.empty())
        data.skin.clear_dealloc();
    m_Flags &= ~kMeshColorsInDeviceOrder;
    DropDerivedData();
    SetChannelsDirty(before, true);
}

void Mesh::RecalculateSubMeshBounds(SubMesh& sm) const
{
    const VertexData& vd = m_SharedData->vertexData;
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_SharedData->indexBuffer.data() + sm.firstByte);
    MinMaxAABB box;
    const uint8_t* positions = vd.GetDataPtr();
    // With no indices, no float positions or a range outside the buffer, the box becomes empty at
    // the origin, so no stale box survives.
    if (sm.indexCount == 0 || positions == nullptr || !vd.HasChannel(kShaderChannelVertex) ||
        vd.GetChannel(kShaderChannelVertex).format != kChannelFormatFloat ||
        size_t(sm.firstByte) + 2 * size_t(sm.indexCount) > m_SharedData->indexBuffer.size())
    {
        sm.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const uint8_t* base = positions + vd.GetChannelOffset(kShaderChannelVertex);
    const uint32_t stride = vd.GetChannelStride(kShaderChannelVertex);
    for (uint32_t i = 0; i < sm.indexCount; ++i)
    {
        // Indices past the vertex count are skipped rather than read.
        if (indices[i] >= vd.GetVertexCount())
            continue;
        Vector3f p;
        std::memcpy(&p, base + size_t(indices[i]) * stride, 12);
        box.Encapsulate(p);
    }
    sm.localAABB = box.IsValid() ? box.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Mesh::RecalculateBoundsInternal()
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    MinMaxAABB box;
    StrideIterator<Vector3f> it = vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const uint32_t n = it.IsNull() ? 0 : vd.GetVertexCount();
    for (uint32_t k = 0; k < n; ++k)
        box.Encapsulate(it[k]);
    // Each blend-shape offset is added to its vertex on its own and at full size, so the box
    // covers single shapes but not the sum of several. Submesh boxes do not include these offsets.
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index < n)
            box.Encapsulate(it[v.index] + v.vertex);
    m_LocalAABB = n == 0 ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : box.ToAABB();
    for (SubMesh& sm : m_SharedData->subMeshes)
        RecalculateSubMeshBounds(sm);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    BoundsChangedNotify();
}

// Computes smooth normals in three passes: clear, add each face normal to its three corners,
// normalise. Vertices are smoothed only where triangles share an index; duplicates at the same
// position stay separate.
void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    VertexData& vd = m_SharedData->vertexData;
    const uint32_t n = vd.GetVertexCount();
    if (n != 0)
    {
        // Both conversions come before the iterators are made, since each can reallocate the
        // vertex data. The second also adds the normal channel if it is absent.
        ReformatChannel(kShaderChannelVertex, {kChannelFormatFloat, 3});
        ReformatChannel(kShaderChannelNormal, {kChannelFormatFloat, 3});
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        StrideIterator<Vector3f> p = vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        StrideIterator<Vector3f> normal =
            vd.MakeStrideIterator<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        for (uint32_t k = 0; k < n; ++k)
            normal[k] = Vector3f(0, 0, 0);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            if (i0 >= n || i1 >= n || i2 >= n)
                continue;
            // Left unnormalised on purpose of weighting: the length is twice the triangle's area,
            // so large faces count for more. Right angles with legs of 1 and of 2 contribute
            // lengths 1 and 4.
            const Vector3f face = Cross(p[i1] - p[i0], p[i2] - p[i0]);
            normal[i0] += face;
            normal[i1] += face;
            normal[i2] += face;
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            const float length = Magnitude(normal[k]);
            // A vertex that no triangle uses, or whose faces cancel out, keeps a zero normal
            // instead of being divided by zero.
            if (length > 0.0f)
                normal[k] /= length;
        }
    }
    // Positions have not changed, so this bypasses SetChannelsDirty's mask and only asks for an
    // upload and tells the users.
    m_Flags |= kMeshVerticesDirty;
    NotifyUsers(kOnDidModifyMesh);
}

namespace
{
// Wraps the output vector's memory in a one-channel view and lets CopyChannels write into it. T
// must have exactly the size of `format`. The output is empty when the channel or the vertex data
// is absent.
template <class T>
void CopyChannelOut(const VertexData& vd, int channel, ChannelFormat format, std::vector<T>& out)
{
    out.clear();
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return;
    out.resize(vd.GetVertexCount());
    VertexData view;
    view.MakeView(out.data(), vd.GetVertexCount(), channel, format);
    VertexData::CopyChannels(1u << channel, vd.GetVertexCount(), vd, view);
    // The view only borrows the vector's memory, so it is detached before it goes out of scope.
    view.ClearView();
}
} // namespace

void Mesh::GetVertices(std::vector<Vector3f>& out) const
{
    CopyChannelOut(GetVertexData(), kShaderChannelVertex, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetNormals(std::vector<Vector3f>& out) const
{
    CopyChannelOut(GetVertexData(), kShaderChannelNormal, {kChannelFormatFloat, 3}, out);
}

void Mesh::GetTangents(std::vector<Vector4f>& out) const
{
    CopyChannelOut(GetVertexData(), kShaderChannelTangent, {kChannelFormatFloat, 4}, out);
}

void Mesh::GetColors(std::vector<ColorRGBA>& out) const
{
    CopyChannelOut(GetVertexData(), kShaderChannelColor, {kChannelFormatFloat, 4}, out);
}

void Mesh::GetColors32(std::vector<Color32>& out) const
{
    CopyChannelOut(GetVertexData(), kShaderChannelColor, {kChannelFormatColor, 4}, out);
}

void Mesh::GetUv(int set, int components, std::vector<float>& out) const
{
    out.clear();
    const VertexData& vd = GetVertexData();
    const int channel = kShaderChannelTexCoord0 + set;
    if (set < 0 || set > 3 || components < 1 || components > 4 || !vd.HasChannel(channel) ||
        vd.GetDataPtr() == nullptr)
        return;
    // Flat floats, `components` per vertex: four vertices with two components give eight values.
    out.resize(size_t(vd.GetVertexCount()) * components);
    VertexData view;
    view.MakeView(out.data(), vd.GetVertexCount(), channel, {kChannelFormatFloat, static_cast<uint8_t>(components)});
    VertexData::CopyChannels(1u << channel, vd.GetVertexCount(), vd, view);
    view.ClearView();
}

// Swaps the two bytes of every index, so 0x0102 becomes 0x0201 and a second call restores it. No
// dirty flag is set and no user is told.
void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& ib = m_SharedData->indexBuffer;
    for (size_t i = 0; i + 1 < ib.size(); i += 2)
        std::swap(ib[i], ib[i + 1]);
}

// Copies the channel and stream tables but only points at the vertex bytes, so the view is valid
// until the mesh's vertex data is changed or released.
void Mesh::GetVertexDataView(MeshVertexDataView& out) const
{
    const VertexData& vd = GetVertexData();
    std::memcpy(out.channels, vd.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, vd.GetStreams(), sizeof(out.streams));
    out.bytes = vd.GetDataPtr();
    out.dataSize = vd.GetDataSize();
    out.vertexCount = vd.GetVertexCount();
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Comes before both references are taken. If the two meshes shared a record, this one now has
    // its own copy and the source is not altered; a mesh copied onto itself is transformed in
    // place.
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    VertexData& to = m_SharedData->vertexData;
    if (&from != &to)
    {
        to.CopyFrom(from, from.GetChannelMask());
    }
    const uint32_t n = to.GetVertexCount();
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    // Must be copied before the inversion. Tangents follow the surface and use the plain matrix,
    // normals the inverse transpose. Under a scale of (2,1,1), normal (1,1,0) becomes (0.5,1,0)
    // and tangent (1,-1,0) becomes (2,-1,0), still perpendicular.
    Matrix3x3f tangentMatrix = normalMatrix;
    normalMatrix.InvertTranspose();
    StrideIterator<Vector3f> p = to.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    StrideIterator<Vector3f> nrm = to.MakeStrideIterator<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    StrideIterator<Vector4f> tan = to.MakeStrideIterator<Vector4f>(kShaderChannelTangent, kChannelFormatFloat, 4);
    for (uint32_t k = 0; k < n; ++k)
    {
        if (!p.IsNull())
            p[k] = matrix.MultiplyPoint3(p[k]);
        if (!nrm.IsNull())
        {
            const Vector3f v = normalMatrix.MultiplyVector3(nrm[k]);
            const float length = Magnitude(v);
            nrm[k] = length > 0.0f ? v / length : v;
        }
        if (!tan.IsNull())
        {
            Vector3f v = tangentMatrix.MultiplyVector3(Vector3f(tan[k].x, tan[k].y, tan[k].z));
            const float length = Magnitude(v);
            if (length > 0.0f)
                v /= length;
            // The w component is carried over unchanged; only the direction is transformed.
            tan[k] = Vector4f(v.x, v.y, v.z, tan[k].w);
        }
    }
    // Skipped when a mesh is copied onto itself. Bind poses and blend shapes are not taken from
    // the source.
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->indexBuffer = source.m_SharedData->indexBuffer;
        m_SharedData->subMeshes = source.m_SharedData->subMeshes;
        m_SharedData->skin = source.m_SharedData->skin;
    }
    // The colour bytes were copied as they stood, so the flag describing their order has to come
    // with them.
    m_Flags = (m_Flags & ~kMeshColorsInDeviceOrder) | (source.m_Flags & kMeshColorsInDeviceOrder);
    m_LocalAABB = source.m_LocalAABB;
    m_PhysicsRebake = 1;
    SetChannelsDirty(from.GetChannelMask(), true);
    DropDerivedData();
}

// Gives the owner a mesh it can edit without touching the shared one. A mesh already marked with
// the owner's ID is returned as it is, so repeated calls do not pile up copies.
Mesh* Mesh::InstantiateForOwner(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_Owner == owner.GetInstanceID())
        return mesh;
    // Only a message; the copy is still made.
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. "
                          "Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = NewObject<Mesh>(kMemBaseObject);
        // The copy goes through serialisation, after which the name gets its suffix (\"Rock\"
        // becomes \"Rock Instance\") and the owner's ID marks it for the test at the top.
        CopySerializedObject(*mesh, *copy);
        std::string name = std::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        copy->m_Owner = owner.GetInstanceID();
        return copy;
    }
    // A shared mesh without a CPU copy stays as it is: the owner gets its own
    // empty mesh instead of taking the shared asset over.
    Mesh* fresh = NewObject<Mesh>(kMemBaseObject);
    fresh->Reset();
    fresh->SetName(owner.GetName());
    fresh->m_Owner = owner.GetInstanceID();
    fresh->PostLoad(kPostLoadCreatedByCode);
    return fresh;
}

// Tests whether every stored range and index stays within its array. It stops at the first failure
// and writes the reason to `problem`, which is left untouched on success and may be null.
bool Mesh::CheckGeometry(std::string* problem) const
{
    const SharedMeshData& data = *m_SharedData;
    auto fail = [&](const char* why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (data.indexBuffer.size() % 2 != 0)
        return fail("odd index byte count");
    if (!data.vertexData.IsLayoutConsistent())
        return fail("vertex layout");
    const uint32_t vertexCount = data.vertexData.GetVertexCount();
    if (vertexCount > kMaxVertices)
        return fail("more vertices than 16-bit indices reach");
    const size_t indexBytes = data.indexBuffer.size();
    uint64_t expected = 0;
    for (const SubMesh& sm : data.subMeshes)
    {
        if (sm.topology < kMeshTopologyTriangles || sm.topology > kMeshTopologyPoints)
            return fail("submesh topology");
        // Each submesh must begin exactly where the previous one ended, the first at byte 0.
        // SetIndices and SetSubMeshCount depend on this when they move or cut the buffer.
        if (sm.firstByte % 2 != 0 || sm.firstByte != expected)
            return fail("submesh ranges are not contiguous");
        // The sums are 64-bit, so huge stored counts cannot wrap around and pass.
        expected = uint64_t(sm.firstByte) + 2 * uint64_t(sm.indexCount);
        if (expected > indexBytes)
            return fail("submesh range outside the index buffer");
        // The vertex range of an empty submesh is not examined.
        if (sm.indexCount != 0 && uint64_t(sm.firstVertex) + sm.vertexCount > vertexCount)
            return fail("submesh vertex range");
    }
    // Covers the whole buffer, including indices that belong to no submesh.
    const uint16_t* indices = data.GetIndices();
    for (uint32_t i = 0; i < data.GetIndexCount(); ++i)
        if (indices[i] >= vertexCount)
            return fail("index out of range");
    if (!data.skin.empty() && data.skin.size() != vertexCount)
        return fail("skin count");
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index >= vertexCount)
            return fail("blend shape vertex index");
    for (const MeshBlendShape& s : m_Shapes.shapes)
        if (uint64_t(s.firstVertex) + s.vertexCount > m_Shapes.vertices.size())
            return fail("blend shape range");
    // The signs are tested first, because a negative value would turn huge in the casts. A
    // channel's frames index both the shapes and the full weights, so the range must fit both
    // arrays.
    for (const MeshBlendShapeChannel& c : m_Shapes.channels)
        if (c.frameIndex < 0 || c.frameCount < 0 || uint64_t(c.frameIndex) + uint64_t(c.frameCount) > m_Shapes.shapes.size() ||
            uint64_t(c.frameIndex) + uint64_t(c.frameCount) > m_Shapes.fullWeights.size())
            return fail("blend shape channel range");
    return true;
}

// Discards what was computed from the skin or geometry. It clears arrays inside the shared record
// without unsharing it, so the caller must already hold a unique one.
void Mesh::DropDerivedData()
{
    m_BonesBounds.clear_dealloc();
    m_SharedData->skin2.clear_dealloc();
    m_SharedData->skin1.clear_dealloc();
    m_MaxBoneIndex = -1;
    DeleteSkinInfluenceBuffers();
}

void Mesh::InitializeClass() {}

void Mesh::CleanupClass() {}
