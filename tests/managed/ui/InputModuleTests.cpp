// The input module bases: move directions, common ancestors, the hover
// update, the pointer table, records from touches and the mouse, drags and
// their threshold, the press-and-release sequence with click counting, and
// the module's description of its pointers.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PointerInputModuleBase.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"

#include <functional>
#include <gtest/gtest.h>

namespace moduletest
{
using namespace VeltoEngine::UI;

// One C++ body for every pointer kind; each managed class below lists the
// kinds it implements, which is what dispatch looks at.
// Run by the enter and exit handlers after they noted themselves.
void (*gOnHover)(VeltoEngine::GameObject* self, const char* op) = nullptr;

// Registered with handlers for all the event kinds but with no interface of its own; the derived
// probes add the interfaces. A handler does nothing but write to the shared journal, so a test
// reads the order of events, and the absence of one, from a single list.
struct ProbeBase : VeltoEngine::MonoBehaviour
{
    // Appends "Name:op" to the journal, for example "Button:down". The tests compare the whole
    // list, so changing this format breaks their expected lines.
    void Note(const char* op) { uitest::Journal().push_back(uitest::NameOf(get_gameObject()) + ":" + op); }
    // The note comes before the hook because the hook may destroy this very object, as
    // DestroyOnHover does in some cases. Nothing after the hook may touch the object again.
    void HandlePointerEnter(PointerEventRecord*)
    {
        Note("enter");
        if (gOnHover != nullptr)
            gOnHover(get_gameObject(), "enter");
    }
    void HandlePointerExit(PointerEventRecord*)
    {
        Note("exit");
        if (gOnHover != nullptr)
            gOnHover(get_gameObject(), "exit");
    }
    void HandlePointerDown(PointerEventRecord*) { Note("down"); }
    void HandlePointerUp(PointerEventRecord*) { Note("up"); }
    // Adds the record's click count to the line, so a second quick click reads "click 2". The
    // temporary string lives until Note returns, and Note copies the text.
    void HandlePointerClick(PointerEventRecord* r)
    {
        Note(("click " + std::to_string(r->m_ConsecutiveClicks)).c_str());
    }
    void HandlePotentialDrag(PointerEventRecord*) { Note("potential drag"); }
    void HandleBeginDrag(PointerEventRecord*) { Note("begin drag"); }
    void HandleDrag(PointerEventRecord*) { Note("drag"); }
    void HandleEndDrag(PointerEventRecord*) { Note("end drag"); }
    void HandleDrop(PointerEventRecord*) { Note("drop"); }
    void HandleSelect(UIEventData*) { Note("select"); }
    void HandleDeselect(UIEventData*) { Note("deselect"); }
};
struct HoverProbe : ProbeBase
{
};
struct PressProbe : ProbeBase
{
};
struct ClickProbe : ProbeBase
{
};
struct DragProbe : ProbeBase
{
};
struct DropProbe : ProbeBase
{
};
struct SelectProbe : ProbeBase
{
};

// ProcessFrame is left empty, so pointers change through the calls a test makes itself and the
// journal holds nothing else.
struct TestPointerModule : PointerInputModuleBase
{
    void ProcessFrame() {}
};
} // namespace moduletest

// These names repeat the namespace and name given to DefineClass further down, and the two have to
// agree. The description test also expects the text "Tests.TestPointerModule".
AMBREL_MANAGED_NAME(moduletest::ProbeBase, "Tests", "ProbeBase")
AMBREL_MANAGED_NAME(moduletest::HoverProbe, "Tests", "HoverProbe")
AMBREL_MANAGED_NAME(moduletest::PressProbe, "Tests", "PressProbe")
AMBREL_MANAGED_NAME(moduletest::ClickProbe, "Tests", "ClickProbe")
AMBREL_MANAGED_NAME(moduletest::DragProbe, "Tests", "DragProbe")
AMBREL_MANAGED_NAME(moduletest::DropProbe, "Tests", "DropProbe")
AMBREL_MANAGED_NAME(moduletest::SelectProbe, "Tests", "SelectProbe")
AMBREL_MANAGED_NAME(moduletest::TestPointerModule, "Tests", "TestPointerModule")

AMBREL_REGISTER(UIInputModuleTestClasses)
{
    using namespace ambrel;
    using namespace moduletest;
    const char* dll = uitest::kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The methods are registered once here under the names of the event kinds, and the derived
    // classes inherit them. Having the method is not enough to be called: ClickProbe inherits
    // HandlePointerDown too, yet a press on it leaves no "down" in the journal.
    DefineClass<ProbeBase>(dll, "Tests", "ProbeBase")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&ProbeBase::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&ProbeBase::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&ProbeBase::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&ProbeBase::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&ProbeBase::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&ProbeBase::HandlePotentialDrag>("HandlePotentialDrag", kVirtual)
        .Method<&ProbeBase::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&ProbeBase::HandleDrag>("HandleDrag", kVirtual)
        .Method<&ProbeBase::HandleEndDrag>("HandleEndDrag", kVirtual)
        .Method<&ProbeBase::HandleDrop>("HandleDrop", kVirtual)
        .Method<&ProbeBase::HandleSelect>("HandleSelect", kVirtual)
        .Method<&ProbeBase::HandleDeselect>("HandleDeselect", kVirtual);
    DefineClass<HoverProbe>(dll, "Tests", "HoverProbe")
        .Parent("Tests", "ProbeBase")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget");
    // Takes down, up and click, so an object with this probe becomes the press target through its
    // down handler.
    DefineClass<PressProbe>(dll, "Tests", "PressProbe")
        .Parent("Tests", "ProbeBase")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerClickTarget");
    // Has no down or up handler, for the case where a press target is found through the click
    // handler alone.
    DefineClass<ClickProbe>(dll, "Tests", "ClickProbe")
        .Parent("Tests", "ProbeBase")
        .Implements(ui, "IPointerClickTarget");
    // Takes the four stages of a drag but not the press. An object that should see both needs a
    // PressProbe beside this one, as the handle in the threshold test has.
    DefineClass<DragProbe>(dll, "Tests", "DragProbe")
        .Parent("Tests", "ProbeBase")
        .Implements(ui, "IPotentialDragTarget")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget");
    // Takes the drop and nothing of the drag itself, so it can stand for the receiving end.
    DefineClass<DropProbe>(dll, "Tests", "DropProbe").Parent("Tests", "ProbeBase").Implements(ui, "IDropTarget");
    DefineClass<SelectProbe>(dll, "Tests", "SelectProbe")
        .Parent("Tests", "ProbeBase")
        .Implements(ui, "ISelectTarget")
        .Implements(ui, "IDeselectTarget");
    DefineClass<TestPointerModule>(dll, "Tests", "TestPointerModule")
        .Parent(ui, "PointerInputModuleBase")
        .Method<&TestPointerModule::ProcessFrame>("ProcessFrame", kVirtual);
}

namespace
{
using namespace uitest;
using namespace moduletest;
using Lines = std::vector<std::string>;

class InputModuleTest : public ::testing::Test
{
protected:
    // The event system goes onto the object before the module, and the assertion makes sure the
    // module found it. If that fails, gtest skips the test body, which would otherwise run with a
    // null record.
    void SetUp() override
    {
        VE::GameObject* events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<TestPointerModule>(events);
        ASSERT_EQ(module->get_eventSystem(), system);
        // Key 7 is the pointer nearly all the tests work with. The last argument asks for a record
        // to be made when the key has none.
        module->GetOrCreatePointerData(7, record, true);
        // The journal outlives the fixture, so lines from an earlier test have to go before the
        // first comparison.
        Journal().clear();
    }
    // Over: the object under the pointer this frame.
    void Over(VE::GameObject* go) { record->m_PointerCurrentRaycast.m_HitObject = go; }
    // One frame in which the button goes down over go and stays down. The raycast is set first
    // because the press looks for its handlers from the object under the pointer.
    void Press(VE::GameObject* go, PressVariant variant = PressVariant::ForMouse)
    {
        Over(go);
        module->ProcessPressAndRelease(record, true, false, variant);
    }
    // The matching frame in which the button comes up. The object may differ from the pressed one,
    // which is how drops and releases elsewhere are tested.
    void Release(VE::GameObject* go, PressVariant variant = PressVariant::ForMouse)
    {
        Over(go);
        module->ProcessPressAndRelease(record, false, true, variant);
    }
    // The delta is taken from the old position, so it must be computed before the position is
    // overwritten: going from 3 to 5 gives 2. Moving to the same place gives a zero delta, which
    // the drag code treats as no movement.
    void MoveTo(float x, float y)
    {
        record->m_MoveDelta = VE::Vector2{x - record->m_PointerPosition.x, y - record->m_PointerPosition.y};
        record->m_PointerPosition = VE::Vector2{x, y};
        module->ProcessDragMotion(record);
    }

    // gtest builds a new fixture for each test, so the world, the module and the record start
    // afresh. The pointers below refer to objects made through this world and are not freed here.
    UIWorld world;
    EventSystem* system = nullptr;
    TestPointerModule* module = nullptr;
    PointerEventRecord* record = nullptr;
};

// When both axes are equally long the vertical one wins: (0.7, 0.7) is Up and (-0.6, -0.6) is
// Down. A lead of 0.01 is enough for the horizontal one, as -0.7 against 0.69 gives Left.
TEST(InputModuleBase, MovesClassifyByTheirLongerAxisOutsideTheDeadZone)
{
    struct Case
    {
        float x, y;
        NavigationDirection expected;
    } cases[] = {
        {0.5f, 0.3f, NavigationDirection::None},   {0.7f, 0.7f, NavigationDirection::Up},
        {-0.7f, 0.69f, NavigationDirection::Left}, {0.0f, -1.0f, NavigationDirection::Down},
        {0.9f, -0.2f, NavigationDirection::Right}, {-0.6f, -0.6f, NavigationDirection::Down},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputModuleBase::ClassifyMoveDirection(c.x, c.y), c.expected) << c.x << ", " << c.y;
    // The vector that gave None with the default dead zone is about 0.583 long. That is outside a
    // dead zone of 0.5, and 0.5 is more than 0.3, so it becomes Right.
    EXPECT_EQ(InputModuleBase::ClassifyMoveDirection(0.5f, 0.3f, 0.5f), NavigationDirection::Right);
}

TEST_F(InputModuleTest, CommonAncestorsAndTheModulesOwnRecords)
{
    VE::GameObject* root = world.NewGameObject("Root");
    VE::GameObject* a = world.NewGameObject("A", root);
    VE::GameObject* b = world.NewGameObject("B", root);
    VE::GameObject* a1 = world.NewGameObject("A1", a);
    VE::GameObject* other = world.NewGameObject("Other");
    // An object counts as its own ancestor, so a child and its parent meet at the parent. Objects
    // under different roots, or a null on one side, give null.
    EXPECT_EQ(InputModuleBase::FindCommonAncestor(a1, b), root);
    EXPECT_EQ(InputModuleBase::FindCommonAncestor(a1, a), a);
    EXPECT_EQ(InputModuleBase::FindCommonAncestor(a, a), a);
    EXPECT_EQ(InputModuleBase::FindCommonAncestor(a, other), nullptr);
    EXPECT_EQ(InputModuleBase::FindCommonAncestor(nullptr, a), nullptr);

    // The module hands out the same record again on the next call and resets it, so a caller must
    // not keep one for later. Using it first shows that the used flag is cleared along with the
    // direction.
    NavigationEventData* n = module->GetNavigationEventData(-1.0f, 0.2f, 0.6f);
    EXPECT_EQ(n->get_direction(), NavigationDirection::Left);
    n->Use();
    EXPECT_EQ(module->GetNavigationEventData(0.0f, 0.0f, 0.6f), n) << "one record, reset";
    EXPECT_FALSE(n->get_used());
    EXPECT_EQ(n->get_direction(), NavigationDirection::None);
    EXPECT_EQ(n->m_Owner, system);
    UIEventData* plain = module->GetPlainEventData();
    plain->Use();
    EXPECT_EQ(module->GetPlainEventData(), plain);
    EXPECT_FALSE(plain->get_used());

    ambrel::List* hits = HitList::New();
    // An empty list is allowed and gives a hit without an object rather than an error.
    EXPECT_EQ(InputModuleBase::FirstValidHit(hits).m_HitObject, nullptr);
    RaycastHitInfo empty{};
    // This entry has a distance but no object. It stands first in the list and must still be
    // passed over in favour of the second one.
    empty.m_HitDistance = 1.0f;
    RaycastHitInfo hit{};
    hit.m_HitObject = a;
    HitList::Add(hits, empty);
    HitList::Add(hits, hit);
    EXPECT_EQ(InputModuleBase::FirstValidHit(hits).m_HitObject, a);
}

// The steps form one continuous walk: each starts from the enter target and hover chain the step
// before left behind, so reordering them changes what is expected. Going from Left to Right meets
// at Panel, hence Panel and Root hear nothing.
TEST_F(InputModuleTest, HoverSendsExitAndEnterOnlyBelowTheCommonAncestor)
{
    VE::GameObject* root = world.NewGameObject("Root");
    VE::GameObject* panel = world.NewGameObject("Panel", root);
    VE::GameObject* left = world.NewGameObject("Left", panel);
    VE::GameObject* right = world.NewGameObject("Right", panel);
    for (VE::GameObject* go : {root, panel, left, right})
        world.Add<HoverProbe>(go);
    VE::GameObject* outside = world.NewGameObject("Outside");
    world.Add<HoverProbe>(outside);
    // The lines in sent are the complete journal of the step, so an empty list means that no event
    // may be sent. The last field names the enter target afterwards, with "null" for none.
    struct Step
    {
        VE::GameObject* to;
        Lines sent;
        const char* enter;
    } steps[] = {
        {left, {"Left:enter", "Panel:enter", "Root:enter"}, "Left"},
        {left, {}, "Left"},
        {right, {"Left:exit", "Right:enter"}, "Right"},
        {outside, {"Right:exit", "Panel:exit", "Root:exit", "Outside:enter"}, "Outside"},
        {nullptr, {"Outside:exit"}, "null"},
        {panel, {"Panel:enter", "Root:enter"}, "Panel"},
        {left, {"Left:enter"}, "Left"},
        {nullptr, {"Panel:exit", "Root:exit", "Left:exit"}, "null"}, // in the order they entered
    };
    // Two exit orders show up here. Moving from Right to Outside walks up from the old target,
    // giving Right, Panel, Root. Moving to null goes through the chain instead: Panel and Root
    // were entered before Left, so Left leaves last.
    for (const Step& s : steps)
    {
        Journal().clear();
        module->UpdateHoverTargets(record, s.to);
        EXPECT_EQ(Journal(), s.sent) << "to " << NameOf(s.to);
        EXPECT_EQ(NameOf(record->get_enterTarget()), s.enter);
    }
    EXPECT_EQ(record->get_hoverChain()->size, 0);
    // No raycast object has been set in this test yet, so ProcessHover keeps the target at null.
    // After Over(left) the same call enters Left.
    module->ProcessHover(record);
    EXPECT_EQ(record->get_enterTarget(), nullptr) << "hover follows the current raycast";
    Over(left);
    module->ProcessHover(record);
    EXPECT_EQ(record->get_enterTarget(), left);
    // Pointer 7 now has an enter target. Key 8 has no record at all, which counts as not being
    // over anything.
    EXPECT_TRUE(module->IsPointerOverObject(7));
    EXPECT_FALSE(module->IsPointerOverObject(8));
}

TEST_F(InputModuleTest, APressAndReleaseOverAClickHandlerSendsDownUpAndClick)
{
    VE::GameObject* button = world.NewGameObject("Button");
    VE::GameObject* label = world.NewGameObject("Label", button);
    world.Add<PressProbe>(button);
    // The label has no handlers, so the events have to climb to the button above it.
    Over(label);
    // Press and release arrive in the same frame; the press part must run first, or there would be
    // no target to release and click.
    module->ProcessPressAndRelease(record, true, true, PressVariant::ForMouse);
    EXPECT_EQ(Journal(), (Lines{"Button:down", "Button:up", "Button:click 1"}));
    EXPECT_EQ(record->get_pressTarget(), nullptr) << "cleared by the release";
    // The release clears the press target but remembers it as the previous one, which the click
    // counting needs to recognise a repeated target.
    EXPECT_EQ(record->get_previousPressTarget(), button);
    EXPECT_FALSE(record->get_clickEligible());

    // Neither a down nor a click handler: no press target, up to nobody.
    VE::GameObject* plain = world.NewGameObject("Plain");
    Journal().clear();
    Press(plain);
    // The two fields differ here: the raw target is the object under the pointer, while the press
    // target stays null when nothing up the hierarchy takes a down or a click.
    EXPECT_EQ(record->get_pressTarget(), nullptr);
    EXPECT_EQ(record->get_rawPressTarget(), plain);
    Release(plain);
    EXPECT_EQ(Journal(), Lines{});

    // Only a click handler: it becomes the press target.
    VE::GameObject* link = world.NewGameObject("Link");
    world.Add<ClickProbe>(link);
    // With no down handler to be found, the press falls back to the object that would take the
    // click. The release then finds the same object and sends the click.
    Press(link);
    EXPECT_EQ(record->get_pressTarget(), link);
    Release(link);
    EXPECT_EQ(Journal(), Lines{"Link:click 1"});
}

TEST_F(InputModuleTest, ClicksCountWhileTheyFollowWithinAThirdOfASecondOnOneTarget)
{
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B");
    world.Add<ClickProbe>(a);
    world.Add<ClickProbe>(b);
    for (int i = 0; i < 4; ++i)
        world.Frame(0.1);
    // A gap of 0.2 s raises the count and one of 0.35 s starts again at 1. In the third case A is
    // pressed again after 0.2 s in total, yet it restarts because B was pressed in between.
    struct Case
    {
        const char* what;
        std::vector<std::pair<VE::GameObject*, double>> presses; // target, then seconds to the next
        Lines clicks;
    } cases[] = {
        {"0.2 s apart", {{a, 0.2}, {a, 1.0}}, {"A:click 1", "A:click 2"}},
        {"0.35 s apart", {{a, 0.35}, {a, 1.0}}, {"A:click 1", "A:click 1"}},
        {"another target between", {{a, 0.1}, {b, 0.1}, {a, 1.0}}, {"A:click 1", "B:click 1", "A:click 1"}},
        {"three quick ones", {{b, 0.1}, {b, 0.1}, {b, 1.0}}, {"B:click 1", "B:click 2", "B:click 3"}},
    };
    for (const Case& c : cases)
    {
        // A release leaves the previous press target set, so both fields are cleared to keep one
        // case from continuing the count of another.
        record->set_pressTarget(nullptr);
        record->m_PreviousPressTarget = nullptr;
        Journal().clear();
        for (const auto& [target, wait] : c.presses)
        {
            Press(target);
            Release(target);
            // The wait comes after the release, so it is the time until the next press. The
            // closing 1.0 s of each case puts the following case well outside the counting window.
            world.Frame(wait);
        }
        EXPECT_EQ(Journal(), c.clicks) << c.what;
    }
}

TEST_F(InputModuleTest, ADragBeginsPastTheThresholdAndOnlyWhenThePointerMoves)
{
    VE::GameObject* handle = world.NewGameObject("Handle");
    world.Add<DragProbe>(handle);
    // With both probes on one object the press target and the drag target are the same. That is
    // why no "up" appears when the drag begins, unlike in the test with a panel and a button.
    world.Add<PressProbe>(handle);
    // The distance is counted from the press and not per frame: with 3, 5, 6 the single moves are
    // 3, 2 and 1, yet the drag begins at 5. That frame sends both begin drag and drag, and the
    // frame at 6 sends one more drag.
    struct Case
    {
        bool applyThreshold;
        std::vector<float> xs; // pointer x, frame by frame, from a press at 0
        Lines after;
    } cases[] = {
        {true, {3, 4.9f}, {}},
        {true, {3, 5, 6}, {"Handle:begin drag", "Handle:drag", "Handle:drag"}},
        {false, {0.5f}, {"Handle:begin drag", "Handle:drag"}},
        {false, {0, 0}, {}}, // never moves
    };
    for (const Case& c : cases)
    {
        // Set directly rather than through MoveTo, which would also run the drag code. The press
        // has to start from 0 for the distances in the table to hold.
        record->m_PointerPosition = VE::Vector2{0, 0};
        Press(handle);
        EXPECT_EQ(Journal(), (Lines{"Handle:down", "Handle:potential drag"}));
        // Set after the press and before the first move, so the drag code sees the value of the
        // case whatever the press stored there.
        record->m_ApplyDragThreshold = c.applyThreshold;
        Journal().clear();
        for (float x : c.xs)
            MoveTo(x, 0);
        EXPECT_EQ(Journal(), c.after) << (c.applyThreshold ? "threshold " : "no threshold ") << c.xs.size();
        Journal().clear();
        // Ends the press and any drag so the next case starts clean. What it sends is thrown away,
        // because each case expects its journal to begin with "Handle:down".
        Release(handle);
        Journal().clear();
    }
    // The limit itself counts as passed: (3, 3.9) is about 4.92 long and fails, while (3, 4) is
    // exactly 5 and passes.
    EXPECT_FALSE(TestPointerModule::PassesDragThreshold(VE::Vector2{0, 0}, VE::Vector2{3, 3.9f}, 5.0f, true));
    EXPECT_TRUE(TestPointerModule::PassesDragThreshold(VE::Vector2{0, 0}, VE::Vector2{3, 4}, 5.0f, true));
}

TEST_F(InputModuleTest, ADragFromAnotherObjectReleasesThePressAndDropsWhereItEnds)
{
    // The press lands on a button inside a draggable panel; dragging moves
    // the panel and releases the button at once.
    VE::GameObject* panel = world.NewGameObject("Panel");
    VE::GameObject* button = world.NewGameObject("Button", panel);
    VE::GameObject* bin = world.NewGameObject("Bin");
    VE::GameObject* binIcon = world.NewGameObject("Icon", bin);
    world.Add<DragProbe>(panel);
    world.Add<PressProbe>(button);
    world.Add<DropProbe>(bin);
    record->m_PointerPosition = VE::Vector2{0, 0};
    Press(button);
    // The button has no drag handler, so the search climbs to the panel. Press target and drag
    // target now differ, which is what makes the drag take the press away.
    EXPECT_EQ(record->get_dragTarget(), panel);
    MoveTo(10, 0);
    // The button is let go between begin drag and the first drag. Its press target and click
    // eligibility are cleared at the same time, so the later release cannot turn into a click.
    EXPECT_EQ(Journal(), (Lines{"Button:down", "Panel:potential drag", "Panel:begin drag", "Button:up", "Panel:drag"}));
    EXPECT_EQ(record->get_pressTarget(), nullptr);
    EXPECT_FALSE(record->get_clickEligible());
    Journal().clear();
    // The icon takes no drop, so the event climbs to the bin. The drop is sent before the panel
    // hears that its drag has ended.
    Release(binIcon);
    EXPECT_EQ(Journal(), (Lines{"Bin:drop", "Panel:end drag"}))
        << "no click, the drop up from the object under the pointer";
    EXPECT_EQ(record->get_dragTarget(), nullptr);
    EXPECT_FALSE(record->get_isDragging());
}

TEST_F(InputModuleTest, ATouchPressTakesTheHoverAndItsReleaseLeaves)
{
    VE::GameObject* panel = world.NewGameObject("Panel");
    VE::GameObject* button = world.NewGameObject("Button", panel);
    world.Add<HoverProbe>(panel);
    world.Add<PressProbe>(button);
    // A touch has no hover before it lands, so the press itself enters the object first and sends
    // the down afterwards. The button has no hover probe, so just the panel's enter is noted.
    Press(button, PressVariant::ForTouch);
    EXPECT_EQ(Journal(), (Lines{"Panel:enter", "Button:down"}));
    EXPECT_EQ(record->get_enterTarget(), button);
    Journal().clear();
    Release(button, PressVariant::ForTouch);
    // The exit comes after up and click, so the handlers of those still run while the object is
    // hovered.
    EXPECT_EQ(Journal(), (Lines{"Button:up", "Button:click 1", "Panel:exit"}));
    EXPECT_EQ(record->get_enterTarget(), nullptr);
    EXPECT_EQ(record->get_hoverChain()->size, 2) << "the chain (button, panel) stays as it was";

    // The mouse variant re-hovers when the release lands elsewhere.
    VE::GameObject* other = world.NewGameObject("Other");
    world.Add<HoverProbe>(other);
    // The touch release left two entries in the chain. They are removed by hand so the mouse part
    // starts from an empty chain and does not walk them again.
    ambrel::ListClear(record->get_hoverChain());
    module->UpdateHoverTargets(record, panel);
    Journal().clear();
    Press(panel);
    Release(other);
    // The mouse press sends no enter of its own; the hover moves at the release, leaving Panel and
    // entering Other.
    EXPECT_EQ(Journal(), (Lines{"Panel:exit", "Other:enter"}));
}

TEST_F(InputModuleTest, APressElsewhereDeselectsAndAResetLeavesEveryPointer)
{
    VE::GameObject* field = world.NewGameObject("Field");
    VE::GameObject* plain = world.NewGameObject("Plain");
    world.Add<SelectProbe>(field);
    world.Add<HoverProbe>(field);
    system->SetSelection(field);
    // The object under the pointer is the selection itself, so nothing is deselected. The press on
    // Plain below finds no select handler and clears the selection.
    Press(field);
    EXPECT_EQ(system->get_currentSelection(), field) << "a press on the selection keeps it";
    Release(field);
    Journal().clear();
    Press(plain);
    EXPECT_EQ(system->get_currentSelection(), nullptr);
    EXPECT_EQ(Journal(), Lines{"Field:deselect"});
    Release(plain);

    system->SetSelection(field);
    module->UpdateHoverTargets(record, field);
    PointerEventRecord* second = nullptr;
    // The return value tells whether a record was made, not whether one was found. The second call
    // returns false although the record exists.
    EXPECT_TRUE(module->GetOrCreatePointerData(3, second, true));
    EXPECT_FALSE(module->GetOrCreatePointerData(3, second, true)) << "made once per key";
    EXPECT_EQ(second->get_pointerKey(), 3);
    EXPECT_EQ(second->m_Owner, system);
    PointerEventRecord* none = nullptr;
    // Without permission to create, an unknown key returns false and leaves the caller's pointer
    // null, so the pointer has to be checked before use.
    EXPECT_FALSE(module->GetOrCreatePointerData(4, none, false));
    EXPECT_EQ(none, nullptr);
    Journal().clear();
    module->ResetAllPointers();
    // Hover is left before the selection is cleared. The table is emptied as well, so records
    // fetched earlier no longer belong to any key.
    EXPECT_EQ(Journal(), (Lines{"Field:exit", "Field:deselect"}));
    EXPECT_EQ(module->LastPointerData(7), nullptr);
    EXPECT_EQ(module->LastPointerData(3), nullptr);
    EXPECT_EQ(system->get_currentSelection(), nullptr);
}

TEST_F(InputModuleTest, TheDescriptionListsEveryPointerUnderItsKey)
{
    PointerEventRecord* mouse = nullptr;
    module->GetOrCreatePointerData(-1, mouse, true);
    // Pointers are listed in the order they were made, 7 before -1, not sorted by key. The record
    // texts come from the records themselves, so this checks the heading and the layout around
    // them.
    EXPECT_EQ(ambrel::StringToUTF8(module->ToString()), "Input module: Tests.TestPointerModule\nPointer 7\n" +
                                                            ambrel::StringToUTF8(record->ToString()) +
                                                            "\nPointer -1\n" + ambrel::StringToUTF8(mouse->ToString()));
}

TEST_F(InputModuleTest, TouchRecordsFollowTheirFingerAndRaycastTheirPosition)
{
    VE::GameObject* target = world.NewGameObject("Target");
    auto* raycaster = world.Add<FakeRaycaster>(world.NewGameObject("Raycaster"));
    // The fake raycaster supplies these hits wherever the pointer is, so the target is expected at
    // each position.
    raycaster->toAppend = HitList::New();
    RaycastHitInfo hit{};
    hit.m_HitObject = target;
    hit.m_Raycaster = raycaster;
    HitList::Add(raycaster->toAppend, hit);
    VE::Touch touch{};
    // The finger id becomes the key of the record. Position and phase are overwritten by each step
    // below.
    touch.m_FingerId = 2;
    touch.m_Position = VE::Vector2{10, 20};
    touch.m_Phase = VE::TouchPhase::Moved;
    // The steps share one finger and build on each other. A press frame has no delta, so Began at
    // 30 after 15 gives 0 and not 15, while Ended at 15 after 14 gives 1. Canceled counts as a
    // release just as Ended does.
    struct Step
    {
        VE::TouchPhase phase;
        float x;
        bool pressed, released;
        float deltaX;
    } steps[] = {
        {VE::TouchPhase::Moved, 10, true, false, 0},  // first seen: a press
        {VE::TouchPhase::Moved, 14, false, false, 4}, //
        {VE::TouchPhase::Stationary, 14, false, false, 0}, {VE::TouchPhase::Ended, 15, false, true, 1},
        {VE::TouchPhase::Began, 30, true, false, 0},       {VE::TouchPhase::Canceled, 30, false, true, 0},
    };
    for (const Step& s : steps)
    {
        touch.m_Phase = s.phase;
        touch.m_Position = VE::Vector2{s.x, 20};
        bool pressed = false, released = false;
        PointerEventRecord* r = module->PointerDataForTouch(touch, pressed, released);
        EXPECT_EQ(pressed, s.pressed) << int(s.phase) << " at " << s.x;
        EXPECT_EQ(released, s.released) << int(s.phase) << " at " << s.x;
        EXPECT_EQ(r->get_moveDelta().x, s.deltaX) << int(s.phase) << " at " << s.x;
        EXPECT_EQ(r->get_pointerPosition().x, s.x);
        EXPECT_EQ(r->get_pointerKey(), 2);
        EXPECT_EQ(r->get_pointerCurrentRaycast().m_HitObject, target);
    }
    EXPECT_EQ(module->RaycastScratch()->size, 0) << "the scratch list is cleared after each raycast";
    // The release steps did not remove the record; dropping it is a separate call that the user of
    // the touch data has to make.
    module->DropPointerData(module->LastPointerData(2));
    EXPECT_EQ(module->LastPointerData(2), nullptr);
}

TEST_F(InputModuleTest, TheMouseKeepsThreeRecordsThatShareTheLeftOnesRaycast)
{
    // The first read creates the records for left, right and middle under the keys -1, -2 and -3.
    MouseFrameState* state = module->ReadMouseState();
    PointerEventRecord* left = module->LastPointerData(-1);
    PointerEventRecord* right = module->LastPointerData(-2);
    PointerEventRecord* middle = module->LastPointerData(-3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(left->get_moveDelta().x, 0.0f) << "the first frame has no delta";
    EXPECT_EQ(right->get_pointerButton(), PointerButton::Right);
    EXPECT_EQ(middle->get_pointerButton(), PointerButton::Middle);
    EXPECT_EQ(state->GetEntry(PointerButton::Left)->m_FrameData->m_Record, left);
    EXPECT_EQ(state->GetEntry(PointerButton::Middle)->m_FrameData->m_Record, middle);
    EXPECT_EQ(state->GetEntry(PointerButton::Left)->m_FrameData->m_State, ButtonFrameState::Unchanged);
    EXPECT_FALSE(state->AnyPressesThisFrame());
    EXPECT_FALSE(state->AnyReleasesThisFrame());
    EXPECT_EQ(module->ReadMouseState(), state) << "one state, kept";
    // Reading a second time finds the existing entries instead of adding three more.
    EXPECT_EQ(state->m_Entries->size, 3);

    MouseFrameState* fresh = MouseFrameState::New();
    // Asking for a button the state does not know yet adds an entry for it, so even a lookup on a
    // fresh state makes it report a press.
    MouseButtonFrameData* data = fresh->GetEntry(PointerButton::Right)->m_FrameData;
    EXPECT_EQ(data->m_State, ButtonFrameState::Pressed) << "a new entry starts pressed";
    EXPECT_TRUE(fresh->AnyPressesThisFrame());
    // The frame data is changed in place, so the pointer fetched above sees each new state.
    // PressedAndReleased answers yes to both questions, and Released only to the second.
    fresh->SetButtonState(PointerButton::Right, ButtonFrameState::PressedAndReleased, nullptr);
    EXPECT_TRUE(data->PressedThisFrame());
    EXPECT_TRUE(data->ReleasedThisFrame());
    fresh->SetButtonState(PointerButton::Right, ButtonFrameState::Released, nullptr);
    EXPECT_FALSE(data->PressedThisFrame());
    EXPECT_TRUE(fresh->AnyReleasesThisFrame());
}
// destroys gHoverDoomed from the first enter or exit handler of gHoverOp.
VE::GameObject* gHoverDoomed = nullptr;
const char* gHoverOp = "";
// The pointer is cleared after the destruction, so later handlers of the same walk find nothing to
// do and do not destroy the object twice.
void DestroyOnHover(VE::GameObject*, const char* op)
{
    if (gHoverDoomed != nullptr && std::string(op) == gHoverOp)
    {
        VE::EngineObject::DestroyImmediate(gHoverDoomed);
        gHoverDoomed = nullptr;
    }
}

TEST_F(InputModuleTest, AHoverHandlerThatDestroysPartOfTheWalkLeavesTheRestOfIt)
{
    // Root > Panel > Button and Root > Other; the first handler of the walk
    // destroys an object later in it.
    struct Case
    {
        const char* name;
        const char* op;
        int doomed; // 0 Button, 1 Panel
        Lines expected;
    } cases[] = {
        {"enter destroys the panel", "enter", 1, {"Button:enter"}},
        {"enter destroys its own object", "enter", 0, {"Button:enter", "Panel:enter"}},
        {"exit destroys the panel", "exit", 1, {"Button:exit", "Other:enter"}},
        {"exit destroys its own object", "exit", 0, {"Button:exit", "Panel:exit", "Other:enter"}},
    };
    for (const Case& c : cases)
    {
        VE::GameObject* root = world.NewGameObject("Root");
        VE::GameObject* panel = world.NewGameObject("Panel", root);
        VE::GameObject* button = world.NewGameObject("Button", panel);
        VE::GameObject* other = world.NewGameObject("Other", root);
        for (VE::GameObject* go : {panel, button, other})
            world.Add<HoverProbe>(go);
        // The tree of the case before has been destroyed. Chain and enter target are reset by hand
        // so the next walk does not begin from objects that are gone.
        ambrel::ListClear(record->get_hoverChain());
        record->m_EnterTarget = nullptr;
        VE::GameObject* doomed[] = {button, panel};
        // For the exit cases the button is entered before the hook is installed, so the hook acts
        // during the walk under test and not during this preparation.
        if (std::string(c.op) == "exit")
            module->UpdateHoverTargets(record, button);
        gHoverDoomed = doomed[c.doomed];
        gHoverOp = c.op;
        gOnHover = &DestroyOnHover;
        Journal().clear();
        // An empty message means that nothing was thrown: a destroyed object in the middle of the
        // walk must not raise an exception.
        EXPECT_EQ(bindingtest::ExceptionMessage(
                      [&] { module->UpdateHoverTargets(record, std::string(c.op) == "exit" ? other : button); }),
                  "")
            << c.name;
        EXPECT_EQ(Journal(), c.expected) << c.name;
        // The hook and the doomed object are globals and would otherwise act in later cases and
        // tests.
        gOnHover = nullptr;
        gHoverDoomed = nullptr;
        VE::EngineObject::DestroyImmediate(root);
    }
}
} // namespace
