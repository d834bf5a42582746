/*
 * Exercises the local handler on real files: open modes, reads at the end, path handling, links,
 * locks, moves between volumes, special folders and the backup attribute. Tests call the handler
 * directly, or go through accessors and the helper functions that sit above it, and then look at
 * the disk with plain POSIX calls or the fixture's helpers. Some cases depend on the machine, such
 * as a second volume, support for user attributes or not running as root, and are skipped or left
 * out where that is absent. Several tests change shared state, such as the current directory, the
 * data folder override or HOME, and their later steps rely on it.
 */
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "tests/core/files/FilesTestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
class LocalTest : public FilesTest
{
protected:
    LocalFileSystemHandler& Local() { return *GetFileSystem().GetLocalHandler(); }
};

// Reads from the start of the file and trims the buffer to the bytes that arrived. A failed read
// shows up as a shorter string, since the return value is not looked at.
EngineString ReadThrough(FileAccessor& file, uint64_t size)
{
    EngineString bytes(size, '\0');
    uint64_t count = 0;
    file.ReadAt(0, size, bytes.data(), &count);
    bytes.resize(count);
    return bytes;
}
} // namespace

TEST_F(LocalTest, OpenModes)
{
    const EngineString path = Path("modes");
    WriteFile(path, "abc");

    FileAccessor append;
    // Append starts at the end of the existing content, so no seek is needed to get "abcdef".
    ASSERT_TRUE(append.OpenPath(path.c_str(), kFileOpenAppend, 0));
    uint64_t written = 0;
    ASSERT_TRUE(append.Write(3, "def", &written));
    ASSERT_TRUE(append.Close());
    EXPECT_EQ(ReadFile(path), "abcdef");

    const EngineString created = Path("created-by-mode-2");
    FileAccessor readWrite;
    // This mode creates the file when it is missing.
    ASSERT_TRUE(readWrite.OpenPath(created.c_str(), kFileOpenReadWrite, 0));
    ASSERT_TRUE(readWrite.WriteAt(0, 2, "xy", &written));
    EXPECT_EQ(readWrite.Size(), 2u); // counts bytes still buffered
    // The read must see bytes written through the same accessor even before they reach the disk.
    EXPECT_EQ(ReadThrough(readWrite, 2), "xy");
    ASSERT_TRUE(readWrite.Close());
    EXPECT_EQ(ReadFile(created), "xy");

    FileAccessor truncating;
    // Opening for writing empties the file by itself; nothing is written before the close.
    ASSERT_TRUE(truncating.OpenPath(path.c_str(), kFileOpenWrite, 0));
    ASSERT_TRUE(truncating.Close());
    EXPECT_EQ(ReadFile(path), "");

    FileAccessor invalid;
    EXPECT_FALSE(invalid.OpenPath(path.c_str(), static_cast<FileOpenMode>(7), 0));
    EXPECT_EQ(invalid.GetEntry().GetLastError(), kFileErrorOther);
}

TEST_F(LocalTest, ReadAtTheEnd)
{
    const EngineString path = Path("end");
    WriteFile(path, "12345");
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0));
    char buffer[8];
    uint64_t count = 99;
    // Asking for 8 of 5 bytes succeeds with a count of 5. Only a plain Read that gets nothing at
    // all fails, while ReadAt at offset 5 succeeds with a count of zero, so callers of ReadAt have
    // to look at the count.
    EXPECT_TRUE(file.Read(8, buffer, &count)); // short read
    EXPECT_EQ(count, 5u);
    EXPECT_FALSE(file.Read(8, buffer, &count)); // at the end
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.ReadAt(5, 8, buffer, &count));
    EXPECT_EQ(count, 0u);
    // Two back from the end of five bytes is offset 3, which leaves "45" to read.
    EXPECT_TRUE(file.Seek(-2, kFileSeekEnd));
    EXPECT_TRUE(file.Read(8, buffer, &count));
    EXPECT_EQ(EngineString(buffer, count), "45");
    // Reaching the end is not recorded as an error, although one Read above returned false.
    EXPECT_EQ(file.GetEntry().GetLastError(), kFileErrorNone);
}

TEST_F(LocalTest, AbsolutePaths)
{
    LocalFileSystemHandler& local = Local();
    EXPECT_EQ(local.ToAbsolutePath("/already"), "/already");
    // A leading tilde stands for HOME, which the fixture points into its own folder.
    EXPECT_EQ(local.ToAbsolutePath("~/x/y"), Path("home") + "/x/y");
    // The folder does not have to exist. It is kept as text and put before relative names; with an
    // empty one, a relative name comes back unchanged.
    const EngineString previous = GetFileSystem().SetCurrentDirectory("/data/folder");
    EXPECT_EQ(previous, "");
    EXPECT_EQ(local.ToAbsolutePath("name"), "/data/folder/name");
    EXPECT_EQ(GetFileSystem().SetCurrentDirectory(""), "/data/folder");
    EXPECT_EQ(local.ToAbsolutePath("name"), "name");
    EXPECT_TRUE(local.IsAbsolutePath("/a"));
    EXPECT_FALSE(local.IsAbsolutePath("a"));
    EXPECT_STREQ(local.GetName(), "Local");
}

TEST_F(LocalTest, ParentFolderAndFileName)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    // Trailing slashes are dropped before the last part is cut off: "/a/b/" becomes "/a/b" and
    // then "/a", and "/a//" becomes "/a" and then an empty parent. A name without a separator has
    // no parent, and the output string keeps its old value.
    const Case cases[] = {
        {"/a/b/", true, "/a"}, {"/a", true, ""}, {"a\\b", true, "a"}, {"name", false, "untouched"}, {"/a//", true, ""},
    };
    for (const Case& c : cases)
    {
        EngineString parent = "untouched";
        EXPECT_EQ(Local().GetParentFolder(c.path, parent), c.found) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
    // A forward slash wins over a backslash, even one further right. The backslash separates only
    // when the path has no forward slash, as in the next check.
    EXPECT_STREQ(Local().GetFileName("a/b\\c"), "b\\c");
    EXPECT_STREQ(Local().GetFileName("a\\c"), "c");
    EXPECT_STREQ(Local().GetFileName("c"), "c");
}

TEST_F(LocalTest, CreateDeleteAndLinks)
{
    const EngineString file = Path("f");
    WriteFile(file, "data");
    // Creating an empty file over an existing one discards its content.
    EXPECT_TRUE(Local().CreateEmptyFile(file.c_str()));
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_TRUE(Local().CreateDirectory(Path("dir").c_str()));
    // Unlike CreateDirectoryIfMissing, the handler's own call fails when the folder is already
    // there.
    EXPECT_FALSE(Local().CreateDirectory(Path("dir").c_str()));

    // A link to a folder goes alone, even recursively.
    WriteFile(Path("dir/inside"), "kept");
    ASSERT_EQ(symlink(Path("dir").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(Local().IsSymLink(Path("link").c_str()));
    // The folder test follows links, so this path is a link and a folder at once. A recursive
    // delete has to ask about the link first, or it would empty the folder behind it.
    EXPECT_TRUE(Local().IsDirectory(Path("link").c_str()));
    EXPECT_TRUE(DeleteIfExists(Path("link"), true));
    EXPECT_FALSE(Exists(Path("link")));
    EXPECT_EQ(ReadFile(Path("dir/inside")), "kept");

    FilePathEntry target;
    ASSERT_EQ(symlink("some/target", Path("link2").c_str()), 0);
    // The link's text comes back as stored, though it is relative and its target does not exist. A
    // path that is not a link resolves to itself.
    EXPECT_TRUE(Local().ResolveSymLink(Path("link2").c_str(), target));
    EXPECT_STREQ(target.GetPath(), "some/target");
    EXPECT_TRUE(Local().ResolveSymLink(file.c_str(), target));
    EXPECT_STREQ(target.GetPath(), file.c_str());

    // A folder with content is refused unless the delete is recursive.
    EXPECT_FALSE(Local().Delete(Path("dir").c_str(), false));
    EXPECT_TRUE(Local().Delete(Path("dir").c_str(), true));
    EXPECT_FALSE(Exists(Path("dir")));
    EXPECT_FALSE(Local().Delete(Path("missing").c_str(), true));
}

// Children are deleted in the folder's own file system: a file named with
// the memory prefix must not reach the memory file system.
TEST_F(LocalTest, ChildrenNamedLikeAnotherFileSystemStayLocal)
{
    MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    ASSERT_TRUE(memory->CreateEmptyFile("mem:/victim"));
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("folder")));
    WriteFile(Path("folder/mem:victim"), "local");
    EXPECT_TRUE(DeleteFileOrDirectory(Path("folder")));
    EXPECT_FALSE(Exists(Path("folder")));
    EXPECT_TRUE(memory->Exists("mem:/victim"));
}

TEST_F(LocalTest, LinkCyclesEndEnumerationLockTestAndCopy)
{
    ASSERT_TRUE(MakeDirectoryTree(Path("tree/a/b")));
    WriteFile(Path("tree/a/b/file"), "x");
    // One link leads back to the top of the tree and the other to the folder that holds it, so a
    // walk that followed either would never end.
    ASSERT_EQ(symlink(Path("tree").c_str(), Path("tree/a/b/loop").c_str()), 0);
    ASSERT_EQ(symlink(Path("tree/a").c_str(), Path("tree/a/self").c_str()), 0);

    dynamic_array<FileEntryInfo> records;
    ASSERT_TRUE(GetFileSystem().Enumerate(Path("tree").c_str(), records, true, 0));
    std::set<EngineString> paths;
    for (const FileEntryInfo& r : records)
        paths.insert(r.path);
    // Both links are listed as entries, but nothing is listed below them.
    EXPECT_EQ(paths, (std::set<EngineString>{Path("tree/a"), Path("tree/a/b"), Path("tree/a/b/file"),
                                             Path("tree/a/b/loop"), Path("tree/a/self")}));

    EXPECT_FALSE(IsPathLocked(Path("tree")));

    FilePathEntry from(Path("tree"));
    GetFileSystem().MountMemoryFileSystem();
    FilePathEntry memoryTarget("mem:/copy");
    // The copy gives up with a failure on such a tree instead of repeating it without end.
    EXPECT_FALSE(CopyFileOrDirectory(from, memoryTarget, 0));
}

TEST_F(LocalTest, LockedFiles)
{
    const EngineString path = Path("locked");
    WriteFile(path, "x");
    EXPECT_FALSE(IsPathLocked(path));
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file and not to its name, so it survives the rename below and
    // is released by the close. It also conflicts with a second open in the same process, which
    // lets one test play both sides.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsPathLocked(path));
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("holder")));
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("holder/sub")));
    ASSERT_EQ(rename(path.c_str(), Path("holder/sub/locked").c_str()), 0);
    EXPECT_TRUE(IsPathLocked(Path("holder"))); // found in a sub-folder
    close(fd);
    EXPECT_FALSE(IsPathLocked(Path("holder")));
    EXPECT_FALSE(IsPathLocked(Path("missing")));

    // Root may read the file whatever its mode, so the check would mean nothing there.
    if (geteuid() != 0)
    {
        chmod(Path("holder/sub/locked").c_str(), 0);
        EXPECT_TRUE(IsPathLocked(Path("holder/sub/locked"))); // unreadable counts as locked
    }
}

TEST_F(LocalTest, MoveAcrossVolumesReportsDifferentFileSystem)
{
    struct stat here, shm;
    // A rename fails between volumes only if the device numbers differ, so a shared one makes the
    // test pointless.
    if (stat(Root().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume";
    char pattern[] = "/dev/shm/velto-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const EngineString other = EngineString(pattern) + "/moved";
    WriteFile(Path("source"), "payload");

    FilePathEntry from(Path("source"));
    FilePathEntry to(other);
    // The plain move does not copy. It records the reason on the source entry, and
    // MoveFileOrDirectory below still gets the file across and removes the source.
    EXPECT_FALSE(Local().Move(from, to));
    EXPECT_EQ(from.GetLastError(), kFileErrorDifferentFileSystem);

    EXPECT_TRUE(MoveFileOrDirectory(Path("source"), other));
    EXPECT_FALSE(Exists(Path("source")));
    EXPECT_EQ(ReadFile(other), "payload");
    // This folder lies outside the fixture's root, so teardown would not remove it.
    unlink(other.c_str());
    rmdir(pattern);
}

TEST_F(LocalTest, SpecialFolders)
{
    LocalFileSystemHandler& local = Local();
    EXPECT_EQ(local.GetApplicationPath(), Path("bundle"));
    EXPECT_EQ(local.GetApplicationContentsPath(), Path("bundle"));
    EXPECT_EQ(local.GetDataPath(), Path("bundle/Data"));
    EXPECT_EQ(local.GetManagedPath(), Path("bundle/Data/Managed"));
    EXPECT_EQ(GetDataFolder(), Path("bundle/Data"));
    // A data folder named on the command line is the data folder for all
    // that asks, the managed assemblies and the scripts' data path included.
    SetDataFolderOverride(Path("elsewhere/Data").c_str());
    EXPECT_EQ(local.GetDataPath(), Path("elsewhere/Data"));
    EXPECT_EQ(local.GetManagedPath(), Path("elsewhere/Data/Managed"));
    EXPECT_EQ(GetDataFolder(), Path("elsewhere/Data"));
    // An empty override brings back the data folder inside the bundle.
    SetDataFolderOverride("");
    EXPECT_EQ(local.GetDataPath(), Path("bundle/Data"));
    EXPECT_EQ(local.GetCachesPath(), Path("caches"));
    EXPECT_EQ(local.GetLastErrorText(), "");

    OutputCapture output;
    const EngineString config = local.GetUserConfigPath();
    EXPECT_EQ(config, Path("home/.config/velto3d"));
    EXPECT_TRUE(DirectoryExists(config));
    struct stat st;
    ASSERT_EQ(stat(config.c_str(), &st), 0);
    // The new folder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(local.GetUserConfigPath(), config); // no second message
    EXPECT_EQ(output.Take(), "Creating user config folder: " + config + "\n");

    // The POSIX base builds its caches below the user folder.
    LocalFileSystemPosix posix;
    // The base class has no application folder, so its data path is relative.
    EXPECT_EQ(posix.GetApplicationPath(), "");
    EXPECT_EQ(posix.GetDataPath(), "Data");
    EXPECT_EQ(posix.GetCachesPath(), config + "/Caches");
    EXPECT_TRUE(DirectoryExists(config + "/Caches"));

    // Without HOME the answer is empty, even though the folder was found a moment ago. The next
    // test's setup sets HOME again.
    unsetenv("HOME");
    EXPECT_EQ(local.GetUserConfigPath(), "");
}

TEST_F(LocalTest, BackupAttribute)
{
    const EngineString path = Path("backup");
    WriteFile(path, "x");
    char value[8];
    // A file that merely lacks the attribute also gives a negative result, but with another error
    // code; only ENOTSUP means that the volume can't store it.
    if (getxattr(path.c_str(), kExcludedFromBackupAttribute, value, sizeof(value)) < 0 && errno == ENOTSUP)
    {
        EXPECT_TRUE(Local().SetFileAttributes(path.c_str(), 8, 8)); // a successful no-op
        GTEST_SKIP() << "no user attributes here";
    }
    struct Case
    {
        uint32_t mask;
        uint32_t values;
        bool excluded;
    };
    // Bits 0 and 3 both stand for exclusion, and one of them set within the mask is enough. With
    // mask 11 and values 2 both are selected and clear, so the attribute goes; with values 3 bit 0
    // is set, so it returns. The cases share one file, and each flips the state left by the one
    // before.
    const Case cases[] = {{10, 10, true}, {1, 0, false}, {3, 3, true}, {11, 2, false}, {11, 3, true}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(SetFileAttributeFlags(path, c.mask, c.values));
        const bool excluded = getxattr(path.c_str(), kExcludedFromBackupAttribute, value, sizeof(value)) > 0;
        EXPECT_EQ(excluded, c.excluded) << c.mask << "/" << c.values;
    }
    EXPECT_TRUE(SetFileAttributeFlags(path, 2, 2)); // bit 1 alone changes nothing
    EXPECT_FALSE(SetFileAttributeFlags(Path("missing"), 8, 8));
}
