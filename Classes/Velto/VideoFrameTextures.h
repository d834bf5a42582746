#pragma once
// Textures of decoded video and camera frames. Frames are uploaded through
// the engine's 2D texture upload into a texture ID the cache owns, whose
// native texture is the handle; the video texture cache of the display
// surfaces can take this seam's place without its callers changing.
// Main thread, with the graphics device's context current.
#include "Platform/avfoundation/AVFoundation.h"

#include <cstdint>

struct VideoFrameTextureCache;
struct VideoFrameTexture;

VideoFrameTextureCache* CreateVideoFrameTextureCache();
void ReleaseVideoFrameTextureCache(VideoFrameTextureCache* cache);
// Null without a graphics device or for an empty frame.
VideoFrameTexture* CreateVideoFrameTexture(VideoFrameTextureCache* cache, const avf::CVPixelBuffer& pixels);
void ReleaseVideoFrameTexture(VideoFrameTexture* texture);
void FlushVideoFrameTextureCache(VideoFrameTextureCache* cache);
// The native texture (the GL texture name); 0 for none.
intptr_t GetVideoFrameNativeTexture(const VideoFrameTexture* texture);
// Frames uploaded through the cache (each decoded frame once).
uint64_t GetVideoFrameUploadCount(const VideoFrameTextureCache* cache);
