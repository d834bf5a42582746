// The buffer pool's renaming and reuse rules against the recording fake.
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "tests/gfx/gles/FakeGL.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

namespace
{
class BufferPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        velto::test::ScopedLogCapture quiet;
        gl.Init(nullptr, kGLApiES30, fake.Source(), caps);
        gl.ResetStateCache(nullptr);
    }
    void TearDown() override { DestroyBufferManagerGLES(); }
    fakegl::FakeGL fake;
    GfxCapsGLES caps;
    CallLayerGLES gl;
};
} // namespace

TEST_F(BufferPoolTest, ABufferUsedThisFrameIsRenamedAndReusedFourFramesLater)
{
    BufferManagerGLES& pool = GetBufferManagerGLES();
    DataBufferGLES* first = pool.AcquireBuffer(256, kBufferDynamicVertex);
    first->Upload(0, 256, nullptr);
    first->MarkUsed();
    first->Release();
    DataBufferGLES* second = pool.AcquireBuffer(256, kBufferDynamicVertex);
    EXPECT_NE(first, second);
    second->Release();
    for (int i = 0; i < 4; ++i)
        pool.AdvanceFrame();
    DataBufferGLES* a = pool.AcquireBuffer(256, kBufferDynamicVertex);
    DataBufferGLES* b = pool.AcquireBuffer(256, kBufferDynamicVertex);
    EXPECT_TRUE((a == first || b == first));
    a->Release();
    b->Release();
}

TEST_F(BufferPoolTest, AFreeBufferIsReusedOnlyBelowTwiceTheRequest)
{
    BufferManagerGLES& pool = GetBufferManagerGLES();
    DataBufferGLES* big = pool.AcquireBuffer(200, kBufferStaticVertex);
    big->Release();
    DataBufferGLES* got = pool.AcquireBuffer(100, kBufferStaticVertex);
    EXPECT_NE(got, big);
    got->Release();
    DestroyBufferManagerGLES();
    BufferManagerGLES& fresh = GetBufferManagerGLES();
    DataBufferGLES* almost = fresh.AcquireBuffer(199, kBufferStaticVertex);
    almost->Release();
    EXPECT_EQ(fresh.AcquireBuffer(100, kBufferStaticVertex), almost);
    almost->Release();
}

TEST_F(BufferPoolTest, UnusedBuffersAreCollectedAfterTheirTime)
{
    BufferManagerGLES& pool = GetBufferManagerGLES();
    DataBufferGLES* buffer = pool.AcquireBuffer(6000, kBufferDynamicVertex);
    buffer->Upload(0, 6000, nullptr);
    buffer->MarkUsed();
    buffer->Release();
    // 58 frames unused plus 1 for the size reaches 59 at the collection of
    // frame 60; at frame 50 it was too young.
    for (int frame = 0; frame < 50; ++frame)
        pool.AdvanceFrame();
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    for (int frame = 50; frame < 60; ++frame)
        pool.AdvanceFrame();
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(fake.Count("glDeleteBuffers"), 1u);
}

TEST_F(BufferPoolTest, StagedWritesWithoutMappingFreeTheCopyOnlyForStaticBuffers)
{
    caps.hasMapBufferRange = false;
    for (int usage : {0, 1})
    {
        SCOPED_TRACE(usage);
        DrawBufferGLES buffer(false);
        buffer.Update(usage, 0, 64, nullptr);
        uint8_t* p = static_cast<uint8_t*>(buffer.BeginWrite(0, 64));
        ASSERT_NE(p, nullptr);
        p[0] = 1;
        p[63] = 2;
        buffer.EndWrite(64);
        // A second write of a dynamic buffer reuses the same copy, with what
        // the first one wrote; a static buffer's copy was freed after the
        // upload, so its next write starts from a new, cleared one.
        uint8_t* again = static_cast<uint8_t*>(buffer.BeginWrite(0, 64));
        ASSERT_NE(again, nullptr);
        if (usage == 1)
        {
            EXPECT_EQ(again, p);
            EXPECT_EQ(again[0], 1);
            EXPECT_EQ(again[63], 2);
        }
        else
        {
            EXPECT_EQ(again[0], 0);
            EXPECT_EQ(again[63], 0);
        }
        buffer.EndWrite(64);
    }
}

// A write of a part keeps the rest of the buffer: storage a draw may still
// read is renamed to a copy of itself and only the part's range is
// invalidated. A whole write is renamed without a copy and invalidates all.
TEST_F(BufferPoolTest, AWriteOfAPartKeepsTheRestOfTheBuffer)
{
    caps.hasMapBufferRange = true;
    caps.hasCopyBuffer = true;
    DrawBufferGLES buffer(false);
    buffer.Update(1, 0, 240, nullptr);
    ASSERT_NE(buffer.BeginWrite(0, 240), nullptr);
    buffer.EndWrite(240);
    const double invalidateBuffer = GL_MAP_INVALIDATE_BUFFER_BIT, invalidateRange = GL_MAP_INVALIDATE_RANGE_BIT;
    auto lastMap = [&] { return fake.Calls("glMapBufferRange").back().args; };
    EXPECT_NE(int(lastMap()[3]) & int(invalidateBuffer), 0);

    const struct
    {
        size_t offset, size;
        bool inFlight, copies;
    } cases[] = {
        {60, 60, true, true},   // a part, drawn: a copy first
        {0, 60, true, true},    // a part from the start
        {60, 60, false, false}, // a part, not drawn: written where it is
        {0, 240, true, false},  // the whole, drawn: a fresh storage
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << ", " << c.size << (c.inFlight ? " in flight" : ""));
        for (int i = 0; i < 4; ++i)
            GetBufferManagerGLES().AdvanceFrame(); // nothing in flight
        if (c.inFlight)
            buffer.GetStorage()->MarkUsed();
        DataBufferGLES* before = buffer.GetStorage();
        const size_t copies = fake.Count("glCopyBufferSubData");
        ASSERT_NE(buffer.BeginWrite(c.offset, c.size), nullptr);
        buffer.EndWrite(c.size);
        EXPECT_EQ(fake.Count("glCopyBufferSubData") - copies, c.copies ? 1u : 0u);
        if (c.copies)
        {
            EXPECT_EQ(fake.Calls("glCopyBufferSubData").back().args[4], 240.0) << "the whole old storage";
        }
        EXPECT_EQ(buffer.GetStorage() != before, c.inFlight);
        const std::vector<double> map = lastMap();
        EXPECT_EQ(map[1], double(c.offset));
        EXPECT_EQ(map[2], double(c.size));
        const bool part = c.size < 240;
        EXPECT_EQ((int(map[3]) & int(invalidateRange)) != 0, part);
        EXPECT_EQ((int(map[3]) & int(invalidateBuffer)) != 0, !part);
    }
}
