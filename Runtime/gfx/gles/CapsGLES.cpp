// Capability detection. Every rule works on one code path for ES 2.0, ES 3.x
// and desktop core levels; "forced" (-force-clamped) switches off whatever an
// extension alone would turn on.
#include "Runtime/gfx/gles/CapsGLES.h"

#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/gfx/gles/GLHeadersGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
// The record behind GetGfxCapsGLES. It has static storage, so a pointer into it stays good for the
// life of the program.
GfxCapsGLES gCaps;
// Null until DetectCapsGLES runs, then points at the gles part of the record passed to it, so that
// record must outlive all readers. It is set at the start of detection: a non-null pointer does
// not yet mean that the fields behind it are filled.
const GLESCaps* gGLESCaps = nullptr;

// Texture formats the support table names.
enum : int
{
    // The values are indices into supportsTextureFormat and must stay below
    // kGLESTextureFormatCount. PublishTextureCaps indexes the same table with names from
    // TextureFormatIDs.h, so both numberings have to agree. The First/Last pairs are inclusive
    // ranges.
    kTexARGB4444 = 2,
    kTexARGB32 = 5,
    kTexARGBFloat = 6,
    kTexBGR24 = 8,
    kTexR16 = 9,
    kTexDXT1 = 10,
    kTexDXT3 = 11,
    kTexDXT5 = 12,
    kTexBGRA32 = 14,
    kTexRHalf = 15,
    kTexRGHalf = 16,
    kTexRGBAHalf = 17,
    kTexRFloat = 18,
    kTexRGFloat = 19,
    kTexRGBAFloat = 20,
    kTexPVRTCFirst = 30,
    kTexPVRTCLast = 33,
    kTexETC_RGB4 = 34,
    kTexATC_RGB4 = 35,
    kTexATC_RGBA8 = 36,
    kTexEACFirst = 41,
    kTexETC2Last = 47,
    kTexASTCFirst = 48,
    kTexASTCLast = 59,
};

// Rounds up to a power of two, and a value that is one already stays as it is. With a 32-bit
// unsigned, anything above 0x80000000 wraps to 0.
unsigned RoundUpToPowerOfTwo(unsigned v)
{
    if (v == 0)
        return 0;
    // Stepping down first is what keeps exact powers: 4096 becomes 4095, fills to 4095 and comes
    // back as 4096. Without it the result would be 8192.
    --v;
    // The shifts copy the highest set bit into every lower one, so adding 1 carries to the next
    // power. For 3000: 2999 is 0xBB7, fills to 0xFFF, and the result is 4096.
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Splits versionString and fills glesVersionNumber, driverVersionString and fullVersionString. The
// caller must have stored the string and the defaults (0 and "n/a") first, because a string that
// does not begin with the words OpenGL and ES leaves the first two untouched.
void ParseVersion(GfxCapsGLES& caps)
{
    // At most four words; the fourth keeps the rest (blanks included).
    std::vector<std::string> words;
    const std::string& text = caps.versionString;
    size_t pos = 0;
    while (pos < text.size() && words.size() < 4)
    {
        // Skipping the whole run of blanks means that doubled blanks do not produce empty words,
        // which would shift the positions tested below.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos >= text.size())
            break;
        // With three words taken, the remainder is kept in one piece: "OpenGL ES 3.2 build 7 beta"
        // gives "OpenGL", "ES", "3.2" and "build 7 beta", the last being the driver's own version
        // text.
        if (words.size() == 3)
        {
            words.push_back(text.substr(pos));
            break;
        }
        const size_t end = text.find(' ', pos);
        words.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? text.size() : end;
    }
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" is stored as 3. Text that does not begin with a number
        // gives 0. HasTextureStorage compares this major number with 2.
        caps.glesVersionNumber = std::atoi(words[2].c_str());
        if (words.size() == 4)
            caps.driverVersionString = words[3];
    }
    // Desktop version strings begin with the number itself, so they get the prefix: "4.6.0 x"
    // becomes "OpenGL 4.6.0 x". An empty string becomes "OpenGL " with nothing after it.
    const bool startsWithOpenGL = !words.empty() && words[0] == "OpenGL";
    caps.fullVersionString = startsWithOpenGL ? text : "OpenGL " + text;
}
} // namespace

GfxCapsGLES& GetGfxCapsGLES()
{
    return gCaps;
}

const GLESCaps* GetGLESCaps()
{
    return gGLESCaps;
}

// One- and two-channel textures are core at the levels tested first, so forced matters just below
// them. DetectCapsGLES combines the answer with half and float support for the R and RG formats.
bool HasTextureRG(GLQueryInterface& gl, int level, bool forced)
{
    if (IsDesktopLevel(level) || IsES3xLevel(level))
        return true;
    if (forced)
        return false;
    return gl.HasExtension("GL_EXT_texture_rg") || gl.HasExtension("GL_ARB_texture_rg");
}

// Covers rendering with samples into an ordinary texture that the driver resolves by itself. A
// true result also makes DetectCapsGLES report plain multisampling on ES 2.0.
bool HasMultisampledRenderToTexture(GLQueryInterface& gl, bool forced)
{
    if (forced)
        return false;
    return gl.HasExtension("GL_EXT_multisampled_render_to_texture") ||
           gl.HasExtension("GL_IMG_multisampled_render_to_texture");
}

// S3TC is not core at any GL level, so there is no level test and forced turns it off on desktop
// too.
bool HasS3TC(GLQueryInterface& gl, bool forced)
{
    if (forced)
        return false;
    return gl.HasExtension("GL_EXT_texture_compression_s3tc") || gl.HasExtension("WEBGL_compressed_texture_s3tc") ||
           gl.HasExtension("WEBKIT_WEBGL_compressed_texture_s3tc");
}

// Immutable texture storage. caps must already hold glesVersionNumber, so ParseVersion has to run
// before this is called.
bool HasTextureStorage(GLQueryInterface& gl, const GfxCapsGLES& caps, int level, bool forced)
{
    if (IsDesktopAtLeast(level, kGLApiCore42))
        return true;
    // One return serves both cases: an ES 3.x level yields true even when forced, and any other
    // forced level yields false.
    if (IsES3xLevel(level) || forced)
        return IsES3xLevel(level);
    if (gl.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!gl.HasExtension("GL_EXT_texture_storage"))
        return false;
    // At the ES 2.0 level the extension counts only together with the max-level control, or when
    // the context's version string names a later ES. A context reporting "OpenGL ES 3.0" without
    // the Apple extension passes, since 3 > 2; one reporting 2.0 does not.
    if (level == kGLApiES20 && !gl.HasExtension("GL_APPLE_texture_max_level"))
        return caps.glesVersionNumber > 2;
    return true;
}

bool HasMRT(GLQueryInterface& gl, int level)
{
    if (IsES3xLevel(level) || IsDesktopLevel(level))
        return true;
    // The NV route needs both names: one extension brings the draw-buffers call, the other the
    // colour attachments past the first.
    if (level == kGLApiES20)
        return gl.HasExtension("WEBGL_draw_buffers") ||
               (gl.HasExtension("GL_NV_draw_buffers") && gl.HasExtension("GL_NV_fbo_color_attachments"));
    return false;
}

// Fills caps from the context's strings, limits and extensions. The order of the steps matters,
// since later rules read earlier results: the version words, the renderer flags,
// hasRenderTargetStencil, textureSwizzleMode and hasComputeShaders among them.
// supportsRenderTextureFormat is not touched here, and a limit whose feature is absent may keep
// the value it had before the call.
void DetectCapsGLES(GLQueryInterface& gl, GfxCapsGLES& caps, int level)
{
    auto ext = [&gl](const char* name) { return gl.HasExtension(name); };
    const bool es2 = level == kGLApiES20;
    const bool es3x = IsES3xLevel(level);
    const bool es31 = IsES31Level(level);
    const bool aep = level == kGLApiES31AEP;
    const bool es = IsGLESLevel(level);
    const bool desktop = IsDesktopLevel(level);
    auto gl_ = [level](GLApiLevel from) { return IsDesktopAtLeast(level, from); };

    // 1. Identity and version.
    gGLESCaps = &caps.gles;
    caps.gles.apiLevel = level;
    // ES 2.0 has no GL_MAJOR_VERSION or GL_MINOR_VERSION query; asking would raise a GL error and
    // leave no usable number.
    if (es2)
    {
        caps.glMajorVersion = 2;
        caps.glMinorVersion = 0;
    }
    else
    {
        caps.glMajorVersion = gl.GetInteger(GL_MAJOR_VERSION);
        caps.glMinorVersion = gl.GetInteger(GL_MINOR_VERSION);
    }
    // ES 3.1 levels and core 4.3 get 50, ES 3.0 and core 3.2 to 4.2 get 40, the rest 30. The range
    // test relies on the desktop levels being numbered in ascending order without foreign levels
    // between them.
    if (es31 || gl_(kGLApiCore43))
        caps.shaderCapsLevel = 50;
    else if (level == kGLApiES30 || (level >= kGLApiCore32 && level <= kGLApiCore42))
        caps.shaderCapsLevel = 40;
    else
        caps.shaderCapsLevel = 30;
    // The arguments are the query interface's own indices (0 vendor, 1 renderer, 2 version), not
    // GL enumerants. The renderer string feeds the vendor flags and the version string feeds
    // ParseVersion, so both are read before those steps.
    caps.rendererString = gl.GetString(1);
    caps.vendorString = gl.GetString(0);
    caps.versionString = gl.GetString(2);
    const bool forced = HasCommandLineArgument("force-clamped");
    caps.gles.forcedClamped = forced;
    // These defaults must be set before ParseVersion, which overwrites them just for version
    // strings in the ES form.
    caps.driverVersionString = "n/a";
    caps.glesVersionNumber = 0;

    // 2. Version words.
    ParseVersion(caps);

    // 3. The screen's colour format.
    auto colorFormatFromBits = [&]
    {
        // Desktop reports 0 without looking at the framebuffer. Elsewhere an exact 5-6-5 layout
        // gives 4 and any other bit depths give 0.
        if (desktop)
        {
            caps.defaultColorFormat = 0;
            return;
        }
        const GLQueryInterface::FramebufferBits bits = gl.GetFramebufferBits();
        caps.defaultColorFormat = (bits.red == 5 && bits.green == 6 && bits.blue == 5) ? 4 : 0;
    };
    colorFormatFromBits();

    // 4. Vendors. Every renderer used to be taken for PowerVR here; the flag
    // now follows the renderer string like the others.
    const std::string& r = caps.rendererString;
    // A case-sensitive substring test, so more than one flag can come out true. Rules further down
    // for stencil, compressed formats, read-format queries and precision depend on these flags,
    // which is why they are settled early.
    auto has = [&r](const char* word) { return r.find(word) != std::string::npos; };
    caps.isPowerVR = has("PowerVR");
    caps.isMali = has("Mali");
    caps.isAdreno = has("Adreno");
    caps.isTegra = has("Tegra");
    caps.isIntel = has("Intel");
    caps.isAMD = has("AMD") || has("ATI");
    caps.isVivante = has("Vivante");
    caps.isPowerVROrAdreno = caps.isPowerVR || caps.isAdreno;
    caps.invalidateOnBind = caps.isAdreno;
    caps.clearOnBind = caps.isMali || caps.isPowerVR;
    caps.bindBufferToOwnTarget = caps.isMali;
    // Mesa's llvmpipe bins draws on the calling thread and rasterizes them
    // only when the commands are flushed: handed the frame in pieces, its
    // threads rasterize the first draws while the rest are being made. A
    // piece goes as soon as they are idle, or they wait for the interval.
    caps.flushVertexInterval = has("llvmpipe") ? 6144 : 0;
    caps.flushIdleVertexMinimum = has("llvmpipe") ? 1024 : 0;
    caps.isGLES = es;
    caps.isGLES20 = es2;
    caps.hasES3Features = !es2;
    caps.hasRenderTextures = caps.hasRenderToCubemap = caps.hasRenderTextureMipmaps = caps.hasRenderToMipLevels = true;
    caps.usesGLProjection = true;
    caps.hasScissoredClear = false;
    caps.hasDiscardRenderTarget = caps.opaqueSortHint = true;
    caps.hasDeferredShadingHDR = !es2;
    caps.desktopQualityFlag = caps.desktopRenderFlag = desktop;
    caps.nonDesktopLevel = !desktop;
    caps.isDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    caps.hasSRGBReadWrite = false;
    caps.hasProgramBinaryHint = false;
    caps.hasBlendDstColor = caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = true;
    // A guess from system memory, not a driver query: round up to a power of two and take a
    // quarter, so 7800 MB becomes 8192 and then 2048. A failed reading of 0 gives 0, which
    // PublishGraphicsCaps treats as unknown.
    caps.videoMemoryMB = static_cast<float>(RoundUpToPowerOfTwo(static_cast<unsigned>(gl.GetPhysicalMemoryMB())) >> 2);
    // The desktop test comes first so that GL_STEREO, which ES does not have, is not queried
    // there.
    caps.hasStereo = desktop && gl.GetInteger(GL_STEREO) == 1;

    // 5. Debug, NV depth and coverage, compute, drawing features.
    caps.hasKHRDebug = false;
    caps.hasDebugOutput = false;
    caps.hasDebugLabels = ext("GL_EXT_debug_label");
    caps.hasDepthNonLinear = !forced && ext("GL_NV_depth_nonlinear");
    caps.hasCoverageSample = !forced && ext("GL_NV_coverage_sample");
    // Compute is core at these levels. Below them all three extensions are required, since a
    // compute shader without storage buffers or image writes has hardly any way to hand back
    // results.
    if (gl_(kGLApiCore43) || es31)
        caps.hasComputeShaders = true;
    else
        caps.hasComputeShaders = !forced && ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                                 ext("GL_ARB_shader_storage_buffer_object");
    if (caps.hasComputeShaders)
    {
        // 24 and 8 are the lengths of the call layer's shadow arrays (kGLStorageBufferSlots and
        // kGLAtomicCounterSlots). A higher limit would admit slots that have no entry there. A
        // driver offering 96 storage bindings is reported with 24.
        caps.maxShaderStorageBufferBindings = std::min(gl.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        caps.maxAtomicCounterBufferBindings = std::min(gl.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    // The pattern of many rules below: core levels first, then a branch that settles ES and forced
    // together by returning the ES answer, and the extensions last. Forced on ES 3.1 therefore
    // still gives true, while forced on a lower level gives false.
    if (gl_(kGLApiCore40))
        caps.hasDrawIndirect = true;
    else if (es31 || forced)
        caps.hasDrawIndirect = es31;
    else
        caps.hasDrawIndirect = ext("GL_ARB_draw_indirect");
    caps.hasMultiDrawIndirect =
        gl_(kGLApiCore43) || (!forced && (ext("GL_EXT_multi_draw_indirect") || ext("GL_ARB_multi_draw_indirect")));
    caps.hasIndirectParameters = !forced && ext("GL_ARB_indirect_parameters");

    // 6. The report.
    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    ConsolePrintf("GLES:     %d\n", caps.glesVersionNumber);
    // An empty list is logged as a problem but does not stop detection; the rules below ask for
    // each extension by name through HasExtension.
    const std::string extensions = gl.GetExtensionString();
    if (extensions.empty())
        ConsoleProblemPrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintLongMessageLines(extensions.c_str(), -1);

    // 7. Buffers and direct state access.
    if (gl_(kGLApiCore45))
        caps.dsaMode = 2;
    else if (forced)
        caps.dsaMode = 0;
    else if (ext("GL_ARB_direct_state_access"))
        caps.dsaMode = 2;
    else if (ext("GL_EXT_direct_state_access"))
        caps.dsaMode = 1;
    else
        caps.dsaMode = 0;
    // The values match GLBufferTargetIndex: 2 is kGLBufferCopyWrite and 1 is kGLBufferArray. The
    // copy target exists only with copy-buffer support, hence the fallback to the array target on
    // plain ES 2.0.
    caps.bufferUpdateTarget = (desktop || es3x || (!forced && ext("GL_ARB_copy_buffer"))) ? 2 : 1;

    // Multisampling.
    caps.hasMultiSampleAutoResolve = HasMultisampledRenderToTexture(gl, forced);
    // Needs hasMultiSampleAutoResolve from the line before. The NV extension counts only with its
    // blit companion, because its multisampled renderbuffers are resolved by a blit.
    if (es3x || desktop)
        caps.hasMultiSample = true;
    else if (forced)
        caps.hasMultiSample = false;
    else if (caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = true;
    else if (ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else if (ext("GL_NV_framebuffer_multisample"))
        caps.hasMultiSample = ext("GL_NV_framebuffer_blit");
    else
        caps.hasMultiSample = false;
    // The IMG extension has an enumerant of its own for the sample limit, while the EXT one shares
    // the value of GL_MAX_SAMPLES.
    caps.maxSamplesQuery = ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES;
    if (caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        caps.gles.maxSamples = gl.GetInteger(caps.maxSamplesQuery);

    // sRGB.
    if (desktop || es3x)
        caps.hasSRGBTextures = true;
    else
        caps.hasSRGBTextures = !forced && (ext("GL_EXT_sRGB") || ext("GL_EXT_texture_sRGB"));
    caps.hasSRGBDecode = !forced && ext("GL_EXT_texture_sRGB_decode");
    caps.hasS3TC = HasS3TC(gl, forced);
    caps.hasSRGBCompressedS3TC = desktop ? caps.hasS3TC : ext("GL_NV_sRGB_formats");
    caps.hasSRGBPVRTC = es && ext("GL_EXT_pvrtc_sRGB");

    // Texture features.
    caps.has3DTextures = es2 ? ext("GL_OES_texture_3D") : true;
    // 2 is full support. 1 is what plain ES 2.0 offers: sizes that are not powers of two work only
    // with clamped edges and without mipmaps.
    if (desktop || es3x)
        caps.npotSupport = 2;
    else if (forced)
        caps.npotSupport = 1;
    else
        caps.npotSupport = (ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.hasMipMaxLevel = !es2 || ext("GL_APPLE_texture_max_level");
    caps.hasTextureBaseMaxLevel = !es2;
    caps.hasMipLevelBias = desktop;
    caps.hasTextureStorage = HasTextureStorage(gl, caps, level, forced);
    // Asks as if the level were ES 2.0, so the core-level shortcuts are skipped and the extensions
    // alone decide. A real ES 2.0 level reports false here; its answer is in hasTextureStorage.
    caps.hasTextureStorageExtension = es2 ? false : HasTextureStorage(gl, caps, kGLApiES20, forced);
    // 2 means GL can swizzle channels on sampling, 1 that only BGRA data can be uploaded directly,
    // 0 neither. The format table reads this later: R16 needs 2, BGRA32 takes either 1 or 2.
    if (es3x || desktop)
        caps.textureSwizzleMode = 2;
    else if (forced)
        caps.textureSwizzleMode = 0;
    else if (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle"))
        caps.textureSwizzleMode = 2;
    else if (ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
             ext("GL_IMG_texture_format_BGRA8888"))
        caps.textureSwizzleMode = 1;
    else
        caps.textureSwizzleMode = 0;
    caps.hasHalfFloatLinearFilter =
        !es2 || ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float");
    // ES 3.x filters half-float textures in core but not 32-bit float ones, so unlike the line
    // above this one excuses desktop alone from the extension test.
    caps.hasFloatLinearFilter = desktop || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
    caps.hasMultisampleTextures = (desktop || es31) || (!forced && ext("GL_ARB_texture_multisample"));
    caps.hasSamplerObjects = (gl_(kGLApiCore33) || es3x) || (!forced && ext("GL_ARB_sampler_objects"));
    caps.hasStencilTexturing = (gl_(kGLApiCore43) || es31) || (!forced && ext("GL_ARB_stencil_texturing"));
    caps.hasInternalFormatQuery2 = gl_(kGLApiCore43) || (!forced && ext("GL_ARB_internalformat_query2"));
    // The OES half-float enumerant has a different value from the core one, so the wrong choice
    // makes uploads fail with a GL error. The sRGB format differs likewise: unsized for the ES 2.0
    // extension, sized from ES 3.0 on.
    caps.halfFloatType = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    caps.srgbAlphaFormat = es2 ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;

    // Limits.
    const int units = std::min(gl.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    // units is held to 32, the length of the call layer's per-unit arrays
    // (kGLMaxCachedTextureUnits). A driver offering 192 combined units is reported with 32.
    caps.maxTexUnits = caps.maxTexCoords = caps.maxTexImageUnits = units;
    // ES 2.0 allows a driver to offer zero texture units in the vertex shader, so the limit itself
    // is the test.
    caps.hasVertexTextures = gl.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = gl.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = gl.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = gl.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    // The limit may be queried only where the extension exists. Otherwise 1 stands for no
    // anisotropy, and hasAnisoFilter becomes false.
    if ((!forced && ext("GL_EXT_texture_filter_anisotropic")) || ext("WEBKIT_EXT_texture_filter_anisotropic"))
        caps.maxAnisotropy = gl.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    else
        caps.maxAnisotropy = 1;
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    colorFormatFromBits();

    // Render targets.
    caps.hasMRT = HasMRT(gl, level);
    // Held to 1 through 8, so there is at least one target even if the query returns 0. Without
    // MRT the limit is not queried.
    caps.maxMRTs = caps.hasMRT ? std::clamp(gl.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    if (desktop)
        caps.hasBlitFramebuffer = caps.hasSeparateReadDrawFramebuffer = true;
    else if (es3x || forced)
    {
        caps.hasBlitFramebuffer = es3x;
        // Separate bindings are the weaker feature: the Apple extension adds read and draw
        // framebuffer targets for its resolve call, but no general blit.
        caps.hasSeparateReadDrawFramebuffer = caps.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    }
    else if (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer"))
        caps.hasBlitFramebuffer = caps.hasSeparateReadDrawFramebuffer = true;
    else
    {
        caps.hasBlitFramebuffer = ext("GL_ARB_framebuffer_blit");
        caps.hasSeparateReadDrawFramebuffer = caps.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    }
    caps.hasScaledResolveBlit = !forced && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    if (gl_(kGLApiCore43))
        caps.hasInvalidateFramebuffer = true;
    else if (es3x || forced)
        caps.hasInvalidateFramebuffer = es3x;
    else
        caps.hasInvalidateFramebuffer = ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer");
    const bool packedByExtension = ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil");
    caps.hasPackedDepthStencil = caps.hasTwoSidedStencil = !es2 || packedByExtension;
    // Decided before the depth textures, whose stencil flag is derived from it. On ES 2.0 a
    // renderer flagged isAdreno needs the cube-map depth extension in addition to a packed format.
    if (es3x || desktop)
        caps.hasRenderTargetStencil = true;
    else if (es2)
        caps.hasRenderTargetStencil =
            packedByExtension && (!caps.isAdreno || ext("GL_OES_depth_texture_cube_map"));
    else
        caps.hasRenderTargetStencil = false;
    caps.hasDepth24 = !es2 || ext("GL_OES_depth24");
    // In ES 3.x the conversion on writing to an sRGB target is on by itself; it takes an extension
    // to switch it, so ES 3.x has to ask as well.
    if (desktop)
        caps.hasSRGBWriteControl = true;
    else
        caps.hasSRGBWriteControl = !forced && (ext("GL_EXT_sRGB_write_control") || ext("GL_ARB_framebuffer_sRGB"));
    // The float form of the clear-depth call comes from ES, and desktop gained it with 4.1 or the
    // ES2 compatibility extension. Older desktop contexts have just the double form.
    if (gl_(kGLApiCore41))
        caps.hasClearDepthf = true;
    else if (es || forced)
        caps.hasClearDepthf = es;
    else
        caps.hasClearDepthf = ext("GL_ARB_ES2_compatibility");
    if (es)
        caps.hasReadFormatQuery = true;
    else
        caps.hasReadFormatQuery =
            (gl_(kGLApiCore41) || (!forced && ext("GL_ARB_ES2_compatibility"))) && !caps.isIntel;
    // Desktop GL without ES2 compatibility may call a depth-only framebuffer incomplete while its
    // draw buffer names a colour attachment that is not there. Two renderer families get the same
    // handling even with the extension.
    caps.setDrawBufferNoneForDepthOnly =
        desktop && (!ext("GL_ARB_ES2_compatibility") || caps.isIntel || caps.isAMD);
    caps.hasPolygonMode = desktop;

    // Depth textures.
    if (!es2)
    {
        caps.hasDepthTextures = true;
        caps.hasStencilInDepthTexture = caps.hasRenderTargetStencil;
        caps.hasShadowSamplers = caps.hasNativeShadowMap = true;
    }
    else
    {
        caps.hasDepthTextures = ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") ||
                                ext("WEBGL_depth_texture") || ext("GL_WEBGL_depth_texture") ||
                                ext("GL_ARB_depth_texture");
        // Needs both parts: a depth format that can be sampled and render targets that carry
        // stencil.
        caps.hasStencilInDepthTexture = caps.hasDepthTextures && caps.hasRenderTargetStencil;
        caps.hasShadowSamplers = caps.hasNativeShadowMap = ext("GL_EXT_shadow_samplers");
    }

    // Buffer features.
    if (desktop)
        caps.hasMapBuffer = true;
    else
        caps.hasMapBuffer = !forced && (ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object"));
    if (desktop)
        caps.hasMapBufferRange = caps.hasCopyBuffer = caps.hasVertexFormatHalf = true;
    else if (es3x || forced)
        caps.hasMapBufferRange = caps.hasCopyBuffer = caps.hasVertexFormatHalf = es3x;
    else
    {
        caps.hasMapBufferRange = ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range");
        caps.hasCopyBuffer = ext("GL_ARB_copy_buffer");
        caps.hasVertexFormatHalf = ext("GL_OES_vertex_half_float");
    }
    caps.hasVertexArrayObjects = desktop || es31;
    caps.hasInstancing = (desktop || es3x) ||
                         (!forced && (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") ||
                                      ext("GL_ARB_draw_instanced")));
    caps.hasBaseVertex = desktop || (!forced && (ext("GL_EXT_draw_elements_base_vertex") ||
                                                 ext("GL_OES_draw_elements_base_vertex") ||
                                                 ext("GL_ARB_draw_elements_base_vertex")));
    caps.hasQueryBuffer = gl_(kGLApiCore44) ||
                          (!forced && (ext("GL_ARB_query_buffer_object") || ext("GL_AMD_query_buffer_object")));
    caps.hasRandomWrite3D = caps.has3DTextures && caps.hasComputeShaders;

    // Compatibility flags and renderer names.
    caps.hasES2Compatibility = desktop && ext("GL_ARB_ES2_compatibility");
    caps.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    caps.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    caps.shaderRendererNameCount = 0;
    // Appends without a bounds check, so the array must have room for three names, the most any
    // path adds (desktop with both compatibility extensions). The pointers themselves are stored,
    // which is fine for literals. The blank at the end is part of each name.
    auto addName = [&caps](const char* name) { caps.shaderRendererNames[caps.shaderRendererNameCount++] = name; };
    if (desktop)
    {
        // The context's own language goes first, followed by the ES languages it accepts through
        // compatibility extensions.
        addName("glcore ");
        if (ext("GL_ARB_ES2_compatibility"))
            addName("gles ");
        if (ext("GL_ARB_ES3_compatibility"))
            addName("gles3 ");
    }
    else if (es2)
        addName("gles ");
    else if (es3x)
        addName("gles3 ");

    // Shader stages.
    if (desktop)
        caps.hasGeometryShaders = true;
    else if (forced && !aep)
        caps.hasGeometryShaders = false;
    else
        caps.hasGeometryShaders =
            ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") || ext("GL_EXT_geometry_shader");
    // The AEP level is exempt from forced, here as for geometry shaders, advanced blending and
    // ASTC: the extension pack includes these features, so they belong to that level.
    if (gl_(kGLApiCore40))
        caps.hasTessellationShaders = true;
    else if (forced && !aep)
        caps.hasTessellationShaders = false;
    else
        caps.hasTessellationShaders = ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") ||
                                      ext("GL_EXT_tessellation_shader");
    caps.useHighpDefaultPrecision = !es2 || caps.isTegra || caps.isAdreno;

    // Transform feedback.
    const bool tfDefault = es3x || level == kGLApiCore32 || level == kGLApiCore33;
    // 4 is the number of feedback slots the call layer shadows (kGLTransformFeedbackSlots). Levels
    // that have transform feedback but not several buffers report 1: core 3.3 without
    // GL_ARB_transform_feedback3 gives 1, with it the driver's limit up to 4.
    if (es2)
        caps.maxTransformFeedbackBuffers = 0;
    else if (gl_(kGLApiCore40))
        caps.maxTransformFeedbackBuffers = std::min(gl.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else if (forced)
        caps.maxTransformFeedbackBuffers = tfDefault ? 1 : 0;
    else if (ext("GL_ARB_transform_feedback3"))
        caps.maxTransformFeedbackBuffers = std::min(gl.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        caps.maxTransformFeedbackBuffers = tfDefault ? 1 : 0;
    caps.hasTransformFeedback = caps.maxTransformFeedbackBuffers > 0;

    // Uniform buffers and vertex limits.
    caps.hasUniformBuffers = es3x || (!forced && ext("GL_ARB_uniform_buffer_object"));
    // The limits are queried only with the feature present. 64 is the length of the call layer's
    // uniform slot array (kGLUniformBufferSlots); the block size is taken as the driver gives it.
    if (caps.hasUniformBuffers)
    {
        caps.maxUniformBufferBindings = std::min(gl.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
        caps.maxUniformBlockSize = gl.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
    }
    caps.useUniformBuffersForSkinning = caps.hasUniformBuffers && !caps.isAdreno;
    // ES 2.0 counts in four-component vectors, so 128 vectors are reported as 512 components, the
    // unit the other levels return directly.
    caps.maxVertexUniformComponents = es2 ? 4 * gl.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS)
                                          : gl.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // 11 is the number of attribute records the call layer shadows (kGLMaxCachedAttributes), so a
    // driver with 16 attributes is reported with 11.
    caps.gles.maxVertexAttribs = std::min(gl.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);

    // Blending and timers.
    caps.hasBlendMinMax = !es2 || ext("GL_EXT_blend_minmax");
    if (forced && !aep)
        caps.hasBlendAdvanced = false;
    else
        caps.hasBlendAdvanced = ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced");
    caps.hasBlendAdvancedCoherent = !forced && (ext("GL_KHR_blend_equation_advanced_coherent") ||
                                                ext("GL_NV_blend_equation_advanced_coherent"));
    caps.hasTimerQuery = gl_(kGLApiCore33) ||
                         (!forced && (ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") ||
                                      ext("GL_EXT_disjoint_timer_query") || ext("GL_INTEL_timer_query")));
    // Kept apart from hasTimerQuery because this extension can declare a timing void after an
    // event such as a clock change, and results have to be checked for that.
    caps.hasDisjointTimerQuery = !forced && ext("GL_EXT_disjoint_timer_query");

    // Texture formats.
    bool* tf = caps.supportsTextureFormat;
    // Order matters: clear the table, switch on indices 0 through 21, then correct single entries.
    // A format number below 22 that has no rule of its own below therefore counts as supported.
    std::fill(tf, tf + kGLESTextureFormatCount, false);
    std::fill(tf, tf + 22, true);
    tf[kTexARGB4444] = tf[kTexARGB32] = tf[kTexARGBFloat] = false;
    tf[kTexBGR24] = desktop;
    // Needs real swizzling (mode 2), and on ES also the extension for 16-bit normalized formats,
    // which are not core there.
    tf[kTexR16] = caps.textureSwizzleMode == 2 && (!es || ext("GL_EXT_texture_norm16"));
    const bool s3tc = caps.hasS3TC;
    // hasS3TC covers all three DXT formats at once. The other names grant them one at a time, so a
    // context may have DXT1 and lack the other two.
    tf[kTexDXT1] = !forced && (s3tc || ext("GL_EXT_texture_compression_dxt1") ||
                               ext("GL_ANGLE_texture_compression_dxt1"));
    tf[kTexDXT3] = !forced && (s3tc || ext("GL_CHROMIUM_texture_compression_dxt3") ||
                               ext("GL_ANGLE_texture_compression_dxt3"));
    tf[kTexDXT5] = !forced && (s3tc || ext("GL_CHROMIUM_texture_compression_dxt5") ||
                               ext("GL_ANGLE_texture_compression_dxt5"));
    tf[kTexBGRA32] = caps.textureSwizzleMode != 0;
    // Where the forced branch is reached es3x is already false, so it yields false. The half-float
    // test below works the same way.
    const bool floatTextures =
        (desktop || es3x) ? true : (forced ? es3x : (ext("GL_OES_texture_float") || ext("GL_ARB_texture_float")));
    const bool halfTextures =
        (desktop || es3x) ? true
                          : (forced ? es3x : (ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float")));
    const bool rg = HasTextureRG(gl, level, forced);
    // The one- and two-channel formats need both the component type and the RG formats; the
    // four-channel ones need the type alone.
    tf[kTexRHalf] = tf[kTexRGHalf] = halfTextures && rg;
    tf[kTexRGBAHalf] = halfTextures;
    tf[kTexRFloat] = tf[kTexRGFloat] = floatTextures && rg;
    tf[kTexRGBAFloat] = floatTextures;
    const bool pvrtc = !forced && (ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc"));
    for (int i = kTexPVRTCFirst; i <= kTexPVRTCLast; ++i)
        tf[i] = pvrtc;
    bool es3Compressed;
    // Tested ahead of the levels, so it overrides them: with isAMD set the ETC2 and EAC formats
    // are reported missing even on core 4.3, which includes them.
    if (caps.isAMD)
        es3Compressed = false;
    else if (gl_(kGLApiCore43) || es3x)
        es3Compressed = true;
    else if (forced)
        es3Compressed = false;
    else
        es3Compressed = ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3");
    const bool etc1 =
        !forced && (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1"));
    // ETC2 decoders also read ETC1 data, so either kind of support will do.
    tf[kTexETC_RGB4] = etc1 || es3Compressed;
    tf[kTexATC_RGB4] = tf[kTexATC_RGBA8] =
        !forced && (ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
                    ext("WEBGL_compressed_texture_atc"));
    for (int i = kTexEACFirst; i <= kTexETC2Last; ++i)
        tf[i] = es3Compressed;
    const bool astc = (!forced || aep) &&
                      (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"));
    for (int i = kTexASTCFirst; i <= kTexASTCLast; ++i)
        tf[i] = astc;

    // Random-write formats.
    std::fill(caps.supportsRandomWriteFormat, caps.supportsRandomWriteFormat + kGLESRenderTextureFormatCount, false);
    if (caps.hasComputeShaders)
    {
        // Indices of render-texture formats, so they must stay below
        // kGLESRenderTextureFormatCount. These six go with compute at any level; desktop adds six
        // more, since ES 3.1 accepts fewer formats for image access.
        for (int f : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[f] = true;
        if (desktop)
            for (int f : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[f] = true;
    }
}

// Copies detected values into the engine's records and queries no GL. supportsRenderTextureFormat
// is copied too although DetectCapsGLES does not fill it, so the render-texture probe has to run
// before this call.
void PublishGraphicsCaps(const GfxCapsGLES& caps)
{
    // The engine's record: what shaders, scripts, render textures, cameras
    // and immediate mode read of the device.
    GfxCaps& g = GetGfxCaps();
    g.hasNativeQuads = false;
    g.linksProgramsAtFirstUse = true;
    g.acceptsES20Programs = caps.hasES2Compatibility;
    g.acceptsES30Programs = caps.hasES3Compatibility;
    g.acceptsES31Programs = caps.hasES31Compatibility;
    g.rendererString = caps.rendererString;
    g.vendorString = caps.vendorString;
    g.versionString = caps.versionString;
    g.fullVersionString = caps.fullVersionString;
    g.driverVersionString = caps.driverVersionString;
    g.shaderCapsLevel = caps.shaderCapsLevel;
    // An estimate of 0 means the memory size was not found, and the engine's existing value is
    // kept.
    g.videoMemoryMB = caps.videoMemoryMB > 0.0f ? caps.videoMemoryMB : g.videoMemoryMB;
    g.usesGLProjection = caps.usesGLProjection;
    g.maxAnisotropy = caps.maxAnisotropy;
    g.maxTexUnits = caps.maxTexUnits;
    g.maxTexCoords = caps.maxTexCoords;
    g.maxTexImageUnits = caps.maxTexImageUnits;
    g.maxTextureSize = caps.maxTextureSize;
    g.maxCubeMapSize = caps.maxCubeMapSize;
    g.maxRenderTextureSize = caps.maxRenderTextureSize;
    g.maxMRTs = caps.maxMRTs;
    // Stops at the shorter of the two tables. Engine entries past the end of the GLES table keep
    // their earlier values.
    for (int i = 0; i < GfxCaps::kTextureFormatCount && i < kGLESTextureFormatCount; ++i)
        g.supportsTextureFormat[i] = caps.supportsTextureFormat[i];
    for (int i = 0; i < GfxCaps::kRenderTextureFormatCount && i < kGLESRenderTextureFormatCount; ++i)
        g.supportsRenderTextureFormat[i] = caps.supportsRenderTextureFormat[i];
    g.hasRenderTextures = caps.hasRenderTextures;
    g.has3DTextures = caps.has3DTextures;
    g.hasComputeShaders = caps.hasComputeShaders;
    g.hasInstancing = caps.hasInstancing;
    g.npotSupport = caps.npotSupport;
    g.npotRenderTextureSupport = caps.npotRenderTextureSupport;
    g.hasScissoredClear = caps.hasScissoredClear;
    g.hasNativeShadowMap = caps.hasNativeShadowMap;
    g.desktopQualityFlag = caps.desktopQualityFlag;
    g.desktopRenderFlag = caps.desktopRenderFlag;
    g.hasShadowSamplers = caps.hasShadowSamplers;
    g.hasRenderTargetStencil = caps.hasRenderTargetStencil;
    g.hasTwoSidedStencil = caps.hasTwoSidedStencil;
    g.hasBlendDstColor = caps.hasBlendDstColor;
    g.hasSeparateAlphaBlend = caps.hasSeparateAlphaBlend;
    g.hasBlendSubtract = caps.hasBlendSubtract;
    g.hasBlendMinMax = caps.hasBlendMinMax;
    g.hasBlendAdvanced = caps.hasBlendAdvanced;
    g.hasDeferredShadingHDR = caps.hasDeferredShadingHDR;
    // Starting from zero makes a second publication replace the list instead of adding to it. Null
    // names are skipped, so the kept ones stay contiguous.
    g.shaderRendererNameCount = 0;
    for (int i = 0; i < caps.shaderRendererNameCount && i < GfxCaps::kMaxShaderRendererNames; ++i)
        if (caps.shaderRendererNames[i] != nullptr)
            g.shaderRendererNames[g.shaderRendererNameCount++] = caps.shaderRendererNames[i];
    g.gles.apiLevel = caps.gles.apiLevel;
    g.glMajorVersion = caps.glMajorVersion;
    g.glMinorVersion = caps.glMinorVersion;
    // sysconf returns -1 on failure, and then 0 MB is passed on. The product is formed in 64 bits:
    // 2,000,000 pages of 4096 bytes are 8,192,000,000 bytes, too many for 32 bits, and give 7812
    // MB. The call comes after the fields of g are filled.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    g.FinishInitialization(pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) / (1024 * 1024) : 0);

    PublishTextureCaps(caps, GetTextureCaps());
}

// Fills the texture code's view of the same capabilities. Several fields are negated here ("no..."
// flags), so a new capability must be entered with the right sense.
void PublishTextureCaps(const GfxCapsGLES& caps, TextureCaps& t)
{
    t.npotSupport = caps.npotSupport;
    // PVRTC levels must be square powers of two.
    t.compressedNeedsPowerOfTwo = caps.supportsTextureFormat[kTexFormatPVRTC_RGB2] ||
                                  caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4];
    t.maxTextureSize = caps.maxTextureSize;
    t.hasS3TC = caps.hasS3TC;
    for (int i = 0; i < TextureCaps::kTextureFormatCount && i < kGLESTextureFormatCount; ++i)
        t.supportsTextureFormat[i] = caps.supportsTextureFormat[i];
    t.hasMipMappedRenderTextures = caps.hasRenderTextureMipmaps;
    t.hasRenderToCubemap = caps.hasRenderToCubemap;
    t.noMipMappedCubeRenderTextures = !caps.hasRenderTextureMipmaps;
    t.noMipMapped3DRenderTextures = !caps.hasRenderTextureMipmaps || !caps.has3DTextures;
    t.has3DRandomWrite = caps.hasRandomWrite3D;
    t.hasMultiSample = caps.hasMultiSample;
    t.resolvesMultiSampleAutomatically = caps.hasMultiSampleAutoResolve;
    // Bit (1 << n) for every sample count n the format takes: 0 and 1
    // always, then the powers of two up to the driver's maximum.
    uint32_t samples = 0x3;
    // The sample count is itself the bit number. With a maximum of 4, bits 2 and 4 join 0x3 and
    // the mask is 0x17; with 8 it is 0x117. The n < 32 test keeps the shift within the 32-bit
    // mask.
    if (caps.hasMultiSample)
        for (int n = 2; n <= caps.gles.maxSamples && n < 32; n *= 2)
            samples |= 1u << n;
    for (int i = 0; i < TextureCaps::kRenderTextureFormatCount && i < kGLESRenderTextureFormatCount; ++i)
    {
        const bool supported = caps.supportsRenderTextureFormat[i];
        // An empty mask, without even the bit for one sample, marks a format that cannot be
        // rendered to.
        t.colorSampleMask[i] = supported ? samples : 0;
        // DetectCapsGLES sets hasSRGBReadWrite to false, so with its values unchanged these masks
        // are 0.
        t.colorSampleMaskSRGB[i] = supported && caps.hasSRGBReadWrite ? samples : 0;
    }
    t.depthSampleMask[0] = samples;
    t.depthSampleMask[1] = samples;
    // The first two depth entries are taken as present; the third needs packed depth-stencil or a
    // 24-bit depth format.
    t.depthSampleMask[2] = caps.hasPackedDepthStencil || caps.hasDepth24 ? samples : 0;
    t.hasShadowSamplers = caps.hasShadowSamplers;
    t.hasDepthTextures = caps.hasDepthTextures;
    t.hasStencilInDepthTexture = caps.hasStencilInDepthTexture;
    t.noSampleableRenderTextureDepth = !caps.hasDepthTextures;
    t.usesGLStyleProjection = caps.usesGLProjection;
    // GL returns the bottom row first when pixels are read back.
    t.readbackIsUpsideDown = true;
    t.hasHalfFloatLinearFilter = caps.hasHalfFloatLinearFilter;
    t.hasFloatLinearFilter = caps.hasFloatLinearFilter;
}
