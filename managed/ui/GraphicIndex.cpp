/*
 * Keeps one set of graphics per canvas in two linked parts: a map from canvas to slot number, and
 * a list holding the set at that slot. Register creates a set on a canvas's first graphic,
 * Unregister takes graphics out but leaves the set, and GetGraphics reads it. Sets of destroyed
 * canvases are dropped only when another canvas needs a new one.
 */
#include "managed/ui/GraphicIndex.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Canvas.h"
#include "managed/ui/Graphic.h"

namespace VeltoEngine::UI
{
namespace
{
// A global, so the collector sees it.
CanvasGraphicIndex* gIndex = nullptr;

UniqueIndexedList* SetOf(CanvasGraphicIndex* index, Canvas* canvas)
{
    VELTO_ASSERT(index != nullptr);
    // A negative slot means the canvas has no set yet, which the callers see as nullptr.
    const int32_t slot = index->m_Slots->Find(canvas);
    return slot >= 0 ? static_cast<UniqueIndexedList*>(ambrel::ListGet(index->m_Sets, slot)) : nullptr;
}

// The sets of destroyed canvases go before a canvas gets a new one: a
// graphic whose canvas went first (a scene unloading) cannot unregister, so
// the set would keep its canvas and graphics for the rest of the run, one
// scene's worth per load. Nothing asks for a destroyed canvas's set.
void DropDestroyedCanvases(CanvasGraphicIndex* index)
{
    VELTO_ASSERT(index != nullptr);
    IndexMap* slots = index->m_Slots;
    bool anyDestroyed = false;
    // A first pass only looks, so the usual case with no destroyed canvas allocates nothing. Null
    // keys are unused places in the map.
    for (uintptr_t i = 0; i < slots->m_Keys->length && !anyDestroyed; ++i)
        if (Object* key = (*slots->m_Keys)[i]; key != nullptr && !ambrel::IsAlive(static_cast<Canvas*>(key)))
            anyDestroyed = true;
    if (!anyDestroyed)
        return;
    IndexMap* kept = IndexMap::New();
    ambrel::List* sets = ambrel::NewList(ManagedClassOf<UniqueIndexedList>());
    for (uintptr_t i = 0; i < slots->m_Keys->length; ++i)
    {
        Object* key = (*slots->m_Keys)[i];
        if (key == nullptr || !ambrel::IsAlive(static_cast<Canvas*>(key)))
            continue;
        // The list size before the add is the slot the set will get. If A, B and C hold slots 0, 1
        // and 2 and B is destroyed, A keeps 0 and C moves to 1.
        kept->Set(key, sets->size);
        ambrel::ListAdd(sets, ambrel::ListGet(index->m_Sets, (*slots->m_Values)[i]));
    }
    // Map and list are replaced together, since the new slot numbers fit only the new list. The
    // surviving sets are the same objects as before.
    index->m_Slots = kept;
    index->m_Sets = sets;
}
} // namespace

CanvasGraphicIndex* CanvasGraphicIndex::get_instance()
{
    if (gIndex == nullptr)
    {
        // Stored in the global before its members are allocated, so the collector can reach it
        // meanwhile.
        gIndex = static_cast<CanvasGraphicIndex*>(ambrel::NewObject(ManagedClassOf<CanvasGraphicIndex>()));
        gIndex->m_Slots = IndexMap::New();
        gIndex->m_Sets = ambrel::NewList(ManagedClassOf<UniqueIndexedList>());
        gIndex->m_Empty = UniqueIndexedList::New(ManagedClassOf<Graphic>());
    }
    return gIndex;
}

void CanvasGraphicIndex::Register(Canvas* canvas, Graphic* graphic)
{
    if (!ambrel::IsAlive(canvas))
        return;
    CanvasGraphicIndex* self = get_instance();
    if (UniqueIndexedList* set = SetOf(self, canvas))
    {
        set->Add(graphic);
        return;
    }
    // Must come before the slot is taken from m_Sets below, because it may replace that list with
    // a shorter one.
    DropDestroyedCanvases(self);
    UniqueIndexedList* set = UniqueIndexedList::New(ManagedClassOf<Graphic>());
    set->Add(graphic);
    self->m_Slots->Set(canvas, self->m_Sets->size);
    ambrel::ListAdd(self->m_Sets, set);
}

void CanvasGraphicIndex::Unregister(Canvas* canvas, Graphic* graphic)
{
    // The set of a destroyed canvas is left for DropDestroyedCanvases.
    if (!ambrel::IsAlive(canvas))
        return;
    if (UniqueIndexedList* set = SetOf(get_instance(), canvas))
        set->Remove(graphic);
}

// The result is never null, so callers can loop over it without a check, even for a null canvas.
UniqueIndexedList* CanvasGraphicIndex::GetGraphics(Canvas* canvas)
{
    CanvasGraphicIndex* self = get_instance();
    UniqueIndexedList* set = canvas != nullptr ? SetOf(self, canvas) : nullptr;
    return set != nullptr ? set : self->m_Empty;
}
} // namespace VeltoEngine::UI

// The managed method names are longer than the C++ ones; lookups by name need the strings given
// here.
AMBREL_CLASSES(VeltoUIGraphicIndex)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using I = CanvasGraphicIndex;
    DefineClass<I>(kUIAssembly, kUINamespace, "CanvasGraphicIndex")
        .Flags(kTypePublic | kTypeSealed)
        .Field("m_Slots", &I::m_Slots, kFieldPrivate)
        .Field("m_Sets", &I::m_Sets, kFieldPrivate)
        .Field("m_Empty", &I::m_Empty, kFieldPrivate)
        .Method<&I::get_instance>("get_instance")
        .Method<&I::Register>("RegisterGraphicForCanvas")
        .Method<&I::Unregister>("UnregisterGraphicForCanvas")
        .Method<&I::GetGraphics>("GetGraphicsForCanvas");
}
