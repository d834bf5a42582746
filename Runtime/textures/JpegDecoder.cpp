// The libjpeg-turbo side of image loading; the only file that includes it.
#include "Runtime/textures/ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

namespace
{
constexpr size_t kSourceBufferSize = 65536;

// The library only knows the address of base, and the callbacks cast it back to the whole struct,
// so base has to stay the first member.
struct ErrorManager
{
    jpeg_error_mgr base;
    jmp_buf jump;
    // The data ended before the image: the library fills the rest and goes on.
    bool ranOut;
};

// Follows the same first-member rule as ErrorManager. The two spare bytes leave room for the
// marker that FillInput appends to a short read.
struct MemorySource
{
    jpeg_source_mgr base;
    ImageDecoder* decoder;
    JOCTET buffer[kSourceBufferSize + 2];
};

// The library requires that its error exit never returns. The jump lands in the setjmp armed last,
// so each function that calls the library arms its own: jumping into one that has already returned
// is undefined.
void ExitToDecoder(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}
void IgnoreMessage(j_common_ptr) {}

// Warnings are counted as the library's own routine counts them; the two that
// mean the data ended early are noted.
void NoteMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->base.msg_code == JWRN_HIT_MARKER || err->base.msg_code == JWRN_JPEG_EOF)
        err->ranOut = true;
    ++err->base.num_warnings;
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// Refills the whole buffer and always reports success, so decoding never suspends. A file of
// exactly 65536 bytes gets no marker on the first read; the second read gets 0 bytes and hands
// over the two marker bytes alone.
boolean FillInput(j_decompress_ptr cinfo)
{
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    size_t got = src->decoder->Read(src->buffer, kSourceBufferSize);
    // A short read ends with an end-of-image marker, so a cut file still
    // finishes.
    if (got < kSourceBufferSize)
    {
        src->buffer[got] = 0xFF;
        src->buffer[got + 1] = JPEG_EOI;
        got += 2;
    }
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = got;
    return TRUE;
}

// Skips across refills. With 1000 bytes buffered, a skip of 70000 uses those up, then a full
// refill of 65536, and ends 3464 bytes into the next one. Past the end each refill still gives two
// bytes, so the loop ends.
void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    while (size_t(count) > src->base.bytes_in_buffer)
    {
        count -= long(src->base.bytes_in_buffer);
        FillInput(cinfo);
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= size_t(count);
}

// Creates the decompressor and reads up to the image's dimensions. On false the caller still has
// to destroy cinfo, which may be only partly set up.
bool ReadJpegHeader(jpeg_decompress_struct* cinfo, ErrorManager* err, ImageDecoder* decoder, uint32_t* width,
                    uint32_t* height)
{
    if (setjmp(err->jump))
        return false;
    jpeg_create_decompress(cinfo);
    // The permanent pool lives until the decompressor is destroyed, so the source needs no release
    // of its own and outlasts this call, as DecodeJpeg reads on through it.
    MemorySource* src = static_cast<MemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    src->decoder = decoder;
    src->base.init_source = &InitSource;
    src->base.fill_input_buffer = &FillInput;
    src->base.skip_input_data = &SkipInput;
    src->base.resync_to_restart = &jpeg_resync_to_restart;
    src->base.term_source = &TermSource;
    // An empty buffer makes the library call FillInput for its first byte.
    src->base.bytes_in_buffer = 0;
    src->base.next_input_byte = nullptr;
    cinfo->src = &src->base;
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK || cinfo->image_height == 0)
        return false;
    *width = cinfo->image_width;
    *height = cinfo->image_height;
    return true;
}

// Carries on from the header that ReadJpegHeader left in cinfo. A colour conversion the library
// lacks, such as CMYK to RGB, raises an error and so ends as false.
bool DecodeJpeg(jpeg_decompress_struct* cinfo, ErrorManager* err, uint8_t* destination, int rowBytes, bool flip,
                J_COLOR_SPACE space, uint32_t height)
{
    if (setjmp(err->jump))
        return false;
    cinfo->out_color_space = space;
    jpeg_start_decompress(cinfo);
    // The destination was laid out for the header's height; any other output height would put rows
    // outside it.
    if (cinfo->output_height != height)
        return false;
    while (cinfo->output_scanline < cinfo->output_height)
    {
        const uint32_t i = cinfo->output_scanline;
        // Flipping stores the bottom row first: with a height of 4, scanline 0 goes to row 3 and
        // scanline 3 to row 0.
        JSAMPROW row = destination + size_t(rowBytes) * (flip ? height - 1 - i : i);
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

// Can be called repeatedly, since the pointers are cleared. The jump is armed again because the
// earlier ones belong to functions that have returned; both structs are deleted whether or not the
// library's cleanup raises an error.
void JpegDecoder::Destroy()
{
    if (m_Decompress != nullptr)
    {
        jpeg_decompress_struct* cinfo = static_cast<jpeg_decompress_struct*>(m_Decompress);
        ErrorManager* err = static_cast<ErrorManager*>(m_Error);
        if (!setjmp(err->jump))
            jpeg_destroy_decompress(cinfo);
        delete cinfo;
        delete err;
    }
    m_Decompress = nullptr;
    m_Error = nullptr;
}

void JpegDecoder::ReadHeader()
{
    jpeg_decompress_struct* cinfo = new jpeg_decompress_struct();
    ErrorManager* err = new ErrorManager();
    std::memset(cinfo, 0, sizeof(*cinfo));
    std::memset(err, 0, sizeof(*err));
    m_Decompress = cinfo;
    m_Error = err;
    // The standard handlers go in first and three of them are then replaced; the other way round
    // they would overwrite the replacements.
    cinfo->err = jpeg_std_error(&err->base);
    err->base.error_exit = &ExitToDecoder;
    err->base.output_message = &IgnoreMessage;
    err->base.emit_message = &NoteMessage;
    uint32_t width = 0, height = 0;
    if (!ReadJpegHeader(cinfo, err, this, &width, &height))
    {
        Fail();
        Destroy();
        return;
    }
    m_Width = width;
    m_Height = height;
}

// Works once per ReadHeader, because every path past the first check destroys the decompressor.
// The JCS_EXT spaces with an alpha byte have it filled with 255.
void JpegDecoder::Decode(uint8_t* destination, int rowBytes, bool flip, int format)
{
    if (m_Failed || m_Decompress == nullptr)
        return;
    J_COLOR_SPACE space;
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; break;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; break;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; break;
    case kTexFormatBGR24: space = JCS_EXT_BGR; break;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; break;
    default:
        Fail();
        Destroy();
        return;
    }
    if (!DecodeJpeg(static_cast<jpeg_decompress_struct*>(m_Decompress), static_cast<ErrorManager*>(m_Error),
                    destination, rowBytes, flip, space, m_Height))
        Fail();
    // Has to be read before Destroy, which frees the error manager.
    m_RanOutOfData = static_cast<ErrorManager*>(m_Error)->ranOut;
    Destroy();
}
