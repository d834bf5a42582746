#include "Runtime/objects/DependentList.h"

#include <algorithm>
#include <cstddef>

static_assert(offsetof(DependentLink, owner) == 0, "owner first");

namespace
{
Object* OwnerOf(void* side)
{
    // Both kinds keep their owner in their first field.
    return *static_cast<Object**>(side);
}
} // namespace

void DependentLink::Clear()
{
    if (list != nullptr)
        list->RemoveAt(index);
    list = nullptr;
    index = -1;
}

void DependentList::AddLink(DependentLink& link)
{
    link.Clear();
    link.list = this;
    link.index = static_cast<int>(m_Entries.size());
    m_Entries.push_back(Entry{&link, -1});
}

void DependentList::AddMutual(DependentList& other)
{
    const int a = static_cast<int>(m_Entries.size());
    const int b = static_cast<int>(other.m_Entries.size());
    m_Entries.push_back(Entry{&other, b});
    other.m_Entries.push_back(Entry{this, a});
}

void DependentList::RemoveAt(int index)
{
    const int last = static_cast<int>(m_Entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        const Entry moved = m_Entries[last];
        m_Entries[index] = moved;
        if (moved.backIndex == -1)
            static_cast<DependentLink*>(moved.other)->index = index;
        else
            static_cast<DependentList*>(moved.other)->m_Entries[moved.backIndex].backIndex = index;
    }
    m_Entries.pop_back();
}

void DependentList::Clear()
{
    // In place: removing a twin may repair the back index of one of our
    // later entries.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry entry = m_Entries[i];
        if (entry.backIndex == -1)
        {
            DependentLink* link = static_cast<DependentLink*>(entry.other);
            link->list = nullptr;
            link->index = -1;
        }
        else
        {
            static_cast<DependentList*>(entry.other)->RemoveAt(entry.backIndex);
        }
    }
    m_Entries.clear_dealloc();
}

void DependentList::SendMessage(const EngineMessage& message, MessageData& data)
{
    int i = static_cast<int>(m_Entries.size()) - 1;
    while (i >= 0)
    {
        SendMessageToComponent(OwnerOf(m_Entries[i].other), message, data);
        i = std::min(static_cast<int>(m_Entries.size()), i) - 1;
    }
}
