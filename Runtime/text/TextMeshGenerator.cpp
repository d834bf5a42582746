/*
 * Lays out a run of UTF-16 text as one quad per character, with wrapping, alignment, tabs and
 * rich-text formats, and records cursor positions and line data. Prepare must run first: it parses
 * the markup, requests the glyphs and sizes the arrays. Generate then walks the characters, and
 * each step advances a shared pen, the vertex cursor and the line and word marks. Character c
 * keeps vertices 4c to 4c + 3 even when it is invisible, which lets Offset move finished
 * characters by index when a line is wrapped, aligned or closed. GetRect is meaningful once
 * Generate has run.
 */
#include "Runtime/text/TextMeshGenerator.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/BaseObject.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace TextRenderingPrivate
{
// Converts toward zero, so 12.9 gives 12, and pins values that do not fit, because casting an
// out-of-range float to an integer is undefined.
int32_t TextSaturatingInt(float v)
{
    // NaN fails each range test below and would reach the cast, so it is caught first.
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f) // the largest float below 2^31
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

namespace
{
const int32_t kMaxFontSize = 500;

float SnapValue(float v)
{
    return std::floor(v + 0.5f);
}

// Restores the destroy permission however the request ends.
struct ImmediateDestroyForbiddenScope
{
    // Saves the earlier setting instead of assuming 0, so nested scopes unwind correctly.
    ImmediateDestroyForbiddenScope() : previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(1); }
    ~ImmediateDestroyForbiddenScope() { SetImmediateDestroyForbidden(previous); }
    int previous;
};
} // namespace

namespace
{
// The format colour word (bytes r, g, b, a) as a vertex colour: a plain
// 32-bit store where the word is already in that byte order.
inline void SetVertexColor(UIVertex& v, uint32_t word)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&v.color, &word, sizeof(word));
    else
        v.color = Color32::FromWord(word);
}

// Appends the two triangles of the quad whose first vertex is base: one
// capacity check for the six indices, the storage doubling as push_back's.
inline void AppendQuadIndices(dynamic_array<uint16_t>& indices, uint16_t base)
{
    const size_t n = indices.size();
    if (n + 6 > indices.capacity())
        indices.reserve(std::max<size_t>(n + 6, indices.capacity() * 2));
    indices.resize_uninitialized(n + 6);
    uint16_t* quad = indices.data() + n;
    // For base 8 the triangles are 9, 10, 8 and 10, 11, 8: both share the diagonal from the first
    // vertex to the third.
    quad[0] = static_cast<uint16_t>(base + 1);
    quad[1] = static_cast<uint16_t>(base + 2);
    quad[2] = base;
    quad[3] = static_cast<uint16_t>(base + 2);
    quad[4] = static_cast<uint16_t>(base + 3);
    quad[5] = base;
}
} // namespace

TextMeshGeneratorWorkspace::TextMeshGeneratorWorkspace()
    : formatChanges(kMemLabelDynamicArray), charLineHeights(kMemLabelDynamicArray),
      cursorPositions(kMemLabelDynamicArray), advances(kMemLabelDynamicArray), lineStarts(kMemLabelDynamicArray),
      lineHeights(kMemLabelDynamicArray)
{
}

// Gives the memory back. A generator refers to these arrays directly, so none may still be using
// the workspace.
void TextMeshGeneratorWorkspace::Release()
{
    formatChanges.clear_dealloc();
    for (dynamic_array<uint16_t>& list : indexLists)
        list.clear_dealloc();
    formatStack.Release();
    charLineHeights.clear_dealloc();
    cursorPositions.clear_dealloc();
    advances.clear_dealloc();
    lineStarts.clear_dealloc();
    lineHeights.clear_dealloc();
}

TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, TextLayoutFont& font,
                                     const TextMeshGeneratorSettings& settings, dynamic_array<UIVertex>& vertices,
                                     TextMeshGeneratorWorkspace* workspace)
    : m_Text(text), m_Length(text != nullptr && length > 0 ? length : 0), m_Font(font), m_Settings(settings),
      m_Vertices(vertices), m_BaseSize(0), m_Work(workspace != nullptr ? *workspace : m_OwnWorkspace),
      m_FormatChanges(m_Work.formatChanges), m_IndexLists(m_Work.indexLists), m_FormatStack(m_Work.formatStack),
      m_CharLineHeights(m_Work.charLineHeights), m_CursorPositions(m_Work.cursorPositions), m_Advances(m_Work.advances),
      m_LineStarts(m_Work.lineStarts), m_LineHeights(m_Work.lineHeights), m_Pen(0.0f, 0.0f, 0.0f)
{
    // A workspace passed in may still hold an earlier layout, so each list is emptied before use.
    m_FormatChanges.resize_uninitialized(0);
    for (int32_t i = 0; i < kTextMaxMaterials; ++i)
        m_IndexLists[i].resize_uninitialized(0);
    m_CharLineHeights.resize_uninitialized(0);
    m_CursorPositions.resize_uninitialized(0);
    m_Advances.resize_uninitialized(0);
    m_LineStarts.resize_uninitialized(0);
    m_LineHeights.resize_uninitialized(0);
    // Size 0 means the font's own size. The product is rounded: 13 at scale 1.5 is 19.5 and
    // becomes 20.
    const int32_t requested = settings.size != 0 ? settings.size : font.GetFontSize();
    // Sizes below 0 (or NaN scales) mean nothing; they lay out as size 0.
    m_BaseSize = std::max(0, TextSaturatingInt(std::floor(static_cast<float>(requested) * settings.scale + 0.5f)));
    // The bottom of the format stack: what text outside any tag uses.
    m_FormatStack.Reset(MakeBaseFormatState(settings.style, settings.color, m_BaseSize));
}

float TextMeshGenerator::Snap(float v) const
{
    return m_Settings.pixelCorrect ? SnapValue(v) : v;
}

// Scales the font's line spacing to the size: spacing 18 at font size 16 gives 36 for size 32,
// before the lineSpacing factor. Size 0 takes the font's spacing as it is.
float TextMeshGenerator::LineHeightForSize(int32_t size) const
{
    // Remembers the last size only, which is enough for runs of equally sized characters. It
    // relies on the font metrics and settings staying fixed during the layout.
    if (size == m_LineHeightSize)
        return m_LineHeightForSize;
    const int32_t fontSize = m_Font.GetFontSize();
    float h = m_Font.GetLineSpacing();
    if (size != 0 && fontSize != 0)
        h = static_cast<float>(std::min(size, kMaxFontSize)) * m_Font.GetLineSpacing() / static_cast<float>(fontSize);
    m_LineHeightSize = size;
    m_LineHeightForSize = Snap(h * m_Settings.lineSpacing);
    return m_LineHeightForSize;
}

// Sets up what Generate reads. The result only tells whether a first line of default height fits;
// Generate may be called either way.
bool TextMeshGenerator::Prepare()
{
    if (m_Settings.richText)
        ParseMarkup(m_Text, m_Length, m_FormatChanges);

    // Size records get their final sizes; material indices stay below 8.
    int32_t minSize = INT32_MAX;
    for (FormatChange& r : m_FormatChanges)
    {
        if (r.flags & kFormatSize)
        {
            // A size from the markup is still unscaled, so both factors apply: 20 at scale 2
            // becomes 40. Size 0 falls back to m_BaseSize, which already contains the scale, so
            // only the multiplier is applied there.
            if (r.size != 0)
                r.size = TextSaturatingInt(static_cast<float>(r.size) * m_Settings.sizeMultiplier * m_Settings.scale);
            else
                r.size = TextSaturatingInt(static_cast<float>(m_BaseSize) * m_Settings.sizeMultiplier);
            minSize = std::min(minSize, r.size);
        }
        if (r.flags & (kFormatMaterial | kFormatQuad))
        {
            // The unsigned comparison also catches negative numbers. Material indexes
            // m_IndexLists, so a bad one is turned into 0 before it is used.
            if (static_cast<uint32_t>(r.material) >= kTextMaxMaterials)
            {
                WarningString(FormatString("Only %d materials are allowed per TextMesh.", int(kTextMaxMaterials)));
                r.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, r.material + 1);
        }
    }
    // The smallest size in the text sets the default line height. Larger characters raise their
    // own line later, whereas a default from the base size would keep small lines too tall.
    minSize = std::min(minSize, m_BaseSize);

    {
        // The size records must be final by now, because the second request passes them to the
        // font. The glyph and width lookups further on come after both requests.
        ImmediateDestroyForbiddenScope forbid;
        const uint16_t space = ' ';
        // The space is requested on its own since its width sets the tab stops even if the text
        // has no space.
        m_Font.RequestCharactersInTexture(&space, 1, m_BaseSize, m_Settings.style, nullptr);
        m_Font.RequestCharactersInTexture(m_Text, m_Length, m_BaseSize, m_Settings.style, &m_FormatChanges);
    }

    m_HasKerning = m_Font.HasKerning();
    float spaceWidth = m_Font.GetCharacterWidth(' ', m_BaseSize, m_Settings.style);
    // A font without a usable space still gets tab stops: tab size 4 then gives 16 units.
    if (spaceWidth == 0.0f)
        spaceWidth = 4.0f;
    // A tab width of 0 (tab size 0, or a space narrower than one unit per tab
    // size) is kept: AddTab then leaves the pen where it is.
    m_TabWidth = std::max(0, TextSaturatingInt(spaceWidth * static_cast<float>(m_Settings.tabSize)));

    const int32_t fontSize = m_Font.GetFontSize();
    float h = m_Font.GetLineSpacing();
    if (minSize != 0 && fontSize != 0)
        h = static_cast<float>(std::min(minSize, kMaxFontSize)) * m_Font.GetLineSpacing() /
            static_cast<float>(fontSize);
    m_DefaultLineHeight = Snap(h * m_Settings.lineSpacing);
    m_LineHeight = m_DefaultLineHeight;
    m_CharLineHeights.clear();
    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    const int64_t vertexRoom = static_cast<int64_t>(m_Vertices.size());
    // Four vertices are held back for the closing quad: room for 44 allows 10 characters. With
    // room for fewer than four, -1 makes the array sizes 0 and Generate's loop does nothing.
    m_MaxChars = vertexRoom >= 4 ? static_cast<int32_t>(std::min<int64_t>((vertexRoom - 4) / 4, m_Length)) : -1;
    // Indices are 16 bits wide. 16382 characters need 65532 vertices and pass; 16383 need 65536
    // and are cut.
    if (static_cast<int64_t>(m_MaxChars) * 4 + 4 > 65535)
    {
        ErrorString("String too long for TextMeshGenerator. Cutting off characters.");
        m_MaxChars = kTextMaxCharacters;
    }

    // One more than the characters, for the cursor position after the last one.
    const size_t entries = static_cast<size_t>(m_MaxChars + 1);
    m_CursorPositions.resize_initialized(entries, Vector2f(0.0f, 0.0f));
    m_Advances.resize_initialized(entries, 0.0f);
    m_CharLineHeights.reserve(entries);
    m_VertexCursor = 0;

    m_Fits = m_DefaultLineHeight <= m_Settings.height;
    return m_Fits;
}

// Returns whether the text fitted. With allowVerticalOverflow the layout goes on to the end and
// still reports false; without it the layout stops at the first failure.
bool TextMeshGenerator::Generate()
{
    // Includes m_MaxChars itself: that extra step has no character and closes the last line.
    for (m_CharIndex = 0; m_CharIndex <= m_MaxChars; ++m_CharIndex)
    {
        // May move m_CharIndex past tag characters, so the cursor and the end-of-text test below
        // must come after it.
        ApplyFormatChanges();
        m_CursorPositions[m_CharIndex] = Vector2f(m_Pen.x, m_Pen.y);
        if (m_CharIndex < m_MaxChars)
        {
            const uint16_t ch = m_Text[m_CharIndex];
            switch (ch)
            {
                case '\t':
                    if (!AddTab())
                        return false;
                    break;
                case ' ':
                    AddSpace();
                    break;
                case '\n':
                    if (!EndLine())
                    {
                        m_Fits = false;
                        if (!m_Settings.allowVerticalOverflow)
                            return m_Fits;
                    }
                    break;
                default:
                    if (!PlaceCharacter(ch))
                        return false;
                    break;
            }
        }
        else if (!EndLine())
        {
            // EndLine fails here when no further line would fit, but none is needed. With height
            // 20 and one line of 18 the text fits, so the earlier m_Fits is kept.
            m_Fits = m_Fits && m_CharIndex == m_MaxChars;
            if (!m_Settings.allowVerticalOverflow)
                return m_Fits;
        }
    }
    return m_Fits;
}

// Keeps the four-vertices-per-character rule for spaces, tabs, line ends and tag characters. No
// indices are added, so nothing is drawn.
void TextMeshGenerator::DegenerateQuad()
{
    // Read once: the stores below could alias the members for the compiler.
    UIVertex* v = m_Vertices.data() + m_VertexCursor;
    const Vector3f pen = m_Pen;
    const uint32_t color = m_FormatStack.Top().color;
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = pen;
        SetVertexColor(v[k], color);
        v[k].uv0 = Vector2f(0.0f, 0.0f);
    }
    m_VertexCursor += 4;
}

// Applies the records due at this character and leaves exactly one more line height per character
// passed. A tag of three characters at position 2 gives 2, 3 and 4 empty quads, and layout resumes
// at 5. The loop also handles tags that follow one another directly.
void TextMeshGenerator::ApplyFormatChanges()
{
    while (m_NextFormatChange < m_FormatChanges.size() && m_FormatChanges[m_NextFormatChange].position <= m_CharIndex)
    {
        const FormatChange& r = m_FormatChanges[m_NextFormatChange];
        // The tag's characters own degenerate quads, up to the last character
        // laid out, so that every character keeps its four vertices and line
        // height below.
        const int32_t target = m_CharIndex + r.skipCount;
        const int32_t end = std::min(target, m_MaxChars);
        for (; m_CharIndex < end; ++m_CharIndex)
        {
            m_CursorPositions[m_CharIndex] = Vector2f(m_Pen.x, m_Pen.y);
            DegenerateQuad();
            // Tag characters take the current line's height, so they cannot make it taller.
            m_CharLineHeights.push_back(m_LineHeight);
        }
        // The text was cut inside this tag, so its format is not applied. One height is still
        // pushed, because the closing step reads m_CharLineHeights[m_MaxChars].
        if (target > m_MaxChars)
        {
            m_CharIndex = m_MaxChars;
            m_CharLineHeights.push_back(m_LineHeight);
            return;
        }
        m_FormatStack.Apply(r);
        if ((r.flags & (kFormatQuad | kFormatClosing)) == kFormatQuad)
            AddInlineQuad(r);
        ++m_NextFormatChange;
    }
    m_CharLineHeights.push_back(LineHeightForSize(m_FormatStack.Top().size));
}

// Draws the inline image in the empty quad of its tag's last character, so it needs no vertices of
// its own.
void TextMeshGenerator::AddInlineQuad(const FormatChange& r)
{
    if (m_CharIndex == 0 || m_VertexCursor < 4)
        return;
    const FormatState& top = m_FormatStack.Top();
    const int32_t fontSize = m_Font.GetFontSize();
    const float ascent = m_Font.GetAscent();
    const int32_t s = top.size != 0 ? top.size : fontSize;
    // The height is the font's ascent at the current size, and the width follows the proportions
    // of the uv rectangle. Ascent 14 at font size 16 gives 28 for size 32; a uv area half as wide
    // as high makes it 14 wide.
    const float h = fontSize != 0 ? ascent * (static_cast<float>(s) / static_cast<float>(fontSize)) : ascent;
    const float w = r.uvHeight != 0.0f ? h * r.uvWidth / r.uvHeight : 0.0f;
    const float bottom = m_Pen.y + ascent;
    const float top_ = bottom - h;

    const int32_t b = (m_CharIndex - 1) * 4;
    UIVertex* v = m_Vertices.data() + b;
    v[0].position = Vector3f(m_Pen.x, top_, m_Pen.z);
    v[1].position = Vector3f(m_Pen.x + w, top_, m_Pen.z);
    v[2].position = Vector3f(m_Pen.x + w, bottom, m_Pen.z);
    v[3].position = Vector3f(m_Pen.x, bottom, m_Pen.z);
    v[0].uv0 = Vector2f(r.uvX, r.uvY + r.uvHeight);
    v[1].uv0 = Vector2f(r.uvX + r.uvWidth, r.uvY + r.uvHeight);
    v[2].uv0 = Vector2f(r.uvX + r.uvWidth, r.uvY);
    v[3].uv0 = Vector2f(r.uvX, r.uvY);
    for (int k = 0; k < 4; ++k)
        SetVertexColor(v[k], top.color);
    m_Pen.x += Snap(w);
    m_LineWidth = m_Pen.x;
    m_LineHeight = std::max(m_LineHeight, h);

    AppendQuadIndices(m_IndexLists[top.material], static_cast<uint16_t>(b));
}

// Writes the quad first and tests the width afterwards, so that Wrap can move the new character
// together with the rest of its word. Returns false if the layout must stop at this character.
bool TextMeshGenerator::PlaceCharacter(uint16_t ch)
{
    const FormatState top = m_FormatStack.Top(); // a copy: the vertex stores cannot alias it
    float advance = 0.0f;
    GlyphRenderInfo info = m_Font.GetCharacterGlyph(ch, top.size, top.style, advance);
    if (m_Settings.pixelCorrect)
    {
        advance = SnapValue(advance);
        info.vert.x = SnapValue(info.vert.x);
        info.vert.y = SnapValue(info.vert.y);
        info.vert.width = SnapValue(info.vert.width);
        info.vert.height = SnapValue(info.vert.height);
    }
    m_Advances[m_CharIndex] = advance;

    // -1 means no character has been placed yet, so there is no pair to look up.
    if (m_PrevChar != -1 && m_HasKerning)
    {
        float k;
        if (m_Font.FindKerning(static_cast<uint16_t>(m_PrevChar), ch, k))
        {
            const int32_t fontSize = m_Font.GetFontSize();
            if (m_BaseSize != 0 && fontSize != 0)
                k = Snap(k * static_cast<float>(m_BaseSize) / static_cast<float>(fontSize));
            // The pen and both widths move together: Wrap and CloseLine use them as measures of
            // the same line.
            m_Pen.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    const Vector3f pen = m_Pen;
    const float left = pen.x + info.vert.x;
    const float right = left + info.vert.width;
    // The pen's y grows down the page while the glyph's offsets count upwards, hence the
    // subtractions.
    const float upper = pen.y - info.vert.y;
    const float lower = pen.y - (info.vert.y + info.vert.height);
    UIVertex* v = m_Vertices.data() + m_VertexCursor;
    v[0].position = Vector3f(left, upper, pen.z);
    v[1].position = Vector3f(right, upper, pen.z);
    v[2].position = Vector3f(right, lower, pen.z);
    v[3].position = Vector3f(left, lower, pen.z);
    const Rectf& uv = info.uv;
    v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Exchanging two opposite corners swaps the texture axes: moving along the top edge then
    // changes v instead of u.
    if (info.flipped)
        std::swap(v[0].uv0, v[2].uv0);
    for (int k = 0; k < 4; ++k)
        SetVertexColor(v[k], top.color);
    m_VertexCursor += 4;

    dynamic_array<uint16_t>& indices = m_IndexLists[top.material];
    // Equals the vertex cursor before the quad was written, because each earlier character took
    // four vertices.
    AppendQuadIndices(indices, static_cast<uint16_t>(m_CharIndex * 4));

    m_LineHeight = std::max(m_LineHeight, m_CharLineHeights[m_CharIndex]);

    // A width of 0 or less turns wrapping off. At width 100, pen 95 and advance 10 the line is too
    // long and Wrap runs; it has moved the pen by the time the advance is added below.
    if (m_Settings.width > 0.0f && m_Pen.x + advance > m_Settings.width && !Wrap(advance))
    {
        // The character that did not fit goes, its triangles with it.
        indices.resize_uninitialized(indices.size() - 6);
        return false;
    }

    m_Pen.x += advance;
    m_WordWidth += advance;
    m_LineWidth += advance;
    // A visible character ends a run of spaces, so those spaces no longer count as trailing.
    m_TrailingSpaceWidth = 0.0f;
    m_TrailingSpaceCount = 0;
    m_PrevChar = ch;
    return true;
}

// Both ends are included; an empty range gives 0.
float TextMeshGenerator::MaxCharLineHeight(int32_t first, int32_t last) const
{
    float h = 0.0f;
    for (int32_t i = first; i <= last; ++i)
        h = std::max(h, m_CharLineHeights[i]);
    return h;
}

// Ends the current line before the word that holds this character and carries that word to the
// next line. Returns false if the next line has no room, in which case the character is dropped.
bool TextMeshGenerator::Wrap(float advance)
{
    (void)advance;
    // The word began the line, so there is no space to break at. The break goes right before this
    // character, and the pen marks the end of the closed line.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = m_CharIndex;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_SpaceRunStart = m_LineStart;
        m_SpaceRunStartX = m_Pen.x;
    }
    // Height of the line being closed, without the word that leaves it. If nothing comes before
    // the word, the first character's height is used.
    float h1 =
        m_WordStart > m_LineStart ? MaxCharLineHeight(m_LineStart, m_WordStart - 1) : m_CharLineHeights[m_LineStart];
    m_LineHeight = std::max(m_DefaultLineHeight, MaxCharLineHeight(m_WordStart, m_CharIndex));

    bool stop = false;
    // Needs room for this line and the next: height 50 with the pen at 20 and two lines of 20
    // would need 60, so it does not fit.
    if (m_Settings.height < m_Pen.y + h1 + m_LineHeight)
    {
        m_Fits = false;
        if (!m_Settings.allowVerticalOverflow)
        {
            stop = true;
            // When the layout stops, the word's earlier characters stay on this line, so their
            // heights count for it after all.
            if (m_WordStart <= m_CharIndex - 1)
                h1 = std::max(h1, MaxCharLineHeight(m_WordStart, m_CharIndex - 1));
        }
    }

    const float d = GetLineBaselineOffset(h1);
    // A word that moves on is left out here, since its baseline is settled when its own line
    // closes.
    if (d != 0.0f)
        Offset(m_LineStart, (stop ? m_CharIndex : m_WordStart) - 1, 0.0f, d, true, true);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(h1);

    if (stop)
    {
        // Takes back the quad of the refused character; PlaceCharacter removes its six indices
        // when this returns false.
        m_VertexCursor -= 4;
        AlignLine(m_Pen.x - m_TrailingSpaceWidth, m_LineStart, m_CharIndex - m_TrailingSpaceCount - 1);
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_Pen.x);
        m_Pen.y += h1;
        return false;
    }

    // The line is aligned by its width up to the trailing spaces. With a word 50 wide and a space
    // of 5, centring shifts by -25 instead of -27.5.
    AlignLine(m_SpaceRunStartX, m_LineStart, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    m_Pen.y += h1;
    // Moves the word to the start of the next line. A word starting at 55 with the pen at 95 goes
    // back by 55, which leaves the pen at 40.
    Offset(m_WordStart, m_CharIndex, -m_WordStartX, h1, true, true);
    m_Pen.x -= m_WordStartX;
    // The new line so far holds just the carried word; the current advance is added by
    // PlaceCharacter.
    m_LineWidth = m_WordWidth;
    m_LineStart = m_SpaceRunStart = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Makes no width test: a space may hang over the edge, and the next visible character causes the
// wrap.
void TextMeshGenerator::AddSpace()
{
    DegenerateQuad();
    const FormatState& top = m_FormatStack.Top();
    const float advance = m_Font.GetCharacterWidth(' ', top.size, top.style);
    m_Advances[m_CharIndex] = advance;
    // Only the first space of a run marks where the visible part of the line ends.
    if (m_TrailingSpaceWidth == 0.0f)
    {
        m_SpaceRunStartX = m_Pen.x;
        m_SpaceRunStart = m_CharIndex;
    }
    m_TrailingSpaceWidth += advance;
    m_TrailingSpaceCount += 1;
    m_LineWidth += advance;
    // A space is a possible break, so the next word starts after it, with its x taken beyond the
    // space.
    m_WordStart = m_CharIndex + 1;
    m_WordWidth = 0.0f;
    m_WordStartX = m_Pen.x + advance;
    m_Pen.x += advance;
}

// Moves the pen to the next tab stop, or closes the line when that stop lies beyond the width.
bool TextMeshGenerator::AddTab()
{
    if (m_TrailingSpaceWidth == 0.0f)
    {
        m_SpaceRunStartX = m_Pen.x;
        m_SpaceRunStart = m_CharIndex;
    }
    m_TrailingSpaceCount = 0;
    m_TrailingSpaceWidth = 0.0f;
    const float tab = static_cast<float>(m_TabWidth);
    // Always the stop after the pen: with tabs of 32, 40 goes to 64 and 64 goes to 96. The test
    // for 0 avoids a division by zero.
    const float next = m_TabWidth > 0 ? tab * (std::floor(m_Pen.x / tab) + 1.0f) : m_Pen.x;
    if (m_Settings.width <= 0.0f || next <= m_Settings.width)
    {
        m_Pen.x = m_LineWidth = next;
        DegenerateQuad();
        m_WordStart = m_CharIndex + 1;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        return true;
    }
    DegenerateQuad();
    m_Advances[m_CharIndex] = 0.0f;
    // The tab acts as a line end here and belongs to the closed line; the next line starts with
    // the character after it.
    if (!CloseLine(true))
    {
        m_Fits = false;
        if (!m_Settings.allowVerticalOverflow)
            return false;
    }
    return true;
}

// The line end owns a quad too, including the one after the last character, for which Prepare held
// back four vertices.
bool TextMeshGenerator::EndLine()
{
    DegenerateQuad();
    m_Advances[m_CharIndex] = 0.0f;
    return CloseLine(false);
}

// EndLine from its alignment on: closes the line that ends at charIndex.
bool TextMeshGenerator::CloseLine(bool moveCursors)
{
    // Alignment shifts vertices and cursors alike; moveCursors affects only the baseline shift
    // below.
    AlignLine(m_LineWidth, m_LineStart, m_CharIndex);
    const float d = GetLineBaselineOffset(m_LineHeight);
    if (d != 0.0f)
        Offset(m_LineStart, m_CharIndex, 0.0f, d, true, moveCursors);
    m_LineStarts.push_back(m_LineStart);
    m_LineHeights.push_back(m_LineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    m_Pen.y += m_LineHeight;
    // Looks ahead using the height of the character that ends this line: with height 50 and lines
    // of 20, the second line leaves the pen at 40, and 60 is too much.
    const bool ok = m_Pen.y + m_CharLineHeights[m_CharIndex] <= m_Settings.height;
    // Returns before the reset, so the state still describes the closed line. If overflow is
    // allowed the new line is set up all the same, and the caller learns of the failure from ok.
    if (!ok && !m_Settings.allowVerticalOverflow)
        return false;
    m_Pen.x = m_LineWidth = m_TrailingSpaceWidth = 0.0f;
    m_TrailingSpaceCount = 0;
    m_LineHeight = m_DefaultLineHeight;
    m_LineStart = m_WordStart = m_SpaceRunStart = m_CharIndex + 1;
    return ok;
}

// Lines are laid out from x 0 and shifted afterwards: a width of 100 moves by -50 when centred and
// by -100 when right-aligned. Other alignments stay put.
void TextMeshGenerator::AlignLine(float width, int32_t first, int32_t last)
{
    float dx;
    if (m_Settings.alignment == 1)
        dx = Snap(-width * 0.5f);
    else if (m_Settings.alignment == 2)
        dx = -width;
    else
        return;
    Offset(first, last, dx, 0.0f, true, true);
}

// Moves the characters first to last, both included. A range that ends before it starts moves
// nothing, so callers may pass the index before a line's start.
void TextMeshGenerator::Offset(int32_t first, int32_t last, float dx, float dy, bool vertices, bool cursors)
{
    first = std::max(first, 0);
    if (vertices)
    {
        // Only vertices already written move (a dropped quad is not).
        const int32_t lastVertexChar = std::min(last, m_VertexCursor / 4 - 1);
        for (int32_t c = first; c <= lastVertexChar; ++c)
        {
            UIVertex* v = m_Vertices.data() + c * 4;
            for (int k = 0; k < 4; ++k)
            {
                v[k].position.x += dx;
                v[k].position.y += dy;
            }
        }
    }
    if (cursors)
    {
        // Cursors exist for one index more than the characters, so they have their own limit.
        const int32_t lastCursor = std::min(last, m_MaxChars);
        for (int32_t c = first; c <= lastCursor; ++c)
        {
            m_CursorPositions[c].x += dx;
            m_CursorPositions[c].y += dy;
        }
    }
}

// How far a line must go down so that its tallest text still starts below the line's top. For font
// size 16, spacing 18 and ascent 14, a height of 36 means size 32 and a shift of 14; a height of
// 18 gives 0.
float TextMeshGenerator::GetLineBaselineOffset(float h) const
{
    if (!m_Font.IsDynamic())
        return h - m_DefaultLineHeight;
    const int32_t fontSize = m_Font.GetFontSize();
    const float fontLineSpacing = m_Font.GetLineSpacing();
    // Both values are divisors below, so a font that lacks either gets no shift.
    if (fontSize == 0 || fontLineSpacing == 0.0f)
        return 0.0f;
    const float r = m_Settings.lineSpacing != 0.0f ? h / m_Settings.lineSpacing : 0.0f;
    const float s = static_cast<float>(fontSize) * r / fontLineSpacing;
    return Snap(m_Font.GetAscent() * (s / static_cast<float>(fontSize) - 1.0f));
}

// The height is where the pen stopped, and x follows the alignment: a width of 100 starts at 0,
// -50 or -100 for alignment 0, 1 or 2.
Rectf TextMeshGenerator::GetRect() const
{
    Rectf r(0.0f, 0.0f, Snap(m_MaxLineWidth), m_Pen.y);
    switch (m_Settings.alignment)
    {
        case 0:
            break;
        case 1:
            r.x = -Snap(m_MaxLineWidth / 2.0f);
            break;
        case 2:
            r.x = -r.width;
            break;
        default:
            // Any other alignment reports no width, though the height is still valid.
            r.width = 0.0f;
            break;
    }
    return r;
}
} // namespace TextRenderingPrivate
