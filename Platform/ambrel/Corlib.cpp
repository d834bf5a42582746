// The class library pieces the engine and its managed code stand on.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/RuntimeInternal.h"

namespace ambrel
{
// Makes a new empty dictionary from strings to objects. Running it again on the same object
// replaces the dictionary, so entries added before are no longer reachable through it.
void SerializationInfo::Ctor()
{
    values = NewDictionary(FindClass(GetCorlib(), "System", "String"), FindClass(GetCorlib(), "System", "Object"));
}

void SerializationInfo::AddValue(String* name, Object* value)
{
    if (name == nullptr)
        RaiseArgumentNull("name");
    // An object whose constructor has not run still has no dictionary, so the first value added
    // creates it here.
    if (values == nullptr)
        Ctor();
    DictionarySet(values, name, value);
}

// A name with no entry, a name stored with null and an object that has no dictionary yet give the
// same result, null. Callers can't tell these cases apart; only a null name raises.
Object* SerializationInfo::GetValue(String* name)
{
    if (name == nullptr)
        RaiseArgumentNull("name");
    Object* value = nullptr;
    return values && DictionaryTryGetValue(values, name, &value) ? value : nullptr;
}

String* SerializationInfo::GetString(String* name)
{
    Object* value = GetValue(name);
    // The class must be exactly String before the cast. A boxed Int32 stored under the name
    // therefore comes back as null and is not converted to text.
    return value && value->klass == FindClass(GetCorlib(), "System", "String") ? static_cast<String*>(value) : nullptr;
}
} // namespace ambrel

// These names must match the ones the two types are defined under at the end of the registration
// block.
AMBREL_MANAGED_NAME(ambrel::SerializationInfo, "System.Runtime.Serialization", "SerializationInfo")
AMBREL_MANAGED_NAME(ambrel::StreamingContext, "System.Runtime.Serialization", "StreamingContext")

namespace ambrel::corlib
{
namespace
{
String* ObjectToString(Object* self)
{
    // The default text is the full name of the object's runtime class, so an instance of a derived
    // class reports the derived name.
    return NewString(GetTypeFullName(&self->klass->byValue).c_str());
}

int32_t ObjectGetHashCode(Object* self)
{
    // The hash comes from the address and not from the contents, so two equal objects usually
    // differ. The upper half is folded into the lower one before the cast drops it:
    // 0x0000000712345678 becomes 0x12345678 ^ 0x7 = 0x1234567F in the low 32 bits. The shift by 32
    // needs a 64-bit uintptr_t.
    const uintptr_t p = reinterpret_cast<uintptr_t>(self);
    return static_cast<int32_t>(p ^ (p >> 32));
}

SystemType* ObjectGetType(Object* self)
{
    return GetSystemType(self->klass);
}

String* ExceptionGetMessage(Exception* self)
{
    return self->message;
}

String* ExceptionGetStackTrace(Exception* self)
{
    return self->stackTrace;
}

Exception* ExceptionGetInnerException(Exception* self)
{
    return self->innerException;
}

int32_t ExceptionGetHResult(Exception* self)
{
    return self->hresult;
}

// VeltoEngine.VeltoException's constructors; its HResult is E_POINTER's code.
constexpr const char* kVeltoExceptionMessage = "Velto engine exception";
// The constant doesn't fit a signed 32-bit integer, hence the unsigned literal and the cast;
// managed code reads it as -2147467261.
constexpr int32_t kVeltoExceptionHResult = static_cast<int32_t>(0x80004003u);
// This and the next two constructors set the fields directly and call no base constructor, so each
// of them has to store the HResult itself. The inner exception and stack trace stay as the
// allocation left them.
void VeltoExceptionCtor(Exception* self)
{
    self->message = NewString(kVeltoExceptionMessage);
    self->hresult = kVeltoExceptionHResult;
}
void VeltoExceptionCtorMessage(Exception* self, String* message)
{
    self->message = message;
    self->hresult = kVeltoExceptionHResult;
}
void VeltoExceptionCtorInner(Exception* self, String* message, Exception* inner)
{
    self->message = message;
    self->innerException = inner;
    self->hresult = kVeltoExceptionHResult;
}
// The serialization constructor: the message, inner exception and HResult
// stored under the class library's names.
void VeltoExceptionCtorSerialized(Exception* self, SerializationInfo* info, StreamingContext context)
{
    (void)context;
    if (info == nullptr)
        RaiseArgumentNull("info");
    // GetString gives null when the entry is absent or is not a string, and that null becomes the
    // message; the default text is not used here.
    self->message = info->GetString(NewString("Message"));
    Object* inner = info->GetValue(NewString("InnerException"));
    // The stored value can be an object of any class, so its class is tested before the cast.
    // Anything that doesn't derive from Exception is dropped and leaves no inner exception.
    self->innerException = inner && IsSubclassOf(inner->klass, FindClass(GetCorlib(), "System", "Exception"))
                               ? static_cast<Exception*>(inner)
                               : nullptr;
    Object* hresult = info->GetValue(NewString("HResult"));
    // Unbox yields a pointer to the payload, which may be read as an int32_t only after the class
    // is known to be Int32. A missing entry or a boxed Int64 takes the Velto code instead.
    self->hresult = hresult && hresult->klass == FindClass(GetCorlib(), "System", "Int32")
                        ? *static_cast<int32_t*>(Unbox(hresult))
                        : kVeltoExceptionHResult;
}

int32_t StringGetLength(String* self)
{
    return self->length;
}

int32_t ArrayGetLength(Array* self)
{
    return static_cast<int32_t>(self->length);
}

String* TypeGetName(SystemType* self)
{
    return NewString(self->type->name.c_str());
}

String* TypeGetFullName(SystemType* self)
{
    return NewString(GetTypeFullName(&self->type->byValue).c_str());
}

// Looks the name up and reports failure in one of two ways: null when throwOnError is false,
// TypeLoadException when it is true. A null name counts as not found and raises with an empty
// message, so it never reaches the conversion to UTF-8.
SystemType* TypeGetType(String* name, bool throwOnError)
{
    Class* k = name ? GetTypeByName(StringToUTF8(name).c_str(), nullptr) : nullptr;
    if (k == nullptr && throwOnError)
        Raise(NewException(GetCorlib(), "System", "TypeLoadException", name ? StringToUTF8(name).c_str() : ""));
    return k ? GetSystemType(k) : nullptr;
}

SystemType* TypeGetBaseType(SystemType* self)
{
    // A class without a parent, such as the root of the hierarchy, has null as its base type.
    return self->type->parent ? GetSystemType(self->type->parent) : nullptr;
}

bool TypeGetIsPrimitive(SystemType* self)
{
    return IsPrimitive(self->type);
}

bool TypeIsAssignableFrom(SystemType* self, SystemType* other)
{
    // The receiver is the target and the argument the source: Exception's type asked about
    // ArgumentException's type is true, the reverse is false. A null argument answers false
    // without raising.
    return other != nullptr && IsAssignableFrom(self->type, other->type);
}

String* TypeGetAssemblyQualifiedName(SystemType* self)
{
    return NewString(GetAssemblyQualifiedName(self->type).c_str());
}

// Reads the count through the C++ List layout, while the registration of List`1 gives the same
// field as a literal offset. There _items is at 16, its 8-byte pointer puts _size at 24, and the
// 4-byte count puts _version at 28. A change to List has to be carried into those numbers.
int32_t ListGetCount(List* self)
{
    return self->size;
}

void ListClearMethod(List* self)
{
    ListClear(self);
}

// String.Format's overloads.
String* FormatItems(String* format, Object* const* args, size_t count)
{
    // The test comes before the conversion because StringFormat1 to StringFormat3 pass their
    // format on unchecked.
    if (format == nullptr)
        RaiseArgumentNull("format");
    // The arguments are borrowed for this call only: the fixed overloads build their array on the
    // stack, and it is gone once they return.
    const std::string text = FormatComposite(StringToUTF8(format), args, count);
    return NewString(text.c_str(), text.size());
}
String* StringFormat1(String* format, Object* a)
{
    Object* args[] = {a};
    return FormatItems(format, args, 1);
}
String* StringFormat2(String* format, Object* a, Object* b)
{
    Object* args[] = {a, b};
    return FormatItems(format, args, 2);
}
String* StringFormat3(String* format, Object* a, Object* b, Object* c)
{
    Object* args[] = {a, b, c};
    return FormatItems(format, args, 3);
}
String* StringFormatArray(String* format, ArrayOf<Object*>* args)
{
    // The arguments already sit in a managed array here, so this overload skips FormatItems and
    // hands the array over whole.
    return StringFormat(format, args);
}

// Storage behind the static field EmptyArray of List`1. The registration takes this variable's
// address, so it must live as long as the class does; it starts as null.
ArrayOf<Object*>* gListEmptyArray = nullptr;

constexpr const char* kCorlib = "mscorlib.dll";
constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

// Defines a group of exception classes that share a namespace and a parent. Each uses the C++
// Exception layout and adds no fields. The parent's namespace is separate because the two can
// differ: KeyNotFoundException is in System.Collections.Generic, its parent in System.
void Exceptions(const char* nameSpace, const char* parentNamespace, const char* parent,
                std::initializer_list<const char*> names)
{
    for (const char* n : names)
        DefineClass<Exception>(kCorlib, nameSpace, n).Parent(parentNamespace, parent);
}
}
}


// Ties the native functions above to their managed names. Classes refer to each other by namespace
// and name strings, and so do the FindClass lookups, so renaming a class means changing every
// string that names it.
AMBREL_CLASSES(AmbrelCorlib)
{
    using namespace ambrel;
    using namespace ambrel::corlib;

    // ToString and GetHashCode are virtual so that derived classes can replace them. GetType is
    // not, and keeps reporting the object's real class.
    DefineClass<Object>(kCorlib, "System", "Object")
        .InstanceMethod<&ObjectToString>("ToString", kVirtual)
        .InstanceMethod<&ObjectGetHashCode>("GetHashCode", kVirtual)
        .InstanceMethod<&ObjectGetType>("GetType");
    // There is no C++ struct for this class; the size of Object says that it adds no fields of its
    // own.
    DefineClass(kCorlib, "System", "ValueType", sizeof(Object)).Abstract();
    DefineClass(kCorlib, "System", "Enum", sizeof(Object)).Parent("System", "ValueType").Abstract();
    // C++ void has no size to take, so Void is defined with an explicit size of 0 instead of
    // through DefineValueType.
    DefineValueTypeOfSize(kCorlib, "System", "Void", 0);
    DefineValueType<bool>(kCorlib, "System", "Boolean");
    DefineValueType<char16_t>(kCorlib, "System", "Char");
    DefineValueType<int8_t>(kCorlib, "System", "SByte");
    DefineValueType<uint8_t>(kCorlib, "System", "Byte");
    DefineValueType<int16_t>(kCorlib, "System", "Int16");
    DefineValueType<uint16_t>(kCorlib, "System", "UInt16");
    DefineValueType<int32_t>(kCorlib, "System", "Int32");
    DefineValueType<uint32_t>(kCorlib, "System", "UInt32");
    DefineValueType<int64_t>(kCorlib, "System", "Int64");
    DefineValueType<uint64_t>(kCorlib, "System", "UInt64");
    DefineValueType<float>(kCorlib, "System", "Single");
    DefineValueType<double>(kCorlib, "System", "Double");
    // Both pointer-sized integers are defined from void*, so their width follows the platform's
    // pointers.
    DefineValueType<void*>(kCorlib, "System", "IntPtr");
    DefineValueType<void*>(kCorlib, "System", "UIntPtr");

    // The Format overloads share one managed name and differ in their parameters. They are
    // registered as static because their first C++ parameter is the format string and not an
    // instance.
    DefineClass<String>(kCorlib, "System", "String")
        .Flags(kTypeSealed | kTypeSerializable)
        .Field("m_stringLength", &String::length, kFieldPrivate)
        .InstanceMethod<&StringGetLength>("get_Length")
        .Method<&StringFormat1>("Format", kMethodPublic | kMethodStatic)
        .Method<&StringFormat2>("Format", kMethodPublic | kMethodStatic)
        .Method<&StringFormat3>("Format", kMethodPublic | kMethodStatic)
        .Method<&StringFormatArray>("Format", kMethodPublic | kMethodStatic);
    DefineClass<Array>(kCorlib, "System", "Array").Abstract().InstanceMethod<&ArrayGetLength>("get_Length");
    // GetType is registered through Method because it takes a name and no receiver, while the
    // other functions take the SystemType they are called on.
    DefineClass<SystemType>(kCorlib, "System", "Type")
        .InstanceMethod<&TypeGetName>("get_Name")
        .InstanceMethod<&TypeGetFullName>("get_FullName")
        .InstanceMethod<&TypeGetAssemblyQualifiedName>("get_AssemblyQualifiedName")
        .InstanceMethod<&TypeGetBaseType>("get_BaseType")
        .InstanceMethod<&TypeGetIsPrimitive>("get_IsPrimitive")
        .InstanceMethod<&TypeIsAssignableFrom>("IsAssignableFrom", kVirtual)
        .Method<&TypeGetType>("GetType");
    DefineClass(kCorlib, "System", "Attribute", sizeof(Object)).Abstract();
    // Carried as data: its message is the attribute's argument.
    DefineClass(kCorlib, "System", "ObsoleteAttribute", sizeof(Object))
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed);

    // Managed field names are paired with C++ members, so native code that sets message or hresult
    // changes what managed code reads. The classes defined with Exception as their C++ type below
    // rely on this layout.
    DefineClass<Exception>(kCorlib, "System", "Exception")
        .Flags(kTypeSerializable)
        .Field("_message", &Exception::message, kFieldPrivate)
        .Field("_stackTraceString", &Exception::stackTrace, kFieldPrivate)
        .Field("_innerException", &Exception::innerException, kFieldPrivate)
        .InstanceMethod<&ExceptionGetMessage>("get_Message", kVirtual)
        .InstanceMethod<&ExceptionGetStackTrace>("get_StackTrace", kVirtual)
        .Field("_HResult", &Exception::hresult, kFieldPrivate)
        .InstanceMethod<&ExceptionGetInnerException>("get_InnerException")
        .InstanceMethod<&ExceptionGetHResult>("get_HResult");
    Exceptions("System", "System", "Exception", {"SystemException"});
    // The parent decides which handlers catch an exception. Code that catches SystemException also
    // gets ArgumentNullException, through ArgumentException.
    Exceptions("System", "System", "SystemException",
               {"NullReferenceException", "ArgumentException", "IndexOutOfRangeException", "InvalidOperationException",
                "NotSupportedException", "NotImplementedException", "MissingMethodException",
                "OutOfMemoryException", "InvalidCastException", "FormatException"});
    Exceptions("System", "System", "ArgumentException", {"ArgumentNullException", "ArgumentOutOfRangeException"});
    Exceptions("System", "System", "SystemException", {"ArithmeticException"});
    // OverflowException reaches SystemException through ArithmeticException, which the line above
    // defines.
    Exceptions("System", "System", "ArithmeticException", {"OverflowException"});
    Exceptions("System.Collections.Generic", "System", "SystemException", {"KeyNotFoundException"});
    Exceptions("System.Security", "System", "SystemException", {"SecurityException"});

    // The target and the combined list are references the collector follows.
    DefineClass<Delegate>(kCorlib, "System", "Delegate")
        .Abstract()
        .Field("m_target", &Delegate::target, kFieldPrivate)
        .Field("delegates", &Delegate::invocationList, kFieldPrivate);
    // Uses the same C++ type as its parent, so a multicast delegate has the same layout and the
    // two fields are declared once.
    DefineClass<Delegate>(kCorlib, "System", "MulticastDelegate").Parent("System", "Delegate").Abstract();

    DefineInterface(kCorlib, "System", "IDisposable").AbstractMethod("Dispose", TypeRefOf<void>(), {});
    DefineInterface(kCorlib, "System.Collections", "IEnumerator")
        .AbstractMethod("MoveNext", TypeRefOf<bool>(), {})
        .AbstractMethod("get_Current", TypeRefOf<Object*>(), {})
        .AbstractMethod("Reset", TypeRefOf<void>(), {});
    DefineInterface(kCorlib, "System.Collections", "IEnumerable")
        .AbstractMethod("GetEnumerator", TypeRef{"System.Collections", "IEnumerator"}, {});
    // This interface and the next two declare no methods here; they carry the inheritance that
    // type checks follow, so an IList is also an ICollection and an IEnumerable.
    DefineInterface(kCorlib, "System.Collections", "ICollection").Implements("System.Collections", "IEnumerable");
    DefineInterface(kCorlib, "System.Collections", "IList").Implements("System.Collections", "ICollection");
    DefineInterface(kCorlib, "System.Collections", "IDictionary").Implements("System.Collections", "ICollection");
    DefineClass(kCorlib, "System.Collections", "ArrayList", sizeof(List)).Implements("System.Collections", "IList");
    DefineClass(kCorlib, "System.Collections", "Hashtable", sizeof(Object))
        .Implements("System.Collections", "IDictionary");

    // The engine reads a list through its second declared field and the
    // count right after it.
    DefineGeneric(kCorlib, "System.Collections.Generic", "List`1", 1, sizeof(List))
        .StaticField("EmptyArray", &gListEmptyArray, kFieldPrivate | kFieldStatic | kFieldInitOnly)
        .FieldOfType("_items", TypeRef{"", "!0", 1}, 16, kFieldPrivate)
        .FieldOfType("_size", TypeRefOf<int32_t>(), 24, kFieldPrivate)
        .FieldOfType("_version", TypeRefOf<int32_t>(), 28, kFieldPrivate)
        .InstanceMethod<&ListGetCount>("get_Count")
        .InstanceMethod<&ListClearMethod>("Clear");

    // The engine's own exception lives in the engine's managed assembly.
    DefineClass<Exception>("VeltoEngine.dll", "VeltoEngine", "VeltoException")
        .Flags(kTypeSerializable)
        .Parent("System", "SystemException")
        .InstanceMethod<&VeltoExceptionCtor>(".ctor")
        .InstanceMethod<&VeltoExceptionCtorMessage>(".ctor")
        .InstanceMethod<&VeltoExceptionCtorInner>(".ctor")
        .InstanceMethod<&VeltoExceptionCtorSerialized>(".ctor", kMethodFamily);

    // The generic arguments, String and Object, must agree with the dictionary that Ctor builds,
    // and offset 16 must be where the values member lies in the C++ type.
    DefineClass<SerializationInfo>(kCorlib, "System.Runtime.Serialization", "SerializationInfo")
        .Flags(kTypeSealed)
        .FieldOfGenericType("m_values", TypeRef{"System.Collections.Generic", "Dictionary`2"},
                            {TypeRef{"System", "String"}, TypeRef{"System", "Object"}}, 16, kFieldPrivate)
        .Method<&SerializationInfo::Ctor>(".ctor")
        .Method<&SerializationInfo::AddValue>("AddValue")
        .Method<&SerializationInfo::GetValue>("GetValue")
        .Method<&SerializationInfo::GetString>("GetString");
    // A value type, which is why the serialization constructor of VeltoException receives it by
    // value and not as a pointer.
    DefineValueType<StreamingContext>(kCorlib, "System.Runtime.Serialization", "StreamingContext")
        .Field("m_additionalContext", &StreamingContext::additionalContext, kFieldPrivate)
        .Field("m_state", &StreamingContext::state, kFieldPrivate);
}
