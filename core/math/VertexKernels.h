#pragma once
// Batched vertex-stream transforms for dynamic batching, sprites and CPU
// skinning. Each kernel writes exactly the bytes of its packed output.
#include <cstdint>

class Matrix4x4f;

// Arguments: src (first position), srcEnd (src + count * srcStride, reached
// exactly), extra (first of the further 32-bit values), matrix, dst (packed),
// srcStride (bytes, shared by all source pointers), tangent (first tangent,
// channel set 2 only).
typedef void (*TransformVertexKernel)(const void* src, const void* srcEnd, const void* extra,
                                      const Matrix4x4f& matrix, void* dst, int srcStride, const void* tangent);

enum TransformVertexChannelSet
{
    kTransformPosition = 0,
    kTransformPositionNormal = 1,
    kTransformPositionNormalTangent = 2,
};
enum
{
    kTransformVertexMaxExtra = 5,
    kTransformVertexKernelCount = 18,
};

// Entry [channel set][k] at 6 * set + k; k further values copied unchanged.
extern const TransformVertexKernel TransformVertexKernels[kTransformVertexKernelCount];

inline TransformVertexKernel GetTransformVertexKernel(int channelSet, int extraCount)
{
    return TransformVertexKernels[6 * channelSet + extraCount];
}

// Sprite records: packed 20 bytes (position xyz, uv). Output per vertex:
// position, [normal], colour, uv, [tangent]. The loop runs at least once.
void TransformSpriteVertices(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                             uint32_t color);
void TransformSpriteVerticesWithNormal(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                       uint32_t color);
void TransformSpriteVerticesWithNormalTangent(const void* src, const void* srcEnd, const Matrix4x4f& matrix,
                                              void* dst, uint32_t color);

// Skin records: 1 bone: int32 index. 2 bones: weight0, weight1, index0,
// index1. 4 bones: BoneInfluence.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence) == 32, "skin records are packed");

// Source and destination share the packed layout position [, normal
// [, tangent]]; the loop ends when src reaches srcEnd exactly.
typedef void (*SkinVerticesKernel)(const Matrix4x4f* bones, const void* src, const void* srcEnd, const void* skin,
                                   void* dst);

void SkinVertices1BonePosition(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices1BonePositionNormal(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices1BonePositionNormalTangent(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices2BonesPosition(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices2BonesPositionNormal(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices2BonesPositionNormalTangent(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices4BonesPosition(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices4BonesPositionNormal(const Matrix4x4f*, const void*, const void*, const void*, void*);
void SkinVertices4BonesPositionNormalTangent(const Matrix4x4f*, const void*, const void*, const void*, void*);

// Picks the kernel for a bone count (1, 2 or 4) and the channels present;
// null for tangents without normals or an unsupported bone count.
SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);
