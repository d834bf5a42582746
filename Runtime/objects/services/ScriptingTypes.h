#pragma once
// Opaque handles of the managed runtime, and the layout of the managed engine
// object that wraps a native object.
#include <cstddef>
#include <cstdint>

struct ScriptingClass;
struct ScriptingMethod;
struct ScriptingObjectHeader;

typedef ScriptingClass* ScriptingClassPtr;
typedef ScriptingMethod* ScriptingMethodPtr;
typedef ScriptingObjectHeader* ScriptingObjectPtr;
typedef ScriptingObjectHeader* ScriptingArrayPtr;
typedef ScriptingObjectHeader* ScriptingExceptionPtr;
typedef ScriptingObjectHeader* ScriptingStringPtr;

// Every managed object starts with its class and monitor word.
struct ScriptingObjectHeader
{
    void* klass;
    void* monitor;
};

// VeltoEngine.Object and its subclasses: the native object's instance ID and
// pointer follow the header.
struct ManagedEngineObject
{
    ScriptingObjectHeader header;
    int32_t instanceID;
    int32_t padding;
    void* cachedPtr;
};
static_assert(offsetof(ManagedEngineObject, instanceID) == 16, "managed layout: instance ID at +16");
static_assert(offsetof(ManagedEngineObject, cachedPtr) == 24, "managed layout: native pointer at +24");

typedef uint32_t ScriptingGCHandle;

enum ScriptingGCHandleKind : int
{
    kGCHandleWeak = 0,
    kGCHandleStrong = 1,
};
