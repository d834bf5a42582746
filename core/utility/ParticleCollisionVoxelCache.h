#pragma once
// Collision results of particles cached per voxel of space and per coarse
// direction of travel, so that particles in the same voxel moving the same
// general way reuse one physics query. Owned by the particle collision
// module; not shared between threads.
#include <cstdint>

#include "core/math/Vector3.h"

// The collision module's result, copied as a whole and never read here.
struct VoxelCacheRecord
{
    uint32_t words[4];
};
static_assert(sizeof(VoxelCacheRecord) == 16, "the cached record is 16 bytes");

class VoxelCache
{
public:
    VoxelCache();
    ~VoxelCache();
    VoxelCache(const VoxelCache&) = delete;
    VoxelCache& operator=(const VoxelCache&) = delete;

    // Inserts the entry, or overwrites the one already under this key.
    bool Store(const Vector3f& position, const Vector3f& direction, const VoxelCacheRecord& record, int32_t value1,
               int32_t value2, float voxelSize);
    bool Lookup(const Vector3f& position, const Vector3f& direction, VoxelCacheRecord& record, int32_t& value1,
                int32_t& value2, float voxelSize) const;

    size_t GetEntryCount() const;

    // Voxels are voxelSize wide and deep and four times as tall.
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    // 0/1: +x/-x, 2/3: +y/-y, 4/5: +z/-z, by the dominant component.
    static int DirectionCode(const Vector3f& direction);

private:
    struct Impl;
    Impl* m_Impl;
};
