#pragma once
// The render targets the drawing tests' devices offer, written into the
// capability record by the tests that draw into them (the record's defaults,
// before a device fills it, have no ARGB32 targets and a 128-pixel limit):
// ARGB32, half float, shadow-map depth and RGB 565 targets up to 4096 pixels,
// and 3D textures.
#include "Runtime/gfx/GfxCaps.h"

namespace velto::test
{
inline void SetRenderTargetCaps(GfxCaps& caps = GetGfxCaps())
{
    for (int format : {0, 2, 3, 7})
        caps.supportsRenderTextureFormat[format] = true;
    caps.maxRenderTextureSize = 4096;
    caps.has3DTextures = true;
}
} // namespace velto::test
