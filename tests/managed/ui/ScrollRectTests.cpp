// ScrollRect, driven by the mouse through the event system in playing
// frames: dragging moves the content with the pointer (through an override
// of MoveContentTo); released, it keeps a velocity that decays by the keep
// rate per second, or stops without inertia; past an edge it stretches with
// resistance and springs back, or is clamped; the wheel scrolls, a single
// axis taking the larger delta; the scrollbars follow the content and move
// it, and the scroll fraction sets it with a tolerance; a content smaller
// than the view rests where its pivot puts it; bars hide while the content
// fits and the view grows over their space; scrolling before the first
// frame lays the content out first; a frame without time keeps everything
// finite; the value-changed event comes only on frames that moved something.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/LayoutElement.h"
#include "managed/ui/LayoutFitters.h"
#include "managed/ui/LayoutGroupBase.h"
#include "tests/managed/ui/ScrollTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace scrolltest
{
// Notes "move (x y)" for every move asked of it, then moves.
struct NotingScrollRect : ScrollRect
{
    void Ctor() { ScrollRect::Ctor(); }
    void MoveContentTo(Vector2 position)
    {
        uitest::Journal().push_back("move " + Text(position));
        ScrollRect::MoveContentTo(position);
    }
};
} // namespace scrolltest

AMBREL_MANAGED_NAME(scrolltest::NotingScrollRect, "Tests", "NotingScrollRect")

AMBREL_REGISTER(UIScrollRectTestClasses)
{
    using namespace ambrel;
    using scrolltest::NotingScrollRect;
    DefineClass<NotingScrollRect>(uitest::kTestAssembly, "Tests", "NotingScrollRect")
        .Parent("VeltoEngine.UI", "ScrollRect")
        .Method<&NotingScrollRect::Ctor>(".ctor")
        .Method<&NotingScrollRect::MoveContentTo>("MoveContentTo", kMethodFamily | kMethodVirtual);
}

namespace
{
using namespace scrolltest;
using uitest::Journal;
using VE::RectTransform;
using Lines = std::vector<std::string>;

RectTransform* RectOf(VE::GameObject* go)
{
    return go->GetComponent<RectTransform>();
}

class ScrollRectTest : public ::testing::Test
{
protected:
    // A 300 x 300 view at the screen's centre (x and y 50 to 350, the view's
    // own coordinates -150 to 150); the content, 600 x 900, hangs from the
    // view's top-left corner, so its anchored position runs from (0, 0) to
    // (-300, 600). An image fills it, as the items a list would hold.
    void SetUp() override
    {
        view = scene.NewImageRect("View", nullptr, Vector2{300, 300});
        scroll = world.Add<NotingScrollRect>(view);
        VE::GameObject* go = scene.NewRect("Content", view, Vector2{600, 900});
        content = RectOf(go);
        Hang(content, Vector2{0, 1});
        RectTransform* item = RectOf(scene.NewImageRect("Item", go, Vector2{0, 0}));
        item->set_anchorMin(Vector2{0, 0});
        item->set_anchorMax(Vector2{1, 1});
        scroll->set_content(content);
        scroll->get_onValueChanged()->AddListener(ValueListener::Vector());
        Settle();
    }
    // The rect's pivot and anchors at that point of its parent, placed there.
    static void Hang(RectTransform* rect, Vector2 at)
    {
        rect->set_pivot(at);
        rect->set_anchorMin(at);
        rect->set_anchorMax(at);
        rect->set_anchoredPosition(Vector2{0, 0});
    }
    void Settle()
    {
        scene.Frame();
        Received().clear();
        Journal().clear();
    }
    Vector2 At() { return content->get_anchoredPosition(); }
    // Presses at from, moves 10 units down (the drag begins there), then
    // by each step, one frame each; released unless told to hold.
    void Drag(Vector2 from, std::vector<Vector2> steps, bool release = true, double dt = 0.02)
    {
        scene.MouseTo(from);
        scene.Frame(dt);
        scene.Press();
        scene.Frame(dt);
        Vector2 at = from - Vector2{0, 10};
        scene.MouseTo(at);
        scene.Frame(dt);
        for (Vector2 step : steps)
        {
            at = at + step;
            scene.MouseTo(at);
            scene.Frame(dt);
        }
        if (release)
        {
            scene.Release();
            scene.Frame(dt);
        }
    }
    void Wheel(Vector2 delta)
    {
        scene.MouseTo(Vector2{200, 200});
        scene.Frame();
        scene.input->scrollDeltaX = delta.x;
        scene.input->scrollDeltaY = delta.y;
        scene.Frame();
        scene.input->scrollDeltaX = 0.0f;
        scene.input->scrollDeltaY = 0.0f;
    }

    uitest::UIWorld world;
    PointerScene scene{world, Vector2{400, 400}};
    VE::GameObject* view = nullptr;
    NotingScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointerOnTheAxesThatScroll)
{
    struct Case
    {
        bool horizontal, vertical;
        Vector2 at;
        const char* fraction;
    } cases[] = {
        // 50 of 300 hidden columns to the left; 50 of 600 hidden rows above.
        {true, true, {-50, 50}, "(0.17 0.92)"},
        {false, true, {0, 50}, "(0.00 0.92)"},
        {true, false, {-50, 0}, "(0.17 1.00)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.at));
        scroll->set_inertia(false); // it stays where the pointer leaves it
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        content->set_anchoredPosition(Vector2{0, 0});
        Settle();
        Drag(Vector2{200, 200}, {{-50, 50}});
        EXPECT_EQ(Text(At()), Text(c.at));
        ASSERT_FALSE(Journal().empty());
        EXPECT_EQ(Journal().back(), "move " + Text(Vector2{-50, 50})) << "asked of the override, then cut per axis";
        ASSERT_FALSE(Received().empty());
        EXPECT_EQ(Received().back(), c.fraction);
        // Nothing moves, nothing is sent.
        Received().clear();
        scroll->Stop();
        scene.Frame();
        scene.Frame();
        EXPECT_EQ(Received(), Lines{});
    }
}

TEST_F(ScrollRectTest, ReleasedContentKeepsAVelocityThatDecaysByTheKeepRateEachSecond)
{
    scroll->set_boundsMode(ScrollBoundsMode::NoLimit);
    // Upward at 10 units a frame of 0.02 s: 500 units a second.
    Drag(Vector2{200, 80}, std::vector<Vector2>(25, Vector2{0, 10}), false);
    const float released = scroll->get_velocity().y;
    EXPECT_NEAR(released, 500.0f, 5.0f);
    scene.Release();
    scene.Frame();
    for (int i = 1; i < 50; ++i)
        scene.Frame();
    // One second of free movement keeps 13.5 %.
    EXPECT_NEAR(scroll->get_velocity().y, released * 0.135f, 0.5f);
    EXPECT_EQ(scroll->get_velocity().x, 0.0f);
    // It stops once below 1 unit a second, and the content with it.
    for (int i = 0; i < 200; ++i)
        scene.Frame();
    EXPECT_EQ(scroll->get_velocity().y, 0.0f);
    const Vector2 rest = At();
    scene.Frame();
    EXPECT_EQ(At().y, rest.y);
    EXPECT_GT(rest.y, 250.0f + 150.0f) << "the dragged 250, and a glide";

    // Without inertia the content stops where it is released.
    scroll->set_inertia(false);
    content->set_anchoredPosition(Vector2{0, 0});
    Settle();
    Drag(Vector2{200, 80}, std::vector<Vector2>(25, Vector2{0, 10}));
    const Vector2 released2 = At();
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(Text(At()), Text(released2));
    EXPECT_EQ(Text(scroll->get_velocity()), Text(Vector2{0, 0}));
}

TEST_F(ScrollRectTest, DraggedPastAnEdgeTheContentStretchesWithResistanceAndSpringsBack)
{
    // Down by 100 from the top edge of a 300 view: (1 - 1 / (100 x 0.55 /
    // 300 + 1)) x 300 of it show.
    Drag(Vector2{200, 300}, {{0, -100}}, false);
    EXPECT_NEAR(At().y, -46.48f, 0.01f);
    EXPECT_EQ(At().x, 0.0f);
    scene.Release();
    for (int i = 0; i < 25; ++i)
        scene.Frame();
    // Half a second is five spring times: nearly home.
    EXPECT_NEAR(At().y, 0.0f, 0.5f);
    EXPECT_LE(At().y, 0.0f) << "a critically damped spring does not overshoot";
    for (int i = 0; i < 25; ++i)
        scene.Frame();
    EXPECT_NEAR(At().y, 0.0f, 0.01f);
    EXPECT_EQ(Text(scroll->get_velocity()), Text(Vector2{0, 0}));
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back(), "(0.00 1.00)");
}

TEST_F(ScrollRectTest, HardLimitsStopDragsAndTheWheelAtTheEdges)
{
    scroll->set_boundsMode(ScrollBoundsMode::HardLimit);
    Drag(Vector2{200, 300}, {{0, -50}, {40, -50}}, false);
    EXPECT_EQ(Text(At()), Text(Vector2{0, 0})) << "while dragged";
    scene.Release();
    scene.Frame();
    EXPECT_EQ(Text(At()), Text(Vector2{0, 0}));

    scroll->set_wheelScale(50.0f);
    struct Case
    {
        const char* what;
        bool horizontal, vertical;
        Vector2 from, wheel, to;
    } cases[] = {
        {"down", true, true, {-150, 300}, {0, -1}, {-150, 350}},
        {"right", true, true, {-150, 300}, {1, 0}, {-100, 300}},
        {"a sideways wheel on a column", false, true, {-150, 300}, {1, 0}, {-150, 350}},
        {"an upright wheel on a row", true, false, {-150, 300}, {0, -1}, {-100, 300}},
        {"the larger delta only", true, false, {-150, 300}, {-2, -1}, {-250, 300}},
        {"up at the top", true, true, {0, 0}, {0, 1}, {0, 0}},
        {"past the bottom right corner", true, true, {-290, 590}, {-1, -1}, {-300, 600}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        content->set_anchoredPosition(c.from);
        Settle();
        Wheel(c.wheel);
        EXPECT_EQ(Text(At()), Text(c.to));
    }
}

TEST_F(ScrollRectTest, TheScrollbarsFollowTheContentAndMoveIt)
{
    Scrollbar* across =
        scene.NewScrollbar("Across", nullptr, Vector2{300, 20}, ScrollbarDirection::LeftToRight, Vector2{0, -170});
    Scrollbar* up =
        scene.NewScrollbar("Up", nullptr, Vector2{20, 300}, ScrollbarDirection::BottomToTop, Vector2{170, 0});
    scroll->set_horizontalBar(across);
    scroll->set_verticalBar(up);
    scroll->set_inertia(false);
    Settle();
    // The visible share, and the place: left and top.
    EXPECT_FLOAT_EQ(across->get_size(), 0.5f);
    EXPECT_FLOAT_EQ(up->get_size(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(across->get_value(), 0.0f);
    EXPECT_FLOAT_EQ(up->get_value(), 1.0f);

    Drag(Vector2{200, 200}, {{-50, 50}});
    EXPECT_NEAR(across->get_value(), 50.0f / 300.0f, 1e-4f);
    EXPECT_NEAR(up->get_value(), 550.0f / 600.0f, 1e-4f);

    // The bars move the content: half way down, all the way right.
    scroll->Stop();
    up->set_value(0.5f);
    across->set_value(1.0f);
    EXPECT_EQ(Text(At()), Text(Vector2{-300, 300}));
    EXPECT_EQ(Text(scroll->get_velocity()), Text(Vector2{0, 0}));

    // So does the mouse on a bar's handle: its centre is now at (370, 200).
    Drag(Vector2{370, 200}, {{0, -50}});
    EXPECT_LT(up->get_value(), 0.5f);
    EXPECT_NEAR(At().y, (1.0f - up->get_value()) * 600.0f, 0.01f);
    EXPECT_EQ(At().x, -300.0f);

    // A disabled scroll view no longer listens.
    scroll->set_enabled(false);
    const Vector2 before = At();
    up->set_value(1.0f);
    EXPECT_EQ(Text(At()), Text(before));
    scroll->set_enabled(true);
    up->set_value(0.0f);
    EXPECT_NEAR(At().y, 600.0f, 1e-3f);
}

TEST_F(ScrollRectTest, TheScrollFractionPlacesTheContentUnlessItIsWithinTheTolerance)
{
    content->set_sizeDelta(Vector2{600, 1000});
    Settle();
    // 700 of the 1000 hidden: half of it below the view's bottom.
    scroll->set_verticalScrollFraction(0.5f);
    EXPECT_NEAR(scroll->ContentBoundsInView().get_min().y, -150.0f - 350.0f, 0.01f);
    EXPECT_FLOAT_EQ(scroll->get_verticalScrollFraction(), 0.5f);
    scroll->set_scrollFraction(Vector2{1.0f, 0.0f});
    EXPECT_EQ(Text(At()), Text(Vector2{-300, 700}));
    EXPECT_EQ(Text(scroll->get_scrollFraction()), Text(Vector2{1, 0}));

    // Within 0.01 of where it is, the content stays.
    VE::Vector3 local = content->get_localPosition();
    local.y += 0.005f;
    content->set_localPosition(local);
    scroll->set_verticalScrollFraction(0.0f);
    EXPECT_NEAR(At().y, 700.005f, 1e-3f);
    local.y += 0.01f;
    content->set_localPosition(local);
    scroll->set_verticalScrollFraction(0.0f);
    EXPECT_NEAR(At().y, 700.0f, 1e-3f);
}

TEST_F(ScrollRectTest, AViewAreaSetLaterReplacesTheViewInUse)
{
    EXPECT_EQ(scroll->get_viewRect(), RectOf(view)) << "its own rect, looked up by now";
    RectTransform* window = RectOf(scene.NewRect("Window", view, Vector2{300, 150}, Vector2{0, 75}));
    scroll->set_viewArea(window);
    EXPECT_EQ(scroll->get_viewRect(), window);
    // The scroll range is now the window's: 750 of the content hidden.
    scroll->set_verticalScrollFraction(0.0f);
    EXPECT_NEAR(At().y, 750.0f, 1e-3f);
}

TEST_F(ScrollRectTest, AContentNarrowerThanTheViewRestsWhereItsPivotPutsIt)
{
    content->set_sizeDelta(Vector2{100, 900});
    struct Case
    {
        ScrollBoundsMode mode;
        float pivot;
        float left; // the content's left edge in the view at rest
    } cases[] = {
        {ScrollBoundsMode::Springy, 0.0f, -150.0f},  {ScrollBoundsMode::Springy, 0.5f, -50.0f},
        {ScrollBoundsMode::Springy, 1.0f, 50.0f},    {ScrollBoundsMode::HardLimit, 0.0f, -150.0f},
        {ScrollBoundsMode::HardLimit, 0.5f, -50.0f}, {ScrollBoundsMode::HardLimit, 1.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " pivot " << c.pivot);
        scroll->set_boundsMode(c.mode);
        Hang(content, Vector2{c.pivot, 1});
        Settle();
        if (c.mode == ScrollBoundsMode::Springy)
        {
            // Pushed aside, it springs back.
            content->set_anchoredPosition(Vector2{40, 0});
            for (int i = 0; i < 50; ++i)
                scene.Frame();
        }
        else
            // Dragged, it does not move.
            Drag(Vector2{200, 300}, {{60, 0}, {-120, 0}});
        EXPECT_NEAR(scroll->ContentBoundsInView().get_min().x, c.left, 0.01f);
        EXPECT_EQ(scroll->get_horizontalScrollFraction(), 0.0f);
    }
}

TEST_F(ScrollRectTest, BarsHideWhileTheContentFitsAndTheViewGrowsOverTheirSpace)
{
    // The scroll view holds the viewport and the bars as its children (or,
    // in the second case, the viewport one level further down).
    for (bool direct : {true, false})
    {
        SCOPED_TRACE(direct ? "direct children" : "a viewport further down");
        VE::GameObject* frame = scene.NewRect("Frame", nullptr, Vector2{300, 300});
        auto* s = world.Add<ScrollRect>(frame);
        VE::GameObject* holder = direct ? frame : scene.NewRect("Holder", frame, Vector2{300, 300});
        RectTransform* viewport = RectOf(scene.NewImageRect("Viewport", holder, Vector2{300, 300}));
        RectTransform* list = RectOf(scene.NewRect("List", viewport->get_gameObject(), Vector2{200, 900}));
        Hang(list, Vector2{0, 1});
        Scrollbar* up = scene.NewScrollbar("Up", frame, Vector2{20, 0}, ScrollbarDirection::BottomToTop);
        RectTransform* upRect = RectOf(up->get_gameObject());
        upRect->set_anchorMin(Vector2{1, 0});
        upRect->set_anchorMax(Vector2{1, 1});
        upRect->set_pivot(Vector2{1, 1});
        upRect->set_anchoredPosition(Vector2{0, 0});
        Scrollbar* across = scene.NewScrollbar("Across", frame, Vector2{0, 20}, ScrollbarDirection::LeftToRight);
        RectTransform* acrossRect = RectOf(across->get_gameObject());
        acrossRect->set_anchorMin(Vector2{0, 0});
        acrossRect->set_anchorMax(Vector2{1, 0});
        acrossRect->set_pivot(Vector2{0, 0});
        s->set_content(list);
        s->set_viewArea(viewport);
        s->set_verticalBar(up);
        s->set_horizontalBar(across);
        s->set_verticalBarMode(ScrollbarVisibility::HideWhenFitsAndGrowView);
        s->set_horizontalBarMode(ScrollbarVisibility::HideWhenFits);
        s->set_verticalBarGap(5.0f);
        for (int i = 0; i < 3; ++i)
            scene.Frame();
        EXPECT_EQ(s->get_viewRect(), viewport);
        // Tall: the column's bar shows and, for direct children, the view
        // gives way to it and the row's bar leaves it room.
        EXPECT_TRUE(up->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(across->get_gameObject()->get_activeSelf()) << "the width fits";
        EXPECT_FLOAT_EQ(viewport->get_rect().width, direct ? 275.0f : 300.0f);
        EXPECT_FLOAT_EQ(acrossRect->get_rect().width, direct ? 275.0f : 300.0f);

        // Short and wide: the column's bar goes and the view takes its place
        // back; the row's bar comes. (The view is laid out again when the
        // scroll view is, as a change of its own size would ask.)
        list->set_sizeDelta(Vector2{500, 200});
        LayoutRebuildTask::MarkForRebuild(RectOf(frame));
        for (int i = 0; i < 3; ++i)
            scene.Frame();
        EXPECT_FALSE(up->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(across->get_gameObject()->get_activeSelf());
        EXPECT_FLOAT_EQ(viewport->get_rect().width, 300.0f);
        VE::EngineObject::DestroyImmediate(frame);
    }
}

TEST_F(ScrollRectTest, ScrollingBeforeTheFirstFrameLaysTheContentOutFirst)
{
    VE::GameObject* frame = scene.NewImageRect("Frame", nullptr, Vector2{300, 300});
    auto* s = world.Add<ScrollRect>(frame);
    VE::GameObject* go = scene.NewRect("List", frame, Vector2{300, 0});
    RectTransform* list = RectOf(go);
    Hang(list, Vector2{0, 1});
    world.Add<VerticalLayoutGroup>(go)->set_expandChildHeight(false);
    world.Add<ContentSizeFitter>(go)->set_heightFit(SizeFitMode::Preferred);
    for (int i = 0; i < 10; ++i)
        world.Add<LayoutElement>(scene.NewRect("Row", go, Vector2{300, 0}))->set_heightPreferred(100.0f);
    s->set_content(list);
    // The list is 0 high until laid out, 1000 after.
    s->set_verticalScrollFraction(0.0f);
    EXPECT_FLOAT_EQ(list->get_rect().height, 1000.0f);
    EXPECT_EQ(Text(list->get_anchoredPosition()), Text(Vector2{0, 700}));
}

TEST_F(ScrollRectTest, AFrameWithoutTimeLeavesTheVelocityAndTheContentFinite)
{
    struct Case
    {
        const char* what;
        ScrollBoundsMode mode;
        std::vector<Vector2> steps;
    } cases[] = {
        {"dragging in a frame of no time", ScrollBoundsMode::NoLimit, {{0, 20}, {0, 20}}},
        {"springing back in a frame of no time", ScrollBoundsMode::Springy, {{0, -60}, {0, -20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scroll->set_boundsMode(c.mode);
        content->set_anchoredPosition(Vector2{0, 0});
        scroll->Stop();
        Settle();
        // Paused (or the first frame): the clock stands while the pointer
        // still drags.
        Drag(Vector2{200, 200}, c.steps, false, 0.0);
        EXPECT_NE(At().y, 0.0f) << "the drag moved it";
        EXPECT_TRUE(std::isfinite(scroll->get_velocity().x) && std::isfinite(scroll->get_velocity().y))
            << Text(scroll->get_velocity());
        scene.Release();
        scene.Frame(0.0);
        scene.Frame(0.0);
        for (int i = 0; i < 10; ++i)
            scene.Frame();
        EXPECT_TRUE(std::isfinite(At().x) && std::isfinite(At().y)) << Text(At());
        EXPECT_TRUE(std::isfinite(scroll->get_velocity().x) && std::isfinite(scroll->get_velocity().y));
    }
}
} // namespace
