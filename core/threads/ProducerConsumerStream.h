#pragma once
// A byte stream from one writing thread to one reading thread through a ring
// buffer, without locks: each side owns its position, publishes it with
// barriers, spins a while when it must wait for the other and only then
// sleeps on a semaphore the other side signals. The same class serves as a
// growable single-thread buffer and as a read-only view of a given block.
//
// Values sit at 4-byte aligned positions and every item is placed whole: an
// item that would cross the end of the ring goes to its start, and reader and
// writer make the same decision, so they must read exactly what was written.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/threads/Semaphore.h"

class ProducerConsumerStream
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0, // ring between two threads
        kModeReadOnly = 1, // a given buffer, not owned
        kModeGrowable = 2, // one thread, grows on demand
    };

    typedef void WaitCallback(bool beforeBlocking);
    // Answers true when it did useful work: the reader keeps polling.
    typedef bool IdleFunction();

    ProducerConsumerStream() = default;
    ProducerConsumerStream(int32_t mode, int32_t size) { Create(mode, size); }
    // A read-only view of a block holding size bytes of written data.
    ProducerConsumerStream(const void* buffer, int32_t size) { CreateReadOnly(buffer, size); }
    ~ProducerConsumerStream() { Reset(); }
    ProducerConsumerStream(const ProducerConsumerStream&) = delete;
    ProducerConsumerStream& operator=(const ProducerConsumerStream&) = delete;

    void Create(int32_t mode, int32_t size);
    void CreateReadOnly(const void* buffer, int32_t size);
    // Frees an owned buffer and returns to the defaults.
    void Reset();
    // All positions back to 0 (reuse of a recording stream).
    void Rewind();

    char* GetBuffer() const { return m_Buffer; }
    int32_t GetSize() const { return m_Size; }
    // The write position in a growable stream, else the size.
    int32_t GetUsedSize() const { return m_Mode == kModeGrowable ? m_Writer.position : m_Size; }
    // The largest chunk streamed data is cut into.
    int32_t GetHalfSize() const { return m_Size / 2; }

    // Room for size bytes (padded to 4) at a position aligned to alignment;
    // null when the item can never fit (logged).
    void* GetWriteDataPointer(int32_t size, int32_t alignment = 4)
    {
        int32_t position = AlignPosition(m_Writer.position, alignment);
        int32_t end = position + PadSize(size, 4);
        if (end > m_Writer.limit && !HandleWriteOverflow(position, end))
            return nullptr;
        m_Writer.position = end;
        return m_Buffer + position;
    }

    // The next size bytes; null when no more data can come (logged).
    const void* GetReadDataPointer(int32_t size, int32_t alignment = 4)
    {
        int32_t position = AlignPosition(m_Reader.position, alignment);
        int32_t end = position + PadSize(size, 4);
        if (end > m_Reader.limit && !HandleReadUnderflow(position, end))
            return nullptr;
        m_Reader.position = end;
        return m_Buffer + position;
    }

    template <typename T>
    void WriteValueType(const T& value)
    {
        if (void* p = GetWriteDataPointer(int32_t(sizeof(T)), alignof(T) > 4 ? int32_t(alignof(T)) : 4))
            std::memcpy(p, &value, sizeof(T));
    }

    template <typename T>
    T ReadValueType()
    {
        T value{};
        if (const void* p = GetReadDataPointer(int32_t(sizeof(T)), alignof(T) > 4 ? int32_t(alignof(T)) : 4))
            std::memcpy(&value, p, sizeof(T));
        return value;
    }

    // Publishes everything written so far and wakes a waiting reader.
    void SubmitWrites();
    // Publishes everything read so far and wakes a waiting writer.
    void ReleaseReadData();
    // Wakes a reader that waits for data, publishing nothing.
    void WakeReader();

    // A block larger than the ring, passed in chunks (at most half the size).
    void WriteStreamingData(const void* data, size_t length, int32_t alignment, size_t chunkSize);
    // destination may be null to skip the data.
    void ReadStreamingData(void* destination, size_t length, int32_t alignment, size_t chunkSize);

    void SetWriterWaitCallback(WaitCallback* callback) { m_WriterWaitCallback = callback; }
    void SetReaderWaitCallback(WaitCallback* callback) { m_ReaderWaitCallback = callback; }
    void SetReaderIdleFunction(IdleFunction* function) { m_ReaderIdle = function; }

    double GetWriterBlockedTime() const { return m_Writer.blockedTime; }
    double GetReaderBlockedTime() const { return m_Reader.blockedTime; }
    // Total bytes produced and consumed as published.
    int64_t GetPublishedWritePosition() const { return m_PublishedWrite.load(std::memory_order_acquire); }
    int64_t GetPublishedReadPosition() const { return m_PublishedRead.load(std::memory_order_acquire); }

    // Test hook: starts an empty stream's running totals at the given value.
    void SetTotalsForTests(int64_t total);

private:
    static int32_t AlignPosition(int32_t position, int32_t alignment)
    {
        return alignment > 4 ? (position + alignment - 1) & ~(alignment - 1) : position;
    }
    static int32_t PadSize(int32_t size, int32_t multiple) { return (size + multiple - 1) & ~(multiple - 1); }

    bool HandleWriteOverflow(int32_t& position, int32_t& end);
    bool HandleReadUnderflow(int32_t& position, int32_t& end);
    void WakeWriter();

    // Running totals are 64-bit: they grow by the size at every lap and would
    // wrap a 32-bit counter after 2 GiB of traffic.
    struct Side
    {
        int32_t position = 0; // in the buffer
        int32_t limit = 0;
        int64_t base = 0; // bytes of earlier laps
        double blockedTime = 0.0;
    };

    int32_t m_Mode = kModeReadOnly;
    char* m_Buffer = nullptr;
    int32_t m_Size = 0;
    int32_t m_GrowMinimum = 8192;
    int32_t m_SpinCount = 10000;
    Semaphore* m_WriterSemaphore = nullptr;
    Semaphore* m_ReaderSemaphore = nullptr;
    std::atomic<int32_t> m_WriterWaiting{0};
    std::atomic<int32_t> m_ReaderWaiting{0};
    WaitCallback* m_WriterWaitCallback = nullptr;
    WaitCallback* m_ReaderWaitCallback = nullptr;
    IdleFunction* m_ReaderIdle = nullptr;

    alignas(64) std::atomic<int64_t> m_PublishedRead{0};
    alignas(64) std::atomic<int64_t> m_PublishedWrite{0};
    alignas(64) Side m_Reader;
    alignas(64) Side m_Writer;
};
