#pragma once
// The object model's side of the managed runtime: the fields of an engine
// object's wrapper, the GC handle that keeps it alive, managed strings and
// the engine assembly's callbacks. The scripting bridge implements the
// interface and stores it with Service<IScriptingObjects>::Set when it
// registers; the object model reaches a wrapper only after the bridge made
// one, and ICallString reads its text through it. Any thread, except
// CallEngineScriptCallback (main thread).
#include "core/log/Assert.h"
#include "core/base/Service.h"
#include "Runtime/objects/ScriptingTypes.h"

class Object;

class IScriptingObjects
{
public:
    virtual void SetWrapperInstanceID(ScriptingObjectPtr wrapper, int32_t instanceID) = 0;
    virtual void SetWrapperCachedPtr(ScriptingObjectPtr wrapper, Object* native) = 0;
    virtual ScriptingGCHandle NewGCHandle(ScriptingObjectPtr object) = 0;
    virtual void FreeGCHandle(ScriptingGCHandle handle) = 0;
    virtual EngineString StringToUTF8(ScriptingStringPtr s) = 0;
    // Calls the static method VeltoEngine.<className>.<methodName> of the
    // engine assembly with the target's wrapper, when the assembly has it.
    virtual void CallEngineScriptCallback(const char* className, const char* methodName, Object& target) = 0;

protected:
    // Never deleted through the slot; a trivial destructor keeps the owner's
    // static object usable until the process ends.
    ~IScriptingObjects() = default;
};

// The filled slot, for callers holding a wrapper or a managed string.
inline IScriptingObjects& ScriptingObjects()
{
    IScriptingObjects* module = Service<IScriptingObjects>::Get();
    VELTO_ASSERT(module != nullptr);
    return *module;
}
