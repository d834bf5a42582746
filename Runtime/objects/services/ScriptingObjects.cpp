/*
 * Publishes the scripting-objects module through one atomic pointer, null until a module is set,
 * and converts script strings to UTF-8 by handing them to that module.
 */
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

EngineString ICallString::ToUTF8() const
{
    return ScriptingObjects().StringToUTF8(str);
}
