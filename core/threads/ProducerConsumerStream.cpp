/*
 * Moves items through a buffer whose two sides each keep a position, a limit and the bytes of
 * earlier laps. The inline accessors in the header advance the position while an item ends within
 * the limit; past it they call the overflow or underflow handler here, which wraps, grows, waits
 * or refuses. SubmitWrites and ReleaseReadData publish base plus position as running totals, and
 * the other side derives its new limit from them. Data written but not submitted stays invisible
 * to the reader, and room read but not released stays closed to the writer.
 */
#include "core/threads/ProducerConsumerStream.h"

#include <algorithm>
#include <cstdio>

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicOps.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/TimeBase.h"

namespace
{
constexpr int32_t kStreamingMarker = 1234;

void ReportItemTooLarge(const char* what, int32_t bytes, int32_t size)
{
    char message[160];
    std::snprintf(message, sizeof(message), "ProducerConsumerStream: %s of %d bytes does not fit a stream of %d bytes",
                  what, bytes, size);
    ErrorString(static_cast<const char*>(message));
}

// Checks a waiting side makes before it sleeps. None in a process that may
// run on one processor only: there the other side cannot move while this one
// polls.
int32_t SpinChecks(int32_t count)
{
    return GetProcessorCount() > 1 ? count : 0;
}
}

void ProducerConsumerStream::Create(int32_t mode, int32_t size)
{
    // Must come first: Reset looks at the old mode to decide whether the old buffer is freed, so a
    // stream can be created again.
    Reset();
    m_Mode = mode;
    m_Size = size < 0 ? 0 : size;
    if ((mode == kModeThreaded || mode == kModeGrowable) && m_Size != 0)
        m_Buffer = static_cast<char*>(AllocateWithLabel(size_t(m_Size), kMemUtility, 0, 64, "", __LINE__));
    m_Writer.limit = m_Size;
    if (mode == kModeThreaded)
    {
        // The other modes leave both semaphores null, which is why the wake methods test them
        // before signalling.
        m_WriterSemaphore = velto::NewWithLabel<Semaphore>(kMemUtility);
        m_ReaderSemaphore = velto::NewWithLabel<Semaphore>(kMemUtility);
    }
}

void ProducerConsumerStream::CreateReadOnly(const void* buffer, int32_t size)
{
    Reset();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(buffer));
    m_Size = size < 0 ? 0 : size;
    // The whole block counts as written, so reads inside it stay on the fast path. The writer's
    // position is put at the end while its limit stays 0, which sends a write to
    // HandleWriteOverflow, where this mode is refused.
    m_PublishedWrite.store(m_Size, std::memory_order_release);
    m_Reader.limit = m_Size;
    m_Writer.position = m_Size;
}

void ProducerConsumerStream::Reset()
{
    // A read-only buffer belongs to the caller. The test has to run before m_Mode is overwritten
    // below.
    if (m_Mode != kModeReadOnly && m_Buffer != nullptr)
        FreeWithLabel(m_Buffer, kMemUtility);
    velto::DeleteWithLabel(m_WriterSemaphore, kMemUtility);
    velto::DeleteWithLabel(m_ReaderSemaphore, kMemUtility);
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowMinimum = 8192;
    m_SpinCount = 10000;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_WriterWaitCallback = nullptr;
    m_ReaderWaitCallback = nullptr;
    m_ReaderIdle = nullptr;
    m_PublishedRead.store(0);
    m_PublishedWrite.store(0);
    m_Reader = Side();
    m_Writer = Side();
}

void ProducerConsumerStream::Rewind()
{
    // Neither side is told about the change, so no other thread may be using the stream now. The
    // buffer, its grown size and the blocked times are kept.
    m_PublishedRead.store(0);
    // A read-only view stays fully written.
    m_PublishedWrite.store(m_Mode == kModeReadOnly ? m_Size : 0);
    m_Reader.position = 0;
    m_Reader.limit = m_Mode == kModeReadOnly ? m_Size : 0;
    m_Reader.base = 0;
    m_Writer.position = 0;
    m_Writer.limit = m_Size;
    m_Writer.base = 0;
}

void ProducerConsumerStream::SetTotalsForTests(int64_t total)
{
    // Totals and bases move together because a published total is base plus position; the
    // positions must be 0 for them to agree.
    m_PublishedRead.store(total);
    m_PublishedWrite.store(total);
    m_Reader.base = total;
    m_Writer.base = total;
}

void ProducerConsumerStream::WakeReader()
{
    // A plain look first keeps the locked instruction off the common path.
    int32_t waiting = 1;
    // Whoever turns the flag from 1 to 0 sends the signal, so one announced wait gets at most one
    // signal from here.
    if (m_ReaderWaiting.load(std::memory_order_seq_cst) == 1 && m_ReaderWaiting.compare_exchange_strong(waiting, 0) &&
        m_ReaderSemaphore)
        m_ReaderSemaphore->Signal();
}

void ProducerConsumerStream::WakeWriter()
{
    int32_t waiting = 1;
    if (m_WriterWaiting.load(std::memory_order_seq_cst) == 1 && m_WriterWaiting.compare_exchange_strong(waiting, 0) &&
        m_WriterSemaphore)
        m_WriterSemaphore->Signal();
}

// The sequentially consistent store is the full barrier on both sides of the
// publication: earlier writes cannot pass it, and the waiting flag is read
// only after it (an exchange on x86, so no separate fences are needed).
void ProducerConsumerStream::SubmitWrites()
{
    // In a ring of 1024 bytes, position 100 on the second lap is published as 1024 + 100 = 1124.
    m_PublishedWrite.store(m_Writer.base + m_Writer.position, std::memory_order_seq_cst);
    WakeReader();
}

void ProducerConsumerStream::ReleaseReadData()
{
    m_PublishedRead.store(m_Reader.base + m_Reader.position, std::memory_order_seq_cst);
    WakeWriter();
}

// Entered when an item would end past the writer's limit. position and end are updated in place if
// the item moves to the start of the ring; false means that nothing was reserved.
bool ProducerConsumerStream::HandleWriteOverflow(int32_t& position, int32_t& end)
{
    const int32_t bytes = end - position;
    if (m_Mode == kModeGrowable)
    {
        // The sum is taken in 64 bits so that the range check sees its true value. With size 1000,
        // an item of 20 bytes and the default minimum, the new size is 9192.
        const int64_t grown = int64_t(m_Size) + std::max(bytes, m_GrowMinimum);
        if (grown > INT32_MAX)
        {
            ReportItemTooLarge("a write", bytes, m_Size);
            return false;
        }
        char* buffer = static_cast<char*>(ReallocateWithLabel(m_Buffer, size_t(grown), 64, kMemUtility, 0, "", __LINE__));
        if (buffer == nullptr)
            return false;
        // The block may have moved, so pointers handed out by earlier GetWriteDataPointer calls
        // must not be used after a write that grows the stream.
        m_Buffer = buffer;
        m_Size = int32_t(grown);
        m_Writer.limit = m_Size;
        return true;
    }
    // An item larger than the ring could not be placed whole even when the ring is empty, so
    // waiting for room would not end.
    if (m_Mode != kModeThreaded || bytes > m_Size)
    {
        ReportItemTooLarge("a write", bytes, m_Size);
        return false;
    }
    // In a ring of 1024 bytes, 40 bytes at position 1000 would end at 1040, so they go to 0..39.
    // The 24 bytes left at the end are skipped but counted, as base grows by the full size. The
    // stored position is cleared now because SubmitWrites may publish it during the wait below.
    if (end > m_Size)
    {
        end = bytes;
        position = 0;
        m_Writer.position = 0;
        m_Writer.base += m_Size;
    }

    int64_t publishedRead = m_PublishedRead.load(std::memory_order_acquire);
    auto computeLimit = [&] {
        // Room is the highest end allowed on this lap. With size 1024 and base 1024, a published
        // read total of 1000 lets the writer go up to 1000. With base 2048 the sum is -24, which
        // is clamped to 0: the reader has not yet finished the lap before.
        const int64_t room = std::max<int64_t>(0, int64_t(m_Size) + publishedRead - m_Writer.base);
        m_Writer.limit = int32_t(std::min<int64_t>(m_Size, room));
    };
    computeLimit();
    int32_t checks = 0;
    const int32_t spins = SpinChecks(m_SpinCount);
    while (m_Writer.limit < end)
    {
        if (checks < spins)
        {
            ++checks;
            CpuYield();
            publishedRead = m_PublishedRead.load(std::memory_order_acquire);
            computeLimit();
            continue;
        }
        // Announce the wait before the last look, so that a release after it
        // is sure to signal.
        m_WriterWaiting.store(1, std::memory_order_seq_cst);
        AtomicFullBarrier();
        // A release that came before the flag was set found nobody waiting and sent no signal, so
        // the writer signals itself. A surplus signal only ends a wait early, and the loop checks
        // the limit again.
        if (m_PublishedRead.load(std::memory_order_seq_cst) != publishedRead)
            m_WriterSemaphore->Signal();
        // The reader may be waiting for what was written but not yet published.
        SubmitWrites();
        if (m_WriterWaitCallback)
            m_WriterWaitCallback(true);
        // Only the sleep is timed; the polling before it does not count as blocked time.
        const uint64_t start = GetMonotonicTicks();
        m_WriterSemaphore->WaitForSignal();
        m_Writer.blockedTime += double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
        if (m_WriterWaitCallback)
            m_WriterWaitCallback(false);
        publishedRead = m_PublishedRead.load(std::memory_order_acquire);
        computeLimit();
    }
    return true;
}

// Mirrors HandleWriteOverflow for the reader, with published writes in place of published reads.
bool ProducerConsumerStream::HandleReadUnderflow(int32_t& position, int32_t& end)
{
    const int32_t bytes = end - position;
    if (m_Mode != kModeThreaded)
    {
        // No other thread can supply data in these modes, so a shortfall is an error instead of a
        // wait. A growable stream must have been submitted before its data can be read.
        const int64_t available = std::max<int64_t>(0, m_PublishedWrite.load() - m_Reader.base);
        m_Reader.limit = int32_t(std::min<int64_t>(m_Size, available));
        VELTO_FAIL_IF_V(m_Reader.limit < end,
                        "ProducerConsumerStream: read of " + std::to_string(bytes) + " bytes past the end of the data",
                        false);
        return true;
    }
    if (bytes > m_Size)
    {
        ReportItemTooLarge("a read", bytes, m_Size);
        return false;
    }
    // The writer made this same choice from the same position, size and alignment. A read that
    // differs from its write in size or alignment could wrap at another place and lose step.
    if (end > m_Size)
    {
        end = bytes;
        position = 0;
        m_Reader.position = 0;
        m_Reader.base += m_Size;
    }

    int64_t publishedWrite = m_PublishedWrite.load(std::memory_order_acquire);
    auto computeLimit = [&] {
        // With base 1024, a published write total of 1124 makes 100 bytes readable. A total of
        // 1000 means the writer has not wrapped yet, and the negative difference becomes 0.
        const int64_t available = std::max<int64_t>(0, publishedWrite - m_Reader.base);
        m_Reader.limit = int32_t(std::min<int64_t>(m_Size, available));
    };
    computeLimit();
    int32_t checks = 0;
    const int32_t spins = SpinChecks(m_SpinCount);
    while (m_Reader.limit < end)
    {
        // Runs ahead of each poll and each sleep. Useful work restores the full number of checks,
        // so the reader sleeps only after the idle function has run dry or when none is set.
        if (m_ReaderIdle && m_ReaderIdle())
        {
            checks = 0;
            publishedWrite = m_PublishedWrite.load(std::memory_order_acquire);
            computeLimit();
            continue;
        }
        if (checks < spins)
        {
            ++checks;
            CpuYield();
            publishedWrite = m_PublishedWrite.load(std::memory_order_acquire);
            computeLimit();
            continue;
        }
        // Same order as in the writer: set the flag, then look at the total once more, so that a
        // submit falling in between cannot be missed.
        m_ReaderWaiting.store(1, std::memory_order_seq_cst);
        AtomicFullBarrier();
        if (m_PublishedWrite.load(std::memory_order_seq_cst) != publishedWrite)
            m_ReaderSemaphore->Signal();
        // The writer may be waiting for room this reader has not released yet.
        ReleaseReadData();
        if (m_ReaderWaitCallback)
            m_ReaderWaitCallback(true);
        const uint64_t start = GetMonotonicTicks();
        m_ReaderSemaphore->WaitForSignal();
        m_Reader.blockedTime += double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9;
        if (m_ReaderWaitCallback)
            m_ReaderWaitCallback(false);
        publishedWrite = m_PublishedWrite.load(std::memory_order_acquire);
        computeLimit();
    }
    return true;
}

// Writes the length, then each chunk followed by a marker. Submitting after each chunk lets the
// reader free room while the rest is still being written, so the block may exceed the ring.
void ProducerConsumerStream::WriteStreamingData(const void* data, size_t length, int32_t alignment, size_t chunkSize)
{
    WriteValueType<int32_t>(int32_t(length));
    // A chunk, its padding and its marker must fit the ring with room to spare.
    const size_t largest = m_Mode == kModeThreaded ? size_t(GetHalfSize()) : length;
    // A ring of 1024 bytes caps chunks at 512, so 1200 bytes go out as 512, 512 and 176. A
    // chunkSize of 0 selects the largest chunk.
    if (chunkSize == 0 || chunkSize > largest)
        chunkSize = largest;
    // PadSize rounds with a bit mask, so an alignment above 4 must be a power of two.
    const int32_t pad = std::max(alignment, 4);
    const char* source = static_cast<const char*>(data);
    for (size_t done = 0; done < length && chunkSize != 0;)
    {
        const int32_t n = int32_t(std::min(chunkSize, length - done));
        void* room = GetWriteDataPointer(PadSize(n, pad), alignment >= 5 ? alignment : 4);
        if (room == nullptr)
            return;
        std::memcpy(room, source + done, size_t(n));
        WriteValueType<int32_t>(kStreamingMarker);
        SubmitWrites();
        done += size_t(n);
    }
    // With a length of 0 the loop submits nothing, and this call publishes the length value.
    SubmitWrites();
}

void ProducerConsumerStream::ReadStreamingData(void* destination, size_t length, int32_t alignment, size_t chunkSize)
{
    // The stored length is only stepped over. The chunk layout comes from the arguments, so
    // length, alignment and chunkSize must match the writer's.
    ReadValueType<int32_t>();
    const size_t largest = m_Mode == kModeThreaded ? size_t(GetHalfSize()) : length;
    if (chunkSize == 0 || chunkSize > largest)
        chunkSize = largest;
    const int32_t pad = std::max(alignment, 4);
    char* target = static_cast<char*>(destination);
    for (size_t done = 0; done < length && chunkSize != 0;)
    {
        const int32_t n = int32_t(std::min(chunkSize, length - done));
        const void* data = GetReadDataPointer(PadSize(n, pad), alignment >= 5 ? alignment : 4);
        if (data == nullptr)
            return;
        if (target)
            std::memcpy(target + done, data, size_t(n));
        if (ReadValueType<int32_t>() != kStreamingMarker)
            ErrorString("ProducerConsumerStream: streamed data is out of step with its writer");
        // Let the writer reuse the room at once.
        ReleaseReadData();
        done += size_t(n);
    }
}
