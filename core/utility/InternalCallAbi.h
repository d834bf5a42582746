#pragma once
// The one function type an internal call crosses between managed code and
// its native function. The two sides name their arguments with their own
// types (a managed class pointer against an opaque object handle, a managed
// Vector3 against the engine's), so neither may call the other's function
// through its own pointer type. Each side maps its types to the same plain
// forms instead: every pointer, reference and string handle is a void*,
// integers and enumerations are 32 or 64 bits, other values travel as their
// bytes. The registry keeps, beside the native function, a thunk of that plain
// type which calls the function through its own type; managed code calls the
// thunk through the plain type built from its own declaration.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace icall
{
template <size_t Size, size_t Align> struct alignas(Align) Bytes
{
    unsigned char data[Size];
};

// Abi<T>::Type is the plain form; To and From convert a value to and from it.
// A wrapper type of the engine's specializes Abi next to its definition.
template <class T, class Enable = void> struct Abi
{
    static_assert(std::is_trivially_copyable_v<T>, "an internal call passes values by their bytes");
    using Type = Bytes<sizeof(T), alignof(T)>;
    static Type To(const T& value) { return std::bit_cast<Type>(value); }
    static T From(const Type& value) { return std::bit_cast<T>(value); }
};

template <> struct Abi<void>
{
    using Type = void;
};

template <class T> struct Abi<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
{
    using Type =
        std::conditional_t<std::is_floating_point_v<T>, T, std::conditional_t<(sizeof(T) > 4), int64_t, int32_t>>;
    static Type To(T value) { return static_cast<Type>(value); }
    static T From(Type value) { return static_cast<T>(value); }
};

template <class T> struct Abi<T*>
{
    using Type = void*;
    static Type To(T* value) { return const_cast<void*>(static_cast<const volatile void*>(value)); }
    static T* From(Type value) { return static_cast<T*>(value); }
};

template <class T> struct Abi<T&>
{
    using Type = void*;
    static Type To(T& value) { return const_cast<void*>(static_cast<const volatile void*>(&value)); }
    static T& From(Type value) { return *static_cast<T*>(value); }
};

template <class T> using AbiType = typename Abi<T>::Type;

// The plain function type of a call R(A...): the native function comes first.
template <class R, class... A> using Thunk = AbiType<R> (*)(const void* function, AbiType<A>...);

// What a name resolves to: the native function, the thunk that calls it
// through its own type, and that thunk's type for the callers' check.
struct Target
{
    const void* function;
    const void* thunk;
    const std::type_info* signature;
};

template <class R, class... A> AbiType<R> Call(const void* function, AbiType<A>... args)
{
    auto* native = reinterpret_cast<R (*)(A...)>(const_cast<void*>(function));
    if constexpr (std::is_void_v<R>)
        native(Abi<A>::From(args)...);
    else
        return Abi<R>::To(native(Abi<A>::From(args)...));
}

template <class Function> struct Native;

template <class R, class... A> struct Native<R (*)(A...)>
{
    static Target Make(R (*function)(A...))
    {
        return Target{reinterpret_cast<const void*>(function), reinterpret_cast<const void*>(&Call<R, A...>),
                      &typeid(Thunk<R, A...>)};
    }
};

template <class R, class... A> struct Native<R (*)(A...) noexcept> : Native<R (*)(A...)>
{
    static Target Make(R (*function)(A...) noexcept) { return Native<R (*)(A...)>::Make(function); }
};

// The record of a native function, for the registry.
template <class Function> Target MakeTarget(Function* function)
{
    return Native<Function*>::Make(function);
}

// Stops the process: the caller's declaration and the native function differ.
[[noreturn]] void SignatureMismatch(const Target& target, const std::type_info& expected);

// Calls a resolved target as the caller declares it, R(A...).
template <class Function> struct Caller;

template <class R, class... A> struct Caller<R (*)(A...)>
{
    const Target* target;

    R operator()(A... args) const
    {
        using Plain = Thunk<R, A...>;
        if (target->signature != &typeid(Plain) && *target->signature != typeid(Plain)) [[unlikely]]
            SignatureMismatch(*target, typeid(Plain));
        auto* thunk = reinterpret_cast<Plain>(const_cast<void*>(target->thunk));
        if constexpr (std::is_void_v<R>)
            thunk(target->function, Abi<A>::To(static_cast<A>(args))...);
        else
            return Abi<R>::From(thunk(target->function, Abi<A>::To(static_cast<A>(args))...));
    }
};
} // namespace icall
