/*
 * Copies objects at run time in stages that share one TempRemapTable. Production makes bare clones
 * under the object lock, links components and children by hand and records the ID pairs; the table
 * is then sorted, which its lookups depend on. Next the installed data step, if there is one,
 * fills the clones, and the requested clone gets its name suffix and, where asked, a position and
 * rotation. Waking comes last, so that awake code finds the copies linked and filled.
 * InstantiateObjectAtNoAwake leaves that last stage to its caller, through the table.
 */
#include "Runtime/objects/ObjectCloning.h"

#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <algorithm>
#include <string>

using Velto::Component;
using Velto::GameObject;

namespace
{

const RemapPair* LowerBound(const dynamic_array<RemapPair>& pairs, InstanceID source)
{
    return std::lower_bound(pairs.begin(), pairs.end(), source,
                            [](const RemapPair& pair, InstanceID id) { return pair.source < id; });
}

// The object lock is held: production draws run-time IDs without locking.
Object* ProduceCloneObject(Object& source)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectLockHeld);
    if (clone != nullptr && clone->IsDerivedFromClassID(kClassMonoBehaviour))
        ScriptComponents().SetupCloneScript(*clone, source);
    return clone;
}

void ProduceCloneOfSingleObject(Object& source, TempRemapTable& table)
{
    if (Object* clone = ProduceCloneObject(source))
        table.Add(source.GetInstanceID(), clone->GetInstanceID());
}

Transform* CloneGameObjectHierarchy(GameObject& go, Transform* transform, TempRemapTable& table)
{
    GameObject* clone = static_cast<GameObject*>(ProduceCloneObject(go));
    table.Add(go.GetInstanceID(), clone->GetInstanceID());
    GameObject::CopySettingsTo(go, *clone);

    GameObject::Container& components = clone->GetComponentContainer();
    // Emptied so that it ends up holding just the copies pushed below, in the source's order.
    components.clear();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* source = go.GetComponentContainer()[i].component;
        if (source == nullptr)
            continue;
        Component* cloneComponent = static_cast<Component*>(ProduceCloneObject(*source));
        if (cloneComponent == nullptr)
            continue;
        Velto::ComponentPair pair = {go.GetComponentClassIDAtIndex(i), cloneComponent};
        components.push_back(pair);
        // The pair goes straight into the container, so the back pointer has to be set here as
        // well.
        cloneComponent->SetGameObjectInternal(clone);
        table.Add(source->GetInstanceID(), cloneComponent->GetInstanceID());
    }

    // Without a transform there is no hierarchy to walk; the game object and its components are
    // already in the table and still go through the later stages.
    if (transform == nullptr)
        return nullptr;
    Transform* cloneTransform = clone->GetTransformPtr();
    if (cloneTransform == nullptr)
        return nullptr;
    cloneTransform->CopyLocalValues(*transform);
    Transform::TransformList& children = cloneTransform->GetChildrenInternal();
    children.clear();
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& child = transform->GetChild(i);
        GameObject* childGO = child.GetGameObjectPtr();
        if (childGO == nullptr)
            continue;
        // Depth first: the returned transform already has its own subtree linked, and only the two
        // links between it and this father remain.
        Transform* childClone = CloneGameObjectHierarchy(*childGO, &child, table);
        if (childClone == nullptr)
            continue;
        childClone->SetFatherInternal(cloneTransform);
        children.push_back(childClone);
    }
    return cloneTransform;
}

void AppendCloneSuffix(Object& clone)
{
    // An existing suffix is not looked for: "Rock(Clone)" becomes "Rock(Clone)(Clone)".
    std::string name = clone.GetName();
    name += "(Clone)";
    clone.SetName(name.c_str());
}

Transform* TransformToPlace(Object& clone)
{
    if (GameObject* go = DynamicCastToGameObject(&clone))
        return go->GetTransformPtr();
    if (Component* component = dynamic_instanceid_cast<Component>(&clone))
        return component->GetTransformPtr();
    return nullptr;
}
} // namespace

void TempRemapTable::Sort()
{
    std::sort(m_Pairs.begin(), m_Pairs.end(),
              [](const RemapPair& a, const RemapPair& b) { return a.source < b.source; });
}

InstanceID TempRemapTable::Find(InstanceID source) const
{
    const RemapPair* it = LowerBound(m_Pairs, source);
    // The first pair not below source may belong to a larger ID: with sources 10 and 14, looking
    // up 12 lands on 14 and gives 0.
    return (it != m_Pairs.end() && it->source == source) ? it->clone : 0;
}

InstanceID TempRemapTable::GenerateInstanceID(InstanceID id) const
{
    const InstanceID clone = Find(id);
    return clone != 0 ? clone : id;
}

void CollectAndProduceClones(Object& source, TempRemapTable& table)
{
    table.Reserve(64);
    GameObject* go = DynamicCastToGameObject(&source);
    if (go == nullptr)
    {
        // A component brings its whole game object along; one without a game object is copied
        // alone.
        if (Component* component = dynamic_instanceid_cast<Component>(&source))
            go = component->GetGameObjectPtr();
    }
    {
        ObjectTableAutoLock lock;
        if (go != nullptr)
            CloneGameObjectHierarchy(*go, go->GetTransformPtr(), table);
        else
            ProduceCloneOfSingleObject(source, table);
    }
    table.Sort();
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    CollectAndProduceClones(source, table);
    if (const CloneDataCopy* copy = Service<const CloneDataCopy>::Get())
        copy->copy(table);
    // For a component this is the component's own clone, not the game object's, although the whole
    // hierarchy was copied.
    return InstanceIDToObject(table.Find(source.GetInstanceID()));
}

void AwakeClonedObjects(TempRemapTable& table)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        Object* clone = Object::IDToPointer(table[i].clone);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    // Waking starts only after the loop has queued the clones, so none wakes while others still
    // wait to be added.
    queue.AwakeAllWithMode(kPostLoadCreatedByCode, false);
}

Object* InstantiateObject(Object& source)
{
    TempRemapTable table;
    Object* clone = CloneObjectImpl(source, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    // Runs even when the result is null, since the table may still hold other clones.
    AwakeClonedObjects(table);
    return clone;
}

Object* InstantiateObjectAtNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = TransformToPlace(*clone);
    AppendCloneSuffix(*clone);
    if (transform != nullptr)
    {
        // PostLoad settles the rect and local position from the anchors first, so that the
        // placement below has the last word on the position.
        if (transform->GetClassID() == kClassRectTransform)
            transform->PostLoad(kPostLoadAddedInactive);
        transform->SetPosition(position);
        transform->SetRotationSafe(rotation);
    }
    return clone;
}

Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* clone = InstantiateObjectAtNoAwake(source, position, rotation, table);
    AwakeClonedObjects(table);
    return clone;
}
