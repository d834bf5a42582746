// The streamed web file header, the safety of the names a stream carries
// and credentials in URLs.
#include "Runtime/online/WebStreamFormat.h"
#include "tests/online/WebStreamWriter.h"

#include <gtest/gtest.h>
#include <random>

using namespace webtest;

namespace
{
int Parse(const std::vector<uint8_t>& bytes, size_t length, WebStreamHeader* out = nullptr)
{
    WebStreamHeader header;
    // A copy of exactly `length` bytes: the sanitizers catch a read past it.
    std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + length);
    const int result = ParseWebStreamHeader(header, copy.data(), copy.data() + copy.size());
    if (out)
        *out = header;
    return result;
}

std::vector<uint8_t> StreamOfVersion(uint32_t version, int needed = 1, uint32_t padding = 0)
{
    StreamOptions options;
    options.compressed = false;
    options.version = version;
    options.levelsNeeded = needed;
    options.headerPadding = padding;
    return BuildWebStream({{"CAB-one", {1, 2, 3}}}, options);
}

uint32_t HeaderSizeOf(const std::vector<uint8_t>& stream)
{
    WebStreamHeader header;
    ParseWebStreamHeader(header, stream.data(), stream.data() + stream.size());
    return header.headerSize;
}
} // namespace

TEST(WebStreamHeader, EveryVersionParsesWithItsOptionalFields)
{
    for (uint32_t version : {0u, 1u, 2u, 3u})
    {
        const std::vector<uint8_t> stream = StreamOfVersion(version);
        WebStreamHeader header;
        ASSERT_EQ(Parse(stream, stream.size(), &header), kWebStreamHeaderComplete) << version;
        EXPECT_TRUE(header.complete);
        EXPECT_FALSE(header.compressed);
        EXPECT_EQ(header.streamVersion, version);
        EXPECT_EQ(header.firstVersion, "5.x.x");
        EXPECT_EQ(header.secondVersion, "5.2.3p1");
        EXPECT_EQ(header.levels.size(), 1u);
        EXPECT_EQ(header.completeFileSize, version >= 2 ? stream.size() : 0u) << version;
    }
}

TEST(WebStreamHeader, EveryTruncationIsIncompleteAndTheWholeHeaderIsComplete)
{
    // Each prefix shorter than the header answers 1 (never reading past it).
    for (uint32_t version : {1u, 3u})
    {
        const std::vector<uint8_t> stream = StreamOfVersion(version, 1, 7);
        const uint32_t headerSize = HeaderSizeOf(stream);
        for (size_t length = 0; length < headerSize; ++length)
            EXPECT_EQ(Parse(stream, length), kWebStreamHeaderIncomplete)
                << "version " << version << " length " << length;
        EXPECT_EQ(Parse(stream, headerSize), kWebStreamHeaderComplete);
    }
}

TEST(WebStreamHeader, SignaturesAndLevelCountsThatAreNotStreams)
{
    const std::vector<uint8_t> other = {'V', 'e', 'l', 't', 'o', 'Z', 'i', 'p', 0, 0, 0, 0, 3};
    EXPECT_EQ(Parse(other, other.size()), kWebStreamNotAStream);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0};
    EXPECT_EQ(Parse(png, png.size()), kWebStreamNotAStream);
    // levels needed equal to the count is accepted, one more is refused.
    EXPECT_EQ(Parse(StreamOfVersion(3, 1), StreamOfVersion(3, 1).size()), kWebStreamHeaderComplete);
    const std::vector<uint8_t> tooMany = StreamOfVersion(3, 2);
    EXPECT_EQ(Parse(tooMany, tooMany.size()), kWebStreamNotAStream);
}

TEST(WebStreamHeader, AHugeLevelCountEndsInIncompleteWithoutSizingATable)
{
    std::vector<uint8_t> stream = StreamOfVersion(3);
    // The level count field follows header size and levels needed.
    const size_t countAt = std::string("VeltoRaw").size() + 1 + 4 + 6 + 8 + 4 + 4 + 4;
    stream[countAt] = 0xFF;
    stream[countAt + 1] = 0xFF;
    stream[countAt + 2] = 0xFF;
    stream[countAt + 3] = 0xFF;
    EXPECT_EQ(Parse(stream, stream.size()), kWebStreamHeaderIncomplete);
}

TEST(WebStreamHeader, ARandomisedHeaderNeverReadsPastItsEnd)
{
    std::mt19937 random(7);
    const std::vector<uint8_t> base = StreamOfVersion(3);
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<uint8_t> bytes = base;
        const int flips = 1 + random() % 4;
        for (int f = 0; f < flips; ++f)
            bytes[8 + random() % (bytes.size() - 8)] = static_cast<uint8_t>(random());
        const size_t length = random() % (bytes.size() + 1);
        const int result = Parse(bytes, length);
        EXPECT_TRUE(result == 0 || result == 1 || result == 2);
    }
}

TEST(StreamFileNames, SafeNamesAreNormalisedAndEscapingOnesRefused)
{
    struct Case
    {
        const char* name;
        bool accepted;
        const char* normalised;
    };
    const Case cases[] = {
        {"CAB-abc", true, "CAB-abc"},
        {"folder/file.resS", true, "folder/file.resS"},
        {"a\\b\\c", true, "a/b/c"},
        {"a//b/./c", true, "a/b/c"},
        {"a/../b", true, "b"},
        {"a/b/../../c", true, "c"},
        {"", false, ""},
        {".", false, ""},
        {"..", false, ""},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"/etc/passwd", false, ""},
        {"\\windows\\x", false, ""},
        {"c:/x", false, ""},
        {"mem:/other", false, ""},
        {"a\\..\\..\\x", false, ""},
        {"__info", false, ""},
        {"__lock", false, ""},
        {"a/../__lock", false, ""},
        {"sub/__info", true, "sub/__info"},
        {"__lock2", true, "__lock2"},
    };
    for (const Case& c : cases)
    {
        EngineString out;
        EXPECT_EQ(NormalizeStreamFileName(c.name, out), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ(out, c.normalised) << c.name;
        }
    }
}

TEST(StreamFileNames, NormalisedNamesNeverLeaveTheirBase)
{
    // Property: an accepted name is relative, has no "." or ".." part and
    // normalises to itself.
    std::mt19937 random(11);
    const char* const parts[] = {"a", "b", "..", ".", "", "\\", "/", "x.y", ":", "..."};
    for (int i = 0; i < 20000; ++i)
    {
        std::string name;
        const int count = 1 + random() % 6;
        for (int p = 0; p < count; ++p)
        {
            name += parts[random() % 10];
            if (random() % 2)
                name += '/';
        }
        EngineString out;
        if (!NormalizeStreamFileName(name, out))
            continue;
        ASSERT_FALSE(out.empty()) << name;
        ASSERT_NE(out.front(), '/') << name;
        for (const std::string& part : {std::string("/../"), std::string("/./")})
            ASSERT_EQ(("/" + std::string(out.c_str()) + "/").find(part), std::string::npos) << name << " -> " << out;
        EngineString again;
        ASSERT_TRUE(NormalizeStreamFileName(out, again));
        ASSERT_EQ(again, out);
    }
}

TEST(UrlCredentials, AreTakenOutAndTheRestKept)
{
    EXPECT_EQ(StripUrlCredentials("http://user:secret@host:8080/a/b.bundle?v=2#top"),
              "http://host:8080/a/b.bundle?v=2#top");
    EXPECT_EQ(StripUrlCredentials("https://user@host/x"), "https://host/x");
    EXPECT_EQ(StripUrlCredentials("http://host/path@with-at"), "http://host/path@with-at");
    EXPECT_EQ(StripUrlCredentials("http://host/?mail=a@b"), "http://host/?mail=a@b");
    EXPECT_EQ(StripUrlCredentials("file.bundle"), "file.bundle");
}
