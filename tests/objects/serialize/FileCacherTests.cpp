#include "Runtime/core/files/FileSystem.h"
#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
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
