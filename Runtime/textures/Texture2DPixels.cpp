// Pixel access of Texture2D (and Cubemap): the readability check, single
// texels, bilinear samples, blocks, whole levels, extraction into a caller's
// image and the read-back of the current render target.
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Declared apart from its definition because GCC does not take a trailing attribute on a function
// definition. The attribute makes the compiler check the arguments against the format string, with
// the format as parameter 1 and the values from parameter 2 on.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at the buffer size and terminates the text, so a message with a very long
    // texture name is cut to 511 characters instead of overrunning the stack buffer.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Passed to Format as the format string with the texture name as its single argument, so it has to
// keep exactly one %s.
const char kNotReadable[] = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.";
} // namespace

// Decides by the pixel data itself: true means m_TexData is non-null and both sides are non-zero,
// so callers may dereference it afterwards. A failure is logged against this object's instance ID.
bool Texture2D::CheckReadable() const
{
    if (m_TexData != nullptr)
    {
        if (m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
            return true;
        LogMessageOnce(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                              m_TexData->GetHeight()),
                       kLogModeError, GetInstanceID());
        return false;
    }
    // m_IsReadable does not affect the result, it only picks the message: a readable texture
    // without data is reported differently from one whose data is not kept for scripts.
    if (m_IsReadable)
        LogMessageOnce(Format("Texture '%s' has no data", GetName()), kLogModeError, GetInstanceID());
    else
        LogMessageOnce(Format(kNotReadable, GetName()), kLogModeError, GetInstanceID());
    return false;
}

// Writes one texel of level 0 in the CPU data. Nothing here rebuilds the smaller levels or
// uploads, so that is left to the caller.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& color)
{
    if (!CheckReadable())
        return;
    VELTO_FAIL_IF_MODE(
        image < 0 || image >= GetImageCount(),
        Format("SetPixel called on an undefined image (valid values are 0 - %d", m_TexData ? GetImageCount() - 1 : -1),
        kLogModeError, GetInstanceID());
    ImageReference view;
    const bool writable = GetWritableImage(view, image, 0);
    // Texels of block-compressed formats cannot be addressed one by one, so that case gets a
    // message naming usable formats. Other failures to get a view get the general one.
    VELTO_FAIL_IF_MODE(!writable,
                       IsCompressedTextureFormat(GetWorkingFormat())
                           ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                             "formats"
                           : "Unable to retrieve image reference",
                       kLogModeError, GetInstanceID());
    // x and y are not range-checked here; they go on as given, together with whether the wrap mode
    // is 1.
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

// Samples level 0 of one image. Failures return opaque white, so a caller cannot tell an error
// from a white texel by the result alone.
ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBA white(1, 1, 1, 1);
    if (!CheckReadable())
        return white;
    VELTO_FAIL_IF_MODE_V(
        image < 0 || image >= GetImageCount(),
        Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d", GetImageCount() - 1),
        kLogModeError, GetInstanceID(), white);
    return GetImagePixelBilinear(m_TexData->GetData() + m_TexData->GetLevelOffset(image, 0), m_DataWidth,
                                 m_DataHeight, GetWorkingFormat(), m_TextureSettings.m_WrapMode == 1, u, v);
}

namespace
{
// Shared front end of GetPixels and GetPixelsColor32: it checks the request, finds the level and
// hands its address, size and format to the reader, whose result it returns. Out is the caller's
// color type, so both variants keep the same checks and messages.
template <class Out, class Read>
bool ReadBlock(const Texture2D& t, int width, int height, int mip, int image, Out* out, Read read)
{
    // An empty block succeeds before any other check, so it logs nothing even on an unreadable
    // texture or with a bad level.
    if (width == 0 || height == 0)
        return true;
    if (!t.CheckReadable())
        return false;
    // The level must exist both in the texture's own count and in the data block. The second bound
    // matters because the offset below is taken from that block.
    VELTO_FAIL_IF_MODE_V(mip < 0 || mip >= t.CountMipmaps() || mip >= t.GetPixelData()->GetMipCount(),
                         "Invalid mip level", kLogModeError, t.GetInstanceID(), false);
    VELTO_FAIL_IF_MODE_V(
        image < 0 || image >= t.GetImageCount(),
        Format("GetPixels called on an undefined image (valid values are 0 - %d", t.GetImageCount() - 1), kLogModeError,
        t.GetInstanceID(), false);
    const SharedTextureData& data = *t.GetPixelData();
    // Sides halve per level but stop at 1: for a 256 x 16 texture, level 5 is 8 x 1, since 16 >> 5
    // gives 0.
    const int w = std::max(data.GetWidth() >> mip, 1), h = std::max(data.GetHeight() >> mip, 1);
    return read(data.GetData() + data.GetLevelOffset(image, mip), w, h, data.GetFormat(), out);
}
} // namespace

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBA* out, int image) const
{
    // The rectangle is captured by the lambda and passed on unchanged; ReadBlock looks at width
    // and height only to detect an empty block.
    return ReadBlock(*this, width, height, mipLevel, image, out,
                     [&](const uint8_t* d, int w, int h, int f, ColorRGBA* o) {
                         return GetImagePixels(d, w, h, f, x, y, width, height, o);
                     });
}

bool Texture2D::GetPixelsColor32(int x, int y, int width, int height, int mipLevel, Color32* out, int image) const
{
    return ReadBlock(*this, width, height, mipLevel, image, out,
                     [&](const uint8_t* d, int w, int h, int f, Color32* o) {
                         return GetImagePixels32(d, w, h, f, x, y, width, height, o);
                     });
}

// Copies one whole level of image 0 as RGBA32. Unlike the block readers it does not call
// CheckReadable: missing data, a null buffer or a bad level returns false without a message.
bool Texture2D::GetPixels32(int mipLevel, Color32* out, int bufferPixels) const
{
    if (m_TexData == nullptr || out == nullptr)
        return false;
    VELTO_FAIL_IF_MODE_V(m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0,
                         Format("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->GetWidth(),
                                m_TexData->GetHeight()),
                         kLogModeError, GetInstanceID(), false);
    if (mipLevel < 0 || mipLevel >= m_TexData->GetMipCount())
        return false;
    const int format = m_TexData->GetFormat();
    const int levelWidth = std::max(m_TexData->GetWidth() >> mipLevel, 1);
    const int levelHeight = std::max(m_TexData->GetHeight() >> mipLevel, 1);
    int w = levelWidth, h = levelHeight;
    const uint8_t* level = m_TexData->GetData() + m_TexData->GetLevelOffset(0, mipLevel);
    if (IsCompressedTextureFormat(format))
    {
        // Compressed levels are decoded in whole blocks, so small levels need a larger output than
        // their nominal size. A 1 x 1 level with 4 x 4 blocks needs room for 16 pixels, and a
        // 2-bit PVRTC one for 16 x 16 = 256.
        const int minSize = GetMinDecompressSize(format);
        w = std::max(w, minSize);
        h = std::max(h, minSize);
    }
    // Checked after the sides were raised, so the limit is what the decoder writes. The product is
    // formed in 64 bits because two large sides could overflow an int and pass as a small number.
    VELTO_FAIL_IF_V(
        int64_t(bufferPixels) < int64_t(w) * h,
        Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", bufferPixels, w, h),
        false);
    if (!IsCompressedTextureFormat(format))
    {
        // The cast is needed because the view takes a mutable pointer; the level serves only as
        // the source of the blit.
        ImageReference source(w, h, GetRowBytes(w, format), format, const_cast<uint8_t*>(level));
        if (!source.HasData())
            return false;
        BlitImage(ImageReference(w, h, w * 4, kTexFormatRGBA32, out), source, 0);
        return true;
    }
    // The decoder gets both sizes: the true level size that describes the input and the raised
    // size that describes the output.
    return DecompressImageToRGBA32(level, levelWidth, levelHeight, format, reinterpret_cast<uint8_t*>(out), w, h);
}

// Replaces one whole level of image 0, converting from RGBA32 to the texture's format in the blit.
// Failures return false without a message of its own.
bool Texture2D::SetPixels32(int mipLevel, const Color32* colors, int count)
{
    ImageReference view;
    if (colors == nullptr || !GetWritableImage(view, 0, mipLevel))
        return false;
    // The count must match exactly, more is refused as well as less. Level 1 of a 64 x 32 texture
    // is 32 x 16 and takes 512 colors.
    if (int64_t(count) != int64_t(view.GetWidth()) * view.GetHeight())
        return false;
    BlitImage(view,
              ImageReference(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                             const_cast<Color32*>(colors)),
              0);
    return true;
}

// Missing pixel data is logged, while a null target just returns false.
bool Texture2D::ExtractImage(ImageReference* image, int imageIndex) const
{
    VELTO_FAIL_IF_MODE_V(m_TexData == nullptr, "Texture is not accessible.", kLogModeError, GetInstanceID(), false);
    if (image == nullptr)
        return false;
    return m_TexData->ExtractImage(*image, true, imageIndex);
}

// Copies a rectangle of the current render target into level 0 of the CPU data, through a
// temporary RGBA32 buffer. The optional flip and mipmap rebuild follow in that order, so smaller
// levels are made from the final texels. No upload happens here.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destX, int destY,
                           bool flip, bool rebuildMipMaps)
{
    // Only the start of the destination must lie inside level 0; a rectangle reaching past the far
    // edges is clipped further down. This check also keeps m_DataWidth - destX at 1 or more.
    VELTO_FAIL_IF_MODE(destX < 0 || destY < 0 || destX >= m_DataWidth || destY >= m_DataHeight,
                       "Trying to read pixels out of bounds", kLogModeError, GetInstanceID());
    VELTO_FAIL_IF_MODE(width < 0 || height < 0, "Negative read pixels rectangle width|height", kLogModeError,
                       GetInstanceID());
    NoteTextureContentChange();
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    // This is only reported; the read still goes on.
    if (GetActiveRenderTexture() == nullptr && !device->IsInsideFrame())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
                          "frame.",
                          GetInstanceID());
    VELTO_FAIL_IF_MODE(
        image < 0 || image >= GetImageCount(),
        Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image, GetImageCount() - 1),
        kLogModeError, GetInstanceID());
    const int format = GetWorkingFormat();
    const int renderer = device->GetRenderer();
    // Alpha8 is accepted on three renderers only, the other listed formats on every one.
    const bool accepted =
        format == kTexFormatRGB24 || format == kTexFormatARGB32 || format == kTexFormatARGBFloat ||
        format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat ||
        (format == kTexFormatAlpha8 &&
         (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal));
    VELTO_FAIL_IF_MODE(!accepted,
                       "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf",
                       kLogModeError, GetInstanceID());
    ImageReference view;
    VELTO_FAIL_IF_MODE(!GetWritableImage(view, image, 0), "Unable to retrieve image reference", kLogModeError,
                       GetInstanceID());
    // A negative source start is cut off the size: sourceX -4 with width 10 reads 6 columns from
    // column 0. The destination start stays where it is.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    width = std::min(width, m_DataWidth - destX);
    height = std::min(height, m_DataHeight - destY);
    // Clipping can leave nothing, for example sourceX -10 with width 10. Leaving here also keeps a
    // negative size out of the allocation below.
    if (width <= 0 || height <= 0)
        return;
    // The first factor is widened to size_t, so the whole product is computed in that type rather
    // than in int.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    if (device->ReadbackImage(sourceX, sourceY, width, height, rgba.data()))
        BlitImage(view.ClipRect(destX, destY, width, height),
                  ImageReference(width, height, width * 4, kTexFormatRGBA32, rgba.data()), 0);
    // Only the rectangle just written is turned over, not the rest of the image.
    if (flip)
        FlipImageY(view.ClipRect(destX, destY, width, height));
    if (rebuildMipMaps && HasMipMap())
        RebuildMipMap();
}
