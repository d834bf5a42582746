// Font settings and the font rebuild tracker: a loaded record's sizes come
// back within [0, 300]; each text is tracked once per font, a font leaves
// with its last text, and every atlas rebuild reaches each tracked text of
// that font exactly once however many fonts came and went; and a font's
// character table keeps codes outside 0..255 out of its direct table.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/text/Font.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace fonttest
{
// A text whose dirty mark fails while `fail` is set.
struct ThrowingText : VeltoEngine::UI::Text
{
    // Has to stay false while the text is being set up, since giving it a font or a string may
    // mark it dirty too.
    bool fail;
    void Ctor() { Text::Ctor(); }
    // Registered as virtual below, so the tracker's refresh of a plain Text reaches this method
    // for an object of this class. When it doesn't fail, it does what the base does.
    void MarkAllDirty()
    {
        if (fail)
            ambrel::Raise(
                ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "refresh failed"));
        Text::MarkAllDirty();
    }
};
} // namespace fonttest

AMBREL_MANAGED_NAME(fonttest::ThrowingText, "Tests", "ThrowingText")

AMBREL_REGISTER(UIFontTestClasses)
{
    using namespace ambrel;
    using fonttest::ThrowingText;
    // With Text named as the parent, only the added field and the two methods that differ are
    // listed here.
    DefineClass<ThrowingText>(uitest::kTestAssembly, "Tests", "ThrowingText")
        .Parent("VeltoEngine.UI", "Text")
        .Field("fail", &ThrowingText::fail)
        .Method<&ThrowingText::Ctor>(".ctor")
        .Method<&ThrowingText::MarkAllDirty>("MarkAllDirty", kMethodPublic | kMethodVirtual);
}

namespace
{
using namespace uitest;
using namespace graphictest;
using namespace texttest;
using VE::Vector2;
using VE::UI::FontRebuildTracker;
using VE::UI::FontSettings;
using Lines = std::vector<std::string>;
using Bytes = dynamic_array<uint8_t>;

// The scripting API and the class library name the same class pointer by two types. This changes
// the type only, so it relies on both meaning the same object.
ScriptingClassPtr ClassOf(ambrel::Class* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

// The component written as a scene stores it, then read into another.
void StoreAndRead(VE::MonoBehaviour* stored, VE::MonoBehaviour* read)
{
    // One class serves all three passes: the stored component is written to bytes, its layout is
    // recorded as a type tree, and the bytes are read into the other component against that tree.
    // Both components must therefore be of this class.
    ScriptingClassPtr klass = ClassOf(stored->klass);
    Bytes bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0, &sink);
        TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(stored), klass, nullptr);
        // Ends the writing before the bytes are read below.
        transfer.CompleteWriting();
    }
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, 0);
        // The outer node has the name and type that the reader asks for in BeginField; if they
        // differed, the field would not be found.
        transfer.BeginNode("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(stored), klass, nullptr);
        transfer.EndNode();
    }
    MemoryCacheReader source(bytes);
    TypeCheckedReadTransfer transfer(0, kMemTempAlloc);
    transfer.SetupRead(&source, 0, bytes.size(), tree);
    // A fatal failure leaves only this helper. The calling test goes on, and then fails on the
    // values that were never read.
    ASSERT_NE(transfer.BeginField("Base", "MonoBehaviour", nullptr, true), 0);
    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(read), klass, nullptr);
    transfer.EndField();
    transfer.End();
}

class FontTrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        // Making the canvas may queue work. The pass empties the queue, so that later checks of it
        // see only what the test caused.
        RebuildPass();
        Journal().clear();
    }
    void TearDown() override { DisposeTextGenerators(); }
    // The string is set as well, so the text has something to draw. With its font set on an
    // enabled text, it is tracked without a call to Track.
    Text* NewText(const char* name, VE::Font* font)
    {
        auto* t = scene.NewGraphic<Text>(name, canvas);
        t->set_font(font);
        t->set_text(ambrel::NewString("Text"));
        return t;
    }
    // Members are destroyed in reverse order, so the fonts outlast the world whose texts use them.
    // The scene holds a reference to the world and has to come after it.
    TestFonts fonts;
    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
};

TEST_F(FontTrackingTest, ALoadedRecordKeepsItsSizesWithinTheLimits)
{
    auto* stored = scene.NewGraphic<Text>("Stored", canvas);
    FontSettings* s = stored->m_FontData;
    EXPECT_EQ(s->fontSize, 14) << "a new text has the default record";
    EXPECT_EQ(s->autoSizeMin, 10);
    EXPECT_EQ(s->autoSizeMax, 40);
    EXPECT_TRUE(s->richText);
    EXPECT_EQ(s->lineSpacing, 1.0f);
    // Written straight into the record, so that values out of range get into the stored bytes. On
    // loading, 500 comes back as 300 and -3 as 0, while 120 is within the limits and stays.
    s->fontSize = 500;
    s->autoSizeMin = -3;
    s->autoSizeMax = 120;
    s->lineSpacing = 2.5f;
    s->alignment = VE::TextAnchor::LowerCenter;
    stored->m_Text = ambrel::NewString("Stored");

    auto* read = scene.NewGraphic<Text>("Read", canvas);
    StoreAndRead(stored, read);
    EXPECT_EQ(read->get_fontSize(), 300);
    EXPECT_EQ(read->get_autoSizeMin(), 0);
    EXPECT_EQ(read->get_autoSizeMax(), 120);
    EXPECT_EQ(read->get_lineSpacing(), 2.5f);
    EXPECT_EQ(read->get_alignment(), VE::TextAnchor::LowerCenter);
    EXPECT_EQ(ambrel::StringToUTF8(read->get_text()), "Stored");

    auto* plain = VE::New<FontSettings>();
    EXPECT_EQ(plain->fontSize, 0) << "the plain constructor leaves the record zero";
    EXPECT_EQ(plain->lineSpacing, 0.0f);
    EXPECT_FALSE(plain->richText);
}

TEST_F(FontTrackingTest, EachTextIsListedOnceAndAFontLeavesWithItsLastText)
{
    VE::Font* font = fonts.Bitmap(16);
    Text* a = NewText("A", font);
    Text* b = NewText("B", font);
    // A is in the list already because NewText gave it a font, so the count stays at 2 and doesn't
    // become 3.
    FontRebuildTracker::Track(a);
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(font), 2) << "tracking again lists it once";
    // A null text and a text without a font are both passed over: neither adds a font to the
    // tracker.
    FontRebuildTracker::Track(nullptr);
    auto* fontless = scene.NewGraphic<Text>("Fontless", canvas);
    FontRebuildTracker::Track(fontless);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);

    // Disabling a text takes it off its font's list. The count goes from 2 to 1, and with B gone
    // as well the font itself leaves.
    a->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(font), 1);
    b->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    // Empties the queue first, since otherwise A could still be in it from earlier changes and the
    // check below would prove nothing.
    RebuildPass();
    VE::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_FALSE(QueuedForGraphic(a)) << "a rebuild with no tracked texts does nothing";

    b->set_enabled(true);
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(font), 1) << "a new list";
}

// Each font that entered the tracker used to add one more handler to the
// engine's event, never removed: a rebuild then refreshed a text once per
// font ever tracked.
TEST_F(FontTrackingTest, EveryRebuildRefreshesEachTrackedTextOfTheFontOnce)
{
    VE::Font* first = fonts.Bitmap(16);
    VE::Font* second = fonts.Dynamic();
    if (second == nullptr)
        GTEST_SKIP() << "DejaVu Sans is missing";
    Text* a = NewText("A", first);
    Text* b = NewText("B", first);
    Text* c = NewText("C", second);
    RebuildPass();
    // Only A has a listener, so the number of journal lines after a rebuild is the number of times
    // A was refreshed.
    a->add_verticesDirty(DirtyListener::Action("Vertices"));
    auto rebuildFirst = [&]
    {
        Journal().clear();
        VE::Font::InvokeTextureRebuilt_Internal(first);
        return Journal().size();
    };

    // B shares the font and has no listener, so it is checked through the queue instead, as is C,
    // which must stay out of it.
    EXPECT_EQ(rebuildFirst(), 1u);
    EXPECT_TRUE(QueuedForGraphic(b));
    EXPECT_FALSE(QueuedForGraphic(c)) << "another font's text";
    RebuildPass();

    // Both fonts leave and come back, twice.
    for (int round = 0; round < 2; ++round)
    {
        for (Text* t : {a, b, c})
            t->set_enabled(false);
        EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
        EXPECT_EQ(VE::Font::s_TextureRebuilt, nullptr) << "no handler stays behind";
        // Enabled in the opposite order, so the second font now enters the tracker ahead of the
        // first.
        for (Text* t : {c, b, a})
            t->set_enabled(true);
        RebuildPass();
        EXPECT_EQ(rebuildFirst(), 1u) << "round " << round;
        RebuildPass();
    }
}

TEST_F(FontTrackingTest, ATextWhoseRefreshFailsIsLoggedAndTheOthersStillRefresh)
{
    VE::Font* font = fonts.Bitmap(16);
    // Given its font before the good text gets one, so the failing refresh comes first and would
    // stop the other if the error got through.
    auto* bad = scene.NewGraphic<fonttest::ThrowingText>("Bad", canvas);
    bad->set_font(font);
    Text* good = NewText("Good", font);
    RebuildPass();
    bad->fail = true;
    LogRecorder log;
    VE::Font::InvokeTextureRebuilt_Internal(font);
    // Reset at once, so that later dirty marks on this text, such as those during clean-up, don't
    // raise again.
    bad->fail = false;
    EXPECT_EQ(log.Count("refresh failed"), 1u);
    EXPECT_TRUE(QueuedForGraphic(good)) << "the text after the failing one";
}

// A code is stored in the 256-entry direct table only when it lies in
// 0..255; -1 takes the entry's position; any other code, negative ones
// included, goes to the keyed map and never lands on another slot.
TEST_F(FontTrackingTest, CharacterCodesOutsideTheDirectTableNeverWriteIntoIt)
{
    VE::Font* font = fonts.Bitmap(16);
    // The widths in the table below all differ, so a width found under the wrong code tells which
    // entry landed there.
    auto entry = [](int32_t index, float width)
    {
        VE::CharacterInfo c{};
        c.index = index;
        c.width = width;
        c.vert = VE::Rect{0, 0, width, -16};
        return c;
    };
    // The -1 stands at position 2 and so becomes code 2. Cut to eight bits, -7, 256, -256 and
    // 0x7FFFFFFF would land on 249, 0, 0 and 255, slots that the loop below expects to be empty.
    const VE::CharacterInfo entries[] = {entry(-7, 3),   entry('B', 5),        entry(-1, 4), entry(256, 8),
                                         entry(-256, 9), entry(0x7FFFFFFF, 2), entry('A', 6)};
    auto* table = static_cast<ambrel::ArrayOf<VE::CharacterInfo>*>(
        ambrel::NewArray(ambrel::ClassOf<VE::CharacterInfo>(), std::size(entries)));
    std::copy(std::begin(entries), std::end(entries), table->begin());
    font->set_characterInfo(table);

    ambrel::ArrayOf<VE::CharacterInfo>* back = font->get_characterInfo();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->length, std::size(entries));
    // The entries come back in the order they were given, with the code 2 in place of -1 and the
    // codes outside the table unchanged.
    const int32_t codes[] = {-7, 'B', 2, 256, -256, 0x7FFFFFFF, 'A'};
    for (size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ((*back)[i].index, codes[i]) << "entry " << i;

    auto* native = static_cast<Font*>(static_cast<::Object*>(font->m_CachedPtr));
    for (unsigned int c = 0; c < 256; ++c)
    {
        // Three codes have an entry in the direct range, and the other 253 must give a width of 0.
        const float expected = c == 'A' ? 6.0f : c == 'B' ? 5.0f : c == 2 ? 4.0f : 0.0f;
        EXPECT_EQ(native->GetCharacterWidth(c), expected) << "code " << c;
    }
    EXPECT_EQ(native->GetCharacterWidth(256), 8.0f) << "above the table: the keyed map";
    VE::CharacterInfo info{};
    EXPECT_TRUE(font->GetCharacterInfoPlain(u'A', info));
    EXPECT_EQ(info.width, 6.0f);
}
} // namespace
