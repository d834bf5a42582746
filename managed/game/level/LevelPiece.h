#pragma once
// A level piece: a script component beside a spline of the spline kit, whose
// control points are the piece's children. It draws its segments straight
// or as bezier curves, mirrors, gains and loses points, fills the enclosed
// area with a mesh, and is written into and rebuilt from a piece data map
// (the string-keyed map of boxed numbers, lists and maps the game's JSON
// reader and writer use: Dictionary, List, boxed Single/Int32 when written,
// any boxed number when read). After each edit it calls ISplineChangedHandler
// on the components of its game object.
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/PointHandleSync.h"
#include "managed/kits/curvy/Curvy.h"
#include "managed/ui/EventDispatch.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// Stored as a 32-bit integer; the inspector shows the value's name.
enum class PieceMode : int32_t
{
    Bezier = 0,
    Line = 1,
};
// The value's name ("Bezier", "Line"), or its number as text.
String* PieceModeName(PieceMode mode);

// Components on a piece's game object that take part in its edits.
struct ISplineChangedHandler : VeltoEngine::UI::IEventTarget
{
    using OnSplineChanged = ambrel::InterfaceMethod<ISplineChangedHandler, "OnSplineChanged", void()>;

    // Calls OnSplineChanged on every active and enabled component of the
    // object that implements the interface (in component order).
    static void Execute(VeltoEngine::GameObject* target);
};

struct LevelPiece : VeltoEngine::MonoBehaviour
{
    Ref<Curvy::Spline> spline;
    PieceMode lineMode;
    bool editable;
    bool showHandles;
    Ref<VeltoEngine::Material> fillMaterial;
    Ref<VeltoEngine::GameObject> fillObject;
    bool hasFill;
    // The piece data taken just before the last mirror (the old side of its undo step).
    ambrel::Dictionary* savedData;
    // Counts the restores started; a restore that a later one overtook
    // before it rebuilt the points leaves the rebuilding to the later one.
    int32_t restoreCount;
    // The data of the newest restore until it has rebuilt the points (its old
    // points are gone by then): ToData answers it, so edits made meanwhile
    // start from the piece as it is about to be.
    ambrel::Dictionary* pendingData;
    // The last restore that rebuilt the points; while a later one is under
    // way the spline is not ready, so that the components that build once
    // from it wait for the restored points.
    int32_t restoreDone;
    // Counts the fills asked for; a fill overtaken by a later request
    // before its delay ran out leaves the building to the later one (a
    // restore asks once per point).
    int32_t fillRequests;

    // Data keys; the level files use the same texts.
    static constexpr const char* kPositionXKey = "x";
    static constexpr const char* kPositionYKey = "y";
    static constexpr const char* kPositionZKey = "z";
    static constexpr const char* kHandleInXKey = "inX";
    static constexpr const char* kHandleInYKey = "inY";
    static constexpr const char* kHandleInZKey = "inZ";
    static constexpr const char* kHandleOutXKey = "outX";
    static constexpr const char* kHandleOutYKey = "outY";
    static constexpr const char* kHandleOutZKey = "outZ";
    static constexpr const char* kPointsKey = "points";
    static constexpr const char* kModeKey = "mode";
    // Names of the objects the piece makes.
    static constexpr const char* kInHandleMarkerName = "HandleIn";
    static constexpr const char* kOutHandleMarkerName = "HandleOut";
    static constexpr const char* kFillName = "PieceFill";
    static constexpr const char* kFillMeshName = "PieceFillMesh";
    // Sent with the boxed new mode to the piece and all its children.
    static constexpr const char* kModeChangedMessage = "OnPieceModeChanged";

    void Ctor();
    void Start();
    // A restore that a deactivation stopped before it rebuilt the points
    // (the level hidden for playing in the frame of an undo or an open)
    // starts again.
    void OnEnable();

    void SetMode(int32_t mode);
    void SetLineMode() { SetMode(static_cast<int32_t>(PieceMode::Line)); }
    void SetBezierMode() { SetMode(static_cast<int32_t>(PieceMode::Bezier)); }
    void MirrorY() { Mirror(true); }
    void MirrorX() { Mirror(false); }
    void AddPoint(VeltoEngine::Vector3 position);
    void RemovePoint(Ref<VeltoEngine::GameObject> point);
    bool IsSplineReady();
    void ClearPoints();
    void RefreshSpline();
    // During a pending restore: the data being restored, in the form this
    // writes it.
    ambrel::Dictionary* ToData();
    void RestoreData(ambrel::Dictionary* data);
    // Virtual in the managed class (its first own virtual method).
    void BuildFill();

    // The coroutines behind RestoreData, the mirror's undo step and BuildFill.
    ambrel::Iterator RestoreRoutine(ambrel::Dictionary* data);
    ambrel::Iterator SnapshotRoutine();
    ambrel::Iterator FillRoutine();

private:
    // `spline`, taken from the game object when it is not set yet.
    Curvy::Spline* RequireSpline();
    void Mirror(bool negateX);
    // A point-handle component with its two marker children on the point.
    void AddPointHandles(Curvy::ControlPoint* point, bool copyShowHandles);
    void NotifySplineChanged();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::PieceMode, "Game", "PieceMode")
AMBREL_MANAGED_NAME(Game::ISplineChangedHandler, "Game", "ISplineChangedHandler")
AMBREL_MANAGED_NAME(Game::LevelPiece, "Game", "LevelPiece")
