/*
 * Walks the transform hierarchy for both mask kinds: downwards to pass a change on to the
 * components below a mask, upwards to count stencil levels or to find rect masks and canvases. The
 * two downward calls share one helper and differ only in the interface it filters by and the
 * method it invokes. No state is kept between calls; the level FindSortRoot returns can serve as
 * the stop for StencilDepth.
 */
#include "managed/ui/MaskHierarchy.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Mask.h"
#include "managed/ui/RectMask2D.h"

namespace VeltoEngine::UI
{
namespace
{
bool HasCanvas(Ref<Transform> t)
{
    return ambrel::IsAlive(t->GetComponent<Canvas>());
}

// Every component of kind in the active children of the mask's object, not
// on that object itself, gets the call.
void NotifyBelow(Ref<Component> mask, ambrel::Class* kind, void (*call)(Object*))
{
    if (!mask)
        return;
    ambrel::List* all = SharedListPool::Take(ManagedClassOf<Component>());
    try
    {
        // Gathers plain components and filters by interface afterwards. The search also returns
        // the components on the mask's own object, hence the comparison with own below.
        mask->GetComponentsInChildren<Component>(false, all);
        Ref<GameObject> own = mask->get_gameObject();
        // The list stays borrowed while the calls run, so a callee that starts another walk takes
        // a different list from the pool instead of overwriting this one.
        for (int32_t i = 0; i < all->size; ++i)
        {
            Ref<Component> c = static_cast<Component*>(ambrel::ListGet(all, i));
            if (c && ambrel::IsSubclassOf(c->klass, kind) && c->get_gameObject() != own)
                call(c);
        }
    }
    catch (...)
    {
        SharedListPool::Give(all);
        throw;
    }
    SharedListPool::Give(all);
}
} // namespace

void MaskHierarchy::NotifyStencilChanged(Component* mask)
{
    NotifyBelow(mask, ManagedClassOf<IStencilMaskable>(), &IStencilMaskable::RefreshStencilState::Call);
}

void MaskHierarchy::NotifyRectMaskChanged(Component* mask)
{
    NotifyBelow(mask, ManagedClassOf<IRectClippable>(), &IRectClippable::FindClipper::Call);
}

Transform* MaskHierarchy::FindSortRoot(Transform* start)
{
    Transform* outermost = nullptr;
    // Goes on past a plain canvas, so each higher one replaces the last. With canvas A above
    // canvas B above start, the answer is A, or B if B overrides sorting.
    for (Ref<Transform> t = start; t; t = t->get_parent())
    {
        Ref<Canvas> canvas = t->GetComponent<Canvas>();
        if (!canvas)
            continue;
        if (canvas->get_overrideSorting())
            return t;
        outermost = t;
    }
    return outermost;
}

int32_t MaskHierarchy::StencilDepth(Ref<Transform> transform, Ref<Transform> stop)
{
    // The loop below starts at the parent, so without this test it would step past stop and count
    // the masks above it.
    if (transform == stop)
        return 0;
    int32_t depth = 0;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<Mask>());
    try
    {
        for (Ref<Transform> t = transform->get_parent(); t; t = t->get_parent())
        {
            t->GetComponents<Mask>(masks);
            for (int32_t i = 0; i < masks->size; ++i)
            {
                Ref<Mask> mask = static_cast<Mask*>(ambrel::ListGet(masks, i));
                if (mask && mask->CountsForDepth())
                {
                    ++depth; // one bit per level, however many masks it has
                    break;
                }
            }
            // Tested after the count, so a mask on stop itself adds a level. A stop that is not an
            // ancestor lets the walk run to the root.
            if (t == stop)
                break;
        }
    }
    catch (...)
    {
        SharedListPool::Give(masks);
        throw;
    }
    SharedListPool::Give(masks);
    return depth;
}

RectMask2D* MaskHierarchy::FindRectMaskFor(Object* clippable)
{
    // A clippable without a rect transform has no place among rect masks.
    RectTransform* rect = IRectClippable::get_rectTransform::Call(clippable);
    if (!ambrel::IsAlive(rect))
        return nullptr;
    RectMask2D* found = nullptr;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<RectMask2D>());
    try
    {
        for (Ref<Transform> t = rect->get_parent(); t && found == nullptr; t = t->get_parent())
        {
            t->GetComponents<RectMask2D>(masks);
            for (int32_t i = 0; i < masks->size && found == nullptr; ++i)
            {
                auto* mask = static_cast<RectMask2D*>(ambrel::ListGet(masks, i));
                if (ambrel::IsAlive(mask) && ambrel::CallVirtual<&UIComponentBase::IsOperational>(mask))
                    found = mask;
            }
            // Tested after the level's masks, so a rect mask on the canvas object itself is still
            // found.
            if (HasCanvas(t))
                break;
        }
    }
    catch (...)
    {
        SharedListPool::Give(masks);
        throw;
    }
    SharedListPool::Give(masks);
    return found;
}

void MaskHierarchy::CollectRectMasks(Ref<RectMask2D> mask, ambrel::List* into)
{
    // Cleared before the null test, so a null mask leaves an empty list and not the previous
    // result.
    ambrel::ListClear(into);
    if (!mask)
        return;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<RectMask2D>());
    try
    {
        // Starts on the mask's own level, where FindRectMaskFor starts one above.
        for (Ref<Transform> t = mask->get_transform(); t; t = t->get_parent())
        {
            t->GetComponents<RectMask2D>(masks);
            for (int32_t i = 0; i < masks->size; ++i)
            {
                auto* m = static_cast<RectMask2D*>(ambrel::ListGet(masks, i));
                if (ambrel::IsAlive(m) && ambrel::CallVirtual<&UIComponentBase::IsOperational>(m))
                    ambrel::ListAdd(into, m);
            }
            if (HasCanvas(t))
                break;
        }
    }
    catch (...)
    {
        SharedListPool::Give(masks);
        throw;
    }
    SharedListPool::Give(masks);
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIMaskHierarchy)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using H = MaskHierarchy;
    const char* ns = kUINamespace;
    DefineInterface(kUIAssembly, ns, "IStencilMaskable").Abstract<IStencilMaskable::RefreshStencilState>();
    // Sealed together with abstract is how .NET metadata marks a static class, hence the bare
    // object size.
    DefineClass(kUIAssembly, ns, "MaskHierarchy", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&H::NotifyStencilChanged>("NotifyStencilChanged")
        .Method<&H::NotifyRectMaskChanged>("NotifyRectMaskChanged")
        .Method<&H::FindSortRoot>("FindSortRoot")
        .Method<&H::StencilDepth>("StencilDepth")
        .Method<&H::FindRectMaskFor>("FindRectMaskFor")
        .Method<&H::CollectRectMasks>("CollectRectMasks");
}
