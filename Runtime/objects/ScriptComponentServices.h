#pragma once
// What the object model does with script components (MonoBehaviour) and
// script assets (MonoScript), which the scripting bridge owns. The bridge
// implements the interface and stores it with Service<IScriptComponents>::Set
// when it registers; the object model calls it only for objects of those
// classes, so a build without the bridge never reaches an empty slot. Main
// thread only, except BindLoadedScript, which runs on the loading thread too.
#include "core/log/Assert.h"
#include "core/memory/EngineString.h"
#include "core/base/Service.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/ScriptingTypes.h"

class Object;
class MonoScript;

class IScriptComponents
{
public:
    virtual ~IScriptComponents() = default;

    // The bound script class of a script component; null when none is bound.
    virtual ScriptingClassPtr GetScriptClass(const Velto::Component& behaviour) = 0;
    virtual EngineString GetScriptClassName(const Velto::Component& behaviour) = 0;
    virtual EngineString GetScriptFullClassName(const Velto::Component& behaviour) = 0;
    virtual bool IsWillBeDestroyed(const Velto::Component& behaviour) = 0;
    // The instance ID of the script asset a script component names; 0 for any
    // other object.
    virtual InstanceID GetScriptAssetID(Object& object) = 0;
    // The execution order of a script component's script; 0 for anything else.
    virtual int GetScriptExecutionOrder(InstanceID id) = 0;

    // A component just added by code: bound to its script asset, or to the
    // bare class when there is none.
    virtual void BindNewScriptComponent(Velto::Component& behaviour, ScriptingClassPtr klass, MonoScript* script) = 0;
    // A script component read from a file: bound when scriptObject is a script asset.
    virtual void BindLoadedScript(Object& behaviour, Object* scriptObject) = 0;
    virtual void SetupCloneScript(Object& clone, Object& source) = 0;

    virtual MonoScript* FindScriptForClass(ScriptingClassPtr klass) = 0;
    virtual MonoScript* FindScriptByClassName(const char* name) = 0;
    virtual ScriptingClassPtr GetClassOfScript(MonoScript& script) = 0;
    // The full class name of a script asset; false when script is none.
    virtual bool GetScriptAssetFullClassName(Object* script, EngineString& out) = 0;

    // The script rules of adding a script component: the script asset's state,
    // the single-instance attribute and the components the script requires
    // (added to addList through CanAddComponent).
    virtual bool CheckScriptComponent(Velto::GameObject& go, ScriptingClassPtr scriptClass, ComponentAddList& addList,
                                      ComponentAddList& pending, EngineString* errorOut) = 0;
};

// The filled slot, for callers holding a script component or script asset.
inline IScriptComponents& ScriptComponents()
{
    IScriptComponents* module = Service<IScriptComponents>::Get();
    VELTO_ASSERT(module != nullptr);
    return *module;
}
