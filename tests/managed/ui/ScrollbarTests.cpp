// Scrollbar: the handle's anchors from the stepped value and the size in
// each direction; the value-changed event only on a change of the stepped
// value; dragging the handle and holding the track through real pointer
// events of the mouse; moves along the bar's axis stepping it, others
// navigating; a direction change that turns the bar's layout.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/InputManager.h"
#include "tests/managed/ui/ScrollTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace scrolltest;
using Lines = std::vector<std::string>;

constexpr int kUp = 273, kDown = 274, kRight = 275, kLeft = 276;

class ScrollbarTest : public ::testing::Test
{
protected:
    // The bar lies at the screen's centre: a horizontal one over x 100 to
    // 300 at y 100, a vertical one over y 0 to 200 at x 200.
    Scrollbar* NewBar(ScrollbarDirection direction)
    {
        const bool vertical =
            direction == ScrollbarDirection::BottomToTop || direction == ScrollbarDirection::TopToBottom;
        Scrollbar* bar = scene.NewScrollbar("Bar", nullptr, vertical ? Vector2{20, 200} : Vector2{200, 20}, direction);
        bar->get_onValueChanged()->AddListener(ValueListener::Float());
        scene.Frame();
        Received().clear();
        return bar;
    }
    // Presses at from, moves over the points (one frame each), releases.
    void Drag(Vector2 from, std::vector<Vector2> over)
    {
        scene.MouseTo(from);
        scene.Frame();
        scene.Press();
        scene.Frame();
        for (Vector2 p : over)
        {
            scene.MouseTo(p);
            scene.Frame();
        }
        scene.Release();
        scene.Frame();
    }
    void Key(int key)
    {
        scene.input->SetKeyState(key, true);
        scene.Frame();
        scene.input->SetKeyState(key, false);
        scene.Frame();
    }

    uitest::UIWorld world;
    PointerScene scene{world, Vector2{400, 200}};
};

TEST_F(ScrollbarTest, TheHandleSpansTheSizeAtTheSteppedValueInEachDirection)
{
    struct Case
    {
        ScrollbarDirection direction;
        float value, size;
        int32_t steps;
        float shown;    // the value read back
        Vector2 lo, hi; // the handle's anchors
    } cases[] = {
        {ScrollbarDirection::LeftToRight, 0.25f, 0.2f, 0, 0.25f, {0.2f, 0}, {0.4f, 1}},
        {ScrollbarDirection::RightToLeft, 0.25f, 0.2f, 0, 0.25f, {0.6f, 0}, {0.8f, 1}},
        {ScrollbarDirection::BottomToTop, 0.5f, 0.5f, 0, 0.5f, {0, 0.25f}, {1, 0.75f}},
        {ScrollbarDirection::TopToBottom, 1.0f, 0.1f, 0, 1.0f, {0, 0}, {1, 0.1f}},
        // Five steps: 0, 0.25, 0.5, 0.75, 1, halves to even.
        {ScrollbarDirection::LeftToRight, 0.375f, 0.2f, 5, 0.5f, {0.4f, 0}, {0.6f, 1}},
        {ScrollbarDirection::LeftToRight, 0.625f, 0.2f, 5, 0.5f, {0.4f, 0}, {0.6f, 1}},
        {ScrollbarDirection::LeftToRight, 0.7f, 0.2f, 5, 0.75f, {0.6f, 0}, {0.8f, 1}},
        // One step snaps nothing; the value and the size are clamped.
        {ScrollbarDirection::LeftToRight, 0.375f, 0.2f, 1, 0.375f, {0.3f, 0}, {0.5f, 1}},
        {ScrollbarDirection::LeftToRight, 2.0f, -1.0f, 0, 1.0f, {1, 0}, {1, 1}},
        {ScrollbarDirection::BottomToTop, 0.7f, 1.5f, 0, 0.7f, {0, 0}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        Scrollbar* bar = NewBar(c.direction);
        SCOPED_TRACE(::testing::Message() << "direction " << int(c.direction) << " value " << c.value << " size "
                                          << c.size << " steps " << c.steps);
        bar->set_stepCount(c.steps);
        bar->set_size(c.size);
        bar->set_value(c.value);
        EXPECT_FLOAT_EQ(bar->get_value(), c.shown);
        VE::RectTransform* handle = bar->get_knobArea();
        EXPECT_EQ(Text(handle->get_anchorMin()), Text(c.lo));
        EXPECT_EQ(Text(handle->get_anchorMax()), Text(c.hi));
        // The handle fills its anchors: the size's share of the track.
        const VE::Rect r = handle->get_rect();
        const float along = bar->Axis() == 0 ? r.width : r.height;
        EXPECT_FLOAT_EQ(along, 200.0f * std::min(std::max(c.size, 0.0f), 1.0f));
        VE::EngineObject::DestroyImmediate(bar->get_gameObject());
    }
}

TEST_F(ScrollbarTest, TheEventCarriesTheSteppedValueAndComesOnlyWhenItChanges)
{
    Scrollbar* bar = NewBar(ScrollbarDirection::LeftToRight);
    bar->set_stepCount(5);
    bar->set_value(0.5f);
    EXPECT_EQ(Received(), (Lines{"0.50"}));
    // Another raw value that snaps to the old one is stored, and sent nowhere.
    bar->set_value(0.55f);
    EXPECT_FLOAT_EQ(bar->m_Value, 0.55f);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    bar->set_value(0.7f);
    bar->set_value(-3.0f);
    bar->set_value(-1.0f);
    EXPECT_EQ(Received(), (Lines{"0.50", "0.75", "0.00"}));

    // A new step count snaps the stored value again and says so.
    Received().clear();
    bar->set_stepCount(0);
    bar->set_value(0.3f);
    bar->set_stepCount(3);
    EXPECT_EQ(Received(), (Lines{"0.30", "0.50"}));
    EXPECT_EQ(Text(bar->get_knobArea()->get_anchorMin()), Text(Vector2{0.4f, 0}));
    // The size sends nothing.
    bar->set_size(0.5f);
    EXPECT_EQ(Received().size(), 2u);

    // Enabling clamps a stored value out of range without sending it.
    bar->set_enabled(false);
    bar->m_Value = 1.7f;
    bar->set_enabled(true);
    EXPECT_FLOAT_EQ(bar->m_Value, 1.0f);
    EXPECT_EQ(Received().size(), 2u);
}

TEST_F(ScrollbarTest, DraggingTheHandleKeepsThePointWhereItWasGrabbedUnderThePointer)
{
    struct Case
    {
        const char* what;
        ScrollbarDirection direction;
        float size;
        Vector2 grab;
        std::vector<Vector2> over;
        Lines received;
        Vector2 onHandle; // afterwards
    } cases[] = {
        // The handle (x 100 to 140) grabbed 10 left of its centre: its
        // centre comes to 200, then the end stops it.
        {"left to right",
         ScrollbarDirection::LeftToRight,
         0.2f,
         {110, 100},
         {{190, 100}, {390, 100}},
         {"0.50", "1.00"},
         {280, 100}},
        // The handle (y 160 to 200) grabbed 5 above its centre.
        {"top to bottom",
         ScrollbarDirection::TopToBottom,
         0.2f,
         {200, 185},
         {{200, 105}, {200, 5}},
         {"0.50", "1.00"},
         {200, 20}},
        {"no room left", ScrollbarDirection::LeftToRight, 1.0f, {150, 100}, {{250, 100}, {120, 100}}, {}, {250, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scrollbar* bar = NewBar(c.direction);
        bar->set_size(c.size);
        Drag(c.grab, c.over);
        EXPECT_EQ(Received(), c.received);
        // A press on the handle itself pages nothing.
        const float value = bar->get_value();
        Received().clear();
        Drag(c.onHandle, {});
        EXPECT_EQ(Received(), Lines{});
        EXPECT_EQ(bar->get_value(), value);
        VE::EngineObject::DestroyImmediate(bar->get_gameObject());
    }
}

TEST_F(ScrollbarTest, HoldingTheTrackPagesTowardThePointerUntilTheHandleIsUnderIt)
{
    struct Case
    {
        ScrollbarDirection direction;
        Vector2 at; // on the track, beyond the handle's end
    } cases[] = {
        {ScrollbarDirection::LeftToRight, {290, 100}},
        // Reversed, the handle starts at the right and pages left.
        {ScrollbarDirection::RightToLeft, {110, 100}},
        {ScrollbarDirection::BottomToTop, {200, 190}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.direction));
        Scrollbar* bar = NewBar(c.direction);
        scene.MouseTo(c.at);
        scene.Frame();
        scene.Press();
        scene.Frame();
        // A page on the press and one at the end of each frame: the press's
        // frame gives two.
        EXPECT_EQ(Received(), (Lines{"0.20", "0.40"}));
        for (int i = 0; i < 5; ++i)
            scene.Frame();
        // At 1.0 the handle covers the pointer, and the paging stops.
        EXPECT_EQ(Received(), (Lines{"0.20", "0.40", "0.60", "0.80", "1.00"}));
        scene.Release();
        scene.Frame();

        // Released before the handle got there, it pages no more.
        bar->set_value(0.0f);
        Received().clear();
        scene.Press();
        scene.Frame();
        scene.Release();
        scene.Frame();
        scene.Frame();
        scene.Frame();
        EXPECT_EQ(Received(), (Lines{"0.20", "0.40"})) << "nothing after the release";
        VE::EngineObject::DestroyImmediate(bar->get_gameObject());
    }
}

TEST_F(ScrollbarTest, APressBeforeTheRoutineSawTheReleasePagesOnceAFrame)
{
    Scrollbar* bar = NewBar(ScrollbarDirection::LeftToRight);
    bar->set_size(0.1f);
    auto* record = VE::New<PointerEventRecord>(scene.system);
    record->set_pointerPosition(Vector2{295, 100});
    EventDispatch::SendToTarget<IPointerDownTarget>(bar->get_gameObject(), record, EventDispatch::pointerDownCall());
    scene.Frame();
    // Up and down again within one frame: the first routine is still waiting.
    EventDispatch::SendToTarget<IPointerUpTarget>(bar->get_gameObject(), record, EventDispatch::pointerUpCall());
    EventDispatch::SendToTarget<IPointerDownTarget>(bar->get_gameObject(), record, EventDispatch::pointerDownCall());
    Received().clear();
    scene.Frame();
    EXPECT_EQ(Received(), Lines{"0.40"}) << "one page a frame";
    EventDispatch::SendToTarget<IPointerUpTarget>(bar->get_gameObject(), record, EventDispatch::pointerUpCall());
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(Received(), Lines{"0.40"}) << "nothing after the release";
}

TEST_F(ScrollbarTest, ABarDisabledWhileItsTrackIsHeldPagesNoMore)
{
    Scrollbar* bar = NewBar(ScrollbarDirection::LeftToRight);
    scene.MouseTo({290, 100});
    scene.Frame();
    scene.Press();
    scene.Frame();
    EXPECT_EQ(Received(), (Lines{"0.20", "0.40"}));
    bar->set_enabled(false);
    for (int i = 0; i < 3; ++i)
        scene.Frame();
    EXPECT_EQ(Received(), (Lines{"0.20", "0.40"}));
    scene.Release();
    scene.Frame();
}

TEST_F(ScrollbarTest, MovesAlongTheAxisStepTheValueAndOthersNavigate)
{
    // A control above the bars' place, for the moves that navigate.
    auto* above = world.Add<Selectable>(scene.NewImageRect("Above", nullptr, Vector2{40, 20}, Vector2{0, 80}));
    struct Case
    {
        const char* what;
        ScrollbarDirection direction;
        int key;
        int32_t steps;
        NavigationMode mode;
        bool linkLeft; // explicit: the left link is the control above
        bool interactable;
        float value;      // after the move, from 0.5
        const char* then; // the selection after the move
    } cases[] = {
        {"left", ScrollbarDirection::LeftToRight, kLeft, 0, NavigationMode::Automatic, false, true, 0.4f, "Bar"},
        {"left, reversed", ScrollbarDirection::RightToLeft, kLeft, 0, NavigationMode::Automatic, false, true, 0.6f,
         "Bar"},
        {"right by a step", ScrollbarDirection::LeftToRight, kRight, 5, NavigationMode::Automatic, false, true, 0.75f,
         "Bar"},
        {"up", ScrollbarDirection::BottomToTop, kUp, 0, NavigationMode::Automatic, false, true, 0.6f, "Bar"},
        {"down, reversed", ScrollbarDirection::TopToBottom, kDown, 0, NavigationMode::Automatic, false, true, 0.6f,
         "Bar"},
        {"across the axis", ScrollbarDirection::LeftToRight, kUp, 0, NavigationMode::Automatic, false, true, 0.5f,
         "Above"},
        {"an explicit neighbour", ScrollbarDirection::LeftToRight, kLeft, 0, NavigationMode::Explicit, true, true, 0.5f,
         "Above"},
        {"no explicit neighbour", ScrollbarDirection::LeftToRight, kLeft, 0, NavigationMode::Explicit, false, true,
         0.4f, "Bar"},
        {"not interactable", ScrollbarDirection::LeftToRight, kLeft, 0, NavigationMode::Automatic, false, false, 0.5f,
         "Bar"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scrollbar* bar = NewBar(c.direction);
        bar->set_stepCount(c.steps);
        bar->set_value(0.5f);
        NavigationRecord nav = NavigationRecord::get_defaultNavigation();
        nav.set_mode(c.mode);
        if (c.linkLeft)
            nav.set_selectOnLeft(above);
        bar->set_navigation(nav);
        bar->set_interactable(c.interactable);
        scene.system->SetSelection(bar->get_gameObject());
        Key(c.key);
        EXPECT_FLOAT_EQ(bar->get_value(), c.value);
        EXPECT_EQ(uitest::NameOf(scene.system->get_currentSelection()), c.then);
        scene.system->SetSelection(nullptr);
        VE::EngineObject::DestroyImmediate(bar->get_gameObject());
    }
}

TEST_F(ScrollbarTest, TurningTheDirectionWithTheLayoutTurnsTheBar)
{
    Scrollbar* bar = NewBar(ScrollbarDirection::LeftToRight);
    bar->set_value(0.25f);
    bar->SetDirectionAndFlip(ScrollbarDirection::TopToBottom, true);
    auto* own = bar->get_gameObject()->GetComponent<VE::RectTransform>();
    EXPECT_EQ(Text(own->get_rect().get_size()), Text(Vector2{20, 200}));
    // Reversed on the vertical axis: the value counts from the top.
    EXPECT_EQ(Text(bar->get_knobArea()->get_anchorMin()), Text(Vector2{0, 0.6f}));
    EXPECT_EQ(Text(bar->get_knobArea()->get_anchorMax()), Text(Vector2{1, 0.8f}));
    // Without the layout only the handle turns.
    bar->SetDirectionAndFlip(ScrollbarDirection::LeftToRight, false);
    EXPECT_EQ(Text(own->get_rect().get_size()), Text(Vector2{20, 200}));
    EXPECT_EQ(Text(bar->get_knobArea()->get_anchorMin()), Text(Vector2{0.2f, 0}));
}
} // namespace
