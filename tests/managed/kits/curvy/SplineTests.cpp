// The spline kit in a playing world: control points in order through add,
// delete and the two clears, the approximation of straight and bezier
// segments, the nearest point with its segment, groups and the list of all
// splines.
#include "managed/kits/curvy/Curvy.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace kittest;
using Curvy::ControlPoint;
using Curvy::Spline;
using Curvy::SplineInterpolation;
using VE::Vector3;

// Reads the spline's own list. The tests compare the pointers, so both the identity and the order
// of the points count.
std::vector<ControlPoint*> PointsOf(Spline* spline)
{
    std::vector<ControlPoint*> points;
    for (int32_t i = 0; i < spline->get_ControlPointCount(); ++i)
        points.push_back(spline->GetControlPoint(i));
    return points;
}

// The control points among the spline object's live children, in child order.
std::vector<ControlPoint*> ChildPointsOf(Spline* spline)
{
    std::vector<ControlPoint*> points;
    VE::Transform* t = spline->get_transform();
    // Children without a ControlPoint are skipped, so the result can be compared directly with
    // PointsOf.
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (auto* p = t->GetChild(i)->GetComponent<ControlPoint>())
            points.push_back(p);
    return points;
}

// A failure is reported at the lines in here, not at the caller's, which is why several callers
// add a SCOPED_TRACE.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class SplineTest : public ::testing::Test
{
protected:
    World world;

    // Chains the points by handing each Add the one before it, null for the first, and places each
    // in world space after it was added. No frame runs in here, so a test that needs a started
    // spline calls world.Frame() itself.
    Spline* NewSpline(const char* name, std::vector<Vector3> positions,
                      SplineInterpolation mode = SplineInterpolation::Linear, bool closed = false)
    {
        VE::GameObject* go = world.NewGameObject(name);
        auto* spline = world.Add<Spline>(go);
        spline->set_Interpolation(mode);
        spline->set_Closed(closed);
        ControlPoint* last = nullptr;
        for (Vector3 p : positions)
        {
            last = spline->Add(last);
            last->get_transform()->set_position(p);
        }
        return spline;
    }
};

TEST_F(SplineTest, AddPutsTheNewPointAfterTheGivenOneAndTheChildrenFollowTheList)
{
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {2, 0, 0}});
    ControlPoint* first = spline->GetControlPoint(0);
    ControlPoint* second = spline->GetControlPoint(1);
    // Add with a point inserts behind that point; Add without one appends at the end of the list.
    ControlPoint* middle = spline->Add(first);
    ControlPoint* end = spline->Add();

    EXPECT_EQ(PointsOf(spline), (std::vector<ControlPoint*>{first, middle, second, end}));
    EXPECT_EQ(ChildPointsOf(spline), PointsOf(spline)) << "the point objects are children in list order";
    EXPECT_EQ(middle->get_Spline(), spline);
    {
        SCOPED_TRACE("a new point starts where its predecessor is");
        // The middle point sits on the first one at (0, 0, 0), not halfway to the second at (1, 0,
        // 0).
        ExpectNear(middle->get_transform()->get_position(), {0, 0, 0});
    }
}

TEST_F(SplineTest, DeleteAndClearTakePointsOutAtOnceAndTheirObjectsAtTheEndOfTheFrame)
{
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    world.Frame();
    ControlPoint* a = spline->GetControlPoint(0);
    ControlPoint* b = spline->GetControlPoint(1);
    ControlPoint* c = spline->GetControlPoint(2);

    // The point leaves the list at once, while its object lives on until the frame ends. A refresh
    // that gathers points from the children must therefore leave out one that is already marked
    // for destruction.
    spline->Delete(b, true);
    EXPECT_EQ(PointsOf(spline), (std::vector<ControlPoint*>{a, c})) << "the refresh does not take the dying point back";
    world.Frame();
    // The managed pointer outlives the engine object; op_Implicit tells whether the object behind
    // it still exists.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(b));
    // Refreshes once more now that the object is really gone, to show that the list stays the same
    // in both states.
    spline->Refresh();
    EXPECT_EQ(PointsOf(spline), (std::vector<ControlPoint*>{a, c}));

    // Clear empties the list in the call itself; the two objects and the child count follow only
    // after the next frame.
    spline->Clear();
    EXPECT_EQ(spline->get_ControlPointCount(), 0);
    world.Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(a));
    EXPECT_FALSE(VE::EngineObject::op_Implicit(c));
    EXPECT_EQ(spline->get_transform()->get_childCount(), 0);
}

TEST_F(SplineTest, TheListClearKeepsThePointsAndTheRefreshCollectsThemAgainInChildOrder)
{
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    const std::vector<ControlPoint*> before = PointsOf(spline);
    // Unlike Clear, this leaves the child objects alone, so the points read afterwards are the
    // same pointers in the same order.
    Spline::ClearList(spline);
    EXPECT_EQ(PointsOf(spline), before);
    EXPECT_TRUE(spline->get_IsInitialized());
}

TEST_F(SplineTest, TheSplineIsInitialisedOnceItStarted)
{
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {1, 0, 0}});
    // The cast selects the getter as SplineBase declares it, which stays false until a frame has
    // run. The list-clear test asks through Spline and gets true without any frame, so the two
    // calls are not interchangeable.
    EXPECT_FALSE(static_cast<Curvy::SplineBase*>(spline)->get_IsInitialized());
    world.Frame();
    EXPECT_TRUE(static_cast<Curvy::SplineBase*>(spline)->get_IsInitialized());
}

TEST_F(SplineTest, HandlesMirrorEachOtherUnlessIndependentAndTurnWithThePoint)
{
    Spline* spline = NewSpline("Path", {{1, 2, 0}});
    ControlPoint* p = spline->GetControlPoint(0);
    // While the handles are linked, setting one writes the negated offset to the other: in (1, 0)
    // makes out (-1, 0).
    p->set_HandleIn({1, 0, 0});
    ExpectNear(p->get_HandleOut(), {-1, 0, 0});
    // From here on the handles are separate, so the new out handle must leave the in handle at (1,
    // 0, 0).
    p->set_IndependentHandles(true);
    p->set_HandleOut({0, 3, 0});
    ExpectNear(p->get_HandleIn(), {1, 0, 0});

    p->get_transform()->set_rotation(VE::Quaternion::Euler(0, 0, 90));
    {
        SCOPED_TRACE("(1, 0) turned by 90 degrees, from (1, 2)");
        ExpectNear(p->HandleInPosition(), {1, 3, 0});
    }
    // Handles are offsets that turn with the point: (0, 3) turned by 90 degrees is (-3, 0), and
    // from (1, 2) that is (-2, 2).
    ExpectNear(p->HandleOutPosition(), {-2, 2, 0});
}

TEST_F(SplineTest, StraightSegmentsApproximateByTheirPointsAndAClosedSplineReturnsToItsStart)
{
    struct Case
    {
        bool closed;
        std::vector<Vector3> expected;
    } cases[] = {
        {false, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
        {true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        Spline* spline = NewSpline("Path", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, SplineInterpolation::Linear, c.closed);
        ambrel::ArrayOf<Vector3>* points = spline->GetApproximation();
        // The length is asserted before the loop indexes the array. Closing adds one entry, the
        // start point again, so 3 points give 4.
        ASSERT_EQ(points->length, c.expected.size()) << "closed " << c.closed;
        for (size_t i = 0; i < c.expected.size(); ++i)
            ExpectNear((*points)[i], c.expected[i]);
    }
}

TEST_F(SplineTest, BezierSegmentsFollowTheHandlesInGranularitySteps)
{
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {4, 0, 0}}, SplineInterpolation::Bezier);
    // Four steps per segment give the samples t = 0, 0.25, 0.5, 0.75 and 1, so 5 points, with
    // index 2 at the middle.
    spline->granularity = 4;
    ControlPoint* a = spline->GetControlPoint(0);
    ControlPoint* b = spline->GetControlPoint(1);
    a->set_IndependentHandles(true);
    b->set_IndependentHandles(true);
    // The segment from a to b is shaped by the out handle of a and the in handle of b. At t = 0.5
    // the inner two control points weigh 3/8 each, so y = 3/8 * 2 + 3/8 * 2 = 1.5.
    a->set_HandleOut({0, 2, 0});
    b->set_HandleIn({0, 2, 0});

    ambrel::ArrayOf<Vector3>* points = spline->GetApproximation();
    ASSERT_EQ(points->length, 5u);
    ExpectNear((*points)[0], {0, 0, 0});
    // Control polygon (0,0) (0,2) (4,2) (4,0): at t = 0.5, (2, 1.5).
    ExpectNear((*points)[2], {2, 1.5f, 0});
    ExpectNear((*points)[4], {4, 0, 0});

    // The points are children and move along. The argument false asks for world positions, so x =
    // 2 becomes 12; true asks for positions relative to the spline, which stay as they were.
    spline->get_transform()->set_position({10, 0, 0});
    ambrel::ArrayOf<Vector3>* world = spline->GetApproximation(false);
    ambrel::ArrayOf<Vector3>* local = spline->GetApproximation(true);
    {
        SCOPED_TRACE("the points moved with the spline's object");
        ExpectNear((*world)[2], {12, 1.5f, 0});
    }
    ExpectNear((*local)[2], {2, 1.5f, 0});
}

TEST_F(SplineTest, TheNearestPointLiesOnTheCurveAndNamesTheSegmentThatHoldsIt)
{
    // A closed square has four segments, each named by its starting point. Segment 3 runs from (0,
    // 2) back to (0, 0).
    Spline* spline = NewSpline("Path", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, SplineInterpolation::Linear,
                               true);
    struct Case
    {
        Vector3 query;
        Vector3 nearest;
        int segment;
    } cases[] = {
        {{1, -1, 0}, {1, 0, 0}, 0},
        {{3, 1.5f, 0}, {2, 1.5f, 0}, 1},
        {{0.5f, 2.5f, 0}, {0.5f, 2, 0}, 2},
        {{-1, 1, 0}, {0, 1, 0}, 3}, // the closing segment
    };
    for (const Case& c : cases)
    {
        // Reset for each query, so that a result left by the previous case cannot pass for this
        // one.
        ControlPoint* segment = nullptr;
        const Vector3 nearest = spline->NearestPoint(c.query, segment);
        ExpectNear(nearest, c.nearest, 1e-3f);
        EXPECT_EQ(segment, spline->GetControlPoint(c.segment)) << c.segment;
    }

    Spline* curve = NewSpline("Curve", {{0, 0, 0}, {4, 0, 0}}, SplineInterpolation::Bezier);
    curve->GetControlPoint(0)->set_IndependentHandles(true);
    curve->GetControlPoint(0)->set_HandleOut({0, 2, 0});
    curve->GetControlPoint(1)->set_IndependentHandles(true);
    curve->GetControlPoint(1)->set_HandleIn({0, 2, 0});
    ControlPoint* segment = nullptr;
    {
        SCOPED_TRACE("the top of the arc");
        // The query lies straight above the middle of the arc, so the nearest point is the one at
        // t = 0.5. The tolerance is wider than the default of ExpectNear.
        ExpectNear(curve->NearestPoint({2, 5, 0}, segment), {2, 1.5f, 0}, 1e-3f);
    }
    EXPECT_EQ(segment, curve->GetControlPoint(0));
}

TEST_F(SplineTest, TheSegmentOfAnEmptyOrSinglePointSplineIsNoneOrThatPoint)
{
    Spline* empty = NewSpline("Empty", {});
    // A marker that is not null shows that the call itself writes null for an empty spline. It
    // points at nothing and must not be dereferenced.
    ControlPoint* segment = reinterpret_cast<ControlPoint*>(1);
    empty->NearestPoint({1, 1, 0}, segment);
    EXPECT_EQ(segment, nullptr);
    EXPECT_EQ(empty->GetApproximation()->length, 0u);

    Spline* single = NewSpline("Single", {{3, 3, 0}});
    single->NearestPoint({1, 1, 0}, segment);
    // The variable is null from the call before, so this also shows that the single point was
    // written to it.
    EXPECT_EQ(segment, single->GetControlPoint(0));
    EXPECT_EQ(single->GetApproximation()->length, 1u);
}

TEST_F(SplineTest, GroupsJoinTheirSplinesAndTheListOfAllNamesSplinesAndGroups)
{
    Spline* a = NewSpline("A", {{0, 0, 0}, {1, 0, 0}});
    Spline* b = NewSpline("B", {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}});
    VE::GameObject* go = world.NewGameObject("Group");
    auto* group = world.Add<Curvy::SplineGroup>(go);
    // The group takes its members from a managed array, which is made here with the element class
    // of Spline and filled by hand.
    group->splines = static_cast<ambrel::ArrayOf<Spline*>*>(ambrel::NewArray(VE::ManagedClassOf<Spline>(), 2));
    (*group->splines)[0] = a;
    (*group->splines)[1] = b;

    ambrel::ArrayOf<Vector3>* points = group->GetApproximation();
    // The members' points are joined in array order with nothing added between them: 2 from A and
    // 3 from B, so index 2 is the first point of B.
    ASSERT_EQ(points->length, 5u);
    ExpectNear((*points)[2], {5, 0, 0});
    EXPECT_FALSE(group->get_IsInitialized());
    world.Frame();
    EXPECT_TRUE(static_cast<Curvy::SplineBase*>(group)->get_IsInitialized());

    ambrel::ArrayOf<Curvy::SplineBase*>* all = Curvy::SplineBase::GetAllSplines();
    int splines = 0, groups = 0;
    // Counts by kind instead of comparing positions, so the test does not depend on the order of
    // the list. Each bool adds 0 or 1.
    for (Curvy::SplineBase* s : *all)
    {
        splines += s->IsSpline();
        groups += s->IsGroup();
    }
    EXPECT_EQ(splines, 2);
    EXPECT_EQ(groups, 1);
}
} // namespace
