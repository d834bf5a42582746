#pragma once
// A streamed web download being unpacked: the bytes the download delivers
// are copied into pooled 128 KiB buffers and handed to a file stream on the
// stream's own thread, "WebStreamDecompression". The main thread publishes
// the complete levels once per frame (UpdateWebStreams) and asks whether the
// stream is done. Reference counted; the last release stops and joins the
// thread.
#include "core/memory/EngineString.h"
#include "core/threads/Thread.h"
#include "Runtime/online/WebStreamFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FileStream;

constexpr uint32_t kWebStreamBufferSize = 128 * 1024;
constexpr int kWebStreamMaxBuffersInFlight = 9;

class WebStream
{
public:
    // Null or empty cacheURL: the files go to the memory file system.
    WebStream(const char* cacheURL, uint64_t hashLow, uint64_t hashHigh, uint32_t expectedCRC);

    void Retain();
    void Release();

    // The thread that receives the download; `final` marks its end.
    void Feed(const uint8_t* data, uint64_t length, bool final);
    bool IsDone() const;
    // Waits for the thread to finish. The bytes are fed on the waiting
    // thread, so `pump` is called while waiting to let them arrive; it
    // answers false once no more can come. Returns whether the stream ended.
    bool WaitForCompletion(const std::function<bool()>& pump);
    void SetPriority(int32_t priority) { m_Thread.SetPriority(priority); }
    int32_t GetPriority() const { return m_Thread.GetPriority(); }

    bool HasError() const { return m_ErrorFlag.load(std::memory_order_acquire); }
    // Valid once HasError.
    const EngineString& GetError() const { return m_Error; }
    // Why a disk-cached stream went to memory instead (empty when it did not).
    EngineString GetCacheFallbackReason();
    // Cleared by the stream's thread when it falls back to memory.
    EngineString GetCacheURL();
    bool IsCached() { return !GetCacheURL().empty(); }
    uint64_t GetHashLow() const { return m_HashLow; }
    uint64_t GetHashHigh() const { return m_HashHigh; }
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    int32_t GetLevelsComplete() const { return m_LevelsComplete.load(std::memory_order_acquire); }
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    // Valid once IsHeaderParsed.
    const WebStreamHeader& GetHeader() const { return m_Header; }
    // Under the streams' mutex: the file stream's kind, sizes and first file,
    // -1 / 0 / empty before there is one.
    int GetCacheKind();
    uint64_t GetProcessedSize();
    EngineString GetFirstFileName();
    EngineString GetCacheFolder();
    // The file paths written (kept only while the stream lives for memory kinds).
    std::vector<EngineString> GetCompletedPaths();

    void UpdateLevels();
    int32_t GetRefCount() const;
    int32_t GetBuffersInFlight() const { return m_BuffersInFlight.load(); }

private:
    ~WebStream();
    struct Pending
    {
        uint32_t filled;
        uint8_t* buffer;
    };
    static void* ThreadMain(void* self);
    void Run();
    bool ProcessBuffer(const uint8_t* data, uint64_t length);
    void CreateFileStream();
    bool CheckLength();
    void FinishStream();
    void SetError(const EngineString& text);
    uint8_t* AcquireBuffer();
    void ReleaseBuffer(uint8_t* buffer);

    std::atomic<int32_t> m_BuffersInFlight{0};
    EngineString m_CacheURL;
    uint64_t m_HashLow, m_HashHigh;
    std::atomic<int32_t> m_LevelsComplete{0};
    int32_t m_RefCount = 0;
    uint32_t m_ExpectedCRC;
    std::atomic<bool> m_Ready{false};
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_AllDataFed{false};
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_ErrorFlag{false};
    std::atomic<bool> m_ThreadEnded{false};
    std::atomic<uint64_t> m_BytesFed{0};
    EngineString m_Error;
    EngineString m_FallbackReason;
    WebStreamHeader m_Header;
    std::vector<uint8_t> m_HeaderBytes;
    std::vector<uint8_t> m_Replay; // payload kept until the cache folder is chosen
    bool m_Listed = false;
    Thread m_Thread;
    std::unique_ptr<FileStream> m_FileStream;
    std::mutex m_PendingMutex;
    std::condition_variable m_PendingChanged;
    std::deque<Pending> m_Pending;

    friend void UpdateWebStreams();
    friend void ShutdownWebStreams();
};

// Once per frame on the main thread.
void UpdateWebStreams();
// Engine start-up and shutdown: the buffer pool and the list of streams.
void StartupWebStreams();
void ShutdownWebStreams();
// Streams alive, for tests and leak checks.
size_t GetLiveWebStreamCount();
size_t GetPooledWebStreamBufferCount();
