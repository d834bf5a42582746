// The object model's script-component slot, and the game-object helpers of
// the managed API that work on managed types.
#include "Runtime/Mono/ScriptComponents.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRegistration.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/ScriptComponentServices.h"
#include "Runtime/objects/ScriptingObjects.h"

using Velto::Component;
using Velto::GameObject;

namespace
{
// Callers that need only the yes or no pass a null errorOut, so each refusal goes through here and
// the text is dropped when nobody asked for it.
void SetError(EngineString* errorOut, const EngineString& message)
{
    if (errorOut != nullptr)
        *errorOut = message;
}

// The managed class of a component: a script's class, else the class the
// scripting manager maps to its class ID.
ScriptingClassPtr ManagedClassOfEntry(ClassID classID, ScriptingClassPtr scriptClass)
{
    // The script class has to win: script components share one class ID, so the ID cannot tell two
    // scripts apart.
    if (scriptClass != nullptr)
        return scriptClass;
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetClassForClassID(classID) : nullptr;
}

// Matches by inheritance, not equality: a component of a derived class also satisfies a request
// for its base class. Script components answer with their own class, others with the class mapped
// to their ID.
bool IsComponentOfScriptClass(const Component& component, ScriptingClassPtr klass)
{
    ScriptingClassPtr own = nullptr;
    if (component.GetClassID() == kClassMonoBehaviour)
        own = static_cast<const MonoBehaviour&>(component).GetScriptClass();
    else
        own = ManagedClassOfEntry(component.GetClassID(), nullptr);
    return ScriptingClassIsSubclassOf(own, klass);
}

// One of the static attribute helpers, called with the script's type object.
ScriptingObjectPtr InvokeAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr scriptClass)
{
    // A helper method that was not resolved counts as "no answer": the callers get null in place
    // of an array or type object.
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation = ScriptingInvocation::ConstructWithMethod(method);
    // The managed helper expects the type object as its single argument, not the native class
    // pointer.
    invocation.arguments.AddObject(ScriptingClassGetSystemType(scriptClass));
    return invocation.Invoke();
}

const CommonScriptingClasses* CommonClasses()
{
    return GetCommonScriptingClassesPtr();
}

// Returns the class that sets the single-instance limit, which can be a base of scriptClass rather
// than scriptClass itself. Null means that no limit is known, also when the common classes are not
// available.
ScriptingClassPtr FindDisallowMultipleParentType(ScriptingClassPtr scriptClass)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr)
        return nullptr;
    return ScriptingClassFromSystemType(
        InvokeAttributeHelper(common->attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, scriptClass));
}

// Runs three checks in order and stops at the first refusal, whose text goes to errorOut. Nothing
// is attached to the object here; addList and pending are only handed on to CanAddComponent for
// the types the script requires.
bool CheckScriptComponentRules(GameObject& go, ScriptingClassPtr scriptClass, ComponentAddList& addList,
                               ComponentAddList& pending, EngineString* errorOut)
{
    // 1. The script asset's load state.
    MonoScript* script = FindMonoScriptForClass(scriptClass);
    // A class without a script asset skips this check and goes on to the next two, where its plain
    // class name stands in for the asset's name in messages.
    if (script != nullptr)
    {
        const int state = script->GetScriptTypeState();
        // The state alone decides the refusal; the chain below only picks the wording, so its
        // order matters. An editor script whose class is also abstract gets the editor message,
        // because that test comes before the abstract one. The last branch takes every state not
        // named above it.
        if (state != kScriptTypeValid)
        {
            const char* name = script->GetName();
            EngineString message;
            if (state == kScriptTypeClassNameMismatch)
                message = FormatString("Can't add script behaviour %s. The scripts file name does not match the name "
                                       "of the class defined in the script!",
                                       name);
            else if (script->IsEditorScript())
                message = FormatString("Can't add script behaviour %s because it is an editor script. To attach a "
                                       "script it needs to be outside the 'Editor' folder.",
                                       name);
            else if (state == kScriptTypeInterface)
                message = FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
            else if (state == kScriptTypeAbstract)
                message = FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
            else if (state == kScriptTypeNoClassInfo)
                message = FormatString("Script %s has not finished compilation yet. Please wait until compilation of "
                                       "the script has finished and try again.",
                                       name);
            else if (state == kScriptTypeGeneric)
                message =
                    FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
            else
                message = FormatString("Can't add script behaviour %s. The script needs to derive from "
                                       "MonoBehaviour!",
                                       name);
            SetError(errorOut, message);
            return false;
        }
    }

    // 2. Single-instance attribute.
    const EngineString scriptName =
        script ? script->GetScriptClassName() : EngineString(ScriptingClassGetName(scriptClass));
    // The limit covers the whole family below the parent. If B and C both derive from a limited
    // class P, adding C to an object that has B is refused.
    if (ScriptingClassPtr parent = FindDisallowMultipleParentType(scriptClass))
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            // This test is what makes the static_cast below valid.
            if (go.GetComponentClassIDAtIndex(i) != kClassMonoBehaviour)
                continue;
            ScriptingClassPtr existing = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i)).GetScriptClass();
            if (!ScriptingClassIsSubclassOf(existing, parent))
                continue;
            // When the existing component is of the limiting class itself, one name explains the
            // refusal. When it is a subclass, the longer text also names the parent, since the two
            // scripts may look unrelated to the user.
            if (existing == parent)
                SetError(errorOut, FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                                                "object!",
                                                scriptName.c_str(), go.GetName(), ScriptingClassGetName(existing)));
            else
                SetError(errorOut, FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                                                "object!\nA GameObject can only contain one '%s' component",
                                                scriptName.c_str(), go.GetName(), ScriptingClassGetName(existing),
                                                ScriptingClassGetName(parent)));
            return false;
        }
    }

    // 3. Types the script requires.
    const CommonScriptingClasses* common = CommonClasses();
    // Without the common classes the required types cannot be read, so the script is accepted on
    // the first two checks alone.
    if (common == nullptr)
        return true;
    ScriptingArrayPtr types = InvokeAttributeHelper(common->attributeHelperEngine_GetRequiredComponents, scriptClass);
    const int count = GetScriptingArrayLength(types);
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr required = ScriptingClassFromSystemType(GetScriptingArrayElement(types, i));
        // An entry that does not resolve to a class is skipped and does not refuse the script.
        if (required == nullptr)
            continue;
        bool present = false;
        // Entries of the pending list count as present, so a requirement they already meet is not
        // requested again. The list is walked afresh for each required type, so an entry added
        // while handling one type counts for the next.
        for (const ComponentAddEntry& entry : pending)
            present |= ScriptingClassIsSubclassOf(ManagedClassOfEntry(entry.classID, entry.scriptClass), required);
        // Runs only while nothing has matched: a hit in the pending list skips the loop, and a hit
        // on the object ends it.
        for (int c = 0; c < go.GetComponentCount() && !present; ++c)
            present |= IsComponentOfScriptClass(go.GetComponentAtIndex(c), required);
        if (present)
            continue;

        ClassID classToAdd = -1;
        ScriptingClassPtr scriptToAdd = nullptr;
        // The lookup sees the short name only, so the namespace is compared as well. A script
        // class in another namespace that shares its name with an engine component then goes to
        // the script branch.
        const ClassID engineClass = NameToClassID(ScriptingClassGetName(required));
        if (CompareCaseInsensitive(ScriptingClassGetNamespace(required), "VeltoEngine") == 0 && engineClass != -1 &&
            IsDerivedFrom(engineClass, kClassComponent))
        {
            classToAdd = engineClass;
        }
        else
        {
            // A type that is neither an engine component nor backed by a script asset cannot be
            // added from here, so the requirement is passed over and the script is not refused for
            // it.
            if (FindMonoScriptForClass(required) == nullptr)
                continue;
            classToAdd = kClassMonoBehaviour;
            scriptToAdd = required;
        }
        // A requirement that cannot be met refuses the script that asked for it, and errorOut then
        // carries the reason given for the required type.
        if (!CheckRequiredClassIsConcrete(go, classToAdd, errorOut))
            return false;
        if (!CanAddComponent(go, classToAdd, scriptToAdd, addList, pending, errorOut))
            return false;
    }
    return true;
}

// The object model hands over only objects of the script component class.
const MonoBehaviour& AsBehaviour(const Object& object)
{
    VELTO_ASSERT(object.Is<MonoBehaviour>());
    return static_cast<const MonoBehaviour&>(object);
}

// The overload for callers that change the component; the same precondition holds, as the cast
// itself checks nothing.
MonoBehaviour& AsBehaviour(Object& object)
{
    VELTO_ASSERT(object.Is<MonoBehaviour>());
    return static_cast<MonoBehaviour&>(object);
}

// The object model's operations on script components and script assets.
class ScriptComponentsModule final : public IScriptComponents
{
public:
    ScriptingClassPtr GetScriptClass(const Component& behaviour) override
    {
        return AsBehaviour(behaviour).GetScriptClass();
    }
    EngineString GetScriptClassName(const Component& behaviour) override
    {
        return AsBehaviour(behaviour).GetScriptClassName();
    }
    EngineString GetScriptFullClassName(const Component& behaviour) override
    {
        return AsBehaviour(behaviour).GetScriptFullClassName();
    }
    bool IsWillBeDestroyed(const Component& behaviour) override { return AsBehaviour(behaviour).IsWillBeDestroyed(); }
    // Accepts any object, unlike the methods above: the cast is checked, and an object that is not
    // a script component gives 0.
    InstanceID GetScriptAssetID(Object& object) override
    {
        MonoBehaviour* behaviour = dynamic_instanceid_cast<MonoBehaviour>(&object);
        return behaviour ? behaviour->GetScriptPPtr().GetInstanceID() : 0;
    }
    // The leading :: selects the free function; without it the name would find this method and
    // call itself without end.
    int GetScriptExecutionOrder(InstanceID id) override { return ::GetScriptExecutionOrder(id); }
    // When an asset is given, klass is ignored and the class is taken from the asset, so the
    // component and its asset agree. Without an asset the component is bound to the class alone.
    void BindNewScriptComponent(Component& component, ScriptingClassPtr klass, MonoScript* script) override
    {
        MonoBehaviour& behaviour = AsBehaviour(component);
        if (script != nullptr)
            behaviour.SetScript(script->GetClass(), nullptr, script);
        else
            behaviour.SetScriptClass(klass);
    }
    // If scriptObject is not a script asset, the component is left as it was.
    void BindLoadedScript(Object& behaviour, Object* scriptObject) override
    {
        MonoScript* monoScript = dynamic_instanceid_cast<MonoScript>(scriptObject);
        if (monoScript != nullptr)
            AsBehaviour(behaviour).SetScript(monoScript->GetClass(), nullptr, monoScript);
    }
    void SetupCloneScript(Object& clone, Object& source) override
    {
        MonoBehaviour::SetupCloneScript(AsBehaviour(clone), AsBehaviour(source));
    }
    MonoScript* FindScriptForClass(ScriptingClassPtr klass) override { return FindMonoScriptForClass(klass); }
    MonoScript* FindScriptByClassName(const char* name) override { return FindMonoScriptByClassName(name); }
    ScriptingClassPtr GetClassOfScript(MonoScript& script) override { return script.GetClass(); }
    // On false, out is left untouched, so callers must test the result before they use the text.
    bool GetScriptAssetFullClassName(Object* script, EngineString& out) override
    {
        MonoScript* monoScript = dynamic_instanceid_cast<MonoScript>(script);
        if (monoScript == nullptr)
            return false;
        out = monoScript->GetScriptFullClassName();
        return true;
    }
    bool CheckScriptComponent(GameObject& go, ScriptingClassPtr scriptClass, ComponentAddList& addList,
                              ComponentAddList& pending, EngineString* errorOut) override
    {
        return CheckScriptComponentRules(go, scriptClass, addList, pending, errorOut);
    }
};

// The service keeps a pointer to this object, so it has static lifetime. It has no data members of
// its own.
ScriptComponentsModule gScriptComponentsModule;
} // namespace

void InstallScriptComponents()
{
    Service<IScriptComponents>::Set(&gScriptComponentsModule);
    Service<IScriptingObjects>::Set(&GetScriptingObjectsModule());
}

// Classes derived from the script base class are added by class; any other is looked up by name
// among the engine's classes. Returns the managed object of the new component, or null after
// logging the reason.
ScriptingObjectPtr AddComponentWithType(GameObject& go, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    VELTO_FAIL_IF_MODE_V(klass == nullptr, "AddComponent asking for invalid type", kLogModeWarning, 0, nullptr);
    // Taken before the add, because go may no longer exist afterwards; the failure path then works
    // from the ID.
    const InstanceID goID = go.GetInstanceID();
    EngineString error;
    Component* component = nullptr;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingClassPtr behaviourClass = common ? common->monoBehaviour : nullptr;
    if (behaviourClass != nullptr && ScriptingClassIsSubclassOf(klass, behaviourClass))
    {
        // The asset is created before the add so that the rule check finds one and can test its
        // load state; that check is skipped for a class without an asset.
        if (FindMonoScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        component = AddComponent(go, kClassMonoBehaviour, klass, &error);
    }
    else
    {
        const char* className = ScriptingClassGetName(klass);
        const ClassID classID = NameToClassID(className);
        VELTO_FAIL_IF_MODE_V(
            classID == -1, FormatString("AddComponent asking for \"%s\" which is not a Velto engine type.", className),
            kLogModeWarning, 0, nullptr);
        component = AddComponent(go, classID, nullptr, &error);
    }
    if (component != nullptr)
        return GetOrCreateScriptingObject(component);
    // The message is tied to the game object only if the ID still resolves to the same address;
    // otherwise 0 is passed. The comparison uses the address of go without reading the object.
    VELTO_LOG_ENTRY(error, kLogModeMessage, Object::IDToPointer(goID) == &go ? goID : 0);
    return nullptr;
}

int TagFromManagedString(ICallString name)
{
    // The code below relies on this call not returning, as a null name has no text to convert.
    if (name.IsNull())
        RaiseNullException("Tag: tag name is null.");
    const EngineString text = name.ToUTF8();
    TagManager* tags = GetTagManagerPtr();
    // A missing tag manager is treated like an unknown tag: both give -1 and raise the error
    // below.
    const int tag = tags ? tags->StringToTag(text) : -1;
    if (tag == -1)
        RaiseVeltoException("Tag: %s is not defined.", text.c_str());
    return tag;
}

// Engine classes are matched by class ID. Script components share one ID, so they are matched by
// managed class, and the first match in component order is returned.
Component* FindComponentOfClassOrScript(GameObject& go, ClassID classID, MonoScript* script)
{
    if (classID != kClassMonoBehaviour)
        return go.FindComponentDerivedFrom(classID);
    if (script == nullptr || script->GetClass() == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!IsDerivedFrom(go.GetComponentClassIDAtIndex(i), kClassMonoBehaviour))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(go.GetComponentAtIndex(i));
        ScriptingObjectPtr instance = behaviour.GetInstance();
        // Tests the class of the live managed object, so a behaviour without an instance is never
        // returned. A script derived from the requested one matches too: asking for base P finds
        // an attached B that derives from P.
        if (instance != nullptr && ScriptingClassIsSubclassOf(GetScriptingObjectClass(instance), script->GetClass()))
            return &behaviour;
    }
    return nullptr;
}
