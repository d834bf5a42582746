#pragma once
// The main-thread layer over the device that clears "the current render
// target": the whole surface through the device, a part of it by a quad.
#include <cstdint>

namespace GraphicsHelper
{
// Flags: kGfxClearColor, kGfxClearDepth, kGfxClearStencil.
void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil);
} // namespace GraphicsHelper

// Draws the full-viewport clear quad; depth and stencil come from the clear
// shader's pass for the flags. Provided by the texture subsystem
// (Service<const ClearQuadDrawer>); without it a partial clear draws nothing.
struct ClearQuadDrawer
{
    void (*draw)(uint32_t clearFlags, const float color[4]);
};
