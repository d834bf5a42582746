/*
 * Implements the TextLayoutFont interface with plain arithmetic, so a layout test can work out
 * each width and height by hand. Glyph boxes and advances grow linearly with the requested size
 * through Scale, while line spacing and ascent stay at their size-10 values. Texture requests load
 * nothing and only leave counts and sizes behind for tests to read. AsciiText and Chars turn a
 * literal into the 16-bit units that the interface takes.
 */
#pragma once
// A font of fixed metrics for layout tests: size 10, line spacing 12,
// ascent 10; letters advance 5 (W advances 20), a space 3; every glyph is
// 4 wide and as high as its size; kerning pairs by full 16-bit codes.
#include "Runtime/text/TextMeshGenerator.h"

#include <string>
#include <vector>

namespace velto::test
{
class FixedTextFont : public TextRenderingPrivate::TextLayoutFont
{
public:
    struct Pair
    {
        uint16_t first, second;
        float value;
    };
    std::vector<Pair> kerning;
    bool dynamic = true;
    int requests = 0;
    int32_t lastRequestSize = 0;
    std::vector<int32_t> textRequestSizes; // sizes of the requests for more than a space

    int32_t GetFontSize() const override { return 10; }
    float GetLineSpacing() const override { return 12.0f; }
    float GetAscent() const override { return 10.0f; }
    bool IsDynamic() const override { return dynamic; }
    bool HasKerning() const override { return !kerning.empty(); }
    bool FindKerning(uint16_t first, uint16_t second, float& value) const override
    {
        // The first matching pair wins, and value is left untouched when none matches.
        for (const Pair& p : kerning)
            if (p.first == first && p.second == second)
            {
                value = p.value;
                return true;
            }
        return false;
    }
    // Size 0 stands for the font's own size 10 and gives 1; size 20 gives 2, so a W then advances
    // 40.
    static float Scale(int32_t size) { return (size == 0 ? 10.0f : static_cast<float>(size)) / 10.0f; }
    TextRenderingPrivate::GlyphRenderInfo GetCharacterRenderInfo(uint16_t c, int32_t size, int32_t) const override
    {
        TextRenderingPrivate::GlyphRenderInfo info;
        const float s = Scale(size);
        // The negative height makes the box run down from its top at y 0.
        info.vert = Rectf(0.0f, 0.0f, c == ' ' ? 0.0f : 4.0f * s, -10.0f * s);
        info.uv = Rectf(0.0f, 1.0f, 0.5f, -1.0f);
        info.flipped = c == 'F';
        return info;
    }
    float GetCharacterWidth(uint16_t c, int32_t size, int32_t) const override
    {
        const float s = Scale(size);
        if (c == ' ')
            return 3.0f * s;
        if (c == 'W')
            return 20.0f * s;
        return 5.0f * s;
    }
    void RequestCharactersInTexture(const uint16_t* chars, int32_t count, int32_t size, int32_t,
                                    const TextRenderingPrivate::FormatChanges*) override
    {
        ++requests;
        lastRequestSize = size;
        // The count is tested first, so chars is not read for an empty request, whose size is
        // recorded too.
        if (count != 1 || chars[0] != ' ')
            textRequestSizes.push_back(size);
    }
};

inline std::u16string AsciiText(const char* ascii)
{
    std::u16string s;
    for (const char* c = ascii; *c; ++c)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return s;
}

// The pointer borrows the string's storage, so s must outlive its use.
inline const uint16_t* Chars(const std::u16string& s)
{
    return reinterpret_cast<const uint16_t*>(s.data());
}
} // namespace velto::test
