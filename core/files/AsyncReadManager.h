#pragma once
// Reads byte ranges of files on the "AsyncReadManager" thread. A caller fills
// a command, queues it and later waits for it; the thread serves commands in
// arrival order through a small cache of open files. A waiter that finds its
// command still queued serves the queue itself, in the same order and through
// the same cache, instead of idling until the thread gets to it.
#include "core/base/Mutex.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/Semaphore.h"

#include <atomic>
#include <cstdint>

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadQueued = 1, // or being served
    kAsyncReadFailed = 2,
    kAsyncReadNotQueued = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadRead = 0,
    kAsyncReadCloseFile = 1, // close the cached file of `path`
    kAsyncReadCloseAll = 2,
};

// Owned by the caller; must stay alive and unchanged while it is queued.
struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    EngineString path;
    void* buffer = nullptr; // at least `size` bytes
    uint64_t size = 0;
    uint64_t offset = 0;
    int32_t kind = kAsyncReadRead;

    AsyncReadStatus GetStatus() const
    {
        return static_cast<AsyncReadStatus>(state.load(std::memory_order_acquire) & kStatusMask);
    }

    // The status and the waiting flag in one word, changed by the manager:
    // completing a command is one exchange, after which the manager touches
    // it again only to wake a waiter that is blocked on it.
    enum : uint32_t
    {
        kStatusMask = 0xff,
        kWaitingBit = 0x100,
    };
    std::atomic<uint32_t> state{kAsyncReadNotQueued};
    Semaphore completion;
    // Link of the manager's queue while the command is queued.
    AsyncReadCommand* next = nullptr;
};

class AsyncReadManager
{
public:
    enum
    {
        kCachedFileCount = 5,
    };

    // Starts the thread.
    AsyncReadManager();
    // Stops the thread; commands it did not reach fail (status 2) and their
    // blocked waiters return. New requests and waits must not overlap it.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command and returns at once.
    void Request(AsyncReadCommand& command);
    // Returns once the command is done or failed (at once when it is not
    // queued). A successful read has filled the buffer.
    void WaitDone(AsyncReadCommand& command);
    // Closes the thread's handle on the file before returning (call it before
    // deleting or replacing the file).
    void CloseCachedFile(const char* path);
    // True once destruction has told the thread to stop.
    bool IsShuttingDown() const;

    struct Impl;

private:
    Impl* m_Impl;
};

// Engine initialisation and shutdown; a second destroy does nothing.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// The manager, built on first use when initialisation has not.
AsyncReadManager& GetAsyncReadManager();
