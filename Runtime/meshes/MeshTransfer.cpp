// The stored form of a mesh (layout version 8) for the six transfer kinds.
#include "Runtime/objects/serialize/SerializeTraits.h"

#include "core/math/VertexKernels.h"

// Stores an influence as eight named fields, the four weights before the four bone indices; that
// order is the stored layout. The specialization stands above the mesh headers because C++
// requires it to be declared before the first use that would instantiate the general template.
template <> struct SerializeTraits<BoneInfluence>
{
    static constexpr bool kIsValueType = true;
    static constexpr int kVersion = 1;
    static constexpr TransferMetaFlags kNodeFlags = 0;
    static constexpr bool kAcceptAnyType = false;
    static const char* TypeName() { return "BoneInfluence"; }
    template <class TF> static void Transfer(BoneInfluence& v, TF& t)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            t.Transfer(v.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            t.Transfer(v.boneIndex[i], kBones[i]);
    }
};

#include "core/log/LogAssert.h"
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <cstring>
#include <type_traits>

namespace
{
template <class TF> constexpr bool IsSwappedReader()
{
    return std::is_base_of_v<StreamedReadTransfer<true>, TF>;
}

// Tells whether the stored bytes have the other byte order. A streamed reader knows this at
// compile time, the type-checked reader only at run time, and other kinds count as unswapped.
// Mesh::Transfer asks because it moves indices as plain bytes, in which a reader sees no 16-bit
// elements to swap.
template <class TF> bool ReaderSwaps(TF& transfer)
{
    if constexpr (IsSwappedReader<TF>())
        return true;
    else if constexpr (std::is_same_v<TF, TypeCheckedReadTransfer>)
        return transfer.IsSwapped();
    else
        return false;
}

// The requires test asks whether this transfer kind has the query at all. Kinds without it answer
// false and so take the path of the current layout.
template <class TF> bool StoredVersionAtMost(TF& transfer, int version)
{
    if constexpr (requires { transfer.IsStoredVersionAtMost(version); })
        return transfer.IsStoredVersionAtMost(version);
    else
        return false;
}

// Unlike StoredVersionAtMost this also demands a reading transfer, so the version 1 branch of
// SubMesh::Transfer never runs while writing.
template <class TF> bool StoredVersionIs(TF& transfer, int version)
{
    if constexpr (requires { transfer.IsStoredVersion(version); })
        return TF::IsReading() && transfer.IsStoredVersion(version);
    else
        return false;
}
} // namespace

template <class TF> void SubMesh::Transfer(TF& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    // Version 1 tells strips from lists by a flag. It is read after the fields above so that it
    // has the last word on topology: 1 gives a triangle strip, 0 a triangle list.
    if (StoredVersionIs(transfer, 1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
    }
}

template <class TF> void BlendShapeVertex::Transfer(TF& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template <class TF> void MeshBlendShape::Transfer(TF& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    transfer.Align();
}

template <class TF> void MeshBlendShapeChannel::Transfer(TF& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template <class TF> void BlendShapeData::Transfer(TF& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// Reads the layout of versions up to 5, one array per attribute, and packs the arrays into the
// vertex data. An attribute exists if its array is not empty: 4 positions and 4 normals with the
// rest empty give n = 4 and a mask of the vertex and normal bits.
template <class TF> void Mesh::TransferOldVertexArrays(TF& transfer)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<Color32> colors;
    transfer.Transfer(positions, "m_Vertices", 1);
    transfer.Transfer(uv0, "m_UV", 1);
    transfer.Transfer(uv1, "m_UV1", 1);
    transfer.Transfer(tangents, "m_Tangents", 1);
    transfer.Transfer(normals, "m_Normals", 1);
    transfer.Transfer(colors, "m_Colors", 1);
    // Indices are 16 bits wide and the count is capped to suit: 70000 stored positions give n =
    // 65535 and the rest are dropped.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(positions.size(), 65535));
    uint32_t mask = n ? uint32_t(kChannelMaskVertex) : 0u;
    mask |= normals.empty() ? 0u : uint32_t(kChannelMaskNormal);
    mask |= colors.empty() ? 0u : uint32_t(kChannelMaskColor);
    mask |= uv0.empty() ? 0u : uint32_t(kChannelMaskTexCoord0);
    mask |= uv1.empty() ? 0u : uint32_t(kChannelMaskTexCoord1);
    mask |= tangents.empty() ? 0u : uint32_t(kChannelMaskTangent);
    VertexData& vd = m_SharedData->vertexData;
    if (vd.GetVertexCount() != n || vd.GetChannelMask() != mask)
        ResizeVertices(n, mask, &kDefaultChannelFormats);
    // Writes only through channels of the expected format.
    auto copy = [&](int channel, int format, int dimension, const void* src, size_t count, size_t size) {
        StrideIterator<uint8_t> it = vd.MakeStrideIterator<uint8_t>(channel, format, dimension);
        if (it.IsNull())
            return;
        const uint8_t* p = static_cast<const uint8_t*>(src);
        // An array shorter than n fills just the first vertices and a longer one is cut at n, so
        // the loop stays inside both buffers.
        for (size_t k = 0; k < std::min<size_t>(n, count); ++k, ++it)
            std::memcpy(&*it, p + k * size, size);
    };
    copy(kShaderChannelVertex, kChannelFormatFloat, 3, positions.data(), positions.size(), 12);
    copy(kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), normals.size(), 12);
    copy(kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv0.data(), uv0.size(), 8);
    copy(kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1.data(), uv1.size(), 8);
    copy(kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data(), tangents.size(), 16);
    copy(kShaderChannelColor, kChannelFormatColor, 4, colors.data(), colors.size(), 4);
}

// Moves the mesh in either direction; the order of the calls is the stored order. Geometry travels
// raw or, with compression on, inside m_CompressedMesh, and the fields of the unused form are
// still present in the stream. After a read the geometry is checked, and a mesh that fails is
// emptied instead of repaired.
template <class TF> void Mesh::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // A read overwrites the geometry in place, so this mesh first needs data of its own; others
    // may still hold the shared block.
    UnshareMeshData();
    // Must be taken before the conversion on the next line, which clears the flag.
    const bool deviceOrder = (m_Flags & kMeshColorsInDeviceOrder) != 0;
    ConvertColorsToStoredOrder();
    SharedMeshData& data = *m_SharedData;

    transfer.Transfer(data.subMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_Shapes, "m_Shapes", 1);
    transfer.Transfer(data.bindPose, "m_BindPose", 1);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
    transfer.Align();

    // Dependency tracking takes the raw path even for a compressed mesh, which spares it the
    // Compress call below.
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kPerformUnloadDependencyTracking);
    bool vertexReadValid = true;
    if (raw)
    {
        transfer.Transfer(data.indexBuffer, "m_IndexBuffer", 1);
        transfer.Align();
        // Index bytes arrive in stored order: without this step index 1 from a stream of the other
        // byte order would read as 256.
        if (TF::IsReading() && ReaderSwaps(transfer))
            SwapIndexBytes();
        transfer.Transfer(data.skin, "m_Skin", 1);
        if (StoredVersionAtMost(transfer, 5))
            TransferOldVertexArrays(transfer);
        else
        {
            const bool read = transfer.Transfer(data.vertexData, "m_VertexData", 1);
            // Without a successful read the vertex data still holds its earlier contents, which
            // must not be swapped. A bad layout is only noted here and handled at the end, after
            // the remaining fields have been consumed from their proper places.
            if (TF::IsReading() && read)
            {
                vertexReadValid = data.vertexData.LastReadWasValid();
                if (ReaderSwaps(transfer))
                    data.vertexData.SwapEndianness();
            }
        }
        transfer.Align();
    }
    else
    {
        dynamic_array<uint8_t> indices(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices;
        transfer.Transfer(indices, "m_IndexBuffer", 1);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", 1);
        transfer.Transfer(vertices, "m_VertexData", 1);
        transfer.Align();
    }

    CompressedMesh compressed;
    if constexpr (TF::IsWriting())
        if (!raw)
            compressed.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
    const bool compressedRead = transfer.Transfer(compressed, "m_CompressedMesh", 1);
    // Decompress runs only if the block was really read; otherwise the mesh keeps the geometry it
    // had.
    if constexpr (TF::IsReading())
        if (!raw && compressedRead)
            compressed.Decompress(*this);

    // Comes after Compress and Decompress, so both work on colours in stored order.
    if (deviceOrder)
        ConvertColorsToDeviceOrder();
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
    // Baked physics meshes need a physics module that cooks them; none is
    // registered here, so the stored bytes are read and dropped.
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", 1);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", 1);
    transfer.Align();

    if constexpr (TF::IsReading())
    {
        // The device buffers and the caches still describe the old geometry. The dirty bits make
        // PostLoad upload the new one.
        m_Flags |= kMeshVerticesDirty | kMeshIndicesDirty;
        DropDerivedData();
        if (!vertexReadValid)
            ClearGeometryAsCorrupt("vertex layout does not match its stored size");
        else
            SanitizeAfterRead();
    }
}

// Runs after a raw and a compressed read alike. One failed check discards the whole geometry, so
// later code never meets a half-valid mesh from a read.
void Mesh::SanitizeAfterRead()
{
    std::string problem;
    if (!CheckGeometry(&problem))
        ClearGeometryAsCorrupt(problem.c_str());
}

// Logs the reason with the mesh name, then leaves a valid empty mesh. Bind poses and bone name
// hashes are kept.
void Mesh::ClearGeometryAsCorrupt(const char* why)
{
    std::string message = std::string(kCorruptMeshMessage) + " (" + why + "): '" + GetName() + "'";
    ErrorStringObject(message, GetInstanceID());
    SharedMeshData& data = *m_SharedData;
    data.indexBuffer.clear_dealloc();
    // One default submesh remains, so an access to submesh 0 still finds an entry.
    data.subMeshes.assign(1, SubMesh());
    data.skin.clear_dealloc();
    // The swap hands the old vertex bytes to the local, whose destructor releases them on return.
    VertexData empty;
    data.vertexData.Swap(empty);
    m_Shapes.Clear();
    DropDerivedData();
}

VELTO_IMPLEMENT_OBJECT_TRANSFERS(Mesh)
