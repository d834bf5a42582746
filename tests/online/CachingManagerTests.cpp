// The asset-bundle disk cache: its info files, entry names, the index, the
// eviction order and the scratch area.
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/online/CacheLockFile.h"
#include "Runtime/online/CachingManager.h"
#include "tests/online/OnlineTestSupport.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace webtest;

namespace
{
int64_t gNow = 2000000000;
int64_t FixedClock()
{
    return gNow;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytesToFile(text.data(), text.size(), path);
}

std::string MakeEntry(const std::string& folder, int64_t time, size_t bytes)
{
    std::filesystem::create_directories(folder);
    WriteText(folder + "/data", std::string(bytes, 'x'));
    Cache::WriteEntryInfo(folder, {"data"}, time);
    return folder;
}
} // namespace

class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCacheClockForTests(&FixedClock); }
    ScratchCache scratch;
    std::string Shared() const { return scratch.Library() + "/VeltoCache/Shared"; }
};

TEST_F(CacheTest, EntryInfoFiles)
{
    struct Case
    {
        const char* text;
        bool validWithList;
        bool validTimeOnly;
        size_t names;
    };
    const Case cases[] = {
        {"-1\n5\n2\na\nb\n", true, true, 2},
        {"-7\n5\n2\na\nb\nc\n", true, true, 2},
        {"1\n5\n2\na\nb\n", false, false, 0},
        {"-1\n5\n2\na\n", false, true, 1},
        {"-1\n5\n0\n", false, true, 0},
        {"-1\n5\n-3\na\n", false, true, 0},
        {"-1\n5\n", false, false, 0},
        {"-1\n\n\n5\n\n1\n\nname\n", true, true, 1},
        {"", false, false, 0},
    };
    for (const Case& c : cases)
    {
        const std::string folder = scratch.Library() + "/entry";
        WriteText(folder + "/__info", c.text);
        std::vector<EngineString> names;
        int64_t time = 0;
        EXPECT_EQ(Cache::ReadEntryInfo(folder, &time, &names), c.validWithList) << c.text;
        EXPECT_EQ(names.size(), c.names) << c.text;
        EXPECT_EQ(Cache::ReadEntryInfo(folder, &time, nullptr), c.validTimeOnly) << c.text;
    }
    // Round trip, with a time past 32 bits.
    const std::string folder = scratch.Library() + "/round";
    std::filesystem::create_directories(folder);
    const uint64_t written = Cache::WriteEntryInfo(folder, {"one", "two/three"}, 5000000000LL);
    EXPECT_EQ(written, ReadWholeFile(folder + "/__info").size());
    std::vector<EngineString> names;
    int64_t time = 0;
    ASSERT_TRUE(Cache::ReadEntryInfo(folder, &time, &names));
    EXPECT_EQ(time, 5000000000LL);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "two/three");
}

TEST_F(CacheTest, CacheInfoFiles)
{
    struct Case
    {
        const char* text;
        bool valid;
    };
    for (const Case& c : {Case{"123\n", true}, Case{"123\n1\n50\n", true}, Case{"123\n0\n50\n", false},
                          Case{"123\n1\n", false}, Case{"", false}})
    {
        WriteText(scratch.Library() + "/c/__info", c.text);
        int64_t expiration = 0, oldest = 0;
        EXPECT_EQ(Cache::ReadCacheInfo(scratch.Library() + "/c", &expiration, &oldest), c.valid) << c.text;
    }
}

TEST_F(CacheTest, EntryNamesKeyOnTheWholeUrlWithoutCredentials)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const EngineString a = cache.GetEntryName("http://one.test/a/level1.bundle?v=2", 0, 0);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a, Sha1Hex("http://one.test/a/level1.bundle?v=2", 35));
    EXPECT_NE(a, cache.GetEntryName("http://two.test/a/level1.bundle?v=2", 0, 0)) << "another host";
    EXPECT_NE(a, cache.GetEntryName("http://one.test/b/level1.bundle?v=2", 0, 0)) << "another path";
    EXPECT_EQ(a, cache.GetEntryName("http://user:pw@one.test/a/level1.bundle?v=2", 0, 0));
    EXPECT_NE(a, cache.GetEntryName("http://one.test/a/level1.bundle?v=2", 1, 0)) << "the version hash counts";
    EXPECT_EQ(Sha1Hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(CacheTest, TheIndexExpiresOldEntriesAndOrdersTheRest)
{
    const int64_t delay = 12960000;
    MakeEntry(Shared() + "/keep@12", gNow - delay, 100);
    MakeEntry(Shared() + "/expired", gNow - delay - 1, 100);
    MakeEntry(Shared() + "/newer", gNow - 10, 300);
    std::filesystem::create_directories(Shared() + "/noinfo");
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsIndexDone());
    EXPECT_FALSE(DirectoryExists(Shared() + "/expired"));
    const std::vector<CacheEntryRecord> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(GetFileNameFromPath(entries[0].path), "noinfo") << "time 0 comes first";
    EXPECT_EQ(GetFileNameFromPath(entries[1].path), "keep@12");
    EXPECT_EQ(entries[1].version, 12);
    EXPECT_EQ(entries[2].version, 0);
    EXPECT_GT(cache.GetBytesUsed(), 400);
    int64_t expiration = 0, oldest = -1;
    EXPECT_TRUE(Cache::ReadCacheInfo(Shared(), &expiration, &oldest));
    EXPECT_EQ(oldest, 0);
}

TEST_F(CacheTest, FreeSpaceEvictsTheOldestFreeEntriesOnly)
{
    const std::string old = MakeEntry(Shared() + "/old", gNow - 300, 1000);
    const std::string used = MakeEntry(Shared() + "/used", gNow - 200, 1000);
    const std::string locked = MakeEntry(Shared() + "/locked", gNow - 150, 1000);
    const std::string recent = MakeEntry(Shared() + "/recent", gNow - 100, 1000);
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    EXPECT_TRUE(cache.FreeSpace(1u << 30)) << "no limit: nothing to do";
    EXPECT_TRUE(DirectoryExists(old));
    const int64_t used0 = cache.GetBytesUsed();
    cache.SetMaximumBytes(used0);
    cache.AddInUse(used);
    CacheLockFile lock;
    ASSERT_TRUE(lock.Open(locked + "/__lock"));
    EXPECT_TRUE(cache.FreeSpace(1500));
    EXPECT_FALSE(DirectoryExists(old));
    EXPECT_TRUE(DirectoryExists(used)) << "in use";
    EXPECT_TRUE(DirectoryExists(locked)) << "locked";
    EXPECT_FALSE(DirectoryExists(recent));
    EXPECT_FALSE(cache.FreeSpace(used0)) << "what is left is held";
    cache.ReleaseInUse(used);
    EXPECT_TRUE(cache.FreeSpace(3000));
    EXPECT_FALSE(DirectoryExists(used));
}

TEST_F(CacheTest, TouchedEntriesGoBehindTheirNewTime)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    for (const char* name : {"a", "b", "c"})
        cache.AddEntry(MakeEntry(Shared() + "/" + name, gNow - 50, 10), 10);
    cache.TouchEntry(Shared() + "/a", gNow - 50);
    const std::vector<CacheEntryRecord> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(GetFileNameFromPath(entries[0].path), "b");
    EXPECT_EQ(GetFileNameFromPath(entries[2].path), "a");
}

TEST_F(CacheTest, StaleWorkFoldersGoWhenTheManagerIsMade)
{
    const std::string temp = scratch.Library() + "/VeltoCache/Temp";
    std::filesystem::create_directories(temp + "/stale");
    std::filesystem::create_directories(temp + "/unlocked");
    WriteText(temp + "/unlocked/__lock", "");
    std::filesystem::create_directories(temp + "/busy");
    CacheLockFile lock;
    ASSERT_TRUE(lock.Open(temp + "/busy/__lock"));
    GetCachingManager();
    EXPECT_FALSE(DirectoryExists(temp + "/stale"));
    EXPECT_FALSE(DirectoryExists(temp + "/unlocked"));
    EXPECT_TRUE(DirectoryExists(temp + "/busy"));
    const EngineString work = GetCacheTempPath();
    EXPECT_EQ(GetFileNameFromPath(work).size(), 32u);
    EXPECT_TRUE(DirectoryExists(work));
}

TEST_F(CacheTest, NoLibraryMeansRelativePaths)
{
    Service<const CacheLibraryPath>::Set(nullptr);
    EXPECT_EQ(GetCacheRootPath(), "");
    EXPECT_EQ(GetCachePath("Shared", false), "Shared");
}

TEST_F(CacheTest, TheIndexThreadAgainstEntriesAddedAndSpaceFreed)
{
    for (int i = 0; i < 40; ++i)
        MakeEntry(Shared() + "/pre" + std::to_string(100 + i), gNow - 1000 + i, 64);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                Cache& cache = GetCachingManager().GetCurrentCache();
                for (int i = 0; i < 20; ++i)
                {
                    const std::string entry =
                        MakeEntry(Shared() + "/t" + std::to_string(t) + "_" + std::to_string(i), gNow, 64);
                    cache.AddEntry(entry, 64);
                    cache.FreeSpace(64);
                    cache.GetBytesUsed();
                }
            });
    go.store(true);
    GetCachingManager().GetCurrentCache().SetMaximumBytes(64 * 50);
    for (std::thread& t : threads)
        t.join();
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    int64_t sum = 0;
    for (const CacheEntryRecord& record : cache.GetEntries())
        sum += record.size;
    EXPECT_EQ(sum, cache.GetBytesUsed());
}
