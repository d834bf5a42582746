/*
 * Keeps one process-wide record of temporary render textures, destroys its textures through their
 * instance IDs, and makes the shared block pools its list and set nodes come from. Init stores the
 * record in gPool, where the getters and release functions find it; cleanup deletes it. Textures
 * are held by ID only, so ReleaseAllTemporaryRenderTextures has to run before cleanup drops the
 * IDs.
 */
#include "Runtime/objects/TempRenderTexturePool.h"

#include "core/base/Mutex.h"
#include "Runtime/objects/BaseObject.h"

#include <map>

namespace
{
TempRenderTexturePool* gPool = nullptr;
}

FixedBlockPool& SharedThreadSafeNodePool(uint32_t blockSize)
{
    static Mutex mutex;
    static std::map<uint32_t, FixedBlockPool*> pools;
    MutexAutoLock lock(mutex);
    // A new block size gets a null entry here, and the reference lets the assignment below fill it
    // while the lock is held.
    FixedBlockPool*& pool = pools[blockSize];
    if (pool == nullptr)
    {
        pool = velto::NewWithLabel<FixedBlockPool>(kMemPoolAlloc, true, "mempoolalloc", blockSize, 32 * 1024,
                                                   kMemPoolAlloc, 16);
        RegisterFixedBlockPool(pool);
    }
    return *pool;
}

void TempRenderTexturePool::DestroyAll(TempRenderTexturePool& pool)
{
    for (InstanceID id : pool.handedOut)
        DeleteObject(Object::IDToPointer(id));
    pool.handedOut.clear();
    for (const FreeEntry& entry : pool.freeList)
        DeleteObject(Object::IDToPointer(entry.texture));
    pool.freeList.clear();
}

void ReleaseUnusedTemporaryRenderTextures(uint32_t maxAge)
{
    if (gPool == nullptr)
        return;
    TempRenderTexturePool& pool = *gPool;
    ++pool.currentFrame;
    for (auto it = pool.freeList.begin(); it != pool.freeList.end();)
    {
        const uint32_t frame = it->releaseFrame;
        // With currentFrame now 10 and maxAge 3, a texture released in frame 6 goes and one from
        // frame 7 stays.
        if (maxAge == 0 || frame > pool.currentFrame || pool.currentFrame - frame > maxAge)
        {
            DeleteObject(Object::IDToPointer(it->texture));
            it = pool.freeList.erase(it);
        }
        else
            ++it;
    }
}

void ReleaseAllTemporaryRenderTextures()
{
    if (gPool != nullptr)
        TempRenderTexturePool::DestroyAll(*gPool);
}

TempRenderTexturePool* InitTemporaryRenderTexturePool()
{
    // The record comes from the global operator new ("NewDelete").
    gPool = new TempRenderTexturePool();
    return gPool;
}

void CleanupTemporaryRenderTexturePool()
{
    delete gPool;
    gPool = nullptr;
}

TempRenderTexturePool* GetTemporaryRenderTexturePool()
{
    return gPool;
}

TempRenderTexturePool* GetTemporaryRenderTexturePoolIfCreated()
{
    return gPool;
}
