#include "Runtime/gfx/GfxDeviceSetup.h"

namespace
{
GfxDeviceCreator g_Creators[5] = {};
}

void SetGfxDeviceCreator(int renderingAPI, GfxDeviceCreator creator)
{
    if (renderingAPI >= 0 && renderingAPI < 5)
        g_Creators[renderingAPI] = creator;
}

bool InitializeGfxDevice(int api)
{
    if (api < 2 || api > 4 || g_Creators[api] == nullptr)
        return false;
    return g_Creators[api](api);
}
