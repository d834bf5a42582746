// The property setters: a value, colour or reference is stored and reported
// only when it differs; floats treat NaN as equal to NaN (colours do not),
// vectors compare exactly per component, records field by field with
// engine-object equality, and a destroyed engine object equals null. The
// layout groups' setters mark the layout only on a change.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/GridLayoutGroup.h"
#include "managed/ui/PropertySetter.h"
#include "managed/ui/Selectable.h"
#include "tests/managed/ui/LayoutTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;
using VE::Vector2;

// NaN is unequal to itself under the language's own comparison, so the tests below check the
// reported change and do not compare a stored NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes the stored value by copy, so the rows cannot affect each other and what is written is
// dropped. The arguments run stored first, new value second, while the row texts name the new
// value first: "NaN over 1" is Changes(1.0f, kNaN).
template <typename T> bool Changes(T stored, T value)
{
    return PropertySetter::SetValue(stored, value);
}

TEST(PropertySetter, ValuesChangeOnlyWhenTheyDiffer)
{
    struct Case
    {
        const char* what;
        bool changes;
        // Filled while the table is being built, so every setter call has been made before the
        // loop compares the first row.
        bool got;
    } cases[] = {
        {"1 over 1", false, Changes(1.0f, 1.0f)},
        {"NaN over NaN", false, Changes(kNaN, kNaN)},
        {"NaN over 1", true, Changes(1.0f, kNaN)},
        {"1 over NaN", true, Changes(kNaN, 1.0f)},
        {"-0 over 0", false, Changes(0.0f, -0.0f)},
        {"true over true", false, Changes(true, true)},
        {"false over true", true, Changes(true, false)},
        {"3 over 3", false, Changes(int32_t(3), int32_t(3))},
        {"'*' over '*'", false, Changes(char16_t('*'), char16_t('*'))},
        {"an enumeration", true, Changes(SelectableTransition::TintColour, SelectableTransition::None)},
        {"the same vector", false, Changes(Vector2{1, 2}, Vector2{1, 2})},
        // The approximate vector == would call these equal.
        {"a vector a hair away", true, Changes(Vector2{1, 2}, Vector2{1, 2.000001f})},
        {"a vector with NaN over the same", false, Changes(Vector2{kNaN, 2}, Vector2{kNaN, 2})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.changes) << c.what;

    // Changes drops its copy, so the store itself needs a variable that can be read afterwards.
    float stored = 1.0f;
    EXPECT_TRUE(PropertySetter::SetValue(stored, 2.5f));
    EXPECT_EQ(stored, 2.5f) << "a change is stored";
}

TEST(PropertySetter, ColoursCompareEachChannelExactlySoNaNAlwaysChanges)
{
    VE::Color stored{1, 0.5f, 0.25f, 1};
    EXPECT_FALSE(PropertySetter::SetColor(stored, VE::Color{1, 0.5f, 0.25f, 1}));
    EXPECT_TRUE(PropertySetter::SetColor(stored, VE::Color{1, 0.5f, 0.25f, 0.999f})) << "alpha counts";
    // The new alpha is now stored, which proves that a difference in alpha alone writes the colour
    // and is not just reported.
    EXPECT_EQ(stored.a, 0.999f);
    // This leaves NaN in the stored red channel. The next line sets the very same colour and must
    // still report a change, where a float or a vector with NaN would not.
    EXPECT_TRUE(PropertySetter::SetColor(stored, VE::Color{kNaN, 0, 0, 1}));
    EXPECT_TRUE(PropertySetter::SetColor(stored, VE::Color{kNaN, 0, 0, 1})) << "NaN over NaN";
}

class PropertySetterWorld : public ::testing::Test
{
protected:
    VE::GameObject* NewObject(const char* name) { return world.NewGameObject(name); }
    uitest::UIWorld world;
};

TEST_F(PropertySetterWorld, ReferencesCompareByTheStoredObjectsEquality)
{
    VE::GameObject* a = NewObject("A");
    VE::GameObject* b = NewObject("B");
    VE::GameObject* dead = NewObject("Dead");
    // The pointer stays non-null after this. By engine-object equality it equals null, and the
    // steps below rely on that difference.
    VE::EngineObject::DestroyImmediate(dead);
    VE::GameObject* stored = nullptr;
    // The steps run in order on one stored reference, each starting from what the one before left,
    // so moving a row changes the meaning of the next. A destroyed object replaces a plain null
    // because nothing is stored yet whose equality could be asked; null does not replace the
    // destroyed object, because that object calls itself equal to null.
    struct Step
    {
        const char* what;
        VE::GameObject* value;
        bool changes;
        VE::GameObject* after;
    } steps[] = {
        {"null over null", nullptr, false, nullptr},
        {"an object over null", a, true, a},
        {"the same object", a, false, a},
        {"another object", b, true, b},
        {"null over an object", nullptr, true, nullptr},
        {"a destroyed object over null", dead, true, dead},
        {"null over a destroyed object: it equals null and stays", nullptr, false, dead},
        {"a live object over a destroyed one", a, true, a},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(PropertySetter::SetReference(stored, s.value), s.changes) << s.what;
        EXPECT_EQ(stored, s.after) << s.what;
    }

    // A plain managed object is equal only to itself.
    auto* names = VE::New<AnimationTriggerNames>();
    // A second object made the same way: the setter must go by identity here, so it counts as a
    // change.
    auto* copy = VE::New<AnimationTriggerNames>();
    AnimationTriggerNames* held = names;
    EXPECT_FALSE(PropertySetter::SetReference(held, names));
    EXPECT_TRUE(PropertySetter::SetReference(held, copy));
    EXPECT_EQ(held, copy);
}

TEST_F(PropertySetterWorld, ReferenceFieldsTestForNullPlainlyAsRawOnesDo)
{
    // A field held as Ref<T> keeps the plain-pointer rule: its own truth
    // test would take a destroyed object for none and store it again.
    VE::GameObject* a = NewObject("A");
    VE::GameObject* dead = NewObject("Dead");
    VE::EngineObject::DestroyImmediate(dead);
    VE::Ref<VE::GameObject> stored;
    // The third row is the one that separates the two rules. With a destroyed object both stored
    // and given, the plain test finds a stored pointer, compares it with itself and reports no
    // change.
    struct Step
    {
        const char* what;
        VE::GameObject* value;
        bool changes;
        VE::GameObject* after;
    } steps[] = {
        {"null over null", nullptr, false, nullptr},
        {"a destroyed object over null", dead, true, dead},
        {"the same destroyed object again", dead, false, dead},
        {"null over a destroyed object: it equals null and stays", nullptr, false, dead},
        {"a live object over a destroyed one", a, true, a},
        {"the same live object", a, false, a},
        {"null over an object", nullptr, true, nullptr},
    };
    for (const Step& s : steps)
    {
        EXPECT_EQ(PropertySetter::SetReference(stored, s.value), s.changes) << s.what;
        // Get() yields the pointer itself, so a destroyed object that is still held can be told
        // from null.
        EXPECT_EQ(stored.Get(), s.after) << s.what;
    }
}

TEST_F(PropertySetterWorld, RecordsCompareFieldByFieldWithEngineObjectEquality)
{
    auto* target = world.Add<Selectable>(NewObject("Target"));
    auto* dead = world.Add<Selectable>(NewObject("Dead"));
    // Destroys the game object and its Selectable with it, while the dead pointer stays non-null
    // for use as a navigation target.
    VE::EngineObject::DestroyImmediate(dead->get_gameObject());

    NavigationRecord stored = NavigationRecord::get_defaultNavigation();
    NavigationRecord value = stored;
    EXPECT_FALSE(PropertySetter::SetValue(stored, value));
    value.set_selectOnLeft(target);
    // A reported change also copies the whole record, so stored and value are equal again and the
    // next difference stands alone.
    EXPECT_TRUE(PropertySetter::SetValue(stored, value));
    value.set_selectOnLeft(dead);
    // The records now differ in one field: null in stored, the destroyed Selectable in value.
    stored.set_selectOnLeft(nullptr);
    EXPECT_FALSE(PropertySetter::SetValue(stored, value)) << "a destroyed target equals none";
    // The left targets still differ as pointers but count as equal, so the change reported next
    // comes from the mode.
    value.set_mode(NavigationMode::Explicit);
    EXPECT_TRUE(PropertySetter::SetValue(stored, value));

    ColorTintBlock tints = ColorTintBlock::get_defaultTints();
    ColorTintBlock other = tints;
    EXPECT_FALSE(PropertySetter::SetValue(tints, other));
    other.set_fadeDuration(kNaN);
    // Both records get NaN, so the fade duration would be the one difference if it were compared
    // by the plain float operator.
    tints.set_fadeDuration(kNaN);
    EXPECT_FALSE(PropertySetter::SetValue(tints, other)) << "floats inside a record follow the float rule";
    other.set_pressedColor(VE::Color{0, 0, 0, 1});
    EXPECT_TRUE(PropertySetter::SetValue(tints, other));

    SpriteState sprites{};
    SpriteState none{};
    EXPECT_FALSE(PropertySetter::SetValue(sprites, none));
}

TEST_F(PropertySetterWorld, GetOrAddComponentReturnsTheLiveComponentOrAddsOne)
{
    VE::GameObject* go = NewObject("Go");
    go->AddComponent<VE::RectTransform>();
    auto* first = GetOrAddComponent<layouttest::FixedSizes>(go);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetOrAddComponent<layouttest::FixedSizes>(go), first) << "the one it added";
    // This component was put on by the world helper and not by GetOrAddComponent, so the lookup is
    // shown to find components it did not add.
    auto* existing = world.Add<LayoutElement>(NewObject("Other"));
    EXPECT_EQ(GetOrAddComponent<LayoutElement>(existing->get_gameObject()), existing);

    // Destroys the component and leaves its game object alive, so the next call must pass over the
    // destroyed one and add another.
    VE::EngineObject::DestroyImmediate(first);
    auto* again = GetOrAddComponent<layouttest::FixedSizes>(go);
    EXPECT_NE(again, first);
    // A different pointer alone would not prove that the component is alive; the engine's own
    // truth test does.
    EXPECT_TRUE(VE::EngineObject::op_Implicit(again));
}

TEST_F(PropertySetterWorld, LayoutPropertiesMarkTheLayoutOnlyOnAChange)
{
    VE::RectTransform* rect = layouttest::NewRect(world, "Grid");
    auto* grid = world.Add<GridLayoutGroup>(rect->get_gameObject());
    auto* insets = LayoutInsets::New(1, 2, 3, 4);
    grid->set_insets(insets);
    // The NaN width is stored up front so that setting the same extent again compares NaN with
    // NaN, which must not mark the layout.
    grid->set_cellExtent(Vector2{kNaN, 10});
    // The setters above may have queued the grid. Running the rebuild empties the queue, so a root
    // found later was queued by the row under test.
    VE::UI::CanvasRebuildRegistry::RunRebuild();
    ASSERT_TRUE(layouttest::QueuedRoots().empty());

    // Insets are compared by identity, not by their four numbers: the same object does not mark,
    // an equal new one does. The rows share one grid, and each starts from the values left by the
    // rows before it.
    struct Case
    {
        const char* what;
        std::function<void()> set;
        bool marks;
    } cases[] = {
        {"the same insets", [&] { grid->set_insets(insets); }, false},
        {"equal insets of another object", [&] { grid->set_insets(LayoutInsets::New(1, 2, 3, 4)); }, true},
        {"the same cell, NaN included", [&] { grid->set_cellExtent(grid->get_cellExtent()); }, false},
        {"a cell a hair wider",
         [&] {
             // Neighbouring floats near 10 lie about 0.00000095 apart, so this height is a
             // different float from 10. The width stays NaN, so the mark comes from the height.
             grid->set_cellExtent(Vector2{kNaN, 10.000001f});
         },
         true},
        {"the same spacing", [&] { grid->set_cellSpacing(grid->get_cellSpacing()); }, false},
        {"the same count", [&] { grid->set_fixedCount(grid->get_fixedCount()); }, false},
        {"another corner", [&] { grid->set_originCorner(GridStartCorner::TopRight); }, true},
    };
    for (const Case& c : cases)
    {
        c.set();
        EXPECT_EQ(!layouttest::QueuedRoots().empty(), c.marks) << c.what;
        // Empties the queue again; without it a row that marks would make the next one look as if
        // it had marked too.
        VE::UI::CanvasRebuildRegistry::RunRebuild();
    }
}
} // namespace
