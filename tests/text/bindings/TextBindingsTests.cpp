// Fonts, GUI text and the native text generator through the managed API:
// creation, glyph requests and records (with CharacterInfo's derived
// metrics), GUIText's text setter and the generator's lifetime and results.
#include "Platform/ambrel/New.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "core/math/Color.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/GUIText.h"
#include "managed/engine-api/Fonts.h"
#include "managed/engine-api/TextGenerators.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
// The font is read from the system, and tests that cannot do without it skip when DynamicFont
// returns null.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextBindings : public renderingtest::RenderingApiTest
{
protected:
    void TearDown() override
    {
        // The native objects are destroyed before the base fixture takes down its own state.
        made.DestroyAll();
        RenderingApiTest::TearDown();
    }
    // A dynamic DejaVu font at size 16, as a script gets it.
    VE::Font* DynamicFont()
    {
        std::ifstream in(kDejaVu, std::ios::binary);
        // The bytes are kept in a fixture member, so they outlive this function. A second call in
        // the same test overwrites them.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
        // No family name is given, as the face comes from the bytes. They are set before
        // LoadDynamicFont, and the material and texture are read only after ResetCachedTexture.
        Font* font = Font::CreateDynamicFont({}, 16);
        font->SetFontData(bytes.data(), bytes.size());
        font->LoadDynamicFont();
        font->ResetCachedTexture();
        made.push_back(font);
        // The material and the texture are objects of their own, so each is recorded for clean-up
        // beside the font, unless it is null.
        if (Object* material = font->GetMaterial().Get())
            made.push_back(material);
        if (Object* texture = font->GetTexturePPtr().Get())
            made.push_back(texture);
        return Wrap<VE::Font>(font);
    }
    renderingtest::MadeObjects made;
    std::vector<char> bytes;
};

TEST_F(TextBindings, ANamedFontIsAStaticFontOfThatName)
{
    auto* font = NewManaged<VE::Font>("Font");
    // The constructor is called by hand, as NewManaged is given only the class name. The native
    // font is looked up after it has run.
    font->CtorWithName(ambrel::NewString("Plain"));
    Font* native = NativeOf<Font>(font);
    ASSERT_NE(native, nullptr);
    made.push_back(native);
    EXPECT_STREQ(native->GetName(), "Plain");
    EXPECT_FALSE(font->get_dynamic());
    // No font data was given, so there is no glyph to find, and the record lookup reports this by
    // returning false.
    EXPECT_FALSE(font->HasCharacter(u'A'));
    VE::CharacterInfo info{};
    EXPECT_FALSE(font->GetCharacterInfoPlain(u'A', info));
}

TEST_F(TextBindings, ADynamicFontRendersRequestedGlyphsAndReportsTheirRecords)
{
    VE::Font* font = DynamicFont();
    if (font == nullptr)
        GTEST_SKIP() << kDejaVu << " is missing";
    EXPECT_TRUE(font->get_dynamic());
    EXPECT_EQ(font->get_fontSize(), 16);
    // The plain calls pass neither size nor style, so these glyphs are filed under the font's own
    // size and the lookup below must use the plain form as well.
    font->RequestCharactersInTexturePlain(ambrel::NewString("AB"));
    EXPECT_TRUE(font->HasCharacter(u'A'));
    VE::CharacterInfo info{};
    ASSERT_TRUE(font->GetCharacterInfoPlain(u'A', info));
    EXPECT_EQ(info.index, 'A');
    EXPECT_GT(info.width, 0.0f);
    EXPECT_EQ(info.size, 0) << "the font's own size reads as 0";
    EXPECT_EQ(info.ascent, font->get_ascent());
    EXPECT_GT(info.get_glyphHeight(), 0);
    EXPECT_GT(info.get_maxX(), info.get_minX());
    // A bold request at another size is a separate record.
    font->RequestCharactersInTexture(ambrel::NewString("A"), 24, VE::FontStyle::Bold);
    VE::CharacterInfo bold{};
    // The lookup passes the same size and style as the request, because they are part of what
    // identifies a record.
    ASSERT_TRUE(font->GetCharacterInfo(u'A', bold, 24, VE::FontStyle::Bold));
    EXPECT_EQ(bold.size, 24);
    EXPECT_EQ(bold.style, VE::FontStyle::Bold);
    EXPECT_GT(bold.width, info.width);
    ambrel::ArrayOf<VE::CharacterInfo>* all = font->get_characterInfo();
    ASSERT_NE(all, nullptr);
    // At least three records must exist: A and B at the font's own size, and the bold A at 24.
    EXPECT_GE(all->length, 3u);
}

TEST_F(TextBindings, CharacterInfoDerivesItsMetricsAndCornersFromTheRecord)
{
    VE::CharacterInfo c{};
    c.ascent = 12;
    // The rectangle starts at its top edge and has a negative height. The horizontal edges are 1
    // and 1 + 6 = 7. Vertically the ascent is added: the top is 12 - 2 = 10 and the bottom 10 - 8
    // = 2, which gives a glyph height of 8.
    c.vert = VE::Rect{1.0f, -2.0f, 6.0f, -8.0f};
    c.uv = VE::Rect{0.25f, 0.5f, 0.125f, 0.25f};
    EXPECT_EQ(c.get_minX(), 1);
    EXPECT_EQ(c.get_maxX(), 7);
    EXPECT_EQ(c.get_maxY(), 10);
    EXPECT_EQ(c.get_minY(), 2);
    EXPECT_EQ(c.get_glyphWidth(), 6);
    EXPECT_EQ(c.get_glyphHeight(), 8);
    // Moving the right edge leaves the left one at 1, so the width becomes 9 - 1 = 8.
    c.set_maxX(9);
    EXPECT_EQ(c.get_glyphWidth(), 8);
    // Moving the bottom from 2 to 0 has to stretch the height from 8 to 10, not shift the whole
    // glyph.
    c.set_minY(0);
    EXPECT_EQ(c.get_minY(), 0);
    EXPECT_EQ(c.get_maxY(), 10) << "the top stays";
    // Flipped glyphs swap the two off-diagonal corners.
    const VE::Vector2 br = c.get_uvBottomRightUnFlipped();
    // Both corners are read before the flag is set and serve as the expected values for the
    // swapped pair.
    const VE::Vector2 tl = c.get_uvTopLeftUnFlipped();
    c.flipped = true;
    EXPECT_EQ(c.get_uvBottomRight().x, tl.x);
    EXPECT_EQ(c.get_uvBottomRight().y, tl.y);
    EXPECT_EQ(c.get_uvTopLeft().x, br.x);
    EXPECT_EQ(c.get_uvTopLeft().y, br.y);
}

TEST_F(TextBindings, GUITextTakesItsTextFromScripts)
{
    GUIText* text = NewObject<GUIText>();
    text->Reset();
    made.push_back(text);
    Wrap<VE::GUIText>(text)->set_text(ambrel::NewString("Velto <b>bold</b>"));
    // The setter stores the markup as plain characters, so the tags come back unchanged.
    EXPECT_EQ(text->GetText(), "Velto <b>bold</b>");
}

TEST_F(TextBindings, TheNativeGeneratorLivesFromInitToDisposeAndReportsItsLayout)
{
    VE::Font* font = DynamicFont();
    if (font == nullptr)
        GTEST_SKIP() << kDejaVu << " is missing";
    // A stand-in for the managed generator: its pointer field at +16.
    alignas(16) unsigned char self[32] = {};
    // The buffer starts zeroed, so the pointer field is null until Init writes it, and 32 bytes
    // leave room for a pointer at offset 16.
    const auto obj = reinterpret_cast<ScriptingObjectPtr>(self);
    using Self = void (*)(ScriptingObjectPtr);
    using Count = int32_t (*)(ScriptingObjectPtr);
    using Populate = ScriptingBool (*)(ScriptingObjectPtr, ICallString, ScriptingObjectPtr, ColorRGBA*, int32_t, float,
                                       float, int32_t, ScriptingBool, ScriptingBool, int32_t, int32_t, int32_t, int32_t,
                                       ScriptingBool, int32_t, float, float, float, float, ScriptingBool);
    // Functions are found by name and the signature is supplied here, so the compiler cannot check
    // one against the other. A change to a native parameter list must be repeated in these types.
    auto init = apitest::NativeCall<Self>("VeltoEngine.TextGenerator::Init");
    auto dispose = apitest::NativeCall<Self>("VeltoEngine.TextGenerator::Dispose_cpp");
    auto populate = apitest::NativeCall<Populate>("VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp");
    auto vertexCount = apitest::NativeCall<Count>("VeltoEngine.TextGenerator::get_vertexCount");
    auto characterCount = apitest::NativeCall<Count>("VeltoEngine.TextGenerator::get_characterCount");
    auto lineCount = apitest::NativeCall<Count>("VeltoEngine.TextGenerator::get_lineCount");
    auto usedSize = apitest::NativeCall<Count>("VeltoEngine.TextGenerator::get_fontSizeUsedForBestFit");
    auto extents = apitest::NativeCall<void (*)(ScriptingObjectPtr, Rectf*)>(
        "VeltoEngine.TextGenerator::INTERNAL_get_rectExtents");

    init(obj);
    ASSERT_NE(*reinterpret_cast<void**>(self + 16), nullptr);
    EXPECT_EQ(vertexCount(obj), 0) << "nothing before the first population";
    ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    ambrel::String* str = ambrel::NewString("ab <b>cd</b>\nef");
    // The values mostly match those in Settings below: size 16, a best-fit range of 10 to 40, an
    // area of 300 by 100 and a pivot in the middle.
    const ScriptingBool valid = populate(obj, ICallString{reinterpret_cast<ScriptingStringPtr>(str)},
                                         reinterpret_cast<ScriptingObjectPtr>(font), &white, 16, 1.0f, 1.0f, 0, 1, 0,
                                         10, 40, 1, 1, 0, 0, 300.0f, 100.0f, 0.5f, 0.5f, 0);
    EXPECT_EQ(valid, 1);
    // Tags count as characters too: "ab " is 3, "<b>" 3, "cd" 2, "</b>" 4, the line break 1 and
    // "ef" 2. That makes 15, and the end adds one.
    EXPECT_EQ(characterCount(obj), 16) << "one per character plus the end";
    EXPECT_EQ(lineCount(obj), 2);
    // Each of the 16 entries has a quad of four vertices, tags, line break and end included, which
    // makes 64.
    EXPECT_EQ(vertexCount(obj), 16 * 4);
    EXPECT_EQ(usedSize(obj), 16);
    Rectf rect;
    extents(obj, &rect);
    EXPECT_FLOAT_EQ(rect.width, 300.0f + 0.0001f);
    dispose(obj);
    EXPECT_EQ(*reinterpret_cast<void**>(self + 16), nullptr) << "the pointer field is cleared";
    dispose(obj); // a second dispose does nothing
    // A search pinned to position 0 is a starts-with test, so only the exception's name is fixed
    // and the rest of the message is free.
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { vertexCount(obj); }).rfind("NullReferenceException", 0), 0u);
}

VE::TextGenerationSettings Settings(VE::Font* font)
{
    // The braces zero the fields not set below, among them the style, the anchor, the overflow
    // modes and best fit. Tests start from this base and change only what they are about.
    VE::TextGenerationSettings s{};
    s.font = font;
    s.color = VE::Color{1.0f, 1.0f, 1.0f, 1.0f};
    s.fontSize = 16;
    s.lineSpacing = 1.0f;
    s.richText = true;
    s.scaleFactor = 1.0f;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 40;
    s.generationExtents = VE::Vector2{300.0f, 100.0f};
    s.pivot = VE::Vector2{0.5f, 0.5f};
    return s;
}

TEST_F(TextBindings, SettingsEqualityIgnoresOutOfBoundsAndToleratesFloatNoise)
{
    VE::TextGenerationSettings a = Settings(nullptr);
    VE::TextGenerationSettings b = a;
    b.generateOutOfBounds = true;
    EXPECT_TRUE(a.Equals(b)) << "generateOutOfBounds takes no part";
    // The sum rounds to the next float above 1, about 1.00000012, so the two colours really differ
    // and an exact comparison would fail.
    b.color.r = 1.0f + 1e-7f;
    EXPECT_TRUE(a.Equals(b));
    // Starting again from a copy of a leaves one changed field at a time, so each inequality can
    // be put down to that field.
    b = a;
    b.pivot.y = 0.75f;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.textAnchor = VE::TextAnchor::LowerRight;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.horizontalOverflow = VE::HorizontalWrapMode::Overflow;
    EXPECT_FALSE(a.Equals(b));
}

TEST_F(TextBindings, TheManagedGeneratorLaysOutOnceAndFillsItsListsLazily)
{
    VE::Font* font = DynamicFont();
    if (font == nullptr)
        GTEST_SKIP() << kDejaVu << " is missing";
    auto* gen = ambrel::New<VE::TextGenerator>();
    ASSERT_NE(gen->m_Ptr, nullptr) << "the constructor made the native generator";
    EXPECT_EQ(gen->get_vertexCount(), 0);
    EXPECT_EQ(gen->get_characterCountVisible(), 0);
    ambrel::String* text = ambrel::NewString("ab <b>cd</b>\nef");
    const VE::TextGenerationSettings s = Settings(font);
    ASSERT_TRUE(gen->Populate(text, s));
    EXPECT_TRUE(gen->m_HasGenerated);
    EXPECT_FALSE(gen->m_CachedCharacters) << "the lists fill on first read";
    ambrel::List* characters = gen->get_characters();
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->size, 16);
    EXPECT_TRUE(gen->m_CachedCharacters);
    EXPECT_EQ(gen->get_lines()->size, 2);
    // The list's backing array is read directly. Indices 0 and 1 are valid because the size was
    // checked to be 16.
    auto* chars = static_cast<ambrel::ArrayOf<VE::UICharInfo>*>(characters->items);
    EXPECT_GT((*chars)[1].cursorPos.x, (*chars)[0].cursorPos.x);
    EXPECT_GT((*chars)[0].charWidth, 0.0f);
    // Visible characters: the vertices past the first four, in fours, at most the length.
    EXPECT_EQ(gen->get_characterCountVisible(), std::min(text->length, (gen->get_vertexCount() - 4) / 4));

    // The same string (another object, same text) and equal settings: no new layout.
    VE::TextGenerationSettings same = s;
    // This is the one field that equality leaves out, so the settings still count as the same.
    same.generateOutOfBounds = true;
    // A new string object with the same characters shows that the text is compared by content, not
    // by reference.
    EXPECT_TRUE(gen->Populate(ambrel::NewString("ab <b>cd</b>\nef"), same));
    EXPECT_TRUE(gen->m_CachedCharacters) << "the cached lists stay valid";
    // A change lays out again; Invalidate forces it too.
    VE::TextGenerationSettings wider = s;
    // The extents do take part in equality, so going from 300 to 400 must drop the cached lists.
    wider.generationExtents.x = 400.0f;
    EXPECT_TRUE(gen->Populate(text, wider));
    EXPECT_FALSE(gen->m_CachedCharacters);
    // Reading the list sets the cached flag again. Without this the flag would already be false,
    // and the check after Invalidate would prove nothing.
    gen->get_characters();
    gen->Invalidate();
    EXPECT_TRUE(gen->Populate(text, wider));
    EXPECT_FALSE(gen->m_CachedCharacters);

    const float width = gen->GetPreferredWidth(ambrel::NewString("abc"), s);
    EXPECT_GT(width, 0.0f);
    EXPECT_LT(width, 300.0f) << "overflowing, the bounds follow the text";
    // Three lines must stand taller than the two lines of the earlier text.
    EXPECT_GT(gen->GetPreferredHeight(ambrel::NewString("a\nb\nc"), s), gen->GetPreferredHeight(text, s));

    ambrel::ArrayOf<VE::UILineInfo>* lines = gen->GetLinesArray();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->length, 3u);
    gen->Dispose();
    EXPECT_EQ(gen->m_Ptr, nullptr);
    // The pointer is already null here, so the second call must do nothing.
    gen->Dispose();
}

TEST_F(TextBindings, AStaticFontDropsSizeStyleAndBestFitWithWarnings)
{
    auto* font = NewManaged<VE::Font>("Font");
    font->CtorWithName(ambrel::NewString("Plain"));
    made.push_back(NativeOf<Font>(font));
    auto* gen = ambrel::New<VE::TextGenerator>();
    VE::TextGenerationSettings s = Settings(font);
    // Together with the size of 16 from Settings, the font now asks for all three things that a
    // static font has to give up.
    s.fontStyle = VE::FontStyle::Bold;
    s.resizeTextForBestFit = true;
    // The recorder has to exist before the settings are validated, or the warnings would go by
    // unseen.
    bindingtest::LogRecorder log;
    const VE::TextGenerationSettings v = gen->ValidatedSettings(s);
    EXPECT_EQ(v.fontSize, 0);
    EXPECT_EQ(v.fontStyle, VE::FontStyle::Normal);
    EXPECT_FALSE(v.resizeTextForBestFit);
    // Size and style are both dropped but share one warning, so the count is 1 and not 2.
    EXPECT_EQ(log.Count(VE::TextGenerator::kSizeAndStyleWarning), 1u);
    EXPECT_EQ(log.Count(VE::TextGenerator::kBestFitWarning), 1u);
    // The last settings are kept as passed in.
    gen->Populate(ambrel::NewString("x"), s);
    // Keeping the caller's 16, not the validated 0, lets a later call with the same settings
    // compare equal.
    EXPECT_EQ(gen->m_LastSettings.fontSize, 16);
    EXPECT_TRUE(gen->m_LastSettings.resizeTextForBestFit);
    // A dynamic font passes unchanged.
    VE::Font* dynamic = DynamicFont();
    // A missing font file leaves out only this last part, since the static font has been checked
    // by now.
    if (dynamic != nullptr)
    {
        s.font = dynamic;
        const VE::TextGenerationSettings d = gen->ValidatedSettings(s);
        EXPECT_EQ(d.fontSize, 16);
        EXPECT_TRUE(d.resizeTextForBestFit);
    }
    gen->Dispose();
}
} // namespace
