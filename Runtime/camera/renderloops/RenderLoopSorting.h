#pragma once
// The draw orders of the loops' lists: pass records that index their
// RenderObjectData and the comparators of the forward and vertex-lit lists
// (opaque and transparent). Included by the loops, the tests and the
// benchmark only.
#include "Runtime/camera/renderloops/RenderObjectData.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"

#include <cstdint>
#include <cstring>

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

// Answers whether a is drawn before b; records compare through their objects.
struct ForwardOpaqueOrder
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
