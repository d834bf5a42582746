/*
 * Creates primitives and finds or describes game objects by walking their component lists, the
 * tagged active list and the transform hierarchy. Rendering, shader, physics and audio work goes
 * through service tables fetched at the point of use, and where a service is absent that step is
 * skipped or a fallback value is returned. Searches hand back plain pointers to objects that stay
 * owned elsewhere. The player loop functions share one static string slot, which shutdown frees
 * and clears.
 */
#include "Runtime/objects/GameObjectHelpers.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/ScriptComponentServices.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"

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

// Indexed directly by PrimitiveType, so the rows must keep the enum's order: type 3,
// kPrimitiveCube, picks the row with "BoxCollider" and "Cube.fbx".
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
    // Checked here as well as in CreatePrimitive, because this function can be called directly and
    // the type indexes the table.
    if (type < kPrimitiveSphere || type > kPrimitiveQuad)
        return nullptr;
    const PrimitiveRow& row = kPrimitives[type];
    // The trailing nullptr ends the variable-length list of component class names.
    GameObject& go = CreateGameObject(name, "MeshFilter", row.collider, "MeshRenderer", nullptr);

    const RendererServiceFunctions* services = Service<const RendererServiceFunctions>::Get();
    Component* filter = go.FindComponentDerivedFrom(kClassMeshFilter);
    if (filter != nullptr && services != nullptr && services->setMeshFilterMesh != nullptr)
    {
        Object* mesh = GetBuiltinResource(kClassMesh, row.mesh);
        // A built-in mesh that is not found is passed on as instance ID 0.
        services->setMeshFilterMesh(*filter, mesh ? mesh->GetInstanceID() : 0);
    }

    // Capsule and cylinder share the capsule collider and get a height of 2. Cube, plane and quad
    // have their collider reset instead, after the mesh filter step above. The sphere needs
    // neither and falls through both branches.
    if (type == kPrimitiveCapsule || type == kPrimitiveCylinder)
    {
        Component* capsule = go.FindComponentExact(kClassCapsuleCollider);
        IPhysics* physics = Service<IPhysics>::Get();
        if (capsule != nullptr && physics != nullptr)
            physics->SetCapsuleHeight(*capsule, 2.0f);
    }
    else if (type != kPrimitiveSphere)
    {
        // Searching by the base class lets one call find the cube's BoxCollider as well as the
        // MeshCollider of plane and quad.
        if (Component* collider = go.FindComponentDerivedFrom(kClassCollider))
            InitializeNewObject(*collider);
    }

    Component* renderer = go.FindComponentDerivedFrom(kClassRenderer);
    const ShaderQueries* shaders = Service<const ShaderQueries>::Get();
    if (renderer != nullptr && services != nullptr && services->getMaterialCount != nullptr &&
        services->setMaterial != nullptr && shaders != nullptr && shaders->getDefaultMaterialID != nullptr)
    {
        if (services->getMaterialCount(*renderer) > 0)
            services->setMaterial(*renderer, shaders->getDefaultMaterialID(), 0);
    }
    return &go;
}

GameObject& CreateGameObjectFromScript(const char* name)
{
    return CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}

void SendMessageToAllActiveGameObjects(const EngineMessage& message, MessageData& data)
{
    // The IDs are collected before anything is sent, so receivers may create or destroy game
    // objects without disturbing the loop. Objects created during the broadcast are not in the
    // list and do not get the message. Activity is tested just before each send, so an object that
    // an earlier receiver deactivated is skipped.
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
    // The list is circular and its head is a node without an owner to read, so the walk ends on
    // returning to the head. An empty list has to link the head to itself.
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
        // A candidate with no camera, or with a disabled one, does not end the search; the next
        // candidate is tried in list order.
        Behaviour* camera = static_cast<Behaviour*>(go->FindComponentExact(kClassCamera));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

EngineString ObjectToString(Object* obj)
{
    if (obj == nullptr)
        return EngineString("null");
    EngineString typeName;
    // Script components share one native class, so their type name comes from the script class.
    // Other objects use the native name: a game object named "Door" gives "Door
    // (VeltoEngine.GameObject)".
    if (obj->GetClassID() == kClassMonoBehaviour)
        typeName = ScriptComponents().GetScriptFullClassName(*static_cast<Component*>(obj));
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
    // Climbs from the object to its root and puts each parent's name in front. For C under B under
    // A the path grows from "C" to "B/C" to "A/B/C", with no leading slash.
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
    // Empty stays empty, so callers can still tell that there was no path.
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}

Component* FindComponentInParents(GameObject& go, ClassID classID)
{
    // The search starts at the given object itself and ignores whether objects are active. Classes
    // derived from classID do not match.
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

void CollectComponentsInChildren(GameObject& go, bool includeInactive, ClassID classID, std::vector<Component*>& out)
{
    // An inactive object only withholds its own components; its children are still visited and
    // tested themselves. Results are appended to out, parents before children, and earlier
    // contents are kept.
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

int PropertyNameToID(ICallString name)
{
    const ShaderQueries* shaders = Service<const ShaderQueries>::Get();
    // A null name and a missing shader service both give -1, so the result does not tell them
    // apart.
    if (name.IsNull() || shaders == nullptr || shaders->internPropertyName == nullptr)
        return -1;
    return shaders->internPropertyName(name.ToUTF8().c_str());
}

void SetAudioPausedForPlayerPause(int pauseState, int value)
{
    (void)value;
    if (IAudio* audio = Service<IAudio>::Get())
        audio->SetPlayerPause(pauseState != 0);
}

EngineString*& PlayerLoopUnitString()
{
    // Returned by reference so that shutdown can clear the slot itself. A string stored here must
    // be allocated to match the kMemString delete.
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
        // Clearing the slot makes a repeated shutdown do nothing.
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

ScriptingObjectPtr ConvertCollisionToManaged(const CollisionRecord* record)
{
    if (IPhysics* physics = Service<IPhysics>::Get())
        return physics->ConvertCollisionToScripting(record);
    const CollisionConverter* converter = Service<const CollisionConverter>::Get();
    return converter != nullptr ? converter->convert(record) : nullptr;
}
