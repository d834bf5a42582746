// The canvas geometry job and a whole batch build through a recording
// device: vertices in root space, normals, colour conversion, indices per
// sub-batch, references dropped, buffers grown and released.
#include "core/math/ColorSpace.h"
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
// Checks the canvas geometry at two levels. The lower one hands entries made by EntryFor directly
// to WriteCanvasGeometry or FindCanvasCoverQuad; an entry covers the mesh's first sub-mesh and
// only borrows the shared data, so the caller holds a reference until the call is done. The upper
// one runs StartBatchBuild and StartBatchRecolor over instruction lists, and reads the bytes back
// from the recording device's buffers. Each start is followed by WaitForCanvasBatch before its
// results are read, and the instruction list has to stay alive until then.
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
        // The sRGB curve in doubles, with its two pieces. Byte 10 (0.0392) still falls on the
        // straight part, byte 11 (0.0431) is the first on the power part, so both sides of the
        // joint are covered.
        const double v = i / 255.0;
        const double expected = v <= 0.04045 ? v / 12.92 : (v < 1.0 ? std::pow((v + 0.055) / 1.055, 2.4) : 1.0);
        EXPECT_NEAR(table[i], expected, 1e-6) << i;
    }
    // The ends are compared exactly: black and full white must come through the conversion without
    // any drift.
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[255], 1.0f);
}

TEST(CanvasGeometry, MissingChannelsGetTheirDefaultsAndNormalsStayUnitUnderScale)
{
    objects_test::EnsureObjectModel();
    // No colours, uvs or normals, so what the writer puts in those fields for this mesh is its own
    // default.
    Mesh* mesh = MakeQuadMesh(0, 0, 10, 10, nullptr, false);
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    Mesh* withNormals = MakeQuadMesh(0, 0, 10, 10);
    withNormals->SetNormals(normals, 4);
    SharedMeshData* bare = mesh->AcquireSharedMeshData();
    SharedMeshData* lit = withNormals->AcquireSharedMeshData();

    Matrix4x4f scale2;
    scale2.MakeScale(Vector3f(2, 2, 2));
    scale2.SetPosition(Vector3f(5, 0, 0));
    // Both entries share base vertex 0, so they lie in one sub-batch: the first fills v[0] to
    // v[3], the second v[4] to v[7].
    const CanvasDrawEntry entries[2] = {EntryFor(bare, scale2), EntryFor(lit, scale2, 0)};
    UIVertex v[8];
    uint16_t idx[12];
    ASSERT_EQ(UI::WriteCanvasGeometry(entries, 2, v, idx, false), 8u);
    // Corner 2 of the quad is (10, 10). Scaled by 2 and moved by 5 along x it becomes (25, 20).
    EXPECT_EQ(v[2].position.x, 25.0f) << "moved into root space";
    EXPECT_EQ(v[2].position.y, 20.0f);
    EXPECT_EQ(v[0].normal.z, -1.0f);
    EXPECT_EQ(v[0].tangent.x, 1.0f);
    EXPECT_EQ(v[0].tangent.w, -1.0f);
    EXPECT_EQ(v[0].color, Color32(255, 255, 255, 255)) << "white without colours";
    EXPECT_EQ(v[1].uv0.y, 0.0f) << "no uv: zero";
    // The first vertex of the second entry. Its mesh normal is (0, 0, -1), which the matrix alone
    // would stretch to length 2, so the writer has to bring it back to unit length.
    EXPECT_NEAR(Length(v[4].normal), 1.0f, 1e-6) << "normals keep unit length under scale 2";
    EXPECT_EQ(v[5].uv0.y, 1.0f);
    // These are the references acquired above for the entries. The meshes hold their own and are
    // destroyed separately.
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
    // Only green is tinted, which separates the two colours: red shows the vertex colour alone,
    // green shows it multiplied by the renderer's 0.5.
    const CanvasDrawEntry e = EntryFor(data, Matrix4x4f::identity, 0, ColorRGBA(1, 0.5f, 1, 1));
    UIVertex gamma[4], linear[4];
    uint16_t idx[6];
    UI::WriteCanvasGeometry(&e, 1, gamma, idx, false);
    UI::WriteCanvasGeometry(&e, 1, linear, idx, true);
    EXPECT_EQ(gamma[0].color.r, 128);
    // 128 times 0.5, with no conversion in gamma space.
    EXPECT_EQ(gamma[0].color.g, 64);
    EXPECT_LT(linear[0].color.r, 128) << "darker in linear space";
    EXPECT_EQ(linear[0].color.r, NormalizedFloatToByte(UI::GetGammaToLinearTable()[128]));
    // The table is applied to the vertex byte first and the 0.5 is multiplied in as it stands. Had
    // the tint been converted too, green would come out darker than this.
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
    // The second entry's vertices follow the first's four, so its mesh indices 0 to 3 are moved up
    // by 4.
    EXPECT_EQ(std::vector<uint16_t>(idx + 6, idx + 12), (std::vector<uint16_t>{4, 5, 6, 6, 7, 4}));
    // The third entry's vertices start at 8 in the buffer, but its base vertex is 8 as well, so
    // its indices begin again at 0.
    EXPECT_EQ(std::vector<uint16_t>(idx + 12, idx + 18), (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));

    // An entry whose range runs past the mesh writes its vertices and keeps
    // every index on them.
    CanvasDrawEntry bad = EntryFor(data, Matrix4x4f::identity);
    // The mesh has 6 indices, so 594 of these lie beyond its data.
    bad.indexCount = 600;
    bad.vertexCount = 4;
    std::vector<UIVertex> vb(4);
    // Filled with 0xFFFF so that a slot the writer skips fails the check below, just as a wrong
    // index would.
    std::vector<uint16_t> ib(600, 0xFFFF);
    UI::WriteCanvasGeometry(&bad, 1, vb.data(), ib.data(), false);
    for (uint16_t i : ib)
        ASSERT_LT(i, 4);
    data->Release(kMemVertexData);
    DestroySingleObject(mesh);
}

// Which quads the overlay drawing may start at: one rectangle, split along a
// diagonal, of one opaque colour, as the geometry job would write it.
TEST(CanvasGeometry, ACoverQuadIsOneFilledRectangleAndOpaqueOnlyInOneFullColour)
{
    objects_test::EnsureObjectModel();
    const Color32 grey(90, 90, 90, 255);
    // One mesh with its tint and the expected answers. The opaque value counts only where quad is
    // true, because the result is not read otherwise.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        std::vector<Color32> colors;
        ColorRGBA tint;
        bool quad, opaque;
    };
    const std::vector<Vector3f> rect = {{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}};
    // The two triangles share the diagonal from corner 0 to corner 2. Together they cover the
    // rectangle once, with no gap and no overlap.
    const std::vector<uint32_t> split = {0, 1, 2, 2, 3, 0};
    const std::vector<Color32> same(4, grey);
    // The cases fall into three groups. The first two are accepted with either diagonal. The next
    // ones break the shape through their indices or corners, such as 0 1 2 with 0 1 3, which
    // overlap along one edge and leave part of the rectangle bare. The last three keep the shape
    // but miss one full colour by a single step, such as red 91 beside 90 or alpha 254, and must
    // still be reported as quads.
    const Case cases[] = {
        {"a rectangle", rect, split, same, ColorRGBA(1, 1, 1, 1), true, true},
        {"the other diagonal", rect, {0, 1, 3, 1, 2, 3}, same, ColorRGBA(1, 1, 1, 1), true, true},
        {"triangles over adjacent corners", rect, {0, 1, 2, 0, 1, 3}, same, ColorRGBA(1, 1, 1, 1), false, false},
        {"one triangle twice", rect, {0, 1, 2, 0, 1, 2}, same, ColorRGBA(1, 1, 1, 1), false, false},
        {"a degenerate triangle", rect, {0, 0, 2, 2, 3, 0}, same, ColorRGBA(1, 1, 1, 1), false, false},
        {"a corner off", {{0, 0, 0}, {0, 10, 0}, {21, 10, 0}, {20, 0, 0}}, split, same, ColorRGBA(1, 1, 1, 1), false,
         false},
        {"two vertices on one corner", {{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {0, 0, 0}}, split, same,
         ColorRGBA(1, 1, 1, 1), false, false},
        {"tilted in depth", {{0, 0, 0}, {0, 10, 1}, {20, 10, 1}, {20, 0, 0}}, split, same, ColorRGBA(1, 1, 1, 1),
         false, false},
        {"no area", {{0, 0, 0}, {0, 0, 0}, {20, 0, 0}, {20, 0, 0}}, split, same, ColorRGBA(1, 1, 1, 1), false, false},
        {"one vertex another colour", rect, split, {grey, grey, Color32(91, 90, 90, 255), grey},
         ColorRGBA(1, 1, 1, 1), true, false},
        {"vertex alpha below 255", rect, split, std::vector<Color32>(4, Color32(90, 90, 90, 254)),
         ColorRGBA(1, 1, 1, 1), true, false},
        {"the renderer's alpha below 1", rect, split, same, ColorRGBA(1, 1, 1, 0.9f), true, false},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetVertices(c.positions.data(), int(c.positions.size()));
        mesh->SetColors32(c.colors.data(), int(c.colors.size()));
        mesh->SetIndices(c.indices.data(), uint32_t(c.indices.size()), 0, kMeshTopologyTriangles, 0);
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        Matrix4x4f m = Matrix4x4f::identity;
        // Moves the quad so that mesh space and root space differ: the left edge goes from 0 to 5
        // and the top from 10 to 17. Every accepted case uses the same rectangle, so the expected
        // numbers are fixed.
        m.SetPosition(Vector3f(5, 7, 0));
        UI::CanvasCoverQuad q;
        EXPECT_EQ(UI::FindCanvasCoverQuad(EntryFor(data, m, 0, c.tint), false, q), c.quad) << c.name;
        if (c.quad)
        {
            EXPECT_EQ(q.opaque, c.opaque) << c.name;
            EXPECT_EQ(q.xmin, 5.0f) << c.name << ": in root space";
            EXPECT_EQ(q.ymax, 17.0f) << c.name;
            if (c.opaque)
            {
                EXPECT_EQ(q.color, grey) << c.name;
            }
        }
        data->Release(kMemVertexData);
        DestroySingleObject(mesh);
    }
}

// Fixture for whole builds on the recording device. The object model comes up before the material
// is created, and the material is destroyed while the device is still current. Instructions refer
// to the material by its instance ID.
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
    // Taken after the instructions are filled, so it counts the references that must remain once
    // the build has finished with its own.
    const int32_t held = set[0].sharedMesh->GetRefCount();

    UI::CanvasBatchData data;
    UI::StartBatchBuild(data, set.size(), set.data(), 8, 12, 1.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_EQ(set[0].sharedMesh->GetRefCount(), held) << "the geometry job gave back the gather's references";
    ASSERT_TRUE(data.HasBuffers());
    EXPECT_EQ(data.vertexStride, 60u);
    EXPECT_EQ(data.vertexBufferBytes, 8u * 60u);
    // 12 indices of 2 bytes each.
    EXPECT_EQ(data.indexBufferBytes, 24u);
    EXPECT_EQ(device->Count("EndVertexBufferWrite"), 1u) << "unmapped at the fence";
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(data.vertexBuffer)->data;
    UIVertex v[8];
    std::memcpy(v, bytes.data(), sizeof(v));
    // Vertex 6 is corner 2 of the second quad: 200 + 100 = 300.
    EXPECT_EQ(v[6].position.x, 300.0f);
    const auto& ib = static_cast<velto::test::RecordingIndexBuffer*>(data.indexBuffer)->data;
    uint16_t idx[12];
    std::memcpy(idx, ib.data(), sizeof(idx));
    // The last index of the second quad is mesh index 0, moved up by the first quad's 4 vertices.
    // Both quads therefore share one sub-batch.
    EXPECT_EQ(idx[11], 4);
    // The two instructions have the same material and texture, so they merge into one batch.
    ASSERT_EQ(data.batches.size(), 1u);

    // A smaller rebuild keeps the buffers; a group alpha of 0 draws nothing.
    VertexBuffer* kept = data.vertexBuffer;
    // Needs room for 4 vertices, half of what is there, so the same buffer object is reused.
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
    // Counted over the whole test, so this also shows that the smaller and empty builds before it
    // deleted no vertex buffer.
    EXPECT_EQ(device->Count("DeleteVertexBuffer"), 1u);
    UI::StartBatchBuild(data, set.size(), set.data(), 8, 12, 1.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_TRUE(data.HasBuffers());
    EXPECT_EQ(data.vertexStride, 60u);
    // The instruction set still holds references on the mesh data here. They are dropped by its
    // destructor at the end of the scope, after the meshes themselves are gone.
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
    // Placed between the start and the wait on purpose. The instruction still holds the old shared
    // data, so the mesh has to write to other storage instead of changing that data under the
    // jobs.
    a->SetVertices(moved, 4);
    UI::WaitForCanvasBatch(data);
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(data.vertexBuffer)->data;
    UIVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    // Corner 2 of the mesh as it was when the instruction was filled; the moved mesh would give
    // 1001.
    EXPECT_EQ(v[2].position.x, 100.0f) << "what the instruction took is what is drawn";
    DestroySingleObject(a);
}

namespace
{
// A mesh of two quads at x and x + 20, one sub-mesh each.
Mesh* MakeTwoQuadMesh(float x)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[8] = {{x, 0, 0},      {x, 10, 0},      {x + 10, 10, 0}, {x + 10, 0, 0},
                           {x + 20, 0, 0}, {x + 20, 10, 0}, {x + 30, 10, 0}, {x + 30, 0, 0}};
    mesh->SetVertices(p, 8);
    // Both sub-meshes must exist before the loop sets the indices of the second one.
    mesh->SetSubMeshCount(2, false);
    for (uint32_t s = 0; s < 2; ++s)
    {
        // Indices count from the start of the mesh, not of the sub-mesh, so the second quad uses 4
        // to 7.
        const uint32_t b = s * 4;
        const uint32_t indices[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
        mesh->SetIndices(indices, 6, s, kMeshTopologyTriangles, 0);
    }
    return mesh;
}

// Copies only the leading vertices asked for, so buffers can be compared without whatever lies
// after the written part. Read it only after the batch has been waited for.
std::vector<uint8_t> VertexBytes(const UI::CanvasBatchData& data, uint32_t vertices)
{
    const auto& bytes = static_cast<velto::test::RecordingVertexBuffer*>(data.vertexBuffer)->data;
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + vertices * sizeof(UIVertex));
}

std::vector<uint8_t> IndexBytes(const UI::CanvasBatchData& data, uint32_t indices)
{
    const auto& bytes = static_cast<velto::test::RecordingIndexBuffer*>(data.indexBuffer)->data;
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + indices * 2);
}

// The last vertex write's byte size, from its recorded "offset, size".
size_t LastVertexWriteSize(const velto::test::RecordingGfxDevice& device)
{
    // Walks backwards so the latest write is found first. With arguments "480, 240" the text after
    // the comma is parsed and 240 is returned; stoull skips the space.
    for (auto it = device.calls.rbegin(); it != device.calls.rend(); ++it)
        if (it->name == "BeginVertexBufferWrite")
            return size_t(std::stoull(it->args.substr(it->args.find(',') + 1)));
    // No write recorded. Zero cannot be mistaken for the size of a real rewrite.
    return 0;
}
} // namespace

// A colour or group alpha change rewrites the changed elements' vertices in
// place; what the buffer then holds is what a full build of the changed
// instructions writes, while the sort has moved elements away from their
// hierarchy order (two materials, overlaps, a two-subset instruction, a
// culled one, vertex colours).
TEST_F(CanvasBuildTest, ARecolourInPlaceWritesWhatAFullBuildWrites)
{
    Material* other = NewObject<Material>();
    const int32_t materials[2] = {material->GetInstanceID(), other->GetInstanceID()};
    const Color32 tinted(200, 100, 50, 255);
    std::vector<Mesh*> meshes;
    InstructionSet set(8);
    for (uint32_t i = 0; i < set.size(); ++i)
    {
        // 4 and 5 overlap 1 and 2; 7 draws two subsets.
        const float x = i == 4 || i == 5 ? float(i - 3) * 50 + 5 : float(i) * 50;
        meshes.push_back(i == 7 ? MakeTwoQuadMesh(x) : MakeQuadMesh(x, 0, 40, 40, i == 3 ? &tinted : nullptr));
        // Instructions 1, 4 and 7 get the second material, the rest the first, and the texture
        // alternates between 1 and 2. Neighbours therefore often cannot merge, which gives the
        // sort a reason to reorder them.
        FillInstruction(set[i], *meshes.back(), materials[(i * 5 + 1) % 3 == 0 ? 1 : 0], 1 + i % 2);
        if (i == 7)
            set[i].materials[1] = materials[1];
    }
    set[6].cull = 1;
    // Seven single quads and one mesh of two quads make 9 quads, or 36 vertices and 54 indices.
    // The totals include the culled instruction.
    const uint32_t vertexTotal = 9 * 4, indexTotal = 9 * 6;
    const uint32_t drawnVertices = vertexTotal - 4; // the culled one is not drawn

    // New values for one instruction; index is its place in the instruction list, not in the
    // sorted order.
    struct Change
    {
        uint32_t index;
        ColorRGBA color;
        float groupAlpha;
    };
    const ColorRGBA red(1, 0, 0, 1), faint(0.2f, 0.4f, 0.6f, 0.3f), white(1, 1, 1, 1);
    const struct
    {
        const char* name;
        std::vector<Change> changes;
        // Whether the vertex buffer is expected to be mapped. Setting the same colour again still
        // counts as a write, while a change to the culled element alone must map nothing.
        bool writes;
    } cases[] = {
        {"one element", {{2, red, 1}}, true},
        {"the first instruction", {{0, faint, 1}}, true},
        {"the two-subset instruction", {{7, faint, 1}}, true},
        {"elements apart in other batches", {{1, red, 1}, {5, faint, 1}}, true},
        {"group alpha", {{4, white, 0.5f}}, true},
        {"vertex colours under a tint", {{3, faint, 0.75f}}, true},
        {"the same colour again", {{1, white, 1}}, true},
        {"a culled element", {{6, red, 1}}, false},
        {"every element", {{0, red, 1}, {1, faint, 1}, {2, red, 0.5f}, {3, red, 1}, {4, faint, 1}, {5, red, 1},
                           {7, red, 1}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's colours, so each case starts from the same white build.
        for (uint32_t i = 0; i < set.size(); ++i)
        {
            set[i].color = white;
            set[i].groupAlpha = 1.0f;
        }
        UI::CanvasBatchData patched;
        UI::StartBatchBuild(patched, set.size(), set.data(), vertexTotal, indexTotal, 1.0f);
        UI::WaitForCanvasBatch(patched);
        const size_t batches = patched.batches.size(), subBatches = patched.usedSubBatches;
        // Kept from before the recolour, because the rewrite may touch vertices only.
        const std::vector<uint8_t> indicesBefore = IndexBytes(patched, indexTotal);

        std::vector<uint32_t> changed;
        for (const Change& ch : c.changes)
        {
            set[ch.index].color = ch.color;
            set[ch.index].groupAlpha = ch.groupAlpha;
            changed.push_back(ch.index);
        }
        // The device records calls across all cases, so the writes are counted as a difference.
        const size_t writesBefore = device->Count("BeginVertexBufferWrite");
        ASSERT_TRUE(UI::StartBatchRecolor(patched, set.size(), set.data(), changed.data(), uint32_t(changed.size()),
                                          1.0f));
        UI::WaitForCanvasBatch(patched);
        // One map even when the changed elements lie in different batches.
        EXPECT_EQ(device->Count("BeginVertexBufferWrite") - writesBefore, c.writes ? 1u : 0u);
        EXPECT_EQ(patched.batches.size(), batches);
        EXPECT_EQ(patched.usedSubBatches, subBatches);
        EXPECT_EQ(IndexBytes(patched, indexTotal), indicesBefore);

        // Built from the instructions after their change, into buffers of its own. This is the
        // expected result that the patched buffers are compared with byte by byte.
        UI::CanvasBatchData full;
        UI::StartBatchBuild(full, set.size(), set.data(), vertexTotal, indexTotal, 1.0f);
        UI::WaitForCanvasBatch(full);
        // Stops after 32 vertices: the culled quad's 4 are part of the requested total but are not
        // drawn.
        EXPECT_EQ(VertexBytes(patched, drawnVertices), VertexBytes(full, drawnVertices));
        EXPECT_EQ(IndexBytes(patched, indexTotal), IndexBytes(full, indexTotal));
    }

    // One element's rewrite maps that element's vertices alone.
    UI::CanvasBatchData data;
    UI::StartBatchBuild(data, set.size(), set.data(), vertexTotal, indexTotal, 1.0f);
    UI::WaitForCanvasBatch(data);
    const uint32_t one = 2;
    set[one].color = red;
    ASSERT_TRUE(UI::StartBatchRecolor(data, set.size(), set.data(), &one, 1, 1.0f));
    UI::WaitForCanvasBatch(data);
    // The size of one quad, out of the 32 vertices drawn, so the mapped range does not span the
    // whole buffer.
    EXPECT_EQ(LastVertexWriteSize(*device), 4 * sizeof(UIVertex));

    // The references the rewrite took came back.
    for (uint32_t i = 0; i < set.size(); ++i)
        EXPECT_EQ(set[i].sharedMesh->GetRefCount(), 2) << i; // the mesh and the instruction
    for (Mesh* m : meshes)
        DestroySingleObject(m);
    DestroySingleObject(other);
}

// Where the last build cannot be patched the caller is told to build in
// full: nothing built yet, nothing drawn, another list or canvas alpha, an
// index out of range.
TEST_F(CanvasBuildTest, ARecolourRefusesWhatTheLastBuildCannotTake)
{
    Mesh* a = MakeQuadMesh(0, 0, 10, 10);
    InstructionSet set(2);
    FillInstruction(set[0], *a, material->GetInstanceID());
    FillInstruction(set[1], *a, material->GetInstanceID());
    // The list has two entries, so index 2 is the first one past its end.
    const uint32_t first = 0, outside = 2;
    UI::CanvasBatchData data;
    EXPECT_FALSE(UI::StartBatchRecolor(data, set.size(), set.data(), &first, 1, 1.0f)) << "nothing built";
    // A build that completes but leaves no batches, which is a different state from never having
    // built.
    UI::StartBatchBuild(data, 0, set.data(), 8, 12, 0.0f);
    UI::WaitForCanvasBatch(data);
    EXPECT_FALSE(UI::StartBatchRecolor(data, set.size(), set.data(), &first, 1, 1.0f)) << "nothing drawn";

    UI::StartBatchBuild(data, set.size(), set.data(), 8, 12, 1.0f);
    UI::WaitForCanvasBatch(data);
    // The last build used a canvas alpha of 1.0, and a recolour is accepted only with that same
    // value.
    EXPECT_FALSE(UI::StartBatchRecolor(data, set.size(), set.data(), &first, 1, 0.5f)) << "canvas alpha";
    EXPECT_FALSE(UI::StartBatchRecolor(data, 1, set.data(), &first, 1, 1.0f)) << "instruction count";
    InstructionSet copy(2);
    FillInstruction(copy[0], *a, material->GetInstanceID());
    FillInstruction(copy[1], *a, material->GetInstanceID());
    // The copy has equal contents and the same count, so the refusal shows that the list is
    // recognised by its storage and not by what it holds.
    EXPECT_FALSE(UI::StartBatchRecolor(data, copy.size(), copy.data(), &first, 1, 1.0f)) << "another list";
    EXPECT_FALSE(UI::StartBatchRecolor(data, set.size(), set.data(), &outside, 1, 1.0f)) << "out of range";
    // The same call that failed before the build now succeeds, which also shows that the refusals
    // in between left the built data fit for patching.
    EXPECT_TRUE(UI::StartBatchRecolor(data, set.size(), set.data(), &first, 1, 1.0f));
    UI::WaitForCanvasBatch(data);
    DestroySingleObject(a);
}
