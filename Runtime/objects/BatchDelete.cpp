#include "Runtime/objects/BatchDelete.h"

#include "core/base/Service.h"
#include "core/memory/dynamic_array.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ProducerConsumerStream.h"
#include "core/threads/Thread.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ObjectPersistence.h"

#include <algorithm>
#include <atomic>

namespace
{
struct BatchDeleteThread
{
    Thread thread;
    ProducerConsumerStream stream;
    std::atomic<uint64_t> submitted{0};
    std::atomic<uint64_t> processed{0};
};

BatchDeleteThread* gDeleteThread = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    BatchDeleteThread& self = *static_cast<BatchDeleteThread*>(userData);
    for (;;)
    {
        const uint32_t count = self.stream.ReadValueType<uint32_t>();
        if (count == 0)
            break;
        Object* const* slots =
            static_cast<Object* const*>(self.stream.GetReadDataPointer(static_cast<int32_t>(count * 8), 8));
        if (slots == nullptr)
            break;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (slots[i] != nullptr)
                DestroyObjectMemory(slots[i]);
        }
        self.stream.ReleaseReadData();
        self.processed.fetch_add(1, std::memory_order_release);
    }
    return nullptr;
}
} // namespace

void StartBatchDeleteThread()
{
    if (gDeleteThread != nullptr)
        return;
    gDeleteThread = velto::NewWithLabel<BatchDeleteThread>(kMemThread);
    gDeleteThread->stream.Create(ProducerConsumerStream::kModeThreaded, kBatchDeleteStreamSize);
    gDeleteThread->thread.SetName("BatchDeleteObjects");
    gDeleteThread->thread.SetPriority(kBelowNormalPriority);
    gDeleteThread->thread.Run(&BatchDeleteThreadMain, gDeleteThread);
}

void StopBatchDeleteThread()
{
    if (gDeleteThread == nullptr)
        return;
    gDeleteThread->stream.WriteValueType<uint32_t>(0);
    gDeleteThread->stream.SubmitWrites();
    gDeleteThread->thread.WaitForExit(1);
    velto::DeleteWithLabel(gDeleteThread, kMemThread);
    gDeleteThread = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return gDeleteThread != nullptr;
}

uint64_t GetSubmittedDeleteBatchCount()
{
    return gDeleteThread ? gDeleteThread->submitted.load(std::memory_order_relaxed) : 0;
}

void WaitForBatchDeletes()
{
    if (gDeleteThread == nullptr)
        return;
    const uint64_t target = gDeleteThread->submitted.load(std::memory_order_relaxed);
    while (gDeleteThread->processed.load(std::memory_order_acquire) < target)
        ThreadSleep(0.0005);
}

void BeginDeleteBatch(DeleteBatch& batch, size_t count)
{
    // A count of 0 would be the thread's end marker: a batch has one slot at least.
    batch.capacity = static_cast<uint32_t>(std::clamp<size_t>(count, 1, kMaxObjectsPerDeleteBatch));
    batch.length = 0;
    if (gDeleteThread != nullptr)
    {
        ProducerConsumerStream& stream = gDeleteThread->stream;
        stream.WriteValueType<uint32_t>(batch.capacity);
        batch.objects = static_cast<Object**>(stream.GetWriteDataPointer(static_cast<int32_t>(batch.capacity * 8), 8));
        batch.onStream = true;
    }
    else
    {
        batch.objects = static_cast<Object**>(VELTO_MALLOC(kMemTempAlloc, batch.capacity * sizeof(Object*)));
        batch.onStream = false;
    }
}

void QueueObjectForDeletion(Object* obj, DeleteBatch& batch)
{
    if (obj->IsPersistent())
    {
        if (PersistentObjectProvider* provider = Service<PersistentObjectProvider>::Get())
            provider->MakeObjectUnpersistent(obj->GetInstanceID(), true);
        obj->SetIsPersistent(false);
    }
    if (batch.length == batch.capacity)
    {
        FlushDeleteBatch(batch);
        BeginDeleteBatch(batch, kMaxObjectsPerDeleteBatch);
    }
    batch.objects[batch.length++] = obj;
}

namespace
{
// Takes the objects out of the object model, under the object lock, once the
// readers of other threads have finished. With IDs, each object is looked up
// as it comes, so that an ID named twice is found once.
void PrepareObjects(Object** objects, uint32_t count, const InstanceID* ids = nullptr)
{
    if (const DeleteBatchHooks* hooks = Service<const DeleteBatchHooks>::Get())
        hooks->finishObjectReaders();
    ObjectTableAutoLock lock;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (ids != nullptr)
            objects[i] = Object::IDToPointer(ids[i]);
        if (objects[i] != nullptr)
            Object::PrepareDestroy(objects[i]);
    }
}

// Hands a prepared batch's memory to the delete thread, or frees it here.
void SubmitPreparedBatch(DeleteBatch& batch)
{
    for (uint32_t i = batch.length; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    if (batch.onStream && gDeleteThread != nullptr)
    {
        gDeleteThread->submitted.fetch_add(1, std::memory_order_relaxed);
        gDeleteThread->stream.SubmitWrites();
    }
    else
    {
        for (uint32_t i = 0; i < batch.length; ++i)
        {
            if (batch.objects[i] != nullptr)
                DestroyObjectMemory(batch.objects[i]);
        }
        VELTO_FREE(kMemTempAlloc, batch.objects);
    }
    batch.objects = nullptr;
    batch.length = 0;
    batch.capacity = 0;
}
} // namespace

void FlushDeleteBatch(DeleteBatch& batch)
{
    if (batch.objects == nullptr)
        return;
    PrepareObjects(batch.objects, batch.length);
    SubmitPreparedBatch(batch);
}

void BatchDeleteObjectsByInstanceID(const InstanceID* instanceIDs, int count)
{
    if (count <= 0)
        return;
    // Every object of the list leaves the object model before the memory of
    // any goes: one still reads others while it is prepared (a game object
    // its components), and a batch's memory may go as soon as it is handed on.
    dynamic_array<Object*> objects(kMemTempAlloc);
    objects.resize_uninitialized(static_cast<size_t>(count));
    PrepareObjects(objects.data(), static_cast<uint32_t>(count), instanceIDs);
    for (uint32_t done = 0; done < objects.size();)
    {
        DeleteBatch batch;
        BeginDeleteBatch(batch, objects.size() - done);
        const uint32_t taken = batch.capacity;
        std::copy_n(objects.data() + done, taken, batch.objects);
        batch.length = taken;
        SubmitPreparedBatch(batch);
        done += taken;
    }
}
