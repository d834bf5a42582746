// Text: setters mark only real changes (an emptied text only its vertices),
// the font setter moves the text between the fonts' trackers, dynamic fonts
// generate at screen size and scale back, fonts of fixed glyph bitmaps scale
// by their own size, the last four generated vertices are never drawn, the
// aligned corner snaps to the pixel grid, preferred sizes come from the
// layout generator without touching the mesh's, and an atlas rebuild inside
// the canvas update rebuilds the other texts of the font in that update.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/ui/Canvas.h"
#include "managed/ui/LayoutRebuild.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using namespace graphictest;
using namespace texttest;
using VE::Vector2;
using VE::UI::FontRebuildTracker;
using Lines = std::vector<std::string>;

// Texts sit on a 400 by 200 canvas and use the dynamic font. A test either calls Build to fill the
// shared vertex helper directly, or RebuildPass to go through the canvas update with its queues
// and journal.
class TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvasObject = scene.NewCanvas("Canvas", Vector2{400, 200});
        canvas = canvasObject->GetComponent<VE::Canvas>();
        font = fonts.Dynamic();
        // Skipping returns before the vertex helper is made, but TearDown still runs. That is why
        // it tests vh for null.
        if (font == nullptr)
            GTEST_SKIP() << "DejaVu Sans is missing";
        vh = VE::New<VertexHelper>();
        // Works off what making the canvas queued, so that it does not mix with the first text of
        // a test.
        RebuildPass();
        Journal().clear();
    }
    void TearDown() override
    {
        if (vh != nullptr)
            vh->Release();
        // Has to run while the texts still exist, because they are found by a search of live
        // objects. The world and the fonts are destroyed after TearDown.
        DisposeTextGenerators();
    }
    // The new text is still queued when it is returned. Tests that check for marks or queue
    // entries run a RebuildPass first, or the creation itself would count as a change.
    template <typename T = Text> T* NewText(const char* name, const char* text, Vector2 size = Vector2{160, 40})
    {
        T* t = scene.NewGraphic<T>(name, canvasObject, size);
        t->set_font(font);
        t->set_text(ambrel::NewString(text));
        return t;
    }
    // Calls through the managed virtual, so a derived text's own method would run. The mesh lands
    // in vh and the canvas queues are not involved.
    void Build(Text* t) { ambrel::CallVirtual<&Graphic::OnPopulateMesh>(t, vh); }
    // Call this after the first RebuildPass. The three actions journal "layout dirty", "vertices
    // dirty" and "material dirty", and setting up the text would already produce such lines.
    void Listen(Text* t)
    {
        t->add_layoutDirty(DirtyListener::Action("Layout"));
        t->add_verticesDirty(DirtyListener::Action("Vertices"));
        t->add_materialDirty(DirtyListener::Action("Material"));
    }
    ::UI::Canvas& NativeCanvas() { return *static_cast<::UI::Canvas*>(static_cast<::Object*>(canvas->m_CachedPtr)); }

    TestFonts fonts; // outlives the world: texts leave their fonts first
    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvasObject = nullptr;
    VE::Canvas* canvas = nullptr;
    VE::Font* font = nullptr;
    VertexHelper* vh = nullptr;
};

TEST_F(TextTest, TheTextSetterMarksOnlyChangesAndAnEmptiedTextOnlyItsVertices)
{
    Text* t = NewText("T", "Hello");
    RebuildPass();
    Listen(t);
    const Lines both{"vertices dirty", "layout dirty"};
    struct Step
    {
        const char* value; // null: a null string
        const char* stored;
        Lines marks;
    } steps[] = {
        // Emptied text marks its layout too: a label sized by layout shrinks.
        {"Hello", "Hello", {}}, {"World", "World", both}, {nullptr, "", both}, {nullptr, "", {}},
        {"", "", {}},           {"Again", "Again", both}, {"", "", both},
    };
    // The order of the steps matters, because each one is compared with what the one before
    // stored. The first null changes "World" to the empty string and marks both; the second null
    // and the "" after it find the empty string already there and mark nothing.
    for (const Step& s : steps)
    {
        Journal().clear();
        t->set_text(s.value != nullptr ? ambrel::NewString(s.value) : nullptr);
        ASSERT_NE(t->get_text(), nullptr) << "an emptied text holds the empty string";
        EXPECT_EQ(ambrel::StringToUTF8(t->get_text()), s.stored);
        EXPECT_EQ(Journal(), s.marks) << (s.value ? s.value : "null");
        // The text is queued exactly when something was marked. The pass at the end of the step
        // empties the queue, so this reflects the current step alone.
        EXPECT_EQ(QueuedForGraphic(t), !s.marks.empty());
        RebuildPass();
    }
}

// The "same" values are the ones a new text holds, so the table also pins the defaults, such as
// font size 14, line spacing 1 and an auto size range of 10 to 40.
TEST_F(TextTest, SettingAValueItHoldsMarksNothingAndAnotherValueMarksGeometryAndLayout)
{
    Text* t = NewText("T", "Hello");
    RebuildPass();
    Listen(t);
    struct Setting
    {
        const char* name;
        std::function<void()> same, other;
        std::function<bool()> changed;
    } settings[] = {
        {"fontSize", [&] { t->set_fontSize(14); }, [&] { t->set_fontSize(20); },
         [&] { return t->get_fontSize() == 20; }},
        {"lineSpacing", [&] { t->set_lineSpacing(1.0f); }, [&] { t->set_lineSpacing(1.5f); },
         [&] { return t->get_lineSpacing() == 1.5f; }},
        {"alignment", [&] { t->set_alignment(VE::TextAnchor::UpperLeft); },
         [&] { t->set_alignment(VE::TextAnchor::LowerRight); },
         [&] { return t->get_alignment() == VE::TextAnchor::LowerRight; }},
        {"richText", [&] { t->set_richText(true); }, [&] { t->set_richText(false); },
         [&] { return !t->get_richText(); }},
        {"autoSize", [&] { t->set_autoSize(false); }, [&] { t->set_autoSize(true); },
         [&] { return t->get_autoSize(); }},
        {"autoSizeMin", [&] { t->set_autoSizeMin(10); }, [&] { t->set_autoSizeMin(8); },
         [&] { return t->get_autoSizeMin() == 8; }},
        {"autoSizeMax", [&] { t->set_autoSizeMax(40); }, [&] { t->set_autoSizeMax(60); },
         [&] { return t->get_autoSizeMax() == 60; }},
        {"horizontalWrap", [&] { t->set_horizontalWrap(VE::HorizontalWrapMode::Wrap); },
         [&] { t->set_horizontalWrap(VE::HorizontalWrapMode::Overflow); },
         [&] { return t->get_horizontalWrap() == VE::HorizontalWrapMode::Overflow; }},
        {"verticalClip", [&] { t->set_verticalClip(VE::VerticalWrapMode::Truncate); },
         [&] { t->set_verticalClip(VE::VerticalWrapMode::Overflow); },
         [&] { return t->get_verticalClip() == VE::VerticalWrapMode::Overflow; }},
        {"fontStyle", [&] { t->set_fontStyle(VE::FontStyle::Normal); }, [&] { t->set_fontStyle(VE::FontStyle::Bold); },
         [&] { return t->get_fontStyle() == VE::FontStyle::Bold; }},
    };
    // All rows work on one text, so settings pile up: auto size is already on when its limits are
    // changed. "same" has to run before "other", which changes the value it relies on.
    for (const Setting& s : settings)
    {
        Journal().clear();
        s.same();
        EXPECT_EQ(Journal(), Lines{}) << s.name;
        EXPECT_FALSE(QueuedForGraphic(t)) << s.name;
        s.other();
        EXPECT_TRUE(s.changed()) << s.name;
        EXPECT_EQ(Journal(), (Lines{"vertices dirty", "layout dirty"})) << s.name;
        EXPECT_TRUE(QueuedForGraphic(t)) << s.name;
        // Clears the queue for the next row, whose first check is that the text is not queued.
        RebuildPass();
    }
}

TEST_F(TextTest, TheFontSetterMovesTheTextToTheNewFontWhileItIsEnabled)
{
    Text* t = NewText("T", "Hello");
    RebuildPass();
    Listen(t);
    // The text was enabled when it got its font, so it is already tracked. This is the starting
    // point for the moves below.
    ASSERT_EQ(FontRebuildTracker::TrackedTextCount(font), 1);

    t->set_font(font);
    EXPECT_EQ(Journal(), Lines{}) << "the font it has";

    VE::Font* bitmap = fonts.Bitmap(32);
    t->set_font(bitmap);
    // The font setter marks the material as well, because another font brings another atlas.
    // Layout comes first here, whereas the other setters mark the vertices first.
    EXPECT_EQ(Journal(), (Lines{"layout dirty", "vertices dirty", "material dirty"}));
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(font), 0);
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(bitmap), 1);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1) << "a font without texts leaves";

    // Disabled: the font is stored, and tracked from the next enable on.
    t->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    // While the text is disabled the setter must not add it to a tracker. If it did, the enable
    // below would track it a second time and the count would not be 1.
    t->set_font(font);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    t->set_enabled(true);
    EXPECT_EQ(FontRebuildTracker::TrackedTextCount(font), 1);

    // TearDown finds texts by searching live objects and would miss this one once it is destroyed,
    // so its generators are given back first.
    DisposeGenerators(t);
    VE::EngineObject::DestroyImmediate(t->get_gameObject());
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
}

TEST_F(TextTest, ADynamicFontOnAScaledCanvasGeneratesAtScreenSizeAndScalesTheQuadsBack)
{
    Text* t = NewText("T", "Velto", Vector2{300, 60});
    t->set_horizontalWrap(VE::HorizontalWrapMode::Overflow);
    Build(t);
    const std::vector<VE::UIVertex> unscaled = DrawnVertices(t->get_textGenerator());
    // Each glyph is a quad of four vertices, so "Velto" gives 20 once the last four generated
    // vertices are dropped.
    ASSERT_EQ(unscaled.size(), 20u) << "five glyphs";

    canvas->set_scaleFactor(2.0f);
    EXPECT_EQ(t->get_pixelsPerUnit(), 2.0f);
    const VE::TextGenerationSettings s = t->MakeGenerationSettings(Vector2{300, 60});
    // The font size in the settings stays in canvas units and the scale is passed beside it. The
    // generator multiplies them, so the glyphs are made at 14 times 2, which is 28.
    EXPECT_EQ(s.fontSize, 14);
    EXPECT_EQ(s.scaleFactor, 2.0f);
    Build(t);

    VE::CharacterInfo info{};
    EXPECT_TRUE(font->GetCharacterInfo(u'V', info, 28, VE::FontStyle::Normal)) << "glyphs at twice the font size";
    const std::vector<VE::UIVertex> drawn = DrawnVertices(t->get_textGenerator());
    const std::vector<VE::Vector3> mesh = Positions(vh);
    ASSERT_EQ(mesh.size(), drawn.size());
    ASSERT_EQ(mesh.size(), 20u);
    for (size_t i = 0; i < mesh.size(); ++i)
    {
        // The mesh holds the generated positions divided by the pixels per unit: 1 / 2 is the 0.5
        // used here.
        EXPECT_FLOAT_EQ(mesh[i].x, drawn[i].position.x * 0.5f) << i;
        EXPECT_FLOAT_EQ(mesh[i].y, drawn[i].position.y * 0.5f) << i;
    }
    // Twice the pixels, so about the same size on the canvas.
    const float before = unscaled.back().position.x - unscaled.front().position.x;
    const float after = mesh.back().x - mesh.front().x;
    EXPECT_NEAR(after / before, 1.0f, 0.1f);
}

// The ratio is the font's own size over the text's: 32 / 16 gives 2, and 32 / 64 gives 0.5. A font
// size of 0 would divide by zero, and the answer is 1 instead.
TEST_F(TextTest, AFontOfFixedGlyphBitmapsScalesByItsOwnSizeOverTheFontSize)
{
    VE::Font* bitmap = fonts.Bitmap(32, 10.0f);
    Text* t = NewText("T", "AB");
    t->set_font(bitmap);
    t->set_fontSize(16);
    EXPECT_EQ(t->get_pixelsPerUnit(), 2.0f);
    const VE::TextGenerationSettings s = t->MakeGenerationSettings(Vector2{160, 40});
    // Glyph bitmaps come in one size, so size 0 and zero auto size limits are requested and the
    // scale factor alone does the fitting.
    EXPECT_EQ(s.fontSize, 0) << "one size only";
    EXPECT_EQ(s.resizeTextMinSize, 0);
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_EQ(s.scaleFactor, 2.0f);

    // Asking such a font for a size would log a message. The recorder has to be in place before
    // the build to catch it.
    LogRecorder log;
    Build(t);
    EXPECT_FALSE(log.Contains("only supported for dynamic fonts")) << "no size is asked of it";
    const std::vector<VE::Vector3> mesh = Positions(vh);
    ASSERT_EQ(mesh.size(), 8u);
    const std::vector<VE::UIVertex> drawn = DrawnVertices(t->get_textGenerator());
    for (size_t i = 0; i < mesh.size(); ++i)
        EXPECT_FLOAT_EQ(mesh[i].x, drawn[i].position.x * 0.5f) << i;

    t->set_fontSize(64);
    EXPECT_EQ(t->get_pixelsPerUnit(), 0.5f);
    t->set_fontSize(0);
    EXPECT_EQ(t->get_pixelsPerUnit(), 1.0f);
    // The font size is still 0 here, so 1 is the expected value, and the canvas scale of 3 must
    // not show through.
    canvas->set_scaleFactor(3.0f);
    EXPECT_EQ(t->get_pixelsPerUnit(), 1.0f) << "the canvas scale is a dynamic font's";

    // By size alone this text would give 32 / 16, which is 2. Without a canvas there is no scale
    // to work out and the answer stays 1.
    auto* loose = world.Add<Text>(scene.NewUIObject("Loose", nullptr));
    loose->set_font(bitmap);
    loose->set_fontSize(16);
    EXPECT_EQ(loose->get_pixelsPerUnit(), 1.0f) << "under no canvas";
}

TEST_F(TextTest, TheLastFourGeneratedVerticesAreNeverDrawn)
{
    Text* t = NewText("T", "");
    // Leaves a vertex in the helper beforehand, so the zero counts below show that a build clears
    // the old mesh even when it has nothing to add.
    vh->AddVertex(VE::Vector3{1, 2, 0}, VE::Color32{0, 0, 0, 0}, Vector2{0, 0});
    Build(t);
    EXPECT_LE(t->get_textGenerator()->get_verts()->size, 4);
    EXPECT_EQ(vh->get_vertexCount(), 0) << "an empty string builds an empty mesh";
    EXPECT_EQ(vh->get_indexCount(), 0);

    t->set_text(ambrel::NewString("A"));
    Build(t);
    // Four vertices for the glyph and four that are dropped. The quad that remains is drawn as two
    // triangles, hence six indices.
    EXPECT_EQ(t->get_textGenerator()->get_verts()->size, 8);
    EXPECT_EQ(vh->get_vertexCount(), 4) << "one glyph";
    EXPECT_EQ(vh->get_indexCount(), 6);
}

TEST_F(TextTest, TheCornerOrEdgeTheAlignmentHoldsToSnapsToThePixelGrid)
{
    // The fractional size and position put the corners off the pixel grid. On whole numbers the
    // snap would be zero and the test would prove nothing.
    Text* t = NewText("T", "Snap", Vector2{100.4f, 30.6f});
    t->get_rectTransform()->set_anchoredPosition(Vector2{0.3f, 0.15f});
    const VE::Rect r = t->get_rectTransform()->get_rect();
    const Vector2 upperLeft{r.get_xMin(), r.get_yMax()}, upperRight{r.get_xMax(), r.get_yMax()};
    const Vector2 lowerRight{r.get_xMax(), r.get_yMin()};
    struct Case
    {
        VE::TextAnchor alignment;
        Vector2 reference;
    } cases[] = {
        {VE::TextAnchor::UpperLeft, upperLeft},
        {VE::TextAnchor::UpperRight, upperRight},
        {VE::TextAnchor::MiddleCenter, upperLeft},
        {VE::TextAnchor::LowerRight, lowerRight},
    };
    // Gives how far a point moves when it is snapped. Pixel perfect is switched on just for the
    // snap and off again afterwards, so the canvas is left as the builds of the next case expect
    // it.
    auto offsetOf = [&](Vector2 p)
    {
        NativeCanvas().SetPixelPerfect(true);
        const Vector2 snapped = t->SnapPoint(p);
        NativeCanvas().SetPixelPerfect(false);
        return snapped - p;
    };
    // The corners snap by different amounts, so the test tells them apart.
    ASSERT_GT(std::fabs(offsetOf(upperLeft).x - offsetOf(upperRight).x), 0.05f);
    ASSERT_GT(std::fabs(offsetOf(upperRight).y - offsetOf(lowerRight).y), 0.05f);
    // Each case builds the same text loose and then pixel perfect. Middle centre has no corner of
    // its own and is expected to move by the offset of the upper left one.
    for (const Case& c : cases)
    {
        t->set_alignment(c.alignment);
        NativeCanvas().SetPixelPerfect(false);
        Build(t);
        const std::vector<VE::Vector3> loose = Positions(vh);
        NativeCanvas().SetPixelPerfect(true);
        Build(t);
        const std::vector<VE::Vector3> snapped = Positions(vh);
        NativeCanvas().SetPixelPerfect(false);
        // Four glyphs of four vertices each. The sizes are asserted because the loop below indexes
        // both meshes together.
        ASSERT_EQ(loose.size(), 16u);
        ASSERT_EQ(snapped.size(), loose.size());
        const Vector2 expected = offsetOf(c.reference);
        // Every vertex has to move by the same offset. The text is shifted as a whole and single
        // glyphs are not snapped.
        for (size_t i = 0; i < loose.size(); ++i)
        {
            EXPECT_NEAR(snapped[i].x - loose[i].x, expected.x, 1e-4f) << int(c.alignment) << " vertex " << i;
            EXPECT_NEAR(snapped[i].y - loose[i].y, expected.y, 1e-4f) << int(c.alignment) << " vertex " << i;
        }
    }
}

TEST_F(TextTest, PreferredSizesComeFromTheLayoutGeneratorAndLeaveTheMeshGeneratorAlone)
{
    Text* t = NewText("T", "Some words to wrap", Vector2{60, 30});
    Build(t);
    VE::TextGenerator* generator = t->get_textGenerator();
    // Kept as a copy, because measuring with the wrong generator would overwrite these settings in
    // place.
    const VE::TextGenerationSettings built = generator->m_LastSettings;
    const std::vector<VE::UIVertex> before = DrawnVertices(generator);
    ASSERT_FALSE(before.empty());

    // Both values are taken while the rect is 60 wide, so the width is that of a single line and
    // the height is that of the wrapped text.
    const float width = t->get_widthPreferred();
    const float height = t->get_heightPreferred();
    EXPECT_NE(t->get_layoutTextGenerator(), generator);
    EXPECT_TRUE(generator->m_LastSettings.Equals(built)) << "measuring keeps the mesh's settings";
    const std::vector<VE::UIVertex> after = DrawnVertices(generator);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].position, before[i].position) << i;

    // One line is wider than the rect; wrapped at the rect's width it takes
    // more lines than at the preferred width.
    EXPECT_GT(width, 60.0f);
    EXPECT_FLOAT_EQ(VE::UI::LayoutQuery::GetWidthPreferred(t->get_rectTransform()), width);
    // One unit more than the preferred width, so that rounding cannot push the last word onto a
    // second line.
    t->get_rectTransform()->set_sizeDelta(Vector2{width + 1.0f, 30});
    const float oneLine = t->get_heightPreferred();
    EXPECT_GT(oneLine, 0.0f);
    // The wrapped text takes at least two lines. Asking for one and a half times the height leaves
    // room for line spacing and still rules out a single line.
    EXPECT_GT(height, 1.5f * oneLine);

    // Canvas units: a scaled canvas measures the same text about the same.
    canvas->set_scaleFactor(2.0f);
    EXPECT_NEAR(t->get_widthPreferred() / width, 1.0f, 0.1f);
}

TEST_F(TextTest, AnAtlasRebuildInsideTheCanvasUpdateRebuildsTheFontsOtherTextsThere)
{
    // A has to be built and drawn before B exists, so that it holds texture coordinates from the
    // old atlas.
    NotingText* a = NewText<NotingText>("A", "Hello");
    RebuildPass();
    const std::vector<Vector2> uvsBefore = RendererUvs(a);
    ASSERT_EQ(uvsBefore.size(), 20u);

    // Six large glyphs do not fit the atlas: building B rebuilds it, and
    // A's glyphs move.
    NotingText* b = NewText<NotingText>("B", "WMQXYZ", Vector2{390, 190});
    b->set_fontSize(120);
    // Overflow in both directions keeps the large glyphs from being wrapped or cut off by the
    // rect, so all six are requested from the atlas.
    b->set_horizontalWrap(VE::HorizontalWrapMode::Overflow);
    b->set_verticalClip(VE::VerticalWrapMode::Overflow);
    Journal().clear();
    LogRecorder log;
    RebuildPass();
    // B notes its build before generating, and generating is what rebuilds the atlas, so A follows
    // it. A was not dirty before the pass and is built just because its glyphs moved.
    EXPECT_EQ(Journal(), (Lines{"B:populate", "A:populate"})) << "A rebuilt within the same pass";
    EXPECT_EQ(log.Entries().size(), 0u) << "no refused registration";
    // A was rebuilt inside the pass, so it must not be left waiting for another one.
    EXPECT_FALSE(QueuedForGraphic(a));
    const std::vector<Vector2> uvsAfter = RendererUvs(a);
    ASSERT_EQ(uvsAfter.size(), uvsBefore.size());
    EXPECT_NE(uvsAfter, uvsBefore) << "the rebuild moved A's glyphs";
    const std::vector<VE::UIVertex> drawn = DrawnVertices(a->get_textGenerator());
    ASSERT_EQ(drawn.size(), uvsAfter.size());
    // Different coordinates alone could still be wrong ones. Comparing them with the generator's
    // current vertices shows that the renderer received the result of the latest generation.
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(uvsAfter[i], drawn[i].uv0) << "A shows the new atlas, vertex " << i;

    // Outside the update the texts are marked and rebuilt in the next pass.
    Journal().clear();
    // Requests sixteen large glyphs straight from the font with no canvas update running. The
    // atlas is rebuilt at once, but both texts are merely queued, and the journal stays empty
    // until the pass below.
    font->RequestCharactersInTexture(ambrel::NewString("abcdefghijklmnop"), 120, VE::FontStyle::Normal);
    EXPECT_TRUE(QueuedForGraphic(a));
    EXPECT_TRUE(QueuedForGraphic(b));
    EXPECT_EQ(Journal(), Lines{});
    RebuildPass();
    EXPECT_EQ(Journal(), (Lines{"A:populate", "B:populate"}));
}
} // namespace
