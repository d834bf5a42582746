#pragma once
// The UI's three containers. ReusePool keeps objects that are costly to make
// every frame; SharedListPool is one process-wide pool of scratch lists per
// element class, lists handed back cleared; UniqueIndexedList is a list of
// unique elements with constant-time membership and removal (the rebuild
// queues and registries). All three live on the managed heap, since they
// hold managed references; main thread only.
//
// A pool refuses an element it already keeps idle (without pushing it
// again), so it never hands one element to two takers; the unique list
// refuses a duplicate stored through its indexer before it changes anything.
#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine::UI
{
using ambrel::Object;

// What a pool does to an element as it is taken or given back.
using PoolAction = void (*)(Object* element);

// ReusePool`1: the instance's argument is the element class, made with its
// default constructor when the pool is empty.
struct ReusePool : Object
{
    Object* m_Idle;     // System.Collections.Stack of idle elements
    void* m_TakeAction; // PoolAction or null
    void* m_GiveAction; // PoolAction or null
    int32_t m_TotalCreated;

    static ReusePool* New(ambrel::Class* elementClass, PoolAction take, PoolAction give);
    ambrel::Class* ElementClass() const;

    Object* Take();
    // An element the pool already keeps idle is refused with a logged
    // error and not pushed again. Null is ignored.
    void Give(Object* element);

    int32_t get_totalCreated() { return m_TotalCreated; }
    void set_totalCreated(int32_t value) { m_TotalCreated = value; }
    int32_t get_idleCount();
    int32_t get_inUseCount() { return m_TotalCreated - get_idleCount(); }
};

// SharedListPool`1: lists of the element class, given back cleared.
struct SharedListPool
{
    // The pool of List`1 of elementClass, made on first use. Hot callers
    // keep it in a static.
    static ReusePool* PoolFor(ambrel::Class* elementClass);
    static ambrel::List* Take(ambrel::Class* elementClass);
    static void Give(ambrel::List* list);
};

// The index map of a unique list: open addressing over element references
// (identity), linear probing, removal by backward shift.
struct IndexMap : Object
{
    ambrel::ArrayOf<Object*>* m_Keys;
    ambrel::ArrayOf<int32_t>* m_Values;
    int32_t m_Count;

    static IndexMap* New();
    int32_t Find(Object* key) const; // -1 when absent
    void Set(Object* key, int32_t value);
    bool Remove(Object* key);
    void Clear();
};

using ElementComparison = int32_t (*)(Object* a, Object* b);
using ElementPredicate = bool (*)(Object* element, void* context);

// UniqueIndexedList`1 over a reference element class.
struct UniqueIndexedList : Object
{
    ambrel::List* m_List;
    IndexMap* m_Index;

    static UniqueIndexedList* New(ambrel::Class* elementClass);

    // Ignored when the element is already held; null raises.
    void Add(Object* element);
    bool Remove(Object* element);
    void RemoveAt(int32_t index);
    void Clear();
    bool Contains(Object* element);
    int32_t IndexOf(Object* element);
    int32_t get_Count() { return m_List->size; }
    bool get_IsReadOnly() { return false; }
    void CopyTo(ambrel::ArrayOf<Object*>* array, int32_t arrayIndex);
    Object* get_Item(int32_t index);
    // An element held at another position is refused (ArgumentException)
    // and nothing changes.
    void set_Item(int32_t index, Object* element);
    void RemoveAll(ElementPredicate predicate, void* context);
    // A strict weak ordering: negative when a comes first.
    void Sort(ElementComparison comparison);
    void Insert(int32_t index, Object* element);
    Object* GetEnumerator();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ReusePool, "VeltoEngine.UI", "ReusePool`1")
AMBREL_MANAGED_NAME(VeltoEngine::UI::IndexMap, "VeltoEngine.UI", "IndexMap")
AMBREL_MANAGED_NAME(VeltoEngine::UI::UniqueIndexedList, "VeltoEngine.UI", "UniqueIndexedList`1")
