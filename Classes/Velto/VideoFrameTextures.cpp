#include "Classes/Velto/VideoFrameTextures.h"

#include "Classes/VideoTextureCache.h"
#include "Runtime/gfx/GfxDevice.h"

// The frames of one player share one texture of the shell's video texture
// cache, of the selected rendering API, written in place while their size
// stays; its native texture is the handle.
struct VideoFrameTextureCache
{
    VideoTextureCache* cache = nullptr;
    VideoCacheTexture* texture = nullptr;
    uint64_t uploads = 0;
};

struct VideoFrameTexture
{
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
    ReleaseCacheTexture(cache->texture);
    ReleaseVideoTextureCache(cache->cache);
    delete cache;
}

VideoFrameTexture* CreateVideoFrameTexture(VideoFrameTextureCache* cache, const avf::CVPixelBuffer& pixels)
{
    if (cache == nullptr || PeekGfxDevice() == nullptr || pixels.width <= 0 || pixels.height <= 0)
        return nullptr;
    // The cache is made with the first frame: the device may come later
    // than the player.
    if (cache->cache == nullptr)
        cache->cache = CreateVideoTextureCache();
    if (!UpdateSampledTextureFromPixelBuffer(cache->texture, &pixels))
    {
        // The first frame, or one of another size: a texture of its own.
        ReleaseCacheTexture(cache->texture);
        cache->texture = CreateSampledTextureFromPixelBuffer(cache->cache, &pixels, pixels.width, pixels.height);
        if (cache->texture == nullptr)
            return nullptr;
    }
    ++cache->uploads;
    VideoFrameTexture* frame = new VideoFrameTexture();
    frame->native = GetNativeTextureFromCVTextureCache(cache->texture);
    return frame;
}

void ReleaseVideoFrameTexture(VideoFrameTexture* texture)
{
    // The texture stays with the cache for the next frame.
    delete texture;
}

void FlushVideoFrameTextureCache(VideoFrameTextureCache* cache)
{
    if (cache != nullptr)
        FlushVideoTextureCache(cache->cache);
}

intptr_t GetVideoFrameNativeTexture(const VideoFrameTexture* texture)
{
    return texture ? texture->native : 0;
}

uint64_t GetVideoFrameUploadCount(const VideoFrameTextureCache* cache)
{
    return cache ? cache->uploads : 0;
}
