/*
 * Serves files from a folder through the "res:" prefix and checks that nothing outside that folder
 * is reachable and nothing in it can be changed. Every test starts with a new temporary tree and a
 * handler mounted in the global file system. Some checks call the handler directly, while others
 * go through FilePathEntry and FileAccessor, so path routing is covered too. The open file's
 * position carries over from one step to the next in the reading test.
 */
#include "core/files/FileSystem.h"
#include "Runtime/ios/AssetCatalogFileSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Owns the temporary tree and the handler. The handler is held by pointer because it can't be
// built until SetUp knows the folder's name.
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-res-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/catalog/data");
        std::string bytes(120, '\0');
        // Each byte holds its own offset, so the first byte of a read shows where it started: a
        // read at 90 must begin with 90.
        for (int i = 0; i < 120; ++i)
            bytes[i] = static_cast<char>(i);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the handler looks for them.
        std::ofstream(m_Root + "/catalog/data/table", std::ios::binary) << bytes;
        std::ofstream(m_Root + "/catalog/logo", std::ios::binary) << "LOGO";
        // This file sits beside the catalog folder and is the target of the "../secret" paths.
        std::ofstream(m_Root + "/secret", std::ios::binary) << "outside";
        m_Handler = std::make_unique<AssetCatalogFileSystemHandler>("res:", (m_Root + "/catalog").c_str());
        GetFileSystem().Mount(m_Handler.get());
    }
    void TearDown() override
    {
        // Unmount comes before the handler is destroyed, or the file system would be left with a
        // dangling pointer.
        GetFileSystem().Unmount(m_Handler.get());
        m_Handler.reset();
        // With an error code, a failed removal can't throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
    std::string m_Root;
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
};

TEST_F(AssetCatalogTest, NamesAndRouting)
{
    // Zero, one or three slashes after the prefix give the same kind of name, without a leading
    // slash.
    EXPECT_EQ(m_Handler->AssetNameForPath("res:/textures/logo"), "textures/logo");
    EXPECT_EQ(m_Handler->AssetNameForPath("res:textures/logo"), "textures/logo");
    EXPECT_EQ(m_Handler->AssetNameForPath("res:///logo"), "logo");
    EXPECT_EQ(GetFileSystem().FindHandler("res:/logo"), m_Handler.get());
    // The prefix counts at the very start of a path and must be complete, so neither a later
    // "res:" nor a shortened "re:" is routed here.
    EXPECT_NE(GetFileSystem().FindHandler("/tmp/res:/logo"), m_Handler.get());
    EXPECT_NE(GetFileSystem().FindHandler("re:/logo"), m_Handler.get());
    EXPECT_TRUE(GetFileSystem().IsAbsolutePath("res:logo"));
    EXPECT_EQ(std::string(m_Handler->GetName()), "AssetCatalog");
    EXPECT_TRUE(m_Handler->Exists("res:///logo"));
    EXPECT_FALSE(m_Handler->Exists("res:/missing"));
    // Names never leave the asset folder.
    for (const char* path : {"res:/../secret", "res:/data/../../secret", "res:data/./table", "res:", "res:/"})
        EXPECT_FALSE(m_Handler->Exists(path)) << path;
}

TEST_F(AssetCatalogTest, ReadsSeeksAndSizes)
{
    FilePathEntry entry("res:/data/table");
    EXPECT_EQ(entry.Size(), 120u); // asked without opening
    FileAccessor file;
    EXPECT_FALSE(file.Open(entry, kFileOpenWrite, 0));
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("res:/data/table", kFileOpenRead, 0));
    EXPECT_EQ(reader.Size(), 120u);
    std::vector<unsigned char> buffer(100);
    uint64_t n = 0;
    // Asking for 100 bytes at offset 90 of 120 is a short read, not a failure: it delivers 30 and
    // leaves the position at the end.
    ASSERT_TRUE(reader.ReadAt(90, 100, buffer.data(), &n));
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(buffer[0], 90);
    ASSERT_TRUE(reader.Read(100, buffer.data(), &n));
    EXPECT_EQ(n, 0u); // at the end: nothing, and still true

    // The rows run in order on one open file, so each expected position builds on the row before:
    // 10, then 10 + 5 = 15, then 120 - 20 = 100. The refused seeks that follow must leave it at
    // 100; 121 is one past the last allowed position.
    const struct
    {
        int64_t offset;
        int32_t origin;
        bool ok;
        uint64_t position;
    } seeks[] = {
        {10, kFileSeekBegin, true, 10},
        {5, kFileSeekCurrent, true, 15},
        {-20, kFileSeekEnd, true, 100},
        {200, kFileSeekEnd, false, 100},
        {-200, kFileSeekEnd, false, 100},
        {121, kFileSeekBegin, false, 100},
        {0, 7, false, 100}, // an unknown origin is refused and moves nothing
    };
    for (const auto& s : seeks)
    {
        EXPECT_EQ(reader.Seek(s.offset, s.origin), s.ok) << s.offset << " from " << s.origin;
        EXPECT_EQ(m_Handler->Tell(reader.GetEntry()), s.position) << s.offset << " from " << s.origin;
    }
    ASSERT_TRUE(reader.Read(4, buffer.data(), &n));
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buffer[0], 100);
    EXPECT_TRUE(reader.Close());
    // The reader has already closed this entry, so a second close and a read through it must both
    // report failure.
    EXPECT_FALSE(m_Handler->Close(reader.GetEntry()));
    EXPECT_FALSE(m_Handler->ReadAt(reader.GetEntry(), 0, 4, buffer.data(), &n));
}

TEST_F(AssetCatalogTest, RefusesWritesAndDirectoryWork)
{
    EXPECT_FALSE(m_Handler->CreateDirectory("res:/d"));
    EXPECT_FALSE(m_Handler->Delete("res:/logo", false));
    FilePathEntry entry("res:/logo");
    EXPECT_FALSE(m_Handler->DeleteRecursively(entry));
    EXPECT_TRUE(m_Handler->Exists("res:/logo"));
    FileAccessor missing;
    EXPECT_FALSE(missing.OpenPath("res:/missing", kFileOpenRead, 0));
}
} // namespace
