// Copy and move across file systems, with a handler that fails on request.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "tests/core/files/FilesTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A memory file system under "fail:/" whose operations fail on request.
class FailingFileSystem : public MemoryFileSystem
{
public:
    // A prefix of its own makes moves between "mem:/" and "fail:/" cross file systems, so they
    // have to copy instead of rename.
    FailingFileSystem() : MemoryFileSystem("fail:/", kMemFile) {}

    bool failWrites = false;
    bool failClose = false;
    // A positive count lets that many moves through, after which all further ones fail.
    int movesBeforeFailing = -1;        // -1: never fail
    // Matched as a substring, so "fail:/t" also covers "fail:/t.bak", while ".bak" covers the
    // backup alone.
    const char* failDeleteOf = nullptr; // paths containing this fail to delete

    bool Write(FilePathEntry& entry, uint64_t size, const void* data, uint64_t* written) override
    {
        // Nothing reaches the contents, and the count is set to 0 because callers may look at it
        // after a failure.
        if (failWrites)
        {
            if (written)
                *written = 0;
            return false;
        }
        return MemoryFileSystem::Write(entry, size, data, written);
    }
    bool Close(FilePathEntry& entry) override
    {
        // The real close runs first, so the entry is released even when failure is reported.
        // Otherwise the file would stay open for writing and block later opens.
        const bool closed = MemoryFileSystem::Close(entry);
        return closed && !failClose;
    }
    bool Move(FilePathEntry& from, FilePathEntry& to) override
    {
        // Zero is tested before the countdown and never decremented, so it keeps failing until a
        // test resets it. With 1, the first move passes and the second fails.
        if (movesBeforeFailing == 0)
            return false;
        if (movesBeforeFailing > 0)
            --movesBeforeFailing;
        return MemoryFileSystem::Move(from, to);
    }
    bool Delete(const char* path, bool recursive) override
    {
        if (failDeleteOf && std::strstr(path, failDeleteOf))
            return false;
        return MemoryFileSystem::Delete(path, recursive);
    }
};

class MoveCopyTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        GetFileSystem().MountMemoryFileSystem();
        GetFileSystem().Mount(&failing);
        // Tests move or delete other "mem:/" files. This one keeps the memory file system from
        // becoming empty, which would unmount it.
        ASSERT_TRUE(WriteBytesToFile("keep", 4, "mem:/keeps-memory-mounted"));
    }
    void TearDown() override
    {
        // The global file system holds the address of a fixture member, so it must be unmounted
        // before the fixture is destroyed.
        GetFileSystem().Unmount(&failing);
        FilesTest::TearDown();
    }

    // Turns a failed read into a visible marker, so one comparison checks both existence and
    // contents. An empty file gives "" and stays distinct from "<missing>".
    static EngineString Read(const char* path)
    {
        EngineString bytes;
        return ReadFileToString(bytes, path) ? bytes : "<missing>";
    }

    FailingFileSystem failing;
};

const EngineString kFrom = "mem:/s";
const EngineString kTo = "fail:/t";

// Formats with two placeholders ignore the third argument, which printf allows. Text beyond 511
// characters is cut.
EngineString Message(const char* format, const char* a, const char* b, const char* c = "")
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}
} // namespace

TEST_F(MoveCopyTest, FailedCopyRollsTheTargetBack)
{
    ASSERT_TRUE(WriteBytesToFile("new", 3, kFrom));
    ASSERT_TRUE(WriteBytesToFile("old", 3, kTo));
    // Set only after both files are written, because the helper writes to "fail:/t" through the
    // same handler. Moves inside "fail:/" still work, so the old target can be set aside and put
    // back.
    failing.failWrites = true;

    OutputCapture output;
    FilePathEntry from(kFrom);
    FilePathEntry to(kTo);
    EXPECT_FALSE(MoveWithBackup(from, to, kMoveReplaceTarget));
    // A rollback that succeeds logs nothing; the caller learns of the failure from the result
    // alone.
    EXPECT_EQ(output.Take(), "");
    failing.failWrites = false;
    EXPECT_EQ(Read("fail:/t"), "old");
    EXPECT_FALSE(failing.Exists("fail:/t.bak"));
    EXPECT_EQ(Read("mem:/s"), "new");
}

TEST_F(MoveCopyTest, EachFailureLogsItsMessage)
{
    struct Case
    {
        const char* name;
        bool failWrites;
        int movesBeforeFailing;
        const char* failDeleteOf;
        bool result;
        EngineString message;
        const char* target;
        const char* backup;
    };
    // In "cleanup" the write fails and the partial target cannot be deleted, yet the old contents
    // still return. In "rollback" the one permitted move takes "fail:/t" to "fail:/t.bak" and the
    // move back fails, so "old" survives only in the backup. In "backup" the move itself succeeds
    // and only the leftover remains, so the result is true.
    const Case cases[] = {
        {"cleanup", true, -1, "fail:/t", false,
         Message("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.", "mem:/s",
                 "fail:/t"),
         "old", "<missing>"},
        {"rollback", true, 1, nullptr, false,
         Message("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is "
                 "located at '%s'",
                 "mem:/s", "fail:/t", "fail:/t.bak"),
         "<missing>", "old"},
        {"backup", false, -1, ".bak", true,
         Message("Unable to delete backup after file move operation from '%s' to '%s'.", "mem:/s", "fail:/t"), "new",
         "old"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Faults of the previous case must be off before the files are set up again, since that
        // setup uses the same handler.
        failing.failWrites = false;
        failing.movesBeforeFailing = -1;
        failing.failDeleteOf = nullptr;
        // The result is not checked: the first case has no backup to delete, while "rollback"
        // leaves one behind.
        DeleteFileOrDirectory("fail:/t.bak");
        ASSERT_TRUE(WriteBytesToFile("new", 3, kFrom));
        ASSERT_TRUE(WriteBytesToFile("old", 3, kTo));
        failing.failWrites = c.failWrites;
        failing.movesBeforeFailing = c.movesBeforeFailing;
        failing.failDeleteOf = c.failDeleteOf;

        OutputCapture output;
        FilePathEntry from(kFrom);
        FilePathEntry to(kTo);
        EXPECT_EQ(MoveWithBackup(from, to, kMoveReplaceTarget), c.result);
        // Searches within the captured text, so other output around the message does not matter.
        EXPECT_NE(output.Take().find(c.message), EngineString::npos) << c.message;

        failing.failWrites = false;
        failing.failDeleteOf = nullptr;
        EXPECT_EQ(Read("fail:/t"), c.target);
        EXPECT_EQ(Read("fail:/t.bak"), c.backup);
        EXPECT_EQ(Read("mem:/s"), c.result ? "<missing>" : "new"); // the source is never lost
    }
}

TEST_F(MoveCopyTest, SourceThatCannotBeDeletedKeepsItsPlace)
{
    ASSERT_TRUE(WriteBytesToFile("payload", 7, "fail:/src"));
    failing.failDeleteOf = "fail:/src";
    OutputCapture output;
    FilePathEntry from("fail:/src");
    FilePathEntry to("mem:/dst");
    // The copy succeeds but the source cannot be removed. The move then counts as failed and the
    // copy is taken away again, so the data does not end up in two places.
    EXPECT_FALSE(MoveWithBackup(from, to, kMoveReplaceTarget));
    EXPECT_EQ(output.Take(), "");
    EXPECT_EQ(Read("mem:/dst"), "<missing>");
    failing.failDeleteOf = nullptr;
    EXPECT_EQ(Read("fail:/src"), "payload");

    // Folders of the memory file systems cannot be renamed away, so a folder
    // move out of them is undone.
    ASSERT_TRUE(failing.CreateDirectory("fail:/dir"));
    ASSERT_TRUE(WriteBytesToFile("child", 5, "fail:/dir/child"));
    FilePathEntry dir("fail:/dir");
    FilePathEntry dirTarget(Path("dir"));
    EXPECT_FALSE(MoveWithBackup(dir, dirTarget, kMoveReplaceTarget));
    // The folder had been bound for the local disk, where nothing of it may remain.
    EXPECT_FALSE(Exists(Path("dir")));
    EXPECT_EQ(Read("fail:/dir/child"), "child");
}

TEST_F(MoveCopyTest, FolderMovesAcrossFileSystems)
{
    ASSERT_TRUE(MakeDirectoryTree(Path("tree/inner")));
    WriteFile(Path("tree/a"), "A");
    WriteFile(Path("tree/inner/b"), "B");
    WriteFile(Path("tree/inner/empty"), "");
    // An empty folder has no file below it to imply its existence, so it arrives only if the move
    // creates folders explicitly.
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("tree/none")));

    FilePathEntry from(Path("tree"));
    FilePathEntry to("mem:/tree");
    EXPECT_TRUE(MoveWithBackup(from, to, kMoveReplaceTarget));
    EXPECT_FALSE(Exists(Path("tree")));
    // No temporary sibling of the source may be left behind either.
    EXPECT_FALSE(Exists(Path("tree.tmp")));
    EXPECT_EQ(Read("mem:/tree/a"), "A");
    EXPECT_EQ(Read("mem:/tree/inner/b"), "B");
    EXPECT_EQ(Read("mem:/tree/inner/empty"), "");
    EXPECT_TRUE(GetFileSystem().GetMemoryFileSystem()->IsDirectory("mem:/tree/none"));
}

TEST_F(MoveCopyTest, CopiesNeverDestroyTheirSource)
{
    WriteFile(Path("self"), "precious");
    FilePathEntry a(Path("self"));
    FilePathEntry same(Path("self"));
    // Replacing the target here would destroy the source before it could be copied, so equal paths
    // are refused.
    EXPECT_FALSE(CopyFileOrDirectory(a, same, kCopyReplaceTarget));
    EXPECT_EQ(ReadFile(Path("self")), "precious");

    ASSERT_TRUE(MakeDirectoryTree(Path("outer/inner")));
    FilePathEntry outer(Path("outer"));
    FilePathEntry inner(Path("outer/inner"));
    EXPECT_FALSE(CopyFileOrDirectory(outer, inner, kCopyReplaceTarget));
    // The reverse nesting is just as destructive: replacing "outer" would remove "outer/inner",
    // the source itself.
    EXPECT_FALSE(CopyFileOrDirectory(inner, outer, kCopyReplaceTarget));
    EXPECT_TRUE(DirectoryExists(Path("outer/inner")));

    FilePathEntry missing(Path("missing"));
    FilePathEntry target(Path("self"));
    // A missing source has to be noticed before the existing target is touched.
    EXPECT_FALSE(CopyFileOrDirectory(missing, target, kCopyReplaceTarget));
    EXPECT_EQ(ReadFile(Path("self")), "precious");

    FilePathEntry skip(Path("self"));
    FilePathEntry existing("mem:/keeps-memory-mounted");
    // Skipping counts as success, and the target keeps its own contents.
    EXPECT_TRUE(CopyFileOrDirectory(skip, existing, kCopySkipExisting));
    EXPECT_EQ(Read("mem:/keeps-memory-mounted"), "keep");

    // Within the memory file system copies stream.
    FilePathEntry memorySource("mem:/keeps-memory-mounted");
    FilePathEntry memoryCopy("mem:/copy");
    EXPECT_TRUE(CopyFileOrDirectory(memorySource, memoryCopy, 0));
    EXPECT_EQ(Read("mem:/copy"), "keep");
}

TEST_F(MoveCopyTest, FailedCloseIsReported)
{
    SimpleFile file;
    ASSERT_TRUE(file.Open("fail:/closing", kFileOpenWrite, 0));
    failing.failClose = true;
    OutputCapture output;
    // The real close has still happened underneath, so the same path can be opened for writing
    // again below.
    EXPECT_FALSE(file.Close());
    EXPECT_NE(output.Take().find("Closing file fail:/closing"), EngineString::npos);
    failing.failClose = false;

    failing.failClose = true;
    // The byte itself is written; the failed close alone must make the helper return false.
    EXPECT_FALSE(WriteBytesToFile("x", 1, "fail:/closing"));
    failing.failClose = false;
}
