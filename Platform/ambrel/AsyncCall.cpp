// Asynchronous delegate calls (BeginInvoke / EndInvoke): the call runs on a
// thread of its own attached to the runtime; the IAsyncResult it hands back
// keeps the boxed arguments, the result and the exception.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ambrel
{
namespace
{
// Native side of one call, owned by its AsyncResult (freed by its finalizer).
struct AsyncCallState
{
    // Guards completed. The worker sets the flag and EndInvokeDelegate waits for it under this
    // lock, so a wake-up cannot be lost between the test and the wait.
    std::mutex lock;
    std::condition_variable done;
    bool completed = false;
};

// The calls whose threads still run. The process's exit waits for them (a
// while at most): a call that ends after its callback frees its handle and
// detaches, which must not meet the heap's tables being destroyed. Never
// destroyed itself, so that a late thread can still count down.
struct RunningCalls
{
    std::mutex lock;
    std::condition_variable idle;
    // Guarded by lock. Raised before a call's thread is started and lowered as the last thing that
    // thread does, after it has detached.
    int count = 0;
};
RunningCalls& Running()
{
    static RunningCalls* const k = new RunningCalls();
    return *k;
}
// Set on a call's own thread and never cleared, since that thread ends with its call.
thread_local bool tInAsyncCall = false;

// Runs at exit, on the thread that called exit. It gives up after five seconds, so calls may still
// be running when it returns.
void WaitForRunningCalls()
{
    RunningCalls& running = Running();
    // An exit from inside a call does not wait for that call.
    const int own = tInAsyncCall ? 1 : 0;
    std::unique_lock<std::mutex> l(running.lock);
    // With three calls running and exit called from inside one of them, own is 1 and the wait ends
    // when count falls from 3 to 1. Waiting for 0 would always use up the full five seconds there.
    running.idle.wait_for(l, std::chrono::seconds(5), [&] { return running.count <= own; });
}

Class* AsyncResultClass()
{
    static Class* const k = FindClass(GetCorlib(), "System.Runtime.Remoting.Messaging", "AsyncResult");
    return k;
}

// Searches from the delegate's class up through its parents, so the nearest instance Invoke wins.
// Null when no class in the chain declares one; the caller then treats the call as having no
// arguments.
const Method* DelegateInvokeMethod(const Class* delegateClass)
{
    for (const Class* c = delegateClass; c != nullptr; c = c->parent)
        for (const Method* m : c->methods)
            if (m->name == "Invoke" && (m->flags & kMethodStatic) == 0)
                return m;
    return nullptr;
}

// Body of the call's thread. It receives a handle instead of a pointer because the handle keeps
// the AsyncResult reachable until this function frees it, even if the caller drops its own
// reference at once.
void RunAsyncCall(uint32_t handle)
{
    tInAsyncCall = true;
    Thread* thread = AttachThread(GetDomain());
    auto* call = static_cast<AsyncResult*>(GCHandleGetTarget(handle));
    // One slot per argument; BeginInvokeDelegate refuses delegates with more than 16 parameters.
    void* pointers[16] = {};
    ArrayOf<Object*>* args = call->arguments;
    const size_t count = args ? static_cast<size_t>(args->length) : 0;
    for (size_t i = 0; i < count && i < 16; ++i)
    {
        Object* a = (*args)[i];
        const Class* type = call->argumentTypes ? (*call->argumentTypes)[i]->type : nullptr;
        // Follows the Invoker convention: a value type is passed as the address of the data inside
        // its box, a reference as itself. A null argument stays a null pointer.
        pointers[i] = type != nullptr && type->valueType && a != nullptr ? Unbox(a) : static_cast<void*>(a);
    }
    Object* exception = nullptr;
    Object* result = InvokeDelegate(call->target, pointers, &exception);
    // Result and exception are stored before completed is set under the lock, so whoever sees
    // completed also sees both.
    call->result = result;
    call->exception = exception;
    {
        // Told under the lock: once it is released this thread never touches
        // the state again, so EndInvoke may free it.
        auto* state = static_cast<AsyncCallState*>(call->native);
        std::lock_guard<std::mutex> l(state->lock);
        state->completed = true;
        call->isCompleted = true;
        state->done.notify_all();
    }
    // Runs after completion is announced, so a callback that calls EndInvoke does not wait for its
    // own thread. An exception from the callback is dropped and does not replace the one stored
    // for the call.
    if (call->callback != nullptr)
    {
        void* callbackArgs[] = {call};
        Object* ignored = nullptr;
        InvokeDelegate(call->callback, callbackArgs, &ignored);
    }
    call = nullptr;
    GCHandleFree(handle);
    DetachThread(thread);
    RunningCalls& running = Running();
    std::lock_guard<std::mutex> l(running.lock);
    // Counted down only after the handle is freed and the thread detached, because the exit
    // handler takes a lower count to mean that this thread is done with the runtime.
    --running.count;
    running.idle.notify_all();
}

// Frees the state of a call that was never ended. After EndInvoke native is null and the delete
// does nothing.
void FinalizeAsyncResult(Object* o)
{
    auto* call = static_cast<AsyncResult*>(o);
    delete static_cast<AsyncCallState*>(call->native);
    call->native = nullptr;
}

// While the native state exists its flag is read under the lock; once EndInvoke has freed it, the
// answer comes from the managed isCompleted, set at the same moment.
bool AsyncResultIsCompleted(AsyncResult* self)
{
    auto* state = static_cast<AsyncCallState*>(self->native);
    if (state == nullptr)
        return self->isCompleted;
    std::lock_guard<std::mutex> l(state->lock);
    return state->completed;
}

Object* AsyncResultState(AsyncResult* self)
{
    return self->state;
}
} // namespace

// Packs the call into an AsyncResult and starts its thread. The arguments are stored in managed
// arrays because the args array belongs to the caller and need not outlive this function.
AsyncResult* BeginInvokeDelegate(Delegate* d, void** args, Delegate* callback, Object* state)
{
    if (d == nullptr)
        RaiseNullReference();
    const Method* invoke = DelegateInvokeMethod(d->klass);
    // Counts the parameters of Invoke, so the callback and state that follow them in args are not
    // included.
    const size_t count = invoke ? invoke->params.size() : 0;
    if (count > 16)
        RaiseArgument("Too many arguments for an asynchronous call.");
    static Class* const objectClass = FindClass(GetCorlib(), "System", "Object");
    static Class* const typeClass = FindClass(GetCorlib(), "System", "Type");
    auto* call = static_cast<AsyncResult*>(NewObject(AsyncResultClass()));
    call->target = d;
    call->callback = callback;
    call->state = state;
    call->arguments = static_cast<ArrayOf<Object*>*>(NewArray(objectClass, count));
    call->argumentTypes = static_cast<ArrayOf<SystemType*>*>(NewArray(typeClass, count));
    for (size_t i = 0; i < count; ++i)
    {
        Class* type = GetParameterClass(invoke, i, d->klass);
        (*call->argumentTypes)[i] = GetSystemType(type);
        // Value-type arguments travel boxed; references as they are.
        (*call->arguments)[i] = type && type->valueType ? Box(type, args[i]) : static_cast<Object*>(args[i]);
    }
    call->native = new AsyncCallState();
    const uint32_t handle = GCHandleNew(call, kGCHandleNormal);
    // Registered after the heap's statics are built, so that it runs before
    // they go.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&WaitForRunningCalls); });
    RunningCalls& running = Running();
    {
        std::lock_guard<std::mutex> l(running.lock);
        // Counted before the thread starts; otherwise a quick call could count down first, or an
        // exit could miss it.
        ++running.count;
    }
    try
    {
        std::thread(RunAsyncCall, handle).detach();
    }
    catch (...)
    {
        std::lock_guard<std::mutex> l(running.lock);
        // No thread was started that could count down, so the count is taken back here.
        --running.count;
        throw;
    }
    return call;
}

// Blocks until the call has finished, then returns its result or raises its exception on the
// calling thread.
Object* EndInvokeDelegate(Object* asyncResult)
{
    if (asyncResult == nullptr)
        RaiseArgumentNull("result");
    // Has to come before the cast, since any managed object may be passed in.
    if (asyncResult->klass != AsyncResultClass())
        RaiseArgument("The IAsyncResult object was not returned by a BeginInvoke of this delegate.");
    auto* call = static_cast<AsyncResult*>(asyncResult);
    if (call->endInvokeCalled)
        Raise(NewException(GetCorlib(), "System", "InvalidOperationException",
                           "EndInvoke can only be called once for each asynchronous operation."));
    // Set before the wait, so a later EndInvoke raises even while this one is still blocked, and
    // also after a call that ended in an exception.
    call->endInvokeCalled = true;
    auto* state = static_cast<AsyncCallState*>(call->native);
    {
        std::unique_lock<std::mutex> l(state->lock);
        state->done.wait(l, [&] { return state->completed; });
    }
    call->native = nullptr;
    delete state;
    if (call->exception != nullptr)
        Raise(call->exception);
    return call->result;
}

// For an Invoke with two parameters, method has four: args[0] and args[1] are the call's own,
// args[2] is the callback and args[3] the state.
Object* BeginInvokeInvoker(const Method* method, void* target, void** args)
{
    // The delegate's arguments, then the callback and the state.
    const size_t count = method->params.size();
    Delegate* callback = count >= 2 ? static_cast<Delegate*>(args[count - 2]) : nullptr;
    Object* state = count >= 1 ? static_cast<Object*>(args[count - 1]) : nullptr;
    return BeginInvokeDelegate(static_cast<Delegate*>(target), args, callback, state);
}

Object* EndInvokeInvoker(const Method*, void*, void** args)
{
    return EndInvokeDelegate(static_cast<Object*>(args[0]));
}

// InvokeDelegate hands the exception back through a pointer, while an Invoker must let it leave as
// a ManagedException, so it is raised again here.
Object* InvokeDelegateInvoker(const Method*, void* target, void** args)
{
    Object* exception = nullptr;
    Object* result = InvokeDelegate(static_cast<Delegate*>(target), args, &exception);
    if (exception != nullptr)
        Raise(exception);
    return result;
}
} // namespace ambrel

AMBREL_MANAGED_NAME(ambrel::AsyncResult, "System.Runtime.Remoting.Messaging", "AsyncResult")

AMBREL_CLASSES(AmbrelAsyncCall)
{
    using namespace ambrel;
    constexpr const char* kCorlib = "mscorlib.dll";
    DefineInterface(kCorlib, "System", "IAsyncResult")
        .AbstractMethod("get_IsCompleted", TypeRefOf<bool>(), {})
        .AbstractMethod("get_AsyncState", TypeRefOf<Object*>(), {});
    // Shares the Delegate layout. Its single IAsyncResult parameter matches the one-element array
    // RunAsyncCall passes to the callback.
    DefineClass<Delegate>(kCorlib, "System", "AsyncCallback")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{"System", "IAsyncResult"}}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    DefineClass<AsyncResult>(kCorlib, "System.Runtime.Remoting.Messaging", "AsyncResult")
        .Implements("System", "IAsyncResult")
        .Finalizer(&FinalizeAsyncResult)
        .Field("async_delegate", &AsyncResult::target, kFieldPrivate)
        .Field("async_callback", &AsyncResult::callback, kFieldPrivate)
        .Field("async_state", &AsyncResult::state, kFieldPrivate)
        .Field("args", &AsyncResult::arguments, kFieldPrivate)
        .Field("arg_types", &AsyncResult::argumentTypes, kFieldPrivate)
        .Field("return_value", &AsyncResult::result, kFieldPrivate)
        .Field("exception", &AsyncResult::exception, kFieldPrivate)
        .Field("handle", &AsyncResult::native, kFieldPrivate)
        .Field("completed", &AsyncResult::isCompleted, kFieldPrivate)
        .Field("endinvoke_called", &AsyncResult::endInvokeCalled, kFieldPrivate)
        .InstanceMethod<&AsyncResultIsCompleted>("get_IsCompleted", kMethodPublic | kMethodVirtual)
        .InstanceMethod<&AsyncResultState>("get_AsyncState", kMethodPublic | kMethodVirtual);
}
