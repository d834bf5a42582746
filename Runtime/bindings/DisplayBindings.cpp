// VeltoEngine.Display: the platform's display connections, named by the
// handle the managed display carries (null: the main screen).
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/ios/ShellFunctions.h"

namespace
{
struct ManagedRenderBuffer
{
    int32_t renderTextureInstanceID;
    void* buffer;
};
static_assert(sizeof(ManagedRenderBuffer) == 16, "VeltoEngine.RenderBuffer layout");

void Display_CUSTOM_GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    int w = 0, h = 0;
    ShellDisplaySize(display, &w, &h);
    *width = w;
    *height = h;
}

// System and rendering extents are the same on this platform.
void Display_CUSTOM_GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    Display_CUSTOM_GetSystemExtImpl(display, width, height);
}

void Display_CUSTOM_GetRenderingBuffersImpl(void* display, ManagedRenderBuffer* color, ManagedRenderBuffer* depth)
{
    RenderSurfaceBase* colorSurface = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    ShellDisplayRenderBuffers(display, &colorSurface, &depthSurface);
    color->buffer = colorSurface;
    depth->buffer = depthSurface;
}

void Display_CUSTOM_SetRenderingResolutionImpl(void* display, int32_t width, int32_t height)
{
    ShellSetDisplayRenderingResolution(display, width, height);
}

void Display_CUSTOM_ActivateDisplayImpl(void*, int32_t, int32_t, int32_t) {}

void Display_CUSTOM_SetParamsImpl(void*, int32_t, int32_t, int32_t, int32_t) {}

// No mouse on this platform.
int32_t Display_CUSTOM_RelativeMouseAtImpl(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}
} // namespace

void RegisterDisplayBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Display::GetSystemExtImpl", &Display_CUSTOM_GetSystemExtImpl},
        {"VeltoEngine.Display::GetRenderingExtImpl", &Display_CUSTOM_GetRenderingExtImpl},
        {"VeltoEngine.Display::GetRenderingBuffersImpl", &Display_CUSTOM_GetRenderingBuffersImpl},
        {"VeltoEngine.Display::SetRenderingResolutionImpl", &Display_CUSTOM_SetRenderingResolutionImpl},
        {"VeltoEngine.Display::ActivateDisplayImpl", &Display_CUSTOM_ActivateDisplayImpl},
        {"VeltoEngine.Display::SetParamsImpl", &Display_CUSTOM_SetParamsImpl},
        {"VeltoEngine.Display::RelativeMouseAtImpl", &Display_CUSTOM_RelativeMouseAtImpl},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
