#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "tests/objects/ObjectTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// The cacher reads through the mounted file systems, so a memory file works
// like one on disk; blocks are read ahead on the asynchronous read thread.
TEST(FileCacherRead, ReadsMemoryFilesBlockByBlockWithReadAhead)
{
    GetFileSystem().MountMemoryFileSystem();
    std::vector<uint8_t> bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/cached.bin"));
    FileCacherRead reader("mem:/cached.bin", 7168);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(10000u, reader.GetDataLength());
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    reader.LockCacheBlock(0, &begin, &end);
    ASSERT_EQ(7168, end - begin);
    EXPECT_EQ(0, std::memcmp(begin, bytes.data(), 7168));
    EXPECT_EQ(2, reader.GetRequestCount()); // block 1 is on its way
    reader.UnlockCacheBlock(0);
    reader.LockCacheBlock(1, &begin, &end);
    ASSERT_EQ(2832, end - begin);
    EXPECT_EQ(0, std::memcmp(begin, bytes.data() + 7168, 2832));
    EXPECT_EQ(2, reader.GetRequestCount());
    reader.UnlockCacheBlock(1);
    reader.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);

    uint8_t direct[100];
    EXPECT_TRUE(reader.DirectRead(direct, 9000, sizeof(direct)));
    EXPECT_EQ(0, std::memcmp(direct, bytes.data() + 9000, sizeof(direct)));
    objects_test::LogCapture log;
    EXPECT_FALSE(reader.DirectRead(direct, 9950, sizeof(direct)));
    EXPECT_EQ("m_FileSize - position < size", log.Single().message);
    EXPECT_EQ(0, direct[0]);

    FileCacherRead missing("mem:/none.bin", 7168);
    EXPECT_FALSE(missing.IsOpen());
    missing.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, end);
}

// A read nested in another (a script asset read while a component is) locks
// the block the outer read holds; the outer's window must survive the inner
// read moving on through the file.
TEST(FileCacherRead, NestedLocksOfOneBlockKeepItUntilTheLastUnlock)
{
    GetFileSystem().MountMemoryFileSystem();
    std::vector<uint8_t> bytes(3 * 7168);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + i / 7168);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/nested.bin"));
    FileCacherRead reader("mem:/nested.bin", 7168);
    uint8_t* outer = nullptr;
    uint8_t* outerEnd = nullptr;
    reader.LockCacheBlock(0, &outer, &outerEnd);
    ASSERT_EQ(7168, outerEnd - outer);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    reader.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(outer, begin);
    reader.UnlockCacheBlock(0);
    for (int32_t block : {1, 2})
    {
        reader.LockCacheBlock(block, &begin, &end);
        ASSERT_EQ(7168, end - begin);
        EXPECT_NE(outer, begin) << "block " << block << " was read into the outer read's window";
        EXPECT_EQ(0, std::memcmp(begin, bytes.data() + 7168 * block, 7168));
        reader.UnlockCacheBlock(block);
    }
    EXPECT_EQ(0, std::memcmp(outer, bytes.data(), 7168));
    reader.UnlockCacheBlock(0);
}

namespace
{
// Reads under "gated:/" at the gated offset wait, off the calling thread,
// until the gate opens.
class GatedReads : public MemoryFileSystem
{
public:
    explicit GatedReads(uint64_t gated) : MemoryFileSystem("gated:/", kMemFile), m_Gated(gated) {}
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        if (offset == m_Gated && std::this_thread::get_id() != m_Caller)
        {
            entered = true;
            while (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return MemoryFileSystem::ReadAt(entry, offset, size, buffer, count);
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};

private:
    uint64_t m_Gated;
    std::thread::id m_Caller = std::this_thread::get_id();
};
} // namespace

// With the outer read's block locked and the read ahead still running, a
// nested read of a far block must wait for the read-ahead slot, never read
// into the one the outer read holds.
TEST(FileCacherRead, ANestedReadWaitsForTheReadAheadRatherThanTakeALockedSlot)
{
    GatedReads gated(7168);
    GetFileSystem().Mount(&gated);
    std::vector<uint8_t> bytes(40 * 7168);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 11 + i / 7168);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "gated:/far.bin"));
    {
        FileCacherRead reader("gated:/far.bin", 7168);
        uint8_t* outer = nullptr;
        uint8_t* outerEnd = nullptr;
        reader.LockCacheBlock(0, &outer, &outerEnd); // block 1 on is read ahead
        ASSERT_EQ(7168, outerEnd - outer);
        for (int i = 0; i < 5000 && !gated.entered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(gated.entered);
        std::thread opener(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                gated.open = true;
            });
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(30, &begin, &end);
        opener.join();
        ASSERT_EQ(7168, end - begin);
        EXPECT_EQ(0, std::memcmp(begin, bytes.data() + 30 * 7168, 7168));
        EXPECT_EQ(0, std::memcmp(outer, bytes.data(), 7168)) << "the nested read overwrote the outer read's block";
        reader.UnlockCacheBlock(30);
        reader.UnlockCacheBlock(0);
    }
    GetFileSystem().Unmount(&gated);
}
