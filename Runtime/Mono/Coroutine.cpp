/*
 * Runs managed enumerators as coroutines owned by a MonoBehaviour. Starting one takes its first
 * step at once; what it yields then decides which queue, coroutine, asynchronous operation or
 * download resumes it through ContinueCoroutine. Record lifetime rests on a reference count: a
 * step, a queued call and a wait each hold a reference, and a record with none left is torn down
 * in ReleaseLast. A managed Coroutine object also points at its record, so a finished record is
 * kept until that object's finalizer reports in. Records are handled on the main thread;
 * finalizers on other threads leave their requests in a locked list.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingIteratorStep.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "core/base/CurrentThread.h"
#include "core/base/Mutex.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/IntrusiveListNode.h"

#include <atomic>
#include <cstddef>
#include <set>
#include <vector>

namespace
{
const CommonScriptingClasses& Common()
{
    // Stands in while no class table exists, so callers test single entries for null and not the
    // table itself.
    static const CommonScriptingClasses empty;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common ? *common : empty;
}

// Relaxed ordering is enough, as this is a plain count that guards no other data. Finished records
// still kept for a finalizer are included.
std::atomic<size_t> gLiveRecords{0};

// Releases asked for by the finalizer thread, run later on the main thread.
Mutex gPendingLock;
// Guarded by gPendingLock and created by the first release that arrives off the main thread, so
// readers must allow for null.
std::vector<Coroutine*>* gPendingReleases = nullptr;

// Finished records kept for their managed objects' finalizers (main thread).
std::set<Coroutine*>& AwaitingFinalizer()
{
    // Allocated and never deleted, so no static destructor can remove the set while records may
    // still be looked up in it.
    static std::set<Coroutine*>* records = new std::set<Coroutine*>();
    return *records;
}

bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // A null base means the class is not known, which counts as no match. WaitFor relies on this
    // to fall through to its default.
    return base != nullptr && klass != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

// Becomes 0 once Detach has cleared the owner, even though ownerID itself keeps its value.
InstanceID OwnerID(const Coroutine* c)
{
    return c->owner ? c->ownerID : 0;
}

// The owner stays set while it is in the instance-ID map (its OnBeforeDestroy
// clears it), so the queue takes it from the record instead of a lookup.
Object* OwnerInMap(void* record)
{
    return static_cast<Coroutine*>(record)->owner;
}

void QueueContinue(Coroutine* c, int mode, float delay)
{
    // This reference belongs to the queued call. The queue gives it back through Release, the
    // cleanup function passed with the call.
    Coroutine::AddReference(c);
    GetDelayedCallManager().CallDelayed(&ContinueCoroutine, OwnerID(c), c, &Coroutine::Release, mode, delay, 0.0f,
                                        &OwnerInMap);
}

bool ContinueFromNextFrame(void* record);
const DelayedCallKind kContinueNextFrame = {&ContinueCoroutine, &Coroutine::Release, &OwnerInMap,
                                            &ContinueFromNextFrame};

// The common wait (a yielded null): the queue's list of next-frame calls.
void QueueContinueNextFrame(Coroutine* c)
{
    Coroutine::AddReference(c);
    // A step reads the record, the enumerator and the frame it resumes.
    GetDelayedCallManager().CallDelayedNextFrame(kContinueNextFrame, OwnerID(c), c, c->enumerator, c->stepFrame);
}

// Erasing comes first so that the set never holds a deleted pointer; it does nothing for a record
// that was not in the set.
void FreeRecord(Coroutine* c)
{
    AwaitingFinalizer().erase(c);
    delete c;
    gLiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

// One step of the enumerator, under a reference of its own (the caller
// drops it): MoveNext, and for an iterator method's enumerator, which steps
// without the general invoker and without boxing MoveNext's result, the
// current value along with it.
struct Step
{
    bool stepped; // as an iterator's enumerator
    bool more;
    // Filled by iterator steps. For an invoked step it stays null, and RunStepsFrom asks
    // get_Current instead.
    ScriptingObjectPtr value;
    ScriptingExceptionPtr exception;
    // Set by InvokedStep and used again for the get_Current call that follows it.
    ScriptingClassPtr targetClass;
};

// The step of an iterator method's enumerator, with no Step built (not
// stepped: another kind of enumerator, nothing done).
inline ambrel::IteratorStepResult StepAsIterator(Coroutine* c)
{
    using namespace velto::scripting;
    return ambrel::StepIterator(Rt(c->enumerator), Rt(c->moveNext));
}

Step IteratorStep(Coroutine* c, const ambrel::IteratorStepResult& result)
{
    using namespace velto::scripting;
    Step step{true, result.more, Handle(result.current), Handle(result.exception), nullptr};
    // An iterator step bypasses the invoker, so its exception is logged here.
    if (step.exception != nullptr)
        LogScriptingException(step.exception, OwnerID(c), "");
    return step;
}

// Any other enumerator steps through the invoker.
Step InvokedStep(Coroutine* c)
{
    Step step{false, false, nullptr, nullptr, nullptr};
    step.targetClass = c->owner ? c->owner->GetScriptClass() : nullptr;
    ScriptingInvocation invocation(c->moveNext);
    invocation.target = c->enumerator;
    invocation.targetClass = step.targetClass;
    invocation.contextInstanceID = OwnerID(c);
    step.more = invocation.InvokeBool(&step.exception);
    return step;
}

// The extra reference is needed because MoveNext runs script code, which may stop this very
// coroutine and drop the other references. The caller must read refCount and then release it.
inline Step TakeStep(Coroutine* c)
{
    Coroutine::AddReference(c);
    const ambrel::IteratorStepResult result = StepAsIterator(c);
    if (result.stepped)
        return IteratorStep(c, result);
    return InvokedStep(c);
}

// Declared ahead because RunStepsFrom and RunSteps call each other.
void RunSteps(Coroutine* c);

// The steps from one already taken. A waiter resumed because the coroutine
// it waited on ended continues in this loop instead of a nested call, so a
// chain of coroutines that keep yielding finished coroutines cannot exhaust
// the stack.
__attribute__((noinline)) void RunStepsFrom(Coroutine* c, Step step)
{
    for (bool first = true; c != nullptr; first = false)
    {
        if (!first)
            step = TakeStep(c);
        // Read before the release, since the record may be gone after it. A count of 1 means the
        // step's own reference was the last one, so the record must not be touched again. After an
        // exception nothing is queued, and a waiter is left for ReleaseLast to let go.
        const int32_t count = c->refCount;
        Coroutine::Release(c);
        if (count == 1 || step.exception != nullptr)
            return;
        if (step.more)
        {
            // The owner is null if the coroutine was stopped during its own step; then nothing new
            // is queued.
            if (c->owner != nullptr)
            {
                // A yielded coroutine that already finished resumes this one
                // at once: loop instead of recursing.
                ScriptingObjectPtr value = step.value;
                if (!step.stepped)
                {
                    // The general path has only run MoveNext, so the yielded value is fetched
                    // here. If get_Current throws, the coroutine is not queued again.
                    ScriptingInvocation current(c->current);
                    current.target = c->enumerator;
                    current.targetClass = step.targetClass;
                    current.contextInstanceID = OwnerID(c);
                    ScriptingExceptionPtr currentException = nullptr;
                    value = current.Invoke(&currentException);
                    if (currentException != nullptr)
                        return;
                }
                if (value != nullptr && IsOfClass(GetScriptingObjectClass(value), Common().coroutine))
                {
                    Coroutine* other = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(value) + 16);
                    // Takes the next step at once. An enumerator that yields three finished
                    // coroutines in a row goes round this loop three more times in the same frame,
                    // at the same stack depth.
                    if (other == nullptr || other->done)
                        continue;
                }
                if (value == nullptr)
                    QueueContinueNextFrame(c);
                else
                    Coroutine::WaitFor(c, value);
            }
            return;
        }
        // MoveNext returned false, so this coroutine has ended and its waiter may go on. Both
        // links are cut before the waiter steps: its step may set waitingOn to another coroutine,
        // and a waiter still linked would be released a second time in ReleaseLast.
        if (c->waiter != nullptr)
        {
            Coroutine* waiter = c->waiter;
            waiter->waitingOn = nullptr;
            c->waiter = nullptr;
            if (waiter->owner != nullptr)
            {
                // The waiter's wait reference keeps it alive while it steps;
                // it is dropped once the waiter's step is over.
                RunSteps(waiter);
            }
            Coroutine::Release(waiter);
        }
        return;
    }
}

// The queue's run of a next-frame continuation: OwnerInMap, then
// ContinueCoroutine, then the cleanup's release of the queue's reference.
// A step that waits for the next frame again keeps that reference.
bool ContinueFromNextFrame(void* record)
{
    Coroutine* c = static_cast<Coroutine*>(record);
    // With no owner the coroutine was stopped while queued, and just the queue's reference is
    // dropped.
    if (c->owner != nullptr)
    {
        // The common step (a null yielded again) builds no Step.
        Coroutine::AddReference(c);
        const ambrel::IteratorStepResult result = StepAsIterator(c);
        if (result.stepped && result.more && result.current == nullptr) [[likely]]
        {
            // Usually 2 here: the queue's reference and the step's. Releasing leaves 1, and
            // returning true lets the queue keep that one for the next frame, without a release
            // and a new AddReference.
            const int32_t count = c->refCount;
            Coroutine::Release(c);
            if (count != 1 && c->owner != nullptr)
                return true;
        }
        else
            RunStepsFrom(c, result.stepped ? IteratorStep(c, result) : InvokedStep(c));
    }
    // Drops the reference of the queue entry that has just run. If RunStepsFrom set up a new wait,
    // that wait took its own.
    Coroutine::Release(c);
    return false;
}

// The step proper.
void RunSteps(Coroutine* c)
{
    const Step step = TakeStep(c);
    // The common case, in short: an iterator that yields null again waits
    // for the next frame (unless the step stopped it).
    if (step.stepped && step.more && step.value == nullptr && step.exception == nullptr)
    {
        const int32_t count = c->refCount;
        Coroutine::Release(c);
        // The owner is checked after the step because MoveNext may have stopped the coroutine
        // while other references kept the record alive.
        if (count != 1 && c->owner != nullptr)
            QueueContinueNextFrame(c);
        return;
    }
    RunStepsFrom(c, step);
}
} // namespace

Coroutine* CoroutineFromListNode(CoroutineListNode* node)
{
    // The cast below works only while the node sits at offset zero, so moving the field must fail
    // the build.
    static_assert(offsetof(Coroutine, node) == 0, "the list node comes first");
    return reinterpret_cast<Coroutine*>(node);
}

// A detached record comes through here again from ReleaseLast, so unlinking has to accept a node
// that is already out of its list.
void Coroutine::RemoveFromList()
{
    velto::intrusive_list::Unlink(node);
}

void Coroutine::Run(Coroutine* coroutine)
{
    RunSteps(coroutine);
}

// Waits on the value the enumerator holds now, without calling MoveNext first. If get_Current
// throws, nothing is queued.
void Coroutine::ProcessCurrent(Coroutine* c)
{
    ScriptingInvocation current(c->current);
    current.target = c->enumerator;
    current.contextInstanceID = OwnerID(c);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = current.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value == nullptr)
        QueueContinueNextFrame(c);
    else
        WaitFor(c, value);
}

// Picks the way to resume from the class of the yielded object. The value must not be null, as its
// class and fields are read straight away; callers send null to QueueContinueNextFrame. The first
// matching class wins.
void Coroutine::WaitFor(Coroutine* c, ScriptingObjectPtr value)
{
    const CommonScriptingClasses& common = Common();
    ScriptingClassPtr klass = GetScriptingObjectClass(value);
    // The native data is read 16 bytes into the managed object, the same offset at which
    // CreateManagedCoroutine stores the record. For a WaitForSeconds it is the delay as a float,
    // so a stored 2.0 is passed on as a delay of 2.0.
    char* fields = reinterpret_cast<char*>(value) + 16;
    if (IsOfClass(klass, common.waitForSeconds))
    {
        QueueContinue(c, kRunDynamicFrameRate | kWaitForNextFrame, *reinterpret_cast<float*>(fields));
        return;
    }
    if (IsOfClass(klass, common.waitForFixedUpdate))
    {
        QueueContinue(c, kRunFixedFrameRate, 0.0f);
        return;
    }
    if (IsOfClass(klass, common.waitForEndOfFrame))
    {
        QueueContinue(c, kEndOfFrame, -1.0f);
        return;
    }
    if (IsOfClass(klass, common.coroutine))
    {
        Coroutine* other = *reinterpret_cast<Coroutine**>(fields);
        // RunStepsFrom handles a finished coroutine in its loop before it calls here, so this
        // nested step serves other callers such as ProcessCurrent.
        if (other == nullptr || other->done)
        {
            Run(c);
            return;
        }
        // The waiter field holds a single pointer, so a second waiter would overwrite the first
        // and lose the reference taken for it.
        VELTO_FAIL_IF_MODE(other->waiter != nullptr,
                           "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                           "can wait for another coroutine!",
                           kLogModeMessage, OwnerID(c));
        // This reference belongs to the link between the two. It is dropped after the waiter's
        // step, by Detach if the waiter is stopped, or by ReleaseLast if the other coroutine goes
        // away without resuming it.
        AddReference(c);
        other->waiter = c;
        c->waitingOn = other;
        return;
    }
    if (IsOfClass(klass, common.asyncOperation))
    {
        AsyncOperation* operation = *reinterpret_cast<AsyncOperation**>(fields);
        if (operation != nullptr)
        {
            if (operation->IsDone())
            {
                QueueContinueNextFrame(c);
                return;
            }
            // An operation has one callback slot, so a second coroutine is not attached and simply
            // resumes next frame.
            if (operation->HasCoroutineCallback())
            {
                ErrorString("This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once.");
                QueueContinueNextFrame(c);
                return;
            }
            AddReference(c);
            // The record is passed as user data, which Detach and ReleaseLast later compare to
            // tell whether the callback is still this coroutine's.
            operation->SetCoroutineCallback(&ContinueCoroutine, c->owner, c, &Coroutine::Release);
            if (c->asyncOperation != nullptr)
                c->asyncOperation->Release();
            // The record's own hold on the operation, apart from the callback, so that the pointer
            // can still be followed in Detach and ReleaseLast.
            operation->Retain();
            c->asyncOperation = operation;
            return;
        }
    }
    if (IsOfClass(klass, common.www))
    {
        // A disposed download ends the coroutine.
        void* request = *reinterpret_cast<void**>(fields);
        const CoroutineWebDownloadHooks* web = Service<const CoroutineWebDownloadHooks>::Get();
        // No reference is taken on this path, so nothing is left that would resume the coroutine.
        if (request == nullptr || web == nullptr || web->callWhenDone == nullptr)
            return;
        AddReference(c);
        web->callWhenDone(request, c->owner, c, &Coroutine::Release);
        return;
    }
    // Anything else resumes next frame.
    QueueContinueNextFrame(c);
}

// Tears the record down once no reference is left. It cuts each link through which another object
// could still reach the record, then either frees it or parks it for the finalizer.
void Coroutine::ReleaseLast(Coroutine* c)
{
    // Set first, so that code reached from here, or a managed object that outlives the coroutine,
    // sees it as finished.
    c->done = true;
    // A waiter is still linked if this coroutine was stopped or threw. It is not resumed, only
    // released. The links are cleared beforehand because that release may tear down the waiter
    // too, which would otherwise write back into this record.
    if (Coroutine* waiter = c->waiter)
    {
        c->waiter = nullptr;
        waiter->waitingOn = nullptr;
        Release(waiter);
    }
    if (Coroutine* other = c->waitingOn)
    {
        other->waiter = nullptr;
        c->waitingOn = nullptr;
    }
    c->RemoveFromList();
    if (AsyncOperation* operation = c->asyncOperation)
    {
        c->asyncOperation = nullptr;
        // The operation may outlive the record, so a callback that still names this record is
        // removed.
        if (operation->GetCoroutineUserData() == c)
            operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // The handle kept the enumerator from being collected while native code held it. The raw
    // pointer is not valid without it, so it is cleared as well.
    if (c->enumeratorHandle != 0)
    {
        ScriptingGCHandleFree(c->enumeratorHandle);
        c->enumeratorHandle = 0;
    }
    c->enumerator = nullptr;
    // A managed object still stores the address of this record, so the memory must stay until its
    // finalizer has reported.
    if (c->managedWrapperExists == 0)
        FreeRecord(c);
    else
        AwaitingFinalizer().insert(c);
}

// Stops the coroutine without freeing it directly. Clearing the owner keeps a step in progress
// from queueing again, and the reference held by a coroutine or operation wait is dropped here.
// That may be the last one, so a caller that uses the record afterwards must hold its own.
void Coroutine::Detach(Coroutine* c)
{
    c->RemoveFromList();
    c->owner = nullptr;
    if (Coroutine* other = c->waitingOn)
    {
        other->waiter = nullptr;
        c->waitingOn = nullptr;
        Release(c);
    }
    else if (c->asyncOperation != nullptr && c->asyncOperation->GetCoroutineUserData() == c)
    {
        Release(c);
    }
}

void ContinueCoroutine(Object* object, void* record)
{
    Coroutine* c = static_cast<Coroutine*>(record);
    // Resuming is valid only for the object that still owns the coroutine; a detached record has
    // no owner.
    VELTO_FAIL_IF(c->owner == nullptr || static_cast<Object*>(c->owner) != object, "Coroutine continue failure");
    Coroutine::Run(c);
}

ScriptingObjectPtr CreateManagedCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingClassPtr klass = Common().coroutine;
    ScriptingObjectPtr managed = klass ? NewScriptingObject(klass) : nullptr;
    if (managed == nullptr)
        return nullptr;
    // Set only once the managed object exists. If creation fails, the flag stays clear and the
    // record is freed by its reference count alone.
    coroutine->managedWrapperExists = 1;
    *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(managed) + 16) = coroutine;
    return managed;
}

namespace
{
void ReleaseFromManagedOnMainThread(Coroutine* c)
{
    if (c->managedWrapperExists == 0)
        return;
    // A zero count means ReleaseLast has already run and kept the record just for this call, so it
    // can be freed now. Otherwise the coroutine is still in use, and clearing the flag below lets
    // ReleaseLast free it later.
    if (c->refCount == 0)
    {
        if (c->IsInList())
        {
            ErrorString("coroutine->IsInList()");
            c->RemoveFromList();
        }
        FreeRecord(c);
        return;
    }
    c->managedWrapperExists = 0;
}
} // namespace

void ReleaseCoroutineFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (IsMainThread())
    {
        ReleaseFromManagedOnMainThread(coroutine);
        return;
    }
    // Everything else touches records on the main thread only.
    MutexAutoLock lock(gPendingLock);
    if (gPendingReleases == nullptr)
        gPendingReleases = new std::vector<Coroutine*>();
    gPendingReleases->push_back(coroutine);
}

void ProcessPendingCoroutineReleases()
{
    std::vector<Coroutine*> pending;
    {
        MutexAutoLock lock(gPendingLock);
        if (gPendingReleases == nullptr || gPendingReleases->empty())
            return;
        // The list is taken over under the lock and worked through after it, so finalizers are not
        // held up while records are freed.
        pending.swap(*gPendingReleases);
    }
    for (Coroutine* c : pending)
        ReleaseFromManagedOnMainThread(c);
}

void FreeCoroutinesAwaitingFinalizers()
{
    // Must come first. Freeing the parked records while the pending list still named some of them
    // would leave deleted pointers in that list.
    ProcessPendingCoroutineReleases();
    std::set<Coroutine*> records;
    // The set is emptied by the swap, so records are deleted directly here and not through
    // FreeRecord, which erases from the set. A finalizer that ran after this would hand over a
    // deleted record, so call it once none can follow.
    records.swap(AwaitingFinalizer());
    for (Coroutine* c : records)
    {
        delete c;
        gLiveRecords.fetch_sub(1, std::memory_order_relaxed);
    }
}

size_t GetPendingCoroutineReleaseCount()
{
    MutexAutoLock lock(gPendingLock);
    return gPendingReleases ? gPendingReleases->size() : 0;
}

size_t GetLiveCoroutineRecordCount()
{
    return gLiveRecords.load(std::memory_order_relaxed);
}

// ---- the behaviour's side ---------------------------------------------------------------------
ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    VELTO_FAIL_IF_MODE_V(
        !IsActive(),
        FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
        kLogModeError, GetInstanceID(), nullptr);
    // Null also comes back when the enumerator ran to its end in the first step, since
    // CreateCoroutine then has no live record to return.
    return CreateManagedCoroutine(CreateCoroutine(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineFromResult(ScriptingMethodPtr method, ScriptingObjectPtr result)
{
    ScriptingClassPtr iEnumerator = Common().iEnumerator;
    // The declared return type must be IEnumerator exactly. A method that returns a class
    // implementing it does not start a coroutine.
    if (iEnumerator == nullptr || ScriptingClassFromType(ScriptingMethodGetReturnType(method)) != iEnumerator)
        return nullptr;
    return CreateCoroutine(result, method);
}

Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    // Each start also clears releases left by finalizers, which keeps that list from growing while
    // coroutines are being created.
    ProcessPendingCoroutineReleases();
    const CommonScriptingClasses& common = Common();
    // Both methods are looked up once on the enumerator's actual class and stored, so later steps
    // need no lookup.
    ScriptingMethodPtr moveNext = common.iEnumerator_MoveNext
                                      ? ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_MoveNext)
                                      : nullptr;
    ScriptingMethodPtr current = common.iEnumerator_get_Current
                                     ? ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_get_Current)
                                     : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const EngineString message =
            method ? FormatString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method))
                   : EngineString("Coroutine couldn't be started!");
        VELTO_LOG_ENTRY(message, kLogModeMessage, GetInstanceID());
        return nullptr;
    }
    Coroutine* c = new Coroutine();
    gLiveRecords.fetch_add(1, std::memory_order_relaxed);
    c->enumerator = enumerator;
    c->stepFrame = ambrel::GetIteratorFrame(velto::scripting::Rt(enumerator));
    c->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    c->sourceMethod = method;
    c->moveNext = moveNext;
    c->current = current;
    c->owner = this;
    c->ownerID = GetInstanceID();
    // This reference covers the first step and is dropped below. If that step yields null, the
    // queue adds one, the count reads 2, and the record is returned with 1 left. If the enumerator
    // ends at once, the count reads 1, the release is the last, and null is returned.
    c->refCount = 1;
    // The list head is linked to itself on first use. Until then next is null, which is why the
    // other list methods test for null before walking.
    if (m_Coroutines.next == nullptr)
    {
        m_Coroutines.next = &m_Coroutines;
        m_Coroutines.prev = &m_Coroutines;
    }
    // Goes in before the first step, so that a StopAllCoroutines called from that step finds it.
    // Inserting before the head appends to the end.
    velto::intrusive_list::InsertBefore(c->node, m_Coroutines);
    Coroutine::Run(c);
    const int32_t count = c->refCount;
    Coroutine::Release(c);
    return count < 2 ? nullptr : c;
}

namespace
{
bool SameRecord(void* callUserData, void* matchData)
{
    return callUserData == matchData;
}

bool SameEnumerator(void* callUserData, void* matchData)
{
    return static_cast<Coroutine*>(callUserData)->enumerator == matchData;
}
} // namespace

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    // A finished record can still be reached through its managed object, and there is nothing left
    // in it to stop.
    if (coroutine == nullptr || coroutine->done)
        return;
    // Held while the cancelled calls drop theirs, which may be the last.
    Coroutine::AddReference(coroutine);
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(GetInstanceID(), &ContinueCoroutine, &SameRecord, coroutine);
    Coroutine::Detach(coroutine);
    Coroutine::Release(coroutine);
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // Calls are matched by this object's ID and then by the enumerator in their record. A
    // coroutine waiting on another coroutine or an operation has no such call, so the list is
    // searched as well.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(GetInstanceID(), &ContinueCoroutine, &SameEnumerator, enumerator);
    if (m_Coroutines.next == nullptr)
        return;
    for (CoroutineListNode* n = m_Coroutines.next; n != &m_Coroutines; n = n->next)
    {
        Coroutine* c = CoroutineFromListNode(n);
        if (c->enumerator == enumerator)
        {
            Coroutine::Detach(c);
            // Detach has unlinked the node and may have freed its record, so the walk cannot go on
            // from it.
            return;
        }
    }
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.next == nullptr || m_Coroutines.next == &m_Coroutines)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
    {
        const CoroutineWebDownloadHooks* web = Service<const CoroutineWebDownloadHooks>::Get();
        // A coroutine waiting on a download is queued under the web service's own function, so
        // that one is cancelled too. Without it, ContinueCoroutine fills both places.
        DelayedCallFunction webCheck = web != nullptr ? web->doneCheck : nullptr;
        calls->CancelCallDelayedAny(GetInstanceID(), &ContinueCoroutine, webCheck ? webCheck : &ContinueCoroutine);
    }
    // The head is read again on each pass, because a detach can free its record and release
    // others. Each pass removes the first node, so the loop ends.
    while (m_Coroutines.next != nullptr && m_Coroutines.next != &m_Coroutines)
        Coroutine::Detach(CoroutineFromListNode(m_Coroutines.next));
}

// Walks the whole list, so the cost grows with the number of coroutines. Stopped ones, and
// finished ones kept for a finalizer, are already unlinked and not counted.
size_t MonoBehaviour::GetCoroutineCount() const
{
    size_t count = 0;
    if (m_Coroutines.next != nullptr)
        for (const CoroutineListNode* n = m_Coroutines.next; n != &m_Coroutines; n = n->next)
            ++count;
    return count;
}
