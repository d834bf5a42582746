// Toggle and toggle group: a left click or a submit flips an operational,
// interactable toggle and every real change raises the value event; the
// check mark jumps or fades on unscaled time; in a group one member is on at
// a time, the last one stays on unless the group allows all off, and members
// are registered exactly while they are enabled; a toggle moving between
// groups; the group's queries; and a value written by an animation.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/TimeManager.h"
#include "managed/ui/Toggle.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/ui/SelectableTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

namespace toggletest
{
namespace VE = VeltoEngine;

// Notes "<label> on|off" for each value it receives.
struct ValueNoter : ambrel::Object
{
    ambrel::String* label;
    void OnValue(bool on) { uitest::Journal().push_back(ambrel::StringToUTF8(label) + (on ? " on" : " off")); }
};
} // namespace toggletest

AMBREL_MANAGED_NAME(toggletest::ValueNoter, "Tests", "ToggleValueNoter")

AMBREL_REGISTER(UIToggleTestClasses)
{
    using namespace ambrel;
    DefineClass<toggletest::ValueNoter>(uitest::kTestAssembly, "Tests", "ToggleValueNoter")
        .Field("label", &toggletest::ValueNoter::label)
        .Method<&toggletest::ValueNoter::OnValue>("OnValue");
}

namespace
{
using namespace selectabletest;
using uitest::Journal;
using Lines = std::vector<std::string>;

class ToggleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        canvas = scene.NewCanvas();
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        Journal().clear();
    }

    // A toggle with a check-mark image under it and a listener noting its name.
    Toggle* NewToggle(const char* name, ToggleGroup* group = nullptr)
    {
        auto* t = scene.NewControl<Toggle>(name, canvas);
        t->checkGraphic = graphics.NewGraphic<Image>("Check", t->get_gameObject());
        t->ShowCheck(true); // as a toggle loaded with its check mark shows it when enabled
        auto* noter = VE::New<toggletest::ValueNoter>();
        noter->label = ambrel::NewString(name);
        ambrel::Class* boolClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Boolean");
        t->onValueChanged->AddListener(
            VE::Events::NewEventAction(VE::Events::EventActionClass({boolClass}), noter,
                                       DeclaredMethod(VE::ManagedClassOf<toggletest::ValueNoter>(), "OnValue", 1)));
        if (group != nullptr)
            t->set_group(group);
        return t;
    }
    ToggleGroup* NewGroup(const char* name) { return world.Add<ToggleGroup>(world.NewGameObject(name)); }

    void Click(Toggle* t, PointerButton which = PointerButton::Left)
    {
        auto* r = VE::New<PointerEventRecord>(system);
        r->set_pointerButton(which);
        EventDispatch::SendToTarget<IPointerClickTarget>(t->get_gameObject(), r, EventDispatch::pointerClickCall());
    }
    void Submit(Toggle* t)
    {
        EventDispatch::SendToTarget<ISubmitTarget>(t->get_gameObject(), system->get_sharedEventData(),
                                                   EventDispatch::submitCall());
    }
    static float CheckAlpha(Toggle* t) { return t->checkGraphic->get_canvasRenderer()->GetColor().a; }
    static Lines Members(ToggleGroup* g)
    {
        Lines out;
        for (int32_t i = 0; i < g->m_Members->size; ++i)
            out.push_back(uitest::NameOf(static_cast<Toggle*>(ambrel::ListGet(g->m_Members, i))));
        return out;
    }
    static Lines On(std::initializer_list<Toggle*> toggles)
    {
        Lines out;
        for (Toggle* t : toggles)
            if (t->get_isOn())
                out.push_back(uitest::NameOf(t));
        return out;
    }
    // Enumerates ActiveToggles through its managed IEnumerable face.
    static Lines Active(ToggleGroup* g)
    {
        ambrel::Object* sequence = g->ActiveToggles();
        ambrel::Object* error = nullptr;
        ambrel::Object* it =
            ambrel::Invoke(DeclaredMethod(sequence->klass, "GetEnumerator", 0), sequence, nullptr, &error);
        EXPECT_EQ(error, nullptr);
        Lines out;
        const ambrel::Method* moveNext = DeclaredMethod(it->klass, "MoveNext", 0);
        const ambrel::Method* current = DeclaredMethod(it->klass, "get_Current", 0);
        while (*static_cast<bool*>(ambrel::Unbox(ambrel::Invoke(moveNext, it, nullptr, &error))))
            out.push_back(uitest::NameOf(static_cast<Toggle*>(ambrel::Invoke(current, it, nullptr, &error))));
        return out;
    }

    uitest::UIWorld world;
    ControlScene scene{world};
    graphictest::GraphicScene graphics{world};
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
};

TEST_F(ToggleTest, AClickOrASubmitFlipsItAndEveryChangeRaisesTheEvent)
{
    Toggle* t = NewToggle("T");
    EXPECT_EQ(t->checkTransition, CheckTransition::Fade);
    EXPECT_FALSE(t->get_isOn());
    EXPECT_EQ(t->get_group(), nullptr);

    Click(t);
    EXPECT_TRUE(t->get_isOn());
    Click(t, PointerButton::Right);
    Click(t, PointerButton::Middle);
    EXPECT_TRUE(t->get_isOn()) << "only the left button flips it";
    Submit(t);
    EXPECT_FALSE(t->get_isOn());
    EXPECT_EQ(Journal(), (Lines{"T on", "T off"}));

    // Code sets it the same way; its current value changes and raises nothing.
    Journal().clear();
    t->set_isOn(false);
    EXPECT_TRUE(Journal().empty());
    t->set_isOn(true);
    EXPECT_EQ(Journal(), Lines{"T on"});

    // A toggle that is not interactable, or not operational, ignores both.
    VE::GameObject* go = t->get_gameObject();
    struct Case
    {
        const char* what;
        std::function<void()> off, on;
    } cases[] = {
        {"not interactable", [&] { t->set_interactable(false); }, [&] { t->set_interactable(true); }},
        {"disabled", [&] { t->set_enabled(false); }, [&] { t->set_enabled(true); }},
        {"inactive", [&] { go->SetActive(false); }, [&] { go->SetActive(true); }},
    };
    for (const Case& c : cases)
    {
        c.off();
        Journal().clear();
        // Delivered directly too: the dispatcher skips what is not active.
        t->HandlePointerClick(VE::New<PointerEventRecord>(system));
        t->HandleSubmit(system->get_sharedEventData());
        Click(t);
        Submit(t);
        EXPECT_TRUE(t->get_isOn()) << c.what;
        EXPECT_TRUE(Journal().empty()) << c.what;
        c.on();
    }
}

TEST_F(ToggleTest, TheCheckMarkJumpsWithoutATransitionAndFadesOverATenthOfASecondOfUnscaledTime)
{
    Toggle* t = NewToggle("T");
    // Enabling shows the value at once, whatever the transition.
    t->checkGraphic->get_canvasRenderer()->SetColor(VE::Color{1, 1, 1, 0.5f});
    t->set_enabled(false);
    t->set_enabled(true);
    EXPECT_EQ(CheckAlpha(t), 0.0f);

    t->checkTransition = CheckTransition::None;
    t->set_isOn(true);
    EXPECT_EQ(CheckAlpha(t), 1.0f);

    // Frames of 0.03 s with the game paused: the fade's steps are 0.3, 0.6
    // and 0.9 of the way, then the end.
    t->checkTransition = CheckTransition::Fade;
    world.Time().SetTimeScale(0.0f);
    world.Frame(0.03);
    t->set_isOn(false);
    EXPECT_NEAR(CheckAlpha(t), 0.7f, 1e-5f);
    world.Frame(0.03);
    world.Frame(0.03);
    EXPECT_NEAR(CheckAlpha(t), 0.1f, 1e-5f);
    world.Frame(0.03);
    EXPECT_EQ(CheckAlpha(t), 0.0f);

    // Joining a group shows the check at once, also in the middle of a fade.
    t->set_isOn(true);
    ASSERT_LT(CheckAlpha(t), 1.0f);
    t->set_group(NewGroup("G"));
    EXPECT_EQ(CheckAlpha(t), 1.0f);
    world.Frame(0.03);
    EXPECT_EQ(CheckAlpha(t), 1.0f) << "the fade was replaced";
    world.Time().SetTimeScale(1.0f);
}

TEST_F(ToggleTest, OneMemberOfAGroupIsOnAndTheLastStaysOnUnlessAllOffIsAllowed)
{
    ToggleGroup* g = NewGroup("G");
    Toggle* a = NewToggle("A", g);
    Toggle* b = NewToggle("B", g);
    Toggle* c = NewToggle("C", g);
    EXPECT_FALSE(g->get_allowAllOff());
    EXPECT_FALSE(g->AnyToggleOn());
    a->checkTransition = b->checkTransition = c->checkTransition = CheckTransition::None;

    Click(a);
    EXPECT_EQ(Journal(), Lines{"A on"});
    Journal().clear();
    Click(b);
    EXPECT_EQ(Journal(), (Lines{"A off", "B on"})) << "each member that changed raises its own event";
    EXPECT_EQ(On({a, b, c}), Lines{"B"});
    EXPECT_EQ(CheckAlpha(a), 0.0f);
    EXPECT_EQ(CheckAlpha(b), 1.0f);

    // Switching off the only one on: it stays on, shows it and says so.
    Journal().clear();
    b->checkGraphic->get_canvasRenderer()->SetColor(VE::Color{1, 1, 1, 0.5f});
    Click(b);
    EXPECT_EQ(Journal(), Lines{"B on"});
    EXPECT_EQ(On({a, b, c}), Lines{"B"});
    EXPECT_EQ(CheckAlpha(b), 1.0f);

    g->set_allowAllOff(true);
    Journal().clear();
    Click(b);
    EXPECT_EQ(Journal(), Lines{"B off"});
    EXPECT_FALSE(g->AnyToggleOn());
    EXPECT_EQ(Active(g), Lines{});

    // Switching all off works where the group would keep one on, and leaves
    // that setting as it was.
    g->set_allowAllOff(false);
    c->set_isOn(true);
    Journal().clear();
    g->SwitchAllOff();
    EXPECT_EQ(Journal(), Lines{"C off"});
    EXPECT_EQ(On({a, b, c}), Lines{});
    EXPECT_FALSE(g->get_allowAllOff());
}

TEST_F(ToggleTest, AGroupHoldsItsMembersWhileTheyAreEnabledAndRefusesOthers)
{
    ToggleGroup* g = NewGroup("Options");
    Toggle* a = NewToggle("A", g);
    Toggle* b = NewToggle("B", g);
    EXPECT_EQ(Members(g), (Lines{"A", "B"}));
    g->AddMember(a);
    EXPECT_EQ(Members(g), (Lines{"A", "B"})) << "once";

    a->set_enabled(false);
    EXPECT_EQ(Members(g), Lines{"B"});
    EXPECT_EQ(a->get_group(), g) << "a disabled toggle keeps its group";
    // Off the list, a disabled toggle follows no group rule.
    b->set_isOn(true);
    a->set_isOn(true);
    EXPECT_EQ(On({a, b}), (Lines{"A", "B"}));
    a->set_enabled(true);
    EXPECT_EQ(Members(g), (Lines{"B", "A"}));
    EXPECT_EQ(On({a, b}), (Lines{"A", "B"})) << "enabling rejoins without switching anyone off";
    EXPECT_EQ(Active(g), (Lines{"B", "A"}));

    // A toggle that is not registered: an argument error naming both, and
    // the group unchanged.
    Toggle* stranger = NewToggle("Stranger");
    for (Toggle* t : {stranger, static_cast<Toggle*>(nullptr)})
    {
        std::string message;
        try
        {
            g->NotifyOn(t);
        }
        catch (const ambrel::ManagedException& e)
        {
            auto* error = static_cast<ambrel::Exception*>(e.GetObject());
            EXPECT_EQ(error->klass->name, std::string("ArgumentException"));
            message = ambrel::StringToUTF8(error->message);
        }
        EXPECT_NE(message.find(t != nullptr ? "Stranger" : "null"), std::string::npos) << message;
        EXPECT_NE(message.find("Options"), std::string::npos) << message;
    }
    EXPECT_EQ(On({a, b}), (Lines{"A", "B"}));
    EXPECT_EQ(Members(g), (Lines{"B", "A"}));

    g->RemoveMember(stranger);
    g->RemoveMember(b);
    EXPECT_EQ(Members(g), Lines{"A"});
}

TEST_F(ToggleTest, ActiveTogglesAreTheMembersOnWhenItIsEnumerated)
{
    ToggleGroup* g = NewGroup("G");
    g->set_allowAllOff(true);
    Toggle* a = NewToggle("A", g);
    Toggle* b = NewToggle("B", g);
    ambrel::Class* enumerable = ambrel::FindClass(ambrel::GetCorlib(), "System.Collections", "IEnumerable");
    ambrel::Object* sequence = g->ActiveToggles();
    EXPECT_TRUE(ambrel::IsSubclassOf(sequence->klass, enumerable));
    EXPECT_EQ(Active(g), Lines{});
    b->set_isOn(true);
    EXPECT_EQ(Active(g), Lines{"B"});
    EXPECT_TRUE(g->AnyToggleOn());
    a->set_isOn(true);
    EXPECT_EQ(Active(g), Lines{"A"});
}

TEST_F(ToggleTest, AToggleMovingToAnotherGroupLeavesTheOldAndSwitchesTheNewOnesOthersOff)
{
    ToggleGroup* first = NewGroup("First");
    ToggleGroup* second = NewGroup("Second");
    Toggle* a = NewToggle("A", first);
    Toggle* b = NewToggle("B", second);
    Toggle* c = NewToggle("C", second);
    a->set_isOn(true);
    b->set_isOn(true);
    Journal().clear();

    a->set_group(second);
    EXPECT_EQ(Members(first), Lines{});
    EXPECT_EQ(Members(second), (Lines{"B", "C", "A"}));
    EXPECT_EQ(Journal(), Lines{"B off"});
    EXPECT_EQ(On({a, b, c}), Lines{"A"});

    // C joins while disabled and on, so two members are on. Assigning C the
    // group it has moves it to the end and switches nobody off.
    c->set_enabled(false);
    c->set_isOn(true);
    c->set_enabled(true);
    ASSERT_EQ(On({a, b, c}), (Lines{"A", "C"}));
    b->set_group(second);
    c->set_group(second);
    EXPECT_EQ(Members(second), (Lines{"A", "B", "C"}));
    EXPECT_EQ(On({a, b, c}), (Lines{"A", "C"}));

    // Into no group: it leaves the list and follows no rule.
    Journal().clear();
    a->set_group(nullptr);
    EXPECT_EQ(a->get_group(), nullptr);
    EXPECT_EQ(Members(second), (Lines{"B", "C"}));
    a->set_isOn(false);
    EXPECT_EQ(Journal(), Lines{"A off"});

    // A disabled toggle given a group joins it only when enabled.
    a->set_enabled(false);
    a->set_group(first);
    EXPECT_EQ(Members(first), Lines{});
    a->set_enabled(true);
    EXPECT_EQ(Members(first), Lines{"A"});
}

TEST_F(ToggleTest, AValueWrittenByAnAnimationIsAppliedAsIfCodeHadSetIt)
{
    ToggleGroup* g = NewGroup("G");
    Toggle* a = NewToggle("A", g);
    Toggle* b = NewToggle("B", g);
    a->checkTransition = b->checkTransition = CheckTransition::None;
    b->set_isOn(true);
    Journal().clear();

    // The animation wrote the field; the check mark still shows off.
    a->m_SwitchedOn = true;
    a->OnDidApplyAnimationProperties();
    EXPECT_EQ(Journal(), (Lines{"B off", "A on"}));
    EXPECT_EQ(On({a, b}), Lines{"A"});
    EXPECT_EQ(CheckAlpha(a), 1.0f);

    // What it shows is what it holds: nothing to apply.
    Journal().clear();
    a->OnDidApplyAnimationProperties();
    EXPECT_TRUE(Journal().empty());
}

// A toggle is a rebuild target of the canvas registry whose passes do nothing.
TEST_F(ToggleTest, ItIsARebuildTargetWithNothingToRebuild)
{
    Toggle* t = NewToggle("T");
    t->set_isOn(true);
    uitest::LogRecorder log;
    ASSERT_TRUE(CanvasRebuildRegistry::TryRegisterForLayout(t));
    ASSERT_TRUE(CanvasRebuildRegistry::TryRegisterForGraphic(t));
    EXPECT_EQ(ICanvasRebuildTarget::GetTransform::Call(t), t->get_transform());
    EXPECT_FALSE(ICanvasRebuildTarget::IsDestroyed::Call(t));
    graphictest::RebuildPass();
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(t->get_isOn());
}
} // namespace
