/*
 * Converts a piece's spline points to and from map data, edits and mirrors them, and keeps a fill
 * mesh in step with the outline. A restore clears the points at once but rebuilds them only at the
 * end of the frame; until then pendingData stands in for the spline, and ToData and Mirror work
 * from it. Restores and fill builds each take a number from a counter, and a routine that wakes to
 * find a newer number gives up. Mirror keeps the old data in savedData, and a delayed snapshot
 * pairs it with the new data as one undo step.
 */
#include "managed/game/level/LevelPiece.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/PieceData.h"
#include "managed/ui/UIComponentBase.h"

#include <array>

namespace Game
{
using namespace VeltoEngine;
using Curvy::ControlPoint;
using Curvy::Spline;
using Curvy::SplineInterpolation;

namespace
{
constexpr const char* kSnapshotMessage = "LevelPiece: taking piece data";
// Seconds between a mirror and the reading of its new side.
constexpr float kSnapshotDelay = 0.01f;
// Seconds a fill request waits for a newer one to replace it.
constexpr float kFillDelay = 0.1f;
// The z offset that sets the fill apart from the outline.
constexpr float kFillDepth = 2.0f;

ambrel::Object* BoxInt(int32_t value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
}

void WriteVector(ambrel::Dictionary* map, const char* xKey, const char* yKey, const char* zKey, Vector3 v)
{
    PieceData::SetFloat(map, xKey, v.x);
    PieceData::SetFloat(map, yKey, v.y);
    PieceData::SetFloat(map, zKey, v.z);
}

Vector3 ReadVector(ambrel::Dictionary* map, const char* xKey, const char* yKey, const char* zKey)
{
    return Vector3{PieceData::ToSingle(PieceData::Get(map, xKey)), PieceData::ToSingle(PieceData::Get(map, yKey)),
                   PieceData::ToSingle(PieceData::Get(map, zKey))};
}

// The piece data with every point and handle mirrored (x negated, else y), in place.
ambrel::Dictionary* MirroredData(ambrel::Dictionary* data, bool negateX)
{
    // With negateX, (2, 3, 0) becomes (-2, 3, 0), otherwise (2, -3, 0). Handles take the same flip
    // as positions, so the curve keeps its shape in mirror image.
    const auto flip = [negateX](Vector3 v) { return negateX ? Vector3{-v.x, v.y, v.z} : Vector3{v.x, -v.y, v.z}; };
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
    const int32_t count = points != nullptr ? points->size : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Dictionary* map = PieceData::AsMap(ambrel::ListGet(points, i));
        // Only these three vectors of each point change; its mode and the piece's own position
        // stay as they are.
        for (auto [x, y, z] :
             {std::array{LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey},
              std::array{LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleInZKey},
              std::array{LevelPiece::kHandleOutXKey, LevelPiece::kHandleOutYKey, LevelPiece::kHandleOutZKey}})
            WriteVector(map, x, y, z, flip(ReadVector(map, x, y, z)));
    }
    return data;
}

// The one operation of ISplineChangedHandler, dispatched on the handler's class.
void CallOnSplineChanged(Object*, Object* handler, UI::UIEventData*)
{
    ISplineChangedHandler::OnSplineChanged::Call(handler);
}

// Made on the first Execute and reused by later ones.
UI::HandlerCall* g_SplineChangedCall = nullptr;
} // namespace

// SetMode casts whatever number it gets, so a value outside the enum can arrive here; it is shown
// as its number, 7 as "7".
String* PieceModeName(PieceMode mode)
{
    switch (mode)
    {
    case PieceMode::Bezier:
        return ambrel::NewString("Bezier");
    case PieceMode::Line:
        return ambrel::NewString("Line");
    }
    return ambrel::Concat(static_cast<int32_t>(mode));
}

void ISplineChangedHandler::Execute(GameObject* target)
{
    if (g_SplineChangedCall == nullptr)
        g_SplineChangedCall = UI::HandlerCall::New<ISplineChangedHandler>(&CallOnSplineChanged);
    UI::EventDispatch::SendToTarget<ISplineChangedHandler>(target, nullptr, g_SplineChangedCall);
}

void LevelPiece::Ctor()
{
    editable = true;
    showHandles = true;
}

// Looks the component up when the cached reference holds none, so methods can run before Start has
// filled it.
Spline* LevelPiece::RequireSpline()
{
    // Pieces are restored as soon as they are made, before their Start.
    if (!spline)
        spline = GetComponent<Spline>();
    // Raised here: callers change the piece before they reach the spline.
    if (spline.Get() == nullptr)
        RaiseNullReference();
    return spline;
}

void LevelPiece::Start()
{
    spline = GetComponent<Spline>();
    // Any interpolation other than Bezier counts as line mode.
    lineMode = spline->get_Interpolation() != SplineInterpolation::Bezier ? PieceMode::Line : PieceMode::Bezier;
    if (!editable)
    {
        // A piece that is not editable keeps its points but loses the components that tie them to
        // handle markers.
        ambrel::ArrayOf<PointHandleSync*>* handles = GetComponentsInChildren<PointHandleSync>(false);
        for (PointHandleSync* handle : *handles)
            EngineObject::Destroy(handle);
    }
    // A piece that comes with points of its own (an editor prefab's shape),
    // not restored from a level file, is drawn at once.
    if (hasFill && restoreCount == 0 && spline->get_ControlPointCount() > 0)
        BuildFill();
    NotifySplineChanged();
}

void LevelPiece::OnEnable()
{
    // pendingData is still set only when a restore never got past its wait, so the points are
    // still missing. Starting again from the same data also raises restoreCount, which makes the
    // older routine give up should it still wake.
    if (pendingData != nullptr)
        RestoreData(pendingData);
}

// 0 selects Bezier and any other number linear interpolation. Handles are shown only for an
// editable Bezier piece, and showHandles is set before the broadcast so that receivers find the
// new state.
void LevelPiece::SetMode(int32_t mode)
{
    Spline* s = RequireSpline();
    lineMode = static_cast<PieceMode>(mode);
    s->set_Interpolation(mode == 0 ? SplineInterpolation::Bezier : SplineInterpolation::Linear);
    showHandles = mode == 0 && editable;
    get_gameObject()->BroadcastMessage(ambrel::NewString(kModeChangedMessage), BoxInt(mode),
                                       SendMessageOptions::DontRequireReceiver);
    BuildFill();
}

void LevelPiece::Mirror(bool negateX)
{
    // The undo step's old side, so it must be taken before any point moves. ToData builds new
    // maps, which keeps this copy out of reach of the in-place mirror below.
    savedData = ToData();
    const auto flip = [negateX](Vector3 v) { return negateX ? Vector3{-v.x, v.y, v.z} : Vector3{v.x, -v.y, v.z}; };
    if (pendingData != nullptr)
    {
        // The points are gone until the pending restore rebuilds them: the
        // mirror goes into the data it rebuilds from.
        RestoreData(MirroredData(ToData(), negateX));
        StartCoroutine_Auto(SnapshotRoutine().ToEnumerator());
        if (hasFill)
            BuildFill();
        return;
    }
    Spline* s = RequireSpline();
    for (int32_t i = 0; i < s->get_ControlPointCount(); ++i)
    {
        ControlPoint* point = s->GetControlPoint(i);
        Transform* t = point->get_transform();
        // Local positions are flipped, so the piece mirrors about its own origin and does not
        // move.
        t->set_localPosition(flip(t->get_localPosition()));
        // The handles turn with the point; the markers as well, so that the
        // point-handle component copies the mirrored ones back.
        point->handleIn = flip(point->handleIn);
        point->handleOut = flip(point->handleOut);
        if (Ref<PointHandleSync> handles = point->GetComponent<PointHandleSync>())
        {
            if (handles->inMarker)
                handles->inMarker->set_localPosition(flip(handles->inMarker->get_localPosition()));
            if (handles->outMarker)
                handles->outMarker->set_localPosition(flip(handles->outMarker->get_localPosition()));
        }
    }
    // One refresh after the loop, when points and handles all have their mirrored values.
    s->Refresh();
    StartCoroutine_Auto(SnapshotRoutine().ToEnumerator());
    if (hasFill)
        BuildFill();
}

// A point added by hand takes over the piece's current showHandles; a restored one keeps the
// component's own setting.
void LevelPiece::AddPointHandles(ControlPoint* point, bool copyShowHandles)
{
    GameObject* go = point->get_gameObject();
    auto* handles = go->AddComponent<PointHandleSync>();
    if (copyShowHandles)
        handles->handlesShown = showHandles;
    auto* in = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kInHandleMarkerName));
    in->get_transform()->SetParent(point->get_transform(), false);
    auto* out = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kOutHandleMarkerName));
    out->get_transform()->SetParent(point->get_transform(), false);
    handles->inMarker = in->get_transform();
    handles->outMarker = out->get_transform();
}

void LevelPiece::AddPoint(Vector3 position)
{
    Debug::Log(ambrel::Concat("LevelPiece: adding a point at (", ambrel::FormatSingle(position.x, "F2"), ", ",
                              ambrel::FormatSingle(position.y, "F2"), ", ", ambrel::FormatSingle(position.z, "F2"),
                              ")"));
    Spline* s = RequireSpline();
    // New points lie on the z = 0 plane: (1.5, 2, 7) becomes (1.5, 2, 0).
    const Vector3 onPlane{position.x, position.y, 0.0f};
    ControlPoint* segment = nullptr;
    // NearestPoint fills in segment, which Add then takes in the place where RestoreRoutine passes
    // the previous point.
    s->NearestPoint(onPlane, segment);
    ControlPoint* point = s->Add(segment);
    point->set_IndependentHandles(true);
    point->get_transform()->set_localRotation(Quaternion::get_identity());
    if (editable)
        AddPointHandles(point, true);
    // This is a world position, unlike the local ones a restore sets, because the caller's
    // position is not relative to the piece.
    point->get_transform()->set_position(onPlane);
    NotifySplineChanged();
}

void LevelPiece::RemovePoint(Ref<GameObject> pointObject)
{
    auto* point = pointObject->GetComponent<ControlPoint>();
    // Delete takes the point as it is: a missing one fails here.
    if (point == nullptr)
        RaiseNullReference();
    RequireSpline()->Delete(point, true);
    NotifySplineChanged();
}

// restoreDone takes a restore's number only when that restore has finished. After two quick
// restores restoreCount is 2, the first gives up, and the piece is ready only once the second has
// set restoreDone to 2.
bool LevelPiece::IsSplineReady()
{
    return RequireSpline()->get_IsInitialized() && restoreDone == restoreCount;
}

void LevelPiece::ClearPoints()
{
    Spline::ClearList(RequireSpline());
}

void LevelPiece::RefreshSpline()
{
    RequireSpline()->Refresh();
}

// Returns newly built maps on each call, so a caller may change the result without touching the
// piece or a pending restore.
ambrel::Dictionary* LevelPiece::ToData()
{
    Debug::Log(ambrel::NewString(kSnapshotMessage));
    ambrel::Dictionary* data = PieceData::NewMap();
    // Right for a pending restore as well, since RestoreRoutine sets the position before it waits.
    WriteVector(data, kPositionXKey, kPositionYKey, kPositionZKey, get_transform()->get_localPosition());
    ambrel::List* points = PieceData::NewList();
    if (pendingData != nullptr)
    {
        // The points as the pending restore will rebuild them, with the mode
        // it leaves on every point.
        ambrel::List* pending = PieceData::AsList(PieceData::Get(pendingData, kPointsKey));
        const int32_t count = pending != nullptr ? pending->size : 0;
        // The last point that has a mode decides, as in the rebuild, where each one overwrites
        // lineMode. Modes 0, none and 1 give 1 for all three points; with no mode at all the
        // current lineMode stays.
        PieceMode mode = lineMode;
        for (int32_t i = 0; i < count; ++i)
            if (ambrel::Dictionary* map = PieceData::AsMap(ambrel::ListGet(pending, i)); PieceData::Has(map, kModeKey))
                mode = static_cast<PieceMode>(PieceData::ToInt32(PieceData::Get(map, kModeKey)));
        for (int32_t i = 0; i < count; ++i)
        {
            ambrel::Dictionary* from = PieceData::AsMap(ambrel::ListGet(pending, i));
            ambrel::Dictionary* map = PieceData::NewMap();
            WriteVector(map, kPositionXKey, kPositionYKey, kPositionZKey,
                        ReadVector(from, kPositionXKey, kPositionYKey, kPositionZKey));
            WriteVector(map, kHandleInXKey, kHandleInYKey, kHandleInZKey,
                        ReadVector(from, kHandleInXKey, kHandleInYKey, kHandleInZKey));
            WriteVector(map, kHandleOutXKey, kHandleOutYKey, kHandleOutZKey,
                        ReadVector(from, kHandleOutXKey, kHandleOutYKey, kHandleOutZKey));
            PieceData::SetInt(map, kModeKey, static_cast<int32_t>(mode));
            ambrel::ListAdd(points, map);
        }
        PieceData::Set(data, kPointsKey, points);
        return data;
    }
    Spline* s = RequireSpline();
    for (int32_t i = 0; i < s->get_ControlPointCount(); ++i)
    {
        ControlPoint* point = s->GetControlPoint(i);
        ambrel::Dictionary* map = PieceData::NewMap();
        WriteVector(map, kPositionXKey, kPositionYKey, kPositionZKey, point->get_transform()->get_localPosition());
        WriteVector(map, kHandleInXKey, kHandleInYKey, kHandleInZKey, point->get_HandleIn());
        WriteVector(map, kHandleOutXKey, kHandleOutYKey, kHandleOutZKey, point->get_HandleOut());
        // The piece has a single mode, repeated on each point.
        PieceData::SetInt(map, kModeKey, static_cast<int32_t>(lineMode));
        ambrel::ListAdd(points, map);
    }
    PieceData::Set(data, kPointsKey, points);
    return data;
}

// Returns before the new points exist; IsSplineReady tells when they do.
void LevelPiece::RestoreData(ambrel::Dictionary* data)
{
    StartCoroutine_Auto(RestoreRoutine(data).ToEnumerator());
}

ambrel::Iterator LevelPiece::RestoreRoutine(ambrel::Dictionary* data)
{
    // This run's number, compared after the wait to see whether a newer restore has started.
    const int32_t restore = ++restoreCount;
    get_transform()->set_localPosition(ReadVector(data, kPositionXKey, kPositionYKey, kPositionZKey));
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, kPointsKey));
    Spline* s = RequireSpline();
    s->Clear();
    // Anything else under the piece goes too: the level is rebuilt from the data.
    Transform* own = get_transform();
    // The children are gathered into a list first, so that removing them cannot shift the indices
    // of the walk.
    const int32_t childCount = own->get_childCount();
    ambrel::List* children = PieceData::NewList();
    for (int32_t i = 0; i < childCount; ++i)
        ambrel::ListAdd(children, own->GetChild(i)->get_gameObject());
    for (int32_t i = 0; i < children->size; ++i)
    {
        auto* child = static_cast<GameObject*>(ambrel::ListGet(children, i));
        // A piece restored before its spline listed its points (a copy just
        // made from a prefab with points) gets them listed by the clear
        // above; they leave the list as they go.
        if (auto* point = child->GetComponent<ControlPoint>(); point != nullptr)
            s->Delete(point, false);
        else
            EngineObject::Destroy(child);
    }
    // Set before the wait, because from here on the spline is empty and ToData, Mirror and
    // OnEnable need the data in its place.
    pendingData = data;
    co_yield New<WaitForEndOfFrame>();
    // A newer restore has taken over. pendingData is then that restore's data, so this one must
    // leave without clearing it.
    if (restore != restoreCount)
        co_return;
    pendingData = nullptr;

    // Null for the first point; after that each point is added behind the one before, which keeps
    // the order of the list.
    ControlPoint* previous = nullptr;
    const int32_t count = points != nullptr ? points->size : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Dictionary* map = PieceData::AsMap(ambrel::ListGet(points, i));
        ControlPoint* point = s->Add(previous);
        previous = point;
        point->set_IndependentHandles(true);
        point->get_transform()->set_localRotation(Quaternion::get_identity());
        if (editable)
            AddPointHandles(point, false);
        point->get_transform()->set_localPosition(ReadVector(map, kPositionXKey, kPositionYKey, kPositionZKey));
        point->set_HandleIn(ReadVector(map, kHandleInXKey, kHandleInYKey, kHandleInZKey));
        point->set_HandleOut(ReadVector(map, kHandleOutXKey, kHandleOutYKey, kHandleOutZKey));
        if (PieceData::Has(map, kModeKey))
        {
            lineMode = static_cast<PieceMode>(PieceData::ToInt32(PieceData::Get(map, kModeKey)));
            // Runs for each point with a mode and so requests a fill each time. Four such points
            // start four fill routines, of which the first three give up after their delay.
            SetMode(static_cast<int32_t>(lineMode));
        }
    }
    // Set before the notification, so that a handler asking IsSplineReady no longer sees this
    // restore as open.
    restoreDone = restore;
    NotifySplineChanged();
}

ambrel::Iterator LevelPiece::SnapshotRoutine()
{
    // This mirror's old side: a later mirror sets savedData anew before
    // this step is recorded.
    ambrel::Dictionary* oldData = savedData;
    co_yield New<WaitForSeconds>(kSnapshotDelay);
    // Should a restore be pending by now, ToData reads its data, so the new side is complete
    // either way.
    ambrel::Dictionary* newData = ToData();
    Ref<Transform> parent = get_transform()->get_parent();
    auto* action = New<PieceDataAction>();
    action->oldData = oldData;
    action->newData = newData;
    // The step is recorded under the name of the parent object, not the piece's own.
    action->objectName = parent->get_gameObject()->get_name();
    EditorHistory::Record(action, true);
}

void LevelPiece::BuildFill()
{
    if (hasFill && !fillObject)
    {
        auto* fill = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kFillName));
        // The fill is a sibling of the piece, not a child: RestoreRoutine removes everything under
        // the piece, and the fill must outlast that.
        fill->get_transform()->SetParent(get_transform()->get_parent());
        fill->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, kFillDepth});
        fill->AddComponent<MeshFilter>();
        fill->AddComponent<MeshRenderer>()->set_material(fillMaterial);
        fillObject = fill;
    }
    StartCoroutine_Auto(FillRoutine().ToEnumerator());
}

// Merges requests that come close together. With one at 0 s and another at 0.05 s, the first wakes
// at about 0.1 s, finds fillRequests at 2 and ends; the second builds the mesh at about 0.15 s.
ambrel::Iterator LevelPiece::FillRoutine()
{
    const int32_t request = ++fillRequests;
    co_yield New<WaitForSeconds>(kFillDelay);
    if (request != fillRequests)
        co_return;
    Mesh* mesh = Curvy::SplineMeshBuilder::Build(RequireSpline(), Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f}, true,
                                                 false, ambrel::NewString(kFillMeshName));
    if (mesh == nullptr)
        co_return;
    ambrel::ArrayOf<Vector3>* vertices = mesh->get_vertices();
    const size_t count = vertices != nullptr ? vertices->length : 0;
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < count; ++i)
        sum = sum + (*vertices)[i];
    // The mean of the vertices; an empty mesh keeps the zero sum instead of dividing by zero.
    const Vector3 c = count > 0 ? sum / static_cast<float>(count) : sum;
    auto* uvs = static_cast<ambrel::ArrayOf<Vector2>*>(ambrel::NewArray(ManagedClassOf<Vector2>(), count));
    // Texture coordinates are offsets from the mean in mesh units, so a larger piece shows more of
    // the texture rather than a stretched one. For corners (0,0), (4,0), (4,2) and (0,2) the mean
    // is (2,1), and corner (4,2) gets (2,1).
    for (size_t i = 0; i < count; ++i)
        (*uvs)[i] = Vector2{(*vertices)[i].x - c.x, (*vertices)[i].y - c.y};
    mesh->set_uv(uvs);

    // SetMode requests a fill even for a piece without one, and a fill object may go during the
    // wait. Nothing would own the new mesh then, so it is destroyed here.
    if (!fillObject)
    {
        EngineObject::Destroy(mesh);
        co_return;
    }
    // One fill mesh at a time: the one this replaces goes.
    Ref<MeshFilter> filter = fillObject->GetComponent<MeshFilter>();
    Mesh* previous = filter->get_sharedMesh();
    filter->set_sharedMesh(mesh);
    // Destroyed only after the filter has let go of it, and not when the builder returned the mesh
    // already in use.
    if (ambrel::IsAlive(previous) && previous != mesh)
        EngineObject::Destroy(previous);
    Transform* fill = fillObject->get_transform();
    Transform* p = fill->get_parent();
    if (p == nullptr)
    {
        fill->set_position(Vector3{0.0f, 0.0f, kFillDepth});
        co_return;
    }
    // For a parent at the top level, world and local position cancel out and the fill lands at (0,
    // 0, 2). A parent at world (5, 1, 0) and local (2, 1, 0) puts it at (-3, 0, 2).
    fill->set_position(-p->get_position() + p->get_localPosition() + Vector3{0.0f, 0.0f, kFillDepth});
    const Vector3 e = p->get_localEulerAngles();
    // The negated z angle undoes the parent's turn in the plane: under a parent turned by 30
    // degrees about z alone, the fill gets -30 and stays upright.
    fill->set_localEulerAngles(Vector3{e.x, e.y, -e.z});
}

void LevelPiece::NotifySplineChanged()
{
    ISplineChangedHandler::Execute(get_gameObject());
}
} // namespace Game
