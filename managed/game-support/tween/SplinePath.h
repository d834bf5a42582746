#pragma once
// SplinePath: a curve through a list of 3D nodes that a tween can move a
// value along at constant speed. The node count picks the solver (2 nodes:
// straight lines, 3: quadratic Bezier, 4: cubic Bezier, any other: Catmull-
// Rom), unless straight lines are asked for. BuildPath samples the arc
// length and must run before GetPointOnPath, and again after the nodes
// change (ClosePath included). Paths load from node files: the whole file
// is 12-byte nodes, x, y and z as little-endian floats, with no header.
//
// Sharing: the path works on the caller's list, not a copy, and ReverseNodes
// reverses that list in place. Two users of one path that want different
// directions (a to-tween and a from-tween on the same path) would reverse it
// under each other, so such a user takes DirectedCopy(reversed) when it
// starts and builds and evaluates its copy; the shared path, its list and
// its table stay as they are.
#include "managed/game-support/tween/SplineSolvers.h"

namespace Tween
{
struct SplinePath : ambrel::Object
{
    bool nodesReversed;
    Ref<SplineSolver> solver;
    bool isClosed;
    SplineType splineType;

    // Node files: the name gets this extension unless it ends with it, and is
    // read from this folder of the application's data folder (the first on
    // the device's platform, the other on any other).
    static constexpr const char* kNodeFileExtension = ".nodes";
    static constexpr const char* kNodeFolder = "Paths";
    static constexpr const char* kOtherNodeFolder = "PathNodes";
    // Logged as errors; LoadNodes then gives no list, NodesFromBytes an empty one.
    static constexpr const char* kWebPlayerMessage = "SplinePath: node files cannot be read on a web-player platform";
    static constexpr const char* kPartialNodeMessage = "SplinePath: node data of %d bytes is not a whole number of "
                                                       "12-byte nodes; no node was read";

    // Shares the list.
    void Ctor(ambrel::List* nodes, bool useStraightLines);
    // Copies the array into a new list.
    void CtorWithArray(ambrel::ArrayOf<Vector3>* nodes, bool useStraightLines);
    // The nodes of a node file (LoadNodes); no list raises NullReferenceException.
    void CtorWithFile(ambrel::String* nodeFileName, bool useStraightLines);

    ambrel::List* get_nodes();
    bool get_isClosed() { return isClosed; }
    // Only the wrapping of GetPointOnPath: the nodes stay.
    void set_isClosed(bool value) { isClosed = value; }
    SplineType get_splineType() { return splineType; }
    void set_splineType(SplineType value) { splineType = value; }

    void BuildPath();
    Vector3 GetPoint(float t);
    // t below 0 or above 1 wraps once on a closed path and is clamped on an
    // open one.
    Vector3 GetPointOnPath(float t);
    void ClosePath();
    // Each is idempotent: the list is reversed only when it is not yet
    // (ReverseNodes) or still is (UnreverseNodes).
    void ReverseNodes();
    void UnreverseNodes();
    Vector3 GetLastNode();
    // A path of its own over a copy of the nodes, in their original order or
    // reversed, with the same solver class, closed flag and spline type. Not
    // built.
    SplinePath* DirectedCopy(bool reversed);

    // The solver's handles, then node count x resolution segments along the
    // curve in the current gizmo colour.
    void DrawGizmos(float resolution);
    static void DrawPathGizmos(ambrel::ArrayOf<Vector3>* nodes, float resolution);

    // Null (with an error) on the web-player platforms; a missing file raises
    // the class library's FileNotFoundException.
    static ambrel::List* LoadNodes(Ref<ambrel::String> name);
    // The nodes in file order; a length that is not a multiple of 12 is
    // refused with an error and gives an empty list.
    static ambrel::List* NodesFromBytes(Ref<ambrel::ArrayOf<uint8_t>> bytes);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::SplinePath, "Tween", "SplinePath")
