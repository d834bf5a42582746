#pragma once
// The handles of the managed runtime as the engine names them: opaque
// pointers whose records the runtime owns. The engine frees only GC handles
// and type names. A null ScriptingMethodPtr is "no method". The calls on
// handles are the scripting API's (Runtime/Mono/ScriptingAPI.h); the object
// model makes its few through the slot the bridge fills
// (services/ScriptingObjects.h).
#include "core/memory/EngineString.h"
#include "core/utility/InternalCallAbi.h"

#include <cstdint>

class Object;

struct ScriptingClass;
struct ScriptingMethod;
struct ScriptingField;
struct ScriptingType;
struct ScriptingImage;
struct ScriptingDomain;
struct ScriptingThread;
struct ScriptingObjectHeader;

typedef ScriptingClass* ScriptingClassPtr;
typedef ScriptingMethod* ScriptingMethodPtr;
typedef ScriptingField* ScriptingFieldPtr;
typedef ScriptingType* ScriptingTypePtr;
typedef ScriptingImage* ScriptingImagePtr;
typedef ScriptingDomain* ScriptingDomainPtr;
typedef ScriptingThread* ScriptingThreadPtr;
typedef ScriptingObjectHeader* ScriptingObjectPtr;
typedef ScriptingObjectHeader* ScriptingStringPtr;
typedef ScriptingObjectHeader* ScriptingArrayPtr;
typedef ScriptingObjectHeader* ScriptingExceptionPtr;
typedef uint32_t ScriptingGCHandle;

enum ScriptingMethodLookupFlags : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodDeclaringClassOnly = 8,
};

// A managed string argument of an internal call. The text comes through the
// object model's slot of the runtime (services/ScriptingObjects.h).
struct ICallString
{
    ScriptingStringPtr str;
    bool IsNull() const { return str == nullptr; }
    EngineString ToUTF8() const;
    EngineString AsUTF8() const { return ToUTF8(); }
};

// Managed code passes the string itself.
template <> struct icall::Abi<ICallString>
{
    using Type = void*;
    static Type To(ICallString value) { return value.str; }
    static ICallString From(Type value) { return ICallString{static_cast<ScriptingStringPtr>(value)}; }
};
