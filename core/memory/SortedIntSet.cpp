/*
 * Finds values by binary search and inserts a new one at its lower bound, which keeps the vector
 * ascending and free of duplicates.
 */
#include "core/memory/SortedIntSet.h"

#include <algorithm>

std::pair<SortedIntSet::const_iterator, bool> SortedIntSet::Insert(int value)
{
    auto it = std::lower_bound(m_Values.begin(), m_Values.end(), value);
    if (it != m_Values.end() && *it == value)
        return {it, false};
    return {m_Values.insert(it, value), true};
}

bool SortedIntSet::Contains(int value) const
{
    return std::binary_search(m_Values.begin(), m_Values.end(), value);
}
