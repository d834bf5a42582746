// The managed heap on the Boehm collector: allocation, finalizers on their
// own thread, GC handles, thread registration and the liveness scan.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/RuntimeInternal.h"
#include "core/log/Assert.h"

namespace ambrel
{
namespace
{
#if defined(VELTO_TSAN)
// The thread sanitizer defers asynchronous signals, so the collector's
// stop-the-world signals never reach a busy thread. Under it only the thread
// that started the heap is registered with the collector, collections run
// only when asked for and no other thread is attached, and every entry into
// the collector is serialised here (waiters sleep in a condition wait).
constexpr bool kSignalFreeCollector = true;
// Recursive by owner: a finalizer run inside GC_invoke_finalizers can allocate on the thread that
// already holds the lock, which takes m_Depth from 1 to 2 and back. With a plain mutex that thread
// would block on itself.
class CollectorLock
{
public:
    void Lock()
    {
        const pthread_t self = pthread_self();
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Depth > 0 && pthread_equal(m_Owner, self))
        {
            ++m_Depth;
            return;
        }
        m_Free.wait(lock, [&] { return m_Depth == 0; });
        m_Owner = self;
        m_Depth = 1;
    }
    void Unlock()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (--m_Depth == 0)
            m_Free.notify_one();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Free;
    pthread_t m_Owner{};
    int m_Depth = 0;
};
CollectorLock gCollectorLock;
struct CollectorScope
{
    CollectorScope() { gCollectorLock.Lock(); }
    ~CollectorScope() { gCollectorLock.Unlock(); }
};
#else
constexpr bool kSignalFreeCollector = false;
struct CollectorScope
{
    CollectorScope() {}
};
#endif
pthread_t gHeapThread{};
// Counts attached threads apart from the heap thread and the finalizer thread, and moves only when
// kSignalFreeCollector is set. CollectGarbage does nothing while it is above zero.
std::atomic<int> gOtherAttachedThreads{0};
thread_local bool tFinalizerThread = false;

std::atomic<bool> gHeapStarted{false};
std::mutex gHeapStartLock;
// Bytes asked of the collector. Its own total moves only when a thread's
// free list is refilled, so it misses small allocations served from one.
std::atomic<int64_t> gRequestedBytes{0};

thread_local Thread* tCurrentThread = nullptr;
thread_local bool tRegisteredWithCollector = false;

// ---- finalizer thread ----
std::mutex gFinalizerLock;
std::condition_variable gFinalizerWake;
std::condition_variable gFinalizerDone;
bool gFinalizerPending = false;
bool gFinalizerStop = false;
bool gFinalizerReady = false; // attached to the collector and waiting
// Round tickets, guarded by gFinalizerLock. A waiter that raises the request count from 4 to 5
// sleeps until the completed count reaches 5; the finalizer thread copies the request count before
// a run and publishes it afterwards.
uint64_t gFinalizerRequested = 0;
uint64_t gFinalizerCompleted = 0;
std::thread gFinalizerThread;

// Called by the collector when objects are ready for finalization. It only raises a flag, because
// the calling thread may be in the middle of an allocation.
void OnFinalizersPending()
{
    std::lock_guard<std::mutex> lock(gFinalizerLock);
    gFinalizerPending = true;
    gFinalizerWake.notify_one();
}

// Runs on the thread that calls GC_invoke_finalizers, which is the caller of
// WaitForPendingFinalizers when there is no finalizer thread.
void FinalizeObject(void* object, void*)
{
    Object* o = static_cast<Object*>(object);
    if (o->klass == nullptr || o->klass->finalizer == nullptr)
        return;
    // Nothing may propagate from here, since the callers are the collector's C frames.
    try
    {
        o->klass->finalizer(o);
    }
    catch (...)
    {
        // A finalizer's exception has no caller to go to: it is the
        // application's unhandled exception.
        if (!ReportUnhandledException(internal::ExceptionFromCurrent(), false))
            std::fprintf(stderr, "ambrel: exception in the finalizer of %s\n", o->klass->name.c_str());
    }
}

void FinalizerThreadMain()
{
    tFinalizerThread = true;
    AttachThread(GetDomain());
    std::unique_lock<std::mutex> lock(gFinalizerLock);
    gFinalizerReady = true;
    gFinalizerDone.notify_all();
    for (;;)
    {
        gFinalizerWake.wait(lock, [] { return gFinalizerPending || gFinalizerStop; });
        if (gFinalizerStop)
            break;
        // The flag is cleared and the ticket read before the run. A notification or request that
        // arrives during the run sets the flag again, so it causes another pass instead of being
        // lost.
        gFinalizerPending = false;
        const uint64_t round = gFinalizerRequested;
        // Finalizers can allocate, and a collection started that way can call OnFinalizersPending
        // on this same thread, which takes gFinalizerLock. Holding it here would deadlock.
        lock.unlock();
        {
            CollectorScope collector;
            GC_invoke_finalizers();
        }
        lock.lock();
        if (gFinalizerCompleted < round)
            gFinalizerCompleted = round;
        gFinalizerDone.notify_all();
    }
    gFinalizerReady = false;
    lock.unlock();
    DetachThread(GetCurrentThread());
}

// ---- handles ----
constexpr uint32_t kPageBits = 10;
constexpr uint32_t kPageSize = 1u << kPageBits;
constexpr uint32_t kMaxPages = 2048; // 21 index bits
constexpr uint32_t kIndexMask = (kPageSize * kMaxPages) - 1;

// Lives in uncollectable memory that the collector still scans, so a pointer in targets keeps its
// object alive. A slot's generation tells the current handle from those given out before the slot
// was reused.
struct HandlePage
{
    std::atomic<Object*> targets[kPageSize];
    std::atomic<uint8_t> generations[kPageSize];
};

// Filled in order and never cleared or freed, which lets GCHandleGetTarget read a page without
// gHandleLock.
std::atomic<HandlePage*> gHandlePages[kMaxPages];
std::mutex gHandleLock;
std::vector<uint32_t> gFreeHandles;
uint32_t gNextHandleIndex = 0;
std::atomic<size_t> gHandleCount{0};

// Layout from the top: 8 bits of generation, 21 of index, 3 of kind. Generation 2, index 5 and
// kind 3 give 0x02000000 | 0x28 | 3 = 0x0200002B.
uint32_t MakeHandle(uint32_t index, uint8_t generation, uint32_t kind)
{
    VELTO_ASSERT(kind < 8 && index < (1u << 21));
    return (static_cast<uint32_t>(generation) << 24) | (index << 3) | kind;
}
}

namespace internal
{
bool ScansStaticDataOf(const char* loadedObject)
{
    // The program's own segments (named "" by the loader) hold every static
    // that can point into the heap; the loader, the C and C++ runtimes and the
    // collector keep theirs (thread and atexit records, the collector's own
    // lists). Every other library only keeps its own tables there, which
    // point at nothing of ours: the codec libraries alone bring 30 MB, and
    // marking them made each collection a 10-15 ms pause.
    if (loadedObject == nullptr || loadedObject[0] == '\0')
        return true;
    // Only the file name counts, matched by prefix to allow version suffixes: libc.so.6 is kept by
    // libc.so, while libcodec.so is not. A library that stores heap pointers in its statics must
    // be listed in kKept, or objects held only from there can be collected.
    const char* slash = std::strrchr(loadedObject, '/');
    const char* base = slash != nullptr ? slash + 1 : loadedObject;
    static const char* const kKept[] = {"ld-linux", "libc.so", "libm.so", "libpthread.so", "libdl.so",
                                        "libstdc++.so", "libgcc_s.so", "libgc.so", "libgccpp.so"};
    for (const char* kept : kKept)
    {
        if (std::strncmp(base, kept, std::strlen(kept)) == 0)
            return true;
    }
    return false;
}

void StartHeap()
{
    if (gHeapStarted.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(gHeapStartLock);
    if (gHeapStarted.load(std::memory_order_relaxed))
        return;
#if defined(VELTO_SANITIZER_BUILD)
    // One marker: the parallel marker threads add nothing under the
    // sanitizers but noise and time.
    GC_set_markers_count(1);
#else
    // The collector counts the machine's processors, not the ones this
    // process may run on; its own variables still win when set.
    if (std::getenv("GC_MARKERS") == nullptr && std::getenv("GC_NPROCS") == nullptr)
        GC_set_markers_count(static_cast<unsigned>(GetAllowedProcessorCount()));
#endif
    // Finalizers now wait for an explicit GC_invoke_finalizers call instead of running inside
    // whichever allocation triggered a collection.
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&OnFinalizersPending);
    GC_register_has_static_roots_callback(
        [](const char* name, void*, size_t) -> int { return ScansStaticDataOf(name) ? 1 : 0; });
    GC_INIT();
    GC_allow_register_threads();
    gHeapThread = pthread_self();
    // GC_disable nests as a counter. This call holds it at one, and CollectGarbage lowers it to
    // zero just for its own collection.
    if (kSignalFreeCollector)
        GC_disable();
    // The thread that starts the heap is registered by the collector itself.
    tRegisteredWithCollector = false;
    gHeapStarted.store(true, std::memory_order_release);
}

void StartFinalizerThread()
{
    static std::once_flag atExit;
    // A std::thread destroyed while joinable terminates the process, so the join is arranged once
    // at exit, however often the thread is started and stopped.
    std::call_once(atExit, [] { std::atexit(&StopFinalizerThread); });
    std::unique_lock<std::mutex> lock(gFinalizerLock);
    if (gFinalizerThread.joinable())
        return;
    gFinalizerStop = false;
    gFinalizerThread = std::thread(FinalizerThreadMain);
    // Start-up ends with the thread registered: its registration then never
    // lands in the middle of the caller's work.
    gFinalizerDone.wait(lock, [] { return gFinalizerReady; });
}

void StopFinalizerThread()
{
    {
        std::lock_guard<std::mutex> lock(gFinalizerLock);
        if (!gFinalizerThread.joinable())
            return;
        gFinalizerStop = true;
        gFinalizerWake.notify_all();
    }
    // Joined outside the lock, because the thread needs gFinalizerLock to wake, see the stop flag
    // and leave.
    gFinalizerThread.join();
    gFinalizerThread = std::thread();
}

// Returns zeroed memory, or null when the collector has none. hasReferences must be true for an
// object that holds pointers into the heap: memory from GC_MALLOC_ATOMIC is not scanned, so its
// targets could be freed.
void* AllocateObjectMemory(size_t size, bool hasReferences, bool finalizable)
{
    StartHeap();
    CollectorScope collector;
    void* p = hasReferences ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (p == nullptr)
        return nullptr;
    gRequestedBytes.fetch_add(int64_t(size), std::memory_order_relaxed);
    if (!hasReferences)
        std::memset(p, 0, size);
    // No-order finalization also handles cycles of finalizable objects; in return, a finalizer may
    // meet objects that were finalized before it.
    if (finalizable)
        GC_REGISTER_FINALIZER_NO_ORDER(p, &FinalizeObject, nullptr, nullptr, nullptr);
    return p;
}

// Lets a value-type method accept either a box of valueClass or a pointer to the bare value, and
// gives the bare value in both cases.
void* ValueTypeThis(const Class* valueClass, void* target)
{
    VELTO_ASSERT(valueClass != nullptr && valueClass->valueType);
    // Only the start of a collected object can be a box (value data lives on
    // the stack, inside other objects or in native memory), so the class word
    // is read only where it exists.
    if (GC_base(target) != target)
        return target;
    Object* box = static_cast<Object*>(target);
    return box->klass == valueClass ? Unbox(box) : target;
}

// Never collected but still scanned, so pointers stored in it act as roots. Running out aborts, so
// callers need no null check.
void* AllocatePermanentMemory(size_t size)
{
    StartHeap();
    CollectorScope collector;
    void* p = GC_MALLOC_UNCOLLECTABLE(size);
    if (p == nullptr)
    {
        std::fprintf(stderr, "ambrel: out of memory\n");
        std::abort();
    }
    gRequestedBytes.fetch_add(int64_t(size), std::memory_order_relaxed);
    return p;
}
}

// ---- coroutine frames ----
void* Iterator::promise_type::operator new(size_t size)
{
    // Marked as holding references, since locals and parameters of the coroutine live in its frame
    // and may be the only pointers to an object.
    void* p = internal::AllocateObjectMemory(size, true, false);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void Iterator::promise_type::operator delete(void* frame) noexcept
{
    CollectorScope collector;
    GC_FREE(frame);
}

// ---- handles ----
uint32_t GCHandleNew(Object* object, GCHandleKind kind)
{
    internal::StartHeap();
    std::lock_guard<std::mutex> lock(gHandleLock);
    uint32_t index;
    if (!gFreeHandles.empty())
    {
        index = gFreeHandles.back();
        gFreeHandles.pop_back();
    }
    else
    {
        if (gNextHandleIndex > kIndexMask)
        {
            std::fprintf(stderr, "ambrel: out of GC handles\n");
            std::abort();
        }
        index = gNextHandleIndex++;
        // Index 3000 lies on page 3000 >> 10 = 2 at slot 3000 & 1023 = 952. A page is created when
        // its first index is handed out.
        const uint32_t page = index >> kPageBits;
        if (gHandlePages[page].load(std::memory_order_relaxed) == nullptr)
        {
            void* memory = internal::AllocatePermanentMemory(sizeof(HandlePage));
            HandlePage* p = new (memory) HandlePage();
            for (uint32_t i = 0; i < kPageSize; ++i)
            {
                p->targets[i].store(nullptr, std::memory_order_relaxed);
                p->generations[i].store(0, std::memory_order_relaxed);
            }
            gHandlePages[page].store(p, std::memory_order_release);
        }
    }
    HandlePage* page = gHandlePages[index >> kPageBits].load(std::memory_order_relaxed);
    const uint32_t slot = index & (kPageSize - 1);
    page->targets[slot].store(object, std::memory_order_release);
    gHandleCount.fetch_add(1, std::memory_order_relaxed);
    return MakeHandle(index, page->generations[slot].load(std::memory_order_relaxed), kind);
}

// Takes no lock. Returns null for other kinds, for a page not yet created and for a generation
// that no longer matches.
Object* GCHandleGetTarget(uint32_t handle)
{
    const uint32_t kind = handle & 7;
    if (kind != kGCHandleNormal && kind != kGCHandlePinned)
        return nullptr;
    const uint32_t index = (handle >> 3) & kIndexMask;
    HandlePage* page = gHandlePages[index >> kPageBits].load(std::memory_order_acquire);
    if (page == nullptr)
        return nullptr;
    const uint32_t slot = index & (kPageSize - 1);
    if (page->generations[slot].load(std::memory_order_acquire) != (handle >> 24))
        return nullptr;
    return page->targets[slot].load(std::memory_order_acquire);
}

void GCHandleFree(uint32_t handle)
{
    const uint32_t kind = handle & 7;
    if (kind != kGCHandleNormal && kind != kGCHandlePinned)
        return;
    const uint32_t index = (handle >> 3) & kIndexMask;
    std::lock_guard<std::mutex> lock(gHandleLock);
    HandlePage* page = gHandlePages[index >> kPageBits].load(std::memory_order_relaxed);
    if (page == nullptr)
        return;
    const uint32_t slot = index & (kPageSize - 1);
    const uint8_t generation = page->generations[slot].load(std::memory_order_relaxed);
    if (generation != (handle >> 24))
        return; // already freed
    // Drops the root first: between the two stores a reader with the old handle gets null. The
    // index goes back to the free list only after the generation has moved.
    page->targets[slot].store(nullptr, std::memory_order_release);
    page->generations[slot].store(static_cast<uint8_t>(generation + 1), std::memory_order_release);
    gFreeHandles.push_back(index);
    gHandleCount.fetch_sub(1, std::memory_order_relaxed);
}

// Returns 0 when the affinity cannot be read. GC_set_markers_count takes 0 as leaving the choice
// to the collector.
int GetAllowedProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 0;
    return CPU_COUNT(&allowed);
}

int GetParallelMarkerCount()
{
    internal::StartHeap();
    return GC_get_parallel();
}

size_t GCHandleCount()
{
    return gHandleCount.load(std::memory_order_relaxed);
}

void CollectGarbage()
{
    internal::StartHeap();
    CollectorScope collector;
    if (kSignalFreeCollector)
    {
        // A busy thread could not be stopped here, so the request is silently dropped unless the
        // heap thread makes it with no counted thread attached.
        if (!pthread_equal(pthread_self(), gHeapThread) || gOtherAttachedThreads.load() > 0)
            return;
        GC_enable();
        GC_gcollect();
        GC_disable();
        return;
    }
    GC_gcollect();
}

void WaitForPendingFinalizers()
{
    internal::StartHeap();
    // Finalizers can make further objects ready, hence the repeats; the limit of 8 keeps a
    // finalizer that always produces more from holding the caller in this loop.
    for (int attempt = 0; attempt < 8 && GC_should_invoke_finalizers(); ++attempt)
    {
        std::unique_lock<std::mutex> lock(gFinalizerLock);
        if (!gFinalizerThread.joinable())
        {
            lock.unlock();
            CollectorScope collector;
            GC_invoke_finalizers();
            continue;
        }
        const uint64_t round = ++gFinalizerRequested;
        gFinalizerPending = true;
        gFinalizerWake.notify_one();
        gFinalizerDone.wait(lock, [&] { return gFinalizerCompleted >= round || gFinalizerStop; });
    }
}

int64_t GetUsedHeapSize()
{
    internal::StartHeap();
    CollectorScope collector;
    return static_cast<int64_t>(GC_get_heap_size()) - static_cast<int64_t>(GC_get_free_bytes());
}

int64_t GetTotalAllocatedBytes()
{
    return gRequestedBytes.load(std::memory_order_relaxed);
}

// ---- threads ----
Thread* AttachThread(Domain*)
{
    internal::StartHeap();
    if (tCurrentThread)
    {
        ++tCurrentThread->attachCount;
        return tCurrentThread;
    }
    if (kSignalFreeCollector)
    {
        if (!tFinalizerThread && !pthread_equal(pthread_self(), gHeapThread))
            gOtherAttachedThreads.fetch_add(1);
    }
    else
    {
        GC_stack_base base;
        // The collector needs the stack base to find the roots on this stack. A thread it already
        // knows, such as the one that started the heap, gets GC_DUPLICATE, so the flag stays false
        // and DetachThread leaves that registration alone.
        if (GC_get_stack_base(&base) == GC_SUCCESS)
            tRegisteredWithCollector = GC_register_my_thread(&base) == GC_SUCCESS;
    }
    Thread* t = new Thread();
    t->osThread = reinterpret_cast<void*>(pthread_self());
    t->attachCount = 1;
    tCurrentThread = t;
    return t;
}

void DetachThread(Thread* thread)
{
    if (thread == nullptr || thread != tCurrentThread)
        return; // only the thread itself can leave the collector
    if (--thread->attachCount > 0)
        return;
    tCurrentThread = nullptr;
    delete thread;
    if (kSignalFreeCollector && !tFinalizerThread && !pthread_equal(pthread_self(), gHeapThread))
        gOtherAttachedThreads.fetch_sub(1);
    if (tRegisteredWithCollector)
    {
        tRegisteredWithCollector = false;
        CollectorScope collector;
        GC_unregister_my_thread();
    }
}

Thread* GetCurrentThread()
{
    return tCurrentThread;
}

// ---- liveness ----
struct LivenessState
{
    // Limits what is reported, not what is walked; null reports everything reached.
    Class* filter;
    int maxCount;
    LivenessReport report;
    void* userData;
    WorldCallback startWorld;
    // These containers hold raw pointers in ordinary memory that the collector does not scan. The
    // objects stay valid because collections are disabled between LivenessBegin and LivenessEnd.
    std::unordered_set<const Object*> visited;
    std::vector<Object*> found;
    // Work list in place of recursion, so a linked list of a million nodes does not use up the
    // native stack.
    std::vector<Object*> pending;
};

namespace
{
void Flush(LivenessState* s)
{
    if (!s->found.empty() && s->report)
        s->report(s->found.data(), static_cast<int>(s->found.size()), s->userData);
    s->found.clear();
}

// Queues an object the first time it is seen. insert reports a repeat through second, which ends
// cycles and keeps shared objects from being reported twice.
void Visit(LivenessState* s, Object* o)
{
    VELTO_ASSERT(s != nullptr);
    if (o == nullptr || o->klass == nullptr || !s->visited.insert(o).second)
        return;
    s->pending.push_back(o);
}

void ScanValue(LivenessState* s, const Class* k, const char* data);

// Field offsets count from the start of an object, header included. delta is 0 for an object and
// sizeof(Object) for a bare value, which has no header: with a 16-byte header, offset 24 is data +
// 8.
void ScanFields(LivenessState* s, const Class* k, const char* base, int32_t delta)
{
    VELTO_ASSERT(s != nullptr && base != nullptr);
    for (const Class* c = k; c != nullptr; c = c->parent)
        for (const Field* f : c->fields)
        {
            if (f->flags & kFieldStatic)
                continue;
            const Class* fk = f->type->klass;
            const char* at = base + f->offset - delta;
            // Nested values are entered only if they contain references. Void and by-ref fields
            // are left out because their word is not an object pointer.
            if (fk->valueType)
            {
                if (fk->hasReferences)
                    ScanValue(s, fk, at);
            }
            else if (fk->elementType != kElementVoid && !f->type->byRef)
                Visit(s, *reinterpret_cast<Object* const*>(at));
        }
}

void ScanValue(LivenessState* s, const Class* k, const char* data)
{
    ScanFields(s, k, data, static_cast<int32_t>(sizeof(Object)));
}

void Drain(LivenessState* s)
{
    while (!s->pending.empty())
    {
        Object* o = s->pending.back();
        s->pending.pop_back();
        const Class* k = o->klass;
        if (s->filter == nullptr || IsSubclassOf(k, s->filter))
        {
            s->found.push_back(o);
            if (static_cast<int>(s->found.size()) >= s->maxCount)
                Flush(s);
        }
        if (k->elementType == kElementSzArray)
        {
            // Elements of a value type lie inline, elementSize apart: with 12 bytes, element 3
            // starts at Data() + 36. Other arrays hold one object pointer per element.
            Array* a = static_cast<Array*>(o);
            const Class* e = k->elementClass;
            if (e->valueType)
            {
                if (e->hasReferences)
                    for (uintptr_t i = 0; i < a->length; ++i)
                        ScanValue(s, e, a->Data() + i * e->elementSize);
            }
            else
                for (uintptr_t i = 0; i < a->length; ++i)
                    Visit(s, a->As<Object*>()[i]);
        }
        else if (k->hasReferences)
            ScanFields(s, k, reinterpret_cast<const char*>(o), 0);
    }
}
}

LivenessState* LivenessBegin(Class* filter, int maxCount, LivenessReport report, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld)
{
    internal::StartHeap();
    // LivenessEnd undoes these steps in reverse, enabling the collector before the world restarts.
    // A walk begun without its LivenessEnd leaves collections disabled.
    if (stopWorld)
        stopWorld();
    {
        CollectorScope collector;
        GC_disable();
    }
    LivenessState* s = new LivenessState();
    s->filter = filter;
    s->maxCount = maxCount > 0 ? maxCount : 1000;
    s->report = report;
    s->userData = userData;
    s->startWorld = startWorld;
    return s;
}

void LivenessFromStatics(LivenessState* s)
{
    if (s == nullptr)
        return;
    for (const Class* k : internal::GetRegistry().classes)
        for (const Field* f : k->fields)
        {
            if ((f->flags & kFieldStatic) == 0 || f->staticAddress == nullptr || f->type->byRef)
                continue;
            const Class* fk = f->type->klass;
            if (fk->valueType)
            {
                if (fk->hasReferences)
                    ScanFields(s, fk, static_cast<const char*>(f->staticAddress), static_cast<int32_t>(sizeof(Object)));
            }
            else
                Visit(s, *static_cast<Object* const*>(f->staticAddress));
        }
    Drain(s);
}

void LivenessFromRoot(Object* root, LivenessState* s)
{
    if (s == nullptr)
        return;
    // visited carries over between calls on one state, so an object reached from an earlier root
    // is not reported again.
    Visit(s, root);
    Drain(s);
}

void LivenessEnd(LivenessState* s)
{
    if (s == nullptr)
        return;
    Flush(s);
    WorldCallback startWorld = s->startWorld;
    delete s;
    {
        CollectorScope collector;
        GC_enable();
    }
    if (startWorld)
        startWorld();
}
}
