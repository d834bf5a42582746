/*
 * Keeps the registered rect clippers and runs ApplyClipping on them when the rebuild pass asks.
 * Register hands RunClipAll to CanvasRebuildRegistry, so until a clipper exists the pass has no
 * clipping step, and this registry needs no event of its own.
 */
#include "managed/ui/ClipAreaRegistry.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/CanvasUpdateRegistry.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
ClipAreaRegistry* gInstance = nullptr;

void RunClipAll()
{
    ClipAreaRegistry::ClipAll();
}
} // namespace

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
    // The hook is set on every registration; storing the same function again changes nothing.
    get_instance()->m_Clippers->Add(clipper);
    // The rebuild pass runs the clippers from the first registration on.
    CanvasRebuildRegistry::SetClipPass(&RunClipAll);
}

void ClipAreaRegistry::Unregister(Object* clipper)
{
    if (clipper == nullptr)
        return;
    // The hook stays in place after the last clipper leaves; ClipAll then finds an empty list and
    // does nothing.
    get_instance()->m_Clippers->Remove(clipper);
}

void ClipAreaRegistry::ClipAll()
{
    UniqueIndexedList* clippers = get_instance()->m_Clippers;
    // The count is read at each step, so the index stays in range even if a clipper's code adds or
    // removes clippers during the walk.
    for (int32_t i = 0; i < clippers->get_Count(); ++i)
        IRectClipper::ApplyClipping::Call(clippers->get_Item(i));
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIClipAreaRegistry)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    DefineInterface(kUIAssembly, ns, "IRectClipper").Abstract<IRectClipper::ApplyClipping>();
    DefineInterface(kUIAssembly, ns, "IRectClippable")
        .Abstract<IRectClippable::FindClipper>()
        .Abstract<IRectClippable::get_rectTransform>()
        .Abstract<IRectClippable::CullToClip>()
        .Abstract<IRectClippable::ApplyClipRect>();
    DefineClass<ClipAreaRegistry>(kUIAssembly, ns, "ClipAreaRegistry")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Clippers", &ClipAreaRegistry::m_Clippers, kFieldPrivate)
        .Method<&ClipAreaRegistry::Ctor>(".ctor", kMethodPrivate)
        .Method<&ClipAreaRegistry::get_instance>("get_instance")
        .Method<&ClipAreaRegistry::Register>("Register")
        .Method<&ClipAreaRegistry::Unregister>("Unregister")
        .Method<&ClipAreaRegistry::ClipAll>("ClipAll");
}
