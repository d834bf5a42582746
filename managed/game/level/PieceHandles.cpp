/*
 * Lets a level piece's points be edited with the pointer and turns each finished edit into an undo
 * step. EditablePoint builds the markers and shows them while its editor object is the selection;
 * HandleMarkerDrag, put on each handle sphere, moves the handle marker above it. An edit runs in a
 * fixed order: the piece's data is taken before anything moves, the change is made, and a
 * coroutine takes the data again after a short wait and hands both maps to EditorHistory. The
 * marker mesh and material are static, so the points share one of each.
 */
#include "managed/game/level/PieceHandles.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelPiece.h"

namespace Game
{
using namespace VeltoEngine;
using UI::PointerEventRecord;

namespace
{
constexpr const char* kSnapshotStartText = "Piece handles: taking the piece data after the edit";
constexpr const char* kSnapshotRecordedText = "Piece handles: the edit is recorded";
// A local z offset, so markers sit in front of or behind their parent without moving the parent's
// own z of 0.
constexpr float kMarkerDepth = -5.0f;
// Used as a local scale: the unit square's corners at 0.5 come out at 0.2 from the marker's
// centre, giving a square 0.4 wide.
constexpr float kMarkerSize = 0.4f;

// Primitives come with a 3D collider; the editor's raycaster hits 2D ones,
// and a 2D collider cannot join a 3D one, so it goes at once.
void DestroyCollider3D(GameObject* go)
{
    if (Ref<Collider> collider = go->GetComponent<Collider>())
        EngineObject::DestroyImmediate(collider);
}

// Puts a pointer hit on the level's z = 0 plane. A raycast hit at (2.5, 1, 7) gives (2.5, 1, 0),
// so dragging cannot push a point out of the plane.
Vector3 OnPlane(Ref<PointerEventRecord> eventData)
{
    const Vector3 hit = eventData->get_pointerCurrentRaycast().m_WorldPosition;
    return Vector3{hit.x, hit.y, 0.0f};
}

// The name of the editor object a component sits under.
String* EditorObjectName(Component* component)
{
    // The component must lie under an EditorObject, as the owner is used without a check of its
    // own.
    VELTO_ASSERT(component != nullptr);
    Ref<EditorObject> owner = component->GetComponentInParent<EditorObject>();
    return owner->get_gameObject()->get_name();
}

// Hands one undo step to the history. The action keeps the two map pointers themselves, not
// copies, so neither map may be changed after this call.
void RecordPieceChange(String* objectName, ambrel::Dictionary* oldData, ambrel::Dictionary* newData)
{
    auto* action = New<PieceDataAction>();
    action->objectName = objectName;
    action->oldData = oldData;
    action->newData = newData;
    Debug::Log(ambrel::NewString(kSnapshotRecordedText));
    EditorHistory::Record(action, false);
}

// The markers' own look: the primitives' built-in meshes may be empty in the
// data and their default material missing, and then they stay unseen; a
// square of their size and the scene's sprite shader show them.
constexpr const char* kMarkerShader = "Sprites/Default";
constexpr Color kMarkerColor{1.0f, 0.85f, 0.2f, 1.0f};

// The shared fallback square, built on the first call and reused while it lives. It spans -0.5 to
// 0.5, so a marker's local scale is also its width.
Mesh* MarkerMesh()
{
    if (EditablePoint::markerMesh)
        return EditablePoint::markerMesh;
    Mesh* mesh = New<Mesh>();
    auto* vertices = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
    (*vertices)[0] = Vector3{-0.5f, -0.5f, 0.0f};
    (*vertices)[1] = Vector3{0.5f, -0.5f, 0.0f};
    (*vertices)[2] = Vector3{0.5f, 0.5f, 0.0f};
    (*vertices)[3] = Vector3{-0.5f, 0.5f, 0.0f};
    auto* triangles = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(ambrel::ClassOf<int32_t>(), 6));
    // Two triangles over the diagonal from corner 0 to corner 2, both clockwise with x to the
    // right and y up. Reversing the order would turn the square's face the other way.
    const int32_t corners[] = {0, 2, 1, 0, 3, 2};
    for (uint32_t i = 0; i < 6; ++i)
        (*triangles)[i] = corners[i];
    // White corners: the sprite shader multiplies its colour by them.
    auto* colors = static_cast<ambrel::ArrayOf<Color>*>(ambrel::NewArray(ManagedClassOf<Color>(), 4));
    for (uint32_t i = 0; i < 4; ++i)
        (*colors)[i] = Color{1.0f, 1.0f, 1.0f, 1.0f};
    // Vertices go in first: the colours run parallel to them, the triangles index them and the
    // bounds are computed from them.
    mesh->set_vertices(vertices);
    mesh->set_colors(colors);
    mesh->set_triangles(triangles);
    mesh->RecalculateBounds();
    EditablePoint::markerMesh = mesh;
    return mesh;
}

// Gives a primitive the shared look. A mesh that has vertices is kept; a missing or empty one is
// replaced by the square. Without the shader the primitive's own material stays, and the next
// marker dressed looks for the shader again.
void DressMarker(GameObject* marker)
{
    if (Ref<MeshFilter> filter = marker->GetComponent<MeshFilter>())
    {
        Ref<Mesh> mesh = filter->get_sharedMesh();
        if (!mesh || mesh->get_vertexCount() == 0)
            filter->set_sharedMesh(MarkerMesh());
    }
    if (!EditablePoint::markerMaterial)
    {
        // Cleared first, so that the early return below leaves a plain null behind and not a
        // reference to a destroyed material.
        EditablePoint::markerMaterial = nullptr;
        Ref<Shader> shader = Shader::Find(ambrel::NewString(kMarkerShader));
        if (!shader)
            return;
        EditablePoint::markerMaterial = New<Material, &Material::CtorWithShader>(shader.Get());
        EditablePoint::markerMaterial->set_color(kMarkerColor);
    }
    Ref<Renderer> renderer = marker->GetComponent<Renderer>();
    if (!renderer)
        return;
    // The whole material list is replaced by one entry, so nothing of the primitive's default
    // material remains.
    auto* materials = static_cast<ambrel::ArrayOf<Material*>*>(ambrel::NewArray(ManagedClassOf<Material>(), 1));
    (*materials)[0] = EditablePoint::markerMaterial;
    renderer->set_sharedMaterials(materials);
}

void SetActiveIfAny(Ref<GameObject> go, bool active)
{
    if (go)
        go->SetActive(active);
}
} // namespace

// ---- EditablePoint ------------------------------------------------------------------------------------
bool EditablePoint::deleteArmed = false;
Ref<Material> EditablePoint::markerMaterial;
Ref<Mesh> EditablePoint::markerMesh;

namespace
{
// True while the component's editor object is the live selection. The null test comes first
// because a component outside any editor object would otherwise equal an empty selection.
bool OwnerSelected(Component* component)
{
    Ref<EditorObject> selected = EditorSelection::GetLiveSelection();
    return selected.Get() != nullptr && selected == component->GetComponentInParent<EditorObject>();
}

// Null when no child has the name, which callers have to allow for.
GameObject* ChildNamed(Transform* t, const char* name)
{
    VELTO_ASSERT(t != nullptr);
    Transform* child = t->Find(ambrel::NewString(name));
    return child != nullptr ? child->get_gameObject() : nullptr;
}

void SetColliderEnabled(Component* component, bool enabled)
{
    if (Ref<Collider2D> collider = component->GetComponent<Collider2D>())
        collider->set_enabled(enabled);
}
} // namespace

// Sets the point up once. The handle markers are looked up before CreateMarkers, which parents the
// spheres to them, and the 3D collider goes before the 2D circle is added. showHandles is read
// only here, so a later change of it does not reach this point.
void EditablePoint::Start()
{
    handlesShown = Ref<LevelPiece>(GetComponentInParent<LevelPiece>())->showHandles;
    Transform* t = get_transform();
    inMarkerObject = ChildNamed(t, LevelPiece::kInHandleMarkerName);
    outMarkerObject = ChildNamed(t, LevelPiece::kOutHandleMarkerName);
    DestroyCollider3D(get_gameObject());
    auto* collider = get_gameObject()->AddComponent<CircleCollider2D>();
    collider->set_radius(kColliderRadius);
    // An unselected piece's points take no pointer hits; OnEditorSelected turns the collider on
    // later.
    collider->set_enabled(OwnerSelected(this));
    CreateMarkers(true);
}

// Makes the markers that are needed, then shows them if the owner is already selected. The square
// is made only when there is none, but the spheres are made anew on each call with handles, so a
// caller must first remove the old ones, as OnPieceModeChanged does.
void EditablePoint::CreateMarkers(bool withHandles)
{
    Transform* t = get_transform();
    if (!cubeMarker)
    {
        // A flat square: the camera looks straight at it, and the cube's
        // box collider is a class the player does not have.
        cubeMarker = GameObject::CreatePrimitive(PrimitiveType::Quad);
        cubeMarker->set_name(ambrel::NewString(kCubeMarkerName));
        Transform* cube = cubeMarker->get_transform();
        // Parent first: SetParent keeps the world placement by rewriting the local values, so
        // position and scale set earlier would be lost.
        cube->SetParent(t);
        cube->set_localPosition(Vector3{0.0f, 0.0f, kMarkerDepth});
        cube->set_localScale(Vector3{kMarkerSize, kMarkerSize, kMarkerSize});
        DestroyCollider3D(cubeMarker);
        DressMarker(cubeMarker);
        cubeMarker->SetActive(false);
    }
    if (handlesShown && withHandles)
    {
        const auto makeSphere = [](GameObject* marker) -> GameObject*
        {
            GameObject* sphere = GameObject::CreatePrimitive(PrimitiveType::Sphere);
            DestroyCollider3D(sphere);
            DressMarker(sphere);
            Transform* s = sphere->get_transform();
            // A destroyed marker raises as a missing one does.
            if (!ambrel::IsAlive(marker))
                RaiseNullReference();
            s->SetParent(marker->get_transform());
            s->set_localScale(Vector3{kMarkerSize, kMarkerSize, kMarkerSize});
            s->set_localPosition(Vector3{0.0f, 0.0f, kMarkerDepth});
            // Added after the 3D collider is gone, because the component's Awake puts a 2D circle
            // on the same object.
            sphere->AddComponent<HandleMarkerDrag>();
            marker->SetActive(false);
            return sphere;
        };
        inSphere = makeSphere(inMarkerObject);
        outSphere = makeSphere(outMarkerObject);
    }
    // Needed for a point that appears while its piece is already selected: no selected message
    // will come for it, and the markers above start hidden.
    if (OwnerSelected(this))
    {
        cubeMarker->SetActive(true);
        SetActiveIfAny(inMarkerObject, handlesShown);
        SetActiveIfAny(outMarkerObject, handlesShown);
    }
}

void EditablePoint::OnEditorSelected()
{
    SetColliderEnabled(this, true);
    SetActiveIfAny(cubeMarker, true);
    SetActiveIfAny(inMarkerObject, handlesShown);
    SetActiveIfAny(outMarkerObject, handlesShown);
}

void EditablePoint::OnEditorDeselected()
{
    SetColliderEnabled(this, false);
    SetActiveIfAny(cubeMarker, false);
    SetActiveIfAny(inMarkerObject, false);
    SetActiveIfAny(outMarkerObject, false);
}

// Rebuilds the handle spheres for the new mode. Only Bezier gets spheres; a null mode counts as
// -1, which is taken as any other mode, and the old ones are destroyed either way.
void EditablePoint::OnPieceModeChanged(Object* mode)
{
    if (inSphere)
        EngineObject::Destroy(inSphere);
    if (outSphere)
        EngineObject::Destroy(outSphere);
    const int32_t value = mode != nullptr ? *static_cast<int32_t*>(ambrel::Unbox(mode)) : -1;
    CreateMarkers(value == static_cast<int32_t>(PieceMode::Bezier));
}

void EditablePoint::Update()
{
    // Undoes any rotation inherited from the point, so the square stays upright every frame.
    if (cubeMarker)
        cubeMarker->get_transform()->set_rotation(Quaternion::get_identity());
}

void EditablePoint::HandleBeginDrag(PointerEventRecord*)
{
    dragStartData = Ref<LevelPiece>(GetComponentInParent<LevelPiece>())->ToData();
}

void EditablePoint::HandleDrag(PointerEventRecord* eventData)
{
    get_transform()->set_position(OnPlane(eventData));
}

void EditablePoint::HandleEndDrag(PointerEventRecord*)
{
    // The spline's listeners are told first; the snapshot comes one fixed step later, so the
    // recorded data includes what they changed. The null piece makes the routine look up the
    // point's own.
    ISplineChangedHandler::Execute(get_gameObject());
    StartCoroutine_Auto(SnapshotRoutine(nullptr, EditorObjectName(this), dragStartData).ToEnumerator());
}

void EditablePoint::HandlePointerClick(PointerEventRecord*)
{
    if (!deleteArmed)
        return;
    // Disarmed before anything can raise, so one command deletes at most one point even when the
    // click fails.
    deleteArmed = false;
    Ref<LevelPiece> piece = GetComponentInParent<LevelPiece>();
    Ref<EditorObject> owner = GetComponentInParent<EditorObject>();
    // Both are needed before the piece is read or changed.
    if (piece.Get() == nullptr || owner.Get() == nullptr)
        RaiseNullReference();
    // Must precede RemovePoint, or the undo step would hold the piece without the point as its old
    // state.
    dragStartData = piece->ToData();
    piece->RemovePoint(get_gameObject());
    // The point goes; the editor object keeps the routine running.
    owner->StartCoroutine_Auto(
        SnapshotRoutine(piece, owner->get_gameObject()->get_name(), dragStartData).ToEnumerator());
}

// The name and old data come in as arguments, taken before the wait. After a deletion the point
// can no longer find its piece through its parents, so that caller passes the piece; a drag passes
// null.
ambrel::Iterator EditablePoint::SnapshotRoutine(LevelPiece* piece, String* objectName, ambrel::Dictionary* oldData)
{
    Debug::Log(ambrel::NewString(kSnapshotStartText));
    co_yield New<WaitForSeconds>(Time::get_fixedDeltaTime());
    Ref<LevelPiece> edited = piece;
    if (!edited)
        edited = GetComponentInParent<LevelPiece>();
    RecordPieceChange(objectName, oldData, edited->ToData());
}

// ---- HandleMarkerDrag ---------------------------------------------------------------------------------
void HandleMarkerDrag::Awake()
{
    DestroyCollider3D(get_gameObject());
    // The radius is in the sphere's local units: with the sphere scaled to 0.4, 0.55 becomes 0.22
    // in the handle marker's units, slightly more than half its width.
    get_gameObject()->AddComponent<CircleCollider2D>()->set_radius(kColliderRadius);
}

void HandleMarkerDrag::Start()
{
    if (!ambrel::IsAlive(GetComponent<Collider2D>()))
        get_gameObject()->AddComponent<CircleCollider2D>()->set_radius(kColliderRadius);
}

void HandleMarkerDrag::HandleBeginDrag(PointerEventRecord*)
{
    dragStartData = Ref<LevelPiece>(GetComponentInParent<LevelPiece>())->ToData();
}

void HandleMarkerDrag::HandleDrag(PointerEventRecord* eventData)
{
    // Moves the parent, not the sphere: the parent is the handle marker itself, and the sphere
    // follows with its local offset unchanged.
    Ref<Transform>(get_transform()->get_parent())->set_position(OnPlane(eventData));
}

void HandleMarkerDrag::HandleEndDrag(PointerEventRecord*)
{
    ISplineChangedHandler::Execute(get_gameObject());
    StartCoroutine_Auto(SnapshotRoutine().ToEnumerator());
}

// Unlike a point's routine, this one looks up the piece and the name after the wait, which works
// because dragging a handle leaves the sphere in place under its piece.
ambrel::Iterator HandleMarkerDrag::SnapshotRoutine()
{
    Debug::Log(ambrel::NewString(kSnapshotStartText));
    co_yield New<WaitForEndOfFrame>();
    ambrel::Dictionary* newData = Ref<LevelPiece>(GetComponentInParent<LevelPiece>())->ToData();
    RecordPieceChange(EditorObjectName(this), dragStartData, newData);
}
} // namespace Game
