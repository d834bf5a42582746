#include "Runtime/Mono/serialization/ScriptingTransferCommandCache.h"

#include "Runtime/core/memory/MemoryManager.h"

// The command lists themselves come with the script-field transfers; until
// then a cache holds nothing.
struct ScriptingTransferCommandCache
{
};

void DestroyScriptingTransferCommandCache(ScriptingTransferCommandCache* cache)
{
    if (cache != nullptr)
        velto::DeleteWithLabel(cache, kMemMono);
}
