/*
 * Turns pointer drags and typed values into changes of the selected object's transform.
 * GizmoRoot::Attach comes first and gives the handles their target; their Start methods then swap
 * it for the transform of the EditorObject above them. A drag stores the starting state, moves or
 * turns the object directly while it lasts, and at its end records one action holding the old and
 * new values. Typed values take the same way into EditorHistory, which runs the action as it
 * records it.
 */
#include "managed/game/editor/EditorGizmos.h"

#include "core/log/Assert.h"
#include "managed/engine-api/Cameras.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/level/EditorObject.h"

#include <cmath>

namespace Game
{
using namespace VeltoEngine;
using UI::PointerEventRecord;

namespace
{
// The main camera's world point under the pointer (z of the screen point 0).
Vector3 WorldPoint(Ref<PointerEventRecord> pointer)
{
    // Callers use only x and y of the result: the move handle puts 0 in place of z, and the rotate
    // handle works in two dimensions.
    Ref<Camera> camera = Camera::get_main();
    const Vector2 screen = pointer->get_pointerPosition();
    return camera->ScreenToWorldPoint(Vector3{screen.x, screen.y, 0.0f});
}

// The local scale that makes the world x scale 1.
void KeepUnitWorldScale(Transform* t)
{
    VELTO_ASSERT(t != nullptr);
    // All three local axes are divided by the world x scale, so the proportions stay and only x is
    // sure to become 1. Local 0.5 under a parent of scale 4 has world x 2; 0.5 / 2 = 0.25, and
    // 0.25 * 4 = 1.
    const float worldX = t->get_lossyScale().x;
    // Dividing by zero or a non-finite scale would put infinities or NaN into the transform, so
    // the scale is left as it is until a later frame has a usable one.
    if (worldX == 0.0f || !std::isfinite(worldX))
        return;
    t->set_localScale(t->get_localScale() / worldX);
}

Transform* EditorObjectTransform(Component* handle)
{
    VELTO_ASSERT(handle != nullptr);
    Ref<EditorObject> owner = handle->GetComponentInParent<EditorObject>();
    return owner->get_transform();
}

float ClampAxis(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

void RecordTransform(TransformAction* action)
{
    EditorHistory::Record(action, true);
}
} // namespace

// ---- GizmoRoot ---------------------------------------------------------------------------

void GizmoRoot::Attach(Ref<GizmoRoot> gizmo, Transform* target, bool canMove, bool canRotate)
{
    // The world pose is kept on parenting, but position and rotation are then reset to the
    // target's origin. The scale is not reset here; Update corrects it.
    Transform* t = gizmo->get_transform();
    t->SetParent(target, true);
    t->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
    t->set_localRotation(Quaternion::get_identity());

    // The prefab must contain both handles, since the one that is not allowed is looked up too in
    // order to destroy it.
    Ref<MoveHandle> move = gizmo->GetComponentInChildren<MoveHandle>();
    if (canMove)
        move->target = target;
    else
        Destroy(move->get_gameObject());

    Ref<RotateHandle> rotate = gizmo->GetComponentInChildren<RotateHandle>();
    if (canRotate)
        rotate->target = target;
    else
        Destroy(rotate->get_gameObject());
}

void GizmoRoot::Update()
{
    KeepUnitWorldScale(get_transform());
}

void KeepWorldSize::Update()
{
    KeepUnitWorldScale(get_transform());
}

// ---- MoveHandle --------------------------------------------------------------------------

void MoveHandle::Ctor()
{
    margin = 0.5f;
}

void MoveHandle::Start()
{
    // The radius is read from the transform Attach handed over, before target is replaced on the
    // last line. It replaces the constructor's 0.5 and is taken as the collider gives it, without
    // the object's scale.
    Ref<CircleCollider2D> circle = target->GetComponent<CircleCollider2D>();
    margin = circle->get_radius();
    target = EditorObjectTransform(this);
}

void MoveHandle::Update()
{
    // As a descendant of the target the handle would otherwise turn with it.
    get_transform()->set_rotation(Quaternion::get_identity());
}

void MoveHandle::OnBeginDrag(PointerEventRecord* pointer)
{
    startPosition = target->get_position();
    const Vector3 w = WorldPoint(pointer);
    // Keeps the object from jumping to the pointer. With the object at (3, 2, 1) and the pointer
    // at (2.5, 2) the offset is (0.5, 0, 1); dragging to (4, 2) gives (4.5, 2, 1), so the object's
    // z survives as well.
    grabOffset = startPosition - Vector3{w.x, w.y, 0.0f};
}

void MoveHandle::OnDrag(PointerEventRecord* pointer)
{
    Transform& t = ambrel::RequireAlive(target);
    const Vector3 w = WorldPoint(pointer);
    const Vector3 moved = Vector3{w.x, w.y, 0.0f} + grabOffset;
    t.set_position(Clamp(moved.x, moved.y, moved.z));
}

void MoveHandle::OnEndDrag(PointerEventRecord*)
{
    RecordMove(target->get_position(), startPosition);
}

Vector3 MoveHandle::Clamp(float x, float y, float z)
{
    Ref<EditorLevel> level = EditorLevel::Instance;
    // A destroyed level raises too: its bounds are managed.
    if (!level)
        RaiseNullReference();
    // A level 20 wide with a margin of 0.5 allows x from -9.5 to 9.5.
    const float halfWidth = level->bounds.width / 2.0f;
    const float halfHeight = level->bounds.height / 2.0f;
    return Vector3{ClampAxis(x, margin - halfWidth, halfWidth - margin),
                   ClampAxis(y, margin - halfHeight, halfHeight - margin), z};
}

void MoveHandle::RecordMove(Vector3 current, Vector3 start)
{
    target->set_position(current);
    // Recording runs the action, so the object ends at the clamped point whatever was set just
    // before.
    auto* action = New<TransformAction>(TransformActionMode::Position);
    action->newPosition = Clamp(current.x, current.y, current.z);
    action->oldPosition = start;
    action->objectName = target->get_gameObject()->get_name();
    RecordTransform(action);
}

void MoveHandle::MoveTo(float x, float y, float z)
{
    Transform& t = ambrel::RequireAlive(target);
    auto* closure = New<MoveClosure>();
    closure->target = &t;
    closure->targetName = t.get_gameObject()->get_name();
    closure->oldPosition = t.get_position();
    closure->newPosition = Clamp(x, y, z);
    // This unclamped position lasts only until Record runs OnDone below, which sets the clamped
    // one: a typed x of 50 with a limit of 9.5 ends at 9.5.
    t.set_position(Vector3{x, y, z});

    // Looked up once by name and argument count, so the strings must match the names MoveClosure's
    // methods are registered under.
    static const ambrel::Method* const onDone = DeclaredMethod(ambrel::ClassOf<MoveClosure>(), "OnDone", 1);
    static const ambrel::Method* const onUndone = DeclaredMethod(ambrel::ClassOf<MoveClosure>(), "OnUndone", 1);
    auto* action = New<CallbackAction>();
    action->add_Done(static_cast<EditorActionHandler*>(
        ambrel::NewDelegate(ambrel::ClassOf<EditorActionHandler>(), closure, onDone)));
    action->add_Undone(static_cast<EditorActionHandler*>(
        ambrel::NewDelegate(ambrel::ClassOf<EditorActionHandler>(), closure, onUndone)));
    EditorHistory::Record(action, true);
}

Transform* MoveClosure::Target()
{
    // An object that was deleted and rebuilt has a new transform under the old name; it is cached
    // until it is gone too.
    if (!target)
        target = FindEditedObject(targetName)->get_transform();
    return target;
}

void MoveClosure::OnDone(EditorAction*)
{
    Target()->set_position(newPosition);
}

void MoveClosure::OnUndone(EditorAction*)
{
    Target()->set_position(oldPosition);
}

// ---- RotateHandle ------------------------------------------------------------------------

void RotateHandle::Ctor()
{
    degreesPerUnit = 10.0f;
}

void RotateHandle::Start()
{
    target = EditorObjectTransform(this);
}

void RotateHandle::OnBeginDrag(PointerEventRecord* pointer)
{
    Transform& t = ambrel::RequireAlive(target);
    const Vector3 w = WorldPoint(pointer);
    startPointer = Vector2{w.x, w.y};
    startRotation = t.get_rotation();
}

void RotateHandle::OnDrag(PointerEventRecord* pointer)
{
    Transform& t = ambrel::RequireAlive(target);
    const Vector3 w = WorldPoint(pointer);
    // Start minus current, so dragging left or down counts as positive. From (5, 0) to (2, 1), d
    // is (3, -1): x is the larger part and gives the sign +, the length is about 3.16, and at 10
    // degrees per unit the turn is about 31.6 degrees.
    const Vector2 d = startPointer - Vector2{w.x, w.y};
    const float along = std::fabs(d.x) > std::fabs(d.y) ? d.x : d.y;
    const float sign = along >= 0.0f ? 1.0f : -1.0f;
    const float distance = d.get_magnitude();
    // Built on the rotation at the drag's start, not the current one; otherwise the turn would add
    // up with each drag event.
    t.set_rotation(startRotation * Quaternion::Euler(0.0f, 0.0f, distance * degreesPerUnit * sign));
}

void RotateHandle::OnEndDrag(PointerEventRecord*)
{
    Transform& t = ambrel::RequireAlive(target);
    auto* action = New<TransformAction>(TransformActionMode::Rotation);
    action->newRotation = t.get_rotation();
    action->oldRotation = startRotation;
    action->objectName = t.get_gameObject()->get_name();
    RecordTransform(action);
}

void RotateHandle::SetRotation(float degrees)
{
    Transform& t = ambrel::RequireAlive(target);
    auto* action = New<TransformAction>(TransformActionMode::Rotation);
    action->newRotation = Quaternion::Euler(0.0f, 0.0f, degrees);
    // Must be read before Record, which applies the new rotation.
    action->oldRotation = t.get_rotation();
    action->objectName = t.get_gameObject()->get_name();
    RecordTransform(action);
}
} // namespace Game
