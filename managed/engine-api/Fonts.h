/*
 * Glyph data travels as CharacterInfo records that the engine and scripts share by memory layout,
 * and the record's accessors compute metrics and corners from two stored rectangles on demand.
 * Font holds no glyph state of its own: its methods hand requests to the engine, which reports
 * results through records and return values. Rebuild notices reach a list shared by all fonts and
 * then a list kept on the font concerned. Setters that need the old edges are defined in the
 * source file, the rest inline.
 */
#pragma once
// The managed face of fonts: Font (creation, glyph requests and records, the
// atlas-rebuilt notifications), the CharacterInfo glyph record with its
// derived metrics and texture corners, FontStyle, and GUIText's text setter.
// The glyph work is the engine's.
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine
{
// The values combine as bits: BoldAndItalic is 3, which is Bold 1 together with Italic 2. The
// 32-bit base type has to match the registration and the engine calls.
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// One glyph as scripts see it; the engine fills ascent. 56 bytes.
struct CharacterInfo
{
    // Field order and types are part of the layout shared with the engine, so new members cannot
    // be slipped in between.
    int32_t index;
    // x and y are the bottom left corner in the unflipped reading; the other corners come from
    // adding width and height.
    Rect uv;
    // y is the top edge and height is normally negative, so y + height is the bottom edge.
    Rect vert;
    // This is the advance, not the width of the glyph's box, which is vert.width.
    float width;
    int32_t size;
    FontStyle style;
    bool flipped;
    // Added to the vertical edges when they are read and subtracted when they are written.
    int32_t ascent;

    // The cast drops the fraction toward zero, so a stored 7.9 reads as 7. The other integer
    // getters do the same, so writing back a value just read can lose precision.
    int32_t get_advance() { return static_cast<int32_t>(width); }
    void set_advance(int32_t v) { width = static_cast<float>(v); }
    int32_t get_glyphWidth() { return static_cast<int32_t>(vert.width); }
    void set_glyphWidth(int32_t v) { vert.width = static_cast<float>(v); }
    int32_t get_glyphHeight() { return static_cast<int32_t>(-vert.height); }
    void set_glyphHeight(int32_t v);
    int32_t get_bearing() { return static_cast<int32_t>(vert.x); }
    void set_bearing(int32_t v) { vert.x = static_cast<float>(v); }
    // With ascent 15, y -3 and height -12 this gives 15 + (-15) = 0. The edge is truncated before
    // the ascent is added.
    int32_t get_minY() { return ascent + static_cast<int32_t>(vert.y + vert.height); }
    // Holds the top edge and changes the height: for ascent 15 and y -3, setting -2 gives height
    // -14.
    void set_minY(int32_t v) { vert.height = static_cast<float>(v) - static_cast<float>(ascent) - vert.y; }
    int32_t get_maxY() { return ascent + static_cast<int32_t>(vert.y); }
    void set_maxY(int32_t v);
    int32_t get_minX() { return static_cast<int32_t>(vert.x); }
    void set_minX(int32_t v);
    int32_t get_maxX() { return static_cast<int32_t>(vert.x + vert.width); }
    void set_maxX(int32_t v) { vert.width = static_cast<float>(v) - vert.x; }

    Vector2 get_uvBottomLeftUnFlipped() { return Vector2{uv.x, uv.y}; }
    void set_uvBottomLeftUnFlipped(Vector2 v);
    Vector2 get_uvBottomRightUnFlipped() { return Vector2{uv.x + uv.width, uv.y}; }
    void set_uvBottomRightUnFlipped(Vector2 v);
    Vector2 get_uvTopRightUnFlipped() { return Vector2{uv.x + uv.width, uv.y + uv.height}; }
    void set_uvTopRightUnFlipped(Vector2 v);
    Vector2 get_uvTopLeftUnFlipped() { return Vector2{uv.x, uv.y + uv.height}; }
    void set_uvTopLeftUnFlipped(Vector2 v);

    Vector2 get_uvBottomLeft() { return get_uvBottomLeftUnFlipped(); }
    void set_uvBottomLeft(Vector2 v) { set_uvBottomLeftUnFlipped(v); }
    // With x 1, y 2, width 3 and height 4 this returns (4, 2), or (1, 6) when flipped. Bottom left
    // and top right are the same in both cases.
    Vector2 get_uvBottomRight() { return flipped ? get_uvTopLeftUnFlipped() : get_uvBottomRightUnFlipped(); }
    void set_uvBottomRight(Vector2 v);
    Vector2 get_uvTopRight() { return get_uvTopRightUnFlipped(); }
    void set_uvTopRight(Vector2 v) { set_uvTopRightUnFlipped(v); }
    Vector2 get_uvTopLeft() { return flipped ? get_uvBottomRightUnFlipped() : get_uvTopLeftUnFlipped(); }
    void set_uvTopLeft(Vector2 v);
};
// The fields up to flipped take 49 bytes and three of padding put ascent at offset 52. Arrays of
// these records cross the engine boundary unconverted, so a different size would misplace the
// elements after the first.
static_assert(sizeof(CharacterInfo) == 56, "the engine reads CharacterInfo");

// Called without arguments after the font's atlas was rebuilt.
struct FontTextureRebuildCallback : ambrel::Delegate
{
};

struct Font : EngineObject
{
    // Holds a whole list of handlers, not just one, and is null when there are none.
    FontTextureRebuildCallback* m_FontTextureRebuildCallback;
    // Action<Font>, called for every font whose atlas was rebuilt.
    static ambrel::Delegate* s_TextureRebuilt;

    void Ctor();
    void CtorWithName(String* name);
    void CtorWithNames(ambrel::ArrayOf<String*>* names, int32_t size);

    static ambrel::ArrayOf<String*>* GetOSInstalledFontNames();
    static Font* CreateDynamicFontFromOSFont(String* fontname, int32_t size);
    static Font* CreateDynamicFontFromOSFontNames(ambrel::ArrayOf<String*>* fontnames, int32_t size);
    static int32_t GetMaxVertsForString(String* str);

    Material* get_material();
    void set_material(Material* value);
    bool HasCharacter(char16_t c);
    ambrel::ArrayOf<String*>* get_fontNames();
    void set_fontNames(ambrel::ArrayOf<String*>* value);
    ambrel::ArrayOf<CharacterInfo>* get_characterInfo();
    void set_characterInfo(ambrel::ArrayOf<CharacterInfo>* value);
    void RequestCharactersInTexture(String* characters, int32_t size, FontStyle style);
    void RequestCharactersInTextureSized(String* characters, int32_t size);
    void RequestCharactersInTexturePlain(String* characters);
    bool GetCharacterInfo(char16_t ch, CharacterInfo& info, int32_t size, FontStyle style);
    bool GetCharacterInfoSized(char16_t ch, CharacterInfo& info, int32_t size);
    bool GetCharacterInfoPlain(char16_t ch, CharacterInfo& info);
    bool get_dynamic();
    int32_t get_ascent();
    int32_t get_lineHeight();
    int32_t get_fontSize();

    static void add_textureRebuilt(ambrel::Delegate* value);
    static void remove_textureRebuilt(ambrel::Delegate* value);
    void add_m_FontTextureRebuildCallback(FontTextureRebuildCallback* value);
    void remove_m_FontTextureRebuildCallback(FontTextureRebuildCallback* value);
    FontTextureRebuildCallback* get_textureRebuildCallback() { return m_FontTextureRebuildCallback; }
    // Replaces the whole list, dropping handlers added earlier, whereas
    // add_m_FontTextureRebuildCallback extends it.
    void set_textureRebuildCallback(FontTextureRebuildCallback* value) { m_FontTextureRebuildCallback = value; }
    static void InvokeTextureRebuilt_Internal(Font* font);
};

struct GUIText : GUIElement
{
    void set_text(String* value);
};
} // namespace VeltoEngine

// These names must match the strings in the registration, so change both together.
AMBREL_MANAGED_NAME(VeltoEngine::FontStyle, "VeltoEngine", "FontStyle")
AMBREL_MANAGED_NAME(VeltoEngine::CharacterInfo, "VeltoEngine", "CharacterInfo")
AMBREL_MANAGED_NAME(VeltoEngine::FontTextureRebuildCallback, "VeltoEngine", "FontTextureRebuildCallback")
AMBREL_MANAGED_NAME(VeltoEngine::Font, "VeltoEngine", "Font")
AMBREL_MANAGED_NAME(VeltoEngine::GUIText, "VeltoEngine", "GUIText")
