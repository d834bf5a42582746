/*
 * Creates the managed instances of script components and carries engine messages into script
 * methods. A new instance is tied to its native object in both directions before its constructor
 * runs. Messages look the method up on the instance's own class, put the arguments in a
 * ScriptingInvocation and invoke it. Script code may destroy objects while it runs, so the
 * component loop works on instance IDs and resolves them again before each use.
 */
#include "Runtime/Mono/ScriptingObjects.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"

namespace
{
// Links both sides: the managed object receives the native ID and pointer, and the native object
// takes the managed one. A failed allocation returns null and leaves the native object untouched.
ScriptingObjectPtr BindNewInstance(ScriptingClassPtr klass, Object& object)
{
    ScriptingObjectPtr instance = NewScriptingObject(klass);
    if (instance == nullptr)
        return nullptr;
    SetInstanceIDOfScriptingObject(instance, object.GetInstanceID());
    SetCachedPtrOfScriptingObject(instance, &object);
    // The GC handle keeps it alive from here on.
    object.SetScriptingObject(instance);
    return instance;
}
} // namespace

ScriptingObjectPtr CreateScriptInstance(ScriptingClassPtr klass, Object& behaviour)
{
    // Abstract, interface and generic classes are turned away before anything is allocated or
    // bound.
    if (klass == nullptr || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass) ||
        ScriptingClassIsGeneric(klass))
        return nullptr;
    // Binding comes before the constructor, so constructor code that reaches for the native object
    // already finds it.
    ScriptingObjectPtr instance = BindNewInstance(klass, behaviour);
    if (instance != nullptr)
        ScriptingObjectRunDefaultConstructor(instance);
    return instance;
}

bool ScriptHasMessageMethod(ScriptingClassPtr klass, const char* methodName)
{
    return FindScriptingMethodByName(klass, methodName, kScriptingMethodInstanceOnly) != nullptr;
}

void CallScriptMessage(Object& behaviour, ScriptingObjectPtr instance, const char* methodName, MessageData* data)
{
    if (instance == nullptr)
        return;
    ScriptingMethodPtr method =
        FindScriptingMethodByName(GetScriptingObjectClass(instance), methodName, kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.contextInstanceID = behaviour.GetInstanceID();
    // Missing data counts as type 0 and adds no argument. Types below kMessageParamInt that match
    // no case are read as a pointer to an engine object; types above it that match no case add
    // nothing.
    switch (data ? data->type : 0)
    {
        case 0:
            break;
        case kMessageParamInt:
            invocation.arguments.AddInt(data->GetInt());
            break;
        case kMessageParamBool:
            invocation.arguments.AddBool(data->GetBool());
            break;
        case kMessageParamFloat:
            invocation.arguments.AddFloat(data->GetFloat());
            break;
        case kMessageParamManagedObject:
            invocation.arguments.AddObject(data->scriptingObjectData);
            break;
        default:
            // An engine object travels as its wrapper; native records have
            // their own managed forms, made by their subsystems.
            if (data->type < kMessageParamInt)
                invocation.arguments.AddObject(GetOrCreateScriptingObject(data->GetPointer<Object>()));
            break;
    }
    invocation.AdjustArgumentCount();
    invocation.Invoke();
}

bool SendScriptMessage(Velto::GameObject& go, const char* methodName, ScriptingObjectPtr value)
{
    if (!go.IsActive())
        return false;
    // Kept by value because go may be gone after a call, when only the ID can still be asked
    // about.
    const InstanceID goID = go.GetInstanceID();
    const char* name = methodName ? methodName : "";
    // Component IDs first: a call may add or remove components.
    std::vector<InstanceID> components;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (go.GetComponentClassIDAtIndex(i) == kClassMonoBehaviour)
            components.push_back(go.GetComponentAtIndex(i).GetInstanceID());
    bool received = false;
    for (InstanceID id : components)
    {
        // An ID whose component was destroyed by an earlier call no longer casts to a script
        // component and is passed over.
        MonoBehaviour* behaviour = CastToMonoBehaviour(InstanceIDToObject(id));
        if (behaviour == nullptr)
            continue;
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method =
            FindScriptingMethodByName(GetScriptingObjectClass(instance), name, kScriptingMethodInstanceOnly);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.target = instance;
        invocation.contextInstanceID = id;
        // A method with no parameters, or with two or more, is not given the value.
        if (ScriptingMethodGetParamCount(method) == 1)
            invocation.arguments.AddObject(value);
        invocation.AdjustArgumentCount();
        invocation.Invoke();
        // Set before the check below, so a call that destroys the game object still counts as
        // received.
        received = true;
        if (InstanceIDToObject(goID) == nullptr)
            break;
    }
    return received;
}

void CallEngineScriptCallback(const char* className, const char* methodName, Object& target)
{
    ScriptingInvocation invocation =
        ScriptingInvocation::ConstructByName("VeltoEngine.dll", "VeltoEngine", className, methodName);
    if (invocation.method == nullptr)
        return;
    invocation.arguments.AddObject(GetOrCreateScriptingObject(&target));
    invocation.contextInstanceID = target.GetInstanceID();
    invocation.Invoke();
}
