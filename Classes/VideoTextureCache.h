#pragma once
// The video texture caches both rendering APIs use to turn pixel buffers
// into textures: the target texture of a display surface and the frames of
// the video player. With Metal a cache texture is a Metal texture of the
// shell's device; with OpenGL ES a GL texture of the current context. The
// stand-in's textures take the pixel buffer's texels when they are made.
// Main thread only.
#include "Platform/avfoundation/AVFoundation.h"

#include <cstdint>

namespace mtl
{
class Texture;
}

struct VideoTextureCache;
struct VideoCacheTexture;

// Null (after the message) when no cache can be made for the selected API.
VideoTextureCache* CreateVideoTextureCache();
void ReleaseVideoTextureCache(VideoTextureCache* cache);
void FlushVideoTextureCache(VideoTextureCache* cache);
// A texture of the pixel buffer's BGRA texels; null (after the message)
// for a buffer that is missing, not BGRA or smaller than width x height.
VideoCacheTexture* CreateTextureFromPixelBuffer(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels, int width,
                                                int height);
// The same for a texture that is only ever sampled (a video frame): with
// OpenGL ES it keeps the BGRA bytes as they come and swaps red and blue when
// sampled, so no texel is converted on the CPU.
VideoCacheTexture* CreateSampledTextureFromPixelBuffer(VideoTextureCache* cache, const avf::CVPixelBuffer* pixels,
                                                       int width, int height);
// Writes a pixel buffer of the texture's size into a sampled texture in
// place; false (nothing written) for another size or a texture made by
// CreateTextureFromPixelBuffer with OpenGL ES.
bool UpdateSampledTextureFromPixelBuffer(VideoCacheTexture* texture, const avf::CVPixelBuffer* pixels);
void ReleaseCacheTexture(VideoCacheTexture* texture);
unsigned GetGLTextureFromCVTextureCache(const VideoCacheTexture* texture);
mtl::Texture* GetMetalTextureFromCVTextureCache(const VideoCacheTexture* texture);
// The Metal texture pointer with Metal, else the GL name.
intptr_t GetNativeTextureFromCVTextureCache(const VideoCacheTexture* texture);
// A zeroed BGRA buffer of that size, owned by the caller.
avf::CVPixelBuffer* CreatePixelBufferForCache(int width, int height);
void ReleasePixelBufferForCache(avf::CVPixelBuffer* pixels);
// A new pixel buffer (stored through outPixels) and its cache texture.
VideoCacheTexture* CreateCacheTexture(VideoTextureCache* cache, int width, int height, avf::CVPixelBuffer** outPixels);

// The target texture of a display surface through the cache: with use
// texture cache on, a new cache; when the surface holds one, a cache texture
// of w x h with its pixel buffer. False when there is none (the surface then
// makes a texture of its own).
struct VeltoDisplaySurfaceBase;
bool BuildSurfaceCacheTexture(VeltoDisplaySurfaceBase* surface, int width, int height);
// Releases the cache texture, the pixel buffer and the cache, each when present.
void ReleaseSurfaceTextureCache(VeltoDisplaySurfaceBase* surface);
