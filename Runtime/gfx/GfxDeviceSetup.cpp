#include "Runtime/gfx/GfxDeviceSetup.h"

#include <iterator>

namespace
{
GfxDeviceCreator g_Creators[kGfxRendererCodeCount] = {};
static_assert(std::size(g_Creators) == kGfxRendererMetal + 1, "a creator slot for every renderer code");
} // namespace

void SetGfxDeviceCreator(int renderingAPI, GfxDeviceCreator creator)
{
    if (renderingAPI >= 0 && renderingAPI < kGfxRendererCodeCount)
        g_Creators[renderingAPI] = creator;
}

bool InitializeGfxDevice(int api)
{
    if (api < kGfxRendererOpenGLES2 || api > kGfxRendererMetal || g_Creators[api] == nullptr)
        return false;
    return g_Creators[api](api);
}
