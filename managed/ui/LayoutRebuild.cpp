/*
 * Finds which part of a UI tree needs a new layout, queues it and runs it, and answers what size
 * an object wants. A request climbs to the topmost rect of an unbroken chain of child drivers, and
 * a pooled task for that root enters the canvas layout queue unless one is already there. Rebuild
 * then measures and applies widths, and after that heights, walking the tree once for each of the
 * four steps. The LayoutQuery functions pick a size from an object's enabled size sources by
 * priority. Tasks and scratch lists come from pools shared by all of this code, so each one taken
 * must be given back.
 */
#include "managed/ui/LayoutRebuild.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace VeltoEngine::UI
{
namespace
{
// Globals, so the collector sees them.
ReusePool* gTasks = nullptr;
ReusePool* gComponentLists = nullptr;

// Resets a pooled task, so that the root and hash of an earlier use do not stay behind in it.
void ClearTask(Object* element)
{
    auto* task = static_cast<LayoutRebuildTask*>(element);
    task->m_Root = nullptr;
    task->m_CachedHash = 0;
}


// One-time setup, with gTasks doubling as the mark that it has run. This also keeps the handler
// from being subscribed to the rect transform event more than once. Code that touches either pool
// has to come through here first.
void EnsureStatics()
{
    if (gTasks != nullptr)
        return;
    gTasks = ReusePool::New(ManagedClassOf<LayoutRebuildTask>(), nullptr, &ClearTask);
    gComponentLists = SharedListPool::PoolFor(ManagedClassOf<Component>());
    ambrel::Class* handler =
        ambrel::FindClass(ambrel::FindImage(kEngineAssembly), "VeltoEngine", "ReapplyDrivenProperties");
    // The method is looked up by name, so the string must match the one in the class table below.
    // It is static, which is why the delegate gets a null target.
    const ambrel::Method* method = DeclaredMethod(ManagedClassOf<LayoutRebuildTask>(), "OnReapplyDrivenProperties", 1);
    RectTransform::add_reapplyDrivenProperties(ambrel::NewDelegate(handler, nullptr, method));
}

ambrel::List* TakeComponents()
{
    EnsureStatics();
    return static_cast<ambrel::List*>(gComponentLists->Take());
}

void GiveComponents(ambrel::List* list)
{
    gComponentLists->Give(list);
}

// The queued task of that root hash, if any: two tasks of one root are one
// entry of the layout queue.
bool IsQueued(int32_t hash)
{
    UniqueIndexedList* queue = CanvasRebuildRegistry::get_instance()->m_LayoutQueue;
    ambrel::Class* taskClass = ManagedClassOf<LayoutRebuildTask>();
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        Object* queued = queue->get_Item(i);
        // The class must match exactly before the cast, as the queue can hold other kinds of
        // rebuild targets.
        if (queued != nullptr && queued->klass == taskClass &&
            static_cast<LayoutRebuildTask*>(queued)->m_CachedHash == hash)
            return true;
    }
    return false;
}

using Operation0 = void (*)(Object*);

// Children first, then the object's own size sources.
void SizePass(RectTransform* rect, Operation0 operation)
{
    if (!ambrel::IsAlive(rect))
        return;
    // Every level of the recursion takes a list of its own; a single shared list would be
    // overwritten by the children while the parent still needs it.
    ambrel::List* sources = TakeComponents();
    LayoutRebuildTask::CollectEnabled(rect, ManagedClassOf<ILayoutSizeSource>(), sources);
    // An object without an enabled size source ends the descent, so nothing below it is measured
    // in this pass.
    if (sources->size > 0)
    {
        const int32_t children = rect->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            SizePass(LayoutRebuildTask::AsRect(rect->GetChild(i)), operation);
        // Runs after the children because a group's totals are built from the values its children
        // report.
        for (int32_t i = 0; i < sources->size; ++i)
            operation(ambrel::ListGet(sources, i));
    }
    GiveComponents(sources);
}

// Self drivers, then the other drivers, then the children.
void DriverPass(RectTransform* rect, Operation0 operation)
{
    if (!ambrel::IsAlive(rect))
        return;
    ambrel::List* drivers = TakeComponents();
    LayoutRebuildTask::CollectEnabled(rect, ManagedClassOf<ILayoutDriver>(), drivers);
    // As in SizePass, an object with no enabled component of the wanted kind cuts off the whole
    // branch below it.
    if (drivers->size > 0)
    {
        ambrel::Class* self = ManagedClassOf<ILayoutSelfDriver>();
        // A self driver changes the object's own size, and a layout group on the same object then
        // divides that size among its children. In the other order the group would work with the
        // old size.
        for (int32_t i = 0; i < drivers->size; ++i)
            if (ambrel::IsSubclassOf(ambrel::ListGet(drivers, i)->klass, self))
                operation(ambrel::ListGet(drivers, i));
        for (int32_t i = 0; i < drivers->size; ++i)
            if (!ambrel::IsSubclassOf(ambrel::ListGet(drivers, i)->klass, self))
                operation(ambrel::ListGet(drivers, i));
        // Children come last because their parent's drivers have just set their sizes, which they
        // in turn share out.
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            DriverPass(LayoutRebuildTask::AsRect(rect->GetChild(i)), operation);
    }
    GiveComponents(drivers);
}

// This and the five functions below wrap one interface getter each, so that a size query can take
// the wanted value as a plain function pointer.
float SelectWidthMin(Object* s)
{
    return ILayoutSizeSource::get_widthMin::Call(s);
}
float SelectWidthPreferred(Object* s)
{
    return ILayoutSizeSource::get_widthPreferred::Call(s);
}
float SelectWidthFlexible(Object* s)
{
    return ILayoutSizeSource::get_widthFlexible::Call(s);
}
float SelectHeightMin(Object* s)
{
    return ILayoutSizeSource::get_heightMin::Call(s);
}
float SelectHeightPreferred(Object* s)
{
    return ILayoutSizeSource::get_heightPreferred::Call(s);
}
float SelectHeightFlexible(Object* s)
{
    return ILayoutSizeSource::get_heightFlexible::Call(s);
}
} // namespace

// ---- typed float bodies ----------------------------------------------------------------------------------
// ---- the rebuild task ----------------------------------------------------------------------------------
RectTransform* LayoutRebuildTask::AsRect(Transform* transform)
{
    // Null, destroyed and non-rect transforms all give null, so callers can pass any parent or
    // child and test only the result.
    if (!ambrel::IsAlive(transform) || !ambrel::IsSubclassOf(transform->klass, ManagedClassOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

// Fills the list with the components of the given kind that are in effect. The list is emptied
// first, even for a dead rect, so old entries never remain.
void LayoutRebuildTask::CollectEnabled(RectTransform* rect, ambrel::Class* kind, ambrel::List* into)
{
    ambrel::ListClear(into);
    if (!ambrel::IsAlive(rect))
        return;
    ambrel::List* all = TakeComponents();
    rect->GetComponents<Component>(all);
    ambrel::Class* behaviour = ManagedClassOf<Behaviour>();
    for (int32_t i = 0; i < all->size; ++i)
    {
        Object* c = ambrel::ListGet(all, i);
        if (c == nullptr || !ambrel::IsSubclassOf(c->klass, kind))
            continue;
        // Only a Behaviour can be switched off; a component of another class counts whenever it
        // has the right kind.
        if (ambrel::IsSubclassOf(c->klass, behaviour) && !static_cast<Behaviour*>(c)->get_isActiveAndEnabled())
            continue;
        ambrel::ListAdd(into, c);
    }
    GiveComponents(all);
}

bool LayoutRebuildTask::HasEnabled(RectTransform* rect, ambrel::Class* kind)
{
    ambrel::List* found = TakeComponents();
    CollectEnabled(rect, kind, found);
    const bool any = found->size > 0;
    GiveComponents(found);
    return any;
}

// Climbs while the parent has an enabled child driver, since a change in size below can move
// everything that driver lays out. For a row inside a column inside a plain panel, a change in the
// row makes the column the root. The first parent without such a driver ends the climb, even if
// there is another one higher up.
void LayoutRebuildTask::MarkForRebuild(RectTransform* rect)
{
    if (!ambrel::IsAlive(rect))
        return;
    EnsureStatics();
    RectTransform* current = rect;
    ambrel::Class* childDriver = ManagedClassOf<ILayoutChildDriver>();
    for (;;)
    {
        RectTransform* parent = AsRect(current->get_parent());
        if (parent == nullptr || !HasEnabled(parent, childDriver))
            break;
        current = parent;
    }
    // The climb went nowhere and the rect has no enabled driver itself, so a rebuild would have
    // nothing to apply.
    if (current == rect && !HasEnabled(rect, ManagedClassOf<ILayoutDriver>()))
        return;
    MarkRootForRebuild(current);
}

// Takes a task for the root and leaves it with the layout queue, or returns it to the pool if it
// is not needed.
void LayoutRebuildTask::MarkRootForRebuild(RectTransform* root)
{
    if (root == nullptr)
        return;
    EnsureStatics();
    auto* task = static_cast<LayoutRebuildTask*>(gTasks->Take());
    task->m_Root = root;
    task->m_CachedHash = root->GetHashCode();
    // A task that is already represented in the queue, or that the registry turns down, goes back
    // at once. An accepted one must not be given back here, as the queue still holds it;
    // OnLayoutRebuilt does that later.
    if (IsQueued(task->m_CachedHash) || !CanvasRebuildRegistry::TryRegisterForLayout(task))
        gTasks->Give(task);
}

// Lays the root out before returning, without using the queue. OnLayoutRebuilt is not called on
// this path, so the task is given back here. A null root is harmless because both passes return on
// it.
void LayoutRebuildTask::RebuildNow(RectTransform* root)
{
    EnsureStatics();
    auto* task = static_cast<LayoutRebuildTask*>(gTasks->Take());
    task->m_Root = root;
    task->m_CachedHash = root != nullptr ? root->GetHashCode() : 0;
    task->Rebuild(CanvasRebuildStage::Layout);
    gTasks->Give(task);
}

void LayoutRebuildTask::OnReapplyDrivenProperties(RectTransform* driven)
{
    MarkForRebuild(driven);
}

// The four passes depend on their order. Sizes are measured before drivers use them, and widths
// are applied before heights are measured, so that a height which depends on the width, as with
// wrapped text, sees the new one.
void LayoutRebuildTask::Rebuild(CanvasRebuildStage stage)
{
    if (stage != CanvasRebuildStage::Layout)
        return;
    SizePass(m_Root, &ILayoutSizeSource::ComputeHorizontalSizes::Call);
    DriverPass(m_Root, &ILayoutDriver::ApplyHorizontalLayout::Call);
    SizePass(m_Root, &ILayoutSizeSource::ComputeVerticalSizes::Call);
    DriverPass(m_Root, &ILayoutDriver::ApplyVerticalLayout::Call);
}

// Ends the life of a queued task: it returns to the pool and may be handed out again for another
// root, so it must not be used after this.
void LayoutRebuildTask::OnLayoutRebuilt()
{
    EnsureStatics();
    gTasks->Give(this);
}

bool LayoutRebuildTask::IsDestroyed()
{
    return !ambrel::IsAlive(m_Root);
}

// Compares the stored hashes and not the roots, so neither root has to be alive.
bool LayoutRebuildTask::Equals(Object* other)
{
    return other != nullptr && other->klass == klass &&
           static_cast<LayoutRebuildTask*>(other)->m_CachedHash == m_CachedHash;
}

// The name is read only from a living root; otherwise the text says null.
ambrel::String* LayoutRebuildTask::ToString()
{
    return ambrel::Concat("(Layout Rebuilder for) ",
                          ambrel::IsAlive(m_Root) ? m_Root->get_name() : ambrel::NewString("null"));
}

// ---- size queries ----------------------------------------------------------------------------------------
float LayoutQuery::GetLayoutValue(RectTransform* rect, SizeSelector selector, float defaultValue, Object*& source)
{
    // Stays null when no source supplies the result, which tells the caller that the default was
    // used. A dead rect gives 0 whatever the default is.
    source = nullptr;
    if (!ambrel::IsAlive(rect))
        return 0.0f;
    float best = defaultValue;
    int32_t bestPriority = INT32_MIN;
    ambrel::List* all = TakeComponents();
    rect->GetComponents<Component>(all);
    ambrel::Class* kind = ManagedClassOf<ILayoutSizeSource>();
    ambrel::Class* behaviour = ManagedClassOf<Behaviour>();
    for (int32_t i = 0; i < all->size; ++i)
    {
        Object* c = ambrel::ListGet(all, i);
        if (c == nullptr || !ambrel::IsSubclassOf(c->klass, kind))
            continue;
        if (ambrel::IsSubclassOf(c->klass, behaviour) && !static_cast<Behaviour*>(c)->get_isActiveAndEnabled())
            continue;
        const int32_t priority = ILayoutSizeSource::get_sizePriority::Call(c);
        // Checked before the selector is called, so a source that has already lost is not asked
        // for its value.
        if (priority < bestPriority)
            continue;
        const float value = selector(c);
        if (value < 0.0f)
            continue;
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            source = c;
        }
        else if (value > best)
        {
            // Only a strictly larger value replaces the source, so of two equal ones the first in
            // component order is reported.
            best = value;
            source = c;
        }
    }
    GiveComponents(all);
    return best;
}

float LayoutQuery::GetLayoutValue(RectTransform* rect, SizeSelector selector, float defaultValue)
{
    Object* source = nullptr;
    return GetLayoutValue(rect, selector, defaultValue, source);
}

float LayoutQuery::GetWidthMin(RectTransform* rect)
{
    return GetLayoutValue(rect, &SelectWidthMin, 0.0f);
}
float LayoutQuery::GetWidthPreferred(RectTransform* rect)
{
    // Min and preferred may come from different sources, so preferred is raised to min where it
    // would be smaller.
    return std::max(GetLayoutValue(rect, &SelectWidthMin, 0.0f), GetLayoutValue(rect, &SelectWidthPreferred, 0.0f));
}
float LayoutQuery::GetWidthFlexible(RectTransform* rect)
{
    return GetLayoutValue(rect, &SelectWidthFlexible, 0.0f);
}
float LayoutQuery::GetHeightMin(RectTransform* rect)
{
    return GetLayoutValue(rect, &SelectHeightMin, 0.0f);
}
float LayoutQuery::GetHeightPreferred(RectTransform* rect)
{
    return std::max(GetLayoutValue(rect, &SelectHeightMin, 0.0f), GetLayoutValue(rect, &SelectHeightPreferred, 0.0f));
}
float LayoutQuery::GetHeightFlexible(RectTransform* rect)
{
    return GetLayoutValue(rect, &SelectHeightFlexible, 0.0f);
}
// Here and in the two functions below, axis 0 means width and any other value means height.
float LayoutQuery::GetAxisMin(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetWidthMin(rect) : GetHeightMin(rect);
}
float LayoutQuery::GetAxisPreferred(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetWidthPreferred(rect) : GetHeightPreferred(rect);
}
float LayoutQuery::GetAxisFlexible(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetWidthFlexible(rect) : GetHeightFlexible(rect);
}

// Gives the same three results as GetAxisMin, GetAxisPreferred and GetAxisFlexible, but walks the
// component list once where those calls need four walks. The layout groups call it for each child,
// both when measuring and when placing.
void LayoutQuery::GetAxisSizes(RectTransform* rect, int32_t axis, float& min, float& preferred, float& flexible)
{
    min = preferred = flexible = 0.0f;
    if (!ambrel::IsAlive(rect))
        return;
    const SizeSelector selectors[3] = {
        axis == 0 ? &SelectWidthMin : &SelectHeightMin,
        axis == 0 ? &SelectWidthPreferred : &SelectHeightPreferred,
        axis == 0 ? &SelectWidthFlexible : &SelectHeightFlexible,
    };
    // Each value is chosen on its own, by the rule of GetLayoutValue.
    float best[3] = {0.0f, 0.0f, 0.0f};
    // Priorities are kept per value because a source may supply one and decline another. With min
    // 20 and preferred -1 at priority 1, and min 50 and preferred 90 at priority 0, the result is
    // min 20 and preferred 90.
    int32_t bestPriority[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    ambrel::List* all = TakeComponents();
    rect->GetComponents<Component>(all);
    ambrel::Class* kind = ManagedClassOf<ILayoutSizeSource>();
    ambrel::Class* behaviour = ManagedClassOf<Behaviour>();
    for (int32_t i = 0; i < all->size; ++i)
    {
        Object* c = ambrel::ListGet(all, i);
        if (c == nullptr || !ambrel::IsSubclassOf(c->klass, kind))
            continue;
        if (ambrel::IsSubclassOf(c->klass, behaviour) && !static_cast<Behaviour*>(c)->get_isActiveAndEnabled())
            continue;
        const int32_t priority = ILayoutSizeSource::get_sizePriority::Call(c);
        for (int k = 0; k < 3; ++k)
        {
            if (priority < bestPriority[k])
                continue;
            const float value = selectors[k](c);
            if (value < 0.0f)
                continue;
            if (priority > bestPriority[k])
            {
                best[k] = value;
                bestPriority[k] = priority;
            }
            else if (value > best[k])
                best[k] = value;
        }
    }
    GiveComponents(all);
    min = best[0];
    // The same lower bound as in GetWidthPreferred: a min of 100 with a preferred of 60 reports
    // 100 for both.
    preferred = std::max(best[0], best[1]);
    flexible = best[2];
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUILayoutRebuild)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    DefineInterface(kUIAssembly, ns, "ILayoutSizeSource")
        .Abstract<ILayoutSizeSource::ComputeHorizontalSizes>()
        .Abstract<ILayoutSizeSource::ComputeVerticalSizes>()
        .Abstract<ILayoutSizeSource::get_widthMin>()
        .Abstract<ILayoutSizeSource::get_widthPreferred>()
        .Abstract<ILayoutSizeSource::get_widthFlexible>()
        .Abstract<ILayoutSizeSource::get_heightMin>()
        .Abstract<ILayoutSizeSource::get_heightPreferred>()
        .Abstract<ILayoutSizeSource::get_heightFlexible>()
        .Abstract<ILayoutSizeSource::get_sizePriority>();
    DefineInterface(kUIAssembly, ns, "ILayoutDriver")
        .Abstract<ILayoutDriver::ApplyHorizontalLayout>()
        .Abstract<ILayoutDriver::ApplyVerticalLayout>();
    // The child and self drivers add no methods of their own. They are told apart by type alone,
    // and because both extend ILayoutDriver, DriverPass finds them with one query.
    DefineInterface(kUIAssembly, ns, "ILayoutChildDriver").Implements(ns, "ILayoutDriver");
    DefineInterface(kUIAssembly, ns, "ILayoutSelfDriver").Implements(ns, "ILayoutDriver");
    DefineInterface(kUIAssembly, ns, "ILayoutExcludable").Abstract<ILayoutExcludable::get_excludeFromLayout>();

    // EnsureStatics looks up OnReapplyDrivenProperties by the name given here, so the two strings
    // have to change together.
    DefineClass<LayoutRebuildTask>(kUIAssembly, ns, "LayoutRebuildTask")
        .Implements(ns, "ICanvasRebuildTarget")
        .Field("m_Root", &LayoutRebuildTask::m_Root, kFieldPrivate)
        .Field("m_CachedHash", &LayoutRebuildTask::m_CachedHash, kFieldPrivate)
        .Method<&LayoutRebuildTask::MarkForRebuild>("MarkForRebuild")
        .Method<&LayoutRebuildTask::MarkRootForRebuild>("MarkRootForRebuild", kMethodPrivate | kMethodStatic)
        .Method<&LayoutRebuildTask::RebuildNow>("RebuildNow")
        .Method<&LayoutRebuildTask::OnReapplyDrivenProperties>("OnReapplyDrivenProperties",
                                                               kMethodPrivate | kMethodStatic)
        .Method<&LayoutRebuildTask::Rebuild>("Rebuild", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::GetTransform>("GetTransform", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::OnLayoutRebuilt>("OnLayoutRebuilt", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::OnGraphicRebuilt>("OnGraphicRebuilt", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::IsDestroyed>("IsDestroyed", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::Equals>("Equals", kMethodPublic | kMethodVirtual)
        .Method<&LayoutRebuildTask::ToString>("ToString", kMethodPublic | kMethodVirtual);

    // Sealed and abstract together are how .NET marks a static class. GetLayoutValue and
    // GetAxisSizes are left out of this table and are called from C++ directly.
    DefineClass(kUIAssembly, ns, "LayoutQuery", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&LayoutQuery::GetWidthMin>("GetWidthMin")
        .Method<&LayoutQuery::GetWidthPreferred>("GetWidthPreferred")
        .Method<&LayoutQuery::GetWidthFlexible>("GetWidthFlexible")
        .Method<&LayoutQuery::GetHeightMin>("GetHeightMin")
        .Method<&LayoutQuery::GetHeightPreferred>("GetHeightPreferred")
        .Method<&LayoutQuery::GetHeightFlexible>("GetHeightFlexible")
        .Method<&LayoutQuery::GetAxisMin>("GetAxisMin")
        .Method<&LayoutQuery::GetAxisPreferred>("GetAxisPreferred")
        .Method<&LayoutQuery::GetAxisFlexible>("GetAxisFlexible");
}
