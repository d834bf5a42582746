/*
 * Exercises ProducerConsumerStream as a threaded ring, as a growable buffer and as a read-only
 * view of a caller's block. Data takes the same path throughout: the writer reserves space or
 * writes a value, SubmitWrites makes it readable, the reader fetches it, and on the ring
 * ReleaseReadData hands the room back. The single-threaded ring tests depend on that order, since
 * a blocked call would have no other thread to wake it. Wait and idle callbacks report through
 * file-wide counters, which the tests using them reset first, so those tests cannot overlap within
 * one process.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/threads/ProducerConsumerStream.h"
#include "core/threads/Thread.h"
#include "tests/core/threads/TestHelpers.h"

namespace
{
// Four 32-bit words, so 16 bytes: twice the 8 bytes that the first test leaves free at the ring's
// end.
struct Sixteen
{
    uint32_t words[4];
};

// The callbacks receive no context pointer, so they can only report through globals. These are
// atomic because one thread increments them while another polls.
std::atomic<int> gWriterWaits{0};
std::atomic<int> gReaderWaits{0};
std::atomic<int> gIdleCalls{0};

// Counts only calls with before set, so the number moves as a wait begins. The stress test relies
// on this: its reader holds back until the count changes, and a count taken at the end of the wait
// would come too late.
void CountWriterWait(bool before)
{
    if (before)
        gWriterWaits++;
}
void CountReaderWait(bool before)
{
    if (before)
        gReaderWaits++;
}
// Claims on each call that there was other work to do, which must keep the reader idling instead
// of blocking.
bool AlwaysBusy()
{
    gIdleCalls++;
    return true;
}
}

TEST(ProducerConsumerStream, ItemCrossingTheEndGoesToTheStart)
{
    constexpr int32_t kSize = 8 * 1024 * 1024;
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, kSize);
    ASSERT_NE(stream.GetBuffer(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);
    EXPECT_EQ(stream.GetHalfSize(), kSize / 2);
    // Takes 8388600 of 8388608 bytes, leaving a tail of 8 that cannot hold the next 16-byte item.
    void* filler = stream.GetWriteDataPointer(kSize - 8);
    EXPECT_EQ(filler, stream.GetBuffer());
    stream.SubmitWrites();
    EXPECT_EQ(stream.GetReadDataPointer(kSize - 8), stream.GetBuffer());
    // The next item needs the start of the ring, which the filler occupies until this release.
    stream.ReleaseReadData();

    const Sixteen value = {{1, 2, 3, 4}};
    void* where = stream.GetWriteDataPointer(sizeof(Sixteen));
    ASSERT_EQ(where, stream.GetBuffer());
    std::memcpy(where, &value, sizeof(value));
    stream.SubmitWrites();
    const void* read = stream.GetReadDataPointer(sizeof(Sixteen));
    ASSERT_EQ(read, stream.GetBuffer());
    EXPECT_EQ(std::memcmp(read, &value, sizeof(value)), 0);
    stream.ReleaseReadData();
    // The position is a running total, not an offset, and includes the skipped tail: 8388600 + 8 +
    // 16 = 8388624, which is kSize + 16.
    EXPECT_EQ(stream.GetPublishedReadPosition(), int64_t(kSize) + 16);
}

TEST(ProducerConsumerStream, FullRingBlocksTheWriterUntilTheReaderReleases)
{
    // Two items of 2048 fill the 4096 bytes exactly, so the third has to wait.
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, 4096);
    stream.SetWriterWaitCallback(&CountWriterWait);
    gWriterWaits = 0;
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; i < 3; ++i)
        {
            std::memset(stream.GetWriteDataPointer(2048), i + 1, 2048);
            stream.SubmitWrites();
            written++;
        }
    });
    // Polls for two finished items instead of trusting one fixed sleep, and gives up after 2000
    // rounds so that a stuck writer fails the check below.
    for (int i = 0; i < 2000 && written.load() < 2; ++i)
        ThreadSleep(0.001);
    // The third item finds no room until the reader releases.
    ThreadSleep(0.05);
    EXPECT_EQ(written.load(), 2);
    for (int i = 0; i < 3; ++i)
    {
        const char* data = static_cast<const char*>(stream.GetReadDataPointer(2048));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[0], i + 1);
        EXPECT_EQ(data[2047], i + 1);
        stream.ReleaseReadData();
    }
    writer.join();
    EXPECT_EQ(written.load(), 3);
    EXPECT_GE(gWriterWaits.load(), 1);
    // The writer was held up during most of the 50 ms sleep above, so 10 ms leaves a wide margin
    // for scheduling.
    EXPECT_GT(stream.GetWriterBlockedTime(), 0.01);
}

TEST(ProducerConsumerStream, ReaderWithABusyIdleFunctionNeverSleeps)
{
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, 4096);
    stream.SetReaderIdleFunction(&AlwaysBusy);
    stream.SetReaderWaitCallback(&CountReaderWait);
    gIdleCalls = 0;
    gReaderWaits = 0;
    std::atomic<int> got{0};
    std::thread reader([&] {
        got = stream.ReadValueType<int32_t>();
        stream.ReleaseReadData();
    });
    // The reader is idling before anything is written, however late a
    // loaded machine starts it; then it idles a while longer.
    for (int i = 0; i < 5000 && gIdleCalls.load() == 0; ++i)
        ThreadSleep(0.001);
    // Gives a reader that would wrongly fall back to blocking time to do so and be counted.
    ThreadSleep(0.03);
    stream.WriteValueType<int32_t>(77);
    stream.SubmitWrites();
    reader.join();
    EXPECT_EQ(got.load(), 77);
    EXPECT_GT(gIdleCalls.load(), 0);
    EXPECT_EQ(gReaderWaits.load(), 0);
    EXPECT_EQ(stream.GetReaderBlockedTime(), 0.0);
}

TEST(ProducerConsumerStream, GrowableStreamGrowsByTheMinimumOrTheItem)
{
    ProducerConsumerStream stream(ProducerConsumerStream::kModeGrowable, 0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    stream.WriteValueType<int32_t>(5);
    EXPECT_EQ(stream.GetSize(), 8192);
    std::vector<char> big(10000, 'x');
    std::memcpy(stream.GetWriteDataPointer(10000), big.data(), big.size());
    // The second item needs 10004 bytes in total. The buffer grows by the item's full 10000, as
    // that exceeds the 8192 minimum, and not just by the missing 1812.
    EXPECT_EQ(stream.GetSize(), 8192 + 10000);
    EXPECT_EQ(stream.GetUsedSize(), 4 + 10000);
    stream.SubmitWrites();
    // The value was written before the buffer grew, so reading it back shows that growth keeps
    // earlier contents.
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 5);
    EXPECT_EQ(std::memcmp(stream.GetReadDataPointer(10000), big.data(), big.size()), 0);

    // Rewind reuses the buffer for a new recording.
    stream.Rewind();
    EXPECT_EQ(stream.GetUsedSize(), 0);
    stream.WriteValueType<int32_t>(9);
    stream.SubmitWrites();
    EXPECT_EQ(stream.GetSize(), 8192 + 10000);
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 9);
}

TEST(ProducerConsumerStream, ReadOnlyViewReadsTheBlockAndResetLeavesIt)
{
    std::vector<int32_t> block = {11, 22, 33};
    const std::vector<int32_t> copy = block;
    // The vector still owns the memory; the stream must neither write to it nor free it, which the
    // comparison with copy after Reset checks in part.
    ProducerConsumerStream stream(block.data(), int32_t(block.size() * sizeof(int32_t)));
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 11);
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 22);
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 33);
    {
        threads_test::LogCapture capture;
        EXPECT_EQ(stream.GetReadDataPointer(4), nullptr);
        EXPECT_NE(capture.Take().find("past the end"), std::string::npos);
    }
    stream.Reset();
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(block, copy);
}

TEST(ProducerConsumerStream, ItemLargerThanTheRingIsRefused)
{
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, 1024);
    threads_test::LogCapture capture;
    // Waiting could never make room for 2048 bytes in a ring of 1024, so the call must return null
    // at once.
    EXPECT_EQ(stream.GetWriteDataPointer(2048), nullptr);
    EXPECT_NE(capture.Take().find("does not fit"), std::string::npos);
    // The stream still works afterwards.
    stream.WriteValueType<int32_t>(3);
    stream.SubmitWrites();
    EXPECT_EQ(stream.ReadValueType<int32_t>(), 3);
}

TEST(ProducerConsumerStream, StreamingDataLargerThanTheRing)
{
    // 10 MiB cannot sit in an 8 MiB ring at once, so the writer can finish only while the reader
    // is draining it.
    constexpr int32_t kRing = 8 * 1024 * 1024;
    constexpr size_t kLength = 10 * 1024 * 1024;
    constexpr size_t kChunk = 4 * 1024 * 1024;
    std::vector<unsigned char> source(kLength);
    // The second term grows by one every 8192 bytes, so neighbouring 8 KiB blocks differ: byte 0
    // is 0 and byte 8192 is 1.
    for (size_t i = 0; i < kLength; ++i)
        source[i] = static_cast<unsigned char>(i * 7 + (i >> 13));
    std::vector<unsigned char> target(kLength, 0);
    ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, kRing);
    std::thread reader([&] {
        stream.ReadStreamingData(target.data(), kLength, 16, kChunk);
        // Arrives intact only if both streaming calls moved the position by the same amount.
        EXPECT_EQ(stream.ReadValueType<int32_t>(), -5);
        stream.ReleaseReadData();
    });
    stream.WriteStreamingData(source.data(), kLength, 16, kChunk);
    stream.WriteValueType<int32_t>(-5);
    stream.SubmitWrites();
    reader.join();
    EXPECT_TRUE(source == target);
}

namespace
{
// Variable-sized records, each checkable on its own: (seq, length, bytes).
void FillRecord(unsigned char* bytes, uint32_t sequence, uint32_t length)
{
    // Both sides compute the bytes from the header alone. Sequence 2 with length 3 gives 62, 63,
    // 64.
    for (uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(sequence * 31 + i);
}

// Waits until counter moves away from seen, or until orWhenSet is set; false
// when neither happened within a limit far beyond any scheduling delay.
bool WaitForChange(const std::atomic<int>& counter, int seen, const std::atomic<bool>* orWhenSet = nullptr)
{
    threads_test::Deadline limit(20.0);
    while (counter.load() == seen)
    {
        // Reading the flag again tells the two exits apart: a timeout yields false unless the flag
        // is set, and without a flag it is always false.
        if ((orWhenSet && orWhenSet->load()) || limit.Passed())
            return orWhenSet && orWhenSet->load();
        ThreadSleep(0.0002);
    }
    return true;
}
}

// Both sides stall now and then until the other one has blocked on its
// semaphore, so each blocks on the other's semaphore however the threads are
// scheduled, while the running totals start just before the 32-bit signed
// and unsigned wrap points: a 32-bit total would break the room and data
// computations right there. The stall points are 500 records apart and the
// ring holds at most 35 of these records, so the two sides never stall at
// the same time. The run lasts at least the deadline and kMinimumRecords.
TEST(ProducerConsumerStreamStress, WrapAroundAndBlockingBothWays)
{
    constexpr uint32_t kMinimumRecords = 2000;
    // The last two starts lie 256 bytes below 2^31 and 2^32, so the second record, 2540 bytes
    // long, already crosses the boundary.
    const int64_t starts[] = {0, 0x7fffff00, 0xffffff00};
    for (int64_t start : starts)
    {
        constexpr int32_t kRing = 64 * 1024;
        ProducerConsumerStream stream(ProducerConsumerStream::kModeThreaded, kRing);
        stream.SetTotalsForTests(start);
        stream.SetWriterWaitCallback(&CountWriterWait);
        stream.SetReaderWaitCallback(&CountReaderWait);
        gWriterWaits = 0;
        gReaderWaits = 0;
        std::atomic<uint32_t> writtenRecords{0};
        std::atomic<int64_t> writtenBytes{0};
        std::atomic<bool> writerDone{false};
        std::atomic<bool> readerNeverBlocked{false};
        std::thread writer([&] {
            threads_test::Deadline deadline(0.3);
            uint32_t sequence = 0;
            int64_t bytes = 0;
            unsigned char scratch[4096];
            while (!deadline.Passed() || sequence < kMinimumRecords)
            {
                // The shift leaves 0 to 4095 and the remainder 0 to 3999, which fits scratch.
                // Sequence 0 gives an empty payload, sequence 1 gives 2531.
                const uint32_t length = (sequence * 2654435761u >> 20) % 4000;
                stream.WriteValueType<uint32_t>(sequence);
                stream.WriteValueType<uint32_t>(length);
                FillRecord(scratch, sequence, length);
                std::memcpy(stream.GetWriteDataPointer(int32_t(length)), scratch, length);
                // Payloads count rounded up to four bytes: 2531 becomes 2532, plus 8 for the
                // header.
                bytes += 8 + ((length + 3) & ~3u);
                ++sequence;
                if (sequence % 7 == 0)
                    stream.SubmitWrites();
                if (sequence % 1000 == 0)
                {
                    // The reader drains the ring and blocks.
                    const int readerWaits = gReaderWaits.load();
                    // The wait count is sampled before this call, because the reader could drain
                    // the ring and block before a later sample, and that wait would be missed.
                    stream.SubmitWrites();
                    if (!WaitForChange(gReaderWaits, readerWaits))
                        readerNeverBlocked = true;
                }
            }
            // An end marker with a length of 0, since the reader fetches both header values before
            // it looks at the sequence.
            stream.WriteValueType<uint32_t>(0xffffffffu);
            stream.WriteValueType<uint32_t>(0);
            stream.SubmitWrites();
            writtenRecords = sequence;
            writtenBytes = bytes + 8;
            // Releases a reader stalled in WaitForChange, which would otherwise sit out the limit
            // for a writer that has nothing left to send.
            writerDone = true;
        });
        uint32_t expected = 0;
        bool corrupt = false;
        bool writerNeverBlocked = false;
        unsigned char check[4096];
        for (;;)
        {
            const uint32_t sequence = stream.ReadValueType<uint32_t>();
            const uint32_t length = stream.ReadValueType<uint32_t>();
            if (sequence == 0xffffffffu)
                break;
            // Checking the length first keeps a damaged header from overrunning check.
            if (sequence != expected || length >= 4000)
            {
                corrupt = true;
                break;
            }
            FillRecord(check, sequence, length);
            if (std::memcmp(stream.GetReadDataPointer(int32_t(length)), check, length) != 0)
            {
                corrupt = true;
                break;
            }
            ++expected;
            if (expected % 9 == 0)
                stream.ReleaseReadData();
            if (expected % 1000 == 500)
            {
                // The writer fills the ring and blocks (unless it has
                // finished meanwhile).
                const int writerWaits = gWriterWaits.load();
                stream.ReleaseReadData();
                if (!WaitForChange(gWriterWaits, writerWaits, &writerDone))
                    writerNeverBlocked = true;
            }
        }
        // Returns the last partial batch and the end marker; without it the read position would
        // stay behind the write position compared below.
        stream.ReleaseReadData();
        writer.join();
        // Asserted only after the join, because a failing ASSERT returns, and destroying a
        // joinable std::thread terminates the process.
        ASSERT_FALSE(corrupt) << "start " << start << " record " << expected;
        EXPECT_FALSE(readerNeverBlocked) << start;
        EXPECT_FALSE(writerNeverBlocked) << start;
        EXPECT_EQ(expected, writtenRecords.load());
        EXPECT_GE(expected, kMinimumRecords);
        // Tails skipped at each lap's end count too.
        EXPECT_GE(stream.GetPublishedWritePosition() - start, writtenBytes.load());
        EXPECT_GT(stream.GetPublishedWritePosition() - start, int64_t(4) * kRing);
        EXPECT_EQ(stream.GetPublishedReadPosition(), stream.GetPublishedWritePosition());
        EXPECT_GT(stream.GetWriterBlockedTime(), 0.0) << start;
        EXPECT_GT(stream.GetReaderBlockedTime(), 0.0) << start;
    }
}
