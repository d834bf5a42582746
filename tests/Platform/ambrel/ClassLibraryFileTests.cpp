// The class library's whole-file read and path joining.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace ambrel;

namespace
{
class ClassLibraryFiles : public testing::Test
{
protected:
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }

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
    const std::string bytes("\x00\x01\xFFnodes\n", 9);
    std::ofstream(folder / "data.bin", std::ios::binary) << bytes;
    std::ofstream(folder / "empty.bin", std::ios::binary);

    ArrayOf<uint8_t>* read = FileReadAllBytes(NewString((folder / "data.bin").c_str()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->Data()), read->length), bytes);
    EXPECT_EQ(read->klass->elementClass->name, "Byte");
    EXPECT_EQ(FileReadAllBytes(NewString((folder / "empty.bin").c_str()))->length, 0u);

    const std::string missing = (folder / "missing.bin").string();
    try
    {
        FileReadAllBytes(NewString(missing.c_str()));
        ADD_FAILURE() << "a missing file was read";
    }
    catch (const ManagedException& e)
    {
        auto* exception = static_cast<Exception*>(e.GetObject());
        EXPECT_EQ(exception->klass->name, "FileNotFoundException");
        EXPECT_EQ(exception->klass->parent->name, "IOException");
        EXPECT_EQ(StringToUTF8(exception->message), "Could not find file \"" + missing + "\".");
        EXPECT_EQ(static_cast<uint32_t>(exception->hresult), 0x80070002u);
    }
    EXPECT_EQ(ExceptionOf([&] { FileReadAllBytes(NewString(folder.c_str())); }), "IOException");
    EXPECT_EQ(ExceptionOf([] { FileReadAllBytes(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(ExceptionOf([] { FileReadAllBytes(NewString("")); }), "ArgumentException");
    std::filesystem::remove_all(folder);
}
} // namespace
