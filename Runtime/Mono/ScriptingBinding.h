#pragma once
// What every internal-call callback has in common: finding the native object
// behind the managed `this`, strings, arrays and lists in and out. Include it
// in binding files only.
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// A managed bool arrives as 32 bits, any non-zero value meaning true.
typedef int32_t ScriptingBool;

// The native engine object behind a managed wrapper; a null or destroyed one
// raises NullReferenceException (empty message) into the managed caller. Only
// the cached pointer decides.
template <typename T>
T* ResolveSelf(ScriptingObjectPtr self)
{
    Object* native = GetCachedPtrOfScriptingObject(self);
    if (native == nullptr)
        RaiseNullExceptionObject(self);
    return static_cast<T*>(native);
}

// The native counterpart kept in the first field of a pointer-holding object
// (TextGenerator, Gradient, AsyncOperation...); null or disposed raises
// NullReferenceException with the message.
template <typename T>
T* ResolvePtrSelf(ScriptingObjectPtr self, const char* message = "GetRef")
{
    T* native = self ? *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + 16) : nullptr;
    if (native == nullptr)
        RaiseNullException("%s", message);
    return native;
}

inline void SetNativePtrOfScriptingObject(ScriptingObjectPtr self, void* native)
{
    *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + 16) = native;
}

// The native part of a managed object that only the object's finalizer
// frees (its Cleanup or Dispose). Its block alone is allocated in
// AllocateFinalizedNative, and the object is constructed after that returns:
// the leak checker's list names exactly these blocks for objects still alive
// at exit, and nothing allocated while the part is built or used.
void* AllocateFinalizedNative(size_t size);
template <typename T>
T* NewFinalizedNative()
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "allocated with the default alignment");
    return new (AllocateFinalizedNative(sizeof(T))) T();
}

// A managed array of values copied from native ones; never null (an empty
// result is an array of length 0).
template <typename T>
ScriptingArrayPtr CreateScriptingArrayFromValues(ScriptingClassPtr elementClass, const T* values, int count)
{
    static_assert(std::is_trivially_copyable_v<T>, "values are copied bytewise");
    ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(T), count < 0 ? 0 : count);
    if (array && count > 0)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, sizeof(T)), values, sizeof(T) * count);
    return array;
}

// The managed generic list: items array, count, version.
struct ScriptingListLayout
{
    void* klass;
    void* monitor;
    ScriptingArrayPtr items;
    int32_t size;
    int32_t version;
};
static_assert(sizeof(ScriptingListLayout) == 32, "list layout the engine reads");

// Fills a caller's list: its item array is reused when long enough, else
// replaced by one of exactly the count; the count is set and the version bumped
// once. A null list raises ArgumentException.
template <typename T>
void FillScriptingListFromValues(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const T* values, int count)
{
    static_assert(std::is_trivially_copyable_v<T>, "values are copied bytewise");
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    ScriptingListLayout* l = reinterpret_cast<ScriptingListLayout*>(list);
    if (count < 0)
        count = 0;
    if (GetScriptingArrayLength(l->items) < count)
        l->items = NewScriptingArray(elementClass, sizeof(T), count);
    if (count > 0)
        std::memcpy(GetScriptingArrayElementAddress(l->items, 0, sizeof(T)), values, sizeof(T) * count);
    l->size = count;
    ++l->version;
}

// The elements of a managed list argument, read in place; a null list gives
// no data and a count of 0.
template <typename T>
struct ScriptingListView
{
    T* data = nullptr;
    int count = 0;
};

template <typename T>
ScriptingListView<T> ViewScriptingList(ScriptingObjectPtr list)
{
    ScriptingListView<T> view;
    if (list == nullptr)
        return view;
    const ScriptingListLayout* l = reinterpret_cast<const ScriptingListLayout*>(list);
    view.count = l->size < GetScriptingArrayLength(l->items) ? l->size : GetScriptingArrayLength(l->items);
    view.data = view.count > 0 ? static_cast<T*>(GetScriptingArrayElementAddress(l->items, 0, sizeof(T))) : nullptr;
    return view;
}

// The native side of a managed constructor (Internal_Create and its kin,
// given the new managed object): a new native T with a run-time instance ID,
// reset, then the class's own steps, then bound to the wrapper and
// post-loaded as created by code.
template <class T, class Setup>
T* CreateNativeForScriptingWrapper(ScriptingObjectPtr self, Setup&& setup)
{
    T* object = NewObject<T>(kMemBaseObject);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    setup(*object);
    ConnectScriptingWrapper(self, *object);
    object->PostLoad(kPostLoadCreatedByCode);
    return object;
}

template <class T>
T* CreateNativeForScriptingWrapper(ScriptingObjectPtr self)
{
    return CreateNativeForScriptingWrapper<T>(self, [](T&) {});
}

// A managed array of engine objects of the class's managed class (class 0:
// VeltoEngine.Object), one slot per native reference, each the object's
// wrapper; references to nothing stay null. Never null.
ScriptingArrayPtr CreateScriptingArrayOfObjects(ClassID elementClassID, Object* const* objects, int count);
ScriptingArrayPtr CreateScriptingArrayOfInstanceIDs(ClassID elementClassID, const InstanceID* ids, int count);
