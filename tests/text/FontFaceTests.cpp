// Faces and glyphs over FreeType: the font's own file, the installed fonts
// through the font source (names with traits, families not installed, a
// system that substitutes another family), synthetic styles, rendering
// modes, the installed-name list, and FreeType's memory on the engine
// allocator.
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/text/internal/FontEngine.h"
#include "tests/text/FontTestSupport.h"

#include <atomic>

using namespace text_test;
using velto::test::ScopedLogCapture;

namespace
{
std::atomic<int> gFontLabelAllocations{0};
std::atomic<int> gFontLabelFrees{0};
void CountAllocate(void* block, size_t, MemoryLabel label, int32_t, int32_t, const char*, int)
{
    if (block != nullptr && label == kMemFont)
        ++gFontLabelAllocations;
}
void CountReallocate(void*, void*, size_t, int32_t, MemoryLabel label, int32_t, const char*, int)
{
    if (label == kMemFont)
        ++gFontLabelAllocations;
}
void CountFree(void* block, MemoryLabel label)
{
    if (block != nullptr && label == kMemFont)
        ++gFontLabelFrees;
}
constexpr AllocationObserver kFontObserver = {&CountAllocate, nullptr, &CountReallocate, &CountFree, nullptr};

int InkOf(const RenderedGlyph& g)
{
    int ink = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            ink += g.bitmap[y * g.pitch + x] != 0;
    return ink;
}
} // namespace

class FontFaceTest : public FontTest
{
};

TEST_F(FontFaceTest, FontFileGivesItsFamilyMetricsAndGlyphs)
{
    ASSERT_TRUE(IsFreeTypeInitialized());
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 32);
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames()[0], "DejaVu Sans");
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", 0}), 1u);
    // DejaVu Sans: ascender 1901 and height 2384 of 2048 units per em.
    EXPECT_NEAR(font->GetAscent(), 1901.0f * 32 / 2048, 0.01f);
    EXPECT_NEAR(font->GetLineSpacing(), 2384.0f * 32 / 2048, 0.01f);

    RenderedGlyph a;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, a));
    ASSERT_NE(a.bitmap, nullptr);
    EXPECT_GT(a.width, 10);
    EXPECT_GT(a.rows, 15);
    EXPECT_EQ(a.rect.width, float(a.width));
    EXPECT_EQ(a.rect.height, -float(a.rows));
    EXPECT_GT(a.advance, 15.0f);
    EXPECT_GT(InkOf(a), 50);

    RenderedGlyph space;
    ASSERT_TRUE(font->RenderGlyph(' ', 0, 0, space));
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_GT(space.advance, 5.0f);

    RenderedGlyph missing;
    EXPECT_FALSE(font->RenderGlyph(0xE000, 0, 0, missing)) << "no face has a private-use glyph";
}

TEST_F(FontFaceTest, BoldFileAnswersTheNormalStyleToo)
{
    Font* font = MakeDynamicFont("DejaVuSans-Bold.ttf", 20);
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", kStyleBold}), 1u);
    ASSERT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", 0}), 1u);
    EXPECT_NE(font->GetFaceCache()[(FontKey{"DejaVu Sans", 0})], nullptr);
    // The face is bold already: asking for bold adds no widening.
    RenderedGlyph normal, bold;
    ASSERT_TRUE(font->RenderGlyph('H', 0, 0, normal));
    ASSERT_TRUE(font->RenderGlyph('H', 0, kStyleBold, bold));
    EXPECT_EQ(normal.width, bold.width);
    EXPECT_EQ(normal.advance, bold.advance);
}

TEST_F(FontFaceTest, SyntheticBoldWidensAndItalicShears)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 40);
    RenderedGlyph normal, bold, italic;
    ASSERT_TRUE(font->RenderGlyph('H', 0, 0, normal));
    ASSERT_TRUE(font->RenderGlyph('H', 0, kStyleBold, bold));
    ASSERT_TRUE(font->RenderGlyph('H', 0, kStyleItalic, italic));
    EXPECT_GT(bold.width, normal.width + 2);
    EXPECT_GT(bold.advance, normal.advance);
    EXPECT_GT(italic.width, normal.width) << "sheared by a quarter of the height";
    EXPECT_EQ(italic.rows, normal.rows);
}

TEST_F(FontFaceTest, RenderingModesAndTheMonochromeConversion)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 24);
    font->SetFontRenderingMode(kFontRenderingHintedMono);
    RenderedGlyph mono;
    ASSERT_TRUE(font->RenderGlyph('W', 0, 0, mono));
    int set = 0;
    for (int y = 0; y < mono.rows; ++y)
        for (int x = 0; x < mono.width; ++x)
        {
            const uint8_t v = mono.bitmap[y * mono.pitch + x];
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
            set += v == 255;
        }
    EXPECT_GT(set, 20);

    font->SetFontRenderingMode(kFontRenderingSmooth);
    RenderedGlyph smooth;
    ASSERT_TRUE(font->RenderGlyph('W', 0, 0, smooth));
    bool grey = false;
    for (int i = 0; i < smooth.rows * smooth.pitch; ++i)
        grey |= smooth.bitmap[i] != 0 && smooth.bitmap[i] != 255;
    EXPECT_TRUE(grey);

    font->SetFontRenderingMode(7);
    ScopedLogCapture log;
    RenderedGlyph unknown;
    EXPECT_TRUE(font->RenderGlyph('W', 0, 0, unknown));
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
    EXPECT_EQ(unknown.width, smooth.width) << "rendered without hinting";
}

TEST_F(FontFaceTest, InstalledFacesAreFoundByNameTraitsAndOnlyAskedOnce)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    font->SetFontData(nullptr, 0);
    // A system that answers only for installed families (a substitute
    // would answer the full name first).
    FakeSystemFonts::substitute = false;
    font->SetFontNames({"DejaVu Sans Bold Italic"});
    FontFace face = font->FindFaceForCharacter(0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", kStyleBold | kStyleItalic}), 1u)
        << "the name without its traits, the traits as style";

    // A family that is not installed: asked once, then its empty place is kept.
    font->SetFontNames({"No Such Family"});
    RenderedGlyph glyph;
    EXPECT_TRUE(font->RenderGlyph('A', 0, 0, glyph)) << "the fallback families have it";
    const int calls = FakeSystemFonts::findCalls;
    EXPECT_TRUE(font->RenderGlyph('B', 0, 0, glyph));
    EXPECT_EQ(FakeSystemFonts::findCalls, calls);
}

TEST_F(FontFaceTest, AnotherFamilyChosenBySystemServesOnlyOnceItIsKnown)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    font->SetFontData(nullptr, 0);
    ResetSystemFontState();
    // Nothing scanned yet: the system's substitute is not taken.
    font->SetFontNames({"Helvetica Neue"});
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"Helvetica Neue", 0}), 0u);
    font->FindFaceForCharacter(0, 'A');
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"Helvetica Neue", 0}), 0u);
    // The fallback families found DejaVu Sans by its own name, although the
    // system had offered it for another family before.
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", 0}), 1u);
    EXPECT_NE(font->GetFaceCache()[(FontKey{"DejaVu Sans", 0})], nullptr);
    // Once the substitute family was scanned, a new family resolves to it.
    font->SetFontNames({"Futura"});
    FontFace substitute = font->FindFaceForCharacter(0, 'A');
    ASSERT_NE(substitute, nullptr);
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"Futura", 0}), 1u);
}

TEST_F(FontFaceTest, InstalledNamesListEveryStyle)
{
    const std::vector<std::string> names = GetOSInstalledFontNames();
    EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Italic",
                                               "DejaVu Sans Bold Italic", "DejaVu Serif"}));
}

TEST_F(FontFaceTest, FreeTypeMemoryGoesThroughTheEngineAllocator)
{
    gFontLabelAllocations = 0;
    gFontLabelFrees = 0;
    SetAllocationObserver(&kFontObserver);
    {
        Font* font = MakeDynamicFont("DejaVuSerif.ttf", 16);
        RenderedGlyph g;
        EXPECT_TRUE(font->RenderGlyph('Q', 0, 0, g));
        DestroySingleObject(font);
        made.pop_back();
    }
    SetAllocationObserver(nullptr);
    EXPECT_GT(gFontLabelAllocations.load(), 10);
    EXPECT_GT(gFontLabelFrees.load(), 10);
}

TEST_F(FontFaceTest, TheFuzzSeedFontsOpenAndRender)
{
    struct Seed
    {
        const char* file;
        const char* style;
        unsigned int character;
    };
    const Seed seeds[] = {{"regular_size16_smooth", "Velto Seed", 0x141}, {"bold_size20_hinted", "Velto Seed", 0x2014}};
    for (const Seed& s : seeds)
    {
        const std::vector<char> bytes = ReadFile(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/font_face/" + s.file);
        ASSERT_GT(bytes.size(), 100u) << s.file;
        Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
        font->SetFontData(bytes.data() + 1, bytes.size() - 1);
        font->SetFontNames({});
        font->LoadDynamicFont();
        ASSERT_FALSE(font->GetFontNames().empty());
        EXPECT_EQ(font->GetFontNames()[0], s.style) << s.file;
        RenderedGlyph glyph;
        ASSERT_TRUE(font->RenderGlyph(s.character, 0, 0, glyph)) << s.file;
        EXPECT_NE(glyph.bitmap, nullptr);
    }
}
