#include "core/files/AsyncReadManager.h"

#include "core/files/FileUtilities.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ProcessorCount.h"
#include "core/threads/Thread.h"
#include "core/utility/StringUtility.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace
{
// The thread polls this long for more work before it sleeps: a reader
// working through a file queues its next block about that soon.
const int kIdleSpinMicroseconds = 50;
// A waiter polls this long before it sleeps: a block read from the page
// cache takes microseconds, a large read a hundred or so, and a sleep would
// add a wake-up to each.
const int kWaitSpinMicroseconds = 500;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Polls `ready` (first at once, without reading the clock) until it holds or
// the time is up. A process that may run on one processor only looks once:
// there the thread it waits for cannot run while this one polls.
template <typename Ready> bool Spin(int microseconds, Ready ready)
{
    if (ready())
        return true;
    if (GetProcessorCount() < 2)
        return false;
    std::chrono::steady_clock::time_point deadline{};
    for (unsigned i = 1;; ++i)
    {
        CpuRelax();
        if (ready())
            return true;
        if ((i & 63) == 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (i == 64)
                deadline = now + std::chrono::microseconds(microseconds);
            else if (now >= deadline)
                return false;
        }
    }
}

struct CachedFile
{
    SimpleFile file;
    EngineString path;
    uint32_t stamp = 0;
};
} // namespace

struct AsyncReadManager::Impl
{
    Impl() : served(kMemFile) { served.reserve(16); }

    static void* Entry(void* self);
    void Loop();
    // Moves the queued commands, in the order they were queued, to `served`.
    void TakeQueue();
    // One pass: takes the queue and serves it in order. Under `serving`.
    void ServeQueue();
    // A waiter whose command is still queued serves the queue itself rather
    // than wait for the thread to get to it; false when another thread is
    // serving (or shutdown has begun).
    bool TryServeQueue();
    void Serve(AsyncReadCommand& command);
    static void Complete(AsyncReadCommand& command, AsyncReadStatus status);
    SimpleFile* CachedFileFor(const EngineString& path);
    void CloseSlot(CachedFile& slot);

    // Commands pushed by requests, newest first; the thread takes them all at
    // once, so the queue needs no lock.
    std::atomic<AsyncReadCommand*> queue{nullptr};
    // Signalled when a request finds the thread asleep, and at shutdown.
    Semaphore wake;
    std::atomic<bool> sleeping{false};
    Thread thread;

    // Held by whoever serves a pass, the thread or a waiter: it owns what
    // follows, so passes never overlap and commands are served in the order
    // they were queued.
    std::mutex serving;
    dynamic_array<AsyncReadCommand*> served;
    CachedFile cache[kCachedFileCount];
    uint32_t useCounter = 0;
};

void* AsyncReadManager::Impl::Entry(void* self)
{
    static_cast<Impl*>(self)->Loop();
    return nullptr;
}

void AsyncReadManager::Impl::TakeQueue()
{
    AsyncReadCommand* head = queue.exchange(nullptr, std::memory_order_acquire);
    const size_t first = served.size();
    for (; head != nullptr; head = head->next)
        served.push_back(head);
    std::reverse(served.begin() + first, served.end());
}

void AsyncReadManager::Impl::Loop()
{
    while (!thread.IsQuitSignaled())
    {
        if (queue.load(std::memory_order_seq_cst) == nullptr &&
            !Spin(
                kIdleSpinMicroseconds,
                [this] { return queue.load(std::memory_order_relaxed) != nullptr || thread.IsQuitSignaled(); }))
        {
            // Announce the sleep, then look once more: a request either sees
            // the announcement and signals, or is seen here.
            sleeping.store(true, std::memory_order_seq_cst);
            if (queue.load(std::memory_order_seq_cst) == nullptr && !thread.IsQuitSignaled())
                wake.WaitForSignal();
            sleeping.store(false, std::memory_order_seq_cst);
            continue;
        }
        std::lock_guard<std::mutex> guard(serving);
        ServeQueue();
    }
}

namespace
{
// Set while this thread serves a pass: a read nested in it must not start
// another.
thread_local bool t_Serving = false;
} // namespace

void AsyncReadManager::Impl::ServeQueue()
{
    t_Serving = true;
    TakeQueue();
    for (AsyncReadCommand* command : served)
        Serve(*command);
    served.resize_uninitialized(0);
    t_Serving = false;
}

bool AsyncReadManager::Impl::TryServeQueue()
{
    if (t_Serving || thread.IsQuitSignaled() || queue.load(std::memory_order_relaxed) == nullptr)
        return false;
    if (!serving.try_lock())
        return false;
    // Shutdown leaves what is queued unserved.
    if (!thread.IsQuitSignaled())
        ServeQueue();
    serving.unlock();
    return true;
}

void AsyncReadManager::Impl::Serve(AsyncReadCommand& command)
{
    switch (command.kind)
    {
        case kAsyncReadCloseAll:
            for (CachedFile& slot : cache)
                CloseSlot(slot);
            Complete(command, kAsyncReadDone);
            break;
        case kAsyncReadCloseFile:
            for (CachedFile& slot : cache)
            {
                if (!slot.path.empty() && slot.path == command.path)
                    CloseSlot(slot);
            }
            Complete(command, kAsyncReadDone);
            break;
        case kAsyncReadRead:
        {
            SimpleFile* file = CachedFileFor(command.path);
            if (file == nullptr)
            {
                Complete(command, kAsyncReadFailed);
                break;
            }
            const uint64_t count = file->ReadAt(command.offset, command.buffer, command.size);
            Complete(command, count == command.size ? kAsyncReadDone : kAsyncReadFailed);
            break;
        }
        default:
            Complete(command, kAsyncReadFailed);
            break;
    }
}

void AsyncReadManager::Impl::Complete(AsyncReadCommand& command, AsyncReadStatus status)
{
    // Once the status is out, a waiter that is not blocked may return and
    // destroy the command: the exchange is the last thing touched, unless a
    // blocked waiter must still be woken (it cannot leave before that).
    const uint32_t before = command.state.exchange(static_cast<uint32_t>(status), std::memory_order_acq_rel);
    if (before & AsyncReadCommand::kWaitingBit)
        command.completion.Signal();
}

SimpleFile* AsyncReadManager::Impl::CachedFileFor(const EngineString& path)
{
    ++useCounter;
    for (CachedFile& slot : cache)
    {
        if (!slot.path.empty() && slot.path == path)
        {
            slot.stamp = useCounter;
            return &slot.file;
        }
    }
    CachedFile* victim = &cache[0];
    for (CachedFile& slot : cache)
    {
        if (slot.stamp < victim->stamp)
            victim = &slot;
    }
    if (victim->file.IsOpen())
        victim->file.Close();
    if (victim->file.Open(path, kFileOpenRead, 0))
    {
        victim->path = path;
        victim->stamp = useCounter;
        return &victim->file;
    }
    ErrorString(FormatString("Could not open file %s for read", path.c_str()));
    victim->stamp = 0;
    victim->path.clear();
    return nullptr;
}

void AsyncReadManager::Impl::CloseSlot(CachedFile& slot)
{
    slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
}

AsyncReadManager::AsyncReadManager() : m_Impl(velto::NewWithLabel<Impl>(kMemFile))
{
    m_Impl->thread.SetName("AsyncReadManager");
    m_Impl->thread.Run(&Impl::Entry, m_Impl);
}

AsyncReadManager::~AsyncReadManager()
{
    m_Impl->thread.SignalQuit();
    m_Impl->wake.Signal();
    m_Impl->thread.WaitForExit();
    {
        // A waiter may still be finishing a pass it began before the stop.
        std::lock_guard<std::mutex> guard(m_Impl->serving);
        for (CachedFile& slot : m_Impl->cache)
            m_Impl->CloseSlot(slot);
        // Commands the thread did not reach would leave their waiters blocked
        // for ever: they fail instead.
        m_Impl->TakeQueue();
        for (AsyncReadCommand* command : m_Impl->served)
            m_Impl->Complete(*command, kAsyncReadFailed);
        m_Impl->served.resize_uninitialized(0);
    }
    velto::DeleteWithLabel(m_Impl, kMemFile);
}

bool AsyncReadManager::IsShuttingDown() const
{
    return m_Impl->thread.IsQuitSignaled();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    command.state.store(kAsyncReadQueued, std::memory_order_relaxed);
    AsyncReadCommand* head = m_Impl->queue.load(std::memory_order_relaxed);
    do
        command.next = head;
    while (!m_Impl->queue.compare_exchange_weak(head, &command, std::memory_order_seq_cst,
                                                std::memory_order_relaxed));
    // Waking a thread that is awake anyway would cost a system call per block.
    if (m_Impl->sleeping.load(std::memory_order_seq_cst))
        m_Impl->wake.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand& command)
{
    auto done = [&command] {
        return (command.state.load(std::memory_order_acquire) & AsyncReadCommand::kStatusMask) != kAsyncReadQueued;
    };
    // While the command waits in the queue, this thread would only idle: it
    // serves the queue itself, which spares the hand-off, and the wake-up
    // when the read thread is asleep or off its processor.
    if (done() || (m_Impl->TryServeQueue() && done()))
        return;
    Impl& impl = *m_Impl;
    if (Spin(kWaitSpinMicroseconds, [&] { return done() || (impl.TryServeQueue() && done()); }))
        return;
    uint32_t expected = static_cast<uint32_t>(kAsyncReadQueued);
    if (!command.state.compare_exchange_strong(expected, expected | AsyncReadCommand::kWaitingBit,
                                               std::memory_order_acq_rel, std::memory_order_acquire))
        return; // completed meanwhile
    command.completion.WaitForSignal();
}

void AsyncReadManager::CloseCachedFile(const char* path)
{
    AsyncReadCommand command;
    command.path = path ? path : "";
    command.kind = kAsyncReadCloseFile;
    Request(command);
    WaitDone(command);
}

namespace
{
std::mutex g_ManagerLock;
std::atomic<AsyncReadManager*> g_Manager{nullptr};
} // namespace

void CreateAsyncReadManager()
{
    std::lock_guard<std::mutex> guard(g_ManagerLock);
    if (g_Manager.load(std::memory_order_relaxed) == nullptr)
        g_Manager.store(velto::NewWithLabel<AsyncReadManager>(kMemFile), std::memory_order_release);
}

void DestroyAsyncReadManager()
{
    std::lock_guard<std::mutex> guard(g_ManagerLock);
    velto::DeleteWithLabel(g_Manager.exchange(nullptr, std::memory_order_acq_rel), kMemFile);
}

AsyncReadManager& GetAsyncReadManager()
{
    AsyncReadManager* manager = g_Manager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        CreateAsyncReadManager();
        manager = g_Manager.load(std::memory_order_acquire);
    }
    return *manager;
}
