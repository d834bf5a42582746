#pragma once
// 2D sprites of the managed API: the Sprite asset (a rectangle of a texture
// with a pivot and a pixel scale), the SpriteRenderer that draws one with a
// tint, and the sprite data the UI image reads. Everything is the engine's;
// the managed side adds the creation defaults and the out-parameter forms.
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine
{
enum class SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

struct Sprite : EngineObject
{
    static constexpr float kDefaultPixelsPerUnit = 100.0f;

    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot);
    static Sprite* INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                        uint32_t extrude, SpriteMeshType meshType, Vector4& border);
    Rect get_rect();
    void INTERNAL_get_rect(Rect& value);
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Rect get_textureRect();
    void INTERNAL_get_textureRect(Rect& value);
    Vector4 get_border();
    void INTERNAL_get_border(Vector4& value);
};

struct SpriteRenderer : Renderer
{
    Sprite* get_sprite() { return GetSprite_INTERNAL(); }
    void set_sprite(Sprite* value) { SetSprite_INTERNAL(value); }
    Sprite* GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Sprite* sprite);
    Color get_color();
    void set_color(Color value) { INTERNAL_set_color(value); }
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
};

namespace Sprites
{
struct DataUtility
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);
    static void Internal_GetMinSize(Sprite* sprite, Vector2& output);
};
} // namespace Sprites
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::SpriteMeshType, "VeltoEngine", "SpriteMeshType")
AMBREL_MANAGED_NAME(VeltoEngine::Sprite, "VeltoEngine", "Sprite")
AMBREL_MANAGED_NAME(VeltoEngine::SpriteRenderer, "VeltoEngine", "SpriteRenderer")
