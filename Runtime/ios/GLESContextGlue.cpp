#include "Runtime/ios/GLESContextGlue.h"

#include "Platform/eagl/EAGL.h"
#include "core/base/Service.h"
#include "Runtime/gfx/gles/ContextGlueGLES.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"

namespace
{
void* g_EngineContext = nullptr;
void* g_DisplayContext = nullptr;

void FetchDisplayContext()
{
    if (g_DisplayContext == nullptr)
        g_DisplayContext = ShellMainDisplayGLESContext();
    if (g_DisplayContext == nullptr)
        g_DisplayContext = ShellMainDisplayGLESContext();
}

void ReleaseBlitter() {}
} // namespace

bool InitEngineGLESContext(int)
{
    g_EngineContext = ShellGetGLESContext();
    ShellInitRendering();
    FetchDisplayContext();
    eagl::EAGLContext::SetCurrentContext(static_cast<eagl::EAGLContext*>(g_DisplayContext));
    return g_EngineContext != nullptr;
}

bool MakeEngineGLESContextCurrent()
{
    FetchDisplayContext();
    eagl::EAGLContext::SetCurrentContext(static_cast<eagl::EAGLContext*>(g_DisplayContext));
    return true;
}

void ClearCurrentGLESContext()
{
    eagl::EAGLContext::SetCurrentContext(nullptr);
}

void* GetCurrentGLESContext()
{
    return eagl::EAGLContext::CurrentContext();
}

void* GetSharedGLESContext()
{
    return g_EngineContext;
}

bool CheckGLESContextLost(bool* lost)
{
    *lost = false;
    return true;
}

void InstallGLESContextGlue()
{
    g_EngineContext = nullptr;
    g_DisplayContext = nullptr;
    static const GLESContextGlue kGlue{
        .initEngineContext = &InitEngineGLESContext,
        .makeEngineContextCurrent = &MakeEngineGLESContextCurrent,
        .clearCurrentContext = &ClearCurrentGLESContext,
        .getCurrentContext = &GetCurrentGLESContext,
        .checkContextLost = &CheckGLESContextLost,
        .releaseBlitter = &ReleaseBlitter,
        .notifyPresent = &NotifyPresentStatistics,
    };
    Service<const GLESContextGlue>::Set(&kGlue);
    static const GLESShellRenderingAPIQuery kShellAPI{&VeltoSelectedRenderingAPI};
    Service<const GLESShellRenderingAPIQuery>::Set(&kShellAPI);
}
