// A mapped file's pages a read has copied out leave the process's resident
// memory and read the same bytes when touched again.
#include "core/files/MappedFileView.h"
#include "tests/core/files/FilesTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
// The resident kilobytes of the mapping that starts at `begin`, from the
// process's own map; -1 when no mapping starts there.
long ResidentKB(const void* begin)
{
    char start[32];
    std::snprintf(start, sizeof(start), "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(begin)));
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);)
    {
        if (line.rfind(start, 0) == 0)
            inside = true;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

class MappedFileViewTest : public FilesTest
{
};
} // namespace

TEST_F(MappedFileViewTest, DroppedPagesLeaveResidentMemoryAndReadTheSameBytes)
{
    constexpr size_t kSize = 1 << 20;
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < kSize; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(Path("mapped.bin"), bytes);
    MappedFileView view;
    ASSERT_TRUE(view.Open(Path("mapped.bin").c_str(), kSize));
    ASSERT_EQ(std::memcmp(view.Data(), bytes.data(), kSize), 0);
    ASSERT_GE(ResidentKB(view.Data()), long(kSize / 1024)) << "every page read is resident";

    // A range that starts and ends inside pages keeps those two pages.
    view.DropPages(100, kSize - 200);
    EXPECT_LE(ResidentKB(view.Data()), 8);
    view.DropPages(0, kSize * 4); // past the end: clamped
    EXPECT_EQ(ResidentKB(view.Data()), 0);
    EXPECT_EQ(std::memcmp(view.Data(), bytes.data(), kSize), 0) << "the same bytes, read again";
    EXPECT_FALSE(view.Torn());
}
