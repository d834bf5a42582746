#include "tests/player/LoadingTestSupport.h"

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/RegistrationLists.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace loading_test
{
void RegisterLoadingTestClasses();

namespace
{
std::mutex gCaptureMutex;
std::string gCaptured;
int gCaptureDepth = 0;

int CaptureConsole(int, const char* format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    gCaptured += buffer;
    return 1;
}
} // namespace

void EnsureObjectModel()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses(&RegisterLoadingTestClasses);
}

ConsoleCapture::ConsoleCapture()
{
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    if (gCaptureDepth++ == 0)
    {
        gCaptured.clear();
        SetConsoleHook(&CaptureConsole);
    }
}

ConsoleCapture::~ConsoleCapture()
{
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    if (--gCaptureDepth == 0)
        SetConsoleHook(nullptr);
}

std::string ConsoleCapture::Text() const
{
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    return gCaptured;
}
} // namespace loading_test
