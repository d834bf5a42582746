#include "managed/ui/MaskHierarchy.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Mask.h"
#include "managed/ui/RectMask2D.h"

namespace VeltoEngine::UI
{
namespace
{
bool Exists(EngineObject* o)
{
    return EngineObject::op_Implicit(o);
}

bool SameObject(EngineObject* a, EngineObject* b)
{
    return EngineObject::op_Equality(a, b);
}

bool HasCanvas(Transform* t)
{
    return Exists(t->GetComponent<Canvas>());
}

// Every component of kind in the active children of the mask's object, not
// on that object itself, gets the call.
void NotifyBelow(Component* mask, ambrel::Class* kind, void (*call)(Object*))
{
    if (!Exists(mask))
        return;
    ambrel::List* all = SharedListPool::Take(ManagedClassOf<Component>());
    try
    {
        mask->GetComponentsInChildren<Component>(false, all);
        GameObject* own = mask->get_gameObject();
        for (int32_t i = 0; i < all->size; ++i)
        {
            auto* c = static_cast<Component*>(ambrel::ListGet(all, i));
            if (Exists(c) && ambrel::IsSubclassOf(c->klass, kind) && !SameObject(c->get_gameObject(), own))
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
    for (Transform* t = start; Exists(t); t = t->get_parent())
    {
        Canvas* canvas = t->GetComponent<Canvas>();
        if (!Exists(canvas))
            continue;
        if (canvas->get_overrideSorting())
            return t;
        outermost = t;
    }
    return outermost;
}

int32_t MaskHierarchy::StencilDepth(Transform* transform, Transform* stop)
{
    if (SameObject(transform, stop))
        return 0;
    int32_t depth = 0;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<Mask>());
    try
    {
        for (Transform* t = transform->get_parent(); Exists(t); t = t->get_parent())
        {
            t->GetComponents<Mask>(masks);
            for (int32_t i = 0; i < masks->size; ++i)
            {
                auto* mask = static_cast<Mask*>(ambrel::ListGet(masks, i));
                if (Exists(mask) && mask->CountsForDepth())
                {
                    ++depth; // one bit per level, however many masks it has
                    break;
                }
            }
            if (SameObject(t, stop))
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
    if (!Exists(rect))
        return nullptr;
    RectMask2D* found = nullptr;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<RectMask2D>());
    try
    {
        for (Transform* t = rect->get_parent(); Exists(t) && found == nullptr; t = t->get_parent())
        {
            t->GetComponents<RectMask2D>(masks);
            for (int32_t i = 0; i < masks->size && found == nullptr; ++i)
            {
                auto* mask = static_cast<RectMask2D*>(ambrel::ListGet(masks, i));
                if (Exists(mask) && ambrel::CallVirtual<&UIComponentBase::IsOperational>(mask))
                    found = mask;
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
    return found;
}

void MaskHierarchy::CollectRectMasks(RectMask2D* mask, ambrel::List* into)
{
    ambrel::ListClear(into);
    if (!Exists(mask))
        return;
    ambrel::List* masks = SharedListPool::Take(ManagedClassOf<RectMask2D>());
    try
    {
        for (Transform* t = mask->get_transform(); Exists(t); t = t->get_parent())
        {
            t->GetComponents<RectMask2D>(masks);
            for (int32_t i = 0; i < masks->size; ++i)
            {
                auto* m = static_cast<RectMask2D*>(ambrel::ListGet(masks, i));
                if (Exists(m) && ambrel::CallVirtual<&UIComponentBase::IsOperational>(m))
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
    DefineClass(kUIAssembly, ns, "MaskHierarchy", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&H::NotifyStencilChanged>("NotifyStencilChanged")
        .Method<&H::NotifyRectMaskChanged>("NotifyRectMaskChanged")
        .Method<&H::FindSortRoot>("FindSortRoot")
        .Method<&H::StencilDepth>("StencilDepth")
        .Method<&H::FindRectMaskFor>("FindRectMaskFor")
        .Method<&H::CollectRectMasks>("CollectRectMasks");
}
