// Packed bit vectors, the compressed mesh record and compressed rotation
// curves.
#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/CompressedRotationCurve.h"
#include "Runtime/meshes/Mesh.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;

TEST(PackedBitVector, FloatsAndIntsPackAsTheBitStreamSays)
{
    PackedFloatVector f;
    const float values[3] = {0.0f, 0.5f, 1.0f};
    // One float per item, 4 bytes apart, three items of 8 bits. A code is (value - start) / range
    // * 255, rounded: 0.5 gives 127.5 and so 128, or 0x80, and unpacks as 128 / 255, not exactly
    // 0.5.
    f.PackFloats(values, 1, 4, 3, 8, false);
    EXPECT_EQ(f.m_Range, 1.0f);
    EXPECT_EQ(f.m_Start, 0.0f);
    EXPECT_EQ(f.m_BitSize, 8);
    ASSERT_EQ(f.m_Data.size(), 3u);
    EXPECT_EQ(f.m_Data[0], 0x00);
    EXPECT_EQ(f.m_Data[1], 0x80);
    EXPECT_EQ(f.m_Data[2], 0xFF);
    float back[3];
    ASSERT_TRUE(f.UnpackFloats(back, 1, 4, 0, -1));
    EXPECT_EQ(back[1], float(128.0 / 255.0));
    EXPECT_EQ(back[2], 1.0f);

    PackedIntVector i;
    const uint32_t ints[3] = {1, 2, 3};
    i.PackInts(ints, 3);
    EXPECT_EQ(i.m_BitSize, 2);
    ASSERT_EQ(i.m_Data.size(), 1u);
    // The largest value, 3, needs two bits. Items fill the byte from its low end: 1 | 2 << 2 | 3
    // << 4 = 0x39.
    EXPECT_EQ(i.m_Data[0], 0x39);
    const uint32_t zeros[3] = {0, 0, 0};
    // All zeros need no bits, and packing again drops the earlier byte. The item count alone then
    // tells how many zeros there are.
    i.PackInts(zeros, 3);
    EXPECT_EQ(i.m_BitSize, 0);
    EXPECT_TRUE(i.m_Data.empty());

    PackedFloatVector codes;
    codes.m_NumItems = 4;
    codes.m_Range = 2.0f;
    codes.m_Start = -1.0f;
    codes.m_BitSize = 2;
    codes.m_Data.push_back(0xE4); // 0, 1, 2, 3
    float four[4];
    // A code c unpacks to start + range * c / 3, so code 1 gives -1 + 2/3 = -1/3.
    ASSERT_TRUE(codes.UnpackFloats(four, 1, 4, 0, -1));
    EXPECT_FLOAT_EQ(four[0], -1.0f);
    EXPECT_FLOAT_EQ(four[1], -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(four[2], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(four[3], 1.0f);
}

TEST(PackedBitVector, RangeAdjustmentAndEqualValues)
{
    const float wide[2] = {0.0f, 4.0f}, narrow[2] = {0.0f, 0.5f}, same[3] = {2.5f, 2.5f, 2.5f};
    PackedFloatVector f;
    // The last argument fits the bit size to the range, which keeps the absolute precision about
    // the same: range 4 adds two bits, 16 to 18, and range 0.5 takes one away, leaving 15.
    f.PackFloats(wide, 1, 4, 2, 16, true);
    EXPECT_EQ(f.m_BitSize, 18);
    f.PackFloats(narrow, 1, 4, 2, 16, true);
    EXPECT_EQ(f.m_BitSize, 15);
    // A range of 0 needs no bits: the start value, 2.5, is enough to restore each item.
    f.PackFloats(same, 1, 4, 3, 16, true);
    EXPECT_EQ(f.m_BitSize, 0);
    EXPECT_TRUE(f.m_Data.empty());
    float back[3];
    ASSERT_TRUE(f.UnpackFloats(back, 1, 4, 0, -1));
    EXPECT_EQ(back[2], 2.5f);
    // Reads past the items or the bytes are refused.
    EXPECT_FALSE(f.UnpackFloats(back, 1, 4, 2, 2));
    // Three items of 8 bits need three bytes, and the data is empty.
    f.m_BitSize = 8;
    EXPECT_FALSE(f.UnpackFloats(back, 1, 4, 0, -1));
}

BoneInfluence Skin(float w0, float w1, float w2, float w3, int b0, int b1, int b2, int b3)
{
    return BoneInfluence{{w0, w1, w2, w3}, {b0, b1, b2, b3}};
}

// Weights are stored as whole thirty-firsts that add up to 31 per vertex. A vertex's list ends
// when its sum reaches 31; after three weights with a lower sum the fourth is the remainder and
// only its bone is stored. The four vertices thus take 3, 3, 1 and 1 weights and 3, 4, 1 and 1
// bones.
TEST(CompressedMesh, WeightsAreStoredInThirtyFirstsWithTheLastImplicit)
{
    Mesh* mesh = MakeMesh(Grid(4), {0, 1, 2});
    mesh->GetBindPoseWritable().resize_initialized(10, Matrix4x4f(Matrix4x4f::IdentityTag{}));
    dynamic_array<BoneInfluence>& skin = mesh->GetSkinWritable();
    skin.resize_uninitialized(4);
    skin[0] = Skin(0.5f, 0.3f, 0.2f, 0.0f, 4, 7, 9, 0);
    skin[1] = Skin(0.4f, 0.3f, 0.2f, 0.1f, 1, 2, 3, 4);
    skin[2] = Skin(1.0f, 0.0f, 0.0f, 0.0f, 5, 0, 0, 0);
    skin[3] = Skin(0.0f, 0.0f, 0.0f, 0.0f, 6, 0, 0, 0);
    CompressedMesh record;
    record.Compress(*mesh, GetMeshCompressionBits(1));
    std::vector<uint32_t> weights(record.m_Weights.m_NumItems), bones(record.m_BoneIndices.m_NumItems);
    record.m_Weights.UnpackInts(weights.data());
    record.m_BoneIndices.UnpackInts(bones.data());
    // Vertex 0: 0.5 and 0.3 become 15 and 9, and the last weight takes what is left, 31 - 24 = 7,
    // although 0.2 * 31 is 6.2. Vertex 1: 12 + 9 + 6 = 27 leaves an implicit 4.
    EXPECT_EQ(weights, (std::vector<uint32_t>{15, 9, 7, 12, 9, 6, 31, 31}));
    EXPECT_EQ(bones, (std::vector<uint32_t>{4, 7, 9, 1, 2, 3, 4, 5, 6}));
    Mesh* decoded = NewObject<Mesh>();
    ASSERT_TRUE(record.Decompress(*decoded));
    const dynamic_array<BoneInfluence>& out = decoded->GetSkin();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_FLOAT_EQ(out[0].weight[2], 7.0f / 31.0f);
    EXPECT_EQ(out[0].weight[3], 0.0f);
    EXPECT_FLOAT_EQ(out[1].weight[3], 4.0f / 31.0f);
    EXPECT_EQ(out[1].boneIndex[3], 4);
    EXPECT_EQ(out[2].weight[0], 1.0f);
    EXPECT_EQ(out[3].boneIndex[0], 6);
    EXPECT_EQ(out[3].weight[0], 1.0f) << "four zero weights become the first bone";
    DestroySingleObject(mesh);
    DestroySingleObject(decoded);
}

TEST(CompressedMesh, NormalsColoursAndTextureSetsComeBack)
{
    Mesh* mesh = MakeMesh(Grid(3), {0, 1, 2});
    // x and y are stored and z is rebuilt from the unit length: for x = 0.6 and y = 0 it is sqrt(1
    // - 0.36) = 0.8. The sign of z is kept apart, which the first normal, with z = -1, exercises.
    const std::vector<Vector3f> normals = {Vector3f(0, 0, -1), Vector3f(0.6f, 0, 0.8f), Vector3f(0, 1, 0)};
    // A red of -0.5 does not fit a byte colour, so the decoded channel has to stay float.
    const std::vector<ColorRGBA> hdr(3, ColorRGBA(-0.5f, 0.2f, 1.0f, 1.0f));
    const std::vector<float> uv2(6, 0.5f), uv3 = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    mesh->SetNormals(normals.data(), 3);
    mesh->SetColors(hdr.data(), 3);
    mesh->SetUv(0, uv2.data(), 3, 2);
    mesh->SetUv(1, uv3.data(), 3, 3);
    CompressedMesh record;
    record.Compress(*mesh, GetMeshCompressionBits(1));
    EXPECT_EQ(record.m_UVInfo, 0x65u);
    Mesh* decoded = NewObject<Mesh>();
    ASSERT_TRUE(record.Decompress(*decoded));
    std::vector<Vector3f> n;
    decoded->GetNormals(n);
    EXPECT_NEAR(n[0].z, -1.0f, 1e-3f);
    EXPECT_NEAR(n[1].x, 0.6f, 1e-2f);
    EXPECT_NEAR(n[1].z, 0.8f, 1e-2f);
    EXPECT_EQ(decoded->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat)
        << "colours outside 0..1 stay float";
    EXPECT_EQ(decoded->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);
    std::vector<float> back;
    decoded->GetUv(1, 3, back);
    EXPECT_NEAR(back[8], 2.0f, 1e-3f);
    // Colours inside 0..1 come back as bytes.
    const std::vector<Color32> bytes(3, Color32(255, 0, 128, 255));
    mesh->SetColors32(bytes.data(), 3);
    // Record and target mesh are both used again, so the byte colours have to replace the float
    // layout of the first pass.
    record.Compress(*mesh, GetMeshCompressionBits(1));
    ASSERT_TRUE(record.Decompress(*decoded));
    EXPECT_EQ(decoded->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    // Stored x and y past the unit circle: a unit vector with z = 0.
    record.m_Normals.PackFloats(std::vector<float>{0.9f, 0.9f, 0, 0, 0, 0}.data(), 2, 8, 3, 8, false);
    ASSERT_TRUE(record.Decompress(*decoded));
    decoded->GetNormals(n);
    EXPECT_NEAR(n[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(n[0]), 1.0f, 1e-4f);
    DestroySingleObject(mesh);
    DestroySingleObject(decoded);
}

TEST(CompressedMesh, OldRecordsWithoutASetTableHoldTwoSetsOfTwo)
{
    CompressedMesh record;
    const float positions[6] = {0, 0, 0, 1, 1, 1};
    record.m_Vertices.PackFloats(positions, 3, 12, 2, 20, false);
    const float uvs[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // Two vertices, one set after the other: the first four floats are set 0, the last four set 1.
    // The set table is left as constructed, which the decoder takes to mean this layout.
    record.m_UV.PackFloats(uvs, 8, 0, 1, 16, false);
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(record.Decompress(*mesh));
    EXPECT_EQ(mesh->GetChannelMask(), kChannelMaskVertex | kChannelMaskTexCoord0 | kChannelMaskTexCoord1);
    std::vector<float> set0, set1;
    mesh->GetUv(0, 2, set0);
    mesh->GetUv(1, 2, set1);
    EXPECT_NEAR(set0[3], 0.4f, 1e-4f);
    EXPECT_NEAR(set1[0], 0.5f, 1e-4f);
    DestroySingleObject(mesh);
}

TEST(CompressedMesh, CountsTheDataCannotHoldAreCorruptBeforeAnythingIsAllocated)
{
    // Three vertices facing away (normal signs of no bits) and one triangle.
    Mesh* source = MakeMesh(Grid(3), {0, 1, 2});
    const std::vector<Vector3f> away(3, Vector3f(0, 0, -1));
    source->SetNormals(away.data(), 3);
    CompressedMesh good;
    good.Compress(*source, GetMeshCompressionBits(1));
    ASSERT_EQ(good.m_NormalSigns.m_BitSize, 0) << "the fixture needs a legitimate vector of no bits";
    ASSERT_GT(good.m_Triangles.m_BitSize, 0);
    struct Case
    {
        const char* what;
        void (*damage)(CompressedMesh&);
    };
    const Case cases[] = {
        // Five changed bytes: the count and a bit size of 0 over the old bytes.
        {"index bits cleared and the count raised",
         [](CompressedMesh& r)
         {
             r.m_Triangles.m_BitSize = 0;
             // A multiple of three, 3 * 357913941, so the count describes whole triangles and is
             // not refused for a broken one. The old bytes remain although items of 0 bits use
             // none.
             r.m_Triangles.m_NumItems = 0x3FFFFFFF;
         }},
        {"indices of no bits beyond any mesh",
         [](CompressedMesh& r)
         {
             r.m_Triangles.m_BitSize = 0;
             r.m_Triangles.m_Data.clear();
             r.m_Triangles.m_NumItems = 0x3FFFFFFF;
         }},
        {"weights of no bits", [](CompressedMesh& r) { r.m_Weights.m_NumItems = 0xFFFFFFFF; }},
        {"bone indices of no bits beyond four per vertex",
         [](CompressedMesh& r) { r.m_BoneIndices.m_NumItems = 0xFFFFFFFF; }},
        {"positions with bytes but no bits", [](CompressedMesh& r) { r.m_Vertices.m_BitSize = 0; }},
        {"normal signs of no bits with a stray byte", [](CompressedMesh& r) { r.m_NormalSigns.m_Data.push_back(1); }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh record = good;
        c.damage(record);
        // Holds three indices beforehand; finding them afterwards shows that the refusal did not
        // replace them.
        Mesh* decoded = MakeMesh(Grid(2), {0, 1, 1});
        // One capture per case, so that a message from an earlier case cannot satisfy this one.
        velto::test::ScopedLogCapture log;
        EXPECT_FALSE(record.Decompress(*decoded)) << c.what;
        EXPECT_TRUE(log.Contains("Corrupt compressed mesh")) << c.what;
        EXPECT_EQ(decoded->GetSharedData().GetIndexCount(), 3u) << c.what << ": the mesh is left alone";
        DestroySingleObject(decoded);
    }
    // What the encoder writes for all-zero values still decodes: the signs,
    // and an index buffer of only vertex 0.
    Mesh* decoded = NewObject<Mesh>();
    ASSERT_TRUE(good.Decompress(*decoded));
    CompressedMesh zeros = good;
    const uint32_t zeroIndices[3] = {0, 0, 0};
    // Three zero indices take no bits and no bytes, like the second damaged record above, but
    // their count is within reason and decodes.
    zeros.m_Triangles.PackInts(zeroIndices, 3);
    ASSERT_EQ(zeros.m_Triangles.m_BitSize, 0);
    ASSERT_TRUE(zeros.Decompress(*decoded));
    EXPECT_EQ(decoded->GetSharedData().GetIndexCount(), 3u);
    DestroySingleObject(decoded);
    DestroySingleObject(source);
}

TEST(CompressedMesh, QuantisationStaysWithinItsBound)
{
    Mesh* mesh = MakeMesh(Grid(50));
    CompressedMesh record;
    for (int level = 1; level <= 3; ++level)
    {
        const MeshCompressionBits bits = GetMeshCompressionBits(level);
        record.Compress(*mesh, bits);
        Mesh* decoded = NewObject<Mesh>();
        ASSERT_TRUE(record.Decompress(*decoded));
        std::vector<Vector3f> a, b;
        mesh->GetVertices(a);
        decoded->GetVertices(b);
        // With n bits the range is divided into 2^n - 1 steps. Rounding to the nearest one is off
        // by at most half a step; the extra 1e-6 allows for float arithmetic.
        const float step = record.m_Vertices.m_Range / float((1u << bits.vertex) - 1);
        for (size_t i = 0; i < a.size(); ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::fabs(a[i][c] - b[i][c]), step * 0.5f + 1e-6f);
        DestroySingleObject(decoded);
    }
    DestroySingleObject(mesh);
}

TEST(CompressedRotationCurve, QuaternionsPackInto32Bits)
{
    PackedQuatVector v;
    const Quaternionf q[3] = {Quaternionf(0, 0, 0, 1), Quaternionf(-1, 0, 0, 0), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)};
    // Each quaternion takes 32 bits: two for the index of the component with the largest
    // magnitude, one for its sign, then 9, 10 and 10 bits for the other three. The largest is left
    // out and rebuilt from the unit length.
    v.PackQuats(q, 3);
    ASSERT_EQ(v.m_Data.size(), 12u);
    const uint32_t first = uint32_t(v.m_Data[0]) | uint32_t(v.m_Data[1]) << 8 | uint32_t(v.m_Data[2]) << 16 |
                           uint32_t(v.m_Data[3]) << 24;
    // Index 3 is w, and the sign bit is clear. The second quaternion below gives 4: index 0 for x
    // plus the sign bit.
    EXPECT_EQ(first & 7u, 3u);
    // Zero lies halfway: 1 * 255.5 is cut to 255 in 9 bits and 1 * 511.5 to 511 in 10 bits. So an
    // x of 0 comes back as 255 / 255.5 - 1, about -0.002.
    EXPECT_EQ((first >> 3) & 0x1FFu, 255u) << "x takes 9 bits after w";
    EXPECT_EQ((first >> 12) & 0x3FFu, 511u);
    EXPECT_EQ(v.m_Data[4] & 7u, 4u) << "x, negative";
    EXPECT_EQ(v.m_Data[8] & 3u, 0u) << "ties keep the earlier component";
    Quaternionf back[3];
    ASSERT_TRUE(v.UnpackQuats(back));
    EXPECT_NEAR(back[0].x, 255.0 / 255.5 - 1.0, 1e-6);
    EXPECT_NEAR(back[0].w, 1.0f, 1e-4f);
    EXPECT_LT(back[1].x, -0.99f);
}

TEST(CompressedRotationCurve, TimesAndSlopesComeBackAsDocumented)
{
    QuaternionCurve curve;
    curve.path = "Hips/Spine";
    for (float t : {-1.0f, 0.0f, 1.0f})
        curve.keys.push_back(QuaternionKey{t, Quaternionf(0, 0, 0, 1), Quaternionf(0.1f, 0, 0, 0),
                                           Quaternionf(0.3f, 0, 0, 0)});
    CompressedAnimationCurve record;
    record.CompressQuaternionCurve(curve);
    QuaternionCurve back;
    ASSERT_TRUE(record.DecompressQuaternionCurve(back));
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_FLOAT_EQ(back.keys[0].time, 0.0f);
    EXPECT_FLOAT_EQ(back.keys[2].time, 2.0f) << "negative times come back shifted to start at 0";
    // 3 keys * 4 components make 12 in-slopes, and the out-slopes add another 12.
    EXPECT_EQ(record.m_Slopes.m_NumItems, 24u) << "out-slopes that differ from the in-slopes are kept";
    EXPECT_GT(back.keys[1].outSlope.x, back.keys[1].inSlope.x);
    EXPECT_EQ(back.path, "Hips/Spine");
    // A NaN in-slope must not make the in- and out-slopes pass for equal, which would drop the
    // out-slopes and halve the count to 12.
    curve.keys[1].inSlope.y = std::nanf("");
    record.CompressQuaternionCurve(curve);
    ASSERT_TRUE(record.DecompressQuaternionCurve(back));
    EXPECT_EQ(record.m_Slopes.m_NumItems, 24u);
    EXPECT_GT(back.keys[0].outSlope.x, back.keys[0].inSlope.x);
    CompressedAnimationCurve empty;
    empty.CompressQuaternionCurve(QuaternionCurve());
    QuaternionCurve none;
    EXPECT_TRUE(empty.DecompressQuaternionCurve(none));
    EXPECT_TRUE(none.keys.empty());
}
} // namespace
