// InputField, what it shows and draws: the label text (masked, with the
// composition, the placeholder while it is empty), the window of a long
// one-line text that follows the caret to either edge, the window of whole
// lines in a multi-line field, hit tests over lines and characters, the
// caret and the selection quads against the text's generated characters,
// and the caret object beside the text.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/BaseObject.h"
#include "managed/ui/InputFieldInternal.h"
#include "managed/ui/LayoutElement.h"
#include "tests/managed/ui/InputFieldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace inputtest;
using InputFieldDetail::CharAt;
using InputFieldDetail::LineAt;
using InputFieldDetail::LineCount;

ambrel::String* S(const char* utf8)
{
    return ambrel::NewString(utf8);
}

std::string Window(InputField* f)
{
    return std::to_string(f->m_DrawStart) + ".." + std::to_string(f->m_DrawEnd);
}

void Caret(InputField* f, int32_t at)
{
    f->m_CaretAnchor = f->m_CaretFocus = at;
}

TEST_F(InputFieldTest, ThePasswordMasksTheCompositionTooAndThePlaceholderShowsOnlyForNothing)
{
    InputField* f = NewField("F");
    Graphic* placeholder = f->get_placeholder();
    EXPECT_TRUE(placeholder->get_enabled()) << "an empty field";
    f->set_text(S("ab"));
    EXPECT_FALSE(placeholder->get_enabled());
    Caret(f, 1);
    SetComposition("xyz");
    f->UpdateLabel();
    EXPECT_EQ(Shown(f), "axyzb") << "the composition at the stored anchor";
    f->set_inputType(InputKind::Masked);
    f->UpdateLabel();
    EXPECT_EQ(Shown(f), "*****");
    f->set_asteriskChar(u'#');
    f->set_text(S(""));
    EXPECT_EQ(Shown(f), "###") << "the composition alone";
    EXPECT_FALSE(placeholder->get_enabled()) << "a composition is something";
    SetComposition("");
    f->UpdateLabel();
    EXPECT_EQ(Shown(f), "");
    EXPECT_TRUE(placeholder->get_enabled());
    EXPECT_EQ(Window(f), "0..0");
}

TEST_F(InputFieldTest, AOneLineWindowEndsAtACaretPastTheRightEdgeAndStartsAtOnePastTheLeft)
{
    EditInPlace();
    InputField* f = NewField("F", {100, 30});
    std::string digits;
    for (int i = 0; i < 4; ++i)
        digits += "0123456789";
    f->set_text(S(digits.c_str()));
    // Not editing: the start of the text, as much as fits.
    EXPECT_EQ(f->m_DrawStart, 0);
    const int32_t fits = f->m_DrawEnd;
    ASSERT_GT(fits, 3);
    ASSERT_LT(fits, 40);
    EXPECT_EQ(Shown(f), digits.substr(0, size_t(fits)));
    Focus(f);
    VE::TextGenerator* g = f->m_InputGenerator;
    const float room = g->get_rectExtents().get_size().x;
    auto width = [&](int32_t from, int32_t to)
    {
        float w = 0;
        for (int32_t i = from; i < to; ++i)
            w += CharAt(g, i).charWidth;
        return w;
    };
    // Past the right edge: the window ends at the caret and reaches back as
    // far as the room allows.
    f->MoveToTextEnd(false);
    EXPECT_EQ(f->m_DrawEnd, 40);
    EXPECT_LE(width(f->m_DrawStart, 40), room);
    EXPECT_GT(width(f->m_DrawStart - 1, 40), room);
    EXPECT_EQ(Shown(f), digits.substr(size_t(f->m_DrawStart)));
    // Inside the window nothing moves.
    const std::string before = Window(f);
    Caret(f, f->m_DrawStart + 2);
    f->UpdateLabel();
    EXPECT_EQ(Window(f), before);
    // Past the left edge: the window starts at the caret and fills the room.
    const int32_t left = f->m_DrawStart - 5;
    Caret(f, left);
    f->UpdateLabel();
    EXPECT_EQ(f->m_DrawStart, left);
    EXPECT_LE(width(left, f->m_DrawEnd), room);
    EXPECT_GT(width(left, f->m_DrawEnd + 1), room);
    EXPECT_EQ(Shown(f), digits.substr(size_t(left), size_t(f->m_DrawEnd - left)));
}

TEST_F(InputFieldTest, AMultiLineWindowHoldsWholeLinesAndGrowsDownwardFirstThenUpward)
{
    EditInPlace();
    InputField* f = NewField("F", {300, 200}, LineMode::LinesNewlineOnReturn);
    f->set_text(S("aa\nbb\ncc\ndd\nee"));
    ASSERT_NE(f->m_InputGenerator, nullptr);
    const int32_t lineHeight = LineAt(f->m_InputGenerator, 0).height;
    // Room for three and a half lines.
    f->get_textGraphic()->get_rectTransform()->set_sizeDelta(VE::Vector2{300, 3.5f * float(lineHeight)});
    f->UpdateLabel();
    EXPECT_EQ(Window(f), "0..9") << "the first three lines";
    EXPECT_EQ(Shown(f), "aa\nbb\ncc\n");
    Focus(f);
    f->MoveToTextEnd(false);
    EXPECT_EQ(Window(f), "6..14") << "the caret's line and the two above";
    EXPECT_EQ(Shown(f), "cc\ndd\nee");
    // The last line goes with the caret on the line above: the window grows
    // down to the end, then up.
    Caret(f, 10);
    f->set_text(S("aa\nbb\ncc\ndd"));
    EXPECT_EQ(Window(f), "3..11");
    EXPECT_EQ(Shown(f), "bb\ncc\ndd");
}

class InputFieldLabelTest : public InputFieldTest
{
protected:
    // A three-line field, laid out and built, editing in place.
    InputField* ThreeLines()
    {
        EditInPlace();
        InputField* f = NewField("F", {300, 200}, LineMode::LinesNewlineOnReturn);
        f->set_text(S("abc\ndef\nghi"));
        Focus(f);
        RebuildPass();
        return f;
    }
    VE::TextGenerator* Generator(InputField* f) { return f->get_textGraphic()->get_textGenerator(); }
    float Ppu(InputField* f) { return f->get_textGraphic()->get_pixelsPerUnit(); }
    VE::Rect TextRect(InputField* f) { return f->get_textGraphic()->get_rectTransform()->get_rect(); }
    // The caret and highlight mesh as the next fill makes it.
    std::vector<VE::Vector3> Fill(InputField* f, int32_t* indices = nullptr)
    {
        auto* vh = VE::New<VertexHelper>();
        f->FillCaretMesh(vh);
        std::vector<VE::Vector3> out = texttest::Positions(vh);
        if (indices != nullptr)
            *indices = vh->get_indexCount();
        vh->Release();
        return out;
    }
};

TEST_F(InputFieldLabelTest, HitTestsFindTheLineAndTheNearerCharacterEdge)
{
    InputField* f = ThreeLines();
    VE::TextGenerator* g = Generator(f);
    ASSERT_EQ(LineCount(g), 3);
    const float ppu = Ppu(f);
    const float top = TextRect(f).get_yMax();
    const float lh = float(LineAt(g, 0).height) / ppu;
    auto middleOf = [&](int32_t i) { return (CharAt(g, i).cursorPos.x + CharAt(g, i).charWidth / 2) / ppu; };
    struct Row
    {
        const char* what;
        float x, y;
        int32_t index;
    } rows[] = {
        {"above the first line", middleOf(1), top + 5, 0},
        {"left half of 'b'", middleOf(1) - 0.5f, top - lh * 0.5f, 1},
        {"right half of 'b'", middleOf(1) + 0.5f, top - lh * 0.5f, 2},
        {"left of line 2", -1000, top - lh * 1.5f, 4},
        {"right of line 1: before its line feed", 1000, top - lh * 0.5f, 3},
        {"right half of 'h'", middleOf(9) + 0.5f, top - lh * 2.5f, 10},
        {"right of the last line", 1000, top - lh * 2.5f, 11},
        {"below the last line", 0, top - lh * 3.5f, 11},
    };
    for (const Row& r : rows)
        EXPECT_EQ(f->CharIndexAt(VE::Vector2{r.x, r.y}), r.index) << r.what;
}

TEST_F(InputFieldLabelTest, TheCaretStandsAtTheCharactersCursorAndSpansTheFontSizeFromTheLineTop)
{
    EditInPlace();
    InputField* f = NewField("F");
    f->set_text(S("hello"));
    Focus(f);
    RebuildPass();
    VE::TextGenerator* g = Generator(f);
    const VE::Rect r = TextRect(f);
    const float ppu = Ppu(f);
    for (int32_t at : {0, 2, 5})
    {
        SCOPED_TRACE(at);
        Caret(f, at);
        f->m_CaretVisible = true;
        const std::vector<VE::Vector3> quad = Fill(f);
        ASSERT_EQ(quad.size(), 4u);
        const float x = CharAt(g, at).cursorPos.x / ppu;
        EXPECT_FLOAT_EQ(quad[0].x, x);
        EXPECT_FLOAT_EQ(quad[1].x, x + 1);
        EXPECT_FLOAT_EQ(quad[3].y, r.get_yMax());
        EXPECT_FLOAT_EQ(quad[0].y, r.get_yMax() - 16.0f) << "the font size";
    }
    // In an empty text the caret stands where the text would start.
    f->set_text(S(""));
    RebuildPass();
    Caret(f, 0);
    const std::vector<VE::Vector3> empty = Fill(f);
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_FLOAT_EQ(empty[0].x, CharAt(g, 0).cursorPos.x / ppu);
    // A hidden caret draws nothing; nor does a field that does not edit.
    f->m_CaretVisible = false;
    EXPECT_TRUE(Fill(f).empty());
    f->m_CaretVisible = true;
    system->SetSelection(nullptr);
    EXPECT_TRUE(Fill(f).empty());
}

// The caret is built from the text's generator, which has no characters at
// all until the text has been built once: it must not read one.
TEST_F(InputFieldLabelTest, ACaretBeforeTheTextWasEverBuiltStandsAtTheOrigin)
{
    EditInPlace();
    InputField* f = NewField("F");
    Focus(f);
    Caret(f, 0);
    f->m_CaretVisible = true;
    // A new text graphic in place of the built one: its generator is new.
    Text* fresh = scene.NewGraphic<Text>("Fresh", f->get_gameObject(), VE::Vector2{300, 40});
    fresh->set_font(font);
    f->m_TextGraphic = fresh;
    ASSERT_EQ(InputFieldDetail::CharCount(fresh->get_textGenerator()), 0);
    std::vector<VE::Vector3> quad;
    ASSERT_NO_THROW(quad = Fill(f));
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_FLOAT_EQ(quad[0].x, 0.0f);
}

TEST_F(InputFieldLabelTest, ASelectionOverThreeLinesIsOneQuadPerLineEndingAfterItsLastCharacter)
{
    InputField* f = ThreeLines();
    VE::TextGenerator* g = Generator(f);
    const float ppu = Ppu(f);
    const float top = TextRect(f).get_yMax();
    const float lh = float(LineAt(f->m_InputGenerator, 0).height) / ppu;
    f->m_CaretAnchor = 1;  // after 'a'
    f->m_CaretFocus = 10;  // before 'i'
    int32_t indices = 0;
    const std::vector<VE::Vector3> quads = Fill(f, &indices);
    ASSERT_EQ(quads.size(), 12u);
    EXPECT_EQ(indices, 18);
    struct Quad
    {
        int32_t first, last, line;
    } expected[] = {{1, 3, 0}, {4, 7, 1}, {8, 9, 2}};
    for (int q = 0; q < 3; ++q)
    {
        SCOPED_TRACE(q);
        const Quad& e = expected[q];
        const VE::Vector3* v = &quads[size_t(q) * 4];
        const float x0 = CharAt(g, e.first).cursorPos.x / ppu;
        const float x1 = (CharAt(g, e.last).cursorPos.x + CharAt(g, e.last).charWidth) / ppu;
        const float yTop = top - float(e.line) * float(LineAt(g, 0).height) / ppu;
        EXPECT_FLOAT_EQ(v[0].x, x0);
        EXPECT_FLOAT_EQ(v[1].x, x1);
        EXPECT_FLOAT_EQ(v[2].y, yTop);
        EXPECT_FLOAT_EQ(v[0].y, yTop - lh);
    }
    EXPECT_GT(quads[9].x, quads[8].x) << "the last quad covers 'h'";
    // Backwards, the same quads.
    f->m_CaretAnchor = 10;
    f->m_CaretFocus = 1;
    EXPECT_EQ(Fill(f), quads);
}

TEST_F(InputFieldLabelTest, TheCaretObjectIsAHiddenFirstSiblingOfTheTextAlignedWithItAndLeftOutOfLayout)
{
    EditInPlace();
    InputField* f = NewField("Name");
    Focus(f);
    RebuildPass();
    ASSERT_NE(f->m_CaretRectTransform, nullptr);
    VE::GameObject* caret = f->m_CaretRectTransform->get_gameObject();
    EXPECT_EQ(Utf8(caret->get_name()), "Name Input Caret");
    auto* native = static_cast<::Object*>(caret->m_CachedPtr);
    EXPECT_EQ(native->GetHideFlags(), 52);
    VE::Transform* parent = f->get_textGraphic()->get_transform()->get_parent();
    EXPECT_TRUE(VE::EngineObject::op_Equality(caret->get_transform()->get_parent(), parent));
    EXPECT_TRUE(VE::EngineObject::op_Equality(parent->GetChild(0), caret->get_transform()));
    auto* element = caret->GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->get_excludeFromLayout());
    // It follows the text's rect.
    VE::RectTransform* text = f->get_textGraphic()->get_rectTransform();
    text->set_sizeDelta(VE::Vector2{250, 50});
    text->set_anchoredPosition(VE::Vector2{7, -3});
    f->AlignCaretTransform();
    EXPECT_TRUE(f->m_CaretRectTransform->get_sizeDelta() == (VE::Vector2{250, 50}));
    EXPECT_TRUE(f->m_CaretRectTransform->get_anchoredPosition() == (VE::Vector2{7, -3}));
    // Disabling the field takes its mesh away.
    ASSERT_NE(f->m_CaretMesh, nullptr);
    f->set_enabled(false);
    EXPECT_EQ(f->m_CaretMesh, nullptr);
    // One caret object, made once.
    f->set_enabled(true);
    Focus(f);
    RebuildPass();
    EXPECT_EQ(f->m_CaretRectTransform->get_gameObject(), caret);
}

TEST_F(InputFieldLabelTest, OnTheKeyboardPlatformTheFieldDrawsNoCaretUnlessTheSystemLineIsHidden)
{
    InputField* f = NewField("F");
    Focus(f);
    RebuildPass();
    EXPECT_EQ(f->m_CaretRenderer, nullptr) << "the system's input line shows the caret";
    f->set_hideMobileInput(true);
    f->UpdateCaretGeometry();
    EXPECT_NE(f->m_CaretRenderer, nullptr);
}

TEST_F(InputFieldLabelTest, OnAWorldCanvasWithoutACameraEveryScreenPointIsTheLocalOrigin)
{
    InputField* f = NewField("F");
    canvas->GetComponent<VE::Canvas>()->set_renderMode(VE::RenderMode::WorldSpace);
    for (VE::Vector2 p : {VE::Vector2{0, 0}, VE::Vector2{123, 45}, VE::Vector2{-9, 1000}})
        EXPECT_TRUE(f->ScreenToLabelLocal(p) == VE::Vector2::get_zero());
    canvas->GetComponent<VE::Canvas>()->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    const VE::Vector3 w = f->get_textGraphic()->get_transform()->TransformPoint(VE::Vector3{12, 3, 0});
    EXPECT_TRUE(f->ScreenToLabelLocal(VE::Vector2{w.x, w.y}) == (VE::Vector2{12, 3})) << "an overlay maps directly";
}
} // namespace
