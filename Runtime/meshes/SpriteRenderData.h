#pragma once
// What a SpriteRenderer needs of its sprite's render data: by default the
// sprite's own geometry; tests may install another source.
#include "core/math/AABB.h"
#include "core/math/Vector4.h"
#include "Runtime/objects/GfxDeviceServices.h"

#include <cstdint>

class Sprite;

// 20-byte vertex records: position (3 floats), then the first texture
// coordinates (2 floats).
struct SpriteRenderVertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(SpriteRenderVertex) == 20);

struct SpriteRenderDataView
{
    const SpriteRenderVertex* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    // Texture 0: none. texelSize: texel width, texel height, data width, data height.
    TextureID texture = 0;
    Vector4f texelSize = Vector4f(0, 0, 0, 0);
    TextureID alphaTexture = 0;
    bool hasAlphaTexture = false;
    // Bounds for pivot (0, 0).
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Where a batched draw stores its CPU fence; null when the sprite keeps none.
    uint32_t* fence = nullptr;
    bool* fenceValid = nullptr;
};

// Service<const SpriteRenderDataSource> stands in for the sprite's own data
// when provided. False when the sprite has no render data. Pointers stay
// valid until the sprite changes or is destroyed.
struct SpriteRenderDataSource
{
    bool (*renderData)(Sprite& sprite, SpriteRenderDataView& out);
};
bool GetSpriteRenderData(Sprite& sprite, SpriteRenderDataView& out);
