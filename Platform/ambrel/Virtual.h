#pragma once
// Virtual and interface calls of managed code written in C++. A managed
// class has no C++ virtual functions (the vtable pointer would overwrite the
// object header), so a call that must reach a derived class's override names
// the base's body and goes through the runtime's dispatch:
//   ambrel::CallVirtual<&Graphic::MarkMaterialDirty>(graphic);
// The base method is the one registered with that body (its block's
// `.Method<&Graphic::MarkMaterialDirty>(..., kMethodVirtual)`), found once; the
// override of each class is looked up once and kept. A class that overrides
// nothing runs the body directly; an override registered from C++ runs
// directly too, under a managed frame, as an invoked method would.
//
// An interface method is declared once beside the interface's C++ type,
//   using ApplyClipping = ambrel::InterfaceMethod<IRectClipper, "ApplyClipping", void()>;
// registered with `.Abstract<IRectClipper::ApplyClipping>()` and called as
// `IRectClipper::ApplyClipping::Call(target)`.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/New.h"

#include <atomic>
#include <type_traits>
#include <utility>
#include <vector>

namespace ambrel
{
namespace detail
{
// The implementation found for one class, kept for a call site.
struct DispatchEntry
{
    const Class* klass;
    const Method* method; // null: the class runs the base body
    void (*body)();       // the method's C++ body when callable with the site's signature
};

// A few classes' implementations of one method, read without a lock; a class
// beyond them is looked up on every call.
class DispatchCache
{
public:
    // signature: the kSignatureTag of the caller's R(A...).
    const DispatchEntry* Find(const Class* klass, const Method* base, bool interfaceCall, const void* signature)
    {
        for (int i = 0; i < kWays; ++i)
        {
            const DispatchEntry* e = m_Entries[i].load(std::memory_order_acquire);
            if (e == nullptr)
                break;
            if (e->klass == klass)
                return e;
        }
        return FindAndKeep(klass, base, interfaceCall, signature);
    }

private:
    const DispatchEntry* FindAndKeep(const Class* klass, const Method* base, bool interfaceCall, const void* signature);
    static constexpr int kWays = 8;
    std::atomic<const DispatchEntry*> m_Entries[kWays] = {};
};

// The method of the class that C++ type C names whose invoker is `invoker`;
// stops the process when the body was never registered there.
const Method* RegisteredMethod(const Class* klass, Invoker invoker, const char* what);
// The interface's declared method of that name and parameter types (an
// interface may overload a name); stops the process when it has none.
const Method* InterfaceDeclaredMethod(const Class* klass, const char* name, const std::vector<TypeRef>& params);

// A managed frame around a direct call of an implementation.
class FrameScope
{
public:
    // The invoker's own push and pop (Ambrel.h, InvokePrepared), inline.
    explicit FrameScope(const Method* method) : m_Depth(internal::tFrameStack.depth)
    {
        if (m_Depth < internal::FrameStack::kMaxFrames)
            internal::tFrameStack.frames[m_Depth] = method;
        internal::tFrameStack.depth = m_Depth + 1;
    }
    ~FrameScope() { internal::tFrameStack.depth = m_Depth; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    int m_Depth;
};

template <typename A> void* ArgumentPointer(A& value)
{
    using V = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_pointer_t<V>>)
        return const_cast<std::remove_const_t<std::remove_pointer_t<V>>*>(value);
    else if constexpr (IsRef<V>::value)
        return value.Get();
    else
        return const_cast<V*>(&value);
}

template <typename R> R ResultOf(Object* boxed)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R> && std::is_base_of_v<Object, std::remove_pointer_t<R>>)
        return static_cast<R>(boxed);
    else if constexpr (IsRef<R>::value)
        return R(static_cast<typename R::element_type*>(boxed));
    else
        return boxed != nullptr ? *static_cast<R*>(Unbox(boxed)) : R{};
}

Object* InvokeOrRaise(const Method* method, void* target, void** args);

// Runs an implementation found by dispatch: directly when it was registered
// from C++ with this signature, through the invoker otherwise.
template <typename R, typename... A> R RunImplementation(const DispatchEntry* entry, void* target, A... args)
{
    const Method* method = entry->method;
    if (entry->body != nullptr)
    {
        FrameScope frame(method);
        try
        {
            return reinterpret_cast<R (*)(void*, A...)>(entry->body)(target, std::forward<A>(args)...);
        }
        catch (const ManagedException&)
        {
            throw;
        }
        catch (...)
        {
            // What the invoker would turn a foreign C++ exception into.
            Raise(internal::ExceptionFromCurrent());
        }
    }
    if constexpr (sizeof...(A) == 0)
        return ResultOf<R>(InvokeOrRaise(method, target, nullptr));
    else
    {
        void* pointers[] = {ArgumentPointer(args)...};
        return ResultOf<R>(InvokeOrRaise(method, target, pointers));
    }
}

template <auto Fn, typename Sig = decltype(Fn)> struct VirtualOf;

template <auto Fn, typename R, typename C, typename... A> struct VirtualOf<Fn, R (C::*)(A...)>
{
    using Self = C;
    static const Method* Base()
    {
        static const Method* const base = RegisteredMethod(ClassOf<C>(), &InvokerFor<Fn>::Call, "virtual method");
        return base;
    }
    static R Run(C* self, A... args) { return (self->*Fn)(std::forward<A>(args)...); }
    static R Dispatch(const DispatchEntry* e, C* self, A... args)
    {
        return RunImplementation<R, A...>(e, self, std::forward<A>(args)...);
    }
    static constexpr const void* kSignature = &kSignatureTag<R(A...)>;
    static inline DispatchCache cache;
};
template <auto Fn, typename R, typename C, typename... A>
struct VirtualOf<Fn, R (C::*)(A...) const> : VirtualOf<Fn, R (C::*)(A...)>
{
};
} // namespace detail

// Calls the override of self's class of the virtual method whose base body
// is Fn; NullReferenceException on null, as a virtual call on null raises.
template <auto Fn, typename S, typename... Args> decltype(auto) CallVirtual(S* self, Args&&... args)
{
    using V = detail::VirtualOf<Fn>;
    typename V::Self* target = self;
    if (target == nullptr) [[unlikely]]
        RaiseNullReference();
    const Method* base = V::Base();
    // The class that declares the body runs it: no lookup.
    if (target->klass == base->klass)
        return V::Run(target, std::forward<Args>(args)...);
    const detail::DispatchEntry* e = V::cache.Find(target->klass, base, false, V::kSignature);
    if (e->method != nullptr)
        return V::Dispatch(e, target, std::forward<Args>(args)...);
    return V::Run(target, std::forward<Args>(args)...);
}
template <auto Fn, typename S, typename... Args> decltype(auto) CallVirtual(const Ref<S>& self, Args&&... args)
{
    return CallVirtual<Fn>(self.Get(), std::forward<Args>(args)...);
}

// One method of a managed interface whose C++ type is I.
template <typename I, InternalCallName Name, typename Sig> struct InterfaceMethod;

template <typename I, InternalCallName Name, typename R, typename... A> struct InterfaceMethod<I, Name, R(A...)>
{
    static constexpr const char* kName = Name.text;

    static TypeRef Return() { return TypeRefOf<R>(); }
    static std::vector<TypeRef> Params() { return {TypeRefOf<A>()...}; }

    // The implementation of target's class; NullReferenceException on null
    // and when the class implements nothing of that name.
    static R Call(Object* target, A... args)
    {
        if (target == nullptr) [[unlikely]]
            RaiseNullReference();
        const detail::DispatchEntry* e = cache.Find(target->klass, Declared(), true, &detail::kSignatureTag<R(A...)>);
        if (e->method == nullptr) [[unlikely]]
            RaiseNullReference();
        return detail::RunImplementation<R, A...>(e, target, std::forward<A>(args)...);
    }
    template <typename T> static R Call(const Ref<T>& target, A... args)
    {
        return Call(static_cast<Object*>(target.Get()), std::forward<A>(args)...);
    }

    static const Method* Declared()
    {
        static const Method* const declared = detail::InterfaceDeclaredMethod(ClassOf<I>(), Name.text, Params());
        return declared;
    }
    static inline detail::DispatchCache cache;
};
} // namespace ambrel
