// Large payloads: a bulk read of many blocks goes to the source in one
// request, and a local file's large direct reads copy from a mapping of the
// file. Both must give the bytes the block-by-block path gives, leave the
// cursor where that path does, and fail as cleanly on a short file.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/objects/serialize/BlockStream.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestClasses.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using objects_test::LogCapture;
using serialize_test::TestAllFields;

namespace
{
constexpr uint64_t kMapped = FileCacherRead::kMappedReadMinSize;
constexpr uint64_t kBlock = kSerializedFileCacheBlockSize;

class LargeReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        GetFileSystem().MountMemoryFileSystem();
        char pattern[] = "/tmp/velto_largeread_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_Dir + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    std::string PathOf(const char* name) const { return m_Dir + "/" + name; }
    static std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
        return bytes;
    }
    std::string m_Dir;
};

// Both a disk file (mapped) and a memory file (read through its handler),
// for reads below, at and above the mapping threshold, at odd positions and
// into destinations at every offset from a cache line that the copy's
// head, lines and tail split differently, up to the file's last byte.
TEST_F(LargeReadTest, DirectReadsGiveTheFilesBytesAtEveryOffsetAndAlignment)
{
    const std::vector<uint8_t> bytes = Pattern(5 * kMapped + 77);
    const std::string disk = PathOf("direct.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), disk.c_str()));
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/direct.bin"));
    struct Case
    {
        uint64_t position;
        uint64_t size;
    };
    const uint64_t n = bytes.size();
    const Case cases[] = {
        {0, kMapped - 1},       {0, kMapped},
        {1, kMapped + 1},       {kBlock - 3, 3 * kMapped + 5},
        {n - kMapped, kMapped}, {n - 2 * kMapped - 63, 2 * kMapped + 63},
        {17, n - 17},           {0, n},
    };
    for (const char* path : {disk.c_str(), "mem:/direct.bin"})
    {
        FileCacherRead reader(path, kBlock);
        ASSERT_TRUE(reader.IsOpen()) << path;
        std::vector<uint8_t> storage(n + 192);
        // A line-aligned base, with room for a guard byte before it.
        uint8_t* const line = storage.data() + 64 + ((64 - (reinterpret_cast<uintptr_t>(storage.data()) & 63)) & 63);
        for (const Case& c : cases)
            for (size_t misalign : {0, 1, 8, 15, 16, 40, 63})
            {
                std::memset(storage.data(), 0xCD, storage.size());
                uint8_t* const out = line + misalign;
                ASSERT_TRUE(reader.DirectRead(out, c.position, c.size))
                    << path << " at " << c.position << " size " << c.size;
                EXPECT_EQ(0, std::memcmp(out, bytes.data() + c.position, c.size))
                    << path << " at " << c.position << " size " << c.size << " misaligned by " << misalign;
                // Not a byte more, on either side.
                EXPECT_EQ(0xCD, out[c.size]) << path << " at " << c.position << " size " << c.size;
                EXPECT_EQ(0xCD, out[-1]) << path << " misaligned by " << misalign;
            }
        // Past the end: refused, the destination zeroed.
        LogCapture log;
        std::vector<uint8_t> past(kMapped, 0xCD);
        EXPECT_FALSE(reader.DirectRead(past.data(), n - kMapped + 1, kMapped)) << path;
        EXPECT_EQ(std::vector<uint8_t>(kMapped, 0), past) << path;
    }
}

// A file cut short after the reader opened it: a large read of bytes no
// longer there fails and zeroes its destination instead of faulting on a
// mapping past the file's end; bytes still there read as before.
TEST_F(LargeReadTest, AFileCutShortAfterOpeningFailsItsLargeReadsCleanly)
{
    const std::vector<uint8_t> bytes = Pattern(4 * kMapped);
    const std::string path = PathOf("cut.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    FileCacherRead reader(path, kBlock);
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(kMapped + 100)));
    LogCapture log;
    std::vector<uint8_t> out(2 * kMapped, 0xCD);
    EXPECT_FALSE(reader.DirectRead(out.data(), kMapped, 2 * kMapped));
    EXPECT_EQ(std::vector<uint8_t>(2 * kMapped, 0), out);
    EXPECT_FALSE(reader.DirectRead(out.data(), 2 * kMapped, kMapped));
    ASSERT_TRUE(reader.DirectRead(out.data(), 0, kMapped + 100));
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), kMapped + 100));
}

// A file cut short after a large read mapped it: touching a mapped page
// past the new end would fault the process. Instead the large read and the
// blocks there fail and read as zeros, bytes still in the file read as
// before, and the reader stops using the mapping.
TEST_F(LargeReadTest, AFileCutShortWhileMappedFailsItsReadsInsteadOfFaulting)
{
    const std::vector<uint8_t> bytes = Pattern(8 * kMapped);
    const std::string path = PathOf("cutmapped.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    const uint64_t kept = 2 * kMapped + 100;
    struct Case
    {
        const char* name;
        bool direct; // a large direct read; else a block window
        uint64_t position;
    };
    const Case cases[] = {
        {"large read past the new end", true, 5 * kMapped},
        {"large read across the new end", true, kMapped},
        {"block past the new end", false, 6 * kMapped},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
        FileCacherRead reader(path, kBlock);
        std::vector<uint8_t> out(kept, 0xCD);
        ASSERT_TRUE(reader.DirectRead(out.data(), 0, kMapped)) << c.name;
        ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(kept)));
        LogCapture log;
        if (c.direct)
        {
            std::vector<uint8_t> large(2 * kMapped, 0xCD);
            EXPECT_FALSE(reader.DirectRead(large.data(), c.position, 2 * kMapped)) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(2 * kMapped, 0), large) << c.name;
        }
        else
        {
            const int32_t block = static_cast<int32_t>(c.position / kBlock);
            uint8_t* begin = nullptr;
            uint8_t* end = nullptr;
            reader.LockCacheBlock(block, &begin, &end);
            ASSERT_NE(nullptr, begin) << c.name; // still mapped: a window
            EXPECT_EQ(0, begin[0]) << c.name;    // the missing page reads as zero
            reader.UnlockCacheBlock(block);
            reader.LockCacheBlock(block + 1, &begin, &end);
            EXPECT_EQ(nullptr, begin) << c.name; // read through the file now: no bytes there
        }
        // What the file still holds reads as it was, also in a block.
        ASSERT_TRUE(reader.DirectRead(out.data(), 0, kept)) << c.name;
        EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), kept)) << c.name;
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(1, &begin, &end);
        ASSERT_NE(nullptr, begin) << c.name;
        EXPECT_EQ(0, std::memcmp(begin, bytes.data() + kBlock, size_t(end - begin))) << c.name;
        reader.UnlockCacheBlock(1);
    }
}

// After a large read mapped the file, blocks are windows into the mapping
// and cost no read; a block locked in a slot before keeps its window and
// its lock count, and every window holds the file's bytes up to the last,
// short block.
TEST_F(LargeReadTest, BlocksOfAMappedFileAreWindowsOfItsBytes)
{
    const std::vector<uint8_t> bytes = Pattern(12 * kBlock + 300);
    const std::string path = PathOf("windows.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    FileCacherRead reader(path, kBlock);
    ASSERT_TRUE(reader.IsOpen());
    uint8_t* slotBegin = nullptr;
    uint8_t* slotEnd = nullptr;
    reader.LockCacheBlock(1, &slotBegin, &slotEnd);
    ASSERT_EQ(ptrdiff_t(kBlock), slotEnd - slotBegin);

    std::vector<uint8_t> large(kMapped);
    ASSERT_TRUE(reader.DirectRead(large.data(), 3 * kBlock + 1, kMapped));
    ASSERT_EQ(0, std::memcmp(large.data(), bytes.data() + 3 * kBlock + 1, kMapped));
    const int requests = reader.GetRequestCount();
    for (int32_t block = 0; block <= 12; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(block, &begin, &end);
        // Nested: the same window again.
        uint8_t* begin2 = nullptr;
        uint8_t* end2 = nullptr;
        reader.LockCacheBlock(block, &begin2, &end2);
        const uint64_t from = uint64_t(block) * kBlock;
        const uint64_t expected = std::min<uint64_t>(kBlock, bytes.size() - from);
        ASSERT_EQ(ptrdiff_t(expected), end - begin) << block;
        EXPECT_EQ(begin, begin2) << block;
        EXPECT_EQ(end, end2) << block;
        EXPECT_EQ(0, std::memcmp(begin, bytes.data() + from, expected)) << block;
        reader.UnlockCacheBlock(block);
        reader.UnlockCacheBlock(block);
    }
    EXPECT_EQ(requests, reader.GetRequestCount());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    reader.LockCacheBlock(13, &begin, &end);
    EXPECT_EQ(begin, end);
    // The slot's block, still locked from before the mapping: its window
    // is unchanged and still holds its bytes.
    EXPECT_EQ(0, std::memcmp(slotBegin, bytes.data() + kBlock, kBlock));
    reader.UnlockCacheBlock(1);
}

// A bulk read of at least four blocks goes to the source in one request,
// from any position in a block; the cursor then stands right after it, so
// the next value read is the one stored there. Smaller reads, a read up to
// the data's last byte and one past the reader's range behave as before.
// A range is asked whether it holds given bytes (a shared font's, for one):
// the mapped disk file, a memory file read through its handler and a memory
// stream answer yes for the file's own bytes only, a byte apart anywhere
// (first, middle, last) is no, and so is a range past the end or past the
// stream's own; the cursor passes the bytes on a yes and stays on a no.
TEST_F(LargeReadTest, ARangeHoldsTheFilesOwnBytesOnly)
{
    const std::vector<uint8_t> bytes = Pattern(5 * kMapped + 77);
    const std::string disk = PathOf("holds.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), disk.c_str()));
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/holds.bin"));
    dynamic_array<uint8_t> memory(kMemTempAlloc);
    memory.resize_uninitialized(bytes.size());
    std::memcpy(memory.data(), bytes.data(), bytes.size());
    MemoryCacheReader memoryReader(memory);
    FileCacherRead diskReader(disk, kBlock);
    FileCacherRead memoryFileReader("mem:/holds.bin", kBlock);
    const uint64_t n = bytes.size();
    struct Range
    {
        uint64_t position;
        uint64_t size;
    };
    const Range ranges[] = {{0, kMapped - 1}, {3, kMapped}, {kBlock - 3, 3 * kMapped + 5}, {17, n - 17}, {0, n}};
    for (CacheReaderBase* source :
         {static_cast<CacheReaderBase*>(&diskReader), static_cast<CacheReaderBase*>(&memoryFileReader),
          static_cast<CacheReaderBase*>(&memoryReader)})
    {
        const std::string name = source->GetPathName();
        for (const Range& r : ranges)
        {
            std::vector<uint8_t> expected(bytes.begin() + long(r.position), bytes.begin() + long(r.position + r.size));
            EXPECT_TRUE(source->HoldsBytes(expected.data(), r.position, r.size)) << name << " at " << r.position;
            for (const uint64_t apart : {uint64_t(0), r.size / 2, r.size - 1})
            {
                std::vector<uint8_t> other = expected;
                other[apart] = uint8_t(other[apart] ^ 0x10);
                EXPECT_FALSE(source->HoldsBytes(other.data(), r.position, r.size))
                    << name << " at " << r.position << " apart at " << apart;
            }
            BlockStreamReader reader;
            reader.Init(source, 0, r.position + r.size);
            reader.SetPosition(r.position);
            std::vector<uint8_t> other = expected;
            other.back() = uint8_t(other.back() ^ 1);
            EXPECT_FALSE(reader.SkipIfNextBytesAre(other.data(), r.size)) << name;
            EXPECT_EQ(r.position, reader.GetPosition()) << name;
            EXPECT_TRUE(reader.SkipIfNextBytesAre(expected.data(), r.size)) << name;
            EXPECT_EQ(r.position + r.size, reader.GetPosition()) << name;
            // The stream's range ends here, though the file goes on.
            reader.SetPosition(r.position + 1);
            EXPECT_FALSE(reader.SkipIfNextBytesAre(bytes.data() + r.position + 1, r.size)) << name;
            reader.End();
        }
        EXPECT_FALSE(source->HoldsBytes(bytes.data(), n - kMapped + 1, kMapped)) << name;
    }
    // Cut short while mapped: the missing pages read as zeros, and bytes
    // that are zeros there are not the file's either.
    const std::string cut = PathOf("holdscut.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), cut.c_str()));
    FileCacherRead cutReader(cut, kBlock);
    ASSERT_TRUE(cutReader.HoldsBytes(bytes.data(), 0, kMapped));
    const uint64_t kept = 2 * kMapped;
    ASSERT_EQ(0, truncate(cut.c_str(), static_cast<off_t>(kept)));
    std::vector<uint8_t> zeroed(bytes.begin(), bytes.begin() + long(4 * kMapped));
    std::fill(zeroed.begin() + long(kept), zeroed.end(), uint8_t(0));
    LogCapture log;
    EXPECT_FALSE(cutReader.HoldsBytes(zeroed.data(), 0, zeroed.size()));
}

TEST_F(LargeReadTest, ABulkReadOfManyBlocksGivesItsBytesAndTheCursorFollowsIt)
{
    const std::vector<uint8_t> bytes = Pattern(16 * kBlock + 40);
    const std::string path = PathOf("bulk.bin");
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
    dynamic_array<uint8_t> memory(kMemTempAlloc);
    memory.resize_uninitialized(bytes.size());
    std::memcpy(memory.data(), bytes.data(), bytes.size());
    MemoryCacheReader memoryReader(memory);
    FileCacherRead fileReader(path, kBlock);
    ASSERT_TRUE(fileReader.IsOpen());
    struct Source
    {
        const char* name;
        CacheReaderBase* reader;
        uint64_t block;
    };
    for (const Source& source :
         {Source{"memory", &memoryReader, kMemoryCacheBlockSize}, Source{"file", &fileReader, kBlock}})
    {
        const uint64_t b = source.block;
        for (uint64_t start : {uint64_t(0), uint64_t(5), b - 2})
            for (uint64_t size : {4 * b - 1, 4 * b, 4 * b + 1, 10 * b + 3})
            {
                BlockStreamReader reader;
                reader.Init(source.reader, 0, bytes.size());
                reader.SetPosition(start);
                std::vector<uint8_t> out(size, 0xCD);
                reader.Read(out.data(), size);
                EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + start, size))
                    << source.name << " from " << start << " size " << size;
                EXPECT_EQ(start + size, reader.GetPosition()) << source.name << " from " << start << " size " << size;
                uint32_t next = 0;
                reader.ReadValue(next);
                uint32_t expected;
                std::memcpy(&expected, bytes.data() + start + size, sizeof(expected));
                EXPECT_EQ(expected, next) << source.name << " from " << start << " size " << size;
                EXPECT_FALSE(reader.IsOutOfBounds()) << source.name;
                reader.End();
            }
        // Up to the last byte of the data, then past the reader's range.
        {
            BlockStreamReader reader;
            reader.Init(source.reader, 0, bytes.size());
            const uint64_t start = bytes.size() - 6 * b;
            reader.SetPosition(start);
            std::vector<uint8_t> out(6 * b);
            reader.Read(out.data(), out.size());
            EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + start, out.size())) << source.name;
            EXPECT_FALSE(reader.IsOutOfBounds()) << source.name;
            EXPECT_EQ(bytes.size(), reader.End()) << source.name;
        }
        {
            LogCapture log;
            BlockStreamReader reader;
            reader.Init(source.reader, 0, 8 * b);
            reader.SetPosition(3 * b);
            std::vector<uint8_t> out(6 * b, 0xCD);
            reader.Read(out.data(), out.size());
            EXPECT_EQ(std::vector<uint8_t>(out.size(), 0), out) << source.name;
            EXPECT_TRUE(reader.IsOutOfBounds()) << source.name;
            reader.End();
        }
    }
}

// Whole objects with arrays around both thresholds (and empty), in every
// stored layout, from a disk file: each reads back bit for bit. The object
// with the largest arrays is the file's last, so its data ends at the end of
// the file. A copy of the file cut inside that object is refused.
TEST_F(LargeReadTest, ObjectsWithLargeArraysReadBackInEveryLayout)
{
    const size_t floatCounts[] = {0,
                                  1,
                                  size_t(4 * kBlock / 4 - 1),
                                  size_t(4 * kBlock / 4),
                                  size_t(kMapped / 4 - 1),
                                  size_t(kMapped / 4),
                                  size_t(kMapped / 4 + 1),
                                  16384};
    std::vector<TestAllFields*> sources;
    for (size_t count : floatCounts)
    {
        TestAllFields* a = NewObject<TestAllFields>();
        for (size_t i = 0; i < count; ++i)
            a->floats.push_back(float(i) * 0.25f - 3.0f);
        for (size_t i = 0; i < count / 2; ++i)
            a->doubles.push_back(double(i) / 3.0);
        for (size_t i = 0; i < count * 4 + 3 * (count & 1); ++i)
            a->bytes.push_back(static_cast<uint8_t>(i * 13));
        for (size_t i = 0; i < count; ++i)
            a->shorts.push_back(static_cast<int16_t>(i * 7));
        sources.push_back(a);
    }
    auto image = [](Object& object)
    {
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        WriteObjectToBuffer(object, buffer, 0);
        return std::vector<uint8_t>(buffer.begin(), buffer.end());
    };
    struct Layout
    {
        const char* name;
        bool typeChecked;
        bool bigEndian;
    };
    const std::map<InstanceID, LocalObjectID> none;
    for (const Layout& layout : {Layout{"binary", false, false}, Layout{"type-checked", true, false},
                                 Layout{"type-checked swapped", true, true}})
    {
        SerializedFileWriterOptions options;
        options.typeTrees = layout.typeChecked;
        options.bigEndian = layout.bigEndian;
        SerializedFileWriter writer(options);
        for (size_t i = 0; i < sources.size(); ++i)
        {
            if (layout.typeChecked)
                serialize_test::AddWithForeignTree(writer, *sources[i], int64_t(i + 1), layout.bigEndian, none);
            else
                writer.AddObject(sources[i], int64_t(i + 1));
        }
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.Write(bytes)) << layout.name;
        const std::string path = PathOf("arrays.bin");
        const std::string cutPath = PathOf("arrays_cut.bin");
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path.c_str()));
        // Cut in the middle of the last object's float array.
        const size_t cut = bytes.size() - 16384 * 4;
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), cut, cutPath.c_str()));

        SerializedFile* file = new SerializedFile();
        ASSERT_EQ(0, file->Open(path, ResourceImageGroup(), kSerializedFileCacheBlockSize, 2, 0)) << layout.name;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            TestAllFields* back = NewObject<TestAllFields>();
            LogCapture log;
            bool withTree = false;
            EXPECT_TRUE(file->ReadObject(int64_t(i + 1), 0, false, nullptr, &withTree, *back))
                << layout.name << " floats " << floatCounts[i];
            EXPECT_EQ(layout.typeChecked, withTree) << layout.name;
            EXPECT_TRUE(log.Entries().empty()) << layout.name << " floats " << floatCounts[i];
            EXPECT_EQ(image(*sources[i]), image(*back)) << layout.name << " floats " << floatCounts[i];
            DestroySingleObject(back);
        }
        file->Release();

        // The cut file is refused whole, before any array is read.
        LogCapture log;
        SerializedFile* cutFile = new SerializedFile();
        EXPECT_NE(0, cutFile->Open(cutPath, ResourceImageGroup(), kSerializedFileCacheBlockSize, 2, 0)) << layout.name;
        cutFile->Release();
    }
    for (TestAllFields* a : sources)
        DestroySingleObject(a);
}
} // namespace
