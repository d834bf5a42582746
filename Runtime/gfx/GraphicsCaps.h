#pragma once
// What the graphics device can do, as the rest of the engine asks it. Filled
// by the device when it is created; until then the values of an OpenGL ES 3
// device without compute. The shader level, render-texture support and the
// non-power-of-two render-texture support are kept in the one capability
// record, GfxCaps (GfxCaps.h), which scripts and the device both read.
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

    // The device decodes RGBM lightmaps (used from shader level 30 up).
    bool rgbmLightmapDecoding = false;
    bool has3DTexture = true;
    bool hasComputeShaders = false;
    bool supportsRenderTextureFormat[kRenderTextureFormatCount] = {true, false, true, true, false, false, false, true};
    int32_t maxRenderTextureSize = 4096;
    int32_t maxTextureUnits = 16;
    // The device's Clear honours the viewport (no quad needed for a part of
    // the target).
    bool clearHonoursViewport = false;
    bool hasNativeQuads = false;
    // Immediate mode writes into dynamic-VBO chunks instead of its own buffer.
    bool immediateModeUsesDynamicVBO = false;
    // Vertex inputs numbered from 12 (vertex) on instead of the fixed slots.
    bool alternativeAttributeNumbering = false;
    // The GL context also accepts programs of these ES versions.
    bool acceptsES20Programs = false;
    bool acceptsES30Programs = false;
    bool acceptsES31Programs = false;
};

GraphicsCaps& GetGraphicsCaps();
