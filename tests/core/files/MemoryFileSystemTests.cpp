/*
 * Runs the in-memory file system through its own interface and through the global file helpers,
 * which reach it by the "mem:/" prefix. The fixture mounts it before each test and keeps a pointer
 * to it, which the tests go on using even after an unmount. Path tests cover folded keys, listing,
 * deletion and moves; handle tests follow how open readers and writers change an entry's state.
 * The two storage classes and MemoryFile are also built directly, without a path, to check sizes,
 * gaps and positions byte by byte.
 */
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "core/memory/MemoryManager.h"
#include "tests/core/files/FilesTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
class MemoryTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The pointer is borrowed from the global file system. Mounting again after an unmount
        // yields the same object, so it never needs refreshing within a test.
        m_Memory = GetFileSystem().MountMemoryFileSystem();
    }

    MemoryFileSystem& Memory() { return *m_Memory; }

    // Collects the listed paths in a set, so expectations do not depend on the order of
    // enumeration. A path reported twice would count once.
    std::set<EngineString> List(const char* path, bool recursive)
    {
        dynamic_array<FileEntryInfo> records;
        EXPECT_TRUE(GetFileSystem().Enumerate(path, records, recursive, 0));
        std::set<EngineString> paths;
        for (const FileEntryInfo& r : records)
            paths.insert(r.path);
        return paths;
    }

    // The assertion returns from this helper only, so after a failure the calling test still runs
    // on, already marked as failed.
    void Create(std::initializer_list<const char*> files)
    {
        for (const char* f : files)
            ASSERT_TRUE(Memory().CreateEmptyFile(f)) << f;
    }

private:
    MemoryFileSystem* m_Memory = nullptr;
};
} // namespace

TEST_F(MemoryTest, KeysFoldCaseAndSeparators)
{
    struct Case
    {
        const char* path;
        const char* key;
    };
    // The third row shows that the prefix is found inside a longer path: "x/" before it is
    // dropped, and so is the second slash after it. Both spellings of the bare prefix give the
    // empty key, which stands for the root.
    const Case cases[] = {
        {"mem:/Dir/File.bin", "dir/file.bin"},
        {"mem:/dir/file.bin/", "dir/file.bin"},
        {"x/mem://dir/FILE.bin", "dir/file.bin"},
        {"mem:/", ""},
        {"mem:", ""},
        {"mem:/\xc3\x84", "\xc3\x84"}, // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(Memory().GetKey(c.path), c.key) << c.path;

    // Written as "A.txt" and read as "a.txt/": both reduce to the key "a.txt".
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "mem:/A.txt"));
    EngineString bytes;
    EXPECT_TRUE(ReadFileToString(bytes, "mem:/a.txt/"));
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(GetFileLength("MEM:/a.txt"), 0u); // the prefix itself is not folded: a local path
    EXPECT_EQ(GetFileLength("mem:/A.TXT"), 3u);
    EXPECT_STREQ(Memory().GetName(), "Memory");
    EXPECT_EQ(Memory().ToAbsolutePath("x"), "mem:/x");
}

TEST_F(MemoryTest, EnumerateListsKeyRanges)
{
    // The names are chosen for their sort order. '!' sorts before '/' and 'b' after it, so "a!b"
    // and "ab" lie on either side of the "a/" keys. A match on "a" without the slash would wrongly
    // list both as children.
    Create({"mem:/a/x", "mem:/a/y/z", "mem:/ab", "mem:/a!b", "mem:/top"});
    ASSERT_TRUE(Memory().CreateDirectory("mem:/a"));

    EXPECT_EQ(List("mem:/", true),
              (std::set<EngineString>{"mem:/a", "mem:/a/x", "mem:/a/y/z", "mem:/ab", "mem:/a!b", "mem:/top"}));
    EXPECT_EQ(List("mem:/", false), (std::set<EngineString>{"mem:/a", "mem:/ab", "mem:/a!b", "mem:/top"}));
    EXPECT_EQ(List("mem:/a", true), (std::set<EngineString>{"mem:/a/x", "mem:/a/y/z"}));
    // "a/y" was never created as an entry of its own, so a flat listing shows "a/x" alone and does
    // not invent a folder for "a/y/z".
    EXPECT_EQ(List("mem:/a", false), (std::set<EngineString>{"mem:/a/x"}));

    dynamic_array<FileEntryInfo> records;
    EXPECT_TRUE(Memory().Enumerate("a", records, false, nullptr, 0)); // relative: keys alone
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].path, "a/x");
    EXPECT_FALSE(records[0].isDirectory);
    // A folder that does not exist is a failure, not an empty listing.
    EXPECT_FALSE(Memory().Enumerate("mem:/missing", records, false, nullptr, 0));
}

TEST_F(MemoryTest, DeleteDirectoriesAndRoot)
{
    Create({"mem:/a/x", "mem:/a/y/z", "mem:/ab"});
    ASSERT_TRUE(Memory().CreateDirectory("mem:/a"));

    // A refused delete must leave the children in place, as the next line checks.
    EXPECT_FALSE(Memory().Delete("mem:/a", false)); // has children
    EXPECT_TRUE(Memory().Exists("mem:/a/x"));
    // The root cannot be deleted, even recursively.
    EXPECT_FALSE(Memory().Delete("mem:/", true));
    EXPECT_FALSE(Memory().Delete("mem:/missing", true));

    EXPECT_TRUE(Memory().Delete("mem:/a", true));
    EXPECT_FALSE(Memory().Exists("mem:/a"));
    EXPECT_FALSE(Memory().Exists("mem:/a/y/z"));
    // "ab" begins with the same letter but is not below "a/", so the recursive delete must pass it
    // by.
    EXPECT_TRUE(Memory().Exists("mem:/ab"));
}

TEST_F(MemoryTest, DeletingTheLastFileUnmounts)
{
    FileSystem& fs = GetFileSystem();
    ASSERT_TRUE(WriteBytesToFile("1", 1, "mem:/only"));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/only"));
    EXPECT_TRUE(Memory().IsEmpty());
    EXPECT_FALSE(fs.IsMounted(&Memory()));
    // With the mount gone, the same path falls through to the local handler.
    EXPECT_EQ(fs.FindHandler("mem:/only"), fs.GetLocalHandler());
    fs.MountMemoryFileSystem();
    fs.MountMemoryFileSystem(); // not twice
    EXPECT_EQ(fs.FindHandler("mem:/only"), &Memory());
    // One unmount has to undo both mounts above, which it could not do if the second had
    // registered the handler again.
    fs.Unmount(&Memory());
    EXPECT_FALSE(fs.IsMounted(&Memory()));
}

TEST_F(MemoryTest, BlocksReadZerosAndCutAtTheEnd)
{
    MultiBlocksMemoryFileData data(kMemFile);
    const EngineString tail(100, 'T');
    // Writing past the end of empty contents extends them: 20000 + 100 gives a size of 20100, and
    // the gap before the tail reads as zeros.
    EXPECT_EQ(data.Write(20000, tail.size(), tail.data()), tail.size());
    EXPECT_EQ(data.GetSize(), 20100u);

    // Filled with 'x' so that the zeros found below can only have been written by Read.
    std::vector<char> bytes(20100, 'x');
    EXPECT_EQ(data.Read(0, bytes.size(), bytes.data()), bytes.size());
    EXPECT_EQ(EngineString(bytes.data(), 20000), EngineString(20000, '\0')); // unwritten blocks and bytes
    EXPECT_EQ(EngineString(bytes.data() + 20000, 100), tail);

    // A read near the end copies size - offset bytes and nothing past them.
    std::vector<char> end(500, 'x');
    EXPECT_EQ(data.Read(20050, end.size(), end.data()), 50u);
    EXPECT_EQ(end[50], 'x');
    // An offset equal to the size is already the end, so nothing is read.
    EXPECT_EQ(data.Read(20100, 1, end.data()), 0u);

    // Truncation keeps what lies below the cut, and what was cut reads as
    // zeros when the file grows again.
    const EngineString head(20000, 'H');
    // Puts 'H' into bytes 0 to 19999, so that after the cut at 100 and the growth to 9000, bytes
    // 100 to 8999 would show 'H' again if old block contents came back.
    data.Write(0, head.size(), head.data());
    data.SetSize(100);
    EXPECT_EQ(data.GetSize(), 100u);
    data.SetSize(9000);
    std::vector<char> again(9000, 'x');
    EXPECT_EQ(data.Read(0, again.size(), again.data()), 9000u);
    EXPECT_EQ(EngineString(again.data(), 100), EngineString(100, 'H'));
    EXPECT_EQ(EngineString(again.data() + 100, 8900), EngineString(8900, '\0'));

    void* locked = data.Lock(); // larger than one block: a copy
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(static_cast<char*>(locked)[99], 'H');
    // Unlock takes the pointer that Lock returned, and must be called after the last use of those
    // bytes.
    data.Unlock(locked);
}

TEST_F(MemoryTest, SingleBlockWrapsOrOwns)
{
    char caller[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The last argument, false, leaves ownership of the buffer with the caller, so a stack array
    // can be wrapped. The object itself is on the heap and is let go with Release.
    SingleBlockMemoryFileData* wrapped =
        velto::NewWithLabel<SingleBlockMemoryFileData>(kMemFile, kMemFile, caller, 8, false);
    EXPECT_EQ(wrapped->Lock(), caller); // not copied
    wrapped->Unlock(caller);
    // Only 8 - 6 = 2 of the four bytes fit, so "WX" is stored and 2 is returned. At offset 8
    // nothing fits and the result is 0.
    EXPECT_EQ(wrapped->Write(6, 4, "WXYZ"), 2u); // a caller's buffer never grows
    EXPECT_EQ(EngineString(caller, 8), "abcdefWX");
    EXPECT_EQ(wrapped->Write(8, 1, "!"), 0u);
    // An explicit SetSize may grow what Write could not. Bytes 8 to 10 become zeros and the '!'
    // lands in the last byte, 11.
    wrapped->SetSize(12); // copied into owned bytes first
    EXPECT_EQ(wrapped->Write(11, 1, "!"), 1u);
    char out[12];
    EXPECT_EQ(wrapped->Read(0, 12, out), 12u);
    EXPECT_EQ(EngineString(out, 12), EngineString("abcdefWX\0\0\0!", 12));
    wrapped->Release();

    // Without a buffer, 64 is room to grow into and not a size. The contents start empty, and two
    // bytes written at offset 4 make the size 6.
    SingleBlockMemoryFileData reserved(kMemFile, nullptr, 64, false);
    EXPECT_EQ(reserved.GetSize(), 0u);
    EXPECT_EQ(reserved.Write(4, 2, "ok"), 2u);
    char gap[6];
    EXPECT_EQ(reserved.Read(0, 6, gap), 6u);
    EXPECT_EQ(EngineString(gap, 6), EngineString("\0\0\0\0ok", 6));

    // AddFile takes this block over, so it must come from the engine's allocator and must not be
    // freed here.
    void* owned = VELTO_MALLOC(kMemFile, 3);
    std::memcpy(owned, "own", 3);
    ASSERT_TRUE(Memory().AddFile("mem:/owned", owned, 3, true)); // freed with the contents
    EngineString bytes;
    EXPECT_TRUE(ReadFileToString(bytes, "mem:/owned"));
    EXPECT_EQ(bytes, "own");
    EXPECT_TRUE(Memory().AddFile("mem:/owned", caller, 2, false)); // replaces
    EXPECT_TRUE(ReadFileToString(bytes, "mem:/owned"));
    EXPECT_EQ(bytes, "ab");
}

// Origin 3 counts from the end like the local handler: size + offset.
TEST_F(MemoryTest, SeekMatchesTheLocalHandler)
{
    const EngineString hundred(100, 'h');
    ASSERT_TRUE(WriteBytesToFile(hundred.data(), 100, "mem:/seek"));
    WriteFile(Path("seek"), hundred);

    // Runs the same seeks through the memory and the local handler. For 100 bytes they end at 100
    // - 10 = 90, then 90 + 5 = 95, then 3.
    for (const EngineString& path : {EngineString("mem:/seek"), Path("seek")})
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0)) << path;
        EXPECT_TRUE(file.Seek(-10, kFileSeekEnd)) << path;
        EXPECT_EQ(file.GetEntry().GetAccessorHandler()->Tell(file.GetEntry()), 90u) << path;
        EXPECT_TRUE(file.Seek(5, kFileSeekCurrent));
        EXPECT_EQ(file.GetEntry().GetAccessorHandler()->Tell(file.GetEntry()), 95u);
        EXPECT_TRUE(file.Seek(3, kFileSeekBegin));
        EXPECT_EQ(file.GetEntry().GetAccessorHandler()->Tell(file.GetEntry()), 3u);
    }
    MemoryFile file(nullptr, kFileOpenReadWrite, kMemFile);
    // The write leaves the position at 100. Both seeks below aim outside 0 to 100, at 101 and -1,
    // and a refused seek must not move it.
    file.Write(100, hundred.data(), nullptr);
    EXPECT_FALSE(file.Seek(1, kFileSeekEnd)); // past the end
    EXPECT_FALSE(file.Seek(-101, kFileSeekEnd));
    EXPECT_EQ(file.Tell(), 100u);
}

TEST_F(MemoryTest, OpenStatesAndModes)
{
    const char* path = "mem:/state";
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath(path, kFileOpenWrite, 0));
    EXPECT_EQ(Memory().GetEntryState(path), MemoryFileSystem::kStateOpenForWriting);
    EXPECT_TRUE(Memory().IsFileLocked(path));
    uint64_t count = 0;
    ASSERT_TRUE(writer.Write(5, "hello", &count));
    char buffer[8];
    EXPECT_FALSE(writer.ReadAt(0, 5, buffer, &count)); // write-only

    FileAccessor reader;
    EXPECT_FALSE(reader.OpenPath(path, kFileOpenRead, 0)); // a writer holds it
    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.OpenPath(path, kFileOpenAppend, 0));
    // Being refused because of another handle is told apart from a missing file, which gives
    // kFileErrorNotFound below.
    EXPECT_EQ(secondWriter.GetEntry().GetLastError(), kFileErrorOther);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Memory().GetEntryState(path), MemoryFileSystem::kStateIdle);

    FileAccessor first;
    FileAccessor second;
    ASSERT_TRUE(first.OpenPath(path, kFileOpenRead, 0));
    ASSERT_TRUE(second.OpenPath(path, kFileOpenRead, 0));
    EXPECT_EQ(Memory().GetEntryState(path), MemoryFileSystem::kStateOpenForReading);
    EXPECT_FALSE(first.Write(1, "x", &count)); // read-only

    // A writer may join readers; once it closes, new readers are let in again.
    FileAccessor appender;
    ASSERT_TRUE(appender.OpenPath(path, kFileOpenAppend, 0));
    ASSERT_TRUE(appender.Write(1, "!", &count));
    ASSERT_TRUE(appender.Close());
    // The state falls back to reading, not idle, because the first two readers are still open.
    EXPECT_EQ(Memory().GetEntryState(path), MemoryFileSystem::kStateOpenForReading);
    FileAccessor third;
    EXPECT_TRUE(third.OpenPath(path, kFileOpenRead, 0));
    // A reader opened before the append sees the new byte, since handles share the contents.
    // Asking for 8 bytes succeeds with a count of 6.
    EXPECT_TRUE(first.ReadAt(0, 8, buffer, &count));
    EXPECT_EQ(EngineString(buffer, count), "hello!");
    first.Close();
    second.Close();
    third.Close();
    EXPECT_EQ(Memory().GetEntryState(path), MemoryFileSystem::kStateIdle);

    FileAccessor missing;
    EXPECT_FALSE(missing.OpenPath("mem:/missing", kFileOpenRead, 0));
    EXPECT_EQ(missing.GetEntry().GetLastError(), kFileErrorNotFound);
    ASSERT_TRUE(Memory().CreateDirectory("mem:/folder"));
    FileAccessor folder;
    // A folder's key is taken, and opening it for writing must not turn it into a file.
    EXPECT_FALSE(folder.OpenPath("mem:/folder", kFileOpenWrite, 0));
}

TEST_F(MemoryTest, MoveHandsOverTheContents)
{
    // Deleting the last entry unmounts the file system, so one unrelated file stays for the whole
    // test.
    Create({"mem:/stays-mounted"});
    ASSERT_TRUE(WriteBytesToFile("old", 3, "mem:/source"));
    ASSERT_TRUE(WriteBytesToFile("target", 6, "mem:/target"));

    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/source", kFileOpenRead, 0));
    FilePathEntry from("mem:/source");
    FilePathEntry to("mem:/target");
    EXPECT_TRUE(Memory().Move(from, to));
    EXPECT_FALSE(Memory().Exists("mem:/source"));
    EngineString bytes;
    EXPECT_TRUE(ReadFileToString(bytes, "mem:/target"));
    EXPECT_EQ(bytes, "old");
    // The reader opened on the source now counts against the target.
    EXPECT_EQ(Memory().GetEntryState("mem:/target"), MemoryFileSystem::kStateOpenForReading);
    reader.Close();
    // The open count travels with the contents: closing a handle opened as "mem:/source" must
    // release "mem:/target".
    EXPECT_EQ(Memory().GetEntryState("mem:/target"), MemoryFileSystem::kStateIdle);

    // A file still open keeps contents that were deleted meanwhile.
    FileAccessor keeper;
    ASSERT_TRUE(keeper.OpenPath("mem:/target", kFileOpenRead, 0));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/target"));
    char buffer[4];
    uint64_t count = 0;
    EXPECT_TRUE(keeper.ReadAt(0, 3, buffer, &count));
    EXPECT_EQ(EngineString(buffer, count), "old");
    keeper.Close();

    ASSERT_TRUE(WriteBytesToFile("a", 1, "mem:/a"));
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/busy", kFileOpenWrite, 0));
    FilePathEntry a("mem:/a");
    FilePathEntry busy("mem:/busy");
    EXPECT_FALSE(Memory().Move(a, busy)); // onto a file open for writing
    // Folds to the key "a", so source and target are the same entry.
    FilePathEntry same("mem:/A");
    EXPECT_FALSE(Memory().Move(a, same));
    ASSERT_TRUE(Memory().CreateDirectory("mem:/dir"));
    FilePathEntry dir("mem:/dir");
    EXPECT_FALSE(Memory().Move(dir, busy)); // folders are not moved
    writer.Close();
}
