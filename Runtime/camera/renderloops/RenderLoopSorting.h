#pragma once
// The draw orders of the loops' lists: pass records that index their
// RenderObjectData and the comparators of the forward and vertex-lit lists
// (opaque and transparent). Included by the loops, the tests and the
// benchmark only.
#include "Runtime/camera/RenderSort.h"
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Prismel
{
class Pass;
}

enum : uint32_t
{
    kPassRecordIndexMask = 0xFFu,
    kPassRecordTypeShift = 8,
    kForwardFirstPassBit = 1u << 24,
    kForwardMultiPassBit = 1u << 25,
    kVertexLitFirstPassBit = 1u << 16,
    kVertexLitMultiPassBit = 1u << 17,
};

struct RenderPassRecord
{
    Prismel::Pass* pass;
    int32_t objectIndex;
    int32_t recordIndex;
    uint32_t key; // bits 0-7 pass index, 8-15 pass type, plus the loop's first/multi bits
    // The forward loop's name of the object's lights: records with the same
    // one have the same lights (others may still compare alike).
    uint32_t lightSet = 0;
    // The forward comparators' leading fields packed in their order, so most
    // comparisons end without reading the objects; both zero: not packed.
    uint64_t order0 = 0;
    uint64_t order1 = 0;
    // The later fields, for records whose leading ones tie (sprites at one
    // depth, meshes of one distance bucket); order4's lowest bit marks them
    // packed.
    uint64_t order2 = 0;
    uint64_t order3 = 0;
    uint64_t order4 = 0;

    int PassIndex() const { return int(key & kPassRecordIndexMask); }
    int PassType() const { return int((key >> kPassRecordTypeShift) & 0xFF); }
};

// The top 8 bits of a distance's bit pattern.
inline uint32_t DistanceBucket(float distance)
{
    uint32_t u;
    std::memcpy(&u, &distance, 4);
    return u >> 24;
}

inline int32_t MaterialID(const RenderObjectData& o)
{
    return o.material != nullptr ? o.material->GetInstanceID() : 0;
}

inline int32_t ShaderID(const RenderObjectData& o)
{
    return o.shader != nullptr ? o.shader->GetInstanceID() : 0;
}

// A float's bit pattern mapped so unsigned order is the float order; -0
// and +0 map alike. Not for NaN.
inline uint32_t OrderedFloatBits(float f)
{
    f += 0.0f;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// Packs the leading fields of the forward opaque or transparent order into
// the record. A NaN distance cannot be packed: answers false and leaves the
// keys zero, and then no record of the list may keep packed keys.
inline bool PackForwardOrderKeys(RenderPassRecord& r, const RenderObjectData& o, bool opaque, bool distanceSort)
{
    if (o.distance != o.distance)
        return false;
    const uint64_t head = (uint64_t(o.sortingKey) << 32) | (uint64_t(uint16_t(o.queue) ^ 0x8000u) << 16);
    if (opaque)
    {
        const uint64_t notFirst = (r.key & kForwardFirstPassBit) != 0 ? 0 : 1;
        r.order0 = head | (notFirst << 8) | (distanceSort ? DistanceBucket(o.distance) : 0);
        // Larger static batch IDs first.
        r.order1 = (uint64_t(o.lightmapIndices) << 32) | uint64_t(~(uint32_t(o.staticBatchID) ^ 0x80000000u));
        r.order2 =
            (uint64_t(uint32_t(ShaderID(o)) ^ 0x80000000u) << 32) | uint64_t(uint32_t(MaterialID(o)) ^ 0x80000000u);
        // Then the pass index, farther and larger draw-item tags first.
        r.order3 = (uint64_t(r.PassIndex()) << 48) | (uint64_t(~OrderedFloatBits(o.distance)) << 16) |
                   uint64_t(uint16_t(~o.drawItemTag));
        r.order4 = 1u;
    }
    else
    {
        r.order0 = head;
        r.order1 = (uint64_t(OrderedFloatBits(o.distance)) << 32) | (uint64_t(o.drawItemTag) << 16) |
                   uint64_t(uint16_t(o.materialIndex) ^ 0x8000u);
        const uint64_t notFirst = (r.key & kForwardFirstPassBit) != 0 ? 0 : 1;
        r.order2 = (notFirst << 40) | (uint64_t(distanceSort ? DistanceBucket(o.distance) : 0) << 32) |
                   uint64_t(o.lightmapIndices);
        // Larger static batch IDs first; shader, material and pass in the
        // order the objects compare them.
        r.order3 = (uint64_t(~(uint32_t(o.staticBatchID) ^ 0x80000000u)) << 32) |
                   uint64_t(uint32_t(ShaderID(o)) ^ 0x80000000u);
        r.order4 = (uint64_t(uint32_t(MaterialID(o)) ^ 0x80000000u) << 9) | (uint64_t(r.PassIndex()) << 1) | 1u;
    }
    return true;
}

// Answers whether a is drawn before b; records compare through their objects
// where their packed keys tie.
struct ForwardOpaqueOrder
{
    const RenderObjectData* objects;
    bool distanceSort;
    bool operator()(const RenderPassRecord& ra, const RenderPassRecord& rb) const
    {
        if (ra.order0 != rb.order0)
            return ra.order0 < rb.order0;
        if (ra.order1 != rb.order1)
            return ra.order1 < rb.order1;
        // Packed records equal so far compare their later keys, then their
        // index.
        if ((ra.order4 & rb.order4 & 1u) != 0)
        {
            if (ra.order2 != rb.order2)
                return ra.order2 < rb.order2;
            if (ra.order3 != rb.order3)
                return ra.order3 < rb.order3;
            return ra.recordIndex < rb.recordIndex;
        }
        const RenderObjectData& a = objects[ra.objectIndex];
        const RenderObjectData& b = objects[rb.objectIndex];
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.queue != b.queue)
            return a.queue < b.queue;
        const bool fa = (ra.key & kForwardFirstPassBit) != 0, fb = (rb.key & kForwardFirstPassBit) != 0;
        if (fa != fb)
            return fa;
        if (distanceSort)
        {
            const uint32_t ba = DistanceBucket(a.distance), bb = DistanceBucket(b.distance);
            if (ba != bb)
                return ba < bb;
        }
        if (a.lightmapIndices != b.lightmapIndices)
            return a.lightmapIndices < b.lightmapIndices;
        if (a.staticBatchID != b.staticBatchID)
            return a.staticBatchID > b.staticBatchID;
        const int32_t sa = ShaderID(a), sb = ShaderID(b);
        if (sa != sb)
            return sa < sb;
        const int32_t ma = MaterialID(a), mb = MaterialID(b);
        if (ma != mb)
            return ma < mb;
        if (ra.PassIndex() != rb.PassIndex())
            return ra.PassIndex() < rb.PassIndex();
        if (a.distance != b.distance)
            return a.distance > b.distance;
        if (a.drawItemTag != b.drawItemTag)
            return a.drawItemTag > b.drawItemTag;
        return ra.recordIndex < rb.recordIndex;
    }
};

struct ForwardTransparentOrder
{
    const RenderObjectData* objects;
    bool distanceSort;
    bool operator()(const RenderPassRecord& ra, const RenderPassRecord& rb) const
    {
        if (ra.order0 != rb.order0)
            return ra.order0 < rb.order0;
        if (ra.order1 != rb.order1)
            return ra.order1 < rb.order1;
        if (ra.order2 != rb.order2)
            return ra.order2 < rb.order2;
        if (ra.order3 != rb.order3)
            return ra.order3 < rb.order3;
        if (ra.order4 != rb.order4)
            return ra.order4 < rb.order4;
        // Packed records equal up to here differ in their index only.
        if ((ra.order4 & 1u) != 0)
            return ra.recordIndex < rb.recordIndex;
        const RenderObjectData& a = objects[ra.objectIndex];
        const RenderObjectData& b = objects[rb.objectIndex];
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.drawItemTag != b.drawItemTag)
            return a.drawItemTag < b.drawItemTag;
        if (a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex;
        const bool fa = (ra.key & kForwardFirstPassBit) != 0, fb = (rb.key & kForwardFirstPassBit) != 0;
        if (fa != fb)
            return fa;
        if (distanceSort)
        {
            const uint32_t ba = DistanceBucket(a.distance), bb = DistanceBucket(b.distance);
            if (ba != bb)
                return ba < bb;
        }
        if (a.lightmapIndices != b.lightmapIndices)
            return a.lightmapIndices < b.lightmapIndices;
        if (a.staticBatchID != b.staticBatchID)
            return a.staticBatchID > b.staticBatchID;
        const int32_t sa = ShaderID(a), sb = ShaderID(b);
        if (sa != sb)
            return sa < sb;
        const int32_t ma = MaterialID(a), mb = MaterialID(b);
        if (ma != mb)
            return ma < mb;
        if (ra.PassIndex() != rb.PassIndex())
            return ra.PassIndex() < rb.PassIndex();
        return ra.recordIndex < rb.recordIndex;
    }
};

struct VertexLitOpaqueOrder
{
    const RenderObjectData* objects;
    bool distanceSort;
    bool operator()(const RenderPassRecord& ra, const RenderPassRecord& rb) const
    {
        const RenderObjectData& a = objects[ra.objectIndex];
        const RenderObjectData& b = objects[rb.objectIndex];
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.queue != b.queue)
            return a.queue < b.queue;
        const bool fa = (ra.key & kVertexLitFirstPassBit) != 0, fb = (rb.key & kVertexLitFirstPassBit) != 0;
        if (fa != fb)
            return fa;
        if (distanceSort)
        {
            const uint32_t ba = DistanceBucket(a.distance), bb = DistanceBucket(b.distance);
            if (ba != bb)
                return ba < bb;
        }
        if (a.StaticLightmapIndex() != b.StaticLightmapIndex())
            return a.StaticLightmapIndex() < b.StaticLightmapIndex();
        if (a.staticBatchID != b.staticBatchID)
            return a.staticBatchID < b.staticBatchID;
        const int32_t ma = MaterialID(a), mb = MaterialID(b);
        if (ma != mb)
            return ma < mb;
        if (ra.PassIndex() != rb.PassIndex())
            return ra.PassIndex() < rb.PassIndex();
        if (a.distance != b.distance)
            return a.distance > b.distance;
        if (a.drawItemTag != b.drawItemTag)
            return a.drawItemTag > b.drawItemTag;
        return ra.recordIndex < rb.recordIndex;
    }
};

struct VertexLitTransparentOrder
{
    const RenderObjectData* objects;
    bool distanceSort;
    bool operator()(const RenderPassRecord& ra, const RenderPassRecord& rb) const
    {
        const RenderObjectData& a = objects[ra.objectIndex];
        const RenderObjectData& b = objects[rb.objectIndex];
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.drawItemTag != b.drawItemTag)
            return a.drawItemTag < b.drawItemTag;
        if (a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex;
        const bool fa = (ra.key & kVertexLitFirstPassBit) != 0, fb = (rb.key & kVertexLitFirstPassBit) != 0;
        if (fa != fb)
            return fa;
        if (distanceSort)
        {
            const uint32_t ba = DistanceBucket(a.distance), bb = DistanceBucket(b.distance);
            if (ba != bb)
                return ba < bb;
        }
        if (a.StaticLightmapIndex() != b.StaticLightmapIndex())
            return a.StaticLightmapIndex() < b.StaticLightmapIndex();
        if (a.staticBatchID != b.staticBatchID)
            return a.staticBatchID < b.staticBatchID;
        const int32_t ma = MaterialID(a), mb = MaterialID(b);
        if (ma != mb)
            return ma < mb;
        if (ra.PassIndex() != rb.PassIndex())
            return ra.PassIndex() < rb.PassIndex();
        return ra.recordIndex < rb.recordIndex;
    }
};

// The deferred paths sort their records in place. legacyTags: the legacy
// deferred order, which also breaks distance ties by draw-item tag.
template <bool legacyTags> struct DeferredOrderT
{
    bool distanceSort;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const
    {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (distanceSort)
        {
            const uint32_t ba = DistanceBucket(a.distance), bb = DistanceBucket(b.distance);
            if (ba != bb)
                return ba < bb;
        }
        if (a.lightmapIndices != b.lightmapIndices)
            return a.lightmapIndices < b.lightmapIndices;
        if (a.staticBatchID != b.staticBatchID)
            return a.staticBatchID > b.staticBatchID;
        const int32_t ma = MaterialID(a), mb = MaterialID(b);
        if (ma != mb)
            return ma < mb;
        if (a.distance != b.distance)
            return a.distance > b.distance;
        if (legacyTags)
            return a.drawItemTag > b.drawItemTag;
        return false;
    }
};
using DeferredOrder = DeferredOrderT<false>;
using LegacyDeferredOrder = DeferredOrderT<true>;

// The forward lists' sort. A list on the calling thread whose keys are
// packed sorts the places of its records by their two leading keys, and
// compares the records themselves only where both keys tie; then the
// records are put in that order.
struct ForwardSortScratch
{
    std::vector<uint64_t> items;
    std::vector<uint64_t> spareItems;
    std::vector<uint32_t> places;
    std::vector<RenderPassRecord> records;
};

// Shorter lists sort their records faster in place.
constexpr size_t kForwardPlaceSortMinLength = 512;

// Fills scratch.places with 0..n-1 ordered by the records' (order0, order1,
// place).
void SortForwardPlaces(const RenderPassRecord* records, size_t n, ForwardSortScratch& scratch);

inline ForwardSortScratch& ThreadForwardSortScratch()
{
    // The sort calls nothing that draws, so one per thread is enough.
    thread_local ForwardSortScratch scratch;
    return scratch;
}

template <typename Order>
void SortForwardRecords(JobSyncPoint& join, std::vector<RenderPassRecord>& records, Order order, bool packedKeys)
{
    RenderPassRecord* begin = records.data();
    RenderPassRecord* end = begin + records.size();
    const size_t n = records.size();
    if (n < 2)
        return;
    // The in-place sort sees a list in its order itself.
    if (!packedKeys || n < kForwardPlaceSortMinLength || RenderSortUsesJobs(n))
    {
        ParallelRenderSort(join, begin, end, order);
        return;
    }
    if (std::is_sorted(begin, end, order))
        return;
    ForwardSortScratch& scratch = ThreadForwardSortScratch();
    SortForwardPlaces(begin, n, scratch);
    std::vector<uint32_t>& places = scratch.places;
    // Runs that tie on both keys: the records decide, and a run in the
    // records' order (the usual case) is left as it is.
    const auto byRecord = [&](uint32_t a, uint32_t b) { return order(begin[a], begin[b]); };
    for (size_t i = 0; i < n;)
    {
        const RenderPassRecord& head = begin[places[i]];
        size_t j = i + 1;
        while (j < n && begin[places[j]].order0 == head.order0 && begin[places[j]].order1 == head.order1)
            ++j;
        const auto first = places.begin() + ptrdiff_t(i), last = places.begin() + ptrdiff_t(j);
        if (j - i > 1 && !std::is_sorted(first, last, byRecord))
            std::sort(first, last, byRecord);
        i = j;
    }
    scratch.records.resize(n);
    for (size_t i = 0; i < n; ++i)
        scratch.records[i] = begin[places[i]];
    records.swap(scratch.records);
}
