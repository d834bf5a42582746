#pragma once
// The C++ bodies of accessors a tween may call through a delegate
// (MemberAccess): a class adds them in its registration block
// (Dispatch::Add<&Class::set_x>()), and a delegate bound to that accessor is
// called directly, without the invoker's argument array or the boxing of
// its result. A body is only handed out for the signature it was added with.
#include "Platform/ambrel/ClassBuilder.h"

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
} // namespace Tween::Dispatch
