// The touch input module: fingers from the platform's touch table become
// pointer records that press, hover, drag and release what lies under them;
// a lifted finger's record is dropped, the mouse's left button can stand in
// for one finger, and the description lists each finger's record.
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/TouchInput.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Input.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace touchtest
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

// Notes "<object>:<operation> #<pointer key>" for every kind its managed
// class lists.
struct TouchProbe : VeltoEngine::MonoBehaviour
{
    // The name comes from the object the probe sits on, which need not be the object that was hit.
    // A finger over Button whose enter is handled by its parent is noted as "Panel:enter #3".
    void Note(const char* op, PointerEventRecord* r)
    {
        uitest::Journal().push_back(uitest::NameOf(get_gameObject()) + ":" + op + " #" +
                                    std::to_string(r->get_pointerKey()));
    }
    void HandlePointerEnter(PointerEventRecord* r) { Note("enter", r); }
    void HandlePointerExit(PointerEventRecord* r) { Note("exit", r); }
    void HandlePointerDown(PointerEventRecord* r) { Note("down", r); }
    void HandlePointerUp(PointerEventRecord* r) { Note("up", r); }
    // The click count is part of the line, so a second click that counts as a double click reads
    // "click 2" and can't pass for a fresh tap. The temporary string lives until Note returns,
    // which keeps the c_str() pointer valid.
    void HandlePointerClick(PointerEventRecord* r)
    {
        Note(("click " + std::to_string(r->m_ConsecutiveClicks)).c_str(), r);
    }
    void HandleBeginDrag(PointerEventRecord* r) { Note("begin drag", r); }
    void HandleDrag(PointerEventRecord* r) { Note("drag", r); }
    void HandleEndDrag(PointerEventRecord* r) { Note("end drag", r); }
};
// The three derived probes add no code. Each needs its own C++ type because it is bound to a
// managed class of its own, and the interfaces listed there decide which operations reach it.
struct TouchHoverProbe : TouchProbe
{
};
struct TouchPressProbe : TouchProbe
{
};
struct TouchDragProbe : TouchProbe
{
};

// Hits `left` left of x = splitX screen pixels and `right` from there on;
// a null side is no hit.
struct ZoneRaycaster : RaycasterBase
{
    VE::GameObject* left;
    VE::GameObject* right;
    float splitX;

    // Only x is compared. With splitX at 100, a finger at 40 hits `left` and one at 150 hits
    // `right`; a test that sets neither side has its fingers over nothing.
    void CastPointer(PointerEventRecord* record, ambrel::List* hits)
    {
        VE::GameObject* hit = record->get_pointerPosition().x < splitX ? left : right;
        if (hit == nullptr)
            return;
        uitest::AddHit(hits, hit, this);
    }
    VE::Camera* get_raycastCamera() { return nullptr; }
};
} // namespace touchtest

AMBREL_MANAGED_NAME(touchtest::TouchProbe, "Tests", "TouchProbe")
AMBREL_MANAGED_NAME(touchtest::TouchHoverProbe, "Tests", "TouchHoverProbe")
AMBREL_MANAGED_NAME(touchtest::TouchPressProbe, "Tests", "TouchPressProbe")
AMBREL_MANAGED_NAME(touchtest::TouchDragProbe, "Tests", "TouchDragProbe")
AMBREL_MANAGED_NAME(touchtest::ZoneRaycaster, "Tests", "ZoneRaycaster")

AMBREL_REGISTER(UITouchModuleTestClasses)
{
    using namespace ambrel;
    using namespace touchtest;
    const char* dll = uitest::kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The base class holds the handlers but lists no target interface. The subclasses below
    // inherit the bodies and pick operations by interface, so one set of methods serves hover,
    // press and drag.
    DefineClass<TouchProbe>(dll, "Tests", "TouchProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&TouchProbe::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&TouchProbe::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&TouchProbe::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&TouchProbe::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&TouchProbe::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&TouchProbe::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&TouchProbe::HandleDrag>("HandleDrag", kVirtual)
        .Method<&TouchProbe::HandleEndDrag>("HandleEndDrag", kVirtual);
    DefineClass<TouchHoverProbe>(dll, "Tests", "TouchHoverProbe")
        .Parent("Tests", "TouchProbe")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget");
    DefineClass<TouchPressProbe>(dll, "Tests", "TouchPressProbe")
        .Parent("Tests", "TouchProbe")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerClickTarget");
    DefineClass<TouchDragProbe>(dll, "Tests", "TouchDragProbe")
        .Parent("Tests", "TouchProbe")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget");
    DefineClass<ZoneRaycaster>(dll, "Tests", "ZoneRaycaster")
        .Parent(ui, "RaycasterBase")
        .Field("left", &ZoneRaycaster::left)
        .Field("right", &ZoneRaycaster::right)
        .Field("splitX", &ZoneRaycaster::splitX)
        .Method<&ZoneRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&ZoneRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual);
}

namespace
{
using namespace uitest;
using namespace touchtest;
using Lines = std::vector<std::string>;

// The touches of a frame, as the module's feed.
std::vector<VE::Touch>& Fingers()
{
    // The feed is a pair of plain function pointers that can't carry a test's state, so the
    // touches sit in a static both functions reach. It outlives a test and is therefore cleared in
    // SetUp and TearDown.
    static std::vector<VE::Touch> fingers;
    return fingers;
}
int32_t FingerCount()
{
    return static_cast<int32_t>(Fingers().size());
}
VE::Touch FingerAt(int32_t i)
{
    // at() throws on an index outside the list, so a module that reads past FingerCount fails the
    // test instead of reading stray memory.
    return Fingers().at(static_cast<size_t>(i));
}

// Shorthand for one touch. There is no y because the zones ignore it; Frame gives every touch y =
// 50.
struct F
{
    int32_t id;
    VE::TouchPhase phase;
    float x; // screen pixels
};

// Runs the real event system and module on a hand-written list of touches. A test sets the
// raycaster's zones, calls Frame once per frame and compares the journal the probes wrote, which
// fixes the order of events as well as their number.
class TouchModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = ClearedInputManager();
        // Static because the module is handed its address: the feed has to exist for as long as
        // the module may read it, beyond the end of SetUp.
        static const TouchFeed feed{&FingerCount, &FingerAt};
        TouchInputModule::SetTouchFeed(&feed);
        Fingers().clear();

        VE::GameObject* events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<TouchInputModule>(events);
        raycaster = world.Add<ZoneRaycaster>(world.NewGameObject("Raycaster"));
        raycaster->splitX = 100.0f;
        // This update, made with no touches, puts the module in charge, so a test's first Frame
        // already reaches it. The journal is cleared afterwards and starts empty.
        system->Update();
        ASSERT_EQ(system->get_activeInputModule(), module) << "in charge from the first frame";
        Journal().clear();
    }
    void TearDown() override
    {
        // The feed, the finger list and the input manager are shared between tests, so each is put
        // back. A null feed returns the module to the engine's own touch table.
        TouchInputModule::SetTouchFeed(nullptr);
        Fingers().clear();
        input->ResetInput();
    }

    // One frame with these touches.
    void Frame(std::vector<F> touches)
    {
        // The list is replaced, not added to. A finger that stays down has to be passed again in
        // each frame, as Stationary or Moved.
        Fingers().clear();
        for (const F& f : touches)
        {
            VE::Touch t{};
            t.m_FingerId = f.id;
            t.m_Phase = f.phase;
            t.m_Position = VE::Vector2{f.x, 50.0f};
            Fingers().push_back(t);
        }
        system->Update();
    }

    InputManager* input = nullptr;
    UIWorld world;
    EventSystem* system = nullptr;
    TouchInputModule* module = nullptr;
    ZoneRaycaster* raycaster = nullptr;
};

using P = VE::TouchPhase;

// Button handles presses but not hover, so enter and exit land on its parent Panel while down, up
// and click stay on Button. A touch first seen as Ended or Canceled still goes through the whole
// sequence within a single frame.
TEST_F(TouchModuleTest, EveryWayATapEndsPressesClicksAndLeavesWithAFreshRecord)
{
    VE::GameObject* panel = world.NewGameObject("Panel");
    VE::GameObject* button = world.NewGameObject("Button", panel);
    world.Add<TouchHoverProbe>(panel);
    world.Add<TouchPressProbe>(button);
    raycaster->left = button;

    const Lines tap{"Panel:enter #3", "Button:down #3", "Button:up #3", "Button:click 1 #3", "Panel:exit #3"};
    struct Case
    {
        const char* name;
        std::vector<P> phases; // one frame each, finger 3
    } cases[] = {
        {"first seen ended", {P::Ended}},
        {"first seen canceled", {P::Canceled}},
        {"began, then canceled", {P::Began, P::Canceled}},
        {"began, resting, ended", {P::Began, P::Stationary, P::Ended}},
        {"first seen moving, then ended", {P::Moved, P::Ended}},
        {"the same again: no double click", {P::Began, P::Ended}},
    };
    for (const Case& c : cases)
    {
        Journal().clear();
        for (P phase : c.phases)
            Frame({{3, phase, 40.0f}});
        EXPECT_EQ(Journal(), tap) << c.name;
        EXPECT_EQ(module->LastPointerData(3), nullptr) << c.name << ": the lifted finger's record is dropped";
        EXPECT_EQ(module->PointerTable()->size, 0) << c.name;
        // Leaves 0.05 s between taps, the gap at which the mouse test below counts a second click.
        // Here the count stays 1, because the record that held it was dropped with the finger.
        world.Frame(0.05);
    }
    Journal().clear();
    Frame({});
    EXPECT_EQ(Journal(), Lines{}) << "nothing for no touches";
}

TEST_F(TouchModuleTest, TwoFingersKeepTheirOwnRecordsInTheEnginesOrder)
{
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B");
    world.Add<TouchPressProbe>(a);
    world.Add<TouchPressProbe>(b);
    raycaster->left = a;
    raycaster->right = b;

    // Finger 5 is listed before finger 2 on purpose: the journal follows the order of the feed,
    // and sorting by id would put A first.
    Frame({{5, P::Began, 150.0f}, {2, P::Began, 40.0f}});
    EXPECT_EQ(Journal(), (Lines{"B:down #5", "A:down #2"})) << "the engine's touch order";
    PointerEventRecord* onB = module->LastPointerData(5);
    PointerEventRecord* onA = module->LastPointerData(2);
    ASSERT_NE(onA, nullptr);
    ASSERT_NE(onB, nullptr);
    EXPECT_NE(onA, onB);
    EXPECT_EQ(onA->get_pressTarget(), a);
    EXPECT_EQ(onB->get_pressTarget(), b);

    Journal().clear();
    Frame({{5, P::Stationary, 150.0f}, {2, P::Ended, 40.0f}});
    EXPECT_EQ(Journal(), (Lines{"A:up #2", "A:click 1 #2"}));
    EXPECT_EQ(module->LastPointerData(2), nullptr);
    // Comparing the pointer, not just the contents, shows that finger 5's record was reused and
    // not built anew when finger 2's was dropped.
    EXPECT_EQ(module->LastPointerData(5), onB) << "the other finger keeps its record";
    EXPECT_EQ(onB->get_pressTarget(), b);

    Journal().clear();
    Frame({{5, P::Ended, 150.0f}});
    EXPECT_EQ(Journal(), (Lines{"B:up #5", "B:click 1 #5"}));
    EXPECT_EQ(module->PointerTable()->size, 0);
}

// The press lands on Item and the drag on its parent List. Once the drag begins, Item gets its up
// at once, in between begin drag and the first drag, and lifting the finger then sends no click.
TEST_F(TouchModuleTest, AFingerDragsFromTheThresholdOnAndItsPressTargetIsReleasedAtOnce)
{
    VE::GameObject* list = world.NewGameObject("List");
    VE::GameObject* item = world.NewGameObject("Item", list);
    world.Add<TouchDragProbe>(list);
    world.Add<TouchPressProbe>(item);
    raycaster->left = item;

    struct Case
    {
        // The threshold itself counts as a drag: 40 to 44 is 4 pixels and stays a tap, 40 to 45 is
        // 5 and starts dragging.
        float move; // pixels; the threshold is 5
        Lines moved, lifted;
    } cases[] = {
        {4.0f, {}, {"Item:up #1", "Item:click 1 #1"}},
        {5.0f, {"List:begin drag #1", "Item:up #1", "List:drag #1"}, {"List:end drag #1"}},
    };
    ASSERT_EQ(system->get_dragThresholdPixels(), 5);
    for (const Case& c : cases)
    {
        Frame({{1, P::Began, 40.0f}});
        Journal().clear();
        Frame({{1, P::Moved, 40.0f + c.move}});
        EXPECT_EQ(Journal(), c.moved) << c.move << " pixels";
        Journal().clear();
        Frame({{1, P::Ended, 40.0f + c.move}});
        EXPECT_EQ(Journal(), c.lifted) << c.move << " pixels";
    }
}

TEST_F(TouchModuleTest, ExitGoesUpToTheFirstAncestorThatHandlesIt)
{
    VE::GameObject* panel = world.NewGameObject("Panel");
    VE::GameObject* row = world.NewGameObject("Row", panel);
    VE::GameObject* button = world.NewGameObject("Button", row);
    world.Add<TouchHoverProbe>(panel);
    world.Add<TouchPressProbe>(button);
    raycaster->left = button;
    Frame({{0, P::Began, 40.0f}});
    // Two pixels is below the drag threshold and still inside the left zone, so neither this frame
    // nor the resting one adds a line.
    Frame({{0, P::Moved, 42.0f}});
    Frame({{0, P::Stationary, 42.0f}});
    EXPECT_EQ(Journal(), (Lines{"Panel:enter #0", "Button:down #0"})) << "one enter while the finger stays";
    Journal().clear();
    Frame({{0, P::Ended, 42.0f}});
    EXPECT_EQ(Journal(), (Lines{"Button:up #0", "Button:click 1 #0", "Panel:exit #0"}));
}

// One touch that is neither ended nor canceled is enough, wherever it stands in the list: "ended,
// then resting" wants activation although its first touch is over.
TEST_F(TouchModuleTest, ActivationFollowsTheFingersPhases)
{
    struct Case
    {
        const char* name;
        std::vector<F> touches;
        bool wants;
    } cases[] = {
        {"no touches", {}, false},
        {"began", {{0, P::Began, 1}}, true},
        {"resting", {{0, P::Stationary, 1}}, true},
        {"moved", {{0, P::Moved, 1}}, true},
        {"ended", {{0, P::Ended, 1}}, false},
        {"canceled", {{0, P::Canceled, 1}}, false},
        {"ended, then resting", {{0, P::Ended, 1}, {1, P::Stationary, 1}}, true},
    };
    for (const Case& c : cases)
    {
        Frame(c.touches);
        EXPECT_EQ(module->WantsActivation(), c.wants) << c.name;
    }
    EXPECT_TRUE(module->IsSupportedOnDevice()) << "touch is always supported here";
    EXPECT_FALSE(module->UsesMouseAsTouch());
    module->set_allowActivationOnStandalone(true);
    EXPECT_TRUE(module->get_forceModuleActive()) << "the former name reads and writes the same flag";
    Frame({});
    EXPECT_TRUE(module->WantsActivation()) << "forced, without any touch";
    // The force flag is still set from above, so this shows that the state of the object outranks
    // it.
    module->get_gameObject()->SetActive(false);
    EXPECT_FALSE(module->WantsActivation()) << "an inactive object never wants it";
}

TEST_F(TouchModuleTest, TheMouseStandsInForOneFingerAndCountsItsClicks)
{
    VE::GameObject* button = world.NewGameObject("Button");
    world.Add<TouchPressProbe>(button);
    world.Add<TouchHoverProbe>(button);
    raycaster->left = button;
    input->mousePositionX = 40.0f;
    input->mousePositionY = 30.0f;
    // Drives the module directly instead of through the event system. Ending the input frame after
    // processing keeps a press from counting twice: the two held frames below give a single down.
    auto frame = [&](bool held, double wait)
    {
        input->SetKeyState(kMouseButtonKey, held);
        module->TickModule();
        module->ProcessMouseAsTouch();
        input->InputEndFrame();
        world.Frame(wait);
    };
    // Press, hold, release, then press again 0.05 s later. The mouse keeps its record under key -1
    // between presses, so the second click is counted as 2, unlike a finger's.
    frame(true, 0.05);
    frame(true, 0.05);
    frame(false, 0.05);
    frame(true, 0.05);
    frame(false, 1.0);
    // The kept record's hover chain still lists the button after a release
    // (only the enter target is cleared), so the next press first sends it
    // exit again before entering afresh.
    EXPECT_EQ(Journal(), (Lines{"Button:enter #-1", "Button:down #-1", "Button:up #-1", "Button:click 1 #-1",
                                "Button:exit #-1", "Button:exit #-1", "Button:enter #-1", "Button:down #-1",
                                "Button:up #-1", "Button:click 2 #-1", "Button:exit #-1"}));
    ASSERT_NE(module->LastPointerData(-1), nullptr) << "the mouse record stays";

    const std::string text = ambrel::StringToUTF8(module->ToString());
    // rfind from position 0 can match only at the start, so this checks the heading and leaves the
    // rest of the text open.
    EXPECT_EQ(text.rfind("Input: touch", 0), 0u) << text;
}

TEST_F(TouchModuleTest, TheDescriptionListsEachFingersRecordUnderItsKey)
{
    Frame({{5, P::Began, 150.0f}, {2, P::Began, 40.0f}});
    PointerEventRecord* first = module->LastPointerData(5);
    PointerEventRecord* second = module->LastPointerData(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The records appear in the order the fingers were first seen, 5 before 2, each under its key
    // and with no line break after the last.
    EXPECT_EQ(ambrel::StringToUTF8(module->ToString()), "Input: touch\nPointer 5\n" +
                                                            ambrel::StringToUTF8(first->ToString()) + "\nPointer 2\n" +
                                                            ambrel::StringToUTF8(second->ToString()));
}

// The engine's own touch table: a point of the 320 x 480 view is two pixels
// of the 640 x 960 screen, with y up. A lifted finger is in the frame's list
// once, beside the fingers still down.
TEST_F(TouchModuleTest, TheEnginesTouchTableFeedsTheModule)
{
    TouchInputModule::SetTouchFeed(nullptr);
    InitTouchInput();
    ResetMouseEmulation();
    InputHost host;
    InputView view;
    view.width = 320.0f;
    view.height = 480.0f;
    host.SetScreenSize(640, 960);
    host.SetMainView(&view);
    Service<InputHost>::Set(&host);
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B");
    world.Add<TouchPressProbe>(a);
    world.Add<TouchPressProbe>(b);
    raycaster->left = a;
    raycaster->right = b;
    // Half the 640-pixel width. The first touch, at 20 points, becomes pixel 40 and falls on A;
    // the second, at 200 points, becomes 400 and falls on B.
    raycaster->splitX = 320.0f;

    InputTouch first{}, second{};
    for (InputTouch* t : {&first, &second})
    {
        t->view = &view;
        t->phase = kTouchBegan;
        t->y = t->previousY = 120.0f;
    }
    // The platform's identifiers 11 and 12 don't reach the module: the journal shows the pointer
    // keys 0 and 1.
    first.identifier = 11;
    first.x = first.previousX = 20.0f;
    second.identifier = 12;
    second.x = second.previousX = 200.0f;
    const InputTouch* both[] = {&first, &second};
    ProcessTouchEvents(both, 2, both, 2);
    AdvanceTouches();
    system->Update();
    EXPECT_EQ(Journal(), (Lines{"A:down #0", "B:down #1"}));
    PointerEventRecord* onB = module->LastPointerData(1);
    ASSERT_NE(onB, nullptr);
    // x is 200 * 2 = 400. y is flipped before scaling: (480 - 120) * 2 = 720.
    EXPECT_EQ(onB->get_pointerPosition().x, 400.0f);
    EXPECT_EQ(onB->get_pointerPosition().y, 720.0f);

    Journal().clear();
    first.phase = kTouchEnded;
    const InputTouch* lifted[] = {&first};
    // Only the lifted touch is passed as changed. The second one's struct still says began, yet B
    // gets no second down, because it appears just in the list of all touches.
    ProcessTouchEvents(lifted, 1, both, 2);
    AdvanceTouches();
    system->Update();
    EXPECT_EQ(Journal(), (Lines{"A:up #0", "A:click 1 #0"}));
    EXPECT_EQ(module->LastPointerData(0), nullptr);
    EXPECT_EQ(module->LastPointerData(1), onB);

    Service<InputHost>::Set(nullptr);
    ShutdownTouchInput();
}
TEST_F(TouchModuleTest, TheEventSystemsQueriesOfTheModuleBoxNothing)
{
    Frame({{0, P::Began, 40.0f}});
    // Read after the frame, so that what the touch itself allocated is left out. A boxed bool per
    // call would show up as a growing total over the 1000 rounds.
    const int64_t before = ambrel::GetTotalAllocatedBytes();
    bool all = true;
    for (int i = 0; i < 1000; ++i)
        all = ambrel::CallVirtual<&InputModuleBase::IsSupportedOnDevice>(module) &&
              ambrel::CallVirtual<&InputModuleBase::WantsActivation>(module) && all;
    EXPECT_TRUE(all);
    EXPECT_EQ(ambrel::GetTotalAllocatedBytes() - before, 0) << "the overrides run through their typed bodies";
    // With the flag off, the answer depends on the touches alone, and the one finger has ended.
    module->set_forceModuleActive(false);
    Frame({{0, P::Ended, 40.0f}});
    EXPECT_FALSE(ambrel::CallVirtual<&InputModuleBase::WantsActivation>(module)) << "and answer as the override does";
}
} // namespace
