/*
 * Transforms packed vertex streams with SIMD, either by one matrix for a whole batch or by a blend
 * of bone matrices per vertex. Templates fix the channel layout at compile time, so the loops
 * contain no tests for which channels exist; the tables and named wrappers below expose the
 * instances as function pointers. Positions go through all four matrix columns, normals and
 * tangents through the first three only, so the fourth column doesn't shift directions. The batch
 * and skinning loops stop one vertex early and finish the last one with narrower loads and stores.
 */
#include "core/math/VertexKernels.h"

#include <cstring>

#include "core/math/Matrix4x4.h"
#include "core/math/Simd.h"

using namespace velto::simd;

namespace
{
typedef const uint8_t* SrcPtr;

// Every vertex but the last uses full 16-byte loads and stores: a 12-byte
// field's extra four bytes belong to the next field or vertex, which is read
// anyway or written over later. The last vertex moves exactly its own bytes,
// so nothing past either buffer's end is touched.
template <int Set, int Extra>
void TransformVertices(const void* src, const void* srcEnd, const void* extra, const Matrix4x4f& matrix, void* dst,
                       int srcStride, const void* tangent)
{
    SrcPtr p = static_cast<SrcPtr>(src);
    SrcPtr const end = static_cast<SrcPtr>(srcEnd);
    // An empty batch must leave here, because the code after the loop handles one vertex
    // unconditionally.
    if (p >= end)
        return;
    SrcPtr e = static_cast<SrcPtr>(extra);
    SrcPtr t = static_cast<SrcPtr>(tangent);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const float* m = matrix.m_Data;
    const float4 c0 = Load4(m), c1 = Load4(m + 4), c2 = Load4(m + 8), c3 = Load4(m + 12);
    constexpr int kNormalOffset = 12;
    // Byte offsets in the packed output. Set 2 with Extra 3 puts the extras at 24 and the tangent
    // at 36, for 52 bytes per vertex; Set 0 with Extra 2 needs 20 bytes.
    constexpr int kExtraOffset = Set >= 1 ? 24 : 12;
    constexpr int kTangentOffset = kExtraOffset + 4 * Extra;
    constexpr int kVertexSize = kTangentOffset + (Set == 2 ? 16 : 0);
    // The distance from src to srcEnd must be a whole multiple of srcStride, or the loop won't
    // stop exactly on the last vertex.
    SrcPtr const last = end - srcStride;

    for (; p < last; p += srcStride, d += kVertexSize)
    {
        // Fields are written in ascending offset. The four spare bytes of this store fall on the
        // next field or vertex and are replaced by the write that follows; in another order they
        // would overwrite finished data.
        Store4(d, TransformPoint(c0, c1, c2, c3, Load4(p)));
        if constexpr (Set >= 1)
            Store4(d + kNormalOffset, TransformDirection(c0, c1, c2, Load4(p + 12)));
        if constexpr (Extra > 0)
            std::memcpy(d + kExtraOffset, e, 4 * Extra);
        if constexpr (Set == 2)
        {
            // A tangent fills all four floats. Its w is carried over from the source rather than
            // transformed.
            const float4 tan = Load4(t);
            Store4(d + kTangentOffset, WithW(TransformDirection(c0, c1, c2, tan), tan));
            t += srcStride;
        }
        if constexpr (Extra > 0)
            e += srcStride;
    }

    Store3(d, TransformPoint(c0, c1, c2, c3, Load3(p)));
    if constexpr (Set >= 1)
        Store3(d + kNormalOffset, TransformDirection(c0, c1, c2, Load3(p + 12)));
    if constexpr (Extra > 0)
        std::memcpy(d + kExtraOffset, e, 4 * Extra);
    if constexpr (Set == 2)
    {
        // A tangent is a full 16 bytes, so even the last vertex can use the wide load and store
        // for it.
        const float4 tan = Load4(t);
        Store4(d + kTangentOffset, WithW(TransformDirection(c0, c1, c2, tan), tan));
    }
}

// Sprite vertices: the 12-byte fields are always followed by another field
// of the same output vertex, so full stores never leave the vertex.
template <bool Normal, bool Tangent>
void TransformSprite(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst, uint32_t color)
{
    SrcPtr p = static_cast<SrcPtr>(src);
    SrcPtr const end = static_cast<SrcPtr>(srcEnd);
    uint8_t* d = static_cast<uint8_t*>(dst);
    const float* m = matrix.m_Data;
    const float4 c0 = Load4(m), c1 = Load4(m + 4), c2 = Load4(m + 8), c3 = Load4(m + 12);
    // All vertices share one normal, the negated third column, and one tangent, the first column
    // with w = -1, so both are computed once. They keep the length of their columns: a matrix that
    // scales x by 2 gives a tangent of length 2.
    const float4 normal = Neg(c2);
    const float4 tangent = WithW(c0, Splat(-1.0f));
    // With normal and tangent the colour sits at 24, uv at 28 and the tangent at 36, 52 bytes in
    // all; with neither, a vertex takes 24 bytes.
    constexpr int kColorOffset = Normal ? 24 : 12;
    constexpr int kVertexSize = kColorOffset + 12 + (Tangent ? 16 : 0);
    // The end is tested only after a vertex is written, so callers must pass at least one record.
    do
    {
        // The 16-byte load takes in the position and the first uv value, still inside the 20-byte
        // record. The normal or colour written next covers the excess of the store.
        Store4(d, TransformPoint(c0, c1, c2, c3, Load4(p)));
        if constexpr (Normal)
            Store4(d + 12, normal);
        std::memcpy(d + kColorOffset, &color, 4);
        std::memcpy(d + kColorOffset + 4, p + 12, 8);
        if constexpr (Tangent)
            Store4(d + kColorOffset + 12, tangent);
        p += 20;
        d += kVertexSize;
    } while (p < end);
}

// The four columns of one bone matrix or of a weighted sum, so that Skin can use both in the same
// way.
struct BlendedMatrix
{
    float4 c0, c1, c2, c3;
};

inline BlendedMatrix LoadBone(const Matrix4x4f& b)
{
    return BlendedMatrix{Load4(b.m_Data), Load4(b.m_Data + 4), Load4(b.m_Data + 8), Load4(b.m_Data + 12)};
}

// sum of weight_j * bone_j, in index order, all sixteen elements.
template <int Bones>
inline BlendedMatrix BlendBones(const Matrix4x4f* bones, SrcPtr skin)
{
    if constexpr (Bones == 1)
    {
        // One-bone records hold just an index and no weight, so the bone's matrix is used as it
        // is.
        int32_t index;
        std::memcpy(&index, skin, 4);
        return LoadBone(bones[index]);
    }
    else
    {
        float weight[Bones];
        int32_t index[Bones];
        // All weights come first, then all indices: with four bones, bytes 0 to 15 and 16 to 31.
        // Copying with memcpy puts no alignment demand on the skin stream. The indices are used
        // directly, so bones must cover each one.
        std::memcpy(weight, skin, 4 * Bones);
        std::memcpy(index, skin + 4 * Bones, 4 * Bones);
        const float* m = bones[index[0]].m_Data;
        // Weights are not normalized here. If they sum to 0.5 instead of 1, every matrix element,
        // the fourth column included, comes out at half size.
        float4 w = Splat(weight[0]);
        BlendedMatrix r{Mul(Load4(m), w), Mul(Load4(m + 4), w), Mul(Load4(m + 8), w), Mul(Load4(m + 12), w)};
        for (int j = 1; j < Bones; ++j)
        {
            m = bones[index[j]].m_Data;
            w = Splat(weight[j]);
            r.c0 = Add(r.c0, Mul(Load4(m), w));
            r.c1 = Add(r.c1, Mul(Load4(m + 4), w));
            r.c2 = Add(r.c2, Mul(Load4(m + 8), w));
            r.c3 = Add(r.c3, Mul(Load4(m + 12), w));
        }
        return r;
    }
}

template <int Bones, int Set>
void Skin(const Matrix4x4f* bones, const void* src, const void* srcEnd, const void* skin, void* dst)
{
    // Bytes per skin record: 4, 16 or 32 for one, two or four bones. The vertex stride of 12, 24
    // or 40 applies to source and destination alike.
    constexpr int kSkinSize = Bones == 1 ? 4 : 8 * Bones;
    constexpr int kStride = Set == 0 ? 12 : (Set == 1 ? 24 : 40);
    SrcPtr p = static_cast<SrcPtr>(src);
    SrcPtr const end = static_cast<SrcPtr>(srcEnd);
    if (p >= end)
        return;
    SrcPtr s = static_cast<SrcPtr>(skin);
    uint8_t* d = static_cast<uint8_t*>(dst);
    SrcPtr const last = end - kStride;
    for (; p < last; p += kStride, s += kSkinSize, d += kStride)
    {
        const BlendedMatrix m = BlendBones<Bones>(bones, s);
        // dst must not overlap src: this store runs four bytes into the next field or vertex,
        // whose source is loaded only afterwards.
        Store4(d, TransformPoint(m.c0, m.c1, m.c2, m.c3, Load4(p)));
        if constexpr (Set >= 1)
            Store4(d + 12, TransformDirection(m.c0, m.c1, m.c2, Load4(p + 12)));
        if constexpr (Set == 2)
        {
            const float4 tan = Load4(p + 24);
            Store4(d + 24, WithW(TransformDirection(m.c0, m.c1, m.c2, tan), tan));
        }
    }
    // The loop has left p, s and d on the last vertex, which needs its own bone blend before the
    // exact-size stores.
    const BlendedMatrix m = BlendBones<Bones>(bones, s);
    Store3(d, TransformPoint(m.c0, m.c1, m.c2, m.c3, Load3(p)));
    if constexpr (Set >= 1)
        Store3(d + 12, TransformDirection(m.c0, m.c1, m.c2, Load3(p + 12)));
    if constexpr (Set == 2)
    {
        const float4 tan = Load4(p + 24);
        Store4(d + 24, WithW(TransformDirection(m.c0, m.c1, m.c2, tan), tan));
    }
}
}

// The order must match the 6 * set + k lookup: set 1 with two extras is entry 8,
// TransformVertices<1, 2>. The extern declaration in the header gives this const array external
// linkage.
const TransformVertexKernel TransformVertexKernels[kTransformVertexKernelCount] = {
    TransformVertices<0, 0>, TransformVertices<0, 1>, TransformVertices<0, 2>, TransformVertices<0, 3>,
    TransformVertices<0, 4>, TransformVertices<0, 5>, TransformVertices<1, 0>, TransformVertices<1, 1>,
    TransformVertices<1, 2>, TransformVertices<1, 3>, TransformVertices<1, 4>, TransformVertices<1, 5>,
    TransformVertices<2, 0>, TransformVertices<2, 1>, TransformVertices<2, 2>, TransformVertices<2, 3>,
    TransformVertices<2, 4>, TransformVertices<2, 5>,
};

void TransformSpriteVertices(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                             uint32_t color)
{
    TransformSprite<false, false>(src, srcEnd, matrix, dst, color);
}

void TransformSpriteVerticesWithNormal(const void* src, const void* srcEnd, const Matrix4x4f& matrix, void* dst,
                                       uint32_t color)
{
    TransformSprite<true, false>(src, srcEnd, matrix, dst, color);
}

void TransformSpriteVerticesWithNormalTangent(const void* src, const void* srcEnd, const Matrix4x4f& matrix,
                                              void* dst, uint32_t color)
{
    TransformSprite<true, true>(src, srcEnd, matrix, dst, color);
}

// Each use defines an ordinary function with external linkage around one Skin instance, since the
// template itself is local to this file.
#define VELTO_SKIN_KERNEL(name, bones, set)                                                                            \
    void name(const Matrix4x4f* b, const void* src, const void* srcEnd, const void* skin, void* dst)                   \
    {                                                                                                                  \
        Skin<bones, set>(b, src, srcEnd, skin, dst);                                                                   \
    }
VELTO_SKIN_KERNEL(SkinVertices1BonePosition, 1, 0)
VELTO_SKIN_KERNEL(SkinVertices1BonePositionNormal, 1, 1)
VELTO_SKIN_KERNEL(SkinVertices1BonePositionNormalTangent, 1, 2)
VELTO_SKIN_KERNEL(SkinVertices2BonesPosition, 2, 0)
VELTO_SKIN_KERNEL(SkinVertices2BonesPositionNormal, 2, 1)
VELTO_SKIN_KERNEL(SkinVertices2BonesPositionNormalTangent, 2, 2)
VELTO_SKIN_KERNEL(SkinVertices4BonesPosition, 4, 0)
VELTO_SKIN_KERNEL(SkinVertices4BonesPositionNormal, 4, 1)
VELTO_SKIN_KERNEL(SkinVertices4BonesPositionNormalTangent, 4, 2)
#undef VELTO_SKIN_KERNEL

SkinVerticesKernel GetSkinVerticesKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    // Rows stand for 1, 2 and 4 bones; columns for position, position with normal, and position
    // with normal and tangent.
    static const SkinVerticesKernel kKernels[3][3] = {
        {SkinVertices1BonePosition, SkinVertices1BonePositionNormal, SkinVertices1BonePositionNormalTangent},
        {SkinVertices2BonesPosition, SkinVertices2BonesPositionNormal, SkinVertices2BonesPositionNormalTangent},
        {SkinVertices4BonesPosition, SkinVertices4BonesPositionNormal, SkinVertices4BonesPositionNormalTangent},
    };
    // The packed layouts place the tangent after a normal, so there is no kernel for a tangent
    // alone.
    if (hasTangent && !hasNormal)
        return nullptr;
    const int row = bonesPerVertex == 1 ? 0 : (bonesPerVertex == 2 ? 1 : (bonesPerVertex == 4 ? 2 : -1));
    if (row < 0)
        return nullptr;
    // A tangent implies a normal by now, so testing it first is enough. Four bones with a normal
    // and no tangent pick row 2, column 1.
    return kKernels[row][hasTangent ? 2 : (hasNormal ? 1 : 0)];
}
