#pragma once
// The native record behind one managed VeltoEngine.TextGenerator: Populate
// lays a text out with the UI's conventions (pixel snapping, tab size 4,
// y up, placed by anchor and pivot inside a rectangle) and, with best fit,
// bisects for the largest size between a minimum and a maximum at which the
// whole text fits. The managed class copies the results from here.
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/ui/UIVertex.h"

#include <cstdint>

namespace TextRenderingPrivate
{
class TextLayoutFont;

struct UICharInfo // 12 bytes, as the managed list holds it
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is copied unchanged into managed lists");

struct UILineInfo // 8 bytes, as the managed list holds it
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(UILineInfo) == 8, "UILineInfo is copied unchanged into managed lists");

struct TextGeneratorSettings
{
    Color32 color = Color32(255, 255, 255, 255);
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t style = 0;
    bool richText = false;
    bool bestFit = false;
    int32_t minSize = 0;
    int32_t maxSize = 0;
    int32_t verticalOverflow = 0;   // 1 = overflow, anything else = truncate
    int32_t horizontalOverflow = 0; // 1 = overflow, anything else = wrap
    bool updateBounds = false;
    int32_t anchor = 0; // TextAnchor 0-8
    Vector2f extents = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.5f, 0.5f);
    bool generateOutOfBounds = false;
};

class TextGenerator
{
public:
    TextGenerator();

    // text: UTF-16 characters; font may be null (the record is then left
    // invalid with its previous arrays).
    void Populate(const uint16_t* text, int32_t length, TextLayoutFont* font, const TextGeneratorSettings& settings);

    // n x 4 + 4 vertices; new ones get the default vertex, others keep theirs.
    void ResetVertices(int32_t n);
    void ResizeInfos(int32_t lineCount, int32_t characterCount);

    dynamic_array<UIVertex>& GetVertices() { return m_Vertices; }
    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    bool IsValid() const { return m_Valid; }
    Rectf GetRectExtents() const { return Rectf(0.0f, 0.0f, m_Extents.x, m_Extents.y); }
    int32_t GetVertexCount() const { return m_Valid ? m_VertexCount : 0; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    // Layout passes of the last Populate (best fit runs several).
    int32_t GetLayoutPassCount() const { return m_LayoutPasses; }

private:
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    // Every layout pass reuses these arrays: a repeated Populate allocates
    // nothing once they have grown.
    TextRenderingPrivate::TextMeshGeneratorWorkspace m_Workspace;
    bool m_Valid = false;
    Vector2f m_Extents = Vector2f(0.0f, 0.0f);
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsedForBestFit = 0;
    int32_t m_LayoutPasses = 0;
};

// Where the pen origin goes for an anchor and pivot inside extents.
Vector2f GetTextPivotOffset(const Vector2f& extents, int32_t anchor, const Vector2f& pivot, bool snap,
                            float freeHeight);
} // namespace TextRenderingPrivate
