// The event records: construction values, the press target's history, the
// hit record's validity, cleared and default states and texts, the cameras
// read through the raycaster, the plain record's links to its event system,
// and the navigation record.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/Selectable.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;

// Allocates the object first and then runs Ctor as a separate step; until Ctor returns the record
// is not ready to read. A null owner is accepted here, and the orphan record further down depends
// on that.
template <typename T> T* NewRecord(EventSystem* owner)
{
    auto* r = static_cast<T*>(ambrel::NewObject(VE::ManagedClassOf<T>()));
    r->Ctor(owner);
    return r;
}

// Keeps a null string apart from an empty one. The invalid hit must give a real empty string, and
// a null result would show up as "<null>" and fail that check.
std::string Text(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : "<null>";
}

TEST(EventData, NewRecordsStartWithTheirDocumentedValues)
{
    UIWorld world;
    auto* system = world.Add<EventSystem>(world.NewGameObject("Events"));
    auto* p = NewRecord<PointerEventRecord>(system);
    EXPECT_EQ(p->m_Owner, system);
    EXPECT_FALSE(p->get_used());
    EXPECT_EQ(p->get_pointerKey(), -1) << "the mouse's left button";
    EXPECT_TRUE(p->get_applyDragThreshold());
    EXPECT_EQ(p->get_pointerButton(), PointerButton::Left);
    ASSERT_NE(p->get_hoverChain(), nullptr);
    EXPECT_EQ(p->get_hoverChain()->size, 0);
    EXPECT_EQ(p->get_pressTarget(), nullptr);
    EXPECT_FALSE(p->get_isDragging());
    EXPECT_FALSE(p->get_clickEligible());
    // The y of the normal tells the two empty states apart: 0 in a hit that was only
    // default-initialised, 1 after Clear, as the hit test below checks.
    EXPECT_EQ(p->get_pointerCurrentRaycast().m_WorldNormal.y, 0.0f) << "a default hit, not a cleared one";
    EXPECT_FALSE(p->IsMoving());
    EXPECT_FALSE(p->IsScrolling());
    // Each vector has one zero component, and the move is negative. A check that looked only at x,
    // or only for positive values, would miss the move of (0, -0.5), and one that looked only at y
    // would miss the scroll of (1, 0).
    p->set_moveDelta(VE::Vector2{0.0f, -0.5f});
    p->set_scrollAmount(VE::Vector2{1.0f, 0.0f});
    EXPECT_TRUE(p->IsMoving());
    EXPECT_TRUE(p->IsScrolling());
    p->Use();
    EXPECT_TRUE(p->get_used());
    p->Reset();
    EXPECT_FALSE(p->get_used());

    auto* n = NewRecord<NavigationEventData>(system);
    EXPECT_EQ(n->get_direction(), NavigationDirection::None);
    EXPECT_EQ(n->get_moveAmount().x, 0.0f);
    // Pins the number itself, so reordering the enumerators fails here even though code using the
    // names would still compile.
    EXPECT_EQ(int32_t(NavigationDirection::Down), 3);
}

TEST(EventData, ThePressTargetKeepsThePreviousOneOnlyWhenItChanges)
{
    UIWorld world;
    auto* p = NewRecord<PointerEventRecord>(world.Add<EventSystem>(world.NewGameObject("Events")));
    VE::GameObject* a = world.NewGameObject("A");
    VE::GameObject* b = world.NewGameObject("B");
    // The rows are one sequence on one record, so each starts from the state the row before left
    // and their order matters. In row two A is set again: a setter that always copied the current
    // target would give previous "A" instead of "null". In the last row the same mistake would
    // replace "B" with "null".
    struct Step
    {
        VE::GameObject* set;
        const char* press;
        const char* previous;
    } steps[] = {
        {a, "A", "null"},       // from null
        {a, "A", "null"},       // the same object: nothing moves
        {b, "B", "A"},          // another object
        {nullptr, "null", "B"}, // null from an object
        {nullptr, "null", "B"},
    };
    for (const Step& s : steps)
    {
        p->set_pressTarget(s.set);
        EXPECT_EQ(NameOf(p->get_pressTarget()), s.press);
        EXPECT_EQ(NameOf(p->get_previousPressTarget()), s.previous) << "press target " << s.press;
    }
}

TEST(EventData, AHitIsValidWhileItsRaycasterAndObjectExist)
{
    UIWorld world;
    VE::GameObject* go = world.NewGameObject("Button");
    VE::GameObject* caster = world.NewGameObject("Caster");
    auto* raycaster = world.Add<FakeRaycaster>(caster);
    // The hit is filled one piece at a time to show that neither empty fields nor an object alone
    // make it valid; it becomes valid once the raycaster is set as well.
    RaycastHitInfo hit{};
    EXPECT_FALSE(hit.get_isValid());
    EXPECT_EQ(Text(hit.ToString()), "") << "the text of an invalid hit is empty";
    hit.set_hitObject(go);
    EXPECT_FALSE(hit.get_isValid()) << "no raycaster";
    hit.m_Raycaster = raycaster;
    // Values other than the defaults, so that finding 2.5 and 7 in the text proves they were read
    // from this hit.
    hit.m_HitDistance = 2.5f;
    hit.m_SortingOrder = 7;
    EXPECT_TRUE(hit.get_isValid());
    const std::string text = Text(hit.ToString());
    EXPECT_NE(text.find("Hit object: Button"), std::string::npos) << text;
    EXPECT_NE(text.find("Raycaster: Caster"), std::string::npos) << text;
    EXPECT_NE(text.find("Distance: 2.5"), std::string::npos) << text;
    EXPECT_NE(text.find("Sorting order: 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Sort order priority: 0"), std::string::npos) << "the raycaster's own priority\n" << text;

    hit.Clear();
    EXPECT_EQ(hit.get_hitObject(), nullptr);
    EXPECT_EQ(hit.m_Raycaster, nullptr);
    EXPECT_EQ(hit.m_SortingOrder, 0);
    EXPECT_EQ(hit.m_WorldNormal.y, 1.0f) << "a cleared hit has the up normal";

    // Clear dropped both references, so they are put back first. Otherwise the last check would be
    // false because of empty fields and would say nothing about destruction.
    hit.m_HitObject = go;
    hit.m_Raycaster = raycaster;
    // Only the component is destroyed. The hit still stores a non-null pointer to it and its
    // object is still alive, so validity has to ask whether the raycaster exists, not just compare
    // the pointer with null.
    VE::EngineObject::DestroyImmediate(raycaster);
    EXPECT_FALSE(hit.get_isValid()) << "a destroyed raycaster";
}

TEST(EventData, CamerasComeFromTheRaycastersOfTheRaycasts)
{
    UIWorld world;
    auto* p = NewRecord<PointerEventRecord>(world.Add<EventSystem>(world.NewGameObject("Events")));
    EXPECT_EQ(p->get_pressCamera(), nullptr) << "a press raycast never set";
    EXPECT_EQ(p->get_enterCamera(), nullptr);
    VE::GameObject* eye = world.NewGameObject("Eye");
    auto* camera = eye->AddComponent<VE::Camera>();
    ASSERT_NE(camera, nullptr);
    auto* raycaster = world.Add<FakeRaycaster>(eye);
    // The getters take the camera from the raycaster in the stored hit, so the fake has to be
    // given one to hand out.
    raycaster->camera = camera;
    RaycastHitInfo hit{};
    hit.m_Raycaster = raycaster;
    p->set_pointerCurrentRaycast(hit);
    EXPECT_EQ(p->get_enterCamera(), camera);
    // The current hit and the press hit are stored separately; setting one must not give the other
    // a camera.
    EXPECT_EQ(p->get_pressCamera(), nullptr);
    p->m_PointerPressRaycast = hit;
    EXPECT_EQ(p->get_pressCamera(), camera);
    // The camera component itself survives. The null below therefore comes from the check on the
    // raycaster, although the record still holds the hit that refers to it.
    VE::EngineObject::DestroyImmediate(raycaster);
    EXPECT_EQ(p->get_enterCamera(), nullptr) << "the raycaster is gone";
}

TEST(EventData, APlainRecordReachesItsEventSystem)
{
    UIWorld world;
    VE::GameObject* events = world.NewGameObject("Events");
    auto* system = world.Add<EventSystem>(events);
    auto* module = world.Add<FakeModule>(events);
    module->wants = true;
    VE::GameObject* a = world.NewGameObject("A");
    world.Add<Handler>(a);
    auto* record = NewRecord<UIEventData>(system);
    // Adding a module does not make it current. The system picks it during Update, so the record,
    // which asks its system, reports null until then.
    EXPECT_EQ(record->get_currentInputModule(), nullptr);
    EventSystem::set_activeSystem(system);
    system->Update();
    EXPECT_EQ(record->get_currentInputModule(), module);
    // The journal must be empty here, because the check below compares it whole and expects
    // exactly one line.
    Journal().clear();
    // The record keeps no selection of its own that could differ: the value goes to the system,
    // which also sends the select event to A.
    record->set_selectedObject(a);
    EXPECT_EQ(record->get_selectedObject(), a);
    EXPECT_EQ(system->get_currentSelection(), a);
    EXPECT_EQ(Journal(), std::vector<std::string>{"A:select"});
    // Construction without a system succeeds; the failure comes only when a property has to go
    // through the missing owner.
    auto* orphan = NewRecord<UIEventData>(nullptr);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { orphan->get_selectedObject(); }), "NullReferenceException");
    // The active system is static and outlives this test's world, so it is reset to keep later
    // tests from seeing this one.
    EventSystem::set_activeSystem(nullptr);
}

TEST(NavigationRecordTest, TheDefaultNavigatesBothAxesAndExplicitUsesOnlyItsTargets)
{
    UIWorld world;
    NavigationRecord d = NavigationRecord::get_defaultNavigation();
    EXPECT_EQ(d.get_mode(), NavigationMode::Automatic);
    EXPECT_TRUE(d.AllowsHorizontal());
    EXPECT_TRUE(d.AllowsVertical());
    EXPECT_EQ(d.get_selectOnUp(), nullptr);
    EXPECT_EQ(d.get_selectOnDown(), nullptr);
    EXPECT_EQ(d.get_selectOnLeft(), nullptr);
    EXPECT_EQ(d.get_selectOnRight(), nullptr);
    // One row per mode. Automatic is the only mode that allows both axes, while Explicit allows
    // neither and is the only one that reports explicit targets.
    struct Case
    {
        NavigationMode mode;
        bool horizontal, vertical, explicitTargets;
    } cases[] = {
        {NavigationMode::None, false, false, false},    {NavigationMode::Horizontal, true, false, false},
        {NavigationMode::Vertical, false, true, false}, {NavigationMode::Automatic, true, true, false},
        {NavigationMode::Explicit, false, false, true},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each row, so no mode carries over to the next and d keeps its defaults
        // for the checks after the loop.
        NavigationRecord r = d;
        r.set_mode(c.mode);
        EXPECT_EQ(r.AllowsHorizontal(), c.horizontal) << int(c.mode);
        EXPECT_EQ(r.AllowsVertical(), c.vertical) << int(c.mode);
        EXPECT_EQ(r.IsExplicit(), c.explicitTargets) << int(c.mode);
    }
    // Setters store and nothing else; the record is a value.
    auto* up = world.Add<Selectable>(world.NewGameObject("Up"));
    // Storing an up target in the copy must neither switch its mode to Explicit nor show through
    // in d.
    NavigationRecord r = d;
    r.set_selectOnUp(up);
    EXPECT_EQ(r.get_selectOnUp(), up);
    EXPECT_EQ(r.get_mode(), NavigationMode::Automatic);
    EXPECT_EQ(d.get_selectOnUp(), nullptr);
}
} // namespace
