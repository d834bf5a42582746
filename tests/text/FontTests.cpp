// The font asset: character-to-index conversion, size and style rules, the
// lookup tables, names, creation and the post-load step; and its stored form
// with the older versions' conversions and the resource-image font data.
#include "Runtime/objects/serialize/BlockStream.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/internal/FontTransfer.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/text/FontTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace text_test;
using velto::test::ScopedLogCapture;

namespace
{
// Builds a record with a quad 10 high, its height negative, and a uv cell picked by the last
// decimal digit of the index: 'a' is 97, which puts uv.x at 0.7.
CharacterInfo Record(unsigned int index, float width, int size = 0, int style = 0)
{
    CharacterInfo r;
    r.index = index;
    r.width = width;
    r.size = size;
    r.style = style;
    r.vert = Rectf(0, 0, width, -10);
    r.uv = Rectf(0.1f * float(index % 10), 0, 0.1f, 0.1f);
    return r;
}
} // namespace

class FontAssetTest : public FontTest
{
};

TEST_F(FontAssetTest, CaseConversionTouchesOnlyLatinLettersAndKeepsWideCodes)
{
    Font* font = MakeStaticFont({});
    struct Case
    {
        int convertCase, offset, character, index;
    };
    // The expected index is the converted code less the start offset. With mode 2 and offset 32,
    // 'A' (65) becomes 'a' (97) and then 65; with mode 0 and offset 10, 'A' gives 55.
    const Case cases[] = {
        {2, 32, 'A', 'a' - 32}, {2, 32, 'z', 'z' - 32}, {2, 0, 0x0141, 0x0141}, // Ł stays itself: its low byte is "A"
        {2, 0, 0x015A, 0x015A},                                                 // Ś: low byte "Z"
        {1, 0, 'a', 'A'},       {1, 0, 0x0161, 0x0161},                         // š: low byte "a"
        {1, 0, 0x01E1, 0x01E1}, {0, 0, 0x0141, 0x0141}, {0, 10, 'A', 'A' - 10}, {-2, 0, 0x4E2D, 0x4E2D},
    };
    for (const Case& c : cases)
    {
        font->SetConvertCase(c.convertCase);
        font->SetAsciiStartOffset(c.offset);
        EXPECT_EQ(font->ConvertCharToIndex(c.character), c.index)
            << "case " << c.convertCase << " character " << c.character;
    }
}

TEST_F(FontAssetTest, LookupTablesFollowTheStoredRecords)
{
    std::vector<CharacterInfo> records;
    // Positions 0 to 6 get the codes 40 to 46, so a code and its position never agree and a mix-up
    // of the two would show.
    for (unsigned i = 0; i < 7; ++i)
        records.push_back(Record(i + 40, 5.0f));
    // An index of 0xFFFFFFFF means the record has no number of its own, and it takes its position
    // in the list instead. That is 7 here and not 47, which is why the checks below expect 47 to
    // be absent.
    CharacterInfo unnumbered = Record(0xFFFFFFFFu, 6.0f);
    records.push_back(unnumbered); // position 7
    records.push_back(Record(300, 10.0f));
    records.push_back(Record(300, 99.0f)); // same key: the first stays
    Font* font = MakeStaticFont(records);
    // Kerning multiplies the advance returned by GetCharacterWidth: 6 becomes 9 and 10 becomes 15.
    // Had the second record for 300 won, the answer would be 148.5.
    font->SetKerning(1.5f);

    EXPECT_EQ(font->GetCharacterRects()[7].index, 7u);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(7), 6.0f * 1.5f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(300), 15.0f);
    EXPECT_TRUE(font->HasCharacterInTexture(40, 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture(47, 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture(301, 0, 0));
    EXPECT_EQ(font->GetCharacterWidth(301), 0.0f);
    Rectf vert, uv;
    // Starts as true so that the failed lookup below has to write it; a call that left its outputs
    // alone would fail the check.
    bool flipped = true;
    EXPECT_FALSE(font->GetCharacterRenderInfo(301, 0, 0, vert, uv, flipped));
    EXPECT_EQ(vert, Rectf(0, 0, 0, 0));
    EXPECT_FALSE(flipped);
    ASSERT_TRUE(font->GetCharacterRenderInfo(300, 0, 0, vert, uv, flipped));
    // The quad keeps its stored width of 10, since kerning scales the advance and not the
    // geometry.
    EXPECT_FLOAT_EQ(vert.width, 10.0f);
    // A static font has the normal style at its own size only.
    ScopedLogCapture log;
    // The size and style are dropped with a logged message, and the lookup then finds the plain
    // record for 40 instead of failing.
    EXPECT_TRUE(font->HasCharacterInTexture(40, 20, kStyleBold));
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_TRUE(font->HasCharacter(40));
    EXPECT_FALSE(font->HasCharacter(47));
}

TEST_F(FontAssetTest, DynamicFontSizesAndStylesKeyTheirOwnRecords)
{
    Font* font = MakeStaticFont({});
    // This convert case value is what makes a font dynamic, so no font file is needed here. The
    // lookups are answered from the four records set below.
    font->SetConvertCase(kDynamicFontConvertCase);
    font->SetFontSize(16);
    // The same letter appears three times under different size and style keys, with a different
    // width each time, so the width tells which record was found.
    font->SetCharacterRects(
        {Record('a', 7.0f), Record('a', 9.0f, 500), Record('a', 8.0f, 0, kStyleItalic), Record(0x4E2D, 12.0f)});
    ScopedLogCapture log;
    // Asking for 16 on a font of size 16 is turned into key size 0, where the record of width 7
    // sits.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('a', 16, 0), 7.0f) << "the font's own size is size 0";
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('a', 800, 0), 9.0f) << "sizes above 500 are 500";
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('a', 0, kStyleItalic), 8.0f);
    // A style without a record gives 0 and does not fall back to the normal record's 7.
    EXPECT_EQ(font->GetCharacterWidth('a', 0, kStyleBold), 0.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(0x4E2D), 12.0f);
    EXPECT_EQ(log.Count("overrides"), 0u);
    // No record holds 32 or 65535, so for a dynamic font HasCharacter is not limited to the
    // records. Code 31 lies just below the lowest accepted one.
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_FALSE(font->HasCharacter(31));
    EXPECT_TRUE(font->HasCharacter(0x10000 - 1));
}

TEST_F(FontAssetTest, NamesResetAndTextureFollowTheRules)
{
    Font* font = MakeStaticFont({});
    ScopedLogCapture log;
    // On a static font the call is refused with a message and the list stays empty.
    font->SetFontNames({"DejaVu Sans"});
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(font->GetFontNames().empty());

    // The values differ from the ones Reset gives, so each check below shows whether Reset touched
    // that field. The padding is the exception: it keeps its 4.
    font->SetKerning(3.0f);
    font->SetLineSpacing(7.0f);
    font->SetAsciiStartOffset(5);
    font->SetConvertCase(2);
    font->SetCharacterPadding(4);
    font->Reset();
    EXPECT_EQ(font->GetKerning(), 1.0f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 0.1f);
    EXPECT_EQ(font->GetAsciiStartOffset(), 0);
    EXPECT_EQ(font->GetConvertCase(), 0);
    EXPECT_EQ(font->GetCharacterPadding(), 4);

    // The texture: the font's own, else its material's main texture.
    EXPECT_EQ(font->GetTexture(), nullptr);
    // The texture, shader and material are listed in this order so that TearDown, going backwards,
    // destroys the material before the shader and texture it uses.
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    made.push_back(texture);
    Shader* shader = NewObject<Shader>();
    made.push_back(shader);
    shader->SetScript(EngineString(databuild::FindBuiltinShaderSource("Internal-GUITexture.shader")));
    Material* material = Material::CreateMaterial(shader, 0);
    made.push_back(material);
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), texture);
    // The font still has no texture of its own, so GetTexture has to go through the material's
    // _MainTex.
    font->SetMaterial(PPtr<Material>(material));
    EXPECT_EQ(font->GetTexture(), texture);
    // The size for a line height is the font size scaled by the wanted height over the line
    // spacing: 10 * 3 / 20 = 1.5.
    font->SetLineSpacing(20.0f);
    font->SetFontSize(10);
    EXPECT_FLOAT_EQ(font->GetSizeForLineHeight(3.0f), 1.5f);
}

TEST_F(FontAssetTest, KerningPairsCompareFullCodes)
{
    Font* font = MakeStaticFont({});
    // The pair A, V is given twice to show that the first amount stays: -1.5 and not -9. 0x0141
    // and 'A' share the low byte 0x41, so a key cut to one byte would merge their pairs.
    font->SetKerningValues(
        {{KerningPair(0x0141, 'V'), -2.0f}, {KerningPair('A', 'V'), -1.5f}, {KerningPair('A', 'V'), -9.0f}});
    float amount = 0.0f;
    EXPECT_TRUE(font->GetKerning('A', 'V', amount));
    EXPECT_EQ(amount, -1.5f);
    EXPECT_TRUE(font->GetKerning(0x0141, 'V', amount));
    EXPECT_EQ(amount, -2.0f);
    EXPECT_FALSE(font->GetKerning(0x0241, 'V', amount)) << "another code with the same low byte";
    // A pair is ordered: A before V says nothing about V before A.
    EXPECT_FALSE(font->GetKerning('V', 'A', amount));
    // Read back from its stored form, the pairs answer the same.
    Font* copy = MakeStaticFont({});
    // The copy starts without pairs, so what it answers comes from the stored bytes and from a
    // lookup made out of them on reading.
    ASSERT_TRUE(player_test::RoundTrip(*font, *copy));
    EXPECT_TRUE(copy->GetKerning('A', 'V', amount));
    EXPECT_EQ(amount, -1.5f) << "the first stored amount of a pair";
    EXPECT_TRUE(copy->GetKerning(0x0141, 'V', amount));
}

TEST_F(FontAssetTest, CreatedDynamicFontHasItsTextureMaterialAndCappedSize)
{
    // The first name becomes the name of the font and of its texture, the whole list is kept as
    // the font names, and the size of 800 is cut to 500.
    Font* font = Font::CreateDynamicFont({"DejaVu Sans", "DejaVu Serif"}, 800);
    // The material and texture are objects of their own that the test has to list for destruction,
    // ahead of the font so that the font goes first.
    made.push_back(font->GetMaterial().Get());
    made.push_back(font->GetTexturePPtr().Get());
    made.push_back(font);
    EXPECT_STREQ(font->GetName(), "DejaVu Sans");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 500);
    ASSERT_NE(font->GetTexturePPtr().Get(), nullptr);
    ASSERT_NE(font->GetMaterial().Get(), nullptr);
    EXPECT_STREQ(font->GetTexturePPtr()->GetName(), "DejaVu Sans");
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif"}));
    EXPECT_GT(font->GetAscent(), 0.0f) << "metrics from the installed DejaVu Sans";
    // No glyph has been requested yet, so this is the atlas width a new font starts with.
    EXPECT_EQ(font->GetTexturePPtr()->GetDataWidth(), 256);
}

TEST_F(FontAssetTest, PostLoadOfADynamicFontWithoutNamesUsesArial)
{
    Font* font = MakeStaticFont({});
    font->SetConvertCase(kDynamicFontConvertCase);
    ScopedLogCapture log;
    // Reading may leave a dynamic font without names; PostLoad reports it and puts Arial in the
    // list, so a later font search has a name to work with.
    font->PostLoad(kPostLoadFromFile);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Arial"}));
}

// The stored form.
class FontTransferTest : public FontTest
{
};

TEST_F(FontTransferTest, DynamicFontRoundTripsWithoutItsGlyphs)
{
    Font* source = MakeDynamicFont("DejaVuSans.ttf", 18);
    source->SetFontRenderingMode(kFontRenderingHintedMono);
    source->SetKerningValues({{KerningPair(0x0141, 'V'), -2.0f}});
    const uint16_t text[] = {'V', 'e', 'l', 't', 'o'};
    // Renders glyphs first, so that the source can have records of its own. The empty list in the
    // copy then shows that a dynamic font's glyphs are not carried over.
    source->RequestCharactersInTexture(text, 5, 0, 0);
    // Covers the four mixes of byte order and type trees. Each gets a new copy, so nothing left
    // from an earlier read can make a check pass.
    for (const bool trees : {false, true})
        for (const bool big : {false, true})
        {
            Font* copy = MakeStaticFont({});
            ASSERT_TRUE(player_test::RoundTrip(*source, *copy, big, trees));
            EXPECT_EQ(copy->GetConvertCase(), kDynamicFontConvertCase);
            EXPECT_TRUE(copy->GetCharacterRects().empty());
            EXPECT_EQ(copy->GetFontSize(), 18);
            EXPECT_EQ(copy->GetFontRenderingMode(), kFontRenderingHintedMono);
            EXPECT_EQ(copy->GetFontNames(), source->GetFontNames());
            ASSERT_EQ(copy->GetFontData().size(), source->GetFontData().size());
            EXPECT_EQ(std::memcmp(copy->GetFontData().data(), source->GetFontData().data(), copy->GetFontData().size()),
                      0);
            EXPECT_EQ(copy->GetKerningValues(), source->GetKerningValues());
        }
}

// Fonts read from the same stored bytes hold one copy of them (a menu's and
// a level's scene each store the game's fonts); bytes one apart anywhere are
// read as their own, and a font given a new file leaves the others' as read.
TEST_F(FontTransferTest, FontsReadFromTheSameBytesShareThem)
{
    Font* source = MakeDynamicFont("DejaVuSans.ttf", 18);
    const dynamic_array<char>& stored = source->GetFontData();
    // A separate copy of the file's bytes, to compare against after the fonts' own buffers have
    // been shared and replaced.
    const std::vector<char> original(stored.begin(), stored.end());
    for (const bool big : {false, true})
        for (const size_t apart : {size_t(0), original.size() / 2, original.size() - 1})
        {
            Font* first = MakeStaticFont({});
            Font* second = MakeStaticFont({});
            ASSERT_TRUE(player_test::RoundTrip(*source, *first, big, false));
            ASSERT_TRUE(player_test::RoundTrip(*source, *second, big, false));
            // Compares addresses and not contents: both fonts must point at one buffer.
            EXPECT_EQ(second->GetFontData().data(), first->GetFontData().data());
            EXPECT_EQ(second->GetFontSize(), 18);
            EXPECT_EQ(second->GetFontNames(), source->GetFontNames());

            std::vector<char> changed = original;
            // An exclusive or with a value other than zero changes the byte whatever it was, while
            // the length stays the same.
            changed[apart] = char(changed[apart] ^ 0x5a);
            Font* other = MakeDynamicFont("DejaVuSans.ttf", 18);
            other->SetFontData(changed.data(), changed.size());
            Font* third = MakeStaticFont({});
            ASSERT_TRUE(player_test::RoundTrip(*other, *third, big, false));
            // The file is as long as the first one and differs in a single byte, so it needs a
            // buffer of its own holding exactly the changed bytes.
            EXPECT_NE(third->GetFontData().data(), first->GetFontData().data());
            EXPECT_TRUE(
                std::equal(changed.begin(), changed.end(), third->GetFontData().begin(), third->GetFontData().end()));
            EXPECT_EQ(third->GetFontSize(), 18);

            // Giving the first font new data must let go of the shared buffer and not write into
            // it, because the second font still reads from it.
            first->SetFontData("x", 1);
            EXPECT_TRUE(std::equal(original.begin(), original.end(), second->GetFontData().begin(),
                                   second->GetFontData().end()));
        }
}

TEST_F(FontTransferTest, StaticFontRoundTripsItsRecords)
{
    std::vector<CharacterInfo> records = {Record('a', 5.0f), Record(300, 8.0f)};
    // Only the second record is flipped, which shows that the flag is stored for each record.
    // Index 300 likewise needs more than one byte.
    records[1].flipped = true;
    Font* source = MakeStaticFont(records);
    source->SetAsciiStartOffset(3);
    Font* copy = MakeStaticFont({});
    ASSERT_TRUE(player_test::RoundTrip(*source, *copy));
    ASSERT_EQ(copy->GetCharacterRects().size(), 2u);
    EXPECT_EQ(copy->GetCharacterRects()[1].index, 300u);
    EXPECT_TRUE(copy->GetCharacterRects()[1].flipped);
    EXPECT_EQ(copy->GetCharacterRects()[1].uv, records[1].uv);
    EXPECT_EQ(copy->GetAsciiStartOffset(), 3);
}

namespace
{
// A font written in the layout of an older version. The type tree takes an
// array's element layout from a default element, so the glyph version is
// the test's setting rather than the element's.
int gStoredGlyphVersion = 2;
struct StoredGlyph
{
    // Taken from the global when the element is constructed. The global therefore has to be set
    // before glyphs are added, and has to stay set until the file is written.
    int version = gStoredGlyphVersion;
    unsigned int index = 0;
    // The quad is 9 wide while the stored width below is 0, so a width of 9 after reading can only
    // have come from the quad.
    Rectf uv = Rectf(0, 0, 0, 0), vert = Rectf(0, 0, 9, -9);
    float width = 0.0f;
    bool flipped = false;
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        t.Transfer(index, "index");
        t.Transfer(uv, "uv");
        t.Transfer(vert, "vert");
        t.Transfer(width, "width");
        t.Transfer(flipped, "flipped");
        // Pads after the one-byte flag, so the next element starts on an aligned position as the
        // reader expects.
        t.Align();
    }
};

struct StoredAdvance
{
    int first = 0;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
    }
};

// Writes the fields in the order the font reads them and ends at m_FontSize. The ascent, style,
// names and later fields that ImageFontLayout writes are absent, so the font has to cope with a
// stream that lacks them.
struct StoredFont
{
    int version = 4;
    float lineSpacing = 0.2f;
    int convertCase = 0;
    int asciiStartOffset = 0;
    std::vector<StoredGlyph> glyphs;
    bool grid = false;
    int countX = 0, countY = 0;
    std::vector<StoredAdvance> advances;
    // Has a fraction on purpose: cutting it gives 12, rounding it would give 13.
    float fontSize = 12.9f;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(version);
        SharedString name;
        t.Transfer(name, "m_Name", 1);
        t.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        float kerning = 1.0f;
        t.Transfer(kerning, "m_Kerning");
        t.Transfer(lineSpacing, "m_LineSpacing");
        int spacing = 1, padding = 0;
        t.Transfer(spacing, "m_CharacterSpacing");
        t.Transfer(padding, "m_CharacterPadding");
        t.Transfer(convertCase, "m_ConvertCase");
        PPtr<Material> material;
        t.Transfer(material, "m_DefaultMaterial");
        t.Transfer(glyphs, "m_CharacterRects");
        PPtr<Texture> texture;
        t.Transfer(texture, "m_Texture", 1);
        std::vector<StoredAdvance> kerningValues;
        t.Transfer(kerningValues, "m_KerningValues", 1);
        float pixelScale = 0.1f;
        t.Transfer(pixelScale, "m_PixelScale", 1);
        t.Align();
        // The grid fields exist up to version 3 only, and the counts and advances follow only when
        // the flag is set. Written for version 4, they would not match that layout.
        if (version <= 3)
        {
            t.Transfer(grid, "m_GridFont");
            if (grid)
            {
                t.Transfer(countX, "m_FontCountX");
                t.Transfer(countY, "m_FontCountY");
                t.Transfer(advances, "m_PerCharacterKerning");
            }
        }
        std::vector<char> data;
        t.Transfer(data, "m_FontData", 1);
        t.Align();
        t.Transfer(fontSize, "m_FontSize", 1);
    }
};

// Writes the layout to a file image and reads it into a new font, which is listed for destruction.
// It does not call PostLoad, so the caller sees the state right after reading. A failed read marks
// the test as failed but still returns the font.
Font* ReadStored(StoredFont& layout, std::vector<Object*>& made)
{
    Font* font = static_cast<Font*>(Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault));
    made.push_back(font);
    // Gives the fields their defaults first, since an old layout doesn't hold all of them.
    font->Reset();
    EXPECT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassFont, layout), *font));
    return font;
}
} // namespace

TEST_F(FontTransferTest, OlderVersionsAreConverted)
{
    StoredFont current;
    EXPECT_EQ(ReadStored(current, made)->GetFontSize(), 12) << "stored as a float, truncated";
    EXPECT_FLOAT_EQ(ReadStored(current, made)->GetLineSpacing(), 0.2f);

    StoredFont first;
    first.version = 1;
    // The same stored 0.2 that version 4 keeps as it is comes back as 1.2 from version 1.
    EXPECT_FLOAT_EQ(ReadStored(first, made)->GetLineSpacing(), 1.2f);

    // Set before resize constructs the glyph and put back only after ReadStored has written the
    // file, because the type tree takes its layout from a default element made during writing.
    gStoredGlyphVersion = 1;
    StoredFont glyphV1;
    glyphV1.glyphs.resize(1);
    glyphV1.glyphs[0].index = 'a';
    Font* font = ReadStored(glyphV1, made);
    gStoredGlyphVersion = 2;
    ASSERT_EQ(font->GetCharacterRects().size(), 1u);
    // The stored width is 0, and version 1 glyphs take the width of vert, which is 9.
    EXPECT_EQ(font->GetCharacterRects()[0].width, 9.0f) << "the width of its quad";
}

TEST_F(FontTransferTest, GridFontBecomesOneRecordPerCell)
{
    StoredFont grid;
    grid.version = 3;
    grid.grid = true;
    grid.countX = 16;
    grid.countY = 16;
    grid.asciiStartOffset = 32;
    // The keys are character codes, so the start offset is subtracted to find the cell: 49 - 32 =
    // 17. Key 5 would give -27, which is no cell, and is ignored.
    grid.advances = {{32 + 17, 0.25f}, {32 + 17, 0.5f}, {5, 3.0f}};
    Font* font = ReadStored(grid, made);
    ASSERT_EQ(font->GetCharacterRects().size(), 256u);
    // With 16 columns, cell 17 is column 1 of row 1. Its x is 1/16 = 0.0625. Rows count from the
    // top while v grows upwards, so y is 1 - 2/16 = 0.875.
    const CharacterInfo& r = font->GetCharacterRects()[17];
    EXPECT_EQ(r.index, 17u);
    EXPECT_FLOAT_EQ(r.uv.x, 0.0625f);
    EXPECT_FLOAT_EQ(r.uv.y, 0.875f);
    EXPECT_FLOAT_EQ(r.uv.width, 0.0625f);
    EXPECT_FLOAT_EQ(r.uv.height, 0.0625f);
    EXPECT_EQ(r.width, 0.5f) << "the last advance of the cell wins";
    // A cell without an advance entry keeps a width of 1.
    EXPECT_EQ(font->GetCharacterRects()[18].width, 1.0f);
    // Reading leaves a negative scale for this 16 by 16 grid, and PostLoad replaces it with the
    // final one. Code that runs between the two must not take it for a real scale.
    EXPECT_EQ(font->GetPixelScale(), -16.0f);
    font->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(font->GetPixelScale(), 1.0f) << "no texture: the scale is 1";
    EXPECT_EQ(font->GetCharacterRects()[0].vert, Rectf(0, 0, 1, -1));
}

TEST_F(FontTransferTest, GridCountsAreBoundedByWhatCharactersCanAddress)
{
    struct Case
    {
        int countX, countY;
        size_t records;
    };
    // A count of zero or less gives no records, even when two negative counts have a positive
    // product. Larger grids stop at 65536 records, whichever side is the long one: 70000 x 1 is
    // cut just like the square one.
    const Case cases[] = {
        {0, 16, 0},
        {-4, 16, 0},
        {16, -1, 0},
        {-65536, -65536, 0},
        {1, 1, 1},
        {256, 256, 65536},
        {2147483647, 2147483647, 65536},
        {70000, 1, 65536},
    };
    for (const Case& c : cases)
    {
        std::vector<CharacterInfo> records;
        // Neither advance key names a cell in these grids: -5 lies before the first and 1 << 30
        // far past the last. Both have to be skipped without touching the records.
        AppendGridFontRecords(records, c.countX, c.countY, 0, {{-5, 2.0f}, {1 << 30, 2.0f}});
        EXPECT_EQ(records.size(), c.records) << c.countX << " x " << c.countY;
    }
    StoredFont huge;
    huge.version = 3;
    huge.grid = true;
    // The product is 2 to the power 60, whose low 32 bits are zero, so a product kept in 32 bits
    // would look like an empty grid. The read has to reach the same bound as the direct calls
    // above.
    huge.countX = 1 << 30;
    huge.countY = 1 << 30;
    EXPECT_EQ(ReadStored(huge, made)->GetCharacterRects().size(), size_t(kMaxGridFontCells));
}

namespace
{
// The stream of a dynamic font whose m_FontData is (count, offset) into the
// resource image, read with the image pending.
struct ImageRange
{
    int32_t count, offset;
    static const char* GetTypeString() { return "vector"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(count, "size");
        t.Transfer(offset, "offset");
    }
};

// The plain binary read is given no type tree, so the order and sizes of these fields must match
// what the font reads. One field too many or too few would shift all that follow.
struct ImageFontLayout
{
    int32_t count = 0, offset = 0;
    template <class T> void Transfer(T& t)
    {
        SharedString name;
        t.Transfer(name, "m_Name", 1);
        int asciiStartOffset = 0, spacing = 1, padding = 0, convertCase = kDynamicFontConvertCase;
        float kerning = 1.0f, lineSpacing = 1.0f, pixelScale = 0.1f;
        t.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        t.Transfer(kerning, "m_Kerning");
        t.Transfer(lineSpacing, "m_LineSpacing");
        t.Transfer(spacing, "m_CharacterSpacing");
        t.Transfer(padding, "m_CharacterPadding");
        t.Transfer(convertCase, "m_ConvertCase");
        PPtr<Material> material;
        t.Transfer(material, "m_DefaultMaterial");
        std::vector<CharacterInfo> glyphs;
        t.Transfer(glyphs, "m_CharacterRects");
        PPtr<Texture> texture;
        t.Transfer(texture, "m_Texture", 1);
        std::vector<StoredAdvance> kerningValues;
        t.Transfer(kerningValues, "m_KerningValues", 1);
        t.Transfer(pixelScale, "m_PixelScale", 1);
        ImageRange range{count, offset};
        t.Transfer(range, "m_FontData", 1);
        // These fields follow the font data and have known values. Reading 14 and "Image Font"
        // shows that the reader stopped right behind the range, at the proper place.
        float size = 14.0f, ascent = 0.0f;
        t.Transfer(size, "m_FontSize", 1);
        t.Transfer(ascent, "m_Ascent", 1);
        unsigned int style = 0;
        t.Transfer(style, "m_DefaultStyle", 1);
        std::vector<std::string> names{"Image Font"};
        t.Transfer(names, "m_FontNames", 1);
        std::vector<PPtr<Font>> fallbacks;
        t.Transfer(fallbacks, "m_FallbackFonts", 1);
        int mode = 0;
        t.Transfer(mode, "m_FontRenderingMode");
    }
};
} // namespace

TEST_F(FontTransferTest, FontDataFromTheResourceImageIsCheckedAndOwned)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/velto-font-image-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> image(100);
    // Each byte holds its own position, so a byte read from the image tells where it came from.
    // With 100 bytes the values don't wrap.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    ASSERT_EQ(write(fd, image.data(), image.size()), ssize_t(image.size()));
    close(fd);

    struct Case
    {
        int32_t count, offset;
        bool read;
    };
    // The image is 100 bytes long. An empty range at offset 100 is still valid, while 10 bytes at
    // 95 would end at 105. In the last case the sum is 4294967294, which wraps to -2 in 32 bits
    // and would slip past a check done in that width.
    const Case cases[] = {
        {10, 20, true},  {100, 0, true},  {0, 100, true},
        {101, 0, false}, {10, 95, false}, {1, 100, false},
        {-1, 0, false},  {10, -8, false}, {2147483647, 2147483647, false},
    };
    for (const Case& c : cases)
    {
        ImageFontLayout layout{c.count, c.offset};
        player_test::LayoutRoot<ImageFontLayout> root{layout, kClassFont};
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0, &sink);
        write.TransferRoot(root);
        // The bytes are complete only after this call, so it has to come before either reader
        // looks at them.
        write.CompleteWriting();

        // Built from the same root as the bytes, so the type-checked read gets a description that
        // fits the stream exactly.
        TypeTree tree;
        TypeTreeBuildTransfer build(tree, 0);
        build.TransferRoot(root);
        for (const bool typeChecked : {false, true})
        {
            // A new image for each pass, because the pass deletes it before looking at the font's
            // bytes.
            ResourceImage* resource = new ResourceImage(path, false);
            ASSERT_EQ(resource->GetSize(), 100u);
            Font* font = MakeStaticFont({});
            ScopedLogCapture log;
            {
                MemoryCacheReader reader(bytes);
                if (typeChecked)
                {
                    TypeCheckedReadTransfer read(0, kMemFont);
                    read.SetupRead(&reader, 0, bytes.size(), tree);
                    read.GetReader().m_ResourceImages[0] = resource;
                    // In both branches the image is made active after the reader is set up and
                    // before the font is read, since the font data is looked up in the active
                    // image.
                    read.GetReader().SetActiveResourceImage(0);
                    font->TransferTypeCheckedRead(read);
                    read.End();
                }
                else
                {
                    BinaryReadTransfer read(0, kMemFont);
                    read.GetReader().m_ResourceImages[0] = resource;
                    read.GetReader().Init(&reader, 0, bytes.size());
                    read.GetReader().SetActiveResourceImage(0);
                    font->TransferBinaryRead(read);
                    read.GetReader().End();
                }
            }
            // The bounds are taken while the image is alive, and the data must lie wholly before
            // or wholly behind them.
            const uint8_t* imageBegin = resource->GetData();
            const uint8_t* imageEnd = imageBegin + resource->GetSize();
            const uint8_t* own = reinterpret_cast<const uint8_t*>(font->GetFontData().data());
            EXPECT_TRUE(font->GetFontData().empty() || own + font->GetFontData().size() <= imageBegin ||
                        own >= imageEnd)
                << "the bytes are the font's own, not a view of the image";
            delete resource; // the font must not need the image any more
            SCOPED_TRACE(testing::Message() << c.count << " at " << c.offset << (typeChecked ? " type-checked" : ""));
            if (c.read)
            {
                ASSERT_EQ(font->GetFontData().size(), size_t(c.count));
                for (int32_t i = 0; i < c.count; ++i)
                    ASSERT_EQ(uint8_t(font->GetFontData()[i]), uint8_t(c.offset + i));
                EXPECT_EQ(log.Count("Resource image"), 0u);
            }
            else
            {
                EXPECT_TRUE(font->GetFontData().empty());
                // A refused range may be reported by either of two messages, depending on which
                // check catches it. At least one of them has to appear, so the data is not dropped
                // in silence.
                EXPECT_GT(log.Count("Resource image") + log.Count("Font data range"), 0u);
            }
            // Checked for refused ranges too: a bad range costs the font its data but not the rest
            // of its fields.
            EXPECT_EQ(font->GetFontSize(), 14) << "the fields after the data read on";
            EXPECT_EQ(font->GetFontNames(), (std::vector<std::string>{"Image Font"}));
        }
    }
    std::remove(path);
}

// Fonts are read on the loading thread while the main thread renders glyphs
// into another font's atlas: the read touches only the font being read.
TEST_F(FontTransferTest, FontsReadOnTheLoadingThreadWhileAnotherFontRendersGlyphs)
{
    Font* source = MakeDynamicFont("DejaVuSans.ttf", 18);
    source->SetKerningValues({{KerningPair(0x0141, 'V'), -2.0f}});
    const uint16_t velto[] = {'V', 'e', 'l', 't', 'o'};
    ASSERT_TRUE(source->RequestCharactersInTexture(velto, 5, 0, 0));
    // Filled before the thread starts and only read afterwards, so it needs no lock.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        SerializedFileWriter writer;
        writer.AddObject(source, 1);
        ASSERT_TRUE(writer.Write(bytes));
    }
    Font* busy = MakeDynamicFont("DejaVuSans.ttf", 16);
    std::vector<Font*> copies;
    // The copies are created here, on the main thread, because MakeStaticFont adds to the
    // fixture's list, which has no lock. The loader only fills them.
    for (int i = 0; i < 24; ++i)
        copies.push_back(MakeStaticFont({}));

    std::atomic<int> read{0};
    // Nothing between here and the join may leave the test, so no ASSERT belongs there: destroying
    // a thread that has not been joined ends the whole process.
    std::thread loader(
        [&]
        {
            for (Font* copy : copies)
                if (player_test::ReadFromFile(bytes, *copy))
                    ++read;
        });
    // Sizes and characters enough to rebuild and grow the atlas meanwhile.
    std::vector<uint16_t> text;
    // Codes 0x21 to 0x17E, which makes 350 characters for each request.
    for (uint16_t c = 0x21; c < 0x17F; ++c)
        text.push_back(c);
    // Nine sizes from 12 to 60. The remainder by 4 alternates between 0 and 2, so the styles
    // change along with the sizes.
    for (int size = 12; size <= 60; size += 6)
        busy->RequestCharactersInTexture(text.data(), int(text.size()), size, size % 4);
    // The copies may be looked at only after the join; until then they belong to the loader.
    loader.join();

    EXPECT_EQ(read.load(), int(copies.size()));
    for (Font* copy : copies)
    {
        EXPECT_EQ(copy->GetFontNames(), source->GetFontNames());
        EXPECT_EQ(copy->GetFontData().size(), source->GetFontData().size());
        EXPECT_EQ(copy->GetKerningValues(), source->GetKerningValues());
    }
    // Size 60 with style 0 was the last request, so its glyphs must have survived the rebuilding
    // of the atlas.
    EXPECT_TRUE(busy->HasCharacterInTexture(0x141, 60, 0));
}

// Writes the seed corpus of fuzz/font_transfer: the current forms of a static
// and a dynamic font, the old grid and glyph versions, and font streams read
// with a resource image pending (first byte odd). Run on demand:
// --gtest_also_run_disabled_tests.
TEST_F(FontTransferTest, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/font_transfer/";
    // Writes the control byte first and the stream after it. The ASSERT inside leaves only this
    // lambda, so a file that can't be opened fails the test while the remaining seeds are still
    // attempted.
    auto save = [&](const std::string& name, uint8_t control, const dynamic_array<uint8_t>& bytes)
    {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(control, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    std::vector<CharacterInfo> records = {Record('a', 5.0f), Record(300, 8.0f)};
    Font* fixed = MakeStaticFont(records);
    fixed->SetKerningValues({{KerningPair('A', 'V'), -1.0f}});
    const std::vector<char> seedFont =
        ReadFile(std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/font_face/regular_size16_smooth");
    Font* dynamic = MakeStaticFont({});
    dynamic->SetConvertCase(kDynamicFontConvertCase);
    dynamic->SetFontNames({"Velto Seed"});
    // The first byte of the seed file is left out, so the font data starts at its second byte.
    dynamic->SetFontData(seedFont.data() + 1, seedFont.size() - 1);
    dynamic->SetFontSize(16);
    // Two fonts in two byte orders, with and without type trees, make eight files with names such
    // as static_big_trees.
    for (Font* font : {fixed, dynamic})
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(font, 1);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                save(std::string(font == fixed ? "static" : "dynamic") + (big ? "_big" : "_little") +
                         (trees ? "_trees" : "_plain"),
                     0, bytes);
            }
    StoredFont grid;
    grid.version = 3;
    grid.grid = true;
    grid.countX = 4;
    grid.countY = 4;
    // The start offset is 0, so the keys are the cells themselves: 1 and 3 of the 16.
    grid.advances = {{1, 0.5f}, {3, 2.0f}};
    save("grid_v3", 0, player_test::FileWithLayout(kClassFont, grid));
    StoredFont first;
    first.version = 1;
    save("lines_v1", 0, player_test::FileWithLayout(kClassFont, first));
    // Has to be set before the glyphs are made and while the file is written. It is put back
    // afterwards because later tests in the same process read the same global.
    gStoredGlyphVersion = 1;
    StoredFont oldGlyphs;
    oldGlyphs.glyphs.resize(2);
    save("glyphs_v1", 0, player_test::FileWithLayout(kClassFont, oldGlyphs));
    gStoredGlyphVersion = 2;
    // The three ranges are an ordinary one, one that ends at 4190, and one with a negative count.
    for (const auto& [name, count, offset] : {std::tuple<const char*, int32_t, int32_t>{"image_inside", 100, 20},
                                              {"image_past_end", 100, 4090},
                                              {"image_negative", -1, 0}})
    {
        ImageFontLayout layout{count, offset};
        player_test::LayoutRoot<ImageFontLayout> root{layout, kClassFont};
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0, &sink);
        write.TransferRoot(root);
        write.CompleteWriting();
        save(name, 1, bytes);
    }
}
