#include "Classes/VideoTextureCache.h"

#include "Classes/DisplayManager.h"
#include "Classes/MetalSurface.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/core/log/Assert.h"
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

struct VideoCacheTexture
{
    int api = apiNone;
    mtl::Ref<mtl::Texture> metal;
    unsigned gl = 0;
};

VideoTextureCache* CreateVideoTextureCache()
{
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
int CheckPixelBuffer(const avf::CVPixelBuffer* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return kCVReturnInvalidArgument;
    if (pixels->pixelFormat != avf::kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    if (width > pixels->width || height > pixels->height || pixels->bytesPerRow < pixels->width * 4 ||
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
    if (texture)
        texture->ReplaceRegion(mtl::Region::Make2D(0, 0, uint64_t(width), uint64_t(height)), 0, pixels.data.data(),
                               uint64_t(pixels.bytesPerRow));
    return texture;
}

// GL_RGBA storage of the BGRA texels (as the Metal stand-in keeps BGRA), so
// that drawing into the texture and sampling it agree.
unsigned GLTextureOf(const avf::CVPixelBuffer& pixels, int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* src = pixels.data.data() + size_t(y) * size_t(pixels.bytesPerRow);
        uint8_t* dst = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, src += 4, dst += 4)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }
    GfxSurfaceGLES& back = GetGfxSurfaceGLES();
    const GLEntryPoints& gl = back.GL();
    GLuint name = 0;
    GLint previous = 0, alignment = 4;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Binds behind the device's back: it must forget its shadow.
    back.InvalidateDeviceState();
    return name;
}
} // namespace

VideoCacheTexture* CreateTextureFromPixelBuffer(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels, int width,
                                                int height)
{
    int status = cache == nullptr ? kCVReturnInvalidArgument : CheckPixelBuffer(pixels, width, height);
    VideoCacheTexture* texture = nullptr;
    if (status == 0)
    {
        texture = new VideoCacheTexture();
        texture->api = cache->api;
        if (cache->api == apiMetal)
            texture->metal = MetalTextureOf(cache->device.get(), *pixels, width, height);
        else
            texture->gl = GLTextureOf(*pixels, width, height);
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

void ReleaseCacheTexture(VideoCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->gl != 0)
    {
        GfxSurfaceGLES& back = GetGfxSurfaceGLES();
        back.GL().glDeleteTextures(1, &texture->gl);
        back.InvalidateDeviceState();
    }
    delete texture;
}

unsigned GetGLTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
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
    return CreateTextureFromPixelBuffer(cache, *outPixels, width, height);
}

bool BuildSurfaceCacheTexture(VeltoDisplaySurfaceBase* s, int width, int height)
{
    if (s->useCVTextureCache)
        s->textureCache = CreateVideoTextureCache();
    if (s->textureCache == nullptr)
        return false;
    s->textureCacheTexture = CreateCacheTexture(s->textureCache, width, height, &s->pixelBuffer);
    return s->textureCacheTexture != nullptr;
}

void ReleaseSurfaceTextureCache(VeltoDisplaySurfaceBase* s)
{
    ReleaseCacheTexture(s->textureCacheTexture);
    ReleasePixelBufferForCache(s->pixelBuffer);
    ReleaseVideoTextureCache(s->textureCache);
    s->textureCacheTexture = nullptr;
    s->pixelBuffer = nullptr;
    s->textureCache = nullptr;
}
