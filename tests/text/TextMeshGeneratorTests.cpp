// The text mesh generator on a font of fixed metrics (TextLayoutTestFont.h):
// lines, wrapping, alignment, tabs, kerning, limits and markup.
#include "Runtime/text/TextMeshGenerator.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/text/TextLayoutTestFont.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace TextRenderingPrivate;
using velto::test::AsciiText;
using velto::test::Chars;
using velto::test::FixedTextFont;

namespace
{
const float kNoLimit = std::numeric_limits<float>::max();

struct Layout
{
    std::u16string text;
    FixedTextFont font;
    dynamic_array<UIVertex> vertices;
    std::unique_ptr<TextMeshGenerator> gen;
    bool prepared = false;
    bool generated = false;

    Layout(std::u16string t, TextMeshGeneratorSettings s, bool run = true) : text(std::move(t))
    {
        vertices.resize_initialized(text.size() * 4 + 4, UIVertex::Default());
        if (s.height == 0.0f)
            s.height = kNoLimit;
        gen.reset(new TextMeshGenerator(Chars(text), static_cast<int32_t>(text.size()), font, s, vertices));
        if (run)
            Run();
    }
    void Run()
    {
        prepared = gen->Prepare();
        generated = gen->Generate();
    }
    float Left(int c) const { return vertices[c * 4].position.x; }
    float Top(int c) const { return vertices[c * 4].position.y; }
    std::vector<int32_t> LineStarts() const
    {
        return std::vector<int32_t>(gen->GetLineStarts().begin(), gen->GetLineStarts().end());
    }
    // Every triangle index names a vertex the generator wrote.
    void ExpectIndicesInsideWrittenVertices() const
    {
        for (int32_t m = 0; m < kTextMaxMaterials; ++m)
            for (uint16_t i : gen->GetIndices(m))
                EXPECT_LT(static_cast<int32_t>(i), gen->GetVertexCount()) << "material " << m;
    }
};

TextMeshGeneratorSettings Wrapped(float width, int32_t alignment = 0)
{
    TextMeshGeneratorSettings s;
    s.width = width;
    s.alignment = alignment;
    return s;
}
} // namespace

TEST(TextMeshGenerator, EmptyTextIsOneDegenerateQuadAndOneLine)
{
    Layout l(u"", TextMeshGeneratorSettings());
    EXPECT_TRUE(l.generated);
    EXPECT_EQ(l.gen->GetVertexCount(), 4);
    EXPECT_EQ(l.LineStarts(), std::vector<int32_t>({0}));
    EXPECT_FLOAT_EQ(l.gen->GetLineHeights()[0], 12.0f);
    EXPECT_FLOAT_EQ(l.gen->GetRect().width, 0.0f);
    EXPECT_FLOAT_EQ(l.gen->GetRect().height, 12.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(l.vertices[k].position.x, 0.0f);
    EXPECT_TRUE(l.gen->GetIndices(0).empty());
}

TEST(TextMeshGenerator, GlyphQuadsFollowThePenAndLineFeedsStartLines)
{
    Layout l(AsciiText("ab\ncF"), TextMeshGeneratorSettings());
    EXPECT_EQ(l.LineStarts(), std::vector<int32_t>({0, 3}));
    EXPECT_EQ(l.gen->GetVertexCount(), 6 * 4);
    // b: pen 5, glyph 4 wide and 10 high below the line top.
    EXPECT_FLOAT_EQ(l.vertices[4].position.x, 5.0f);
    EXPECT_FLOAT_EQ(l.vertices[5].position.x, 9.0f);
    EXPECT_FLOAT_EQ(l.vertices[4].position.y, 0.0f);
    EXPECT_FLOAT_EQ(l.vertices[6].position.y, 10.0f);
    // The line feed owns a degenerate quad at the pen.
    for (int k = 8; k < 12; ++k)
        EXPECT_FLOAT_EQ(l.vertices[k].position.x, 10.0f);
    // The second line is one line height lower; a flipped glyph swaps uv 0 and 2.
    EXPECT_FLOAT_EQ(l.Top(3), 12.0f);
    EXPECT_FLOAT_EQ(l.vertices[12].uv0.y, 0.0f);
    EXPECT_FLOAT_EQ(l.vertices[14].uv0.y, 1.0f);
    EXPECT_FLOAT_EQ(l.vertices[16].uv0.y, 1.0f);
    EXPECT_FLOAT_EQ(l.vertices[18].uv0.y, 0.0f);
    // Triangles: b+1, b+2, b, b+2, b+3, b per glyph, in material 0.
    const dynamic_array<uint16_t>& idx = l.gen->GetIndices(0);
    ASSERT_EQ(idx.size(), 4u * 6u);
    EXPECT_EQ(idx[6], 5);
    EXPECT_EQ(idx[7], 6);
    EXPECT_EQ(idx[8], 4);
    EXPECT_EQ(idx[11], 4);
    const Rectf r = l.gen->GetRect();
    EXPECT_FLOAT_EQ(r.width, 10.0f);
    EXPECT_FLOAT_EQ(r.height, 24.0f);
}

TEST(TextMeshGenerator, WrappingBreaksAtSpacesOrBeforeTheCharacterThatPassesTheWidth)
{
    struct Case
    {
        const char* text;
        float width;
        std::vector<int32_t> lineStarts;
        float maxLineWidth;
    } cases[] = {
        {"ab cd", 12.0f, {0, 3}, 13.0f},    // the first line keeps its trailing space in the widest width
        {"abcd", 12.0f, {0, 2}, 10.0f},     // one word breaks before c, which passes 12
        {"W", 12.0f, {0, 0}, 20.0f},        // a first character wider than the width: an empty first line
        {"ab cd", 0.0f, {0}, 23.0f},        // no wrap width, no wrapping
        {"ab    cd", 12.0f, {0, 6}, 22.0f}, // spaces never wrap
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Layout l(AsciiText(c.text), Wrapped(c.width));
        EXPECT_TRUE(l.generated);
        EXPECT_EQ(l.LineStarts(), c.lineStarts);
        EXPECT_FLOAT_EQ(l.gen->GetRect().width, c.maxLineWidth);
    }

    // The wrapped word moves to the start of the next line.
    Layout l(AsciiText("ab cd"), Wrapped(12.0f));
    EXPECT_FLOAT_EQ(l.Left(3), 0.0f);
    EXPECT_FLOAT_EQ(l.Top(3), 12.0f);
    EXPECT_FLOAT_EQ(l.gen->GetCursorPositions()[3].x, 0.0f);
    EXPECT_FLOAT_EQ(l.gen->GetCursorPositions()[3].y, 12.0f);
}

TEST(TextMeshGenerator, AlignmentMovesEachLineByItsOwnWidth)
{
    // Centre: a line of width 10 spans -5 .. 5.
    Layout centre(AsciiText("ab"), Wrapped(0.0f, 1));
    EXPECT_FLOAT_EQ(centre.Left(0), -5.0f);
    EXPECT_FLOAT_EQ(centre.gen->GetCursorPositions()[0].x, -5.0f);
    EXPECT_FLOAT_EQ(centre.gen->GetCursorPositions()[2].x, 5.0f);
    EXPECT_FLOAT_EQ(centre.gen->GetRect().x, -5.0f);

    // Right: the wrapped line's trailing space does not count.
    Layout right(AsciiText("ab cd"), Wrapped(12.0f, 2));
    EXPECT_FLOAT_EQ(right.Left(0), -10.0f);
    EXPECT_FLOAT_EQ(right.Left(3), -10.0f);
    EXPECT_FLOAT_EQ(right.gen->GetRect().x, -13.0f);
}

TEST(TextMeshGenerator, TabsStopAtMultiplesOfTheTabWidth)
{
    // Tab width: 4 spaces of 3.
    Layout l(AsciiText("a\tb\t\tc"), TextMeshGeneratorSettings());
    EXPECT_EQ(l.gen->GetTabWidth(), 12);
    EXPECT_FLOAT_EQ(l.Left(2), 12.0f);
    // From 17 the next stop is 24; from 24, exactly a stop, one full width on.
    EXPECT_FLOAT_EQ(l.Left(5), 36.0f);

    // A tab past the wrap width ends the line.
    Layout wrapped(AsciiText("abc\td"), Wrapped(20.0f));
    EXPECT_EQ(wrapped.LineStarts(), std::vector<int32_t>({0, 4}));
    EXPECT_FLOAT_EQ(wrapped.Left(4), 0.0f);
    EXPECT_FLOAT_EQ(wrapped.Top(4), 12.0f);
}

TEST(TextMeshGenerator, TabWidthZeroLeavesThePenWhereItIs)
{
    for (int32_t tabSize : {0, -3})
    {
        SCOPED_TRACE(tabSize);
        TextMeshGeneratorSettings s;
        s.tabSize = tabSize;
        Layout l(AsciiText("a\tb\t"), s);
        EXPECT_EQ(l.gen->GetTabWidth(), 0);
        EXPECT_TRUE(std::isfinite(l.Left(2)));
        EXPECT_FLOAT_EQ(l.Left(2), 5.0f);
        for (int32_t k = 0; k < l.gen->GetVertexCount(); ++k)
            EXPECT_TRUE(std::isfinite(l.vertices[k].position.x)) << "vertex " << k;
    }
}

TEST(TextMeshGenerator, KerningUsesTheLastVisibleCharacterAndFullCodes)
{
    {
        Layout l(AsciiText("a b"), TextMeshGeneratorSettings(), false);
        l.font.kerning = {{'a', 'b', -2.0f}};
        l.Run();
        EXPECT_FLOAT_EQ(l.Left(2), 6.0f) << "the pair is formed across the space";
    }
    {
        // U+0141 and A share their low byte; only the exact pair applies.
        Layout l(u"\u0141VAV\u0241V", TextMeshGeneratorSettings(), false);
        l.font.kerning = {{0x141, 'V', -3.0f}, {'A', 'V', -1.0f}};
        l.Run();
        EXPECT_FLOAT_EQ(l.Left(1), 2.0f);
        EXPECT_FLOAT_EQ(l.Left(3), 12.0f - 1.0f);
        EXPECT_FLOAT_EQ(l.Left(5), 21.0f) << "U+0241 V has no pair";
    }
    {
        // Scaled with the requested size.
        TextMeshGeneratorSettings s;
        s.size = 20;
        Layout l(AsciiText("AV"), s, false);
        l.font.kerning = {{'A', 'V', -1.0f}};
        l.Run();
        EXPECT_FLOAT_EQ(l.Left(1), 10.0f - 2.0f);
    }
}

TEST(TextMeshGenerator, HeightLimitStopsTheLayoutAndDropsTheCharacterWithItsTriangles)
{
    TextMeshGeneratorSettings s = Wrapped(12.0f);
    s.height = 12.0f;
    Layout l(AsciiText("ab cd ef"), s);
    EXPECT_TRUE(l.prepared);
    EXPECT_FALSE(l.generated);
    EXPECT_FALSE(l.gen->Fits());
    EXPECT_EQ(l.gen->GetVertexCount(), 3 * 4) << "c's quad is dropped";
    EXPECT_EQ(l.gen->GetIndices(0).size(), 2u * 6u) << "and its six indices with it";
    l.ExpectIndicesInsideWrittenVertices();
    EXPECT_EQ(l.LineStarts(), std::vector<int32_t>({0}));

    // A height below one line: Prepare says so at once.
    s.height = 11.0f;
    Layout low(AsciiText("ab"), s, false);
    EXPECT_FALSE(low.gen->Prepare());

    // With vertical overflow allowed the layout goes on but does not fit.
    s.height = 12.0f;
    s.allowVerticalOverflow = true;
    Layout over(AsciiText("ab cd ef"), s);
    EXPECT_FALSE(over.generated);
    EXPECT_EQ(over.LineStarts(), std::vector<int32_t>({0, 3, 6}));
    EXPECT_EQ(over.gen->GetVertexCount(), 9 * 4);
    over.ExpectIndicesInsideWrittenVertices();
}

TEST(TextMeshGenerator, MarkupCharactersOwnDegenerateQuadsAndRecordsApply)
{
    TextMeshGeneratorSettings s;
    s.richText = true;
    s.color = Color32(1, 2, 3, 255);
    Layout l(AsciiText("a<color=#ff0000>b</color><size=20>c</size><material=2>d</material>"), s);
    EXPECT_TRUE(l.generated);
    // b: after the 16 characters of its tag, at pen 5, red.
    const int b = 16;
    EXPECT_FLOAT_EQ(l.Left(b), 5.0f);
    EXPECT_EQ(l.vertices[b * 4].color.r, 255);
    EXPECT_EQ(l.vertices[0].color.r, 1);
    for (int k = 4; k < 8; ++k)
        EXPECT_FLOAT_EQ(l.vertices[k].position.x, 5.0f) << "the tag's '<' is degenerate";
    // c at size 20: 8 wide, 20 high; its line is 24 high.
    const int c = b + 1 + 8 + 9;
    EXPECT_FLOAT_EQ(l.vertices[c * 4 + 1].position.x - l.Left(c), 8.0f);
    EXPECT_FLOAT_EQ(l.gen->GetLineHeights()[0], 24.0f);
    // d in material 2.
    EXPECT_EQ(l.gen->GetMaterialCount(), 3);
    ASSERT_EQ(l.gen->GetIndices(2).size(), 6u);
    const int d = c + 1 + 7 + 12;
    EXPECT_EQ(l.gen->GetIndices(2)[2], d * 4);
    // Unbalanced markup is plain text.
    Layout plain(AsciiText("<b>x"), s);
    EXPECT_EQ(plain.gen->GetIndices(0).size(), 4u * 6u);
}

TEST(TextMeshGenerator, InlineQuadTakesTheAscentAndTheImageAspect)
{
    TextMeshGeneratorSettings s;
    s.richText = true;
    Layout l(AsciiText("a<quad width=0.5 height=0.25 material=1>b"), s);
    const int q = 39; // the tag (1 .. 39): its last character holds the quad
    EXPECT_FLOAT_EQ(l.vertices[q * 4].position.x, 5.0f);
    EXPECT_FLOAT_EQ(l.vertices[q * 4 + 1].position.x, 25.0f); // h 10 x 0.5 / 0.25
    EXPECT_FLOAT_EQ(l.vertices[q * 4].position.y, 0.0f);
    EXPECT_FLOAT_EQ(l.vertices[q * 4 + 2].position.y, 10.0f);
    EXPECT_FLOAT_EQ(l.vertices[q * 4 + 1].uv0.x, 0.5f);
    ASSERT_EQ(l.gen->GetIndices(1).size(), 6u);
    EXPECT_EQ(l.gen->GetIndices(1)[2], q * 4);
    EXPECT_FLOAT_EQ(l.Left(q + 1), 25.0f);
    l.ExpectIndicesInsideWrittenVertices();
}

TEST(TextMeshGenerator, MaterialIndexOfEightOrMoreWarnsAndUsesMaterialZero)
{
    velto::test::ScopedLogCapture log;
    TextMeshGeneratorSettings s;
    s.richText = true;
    Layout l(AsciiText("<material=9>x</material><quad material=200>"), s);
    EXPECT_EQ(l.gen->GetMaterialCount(), 1);
    EXPECT_EQ(l.gen->GetIndices(0).size(), 12u);
    EXPECT_EQ(log.Count("Only 8 materials are allowed per TextMesh."), 3u);
}

TEST(TextMeshGenerator, TextsLongerThanSixteenBitIndicesAreCutOnce)
{
    velto::test::ScopedLogCapture log;
    std::u16string text(20000, u'a');
    Layout l(text, TextMeshGeneratorSettings());
    EXPECT_EQ(l.gen->GetMaxChars(), kTextMaxCharacters);
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    EXPECT_EQ(l.gen->GetVertexCount(), (kTextMaxCharacters + 1) * 4);
    l.ExpectIndicesInsideWrittenVertices();
    EXPECT_LE(l.gen->GetVertexCount(), 65536);
}

TEST(TextMeshGenerator, NonsenseSizesAndScalesLayOutWithoutNaNs)
{
    struct Case
    {
        int32_t size;
        float scale;
        float lineSpacing;
    } cases[] = {
        {-20, 1.0f, 1.0f}, {10, std::nanf(""), 1.0f}, {10, -3.0f, 1.0f}, {10, 1e30f, 1.0f}, {10, 1.0f, std::nanf("")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        TextMeshGeneratorSettings s = Wrapped(30.0f);
        s.size = c.size;
        s.scale = c.scale;
        s.lineSpacing = c.lineSpacing;
        s.richText = true;
        s.pixelCorrect = true;
        Layout l(AsciiText("ab <size=-5>cd</size> <size=99999999>e</size>\tf\ng"), s);
        EXPECT_GE(l.gen->GetBaseSize(), 0);
        l.ExpectIndicesInsideWrittenVertices();
    }
}

TEST(TextMeshGenerator, AWorkspaceIsRefilledByEachLayoutAndKeepsItsStorage)
{
    // A workspace carries the arrays from one layout to the next: the second
    // layout of the same text gives the same results in the same storage (no
    // allocation), and a shorter text leaves nothing of the longer one.
    const std::u16string longText = u"one <b>two</b> three\nfour <size=20>five</size> six";
    const std::u16string shortText = u"ab";
    FixedTextFont font;
    TextMeshGeneratorSettings s = Wrapped(60.0f);
    s.richText = true;
    s.height = kNoLimit;
    TextMeshGeneratorWorkspace workspace;
    dynamic_array<UIVertex> vertices;
    vertices.resize_initialized(longText.size() * 4 + 4, UIVertex::Default());

    Layout fresh(longText, s);
    const uint16_t* indexStorage = nullptr;
    const Vector2f* cursorStorage = nullptr;
    for (int round = 0; round < 2; ++round)
    {
        TextMeshGenerator gen(Chars(longText), static_cast<int32_t>(longText.size()), font, s, vertices, &workspace);
        ASSERT_TRUE(gen.Prepare());
        ASSERT_TRUE(gen.Generate());
        EXPECT_EQ(gen.GetVertexCount(), fresh.gen->GetVertexCount());
        ASSERT_EQ(gen.GetIndices(0).size(), fresh.gen->GetIndices(0).size());
        EXPECT_EQ(gen.GetLineStarts().size(), fresh.gen->GetLineStarts().size());
        EXPECT_EQ(gen.GetFormatChanges().size(), fresh.gen->GetFormatChanges().size());
        ASSERT_EQ(gen.GetCursorPositions().size(), fresh.gen->GetCursorPositions().size());
        for (size_t i = 0; i < gen.GetCursorPositions().size(); ++i)
            EXPECT_EQ(gen.GetCursorPositions()[i], fresh.gen->GetCursorPositions()[i]) << i;
        if (round == 1)
        {
            EXPECT_EQ(gen.GetIndices(0).data(), indexStorage);
            EXPECT_EQ(gen.GetCursorPositions().data(), cursorStorage);
        }
        indexStorage = gen.GetIndices(0).data();
        cursorStorage = gen.GetCursorPositions().data();
    }
    TextMeshGenerator gen(Chars(shortText), static_cast<int32_t>(shortText.size()), font, s, vertices, &workspace);
    ASSERT_TRUE(gen.Prepare());
    ASSERT_TRUE(gen.Generate());
    EXPECT_EQ(gen.GetIndices(0).size(), 12u);
    EXPECT_EQ(gen.GetIndices(1).size(), 0u);
    EXPECT_EQ(gen.GetLineStarts().size(), 1u);
    EXPECT_EQ(gen.GetFormatChanges().size(), 0u);
    EXPECT_EQ(gen.GetCursorPositions().size(), 3u);
    workspace.Release();
    EXPECT_EQ(workspace.cursorPositions.capacity(), 0u);
}
