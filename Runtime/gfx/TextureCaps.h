#pragma once
// What the device can do with textures and render textures, as the texture
// code asks it. Filled by the device when it is created; until then the
// values of an OpenGL ES 3 device.
#include <cstdint>

struct TextureCaps
{
    static constexpr int kTextureFormatCount = 62;
    static constexpr int kRenderTextureFormatCount = 22;

    // Non-power-of-two textures: 0 none, 1 restricted (no mips, clamp), 2 full.
    int32_t npotSupport = 2;
    bool compressedNeedsPowerOfTwo = false;
    int32_t maxTextureSize = 4096;
    bool hasS3TC = false;
    bool supportsTextureFormat[kTextureFormatCount] = {};

    // Render textures.
    bool hasMipMappedRenderTextures = true;
    bool noMipMappedCubeRenderTextures = false;
    bool noMipMapped3DRenderTextures = false;
    bool hasRenderToCubemap = true;
    bool has3DRandomWrite = false;
    bool hasMultiSample = true;
    bool resolvesMultiSampleAutomatically = false;
    // Bit (1 << samples) set when that sample count works, per format.
    uint32_t colorSampleMask[kRenderTextureFormatCount] = {};
    uint32_t colorSampleMaskSRGB[kRenderTextureFormatCount] = {};
    uint32_t depthSampleMask[3] = {0x17, 0x17, 0x17};
    bool hasShadowSamplers = true;
    bool hasDepthTextures = true;
    bool hasStencilInDepthTexture = true;
    bool noSampleableRenderTextureDepth = false;
    // Projections and read-back follow GL conventions (bottom-up targets).
    bool usesGLStyleProjection = true;
    bool readbackIsUpsideDown = true;
    bool hasHalfFloatLinearFilter = true;
    bool hasFloatLinearFilter = false;

    TextureCaps();
};

TextureCaps& GetTextureCaps();
