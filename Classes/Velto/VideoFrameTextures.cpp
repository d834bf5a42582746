#include "Classes/Velto/VideoFrameTextures.h"

#include "Classes/VideoTextureCache.h"
#include "Runtime/gfx/GfxDevice.h"

// Each frame becomes a texture of the shell's video texture cache, of the
// selected rendering API; its native texture is the handle.
struct VideoFrameTextureCache
{
    VideoTextureCache* cache = nullptr;
    uint64_t uploads = 0;
};

struct VideoFrameTexture
{
    VideoCacheTexture* texture = nullptr;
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
    VideoCacheTexture* texture = CreateTextureFromPixelBuffer(cache->cache, &pixels, pixels.width, pixels.height);
    if (texture == nullptr)
        return nullptr;
    ++cache->uploads;
    VideoFrameTexture* frame = new VideoFrameTexture();
    frame->texture = texture;
    frame->native = GetNativeTextureFromCVTextureCache(texture);
    return frame;
}

void ReleaseVideoFrameTexture(VideoFrameTexture* texture)
{
    if (texture == nullptr)
        return;
    ReleaseCacheTexture(texture->texture);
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
