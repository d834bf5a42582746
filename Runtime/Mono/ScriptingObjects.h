#pragma once
// Script instances and engine messages: the managed instance of a script
// component, engine messages delivered to scripts and the engine assembly's
// callbacks. Main thread.
#include "Runtime/objects/ScriptingTypes.h"

class Object;
struct MessageData;
namespace Velto
{
class GameObject;
}

// A new managed instance of a script class bound to the behaviour, its
// default constructor run; null when the class cannot be instantiated.
ScriptingObjectPtr CreateScriptInstance(ScriptingClassPtr klass, Object& behaviour);

// Engine messages to scripts: whether the script class has an instance method
// of the message's name, and the call (the message data as its argument when
// the method takes one).
bool ScriptHasMessageMethod(ScriptingClassPtr klass, const char* methodName);
void CallScriptMessage(Object& behaviour, ScriptingObjectPtr instance, const char* methodName, MessageData* data);

// A script message by name: only for an active game object; calls the method
// on every script component whose script has an instance method of that name
// (with the value when the method takes one argument), in component order,
// stopping when a call destroys the game object. True when any component
// received it (also when the game object was destroyed during a call).
bool SendScriptMessage(Velto::GameObject& go, const char* methodName, ScriptingObjectPtr value);

// Calls the static method VeltoEngine.<className>.<methodName> of the engine
// assembly with the target's wrapper, when the assembly has it. The object
// model reaches it through its slot (Runtime/objects/ScriptingObjects.h).
void CallEngineScriptCallback(const char* className, const char* methodName, Object& target);
