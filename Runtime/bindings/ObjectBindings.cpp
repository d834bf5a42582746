// VeltoEngine.Object, Component, Behaviour and GameObject: the native side of
// their internal calls.
#include "Runtime/Mono/ScriptComponents.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"

using Velto::Component;
using Velto::GameObject;

namespace
{
// The wrapper of a game object's transform: read from the first component
// pair directly, created only the first time.
inline ScriptingObjectPtr TransformWrapperOf(const GameObject& go)
{
    // Reads element 0 without checking the container's size, so it relies on each game object
    // passed in having its transform as its first component pair. Code that reorders or empties
    // that container would break the transform properties of both Component and GameObject, which
    // share this helper.
    Component* transform = go.GetComponentContainer()[0].component;
    if (ScriptingObjectPtr wrapper = transform->GetScriptingObject())
        return wrapper;
    return GetOrCreateScriptingObject(transform);
}

// The managed caller passes the address one slot past its result variable, so the value goes into
// the pointer-sized slot just before it. With 8-byte pointers, an argument of 0x1008 makes the
// write land at 0x1000. The pointer must therefore never be written through directly.
inline void StoreFastPathResult(void* oneFurtherThanResultValue, ScriptingObjectPtr value)
{
    *(static_cast<ScriptingObjectPtr*>(oneFurtherThanResultValue) - 1) = value;
}

// ---- VeltoEngine.Object ----
ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr data)
{
    // ResolveSelf raises for a null or destroyed source, so the dereference below always has a
    // live native object.
    Object* source = ResolveSelf<Object>(data);
    return GetOrCreateScriptingObject(InstantiateObject(*source));
}

// Position and rotation arrive as pointers to the caller's structs and are dereferenced without a
// check, so the managed side must pass the address of real values, never null.
ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data,
                                                                          const Vector3f* position,
                                                                          const Quaternionf* rotation)
{
    Object* source = ResolveSelf<Object>(data);
    // The placement goes into the cloning call itself instead of being set on the finished clone,
    // and the wrapper is made last, from the object that call returns.
    return GetOrCreateScriptingObject(InstantiateObjectAt(*source, *position, *rotation));
}

void Object_CUSTOM_Destroy(ScriptingObjectPtr obj, float t)
{
    // A null reference becomes instance ID 0 here instead of raising, which is why this does not
    // go through ResolveSelf. The object is handed on by ID and not by native pointer, together
    // with the unchanged t.
    DestroyScriptingObject(obj ? GetInstanceIDOfScriptingObject(obj) : 0, t);
}

// A second managed name for the same operation: the body matches Object_CUSTOM_Destroy, so a
// change to one has to be repeated in the other to keep them alike.
void Object_CUSTOM_DestroyObject(ScriptingObjectPtr obj, float t)
{
    DestroyScriptingObject(obj ? GetInstanceIDOfScriptingObject(obj) : 0, t);
}

// Assets and scene objects alike: the flag has no effect.
void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr obj, ScriptingBool allowDestroyingAssets)
{
    (void)allowDestroyingAssets;
    // Works from the cached native pointer, not the instance ID that the two calls above use, and
    // takes no time argument. Since ResolveSelf is not involved, a null pointer is passed on and
    // no exception is raised at this point.
    DestroyScriptingObjectImmediate(GetCachedPtrOfScriptingObject(obj));
}

ScriptingArrayPtr Object_CUSTOM_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindScriptingObjectsOfType(type, 1);
}

ScriptingStringPtr Object_Get_Custom_PropName(ScriptingObjectPtr self)
{
    // The native name is copied into a new managed string on each call, so scripts that compare
    // names in a loop allocate each time.
    return NewScriptingString(ResolveSelf<Object>(self)->GetName());
}

void Object_Set_Custom_PropName(ScriptingObjectPtr self, ICallString value)
{
    // Resolving self before converting the string means that a null or destroyed object raises
    // before any conversion work is done.
    Object* object = ResolveSelf<Object>(self);
    // The converted string is a temporary that lives until the end of this statement, so SetName
    // has to finish with the pointer, or copy the text, before it returns.
    object->SetName(value.ToUTF8().c_str());
}

void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A target without a native object is skipped silently, where most setters here would raise
    // through ResolveSelf.
    if (Object* object = GetCachedPtrOfScriptingObject(target))
        AddDontDestroyOnLoad(GetLevelLoadingState(), *object);
}

int32_t Object_Get_Custom_PropHideFlags(ScriptingObjectPtr self)
{
    // The flags cross the boundary as a plain 32-bit integer, and the setter below passes the
    // integer back without masking or checking any bits.
    return static_cast<int32_t>(ResolveSelf<Object>(self)->GetHideFlags());
}

void Object_Set_Custom_PropHideFlags(ScriptingObjectPtr self, int32_t value)
{
    ResolveSelf<Object>(self)->SetHideFlags(value);
}

ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self)
{
    // Uses the cached pointer and not ResolveSelf, so calling ToString on a destroyed object does
    // not raise here. ObjectToString receives the null pointer and chooses the text for that case.
    return NewScriptingString(ObjectToString(GetCachedPtrOfScriptingObject(self)).c_str());
}

// ---- VeltoEngine.Component ----
ScriptingObjectPtr Component_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    // Two separate failures are told apart: ResolveSelf raises when the component itself is null
    // or destroyed, and the check below handles a live component that has no game object.
    GameObject* go = ResolveSelf<Component>(self)->GetGameObjectPtr();
    // The raise has to leave the function, because the line after it dereferences go.
    if (go == nullptr)
        RaiseVeltoException("The component is not attached to any game object!");
    return TransformWrapperOf(*go);
}

ScriptingObjectPtr Component_Get_Custom_PropGameObject(ScriptingObjectPtr self)
{
    // A detached component is not an error here, unlike in the transform getter: the null game
    // object pointer goes straight to GetOrCreateScriptingObject.
    return GetOrCreateScriptingObject(ResolveSelf<Component>(self)->GetGameObjectPtr());
}

void Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                           void* oneFurtherThanResultValue)
{
    // Looks the pointer up by hand because ResolveSelf would raise before the caller's result slot
    // had been written.
    Component* component = static_cast<Component*>(GetCachedPtrOfScriptingObject(self));
    if (component == nullptr)
    {
        // The slot is cleared before the raise, since the raise does not come back. In the other
        // order the caller's variable would keep whatever it held before the call.
        StoreFastPathResult(oneFurtherThanResultValue, nullptr);
        RaiseNullExceptionObject(self);
    }
    GameObject* go = component->GetGameObjectPtr();
    // A live component without a game object gives a null result and no exception, so the slot is
    // written on both paths through this function.
    StoreFastPathResult(oneFurtherThanResultValue, go ? GetScriptingComponentFastPath(*go, type) : nullptr);
}

void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                                   ScriptingObjectPtr resultList)
{
    // Query fields that are not set here, such as single, recursive and searchParents, keep the
    // defaults of ComponentQuery.
    ComponentQuery query;
    query.gameObject = ResolveSelf<Component>(self)->GetGameObjectPtr();
    query.systemType = searchType;
    query.resultList = resultList;
    query.includeInactive = true;
    // The return value is dropped because the matches are delivered through resultList, which the
    // managed caller supplied.
    FindScriptingComponents(query);
}

void Component_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr parameter,
                                       int32_t options)
{
    (void)options;
    GameObject* go = ResolveSelf<Component>(self)->GetGameObjectPtr();
    // Without a game object there is nobody to receive the message, so the call ends quietly. The
    // options value is ignored in either case.
    if (go != nullptr)
        BroadcastMessageToScripts(*go, methodName.ToUTF8(), parameter);
}

// ---- VeltoEngine.Behaviour ----
ScriptingBool Behaviour_Get_Custom_PropEnabled(ScriptingObjectPtr self)
{
    // Managed booleans cross as ScriptingBool, so getters return exactly 1 or 0, while setters
    // such as the one below treat any nonzero value as true.
    return ResolveSelf<Behaviour>(self)->GetEnabled() ? 1 : 0;
}

void Behaviour_Set_Custom_PropEnabled(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<Behaviour>(self)->SetEnabled(value != 0);
}

ScriptingBool Behaviour_Get_Custom_PropIsActiveAndEnabled(ScriptingObjectPtr self)
{
    // Asks whether the behaviour is currently registered with the managers, not whether its own
    // flag is set. The answer can therefore differ from get_enabled, which reads the flag alone.
    return ResolveSelf<Behaviour>(self)->IsAddedToManagers() ? 1 : 0;
}

// ---- VeltoEngine.GameObject ----
ScriptingObjectPtr GameObject_CUSTOM_CreatePrimitive(int32_t type)
{
    // The type number is passed on unchecked, so CreatePrimitive decides what happens for a value
    // it does not know.
    return GetOrCreateScriptingObject(CreatePrimitive(type));
}

// The managed wrapper already exists when this runs, so the new native object is attached to it.
// Calling GetOrCreateScriptingObject instead would produce a second wrapper and leave mono
// unconnected.
void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr mono, ICallString name)
{
    // The converted name is kept in a local so that the c_str() pointer on the next line stays
    // valid during the call.
    const EngineString text = name.IsNull() ? EngineString() : name.ToUTF8();
    // A null name is passed as nullptr and an empty one as an empty string, so creation can tell
    // the two apart. For example, a null string gives nullptr, while "Cube" gives a pointer to
    // "Cube".
    GameObject& go = CreateGameObjectFromScript(name.IsNull() ? nullptr : text.c_str());
    ConnectScriptingWrapper(mono, go);
}

ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self,
                                                                   ScriptingObjectPtr componentType)
{
    // The wrapper comes back ready-made from AddComponentWithType, so no
    // GetOrCreateScriptingObject call is needed here. The dereference is covered by ResolveSelf
    // raising first.
    return AddComponentWithType(*ResolveSelf<GameObject>(self), componentType);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Asks for one match (single), and with includeInactive set an inactive object does not hide
    // its components. No resultList is given, so the answer comes back as the return value.
    ComponentQuery query;
    query.gameObject = ResolveSelf<GameObject>(self);
    query.systemType = type;
    query.single = true;
    query.includeInactive = true;
    query.typedResult = true;
    return FindScriptingComponents(query);
}

void GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            void* oneFurtherThanResultValue)
{
    // Follows the same clear-then-raise order as the Component version, and for the same reason
    // avoids ResolveSelf. Here self already is the game object, so there is no detached case to
    // handle.
    GameObject* go = static_cast<GameObject*>(GetCachedPtrOfScriptingObject(self));
    if (go == nullptr)
    {
        StoreFastPathResult(oneFurtherThanResultValue, nullptr);
        RaiseNullExceptionObject(self);
    }
    StoreFastPathResult(oneFurtherThanResultValue, GetScriptingComponentFastPath(*go, type));
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                           ScriptingBool useSearchTypeAsArrayReturnType,
                                                           ScriptingBool recursive, ScriptingBool includeInactive,
                                                           ScriptingBool reverse, ScriptingObjectPtr resultList)
{
    // One entry point serves the managed search variants: the flags choose children, parents,
    // inactive objects and the result type. single is left at its default because this call is
    // meant to gather several matches.
    ComponentQuery query;
    query.gameObject = ResolveSelf<GameObject>(self);
    query.systemType = type;
    query.resultList = resultList;
    query.recursive = recursive != 0;
    query.includeInactive = includeInactive != 0;
    // The managed side calls this flag reverse, but natively it turns the search towards the
    // parents.
    query.searchParents = reverse != 0;
    query.typedResult = useSearchTypeAsArrayReturnType != 0;
    return FindScriptingComponents(query);
}

ScriptingObjectPtr GameObject_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    // Shares TransformWrapperOf with the Component getter, so a component and its game object hand
    // back the same transform wrapper.
    return TransformWrapperOf(*ResolveSelf<GameObject>(self));
}

int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ResolveSelf<GameObject>(self)->GetLayer());
}

void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t value)
{
    // The layer is passed as given, with no range check here, so any limit has to be enforced by
    // GameObject::SetLayer.
    ResolveSelf<GameObject>(self)->SetLayer(value);
}

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, ScriptingBool value)
{
    // Changes the object's own state; the two getters below report that state and the resulting
    // one separately.
    ResolveSelf<GameObject>(self)->SetActive(value != 0);
}

ScriptingBool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self)
{
    // Reports the object's own switch, which can be on while get_activeInHierarchy, reading
    // IsActive(), says otherwise.
    return ResolveSelf<GameObject>(self)->IsSelfActive() ? 1 : 0;
}

ScriptingBool GameObject_Get_Custom_PropActiveInHierarchy(ScriptingObjectPtr self)
{
    return ResolveSelf<GameObject>(self)->IsActive() ? 1 : 0;
}

ScriptingStringPtr GameObject_Get_Custom_PropTag(ScriptingObjectPtr self)
{
    // Resolved first so that a null or destroyed object raises the null exception and not the
    // undefined tag message below.
    GameObject* go = ResolveSelf<GameObject>(self);
    const TagManager* tags = GetTagManagerPtr();
    // A missing tag manager is folded into the empty string, so that case and a tag without a name
    // end in the same exception below.
    const EngineString tag = tags ? tags->TagToString(go->GetTag()) : EngineString();
    if (tag.empty())
        RaiseVeltoException("GameObject has undefined tag!");
    return NewScriptingString(tag.c_str());
}

ScriptingBool GameObject_CUSTOM_CompareTag(ScriptingObjectPtr self, ICallString tag)
{
    GameObject* go = ResolveSelf<GameObject>(self);
    // Compares tag values and not text: the string is turned into a tag once and matched against
    // the number stored on the object, so no managed string is built as it would be by comparing
    // with get_tag.
    return TagFromManagedString(tag) == go->GetTag() ? 1 : 0;
}

ScriptingObjectPtr GameObject_CUSTOM_FindGameObjectWithTag(ICallString tag)
{
    // The name is first converted to a tag value by the same helper that CompareTag uses, so both
    // calls treat an unknown name alike. The search stops at one object, and its result goes
    // directly to the wrapper function.
    return GetOrCreateScriptingObject(FindFirstGameObjectWithTag(TagFromManagedString(tag)));
}

void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr value,
                                   int32_t options)
{
    (void)options;
    // The options argument is discarded above, so it cannot change how a message without a
    // receiver is treated.
    SendMessageToScripts(*ResolveSelf<GameObject>(self), methodName.ToUTF8(), value);
}

void GameObject_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr parameter,
                                        int32_t options)
{
    (void)options;
    // Ends in the same native call as the Component version, but needs no check for a missing game
    // object because self is one.
    BroadcastMessageToScripts(*ResolveSelf<GameObject>(self), methodName.ToUTF8(), parameter);
}

ScriptingObjectPtr GameObject_CUSTOM_Find(ICallString name)
{
    // Keeps the converted path alive while FindGameObjectByPath works with its character pointer.
    const EngineString path = name.ToUTF8();
    Transform* transform = FindGameObjectByPath(path.c_str());
    // The lookup yields a transform, so the owning game object is fetched from it before wrapping.
    // When nothing matches, scripts get null and no exception.
    return transform ? GetOrCreateScriptingObject(transform->GetGameObjectPtr()) : nullptr;
}
} // namespace

// The binding functions have internal linkage, so the table below is their way out to scripts: a
// new one stays unreachable until it has an entry here. It must run before any script makes one of
// these calls.
void RegisterObjectBindings()
{
    // Static storage keeps the table in place after the function returns, so pointers to its
    // entries stay valid. Each entry pairs the full managed method name with the function that
    // serves it.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Object::Internal_CloneSingle", &Object_CUSTOM_Internal_CloneSingle},
        {"VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
         &Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle},
        {"VeltoEngine.Object::Destroy", &Object_CUSTOM_Destroy},
        {"VeltoEngine.Object::DestroyObject", &Object_CUSTOM_DestroyObject},
        {"VeltoEngine.Object::DestroyImmediate", &Object_CUSTOM_DestroyImmediate},
        {"VeltoEngine.Object::FindObjectsOfType", &Object_CUSTOM_FindObjectsOfType},
        {"VeltoEngine.Object::get_name", &Object_Get_Custom_PropName},
        {"VeltoEngine.Object::set_name", &Object_Set_Custom_PropName},
        {"VeltoEngine.Object::DontDestroyOnLoad", &Object_CUSTOM_DontDestroyOnLoad},
        {"VeltoEngine.Object::get_hideFlags", &Object_Get_Custom_PropHideFlags},
        {"VeltoEngine.Object::set_hideFlags", &Object_Set_Custom_PropHideFlags},
        {"VeltoEngine.Object::ToString", &Object_CUSTOM_ToString},
        {"VeltoEngine.Component::get_transform", &Component_Get_Custom_PropTransform},
        {"VeltoEngine.Component::get_gameObject", &Component_Get_Custom_PropGameObject},
        {"VeltoEngine.Component::GetComponentFastPath", &Component_CUSTOM_GetComponentFastPath},
        {"VeltoEngine.Component::GetComponentsForListInternal", &Component_CUSTOM_GetComponentsForListInternal},
        {"VeltoEngine.Component::BroadcastMessage", &Component_CUSTOM_BroadcastMessage},
        {"VeltoEngine.Behaviour::get_enabled", &Behaviour_Get_Custom_PropEnabled},
        {"VeltoEngine.Behaviour::set_enabled", &Behaviour_Set_Custom_PropEnabled},
        {"VeltoEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_Get_Custom_PropIsActiveAndEnabled},
        {"VeltoEngine.GameObject::CreatePrimitive", &GameObject_CUSTOM_CreatePrimitive},
        {"VeltoEngine.GameObject::Internal_CreateGameObject", &GameObject_CUSTOM_Internal_CreateGameObject},
        {"VeltoEngine.GameObject::Internal_AddComponentWithType", &GameObject_CUSTOM_Internal_AddComponentWithType},
        {"VeltoEngine.GameObject::GetComponent", &GameObject_CUSTOM_GetComponent},
        {"VeltoEngine.GameObject::GetComponentFastPath", &GameObject_CUSTOM_GetComponentFastPath},
        {"VeltoEngine.GameObject::GetComponentsInternal", &GameObject_CUSTOM_GetComponentsInternal},
        {"VeltoEngine.GameObject::get_transform", &GameObject_Get_Custom_PropTransform},
        {"VeltoEngine.GameObject::get_layer", &GameObject_Get_Custom_PropLayer},
        {"VeltoEngine.GameObject::set_layer", &GameObject_Set_Custom_PropLayer},
        {"VeltoEngine.GameObject::SetActive", &GameObject_CUSTOM_SetActive},
        {"VeltoEngine.GameObject::get_activeSelf", &GameObject_Get_Custom_PropActiveSelf},
        {"VeltoEngine.GameObject::get_activeInHierarchy", &GameObject_Get_Custom_PropActiveInHierarchy},
        {"VeltoEngine.GameObject::get_tag", &GameObject_Get_Custom_PropTag},
        {"VeltoEngine.GameObject::CompareTag", &GameObject_CUSTOM_CompareTag},
        {"VeltoEngine.GameObject::FindGameObjectWithTag", &GameObject_CUSTOM_FindGameObjectWithTag},
        {"VeltoEngine.GameObject::SendMessage", &GameObject_CUSTOM_SendMessage},
        {"VeltoEngine.GameObject::BroadcastMessage", &GameObject_CUSTOM_BroadcastMessage},
        {"VeltoEngine.GameObject::Find", &GameObject_CUSTOM_Find},
    };
    // The count is computed from the array, so adding or removing an entry needs no other edit.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
