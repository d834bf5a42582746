#pragma once
// The process-wide capability record the engine reads (shaders, scripts,
// render textures, cameras, immediate mode): its defaults before a device
// exists, filled by the back end when the device starts, and the flags
// derived once it is filled.
#include <cstdint>
#include <string>

enum NPOTRenderTextureSupport : int32_t
{
    kNPOTRenderTextureNone = 0,
    kNPOTRenderTextureRestricted = 1,
    kNPOTRenderTextureFull = 2,
};

struct GfxCaps
{
    static constexpr int kMaxShaderRendererNames = 10;
    static constexpr int kTextureFormatCount = 64;
    static constexpr int kRenderTextureFormatCount = 22;

    GfxCaps();

    std::string rendererString, vendorString, versionString, fullVersionString, driverVersionString;
    int shaderCapsLevel = 20;
    int shaderCapsExtra = 4;
    float videoMemoryMB = 16.0f;
    bool usesGLProjection = false;
    bool needsHalfTexelOffset = false;
    int maxAnisotropy = 1;
    int maxTexUnits = 8;
    int maxTexCoords = 1;
    int maxTexImageUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool hasRenderTextures = false;
    bool has3DTextures = false;
    bool hasComputeShaders = false;
    // Draws of several instances in one call (set by the back end from what
    // the driver offers).
    bool hasInstancing = false;
    int npotSupport = 0;
    int npotRenderTextureSupport = 0;
    // The device's Clear honours the viewport; false makes a partial clear
    // draw a quad.
    bool hasScissoredClear = true;
    bool hasNativeShadowMap = true;
    bool desktopQualityFlag = true;
    bool desktopRenderFlag = true;
    bool hasGrabPass = true;
    bool hasShadowSamplers = false;
    bool hasRenderTargetStencil = false;
    bool hasTwoSidedStencil = false;
    // Blending the back end can do.
    bool hasBlendDstColor = false;
    bool hasSeparateAlphaBlend = false;
    bool hasBlendSubtract = false;
    bool hasBlendMinMax = false;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    // The program-API texts a GLES context accepts (e.g. "gles3 ").
    std::string shaderRendererNames[kMaxShaderRendererNames];
    int shaderRendererNameCount = 0;
    struct
    {
        int apiLevel = 0;
    } gles;
    int glMajorVersion = 0;
    int glMinorVersion = 0;
    bool hasLegacyDeferred = false;
    bool hasDeferredShading = false;
    // The deferred shading path may light into a half- or full-float target.
    bool hasDeferredShadingHDR = false;
    uint8_t randomWriteFormatTable[188];

    // The device decodes RGBM lightmaps (used from shader level 30 up).
    bool rgbmLightmapDecoding = false;
    bool hasNativeQuads = false;
    // Linking a program is costly (a driver that compiles at link): shaders
    // create a variant's program when it is first drawn, not at load.
    bool linksProgramsAtFirstUse = false;
    // Immediate mode writes into dynamic-VBO chunks instead of its own buffer.
    bool immediateModeUsesDynamicVBO = false;
    // Vertex inputs numbered from 12 (vertex) on instead of the fixed slots.
    bool alternativeAttributeNumbering = false;
    // The GL context also accepts programs of these ES versions.
    bool acceptsES20Programs = false;
    bool acceptsES30Programs = false;
    bool acceptsES31Programs = false;

    // Derived flags, once the device has filled the record.
    void FinishInitialization(uint64_t physicalMemoryMB);
};

GfxCaps& GetGfxCaps();
