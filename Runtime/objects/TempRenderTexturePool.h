#pragma once
// The process-wide pool of temporary render textures: created once during
// engine initialisation, emptied and freed at engine clean-up. The pool's own
// operations (handing textures out, taking them back, ageing them) belong to
// the texture subsystem; this is the record they work on and its lifetime.
#include "core/memory/FixedBlockPool.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <list>
#include <set>

// The shared thread-safe "mempoolalloc" pool of one block size (32 KiB
// bubbles, label "PoolAlloc"), made on first use and owned by the global list
// of per-size pools.
FixedBlockPool& SharedThreadSafeNodePool(uint32_t blockSize);

// Container nodes from the shared per-size pools, usable from any thread.
template <class T> struct PoolNodeAllocator
{
    typedef T value_type;
    PoolNodeAllocator() noexcept = default;
    template <class U> PoolNodeAllocator(const PoolNodeAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(SharedThreadSafeNodePool(sizeof(T)).Allocate());
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), kMemPoolAlloc, 0, 16, "", __LINE__));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            SharedThreadSafeNodePool(sizeof(T)).Deallocate(block);
        else
            FreeWithLabelNoThrow(block, kMemPoolAlloc);
    }
    template <class U> bool operator==(const PoolNodeAllocator<U>&) const noexcept { return true; }
};

class RenderTexture;

class TempRenderTexturePool
{
public:
    // Handing out and taking back (the texture subsystem defines these).
    // flags: bit 0 cube map, bit 1 lazy creation, bit 2 engine flag D;
    // readWrite: 0 follow the colour space, 1 linear, 2 sRGB.
    RenderTexture* GetTemporary(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                int readWrite, int antiAliasing);
    void ReleaseTemporary(RenderTexture* texture);

    struct FreeEntry
    {
        uint32_t releaseFrame;
        InstanceID texture;
    };
    typedef std::list<FreeEntry, PoolNodeAllocator<FreeEntry>> FreeList;
    typedef std::set<InstanceID, std::less<InstanceID>, PoolNodeAllocator<InstanceID>> HandedOutSet;

    FreeList freeList;         // in release order
    HandedOutSet handedOut;    // instance IDs of the textures in use
    uint32_t createdCount = 0; // numbers the names "TempBuffer %d %ix%i"
    uint32_t currentFrame = 0;

    // Destroys every render texture of the pool, handed out or free, and
    // empties both containers.
    static void DestroyAll(TempRenderTexturePool& pool);
};

// Advances the pool's frame and destroys every free texture released more
// than maxAge frames ago (or, after a wrap, in the future); 0 destroys every
// free one. Nothing happens without a pool.
void ReleaseUnusedTemporaryRenderTextures(uint32_t maxAge);
// Destroys every texture of the pool (shutdown).
void ReleaseAllTemporaryRenderTextures();

TempRenderTexturePool* InitTemporaryRenderTexturePool();
// Frees the (emptied) pool and its nodes; destroys no texture. Safe to repeat.
void CleanupTemporaryRenderTexturePool();
TempRenderTexturePool* GetTemporaryRenderTexturePool();
TempRenderTexturePool* GetTemporaryRenderTexturePoolIfCreated();
