#pragma once
// Calls of the tween engine's overridable operations from C++. Managed
// objects have no C++ virtual functions: an operation is found on the
// object's class (the override of the base's method), and when that
// override has a C++ body registered here it is called directly, without
// the invoker's argument array or the boxing of its result. A class adds
// its bodies in its registration block (Dispatch::Add<&Class::Method>());
// an override without one still runs, through the invoker.
//
// Each call site keeps the last few classes it saw with what they resolved
// to, so the per-frame calls of a homogeneous tween list cost one compare.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Objects.h"

#include <type_traits>

namespace Tween::Dispatch
{
// One tag per C++ signature: a body is only handed to a call site that
// calls it with the same argument and result types.
template <typename R, typename... A> struct SignatureTag
{
    static constexpr char tag = 0;
};

void AddBody(ambrel::Invoker invoker, const void* signature, void* body);
// Null when the invoker has no body of that signature.
void* FindBody(ambrel::Invoker invoker, const void* signature);
// The method of that name and parameter count declared by klass itself.
using ambrel::DeclaredMethod;
// Runs a method through the invoker; its managed exception is raised again.
ambrel::Object* InvokeOrRaise(const ambrel::Method* method, void* self, void** args);

template <auto Fn, typename Sig = decltype(Fn)> struct BodyOf;
template <auto Fn, typename R, typename C, typename... A> struct BodyOf<Fn, R (C::*)(A...)>
{
    using Tag = SignatureTag<R, A...>;
    static R Call(ambrel::Object* self, A... args) { return (static_cast<C*>(self)->*Fn)(args...); }
};

// Registers the C++ body of a method registered with Method<Fn>.
template <auto Fn> void Add()
{
    using B = BodyOf<Fn>;
    AddBody(&ambrel::detail::InvokerFor<Fn>::Call, &B::Tag::tag, reinterpret_cast<void*>(&B::Call));
}

namespace detail
{
template <typename T> void* ArgumentPointer(T& value)
{
    using V = std::remove_cv_t<T>;
    if constexpr (std::is_pointer_v<V> && std::is_base_of_v<ambrel::Object, std::remove_pointer_t<V>>)
        return const_cast<std::remove_const_t<std::remove_pointer_t<V>>*>(value); // references go as themselves
    else
        return &value; // values by address
}

template <typename R> R FromResult(ambrel::Object* result)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R>)
        return static_cast<R>(result);
    else
        return result != nullptr ? *static_cast<R*>(ambrel::Unbox(result)) : R{};
}
} // namespace detail

// One overridable operation of a base class, named by its declaration there.
template <typename R, typename... A> class Virtual
{
public:
    Virtual(ambrel::Class* (*baseClass)(), const char* name) : m_BaseClass(baseClass), m_Name(name) {}

    R Call(ambrel::Object* self, A... args)
    {
        if (self == nullptr)
            VeltoEngine::RaiseNullReference();
        const Entry& e = Resolve(self->klass);
        if (e.body != nullptr)
            return e.body(self, args...);
        void* argv[sizeof...(A) + 1] = {detail::ArgumentPointer(args)...};
        return detail::FromResult<R>(InvokeOrRaise(e.method, self, argv));
    }

private:
    using Body = R (*)(ambrel::Object*, A...);
    struct Entry
    {
        const ambrel::Class* klass;
        const ambrel::Method* method;
        Body body;
    };
    static constexpr int kEntries = 4;

    const Entry& Resolve(const ambrel::Class* klass)
    {
        for (const Entry& e : m_Entries)
            if (e.klass == klass)
                return e;
        if (m_Base == nullptr)
            m_Base = DeclaredMethod(m_BaseClass(), m_Name, sizeof...(A));
        const ambrel::Method* method = ambrel::GetVirtualMethod(klass, m_Base);
        Entry& e = m_Entries[m_Next];
        m_Next = (m_Next + 1) % kEntries;
        e.klass = klass;
        e.method = method;
        e.body = reinterpret_cast<Body>(FindBody(method->invoker, &SignatureTag<R, A...>::tag));
        return e;
    }

    ambrel::Class* (*m_BaseClass)();
    const char* m_Name;
    const ambrel::Method* m_Base = nullptr;
    Entry m_Entries[kEntries] = {};
    int m_Next = 0;
};
} // namespace Tween::Dispatch
