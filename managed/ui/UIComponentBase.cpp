#include "managed/ui/UIComponentBase.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <vector>

namespace VeltoEngine::UI
{
const ambrel::Method* OverrideOf(const ambrel::Object* self, const ambrel::Method* base)
{
    if (self == nullptr || base == nullptr || self->klass == base->klass)
        return nullptr;
    const ambrel::Method* found = ambrel::GetVirtualMethod(self->klass, base);
    return found != nullptr && found != base && found->invoker != nullptr ? found : nullptr;
}

ambrel::Object* InvokeOrRaise(const ambrel::Method* method, void* self, void** args)
{
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::Invoke(method, self, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    return result;
}

namespace TypedBodies
{
namespace
{
struct Entry
{
    ambrel::Invoker invoker;
    Result result;
    void* body;
};
// Filled while the classes register, before the first frame; read only after.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

void AddBody(ambrel::Invoker invoker, Result result, void* body)
{
    for (const Entry& e : Entries())
        if (e.invoker == invoker)
            return;
    Entries().push_back(Entry{invoker, result, body});
}

void* Find(ambrel::Invoker invoker, Result result)
{
    for (const Entry& e : Entries())
        if (e.invoker == invoker)
            return e.result == result ? e.body : nullptr;
    return nullptr;
}
} // namespace TypedBodies

bool InvokeBoolOrRaise(const ambrel::Method* method, void* self, void** args)
{
    if (method->params.empty())
        if (void* body = TypedBodies::Find(method->invoker, TypedBodies::Result::Bool))
            return reinterpret_cast<bool (*)(void*)>(body)(self);
    ambrel::Object* boxed = InvokeOrRaise(method, self, args);
    return boxed != nullptr && *static_cast<bool*>(ambrel::Unbox(boxed));
}

int32_t InvokeIntOrRaise(const ambrel::Method* method, void* self, void** args)
{
    if (method->params.empty())
        if (void* body = TypedBodies::Find(method->invoker, TypedBodies::Result::Int32))
            return reinterpret_cast<int32_t (*)(void*)>(body)(self);
    ambrel::Object* boxed = InvokeOrRaise(method, self, args);
    return boxed != nullptr ? *static_cast<int32_t*>(ambrel::Unbox(boxed)) : 0;
}

bool UIComponentBase::CallIsOperational(UIComponentBase* self)
{
    if (self == nullptr)
        RaiseNullReference();
    static const ambrel::Method* const base = DeclaredMethod(ManagedClassOf<UIComponentBase>(), "IsOperational", 0);
    if (const ambrel::Method* m = OverrideOf(self, base))
        return InvokeBoolOrRaise(m, self, nullptr);
    return self->IsOperational();
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIComponentBase)
{
    using namespace ambrel;
    using VeltoEngine::UI::UIComponentBase;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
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
