/*
 * Serves file reads on one background thread. A caller passes a command it owns to Request, which
 * queues the pointer under the lock; the thread moves the whole queue into its own list, serves it
 * in order without the lock and publishes each status through Complete, while WaitDone polls and
 * then blocks. The cache of open files has no lock, because only the thread uses it until it has
 * exited, so closing a file is a queued command too.
 */
#include "Runtime/core/files/AsyncReadManager.h"

#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/StringUtility.h"

#include <chrono>
#include <mutex>

namespace
{
const int kSpinMicroseconds = 30;

// Both sides poll for a moment before they sleep: reading one block takes
// about as long as waking a sleeping thread, so a sleep per block would
// halve the throughput.
template <typename Ready> bool SpinBriefly(Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
    for (unsigned i = 1;; ++i)
    {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        // The clock is read on every 64th poll only, first at i = 64, so that most polls cost just
        // the ready() test.
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

// An empty path marks a free slot. Its stamp is then 0, below the stamp of a slot just used, so
// free slots are picked for reuse first.
struct CachedFile
{
    SimpleFile file;
    EngineString path;
    uint32_t stamp = 0;
};
} // namespace

struct AsyncReadManager::Impl
{
    Impl() : queue(kMemFile), served(kMemFile)
    {
        queue.reserve(16);
        served.reserve(16);
    }

    static void* Entry(void* self);
    void Loop();
    void Serve(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, AsyncReadStatus status);
    SimpleFile* CachedFileFor(const EngineString& path);
    void CloseSlot(CachedFile& slot);

    // Guards the queue and also the status and waiting flag of a command, on which Complete and
    // WaitDone must agree.
    Mutex lock;
    dynamic_array<AsyncReadCommand*> queue;
    // Signalled when a request finds the thread asleep, and at shutdown.
    Semaphore wake;
    // Length of the queue, readable without the lock. It changes only with the lock held, together
    // with the queue.
    std::atomic<uint32_t> queued{0};
    std::atomic<bool> sleeping{false};
    Thread thread;

    // Thread-owned.
    dynamic_array<AsyncReadCommand*> served;
    CachedFile cache[kCachedFileCount];
    uint32_t useCounter = 0;
};

void* AsyncReadManager::Impl::Entry(void* self)
{
    static_cast<Impl*>(self)->Loop();
    return nullptr;
}

void AsyncReadManager::Impl::Loop()
{
    // Quit is tested between batches, so a batch already taken is served to its end.
    while (!thread.IsQuitSignaled())
    {
        if (queued.load(std::memory_order_seq_cst) == 0 &&
            !SpinBriefly([this] { return queued.load(std::memory_order_relaxed) != 0 || thread.IsQuitSignaled(); }))
        {
            // Announce the sleep, then look once more: a request either sees
            // the announcement and signals, or is seen here.
            sleeping.store(true, std::memory_order_seq_cst);
            // The store above and this load pair with the add and the load in Request. All four
            // are sequentially consistent: with weaker ordering each side could miss the other's
            // write, and the thread would sleep with a command queued.
            if (queued.load(std::memory_order_seq_cst) == 0 && !thread.IsQuitSignaled())
                wake.WaitForSignal();
            sleeping.store(false, std::memory_order_seq_cst);
        }
        {
            // The pointers are moved out so that the reads run without the lock and callers can go
            // on queueing meanwhile. An empty queue is harmless here: both loops then do nothing.
            MutexAutoLock guard(lock);
            for (AsyncReadCommand* command : queue)
                served.push_back(command);
            queue.resize_uninitialized(0);
            queued.store(0, std::memory_order_relaxed);
        }
        for (AsyncReadCommand* command : served)
            Serve(*command);
        served.resize_uninitialized(0);
    }
}

// Each path ends in one call of Complete, after which the command may be gone and must not be
// touched.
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
            // A short read counts as a failure: 1000 bytes for a size of 4096 give
            // kAsyncReadFailed.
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
    MutexAutoLock guard(lock);
    // Once the status is out, a waiter that is not blocked may return and
    // destroy the command: it is the last thing touched, unless a blocked
    // waiter must still be woken (it cannot leave before that). The flag is
    // cleared here rather than by the woken waiter, so that waking touches
    // nothing of the manager either.
    const bool blocked = command.waiting;
    command.waiting = false;
    command.status.store(status, std::memory_order_release);
    if (blocked)
        command.completion.Signal();
}

SimpleFile* AsyncReadManager::Impl::CachedFileFor(const EngineString& path)
{
    // Counted up before use, so the first stamp handed out is 1 and differs from the 0 of a free
    // slot.
    ++useCounter;
    for (CachedFile& slot : cache)
    {
        if (!slot.path.empty() && slot.path == path)
        {
            slot.stamp = useCounter;
            return &slot.file;
        }
    }
    // No slot holds the file, so the least recently used one is replaced: of the stamps 7, 0 and 4
    // the 0 is taken.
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
    // The slot's former file is already closed. If its path stayed, the next request for it would
    // match a slot without an open file.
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
    // The thread starts last, since Loop uses the other members of Impl at once.
    m_Impl->thread.SetName("AsyncReadManager");
    m_Impl->thread.Run(&Impl::Entry, m_Impl);
}

AsyncReadManager::~AsyncReadManager()
{
    // The quit flag goes up before the signal, so a woken thread sees it. The cache may be touched
    // only after WaitForExit.
    m_Impl->thread.SignalQuit();
    m_Impl->wake.Signal();
    m_Impl->thread.WaitForExit();
    for (CachedFile& slot : m_Impl->cache)
        m_Impl->CloseSlot(slot);
    // Commands the thread did not reach would leave their waiters blocked for
    // ever: they fail instead.
    dynamic_array<AsyncReadCommand*> left(kMemFile);
    {
        MutexAutoLock guard(m_Impl->lock);
        for (AsyncReadCommand* command : m_Impl->queue)
            left.push_back(command);
        m_Impl->queue.resize_uninitialized(0);
    }
    // Complete takes the lock itself, which is why the commands are copied out first and failed
    // outside the guard.
    for (AsyncReadCommand* command : left)
        m_Impl->Complete(*command, kAsyncReadFailed);
    velto::DeleteWithLabel(m_Impl, kMemFile);
}

bool AsyncReadManager::IsShuttingDown() const
{
    return m_Impl->thread.IsQuitSignaled();
}

// Only the address is queued: the command and its buffer must stay alive until the status leaves
// kAsyncReadQueued.
void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        MutexAutoLock guard(m_Impl->lock);
        command.status.store(kAsyncReadQueued, std::memory_order_release);
        m_Impl->queue.push_back(&command);
        m_Impl->queued.fetch_add(1, std::memory_order_seq_cst);
    }
    // Waking a thread that is awake anyway would cost a system call per block.
    if (m_Impl->sleeping.load(std::memory_order_seq_cst))
        m_Impl->wake.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand& command)
{
    if (SpinBriefly([&command] { return command.status.load(std::memory_order_acquire) != kAsyncReadQueued; }))
        return;
    {
        // Complete sets the status and reads the waiting flag under this lock. So either the
        // result is seen here, or Complete sees the flag and signals.
        MutexAutoLock guard(m_Impl->lock);
        if (command.status.load(std::memory_order_acquire) != kAsyncReadQueued)
            return;
        command.waiting = true;
    }
    command.completion.WaitForSignal();
}

// Commands are served in order, so reads queued earlier finish before the close. The command can
// live on the stack because WaitDone returns only once it is completed.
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
    // Several threads may get here together; CreateAsyncReadManager tests again under its lock, so
    // one manager is made.
    if (manager == nullptr)
    {
        CreateAsyncReadManager();
        manager = g_Manager.load(std::memory_order_acquire);
    }
    return *manager;
}
