#pragma once
// UIComponentBase: the base of the UI's script components (event system,
// input modules, raycasters, graphics, controls, layout). It gives them one
// set of overridable engine-message hooks and the two queries the whole UI
// asks: does the component take part now, and does its engine object still
// exist. Managed objects have no C++ virtual functions, so C++ callers reach
// an override through the Call* helpers, which dispatch on the object's
// class and call the C++ body directly when the class keeps the base's.
#include "managed/engine-api/Behaviours.h"

namespace VeltoEngine::UI
{
constexpr const char* kUIAssembly = "VeltoEngine.UI.dll";
constexpr const char* kUINamespace = "VeltoEngine.UI";

// The method of that name and parameter count declared by klass itself.
const ambrel::Method* DeclaredMethod(const ambrel::Class* klass, const char* name, size_t parameterCount);
// The override of base on self's class; null when the class keeps base.
const ambrel::Method* OverrideOf(const ambrel::Object* self, const ambrel::Method* base);
// Runs a method through the invoker; its managed exception is raised again.
ambrel::Object* InvokeOrRaise(const ambrel::Method* method, void* self, void** args);
bool InvokeBoolOrRaise(const ambrel::Method* method, void* self, void** args);
int32_t InvokeIntOrRaise(const ambrel::Method* method, void* self, void** args);

struct UIComponentBase : MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }

    // The hooks; a derived component calls the base version first.
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    // Enabled, and the game object active in the hierarchy.
    bool IsOperational() { return get_isActiveAndEnabled(); }
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}

    // The engine object is gone while the reference is still held.
    bool HasBeenDestroyed() { return !EngineObject::op_Implicit(this); }

    // IsOperational of the object's class.
    static bool CallIsOperational(UIComponentBase* self);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::UIComponentBase, "VeltoEngine.UI", "UIComponentBase")
