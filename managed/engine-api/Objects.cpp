// VeltoEngine.Object, Component and GameObject: the internal-call wrappers,
// the equality rules, the managed hierarchy searches and the registration.
#include "managed/engine-api/Objects.h"

#include <string>

namespace VeltoEngine
{
namespace
{
using ambrel::ArrayOf;

// For the methods that override System.Object's virtual ones: GetHashCode, Equals and ToString.
constexpr uint16_t kVirtual = ambrel::kMethodPublic | ambrel::kMethodVirtual;

// Managed bools cross as 32 bits.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}
} // namespace

void RaiseInvalidCast(const ambrel::Class* from, const ambrel::Class* to)
{
    // Both class pointers are dereferenced without a check, so neither may be null. The text names
    // the source type first and the destination second.
    const std::string text = "Specified cast is not valid: cannot cast from source type '" +
                             ambrel::GetTypeFullName(&from->byValue) + "' to destination type '" +
                             ambrel::GetTypeFullName(&to->byValue) + "'.";
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidCastException", text.c_str()));
}

void RaiseArgument(const char* message)
{
    // Shared by the checks that have a plain C string; the String* form of CheckNullArgument
    // builds its exception itself.
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException", message));
}

// ---- VeltoEngine.Object ----------------------------------------------------
bool EngineObject::CompareBaseObjects(EngineObject* lhs, EngineObject* rhs)
{
    // These are plain reference tests. Using the engine's own == on the arguments here would lead
    // back into this comparison.
    const bool lhsNull = lhs == nullptr;
    const bool rhsNull = rhs == nullptr;
    if (lhsNull && rhsNull)
        return true;
    // With two references only the IDs count, not whether the native objects still exist: two
    // wrappers with ID 42 are equal, while 42 and 43 differ even if both have lost their native
    // objects.
    if (!lhsNull && !rhsNull)
        return lhs->m_InstanceID == rhs->m_InstanceID;
    // One side is null here. The other equals it if its native pointer is gone, which is how a
    // destroyed object comes to equal null while its wrapper is still referenced. Equality is
    // therefore not transitive: two destroyed objects can both equal null and still differ from
    // each other.
    return lhsNull ? rhs->m_CachedPtr == nullptr : lhs->m_CachedPtr == nullptr;
}

bool EngineObject::Equals(Object* other)
{
    // Shares the comparison above, so Equals also goes by instance ID and not by wrapper address.
    return CompareBaseObjects(this, As<EngineObject>(other));
}

String* EngineObject::ToString()
{
    return AMBREL_ICALL("VeltoEngine.Object::ToString()", String* (*)(EngineObject*))(this);
}

String* EngineObject::get_name()
{
    // The name is fetched from the engine on each call; the wrapper keeps no copy that could go
    // stale after set_name.
    return AMBREL_ICALL("VeltoEngine.Object::get_name()", String* (*)(EngineObject*))(this);
}

void EngineObject::set_name(String* value)
{
    AMBREL_ICALL("VeltoEngine.Object::set_name(System.String)", void (*)(EngineObject*, String*))(this, value);
}

HideFlags EngineObject::get_hideFlags()
{
    // Enums cross as 32-bit integers in both directions, so the getter casts the result and the
    // setter casts its argument.
    return static_cast<HideFlags>(
        AMBREL_ICALL("VeltoEngine.Object::get_hideFlags()", int32_t (*)(EngineObject*))(this));
}

void EngineObject::set_hideFlags(HideFlags value)
{
    AMBREL_ICALL("VeltoEngine.Object::set_hideFlags(VeltoEngine.HideFlags)", void (*)(EngineObject*, int32_t))(
        this, static_cast<int32_t>(value));
}

void EngineObject::Destroy(EngineObject* obj, float t)
{
    // obj is handed over as it is, null included; this wrapper makes no check of its own.
    AMBREL_ICALL("VeltoEngine.Object::Destroy(VeltoEngine.Object,System.Single)",
                 void (*)(EngineObject*, float))(obj, t);
}

void EngineObject::DestroyImmediate(EngineObject* obj, bool allowDestroyingAssets)
{
    // Unlike Destroy, this takes no time argument but a flag, widened to 32 bits to fit the
    // declared signature.
    AMBREL_ICALL("VeltoEngine.Object::DestroyImmediate(VeltoEngine.Object,System.Boolean)",
                 void (*)(EngineObject*, int32_t))(obj, ToICallBool(allowDestroyingAssets));
}

void EngineObject::DestroyObject(EngineObject* obj, float t)
{
    // Has an engine entry point of its own and does not go through Destroy, so a change to one
    // does not affect the other.
    AMBREL_ICALL("VeltoEngine.Object::DestroyObject(VeltoEngine.Object,System.Single)",
                 void (*)(EngineObject*, float))(obj, t);
}

void EngineObject::DontDestroyOnLoad(EngineObject* target)
{
    AMBREL_ICALL("VeltoEngine.Object::DontDestroyOnLoad(VeltoEngine.Object)", void (*)(EngineObject*))(target);
}

ArrayOf<EngineObject*>* EngineObject::FindObjectsOfType(SystemType* type)
{
    // The result is typed as an array of the base class whatever type was asked for; a caller who
    // needs the derived type has to cast the elements.
    return AMBREL_ICALL("VeltoEngine.Object::FindObjectsOfType(System.Type)",
                        ArrayOf<EngineObject*>* (*)(SystemType*))(type);
}

EngineObject* EngineObject::FindObjectOfType(SystemType* type)
{
    // Runs the full search and keeps element 0, so it costs as much as FindObjectsOfType. An empty
    // result gives null, and which object comes first depends on the order of that array.
    Ref<ArrayOf<EngineObject*>> objects = FindObjectsOfType(type);
    return objects->length > 0 ? (*objects)[0] : nullptr;
}

EngineObject* EngineObject::Internal_CloneSingle(EngineObject* data)
{
    // Copies without a placement; the variant below takes a position and a rotation.
    return AMBREL_ICALL("VeltoEngine.Object::Internal_CloneSingle(VeltoEngine.Object)",
                        EngineObject* (*)(EngineObject*))(data);
}

EngineObject* EngineObject::Internal_InstantiateSingle(EngineObject* data, Vector3 pos, Quaternion rot)
{
    // The signature wants references to the two structs, so the addresses of the by-value
    // parameters are passed. They are local copies: whatever the engine did to them would not
    // reach the caller.
    return AMBREL_ICALL("VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(VeltoEngine.Object,"
                        "VeltoEngine.Vector3&,VeltoEngine.Quaternion&)",
                        EngineObject* (*)(EngineObject*, Vector3*, Quaternion*))(data, &pos, &rot);
}

void EngineObject::CheckNullArgument(Object* arg, String* message)
{
    // Tests the reference alone, so a wrapper whose native object is gone passes. The converted
    // message is a temporary that lives until the end of this full expression, long enough for
    // NewException to read it; do not keep the pointer in a variable.
    if (arg == nullptr)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException",
                                           ambrel::StringToUTF8(message).c_str()));
}

void EngineObject::CheckNullArgument(Object* arg, const char* message)
{
    // Same test for messages known at compile time; it needs no managed string to be built for a
    // check that normally passes.
    if (arg == nullptr)
        RaiseArgument(message);
}

EngineObject* EngineObject::Instantiate(EngineObject* original, Vector3 position, Quaternion rotation)
{
    // Has to come before the clone. There is no branch after it, so the method relies on the
    // raised exception to leave here when original is null.
    CheckNullArgument(original, kInstantiateNullMessage);
    return Internal_InstantiateSingle(original, position, rotation);
}

// ---- fast paths shared by the typed accessors --------------------------------
void GameObjectGetComponentFastPath(GameObject* self, SystemType* type, void* oneFurtherThanResultValue)
{
    // Nothing is returned, so the result can reach the caller only through the pointer. The
    // address is passed on unadjusted, and the memory behind it must stay valid for the whole
    // call.
    AMBREL_ICALL("VeltoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
                 void (*)(GameObject*, SystemType*, void*))(self, type, oneFurtherThanResultValue);
}

void ComponentGetComponentFastPath(Component* self, SystemType* type, void* oneFurtherThanResultValue)
{
    // The same contract as the GameObject form, but starting from a component, which saves
    // fetching its game object first.
    AMBREL_ICALL("VeltoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
                 void (*)(Component*, SystemType*, void*))(self, type, oneFurtherThanResultValue);
}

void ComponentGetComponentsForListInternal(Component* self, SystemType* searchType, Object* resultList)
{
    // Fills the caller's list instead of returning an array. The list travels as a plain Object,
    // so the compiler cannot check its element type.
    AMBREL_ICALL("VeltoEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
                 void (*)(Component*, SystemType*, Object*))(self, searchType, resultList);
}

Object* GameObjectGetComponentsInternal(GameObject* self, SystemType* type, bool useSearchTypeAsArrayReturnType,
                                        bool recursive, bool includeInactive, bool reverse, Object* resultList)
{
    // Four flags in a row share one type after widening, so swapping two of them would still
    // compile. Keep the order: array return type, recursive, include inactive, reverse.
    return AMBREL_ICALL("VeltoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
                        "System.Boolean,System.Boolean,System.Object)",
                        Object* (*)(GameObject*, SystemType*, int32_t, int32_t, int32_t, int32_t, Object*))(
        self, type, ToICallBool(useSearchTypeAsArrayReturnType), ToICallBool(recursive), ToICallBool(includeInactive),
        ToICallBool(reverse), resultList);
}

// ---- VeltoEngine.Component -----------------------------------------------------
Transform* Component::get_transform()
{
    return AMBREL_ICALL("VeltoEngine.Component::get_transform()", Transform* (*)(Component*))(this);
}

GameObject* Component::get_gameObject()
{
    return AMBREL_ICALL("VeltoEngine.Component::get_gameObject()", GameObject* (*)(Component*))(this);
}

Component* Component::GetComponent(SystemType* type)
{
    // A component has no lookup of its own here: it asks its game object, so the result is the
    // same from any component on that object.
    Ref<GameObject> go = get_gameObject();
    return go->GetComponent(type);
}

Component* Component::GetComponentInChildren(SystemType* t)
{
    // The search starts at the component's own game object, before any child.
    Ref<GameObject> go = get_gameObject();
    return go->GetComponentInChildren(t);
}

Component* Component::GetComponentInParent(SystemType* t)
{
    // Likewise starts at the component's own game object and only then climbs.
    Ref<GameObject> go = get_gameObject();
    return go->GetComponentInParent(t);
}

String* Component::get_tag()
{
    // The tag belongs to the game object, so components on one object report the same tag.
    Ref<GameObject> go = get_gameObject();
    return go->get_tag();
}

void Component::BroadcastMessage(String* methodName, Object* parameter, SendMessageOptions options)
{
    // Unlike the lookups above, this has its own engine call and does not go through the game
    // object.
    AMBREL_ICALL("VeltoEngine.Component::BroadcastMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)",
                 void (*)(Component*, String*, Object*, int32_t))(this, methodName, parameter,
                                                                  static_cast<int32_t>(options));
}

// ---- VeltoEngine.GameObject -----------------------------------------------------
void GameObject::Ctor()
{
    // The null name marks the unnamed form; both constructors share one creation call.
    Internal_CreateGameObject(this, nullptr);
}

void GameObject::CtorWithName(String* name)
{
    Internal_CreateGameObject(this, name);
}

void GameObject::CtorWithComponents(String* name, Ref<ArrayOf<SystemType*>> components)
{
    // Creation comes first because AddComponent acts on this object, which has no native
    // counterpart until then.
    Internal_CreateGameObject(this, name);
    // Components are added in array order, so one that depends on another must be listed after it.
    // An empty array gives the same object as CtorWithName.
    for (SystemType* type : *components)
        AddComponent(type);
}

void GameObject::Internal_CreateGameObject(GameObject* mono, String* name)
{
    // Static, with the new wrapper as its first argument: the engine attaches the native object to
    // an existing wrapper instead of returning one.
    AMBREL_ICALL("VeltoEngine.GameObject::Internal_CreateGameObject(VeltoEngine.GameObject,System.String)",
                 void (*)(GameObject*, String*))(mono, name);
}

GameObject* GameObject::CreatePrimitive(PrimitiveType type)
{
    return AMBREL_ICALL("VeltoEngine.GameObject::CreatePrimitive(VeltoEngine.PrimitiveType)",
                        GameObject* (*)(int32_t))(static_cast<int32_t>(type));
}

Component* GameObject::Internal_AddComponentWithType(SystemType* componentType)
{
    // Returns the component typed as the base class; a caller who wants the concrete type has to
    // cast it.
    return AMBREL_ICALL("VeltoEngine.GameObject::Internal_AddComponentWithType(System.Type)",
                        Component* (*)(GameObject*, SystemType*))(this, componentType);
}

Component* GameObject::GetComponent(SystemType* type)
{
    // Looks at this object alone. The two searches below call it once per object they visit and
    // add the walk through the hierarchy themselves.
    return AMBREL_ICALL("VeltoEngine.GameObject::GetComponent(System.Type)",
                        Component* (*)(GameObject*, SystemType*))(this, type);
}

// Depth first, the object before its children; an inactive object's subtree
// is walked but yields nothing of its own.
Component* GameObject::GetComponentInChildren(SystemType* type)
{
    // Only the object's own components depend on this test; the walk over the children below runs
    // either way.
    if (get_activeInHierarchy())
    {
        Ref<Component> component = GetComponent(type);
        if (component)
            return component;
    }
    Ref<Transform> transform = get_transform();
    // Without a transform there are no children to visit, so the search ends with nothing.
    if (!transform)
        return nullptr;
    auto* enumerator = static_cast<TransformChildEnumerator*>(transform->GetEnumerator());
    while (enumerator->MoveNext())
    {
        // The enumerator yields plain objects, hence the cast before the child's game object can
        // be reached.
        Transform* child = CastTo<Transform>(enumerator->get_Current());
        // Recursion finishes one child's whole subtree before the next child. With children A and
        // B, a match on a grandchild under A wins over a match on B itself. Call depth grows with
        // the depth of the hierarchy.
        Ref<Component> found = child->get_gameObject()->GetComponentInChildren(type);
        // The first match stops the walk, so the remaining siblings are not visited.
        if (found)
            return found;
    }
    return nullptr;
}

Component* GameObject::GetComponentInParent(SystemType* type)
{
    // The object itself is tried before its ancestors, under the same condition as in the child
    // search.
    if (get_activeInHierarchy())
    {
        Ref<Component> component = GetComponent(type);
        if (component)
            return component;
    }
    // Climbs through get_parentInternal; a root object has no parent and yields null here.
    Ref<Transform> parent = get_transform()->get_parentInternal();
    if (!parent)
        return nullptr;
    // A loop is enough, as each object has at most one parent. With only the grandparent holding
    // the type, the search tries the object, then the parent, then returns the grandparent's
    // component: the nearest match wins.
    while (parent)
    {
        GameObject* go = parent->get_gameObject();
        // An inactive ancestor is passed over but does not end the climb; the step to the next
        // parent below is outside this block.
        if (go->get_activeInHierarchy())
        {
            Ref<Component> component = go->GetComponent(type);
            if (component)
                return component;
        }
        parent = parent->get_parentInternal();
    }
    return nullptr;
}

Transform* GameObject::get_transform()
{
    // Asked of the engine on every call and not cached, so code that uses the transform repeatedly
    // should keep it in a local.
    return AMBREL_ICALL("VeltoEngine.GameObject::get_transform()", Transform* (*)(GameObject*))(this);
}

int32_t GameObject::get_layer()
{
    return AMBREL_ICALL("VeltoEngine.GameObject::get_layer()", int32_t (*)(GameObject*))(this);
}

void GameObject::set_layer(int32_t value)
{
    // The number is passed on without a range check here.
    AMBREL_ICALL("VeltoEngine.GameObject::set_layer(System.Int32)", void (*)(GameObject*, int32_t))(this, value);
}

void GameObject::SetActive(bool value)
{
    // Sets the object's own state. Read it back with get_activeSelf; get_activeInHierarchy is a
    // separate query, and the one the component searches above rely on.
    AMBREL_ICALL("VeltoEngine.GameObject::SetActive(System.Boolean)", void (*)(GameObject*, int32_t))(
        this, ToICallBool(value));
}

bool GameObject::get_activeSelf()
{
    // The native result is declared as a 32-bit integer and compared with 0, in keeping with how
    // flags are passed in.
    return AMBREL_ICALL("VeltoEngine.GameObject::get_activeSelf()", int32_t (*)(GameObject*))(this) != 0;
}

bool GameObject::get_activeInHierarchy()
{
    return AMBREL_ICALL("VeltoEngine.GameObject::get_activeInHierarchy()", int32_t (*)(GameObject*))(this) != 0;
}

String* GameObject::get_tag()
{
    return AMBREL_ICALL("VeltoEngine.GameObject::get_tag()", String* (*)(GameObject*))(this);
}

bool GameObject::CompareTag(String* tag)
{
    // Leaves the comparison to the engine, so no managed string for the object's tag has to be
    // made, as get_tag would require.
    return AMBREL_ICALL("VeltoEngine.GameObject::CompareTag(System.String)", int32_t (*)(GameObject*, String*))(
               this, tag) != 0;
}

GameObject* GameObject::FindGameObjectWithTag(String* tag)
{
    // Static: the search does not start from a particular object. It returns a single object, so a
    // caller cannot tell from the result whether others carry the tag.
    return AMBREL_ICALL("VeltoEngine.GameObject::FindGameObjectWithTag(System.String)", GameObject* (*)(String*))(
        tag);
}

GameObject* GameObject::Find(String* name)
{
    return AMBREL_ICALL("VeltoEngine.GameObject::Find(System.String)", GameObject* (*)(String*))(name);
}

void GameObject::SendMessage(String* methodName, Object* value, SendMessageOptions options)
{
    // The method is found by name at run time, so a misspelt name is not caught by the compiler.
    // The options travel as an integer.
    AMBREL_ICALL("VeltoEngine.GameObject::SendMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)",
                 void (*)(GameObject*, String*, Object*, int32_t))(this, methodName, value,
                                                                   static_cast<int32_t>(options));
}

void GameObject::BroadcastMessage(String* methodName, Object* parameter, SendMessageOptions options)
{
    // Takes the same arguments as SendMessage but uses a different engine entry point, so the two
    // signature strings must not be mixed up.
    AMBREL_ICALL(
        "VeltoEngine.GameObject::BroadcastMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)",
        void (*)(GameObject*, String*, Object*, int32_t))(this, methodName, parameter, static_cast<int32_t>(options));
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineObjects)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::Object;
    using VeltoEngine::String;

    // The int32_t underlying type matches the 32-bit integers as which these enums cross in the
    // calls above.
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "HideFlags");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "SendMessageOptions");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "PrimitiveType");

    // Overloaded C++ methods need the static_cast to pick one address, and several then share a
    // managed name, told apart by their parameters. Of the two CheckNullArgument forms only the
    // String* one is registered, since managed code has no C string to pass. The generic
    // definitions at the end give a signature with a type parameter and no C++ function.
    DefineClass<EngineObject>(kEngineAssembly, "VeltoEngine", "Object")
        .Field("m_InstanceID", &EngineObject::m_InstanceID, kFieldPrivate)
        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate)
        .Method<&EngineObject::Ctor>(".ctor")
        .Method<&EngineObject::GetInstanceID>("GetInstanceID")
        .Method<&EngineObject::GetHashCode>("GetHashCode", kVirtual)
        .Method<&EngineObject::GetCachedPtr>("GetCachedPtr", kMethodPrivate)
        .Method<&EngineObject::HasLiveNativeObject>("HasLiveNativeObject", kMethodPrivate)
        .Method<&EngineObject::CompareBaseObjects>("CompareBaseObjects", kMethodPrivate)
        .Method<&EngineObject::op_Equality>("op_Equality")
        .Method<&EngineObject::op_Inequality>("op_Inequality")
        .Method<&EngineObject::Equals>("Equals", kVirtual)
        .Method<&EngineObject::op_Implicit>("op_Implicit")
        .Method<&EngineObject::ToString>("ToString", kVirtual)
        .Method<&EngineObject::get_name>("get_name")
        .Method<&EngineObject::set_name>("set_name")
        .Method<&EngineObject::get_hideFlags>("get_hideFlags")
        .Method<&EngineObject::set_hideFlags>("set_hideFlags")
        .Method<static_cast<void (*)(EngineObject*, float)>(&EngineObject::Destroy)>("Destroy")
        .Method<static_cast<void (*)(EngineObject*)>(&EngineObject::Destroy)>("Destroy")
        .Method<static_cast<void (*)(EngineObject*, bool)>(&EngineObject::DestroyImmediate)>("DestroyImmediate")
        .Method<static_cast<void (*)(EngineObject*)>(&EngineObject::DestroyImmediate)>("DestroyImmediate")
        .Method<static_cast<void (*)(EngineObject*, float)>(&EngineObject::DestroyObject)>("DestroyObject")
        .Method<static_cast<void (*)(EngineObject*)>(&EngineObject::DestroyObject)>("DestroyObject")
        .Method<&EngineObject::DontDestroyOnLoad>("DontDestroyOnLoad")
        .Method<static_cast<ArrayOf<EngineObject*>* (*)(SystemType*)>(&EngineObject::FindObjectsOfType)>(
            "FindObjectsOfType")
        .Method<static_cast<EngineObject* (*)(SystemType*)>(&EngineObject::FindObjectOfType)>("FindObjectOfType")
        .Method<&EngineObject::Internal_CloneSingle>("Internal_CloneSingle", kMethodPrivate)
        .Method<&EngineObject::Internal_InstantiateSingle>("Internal_InstantiateSingle", kMethodPrivate)
        .Method<static_cast<void (*)(Object*, String*)>(&EngineObject::CheckNullArgument)>("CheckNullArgument",
                                                                                           kMethodPrivate)
        .Method<static_cast<EngineObject* (*)(EngineObject*, Vector3, Quaternion)>(&EngineObject::Instantiate)>(
            "Instantiate")
        .GenericMethodDefinition("Instantiate", TypeRef{"", "!0"}, {TypeRef{"", "!0"}})
        .GenericMethodDefinition("FindObjectsOfType", TypeRef{"", "!0", 1}, {})
        .GenericMethodDefinition("FindObjectOfType", TypeRef{"", "!0"}, {})
        .GenericMethodDefinition("ConvertObjects", TypeRef{"", "!0", 1}, {TypeRef{"VeltoEngine", "Object", 1}});

    // The parent is given by name and must agree with the C++ base class. The lookups are listed
    // twice, once taking a type and once as a generic definition; the generic entries carry no
    // function pointer.
    DefineClass<Component>(kEngineAssembly, "VeltoEngine", "Component")
        .Parent("VeltoEngine", "Object")
        .Method<&Component::get_transform>("get_transform")
        .Method<&Component::get_gameObject>("get_gameObject")
        .Method<static_cast<Component* (Component::*)(SystemType*)>(&Component::GetComponent)>("GetComponent")
        .Method<static_cast<Component* (Component::*)(SystemType*)>(&Component::GetComponentInChildren)>(
            "GetComponentInChildren")
        .Method<static_cast<Component* (Component::*)(SystemType*)>(&Component::GetComponentInParent)>(
            "GetComponentInParent")
        .Method<&Component::get_tag>("get_tag")
        .Method<static_cast<void (Component::*)(String*, Object*, SendMessageOptions)>(&Component::BroadcastMessage)>(
            "BroadcastMessage")
        .Method<static_cast<void (Component::*)(String*, SendMessageOptions)>(&Component::BroadcastMessage)>(
            "BroadcastMessage")
        .GenericMethodDefinition("GetComponent", TypeRef{"", "!0"}, {})
        .GenericMethodDefinition("GetComponentInChildren", TypeRef{"", "!0"}, {})
        .GenericMethodDefinition("GetComponentInParent", TypeRef{"", "!0"}, {});

    // Sealed, so no managed type derives from it; behaviour is added through components instead.
    // The three constructors have separate C++ names but share ".ctor" and differ by parameters.
    // The creation and GetComponentsInternal entries are private, which leaves scripts the public
    // methods built on them.
    DefineClass<GameObject>(kEngineAssembly, "VeltoEngine", "GameObject")
        .Parent("VeltoEngine", "Object")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&GameObject::Ctor>(".ctor")
        .Method<&GameObject::CtorWithName>(".ctor")
        .Method<&GameObject::CtorWithComponents>(".ctor")
        .Method<&GameObject::Internal_CreateGameObject>("Internal_CreateGameObject", kMethodPrivate)
        .Method<&GameObject::CreatePrimitive>("CreatePrimitive")
        .Method<&GameObject::Internal_AddComponentWithType>("Internal_AddComponentWithType", kMethodPrivate)
        .Method<static_cast<Component* (GameObject::*)(SystemType*)>(&GameObject::AddComponent)>("AddComponent")
        .Method<static_cast<Component* (GameObject::*)(SystemType*)>(&GameObject::GetComponent)>("GetComponent")
        .Method<static_cast<Component* (GameObject::*)(SystemType*)>(&GameObject::GetComponentInChildren)>(
            "GetComponentInChildren")
        .Method<static_cast<Component* (GameObject::*)(SystemType*)>(&GameObject::GetComponentInParent)>(
            "GetComponentInParent")
        .Method<&GameObject::GetComponentsInternal>("GetComponentsInternal", kMethodPrivate)
        .Method<&GameObject::get_transform>("get_transform")
        .Method<&GameObject::get_gameObject>("get_gameObject")
        .Method<&GameObject::get_layer>("get_layer")
        .Method<&GameObject::set_layer>("set_layer")
        .Method<&GameObject::SetActive>("SetActive")
        .Method<&GameObject::get_activeSelf>("get_activeSelf")
        .Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy")
        .Method<&GameObject::get_tag>("get_tag")
        .Method<&GameObject::CompareTag>("CompareTag")
        .Method<&GameObject::FindGameObjectWithTag>("FindGameObjectWithTag")
        .Method<&GameObject::Find>("Find")
        .Method<static_cast<void (GameObject::*)(String*, Object*, SendMessageOptions)>(&GameObject::SendMessage)>(
            "SendMessage")
        .Method<static_cast<void (GameObject::*)(String*)>(&GameObject::SendMessage)>("SendMessage")
        .Method<static_cast<void (GameObject::*)(String*, Object*, SendMessageOptions)>(
            &GameObject::BroadcastMessage)>("BroadcastMessage")
        .Method<static_cast<void (GameObject::*)(String*)>(&GameObject::BroadcastMessage)>("BroadcastMessage")
        .GenericMethodDefinition("GetComponent", TypeRef{"", "!0"}, {})
        .GenericMethodDefinition("GetComponentInChildren", TypeRef{"", "!0"}, {})
        .GenericMethodDefinition("AddComponent", TypeRef{"", "!0"}, {});
}
