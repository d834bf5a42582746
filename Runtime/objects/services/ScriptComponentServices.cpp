#include "Runtime/objects/services/ScriptComponentServices.h"

#include <atomic>

namespace
{
// Release/acquire so a thread that sees the module also sees it constructed.
constinit std::atomic<IScriptComponents*> gScriptComponents{nullptr};
} // namespace

IScriptComponents* GetIScriptComponents()
{
    return gScriptComponents.load(std::memory_order_acquire);
}

void SetIScriptComponents(IScriptComponents* module)
{
    gScriptComponents.store(module, std::memory_order_release);
}
