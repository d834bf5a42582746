// Sprites and sprite renderers: forward to the engine's internal calls.
#include "managed/engine-api/Sprites.h"

namespace VeltoEngine
{
// Passes sprite work to engine internal calls, each found by its full managed signature, and keeps
// no state of its own. Rectangles, borders, colours and the minimum size travel through pointers:
// a public getter zeroes a local, lets its INTERNAL or Internal partner fill it, and returns the
// copy. Handles, single floats and the UV and padding vectors come back directly as return values.
// Creation takes the short managed form, adds the default settings and goes through the same kind
// of by-reference call. The registration block at the end publishes both layers, with the inner
// one marked private.
Sprite* Sprite::INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                     uint32_t extrude, SpriteMeshType meshType, Vector4& border)
{
    // The signature text and the function pointer type describe the same seven parameters and have
    // to change together: the text names the call, while the pointer type decides how the
    // arguments are passed. Managed by-reference parameters become plain pointers here.
    return AMBREL_ICALL("VeltoEngine.Sprite::INTERNAL_CALL_Create(VeltoEngine.Texture2D,VeltoEngine.Rect&,"
                        "VeltoEngine.Vector2&,System.Single,System.UInt32,VeltoEngine.SpriteMeshType,"
                        "VeltoEngine.Vector4&)",
                        Sprite * (*)(Texture2D*, Rect*, Vector2*, float, uint32_t, SpriteMeshType, Vector4*))(
        texture, &rect, &pivot, pixelsPerUnit, extrude, meshType, &border);
}

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot)
{
    // A named local is needed because the inner call takes the border by non-const reference.
    Vector4 border{0.0f, 0.0f, 0.0f, 0.0f};
    // The defaults are 100 pixels per unit, no extrusion, a tight mesh and a zero border. Rect and
    // pivot are this method's own copies, so whatever the engine writes through their addresses
    // stays away from the caller's values.
    return INTERNAL_CALL_Create(texture, rect, pivot, kDefaultPixelsPerUnit, 0, SpriteMeshType::Tight, border);
}

void Sprite::INTERNAL_get_rect(Rect& value)
{
    // An instance call passes the sprite itself as the first argument, although the managed
    // signature doesn't list it.
    AMBREL_ICALL("VeltoEngine.Sprite::INTERNAL_get_rect(VeltoEngine.Rect&)", void (*)(Sprite*, Rect*))(this, &value);
}

Rect Sprite::get_rect()
{
    // Cleared first, so the result is a zero rectangle rather than indeterminate data if the
    // engine writes nothing.
    Rect value{};
    INTERNAL_get_rect(value);
    return value;
}

float Sprite::get_pixelsPerUnit()
{
    return AMBREL_ICALL("VeltoEngine.Sprite::get_pixelsPerUnit()", float (*)(Sprite*))(this);
}

Texture2D* Sprite::get_texture()
{
    return AMBREL_ICALL("VeltoEngine.Sprite::get_texture()", Texture2D * (*)(Sprite*))(this);
}

void Sprite::INTERNAL_get_textureRect(Rect& value)
{
    AMBREL_ICALL("VeltoEngine.Sprite::INTERNAL_get_textureRect(VeltoEngine.Rect&)", void (*)(Sprite*, Rect*))
    (this, &value);
}

// Works like get_rect but through its own internal call, so the two rectangles are fetched
// independently.
Rect Sprite::get_textureRect()
{
    Rect value{};
    INTERNAL_get_textureRect(value);
    return value;
}

void Sprite::INTERNAL_get_border(Vector4& value)
{
    AMBREL_ICALL("VeltoEngine.Sprite::INTERNAL_get_border(VeltoEngine.Vector4&)", void (*)(Sprite*, Vector4*))
    (this, &value);
}

Vector4 Sprite::get_border()
{
    // Zero on all four sides unless the engine overwrites it.
    Vector4 value{0.0f, 0.0f, 0.0f, 0.0f};
    INTERNAL_get_border(value);
    return value;
}

// The header's get_sprite forwards here, so both managed names reach this one internal call.
Sprite* SpriteRenderer::GetSprite_INTERNAL()
{
    return AMBREL_ICALL("VeltoEngine.SpriteRenderer::GetSprite_INTERNAL()", Sprite * (*)(SpriteRenderer*))(this);
}

void SpriteRenderer::SetSprite_INTERNAL(Sprite* sprite)
{
    AMBREL_ICALL("VeltoEngine.SpriteRenderer::SetSprite_INTERNAL(VeltoEngine.Sprite)",
                 void (*)(SpriteRenderer*, Sprite*))
    (this, sprite);
}

void SpriteRenderer::INTERNAL_get_color(Color& value)
{
    AMBREL_ICALL("VeltoEngine.SpriteRenderer::INTERNAL_get_color(VeltoEngine.Color&)",
                 void (*)(SpriteRenderer*, Color*))
    (this, &value);
}

// The header's set_color passes its by-value parameter, so the pointer given to the engine is good
// for the length of this call.
void SpriteRenderer::INTERNAL_set_color(Color& value)
{
    AMBREL_ICALL("VeltoEngine.SpriteRenderer::INTERNAL_set_color(VeltoEngine.Color&)",
                 void (*)(SpriteRenderer*, Color*))
    (this, &value);
}

Color SpriteRenderer::get_color()
{
    // Starts as black with zero alpha, which is what the caller sees if the call leaves it
    // untouched.
    Color value{0.0f, 0.0f, 0.0f, 0.0f};
    INTERNAL_get_color(value);
    return value;
}

namespace Sprites
{
// Static, so the sprite is the whole argument list. The Vector4 is returned by value, unlike
// get_border, so the pointer type must keep that return type to match the call.
Vector4 DataUtility::GetInnerUV(Sprite* sprite)
{
    return AMBREL_ICALL("VeltoEngine.Sprites.DataUtility::GetInnerUV(VeltoEngine.Sprite)", Vector4(*)(Sprite*))(sprite);
}

Vector4 DataUtility::GetOuterUV(Sprite* sprite)
{
    return AMBREL_ICALL("VeltoEngine.Sprites.DataUtility::GetOuterUV(VeltoEngine.Sprite)", Vector4(*)(Sprite*))(sprite);
}

Vector4 DataUtility::GetPadding(Sprite* sprite)
{
    return AMBREL_ICALL("VeltoEngine.Sprites.DataUtility::GetPadding(VeltoEngine.Sprite)", Vector4(*)(Sprite*))(sprite);
}

void DataUtility::Internal_GetMinSize(Sprite* sprite, Vector2& output)
{
    AMBREL_ICALL("VeltoEngine.Sprites.DataUtility::Internal_GetMinSize(VeltoEngine.Sprite,VeltoEngine.Vector2&)",
                 void (*)(Sprite*, Vector2*))
    (sprite, &output);
}

// Uses the out-parameter route, unlike the three Vector4 queries above, so a zero size is the
// fallback.
Vector2 DataUtility::GetMinSize(Sprite* sprite)
{
    Vector2 value{0.0f, 0.0f};
    Internal_GetMinSize(sprite, value);
    return value;
}
} // namespace Sprites
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineSprites)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // The enum is registered with a 32-bit underlying type, matching the int32_t declared in the
    // header.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "SpriteMeshType");
    DefineClass<Sprite>(kEngineAssembly, "VeltoEngine", "Sprite")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&Sprite::Create>("Create")
        .Method<&Sprite::INTERNAL_CALL_Create>("INTERNAL_CALL_Create", kMethodPrivate)
        .Method<&Sprite::get_rect>("get_rect")
        .Method<&Sprite::INTERNAL_get_rect>("INTERNAL_get_rect", kMethodPrivate)
        .Method<&Sprite::get_pixelsPerUnit>("get_pixelsPerUnit")
        .Method<&Sprite::get_texture>("get_texture")
        .Method<&Sprite::get_textureRect>("get_textureRect")
        .Method<&Sprite::INTERNAL_get_textureRect>("INTERNAL_get_textureRect", kMethodPrivate)
        .Method<&Sprite::get_border>("get_border")
        .Method<&Sprite::INTERNAL_get_border>("INTERNAL_get_border", kMethodPrivate);
    // The get_sprite, set_sprite and set_color entries point at inline header methods, while the
    // private entries are the ones that make the internal calls.
    DefineClass<SpriteRenderer>(kEngineAssembly, "VeltoEngine", "SpriteRenderer")
        .Parent("VeltoEngine", "Renderer")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&SpriteRenderer::get_sprite>("get_sprite")
        .Method<&SpriteRenderer::set_sprite>("set_sprite")
        .Method<&SpriteRenderer::GetSprite_INTERNAL>("GetSprite_INTERNAL", kMethodPrivate)
        .Method<&SpriteRenderer::SetSprite_INTERNAL>("SetSprite_INTERNAL", kMethodPrivate)
        .Method<&SpriteRenderer::get_color>("get_color")
        .Method<&SpriteRenderer::set_color>("set_color")
        .Method<&SpriteRenderer::INTERNAL_get_color>("INTERNAL_get_color", kMethodPrivate)
        .Method<&SpriteRenderer::INTERNAL_set_color>("INTERNAL_set_color", kMethodPrivate);
    // Sealed and abstract together is how a static class is described in metadata, so its size is
    // just the object header.
    DefineClass(kEngineAssembly, "VeltoEngine.Sprites", "DataUtility", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&Sprites::DataUtility::GetInnerUV>("GetInnerUV")
        .Method<&Sprites::DataUtility::GetOuterUV>("GetOuterUV")
        .Method<&Sprites::DataUtility::GetPadding>("GetPadding")
        .Method<&Sprites::DataUtility::GetMinSize>("GetMinSize")
        .Method<&Sprites::DataUtility::Internal_GetMinSize>("Internal_GetMinSize", kMethodPrivate);
}
