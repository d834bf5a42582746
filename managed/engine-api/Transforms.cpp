// VeltoEngine.Transform, its child enumerator and VeltoEngine.RectTransform:
// the internal-call wrappers, the managed layout helpers and the registration.
#include "managed/engine-api/Objects.h"
#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine
{
namespace
{
// Carries transform calls into the engine and reads positions, rotations, scales and hierarchy
// afresh on each call. Values such as the axis vectors, the rectangle offsets and the parent size
// are computed here from those plain wrappers. The layout helpers work by reading and rewriting
// anchors, sizeDelta and anchoredPosition, often one axis at a time, so the order of their reads
// and writes matters. Child enumeration walks an index over get_childCount and GetChild. The
// static reapplyDrivenProperties delegate is shared by all rect transforms and is run by
// SendReapplyDrivenProperties.
constexpr uint16_t kVirtual = ambrel::kMethodPublic | ambrel::kMethodVirtual;

// Passes 2 as the first argument where LogWarningWithContext passes 1. The text becomes a new
// managed string on each call, and context may be null, as it is from the corner methods.
void LogErrorWithContext(const char* message, EngineObject* context)
{
    AMBREL_ICALL("VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)",
                 void (*)(int32_t, String*, EngineObject*))(2, ambrel::NewString(message), context);
}

void LogWarningWithContext(const char* message, EngineObject* context)
{
    AMBREL_ICALL("VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)",
                 void (*)(int32_t, String*, EngineObject*))(1, ambrel::NewString(message), context);
}
} // namespace

// ---- VeltoEngine.Transform ----------------------------------------------------
Vector3 Transform::get_position()
{
    // The engine writes the result through a pointer to this local; the other struct getters here
    // work the same way. The function type is written by hand beside the call's name, and the
    // compiler can't check that the two agree, so change them together.
    Vector3 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_position(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
    return value;
}

// The engine gets the address of this method's own copy, which is valid just until the call
// returns.
void Transform::set_position(Vector3 value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_position(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
}

Vector3 Transform::get_localPosition()
{
    Vector3 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_localPosition(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
    return value;
}

void Transform::set_localPosition(Vector3 value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_localPosition(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
}

// Derived from the world rotation, so the angles read back may differ from those given to
// set_eulerAngles: several angle triples describe the same rotation.
Vector3 Transform::get_eulerAngles()
{
    return get_rotation().get_eulerAngles();
}

// Replaces the whole world rotation, so all three angles have to be supplied even to change one.
void Transform::set_eulerAngles(Vector3 value)
{
    set_rotation(Quaternion::Euler(value));
}

// Unlike get_eulerAngles, this asks the engine for the angles instead of converting a quaternion.
Vector3 Transform::get_localEulerAngles()
{
    Vector3 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_localEulerAngles(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
    return value;
}

void Transform::set_localEulerAngles(Vector3 value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_localEulerAngles(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
}

// Turns the constant right vector by the world rotation. Scale takes no part in it. get_up and
// get_forward follow the same pattern with their own vectors.
Vector3 Transform::get_right()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_right());
}

Vector3 Transform::get_up()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_up());
}

// Builds the rotation from the constant up vector to value and overwrites the old one without
// reading it, so any earlier turn about the up axis is lost.
void Transform::set_up(Vector3 value)
{
    set_rotation(Quaternion::FromToRotation(Vector3::get_up(), value));
}

Vector3 Transform::get_forward()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_forward());
}

Quaternion Transform::get_rotation()
{
    Quaternion value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_rotation(VeltoEngine.Quaternion&)",
                 void (*)(Transform*, Quaternion*))(this, &value);
    return value;
}

void Transform::set_rotation(Quaternion value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_rotation(VeltoEngine.Quaternion&)",
                 void (*)(Transform*, Quaternion*))(this, &value);
}

Quaternion Transform::get_localRotation()
{
    Quaternion value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_localRotation(VeltoEngine.Quaternion&)",
                 void (*)(Transform*, Quaternion*))(this, &value);
    return value;
}

void Transform::set_localRotation(Quaternion value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_localRotation(VeltoEngine.Quaternion&)",
                 void (*)(Transform*, Quaternion*))(this, &value);
}

Vector3 Transform::get_localScale()
{
    Vector3 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_localScale(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
    return value;
}

void Transform::set_localScale(Vector3 value)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_set_localScale(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
}

// Read-only: no setter is registered for it, and a change of scale has to go through
// set_localScale.
Vector3 Transform::get_lossyScale()
{
    Vector3 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_lossyScale(VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*))(this, &value);
    return value;
}

// The matrix is a snapshot and doesn't follow later moves of the transform.
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_worldToLocalMatrix(VeltoEngine.Matrix4x4&)",
                 void (*)(Transform*, Matrix4x4*))(this, &value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_get_localToWorldMatrix(VeltoEngine.Matrix4x4&)",
                 void (*)(Transform*, Matrix4x4*))(this, &value);
    return value;
}

void Transform::set_parent(Transform* value)
{
    // Only the exact class: rect transforms are usually placed with SetParent.
    if (klass == ManagedClassOf<RectTransform>())
        LogWarningWithContext("Parent of RectTransform is being set with parent property. Consider using the "
                              "SetParent method instead, with the worldPositionStays argument set to false. This will "
                              "retain local orientation and scale rather than world orientation and scale, which can "
                              "prevent common UI scaling issues.",
                              this);
    // Runs after the warning too, so a rect transform still gets its new parent.
    set_parentInternal(value);
}

Transform* Transform::get_parentInternal()
{
    return AMBREL_ICALL("VeltoEngine.Transform::get_parentInternal()", Transform* (*)(Transform*))(this);
}

void Transform::set_parentInternal(Transform* value)
{
    AMBREL_ICALL("VeltoEngine.Transform::set_parentInternal(VeltoEngine.Transform)",
                 void (*)(Transform*, Transform*))(this, value);
}

// The flag crosses to the engine as a 32-bit 1 or 0. As the warning in set_parent says, false
// retains the local orientation and scale rather than the world ones.
void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    AMBREL_ICALL("VeltoEngine.Transform::SetParent(VeltoEngine.Transform,System.Boolean)",
                 void (*)(Transform*, Transform*, int32_t))(this, parent, worldPositionStays ? 1 : 0);
}

// Aims at the place where the target is now and doesn't track it afterwards. A target that fails
// IsAlive leaves the rotation as it was, without an error.
void Transform::LookAt(Transform* target, Vector3 worldUp)
{
    if (ambrel::IsAlive(target))
        LookAt(target->get_position(), worldUp);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    AMBREL_ICALL("VeltoEngine.Transform::INTERNAL_CALL_LookAt(VeltoEngine.Transform,VeltoEngine.Vector3&,"
                 "VeltoEngine.Vector3&)",
                 void (*)(Transform*, Vector3*, Vector3*))(this, &worldPosition, &worldUp);
}

// The engine returns this vector by value instead of writing it through a pointer, so the function
// type differs from that of the getters. The three methods after it share this shape.
Vector3 Transform::TransformDirection(Vector3 direction)
{
    return AMBREL_ICALL(
        "VeltoEngine.Transform::INTERNAL_CALL_TransformDirection(VeltoEngine.Transform,VeltoEngine.Vector3&)",
        Vector3 (*)(Transform*, Vector3*))(this, &direction);
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    return AMBREL_ICALL(
        "VeltoEngine.Transform::INTERNAL_CALL_InverseTransformDirection(VeltoEngine.Transform,VeltoEngine.Vector3&)",
        Vector3 (*)(Transform*, Vector3*))(this, &direction);
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    return AMBREL_ICALL(
        "VeltoEngine.Transform::INTERNAL_CALL_TransformPoint(VeltoEngine.Transform,VeltoEngine.Vector3&)",
        Vector3 (*)(Transform*, Vector3*))(this, &position);
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    return AMBREL_ICALL(
        "VeltoEngine.Transform::INTERNAL_CALL_InverseTransformPoint(VeltoEngine.Transform,VeltoEngine.Vector3&)",
        Vector3 (*)(Transform*, Vector3*))(this, &position);
}

int32_t Transform::get_childCount()
{
    return AMBREL_ICALL("VeltoEngine.Transform::get_childCount()", int32_t (*)(Transform*))(this);
}

// The index goes to the engine as given; the enumerator keeps it between 0 and get_childCount() -
// 1 by testing MoveNext first.
Transform* Transform::GetChild(int32_t index)
{
    return AMBREL_ICALL("VeltoEngine.Transform::GetChild(System.Int32)", Transform* (*)(Transform*, int32_t))(this,
                                                                                                           index);
}

void Transform::SetAsFirstSibling()
{
    AMBREL_ICALL("VeltoEngine.Transform::SetAsFirstSibling()", void (*)(Transform*))(this);
}

Transform* Transform::Find(String* name)
{
    return AMBREL_ICALL("VeltoEngine.Transform::Find(System.String)", Transform* (*)(Transform*, String*))(this,
                                                                                                        name);
}

// The engine's answer arrives as a 32-bit integer, and any nonzero value counts as true.
bool Transform::IsChildOf(Transform* parent)
{
    return AMBREL_ICALL("VeltoEngine.Transform::IsChildOf(VeltoEngine.Transform)",
                        int32_t (*)(Transform*, Transform*))(this, parent) != 0;
}

// Starts one place before the first child, so MoveNext has to be called before get_Current. Each
// call makes its own enumerator, which lets nested loops over one transform run without disturbing
// each other.
Object* Transform::GetEnumerator()
{
    auto* enumerator = static_cast<TransformChildEnumerator*>(ambrel::NewObject(ManagedClassOf<TransformChildEnumerator>()));
    enumerator->outer = this;
    enumerator->currentIndex = -1;
    return enumerator;
}

bool TransformChildEnumerator::MoveNext()
{
    // The count is read again at every step, so children added or removed during a loop change
    // where it ends. The index isn't adjusted for them; a loop that detaches children should
    // collect them first.
    const int32_t childCount = outer->get_childCount();
    // Steps first and compares afterwards: with two children the index becomes 0, 1, 2 and the
    // results are true, true, false.
    return ++currentIndex < childCount;
}

// Meaningful only after MoveNext has returned true, since the index is -1 before the first step.
// The child is looked up on each call and not remembered.
Object* TransformChildEnumerator::get_Current()
{
    return outer->GetChild(currentIndex);
}

// ---- VeltoEngine.RectTransform ---------------------------------------------------
ambrel::Delegate* RectTransform::reapplyDrivenProperties = nullptr;

// Defines a getter and setter pair. Name goes into both the method names and the engine call
// strings: pivot yields get_pivot and set_pivot, which call INTERNAL_get_pivot and
// INTERNAL_set_pivot.
#define VELTO_RECT_VECTOR2_PROPERTY(Name)                                                                  \
    Vector2 RectTransform::get_##Name()                                                                    \
    {                                                                                                      \
        Vector2 value{};                                                                                   \
        AMBREL_ICALL("VeltoEngine.RectTransform::INTERNAL_get_" #Name "(VeltoEngine.Vector2&)",            \
                     void (*)(RectTransform*, Vector2*))(this, &value);                                    \
        return value;                                                                                      \
    }                                                                                                      \
    void RectTransform::set_##Name(Vector2 value)                                                          \
    {                                                                                                      \
        AMBREL_ICALL("VeltoEngine.RectTransform::INTERNAL_set_" #Name "(VeltoEngine.Vector2&)",            \
                     void (*)(RectTransform*, Vector2*))(this, &value);                                    \
    }

// The layout methods below are built on these five; the two offsets are computed from the last
// three and have no engine call of their own.
VELTO_RECT_VECTOR2_PROPERTY(anchorMin)
VELTO_RECT_VECTOR2_PROPERTY(anchorMax)
VELTO_RECT_VECTOR2_PROPERTY(anchoredPosition)
VELTO_RECT_VECTOR2_PROPERTY(sizeDelta)
VELTO_RECT_VECTOR2_PROPERTY(pivot)
#undef VELTO_RECT_VECTOR2_PROPERTY

Rect RectTransform::get_rect()
{
    // GetLocalCorners takes x and y of this rectangle as one corner and adds width and height to
    // reach the opposite one.
    Rect value{};
    AMBREL_ICALL("VeltoEngine.RectTransform::INTERNAL_get_rect(VeltoEngine.Rect&)", void (*)(RectTransform*, Rect*))(
        this, &value);
    return value;
}

// The min corner is the pivot point less the share of the size that lies before it. With
// anchoredPosition.x 50, sizeDelta.x 100 and pivot.x 0.5 the result is 50 - 50 = 0.
Vector2 RectTransform::get_offsetMin()
{
    return Vector2::op_Subtraction(get_anchoredPosition(), Vector2::Scale(get_sizeDelta(), get_pivot()));
}

// Moves the min corner and leaves get_offsetMax unchanged. With position 50, size 100 and pivot
// 0.5 on one axis, the offsets are 0 and 100; setting the min to 20 gives size 80 and position 60,
// hence 60 - 40 = 20 and 60 + 40 = 100.
void RectTransform::set_offsetMin(Vector2 value)
{
    // The shift has to be measured before either write, because it depends on the old size and
    // position.
    const Vector2 offset = Vector2::op_Subtraction(
        value, Vector2::op_Subtraction(get_anchoredPosition(), Vector2::Scale(get_sizeDelta(), get_pivot())));
    set_sizeDelta(Vector2::op_Subtraction(get_sizeDelta(), offset));
    // The pivot point moves by 1 - pivot of the shift. With a pivot of 1 it lies on the max edge,
    // so it stays where it is.
    set_anchoredPosition(Vector2::op_Addition(
        get_anchoredPosition(), Vector2::Scale(offset, Vector2::op_Subtraction(Vector2::get_one(), get_pivot()))));
}

// The share of the size beyond the pivot point is 1 - pivot. With position 50, size 100 and pivot
// 0.5 the result is 50 + 50 = 100.
Vector2 RectTransform::get_offsetMax()
{
    return Vector2::op_Addition(get_anchoredPosition(),
                                Vector2::Scale(get_sizeDelta(), Vector2::op_Subtraction(Vector2::get_one(), get_pivot())));
}

// The mirror of set_offsetMin: the size grows by the shift and the position moves by pivot times
// the shift, which holds the min corner still. Raising the max from 100 to 120 with size 100,
// position 50 and pivot 0.5 gives size 120 and position 60, and the min stays at 60 - 60 = 0.
void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 offset = Vector2::op_Subtraction(value, get_offsetMax());
    set_sizeDelta(Vector2::op_Addition(get_sizeDelta(), offset));
    set_anchoredPosition(Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(offset, get_pivot())));
}

// Fills the first four elements with z 0, going from (x0, y0) by way of (x0, y1) and (x1, y1) to
// (x1, y0). Callers depend on this order. Further elements of a longer array keep their values.
void RectTransform::GetLocalCorners(ambrel::ArrayOf<Vector3>* fourCornersArray)
{
    // An unusable array is logged and left untouched; nothing is raised, so the caller gets no
    // other sign of it.
    if (fourCornersArray == nullptr || fourCornersArray->length < 4)
    {
        LogErrorWithContext("Calling GetLocalCorners with an array that is null or has less than 4 elements.", nullptr);
        return;
    }
    const Rect r = get_rect();
    // With x -50 and width 100 the two sides lie at -50 and 50.
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    (*fourCornersArray)[0] = Vector3{x0, y0, 0.0f};
    (*fourCornersArray)[1] = Vector3{x0, y1, 0.0f};
    (*fourCornersArray)[2] = Vector3{x1, y1, 0.0f};
    (*fourCornersArray)[3] = Vector3{x1, y0, 0.0f};
}

void RectTransform::GetWorldCorners(ambrel::ArrayOf<Vector3>* fourCornersArray)
{
    // GetLocalCorners makes the same test but merely returns, so without this one the loop below
    // would still index the bad array.
    if (fourCornersArray == nullptr || fourCornersArray->length < 4)
    {
        LogErrorWithContext("Calling GetWorldCorners with an array that is null or has less than 4 elements.", nullptr);
        return;
    }
    // The local corners go into the caller's array and are then converted in place, so this must
    // come before the loop and no second array is needed.
    GetLocalCorners(fourCornersArray);
    Transform* t = get_transform();
    for (int i = 0; i < 4; ++i)
        (*fourCornersArray)[i] = t->TransformPoint((*fourCornersArray)[i]);
}

// Puts both anchors on the chosen parent edge, so that on this axis sizeDelta is the size itself
// whatever the parent's size, then places the pivot so that the rectangle starts inset away from
// that edge. The other axis keeps its values.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    // Axis 1 is used for top and bottom, 0 for left and right. Top and right are the edges at
    // anchor value 1, where an inset runs in the negative direction.
    const int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchorValue = end ? 1.0f : 0.0f;

    // Each property is read whole, changed in one component and written back; this is what
    // preserves the other axis.
    Vector2 anchor = get_anchorMin();
    anchor.set_Item(axis, anchorValue);
    set_anchorMin(anchor);
    anchor = get_anchorMax();
    anchor.set_Item(axis, anchorValue);
    set_anchorMax(anchor);

    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    // With size 100, inset 10 and pivot 0.5, the left edge gives 10 + 50 = 60 and the right edge
    // gives -10 - 50 = -60, which leaves the rectangle's right side 10 short of the parent's.
    position.set_Item(axis, end ? -inset - (1.0f - pivot) * size : inset + size * pivot);
    set_anchoredPosition(position);
}

// Keeps the anchors and solves for sizeDelta instead. The result fits the parent's size at the
// time of the call; with the anchors apart, a later change of the parent changes the size again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    // The enum value serves directly as the vector component index.
    const int32_t index = static_cast<int32_t>(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    // The actual size is the part of the parent between the anchors plus sizeDelta, so that part
    // is taken off. For a parent width of 800, anchors at 0.25 and 0.75 and a wanted size of 500,
    // this is 500 - 400 = 100. When the anchors coincide, sizeDelta is simply the wanted size.
    sizeDelta.set_Item(index, size - parentSize.get_Item(index) *
                                         (get_anchorMax().get_Item(index) - get_anchorMin().get_Item(index)));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    // A missing parent and a parent that isn't a RectTransform both count as size zero, in which
    // case SetSizeWithCurrentAnchors stores the wanted size unchanged.
    Ref<RectTransform> parentRect = As<RectTransform>(get_parent());
    if (!parentRect)
        return Vector2::get_zero();
    const Rect rect = parentRect->get_rect();
    return Vector2{rect.width, rect.height};
}

// Combining hands back the delegate to keep, so the result has to be stored in the field again.
// The list is static: a handler hears about every rect transform sent, not just one.
void RectTransform::add_reapplyDrivenProperties(ambrel::Delegate* value)
{
    reapplyDrivenProperties = CastTo<ambrel::Delegate>(ambrel::CombineDelegates(reapplyDrivenProperties, value));
}

void RectTransform::remove_reapplyDrivenProperties(ambrel::Delegate* value)
{
    reapplyDrivenProperties = CastTo<ambrel::Delegate>(ambrel::RemoveDelegate(reapplyDrivenProperties, value));
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // The local copy keeps this call on the delegate it tested, even if a handler adds or removes
    // handlers while it runs. A null field means that nobody has subscribed.
    ambrel::Delegate* handlers = reapplyDrivenProperties;
    if (handlers == nullptr)
        return;
    void* args[] = {driven};
    Object* exception = nullptr;
    // An exception from a handler comes back through the pointer. It is raised again below, since
    // otherwise it would vanish without a trace.
    ambrel::InvokeDelegate(handlers, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineTransforms)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::Object;
    using VeltoEngine::String;

    // SetParent and LookAt are overloaded, so a cast to the exact signature picks each one.
    // GetEnumerator is virtual because it fulfils IEnumerable.
    DefineClass<Transform>(kEngineAssembly, "VeltoEngine", "Transform")
        .Parent("VeltoEngine", "Component")
        .Implements("System.Collections", "IEnumerable")
        .Method<&Transform::get_position>("get_position")
        .Method<&Transform::set_position>("set_position")
        .Method<&Transform::get_localPosition>("get_localPosition")
        .Method<&Transform::set_localPosition>("set_localPosition")
        .Method<&Transform::get_eulerAngles>("get_eulerAngles")
        .Method<&Transform::set_eulerAngles>("set_eulerAngles")
        .Method<&Transform::get_localEulerAngles>("get_localEulerAngles")
        .Method<&Transform::set_localEulerAngles>("set_localEulerAngles")
        .Method<&Transform::get_right>("get_right")
        .Method<&Transform::get_up>("get_up")
        .Method<&Transform::set_up>("set_up")
        .Method<&Transform::get_forward>("get_forward")
        .Method<&Transform::get_rotation>("get_rotation")
        .Method<&Transform::set_rotation>("set_rotation")
        .Method<&Transform::get_localRotation>("get_localRotation")
        .Method<&Transform::set_localRotation>("set_localRotation")
        .Method<&Transform::get_localScale>("get_localScale")
        .Method<&Transform::set_localScale>("set_localScale")
        .Method<&Transform::get_lossyScale>("get_lossyScale")
        .Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix")
        .Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix")
        .Method<&Transform::get_parent>("get_parent")
        .Method<&Transform::set_parent>("set_parent")
        .Method<&Transform::get_parentInternal>("get_parentInternal", kMethodPrivate)
        .Method<&Transform::set_parentInternal>("set_parentInternal", kMethodPrivate)
        .Method<static_cast<void (Transform::*)(Transform*)>(&Transform::SetParent)>("SetParent")
        .Method<static_cast<void (Transform::*)(Transform*, bool)>(&Transform::SetParent)>("SetParent")
        .Method<static_cast<void (Transform::*)(Transform*, Vector3)>(&Transform::LookAt)>("LookAt")
        .Method<static_cast<void (Transform::*)(Vector3, Vector3)>(&Transform::LookAt)>("LookAt")
        .Method<&Transform::TransformDirection>("TransformDirection")
        .Method<&Transform::InverseTransformDirection>("InverseTransformDirection")
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Method<&Transform::get_childCount>("get_childCount")
        .Method<&Transform::GetChild>("GetChild")
        .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
        .Method<&Transform::Find>("Find")
        .Method<&Transform::FindChild>("FindChild")
        .Method<&Transform::IsChildOf>("IsChildOf")
        .Method<&Transform::GetEnumerator>("GetEnumerator", kVirtual);

    // The three methods are virtual because callers reach them through IEnumerator.
    DefineClass<TransformChildEnumerator>(kEngineAssembly, "VeltoEngine", "TransformChildEnumerator")
        .Implements("System.Collections", "IEnumerator")
        .Flags(kTypeSealed)
        .Field("outer", &TransformChildEnumerator::outer, kFieldPrivate)
        .Field("currentIndex", &TransformChildEnumerator::currentIndex, kFieldPrivate)
        .Method<&TransformChildEnumerator::MoveNext>("MoveNext", kVirtual)
        .Method<&TransformChildEnumerator::get_Current>("get_Current", kVirtual)
        .Method<&TransformChildEnumerator::Reset>("Reset", kVirtual);

    // The enclosing class is given by name, which lets these nested types be defined ahead of
    // RectTransform itself.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "Edge").NestedIn("VeltoEngine", "RectTransform");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "Axis").NestedIn("VeltoEngine", "RectTransform");
    // The type of the handlers in reapplyDrivenProperties. Its methods are bound to the runtime's
    // general delegate invokers, so their parameter lists are spelled out by hand; the one for
    // Invoke has to match the args array in SendReapplyDrivenProperties.
    DefineClass<ambrel::Delegate>(kEngineAssembly, "VeltoEngine", "ReapplyDrivenProperties")
        .NestedIn("VeltoEngine", "RectTransform")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{"VeltoEngine", "RectTransform"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("BeginInvoke", TypeRef{"System", "IAsyncResult"},
                   {TypeRef{"VeltoEngine", "RectTransform"}, TypeRef{"System", "AsyncCallback"},
                    TypeRef{"System", "Object"}},
                   &ambrel::BeginInvokeInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("EndInvoke", TypeRefOf<void>(), {TypeRef{"System", "IAsyncResult"}}, &ambrel::EndInvokeInvoker,
                   kMethodPublic | kMethodVirtual);

    // The static field is bound to the address of the C++ variable, so there is one delegate list
    // and not two. The class is sealed, which is why the exact class test in set_parent covers all
    // rect transforms. GetParentSize isn't registered and serves as a helper for C++ code.
    DefineClass<RectTransform>(kEngineAssembly, "VeltoEngine", "RectTransform")
        .Parent("VeltoEngine", "Transform")
        .Flags(kTypePublic | kTypeSealed)
        .StaticField("reapplyDrivenProperties", &RectTransform::reapplyDrivenProperties, kFieldPrivate | kFieldStatic)
        .Method<&RectTransform::get_rect>("get_rect")
        .Method<&RectTransform::get_anchorMin>("get_anchorMin")
        .Method<&RectTransform::set_anchorMin>("set_anchorMin")
        .Method<&RectTransform::get_anchorMax>("get_anchorMax")
        .Method<&RectTransform::set_anchorMax>("set_anchorMax")
        .Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition")
        .Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition")
        .Method<&RectTransform::get_sizeDelta>("get_sizeDelta")
        .Method<&RectTransform::set_sizeDelta>("set_sizeDelta")
        .Method<&RectTransform::get_pivot>("get_pivot")
        .Method<&RectTransform::set_pivot>("set_pivot")
        .Method<&RectTransform::get_offsetMin>("get_offsetMin")
        .Method<&RectTransform::set_offsetMin>("set_offsetMin")
        .Method<&RectTransform::get_offsetMax>("get_offsetMax")
        .Method<&RectTransform::set_offsetMax>("set_offsetMax")
        .Method<&RectTransform::GetLocalCorners>("GetLocalCorners")
        .Method<&RectTransform::GetWorldCorners>("GetWorldCorners")
        .Method<&RectTransform::SetInsetAndSizeFromParentEdge>("SetInsetAndSizeFromParentEdge")
        .Method<&RectTransform::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
        .Method<&RectTransform::add_reapplyDrivenProperties>("add_reapplyDrivenProperties")
        .Method<&RectTransform::remove_reapplyDrivenProperties>("remove_reapplyDrivenProperties")
        .Method<&RectTransform::SendReapplyDrivenProperties>("SendReapplyDrivenProperties");

    // Registered as a value type, so managed code holds and copies its contents rather than a
    // reference.
    DefineValueType<DrivenRectTracker>(kEngineAssembly, "VeltoEngine", "DrivenRectTracker")
        .Method<&DrivenRectTracker::Add>("Add")
        .Method<&DrivenRectTracker::Clear>("Clear");
}
