// Placeholder until the log lands: every entry goes straight to the console.
#include "Runtime/core/log/LogAssert.h"

#include <cstdio>

void WriteLogEntry(const char* message, int, const char*, int, LogMode, int, int, int)
{
    std::printf("%s\n", message ? message : "");
    std::fflush(stdout);
}

void ConsoleVPrintf(int, const char* format, va_list args)
{
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(5, format, args);
    va_end(args);
}
