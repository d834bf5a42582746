#include "managed/ui/InputModuleBase.h"

#include "managed/ui/EventSystem.h"

namespace VeltoEngine::UI
{
namespace
{
const ambrel::Method* BaseMethod(const char* name, size_t parameterCount)
{
    return DeclaredMethod(ManagedClassOf<InputModuleBase>(), name, parameterCount);
}
} // namespace

void InputModuleBase::Ctor()
{
    UIComponentBase::Ctor();
    m_RaycastScratch = HitList::New();
}

bool InputModuleBase::IsPointerOverObject(int32_t)
{
    return false;
}

void InputModuleBase::OnEnable()
{
    UIComponentBase::OnEnable();
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    if (m_EventSystem == nullptr)
        RaiseNullReference();
    m_EventSystem->RefreshInputModules();
}

void InputModuleBase::OnDisable()
{
    if (EngineObject::op_Implicit(m_EventSystem))
        m_EventSystem->RefreshInputModules();
    UIComponentBase::OnDisable();
}

void InputModuleBase::CallProcessFrame(InputModuleBase* self)
{
    static const ambrel::Method* const base = BaseMethod("ProcessFrame", 0);
    const ambrel::Method* m = OverrideOf(self, base);
    if (m == nullptr)
        RaiseNullReference();
    InvokeOrRaise(m, self, nullptr);
}

bool InputModuleBase::CallIsPointerOverObject(InputModuleBase* self, int32_t pointerKey)
{
    static const ambrel::Method* const base = BaseMethod("IsPointerOverObject", 1);
    if (const ambrel::Method* m = OverrideOf(self, base))
    {
        void* args[] = {&pointerKey};
        return InvokeBoolOrRaise(m, self, args);
    }
    return self->IsPointerOverObject(pointerKey);
}

#define VELTO_UI_VIRTUAL_BOOL(Name)                                                                                    \
    bool InputModuleBase::Call##Name(InputModuleBase* self)                                                            \
    {                                                                                                                  \
        static const ambrel::Method* const base = BaseMethod(#Name, 0);                                                \
        if (const ambrel::Method* m = OverrideOf(self, base))                                                          \
            return InvokeBoolOrRaise(m, self, nullptr);                                                                \
        return self->Name();                                                                                           \
    }
#define VELTO_UI_VIRTUAL_VOID(Name)                                                                                    \
    void InputModuleBase::Call##Name(InputModuleBase* self)                                                            \
    {                                                                                                                  \
        static const ambrel::Method* const base = BaseMethod(#Name, 0);                                                \
        if (const ambrel::Method* m = OverrideOf(self, base))                                                          \
            InvokeOrRaise(m, self, nullptr);                                                                           \
        else                                                                                                           \
            self->Name();                                                                                              \
    }
VELTO_UI_VIRTUAL_BOOL(WantsActivation)
VELTO_UI_VIRTUAL_BOOL(IsSupportedOnDevice)
VELTO_UI_VIRTUAL_VOID(OnModuleDeactivated)
VELTO_UI_VIRTUAL_VOID(OnModuleActivated)
VELTO_UI_VIRTUAL_VOID(TickModule)
#undef VELTO_UI_VIRTUAL_BOOL
#undef VELTO_UI_VIRTUAL_VOID

String* InputModuleBase::CallToString(InputModuleBase* self)
{
    static const ambrel::Method* const toString =
        DeclaredMethod(ambrel::FindClass(ambrel::GetCorlib(), "System", "Object"), "ToString", 0);
    const ambrel::Method* m = toString != nullptr ? ambrel::GetVirtualMethod(self->klass, toString) : nullptr;
    if (m == nullptr || m->invoker == nullptr)
        return self->EngineObject::ToString();
    return static_cast<String*>(InvokeOrRaise(m, self, nullptr));
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIInputModuleBase)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<InputModuleBase>(kUIAssembly, ns, "InputModuleBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Parent(ns, "UIComponentBase")
        .FieldOfGenericType("m_RaycastScratch", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "RaycastHitInfo"}}, detail::MemberOffset(&InputModuleBase::m_RaycastScratch),
                            kFieldPrivate | kFieldNotSerialized)
        .Field("m_NavigationData", &InputModuleBase::m_NavigationData, kFieldPrivate | kFieldNotSerialized)
        .Field("m_EventSystem", &InputModuleBase::m_EventSystem, kFieldPrivate | kFieldNotSerialized)
        .Field("m_PlainData", &InputModuleBase::m_PlainData, kFieldPrivate | kFieldNotSerialized)
        .Method<&InputModuleBase::Ctor>(".ctor", kMethodFamily)
        .Method<&InputModuleBase::get_eventSystem>("get_eventSystem")
        .AbstractMethod("ProcessFrame", TypeRefOf<void>(), {})
        .Method<&InputModuleBase::IsPointerOverObject>("IsPointerOverObject", kVirtual)
        .Method<&InputModuleBase::WantsActivation>("WantsActivation", kVirtual)
        .Method<&InputModuleBase::OnModuleDeactivated>("OnModuleDeactivated", kVirtual)
        .Method<&InputModuleBase::OnModuleActivated>("OnModuleActivated", kVirtual)
        .Method<&InputModuleBase::TickModule>("TickModule", kVirtual)
        .Method<&InputModuleBase::IsSupportedOnDevice>("IsSupportedOnDevice", kVirtual)
        .Method<&InputModuleBase::OnEnable>("OnEnable", kVirtual)
        .Method<&InputModuleBase::OnDisable>("OnDisable", kVirtual);
}
