#include "managed/ui/ClipAreaRegistry.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/CanvasUpdateRegistry.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
ClipAreaRegistry* gInstance = nullptr;

const ambrel::Method* Implementation(Object* target, const ambrel::Method* operation)
{
    if (target == nullptr)
        RaiseNullReference();
    const ambrel::Method* m = ambrel::GetVirtualMethod(target->klass, operation);
    if (m == nullptr || m->invoker == nullptr)
        RaiseNullReference();
    return m;
}

void RunClipAll()
{
    ClipAreaRegistry::ClipAll();
}
} // namespace

void IRectClipper::CallApplyClipping(Object* clipper)
{
    static const ambrel::Method* const op = DeclaredMethod(ManagedClassOf<IRectClipper>(), "ApplyClipping", 0);
    InvokeOrRaise(Implementation(clipper, op), clipper, nullptr);
}

void IRectClippable::CallFindClipper(Object* clippable)
{
    static const ambrel::Method* const op = DeclaredMethod(ManagedClassOf<IRectClippable>(), "FindClipper", 0);
    InvokeOrRaise(Implementation(clippable, op), clippable, nullptr);
}

RectTransform* IRectClippable::CallRectTransform(Object* clippable)
{
    static const ambrel::Method* const op = DeclaredMethod(ManagedClassOf<IRectClippable>(), "get_rectTransform", 0);
    return static_cast<RectTransform*>(InvokeOrRaise(Implementation(clippable, op), clippable, nullptr));
}

void IRectClippable::CallCullToClip(Object* clippable, Rect clipRect, bool valid)
{
    static const ambrel::Method* const op = DeclaredMethod(ManagedClassOf<IRectClippable>(), "CullToClip", 2);
    void* args[] = {&clipRect, &valid};
    InvokeOrRaise(Implementation(clippable, op), clippable, args);
}

void IRectClippable::CallApplyClipRect(Object* clippable, Rect clipRect, bool valid)
{
    static const ambrel::Method* const op = DeclaredMethod(ManagedClassOf<IRectClippable>(), "ApplyClipRect", 2);
    void* args[] = {&clipRect, &valid};
    InvokeOrRaise(Implementation(clippable, op), clippable, args);
}

void ClipAreaRegistry::Ctor()
{
    m_Clippers = UniqueIndexedList::New(ManagedClassOf<IRectClipper>());
}

ClipAreaRegistry* ClipAreaRegistry::get_instance()
{
    if (gInstance == nullptr)
        gInstance = New<ClipAreaRegistry>();
    return gInstance;
}

void ClipAreaRegistry::Register(Object* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->Add(clipper);
    // The rebuild pass runs the clippers from the first registration on.
    CanvasRebuildRegistry::SetClipPass(&RunClipAll);
}

void ClipAreaRegistry::Unregister(Object* clipper)
{
    if (clipper == nullptr)
        return;
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipAreaRegistry::ClipAll()
{
    UniqueIndexedList* clippers = get_instance()->m_Clippers;
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        IRectClipper::CallApplyClipping(clippers->get_Item(i));
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIClipAreaRegistry)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    DefineInterface(kUIAssembly, ns, "IRectClipper").AbstractMethod("ApplyClipping", TypeRefOf<void>(), {});
    DefineInterface(kUIAssembly, ns, "IRectClippable")
        .AbstractMethod("FindClipper", TypeRefOf<void>(), {})
        .AbstractMethod("get_rectTransform", TypeRefOf<VeltoEngine::RectTransform*>(), {})
        .AbstractMethod("CullToClip", TypeRefOf<void>(), {TypeRefOf<VeltoEngine::Rect>(), TypeRefOf<bool>()})
        .AbstractMethod("ApplyClipRect", TypeRefOf<void>(), {TypeRefOf<VeltoEngine::Rect>(), TypeRefOf<bool>()});
    DefineClass<ClipAreaRegistry>(kUIAssembly, ns, "ClipAreaRegistry")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Clippers", &ClipAreaRegistry::m_Clippers, kFieldPrivate)
        .Method<&ClipAreaRegistry::Ctor>(".ctor", kMethodPrivate)
        .Method<&ClipAreaRegistry::get_instance>("get_instance")
        .Method<&ClipAreaRegistry::Register>("Register")
        .Method<&ClipAreaRegistry::Unregister>("Unregister")
        .Method<&ClipAreaRegistry::ClipAll>("ClipAll");
}
