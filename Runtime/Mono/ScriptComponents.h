#pragma once
// The game-object helpers of the managed API that work on managed types:
// adding a component by its managed type, tags from managed strings and
// component searches that match a script. Main thread.
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ScriptingTypes.h"

class MonoScript;
namespace Velto
{
class Component;
class GameObject;
} // namespace Velto

// The new component's managed wrapper, or null (the reason is logged).
ScriptingObjectPtr AddComponentWithType(Velto::GameObject& go, ScriptingObjectPtr type);
// Raises a managed exception (which unwinds to the calling script) for a null
// or unknown tag name.
int TagFromManagedString(ICallString name);
Velto::Component* FindComponentOfClassOrScript(Velto::GameObject& go, ClassID classID, MonoScript* script);
