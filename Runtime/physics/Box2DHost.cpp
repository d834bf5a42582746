// Box2D's allocations go to the engine allocator under the 2D physics label;
// its dump output goes to the log.
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"

#include <box2d/b2_settings.h>
#include <cstdio>
#include <string>

void* VeltoBox2DAlloc(int32_t size)
{
    return VELTO_MALLOC(kMemPhysics2D, static_cast<size_t>(size > 0 ? size : 1));
}

void VeltoBox2DFree(void* memory)
{
    if (memory != nullptr)
        VELTO_FREE(kMemPhysics2D, memory);
}

void VeltoBox2DLog(const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    LogString(std::string(buffer));
}
