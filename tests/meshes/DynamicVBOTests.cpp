// The dynamic vertex buffer over device buffers: chunk protocol, quads, the
// two buffer modes, record reuse at the end of the frame.
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using velto::test::RecordingGfxDevice;

// Googletest builds a fresh fixture for each test, so recorded calls start empty. Each test
// declares its vertex buffer object as a local, which is destroyed before the device it refers to.
struct VBOFixture : testing::Test
{
    RecordingGfxDevice device;
    VertexChannelBindings bindings;
};

TEST_F(VBOFixture, QuadChunksDrawAsTriangles)
{
    GenericDynamicVBO vbo(device, kDynamicVBOBufferPerChunk, 0, 0);
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(chunk, 12, 8, 0, kPrimitiveQuads));
    // Release states how much was really written: 8 vertices and no indices. Without indices, a
    // quad chunk takes its triangles from an index buffer that the drawing side supplies.
    vbo.ReleaseChunk(chunk, 8, 0);
    device.ClearCalls();
    vbo.DrawChunk(chunk, bindings, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].topology, kPrimitiveTriangles);
    // 8 vertices make 2 quads, and each quad takes 2 triangles of 3 indices: 2 * 6 = 12.
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 12u);
    const auto* buffer = static_cast<const velto::test::RecordingIndexBuffer*>(device.draws[0].indexBuffer);
    const uint16_t* i = reinterpret_cast<const uint16_t*>(buffer->data.data());
    // Quad q covers vertices 4q to 4q + 3 and is split along the diagonal from 4q to 4q + 2.
    EXPECT_EQ(std::vector<uint16_t>(i, i + 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Six quad indices: one quad, the last two dropped.
    DynamicVBOChunk second;
    ASSERT_TRUE(vbo.GetChunk(second, 12, 8, 6, kPrimitiveQuads));
    for (int k = 0; k < 6; ++k)
        second.indices[k] = uint16_t(7 - k);
    vbo.ReleaseChunk(second, 8, 6);
    // This counts triangle indices, not the six quad indices passed in: one whole quad becomes 6.
    EXPECT_EQ(second.indexCount, 6u);
    // An indexed chunk released with no indices draws nothing.
    DynamicVBOChunk empty;
    ASSERT_TRUE(vbo.GetChunk(empty, 12, 3, 3, kPrimitiveTriangles));
    vbo.ReleaseChunk(empty, 3, 0);
    device.ClearCalls();
    vbo.DrawChunk(empty, bindings, nullptr);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(VBOFixture, PerChunkModeGivesEveryChunkItsBufferAndReusesThemNextFrame)
{
    GenericDynamicVBO vbo(device, kDynamicVBOBufferPerChunk, 0, 0);
    DynamicVBOChunk a, b;
    ASSERT_TRUE(vbo.GetChunk(a, 16, 4, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(a, 4, 0);
    ASSERT_TRUE(vbo.GetChunk(b, 16, 2, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(b, 2, 0);
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    // Sizes are stride times vertex count: 16 * 4 = 64 for the first chunk and 16 * 2 = 32 for the
    // second.
    EXPECT_EQ(vbo.GetVertexBufferSize(0), 64u);
    EXPECT_EQ(vbo.GetVertexBufferSize(1), 32u) << "re-specified to the exact size";
    // The pointer is read before EndFrame, which takes back the records of released chunks.
    const VertexBuffer* first = vbo.GetRecord(a.handle)->vertexBuffer;
    vbo.EndFrame();
    DynamicVBOChunk c;
    ASSERT_TRUE(vbo.GetChunk(c, 16, 4, 0, kPrimitiveTriangles));
    // The first chunk of the new frame gets the first buffer again, so the count below stays at 2.
    EXPECT_EQ(vbo.GetRecord(c.handle)->vertexBuffer, first);
    vbo.ReleaseChunk(c, 4, 0);
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
}

TEST_F(VBOFixture, SubAllocationAlignsToTheStrideAndGrowsToPowersOfTwo)
{
    GenericDynamicVBO vbo(device, kDynamicVBOSubAllocate, 256, 64);
    DynamicVBOChunk a;
    ASSERT_TRUE(vbo.GetChunk(a, 20, 5, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(a, 5, 0);
    DynamicVBOChunk b;
    ASSERT_TRUE(vbo.GetChunk(b, 24, 2, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(b, 2, 0);
    // The first chunk fills 20 * 5 = 100 bytes, and the next multiple of 24 is 120. This chunk
    // then ends at 120 + 48 = 168.
    EXPECT_EQ(vbo.GetRecord(b.handle)->vertexByteOffset, 120u) << "byte 100 rounds up to the stride 24";
    // Exactly filling the rest of the buffer moves to the next one.
    DynamicVBOChunk c;
    // 88 bytes remain, so 11 vertices of 8 bytes would end exactly at 256.
    ASSERT_TRUE(vbo.GetChunk(c, 8, (256 - 168) / 8, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(c, (256 - 168) / 8, 0);
    EXPECT_EQ(vbo.GetVertexBufferCount(), 2u);
    DynamicVBOChunk big;
    ASSERT_TRUE(vbo.GetChunk(big, 1000, 5, 0, kPrimitiveTriangles));
    vbo.ReleaseChunk(big, 5, 0);
    // The chunk needs 5000 bytes, more than the 256 of a normal buffer, and the next power of two
    // is 8192.
    EXPECT_EQ(vbo.GetVertexBufferSize(vbo.GetVertexBufferCount() - 1), 8192u);
    // Drawing starts at the chunk's first vertex in its buffer.
    device.ClearCalls();
    vbo.DrawChunk(b, bindings, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    // Byte 120 divided by the stride 24 is vertex 5. The division is exact only because the offset
    // was aligned to the stride.
    EXPECT_EQ(device.draws[0].ranges[0].firstVertex, 5u);
}

TEST_F(VBOFixture, RecordsReturnAtTheEndOfTheFrameAndTheCounterWraps)
{
    GenericDynamicVBO vbo(device, kDynamicVBOBufferPerChunk, 0, 0);
    // The count is static and not tied to this instance, so the test compares against a starting
    // value.
    const size_t before = GenericDynamicVBO::GetInFlightRecordCount();
    for (int i = 0; i < 300; ++i)
    {
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo.GetChunk(chunk, 12, 3, 3, kPrimitiveTriangles));
        vbo.ReleaseChunk(chunk, 3, 3);
    }
    const uint32_t pending = vbo.AllocateChunkHandle(); // taken, never filled
    EXPECT_EQ(GenericDynamicVBO::GetInFlightRecordCount(), before + 301);
    vbo.EndFrame();
    EXPECT_EQ(GenericDynamicVBO::GetInFlightRecordCount(), before + 1) << "an unstamped record stays";
    EXPECT_NE(vbo.GetRecord(pending), nullptr);
    // One step from 0xFFFFFFFE lands on 0, so 0xFFFFFFFF is skipped as a frame number.
    GenericDynamicVBO::SetFrameCounter(0xFFFFFFFEu);
    vbo.EndFrame();
    EXPECT_EQ(GenericDynamicVBO::GetFrameCounter(), 0u);
    // A refused request releases what it reserved.
    device.failBufferWrites = true;
    DynamicVBOChunk refused;
    EXPECT_FALSE(vbo.GetChunk(refused, 12, 3, 0, kPrimitiveTriangles));
    EXPECT_EQ(refused.vertices, nullptr);
    device.failBufferWrites = false;
}
} // namespace
