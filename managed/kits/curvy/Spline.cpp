/*
 * Keeps each spline's list of control points in step with its child objects and computes points on
 * the curve from them. Queries first copy the points' transforms into knots, then evaluate those,
 * so one query sees one consistent state. Add, Delete and Clear change both the list and the
 * children; Refresh compares the two and rebuilds the list from the children when they disagree.
 * Curve positions link the queries: the nearest-point search yields one, and the segment and the
 * world point are both derived from it. A group holds no curve of its own and joins the
 * approximations of its splines.
 */
#include "managed/kits/curvy/Curvy.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Curvy
{
using namespace VeltoEngine;

namespace
{
constexpr const char* kControlPointName = "ControlPoint";
// Samples per segment of the coarse nearest-point search, then halvings of
// the bracket around the best sample.
constexpr int kNearestSamples = 32;
// The step starts at 1/32 of a segment and ends at 2^-29 of one, finer than a float position near
// 1 can show.
constexpr int kNearestRefinements = 24;

// The backing array can be longer than the list, so loops have to stop at list->size, not at the
// array's length.
ambrel::ArrayOf<Object*>* Items(ambrel::List* list)
{
    return static_cast<ambrel::ArrayOf<Object*>*>(list->items);
}

ambrel::ArrayOf<Vector3>* NewPoints(size_t count)
{
    return static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), count));
}

// Cubic Bernstein form; the four weights add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and
// 0.125; at 0 and 1 the result is p0 and p1.
Vector3 Bezier(Vector3 p0, Vector3 c0, Vector3 c1, Vector3 p1, float t)
{
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return Vector3{a * p0.x + b * c0.x + c * c1.x + d * p1.x, a * p0.y + b * c0.y + c * c1.y + d * p1.y,
                   a * p0.z + b * c0.z + c * c1.z + d * p1.z};
}

// Left squared because callers only compare distances, and the order is the same without the root.
float DistanceSquared(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

// ---- ControlPoint ----------------------------------------------------------------
void ControlPoint::set_HandleIn(Vector3 value)
{
    handleIn = value;
    // Writes the other field directly; going through its setter would make the two setters call
    // each other without end. Clearing independentHandles alone mirrors nothing until a handle is
    // set again.
    if (!independentHandles)
        handleOut = Vector3{-value.x, -value.y, -value.z};
}

void ControlPoint::set_HandleOut(Vector3 value)
{
    handleOut = value;
    if (!independentHandles)
        handleIn = Vector3{-value.x, -value.y, -value.z};
}

Vector3 ControlPoint::HandleInPosition()
{
    // Only rotation and position are applied, so the point's own scale doesn't stretch the handle.
    Transform* t = get_transform();
    return t->get_rotation() * handleIn + t->get_position();
}

Vector3 ControlPoint::HandleOutPosition()
{
    Transform* t = get_transform();
    return t->get_rotation() * handleOut + t->get_position();
}

Spline* ControlPoint::get_Spline()
{
    // Looks at the direct parent only: a point nested deeper, or one without a parent, yields
    // null.
    Transform* parent = get_transform()->get_parent();
    return parent != nullptr ? parent->GetComponent<Spline>() : nullptr;
}

// ---- SplineBase -------------------------------------------------------------------
ambrel::ArrayOf<SplineBase*>* SplineBase::GetAllSplines()
{
    return EngineObject::FindObjectsOfType<SplineBase>();
}

bool SplineBase::IsSpline()
{
    return As<Spline>(this) != nullptr;
}

bool SplineBase::IsGroup()
{
    return As<SplineGroup>(this) != nullptr;
}

bool SplineBase::get_IsInitialized()
{
    // The method isn't virtual, so the object's managed class decides which version runs. An
    // object that is neither a spline nor a group counts as not initialised.
    if (auto* spline = As<Spline>(this))
        return spline->get_IsInitialized();
    if (auto* group = As<SplineGroup>(this))
        return group->get_IsInitialized();
    return false;
}

ambrel::ArrayOf<Vector3>* SplineBase::GetApproximation(bool local)
{
    if (auto* spline = As<Spline>(this))
        return spline->Approximate(local);
    if (auto* group = As<SplineGroup>(this))
        return group->Approximate(local);
    // An object that is neither kind gets an empty array, so callers can loop without a null test.
    return NewPoints(0);
}

// ---- Spline ---------------------------------------------------------------------------
void Spline::Awake()
{
    if (m_ControlPoints == nullptr)
        m_ControlPoints = ambrel::NewList(ManagedClassOf<ControlPoint>());
    // Approximate applies the same default itself, as it can be called before this has run.
    if (granularity <= 0)
        granularity = kDefaultGranularity;
}

void Spline::Start()
{
    Refresh();
}

ambrel::List* Spline::get_ControlPoints()
{
    // A spline made in code may be asked before its Awake ran.
    if (m_ControlPoints == nullptr)
        m_ControlPoints = ambrel::NewList(ManagedClassOf<ControlPoint>());
    return m_ControlPoints;
}

int32_t Spline::get_ControlPointCount()
{
    return get_ControlPoints()->size;
}

ControlPoint* Spline::GetControlPoint(int32_t index)
{
    return static_cast<ControlPoint*>(ambrel::ListGet(get_ControlPoints(), index));
}

int32_t Spline::IndexOf(ControlPoint* point)
{
    ambrel::List* list = get_ControlPoints();
    for (int32_t i = 0; i < list->size; ++i)
        if ((*Items(list))[i] == point)
            return i;
    return -1;
}

int32_t Spline::get_SegmentCount()
{
    const int32_t n = get_ControlPointCount();
    if (n < 2)
        return 0;
    // Four points make 3 segments when open and 4 when closed. A closed spline of two points has
    // 2: there and back.
    return closed ? n : n - 1;
}

ControlPoint* Spline::Add(ControlPoint* after)
{
    ambrel::List* list = get_ControlPoints();
    // Checked before anything is created, so a point of another spline raises without leaving a
    // stray child object behind.
    const int32_t afterIndex = after != nullptr ? IndexOf(after) : -1;
    if (after != nullptr && afterIndex < 0)
        RaiseArgument("The control point is not on this spline.");

    auto* go = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kControlPointName));
    Transform* t = go->get_transform();
    // False keeps the local values, so without an `after` the new point starts at the spline's own
    // origin.
    t->SetParent(get_transform(), false);
    if (after != nullptr)
        t->set_position(after->get_transform()->get_position());
    auto* point = go->AddComponent<ControlPoint>();

    // Insert after `after`: append, then move the tail up by one.
    const int32_t at = afterIndex < 0 ? list->size : afterIndex + 1;
    // With A, B, C and a new P after A, `at` is 1: appending gives A, B, C, P, the loop moves C
    // and then B up, and P goes into slot 1. For an insert at the end the loop doesn't run.
    ambrel::ListAdd(list, point);
    // Fetched only after the append, which may have moved the list to a larger array.
    auto* items = Items(list);
    for (int32_t i = list->size - 1; i > at; --i)
        (*items)[i] = (*items)[i - 1];
    (*items)[at] = point;
    // The slots were written past the list's own functions, so the version is raised by hand for
    // enumerators to notice the change.
    ++list->version;

    // Children follow the list, so that collecting them again keeps the order.
    for (int32_t i = list->size - 1; i >= 0; --i)
    {
        // Going backwards, each point is put in front of those already placed, so the first list
        // entry ends up as the first child.
        Ref<ControlPoint> p = static_cast<ControlPoint*>((*items)[i]);
        if (p)
            p->get_transform()->SetAsFirstSibling();
    }
    return point;
}

void Spline::Delete(ControlPoint* point, bool refresh)
{
    if (point == nullptr)
        RaiseNullReference();
    const int32_t index = IndexOf(point);
    // Taking the point out here keeps the list equal to the unflagged children, so a following
    // Refresh finds nothing to rebuild. A point that isn't in the list is still flagged and
    // destroyed below.
    if (index >= 0)
        ambrel::ListRemoveAt(get_ControlPoints(), index);
    point->m_Removed = true;
    // A point already destroyed has no game object left to ask for, but it still leaves the list.
    if (ambrel::IsAlive(point))
        EngineObject::Destroy(point->get_gameObject());
    if (refresh)
        Refresh();
}

void Spline::Clear()
{
    ambrel::List* list = get_ControlPoints();
    for (int32_t i = 0; i < list->size; ++i)
    {
        Ref<ControlPoint> point = static_cast<ControlPoint*>((*Items(list))[i]);
        // Two different tests: an empty slot has no object to flag, while a destroyed point still
        // has its managed fields and is flagged, but has no game object to destroy.
        if (point.Get() == nullptr)
            continue;
        point->m_Removed = true;
        if (point)
            EngineObject::Destroy(point->get_gameObject());
    }
    ambrel::ListClear(list);
    Refresh();
}

void Spline::ClearList(Ref<Spline> spline)
{
    // Forces a rebuild in child order. Refresh alone doesn't notice children that were merely
    // reordered, because the count and the points stay the same.
    ambrel::ListClear(spline->get_ControlPoints());
    spline->Refresh();
}

void Spline::Refresh()
{
    ambrel::List* list = get_ControlPoints();
    Transform* own = get_transform();
    const int32_t childCount = own->get_childCount();
    int32_t livePoints = 0;
    for (int32_t i = 0; i < childCount; ++i)
    {
        auto* point = own->GetChild(i)->GetComponent<ControlPoint>();
        if (point != nullptr && !point->m_Removed)
            ++livePoints;
    }
    // Equal counts aren't enough: if one point was destroyed elsewhere and another child added,
    // the numbers match but the list holds a dead entry, which the loop finds.
    bool stale = livePoints != list->size;
    for (int32_t i = 0; i < list->size && !stale; ++i)
    {
        Ref<ControlPoint> point = static_cast<ControlPoint*>((*Items(list))[i]);
        stale = !point || point->m_Removed;
    }
    if (stale)
    {
        ambrel::ListClear(list);
        for (int32_t i = 0; i < childCount; ++i)
        {
            auto* point = own->GetChild(i)->GetComponent<ControlPoint>();
            if (point != nullptr && !point->m_Removed)
                ambrel::ListAdd(list, point);
        }
    }
    // Set even when there are no points, so an empty spline counts as initialised too.
    m_Initialized = true;
}

Vector3 Spline::PointAt(float position)
{
    return Evaluate(Knots(), position);
}

std::vector<Spline::Knot> Spline::Knots()
{
    // The handles are turned into world points in the same way as in HandleInPosition, but each
    // transform is read once for the many evaluations that follow.
    std::vector<Knot> knots;
    const int32_t n = get_ControlPointCount();
    knots.reserve(n);
    for (int32_t i = 0; i < n; ++i)
    {
        ControlPoint* p = GetControlPoint(i);
        Transform* t = p->get_transform();
        const Vector3 position = t->get_position();
        const Quaternion rotation = t->get_rotation();
        knots.push_back({position, rotation * p->handleIn + position, rotation * p->handleOut + position});
    }
    return knots;
}

Vector3 Spline::Evaluate(const std::vector<Knot>& knots, float position) const
{
    const int32_t n = static_cast<int32_t>(knots.size());
    if (n == 0)
        return Vector3{0, 0, 0};
    const int32_t segments = n < 2 ? 0 : closed ? n : n - 1;
    if (segments == 0)
        return knots[0].position;
    position = std::clamp(position, 0.0f, static_cast<float>(segments));
    // The minimum puts the very end into the last segment. With 3 segments, position 3.0 gives
    // index 2 and t = 1, while 1.25 gives index 1 and t = 0.25.
    const int32_t index = std::min(static_cast<int32_t>(std::floor(position)), segments - 1);
    const float t = position - static_cast<float>(index);
    const Knot& a = knots[index];
    // The remainder matters for the closing segment: with 4 knots, index 3 joins back to knot 0.
    const Knot& b = knots[(index + 1) % n];
    if (interpolation != SplineInterpolation::Bezier)
        return Vector3{a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t,
                       a.position.z + (b.position.z - a.position.z) * t};
    return Bezier(a.position, a.handleOut, b.handleIn, b.position, t);
}

float Spline::NearestPosition(Vector3 worldPoint)
{
    const int32_t segments = get_SegmentCount();
    if (segments == 0)
        return 0.0f;
    const std::vector<Knot> knots = Knots();
    // Coarse samples over the whole curve, then halve the bracket around the
    // best one: enough for curves whose segments do not fold back sharply.
    const int32_t samples = segments * kNearestSamples;
    float best = 0.0f;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i <= samples; ++i)
    {
        const float position = static_cast<float>(i) / kNearestSamples;
        const float d = DistanceSquared(Evaluate(knots, position), worldPoint);
        // Strictly less keeps the earlier position on a tie, so on a closed spline the shared
        // start and end point gives 0, not the segment count.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = position;
        }
    }
    float step = 1.0f / kNearestSamples;
    for (int r = 0; r < kNearestRefinements; ++r)
    {
        step *= 0.5f;
        // Both candidates are fixed before the loop, so the second is measured from the old best
        // even if the first has just replaced it. The steps add up to less than 1/32, so the
        // result stays beside the best coarse sample.
        for (float candidate : {best - step, best + step})
        {
            candidate = std::clamp(candidate, 0.0f, static_cast<float>(segments));
            const float d = DistanceSquared(Evaluate(knots, candidate), worldPoint);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = candidate;
            }
        }
    }
    return best;
}

ControlPoint* Spline::SegmentAt(float position)
{
    const int32_t n = get_ControlPointCount();
    if (n == 0)
        return nullptr;
    const int32_t segments = get_SegmentCount();
    if (segments == 0)
        return GetControlPoint(0);
    // Agrees with Evaluate: the curve's end belongs to the last segment, and positions outside the
    // range go to the first or last one.
    const int32_t index = std::clamp(static_cast<int32_t>(std::floor(position)), 0, segments - 1);
    return GetControlPoint(index);
}

Vector3 Spline::NearestPoint(Vector3 worldPoint, ControlPoint*& segment)
{
    // Segment and point come from the same position, so they match. Without control points the
    // segment is null and the point is the origin.
    const float position = NearestPosition(worldPoint);
    segment = SegmentAt(position);
    return PointAt(position);
}

ambrel::ArrayOf<Vector3>* Spline::Approximate(bool local)
{
    const int32_t n = get_ControlPointCount();
    const int32_t segments = get_SegmentCount();
    const bool bezier = interpolation == SplineInterpolation::Bezier;
    const int32_t steps = bezier ? std::max(granularity > 0 ? granularity : kDefaultGranularity, 1) : 1;
    // The extra one is the curve's end: 3 bezier segments of 20 steps make 61 points, 3 straight
    // ones make 4, and a lone control point makes 1.
    const size_t count = n == 0 ? 0 : static_cast<size_t>(segments) * steps + 1;
    auto* points = NewPoints(count);
    if (count == 0)
        return points;
    const std::vector<Knot> knots = Knots();
    // Each segment writes its start but not its end, which is the next one's start; the last end
    // is added after the loops. On a closed spline it repeats the first point.
    size_t k = 0;
    for (int32_t s = 0; s < segments; ++s)
        for (int32_t i = 0; i < steps; ++i)
            (*points)[k++] = Evaluate(knots, static_cast<float>(s) + static_cast<float>(i) / steps);
    (*points)[k] = Evaluate(knots, static_cast<float>(segments));
    if (local)
    {
        Transform* own = get_transform();
        for (Vector3& p : *points)
            p = own->InverseTransformPoint(p);
    }
    return points;
}

// ---- SplineGroup ---------------------------------------------------------------------
int32_t SplineGroup::get_Count()
{
    return splines != nullptr ? static_cast<int32_t>(splines->length) : 0;
}

Spline* SplineGroup::GetSpline(int32_t index)
{
    // Raised as a managed exception. A null group array has a count of 0, so every index fails
    // here before the array is read.
    if (index < 0 || index >= get_Count())
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                           "Index was outside the bounds of the array."));
    return (*splines)[index];
}

bool SplineGroup::get_IsInitialized()
{
    for (int32_t i = 0; i < get_Count(); ++i)
    {
        Ref<Spline> spline = (*splines)[i];
        // One empty slot or destroyed spline makes the whole group uninitialised; a group without
        // splines counts as initialised.
        if (!spline || !spline->get_IsInitialized())
            return false;
    }
    return true;
}

ambrel::ArrayOf<Vector3>* SplineGroup::Approximate(bool local)
{
    // The first pass only measures, because the array needs its full length up front. Both passes
    // skip dead splines in the same way, so the second fills exactly what was counted.
    size_t total = 0;
    const int32_t count = get_Count();
    for (int32_t i = 0; i < count; ++i)
        if (ambrel::IsAlive((*splines)[i]))
            total += (*splines)[i]->Approximate(false)->length;
    auto* points = NewPoints(total);
    size_t k = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Spline> spline = (*splines)[i];
        if (!spline)
            continue;
        // World points are requested and then converted with the group's transform, so local
        // points of all the splines share the group's space and not each spline's own.
        for (Vector3 p : *spline->Approximate(false))
            (*points)[k++] = local ? get_transform()->InverseTransformPoint(p) : p;
    }
    return points;
}
} // namespace Curvy
