#pragma once
// Turns a video or camera sample buffer into a texture, keeping the last
// frame's pixel buffer and texture until the next one (or Uninitialize).
#include "Platform/avfoundation/AVFoundation.h"

#include <cstddef>
#include <cstdint>

struct VideoFrameTextureCache;
struct VideoFrameTexture;

struct CMVideoSampling
{
    VideoFrameTextureCache* cvTextureCache;
    VideoFrameTexture* cvTextureCacheTexture;
    avf::CVPixelBufferRef cvImageBuffer;
};

void CMVideoSampling_Initialize(CMVideoSampling* sampling);
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The native texture of the sample's frame (0 when none was made); the
// frame's size into width and height.
intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, const avf::CMSampleBufferRef& buffer, size_t* width,
                                      size_t* height);
intptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling);
