// Run collection, dynamic batches through the dynamic VBO and static-batch
// runs.
#include "Runtime/gfx/DynamicBatching.h"
#include "tests/gfx/GfxTestSupport.h"

#include <cstring>

using gfx_test::CurrentDeviceTest;
using velto::test::DrawnChunk;

namespace
{
// Geometry for one entry of the fake source. A staticBatchID of 0 means that the mesh isn't part
// of a static batch. The source hands out raw pointers into these vectors, so they must not change
// while a render is running.
struct FakeMesh
{
    std::vector<float> positions; // xyz per vertex
    std::vector<uint16_t> indices;
    int topology = kPrimitiveTriangles;
    uint32_t staticBatchID = 0;
    bool extraStreams = false;
    uint32_t channels = 1u << kVertexChannelVertex;
};

// Vertex v lies at (v, 0, 0), which lets a test recognise it later by its x. Indices count up and
// wrap at the vertex count, so 4 vertices with 6 indices give 0, 1, 2, 3, 0, 1. The vertex count
// must not be 0 when indices are asked for, because of the modulo.
FakeMesh MakeMesh(uint32_t vertices, uint32_t indexCount, int topology = kPrimitiveTriangles)
{
    FakeMesh mesh;
    mesh.topology = topology;
    for (uint32_t v = 0; v < vertices; ++v)
        mesh.positions.insert(mesh.positions.end(), {static_cast<float>(v), 0.0f, 0.0f});
    for (uint32_t i = 0; i < indexCount; ++i)
        mesh.indices.push_back(static_cast<uint16_t>(i % vertices));
    return mesh;
}

// Entry i draws meshes[i]; position-only vertices of 12 bytes.
class FakeSource : public BatchRendererSource
{
public:
    void GetMeshInfo(const BatchInstance& instance, uint32_t, BatchMeshInfo& info) override
    {
        // The renderer pointer is really the entry's index, put there by Render, and is never
        // dereferenced. Entry 0 therefore has a null renderer, which is a valid value here.
        const FakeMesh& mesh = meshes[reinterpret_cast<uintptr_t>(instance.renderer)];
        info.hasMesh = true;
        info.hasVertexData = !mesh.positions.empty();
        info.hasIndexData = !mesh.indices.empty();
        info.hasExtraStreams = mesh.extraStreams;
        info.staticBatchID = mesh.staticBatchID;
        info.topology = mesh.topology;
        info.vertexCount = static_cast<uint32_t>(mesh.positions.size() / 3);
        info.indexCount = static_cast<uint32_t>(mesh.indices.size());
        info.channels = mesh.channels;
        // Meshes with a static batch ID all report the same buffer key, as if they lived in one
        // combined buffer. Two neighbours with different IDs then differ by the ID alone, which is
        // what must split their run. Other meshes use their own address as the key.
        info.vertexBufferKey = mesh.staticBatchID != 0 ? static_cast<const void*>(&combined) : &mesh;
        info.vertices = BatchVertexSource{reinterpret_cast<const uint8_t*>(mesh.positions.data()), 12, 0, 12, 0, 0};
        info.indices = mesh.indices.data();
        info.streams = &stream;
        info.streamCount = 1;
        info.range = DrawBuffersRange{mesh.topology, 0, info.indexCount, 0, 0, info.vertexCount, 0};
    }
    void ApplyPropertyBlock(const BatchInstance&) override {}
    void DrawSingle(const BatchInstance&) override { ++singles; }
    // The stride must agree with the 12-byte vertices described in GetMeshInfo, since the size of
    // the batch's vertex data follows from it.
    bool GetBatchVertexFormat(uint32_t, uint32_t* stride, VertexDeclaration** declaration) override
    {
        *stride = 12;
        *declaration = nullptr;
        return true;
    }
    void ReleaseMeshData(const BatchInstance&) override { ++released; }
    bool PassReadsNormals() const override { return false; }

    std::vector<FakeMesh> meshes;
    int singles = 0;
    int released = 0;
    // Only the address of this member is used, as the shared buffer key of the static meshes.
    int combined = 0;
    VertexStreamSource stream = {nullptr, 12};
};

class Batching : public CurrentDeviceTest
{
protected:
    // Turns each mesh of the source into one instance, in order, and runs the batcher over them.
    // Order matters because the batcher joins neighbouring entries into runs.
    void Render(bool dynamic = true)
    {
        std::vector<BatchInstance> instances(source.meshes.size());
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i].matrix = Matrix4x4f(Matrix4x4f::IdentityTag());
            // Element 12 is the x translation, so entry i is moved by 100 * i and its vertices can
            // be told from those of the other entries.
            instances[i].matrix[12] = 100.0f * static_cast<float>(i);
            instances[i].renderer = reinterpret_cast<const void*>(i);
            instances[i].subMeshIndex = 0;
            // A test may set fewer flags than it has meshes; the entries beyond the end get 0.
            instances[i].transformFlags = flags.size() > i ? flags[i] : 0;
        }
        VertexChannelBindings pass;
        pass.Bind(kVertexChannelVertex, 0);
        RenderMeshRenderersBatched(*device, source, instances.data(), static_cast<int>(instances.size()), dynamic,
                                   pass);
    }
    velto::test::RecordingDynamicVBO& VBO() { return *device->GetRecordingVBO(); }

    FakeSource source;
    std::vector<uint32_t> flags;
};
} // namespace

// A mesh needs indices and at most 300 vertices, and the vertices times the channels in the mask
// are limited as well. Three channels with 300 vertices make 900 and pass, while four make 1200
// and fail. Two channels with 450 vertices also make 900 but fail on the vertex count.
TEST(BatchLimits, SmallMeshesWithFewChannelsMayBatch)
{
    struct Case
    {
        bool indices;
        uint32_t mask;
        uint32_t vertices;
        bool batches;
    };
    const Case cases[] = {
        {true, 0x7, 300, true},  {true, 0xF, 300, false}, {true, 0x1, 301, false},
        {false, 0x1, 10, false}, {true, 0x3, 450, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDynamicBatch(c.indices, c.mask, c.vertices), c.batches) << c.mask << " " << c.vertices;
}

// Texture coordinates take bits 3 to 6, and each one below the highest in use is added. 0x44 has
// bits 2 and 6, so bits 3, 4 and 5 are filled in, giving 0x7c. 0xAB has bit 5 as its highest
// coordinate and gains bit 4 alone; bits 2 and 6 stay clear, so gaps outside that range are left
// as they are.
TEST(BatchLimits, TexCoordGapsAreFilled)
{
    struct Case
    {
        uint32_t mask;
        uint32_t filled;
    };
    for (const Case& c :
         {Case{0x44, 0x7c}, Case{0x08, 0x08}, Case{0x03, 0x03}, Case{0x8B | 0x20, 0xBB}, Case{0x80, 0x80}})
        EXPECT_EQ(FillChannelMaskGaps(c.mask), c.filled) << c.mask;
}

// The first strip has 5 indices, and its last index, 4, is repeated once to reach an even 6. Then
// come the joining pair, another 4 and the second strip's first index, 5. The second strip starts
// at position 8, and an even start keeps the winding of its triangles. The triangles in between
// have repeated corners and draw nothing.
TEST_F(Batching, TwoStripsAreJoinedWithADegeneratePairAndAnEvenLength)
{
    source.meshes = {MakeMesh(5, 5, kPrimitiveTriangleStrip), MakeMesh(4, 4, kPrimitiveTriangleStrip)};
    Render();
    ASSERT_EQ(VBO().drawn.size(), 1u);
    const DrawnChunk& chunk = VBO().drawn[0];
    EXPECT_EQ(chunk.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}));
    EXPECT_EQ(chunk.topology, kPrimitiveTriangleStrip);
    // The reservation is an upper bound: 13 indices are asked for, while 12 are written.
    EXPECT_EQ(VBO().lastRequest.indexCount, 5u + 1 + 4 + 3) << "the reservation counts 1 and 3 per strip";
    EXPECT_EQ(source.released, 2);
}

// A quad of 4 indices becomes two triangles of 3, so the 8 indices of one mesh become 12 and the
// two meshes together 24. The statistics count what is drawn, 24 / 3 = 8 triangles, and not the 4
// quads that went in.
TEST_F(Batching, QuadsAreConvertedToTrianglesAndCountedAsSuch)
{
    FakeMesh quads = MakeMesh(8, 8, kPrimitiveQuads);
    source.meshes = {quads, quads};
    Render();
    ASSERT_EQ(VBO().drawn.size(), 1u);
    const DrawnChunk& chunk = VBO().drawn[0];
    EXPECT_EQ(chunk.indexCount, 24u);
    EXPECT_EQ(chunk.topology, kPrimitiveTriangles);
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + 6),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Position 12 is the first index of the second mesh. Its own value is 0, and the 8 vertices of
    // the first mesh are added to it.
    EXPECT_EQ(chunk.indices[12], 8) << "the second mesh's indices are raised";
    const GfxDeviceStats::BatchCounters& group = device->GetFrameStats().counters.dynamicBatching;
    EXPECT_EQ(group.batches, 1u);
    EXPECT_EQ(group.objects, 2u);
    EXPECT_EQ(group.triangles, 8u);
    EXPECT_EQ(group.vertices, 16u);
}

// The instance matrices are applied while the vertices are copied, since one draw can't use a
// different world matrix for each object.
TEST_F(Batching, VerticesAreTransformedIntoTheChunkAndDrawnAtIdentity)
{
    source.meshes = {MakeMesh(3, 3), MakeMesh(3, 3)};
    Render();
    ASSERT_EQ(VBO().drawn.size(), 1u);
    const DrawnChunk& chunk = VBO().drawn[0];
    ASSERT_EQ(chunk.vertices.size(), 6u * 12);
    float x[6];
    // Just the x of each 12-byte vertex is read. The second mesh has its 100 added, which gives
    // 100, 101 and 102.
    for (int v = 0; v < 6; ++v)
        std::memcpy(&x[v], chunk.vertices.data() + 12 * v, 4);
    EXPECT_EQ(std::vector<float>(x, x + 6), (std::vector<float>{0, 1, 2, 100, 101, 102}));
    // The vertices already contain their object's offset, so a world matrix that had it as well
    // would add it twice.
    EXPECT_EQ(device->LastArgs("SetWorldMatrix"), "0 0 0");
    EXPECT_EQ(chunk.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

// 218 meshes of 300 vertices make 65400, and 135 more bring the run to 65535, still within reach
// of 16-bit indices. The last mesh has just one vertex but must not join. It is left as a run of
// one, for which filling a dynamic batch isn't worthwhile, so it goes through DrawSingle.
TEST_F(Batching, ARunEndsBeforeTheVertexLimitAndALoneEntryIsDrawnByItself)
{
    for (int i = 0; i < 218; ++i)
        source.meshes.push_back(MakeMesh(300, 3));
    source.meshes.push_back(MakeMesh(135, 3)); // 65535 vertices so far
    source.meshes.push_back(MakeMesh(1, 3));
    Render();
    ASSERT_EQ(VBO().drawn.size(), 1u);
    EXPECT_EQ(VBO().drawn[0].vertexCount, 65535u);
    EXPECT_EQ(source.singles, 1);
    EXPECT_EQ(device->GetFrameStats().counters.dynamicBatching.objects, 219u);
}

// An entry batches only when it qualifies and has a qualifying neighbour. The first mesh
// qualifies, but the line strip after it ends its run, so it is drawn alone. The never-batch entry
// separates the last two meshes from what comes before them, and those two form the one batch.
TEST_F(Batching, EntriesThatMayNotBatchAreDrawnOneByOne)
{
    FakeMesh extra = MakeMesh(3, 3);
    extra.extraStreams = true;
    source.meshes = {MakeMesh(3, 3),
                     MakeMesh(3, 3, kPrimitiveLineStrip),
                     MakeMesh(3, 3, kPrimitiveLineStrip),
                     extra,
                     MakeMesh(3, 3),
                     MakeMesh(3, 3),
                     MakeMesh(3, 3)};
    flags = {0, 0, 0, 0, kBatchNeverBatch, 0, 0};
    Render();
    EXPECT_EQ(source.singles, 5) << "a lone entry, two line strips, extra streams, never-batch";
    EXPECT_EQ(VBO().drawn.size(), 1u) << "the last two batch";

    // The counter adds up over renders, so it is cleared to let the second pass be judged by
    // itself.
    source.singles = 0;
    Render(false);
    EXPECT_EQ(source.singles, 7) << "dynamic batching off";
}

// After a failed begin there is no memory to write to. The calls that follow are made anyway, and
// both have to notice that no batch is open: no draw, no change of the world matrix and no entry
// in the statistics.
TEST_F(Batching, ABatchWhoseChunkWasRefusedDrawsNothingAndCountsNothing)
{
    VBO().failRequests = true;
    VertexChannelBindings bindings;
    EXPECT_FALSE(device->BeginDynamicBatching(bindings, 1, 12, nullptr, 6, 6, kPrimitiveTriangles));
    FakeMesh mesh = MakeMesh(3, 3);
    BatchInstance instance = {};
    instance.matrix = Matrix4x4f(Matrix4x4f::IdentityTag());
    device->DynamicBatchMesh(
        instance, BatchVertexSource{reinterpret_cast<const uint8_t*>(mesh.positions.data()), 12, 0, 12, 0, 0}, 0, 3,
        mesh.indices.data(), 3, 0);
    device->EndDynamicBatching(0);
    EXPECT_TRUE(VBO().drawn.empty());
    EXPECT_EQ(device->GetFrameStats().counters.dynamicBatching.batches, 0u);
    EXPECT_EQ(device->Count("SetWorldMatrix"), 0u);
}

// The three renderers with ID 7 share one draw, with a range for each of them. The entry with ID 8
// is a run of one, yet it still goes through the static path and counts as a batch. Four objects
// with 6 indices and 4 vertices each give 8 triangles and 16 vertices.
TEST_F(Batching, StaticBatchRunsAreOneDrawWithARangePerRenderer)
{
    for (int i = 0; i < 3; ++i)
    {
        source.meshes.push_back(MakeMesh(4, 6));
        source.meshes.back().staticBatchID = 7;
    }
    source.meshes.push_back(MakeMesh(4, 6));
    source.meshes.back().staticBatchID = 8;
    Render();
    ASSERT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(device->draws[0].ranges.size(), 3u);
    EXPECT_EQ(device->draws[1].ranges.size(), 1u);
    const GfxDeviceStats::BatchCounters& group = device->GetFrameStats().counters.staticBatching;
    EXPECT_EQ(group.batches, 2u);
    EXPECT_EQ(group.objects, 4u);
    EXPECT_EQ(group.triangles, 8u);
    EXPECT_EQ(group.vertices, 16u);
    EXPECT_EQ(device->GetFrameStats().counters.drawCalls, 2u);
    // Static meshes stay in their own buffers, so nothing may be copied through the dynamic VBO.
    EXPECT_TRUE(VBO().drawn.empty());
}

// Two kinds of writer share one open batch of 8 vertices and 12 indices. The sprite takes the
// first 4 vertices and 6 indices, and the callback gets exactly the rest.
TEST_F(Batching, SpritesAndGeometryWritersFillTheOpenBatch)
{
    VertexChannelBindings bindings;
    ASSERT_TRUE(
        device->BeginDynamicBatching(bindings, 1u << kVertexChannelColor, 24, nullptr, 8, 12, kPrimitiveTriangles));
    // A sprite vertex is five floats, 20 bytes, and the 4-byte colour passed with the sprite
    // completes the stride of 24.
    const float sprite[4][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    const uint16_t spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    BatchInstance instance = {};
    instance.matrix = Matrix4x4f(Matrix4x4f::IdentityTag());
    device->DynamicBatchSprite(instance, sprite, 4, spriteIndices, 6, 0xFFFFFFFFu);
    // The callback receives pointers to its own part of the chunk. Indices are relative to the
    // whole chunk, however, so it must add first to each one. The value it returns is added to the
    // batch's object count.
    device->DynamicBatchGeometry(
        [](void*, uint8_t* vertices, uint16_t* indices, uint32_t first) -> uint32_t
        {
            // Exactly the 4 vertices asked for are cleared; a writer must stay within the counts
            // given to DynamicBatchGeometry.
            std::memset(vertices, 0, 4 * 24);
            for (uint16_t i = 0; i < 6; ++i)
                indices[i] = static_cast<uint16_t>(first + i % 4);
            return 2;
        },
        nullptr, 4, 6);
    device->EndDynamicBatching(0);
    ASSERT_EQ(VBO().drawn.size(), 1u);
    EXPECT_EQ(VBO().drawn[0].vertexCount, 8u);
    EXPECT_EQ(VBO().drawn[0].indices[6], 4) << "the writer was told where its vertices start";
    // The sprite counts as one object and the callback reported two.
    EXPECT_EQ(device->GetFrameStats().counters.dynamicBatching.objects, 3u);
}
