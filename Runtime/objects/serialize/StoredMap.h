#pragma once
// An ordered map as it is stored: its array of pairs. The bytes are those of
// a vector; the type tree names the container "map".
#include <vector>

namespace serialize_detail
{
template <class T> struct StoredMap : std::vector<T>
{
    using std::vector<T>::vector;
};

// An ordered set as it is stored: its ascending elements; the type tree
// names the container "set".
template <class T> struct StoredSet : std::vector<T>
{
    using std::vector<T>::vector;
};
} // namespace serialize_detail
