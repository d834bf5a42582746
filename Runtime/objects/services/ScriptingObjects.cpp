#include "Runtime/objects/services/ScriptingObjects.h"

#include <atomic>

namespace
{
// Release/acquire: wrappers are released on the batch-delete thread too.
constinit std::atomic<IScriptingObjects*> gScriptingObjects{nullptr};
} // namespace

IScriptingObjects* GetIScriptingObjects()
{
    return gScriptingObjects.load(std::memory_order_acquire);
}

void SetIScriptingObjects(IScriptingObjects* module)
{
    gScriptingObjects.store(module, std::memory_order_release);
}

// The calls declared with the handles (ScriptingTypes.h).

void SetInstanceIDOfScriptingObject(ScriptingObjectPtr object, int32_t instanceID)
{
    ScriptingObjects().SetWrapperInstanceID(object, instanceID);
}

void SetCachedPtrOfScriptingObject(ScriptingObjectPtr object, Object* native)
{
    ScriptingObjects().SetWrapperCachedPtr(object, native);
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return ScriptingObjects().NewGCHandle(object);
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    ScriptingObjects().FreeGCHandle(handle);
}

EngineString ScriptingStringToUTF8(ScriptingStringPtr s)
{
    return ScriptingObjects().StringToUTF8(s);
}
