#pragma once
// A camera's shadows of one render: the lights' shadow maps (or screen-space
// terms) a later pass of the same render takes again, kept in the camera's
// CameraShadowMapCache. Apart from ShadowMaps.h so that the camera's source
// need not include the shadow code. Defined in LightShadows.cpp.
#include "Runtime/GI/ActiveLights.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"

class Light;
class RenderTexture;

// A light's shadows as its receivers read them: the shadow map (the record's
// shadowMap), or for a directional light seen through the screen its
// screen-space term, with the matrices and splits the receivers' programs
// need.
struct LightShadows : CameraShadowMapRecord
{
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

// What a later pass of the same render (the deferred paths' leftovers,
// another stereo eye) takes instead of drawing the map again; null when the
// light has none this render. The camera clears the cache after the render,
// which hands the maps back to the temporary pool. Main thread.
const LightShadows* FindCachedShadows(const CameraShadowMapCache* cache, const Light& light);
// Keeps a copy of the shadows for the light; the cache owns the texture from
// here on. A light stored before keeps its first shadows: the new texture
// goes back to the pool. Returns the shadows the cache holds for the light.
const LightShadows& StoreCachedShadows(CameraShadowMapCache& cache, const Light& light, const LightShadows& shadows);
