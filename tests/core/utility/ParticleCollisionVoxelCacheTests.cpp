/*
 * Checks a cache that finds a record and two integers by position, direction and voxel size. The
 * position is reduced to a voxel and the direction to one of six codes, and both go into one key.
 * Store and Lookup meet through that key, so nearby positions share an entry, and both calls need
 * the same voxel size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/utility/ParticleCollisionVoxelCache.h"

namespace
{
// Four consecutive numbers, so records with different tags differ in every word.
VoxelCacheRecord Record(uint32_t tag)
{
    return VoxelCacheRecord{{tag, tag + 1, tag + 2, tag + 3}};
}

bool SameRecord(const VoxelCacheRecord& a, const VoxelCacheRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}

TEST(VoxelCache, DirectionCodes)
{
    struct Case
    {
        Vector3f direction;
        int code;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The axis with the largest magnitude picks the pair: 0 and 1 for x, 2 and 3 for y, 4 and 5
    // for z, the odd code for a component that is not positive. Ties go to x before y before z, so
    // (0, 1, 1) gives 2 and the zero vector 1. A NaN component loses its comparison, so (nan, 0,
    // 0) falls through to y and gives 3.
    const Case cases[] = {
        {{1, 0, 0}, 0},  {{-1, 0, 0}, 1}, {{0, 2, 0}, 2},  {{0, -2, 1}, 3},  {{0, 1, 3}, 4},   {{0.1f, 0, -3}, 5},
        {{1, 1, 0}, 0},  {{0, 0, 0}, 1},  {{0, 1, 1}, 2},  {{-1, 1, 0}, 1}, {{nan, 0, 0}, 3}, {{nan, nan, 0}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxelCache::DirectionCode(c.direction), c.code)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
}

TEST(VoxelCache, KeysFollowVoxelsAndDirections)
{
    const float s = 0.5f;
    const Vector3f right(1, 0, 0), left(-1, 0, 0);
    // 0.9 s apart along x inside one voxel: one key.
    EXPECT_EQ(VoxelCache::ComputeKey(Vector3f(0.02f, 0, 0), right, s), VoxelCache::ComputeKey(Vector3f(0.47f, 0, 0), right, s));
    // Only the direction code differs between the two x directions.
    EXPECT_EQ(VoxelCache::ComputeKey(Vector3f(0.2f, 0, 0), right, s) ^ VoxelCache::ComputeKey(Vector3f(0.2f, 0, 0), left, s),
              1u);
    // Voxels are four times taller: y = 3.9 s and 0.1 s share a voxel.
    EXPECT_EQ(VoxelCache::ComputeKey(Vector3f(0, 3.9f * s, 0), right, s),
              VoxelCache::ComputeKey(Vector3f(0, 0.1f * s, 0), right, s));
    // 4.1 s divided by the height of 4 s is just over 1, so this is the next voxel up.
    EXPECT_NE(VoxelCache::ComputeKey(Vector3f(0, 4.1f * s, 0), right, s),
              VoxelCache::ComputeKey(Vector3f(0, 0.1f * s, 0), right, s));
    // -0.1 s is in voxel -1, not 0.
    EXPECT_NE(VoxelCache::ComputeKey(Vector3f(-0.1f * s, 0, 0), right, s),
              VoxelCache::ComputeKey(Vector3f(0.1f * s, 0, 0), right, s));
    // Both round down to voxel -1. Cutting toward zero would instead merge them with the voxel on
    // the other side of the origin.
    EXPECT_EQ(VoxelCache::ComputeKey(Vector3f(-0.1f * s, 0, 0), right, s),
              VoxelCache::ComputeKey(Vector3f(-0.9f * s, 0, 0), right, s));
    // Out-of-range and non-finite positions still give a key.
    VoxelCache::ComputeKey(Vector3f(1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()), right, s);
    // A voxel size of 0 must also come back with some key; its value is not checked.
    VoxelCache::ComputeKey(Vector3f(1, 1, 1), right, 0.0f);
}

TEST(VoxelCache, StoreAndLookup)
{
    VoxelCache cache;
    VoxelCacheRecord out;
    int32_t v1 = 0, v2 = 0;
    const float s = 1.0f;
    EXPECT_FALSE(cache.Lookup(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), out, v1, v2, s));

    EXPECT_TRUE(cache.Store(Vector3f(0.05f, 0.5f, 0.5f), Vector3f(1, 0, 0), Record(10), 1, 2, s));
    EXPECT_TRUE(cache.Store(Vector3f(0.05f, 0.5f, 0.5f), Vector3f(-1, 0, 0), Record(20), 3, 4, s));
    // Same voxel but opposite directions, so there are two entries.
    EXPECT_EQ(cache.GetEntryCount(), 2u);

    // x = 0.95 lies in the same voxel as the stored 0.05, and (0.5, 0.1, 0) is mostly +x, so
    // neither position nor direction has to match exactly, and the direction need not have unit
    // length.
    ASSERT_TRUE(cache.Lookup(Vector3f(0.95f, 0.5f, 0.5f), Vector3f(0.5f, 0.1f, 0), out, v1, v2, s));
    EXPECT_TRUE(SameRecord(out, Record(10)));
    EXPECT_EQ(v1, 1);
    EXPECT_EQ(v2, 2);
    ASSERT_TRUE(cache.Lookup(Vector3f(0.95f, 0.5f, 0.5f), Vector3f(-2, 0, 0), out, v1, v2, s));
    EXPECT_TRUE(SameRecord(out, Record(20)));

    // Storing again under one key keeps only the second record.
    EXPECT_TRUE(cache.Store(Vector3f(0.5f, 0.9f, 0.1f), Vector3f(1, 0, 0), Record(30), 5, 6, s));
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    ASSERT_TRUE(cache.Lookup(Vector3f(0.05f, 0.5f, 0.5f), Vector3f(1, 0, 0), out, v1, v2, s));
    EXPECT_TRUE(SameRecord(out, Record(30)));
    EXPECT_EQ(v2, 6);
    // x = 1.05 is one voxel further, where nothing has been stored.
    EXPECT_FALSE(cache.Lookup(Vector3f(1.05f, 0.5f, 0.5f), Vector3f(1, 0, 0), out, v1, v2, s));

    // x differs in each pass, so no two stores share a voxel, and the +z direction keeps them
    // apart from the two x entries above.
    for (int i = 0; i < 5000; ++i)
        cache.Store(Vector3f(float(i), float(i % 7), float(i % 13)), Vector3f(0, 0, 1), Record(i), i, -i, s);
    // 4321.5 falls in voxel 4321, with y = 2 and z = 5. The entry must still be found after 678
    // later stores.
    ASSERT_TRUE(cache.Lookup(Vector3f(4321.5f, 4321 % 7, 4321 % 13), Vector3f(0, 0, 5), out, v1, v2, s));
    EXPECT_EQ(v1, 4321);
    EXPECT_TRUE(SameRecord(out, Record(4321)));
}
