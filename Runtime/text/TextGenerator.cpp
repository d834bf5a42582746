/*
 * Turns a text and its settings into vertices, character positions and line records, at one size
 * or at a size found by bisection. Populate scales the settings to pixels, runs a
 * TextMeshGenerator over m_Vertices once per trial size, and stores the results of the last pass,
 * moved into the rectangle with y flipped. Room in m_Vertices has to be made before each pass,
 * because the generator is handed that array.
 */
#include "Runtime/text/TextGenerator.h"

#include "Runtime/text/TextMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TextRenderingPrivate
{
namespace
{
const int32_t kMaxFontSize = 500;

float SnapValue(float v)
{
    return std::floor(v + 0.5f);
}

int32_t ScaledSize(int32_t size, float scale)
{
    return std::min(TextSaturatingInt(std::floor(static_cast<float>(size) * scale)), kMaxFontSize);
}

// Room for the text: its UTF-8 length, which is never below its UTF-16 one.
int32_t Utf8Length(const uint16_t* text, int32_t length)
{
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const uint16_t c = text[i];
        // Each half of a surrogate pair counts 2, giving the pair its 4 UTF-8 bytes.
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
    }
    return n;
}

// Bisection step: half the range as a float, plus just under one.
int32_t BisectionStep(int32_t lo, int32_t hi)
{
    // The addition keeps the step from reaching 0 while lo and hi differ, which would repeat one
    // trial forever: for 10 and 11 the half is 0.5 and the step 1.
    const float half = static_cast<float>(hi - lo) / 2.0f;
    return TextSaturatingInt(half + 0.99999994f);
}
} // namespace

TextGenerator::TextGenerator()
    : m_Vertices(kMemLabelDynamicArray), m_Characters(kMemLabelDynamicArray), m_Lines(kMemLabelDynamicArray)
{
}

void TextGenerator::ResetVertices(int32_t n)
{
    const size_t count = static_cast<size_t>(std::max(n, 0)) * 4 + 4;
    m_Vertices.resize_initialized(count, UIVertex::Default());
}

void TextGenerator::ResizeInfos(int32_t lineCount, int32_t characterCount)
{
    m_Lines.resize_uninitialized(static_cast<size_t>(std::max(lineCount, 0)));
    m_Characters.resize_uninitialized(static_cast<size_t>(std::max(characterCount, 0)));
}

// Extents of 100 by 40, anchor 4, a centred pivot and a free height of 20 give cx 50 and cy 10,
// hence the offset (0, -10). An anchor outside 0 to 8 is placed like 0.
Vector2f GetTextPivotOffset(const Vector2f& extents, int32_t anchor, const Vector2f& pivot, bool snap, float freeHeight)
{
    float cx = 0.0f;
    float cy = 0.0f;
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3;
        const int32_t row = anchor / 3;
        cx = column == 1 ? extents.x / 2.0f : column == 2 ? extents.x : 0.0f;
        cy = row == 1 ? freeHeight / 2.0f : row == 2 ? freeHeight : 0.0f;
    }
    if (snap)
    {
        cx = SnapValue(cx);
        cy = SnapValue(cy);
    }
    return Vector2f(cx - pivot.x * extents.x, cy - (1.0f - pivot.y) * extents.y);
}

void TextGenerator::Populate(const uint16_t* text, int32_t length, TextLayoutFont* font, const TextGeneratorSettings& s)
{
    // Cleared first, so that a null font leaves GetVertexCount at 0 although the old arrays
    // remain.
    m_Valid = false;
    m_LayoutPasses = 0;
    if (font == nullptr)
        return;
    if (text == nullptr || length < 0)
        length = 0;

    const int32_t column = s.anchor % 3;
    const int32_t alignment = (s.anchor >= 0 && column == 1) ? 1 : (s.anchor >= 0 && column == 2) ? 2 : 0;

    const float width = s.extents.x * s.scaleFactor + 0.0001f;
    const float height = s.extents.y * s.scaleFactor + 0.0001f;
    const float layoutWidth = s.horizontalOverflow == 1 ? std::numeric_limits<float>::max() : width;
    const float layoutHeight = s.verticalOverflow == 1 ? std::numeric_limits<float>::max() : height;

    const int32_t f = ScaledSize(s.fontSize, s.scaleFactor);
    int32_t lo = ScaledSize(s.minSize, s.scaleFactor);
    // A maximum below the minimum is raised to it, so such settings do not invert the range.
    int32_t hi = ScaledSize(std::max(s.minSize, s.maxSize), s.scaleFactor);
    const int32_t minimum = lo;
    const int32_t start = s.bestFit ? std::max(lo, std::min(f, hi)) : f;

    const int32_t room = Utf8Length(text, length);
    ResetVertices(room);

    TextMeshGeneratorSettings g;
    g.color = s.color;
    g.size = start;
    g.width = layoutWidth;
    g.height = layoutHeight;
    g.richText = s.richText;
    g.style = s.style;
    g.sizeMultiplier = s.scaleFactor;
    g.lineSpacing = s.lineSpacing;
    g.alignment = alignment;
    g.tabSize = 4;
    g.pixelCorrect = true;
    g.allowVerticalOverflow = s.generateOutOfBounds;

    int32_t trial = start;
    int32_t best = start;
    bool converged = false;
    g.scale = 1.0f;
    for (;;)
    {
        TextMeshGenerator gen(text, length, *font, g, m_Vertices, &m_Workspace);
        ++m_LayoutPasses;
        bool fits = gen.Prepare();
        if (fits)
            fits = gen.Generate();

        // Without best fit the first pass is final whether or not it fits; with it, the pass after
        // convergence is the one stored.
        if (!s.bestFit || converged)
        {
            m_FontSizeUsedForBestFit = trial;
            int32_t anchor = s.anchor;
            // When a line is taller than the rectangle, middle and lower anchors fall back to the
            // top row and keep their column: 7 becomes 1.
            if (gen.GetLineHeight() > layoutHeight && anchor >= 3 && anchor <= 8)
                anchor %= 3;
            const Rectf rect = gen.GetRect();
            m_Extents = Vector2f(s.horizontalOverflow == 1 && s.updateBounds ? rect.width : width,
                                 s.verticalOverflow == 1 && s.updateBounds ? rect.height : height);
            const Vector2f o = GetTextPivotOffset(m_Extents, anchor, s.pivot, true, m_Extents.y - rect.height);

            const int32_t written = gen.GetVertexCount();
            m_Vertices.resize_uninitialized(static_cast<size_t>(written));
            for (UIVertex& v : m_Vertices)
            {
                v.position.x += o.x;
                // Layout y grows downwards and the UI's upwards: y 12 with an offset of -10
                // becomes -2.
                v.position.y = -(v.position.y + o.y);
            }
            const dynamic_array<Vector2f>& cursors = gen.GetCursorPositions();
            const dynamic_array<float>& advances = gen.GetAdvances();
            const dynamic_array<int32_t>& lineStarts = gen.GetLineStarts();
            const dynamic_array<float>& lineHeights = gen.GetLineHeights();
            ResizeInfos(static_cast<int32_t>(lineStarts.size()), static_cast<int32_t>(cursors.size()));
            for (size_t i = 0; i < cursors.size(); ++i)
            {
                m_Characters[i].cursorPos = Vector2f(cursors[i].x + o.x, -(cursors[i].y + o.y));
                m_Characters[i].charWidth = advances[i];
            }
            for (size_t i = 0; i < lineStarts.size(); ++i)
            {
                m_Lines[i].startCharIdx = lineStarts[i];
                m_Lines[i].height = TextSaturatingInt(lineHeights[i]);
            }
            m_VertexCount = written;
            m_Valid = true;
            return;
        }

        if (fits)
        {
            best = trial;
            lo = trial;
        }
        else
            hi = trial - 1;
        // Reached when the minimum itself, tried first, does not fit; the search then ends there.
        if (hi < lo)
            lo = hi = minimum;
        // With a range of 10 to 11 starting at 10: 10 fits, 11 is tried and fails, hi drops to 10,
        // and a third pass lays 10 out again because the arrays hold the failed trial.
        converged = hi == lo;
        trial = converged ? best : lo + BisectionStep(lo, hi);
        // g.size stays at the start size, so a trial is expressed as a ratio: 11 from a start of
        // 10 gives 1.1. The test avoids dividing by a start of 0.
        g.scale = start != 0 ? static_cast<float>(trial) / static_cast<float>(start) : 0.0f;
        ResetVertices(room);
    }
}
} // namespace TextRenderingPrivate
