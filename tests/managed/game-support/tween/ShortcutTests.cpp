// The parameters' property adders and the one-call shortcuts: each builds
// the expected entry (class, space, relative flag, given value), the
// shortcuts hand a running tweener to the engine (from-tweens showing their
// from-values at once), and they animate what they say.
#include "tests/managed/game-support/tween/EntryTestSupport.h"

#include <cstring>
#include <string>

namespace
{
using namespace tweentest;
using Tween::LookAtKind;
using Tween::ShakeKinds;
using Tween::SplinePath;
using Tween::TweenShortcuts;
namespace NodeList = Tween::NodeList;

// Each test gets its own TweenWorld, whose constructor empties the engine's running list and puts
// its defaults back. The counts of running tweeners below rely on that start from 0, and the
// half-way value on the linear default ease.
class ShortcutTest : public ::testing::Test
{
protected:
    TweenWorld world;
};

// A field of the entry's class or a base, by name; null when it has none.
const ambrel::Field* FieldOf(ambrel::Object* object, const char* name)
{
    // The search goes from the object's own class up through its parents, so where a derived class
    // and a base both have a field of the name, the derived one is found.
    for (const ambrel::Class* c = object->klass; c != nullptr; c = c->parent)
        for (const ambrel::Field* f : c->fields)
            if (f->name == name)
                return f;
    return nullptr;
}

// T must have the size and layout of the field: sizeof(T) bytes are copied from the field's
// offset, counted from the start of the object, and nothing compares T with the field's declared
// type. A missing field fails the test by name but does not stop it; the caller then gets a zero
// value.
template <typename T> T Read(ambrel::Object* object, const char* name)
{
    const ambrel::Field* f = FieldOf(object, name);
    EXPECT_NE(f, nullptr) << name;
    T value{};
    // EXPECT_NE above lets the function go on, because an ASSERT cannot be used in a function that
    // returns a value; so null has to be tested again before the offset is read.
    if (f != nullptr)
        std::memcpy(&value, reinterpret_cast<const char*>(object) + f->offset, sizeof(T));
    return value;
}

// -1: the entry has no useLocal.
int UseLocalOf(TweenProperty* entry)
{
    // Asking for the field first keeps an entry without a space (-1) apart from one in world space
    // (0); Read alone would give false for both and record a failure.
    return FieldOf(entry, "useLocal") != nullptr ? int(Read<bool>(entry, "useLocal")) : -1;
}

// Two nodes one unit apart on x are enough here: the path cases compare the entry's class and
// flags and never move anything along it.
SplinePath* AnyPath()
{
    ambrel::List* nodes = NodeList::New();
    NodeList::Add(nodes, Vector3{0, 0, 0});
    NodeList::Add(nodes, Vector3{1, 0, 0});
    return VE::New<SplinePath>(nodes, false);
}

// Each case runs one adder on parameters of its own and compares the entry it appended. No tweener
// is made, so this sees the entry as the adder leaves it, before any target or start value is
// known.
TEST_F(ShortcutTest, EachAdderAppendsItsEntryWithTheGivenValuesAndFlags)
{
    struct Case
    {
        const char* entryClass;
        TweenParameters* (*add)(TweenParameters*);
        bool relative;
        // As UseLocalOf gives it: 1 local, 0 world, -1 for an entry class without the field.
        int useLocal;
        Vector4 given; // as the entry holds it (a colour as r, g, b, a), when it has one
    } cases[] = {
        {"PositionProperty", [](TweenParameters* p) { return p->AddPosition(1, 2, 3, true); }, true, 0, {1, 2, 3, 0}},
        {"PositionProperty",
         [](TweenParameters* p) { return p->AddLocalPosition(1, 2, 3, false); },
         false,
         1,
         {1, 2, 3, 0}},
        {"LocalScaleProperty", [](TweenParameters* p) { return p->AddScale(1, 2, 3, false); }, false, -1, {1, 2, 3, 0}},
        {"LocalScaleProperty", [](TweenParameters* p) { return p->AddScale(4, true); }, true, -1, {4, 4, 4, 0}},
        {"EulerAnglesProperty",
         [](TweenParameters* p) { return p->AddEulerAngles(1, 2, 3, false); },
         false,
         0,
         {1, 2, 3, 0}},
        {"EulerAnglesProperty",
         [](TweenParameters* p) { return p->AddLocalEulerAngles(1, 2, 3, true); },
         true,
         1,
         {1, 2, 3, 0}},
        {"EulerRotationProperty",
         [](TweenParameters* p) { return p->AddRotation(1, 2, 3, false); },
         false,
         0,
         {1, 2, 3, 0}},
        {"EulerRotationProperty",
         [](TweenParameters* p) { return p->AddLocalRotation(1, 2, 3, false); },
         false,
         1,
         {1, 2, 3, 0}},
        {"QuaternionRotationProperty",
         [](TweenParameters* p) { return p->AddQuaternionRotation(0, 0, 0, 1, true); },
         true,
         0,
         {0, 0, 0, 1}},
        {"QuaternionRotationProperty",
         [](TweenParameters* p) { return p->AddLocalQuaternionRotation(0, 0, 0, 1, false); },
         false,
         1,
         {0, 0, 0, 1}},
        {"MaterialColorProperty",
         [](TweenParameters* p) { return p->AddMaterialColor(Name("_Color"), 0.1f, 0.2f, 0.3f, 0.4f, false); },
         false,
         -1,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"ShakeProperty",
         [](TweenParameters* p) { return p->AddShake(ShakeKinds(3), 2, true, 1, 2, 3); },
         true,
         1,
         {1, 2, 3, 0}},
        {"PathPositionProperty",
         [](TweenParameters* p) { return p->AddPathPosition(AnyPath(), LookAtKind::AlongPath, nullptr, true); },
         true,
         0,
         {}},
        {"PathScaleProperty", [](TweenParameters* p) { return p->AddPathScale(AnyPath(), false); }, false, -1, {}},
        {"NamedVector3PathProperty",
         [](TweenParameters* p) { return p->AddNamedPath(Name("point"), AnyPath(), true); },
         true,
         -1,
         {}},
        {"NamedVector2Property",
         [](TweenParameters* p) { return p->AddNamedVector2(Name("offset"), 1, 2, true); },
         true,
         -1,
         {1, 2, 0, 0}},
        {"NamedVector3Property",
         [](TweenParameters* p) { return p->AddNamedVector3(Name("point"), 1, 2, 3, false); },
         false,
         -1,
         {1, 2, 3, 0}},
        {"NamedVector4Property",
         [](TweenParameters* p) { return p->AddNamedVector4(Name("rect"), 1, 2, 3, 4, false); },
         false,
         -1,
         {1, 2, 3, 4}},
        {"NamedVector3XProperty",
         [](TweenParameters* p) { return p->AddNamedVector3X(Name("point"), 5, true); },
         true,
         -1,
         {5, 0, 0, 0}},
        {"NamedVector3YProperty",
         [](TweenParameters* p) { return p->AddNamedVector3Y(Name("point"), 6, false); },
         false,
         -1,
         {6, 0, 0, 0}},
        {"NamedVector3ZProperty",
         [](TweenParameters* p) { return p->AddNamedVector3Z(Name("point"), 7, false); },
         false,
         -1,
         {7, 0, 0, 0}},
        {"NamedColorProperty",
         [](TweenParameters* p) { return p->AddNamedColor(Name("tint"), 1, 0, 0, 1, true); },
         true,
         -1,
         {1, 0, 0, 1}},
        {"NamedIntProperty",
         [](TweenParameters* p) { return p->AddNamedInt(Name("count"), 9, false); },
         false,
         -1,
         {9, 0, 0, 0}},
        {"NamedFloatProperty",
         [](TweenParameters* p) { return p->AddNamedFloat(Name("level"), 2.5f, true); },
         true,
         -1,
         {2.5f, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entryClass);
        TweenParameters* p = NewParameters();
        EXPECT_EQ(c.add(p), p) << "chains";
        // ASSERT rather than EXPECT: the next line takes element 0, which an empty list does not
        // have. A failure here ends the test for the remaining cases too.
        ASSERT_EQ(p->entries->size, 1);
        auto* entry = static_cast<TweenProperty*>(ambrel::ListGet(p->entries, 0));
        EXPECT_EQ(entry->klass->name, c.entryClass);
        EXPECT_EQ(entry->isRelative, c.relative);
        EXPECT_EQ(UseLocalOf(entry), c.useLocal);
        // Initialising belongs to making the tweener; the shortcut test below finds the same flag
        // true.
        EXPECT_FALSE(entry->isInitialized);
        // The given value as four floats, whatever its type.
        const ambrel::Field* given = FieldOf(entry, "givenAxisValue");
        // The two names are tried in turn because the entry classes differ in what they call the
        // field; an entry with neither has no value to compare.
        if (given == nullptr)
            given = FieldOf(entry, "givenValue");
        if (given == nullptr)
            continue; // the path entries: the path is the motion
        // Zeroed first, because a value shorter than 16 bytes fills only the front: a Vector3 of
        // 1, 2, 3 leaves w at 0 and compares as {1, 2, 3, 0}. A single-axis value lands in x
        // whichever axis it is for, so the Y case expects {6, 0, 0, 0}.
        Vector4 value{};
        const size_t size = size_t(ambrel::GetElementSize(given->type->klass));
        ASSERT_LE(size, sizeof value);
        std::memcpy(&value, reinterpret_cast<const char*>(entry) + given->offset, size);
        // The copied bits of an int are not the float of the same number: 9 would read as about
        // 1.3e-44. The int is therefore read again as an int and converted, giving 9.0.
        if (given->type->klass->name == "Int32")
            value.x = float(Read<int32_t>(entry, given->name.c_str()));
        EXPECT_TRUE(Near(value, c.given));
    }
}

// Unlike the adders, a shortcut needs no further call: the tweener it returns is already in the
// engine's running list, with its entry initialised for the target. No frame runs in this test, so
// nothing completes and the count only grows.
TEST_F(ShortcutTest, EachShortcutHandsTheEngineATweenerOfItsOneEntry)
{
    struct Case
    {
        const char* what;
        Tweener* (*make)(Transform*);
        const char* entryClass;
        int useLocal;
        bool from;
    } cases[] = {
        {"RotationTo",
         [](Transform* t) {
             return TweenShortcuts::RotationTo(t, 1, {0, 90, 0}, false);
         },
         "EulerRotationProperty", 0, false},
        {"RotationFrom",
         [](Transform* t) {
             return TweenShortcuts::RotationFrom(t, 1, {0, 90, 0}, false);
         },
         "EulerRotationProperty", 0, true},
        {"LocalRotationTo",
         [](Transform* t) {
             return TweenShortcuts::LocalRotationTo(t, 1, {0, 90, 0}, false);
         },
         "EulerRotationProperty", 1, false},
        {"LocalRotationFrom",
         [](Transform* t) {
             return TweenShortcuts::LocalRotationFrom(t, 1, {0, 90, 0}, false);
         },
         "EulerRotationProperty", 1, true},
        {"EulerAnglesTo",
         [](Transform* t) {
             return TweenShortcuts::EulerAnglesTo(t, 1, {0, 90, 0}, false);
         },
         "EulerAnglesProperty", 0, false},
        {"EulerAnglesFrom",
         [](Transform* t) {
             return TweenShortcuts::EulerAnglesFrom(t, 1, {0, 90, 0}, false);
         },
         "EulerAnglesProperty", 0, true},
        {"LocalEulerAnglesTo",
         [](Transform* t) {
             return TweenShortcuts::LocalEulerAnglesTo(t, 1, {0, 9, 0}, true);
         },
         "EulerAnglesProperty", 1, false},
        {"LocalEulerAnglesFrom",
         [](Transform* t) {
             return TweenShortcuts::LocalEulerAnglesFrom(t, 1, {0, 9, 0}, true);
         },
         "EulerAnglesProperty", 1, true},
        {"PositionTo",
         [](Transform* t) {
             return TweenShortcuts::PositionTo(t, 1, {1, 0, 0}, false);
         },
         "PositionProperty", 0, false},
        {"PositionFrom",
         [](Transform* t) {
             return TweenShortcuts::PositionFrom(t, 1, {1, 0, 0}, false);
         },
         "PositionProperty", 0, true},
        {"LocalPositionTo",
         [](Transform* t) {
             return TweenShortcuts::LocalPositionTo(t, 1, {1, 0, 0}, true);
         },
         "PositionProperty", 1, false},
        {"LocalPositionFrom",
         [](Transform* t) {
             return TweenShortcuts::LocalPositionFrom(t, 1, {1, 0, 0}, true);
         },
         "PositionProperty", 1, true},
        {"ScaleTo",
         [](Transform* t) {
             return TweenShortcuts::ScaleTo(t, 1, Vector3{2, 2, 2}, false);
         },
         "LocalScaleProperty", -1, false},
        {"ScaleTo uniform", [](Transform* t) { return TweenShortcuts::ScaleTo(t, 1, 2.0f, false); },
         "LocalScaleProperty", -1, false},
        {"ScaleFrom",
         [](Transform* t) {
             return TweenShortcuts::ScaleFrom(t, 1, {2, 2, 2}, false);
         },
         "LocalScaleProperty", -1, true},
        {"Shake",
         [](Transform* t) {
             return TweenShortcuts::Shake(t, 1, {1, 1, 1}, ShakeKinds::Scale, 0, true);
         },
         "ShakeProperty", 1, false},
    };
    int32_t running = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* t = NewTransform(world, c.what);
        Tweener* tween = c.make(t);
        ASSERT_NE(tween, nullptr);
        // The expected count goes 1, 2, 3 with the cases, so this also catches a shortcut that
        // adds its tweener twice or pushes out an earlier one.
        EXPECT_EQ(TweenEngine::RunningCount(), ++running) << "already added";
        EXPECT_EQ(tween->target, t);
        EXPECT_EQ(tween->isFrom, c.from);
        EXPECT_EQ(tween->duration, 1.0f);
        ASSERT_EQ(tween->properties->size, 1);
        auto* entry = static_cast<TweenProperty*>(ambrel::ListGet(tween->properties, 0));
        EXPECT_EQ(entry->klass->name, c.entryClass);
        EXPECT_EQ(UseLocalOf(entry), c.useLocal);
        EXPECT_TRUE(entry->isInitialized);
    }
}

// Five tweens of half a second start together; the turn is looked at half-way, and all five after
// their end.
TEST_F(ShortcutTest, TheShortcutsAnimateWhatTheySay)
{
    // Game time stands still in the first frame and steps a fixed bit in the next.
    world.Frame();
    world.Frame();
    Transform* grown = NewTransform(world, "Grown");
    TweenShortcuts::ScaleTo(grown, 0.5f, 3.0f, false);
    Transform* lifted = NewTransform(world, "Lifted", {2, 0, 0});
    // Relative to the transform's own position: {2, 0, 0} + {0, 1, 0} gives the from-value {2, 1,
    // 0}, and the tween leads back to {2, 0, 0}.
    TweenShortcuts::PositionFrom(lifted, 0.5f, {0, 1, 0}, true);
    EXPECT_TRUE(Near(lifted->get_position(), {2, 1, 0})) << "a from-tween shows its from-value when added";
    Transform* turned = NewTransform(world, "Turned");
    // From 350 to 10 the short way is 20 degrees up through 360, so half-way is 360, a yaw of 0.
    // Turning through the plain numbers would pass 180 there instead.
    turned->set_rotation(Quaternion::Euler(0, 350, 0));
    TweenShortcuts::RotationTo(turned, 0.5f, {0, 10, 0}, false);
    VE::Material* material = NewColorMaterial();
    TweenShortcuts::MaterialColorTo(material, 0.5f, Color{0, 0, 1, 1}, Name("_Color"));
    VE::Material* faded = NewColorMaterial();
    // A from-tween again: the material's own colour is the end value, so alpha is 0 at once and
    // comes back to 1.
    TweenShortcuts::MaterialColorFrom(faded, 0.5f, Color{1, 1, 1, 0}, Name("_Color"));
    EXPECT_NEAR(faded->GetColor(Name("_Color")).a, 0.0f, 1e-5f);

    world.Frame(0.25);
    EXPECT_NEAR(YawOf(turned->get_rotation()), 0.0f, 0.01f) << "halfway, through 360";
    // A quarter second is left and these frames advance the clock by a whole one, so the tweens
    // overshoot; the end values below show that the last step is clamped.
    for (int i = 0; i < 4; ++i)
        world.Frame(0.25);
    EXPECT_EQ(TweenEngine::RunningCount(), 0);
    EXPECT_TRUE(Near(grown->get_localScale(), {3, 3, 3}));
    EXPECT_TRUE(Near(lifted->get_position(), {2, 0, 0}));
    EXPECT_NEAR(YawOf(turned->get_rotation()), 10.0f, 0.01f);
    const Color c = material->GetColor(Name("_Color"));
    EXPECT_TRUE(Near(Vector4{c.r, c.g, c.b, c.a}, {0, 0, 1, 1}));
    EXPECT_NEAR(faded->GetColor(Name("_Color")).a, 1.0f, 1e-5f);
}
} // namespace
