// The style's state choice, the content layout and the native button, with
// textures that resolve as backgrounds.
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/textures/TextureTestSupport.h"

using namespace textures_test;

namespace
{
// GoogleTest builds a new fixture object for each test, so the GUI state starts fresh every time.
// Within one test it persists, which the button steps depend on.
class GUIStyleTest : public TexturesTest
{
protected:
    // Wraps a real, initialised 2 x 2 texture, so the background resolves to an object instead of
    // just holding an ID.
    PPtr<Texture> MakeBackground()
    {
        Texture2D* t = CreateTexture2DObject(kMemTexture);
        t->InitTexture(2, 2, kTexFormatRGBA32);
        return PPtr<Texture>(t);
    }
    GUIState gui;
};

// Indexes into GUIStyle::m_States, so the order has to match that array. The "on" states repeat
// the first four in the same order, four places later: kActive is 2 and kOnActive is 6. The plain
// int type lets the values serve as subscripts and as Case::expected.
enum : int
{
    kNormal,
    kHover,
    kActive,
    kFocused,
    kOnNormal,
    kOnHover,
    kOnActive,
    kOnFocused,
};
} // namespace

TEST_F(GUIStyleTest, StatesWithoutBackgroundNeverReplaceNormal)
{
    GUIStyle style;
    // Each state gets a text colour, so a state with a colour but no background must still lose to
    // normal.
    for (int i = 0; i < kGUIStyleStateCount; ++i)
        style.m_States[i].textColor = ColorRGBA(float(i), 0, 0, 1);
    // Only active, focused and on-normal carry a background.
    for (int i : {int(kActive), int(kFocused), int(kOnNormal)})
        style.m_States[i].background = MakeBackground();
    struct Case
    {
        bool hover, active, on, focus;
        int32_t enabled;
        int expected;
    };
    // States 2, 3 and 4 have a background here. In the row with hover, active and on all set,
    // on-active (6) has none, so the result is on-normal (4). It does not cross over to plain
    // active (2), although that one has a background.
    const Case cases[] = {
        {true, false, false, false, 1, kNormal},   // hover has no background
        {true, true, false, false, 1, kActive},
        {false, true, false, false, 1, kNormal},   // active needs hover
        {false, false, false, true, 1, kFocused},
        {true, true, false, false, 0, kNormal},    // disabled
        {false, false, true, false, 1, kOnNormal},
        {true, true, true, false, 1, kOnNormal},   // on-active has none
        {true, true, true, false, 0, kOnNormal},
    };
    for (const Case& c : cases)
    {
        gui.enabled = c.enabled;
        const GUIStyleState& s = SelectGUIStyleState(gui, style, c.hover, c.active, c.on, c.focus);
        // Compares addresses, not contents: the function has to return a reference into the
        // style's own array.
        EXPECT_EQ(&s, &style.m_States[c.expected])
            << "hover " << c.hover << " active " << c.active << " on " << c.on << " focus " << c.focus
            << " enabled " << c.enabled;
    }
    // A disabled "on" control whose on-normal has no background draws normal.
    style.m_States[kOnNormal].background = PPtr<Texture>();
    // Normal has no background in this style either and is still returned, so it is the last
    // resort whatever it carries.
    gui.enabled = 0;
    EXPECT_EQ(&SelectGUIStyleState(gui, style, false, false, true, false), &style.m_States[kNormal]);
}

TEST(GUIContentLayout, ImagesScaleDownAndAlignToWholePixels)
{
    struct Case
    {
        Vector2f image, text;
        Rectf padded;
        int position, alignment;
        Rectf imageRect, textRect;
    };
    // Row two: (100 - 31) / 2 = 34.5 and (40 - 11) / 2 = 14.5 become 35 and 15. Row three: the
    // width allows 20/40 and the height 20/20; the smaller factor wins, giving 20 x 10. Row four:
    // the 10-wide image is centred over the 30-wide text, 5 + (30 - 10) / 2 = 15, and the text
    // starts directly below it at 5 + 10 = 15.
    const Case cases[] = {
        // 64 x 64 beside a 100-wide text in 120 x 40: scale 20/64, text 21 right of the image.
        {{64, 64}, {100, 20}, {0, 0, 120, 40}, kImageLeft, 0, {0, 0, 20, 20}, {21, 0, 100, 20}},
        // Middle center rounds the corner to whole pixels.
        {{0, 0}, {31, 11}, {0, 0, 100, 40}, kTextOnly, 4, {0, 0, 0, 0}, {35, 15, 31, 11}},
        {{40, 20}, {0, 0}, {0, 0, 20, 20}, kImageOnly, 0, {0, 0, 20, 10}, {0, 0, 0, 0}},
        {{10, 10}, {30, 12}, {5, 5, 100, 100}, kImageAbove, 0, {15, 5, 10, 10}, {5, 15, 30, 12}},
    };
    for (const Case& c : cases)
    {
        const GUIContentLayout l = LayoutGUIContent(c.image, c.text, Vector2f(0, 0), c.padded, c.position, c.alignment);
        SCOPED_TRACE(testing::Message() << "position " << c.position << " alignment " << c.alignment);
        EXPECT_FLOAT_EQ(l.imageRect.x, c.imageRect.x);
        EXPECT_FLOAT_EQ(l.imageRect.y, c.imageRect.y);
        EXPECT_FLOAT_EQ(l.imageRect.width, c.imageRect.width);
        EXPECT_FLOAT_EQ(l.imageRect.height, c.imageRect.height);
        EXPECT_FLOAT_EQ(l.textRect.x, c.textRect.x);
        EXPECT_FLOAT_EQ(l.textRect.y, c.textRect.y);
        EXPECT_FLOAT_EQ(l.textRect.width, c.textRect.width);
    }
}

TEST_F(GUIStyleTest, ButtonClicksOnlyOnAReleaseInsideAfterItsOwnPress)
{
    GUIStyle style;
    ObjectGUIState ids;
    const Rectf rect(10, 10, 50, 20);
    // Runs one complete GUI pass for a single event. The same gui and ids serve each pass, so the
    // hot control set by a press is still there when the release arrives. No clip is pushed here,
    // so the mouse is marked as inside by hand.
    auto event = [&](int64_t type, float x, float y) {
        EventData e;
        e.type = type;
        e.mousePositionX = x;
        e.mousePositionY = y;
        gui.SetEvent(e);
        gui.clip.mouseInClip = 1;
        gui.BeginOnGUI(ids);
        const bool clicked = DoGUIButton(gui, rect, GUIContentData(), style);
        gui.EndOnGUI();
        return clicked;
    };
    struct Step
    {
        int64_t type;
        float x, y;
        bool clicked;
        bool hot;
        int64_t after;
        bool changed;
    };
    // The rows depend on each other and must run in this order. The button covers x 10 to 60 and y
    // 10 to 30 with the far edges excluded: (10, 10) and (59, 29) hit, x = 60 misses. A release
    // outside still uses the event and clears the hot control, but does not click. Where "after"
    // equals the row's own type, the button left the event alone.
    const Step pressDragOffRelease[] = {
        {kGUIEventMouseDown, 20, 15, false, true, kGUIEventUsed, false},
        {kGUIEventMouseDrag, 200, 15, false, true, kGUIEventUsed, false},
        {kGUIEventMouseUp, 200, 15, false, false, kGUIEventUsed, false},
        {kGUIEventMouseDown, 60, 15, false, false, kGUIEventMouseDown, false}, // right edge is outside
        {kGUIEventMouseDown, 10, 10, false, true, kGUIEventUsed, false},
        {kGUIEventMouseUp, 59, 29, true, false, kGUIEventUsed, true},
        {kGUIEventMouseUp, 20, 15, false, false, kGUIEventMouseUp, false}, // not hot any more
    };
    for (const Step& s : pressDragOffRelease)
    {
        SCOPED_TRACE(testing::Message() << "type " << s.type << " at " << s.x << "," << s.y);
        // This call runs the pass, and the checks below read what it left in gui, so it has to
        // come first.
        EXPECT_EQ(event(s.type, s.x, s.y), s.clicked);
        EXPECT_EQ(gui.shared->hotControl != 0, s.hot);
        EXPECT_EQ(gui.GetEvent().type, s.after);
        // True in the click row and false again in the next, so the flag describes one pass and
        // does not carry over.
        EXPECT_EQ(gui.changed, s.changed);
    }
}

TEST_F(GUIStyleTest, SizesOfFixedAndPaddedStylesWithoutText)
{
    GUIStyle fixed;
    fixed.m_FixedWidth = 33;
    fixed.m_FixedHeight = 12;
    EXPECT_FLOAT_EQ(CalcGUIStyleSize(gui, fixed, GUIContentData()).x, 33);
    // The offered width of 100 has no influence, because the fixed height decides.
    EXPECT_FLOAT_EQ(CalcGUIStyleHeight(gui, fixed, GUIContentData(), 100), 12);
    // Starting at -1 makes an output the call never wrote show up as a failure.
    float minW = -1, maxW = -1;
    EXPECT_TRUE(CalcGUIStyleMinMaxWidth(gui, fixed, GUIContentData(), minW, maxW));
    EXPECT_FLOAT_EQ(minW, 33);
    EXPECT_FLOAT_EQ(maxW, 33);

    GUIStyle padded;
    // The first two values add to the width, 3 + 4 = 7, and the last two to the height, 5 + 6 =
    // 11.
    padded.padding() = RectOffset{3, 4, 5, 6};
    GUIContentData image;
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->InitTexture(8, 16, kTexFormatRGBA32);
    image.image = t->GetInstanceID();
    const Vector2f size = CalcGUIStyleSize(gui, padded, image);
    EXPECT_FLOAT_EQ(size.x, 8 + 7);
    EXPECT_FLOAT_EQ(size.y, 16 + 11);
    padded.m_ImagePosition = kTextOnly; // the image no longer counts
    EXPECT_FLOAT_EQ(CalcGUIStyleSize(gui, padded, image).x, 7);
}
