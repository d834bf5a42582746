// The libpng side of image loading and screenshots; the only file that
// includes libpng. Opaque frames (the capture's) are written with libdeflate
// instead: its whole-buffer deflate is faster than zlib's at the fastest
// level and its files smaller.
#include "Runtime/textures/ImageDecoders.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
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

bool WriteImage(png_structp png, png_infop info, WriteSink* sink, png_bytepp rows, int width, int height, bool rgb)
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

bool EncodePNG(const uint8_t* pixels, int width, int height, int rowBytes, int format, void* sink,
               PNGAppendFunction append)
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
        rows[size_t(i)] = const_cast<png_bytep>(pixels + size_t(rowBytes) * (height - 1 - i));
    WriteSink target{sink, append};
    const bool ok = WriteImage(png, info, &target, rows.data(), width, height, format == kTexFormatRGB24);
    png_destroy_write_struct(&png, &info);
    return ok;
}

namespace
{
void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

void AppendChunk(const char* type, const uint8_t* data, size_t size, void* sink, PNGAppendFunction append)
{
    uint8_t head[8];
    PutBigEndian(head, uint32_t(size));
    std::memcpy(head + 4, type, 4);
    // (No data pointer makes libdeflate start the sum again: IEND's is the
    // type's alone.)
    uint32_t sum = libdeflate_crc32(0, head + 4, 4);
    if (size > 0)
        sum = libdeflate_crc32(sum, data, size);
    uint8_t crc[4];
    PutBigEndian(crc, sum);
    append(sink, head, 8);
    if (size > 0)
        append(sink, data, size);
    append(sink, crc, 4);
}

struct CompressorFree
{
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
} // namespace

bool EncodeOpaquePNG(const uint8_t* rgba, int width, int height, int rowBytes, bool topRowFirst, void* sink,
                     PNGAppendFunction append)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return false;
    // Kept by the thread that encodes, so that a run of frames allocates
    // (and faults in) its buffers once.
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(1));
    thread_local std::vector<uint8_t> rows, packed;
    if (compressor == nullptr)
        return false;
    // Unfiltered RGB rows, each after its filter byte, top row first. Each
    // pixel is stored as four bytes whose last the next pixel (or the next
    // row's filter byte, or the one byte spare at the end) overwrites.
    const size_t w = size_t(width), row = w * 3 + 1, size = row * size_t(height);
    rows.resize(size + 1);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = rgba + size_t(rowBytes) * size_t(topRowFirst ? y : height - 1 - y);
        uint8_t* out = rows.data() + row * size_t(y);
        *out++ = 0;
        for (size_t x = 0; x < w; ++x, in += 4, out += 3)
            std::memcpy(out, in, 4);
    }
    packed.resize(libdeflate_zlib_compress_bound(compressor.get(), size));
    const size_t packedSize = libdeflate_zlib_compress(compressor.get(), rows.data(), size, packed.data(), packed.size());
    if (packedSize == 0)
        return false;

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    append(sink, kSignature, 8);
    // Width, height, 8 bits, RGB, deflate, adaptive filtering, no interlace.
    uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header + 4, uint32_t(height));
    AppendChunk("IHDR", header, sizeof(header), sink, append);
    // A chunk's length has 31 bits: the data goes in chunks of 1 MB.
    for (size_t at = 0; at < packedSize; at += size_t(1) << 20)
        AppendChunk("IDAT", packed.data() + at, std::min(packedSize - at, size_t(1) << 20), sink, append);
    AppendChunk("IEND", nullptr, 0, sink, append);
    return true;
}
