/*
 * Provides reusable object pools and a list without duplicates that finds its elements by hashing.
 * ReusePool keeps idle objects on a stack and creates one only when the stack is empty;
 * SharedListPool holds one such pool per element class and empties lists as they come back.
 * UniqueIndexedList stores its elements in a plain list and their positions in an IndexMap, an
 * open-addressing hash table keyed by object address. List and map must change together: each
 * element's entry in the map has to equal its position in the list, and removal gives up the order
 * of elements to stay fast.
 */
#include "managed/ui/PooledCollections.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/UIComponentBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace VeltoEngine::UI
{
namespace
{
using ambrel::Class;
using ambrel::List;

Class* CorlibClass(const char* nameSpace, const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), nameSpace, name);
}

ambrel::Stack* IdleStack(ReusePool* pool)
{
    VELTO_ASSERT(pool != nullptr);
    return static_cast<ambrel::Stack*>(pool->m_Idle);
}

// Gives direct access to the list's storage, or null when it has none yet. Writes through it
// bypass the list's own functions, so the caller has to keep the version and the index map in
// step.
Object** ListSlots(List* list)
{
    VELTO_ASSERT(list != nullptr);
    return list->items != nullptr ? reinterpret_cast<Object**>(list->items->Data()) : nullptr;
}

// Marked as not returning, which lets functions with a result end in this call without a return
// statement.
[[noreturn]] void RaiseCorlib(const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message));
}

// Direct slot access does no range check of its own, so this has to run before a caller's index is
// used on the slots.
void CheckIndex(List* list, int32_t index)
{
    if (index < 0 || index >= list->size)
        RaiseCorlib("ArgumentOutOfRangeException", "Index was out of range.");
}

void ClearList(Object* list)
{
    ambrel::ListClear(static_cast<List*>(list));
}

// The list pools by element class: a managed dictionary in a global, so
// the collector sees it.
ambrel::Dictionary* gSharedListPools = nullptr;
} // namespace

// ---- ReusePool ---------------------------------------------------------------------------
ReusePool* ReusePool::New(Class* elementClass, PoolAction take, PoolAction give)
{
    // The pool is an instance of a generic class, closed over the element class. That is where
    // ElementClass later finds what to create, so no separate field is needed for it.
    Class* definition = ambrel::FindClass(ambrel::FindImage(kUIAssembly), kUINamespace, "ReusePool`1");
    auto* pool = static_cast<ReusePool*>(ambrel::NewObject(ambrel::GetGenericInstance(definition, {elementClass})));
    auto* idle = static_cast<ambrel::Stack*>(ambrel::NewObject(CorlibClass("System.Collections", "Stack")));
    idle->Ctor(0);
    pool->m_Idle = idle;
    // The actions are native function pointers kept as plain addresses; either may be null, and is
    // then skipped.
    pool->m_TakeAction = reinterpret_cast<void*>(take);
    pool->m_GiveAction = reinterpret_cast<void*>(give);
    return pool;
}

Class* ReusePool::ElementClass() const
{
    return klass->genericArguments.empty() ? nullptr : klass->genericArguments[0];
}

int32_t ReusePool::get_idleCount()
{
    return IdleStack(this)->get_Count();
}

// Hands out the element given back last, or a new one when none is idle. The take action runs in
// both cases.
Object* ReusePool::Take()
{
    ambrel::Stack* idle = IdleStack(this);
    Object* element;
    if (idle->get_Count() == 0)
    {
        element = ambrel::NewObject(ElementClass());
        Object* exception = nullptr;
        // An exception from the constructor is raised again before the counter goes up, so only
        // elements that were fully built are counted.
        ambrel::RunDefaultConstructor(element, &exception);
        if (exception != nullptr)
            ambrel::Raise(exception);
        ++m_TotalCreated;
    }
    else
        element = idle->Pop();
    if (m_TakeAction != nullptr)
        reinterpret_cast<PoolAction>(m_TakeAction)(element);
    return element;
}

// Null is ignored. The search for a duplicate walks all idle elements, so the cost grows with the
// size of the pool.
void ReusePool::Give(Object* element)
{
    if (element == nullptr)
        return;
    // Pushing an idle element again would let two takers share it.
    ambrel::Stack* idle = IdleStack(this);
    for (int32_t i = 0; i < idle->size; ++i)
        if ((*idle->array)[static_cast<size_t>(i)] == element)
        {
            Debug::LogError(ambrel::NewString(
                "Internal error. Trying to give back an element that is already in the pool; it is not added again."));
            // Leaves before the give action, so a repeated give neither resets the idle element
            // again nor changes the stack.
            return;
        }
    // Runs before the push, so an element is already reset when it becomes idle. For shared lists
    // this is the step that empties them.
    if (m_GiveAction != nullptr)
        reinterpret_cast<PoolAction>(m_GiveAction)(element);
    idle->Push(element);
}

// ---- SharedListPool --------------------------------------------------------------------------
ReusePool* SharedListPool::PoolFor(Class* elementClass)
{
    if (gSharedListPools == nullptr)
        gSharedListPools = ambrel::NewDictionary(CorlibClass("System", "Type"), CorlibClass("System", "Object"));
    Object* key = ambrel::GetSystemType(elementClass);
    Object* found = nullptr;
    if (ambrel::DictionaryTryGetValue(gSharedListPools, key, &found))
        return static_cast<ReusePool*>(found);
    Class* listClass = ambrel::GetGenericInstance(CorlibClass("System.Collections.Generic", "List`1"), {elementClass});
    ReusePool* pool = ReusePool::New(listClass, nullptr, &ClearList);
    ambrel::DictionarySet(gSharedListPools, key, pool);
    return pool;
}

List* SharedListPool::Take(Class* elementClass)
{
    return static_cast<List*>(PoolFor(elementClass)->Take());
}

// Reads the element class back from the list, so it returns to the pool that Take uses for the
// same class. Null and objects without a generic argument are ignored.
void SharedListPool::Give(List* list)
{
    if (list == nullptr || list->klass->genericArguments.empty())
        return;
    PoolFor(list->klass->genericArguments[0])->Give(list);
}

// ---- IndexMap -----------------------------------------------------------------------------------
namespace
{
// Hashes the address and not the content, so an object must not move in memory while it is a key.
// The shift drops the low address bits, and the multiplication spreads neighbouring addresses
// before the upper half is masked to a slot.
size_t SlotOf(const Object* key, size_t mask)
{
    uint64_t h = reinterpret_cast<uintptr_t>(key) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 32) & mask;
}

// Replaces both arrays without copying anything. The capacity must be a power of two, because the
// probes wrap around with capacity - 1 as a bit mask; 16 and its doublings keep to this.
void AllocateSlots(IndexMap* map, size_t capacity)
{
    VELTO_ASSERT(map != nullptr);
    map->m_Keys = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(CorlibClass("System", "Object"), capacity));
    map->m_Values = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(CorlibClass("System", "Int32"), capacity));
}
} // namespace

IndexMap* IndexMap::New()
{
    auto* map = static_cast<IndexMap*>(ambrel::NewObject(ManagedClassOf<IndexMap>()));
    AllocateSlots(map, 16);
    return map;
}

// Probes from the home slot until it meets the key or an empty slot, which gives -1. Null marks an
// empty slot, so it cannot serve as a key; the list methods sort it out before they call.
int32_t IndexMap::Find(Object* key) const
{
    const size_t mask = m_Keys->length - 1;
    for (size_t i = SlotOf(key, mask);; i = (i + 1) & mask)
    {
        Object* k = (*m_Keys)[i];
        if (k == key)
            return (*m_Values)[i];
        if (k == nullptr)
            return -1;
    }
}

// Adds a key or overwrites its value. With 16 slots the ninth key makes (8 + 1) * 2 = 18, which is
// more than 16, so the table doubles to 32 first.
void IndexMap::Set(Object* key, int32_t value)
{
    // At most half full, so a probe always meets an empty slot.
    if (static_cast<size_t>(m_Count + 1) * 2 > m_Keys->length)
    {
        ambrel::ArrayOf<Object*>* keys = m_Keys;
        ambrel::ArrayOf<int32_t>* values = m_Values;
        AllocateSlots(this, keys->length * 2);
        // The count restarts because the Set calls below count each key again. They cannot trigger
        // another doubling, as the old keys fill at most a quarter of the new table.
        m_Count = 0;
        // Each key is inserted afresh and not copied to the same position, since its home slot
        // depends on the mask, which has changed.
        for (size_t i = 0; i < keys->length; ++i)
            if ((*keys)[i] != nullptr)
                Set((*keys)[i], (*values)[i]);
    }
    const size_t mask = m_Keys->length - 1;
    size_t i = SlotOf(key, mask);
    while ((*m_Keys)[i] != nullptr && (*m_Keys)[i] != key)
        i = (i + 1) & mask;
    // Only an empty slot means a new key; overwriting an existing one leaves the count alone.
    if ((*m_Keys)[i] == nullptr)
        ++m_Count;
    (*m_Keys)[i] = key;
    (*m_Values)[i] = value;
}

// Simply emptying the slot would cut a probe run in two, and Find would stop at the gap and miss
// the keys behind it. The run is therefore closed up, with no deleted markers left behind.
bool IndexMap::Remove(Object* key)
{
    const size_t mask = m_Keys->length - 1;
    size_t i = SlotOf(key, mask);
    while ((*m_Keys)[i] != key)
    {
        if ((*m_Keys)[i] == nullptr)
            return false;
        i = (i + 1) & mask;
    }
    // Backward shift: move later entries of the run into the hole when
    // their home slot does not lie between the hole and them.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; (*m_Keys)[j] != nullptr; j = (j + 1) & mask)
    {
        const size_t home = SlotOf((*m_Keys)[j], mask);
        // An entry stays when its home lies after the hole and not beyond its own slot. With the
        // hole at 3 and an entry at 5, home 4 stays and home 2 moves. The second form covers a run
        // that wraps: with the hole at 14 and an entry at 1, home 15 stays and home 14 moves.
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays)
            continue;
        (*m_Keys)[hole] = (*m_Keys)[j];
        (*m_Values)[hole] = (*m_Values)[j];
        // The moved entry leaves a new hole, which the rest of the run is then checked against.
        // The last hole is the slot that gets emptied.
        hole = j;
    }
    (*m_Keys)[hole] = nullptr;
    (*m_Values)[hole] = 0;
    --m_Count;
    return true;
}

// Keeps the capacity reached so far, so refilling the map to the same size needs no new arrays.
void IndexMap::Clear()
{
    std::memset(m_Keys->Data(), 0, m_Keys->length * sizeof(Object*));
    std::memset(m_Values->Data(), 0, m_Values->length * sizeof(int32_t));
    m_Count = 0;
}

// ---- UniqueIndexedList ------------------------------------------------------------------------------
UniqueIndexedList* UniqueIndexedList::New(Class* elementClass)
{
    Class* definition = ambrel::FindClass(ambrel::FindImage(kUIAssembly), kUINamespace, "UniqueIndexedList`1");
    auto* list =
        static_cast<UniqueIndexedList*>(ambrel::NewObject(ambrel::GetGenericInstance(definition, {elementClass})));
    list->m_List = ambrel::NewList(elementClass);
    list->m_Index = IndexMap::New();
    return list;
}

// Raises on null and silently ignores an element that is already in the list, which keeps its old
// position.
void UniqueIndexedList::Add(Object* element)
{
    if (element == nullptr)
        ambrel::RaiseArgumentNull("item");
    if (m_Index->Find(element) >= 0)
        return;
    ambrel::ListAdd(m_List, element);
    // The element is appended first, so size - 1 is its position.
    m_Index->Set(element, m_List->size - 1);
}

// Null or an element that is not in the list gives false and changes nothing.
bool UniqueIndexedList::Remove(Object* element)
{
    const int32_t index = element != nullptr ? m_Index->Find(element) : -1;
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

// Fills the gap with the last element instead of shifting the rest. Removing position 1 from A, B,
// C, D leaves A, D, C, so the order is not kept, but only one map entry has to be updated.
void UniqueIndexedList::RemoveAt(int32_t index)
{
    CheckIndex(m_List, index);
    Object** slots = ListSlots(m_List);
    m_Index->Remove(slots[index]);
    const int32_t last = m_List->size - 1;
    // Skipped for the last element: setting its index here would put the element just removed back
    // into the map.
    if (index != last)
    {
        slots[index] = slots[last];
        m_Index->Set(slots[index], index);
    }
    ambrel::ListRemoveAt(m_List, last);
}

void UniqueIndexedList::Clear()
{
    ambrel::ListClear(m_List);
    // Without this, Find would still report positions for elements that are gone, and Add would
    // refuse to take them again.
    m_Index->Clear();
}

bool UniqueIndexedList::Contains(Object* element)
{
    return element != nullptr && m_Index->Find(element) >= 0;
}

int32_t UniqueIndexedList::IndexOf(Object* element)
{
    return element != nullptr ? m_Index->Find(element) : -1;
}

void UniqueIndexedList::CopyTo(ambrel::ArrayOf<Object*>* array, int32_t arrayIndex)
{
    if (array == nullptr)
        ambrel::RaiseArgumentNull("array");
    if (arrayIndex < 0)
        RaiseCorlib("ArgumentOutOfRangeException", "Index was out of range.");
    // The sum is formed in the wider unsigned type, so a large start index cannot overflow. Three
    // elements copied to index 2 need a length of at least 5.
    if (array->length < static_cast<uintptr_t>(arrayIndex) + static_cast<uintptr_t>(m_List->size))
        ambrel::RaiseArgument("Destination array was not long enough.");
    Object** slots = ListSlots(m_List);
    for (int32_t i = 0; i < m_List->size; ++i)
        (*array)[static_cast<size_t>(arrayIndex + i)] = slots[i];
}

Object* UniqueIndexedList::get_Item(int32_t index)
{
    return ambrel::ListGet(m_List, index);
}

// Replaces the element at a position. Writing the same element again is a no-op, while one that
// sits at another position raises, since it would then be in the list twice.
void UniqueIndexedList::set_Item(int32_t index, Object* element)
{
    CheckIndex(m_List, index);
    if (element == nullptr)
        ambrel::RaiseArgumentNull("value");
    Object** slots = ListSlots(m_List);
    if (slots[index] == element)
        return;
    if (m_Index->Find(element) >= 0)
        ambrel::RaiseArgument("An element with the same key already exists in the list.");
    m_Index->Remove(slots[index]);
    slots[index] = element;
    // The slot was written directly, so the version is raised by hand to mark the list as changed.
    ++m_List->version;
    m_Index->Set(element, index);
}

// The position does not advance after a removal. Removing A and D from A, B, C, D first gives D,
// B, C, then tests D at position 0 and leaves C, B. A null predicate raises only when the list has
// elements, because the check is inside the loop.
void UniqueIndexedList::RemoveAll(ElementPredicate predicate, void* context)
{
    int32_t i = 0;
    while (i < m_List->size)
    {
        if (predicate == nullptr)
            ambrel::RaiseNullReference();
        Object* element = ListSlots(m_List)[i];
        if (predicate(element, context))
            Remove(element); // position i now holds the element moved from the end
        else
            ++i;
    }
}

// The comparison must give a consistent order, as std::sort requires. Elements that compare equal
// may end up in any order among themselves.
void UniqueIndexedList::Sort(ElementComparison comparison)
{
    if (comparison == nullptr)
        ambrel::RaiseArgumentNull("comparison");
    Object** slots = ListSlots(m_List);
    if (slots == nullptr)
        return;
    std::sort(slots, slots + m_List->size, [comparison](Object* a, Object* b) { return comparison(a, b) < 0; });
    ++m_List->version;
    // Sorting moved elements without telling the map, so every position is written again. The keys
    // are the same as before and only their values change.
    for (int32_t i = 0; i < m_List->size; ++i)
        m_Index->Set(slots[i], i);
}

// Elements cannot be put at a chosen position. Add appends, and Sort sets the order afterwards.
void UniqueIndexedList::Insert(int32_t, Object*)
{
    RaiseCorlib("NotSupportedException", "Random access insertion is not supported by this list.");
}

Object* UniqueIndexedList::GetEnumerator()
{
    RaiseCorlib("NotImplementedException", "This list is walked by index, from 0 to Count.");
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIPooledCollections)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    const TypeRef int32 = TypeRefOf<int32_t>();
    const TypeRef intPtr{"System", "IntPtr"};
    // Size and offsets come from the C++ struct, so the managed layout follows it. The two actions
    // are registered as IntPtr because they hold native addresses and not object references.
    DefineGeneric(kUIAssembly, ns, "ReusePool`1", 1, sizeof(ReusePool))
        .FieldOfType("m_Idle", TypeRef{"System.Collections", "Stack"}, detail::MemberOffset(&ReusePool::m_Idle),
                     kFieldPrivate)
        .FieldOfType("m_TakeAction", intPtr, detail::MemberOffset(&ReusePool::m_TakeAction), kFieldPrivate)
        .FieldOfType("m_GiveAction", intPtr, detail::MemberOffset(&ReusePool::m_GiveAction), kFieldPrivate)
        .FieldOfType("m_TotalCreated", int32, detail::MemberOffset(&ReusePool::m_TotalCreated), kFieldPrivate)
        .Method<&ReusePool::Take>("Take")
        .Method<&ReusePool::Give>("Give")
        .Method<&ReusePool::get_totalCreated>("get_totalCreated")
        .Method<&ReusePool::set_totalCreated>("set_totalCreated")
        .Method<&ReusePool::get_inUseCount>("get_inUseCount")
        .Method<&ReusePool::get_idleCount>("get_idleCount");
    // Sealed and abstract together is how managed metadata marks a static class. It has no
    // instance fields, so the bare object size is enough.
    DefineGeneric(kUIAssembly, ns, "SharedListPool`1", 1, sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract);
    DefineClass<IndexMap>(kUIAssembly, ns, "IndexMap")
        .Field("m_Keys", &IndexMap::m_Keys, kFieldPrivate)
        .Field("m_Values", &IndexMap::m_Values, kFieldPrivate)
        .Field("m_Count", &IndexMap::m_Count, kFieldPrivate);
    // The name !0 stands for the first type parameter, so m_List becomes a list of whatever
    // element class the generic type is closed over.
    DefineGeneric(kUIAssembly, ns, "UniqueIndexedList`1", 1, sizeof(UniqueIndexedList))
        .FieldOfGenericType("m_List", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{"", "!0"}},
                            detail::MemberOffset(&UniqueIndexedList::m_List), kFieldPrivate)
        .FieldOfType("m_Index", TypeRef{ns, "IndexMap"}, detail::MemberOffset(&UniqueIndexedList::m_Index),
                     kFieldPrivate)
        .Method<&UniqueIndexedList::Add>("Add")
        .Method<&UniqueIndexedList::Remove>("Remove")
        .Method<&UniqueIndexedList::RemoveAt>("RemoveAt")
        .Method<&UniqueIndexedList::Clear>("Clear")
        .Method<&UniqueIndexedList::Contains>("Contains")
        .Method<&UniqueIndexedList::IndexOf>("IndexOf")
        .Method<&UniqueIndexedList::get_Count>("get_Count")
        .Method<&UniqueIndexedList::get_IsReadOnly>("get_IsReadOnly")
        .Method<&UniqueIndexedList::CopyTo>("CopyTo")
        .Method<&UniqueIndexedList::get_Item>("get_Item")
        .Method<&UniqueIndexedList::set_Item>("set_Item")
        .Method<&UniqueIndexedList::Insert>("Insert")
        .Method<&UniqueIndexedList::GetEnumerator>("GetEnumerator");
}
