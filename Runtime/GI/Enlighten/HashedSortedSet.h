#pragma once
// HashedSortedSet: a set of records keyed by their leading 128-bit value,
// sorted and hashed lazily, so that two sets are compared by one hash before
// any walk. ComputeSetDifference gives what was added and removed between a
// current and a wanted set. Main thread only.
#include "core/utility/HashFunctions.h"
#include "core/utility/Hash128.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

// The key of an element: the element itself for bare keys, else its leading
// `key` member.
template <class T> const Hash128& HashedSetKey(const T& element)
{
    if constexpr (std::is_same_v<T, Hash128>)
        return element;
    else
        return element.key;
}

template <class T> class HashedSortedSet
{
public:
    void Add(const T& element)
    {
        m_Elements.push_back(element);
        m_NeedsSort = true;
        m_HashStale = true;
    }

    // Overwrites the element with the last one; the order is restored at the
    // next read.
    void Remove(const Hash128& key)
    {
        Normalize();
        auto it = LowerBound(key);
        if (it == m_Elements.end() || HashedSetKey(*it) != key)
            return;
        *it = m_Elements.back();
        m_Elements.pop_back();
        m_NeedsSort = true;
        m_HashStale = true;
    }

    void Clear()
    {
        m_Elements.clear();
        m_NeedsSort = false;
        m_HashStale = true;
    }
    void MarkHashStale() { m_HashStale = true; }

    const std::vector<T>& Elements() const
    {
        Normalize();
        return m_Elements;
    }
    size_t Size() const { return Elements().size(); }
    bool Empty() const { return Elements().empty(); }

    const T* Find(const Hash128& key) const
    {
        Normalize();
        auto it = LowerBound(key);
        return it != m_Elements.end() && HashedSetKey(*it) == key ? &*it : nullptr;
    }
    bool Contains(const Hash128& key) const { return Find(key) != nullptr; }

    // Chained over every key in order from seeds (0, 0); the empty set is (0, 0).
    const Hash128& GetHash() const
    {
        Normalize();
        if (m_HashStale)
        {
            uint64_t a = 0, b = 0;
            for (const T& e : m_Elements)
                SpookyHash::Hash128(&HashedSetKey(e), sizeof(Hash128), &a, &b);
            m_Hash = Hash128(a, b);
            m_HashStale = false;
        }
        return m_Hash;
    }

private:
    void Normalize() const
    {
        if (!m_NeedsSort)
            return;
        m_NeedsSort = false;
        if (m_Elements.size() < 2)
            return;
        // Stable, so the first of equal keys is the one kept.
        std::stable_sort(m_Elements.begin(), m_Elements.end(),
                         [](const T& x, const T& y) { return HashedSetKey(x) < HashedSetKey(y); });
        auto last = std::unique(m_Elements.begin(), m_Elements.end(),
                                [](const T& x, const T& y) { return HashedSetKey(x) == HashedSetKey(y); });
        m_Elements.erase(last, m_Elements.end());
    }
    typename std::vector<T>::iterator LowerBound(const Hash128& key) const
    {
        return std::lower_bound(m_Elements.begin(), m_Elements.end(), key,
                                [](const T& x, const Hash128& k) { return HashedSetKey(x) < k; });
    }

    mutable std::vector<T> m_Elements;
    mutable bool m_NeedsSort = false;
    mutable Hash128 m_Hash;
    mutable bool m_HashStale = true;
};

// Fills added (elements of wanted whose key current lacks) and removed
// (elements of current whose key wanted lacks), both ascending, and returns
// how many entries the two hold. Equal set hashes report no change at once.
template <class C, class W>
size_t ComputeSetDifference(const HashedSortedSet<C>& current, const HashedSortedSet<W>& wanted,
                            std::vector<W>& added, std::vector<C>& removed)
{
    added.clear();
    removed.clear();
    if (current.GetHash() == wanted.GetHash())
        return 0;
    const std::vector<C>& have = current.Elements();
    const std::vector<W>& want = wanted.Elements();
    size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        if (j == want.size() || (i < have.size() && HashedSetKey(have[i]) < HashedSetKey(want[j])))
            removed.push_back(have[i++]);
        else if (i == have.size() || HashedSetKey(want[j]) < HashedSetKey(have[i]))
            added.push_back(want[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    return added.size() + removed.size();
}

// A sorted vector of GUIDs kept by insertion at the lower bound; an equal key
// is not inserted twice.
inline void InsertSortedUnique(std::vector<Hash128>& list, const Hash128& guid)
{
    auto it = std::lower_bound(list.begin(), list.end(), guid);
    if (it == list.end() || *it != guid)
        list.insert(it, guid);
}
