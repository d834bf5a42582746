/*
 * Wraps each incoming frame's pixel buffer in a texture made through a per-sampler cache and
 * returns its native handle. The struct carries the state between calls: Initialize creates the
 * cache, each SampleBuffer call replaces the previous frame, and Uninitialize gives everything
 * back. On OpenGL ES the new texture also gets its filtering and wrapping set.
 */
#include "Classes/Velto/CMVideoSampling.h"

#include "Classes/GLESSurface.h"
#include "Classes/Velto/VideoFrameTextures.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/gfx/Graphics.h"
#include "Runtime/gfx/gles/EntryPointsGLES.h"
#include "Runtime/ios/ShellFunctions.h"

namespace
{
const char* const kSource = "Classes/Velto/CMVideoSampling";

// The texture's sampling: linear, clamped (OpenGL ES only).
void SetSamplingGLES(intptr_t handle)
{
    GfxSurfaceGLES& surface = GetGfxSurfaceGLES();
    const GLEntryPoints& gl = surface.GL();
    gl.glBindTexture(GL_TEXTURE_2D, GLuint(handle));
    ReportGLESError(kSource, __LINE__);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    ReportGLESError(kSource, __LINE__);
    // OpenGL ES textures start with a mipmapped minification filter, with which a texture of one
    // level is incomplete. In ES 2.0, sizes that are not powers of two, such as 1280x720, also
    // need clamped wrapping.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ReportGLESError(kSource, __LINE__);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    ReportGLESError(kSource, __LINE__);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ReportGLESError(kSource, __LINE__);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    ReportGLESError(kSource, __LINE__);
    // The binding changed behind the device's back.
    surface.InvalidateDeviceState();
}
} // namespace

void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    // Overwrites the fields without releasing them, so the struct must not hold a cache or texture
    // from earlier use.
    sampling->cvTextureCache = nullptr;
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer.reset();
    sampling->cvTextureCache = CreateVideoFrameTextureCache();
}

void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    // The texture goes before the cache it came from. Fields are nulled as they are released, so a
    // second call, or one on a struct that was only zeroed, does nothing.
    sampling->cvImageBuffer.reset();
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoFrameTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        ReleaseVideoFrameTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, const avf::CMSampleBufferRef& buffer, size_t* width,
                                      size_t* height)
{
    sampling->cvImageBuffer = buffer ? buffer->imageBuffer : nullptr;
    const avf::CVPixelBuffer* pixels = sampling->cvImageBuffer.get();
    *width = pixels ? size_t(pixels->width) : 0;
    *height = pixels ? size_t(pixels->height) : 0;
    // The previous texture is released before the flush, so the cache can let go of it. A handle
    // returned earlier is therefore good only until the next call, even when that call brings no
    // pixels.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        ReleaseVideoFrameTexture(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushVideoFrameTextureCache(sampling->cvTextureCache);
    }
    if (pixels != nullptr)
        sampling->cvTextureCacheTexture = CreateVideoFrameTexture(sampling->cvTextureCache, *pixels);
    const intptr_t handle = GetVideoFrameNativeTexture(sampling->cvTextureCacheTexture);
    const int api = VeltoSelectedRenderingAPI();
    // Under other rendering APIs the handle is not an OpenGL name and must not be bound as one.
    if (handle != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3))
        SetSamplingGLES(handle);
    return handle;
}

intptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling)
{
    return GetVideoFrameNativeTexture(sampling->cvTextureCacheTexture);
}
