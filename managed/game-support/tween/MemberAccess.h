#pragma once
// Public properties of any managed object, found by name: the named tween
// entries animate a member this way. SetterFor gives a delegate bound to the
// target that writes the property (its set_ method), GetterFor one that reads
// it (its get_ method); a virtual accessor is bound to the target's override.
// A property the target's type does not have publicly, one of another type
// than T, or one without the accessor asked for gives null, with a plain log
// entry that ends with the member's name. A null target raises
// NullReferenceException.
//
// The delegates are Tween.MemberSetter`1 (void Invoke(T)) and
// Tween.MemberGetter`1 (T Invoke()). SetMember and GetMember call them as
// managed code would; an accessor whose C++ body was registered with
// Dispatch::Add<&Class::set_x>() is called directly, without the invoker (a
// getter through the invoker boxes its result).
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenDispatch.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
struct MemberSetter : ambrel::Delegate
{
};
struct MemberGetter : ambrel::Delegate
{
};

namespace MemberAccess
{
constexpr const char* kNoPropertyMessage = "A tween found no public property of this name on its target: ";
// Followed by the type the tween animates, ": " and the name.
constexpr const char* kWrongTypeMessage = "A tween cannot animate a property of another type than ";
constexpr const char* kReadOnlyMessage = "A tween cannot write the read-only property: ";
constexpr const char* kWriteOnlyMessage = "A tween cannot read the write-only property: ";

MemberSetter* SetterFor(ambrel::Object* target, ambrel::String* name, ambrel::Class* valueClass);
MemberGetter* GetterFor(ambrel::Object* target, ambrel::String* name, ambrel::Class* valueClass);

// The registered C++ body of the delegate's method for the signature tag,
// or null (a combined delegate has none). Remembers the last methods seen.
void* BodyFor(const ambrel::Delegate* d, const void* signature);
// Calls the delegate through the runtime; its exception is raised again.
ambrel::Object* InvokeOrRaise(ambrel::Delegate* d, void** args);
} // namespace MemberAccess

template <typename T> MemberSetter* SetterFor(ambrel::Object* target, ambrel::String* name)
{
    return MemberAccess::SetterFor(target, name, VeltoEngine::ManagedClassOf<T>());
}

template <typename T> MemberGetter* GetterFor(ambrel::Object* target, ambrel::String* name)
{
    return MemberAccess::GetterFor(target, name, VeltoEngine::ManagedClassOf<T>());
}

// A null delegate raises NullReferenceException.
template <typename T> void SetMember(MemberSetter* setter, T value)
{
    if (setter == nullptr)
        VeltoEngine::RaiseNullReference();
    using Body = void (*)(ambrel::Object*, T);
    if (void* body = MemberAccess::BodyFor(setter, &Dispatch::SignatureTag<void, T>::tag))
        return reinterpret_cast<Body>(body)(setter->target, value);
    void* args[1] = {&value};
    MemberAccess::InvokeOrRaise(setter, args);
}

template <typename T> T GetMember(MemberGetter* getter)
{
    if (getter == nullptr)
        VeltoEngine::RaiseNullReference();
    using Body = T (*)(ambrel::Object*);
    if (void* body = MemberAccess::BodyFor(getter, &Dispatch::SignatureTag<T>::tag))
        return reinterpret_cast<Body>(body)(getter->target);
    ambrel::Object* result = MemberAccess::InvokeOrRaise(getter, nullptr);
    return result != nullptr ? *static_cast<T*>(ambrel::Unbox(result)) : T{};
}
} // namespace Tween
