/*
 * Registers the abstract base component with the class library, with its engine-message hooks and
 * IsOperational as virtual methods that derived components can override.
 */
#include "managed/ui/UIComponentBase.h"

AMBREL_CLASSES(VeltoUIComponentBase)
{
    using namespace ambrel;
    using VeltoEngine::UI::UIComponentBase;
    // Marks what CallVirtual may find overridden; a hook registered without it could not be
    // replaced by a derived class.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The constructor is registered with family access, for derived classes to call.
    // HasBeenDestroyed is left non-virtual, so the liveness test is the same for each component.
    DefineClass<UIComponentBase>(VeltoEngine::UI::kUIAssembly, "VeltoEngine.UI", "UIComponentBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&UIComponentBase::Ctor>(".ctor", kMethodFamily)
        .Method<&UIComponentBase::Awake>("Awake", kVirtual)
        .Method<&UIComponentBase::OnEnable>("OnEnable", kVirtual)
        .Method<&UIComponentBase::Start>("Start", kVirtual)
        .Method<&UIComponentBase::OnDisable>("OnDisable", kVirtual)
        .Method<&UIComponentBase::OnDestroy>("OnDestroy", kVirtual)
        .Method<&UIComponentBase::IsOperational>("IsOperational", kVirtual)
        .Method<&UIComponentBase::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual)
        .Method<&UIComponentBase::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual)
        .Method<&UIComponentBase::OnTransformParentChanged>("OnTransformParentChanged", kVirtual)
        .Method<&UIComponentBase::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual)
        .Method<&UIComponentBase::OnCanvasGroupChanged>("OnCanvasGroupChanged", kVirtual)
        .Method<&UIComponentBase::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual)
        .Method<&UIComponentBase::HasBeenDestroyed>("HasBeenDestroyed");
}
