// The value entries: each kind moves its target to the right values at
// chosen times (absolute, relative, from), overshooting curves overshoot the
// lerped values but not a slerped rotation, named members found through
// reflection (refusals logged), one axis of a vector, Retarget, entry
// equality, and the material a colour entry animates.
#include "tests/managed/game-support/tween/EntryTestSupport.h"

#include <cmath>

namespace
{
using namespace tweentest;
using Tween::ShakeKinds;
using Tween::MemberAccess::kNoPropertyMessage;
using Tween::MemberAccess::kReadOnlyMessage;
using Tween::MemberAccess::kWriteOnlyMessage;
using Tween::MemberAccess::kWrongTypeMessage;

// Sine and cosine of 45 degrees are equal, so (0, kSin45, 0, kSin45) as x, y, z, w is a unit
// quaternion. It stores half the angle and therefore turns 90 degrees about y.
constexpr float kSin45 = 0.70710678f;

// The fixture is built anew for each test, so game objects placed in one test's world do not reach
// the next.
class EntryTest : public ::testing::Test
{
protected:
    TweenWorld world;
};

// ---- targets and readers of the table ----

TweenWorld* gWorld = nullptr;

// The factories take no arguments because the case table stores them as plain function pointers.
// They reach the world through gWorld, which must be set before one is called.
ambrel::Object* TransformAt123()
{
    return NewTransform(*gWorld, "Moved", {1, 2, 3});
}

// Ten units out on x, a tween to 2 passes 10 - 0.25 * 8 = 8 at a quarter of the time.
ambrel::Object* TransformAt10()
{
    return NewTransform(*gWorld, "Moved", {10, 0, 0});
}

// A child at the parent's origin; the parent stands at (10, 0, 0), turned 30 degrees about y.
ambrel::Object* ChildOfTurnedParent()
{
    Transform* parent = NewTransform(*gWorld, "Parent", {10, 0, 0});
    parent->set_rotation(Quaternion::Euler(0, 30, 0));
    // The child stands at the parent's world position before it is attached, and its local
    // position then starts at 0. The local position row relies on that: a quarter of the way to 2
    // it reads 0.5.
    Transform* child = NewTransform(*gWorld, "Child", {10, 0, 0});
    child->SetParent(parent);
    // With no local turn the child takes over the parent's 30 degrees in world space. The world
    // rotation row to 90 therefore passes 30 + 0.25 * 60 = 45, while the local Euler row to 60
    // starts at 0 and passes 15.
    child->set_localRotation(Quaternion::get_identity());
    return child;
}

ambrel::Object* TransformTurnedTo(float yaw)
{
    Transform* t = NewTransform(*gWorld, "Turned");
    t->set_rotation(Quaternion::Euler(0, yaw, 0));
    return t;
}

ambrel::Object* TurnedTo350()
{
    return TransformTurnedTo(350);
}

ambrel::Object* TurnedTo45()
{
    return TransformTurnedTo(45);
}

ambrel::Object* Unturned()
{
    return TransformTurnedTo(0);
}

ambrel::Object* FilledGauge()
{
    // count and rect are not filled here. The rows that animate them expect a start of 0, for
    // example rect.x at 0.5 a quarter of the way to 2.
    Gauge* g = NewGauge();
    g->level = 10;
    g->offset = {1, 1};
    g->point = {1, 2, 3};
    g->tint = {1, 1, 1, 1};
    return g;
}

ambrel::Object* FilledDoublingGauge()
{
    auto* g = VE::New<DoublingGauge>();
    // Writing the field directly bypasses set_level, so the start is 10 and not 20. Each tween
    // write then goes through the override: 12.5 a quarter of the way to 20 is stored as 25.
    g->level = 10;
    return g;
}

ambrel::Object* WhiteMaterial()
{
    return NewColorMaterial();
}

ambrel::Object* RendererWithWhiteMaterial()
{
    VE::GameObject* go = gWorld->NewGameObject("Drawn");
    auto* renderer = go->AddComponent<VE::MeshRenderer>();
    renderer->set_material(NewColorMaterial());
    return go;
}

// Every reader returns a Vector4, so one table and one Near overload can check all value kinds.
// Components that a kind lacks are 0 here and in the expected samples.
Vector4 V4(Vector3 v)
{
    return {v.x, v.y, v.z, 0};
}

Vector4 V4(Color c)
{
    return {c.r, c.g, c.b, c.a};
}

Vector4 Position(ambrel::Object* o)
{
    return V4(static_cast<Transform*>(o)->get_position());
}

Vector4 LocalPosition(ambrel::Object* o)
{
    return V4(static_cast<Transform*>(o)->get_localPosition());
}

Vector4 LocalScale(ambrel::Object* o)
{
    return V4(static_cast<Transform*>(o)->get_localScale());
}

// The angle is meaningful only while the transform turns about y alone, and it is given in [0,
// 360). A turn past a full circle thus reads 5, not 365.
Vector4 Yaw(ambrel::Object* o)
{
    return {YawOf(static_cast<Transform*>(o)->get_rotation()), 0, 0, 0};
}

Vector4 LocalYaw(ambrel::Object* o)
{
    return {YawOf(static_cast<Transform*>(o)->get_localRotation()), 0, 0, 0};
}

Vector4 Level(ambrel::Object* o)
{
    return {static_cast<Gauge*>(o)->level, 0, 0, 0};
}

// The count goes through float to fit the common sample type, which is exact for the small values
// used here.
Vector4 Count(ambrel::Object* o)
{
    return {float(static_cast<Gauge*>(o)->count), 0, 0, 0};
}

Vector4 Offset(ambrel::Object* o)
{
    const Vector2 v = static_cast<Gauge*>(o)->offset;
    return {v.x, v.y, 0, 0};
}

Vector4 Point(ambrel::Object* o)
{
    return V4(static_cast<Gauge*>(o)->point);
}

Vector4 Rect(ambrel::Object* o)
{
    return static_cast<Gauge*>(o)->rect;
}

Vector4 Tint(ambrel::Object* o)
{
    return V4(static_cast<Gauge*>(o)->tint);
}

Vector4 MaterialColor(ambrel::Object* o)
{
    return V4(static_cast<VE::Material*>(o)->GetColor(Name("_Color")));
}

Vector4 MaterialTint(ambrel::Object* o)
{
    return V4(static_cast<VE::Material*>(o)->GetColor(Name("_Tint")));
}

// The colour is fetched through the renderer at each reading. Holding on to the material passed to
// set_material would not do, because the last test shows that one keeps its colour.
Vector4 RendererColor(ambrel::Object* o)
{
    return V4(static_cast<VE::GameObject*>(o)->GetComponent<VE::Renderer>()->get_material()->GetColor(Name("_Color")));
}

TEST_F(EntryTest, EachEntryKindMovesItsTargetToTheRightValuesAtChosenTimes)
{
    // Must come before the first call of a target factory, since they all place their objects in
    // this world.
    gWorld = &world;
    struct Sample
    {
        // Seconds since the start of the tween, rising within a row, because the loop advances by
        // the difference to the sample before. The two rows from 350 to 10 avoid 0.5: there the
        // rotation stands at 0, where a tiny error could read as almost 360.
        float time;
        Vector4 value;
    };
    // One tween of a single entry. Combined with from, the relative flag acts differently by kind:
    // a relative position of 1 from y = 2 starts at 3 and returns to 2, but a relative named float
    // of 5 on a level of 10 starts at 5 itself and ends at 10. The colour row behaves like the
    // named float.
    struct Case
    {
        const char* what;
        // Called once per row, so a row never starts from values that an earlier one left behind.
        ambrel::Object* (*target)();
        // A lambda without captures converts to this pointer type, which is why the rows spell out
        // their values as literals.
        TweenParameters* (*add)(TweenParameters*);
        // When set, the tween starts at the given value and ends where the target was: position x
        // = 1 with 5 given runs 5, 4, 3, 1 over the samples.
        bool from;
        Vector4 (*read)(ambrel::Object*);
        // The last sample must lie at 1 s, the full duration, or the check for the Complete state
        // after the loop would fail. Euler angles interpolate as numbers, 350 - 0.25 * 340 = 265,
        // while rotations take the short way, 350 + 0.25 * 20 = 355.
        Sample samples[3]; // over a loop of 1 s, linear
    } cases[] = {
        {"world position",
         TransformAt123,
         [](TweenParameters* p) { return p->AddPosition(5, 2, 3, false); },
         false,
         Position,
         {{0.25f, {2, 2, 3, 0}}, {0.5f, {3, 2, 3, 0}}, {1, {5, 2, 3, 0}}}},
        {"relative position: the given value is the change",
         TransformAt123,
         [](TweenParameters* p) { return p->AddPosition(4, 0, 0, true); },
         false,
         Position,
         {{0.25f, {2, 2, 3, 0}}, {0.5f, {3, 2, 3, 0}}, {1, {5, 2, 3, 0}}}},
        {"position from the given point back to where it was",
         TransformAt123,
         [](TweenParameters* p) { return p->AddPosition(5, 2, 3, false); },
         true,
         Position,
         {{0.25f, {4, 2, 3, 0}}, {0.5f, {3, 2, 3, 0}}, {1, {1, 2, 3, 0}}}},
        {"relative position from: starts offset, returns",
         TransformAt123,
         [](TweenParameters* p) { return p->AddPosition(0, 1, 0, true); },
         true,
         Position,
         {{0.25f, {1, 2.75f, 3, 0}}, {0.5f, {1, 2.5f, 3, 0}}, {1, {1, 2, 3, 0}}}},
        {"local position under a parent",
         ChildOfTurnedParent,
         [](TweenParameters* p) { return p->AddLocalPosition(2, 0, 0, false); },
         false,
         LocalPosition,
         {{0.25f, {0.5f, 0, 0, 0}}, {0.5f, {1, 0, 0, 0}}, {1, {2, 0, 0, 0}}}},
        {"world position is not the local one",
         TransformAt10,
         [](TweenParameters* p) { return p->AddPosition(2, 0, 0, false); },
         false,
         Position,
         {{0.25f, {8, 0, 0, 0}}, {0.5f, {6, 0, 0, 0}}, {1, {2, 0, 0, 0}}}},
        {"scale",
         TransformAt123,
         [](TweenParameters* p) { return p->AddScale(3, 1, 2, false); },
         false,
         LocalScale,
         {{0.25f, {1.5f, 1, 1.25f, 0}}, {0.5f, {2, 1, 1.5f, 0}}, {1, {3, 1, 2, 0}}}},
        {"uniform scale",
         TransformAt123,
         [](TweenParameters* p) { return p->AddScale(3, false); },
         false,
         LocalScale,
         {{0.25f, {1.5f, 1.5f, 1.5f, 0}}, {0.5f, {2, 2, 2, 0}}, {1, {3, 3, 3, 0}}}},
        {"relative scale",
         TransformAt123,
         [](TweenParameters* p) { return p->AddScale(1, 0, 0, true); },
         false,
         LocalScale,
         {{0.25f, {1.25f, 1, 1, 0}}, {0.5f, {1.5f, 1, 1, 0}}, {1, {2, 1, 1, 0}}}},
        {"Euler angles from 350 to 10 turn 340 degrees back",
         TurnedTo350,
         [](TweenParameters* p) { return p->AddEulerAngles(0, 10, 0, false); },
         false,
         Yaw,
         {{0.25f, {265, 0, 0, 0}}, {0.75f, {95, 0, 0, 0}}, {1, {10, 0, 0, 0}}}},
        {"a rotation from 350 to 10 turns 20 degrees through 360",
         TurnedTo350,
         [](TweenParameters* p) { return p->AddRotation(0, 10, 0, false); },
         false,
         Yaw,
         {{0.25f, {355, 0, 0, 0}}, {0.75f, {5, 0, 0, 0}}, {1, {10, 0, 0, 0}}}},
        {"relative rotation by 90 from 45",
         TurnedTo45,
         [](TweenParameters* p) { return p->AddRotation(0, 90, 0, true); },
         false,
         Yaw,
         {{0.25f, {67.5f, 0, 0, 0}}, {0.5f, {90, 0, 0, 0}}, {1, {135, 0, 0, 0}}}},
        {"local Euler angles under a turned parent",
         ChildOfTurnedParent,
         [](TweenParameters* p) { return p->AddLocalEulerAngles(0, 60, 0, false); },
         false,
         LocalYaw,
         {{0.25f, {15, 0, 0, 0}}, {0.5f, {30, 0, 0, 0}}, {1, {60, 0, 0, 0}}}},
        {"world rotation under a turned parent",
         ChildOfTurnedParent,
         [](TweenParameters* p) { return p->AddRotation(0, 90, 0, false); },
         false,
         Yaw,
         {{0.25f, {45, 0, 0, 0}}, {0.5f, {60, 0, 0, 0}}, {1, {90, 0, 0, 0}}}},
        {"quaternion rotation",
         Unturned,
         [](TweenParameters* p) { return p->AddQuaternionRotation(0, kSin45, 0, kSin45, false); },
         false,
         Yaw,
         {{0.25f, {22.5f, 0, 0, 0}}, {0.5f, {45, 0, 0, 0}}, {1, {90, 0, 0, 0}}}},
        {"relative quaternion rotation composes start x given",
         TurnedTo45,
         [](TweenParameters* p) { return p->AddQuaternionRotation(0, kSin45, 0, kSin45, true); },
         false,
         Yaw,
         {{0.25f, {67.5f, 0, 0, 0}}, {0.5f, {90, 0, 0, 0}}, {1, {135, 0, 0, 0}}}},
        {"named float",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedFloat(Name("level"), 20, false); },
         false,
         Level,
         {{0.25f, {12.5f, 0, 0, 0}}, {0.5f, {15, 0, 0, 0}}, {1, {20, 0, 0, 0}}}},
        {"relative named float 5 from 10 ends at 15",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedFloat(Name("level"), 5, true); },
         false,
         Level,
         {{0.25f, {11.25f, 0, 0, 0}}, {0.5f, {12.5f, 0, 0, 0}}, {1, {15, 0, 0, 0}}}},
        {"relative named float from 5 ends at 10",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedFloat(Name("level"), 5, true); },
         true,
         Level,
         {{0.25f, {6.25f, 0, 0, 0}}, {0.5f, {7.5f, 0, 0, 0}}, {1, {10, 0, 0, 0}}}},
        {"named int: ties go to the even neighbour",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedInt(Name("count"), 5, false); },
         false,
         Count,
         {{0.5f, {2, 0, 0, 0}}, {0.7f, {4, 0, 0, 0}}, {1, {5, 0, 0, 0}}}},
        {"named Vector2",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector2(Name("offset"), 3, 5, false); },
         false,
         Offset,
         {{0.25f, {1.5f, 2, 0, 0}}, {0.5f, {2, 3, 0, 0}}, {1, {3, 5, 0, 0}}}},
        {"named Vector3",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector3(Name("point"), 3, 2, 1, false); },
         false,
         Point,
         {{0.25f, {1.5f, 2, 2.5f, 0}}, {0.5f, {2, 2, 2, 0}}, {1, {3, 2, 1, 0}}}},
        {"named Vector4",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector4(Name("rect"), 2, 4, 6, 8, false); },
         false,
         Rect,
         {{0.25f, {0.5f, 1, 1.5f, 2}}, {0.5f, {1, 2, 3, 4}}, {1, {2, 4, 6, 8}}}},
        {"named Vector3 y only",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector3Y(Name("point"), 7, false); },
         false,
         Point,
         {{0.25f, {1, 3.25f, 3, 0}}, {0.5f, {1, 4.5f, 3, 0}}, {1, {1, 7, 3, 0}}}},
        {"named Vector3 x only",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector3X(Name("point"), 5, false); },
         false,
         Point,
         {{0.25f, {2, 2, 3, 0}}, {0.5f, {3, 2, 3, 0}}, {1, {5, 2, 3, 0}}}},
        {"relative named Vector3 z only",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedVector3Z(Name("point"), 1, true); },
         false,
         Point,
         {{0.25f, {1, 2, 3.25f, 0}}, {0.5f, {1, 2, 3.5f, 0}}, {1, {1, 2, 4, 0}}}},
        {"named colour",
         FilledGauge,
         [](TweenParameters* p) { return p->AddNamedColor(Name("tint"), 0, 0.5f, 1, 0, false); },
         false,
         Tint,
         {{0.25f, {0.75f, 0.875f, 1, 0.75f}}, {0.5f, {0.5f, 0.75f, 1, 0.5f}}, {1, {0, 0.5f, 1, 0}}}},
        {"named float through the target's override",
         FilledDoublingGauge,
         [](TweenParameters* p) { return p->AddNamedFloat(Name("level"), 20, false); },
         false,
         Level,
         {{0.25f, {25, 0, 0, 0}}, {0.5f, {30, 0, 0, 0}}, {1, {40, 0, 0, 0}}}},
        {"material colour",
         WhiteMaterial,
         [](TweenParameters* p) { return p->AddMaterialColor(Name("_Color"), 0, 0, 0, 1, false); },
         false,
         MaterialColor,
         {{0.25f, {0.75f, 0.75f, 0.75f, 1}}, {0.5f, {0.5f, 0.5f, 0.5f, 1}}, {1, {0, 0, 0, 1}}}},
        {"relative material colour",
         WhiteMaterial,
         [](TweenParameters* p) { return p->AddMaterialColor(Name("_Tint"), 0.4f, 0.2f, 0, 0, true); },
         false,
         MaterialTint,
         {{0.25f, {0.1f, 0.05f, 0, 1}}, {0.5f, {0.2f, 0.1f, 0, 1}}, {1, {0.4f, 0.2f, 0, 1}}}},
        {"material colour from the renderer of a game object",
         RendererWithWhiteMaterial,
         [](TweenParameters* p) { return p->AddMaterialColor(Name("_Color"), 0, 1, 0, 1, true); },
         true,
         RendererColor,
         {{0.25f, {0.25f, 1, 0.25f, 1}}, {0.5f, {0.5f, 1, 0.5f, 1}}, {1, {1, 1, 1, 1}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ambrel::Object* target = c.target();
        TweenParameters* p = c.add(NewParameters());
        if (c.from)
            p->SetIsFrom();
        // Recording starts once target and parameters exist, so the check for an empty log covers
        // the build of the tweener and not the setup.
        LogRecorder log;
        Tweener* t = Build(target, 1.0f, p);
        // A refused entry is left out of the list, and reading samples would then only add
        // misleading failures. ASSERT ends the whole test here, not just this row.
        ASSERT_EQ(t->properties->size, 1) << "refused";
        EXPECT_TRUE(log.Entries().empty());
        float now = 0;
        for (const Sample& s : c.samples)
        {
            // Update takes a time step, not a point in time: samples at 0.25, 0.5 and 1 become
            // steps of 0.25, 0.25 and 0.5. In the int row the values 2.5 at 0.5 s and 3.5 at 0.7 s
            // are written as 2 and 4.
            Advance(t, s.time - now);
            now = s.time;
            // The tolerance is ten times the default of Near, which leaves room for angles in
            // degrees read back from a quaternion.
            EXPECT_TRUE(Near(c.read(target), s.value, 1e-3f)) << "at " << s.time << " s";
        }
        EXPECT_EQ(t->state, TweenState::Complete);
    }
    // The world belongs to the fixture and is destroyed with it, so the global pointer must not
    // outlive this test.
    gWorld = nullptr;
}

TEST_F(EntryTest, OvershootingCurvesOvershootLerpedValuesButNotASlerpedRotation)
{
    // Position and NamedFloat stand for the lerped entries, QuaternionRotation for the slerped
    // ones.
    enum class Kind
    {
        Position,
        NamedFloat,
        QuaternionRotation,
    };
    struct Case
    {
        Kind kind;
        bool overshoots;
    } cases[] = {{Kind::Position, true}, {Kind::NamedFloat, true}, {Kind::QuaternionRotation, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        Transform* moved = NewTransform(world, "Moved");
        Gauge* gauge = NewGauge();
        // The ease is set on the parameters before any entry is added. BackOut runs past the end
        // value and then settles back on it, so only readings on the way can reveal the overshoot.
        TweenParameters* p = NewParameters()->SetEase(EaseKind::BackOut);
        // The transform serves two of the three kinds; only the named float needs the gauge, as a
        // transform has no level.
        ambrel::Object* target = moved;
        if (c.kind == Kind::Position)
            p->AddPosition(10, 0, 0, false);
        else if (c.kind == Kind::NamedFloat)
        {
            p->AddNamedFloat(Name("level"), 10, false);
            target = gauge;
        }
        else
            p->AddQuaternionRotation(0, kSin45, 0, kSin45, false);
        Tweener* t = Build(target, 1.0f, p);
        float highest = 0; // of 10 at the end
        // Twenty steps of 0.05 s cover the whole second. A single step to the end would show 10
        // for every kind and prove nothing.
        for (int i = 0; i < 20; ++i)
        {
            Advance(t, 0.05f);
            // Each kind is brought to a scale on which 10 is the end: x and level run to 10
            // already, and the yaw of 90 degrees is divided by 9.
            const float value = c.kind == Kind::Position     ? moved->get_position().x
                                : c.kind == Kind::NamedFloat ? gauge->level
                                                             : YawOf(moved->get_rotation()) / 9.0f;
            highest = std::fmax(highest, value);
        }
        // The lerped kinds must pass the end by more than 5 percent, so rounding cannot satisfy
        // the check. The rotation may exceed 90 degrees only by rounding, 0.001 on the scale of
        // 10.
        if (c.overshoots)
            EXPECT_GT(highest, 10.5f);
        else
            EXPECT_LE(highest, 10.0f + 1e-3f);
    }
}

TEST_F(EntryTest, ALoopWithoutLengthPutsEveryEntryAtItsEndWithoutDividingByZero)
{
    Transform* moved = NewTransform(world, "Moved", {1, 1, 1});
    // With a duration of 0, elapsed time over duration would be 0 / 0 and give NaN. Three entries
    // share this tweener so that a vector, a rotation and a scale are all covered.
    Tweener* t = Build(moved, 0.0f,
                       NewParameters()
                           ->AddPosition(5, 0, 0, false)
                           ->AddQuaternionRotation(0, kSin45, 0, kSin45, false)
                           ->AddScale(2, false));
    Transform* shaken = NewTransform(world, "Shaken");
    // The resting yaw of 30 is not zero, so the later check tells a shake that returned to its
    // start from one that cleared the rotation.
    shaken->set_eulerAngles(Vector3{0, 30, 0});
    Tweener* shake = Build(shaken, 0.0f, NewParameters()->AddShake(ShakeKinds::EulerAngles, 1, false, 30, 30, 30));
    // Two nodes make a straight path from the origin to z = 8, so the end position is known
    // without working out a spline.
    ambrel::List* nodes = Tween::NodeList::New();
    Tween::NodeList::Add(nodes, Vector3{0, 0, 0});
    Tween::NodeList::Add(nodes, Vector3{0, 0, 8});
    Transform* follower = NewTransform(world, "Follower");
    // Looking along the path makes this entry set a rotation as well as a position. At the very
    // end no path is left ahead to give a direction, which is why the rotation is checked too.
    Tweener* path = Build(follower, 0.0f,
                          NewParameters()->AddPathPosition(VE::New<Tween::SplinePath>(nodes, false),
                                                           Tween::LookAtKind::AlongPath, nullptr, false));
    Gauge* gauge = NewGauge();
    Tweener* named = Build(gauge, 0.0f, NewParameters()->AddNamedInt(Name("count"), 7, false));
    // One update with a step of 0 is enough: elapsed time and duration are both 0, yet each entry
    // must already stand at its end.
    for (Tweener* tween : {t, shake, path, named})
        Advance(tween, 0.0f);
    EXPECT_TRUE(Near(moved->get_position(), {5, 0, 0}));
    EXPECT_NEAR(YawOf(moved->get_rotation()), 90.0f, 1e-3f);
    EXPECT_TRUE(Near(moved->get_localScale(), {2, 2, 2}));
    EXPECT_NEAR(YawOf(shaken->get_rotation()), 30.0f, 1e-3f) << "the shake at rest";
    EXPECT_TRUE(Near(follower->get_position(), {0, 0, 8}));
    const Quaternion q = follower->get_rotation();
    // Only the absence of NaN is required; the direction the follower faces at the end is left
    // open.
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
    // This also rules out a hidden NaN, because RoundToInt turns NaN into 0 and the count would
    // not reach 7.
    EXPECT_EQ(gauge->count, 7);
}

// Converting a float outside the int range, or NaN, straight to int is undefined in C++, so
// RoundToInt has to handle these itself: 1e10 becomes INT32_MAX and NaN becomes 0. 2147483520 is
// the largest float below 2^31 and must pass unchanged, which shows that the limit does not cut in
// too early.
TEST_F(EntryTest, AnIntEntryRoundsTiesToEvenAndKeepsOvershootsInsideTheIntRange)
{
    struct Case
    {
        float value;
        int32_t written;
    } cases[] = {{2.5f, 2},           {3.5f, 4},          {-2.5f, -2},
                 {2.4f, 2},           {-0.6f, -1},        {1e10f, INT32_MAX},
                 {-1e10f, INT32_MIN}, {std::nanf(""), 0}, {2147483520.0f, 2147483520}};
    for (const Case& c : cases)
        EXPECT_EQ(Tween::NamedIntProperty::RoundToInt(c.value), c.written) << c.value;
}

// The type must match exactly, without conversion: a float is not served as an int, and a Color
// not as a Vector4 although both hold four floats. A field such as levelWrites does not count
// either, since only properties are looked up.
TEST_F(EntryTest, NamedMembersTheTargetCannotServeAreRefusedWithALogLine)
{
    struct Case
    {
        const char* what;
        TweenParameters* (*add)(TweenParameters*);
        // The whole text of the first log line. A wrong type names the type the entry asked for,
        // not the one the member has, and a null name leaves the bare message.
        std::string refusal;
    } cases[] = {
        {"unknown member", [](TweenParameters* p) { return p->AddNamedFloat(Name("missing"), 1, false); },
         std::string(kNoPropertyMessage) + "missing"},
        {"private property", [](TweenParameters* p) { return p->AddNamedFloat(Name("hidden"), 1, false); },
         std::string(kNoPropertyMessage) + "hidden"},
        {"a field is no property", [](TweenParameters* p) { return p->AddNamedFloat(Name("levelWrites"), 1, false); },
         std::string(kNoPropertyMessage) + "levelWrites"},
        {"float member as int", [](TweenParameters* p) { return p->AddNamedInt(Name("level"), 1, false); },
         std::string(kWrongTypeMessage) + "System.Int32: level"},
        {"vector member as float", [](TweenParameters* p) { return p->AddNamedFloat(Name("point"), 1, false); },
         std::string(kWrongTypeMessage) + "System.Single: point"},
        {"colour member as Vector4",
         [](TweenParameters* p) { return p->AddNamedVector4(Name("tint"), 1, 1, 1, 1, false); },
         std::string(kWrongTypeMessage) + "VeltoEngine.Vector4: tint"},
        {"read-only property", [](TweenParameters* p) { return p->AddNamedFloat(Name("readOnly"), 1, false); },
         std::string(kReadOnlyMessage) + "readOnly"},
        {"no name", [](TweenParameters* p) { return p->AddNamedFloat(nullptr, 1, false); },
         std::string(kNoPropertyMessage)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Gauge* gauge = NewGauge();
        // Created before the build, because the refusal is logged there and not at the first
        // update.
        LogRecorder log;
        Tweener* t = Build(gauge, 1.0f, c.add(NewParameters()));
        EXPECT_EQ(t->properties->size, 0);
        const std::vector<velto::test::LogEntry> entries = log.Entries();
        // A refusal writes exactly two lines, first the reason from the member lookup and then the
        // tweener's own. ASSERT guards the indexing below.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].message, c.refusal);
        EXPECT_EQ(entries[0].type, kLogTypeLog);
        // rfind with position 0 tests only whether the message begins with the constant, so
        // whatever follows it is not checked.
        EXPECT_EQ(entries[1].message.rfind(Tweener::kInvalidTargetMessage, 0), 0u) << entries[1].message;
        // A tweener left without entries must still accept an update, and the level must keep the
        // 0 of a new gauge.
        Advance(t, 0.5f);
        EXPECT_EQ(gauge->level, 0.0f) << "nothing written";
    }
}

// Building needs only the setter. The start value is read at the first update, and there the
// absent getter is logged and raised.
TEST_F(EntryTest, AWriteOnlyPropertyIsAcceptedButItsStartRaisesAfterLoggingWhy)
{
    Gauge* gauge = NewGauge();
    Tweener* t = Build(gauge, 1.0f, NewParameters()->AddNamedFloat(Name("writeOnly"), 1, false));
    EXPECT_EQ(t->properties->size, 1) << "it has a setter";
    // Recording begins after the build, which ties the message to the update that raises.
    LogRecorder log;
    EXPECT_THROW(Advance(t, 0.5f), ambrel::ManagedException);
    EXPECT_TRUE(log.Contains(std::string(kWriteOnlyMessage) + "writeOnly"));
}

TEST_F(EntryTest, TheAccessorsRaiseNullReferenceForANullTargetAndCallTheBoundMember)
{
    // A null target raises, whereas a member that cannot be served is logged and refused.
    EXPECT_THROW(Tween::SetterFor<float>(nullptr, Name("level")), ambrel::ManagedException);
    EXPECT_THROW(Tween::GetterFor<float>(nullptr, Name("level")), ambrel::ManagedException);
    Gauge* gauge = NewGauge();
    gauge->point = {1, 2, 3};
    // The template argument must be the exact type of the property, here Vector3. Setter and
    // getter are each bound to this gauge, so the later calls pass no target.
    Tween::MemberSetter* set = Tween::SetterFor<Vector3>(gauge, Name("point"));
    Tween::MemberGetter* get = Tween::GetterFor<Vector3>(gauge, Name("point"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(set->target, gauge);
    EXPECT_TRUE(Near(Tween::GetMember<Vector3>(get), {1, 2, 3}));
    Tween::SetMember<Vector3>(set, {4, 5, 6});
    EXPECT_TRUE(Near(gauge->point, {4, 5, 6}));
    EXPECT_THROW(Tween::SetMember<float>(nullptr, 1.0f), ambrel::ManagedException);
}

// A one-axis entry has to read the whole vector afresh at each step and replace only its own
// component. If it kept the vector from the start, x and z would jump back to 1 and 3 in the
// second step.
TEST_F(EntryTest, OneAxisLeavesTheOtherComponentsAsOthersChangeThem)
{
    Gauge* gauge = NewGauge();
    gauge->point = {1, 2, 3};
    Tweener* t = Build(gauge, 1.0f, NewParameters()->AddNamedVector3Y(Name("point"), 10, false));
    Advance(t, 0.5f);
    EXPECT_TRUE(Near(gauge->point, {1, 6, 3}));
    gauge->point.x = -5; // another script moves x and z
    gauge->point.z = 9;
    Advance(t, 0.25f);
    // y runs from 2 to 10 and stands at 2 + 0.75 * 8 = 8 after 0.75 s, while x and z keep what was
    // written in between.
    EXPECT_TRUE(Near(gauge->point, {-5, 8, 9}));
}

TEST_F(EntryTest, RetargetHalfwayHeadsFromWhereTheValueIsToTheNewEndOnTheRunningClock)
{
    Transform* moved = NewTransform(world, "Moved");
    TweenParameters* p = NewParameters()->AddPosition(10, 0, 0, false);
    Tweener* t = Build(moved, 1.0f, p);
    Advance(t, 0.5f);
    EXPECT_TRUE(Near(moved->get_position(), {5, 0, 0}));
    // The cast is unchecked. It holds because AddPosition added the only entry, and that entry is
    // a Vector3 one.
    auto* entry = static_cast<Tween::Vector3TweenProperty*>(ambrel::ListGet(t->properties, 0));
    entry->Retarget(Vector3{5, 10, 0});
    // A step of 0 writes the value again without moving the clock. Half the time is already used
    // up, so y goes at once from 0 to 0.5 * 10 = 5 instead of starting gently from the current
    // point.
    Advance(t, 0.0f);
    EXPECT_TRUE(Near(moved->get_position(), {5, 5, 0})) << "halfway from (5, 0, 0) to the new end";
    Advance(t, 0.5f);
    EXPECT_TRUE(Near(moved->get_position(), {5, 10, 0}));
}

TEST_F(EntryTest, EntriesAreEqualWhenTheyAnimateTheSameProperty)
{
    using namespace Tween;
    // An empty path will do, since the entries are only built and compared, never bound to a
    // target or run. Sharing one path keeps it from being the cause of a difference.
    SplinePath* path = VE::New<SplinePath>(NodeList::New(), false);
    struct Case
    {
        const char* what;
        TweenProperty* (*a)(SplinePath*);
        TweenProperty* (*b)(SplinePath*);
        bool equal;
    } cases[] = {
        {"positions of one space",
         [](SplinePath*) -> TweenProperty* { return VE::New<PositionProperty>(Vector3{}, false, false); },
         [](SplinePath*) -> TweenProperty* {
             // End value and relative flag differ from the first entry on purpose: equality looks
             // at the animated property and its space, not at where the tween leads.
             return VE::New<PositionProperty>(Vector3{1, 1, 1}, true, false);
         },
         true},
        {"positions of two spaces",
         [](SplinePath*) -> TweenProperty* { return VE::New<PositionProperty>(Vector3{}, false, false); },
         [](SplinePath*) -> TweenProperty* { return VE::New<PositionProperty>(Vector3{}, false, true); }, false},
        {"position and path position",
         [](SplinePath*) -> TweenProperty* { return VE::New<PositionProperty>(Vector3{}, false, true); },
         [](SplinePath* s) -> TweenProperty*
         { return VE::New<PathPositionProperty>(s, false, true, LookAtKind::None, nullptr); },
         true},
        {"path positions of two spaces",
         [](SplinePath* s) -> TweenProperty*
         { return VE::New<PathPositionProperty>(s, false, true, LookAtKind::None, nullptr); },
         [](SplinePath* s) -> TweenProperty*
         { return VE::New<PathPositionProperty>(s, false, false, LookAtKind::None, nullptr); },
         false},
        {"the two Euler kinds",
         [](SplinePath*) -> TweenProperty* { return VE::New<EulerAnglesProperty>(Vector3{}, false, true); },
         [](SplinePath*) -> TweenProperty* { return VE::New<EulerRotationProperty>(Vector3{}, false, true); }, true},
        {"the two Euler kinds in two spaces",
         [](SplinePath*) -> TweenProperty* { return VE::New<EulerAnglesProperty>(Vector3{}, false, true); },
         [](SplinePath*) -> TweenProperty* { return VE::New<EulerRotationProperty>(Vector3{}, false, false); }, false},
        {"quaternion and Euler rotation",
         [](SplinePath*) -> TweenProperty* { return VE::New<QuaternionRotationProperty>(Quaternion{}, false, false); },
         [](SplinePath*) -> TweenProperty* { return VE::New<EulerRotationProperty>(Vector3{}, false, false); }, false},
        {"scale and path scale",
         [](SplinePath*) -> TweenProperty* { return VE::New<LocalScaleProperty>(Vector3{}, false); },
         [](SplinePath* s) -> TweenProperty* { return VE::New<PathScaleProperty>(s, false); }, true},
        {"shakes of the same kinds",
         [](SplinePath*) -> TweenProperty*
         { return VE::New<ShakeProperty>(ShakeKinds::Position, 1, false, Vector3{}); },
         [](SplinePath*) -> TweenProperty* { return VE::New<ShakeProperty>(ShakeKinds::Position, 3, true, Vector3{}); },
         true},
        {"shakes of other kinds",
         [](SplinePath*) -> TweenProperty*
         { return VE::New<ShakeProperty>(ShakeKinds::Position, 1, false, Vector3{}); },
         [](SplinePath*) -> TweenProperty* { return VE::New<ShakeProperty>(ShakeKinds(5), 1, false, Vector3{}); },
         false},
        {"material colours of one property",
         [](SplinePath*) -> TweenProperty* { return VE::New<MaterialColorProperty>(Name("_Color"), Color{}, false); },
         [](SplinePath*) -> TweenProperty* { return VE::New<MaterialColorProperty>(Name("_Color"), Color{}, true); },
         true},
        {"material colours of two properties",
         [](SplinePath*) -> TweenProperty* { return VE::New<MaterialColorProperty>(Name("_Color"), Color{}, false); },
         [](SplinePath*) -> TweenProperty* { return VE::New<MaterialColorProperty>(Name("_Tint"), Color{}, false); },
         false},
        {"named entries of one name, whatever their class",
         [](SplinePath*) -> TweenProperty* { return VE::New<NamedFloatProperty>(Name("level"), 1.0f, false); },
         [](SplinePath* s) -> TweenProperty* { return VE::New<NamedVector3PathProperty>(Name("level"), s, false); },
         true},
        {"named entries of two names",
         [](SplinePath*) -> TweenProperty* { return VE::New<NamedColorProperty>(Name("tint"), Color{}, false); },
         [](SplinePath*) -> TweenProperty* { return VE::New<NamedColorProperty>(Name("tone"), Color{}, false); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TweenProperty* a = c.a(path);
        TweenProperty* b = c.b(path);
        // Equals is called through virtual dispatch, so the class of the left operand picks the
        // override. Rows that mix classes, such as position and path position, can therefore
        // disagree by direction, and both are checked.
        EXPECT_EQ(ambrel::CallVirtual<&TweenProperty::Equals>(a, b), c.equal);
        EXPECT_EQ(ambrel::CallVirtual<&TweenProperty::Equals>(b, a), c.equal);
        // Comparing with null must answer false and not raise.
        EXPECT_FALSE(ambrel::CallVirtual<&TweenProperty::Equals>(a, nullptr));
    }
}

// The duplicate check rests on entry equality, so another end value and the relative flag do not
// make the second position distinct. World and local position count as two properties, and both
// stay.
TEST_F(EntryTest, ASecondEntryOfTheSamePropertyIsRejectedWhenTheTweenIsBuilt)
{
    Transform* moved = NewTransform(world, "Moved");
    LogRecorder log;
    Tweener* same = Build(moved, 1.0f, NewParameters()->AddPosition(1, 0, 0, false)->AddPosition(2, 0, 0, true));
    EXPECT_EQ(same->properties->size, 1);
    EXPECT_TRUE(log.Contains(Tweener::kDuplicateMessage));
    Tweener* spaces =
        Build(moved, 1.0f, NewParameters()->AddPosition(1, 0, 0, false)->AddLocalPosition(2, 0, 0, false));
    EXPECT_EQ(spaces->properties->size, 2);
}

// The start value differs per target, so the entry in the parameters cannot hold it for both. The
// level of a runs from 0 to 50 and that of b from 100 to 50, which gives 25 and 75 halfway.
TEST_F(EntryTest, OneParametersObjectAnimatesTwoTargetsThroughClonesBoundToEach)
{
    Gauge* a = NewGauge();
    Gauge* b = NewGauge();
    b->level = 100;
    TweenParameters* p = NewParameters()->AddNamedFloat(Name("level"), 50, false);
    Tweener* ta = Build(a, 1.0f, p);
    // Both tweeners are built before either advances. If they shared one entry, this second build
    // would bind it to b and a would no longer move as expected.
    Tweener* tb = Build(b, 1.0f, p);
    Advance(ta, 0.5f);
    Advance(tb, 0.5f);
    EXPECT_FLOAT_EQ(a->level, 25);
    EXPECT_FLOAT_EQ(b->level, 75);
}

TEST_F(EntryTest, AColourEntryAnimatesARenderersOwnMaterialAndRefusesAGameObjectWithoutOne)
{
    VE::GameObject* go = world.NewGameObject("Drawn");
    auto* renderer = go->AddComponent<VE::MeshRenderer>();
    VE::Material* shared = NewColorMaterial();
    renderer->set_material(shared);
    // The target is the renderer itself here, while the table above covers the game object that
    // carries one.
    Tweener* t = Build(renderer, 1.0f, NewParameters()->AddMaterialColor(Name("_Color"), 0, 0, 0, 1, false));
    Advance(t, 1.0f);
    // get_material yields the renderer's own material, which has gone black. The one passed to
    // set_material stays white, so other renderers using it would not change colour.
    EXPECT_TRUE(Near(V4(renderer->get_material()->GetColor(Name("_Color"))), {0, 0, 0, 1}));
    EXPECT_TRUE(Near(V4(shared->GetColor(Name("_Color"))), {1, 1, 1, 1})) << "the shared material stays";

    VE::GameObject* bare = world.NewGameObject("Bare");
    // A game object without a renderer raises while the tweener is being built, unlike the gauge
    // below, which can never carry a material and is merely refused, leaving no entries.
    EXPECT_THROW(Build(bare, 1.0f, NewParameters()->AddMaterialColor(Name("_Color"), 0, 0, 0, 1, false)),
                 ambrel::ManagedException);
    LogRecorder log;
    Tweener* refused = Build(NewGauge(), 1.0f, NewParameters()->AddMaterialColor(Name("_Color"), 0, 0, 0, 1, false));
    EXPECT_EQ(refused->properties->size, 0) << "no material-bearing target";
}
} // namespace
