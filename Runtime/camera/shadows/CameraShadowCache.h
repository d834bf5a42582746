#pragma once
// A camera's shadows of one render: the lights' shadow maps (or screen-space
// terms) a later pass of the same render takes again. Apart from
// ShadowMaps.h, whose sources include the camera's header: the camera makes
// and empties its cache through this header only. Defined in ShadowMaps.cpp.
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/math/Vector4.h"

#include <utility>
#include <vector>

class Light;
class RenderTexture;

// A light's shadows as its receivers read them: the shadow map, or for a
// directional light seen through the screen its screen-space term, with the
// matrices and splits the receivers' programs need.
struct LightShadows
{
    RenderTexture* texture = nullptr;
    bool screenSpace = false;
    int lightType = 0;
    int shadowType = 0;
    int cascadeCount = 1;
    Matrix4x4f worldToShadow[4];
    Vector4f splitSpheres[4];
    float splitDistances[5] = {};
    Vector3f lightPosition = Vector3f(0, 0, 0);
    float lightRange = 0.0f;
};

// A camera's shadows of one render, by light instance ID: what a later pass
// of the same render (the deferred paths' leftovers, another stereo eye)
// takes instead of drawing the map again. The camera empties it after the
// render. Main thread.
struct CameraShadowCache
{
    std::vector<std::pair<int, LightShadows>> entries;
};
const LightShadows* FindCachedShadows(const CameraShadowCache* cache, const Light& light);
// The cache owns the texture from here on; a light stored twice keeps the
// newer shadows and the older texture goes back to the pool.
void StoreCachedShadows(CameraShadowCache& cache, const Light& light, const LightShadows& shadows);
// Every texture back to the temporary pool; the cache is empty afterwards.
void ReleaseCameraShadowCache(CameraShadowCache& cache);
