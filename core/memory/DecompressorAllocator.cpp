/*
 * Keeps one heap block of kDecompressorCachedBlockSize for reuse and passes every other request to
 * the labelled heap. The block is created on first demand and survives DecompressorFree, which
 * only clears the lent flag. The mutex guards pointer and flag together, so two threads cannot
 * borrow the block at once.
 */
#include "core/memory/DecompressorAllocator.h"

#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"

#include <pthread.h>

namespace velto::memory
{
namespace
{
constinit pthread_mutex_t gCachedBlockMutex = PTHREAD_MUTEX_INITIALIZER;
constinit void* gCachedBlock = nullptr;
constinit bool gCachedBlockLent = false;

struct CachedBlockLock
{
    CachedBlockLock() { pthread_mutex_lock(&gCachedBlockMutex); }
    ~CachedBlockLock() { pthread_mutex_unlock(&gCachedBlockMutex); }
};

void ShutdownEntry(void*)
{
    DecompressorAllocatorShutdown();
}

const StartupShutdownRegistrar gShutdownEntry(nullptr, &ShutdownEntry);
} // namespace

void* DecompressorAllocate(size_t size)
{
    if (size == kDecompressorCachedBlockSize)
    {
        CachedBlockLock lock;
        if (!gCachedBlockLent)
        {
            if (gCachedBlock == nullptr)
                gCachedBlock = AllocateWithLabel(size, kMemLabelFile, 0, 16, "", __LINE__);
            if (gCachedBlock != nullptr)
            {
                gCachedBlockLent = true;
                return gCachedBlock;
            }
        }
    }
    // Reached by other sizes, by a request of the cached size while the block is already lent, and
    // when creating the cached block failed; that creation is tried again on the next matching
    // request.
    return AllocateWithLabel(size, kMemLabelFile, 0, 16, "", __LINE__);
}

void DecompressorFree(void* block)
{
    if (block == nullptr)
        return;
    {
        CachedBlockLock lock;
        if (block == gCachedBlock)
        {
            gCachedBlockLent = false;
            return;
        }
    }
    FreeWithLabel(block, kMemLabelFile);
}

void DecompressorAllocatorShutdown()
{
    void* block;
    {
        CachedBlockLock lock;
        block = gCachedBlock;
        gCachedBlock = nullptr;
        gCachedBlockLent = false;
    }
    FreeWithLabel(block, kMemLabelFile);
}
} // namespace velto::memory
