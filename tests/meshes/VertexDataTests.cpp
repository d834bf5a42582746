// Channel layout, resizing, format conversion and the stored form of vertex
// data.
#include "Runtime/meshes/VertexData.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using velto::test::ScopedLogCapture;

// Puts each channel into stream 0, so vertices are interleaved.
const StreamMasks kOneStream = {kChannelMaskAll, 0, 0, 0};
const StreamMasks kSkinnedStreams = {kChannelMaskSkinnedStream0, kChannelMaskSkinnedStream1, 0, 0};

// Copies the bytes because a byte pointer need not be aligned for a float, and reading through a
// cast would break the aliasing rules.
float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

TEST(VertexDataLayout, InterleavedAndSplitLayoutsFollowTheChannelOrderAnd16ByteStreams)
{
    VertexData one;
    one.BuildLayout(4, kChannelMaskVertex | kChannelMaskColor, 0, kOneStream, kDefaultChannelFormats);
    // 12 bytes of position and 4 of colour give a stride of 16, and four vertices take 64 bytes.
    EXPECT_EQ(one.GetStream(0).stride, 16);
    EXPECT_EQ(one.GetChannel(kShaderChannelVertex).offset, 0);
    EXPECT_EQ(one.GetChannel(kShaderChannelColor).offset, 12);
    EXPECT_EQ(one.GetDataSize(), 64u);

    VertexData split;
    split.BuildLayout(10,
                      kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTangent | kChannelMaskColor |
                          kChannelMaskTexCoord0,
                      0, kSkinnedStreams, kDefaultChannelFormats);
    // Stream 0 holds position 12, normal 12 and tangent 16, so 40 bytes a vertex. Ten vertices end
    // at 400, already a multiple of 16, where stream 1 starts. That one adds 10 * 12 bytes of
    // colour and texture coordinates, which gives 520.
    EXPECT_EQ(split.GetStream(0).stride, 40);
    EXPECT_EQ(split.GetStream(1).offset, 400u);
    EXPECT_EQ(split.GetStream(1).stride, 12);
    EXPECT_EQ(split.GetDataSize(), 520u);
    EXPECT_EQ(split.GetChannel(kShaderChannelTangent).offset, 24);

    VertexData odd;
    const StreamMasks two = {kChannelMaskVertex, kChannelMaskColor, 0, 0};
    odd.BuildLayout(3, kChannelMaskVertex | kChannelMaskColor, 0, two, kDefaultChannelFormats);
    EXPECT_EQ(odd.GetStream(1).offset, 48u) << "36 rounds up to the next multiple of 16";
    // 48 + 3 * 4 = 60.
    EXPECT_EQ(odd.GetDataSize(), 60u) << "the end itself is not rounded";
}

// Grows the vertex count, then the channel set, then drops everything, checking after each step
// what became of the old values.
TEST(VertexDataLayout, ResizeKeepsValuesAndClearsTheNewVertices)
{
    VertexData vd;
    vd.Resize(3, kChannelMaskVertex, 0, kOneStream, kDefaultChannelFormats);
    float* p = reinterpret_cast<float*>(vd.GetDataPtr());
    for (int i = 0; i < 9; ++i)
        p[i] = float(i + 1);
    // A channel mask of 0 adds nothing and removes nothing: the positions stay, now for five
    // vertices.
    vd.Resize(5, 0, 0, kOneStream, kDefaultChannelFormats);
    // The pointer is fetched again because a resize may move the data.
    p = reinterpret_cast<float*>(vd.GetDataPtr());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p[i], float(i + 1));
    for (int i = 9; i < 15; ++i)
        EXPECT_EQ(p[i], 0.0f);
    // Adding a channel moves the data into a new layout and keeps it.
    vd.Resize(5, kChannelMaskNormal, 0, kOneStream, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetStream(0).stride, 24);
    // With the normal added the second vertex starts at byte 24. Its x was the fourth float
    // written, 4.
    EXPECT_EQ(ReadFloat(vd.GetDataPtr() + 24), 4.0f);
    // Zero vertices leave no storage at all.
    vd.Resize(0, 0, 0, kOneStream, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
}

// Copies one channel between two one-channel views.
template <class Out, class In>
std::vector<Out> Convert(const std::vector<In>& in, ChannelFormat from, ChannelFormat to, size_t outPerVertex,
                         uint32_t count)
{
    std::vector<In> src = in;
    // The 0x55 fill makes elements that the copy did not write recognisable; the four extra ones
    // are room past the end and are cut off before the return.
    std::vector<Out> dst(outPerVertex * count + 4, Out(0x55));
    VertexData a, b;
    a.MakeView(src.data(), count, kShaderChannelColor, from);
    b.MakeView(dst.data(), count, kShaderChannelColor, to);
    VertexData::CopyChannels(kChannelMaskColor, count, a, b);
    // Both views borrow the vectors' memory, so they are cleared before a and b are destroyed.
    a.ClearView();
    b.ClearView();
    dst.resize(outPerVertex * count);
    return dst;
}

TEST(VertexDataConversion, FormatConversionsRoundClampAndFillTheRest)
{
    // 1.2 clamps to 1 and gives 255, 0.5 * 255 = 127.5 rounds up to 128, and -0.1 clamps to 0.
    EXPECT_EQ((Convert<uint8_t, float>({1.2f, 0.5f, -0.1f, 1.0f}, {kChannelFormatFloat, 4}, {kChannelFormatColor, 4}, 4, 1)),
              (std::vector<uint8_t>{255, 128, 0, 255}));
    const std::vector<uint8_t> bytes =
        Convert<uint8_t, float>({-1.0f, 1.0f, 2.0f, -3.0f}, {kChannelFormatFloat, 4}, {kChannelFormatByte, 4}, 4, 1);
    // Signed bytes scale by 127 on both sides, so -1 gives -127 and values beyond the range, such
    // as -3, stop there too; -128 is not produced.
    EXPECT_EQ(int8_t(bytes[0]), -127);
    EXPECT_EQ(int8_t(bytes[1]), 127);
    EXPECT_EQ(int8_t(bytes[2]), 127);
    EXPECT_EQ(int8_t(bytes[3]), -127);
    // Half to float, exactly.
    const std::vector<float> halves = Convert<float, uint16_t>({0x3C00, 0x8000, 0x7C00, 0x0001},
                                                               {kChannelFormatFloat16, 4}, {kChannelFormatFloat, 4}, 4, 1);
    EXPECT_EQ(halves[0], 1.0f);
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_TRUE(halves[1] == 0.0f && std::signbit(halves[1]));
    EXPECT_EQ(halves[2], std::numeric_limits<float>::infinity());
    // 0x0001 is the smallest subnormal half, 2^-24, which a float holds exactly.
    EXPECT_EQ(halves[3], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    // Fewer or more components: the copy keeps the common ones, zero after.
    EXPECT_EQ((Convert<float, float>({1, 2, 3}, {kChannelFormatFloat, 3}, {kChannelFormatFloat, 2}, 2, 1)),
              (std::vector<float>{1, 2}));
    EXPECT_EQ((Convert<float, float>({1, 2, 3}, {kChannelFormatFloat, 3}, {kChannelFormatFloat, 4}, 4, 1)),
              (std::vector<float>{1, 2, 3, 0}));
    // 255 / 255 gives 1, and the third component, absent from the source, is filled with 0.
    EXPECT_EQ((Convert<float, uint8_t>({255, 0}, {kChannelFormatColor, 2}, {kChannelFormatFloat, 3}, 3, 1)),
              (std::vector<float>{1, 0, 0}));
}

TEST(VertexDataConversion, UnsupportedPairsLogAndLeaveTheDestination)
{
    ScopedLogCapture log;
    const std::vector<uint16_t> out =
        Convert<uint16_t, float>({1.0f, 2.0f}, {kChannelFormatFloat, 2}, {kChannelFormatFloat16, 2}, 2, 1);
    EXPECT_EQ(log.Count("Unsupported conversion of vertex formats"), 1u);
    // The destination still holds the fill value that Convert put there, so nothing was written.
    EXPECT_EQ(out, (std::vector<uint16_t>{0x55, 0x55}));
}

TEST(VertexDataConversion, DefaultFillIsZeroExceptOpaqueWhiteColours)
{
    VertexData vd;
    vd.Resize(2, kChannelMaskVertex | kChannelMaskColor, 0, kOneStream, kDefaultChannelFormats);
    // Overwrites the zeros left by Resize; otherwise a fill that did nothing would look right for
    // the position.
    std::memset(vd.GetDataPtr(), 0x11, vd.GetDataSize());
    // Starts at vertex 1 and covers one vertex. With a stride of 16 that is bytes 16 to 31, its
    // colour in the last four.
    vd.FillDefault(1, 1, kChannelMaskVertex | kChannelMaskColor);
    const uint8_t* second = vd.GetDataPtr() + 16;
    EXPECT_EQ(ReadFloat(second), 0.0f);
    EXPECT_EQ(second[12], 0xFF);
    EXPECT_EQ(second[15], 0xFF);
    EXPECT_EQ(vd.GetDataPtr()[0], 0x11) << "the first vertex is untouched";
}

TEST(VertexDataConversion, ByteSwapTurnsFloatsAndHalvesOnly)
{
    ChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // Two halves take 4 bytes, so the vertex is 12 + 4 + 4 = 20 bytes long.
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexData vd;
    vd.Resize(1, kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, 0, kOneStream, formats);
    uint8_t* p = vd.GetDataPtr();
    const uint8_t before[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    std::memcpy(p, before, 20);
    vd.SwapEndianness();
    // The three position floats are reversed in groups of four and the two halves in pairs. Colour
    // bytes 13 to 16 have no byte order and stay as they are.
    const uint8_t after[20] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15, 16, 18, 17, 20, 19};
    EXPECT_EQ(std::memcmp(p, after, 20), 0);
}

TEST(VertexDataStoredForm, OldTablesAndBadCountsAreRead)
{
    struct Case
    {
        const char* what;
        std::vector<ChannelInfo> table;
        uint32_t mask;
        // The mask after reading, in the current channel numbering. Bit 5 of the stored mask is
        // the tangent in the old numbering.
        uint32_t expectedMask;
        bool logs;
    };
    // Each entry is stream, offset, format and dimension. The colour is stored here with dimension
    // 1 and must be read back as 4.
    const std::vector<ChannelInfo> six = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 12, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 16, 0, 4}};
    const Case cases[] = {
        {"six channels", six, 0x25, kChannelMaskVertex | kChannelMaskColor | kChannelMaskTangent, false},
        {"no table", {}, 0x21, kChannelMaskVertex | kChannelMaskTangent, false},
        {"seven channels", std::vector<ChannelInfo>(7, ChannelInfo{0, 0, 0, 0}), 0x1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32_t mask = c.mask, count = 2;
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        channels.assign(c.table.data(), c.table.data() + c.table.size());
        ScopedLogCapture log;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter sink(data);
            BinaryWriteTransfer w(0, &sink);
            // The fields are written in the order in which VertexData reads them: mask, vertex
            // count, channel table, byte count, bytes.
            w.Transfer(mask, "m_CurrentChannels");
            w.Transfer(count, "m_VertexCount");
            w.Transfer(channels, "m_Channels");
            // The byte count the layout needs, then the bytes.
            uint32_t size = 0;
            // Two vertices of 32 bytes make 64, and without colour 2 * 28 = 56. The count has to
            // match the layout exactly or the data is refused. With seven channels no channel
            // remains and it stays 0.
            if (c.expectedMask == (kChannelMaskVertex | kChannelMaskColor | kChannelMaskTangent))
                size = 2 * (12 + 4 + 16);
            else if (c.expectedMask == (kChannelMaskVertex | kChannelMaskTangent))
                size = 2 * (12 + 16);
            w.TransferTypelessData(size, "m_DataSize");
            std::vector<uint8_t> bytes(size, 0x3F);
            w.TransferTypelessDataBytes(size, bytes.data());
            w.CompleteWriting();
        }
        VertexData vd;
        MemoryCacheReader source(data);
        BinaryReadTransfer r(0, kMemTempAlloc);
        r.GetReader().Init(&source, 0, data.size());
        vd.Transfer(r);
        EXPECT_EQ(vd.GetChannelMask(), c.expectedMask);
        EXPECT_EQ(log.Count("Unknown shader channel count"), c.logs ? 1u : 0u);
        if (c.table.size() == 6)
        {
            EXPECT_EQ(vd.GetChannel(kShaderChannelColor).dimension, 4) << "old colours were one packed word";
            EXPECT_EQ(vd.GetChannel(kShaderChannelTangent).dimension, 4);
        }
        // Holds for seven channels as well: that table is logged and leaves no channels, but the
        // read does not count as failed.
        EXPECT_TRUE(vd.LastReadWasValid());
    }
}

// The stored byte count, the stream numbers and the stride are checked
// against the layout; anything else leaves the data empty and reports it.
TEST(VertexDataStoredForm, InconsistentStoredLayoutsAreRefused)
{
    struct Case
    {
        const char* what;
        ChannelInfo vertex;
        uint32_t size;
    };
    // Two vertices of three floats need 24 bytes, so 1000 and 8 both disagree. In the stride case
    // 200 floats are 800 bytes, too large for 8 bits, while the size of 2 * 800 fits the layout,
    // so only the stride can be the cause.
    const Case cases[] = {
        {"byte count larger than the layout", {0, 0, 0, 3}, 1000},
        {"byte count smaller than the layout", {0, 0, 0, 3}, 8},
        {"stream number outside the table", {9, 0, 0, 3}, 24},
        {"stride past 8 bits", {0, 0, 0, 200}, 1600},
        {"unknown format", {0, 0, 7, 3}, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        {
            MemoryCacheWriter sink(data);
            BinaryWriteTransfer w(0, &sink);
            uint32_t mask = 1, count = 2;
            // A full table of eight, so the channel count cannot be the reason for the refusal.
            dynamic_array<ChannelInfo> channels(8, ChannelInfo{0, 0, 0, 0}, kMemTempAlloc);
            channels[0] = c.vertex;
            w.Transfer(mask, "m_CurrentChannels");
            w.Transfer(count, "m_VertexCount");
            w.Transfer(channels, "m_Channels");
            uint32_t size = c.size;
            w.TransferTypelessData(size, "m_DataSize");
            std::vector<uint8_t> bytes(size, 1);
            w.TransferTypelessDataBytes(size, bytes.data());
            w.CompleteWriting();
        }
        VertexData vd;
        MemoryCacheReader source(data);
        BinaryReadTransfer r(0, kMemTempAlloc);
        r.GetReader().Init(&source, 0, data.size());
        vd.Transfer(r);
        EXPECT_FALSE(vd.LastReadWasValid());
        // No part of the stored header survives: vertex count and mask are reset together with the
        // data.
        EXPECT_EQ(vd.GetVertexCount(), 0u);
        EXPECT_EQ(vd.GetChannelMask(), 0u);
        EXPECT_EQ(vd.GetDataPtr(), nullptr);
        // Ending at the right position matters to whatever follows in the same stream, which would
        // otherwise be read from the wrong place.
        EXPECT_EQ(r.GetReader().GetPosition(), data.size()) << "the stored bytes are skipped, not read";
    }
}

TEST(VertexDataStoredForm, WrittenFormAlwaysHoldsEightChannels)
{
    VertexData vd;
    vd.Resize(1, kChannelMaskVertex, 0, kOneStream, kDefaultChannelFormats);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    vd.Transfer(w);
    w.CompleteWriting();
    int32_t count;
    // Skips the 4-byte mask and the 4-byte vertex count to reach the length of the channel table.
    std::memcpy(&count, data.data() + 8, 4);
    EXPECT_EQ(count, 8);
    // Mask and vertex count take 8 bytes, the table length 4, eight entries of 4 bytes 32, the
    // byte count 4, and the one position 12: 60 in all.
    EXPECT_EQ(data.size(), 8u + 4 + 32 + 4 + 12);
}
} // namespace
