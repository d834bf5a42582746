/*
 * Exercises the block-based stream readers and writers and the transfer classes built on them,
 * mostly by writing values to memory and reading them back. Data goes from a Transfer template
 * through BinaryWriteTransfer into a cache writer, then from a cache reader through
 * BinaryReadTransfer or SwappedReadTransfer into a fresh object. A writer needs CompleteWriting
 * before its output is looked at; a reader needs Init with a source and a range, and its End
 * returns the position reached. The remaining tests feed in short ranges, bad counts and resource
 * image offsets, and check both the values and the log message.
 */
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using objects_test::LogCapture;

namespace
{
dynamic_array<uint8_t> Bytes(std::initializer_list<int> values)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Mixes a single byte, a 4-byte number, two variable-length fields and a vector, so that later
// fields start at offsets which depend on the alignment of earlier ones.
struct Sample
{
    uint8_t small = 0;
    int32_t number = 0;
    EngineString text;
    std::vector<uint16_t> shorts;
    Vector3f position{0, 0, 0};
    // The same template is used for writing and reading, so the order of these calls is the stored
    // layout. Moving a line changes the bytes that the size check expects.
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(small, "small");
        t.Transfer(number, "number");
        t.Transfer(text, "text");
        t.Transfer(shorts, "shorts");
        t.Transfer(position, "position");
    }
};

// A small object's fields: value types of floats and a plain value.
struct Record
{
    // The members have no default values, which is why the tests create a Record with braces: an
    // aggregate list for writing, empty braces for a zeroed target.
    Vector3f position;
    Quaternionf rotation;
    int32_t tag;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(position, "position");
        t.Transfer(rotation, "rotation");
        t.Transfer(tag, "tag");
    }
};

// Takes a non-const reference because Transfer is one non-const template shared with reading. The
// swap flag is set before the first field so that it applies to the whole value.
template <class T> dynamic_array<uint8_t> WriteValue(T& value, bool swap = false)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    MemoryCacheWriter sink(out);
    BinaryWriteTransfer t(0, &sink);
    t.SetSwapOutput(swap);
    t.Transfer(value, "v");
    // Has to come before the return: only then does out hold its final contents and length.
    t.CompleteWriting();
    return out;
}
} // namespace

TEST(BlockStream, ValueAcrossBlockBoundaryAndBulkReadMatchBytewise)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<uint8_t>(i * 7));
    MemoryCacheReader source(data);
    BlockStreamReader reader;
    reader.Init(&source, 0, data.size());
    // The blocks are 256 bytes, so a 4-byte read at 254 takes two bytes from each side of the
    // boundary. By the i * 7 pattern these are F2 F9 from the first block and 00 07 from the
    // second.
    reader.SetPosition(254);
    uint32_t v;
    reader.ReadValue(v);
    uint32_t expected;
    std::memcpy(&expected, data.data() + 254, 4);
    EXPECT_EQ(expected, v);

    // 768 bytes from position 100 run to 868: 156 bytes to finish the first block, two whole
    // blocks, and 100 bytes of a fourth. One call thus covers a partial head, full blocks and a
    // partial tail.
    std::vector<uint8_t> bulk(3 * 256);
    reader.SetPosition(100);
    reader.Read(bulk.data(), bulk.size());
    EXPECT_EQ(0, std::memcmp(bulk.data(), data.data() + 100, bulk.size()));
    EXPECT_EQ(100u + bulk.size(), reader.End());
}

// Records read one after another hand the locked block on: each must read
// its own bytes wherever it starts, in the held block, past its end, across
// a boundary, or back before it.
TEST(BlockStream, RecordsReadThroughAHeldBlockMatchWhereverTheyStart)
{
    constexpr size_t kRecordBytes = 32; // 12 + 16 + 4
    std::vector<Record> records;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer t(0, &sink);
        for (int i = 0; i < 40; ++i)
        {
            Record r{Vector3f(float(i), i + 0.5f, -float(i)), Quaternionf(i * 0.25f, 1.0f, 2.0f, float(-i)), i * 3};
            t.Transfer(r, "r");
            records.push_back(r);
        }
        // Completed inside the scope, so that data has its final size of 40 * 32 = 1280 bytes when
        // it is checked below.
        t.CompleteWriting();
    }
    ASSERT_EQ(data.size(), records.size() * kRecordBytes);
    // With a 3-byte lead every eighth record crosses a 256-byte block.
    // Blocks apart in memory, as a file's are: a reader that strays out of
    // its block reads some other memory, not the neighbouring bytes.
    std::vector<std::vector<uint8_t>> storage;
    dynamic_array<uint8_t*> blocks(kMemTempAlloc);
    // The 3-byte lead makes 1283 bytes, which take six blocks with 3 bytes in the last. Record 7
    // starts at 3 + 7 * 32 = 227 and ends at 259, across the first boundary.
    const size_t length = 3 + data.size();
    for (size_t at = 0; at < length; at += 256)
    {
        // Each block gets 64 extra bytes of 0xEE behind its 256. A read that runs on past a
        // block's end picks up this filler and fails the comparison instead of finding plausible
        // data.
        storage.emplace_back(256 + 64, uint8_t(0xEE));
        for (size_t k = at; k < std::min(length, at + 256); ++k)
            storage.back()[k - at] = k < 3 ? uint8_t(0xEE) : data[k - 3];
    }
    // These are bare pointers into storage, so storage must stay alive and unchanged while the
    // source is read.
    for (std::vector<uint8_t>& block : storage)
        blocks.push_back(block.data());
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(length), 256);
    // Lives outside the loop: every End hands its block over to it and the next Init can take it
    // up again, although each record has a reader of its own.
    BlockStreamReader::HeldBlock held;
    std::vector<size_t> order;
    for (size_t i = 0; i < records.size(); ++i)
        order.push_back(i);
    order.insert(order.end(), {2, 39, 7, 8, 0}); // back, far on, back across a boundary
    for (size_t i : order)
    {
        const uint64_t start = 3 + i * kRecordBytes;
        BinaryReadTransfer t(0, kMemTempAlloc);
        // The range is exactly one record, so reading even one byte too many would show in
        // IsOutOfBounds.
        t.GetReader().Init(&source, start, kRecordBytes, &held);
        Record back{};
        t.Transfer(back, "r");
        EXPECT_FALSE(t.GetReader().IsOutOfBounds()) << i;
        EXPECT_EQ(start + kRecordBytes, t.GetReader().End(&held)) << i;
        EXPECT_EQ(back.position, records[i].position) << i;
        EXPECT_EQ(back.rotation, records[i].rotation) << i;
        EXPECT_EQ(back.tag, records[i].tag) << i;
    }
    // The last End left its block here and no reader follows to take it over, so the lock has to
    // be given back by hand.
    held.Release();

    // A record cut short keeps the out-of-bounds verdict at its end.
    LogCapture log;
    BinaryReadTransfer t(0, kMemTempAlloc);
    // The range holds 24 of the 32 bytes: the 12 of position and 12 of the 16 that rotation needs.
    // Position must therefore still be right, while rotation runs over the end.
    t.GetReader().Init(&source, 3, kRecordBytes - 8);
    Record cut{};
    t.Transfer(cut, "r");
    EXPECT_TRUE(t.GetReader().IsOutOfBounds());
    EXPECT_EQ(cut.position, records[0].position);
    t.GetReader().End();
}

TEST(BlockStream, ReadPastTheRangeLogsOnceAndGivesZeros)
{
    dynamic_array<uint8_t> data = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    MemoryCacheReader source(data);
    LogCapture log;
    BlockStreamReader reader;
    // The range ends at 6 although the array has 8 bytes. Value a takes bytes 0 to 3; b would need
    // 4 to 7 and crosses the end, so it must come back as zero and not as the bytes that are
    // there.
    reader.Init(&source, 0, 6);
    uint32_t a, b, c;
    reader.ReadValue(a);
    reader.ReadValue(b); // crosses the end position
    reader.ReadValue(c);
    EXPECT_EQ(0u, b);
    EXPECT_EQ(0u, c);
    // Both b and c fail, but the message may appear only once: later reads past the end stay
    // silent.
    EXPECT_EQ(
        1u, log.Count(
                "The file 'MemoryStream' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]"));
    EXPECT_TRUE(reader.IsOutOfBounds());
}

TEST(BinaryTransfer, LayoutAlignmentAndRoundTripInBothByteOrders)
{
    Sample s;
    s.small = 9;
    s.number = -5;
    s.text = "hello";
    s.shorts = {1, 2, 3};
    s.position = Vector3f(1, 2, 3);
    // Alignment goes by the position in the stream. The two numbers end at 5, the string's count
    // and characters at 14, padded to 16; the shorts end at 26, padded to 28; the vector brings it
    // to 40.
    dynamic_array<uint8_t> bytes = WriteValue(s);
    // 1 + 4, string 4 + 5 + align, shorts 4 + 6 + align, 12
    EXPECT_EQ(40u, bytes.size()); // 1 + 4, string 4 + 5 + 3, shorts 4 + 6 + 2, 12

    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> data = WriteValue(s, swap);
        MemoryCacheReader source(data);
        Sample back;
        if (swap)
        {
            SwappedReadTransfer t(0, kMemTempAlloc);
            t.GetReader().Init(&source, 0, data.size());
            t.Transfer(back, "v");
            // End must equal the full size, which shows that the reader skipped the same padding
            // as the writer put in.
            EXPECT_EQ(data.size(), t.GetReader().End());
        }
        else
        {
            BinaryReadTransfer t(0, kMemTempAlloc);
            t.GetReader().Init(&source, 0, data.size());
            t.Transfer(back, "v");
            EXPECT_EQ(data.size(), t.GetReader().End());
        }
        EXPECT_EQ(9, back.small);
        EXPECT_EQ(-5, back.number);
        EXPECT_EQ("hello", std::string(back.text.c_str()));
        EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), back.shorts);
        EXPECT_EQ(3.0f, back.position.z);
    }
}

TEST(BinaryTransfer, SwappedReadsReverseEveryWidth)
{
    // A big-endian 5 in four bytes, then a big-endian 7 in eight. The 64-bit value must be
    // reversed as a whole: swapping its two halves separately would leave the 7 in the upper half.
    dynamic_array<uint8_t> data = Bytes({0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 7});
    MemoryCacheReader source(data);
    SwappedReadTransfer t(0, kMemTempAlloc);
    t.GetReader().Init(&source, 0, data.size());
    int32_t a = 0;
    int64_t b = 0;
    t.Transfer(a, "a");
    t.Transfer(b, "b");
    EXPECT_EQ(5, a);
    EXPECT_EQ(7, b);
}

TEST(BinaryTransfer, HostileCountsAreRefusedWithTheCorruptionMessage)
{
    struct Case
    {
        int32_t count;
    };
    // After the 4-byte count, 12 bytes remain, room for three ints. The cases are a negative
    // count, one whose byte size does not fit in 32 bits, and a harmless-looking 100 that would
    // need 400 bytes.
    for (Case c : {Case{-1}, Case{0x7FFFFFFF}, Case{100}})
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_initialized(16);
        std::memcpy(data.data(), &c.count, 4);
        MemoryCacheReader source(data);
        LogCapture log;
        BinaryReadTransfer t(0, kMemTempAlloc);
        t.GetReader().Init(&source, 0, data.size());
        std::vector<int32_t> ints;
        t.Transfer(ints, "ints");
        // The vector must stay empty: a refused count is not cut down to the elements that would
        // fit.
        EXPECT_TRUE(ints.empty()) << c.count;
        EXPECT_EQ(
            1u,
            log.Count(
                "The file 'MemoryStream' is corrupted! Remove it and launch velto again!\n[Array size out of bounds!]"))
            << c.count;
    }
}

TEST(BinaryTransfer, PPtrWithoutFileFlagIsTheInstanceIDAndEmptyStringIsFourZeros)
{
    PPtr<Object> p = PPtr<Object>::FromInstanceID(-12);
    dynamic_array<uint8_t> bytes = WriteValue(p);
    // -12 is 0xFFFFFFF4, stored low byte first, followed by eight zero bytes, so the reference
    // takes 12 bytes in all.
    dynamic_array<uint8_t> expected = Bytes({0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(expected.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), bytes.data(), bytes.size()));
    EngineString empty;
    // Just the count of 0: there is no terminator, and position 4 needs no padding.
    EXPECT_EQ(4u, WriteValue(empty).size());
}

TEST(CacheWriters, ArrayWriterTrimsAndBlockWriterReadsBack)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    {
        MemoryCacheWriter sink(array);
        BlockStreamWriter w;
        w.Init(&sink);
        for (int i = 0; i < 300; ++i)
            w.WriteValue(static_cast<uint8_t>(i));
        w.CompleteWriting();
    }
    // 300 bytes reach into a second 256-byte block, yet the array must end at the bytes written
    // and not at the block's end.
    EXPECT_EQ(300u, array.size());

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    BlockStreamWriter w;
    w.Init(&blocks);
    for (int i = 0; i < 512; ++i)
        w.WriteValue(static_cast<uint8_t>(i * 3));
    w.CompleteWriting();
    // 512 bytes fill two blocks exactly and still a third is there, so the number of blocks does
    // not tell the length. That is why the reader below is given 512 explicitly.
    EXPECT_EQ(3u, blocks.GetBlocks().size());
    MemoryCacherReadBlocks reader(blocks.GetBlocks(), 512, 256);
    std::vector<uint8_t> back(512);
    reader.DirectRead(back.data(), 0, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(static_cast<uint8_t>(i * 3), back[i]);

    MemoryCacheReader small(array);
    uint8_t* b;
    uint8_t* e;
    // Block 1 begins at 256, so of the 300 bytes it has 300 - 256 = 44. The end pointer must mark
    // the real data, not a full block.
    small.LockCacheBlock(1, &b, &e);
    EXPECT_EQ(44, e - b);
    small.UnlockCacheBlock(1);
}

// An array whose elements live in a resource image: the stream holds the
// element count and the image offset instead.
TEST(BinaryTransfer, ArraysFromResourceImagesAreBoundedAndAMissingImageIsReported)
{
    objects_test::EnsureObjectModel();
    float floats[16];
    for (int i = 0; i < 16; ++i)
        floats[i] = float(i) + 0.5f;
    // A writable array and not a pointer to a literal, because mkstemp replaces the X characters
    // in place. The images and the final remove then use the resulting name.
    char pattern[] = "/tmp/velto_resimage_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(sizeof(floats)), write(fd, floats, sizeof(floats)));
    close(fd);
    ResourceImage image(pattern, false);
    // With true the image knows its path but has no contents to give, which the last case below
    // needs.
    ResourceImage pathOnly(pattern, true);
    ASSERT_EQ(sizeof(floats), image.GetSize());
    // count is in elements and offset in bytes from the start of the image. The offsets of the
    // successful cases are multiples of 4, as the comparison divides by 4 to find the first float.
    struct Case
    {
        const char* what;
        ResourceImage* image;
        uint32_t count, offset;
        size_t expectedCount;
        const char* message;
    };
    // The image has 16 * 4 = 64 bytes. Two floats at 56 end exactly at 64 and are allowed; at 60
    // they would end at 68, and the whole array is refused instead of giving the one float that
    // fits.
    const Case cases[] = {
        {"in range", &image, 4, 8, 4, nullptr},
        {"to the end", &image, 2, 56, 2, nullptr},
        {"past the end", &image, 2, 60, 0, "[Resource image range out of bounds!]"},
        {"huge offset", &image, 1, 0xFFFFFFF0u, 0, "[Resource image range out of bounds!]"},
        {"image not read", &pathOnly, 4, 0, 0, "Resource image for 'MemoryStream' couldn't be loaded!"},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_uninitialized(8);
        std::memcpy(data.data(), &c.count, 4);
        std::memcpy(data.data() + 4, &c.offset, 4);
        MemoryCacheReader source(data);
        BinaryReadTransfer t(0, kMemTempAlloc);
        // The image goes into slot 2, and the call after Init selects that same slot for the next
        // array.
        t.GetReader().m_ResourceImages[2] = c.image;
        t.GetReader().Init(&source, 0, data.size());
        t.GetReader().SetActiveResourceImage(2);
        dynamic_array<float> values(kMemTempAlloc);
        // Starts with three elements of -1, so a failed read must actively empty the array and a
        // good one must replace both its size and its contents.
        values.resize_initialized(3, -1.0f);
        LogCapture log;
        t.Transfer(values, "values");
        // Count and offset are consumed even when the image range is refused, so a field after
        // this one would still be read from the right place.
        EXPECT_EQ(8u, t.GetReader().End()) << c.what;
        ASSERT_EQ(c.expectedCount, values.size()) << c.what;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(floats[c.offset / 4 + i], values[i]) << c.what;
        if (c.message)
            EXPECT_EQ(1u, log.Count(c.message)) << c.what;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.what;
        // One use only: the next array comes from the stream again.
        EXPECT_FALSE(t.GetReader().HasActiveResourceImage()) << c.what;
    }
    {
        // A lookup with no image selected.
        dynamic_array<uint8_t> data(kMemTempAlloc);
        data.resize_initialized(8, 0);
        MemoryCacheReader source(data);
        BlockStreamReader reader;
        reader.Init(&source, 0, data.size());
        LogCapture log;
        // With no image selected the lookup returns null and reports the same message as an image
        // that was not read.
        EXPECT_EQ(nullptr, reader.GetResourceImageData(0, 4));
        EXPECT_EQ(1u, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
        reader.End();
    }
    std::remove(pattern);
}
