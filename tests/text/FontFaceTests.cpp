// Faces and glyphs over FreeType: the font's own file, the installed fonts
// through the font source (names with traits, families not installed, a
// system that substitutes another family), synthetic styles, rendering
// modes, the installed-name list, and FreeType's memory on the engine
// allocator.
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/internal/FontEngine.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/text/FontTestSupport.h"

#include <atomic>
#include <cstring>

using namespace text_test;
using velto::test::ScopedLogCapture;

namespace
{
// Counts are limited to the kMemFont label, so allocations that other code makes while the
// observer is set do not disturb them.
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
// The second entry, for allocations with options, stays null, so a block taken that way would not
// be counted here.
constexpr AllocationObserver kFontObserver = {&CountAllocate, nullptr, &CountReallocate, &CountFree, nullptr};

// Counts non-zero bytes. Rows start pitch bytes apart and only width of them are glyph: with width
// 10 and pitch 12, row 2 starts at byte 24 and bytes 34 and 35 are not read. A glyph without a
// bitmap must not be passed unless its size is zero.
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
    // At size 32 this gives 37.25 pixels, and the ascent above 29.70; the tolerance of 0.01 leaves
    // no room for metrics rounded to whole pixels.
    EXPECT_NEAR(font->GetLineSpacing(), 2384.0f * 32 / 2048, 0.01f);

    RenderedGlyph a;
    ASSERT_TRUE(font->RenderGlyph('A', 0, 0, a));
    ASSERT_NE(a.bitmap, nullptr);
    EXPECT_GT(a.width, 10);
    EXPECT_GT(a.rows, 15);
    EXPECT_EQ(a.rect.width, float(a.width));
    // Rect heights run downwards from the top edge, so a glyph of 24 rows has height -24.
    EXPECT_EQ(a.rect.height, -float(a.rows));
    EXPECT_GT(a.advance, 15.0f);
    EXPECT_GT(InkOf(a), 50);

    RenderedGlyph space;
    ASSERT_TRUE(font->RenderGlyph(' ', 0, 0, space));
    // Success does not promise a bitmap: a space renders with a null one and still has an advance,
    // so users of RenderedGlyph must test the pointer before reading texels.
    EXPECT_EQ(space.bitmap, nullptr);
    EXPECT_GT(space.advance, 5.0f);

    RenderedGlyph missing;
    EXPECT_FALSE(font->RenderGlyph(0xE000, 0, 0, missing)) << "no face has a private-use glyph";
}

TEST_F(FontFaceTest, BoldFileAnswersTheNormalStyleToo)
{
    Font* font = MakeDynamicFont("DejaVuSans-Bold.ttf", 20);
    EXPECT_EQ(font->GetFaceCache().count(FontKey{"DejaVu Sans", kStyleBold}), 1u);
    // The entry must exist before it is read below, because operator[] would insert an empty one
    // for a missing key. Presence alone is not enough either, since the cache also keeps empty
    // entries for families that were not found. The extra parentheses in the next check stop the
    // comma in the key from splitting the macro's arguments.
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
    // The font data is the regular file, so the bold shape has to be made from its outline and
    // comes out more than 2 texels wider.
    EXPECT_GT(bold.width, normal.width + 2);
    EXPECT_GT(bold.advance, normal.advance);
    EXPECT_GT(italic.width, normal.width) << "sheared by a quarter of the height";
    // Shearing moves texels sideways only, so the row count stays; for a letter of 28 rows a
    // quarter of the height adds about 7 to the width.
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
            // Monochrome glyphs arrive as one byte per texel holding 0 or 255, the same layout as
            // the smooth ones, so code that reads the bitmap needs no separate case for them.
            ASSERT_TRUE(v == 0 || v == 255) << int(v);
            set += v == 255;
        }
    EXPECT_GT(set, 20);

    font->SetFontRenderingMode(kFontRenderingSmooth);
    RenderedGlyph smooth;
    ASSERT_TRUE(font->RenderGlyph('W', 0, 0, smooth));
    bool grey = false;
    // One value strictly between 0 and 255 is enough to prove that edges are smoothed.
    for (int i = 0; i < smooth.rows * smooth.pitch; ++i)
        grey |= smooth.bitmap[i] != 0 && smooth.bitmap[i] != 255;
    EXPECT_TRUE(grey);

    // 7 stands for a mode the renderer does not know: it must log the fact and still deliver a
    // glyph, not fail.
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
    // Without its own data the font has to find its faces by name, through the system font source
    // and the fallbacks.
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
    // The count is taken after the first miss. Another character then starts a new face search,
    // and an unchanged count shows that the remembered miss answers it.
    const int calls = FakeSystemFonts::findCalls;
    EXPECT_TRUE(font->RenderGlyph('B', 0, 0, glyph));
    EXPECT_EQ(FakeSystemFonts::findCalls, calls);
}

namespace
{
// A system that answers every family with the DejaVu Sans file but calls it
// by a family name the file does not hold.
SystemFontInfo FindMislabeled(const char* family, bool, bool)
{
    ++FakeSystemFonts::findCalls;
    SystemFontInfo info = FakeSystemFonts::Find("DejaVu Sans", false, false);
    info.family = std::strcmp(family, "Velto Mislabeled") == 0 ? family : "Velto Mislabeled";
    return info;
}
} // namespace

TEST_F(FontFaceTest, AnotherFamilyChosenBySystemTakesTheRequestedPlace)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    font->SetFontData(nullptr, 0);
    // Forgets what earlier tests scanned; otherwise a known file could answer and the number of
    // system calls below would depend on the order of the tests.
    ResetSystemFontState();
    // Nothing scanned yet: the substitute's file is scanned and its face
    // serves the requested family, asked of the system once.
    font->SetFontNames({"Helvetica Neue"});
    FakeSystemFonts::findCalls = 0;
    ASSERT_NE(font->FindFaceForCharacter(0, 'A'), nullptr);
    // Asserted before the lookup by operator[], which would otherwise add the missing key itself.
    ASSERT_EQ(font->GetFaceCache().count(FontKey{"Helvetica Neue", 0}), 1u);
    EXPECT_NE(font->GetFaceCache()[(FontKey{"Helvetica Neue", 0})], nullptr);
    EXPECT_EQ(FakeSystemFonts::findCalls, 1);
    font->SetFontNames({"Futura"});
    ASSERT_NE(font->FindFaceForCharacter(0, 'A'), nullptr) << "the scanned substitute serves the next family too";
    EXPECT_NE(font->GetFaceCache()[(FontKey{"Futura", 0})], nullptr);
    font->SetFontNames({"DejaVu Sans"});
    ASSERT_NE(font->FindFaceForCharacter(0, 'A'), nullptr);
    EXPECT_NE(font->GetFaceCache()[(FontKey{"DejaVu Sans", 0})], nullptr) << "the substitute by its own name";

    // A chosen family its file does not hold: neither name gets a place.
    static const SystemFontSource kMislabeled{&FindMislabeled, &FakeSystemFonts::Enumerate};
    // The slot keeps a pointer to the table, which is why it is static. The reset after it matters
    // as much: files already scanned from the former source would still be found.
    Service<const SystemFontSource>::Set(&kMislabeled);
    ResetSystemFontState();
    Font* other = MakeDynamicFont("DejaVuSans.ttf", 16);
    other->SetFontData(nullptr, 0);
    other->SetFontNames({"Optima"});
    other->FindFaceForCharacter(0, 'A');
    // The count must be 0, so not even an empty entry is kept in this case.
    EXPECT_EQ(other->GetFaceCache().count(FontKey{"Optima", 0}), 0u);
    const int calls = FakeSystemFonts::findCalls;
    other->SetFontNames({"Velto Mislabeled"});
    other->FindFaceForCharacter(0, 'A');
    EXPECT_EQ(other->GetFaceCache().count(FontKey{"Velto Mislabeled", 0}), 0u);
    EXPECT_EQ(FakeSystemFonts::findCalls, calls) << "the chosen family was marked missing with the requested one";
}

TEST_F(FontFaceTest, InstalledNamesListEveryStyle)
{
    const std::vector<std::string> names = GetOSInstalledFontNames();
    // Vectors compare element by element, so the order counts too. The regular style appears under
    // the bare family name, without a style word.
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
        // The font is destroyed while the observer is still set, so that the frees are seen as
        // well. It is the last entry in made, and pop_back removes it so that no pointer to a
        // destroyed object stays there.
        DestroySingleObject(font);
        made.pop_back();
    }
    SetAllocationObserver(nullptr);
    // The bounds are loose because the exact number depends on FreeType; they only need to exclude
    // an allocator that is not being used.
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
        // The size check that follows also guarantees that skipping one byte further down stays
        // inside the buffer.
        const std::vector<char> bytes = ReadFile(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/font_face/" + s.file);
        ASSERT_GT(bytes.size(), 100u) << s.file;
        Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
        // The font file starts at the seed's second byte, so pointer and size both move by one.
        font->SetFontData(bytes.data() + 1, bytes.size() - 1);
        // With the names emptied before the load, the name checked below can only have been put
        // there by loading the data.
        font->SetFontNames({});
        font->LoadDynamicFont();
        ASSERT_FALSE(font->GetFontNames().empty());
        EXPECT_EQ(font->GetFontNames()[0], s.style) << s.file;
        RenderedGlyph glyph;
        ASSERT_TRUE(font->RenderGlyph(s.character, 0, 0, glyph)) << s.file;
        EXPECT_NE(glyph.bitmap, nullptr);
    }
}

namespace
{
// Renumbers the family records of a TrueType file's name table, so that the
// face opens without a family name.
bool DropFamilyName(std::vector<char>& ttf)
{
    // TrueType numbers are big-endian: bytes 1 and 2 give 258. The uint8_t cast is needed where
    // char is signed, since a byte such as 0xFF would otherwise widen to -1 and spoil the upper
    // bits.
    auto u16 = [&](size_t at) { return (unsigned(uint8_t(ttf[at])) << 8) | uint8_t(ttf[at + 1]); };
    auto u32 = [&](size_t at) { return (u16(at) << 16) | u16(at + 2); };
    if (ttf.size() < 12)
        return false;
    const unsigned tables = u16(4);
    // The table directory follows a 12-byte header in entries of 16 bytes. The second condition
    // asks for the whole entry to be in the file: entry 1 spans bytes 28 to 43 and needs at least
    // 44.
    for (unsigned t = 0; t < tables && 12 + t * 16 + 16 <= ttf.size(); ++t)
    {
        const size_t entry = 12 + t * 16;
        if (std::memcmp(&ttf[entry], "name", 4) != 0)
            continue;
        // An entry holds its table's file offset at byte 8. In the name table the record count is
        // at byte 2 and records of 12 bytes start at byte 6, each with its name ID at byte 6, so
        // record 1 has its ID at byte 24 of the table.
        const size_t name = u32(entry + 8);
        const unsigned count = u16(name + 2);
        bool dropped = false;
        for (unsigned r = 0; r < count; ++r)
        {
            const size_t id = name + 6 + r * 12 + 6;
            // IDs 1, 4 and 16 are the family, the full name and the typographic family. Each
            // becomes 200, written as the bytes 0 and 200, so the strings stay in the file but are
            // no longer found under those IDs.
            if (u16(id) == 1 || u16(id) == 4 || u16(id) == 16)
            {
                ttf[id] = 0;
                ttf[id + 1] = 200;
                dropped = true;
            }
        }
        // False when no record was changed, so the caller's assertion catches a seed on which the
        // test would prove nothing.
        return dropped;
    }
    return false;
}
} // namespace

TEST_F(FontFaceTest, FontDataThatFailsKeepsTheFontUsable)
{
    std::vector<char> bytes = ReadFile(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/font_face/regular_size16_smooth");
    ASSERT_GT(bytes.size(), 100u);
    // The leading byte goes before the name table is edited, because the offsets in a TrueType
    // file count from the file's own start.
    bytes.erase(bytes.begin());
    ASSERT_TRUE(DropFamilyName(bytes));

    Font* nameless = MakeDynamicFont("DejaVuSans.ttf", 16);
    nameless->SetFontData(bytes.data(), bytes.size());
    nameless->SetFontNames({"Velto Seed"});
    nameless->LoadDynamicFont();
    ASSERT_EQ(nameless->GetFontNames().size(), 2u);
    // The spelling has to match the engine's string exactly. The placeholder goes in front and the
    // name set by the test is kept behind it, hence two names.
    EXPECT_EQ(nameless->GetFontNames()[0], "Unreadeable font name.");
    EXPECT_EQ(nameless->GetFontNames()[1], "Velto Seed");
    RenderedGlyph glyph;
    EXPECT_TRUE(nameless->RenderGlyph(0x141, 0, 0, glyph)) << "the nameless face still serves its glyphs";

    const char garbage[] = "this is not a font file at all, only some text";
    Font* broken = MakeDynamicFont("DejaVuSans.ttf", 16);
    broken->SetFontData(garbage, sizeof(garbage));
    broken->SetFontNames({"DejaVu Sans"});
    // Started right before the load, so the message found below comes from loading and not from
    // making the font.
    ScopedLogCapture log;
    broken->LoadDynamicFont();
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    // Data that cannot be opened adds no placeholder, in contrast to the nameless face above, so
    // the list keeps its single name.
    ASSERT_EQ(broken->GetFontNames().size(), 1u);
    EXPECT_GT(broken->GetAscent(), 0.0f) << "metrics come from the named installed face";
    EXPECT_TRUE(broken->RenderGlyph('A', 0, 0, glyph)) << "glyphs come from the font's names";
}

namespace
{
SystemFontInfo FindNothing(const char*, bool, bool)
{
    return SystemFontInfo();
}
std::vector<SystemFontInfo> EnumerateNothing()
{
    return {};
}
} // namespace

// No face from the font's data, its names, the fallback families or the
// built-in font: every glyph is packed empty and the text still lays out.
TEST_F(FontFaceTest, GlyphsWithNoFaceAnywhereArePackedEmpty)
{
    static const SystemFontSource kNothing{&FindNothing, &EnumerateNothing};
    Service<const SystemFontSource>::Set(&kNothing);
    ResetSystemFontState();
    // A precondition of the test: with a built-in font present there would be one more place to
    // take glyphs from.
    ASSERT_EQ(GetBuiltinResource(kClassFont, "Arial.ttf"), nullptr);

    // Made without the fixture's helper, so its material, texture and the font itself are entered
    // in made by hand.
    Font* font = Font::CreateDynamicFont({"No Such Family"}, 16);
    made.push_back(font->GetMaterial().Get());
    made.push_back(font->GetTexturePPtr().Get());
    made.push_back(font);
    EXPECT_EQ(font->GetAscent(), 0.0f);

    RenderedGlyph glyph;
    EXPECT_FALSE(font->RenderGlyph('A', 0, 0, glyph));
    const uint16_t text[] = {'A', 0x0141, ' '};
    Texture* texture = font->GetTexturePPtr().Get();
    ASSERT_NE(texture, nullptr);
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const size_t uploadsBefore = device.subUploads.size();
    // An empty glyph of the 256-entry table counts as absent, so it is
    // packed again on every request; the atlas stays as it is.
    for (int frame = 0; frame < 2000; ++frame)
        ASSERT_TRUE(font->RequestCharactersInTexture(text, 3, 0, 0)) << frame;
    EXPECT_EQ(texture->GetDataWidth(), width);
    EXPECT_EQ(texture->GetDataHeight(), height);
    // Past the 256-entry table an empty glyph does count as present, unlike the letter and the
    // space in the same text.
    EXPECT_TRUE(font->HasCharacterInTexture(0x0141, 0, 0));
    for (uint16_t c : text)
    {
        Rectf vert, uv;
        bool flipped = true;
        font->GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
        EXPECT_EQ(font->GetCharacterWidth(c), 0.0f) << c;
        // The product is zero as soon as one side is, so an empty glyph may keep a non-zero width
        // or height on the other.
        EXPECT_EQ(uv.width * uv.height, 0.0f) << c;
        EXPECT_EQ(vert.width * vert.height, 0.0f) << c;
    }
    // Uploads of zero area are accepted; the loop starts at the count taken before the requests,
    // so earlier uploads are left out.
    for (size_t i = uploadsBefore; i < device.subUploads.size(); ++i)
        EXPECT_EQ(device.subUploads[i].width * device.subUploads[i].height, 0) << "an empty glyph writes no texels";
}
