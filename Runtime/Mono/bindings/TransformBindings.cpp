// VeltoEngine.Transform and VeltoEngine.RectTransform: the native side of
// their internal calls. Value types travel by pointer.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/core/math/Vector2.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"

namespace
{
// ---- VeltoEngine.Transform ----
void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetPosition();
}
// Getters of this shape return nothing and write through the pointer, so the managed side must
// pass the address of a Vector3f-sized value. ResolveSelf is dereferenced at once throughout this
// file, which relies on it never returning null.
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_position", Transform_CUSTOM_INTERNAL_get_position)

void Transform_CUSTOM_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    // The value is only read through the pointer, during the call; the binding keeps no reference
    // to managed memory.
    ResolveSelf<Transform>(self)->SetPosition(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_position", Transform_CUSTOM_INTERNAL_set_position)

void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalPosition();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localPosition", Transform_CUSTOM_INTERNAL_get_localPosition)

void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    // Same shape as the position setter but a different Transform method. Swapping the two would
    // still compile, since both take a Vector3f.
    ResolveSelf<Transform>(self)->SetLocalPosition(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localPosition", Transform_CUSTOM_INTERNAL_set_localPosition)

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalEulerAngles();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localEulerAngles",
                    Transform_CUSTOM_INTERNAL_get_localEulerAngles)

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetLocalEulerAngles(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localEulerAngles",
                    Transform_CUSTOM_INTERNAL_set_localEulerAngles)

void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = ResolveSelf<Transform>(self)->GetRotation();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_rotation", Transform_CUSTOM_INTERNAL_get_rotation)

void Transform_CUSTOM_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    // Rotations from scripts go through the Safe setter, as does the result of LookAt below, so
    // both routes get the same treatment of the incoming quaternion.
    ResolveSelf<Transform>(self)->SetRotationSafe(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_rotation", Transform_CUSTOM_INTERNAL_set_rotation)

void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalRotation();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localRotation", Transform_CUSTOM_INTERNAL_get_localRotation)

void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    // The local counterpart also uses a Safe setter, so a script-supplied quaternion takes that
    // route in either space.
    ResolveSelf<Transform>(self)->SetLocalRotationSafe(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localRotation", Transform_CUSTOM_INTERNAL_set_localRotation)

void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLocalScale();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localScale", Transform_CUSTOM_INTERNAL_get_localScale)

void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    ResolveSelf<Transform>(self)->SetLocalScale(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_set_localScale", Transform_CUSTOM_INTERNAL_set_localScale)

void Transform_CUSTOM_INTERNAL_get_lossyScale(ScriptingObjectPtr self, Vector3f* value)
{
    *value = ResolveSelf<Transform>(self)->GetLossyScale();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_lossyScale", Transform_CUSTOM_INTERNAL_get_lossyScale)

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = ResolveSelf<Transform>(self)->GetWorldToLocalMatrix();
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                    Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix)

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    // This getter fills its argument by reference, while GetWorldToLocalMatrix above returns its
    // matrix. The managed caller sees no difference, because both end up in *value.
    ResolveSelf<Transform>(self)->GetLocalToWorldMatrix(*value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_get_localToWorldMatrix",
                    Transform_CUSTOM_INTERNAL_get_localToWorldMatrix)

ScriptingObjectPtr Transform_Get_Custom_PropParentInternal(ScriptingObjectPtr self)
{
    // The parent pointer is passed on without a test, so a transform with no parent leaves the
    // null case to GetOrCreateScriptingObject.
    return GetOrCreateScriptingObject(ResolveSelf<Transform>(self)->GetParent());
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::get_parentInternal", Transform_Get_Custom_PropParentInternal)

void Transform_Set_Custom_PropParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The property offers no choice and always passes kWorldPositionStays, the same as SetParent
    // below with a true flag. The static_cast does not verify the type, so the managed signature
    // has to guarantee that the value is a Transform. The parent is not resolved through
    // ResolveSelf, which leaves room for a null parent.
    transform->SetParent(static_cast<Transform*>(GetCachedPtrOfScriptingObject(value)), kWorldPositionStays);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::set_parentInternal", Transform_Set_Custom_PropParentInternal)

void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, ScriptingBool worldPositionStays)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // Any non-zero flag selects kWorldPositionStays and zero selects kLocalPositionStays. The
    // parent is cast unchecked, as in the property setter, and whatever SetParent reports is not
    // passed back to the script.
    transform->SetParent(static_cast<Transform*>(GetCachedPtrOfScriptingObject(parent)),
                         worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::SetParent", Transform_CUSTOM_SetParent)

// The rotation whose forward axis points at the target; without a basis from
// the up vector, the shortest turn of (0, 0, 1) onto the direction.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition,
                                           const Vector3f* worldUp)
{
    // Works in world space from start to finish: world positions give the direction and the world
    // rotation is set at the end. There are three outcomes: a rotation built from direction and up
    // vector, a shortest-turn fallback, or no change at all.
    Transform* transform = ResolveSelf<Transform>(self);
    // Target minus own position, not yet of unit length. From (1, 0, 0) to (1, 0, 5) it is (0, 0,
    // 5).
    Vector3f forward = *worldPosition - transform->GetPosition();
    // Starts as the identity, and is replaced by whichever of the two conversions below succeeds
    // before it is applied.
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // An up vector parallel to the direction fixes no sideways axis, for instance when looking
    // straight up with up (0, 1, 0). A false result leads to the fallback, which does without the
    // up vector.
    if (!QuaternionFromLookDirection(forward, *worldUp, &rotation))
    {
        const float length = Magnitude(forward);
        // Written as a negated greater-than so that a NaN length also returns; length <= 1e-5f
        // would be false for NaN and let it through. A target at the transform's own position has
        // length 0 and leaves the rotation as it was.
        if (!(length > 1e-5f))
            return;
        // Brings the direction to unit length to match the unit axis it is paired with below. The
        // check above makes this division well defined.
        forward = forward / length;
        Matrix3x3f turn;
        // Example: from the origin to (0, 4, 0) the length is 4 and the direction becomes (0, 1,
        // 0), so the turn is a quarter circle about the x axis that carries (0, 0, 1) onto it. The
        // roll about the direction is whatever this turn leaves, as the up vector plays no part.
        turn.MakeFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward);
        // The setter takes a quaternion, so the matrix is converted and overwrites the identity.
        MatrixToQuaternion(turn, rotation);
    }
    transform->SetRotationSafe(rotation);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_LookAt", Transform_CUSTOM_INTERNAL_CALL_LookAt)

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    // This call and the three after it take their input by pointer but return the Vector3f by
    // value, unlike the property getters above. The managed declarations have to use the same
    // convention, or the result is read from the wrong place.
    return ResolveSelf<Transform>(self)->TransformDirection(*direction);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_TransformDirection",
                    Transform_CUSTOM_INTERNAL_CALL_TransformDirection)

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(ScriptingObjectPtr self, const Vector3f* direction)
{
    return ResolveSelf<Transform>(self)->InverseTransformDirection(*direction);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
                    Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection)

Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    // Points have their own methods because a position depends on where the transform is, while a
    // direction has no origin. Using one pair for the other compiles but gives different results.
    return ResolveSelf<Transform>(self)->TransformPoint(*position);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_TransformPoint", Transform_CUSTOM_INTERNAL_CALL_TransformPoint)

Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position)
{
    return ResolveSelf<Transform>(self)->InverseTransformPoint(*position);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                    Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint)

int32_t Transform_Get_Custom_PropChildCount(ScriptingObjectPtr self)
{
    // Narrowed from size_t to the 32-bit integer the managed property uses. GetChild below checks
    // its index against the same count, so 0 up to childCount - 1 are the valid indices.
    return static_cast<int32_t>(ResolveSelf<Transform>(self)->GetChildrenCount());
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::get_childCount", Transform_Get_Custom_PropChildCount)

ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // With three children, 0 to 2 pass while -1 and 3 raise; with none, every index raises. The
    // sign is tested before the cast, so a negative index is never compared as a huge unsigned
    // number. The access below relies on the raise not returning.
    if (index < 0 || static_cast<size_t>(index) >= transform->GetChildrenCount())
        RaiseVeltoException("Transform child out of bounds");
    // GetChild returns a reference, so its address is never null here, unlike the parent pointer
    // above.
    return GetOrCreateScriptingObject(&transform->GetChild(static_cast<size_t>(index)));
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::GetChild", Transform_CUSTOM_GetChild)

void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self)
{
    // Index 0 is the front of the sibling order.
    ResolveSelf<Transform>(self)->SetSiblingIndex(0, true);
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::SetAsFirstSibling", Transform_CUSTOM_SetAsFirstSibling)

ScriptingObjectPtr Transform_CUSTOM_Find(ScriptingObjectPtr self, ICallString name)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // Owns the UTF-8 bytes, so path.c_str() stays valid for the whole search on the next line.
    const EngineString path = name.ToUTF8();
    // The search starts from this transform. Its result is wrapped without a test, so a failed
    // lookup is left to GetOrCreateScriptingObject.
    return GetOrCreateScriptingObject(transform->FindRelative(path.c_str(), false));
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::Find", Transform_CUSTOM_Find)

ScriptingBool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform* transform = ResolveSelf<Transform>(self);
    // The argument is resolved exactly like self because it is dereferenced below. A missing
    // parent is therefore treated as a missing object and not answered with 0, in contrast to
    // SetParent, which passes its parent on as a pointer.
    Transform* other = ResolveSelf<Transform>(parent);
    return transform->IsChildOf(*other) ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.Transform::IsChildOf", Transform_CUSTOM_IsChildOf)

// ---- VeltoEngine.RectTransform ----
void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = ResolveSelf<UI::RectTransform>(self)->GetRect();
}
// rect has a getter but no setter here, while each property made by the macro below has both. For
// anchorMin the macro pastes the name into RectTransform_CUSTOM_INTERNAL_get_anchorMin and,
// through #Name, into the registered text ending in INTERNAL_get_anchorMin, then does the same for
// set. The first macro argument is thus part of the managed contract, and renaming it changes the
// registered names too.
VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_rect", RectTransform_CUSTOM_INTERNAL_get_rect)

#define VELTO_RECT_TRANSFORM_VECTOR2(Name, Getter, Setter)                                                       \
    void RectTransform_CUSTOM_INTERNAL_get_##Name(ScriptingObjectPtr self, Vector2f* value)                     \
    {                                                                                                           \
        *value = ResolveSelf<UI::RectTransform>(self)->Getter();                                                \
    }                                                                                                           \
    VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_get_" #Name, RectTransform_CUSTOM_INTERNAL_get_##Name) \
    void RectTransform_CUSTOM_INTERNAL_set_##Name(ScriptingObjectPtr self, const Vector2f* value)               \
    {                                                                                                           \
        ResolveSelf<UI::RectTransform>(self)->Setter(*value);                                                   \
    }                                                                                                           \
    VELTO_INTERNAL_CALL("VeltoEngine.RectTransform::INTERNAL_set_" #Name, RectTransform_CUSTOM_INTERNAL_set_##Name)

VELTO_RECT_TRANSFORM_VECTOR2(anchorMin, GetAnchorMin, SetAnchorMin)
VELTO_RECT_TRANSFORM_VECTOR2(anchorMax, GetAnchorMax, SetAnchorMax)
VELTO_RECT_TRANSFORM_VECTOR2(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
VELTO_RECT_TRANSFORM_VECTOR2(sizeDelta, GetSizeDelta, SetSizeDelta)
VELTO_RECT_TRANSFORM_VECTOR2(pivot, GetPivot, SetPivot)
#undef VELTO_RECT_TRANSFORM_VECTOR2
} // namespace
