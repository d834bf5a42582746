#include "Runtime/gfx/GfxDeviceSetup.h"

#include "Classes/VeltoAppController.h"

namespace
{
// One creator per rendering API code: 0 none, 1 unused, 2 and 3 OpenGL ES,
// 4 Metal.
constexpr int kRenderingAPICodeCount = 5;
GfxDeviceCreator g_Creators[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
static_assert(sizeof(g_Creators) / sizeof(g_Creators[0]) == kRenderingAPICodeCount,
              "one creator per rendering API code");
} // namespace

void SetGfxDeviceCreator(int renderingAPI, GfxDeviceCreator creator)
{
    if (renderingAPI >= 0 && renderingAPI < kRenderingAPICodeCount)
        g_Creators[renderingAPI] = creator;
}

bool InitializeGfxDevice()
{
    const int api = VeltoSelectedRenderingAPI();
    if (api < 2 || api > 4 || g_Creators[api] == nullptr)
        return false;
    return g_Creators[api](api);
}
