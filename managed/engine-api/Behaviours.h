#pragma once
// VeltoEngine.Behaviour and MonoBehaviour, the yield instructions a coroutine
// hands to the engine, ScriptableObject, SystemInfo, SetupCoroutine (the
// engine's calls by reflection) and the attributes the engine asks about when
// it adds components. The engine drives script components from the native
// side; these classes only forward to internal calls.
#include "managed/engine-api/Objects.h"

#include <initializer_list>
#include <utility>

namespace VeltoEngine
{
struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

struct Coroutine;

struct MonoBehaviour : Behaviour
{
    void Ctor() {}
    void Invoke(String* methodName, float time);
    void InvokeRepeating(String* methodName, float time, float repeatRate);
    void CancelInvoke(String* methodName);
    Coroutine* StartCoroutine_Auto(Object* routine);
    Coroutine* StartCoroutine(Object* routine) { return StartCoroutine_Auto(routine); }
    void StopCoroutineViaEnumerator_Auto(Object* routine);
    void StopCoroutine_Auto(Coroutine* routine);
    void StopCoroutine(Object* routine) { StopCoroutineViaEnumerator_Auto(routine); }
    void StopCoroutine(Coroutine* routine) { StopCoroutine_Auto(routine); }
};

struct YieldInstruction : Object
{
    void Ctor() {}
};

struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;
    void Ctor(float seconds) { m_Seconds = seconds; }
};
AMBREL_ASSERT_OFFSET(WaitForSeconds, m_Seconds, 16)

struct WaitForFixedUpdate : YieldInstruction
{
};

struct WaitForEndOfFrame : YieldInstruction
{
};

// m_Ptr: the native coroutine record.
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
    void ReleaseCoroutine();
    static void Finalize(Object* self);
};
AMBREL_ASSERT_OFFSET(Coroutine, m_Ptr, 16)

struct ScriptableObject : EngineObject
{
    void Ctor();
    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(String* className);
    static ScriptableObject* CreateInstanceFromType(SystemType* type);
    template <typename T> static T* CreateInstance() { return CastTo<T>(CreateInstanceFromType(TypeOf<T>())); }
};

struct SystemInfo : Object
{
    static String* get_operatingSystem();
    static String* get_processorType();
    static int32_t get_systemMemorySize();
    static int32_t get_graphicsShaderLevel();
    static bool get_supportsRenderTextures();
    static bool get_supportsImageEffects();
    static bool get_supports3DTextures();
    static bool get_supportsComputeShaders();
    static bool SupportsRenderTextureFormat(int32_t format);
    static String* get_deviceModel();
};

struct SetupCoroutine : Object
{
    static Object* InvokeMember(Ref<Object> behaviour, String* name, Object* variable);
    static Object* InvokeStatic(Ref<SystemType> klass, String* name, Object* variable);
};

struct RequireComponent : Object
{
    SystemType* m_Type0;
    SystemType* m_Type1;
    SystemType* m_Type2;
    void Ctor(SystemType* requiredComponent) { m_Type0 = requiredComponent; }
    void Ctor2(SystemType* a, SystemType* b)
    {
        m_Type0 = a;
        m_Type1 = b;
    }
};

// RequireComponent's types. Attribute instances carry no constructor
// arguments in this runtime, so a class that carries the attribute names its
// required component classes here, from its registration block: the class's
// namespace and name, then those of each required class. Its subclasses
// require them too.
void AddRequiredComponents(const char* nameSpace, const char* className,
                           std::initializer_list<std::pair<const char*, const char*>> required);

struct AttributeHelperEngine : Object
{
    static SystemType* GetParentTypeDisallowingMultipleInclusion(SystemType* type);
    static ambrel::ArrayOf<SystemType*>* GetRequiredComponents(SystemType* klass);
    static bool CheckIsEditorScript(SystemType* klass);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::Behaviour, "VeltoEngine", "Behaviour")
AMBREL_MANAGED_NAME(VeltoEngine::MonoBehaviour, "VeltoEngine", "MonoBehaviour")
AMBREL_MANAGED_NAME(VeltoEngine::YieldInstruction, "VeltoEngine", "YieldInstruction")
AMBREL_MANAGED_NAME(VeltoEngine::WaitForSeconds, "VeltoEngine", "WaitForSeconds")
AMBREL_MANAGED_NAME(VeltoEngine::WaitForFixedUpdate, "VeltoEngine", "WaitForFixedUpdate")
AMBREL_MANAGED_NAME(VeltoEngine::WaitForEndOfFrame, "VeltoEngine", "WaitForEndOfFrame")
AMBREL_MANAGED_NAME(VeltoEngine::Coroutine, "VeltoEngine", "Coroutine")
AMBREL_MANAGED_NAME(VeltoEngine::ScriptableObject, "VeltoEngine", "ScriptableObject")
AMBREL_MANAGED_NAME(VeltoEngine::SystemInfo, "VeltoEngine", "SystemInfo")
AMBREL_MANAGED_NAME(VeltoEngine::SetupCoroutine, "VeltoEngine", "SetupCoroutine")
AMBREL_MANAGED_NAME(VeltoEngine::RequireComponent, "VeltoEngine", "RequireComponent")
AMBREL_MANAGED_NAME(VeltoEngine::AttributeHelperEngine, "VeltoEngine", "AttributeHelperEngine")

// A script's engine messages register by its members.
#include "managed/engine-api/ScriptMessages.h"
