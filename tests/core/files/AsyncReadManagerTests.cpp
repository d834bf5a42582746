/*
 * Exercises the manager that serves file reads on a thread of its own. A caller fills an
 * AsyncReadCommand, passes it to Request and then to WaitDone, and reads the result from its
 * status and buffer; both must stay alive until the wait returns. The thread keeps recently used
 * files open, so several tests look at which handles are cached and what closing them does.
 * Special memory file systems make reads fail, block or pause on demand, which lets the tests
 * steer the thread without reaching into the manager.
 */
#include "core/files/AsyncReadManager.h"
#include "core/files/FileUtilities.h"
#include "core/files/MemoryFileSystem.h"
#include "core/utility/StringUtility.h"
#include "tests/core/files/FilesTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Byte i is (7 * i + 31 * seed) mod 256, so neighbouring bytes differ and data from a wrong offset
// or file can be noticed. With seed 1 the bytes start 31, 38, 45.
EngineString Pattern(size_t size, int seed)
{
    EngineString bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 31) & 0xff);
    return bytes;
}

// Gives each test a fresh manager and a mounted memory file system. The manager is created last
// and destroyed first, so its thread runs only while the file systems are set up.
class AsyncReadTest : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        m_Memory = GetFileSystem().MountMemoryFileSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        // The thread may still hold files open, so it has to go before the base class takes the
        // file systems down.
        DestroyAsyncReadManager();
        FilesTest::TearDown();
    }

    // Reads and waits; answers the status.
    static AsyncReadStatus ReadNow(const EngineString& path, uint64_t offset, void* buffer, uint64_t size)
    {
        // The command may live on the stack because the wait below doesn't return while it is
        // still queued or being served.
        AsyncReadCommand command;
        command.path = path;
        command.offset = offset;
        command.size = size;
        command.buffer = buffer;
        GetAsyncReadManager().Request(command);
        GetAsyncReadManager().WaitDone(command);
        return command.GetStatus();
    }

    MemoryFileSystem& Memory() { return *m_Memory; }

private:
    MemoryFileSystem* m_Memory = nullptr;
};

// ReadAt fails for every file under "bad:/".
class FailingReads : public MemoryFileSystem
{
public:
    // Creating and opening files still works as in the base class, so a test can put a file here
    // and have the read itself be the step that fails.
    FailingReads() : MemoryFileSystem("bad:/", kMemFile) {}
    bool ReadAt(FilePathEntry&, uint64_t, uint64_t, void*, uint64_t* count) override
    {
        *count = 0;
        return false;
    }
};

// Reads under "gate:/" wait until the gate opens.
class GatedReads : public MemoryFileSystem
{
public:
    GatedReads() : MemoryFileSystem("gate:/", kMemFile) {}
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Lock);
            // The flag is set and announced before the wait, so a test can learn that the thread
            // is inside this read. The wait releases the lock, which lets Open and
            // WaitUntilEntered take it.
            m_Entered = true;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Open; });
        }
        // The real read runs after the lock is released, and its result is passed on unchanged.
        return MemoryFileSystem::ReadAt(entry, offset, size, buffer, count);
    }
    void WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // Tests the flag and not just the notification, so it returns at once when the read has
        // already been entered.
        m_Changed.wait(lock, [this] { return m_Entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Nothing sets this back to false, so later reads pass straight through.
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    // One condition variable serves both flags, and the waits differ in what they wait for; hence
    // notify_all and a predicate on each wait.
    std::condition_variable m_Changed;
    bool m_Entered = false;
    bool m_Open = false;
};

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t CountOf(const EngineString& text, const EngineString& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != EngineString::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// Covers a read from the middle of a file, a wait on a command that was never queued, and a
// command used for two reads in a row.
TEST_F(AsyncReadTest, ReadsRangesAndAnswersAtOnceWhenNotQueued)
{
    const EngineString bytes = Pattern(100000, 1);
    WriteFile(Path("data"), bytes);
    std::vector<char> buffer(30000);
    EXPECT_EQ(ReadNow(Path("data"), 50000, buffer.data(), buffer.size()), kAsyncReadDone);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 50000, buffer.size()), 0);

    AsyncReadCommand fresh;
    EXPECT_EQ(fresh.GetStatus(), kAsyncReadNotQueued);
    GetAsyncReadManager().WaitDone(fresh); // never queued: returns at once
    EXPECT_EQ(fresh.GetStatus(), kAsyncReadNotQueued);

    // A served command may be queued again.
    AsyncReadCommand again;
    again.path = Path("data");
    again.buffer = buffer.data();
    again.size = 10;
    GetAsyncReadManager().Request(again);
    GetAsyncReadManager().WaitDone(again);
    GetAsyncReadManager().WaitDone(again); // done: returns at once
    // Path, buffer and size carry over from the first request. 99990 + 10 is 100000, so the read
    // ends exactly at the end of the file.
    again.offset = 99990;
    GetAsyncReadManager().Request(again);
    GetAsyncReadManager().WaitDone(again);
    EXPECT_EQ(again.GetStatus(), kAsyncReadDone);
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 99990, 10), 0);
}

TEST_F(AsyncReadTest, FailuresEndWithStatusTwo)
{
    FailingReads failing;
    GetFileSystem().Mount(&failing);
    ASSERT_TRUE(WriteBytesToFile("abc", 3, "bad:/file"));
    WriteFile(Path("short"), "0123456789");
    ASSERT_TRUE(CreateDirectoryIfMissing(Path("folder")));

    // logLines is the number of "Could not open" lines expected for the case. Just the missing
    // file logs one; the others fail without that message.
    struct Case
    {
        const char* name;
        EngineString path;
        uint64_t offset;
        size_t logLines;
    };
    // The short file has ten bytes, so from offset 6 four of the eight requested bytes exist. That
    // counts as a failure, not as a shorter success.
    const Case cases[] = {
        {"missing", Path("missing"), 0, 1},
        {"short", Path("short"), 6, 0},
        {"folder", Path("folder"), 0, 0},
        {"read error", "bad:/file", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char buffer[8];
        // The filler shows which bytes the read left alone.
        std::memset(buffer, '#', sizeof(buffer));
        // The capture starts before the request and is taken after the wait, so it spans the whole
        // read on the other thread.
        OutputCapture output;
        EXPECT_EQ(ReadNow(c.path, c.offset, buffer, sizeof(buffer)), kAsyncReadFailed);
        const EngineString printed = output.Take();
        EXPECT_EQ(CountOf(printed, "Could not open file " + c.path + " for read"), c.logLines) << printed;
        // Counted again without the path, so that a message about some other file would be
        // noticed.
        EXPECT_EQ(CountOf(printed, "Could not open"), c.logLines) << printed;
        // Comparing with a string_view compares the text; two char pointers would compare
        // addresses.
        if (c.name == std::string_view("short"))
        {
            EXPECT_EQ(std::string_view(buffer, 5), "6789#"); // what was read stays
        }
    }

    AsyncReadCommand unknown;
    // A kind the manager doesn't know must still finish, with a failure, or the wait below would
    // never return.
    unknown.kind = 7;
    GetAsyncReadManager().Request(unknown);
    GetAsyncReadManager().WaitDone(unknown);
    EXPECT_EQ(unknown.GetStatus(), kAsyncReadFailed);

    // The file system is a local object of this test, so the cached handle into it is closed
    // before it is unmounted and destroyed.
    GetAsyncReadManager().CloseCachedFile("bad:/file");
    GetFileSystem().Unmount(&failing);
}

// The memory file system shows which files the thread holds open.
TEST_F(AsyncReadTest, CachesFiveFilesAndClosesTheLeastRecentlyUsed)
{
    char buffer[1];
    auto name = [](int i) { return FormatString("mem:/file%d", i); };
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(WriteBytesToFile("x", 1, name(i)));
    // Asks the file system about the handle and not the manager, so what is checked is the real
    // state of the file.
    auto isOpen = [this, &name](int i)
    { return Memory().GetEntryState(name(i).c_str()) == MemoryFileSystem::kStateOpenForReading; };

    // Reading in order leaves file 1 as the least recently used and file 5 as the most recent.
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(ReadNow(name(i), 0, buffer, 1), kAsyncReadDone);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(isOpen(i)) << i;

    // The sixth file needs a place, so file 1 goes and files 2 to 6 remain.
    ASSERT_EQ(ReadNow(name(6), 0, buffer, 1), kAsyncReadDone);
    EXPECT_FALSE(isOpen(1));
    EXPECT_TRUE(isOpen(6));

    // This read moves file 2 to the recent end, making the order 3, 4, 5, 6, 2. File 7 then pushes
    // out file 3; closing by age of opening would have taken file 2.
    ASSERT_EQ(ReadNow(name(2), 0, buffer, 1), kAsyncReadDone); // used again
    ASSERT_EQ(ReadNow(name(7), 0, buffer, 1), kAsyncReadDone);
    EXPECT_TRUE(isOpen(2));
    EXPECT_FALSE(isOpen(3));

    // The state is checked right after the call, with no request or wait between, so the file must
    // be closed by the time the call returns.
    GetAsyncReadManager().CloseCachedFile(name(4).c_str());
    EXPECT_FALSE(isOpen(4));
    GetAsyncReadManager().CloseCachedFile("mem:/not-cached"); // nothing to close

    // Needs no path or buffer. It goes through the same queue as the reads, and its wait ends when
    // the files are closed.
    AsyncReadCommand closeAll;
    closeAll.kind = kAsyncReadCloseAll;
    GetAsyncReadManager().Request(closeAll);
    GetAsyncReadManager().WaitDone(closeAll);
    EXPECT_EQ(closeAll.GetStatus(), kAsyncReadDone);
    for (int i = 1; i <= 7; ++i)
        EXPECT_FALSE(isOpen(i)) << i;
}

// Replaces a file while the manager holds it open. Reads keep going to the old handle until
// CloseCachedFile drops it, and the next read then opens the name afresh.
TEST_F(AsyncReadTest, ClosingTheCachedFileShowsItsReplacement)
{
    ASSERT_TRUE(WriteBytesToFile("old", 3, "mem:/replaced"));
    char buffer[3];
    ASSERT_EQ(ReadNow("mem:/replaced", 0, buffer, 3), kAsyncReadDone);
    void* fresh = VELTO_MALLOC(kMemFile, 3);
    std::memcpy(fresh, "new", 3);
    ASSERT_TRUE(Memory().AddFile("mem:/replaced", fresh, 3, true));
    ASSERT_EQ(ReadNow("mem:/replaced", 0, buffer, 3), kAsyncReadDone);
    EXPECT_EQ(std::string_view(buffer, 3), "old"); // the cached handle keeps the old contents
    GetAsyncReadManager().CloseCachedFile("mem:/replaced");
    ASSERT_EQ(ReadNow("mem:/replaced", 0, buffer, 3), kAsyncReadDone);
    EXPECT_EQ(std::string_view(buffer, 3), "new");
}

// Eight threads each keep three commands in flight over seven files, so handles are pushed out of
// the cache and reopened while other reads wait their turn.
TEST_F(AsyncReadTest, ManyWaitersOnManyFiles)
{
    const int kFiles = 7; // more than the cache holds
    const size_t kSize = 64 * 1024;
    std::vector<EngineString> contents;
    for (int f = 0; f < kFiles; ++f)
    {
        contents.push_back(Pattern(kSize, f));
        WriteFile(Path(FormatString("many%d", f)), contents.back());
    }
    // Worker threads only count their failures; the single check comes after they have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Seeded with the thread's number, so each thread makes the same choices in every
                // run, though the interleaving still varies.
                std::mt19937 rng(static_cast<unsigned>(t));
                AsyncReadCommand commands[3];
                std::vector<char> buffers[3];
                int files[3];
                for (int round = 0; round < 60; ++round)
                {
                    for (int k = 0; k < 3; ++k)
                    {
                        files[k] = static_cast<int>(rng() % kFiles);
                        // Sizes run from 1 to 9000. assign may move the storage, which is allowed
                        // here because the previous round's waits have ended; the pointer is taken
                        // afterwards.
                        buffers[k].assign(1 + rng() % 9000, '\0');
                        commands[k].path = Path(FormatString("many%d", files[k]));
                        // The offset stays below kSize minus the size, so the read ends inside the
                        // file. For 9000 bytes the largest offset is 56535, and the read ends at
                        // 65535.
                        commands[k].offset = rng() % (kSize - buffers[k].size());
                        commands[k].size = buffers[k].size();
                        commands[k].buffer = buffers[k].data();
                        GetAsyncReadManager().Request(commands[k]);
                    }
                    for (int k = 2; k >= 0; --k) // out of order on purpose
                    {
                        GetAsyncReadManager().WaitDone(commands[k]);
                        if (commands[k].GetStatus() != kAsyncReadDone ||
                            std::memcmp(buffers[k].data(), contents[files[k]].data() + commands[k].offset,
                                        buffers[k].size()) != 0)
                            ++failures;
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Four readers share two files while another thread keeps closing them, by name and through the
// queue. A close must never disturb a read or change its bytes.
TEST_F(AsyncReadTest, ClosingCachedFilesDuringReads)
{
    const EngineString bytes = Pattern(32 * 1024, 3);
    WriteFile(Path("shared"), bytes);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "mem:/shared"));
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back(
            [&, t]
            {
                char buffer[4096];
                // Odd threads read the memory file and even ones the local file, so both kinds of
                // handle are closed and reopened.
                const EngineString path = t % 2 ? EngineString("mem:/shared") : Path("shared");
                for (int i = 0; i < 300; ++i)
                {
                    // The modulus is 32768 - 4096 = 28672, which keeps the whole buffer inside the
                    // file. For i = 299 and t = 3 the sum is 298496 and the offset 11776.
                    const uint64_t offset =
                        static_cast<uint64_t>((i * 997 + t * 131) % (bytes.size() - sizeof(buffer)));
                    if (ReadNow(path, offset, buffer, sizeof(buffer)) != kAsyncReadDone ||
                        std::memcmp(buffer, bytes.data() + offset, sizeof(buffer)) != 0)
                        ++failures;
                }
            });
    }
    std::thread closer(
        [&]
        {
            AsyncReadCommand closeAll;
            closeAll.kind = kAsyncReadCloseAll;
            while (!stop.load())
            {
                GetAsyncReadManager().CloseCachedFile(Path("shared").c_str());
                GetAsyncReadManager().CloseCachedFile("mem:/shared");
                GetAsyncReadManager().Request(closeAll);
                GetAsyncReadManager().WaitDone(closeAll);
            }
        });
    // The readers are joined before stop is set, so closing goes on for as long as any read is
    // running.
    for (std::thread& reader : readers)
        reader.join();
    stop.store(true);
    closer.join();
    EXPECT_EQ(failures.load(), 0);
}

// Commands still queued when the manager goes fail, and their waiters return.
TEST_F(AsyncReadTest, ShutdownWithReadsInFlight)
{
    GatedReads gated;
    GetFileSystem().Mount(&gated);
    ASSERT_TRUE(WriteBytesToFile("gated", 5, "gate:/file"));
    WriteFile(Path("plain"), "plain bytes");

    char first[5];
    AsyncReadCommand inProgress;
    inProgress.path = "gate:/file";
    inProgress.buffer = first;
    inProgress.size = 5;
    GetAsyncReadManager().Request(inProgress);
    // From here until the gate opens, the thread can't take another command, so what is requested
    // next stays queued.
    gated.WaitUntilEntered(); // the thread is inside this read now

    const int kQueued = 6;
    AsyncReadCommand queued[kQueued];
    char buffers[kQueued][5];
    for (int i = 0; i < kQueued; ++i)
    {
        queued[i].path = Path("plain");
        queued[i].buffer = buffers[i];
        queued[i].size = 5;
        GetAsyncReadManager().Request(queued[i]);
    }
    std::vector<std::thread> waiters;
    // Commands 0, 2 and 4 get a waiting thread and 1, 3 and 5 don't, so the shutdown has to settle
    // both kinds.
    for (int i = 0; i < kQueued; i += 2)
        waiters.emplace_back([&queued, i] { GetAsyncReadManager().WaitDone(queued[i]); });
    // Let the waiters reach their wait before the manager goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The manager lives until its thread leaves the gated read, so it can be
    // asked whether the destroyer has told the thread to stop.
    AsyncReadManager& manager = GetAsyncReadManager();
    // Runs on a thread of its own because the destruction waits for the gated read, and this
    // thread is the one that must open the gate.
    std::thread destroyer([] { DestroyAsyncReadManager(); });
    // The gate may open only after the stop request is visible. Opened earlier, the thread could
    // go on to serve the queued commands, which would then end as done and not as failed.
    while (!manager.IsShuttingDown())
        std::this_thread::yield();
    gated.Open();
    destroyer.join();
    for (std::thread& waiter : waiters)
        waiter.join();

    // The read already under way is finished and keeps its bytes; the six that were never started
    // fail.
    EXPECT_EQ(inProgress.GetStatus(), kAsyncReadDone);
    EXPECT_EQ(std::string_view(first, 5), "gated");
    for (int i = 0; i < kQueued; ++i)
        EXPECT_EQ(queued[i].GetStatus(), kAsyncReadFailed) << i;
    GetFileSystem().Unmount(&gated);
    // The fixture's TearDown calls it once more, which relies on the same rule.
    DestroyAsyncReadManager(); // a second call does nothing
}

// Reads under "slow:/" record their offsets in serving order and take a
// random pause, so that some waits end while polling and some after blocking.
class SlowRecordedReads : public MemoryFileSystem
{
public:
    SlowRecordedReads() : MemoryFileSystem("slow:/", kMemFile) {}
    bool ReadAt(FilePathEntry& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* count) override
    {
        unsigned pause;
        {
            // The lock covers the list and the random generator. It is released before the pause,
            // so Offsets needn't wait for a sleeping read.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Offsets.push_back(offset);
            // A remainder of 3 gives a pause of 700 to 999 microseconds, about one read in four;
            // the others don't pause.
            pause = m_Random() % 4 == 3 ? 700 + m_Random() % 300 : 0;
        }
        if (pause != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        return MemoryFileSystem::ReadAt(entry, offset, size, buffer, count);
    }
    std::vector<uint64_t> Offsets()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Returns a copy made under the lock, so the caller can walk it freely.
        return m_Offsets;
    }

private:
    std::mutex m_Lock;
    std::vector<uint64_t> m_Offsets;
    // The fixed seed gives the same sequence of pauses over the served reads in each run.
    std::minstd_rand m_Random{7};
};

// Requests from many threads at once: each thread's commands are served in
// the order it queued them, every waiter returns (blocked or not) with its
// bytes, and a command may be queued again or destroyed as soon as its wait
// returns.
TEST_F(AsyncReadTest, ConcurrentRequestsKeepEachThreadsOrderAndWakeEveryWaiter)
{
    SlowRecordedReads slow;
    GetFileSystem().Mount(&slow);
    const int kThreads = 6;
    const int kPerThread = 40;
    // Each command has a 16-byte slot of its own: 6 * 40 * 16 is 3840 bytes, and 16 more follow
    // the last slot.
    const EngineString bytes = Pattern(kThreads * kPerThread * 16 + 16, 5);
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), "slow:/file"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // A batch queued without waiting, waited for from the last.
                std::vector<AsyncReadCommand> batch(kPerThread / 2);
                // Both vectors get their full size here and never grow, so the addresses of queued
                // commands and their buffers stay valid.
                std::vector<char> buffers(batch.size() * 16);
                for (size_t i = 0; i < batch.size(); ++i)
                {
                    batch[i].path = "slow:/file";
                    // The offset tells which command it was. Thread 2 with i = 3 reads at (80 + 3)
                    // * 16 = 1328, which the check at the end turns back into thread and index.
                    batch[i].offset = static_cast<uint64_t>((t * kPerThread + static_cast<int>(i)) * 16);
                    batch[i].size = 16;
                    batch[i].buffer = &buffers[i * 16];
                    GetAsyncReadManager().Request(batch[i]);
                }
                // The test runs before the decrement, so the unsigned index goes from 19 down to 0
                // and the loop then stops.
                for (size_t i = batch.size(); i-- > 0;)
                {
                    GetAsyncReadManager().WaitDone(batch[i]);
                    if (batch[i].GetStatus() != kAsyncReadDone ||
                        std::memcmp(&buffers[i * 16], bytes.data() + batch[i].offset, 16) != 0)
                        ++failures;
                }
                // Then one command at a time, reused, and short-lived ones.
                AsyncReadCommand reused;
                // Indices 20 to 39 follow the batch, so the thread's offsets keep rising. Odd ones
                // reuse a single command; even ones use ReadNow, whose command is destroyed as
                // soon as its wait returns.
                for (int i = kPerThread / 2; i < kPerThread; ++i)
                {
                    char buffer[16];
                    const uint64_t offset = static_cast<uint64_t>((t * kPerThread + i) * 16);
                    if (i % 2)
                    {
                        reused.path = "slow:/file";
                        reused.offset = offset;
                        reused.size = 16;
                        reused.buffer = buffer;
                        GetAsyncReadManager().Request(reused);
                        GetAsyncReadManager().WaitDone(reused);
                        if (reused.GetStatus() != kAsyncReadDone)
                            ++failures;
                    }
                    else if (ReadNow("slow:/file", offset, buffer, 16) != kAsyncReadDone)
                        ++failures;
                    if (std::memcmp(buffer, bytes.data() + offset, 16) != 0)
                        ++failures;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    const std::vector<uint64_t> served = slow.Offsets();
    // 240 commands must have led to exactly 240 reads, none split, repeated or lost.
    ASSERT_EQ(served.size(), static_cast<size_t>(kThreads * kPerThread));
    // Starts at -1 so that a thread's first index, 0, counts as later.
    std::vector<int64_t> last(kThreads, -1);
    for (uint64_t offset : served)
    {
        // Undoes the offset: 1328 / 16 is 83, which gives thread 83 / 40 = 2 and index 83 % 40 =
        // 3. Threads may interleave freely, so the order is compared within one thread only.
        const int thread = static_cast<int>(offset / 16) / kPerThread;
        const int64_t index = static_cast<int64_t>(offset / 16) % kPerThread;
        EXPECT_GT(index, last[thread]) << "thread " << thread << " served out of order";
        last[thread] = index;
    }
    // The cached handle is closed before the file system is unmounted, since slow is destroyed
    // when the test ends.
    GetAsyncReadManager().CloseCachedFile("slow:/file");
    GetFileSystem().Unmount(&slow);
}
