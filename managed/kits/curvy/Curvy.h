#pragma once
// The spline kit: splines whose control points are child game objects in
// order, spline groups, the curve's approximation points, the nearest point
// on a spline, and the fill of a closed spline's outline into a mesh. The
// kit's classes live in "Assembly - Curvy.dll", namespace "Curvy"; their one
// registration block is AMBREL_CLASSES(CurvyKit) (CurvyRegistration.cpp).
//
// Space: control points are positioned by their transforms; a point's two
// bezier handles are offsets in the point's rotated frame (the point's
// rotation applied to a handle, plus its position, is the handle's world
// point). Approximation points are world points unless asked for in the
// spline's local space.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Objects.h"

#include <cstdint>
#include <vector>

namespace Curvy
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

constexpr const char* kCurvyAssembly = "Assembly - Curvy.dll";
constexpr const char* kCurvyNamespace = "Curvy";

// How a spline joins its control points. Only the two values the game uses
// are drawn differently; any value but Bezier draws straight segments.
enum class SplineInterpolation : int32_t
{
    Linear = 0,
    Bezier = 3,
};

struct Spline;
struct SplineGroup;

// One control point: a script component on a child of its spline.
struct ControlPoint : VeltoEngine::MonoBehaviour
{
    Vector3 handleIn;
    Vector3 handleOut;
    // When false, setting one handle sets the other to its negation.
    bool independentHandles;
    // Set when the kit deletes the point: its game object goes at the end of
    // the frame, and until then a refresh must not collect it again.
    bool m_Removed;

    Vector3 get_HandleIn() const { return handleIn; }
    void set_HandleIn(Vector3 value);
    Vector3 get_HandleOut() const { return handleOut; }
    void set_HandleOut(Vector3 value);
    bool get_IndependentHandles() const { return independentHandles; }
    void set_IndependentHandles(bool value) { independentHandles = value; }
    // The handles' world points: rotation applied to the handle, plus the
    // point's position.
    Vector3 HandleInPosition();
    Vector3 HandleOutPosition();
    // The spline this point belongs to (on its parent), or null.
    Spline* get_Spline();
};

// The common base of splines and spline groups.
struct SplineBase : VeltoEngine::MonoBehaviour
{
    // Every live spline and spline group of the scene.
    static ambrel::ArrayOf<SplineBase*>* GetAllSplines();

    bool IsSpline();
    bool IsGroup();
    // True once the kit has set the spline (every spline of a group) up.
    bool get_IsInitialized();
    // Points along the curve, in order; world points, or the spline's
    // local ones. Never null.
    ambrel::ArrayOf<Vector3>* GetApproximation(bool local);
    ambrel::ArrayOf<Vector3>* GetApproximation() { return GetApproximation(false); }
};

struct Spline : SplineBase
{
    SplineInterpolation interpolation;
    // A closed spline has a segment from its last control point back to its first.
    bool closed;
    // Approximation points per bezier segment (at least 1; 0 means the default).
    int32_t granularity;
    // The control points in order (List`1 of ControlPoint).
    ambrel::List* m_ControlPoints;
    bool m_Initialized;

    static constexpr int32_t kDefaultGranularity = 20;

    void Awake();
    void Start();

    SplineInterpolation get_Interpolation() const { return interpolation; }
    void set_Interpolation(SplineInterpolation value) { interpolation = value; }
    bool get_IsInitialized() const { return m_Initialized; }
    bool get_Closed() const { return closed; }
    void set_Closed(bool value) { closed = value; }

    ambrel::List* get_ControlPoints();
    int32_t get_ControlPointCount();
    ControlPoint* GetControlPoint(int32_t index);
    int32_t IndexOf(ControlPoint* point);
    // Segments: one between each two neighbours, and the closing one.
    int32_t get_SegmentCount();

    // Makes a control point on a new child game object and puts it after
    // `after` (at the end when `after` is null), at `after`'s position.
    ControlPoint* Add(ControlPoint* after);
    ControlPoint* Add() { return Add(nullptr); }
    // Takes the point out of the list and destroys its game object.
    void Delete(ControlPoint* point, bool refresh);
    // Destroys every control point's game object, empties the list, refreshes.
    void Clear();
    // Empties the spline's list without destroying the points and refreshes
    // it, which collects the points again from its children.
    static void ClearList(Ref<Spline> spline);
    // Collects the control points from the children (in child order) when
    // their number differs from the list's; marks the spline initialised.
    void Refresh();

    // A curve position is a segment index plus the fraction along that
    // segment, in [0, SegmentCount].
    Vector3 PointAt(float position);
    // The curve position nearest to a world point (0 without segments).
    float NearestPosition(Vector3 worldPoint);
    // The control point that starts the segment holding the position: null
    // without points, the one point of a spline with one.
    ControlPoint* SegmentAt(float position);
    // The point on the curve nearest to a world point, and its segment.
    Vector3 NearestPoint(Vector3 worldPoint, ControlPoint*& segment);

    // GetApproximation of this spline.
    ambrel::ArrayOf<Vector3>* Approximate(bool local);

private:
    // A control point's world position and handle points, read once per query.
    struct Knot
    {
        Vector3 position;
        Vector3 handleIn;
        Vector3 handleOut;
    };
    std::vector<Knot> Knots();
    Vector3 Evaluate(const std::vector<Knot>& knots, float position) const;
};

struct SplineGroup : SplineBase
{
    // The group's splines, in order.
    ambrel::ArrayOf<Spline*>* splines;

    int32_t get_Count();
    Spline* GetSpline(int32_t index);
    bool get_IsInitialized();
    // GetApproximation of the group: the points of every spline, one after the other.
    ambrel::ArrayOf<Vector3>* Approximate(bool local);
};

// Fills the area enclosed by a spline's world approximation outline (no
// holes) into a flat mesh. UVs: the vertex's place within the outline's
// bounds when uvToBounds, else its x and y, then times tiling plus offset;
// uv2 copies them. Fewer than three distinct outline points (or an outline
// the tessellator refuses) logs an error and yields null.
struct SplineMeshBuilder
{
    static VeltoEngine::Mesh* Build(Ref<Spline> outline, Vector2 uvOffset, Vector2 uvTiling, bool uvToBounds, bool uv2,
                                    String* meshName);
};
} // namespace Curvy

AMBREL_MANAGED_NAME(Curvy::SplineInterpolation, "Curvy", "SplineInterpolation")
AMBREL_MANAGED_NAME(Curvy::ControlPoint, "Curvy", "ControlPoint")
AMBREL_MANAGED_NAME(Curvy::SplineBase, "Curvy", "SplineBase")
AMBREL_MANAGED_NAME(Curvy::Spline, "Curvy", "Spline")
AMBREL_MANAGED_NAME(Curvy::SplineGroup, "Curvy", "SplineGroup")
AMBREL_MANAGED_NAME(Curvy::SplineMeshBuilder, "Curvy", "SplineMeshBuilder")
