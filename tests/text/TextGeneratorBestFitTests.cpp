// UI text generation: placement by anchor and pivot, bounds, and the
// best-fit bisection, on the fixed-metrics font (a line of size s is
// round(1.2 s) high).
#include "Runtime/text/TextGenerator.h"
#include "tests/text/TextLayoutTestFont.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace TextRenderingPrivate;
using velto::test::AsciiText;
using velto::test::Chars;
using velto::test::FixedTextFont;

namespace
{
struct Populated
{
    FixedTextFont font;
    TextGenerator gen;
    void Run(const std::u16string& text, const TextGeneratorSettings& s)
    {
        font.textRequestSizes.clear();
        gen.Populate(Chars(text), static_cast<int32_t>(text.size()), &font, s);
    }
};

TextGeneratorSettings BestFit(int32_t size, int32_t minSize, int32_t maxSize, float height)
{
    TextGeneratorSettings s;
    s.fontSize = size;
    s.bestFit = true;
    s.minSize = minSize;
    s.maxSize = maxSize;
    s.extents = Vector2f(1000.0f, height);
    return s;
}
} // namespace

TEST(TextGeneratorBestFit, BisectsToTheLargestSizeThatFits)
{
    struct Case
    {
        const char* name;
        TextGeneratorSettings settings;
        std::vector<int32_t> passes;
        int32_t used;
    } cases[] = {
        // Line of 23 is 28 high, of 24 is 29: the limit 28 fits up to 23.
        {"fits up to 23", BestFit(60, 10, 40, 28.0f), {40, 25, 18, 22, 24, 23, 23}, 23},
        {"the start size fits", BestFit(60, 10, 40, 1000.0f), {40, 40}, 40},
        {"no size fits: the start size", BestFit(60, 10, 40, 1.0f), {40, 25, 18, 14, 12, 11, 40}, 40},
        {"without best fit one pass",
         []
         {
             TextGeneratorSettings s = BestFit(60, 10, 40, 1.0f);
             s.bestFit = false;
             return s;
         }(),
         {60},
         60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Populated p;
        p.Run(AsciiText("abc"), c.settings);
        EXPECT_EQ(p.font.textRequestSizes, c.passes);
        EXPECT_EQ(p.gen.GetLayoutPassCount(), static_cast<int32_t>(c.passes.size()));
        EXPECT_EQ(p.gen.GetFontSizeUsedForBestFit(), c.used);
        EXPECT_TRUE(p.gen.IsValid());
    }
}

TEST(TextGeneratorBestFit, LayoutsPerFitStayNearTheLogarithmOfTheRange)
{
    // Every limit between one line of size 1 and one of size 300.
    int32_t worst = 0;
    for (float height = 1.0f; height <= 361.0f; height += 1.0f)
    {
        Populated p;
        p.Run(AsciiText("fit"), BestFit(300, 1, 300, height));
        worst = std::max(worst, p.gen.GetLayoutPassCount());
        // The size found fits and the next does not.
        const int32_t used = p.gen.GetFontSizeUsedForBestFit();
        if (used < 300 && used > 1)
        {
            EXPECT_LE(std::floor(used * 1.2f + 0.5f), height + 0.0001f) << height;
            EXPECT_GT(std::floor((used + 1) * 1.2f + 0.5f), height + 0.0001f) << height;
        }
    }
    // log2(299) + 1 trials at most, plus the final pass.
    EXPECT_LE(worst, 11);
}

TEST(TextGeneratorBestFit, AnchorAndPivotPlaceTheBlockWithYUp)
{
    Populated p;
    TextGeneratorSettings s;
    s.extents = Vector2f(100.0f, 50.0f);
    s.anchor = 4;
    s.pivot = Vector2f(0.5f, 0.5f);
    p.Run(AsciiText("ab"), s); // 10 wide, 12 high
    ASSERT_TRUE(p.gen.IsValid());
    const dynamic_array<UICharInfo>& chars = p.gen.GetCharacters();
    ASSERT_EQ(chars.size(), 3u);
    // The extents carry 0.0001 of slack.
    EXPECT_NEAR(chars[0].cursorPos.x, -5.0f, 1e-3);
    EXPECT_NEAR(chars[2].cursorPos.x, 5.0f, 1e-3);
    EXPECT_NEAR(chars[0].cursorPos.y, 6.0f, 1e-3) << "the top of the centred line, y up";
    EXPECT_FLOAT_EQ(chars[0].charWidth, 5.0f);
    // The glyph a: 10 high below the line top.
    EXPECT_NEAR(p.gen.GetVertices()[0].position.y, 6.0f, 1e-3);
    EXPECT_NEAR(p.gen.GetVertices()[2].position.y, -4.0f, 1e-3);
    EXPECT_FLOAT_EQ(p.gen.GetRectExtents().width, 100.0001f);

    // Upper left with pivot (0, 1): the pen origin is the rectangle's corner.
    s.anchor = 0;
    s.pivot = Vector2f(0.0f, 1.0f);
    p.Run(AsciiText("ab"), s);
    EXPECT_FLOAT_EQ(p.gen.GetCharacters()[0].cursorPos.x, 0.0f);
    EXPECT_FLOAT_EQ(p.gen.GetCharacters()[0].cursorPos.y, 0.0f);
}

TEST(TextGeneratorBestFit, OverflowBoundsAndShortRectangles)
{
    Populated p;
    TextGeneratorSettings s;
    s.extents = Vector2f(12.0f, 5.0f);
    s.verticalOverflow = 1;
    s.updateBounds = true;
    p.Run(AsciiText("ab cd"), s); // wraps into two lines of 12
    EXPECT_FLOAT_EQ(p.gen.GetRectExtents().height, 24.0f);
    EXPECT_EQ(p.gen.GetLines().size(), 2u);
    EXPECT_EQ(p.gen.GetLines()[1].startCharIdx, 3);
    EXPECT_EQ(p.gen.GetLines()[1].height, 12);

    // Lower than one line: anchor 7 places as anchor 1 does.
    TextGeneratorSettings low;
    low.extents = Vector2f(100.0f, 5.0f);
    low.generateOutOfBounds = true;
    low.anchor = 7;
    p.Run(AsciiText("ab"), low);
    const float lowerY = p.gen.GetCharacters()[0].cursorPos.y;
    low.anchor = 1;
    p.Run(AsciiText("ab"), low);
    EXPECT_FLOAT_EQ(lowerY, p.gen.GetCharacters()[0].cursorPos.y);
}

TEST(TextGeneratorBestFit, EmptyTextAndNoFont)
{
    Populated p;
    TextGeneratorSettings s;
    s.extents = Vector2f(100.0f, 100.0f);
    p.Run(u"", s);
    ASSERT_TRUE(p.gen.IsValid());
    EXPECT_EQ(p.gen.GetCharacters().size(), 1u);
    EXPECT_EQ(p.gen.GetLines().size(), 1u);
    EXPECT_EQ(p.gen.GetVertexCount(), 4);
    const dynamic_array<UIVertex>& v = p.gen.GetVertices();
    EXPECT_FLOAT_EQ(v[0].position.x, v[2].position.x);
    EXPECT_FLOAT_EQ(v[0].position.y, v[2].position.y);

    // No font: invalid, the previous arrays kept, counts read 0.
    p.gen.Populate(nullptr, 0, nullptr, s);
    EXPECT_FALSE(p.gen.IsValid());
    EXPECT_EQ(p.gen.GetVertexCount(), 0);
    EXPECT_EQ(p.gen.GetCharacters().size(), 1u);

    // Vertices grown for a new text get the default vertex.
    p.gen.ResetVertices(3);
    EXPECT_EQ(p.gen.GetVertices().size(), 16u);
    EXPECT_FLOAT_EQ(p.gen.GetVertices()[15].normal.z, -1.0f);
}
