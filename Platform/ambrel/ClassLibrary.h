#pragma once
// Class-library operations managed code calls directly: generic lists and
// stacks, the reflection queries behind type and method lookup by name, and
// delegate creation with its binding checks. Main thread, like all managed
// code, unless a function says otherwise.
#include "Platform/ambrel/Ambrel.h"

#include <string>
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

// "Value cannot be null." naming the parameter, as ArgumentNullException.
[[noreturn]] void RaiseArgumentNull(const char* parameterName);
[[noreturn]] void RaiseArgument(const char* message);
[[noreturn]] void RaiseNullReference();
} // namespace ambrel
