// Behaviour, MonoBehaviour, yield instructions, Coroutine, ScriptableObject,
// SystemInfo, SetupCoroutine and the component attributes.
#include "managed/engine-api/Behaviours.h"
#include "core/log/Assert.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace VeltoEngine
{
namespace
{
// Behaviour.set_enabled passes its Boolean to the engine as an int32_t, 1 for true and 0 for
// false.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}
} // namespace

// ---- Behaviour ----------------------------------------------------------------
bool Behaviour::get_enabled()
{
    return AMBREL_ICALL("VeltoEngine.Behaviour::get_enabled()", int32_t(*)(Behaviour*))(this) != 0;
}

void Behaviour::set_enabled(bool value)
{
    AMBREL_ICALL("VeltoEngine.Behaviour::set_enabled(System.Boolean)", void (*)(Behaviour*, int32_t))
    (this, ToICallBool(value));
}

// Asks the engine directly and does not derive the answer from get_enabled.
bool Behaviour::get_isActiveAndEnabled()
{
    return AMBREL_ICALL("VeltoEngine.Behaviour::get_isActiveAndEnabled()", int32_t(*)(Behaviour*))(this) != 0;
}

// ---- MonoBehaviour ----------------------------------------------------------------
void MonoBehaviour::Invoke(String* methodName, float time)
{
    // The method is given by name only, and nothing here tests that the behaviour has a method of
    // that name.
    AMBREL_ICALL("VeltoEngine.MonoBehaviour::Invoke(System.String,System.Single)",
                 void (*)(MonoBehaviour*, String*, float))
    (this, methodName, time);
}

// The delay before the first call comes first and the repeat interval second. Both are floats, so
// neither the compiler nor the signature string would show a swap.
void MonoBehaviour::InvokeRepeating(String* methodName, float time, float repeatRate)
{
    AMBREL_ICALL("VeltoEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                 void (*)(MonoBehaviour*, String*, float, float))
    (this, methodName, time, repeatRate);
}

void MonoBehaviour::CancelInvoke(String* methodName)
{
    AMBREL_ICALL("VeltoEngine.MonoBehaviour::CancelInvoke(System.String)", void (*)(MonoBehaviour*, String*))
    (this, methodName);
}

// The routine is typed as a plain Object, while the signature names IEnumerator. Nothing here
// tests that the object implements it, so that is up to the caller.
Coroutine* MonoBehaviour::StartCoroutine_Auto(Object* routine)
{
    return AMBREL_ICALL("VeltoEngine.MonoBehaviour::StartCoroutine_Auto(System.Collections.IEnumerator)",
                        Coroutine * (*)(MonoBehaviour*, Object*))(this, routine);
}

// Identifies the coroutine by its enumerator, whereas StopCoroutine_Auto below takes the Coroutine
// object that StartCoroutine_Auto returned.
void MonoBehaviour::StopCoroutineViaEnumerator_Auto(Object* routine)
{
    AMBREL_ICALL("VeltoEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
                 void (*)(MonoBehaviour*, Object*))
    (this, routine);
}

void MonoBehaviour::StopCoroutine_Auto(Coroutine* routine)
{
    AMBREL_ICALL("VeltoEngine.MonoBehaviour::StopCoroutine_Auto(VeltoEngine.Coroutine)",
                 void (*)(MonoBehaviour*, Coroutine*))
    (this, routine);
}

// ---- Coroutine ----------------------------------------------------------------------
void Coroutine::ReleaseCoroutine()
{
    AMBREL_ICALL("VeltoEngine.Coroutine::ReleaseCoroutine()", void (*)(Coroutine*))(this);
}

// Registered through Finalizer, which is why it takes a plain Object. The downcast is unchecked
// and holds because the Coroutine class is the one that registers it.
void Coroutine::Finalize(Object* self)
{
    // The base finalizer does nothing; an exception would leave afterwards.
    static_cast<Coroutine*>(self)->ReleaseCoroutine();
}

// ---- ScriptableObject ------------------------------------------------------------------
void ScriptableObject::Ctor()
{
    // Hands the object under construction to the engine, which therefore receives an instance that
    // already exists, unlike CreateInstance, where the engine returns one.
    Internal_CreateScriptableObject(this);
}

void ScriptableObject::Internal_CreateScriptableObject(ScriptableObject* self)
{
    AMBREL_ICALL("VeltoEngine.ScriptableObject::Internal_CreateScriptableObject(VeltoEngine.ScriptableObject)",
                 void (*)(ScriptableObject*))
    (self);
}

// Static, so the argument list begins with the class name and no object is passed. The name goes
// on without a test for null or for an existing class.
ScriptableObject* ScriptableObject::CreateInstance(String* className)
{
    return AMBREL_ICALL("VeltoEngine.ScriptableObject::CreateInstance(System.String)",
                        ScriptableObject * (*)(String*))(className);
}

ScriptableObject* ScriptableObject::CreateInstanceFromType(SystemType* type)
{
    return AMBREL_ICALL("VeltoEngine.ScriptableObject::CreateInstanceFromType(System.Type)",
                        ScriptableObject * (*)(SystemType*))(type);
}

// ---- SystemInfo ----------------------------------------------------------------------------
String* SystemInfo::get_operatingSystem()
{
    // The SystemInfo queries are static, so their function types have no object parameter. Those
    // that answer yes or no return an int32_t, which is compared with 0.
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_operatingSystem()", String * (*)())();
}
String* SystemInfo::get_processorType()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_processorType()", String * (*)())();
}
int32_t SystemInfo::get_systemMemorySize()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_systemMemorySize()", int32_t(*)())();
}
int32_t SystemInfo::get_graphicsShaderLevel()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_graphicsShaderLevel()", int32_t(*)())();
}
bool SystemInfo::get_supportsRenderTextures()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_supportsRenderTextures()", int32_t(*)())() != 0;
}
bool SystemInfo::get_supportsImageEffects()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_supportsImageEffects()", int32_t(*)())() != 0;
}
bool SystemInfo::get_supports3DTextures()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_supports3DTextures()", int32_t(*)())() != 0;
}
bool SystemInfo::get_supportsComputeShaders()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_supportsComputeShaders()", int32_t(*)())() != 0;
}
// The signature names the RenderTextureFormat enum, but the value travels as a plain int32_t and
// is not checked against the enum's range.
bool SystemInfo::SupportsRenderTextureFormat(int32_t format)
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::SupportsRenderTextureFormat(VeltoEngine.RenderTextureFormat)",
                        int32_t(*)(int32_t))(format) != 0;
}
String* SystemInfo::get_deviceModel()
{
    return AMBREL_ICALL("VeltoEngine.SystemInfo::get_deviceModel()", String * (*)())();
}

// ---- SetupCoroutine ------------------------------------------------------------------------------
namespace
{
// Gives text such as: Method 'Game.Enemy.Run' not found. InvokeByName passes the class where its
// search began, so the message names that class even though the parents were searched too.
[[noreturn]] void RaiseMissingMethod(const ambrel::Class* klass, const std::string& name)
{
    const std::string text = "Method '" + ambrel::GetTypeFullName(&klass->byValue) + "." + name + "' not found.";
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "MissingMethodException", text.c_str()));
}

// Whether the argument can be passed as the parameter without conversion.
bool Accepts(const ambrel::Type* param, ambrel::Object* argument)
{
    // Null fits a reference parameter but not a value type. InvokeByName does not get here with
    // null, since it counts a null variable as no argument.
    if (argument == nullptr)
        return !param->klass->valueType;
    // Only the class relation counts and no number is widened, so a boxed Int32 is refused for a
    // Single parameter.
    return ambrel::IsSubclassOf(argument->klass, param->klass);
}

// What reflection does with binding flags "invoke, public, non-public" and an
// instance or a static lookup: the first method of that name, the most derived
// class first, whose parameters take the arguments.
ambrel::Object* InvokeByName(ambrel::Class* klass, ambrel::Object* target, const std::string& name,
                             ambrel::Object* variable, bool isStatic)
{
    // A null variable means no argument at all. Passing null therefore selects a method without
    // parameters, not a one-parameter method that would receive null.
    const size_t count = variable ? 1 : 0;
    // Starting at klass and moving to the parents lets a method of a derived class win over one of
    // the same name in a base. Visibility is not tested, so private methods are found as well,
    // those of base classes included.
    for (ambrel::Class* k = klass; k != nullptr; k = k->parent)
        for (const ambrel::Method* m : k->methods)
        {
            const bool methodStatic = (m->flags & ambrel::kMethodStatic) != 0;
            // A candidate needs the right name, the right kind (static or instance) and the right
            // number of parameters. An open generic definition is passed over, because it cannot
            // run without type arguments.
            if (m->name != name || methodStatic != isStatic || m->params.size() != count || m->genericDefinition)
                continue;
            void* args[1] = {nullptr};
            if (count == 1)
            {
                // The first candidate with a matching name and count decides. If its parameter
                // refuses the argument, the search ends with this exception, and neither later
                // overloads nor base classes are tried.
                if (!Accepts(m->params[0], variable))
                {
                    const std::string text = "Object of type '" + ambrel::GetTypeFullName(&variable->klass->byValue) +
                                             "' cannot be converted to type '" + ambrel::GetTypeFullName(m->params[0]) +
                                             "'.";
                    ambrel::Raise(
                        ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException", text.c_str()));
                }
                // Invoke wants the address of the raw value for a value type and the object itself
                // for a reference. A boxed Int32 holding 5 is thus passed as a pointer to the 5
                // inside the box.
                args[0] = m->params[0]->klass->valueType ? ambrel::Unbox(variable) : variable;
            }
            // An exception from the invoked method arrives here and is raised again, so the caller
            // sees it in place of a result.
            ambrel::Object* exception = nullptr;
            ambrel::Object* result = ambrel::Invoke(m, target, args, &exception);
            if (exception != nullptr)
                ambrel::Raise(exception);
            return result;
        }
    // Reached when neither klass nor any of its parents has a candidate.
    RaiseMissingMethod(klass, name);
}
} // namespace

Object* SetupCoroutine::InvokeMember(Ref<Object> behaviour, String* name, Object* variable)
{
    // The search starts at the object's run-time class, so a method declared in the script's own
    // class is found before one in a base. Only instance methods match.
    return InvokeByName(behaviour->klass, behaviour, ambrel::StringToUTF8(name), variable, false);
}

Object* SetupCoroutine::InvokeStatic(Ref<SystemType> klass, String* name, Object* variable)
{
    // There is no target object here. The managed Type is turned into its runtime class, and only
    // static methods match.
    return InvokeByName(klass->type, nullptr, ambrel::StringToUTF8(name), variable, true);
}

// ---- AttributeHelperEngine -----------------------------------------------------------------------
namespace
{
// Marks where the attribute walks below stop: MonoBehaviour itself and its bases are not examined.
ambrel::Class* EngineMonoBehaviour()
{
    return ManagedClassOf<MonoBehaviour>();
}

// Looks an engine attribute class up once and remembers the answer. A failed lookup is remembered
// as null too, so callers must test the result. The cache keeps the name pointer and not a copy of
// the text, so the name has to outlive the cache; the callers pass string literals.
ambrel::Class* AttributeClass(const char* name)
{
    static std::vector<std::pair<const char*, ambrel::Class*>> cache;
    for (auto& entry : cache)
        if (std::strcmp(entry.first, name) == 0)
            return entry.second;
    ambrel::Class* klass = ambrel::FindClassInAnyImage("VeltoEngine", name);
    cache.emplace_back(name, klass);
    return klass;
}

// Examines the attributes of klass alone; callers that want inheritance walk the parents
// themselves. The match is on the exact class, so an attribute derived from the wanted one does
// not count.
bool HasOwnAttribute(const ambrel::Class* klass, const ambrel::Class* attribute)
{
    VELTO_ASSERT(klass != nullptr);
    for (const ambrel::Class* a : klass->attributes)
        if (a == attribute)
            return true;
    return false;
}
} // namespace

// Returns the marked class closest to MonoBehaviour, not the one closest to type. Say C derives
// from B, B from A and A from MonoBehaviour, with A and B marked: the chain is C, B, A, and the
// backward walk meets A first and returns it. A null type, or a chain without the attribute, gives
// null.
SystemType* AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(SystemType* type)
{
    ambrel::Class* attribute = AttributeClass("DisallowMultipleComponent");
    std::vector<ambrel::Class*> chain;
    for (ambrel::Class* k = type ? type->type : nullptr; k != nullptr && k != EngineMonoBehaviour(); k = k->parent)
        chain.push_back(k);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (attribute != nullptr && HasOwnAttribute(*it, attribute))
            return ambrel::GetSystemType(*it);
    return nullptr;
}

namespace
{
// The requirements of one class, held as names instead of class pointers. They are resolved when
// GetRequiredComponents runs, so a row can be added before its classes can be looked up.
struct RequiredComponentsRow
{
    std::string nameSpace, className;
    std::vector<std::pair<std::string, std::string>> required;
};
std::vector<RequiredComponentsRow>& RequiredComponentRows()
{
    // A static inside the function is built on first use, so rows can be added during static
    // initialisation without depending on the order in which source files are initialised.
    static std::vector<RequiredComponentsRow> rows;
    return rows;
}
} // namespace

// Copies the names, so the caller's strings need to last only for this call. Each call appends a
// row: a second call for the same class adds to the first and does not replace it.
void AddRequiredComponents(const char* nameSpace, const char* className,
                           std::initializer_list<std::pair<const char*, const char*>> required)
{
    RequiredComponentsRow row{nameSpace, className, {}};
    for (const auto& r : required)
        row.required.emplace_back(r.first, r.second);
    RequiredComponentRows().push_back(std::move(row));
}

ambrel::ArrayOf<SystemType*>* AttributeHelperEngine::GetRequiredComponents(SystemType* klass)
{
    // Attribute instances carry no constructor arguments in this runtime: the
    // required types are the rows of the class and of its bases (the
    // requirement is inherited, as the attribute is).
    std::vector<ambrel::Class*> found;
    // The class's own requirements come first, then those of its bases. Duplicates stay, so a
    // component required by both a class and its base is listed twice. A required name for which
    // no class is found is left out.
    for (ambrel::Class* k = klass ? klass->type : nullptr; k != nullptr && k != EngineMonoBehaviour(); k = k->parent)
        for (const RequiredComponentsRow& row : RequiredComponentRows())
            if (row.className == k->name && row.nameSpace == k->nameSpace)
                for (const auto& r : row.required)
                    if (ambrel::Class* c = ambrel::FindClassInAnyImage(r.first.c_str(), r.second.c_str()))
                        found.push_back(c);
    // No requirements are reported as null, not as an empty array, so the caller must test before
    // it reads a length.
    if (found.empty())
        return nullptr;
    // Managed arrays have a fixed length, which is why the classes are gathered in a vector first
    // and the array is created once their number is known.
    auto* types = static_cast<ambrel::ArrayOf<SystemType*>*>(
        ambrel::NewArray(ManagedClassOf<SystemType>(), static_cast<uintptr_t>(found.size())));
    for (size_t i = 0; i < found.size(); ++i)
        (*types)[i] = ambrel::GetSystemType(found[i]);
    return types;
}

// True when klass or a base below MonoBehaviour carries ExecuteInEditMode, so the mark is
// inherited. A null klass gives false, and so does an attribute class that cannot be found.
bool AttributeHelperEngine::CheckIsEditorScript(SystemType* klass)
{
    ambrel::Class* attribute = AttributeClass("ExecuteInEditMode");
    for (ambrel::Class* k = klass ? klass->type : nullptr; k != nullptr && k != EngineMonoBehaviour(); k = k->parent)
        if (attribute != nullptr && HasOwnAttribute(k, attribute))
            return true;
    return false;
}
} // namespace VeltoEngine

// The strings below are the names under which managed code sees these members, so renaming a C++
// method must not change them.
AMBREL_CLASSES(VeltoEngineBehaviours)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::Object;
    using VeltoEngine::String;

    DefineClass<Behaviour>(kEngineAssembly, "VeltoEngine", "Behaviour")
        .Parent("VeltoEngine", "Component")
        .Method<&Behaviour::get_enabled>("get_enabled")
        .Method<&Behaviour::set_enabled>("set_enabled")
        .Method<&Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");

    // StopCoroutine has two overloads, and each cast selects one of them. They share a managed
    // name and differ in taking an enumerator or a Coroutine.
    DefineClass<MonoBehaviour>(kEngineAssembly, "VeltoEngine", "MonoBehaviour")
        .Parent("VeltoEngine", "Behaviour")
        .Method<&MonoBehaviour::Ctor>(".ctor")
        .Method<&MonoBehaviour::Invoke>("Invoke")
        .Method<&MonoBehaviour::InvokeRepeating>("InvokeRepeating")
        .Method<&MonoBehaviour::CancelInvoke>("CancelInvoke")
        .Method<&MonoBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto")
        .Method<&MonoBehaviour::StartCoroutine>("StartCoroutine")
        .Method<&MonoBehaviour::StopCoroutineViaEnumerator_Auto>("StopCoroutineViaEnumerator_Auto")
        .Method<&MonoBehaviour::StopCoroutine_Auto>("StopCoroutine_Auto")
        .Method<static_cast<void (MonoBehaviour::*)(Object*)>(&MonoBehaviour::StopCoroutine)>("StopCoroutine")
        .Method<static_cast<void (MonoBehaviour::*)(Coroutine*)>(&MonoBehaviour::StopCoroutine)>("StopCoroutine");

    DefineClass<YieldInstruction>(kEngineAssembly, "VeltoEngine", "YieldInstruction")
        .Method<&YieldInstruction::Ctor>(".ctor");
    DefineClass<WaitForSeconds>(kEngineAssembly, "VeltoEngine", "WaitForSeconds")
        .Parent("VeltoEngine", "YieldInstruction")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Seconds", &WaitForSeconds::m_Seconds, kFieldPrivate)
        .Method<&WaitForSeconds::Ctor>(".ctor");
    DefineClass<WaitForFixedUpdate>(kEngineAssembly, "VeltoEngine", "WaitForFixedUpdate")
        .Parent("VeltoEngine", "YieldInstruction")
        .Flags(kTypePublic | kTypeSealed);
    DefineClass<WaitForEndOfFrame>(kEngineAssembly, "VeltoEngine", "WaitForEndOfFrame")
        .Parent("VeltoEngine", "YieldInstruction")
        .Flags(kTypePublic | kTypeSealed);
    // ReleaseCoroutine is private to managed code; the finalizer is what calls it, when a
    // Coroutine object is collected.
    DefineClass<Coroutine>(kEngineAssembly, "VeltoEngine", "Coroutine")
        .Parent("VeltoEngine", "YieldInstruction")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Ptr", &Coroutine::m_Ptr, kFieldPrivate)
        .Method<&Coroutine::ReleaseCoroutine>("ReleaseCoroutine", kMethodPrivate)
        .Finalizer(&Coroutine::Finalize);

    // CreateInstance is registered twice: the form that takes a class name has a C++ body, while
    // the generic form is only a definition, with no function attached. The form that takes a Type
    // keeps its own name.
    DefineClass<ScriptableObject>(kEngineAssembly, "VeltoEngine", "ScriptableObject")
        .Parent("VeltoEngine", "Object")
        .Method<&ScriptableObject::Ctor>(".ctor")
        .Method<&ScriptableObject::Internal_CreateScriptableObject>("Internal_CreateScriptableObject", kMethodPrivate)
        .Method<static_cast<ScriptableObject* (*)(String*)>(&ScriptableObject::CreateInstance)>("CreateInstance")
        .Method<&ScriptableObject::CreateInstanceFromType>("CreateInstanceFromType")
        .GenericMethodDefinition("CreateInstance", TypeRef{"", "!0"}, {});

    DefineClass<SystemInfo>(kEngineAssembly, "VeltoEngine", "SystemInfo")
        .Flags(kTypePublic | kTypeSealed)
        .Method<&SystemInfo::get_operatingSystem>("get_operatingSystem")
        .Method<&SystemInfo::get_processorType>("get_processorType")
        .Method<&SystemInfo::get_systemMemorySize>("get_systemMemorySize")
        .Method<&SystemInfo::get_graphicsShaderLevel>("get_graphicsShaderLevel")
        .Method<&SystemInfo::get_supportsRenderTextures>("get_supportsRenderTextures")
        .Method<&SystemInfo::get_supportsImageEffects>("get_supportsImageEffects")
        .Method<&SystemInfo::get_supports3DTextures>("get_supports3DTextures")
        .Method<&SystemInfo::get_supportsComputeShaders>("get_supportsComputeShaders")
        .Method<&SystemInfo::SupportsRenderTextureFormat>("SupportsRenderTextureFormat")
        .Method<&SystemInfo::get_deviceModel>("get_deviceModel");

    DefineClass<SetupCoroutine>(kEngineAssembly, "VeltoEngine", "SetupCoroutine")
        .Method<&SetupCoroutine::InvokeMember>("InvokeMember")
        .Method<&SetupCoroutine::InvokeStatic>("InvokeStatic");

    // For this mark and ExecuteInEditMode only their presence on a class counts, so they are bare
    // objects without fields. AttributeClass finds them by exactly these names; if a name changed
    // on one side, the checks would behave as if no class were marked.
    DefineClass(kEngineAssembly, "VeltoEngine", "DisallowMultipleComponent", sizeof(ambrel::Object))
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed);
    DefineClass(kEngineAssembly, "VeltoEngine", "ExecuteInEditMode", sizeof(ambrel::Object))
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed);
    // GetRequiredComponents does not read these fields. It works from the rows that
    // AddRequiredComponents stores, so a new requirement needs a row there to take effect.
    DefineClass<RequireComponent>(kEngineAssembly, "VeltoEngine", "RequireComponent")
        .Parent("System", "Attribute")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Type0", &RequireComponent::m_Type0)
        .Field("m_Type1", &RequireComponent::m_Type1)
        .Field("m_Type2", &RequireComponent::m_Type2)
        .Method<&RequireComponent::Ctor>(".ctor")
        .Method<&RequireComponent::Ctor2>(".ctor");

    DefineClass<AttributeHelperEngine>(kEngineAssembly, "VeltoEngine", "AttributeHelperEngine")
        .Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
            "GetParentTypeDisallowingMultipleInclusion")
        .Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents")
        .Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
}
