// The particle store: optional arrays, removal, appending the secondary
// store, the external block's layout, and the collision event buffer.
#include "Runtime/particles/internal/ParticleArrays.h"

#include <gtest/gtest.h>

namespace
{
// Position x, colour and seed carry base + i, so a test can tell which particle a slot holds after
// an append, copy or swap. The optional arrays are not written here; a test that wants them turns
// them on itself.
void Fill(ParticleArrays& p, size_t n, float base)
{
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[i] = Vector3f(base + i, 0, 0);
        p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = p.size[i] = p.agePercent[i] = p.invStartLifetime[i] = 0.0f;
        p.color[i] = p.randomSeed[i] = static_cast<uint32_t>(base + i);
    }
}
} // namespace

TEST(ParticleArrays, OptionalArraysFollowTheCount)
{
    ParticleArrays p;
    Fill(p, 5, 0);
    p.EnsureRotationAxis();
    ASSERT_EQ(p.rotationAxis.size(), 5u);
    for (const Vector3f& axis : p.rotationAxis)
        EXPECT_EQ(axis, Vector3f(0, 1, 0));
    p.Resize(8);
    EXPECT_EQ(p.rotationAxis.size(), 8u);

    ParticleArrays q;
    Fill(q, 10, 0);
    q.SetEmitAccumulatorCount(2);
    ASSERT_EQ(q.emitAccumulators[1].size(), 10u);
    EXPECT_EQ(q.emitAccumulators[1][9], 0.0f);
    // Lowering the count leaves the second array at its old 10 elements while the first follows
    // the resize to 12, so emitAccumulatorCount, not an array's size, says which arrays are in
    // use.
    q.SetEmitAccumulatorCount(1);
    q.Resize(12);
    EXPECT_EQ(q.emitAccumulatorCount, 1);
    EXPECT_EQ(q.emitAccumulators[0].size(), 12u);
    EXPECT_EQ(q.emitAccumulators[1].size(), 10u) << "no longer resized";
    q.SetEmitAccumulatorCount(7);
    EXPECT_EQ(q.emitAccumulatorCount, int(kMaxEmitAccumulators)) << "only two arrays exist";
}

TEST(ParticleArrays, CopyAndAppendKeepEveryArray)
{
    ParticleArrays main, secondary;
    Fill(main, 3, 0);
    Fill(secondary, 2, 100);
    main.EnsureRotationSpeed();
    main.rotationSpeed[2] = 5.0f;
    const size_t c = main.GetParticleCount();
    // The old count is taken before the resize because it is the slot where the appended particles
    // begin: 3 + 2 = 5, so the two sources land in slots 3 and 4.
    main.Resize(c + secondary.GetParticleCount());
    main.AppendFrom(secondary, c, false, false);
    ASSERT_EQ(main.GetParticleCount(), 5u);
    const float expected[] = {0, 1, 2, 100, 101};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(main.position[i].x, expected[i]);
    EXPECT_EQ(main.rotationSpeed[4], 0.0f) << "a source without speeds appends zeros";
    EXPECT_EQ(main.randomSeed[3], 100u);

    // The first argument is the destination: slot 4, with x = 101, overwrites slot 1.
    main.Copy(1, 4);
    EXPECT_EQ(main.position[1].x, 101.0f);
    EXPECT_EQ(main.randomSeed[1], 101u);
    // The swap has to carry the optional arrays too, so the speed 5 set on slot 2 arrives in slot
    // 0.
    main.Swap(0, 2);
    EXPECT_EQ(main.rotationSpeed[0], 5.0f);
}

TEST(ParticleArrays, ExternalBlockHoldsTheArraysInOrder)
{
    ParticleArrays p;
    // Three vectors of 12 bytes and six 4-byte values make 60 bytes; the factors of 10 cancel out.
    EXPECT_EQ(p.BytesPerParticle(), 10u * (3 * 12 + 6 * 4) / 10u);
    // The store only borrows this memory, so the block must outlive it, which static storage
    // ensures.
    alignas(16) static uint8_t block[10 * kParticleMaxBytes];
    p.AssignExternal(block, 10);
    EXPECT_EQ(p.GetParticleCount(), 10u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(p.position.data()), block);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(p.invStartLifetime.data()) + 10 * 4, block + 10 * (3 * 12 + 6 * 4))
        << "the last array ends where the layout says";
    EXPECT_FALSE(p.position.owns_data());

    ParticleArrays full;
    full.EnsureRotationAxis();
    full.EnsureRotationSpeed();
    full.SetEmitAccumulatorCount(2);
    EXPECT_EQ(full.BytesPerParticle(), ParticleArrays::MaxBytesPerParticle());
}

TEST(ParticleCollisionEventBuffer, SwapSortAndClear)
{
    ParticleArrays p;
    p.SetCollisionEventsEnabled(true);
    ParticleCollisionEvent e = {};
    // The repeated 7 must survive as an event of its own, and an unsigned comparison would sort -3
    // last.
    for (int id : {7, -3, 7, 2})
    {
        e.rigidbodyOrColliderInstanceID = id;
        p.collisionEvents.Add(e);
    }
    p.collisionEvents.SortCurrent();
    ASSERT_EQ(p.collisionEvents.GetCurrent().size(), 4u);
    EXPECT_EQ(p.collisionEvents.GetCurrent()[0].rigidbodyOrColliderInstanceID, -3) << "signed order";
    p.collisionEvents.Swap();
    EXPECT_EQ(p.collisionEvents.GetCurrent().size(), 0u);
    EXPECT_EQ(p.collisionEvents.GetCollected().size(), 4u);
    p.SetCollisionEventsEnabled(false);
    EXPECT_EQ(p.collisionEvents.GetCollected().size(), 0u);
}
