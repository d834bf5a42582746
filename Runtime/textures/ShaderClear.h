#pragma once
// Clearing the active target by drawing with the built-in clear shader, the
// unit quad of image blits, and binding surfaces with their pending load and
// store actions (SetRenderTargetsWithActions, RenderTexture.h).
#include "Runtime/gfx/BuiltinShaderParams.h"

#include <cstdint>

class GfxDevice;

// What the clear needs of the shaders subsystem (Service<const ClearShaderHooks>): the pass
// count of the clear shader's active subshader (0 without the shader), and
// applying pass n (pass n clears the buffers of clear flags n) with the
// caller's state key and pass context, giving the vertex channel bindings.
struct ClearShaderHooks
{
    int (*passCount)() = nullptr;
    bool (*applyPass)(int pass, int stateKey, void* passContext, VertexChannelBindings& bindings) = nullptr;
};

// Clears the buffers of flags (bit 0 colour, 1 depth, 2 stencil) of the
// active target to the colour and depth (0 near .. 1 far); the stencil value
// comes from the pass. Wireframe and matrices are restored afterwards.
void ClearWithShader(uint32_t clearFlags, const float color[4], float depth, int stateKey, void* passContext);
// A unit quad at z 0.1 with coordinates up to (uMax, vMax), flipped
// vertically on request.
void DrawBlitQuad(GfxDevice& device, const VertexChannelBindings* bindings, bool flipVertically, float uMax,
                  float vMax);
