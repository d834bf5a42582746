// Selectable: the state pointer and selection events lead to and the tint,
// sprite or trigger that shows it; the disabled look of a control that is
// not interactable (also through canvas groups) while its state is kept;
// the neighbour search over a grid, its scores and what it skips, explicit
// links and directions a subclass keeps; and the life cycle's list of
// enabled selectables.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/director/Director.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/ui/CanvasGroup.h"
#include "managed/engine-api/Canvas.h"
#include "tests/managed/ui/SelectableTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
using namespace selectabletest;
using uitest::Journal;
using uitest::NameOf;
using VE::Vector2;
using Lines = std::vector<std::string>;

// Neither cast is checked at run time, so the caller must name the type the native object really
// has.
template <typename Native> Native& NativeOf(VE::EngineObject* managed)
{
    return *static_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr));
}

// The stored form of a canvas group, in the order and under the names the reader expects. The
// defaults allow everything, so a case sets only what it is about. The three flags are followed by
// an Align, which has to stay last.
struct GroupLayout
{
    float alpha = 1.0f;
    bool interactable = true, blocks = true, ignore = false;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(alpha, "m_Alpha");
        t.Transfer(interactable, "m_Interactable");
        t.Transfer(blocks, "m_BlocksRaycasts");
        t.Transfer(ignore, "m_IgnoreParentGroups");
        t.Align();
    }
};

// Compares exactly, with no tolerance. Expected values must therefore be worked out the way the
// code under test does it, for instance as 245 / 255.0f and not as a rounded decimal.
bool SameColor(VE::Color a, VE::Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Two decimals hide the rounding a fade leaves behind, and a failed comparison prints colours that
// can be read.
std::string Text(VE::Color c)
{
    char s[64];
    std::snprintf(s, sizeof s, "(%.2f %.2f %.2f %.2f)", c.r, c.g, c.b, c.a);
    return s;
}

class SelectableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The active system and the enabled list are static. A control left in the list would join
        // the neighbour searches of this test, so SetUp stops here instead of letting a later
        // check fail for an unrelated reason.
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        ASSERT_EQ(Selectable::get_enabledSelectables()->size, 0) << "left over from another test";
        canvas = scene.NewCanvas();
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        // Cleared last, so that nothing noted while the canvas and the event system were built
        // counts as the test's own.
        Journal().clear();
    }

    // The press target is what the handlers compare with their own object: on enter or exit while
    // a press is held, it tells a press that began on this control from one that began elsewhere.
    // Null stands for a pointer with nothing pressed.
    PointerEventRecord* Pointer(VE::GameObject* pressTarget, PointerButton button = PointerButton::Left)
    {
        auto* r = VE::New<PointerEventRecord>(system);
        r->set_pressTarget(pressTarget);
        r->set_pointerButton(button);
        return r;
    }
    template <typename T = Selectable> T* Control(const char* name, Vector2 position = {0, 0}, Vector2 size = {40, 40})
    {
        // The default colours fade over 0.1 s. These have a fade of 0, so a test can read the new
        // tint straight after an event without running a frame.
        T* c = scene.NewControl<T>(name, canvas, position, size);
        c->set_colors(DistinctTints());
        return c;
    }
    // The colour of the state, as the tint shows it.
    VE::Color Look(Selectable* c, InteractionState state)
    {
        // The array is indexed by the state's number, so its order must stay that of
        // InteractionState. Pressed, for example, picks the third entry, which is (0, 0, 1, 1) in
        // the distinct tints.
        ColorTintBlock t = c->get_colors();
        const VE::Color colors[] = {t.m_NormalColor, t.m_HighlightedColor, t.m_PressedColor, t.m_DisabledColor};
        return colors[int(state)] * t.m_TintMultiplier;
    }
    // Goes through the event dispatch as a real move does, so the control's own move handler picks
    // the neighbour and changes the selection. It does not select the starting control; a test
    // that reads the selection afterwards must do that first.
    void Move(Selectable* from, NavigationDirection direction)
    {
        auto* record = VE::New<NavigationEventData>(system);
        record->set_direction(direction);
        EventDispatch::SendToTarget<IMoveTarget>(from->get_gameObject(), record, EventDispatch::moveCall());
    }

    // Must stay above scene, which keeps a reference to it: members are built in this order and
    // destroyed in the reverse one.
    uitest::UIWorld world;
    ControlScene scene{world};
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
};

TEST_F(SelectableTest, ANewControlTintsItsImageAndStartsNormal)
{
    // Made by the scene and not by Control, which would replace the default colours this test
    // reads.
    auto* c = scene.NewControl<Selectable>("C", canvas);
    EXPECT_EQ(c->get_tintTarget(), c->GetComponent<Image>()) << "the graphic beside it";
    EXPECT_EQ(c->get_targetImage(), c->GetComponent<Image>());
    EXPECT_EQ(c->get_transition(), SelectableTransition::TintColour);
    EXPECT_EQ(c->get_navigation().get_mode(), NavigationMode::Automatic);
    EXPECT_TRUE(c->get_interactable());
    EXPECT_EQ(c->get_currentState(), InteractionState::Normal);
    const ColorTintBlock d = c->get_colors();
    EXPECT_TRUE(SameColor(d.m_HighlightedColor, VE::Color{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1}));
    EXPECT_TRUE(SameColor(d.m_DisabledColor, VE::Color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f}));
    EXPECT_EQ(d.m_TintMultiplier, 1.0f);
    EXPECT_EQ(d.m_FadeDuration, 0.1f);
    ASSERT_NE(c->get_animationTriggers(), nullptr);
    EXPECT_EQ(ambrel::StringToUTF8(c->get_animationTriggers()->get_pressedTrigger()), "Pressed");

    // Without a graphic beside it there is nothing to tint, and no error.
    VE::GameObject* bare = world.NewGameObject("Bare");
    bare->AddComponent<VE::RectTransform>()->SetParent(canvas->get_transform(), false);
    // Starts recording before the control is added, so an error raised while it is being enabled
    // would be caught as well.
    uitest::LogRecorder log;
    auto* b = world.Add<Selectable>(bare);
    EXPECT_EQ(b->get_tintTarget(), nullptr);
    b->HandlePointerEnter(Pointer(nullptr));
    EXPECT_EQ(b->get_currentState(), InteractionState::Highlighted);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SelectableTest, PointerAndSelectionEventsLeadToTheirStateAndItsTint)
{
    auto* none = Control("None");
    // The record is a local copy; the control sees the new mode only through set_navigation.
    NavigationRecord n = none->get_navigation();
    n.set_mode(NavigationMode::None);
    none->set_navigation(n);
    auto* automatic = Control("Auto", {100, 0});
    VE::GameObject* other = world.NewGameObject("Other");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        InteractionState state;
    };
    // Steps build on each other: each starts from the flags and the selection the previous one
    // left, so their order is part of the test. State and tint are both checked, since the state
    // could move without the look following.
    auto run = [&](Selectable* c, std::vector<Step> steps)
    {
        for (const Step& s : steps)
        {
            s.act();
            // One side is made a std::string so that the text is compared and not two pointers.
            EXPECT_EQ(StateName(c->get_currentState()), std::string(StateName(s.state))) << NameOf(c) << ": " << s.what;
            EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, s.state))) << NameOf(c) << ": " << s.what;
        }
    };
    VE::GameObject* self = none->get_gameObject();
    // With mode None only the pointer matters. While the press is held, leaving gives Highlighted
    // and coming back gives Pressed, because the press target is the control itself. With another
    // object as press target the same exit gives Normal. The right button changes nothing.
    run(none,
        {
            {"enter", [&] { none->HandlePointerEnter(Pointer(nullptr)); }, InteractionState::Highlighted},
            {"down", [&] { none->HandlePointerDown(Pointer(self)); }, InteractionState::Pressed},
            {"out while down", [&] { none->HandlePointerExit(Pointer(self)); }, InteractionState::Highlighted},
            {"back in", [&] { none->HandlePointerEnter(Pointer(self)); }, InteractionState::Pressed},
            {"out, pressed elsewhere", [&] { none->HandlePointerExit(Pointer(other)); }, InteractionState::Normal},
            {"released outside", [&] { none->HandlePointerUp(Pointer(self)); }, InteractionState::Normal},
            {"a right-button press", [&] { none->HandlePointerDown(Pointer(self, PointerButton::Right)); },
             InteractionState::Normal},
        });
    EXPECT_EQ(system->get_currentSelection(), nullptr) << "mode None: a press does not select";

    // Any other mode: the press selects, so the control stays highlighted
    // after the pointer left, until it is deselected.
    VE::GameObject* autoObject = automatic->get_gameObject();
    // The same gestures with a selection in play: the press at "down" selects the control, which
    // is why the release outside ends in Highlighted here and ended in Normal above.
    // SetSelection(nullptr) then takes that last reason away.
    run(automatic,
        {
            {"enter", [&] { automatic->HandlePointerEnter(Pointer(nullptr)); }, InteractionState::Highlighted},
            {"down", [&] { automatic->HandlePointerDown(Pointer(autoObject)); }, InteractionState::Pressed},
            {"out while down", [&] { automatic->HandlePointerExit(Pointer(autoObject)); },
             InteractionState::Highlighted},
            {"released outside", [&] { automatic->HandlePointerUp(Pointer(nullptr)); }, InteractionState::Highlighted},
            {"deselected", [&] { system->SetSelection(nullptr); }, InteractionState::Normal},
            {"selected by code", [&] { automatic->Select(); }, InteractionState::Highlighted},
        });
    EXPECT_EQ(system->get_currentSelection(), autoObject);
}

TEST_F(SelectableTest, ANonInteractableControlLooksDisabledAndKeepsItsState)
{
    auto* c = Control<NotingSelectable>("C");
    // Starts from a state other than Normal, so that keeping the state can be told from resetting
    // it.
    c->HandlePointerEnter(Pointer(nullptr));
    ASSERT_EQ(c->get_currentState(), InteractionState::Highlighted);
    Journal().clear();

    c->set_interactable(false);
    // "fade" records that the change was not asked for as instant; the colour is there at once
    // only because the duration is 0.
    EXPECT_EQ(Journal(), Lines{"C:Disabled fade"});
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Disabled))) << "at once: the fade is 0";
    EXPECT_EQ(c->get_currentState(), InteractionState::Highlighted);
    c->set_interactable(false);
    EXPECT_EQ(Journal().size(), 1u) << "the value it has: nothing shown again";

    // Events still move the state, and the look stays disabled; a press
    // selects nothing.
    c->HandlePointerDown(Pointer(c->get_gameObject()));
    EXPECT_EQ(c->get_currentState(), InteractionState::Pressed);
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Disabled)));
    EXPECT_EQ(system->get_currentSelection(), nullptr);

    // The press arrived while the look was disabled, so the look now goes straight to Pressed and
    // not back to the Highlighted it had when it was switched off.
    c->set_interactable(true);
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Pressed)));

    // Setters that store the value they already hold show nothing.
    Journal().clear();
    // Each setter gets back the value just read from its own getter. A single journal line would
    // mean that a setter refreshes the look without comparing first.
    c->set_colors(c->get_colors());
    c->set_navigation(c->get_navigation());
    c->set_transition(c->get_transition());
    c->set_spriteState(c->get_spriteState());
    c->set_tintTarget(c->get_tintTarget());
    c->set_animationTriggers(c->get_animationTriggers());
    EXPECT_EQ(Journal(), Lines{});
}

TEST_F(SelectableTest, TheTintIsTheColourTimesTheMultiplierFadedOnUnscaledTime)
{
    auto* c = Control("C");
    ColorTintBlock tints = DistinctTints(0.1f);
    tints.set_normalColor(VE::Color{0.25f, 0.25f, 0.25f, 0.5f});
    tints.set_tintMultiplier(2.0f);
    c->set_colors(tints);
    // With scaled time standing still, a fade driven by it would never move, so any progress below
    // comes from unscaled time.
    world.Time().SetTimeScale(0.0f);
    // Three frames of 0.05 s make 0.15 s, more than the 0.1 s fade. The tint then rests at 0.25 *
    // 2 = 0.50 for the colours and 0.5 * 2 = 1.00 for alpha.
    for (int i = 0; i < 3; ++i)
        world.Frame(0.05);
    EXPECT_EQ(Text(ControlScene::Shown(c)), "(0.50 0.50 0.50 1.00)") << "alpha is multiplied too";

    // The fade's first step is one frame of unscaled time: half of 0.1 s.
    c->HandlePointerEnter(Pointer(nullptr));
    // The target is green times 2, (0, 2, 0, 2). Half way from (0.5, 0.5, 0.5, 1) is 0.25 for red
    // and blue, (0.5 + 2) / 2 = 1.25 for green and (1 + 2) / 2 = 1.5 for alpha. Values above 1 are
    // not cut off.
    EXPECT_EQ(Text(ControlScene::Shown(c)), "(0.25 1.25 0.25 1.50)") << "half way";
    world.Frame(0.05);
    EXPECT_EQ(Text(ControlScene::Shown(c)), "(0.00 2.00 0.00 2.00)");
    world.Time().SetTimeScale(1.0f);
}

TEST_F(SelectableTest, SpriteSwapsShowTheStatesSpriteAndTriggersShowNothing)
{
    auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
    // Each call makes a new sprite from the one texture, so the pointer comparisons below can tell
    // the three states apart although they would look the same.
    auto sprite = [&]
    {
        VE::Rect rect{0, 0, 8, 8};
        Vector2 pivot{0.5f, 0.5f};
        VE::Vector4 border{0, 0, 0, 0};
        return VE::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, 100.0f, 0, VE::SpriteMeshType::FullRect, border);
    };
    auto* c = Control("C");
    Image* image = c->get_targetImage();
    SpriteState sprites{};
    sprites.set_highlightedSprite(sprite());
    sprites.set_pressedSprite(sprite());
    sprites.set_disabledSprite(sprite());
    c->set_spriteState(sprites);
    c->set_transition(SelectableTransition::SpriteReplace);
    // Taken after the switch to sprites; whatever colour the renderer holds now must still be
    // there after all the events below.
    const VE::Color tinted = ControlScene::Shown(c);

    c->HandlePointerEnter(Pointer(nullptr));
    EXPECT_EQ(image->m_SpriteOverride, sprites.m_HoverSprite);
    c->HandlePointerDown(Pointer(c->get_gameObject()));
    EXPECT_EQ(image->m_SpriteOverride, sprites.m_DownSprite);
    c->set_interactable(false);
    EXPECT_EQ(image->m_SpriteOverride, sprites.m_InactiveSprite);
    c->set_interactable(true);
    // Getting back to Normal takes all three steps: the release ends the press, the exit ends the
    // hover, and the deselection is needed because the press selected the control. Without the
    // last one it would stay Highlighted.
    c->HandlePointerUp(Pointer(nullptr));
    c->HandlePointerExit(Pointer(nullptr));
    system->SetSelection(nullptr);
    EXPECT_EQ(c->get_currentState(), InteractionState::Normal);
    EXPECT_EQ(image->m_SpriteOverride, nullptr) << "Normal shows the image's own sprite";
    // Puts the highlighted sprite back first, so that there is an override for disabling to clear.
    c->HandlePointerEnter(Pointer(nullptr));
    c->set_enabled(false);
    EXPECT_EQ(image->m_SpriteOverride, nullptr) << "disabling clears the look at once";
    c->set_enabled(true);
    EXPECT_TRUE(SameColor(ControlScene::Shown(c), tinted)) << "a sprite swap tints nothing";

    // Without an animator the trigger transition shows nothing and reports
    // nothing.
    uitest::LogRecorder log;
    // Runs through hover, press and disabling, since each asks for a look and each has to cope
    // with the absent animator.
    c->set_transition(SelectableTransition::AnimatorTrigger);
    c->HandlePointerEnter(Pointer(nullptr));
    c->HandlePointerDown(Pointer(c->get_gameObject()));
    c->set_enabled(false);
    EXPECT_EQ(image->m_SpriteOverride, nullptr);
    EXPECT_TRUE(SameColor(ControlScene::Shown(c), tinted));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SelectableTest, AnAnimatorTransitionLeavesOnlyTheTriggerOfTheLookShownSet)
{
    // Paired with StopDirector at the end of the test, after the objects that use it are gone.
    StartDirector();
    // The clip is there only to give the single state a motion; no check reads the position it
    // animates.
    databuild::ClipChannel channel;
    channel.kind = databuild::ClipChannel::kPosition;
    channel.components = {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    AnimationClip* clip = databuild::BuildAnimationClip({channel}, 0, 1);
    databuild::StateDescription idle;
    idle.name = "Idle";
    idle.motions = {databuild::BlendTreeDescription::Leaf(0)};
    databuild::ControllerDescription d;
    d.stateMachines = {{}};
    d.stateMachines[0].name = "Base";
    // One state and no transitions: nothing in the controller uses up a trigger, so one that was
    // set stays set until the control resets it. That is what makes the triggers readable below.
    d.stateMachines[0].states = {idle};
    d.layers = {{"Base"}};
    // These must match the trigger names a new control has by default, since the test never sets
    // its own.
    const char* triggers[] = {"Normal", "Highlighted", "Pressed", "Disabled"};
    for (const char* name : triggers)
        d.parameters.push_back({name, kinetra::kTriggerType, 0.0f});
    AnimatorController* controller = databuild::BuildAnimatorController(d, {clip});
    controller->PostLoad(0);

    auto* c = Control("C");
    auto* go = static_cast<Velto::GameObject*>(c->get_gameObject()->GetCachedPtr());
    AddComponent(*go, kClassAnimator, nullptr, nullptr);
    Animator* animator = go->QueryComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(c->get_ownAnimator(), reinterpret_cast<VE::Animator*>(GetOrCreateScriptingObject(animator)));
    c->set_transition(SelectableTransition::AnimatorTrigger);
    // Lists the triggers that are set, in array order and each followed by a space, hence expected
    // texts such as "Normal ". A parameter that cannot be read leaves value false and is not
    // listed.
    auto set = [&]
    {
        std::string names;
        for (const char* name : triggers)
        {
            bool value = false;
            animator->GetBoolID(Animator::StringToHash(name), value);
            names += value ? std::string(name) + " " : "";
        }
        return names;
    };

    c->HandlePointerEnter(Pointer(nullptr));
    EXPECT_EQ(set(), "") << "no controller yet: nothing to trigger";
    animator->SetController(controller);
    // The hover above was shown to no controller, so this exit is the first look that can set a
    // trigger.
    c->HandlePointerExit(Pointer(nullptr));
    EXPECT_EQ(set(), "Normal ");
    c->HandlePointerEnter(Pointer(nullptr));
    EXPECT_EQ(set(), "Highlighted ") << "the earlier look's trigger is reset";
    c->HandlePointerDown(Pointer(c->get_gameObject()));
    EXPECT_EQ(set(), "Pressed ");
    c->set_interactable(false);
    EXPECT_EQ(set(), "Disabled ");

    // The state is still Pressed, so switching the control on again would set that trigger if the
    // animator were enabled. Disabled staying set shows that neither the reset nor the new trigger
    // was sent.
    animator->SetEnabled(false);
    c->set_interactable(true);
    EXPECT_EQ(set(), "Disabled ") << "a disabled animator is left alone";

    // Users go before what they use: the object with the animator, then the controller, then the
    // clip the controller plays.
    objects_test::DestroyNow(go);
    DestroySingleObject(controller);
    DestroySingleObject(clip);
    StopDirector();
}

TEST_F(SelectableTest, TransitionsOnAnInactiveObjectChangeNothing)
{
    auto* c = Control("C");
    // Sets the inside flag and a green tint, so that both have something to lose when the object
    // goes inactive.
    c->HandlePointerEnter(Pointer(nullptr));
    c->get_gameObject()->SetActive(false);
    EXPECT_FALSE(c->get_pointerInside()) << "disabling clears the flags";
    EXPECT_EQ(Text(ControlScene::Shown(c)), "(1.00 1.00 1.00 1.00)") << "and tints white at once";
    // Asks for an instant change, which would show at once if it were accepted; a fade could be
    // missed by a check made without a frame.
    ambrel::CallVirtual<&Selectable::ApplyTransition>(c, InteractionState::Pressed, true);
    EXPECT_EQ(Text(ControlScene::Shown(c)), "(1.00 1.00 1.00 1.00)");

    // Enabled again: normal at once, or highlighted when it is selected.
    c->get_gameObject()->SetActive(true);
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Normal)));
    c->set_enabled(false);
    // Set while the component is disabled, so it shows nothing yet. Enabling then works the state
    // out from the flag and gives Highlighted.
    c->set_selected(true);
    c->set_enabled(true);
    EXPECT_EQ(c->get_currentState(), InteractionState::Highlighted);
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Highlighted)));
}

TEST_F(SelectableTest, MovesGoToTheNeighbourInTheirDirectionOverAGrid)
{
    // Three rows of three, 100 apart, 40 wide.
    const char* names[3][3] = {{"TL", "TC", "TR"}, {"ML", "MC", "MR"}, {"BL", "BC", "BR"}};
    Selectable* grid[3][3];
    // Rows run downwards while y grows upwards, hence 1 - row: TL lies at (-100, 100), MC at (0,
    // 0) and BR at (100, -100).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            grid[row][col] = Control(names[row][col], Vector2{100.0f * (col - 1), 100.0f * (1 - row)});
    // Returns null for a name that is not in the grid, which the callers do not check; the names
    // in the table must be spelt as above.
    auto at = [&](const char* name) -> Selectable*
    {
        for (auto& row : grid)
            for (Selectable* s : row)
                if (NameOf(s) == name)
                    return s;
        return nullptr;
    };
    using D = NavigationDirection;
    // A move that finds no neighbour leaves the selection alone, so a control at the border
    // expects its own name: TL to the left stays TL. The None direction behaves the same way.
    struct Case
    {
        const char* from;
        D direction;
        const char* expected; // the selection after the move
    } cases[] = {
        {"MC", D::Left, "ML"}, {"MC", D::Right, "MR"}, {"MC", D::Up, "TC"},    {"MC", D::Down, "BC"},
        {"TL", D::Left, "TL"}, {"TL", D::Up, "TL"},    {"TL", D::Right, "TC"}, {"TL", D::Down, "ML"},
        {"BR", D::Left, "BC"}, {"BR", D::Up, "MR"},    {"ML", D::Right, "MC"}, {"TR", D::Down, "MR"},
        {"MC", D::None, "MC"},
    };
    for (const Case& c : cases)
    {
        Selectable* from = at(c.from);
        // Selected before each move, both to undo the previous case and to let an unanswered move
        // show up as the starting name.
        system->SetSelection(from->get_gameObject());
        Move(from, c.direction);
        EXPECT_EQ(NameOf(system->get_currentSelection()), c.expected) << c.from << " " << int(c.direction);
    }

    // The directions turn with the control: turned half round, its left is
    // the grid's right.
    Selectable* centre = at("MC");
    // Half a turn about z maps the control's left to the canvas's right, so the same Left move
    // that gave ML in the table now gives MR.
    centre->get_transform()->set_localRotation(VE::Quaternion::Euler(0, 0, 180));
    system->SetSelection(centre->get_gameObject());
    Move(centre, D::Left);
    EXPECT_EQ(NameOf(system->get_currentSelection()), "MR");
}

TEST_F(SelectableTest, TheNearestBestAlignedCandidateWinsAndTiesGoToTheEarlierOne)
{
    // From the right edge (10, 0) of From: Near scores 100 / 100², Far
    // 200 / 200², Diagonal (100 along, 100 across) 100 / 20000 = Far's.
    auto* from = Control("From", {0, 0}, {20, 20});
    // The three candidates have no size, so their positions are exactly the points the scores are
    // worked out from.
    auto* near = Control("Near", {110, 0}, {0, 0});
    auto* far = Control("Far", {210, 0}, {0, 0});
    auto* diagonal = Control("Diagonal", {110, 100}, {0, 0});
    EXPECT_EQ(ambrel::CallVirtual<&Selectable::NeighbourOnRight>(from), near);
    // Takes the winner out. What is left is the tie at 0.005: 200 / 40000 for Far and 100 / 20000
    // for Diagonal.
    near->set_enabled(false);
    EXPECT_EQ(ambrel::CallVirtual<&Selectable::NeighbourOnRight>(from), far) << "Far was enabled before Diagonal";
    // Off and on again moves Far to the end of the enabled list. Neither score changes, so the new
    // answer can come only from the order.
    far->set_enabled(false);
    far->set_enabled(true);
    EXPECT_EQ(ambrel::CallVirtual<&Selectable::NeighbourOnRight>(from), diagonal) << "Far is now after Diagonal";

    // The edge point: the direction stretched to the rect's border.
    auto* rect = VE::As<VE::RectTransform>(from->get_transform());
    // The larger component is stretched to 1, which turns (0.5, 0.25) into (1, 0.5). Times the
    // half size of 10 this gives (10, 5).
    const VE::Vector3 edge = Selectable::EdgePoint(rect, Vector2{0.5f, 0.25f});
    EXPECT_EQ(edge.x, 10.0f);
    EXPECT_EQ(edge.y, 5.0f);
    // A zero direction has no component to stretch by; the answer is the centre of the rect.
    const VE::Vector3 centre = Selectable::EdgePoint(rect, Vector2{0, 0});
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
}

TEST_F(SelectableTest, TheSearchSkipsWhatCannotBeNavigatedTo)
{
    auto* from = Control("From", {0, 0}, {20, 20});
    // The blocker at 110 is nearer than Ahead at 300 and scores 1/100 against 1/290, so Ahead can
    // win only if the blocker was skipped. The cases without Ahead expect no neighbour at all:
    // beside the edge point (10, 0) the distance along the direction is 0, and behind it is
    // negative.
    struct Case
    {
        const char* what;
        Vector2 blockerAt;
        std::function<void(Selectable*)> setup;
        bool withAhead;
        const char* expected;
    } cases[] = {
        {"a reachable blocker wins", {110, 0}, [](Selectable*) {}, true, "Blocker"},
        {"navigation None",
         {110, 0},
         [](Selectable* s)
         {
             NavigationRecord n = s->get_navigation();
             n.set_mode(NavigationMode::None);
             s->set_navigation(n);
         },
         true,
         "Ahead"},
        {"not interactable", {110, 0}, [](Selectable* s) { s->set_interactable(false); }, true, "Ahead"},
        {"disabled", {110, 0}, [](Selectable* s) { s->set_enabled(false); }, true, "Ahead"},
        {"under a refusing canvas group",
         {110, 0},
         [](Selectable* s) { s->get_gameObject()->AddComponent<VE::CanvasGroup>()->set_interactable(false); },
         true,
         "Ahead"},
        {"exactly beside the edge point", {10, 100}, [](Selectable*) {}, false, "null"},
        {"behind", {-100, 0}, [](Selectable*) {}, false, "null"},
    };
    for (const Case& c : cases)
    {
        auto* blocker = Control("Blocker", c.blockerAt, {0, 0});
        Selectable* ahead = c.withAhead ? Control("Ahead", {300, 0}, {0, 0}) : nullptr;
        // Runs after both controls are enabled, so a blocker that is then switched off has to be
        // left out by the search or leave the list.
        c.setup(blocker);
        EXPECT_EQ(NameOf(ambrel::CallVirtual<&Selectable::NeighbourOnRight>(from)), c.expected) << c.what;
        // Removed at once and not at the end of a frame, or the next case would search among this
        // one's controls too.
        VE::EngineObject::DestroyImmediate(blocker->get_gameObject());
        if (ahead != nullptr)
            VE::EngineObject::DestroyImmediate(ahead->get_gameObject());
    }
    // The one that remains is From.
    EXPECT_EQ(Selectable::get_enabledSelectables()->size, 1) << "destroyed controls leave the list";
}

TEST_F(SelectableTest, ExplicitLinksAndSingleAxesAnswerWithoutSearching)
{
    auto* from = Control<NotingSelectable>("From");
    auto* left = Control("Left", {-100, 0});
    auto* right = Control("Right", {100, 0});
    // Not kept in a variable, because only the search of the Vertical case is meant to find it.
    Control("Up", {0, 100});
    auto* down = Control("Down", {0, -100});
    // The search would skip this control, so getting it in Explicit mode shows that the link was
    // returned as it is.
    right->set_interactable(false);
    using D = NavigationDirection;
    // The stored links are Right to "Right" and Up to "Down". The upward link points the wrong way
    // on purpose: Explicit answers "Down", while Vertical ignores the link, searches and answers
    // "Up". A mode limited to one axis answers null on the other.
    struct Case
    {
        NavigationMode mode;
        D direction;
        const char* expected;
    } cases[] = {
        {NavigationMode::Explicit, D::Right, "Right"}, // as stored, interactable or not
        {NavigationMode::Explicit, D::Left, "null"},   // an empty link: no search
        {NavigationMode::Explicit, D::Up, "Down"},     {NavigationMode::Horizontal, D::Left, "Left"},
        {NavigationMode::Horizontal, D::Up, "null"},   {NavigationMode::Vertical, D::Up, "Up"},
        {NavigationMode::Vertical, D::Left, "null"},
    };
    // Calls through the managed virtual, so the override NotingSelectable has for the right side
    // is the one that runs.
    auto neighbour = [&](D d)
    {
        switch (d)
        {
            case D::Left:
                return ambrel::CallVirtual<&Selectable::NeighbourOnLeft>(from);
            case D::Right:
                return ambrel::CallVirtual<&Selectable::NeighbourOnRight>(from);
            case D::Up:
                return ambrel::CallVirtual<&Selectable::NeighbourAbove>(from);
            default:
                return ambrel::CallVirtual<&Selectable::NeighbourBelow>(from);
        }
    };
    for (const Case& c : cases)
    {
        // Starts from the default record each time, which leaves the left and down links empty;
        // the case for an empty link relies on that.
        NavigationRecord n = NavigationRecord::get_defaultNavigation();
        n.set_mode(c.mode);
        n.set_selectOnRight(right);
        n.set_selectOnUp(down);
        from->set_navigation(n);
        EXPECT_EQ(NameOf(neighbour(c.direction)), c.expected) << int(c.mode) << " " << int(c.direction);
    }

    // A move to a link that is not operational selects nothing.
    NavigationRecord n = from->get_navigation();
    n.set_mode(NavigationMode::Explicit);
    n.set_selectOnDown(down);
    from->set_navigation(n);
    // The link itself stays in place. The neighbour below would still be this control, and it is
    // the move that must refuse to select it.
    down->set_enabled(false);
    system->SetSelection(from->get_gameObject());
    Move(from, D::Down);
    EXPECT_EQ(system->get_currentSelection(), from->get_gameObject());

    // A subclass that keeps a direction for itself: its override is asked.
    from->set_navigation(NavigationRecord::get_defaultNavigation());
    // Interactable again, so the right side has a reachable neighbour and only the override can
    // stop the move.
    right->set_interactable(true);
    from->refusesRight = true;
    Move(from, D::Right);
    EXPECT_EQ(system->get_currentSelection(), from->get_gameObject());
    // The directions that are not kept still work: this one goes through the base search and finds
    // Left.
    Move(from, D::Left);
    EXPECT_EQ(system->get_currentSelection(), left->get_gameObject());
}

TEST_F(SelectableTest, CanvasGroupsAboveDecideUpToOneThatIgnoresItsParents)
{
    // Root (group) > Mid (group?) > the control.
    struct Case
    {
        const char* what;
        bool rootInteractable;
        bool midGroup, midInteractable, midIgnores, midEnabled;
        bool allowed;
    } cases[] = {
        {"all allow", true, true, true, false, true, true},
        {"the root refuses", false, false, false, false, true, false},
        {"the root refuses past a plain group", false, true, true, false, true, false},
        {"a group ignoring its parents cuts the walk", false, true, true, true, true, true},
        {"the group between refuses", true, true, false, false, true, false},
        {"a group switched off still counts", true, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        VE::GameObject* root = world.NewGameObject("Root");
        root->AddComponent<VE::RectTransform>()->SetParent(canvas->get_transform(), false);
        auto* rootGroup = root->AddComponent<VE::CanvasGroup>();
        VE::GameObject* mid = world.NewGameObject("Mid");
        mid->AddComponent<VE::RectTransform>()->SetParent(root->get_transform(), false);
        if (c.midGroup)
        {
            // No run-time setter ignores the parents: a stored group does.
            UI::CanvasGroup* group = NewObject<UI::CanvasGroup>();
            GroupLayout layout;
            layout.interactable = c.midInteractable;
            layout.ignore = c.midIgnores;
            ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvasGroup, layout), *group));
            NativeOf<Velto::GameObject>(mid).AttachComponent(*group);
            // Set after attaching. The last case needs a group that is present but disabled, and
            // expects its refusal to count all the same.
            group->SetEnabled(c.midEnabled);
        }
        auto* control = scene.NewControl<Selectable>("C", mid);
        control->set_colors(DistinctTints());
        // Highlighted before anything refuses, so that the check below can show that the state
        // outlives a refusal and only the look changes.
        control->HandlePointerEnter(Pointer(nullptr));
        rootGroup->set_interactable(c.rootInteractable);
        // The stored group notified nobody: ask again for every case.
        control->OnCanvasGroupChanged();
        // Asks for the combined answer, the control's own switch together with the groups above
        // it; get_interactable would give the switch alone.
        EXPECT_EQ(ambrel::CallVirtual<&Selectable::IsInteractable>(control), c.allowed) << c.what;
        EXPECT_EQ(control->get_currentState(), InteractionState::Highlighted) << c.what;
        EXPECT_EQ(Text(ControlScene::Shown(control)),
                  Text(Look(control, c.allowed ? InteractionState::Highlighted : InteractionState::Disabled)))
            << c.what;
        // Takes Mid and the control along, so the next case builds its chain from nothing.
        VE::EngineObject::DestroyImmediate(root);
    }
}

TEST_F(SelectableTest, AGroupChangeReachesTheControlsBelowIt)
{
    VE::GameObject* panel = world.NewGameObject("Panel");
    panel->AddComponent<VE::RectTransform>()->SetParent(canvas->get_transform(), false);
    auto* group = panel->AddComponent<VE::CanvasGroup>();
    auto* c = scene.NewControl<Selectable>("C", panel);
    c->set_colors(DistinctTints());
    // Here the run-time setter is used, and the new look must arrive without the test calling
    // OnCanvasGroupChanged itself.
    group->set_interactable(false);
    EXPECT_FALSE(ambrel::CallVirtual<&Selectable::IsInteractable>(c));
    EXPECT_TRUE(c->get_interactable()) << "its own switch is untouched";
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Disabled)));
    group->set_interactable(true);
    EXPECT_TRUE(ambrel::CallVirtual<&Selectable::IsInteractable>(c));
    // No pointer ever entered this control, so the look it returns to is Normal.
    EXPECT_EQ(Text(ControlScene::Shown(c)), Text(Look(c, InteractionState::Normal)));
}

TEST_F(SelectableTest, TheEnabledListFollowsEnablingInOrder)
{
    auto* a = Control("A");
    auto* b = Control("B");
    auto* c = Control("C");
    // Reads the live list at each call, so the same lambda serves after every change below.
    auto names = []
    {
        Lines out;
        ambrel::List* all = Selectable::get_enabledSelectables();
        for (int32_t i = 0; i < all->size; ++i)
            out.push_back(NameOf(static_cast<VE::EngineObject*>(ambrel::ListGet(all, i))));
        return out;
    };
    EXPECT_EQ(names(), (Lines{"A", "B", "C"}));
    a->set_enabled(false);
    EXPECT_EQ(names(), (Lines{"B", "C"}));
    // Enabling appends, so A comes back behind C and not at its old place. The neighbour search
    // settles ties by this order.
    a->set_enabled(true);
    EXPECT_EQ(names(), (Lines{"B", "C", "A"}));
    // Two more ways out of the list besides set_enabled: an inactive object and a destroyed one.
    b->get_gameObject()->SetActive(false);
    VE::EngineObject::DestroyImmediate(c->get_gameObject());
    EXPECT_EQ(names(), (Lines{"A"}));
}

TEST_F(SelectableTest, SelectAsksTheActiveSystemUnlessItIsChangingSelection)
{
    auto* c = Control("C");
    // From inside a select handler, Select is a quiet no-op (the system
    // would refuse the nested change with an error).
    VE::GameObject* h = world.NewGameObject("H");
    world.Add<uitest::Handler>(h);
    // The hook runs inside every handler call, so it has to pick out "select". It captures nothing
    // and reaches the control through the enabled list, where C is the only entry and therefore at
    // index 0.
    uitest::gInsideHandler = [](uitest::Handler*, const char* operation)
    {
        if (std::string(operation) == "select")
            ambrel::CallVirtual<&Selectable::Select>(
                static_cast<Selectable*>(ambrel::ListGet(Selectable::get_enabledSelectables(), 0)));
    };
    uitest::LogRecorder log;
    system->SetSelection(h);
    // Cleared straight away, or the selections made further down would run the hook again.
    uitest::gInsideHandler = nullptr;
    EXPECT_EQ(system->get_currentSelection(), h);
    // An empty log tells the quiet no-op from a nested change that the system refused.
    EXPECT_TRUE(log.Entries().empty());

    // The same call outside any selection change goes through, so the refusal above came from the
    // timing and not from the control.
    ambrel::CallVirtual<&Selectable::Select>(c);
    EXPECT_EQ(system->get_currentSelection(), c->get_gameObject());
    EXPECT_EQ(c->get_currentState(), InteractionState::Highlighted);

    // Without an event system nothing is selected, and a press still counts.
    system->SetSelection(nullptr);
    VE::EngineObject::DestroyImmediate(system->get_gameObject());
    ASSERT_EQ(EventSystem::get_activeSystem(), nullptr);
    ambrel::CallVirtual<&Selectable::Select>(c);
    c->HandlePointerEnter(Pointer(nullptr));
    // A press normally selects the control as well. With no system that part drops out, and the
    // state must still reach Pressed.
    ambrel::CallVirtual<&Selectable::HandlePointerDown>(c, Pointer(c->get_gameObject()));
    EXPECT_EQ(c->get_currentState(), InteractionState::Pressed);
}
} // namespace
