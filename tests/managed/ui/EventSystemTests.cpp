// The event system: selection changes and their guard, the choice of the
// input module in charge each frame, the one active system, raycasts
// through the registered raycasters, and the order of hits, which must be a
// strict weak ordering whatever the floats hold.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Camera.h"
#include "managed/ui/EventSystem.h"
#include "tests/managed/ui/UITestClasses.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{
using namespace uitest;
using Lines = std::vector<std::string>;

// Every test starts with one EventSystem on the object "Events" and an empty journal. The fake
// modules, raycasters and handlers add a line to the shared Journal() when they are called, and
// the tests compare the whole journal with the lines they expect, so a call too many or in the
// wrong order fails just as a missing one does.
class EventSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The active system is static and outlives a fixture. The system made below becomes active
        // only while no other holds the place, so one left behind would break the tests in
        // confusing ways. A fatal failure here keeps the test body from running.
        ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
        events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        // Cleared last, so that lines written while the system was being added don't count in the
        // test.
        Journal().clear();
    }
    // The hook is a global, so one set by a test would otherwise still run in the next test's
    // handlers. TearDown also runs when a test stops early at an ASSERT.
    void TearDown() override { gInsideHandler = nullptr; }

    // The module goes on the system's own object. The refresh then takes it into the system's
    // list, which follows component order, so modules added as 1 and 2 are also ticked as 1 and 2.
    FakeModule* AddModule(int32_t id, bool wants)
    {
        auto* m = world.Add<FakeModule>(events);
        m->id = id;
        m->wants = wants;
        system->RefreshInputModules();
        return m;
    }
    VE::Camera* NewCamera(const char* name, float depth)
    {
        auto* camera = world.NewGameObject(name)->AddComponent<VE::Camera>();
        // The depth is set on the engine's camera behind the managed one. The cached pointer is
        // taken as ::Object first and then cast down to ::Camera; neither cast is checked, so this
        // holds only for a component that really is a camera.
        static_cast<::Camera*>(static_cast<::Object*>(camera->m_CachedPtr))->SetDepth(depth);
        return camera;
    }

    // Declared before the two pointers below, which own nothing and point to objects made through
    // it.
    UIWorld world;
    VE::GameObject* events = nullptr;
    EventSystem* system = nullptr;
};

TEST_F(EventSystemTest, TheFirstEnabledSystemIsActiveAndStartsWithItsDefaults)
{
    EXPECT_EQ(EventSystem::get_activeSystem(), system);
    EXPECT_TRUE(system->get_navigationEventsEnabled());
    EXPECT_EQ(system->get_dragThresholdPixels(), 5);
    EXPECT_EQ(system->get_lastSelectedGameObject(), nullptr);
    UIEventData* shared = system->get_sharedEventData();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_Owner, system);
    EXPECT_EQ(system->get_sharedEventData(), shared) << "made once, then kept";

    // A second system stays passive, also after the first is disabled.
    VE::GameObject* otherObject = world.NewGameObject("Other");
    auto* other = world.Add<EventSystem>(otherObject);
    auto* module = world.Add<FakeModule>(otherObject);
    module->id = 9;
    module->wants = true;
    EXPECT_EQ(EventSystem::get_activeSystem(), system);
    // Its module wants activation, so an Update that didn't check for the active system would
    // leave lines of module 9 in the journal.
    other->Update();
    EXPECT_EQ(Journal(), Lines{}) << "a passive system does nothing";
    auto* mine = AddModule(1, true);
    system->Update();
    EXPECT_EQ(system->get_activeInputModule(), mine);
    Journal().clear();
    // Disabling the active system deactivates its module and gives up the active place, both at
    // once and without another Update.
    system->set_enabled(false);
    EXPECT_EQ(Journal(), Lines{"module1:deactivated"});
    EXPECT_EQ(system->get_activeInputModule(), nullptr);
    EXPECT_EQ(EventSystem::get_activeSystem(), nullptr);
    other->Update();
    EXPECT_EQ(EventSystem::get_activeSystem(), nullptr) << "the other does not take over by itself";
    // The journal wasn't cleared since the disable, so the same single line shows that the passive
    // Update added nothing.
    EXPECT_EQ(Journal(), Lines{"module1:deactivated"});
    // The active place is taken on enabling, not in Update. The other system was enabled while the
    // first was active, so it has to go off and on again to get it.
    other->set_enabled(false);
    other->set_enabled(true);
    EXPECT_EQ(EventSystem::get_activeSystem(), other) << "enabled again while none is active";
    // Leaves no active system behind, which the next SetUp asserts.
    other->set_enabled(false);
}

TEST_F(EventSystemTest, SelectionChangesSendDeselectThenSelect)
{
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B");
    world.Add<Handler>(a);
    world.Add<Handler>(b);
    // The steps run in sequence, and each starts from the selection that the step before it left.
    // Reordering them changes the expected lines: B gets "A:deselect" first only because A is
    // still selected.
    struct Step
    {
        VE::GameObject* target;
        Lines sent;
    } steps[] = {
        {a, {"A:select"}},               // from null: only select
        {a, {}},                         // the same object: nothing
        {b, {"A:deselect", "B:select"}}, //
        {nullptr, {"B:deselect"}},       // to null: only deselect
        {nullptr, {}},
    };
    for (const Step& s : steps)
    {
        Journal().clear();
        system->SetSelection(s.target);
        EXPECT_EQ(Journal(), s.sent) << "to " << NameOf(s.target);
        EXPECT_EQ(system->get_currentSelection(), s.target);
        EXPECT_FALSE(system->get_isChangingSelection());
    }
}

// The hook gets just the handler and the operation's name, so the system and the object to select
// reach it through these two globals.
EventSystem* gSystem = nullptr;
VE::GameObject* gElsewhere = nullptr;
void SelectElsewhere(Handler*, const char* operation)
{
    // The handler also reports other operations, so the name is checked. It is compared as a
    // std::string because comparing two char pointers would compare addresses, not text.
    if (std::string(operation) == "select" && gSystem != nullptr)
    {
        EXPECT_TRUE(gSystem->get_isChangingSelection());
        gSystem->SetSelection(gElsewhere);
    }
}

TEST_F(EventSystemTest, ASelectionChangeFromInsideASelectHandlerIsRefused)
{
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* c = world.NewGameObject("C");
    world.Add<Handler>(a);
    // C has a handler too, so that a nested change that went through would show up as "C:select"
    // in the journal.
    world.Add<Handler>(c);
    gSystem = system;
    gElsewhere = c;
    gInsideHandler = &SelectElsewhere;
    LogRecorder log;
    // SetSelection(a) calls A's select handler, which runs the hook while the guard is up. The
    // hook's SetSelection(c) is refused with one logged error, and the outer call then finishes
    // with A selected and the guard down.
    system->SetSelection(a);
    gSystem = nullptr;
    EXPECT_EQ(system->get_currentSelection(), a) << "the outer request wins";
    EXPECT_EQ(Journal(), Lines{"A:select"});
    EXPECT_EQ(log.Count("Refused to select C"), 1u);
    EXPECT_FALSE(system->get_isChangingSelection());
}

TEST_F(EventSystemTest, TheFirstModuleThatWantsActivationIsInChargeAndProcessesFromTheNextFrame)
{
    FakeModule* first = AddModule(1, true);
    FakeModule* second = AddModule(2, true);
    // The frames build on each other. In frame 0 no module is in charge, so module 1 is only
    // activated; it processes in frame 1. In frame 3 neither module wants activation and module 2,
    // being in charge, stays. In frame 4 module 1 wants it again and takes over, since it comes
    // first in the list.
    struct Frame
    {
        std::function<void()> before;
        Lines seen;
    } frames[] = {
        {[] {}, {"module1:tick", "module2:tick", "module1:activated"}},
        {[] {}, {"module1:tick", "module2:tick", "module1:process"}},
        {[&] { first->wants = false; }, {"module1:tick", "module2:tick", "module1:deactivated", "module2:activated"}},
        {[&] { second->wants = false; }, {"module1:tick", "module2:tick", "module2:process"}},
        {[&] { first->wants = true; }, {"module1:tick", "module2:tick", "module2:deactivated", "module1:activated"}},
    };
    int n = 0;
    for (const Frame& f : frames)
    {
        f.before();
        Journal().clear();
        system->Update();
        EXPECT_EQ(Journal(), f.seen) << "frame " << n++;
    }
    EXPECT_EQ(system->get_activeInputModule(), first);
    EXPECT_FALSE(system->IsPointerOverObject()) << "the module's answer";
}

TEST_F(EventSystemTest, WithoutAModuleThatWantsActivationTheFirstSupportedOneIsTaken)
{
    // The unsupported module comes first, so taking simply the first of the list would give module
    // 1. It is still ticked, but the choice falls on module 2, although that one doesn't ask for
    // activation.
    FakeModule* unsupported = AddModule(1, false);
    unsupported->unsupported = true;
    AddModule(2, false);
    EXPECT_FALSE(system->IsPointerOverObject(-1)) << "no active module";
    system->Update();
    EXPECT_EQ(Journal(), (Lines{"module1:tick", "module2:tick", "module2:activated"}));
    Journal().clear();
    system->Update();
    EXPECT_EQ(Journal(), (Lines{"module1:tick", "module2:tick", "module2:process"}));

    // Nothing supported at all: nothing runs but the ticks.
    EventSystem::set_activeSystem(nullptr);
    VE::GameObject* bare = world.NewGameObject("Bare");
    auto* lonely = world.Add<EventSystem>(bare);
    auto* none = world.Add<FakeModule>(bare);
    none->id = 3;
    none->unsupported = true;
    // Wanting activation doesn't help a module that is unsupported: it is neither activated nor
    // processed.
    none->wants = true;
    lonely->RefreshInputModules();
    // Made active explicitly, since a passive system's Update would not even tick and the expected
    // lines would be missing.
    EventSystem::set_activeSystem(lonely);
    Journal().clear();
    // Two updates, because a module that was wrongly activated in the first would process only in
    // the second.
    lonely->Update();
    lonely->Update();
    EXPECT_EQ(Journal(), (Lines{"module3:tick", "module3:tick"}));
    EXPECT_EQ(lonely->get_activeInputModule(), nullptr);
    EventSystem::set_activeSystem(system);
}

TEST_F(EventSystemTest, RefreshKeepsOnlyLiveOperationalModulesInComponentOrder)
{
    FakeModule* a = AddModule(1, false);
    FakeModule* b = AddModule(2, false);
    FakeModule* c = AddModule(3, false);
    b->set_enabled(false); // refreshes by itself
    ASSERT_EQ(system->m_InputModules->size, 2);
    EXPECT_EQ(ambrel::ListGet(system->m_InputModules, 0), a);
    EXPECT_EQ(ambrel::ListGet(system->m_InputModules, 1), c);
    // Destroyed at once, so the refresh on the next line already meets a dead component and has to
    // drop it. The list goes from modules 1 and 3 to module 3 alone.
    VE::EngineObject::DestroyImmediate(a);
    system->RefreshInputModules();
    ASSERT_EQ(system->m_InputModules->size, 1);
    EXPECT_EQ(ambrel::ListGet(system->m_InputModules, 0), c);
}

// Fields that have no parameter are zero through the value initialization. The defaults let a test
// name just the keys it varies; note that the index comes before the sorting order and the depth.
RaycastHitInfo Hit(FakeRaycaster* raycaster, VE::GameObject* object, float distance, float index = 0.0f,
                   int32_t order = 0, int32_t depth = 0)
{
    RaycastHitInfo h{};
    h.m_Raycaster = raycaster;
    h.m_HitObject = object;
    h.m_HitDistance = distance;
    h.m_HitIndex = index;
    h.m_SortingOrder = order;
    h.m_HitDepth = depth;
    return h;
}

TEST_F(EventSystemTest, RaycastAllAsksOperationalRaycastersInOrderAndSortsTheHits)
{
    VE::GameObject* near = world.NewGameObject("Near");
    VE::GameObject* far = world.NewGameObject("Far");
    VE::GameObject* front = world.NewGameObject("Front");
    auto* world3d = world.Add<FakeRaycaster>(world.NewGameObject("World"));
    world3d->camera = NewCamera("Back camera", 0.0f);
    auto* overlay = world.Add<FakeRaycaster>(world.NewGameObject("Overlay"));
    overlay->camera = NewCamera("Front camera", 1.0f);
    auto* off = world.Add<FakeRaycaster>(world.NewGameObject("Off"));
    off->set_enabled(false);
    world3d->toAppend = HitList::New();
    // Far has the smaller index but the greater distance, and it is appended first. Near can only
    // come before it if the distance (1 against 9) is compared ahead of the index and the hits are
    // really sorted.
    HitList::Add(world3d->toAppend, Hit(world3d, far, 9.0f, 0.0f));
    HitList::Add(world3d->toAppend, Hit(world3d, near, 1.0f, 1.0f));
    overlay->toAppend = HitList::New();
    HitList::Add(overlay->toAppend, Hit(overlay, front, 50.0f));

    auto* record = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
    record->Ctor(system);
    ambrel::List* hits = HitList::New();
    // A leftover from an earlier cast. Without the clearing the list would end with 4 hits instead
    // of 3.
    HitList::Add(hits, Hit(world3d, far, 0.0f)); // cleared first
    Journal().clear();
    system->RaycastAll(record, hits);
    EXPECT_EQ(Journal(), (Lines{"World:cast", "Overlay:cast"})) << "registration order, the disabled one skipped";
    ASSERT_EQ(hits->size, 3);
    EXPECT_EQ(NameOf(HitList::At(hits, 0).m_HitObject), "Front") << "the deeper camera first, whatever the distance";
    EXPECT_EQ(NameOf(HitList::At(hits, 1).m_HitObject), "Near");
    EXPECT_EQ(NameOf(HitList::At(hits, 2).m_HitObject), "Far");
}

TEST_F(EventSystemTest, HitsOrderByCameraPrioritiesLayerOrderDepthDistanceAndIndex)
{
    VE::GameObject* go = world.NewGameObject("Target");
    auto makeRaycaster = [&](VE::Camera* camera, int32_t sortOrder, int32_t renderOrder)
    {
        auto* r = world.Add<FakeRaycaster>(world.NewGameObject("Raycaster"));
        r->camera = camera;
        r->sortOrder = sortOrder;
        r->renderOrder = renderOrder;
        return r;
    };
    VE::Camera* deep = NewCamera("Deep", 2.0f);
    VE::Camera* shallow = NewCamera("Shallow", 1.0f);
    // Shared by both hits of a case, so that camera and priorities tie and the comparison gets as
    // far as the hit's own fields.
    FakeRaycaster* r = makeRaycaster(shallow, 0, 0);
    // In each case the first hit wins by the named key and loses by later ones. For the sort order
    // priority it is 3 against 2, while the render order (0 against 9) and the distance (9 against
    // 1) favour the second hit. Swapping two keys in the comparison therefore turns a case around.
    struct Case
    {
        const char* what;
        RaycastHitInfo first, second;
    } cases[] = {
        {"greater camera depth", Hit(makeRaycaster(deep, 0, 0), go, 9), Hit(makeRaycaster(shallow, 5, 5), go, 1)},
        {"greater sort order priority", Hit(makeRaycaster(shallow, 3, 0), go, 9),
         Hit(makeRaycaster(shallow, 2, 9), go, 1)},
        {"greater render order priority", Hit(makeRaycaster(shallow, 3, 4), go, 9),
         Hit(makeRaycaster(shallow, 3, 1), go, 1)},
        {"greater sorting order", Hit(r, go, 9, 9, 2), Hit(r, go, 1, 0, 1)},
        {"greater depth", Hit(r, go, 9, 9, 0, 3), Hit(r, go, 1, 0, 0, 2)},
        {"smaller distance", Hit(r, go, 1, 9), Hit(r, go, 2, 0)},
        {"smaller index", Hit(r, go, 1, 0), Hit(r, go, 1, 1)},
        {"no camera (an overlay) before a camera", Hit(makeRaycaster(nullptr, 0, 0), go, 9),
         Hit(makeRaycaster(deep, 0, 0), go, 1)},
    };
    for (const Case& c : cases)
    {
        // Checked both ways, since a comparison that gave a negative result for any pair would
        // pass the first check alone.
        EXPECT_LT(EventSystem::CompareRaycastHits(c.first, c.second), 0) << c.what;
        EXPECT_GT(EventSystem::CompareRaycastHits(c.second, c.first), 0) << c.what;
    }
    EXPECT_EQ(EventSystem::CompareRaycastHits(Hit(r, go, 1, 1), Hit(r, go, 1, 1)), 0);
}

// Only the sign of a comparison has a meaning, not its size. Cut down to -1, 0 and 1, two results
// can be tested for being opposite with a plain negation: -7 and 3 become -1 and 1.
int Sign(int32_t v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

TEST_F(EventSystemTest, TheHitOrderIsAStrictWeakOrderingWithNaNInfinitiesAndMixedCameras)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    VE::GameObject* go = world.NewGameObject("Target");
    auto makeRaycaster = [&](VE::Camera* camera, int32_t sortOrder)
    {
        auto* r = world.Add<FakeRaycaster>(world.NewGameObject("Raycaster"));
        r->camera = camera;
        r->sortOrder = sortOrder;
        return r;
    };
    // Cameras at depth 1, 0 and NaN, and raycasters without a camera whose
    // priorities differ from the others'.
    FakeRaycaster* raycasters[] = {
        makeRaycaster(NewCamera("One", 1.0f), 0),
        makeRaycaster(NewCamera("Zero", 0.0f), 0),
        makeRaycaster(NewCamera("NaN", nan), 0),
        makeRaycaster(nullptr, 0),
        makeRaycaster(nullptr, 5),
        makeRaycaster(NewCamera("One again", 1.0f), 3),
    };
    // Six raycasters times five distances make 30 hits. The hits at distance 2 also get a NaN
    // index, so both float keys are tried with values that don't compare.
    const float distances[] = {nan, -inf, inf, 0.0f, 2.0f};
    std::vector<RaycastHitInfo> hits;
    for (FakeRaycaster* r : raycasters)
        for (float d : distances)
            hits.push_back(Hit(r, go, d, d == 2.0f ? nan : 0.0f));
    const size_t n = hits.size();
    // Row i, column j holds the result for hits i and j. With 30 hits that is 900 comparisons,
    // which the 27000 triples below then only look up.
    std::vector<int> cmp(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            cmp[i * n + j] = Sign(EventSystem::CompareRaycastHits(hits[i], hits[j]));
    size_t failures = 0;
    // The limit is tested once per i, so a row that has begun is finished and may report more than
    // five failures.
    for (size_t i = 0; i < n && failures < 5; ++i)
    {
        if (cmp[i * n + i] != 0)
            ADD_FAILURE() << "hit " << i << " comes before itself", ++failures;
        for (size_t j = 0; j < n; ++j)
        {
            // Swapping the two hits must turn the sign around, and a tie must stay a tie.
            if (cmp[i * n + j] != -cmp[j * n + i])
                ADD_FAILURE() << "hits " << i << " and " << j << " compare the same way both ways", ++failures;
            for (size_t k = 0; k < n; ++k)
            {
                const int ij = cmp[i * n + j], jk = cmp[j * n + k], ik = cmp[i * n + k];
                // Before is transitive, and so is "neither before the other".
                if (ij < 0 && jk < 0 && ik >= 0)
                    ADD_FAILURE() << i << " < " << j << " < " << k << " but not " << i << " < " << k, ++failures;
                // This is where NaN usually breaks an order. If it tied with every number, 0 ~ NaN
                // and NaN ~ 2 would hold while 0 < 2, and the tie would not carry over.
                if (ij == 0 && jk == 0 && ik != 0)
                    ADD_FAILURE() << i << " ~ " << j << " ~ " << k << " but not " << i << " ~ " << k, ++failures;
            }
        }
    }
    // A sort over them is then defined, and RaycastAll sorts so.
    ambrel::List* list = HitList::New();
    for (const RaycastHitInfo& h : hits)
        HitList::Add(list, h);
    // One raycaster hands over the hits of all six, so a single cast brings every combination into
    // the sort.
    raycasters[0]->toAppend = list;
    ambrel::List* out = HitList::New();
    auto* record = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
    record->Ctor(system);
    system->RaycastAll(record, out);
    ASSERT_EQ(out->size, static_cast<int32_t>(n));
    // Comparing neighbours is enough, because the checks above cover transitivity for every triple
    // of these hits.
    for (int32_t i = 1; i < out->size; ++i)
        EXPECT_LE(EventSystem::CompareRaycastHits(HitList::At(out, i - 1), HitList::At(out, i)), 0) << i;
}
} // namespace
