// The libpng side of image loading and screenshots; the only file that
// includes libpng.
#include "Runtime/textures/ImageDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace
{
void IgnoreWarning(png_structp, png_const_charp) {}
// Errors end the call through the jump buffer without printing.
void QuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ReadFromDecoder(png_structp png, png_bytep destination, png_size_t count)
{
    ImageDecoder* decoder = static_cast<ImageDecoder*>(png_get_io_ptr(png));
    if (decoder->Read(destination, count) < count)
        png_error(png, "Read Error");
}

// The libpng calls that may longjmp live in these C-style functions, with no
// object that has a destructor between the setjmp and the jump.
bool ReadInfo(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool ReadImage(png_structp png, png_infop info, png_bytepp rows, int format, bool strictCRC)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int colorType = png_get_color_type(png, info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (format == kTexFormatRGBA32)
    {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else
        return false;
    png_set_strip_16(png);
    png_set_packing(png);
    if (!strictCRC)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, png_get_image_height(png, info));
    png_read_end(png, nullptr);
    return true;
}

struct WriteSink
{
    void* sink;
    PNGAppendFunction append;
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t count)
{
    WriteSink* sink = static_cast<WriteSink*>(png_get_io_ptr(png));
    sink->append(sink->sink, bytes, count);
}
void FlushNothing(png_structp) {}

// rgb with dropAlpha: the rows are RGBA and their alpha is left out on the way.
bool WriteImage(png_structp png, png_infop info, WriteSink* sink, png_bytepp rows, int width, int height, bool rgb,
                bool dropAlpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sink, &WriteToSink, &FlushNothing);
    png_set_compression_level(png, 1);
    // Unfiltered rows: trying every filter on each row costs about three
    // times the deflate at this level, for files hardly smaller.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (dropAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    Destroy();
}

void PngDecoder::Destroy()
{
    if (m_Png != nullptr)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    // The library checks its own version: the header's string, whatever 1.6
    // release is installed.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &IgnoreWarning);
    if (png == nullptr)
    {
        Fail();
        return;
    }
    m_Png = png;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        Fail();
        Destroy();
        return;
    }
    m_Info = info;
    png_set_read_fn(png, this, &ReadFromDecoder);
    png_uint_32 width = 0, height = 0;
    if (!ReadInfo(png, info, &width, &height))
    {
        Fail();
        Destroy();
        return;
    }
    m_Width = width;
    m_Height = height;
}

void PngDecoder::Decode(uint8_t* destination, int rowBytes, bool flip, int format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    std::vector<png_bytep> rows(m_Height);
    for (uint32_t i = 0; i < m_Height; ++i)
        rows[i] = destination + size_t(rowBytes) * (flip ? m_Height - 1 - i : i);
    if (!ReadImage(static_cast<png_structp>(m_Png), static_cast<png_infop>(m_Info), rows.data(), format, m_StrictCRC))
        Fail();
    Destroy();
}

namespace
{
bool EncodeRows(const uint8_t* pixels, int width, int height, int rowBytes, bool topRowFirst, bool rgb, bool dropAlpha,
                void* sink, PNGAppendFunction append)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &IgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int i = 0; i < height; ++i)
        rows[size_t(i)] = const_cast<png_bytep>(pixels + size_t(rowBytes) * (topRowFirst ? i : height - 1 - i));
    WriteSink target{sink, append};
    const bool ok = WriteImage(png, info, &target, rows.data(), width, height, rgb, dropAlpha);
    png_destroy_write_struct(&png, &info);
    return ok;
}
} // namespace

bool EncodePNG(const uint8_t* pixels, int width, int height, int rowBytes, int format, void* sink,
               PNGAppendFunction append)
{
    return EncodeRows(pixels, width, height, rowBytes, false, format == kTexFormatRGB24, false, sink, append);
}

bool EncodeOpaquePNG(const uint8_t* rgba, int width, int height, int rowBytes, bool topRowFirst, void* sink,
                     PNGAppendFunction append)
{
    return EncodeRows(rgba, width, height, rowBytes, topRowFirst, true, true, sink, append);
}
