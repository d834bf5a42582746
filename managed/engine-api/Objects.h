#pragma once
// The managed engine objects: VeltoEngine.Object (C++ EngineObject, as
// VeltoEngine::Object already names the runtime's root object here),
// Component, GameObject, Transform and RectTransform. Wrappers hold no state
// of their own beyond the instance ID and the native pointer; everything else
// goes through internal calls. The templates are the generic members
// (GetComponent<T> and the like) for managed code written in C++.
#include <cstdint>

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/New.h"
#include "Platform/ambrel/Strings.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/MathTypes.h"

namespace VeltoEngine
{
using ambrel::SystemType;
// Fields, locals and parameters of managed classes hold Ref<T>: its truth
// test and comparison follow the destroyed-object rule of engine objects.
using ambrel::Ref;
using ambrel::RaiseNullReference;
// System.Object.ToString of any managed object, its class's override
// (System.Object has no C++ body to name in a CallVirtual).
using ObjectToString = ambrel::InterfaceMethod<ambrel::Object, "ToString", ambrel::String*()>;

constexpr const char* kEngineAssembly = "VeltoEngine.dll";

enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

// ---- class lookups and casts of managed C++ code --------------------------
// The managed class of a C++ managed type, found once by its managed name.
template <typename T>
ambrel::Class* ManagedClassOf()
{
    return ambrel::ClassOf<T>();
}
// `new T(args...)` of managed code (Platform/ambrel/New.h).
using ambrel::New;
template <typename T>
SystemType* TypeOf()
{
    // Type objects live as long as their class: found once, like the class.
    static SystemType* const type = ambrel::GetSystemType(ManagedClassOf<T>());
    return type;
}
[[noreturn]] void RaiseInvalidCast(const ambrel::Class* from, const ambrel::Class* to);
[[noreturn]] void RaiseArgument(const char* message);
// A cast that tests the type: null stays null, another class throws
// InvalidCastException.
template <typename T>
T* CastTo(ambrel::Object* object)
{
    if (object == nullptr)
        return nullptr;
    ambrel::Class* target = ManagedClassOf<T>();
    if (!ambrel::IsSubclassOf(object->klass, target))
        RaiseInvalidCast(object->klass, target);
    return static_cast<T*>(object);
}
// The "as" test: null for another class.
template <typename T>
T* As(ambrel::Object* object)
{
    return object != nullptr && ambrel::IsSubclassOf(object->klass, ManagedClassOf<T>()) ? static_cast<T*>(object)
                                                                                           : nullptr;
}

struct Component;
struct GameObject;
struct Transform;

// VeltoEngine.Object: the native object's instance ID (+16) and address (+24).
struct EngineObject : Object
{
    int32_t m_InstanceID;
    void* m_CachedPtr;

    void Ctor() {}
    int32_t GetInstanceID() const { return m_InstanceID; }
    int32_t GetHashCode() const { return m_InstanceID; }
    void* GetCachedPtr() const { return m_CachedPtr; }

    static bool HasLiveNativeObject(EngineObject* o) { return o->m_CachedPtr != nullptr; }
    static bool CompareBaseObjects(EngineObject* lhs, EngineObject* rhs);
    static bool op_Equality(EngineObject* x, EngineObject* y) { return CompareBaseObjects(x, y); }
    static bool op_Inequality(EngineObject* x, EngineObject* y) { return !CompareBaseObjects(x, y); }
    bool Equals(Object* other);
    // The truth test: a reference whose native object exists.
    static bool op_Implicit(EngineObject* exists) { return exists != nullptr && HasLiveNativeObject(exists); }

    String* ToString();
    String* get_name();
    void set_name(String* value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);

    static void Destroy(EngineObject* obj, float t);
    static void Destroy(EngineObject* obj) { Destroy(obj, 0.0f); }
    static void DestroyImmediate(EngineObject* obj, bool allowDestroyingAssets);
    static void DestroyImmediate(EngineObject* obj) { DestroyImmediate(obj, false); }
    static void DestroyObject(EngineObject* obj, float t);
    static void DestroyObject(EngineObject* obj) { DestroyObject(obj, 0.0f); }
    static void DontDestroyOnLoad(EngineObject* target);

    static ambrel::ArrayOf<EngineObject*>* FindObjectsOfType(SystemType* type);
    static EngineObject* FindObjectOfType(SystemType* type);

    static EngineObject* Internal_CloneSingle(EngineObject* data);
    static EngineObject* Internal_InstantiateSingle(EngineObject* data, Vector3 pos, Quaternion rot);
    static void CheckNullArgument(Object* arg, String* message);
    static void CheckNullArgument(Object* arg, const char* message);
    static EngineObject* Instantiate(EngineObject* original, Vector3 position, Quaternion rotation);

    template <typename T>
    static T* Instantiate(T* original)
    {
        CheckNullArgument(original, kInstantiateNullMessage);
        return CastTo<T>(Internal_CloneSingle(original));
    }
    template <typename T>
    static ambrel::ArrayOf<T*>* ConvertObjects(ambrel::ArrayOf<EngineObject*>* rawObjects)
    {
        if (rawObjects == nullptr)
            return nullptr;
        auto* result = static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(ManagedClassOf<T>(), rawObjects->length));
        for (uintptr_t i = 0; i < rawObjects->length; ++i)
            (*result)[i] = CastTo<T>((*rawObjects)[i]);
        return result;
    }
    template <typename T>
    static ambrel::ArrayOf<T*>* FindObjectsOfType()
    {
        return ConvertObjects<T>(FindObjectsOfType(TypeOf<T>()));
    }
    template <typename T>
    static T* FindObjectOfType()
    {
        return CastTo<T>(FindObjectOfType(TypeOf<T>()));
    }

    static constexpr const char* kInstantiateNullMessage = "The Object you want to instantiate is null.";
};
AMBREL_ASSERT_OFFSET(EngineObject, m_InstanceID, 16)
AMBREL_ASSERT_OFFSET(EngineObject, m_CachedPtr, 24)
static_assert(sizeof(EngineObject) == 32, "VeltoEngine.Object layout");

// The local of the typed fast path: the result slot, then the address just
// past it, which the engine writes through.
template <typename T>
struct CastHelper
{
    T* t;
    void* onePointerFurtherThanT;
};

// The internal calls the typed accessors use.
void GameObjectGetComponentFastPath(GameObject* self, SystemType* type, void* oneFurtherThanResultValue);
void ComponentGetComponentFastPath(Component* self, SystemType* type, void* oneFurtherThanResultValue);
void ComponentGetComponentsForListInternal(Component* self, SystemType* searchType, Object* resultList);
Object* GameObjectGetComponentsInternal(GameObject* self, SystemType* type, bool useSearchTypeAsArrayReturnType,
                                        bool recursive, bool includeInactive, bool reverse, Object* resultList);

struct Component : EngineObject
{
    Transform* get_transform();
    GameObject* get_gameObject();
    Component* GetComponent(SystemType* type);
    Component* GetComponentInChildren(SystemType* t);
    Component* GetComponentInParent(SystemType* t);
    String* get_tag();
    void BroadcastMessage(String* methodName, Object* parameter, SendMessageOptions options);
    void BroadcastMessage(String* methodName, SendMessageOptions options)
    {
        BroadcastMessage(methodName, nullptr, options);
    }

    template <typename T>
    T* GetComponent()
    {
        CastHelper<T> castHelper{};
        castHelper.onePointerFurtherThanT = &castHelper.t + 1;
        ComponentGetComponentFastPath(this, TypeOf<T>(), castHelper.onePointerFurtherThanT);
        return castHelper.t;
    }
    template <typename T>
    T* GetComponentInChildren()
    {
        return CastTo<T>(GetComponentInChildren(TypeOf<T>()));
    }
    template <typename T>
    T* GetComponentInParent()
    {
        return CastTo<T>(GetComponentInParent(TypeOf<T>()));
    }
    template <typename T>
    ambrel::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive = false);
    template <typename T>
    void GetComponentsInChildren(bool includeInactive, ambrel::List* result);
    template <typename T>
    void GetComponentsInChildren(ambrel::List* result)
    {
        GetComponentsInChildren<T>(false, result);
    }
    template <typename T>
    void GetComponents(ambrel::List* results)
    {
        ComponentGetComponentsForListInternal(this, TypeOf<T>(), results);
    }
};

struct GameObject : EngineObject
{
    void Ctor();
    void CtorWithName(String* name);
    void CtorWithComponents(String* name, Ref<ambrel::ArrayOf<SystemType*>> components);
    static void Internal_CreateGameObject(GameObject* mono, String* name);
    static GameObject* CreatePrimitive(PrimitiveType type);

    Component* Internal_AddComponentWithType(SystemType* componentType);
    Component* AddComponent(SystemType* componentType) { return Internal_AddComponentWithType(componentType); }
    Component* GetComponent(SystemType* type);
    Component* GetComponentInChildren(SystemType* type);
    Component* GetComponentInParent(SystemType* type);
    Object* GetComponentsInternal(SystemType* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                  bool includeInactive, bool reverse, Object* resultList)
    {
        return GameObjectGetComponentsInternal(this, type, useSearchTypeAsArrayReturnType, recursive,
                                               includeInactive, reverse, resultList);
    }

    Transform* get_transform();
    GameObject* get_gameObject() { return this; }
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    String* get_tag();
    bool CompareTag(String* tag);
    static GameObject* FindGameObjectWithTag(String* tag);
    static GameObject* Find(String* name);
    void SendMessage(String* methodName, Object* value, SendMessageOptions options);
    void SendMessage(String* methodName) { SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
    void BroadcastMessage(String* methodName, Object* parameter, SendMessageOptions options);
    void BroadcastMessage(String* methodName)
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }

    template <typename T>
    T* GetComponent()
    {
        CastHelper<T> castHelper{};
        castHelper.onePointerFurtherThanT = &castHelper.t + 1;
        GameObjectGetComponentFastPath(this, TypeOf<T>(), castHelper.onePointerFurtherThanT);
        return castHelper.t;
    }
    template <typename T>
    T* GetComponentInChildren()
    {
        return CastTo<T>(GetComponentInChildren(TypeOf<T>()));
    }
    template <typename T>
    T* AddComponent()
    {
        return As<T>(AddComponent(TypeOf<T>()));
    }
    template <typename T>
    ambrel::ArrayOf<T*>* GetComponentsInChildren(bool includeInactive = false)
    {
        return static_cast<ambrel::ArrayOf<T*>*>(
            GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template <typename T>
    void GetComponentsInChildren(bool includeInactive, ambrel::List* result)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, result);
    }
    template <typename T>
    void GetComponents(ambrel::List* results)
    {
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results);
    }
    template <typename T>
    void GetComponentsInParent(bool includeInactive, ambrel::List* results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results);
    }
};

template <typename T>
ambrel::ArrayOf<T*>* Component::GetComponentsInChildren(bool includeInactive)
{
    Ref<GameObject> go = get_gameObject();
    return go->GetComponentsInChildren<T>(includeInactive);
}
template <typename T>
void Component::GetComponentsInChildren(bool includeInactive, ambrel::List* result)
{
    Ref<GameObject> go = get_gameObject();
    go->GetComponentsInChildren<T>(includeInactive, result);
}

struct Transform : Component
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_right();
    Vector3 get_up();
    void set_up(Vector3 value);
    Vector3 get_forward();
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    Transform* get_parent() { return get_parentInternal(); }
    void set_parent(Transform* value);
    Transform* get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);

    void LookAt(Transform* target, Vector3 worldUp);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);

    int32_t get_childCount();
    Transform* GetChild(int32_t index);
    void SetAsFirstSibling();
    Transform* Find(String* name);
    Transform* FindChild(String* name) { return Find(name); }
    bool IsChildOf(Transform* parent);
    Object* GetEnumerator();
};

// The enumerator of a transform's direct children; the count is read on every
// step, so children added meanwhile are seen.
struct TransformChildEnumerator : Object
{
    Ref<Transform> outer;
    int32_t currentIndex;

    bool MoveNext();
    Object* get_Current();
    void Reset() { currentIndex = -1; }
};

struct RectTransform : Transform
{
    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);
    void GetLocalCorners(ambrel::ArrayOf<Vector3>* fourCornersArray);
    void GetWorldCorners(ambrel::ArrayOf<Vector3>* fourCornersArray);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    static void add_reapplyDrivenProperties(ambrel::Delegate* value);
    static void remove_reapplyDrivenProperties(ambrel::Delegate* value);
    static void SendReapplyDrivenProperties(RectTransform* driven);

    // The static event (RectTransform.ReapplyDrivenProperties handlers).
    static ambrel::Delegate* reapplyDrivenProperties;

private:
    Vector2 GetParentSize();
};

// Records which properties of which rect transform a UI component drives;
// nothing is tracked in this build.
struct DrivenRectTracker
{
    void Add(EngineObject* driver, RectTransform* rectTransform, int32_t drivenProperties)
    {
        (void)driver, (void)rectTransform, (void)drivenProperties;
    }
    void Clear() {}
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::HideFlags, "VeltoEngine", "HideFlags")
AMBREL_MANAGED_NAME(VeltoEngine::SendMessageOptions, "VeltoEngine", "SendMessageOptions")
AMBREL_MANAGED_NAME(VeltoEngine::PrimitiveType, "VeltoEngine", "PrimitiveType")
AMBREL_MANAGED_NAME(VeltoEngine::EngineObject, "VeltoEngine", "Object")
AMBREL_MANAGED_NAME(VeltoEngine::Component, "VeltoEngine", "Component")
AMBREL_MANAGED_NAME(VeltoEngine::GameObject, "VeltoEngine", "GameObject")
AMBREL_MANAGED_NAME(VeltoEngine::Transform, "VeltoEngine", "Transform")
AMBREL_MANAGED_NAME(VeltoEngine::TransformChildEnumerator, "VeltoEngine", "TransformChildEnumerator")
AMBREL_MANAGED_NAME(VeltoEngine::RectTransform, "VeltoEngine", "RectTransform")
AMBREL_MANAGED_NAME(VeltoEngine::RectTransform::Edge, "VeltoEngine", "Edge")
AMBREL_MANAGED_NAME(VeltoEngine::RectTransform::Axis, "VeltoEngine", "Axis")
AMBREL_MANAGED_NAME(VeltoEngine::DrivenRectTracker, "VeltoEngine", "DrivenRectTracker")
