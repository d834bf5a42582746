/*
 * Unpacks a streamed web file while it downloads. Feed copies the bytes into pooled buffers on a
 * queue; each stream's own thread takes them off in order, parses the header, creates a file
 * stream for memory or the disk cache and passes it the payload. At the end the thread checks the
 * length and finishes the file. The main thread learns of progress through UpdateWebStreams, which
 * sets the ready flag that IsDone reads. Two locks divide the work: m_PendingMutex guards a
 * stream's queue, and gStreamsMutex guards the list, the reference counts and replacement of the
 * file stream.
 */
#include "Runtime/online/WebStream.h"

#include "core/files/FileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/online/FileStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

namespace
{
// The streams' list, reference counts and file-stream creation.
std::mutex gStreamsMutex;
// Plain pointers without a reference: Release takes a stream out before deleting it, and
// UpdateLevels takes it out once its levels are complete.
std::set<WebStream*>* gStreams = nullptr;
std::atomic<size_t> gLiveStreams{0};

// "CacheDownloadBuffer": spare download buffers, at most four kept.
std::mutex gPoolMutex;
// Never destroyed: spare buffers stay reachable until shutdown frees them.
std::vector<uint8_t*>& gPool = *new std::vector<uint8_t*>();
bool gPoolOpen = true; // under gPoolMutex; buffers returned after shutdown are freed
constexpr size_t kPoolKeep = 4;

const char kStreamsMarker[] = "mem:/__webstreams";

// A header is read across buffers, but not without end.
constexpr size_t kMaxHeaderBytes = 1 << 20;
// Payload kept to replay into memory when the disk cache turns out unusable.
constexpr size_t kMaxReplayBytes = 16 << 20;

// The lock covers just the pool; a fresh allocation happens outside it.
uint8_t* PoolTake()
{
    {
        std::lock_guard<std::mutex> lock(gPoolMutex);
        if (!gPool.empty())
        {
            uint8_t* buffer = gPool.back();
            gPool.pop_back();
            return buffer;
        }
    }
    return static_cast<uint8_t*>(VELTO_MALLOC(kMemFile, kWebStreamBufferSize));
}

void PoolGive(uint8_t* buffer)
{
    {
        std::lock_guard<std::mutex> lock(gPoolMutex);
        if (gPoolOpen && gPool.size() < kPoolKeep)
        {
            gPool.push_back(buffer);
            return;
        }
    }
    VELTO_FREE(kMemFile, buffer);
}
} // namespace

void StartupWebStreams()
{
    {
        std::lock_guard<std::mutex> pool(gPoolMutex);
        // Reopens the pool, so a start after a shutdown keeps spare buffers again.
        gPoolOpen = true;
    }
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    if (gStreams == nullptr)
        gStreams = new std::set<WebStream*>();
}

void ShutdownWebStreams()
{
    std::vector<WebStream*> streams;
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        if (gStreams != nullptr)
            for (WebStream* stream : *gStreams)
            {
                // The extra reference keeps the stream alive after the lock is dropped, even if
                // its last other holder releases it meanwhile.
                ++stream->m_RefCount;
                stream->m_Stop.store(true);
                streams.push_back(stream);
            }
    }
    // Joined outside the lock: the threads take it to make their file streams.
    for (WebStream* stream : streams)
    {
        stream->m_PendingChanged.notify_all();
        stream->m_Thread.WaitForExit(1);
        // May delete the stream, if the reference taken above was the last.
        stream->Release();
    }
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        // Streams still in the set have other holders. Clearing m_Listed keeps their later Release
        // from looking for them in a list that is gone.
        if (gStreams != nullptr)
            for (WebStream* stream : *gStreams)
                stream->m_Listed = false;
        delete gStreams;
        gStreams = nullptr;
    }
    std::lock_guard<std::mutex> lock(gPoolMutex);
    for (uint8_t* buffer : gPool)
        VELTO_FREE(kMemFile, buffer);
    gPool.clear();
    gPoolOpen = false;
}

size_t GetLiveWebStreamCount()
{
    return gLiveStreams.load();
}

size_t GetPooledWebStreamBufferCount()
{
    std::lock_guard<std::mutex> lock(gPoolMutex);
    return gPool.size();
}

WebStream::WebStream(const char* cacheURL, uint64_t hashLow, uint64_t hashHigh, uint32_t expectedCRC)
    : m_CacheURL(cacheURL != nullptr ? cacheURL : ""), m_HashLow(hashLow), m_HashHigh(hashHigh),
      m_ExpectedCRC(expectedCRC)
{
    // Mounting is a main-thread step; the stream's thread only uses it. The
    // memory file system unmounts itself when its last file goes, which would
    // change the mount list under other streams' threads: a marker file keeps
    // it mounted from the first stream on.
    MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    if (!memory->Exists(kStreamsMarker))
        memory->AddFile(kStreamsMarker, nullptr, 0, true);
    ++gLiveStreams;
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        if (gStreams == nullptr)
            gStreams = new std::set<WebStream*>();
        gStreams->insert(this);
        m_Listed = true;
    }
    // Started last, since Run uses the members and the memory mount from its first moment.
    m_Thread.SetName("WebStreamDecompression");
    m_Thread.Run(&WebStream::ThreadMain, this);
}

WebStream::~WebStream()
{
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        // Set under the queue's lock, so the thread cannot miss the change between testing its
        // wait condition and falling asleep.
        m_Stop.store(true);
    }
    m_PendingChanged.notify_all();
    m_Thread.WaitForExit(1);
    // The thread has been joined, so the file stream and the leftover buffers have no other user.
    m_FileStream.reset();
    for (const Pending& pending : m_Pending)
        PoolGive(pending.buffer);
    m_Pending.clear();
    --gLiveStreams;
}

void WebStream::Retain()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    ++m_RefCount;
}

// The count drops and the stream leaves the list under one lock, so UpdateWebStreams cannot find a
// stream that is about to go. The delete comes after unlocking: the destructor joins the thread,
// which may itself be waiting for gStreamsMutex in CreateFileStream.
void WebStream::Release()
{
    {
        std::lock_guard<std::mutex> lock(gStreamsMutex);
        if (--m_RefCount > 0)
            return;
        if (m_Listed && gStreams != nullptr)
            gStreams->erase(this);
        m_Listed = false;
    }
    delete this;
}

int32_t WebStream::GetRefCount() const
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    return m_RefCount;
}

// Reserves a place in the in-flight count, then takes a buffer. Blocks the feeding thread while
// the limit is reached, which bounds the memory used when bytes arrive faster than they are
// processed. Null means that the stream is stopping or its thread has ended.
uint8_t* WebStream::AcquireBuffer()
{
    // The count never passes the limit, not even for a moment.
    int32_t inFlight = m_BuffersInFlight.load();
    for (;;)
    {
        if (inFlight < kWebStreamMaxBuffersInFlight)
        {
            // A failed exchange loads the current count into inFlight, so the next round tests a
            // fresh value.
            if (m_BuffersInFlight.compare_exchange_weak(inFlight, inFlight + 1))
                break;
            continue;
        }
        // A thread that has ended (an error, a stop) takes no more: feeding
        // stops instead of waiting for it.
        if (m_Stop.load() || m_ThreadEnded.load())
            return nullptr;
        // Wait for the decompression thread to hand one back.
        std::unique_lock<std::mutex> lock(m_PendingMutex);
        // The time limit makes the loop look again even when a wake-up is missed, as m_Stop can be
        // set without this lock.
        m_PendingChanged.wait_for(lock, std::chrono::milliseconds(50),
                                  [&] {
                                      return m_Stop.load() || m_ThreadEnded.load() ||
                                             m_BuffersInFlight.load() < kWebStreamMaxBuffersInFlight;
                                  });
        inFlight = m_BuffersInFlight.load();
    }
    return PoolTake();
}

void WebStream::ReleaseBuffer(uint8_t* buffer)
{
    // Given back before the count falls, so a feeder let through by the new count can find this
    // buffer in the pool.
    PoolGive(buffer);
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        m_BuffersInFlight.fetch_sub(1);
    }
    m_PendingChanged.notify_all();
}

void WebStream::Feed(const uint8_t* data, uint64_t length, bool final)
{
    // CheckLength derives the file size from this sum when the header gives no total.
    m_BytesFed.fetch_add(length);
    while (length > 0)
    {
        Pending pending{0, nullptr};
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            if (!m_Pending.empty() && m_Pending.back().filled < kWebStreamBufferSize)
            {
                // Taking the partly filled last buffer off the queue gives this thread sole use of
                // it during the copy. It goes back to the end below, so the order of bytes is
                // kept.
                pending = m_Pending.back();
                m_Pending.pop_back();
            }
        }
        if (pending.buffer == nullptr)
        {
            pending.buffer = AcquireBuffer();
            // The thread takes no more data, so the remaining bytes are dropped.
            if (pending.buffer == nullptr)
                break;
        }
        // With room for 100 bytes and 250 to feed, 100 go here and 150 are left for the next
        // round.
        const uint64_t count = std::min<uint64_t>(kWebStreamBufferSize - pending.filled, length);
        std::memcpy(pending.buffer + pending.filled, data, count);
        pending.filled += static_cast<uint32_t>(count);
        data += count;
        length -= count;
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            m_Pending.push_back(pending);
        }
        m_PendingChanged.notify_all();
    }
    if (final)
    {
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            // Set after the last bytes are queued. Run relies on this order to treat an empty
            // queue as the end.
            m_AllDataFed.store(true);
        }
        m_PendingChanged.notify_all();
    }
}

void* WebStream::ThreadMain(void* self)
{
    static_cast<WebStream*>(self)->Run();
    return nullptr;
}

// The thread's loop: process the front buffer, finish when the queue has run dry after the last
// feed, or sleep. Leaves on a stop, on a processing error or after the length check.
void WebStream::Run()
{
    while (!m_Stop.load())
    {
        // Read before the queue is examined: if true, the final bytes are already queued. A stale
        // false costs one more round.
        const bool allFed = m_AllDataFed.load();
        std::unique_lock<std::mutex> lock(m_PendingMutex);
        // A partly filled buffer waits until everything is fed, because Feed may still take it
        // back to fill it.
        if (!m_Pending.empty() && (m_Pending.front().filled == kWebStreamBufferSize || allFed))
        {
            const Pending pending = m_Pending.front();
            m_Pending.pop_front();
            // Unlocked during processing, so Feed can go on queueing.
            lock.unlock();
            const bool ok = ProcessBuffer(pending.buffer, pending.filled);
            ReleaseBuffer(pending.buffer);
            if (!ok)
                break;
            continue;
        }
        if (m_Pending.empty() && allFed)
        {
            lock.unlock();
            if (CheckLength())
                FinishStream();
            break;
        }
        m_PendingChanged.wait_for(lock, std::chrono::milliseconds(50),
                                  [&]
                                  {
                                      return m_Stop.load() || m_AllDataFed.load() ||
                                             (!m_Pending.empty() && m_Pending.front().filled == kWebStreamBufferSize);
                                  });
    }
    if (m_Stop.load() && m_FileStream)
        m_FileStream->Abort();
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        // The thread's last change to the stream's state. Whoever reads this flag as true can read
        // what the thread wrote, such as the fallback reason.
        m_ThreadEnded.store(true, std::memory_order_release);
    }
    m_PendingChanged.notify_all();
}

void WebStream::SetError(const EngineString& text)
{
    // Text first, flag second: a reader who sees the flag also sees the whole text.
    m_Error = text;
    m_ErrorFlag.store(true, std::memory_order_release);
}

// Picks one of four file streams, by whether the payload is compressed and whether a cache URL is
// set. Needs a parsed header.
void WebStream::CreateFileStream()
{
    std::unique_ptr<FileStream> stream;
    if (m_Header.compressed)
    {
        if (!m_CacheURL.empty())
            stream = std::make_unique<CompressedFileStreamDiskCache>(m_CacheURL, m_HashLow, m_HashHigh);
        else
            stream = std::make_unique<CompressedFileStreamMemory>();
    }
    else
    {
        // The expected size covers the payload alone: a total of 5000 with a header of 60 gives
        // 4940. A total smaller than the header gives 0 instead of wrapping around.
        std::unique_ptr<UncompressedFileStream> raw;
        if (!m_CacheURL.empty())
            raw = std::make_unique<UncompressedFileStreamDiskCache>(m_CacheURL, m_HashLow, m_HashHigh);
        else
            raw = std::make_unique<UncompressedFileStream>();
        // Computed in 64 bits; streams that give no total learn it at the end.
        if (m_Header.completeFileSize != 0)
            raw->SetExpectedSize(m_Header.completeFileSize >= m_Header.headerSize
                                     ? uint64_t(m_Header.completeFileSize) - m_Header.headerSize
                                     : 0);
        stream = std::move(raw);
    }
    stream->SetExpectedCRC(m_ExpectedCRC);
    // Main-thread getters read m_FileStream under this lock, so it appears to them fully set up.
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    m_FileStream = std::move(stream);
}

// Handles one buffer on the stream's thread: collects header bytes until they parse, then passes
// payload to the file stream. Returning false ends the thread's loop; true also covers a header
// that needs more bytes.
bool WebStream::ProcessBuffer(const uint8_t* data, uint64_t length)
{
    bool lastBuffer;
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        // The current buffer is already off the queue, so an empty queue after the last feed means
        // that nothing follows. An incomplete header is then an error.
        lastBuffer = m_AllDataFed.load() && m_Pending.empty();
    }
    std::vector<uint8_t> headerBytes;
    if (!m_HeaderParsed.load())
    {
        // The header may end in a later buffer than the one it starts in.
        m_HeaderBytes.insert(m_HeaderBytes.end(), data, data + length);
        const int result =
            ParseWebStreamHeader(m_Header, m_HeaderBytes.data(), m_HeaderBytes.data() + m_HeaderBytes.size());
        if (result == kWebStreamHeaderIncomplete && !lastBuffer && m_HeaderBytes.size() <= kMaxHeaderBytes)
            return true;
        if (result != kWebStreamHeaderComplete)
        {
            SetError("Invalid Velto Web File (Can't parse header).");
            m_Stop.store(true);
            return false;
        }
        // The local vector takes over the bytes because data points into it until the function
        // returns.
        headerBytes.swap(m_HeaderBytes);
        // With 200 bytes collected and a header of 60, the payload is the 140 bytes from offset
        // 60.
        data = headerBytes.data() + m_Header.headerSize;
        length = headerBytes.size() - m_Header.headerSize;
        m_HeaderParsed.store(true, std::memory_order_release);
    }
    bool created = false;
    if (!m_FileStream && m_Header.complete)
    {
        CreateFileStream();
        created = true;
    }
    if (length == 0 || !m_FileStream)
        return true;
    // A copy is useful while the stream aims for the disk cache but has no cache folder yet.
    const bool replayable = !m_CacheURL.empty() && m_FileStream->GetCacheFolder().empty();
    if (replayable && m_Replay.size() + length <= kMaxReplayBytes)
        m_Replay.insert(m_Replay.end(), data, data + length);
    else if (!created)
        m_Replay.clear();
    m_FileStream->Process(data, length);
    if (m_FileStream->GetError().empty())
    {
        // Swapping with an empty vector gives the memory back, which clear would not do.
        if (!m_FileStream->GetCacheFolder().empty())
            std::vector<uint8_t>().swap(m_Replay);
        return true;
    }
    if (replayable && !m_Replay.empty() && m_Replay.size() <= kMaxReplayBytes)
    {
        // The disk cache cannot take it: keep the download in memory.
        m_FallbackReason = m_FileStream->GetError();
        WarningString(m_FallbackReason + " The download is kept in memory instead.");
        m_FileStream->Abort();
        {
            // Declared before the lock, so it is destroyed after the lock is released and the old
            // file stream's destructor runs outside it.
            std::unique_ptr<FileStream> old;
            std::lock_guard<std::mutex> lock(gStreamsMutex);
            old = std::move(m_FileStream);
            // Without a URL, CreateFileStream chooses a memory stream, and replayable stays false,
            // so this fallback happens at most once.
            m_CacheURL.clear();
        }
        CreateFileStream();
        std::vector<uint8_t> replay;
        replay.swap(m_Replay);
        // The copy was extended before Process ran, so it includes the buffer that just failed.
        m_FileStream->Process(replay.data(), replay.size());
        if (m_FileStream->GetError().empty())
            return true;
    }
    SetError(m_FileStream->GetError());
    m_FileStream->Abort();
    return false;
}

// Compares the processed size with the total once everything is fed. True lets Run go on to
// FinishStream; false means the stream has ended with an error.
bool WebStream::CheckLength()
{
    if (!m_FileStream)
    {
        if (!m_ErrorFlag.load())
            SetError("Invalid Velto Web File (Can't parse header).");
        m_Done.store(true, std::memory_order_release);
        return false;
    }
    if (!m_Header.compressed && m_Header.completeFileSize == 0)
    {
        // No total in the header: the download's length gives it.
        const uint64_t fed = m_BytesFed.load();
        // The cast holds because CreateFileStream makes an UncompressedFileStream, or a type
        // derived from it, whenever the header is not compressed.
        static_cast<UncompressedFileStream*>(m_FileStream.get())
            ->SetExpectedSize(fed >= m_Header.headerSize ? fed - m_Header.headerSize : 0);
    }
    if (m_FileStream->GetProcessedSize() == m_FileStream->GetTotalSize() || m_ErrorFlag.load())
        return true;
    SetError("Bad file length.");
    m_Done.store(true, std::memory_order_release);
    m_FileStream->Abort();
    return false;
}

void WebStream::FinishStream()
{
    m_FileStream->Finish();
    if (!m_FileStream->GetError().empty())
        SetError(m_FileStream->GetError());
    // Set after a possible error, so a reader who sees the stream done also sees that error.
    m_Done.store(true, std::memory_order_release);
}

// An error counts as done. With an expected CRC, readiness is held back until the thread has set
// m_Done; without one, enough complete levels suffice. m_Ready changes in UpdateLevels, so the
// answer advances when that runs.
bool WebStream::IsDone() const
{
    if (m_ErrorFlag.load(std::memory_order_acquire))
        return true;
    if (m_ExpectedCRC == 0 || m_Done.load(std::memory_order_acquire))
        return m_Ready.load(std::memory_order_acquire);
    return false;
}

// Blocks until the thread has ended, calling pump to bring in further bytes. False means that pump
// has no more while the final feed has not come, so waiting on would not end. True says that the
// thread ended, not that it succeeded.
bool WebStream::WaitForCompletion(const std::function<bool()>& pump)
{
    while (!m_ThreadEnded.load(std::memory_order_acquire))
    {
        // The bytes arrive on this thread: joining before they have would
        // never return.
        const bool more = pump ? pump() : false;
        if (!more && !m_AllDataFed.load() && !m_Stop.load())
            return false;
        ThreadSleep(0.001);
    }
    m_Thread.WaitForExit(0);
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    // Refreshes the ready flag here, so IsDone is up to date without waiting for the next
    // UpdateWebStreams.
    UpdateLevels();
    return true;
}

EngineString WebStream::GetCacheFallbackReason()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    // The thread writes the reason without this lock, so it is handed out after the thread has
    // ended.
    return m_ThreadEnded.load() ? m_FallbackReason : EngineString();
}

EngineString WebStream::GetCacheURL()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    return m_CacheURL;
}

int WebStream::GetCacheKind()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    // -1 stands for no file stream yet.
    return m_FileStream ? m_FileStream->GetCacheKind() : -1;
}

uint64_t WebStream::GetProcessedSize()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    return m_FileStream ? m_FileStream->GetProcessedSize() : 0;
}

EngineString WebStream::GetFirstFileName()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    return m_FileStream ? m_FileStream->GetFirstFileName() : EngineString();
}

EngineString WebStream::GetCacheFolder()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    // Held back until the thread has ended, so a folder still being filled is not reported.
    return m_FileStream && m_ThreadEnded.load(std::memory_order_acquire) ? m_FileStream->GetCacheFolder()
                                                                         : EngineString();
}

// Returns copies of the paths of files that are already complete, so the list may grow between
// calls.
std::vector<EngineString> WebStream::GetCompletedPaths()
{
    std::vector<EngineString> paths;
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    if (m_FileStream)
        for (const FileStreamEntry& entry : m_FileStream->GetFiles())
            if (!entry.completedPath.empty())
                paths.push_back(entry.completedPath);
    return paths;
}

// Publishes how many levels can be used. The caller must hold gStreamsMutex, as UpdateWebStreams
// and WaitForCompletion do.
void WebStream::UpdateLevels()
{
    if (m_ErrorFlag.load(std::memory_order_acquire) || !m_FileStream)
        return;
    // Reading the header here is sound because a file stream is created after the header has been
    // parsed.
    const int32_t count = static_cast<int32_t>(m_Header.levels.size());
    int32_t n = m_LevelsComplete.load();
    const uint64_t processed = m_FileStream->GetProcessedSize();
    // Stops at the first level not yet reached: with levels ending at 100, 250 and 400 and 300
    // bytes processed, n becomes 2.
    while (n < count && m_Header.levels[n].second <= processed)
        ++n;
    const int kind = m_FileStream->GetCacheKind();
    // Memory streams publish levels as they arrive; the other kinds wait for m_Done.
    const bool publish = kind == kCompressedMemory || kind == kUncompressedMemory || m_Done.load();
    if (!publish)
        return;
    m_LevelsComplete.store(n, std::memory_order_release);
    // A stream that needs no level is ready once it can be published.
    m_Ready.store(n >= m_Header.levelsNeeded, std::memory_order_release);
    // With every level complete there is nothing left to poll, so the stream leaves the list but
    // stays alive for its holders.
    if (n == count && m_Listed && gStreams != nullptr)
    {
        gStreams->erase(this);
        m_Listed = false;
    }
}

void UpdateWebStreams()
{
    std::lock_guard<std::mutex> lock(gStreamsMutex);
    if (gStreams == nullptr)
        return;
    // Iterates over a copy because UpdateLevels may erase the stream from the set. The pointers
    // stay valid, since Release needs the lock held here.
    std::vector<WebStream*> streams(gStreams->begin(), gStreams->end());
    for (WebStream* stream : streams)
        stream->UpdateLevels();
}
