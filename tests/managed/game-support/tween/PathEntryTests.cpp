// The path-following entries: positions along known paths of each solver,
// from-tweens backwards, relative ones offset by the start, turning along
// the path (smoothed, one frame behind) or toward a look target, the path
// scale and a named Vector3 on a path; two tweens sharing one path in
// opposite directions; the smoothed values.
#include "Runtime/player/TimeManager.h"
#include "tests/managed/game-support/tween/EntryTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using namespace tweentest;
using Tween::LookAtKind;
using Tween::SmoothedQuaternion;
using Tween::SmoothedVector3;
using Tween::SmoothingKind;
using Tween::SplinePath;
namespace NodeList = Tween::NodeList;

// Runs path tweens in fixed steps and compares each moved object with a second path over the same
// nodes, so expected points come from the path class itself, backed by a few points worked out by
// hand. NewPath makes the path a tween follows, and Reference makes an independent, built one.
// Build and Advance step a single tween; the smoothed turning runs through the engine's frames
// instead. The last tests use no tween: smoothed values read the game clock themselves, so At has
// to set the time before a value gets its target and before each read.
class PathEntryTest : public ::testing::Test
{
protected:
    // Game time, set directly.
    void At(double seconds) { world.Time().SetTimes(seconds, seconds); }
    TweenWorld world;
};

// The number of nodes picks the curve unless straight is set: two give a line, three a quadratic,
// four a cubic, and five Catmull-Rom.
SplinePath* NewPath(std::initializer_list<Vector3> nodes, bool straight = false)
{
    ambrel::List* list = NodeList::New();
    for (const Vector3& n : nodes)
        NodeList::Add(list, n);
    return VE::New<SplinePath>(list, straight);
}

// The outer two nodes only shape the curve, so the path runs from (0, 0, 0) to (4, 0, 0). They are
// not mirror images, which makes the reversed path a separate case to check.
const std::initializer_list<Vector3> kCatmullRomNodes = {{-1, 0, 0}, {0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {6, -1, 0}};

// A path of its own over the same nodes, built, in either direction.
SplinePath* Reference(std::initializer_list<Vector3> nodes, bool reversed)
{
    SplinePath* path = NewPath(nodes);
    // Reversing comes before BuildPath, so that what is built belongs to the reversed order.
    if (reversed)
        path->ReverseNodes();
    path->BuildPath();
    return path;
}

// World yaw in degrees; 90 is facing along +x.
float Yaw(Transform* t)
{
    return YawOf(t->get_rotation());
}

TEST_F(PathEntryTest, APositionFollowsThePathAtConstantSpeedForEachSolver)
{
    // Each shape is symmetric, so half its length lies at curve parameter 0.5 and can be worked
    // out by hand. The quadratic gives y = 0.5 * 5 = 2.5, the cubic y = (3 * 4 + 3 * 4) / 8 = 3.
    struct Case
    {
        const char* what;
        std::initializer_list<Vector3> nodes;
        Vector3 atHalf; // the point halfway along the length
    } cases[] = {
        {"two nodes: straight", {{0, 0, 0}, {10, 0, 0}}, {5, 0, 0}},
        {"three nodes: quadratic, symmetric", {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}}, {5, 2.5f, 0}},
        {"four nodes: cubic, symmetric", {{0, 0, 0}, {0, 4, 0}, {10, 4, 0}, {10, 0, 0}}, {5, 3, 0}},
        {"five nodes: Catmull-Rom from node 1 to node 3",
         {{-1, 0, 0}, {0, 0, 0}, {2, 2, 0}, {4, 0, 0}, {5, 0, 0}},
         {2, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start lies far off every path, so an offset wrongly added to the positions would
        // show at once.
        Transform* moved = NewTransform(world, "Moved", {50, 50, 50});
        SplinePath* path = NewPath(c.nodes);
        Tweener* t = Build(moved, 1.0f, NewParameters()->AddPathPosition(path, LookAtKind::None, nullptr, false));
        // A separate path object, so the expected points do not depend on what the tween did to
        // its own.
        SplinePath* reference = Reference(c.nodes, false);
        for (float time : {0.25f, 0.5f, 0.75f, 1.0f})
        {
            Advance(t, 0.25f);
            EXPECT_TRUE(Near(moved->get_position(), reference->GetPointOnPath(time))) << "at " << time;
            // Comparing floats with == is exact here, since 0.5 is listed as the same literal and
            // has an exact binary form.
            if (time == 0.5f)
            {
                EXPECT_TRUE(Near(moved->get_position(), c.atHalf, 0.05f)) << "halfway";
            }
        }
        EXPECT_TRUE(Near(moved->get_position(), reference->GetPointOnPath(1.0f)));
        EXPECT_EQ(moved->get_rotation(), Quaternion::get_identity()) << "no turning asked for";
    }
}

TEST_F(PathEntryTest, AFromTweenRunsThePathBackwardsAndARelativeOneFromWhereTheObjectStands)
{
    // The object starts at (3, 3, 0), and the path is 10 long on x. After 0.25 s the plain tween
    // is at 2.5, the from-tween at 10 - 2.5 = 7.5, and the relative one at 3 + 2.5 = 5.5 with y
    // kept at 3.
    struct Case
    {
        const char* what;
        bool from;
        bool relative;
        bool local;
        Vector3 at[2]; // at 0.25 s and at the end of 1 s
    } cases[] = {
        {"to", false, false, false, {{2.5f, 0, 0}, {10, 0, 0}}},
        {"from: last node to first", true, false, false, {{7.5f, 0, 0}, {0, 0, 0}}},
        {"relative: offset by the start", false, true, false, {{5.5f, 3, 0}, {13, 3, 0}}},
        {"local, under a parent at (100, 0, 0)", false, false, true, {{102.5f, 0, 0}, {110, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* parent = NewTransform(world, "Parent", {100, 0, 0});
        Transform* moved = NewTransform(world, "Moved", {3, 3, 0});
        if (c.local)
            moved->SetParent(parent);
        TweenParameters* p = NewParameters();
        // The entry is built directly to set its local flag, the third argument. The checks read
        // world positions, so the parent's 100 appears in them: 100 + 2.5 = 102.5.
        if (c.local)
            p->AddEntry(VE::New<Tween::PathPositionProperty>(NewPath({{0, 0, 0}, {10, 0, 0}}), false, true,
                                                             LookAtKind::None, nullptr));
        else
            p->AddPathPosition(NewPath({{0, 0, 0}, {10, 0, 0}}), LookAtKind::None, nullptr, c.relative);
        if (c.from)
            p->SetIsFrom();
        Tweener* t = Build(moved, 1.0f, p);
        Advance(t, 0.25f);
        EXPECT_TRUE(Near(moved->get_position(), c.at[0]));
        Advance(t, 0.75f);
        EXPECT_TRUE(Near(moved->get_position(), c.at[1]));
    }
}

TEST_F(PathEntryTest, TwoTweensSharingOnePathInOppositeDirectionsFollowTheirOwnWays)
{
    SplinePath* shared = NewPath(kCatmullRomNodes);
    // The nodes are copied out by value, so a later change to the shared list cannot change what
    // it is compared with.
    const std::vector<Vector3> nodesBefore(NodeList::Items(shared->get_nodes()),
                                           NodeList::Items(shared->get_nodes()) + NodeList::Count(shared->get_nodes()));
    Transform* forward = NewTransform(world, "Forward");
    Transform* backward = NewTransform(world, "Backward");
    Tweener* to = Build(forward, 1.0f, NewParameters()->AddPathPosition(shared, LookAtKind::None, nullptr, false));
    Tweener* from =
        Build(backward, 1.0f, NewParameters()->AddPathPosition(shared, LookAtKind::None, nullptr, false)->SetIsFrom());
    // One reference for each direction, both apart from the shared path.
    SplinePath* ahead = Reference(kCatmullRomNodes, false);
    SplinePath* behind = Reference(kCatmullRomNodes, true);

    Advance(to, 0.25f); // the to-tween starts first
    EXPECT_TRUE(Near(forward->get_position(), ahead->GetPointOnPath(0.25f)));
    Advance(from, 0.25f); // then the from-tween starts on the same path
    EXPECT_TRUE(Near(backward->get_position(), behind->GetPointOnPath(0.25f)));
    // The two tweens take turns on each step, so any state one leaves in the shared path would
    // push the other off its way on its next update.
    for (float time : {0.5f, 0.75f, 1.0f})
    {
        SCOPED_TRACE(time);
        Advance(to, 0.25f);
        Advance(from, 0.25f);
        EXPECT_TRUE(Near(forward->get_position(), ahead->GetPointOnPath(time))) << "the to-tween keeps its way";
        EXPECT_TRUE(Near(backward->get_position(), behind->GetPointOnPath(time)));
    }
    EXPECT_TRUE(Near(forward->get_position(), {4, 0, 0}));
    EXPECT_TRUE(Near(backward->get_position(), {0, 0, 0}));

    // A third tween starting now still sees the path as it was made.
    Transform* late = NewTransform(world, "Late");
    Tweener* again = Build(late, 1.0f, NewParameters()->AddPathPosition(shared, LookAtKind::None, nullptr, false));
    Advance(again, 0.5f);
    EXPECT_TRUE(Near(late->get_position(), ahead->GetPointOnPath(0.5f)));
    // A fatal check, because the loop below indexes the list up to the old count.
    ASSERT_EQ(NodeList::Count(shared->get_nodes()), int32_t(nodesBefore.size()));
    for (size_t i = 0; i < nodesBefore.size(); ++i)
        EXPECT_TRUE(Near(NodeList::Get(shared->get_nodes(), int32_t(i)), nodesBefore[i])) << "node " << i;
    EXPECT_FALSE(shared->nodesReversed);
}

// The error has to come from the first update: Build stands outside EXPECT_THROW, so an exception
// raised there would fail the test.
TEST_F(PathEntryTest, APathWithTooFewNodesRaisesAManagedErrorInsteadOfReadingPastItsEnd)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Vector3> nodes;
        bool from;
    } cases[] = {
        {"a from-tween starts at the last node of none", {}, true},
        {"Catmull-Rom of one node", {{1, 1, 1}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Transform* moved = NewTransform(world, "Moved");
        TweenParameters* p = NewParameters()->AddPathPosition(NewPath(c.nodes), LookAtKind::None, nullptr, false);
        if (c.from)
            p->SetIsFrom();
        Tweener* t = Build(moved, 1.0f, p);
        EXPECT_THROW(Advance(t, 0.5f), ambrel::ManagedException);
    }
}

TEST_F(PathEntryTest, AlongThePathTheObjectTurnsTowardItsWaySmoothedAndAFrameBehind)
{
    Transform* moved = NewTransform(world, "Moved");
    TweenEngine::To(
        moved, 2.0f,
        NewParameters()->AddPathPosition(NewPath({{0, 0, 0}, {10, 0, 0}}), LookAtKind::AlongPath, nullptr, false));
    world.Frame(0.02);
    EXPECT_NEAR(Yaw(moved), 0.0f, 1e-3f) << "the first update only starts turning";
    float previous = 0;
    // Frame 40 is at 0.8 s of 2 s, so the object is still under way. The strict rise shows that
    // the turn is renewed as it goes: a single smoothing of 0.2 s would be over in ten frames and
    // then stand still.
    for (int frame = 2; frame <= 40; ++frame)
    {
        world.Frame(0.02);
        const float yaw = Yaw(moved);
        EXPECT_GT(yaw, previous) << "frame " << frame;
        EXPECT_LE(yaw, 90.0f + 1e-3f);
        previous = yaw;
    }
    EXPECT_GT(previous, 88.0f) << "facing along +x";
}

TEST_F(PathEntryTest, ALookTargetIsFacedAndAMissingOneTurnsNothing)
{
    for (bool withTarget : {true, false})
    {
        SCOPED_TRACE(withTarget);
        Transform* moved = NewTransform(world, "Moved");
        // A starting yaw other than 0 tells an untouched rotation from one reset to identity.
        moved->set_rotation(Quaternion::Euler(0, 20, 0));
        Transform* watched = withTarget ? NewTransform(world, "Watched", {5, 0, 10}) : nullptr;
        Tweener* t = Build(
            moved, 1.0f,
            NewParameters()->AddPathPosition(NewPath({{0, 0, 0}, {10, 0, 0}}), LookAtKind::Target, watched, false));
        for (int i = 0; i < 4; ++i)
        {
            Advance(t, 0.25f);
            if (!withTarget)
            {
                EXPECT_NEAR(Yaw(moved), 20.0f, 1e-3f);
                continue;
            }
            // The turn happens before the move: the object faced the target from where it was.
            const Vector3 before = NewPath({{0, 0, 0}, {10, 0, 0}}, true)->GetPointOnPath(0.25f * float(i));
            const Vector3 forward = moved->get_rotation() * Vector3{0, 0, 1};
            const Vector3 toTarget = (watched->get_position() - before).get_normalized();
            // With both vectors of length 1 the dot product is the cosine of the angle between
            // them, and 0.999 allows about 2.6 degrees. Facing from the position after the move
            // would give about 0.98 or less, so the bound tells the two orders apart.
            EXPECT_GT(Vector3::Dot(forward, toTarget), 0.999f) << "update " << i;
        }
    }
}

TEST_F(PathEntryTest, TheScaleAndANamedVectorFollowTheirPaths)
{
    Transform* grown = NewTransform(world, "Grown");
    Tweener* scale =
        Build(grown, 1.0f, NewParameters()->AddPathScale(NewPath({{1, 1, 1}, {3, 5, 1}}), false)->SetIsFrom());
    Gauge* gauge = NewGauge();
    gauge->point = {1, 1, 1};
    Tweener* named =
        Build(gauge, 1.0f, NewParameters()->AddNamedPath(Name("point"), NewPath({{0, 0, 0}, {4, 0, 0}}), true));
    Advance(scale, 0.5f);
    Advance(named, 0.5f);
    // The midpoint is the same in both directions; the check at the end is what proves that the
    // scale ran backwards.
    EXPECT_TRUE(Near(grown->get_localScale(), {2, 3, 1}));
    // The start (1, 1, 1) plus half of the 4 on x gives 3, and the full path gives 5.
    EXPECT_TRUE(Near(gauge->point, {3, 1, 1})) << "relative: from where the point was";
    Advance(scale, 0.5f);
    Advance(named, 0.5f);
    EXPECT_TRUE(Near(grown->get_localScale(), {1, 1, 1})) << "from: back to the first node";
    EXPECT_TRUE(Near(gauge->point, {5, 1, 1}));

    LogRecorder log;
    Tweener* refused =
        Build(gauge, 1.0f, NewParameters()->AddNamedPath(Name("level"), NewPath({{0, 0, 0}, {1, 0, 0}}), false));
    // A refused entry does not stop the tween from being made; it just has no properties.
    EXPECT_EQ(refused->properties->size, 0) << "a float is no Vector3";
}

TEST_F(PathEntryTest, ASmoothedValueReachesItsTargetAfterTheSmoothingTimeAndStays)
{
    At(1.0);
    // A value converted from a plain one starts at rest there; SetTarget begins the move at the
    // current game time.
    SmoothedQuaternion q = SmoothedQuaternion::op_Implicit(Quaternion::get_identity());
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    q.SetTarget(turned);
    EXPECT_NEAR(YawOf(q.get_Value()), 0.0f, 1e-3f);
    At(1.1);
    EXPECT_NEAR(YawOf(q.get_Value()), 45.0f, 0.5f) << "halfway by the lerp";
    At(1.2);
    EXPECT_EQ(q.get_Value(), turned) << "there after 0.2 s";
    // Long after the end the value is still exactly the target, so the progress does not run past
    // 1.
    At(3.0);
    EXPECT_EQ(q.get_Value(), turned);
    EXPECT_FLOAT_EQ(q.get_y(), turned.y);

    SmoothedVector3 v = SmoothedVector3::op_Implicit(Vector3{1, 2, 3});
    // The clock still stands at 3.0 here, so 3.1 is halfway through the 0.2 s: y = 2 + (10 - 2) /
    // 2 = 6, while x and z keep their values.
    v.set_y(10); // a new target from the old one with y replaced
    At(3.1);
    EXPECT_TRUE(Near(v.get_Value(), {1, 6, 3}));
    SmoothedVector3 still = SmoothedVector3::op_Implicit(Vector3{1, 2, 3});
    still.smoothingKind = SmoothingKind(2);
    still.SetTarget(Vector3{9, 9, 9});
    // 0.9 s after the target was set, well beyond the 0.2 s in which the other values arrive.
    At(4.0);
    EXPECT_TRUE(Near(still.get_Value(), {1, 2, 3})) << "kind 2 never moves";
}

TEST_F(PathEntryTest, ASmoothingTimeOfZeroReachesTheTargetAtOnceInsteadOfDividingByZero)
{
    At(1.0);
    SmoothedQuaternion q = SmoothedQuaternion::op_Implicit(Quaternion::get_identity());
    q.smoothingDuration = 0;
    const Quaternion turned = Quaternion::Euler(0, 90, 0);
    // Elapsed time and duration are both 0 at the read, and 0 / 0 would be NaN in every component.
    q.SetTarget(turned); // no game time passes before the read
    const Quaternion now = q.get_Value();
    EXPECT_FALSE(std::isnan(now.x) || std::isnan(now.y) || std::isnan(now.z) || std::isnan(now.w));
    EXPECT_EQ(now, turned);
    // The vector takes the slerp branch, from a zero vector that has no direction to turn from.
    SmoothedVector3 v = SmoothedVector3::op_Implicit(Vector3{0, 0, 0});
    v.smoothingKind = SmoothingKind::Slerp;
    v.smoothingDuration = 0;
    v.SetTarget(Vector3{0, 4, 0});
    EXPECT_TRUE(Near(v.get_Value(), {0, 4, 0}));
}
} // namespace
