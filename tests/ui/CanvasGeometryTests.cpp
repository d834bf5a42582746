// The canvas geometry job and a whole batch build through a recording
// device: vertices in root space, normals, colour conversion, indices per
// sub-batch, references dropped, buffers grown and released.
#include "Runtime/core/math/ColorSpace.h"
#include "Runtime/ui/CanvasGeometry.h"
#include "tests/gfx/GfxTestSupport.h"
#include "tests/ui/CanvasDrawTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace canvas_draw_test;
using UI::CanvasDrawEntry;

namespace
{
CanvasDrawEntry EntryFor(SharedMeshData* data, const Matrix4x4f& m, uint32_t baseVertex = 0,
                         ColorRGBA color = ColorRGBA(1, 1, 1, 1))
{
    CanvasDrawEntry e{};
    e.matrix = m;
    e.color = color;
    e.sharedMesh = data;
    e.firstVertex = data->subMeshes[0].firstVertex;
    e.vertexCount = data->subMeshes[0].vertexCount;
    e.firstIndexByte = data->subMeshes[0].firstByte;
    e.indexCount = data->subMeshes[0].indexCount;
    e.baseVertex = baseVertex;
    e.valid = 1;
    return e;
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

TEST(CanvasGeometry, TheGammaTableMatchesTheConversionAtEveryByte)
{
    const float* table = UI::GetGammaToLinearTable();
    for (int i = 0; i < 256; ++i)
    {
        const double v = i / 255.0;
        const double expected = v <= 0.04045 ? v / 12.92 : (v < 1.0 ? std::pow((v + 0.055) / 1.055, 2.4) : 1.0);
        EXPECT_NEAR(table[i], expected, 1e-6) << i;
    }
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[255], 1.0f);
}

TEST(CanvasGeometry, MissingChannelsGetTheirDefaultsAndNormalsStayUnitUnderScale)
{
    objects_test::EnsureObjectModel();
    Mesh* mesh = MakeQuadMesh(0, 0, 10, 10, nullptr, false);
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    Mesh* withNormals = MakeQuadMesh(0, 0, 10, 10);
    withNormals->SetNormals(normals, 4);
    SharedMeshData* bare = mesh->AcquireSharedMeshData();
    SharedMeshData* lit = withNormals->AcquireSharedMeshData();

    Matrix4x4f scale2;
    scale2.MakeScale(Vector3f(2, 2, 2));
    scale2.SetPosition(Vector3f(5, 0, 0));
    const CanvasDrawEntry entries[2] = {EntryFor(bare, scale2), EntryFor(lit, scale2, 0)};
    UIVertex v[8];
    uint16_t idx[12];
    ASSERT_EQ(UI::WriteCanvasGeometry(entries, 2, v, idx, false), 8u);
    EXPECT_EQ(v[2].position.x, 25.0f) << "moved into root space";
    EXPECT_EQ(v[2].position.y, 20.0f);
    EXPECT_EQ(v[0].normal.z, -1.0f);
    EXPECT_EQ(v[0].tangent.x, 1.0f);
    EXPECT_EQ(v[0].tangent.w, -1.0f);
    EXPECT_EQ(v[0].color, Color32(255, 255, 255, 255)) << "white without colours";
    EXPECT_EQ(v[1].uv0.y, 0.0f) << "no uv: zero";
    EXPECT_NEAR(Length(v[4].normal), 1.0f, 1e-6) << "normals keep unit length under scale 2";
    EXPECT_EQ(v[5].uv0.y, 1.0f);
    bare->Release(kMemVertexData);
    lit->Release(kMemVertexData);
    DestroySingleObject(mesh);
    DestroySingleObject(withNormals);
}

TEST(CanvasGeometry, LinearSpaceConvertsVertexColoursButNotTheRendererColour)
{
    objects_test::EnsureObjectModel();
    const Color32 grey(128, 128, 128, 128);
    Mesh* mesh = MakeQuadMesh(0, 0, 10, 10, &grey);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    const CanvasDrawEntry e = EntryFor(data, Matrix4x4f::identity, 0, ColorRGBA(1, 0.5f, 1, 1));
    UIVertex gamma[4], linear[4];
    uint16_t idx[6];
    UI::WriteCanvasGeometry(&e, 1, gamma, idx, false);
    UI::WriteCanvasGeometry(&e, 1, linear, idx, true);
    EXPECT_EQ(gamma[0].color.r, 128);
    EXPECT_EQ(gamma[0].color.g, 64);
    EXPECT_LT(linear[0].color.r, 128) << "darker in linear space";
    EXPECT_EQ(linear[0].color.r, NormalizedFloatToByte(UI::GetGammaToLinearTable()[128]));
    EXPECT_EQ(linear[0].color.g, NormalizedFloatToByte(UI::GetGammaToLinearTable()[128] * 0.5f));
    EXPECT_EQ(linear[0].color.a, 128) << "alpha is not converted";
    data->Release(kMemVertexData);
    DestroySingleObject(mesh);
}

TEST(CanvasGeometry, IndicesCountFromTheirSubBatchAndStayInsideTheirEntry)
{
    objects_test::EnsureObjectModel();
    Mesh* mesh = MakeQuadMesh(0, 0, 10, 10);
    SharedMeshData* data = mesh->AcquireSharedMeshData();
    // Two entries in the first sub-batch, a third starting the second.
    const CanvasDrawEntry entries[3] = {EntryFor(data, Matrix4x4f::identity, 0),
                                        EntryFor(data, Matrix4x4f::identity, 0),
                                        EntryFor(data, Matrix4x4f::identity, 8)};
    UIVertex v[12];
    uint16_t idx[18];
    UI::WriteCanvasGeometry(entries, 3, v, idx, false);
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(std::vector<uint16_t>(idx + 6, idx + 12), (std::vector<uint16_t>{4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(std::vector<uint16_t>(idx + 12, idx + 18), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));

    // An entry whose range runs past the mesh writes its vertices and keeps
    // every index on them.
    CanvasDrawEntry bad = EntryFor(data, Matrix4x4f::identity);
    bad.indexCount = 600;
    bad.vertexCount = 4;
    std::vector<UIVertex> vb(4);
    std::vector<uint16_t> ib(600, 0xFFFF);
    UI::WriteCanvasGeometry(&bad, 1, vb.data(), ib.data(), false);
    for (uint16_t i : ib)
        ASSERT_LT(i, 4);
    data->Release(kMemVertexData);
    DestroySingleObject(mesh);
}

class CanvasBuildTest : public gfx_test::CurrentDeviceTest
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        CurrentDeviceTest::SetUp();
        material = NewObject<Material>();
    }
    void TearDown() override
    {
        DestroySingleObject(material);
        CurrentDeviceTest::TearDown();
    }
    Material* material = nullptr;
};

TEST_F(CanvasBuildTest, ABuildWritesTheBuffersAndDropsItsReferencesAtTheFence)
{
    Mesh* a = MakeQuadMesh(0, 0, 100, 100);
    Mesh* b = MakeQuadMesh(200, 0, 100, 100);
    InstructionSet set(2);
    FillInstruction(set[0], *a, material->GetInstanceID());
    FillInstruction(set[1], *b, material->GetInstanceID());
    const int32_t held = set[0].sharedMesh->GetRefCount();

    UI::CanvasBatchData data;
    UI::StartBatchBuild(data, set.size(), set.data(), 8, 12, 1.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_EQ(set[0].sharedMesh->GetRefCount(), held) << "the geometry job gave back the gather's references";
    ASSERT_TRUE(data.HasBuffers());
    EXPECT_EQ(data.vertexStride, 60u);
    EXPECT_EQ(data.vertexBufferBytes, 8u * 60u);
    EXPECT_EQ(data.indexBufferBytes, 24u);
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 1u) << "unmapped at the fence";
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(data.vertexBuffer)->data;
    UIVertex v[8];
    std::memcpy(v, bytes.data(), sizeof(v));
    EXPECT_EQ(v[6].position.x, 300.0f);
    const auto& ib = static_cast<velto::test::RecordingIndexBuffer*>(data.indexBuffer)->data;
    uint16_t idx[12];
    std::memcpy(idx, ib.data(), sizeof(idx));
    EXPECT_EQ(idx[11], 4);
    ASSERT_EQ(data.batches.size(), 1u);

    // A smaller rebuild keeps the buffers; a group alpha of 0 draws nothing.
    VertexBuffer* kept = data.vertexBuffer;
    UI::StartBatchBuild(data, 1, set.data(), 4, 6, 1.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_EQ(data.vertexBuffer, kept);
    EXPECT_EQ(data.vertexBufferBytes, 8u * 60u) << "never shrunk";
    UI::StartBatchBuild(data, 0, set.data(), 8, 12, 0.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_TRUE(data.batches.empty());

    // Device loss: everything goes and is made again by the next build.
    UI::ReleaseBatchData(data);
    EXPECT_FALSE(data.HasBuffers());
    EXPECT_EQ(data.vertexStride, 0u);
    EXPECT_EQ(device->Count("DeleteVertexBuffer"), 1u);
    UI::StartBatchBuild(data, set.size(), set.data(), 8, 12, 1.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_TRUE(data.HasBuffers());
    EXPECT_EQ(data.vertexStride, 60u);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(CanvasBuildTest, AMeshWrittenAfterTheBuildStartedLeavesTheBuildsCopyAlone)
{
    Mesh* a = MakeQuadMesh(0, 0, 100, 100);
    InstructionSet set(1);
    FillInstruction(set[0], *a, material->GetInstanceID());
    UI::CanvasBatchData data;
    UI::StartBatchBuild(data, 1, set.data(), 4, 6, 1.0f);
    // The renderer's mesh changes while the jobs may still read it.
    const Vector3f moved[4] = {{1000, 0, 0}, {1000, 1, 0}, {1001, 1, 0}, {1001, 0, 0}};
    a->SetVertices(moved, 4);
    UI::WaitForCanvasBatch(data);
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(data.vertexBuffer)->data;
    UIVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    EXPECT_EQ(v[2].position.x, 100.0f) << "what the instruction took is what is drawn";
    DestroySingleObject(a);
}
