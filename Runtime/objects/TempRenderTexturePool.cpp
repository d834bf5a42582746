#include "Runtime/objects/TempRenderTexturePool.h"

#include "Runtime/objects/BaseObject.h"

namespace
{
TempRenderTexturePool* gPool = nullptr;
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
