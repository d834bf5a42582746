/*
 * Copies BGRA pixel buffers into Metal or OpenGL ES textures and hands out their native handles. A
 * cache fixes the API when it is made; each texture request then validates the buffer, uploads its
 * texels and wraps the result. OpenGL ES textures for rendering are converted to RGBA on the CPU,
 * while sampled ones keep their bytes and can be refreshed in place. The OpenGL ES paths put back
 * the texture binding and unpack settings they change and then invalidate the device's recorded
 * state. Display surfaces use the same route, with their cache, buffer and texture released
 * together.
 */
#include "Classes/VideoTextureCache.h"

#include "Classes/DisplayManager.h"
#include "Classes/MetalSurface.h"
#include "Classes/VeltoAppController.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Platform/eagl/EAGL.h"
#include "Platform/metal/Metal.h"

#include <cstdio>
#include <vector>

namespace
{
// Core Video's status codes for the refusals the stand-in makes.
constexpr int kCVReturnInvalidArgument = -6661;
constexpr int kCVReturnInvalidPixelFormat = -6680;
constexpr int kCVReturnInvalidSize = -6681;
} // namespace

struct VideoTextureCache
{
    int api = apiNone;
    mtl::Ref<mtl::Device> device;
    void* context = nullptr;
};

// One texture under either API: a successful creation sets just one of metal and gl, and a gl of 0
// means there is no GL texture. Later code picks its path by these handles.
struct VideoCacheTexture
{
    int api = apiNone;
    mtl::Ref<mtl::Texture> metal;
    unsigned gl = 0;
    int width = 0;
    int height = 0;
    // A GL texture only sampled: it keeps the BGRA bytes as they are and
    // swaps red and blue when sampled.
    bool swizzled = false;
};

VideoTextureCache* CreateVideoTextureCache()
{
    // Stored in the cache, so textures made through it follow this choice.
    const int api = VeltoSelectedRenderingAPI();
    VideoTextureCache* cache = new VideoTextureCache();
    cache->api = api;
    int status = 0;
    if (api == apiMetal)
    {
        cache->device = ShellMetalDevice();
        status = cache->device ? 0 : kCVReturnInvalidArgument;
    }
    else
    {
        // The main display's context; before the display is set up, the
        // current one (the surface's or the engine's). Textures are made in
        // the current context, which shares the main display's objects.
        cache->context = ShellMainDisplayGLESContext();
        if (cache->context == nullptr)
            cache->context = eagl::EAGLContext::CurrentContext();
        // A missing context is accepted as long as a graphics device already exists.
        status = cache->context != nullptr || PeekGfxDevice() != nullptr ? 0 : kCVReturnInvalidArgument;
    }
    if (status != 0)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", status);
        delete cache;
        return nullptr;
    }
    return cache;
}

void ReleaseVideoTextureCache(VideoTextureCache* cache)
{
    delete cache;
}

void FlushVideoTextureCache(VideoTextureCache* /*cache*/)
{
    // Textures are released by their owners; the cache keeps none back.
}

namespace
{
// Returns 0 or the status code of the first failed check. The requested size may be smaller than
// the buffer but not larger. A 1920 x 1080 buffer needs rows of at least 7680 bytes and 8294400
// bytes of data; longer, padded rows are fine. The order matters: once the width and row checks
// pass, bytesPerRow is known to be positive, so its conversion to size_t cannot wrap.
int CheckPixelBuffer(const avf::CVPixelBuffer* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return kCVReturnInvalidArgument;
    if (pixels->pixelFormat != avf::kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    // A camera or decoder may state any width: its row in bytes is counted
    // past the int range.
    if (width > pixels->width || height > pixels->height || pixels->bytesPerRow < int64_t(pixels->width) * 4 ||
        pixels->data.size() < size_t(pixels->bytesPerRow) * size_t(pixels->height))
        return kCVReturnInvalidSize;
    return 0;
}

mtl::Ref<mtl::Texture> MetalTextureOf(mtl::Device* device, const avf::CVPixelBuffer& pixels, int width, int height)
{
    mtl::TextureDescriptor desc;
    desc.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    desc.width = uint64_t(width);
    desc.height = uint64_t(height);
    mtl::Ref<mtl::Texture> texture = device->NewTextureWithDescriptor(desc);
    NoteTextureContentChange();
    // The row stride is the buffer's, not the texture's: for a texture 1000 texels wide from a
    // buffer with 7680-byte rows, each row still starts 7680 bytes after the last. A failed
    // creation is passed on as a null texture for the caller to handle.
    if (texture)
        texture->ReplaceRegion(mtl::Region::Make2D(0, 0, uint64_t(width), uint64_t(height)), 0, pixels.data.data(),
                               uint64_t(pixels.bytesPerRow));
    return texture;
}

// Uploads the buffer's top-left width x height texels into the bound
// texture: as they are, row length and all, without a copy.
void UploadTexelsGLES(const GLEntryPoints& gl, const avf::CVPixelBuffer& pixels, int width, int height, bool whole)
{
    // The unpack settings belong to the context and affect later uploads too, so they are saved
    // here and restored at the end.
    GLint alignment = 4, rowLength = 0;
    gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length is counted in texels: rows of 7744 bytes give 1936, so a 1920-texel upload skips
    // the 16 padding texels. Without it GL would take the rows as tightly packed and the image
    // would shear.
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.bytesPerRow / 4);
    NoteTextureContentChange();
    // A whole upload allocates the storage; the other branch writes into existing storage, which
    // must already be at least this size.
    if (whole)
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data.data());
    else
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data.data());
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// A rendered-into texture keeps RGBA storage of the BGRA texels (as the
// Metal stand-in keeps BGRA), so that drawing into it and sampling it agree:
// its texels are turned into RGBA once, when it is made. A texture that is
// only sampled (a video frame) takes the BGRA bytes as they come and swaps
// red and blue in the sampler, so no texel is touched on the CPU.
unsigned GLTextureOf(const avf::CVPixelBuffer& pixels, int width, int height, bool sampledOnly)
{
    std::vector<uint8_t> rgba;
    // Declared at function level because source may point to it until the upload is done.
    avf::CVPixelBuffer converted;
    const avf::CVPixelBuffer* source = &pixels;
    if (!sampledOnly)
    {
        converted.width = width;
        converted.height = height;
        converted.bytesPerRow = width * 4;
        converted.data.resize(size_t(width) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
        {
            // Source rows step by the buffer's stride, target rows by exactly width * 4 bytes, so
            // any padding is left out.
            const uint8_t* src = pixels.data.data() + size_t(y) * size_t(pixels.bytesPerRow);
            uint8_t* dst = converted.data.data() + size_t(y) * size_t(width) * 4;
            for (int x = 0; x < width; ++x, src += 4, dst += 4)
            {
                // The bytes 10, 20, 30, 255 (blue, green, red, alpha) become 30, 20, 10, 255.
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = src[3];
            }
        }
        source = &converted;
    }
    GfxSurfaceGLES& back = GetGfxSurfaceGLES();
    const GLEntryPoints& gl = back.GL();
    GLuint name = 0;
    GLint previous = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded. GL's default minifying filter expects mipmaps, and without this
    // setting the texture would be incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (sampledOnly)
    {
        // With the bytes 10, 20, 30, 255 stored as they come, red holds 10 and blue 30; sampling
        // returns red 30 and blue 10. The swizzle acts on sampling only, not on drawing into the
        // texture, so it is limited to sampled textures.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    }
    UploadTexelsGLES(gl, *source, width, height, true);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Binds behind the device's back: it must forget its shadow.
    back.InvalidateDeviceState();
    return name;
}

// Shared by both creation functions. It checks the arguments, makes the texture for the cache's
// API and returns a wrapper that the caller must release, or null after printing the status.
VideoCacheTexture* MakeCacheTexture(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels, int width, int height,
                                    bool sampledOnly)
{
    // The cache is tested first, since its api is read once the status is 0.
    int status = cache == nullptr ? kCVReturnInvalidArgument : CheckPixelBuffer(pixels, width, height);
    VideoCacheTexture* texture = nullptr;
    if (status == 0)
    {
        texture = new VideoCacheTexture();
        texture->api = cache->api;
        texture->width = width;
        texture->height = height;
        if (cache->api == apiMetal)
            texture->metal = MetalTextureOf(cache->device.get(), *pixels, width, height);
        else
        {
            texture->gl = GLTextureOf(*pixels, width, height, sampledOnly);
            texture->swizzled = sampledOnly;
        }
        // With neither handle set the creation failed, so the empty wrapper is deleted and the
        // failure takes the same reporting path as a refused buffer.
        if (!texture->metal && texture->gl == 0)
        {
            status = kCVReturnInvalidArgument;
            delete texture;
            texture = nullptr;
        }
    }
    if (status != 0)
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
    return texture;
}
} // namespace

VideoCacheTexture* CreateTextureFromPixelBuffer(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels, int width,
                                                int height)
{
    return MakeCacheTexture(cache, pixels, width, height, false);
}

VideoCacheTexture* CreateSampledTextureFromPixelBuffer(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels,
                                                       int width, int height)
{
    return MakeCacheTexture(cache, pixels, width, height, true);
}

// Keeps the same texture object or GL name, so handles already given out stay valid. The buffer's
// full size must match: a 640 x 480 texture cut from a 1920 x 1080 buffer cannot be updated from
// that buffer.
bool UpdateSampledTextureFromPixelBuffer(VideoCacheTexture* texture, const avf::CVPixelBuffer* pixels)
{
    // A GL texture without the swizzle holds RGBA, and raw BGRA bytes would swap its red and blue.
    // Metal textures pass whichever function made them, as both store BGRA.
    if (texture == nullptr || pixels == nullptr || texture->width != pixels->width ||
        texture->height != pixels->height || (texture->gl != 0 && !texture->swizzled) ||
        CheckPixelBuffer(pixels, texture->width, texture->height) != 0)
        return false;
    if (texture->metal)
    {
        texture->metal->ReplaceRegion(
            mtl::Region::Make2D(0, 0, uint64_t(texture->width), uint64_t(texture->height)), 0, pixels->data.data(),
            uint64_t(pixels->bytesPerRow));
        return true;
    }
    GfxSurfaceGLES& back = GetGfxSurfaceGLES();
    const GLEntryPoints& gl = back.GL();
    GLint previous = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl.glBindTexture(GL_TEXTURE_2D, texture->gl);
    // The storage and the swizzle set at creation are still in place, so only the texels are
    // replaced.
    UploadTexelsGLES(gl, *pixels, texture->width, texture->height, false);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    back.InvalidateDeviceState();
    return true;
}

void ReleaseCacheTexture(VideoCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->gl != 0)
    {
        GfxSurfaceGLES& back = GetGfxSurfaceGLES();
        back.GL().glDeleteTextures(1, &texture->gl);
        // Deleting a bound texture resets that binding to 0 in GL, which the device's recorded
        // state would not show.
        back.InvalidateDeviceState();
    }
    // This also drops the wrapper's reference to a Metal texture, so Metal needs no step of its
    // own.
    delete texture;
}

unsigned GetGLTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    // The handle getters check the API selected now, not the one stored in the texture. A null
    // texture gives 0 here and null from the Metal getter.
    VELTO_ASSERT(VeltoSelectedRenderingAPI() != apiMetal);
    return texture != nullptr ? texture->gl : 0;
}

mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    VELTO_ASSERT(VeltoSelectedRenderingAPI() == apiMetal);
    return texture != nullptr ? texture->metal.get() : nullptr;
}

intptr_t GetNativeTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    if (VeltoSelectedRenderingAPI() == apiMetal)
        return reinterpret_cast<intptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return static_cast<intptr_t>(GetGLTextureFromCVTextureCache(texture));
}

// Negative sizes become 0, so -5 x 10 gives an empty 0 x 10 buffer, which the check at texture
// creation then refuses.
avf::CVPixelBuffer* CreatePixelBufferForCache(int width, int height)
{
    avf::CVPixelBuffer* pixels = new avf::CVPixelBuffer();
    pixels->width = width > 0 ? width : 0;
    pixels->height = height > 0 ? height : 0;
    pixels->bytesPerRow = pixels->width * 4;
    pixels->pixelFormat = avf::kCVPixelFormatType_32BGRA;
    pixels->data.assign(size_t(pixels->bytesPerRow) * size_t(pixels->height), 0);
    return pixels;
}

void ReleasePixelBufferForCache(avf::CVPixelBuffer* pixels)
{
    delete pixels;
}

VideoCacheTexture* CreateCacheTexture(VideoTextureCache* cache, int width, int height, avf::CVPixelBuffer** outPixels)
{
    *outPixels = CreatePixelBufferForCache(width, height);
    // The buffer is already stored through outPixels, so the caller has to release it even when
    // this returns null.
    return CreateTextureFromPixelBuffer(cache, *outPixels, width, height);
}

// Overwrites the surface's pointers without releasing what they held, so earlier resources must
// have gone through ReleaseSurfaceTextureCache first.
bool BuildSurfaceCacheTexture(VeltoDisplaySurfaceBase* s, int width, int height)
{
    // With the flag off, a cache already stored in the surface is still used.
    if (s->useCVTextureCache)
        s->textureCache = CreateVideoTextureCache();
    if (s->textureCache == nullptr)
        return false;
    // On failure the cache and the pixel buffer stay in the surface until
    // ReleaseSurfaceTextureCache frees them.
    s->textureCacheTexture = CreateCacheTexture(s->textureCache, width, height, &s->pixelBuffer);
    return s->textureCacheTexture != nullptr;
}

void ReleaseSurfaceTextureCache(VeltoDisplaySurfaceBase* s)
{
    ReleaseCacheTexture(s->textureCacheTexture);
    ReleasePixelBufferForCache(s->pixelBuffer);
    ReleaseVideoTextureCache(s->textureCache);
    // Cleared so that a second release finds only null pointers, which all three release functions
    // accept.
    s->textureCacheTexture = nullptr;
    s->pixelBuffer = nullptr;
    s->textureCache = nullptr;
}
