// The device side of a mesh: uploads, the buffer set for drawing, the steps
// that finish a load, destruction and the skinning support caches.
#include "core/log/Assert.h"
#include "core/utility/HandleAllocator.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/objects/MessageHandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
HandleAllocator* gMeshIDs = nullptr;

// Creates the allocator on first use, so no start-up step is needed before the first mesh loads.
HandleAllocator& MeshIDs()
{
    if (gMeshIDs == nullptr)
        gMeshIDs = new HandleAllocator(kMemGeometry);
    return *gMeshIDs;
}

// Turns a strip of n indices into separate triangles. Each odd triangle swaps its first two
// corners to keep the winding of the even ones: 0 1 2 3 gives 0 1 2 and 2 1 3. Fewer than three
// indices give nothing.
void AppendStripAsTriangles(const uint16_t* s, uint32_t n, dynamic_array<uint16_t>& out)
{
    for (uint32_t j = 0; j + 2 < n; ++j)
    {
        const uint16_t a = s[j], b = s[j + 1], c = s[j + 2];
        // Triangles with a repeated index have no area and only join strips. They are skipped, but
        // j still advances, so the winding of later triangles stays right.
        if (a == b || a == c || b == c)
            continue;
        if ((j & 1) == 0)
        {
            out.push_back(a);
            out.push_back(b);
        }
        else
        {
            out.push_back(b);
            out.push_back(a);
        }
        out.push_back(c);
    }
}

// Splits each quad along its first and third corners: 4 5 6 7 gives 4 5 6 and 4 6 7. Leftover
// indices that fill no quad are ignored, so 6 indices make one quad.
void AppendQuadsAsTriangles(const uint16_t* q, uint32_t n, dynamic_array<uint16_t>& out)
{
    for (uint32_t k = 0; k + 3 < n; k += 4)
        for (int i : {0, 1, 2, 0, 2, 3})
            out.push_back(q[k + i]);
}
} // namespace

// Belongs after the last mesh has gone through OnBeforeDestroy. A mesh destroyed later would make
// MeshIDs create a new allocator and return to it a handle that it never gave out.
void DestroyMeshIDAllocator()
{
    delete gMeshIDs;
    gMeshIDs = nullptr;
}

// Clears the pointers even when no device exists any more, so that none is used or deleted later.
// GetSkinInfluenceBuffer builds the buffers again on demand.
void Mesh::DeleteSkinInfluenceBuffers()
{
    GfxDevice* device = PeekGfxDevice();
    for (VertexBuffer*& buffer : m_SkinInfluenceBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteVertexBuffer(buffer);
        buffer = nullptr;
    }
}

// Drops the index, vertex and influence buffers. It does not set the dirty bits; a caller that
// wants a later upload must do so, as OnBeforeDestroy does.
void Mesh::DeleteDeviceBuffers()
{
    GfxDevice* device = PeekGfxDevice();
    if (device != nullptr)
    {
        if (m_IndexBuffer)
            device->DeleteIndexBuffer(m_IndexBuffer);
        for (VertexStreamSource& s : m_Streams)
            if (s.buffer)
                device->DeleteVertexBuffer(s.buffer);
    }
    m_IndexBuffer = nullptr;
    for (VertexStreamSource& s : m_Streams)
        s = {nullptr, 0};
    DeleteSkinInfluenceBuffers();
}

// Changes only the hint given to the device by the next upload; buffers that exist already are
// left as they are.
void Mesh::SetDynamicUsage(bool dynamic)
{
    m_Flags = dynamic ? (m_Flags | kMeshDynamicUsage) : (m_Flags & ~kMeshDynamicUsage);
}

// Copies the dirty parts of the geometry to device buffers, creating, refilling or deleting each
// buffer as needed. Without a device it returns early and leaves the dirty bits set, so a later
// call still uploads.
void Mesh::UploadMeshData()
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    // Takes a reference that keeps the bytes alive while the device may still read them;
    // ReleaseSharedMeshData at the end passes it on.
    SharedMeshData* data = AcquireSharedMeshData();
    const int usage = (m_Flags & kMeshDynamicUsage) ? 1 : 0;
    const int hint = (m_Flags & kMeshBufferUpdateHint) ? 1 : 0;
    if (m_Flags & kMeshVerticesDirty)
    {
        const VertexData& vd = data->vertexData;
        DeleteSkinInfluenceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vd.GetStream(s);
            // A stream without channels, vertices or bytes loses its buffer, so one left over from
            // an earlier layout cannot be drawn.
            if (stream.channelMask != 0 && vd.GetVertexCount() > 0 && vd.GetDataPtr() != nullptr)
            {
                if (m_Streams[s].buffer == nullptr)
                    m_Streams[s].buffer = device->CreateVertexBuffer();
                if (m_Streams[s].buffer != nullptr)
                {
                    device->UpdateVertexBuffer(m_Streams[s].buffer, usage, hint,
                                               size_t(stream.stride) * vd.GetVertexCount(),
                                               vd.GetDataPtr() + stream.offset, 1);
                    device->SetVertexBufferName(m_Streams[s].buffer, GetName());
                }
                m_Streams[s].stride = stream.stride;
            }
            else
            {
                if (m_Streams[s].buffer != nullptr)
                    device->DeleteVertexBuffer(m_Streams[s].buffer);
                m_Streams[s] = {nullptr, 0};
            }
        }
        // A null buffer ends the list: keep the used streams in front.
        m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(ToVertexChannelsLayout(vd.GetChannels()));
    }
    if (m_Flags & kMeshIndicesDirty)
    {
        if (data->GetIndexCount() < 1)
        {
            if (m_IndexBuffer != nullptr)
                device->DeleteIndexBuffer(m_IndexBuffer);
            m_IndexBuffer = nullptr;
        }
        else
        {
            if (m_IndexBuffer == nullptr)
                m_IndexBuffer = device->CreateIndexBuffer();
            // Quads and strips get an extra triangle list behind the original indices in the same
            // buffer, so GetSubMeshForDraw can pick either form. Meshes without such submeshes are
            // uploaded directly, without the temporary copy.
            bool needsCopy = false;
            for (const SubMesh& sm : data->subMeshes)
                if (sm.topology == kMeshTopologyQuads || sm.topology == kMeshTopologyTriangleStrip)
                    needsCopy = true;
            if (m_IndexBuffer != nullptr && needsCopy)
            {
                dynamic_array<uint16_t> all(kMemTempAlloc);
                all.assign(data->GetIndices(), data->GetIndices() + data->GetIndexCount());
                for (SubMesh& sm : data->subMeshes)
                {
                    const bool strip = sm.topology == kMeshTopologyTriangleStrip && sm.indexCount >= 3;
                    const bool quads = sm.topology == kMeshTopologyQuads && sm.indexCount >= 4;
                    if (!strip && !quads)
                        continue;
                    // The list starts where the buffer ends so far. A mesh of 8 quad indices has
                    // first = 8, so its list begins at byte 16 and holds 12 indices.
                    const size_t first = all.size();
                    // Reads from the shared data and not from the temporary array, whose storage
                    // can move while it grows.
                    const uint16_t* src = data->GetIndices() + sm.firstByte / 2;
                    if (strip)
                        AppendStripAsTriangles(src, sm.indexCount, all);
                    else
                        AppendQuadsAsTriangles(src, sm.indexCount, all);
                    sm.triangleListFirstByte = static_cast<uint32_t>(first * 2);
                    sm.triangleListIndexCount = static_cast<uint32_t>(all.size() - first);
                }
                device->UpdateIndexBuffer(m_IndexBuffer, usage, hint, all.size() * 2, all.data(), 0);
            }
            else if (m_IndexBuffer != nullptr)
                device->UpdateIndexBuffer(m_IndexBuffer, usage, hint, data->indexBuffer.size(),
                                          data->indexBuffer.data(), 1);
            if (m_IndexBuffer != nullptr)
                device->SetIndexBufferName(m_IndexBuffer, GetName());
        }
    }
    // The device releases the reference once it no longer reads the bytes.
    device->ReleaseSharedMeshData(data);
    m_Flags &= ~(kMeshVerticesDirty | kMeshIndicesDirty);
    // Also covers an upload of indices alone. GetSkinInfluenceBuffer creates its buffer only after
    // its own upload, so the new buffer is not deleted here.
    DeleteSkinInfluenceBuffers();
}

// Gives the index range to draw for one submesh. Tessellated draws replace strips by their
// triangle list and other draws replace quads; the remaining topologies keep their original range.
// The list fields are filled in by UploadMeshData, so an upload has to come first.
DrawBuffersRange Mesh::GetSubMeshForDraw(uint32_t i, bool tessellation) const
{
    const SubMesh& sm = m_SharedData->subMeshes[i];
    DrawBuffersRange range;
    static_assert(sizeof(DrawBuffersRange) == 28);
    // Copies the leading 28 bytes, so SubMesh must begin with the same fields in the same order as
    // DrawBuffersRange. The assertion guards the size only, not the order.
    std::memcpy(static_cast<void*>(&range), &sm, sizeof(range));
    const bool convert = tessellation ? sm.topology == kMeshTopologyTriangleStrip : sm.topology == kMeshTopologyQuads;
    if (convert)
    {
        range.topology = kMeshTopologyTriangles;
        range.firstIndexByte = sm.triangleListFirstByte;
        range.indexCount = sm.triangleListIndexCount;
    }
    return range;
}

// Collects what a draw needs: the index buffer, the streams of this mesh, those of secondMesh,
// then default streams for absent channels, and a declaration that matches this order. With append
// only streams are added, and the index buffer and declaration of the caller stay.
bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t channels, Mesh* secondMesh, bool append)
{
    // Uploads late changes only if the mesh keeps vertex data on the CPU side. Otherwise PostLoad
    // may have freed the bytes, and an upload would find none and delete the good buffers.
    if ((m_IsReadable || m_KeepVertices) && (m_Flags & (kMeshVerticesDirty | kMeshIndicesDirty)))
        UploadMeshData();
    // A mesh with nothing to draw resets the whole result, in append mode too.
    if (m_VertexFormat == nullptr || GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = m_IndexBuffer;
        out.streamCount = 0;
    }
    for (const VertexStreamSource& s : m_Streams)
    {
        if (s.buffer == nullptr || out.streamCount >= kMaxVertexStreams)
            break;
        out.streams[out.streamCount++] = s;
    }
    uint32_t available = GetChannelMask();
    MeshVertexFormat* second = nullptr;
    if (secondMesh != nullptr)
    {
        if ((secondMesh->m_IsReadable || secondMesh->m_KeepVertices) &&
            (secondMesh->m_Flags & (kMeshVerticesDirty | kMeshIndicesDirty)))
            secondMesh->UploadMeshData();
        int contributed = 0;
        // These streams must follow directly after those of this mesh, because the declaration
        // shifts the stream numbers of the second layout by that count: with one stream in this
        // mesh, stream 0 of the second becomes stream 1.
        for (const VertexStreamSource& s : secondMesh->m_Streams)
        {
            if (s.buffer == nullptr || out.streamCount >= kMaxVertexStreams)
                break;
            out.streams[out.streamCount++] = s;
            ++contributed;
        }
        // A second mesh that added no stream must not shape the declaration, or it would name
        // streams that are not bound.
        if (contributed > 0)
        {
            available |= secondMesh->GetChannelMask();
            second = secondMesh->m_VertexFormat;
        }
    }
    if (!append)
    {
        m_VertexFormat->AddDefaultStreams(out, GetVertexCount(), channels, available);
        out.declaration = m_VertexFormat->GetVertexDeclaration(channels, second);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// Widens formats the device cannot take to floats: half floats where they are unsupported, and
// byte channels on every device. The data is rebuilt once, after all channels have been looked at.
void Mesh::ConvertChannelsForDevice()
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    VertexData& vd = m_SharedData->vertexData;
    ChannelFormats formats;
    vd.GetChannelFormats(formats);
    bool changed = false;
    const bool half = DeviceSupportsHalfVertexData(*device);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vd.HasChannel(c))
            continue;
        if ((formats[c].format == kChannelFormatFloat16 && !half) || formats[c].format == kChannelFormatByte)
        {
            formats[c].format = kChannelFormatFloat;
            // A normal becomes three floats whatever its stored dimension; other channels keep
            // theirs. Four stored components thus shrink to 12 bytes instead of growing to 16.
            if (c == kShaderChannelNormal)
                formats[c].dimension = 3;
            changed = true;
        }
    }
    if (changed)
        ResizeVertices(vd.GetVertexCount(), vd.GetChannelMask(), &formats);
    ConvertColorsToDeviceOrder();
}

void Mesh::ConvertColorsToDeviceOrder()
{
    const VertexData& vd = m_SharedData->vertexData;
    if (!vd.HasChannel(kShaderChannelColor) || vd.GetChannel(kShaderChannelColor).format != kChannelFormatColor)
    {
        m_Flags &= ~kMeshColorsInDeviceOrder;
        return;
    }
    // Both back ends read colours in stored order: the mark stays clear and no
    // byte moves.
    m_Flags &= ~kMeshColorsInDeviceOrder;
}

void Mesh::ConvertColorsToStoredOrder()
{
    m_Flags &= ~kMeshColorsInDeviceOrder;
}

// Finishes a load. The order matters: formats are converted before the upload that sends them, and
// the CPU bytes are freed only after it.
void Mesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    DropDerivedData();
    ConvertChannelsForDevice();
    if (m_Flags & (kMeshVerticesDirty | kMeshIndicesDirty))
        UploadMeshData();
    // Skinned meshes keep their bytes even when not readable, since the influences and bone bounds
    // are computed from them.
    if (!m_IsReadable && m_SharedData->skin.empty())
    {
        // The device may still be reading the block just uploaded, so the bytes are freed in a
        // separate one.
        UnshareMeshData();
        if (!m_KeepVertices)
            m_SharedData->vertexData.FreeBytes();
        if (!m_KeepIndices)
            m_SharedData->indexBuffer.clear_dealloc();
    }
    // A second load of the same mesh keeps its handle.
    if (m_MeshID == 0)
        m_MeshID = MeshIDs().AllocateHandle();
}

void Mesh::PostLoadOnLoadingThread()
{
    // Cooking needs a physics module; none offers meshes in this build.
}

// Tells the users first, while the mesh is still whole, so they can let go of it before its
// buffers are deleted.
void Mesh::OnBeforeDestroy()
{
    NotifyUsers(kOnDidModifyMeshDelete);
    m_Users.Clear();
    IntermediateUsers::Notify(m_IntermediateUsers, kIntermediateAssetDeleted);
    m_IntermediateUsers.Clear();
    m_ConvexMesh = m_TriangleMesh = nullptr;
    DeleteDeviceBuffers();
    m_VertexFormat = nullptr;
    // No buffers are left, so the geometry counts as not uploaded.
    m_Flags |= kMeshVerticesDirty | kMeshIndicesDirty;
    if (m_MeshID != 0)
        MeshIDs().FreeHandle(m_MeshID);
    m_MeshID = 0;
    Super::OnBeforeDestroy();
}

// Returns influences for 4, 2 or 1 bones per vertex, or null for other counts and for meshes
// without a skin. The smaller forms are built on first request and kept in the shared data, which
// owns the returned memory.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return data.skin.data();
    case 2:
        if (data.skin2.empty())
        {
            data.skin2.resize_uninitialized(data.skin.size());
            for (size_t k = 0; k < data.skin.size(); ++k)
            {
                const BoneInfluence& in = data.skin[k];
                BoneInfluence2& out = data.skin2[k];
                // The two kept weights are scaled to sum to 1 again: 0.5 and 0.3 become 0.625 and
                // 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights 0 would divide by zero: such a vertex follows
                // its first bone.
                if (sum > 0.0f)
                {
                    out.weight[0] = in.weight[0] / sum;
                    out.weight[1] = in.weight[1] / sum;
                }
                else
                {
                    out.weight[0] = 1.0f;
                    out.weight[1] = 0.0f;
                }
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return data.skin2.data();
    case 1:
        if (data.skin1.empty())
        {
            data.skin1.resize_uninitialized(data.skin.size());
            for (size_t k = 0; k < data.skin.size(); ++k)
                data.skin1[k] = data.skin[k].boneIndex[0];
        }
        return data.skin1.data();
    default:
        return nullptr;
    }
}

// Returns the influences as a device buffer, cached in one slot each for 4, 2 and 1 bones. The
// mesh owns the buffer, and the next upload deletes it, so callers should not keep the pointer.
VertexBuffer* Mesh::GetSkinInfluenceBuffer(int bonesPerVertex)
{
    const int slot = bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 1 ? 2 : -1;
    if (slot < 0)
        return nullptr;
    if (m_SkinInfluenceBuffers[slot] != nullptr)
        return m_SkinInfluenceBuffers[slot];
    const void* influences = GetSkinInfluences(bonesPerVertex);
    MeshBuffers buffers;
    // GetMeshBuffers is called for its effect: it may upload, which deletes influence buffers, so
    // it has to run before the new one is made.
    if (influences == nullptr || !GetMeshBuffers(buffers, GetChannelMask()))
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // Bytes per vertex: one index is 4, two weights with two indices are 16, four of each are 32.
    const size_t element = bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
    device.UpdateVertexBuffer(buffer, 0, 0, element * m_SharedData->skin.size(), influences, 0);
    m_SkinInfluenceBuffers[slot] = buffer;
    return buffer;
}

// Scans the skin once and caches the largest index; -1 means not scanned yet and -2 that a
// negative index was found. With a largest index of 17, a skeleton of 18 bones passes and one of
// 17 fails.
bool Mesh::ValidateBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -1)
    {
        int largest = 0;
        bool negative = false;
        for (const BoneInfluence& b : m_SharedData->skin)
            for (int i = 0; i < 4; ++i)
            {
                negative = negative || b.boneIndex[i] < 0;
                largest = std::max(largest, b.boneIndex[i]);
            }
        m_MaxBoneIndex = negative ? -2 : largest;
    }
    if (m_MaxBoneIndex == -2)
        return false;
    return m_MaxBoneIndex < boneCount;
}

// Computes for each bone the box, in the space of that bone, around the vertices it moves. The
// result is reused while its size equals the number of bind poses.
const dynamic_array<BoneBounds>& Mesh::GetCachedBonesBounds()
{
    const size_t n = m_SharedData->bindPose.size();
    if (m_BonesBounds.size() == n && n != 0)
        return m_BonesBounds;
    // The loops below use bone indices unchecked to address both the poses and the boxes, so a bad
    // index has to stop here.
    if (!ValidateBoneIndices(static_cast<int>(n)))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetInstanceID());
        m_BonesBounds.clear_dealloc();
        return m_BonesBounds;
    }
    // An inverted box takes the value of the first point it meets. A bone that moves no vertex
    // keeps it, and callers must treat min above max as empty.
    const BoneBounds empty = {Vector3f(velto::math::kInfinity, velto::math::kInfinity, velto::math::kInfinity),
                              Vector3f(-velto::math::kInfinity, -velto::math::kInfinity, -velto::math::kInfinity)};
    m_BonesBounds.clear();
    m_BonesBounds.resize_initialized(n, empty);
    const VertexData& vd = m_SharedData->vertexData;
    const dynamic_array<BoneInfluence>& skin = m_SharedData->skin;
    const dynamic_array<Matrix4x4f>& poses = m_SharedData->bindPose;
    if (!vd.HasChannel(kShaderChannelVertex) || vd.GetDataPtr() == nullptr ||
        vd.GetChannel(kShaderChannelVertex).format != kChannelFormatFloat)
        return m_BonesBounds;
    const uint8_t* base = vd.GetDataPtr() + vd.GetChannelOffset(kShaderChannelVertex);
    const uint32_t stride = vd.GetChannelStride(kShaderChannelVertex);
    const uint32_t count = std::min<uint32_t>(vd.GetVertexCount(), static_cast<uint32_t>(skin.size()));
    // With blend shapes each vertex spans the box of all its shaped positions.
    std::vector<MinMaxAABB> shaped;
    if (!m_Shapes.vertices.empty())
    {
        shaped.resize(count);
        for (uint32_t k = 0; k < count; ++k)
        {
            Vector3f p;
            std::memcpy(&p, base + size_t(k) * stride, 12);
            shaped[k].Encapsulate(p);
        }
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
            {
                Vector3f p;
                std::memcpy(&p, base + size_t(v.index) * stride, 12);
                shaped[v.index].Encapsulate(p + v.vertex);
            }
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        Vector3f corners[2];
        int cornerCount = 1;
        if (shaped.empty())
            std::memcpy(&corners[0], base + size_t(k) * stride, 12);
        else
        {
            corners[0] = shaped[k].m_Min;
            corners[1] = shaped[k].m_Max;
            cornerCount = 2;
        }
        for (int i = 0; i < 4; ++i)
        {
            // Written as a negation so that a NaN weight is skipped as well.
            if (!(skin[k].weight[i] > 0.0f))
                continue;
            const int bone = skin[k].boneIndex[i];
            BoneBounds& b = m_BonesBounds[bone];
            for (int c = 0; c < cornerCount; ++c)
            {
                const Vector3f p = poses[bone].MultiplyPoint3(corners[c]);
                b.min = Min(b.min, p);
                b.max = Max(b.max, p);
            }
        }
    }
    return m_BonesBounds;
}
