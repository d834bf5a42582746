#include "Runtime/objects/GameObjectHelpers.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/services/ModuleServices.h"
#include "Runtime/objects/services/MonoBehaviour.h"
#include "Runtime/objects/services/PlayerLoopServices.h"
#include "Runtime/objects/services/RendererServices.h"
#include "Runtime/objects/services/ScriptingObjects.h"
#include "Runtime/physics/CollisionRecord.h"

#include <climits>
#include <cstring>

using Velto::Component;
using Velto::GameObject;

namespace
{
struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
};

const PrimitiveRow kPrimitives[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},      {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},          {"Quad", "MeshCollider", "Quad.fbx"},
};
} // namespace

GameObject* CreatePrimitive(int type)
{
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    return CreatePrimitiveNamed(kPrimitives[type].name, type);
}

GameObject* CreatePrimitiveNamed(const char* name, int type)
{
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];
    GameObject& go = CreateGameObject(name, "MeshFilter", row.collider, "MeshRenderer", nullptr);

    if (MeshFilter* filter = static_cast<MeshFilter*>(go.FindComponentDerivedFrom(kClassMeshFilter)))
    {
        Object* mesh = GetBuiltinResourceManager().GetResource(kClassMesh, row.mesh);
        filter->SetSharedMesh(mesh ? mesh->GetInstanceID() : 0);
    }

    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Component* capsule = go.FindComponentExact(kClassCapsuleCollider);
        IPhysics* physics = GetIPhysics();
        if (capsule != nullptr && physics != nullptr)
            physics->SetCapsuleHeight(*capsule, 2.0f);
    }
    else if (type != kPrimitiveSphere)
    {
        if (Component* collider = go.FindComponentDerivedFrom(kClassCollider))
            InitializeNewObject(*collider);
    }

    if (Renderer* renderer = static_cast<Renderer*>(go.FindComponentDerivedFrom(kClassRenderer)))
    {
        Material* material = Material::GetDefaultMaterial();
        if (renderer->GetMaterialCount() > 0)
            renderer->SetMaterial(material ? material->GetInstanceID() : 0, 0);
    }
    return &go;
}

GameObject& CreateGameObjectFromScript(const char* name)
{
    return CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}

ScriptingObjectPtr AddComponentWithType(GameObject& go, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    const InstanceID goID = go.GetInstanceID();
    EngineString error;
    Component* component = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr behaviourClass = common ? common->monoBehaviour : nullptr;
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        if (FindMonoScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        component = AddComponent(go, kClassMonoBehaviour, klass, &error);
    }
    else
    {
        const char* className = ScriptingClassGetName(klass);
        const ClassID classID = NameToClassID(className);
        if (classID == -1)
        {
            WarningString(FormatString("AddComponent asking for \"%s\" which is not a Velto engine type.", className));
            return nullptr;
        }
        component = AddComponent(go, classID, nullptr, &error);
    }
    if (component != nullptr)
        return GetOrCreateScriptingObject(component);
    VELTO_LOG_ENTRY(error, kLogModeMessage, Object::IDToPointer(goID) == &go ? goID : 0);
    return nullptr;
}

void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData& data)
{
    std::vector<InstanceID> ids;
    FindAllObjectIDsDerivedFrom(kClassGameObject, ids, false);
    for (InstanceID id : ids)
    {
        // Looked up again: an earlier receiver may have destroyed it.
        GameObject* go = DynamicCastToGameObject(Object::IDToPointer(id));
        if (go != nullptr && go->IsActive())
            go->SendMessage(message, data);
    }
}

GameObject* FindFirstGameObjectWithTag(int tag)
{
    Velto::ActiveGameObjectLists* lists = Velto::GetActiveGameObjectLists();
    if (lists == nullptr || tag == 0)
        return nullptr;
    for (Velto::GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == static_cast<uint16_t>(tag))
            return node->owner;
    }
    return nullptr;
}

Behaviour* FindMainCamera()
{
    Velto::ActiveGameObjectLists* lists = Velto::GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    std::vector<GameObject*> candidates;
    for (Velto::GameObjectListNode* node = lists->tagged.next; node != &lists->tagged; node = node->next)
    {
        if (node->owner->GetTag() == 5)
            candidates.push_back(node->owner);
    }
    for (GameObject* go : candidates)
    {
        Behaviour* camera = static_cast<Behaviour*>(go->FindComponentExact(kClassCamera));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

int TagFromManagedString(ICallString name)
{
    if (name.IsNull())
        RaiseNullException("Tag: tag name is null.");
    const EngineString text = name.ToUTF8();
    TagManager* tags = GetTagManagerPtr();
    const int tag = tags ? tags->StringToTag(text) : -1;
    if (tag == -1)
        RaiseVeltoException("Tag: %s is not defined.", text.c_str());
    return tag;
}

EngineString ObjectToString(Object* obj)
{
    if (obj == nullptr)
        return EngineString("null");
    EngineString typeName;
    if (obj->GetClassID() == kClassMonoBehaviour)
        typeName = static_cast<MonoBehaviour*>(obj)->GetScriptFullClassName();
    else
        typeName = FormatString("VeltoEngine.%s", obj->GetClassName());
    return FormatString("%s (%s)", obj->GetName(), typeName.c_str());
}

EngineString GetSceneHierarchyPath(Object* obj)
{
    GameObject* go = DynamicCastToGameObject(obj);
    if (go == nullptr)
    {
        if (Component* component = dynamic_instanceid_cast<Component>(obj))
            go = component->GetGameObjectPtr();
    }
    if (go == nullptr)
        return EngineString();
    Transform* transform = go->GetTransformPtr();
    if (transform == nullptr)
        return EngineString();
    EngineString path;
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        if (path.empty())
            path = t->GetName();
        else
            path = EngineString(t->GetName()) + "/" + path;
    }
    return path;
}

EngineString FormatSceneHierarchyPath(Object* obj)
{
    const EngineString path = GetSceneHierarchyPath(obj);
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}

Component* FindComponentInParents(GameObject& go, ClassID classID)
{
    for (GameObject* current = &go; current != nullptr;)
    {
        if (Component* found = current->FindComponentExact(classID))
            return found;
        Transform* transform = current->GetTransformPtr();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        current = parent ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

Component* FindComponentOfClassOrScript(GameObject& go, ClassID classID, MonoScript* script)
{
    if (classID != kClassMonoBehaviour)
        return go.FindComponentDerivedFrom(classID);
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(go.GetComponentClassIDAtIndex(i), kClassMonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i));
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (instance != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(instance), script->GetClass()))
            return &behaviour;
    }
    return nullptr;
}

void CollectComponentsInChildren(GameObject& go, bool includeInactive, ClassID classID, std::vector<Component*>& out)
{
    if (includeInactive || go.IsActive())
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            if (IsDerivedFrom(go.GetComponentClassIDAtIndex(i), classID))
                out.push_back(&go.GetComponentAtIndex(i));
        }
    }
    Transform* transform = go.GetTransformPtr();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectComponentsInChildren(*child, includeInactive, classID, out);
    }
}

void InitializeNewObject(Object& obj)
{
    obj.Reset();
    obj.ContextReset();
    obj.PostLoad(kPostLoadAddedInactive);
}

namespace
{
// One element of the managed contacts array, as the managed value type lays it out.
struct ManagedContactPoint
{
    Vector3f point;
    Vector3f normal;
    InstanceID thisColliderInstanceID;
    InstanceID otherColliderInstanceID;
};
static_assert(sizeof(ManagedContactPoint) == 32, "managed contact point layout");

InstanceID InstanceIDOrZero(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

template <class T>
void WriteScriptingField(ScriptingObjectPtr object, ScriptingFieldPtr field, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

Vector3f Negated(const Vector3f& v)
{
    return Vector3f(-v.x, -v.y, -v.z);
}
} // namespace

ScriptingObjectPtr ConvertCollisionToManaged(const CollisionRecord* record)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (record == nullptr || common == nullptr || common->collision == nullptr || common->contactPoint == nullptr)
        return nullptr;
    ScriptingClassPtr collisionClass = common->collision;
    ScriptingFieldPtr impulseField = ScriptingClassGetFieldByName(collisionClass, "m_Impulse");
    ScriptingFieldPtr velocityField = ScriptingClassGetFieldByName(collisionClass, "m_RelativeVelocity");
    ScriptingFieldPtr rigidbodyField = ScriptingClassGetFieldByName(collisionClass, "m_Rigidbody");
    ScriptingFieldPtr colliderField = ScriptingClassGetFieldByName(collisionClass, "m_Collider");
    ScriptingFieldPtr contactsField = ScriptingClassGetFieldByName(collisionClass, "m_Contacts");
    // A class of another shape would be written out of bounds.
    if (impulseField == nullptr || velocityField == nullptr || rigidbodyField == nullptr || colliderField == nullptr ||
        contactsField == nullptr ||
        ScriptingClassGetElementSize(common->contactPoint) != static_cast<int>(sizeof(ManagedContactPoint)))
        return nullptr;

    // The script sees the other side: side 1 while the message goes to side 0.
    const bool swapped = record->swapped != 0;
    Object* body = swapped ? record->body0 : record->body1;
    Object* collider = swapped ? record->collider0 : record->collider1;

    ScriptingObjectPtr collision = NewScriptingObject(collisionClass);
    if (collision == nullptr)
        return nullptr;
    WriteScriptingField(collision, impulseField, record->impulse);
    WriteScriptingField(collision, velocityField,
                        swapped ? record->relativeVelocity : Negated(record->relativeVelocity));
    WriteScriptingField(collision, rigidbodyField, GetOrCreateScriptingObject(body));
    WriteScriptingField(collision, colliderField, GetOrCreateScriptingObject(collider));

    // The count and the list come from the same report; trust neither beyond the other.
    int count = 0;
    for (const CollisionContact* c = record->contacts;
         c != nullptr && static_cast<uint64_t>(count) < record->contactCount && count < INT_MAX; c = c->next)
        ++count;
    ScriptingArrayPtr contacts =
        NewScriptingArray(common->contactPoint, static_cast<int>(sizeof(ManagedContactPoint)), count);
    const CollisionContact* contact = record->contacts;
    for (int i = 0; i < count; ++i, contact = contact->next)
    {
        const InstanceID thisID = InstanceIDOrZero(contact->thisCollider);
        const InstanceID otherID = InstanceIDOrZero(contact->otherCollider);
        ManagedContactPoint point;
        point.point = contact->point;
        point.normal = swapped ? Negated(contact->normal) : contact->normal;
        point.thisColliderInstanceID = swapped ? otherID : thisID;
        point.otherColliderInstanceID = swapped ? thisID : otherID;
        std::memcpy(GetScriptingArrayElementAddress(contacts, i, sizeof point), &point, sizeof point);
    }
    WriteScriptingField(collision, contactsField, contacts);
    return collision;
}

int PropertyNameToID(ICallString name)
{
    if (name.IsNull())
        return -1;
    FastPropertyName property;
    property.Init(name.ToUTF8().c_str());
    return property.index;
}

void SetAudioPausedForPlayerPause(int pauseState, int value)
{
    (void)value;
    if (IAudio* audio = GetIAudio())
        audio->SetPaused(pauseState != 0);
}

EngineString*& PlayerLoopUnitString()
{
    static EngineString* text = nullptr;
    return text;
}

void PlayerLoopUnitStartup() {}

void PlayerLoopUnitShutdown()
{
    EngineString*& text = PlayerLoopUnitString();
    if (text != nullptr)
    {
        velto::DeleteWithLabel(text, kMemString);
        text = nullptr;
    }
}

void EmptyStartupStep() {}

GameObject* InstanceIDToGameObject(InstanceID id)
{
    return DynamicCastToGameObject(InstanceIDToObject(id));
}

Object* InstanceIDToAnyObject(InstanceID id)
{
    return InstanceIDToObject(id);
}
