#pragma once
// CPU deformation of one skinned mesh: blend shapes first, then bones. The
// input is one self-contained record built on the main thread; the job that
// deforms it touches only the record, the mesh data its shared reference
// keeps alive (read only) and its destination.
#include "core/math/Matrix4x4.h"
#include "core/threads/JobQueue.h"

#include <cstdint>

struct BlendShapeData;
class SharedMeshData;
class VertexBuffer;
namespace Velto
{
class Component;
}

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

// The skin matrices of a renderer whose bones are nodes of an animator's pose
// rather than transforms: built by the renderer (label "TempJobAlloc", one
// reference on the mesh data), run, then released and freed, by the
// skinning job function.
struct SkinMatrixJob
{
    Velto::Component* animator;
    const uint16_t* boneIndices; // the skeleton node of each bone
    uint32_t rootIndex;          // the root bone's node
    int32_t boneCount;
    SharedMeshData* meshData;    // the bind poses; may be null
    Matrix4x4f* outMatrices;     // boneCount matrices
};
static_assert(sizeof(SkinMatrixJob) == 40, "a skin-matrix job is 40 bytes");

// The animation module's skin-matrix job (Service<const SkinMatrixJobRunner>),
// provided while that module runs; the renderer skins from an animator's pose
// only while it is there.
struct SkinMatrixJobRunner
{
    JobFunc* run;
};
