// VeltoEngine.Sprite, SpriteRenderer and Sprites.DataUtility: the native side
// of their internal calls, registered in this order.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
// Gives null for a missing texture and raises for a bad rectangle or scale. These tests come
// before NewObject, so a refused call leaves no half-built sprite behind.
ScriptingObjectPtr Sprite_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr texture, const Rectf* rect,
                                                      const Vector2f* pivot, float pixelsToUnits, uint32_t extrude,
                                                      int32_t meshType, const Vector4f* border)
{
    // Null can come from the managed reference itself or from a wrapper that has no native texture
    // behind it; both end in the null return below.
    Texture2D* source = texture ? static_cast<Texture2D*>(GetCachedPtrOfScriptingObject(texture)) : nullptr;
    if (source == nullptr)
        return nullptr;
    // The rectangle lies inside the texture: no negative origin or size (NaN
    // fails every test), and neither far edge beyond the texture's.
    const int textureWidth = source->GetDataWidth();
    const int textureHeight = source->GetDataHeight();
    // An edge may touch the texture's edge. On a 256x128 texture, x 200 with width 56 ends at 256
    // and passes, while width 57 ends at 257 and raises. A width or height of zero passes too.
    const bool inside = rect->x >= 0.0f && rect->y >= 0.0f && rect->width >= 0.0f && rect->height >= 0.0f &&
                        rect->x + rect->width <= float(textureWidth) && rect->y + rect->height <= float(textureHeight);
    if (!inside)
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect->x, rect->y,
                               rect->width, rect->height, textureWidth, textureHeight);
    // Written as a negated test so that NaN is refused along with zero and negative values.
    if (!(pixelsToUnits > 0.0f))
        RaiseArgumentException("pixelsPerUnit must be set to a positive non-zero value.");
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    // PostLoad runs on both sides of Initialize: first on the state Reset leaves, then on the real
    // texture, rectangle and border. Keep that order when adding steps.
    sprite->PostLoad(kPostLoadCreatedByCode);
    sprite->Initialize(source, *rect, *pivot, pixelsToUnits, extrude, uint32_t(meshType), *border);
    sprite->PostLoad(kPostLoadCreatedByCode);
    // The wrapper is made last, so managed code receives the sprite after it has been fully set
    // up.
    return GetOrCreateScriptingObject(sprite);
}

// The three UV and padding calls return their vector by value, whereas the INTERNAL_get_ calls
// write through an out pointer; the managed declarations have to agree with each form.
Vector4f SpriteDataUtility_CUSTOM_GetInnerUV(ScriptingObjectPtr sprite)
{
    return ResolveSelf<Sprite>(sprite)->GetInnerUV();
}
Vector4f SpriteDataUtility_CUSTOM_GetOuterUV(ScriptingObjectPtr sprite)
{
    return ResolveSelf<Sprite>(sprite)->GetOuterUV();
}
Vector4f SpriteDataUtility_CUSTOM_GetPadding(ScriptingObjectPtr sprite)
{
    return ResolveSelf<Sprite>(sprite)->GetPadding();
}

void Sprite_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = ResolveSelf<Sprite>(self)->GetRect();
}

float Sprite_Get_Custom_PropPixelsPerUnit(ScriptingObjectPtr self)
{
    return ResolveSelf<Sprite>(self)->GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_Get_Custom_PropTexture(ScriptingObjectPtr self)
{
    // This is the texture held by the render data, read at the time of the call, not a remembered
    // argument of Create.
    return GetOrCreateScriptingObject(ResolveSelf<Sprite>(self)->GetRenderData().texture.Get());
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out)
{
    // The test below looks at the low two bits of settingsRaw alone. Values such as 1 and 5 end in
    // binary 01 and raise; 0, 2 and 3 pass, and the stored rectangle is copied out.
    const SpriteRenderData& data = ResolveSelf<Sprite>(self)->GetRenderData();
    // Packed without rectangle packing: the texture holds no plain rectangle.
    if ((data.settingsRaw & 3u) == 1u)
        RaiseVeltoException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = data.textureRect;
}

void Sprite_CUSTOM_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out)
{
    *out = ResolveSelf<Sprite>(self)->GetBorder();
}

ScriptingObjectPtr SpriteRenderer_CUSTOM_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    // Goes from instance ID to managed object, the reverse of the setter, which stores an ID and
    // no pointer.
    return InstanceIDToScriptingObject(ResolveSelf<SpriteRenderer>(self)->GetSpriteID());
}

void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    SpriteRenderer* renderer = ResolveSelf<SpriteRenderer>(self);
    // A null sprite is stored as ID 0, which is how managed code clears the renderer's sprite. For
    // a non-null one the ID is read from the wrapper, without resolving the native sprite here.
    renderer->SetSprite(sprite ? GetInstanceIDOfScriptingObject(sprite) : 0);
}

void SpriteRenderer_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBA* out)
{
    *out = ResolveSelf<SpriteRenderer>(self)->GetColor();
}

void SpriteRenderer_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBA* color)
{
    // The colour is passed on as given, with no clamping here.
    ResolveSelf<SpriteRenderer>(self)->SetColor(*color);
}

void SpriteDataUtility_CUSTOM_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out)
{
    // Opposite borders are added: x and z give the width, y and w the height. A border of (4, 6,
    // 10, 2) gives a minimum size of (14, 8).
    const Vector4f& border = ResolveSelf<Sprite>(sprite)->GetBorder();
    *out = Vector2f(border.x + border.z, border.y + border.w);
}
} // namespace

void RegisterSpriteBindings()
{
    // One table serves three managed classes, told apart by the class part of the name. The
    // functions sit in the unnamed namespace, so this table is how they are reached from outside
    // the file.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Sprite::INTERNAL_CALL_Create", &Sprite_CUSTOM_INTERNAL_CALL_Create},
        {"VeltoEngine.Sprite::INTERNAL_get_rect", &Sprite_CUSTOM_INTERNAL_get_rect},
        {"VeltoEngine.Sprite::get_pixelsPerUnit", &Sprite_Get_Custom_PropPixelsPerUnit},
        {"VeltoEngine.Sprite::get_texture", &Sprite_Get_Custom_PropTexture},
        {"VeltoEngine.Sprite::INTERNAL_get_textureRect", &Sprite_CUSTOM_INTERNAL_get_textureRect},
        {"VeltoEngine.Sprite::INTERNAL_get_border", &Sprite_CUSTOM_INTERNAL_get_border},
        {"VeltoEngine.SpriteRenderer::GetSprite_INTERNAL", &SpriteRenderer_CUSTOM_GetSprite_INTERNAL},
        {"VeltoEngine.SpriteRenderer::SetSprite_INTERNAL", &SpriteRenderer_CUSTOM_SetSprite_INTERNAL},
        {"VeltoEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRenderer_CUSTOM_INTERNAL_get_color},
        {"VeltoEngine.SpriteRenderer::INTERNAL_set_color", &SpriteRenderer_CUSTOM_INTERNAL_set_color},
        {"VeltoEngine.Sprites.DataUtility::GetInnerUV", &SpriteDataUtility_CUSTOM_GetInnerUV},
        {"VeltoEngine.Sprites.DataUtility::GetOuterUV", &SpriteDataUtility_CUSTOM_GetOuterUV},
        {"VeltoEngine.Sprites.DataUtility::GetPadding", &SpriteDataUtility_CUSTOM_GetPadding},
        {"VeltoEngine.Sprites.DataUtility::Internal_GetMinSize", &SpriteDataUtility_CUSTOM_Internal_GetMinSize},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
