#pragma once
// A managed reference as scripts see one: one pointer wide, zero when the
// runtime zeroes an object, and read by the collector as the pointer it is.
// What a script writes with a reference follows the operators its class
// defines, as the language does:
//   if (r)        T::op_Implicit(r) when T has one (an engine object: it
//                 exists and its native object lives), else r != null;
//   r == s        T::op_Equality(r, s) when T has one (two destroyed engine
//                 objects, or one and null, are equal), else the addresses;
//   r->member     raises NullReferenceException on null, where the runtime
//                 would (a destroyed engine object's managed members stay
//                 reachable; its engine calls raise on their own).
// Ref<T> converts to T* for the calls that take one; `Get()` is the pointer
// without the check.
#include <concepts>
#include <cstddef>
#include <type_traits>

namespace ambrel
{
[[noreturn]] void RaiseNullReference();

template <typename T> class Ref
{
public:
    using element_type = T;

    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    constexpr Ref(T* pointer) : m_Pointer(pointer) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*>
    constexpr Ref(const Ref<U>& other) : m_Pointer(other.Get()) {}

    constexpr T* Get() const { return m_Pointer; }
    constexpr operator T*() const { return m_Pointer; }

    T* operator->() const
    {
        if (m_Pointer == nullptr) [[unlikely]]
            RaiseNullReference();
        return m_Pointer;
    }
    T& operator*() const { return *operator->(); }

    // The object when its class's truth test passes, NullReferenceException
    // otherwise (a destroyed engine object too): for managed work that must
    // not run on a destroyed object, which `->` alone would let through.
    T& Alive() const
    {
        if (!IsTrue(m_Pointer)) [[unlikely]]
            RaiseNullReference();
        return *m_Pointer;
    }

    explicit operator bool() const { return IsTrue(m_Pointer); }
    bool operator!() const { return !IsTrue(m_Pointer); }

    friend bool operator==(const Ref& a, const Ref& b) { return AreEqual(a.m_Pointer, b.m_Pointer); }
    friend bool operator==(const Ref& a, T* b) { return AreEqual(a.m_Pointer, b); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !IsTrue(a.m_Pointer); }

private:
    static bool IsTrue(T* p)
    {
        static_assert(sizeof(T) > 0, "the rule of a reference is its class's: the class must be complete here");
        if constexpr (requires {
                          {
                              T::op_Implicit(p)
                              } -> std::same_as<bool>;
                      })
            return T::op_Implicit(p);
        else
            return p != nullptr;
    }
    static bool AreEqual(T* a, T* b)
    {
        static_assert(sizeof(T) > 0, "the rule of a reference is its class's: the class must be complete here");
        if constexpr (requires {
                          {
                              T::op_Equality(a, b)
                              } -> std::same_as<bool>;
                      })
            return T::op_Equality(a, b);
        else
            return a == b;
    }

    T* m_Pointer = nullptr;
};

template <typename T> struct IsRef : std::false_type
{
};
template <typename T> struct IsRef<Ref<T>> : std::true_type
{
};

// The liveness test of a plain pointer, for code that holds one: the rule a
// Ref<T> of its class applies.
template <typename T>
bool IsAlive(T* p)
{
    return static_cast<bool>(Ref<T>(p));
}
template <typename T>
bool IsAlive(const Ref<T>& r)
{
    return static_cast<bool>(r);
}
// Ref<T>::Alive of a plain pointer or a reference.
template <typename T>
T& RequireAlive(T* p)
{
    return Ref<T>(p).Alive();
}
template <typename T>
T& RequireAlive(const Ref<T>& r)
{
    return r.Alive();
}
} // namespace ambrel
