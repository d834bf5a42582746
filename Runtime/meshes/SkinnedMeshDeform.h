#pragma once
// CPU deformation of one skinned mesh: blend shapes first, then bones. The
// input is one self-contained record built on the main thread; the job that
// deforms it touches only the record, the mesh data its shared reference
// keeps alive (read only) and its destination.
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/threads/JobQueue.h"

#include <cstdint>

struct BlendShapeData;
class SharedMeshData;
class VertexBuffer;

struct SkinMeshInfo
{
    void* mappedVertices;
    void* mappedIndices;
    int mappedVertexBytes;
    int mappedIndexBytes;
    int bonesPerVertex;
    const void* boneInfluences;
    int boneCount;
    const void* source;
    void* destination;
    int inStride;
    int outStride;
    int normalOffset;
    int tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int vertexCount;
    Matrix4x4f* boneMatrices;
    float* blendShapeWeights;
    int blendShapeCount;
    const BlendShapeData* blendShapes;
    JobSyncPoint boneMatrixFence;
    bool gpu;
    VertexBuffer* gpuInfluenceBuffer;
    SharedMeshData* sharedMesh;
};

// One 64-byte aligned block (label "TempJobAlloc") with the matrices and the
// weights behind the header.
SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, int blendCount);
// Waits for the bone-matrix fence, drops the shared reference, frees. Null is
// accepted.
void ReleaseSkinMeshInfo(SkinMeshInfo* info);
// Job entry: deforms into the mapped destination when there is one, then
// releases the record.
void SkinJob(void* info);
void DeformSkinnedMesh(SkinMeshInfo& info);
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* out);
// The vectorised routines for the packed layouts; false when they do not
// apply (tangents without normals).
bool SkinVerticesFast(const SkinMeshInfo& info);
// The generic variants, honouring the record's strides and offsets.
void SkinVerticesGeneric(const SkinMeshInfo& info);
void SkinVertices(const SkinMeshInfo& info);
