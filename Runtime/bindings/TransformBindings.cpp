// VeltoEngine.Transform and VeltoEngine.RectTransform: the native side of
// their internal calls. Value types travel by pointer.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Matrix3x3.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"

namespace
{
// ---- VeltoEngine.Transform ----
void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetPosition();
}

// Setters read the value through the pointer during the call, so it must be valid but is not kept
// here. The number is passed on as given, with no test for NaN or infinity at this level.
void Transform_CUSTOM_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetPosition(*value);
}

// Writes into storage supplied by the caller. The local and world versions differ only in the
// Transform method they call, so a mix-up between them would still compile.
void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalPosition();
}

void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetLocalPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalEulerAngles();
}

// The angles are forwarded unchanged: any wrapping or conversion to a quaternion is left to the
// Transform.
void Transform_CUSTOM_INTERNAL_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetLocalEulerAngles(*value);
}

void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = ResolveSelf<Transform>(self)->GetRotation();
}

// Goes through the Safe setter, as LookAt does, because a script can pass any four numbers,
// including ones that do not form a unit quaternion.
void Transform_CUSTOM_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    ResolveSelf<Transform>(self)->SetRotationSafe(*value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalRotation();
}

// The local counterpart also uses its Safe setter, so both ways of setting a rotation from script
// are treated alike.
void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    ResolveSelf<Transform>(self)->SetLocalRotationSafe(*value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalScale();
}

void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetLocalScale(*value);
}

// Has no matching setter in the table below, so for scripts this scale is read-only; localScale is
// the one they can assign.
void Transform_CUSTOM_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLossyScale();
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = ResolveSelf<Transform>(self)->GetWorldToLocalMatrix();
}

// This getter fills a matrix by reference, so the result goes straight into the caller's storage,
// whereas the worldToLocal version assigns a returned value.
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    ResolveSelf<Transform>(self)->GetLocalToWorldMatrix(*value);
}

// The parent pointer is passed on as it is, with no null test here, so the case of a transform
// without a parent is left to the wrapper call.
ScriptingObjectPtr Transform_Get_Custom_PropParentInternal(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingObject(ResolveSelf<Transform>(self)->GetParent());
}

// Assigning the property keeps the world position; a script that wants to keep the local one has
// to call SetParent with false.
void Transform_Set_Custom_PropParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The new parent is read with GetCachedPtrOfScriptingObject and not ResolveSelf, which is kept
    // for objects that must be there. The static_cast checks nothing at run time, so the managed
    // side has to guarantee that the value is a Transform.
    transform->SetParent(static_cast<Transform*>(GetCachedPtrOfScriptingObject(value)), kWorldPositionStays);
}

// The general form of the property setter above: with worldPositionStays true, both make the same
// native call.
void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingBool worldPositionStays)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The flag picks one of two modes: any nonzero value keeps the world position, and 0 keeps the
    // local values, so the object moves with its new parent.
    transform->SetParent(static_cast<Transform*>(GetCachedPtrOfScriptingObject(parent)),
                         worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

// The rotation whose forward axis points at the target; without a basis from
// the up vector, the shortest turn of (0, 0, 1) onto the direction.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition,
                                           const Vector3f* worldUp)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // Target minus own position, both in world space. Swapping the operands would turn the
    // object's back to the target. The vector is not yet normalized, so its length is the
    // distance.
    Vector3f forward = *worldPosition - transform->GetPosition();
    // Only a starting value: each path that reaches the final setter has filled it in first.
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // False means no basis could be built, for instance when the target is straight along the up
    // vector. With the object at the origin, the target at (0, 3, 0) and up (0, 1, 0), the code
    // goes on to the fallback.
    if (!QuaternionFromLookDirection(forward, *worldUp, &rotation))
    {
        const float length = Magnitude(forward);
        // Written as a negated test so that a NaN length also returns, since any comparison with
        // NaN is false. A target at the object's own position gives no direction, so the current
        // rotation is left alone.
        if (!(length > 1e-5f))
            return;
        // The length is known to be above 1e-5, so the division is sound. In the example, (0, 3,
        // 0) has length 3 and becomes (0, 1, 0).
        forward = forward / length;
        Matrix3x3f turn;
        // Both vectors have unit length here. The up vector plays no part in this turn, so the
        // roll around the view direction is whatever the shortest turn gives.
        turn.MakeFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward);
        // Writes its result into rotation, so the shared setter below serves both paths.
        MatrixToQuaternion(turn, rotation);
    }
    transform->SetRotationSafe(rotation);
}

// The four conversion calls return their vector by value, while the property getters above write
// through an out pointer; the managed declarations have to follow the same split.
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return ResolveSelf<Transform>(self)->TransformDirection(*direction);
}

// The reverse of TransformDirection on the same transform; the table pairs each name with its
// function, so the two must not be crossed.
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return ResolveSelf<Transform>(self)->InverseTransformDirection(*direction);
}

// Takes a position and not a direction. The two kinds have the same signature, so the compiler
// would not notice one registered in place of the other.
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return ResolveSelf<Transform>(self)->TransformPoint(*position);
}

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return ResolveSelf<Transform>(self)->InverseTransformPoint(*position);
}

// Narrowed from an unsigned size to the signed int scripts use. GetChild accepts indices from 0 up
// to this value minus 1.
int32_t Transform_Get_Custom_PropChildCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ResolveSelf<Transform>(self)->GetChildrenCount());
}

// The count can change between calls, so a script that removes children while looping must read it
// again or risk the exception.
ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The negative test comes first, so the cast to size_t only sees values it leaves unchanged.
    // With three children, 0 to 2 pass while -1 and 3 raise; with none, every index raises. The
    // raise must not return, or GetChild would be called out of range.
    if (index < 0 || static_cast<size_t>(index) >= transform->GetChildrenCount())
        RaiseVeltoException("Transform child out of bounds");
    // GetChild returns a reference, so its address is a real object and never null.
    return GetOrCreateScriptingObject(&transform->GetChild(static_cast<size_t>(index)));
}

// Index 0 is the front of the sibling order, the lowest index GetChild accepts.
void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self)
{
    ResolveSelf<Transform>(self)->SetSiblingIndex(0, true);
}

ScriptingObjectPtr Transform_CUSTOM_Find(ScriptingObjectPtr self, ICallString name)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // Kept in a local because c_str() points into it and must stay valid while FindRelative runs.
    const EngineString path = name.ToUTF8();
    // The search result is not tested here, so a name that is not found raises nothing in this
    // function.
    return GetOrCreateScriptingObject(transform->FindRelative(path.c_str(), false));
}

ScriptingBool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The other transform is resolved in the strict way used for self, unlike in SetParent,
    // because IsChildOf takes a reference and so needs an object.
    Transform* other = ResolveSelf<Transform>(parent);
    return transform->IsChildOf(*other) ? 1 : 0;
}

// ---- VeltoEngine.RectTransform ----
void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = ResolveSelf<UI::RectTransform>(self)->GetRect();
}

// Makes a getter and a setter for one Vector2f property. The property name is pasted into both
// function names, and the table below refers to those names, so a new property needs one macro
// line here and two table entries.
#define VELTO_RECT_TRANSFORM_VECTOR2(Name, Getter, Setter)                                                             \
    void RectTransform_CUSTOM_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector2f* value)                            \
    {                                                                                                                  \
        *value = ResolveSelf<UI::RectTransform>(self)->Getter();                                                       \
    }                                                                                                                  \
    void RectTransform_CUSTOM_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector2f* value)                      \
    {                                                                                                                  \
        ResolveSelf<UI::RectTransform>(self)->Setter(*value);                                                          \
    }

// Expands to RectTransform_CUSTOM_INTERNAL_get_anchorMin and
// RectTransform_CUSTOM_INTERNAL_set_anchorMin. No semicolon follows, since the expansion is two
// complete function definitions.
VELTO_RECT_TRANSFORM_VECTOR2(anchorMin, GetAnchorMin, SetAnchorMin)
VELTO_RECT_TRANSFORM_VECTOR2(anchorMax, GetAnchorMax, SetAnchorMax)
VELTO_RECT_TRANSFORM_VECTOR2(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
VELTO_RECT_TRANSFORM_VECTOR2(sizeDelta, GetSizeDelta, SetSizeDelta)
VELTO_RECT_TRANSFORM_VECTOR2(pivot, GetPivot, SetPivot)
#undef VELTO_RECT_TRANSFORM_VECTOR2
} // namespace

void RegisterTransformBindings()
{
    // A function left out of this table compiles but cannot be reached from scripts through it.
    // The rect has only a getter, while the five macro properties each have a pair.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Transform::INTERNAL_get_position", &Transform_CUSTOM_INTERNAL_get_position},
        {"VeltoEngine.Transform::INTERNAL_set_position", &Transform_CUSTOM_INTERNAL_set_position},
        {"VeltoEngine.Transform::INTERNAL_get_localPosition", &Transform_CUSTOM_INTERNAL_get_localPosition},
        {"VeltoEngine.Transform::INTERNAL_set_localPosition", &Transform_CUSTOM_INTERNAL_set_localPosition},
        {"VeltoEngine.Transform::INTERNAL_get_localEulerAngles", &Transform_CUSTOM_INTERNAL_get_localEulerAngles},
        {"VeltoEngine.Transform::INTERNAL_set_localEulerAngles", &Transform_CUSTOM_INTERNAL_set_localEulerAngles},
        {"VeltoEngine.Transform::INTERNAL_get_rotation", &Transform_CUSTOM_INTERNAL_get_rotation},
        {"VeltoEngine.Transform::INTERNAL_set_rotation", &Transform_CUSTOM_INTERNAL_set_rotation},
        {"VeltoEngine.Transform::INTERNAL_get_localRotation", &Transform_CUSTOM_INTERNAL_get_localRotation},
        {"VeltoEngine.Transform::INTERNAL_set_localRotation", &Transform_CUSTOM_INTERNAL_set_localRotation},
        {"VeltoEngine.Transform::INTERNAL_get_localScale", &Transform_CUSTOM_INTERNAL_get_localScale},
        {"VeltoEngine.Transform::INTERNAL_set_localScale", &Transform_CUSTOM_INTERNAL_set_localScale},
        {"VeltoEngine.Transform::INTERNAL_get_lossyScale", &Transform_CUSTOM_INTERNAL_get_lossyScale},
        {"VeltoEngine.Transform::INTERNAL_get_worldToLocalMatrix", &Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix},
        {"VeltoEngine.Transform::INTERNAL_get_localToWorldMatrix", &Transform_CUSTOM_INTERNAL_get_localToWorldMatrix},
        {"VeltoEngine.Transform::get_parentInternal", &Transform_Get_Custom_PropParentInternal},
        {"VeltoEngine.Transform::set_parentInternal", &Transform_Set_Custom_PropParentInternal},
        {"VeltoEngine.Transform::SetParent", &Transform_CUSTOM_SetParent},
        {"VeltoEngine.Transform::INTERNAL_CALL_LookAt", &Transform_CUSTOM_INTERNAL_CALL_LookAt},
        {"VeltoEngine.Transform::INTERNAL_CALL_TransformDirection", &Transform_CUSTOM_INTERNAL_CALL_TransformDirection},
        {"VeltoEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
         &Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection},
        {"VeltoEngine.Transform::INTERNAL_CALL_TransformPoint", &Transform_CUSTOM_INTERNAL_CALL_TransformPoint},
        {"VeltoEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
         &Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint},
        {"VeltoEngine.Transform::get_childCount", &Transform_Get_Custom_PropChildCount},
        {"VeltoEngine.Transform::GetChild", &Transform_CUSTOM_GetChild},
        {"VeltoEngine.Transform::SetAsFirstSibling", &Transform_CUSTOM_SetAsFirstSibling},
        {"VeltoEngine.Transform::Find", &Transform_CUSTOM_Find},
        {"VeltoEngine.Transform::IsChildOf", &Transform_CUSTOM_IsChildOf},
        {"VeltoEngine.RectTransform::INTERNAL_get_rect", &RectTransform_CUSTOM_INTERNAL_get_rect},
        {"VeltoEngine.RectTransform::INTERNAL_get_anchorMin", &RectTransform_CUSTOM_INTERNAL_get_anchorMin},
        {"VeltoEngine.RectTransform::INTERNAL_set_anchorMin", &RectTransform_CUSTOM_INTERNAL_set_anchorMin},
        {"VeltoEngine.RectTransform::INTERNAL_get_anchorMax", &RectTransform_CUSTOM_INTERNAL_get_anchorMax},
        {"VeltoEngine.RectTransform::INTERNAL_set_anchorMax", &RectTransform_CUSTOM_INTERNAL_set_anchorMax},
        {"VeltoEngine.RectTransform::INTERNAL_get_anchoredPosition",
         &RectTransform_CUSTOM_INTERNAL_get_anchoredPosition},
        {"VeltoEngine.RectTransform::INTERNAL_set_anchoredPosition",
         &RectTransform_CUSTOM_INTERNAL_set_anchoredPosition},
        {"VeltoEngine.RectTransform::INTERNAL_get_sizeDelta", &RectTransform_CUSTOM_INTERNAL_get_sizeDelta},
        {"VeltoEngine.RectTransform::INTERNAL_set_sizeDelta", &RectTransform_CUSTOM_INTERNAL_set_sizeDelta},
        {"VeltoEngine.RectTransform::INTERNAL_get_pivot", &RectTransform_CUSTOM_INTERNAL_get_pivot},
        {"VeltoEngine.RectTransform::INTERNAL_set_pivot", &RectTransform_CUSTOM_INTERNAL_set_pivot},
    };
    // The size is worked out from the array at compile time, so entries can be added or removed
    // without touching a count.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
