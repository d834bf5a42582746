// Button: a left click or a submit invokes the click event once, nothing
// else does, and nothing does on a button that is not operational or not
// interactable; a submit shows the pressed look for the fade on unscaled
// time and then the current look, unless a listener switched the button off.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/TimeManager.h"
#include "managed/engine-api/Canvas.h"
#include "tests/managed/ui/SelectableTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace selectabletest;
using uitest::Journal;
using Lines = std::vector<std::string>;

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        canvas = scene.NewCanvas();
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        button = scene.NewControl<NotingButton>("B", canvas);
        button->get_onClick()->AddListener(ClickListener::Action());
        ClickListener::s_Clicks = 0;
        ClickListener::s_DisableOnClick = nullptr;
        Journal().clear();
    }
    void TearDown() override { ClickListener::s_DisableOnClick = nullptr; }

    void Click(PointerButton which = PointerButton::Left)
    {
        auto* r = VE::New<PointerEventRecord>(system);
        r->set_pointerButton(which);
        EventDispatch::SendToTarget<IPointerClickTarget>(button->get_gameObject(), r,
                                                         EventDispatch::pointerClickCall());
    }
    void Submit()
    {
        EventDispatch::SendToTarget<ISubmitTarget>(button->get_gameObject(), system->get_sharedEventData(),
                                                   EventDispatch::submitCall());
    }
    void SetFade(float seconds)
    {
        ColorTintBlock tints = button->get_colors();
        tints.set_fadeDuration(seconds);
        button->set_colors(tints);
        Journal().clear();
    }

    uitest::UIWorld world;
    ControlScene scene{world};
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
    NotingButton* button = nullptr;
};

TEST_F(ButtonTest, ALeftClickInvokesTheClickEventOnceAndOtherButtonsDoNot)
{
    Click();
    EXPECT_EQ(ClickListener::s_Clicks, 1);
    Click(PointerButton::Right);
    Click(PointerButton::Middle);
    EXPECT_EQ(ClickListener::s_Clicks, 1);
    Click();
    EXPECT_EQ(ClickListener::s_Clicks, 2);
}

TEST_F(ButtonTest, NothingClicksABrokenOrNonInteractableButton)
{
    VE::GameObject* go = button->get_gameObject();
    struct Case
    {
        const char* what;
        std::function<void()> off, on;
    } cases[] = {
        {"not interactable", [&] { button->set_interactable(false); }, [&] { button->set_interactable(true); }},
        {"disabled", [&] { button->set_enabled(false); }, [&] { button->set_enabled(true); }},
        {"inactive", [&] { go->SetActive(false); }, [&] { go->SetActive(true); }},
        {"under a refusing canvas group", [&] { go->AddComponent<VE::CanvasGroup>()->set_interactable(false); },
         [&]
         {
             auto* group = go->GetComponent<VE::CanvasGroup>();
             group->set_interactable(true);
             VE::EngineObject::DestroyImmediate(group);
         }},
    };
    uitest::LogRecorder log;
    for (const Case& c : cases)
    {
        c.off();
        // Delivered directly too: the dispatcher skips what is not active.
        auto* r = VE::New<PointerEventRecord>(system);
        button->HandlePointerClick(r);
        button->HandleSubmit(system->get_sharedEventData());
        Click();
        Submit();
        EXPECT_EQ(ClickListener::s_Clicks, 0) << c.what;
        c.on();
    }
    EXPECT_TRUE(log.Entries().empty());
    Click();
    EXPECT_EQ(ClickListener::s_Clicks, 1) << "and clicks again once back";
}

TEST_F(ButtonTest, ASubmitShowsThePressedLookForTheFadeThenTheCurrentOne)
{
    // Frames of 0.03 s on a fade of 0.1 s: the wait yields at 0.03, 0.06,
    // 0.09 and 0.12, and restores on its fifth step. The game is paused:
    // the wait is unscaled.
    SetFade(0.1f);
    world.Time().SetTimeScale(0.0f);
    world.Frame(0.03);
    Submit();
    EXPECT_EQ(Journal(), (Lines{"click", "B:Pressed fade"}));
    for (int i = 0; i < 3; ++i)
        world.Frame(0.03);
    EXPECT_EQ(Journal().size(), 2u) << "still waiting after 0.12 s were counted";
    world.Frame(0.03);
    EXPECT_EQ(Journal(), (Lines{"click", "B:Pressed fade", "B:Normal fade"}));
    for (int i = 0; i < 5; ++i)
        world.Frame(0.03);
    EXPECT_EQ(Journal().size(), 3u) << "it ended";
    world.Time().SetTimeScale(1.0f);

    // Without a fade the current look is back within the submit; it is the
    // state the button has then (highlighted while the pointer is over it).
    SetFade(0.0f);
    button->HandlePointerEnter(VE::New<PointerEventRecord>(system));
    Journal().clear();
    Submit();
    EXPECT_EQ(Journal(), (Lines{"click", "B:Pressed fade", "B:Highlighted fade"}));
}

TEST_F(ButtonTest, AListenerThatSwitchesTheButtonOffStopsTheSubmitsLook)
{
    SetFade(0.0f);
    ClickListener::s_DisableOnClick = button;
    Submit();
    EXPECT_EQ(Journal(), (Lines{"click", "B:Disabled fade"})) << "the switch shows, the press does not";
    for (int i = 0; i < 3; ++i)
        world.Frame(0.03);
    EXPECT_EQ(Journal().size(), 2u);
    EXPECT_EQ(ClickListener::s_Clicks, 1);
}
} // namespace
