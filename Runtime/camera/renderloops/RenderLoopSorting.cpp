#include "Runtime/camera/renderloops/RenderLoopSorting.h"

#include <algorithm>
#include <utility>

namespace
{
// The bits [low, low + 32) of the 128-bit key order0:order1.
inline uint32_t KeyBits(const RenderPassRecord& r, int low)
{
    if (low >= 64)
        return uint32_t(r.order0 >> (low - 64));
    if (low > 32)
        return uint32_t((r.order1 >> low) | (r.order0 << (64 - low)));
    return uint32_t(r.order1 >> low);
}

void SortByComparison(const RenderPassRecord* records, std::vector<uint32_t>& places)
{
    std::sort(places.begin(), places.end(), [records](uint32_t a, uint32_t b) {
        if (records[a].order0 != records[b].order0)
            return records[a].order0 < records[b].order0;
        if (records[a].order1 != records[b].order1)
            return records[a].order1 < records[b].order1;
        return a < b;
    });
}
} // namespace

void SortForwardPlaces(const RenderPassRecord* records, size_t n, ForwardSortScratch& scratch)
{
    std::vector<uint32_t>& places = scratch.places;
    places.resize(n);
    for (size_t i = 0; i < n; ++i)
        places[i] = uint32_t(i);
    if (n < 2)
        return;
    uint64_t differ0 = 0, differ1 = 0;
    for (size_t i = 1; i < n; ++i)
    {
        differ0 |= records[i].order0 ^ records[0].order0;
        differ1 |= records[i].order1 ^ records[0].order1;
    }
    if (differ0 == 0 && differ1 == 0)
        return;
    const int low = differ1 != 0 ? __builtin_ctzll(differ1) : 64 + __builtin_ctzll(differ0);
    const int high = differ0 != 0 ? 127 - __builtin_clzll(differ0) : 63 - __builtin_clzll(differ1);
    if (high - low >= 32)
    {
        SortByComparison(records, places);
        return;
    }
    // The bits that differ fit in 32 (most lists differ in a distance only):
    // items of those bits over the place, sorted by their upper half a byte
    // at a time, least significant first. Each pass keeps the order of equal
    // bytes, so ties stay in place order; bytes alike in every item get none.
    std::vector<uint64_t>& items = scratch.items;
    std::vector<uint64_t>& spare = scratch.spareItems;
    items.resize(n);
    spare.resize(n);
    uint32_t differ = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t bits = KeyBits(records[i], low);
        items[i] = (uint64_t(bits) << 32) | uint32_t(i);
        differ |= bits ^ uint32_t(items[0] >> 32);
    }
    uint64_t* from = items.data();
    uint64_t* to = spare.data();
    for (int shift = 32; shift < 64; shift += 8)
    {
        if (((differ >> (shift - 32)) & 0xFF) == 0)
            continue;
        uint32_t counts[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[(from[i] >> shift) & 0xFF];
        uint32_t sum = 0;
        for (uint32_t& c : counts)
        {
            const uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[counts[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    for (size_t i = 0; i < n; ++i)
        places[i] = uint32_t(from[i]);
}
