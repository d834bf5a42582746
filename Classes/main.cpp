// The player's entry point. Grows with the application shell.
#include "Runtime/core/log/CommandLine.h"

#include <cstdio>

namespace
{
void PrintUsage()
{
    std::printf("usage: velto [options]\n"
                "  -batchmode                  run without a human at the controls\n"
                "  -automated                  run under an automated driver\n"
                "  -runUnitTests               run the engine's unit tests\n"
                "  -stackTraceLogType <type>   source detail on log lines: None, ScriptOnly (default) or Full\n"
                "  -fmoddebuglevel <level>     debug level of the sound library\n"
                "  -fmodprofiler               accepted; has no effect\n"
                "  -no-extensions              GLES: treat every driver extension as absent\n"
                "  -force-clamped              GLES: turn off every extension-only feature\n"
                "  -force-desktop-glcontext    GLES: treat the context as a desktop one\n");
}
} // namespace

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    PrintUsage();
    return 0;
}
