/*
 * Gives native engine objects their managed wrappers and carries out the script-facing operations
 * built on them: component queries, destruction, ScriptableObject creation, searches by type and
 * messages. Nearly every result passes through GetOrCreateScriptingObject, which reuses an
 * object's existing wrapper or makes and connects one. Type arguments are mapped to a native class
 * ID where there is one, and otherwise matched by script class. Operations that run script code
 * hold instance IDs across the calls and look the objects up again afterwards, as a script may
 * destroy them.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/dynamic_array.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using Velto::Component;
using Velto::GameObject;

// ---- wrappers -------------------------------------------------------------------
ScriptingObjectPtr CreateScriptingObjectForClassID(ClassID classID)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The nearest base with a managed class, VeltoEngine.Object (class 0)
    // included: every engine object can be handed to scripts.
    ScriptingClassPtr klass = manager->GetClassForClassID(classID);
    // Climbs one native superclass at a time until a managed class turns up. The step to
    // kClassObject is still looked up before the loop ends, so null comes out only when the root
    // has no managed class either.
    for (ClassID id = classID; klass == nullptr && id != kClassObject;)
    {
        id = GetSuperClassID(id);
        klass = manager->GetClassForClassID(id);
    }
    return klass != nullptr ? NewScriptingObject(klass) : nullptr;
}

// The existing wrapper is checked again under the object table lock, because another thread may
// have connected one since the caller looked. The first wrapper wins and is returned to both, and
// the later one is dropped unconnected. Callers must therefore use the returned object and not the
// one they passed in.
ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object& object)
{
    if (wrapper == nullptr)
        return nullptr;
    ObjectTableAutoLock lock;
    if (ScriptingObjectPtr existing = object.GetScriptingObject())
        return existing;
    SetCachedPtrOfScriptingObject(wrapper, &object);
    SetInstanceIDOfScriptingObject(wrapper, object.GetInstanceID());
    object.SetScriptingObject(wrapper);
    return wrapper;
}

// The first check takes no lock and serves the common case of a wrapper that exists. A script
// component without an instance gives null here: a bare wrapper would be an object of the wrong
// class, without the script's fields.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    // A script component's managed instance is the script object itself.
    if (object->GetCachedClassID() == kClassMonoBehaviour)
        return nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingObjectForClassID(object->GetCachedClassID());
    return wrapper != nullptr ? ConnectScriptingWrapper(wrapper, *object) : nullptr;
}

ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingObject(InstanceIDToObject(instanceID));
}

// Keeps one managed object for a native holder, remembered through the caller's handle. When the
// handle no longer has a target it is freed and set to 0 before the new object is made, so a
// failed allocation leaves the caller with 0 and not with a freed handle.
ScriptingObjectPtr GetOrCreateTrackedScriptingObject(ScriptingGCHandle& handle, void* holder, ScriptingClassPtr klass)
{
    if (handle != 0)
    {
        if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(handle))
            return target;
        ScriptingGCHandleFree(handle);
        handle = 0;
    }
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    SetNativePtrOfScriptingObject(object, holder);
    handle = ScriptingGCHandleNew(object);
    return object;
}

// ---- component queries -------------------------------------------------------------
namespace
{
// Decides whether a component fits the requested type. With a native class ID the test is native
// inheritance; classID -1 means the type has no native class of its own, and then only script
// components can match, by their script class. A script component whose class is not available
// never matches that way.
struct ComponentMatcher
{
    int classID = -1;
    ScriptingClassPtr klass = nullptr;

    bool Matches(const Component& component, ClassID componentClassID) const
    {
        if (classID != -1)
            return IsDerivedFrom(componentClassID, classID);
        if (componentClassID != kClassMonoBehaviour)
            return false;
        ScriptingClassPtr scriptClass = static_cast<const MonoBehaviour&>(component).GetScriptClass();
        return scriptClass != nullptr && ScriptingClassIsSubclassOf(scriptClass, klass);
    }
};

// Reserves 10 on the first match and doubles when full.
class MatchList
{
public:
    MatchList() : m_Matches(kMemTempAlloc) {}
    void Add(Component* component)
    {
        // Capacity goes 10, 20, 40, so 25 matches cause three reservations. A query that finds
        // nothing reserves nothing.
        if (m_Matches.capacity() == 0)
            m_Matches.reserve(10);
        else if (m_Matches.size() == m_Matches.capacity())
            m_Matches.reserve(m_Matches.capacity() * 2);
        m_Matches.push_back(component);
    }
    size_t size() const { return m_Matches.size(); }
    Component* operator[](size_t i) const { return m_Matches[i]; }

private:
    dynamic_array<Component*> m_Matches;
};

// True when the search may stop (a single match was found).
bool CollectFromGameObject(const GameObject& go, const ComponentMatcher& matcher, bool single, MatchList& out)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (matcher.Matches(component, go.GetComponentClassIDAtIndex(i)))
        {
            out.Add(&component);
            if (single)
                return true;
        }
    }
    return false;
}

// Walks depth first, an object's own components ahead of those of its children. Without
// includeInactive, an inactive object ends the walk for its whole subtree. True means a single
// match was found, and it is passed up through every level so that no further siblings are
// visited.
bool CollectInChildren(const GameObject& go, const ComponentMatcher& matcher, const ComponentQuery& query,
                       MatchList& out)
{
    if (!query.includeInactive && !go.IsActive())
        return false;
    if (CollectFromGameObject(go, matcher, query.single, out))
        return true;
    const Transform* transform = go.GetTransformPtr();
    if (transform == nullptr)
        return false;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child != nullptr && CollectInChildren(*child, matcher, query, out))
            return true;
    }
    return false;
}

// Starts with the object itself and climbs to the root. Unlike the walk through children, an
// inactive object is only passed over here, and its parents are still searched.
void CollectInParents(const GameObject& start, const ComponentMatcher& matcher, const ComponentQuery& query,
                      MatchList& out)
{
    for (const GameObject* go = &start; go != nullptr;)
    {
        if ((query.includeInactive || go->IsActive()) && CollectFromGameObject(*go, matcher, query.single, out))
            return;
        const Transform* transform = go->GetTransformPtr();
        const Transform* parent = transform ? transform->GetParent() : nullptr;
        go = parent ? parent->GetGameObjectPtr() : nullptr;
    }
}
} // namespace

ScriptingObjectPtr FindScriptingComponents(const ComponentQuery& query)
{
    if (query.systemType == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ComponentMatcher matcher;
    matcher.klass = ScriptingClassFromSystemType(query.systemType);
    // Without a manager the ID stays -1, and the matcher falls back to comparing script classes.
    if (const MonoManager* manager = GetMonoManagerPtr())
        matcher.classID = manager->GetClassIDForClass(matcher.klass);
    if (query.gameObject == nullptr || matcher.klass == nullptr)
        return nullptr;

    const GameObject& go = *query.gameObject;
    if (query.single && !query.recursive)
    {
        // One object, first match: no list to fill.
        if (!query.includeInactive && !go.IsActive())
            return nullptr;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (matcher.Matches(go.GetComponentAtIndex(i), go.GetComponentClassIDAtIndex(i)))
                return GetOrCreateScriptingObject(&go.GetComponentAtIndex(i));
        return nullptr;
    }
    MatchList matches;
    if (!query.recursive)
    {
        if (query.includeInactive || go.IsActive())
            CollectFromGameObject(go, matcher, query.single, matches);
    }
    else if (query.searchParents)
        CollectInParents(go, matcher, query, matches);
    else
        CollectInChildren(go, matcher, query, matches);

    // Only recursive single queries get this far, as the direct ones returned above. The first
    // entry is the nearest match in walk order.
    if (query.single)
        return matches.size() > 0 ? GetOrCreateScriptingObject(matches[0]) : nullptr;

    const int count = static_cast<int>(matches.size());
    ScriptingClassPtr elementClass = matcher.klass;
    // An untyped result is an array of the common component class when that is known; the
    // requested class stands in for it otherwise.
    if (!query.typedResult)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        elementClass = common && common->component ? common->component : matcher.klass;
    }
    if (query.resultList == nullptr)
    {
        ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(ScriptingObjectPtr), count);
        for (int i = 0; i < count; ++i)
            SetScriptingArrayElement(array, i, GetOrCreateScriptingObject(matches[i]));
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    ScriptingListLayout* list = reinterpret_cast<ScriptingListLayout*>(query.resultList);
    // The list's array is replaced only when it is too short, and a longer one is reused with its
    // tail cleared. With 3 matches and an array of 8, slots 0 to 2 are filled, slots 3 to 7 become
    // null and the size becomes 3. Clearing the tail keeps old entries from holding their objects
    // alive.
    if (GetScriptingArrayLength(list->items) < count)
        list->items = NewScriptingArray(elementClass, sizeof(ScriptingObjectPtr), count);
    const int length = GetScriptingArrayLength(list->items);
    for (int i = 0; i < length; ++i)
        SetScriptingArrayElement(list->items, i, i < count ? GetOrCreateScriptingObject(matches[i]) : nullptr);
    list->size = count;
    // Managed enumerators compare this number, so a loop already running over the list notices
    // that it changed.
    ++list->version;
    return nullptr;
}

namespace
{
// The native class ID of a type object and the class-ID bits of every class
// derived from it, kept per type object (they are never collected) until a
// class-ID map changes.
struct TypeLookup
{
    ScriptingObjectPtr systemType = nullptr;
    uint32_t generation = 0;
    int classID = -1;
    uint64_t derivedBits = 0;
};

const TypeLookup& LookUpComponentType(ScriptingObjectPtr systemType)
{
    // One table per thread, so no lock is needed. The returned reference points into it and holds
    // good only until the same thread looks up another type that lands in the same slot.
    static thread_local TypeLookup lookups[64];
    const uint32_t generation = GetScriptingClassIDMapGeneration();
    // The low 4 bits are dropped and the next 6 pick the slot: address 0x1230 gives 0x123, and
    // 0x123 & 63 is 35. Addresses 1024 bytes apart share a slot and simply overwrite each other,
    // which costs a new lookup and not a wrong answer, because the full pointer is compared.
    TypeLookup& entry = lookups[(reinterpret_cast<uintptr_t>(systemType) >> 4) & 63];
    if (entry.systemType == systemType && entry.generation == generation)
        return entry;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    const MonoManager* manager = GetMonoManagerPtr();
    entry.systemType = systemType;
    entry.generation = generation;
    entry.classID = klass != nullptr && manager != nullptr ? manager->GetClassIDForClass(klass) : -1;
    entry.derivedBits = entry.classID != -1 ? Velto::GameObject::DerivedClassBits(entry.classID) : 0;
    return entry;
}
} // namespace

// A type with a native class ID is answered from the game object directly, using the cached bits
// of its derived classes. Script types have no ID of their own and take the general query, set to
// return the first match on this one object whether or not it is active. Finding nothing gives
// null on both routes.
ScriptingObjectPtr GetScriptingComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const TypeLookup& type = LookUpComponentType(systemType);
    if (type.classID != -1)
        return GetOrCreateScriptingObject(gameObject.FindComponentDerivedFrom(type.classID, type.derivedBits));
    ComponentQuery query;
    query.gameObject = &gameObject;
    query.systemType = systemType;
    query.single = true;
    query.includeInactive = true;
    query.typedResult = true;
    return FindScriptingComponents(query);
}

// ---- destruction -------------------------------------------------------------------------
namespace
{
void DisableBehavioursOf(GameObject& go)
{
    // A callback may change the list: the count is read again each time.
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Behaviour* behaviour = dynamic_instanceid_cast<Behaviour>(&go.GetComponentAtIndex(i)))
            behaviour->SetEnabled(false);
}
} // namespace

// Without a delay, behaviours are switched off at once, although the destruction itself still goes
// through DestroyObjectDelayed. With a delay of 2.5 nothing is disabled here and the object keeps
// running until its time comes. An ID that no longer resolves is ignored, so destroying an object
// twice does no harm.
void DestroyScriptingObject(InstanceID instanceID, float delay)
{
    VELTO_FAIL_IF(!IsWorldPlaying(),
                  "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                  "really want to destroy something in edit mode. Since this will destroy objects permanently.");
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (Behaviour* behaviour = dynamic_instanceid_cast<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (GameObject* go = DynamicCastToGameObject(object))
        {
            DisableBehavioursOf(*go);
            // Children one level down only; IDs first, as disabling may run scripts.
            std::vector<InstanceID> children;
            if (Transform* transform = go->GetTransformPtr())
                for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        children.push_back(child->GetInstanceID());
            // Each child is looked up again by ID, because disabling the one before it may have
            // destroyed it.
            for (InstanceID childID : children)
                if (GameObject* child = DynamicCastToGameObject(Object::IDToPointer(childID)))
                    DisableBehavioursOf(*child);
        }
        // A script may have destroyed it meanwhile.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyScriptingObjectImmediate(Object* object)
{
    DestroyObjectImmediate(object, false);
}

// ---- ScriptableObjects ----------------------------------------------------------------------
namespace
{
// The last steps shared by every way of creating a ScriptableObject. The caller must have set the
// class or script on the behaviour beforehand. The instance is read at the end, after the reset
// and load steps have run.
ScriptingObjectPtr FinishScriptableObject(MonoBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.ContextReset();
    behaviour.PostLoad(kPostLoadCreatedByCode);
    return behaviour.GetInstance();
}

MonoBehaviour* NewScriptableObjectNative()
{
    return NewObject<MonoBehaviour>(kMemBaseObject);
}

bool IsScriptableObjectClass(ScriptingClassPtr klass)
{
    // Without the common-class table nothing counts as a ScriptableObject class.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return klass != nullptr && common != nullptr && common->scriptableObject != nullptr &&
           ScriptingClassIsSubclassOf(klass, common->scriptableObject);
}

// The ScriptableObject kind: by the script when there is one, else by class.
bool IsScriptableObjectBehaviour(const MonoBehaviour& behaviour)
{
    if (const MonoScript* script = behaviour.GetScript())
        return script->GetScriptType() == 1;
    return IsScriptableObjectClass(behaviour.GetScriptClass());
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptableObjectNative();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScriptClass(klass);
    return FinishScriptableObject(*behaviour);
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    // The script is checked in three steps, each with its own message: it exists, it is of the
    // ScriptableObject kind, and its class is loaded. The native object is made only after all
    // three pass, so a refused request leaves nothing behind to destroy.
    MonoScript* script = FindMonoScriptByClassName(className);
    VELTO_FAIL_IF_V(
        script == nullptr,
        FormatString("Instance of %s couldn't be created because there is no script with that name.", className),
        nullptr);
    VELTO_FAIL_IF_V(
        script->GetScriptType() != 1,
        FormatString("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                     className),
        nullptr);
    VELTO_FAIL_IF_V(
        script->GetClass() == nullptr,
        FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", className),
        nullptr);
    MonoBehaviour* behaviour = NewScriptableObjectNative();
    if (behaviour == nullptr)
        return nullptr;
    behaviour->SetScriptByInstanceID(script->GetInstanceID());
    return FinishScriptableObject(*behaviour);
}

// Serves an instance that script code made with new and that has no native object yet. An instance
// with an ID is left as it is and its ID returned, with no warning and no second native object. A
// null instance, or a failure to make the native object, gives 0.
InstanceID CreateScriptableObjectForManagedInstance(ScriptingObjectPtr instance)
{
    if (instance == nullptr)
        return 0;
    if (const InstanceID existing = GetInstanceIDOfScriptingObject(instance))
        return existing;
    ScriptingClassPtr klass = GetScriptingObjectClass(instance);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // The dot is printed only for a class with a namespace: Item in Game is reported as Game.Item,
    // while Item in the global namespace stays plain Item.
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of "
                               "new %s.",
                               nameSpace, *nameSpace ? "." : "", name, name));
    MonoBehaviour* behaviour = NewScriptableObjectNative();
    if (behaviour == nullptr)
        return 0;
    // The existing instance is handed over with its class, so the behaviour adopts it in place of
    // a newly created one.
    behaviour->SetScript(klass, instance, nullptr);
    FinishScriptableObject(*behaviour);
    return behaviour->GetInstanceID();
}

// ---- objects of a type -------------------------------------------------------------------------
int FindNativeClassIDForScriptingClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr engineObject = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "Object");
    if (engineObject == nullptr)
        return -1;
    const ScriptingClassPtr monoBehaviour = common ? common->monoBehaviour : nullptr;
    const ScriptingClassPtr scriptableObject = common ? common->scriptableObject : nullptr;
    // Tells whether the result has to be the native script component class. It guards against
    // shared names: a script class called Transform would match the native Transform by name, but
    // that ID is not derived from MonoBehaviour, so the walk goes on to the script's base class.
    const bool managedIsBehaviour = (monoBehaviour && ScriptingClassIsSubclassOf(klass, monoBehaviour)) ||
                                    (scriptableObject && ScriptingClassIsSubclassOf(klass, scriptableObject));
    // Climbs the managed parents until a name belongs to a registered native class. A script class
    // Player derived from MonoBehaviour has no native class of that name, so its parent
    // MonoBehaviour supplies the ID. Leaving the engine's Object hierarchy ends the search with
    // -1.
    for (ScriptingClassPtr k = klass; k != nullptr && ScriptingClassIsSubclassOf(k, engineObject);
         k = ScriptingClassGetParent(k))
    {
        const char* name = ScriptingClassGetName(k);
        // ScriptableObjects are MonoBehaviour objects on the native side, so the managed base is
        // looked up under that name.
        if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptingClassGetNamespace(k), "VeltoEngine") == 0)
            name = "MonoBehaviour";
        const int id = NameToClassID(name);
        if (id != -1 && GetClassRecord(id) != nullptr &&
            IsDerivedFrom(id, kClassMonoBehaviour) == managedIsBehaviour)
            return id;
    }
    return -1;
}

namespace
{
// Mode 2 keeps everything. Other modes drop objects whose hide flags have the bit of value 4, and
// mode 1 also drops persistent and inactive ones. An inactive game object without that bit is thus
// dropped in mode 1 but kept in modes 0 and 2.
bool KeepForMode(Object& object, int mode)
{
    if (mode != 2 && (object.GetHideFlags() & 4) != 0)
        return false;
    if (mode != 1)
        return true;
    if (object.IsPersistent())
        return false;
    if (GameObject* go = DynamicCastToGameObject(&object))
        return go->IsActive();
    if (Component* component = dynamic_instanceid_cast<Component>(&object))
    {
        // A ScriptableObject sits on no game object, so it has to be accepted before the activity
        // test, which would drop it.
        if (component->GetCachedClassID() == kClassMonoBehaviour &&
            IsScriptableObjectBehaviour(static_cast<MonoBehaviour&>(*component)))
            return true;
        return component->GetGameObjectPtr() != nullptr && component->GetGameObjectPtr()->IsActive();
    }
    return true;
}
} // namespace

// Searches in two stages: the native class ID narrows the candidates, then each wrapper is tested
// against the requested managed class. The second test is needed for scripts, since different
// script classes share one native class ID. No match gives an empty array, while a type outside
// the engine's Object hierarchy is logged and gives null.
ScriptingArrayPtr FindScriptingObjectsOfType(ScriptingObjectPtr systemType, int mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    VELTO_FAIL_IF_V(klass == nullptr, "FindAllObjectsOfType: Invalid Type", nullptr);
    const int classID = FindNativeClassIDForScriptingClass(klass);
    VELTO_FAIL_IF_V(
        classID == -1 || GetClassRecord(classID) == nullptr,
        FormatString("FindAllObjectsOfType: The type has to be derived from VeltoEngine.Object. Type is %s.",
                     ScriptingClassGetName(klass)),
        nullptr);
    std::vector<Object*> objects;
    FindAllObjectsDerivedFrom(classID, objects, true);

    // The wrappers are kept alive by their native objects' handles.
    const size_t bytes = objects.size() * sizeof(ScriptingObjectPtr) + 15;
    // Sized for every candidate, as the number that passes the filters is not known yet. With
    // 8-byte handles, 248 objects need 248 * 8 + 15 = 1999 bytes and stay on the stack, and 249
    // need 2007 and go to the heap.
    alignas(16) unsigned char stackBuffer[1999];
    void* heapBuffer = bytes > sizeof(stackBuffer) ? std::malloc(bytes) : nullptr;
    auto* gathered = static_cast<ScriptingObjectPtr*>(heapBuffer ? heapBuffer : static_cast<void*>(stackBuffer));
    int count = 0;
    for (Object* object : objects)
    {
        if (!KeepForMode(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(wrapper), klass))
            gathered[count++] = wrapper;
    }
    // Made only now because a managed array has a fixed length, and count is final once the
    // filters have run.
    ScriptingArrayPtr result = NewScriptingArray(klass, sizeof(ScriptingObjectPtr), count);
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElement(result, i, gathered[i]);
    // A null pointer is fine here, which is the case when the stack buffer was used.
    std::free(heapBuffer);
    return result;
}

// ---- messages to scripts ---------------------------------------------------------------------

bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // An inactive object receives nothing and reports false, the same answer as when no script has
    // the method.
    if (!gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    const InstanceID goID = gameObject.GetInstanceID();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kClassMonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        ScriptingMethodPtr method = behaviour.FindMessageMethod(methodName);
        if (method == nullptr)
            continue;
        found = true;
        behaviour.CallMethodOrStartCoroutine(method, argument);
        // Checked after every call because the loop condition reads gameObject, which must not be
        // touched once it has been destroyed. The message did arrive, so the answer is true.
        if (Object::IDToPointer(goID) == nullptr)
            return true;
    }
    return found;
}

// Delivers to the object first, then to each child's subtree in turn. The object is looked up
// again after its own scripts ran, and its children are listed only then, so children added by
// those scripts are included. An inactive object is skipped by the send itself, but the walk still
// goes on to its children.
bool BroadcastMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const InstanceID goID = gameObject.GetInstanceID();
    bool found = SendMessageToScripts(gameObject, methodName, argument);
    GameObject* self = DynamicCastToGameObject(Object::IDToPointer(goID));
    if (self == nullptr)
        return found;
    std::vector<InstanceID> children;
    if (Transform* transform = self->GetTransformPtr())
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                children.push_back(child->GetInstanceID());
    // The result is gathered with |= so that every child is called; a short-circuiting || would
    // stop delivering after the first script that received the message. Children destroyed by an
    // earlier sibling's scripts no longer resolve and are skipped.
    for (InstanceID childID : children)
        if (GameObject* child = DynamicCastToGameObject(Object::IDToPointer(childID)))
            found |= BroadcastMessageToScripts(*child, methodName, argument);
    return found;
}
