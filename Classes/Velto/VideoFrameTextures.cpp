#include "Classes/Velto/VideoFrameTextures.h"

#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/textures/TextureUpload.h"

struct VideoFrameTextureCache
{
    TextureID textureID = 0;
    int width = 0, height = 0;
    uint64_t uploads = 0;
    int liveTextures = 0;
};

struct VideoFrameTexture
{
    VideoFrameTextureCache* cache = nullptr;
    intptr_t native = 0;
};

VideoFrameTextureCache* CreateVideoFrameTextureCache()
{
    return new VideoFrameTextureCache();
}

void ReleaseVideoFrameTextureCache(VideoFrameTextureCache* cache)
{
    if (cache == nullptr)
        return;
    if (cache->textureID != 0 && PeekGfxDevice() != nullptr)
        GetGfxDevice().DeleteTexture(cache->textureID);
    if (cache->textureID != 0)
        GfxFreeTextureID(cache->textureID);
    delete cache;
}

VideoFrameTexture* CreateVideoFrameTexture(VideoFrameTextureCache* cache, const avf::CVPixelBuffer& pixels)
{
    GfxDevice* device = PeekGfxDevice();
    if (cache == nullptr || device == nullptr || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytesPerRow != pixels.width * 4 || pixels.data.size() < size_t(pixels.bytesPerRow) * pixels.height)
        return nullptr;
    if (cache->textureID == 0)
        cache->textureID = GfxCreateTextureID();
    // One texture ID holds the latest frame; a frame of the same size
    // overwrites the texels in place, another size makes the texture anew.
    if (pixels.width == cache->width && pixels.height == cache->height)
        device->UploadTextureSubData2D(cache->textureID, pixels.data.data(), pixels.data.size(), 0, 0, 0,
                                       pixels.width, pixels.height, kTexFormatBGRA32, 0);
    else
        UploadTexture2DWithMipLimit(cache->textureID, pixels.data.data(), pixels.data.size(), pixels.width,
                                    pixels.height, 1, kTexFormatBGRA32, 0, 0, 0, 0);
    cache->width = pixels.width;
    cache->height = pixels.height;
    ++cache->uploads;
    VideoFrameTexture* texture = new VideoFrameTexture();
    texture->cache = cache;
    texture->native = reinterpret_cast<intptr_t>(device->GetNativeTexturePointer(cache->textureID));
    ++cache->liveTextures;
    return texture;
}

void ReleaseVideoFrameTexture(VideoFrameTexture* texture)
{
    if (texture == nullptr)
        return;
    --texture->cache->liveTextures;
    delete texture;
}

void FlushVideoFrameTextureCache(VideoFrameTextureCache* /*cache*/)
{
    // Nothing is held beyond the live texture: frames share the cache's ID.
}

intptr_t GetVideoFrameNativeTexture(const VideoFrameTexture* texture)
{
    return texture ? texture->native : 0;
}

uint64_t GetVideoFrameUploadCount(const VideoFrameTextureCache* cache)
{
    return cache ? cache->uploads : 0;
}
