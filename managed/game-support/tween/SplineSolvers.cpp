/*
 * Evaluates curves through a shared list of 3D nodes, by raw parameter or by fraction of the
 * distance travelled. The NodeList functions work directly on the storage of a managed list and
 * keep its size, capacity and version consistent. BuildPath fills a table of distances, and
 * GetPointOnPath searches it with FirstAtLeast to turn a distance back into a place on the curve,
 * so the table must be rebuilt after the nodes change. The Bezier and Catmull-Rom solvers use the
 * base's sampled table, while straight lines replace it with exact segment lengths.
 */
#include "managed/game-support/tween/SplineSolvers.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tween
{
using VeltoEngine::Color;
using VeltoEngine::Gizmos;

// ---- node lists ----
namespace
{
[[noreturn]] void RaiseOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentOutOfRangeException",
                                       "Index was out of range. Must be non-negative and less than the size of the "
                                       "collection.\nParameter name: index"));
}

// Ensures room for count nodes without changing size. Growth at least doubles: capacity 4 asked
// for 5 becomes 8, while an empty list asked for 7 gets exactly 7 and asked for 2 gets 4. The
// array is replaced when it grows, so item pointers taken earlier no longer point into the list.
void Reserve(ambrel::List* nodes, int32_t count)
{
    const int32_t capacity = nodes->items != nullptr ? static_cast<int32_t>(nodes->items->length) : 0;
    if (capacity >= count)
        return;
    const int32_t grown = std::max(count, capacity == 0 ? 4 : capacity * 2);
    ambrel::Array* items = ambrel::NewArray(ambrel::ClassOf<Vector3>(), static_cast<uintptr_t>(grown));
    if (nodes->size > 0)
        std::memcpy(items->Data(), nodes->items->Data(), static_cast<size_t>(nodes->size) * sizeof(Vector3));
    nodes->items = items;
}
} // namespace

namespace NodeList
{
ambrel::List* New(int32_t capacity)
{
    // Looked up on the first call and kept, so later lists skip the search for the generic class.
    static ambrel::Class* const listClass = ambrel::GetGenericInstance(
        ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"), {ambrel::ClassOf<Vector3>()});
    auto* list = static_cast<ambrel::List*>(ambrel::NewObject(listClass));
    if (capacity > 0)
        Reserve(list, capacity);
    return list;
}

int32_t Count(Ref<const ambrel::List> nodes)
{
    return nodes->size;
}

// The pointer is good until an Add or Insert grows the list; it is null when the list has no array
// yet.
Vector3* Items(Ref<ambrel::List> nodes)
{
    return nodes->items != nullptr ? nodes->items->As<Vector3>() : nullptr;
}

Vector3 Get(Ref<const ambrel::List> nodes, int32_t index)
{
    // Checked against size, not capacity: slots past size may hold leftovers from removed nodes.
    const int32_t size = nodes->size;
    if (index < 0 || index >= size)
        RaiseOutOfRange();
    return nodes->items->As<Vector3>()[index];
}

void Add(ambrel::List* nodes, Vector3 node)
{
    Insert(nodes, Count(nodes), node);
}

void Insert(Ref<ambrel::List> nodes, int32_t index, Vector3 node)
{
    const int32_t size = nodes->size;
    // An index equal to size is allowed and appends; that is how Add uses it.
    if (index < 0 || index > size)
        RaiseOutOfRange();
    // Must come before the items pointer is taken, since it may replace the array.
    Reserve(nodes, size + 1);
    Vector3* items = nodes->items->As<Vector3>();
    // Source and target overlap, hence memmove. Inserting at 1 in a list of 4 shifts three nodes
    // up by one; appending shifts none.
    std::memmove(items + index + 1, items + index, static_cast<size_t>(nodes->size - index) * sizeof(Vector3));
    items[index] = node;
    ++nodes->size;
    // Managed enumerators compare the version to notice that the list changed under them.
    ++nodes->version;
}

void RemoveAt(Ref<ambrel::List> nodes, int32_t index)
{
    const int32_t size = nodes->size;
    if (index < 0 || index >= size)
        RaiseOutOfRange();
    Vector3* items = nodes->items->As<Vector3>();
    // Closes the gap: removing index 0 of 5 shifts four nodes down. The array keeps its capacity.
    std::memmove(items + index, items + index + 1, static_cast<size_t>(nodes->size - index - 1) * sizeof(Vector3));
    --nodes->size;
    ++nodes->version;
}

void Reverse(Ref<ambrel::List> nodes)
{
    // With fewer than two nodes there is nothing to swap, and the array, which may be null, is not
    // touched.
    if (nodes->size > 1)
        std::reverse(nodes->items->As<Vector3>(), nodes->items->As<Vector3>() + nodes->size);
    ++nodes->version;
}

ambrel::List* Copy(Ref<const ambrel::List> nodes)
{
    // The copy has its own array, so reversing or closing it leaves the source alone. An empty
    // source skips the memcpy, as neither list need have an array then.
    const int32_t count = Count(nodes);
    ambrel::List* copy = New(count);
    if (count > 0)
        std::memcpy(copy->items->Data(), nodes->items->Data(), static_cast<size_t>(count) * sizeof(Vector3));
    copy->size = count;
    return copy;
}
} // namespace NodeList

namespace
{
// Gizmo handles in a colour of their own; the colour before is restored.
void DrawHandles(Color color, const Vector3* from, const Vector3* to, int count)
{
    const Color before = Gizmos::get_color();
    Gizmos::set_color(color);
    for (int i = 0; i < count; ++i)
        Gizmos::DrawLine(from[i], to[i]);
    Gizmos::set_color(before);
}
} // namespace

// ---- the arc-length table ----
namespace
{
// The index of the first of count never-decreasing keys that is at least the
// target (count when none): what walking the table finds. The search starts
// at a guess and doubles its step until the answer is bracketed, then halves,
// so a good guess takes a few steps where halving the whole table takes a
// dozen (a path's table holds 5 entries per node).
template <typename Key> int32_t FirstAtLeast(int32_t count, float target, float guessFraction, Key key)
{
    if (count <= 0)
        return 0;
    const float g = guessFraction * static_cast<float>(count);
    // Clamps the guess to a valid index: with 20 keys, 0.33 starts at 6 and 1.0 at 19. The
    // comparison is done in float before the cast because converting an out-of-range float to an
    // integer is undefined. A negative or NaN fraction starts at 0.
    const int32_t guess = g > 0.0f ? (g < static_cast<float>(count - 1) ? static_cast<int32_t>(g) : count - 1) : 0;
    // The answer lies in (lo, hi]: key(lo) is below the target (or lo = -1),
    // key(hi) reaches it (or hi = count).
    int32_t lo, hi;
    if (key(guess) < target)
    {
        // Searches upwards. From guess 6 with the answer at 12, the bracket goes (6, 7], (7, 9],
        // (9, 13], and the halving below then tries 11 and 12. Capping hi at count keeps key from
        // being called past the end.
        lo = guess;
        hi = guess + 1;
        for (int32_t step = 1; hi < count && key(hi) < target; step *= 2)
        {
            lo = hi;
            hi = lo + step * 2 < count ? lo + step * 2 : count;
        }
    }
    else
    {
        // Searches downwards in the same way. From guess 6 with the answer at 2, the bracket goes
        // (5, 6], (3, 5], (-1, 3]. An lo of -1 stands for "before the first key" and is never
        // passed to key.
        hi = guess;
        lo = guess - 1;
        for (int32_t step = 1; lo >= 0 && !(key(lo) < target); step *= 2)
        {
            hi = lo;
            lo = hi - step * 2 >= -1 ? hi - step * 2 : -1;
        }
    }
    while (hi - lo > 1)
    {
        // While the gap exceeds 1, mid lies strictly between lo and hi, so neither -1 nor count is
        // ever read.
        const int32_t mid = lo + (hi - lo) / 2;
        if (key(mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}
} // namespace

// Keeps the caller's list itself and builds no table; BuildPath does that.
void SplineSolver::Ctor(ambrel::List* nodeList)
{
    nodes = nodeList;
    samplesPerNode = 5;
}

void SplineSolver::BuildPath()
{
    // Four nodes give 20 samples, 0.05 apart in the parameter.
    const int32_t samples = NodeList::Count(nodes) * samplesPerNode;
    // Length and count start again from zero and the table is new, so a rebuild after the nodes
    // change carries nothing over.
    pathLength = 0.0f;
    arcLengthCount = 0;
    arcLengthTable = static_cast<ambrel::ArrayOf<ArcLengthEntry>*>(
        ambrel::NewArray(ambrel::ClassOf<ArcLengthEntry>(), static_cast<uintptr_t>(std::max(samples, 0))));
    // Leaves an empty table rather than none, which GetPointOnPath tells apart from a path that
    // was not built.
    if (samples <= 0)
        return;
    const float step = 1.0f / static_cast<float>(samples);
    Vector3 previous = GetPoint::Call(this, 0.0f);
    for (int32_t i = 1; i <= samples; ++i)
    {
        // Multiplied out each time rather than summed, so that rounding errors do not pile up
        // along the path.
        const float t = step * static_cast<float>(i);
        const Vector3 point = GetPoint::Call(this, t);
        // Adds straight chords, so the total approximates the curve's length from below. Distances
        // are not negative, so the stored lengths never decrease, which FirstAtLeast relies on.
        // The start (0, 0) is not stored; GetPointOnPath supplies it.
        pathLength += Vector3::Distance(point, previous);
        (*arcLengthTable)[static_cast<size_t>(arcLengthCount++)] = ArcLengthEntry{t, pathLength};
        previous = point;
    }
}

Vector3 SplineSolver::GetPointOnPath(float t)
{
    // No table means that BuildPath has not run.
    if (arcLengthTable == nullptr)
        ambrel::RaiseNullReference();
    if (arcLengthCount == 0)
        return GetPoint::Call(this, 0.0f);
    const float target = pathLength * t;
    // Samples are evenly spaced in the parameter, so on a path of even speed
    // the fraction t points at the right entry.
    const ArcLengthEntry* begin = arcLengthTable->begin();
    const ArcLengthEntry* end = begin + arcLengthCount;
    const ArcLengthEntry* at =
        begin + FirstAtLeast(arcLengthCount, target, t, [begin](int32_t i) { return begin[i].length; });
    // The target lies past the last stored length, as with t above 1: the path stays at its last
    // sample.
    if (at == end)
        return GetPoint::Call(this, end[-1].parameter);
    // Interpolates between the entry found and the one before it, or the path's start for the
    // first entry. With entries (0.05, length 2) and (0.10, length 6), a target of 3 is a quarter
    // of the way through that stretch: 0.05 + 0.05 * 1 / 4 = 0.0625.
    const float previousKey = at != begin ? at[-1].parameter : 0.0f;
    const float previousLength = at != begin ? at[-1].length : 0.0f;
    const float span = at->length - previousLength;
    // A stretch of zero length (the curve stands still there) has one point.
    const float parameter =
        span > 0.0f ? previousKey + (at->parameter - previousKey) * (target - previousLength) / span : previousKey;
    return GetPoint::Call(this, parameter);
}

// ---- straight lines ----
namespace
{
ambrel::ArrayOf<float>* NewFloats(int32_t count)
{
    return static_cast<ambrel::ArrayOf<float>*>(
        ambrel::NewArray(ambrel::ClassOf<float>(), static_cast<uintptr_t>(count)));
}
} // namespace

// Measures the segments exactly instead of sampling. Four nodes with segments of 2, 6 and 2 give
// starts 0, 2 and 8, a length of 10 and end fractions 0.2 and 0.8.
void StraightLineSolver::BuildPath()
{
    const int32_t count = NodeList::Count(nodes);
    // GetPointOnPath reads none of these arrays when there are fewer than three nodes.
    if (count < 3)
        return;
    // One entry per inner node. The last segment's end is left out: a search that finds no entry
    // returns count - 2, which is that segment's index.
    segmentEndFractions = NewFloats(count - 2);
    segmentLengths = NewFloats(count - 1);
    segmentStarts = NewFloats(count - 1);
    pathLength = 0.0f;
    const Vector3* n = NodeList::Items(nodes);
    for (int32_t i = 0; i < count - 1; ++i)
    {
        const float length = Vector3::Distance(n[i], n[i + 1]);
        (*segmentStarts)[static_cast<size_t>(i)] = pathLength;
        (*segmentLengths)[static_cast<size_t>(i)] = length;
        pathLength += length;
    }
    // Nodes that all coincide give a path of length 0: every node at 0.
    for (int32_t j = 0; j < count - 2; ++j)
        (*segmentEndFractions)[static_cast<size_t>(j)] =
            pathLength > 0.0f ? (*segmentStarts)[static_cast<size_t>(j + 1)] / pathLength : 0.0f;
}

void StraightLineSolver::ClosePath()
{
    // Taken by value, because Add may replace the array it came from. An empty list raises here.
    const Vector3 first = NodeList::Get(nodes, 0);
    if (first != NodeList::Get(nodes, NodeList::Count(nodes) - 1))
        NodeList::Add(nodes, first);
}

Vector3 StraightLineSolver::GetPointOnPath(float t)
{
    // On a single segment t already is the fraction of the distance.
    if (NodeList::Count(nodes) < 3)
        return Vector3::Lerp(NodeList::Get(nodes, 0), NodeList::Get(nodes, 1), t);
    // The last node whose fraction is below t starts the segment.
    const float* fractions = segmentEndFractions->begin();
    // With end fractions 0.2 and 0.8, t = 0.5 finds segment 1. On a path of length 10 with starts
    // 0, 2 and 8 that is 5 - 2 = 3 into a segment of 6, halfway between nodes 1 and 2. The segment
    // is stored in the solver, so each such call overwrites the previous one's.
    currentSegment = FirstAtLeast(static_cast<int32_t>(segmentEndFractions->length), t, t,
                                  [fractions](int32_t i) { return fractions[i]; });
    const auto segment = static_cast<size_t>(currentSegment);
    const float distance = pathLength * t - (*segmentStarts)[segment];
    const float length = (*segmentLengths)[segment];
    // A segment between coinciding nodes has no length to divide by; its start node is the answer.
    const float along = length > 0.0f ? distance / length : 0.0f;
    return Vector3::Lerp(NodeList::Get(nodes, currentSegment), NodeList::Get(nodes, currentSegment + 1), along);
}

// ---- Bezier curves ----
Vector3 QuadraticBezierSolver::GetPoint(float t)
{
    // Get checks the bounds, so a list that has shrunk below three nodes raises instead of reading
    // past its end.
    const Vector3 n0 = NodeList::Get(nodes, 0), n1 = NodeList::Get(nodes, 1), n2 = NodeList::Get(nodes, 2);
    const float s = 1.0f - t;
    // The weights sum to 1: at t = 0.5 they are 0.25, 0.5 and 0.25. The curve starts on n0 and
    // ends on n2, while n1 generally just pulls it.
    return s * s * n0 + 2.0f * s * t * n1 + t * t * n2;
}

void QuadraticBezierSolver::DrawGizmos()
{
    const Vector3 from[] = {NodeList::Get(nodes, 0), NodeList::Get(nodes, 1)};
    const Vector3 to[] = {NodeList::Get(nodes, 1), NodeList::Get(nodes, 2)};
    DrawHandles(Color::get_red(), from, to, 2);
}

// Solves the length exactly. The curve's velocity is 2(A + tB), so its squared speed is a t² + b t
// + c, and the length is the integral of the square root of that from 0 to 1. The variable abc is
// the squared speed at t = 1, and c the one at t = 0.
float QuadraticBezierSolver::ArcLength(Vector3 p0, Vector3 p1, Vector3 p2)
{
    const Vector3 A = p1 - p0;
    const Vector3 B = p0 - 2.0f * p1 + p2;
    // The middle point lies halfway between the ends, so the speed is constant. Without this exit
    // a would be 0 and the formula would divide by it.
    if (B == Vector3::get_zero())
        return 2.0f * A.get_magnitude();
    const float a = 4.0f * Vector3::Dot(B, B);
    const float b = 8.0f * Vector3::Dot(A, B);
    const float c = 4.0f * Vector3::Dot(A, A);
    const float abc = a + b + c;
    const float linear = 0.25f / a * ((2.0f * a + b) * std::sqrt(abc) - b * std::sqrt(c));
    // The logarithmic part vanishes for a curve along a line, where one of its
    // arguments is 0 and the formula would give 0 x infinity.
    const float weight = (4.0f * a * c - b * b) / (8.0f * std::pow(a, 1.5f));
    const float end = 2.0f * a + b + 2.0f * std::sqrt(a * abc);
    const float start = b + 2.0f * std::sqrt(a * c);
    // For points at 0, 1 and 3 on a line, a = 4, b = 8 and c = 4, so the weight is 0 and the
    // linear part alone gives the length 3. The negated test also catches NaN.
    if (!(weight > 0.0f && end > 0.0f && start > 0.0f))
        return linear;
    return linear + weight * (std::log(end) - std::log(start));
}

Vector3 CubicBezierSolver::GetPoint(float t)
{
    const Vector3 n0 = NodeList::Get(nodes, 0), n1 = NodeList::Get(nodes, 1), n2 = NodeList::Get(nodes, 2),
                  n3 = NodeList::Get(nodes, 3);
    const float s = 1.0f - t;
    // The weights again sum to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. The curve meets n0
    // and n3.
    return s * s * s * n0 + 3.0f * s * s * t * n1 + 3.0f * s * t * t * n2 + t * t * t * n3;
}

void CubicBezierSolver::DrawGizmos()
{
    // Joins each end node to its own control node; the two control nodes are not joined to each
    // other.
    const Vector3 from[] = {NodeList::Get(nodes, 0), NodeList::Get(nodes, 2)};
    const Vector3 to[] = {NodeList::Get(nodes, 1), NodeList::Get(nodes, 3)};
    DrawHandles(Color::get_red(), from, to, 2);
}

// ---- Catmull-Rom ----
Vector3 CatmullRomSolver::GetPoint(float t)
{
    const int32_t count = NodeList::Count(nodes);
    // The first and last nodes only shape the curve, so it runs from the second node to the last
    // but one. Five nodes make two sections: t = 0.75 gives u = 1.5, section 1 and v = 0.5,
    // between nodes 2 and 3.
    const int32_t sections = count - 3;
    const float u = static_cast<float>(sections) * t;
    // Without the cap, t = 1 would open a section past the last one. With five nodes u = 2 stays
    // in section 1 with v = 1, which is node 3.
    const int32_t i = std::min(VeltoEngine::Mathf::FloorToInt(u), count - 4);
    // Catches a negative t and lists of fewer than four nodes before the raw pointer is used.
    if (i < 0 || i + 3 >= count)
        RaiseOutOfRange();
    const Vector3* n = NodeList::Items(nodes) + i;
    const Vector3 a = n[0], b = n[1], c = n[2], d = n[3];
    const float v = u - static_cast<float>(i);
    // At v = 0 the terms leave b and at v = 1 they leave c, so neighbouring sections meet on their
    // shared node.
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (v * v * v) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (v * v) +
                   (-a + c) * v + 2.0f * b);
}

void CatmullRomSolver::ClosePath()
{
    // Drops the two old control points, which would otherwise become nodes on the loop. A list of
    // control, P, Q, R, control becomes P, Q, R, then P, Q, R, P, and finally gets two new control
    // points: six nodes, three sections.
    NodeList::RemoveAt(nodes, 0);
    NodeList::RemoveAt(nodes, NodeList::Count(nodes) - 1);
    const Vector3 first = NodeList::Get(nodes, 0);
    if (first != NodeList::Get(nodes, NodeList::Count(nodes) - 1))
        NodeList::Add(nodes, first);
    const int32_t count = NodeList::Count(nodes);
    const Vector3 next = NodeList::Get(nodes, 1);
    // The last node now equals the first, so the neighbour on the far side of the seam is the one
    // before it.
    const Vector3 before = NodeList::Get(nodes, count - 2);
    const float d1 = Vector3::Distance(first, next);
    const float d2 = Vector3::Distance(first, before);
    // Each control point lies along one neighbour at the other's distance. A
    // neighbour on the first node gives no direction: the point stays there
    // (its ratio would be a division by zero).
    const Vector3 leading = first + (before - first) * (d2 > 0.0f ? d1 / d2 : 0.0f);
    // The scaling makes the curve leave and reach the seam in the same direction. With first at
    // (0, 0), next at (2, 0) and before at (0, 4), leading is (0, 2) and trailing (4, 0): the
    // tangents are (1, -1) at the start and (2, -2) at the end.
    const Vector3 trailing = first + (next - first) * (d1 > 0.0f ? d2 / d1 : 0.0f);
    // Both points are computed before either is stored, since this insert shifts every index by
    // one.
    NodeList::Insert(nodes, 0, leading);
    NodeList::Add(nodes, trailing);
}

void CatmullRomSolver::DrawGizmos()
{
    const int32_t count = NodeList::Count(nodes);
    if (count < 2)
        return;
    // Links each outer control point to the node where the curve starts or ends.
    const Vector3 from[] = {NodeList::Get(nodes, 0), NodeList::Get(nodes, count - 1)};
    const Vector3 to[] = {NodeList::Get(nodes, 1), NodeList::Get(nodes, count - 2)};
    DrawHandles(Color{1.0f, 1.0f, 1.0f, 0.3f}, from, to, 2);
}
} // namespace Tween

// Registers the solvers under their managed names. The virtual entries are what SplinePath's calls
// dispatch on, and a method that a class does not list comes from its parent.
AMBREL_CLASSES(TweenSplineSolvers)
{
    using namespace ambrel;
    using namespace Tween;
    constexpr const char* ns = "Tween";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "SplineType");
    DefineValueType<ArcLengthEntry>(kGameSupportAssembly, ns, "ArcLengthEntry")
        .Field("parameter", &ArcLengthEntry::parameter)
        .Field("length", &ArcLengthEntry::length);
    // Every solver must supply the three abstract methods; BuildPath and GetPointOnPath have a
    // sampled default.
    DefineClass<SplineSolver>(kGameSupportAssembly, ns, "SplineSolver")
        .Abstract()
        .Field("nodes", &SplineSolver::nodes)
        .Field("pathLength", &SplineSolver::pathLength, kFieldFamily)
        .Field("samplesPerNode", &SplineSolver::samplesPerNode, kFieldFamily)
        .Field("arcLengthTable", &SplineSolver::arcLengthTable, kFieldFamily)
        .Field("arcLengthCount", &SplineSolver::arcLengthCount, kFieldFamily)
        .Method<&SplineSolver::Ctor>(".ctor", kMethodFamily)
        .Method<&SplineSolver::BuildPath>("BuildPath", kVirtual)
        .Abstract<SplineSolver::ClosePath>()
        .Abstract<SplineSolver::GetPoint>()
        .Method<&SplineSolver::GetPointOnPath>("GetPointOnPath", kVirtual)
        .Abstract<SplineSolver::DrawGizmos>();
    // Besides the abstract methods this class overrides BuildPath and GetPointOnPath, and the two
    // must stay a pair, as one reads the arrays that the other fills.
    DefineClass<StraightLineSolver>(kGameSupportAssembly, ns, "StraightLineSolver")
        .Parent(ns, "SplineSolver")
        .Field("segmentLengths", &StraightLineSolver::segmentLengths, kFieldPrivate)
        .Field("segmentEndFractions", &StraightLineSolver::segmentEndFractions, kFieldPrivate)
        .Field("segmentStarts", &StraightLineSolver::segmentStarts, kFieldPrivate)
        .Field("currentSegment", &StraightLineSolver::currentSegment, kFieldPrivate)
        .Method<&SplineSolver::Ctor>(".ctor")
        .Method<&StraightLineSolver::BuildPath>("BuildPath", kVirtual)
        .Method<&StraightLineSolver::ClosePath>("ClosePath", kVirtual)
        .Method<&StraightLineSolver::GetPoint>("GetPoint", kVirtual)
        .Method<&StraightLineSolver::GetPointOnPath>("GetPointOnPath", kVirtual)
        .Method<&StraightLineSolver::DrawGizmos>("DrawGizmos", kVirtual);
    DefineClass<QuadraticBezierSolver>(kGameSupportAssembly, ns, "QuadraticBezierSolver")
        .Parent(ns, "SplineSolver")
        .Method<&SplineSolver::Ctor>(".ctor")
        .Method<&QuadraticBezierSolver::ClosePath>("ClosePath", kVirtual)
        .Method<&QuadraticBezierSolver::GetPoint>("GetPoint", kVirtual)
        .Method<&QuadraticBezierSolver::DrawGizmos>("DrawGizmos", kVirtual)
        .Method<&QuadraticBezierSolver::ArcLength>("ArcLength");
    DefineClass<CubicBezierSolver>(kGameSupportAssembly, ns, "CubicBezierSolver")
        .Parent(ns, "SplineSolver")
        .Method<&SplineSolver::Ctor>(".ctor")
        .Method<&CubicBezierSolver::ClosePath>("ClosePath", kVirtual)
        .Method<&CubicBezierSolver::GetPoint>("GetPoint", kVirtual)
        .Method<&CubicBezierSolver::DrawGizmos>("DrawGizmos", kVirtual);
    // Like the other solvers it registers the base's constructor as its own, which is why
    // DirectedCopy can set up any of them through SplineSolver::Ctor.
    DefineClass<CatmullRomSolver>(kGameSupportAssembly, ns, "CatmullRomSolver")
        .Parent(ns, "SplineSolver")
        .Method<&SplineSolver::Ctor>(".ctor")
        .Method<&CatmullRomSolver::ClosePath>("ClosePath", kVirtual)
        .Method<&CatmullRomSolver::GetPoint>("GetPoint", kVirtual)
        .Method<&CatmullRomSolver::DrawGizmos>("DrawGizmos", kVirtual);
}
