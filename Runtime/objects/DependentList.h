#pragma once
// Links between an object and the objects that depend on it, removable in
// constant time from either side, and a change message to all dependants.
// Links are plain pointers with back indices; no reference counting.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/MessageHandler.h"

class Object;
class DependentList;

// A single link into one list. The owner is the first field: an entry's other
// side yields the object to notify whichever kind it is.
struct DependentLink
{
    Object* owner = nullptr;
    DependentList* list = nullptr;
    int index = -1;

    explicit DependentLink(Object* o = nullptr) : owner(o) {}
    ~DependentLink() { Clear(); }
    DependentLink(const DependentLink&) = delete;
    DependentLink& operator=(const DependentLink&) = delete;

    bool IsLinked() const { return list != nullptr; }
    void Clear();
};

class DependentList
{
public:
    struct Entry
    {
        void* other;   // a DependentLink, or another DependentList
        int backIndex; // -1 for a link; else the twin entry's index in the other list
    };

    explicit DependentList(Object* o = nullptr) : owner(o), m_Entries(kMemDynamicArray) {}
    ~DependentList() { Clear(); }
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    // Moves the link here from wherever it was.
    void AddLink(DependentLink& link);
    void AddMutual(DependentList& other);
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // Swap-removes entry i and repairs the moved entry's twin.
    void RemoveAt(int index);
    // Delivers to every dependant; entries removed by a receiver are skipped.
    void SendMessage(const EngineMessage& message, MessageData& data);

    size_t size() const { return m_Entries.size(); }
    const Entry& operator[](size_t i) const { return m_Entries[i]; }

    Object* owner; // first field, like DependentLink::owner

private:
    dynamic_array<Entry> m_Entries;
};
