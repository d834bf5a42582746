#pragma once
// A set of ints kept as an ascending vector: compact and fast to walk, for
// small sets that change rarely.
#include <cstddef>
#include <utility>
#include <vector>

class SortedIntSet
{
public:
    typedef std::vector<int>::const_iterator const_iterator;

    // Answers the value's position and whether it was inserted (false when it
    // was present already; the set is then unchanged).
    std::pair<const_iterator, bool> Insert(int value);
    bool Contains(int value) const;

    const_iterator begin() const noexcept { return m_Values.begin(); }
    const_iterator end() const noexcept { return m_Values.end(); }
    size_t size() const noexcept { return m_Values.size(); }
    bool empty() const noexcept { return m_Values.empty(); }
    int operator[](size_t i) const noexcept { return m_Values[i]; }
    void clear() noexcept { m_Values.clear(); }
    const std::vector<int>& GetValues() const noexcept { return m_Values; }

private:
    std::vector<int> m_Values;
};
