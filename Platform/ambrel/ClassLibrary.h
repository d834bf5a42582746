#pragma once
// Class-library operations managed code calls directly: generic lists and
// stacks, the reflection queries behind type and method lookup by name, and
// delegate creation with its binding checks. Main thread, like all managed
// code, unless a function says otherwise.
#include "Platform/ambrel/Ambrel.h"

#include <string>
#include <string_view>
#include <vector>

namespace ambrel
{
// ---- System.Collections.Generic.List`1 ------------------------------------
// A List`1 of that element class (a reference type) with room for capacity.
List* NewList(Class* elementClass, int32_t capacity = 0);
void ListAdd(List* list, Object* item);
// Raises ArgumentOutOfRangeException outside [0, size).
Object* ListGet(const List* list, int32_t index);
void ListRemoveAt(List* list, int32_t index);
void ListClear(List* list);

// ---- System.Collections.Generic.Dictionary`2 --------------------------------------
// Keys and values of reference types, enumerated in insertion order (a
// replaced value keeps its key's place). Strings compare by their text, other
// keys by reference. Meant for the small maps the engine API passes.
struct Dictionary : Object
{
    ArrayOf<Object*>* keys;
    ArrayOf<Object*>* values;
    int32_t count;
    int32_t version;
};
Dictionary* NewDictionary(Class* keyClass, Class* valueClass);
// A null key raises ArgumentNullException.
void DictionarySet(Dictionary* dictionary, Object* key, Object* value);
bool DictionaryTryGetValue(const Dictionary* dictionary, Object* key, Object** value);
int32_t DictionaryCount(const Dictionary* dictionary);
Object* DictionaryKeyAt(const Dictionary* dictionary, int32_t index);
Object* DictionaryValueAt(const Dictionary* dictionary, int32_t index);

// ---- System.Collections.Stack ---------------------------------------------
// Array, count and version, like the class library's stack.
struct Stack : Object
{
    ArrayOf<Object*>* array;
    int32_t size;
    int32_t version;

    void Ctor(int32_t initialCapacity);
    void Push(Object* item);
    // Both raise InvalidOperationException on an empty stack.
    Object* Pop();
    Object* Peek();
    int32_t get_Count() { return size; }
    void Clear();
};

// ---- reflection -------------------------------------------------------------
// System.Reflection.BindingFlags.
enum BindingFlags : int32_t
{
    kBindingDeclaredOnly = 2,
    kBindingInstance = 4,
    kBindingStatic = 8,
    kBindingPublic = 16,
    kBindingNonPublic = 32,
    kBindingInvokeMethod = 256,
};

// "VeltoEngine" for "VeltoEngine.dll".
std::string GetAssemblyName(const Image* image);
// "Namespace.Name, Assembly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// nested classes as "Outer+Inner", generic instances with their arguments in
// double brackets.
std::string GetAssemblyQualifiedName(const Class* klass);
// Type.GetType without raising: a full name with an optional assembly part
// ("Ns.Name" or "Ns.Name, Assembly, ..."; the version, culture and key are
// not compared). A name without an assembly part is searched in the calling
// assembly, then in the class library. Null when nothing matches.
Class* GetTypeByName(const char* name, Image* callingAssembly);
// Boolean, Char, the integer types, Single, Double, IntPtr and UIntPtr.
bool IsPrimitive(const Class* klass);
// Type.IsAssignableFrom: a value of `from` can be stored in a `to`.
bool IsAssignableFrom(const Class* to, const Class* from);
// Type.GetMethod(name, flags, default binder, types, no modifiers): the
// method of that name on the class or its bases (private ones of bases
// excluded) whose parameters take the given types, an exact match first,
// then by assignability and primitive widening. Null when none.
const Method* GetMethod(const Class* klass, const char* name, int32_t bindingFlags, const std::vector<Class*>& types);
// The parameter class of a method, generic parameters of its class replaced
// by the arguments of `instance` (a generic instance or null).
Class* GetParameterClass(const Method* method, size_t index, const Class* instance);

// Delegate.CreateDelegate(type, target, method): raises ArgumentNullException
// for a null method, ArgumentException when the method does not fit the
// delegate's Invoke (count, result, parameter types) or the target is not an
// instance of the method's class.
Delegate* CreateDelegate(Class* delegateClass, Object* target, const Method* method);

// ---- asynchronous delegate calls -----------------------------------------------------
// System.Runtime.Remoting.Messaging.AsyncResult, the IAsyncResult of BeginInvoke.
struct AsyncResult : Object
{
    Delegate* target;
    Delegate* callback;
    Object* state;
    ArrayOf<Object*>* arguments; // value types boxed
    ArrayOf<SystemType*>* argumentTypes;
    Object* result;
    Object* exception;
    void* native;
    bool isCompleted;
    bool endInvokeCalled;
};
// Runs the delegate's invocation list on a thread of its own with the
// arguments (one pointer each, as Invoke takes them), then the callback with
// the result object. Main thread.
AsyncResult* BeginInvokeDelegate(Delegate* d, void** args, Delegate* callback, Object* state);
// Waits for the call; its exception is raised here. Once per call.
Object* EndInvokeDelegate(Object* asyncResult);
// Invokers for a delegate type's registration: RawMethod("Invoke", ...),
// RawMethod("BeginInvoke", IAsyncResult, {the Invoke parameters...,
// System.AsyncCallback, System.Object}) and RawMethod("EndInvoke", result,
// {System.IAsyncResult}).
Object* InvokeDelegateInvoker(const Method* method, void* target, void** args);
Object* BeginInvokeInvoker(const Method* method, void* target, void** args);
Object* EndInvokeInvoker(const Method* method, void* target, void** args);

// Marshal.GetDelegateForFunctionPointer: a delegate of that type whose
// Invoke calls the native function (no result) with up to three arguments
// converted: strings as UTF-8 C strings made for the call, bools as an int,
// 32-bit integers, their enums and floats by value, a float array as the
// address of its first element (null for a null array). Another parameter kind
// raises NotSupportedException "Cannot marshal type '<its full name>'.".
Delegate* GetDelegateForFunctionPointer(void* function, Class* delegateClass);

// ---- the application domain's unhandled-exception event ---------------------------
// System.UnhandledExceptionEventArgs.
struct UnhandledExceptionEventArgs : Object
{
    Object* exception;
    bool isTerminating;
    Object* get_ExceptionObject() { return exception; }
    bool get_IsTerminating() { return isTerminating; }
};
// AppDomain.CurrentDomain.UnhandledException += / -= (main thread).
void AddUnhandledExceptionHandler(Delegate* handler);
void RemoveUnhandledExceptionHandler(Delegate* handler);
// Any thread: calls the handlers with a null sender and the event arguments
// (exceptions of the handlers are dropped); false when there is none.
bool ReportUnhandledException(Object* exception, bool isTerminating);

// ---- text, with the invariant culture -----------------------------------------------
// value.ToString(format): standard formats (G, F, N, E, D, X with an optional
// precision) and custom ones ("0.00", "#,##0"); null or empty is "G". An
// unknown format raises FormatException.
std::string FormatSingle(float value, std::string_view format);
std::string FormatDouble(double value, std::string_view format);
std::string FormatInt64(int64_t value, std::string_view format);
// String.Format: "{0}", "{1:F2}", "{2,-8}", "{{" and "}}". A malformed format
// or an index outside the arguments raises FormatException; a null format
// ArgumentNullException.
std::string FormatComposite(std::string_view format, Object* const* args, size_t count);
String* StringFormat(String* format, ArrayOf<Object*>* args);
// String.GetHashCode: the UTF-16 units folded in order (h * 31 + unit, 32-bit
// wrap-around); the same text gives the same hash in every run.
int32_t StringHashCode(const String* s);

// System.Text.StringBuilder: UTF-16 units in a growing array.
struct StringBuilder : Object
{
    ArrayOf<char16_t>* chars;
    int32_t length;

    void Ctor(int32_t capacity);
    StringBuilder* Append(String* text);
    StringBuilder* AppendChar(char16_t c);
    StringBuilder* AppendUTF8(const char* text, size_t byteLength);
    StringBuilder* AppendLine(String* text);
    String* ToString();
    int32_t get_Length() { return length; }
    // Shorter cuts, longer pads with NUL units; below 0 ArgumentOutOfRangeException.
    void set_Length(int32_t value);
    int32_t get_Capacity() { return chars ? static_cast<int32_t>(chars->length) : 0; }
};
StringBuilder* NewStringBuilder(int32_t capacity = 16);

// System.Guid: the layout of the class library (a, b, c, then 8 bytes).
struct Guid
{
    int32_t a;
    int16_t b;
    int16_t c;
    uint8_t d[8];
};
static_assert(sizeof(Guid) == 16, "Guid is 16 bytes");
// A random (version 4) identifier.
Guid NewGuid();
// 'D' "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", 'N' without hyphens, 'B' in
// braces, 'P' in parentheses; lower-case hexadecimal digits.
std::string GuidToString(const Guid& guid, char format = 'D');

// System.DateTime: 100-nanosecond ticks since 0001-01-01 in the low 62 bits,
// the kind in the top two (0 unspecified, 1 universal, 2 local).
struct DateTime
{
    uint64_t dateData;
};
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = 864000000000;
int64_t DateTimeTicks(DateTime date);
DateTime DateTimeNow();
DateTime DateTimeUtcNow();
// The general pattern of the invariant culture: "MM/dd/yyyy HH:mm:ss".
std::string DateTimeToString(DateTime date);
// The invariant general pattern, "yyyy-MM-dd" with an optional "[T ]HH:mm[:ss]",
// or "MM/dd/yyyy" alone; false for anything else or a date that does not exist.
bool DateTimeTryParse(std::string_view text, DateTime* result);

// System.TimeSpan: ticks.
struct TimeSpan
{
    int64_t ticks;
};

// ---- System.Random (SystemRandom) ----------------------------------------------------------------------
// A seeded pseudo-random generator (xorshift128+), state in the object.
struct SystemRandom : Object
{
    uint64_t s0;
    uint64_t s1;

    void Ctor(); // seeded from the clock and a process-wide counter
    void CtorSeed(int32_t seed);
    uint64_t NextUInt64();
    int32_t Next(); // [0, 2^31 - 1)
    // [minValue, maxValue); minValue > maxValue raises ArgumentOutOfRangeException.
    int32_t NextRange(int32_t minValue, int32_t maxValue);
    double NextDouble(); // [0, 1)
    // A null buffer raises ArgumentNullException.
    void NextBytes(ArrayOf<uint8_t>* buffer);
};
SystemRandom* NewRandom();

// ---- System.Runtime.Serialization -------------------------------------------------------
// SerializationInfo: named values (strings compare by text), as the
// serialization constructors of exceptions read them.
struct SerializationInfo : Object
{
    Dictionary* values;
    void Ctor();
    void AddValue(String* name, Object* value);
    // Null when the name is missing.
    Object* GetValue(String* name);
    String* GetString(String* name);
};
struct StreamingContext
{
    Object* additionalContext;
    int32_t state;
};

// ---- System.IO: whole files and path joining ---------------------------------------
// File.ReadAllBytes: the file's bytes, read from the operating system's file
// system (paths as the class library takes them, not the engine's file
// system). A null path raises ArgumentNullException, an empty one
// ArgumentException, a missing file FileNotFoundException ("Could not find
// file \"<path>\"."), a folder or a failed read IOException.
ArrayOf<uint8_t>* FileReadAllBytes(String* path);
// Path.Combine: `second` when it is rooted or `first` is empty, `first` when
// `second` is empty, else the two joined by one '/' (none added after a
// trailing one). A null part raises ArgumentNullException.
String* PathCombine(String* first, String* second);

// File.ReadAllText: the file's bytes as UTF-8 text (a byte-order mark is
// skipped); raises as FileReadAllBytes does.
String* FileReadAllText(String* path);
// File.WriteAllText: the text as UTF-8 is the file's whole content. It is
// written beside the file and then put in its place, so a failed write leaves
// the old file as it was. A null path raises ArgumentNullException, an empty
// one ArgumentException, a missing folder DirectoryNotFoundException, any
// other failure IOException.
void FileWriteAllText(String* path, String* text);
// Directory.GetCurrentDirectory.
String* DirectoryGetCurrentDirectory();
// Directory.CreateDirectory: the folder and every missing folder above it;
// an existing folder is left as it is. A null path raises
// ArgumentNullException, an empty one ArgumentException, a file in the way
// or a failed creation IOException.
void DirectoryCreateDirectory(String* path);
// Directory.GetDirectories(path) and Directory.GetFiles(path, pattern): each
// entry as the folder's path joined with its name, in the order the file
// system lists them. The pattern takes '*' (any run) and '?' (one
// character). A missing folder raises DirectoryNotFoundException, a null
// argument ArgumentNullException.
ArrayOf<String*>* DirectoryGetDirectories(String* path);
ArrayOf<String*>* DirectoryGetFiles(String* path, String* searchPattern);
// Directory.GetParent(path).FullName: the full path of the folder above the
// path made absolute ("." and ".." folded); null at the root.
String* DirectoryGetParentFullName(String* path);
// Path.GetFileName: what follows the last '/'; null for null.
String* PathGetFileName(String* path);

// "Value cannot be null." naming the parameter, as ArgumentNullException.
[[noreturn]] void RaiseArgumentNull(const char* parameterName);
[[noreturn]] void RaiseArgument(const char* message);
[[noreturn]] void RaiseNullReference();
} // namespace ambrel
