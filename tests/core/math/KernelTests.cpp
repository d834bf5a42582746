/*
 * Compares the matrix and vertex kernels with plain scalar code, mostly bit for bit. Each vertex
 * test builds random source data, runs a kernel into a buffer with a guard zone, assembles the
 * expected output as raw bytes with Append and compares the two. Output layout, copied fields and
 * the order of floating point operations are therefore all part of what is checked. Random numbers
 * come from a fixed seed per test, and the skinning tests share a fixture that supplies both the
 * kernel input and the blended reference matrix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math/Matrix4x4.h"
#include "core/math/MatrixKernels.h"
#include "core/math/VertexKernels.h"
#include "tests/core/math/MathTestUtility.h"

using velto::test::RandomSource;

namespace
{
// The scalar definitions the kernels must reproduce bit for bit.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The four products are added from left to right. Float addition is not associative, so
    // regrouping the sum here or in a kernel can change the last bit and fail the comparison.
    Matrix4x4f r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.Get(i, j) = a.Get(i, 0) * b.Get(0, j) + a.Get(i, 1) * b.Get(1, j) + a.Get(i, 2) * b.Get(2, j) +
                          a.Get(i, 3) * b.Get(3, j);
    return r;
}

Vector3f ReferencePoint(const Matrix4x4f& m, const float* p)
{
    // Points pick up the translation of the matrix, while ReferenceDirection leaves it out. Both
    // rely on the scalar methods of Matrix4x4f, so a change of rounding there shifts the expected
    // values too.
    return m.MultiplyPoint3(Vector3f(p));
}

Vector3f ReferenceDirection(const Matrix4x4f& m, const float* d)
{
    return m.MultiplyVector3(Vector3f(d));
}

// Copies the object's bytes as they are, which lets mixed fields such as floats and colour words
// be compared in a single pass.
void Append(std::vector<uint8_t>& out, const void* data, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + bytes);
}

// Destination with a guard zone behind it: nothing may be written there.
struct GuardedBuffer
{
    // The name size in the initialisers means the parameter, so it does not matter that bytes is
    // declared, and thus initialised, before the member size.
    explicit GuardedBuffer(size_t size) : bytes(size + kGuard, 0xCD), size(size) {}
    uint8_t* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        // Starts at the first byte past the requested size, so a store that overlaps the end by
        // even one byte shows up unless it writes the fill value.
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != 0xCD)
                return false;
        return true;
    }
    static constexpr size_t kGuard = 32;
    std::vector<uint8_t> bytes;
    size_t size;
};
}

TEST(MatrixKernels, ProductsMatchTheScalarDefinitionAndMayAlias)
{
    RandomSource rng(1);
    const Matrix4x4f a = rng.Matrix(), b = rng.Matrix();
    const Matrix4x4f expected = ReferenceProduct(a, b);
    Matrix4x4f out;
    MultiplyMatrices4x4(&a, &b, &out);
    EXPECT_TRUE(velto::test::BitEqual(&out, &expected, sizeof out));
    Matrix4x4f aliasA = a, aliasB = b;
    // The output may be either operand, so a kernel has to load what it needs of both before its
    // first store reaches them.
    MultiplyMatrices4x4(&aliasA, &b, &aliasA);
    MultiplyMatrices4x4(&a, &aliasB, &aliasB);
    EXPECT_TRUE(velto::test::BitEqual(&aliasA, &expected, sizeof out));
    EXPECT_TRUE(velto::test::BitEqual(&aliasB, &expected, sizeof out));
    Matrix4x4f self = a;
    MultiplyMatrices4x4(&self, &Matrix4x4f::identity, &self);
    EXPECT_TRUE(velto::test::BitEqual(&self, &a, sizeof a));

    Matrix4x4f as[3], bs[3], outs[3], withBase[3];
    for (int i = 0; i < 3; ++i)
    {
        as[i] = rng.Matrix();
        bs[i] = rng.Matrix();
    }
    MultiplyMatrixArray4x4(as, bs, outs, 3);
    MultiplyMatrixArrayWithBase4x4(&a, as, bs, withBase, 3);
    for (int i = 0; i < 3; ++i)
    {
        const Matrix4x4f r = ReferenceProduct(as[i], bs[i]);
        // The base is applied to the first matrix and the product then to the second. Multiplying
        // as[i] by bs[i] first is equal in exact arithmetic but rounds differently.
        const Matrix4x4f rb = ReferenceProduct(ReferenceProduct(a, as[i]), bs[i]);
        EXPECT_TRUE(velto::test::BitEqual(&outs[i], &r, sizeof r));
        EXPECT_TRUE(velto::test::BitEqual(&withBase[i], &rb, sizeof r));
    }
}

TEST(MatrixKernels, CopyAndTranspose)
{
    RandomSource rng(2);
    const Matrix4x4f a = rng.Matrix();
    Matrix4x4f copy, t;
    CopyMatrix4x4(a.m_Data, copy.m_Data);
    EXPECT_TRUE(velto::test::BitEqual(&copy, &a, sizeof a));
    TransposeMatrix4x4(a.m_Data, t.m_Data);
    // Transposes in place, so elements must not be overwritten before their mirror images have
    // been read.
    TransposeMatrix4x4(copy.m_Data, copy.m_Data);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_EQ(t.Get(r, c), a.Get(c, r));
            EXPECT_EQ(copy.Get(r, c), a.Get(c, r));
        }
}

// Every table entry over interleaved sources of several sizes; the source
// ends exactly at its last vertex (sanitizer builds catch over-reads).
TEST(VertexKernels, EveryEntryMatchesScalarAndWritesExactlyItsBytes)
{
    RandomSource rng(3);
    const Matrix4x4f m = rng.Affine();
    // Set 0 is position alone, set 1 adds a normal, and set 2 adds a normal and a tangent. extra
    // counts the 4-byte values carried along with each vertex.
    for (int set = 0; set < 3; ++set)
        for (int extra = 0; extra <= kTransformVertexMaxExtra; ++extra)
            for (int count : {1, 2, 7})
                for (int padding : {0, 8})
                {
                    // Source: position [normal] extras [tangent] padding.
                    const int normalOffset = 12;
                    // Offsets are in bytes. With set 2 and one extra value, the extras start at 24
                    // and the tangent at 28, which gives 44 bytes written per vertex and a source
                    // stride of 44 or 52.
                    const int extraOffset = set >= 1 ? 24 : 12;
                    const int tangentOffset = extraOffset + 4 * extra;
                    const int stride = tangentOffset + (set == 2 ? 16 : 0) + padding;
                    // Padding counts towards the source stride only: the output is packed, so a
                    // kernel must advance its two pointers by different amounts.
                    const int outSize = tangentOffset + (set == 2 ? 16 : 0);
                    std::vector<float> floats(count * stride / 4);
                    for (float& f : floats)
                        f = rng.Range(-5, 5);
                    std::vector<uint8_t> src(floats.size() * 4);
                    std::memcpy(src.data(), floats.data(), src.size());

                    GuardedBuffer dst(static_cast<size_t>(count) * outSize);
                    const uint8_t* base = src.data();
                    // The end pointer is one full stride past the last vertex. Extras and tangent
                    // are passed as pointers into the first vertex, with null for the tangent when
                    // the set has none.
                    GetTransformVertexKernel(set, extra)(base, base + count * stride, base + extraOffset, m,
                                                         dst.data(), stride, set == 2 ? base + tangentOffset : nullptr);
                    EXPECT_TRUE(dst.GuardIntact()) << set << " " << extra << " " << count;

                    std::vector<uint8_t> expected;
                    for (int v = 0; v < count; ++v)
                    {
                        const float* vertex = reinterpret_cast<const float*>(base + v * stride);
                        const Vector3f p = ReferencePoint(m, vertex);
                        Append(expected, &p, 12);
                        if (set >= 1)
                        {
                            const Vector3f n = ReferenceDirection(m, vertex + normalOffset / 4);
                            Append(expected, &n, 12);
                        }
                        // Extra values are copied unchanged, and with extra = 0 nothing is
                        // appended.
                        Append(expected, vertex + extraOffset / 4, 4 * extra);
                        if (set == 2)
                        {
                            // Only the tangent's x, y and z are transformed. The fourth float is
                            // copied, since it is not part of the direction.
                            const float* t = vertex + tangentOffset / 4;
                            const Vector3f tt = ReferenceDirection(m, t);
                            Append(expected, &tt, 12);
                            Append(expected, t + 3, 4);
                        }
                    }
                    ASSERT_EQ(expected.size(), dst.size);
                    EXPECT_TRUE(velto::test::BitEqual(dst.data(), expected.data(), dst.size))
                        << set << " " << extra << " " << count << " " << padding;
                }
}

TEST(VertexKernels, SpriteVariants)
{
    RandomSource rng(4);
    Matrix4x4f m = rng.Affine();
    const int count = 5;
    // A source record is five floats, a position and two more values, with no colour; the colour
    // arrives as one argument and is repeated in every output vertex.
    std::vector<float> src(count * 5);
    for (float& f : src)
        f = rng.Range(-3, 3);
    const uint32_t color = 0x80402010u;
    typedef void (*SpriteKernel)(const void*, const void*, const Matrix4x4f&, void*, uint32_t);
    struct Variant
    {
        SpriteKernel kernel;
        bool normal, tangent;
    };
    const Variant variants[] = {{TransformSpriteVertices, false, false},
                                {TransformSpriteVerticesWithNormal, true, false},
                                {TransformSpriteVerticesWithNormalTangent, true, true}};
    for (const Variant& v : variants)
    {
        // The base of 24 bytes is position 12, colour 4 and the two copied floats 8. The normal
        // goes in before the colour and the tangent at the very end, giving sizes of 24, 36 and
        // 52.
        const int size = 24 + (v.normal ? 12 : 0) + (v.tangent ? 16 : 0);
        GuardedBuffer dst(count * size);
        v.kernel(src.data(), src.data() + src.size(), m, dst.data(), color);
        EXPECT_TRUE(dst.GuardIntact());
        std::vector<uint8_t> expected;
        for (int i = 0; i < count; ++i)
        {
            const float* record = src.data() + 5 * i;
            const Vector3f p = ReferencePoint(m, record);
            Append(expected, &p, 12);
            if (v.normal)
            {
                // The normal comes from the matrix alone, so it is the same for all vertices and
                // keeps whatever scale the matrix has. The tangent below likewise takes the first
                // three matrix elements as they are, with -1 as its fourth value.
                const Vector3f n = -m.GetAxisZ();
                Append(expected, &n, 12);
            }
            Append(expected, &color, 4);
            Append(expected, record + 3, 8);
            if (v.tangent)
            {
                const float t[4] = {m[0], m[1], m[2], -1.0f};
                Append(expected, t, 16);
            }
        }
        EXPECT_TRUE(velto::test::BitEqual(dst.data(), expected.data(), dst.size)) << size;
    }
}

namespace
{
// Random bones and vertices together with influences for one, two and four bones per vertex.
// Source produces what a kernel reads and Blend the matrix it should arrive at, so one fixture
// serves every combination.
struct SkinFixture
{
    static constexpr int kVertices = 6;
    static constexpr int kBones = 5;
    Matrix4x4f bones[kBones];
    std::vector<float> vertices; // position, normal, tangent (40 bytes)
    std::vector<int32_t> skin1;
    std::vector<BoneInfluence2> skin2;
    std::vector<BoneInfluence> skin4;

    explicit SkinFixture(RandomSource& rng)
    {
        for (Matrix4x4f& b : bones)
            b = rng.Affine();
        vertices.resize(kVertices * 10);
        for (float& f : vertices)
            f = rng.Range(-2, 2);
        for (int i = 0; i < kVertices; ++i)
        {
            skin1.push_back(rng.Int(0, kBones - 1));
            // The weights are drawn independently and need not sum to 1, so a kernel that
            // normalised them would fail the comparison.
            skin2.push_back(BoneInfluence2{{rng.Range(0, 1), rng.Range(0, 1)}, {rng.Int(0, 4), rng.Int(0, 4)}});
            BoneInfluence b4;
            for (int j = 0; j < 4; ++j)
            {
                b4.weight[j] = rng.Range(0, 1);
                b4.boneIndex[j] = rng.Int(0, kBones - 1);
            }
            skin4.push_back(b4);
        }
    }

    // Packed source of the channel set (stride 12, 24 or 40).
    std::vector<uint8_t> Source(int set) const
    {
        // The sizes are prefixes of the 40-byte vertex: position, then normal, then tangent. That
        // is why the smaller sets can be cut from the same data.
        const int size = set == 0 ? 12 : (set == 1 ? 24 : 40);
        std::vector<uint8_t> out;
        for (int i = 0; i < kVertices; ++i)
            Append(out, &vertices[10 * i], size);
        return out;
    }

    Matrix4x4f Blend(int bonesPerVertex, int v) const
    {
        // A single influence has no weight, so the bone matrix is used directly without a
        // multiplication.
        if (bonesPerVertex == 1)
            return bones[skin1[v]];
        const float* w = bonesPerVertex == 2 ? skin2[v].weight : skin4[v].weight;
        const int32_t* idx = bonesPerVertex == 2 ? skin2[v].boneIndex : skin4[v].boneIndex;
        Matrix4x4f m;
        for (int e = 0; e < 16; ++e)
        {
            // The sum starts from the first product and adds the others in index order; a kernel
            // that adds them in pairs would round differently.
            float s = bones[idx[0]][e] * w[0];
            for (int j = 1; j < bonesPerVertex; ++j)
                s = s + bones[idx[j]][e] * w[j];
            m[e] = s;
        }
        return m;
    }
};
}

TEST(VertexKernels, SkinningMatchesScalarBlend)
{
    RandomSource rng(5);
    SkinFixture f(rng);
    for (int bonesPerVertex : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
        {
            const SkinVerticesKernel kernel = GetSkinVerticesKernel(bonesPerVertex, set >= 1, set == 2);
            ASSERT_NE(kernel, nullptr);
            const std::vector<uint8_t> src = f.Source(set);
            GuardedBuffer dst(src.size());
            // The influence record depends on the bone count: a bare index for one bone, weights
            // followed by indices for two or four. The kernel receives it untyped, so kernel and
            // array must be picked by the same count.
            const void* skin = bonesPerVertex == 1
                                   ? static_cast<const void*>(f.skin1.data())
                                   : (bonesPerVertex == 2 ? static_cast<const void*>(f.skin2.data()) : f.skin4.data());
            kernel(f.bones, src.data(), src.data() + src.size(), skin, dst.data());
            EXPECT_TRUE(dst.GuardIntact());
            const int stride = static_cast<int>(src.size()) / SkinFixture::kVertices;
            std::vector<uint8_t> expected;
            for (int v = 0; v < SkinFixture::kVertices; ++v)
            {
                const Matrix4x4f m = f.Blend(bonesPerVertex, v);
                const float* in = reinterpret_cast<const float*>(src.data() + v * stride);
                const Vector3f p = ReferencePoint(m, in);
                Append(expected, &p, 12);
                if (set >= 1)
                {
                    // Normals and tangents go through the same blended matrix as the position,
                    // with no inverse transpose and no renormalising afterwards.
                    const Vector3f n = ReferenceDirection(m, in + 3);
                    Append(expected, &n, 12);
                }
                if (set == 2)
                {
                    const Vector3f t = ReferenceDirection(m, in + 6);
                    Append(expected, &t, 12);
                    Append(expected, in + 9, 4);
                }
            }
            EXPECT_TRUE(velto::test::BitEqual(dst.data(), expected.data(), dst.size))
                << bonesPerVertex << " bones, set " << set;
        }
    // Tangents without normals and a count of three bones have no kernel, and the lookup answers
    // null, so callers must test the result before calling it.
    EXPECT_EQ(GetSkinVerticesKernel(4, false, true), nullptr);
    EXPECT_EQ(GetSkinVerticesKernel(3, true, true), nullptr);
}

TEST(VertexKernels, SkinWeightsAreUsedAsStored)
{
    RandomSource rng(6);
    SkinFixture f(rng);
    const std::vector<uint8_t> src = f.Source(2);
    std::vector<int32_t> one(SkinFixture::kVertices, 3);
    // All the weight is on bone 3, the bone the single-influence list names. The zero-weighted
    // bones add nothing, so the results must be equal to the one-bone kernel's.
    std::vector<BoneInfluence> unit(SkinFixture::kVertices, BoneInfluence{{1, 0, 0, 0}, {3, 1, 2, 4}});
    std::vector<BoneInfluence> twice(SkinFixture::kVertices, BoneInfluence{{2, 0, 0, 0}, {3, 1, 2, 4}});
    std::vector<float> a(src.size() / 4), b(a.size()), c(a.size());
    SkinVertices1BonePositionNormalTangent(f.bones, src.data(), src.data() + src.size(), one.data(), a.data());
    SkinVertices4BonesPositionNormalTangent(f.bones, src.data(), src.data() + src.size(), unit.data(), b.data());
    SkinVertices4BonesPositionNormalTangent(f.bones, src.data(), src.data() + src.size(), twice.data(), c.data());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(b[i], a[i]) << i;
        // The tangent's w is copied, everything else doubles.
        EXPECT_EQ(c[i], i % 10 == 9 ? a[i] : 2.0f * a[i]) << i;
    }
}
