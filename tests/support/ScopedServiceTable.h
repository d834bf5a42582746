#pragma once
// A test's own copy of a table of function pointers held in a slot
// (Service<const T>, core/base/Service.h), for replacing a few entries:
// Override stores a copy of the table the slot holds (null entries when it
// holds none) in the slot and returns it; Restore, or the end of the scope,
// puts the previous table back. Main thread.
#include "core/base/Service.h"

namespace velto::test
{
template <typename T> class ScopedServiceTable
{
public:
    ScopedServiceTable() = default;
    ScopedServiceTable(const ScopedServiceTable&) = delete;
    ScopedServiceTable& operator=(const ScopedServiceTable&) = delete;
    ~ScopedServiceTable() { Restore(); }

    T& Override()
    {
        if (!m_Active)
        {
            m_Previous = Service<const T>::Get();
            m_Table = m_Previous != nullptr ? *m_Previous : T();
            Service<const T>::Set(&m_Table);
            m_Active = true;
        }
        return m_Table;
    }

    void Restore()
    {
        if (!m_Active)
            return;
        Service<const T>::Set(m_Previous);
        m_Active = false;
    }

private:
    T m_Table{};
    const T* m_Previous = nullptr;
    bool m_Active = false;
};
} // namespace velto::test
