/*
 * Adapts a font to the query interface through which the text layout reads metrics and glyphs.
 * Most calls are forwarded unchanged and no result is kept between them. The combined glyph query
 * takes rectangle, flip flag and advance from one character record, and the atlas request splits
 * the list of format changes into a pointer and a count.
 */
#pragma once
// The layout's view of a Font: metrics, glyphs, kerning by full codes and
// the atlas requests, answered by the font itself.
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
class FontLayoutSource final : public TextLayoutFont
{
public:
    explicit FontLayoutSource(Font& font) : m_Font(font) {}

    int32_t GetFontSize() const override { return m_Font.GetFontSize(); }
    float GetLineSpacing() const override { return m_Font.GetLineSpacing(); }
    float GetAscent() const override { return m_Font.GetAscent(); }
    bool IsDynamic() const override { return m_Font.IsDynamic(); }
    bool HasKerning() const override { return m_Font.HasKerningValues(); }
    bool FindKerning(uint16_t first, uint16_t second, float& value) const override
    {
        return m_Font.GetKerning(first, second, value);
    }
    GlyphRenderInfo GetCharacterRenderInfo(uint16_t character, int32_t size, int32_t style) const override
    {
        GlyphRenderInfo info;
        info.flipped = false;
        // Start from empty rectangles, so the result has defined values even where the font call
        // writes none of them.
        info.vert = info.uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        m_Font.GetCharacterRenderInfo(character, size, style, info.vert, info.uv, info.flipped);
        return info;
    }
    float GetCharacterWidth(uint16_t character, int32_t size, int32_t style) const override
    {
        return m_Font.GetCharacterWidth(character, size, style);
    }
    GlyphRenderInfo GetCharacterGlyph(uint16_t character, int32_t size, int32_t style, float& advance) const override
    {
        // One record gives both; without one (no record, or an ascii entry
        // without an advance) the font's own answers stand.
        if (const CharacterInfo* r = m_Font.FindCharacterInfo(character, size, style))
        {
            // The font's kerning factor scales the recorded width: a width of 10 with a factor of
            // 1.5 advances the pen by 15.
            advance = r->width * m_Font.GetKerning();
            return GlyphRenderInfo{r->vert, r->uv, r->flipped};
        }
        advance = 0.0f;
        return GetCharacterRenderInfo(character, size, style);
    }
    void RequestCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                    const FormatChanges* changes) override
    {
        // A missing or empty list is passed on as a null pointer with count 0.
        m_Font.RequestCharactersInTexture(characters, count, size, style,
                                          changes != nullptr && !changes->empty() ? changes->data() : nullptr,
                                          changes != nullptr ? changes->size() : 0);
    }

private:
    // Not owned: the font must outlive this object.
    Font& m_Font;
};
} // namespace TextRenderingPrivate
