#pragma once
// Ambrel: the managed runtime that hosts the engine's managed code. Managed
// classes are C++ types registered with the runtime (see ClassBuilder.h); the
// engine reaches them only through the queries and the invoker below.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

// offsetof on managed types: they derive from Object, so they are not
// standard-layout, yet g++ lays them out like C structs.
#define AMBREL_ASSERT_OFFSET(T, member, offset)                                           \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
        static_assert(offsetof(T, member) == (offset), #T "::" #member " offset");        \
    _Pragma("GCC diagnostic pop")

namespace ambrel
{
struct Class;
struct Method;
struct Field;
struct Image;
struct Type;

// Every managed object starts with this header.
struct Object
{
    Class* klass;
    void* monitor;
};
static_assert(sizeof(Object) == 16, "managed object header is 16 bytes");

// UTF-16 text; the characters follow the length at +20 and end with a 0 unit.
struct String : Object
{
    int32_t length;
    char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kCharsOffset); }
    const char16_t* Chars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kCharsOffset);
    }
    static constexpr size_t kCharsOffset = 20;
};
AMBREL_ASSERT_OFFSET(String, length, 16)

// One-dimensional array: class, monitor, bounds, length, then the elements.
struct Array : Object
{
    void* bounds;
    uintptr_t length;
    char* Data() { return reinterpret_cast<char*>(this) + kDataOffset; }
    template <typename T>
    T* As()
    {
        return reinterpret_cast<T*>(Data());
    }
    static constexpr size_t kDataOffset = 32;
};
static_assert(sizeof(Array) == 32, "array header is 32 bytes");

// A typed view of an array for signatures of managed methods (T[]).
template <typename T>
struct ArrayOf : Array
{
    T* begin() { return As<T>(); }
    T* end() { return As<T>() + length; }
    T& operator[](size_t i) { return As<T>()[i]; }
};

// System.Exception.
struct Exception : Object
{
    String* message;
    String* stackTrace;
    Exception* innerException;
    int32_t hresult; // the class's own code unless its constructor set another
};
AMBREL_ASSERT_OFFSET(Exception, message, 16)

// System.Delegate / System.MulticastDelegate: target, method and, for a
// combined delegate, the array of its single delegates in call order.
struct Delegate : Object
{
    Object* target;
    const Method* method;
    ArrayOf<Delegate*>* invocationList;
};

// System.Type: the reflection object of a class.
struct SystemType : Object
{
    Class* type;
};
AMBREL_ASSERT_OFFSET(Delegate, target, 16)
AMBREL_ASSERT_OFFSET(Delegate, method, 24)
AMBREL_ASSERT_OFFSET(Delegate, invocationList, 32)

// System.Collections.Generic.List`1: the item array, the count, the version.
struct List : Object
{
    Array* items;
    int32_t size;
    int32_t version;
};
AMBREL_ASSERT_OFFSET(List, items, 16)
AMBREL_ASSERT_OFFSET(List, size, 24)
AMBREL_ASSERT_OFFSET(List, version, 28)

// ECMA-335 element type codes.
enum ElementType : uint8_t
{
    kElementVoid = 0x01,
    kElementBoolean = 0x02,
    kElementChar = 0x03,
    kElementI1 = 0x04,
    kElementU1 = 0x05,
    kElementI2 = 0x06,
    kElementU2 = 0x07,
    kElementI4 = 0x08,
    kElementU4 = 0x09,
    kElementI8 = 0x0A,
    kElementU8 = 0x0B,
    kElementR4 = 0x0C,
    kElementR8 = 0x0D,
    kElementString = 0x0E,
    kElementPtr = 0x0F,
    kElementValueType = 0x11,
    kElementClass = 0x12,
    kElementVar = 0x13,
    kElementGenericInst = 0x15,
    kElementTypedByRef = 0x16,
    kElementI = 0x18,
    kElementU = 0x19,
    kElementFnPtr = 0x1B,
    kElementObject = 0x1C,
    kElementSzArray = 0x1D,
};

enum TypeAttributes : uint32_t
{
    kTypePublic = 0x1,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSerializable = 0x2000,
};

enum FieldAttributes : uint16_t
{
    kFieldPrivate = 0x1,
    kFieldFamily = 0x4,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
};

enum MethodAttributes : uint16_t
{
    kMethodPrivate = 0x1,
    kMethodFamily = 0x4,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodFinal = 0x20,
    kMethodVirtual = 0x40,
    kMethodAbstract = 0x400,
};

// Runs a method: target (null for static methods) and one pointer per
// parameter (the address of a value, the reference itself for objects).
// Managed exceptions leave it as ManagedException.
typedef Object* (*Invoker)(const Method* method, void* target, void** args);

struct Type
{
    Class* klass;
    uint8_t elementType;
    bool byRef;
};

struct Field
{
    std::string name;
    Class* parent;
    const Type* type;
    int32_t offset; // from the object start, header included; -1 for statics
    uint16_t flags;
    void* staticAddress;
    std::vector<Class*> attributes;
    std::vector<std::vector<std::string>> attributeArguments; // beside each attribute
};

struct Method
{
    std::string name;
    Class* klass;
    uint16_t flags;
    bool genericDefinition;
    const Type* returnType;
    std::vector<const Type*> params;
    Invoker invoker;
    // The C++ function behind the invoker, callable as R(void* self, A...),
    // and the address naming that signature (detail::kSignatureTag), for
    // dispatch that calls an implementation directly; null for raw methods.
    void (*body)();
    const void* bodySignature;
    // The method this one overrides or implements, when virtual.
    const Method* baseMethod;
    std::vector<Class*> attributes;
    std::vector<std::vector<std::string>> attributeArguments; // beside each attribute
};

struct Class
{
    std::string name;
    std::string nameSpace;
    Image* image;
    Class* parent;
    Class* declaringType;
    uint32_t flags;
    int32_t instanceSize; // header included
    int32_t elementSize;  // as an array element; see GetElementSize
    uint8_t elementType;  // the code of this class used as a type
    bool valueType;
    bool enumType;
    bool generic;          // a generic definition or an instance of one
    bool genericParameter; // an open type parameter
    bool hasReferences;    // instances hold managed references
    Class* elementClass;   // arrays: element class; enums: underlying class
    Class* genericDefinition;
    std::vector<Class*> genericArguments;
    // A parent that is a generic instance: its arguments, which may name this
    // definition's own type parameters (then `parent` is the open definition
    // and each instance of this class derives from the matching instance).
    std::vector<Class*> parentArguments;
    std::vector<Class*> interfaces;
    std::vector<Field*> fields;
    std::vector<Method*> methods;
    std::vector<Class*> attributes;
    std::vector<std::vector<std::string>> attributeArguments; // beside each attribute
    void (*finalizer)(Object*);
    Type byValue;
    Type byReference;
    // Overrides of every virtual method of the bases and interfaces.
    std::unordered_map<const Method*, const Method*> vtable;
    Class* arrayClass;     // the one-dimensional array of this class, once made
    SystemType* systemType; // the System.Type object, once made
};

struct Image
{
    std::string name; // assembly file name, e.g. "VeltoEngine.dll"
    bool corlib;
    std::vector<Class*> classes;
    std::unordered_map<std::string, Class*> byFullName; // "Namespace.Name" or "Name"
};

struct Domain
{
    std::string name;
};

// A thread known to the runtime and to the collector.
struct Thread
{
    void* osThread;
    int attachCount;
};

// A managed exception travelling through native frames. It keeps the
// exception object alive while the C++ exception is in flight.
class ManagedException : public std::exception
{
public:
    explicit ManagedException(Object* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException& other);
    ~ManagedException() override;
    Object* GetObject() const;
    const char* what() const noexcept override;

private:
    uint32_t m_Handle;
};

// ---- start-up -----------------------------------------------------------
void SetCommandLineArguments(int argc, const char* const* argv, const char* baseDir);
void SetConfigDirectory(const char* folder);
void SetDataDirectory(const char* folder);
const std::string& GetDataDirectory();
// Loads and checks "Metadata/global-metadata.dat" of the data folder, starts
// the collector and the finalizer thread and attaches the calling thread as
// the main thread. False (with the reason in *error) when the metadata is
// missing or does not match the registered classes.
bool Initialize(const char* rootDomainName, const char* runtimeVersion, std::string* error);
bool IsInitialized();
void Shutdown();
Domain* GetDomain();
// Opens an assembly by its file name; null when no class is registered in it.
Image* OpenAssembly(Domain* domain, const char* fileName);
Image* GetCorlib();
Image* FindImage(const char* fileName);
// Every assembly of the registry, the class library first.
const std::vector<Image*>& GetImages();

// ---- metadata file --------------------------------------------------------
// The registry as the bytes of "global-metadata.dat".
std::vector<uint8_t> BuildMetadata();
bool WriteMetadataFile(const char* path, std::string* error);
bool CheckMetadataFile(const char* path, std::string* error);

// ---- classes ------------------------------------------------------------
Class* FindClass(Image* image, const char* nameSpace, const char* name);
// The first class of that namespace and name in any assembly (corlib first).
Class* FindClassInAnyImage(const char* nameSpace, const char* name);
bool IsSubclassOf(const Class* klass, const Class* base); // equal, derived or implementing
int32_t GetElementSize(const Class* klass);
Class* GetArrayClass(Class* elementClass, int rank);
Class* GetGenericInstance(Class* definition, const std::vector<Class*>& arguments);
SystemType* GetSystemType(Class* klass);
bool HasAttribute(const std::vector<Class*>& attributes, const Class* attribute);
// The constructor texts of the first attribute of that class (or derived)
// the member carries; null when it carries none.
const std::vector<std::string>* GetAttributeArguments(const Class* klass, const Class* attribute);
const std::vector<std::string>* GetAttributeArguments(const Field* field, const Class* attribute);
const std::vector<std::string>* GetAttributeArguments(const Method* method, const Class* attribute);
const Method* GetVirtualMethod(const Class* klass, const Method* method);
// The method of that name and parameter count declared by klass itself (not
// inherited); null when there is none or klass is null.
const Method* DeclaredMethod(const Class* klass, const char* name, size_t parameterCount);
// Full managed name of a type: "Namespace.Name", "Outer+Inner", "T[]", "T&".
std::string GetTypeFullName(const Type* type);

// ---- objects --------------------------------------------------------------
// Zeroed instance, no constructor run; null when the class cannot be made.
Object* NewObject(Class* klass);
Object* Box(Class* valueClass, const void* value);
void* Unbox(Object* boxed);
String* NewString(const char* utf8);
String* NewString(const char* utf8, size_t byteLength);
String* NewStringUTF16(const char16_t* text, size_t length);
std::string StringToUTF8(const String* s);
Array* NewArray(Class* elementClass, uintptr_t length);
// Runs the default constructor (".ctor" without parameters) when there is one.
void RunDefaultConstructor(Object* object, Object** exception);

// ---- invoking ---------------------------------------------------------------
namespace internal
{
// The shadow stack of managed frames of the calling thread (plain data, so a
// thread's first access needs no initialisation).
struct FrameStack
{
    static constexpr int kMaxFrames = 256;
    const Method* frames[kMaxFrames];
    int depth;
};
extern __thread FrameStack tFrameStack;
// Inside a catch block: the managed exception the caught one stands for.
Object* ExceptionFromCurrent();
Object* InvokeGeneral(const Method* method, void* target, void** args, Object** exception);
// `this` of a value type's instance method: the data, also when the target
// is the boxed value (a method found by virtual dispatch on a box).
void* ValueTypeThis(const Class* valueClass, void* target);
}

// What Invoke checks on every call, for a caller that checks once: the
// method has a body, an instance method has its target, and that target is
// not a value type's.
inline bool CanInvokePrepared(const Method* method, const void* target)
{
    return method != nullptr && method->invoker != nullptr &&
           (target != nullptr || (method->flags & kMethodStatic) != 0) &&
           (target == nullptr || method->klass == nullptr || !method->klass->valueType);
}

// Invoke of a method and target that passed CanInvokePrepared.
inline Object* InvokePrepared(const Method* method, void* target, void** args, Object** exception)
{
    // Named directly, not through a reference: a reference to thread data
    // trips the undefined-behaviour checker's null test.
    const int depth = internal::tFrameStack.depth;
    if (depth < internal::FrameStack::kMaxFrames)
        internal::tFrameStack.frames[depth] = method;
    internal::tFrameStack.depth = depth + 1;
    try
    {
        Object* result = method->invoker(method, target, args);
        internal::tFrameStack.depth = depth;
        *exception = nullptr;
        return result;
    }
    catch (...)
    {
        internal::tFrameStack.depth = depth;
        *exception = internal::ExceptionFromCurrent();
        return nullptr;
    }
}

// Runs the method; a managed exception lands in *exception (result null) and
// never escapes. Methods without a body dispatch on the target's class.
inline Object* Invoke(const Method* method, void* target, void** args, Object** exception)
{
    if (method == nullptr || method->invoker == nullptr || exception == nullptr ||
        (target == nullptr && (method->flags & kMethodStatic) == 0))
        return internal::InvokeGeneral(method, target, args, exception);
    if (target != nullptr && method->klass != nullptr && method->klass->valueType)
        target = internal::ValueTypeThis(method->klass, target);
    return InvokePrepared(method, target, args, exception);
}

// The frame StepIterator (IteratorStep.h) resumes for an iterator method's
// enumerator (null for any other object, or once it ended): an address to
// prefetch before a step, no more.
const void* GetIteratorFrame(const Object* enumerator);

// ---- exceptions -------------------------------------------------------------
Exception* NewException(Image* image, const char* nameSpace, const char* name, const char* message);
// The HResult an exception of the class starts with (its nearest class with a code of its own).
int32_t DefaultHResult(const Class* klass);
[[noreturn]] void Raise(Object* exception);
// The managed stack of the calling thread, innermost frame first, one frame a
// line: "Namespace.Class:Method ()".
std::string CurrentStackTrace();
// Managed code calling managed code directly (not through the invoker) can
// show the callee in stack traces with a matching push and pop.
void PushFrame(const Method* method);
void PopFrame();

// ---- delegates --------------------------------------------------------------
Delegate* NewDelegate(Class* delegateClass, Object* target, const Method* method);
Delegate* CombineDelegates(Delegate* a, Delegate* b);
Delegate* RemoveDelegate(Delegate* from, Delegate* value);
// Calls every delegate of the list in order; the last result is returned. The
// first exception stops the call.
Object* InvokeDelegate(Delegate* d, void** args, Object** exception);

// ---- internal calls -----------------------------------------------------------
typedef void* (*InternalCallResolver)(const char* fullName);
void SetInternalCallResolver(InternalCallResolver resolver);
// Finds the record of a body-less method's native function (an icall::Target,
// core/utility/InternalCallAbi.h); an unknown name is fatal.
void* ResolveInternalCall(const char* fullName);

// ---- collector and handles -------------------------------------------------------
enum GCHandleKind : uint32_t
{
    kGCHandleNormal = 2,
    kGCHandlePinned = 3,
};
uint32_t GCHandleNew(Object* object, GCHandleKind kind);
Object* GCHandleGetTarget(uint32_t handle);
void GCHandleFree(uint32_t handle);
size_t GCHandleCount();
void CollectGarbage();
// Blocks until the finalizers queued so far have run.
void WaitForPendingFinalizers();
int64_t GetUsedHeapSize();
// Processors the process may run on (its affinity mask), 0 when unknown; the
// collector marks with that many threads.
int GetAllowedProcessorCount();
// The collector's marker threads besides the one that starts a collection.
int GetParallelMarkerCount();
// Bytes asked of the managed heap since start-up, every allocation counted
// exactly (a thread's free list hides none); never decreases, so a
// collection cannot hide an allocation from it.
int64_t GetTotalAllocatedBytes();

// ---- threads ----------------------------------------------------------------------
// Attaches the calling thread (runtime record and collector registration).
Thread* AttachThread(Domain* domain);
void DetachThread(Thread* thread);
Thread* GetCurrentThread();

// ---- liveness ---------------------------------------------------------------------
typedef void (*LivenessReport)(Object** objects, int count, void* userData);
typedef void (*WorldCallback)();
struct LivenessState;
LivenessState* LivenessBegin(Class* filter, int maxCount, LivenessReport report, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld);
void LivenessFromStatics(LivenessState* state);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessEnd(LivenessState* state);
}
