/*
 * Exercises the file system front end through its own calls and through path entries and
 * accessors. The fixture builds a fresh file system for each test, and lookups by path fall to its
 * local handler when no mounted handler claims the path. An entry binds a path to the handler that
 * the lookup finds, and an accessor opens such an entry, so a path that is refused leaves both
 * with nothing to work on. Handlers that a test puts on its own stack must be unmounted before the
 * body ends, because the file system is destroyed later, in the fixture's teardown.
 */
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "tests/core/files/FilesTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
// Claims every path that contains its tag.
class TagHandler : public FileSystemHandler
{
public:
    // Keeps the pointer and not a copy, so the tag must outlive the handler; the tests pass string
    // literals.
    explicit TagHandler(const char* tag) : m_Tag(tag) {}
    bool HandlesPath(const char* path) override { return std::strstr(path, m_Tag) != nullptr; }
    bool IsAbsolutePath(const char* path) override { return std::strncmp(path, m_Tag, std::strlen(m_Tag)) == 0; }
    const char* GetName() override { return m_Tag; }

private:
    const char* m_Tag;
};
} // namespace

typedef FilesTest FileSystemTest;

TEST_F(FileSystemTest, LookupPrefersTheLastMountedHandler)
{
    FileSystem& fs = GetFileSystem();
    TagHandler first("tag:");
    TagHandler second("tag:");
    // With nothing mounted for the tag, the local handler is the fallback, even for a path it does
    // not recognise.
    EXPECT_EQ(fs.FindHandler("tag:/x"), fs.GetLocalHandler());

    fs.Mount(&first);
    fs.Mount(&second);
    // Mounting null must leave the order alone: the next lookup still finds the second handler.
    fs.Mount(nullptr);
    EXPECT_EQ(fs.FindHandler("tag:/x"), &second);
    EXPECT_TRUE(fs.IsAbsolutePath("tag:/x"));
    EXPECT_EQ(fs.ToAbsolutePath("tag:/x"), "tag:/x");

    fs.Mount(&first); // mounted twice
    EXPECT_EQ(fs.FindHandler("tag:/x"), &first);
    // One unmount is enough after two mounts. The handler is gone altogether, so the lookup falls
    // back to the second one and not to the older mount of the first.
    fs.Unmount(&first);
    EXPECT_FALSE(fs.IsMounted(&first));
    EXPECT_EQ(fs.FindHandler("tag:/x"), &second);
    fs.Unmount(&second);
    EXPECT_EQ(fs.FindHandler("tag:/x"), fs.GetLocalHandler());
}

TEST_F(FileSystemTest, EntriesStoreForwardSlashes)
{
    FilePathEntry entry("a\\b\\c.txt");
    EXPECT_STREQ(entry.GetPath(), "a/b/c.txt");
    EXPECT_STREQ(entry.GetFileName(), "c.txt");
    EXPECT_EQ(entry.GetHandler(), GetFileSystem().GetLocalHandler());
    EXPECT_EQ(entry.GetAccessorHandler(), static_cast<FileAccessorHandler*>(GetFileSystem().GetLocalHandler()));

    FilePathEntry copy;
    copy.CopyFrom(entry);
    EXPECT_STREQ(copy.GetPath(), "a/b/c.txt");
    EXPECT_EQ(copy.GetHandler(), entry.GetHandler());
}

// A cut path would alias another file; deleting through it would delete that
// file instead.
TEST_F(FileSystemTest, OverlongPathsAreRefusedNotCut)
{
    // Folders of 200-character names bring a real file to exactly the limit.
    EngineString base = Path("d");
    ASSERT_TRUE(CreateDirectoryIfMissing(base));
    // Each round adds 201 characters, a slash and a name of 200. The loop stops once fewer than
    // 221 or exactly 221 remain, so the last name has at most 220 characters after its slash, and
    // after a round at least 20.
    while (base.size() + 1 + 200 + 20 < static_cast<size_t>(kMaxFilePathLength))
    {
        base += "/" + EngineString(200, 'd');
        ASSERT_TRUE(CreateDirectoryIfMissing(base));
    }
    base += "/";
    // The size is read after the slash was added, so the fill brings the path to exactly the
    // limit.
    base += EngineString(kMaxFilePathLength - base.size(), 'f');
    ASSERT_EQ(base.size(), static_cast<size_t>(kMaxFilePathLength));
    // The first kMaxFilePathLength characters of this path are those of the file that fits, so
    // cutting it would name that file.
    const EngineString longer = base + "-other";

    ASSERT_TRUE(WriteBytesToFile("keep", 4, base));
    FilePathEntry fits(base);
    EXPECT_EQ(std::strlen(fits.GetPath()), static_cast<size_t>(kMaxFilePathLength));
    EXPECT_TRUE(fits.Exists());

    FilePathEntry refused;
    EXPECT_FALSE(refused.SetPath(longer.c_str()));
    EXPECT_EQ(refused.GetHandler(), nullptr);
    EXPECT_STREQ(refused.GetPath(), "");
    EXPECT_EQ(refused.GetLastError(), kFileErrorOther);

    // Through the longer name the file that fits must stay untouched.
    EXPECT_FALSE(DeleteFileOrDirectory(longer));
    EXPECT_FALSE(WriteBytesToFile("x", 1, longer));
    EXPECT_FALSE(FileOrDirectoryExists(longer));
    EXPECT_EQ(ReadFile(base), "keep");

    // The call returns the folder it replaces, which is put back at the end. An overlong path must
    // leave "/start" in place and neither clear nor shorten it.
    const EngineString previous = GetFileSystem().SetCurrentDirectory("/start");
    GetFileSystem().SetCurrentDirectory(longer.c_str());
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory(), "/start");
    GetFileSystem().SetCurrentDirectory(previous.c_str());
}

TEST_F(FileSystemTest, MakeDirectoryPathBuildsEveryLevel)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_TRUE(fs.MakeDirectoryPath(Path("m/n/o").c_str()));
    EXPECT_TRUE(DirectoryExists(Path("m/n/o")));
    EXPECT_TRUE(fs.MakeDirectoryPath(Path("m/n/o").c_str())); // existing levels fail harmlessly

    fs.MountMemoryFileSystem();
    EXPECT_TRUE(fs.MakeDirectoryPath("mem:/p/q"));
    EXPECT_TRUE(fs.GetMemoryFileSystem()->IsDirectory("mem:/p/q"));
}

TEST_F(FileSystemTest, DateTimeSplitsTheSecondsCount)
{
    // The high word lands in one field and the low 32 bits in another, with the fraction left at
    // zero.
    const int64_t seconds = (int64_t(0x1234) << 32) | 0x89abcdef;
    const DateTime t = DateTime::FromPosixSeconds(seconds);
    EXPECT_EQ(t.high, 0x1234);
    EXPECT_EQ(t.fraction, 0);
    EXPECT_EQ(t.low, 0x89abcdefu);
    EXPECT_EQ(t.GetSeconds(), static_cast<uint64_t>(seconds));
    uint64_t raw;
    std::memcpy(&raw, &t, sizeof(raw));
    // Checks the layout in memory as well as the fields. Swapping the halves gives
    // 0x89abcdef00001234, and the mask clears bits 16 to 31, where the fraction lies. Reordering
    // the fields would break this even if GetSeconds still agreed.
    const uint64_t rotated = (static_cast<uint64_t>(seconds) << 32) | (static_cast<uint64_t>(seconds) >> 32);
    EXPECT_EQ(raw, rotated & ~uint64_t(0xffff0000));
    EXPECT_TRUE(DateTime().IsZero());
}

TEST_F(FileSystemTest, EnumerateFilters)
{
    for (const char* dir : {"e", "e/sub", "e/.hidden-dir"})
        ASSERT_TRUE(CreateDirectoryIfMissing(Path(dir)));
    WriteFile(Path("e/file"), "1");
    WriteFile(Path("e/.hidden-file"), "2");

    struct FilterCase
    {
        uint32_t filter;
        std::set<EngineString> names;
    };
    const FilterCase cases[] = {
        {kEnumerateAll, {"sub", ".hidden-dir", "file", ".hidden-file"}},
        {kEnumerateDropVisibleFiles, {"sub", ".hidden-dir", ".hidden-file"}},
        {kEnumerateDropHiddenFiles, {"sub", ".hidden-dir", "file"}},
        {kEnumerateDropVisibleDirectories, {".hidden-dir", "file", ".hidden-file"}},
        {kEnumerateDropHiddenDirectories, {"sub", "file", ".hidden-file"}},
        {kEnumerateDropDotNames, {"sub", "file"}},
    };
    // Sets are compared because the order in which a folder lists its entries is not fixed.
    for (const FilterCase& c : cases)
    {
        dynamic_array<FileEntryInfo> records;
        ASSERT_TRUE(GetFileSystem().Enumerate(Path("e").c_str(), records, false, c.filter));
        std::set<EngineString> names;
        for (const FileEntryInfo& r : records)
        {
            names.insert(std::strrchr(r.path, '/') + 1);
            EXPECT_EQ(r.isHidden, std::strrchr(r.path, '/')[1] == '.');
        }
        EXPECT_EQ(names, c.names) << "filter " << c.filter;
    }
    dynamic_array<FileEntryInfo> none;
    EXPECT_FALSE(GetFileSystem().Enumerate(Path("missing").c_str(), none, false, 0));
}

TEST_F(FileSystemTest, AccessorCloseIsAlwaysSafe)
{
    FileAccessor never;
    EXPECT_TRUE(never.Close());

    FileAccessor missing;
    EXPECT_FALSE(missing.OpenPath(Path("missing").c_str(), kFileOpenRead, 0));
    // A failed open still leaves the accessor marked open, and it stays so until Close.
    EXPECT_TRUE(missing.IsOpen());
    EXPECT_EQ(missing.GetEntry().GetLastError(), kFileErrorNotFound);
    EXPECT_TRUE(missing.Close());
    EXPECT_FALSE(missing.IsOpen());

    FileAccessor unbound;
    FilePathEntry nothing;
    EXPECT_FALSE(unbound.Open(nothing, kFileOpenRead, 0));
    EXPECT_FALSE(unbound.Close());
    // The count starts at 7 so that the check proves the failed read has set it to zero.
    uint64_t count = 7;
    EXPECT_FALSE(unbound.Read(1, &count, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(FileSystemTest, EntriesWithoutHandlerAnswerNothing)
{
    FilePathEntry entry;
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.IsFileLocked());
}
