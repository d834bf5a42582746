#pragma once
// Editing a level piece's control points in the editor. EditablePoint (added
// by the point's PointHandleSync) gives the point a 2D circle collider for
// the event system's physics raycaster, shows a cube marker and the handle
// spheres while the piece's editor object is selected, moves the point when
// dragged, deletes it on a click while deletion is armed, and records each
// change as an undo step. HandleMarkerDrag sits on a handle sphere and moves
// its handle marker when dragged.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/EventData.h"

namespace VeltoEngine
{
struct Material;
struct Mesh;
} // namespace VeltoEngine

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct LevelPiece;

struct EditablePoint : VeltoEngine::MonoBehaviour
{
    static constexpr const char* kCubeMarkerName = "PointMarker";
    static constexpr float kColliderRadius = 0.4f;

    bool handlesShown;
    Ref<VeltoEngine::GameObject> inMarkerObject;
    Ref<VeltoEngine::GameObject> outMarkerObject;
    Ref<VeltoEngine::GameObject> cubeMarker;
    ambrel::Dictionary* dragStartData;
    Ref<VeltoEngine::GameObject> inSphere;
    Ref<VeltoEngine::GameObject> outSphere;

    // Set by the editor's delete-point command; the next click on any
    // editable point consumes it.
    static bool deleteArmed;
    // The markers' look, made once the scene offers its shader, and their square.
    static Ref<VeltoEngine::Material> markerMaterial;
    static Ref<VeltoEngine::Mesh> markerMesh;

    void Start();
    void Update();
    // The editor object's selected and deselected messages.
    void OnEditorSelected();
    void OnEditorDeselected();
    // The piece's mode-changed message, with the boxed new mode.
    void OnPieceModeChanged(Object* mode);

    void HandleBeginDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandlePointerClick(VeltoEngine::UI::PointerEventRecord* eventData);

    void CreateMarkers(bool withHandles);
    // Records the piece's change as one undo step (old data to the data
    // after one fixed step); piece may be null: the point's own is taken.
    ambrel::Iterator SnapshotRoutine(LevelPiece* piece, String* objectName, ambrel::Dictionary* oldData);
};

struct HandleMarkerDrag : VeltoEngine::MonoBehaviour
{
    static constexpr float kColliderRadius = 0.55f;

    ambrel::Dictionary* dragStartData;

    // Set-up: awake replaces a primitive's 3D collider by a 2D circle; start
    // adds the circle only when the object has no 2D collider yet.
    void Awake();
    void Start();

    void HandleBeginDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleDrag(VeltoEngine::UI::PointerEventRecord* eventData);
    void HandleEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);

    // Records the piece's change as one undo step at the end of the frame.
    ambrel::Iterator SnapshotRoutine();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::EditablePoint, "Game", "EditablePoint")
AMBREL_MANAGED_NAME(Game::HandleMarkerDrag, "Game", "HandleMarkerDrag")
