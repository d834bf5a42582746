/*
 * Transforms vertices on the CPU into one packed output stream, for batches and for sprites.
 * TransformBatchVertices hands a layout the kernels can take to the one GetTransformVertexKernel
 * returns and sends the rest to TransformBatchVerticesGeneric, which picks a TransformLoop
 * instantiation by the channels present. Sprites skip that choice and go straight to one of three
 * kernels. No call keeps state, and none is told the output's size, so the caller must size the
 * buffer from the channels it asks for.
 */
#include "Runtime/meshes/BatchVertexTransform.h"

#include "core/math/Matrix3x3.h"
#include "core/math/VertexKernels.h"

#include <cstring>

namespace
{
// One loop per channel set, so the per-vertex work has no channel branches.
template <bool kNormal, bool kTangent>
void TransformLoop(uint8_t* out, const Matrix4x4f& matrix, const Matrix3x3f& normalMatrix,
                   const Matrix3x3f& tangentMatrix, uint32_t count, const uint8_t* src, int normalOffset,
                   int tangentOffset, int stride, const uint8_t* other, int otherStride, int copyWords)
{
    // The output stride follows from what is written: with a normal, a tangent and three copied
    // words, out moves 12 + 12 + 12 + 16 = 52 bytes per vertex. src moves by its own stride, so
    // the offsets stay relative to the current vertex.
    for (uint32_t k = 0; k < count; ++k)
    {
        Vector3f p;
        // Copying through a local keeps the access valid whatever the alignment of the byte
        // pointers.
        std::memcpy(&p, src, 12);
        p = matrix.MultiplyPoint3(p);
        std::memcpy(out, &p, 12);
        out += 12;
        if constexpr (kNormal)
        {
            // The result is not normalised again, so a scale in the matrix shows in the normal's
            // length.
            Vector3f n;
            std::memcpy(&n, src + normalOffset, 12);
            n = normalMatrix.MultiplyVector3(n);
            std::memcpy(out, &n, 12);
            out += 12;
        }
        if (other != nullptr)
        {
            std::memcpy(out, other, size_t(copyWords) * 4);
            out += copyWords * 4;
            other += otherStride;
        }
        if constexpr (kTangent)
        {
            float t[4];
            std::memcpy(t, src + tangentOffset, 16);
            // Only x, y and z are rotated; the fourth component is carried over unchanged.
            const Vector3f v = tangentMatrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
            const float w[4] = {v.x, v.y, v.z, t[3]};
            std::memcpy(out, w, 16);
            out += 16;
        }
        src += stride;
    }
}
} // namespace

void TransformBatchVerticesGeneric(void* out, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                                   int normalOffset, int tangentOffset, int sourceStride, const void* other,
                                   int otherStride, int copySize, uint32_t flags)
{
    Matrix3x3f tangentMatrix;
    tangentMatrix.FromMatrix4x4(matrix);
    Matrix3x3f normalMatrix = tangentMatrix;
    // Without the flag normals use the same 3x3 part as tangents, which keeps their direction
    // right only while the scale is uniform.
    if (flags & kBatchTransformNonUniformScale)
        normalMatrix.InvertTranspose();
    uint8_t* dst = static_cast<uint8_t*>(out);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* extra = static_cast<const uint8_t*>(other);
    // Bytes beyond the last whole word are dropped: a copySize of 22 copies 5 words, 20 bytes.
    const int words = copySize / 4;
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    if (normal && tangent)
        TransformLoop<true, true>(dst, matrix, normalMatrix, tangentMatrix, vertexCount, src, normalOffset,
                                  tangentOffset, sourceStride, extra, otherStride, words);
    else if (normal)
        TransformLoop<true, false>(dst, matrix, normalMatrix, tangentMatrix, vertexCount, src, normalOffset,
                                   tangentOffset, sourceStride, extra, otherStride, words);
    else if (tangent)
        TransformLoop<false, true>(dst, matrix, normalMatrix, tangentMatrix, vertexCount, src, normalOffset,
                                   tangentOffset, sourceStride, extra, otherStride, words);
    else
        TransformLoop<false, false>(dst, matrix, normalMatrix, tangentMatrix, vertexCount, src, normalOffset,
                                    tangentOffset, sourceStride, extra, otherStride, words);
}

void TransformBatchVertices(void* out, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                            int normalOffset, int tangentOffset, int sourceStride, const void* other, int otherStride,
                            int copySize, uint32_t flags)
{
    const bool normal = normalOffset >= 0, tangent = tangentOffset >= 0;
    // The kernels receive one stride for both sources and no normal matrix, so a differing stride
    // or any flag needs the generic loop. So do more than five copied words (23 / 4 = 5) and a
    // tangent without a normal.
    const bool fast = copySize <= 23 && (other == nullptr || otherStride == sourceStride) && flags == 0 &&
                      (!tangent || normal) && vertexCount > 0;
    // The kernels read the normal right behind the position.
    if (!fast || (normal && normalOffset != 12))
    {
        TransformBatchVerticesGeneric(out, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                      other, otherStride, copySize, flags);
        return;
    }
    // By now a tangent implies a normal, so testing the tangent first finds the largest set.
    const int set = tangent ? kTransformPositionNormalTangent : normal ? kTransformPositionNormal : kTransformPosition;
    const int extra = other != nullptr ? copySize / 4 : 0;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    GetTransformVertexKernel(set, extra)(src, src + size_t(vertexCount) * sourceStride, other, matrix, out,
                                         sourceStride, tangent ? src + tangentOffset : nullptr);
}

void TransformSpriteVerticesFor(void* out, const void* spriteVertices, uint32_t vertexCount, const Matrix4x4f& matrix,
                                uint32_t color, bool wantsNormal, bool wantsTangent)
{
    if (vertexCount == 0)
        return;
    const uint8_t* src = static_cast<const uint8_t*>(spriteVertices);
    // The kernels take the source as a begin and end pointer, 20 bytes per record.
    const uint8_t* end = src + size_t(vertexCount) * 20;
    if (wantsNormal && wantsTangent)
        TransformSpriteVerticesWithNormalTangent(src, end, matrix, out, color);
    else if (wantsNormal)
        TransformSpriteVerticesWithNormal(src, end, matrix, out, color);
    else
        TransformSpriteVertices(src, end, matrix, out, color);
}
