#pragma once
// A clear inside an open pass is drawn with the built-in clear shader; the
// texture module owns that shader and provides the clear through
// Service<const MetalClearHook> (filled at start-up by the shell).
#include <cstdint>

struct MetalClearHook
{
    void (*clearWithShader)(uint32_t clearFlags, const float color[4], float depth, int stencil) = nullptr;
};
