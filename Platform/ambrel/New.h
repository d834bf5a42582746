#pragma once
// Typed allocation for managed code written in C++: the managed class of a
// C++ managed type, found by its managed name, and `new T(args...)`.
#include <type_traits>
#include <utility>

#include "Platform/ambrel/ClassBuilder.h"

namespace ambrel
{
// The class registered under T's managed name (AMBREL_MANAGED_NAME), found
// once per type.
template <typename T>
Class* ClassOf()
{
    static Class* const klass = FindClassInAnyImage(ManagedName<T>::nameSpace, ManagedName<T>::name);
    return klass;
}

// `new T(args...)`: a zeroed instance of T's class on the collected heap
// (class pointer in the header), then its constructor, the C++ `Ctor`
// overload taking the arguments. A type without a `Ctor()` of its own or of
// a base takes no arguments and runs nothing more. Null, with no constructor
// run, when the class cannot be made (as NewObject). A managed exception
// thrown by the constructor leaves New.
template <typename T, typename... A>
T* New(A&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "New makes instances of managed classes; value types are plain");
    T* object = static_cast<T*>(NewObject(ClassOf<T>()));
    if constexpr (sizeof...(A) > 0 || requires(T& t) { t.Ctor(); })
    {
        if (object != nullptr)
            object->Ctor(std::forward<A>(args)...);
    }
    return object;
}

// The same with a constructor of another C++ name, for classes whose
// overloads are named apart: New<GameObject, &GameObject::CtorWithName>(name).
template <typename T, auto Constructor, typename... A>
T* New(A&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "New makes instances of managed classes; value types are plain");
    static_assert(std::is_member_function_pointer_v<decltype(Constructor)>, "the constructor is a member function");
    T* object = static_cast<T*>(NewObject(ClassOf<T>()));
    if (object != nullptr)
        (object->*Constructor)(std::forward<A>(args)...);
    return object;
}
} // namespace ambrel
