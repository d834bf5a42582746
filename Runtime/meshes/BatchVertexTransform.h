#pragma once
// Vertex transformation for dynamic batching: positions to world space,
// normals by the normal matrix, tangents by the 3x3 part, other channels
// copied as whole words. Output per vertex: position, [normal], copied words,
// [tangent], packed. Any thread.
#include "core/math/Matrix4x4.h"

#include <cstdint>

enum : uint32_t
{
    // The normal matrix is the inverse transpose (non-uniform scale).
    kBatchTransformNonUniformScale = 0x10,
};

// normalOffset / tangentOffset < 0: channel absent. other: the copied words'
// source (null: none), with its own stride; copySize in bytes (size / 4 words).
void TransformBatchVertices(void* out, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                            int normalOffset, int tangentOffset, int sourceStride, const void* other, int otherStride,
                            int copySize, uint32_t flags);
void TransformBatchVerticesGeneric(void* out, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                                   int normalOffset, int tangentOffset, int sourceStride, const void* other,
                                   int otherStride, int copySize, uint32_t flags);
// Sprite records (20 bytes) to position, [normal], colour, uv, [tangent]. A
// tangent without a normal gets the plain kernel.
void TransformSpriteVerticesFor(void* out, const void* spriteVertices, uint32_t vertexCount, const Matrix4x4f& matrix,
                                uint32_t color, bool wantsNormal, bool wantsTangent);
