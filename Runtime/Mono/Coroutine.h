#pragma once
// The native record of a running coroutine: a managed enumerator stepped by
// the engine, listed on its owning script component and reference counted by
// whoever will step it next (a queued delayed call, a waiting coroutine, an
// asynchronous operation) and by the step in progress. Main thread only; the
// managed Coroutine object's finalizer hands its release to the main thread.
#include "Runtime/Mono/MonoBehaviour.h"
#include "core/base/Service.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>

class AsyncOperation;

// What a step reads comes first, in one cache line: a pass steps many
// records in a row, each one fetched ahead.
struct alignas(64) Coroutine
{
    CoroutineListNode node; // first: the owner's list links records by it
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingMethodPtr moveNext = nullptr;
    MonoBehaviour* owner = nullptr;
    // What a step resumes (the enumerator's frame), for prefetching only.
    const void* stepFrame = nullptr;
    int32_t refCount = 0;
    InstanceID ownerID = 0; // the owner's, kept: what the queue files its calls under

    ScriptingGCHandle enumeratorHandle = 0;
    ScriptingMethodPtr sourceMethod = nullptr;
    ScriptingMethodPtr current = nullptr;
    int32_t managedWrapperExists = 0;
    bool done = false;
    Coroutine* waiter = nullptr;
    Coroutine* waitingOn = nullptr;
    AsyncOperation* asyncOperation = nullptr;

    bool IsInList() const { return node.IsInList(); }
    void RemoveFromList();

    // One step: MoveNext, then the wait the yielded value asks for.
    static void Run(Coroutine* coroutine);
    static void ProcessCurrent(Coroutine* coroutine);
    static void WaitFor(Coroutine* coroutine, ScriptingObjectPtr value);
    // Drops a reference; the last one ends the record.
    static void Release(void* coroutine)
    {
        Coroutine* c = static_cast<Coroutine*>(coroutine);
        if (--c->refCount <= 0)
            ReleaseLast(c);
    }
    static void ReleaseLast(Coroutine* coroutine);
    static void Detach(Coroutine* coroutine);
    static void AddReference(Coroutine* coroutine) { ++coroutine->refCount; }
};
static_assert(offsetof(Coroutine, ownerID) < 64, "what a step reads fits its first line");

Coroutine* CoroutineFromListNode(CoroutineListNode* node);

// Waiting on a web download, Service<const CoroutineWebDownloadHooks>: the
// online module, which owns the requests, fills it.
struct CoroutineWebDownloadHooks
{
    // Holds the request and calls ContinueCoroutine(owner, coroutine) once it
    // is done; the clean-up runs either way.
    void (*callWhenDone)(void* request, Object* owner, void* coroutine, void (*cleanup)(void*)) = nullptr;
    // The delayed-call function of those waits (StopAllCoroutines cancels it).
    void (*doneCheck)(Object* owner, void* userData) = nullptr;
};

// The delayed-call callback of every continuation.
void ContinueCoroutine(Object* object, void* coroutine);

// A managed Coroutine object pointing at the record (null for null).
ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine);

// Called when the managed Coroutine object is finalized, on any thread: the
// release itself happens on the main thread (at once there, else at the next
// ProcessPendingCoroutineReleases).
void ReleaseCoroutineFromManaged(Coroutine* coroutine);
void ProcessPendingCoroutineReleases();
size_t GetPendingCoroutineReleaseCount();
// Once the managed runtime has stopped: no finalizer will release the
// finished records still kept for managed Coroutine objects, so free them.
void FreeCoroutinesAwaitingFinalizers();
// Records alive (not yet freed), for tests and leak checks.
size_t GetLiveCoroutineRecordCount();
