#pragma once
// Writing managed classes: one registration block per class names the class,
// its base, interfaces, attributes, fields and methods. Include this only in
// the .cpp files that define managed classes (docs/managed-code.md).
#include <atomic>
#include <coroutine>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/Ref.h"
#include "core/utility/InternalCallAbi.h"

namespace ambrel
{
// A type named by its managed name; resolved when the registry is built.
// "!0" names the first type parameter of a generic definition.
struct TypeRef
{
    const char* nameSpace = "";
    const char* name = "";
    uint8_t rank = 0;
    bool byRef = false;
};

// The managed name of a C++ type; specialise with AMBREL_MANAGED_NAME.
template <typename T>
struct ManagedName;

class Iterator;

#define AMBREL_MANAGED_NAME(CppType, Namespace, Name)      \
    template <>                                            \
    struct ambrel::ManagedName<CppType>                    \
    {                                                      \
        static constexpr const char* nameSpace = Namespace; \
        static constexpr const char* name = Name;          \
    };

namespace detail
{
template <typename T>
struct IsArrayOf : std::false_type
{
};
template <typename E>
struct IsArrayOf<ArrayOf<E>> : std::true_type
{
    using Element = E;
};
}

template <typename T>
TypeRef TypeRefOf()
{
    if constexpr (std::is_lvalue_reference_v<T>)
    {
        TypeRef r = TypeRefOf<std::remove_cvref_t<T>>();
        r.byRef = true;
        return r;
    }
    else if constexpr (IsRef<std::remove_cv_t<T>>::value)
        return TypeRefOf<typename std::remove_cv_t<T>::element_type*>();
    else if constexpr (std::is_pointer_v<T>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (detail::IsArrayOf<P>::value)
        {
            TypeRef r = TypeRefOf<typename detail::IsArrayOf<P>::Element>();
            r.rank++;
            return r;
        }
        else if constexpr (std::is_base_of_v<Object, P>)
            return TypeRef{ManagedName<P>::nameSpace, ManagedName<P>::name};
        else
            return TypeRef{"System", "IntPtr"};
    }
    else
        return TypeRef{ManagedName<std::remove_cv_t<T>>::nameSpace, ManagedName<std::remove_cv_t<T>>::name};
}

// ---- C++20 coroutines as managed iterator methods ------------------------
// An iterator method returns Iterator and co_yields managed objects (or
// nullptr); the caller receives a System.Collections.IEnumerator.
class Iterator
{
public:
    struct promise_type
    {
        Object* current = nullptr;
        std::exception_ptr error;

        Iterator get_return_object() { return Iterator(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Object* value) noexcept
        {
            current = value;
            return {};
        }
        void return_void() noexcept { current = nullptr; }
        void unhandled_exception() noexcept { error = std::current_exception(); }
        // Frames live on the collected heap so the collector sees the
        // references they hold.
        static void* operator new(size_t size);
        static void operator delete(void* frame) noexcept;
    };

    explicit Iterator(std::coroutine_handle<promise_type> handle) : m_Handle(handle) {}
    Iterator(Iterator&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator()
    {
        if (m_Handle)
            m_Handle.destroy();
    }
    // Hands the frame to a new managed enumerator.
    Object* ToEnumerator();

private:
    std::coroutine_handle<promise_type> m_Handle;
};

namespace detail
{
template <typename A>
decltype(auto) Arg(void* p)
{
    if constexpr (std::is_lvalue_reference_v<A>)
        return *static_cast<std::remove_reference_t<A>*>(p);
    else if constexpr (std::is_pointer_v<A> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<A>>>)
        return static_cast<A>(p);
    else if constexpr (IsRef<std::remove_cv_t<A>>::value)
        return std::remove_cv_t<A>(static_cast<typename std::remove_cv_t<A>::element_type*>(p));
    else
        return *static_cast<std::remove_cv_t<A>*>(p);
}

template <typename R>
Object* Result(const Method* method, R&& value)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_pointer_t<V>>)
        return value;
    else if constexpr (IsRef<V>::value)
        return value.Get();
    else if constexpr (std::is_same_v<V, Iterator>)
        return value.ToEnumerator();
    else
    {
        V copy = value;
        return Box(method->returnType->klass, &copy);
    }
}

// The address that names a C++ signature R(A...) of a method body.
template <typename Signature>
inline constexpr char kSignatureTag = 0;

template <auto Fn, typename Sig = decltype(Fn)>
struct InvokerFor;

template <auto Fn, typename R, typename... A>
struct InvokerFor<Fn, R (*)(A...)>
{
    static constexpr bool kInstance = false;
    static constexpr const void* kSignature = nullptr;
    static TypeRef Return() { return TypeRefOf<R>(); }
    static std::vector<TypeRef> Params() { return {TypeRefOf<A>()...}; }
    static Object* Call(const Method* m, void*, [[maybe_unused]] void** args)
    {
        return CallWith(m, args, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static Object* CallWith([[maybe_unused]] const Method* m, [[maybe_unused]] void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Fn(Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(Arg<A>(args[I])...));
    }
};

template <auto Fn, typename R, typename C, typename... A>
struct InvokerFor<Fn, R (C::*)(A...)>
{
    static constexpr bool kInstance = true;
    static constexpr const void* kSignature = &kSignatureTag<R(A...)>;
    static R Direct(void* self, A... args) { return (static_cast<C*>(self)->*Fn)(std::forward<A>(args)...); }
    static TypeRef Return() { return TypeRefOf<R>(); }
    static std::vector<TypeRef> Params() { return {TypeRefOf<A>()...}; }
    static Object* Call(const Method* m, void* target, [[maybe_unused]] void** args)
    {
        return CallWith(m, static_cast<C*>(target), args, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static Object* CallWith([[maybe_unused]] const Method* m, C* self, [[maybe_unused]] void** args,
                            std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            (self->*Fn)(Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, (self->*Fn)(Arg<A>(args[I])...));
    }
};

template <auto Fn, typename R, typename C, typename... A>
struct InvokerFor<Fn, R (C::*)(A...) const> : InvokerFor<Fn, R (C::*)(A...)>
{
};

// A free function whose first parameter is the managed `this`.
template <auto Fn, typename Sig = decltype(Fn)>
struct SelfInvokerFor;

template <auto Fn, typename R, typename S, typename... A>
struct SelfInvokerFor<Fn, R (*)(S*, A...)>
{
    static constexpr const void* kSignature = &kSignatureTag<R(A...)>;
    static R Direct(void* self, A... args) { return Fn(static_cast<S*>(self), std::forward<A>(args)...); }
    static TypeRef Return() { return TypeRefOf<R>(); }
    static std::vector<TypeRef> Params() { return {TypeRefOf<A>()...}; }
    static Object* Call(const Method* m, void* target, [[maybe_unused]] void** args)
    {
        return CallWith(m, static_cast<S*>(target), args, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static Object* CallWith([[maybe_unused]] const Method* m, S* self, [[maybe_unused]] void** args,
                            std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            Fn(self, Arg<A>(args[I])...);
            return nullptr;
        }
        else
            return Result<R>(m, Fn(self, Arg<A>(args[I])...));
    }
};

// Byte offset of a data member, read from the member pointer.
template <typename C, typename F>
int32_t MemberOffset(F C::*member)
{
    alignas(C) static unsigned char storage[sizeof(C)];
    C* probe = reinterpret_cast<C*>(storage);
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(&(probe->*member)) - storage);
}
}

// An attribute a class, field or method carries, with the text arguments of
// its constructor ("Obsolete" with its message).
struct AttributeRef
{
    TypeRef type;
    std::vector<std::string> arguments = {};
};

struct FieldDef
{
    const char* name;
    TypeRef type;
    int32_t offset;
    uint16_t flags;
    void* staticAddress;
    std::vector<AttributeRef> attributes;
    // For a field of a generic instance: the arguments of `type`'s definition.
    std::vector<TypeRef> genericArguments = {};
};

struct MethodDef
{
    const char* name;
    uint16_t flags;
    bool genericDefinition;
    TypeRef returnType;
    std::vector<TypeRef> params;
    Invoker invoker;
    std::vector<AttributeRef> attributes;
    // The invoker's C++ function for direct dispatch (Method::body).
    void (*body)() = nullptr;
    const void* bodySignature = nullptr;
};

enum class ClassKind : uint8_t
{
    kClass,
    kValueType,
    kEnum,
    kInterface,
};

struct ClassDef
{
    const char* assembly;
    const char* nameSpace;
    const char* name;
    ClassKind kind;
    bool hasParent;
    TypeRef parent;
    std::vector<TypeRef> parentArguments; // the parent is an instance of a generic definition
    bool nested;
    TypeRef declaringType;
    TypeRef enumUnderlying;
    uint32_t flags;
    int32_t instanceSize; // header included
    int genericArity;
    std::vector<TypeRef> interfaces;
    std::vector<AttributeRef> attributes;
    std::vector<FieldDef> fields;
    std::vector<MethodDef> methods;
    void (*finalizer)(Object*);
};

class ClassBuilder
{
public:
    explicit ClassBuilder(ClassDef& def) : m_Def(&def) {}

    ClassBuilder& Parent(const char* nameSpace, const char* name);
    // The parent is a generic instance ("PersistentEvent`1" of {Single});
    // in a generic definition the arguments may name its own "!0".
    ClassBuilder& Parent(const char* nameSpace, const char* name, std::initializer_list<TypeRef> arguments);
    ClassBuilder& NestedIn(const char* nameSpace, const char* name);
    ClassBuilder& Implements(const char* nameSpace, const char* name);
    ClassBuilder& Attribute(const char* nameSpace, const char* name, std::initializer_list<const char*> arguments = {});
    ClassBuilder& Flags(uint32_t flags);
    ClassBuilder& Abstract();
    ClassBuilder& Finalizer(void (*finalizer)(Object*));

    template <typename C, typename F>
    ClassBuilder& Field(const char* name, F C::*member, uint16_t flags = kFieldPublic)
    {
        const int32_t base = m_Def->kind == ClassKind::kClass ? 0 : static_cast<int32_t>(sizeof(Object));
        return AddField(FieldDef{name, TypeRefOf<F>(), base + detail::MemberOffset(member), flags, nullptr, {}});
    }
    // A static field lives in ordinary C++ storage; references in globals are
    // seen by the collector.
    template <typename T>
    ClassBuilder& StaticField(const char* name, T* address, uint16_t flags = kFieldPublic | kFieldStatic)
    {
        return AddField(FieldDef{name, TypeRefOf<T>(), -1, static_cast<uint16_t>(flags | kFieldStatic), address, {}});
    }
    ClassBuilder& FieldOfType(const char* name, TypeRef type, int32_t offset, uint16_t flags = kFieldPublic);
    // A field of a generic instance ("List`1" of the arguments).
    ClassBuilder& FieldOfGenericType(const char* name, TypeRef definition, std::initializer_list<TypeRef> arguments,
                                     int32_t offset, uint16_t flags = kFieldPublic);
    ClassBuilder& FieldAttribute(const char* nameSpace, const char* name,
                                 std::initializer_list<const char*> arguments = {});

    // A member function is an instance method, a free or static function a
    // static one. The same function added again under the same name and
    // signature (a message registered by its member and by a line) stays one
    // method, moved to the end with the later flags.
    template <auto Fn>
    ClassBuilder& Method(const char* name, uint16_t flags = kMethodPublic)
    {
        using I = detail::InvokerFor<Fn>;
        if (!I::kInstance)
            flags |= kMethodStatic;
        void (*body)() = nullptr;
        if constexpr (I::kInstance)
            body = reinterpret_cast<void (*)()>(&I::Direct);
        return AddMethod(MethodDef{name, flags, false, I::Return(), I::Params(), &I::Call, {}, body, I::kSignature});
    }
    // An instance method written as a free function taking `this` first.
    template <auto Fn>
    ClassBuilder& InstanceMethod(const char* name, uint16_t flags = kMethodPublic)
    {
        using I = detail::SelfInvokerFor<Fn>;
        return AddMethod(MethodDef{name, static_cast<uint16_t>(flags & ~kMethodStatic), false, I::Return(), I::Params(),
                                   &I::Call, {}, reinterpret_cast<void (*)()>(&I::Direct), I::kSignature});
    }
    // A method without a body: interface and abstract methods.
    ClassBuilder& AbstractMethod(const char* name, TypeRef returnType, std::initializer_list<TypeRef> params,
                                 uint16_t flags = kMethodPublic | kMethodVirtual | kMethodAbstract);
    // An interface method declared by its C++ type (InterfaceMethod, Virtual.h).
    template <typename M>
    ClassBuilder& Abstract(uint16_t flags = kMethodPublic | kMethodVirtual | kMethodAbstract)
    {
        return AddMethod(MethodDef{M::kName, flags, false, M::Return(), M::Params(), nullptr, {}});
    }
    // A method whose signature is given by name (members of generic
    // definitions taking "!0") and whose invoker reads the argument pointers
    // itself.
    ClassBuilder& RawMethod(const char* name, TypeRef returnType, std::initializer_list<TypeRef> params,
                            Invoker invoker, uint16_t flags = kMethodPublic);
    ClassBuilder& RawMethodOf(const char* name, TypeRef returnType, std::vector<TypeRef> params, Invoker invoker,
                              uint16_t flags = kMethodPublic);
    // An open generic method: listed, never found by the lookups.
    ClassBuilder& GenericMethodDefinition(const char* name, TypeRef returnType, std::initializer_list<TypeRef> params);
    // Marks the last method as overridable (or as overriding its base's).
    ClassBuilder& Virtual();
    // On the last method added; the arguments are the constructor's texts.
    ClassBuilder& MethodAttribute(const char* nameSpace, const char* name,
                                  std::initializer_list<const char*> arguments = {});

private:
    ClassBuilder& AddField(FieldDef&& field);
    ClassBuilder& AddMethod(MethodDef&& method);
    ClassDef* m_Def;
};

ClassBuilder DefineClass(const char* assembly, const char* nameSpace, const char* name, int32_t instanceSize);
ClassBuilder DefineValueTypeOfSize(const char* assembly, const char* nameSpace, const char* name, int32_t size);
ClassBuilder DefineInterface(const char* assembly, const char* nameSpace, const char* name);
ClassBuilder DefineEnumOf(const char* assembly, const char* nameSpace, const char* name, TypeRef underlying);
// A generic definition ("List`1"); fields may name "!0".
ClassBuilder DefineGeneric(const char* assembly, const char* nameSpace, const char* name, int arity,
                           int32_t instanceSize);

// The members a class registers without a line of its own: DefineClass<T>
// calls AmbrelImplicitMembers(builder, (T*)nullptr), so the namespace of T or
// of one of its bases may add an overload for its classes (the engine API
// registers a script's messages this way). This one adds nothing.
template <typename Builder>
void AmbrelImplicitMembers(Builder&, const volatile void*)
{
}

template <typename T>
ClassBuilder DefineClass(const char* assembly, const char* nameSpace, const char* name)
{
    static_assert(std::is_base_of_v<Object, T>, "a managed class derives from ambrel::Object");
    ClassBuilder builder = DefineClass(assembly, nameSpace, name, static_cast<int32_t>(sizeof(T)));
    AmbrelImplicitMembers(builder, static_cast<T*>(nullptr));
    return builder;
}
template <typename T>
ClassBuilder DefineValueType(const char* assembly, const char* nameSpace, const char* name)
{
    static_assert(std::is_trivially_copyable_v<T>, "a managed value type is plain data");
    return DefineValueTypeOfSize(assembly, nameSpace, name, static_cast<int32_t>(sizeof(T)));
}
template <typename U>
ClassBuilder DefineEnum(const char* assembly, const char* nameSpace, const char* name)
{
    return DefineEnumOf(assembly, nameSpace, name, TypeRefOf<U>());
}

// Adds a function that defines classes; the functions run, in the order
// added, when the registry is first asked (GetRegistry). Adding the same
// function again does nothing; adding one once the registry is built stops
// the process, since its classes could never be found. The class library
// adds its own (RegisterClassLibrary); each assembly of the build lists its
// blocks in one registration function of its folder, which the engine's
// registration calls before anything asks.
void AddRegistrationFunction(void (*registerFunction)());

// The class library's blocks (System.*), in their fixed order. The registry
// adds them itself when nothing did before it is built.
void RegisterClassLibrary();

// Adds one registration function at static initialisation: for the blocks of
// a program's own files (tests, benchmarks, fuzz targets), which the linker
// always keeps. Blocks of the engine library use AMBREL_CLASSES instead.
class Registrar
{
public:
    explicit Registrar(void (*registerFunction)());
};

// The full name of an internal call as a template argument, so that every
// caller naming the same call shares one slot.
template <size_t N>
struct InternalCallName
{
    char text[N];
    constexpr InternalCallName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

// One cache cell per internal-call name (not per call site), zero until the
// first call. Two threads filling it at once both store the same pointer, so
// a relaxed atomic is enough and the race stays defined.
template <InternalCallName Name>
struct InternalCallSlot
{
    static inline std::atomic<void*> cell{nullptr};

    static void* Get()
    {
        void* function = cell.load(std::memory_order_relaxed);
        if (function == nullptr) [[unlikely]]
        {
            function = ResolveInternalCall(Name.text);
            cell.store(function, std::memory_order_relaxed);
        }
        return function;
    }
};

// Calls an internal call from managed code: the name (with its argument
// list) is resolved once per name; an unregistered name is fatal. The call
// goes through the registered thunk, which calls the native function through
// its own type; a declaration that differs from the native one is fatal.
//   AMBREL_ICALL("VeltoEngine.Light::get_intensity()", float (*)(Object*))(self)
#define AMBREL_ICALL(fullName, ...)                                                        \
    (::icall::Caller<__VA_ARGS__>{static_cast<const ::icall::Target*>(                    \
        ::ambrel::InternalCallSlot<::ambrel::InternalCallName(fullName)>::Get())})

#define AMBREL_REGISTER_CONCAT2(a, b) a##b
#define AMBREL_REGISTER_CONCAT(a, b) AMBREL_REGISTER_CONCAT2(a, b)
// A program's own block, registered before main.
#define AMBREL_REGISTER(Id)                                                            \
    static void AMBREL_REGISTER_CONCAT(AmbrelRegister_, Id)();                         \
    static const ::ambrel::Registrar AMBREL_REGISTER_CONCAT(gAmbrelRegistrar_, Id)(    \
        &AMBREL_REGISTER_CONCAT(AmbrelRegister_, Id));                                 \
    static void AMBREL_REGISTER_CONCAT(AmbrelRegister_, Id)()
// A block of the engine library: a plain function, listed by its assembly's
// registration function through AMBREL_CLASSES_FUNCTION(Id).
#define AMBREL_CLASSES_FUNCTION(Id) AMBREL_REGISTER_CONCAT(AmbrelClasses_, Id)
#define AMBREL_CLASSES(Id)                   \
    void AMBREL_CLASSES_FUNCTION(Id)();      \
    void AMBREL_CLASSES_FUNCTION(Id)()
}

// Class-library names of the C++ types managed code is written with.
AMBREL_MANAGED_NAME(void, "System", "Void")
AMBREL_MANAGED_NAME(bool, "System", "Boolean")
AMBREL_MANAGED_NAME(char16_t, "System", "Char")
AMBREL_MANAGED_NAME(int8_t, "System", "SByte")
AMBREL_MANAGED_NAME(uint8_t, "System", "Byte")
AMBREL_MANAGED_NAME(int16_t, "System", "Int16")
AMBREL_MANAGED_NAME(uint16_t, "System", "UInt16")
AMBREL_MANAGED_NAME(int32_t, "System", "Int32")
AMBREL_MANAGED_NAME(uint32_t, "System", "UInt32")
AMBREL_MANAGED_NAME(int64_t, "System", "Int64")
AMBREL_MANAGED_NAME(uint64_t, "System", "UInt64")
AMBREL_MANAGED_NAME(float, "System", "Single")
AMBREL_MANAGED_NAME(double, "System", "Double")
AMBREL_MANAGED_NAME(ambrel::Object, "System", "Object")
AMBREL_MANAGED_NAME(ambrel::String, "System", "String")
AMBREL_MANAGED_NAME(ambrel::Array, "System", "Array")
// List`1 in signatures (its instance is named by the field or call).
AMBREL_MANAGED_NAME(ambrel::List, "System.Collections.Generic", "List`1")
AMBREL_MANAGED_NAME(ambrel::Exception, "System", "Exception")
AMBREL_MANAGED_NAME(ambrel::Delegate, "System", "MulticastDelegate")
AMBREL_MANAGED_NAME(ambrel::SystemType, "System", "Type")
AMBREL_MANAGED_NAME(ambrel::Iterator, "System.Collections", "IEnumerator")
