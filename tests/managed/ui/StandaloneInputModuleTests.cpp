// The standalone input module: update-selected, then move with key repeat,
// submit and cancel to the selection, then the mouse's buttons and wheel as
// pointers, all read from the engine's input settings in playing frames.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputManager.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/StandaloneInputModule.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace standalonetest
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

// Notes "<object>:<operation>" for every kind its managed class lists; a
// handler of update-selected marks the record used when told to.
struct NavProbe : VE::MonoBehaviour
{
    // When set, the handler uses up the update-selected record, and the module then sends no
    // submit or cancel in that frame. The flag is plain state on the probe, so a test that loops
    // over cases sets it anew for each.
    bool useUpdate;

    void Note(const std::string& op) { uitest::Journal().push_back(uitest::NameOf(get_gameObject()) + ":" + op); }
    void HandleUpdateSelected(UIEventData* r)
    {
        Note("update");
        if (useUpdate)
            r->Use();
    }
    void HandleMove(NavigationEventData* r) { Note("move " + std::to_string(int(r->get_direction()))); }
    // A record that arrives already used would be journaled as "submit (used)". A plain
    // "Field:submit" in an expected list therefore also proves that the submit record came in
    // unused.
    void HandleSubmit(UIEventData* r) { Note("submit" + std::string(r->get_used() ? " (used)" : "")); }
    void HandleCancel(UIEventData*) { Note("cancel"); }
    void HandleSelect(UIEventData*) { Note("select"); }
    // NavProbe is not registered for IScrollTarget, so this handler serves just the derived
    // ScrollOnlyProbe, which is. A wheel turn over a plain NavProbe should leave no line.
    void HandleScroll(PointerEventRecord*) { Note("scroll"); }
    void HandlePointerEnter(PointerEventRecord*) { Note("enter"); }
    void HandlePotentialDrag(PointerEventRecord* r)
    {
        Note("potential drag " + std::to_string(int(r->get_pointerButton())));
    }
    void HandleBeginDrag(PointerEventRecord* r) { Note("begin drag " + std::to_string(int(r->get_pointerButton()))); }
    // Dragging and its end leave no line, so a frame in which a drag starts journals the begin
    // alone. Both handlers must still exist, because the class is registered with the interfaces
    // that call them.
    void HandleDrag(PointerEventRecord*) {}
    void HandleEndDrag(PointerEventRecord*) {}
};
// Differs from NavProbe just in its registration, which adds IScrollTarget. The handlers are
// inherited, so its lines have the same form.
struct ScrollOnlyProbe : NavProbe
{
};

// Hits one object wherever the pointer is.
struct EverywhereRaycaster : RaycasterBase
{
    // The object each cast reports. While it is null a cast reports nothing, which is the state
    // before a test assigns it.
    VE::GameObject* hit;
    void CastPointer(PointerEventRecord*, ambrel::List* hits)
    {
        if (hit == nullptr)
            return;
        uitest::AddHit(hits, hit, this);
    }
    VE::Camera* get_raycastCamera() { return nullptr; }
};
} // namespace standalonetest

// The namespace and name given here are the same as those passed to DefineClass below. The two
// must stay in step for the C++ type and its managed class to match.
AMBREL_MANAGED_NAME(standalonetest::NavProbe, "Tests", "NavProbe")
AMBREL_MANAGED_NAME(standalonetest::ScrollOnlyProbe, "Tests", "ScrollOnlyProbe")
AMBREL_MANAGED_NAME(standalonetest::EverywhereRaycaster, "Tests", "EverywhereRaycaster")

AMBREL_REGISTER(UIStandaloneModuleTestClasses)
{
    using namespace ambrel;
    using namespace standalonetest;
    // The probe classes live in the test assembly, while the interfaces and the raycaster's base
    // are looked up in the UI one.
    const char* dll = uitest::kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<NavProbe>(dll, "Tests", "NavProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IUpdateSelectedTarget")
        .Implements(ui, "IMoveTarget")
        .Implements(ui, "ISubmitTarget")
        .Implements(ui, "ICancelTarget")
        .Implements(ui, "ISelectTarget")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPotentialDragTarget")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("useUpdate", &NavProbe::useUpdate)
        .Method<&NavProbe::HandleUpdateSelected>("HandleUpdateSelected", kVirtual)
        .Method<&NavProbe::HandleMove>("HandleMove", kVirtual)
        .Method<&NavProbe::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&NavProbe::HandleCancel>("HandleCancel", kVirtual)
        .Method<&NavProbe::HandleSelect>("HandleSelect", kVirtual)
        .Method<&NavProbe::HandleScroll>("HandleScroll", kVirtual)
        .Method<&NavProbe::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&NavProbe::HandlePotentialDrag>("HandlePotentialDrag", kVirtual)
        .Method<&NavProbe::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&NavProbe::HandleDrag>("HandleDrag", kVirtual)
        .Method<&NavProbe::HandleEndDrag>("HandleEndDrag", kVirtual);
    // With NavProbe as parent, the interfaces and methods registered above are inherited.
    // HandleScroll is among those methods, so the one thing to add is the interface that leads the
    // wheel to it.
    DefineClass<ScrollOnlyProbe>(dll, "Tests", "ScrollOnlyProbe")
        .Parent("Tests", "NavProbe")
        .Implements(ui, "IScrollTarget");
    DefineClass<EverywhereRaycaster>(dll, "Tests", "EverywhereRaycaster")
        .Parent(ui, "RaycasterBase")
        .Field("hit", &EverywhereRaycaster::hit)
        .Method<&EverywhereRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&EverywhereRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual);
}

namespace
{
using namespace uitest;
using namespace standalonetest;
using Lines = std::vector<std::string>;

// Key codes as SetKeyState takes them. Mouse buttons go through the same call as kMouseButtonKey
// plus the button's index, so the right button is kMouseButtonKey + 1.
constexpr int kReturn = 13, kEscape = 27, kUp = 273, kRight = 275, kLeft = 276;

// Each test starts with an active module, Field selected and an empty journal. Input is fed
// through the engine's input manager, so presses travel the same way as in a running player: key
// state, input update, event system.
class StandaloneModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = ClearedInputManager();
        // The axes are emptied before the defaults are made, so that the defaults are all there
        // is. The Return, Escape and arrow keys of the tests reach submit, cancel and the move
        // axes through them.
        input->GetAxes().clear();
        input->MakeDefaultAxes();

        events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        module = world.Add<StandaloneInputModule>(events);
        module->set_forceModuleActive(true); // no mouse is present here
        field = world.NewGameObject("Field");
        probe = world.Add<NavProbe>(field);
        system->set_initialSelection(field);
        // The first frame makes the module the active one, and that activation selects Field. It
        // passes no time, so it adds nothing to the repeat timing that a test measures.
        Frame(0.0);
        ASSERT_EQ(system->get_activeInputModule(), module);
        ASSERT_EQ(system->get_currentSelection(), field) << "activation selects the initial selection";
        // Drops what the activation itself journaled, such as the selection of Field, so that a
        // test compares just its own lines.
        Journal().clear();
    }
    void TearDown() override
    {
        // The input manager is not owned by the fixture and outlives it. A key still down or an
        // axis left in place would carry over into the next test.
        input->ResetInput();
        input->GetAxes().clear();
    }
    // Keys go down or up, then one playing frame dt seconds later: the
    // input settings update, the event system runs, the frame's presses end.
    void Frame(double dt, std::vector<int> down = {}, std::vector<int> up = {})
    {
        // Presses are applied before releases, and both before the one input update. A turn such
        // as left down and right up is therefore seen as a single change, with no frame in between
        // where neither or both are held.
        for (int key : down)
            input->SetKeyState(key, true);
        for (int key : up)
            input->SetKeyState(key, false);
        world.Frame(dt);
    }

    InputManager* input = nullptr;
    UIWorld world;
    VE::GameObject* events = nullptr;
    EventSystem* system = nullptr;
    StandaloneInputModule* module = nullptr;
    VE::GameObject* field = nullptr;
    NavProbe* probe = nullptr;
};

// Return and Escape go down in the same frame, so a plain case shows the whole order: update,
// submit, cancel. Using the update record or turning navigation off removes the last two but never
// the update itself.
TEST_F(StandaloneModuleTest, UpdateSelectedComesFirstAndAUsedOneBlocksNavigation)
{
    struct Case
    {
        const char* name;
        bool useUpdate, navigationEnabled;
        Lines expected;
    } cases[] = {
        {"plain", false, true, {"Field:update", "Field:submit", "Field:cancel"}},
        {"update used", true, true, {"Field:update"}},
        {"navigation off", false, false, {"Field:update"}},
    };
    for (const Case& c : cases)
    {
        probe->useUpdate = c.useUpdate;
        system->set_navigationEventsEnabled(c.navigationEnabled);
        Journal().clear();
        Frame(0.02, {kReturn, kEscape});
        EXPECT_EQ(Journal(), c.expected) << c.name;
        // The keys are released in a frame of their own. Without it the next case would find them
        // still held, and there would be no fresh press to submit or cancel.
        Frame(0.02, {}, {kReturn, kEscape});
    }
}

TEST_F(StandaloneModuleTest, HoldingADirectionRepeatsAfterTheDelayAndThenAtTheRate)
{
    // Frames every 0.03 s, so that no frame falls on a limit; right held
    // from the first frame for 0.9 s, then left (a turn: a new run), then
    // nothing.
    std::vector<double> moves;
    double now = 0.0;
    auto frames = [&](int count, std::vector<int> down, std::vector<int> up)
    {
        for (int i = 0; i < count; ++i)
        {
            Journal().clear();
            // The key changes belong to the first frame of a run. Later frames pass empty lists,
            // which leaves the keys as they are, so a direction stays held.
            Frame(0.03, i == 0 ? down : std::vector<int>{}, i == 0 ? up : std::vector<int>{});
            now += 0.03;
            // rfind with position 0 is a prefix test. It picks out the move lines and passes over
            // the update line that the selected Field also journals.
            for (const std::string& line : Journal())
                if (line.rfind("Field:move", 0) == 0)
                    moves.push_back(now);
        }
    };
    // The lambda advances the clock before it records a move, so a move in the first frame is
    // stamped 0.03, not 0.
    const double start = now + 0.03;
    // Thirty frames span offsets 0 to 0.87 s. The delay of 0.5 s is first passed at 0.51; from
    // there 0.1 s is passed at 0.63, then 0.75, then 0.87, which is the last frame. One frame
    // fewer would lose the fifth move.
    frames(30, {kRight}, {});
    // The press, then the first frame past 0.5 s, then past each 0.1 s.
    const std::vector<double> expected{start, start + 0.51, start + 0.63, start + 0.75, start + 0.87};
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i)
        EXPECT_NEAR(moves[i], expected[i], 1e-4) << i;

    moves.clear();
    // The four frames reach 0.09 s after the turn, well inside the 0.5 s delay, so a second move
    // here would mean that the old run's rate was carried over.
    frames(4, {kLeft}, {kRight});
    ASSERT_EQ(moves.size(), 1u) << "a fresh press moves at once, the next waits the delay";
    moves.clear();
    frames(2, {}, {kLeft});
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(module->m_NavigationRepeatCount, 0) << "releasing resets the run";
}

TEST_F(StandaloneModuleTest, ActivationAnswersToButtonsAxesAndTheMouse)
{
    // The fixture forces the module active, which would answer true in every case below. It is
    // turned off so that the input alone decides.
    module->set_forceModuleActive(false);
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        float mouseX;
        bool wants;
    } cases[] = {
        {"nothing", {}, 0.0f, false},
        {"submit", {kReturn}, 0.0f, true},
        {"cancel", {kEscape}, 0.0f, true},
        {"an axis", {kUp}, 0.0f, true},
        {"mouse moved", {}, 3.0f, true},
        {"mouse button", {kMouseButtonKey}, 0.0f, true},
        {"another button", {kMouseButtonKey + 1}, 0.0f, false},
    };
    // The last two cases differ by one button: the left one wakes the module, the next one does
    // not.
    for (const Case& c : cases)
    {
        // Within one frame: the keys go down, the settings update, the
        // module samples the mouse and is asked.
        input->mousePositionX = 0.0f;
        // Two ticks at position 0 make both the current and the previous mouse sample 0. After the
        // "mouse moved" case a single tick would still compare 0 with the old 3 and report
        // movement in the case that follows.
        module->TickModule();
        module->TickModule();
        input->mousePositionX = c.mouseX;
        for (int key : c.keys)
            input->SetKeyState(key, true);
        // Buttons and axes are worked out from the key states here, so the update has to come
        // after the keys go down and before the module is asked.
        input->ProcessInput();
        module->TickModule();
        EXPECT_EQ(module->WantsActivation(), c.wants) << c.name;
        for (int key : c.keys)
            input->SetKeyState(key, false);
        // Ends the presses of this case, then updates once more with the keys up, so that no
        // button or axis value is left for the next case.
        input->InputEndFrame();
        input->ProcessInput();
    }
    EXPECT_FALSE(module->IsSupportedOnDevice()) << "no mouse is present here";
    // This setter writes the same flag that forceModuleActive reads, as the next check shows. With
    // it on, the module counts as supported without a mouse and wants activation without any
    // input.
    module->set_allowActivationOnMobileDevice(true);
    EXPECT_TRUE(module->get_forceModuleActive());
    EXPECT_TRUE(module->IsSupportedOnDevice());
    EXPECT_TRUE(module->WantsActivation());
    module->set_enabled(false);
    EXPECT_FALSE(module->WantsActivation()) << "a disabled module never wants it";
    EXPECT_EQ(module->get_inputMode(), 0);
    EXPECT_EQ(ambrel::StringToUTF8(module->get_horizontalAxis()), "Horizontal");
    // The repeat test depends on these two defaults: ten moves a second give its 0.1 s step, and
    // the delay gives its first wait of 0.5 s.
    EXPECT_EQ(module->get_navigationRepeatRate(), 10.0f);
    EXPECT_EQ(module->get_navigationRepeatDelay(), 0.5f);
}

// The handler sits on List while the pointer hits its child Item, so the scroll has to climb to
// the parent. Plain has no handler on itself or above, and the wheel is dropped there.
TEST_F(StandaloneModuleTest, TheWheelScrollsOnlyWhereAHandlerIsUpTheHierarchy)
{
    auto* raycaster = world.Add<EverywhereRaycaster>(world.NewGameObject("Raycaster"));
    VE::GameObject* list = world.NewGameObject("List");
    VE::GameObject* item = world.NewGameObject("Item", list);
    world.Add<ScrollOnlyProbe>(list);
    VE::GameObject* plain = world.NewGameObject("Plain");
    system->set_navigationEventsEnabled(false);
    probe->useUpdate = false;
    // With nothing selected, Field gets no update-selected call and cannot add lines to the
    // journal.
    system->SetSelection(nullptr);
    struct Case
    {
        VE::GameObject* over;
        Lines expected;
    } cases[] = {
        {item, {"List:scroll"}},
        {plain, {}},
    };
    for (const Case& c : cases)
    {
        raycaster->hit = c.over;
        // Lets the pointer enter the new object first. ScrollOnlyProbe also handles pointer enter,
        // and that line has to be journaled and cleared before the wheel is tested.
        Frame(0.02);
        Journal().clear();
        // The wheel is set by hand and ProcessMouse is called directly, so no input update comes
        // between the two that could replace the value. It is put back to 0 so that the next
        // case's frame does not scroll.
        input->scrollDeltaY = 1.0f;
        module->ProcessMouse();
        EXPECT_EQ(Journal(), c.expected) << NameOf(c.over);
        input->scrollDeltaY = 0.0f;
    }
}

TEST_F(StandaloneModuleTest, OnlyTheLeftButtonHoversAndTheRightDragsFromTheLeftOnesHit)
{
    auto* raycaster = world.Add<EverywhereRaycaster>(world.NewGameObject("Raycaster"));
    VE::GameObject* knob = world.NewGameObject("Knob");
    world.Add<NavProbe>(knob);
    raycaster->hit = knob;
    system->set_navigationEventsEnabled(false);
    system->SetSelection(nullptr);
    Journal().clear();
    // Just the right button is pressed, yet one enter is expected, not one for each button. The
    // potential drag carries button 1, so the right button has a record of its own that still
    // finds Knob.
    Frame(0.02, {kMouseButtonKey + 1});
    EXPECT_EQ(Journal(), (Lines{"Knob:enter", "Knob:potential drag 1"})) << "enter comes from the left record";
    Journal().clear();
    // The pointer moves far enough for the held press to become a drag. Knob is still hit there,
    // so no second enter appears.
    input->mousePositionX = 30.0f;
    Frame(0.02);
    EXPECT_EQ(Journal(), (Lines{"Knob:begin drag 1"}));
    // Releases the button, so the press and its drag end while Knob and the module are still
    // alive.
    Frame(0.02, {}, {kMouseButtonKey + 1});
}
} // namespace
