#pragma once
// The curve solvers behind a SplinePath. A solver works on the path's node
// list (shared, not copied) and evaluates its curve at a parameter t in 0..1
// (GetPoint) or at a fraction of the path's length (GetPointOnPath), through
// an arc-length table that BuildPath samples: 5 samples per node. Four
// solvers: a straight polyline through every node, a quadratic Bezier curve
// (nodes 0 to 2), a cubic one (nodes 0 to 3) and a Catmull-Rom spline from
// node 1 to the last but one (the end nodes shape its tangents).
//
// Degenerate paths stay finite: a stretch of zero length (repeated or
// identical nodes) is never divided by; it resolves to its first point.
// Too few nodes for a solver raise ArgumentOutOfRangeException on evaluation.
//
// Managed objects have no C++ virtual functions: C++ callers reach a solver
// with ambrel::CallVirtual<&SplineSolver::BuildPath>(solver) and
// SplineSolver::GetPoint::Call(solver, t).
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Ref.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace Tween
{
using ambrel::Ref;
using VeltoEngine::Vector3;

enum class SplineType : int32_t
{
    StraightLine = 0,
    QuadraticBezier = 1,
    CubicBezier = 2,
    CatmullRom = 3,
};

// One sample of the arc-length table: curve parameter and the path length
// reached there.
struct ArcLengthEntry
{
    float parameter;
    float length;
};
static_assert(sizeof(ArcLengthEntry) == 8, "Tween.ArcLengthEntry layout");

// Node lists: List<Vector3> of the class library, whose own list helpers
// handle reference elements only. A null list raises NullReferenceException,
// an index outside the list ArgumentOutOfRangeException, as the list does.
namespace NodeList
{
ambrel::List* New(int32_t capacity = 0);
int32_t Count(Ref<const ambrel::List> nodes);
Vector3 Get(Ref<const ambrel::List> nodes, int32_t index);
// The elements in place; valid until the list grows.
Vector3* Items(Ref<ambrel::List> nodes);
void Add(ambrel::List* nodes, Vector3 node);
void Insert(Ref<ambrel::List> nodes, int32_t index, Vector3 node);
void RemoveAt(Ref<ambrel::List> nodes, int32_t index);
void Reverse(Ref<ambrel::List> nodes);
// A new list of the same nodes.
ambrel::List* Copy(Ref<const ambrel::List> nodes);
} // namespace NodeList

struct SplineSolver : ambrel::Object
{
    ambrel::List* nodes; // List<Vector3>
    float pathLength;
    int32_t samplesPerNode;
    // In sampling order (parameters rising); arcLengthCount entries are used.
    ambrel::ArrayOf<ArcLengthEntry>* arcLengthTable;
    int32_t arcLengthCount;

    void Ctor(ambrel::List* nodeList);

    // Samples the curve at nodes x 5 points (plus t = 0) into the table.
    void BuildPath();
    // The point at fraction t of the sampled length: the first sample whose
    // length reaches t x pathLength, interpolated from the sample before it.
    // A table that ends short of the target (rounding) gives its last sample.
    Vector3 GetPointOnPath(float t);

    // Abstract: the solvers supply them.
    using ClosePath = ambrel::InterfaceMethod<SplineSolver, "ClosePath", void()>;
    using GetPoint = ambrel::InterfaceMethod<SplineSolver, "GetPoint", Vector3(float)>;
    using DrawGizmos = ambrel::InterfaceMethod<SplineSolver, "DrawGizmos", void()>;
};

struct StraightLineSolver : SplineSolver
{
    // Length of segment i (node i to i + 1).
    ambrel::ArrayOf<float>* segmentLengths;
    // Entry j: the fraction of the path length reached at node j + 1.
    Ref<ambrel::ArrayOf<float>> segmentEndFractions;
    // Entry i: the path length before segment i, summed in segment order.
    ambrel::ArrayOf<float>* segmentStarts;
    int32_t currentSegment;

    // Fewer than 3 nodes: nothing (GetPointOnPath then runs from node 0 to 1).
    void BuildPath();
    // Appends the first node when the last differs from it.
    void ClosePath();
    Vector3 GetPoint(float t) { return GetPointOnPath(t); }
    // Constant speed along the polyline.
    Vector3 GetPointOnPath(float t);
    void DrawGizmos() {}
};

struct QuadraticBezierSolver : SplineSolver
{
    void ClosePath() {}
    Vector3 GetPoint(float t);
    // Red handles from node 0 to 1 and from node 1 to 2.
    void DrawGizmos();
    // Exact length of the curve with these control points. A curve that runs
    // along a line (also doubling back on it) has no logarithmic part.
    static float ArcLength(Vector3 p0, Vector3 p1, Vector3 p2);
};

struct CubicBezierSolver : SplineSolver
{
    void ClosePath() {}
    Vector3 GetPoint(float t);
    // Red handles from node 0 to 1 and from node 2 to 3.
    void DrawGizmos();
};

struct CatmullRomSolver : SplineSolver
{
    // Makes the curve a loop: drops the two end nodes, closes the list onto
    // its first node and puts new end nodes along the neighbours of that
    // node at the mirrored distances. The table must be built again after.
    void ClosePath();
    Vector3 GetPoint(float t);
    // Handles at white alpha 0.3 from node 0 to 1 and from the last node to
    // the one before it; none with fewer than 2 nodes.
    void DrawGizmos();
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::SplineType, "Tween", "SplineType")
AMBREL_MANAGED_NAME(Tween::ArcLengthEntry, "Tween", "ArcLengthEntry")
AMBREL_MANAGED_NAME(Tween::SplineSolver, "Tween", "SplineSolver")
AMBREL_MANAGED_NAME(Tween::StraightLineSolver, "Tween", "StraightLineSolver")
AMBREL_MANAGED_NAME(Tween::QuadraticBezierSolver, "Tween", "QuadraticBezierSolver")
AMBREL_MANAGED_NAME(Tween::CubicBezierSolver, "Tween", "CubicBezierSolver")
AMBREL_MANAGED_NAME(Tween::CatmullRomSolver, "Tween", "CatmullRomSolver")
