#include "Runtime/gfx/GraphicsHelper.h"

#include "core/math/Rect.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"

void GraphicsHelper::Clear(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int width = device.GetCurrentTargetWidth();
    const int height = device.GetCurrentTargetHeight();
    // A device clear takes the whole surface: only a viewport that covers it
    // may clear through the device, unless the device honours the viewport.
    const bool whole = viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
    if (GetGfxCaps().hasScissoredClear || whole)
    {
        device.Clear(clearFlags, color, depth, stencil);
        return;
    }
    if (const ClearQuadDrawer* drawer = Service<const ClearQuadDrawer>::Get())
        drawer->draw(clearFlags, color);
}
