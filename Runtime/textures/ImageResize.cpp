// The resampling blits: stb_image_resize's full entry, with its work buffer
// from the engine allocator. The library's implementation lives only here.
#include "core/memory/MemoryManager.h"
#include "Runtime/textures/ImageOperations.h"

namespace
{
// The library's scratch memory comes from here, labelled as texture memory, and goes back through
// ResizeFree under the same label.
void* ResizeAlloc(size_t size)
{
    return AllocateWithLabel(size, kMemTexture, 0, 16, "", __LINE__);
}
void ResizeFree(void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kMemTexture);
}
} // namespace

// Both macros have to stand before the include, because the library falls back to malloc and free
// when they are not defined.
#define STBIR_MALLOC(size, context) ((void)(context), ResizeAlloc(size))
#define STBIR_FREE(block, context) ((void)(context), ResizeFree(block))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

// Resamples src to the size of dst in the one format both must share; no channel order is
// converted. False means missing data, an unlisted format, differing formats or a failure inside
// the library.
bool ScaleImage(const ImageReference& src, const ImageReference& dst, bool srgb)
{
    if (!src.HasData() || !dst.HasData())
        return false;
    stbir_datatype type = STBIR_TYPE_UINT8;
    // An alpha of -1 tells the library there is no alpha channel. Otherwise it is the alpha's
    // index within the pixel: colours are weighted by it while filtering, and it stays out of the
    // sRGB conversion. So ARGB32 has 0 and RGBA32 has 3.
    int channels = -1, alpha = -1;
    switch (src.GetFormat())
    {
    case kTexFormatAlpha8: channels = 1; alpha = 0; break;
    case kTexFormatRGB24: case kTexFormatBGR24: channels = 3; break;
    case kTexFormatRGBA32: case kTexFormatBGRA32: channels = 4; alpha = 3; break;
    case kTexFormatARGB32: channels = 4; alpha = 0; break;
    case kTexFormatARGBFloat: type = STBIR_TYPE_FLOAT; channels = 4; alpha = 0; break;
    case kTexFormatRGBAFloat: type = STBIR_TYPE_FLOAT; channels = 4; alpha = 3; break;
    case kTexFormatRGBFloat: type = STBIR_TYPE_FLOAT; channels = 3; break;
    default: return false;
    }
    if (dst.GetFormat() != src.GetFormat())
        return false;
    // Each axis chooses for itself: 256 x 64 to 128 x 128 shrinks across and takes Catmull-Rom,
    // but grows down and takes the triangle. An unchanged size counts as not shrinking.
    const stbir_filter horizontal =
        dst.GetWidth() < src.GetWidth() ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
    const stbir_filter vertical =
        dst.GetHeight() < src.GetHeight() ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_TRIANGLE;
    return stbir_resize(src.GetImageData(), src.GetWidth(), src.GetHeight(), src.GetRowBytes(), dst.GetImageData(),
                        dst.GetWidth(), dst.GetHeight(), dst.GetRowBytes(), type, channels, alpha, 0,
                        STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                        srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
