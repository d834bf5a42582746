// The class library's whole-file reads and writes, folder listing and path
// joining.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ambrel;

namespace
{
// Checks the class library's file, folder and path calls against real files under the system's
// temporary folder. Tests that touch the disk build their own folder, with the process id in its
// name so that parallel runs stay apart, and remove it at the end. Expected files are mostly
// prepared and inspected with the C++ standard library, so a mistake in the calls under test
// cannot hide itself. Failures are compared by the class name of the managed exception.
class ClassLibraryFiles : public testing::Test
{
protected:
    // A fatal failure during start-up makes gtest skip the test body, so nothing runs without a
    // runtime.
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }

    // Returns "" when fn raises nothing, which lets a table of cases use "" for success. Only
    // managed exceptions are caught.
    template <typename Fn> static std::string ExceptionOf(Fn&& fn)
    {
        try
        {
            fn();
        }
        catch (const ManagedException& e)
        {
            return e.GetObject()->klass->name;
        }
        return "";
    }
};

TEST_F(ClassLibraryFiles, PathsCombineWithOneSeparator)
{
    // A separator is added only when the first part lacks one, a rooted second part replaces the
    // first, and an empty part leaves the other unchanged.
    const struct
    {
        const char* first;
        const char* second;
        const char* combined;
    } cases[] = {
        {"/data", "Paths", "/data/Paths"},
        {"/data/", "Paths", "/data/Paths"},
        {"/data", "/abs/x", "/abs/x"},
        {"", "Paths", "Paths"},
        {"/data", "", "/data"},
        {"a/b", "c/d.nodes", "a/b/c/d.nodes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToUTF8(PathCombine(NewString(c.first), NewString(c.second))), c.combined)
            << c.first << " + " << c.second;
    EXPECT_EQ(ExceptionOf([] { PathCombine(nullptr, NewString("x")); }), "ArgumentNullException");
    EXPECT_EQ(ExceptionOf([] { PathCombine(NewString("x"), nullptr); }), "ArgumentNullException");
}

TEST_F(ClassLibraryFiles, ReadAllBytesReadsTheWholeFileOrRaises)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velto-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The count is explicit because the content starts with a NUL, at which a plain C string would
    // end: three raw bytes, five letters and the newline make 9.
    const std::string bytes("\x00\x01\xFFnodes\n", 9);
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // read below.
    std::ofstream(folder / "data.bin", std::ios::binary) << bytes;
    std::ofstream(folder / "empty.bin", std::ios::binary);

    ArrayOf<uint8_t>* read = FileReadAllBytes(NewString((folder / "data.bin").c_str()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->Data()), read->length), bytes);
    EXPECT_EQ(read->klass->elementClass->name, "Byte");
    // An empty file gives an array of length zero, not null.
    EXPECT_EQ(FileReadAllBytes(NewString((folder / "empty.bin").c_str()))->length, 0u);

    const std::string missing = (folder / "missing.bin").string();
    // Written out instead of using ExceptionOf because the message, the parent class and the
    // result code are checked too.
    try
    {
        FileReadAllBytes(NewString(missing.c_str()));
        // Reached only when the call above returns normally.
        ADD_FAILURE() << "a missing file was read";
    }
    catch (const ManagedException& e)
    {
        auto* exception = static_cast<Exception*>(e.GetObject());
        EXPECT_EQ(exception->klass->name, "FileNotFoundException");
        EXPECT_EQ(exception->klass->parent->name, "IOException");
        EXPECT_EQ(StringToUTF8(exception->message), "Could not find file \"" + missing + "\".");
        // The field is compared as unsigned because the code has its top bit set and would be
        // negative as a signed 32-bit number.
        EXPECT_EQ(static_cast<uint32_t>(exception->hresult), 0x80070002u);
    }
    // A folder exists but cannot be read as a file, so this raises IOException itself and not the
    // file-not-found class derived from it.
    EXPECT_EQ(ExceptionOf([&] { FileReadAllBytes(NewString(folder.c_str())); }), "IOException");
    EXPECT_EQ(ExceptionOf([] { FileReadAllBytes(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(ExceptionOf([] { FileReadAllBytes(NewString("")); }), "ArgumentException");
    std::filesystem::remove_all(folder);
}
// Directory listings come in no fixed order, so they are sorted before comparing. The sort is by
// byte, which puts a leading dot before letters.
std::vector<std::string> Sorted(ArrayOf<String*>* paths)
{
    std::vector<std::string> out;
    for (String* path : *paths)
        out.push_back(StringToUTF8(path));
    std::sort(out.begin(), out.end());
    return out;
}

// Removes what an earlier run with the same process id may have left, then hands back an empty
// folder. The caller removes it when done.
std::filesystem::path FreshFolder(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Reads the raw bytes without the class library, so a written file is checked independently of
// FileReadAllText.
std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ClassLibraryFiles, WriteAllTextReplacesTheWholeFileAndReadAllTextReadsItBack)
{
    const std::filesystem::path folder = FreshFolder("velto-text");
    const std::string file = (folder / "level.txt").string();
    // The old content is 32 bytes and the new text 17, so a write that did not truncate would
    // leave a visible tail.
    std::ofstream(file, std::ios::binary) << "an older and much longer content";
    FileWriteAllText(NewString(file.c_str()), NewString("{\"name\":\"Cr\xC3\xA8me\"}"));
    // The exact comparison also shows that no byte-order mark is written in front of the text.
    EXPECT_EQ(Contents(file), "{\"name\":\"Cr\xC3\xA8me\"}");
    EXPECT_EQ(StringToUTF8(FileReadAllText(NewString(file.c_str()))), "{\"name\":\"Cr\xC3\xA8me\"}");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBFmarked";
    EXPECT_EQ(StringToUTF8(FileReadAllText(NewString(file.c_str()))), "marked") << "the byte-order mark is skipped";

    // Failures write nothing and leave no file behind.
    const std::string missing = (folder / "no-folder" / "x.txt").string();
    EXPECT_EQ(ExceptionOf([&] { FileWriteAllText(NewString(missing.c_str()), NewString("x")); }),
              "DirectoryNotFoundException");
    EXPECT_EQ(ExceptionOf([&] { FileWriteAllText(NewString(folder.c_str()), NewString("x")); }), "IOException");
    EXPECT_EQ(ExceptionOf([] { FileWriteAllText(nullptr, NewString("x")); }), "ArgumentNullException");
    EXPECT_EQ(ExceptionOf([] { FileWriteAllText(NewString(""), NewString("x")); }), "ArgumentException");
    // Lists the folder after the failed writes: neither x.txt nor its missing parent folder may
    // have appeared.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"level.txt"});
    std::filesystem::remove_all(folder);
}

TEST_F(ClassLibraryFiles, FoldersListTheirSubFoldersAndTheFilesMatchingAPattern)
{
    const std::filesystem::path folder = FreshFolder("velto-list");
    for (const char* sub : {"one", "two.level"})
        std::filesystem::create_directories(folder / sub);
    // The names probe the edges of the pattern: c.levels goes on past the match and must be left
    // out, while a leading dot does not hide .e.level from the star. The folder two.level fits the
    // pattern too but is not a file.
    for (const char* name : {"a.level", "b.level", "c.levels", "d.txt", ".e.level"})
        std::ofstream(folder / name) << "x";
    const std::string base = folder.string();
    EXPECT_EQ(Sorted(DirectoryGetDirectories(NewString(base.c_str()))),
              (std::vector<std::string>{base + "/one", base + "/two.level"}));
    EXPECT_EQ(Sorted(DirectoryGetFiles(NewString(base.c_str()), NewString("*.level"))),
              (std::vector<std::string>{base + "/.e.level", base + "/a.level", base + "/b.level"}));
    // The trailing slash on the folder must not be doubled in the results, and the question mark
    // stands for the single character d.
    EXPECT_EQ(Sorted(DirectoryGetFiles(NewString((base + "/").c_str()), NewString("?.txt"))),
              (std::vector<std::string>{base + "/d.txt"}));
    EXPECT_EQ(ExceptionOf([&] { DirectoryGetDirectories(NewString((base + "/none").c_str())); }),
              "DirectoryNotFoundException");
    // A path that names a file is reported in the same way as a folder that does not exist.
    EXPECT_EQ(ExceptionOf([&] { DirectoryGetFiles(NewString((base + "/a.level").c_str()), NewString("*")); }),
              "DirectoryNotFoundException");
    EXPECT_EQ(ExceptionOf([&] { DirectoryGetFiles(NewString(base.c_str()), nullptr); }), "ArgumentNullException");
    std::filesystem::remove_all(folder);
}

TEST_F(ClassLibraryFiles, CreatingAFolderMakesTheMissingFoldersAboveAndLeavesAnExistingOneAsItIs)
{
    const std::filesystem::path folder = FreshFolder("velto-mkdir");
    // A plain file in the way, used both as the target itself and as a parent of the target.
    std::ofstream(folder / "file") << "x";
    std::filesystem::create_directories(folder / "kept");
    std::ofstream(folder / "kept" / "inside") << "kept";
    const struct
    {
        std::string path;
        const char* raised; // "" when the folder is made
    } cases[] = {
        {(folder / "one").string(), ""},
        {(folder / "a" / "b" / "c").string(), ""},
        {(folder / "trailing").string() + "/", ""},
        {(folder / "kept").string(), ""},
        {(folder / "file").string(), "IOException"},
        {(folder / "file" / "below").string(), "IOException"},
    };
    for (const auto& c : cases)
    {
        // An expected "" matches what ExceptionOf returns when nothing is raised.
        EXPECT_EQ(ExceptionOf([&] { DirectoryCreateDirectory(NewString(c.path.c_str())); }), c.raised) << c.path;
        if (*c.raised == '\0')
        {
            EXPECT_TRUE(std::filesystem::is_directory(c.path)) << c.path;
        }
    }
    // Reading the old content back shows that the existing folder was not emptied or made anew.
    std::ifstream kept(folder / "kept" / "inside");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
    // The two failing cases must not have turned the file into a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "file"));
    EXPECT_EQ(ExceptionOf([&] { DirectoryCreateDirectory(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(ExceptionOf([&] { DirectoryCreateDirectory(NewString("")); }), "ArgumentException");
    std::filesystem::remove_all(folder);
}

TEST_F(ClassLibraryFiles, ParentFoldersAndFileNamesComeFromThePathsText)
{
    // Dot segments are resolved before the last name is dropped: "/a/./b/../c" becomes "/a/c",
    // whose parent is "/a", and "/.." becomes the root, which has none. A trailing slash does not
    // count as a level.
    const struct
    {
        const char* path;
        const char* parent; // null at the root
    } parents[] = {
        {"/data/levels", "/data"}, {"/data/levels/", "/data"}, {"/data", "/"},
        {"/", nullptr},           {"/a/./b/../c", "/a"},      {"/..", nullptr},
    };
    for (const auto& c : parents)
    {
        String* parent = DirectoryGetParentFullName(NewString(c.path));
        // A null parent is replaced by a marker on both sides, so null and text can be compared in
        // one check.
        EXPECT_EQ(parent ? StringToUTF8(parent) : "<root>", c.parent ? c.parent : "<root>") << c.path;
    }
    const std::string cwd = StringToUTF8(DirectoryGetCurrentDirectory());
    EXPECT_EQ(cwd, std::filesystem::current_path().string());
    EXPECT_EQ(StringToUTF8(DirectoryGetParentFullName(NewString("relative"))), cwd) << "relative to the current one";

    const struct
    {
        const char* path;
        // Here a trailing slash does matter: nothing follows it, so the name is empty.
        const char* name;
    } names[] = {{"/data/a.level", "a.level"}, {"a.level", "a.level"}, {"/data/", ""}, {"", ""}};
    for (const auto& c : names)
        EXPECT_EQ(StringToUTF8(PathGetFileName(NewString(c.path))), c.name) << c.path;
    // Null comes back as null, where PathCombine raises an exception.
    EXPECT_EQ(PathGetFileName(nullptr), nullptr);
}
} // namespace
