// VeltoEngine.Object, Component, Behaviour and GameObject: the native side of
// their internal calls.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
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
    // Relies on the transform being the first entry of the component container, and on the
    // container not being empty. Code that reorders components must keep that place.
    Component* transform = go.GetComponentContainer()[0].component;
    // The usual case ends here, without the class lookup that making a wrapper needs.
    if (ScriptingObjectPtr wrapper = transform->GetScriptingObject())
        return wrapper;
    return GetOrCreateScriptingObject(transform);
}

// The caller passes the address just past its result slot, so the value goes one pointer lower.
// With 8-byte pointers, an argument of 0x1008 writes to 0x1000.
inline void StoreFastPathResult(void* oneFurtherThanResultValue, ScriptingObjectPtr value)
{
    *(static_cast<ScriptingObjectPtr*>(oneFurtherThanResultValue) - 1) = value;
}

// ---- VeltoEngine.Object ----
ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr data)
{
    // The source is dereferenced on the next line, so it goes through ResolveSelf and not through
    // the plain cached pointer, which can be null.
    Object* source = ResolveSelf<Object>(data);
    return GetOrCreateScriptingObject(InstantiateObject(*source));
}
// Each function in this file is bound by such a macro right after its body, so there is no table
// to extend. The string has to name the managed type and method exactly.
VELTO_INTERNAL_CALL("VeltoEngine.Object::Internal_CloneSingle", Object_CUSTOM_Internal_CloneSingle)

ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data,
                                                                          const Vector3f* position,
                                                                          const Quaternionf* rotation)
{
    Object* source = ResolveSelf<Object>(data);
    // Position and rotation arrive as pointers to the caller's structs and are read during this
    // call.
    return GetOrCreateScriptingObject(InstantiateObjectAt(*source, *position, *rotation));
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                    Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle)

void Object_CUSTOM_Destroy(ScriptingObjectPtr obj, float t)
{
    // A null reference becomes ID 0. The ID is handed on instead of a native pointer, so nothing
    // passed from here can dangle while the delay runs.
    DestroyScriptingObject(obj ? GetInstanceIDOfScriptingObject(obj) : 0, t);
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::Destroy", Object_CUSTOM_Destroy)

void Object_CUSTOM_DestroyObject(ScriptingObjectPtr obj, float t)
{
    // The same operation as Destroy under a second managed name; a change to one belongs in the
    // other too.
    DestroyScriptingObject(obj ? GetInstanceIDOfScriptingObject(obj) : 0, t);
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::DestroyObject", Object_CUSTOM_DestroyObject)

// Assets and scene objects alike: the flag has no effect.
void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr obj, ScriptingBool allowDestroyingAssets)
{
    (void)allowDestroyingAssets;
    // The cached pointer is passed on unchecked, so for a wrapper without a native object the
    // callee receives null; nothing is raised here.
    DestroyScriptingObjectImmediate(GetCachedPtrOfScriptingObject(obj));
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::DestroyImmediate", Object_CUSTOM_DestroyImmediate)

ScriptingArrayPtr Object_CUSTOM_FindObjectsOfType(ScriptingObjectPtr type)
{
    // Mode 1 leaves hidden objects out; mode 2 would include them.
    return FindScriptingObjectsOfType(type, 1);
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::FindObjectsOfType", Object_CUSTOM_FindObjectsOfType)

ScriptingStringPtr Object_Get_Custom_PropName(ScriptingObjectPtr self)
{
    return NewScriptingString(ResolveSelf<Object>(self)->GetName());
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::get_name", Object_Get_Custom_PropName)

void Object_Set_Custom_PropName(ScriptingObjectPtr self, ICallString value)
{
    Object* object = ResolveSelf<Object>(self);
    // The converted string is a temporary that lives until the end of this statement, so its
    // c_str() is valid for the whole SetName call but not after it.
    object->SetName(value.ToUTF8().c_str());
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::set_name", Object_Set_Custom_PropName)

void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A target without a native object is skipped silently, unlike in the bindings that use
    // ResolveSelf.
    if (Object* object = GetCachedPtrOfScriptingObject(target))
        AddDontDestroyOnLoad(GetLevelLoadingState(), *object);
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::DontDestroyOnLoad", Object_CUSTOM_DontDestroyOnLoad)

void Object_Set_Custom_PropHideFlags(ScriptingObjectPtr self, int32_t value)
{
    ResolveSelf<Object>(self)->SetHideFlags(value);
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::set_hideFlags", Object_Set_Custom_PropHideFlags)

ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self)
{
    // Uses the cached pointer and not ResolveSelf, so a wrapper whose native object is gone
    // reaches ObjectToString as null instead of being stopped at the receiver check.
    return NewScriptingString(ObjectToString(GetCachedPtrOfScriptingObject(self)).c_str());
}
VELTO_INTERNAL_CALL("VeltoEngine.Object::ToString", Object_CUSTOM_ToString)

// ---- VeltoEngine.Component ----
ScriptingObjectPtr Component_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    GameObject* go = ResolveSelf<Component>(self)->GetGameObjectPtr();
    // TransformWrapperOf takes a reference, so a component without a game object has to be stopped
    // here.
    if (go == nullptr)
        RaiseVeltoException("The component is not attached to any game object!");
    return TransformWrapperOf(*go);
}
VELTO_INTERNAL_CALL("VeltoEngine.Component::get_transform", Component_Get_Custom_PropTransform)

ScriptingObjectPtr Component_Get_Custom_PropGameObject(ScriptingObjectPtr self)
{
    // A detached component gives null here, whereas get_transform raises an exception for it.
    return GetOrCreateScriptingObject(ResolveSelf<Component>(self)->GetGameObjectPtr());
}
VELTO_INTERNAL_CALL("VeltoEngine.Component::get_gameObject", Component_Get_Custom_PropGameObject)

void Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                           void* oneFurtherThanResultValue)
{
    // The plain cached pointer is used because the result slot must be written before an exception
    // is raised, which ResolveSelf would leave no chance to do. The cast is unchecked and relies
    // on self being a component's wrapper.
    Component* component = static_cast<Component*>(GetCachedPtrOfScriptingObject(self));
    if (component == nullptr)
    {
        // Must come before the raise: the caller's slot then holds null and not whatever was there
        // before.
        StoreFastPathResult(oneFurtherThanResultValue, nullptr);
        RaiseNullExceptionObject(self);
    }
    GameObject* go = component->GetGameObjectPtr();
    // The slot is written on this path as well, with null when the component has no game object.
    StoreFastPathResult(oneFurtherThanResultValue, go ? GetScriptingComponentFastPath(*go, type) : nullptr);
}
VELTO_INTERNAL_CALL("VeltoEngine.Component::GetComponentFastPath", Component_CUSTOM_GetComponentFastPath)

void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                                   ScriptingObjectPtr resultList)
{
    // The flags left at their defaults matter: not single and not recursive, so many matches are
    // collected without descending into children. They go into resultList, and the null that the
    // query then returns is dropped.
    ComponentQuery query;
    query.gameObject = ResolveSelf<Component>(self)->GetGameObjectPtr();
    query.systemType = searchType;
    query.resultList = resultList;
    // Components on inactive objects are wanted too; the default would leave them out.
    query.includeInactive = true;
    FindScriptingComponents(query);
}
VELTO_INTERNAL_CALL("VeltoEngine.Component::GetComponentsForListInternal",
                    Component_CUSTOM_GetComponentsForListInternal)

void Component_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr parameter,
                                       int32_t options)
{
    (void)options;
    GameObject* go = ResolveSelf<Component>(self)->GetGameObjectPtr();
    // A detached component has nobody to address, so the message is dropped without an error. The
    // bool result is ignored as well, so this binding does not report a message that found no
    // receiver.
    if (go != nullptr)
        BroadcastMessageToScripts(*go, methodName.ToUTF8(), parameter);
}
VELTO_INTERNAL_CALL("VeltoEngine.Component::BroadcastMessage", Component_CUSTOM_BroadcastMessage)

// ---- VeltoEngine.Behaviour ----
ScriptingBool Behaviour_Get_Custom_PropEnabled(ScriptingObjectPtr self)
{
    // Reads the behaviour's own switch only; get_isActiveAndEnabled is the one that tells whether
    // it is in use.
    return ResolveSelf<Behaviour>(self)->GetEnabled() ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::get_enabled", Behaviour_Get_Custom_PropEnabled)

void Behaviour_Set_Custom_PropEnabled(ScriptingObjectPtr self, ScriptingBool value)
{
    // Any non-zero value counts as true.
    ResolveSelf<Behaviour>(self)->SetEnabled(value != 0);
}
VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::set_enabled", Behaviour_Set_Custom_PropEnabled)

ScriptingBool Behaviour_Get_Custom_PropIsActiveAndEnabled(ScriptingObjectPtr self)
{
    // Asks whether the behaviour is registered with the managers, not what its enabled flag says.
    // One that is enabled but not registered answers false.
    return ResolveSelf<Behaviour>(self)->IsAddedToManagers() ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.Behaviour::get_isActiveAndEnabled", Behaviour_Get_Custom_PropIsActiveAndEnabled)

// ---- VeltoEngine.GameObject ----
ScriptingObjectPtr GameObject_CUSTOM_CreatePrimitive(int32_t type)
{
    // The type number is passed through unchecked; if no object comes back, the script gets null.
    return GetOrCreateScriptingObject(CreatePrimitive(type));
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::CreatePrimitive", GameObject_CUSTOM_CreatePrimitive)

void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr mono, ICallString name)
{
    // Kept in a local so that the pointer taken from it on the next line stays valid during the
    // call.
    const EngineString text = name.IsNull() ? EngineString() : name.ToUTF8();
    // A null name and an empty one stay distinct: null is passed as nullptr, "" as a pointer to an
    // empty string.
    GameObject& go = CreateGameObjectFromScript(name.IsNull() ? nullptr : text.c_str());
    // The managed object already exists here, so it is linked to the new native one. Calling
    // GetOrCreateScriptingObject instead would make a second wrapper and leave mono unbound.
    ConnectScriptingWrapper(mono, go);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Internal_CreateGameObject", GameObject_CUSTOM_Internal_CreateGameObject)

ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self,
                                                                   ScriptingObjectPtr componentType)
{
    // The helper already returns a managed object, so no wrapper step follows.
    return AddComponentWithType(*ResolveSelf<GameObject>(self), componentType);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Internal_AddComponentWithType",
                    GameObject_CUSTOM_Internal_AddComponentWithType)

ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // With single set, the query returns the first match's wrapper or null, and no array is made.
    // Recursion stays off, so only this object is searched.
    ComponentQuery query;
    query.gameObject = ResolveSelf<GameObject>(self);
    query.systemType = type;
    query.single = true;
    query.includeInactive = true;
    query.typedResult = true;
    return FindScriptingComponents(query);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::GetComponent", GameObject_CUSTOM_GetComponent)

void GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            void* oneFurtherThanResultValue)
{
    // Follows the same order as Component's fast path: cached pointer, null into the slot, then
    // the raise. Both must keep to it, since the caller reads its result from the slot.
    GameObject* go = static_cast<GameObject*>(GetCachedPtrOfScriptingObject(self));
    if (go == nullptr)
    {
        StoreFastPathResult(oneFurtherThanResultValue, nullptr);
        RaiseNullExceptionObject(self);
    }
    StoreFastPathResult(oneFurtherThanResultValue, GetScriptingComponentFastPath(*go, type));
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::GetComponentFastPath", GameObject_CUSTOM_GetComponentFastPath)

ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                           ScriptingBool useSearchTypeAsArrayReturnType,
                                                           ScriptingBool recursive, ScriptingBool includeInactive,
                                                           ScriptingBool reverse, ScriptingObjectPtr resultList)
{
    // The general form of the query, with single left false. Without a result list the script gets
    // a new array; with one, the list is filled and null is returned.
    ComponentQuery query;
    query.gameObject = ResolveSelf<GameObject>(self);
    query.systemType = type;
    query.resultList = resultList;
    query.recursive = recursive != 0;
    query.includeInactive = includeInactive != 0;
    // What the managed side calls reverse is the search through parents.
    query.searchParents = reverse != 0;
    query.typedResult = useSearchTypeAsArrayReturnType != 0;
    return FindScriptingComponents(query);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::GetComponentsInternal", GameObject_CUSTOM_GetComponentsInternal)

ScriptingObjectPtr GameObject_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    // The receiver is itself the game object, so the detached case that Component's get_transform
    // guards against cannot arise.
    return TransformWrapperOf(*ResolveSelf<GameObject>(self));
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_transform", GameObject_Get_Custom_PropTransform)

int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ResolveSelf<GameObject>(self)->GetLayer());
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_layer", GameObject_Get_Custom_PropLayer)

void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t value)
{
    ResolveSelf<GameObject>(self)->SetLayer(value);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::set_layer", GameObject_Set_Custom_PropLayer)

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, ScriptingBool value)
{
    ResolveSelf<GameObject>(self)->SetActive(value != 0);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::SetActive", GameObject_CUSTOM_SetActive)

ScriptingBool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self)
{
    // The object's own flag, whatever its parents are set to.
    return ResolveSelf<GameObject>(self)->IsSelfActive() ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_activeSelf", GameObject_Get_Custom_PropActiveSelf)

ScriptingBool GameObject_Get_Custom_PropActiveInHierarchy(ScriptingObjectPtr self)
{
    // The effective state, as opposed to the flag that get_activeSelf reads; the two can differ,
    // for example for an active child of an inactive parent.
    return ResolveSelf<GameObject>(self)->IsActive() ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_activeInHierarchy", GameObject_Get_Custom_PropActiveInHierarchy)

ScriptingStringPtr GameObject_Get_Custom_PropTag(ScriptingObjectPtr self)
{
    GameObject* go = ResolveSelf<GameObject>(self);
    const TagManager* tags = GetTagManagerPtr();
    // A missing tag manager gives an empty string, so it ends in the same exception as a tag
    // number without a name.
    const EngineString tag = tags ? tags->TagToString(go->GetTag()) : EngineString();
    if (tag.empty())
        RaiseVeltoException("GameObject has undefined tag!");
    return NewScriptingString(tag.c_str());
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::get_tag", GameObject_Get_Custom_PropTag)

ScriptingBool GameObject_CUSTOM_CompareTag(ScriptingObjectPtr self, ICallString tag)
{
    // Resolved before the tag is converted, so a bad receiver is dealt with first.
    GameObject* go = ResolveSelf<GameObject>(self);
    // The text is turned into a tag number once and the numbers are compared; the object's own tag
    // is never turned into a string.
    return TagFromManagedString(tag) == go->GetTag() ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::CompareTag", GameObject_CUSTOM_CompareTag)

ScriptingObjectPtr GameObject_CUSTOM_FindGameObjectWithTag(ICallString tag)
{
    // When no object carries the tag, the null pointer becomes a null result and not an exception.
    return GetOrCreateScriptingObject(FindFirstGameObjectWithTag(TagFromManagedString(tag)));
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::FindGameObjectWithTag", GameObject_CUSTOM_FindGameObjectWithTag)

void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr value,
                                   int32_t options)
{
    (void)options;
    // Picks the EngineString overload, which forwards c_str(). The temporary string lives until
    // the call returns, so the scripts run while the name is still valid.
    SendMessageToScripts(*ResolveSelf<GameObject>(self), methodName.ToUTF8(), value);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::SendMessage", GameObject_CUSTOM_SendMessage)

void GameObject_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr parameter,
                                        int32_t options)
{
    (void)options;
    // Takes the same route as Component's BroadcastMessage, but the receiver is the game object
    // itself, so there is no detached case to test.
    BroadcastMessageToScripts(*ResolveSelf<GameObject>(self), methodName.ToUTF8(), parameter);
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::BroadcastMessage", GameObject_CUSTOM_BroadcastMessage)

ScriptingObjectPtr GameObject_CUSTOM_Find(ICallString name)
{
    const EngineString path = name.ToUTF8();
    // The search yields a transform, so its game object has to be fetched before wrapping. The
    // null test is needed because a failed search has no transform to ask.
    Transform* transform = FindGameObjectByPath(path.c_str());
    return transform ? GetOrCreateScriptingObject(transform->GetGameObjectPtr()) : nullptr;
}
VELTO_INTERNAL_CALL("VeltoEngine.GameObject::Find", GameObject_CUSTOM_Find)
} // namespace
