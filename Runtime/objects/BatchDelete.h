#pragma once
// Background object deletion: the main thread takes objects out of every
// lookup under the object lock; the "BatchDeleteObjects" thread runs their
// destructors and frees their memory. Batches of at most 256 pointers are
// written straight into a 1 MiB ring.
#include "Runtime/objects/ObjectDefines.h"

#include <cstddef>
#include <cstdint>

class Object;

enum : uint32_t
{
    kMaxObjectsPerDeleteBatch = 256,
    kBatchDeleteStreamSize = 0x100000,
};

struct DeleteBatch
{
    uint32_t capacity = 0;
    uint32_t length = 0;
    Object** objects = nullptr; // inside the stream buffer
    bool onStream = false;      // false: the thread is not running, the batch is deleted here
};

void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Work on other threads that looks objects up takes the object lock, which a
// flush holds while it prepares its objects; a destroy step that waits for
// such work would then wait forever. Service<const DeleteBatchHooks>: the
// features with such work finish it here, before the lock (main thread).
struct DeleteBatchHooks
{
    void (*finishObjectReaders)();
};

void BeginDeleteBatch(DeleteBatch& batch, size_t count);
void QueueObjectForDeletion(Object* obj, DeleteBatch& batch);
void FlushDeleteBatch(DeleteBatch& batch);
// Deletes the objects of a list (stale and repeated IDs are skipped): all of
// them leave the object model before the memory of any is freed.
void BatchDeleteObjectsByInstanceID(const InstanceID* instanceIDs, int count);

// Records handed to the deletion thread since it started.
uint64_t GetSubmittedDeleteBatchCount();

// Waits until the deletion thread has run every destructor handed to it so far.
void WaitForBatchDeletes();
