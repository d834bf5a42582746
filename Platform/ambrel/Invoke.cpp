// The invoker, managed exceptions, the managed call stack, delegates,
// iterator objects and internal-call resolution.
#include <atomic>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/IteratorStep.h"
#include "Platform/ambrel/RuntimeInternal.h"
#include "core/log/Assert.h"

namespace ambrel
{
namespace
{
std::atomic<InternalCallResolver> gResolver{nullptr};

Object* MakeException(const char* nameSpace, const char* name, const char* message)
{
    return NewException(GetCorlib(), nameSpace, name, message);
}
}

namespace internal
{
// A null frame gives false without an error. While Resume returns true the iterator has a value;
// after that End closes it, and MoveNext either returns false or throws what the body threw.
bool CoroutineIterator::MoveNext()
{
    if (frame == nullptr)
        return false;
    if (Resume())
        return true;
    End();
    return false;
}

void CoroutineIterator::End()
{
    // The error lives in the promise inside the frame, so it is copied out before Finish.
    // Rethrowing last means Finish has already run when the caller sees the exception.
    const std::exception_ptr error = Handle::from_address(frame).promise().error;
    Finish();
    if (error)
        std::rethrow_exception(error);
}

void CoroutineIterator::Reset()
{
    Raise(NewException(GetCorlib(), "System", "NotSupportedException", "Iterator methods cannot be reset"));
}

Class* gIteratorClass = nullptr;

// Closes the iterator through End, but hands the body's exception back as an object in
// result.exception instead of letting it propagate.
IteratorStepResult FinishIteratorStep(CoroutineIterator* it)
{
    IteratorStepResult result{nullptr, nullptr, true, false};
    try
    {
        it->End();
    }
    catch (...)
    {
        result.exception = ExceptionFromCurrent();
    }
    return result;
}
}
}

AMBREL_MANAGED_NAME(ambrel::internal::CoroutineIterator, "Ambrel", "CoroutineIterator")

AMBREL_CLASSES(AmbrelCoroutineIterator)
{
    using ambrel::internal::CoroutineIterator;
    using namespace ambrel;
    // Only current is registered as a field, so the liveness scan does not look inside the
    // coroutine frame.
    DefineClass<CoroutineIterator>("mscorlib.dll", "Ambrel", "CoroutineIterator")
        .Implements("System.Collections", "IEnumerator")
        .Implements("System", "IDisposable")
        .Flags(kTypeSealed)
        .Finalizer(&CoroutineIterator::Finalize)
        .Field("current", &CoroutineIterator::current, kFieldPrivate)
        .Method<&CoroutineIterator::MoveNext>("MoveNext", kMethodPublic | kMethodVirtual)
        .Method<&CoroutineIterator::get_Current>("get_Current", kMethodPublic | kMethodVirtual)
        .Method<&CoroutineIterator::Reset>("Reset", kMethodPublic | kMethodVirtual)
        .Method<&CoroutineIterator::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}

namespace ambrel
{
const void* GetIteratorFrame(const Object* enumerator)
{
    if (enumerator == nullptr || enumerator->klass != internal::gIteratorClass)
        return nullptr;
    return static_cast<const internal::CoroutineIterator*>(enumerator)->frame;
}

Object* Iterator::ToEnumerator()
{
    internal::Registry& reg = internal::GetRegistry();
    // Allocated before the handle is taken, so a failed allocation leaves the frame with the
    // Iterator.
    auto* it = static_cast<internal::CoroutineIterator*>(NewObject(reg.iteratorClass));
    if (it == nullptr)
        throw std::bad_alloc();
    it->frame = m_Handle.address();
    // The enumerator holds the frame now. A second call would give an enumerator with a null
    // frame, whose MoveNext returns false at once.
    m_Handle = {};
    return it;
}

namespace internal
{
__thread FrameStack tFrameStack;


// Must be called while an exception is being handled: the bare throw rethrows it to sort it by
// type, and with none active it ends the process.
Object* ExceptionFromCurrent()
{
    try
    {
        throw;
    }
    catch (const ManagedException& e)
    {
        // The original object comes back unchanged. This handler and the bad_alloc one stand
        // before std::exception because both types derive from it.
        return e.GetObject();
    }
    catch (const std::bad_alloc&)
    {
        return MakeException("System", "OutOfMemoryException", "Out of memory");
    }
    catch (const std::exception& e)
    {
        return MakeException("System", "Exception", e.what());
    }
    catch (...)
    {
        return MakeException("System", "Exception", "native exception");
    }
}
}

}

namespace ambrel
{
// ---- managed exceptions ----
ManagedException::ManagedException(Object* exception) : m_Handle(GCHandleNew(exception, kGCHandlePinned)) {}

// Exception objects live in memory the collector does not scan, so the handle keeps the managed
// object alive. Each copy gets a handle of its own, since each destructor frees one.
ManagedException::ManagedException(const ManagedException& other)
    : std::exception(other), m_Handle(GCHandleNew(other.GetObject(), kGCHandlePinned))
{
}

ManagedException& ManagedException::operator=(const ManagedException& other)
{
    // Without this test self-assignment would free the handle and then read its target through it,
    // which gives null.
    if (this != &other)
    {
        GCHandleFree(m_Handle);
        m_Handle = GCHandleNew(other.GetObject(), kGCHandlePinned);
    }
    return *this;
}

ManagedException::~ManagedException()
{
    GCHandleFree(m_Handle);
}

Object* ManagedException::GetObject() const
{
    return GCHandleGetTarget(m_Handle);
}

const char* ManagedException::what() const noexcept
{
    return "managed exception";
}

Exception* NewException(Image* image, const char* nameSpace, const char* name, const char* message)
{
    internal::Registry& reg = internal::GetRegistry();
    Class* k = FindClass(image, nameSpace, name);
    // An unknown name or a class that is not an exception falls back to the base exception class,
    // so the message still reaches the caller.
    if (k == nullptr || !IsSubclassOf(k, reg.exceptionClass))
        k = reg.exceptionClass;
    auto* e = static_cast<Exception*>(NewObject(k));
    if (e == nullptr)
        return nullptr;
    e->message = NewString(message ? message : "");
    // The trace is taken where the exception is created, not where Raise throws it.
    e->stackTrace = NewString(CurrentStackTrace().c_str());
    e->hresult = DefaultHResult(k);
    return e;
}

// The nearest listed class on the way up the parents wins, whatever the table's order:
// FileNotFoundException gives 0x80070002, an unlisted direct subclass of IOException gives
// 0x80131620. With no match the result is 0x80131500, which is -2146233088 as int32_t.
int32_t DefaultHResult(const Class* klass)
{
    static const struct
    {
        const char* nameSpace;
        const char* name;
        uint32_t code;
    } kCodes[] = {
        {"VeltoEngine", "VeltoException", 0x80004003u},
        {"System", "ArgumentNullException", 0x80004003u},
        {"System", "ArgumentOutOfRangeException", 0x80131502u},
        {"System", "ArgumentException", 0x80070057u},
        {"System", "NullReferenceException", 0x80004003u},
        {"System", "IndexOutOfRangeException", 0x80131508u},
        {"System", "InvalidOperationException", 0x80131509u},
        {"System", "InvalidCastException", 0x80004002u},
        {"System", "NotSupportedException", 0x80131515u},
        {"System", "NotImplementedException", 0x80004001u},
        {"System", "FormatException", 0x80131537u},
        {"System", "OutOfMemoryException", 0x8007000Eu},
        {"System.IO", "FileNotFoundException", 0x80070002u},
        {"System.IO", "IOException", 0x80131620u},
        {"System", "SystemException", 0x80131501u},
    };
    for (const Class* c = klass; c != nullptr; c = c->parent)
        for (const auto& entry : kCodes)
            if (c->name == entry.name && c->nameSpace == entry.nameSpace)
                return static_cast<int32_t>(entry.code);
    return static_cast<int32_t>(0x80131500u);
}

void Raise(Object* exception)
{
    throw ManagedException(exception);
}

void PushFrame(const Method* method)
{
    const int depth = internal::tFrameStack.depth;
    // Calls deeper than kMaxFrames are counted but not recorded, so the matching pops still
    // balance.
    if (depth < internal::FrameStack::kMaxFrames)
        internal::tFrameStack.frames[depth] = method;
    internal::tFrameStack.depth = depth + 1;
}

void PopFrame()
{
    // A pop without its push unbalances every frame above it.
    VELTO_ASSERT(internal::tFrameStack.depth > 0);
    if (internal::tFrameStack.depth > 0)
        --internal::tFrameStack.depth;
}

// Innermost call first, one line each in the form Namespace.Class:Method (A,B). Past kMaxFrames
// the deepest calls are absent and the trace starts at the last recorded one.
std::string CurrentStackTrace()
{
    std::string out;
    const int depth = internal::tFrameStack.depth;
    const int top = depth < internal::FrameStack::kMaxFrames ? depth : internal::FrameStack::kMaxFrames;
    for (int i = top - 1; i >= 0; --i)
    {
        const Method* m = internal::tFrameStack.frames[i];
        const Class* k = m->klass;
        out += k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
        out += ":" + m->name + " (";
        for (size_t p = 0; p < m->params.size(); ++p)
            out += (p ? "," : "") + GetTypeFullName(m->params[p]);
        out += ")\n";
    }
    return out;
}

// ---- invoking ----
namespace internal
{
Object* InvokeGeneral(const Method* method, void* target, void** args, Object** exception)
{
    Object* local = nullptr;
    Object** out = exception ? exception : &local;
    *out = nullptr;
    if (method == nullptr)
        return nullptr;
    // An instance method has no object to run on: managed code would fault here.
    if (target == nullptr && (method->flags & kMethodStatic) == 0)
    {
        *out = MakeException("System", "NullReferenceException", "Object reference not set to an instance of an object");
        return nullptr;
    }
    const Method* impl = method;
    // A method with its own invoker runs as given, with no virtual dispatch. One without is looked
    // up in the target's class; target is read as an Object for that, so it must not point to a
    // bare value.
    if (impl->invoker == nullptr && target != nullptr && (method->flags & kMethodStatic) == 0)
        impl = GetVirtualMethod(static_cast<Object*>(target)->klass, method);
    if (impl->invoker == nullptr)
    {
        *out = MakeException("System", "MissingMethodException", method->name.c_str());
        return nullptr;
    }
    return Invoke(impl, target, args, out);
}
}

// ---- delegates ----
namespace
{
void Flatten(Delegate* d, std::vector<Delegate*>& out)
{
    if (d == nullptr)
        return;
    if (d->invocationList)
        for (Delegate* e : *d->invocationList)
            out.push_back(e);
    else
        out.push_back(d);
}

// No entries give null and one entry is returned as it is, so a list is built only for two or
// more. The new delegate also carries the target and method of the last entry.
Delegate* FromList(Class* k, const std::vector<Delegate*>& list)
{
    if (list.empty())
        return nullptr;
    if (list.size() == 1)
        return list[0];
    auto* d = static_cast<Delegate*>(NewObject(k));
    if (d == nullptr)
        return nullptr;
    d->target = list.back()->target;
    d->method = list.back()->method;
    auto* a = static_cast<ArrayOf<Delegate*>*>(NewArray(internal::GetRegistry().delegateClass, list.size()));
    if (a == nullptr)
        return nullptr;
    for (size_t i = 0; i < list.size(); ++i)
        (*a)[i] = list[i];
    d->invocationList = a;
    return d;
}
}

Delegate* NewDelegate(Class* delegateClass, Object* target, const Method* method)
{
    if (!IsSubclassOf(delegateClass, internal::GetRegistry().delegateClass) || method == nullptr)
        return nullptr;
    auto* d = static_cast<Delegate*>(NewObject(delegateClass));
    if (d)
    {
        d->target = target;
        d->method = method;
    }
    return d;
}

// Builds a new list and changes neither input: [x, y] with [z] gives [x, y, z], of a's class. A
// null side returns the other one as it is.
Delegate* CombineDelegates(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    std::vector<Delegate*> list;
    Flatten(a, list);
    Flatten(b, list);
    return FromList(a->klass, list);
}

Delegate* RemoveDelegate(Delegate* from, Delegate* value)
{
    if (from == nullptr || value == nullptr)
        return from;
    // Removing [A, B] from [A, B, A, B, C] tries start 3, then matches at 2 and leaves [A, B, C].
    // A value longer than from gives no start at all, and from is returned.
    std::vector<Delegate*> list, remove;
    Flatten(from, list);
    Flatten(value, remove);
    // The last occurrence of the removed run goes, as events expect.
    for (size_t start = list.size() >= remove.size() ? list.size() - remove.size() + 1 : 0; start-- > 0;)
    {
        bool match = true;
        // Entries are equal by target and method, not by identity, so a delegate created afresh
        // for the same handler can remove the earlier one.
        for (size_t i = 0; i < remove.size() && match; ++i)
            match = list[start + i]->target == remove[i]->target && list[start + i]->method == remove[i]->method;
        if (match)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(start),
                       list.begin() + static_cast<std::ptrdiff_t>(start + remove.size()));
            return FromList(from->klass, list);
        }
    }
    return from;
}

Object* InvokeDelegate(Delegate* d, void** args, Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (d == nullptr)
        return nullptr;
    // Walks the invocation list in place: an invoke allocates nothing. The
    // list of a combined delegate is immutable, so a handler that changes
    // the event does not disturb this walk.
    Delegate* const* begin = &d;
    Delegate* const* end = &d + 1;
    if (d->invocationList)
    {
        begin = d->invocationList->begin();
        end = d->invocationList->end();
    }
    Object* result = nullptr;
    for (Delegate* const* e = begin; e != end; ++e)
    {
        // A local, so that an exception stops the walk even when the caller passed no exception
        // pointer. Later handlers are then not called; without an exception the last handler's
        // result is returned.
        Object* thrown = nullptr;
        result = Invoke((*e)->method, (*e)->target, args, &thrown);
        if (thrown)
        {
            if (exception)
                *exception = thrown;
            return nullptr;
        }
    }
    return result;
}

// ---- internal calls ----
void SetInternalCallResolver(InternalCallResolver resolver)
{
    gResolver.store(resolver, std::memory_order_release);
}

// Never returns null: a name that does not resolve ends the process here, with the name printed,
// instead of at a later call through a null pointer.
void* ResolveInternalCall(const char* fullName)
{
    InternalCallResolver resolver = gResolver.load(std::memory_order_acquire);
    void* fn = resolver ? resolver(fullName) : nullptr;
    if (fn == nullptr)
    {
        std::fprintf(stderr, "ambrel: internal call %s is not registered\n", fullName ? fullName : "");
        std::fflush(stderr);
        std::abort();
    }
    return fn;
}
}
