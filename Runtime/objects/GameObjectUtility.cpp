/*
 * Adds components to game objects by class or by name, and destroys components, game objects and
 * whole hierarchies. Adding runs in two phases: CanAddComponent walks the requirements and fills
 * an ordered list without creating anything, then AddComponent creates the entries one after
 * another. Destruction enters through DestroyObjectImmediate, which sends components and game
 * objects down separate paths; a hierarchy is deactivated, marked and counted, detached from its
 * parent and then deleted as one batch. Script code can run in the middle of both jobs and destroy
 * the very object at hand, so instance IDs are saved up front and compared with the pointer before
 * it is used again.
 */
#include "Runtime/objects/GameObjectUtility.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/BatchDelete.h"
#include "Runtime/objects/ComponentRequirements.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <cstdarg>
#include <cstring>
#include <vector>

using Velto::Component;
using Velto::GameObject;

namespace
{
const char* const kMultipleDestroyMessage =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kDestroyWhileActivatingMessage =
    "Cannot destroy GameObject while it is being activated or deactivated.";

void SetError(EngineString* errorOut, const EngineString& message)
{
    if (errorOut != nullptr)
        *errorOut = message;
}

const char* NameOf(ClassID classID)
{
    return ClassIDToName(classID);
}

bool HasComponentDerivedFrom(const GameObject& go, ClassID classID)
{
    return go.FindComponentDerivedFrom(classID) != nullptr;
}

// Covers components that are approved but not yet created, which a search of the game object can't
// find. An entry of a derived class counts as a match.
bool PendingDerivesFrom(const ComponentAddList& pending, ClassID classID)
{
    for (const ComponentAddEntry& entry : pending)
    {
        if (IsDerivedFrom(entry.classID, classID))
            return true;
    }
    return false;
}

} // namespace

// A class without a record passes as concrete, so this refuses a requirement only when its record
// says abstract. An abstract class can't be produced automatically, because the choice among its
// subclasses belongs to the user.
bool CheckRequiredClassIsConcrete(GameObject& go, ClassID required, EngineString* errorOut)
{
    const ClassRecord* record = GetClassRecord(required);
    if (record == nullptr || !record->isAbstract)
        return true;
    // The search for derived classes and the text are needed for the message alone, so they are
    // skipped when nobody reads it.
    if (errorOut != nullptr)
    {
        std::vector<ClassID> concrete;
        FindAllDerivedClasses(required, concrete, true);
        EngineString list;
        for (size_t i = 0; i < concrete.size(); ++i)
        {
            // The separator goes before each name but the first: two classes A and B give 'A' or
            // 'B', a single one gives just 'A'.
            if (i != 0)
                list += " or ";
            list += FormatString("'%s'", NameOf(concrete[i]));
        }
        *errorOut = FormatString("Adding component failed. Add required component of type %s to the game object "
                                 "'%s' first.",
                                 list.c_str(), go.GetName());
    }
    return false;
}

// Decides whether classID can be added and, by recursion, everything it requires. pending holds
// each class approved so far in the order it was met; addList receives the same classes in
// creation order, requirements first. Nothing is created here, so a refusal leaves the game object
// as it was. The two lists may then hold partial results, and the caller has to discard them.
bool CanAddComponent(GameObject& go, ClassID classID, ScriptingClassPtr scriptClass, ComponentAddList& addList,
                     ComponentAddList& pending, EngineString* errorOut)
{
    if (go.IsDestroying())
    {
        SetError(errorOut, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!IsDerivedFrom(classID, kClassComponent))
    {
        SetError(errorOut,
                 FormatString("Can't add component because '%s' is not derived from Component.", NameOf(classID)));
        return false;
    }

    const SortedClassIDSet& conflicts = GetConflictingComponentClasses(classID);
    if (Component* existing = go.FindComponentOfAnyClass(classID))
    {
        SetError(errorOut, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' "
                                        "derived component!",
                                        NameOf(classID), go.GetName(), existing->GetClassName()));
        return false;
    }
    // The game object doesn't hold the pending classes yet, so they are tested separately. This
    // catches a requirement that conflicts with the component that asked for it, or with another
    // requirement of the same request.
    for (const ComponentAddEntry& entry : pending)
    {
        for (ClassID conflict : conflicts)
        {
            if (IsDerivedFrom(entry.classID, conflict))
            {
                SetError(errorOut, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' "
                                                "derived component!",
                                                NameOf(classID), go.GetName(), NameOf(conflict)));
                return false;
            }
        }
    }
    // A component of a subclass counts as a duplicate too, unless the class allows several on one
    // game object.
    if (HasComponentDerivedFrom(go, classID) && !IsMultipleComponentAllowed(classID))
    {
        SetError(errorOut, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                        "the game object!",
                                        NameOf(classID), go.GetName()));
        return false;
    }
    // Both conditions must hold: a persistent object without this flag bit passes, and so does an
    // object with the bit that isn't persistent.
    if (go.IsPersistent() && (go.GetHideFlags() & 8) != 0)
    {
        SetError(errorOut, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                        "and can only be modified through an AssetPostprocessor.",
                                        NameOf(classID), go.GetName()));
        return false;
    }
    const ClassRecord* record = GetClassRecord(classID);
    if (record != nullptr && record->isAbstract)
    {
        SetError(errorOut, FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                                        "type that is derived from '%s' instead.",
                                        NameOf(classID), NameOf(classID)));
        return false;
    }

    // This entry must be made before the recursion below, as it is what ends circular
    // requirements. If A requires B and B requires A, the call for B finds A in pending and skips
    // it; without the entry the two calls would repeat without end.
    pending.push_back(ComponentAddEntry{classID, scriptClass});

    // Copy: the recursion may look the same class up again.
    const std::vector<int> required = GetRequiredComponentClasses(classID).GetValues();
    for (ClassID requiredClass : required)
    {
        // A requirement is met by a component of the class itself or of a subclass, whether it is
        // already attached or just planned. Skipping it here avoids a second copy and the
        // duplicate error that the recursive call could raise.
        if (HasComponentDerivedFrom(go, requiredClass) || PendingDerivesFrom(pending, requiredClass))
            continue;
        if (!CheckRequiredClassIsConcrete(go, requiredClass, errorOut))
            return false;
        if (!CanAddComponent(go, requiredClass, nullptr, addList, pending, errorOut))
            return false;
    }

    // Script components have rules of their own, which the script service checks. It runs after
    // the engine requirements, so both lists already contain those when it sees them.
    if (classID == kClassMonoBehaviour &&
        !ScriptComponents().CheckScriptComponent(go, scriptClass, addList, pending, errorOut))
        return false;

    // Appending after the recursion puts each class behind what it requires. If A requires B and B
    // requires C, pending grows as A, B, C while addList ends as C, B, A. AddComponent relies on
    // the requested class being last.
    addList.push_back(ComponentAddEntry{classID, scriptClass});
    return true;
}

// Returns the component of the requested class, not one of the requirements created on the way.
// Null means that the check refused, that the game object vanished during the loop, or that the
// last creation failed.
Component* AddComponent(GameObject& go, ClassID classID, ScriptingClassPtr scriptClass, EngineString* errorOut)
{
    ComponentAddList addList(kMemTempAlloc);
    ComponentAddList pending(kMemTempAlloc);
    if (!CanAddComponent(go, classID, scriptClass, addList, pending, errorOut) || addList.empty())
        return nullptr;
    // Read the ID while go is known to exist. The loop then compares just the address of go with
    // what the ID resolves to, which stays valid even after the object was deleted.
    const InstanceID goID = go.GetInstanceID();
    Component* last = nullptr;
    for (size_t i = 0; i < addList.size(); ++i)
    {
        // Script code run by an addition may destroy the game object.
        if (Object::IDToPointer(goID) != &go)
            return nullptr;
        EngineString message;
        // Each entry gets a fresh message that is appended to errorOut, so texts from earlier
        // entries are kept. last is overwritten on each pass and ends up as the result for the
        // requested class.
        last = AddComponentUnchecked(go, addList[i].classID, addList[i].scriptClass, &message);
        if (errorOut != nullptr)
            *errorOut += message;
    }
    return last;
}

// The MonoScript is looked up from the script class; engine classes pass null and get no script.
Component* AddComponentUnchecked(GameObject& go, ClassID classID, ScriptingClassPtr scriptClass, EngineString* errorOut)
{
    MonoScript* script = scriptClass ? ScriptComponents().FindScriptForClass(scriptClass) : nullptr;
    return AddComponentInternal(go, classID, scriptClass, script, errorOut);
}

// Creates one component and brings it up in a fixed order: produce, reset, attach, bind the
// script, reset again, then PostLoad. Requirements and conflicts are not examined here; that is
// the work of CanAddComponent.
Component* AddComponentInternal(GameObject& go, ClassID classID, ScriptingClassPtr scriptClass, MonoScript* script,
                                EngineString* errorOut)
{
    // This compares the exact class, so a plain Transform is refused beside another plain
    // Transform, while a RectTransform gets past this test and is handled by EnsureUniqueTransform
    // below.
    if (classID == kClassTransform && go.FindComponentExact(kClassTransform) != nullptr)
    {
        SetError(errorOut,
                 FormatString("Can't add a %s component because one is already added.", NameOf(kClassTransform)));
        return nullptr;
    }
    Component* component =
        dynamic_instanceid_cast<Component>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (component == nullptr)
    {
        SetError(errorOut,
                 FormatString("Can't add component because the component '%s' can't be produced.", NameOf(classID)));
        return nullptr;
    }
    // Keep the ID before any script code can run; afterwards the pointer alone can't show whether
    // the component still exists.
    const InstanceID id = component->GetInstanceID();
    component->Reset();
    go.AttachComponent(*component);

    if (classID == kClassMonoBehaviour)
    {
        // Binding can run script code that destroys the new component. If the ID no longer leads
        // to it, the pointer is dangling and the steps below must not touch it.
        ScriptComponents().BindNewScriptComponent(*component, scriptClass, script);
        if (Object::IDToPointer(id) != component)
            return nullptr;
    }

    // This second reset runs with the component attached and, for a script component, with its
    // script bound; the first one ran before either was in place.
    component->Reset();
    component->ContextReset();
    if (classID == kClassTransform || classID == kClassRectTransform)
        go.EnsureUniqueTransform(classID == kClassTransform, true);
    component->PostLoad(kPostLoadCreatedByCode);
    return component;
}

// Engine classes are tried first, then scripts, so an engine component hides a script of the same
// name. A null name gives null without a message.
Component* AddComponentByName(GameObject& go, const char* name, EngineString* errorOut)
{
    if (name == nullptr)
        return nullptr;
    // The prefix is 12 characters long including the dot, so "VeltoEngine.Light" is looked up as
    // "Light". Names shorter than the prefix are handled too, as the comparison stops at the
    // terminator. Messages further down show the shortened name.
    if (std::strncmp(name, "VeltoEngine.", 12) == 0)
        name += 12;
    const ClassID classID = NameToClassID(name);
    if (classID != -1 && IsDerivedFrom(classID, kClassComponent))
        return AddComponent(go, classID, nullptr, errorOut);
    // The script service is optional here: without it the lookup gives null and the code falls
    // through to the errors. Names that belong to an engine class outside Component also reach
    // this point and can still match a script.
    IScriptComponents* scripts = Service<IScriptComponents>::Get();
    if (MonoScript* script = scripts ? scripts->FindScriptByClassName(name) : nullptr)
        return AddComponent(go, kClassMonoBehaviour, scripts->GetClassOfScript(*script), errorOut);
    if (classID == -1)
        SetError(errorOut, FormatString("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(errorOut, FormatString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

namespace
{
// Every argument has to be a C string pointer and the last a null pointer. The loop has no other
// way to find the end, so a missing terminator makes it read past the arguments.
void AddComponentsByNameList(GameObject& go, const char* firstName, va_list args)
{
    for (const char* name = firstName; name != nullptr; name = va_arg(args, const char*))
    {
        EngineString error;
        if (AddComponentByName(go, name, &error) == nullptr)
            ErrorString(error);
    }
}

// Shared body of the two public creators. Name, PostLoad and activation come before the
// components, so with activate set the components are added to a game object that is already
// active.
GameObject& CreateGameObjectList(const std::string& name, bool activate, int hideFlags, bool setHideFlags,
                                 const char* firstName, va_list args)
{
    GameObject& go = *NewObject<GameObject>();
    // The separate switch tells "leave the flags alone" from "set them to 0", which the value by
    // itself could not express.
    if (setHideFlags)
        go.SetHideFlags(hideFlags);
    go.Reset();
    go.SetName(name.c_str());
    go.PostLoad(kPostLoadCreatedByCode);
    if (activate)
        go.Activate();
    if (firstName != nullptr)
        AddComponentsByNameList(go, firstName, args);
    return go;
}
} // namespace

void AddComponentsByName(GameObject& go, const char* firstName, ...)
{
    if (firstName == nullptr)
        return;
    va_list args;
    va_start(args, firstName);
    // The callee advances args, so after this call the list can't be read again here; va_end is
    // the one thing left to do with it.
    AddComponentsByNameList(go, firstName, args);
    va_end(args);
}

GameObject& CreateGameObject(const std::string& name, const char* firstComponentName, ...)
{
    va_list args;
    va_start(args, firstComponentName);
    GameObject& go = CreateGameObjectList(name, true, 0, false, firstComponentName, args);
    va_end(args);
    return go;
}

GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          const char* firstComponentName, ...)
{
    va_list args;
    va_start(args, firstComponentName);
    GameObject& go = CreateGameObjectList(name, activate, hideFlags, true, firstComponentName, args);
    va_end(args);
    return go;
}

// Refuses a plain Transform and the last component that another one on the game object depends on.
// A component without a game object, or one its game object doesn't list, is refused without a
// message.
bool CanRemoveComponent(Component& component, EngineString* errorOut)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    const ClassID removedClass = component.GetClassID();
    if (removedClass == kClassTransform)
    {
        SetError(errorOut, FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game "
                                        "object, please call 'Destroy' on the game object instead. Destroying the "
                                        "transform component is not allowed.",
                                        go->GetName()));
        return false;
    }

    ScriptingClassPtr removedScript = nullptr;
    if (removedClass == kClassMonoBehaviour)
        removedScript = ScriptComponents().GetScriptClass(component);

    EngineString dependents;
    // Counts the components that could satisfy the dependents. The loop also visits the component
    // being removed, so 1 normally means that it is the last of its kind.
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component& other = go->GetComponentAtIndex(i);
        const ClassID otherClass = go->GetComponentClassIDAtIndex(i);
        if (GetRequiredComponentClasses(otherClass).Contains(removedClass))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += other.GetClassName();
        }
        if (otherClass == removedClass)
        {
            // All scripts share one class ID, so they are of the same kind only when their script
            // classes match. Without a script class nothing is counted, and any dependent then
            // blocks the removal.
            if (removedClass != kClassMonoBehaviour)
                ++sameKind;
            else if (removedScript != nullptr && ScriptComponents().GetScriptClass(other) == removedScript)
                ++sameKind;
        }
    }
    // With two components of class A and one B that requires A, sameKind is 2 and one A may go.
    // With a single A it is 1, and the message names B as the dependent.
    if (!dependents.empty() && sameKind < 2)
    {
        EngineString removedName = removedClass == kClassMonoBehaviour
                                       ? ScriptComponents().GetScriptClassName(component) + " (Script)"
                                       : EngineString(component.GetClassName());
        SetError(errorOut,
                 FormatString("Can't remove %s because %s depends on it", removedName.c_str(), dependents.c_str()));
        return false;
    }
    // Success clears errorOut, so a text left from an earlier call can't be taken for a failure of
    // this one.
    SetError(errorOut, EngineString());
    return true;
}

namespace
{
// Compares addresses and doesn't dereference obj, so it can be called with a pointer whose object
// was already deleted.
bool IsLive(const Object* obj, InstanceID id)
{
    return Object::IDToPointer(id) == obj;
}

// The checks come first, then deactivation, the destruction notice, removal from the game object
// and deletion. force skips the dependency check but none of the others.
void DestroyComponentImmediate(Component& component, bool force)
{
    VELTO_FAIL_IF(component.GetClassID() == kClassMonoBehaviour && ScriptComponents().IsWillBeDestroyed(component),
                  kMultipleDestroyMessage);
    GameObject* go = component.GetGameObjectPtr();
    // Without a game object there is nothing to deactivate or detach from, and the checks below,
    // which mostly ask the game object, don't apply.
    if (go == nullptr)
    {
        component.WillBeDestroyed();
        DeleteObject(&component);
        return;
    }
    VELTO_FAIL_IF_MODE(IsImmediateDestroyForbidden(),
                       "Destroying components immediately is not permitted during physics trigger/contact, "
                       "animation event callbacks or OnValidate. You must use Destroy instead.",
                       kLogModeError, component.GetInstanceID());
    VELTO_FAIL_IF(go->IsDestroying(), kMultipleDestroyMessage);
    VELTO_FAIL_IF_MODE(go->IsActivating(),
                       "Cannot destroy Component while GameObject is being activated or deactivated.", kLogModeError,
                       go->GetInstanceID());
    EngineString error;
    // The condition fills error, which then serves as the message, so the check has to be
    // evaluated before the text is used.
    VELTO_FAIL_IF_MODE(!force && !CanRemoveComponent(component, &error), error, kLogModeError,
                       component.GetInstanceID());
    // CanRemoveComponent looks for the plain Transform class alone; RectTransform is refused here,
    // even with force.
    VELTO_FAIL_IF_MODE(component.GetClassID() == kClassRectTransform,
                       FormatString("Can't destroy RectTransform component of '%s'. If you want to destroy the "
                                    "game object, please call 'Destroy' on the game object instead. Destroying the "
                                    "RectTransform component is not allowed.",
                                    go->GetName()),
                       kLogModeError, component.GetInstanceID());

    // Both calls below can run code that destroys this component. The ID is tested after each of
    // them, so that it isn't notified or deleted a second time.
    const InstanceID id = component.GetInstanceID();
    if (go->IsActive())
        component.Deactivate(Velto::kDeprecatedDeactivateToggleForLevelLoad);
    if (!IsLive(&component, id))
        return;
    component.WillBeDestroyed();
    if (!IsLive(&component, id))
        return;

    // Owner and index are read again, because the callbacks may have changed the component list.
    // The entry must go before the deletion, or the game object would keep a pointer to freed
    // memory.
    GameObject* owner = component.GetGameObjectPtr();
    const int index = owner ? owner->GetComponentIndex(&component) : -1;
    if (index >= 0)
        owner->RemoveComponentAtIndex(index);
    else
        ErrorString("Component Removing internal failure");
    DeleteObject(&component);
}

// Looks at the object and its direct parent, not further up. An object without a transform or
// parent is judged by its own state.
bool IsBeingActivatedWithParent(GameObject& go)
{
    if (go.IsActivating())
        return true;
    Transform* transform = go.GetTransformPtr();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    GameObject* parentGO = parent ? parent->GetGameObjectPtr() : nullptr;
    return parentGO != nullptr && parentGO->IsActivating();
}

// Notifies each game object before its children and adds up the size of the batch: one per game
// object plus its components. A root with 3 components and a child with 2 give 4 + 3 = 7.
void MarkHierarchyForDestruction(GameObject& go, size_t& count)
{
    VELTO_FAIL_IF_MODE(go.IsActivating(), kDestroyWhileActivatingMessage, kLogModeError, go.GetInstanceID());
    go.WillDestroyGameObject();
    count += static_cast<size_t>(go.GetComponentCount()) + 1;
    if (Transform* transform = go.GetTransformPtr())
    {
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                MarkHierarchyForDestruction(*child, count);
        }
    }
}

// Queues depth first: the children's hierarchies, then the components of this game object, and the
// game object itself last.
void QueueHierarchyForDeletion(GameObject& go, DeleteBatch& batch)
{
    // Destroyed while it activates: it only leaves its parent.
    const bool activating = go.IsActivating();
    if (activating)
        if (Transform* transform = go.GetTransformPtr())
            transform->RemoveFromParent(true);
    VELTO_FAIL_IF_MODE(activating, kDestroyWhileActivatingMessage, kLogModeError, go.GetInstanceID());
    if (Transform* transform = go.GetTransformPtr())
    {
        // A child that is being activated detaches itself: walk a copy.
        std::vector<Transform*> children(transform->GetChildrenInternal().begin(),
                                         transform->GetChildrenInternal().end());
        for (Transform* child : children)
        {
            // A transform no game object holds (damaged data) does not go
            // with the hierarchy, so it must not keep a father that does.
            GameObject* childGO = child->GetGameObjectPtr();
            if (childGO != nullptr)
                QueueHierarchyForDeletion(*childGO, batch);
            else
                child->RemoveFromParent(false);
        }
    }
    // A game object whose read failed keeps entries without a component.
    for (const Velto::ComponentPair& pair : go.GetComponentContainer())
    {
        if (pair.component != nullptr)
            QueueObjectForDeletion(pair.component, batch);
    }
    QueueObjectForDeletion(&go, batch);
}
} // namespace

// Makes no check of its own on whether destruction is allowed now; DestroyObjectImmediate does
// that before calling.
void DestroyGameObjectHierarchy(GameObject& go)
{
    go.Deactivate(Velto::kDestroying);
    size_t count = 0;
    MarkHierarchyForDestruction(go, count);
    // The parent survives, so it must drop its link to this transform before the batch frees it.
    if (Transform* transform = go.GetTransformPtr())
        transform->RemoveFromParent(true);
    // The count stays 0 when the marking step turned the root away, and then nothing is queued.
    if (count > 0)
    {
        DeleteBatch batch;
        BeginDeleteBatch(batch, count);
        QueueHierarchyForDeletion(go, batch);
        FlushDeleteBatch(batch);
    }
}

// Null is ignored. Asset bundles are refused, and objects that are neither components nor game
// objects are deleted directly. force matters for components alone.
void DestroyObjectImmediate(Object* obj, bool force)
{
    if (obj == nullptr)
        return;
    if (obj->IsDerivedFromClassID(kClassComponent))
    {
        DestroyComponentImmediate(static_cast<Component&>(*obj), force);
        return;
    }
    if (obj->GetClassID() == kClassGameObject)
    {
        GameObject& go = static_cast<GameObject&>(*obj);
        VELTO_FAIL_IF_MODE(IsImmediateDestroyForbidden(),
                           "Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                           "animation event callbacks or OnValidate. You must use Destroy instead.",
                           kLogModeError, go.GetInstanceID());
        VELTO_FAIL_IF(go.IsDestroying(), kMultipleDestroyMessage);
        VELTO_FAIL_IF_MODE(IsBeingActivatedWithParent(go), kDestroyWhileActivatingMessage, kLogModeError,
                           go.GetInstanceID());
        DestroyGameObjectHierarchy(go);
        return;
    }
    VELTO_FAIL_IF_MODE(obj->GetClassID() == kClassAssetBundle,
                       "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                       "an AssetBundle.",
                       kLogModeError, obj->GetInstanceID());
    DeleteObject(obj);
}
