// Streamed web files end to end through the decompression thread: both
// payload kinds into memory and into the disk cache, every chunking, the
// checksum, the length rules, hostile names, and the thread's life cycle.
#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/online/FileStream.h"
#include "Runtime/online/WebStream.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/online/WebStreamWriter.h"
#include "tests/support/ScopedLogCapture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <unistd.h>

using namespace webtest;

namespace
{
std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class StreamRun
{
public:
    StreamRun(const char* cacheURL = nullptr, uint32_t crc = 0) : m_Stream(new WebStream(cacheURL, 0, 0, crc))
    {
        m_Stream->Retain();
    }
    ~StreamRun() { m_Stream->Release(); }
    WebStream& operator*() { return *m_Stream; }
    WebStream* operator->() { return m_Stream; }

    // Feeds in chunks of 1..maxChunk bytes (all at once for 0), then waits.
    void FeedAll(const std::vector<uint8_t>& bytes, size_t maxChunk, uint32_t seed = 1)
    {
        std::mt19937 random(seed);
        size_t at = 0;
        while (at < bytes.size())
        {
            size_t chunk = maxChunk == 0 ? bytes.size() : 1 + random() % maxChunk;
            chunk = std::min(chunk, bytes.size() - at);
            m_Stream->Feed(bytes.data() + at, chunk, false);
            at += chunk;
        }
        m_Stream->Feed(nullptr, 0, true);
        ASSERT_TRUE(m_Stream->WaitForCompletion(nullptr));
    }

private:
    WebStream* m_Stream;
};

std::vector<StreamFile> SampleFiles(uint32_t seed, size_t big = 300 * 1024)
{
    return {{"CAB-sample" + std::to_string(seed), PatternBytes(big, seed)},
            {"CAB-sample" + std::to_string(seed) + ".resS", RandomBytes(5000, seed + 1)},
            {"empty.txt", {}},
            {"sub/dir/last.bin", RandomBytes(777, seed + 2)}};
}

void ExpectFilesIn(const std::string& folder, const std::vector<StreamFile>& files)
{
    for (const StreamFile& f : files)
        EXPECT_EQ(ReadWholeFile(std::string(JoinPath(folder, f.name).c_str())), AsString(f.bytes)) << f.name;
}

StreamOptions RawOptions()
{
    StreamOptions options;
    options.compressed = false;
    return options;
}

std::string MemoryFolderOf(WebStream& stream)
{
    std::vector<EngineString> paths = stream.GetCompletedPaths();
    return paths.empty() ? std::string() : std::string(GetParentDirectory(paths.front()).c_str());
}
} // namespace

class WebStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureOnlineEngine(); }
};

TEST_F(WebStreamTest, BothKindsArriveWholeInMemoryWhateverTheChunking)
{
    uint32_t seed = 10;
    for (bool compressed : {true, false})
        for (size_t chunk : {size_t(0), size_t(1) << 20, size_t(70000), size_t(4096)})
        {
            const std::vector<StreamFile> files = SampleFiles(++seed);
            StreamOptions options;
            options.compressed = compressed;
            const std::vector<uint8_t> bytes = BuildWebStream(files, options);
            StreamRun run;
            run.FeedAll(bytes, chunk, seed);
            EXPECT_FALSE(run->HasError()) << run->GetError();
            EXPECT_TRUE(run->IsDone());
            EXPECT_EQ(run->GetCacheKind(), compressed ? kCompressedMemory : kUncompressedMemory);
            EXPECT_EQ(run->GetLevelsComplete(), 1);
            const std::string folder = MemoryFolderOf(*run);
            EXPECT_EQ(folder, "mem:/CAB-sample" + std::to_string(seed)) << "named after its first file";
            ExpectFilesIn(folder, files);
        }
}

TEST_F(WebStreamTest, OneByteChunksOfASmallStream)
{
    const std::vector<StreamFile> files = {{"CAB-tiny", RandomBytes(3000, 3)}};
    for (bool compressed : {true, false})
    {
        StreamOptions options;
        options.compressed = compressed;
        StreamRun run;
        run.FeedAll(BuildWebStream(files, options), 1);
        EXPECT_FALSE(run->HasError()) << run->GetError();
        ExpectFilesIn(MemoryFolderOf(*run), files);
    }
}

TEST_F(WebStreamTest, StreamsOfVersionZeroAndOneLoad)
{
    // Their header gives no total size: the download's length does.
    for (uint32_t version : {0u, 1u})
        for (bool compressed : {false, true})
        {
            const std::vector<StreamFile> files = {{"CAB-old" + std::to_string(version), RandomBytes(200000, version)}};
            StreamOptions options;
            options.version = version;
            options.compressed = compressed;
            StreamRun run;
            run.FeedAll(BuildWebStream(files, options), 50000);
            EXPECT_FALSE(run->HasError()) << "version " << version << ": " << run->GetError();
            EXPECT_TRUE(run->IsDone());
            ExpectFilesIn(MemoryFolderOf(*run), files);
        }
}

TEST_F(WebStreamTest, ATruncatedOrOverlongDownloadIsABadLength)
{
    const std::vector<StreamFile> files = {{"CAB-len", RandomBytes(100000, 5)}};
    StreamOptions options;
    options.compressed = false;
    std::vector<uint8_t> bytes = BuildWebStream(files, options);
    bytes.resize(bytes.size() - 10);
    StreamRun run;
    run.FeedAll(bytes, 30000);
    EXPECT_TRUE(run->HasError());
    EXPECT_EQ(run->GetError(), "Bad file length.");
    EXPECT_TRUE(run->IsDone());
}

TEST_F(WebStreamTest, TheChecksumHoldsDoneBackAndAWrongOneIsAnError)
{
    const std::vector<StreamFile> files = SampleFiles(40, 200000);
    const std::vector<uint8_t> bytes = BuildWebStream(files);
    {
        StreamRun run(nullptr, CrcOfFiles(files));
        run.FeedAll(bytes, 100000);
        EXPECT_FALSE(run->HasError()) << run->GetError();
        EXPECT_TRUE(run->IsDone());
    }
    {
        const uint32_t wrong = CrcOfFiles(files) ^ 0x5a5a;
        StreamRun run(nullptr, wrong);
        run.FeedAll(bytes, 100000);
        ASSERT_TRUE(run->HasError());
        char expected[160];
        std::snprintf(expected, sizeof(expected),
                      "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", wrong,
                      CrcOfFiles(files));
        EXPECT_EQ(run->GetError(), expected);
        EXPECT_TRUE(run->IsDone());
    }
}

TEST_F(WebStreamTest, WithAChecksumTheStreamIsNotDoneBeforeItsEnd)
{
    const std::vector<StreamFile> files = {{"CAB-slow", RandomBytes(600000, 8)}};
    StreamOptions options;
    options.compressed = false;
    options.levelEnds = {1000};
    const std::vector<uint8_t> bytes = BuildWebStream(files, options);
    StreamRun withCrc(nullptr, CrcOfFiles(files)), withoutCrc;
    withCrc->Feed(bytes.data(), bytes.size() / 2, false);
    withoutCrc->Feed(bytes.data(), bytes.size() / 2, false);
    for (int i = 0; i < 500 && withoutCrc->GetProcessedSize() < 1000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    UpdateWebStreams();
    EXPECT_TRUE(withoutCrc->IsDone()) << "its one needed level is complete";
    EXPECT_FALSE(withCrc->IsDone()) << "the checksum is not checked yet";
    withCrc->Feed(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2, true);
    withoutCrc->Feed(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2, true);
    ASSERT_TRUE(withCrc->WaitForCompletion(nullptr));
    ASSERT_TRUE(withoutCrc->WaitForCompletion(nullptr));
    EXPECT_TRUE(withCrc->IsDone());
}

TEST_F(WebStreamTest, AStreamThatNeedsNoLevelIsReadyOnceItCanBePublished)
{
    const std::vector<StreamFile> files = {{"CAB-nolevel", RandomBytes(1000, 3)}};
    StreamOptions options;
    options.noLevels = true;
    options.levelsNeeded = 0;
    StreamRun run(nullptr, CrcOfFiles(files));
    run.FeedAll(BuildWebStream(files, options), 0);
    EXPECT_FALSE(run->HasError()) << run->GetError();
    EXPECT_TRUE(run->IsDone()) << "ready with nothing needed, not waiting forever";
}

TEST_F(WebStreamTest, AHeaderAcrossTheFirstBufferStillLoads)
{
    const std::vector<StreamFile> files = {{"CAB-wide", RandomBytes(20000, 9)}};
    for (uint32_t padding : {kWebStreamBufferSize - 60, kWebStreamBufferSize - 80 + 3, kWebStreamBufferSize + 10})
        for (bool compressed : {true, false})
        {
            StreamOptions options;
            options.compressed = compressed;
            options.headerPadding = padding;
            StreamRun run;
            run.FeedAll(BuildWebStream(files, options), 0);
            EXPECT_FALSE(run->HasError()) << padding << ": " << run->GetError();
            ExpectFilesIn(MemoryFolderOf(*run), files);
        }
}

TEST_F(WebStreamTest, BrokenDataEndsWithItsMessage)
{
    const std::vector<StreamFile> files = {{"CAB-bad", PatternBytes(100000, 12)}};
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> bytes = BuildWebStream(files);
        WebStreamHeader header;
        ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
        std::vector<uint8_t> corrupt = bytes;
        for (size_t i = header.headerSize + 40; i < corrupt.size(); i += 97)
            corrupt[i] ^= 0xFF;
        cases.push_back({"corrupt LZMA data", corrupt, nullptr});
        std::vector<uint8_t> shortHeader(bytes.begin(), bytes.begin() + header.headerSize + 12);
        cases.push_back({"an LZMA header cut short", shortHeader,
                         "Invalid Velto Web File (LZMA header to short, got 12, needed 13)."});
        std::vector<uint8_t> badProps = bytes;
        badProps[header.headerSize] = 250;
        cases.push_back(
            {"bad LZMA properties", badProps, "Invalid Velto Web File (Couldn't Decode LZMA Header, Error"});
        // Dictionary sizes past the largest a stream is written with are refused
        // before anything is allocated for them; 4 GB is what 497 bytes asked.
        for (const uint32_t dictionary : {0xFFFFFFFFu, kMaxLzmaDictionarySize + 1})
        {
            std::vector<uint8_t> bigDictionary = bytes;
            for (int i = 0; i < 4; ++i)
                bigDictionary[header.headerSize + 1 + i] = uint8_t(dictionary >> (8 * i));
            cases.push_back(
                {"a dictionary past the largest", bigDictionary, "Invalid Velto Web File (LZMA dictionary of "});
        }
        std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + 20);
        cases.push_back({"a header cut short", headerOnly, "Invalid Velto Web File (Can't parse header)."});
    }
    for (const Case& c : cases)
    {
        StreamRun run;
        run.FeedAll(c.bytes, 40000);
        ASSERT_TRUE(run->HasError()) << c.what;
        EXPECT_TRUE(run->IsDone()) << c.what;
        if (c.error != nullptr)
        {
            EXPECT_EQ(std::string(run->GetError().c_str()).rfind(c.error, 0), 0u) << c.what << ": " << run->GetError();
        }
    }
}

TEST_F(WebStreamTest, FeedingAfterAnErrorNeitherBlocksNorKeepsTheBytes)
{
    // The directory names a file outside the folder: the thread ends on the
    // first buffer while the download goes on.
    std::vector<StreamFile> files = {{"../escape", RandomBytes(100, 1)}, {"CAB-rest", RandomBytes(3 << 20, 2)}};
    const std::vector<uint8_t> bytes = BuildWebStream(files, RawOptions());
    StreamRun run;
    run.FeedAll(bytes, 64 * 1024);
    EXPECT_TRUE(run->HasError());
    EXPECT_LE(run->GetBuffersInFlight(), kWebStreamMaxBuffersInFlight);
}

TEST_F(WebStreamTest, NoDecodingBufferIsAFailureNotAnEmptySuccess)
{
    SetFileStreamOutputAllocationFailsForTests(true);
    StreamRun run;
    run.FeedAll(BuildWebStream({{"CAB-nomem", RandomBytes(1000, 1)}}), 0);
    SetFileStreamOutputAllocationFailsForTests(false);
    ASSERT_TRUE(run->HasError());
    EXPECT_EQ(run->GetError(), "Invalid Velto Web File (Couldn't allocate the decompression buffer).");
    EXPECT_TRUE(run->IsDone());
}

TEST_F(WebStreamTest, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten)
{
    const std::string outside = "/tmp/velto-escape-" + std::to_string(::getpid());
    std::filesystem::remove_all(outside);
    for (const std::string& name :
         {std::string("../../../../../..") + outside + "/pwned", outside + "/pwned", std::string("a/../../escape"),
          // The cache folder's own files: a copy would lose them.
          std::string("__info"), std::string("__lock"), std::string("./x/../__lock")})
        for (bool compressed : {true, false})
        {
            StreamOptions options;
            options.compressed = compressed;
            const std::vector<StreamFile> files = {{"CAB-first", RandomBytes(100, 1)}, {name, RandomBytes(100, 2)}};
            StreamRun run;
            run.FeedAll(BuildWebStream(files, options), 0);
            ASSERT_TRUE(run->HasError()) << name;
            EXPECT_EQ(run->GetError(), "Invalid Velto Web File (Unsafe file name in Directory).");
            EXPECT_TRUE(run->GetCompletedPaths().empty()) << "nothing was written";
            EXPECT_FALSE(DirectoryExists("mem:/CAB-first"));
        }
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(WebStreamTest, AMemoryStreamOnItsOwnNeverWritesToARealMemFolder)
{
    // Deleting the last memory file unmounts the memory file system; a stream
    // used without a web stream around it must mount it again, not let its
    // "mem:/" paths reach the disk in the current folder.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("velto-memfolder-" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(work);
    const std::vector<StreamFile> files = {{"CAB-alone", RandomBytes(2000, 3)}, {"sub/b.resS", RandomBytes(500, 4)}};
    const std::vector<uint8_t> payload = CompressLzma(BuildPayload(files));
    FileSystem& fs = GetFileSystem();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        fs.Unmount(fs.GetMemoryFileSystem());
        CompressedFileStreamMemory stream;
        stream.Process(payload.data(), payload.size());
        stream.Finish();
        EXPECT_TRUE(stream.GetError().empty()) << stream.GetError();
        EXPECT_TRUE(fs.IsMounted(fs.GetMemoryFileSystem()));
        EXPECT_TRUE(IsFile("mem:/CAB-alone/sub/b.resS"));
    }
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(work / "mem:"));
    std::filesystem::remove_all(work);
    GetFileSystem().MountMemoryFileSystem();
}

TEST_F(WebStreamTest, MemoryFoldersTakeTheFirstNameThenNumbers)
{
    const std::vector<StreamFile> files = {{"CAB-same", RandomBytes(100, 1)}};
    StreamRun first, second;
    first.FeedAll(BuildWebStream(files), 0);
    second.FeedAll(BuildWebStream(files), 0);
    EXPECT_EQ(MemoryFolderOf(*first), "mem:/CAB-same");
    EXPECT_EQ(std::string(MemoryFolderOf(*second)).rfind("mem:/VeltoWebStream-", 0), 0u) << MemoryFolderOf(*second);
}

TEST_F(WebStreamTest, TheFilesOfAMemoryStreamLiveAsLongAsTheStream)
{
    const std::vector<StreamFile> files = {{"CAB-life", RandomBytes(1000, 1)}};
    std::string folder;
    {
        StreamRun run;
        run.FeedAll(BuildWebStream(files), 0);
        folder = MemoryFolderOf(*run);
        EXPECT_TRUE(IsFile(folder + "/CAB-life"));
    }
    EXPECT_FALSE(IsFile(folder + "/CAB-life"));
    EXPECT_EQ(GetLiveWebStreamCount(), 0u);
}

TEST_F(WebStreamTest, TheLastReleaseDuringWorkStopsTheThread)
{
    const std::vector<StreamFile> files = {{"CAB-drop", PatternBytes(4 << 20, 3)}};
    const std::vector<uint8_t> bytes = BuildWebStream(files);
    for (int i = 0; i < 5; ++i)
    {
        WebStream* stream = new WebStream(nullptr, 0, 0, 0);
        stream->Retain();
        stream->Feed(bytes.data(), bytes.size() / (i + 2), false);
        stream->Release();
    }
    EXPECT_EQ(GetLiveWebStreamCount(), 0u);
    EXPECT_FALSE(DirectoryExists("mem:/CAB-drop"));
    EXPECT_LE(GetPooledWebStreamBufferCount(), 4u);
}

TEST_F(WebStreamTest, TheFeederWaitsForTheDecoderAndShutdownJoinsTheThreads)
{
    // More than nine buffers at once: the feeder has to wait its turn.
    const std::vector<StreamFile> files = {{"CAB-big", RandomBytes(3 << 20, 4)}};
    const std::vector<uint8_t> bytes = BuildWebStream(files, RawOptions());
    StreamRun run;
    std::atomic<int> maxInFlight{0};
    std::atomic<bool> watching{true};
    std::thread watcher(
        [&]
        {
            while (watching.load())
                maxInFlight.store(std::max(maxInFlight.load(), run->GetBuffersInFlight()));
        });
    run.FeedAll(bytes, 1 << 20);
    watching.store(false);
    watcher.join();
    EXPECT_FALSE(run->HasError()) << run->GetError();
    EXPECT_LE(maxInFlight.load(), kWebStreamMaxBuffersInFlight);
    ExpectFilesIn(MemoryFolderOf(*run), files);
}

TEST_F(WebStreamTest, WaitingOnTheMainThreadFeedsInsteadOfDeadlocking)
{
    const std::vector<StreamFile> files = {{"CAB-wait", RandomBytes(400000, 6)}};
    const std::vector<uint8_t> bytes = BuildWebStream(files);
    StreamRun run;
    size_t at = 0;
    // The pump delivers the rest of the download, as the transport would.
    const bool ended = run->WaitForCompletion(
        [&]
        {
            if (at >= bytes.size())
                return false;
            const size_t chunk = std::min<size_t>(30000, bytes.size() - at);
            run->Feed(bytes.data() + at, chunk, at + chunk == bytes.size());
            at += chunk;
            return at < bytes.size();
        });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(run->HasError()) << run->GetError();
    StreamRun neverFed;
    EXPECT_FALSE(neverFed->WaitForCompletion(nullptr)) << "nothing can arrive: no wait forever";
}

TEST_F(WebStreamTest, StreamsSharingTheDecoderBlockAndReferencesFromManyThreads)
{
    // An 8 MiB dictionary: the decoders take turns with the one cached block.
    std::vector<std::vector<StreamFile>> files;
    std::vector<std::vector<uint8_t>> streams;
    for (uint32_t i = 0; i < 3; ++i)
    {
        files.push_back({{"CAB-shared" + std::to_string(i), PatternBytes(300000, 20 + i)}});
        StreamOptions options;
        options.dictionarySize = 8u << 20;
        streams.push_back(BuildWebStream(files.back(), options));
    }
    std::vector<WebStream*> running;
    for (const std::vector<uint8_t>& bytes : streams)
    {
        WebStream* stream = new WebStream(nullptr, 0, 0, 0);
        stream->Retain();
        stream->Feed(bytes.data(), bytes.size(), true);
        running.push_back(stream);
    }
    // Other threads hold and drop references while the streams work.
    std::vector<std::thread> holders;
    for (int t = 0; t < 4; ++t)
        holders.emplace_back(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                    for (WebStream* stream : running)
                    {
                        stream->Retain();
                        stream->IsDone();
                        stream->Release();
                    }
            });
    for (std::thread& t : holders)
        t.join();
    for (size_t i = 0; i < running.size(); ++i)
    {
        ASSERT_TRUE(running[i]->WaitForCompletion(nullptr));
        EXPECT_FALSE(running[i]->HasError()) << running[i]->GetError();
        ExpectFilesIn(MemoryFolderOf(*running[i]), files[i]);
        EXPECT_EQ(running[i]->GetRefCount(), 1);
        running[i]->Release();
    }
}

TEST_F(WebStreamTest, ShutdownJoinsTheThreadsOfStreamsStillAlive)
{
    const std::vector<uint8_t> bytes = BuildWebStream({{"CAB-shutdown", PatternBytes(2 << 20, 30)}});
    WebStream* stream = new WebStream(nullptr, 0, 0, 0);
    stream->Retain();
    stream->Feed(bytes.data(), bytes.size() / 2, false);
    ShutdownWebStreams();
    EXPECT_EQ(stream->GetRefCount(), 1) << "the owner's reference stays";
    stream->Release();
    EXPECT_EQ(GetLiveWebStreamCount(), 0u);
    EXPECT_EQ(GetPooledWebStreamBufferCount(), 0u);
    StartupWebStreams();
}

// ---- the disk cache ----
class DiskStreamTest : public WebStreamTest
{
protected:
    ScratchCache cache;
};

TEST_F(DiskStreamTest, ADiskStreamMovesIntoTheCacheWithItsInfo)
{
    const std::vector<StreamFile> files = SampleFiles(60, 100000);
    for (bool compressed : {true, false})
    {
        StreamOptions options;
        options.compressed = compressed;
        const std::string url = "http://user:secret@127.0.0.1/bundles/level.bundle?v=" + std::to_string(compressed);
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
        StreamRun run(url.c_str());
        run.FeedAll(BuildWebStream(files, options), 60000);
        ASSERT_FALSE(run->HasError()) << run->GetError();
        EXPECT_EQ(run->GetCacheKind(), compressed ? kCompressedDiskCache : kUncompressedDiskCache);
        Cache& c = GetCachingManager().GetCurrentCache();
        const std::string entry = c.GetPath(c.GetEntryName(url, 0, 0), false).c_str();
        ExpectFilesIn(entry, files);
        std::vector<EngineString> listed;
        int64_t time = 0;
        ASSERT_TRUE(Cache::ReadEntryInfo(entry, &time, &listed));
        EXPECT_EQ(listed.size(), files.size());
        EXPECT_FALSE(IsFile(entry + "/__lock"));
        EXPECT_FALSE(log.ConsoleContains("secret")) << "credentials are never printed";
        EXPECT_TRUE(log.ConsoleContains("cached to"));
    }
}

TEST_F(DiskStreamTest, AFullOrUnusableCacheFallsBackToMemoryWithItsMessage)
{
    const std::vector<StreamFile> files = {{"CAB-fall", RandomBytes(50000, 2)}};
    struct Case
    {
        const char* what;
        std::function<void(const std::string& url)> prepare;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"full", [](const std::string&) { GetCachingManager().GetCurrentCache().SetMaximumBytes(1000); },
         "Not enough space in cache to write file."},
        {"unwritable",
         [this](const std::string&)
         {
             // The scratch area cannot be made: a file stands where its folder goes.
             std::filesystem::create_directories(cache.Library() + "/VeltoCache");
             std::filesystem::remove_all(cache.Library() + "/VeltoCache/Temp");
             WriteBytesToFile("x", 1, cache.Library() + "/VeltoCache/Temp");
         },
         "Couldn't create cache directory!"},
        {"in use",
         [](const std::string& url)
         {
             Cache& c = GetCachingManager().GetCurrentCache();
             const EngineString entry = c.GetPath(c.GetEntryName(url, 0, 0), false);
             MakeDirectoryTree(entry);
             c.AddInUse(entry);
         },
         "Couldn't remove existing cached file."},
    };
    int n = 0;
    for (const Case& c : cases)
        for (bool compressed : {true, false})
        {
            const std::string url = "http://127.0.0.1/fall" + std::to_string(++n) + ".bundle";
            GetCachingManager().GetCurrentCache().SetMaximumBytes(INT64_MAX);
            c.prepare(url);
            StreamOptions options;
            options.compressed = compressed;
            velto::test::ScopedLogCapture log;
            StreamRun run(url.c_str());
            run.FeedAll(BuildWebStream(files, options), 0);
            EXPECT_FALSE(run->HasError()) << c.what << ": " << run->GetError();
            EXPECT_EQ(run->GetCacheKind(), compressed ? kCompressedMemory : kUncompressedMemory) << c.what;
            EXPECT_EQ(run->GetCacheFallbackReason(), c.message) << c.what;
            EXPECT_TRUE(log.Contains(c.message)) << c.what;
            ExpectFilesIn(MemoryFolderOf(*run), files);
        }
}
