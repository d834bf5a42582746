#pragma once
// Lays one UTF-16 text out with one font into quads: four UIVertex per
// character (markup and control characters get degenerate quads), 16-bit
// triangle indices per material, a cursor position and an advance per
// character and the start and height of every line. x grows right, y grows
// down from the first line's top; callers flip y when they place the result.
// Built on the stack for one layout: construct, Prepare, Generate, read. A
// caller that lays out often passes a TextMeshGeneratorWorkspace, whose arrays
// keep their storage from one layout to the next.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/text/TextMarkup.h"
#include "Runtime/ui/UIVertex.h"

#include <cstdint>

namespace TextRenderingPrivate
{
struct GlyphRenderInfo
{
    Rectf vert; // relative to the pen, y up, height negative
    Rectf uv;
    bool flipped;
};

// What the layout asks of a font. FontLayoutSource (TextMeshGeneratorFont.h)
// answers it from a Font; tests answer it with fixed metrics.
class TextLayoutFont
{
public:
    virtual ~TextLayoutFont() = default;
    virtual int32_t GetFontSize() const = 0;  // m_FontSize
    virtual float GetLineSpacing() const = 0; // m_LineSpacing
    virtual float GetAscent() const = 0;      // m_Ascent
    virtual bool IsDynamic() const = 0;
    virtual bool HasKerning() const = 0;
    // The kerning of the pair, compared by the full 16-bit codes.
    virtual bool FindKerning(uint16_t first, uint16_t second, float& value) const = 0;
    virtual GlyphRenderInfo GetCharacterRenderInfo(uint16_t character, int32_t size, int32_t style) const = 0;
    virtual float GetCharacterWidth(uint16_t character, int32_t size, int32_t style) const = 0;
    // Both of the above at once (a font answers them from one record).
    virtual GlyphRenderInfo GetCharacterGlyph(uint16_t character, int32_t size, int32_t style, float& advance) const
    {
        advance = GetCharacterWidth(character, size, style);
        return GetCharacterRenderInfo(character, size, style);
    }
    // Makes the glyphs of the run available (a dynamic font's atlas).
    virtual void RequestCharactersInTexture(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                            const FormatChanges* changes) = 0;
};

enum
{
    kTextMaxMaterials = 8,
    kTextMaxCharacters = 16382, // 4 vertices each plus 4 within 16-bit indices
};

struct TextMeshGeneratorSettings
{
    Color32 color = Color32(255, 255, 255, 255);
    int32_t size = 0;    // 0: the font's size
    float width = 0.0f;  // wrap width; 0 or less: no wrapping
    float height = 0.0f; // height limit
    bool richText = false;
    int32_t style = 0;
    float sizeMultiplier = 1.0f;
    float lineSpacing = 1.0f;
    float scale = 1.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    int32_t tabSize = 4;   // in space widths
    bool pixelCorrect = false;
    bool allowVerticalOverflow = false;
};

// The arrays a layout fills. A generator given one clears and refills them
// (its results live there until the next layout with it); once they are large
// enough a layout allocates nothing. One workspace serves one layout at a time.
struct TextMeshGeneratorWorkspace
{
    TextMeshGeneratorWorkspace();
    // Frees the storage.
    void Release();

    FormatChanges formatChanges;
    dynamic_array<uint16_t> indexLists[kTextMaxMaterials];
    FormatStack formatStack;
    dynamic_array<float> charLineHeights;
    dynamic_array<Vector2f> cursorPositions;
    dynamic_array<float> advances;
    dynamic_array<int32_t> lineStarts;
    dynamic_array<float> lineHeights;
};

class TextMeshGenerator
{
public:
    // text stays owned by the caller for the generator's life; vertices is
    // sized by the caller (4 per character plus 4).
    TextMeshGenerator(const uint16_t* text, int32_t length, TextLayoutFont& font,
                      const TextMeshGeneratorSettings& settings, dynamic_array<UIVertex>& vertices,
                      TextMeshGeneratorWorkspace* workspace = nullptr);
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    bool Prepare();
    bool Generate();
    Rectf GetRect() const;

    // Results.
    dynamic_array<uint16_t>& GetIndices(int32_t material) { return m_IndexLists[material]; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_IndexLists[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    int32_t GetMaxChars() const { return m_MaxChars; }
    int32_t GetVertexCount() const { return m_VertexCursor; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<int32_t>& GetLineStarts() const { return m_LineStarts; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    float GetLineHeight() const { return m_LineHeight; }
    float GetDefaultLineHeight() const { return m_DefaultLineHeight; }
    int32_t GetTabWidth() const { return m_TabWidth; }
    int32_t GetBaseSize() const { return m_BaseSize; }
    bool Fits() const { return m_Fits; }
    const FormatChanges& GetFormatChanges() const { return m_FormatChanges; }

private:
    float Snap(float v) const;
    float LineHeightForSize(int32_t size) const;
    // The last size LineHeightForSize answered and its height: runs of one
    // size ask again for every character.
    mutable int32_t m_LineHeightSize = INT32_MIN;
    mutable float m_LineHeightForSize = 0.0f;
    float GetLineBaselineOffset(float h) const;
    void ApplyFormatChanges();
    void AddInlineQuad(const FormatChange& record);
    bool PlaceCharacter(uint16_t ch);
    bool Wrap(float advance);
    void AddSpace();
    bool AddTab();
    bool EndLine();
    bool CloseLine(bool moveCursors);
    void AlignLine(float width, int32_t first, int32_t last);
    void Offset(int32_t first, int32_t last, float dx, float dy, bool vertices, bool cursors);
    void DegenerateQuad();
    float MaxCharLineHeight(int32_t first, int32_t last) const;

    const uint16_t* m_Text;
    int32_t m_Length;
    TextLayoutFont& m_Font;
    TextMeshGeneratorSettings m_Settings;
    dynamic_array<UIVertex>& m_Vertices;
    int32_t m_BaseSize;

    // The generator's own arrays, used when no workspace is given; empty
    // arrays hold no storage.
    TextMeshGeneratorWorkspace m_OwnWorkspace;
    TextMeshGeneratorWorkspace& m_Work;
    FormatChanges& m_FormatChanges;
    dynamic_array<uint16_t>* m_IndexLists;
    FormatStack& m_FormatStack;
    dynamic_array<float>& m_CharLineHeights;
    dynamic_array<Vector2f>& m_CursorPositions;
    dynamic_array<float>& m_Advances;
    dynamic_array<int32_t>& m_LineStarts;
    dynamic_array<float>& m_LineHeights;

    size_t m_NextFormatChange = 0;
    int32_t m_MaterialCount = 1;

    int32_t m_CharIndex = 0;
    int32_t m_MaxChars = 0;
    int32_t m_PrevChar = -1;
    int32_t m_LineStart = 0;
    int32_t m_WordStart = 0;
    int32_t m_SpaceRunStart = 0;
    float m_SpaceRunStartX = 0.0f;
    float m_WordStartX = 0.0f;
    float m_WordWidth = 0.0f;
    float m_LineWidth = 0.0f;
    int32_t m_TrailingSpaceCount = 0;
    float m_TrailingSpaceWidth = 0.0f;
    float m_LineHeight = 0.0f;
    float m_DefaultLineHeight = 0.0f;
    float m_MaxLineWidth = 0.0f;
    Vector3f m_Pen;
    int32_t m_TabWidth = 0;
    // The font's answer read once in Prepare: a virtual call per character
    // otherwise.
    bool m_HasKerning = false;
    int32_t m_VertexCursor = 0;
    bool m_Fits = true;
};

// float to int32 by truncation, saturating, NaN as 0.
int32_t TextSaturatingInt(float v);
} // namespace TextRenderingPrivate
