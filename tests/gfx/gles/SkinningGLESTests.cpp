// Transform-feedback skinning on the real driver against the CPU skinning of
// the meshes code: the same vertices, for every bone-carrying method,
// influence count and channel set.
#include "core/math/VertexKernels.h"
#include "Runtime/gfx/gles/SkinningGLES.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "tests/gfx/gles/MesaDeviceFixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// One row of the parameter table. The method numbers are the kinds GetKind reports: 0 for bones in
// a uniform array, 1 for a uniform block, 2 for a texture.
struct SkinCase
{
    const char* name;
    int bonesPerVertex;
    uint32_t channels;
    int method; // forced through the limits
    int boneCount;
};

// The listed name shows the case's name, not the record's bytes (its padding
// and pointers differ from build to build).
void PrintTo(const SkinCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr uint32_t kPos = kSkinChannelPosition;
constexpr uint32_t kPosNormal = kSkinChannelPosition | kSkinChannelNormal;
constexpr uint32_t kAll = kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent;

// Input shared by the GPU and the CPU path. An influence record is one int32 bone index for one
// bone a vertex; otherwise it is all the weights followed by all the indices.
struct SkinFixture
{
    std::vector<float> vertices; // packed position, normal, tangent
    std::vector<uint8_t> influences;
    std::vector<Matrix4x4f> bones;
    int stride = 0;
};

// Builds a bone from a rotation, one scale for all three axes and a translation. With a scale
// between 0.5 and 1.5 the skinned normals come out at other lengths, so the comparison also covers
// the normalising step.
Matrix4x4f RandomBone(std::mt19937& random)
{
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), offset(-2.0f, 2.0f), scale(0.5f, 1.5f);
    const float a = angle(random), b = angle(random), s = scale(random);
    Matrix4x4f m{Matrix4x4f::IdentityTag()};
    // A rotation about z then x, scaled, then moved.
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float r[3][3] = {{ca, -sa, 0}, {cb * sa, cb * ca, -sb}, {sb * sa, sb * ca, cb}};
    // The matrix is stored by columns: row 2 of column 1 goes to m_Data[1 * 4 + 2], which is
    // element 6. The translation therefore fills elements 12 to 14.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.m_Data[col * 4 + row] = r[row][col] * s;
    m.m_Data[12] = offset(random);
    m.m_Data[13] = offset(random);
    m.m_Data[14] = offset(random);
    return m;
}

// Draws vertices, influences and bones in that order from one seeded generator, so equal arguments
// repeat the same data. Changing the order or number of draws changes everything drawn after it. d
// is the number of bones a vertex and boneCount must be at least 1.
SkinFixture MakeFixture(int vertexCount, int d, uint32_t channels, int boneCount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), weight(0.05f, 1.0f);
    std::uniform_int_distribution<int> bone(0, boneCount - 1);
    SkinFixture f;
    f.stride = static_cast<int>(SkinnedVertexStrideGLES(channels));
    const int floats = f.stride / 4;
    f.vertices.resize(static_cast<size_t>(vertexCount) * floats);
    for (int v = 0; v < vertexCount; ++v)
    {
        float* p = &f.vertices[static_cast<size_t>(v) * floats];
        for (int k = 0; k < floats; ++k)
            p[k] = unit(random);
        // Float 9 is the tangent's w, after three floats each of position, normal and tangent
        // direction. It is a sign, so it alternates between -1 and 1 instead of keeping a random
        // value.
        if (channels & kSkinChannelTangent)
            p[9] = v % 2 ? 1.0f : -1.0f;
    }
    // Bytes in one influence record: 4 for a lone index, 2 * 4 + 2 * 4 = 16 for two bones, 4 * 4 +
    // 4 * 4 = 32 for four.
    const size_t element = d == 1 ? 4 : d == 2 ? 16 : 32;
    f.influences.resize(element * static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v)
    {
        uint8_t* out = f.influences.data() + element * static_cast<size_t>(v);
        if (d == 1)
        {
            // With one bone there is no weight to store; the record is the index alone.
            const int32_t index = bone(random);
            std::memcpy(out, &index, 4);
            continue;
        }
        float w[4] = {};
        int32_t index[4] = {};
        float sum = 0;
        for (int i = 0; i < d; ++i)
        {
            // Some vertices carry fewer influences than they could.
            w[i] = (i > 0 && v % 5 == 0) ? 0.0f : weight(random);
            index[i] = bone(random);
            // The first weight is at least 0.05, so the sum cannot be zero when the weights are
            // divided by it. For vertices 0, 5, 10 and so on the other weights are zero and the
            // first becomes 1, while the unused indices still name existing bones.
            sum += w[i];
        }
        for (int i = 0; i < d; ++i)
            w[i] /= sum;
        std::memcpy(out, w, 4 * static_cast<size_t>(d));
        // The indices follow the d weights: at byte 8 for two bones, at byte 16 for four.
        std::memcpy(out + 4 * d, index, 4 * static_cast<size_t>(d));
    }
    for (int b = 0; b < boneCount; ++b)
        f.bones.push_back(RandomBone(random));
    return f;
}

// Computes the reference result with the CPU skinning and then brings it to the form the GPU
// program writes, so the two can be compared float by float.
std::vector<float> SkinOnCPU(const SkinFixture& f, int vertexCount, int d, uint32_t channels)
{
    // Has four floats of room past the last vertex while SkinVertices writes; the resize after it
    // cuts them off so the size equals the GPU buffer's.
    std::vector<float> out(f.vertices.size() + 4);
    SkinMeshInfo info = {};
    info.bonesPerVertex = d;
    info.boneInfluences = f.influences.data();
    info.boneCount = static_cast<int>(f.bones.size());
    info.source = f.vertices.data();
    info.destination = out.data();
    info.inStride = info.outStride = f.stride;
    info.hasNormals = (channels & kSkinChannelNormal) != 0;
    info.hasTangents = (channels & kSkinChannelTangent) != 0;
    // Byte offsets in the packed vertex: the normal follows three position floats, and the tangent
    // follows three normal floats.
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.vertexCount = vertexCount;
    info.boneMatrices = const_cast<Matrix4x4f*>(f.bones.data());
    SkinVertices(info);
    out.resize(f.vertices.size());
    // The GPU program normalises the skinned normal and tangent direction.
    const int floats = f.stride / 4;
    for (int v = 0; v < vertexCount; ++v)
        for (int offset : {3, 6})
        {
            // The offsets are in floats. With positions alone floats is 3, so both are skipped;
            // with normals it is 6, so 3 is taken and 6 skipped; with all channels it is 10 and
            // both are taken.
            if (offset >= floats - 1 || (offset == 6 && !(channels & kSkinChannelTangent)))
                continue;
            float* n = &out[static_cast<size_t>(v) * floats + offset];
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A vector of length zero stays as it is, because dividing by the length would give
            // NaN. The loop stops at three components, so the tangent's w keeps its sign.
            if (length > 0.0f)
                for (int k = 0; k < 3; ++k)
                    n[k] /= length;
        }
    return out;
}

// Copies a GL buffer back through a read mapping. If the mapping fails the result is all zeros,
// which the callers then see as wrong values.
std::vector<float> ReadBackFloats(GfxDeviceGLES& device, VertexBuffer* buffer, size_t bytes)
{
    std::vector<float> result(bytes / 4);
    CallLayerGLES& gl = device.GetCallLayer();
    const uint32_t name = GfxDeviceGLES::GetBufferName(buffer);
    const void* mapped = gl.MapBufferRange(name, kGLBufferCopyRead, 0, bytes, GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(result.data(), mapped, bytes);
    gl.UnmapBuffer(name, kGLBufferCopyRead);
    return result;
}

// Runs one SkinCase on a fresh device. The capabilities are one shared record that ForceMethod
// edits in place, so they are saved in SetUp and put back in TearDown; otherwise one case's limits
// would leak into the next.
class SkinningOnMesa : public velto::test::MesaDeviceTest, public ::testing::WithParamInterface<SkinCase>
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        saved = GetGfxCapsGLES();
    }
    void TearDown() override
    {
        // Drops the cached skinning programs before the base class tears the device down, so the
        // next case counts its programs from zero.
        ReleaseSkinningProgramsGLES();
        GetGfxCapsGLES() = saved;
        MesaDeviceTest::TearDown();
    }
    // Limits that steer a pose of boneCount bones to the method.
    void ForceMethod(int method, int boneCount)
    {
        GfxCapsGLES& caps = GetGfxCapsGLES();
        // Method 0 runs under the driver's own limits.
        if (method == 0)
            return;
        caps.maxVertexUniformComponents = 64; // room for no bones in an array
        // With the uniform array ruled out, this flag decides between the block (1) and the
        // texture (2).
        caps.useUniformBuffersForSkinning = method == 1;
        // Raises the limit if needed but does not lower it. A bone takes 48 bytes, so 90 bones ask
        // for at least 4320.
        caps.maxUniformBlockSize = std::max(caps.maxUniformBlockSize, boneCount * 48);
        ASSERT_TRUE(caps.maxTextureSize >= boneCount);
    }
    GfxCapsGLES saved;
};

// Skins the same fixture on both paths and compares them. It also checks that the forced method
// was really chosen, since a case that fell back to another method would still produce matching
// vertices.
TEST_P(SkinningOnMesa, SkinsTheSameVerticesAsTheCPU)
{
    const SkinCase& c = GetParam();
    ForceMethod(c.method, c.boneCount);
    constexpr int kVertices = 257;
    const SkinFixture f = MakeFixture(kVertices, c.bonesPerVertex, c.channels, c.boneCount, 1234u + c.boneCount);
    VertexBuffer* source = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(source, 0, 0, f.vertices.size() * 4, f.vertices.data(), 0);
    VertexBuffer* skin = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skin, 0, 0, f.influences.size(), f.influences.data(), 0);
    // No data is uploaded here; the skinning run gives the output buffer its storage.
    VertexBuffer* out = device->CreateVertexBuffer();
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    ASSERT_NE(poses, nullptr);
    device->UpdateSkinPoseBuffer(poses, f.bones.data(), c.boneCount);
    EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->GetMethod()->GetKind(), c.method);
    // The stored count is rounded up to a multiple of 8: 5 becomes 8, 33 becomes 40, 90 becomes 96
    // and 200 stays.
    EXPECT_EQ(poses->GetBoneCount(), (c.boneCount + 7) / 8 * 8);

    // Twice: the second run reuses the program and (texture method) the
    // next texture.
    for (int run = 0; run < 2; ++run)
    {
        device->UpdateSkinPoseBuffer(poses, f.bones.data(), c.boneCount);
        device->SkinOnGPU(source, skin, out, poses, kVertices, c.bonesPerVertex, c.channels, true);
    }
    // Both runs use the same method, influence count and channels, so one cached program serves
    // them.
    EXPECT_EQ(GetSkinningProgramCountGLES(), 1u);
    const std::vector<float> gpu = ReadBackFloats(*device, out, f.vertices.size() * 4);
    const std::vector<float> cpu = SkinOnCPU(f, kVertices, c.bonesPerVertex, c.channels);
    ASSERT_EQ(gpu.size(), cpu.size());
    int mismatches = 0;
    // The tolerance is 0.001 up to a magnitude of 1 and relative above it, so a value of 4 may
    // differ by 0.004. Each mismatch is counted, but no more than five are printed.
    for (size_t i = 0; i < cpu.size(); ++i)
        if (std::fabs(gpu[i] - cpu[i]) > 1e-3f * std::max(1.0f, std::fabs(cpu[i])) && ++mismatches <= 5)
            ADD_FAILURE() << "float " << i << " (vertex " << i / (f.stride / 4) << "): gpu " << gpu[i] << " cpu "
                          << cpu[i];
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DeleteGPUSkinPoseBuffer(poses);
    device->DeleteVertexBuffer(source);
    device->DeleteVertexBuffer(skin);
    device->DeleteVertexBuffer(out);
}

// Covers the three methods with different influence counts and channels. The last argument turns
// the case name into the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SkinningOnMesa,
                         ::testing::Values(SkinCase{"OneBonePositions", 1, kPos, 0, 5},
                                           SkinCase{"TwoBonesWithNormals", 2, kPosNormal, 0, 20},
                                           SkinCase{"FourBonesAllChannels", 4, kAll, 0, 33},
                                           SkinCase{"UniformBlockFourBones", 4, kAll, 1, 90},
                                           SkinCase{"UniformBlockOneBone", 1, kPosNormal, 1, 16},
                                           SkinCase{"TextureTwoBones", 2, kAll, 2, 40},
                                           SkinCase{"TextureFourBones", 4, kPos, 2, 200}),
                         [](const ::testing::TestParamInfo<SkinCase>& info) { return std::string(info.param.name); });

using SkinningQueue = velto::test::MesaDeviceTest;

TEST_F(SkinningQueue, RequestsWaitForRunNowAndShareProgramsByKey)
{
    // Starts with an empty program cache so that the count checked below comes from this test
    // alone.
    ReleaseSkinningProgramsGLES();
    const SkinFixture a = MakeFixture(16, 2, kPosNormal, 8, 7u);
    // Only b's influences are uploaded. The vertices and bones on the GPU are a's, which is why
    // the CPU reference is put together from both.
    const SkinFixture b = MakeFixture(16, 4, kPosNormal, 8, 8u);
    VertexBuffer* source = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(source, 0, 0, a.vertices.size() * 4, a.vertices.data(), 0);
    VertexBuffer* skinA = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skinA, 0, 0, a.influences.size(), a.influences.data(), 0);
    VertexBuffer* skinB = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skinB, 0, 0, b.influences.size(), b.influences.data(), 0);
    VertexBuffer* outs[3] = {device->CreateVertexBuffer(), device->CreateVertexBuffer(), device->CreateVertexBuffer()};
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    device->UpdateSkinPoseBuffer(poses, a.bones.data(), 8);

    // The last argument false queues the request; true, further down, runs the whole queue
    // together with the new request.
    device->SkinOnGPU(source, skinA, outs[0], poses, 16, 2, kPosNormal, false);
    device->SkinOnGPU(source, skinB, outs[1], poses, 16, 4, kPosNormal, false);
    EXPECT_EQ(GetPendingSkinRequestCountGLES(), 2u);
    EXPECT_EQ(GfxDeviceGLES::GetBufferName(outs[0]), 0u); // nothing ran yet
    device->SkinOnGPU(source, skinA, outs[2], poses, 16, 2, kPosNormal, true);
    EXPECT_EQ(GetPendingSkinRequestCountGLES(), 0u);
    // Three requests but two programs: the first and third both use two influences and the same
    // channels.
    EXPECT_EQ(GetSkinningProgramCountGLES(), 2u); // one per influence count

    const size_t bytes = a.vertices.size() * 4;
    const std::vector<float> first = ReadBackFloats(*device, outs[0], bytes),
                             third = ReadBackFloats(*device, outs[2], bytes);
    // Exact equality is fair here, because both outputs come from the same program, source,
    // influences and poses.
    EXPECT_EQ(first, third);
    SkinFixture mixed = b; // a's vertices and poses, b's influences
    mixed.vertices = a.vertices;
    mixed.bones = a.bones;
    const std::vector<float> expected = SkinOnCPU(mixed, 16, 4, kPosNormal);
    const std::vector<float> second = ReadBackFloats(*device, outs[1], bytes);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(second[i], expected[i], 1e-3f) << i;
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DeleteGPUSkinPoseBuffer(poses);
    for (VertexBuffer* buffer : {source, skinA, skinB, outs[0], outs[1], outs[2]})
        device->DeleteVertexBuffer(buffer);
    ReleaseSkinningProgramsGLES();
}

// None of these requests is run. Deleting an output buffer removes the one request that writes to
// it, and deleting the pose buffer removes the other, so no queued request is left holding a
// deleted object.
TEST_F(SkinningQueue, DeletingABufferDropsTheQueuedRequestsUsingIt)
{
    const SkinFixture a = MakeFixture(8, 1, kPos, 8, 9u);
    VertexBuffer* source = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(source, 0, 0, a.vertices.size() * 4, a.vertices.data(), 0);
    VertexBuffer* skin = device->CreateVertexBuffer();
    device->UpdateVertexBuffer(skin, 0, 0, a.influences.size(), a.influences.data(), 0);
    VertexBuffer* gone = device->CreateVertexBuffer();
    VertexBuffer* kept = device->CreateVertexBuffer();
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    device->UpdateSkinPoseBuffer(poses, a.bones.data(), 8);
    device->SkinOnGPU(source, skin, gone, poses, 8, 1, kPos, false);
    device->SkinOnGPU(source, skin, kept, poses, 8, 1, kPos, false);
    device->DeleteVertexBuffer(gone);
    EXPECT_EQ(GetPendingSkinRequestCountGLES(), 1u);
    device->DeleteGPUSkinPoseBuffer(poses);
    EXPECT_EQ(GetPendingSkinRequestCountGLES(), 0u);
    for (VertexBuffer* buffer : {source, skin, kept})
        device->DeleteVertexBuffer(buffer);
    ReleaseSkinningProgramsGLES();
}

// Walks one pose buffer through a series of bone counts under fixed limits and checks the rounded
// count and the method after each update.
TEST_F(SkinningQueue, APoseKeepsItsMethodUntilTheRoundedCountNoLongerFits)
{
    const GfxCapsGLES saved = GetGfxCapsGLES();
    GfxCapsGLES& caps = GetGfxCapsGLES();
    caps.maxVertexUniformComponents = 1024; // an array holds up to 80 bones
    caps.useUniformBuffersForSkinning = true;
    // Exactly 96 bones at 48 bytes each, 4608 in all.
    caps.maxUniformBlockSize = 96 * 48;
    std::vector<Matrix4x4f> bones(96, Matrix4x4f(Matrix4x4f::IdentityTag()));
    struct Step
    {
        int bones, stored, kind;
    };
    // 20 rounds to 24 and fits the array, and 80 just fits. 81 rounds to 88, too many for the
    // array, so the pose moves to the uniform block; 90 rounds to 96 and fills it. The last step
    // would fit the array again, but the pose keeps the block.
    const Step steps[] = {{20, 24, 0}, {80, 80, 0}, {81, 88, 1}, {90, 96, 1}, {8, 8, 1}};
    GPUSkinPoseBuffer* poses = device->CreateGPUSkinPoseBuffer();
    for (const Step& s : steps)
    {
        device->UpdateSkinPoseBuffer(poses, bones.data(), s.bones);
        EXPECT_EQ(poses->GetBoneCount(), s.stored) << s.bones;
        EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(poses)->GetMethod()->GetKind(), s.kind) << s.bones;
    }
    // One bone less of room: 4560 bytes cannot take the 4608 that 96 bones need, which leaves the
    // texture method.
    caps.maxUniformBlockSize = 95 * 48;
    EXPECT_EQ(ChooseSkinningMethodGLES(caps, 96), 2);
    device->DeleteGPUSkinPoseBuffer(poses);
    // This fixture does not restore the capabilities itself, so the test puts them back by hand.
    GetGfxCapsGLES() = saved;
}
} // namespace
