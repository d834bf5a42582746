/*
 * Exercises the free helper functions for whole files, folders and moves, and the SimpleFile
 * class, against real files in the fixture's temporary folder. Most helpers answer with a bool,
 * and the tests pin down what counts as success when the target is missing, already there or of
 * the wrong kind. Results are often checked with the fixture's own ReadFile and Exists, which go
 * round the file system under test. Some tests change the current folder or the shell's documents
 * path, which later calls in the same test depend on.
 */
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "Runtime/ios/PlatformPaths.h"
#include "tests/core/files/FilesTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

// Shares the fixture but gives these tests a suite name of their own.
typedef FilesTest FileUtilitiesTest;

TEST_F(FileUtilitiesTest, WholeFiles)
{
    const EngineString empty = Path("empty");
    WriteFile(empty, "");
    // A successful read replaces old content even when the file is empty, while a failed one
    // leaves the string as it was.
    EngineString bytes = "stale";
    EXPECT_TRUE(ReadFileToString(bytes, empty));
    EXPECT_EQ(bytes, "");

    bytes = "untouched";
    EXPECT_FALSE(ReadFileToString(bytes, Path("missing")));
    EXPECT_EQ(bytes, "untouched");

    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, Path("digits")));
    EXPECT_EQ(GetFileLength(Path("digits")), 10u);
    char range[4] = {};
    // Offset 3 and length 4 give "3456". From offset 8 only two of the ten bytes remain, so the
    // same length fails instead of returning a part.
    EXPECT_TRUE(ReadFileRange(Path("digits"), range, 3, 4));
    EXPECT_EQ(EngineString(range, 4), "3456");
    EXPECT_FALSE(ReadFileRange(Path("digits"), range, 8, 4)); // cut short by the end
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/such/folder/file")));

    EXPECT_TRUE(IsFile(Path("digits")));
    EXPECT_FALSE(IsFile(Root()));
    EXPECT_TRUE(DirectoryExists(Root()));
    EXPECT_TRUE(FileOrDirectoryExists(Path("digits")));
    EXPECT_TRUE(IsPathAbsolute(Root()));
    EXPECT_FALSE(IsPathAbsolute("relative"));

    EXPECT_TRUE(CreateFileIfMissing(Path("digits")));
    EXPECT_EQ(GetFileLength(Path("digits")), 10u); // kept
    EXPECT_FALSE(CreateFileIfMissing(Root()));
    EXPECT_FALSE(CreateDirectoryIfMissing(Path("digits")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("made")));
    EXPECT_TRUE(CreateDirectoryIfMissing(Path("made")));

    std::set<EngineString> listed;
    EXPECT_TRUE(ListDirectory(Path("made"), listed));
    EXPECT_TRUE(listed.empty());
    // A missing folder lists as empty and still succeeds, unlike FileSystem::Enumerate, which
    // returns false for one.
    EXPECT_TRUE(ListDirectory(Path("missing"), listed));
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(ListDirectory(Root(), listed));
    // The listed names are full paths, not bare file names.
    EXPECT_EQ(listed.count(Path("digits")), 1u);

    EXPECT_FALSE(DeleteIfExists(Path("missing"), false));
    EXPECT_TRUE(DeleteIfExists(Path("digits"), false));
    EXPECT_FALSE(Exists(Path("digits")));
}

TEST_F(FileUtilitiesTest, DirectoryTrees)
{
    EXPECT_TRUE(MakeDirectoryTree(Path("t/u/v")));
    EXPECT_TRUE(DirectoryExists(Path("t/u/v")));
    EXPECT_TRUE(MakeDirectoryTree(Path("t/u/v")));
    EXPECT_TRUE(MakeDirectoryTree(""));

    WriteFile(Path("t/file"), "x");
    EXPECT_FALSE(MakeDirectoryTree(Path("t/file")));
    // A file in the middle of the path stops the whole call, and nothing is made below it.
    EXPECT_FALSE(MakeDirectoryTree(Path("t/file/below/deeper")));
    EXPECT_FALSE(Exists(Path("t/file/below")));

    // A single name is made in the current folder, not reported as made.
    GetFileSystem().SetCurrentDirectory(Root().c_str());
    EXPECT_TRUE(MakeDirectoryTree("single"));
    EXPECT_TRUE(DirectoryExists(Path("single")));
    GetFileSystem().SetCurrentDirectory("");

    OutputCapture output;
    EXPECT_FALSE(CreateDirectoryReporting(Path("t/file/x")));
    EXPECT_EQ(output.Take(), "CreateDirectory '" + Path("t/file/x") + "' failed: \n");
}

TEST_F(FileUtilitiesTest, PersistentDataAndCurrentDirectory)
{
    SetShellDocumentsPath(Path("docs/deep/er").c_str());
    EXPECT_EQ(GetPersistentDataPath(), Path("docs/deep/er"));
    EXPECT_TRUE(DirectoryExists(Path("docs/deep/er")));
    WriteFile(Path("blocked"), "");
    // A plain file stands where a folder is needed, so the documents folder can't be made and the
    // answer is an empty path.
    SetShellDocumentsPath(Path("blocked/docs").c_str());
    EXPECT_EQ(GetPersistentDataPath(), "");
    SetShellDocumentsPath("");
    EXPECT_EQ(GetPersistentDataPath(), "");

    // The "data" folder is not created here: the current directory is only a prefix for relative
    // names and need not exist.
    SetCurrentDirectoryPath(Path("data"));
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory(), Path("data"));
    EXPECT_EQ(ResolveAbsolutePath("mainData"), Path("data/mainData"));
    ResetCurrentDirectory();
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory(), "");

    StreamedResource a{"clip", 10, 20};
    StreamedResource b{"clip", 10, 20};
    EXPECT_EQ(a, b);
    b.m_Size = 21;
    EXPECT_NE(a, b);
}

TEST_F(FileUtilitiesTest, MoveFileOrDirectory)
{
    WriteFile(Path("from"), "new");
    WriteFile(Path("to"), "old");
    EXPECT_TRUE(MoveFileOrDirectory(Path("from"), Path("to")));
    EXPECT_EQ(ReadFile(Path("to")), "new");
    EXPECT_FALSE(Exists(Path("from")));
    // No backup of the replaced file may stay behind.
    EXPECT_FALSE(Exists(Path("to.bak")));

    ASSERT_TRUE(CreateDirectoryIfMissing(Path("folder")));
    // A file does not replace a folder, and the refused move keeps its source.
    EXPECT_FALSE(MoveFileOrDirectory(Path("to"), Path("folder")));
    EXPECT_TRUE(Exists(Path("to")));
    EXPECT_FALSE(MoveFileOrDirectory(Path("to"), Path("no/parent/here")));

    // On a volume that ignores case both names mean the same folder, so the target seems to exist
    // already. The move must not take that for a conflict.
    EXPECT_TRUE(MoveFileOrDirectory(Path("folder"), Path("FOLDER"))); // a change of case only
    EXPECT_TRUE(DirectoryExists(Path("FOLDER")));

    // Between file systems: copied, then the source goes.
    GetFileSystem().MountMemoryFileSystem();
    EXPECT_TRUE(MoveFileOrDirectory(Path("to"), "mem:/moved"));
    EngineString bytes;
    EXPECT_TRUE(ReadFileToString(bytes, "mem:/moved"));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(Exists(Path("to")));
    EXPECT_TRUE(MoveFileOrDirectory("mem:/moved", Path("back")));
    EXPECT_EQ(ReadFile(Path("back")), "new");
    EXPECT_FALSE(GetFileSystem().IsMounted(GetFileSystem().GetMemoryFileSystem())); // emptied
}

TEST_F(FileUtilitiesTest, SimpleFileReadsWritesAndRetries)
{
    SimpleFile file;
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(Path("simple"), kFileOpenWrite, 0));
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(file.GetPosition(), 6u);
    // A positioned write moves the file position too: it ends at 2 + 2 = 4, not at the old end of
    // 6.
    EXPECT_TRUE(file.WriteAt(2, "CD", 2));
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(Path("simple")), "abCDef");

    ASSERT_TRUE(file.Open(Path("simple"), kFileOpenRead, 0));
    char buffer[8];
    EXPECT_EQ(file.ReadAt(4, buffer, 8), 2u);
    EXPECT_EQ(file.GetPosition(), 6u);
    // Leaves the position at 2, so the plain read that follows takes bytes 2 to 4, "CDe", and ends
    // at 5.
    EXPECT_EQ(file.ReadAt(0, buffer, 2), 2u);
    EXPECT_EQ(file.Read(buffer, 3), 3u); // carries on after the last read
    EXPECT_EQ(EngineString(buffer, 3), "CDe");
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_FALSE(file.Write("x", 1));

    // The object still holds "simple" open here. A failed open lets go of that file as well, so
    // IsOpen is false afterwards.
    EXPECT_FALSE(file.Open(Path("later"), kFileOpenRead, 0));
    EXPECT_FALSE(file.IsOpen());

    // Created while the retries wait: the open succeeds on a later attempt.
    std::thread creator(
        [this]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            WriteFile(Path("later"), "arrived");
        });
    // An EXPECT and not an ASSERT, since returning early would destroy a thread that is still
    // joinable and end the program. The join comes before the read, so the creator has finished
    // writing by then.
    EXPECT_TRUE(file.Open(Path("later"), kFileOpenRead, kSimpleFileRetryOpen));
    creator.join();
    EXPECT_EQ(file.Read(buffer, 7), 7u);
    EXPECT_EQ(EngineString(buffer, 7), "arrived");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(Path("never"), kFileOpenRead, kSimpleFileRetryOpen));
    // Only a lower bound is checked, because sleeps may run longer than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750)); // four pauses
}
