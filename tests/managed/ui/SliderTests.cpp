// Slider: the value kept in its range and rounded for whole numbers, and the
// event raised only for a new value; the handle's and the fill's anchors per
// direction (and a filled fill image); dragging with the mouse through the
// event system, where a press on the track jumps the handle and a press on
// the handle keeps the grab point; navigation moves along the slider's axis
// step its value and the other directions navigate away; the direction flip
// of the rect layouts; a value written by an animation or stored out of
// range.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/Slider.h"
#include "managed/ui/StandaloneInputModule.h"
#include "tests/managed/ui/SelectableTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace slidertest
{
namespace VE = VeltoEngine;

// Notes each value it receives, to three digits.
struct ValueNoter : ambrel::Object
{
    void OnValue(float value)
    {
        char s[32];
        std::snprintf(s, sizeof s, "%.3g", value);
        uitest::Journal().push_back(s);
    }
};
} // namespace slidertest

AMBREL_MANAGED_NAME(slidertest::ValueNoter, "Tests", "SliderValueNoter")

AMBREL_REGISTER(UISliderTestClasses)
{
    using namespace ambrel;
    DefineClass<slidertest::ValueNoter>(uitest::kTestAssembly, "Tests", "SliderValueNoter")
        .Method<&slidertest::ValueNoter::OnValue>("OnValue");
}

namespace
{
using namespace selectabletest;
using uitest::Journal;
using VE::Vector2;
using Lines = std::vector<std::string>;

void Stretch(VE::GameObject* go)
{
    auto* rect = go->GetComponent<VE::RectTransform>();
    rect->set_anchorMin(Vector2{0, 0});
    rect->set_anchorMax(Vector2{1, 1});
    rect->set_sizeDelta(Vector2{0, 0});
}

std::string Text(Vector2 v)
{
    char s[48];
    std::snprintf(s, sizeof s, "(%.2f, %.2f)", v.x, v.y);
    return s;
}

// A slider as the control factory makes one: a background, a fill under a
// fill area and a handle under a handle area, each area as large as the
// slider; the handle tints.
struct SliderParts
{
    Slider* slider;
    Image* background;
    Image* fill;
    Image* handle;
    VE::RectTransform* fillRect;
    VE::RectTransform* handleRect;
};

class SliderScene
{
public:
    SliderScene(uitest::UIWorld& world) : m_World(world), m_Graphics(world) {}
    VE::GameObject* NewCanvas(Vector2 size) { return m_Graphics.NewCanvas("Canvas", size); }
    SliderParts NewSlider(VE::GameObject* canvas, const char* name = "Slider", Vector2 size = {200, 20})
    {
        SliderParts p{};
        VE::GameObject* root = m_Graphics.NewUIObject(name, canvas, size);
        p.background = m_Graphics.NewGraphic<Image>("Background", root);
        Stretch(p.background->get_gameObject());
        VE::GameObject* fillArea = m_Graphics.NewUIObject("Fill Area", root);
        Stretch(fillArea);
        p.fill = m_Graphics.NewGraphic<Image>("Fill", fillArea);
        Stretch(p.fill->get_gameObject());
        VE::GameObject* handleArea = m_Graphics.NewUIObject("Handle Area", root);
        Stretch(handleArea);
        p.handle = m_Graphics.NewGraphic<Image>("Handle", handleArea, Vector2{20, 0});
        p.fillRect = p.fill->get_rectTransform();
        p.handleRect = p.handle->get_rectTransform();
        p.slider = m_World.Add<Slider>(root);
        p.slider->set_tintTarget(p.handle);
        p.slider->set_fillArea(p.fillRect);
        p.slider->set_knobArea(p.handleRect);
        ambrel::Class* floatClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
        p.slider->get_onValueChanged()->AddListener(
            VE::Events::NewEventAction(VE::Events::EventActionClass({floatClass}), VE::New<slidertest::ValueNoter>(),
                                       DeclaredMethod(VE::ManagedClassOf<slidertest::ValueNoter>(), "OnValue", 1)));
        return p;
    }

private:
    uitest::UIWorld& m_World;
    graphictest::GraphicScene m_Graphics;
};

class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        canvas = scene.NewCanvas(Vector2{1000, 1000});
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        parts = scene.NewSlider(canvas);
        slider = parts.slider;
        Journal().clear();
    }
    void Move(NavigationDirection direction)
    {
        auto* record = VE::New<NavigationEventData>(system);
        record->set_direction(direction);
        EventDispatch::SendToTarget<IMoveTarget>(slider->get_gameObject(), record, EventDispatch::moveCall());
    }

    uitest::UIWorld world;
    SliderScene scene{world};
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
    SliderParts parts{};
    Slider* slider = nullptr;
};

TEST_F(SliderTest, TheValueStaysInItsRangeAndANewValueRaisesTheEvent)
{
    EXPECT_EQ(slider->get_minValue(), 0.0f);
    EXPECT_EQ(slider->get_maxValue(), 1.0f);
    EXPECT_EQ(slider->get_direction(), SliderDirection::LeftToRight);
    EXPECT_FALSE(slider->get_integersOnly());
    EXPECT_FLOAT_EQ(slider->get_moveStep(), 0.1f);

    slider->set_maxValue(10.0f);
    slider->set_integersOnly(true);
    EXPECT_EQ(slider->get_moveStep(), 1.0f);
    struct Case
    {
        float set, stored;
    } cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {-3.0f, 0.0f}, {12.0f, 10.0f}, {6.49f, 6.0f}};
    for (const Case& c : cases)
    {
        slider->set_value(c.set);
        EXPECT_EQ(slider->get_value(), c.stored) << c.set;
        EXPECT_EQ(slider->m_Value, c.stored) << c.set;
    }
    EXPECT_EQ(Journal(), (Lines{"2", "4", "0", "10", "6"}));

    // The value it has, also after rounding, raises nothing.
    Journal().clear();
    slider->set_value(6.0f);
    slider->set_value(5.9f);
    EXPECT_TRUE(Journal().empty());

    // A new range moves the value into it and says so.
    slider->set_maxValue(4.0f);
    EXPECT_EQ(slider->get_value(), 4.0f);
    slider->set_minValue(5.0f);
    EXPECT_EQ(slider->get_value(), 5.0f) << "the minimum wins over a maximum below it";
    EXPECT_EQ(Journal(), (Lines{"4", "5"}));

    // The fraction maps onto the range and is clamped.
    slider->set_minValue(0.0f);
    slider->set_maxValue(10.0f);
    slider->set_integersOnly(false);
    slider->set_valueFraction(0.25f);
    EXPECT_EQ(slider->get_value(), 2.5f);
    EXPECT_EQ(slider->get_valueFraction(), 0.25f);
    slider->set_valueFraction(1.5f);
    EXPECT_EQ(slider->get_value(), 10.0f);
    slider->set_valueFraction(-1.0f);
    EXPECT_EQ(slider->get_value(), 0.0f);
    EXPECT_FLOAT_EQ(slider->get_moveStep(), 1.0f);

    // Switching to whole numbers rounds the stored value, halves to even.
    slider->set_value(2.5f);
    Journal().clear();
    slider->set_integersOnly(true);
    EXPECT_EQ(slider->m_Value, 2.0f);
    EXPECT_EQ(Journal(), Lines{"2"});

    // A NaN from a script is taken as the minimum, once: never NaN anchors
    // and an event on every assignment.
    slider->set_value(3.0f);
    Journal().clear();
    for (int i = 0; i < 2; ++i)
        slider->set_value(std::nanf(""));
    EXPECT_EQ(slider->m_Value, 0.0f);
    EXPECT_EQ(Journal(), Lines{"0"});
}

TEST_F(SliderTest, EachDirectionPlacesTheHandleAndStretchesTheFill)
{
    slider->set_value(0.25f);
    struct Case
    {
        SliderDirection direction;
        Vector2 handleMin, handleMax, fillMin, fillMax;
    } cases[] = {
        {SliderDirection::LeftToRight, {0.25f, 0}, {0.25f, 1}, {0, 0}, {0.25f, 1}},
        {SliderDirection::RightToLeft, {0.75f, 0}, {0.75f, 1}, {0.75f, 0}, {1, 1}},
        {SliderDirection::BottomToTop, {0, 0.25f}, {1, 0.25f}, {0, 0}, {1, 0.25f}},
        {SliderDirection::TopToBottom, {0, 0.75f}, {1, 0.75f}, {0, 0.75f}, {1, 1}},
    };
    for (const Case& c : cases)
    {
        slider->set_direction(c.direction);
        const int d = int(c.direction);
        EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(c.handleMin)) << d;
        EXPECT_EQ(Text(parts.handleRect->get_anchorMax()), Text(c.handleMax)) << d;
        EXPECT_EQ(Text(parts.fillRect->get_anchorMin()), Text(c.fillMin)) << d;
        EXPECT_EQ(Text(parts.fillRect->get_anchorMax()), Text(c.fillMax)) << d;
    }

    // A filled fill image shows the fraction as its amount, at full size.
    slider->set_direction(SliderDirection::LeftToRight);
    parts.fill->set_type(ImageType::Filled);
    slider->set_value(0.5f);
    EXPECT_EQ(parts.fill->get_fillAmount(), 0.5f);
    EXPECT_EQ(Text(parts.fillRect->get_anchorMin()), Text(Vector2{0, 0}));
    EXPECT_EQ(Text(parts.fillRect->get_anchorMax()), Text(Vector2{1, 1}));
    EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(Vector2{0.5f, 0}));

    // An empty range has fraction 0: the handle at the start.
    parts.fill->set_type(ImageType::Simple);
    slider->set_minValue(0.5f);
    slider->set_maxValue(0.5f);
    EXPECT_EQ(slider->get_valueFraction(), 0.0f);
    EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(Vector2{0, 0}));
    slider->set_direction(SliderDirection::RightToLeft);
    EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(Vector2{1, 0}));

    // Without a fill or a handle there is nothing to place, and no error.
    uitest::LogRecorder log;
    slider->set_fillArea(nullptr);
    slider->set_knobArea(nullptr);
    slider->set_maxValue(1.0f);
    EXPECT_EQ(slider->get_value(), 0.5f);
    EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(Vector2{1, 0})) << "left where it was";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SliderTest, MovesAlongTheAxisStepTheValueAndTheOtherDirectionsNavigate)
{
    auto neighbour = [&](const char* name, VE::Vector3 at)
    {
        VE::GameObject* go = scene.NewSlider(canvas, name, Vector2{40, 40}).slider->get_gameObject();
        go->get_transform()->set_localPosition(at);
        return go;
    };
    VE::GameObject* left = neighbour("Left", {-300, 0, 0});
    VE::GameObject* right = neighbour("Right", {300, 0, 0});
    VE::GameObject* up = neighbour("Up", {0, 300, 0});
    VE::GameObject* down = neighbour("Down", {0, -300, 0});
    using D = SliderDirection;
    using N = NavigationDirection;
    const float kStays = NAN;
    struct Case
    {
        D direction;
        N move;
        float value;            // after the move from 0.5, or kStays
        VE::GameObject* select; // the selection after it; null: still the slider
    } cases[] = {
        {D::LeftToRight, N::Left, 0.4f, nullptr},   {D::LeftToRight, N::Right, 0.6f, nullptr},
        {D::LeftToRight, N::Up, kStays, up},        {D::LeftToRight, N::Down, kStays, down},
        {D::RightToLeft, N::Left, 0.6f, nullptr},   {D::RightToLeft, N::Right, 0.4f, nullptr},
        {D::BottomToTop, N::Up, 0.6f, nullptr},     {D::BottomToTop, N::Down, 0.4f, nullptr},
        {D::BottomToTop, N::Left, kStays, left},    {D::BottomToTop, N::Right, kStays, right},
        {D::TopToBottom, N::Up, 0.4f, nullptr},     {D::TopToBottom, N::Down, 0.6f, nullptr},
        {D::LeftToRight, N::None, kStays, nullptr},
    };
    VE::GameObject* self = slider->get_gameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction) << ", move " << int(c.move));
        slider->set_direction(c.direction);
        slider->set_value(0.5f);
        system->SetSelection(self);
        Journal().clear();
        Move(c.move);
        EXPECT_EQ(uitest::NameOf(system->get_currentSelection()), uitest::NameOf(c.select ? c.select : self));
        if (std::isnan(c.value))
        {
            EXPECT_EQ(slider->get_value(), 0.5f);
            EXPECT_TRUE(Journal().empty());
        }
        else
        {
            EXPECT_NEAR(slider->get_value(), c.value, 1e-6f);
            EXPECT_EQ(Journal().size(), 1u);
        }
    }

    // At the end of the range a move along the axis stays on the slider and
    // changes nothing.
    slider->set_direction(D::LeftToRight);
    slider->set_value(0.0f);
    Journal().clear();
    Move(N::Left);
    EXPECT_EQ(system->get_currentSelection(), self);
    EXPECT_EQ(slider->get_value(), 0.0f);
    EXPECT_TRUE(Journal().empty());

    // Explicit links: a linked direction navigates, an empty one steps.
    NavigationRecord links = slider->get_navigation();
    links.set_mode(NavigationMode::Explicit);
    links.set_selectOnLeft(left->GetComponent<Slider>());
    slider->set_navigation(links);
    slider->set_value(0.5f);
    Move(N::Right);
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-6f);
    Move(N::Left);
    EXPECT_EQ(system->get_currentSelection(), left);
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-6f);

    // A slider that is not interactable only navigates.
    system->SetSelection(self);
    slider->set_interactable(false);
    Move(N::Right);
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-6f);
    EXPECT_EQ(system->get_currentSelection(), self);
    Move(N::Left);
    EXPECT_EQ(system->get_currentSelection(), left);
}

TEST_F(SliderTest, ChangingTheDirectionCanFlipTheRectLayouts)
{
    VE::RectTransform* own = slider->get_transform()->GetComponent<VE::RectTransform>();
    // The fill area, given a layout that shows the flips.
    auto* markerRect = parts.fillRect->get_parent()->GetComponent<VE::RectTransform>();
    markerRect->set_anchorMax(Vector2{0.3f, 1});

    // Along the same axis, reversed: mirrored on it, children too.
    slider->SetDirectionAndFlip(SliderDirection::RightToLeft, true);
    EXPECT_EQ(slider->get_direction(), SliderDirection::RightToLeft);
    EXPECT_EQ(Text(markerRect->get_anchorMin()), Text(Vector2{0.7f, 0}));
    EXPECT_EQ(Text(markerRect->get_anchorMax()), Text(Vector2{1, 1}));
    EXPECT_EQ(Text(own->get_sizeDelta()), Text(Vector2{200, 20}));

    // To the other axis and back to forward: the axes swap, then the flip.
    slider->SetDirectionAndFlip(SliderDirection::BottomToTop, true);
    EXPECT_EQ(Text(own->get_sizeDelta()), Text(Vector2{20, 200}));
    EXPECT_EQ(Text(markerRect->get_anchorMin()), Text(Vector2{0, 0}));
    EXPECT_EQ(Text(markerRect->get_anchorMax()), Text(Vector2{1, 0.3f}));

    // Without the rect layouts only the direction changes.
    slider->SetDirectionAndFlip(SliderDirection::LeftToRight, false);
    EXPECT_EQ(slider->get_direction(), SliderDirection::LeftToRight);
    EXPECT_EQ(Text(own->get_sizeDelta()), Text(Vector2{20, 200}));
}

TEST_F(SliderTest, AStoredOrAnimatedValueIsConstrainedAndOnlyAnAnimatedChangeIsRaised)
{
    slider->set_value(0.25f);
    Journal().clear();

    // Data loaded out of range is clamped on enable without an event.
    slider->set_enabled(false);
    slider->m_Value = 5.0f;
    slider->set_enabled(true);
    EXPECT_EQ(slider->get_value(), 1.0f);
    EXPECT_EQ(Text(parts.handleRect->get_anchorMin()), Text(Vector2{1, 0}));
    EXPECT_TRUE(Journal().empty());

    // An animation wrote the field: what the rects showed differs, so it is
    // raised once.
    slider->m_Value = 0.5f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(Journal(), Lines{"0.5"});
    EXPECT_EQ(Text(parts.fillRect->get_anchorMax()), Text(Vector2{0.5f, 1}));
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(Journal(), Lines{"0.5"}) << "nothing new";
    slider->m_Value = 7.0f;
    slider->OnDidApplyAnimationProperties();
    EXPECT_EQ(slider->m_Value, 1.0f);
    EXPECT_EQ(Journal(), (Lines{"0.5", "1"}));
}

// A slider is a rebuild target of the canvas registry whose passes do nothing.
TEST_F(SliderTest, ItIsARebuildTargetWithNothingToRebuild)
{
    slider->set_value(0.3f);
    uitest::LogRecorder log;
    ASSERT_TRUE(CanvasRebuildRegistry::TryRegisterForLayout(slider));
    ASSERT_TRUE(CanvasRebuildRegistry::TryRegisterForGraphic(slider));
    EXPECT_EQ(ICanvasRebuildTarget::GetTransform::Call(slider), slider->get_transform());
    EXPECT_FALSE(ICanvasRebuildTarget::IsDestroyed::Call(slider));
    graphictest::RebuildPass();
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FLOAT_EQ(slider->get_value(), 0.3f);
}

// The mouse through the standalone input module and a graphic raycaster on
// an overlay canvas as large as the screen.
class SliderPointerTest : public ::testing::Test
{
protected:
    static constexpr int kLeftArrow = 276;

    void SetUp() override
    {
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        InitializeScreenManager();
        GetRenderingResolution(&savedWidth, &savedHeight);
        SetRenderingSizeFromSurface(400, 200);
        input = uitest::ClearedInputManager();
        input->GetAxes().clear();
        input->MakeDefaultAxes();
        VE::GameObject* events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<StandaloneInputModule>(events);
        module->set_forceModuleActive(true); // no mouse is present here
        VE::GameObject* canvas = scene.NewCanvas(Vector2{400, 200});
        world.Add<GraphicRaycaster>(canvas);
        parts = scene.NewSlider(canvas); // screen x 100 to 300, y 90 to 110
        slider = parts.slider;
        slider->set_value(0.25f);
        Frame();
        ASSERT_EQ(system->get_activeInputModule(), module);
        Journal().clear();
    }
    void TearDown() override
    {
        input->ResetInput();
        input->GetAxes().clear();
        SetRenderingSizeFromSurface(savedWidth, savedHeight);
        GetCameraManager().Clear();
    }
    // Draws, then one frame with the mouse there and its buttons so.
    void Frame(float x = 0, float y = 0, bool left = false, bool right = false)
    {
        input->mousePositionX = x;
        input->mousePositionY = y;
        input->SetKeyState(kMouseButtonKey, left);
        input->SetKeyState(kMouseButtonKey + 1, right);
        graphictest::RebuildPass();
        graphictest::UpdateCanvases();
        world.Frame(0.02);
    }

    uitest::UIWorld world;
    SliderScene scene{world};
    InputManager* input = nullptr;
    EventSystem* system = nullptr;
    StandaloneInputModule* module = nullptr;
    SliderParts parts{};
    Slider* slider = nullptr;
    int savedWidth = 0, savedHeight = 0;
};

TEST_F(SliderPointerTest, APressOnTheTrackJumpsTheHandleAndADragFollowsThePointer)
{
    // The handle is at 150, 20 wide. A press at 250 on the track jumps it
    // there; three pixels are a drag at once (below the event system's
    // threshold of five).
    Frame(250, 100);
    Frame(250, 100, true);
    EXPECT_EQ(slider->get_value(), 0.75f);
    EXPECT_EQ(system->get_currentSelection(), slider->get_gameObject()) << "the press selects it";
    Frame(253, 100, true);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.765f);
    Frame(253, 100);
    EXPECT_EQ(Journal(), (Lines{"0.75", "0.765"}));

    // A press on the handle, 5 pixels right of its centre at 253, keeps the
    // value; the drag keeps that grab point under the pointer.
    Journal().clear();
    Frame(258, 100, true);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.765f);
    Frame(288, 100, true);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.915f);
    // Past the end it stays at the maximum: no event for the same value.
    Frame(395, 120, true);
    Frame(399, 80, true);
    EXPECT_EQ(slider->get_value(), 1.0f);
    Frame(399, 80);
    EXPECT_EQ(Journal(), (Lines{"0.915", "1"}));

    // Another button neither jumps nor drags.
    Journal().clear();
    Frame(150, 100, false, true);
    Frame(160, 100, false, true);
    Frame(160, 100);
    EXPECT_EQ(slider->get_value(), 1.0f);
    EXPECT_TRUE(Journal().empty());

    // The keyboard moves the selected slider by its step.
    system->SetSelection(slider->get_gameObject());
    input->SetKeyState(kLeftArrow, true);
    Frame(160, 100);
    input->SetKeyState(kLeftArrow, false);
    Frame(160, 100);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.9f);
    EXPECT_EQ(Journal(), Lines{"0.9"});
}

TEST_F(SliderPointerTest, ANonInteractableSliderIgnoresPressesAndDrags)
{
    slider->set_interactable(false);
    Frame(250, 100);
    Frame(250, 100, true);
    Frame(280, 100, true);
    Frame(280, 100);
    EXPECT_EQ(slider->get_value(), 0.25f);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(system->get_currentSelection(), nullptr);
}
} // namespace
