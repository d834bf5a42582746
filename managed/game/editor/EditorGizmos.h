#pragma once
// The gizmo a selected editor object gets: a move handle that drags the
// object parallel to the view inside the level's bounds, and a rotate handle
// that turns it about the view axis by the drag distance. Each finished drag
// is one undoable TransformAction. The gizmo keeps its world size whatever
// the object's scale, and the move handle stays upright.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/ui/EventData.h"

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// On the gizmo prefab's root.
struct GizmoRoot : VeltoEngine::MonoBehaviour
{
    // Parents the gizmo under the target at its origin and hands the target
    // to its handles; a handle the object does not allow is destroyed.
    static void Attach(Ref<GizmoRoot> gizmo, VeltoEngine::Transform* target, bool canMove, bool canRotate);
    // Keeps the world x scale at 1.
    void Update();
};

// The same size rule as GizmoRoot, for other editor visuals.
struct KeepWorldSize : VeltoEngine::MonoBehaviour
{
    void Update();
};

struct MoveHandle : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> target;
    // Target position minus the pointer's world point at the drag's start.
    VeltoEngine::Vector3 grabOffset;
    VeltoEngine::Vector3 startPosition;
    // Distance kept from the bounds' edges: the radius of the target's circle collider.
    float margin;

    void Ctor();
    void Start();
    // The handle stays upright.
    void Update();
    void OnBeginDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    void OnDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    // x and y inside the bounds of EditorLevel::Instance (centred on the
    // world origin) less the margin; z unchanged.
    VeltoEngine::Vector3 Clamp(float x, float y, float z);
    // Records the move from start to the clamped current position.
    void RecordMove(VeltoEngine::Vector3 current, VeltoEngine::Vector3 start);
    // A typed position: an undoable move to the clamped point.
    void MoveTo(float x, float y, float z);
};

struct RotateHandle : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> target;
    float degreesPerUnit;
    VeltoEngine::Vector2 startPointer;
    VeltoEngine::Quaternion startRotation;

    void Ctor();
    void Start();
    void OnBeginDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    void OnDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* pointer);
    // A typed angle: an undoable turn of the target to (0, 0, degrees).
    void SetRotation(float degrees);
};

// One typed move: the CallbackAction's Done and Undone listeners. Like
// every step of the history it finds its object by name once the transform
// it was made with is gone (the object was deleted and rebuilt since).
struct MoveClosure : Object
{
    VeltoEngine::Vector3 newPosition;
    Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 oldPosition;
    String* targetName;

    void Ctor() {}
    void OnDone(EditorAction* action);
    void OnUndone(EditorAction* action);

private:
    VeltoEngine::Transform* Target();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::GizmoRoot, "Game", "GizmoRoot")
AMBREL_MANAGED_NAME(Game::KeepWorldSize, "Game", "KeepWorldSize")
AMBREL_MANAGED_NAME(Game::MoveHandle, "Game", "MoveHandle")
AMBREL_MANAGED_NAME(Game::RotateHandle, "Game", "RotateHandle")
AMBREL_MANAGED_NAME(Game::MoveClosure, "Game", "MoveClosure")
