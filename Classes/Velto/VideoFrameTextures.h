#pragma once
// Textures of decoded video and camera frames: the frames of one cache go
// into one texture of the shell's video texture cache (Metal or OpenGL ES,
// as selected), written in place while their size stays, whose native
// texture is the handle. A frame's handle therefore shows the cache's
// latest frame. Main thread, with the graphics device's context current.
#include "Platform/avfoundation/AVFoundation.h"

#include <cstdint>

struct VideoFrameTextureCache;
struct VideoFrameTexture;

VideoFrameTextureCache* CreateVideoFrameTextureCache();
void ReleaseVideoFrameTextureCache(VideoFrameTextureCache* cache);
// Null without a graphics device or for an empty frame. A frame of another
// size than the last gets a new texture (the old handle is gone).
VideoFrameTexture* CreateVideoFrameTexture(VideoFrameTextureCache* cache, const avf::CVPixelBuffer& pixels);
void ReleaseVideoFrameTexture(VideoFrameTexture* texture);
void FlushVideoFrameTextureCache(VideoFrameTextureCache* cache);
// The native texture (the GL name, or the Metal texture); 0 for none.
intptr_t GetVideoFrameNativeTexture(const VideoFrameTexture* texture);
// Frames uploaded through the cache (each decoded frame once).
uint64_t GetVideoFrameUploadCount(const VideoFrameTextureCache* cache);
