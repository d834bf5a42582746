#pragma once
// The sampler settings SetTextureParams takes with a texture ID.
#include <cstdint>

struct GfxTextureSettings
{
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t wrapMode = 0;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    bool hasMipMap = false;
    int32_t colorSpace = 0;
};
static_assert(sizeof(GfxTextureSettings) == 28);
