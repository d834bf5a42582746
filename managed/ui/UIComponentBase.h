#pragma once
// UIComponentBase: the base of the UI's script components (event system,
// input modules, raycasters, graphics, controls, layout). It gives them one
// set of overridable engine-message hooks and the two queries the whole UI
// asks: does the component take part now, and does its engine object still
// exist. Managed objects have no C++ virtual functions, so C++ callers reach
// an override through the Call* helpers, which dispatch on the object's
// class and call the C++ body directly when the class keeps the base's.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Behaviours.h"

#include <type_traits>

namespace VeltoEngine::UI
{
constexpr const char* kUIAssembly = "VeltoEngine.UI.dll";
constexpr const char* kUINamespace = "VeltoEngine.UI";

// The method of that name and parameter count declared by klass itself.
using ambrel::DeclaredMethod;
// The override of base on self's class; null when the class keeps base.
const ambrel::Method* OverrideOf(const ambrel::Object* self, const ambrel::Method* base);
// Runs a method through the invoker; its managed exception is raised again.
// The bool and int forms call a typed body (below) when the method has one
// and takes no arguments, and so box nothing.
ambrel::Object* InvokeOrRaise(const ambrel::Method* method, void* self, void** args);
bool InvokeBoolOrRaise(const ambrel::Method* method, void* self, void** args);
int32_t InvokeIntOrRaise(const ambrel::Method* method, void* self, void** args);

// Typed bodies of C++ overrides without arguments that return bool or int,
// found by the invoker their method registration made (the invoker boxes
// the result; the body does not). A class lists the overrides the UI calls
// every frame: TypedBodies::Add<&Class::Method>() in its registration block.
namespace TypedBodies
{
enum class Result : uint8_t
{
    Bool,
    Int32
};
void AddBody(ambrel::Invoker invoker, Result result, void* body);
// Null when the invoker has no typed body of that result.
void* Find(ambrel::Invoker invoker, Result result);

template <auto Fn, typename Sig = decltype(Fn)> struct BodyOf;
template <auto Fn, typename R, typename C> struct BodyOf<Fn, R (C::*)()>
{
    static R Call(void* self) { return (static_cast<C*>(self)->*Fn)(); }
};
template <auto Fn> void Add()
{
    using B = BodyOf<Fn>;
    using R = decltype(B::Call(nullptr));
    static_assert(std::is_same_v<R, bool> || std::is_same_v<R, int32_t>, "a typed body returns bool or int");
    AddBody(&ambrel::detail::InvokerFor<Fn>::Call, std::is_same_v<R, bool> ? Result::Bool : Result::Int32,
            reinterpret_cast<void*>(&B::Call));
}
} // namespace TypedBodies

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

    // IsOperational of the object's class.
    static bool CallIsOperational(UIComponentBase* self);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::UIComponentBase, "VeltoEngine.UI", "UIComponentBase")
