// The dynamic atlas: block size, placement, transposed wide glyphs, padding,
// the glyph texels in the texture, growth within one request, the size
// limit (logged, never past the texture), the rebuilt callbacks, the CPU
// image path, and offsets to character indices.
#include "core/memory/MemoryManager.h"
#include "Runtime/text/DynamicFontAtlas.h"
#include "Runtime/text/TextRenderingModule.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/text/FontTestSupport.h"

#include <atomic>
#include <string>

using namespace text_test;
using velto::test::ScopedLogCapture;

namespace
{
std::u16string Text(const char16_t* s)
{
    return std::u16string(s);
}

// The cast works because char16_t and uint16_t have the same width, so text.size() is the number
// of UTF-16 units the font expects.
bool Request(Font& font, const std::u16string& text, int size = 0, int style = 0)
{
    return font.RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), size,
                                           style);
}

// Both counters are globals because the hook and the callback are plain function pointers that
// carry no state. SetUp zeroes them, and tests zero them again after making a font when its
// creation must not count.
int gFlushes = 0;
void CountFlush()
{
    ++gFlushes;
}
int gRebuilt = 0;
void CountRebuilt(Font&)
{
    ++gRebuilt;
}

// Every upload lies inside the texture it went to.
void ExpectUploadsInside(const std::vector<SubUpload>& uploads, const Texture2D& texture)
{
    // The far edge is checked as well as the origin: in a 512-wide texture an upload at x 500 of
    // width 20 ends at 520 and fails.
    for (const SubUpload& u : uploads)
    {
        EXPECT_GE(u.x, 0);
        EXPECT_GE(u.y, 0);
        EXPECT_LE(u.x + u.width, texture.GetDataWidth()) << u.x << "+" << u.width;
        EXPECT_LE(u.y + u.height, texture.GetDataHeight()) << u.y << "+" << u.height;
        // The atlas holds one byte per texel, so a 10 x 12 upload carries exactly 120 bytes.
        EXPECT_EQ(u.bytes.size(), size_t(u.width) * u.height);
    }
}
} // namespace

class DynamicFontAtlasTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // The hooks in the slot are copied first, so that only flush is replaced and the other
        // entries keep working. The slot then points at this fixture's member, which is why
        // TearDown must put the saved pointer back before the fixture is destroyed.
        savedHooks = Service<const TextMeshCacheHooks>::Get();
        if (savedHooks != nullptr)
            hooks = *savedHooks;
        hooks.flush = &CountFlush;
        Service<const TextMeshCacheHooks>::Set(&hooks);
        gFlushes = 0;
        gRebuilt = 0;
        RegisterFontTextureRebuiltCallback(&CountRebuilt);
    }
    void TearDown() override
    {
        UnregisterFontTextureRebuiltCallback(&CountRebuilt);
        // The CPU image switch is global; resetting it here keeps a test that turns it on from
        // changing the next one, even when that test stops at a failed assertion.
        SetFontAtlasUsesCPUImage(false);
        Service<const TextMeshCacheHooks>::Set(savedHooks);
        FontTest::TearDown();
    }
    // The cast is unchecked and the result is dereferenced at once, so the font must already have
    // its atlas texture.
    Texture2D& AtlasTexture(Font& font) { return *static_cast<Texture2D*>(font.GetTexturePPtr().Get()); }
    TextMeshCacheHooks hooks;
    const TextMeshCacheHooks* savedHooks = nullptr;
};

TEST_F(DynamicFontAtlasTest, FirstGlyphSitsAtTheOriginWithItsTexels)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    EXPECT_EQ(font->GetBlockSize(), 128u);
    EXPECT_EQ(AtlasTexture(*font).GetDataWidth(), 256);
    EXPECT_EQ(AtlasTexture(*font).GetTextureFormat(), 1) << "8-bit alpha";
    // Uploads from making the font are dropped, so that entry 0 below belongs to the first glyph
    // of the request.
    device.subUploads.clear();
    ASSERT_TRUE(Request(*font, Text(u"Velto")));
    const CharacterInfo* v = font->FindCharacterInfo('V', 0, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->uv.x, 0.0f);
    EXPECT_FALSE(v->flipped);
    EXPECT_GT(v->width, 5.0f);
    EXPECT_LT(v->uv.height, 0.0f) << "atlas glyphs have negative uv height";
    EXPECT_LT(v->vert.height, 0.0f);
    ASSERT_FALSE(device.subUploads.empty());
    EXPECT_EQ(device.subUploads[0].x, 0);
    EXPECT_EQ(device.subUploads[0].y, 0);
    // The texels of 'V' are in the atlas where its uv says.
    const std::vector<uint8_t> texels = AtlasTexels(*font);
    // The uv height is negative, so uv.y + uv.height is the smaller row and the scan starts there.
    // With uv.y at 12/256 and height at -12/256, vTop is 0 and h is 12. Adding 0.5 rounds to the
    // nearest texel, where a plain cast could lose one to float error. The factor 256 is the atlas
    // width checked above.
    const int u0 = int(v->uv.x * 256 + 0.5f), vTop = int((v->uv.y + v->uv.height) * 256 + 0.5f);
    const int w = int(v->uv.width * 256 + 0.5f), h = int(-v->uv.height * 256 + 0.5f);
    int ink = 0;
    for (int y = vTop; y < vTop + h; ++y)
        for (int x = u0; x < u0 + w; ++x)
            ink += texels[size_t(y) * 256 + x] > 128;
    // A low threshold is enough to tell a drawn letter from a blank or misplaced rectangle without
    // tying the test to exact rasterization.
    EXPECT_GT(ink, 20);
    // Every character of the run has its record; a second request adds nothing.
    for (char16_t c : Text(u"elto"))
        EXPECT_TRUE(font->HasCharacterInTexture(c, 0, 0)) << char(c);
    // The second run holds the same five characters in another order, so an unchanged upload count
    // shows that lookup goes by character and not by text.
    const size_t uploads = device.subUploads.size();
    ASSERT_TRUE(Request(*font, Text(u"otleV")));
    EXPECT_EQ(device.subUploads.size(), uploads);
    ExpectUploadsInside(device.subUploads, AtlasTexture(*font));
}

TEST_F(DynamicFontAtlasTest, WideGlyphIsStoredTransposed)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 24);
    ASSERT_TRUE(Request(*font, Text(u"\u2014")));
    const CharacterInfo* dash = font->FindCharacterInfo(0x2014, 0, 0);
    ASSERT_NE(dash, nullptr);
    EXPECT_TRUE(dash->flipped);
    // The quad on screen stays wide while its rectangle in the atlas is tall; flipped is what
    // records that the two differ by a swap of axes.
    EXPECT_GT(-dash->uv.height * 256, dash->uv.width * 256) << "the uv height covers the glyph's width";
    EXPECT_GT(dash->vert.width, -dash->vert.height);
}

TEST_F(DynamicFontAtlasTest, PaddingSurroundsTheGlyph)
{
    Font* plain = MakeDynamicFont("DejaVuSans.ttf", 20);
    ASSERT_TRUE(Request(*plain, Text(u"H")));
    // Taken as a copy, so the comparison below does not depend on where the first font keeps its
    // records.
    const CharacterInfo reference = *plain->FindCharacterInfo('H', 0, 0);

    Font* font = MakeDynamicFont("DejaVuSans.ttf", 20);
    font->SetCharacterPadding(2);
    device.subUploads.clear();
    ASSERT_TRUE(Request(*font, Text(u"H")));
    const CharacterInfo* h = font->FindCharacterInfo('H', 0, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(device.subUploads.size(), 1u);
    // Without padding the first glyph is uploaded at 0, 0. With padding 2 the texels start at 2,
    // 2, which leaves the border outside the upload but inside the glyph's uv.
    EXPECT_EQ(device.subUploads[0].x, 2);
    EXPECT_EQ(device.subUploads[0].y, 2);
    // The quad grows by 2 on each side: x moves left by 2 and the width gains 4. Since the height
    // is negative, y goes up by 2 and the height loses 4, so that -15 would become -19.
    EXPECT_FLOAT_EQ(h->vert.x, reference.vert.x - 2);
    EXPECT_FLOAT_EQ(h->vert.y, reference.vert.y + 2);
    EXPECT_FLOAT_EQ(h->vert.width, reference.vert.width + 4);
    EXPECT_FLOAT_EQ(h->vert.height, reference.vert.height - 4);
    // The uv must grow by the same 4 texels as the quad, or the glyph would be drawn scaled.
    EXPECT_FLOAT_EQ(h->uv.width * 256, reference.uv.width * 256 + 4);
}

TEST_F(DynamicFontAtlasTest, FullAtlasGrowsWithinOneRequestAndFlushesOnce)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    std::u16string many;
    // These are the 94 characters from 0x21 to 0x7E; at size 64 they do not fit the atlas the font
    // starts with, so it has to grow while the request is being served.
    for (char16_t c = 0x21; c < 0x7F; ++c)
        many += c;
    gFlushes = 0;
    gRebuilt = 0;
    ASSERT_TRUE(Request(*font, many, 64));
    EXPECT_EQ(font->GetAtlasWidth(), 512u);
    EXPECT_EQ(font->GetAtlasHeight(), 512u);
    EXPECT_EQ(gFlushes, 1);
    EXPECT_EQ(gRebuilt, 1) << "the outermost rebuild tells its listeners once";
    // Glyphs packed before the growth are checked along with the later ones, since a growth that
    // did not pack them again would lose them.
    for (char16_t c : many)
        ASSERT_TRUE(font->HasCharacterInTexture(c, 64, 0)) << int(c);
    EXPECT_EQ(AtlasTexture(*font).GetDataWidth(), 512);
    ExpectUploadsInside(device.subUploads, AtlasTexture(*font));
}

TEST_F(DynamicFontAtlasTest, AtlasLimitIsLoggedAndNeverOverflowsTheTexture)
{
    // The device's own limit (a power of two or not), and the atlas's cap of
    // 4096 on a device that allows more. A limit between two atlas sizes is
    // where a clamped atlas would outgrow its texture.
    struct Case
    {
        // deviceMax is what the device reports, limit the atlas side expected from it, and size a
        // font size large enough to overflow that atlas. The 600 case must reach 600 and not stop
        // at 512, while 16384 must be cut to 4096.
        int deviceMax, limit, size;
    };
    for (const Case c : {Case{512, 512, 120}, Case{600, 600, 120}, Case{16384, 4096, 500}})
    {
        SCOPED_TRACE(c.limit);
        // Set before the font is made, so that its atlas works under this case's limit from the
        // start.
        GetTextureCaps().maxTextureSize = c.deviceMax;
        Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
        // The logged message contains the font's name, so the name is fixed here to make the whole
        // text predictable.
        font->SetName("DejaVu Sans");
        std::u16string many;
        for (char16_t ch = 0x21; ch < 0x7F; ++ch)
            many += ch;
        // This adds 400 characters to the 94 above. At size 500 a 4096 x 4096 atlas has the area
        // of about 67 squares of that size, far too little for 494 glyphs.
        for (char16_t ch = 0xC0; ch < 0x250; ++ch)
            many += ch;
        ScopedLogCapture log;
        device.subUploads.clear();
        EXPECT_FALSE(Request(*font, many, c.size));
        EXPECT_TRUE(log.Contains("Failed to update dynamic font (DejaVu Sans) texture; all the needed characters do "
                                 "not fit onto a single texture (max size " +
                                 std::to_string(c.limit) + "). Try using less text or a smaller font size."));
        EXPECT_EQ(font->GetAtlasWidth(), unsigned(c.limit));
        EXPECT_EQ(font->GetAtlasHeight(), unsigned(c.limit));
        Texture2D& texture = AtlasTexture(*font);
        EXPECT_EQ(texture.GetDataWidth(), int(font->GetAtlasWidth()));
        EXPECT_EQ(texture.GetDataHeight(), int(font->GetAtlasHeight()));
        ExpectUploadsInside(device.subUploads, texture);
        // The font stays usable: later requests pack into the atlas at the limit.
        device.subUploads.clear();
        EXPECT_TRUE(Request(*font, Text(u"abc"), 20));
        EXPECT_TRUE(font->HasCharacterInTexture('a', 20, 0));
        // The result is left unchecked on purpose of the test's scope: what counts is that a
        // second overflow still uploads inside the texture.
        Request(*font, many, c.size);
        ExpectUploadsInside(device.subUploads, texture);
        EXPECT_LE(texture.GetDataWidth(), c.limit);
        device.subUploads.clear();
    }
}

TEST_F(DynamicFontAtlasTest, CPUImagePathWritesTheTextureImageAndUploadsOnce)
{
    // Switched on before the font is made, because the atlas texture has to be created readable
    // for this path.
    SetFontAtlasUsesCPUImage(true);
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    Texture2D& texture = AtlasTexture(*font);
    EXPECT_TRUE(texture.IsReadable());
    const size_t uploads = device.Count("UploadTexture2D");
    device.subUploads.clear();
    ASSERT_TRUE(Request(*font, Text(u"Ab")));
    EXPECT_TRUE(device.subUploads.empty());
    // Both glyphs are written into the image first and then share one full upload, so the count
    // rises by one and no partial uploads appear.
    EXPECT_EQ(device.Count("UploadTexture2D"), uploads + 1);
    const CharacterInfo* a = font->FindCharacterInfo('A', 0, 0);
    ASSERT_NE(a, nullptr);
    ImageReference image;
    ASSERT_TRUE(texture.GetWritableImage(image));
    int ink = 0;
    // The first glyphs are packed near the origin, so at size 16 the 40 x 40 corner is enough to
    // find their ink.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ink += image.GetRowPtr(y)[x] > 128;
    EXPECT_GT(ink, 20);
}

TEST_F(DynamicFontAtlasTest, StyledAndSizedRunsFollowTheFormatChanges)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    // "a<b>b</b>" with the bold run as records.
    const std::u16string text = u"a<b>b</b>";
    // Positions count from the start of the raw text, tags included. The opening tag fills indices
    // 1 to 3, so position 1 with skip 3 resumes at the letter at 4; the closing tag fills 5 to 8,
    // so position 5 with skip 4 ends at 9, the text's length.
    FormatChange open, close;
    open.position = 1;
    open.skipCount = 3;
    open.flags = kFormatBold;
    close.position = 5;
    close.skipCount = 4;
    close.flags = kFormatBold | kFormatClosing;
    const FormatChange changes[] = {open, close};
    ASSERT_TRUE(font->RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, 0,
                                                 changes, 2));
    EXPECT_TRUE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('b', 0, kStyleBold));
    // The bold letter must be stored under the bold style alone; a record under style 0 would mean
    // that the format change was ignored.
    EXPECT_FALSE(font->HasCharacterInTexture('b', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('<', 0, 0)) << "tag characters are skipped";
}

TEST_F(DynamicFontAtlasTest, OffsetsMapToCharacterIndices)
{
    std::vector<CharacterInfo> records;
    for (unsigned c : {'a', 'b', 'c'})
    {
        CharacterInfo r;
        r.index = c;
        r.width = 5.0f;
        records.push_back(r);
    }
    Font* font = MakeStaticFont(records);
    const uint16_t text[] = {'a', 'b', 'c'};
    // With widths of 5 the characters end at 5, 10 and 15. Offset 4 falls in index 0 and offset 7
    // in index 1, while 20 lies past the end and gives the length, 3.
    EXPECT_EQ(font->FindCharacterIndexAtOffset(text, 3, 0, 0, 4.0f), 0u);
    EXPECT_EQ(font->FindCharacterIndexAtOffset(text, 3, 0, 0, 7.0f), 1u);
    EXPECT_EQ(font->FindCharacterIndexAtOffset(text, 3, 0, 0, 20.0f), 3u);
    const uint16_t unknown[] = {'a', 'z'};
    // Offset 7 is past the first character's end at 5, so the search needs the second one, which
    // has no record. The all-ones result marks that failure and differs from the length returned
    // for an offset past the text.
    EXPECT_EQ(font->FindCharacterIndexAtOffset(unknown, 2, 0, 0, 7.0f), 0xFFFFFFFFu);
}

TEST_F(DynamicFontAtlasTest, DeviceResetEmptiesEveryDynamicAtlas)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(Request(*font, Text(u"abc")));
    // Zeroed after the request, so that the flush counted below comes from the reset alone.
    gFlushes = 0;
    ResetAllDynamicFontTextures();
    EXPECT_FALSE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_TRUE(font->GetCharacterRects().empty());
    EXPECT_EQ(gFlushes, 1);
}

namespace
{
std::atomic<int> gAllocations{0};
void CountAnyAllocate(void* block, size_t, MemoryLabel, int32_t, int32_t, const char*, int)
{
    // A null block is an allocation that failed, and it is not counted.
    if (block != nullptr)
        ++gAllocations;
}
void CountAnyAllocateOptions(void* block, size_t, int32_t, MemoryLabel, int32_t, const char*, int)
{
    if (block != nullptr)
        ++gAllocations;
}
void CountAnyReallocate(void*, void*, size_t, int32_t, MemoryLabel, int32_t, const char*, int)
{
    ++gAllocations;
}
// The entries for frees stay null, since this test asks only whether memory is taken. Blocks of
// all labels count, unlike in a check of one subsystem.
constexpr AllocationObserver kCountingObserver = {&CountAnyAllocate, &CountAnyAllocateOptions, &CountAnyReallocate,
                                                  nullptr, nullptr};
} // namespace

TEST_F(DynamicFontAtlasTest, RequestingGlyphsTheAtlasHasAllocatesNothing)
{
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    const std::u16string text = u"Velto <b>bold</b> text";
    FormatChange open, close;
    // The opening tag fills indices 6 to 8 and the closing one 13 to 16, so skips of 3 and 4
    // resume at 9 and 17.
    open.position = 6;
    open.skipCount = 3;
    open.flags = kFormatBold;
    close.position = 13;
    close.skipCount = 4;
    close.flags = kFormatBold | kFormatClosing;
    const FormatChange changes[] = {open, close};
    // The text and the format records are built outside the lambda, so a call takes no memory on
    // the test's side.
    auto request = [&]
    {
        return font->RequestCharactersInTexture(reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, 0,
                                                changes, 2);
    };
    ASSERT_TRUE(request());
    // Two requests run before counting starts, so packing the glyphs and any growth of reused
    // storage are already done.
    ASSERT_TRUE(request());
    gAllocations = 0;
    SetAllocationObserver(&kCountingObserver);
    // While the observer is set every allocation counts, whatever its source, so the loop does
    // nothing but request; the check itself comes after the observer is removed.
    for (int i = 0; i < 10; ++i)
        request();
    SetAllocationObserver(nullptr);
    EXPECT_EQ(gAllocations.load(), 0);
}
