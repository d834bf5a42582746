#pragma once
// The small procedural textures the engine makes at start-up (constant
// colours, a flat normal map, ramps, halo and attenuation falloffs, random
// rotations, the NHxRoughness lookup, dither masks, default 2D, 3D and cube
// textures), hidden run-time objects bound to the device's built-in names.
#include "Runtime/objects/GfxDeviceServices.h"

class Texture;
class Texture2D;
class Cubemap;

// Creates every built-in once (later calls return at once), then binds them.
// Without a device nothing is made yet.
void CreateBuiltinTextures();
// Binds the first 20 built-in texture names through the binder below.
void SetBuiltinDeviceTextures();

// The shader code's texture environment of built-in index i (0-19, the names
// "white", "black", "red", ...): provided by the shaders subsystem
// (Service<const BuiltinTextureBinder>); a null texture clears the environment.
struct BuiltinTextureBinder
{
    void (*bind)(int index, Texture* texture);
};

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
Texture* GetBuiltinTexture(const char* name);
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
TextureID GetDefaultTextureIDForDimension(int dimension);

// The attenuation curve at t in [0, 1].
float LightAttenuation(float t);
