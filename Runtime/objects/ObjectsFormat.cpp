/*
 * Formats into a 4096-byte stack buffer, so text beyond 4095 characters is cut off.
 */
#include "Runtime/objects/ObjectsFormat.h"

#include <cstdarg>
#include <cstdio>

std::string FormatObjectMessage(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return std::string(buffer);
}
