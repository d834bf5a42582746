#pragma once
// What the GLES device can do, detected once from the driver's strings,
// limits, API level and extension list. The device and its parts read their
// decisions here instead of asking GL again; the engine-wide GfxCaps gets
// the subset other subsystems ask for.
#include <cstdint>
#include <string>

// The API level the device was created for: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1,
// 4 ES 3.1 + extension pack, 5 unused, 6-13 desktop core 3.2 .. 4.5.
enum GLApiLevel : int32_t
{
    kGLApiNone = 0,
    kGLApiES20 = 1,
    kGLApiES30 = 2,
    kGLApiES31 = 3,
    kGLApiES31AEP = 4,
    kGLApiReserved = 5,
    kGLApiCore32 = 6,
    kGLApiCore33 = 7,
    kGLApiCore40 = 8,
    kGLApiCore41 = 9,
    kGLApiCore42 = 10,
    kGLApiCore43 = 11,
    kGLApiCore44 = 12,
    kGLApiCore45 = 13,
};

inline bool IsGLESLevel(int level)
{
    return level >= kGLApiES20 && level <= kGLApiES31AEP;
}
inline bool IsES3xLevel(int level)
{
    return level >= kGLApiES30 && level <= kGLApiES31AEP;
}
inline bool IsES31Level(int level)
{
    return level == kGLApiES31 || level == kGLApiES31AEP;
}
inline bool IsDesktopLevel(int level)
{
    return level >= kGLApiCore32 && level <= kGLApiCore45;
}
// Desktop levels from the given one on.
inline bool IsDesktopAtLeast(int level, GLApiLevel from)
{
    return IsDesktopLevel(level) && level >= from;
}

// The strings, limits and extensions capability detection reads. The call
// layer answers from GL; tests answer from tables.
class GLQueryInterface
{
public:
    virtual ~GLQueryInterface() = default;
    // 0 vendor, 1 renderer, 2 version; "" when GL delivers nothing.
    virtual std::string GetString(int which) = 0;
    // 0 when GL writes nothing.
    virtual int GetInteger(unsigned pname) = 0;
    virtual bool HasExtension(const char* name) = 0;
    // Every extension, each preceded by one blank (ES 2: the driver's string).
    virtual std::string GetExtensionString() = 0;
    struct FramebufferBits
    {
        int red, green, blue, alpha, depth, stencil, samples, sampleBuffers, coverageBuffers, coverageSamples;
    };
    virtual FramebufferBits GetFramebufferBits() = 0;
    // MiB of physical memory.
    virtual int GetPhysicalMemoryMB() = 0;
};

enum : int32_t
{
    kGLESRenderTextureFormatCount = 22,
    kGLESTextureFormatCount = 64,
    kGLESMaxShaderRendererNames = 10,
};

struct GLESCaps
{
    int32_t apiLevel = 0;
    bool forcedClamped = false;
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 0;
};

struct TextureCaps;

struct GfxCapsGLES
{
    GLESCaps gles;

    std::string rendererString, vendorString, versionString;
    std::string driverVersionString = "n/a";
    std::string fullVersionString;
    int32_t glesVersionNumber = 0;
    int32_t glMajorVersion = 0, glMinorVersion = 0;
    int32_t shaderCapsLevel = 30;
    bool isGLES = false, isGLES20 = false, hasES3Features = false;
    const char* shaderRendererNames[kGLESMaxShaderRendererNames] = {};
    int32_t shaderRendererNameCount = 0;

    // Vendors.
    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isAMD = false,
         isVivante = false;
    bool isPowerVROrAdreno = false, invalidateOnBind = false, clearOnBind = false, bindBufferToOwnTarget = false;
    // Vertices drawn between two flushes of the command stream (0: the frame
    // is flushed only when it ends), and the fewest that are flushed early
    // when the driver has finished all it was handed (0: never early).
    int32_t flushVertexInterval = 0;
    int32_t flushIdleVertexMinimum = 0;

    // Limits.
    int32_t maxTexUnits = 8, maxTexCoords = 8, maxTexImageUnits = 8;
    bool hasVertexTextures = false;
    int32_t maxTextureSize = 2048, maxCubeMapSize = 2048, maxRenderTextureSize = 2048;
    int32_t maxAnisotropy = 1;
    bool hasAnisoFilter = false;
    int32_t maxMRTs = 1;
    int32_t maxUniformBufferBindings = 0, maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    bool hasTransformFeedback = false;
    int32_t maxShaderStorageBufferBindings = 0, maxAtomicCounterBufferBindings = 0;
    float videoMemoryMB = 0.0f;
    bool hasStereo = false;

    // Textures.
    bool has3DTextures = false;
    int32_t npotSupport = 1, npotRenderTextureSupport = 1;
    bool hasMipMaxLevel = false, hasTextureBaseMaxLevel = false, hasMipLevelBias = false;
    bool hasTextureStorage = false, hasTextureStorageExtension = false;
    int32_t textureSwizzleMode = 0;
    bool hasSRGBTextures = false, hasSRGBDecode = false, hasSRGBCompressedS3TC = false, hasSRGBPVRTC = false;
    bool hasHalfFloatLinearFilter = false, hasFloatLinearFilter = false, hasMultisampleTextures = false;
    bool hasSamplerObjects = false, hasStencilTexturing = false, hasInternalFormatQuery2 = false;
    bool hasDepthTextures = false, hasStencilInDepthTexture = false, hasShadowSamplers = false,
         hasNativeShadowMap = false;
    bool hasS3TC = false;
    bool supportsTextureFormat[kGLESTextureFormatCount] = {};
    uint32_t halfFloatType = 0, srgbAlphaFormat = 0;

    // Framebuffers.
    bool hasRenderTextures = true, hasRenderToCubemap = true, hasRenderTextureMipmaps = true,
         hasRenderToMipLevels = true, usesGLProjection = true;
    bool hasMultiSampleAutoResolve = false, hasMultiSample = false;
    uint32_t maxSamplesQuery = 0;
    bool hasMRT = false, hasBlitFramebuffer = false, hasSeparateReadDrawFramebuffer = false,
         hasScaledResolveBlit = false, hasInvalidateFramebuffer = false;
    bool hasPackedDepthStencil = false, hasTwoSidedStencil = false, hasRenderTargetStencil = false, hasDepth24 = false;
    bool hasDepthNonLinear = false, hasCoverageSample = false;
    bool hasSRGBWriteControl = false, hasSRGBReadWrite = false, hasClearDepthf = false, hasReadFormatQuery = false;
    bool setDrawBufferNoneForDepthOnly = false, hasPolygonMode = false;
    int32_t defaultColorFormat = 0;
    bool hasScissoredClear = false, hasDiscardRenderTarget = true, opaqueSortHint = true, hasDeferredShadingHDR = false;
    bool desktopQualityFlag = false, desktopRenderFlag = false, nonDesktopLevel = false, isDesktopContext = false;
    bool supportsRenderTextureFormat[kGLESRenderTextureFormatCount] = {};

    // Buffers, drawing and programs.
    int32_t dsaMode = 0;
    int32_t bufferUpdateTarget = 1;
    bool hasMapBuffer = false, hasMapBufferRange = false, hasCopyBuffer = false, hasVertexFormatHalf = false;
    bool hasVertexArrayObjects = false, hasInstancing = false, hasBaseVertex = false, hasDrawIndirect = false,
         hasMultiDrawIndirect = false, hasIndirectParameters = false, hasQueryBuffer = false;
    bool hasComputeShaders = false, hasRandomWrite3D = false, hasUniformBuffers = false,
         useUniformBuffersForSkinning = false;
    bool hasGeometryShaders = false, hasTessellationShaders = false, useHighpDefaultPrecision = false;
    bool hasES2Compatibility = false, hasES3Compatibility = false, hasES31Compatibility = false;
    bool hasProgramBinaryHint = false;
    bool hasBlendDstColor = true, hasSeparateAlphaBlend = true, hasBlendSubtract = true, hasBlendMinMax = false;
    bool hasBlendAdvanced = false, hasBlendAdvancedCoherent = false;
    bool hasTimerQuery = false, hasDisjointTimerQuery = false;
    bool supportsRandomWriteFormat[kGLESRenderTextureFormatCount] = {};

    // Debug.
    bool hasKHRDebug = false, hasDebugOutput = false, hasDebugLabels = false;
};

// The record of the device that was made last (and the one detection fills).
GfxCapsGLES& GetGfxCapsGLES();
const GLESCaps* GetGLESCaps();

// Fills caps from the driver (see the field comments). Prints the report
// ("Renderer: ...", the extension list) to the console.
void DetectCapsGLES(GLQueryInterface& gl, GfxCapsGLES& caps, int level);

// Predicates shared with the render-texture probe.
bool HasTextureRG(GLQueryInterface& gl, int level, bool forced);
bool HasMultisampledRenderToTexture(GLQueryInterface& gl, bool forced);
bool HasS3TC(GLQueryInterface& gl, bool forced);
bool HasTextureStorage(GLQueryInterface& gl, const GfxCapsGLES& caps, int level, bool forced);
bool HasMRT(GLQueryInterface& gl, int level);

// The subset other subsystems read, copied into the engine-wide record.
void PublishGraphicsCaps(const GfxCapsGLES& caps);
// The texture code's record from the detected capabilities.
void PublishTextureCaps(const GfxCapsGLES& caps, TextureCaps& out);
