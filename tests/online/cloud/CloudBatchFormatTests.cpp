// The cloud archive and the posted block: group directory names, the events
// and header files as written and read back, the JSON body and its block
// identifier, damaged archive entries and the archive's size cap.
#include "core/utility/Hash128.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/online/cloud/CloudEventGroup.h"
#include "Runtime/online/cloud/DataDispatcher.h"
#include "tests/online/cloud/CloudTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace VeltoEngine::CloudWebService;
using namespace cloudtest;

namespace
{
struct Group
{
    CloudEventGroup group;
    explicit Group(const std::string& archive, const char* header = "{\"s\":1}")
    {
        group.Initialize(archive.c_str(), 0, nullptr);
        group.SetHeader(header);
    }
    void Add(const std::string& text, uint32_t flags = 0)
    {
        CloudEvent* event = new CloudEvent(text.data(), text.size(), flags);
        group.AddEvent(event);
        event->Release();
    }
};

std::vector<std::pair<uint32_t, std::string>> Events(const CloudEventGroup& group)
{
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const CloudEvent* event : group.GetEvents())
        out.emplace_back(event->GetFlags(), std::string(event->GetText().data(), event->GetText().size()));
    return out;
}

uint32_t HeaderHashLow(const std::string& header)
{
    uint64_t a = 0x12345678, b = 0x12345678;
    SpookyHash::Hash128(header.data(), header.size(), &a, &b);
    return static_cast<uint32_t>(a);
}
} // namespace

TEST(CloudBatchFormat, DirectoryNameIsTheIdAndEightHexDigitsOfTheHeaderHash)
{
    EXPECT_EQ(MakeCloudGroupId(1700000000u, 7), 1700000000ull * 100000 + 7);
    // A header whose hash has small low bits still gives eight digits.
    std::string header;
    for (int i = 0; HeaderHashLow(header) >= 0x10000; ++i)
        header = "{\"n\":" + std::to_string(i) + "}";
    char expected[64];
    std::snprintf(expected, sizeof(expected), "170000000000007.%08x", HeaderHashLow(header));
    const EngineString name = MakeCloudGroupDirectoryName(MakeCloudGroupId(1700000000u, 7), header.c_str());
    EXPECT_STREQ(name.c_str(), expected);
    EXPECT_EQ(std::string(name.c_str()).substr(16, 4), "0000");
}

TEST(CloudBatchFormat, GroupsOpenedInOneSecondDifferByTheCounterStep)
{
    ScratchFolder folder;
    Group a(folder.Path()), b(folder.Path());
    const time_t before = time(nullptr);
    a.Add("{}");
    b.Add("{}");
    ASSERT_EQ(a.group.GetCreationTime(), b.group.GetCreationTime()) << "the second changed; run again";
    EXPECT_GE(a.group.GetCreationTime(), uint32_t(before));
    EXPECT_EQ(b.group.GetGroupId() - a.group.GetGroupId(), 1u);
    EXPECT_EQ(a.group.GetGroupId() / 100000, a.group.GetCreationTime());
}

TEST(CloudBatchFormat, EventsFileHoldsOneLinePerEventWithFlagsInFront)
{
    ScratchFolder folder;
    Group g(folder.Path());
    const std::string big(10050, 'x');
    g.Add("{\"a\":1}");
    g.Add("{\"b\":2}", 2);
    g.Add(big, 1);
    ASSERT_TRUE(g.group.Save());
    EXPECT_FALSE(g.group.dirty);
    const std::string dir = folder / g.group.GetDirectoryName().c_str();
    EXPECT_EQ(ReadFile(dir + "/e"), "{\"a\":1}\n(2){\"b\":2}\n(1)" + big + "\n");
    EXPECT_EQ(ReadFile(dir + "/s"), "{\"s\":1}");
    const std::regex pattern("[0-9]+\\.[0-9a-f]{8}");
    EXPECT_TRUE(std::regex_match(g.group.GetDirectoryName().c_str(), pattern)) << g.group.GetDirectoryName().c_str();
}

TEST(CloudBatchFormat, SavedGroupsReadBackThroughTheSmallBuffer)
{
    ScratchFolder folder;
    Group g(folder.Path());
    const std::string big(5000, 'y'); // spans several 2048-byte chunks
    g.Add("{\"a\":1}", 0);
    g.Add(big, 2);
    g.Add("{\"c\":3}", 7);
    ASSERT_TRUE(g.group.Save());
    CloudEventGroup loaded;
    loaded.Initialize(folder.Path().c_str(), 4, nullptr);
    char buffer[2048];
    ASSERT_TRUE(loaded.Load(g.group.GetDirectoryName(), buffer, sizeof(buffer)));
    EXPECT_EQ(Events(loaded), Events(g.group));
    EXPECT_STREQ(loaded.GetHeader().c_str(), "{\"s\":1}");
    EXPECT_EQ(loaded.GetDirectoryName(), g.group.GetDirectoryName());
    EXPECT_FALSE(loaded.dirty);
}

TEST(CloudBatchFormat, LinesAreReadAsTheFormatReadsThem)
{
    struct Case
    {
        const char* file;
        std::vector<std::pair<uint32_t, std::string>> events;
    };
    const Case cases[] = {
        // A text that itself begins with a parenthesised number takes it as flags.
        {"(5){\"x\":1}\n", {{5, "{\"x\":1}"}}},
        // A text with a line feed is two events; empty lines give none.
        {"{\"a\":\n1}\n\n", {{0, "{\"a\":"}, {0, "1}"}}},
        // The last line without its line feed is lost.
        {"{\"a\":1}\n{\"b\":2}", {{0, "{\"a\":1}"}}},
        // Not "(%u)": flags 0 and the whole text, parenthesis included.
        {"(x){}\n(7\n", {{0, "(x){}"}, {0, "(7"}}},
        // The text after the first ")" may be empty.
        {"(3)\n", {{3, ""}}},
    };
    for (const Case& c : cases)
    {
        ScratchFolder folder;
        WriteFile(folder / "1.00000000/e", c.file);
        WriteFile(folder / "1.00000000/s", "{}");
        CloudEventGroup loaded;
        loaded.Initialize(folder.Path().c_str(), 4, nullptr);
        char buffer[16];
        ASSERT_TRUE(loaded.Load("1.00000000", buffer, sizeof(buffer))) << c.file;
        EXPECT_EQ(Events(loaded), c.events) << c.file;
    }
}

TEST(CloudBatchFormat, LoadSucceedsWhenEitherFileReads)
{
    char buffer[2048];
    {
        ScratchFolder folder;
        WriteFile(folder / "1.a/s", "{\"h\":1}");
        WriteFile(folder / "1.a/e", "");
        CloudEventGroup loaded;
        loaded.Initialize(folder.Path().c_str(), 4, nullptr);
        EXPECT_TRUE(loaded.Load("1.a", buffer, sizeof(buffer)));
        EXPECT_EQ(loaded.GetEventCount(), 0u);
        EXPECT_STREQ(loaded.GetHeader().c_str(), "{\"h\":1}");
    }
    {
        ScratchFolder folder;
        WriteFile(folder / "1.a/e", "{}\n");
        CloudEventGroup loaded;
        loaded.Initialize(folder.Path().c_str(), 4, nullptr);
        loaded.SetHeader("kept");
        EXPECT_TRUE(loaded.Load("1.a", buffer, sizeof(buffer)));
        EXPECT_STREQ(loaded.GetHeader().c_str(), "kept");
    }
    {
        ScratchFolder folder;
        WriteFile(folder / "1.a/junk", "x");
        CloudEventGroup loaded;
        loaded.Initialize(folder.Path().c_str(), 4, nullptr);
        EXPECT_FALSE(loaded.Load("1.a", buffer, sizeof(buffer)));
    }
}

TEST(CloudBatchFormat, WriteBackKeepsOnlyTheRemainingEvents)
{
    ScratchFolder folder;
    Group g(folder.Path());
    for (int i = 0; i < 4; ++i)
        g.Add("{\"i\":" + std::to_string(i) + "}");
    ASSERT_TRUE(g.group.Save());
    g.group.RemoveFront(3);
    EXPECT_TRUE(g.group.dirty);
    ASSERT_TRUE(g.group.Save());
    EXPECT_EQ(ReadFile(folder / (std::string(g.group.GetDirectoryName().c_str()) + "/e")), "{\"i\":3}\n");
}

// A save is whole only when both files are written: a group one of whose
// files could not be written stays dirty and reports the failure, so the
// next close or save writes it again and the archive never holds events
// without their header (or the other way round) as if saved.
TEST(CloudBatchFormat, ASaveWithEitherFileUnwrittenFailsAndStaysDirty)
{
    for (const char* file : {"e", "s"})
    {
        SCOPED_TRACE(file);
        ScratchFolder folder;
        Group g(folder.Path());
        g.Add("{\"a\":1}");
        ASSERT_TRUE(g.group.Save());
        const std::string dir = folder / g.group.GetDirectoryName().c_str();
        // A directory in the file's place: the file cannot be opened for writing.
        std::filesystem::remove(dir + "/" + file);
        std::filesystem::create_directory(dir + "/" + file);
        g.Add("{\"b\":2}");
        EXPECT_FALSE(g.group.Save());
        EXPECT_TRUE(g.group.dirty);
        std::filesystem::remove(dir + "/" + file);
        EXPECT_TRUE(g.group.Save()) << "the next save writes it";
        EXPECT_FALSE(g.group.dirty);
        EXPECT_EQ(ReadFile(dir + "/e"), "{\"a\":1}\n{\"b\":2}\n");
        EXPECT_EQ(ReadFile(dir + "/s"), "{\"s\":1}");
    }
}

TEST(CloudBatchFormat, BlockBodyHasTheHeaderMemberOnlyWithAHeader)
{
    ScratchFolder folder;
    Group withHeader(folder.Path(), "{\"p\":\"x\"}");
    withHeader.Add("{\"a\":1}");
    withHeader.Add("");
    withHeader.Add("{\"c\":3}");
    withHeader.Add("{\"d\":4}");
    EXPECT_STREQ(withHeader.group.BuildBlockBody(3, "header", "events").c_str(),
                 "{\"header\":{\"p\":\"x\"},\"events\":[{\"a\":1},{\"c\":3}]}");
    Group noHeader(folder.Path(), "");
    noHeader.Add("");
    noHeader.Add("");
    EXPECT_STREQ(noHeader.group.BuildBlockBody(2, "h", "ev").c_str(), "{\"ev\":[]}");
}

TEST(CloudBatchFormat, BlockIdentifierIsTheBodyHashInMemoryOrder)
{
    const EngineString body = "{\"events\":[{\"a\":1}]}";
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(body.data(), body.size(), &a, &b);
    char expected[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(expected + 2 * i, 3, "%02x", unsigned(((i < 8 ? a : b) >> (8 * (i % 8))) & 0xFF));
    EXPECT_STREQ(MakeCloudBlockIdentifier(body).c_str(), expected);
    EXPECT_NE(MakeCloudBlockIdentifier(body), MakeCloudBlockIdentifier("{\"events\":[]}"));
}

TEST(CloudBatchFormat, ArchiveCapDropsTheOldestGroupsFirst)
{
    ScratchFolder folder;
    const std::string payload(400, 'p');
    for (const char* name : {"300.00000001", "100.00000001", "200.00000001", "400.00000001"})
        WriteFile(folder / (std::string(name) + "/e"), payload + "\n");
    // 4 x 401 bytes over a cap of 900: the two oldest go, the newest stays.
    EXPECT_EQ(TrimCloudArchive(folder.Path().c_str(), 900, "400.00000001"), 2);
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"300.00000001", "400.00000001"}));
    // The group kept is never dropped, even alone over the cap.
    EXPECT_EQ(TrimCloudArchive(folder.Path().c_str(), 10, "300.00000001"), 1);
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"300.00000001"}));
}

TEST(CloudBatchFormat, ArchiveOverItsCapIsTrimmedToTheLowerMark)
{
    ScratchFolder folder;
    const std::string payload(400, 'p');
    for (const char* name : {"100.00000001", "200.00000001", "300.00000001", "400.00000001"})
        WriteFile(folder / (std::string(name) + "/e"), payload + "\n");
    uint64_t remaining = 0;
    // Under the cap nothing goes, whatever the lower mark; the bytes are told.
    EXPECT_EQ(TrimCloudArchive(folder.Path().c_str(), 2000, "400.00000001", &remaining, 100), 0);
    EXPECT_EQ(remaining, 4u * 401);
    // Over it (1604 > 1500), down to 900 rather than to 1500.
    EXPECT_EQ(TrimCloudArchive(folder.Path().c_str(), 1500, "400.00000001", &remaining, 900), 2);
    EXPECT_EQ(remaining, 2u * 401);
    EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"300.00000001", "400.00000001"}));
}
