#pragma once
// Adding components with their requirements and conflicts, removing them, and
// destroying objects and whole hierarchies at once. Main thread only. Checks
// write their fixed message into errorOut (when given) and answer false.
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <string>

class MonoScript;

struct ComponentAddEntry
{
    ClassID classID;
    ScriptingClassPtr scriptClass; // null for engine classes
};
typedef dynamic_array<ComponentAddEntry> ComponentAddList;

Velto::Component* AddComponent(Velto::GameObject& go, ClassID classID, ScriptingClassPtr scriptClass,
                               EngineString* errorOut);
// False, with the message naming the concrete classes, when a required class is abstract.
bool CheckRequiredClassIsConcrete(Velto::GameObject& go, ClassID required, EngineString* errorOut);
bool CanAddComponent(Velto::GameObject& go, ClassID classID, ScriptingClassPtr scriptClass, ComponentAddList& addList,
                     ComponentAddList& pending, EngineString* errorOut);
// Creates, attaches and initializes one component without the rule checks.
Velto::Component* AddComponentUnchecked(Velto::GameObject& go, ClassID classID, ScriptingClassPtr scriptClass,
                                        EngineString* errorOut);
Velto::Component* AddComponentInternal(Velto::GameObject& go, ClassID classID, ScriptingClassPtr scriptClass,
                                       MonoScript* script, EngineString* errorOut);
Velto::Component* AddComponentByName(Velto::GameObject& go, const char* name, EngineString* errorOut);
// A null-terminated list of names; each failure is logged, none stops the list.
void AddComponentsByName(Velto::GameObject& go, const char* firstName, ...);

// A new active game object named name with the listed components (null-terminated).
Velto::GameObject& CreateGameObject(const std::string& name, const char* firstComponentName, ...);
Velto::GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                                 const char* firstComponentName, ...);

bool CanRemoveComponent(Velto::Component& component, EngineString* errorOut);

// Immediate destruction of any object; force skips CanRemoveComponent.
void DestroyObjectImmediate(Object* obj, bool force);
void DestroyGameObjectHierarchy(Velto::GameObject& go);
