#pragma once
// What the graphics device can do, as the rest of the engine asks it. Filled
// by the device when it is created; until then the values of an OpenGL ES 3
// device without compute.
#include <cstdint>

enum NPOTRenderTextureSupport : int32_t
{
    kNPOTRenderTextureNone = 0,
    kNPOTRenderTextureRestricted = 1,
    kNPOTRenderTextureFull = 2,
};

struct GraphicsCaps
{
    static constexpr int kRenderTextureFormatCount = 22;

    int32_t shaderLevel = 30;
    bool has3DTexture = true;
    bool hasComputeShaders = false;
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {true, false, true, true, false, false, false, true};
    int32_t npotRenderTextures = kNPOTRenderTextureFull;
    // Render textures may be switched off as a whole (RenderTexture::IsEnabled).
    bool renderTexturesEnabled = true;
};

GraphicsCaps& GetGraphicsCaps();
