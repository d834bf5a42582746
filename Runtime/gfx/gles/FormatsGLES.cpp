/*
 * Maps texture and render texture format numbers to GL formats and uses that mapping to allocate
 * and fill GL textures. BuildTextureFormatTableGLES fills one shared table from the device caps
 * and has to run before the lookups and uploads that read it. An upload picks a format the device
 * can take, allocates immutable storage where it can, converts or decodes mip levels into a
 * scratch buffer if the format changed, and passes them to UploadLevel. Render texture support is
 * partly found by attaching small textures to a framebuffer, and the results go into the caps.
 * Uploads and allocations act on the texture bound to the target, so callers bind it first.
 */
#include "Runtime/gfx/gles/FormatsGLES.h"

#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"
#include "Runtime/gfx/gles/DecodersGLES.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Indexed by texture format number. Rows are written inside the call_once in
// BuildTextureFormatTableGLES and stay zero until then, so an earlier lookup returns a zeroed row.
TextureFormatRowGLES gRows[kTextureFormatRowCount] = {};
std::once_flag gRowsOnce;

// Indexed by render texture format number. A 0 entry means there is no colour format to attach,
// and ProbeRenderTextureFormatGLES answers false for it without touching GL.
const uint32_t kRenderTextureGLFormats[kGLESRenderTextureFormatCount] = {
    GL_RGBA8, 0,        GL_RGBA16F, 0,       GL_RGB565, GL_RGBA4, GL_RGB5_A1, 0,      GL_RGB10_A2, 0,       0,
    GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F, GL_R16F,   GL_R8,    GL_RGBA32I, GL_RG32I, GL_R32I,   0x93A1u, 0};

// A level too small to hold image data gets these bytes instead of
// whatever the allocator left there: opaque mid-grey.
constexpr uint8_t kUndecodedFill[4] = {128, 128, 128, 255};

bool IsCompressed(int f)
{
    // These ranges have to agree with the compressed rows in BuildTextureFormatTableGLES and with
    // BlockInfo. A compressed format missing here would be sized as plain pixels, which gives 0
    // bytes, and would not be decoded when the device lacks it.
    return (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 41 && f <= 47) || (f >= 48 && f <= 59);
}

int BytesPerPixel(int f)
{
    // A format not listed gives 0, and CalculateImageSizeGLES then returns 0 for the whole image.
    // Compressed formats are sized by blocks and do not reach this switch.
    switch (f)
    {
        case 1:
            return 1;
        case 2: case 7: case 9: case 13: case 15: case 21:
            return 2;
        case 3: case 8:
            return 3;
        case 4: case 5: case 14: case 16: case 18:
            return 4;
        case 17: case 19:
            return 8;
        case 23:
            return 12;
        case 6: case 20:
            return 16;
        default:
            return 0;
    }
}

// Block edge and bytes per block of the compressed formats.
void BlockInfo(int f, int& blockW, int& blockH, int& blockBytes)
{
    // The default of 16 bytes per 4x4 block serves formats such as 11, 12, 36 and 47, which have
    // no case below. Formats 30 to 33 are sized in CalculateImageSizeGLES before this is called.
    blockW = blockH = 4;
    blockBytes = 16;
    switch (f)
    {
        // These keep the 4x4 block at half the bytes: 8 bytes for 16 texels is 4 bits per texel.
        case 10: case 34: case 35: case 41: case 42: case 45: case 46:
            blockBytes = 8;
            break;
        // From here on the edge grows while the block stays at 16 bytes, so a 4x4 block costs 8
        // bits per texel and an 8x8 block costs 2.
        case 48: case 54: blockW = blockH = 4; break;
        case 49: case 55: blockW = blockH = 5; break;
        case 50: case 56: blockW = blockH = 6; break;
        case 51: case 57: blockW = blockH = 8; break;
        case 52: case 58: blockW = blockH = 10; break;
        case 53: case 59: blockW = blockH = 12; break;
        default:
            break;
    }
}

// Decodes a compressed level, or fills it with defined bytes.
void DecodeOrFillRGBA(int format, int width, int height, int slices, const uint8_t* source, uint8_t* dst);

void FillRGBA(uint8_t* dst, size_t pixels)
{
    // The count is in texels, so dst must have room for four times as many bytes.
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(dst + i * 4, kUndecodedFill, 4);
}
} // namespace

void BuildTextureFormatTableGLES(const GfxCapsGLES& caps, int level)
{
    // The first call's caps and level fix the table for the life of the process; later calls leave
    // it unchanged even if they pass other caps. Capturing caps by reference works because
    // call_once runs the lambda before it returns.
    std::call_once(gRowsOnce, [&caps, level] {
        const uint32_t N = kGLNoEquivalent;
        // Chooses between sized and unsized internal formats. Plain ES 2.0 glTexImage2D wants the
        // unsized name, such as GL_RGBA, while glTexStorage2D accepts sized names only, so having
        // texture storage also switches ES 2.0 to the sized ones.
        const bool S = level != kGLApiES20 || caps.hasTextureStorage;
        // Added to the flags of the rows that may use glTexStorage. It is 0 without texture
        // storage, so UploadUsesImmutableStorageGLES then answers false for them.
        const uint32_t T = caps.hasTextureStorage ? uint32_t(kTextureRowImmutable) : 0u;
        const int M = caps.textureSwizzleMode;
        // The ES 2.0 extension gave half floats a different enum value from the one core GL and ES
        // 3 use, so the type has to follow the API level.
        const uint32_t half = level == kGLApiES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
        // Starting from rows with no equivalent means a format number without an assignment below
        // cannot pass for a usable GL format. Row 0 is zeroed afterwards instead.
        for (TextureFormatRowGLES& row : gRows)
            row = {N, N, N, N, N, 0, 0};
        gRows[0] = {};
        auto sized = [S](uint32_t a, uint32_t b) { return S ? a : b; };
        // In swizzle mode 2 alpha is stored in a red texture, and swizzle 7 makes the sampler
        // return that red value as alpha. Other modes keep a real alpha format.
        const uint32_t alphaSized = M == 2 ? GL_R8 : GL_ALPHA8_EXT, alphaInternal = M == 2 ? GL_R8 : GL_ALPHA,
                       alphaExternal = M == 2 ? GL_RED : GL_ALPHA;
        gRows[1] = {alphaSized, alphaInternal, alphaInternal, alphaExternal, GL_UNSIGNED_BYTE,
                    level == kGLApiES20 ? 0u : T, 7};
        gRows[2] = {GL_RGBA4, sized(GL_RGBA4, GL_RGBA), sized(GL_RGBA4, GL_RGBA), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, T, 6};
        gRows[3] = {GL_RGB8, sized(GL_RGB8, GL_RGB), sized(GL_SRGB8, GL_SRGB_EXT), GL_RGB, GL_UNSIGNED_BYTE, T, 4};
        gRows[4] = {GL_RGBA8, sized(GL_RGBA8, GL_RGBA), sized(GL_SRGB8_ALPHA8, GL_SRGB_ALPHA_EXT), GL_RGBA,
                    GL_UNSIGNED_BYTE, T, 4};
        gRows[5] = gRows[4];
        gRows[5].swizzle = 8;
        gRows[6] = {GL_RGBA32F, sized(GL_RGBA32F, GL_RGBA), sized(GL_RGBA32F, GL_RGBA), GL_RGBA, GL_FLOAT, T, 4};
        gRows[7] = {GL_RGB565, sized(GL_RGB565, GL_RGB), sized(GL_RGB565, GL_RGB), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, T, 3};
        gRows[8] = gRows[3];
        gRows[8].swizzle = 5;
        gRows[9] = {GL_R16_EXT, GL_R16_EXT, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, T, 7};
        // Without the sRGB variants the sRGB column repeats the linear format. The upload still
        // works, but the sampler then returns the stored values without sRGB decoding.
        const bool srgbS3TC = caps.hasSRGBCompressedS3TC;
        gRows[10] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
                     srgbS3TC ? 0x8C4Cu : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 1 + T, 4};
        gRows[11] = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                     srgbS3TC ? 0x8C4Eu : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 1 + T, 4};
        gRows[12] = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                     srgbS3TC ? 0x8C4Fu : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 1 + T, 4};
        gRows[13] = {GL_RGBA4, sized(GL_RGBA4, GL_RGBA), sized(GL_RGBA4, GL_RGBA), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, T, 4};
        uint32_t bgraLinear;
        // Mode 1 sends the bytes as GL_BGRA_EXT. Desktop GL pairs that with a GL_RGBA8 internal
        // format, while ES needs a BGRA internal format as well, sized or unsized depending on
        // texture storage. Other modes describe the bytes as GL_RGBA, and swizzle 6 can swap red
        // and blue when sampling.
        if (M == 1)
            bgraLinear = IsDesktopLevel(level) ? GL_RGBA8 : (caps.hasTextureStorage ? 0x93A1u : GL_BGRA_EXT);
        else
            bgraLinear = sized(GL_RGBA8, GL_RGBA);
        const uint32_t bgraSRGB =
            caps.hasSRGBTextures ? sized(GL_SRGB8_ALPHA8, GL_SRGB_ALPHA_EXT) : sized(GL_RGBA8, GL_RGBA);
        const uint32_t bgraExternal = M == 1 ? GL_BGRA_EXT : GL_RGBA;
        gRows[14] = {0x93A1u, bgraLinear, bgraSRGB, bgraExternal, GL_UNSIGNED_BYTE, T, 6};
        gRows[15] = {GL_R16F, sized(GL_R16F, GL_RED), sized(GL_R16F, GL_RED), GL_RED, half, T, 1};
        gRows[16] = {GL_RG16F, sized(GL_RG16F, GL_RG), sized(GL_RG16F, GL_RG), GL_RG, half, T, 2};
        gRows[17] = {GL_RGBA16F, sized(GL_RGBA16F, GL_RGBA), sized(GL_RGBA16F, GL_RGBA), GL_RGBA, half, T, 4};
        gRows[18] = {GL_R32F, sized(GL_R32F, GL_RED), sized(GL_R32F, GL_RED), GL_RED, GL_FLOAT, T, 1};
        gRows[19] = {GL_RG32F, sized(GL_RG32F, GL_RG), sized(GL_RG32F, GL_RG), GL_RG, GL_FLOAT, T, 2};
        gRows[20] = {GL_RGBA32F, sized(GL_RGBA32F, GL_RGBA), sized(GL_RGBA32F, GL_RGBA), GL_RGBA, GL_FLOAT, T, 4};
        gRows[23] = {GL_RGB32F, sized(GL_RGB32F, GL_RGB), sized(GL_RGB32F, GL_RGB), GL_RGB, GL_FLOAT, T, 3};
        const bool srgbPVRTC = caps.hasSRGBPVRTC;
        const uint32_t pvrtc[4] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
                                   GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG};
        const uint32_t pvrtcSRGB[4] = {0x8A54, 0x8A56, 0x8A55, 0x8A57};
        // The two arrays are paired by index and must keep the same order. Even entries are RGB
        // and odd ones RGBA, which is why i % 2 picks swizzle 3 or 4. The first two entries are
        // the 2 bit formats, matching the test for 30 and 31 in CalculateImageSizeGLES.
        for (int i = 0; i < 4; ++i)
            gRows[30 + i] = {pvrtc[i], pvrtc[i], srgbPVRTC ? pvrtcSRGB[i] : pvrtc[i], 0, 0, 1 + T,
                             (i % 2 == 0) ? 3u : 4u};
        // ETC2 decoders also read ETC1 data, so above ES 2.0 format 34 is uploaded under the ETC2
        // name with its bytes unchanged.
        const uint32_t etc = level == kGLApiES20 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
        gRows[34] = {GL_ETC1_RGB8_OES, etc, etc, 0, 0, 3 + T, 3};
        gRows[35] = {0x8C92, 0x8C92, 0x8C92, 0, 0, 1 + T, 3};
        gRows[36] = {0x87EE, 0x87EE, 0x87EE, 0, 0, 1 + T, 4};
        const uint32_t eac[7] = {GL_COMPRESSED_R11_EAC,  GL_COMPRESSED_SIGNED_R11_EAC,
                                 GL_COMPRESSED_RG11_EAC, GL_COMPRESSED_SIGNED_RG11_EAC,
                                 GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                                 GL_COMPRESSED_RGBA8_ETC2_EAC};
        const uint32_t eacSwizzle[7] = {1, 1, 2, 2, 3, 4, 4};
        for (int i = 0; i < 7; ++i)
            gRows[41 + i] = {eac[i], eac[i], eac[i], 0, 0, 3 + T, eacSwizzle[i]};
        const uint32_t astc[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,  GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                  GL_COMPRESSED_RGBA_ASTC_6x6_KHR,  GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                  GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
        // Both groups of six follow the order of block sizes in BlockInfo. For i = 2, rows 50 and
        // 56 get the 6x6 format and BlockInfo returns an edge of 6 for both; a mismatch would make
        // the byte count passed to GL wrong.
        for (int i = 0; i < 6; ++i)
        {
            gRows[48 + i] = {astc[i], astc[i], astc[i], 0, 0, 1 + T, 3};
            gRows[54 + i] = {astc[i], astc[i], astc[i], 0, 0, 1 + T, 4};
        }
        for (int f : {21, 22, 24, 25, 26, 27, 28, 29, 37, 38, 39, 40, 60, 61})
            gRows[f] = {N, N, N, N, N, 0, 0};
    });
}

const TextureFormatRowGLES& GetTextureFormatRowGLES(int format)
{
    static const TextureFormatRowGLES kNone = {kGLNoEquivalent, kGLNoEquivalent, kGLNoEquivalent,
                                                kGLNoEquivalent, kGLNoEquivalent, 0, 0};
    // Negative and too large numbers get the shared kNone row, so callers can use the reference
    // without a check. The reference stays valid for the life of the process, since both the table
    // and kNone are static.
    return format >= 0 && format < static_cast<int>(kTextureFormatRowCount) ? gRows[format] : kNone;
}

uint32_t GetRenderTextureGLFormat(int f)
{
    return f >= 0 && f < kGLESRenderTextureFormatCount ? kRenderTextureGLFormats[f] : 0;
}

uint32_t GetRenderTextureFormatOfGL(uint32_t glFormat)
{
    // Returns the first match, so the result for 0 is 1, the first entry that has no GL format. A
    // value found nowhere in the table gives kGLNoEquivalent.
    for (int i = 0; i < kGLESRenderTextureFormatCount; ++i)
        if (kRenderTextureGLFormats[i] == glFormat)
            return static_cast<uint32_t>(i);
    return kGLNoEquivalent;
}

uint32_t GetGLPixelType(uint32_t internal)
{
    // Expects mostly sized names. Anything not listed gives 0, including the compressed formats
    // and unsized GL_RGBA, so callers should pass the original internal format and not the result
    // of GetTexImageInternalFormat.
    switch (internal)
    {
        case GL_ALPHA: case GL_ALPHA8_EXT: case GL_RGB8: case GL_RGBA8: case GL_SRGB_EXT: case GL_SRGB8:
        case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: case 0x93A1u: case GL_R8:
            return GL_UNSIGNED_BYTE;
        case GL_RGBA4:
            return GL_UNSIGNED_SHORT_4_4_4_4;
        case GL_RGB5_A1:
            return GL_UNSIGNED_SHORT_5_5_5_1;
        case GL_RGB10_A2:
            return GL_UNSIGNED_INT_2_10_10_10_REV;
        case GL_RGB565:
            return GL_UNSIGNED_SHORT_5_6_5;
        case GL_R11F_G11F_B10F:
            return GL_UNSIGNED_INT_10F_11F_11F_REV;
        case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: case GL_R16_EXT:
            return GL_UNSIGNED_SHORT;
        case GL_DEPTH_COMPONENT24:
            return GL_UNSIGNED_INT;
        case GL_DEPTH_STENCIL: case GL_DEPTH24_STENCIL8:
            return GL_UNSIGNED_INT_24_8;
        case GL_R16F: case GL_RG16F: case GL_RGBA16F:
            // Prefers the type recorded in the caps, because the half float enum depends on the
            // API level. GL_HALF_FLOAT is the fallback while the caps hold 0.
            return GetGfxCapsGLES().halfFloatType != 0 ? GetGfxCapsGLES().halfFloatType : GL_HALF_FLOAT;
        case GL_R32F: case GL_RG32F: case GL_RGBA32F:
            return GL_FLOAT;
        case GL_R32I: case GL_RG32I: case GL_RGBA32I:
            return GL_INT;
        default:
            return 0;
    }
}

uint32_t GetGLExternalFormat(uint32_t internal)
{
    // Integer formats need the _INTEGER layouts, since GL rejects an integer internal format
    // paired with a plain GL_RED or GL_RGBA layout. Unlisted formats give 0.
    switch (internal)
    {
        case GL_ALPHA: case GL_ALPHA8_EXT:
            return GL_ALPHA;
        case GL_RGB8: case GL_SRGB_EXT: case GL_SRGB8: case GL_RGB565: case GL_R11F_G11F_B10F:
            return GL_RGB;
        case GL_RGBA8: case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: case GL_RGBA4: case GL_RGB5_A1: case GL_RGB10_A2:
        case GL_RGBA16F: case GL_RGBA32F:
            return GL_RGBA;
        case 0x93A1u:
            return GL_BGRA_EXT;
        case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: case GL_DEPTH_COMPONENT24:
            return GL_DEPTH_COMPONENT;
        case GL_DEPTH_STENCIL: case GL_DEPTH24_STENCIL8:
            return GL_DEPTH_STENCIL;
        case GL_R8: case GL_R16_EXT: case GL_R16F: case GL_R32F:
            return GL_RED;
        case GL_RG16F: case GL_RG32F:
            return GL_RG;
        case GL_R32I:
            return GL_RED_INTEGER;
        case GL_RG32I:
            return GL_RG_INTEGER;
        case GL_RGBA32I:
            return GL_RGBA_INTEGER;
        default:
            return 0;
    }
}

uint32_t GetTexImageInternalFormat(uint32_t internal)
{
    // ES 2.0 requires the internal format of glTexImage2D to equal the external one, so a sized
    // name is reduced to its layout: GL_RGB565 becomes GL_RGB, and the pixel type carries the bit
    // layout. Other levels take the sized name as it is.
    if (GetCurrentGLApiLevel() != kGLApiES20)
        return internal;
    if (internal == 0x93A1u && !GetGfxCapsGLES().hasTextureStorage)
        return GL_RGBA;
    return GetGLExternalFormat(internal);
}

bool IsFloatInternalFormat(uint32_t internal)
{
    switch (internal)
    {
        case GL_R16F: case GL_R32F: case GL_RG16F: case GL_RG32F: case GL_RGBA32F: case GL_RGB32F: case GL_RGBA16F:
        case GL_R11F_G11F_B10F:
            return true;
        default:
            return false;
    }
}

bool IsIntegerInternalFormat(uint32_t internal)
{
    return internal == GL_R32I || internal == GL_RG32I || internal == GL_RGBA32I;
}

bool IsCompressedTextureFormatGLES(int format)
{
    return IsCompressed(format);
}

bool IsImmutableStorageAllowed(uint32_t internal)
{
    // Core glTexStorage2D has no alpha formats; they come with the texture storage extension, so
    // the core function alone is not enough for them.
    if (internal == GL_ALPHA || internal == GL_ALPHA8_EXT)
        return GetGfxCapsGLES().hasTextureStorageExtension;
    return true;
}

bool WarnIfUnsupportedCompressed(int f)
{
    // Uses the same support test as GetUploadFormat, so a true result here goes together with an
    // upload format of kTexFormatRGBA32. A compressed number beyond the caps array counts as
    // unsupported and is not used as an index.
    if (!IsCompressed(f) || (f >= 0 && f < kGLESTextureFormatCount && GetGfxCapsGLES().supportsTextureFormat[f]))
        return false;
    // The message is printed on each call that finds the format unsupported, partial updates
    // included. Formats without a branch of their own, such as 43 or 50, reach the last one and
    // are reported by number.
    if (f >= 30 && f <= 33)
        ConsoleProblemPrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
    else if (f >= 10 && f <= 12)
        ConsoleProblemPrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
    else if (f == 34)
        ConsoleProblemPrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
    else if (f >= 45 && f <= 47)
        ConsoleProblemPrintf("WARNING: ETC2 texture format is not supported, decompressing texture\n");
    else if (f == 35 || f == 36)
        ConsoleProblemPrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
    else
        ConsoleProblemPrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", f);
    return true;
}

int GetUploadFormat(int f)
{
    const GfxCapsGLES& caps = GetGfxCapsGLES();
    // Must come first: a compressed format the device lacks is decoded to RGBA32, and the cases
    // below deal with uncompressed layouts only.
    if (IsCompressed(f) && !(f < kGLESTextureFormatCount && caps.supportsTextureFormat[f]))
        return kTexFormatRGBA32;
    // Desktop GL without swizzling gets alpha expanded to RGBA32. ConvertImageFormatGLES then
    // writes white with the source alpha.
    if (f == kTexFormatAlpha8 && caps.textureSwizzleMode != 2 && IsDesktopLevel(caps.gles.apiLevel))
        return kTexFormatRGBA32;
    // A result that differs from f tells the upload code to convert, so each changed pair here
    // needs a matching branch in ConvertImageFormatGLES. Without one the texture would be filled
    // with placeholder bytes.
    switch (f)
    {
        case kTexFormatARGB4444:
            return kTexFormatRGBA4444;
        case kTexFormatARGB32:
            return kTexFormatRGBA32;
        case kTexFormatARGBFloat:
            return caps.supportsTextureFormat[kTexFormatARGBFloat] ? f : kTexFormatRGBA32;
        case kTexFormatBGR24:
            return kTexFormatRGB24;
        case kTexFormatBGRA32:
            return caps.supportsTextureFormat[kTexFormatBGRA32] ? f : kTexFormatRGBA32;
        default:
            return f;
    }
}

size_t CalculateImageSizeGLES(int width, int height, int f)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (f >= 30 && f <= 33)
    {
        // PVRTC data has a minimum size: 16x8 texels at 2 bits or 8x8 at 4 bits. A 1x1 level at 4
        // bits therefore counts as 8 * 8 * 4 / 8 = 32 bytes, and even a zero size gives 32.
        const bool twoBpp = f == 30 || f == 31;
        const size_t w = static_cast<size_t>(std::max(width, twoBpp ? 16 : 8));
        const size_t h = static_cast<size_t>(std::max(height, 8));
        return (w * h * (twoBpp ? 2 : 4) + 7) / 8;
    }
    if (IsCompressed(f))
    {
        int bw, bh, bytes;
        BlockInfo(f, bw, bh, bytes);
        // Rounds up to whole blocks, because a partly covered block is still stored in full. With
        // 4x4 blocks of 8 bytes, a 5x5 level takes 2 * 2 * 8 = 32 bytes, and a 1x1 level takes 8.
        const size_t blocksX = static_cast<size_t>((width + bw - 1) / bw);
        const size_t blocksY = static_cast<size_t>((height + bh - 1) / bh);
        return blocksX * blocksY * static_cast<size_t>(bytes);
    }
    // Rows are counted without padding, so 3x2 texels at 3 bytes each make 18 bytes.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(BytesPerPixel(f));
}

int CalculateMipMapCountGLES(int width, int height, int depth)
{
    // The largest edge sets the length of the chain. 256x64 gives 9 levels, and a size of 1 or
    // less still gives 1.
    int size = std::max(width, std::max(height, depth));
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

bool ConvertImageFormatGLES(int source, int destination, int width, int height, int slices, const uint8_t* src,
                            uint8_t* dst)
{
    // src and dst must not overlap: the loops write a texel's first bytes before they have read
    // its last ones. dst needs room for this many texels in the destination format.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(slices);
    if (destination == kTexFormatRGBA32)
    {
        switch (source)
        {
            case kTexFormatARGB32:
                for (size_t i = 0; i < pixels; ++i)
                {
                    const uint8_t* p = src + i * 4;
                    uint8_t* q = dst + i * 4;
                    // The source bytes are in A, R, G, B order, so 10 20 30 40 becomes 20 30 40
                    // 10.
                    q[0] = p[1], q[1] = p[2], q[2] = p[3], q[3] = p[0];
                }
                return true;
            case kTexFormatBGRA32:
                for (size_t i = 0; i < pixels; ++i)
                {
                    const uint8_t* p = src + i * 4;
                    uint8_t* q = dst + i * 4;
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
                }
                return true;
            case kTexFormatAlpha8:
                for (size_t i = 0; i < pixels; ++i)
                {
                    uint8_t* q = dst + i * 4;
                    // Alpha textures have no colour of their own, so the colour is set to white
                    // and multiplying by the texture changes alpha alone.
                    q[0] = q[1] = q[2] = 255;
                    q[3] = src[i];
                }
                return true;
            case kTexFormatARGBFloat:
                for (size_t i = 0; i < pixels; ++i)
                {
                    float v[4];
                    // Copied into a local array because src is a byte pointer and need not be
                    // aligned for float.
                    std::memcpy(v, src + i * 16, 16);
                    const float rgba[4] = {v[1], v[2], v[3], v[0]};
                    // Values outside 0 to 1 are clamped, so HDR range is lost here. Adding 0.5
                    // rounds to nearest: 0.5 * 255 + 0.5 is 128.
                    for (int c = 0; c < 4; ++c)
                        dst[i * 4 + c] = static_cast<uint8_t>(std::clamp(rgba[c], 0.0f, 1.0f) * 255.0f + 0.5f);
                }
                return true;
            default:
                // No decoder for this format: defined bytes, never leftovers.
                FillRGBA(dst, pixels);
                return false;
        }
    }
    if (source == kTexFormatBGR24 && destination == kTexFormatRGB24)
    {
        for (size_t i = 0; i < pixels; ++i)
        {
            dst[i * 3] = src[i * 3 + 2];
            dst[i * 3 + 1] = src[i * 3 + 1];
            dst[i * 3 + 2] = src[i * 3];
        }
        return true;
    }
    if (source == kTexFormatARGB4444 && destination == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t v;
            std::memcpy(&v, src + i * 2, 2);
            // Rotates the 16 bits left by four, moving alpha from the top nibble to the bottom:
            // 0xF123 becomes 0x123F. The cast drops the bits that were shifted past 16.
            const uint16_t out = static_cast<uint16_t>((v << 4) | (v >> 12));
            std::memcpy(dst + i * 2, &out, 2);
        }
        return true;
    }
    // A pair with no conversion still leaves dst fully defined, here as zeros, and the false
    // result tells the caller that no image was converted.
    std::memset(dst, 0, CalculateImageSizeGLES(width, height, destination) * static_cast<size_t>(slices));
    return false;
}

bool ProbeRenderTextureFormatGLES(CallLayerGLES& gl, int f)
{
    const uint32_t internal = GetRenderTextureGLFormat(f);
    if (internal == 0)
        return false;
    // The probe binds its own framebuffer, so the current draw binding is remembered here and put
    // back before returning.
    const uint32_t previous = gl.GetFramebufferBinding(kGLFramebufferDraw);
    GLuint framebuffer = 0;
    gl.GL().glGenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    uint32_t texture = gl.CreateTexture(2);
    gl.BindTexture(texture, 2);
    gl.SetTextureSampling(2, 0, 1, 0, false, 0.0f);
    // Type and layout come from the sized format, while the internal format may be reduced for ES
    // 2.0. The null pointer allocates 16x16 texels without uploading data.
    gl.GL().glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GetTexImageInternalFormat(internal)), 16, 16, 0,
                         GetGLExternalFormat(internal), GetGLPixelType(internal), nullptr);
    gl.GL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool ok = gl.CheckFramebufferStatus(framebuffer);
    // Restoring comes before deleting, so the framebuffer is no longer bound when it goes away. If
    // the remembered name equals the probe's own, 0 is bound instead of a name about to be
    // deleted.
    gl.BindFramebuffer(kGLFramebufferDraw, previous == framebuffer ? 0 : previous);
    gl.DeleteTexture(texture);
    uint32_t name = framebuffer;
    gl.DeleteFramebuffer(name);
    return ok;
}

void ProbeRenderTextureFormatsGLES(CallLayerGLES& gl, GfxCapsGLES& caps)
{
    // The caps must already hold the API level, depth texture, shadow sampler and deferred HDR
    // values, since they are read here. The entries for 20 and 21 are not written.
    const int level = caps.gles.apiLevel;
    const bool forced = caps.gles.forcedClamped;
    const bool desktop = IsDesktopLevel(level), es3x = IsES3xLevel(level);
    bool floatColor, halfColor;
    if (desktop)
        floatColor = halfColor = true;
    else if (forced && !es3x)
        floatColor = halfColor = false;
    else if (es3x)
    {
        // ES 3.0 and 3.1 sample float textures but render into them only
        // with these extensions.
        floatColor = gl.HasExtension("GL_EXT_color_buffer_float");
        // On ES 3 the full float extension also makes the 16 bit float formats renderable, so it
        // implies halfColor. The ES 2.0 branch below checks the two separately.
        halfColor = floatColor || gl.HasExtension("GL_EXT_color_buffer_half_float");
    }
    else
    {
        floatColor = gl.HasExtension("GL_EXT_color_buffer_float") || gl.HasExtension("GL_ARB_texture_float") ||
                     gl.HasExtension("WEBGL_color_buffer_float");
        halfColor = gl.HasExtension("GL_EXT_color_buffer_half_float") || gl.HasExtension("GL_ARB_texture_float");
    }
    const bool rg = HasTextureRG(gl, level, forced);
    bool* s = caps.supportsRenderTextureFormat;
    s[0] = true;
    s[1] = caps.hasDepthTextures;
    s[3] = caps.hasShadowSamplers;
    s[7] = s[9] = true;
    // In the lines that use this, the cheap conditions stand before the probe, so && skips the GL
    // calls for formats the context is known not to offer and avoids raising GL errors for them.
    auto probe = [&gl](int f) { return ProbeRenderTextureFormatGLES(gl, f); };
    s[4] = probe(4);
    s[5] = probe(5);
    s[6] = probe(6);
    s[14] = rg && floatColor && probe(14);
    s[12] = rg && floatColor && probe(12);
    s[11] = floatColor && probe(11);
    s[15] = rg && halfColor && probe(15);
    s[13] = rg && halfColor && probe(13);
    s[2] = halfColor && probe(2);
    s[8] = (level != kGLApiES20 || gl.HasExtension("GL_EXT_texture_type_2_10_10_10_REV")) && probe(8);
    s[17] = level != kGLApiES20 && probe(17);
    s[18] = level != kGLApiES20 && probe(18);
    s[19] = level != kGLApiES20 && probe(19);
    // Taken from the RG texture check alone, with no framebuffer test.
    s[16] = rg;
    s[10] = false;
    // Deferred shading lights into the HDR target only where one renders.
    caps.hasDeferredShadingHDR = caps.hasDeferredShadingHDR && (s[2] || s[11]);
}

namespace
{
int AllocateImmutableStorage(CallLayerGLES& gl, int dimension, uint32_t internal, int w, int h, int d, int mips)
{
    // Drops the levels smaller than one block or the PVRTC minimum. A 256x256 ETC1 texture asks
    // for 9 levels; a 4x4 block has a chain of 3, so 9 - 3 + 1 = 7 remain and the last is 4x4. A
    // chain shorter than the block's own keeps one level.
    if (mips >= 2)
    {
        int block = 1;
        if (internal == GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG || internal == GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG)
            block = dimension == 2 ? 8 : 16;
        else if (internal == GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG || internal == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG)
            block = 16;
        else if ((internal >= 0x9270 && internal <= 0x9274) || internal == 0x9276 || internal == 0x9278 ||
                 internal == GL_ETC1_RGB8_OES)
            block = 4;
        const int small = CalculateMipMapCountGLES(block, block, d);
        mips = mips < small ? 1 : mips - small + 1;
    }
    // For a cube map, one glTexStorage2D call on the cube target allocates all six faces.
    const uint32_t target = gl.Tables().textureTarget[dimension];
    if (dimension == 3)
        gl.GL().glTexStorage3D(target, mips, internal, w, h, d);
    else
        gl.GL().glTexStorage2D(target, mips, internal, w, h);
    // Keeps sampling inside the levels that were allocated, since the chain may have been
    // shortened above.
    if (gl.Caps().hasMipMaxLevel)
        gl.GL().glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, mips - 1);
    // Callers that upload must use this count and not the one they asked for, because writing to a
    // level that was not allocated is a GL error.
    return mips;
}

void UploadLevel(CallLayerGLES& gl, int dimension, uint32_t target, int format, bool srgb, int level, int x, int y,
                 int w, int h, int d, const uint8_t* data, bool immutable)
{
    const TextureFormatRowGLES& row = GetTextureFormatRowGLES(format);
    // Has to be the same column that the storage was allocated from: a compressed sub-image upload
    // must name the texture's own internal format.
    const uint32_t internal = srgb ? row.srgbInternal : row.linearInternal;
    const bool compressed = (row.flags & kTextureRowCompressed) != 0;
    const GLsizei bytes = static_cast<GLsizei>(CalculateImageSizeGLES(w, h, format) * static_cast<size_t>(d));
    // Immutable storage cannot be respecified, and glTexImage2D on it raises an error, so its
    // levels are filled through the sub-image calls. Without it, the calls below allocate and fill
    // a level in one step.
    if (immutable)
    {
        if (compressed)
            gl.GL().glCompressedTexSubImage2D(target, level, x, y, w, h, internal, bytes, data);
        else if (dimension == 3)
            gl.GL().glTexSubImage3D(target, level, x, y, 0, w, h, d, row.external, row.type, data);
        else
            gl.GL().glTexSubImage2D(target, level, x, y, w, h, row.external, row.type, data);
        return;
    }
    if (compressed)
        gl.GL().glCompressedTexImage2D(target, level, internal, w, h, 0, bytes, data);
    else if (dimension == 3)
    {
        if (gl.Caps().has3DTextures)
            gl.GL().glTexImage3D(target, level, static_cast<GLint>(internal), w, h, d, 0, row.external, row.type, data);
    }
    else
        gl.GL().glTexImage2D(target, level, static_cast<GLint>(internal), w, h, 0, row.external, row.type, data);
}

void ApplySwizzle(CallLayerGLES& gl, int dimension, uint32_t index)
{
    // Indexed by the swizzle field of a format row; the four entries say what the shader reads as
    // r, g, b and a. Row 7 returns (0, 0, 0, red), which turns a red texture into an alpha one.
    static const GLint kSwizzles[9][4] = {
        {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},  {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
        {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},  {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
        {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
        {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
        {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
    // An index outside the table leaves the texture's swizzle as it was.
    if (index > 8)
        return;
    const uint32_t target = gl.Tables().textureTarget[dimension];
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        gl.GL().glTexParameteri(target, names[i], kSwizzles[index][i]);
}
} // namespace

bool UploadUsesImmutableStorageGLES(CallLayerGLES& gl, int format)
{
    // Looks at the row of the format that is actually uploaded, not the source format. A
    // compressed format the device lacks is therefore judged as RGBA32.
    const TextureFormatRowGLES& uploadRow = GetTextureFormatRowGLES(GetUploadFormat(format));
    return gl.Caps().hasTextureStorage && (uploadRow.flags & kTextureRowImmutable) != 0 &&
           gl.EntryPoints().glTexStorage2D != nullptr;
}

bool IsOneColourImageGLES(int format, const uint8_t* data, size_t size, int width, int height, int mipCount)
{
    // Unsigned normalised bytes only: filtering equal values gives them back
    // exactly, which a float's infinity or NaN would not.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatBGRA32)
        return false;
    // Checked before the first texel is used as the reference colour. Sizes of zero or below count
    // as not one colour.
    if (data == nullptr || width <= 0 || height <= 0)
        return false;
    // Expects the levels packed one after another, largest first, and walks a single chain;
    // further cube faces are not looked at. A 2x2 RGBA32 image with 2 levels needs 16 + 4 = 20
    // bytes.
    const size_t texel = CalculateImageSizeGLES(1, 1, format);
    size_t offset = 0;
    for (int level = 0; level < std::max(mipCount, 1); ++level)
    {
        const size_t bytes = CalculateImageSizeGLES(std::max(width >> level, 1), std::max(height >> level, 1), format);
        // Data too short for the levels asked for gives false. offset never exceeds size because
        // of this test, so the unsigned subtraction cannot wrap around.
        if (bytes == 0 || bytes > size - offset)
            return false;
        for (size_t at = offset; at < offset + bytes; at += texel)
            if (std::memcmp(data + at, data, texel) != 0)
                return false;
        offset += bytes;
    }
    return true;
}

size_t UploadTextureGLES(CallLayerGLES& gl, uint32_t, int dimension, int format, const uint8_t* data,
                         size_t bytesPerFace, int width, int height, int depth, int mipCount, int colorSpace)
{
    const GfxCapsGLES& caps = gl.Caps();
    // Colour spaces 1 and 2 select the sRGB column of the format row; other values select the
    // linear one.
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    if (caps.textureSwizzleMode == 2 &&
        (format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == kTexFormatR16 ||
         format == kTexFormatBGRA32))
        ApplySwizzle(gl, dimension, GetTextureFormatRowGLES(format).swizzle);
    // Decided once for the whole texture, so the levels and faces share one format. If decompress
    // is true, upload is RGBA32 and convert below is true as well.
    const int upload = GetUploadFormat(format);
    const bool decompress = WarnIfUnsupportedCompressed(format);
    depth = std::max(depth, 1);
    mipCount = std::max(mipCount, 1);
    const TextureFormatRowGLES& uploadRow = GetTextureFormatRowGLES(upload);
    const bool immutable = UploadUsesImmutableStorageGLES(gl, format);
    // The level count may shrink here. The loop below then stops early, and the leftover source
    // levels are not read.
    if (immutable)
        mipCount = AllocateImmutableStorage(gl, dimension, srgb ? uploadRow.srgbInternal : uploadRow.linearInternal,
                                            width, height, depth, mipCount);
    const bool convert = decompress || upload != format;
    std::vector<uint8_t> buffer;
    // Sized for level 0, the largest, and reused for later levels and faces. The minimum of 4x4
    // means even a 1x1 RGBA32 texture gets 64 bytes. Reuse is possible because GL has taken its
    // copy of client memory when an upload call returns.
    if (convert)
        buffer.resize(CalculateImageSizeGLES(std::max(width, 4), std::max(height, 4), upload) *
                      static_cast<size_t>(depth));

    // A dimension other than 2, 3 or 4 leaves faces at 0, so nothing is uploaded and the result is
    // 0.
    int faces = 0;
    uint32_t targets[6] = {};
    if (dimension == 2)
        faces = 1, targets[0] = GL_TEXTURE_2D;
    else if (dimension == 3)
        faces = 1, targets[0] = GL_TEXTURE_3D;
    else if (dimension == 4)
    {
        faces = 6;
        for (int f = 0; f < 6; ++f)
            targets[f] = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(f);
    }
    size_t total = 0;
    for (int face = 0; face < faces; ++face)
    {
        // Each face starts at its own multiple of bytesPerFace instead of where the previous one
        // ended, so a shortened mip chain does not shift the later faces. Without data the pointer
        // stays null and no conversion is run.
        const uint8_t* source = data != nullptr ? data + static_cast<size_t>(face) * bytesPerFace : nullptr;
        for (int level = 0; level < mipCount; ++level)
        {
            const int w = std::max(1, width >> level), h = std::max(1, height >> level),
                      d = dimension == 3 ? std::max(1, depth >> level) : 1;
            // Measured in the source format because it moves the source pointer. The total below
            // is measured in the upload format, so the two differ for converted textures: a 4x4
            // DXT1 level reads 8 bytes and counts 64.
            const size_t sourceSize = CalculateImageSizeGLES(w, h, format) * static_cast<size_t>(d);
            const uint8_t* pixels = source;
            if (convert && source != nullptr)
            {
                if (decompress)
                    DecodeOrFillRGBA(format, w, h, d, source, buffer.data());
                else
                    ConvertImageFormatGLES(format, upload, w, h, d, source, buffer.data());
                pixels = buffer.data();
            }
            UploadLevel(gl, dimension, targets[face], upload, srgb, level, 0, 0, w, h, d, pixels, immutable);
            if (source != nullptr)
                source += sourceSize;
            total += CalculateImageSizeGLES(w, h, upload) * static_cast<size_t>(d);
        }
    }
    return total;
}

void UploadTextureSubData2DGLES(CallLayerGLES& gl, uint32_t, int format, const uint8_t* data, int mipLevel, int x,
                                int y, int width, int height, int colorSpace)
{
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const int upload = GetUploadFormat(format);
    const TextureFormatRowGLES& row = GetTextureFormatRowGLES(upload);
    // With no format change the caller's data goes straight to GL without a copy. A compressed
    // format the device lacks cannot get here, because GetUploadFormat has replaced it with
    // RGBA32.
    if (upload == format)
    {
        const uint32_t internal = srgb ? row.srgbInternal : row.linearInternal;
        if (row.flags & kTextureRowCompressed)
            gl.GL().glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, internal,
                                              static_cast<GLsizei>(CalculateImageSizeGLES(width, height, format)),
                                              data);
        else
            gl.GL().glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.external, row.type, data);
        return;
    }
    // Only the updated rectangle is converted, so width and height size this buffer, again with a
    // minimum of 4x4 texels.
    std::vector<uint8_t> buffer(CalculateImageSizeGLES(std::max(width, 4), std::max(height, 4), upload));
    if (WarnIfUnsupportedCompressed(format))
        DecodeOrFillRGBA(format, width, height, 1, data, buffer.data());
    else
        ConvertImageFormatGLES(format, upload, width, height, 1, data, buffer.data());
    const bool immutable = gl.Caps().hasTextureStorage && (row.flags & kTextureRowImmutable) != 0;
    UploadLevel(gl, 2, GL_TEXTURE_2D, upload, srgb, mipLevel, x, y, width, height, 1, buffer.data(), immutable);
}

void AllocateRenderTextureStorageGLES(CallLayerGLES& gl, int dimension, uint32_t internal, int width, int height,
                                      int depth, bool withMips, int samples)
{
    const GfxCapsGLES& caps = gl.Caps();
    const int mips = withMips ? CalculateMipMapCountGLES(width, height, std::max(depth, 1)) : 1;
    // Immutable storage needs the capability, an allowed format and a loaded entry point. A 2D
    // texture with more than one sample takes the glTexImage2D path instead.
    if (caps.hasTextureStorage && IsImmutableStorageAllowed(internal) && gl.EntryPoints().glTexStorage2D != nullptr &&
        !(dimension == 2 && samples > 1))
    {
        AllocateImmutableStorage(gl, dimension, internal, width, height, std::max(depth, 1), mips);
        return;
    }
    // Type and layout are derived from internal, not from texInternal. On ES 2.0 GL_RGBA4 is
    // reduced to GL_RGBA, which GetGLPixelType does not list, and the 4444 type would be lost.
    uint32_t type = GetGLPixelType(internal), format = GetGLExternalFormat(internal),
             texInternal = GetTexImageInternalFormat(internal);
    // Has to follow the general lookup because it replaces its result. In mode 1 on ES 2.0 without
    // texture storage, GetTexImageInternalFormat gives GL_RGBA, which would not match the
    // GL_BGRA_EXT layout.
    if (internal == 0x93A1u && caps.textureSwizzleMode == 1)
    {
        format = GL_BGRA_EXT;
        texInternal = IsDesktopLevel(caps.gles.apiLevel) ? GL_RGBA8 : (caps.hasTextureStorage ? 0x93A1u : GL_BGRA_EXT);
    }
    if (dimension == 4)
    {
        // The six faces get the same size and format, which a cube map needs before
        // glGenerateMipmap accepts it.
        for (int f = 0; f < 6; ++f)
            gl.GL().glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(f), 0,
                                 static_cast<GLint>(texInternal), width, height, 0, format, type, nullptr);
    }
    else if (dimension == 3)
        gl.GL().glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(texInternal), width, height, depth, 0, format, type,
                             nullptr);
    else
        gl.GL().glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texInternal), width, height, 0, format, type,
                             nullptr);
    // Reached on the mutable path only, where level 0 is all that exists and this call creates the
    // rest. Immutable storage already has its levels from AllocateImmutableStorage.
    if (withMips)
        gl.GL().glGenerateMipmap(gl.Tables().textureTarget[dimension]);
}

namespace
{
void DecodeOrFillRGBA(int format, int width, int height, int slices, const uint8_t* source, uint8_t* dst)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(slices);
    // The built-in decoder is tried first and works on one slice at a time. Source slices are
    // sliceBytes apart, and decoded ones are width * height * 4 bytes apart, with no padding
    // between rows.
    if (source != nullptr && BlockBytesGLES(format) != 0)
    {
        const size_t sliceBytes = CalculateImageSizeGLES(width, height, format);
        const size_t slicePixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (int z = 0; z < slices; ++z)
            DecodeBlockCompressedGLES(format, width, height, source + z * sliceBytes, width, dst + z * slicePixels * 4);
        return;
    }
    // Compressed levels the driver lacks go through the textures module's decoder.
    const GfxCompressedDecoder* decoder = Service<const GfxCompressedDecoder>::Get();
    // The service decoder takes no slice count, so it is used for single-slice levels only. A
    // missing service, null source or failed decode ends in the grey fill, which leaves dst with
    // defined contents.
    if (decoder != nullptr && source != nullptr && slices == 1 &&
        decoder->decode(format, width, height, source, width, dst))
        return;
    FillRGBA(dst, pixels);
}
} // namespace
