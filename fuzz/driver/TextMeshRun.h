#pragma once
// The text mesh generator on extreme inputs: the first bytes pick the
// settings (sizes and scales may be NaN or negative, wrap widths and height
// limits anything), the rest is the UTF-16 text, repeated past 16,382
// characters in a long run. Whatever comes in, every triangle names a written
// vertex, the vertices stay inside 16-bit indices and the arrays keep their
// promised lengths. Shared by the text generator targets.
#include "core/log/LogAssert.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "fuzz/driver/TakeBytes.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace text_mesh
{
using namespace TextRenderingPrivate;

class FuzzFont : public TextLayoutFont
{
public:
    bool dynamic = true;
    float spacing = 12.0f;
    int32_t GetFontSize() const override { return 16; }
    float GetLineSpacing() const override { return spacing; }
    float GetAscent() const override { return 13.0f; }
    bool IsDynamic() const override { return dynamic; }
    bool HasKerning() const override { return true; }
    bool FindKerning(uint16_t first, uint16_t second, float& value) const override
    {
        if (((first ^ second) & 7) != 0)
            return false;
        value = -1.5f;
        return true;
    }
    GlyphRenderInfo GetCharacterRenderInfo(uint16_t c, int32_t size, int32_t) const override
    {
        const float s = static_cast<float>(size) / 16.0f;
        GlyphRenderInfo info;
        info.vert = Rectf(0.5f * s, -2.0f * s, static_cast<float>(c % 13) * s, -11.0f * s);
        info.uv = Rectf(0.0f, 0.5f, 0.25f, -0.5f);
        info.flipped = (c & 1) != 0;
        return info;
    }
    float GetCharacterWidth(uint16_t c, int32_t size, int32_t) const override
    {
        return static_cast<float>(c % 17) * static_cast<float>(size) / 16.0f;
    }
    // Both answers in one call, as the engine's fonts give them.
    GlyphRenderInfo GetCharacterGlyph(uint16_t c, int32_t size, int32_t style, float& advance) const override
    {
        advance = FuzzFont::GetCharacterWidth(c, size, style);
        return FuzzFont::GetCharacterRenderInfo(c, size, style);
    }
    void RequestCharactersInTexture(const uint16_t*, int32_t, int32_t, int32_t, const FormatChanges*) override {}
};

using fuzz_input::TakeByte;
using fuzz_input::TakeFloat;
// Lays out the input's text with its settings and checks the mesh; a long
// run repeats the text past kTextMaxCharacters.
inline void Run(const uint8_t* data, size_t size, bool longText)
{
    // Damaged markup is reported once a tag, thousands of times in a long
    // text: printing it would cost more than the layout.
    static const bool silenced = [] {
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        return true;
    }();
    (void)silenced;
    FuzzFont font;
    TextMeshGeneratorSettings s;
    const uint8_t flags = TakeByte(data, size);
    s.richText = flags & 1;
    s.pixelCorrect = flags & 2;
    s.allowVerticalOverflow = flags & 4;
    font.dynamic = flags & 8;
    const bool repeat = longText;
    s.alignment = TakeByte(data, size) % 4;
    s.tabSize = static_cast<int8_t>(TakeByte(data, size));
    s.size = static_cast<int16_t>(TakeByte(data, size) | (TakeByte(data, size) << 8));
    s.style = TakeByte(data, size) & 3;
    s.width = TakeFloat(data, size);
    s.height = TakeFloat(data, size);
    s.scale = TakeFloat(data, size);
    s.lineSpacing = TakeFloat(data, size);
    s.sizeMultiplier = TakeFloat(data, size);
    font.spacing = TakeFloat(data, size);

    // The text, vertex and layout buffers outlive the input: a long text's
    // few megabytes are then not mapped and written again for every input.
    // The generator writes every vertex it lays out before it reads it, so
    // the vertices are set to the default only as the array grows.
    static std::vector<uint16_t> text;
    static dynamic_array<UIVertex> vertices;
    static TextMeshGeneratorWorkspace workspace;
    const size_t unit = size / 2;
    size_t length = unit;
    if (repeat && unit != 0)
        while (length <= kTextMaxCharacters + 2)
            length += unit;
    text.resize(length);
    for (size_t at = 0; at < length; at += unit)
        std::memcpy(text.data() + at, data, unit * 2);

    const size_t vertexCount = text.size() * 4 + 4;
    if (vertexCount > vertices.size())
        vertices.resize_initialized(vertexCount, UIVertex::Default());
    else
        vertices.resize_uninitialized(vertexCount);
    TextMeshGenerator gen(text.data(), static_cast<int32_t>(text.size()), font, s, vertices, &workspace);
    gen.Prepare();
    gen.Generate();
    gen.GetRect();

    const int32_t written = gen.GetVertexCount();
    if (written < 0 || written > 65536 || static_cast<size_t>(written) > vertices.size())
        std::abort();
    if (gen.GetMaxChars() > kTextMaxCharacters || gen.GetMaterialCount() < 1 ||
        gen.GetMaterialCount() > kTextMaxMaterials)
        std::abort();
    for (int32_t m = 0; m < kTextMaxMaterials; ++m)
    {
        const dynamic_array<uint16_t>& indices = gen.GetIndices(m);
        if (indices.size() % 6 != 0)
            std::abort();
        for (uint16_t i : indices)
            if (static_cast<int32_t>(i) >= written)
                std::abort();
    }
    if (gen.GetCursorPositions().size() != static_cast<size_t>(gen.GetMaxChars() + 1))
        std::abort();
}
} // namespace text_mesh
