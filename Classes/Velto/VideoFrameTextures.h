#pragma once
// Textures of decoded video and camera frames: each frame becomes a texture
// of the shell's video texture cache (Metal or OpenGL ES, as selected),
// whose native texture is the handle. Main thread, with the graphics
// device's context current.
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
// The native texture (the GL name, or the Metal texture); 0 for none.
intptr_t GetVideoFrameNativeTexture(const VideoFrameTexture* texture);
// Frames uploaded through the cache (each decoded frame once).
uint64_t GetVideoFrameUploadCount(const VideoFrameTextureCache* cache);
