#pragma once
// Managed wrappers of engine objects, made lazily and kept alive by their
// native object, and the object queries the bindings build on them:
// components by type, objects of a type, Destroy, ScriptableObject creation
// and messages to the scripts of a game object.
#include "core/memory/EngineString.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/ScriptingTypes.h"

class Object;
namespace Velto
{
class GameObject;
}

// The wrapper of a native object, created on first use from the managed class
// the scripting manager maps to its class (or nearest mapped base). Null for
// null, for a script component (its managed instance is made with the
// script), or when no class is mapped.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);

// Links a new wrapper to a native object under the object-table lock. When the
// object got a wrapper meanwhile, that one is kept and returned.
ScriptingObjectPtr ConnectScriptingWrapper(ScriptingObjectPtr wrapper, Object& object);

// A new, unbound managed object of the class mapped to the class ID or its
// nearest mapped base; no constructor runs.
ScriptingObjectPtr CreateScriptingObjectForClassID(ClassID classID);

// 0 gives null; otherwise the (possibly loaded) object's wrapper.
ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID instanceID);

// For native records that are not engine objects: the holder keeps a GC
// handle to its managed object; the holder's address goes into the managed
// object's first field.
ScriptingObjectPtr GetOrCreateTrackedScriptingObject(ScriptingGCHandle& handle, void* holder,
                                                     ScriptingClassPtr klass);

struct ComponentQuery
{
    Velto::GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr;
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    bool searchParents = false;
    bool typedResult = false;
};

// Single: the first match's wrapper or null. Many: a new array, or (with a
// result list) the list filled and null returned. A null type raises
// ArgumentException.
ScriptingObjectPtr FindScriptingComponents(const ComponentQuery& query);
ScriptingObjectPtr GetScriptingComponentFastPath(Velto::GameObject& gameObject, ScriptingObjectPtr systemType);

void DestroyScriptingObject(InstanceID instanceID, float delay);
void DestroyScriptingObjectImmediate(Object* object);

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
InstanceID CreateScriptableObjectForManagedInstance(ScriptingObjectPtr instance);

// The native class a managed engine class stands for, or -1.
int FindNativeClassIDForScriptingClass(ScriptingClassPtr klass);
// Mode 1: live scene objects and run-time ScriptableObjects; 2: also hidden ones.
ScriptingArrayPtr FindScriptingObjectsOfType(ScriptingObjectPtr systemType, int mode);

bool SendMessageToScripts(Velto::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastMessageToScripts(Velto::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
inline bool SendMessageToScripts(Velto::GameObject& gameObject, const EngineString& methodName,
                                 ScriptingObjectPtr argument)
{
    return SendMessageToScripts(gameObject, methodName.c_str(), argument);
}
inline bool BroadcastMessageToScripts(Velto::GameObject& gameObject, const EngineString& methodName,
                                      ScriptingObjectPtr argument)
{
    return BroadcastMessageToScripts(gameObject, methodName.c_str(), argument);
}
