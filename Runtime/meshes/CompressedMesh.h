#pragma once
// The compressed stored form of a mesh: every channel quantised to a few bits
// and packed into a bit stream (stream bit k is bit k mod 8 of byte k / 8,
// each item's least significant bit first).
#include "core/memory/dynamic_array.h"

#include <cstdint>

class Mesh;

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    // chunkCount chunks of `components` consecutive floats, chunk i starting
    // i * stride bytes after values.
    void PackFloats(const float* values, int components, int stride, int chunkCount, int bits, bool adjustToRange);
    // chunkCount -1: m_NumItems / components. False (nothing written) when
    // the request or the stored sizes would read past m_Data.
    bool UnpackFloats(float* destination, int components, int stride, int startItem, int chunkCount) const;
    // The stored bit size and byte count describe m_NumItems items.
    bool IsConsistent() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "PackedBitVector"; }
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data;

    void PackInts(const uint32_t* values, int count);
    void PackInts(const uint16_t* values, int count);
    bool UnpackInts(uint32_t* destination) const;
    bool UnpackInts(uint16_t* destination) const;
    bool IsConsistent() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "PackedBitVector"; }
};

// Bit sizes of a compression level: positions, normals and tangents, texture
// coordinates, colours. Levels outside 1-3 get level 1's.
struct MeshCompressionBits
{
    int vertex;
    int normal;
    int uv;
    int color;
};
MeshCompressionBits GetMeshCompressionBits(int level);

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    void Compress(Mesh& mesh, const MeshCompressionBits& bits);
    // Logs "Corrupt compressed mesh" and leaves the mesh alone when the record
    // is inconsistent; false then.
    bool Decompress(Mesh& mesh) const;
    bool IsConsistent() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "CompressedMesh"; }
};

template <class TransferFunction> void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction> void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction> void CompressedMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}
