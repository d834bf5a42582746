#pragma once
// UIComponentBase: the base of the UI's script components (event system,
// input modules, raycasters, graphics, controls, layout). It gives them one
// set of overridable engine-message hooks and the two queries the whole UI
// asks: does the component take part now, and does its engine object still
// exist. Managed objects have no C++ virtual functions, so C++ callers reach
// an override with ambrel::CallVirtual<&Base::Method>(self, ...) and an
// interface's implementation with IFoo::Method::Call(target, ...).
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/Behaviours.h"

namespace VeltoEngine::UI
{
constexpr const char* kUIAssembly = "VeltoEngine.UI.dll";
constexpr const char* kUINamespace = "VeltoEngine.UI";

// The method of that name and parameter count declared by klass itself.
using ambrel::DeclaredMethod;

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
    bool HasBeenDestroyed() { return !ambrel::IsAlive(this); }
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::UIComponentBase, "VeltoEngine.UI", "UIComponentBase")
