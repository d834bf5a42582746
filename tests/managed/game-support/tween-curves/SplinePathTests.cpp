// Spline paths: the solver a node count picks, the curves, constant speed
// through the arc-length table, closing, reversing, node files and the gizmo
// drawing; degenerate nodes, partial node files and shared paths.
#include "Platform/ambrel/New.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/tween/SplinePath.h"
#include "tests/managed/game-support/tween-curves/CurvesTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <array>

namespace
{
using curvestest::Describe;
using curvestest::Finite;
using curvestest::GizmoEvent;
using curvestest::GizmoRecorder;
using curvestest::Near;
using curvestest::NodesIn;
using curvestest::NodesOf;
namespace NodeList = Tween::NodeList;
using Tween::SplinePath;
using Tween::SplineType;
using VeltoEngine::Color;
using VeltoEngine::Vector3;

SplinePath* MakePath(const std::vector<Vector3>& nodes, bool straight = false)
{
    return ambrel::New<SplinePath>(NodesOf(nodes), straight);
}

// Makes a managed array for the entry points that take one in place of a list.
ambrel::ArrayOf<Vector3>* ArrayOf(const std::vector<Vector3>& nodes)
{
    auto* array = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        (*array)[i] = nodes[i];
    return array;
}

Vector3 Scaled(Vector3 v, double f)
{
    // Multiplies in double and rounds once per axis, so expected points carry little error of
    // their own.
    return Vector3{float(v.x * f), float(v.y * f), float(v.z * f)};
}

// The Catmull-Rom segment from b to c at v, in double.
Vector3 CatmullRom(Vector3 a, Vector3 b, Vector3 c, Vector3 d, double v)
{
    // Gives p1 at v = 0 and p2 at v = 1, where the other terms cancel; p0 and p3 only bend the
    // curve between them.
    auto axis = [v](double p0, double p1, double p2, double p3)
    {
        return float(0.5 * (2 * p1 + (-p0 + p2) * v + (2 * p0 - 5 * p1 + 4 * p2 - p3) * v * v +
                            (-p0 + 3 * p1 - 3 * p2 + p3) * v * v * v));
    };
    return Vector3{axis(a.x, b.x, c.x, d.x), axis(a.y, b.y, c.y, d.y), axis(a.z, b.z, c.z, d.z)};
}

class SplinePaths : public testing::Test
{
protected:
    static void SetUpTestSuite() { curvestest::StartRuntime(); }
};

// The corners of a unit square in order round it, so that closed paths have a plain shape to
// follow.
const Vector3 kA{0, 0, 0}, kB{1, 0, 0}, kC{1, 1, 0}, kD{0, 1, 0};

TEST_F(SplinePaths, TheNodeCountPicksTheSolver)
{
    struct Case
    {
        int count;
        bool straight;
        SplineType type;
        const char* solver;
    } cases[] = {
        {2, false, SplineType::StraightLine, "StraightLineSolver"},
        {3, false, SplineType::QuadraticBezier, "QuadraticBezierSolver"},
        {4, false, SplineType::CubicBezier, "CubicBezierSolver"},
        {5, false, SplineType::CatmullRom, "CatmullRomSolver"},
        {9, false, SplineType::CatmullRom, "CatmullRomSolver"},
        {1, false, SplineType::CatmullRom, "CatmullRomSolver"},
        {0, false, SplineType::CatmullRom, "CatmullRomSolver"},
        {3, true, SplineType::StraightLine, "StraightLineSolver"},
        {6, true, SplineType::StraightLine, "StraightLineSolver"},
    };
    // Only 2, 3 and 4 nodes have a solver of their own; 0 and 1 go to Catmull-Rom just as 5 and
    // more do, and the straight flag wins over any count.
    for (const Case& c : cases)
    {
        std::vector<Vector3> nodes;
        for (int i = 0; i < c.count; ++i)
            nodes.push_back(Vector3{float(i), float(i * i), 0});
        ambrel::List* list = NodesOf(nodes);
        SplinePath* path = ambrel::New<SplinePath>(list, c.straight);
        EXPECT_EQ(path->get_splineType(), c.type) << c.count;
        EXPECT_EQ(path->solver->klass->name, c.solver) << c.count;
        // With one list for both, whatever the path does to its nodes is seen by the caller too,
        // which is what DirectedCopy avoids.
        EXPECT_EQ(path->get_nodes(), list) << "the path works on the caller's list";
        EXPECT_EQ(path->solver->samplesPerNode, 5);
    }
    ambrel::ArrayOf<Vector3>* array = ArrayOf({kA, kB, kC});
    auto* fromArray = ambrel::New<SplinePath, &SplinePath::CtorWithArray>(array, false);
    (*array)[0] = kD;
    // The array's first element was overwritten after the path was made, so a path still using the
    // array would show kD.
    EXPECT_EQ(NodesIn(fromArray->get_nodes())[0], kA) << "an array is copied";
    EXPECT_EQ(fromArray->get_splineType(), SplineType::QuadraticBezier);
}

TEST_F(SplinePaths, CurvesRunThroughTheirEndNodes)
{
    const Vector3 n0{0, 0, 0}, n1{2, 4, 0}, n2{4, 0, 2}, n3{6, 3, -1}, n4{9, 1, 1};
    SplinePath* quadratic = MakePath({n0, n1, n2});
    EXPECT_TRUE(Near(quadratic->GetPoint(0), n0, 1e-6f));
    EXPECT_TRUE(Near(quadratic->GetPoint(1), n2, 1e-6f));
    // The weights at the middle are 1/4, 1/2 and 1/4, which gives (2, 2, 0.5).
    EXPECT_TRUE(Near(quadratic->GetPoint(0.5f), Scaled(n0, 0.25) + Scaled(n1, 0.5) + Scaled(n2, 0.25), 1e-5f));

    SplinePath* cubic = MakePath({n0, n1, n2, n3});
    EXPECT_TRUE(Near(cubic->GetPoint(0), n0, 1e-6f));
    EXPECT_TRUE(Near(cubic->GetPoint(1), n3, 1e-6f));
    // The weights at the middle are 1, 3, 3 and 1 eighths, which gives (3, 1.875, 0.625).
    const Vector3 mid = Scaled(n0 + 3.0f * n1 + 3.0f * n2 + n3, 1.0 / 8);
    EXPECT_TRUE(Near(cubic->GetPoint(0.5f), mid, 1e-5f)) << Describe(cubic->GetPoint(0.5f));

    // Five nodes: two sections, from node 1 to node 3.
    SplinePath* catmull = MakePath({n0, n1, n2, n3, n4});
    EXPECT_TRUE(Near(catmull->GetPoint(0), n1, 1e-5f));
    EXPECT_TRUE(Near(catmull->GetPoint(0.5f), n2, 1e-5f));
    EXPECT_TRUE(Near(catmull->GetPoint(1), n3, 1e-5f));
    // The parameter is shared evenly between the two sections: 0.25 x 2 = 0.5 is the middle of the
    // first, and 0.8 x 2 = 1.6 is 0.6 into the second.
    EXPECT_TRUE(Near(catmull->GetPoint(0.25f), CatmullRom(n0, n1, n2, n3, 0.5), 1e-5f));
    EXPECT_TRUE(Near(catmull->GetPoint(0.8f), CatmullRom(n1, n2, n3, n4, 0.6), 1e-5f));
    // The last node in the list, not the last point of the curve, which is n3.
    EXPECT_EQ(catmull->GetLastNode(), n4);
}

TEST_F(SplinePaths, PathsAreTravelledAtConstantSpeed)
{
    // Two nodes: straight from node 0 to node 1, built or not.
    SplinePath* line = MakePath({Vector3{1, 2, 3}, Vector3{3, 2, -1}});
    // No BuildPath before this call: a two-node path has to answer without its table.
    EXPECT_TRUE(Near(line->GetPointOnPath(0.25f), Vector3{1.5f, 2, 2}, 1e-6f));

    // A quadratic curve along x that starts slowly: x = 0.2 t + 0.8 t^2.
    SplinePath* slow = MakePath({Vector3{0, 0, 0}, Vector3{0.1f, 0, 0}, Vector3{1, 0, 0}});
    // Needed before GetPointOnPath, which finds the parameter for a length in the table made here.
    slow->BuildPath();
    EXPECT_NEAR(slow->solver->pathLength, 1.0f, 1e-5f);
    EXPECT_NEAR(slow->GetPoint(0.5f).x, 0.3f, 1e-6f);
    // The true parameter is about 0.675. The tolerance leaves room for interpolating between only
    // 15 samples, which is off by up to about 0.0009.
    EXPECT_NEAR(slow->GetPointOnPath(0.5f).x, 0.5f, 2e-3f) << "half the length, not half the parameter";
    EXPECT_NEAR(slow->GetPointOnPath(0.8f).x, 0.8f, 2e-3f);
    EXPECT_TRUE(Near(slow->GetPointOnPath(1.0f), Vector3{1, 0, 0}, 1e-5f));

    // Evenly spaced nodes on a line: the Catmull-Rom curve is the line.
    SplinePath* even =
        MakePath({Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{2, 0, 0}, Vector3{3, 0, 0}, Vector3{4, 0, 0}});
    even->BuildPath();
    EXPECT_NEAR(even->solver->pathLength, 2.0f, 1e-5f);
    // The curve runs from x = 1 to x = 3, so 0.3 of its length 2 lies at 1.6.
    EXPECT_TRUE(Near(even->GetPointOnPath(0.3f), Vector3{1.6f, 0, 0}, 1e-5f)) << Describe(even->GetPointOnPath(0.3f));

    // A polyline of segment lengths 1, 1 and 2, straight lines asked for.
    SplinePath* polyline = MakePath({Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{3, 1, 0}}, true);
    polyline->BuildPath();
    // Can be exact, as lengths of 1, 1 and 2 have no rounding in float.
    EXPECT_EQ(polyline->solver->pathLength, 4.0f);
    struct Case
    {
        float t;
        Vector3 point;
    } cases[] = {{0, {0, 0, 0}},    {0.125f, {0.5f, 0, 0}}, {0.25f, {1, 0, 0}},
                 {0.5f, {1, 1, 0}}, {0.75f, {2, 1, 0}},     {1, {3, 1, 0}}};
    // The segments end at fractions 0.25, 0.5 and 1, so the cases hit each node and the middle of
    // the first and last segments; 0.75 is halfway along the last, at x = 2.
    for (const Case& c : cases)
        EXPECT_TRUE(Near(polyline->GetPointOnPath(c.t), c.point, 1e-6f))
            << c.t << ": " << Describe(polyline->GetPointOnPath(c.t));
}

TEST_F(SplinePaths, BuildingSamplesFivePointsPerNode)
{
    const std::vector<Vector3> n = {{0, 0, 0}, {1, 3, 0}, {4, 3, 1}, {5, 0, 2}};
    SplinePath* cubic = MakePath(n);
    cubic->BuildPath();
    const Tween::SplineSolver* solver = cubic->solver;
    // 4 nodes x 5. The loop below indexes the table up to this count, so a wrong one stops the
    // test.
    ASSERT_EQ(solver->arcLengthCount, 20);
    // Chord lengths of the same 21 points, in double.
    auto at = [&](double t)
    {
        const double s = 1 - t;
        // The member pointer picks the axis, so one cubic Bezier formula serves x, y and z.
        auto axis = [&](float Vector3::*c) {
            return s * s * s * (n[0].*c) + 3 * s * s * t * (n[1].*c) + 3 * s * t * t * (n[2].*c) +
                   t * t * t * (n[3].*c);
        };
        return std::array<double, 3>{axis(&Vector3::x), axis(&Vector3::y), axis(&Vector3::z)};
    };
    double length = 0;
    for (int i = 1; i <= 20; ++i)
    {
        const auto p = at(i / 20.0), q = at((i - 1) / 20.0);
        length +=
            std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        // Entry i - 1 holds parameter i / 20 and the length up to there; the start, parameter 0
        // and length 0, is not stored.
        const Tween::ArcLengthEntry& e = (*solver->arcLengthTable)[size_t(i - 1)];
        EXPECT_NEAR(e.parameter, i / 20.0, 1e-6) << i;
        EXPECT_NEAR(e.length, length, 1e-4) << i;
    }
    EXPECT_NEAR(solver->pathLength, length, 1e-4);

    // Building without nodes must work and leave an empty table and a zero length.
    SplinePath* empty = MakePath({});
    empty->BuildPath();
    EXPECT_EQ(empty->solver->arcLengthCount, 0);
    EXPECT_EQ(empty->solver->pathLength, 0.0f);
}

// The table is searched, not walked: the point must be the one the walk
// over the table gives, on paths whose speed is far from even.
TEST_F(SplinePaths, ThePointOnThePathIsTheOneTheTableWalkGives)
{
    std::vector<Vector3> nodes;
    float x = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Steps of 9, 0 and up to 0.4 along x make the speed very uneven. y changes at every node,
        // so no two neighbours coincide.
        x += (i % 7 == 0) ? 9.0f : (i % 3 == 0 ? 0.0f : 0.1f * float(i % 5));
        nodes.push_back(Vector3{x, float(i % 4), 0});
    }
    SplinePath* curve = MakePath(nodes);
    curve->BuildPath();
    const Tween::SplineSolver* solver = curve->solver;
    SplinePath* polyline = MakePath(nodes, true);
    polyline->BuildPath();
    // The straight flag made this solver a StraightLineSolver, which is what makes the cast valid.
    const auto* straight = static_cast<const Tween::StraightLineSolver*>(polyline->solver.Get());
    for (int k = 0; k <= 1000; ++k)
    {
        const float t = float(k) / 1000.0f;
        // The curve: the first sample reaching t x length, from the one before.
        const float target = solver->pathLength * t;
        // The walk starts from parameter 0 and length 0, which the table leaves out, so the first
        // entry has something to interpolate from.
        float previousKey = 0, previousLength = 0, parameter = 0;
        for (int32_t i = 0; i < solver->arcLengthCount; ++i)
        {
            const Tween::ArcLengthEntry& e = (*solver->arcLengthTable)[size_t(i)];
            // The first entry that reaches the target counts, even when later ones have the same
            // length; a search must land on that one too.
            if (e.length >= target)
            {
                const float span = e.length - previousLength;
                // With samples at parameters 0.2 and 0.25, lengths 3 and 5 and a target of 4, this
                // gives 0.2 + 0.05 x 1 / 2 = 0.225. Without the test on span, samples of equal
                // length could divide 0 by 0.
                parameter = span > 0 ? previousKey + (e.parameter - previousKey) * (target - previousLength) / span
                                     : previousKey;
                break;
            }
            previousKey = e.parameter;
            previousLength = e.length;
        }
        // Exact, so the solver has to do the same float operations in the same order as the walk;
        // reordering them there can fail this line.
        EXPECT_EQ(curve->GetPointOnPath(t), curve->GetPoint(parameter)) << t;
        // The polyline: the last node whose fraction is below t.
        int32_t segment = 0;
        // Strictly below: a t exactly on a segment's end still belongs to that segment, and t = 0
        // to the first.
        for (size_t j = 0; j < straight->segmentEndFractions->length && (*straight->segmentEndFractions)[j] < t; ++j)
            segment = int32_t(j + 1);
        // Called only for its effect: it sets currentSegment, which the next line reads.
        polyline->GetPointOnPath(t);
        EXPECT_EQ(straight->currentSegment, segment) << t;
    }
}

TEST_F(SplinePaths, ClosedPathsWrapOnceAndOpenPathsClamp)
{
    SplinePath* path = MakePath({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 2, 0}, {5, 0, 0}});
    path->BuildPath();
    // A tolerance of 0 means the clamped call must give the very point of the end.
    EXPECT_TRUE(Near(path->GetPointOnPath(1.25f), path->GetPointOnPath(1.0f), 0));
    EXPECT_TRUE(Near(path->GetPointOnPath(-0.5f), path->GetPointOnPath(0.0f), 0));
    // Set after building and without building again: the table made for the open path also serves
    // the closed one.
    path->set_isClosed(true);
    EXPECT_EQ(NodeList::Count(path->get_nodes()), 6) << "the flag alone leaves the nodes";
    // Closed, 1.25 wraps to 0.25 and -0.25 to 0.75, where the open path stopped at its ends.
    EXPECT_TRUE(Near(path->GetPointOnPath(1.25f), path->GetPointOnPath(0.25f), 1e-6f));
    EXPECT_TRUE(Near(path->GetPointOnPath(-0.25f), path->GetPointOnPath(0.75f), 1e-6f));
}

TEST_F(SplinePaths, ClosingMakesALoop)
{
    // Straight lines: the first node is appended once, and only when missing.
    SplinePath* open = MakePath({kA, kB, kC}, true);
    open->ClosePath();
    // The second call finds the last node already equal to the first and must add nothing.
    open->ClosePath();
    EXPECT_TRUE(open->get_isClosed());
    EXPECT_EQ(NodesIn(open->get_nodes()), (std::vector<Vector3>{kA, kB, kC, kA}));
    SplinePath* looped = MakePath({kA, kB, kC, kA}, true);
    looped->ClosePath();
    EXPECT_EQ(NodeList::Count(looped->get_nodes()), 4);

    SplinePath* quadratic = MakePath({kA, kB, kC});
    quadratic->ClosePath();
    EXPECT_TRUE(quadratic->get_isClosed());
    // A quadratic path only gets the flag; a fourth node would no longer fit its solver.
    EXPECT_EQ(NodeList::Count(quadratic->get_nodes()), 3);

    // Catmull-Rom round a square: the end nodes are replaced so that the
    // curve starts and ends on the first corner.
    SplinePath* square = MakePath({Vector3{-5, -5, 0}, kA, kB, kC, kD, Vector3{9, 9, 0}});
    square->ClosePath();
    // The outer nodes become the neighbours of the first corner in the loop: kD before it, and kB
    // after its second appearance. The curve then runs from node 1 to node 5, both kA, in four
    // sections.
    EXPECT_EQ(NodesIn(square->get_nodes()), (std::vector<Vector3>{kD, kA, kB, kC, kD, kA, kB}));
    square->BuildPath();
    EXPECT_TRUE(Near(square->GetPointOnPath(0), kA, 1e-5f));
    EXPECT_TRUE(Near(square->GetPointOnPath(1), kA, 1e-5f));
    // 0.5 x 4 sections = 2, the start of the third section, which is node 3.
    EXPECT_TRUE(Near(square->GetPoint(0.5f), kC, 1e-5f));
}

TEST_F(SplinePaths, ReversingIsIdempotent)
{
    const std::vector<Vector3> nodes = {kA, kB, kC, kD, Vector3{2, 2, 2}};
    SplinePath* path = MakePath(nodes);
    path->ReverseNodes();
    // The flag makes the second call do nothing; reversing again would bring back the original
    // order.
    path->ReverseNodes();
    EXPECT_TRUE(path->nodesReversed);
    EXPECT_EQ(NodesIn(path->get_nodes()), (std::vector<Vector3>{nodes.rbegin(), nodes.rend()}));
    // The list's end after reversing, which is the original first node.
    EXPECT_EQ(path->GetLastNode(), kA);
    path->UnreverseNodes();
    path->UnreverseNodes();
    EXPECT_FALSE(path->nodesReversed);
    EXPECT_EQ(NodesIn(path->get_nodes()), nodes);
}

TEST_F(SplinePaths, GizmosDrawHandlesThenTheCurve)
{
    GizmoRecorder gizmos;
    SplinePath* line = MakePath({kA, Vector3{6, 0, 0}});
    line->DrawGizmos(3);
    const auto lines = gizmos.Lines();
    ASSERT_EQ(lines.size(), 6u) << "node count x resolution";
    // A two-node path has no handles, so it has no reason to touch the colour.
    EXPECT_TRUE(gizmos.ColorChanges().empty());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Each line goes from the new point back to the one before. Six steps over a length of 6
        // put the points at whole numbers.
        EXPECT_TRUE(Near(lines[i].from, Vector3{float(i + 1), 0, 0}, 1e-5f)) << i;
        EXPECT_TRUE(Near(lines[i].to, Vector3{float(i), 0, 0}, 1e-5f)) << i;
    }

    struct Case
    {
        std::vector<Vector3> nodes;
        std::vector<std::pair<Vector3, Vector3>> handles;
        Color handleColor;
    };
    const Vector3 e{3, 3, 3};
    // The quadratic path joins its middle node to both ends, and the cubic joins each end to its
    // nearer control node. Catmull-Rom joins the outer nodes to their neighbours, the last one
    // drawn from the outside in.
    const Case cases[] = {
        {{kA, kB, kC}, {{kA, kB}, {kB, kC}}, Color{1, 0, 0, 1}},
        {{kA, kB, kC, kD}, {{kA, kB}, {kC, kD}}, Color{1, 0, 0, 1}},
        {{kA, kB, kC, kD, e}, {{kA, kB}, {e, kD}}, Color{1, 1, 1, 0.3f}},
    };
    for (const Case& c : cases)
    {
        GizmoRecorder recorder;
        const Color before{0, 0, 1, 1};
        // Recorded as event 0, which is the first 1 in the count below; the others are the handle
        // colour, the handles and the restored colour.
        VeltoEngine::Gizmos::set_color(before);
        // Resolution 0 leaves out the curve, so the events are the handles and their colours
        // alone.
        MakePath(c.nodes)->DrawGizmos(0);
        const auto& events = recorder.Events();
        ASSERT_EQ(events.size(), 1 + 1 + c.handles.size() + 1) << c.nodes.size() << ": handles only";
        EXPECT_EQ(events[1].kind, GizmoEvent::kSetColor);
        EXPECT_EQ(events[1].color, c.handleColor);
        for (size_t i = 0; i < c.handles.size(); ++i)
        {
            EXPECT_EQ(events[2 + i].from, c.handles[i].first) << c.nodes.size();
            EXPECT_EQ(events[2 + i].to, c.handles[i].second) << c.nodes.size();
        }
        EXPECT_EQ(events.back().color, before) << "the colour before is restored";
    }

    GizmoRecorder recorder;
    SplinePath::DrawPathGizmos(ArrayOf({kA, kB, kC, kD}), 2);
    // Two handles, then 4 nodes x 2 lines for the curve.
    EXPECT_EQ(recorder.Lines().size(), 2u + 8u);
}

// ---- node files ----
TEST_F(SplinePaths, NodeFilesAreLittleEndianTriplesOfFloats)
{
    // Written out by hand rather than by NodeFileBytes, so that a byte order wrong in both the
    // helper and the loader cannot pass unseen.
    const std::vector<uint8_t> one = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x20, 0x41};
    EXPECT_EQ(NodesIn(SplinePath::NodesFromBytes(curvestest::ManagedBytes(one))), (std::vector<Vector3>{{1, -2, 10}}));
    const std::vector<Vector3> two = {{1.5f, -0.25f, 1e-3f}, {-7, 3.75f, 65536}};
    // Equality holds even for 1e-3, which has no exact binary form, because the file carries the
    // float's own bytes.
    EXPECT_EQ(NodesIn(SplinePath::NodesFromBytes(curvestest::ManagedBytes(curvestest::NodeFileBytes(two)))), two);
    EXPECT_EQ(NodeList::Count(SplinePath::NodesFromBytes(curvestest::ManagedBytes({}))), 0);
}

TEST_F(SplinePaths, NodeFilesLoadFromThePlatformsFolder)
{
    curvestest::TemporaryFolder data;
    // Two files of one name with different nodes, so the result tells which folder was read.
    const std::vector<Vector3> device = {kA, kB, kC}, other = {kD, kC};
    data.Write("Paths/track.nodes", curvestest::NodeFileBytes(device));
    data.Write("PathNodes/track.nodes", curvestest::NodeFileBytes(other));
    {
        curvestest::ScopedApplication app(data.Path(), 8);
        EXPECT_EQ(NodesIn(SplinePath::LoadNodes(ambrel::NewString("track"))), device);
        // The name works with its extension too, and the extension must not be added twice.
        EXPECT_EQ(NodesIn(SplinePath::LoadNodes(ambrel::NewString("track.nodes"))), device);
        auto* path = ambrel::New<SplinePath, &SplinePath::CtorWithFile>(ambrel::NewString("track"), false);
        EXPECT_EQ(path->get_splineType(), SplineType::QuadraticBezier);
        EXPECT_EQ(apitest::ManagedExceptionOf([] { SplinePath::LoadNodes(ambrel::NewString("missing")); }),
                  "FileNotFoundException");
    }
    {
        curvestest::ScopedApplication app(data.Path(), 11);
        EXPECT_EQ(NodesIn(SplinePath::LoadNodes(ambrel::NewString("track"))), other);
    }
    for (int32_t webPlayer : {3, 5})
    {
        curvestest::ScopedApplication app(data.Path(), webPlayer);
        velto::test::ScopedLogCapture log;
        // The file is there in both folders, so the null comes from the platform and not from a
        // missing file.
        EXPECT_EQ(SplinePath::LoadNodes(ambrel::NewString("track")), nullptr) << webPlayer;
        EXPECT_EQ(log.Count(SplinePath::kWebPlayerMessage), 1u) << webPlayer;
    }
}

TEST_F(SplinePaths, ANodeFileOfPartialNodesIsRefusedWithAMessage)
{
    {
        velto::test::ScopedLogCapture log;
        std::vector<uint8_t> bytes = curvestest::NodeFileBytes({kB, kC});
        // Two nodes take 24 bytes, so this makes 25, one byte into a third node.
        bytes.push_back(0x7F);
        ambrel::List* nodes = nullptr;
        EXPECT_EQ(
            apitest::ManagedExceptionOf([&] { nodes = SplinePath::NodesFromBytes(curvestest::ManagedBytes(bytes)); }),
            "");
        // Stops here on null, since the count below needs a list.
        ASSERT_NE(nodes, nullptr);
        EXPECT_EQ(NodeList::Count(nodes), 0) << "no partial path";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("25 bytes"), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
    curvestest::TemporaryFolder data;
    // 13 bytes hold one whole node and one byte more; the whole node must not be kept either.
    data.Write("Paths/short.nodes", std::vector<uint8_t>(13, 0));
    curvestest::ScopedApplication app(data.Path(), 8);
    velto::test::ScopedLogCapture log;
    EXPECT_EQ(apitest::ManagedExceptionOf(
                  []
                  {
                      auto* path =
                          ambrel::New<SplinePath, &SplinePath::CtorWithFile>(ambrel::NewString("short"), false);
                      // The constructor must get through with an empty path instead of throwing.
                      EXPECT_EQ(NodeList::Count(path->get_nodes()), 0);
                  }),
              "");
    EXPECT_TRUE(log.Contains("13 bytes"));
}

// ---- degenerate and shared paths ----
TEST_F(SplinePaths, RepeatedAndIdenticalNodesGiveFinitePoints)
{
    const Vector3 p{2, 1, 0}, q{5, 1, 0}, r{5, 4, 0};
    struct Case
    {
        const char* name;
        std::vector<Vector3> nodes;
        bool straight;
        bool close;
    } cases[] = {
        {"catmull-rom, repeated", {p, p, p, q, q, q}, false, false},
        {"catmull-rom, identical", {p, p, p, p, p}, false, false},
        {"catmull-rom, identical, closed", {p, p, p, p, p}, false, true},
        {"catmull-rom, repeated first node, closed", {r, p, p, q, r, q}, false, true},
        {"catmull-rom, last node on the first, closed", {r, p, q, p, p, r}, false, true},
        {"quadratic, identical", {p, p, p}, false, false},
        {"cubic, identical", {q, q, q, q}, false, false},
        {"straight, identical", {p, p, p, p}, true, false},
        {"straight, zero first segment", {p, p, q, r}, true, false},
    };
    for (const Case& c : cases)
    {
        SplinePath* path = MakePath(c.nodes, c.straight);
        if (c.close)
            path->ClosePath();
        // Checked before building, because closing works on the nodes themselves and a bad one
        // would spoil all that follows.
        for (const Vector3& n : NodesIn(path->get_nodes()))
            EXPECT_TRUE(Finite(n)) << c.name << ": node " << Describe(n);
        // Identical nodes give a total length of 0, so a division by the length or by a segment's
        // share of it would give NaN.
        path->BuildPath();
        EXPECT_TRUE(std::isfinite(path->solver->pathLength)) << c.name;
        for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f})
            EXPECT_TRUE(Finite(path->GetPointOnPath(t)))
                << c.name << " at " << t << ": " << Describe(path->GetPointOnPath(t));
    }
    SplinePath* still = MakePath({p, p, p, p, p});
    still->BuildPath();
    // Finite is not enough here: a path that never leaves p must answer p itself at any fraction.
    EXPECT_EQ(still->GetPointOnPath(0.0f), p);
    EXPECT_EQ(still->GetPointOnPath(0.6f), p);
    SplinePath* stillLine = MakePath({q, q, q}, true);
    stillLine->BuildPath();
    EXPECT_EQ(stillLine->GetPointOnPath(0.6f), q);
}

TEST_F(SplinePaths, UsersOfOneSharedPathEachKeepTheirOwnDirection)
{
    const std::vector<Vector3> nodes = {kA, kB, kC, kD, Vector3{2, 2, 2}};
    ambrel::List* list = NodesOf(nodes);
    SplinePath* shared = ambrel::New<SplinePath>(list, false);
    shared->BuildPath();
    // Kept from before the copies are made, to compare with the same call at the end.
    const Vector3 sharedMiddle = shared->GetPointOnPath(0.3f);

    // A from-tween starts, then a to-tween on the same path, then both run.
    SplinePath* backwards = shared->DirectedCopy(true);
    backwards->BuildPath();
    // Made before either copy is asked for a point: if the two shared nodes, making this one would
    // turn the first round.
    SplinePath* forwards = shared->DirectedCopy(false);
    forwards->BuildPath();
    // The reversed list starts with (2, 2, 2), which only shapes the curve, so the curve itself
    // starts at the second node, kD.
    EXPECT_TRUE(Near(backwards->GetPointOnPath(0), kD, 1e-5f)) << "starts at the far end";
    EXPECT_TRUE(Near(backwards->GetPointOnPath(1), kB, 1e-5f));
    EXPECT_EQ(backwards->GetLastNode(), kA);
    EXPECT_TRUE(Near(forwards->GetPointOnPath(0), kB, 1e-5f));
    EXPECT_TRUE(Near(forwards->GetPointOnPath(1), kD, 1e-5f));
    EXPECT_TRUE(Near(backwards->GetPointOnPath(0.7f), forwards->GetPointOnPath(0.3f), 1e-3f));

    EXPECT_EQ(NodesIn(list), nodes) << "the shared list is left alone";
    EXPECT_FALSE(shared->nodesReversed);
    // Exact, since neither the nodes nor the table of the shared path may have changed.
    EXPECT_EQ(shared->GetPointOnPath(0.3f), sharedMiddle);
    EXPECT_NE(backwards->get_nodes(), list);

    // A copy of a path that is itself reversed still counts from the original order.
    shared->ReverseNodes();
    // False asks for the original order, not for the order the shared path has at the moment.
    SplinePath* restored = shared->DirectedCopy(false);
    EXPECT_EQ(NodesIn(restored->get_nodes()), nodes);
    EXPECT_FALSE(restored->nodesReversed);
    restored->ReverseNodes();
    // Reversing the copy must give the shared path's present order, which shows that its cleared
    // flag matches its nodes.
    EXPECT_EQ(NodesIn(restored->get_nodes()), NodesIn(shared->get_nodes()));

    // The copy keeps the solver and the closed flag, whatever its count now.
    SplinePath* loop = MakePath({kA, kB, kC}, true);
    loop->ClosePath();
    SplinePath* loopCopy = loop->DirectedCopy(true);
    // Closing added a fourth node, so a copy that picked its solver by count again would turn the
    // polyline into a curve.
    EXPECT_EQ(loopCopy->solver->klass->name, "StraightLineSolver") << "4 nodes would pick the cubic solver";
    EXPECT_TRUE(loopCopy->get_isClosed());
    EXPECT_EQ(loopCopy->get_splineType(), SplineType::StraightLine);
}

TEST_F(SplinePaths, ExactQuadraticArcLength)
{
    using Tween::QuadraticBezierSolver;
    // Numerical length in double for comparison (Simpson's rule on the speed).
    auto numeric = [](Vector3 p0, Vector3 p1, Vector3 p2)
    {
        auto speed = [&](double t)
        {
            double s = 0;
            for (float Vector3::*c : {&Vector3::x, &Vector3::y, &Vector3::z})
            {
                // The derivative of the quadratic curve on one axis; its length over the three
                // axes is the speed.
                const double v = 2 * (1 - t) * (p1.*c - p0.*c) + 2 * t * (p2.*c - p1.*c);
                s += v * v;
            }
            return std::sqrt(s);
        };
        // Has to be even for Simpson's rule, which weights odd points 4 and inner even points 2,
        // with the ends counted once.
        const int n = 2000;
        double sum = speed(0) + speed(1);
        for (int i = 1; i < n; ++i)
            sum += speed(double(i) / n) * (i % 2 ? 4 : 2);
        return sum / (3.0 * n);
    };
    const Vector3 p0{0, 0, 0}, p1{1, 2, 0}, p2{3, 0, 1};
    EXPECT_NEAR(QuadraticBezierSolver::ArcLength(p0, p1, p2), numeric(p0, p1, p2), 1e-4);
    // The middle node is halfway between the ends, so the speed is constant and the length is that
    // of (3, 0, 1).
    EXPECT_NEAR(QuadraticBezierSolver::ArcLength(p0, Vector3{1.5f, 0, 0.5f}, p2), std::sqrt(10.0), 1e-5)
        << "a straight segment";
    // Along a line, and doubling back on it: the logarithmic part is 0 x infinity by formula.
    EXPECT_NEAR(QuadraticBezierSolver::ArcLength(p0, p0, Vector3{3, 4, 0}), 5.0, 1e-5);
    // x = -2t + 3t^2 goes back to -1/3 at t = 1/3 and then on to 1, so the length is 1/3 + 4/3 =
    // 5/3, not the distance of 1 between the ends.
    EXPECT_NEAR(QuadraticBezierSolver::ArcLength(p0, Vector3{-1, 0, 0}, Vector3{1, 0, 0}), 5.0 / 3.0, 1e-5);
    EXPECT_EQ(QuadraticBezierSolver::ArcLength(p0, p0, p0), 0.0f);
}
} // namespace
