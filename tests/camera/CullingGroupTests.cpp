// Culling groups: distance bands and visibility per sphere, job ranges that
// cut across groups, and the two-pass event delivery to the target camera.
#include "Runtime/camera/CullingGroup.h"
#include "core/threads/JobQueue.h"

#include <gtest/gtest.h>

#include <thread>

#include <random>

namespace
{
// Holds one inner vector for each callback call, so a call that delivers no events still leaves an
// empty entry that a test can count.
struct Recorded
{
    std::vector<std::vector<CullingGroupEvent>> calls;
};

// Matches the event callback's signature; target must be the Recorded given to SetEventTarget. The
// events are copied out, so tests can read them after the cull has returned.
void Record(void* target, const CullingGroupEvent* events, int count)
{
    static_cast<Recorded*>(target)->calls.emplace_back(events, events + count);
}

// Everything at x >= 0 is inside.
const Plane kHalfSpace[] = {Plane(1, 0, 0, 0)};

class CullingGroupTest : public ::testing::Test
{
protected:
    // Registry() dereferences the pointer without a check. A fatal failure here keeps the test
    // body from running on a null registry.
    void SetUp() override { ASSERT_NE(GetCullingGroupRegistry(), nullptr); }
    CullingGroupRegistry& Registry() { return *GetCullingGroupRegistry(); }
};
} // namespace

TEST_F(CullingGroupTest, DistanceBandsAndTheBeyondFlag)
{
    // Each entry is a centre and a radius. The last sphere surrounds the reference point at the
    // origin.
    const BoundingSphere spheres[] = {{3, 0, 0, 2}, {12, 0, 0, 2}, {7, 0, 0, 2}, {0, 0, 0, 50}};
    const float bands[] = {5, 10};
    CullingGroup group;
    group.SetSpheres(spheres, 4);
    group.SetBandDistances(bands, 2);
    group.SetTargetCamera(1);
    Registry().Add(group);
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 1, nullptr);
    // 9 - 4 = 5 is not beyond 25; 144 - 4 = 140 is beyond 100; 49 - 4 = 45
    // lies between; inside a sphere the distance is negative.
    EXPECT_EQ(group.GetState(0), kCullingGroupVisibleBit | 0);
    // A state is the visible bit combined with the band index. With two bands, index 2 means
    // beyond the last one.
    EXPECT_EQ(group.GetState(1), kCullingGroupVisibleBit | 2);
    EXPECT_EQ(group.GetState(2), kCullingGroupVisibleBit | 1);
    EXPECT_EQ(group.GetState(3), kCullingGroupVisibleBit | 0);

    // Only the visible bit is withheld: sphere 1 keeps its band index 2, while sphere 2 in band 1
    // stays visible.
    group.SetBeyondBandsVisible(false);
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 1, nullptr);
    EXPECT_EQ(group.GetState(1), 2) << "beyond the last band: reported invisible";
    EXPECT_EQ(group.GetState(2), kCullingGroupVisibleBit | 1);
}

TEST_F(CullingGroupTest, FourWideBandsMatchTheScalarRule)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50, 50), radius(0, 5);
    // Starting at 1 leaves 1002 spheres to compute, 250 groups of four and two left over, so the
    // remainder is covered as well as the wide path.
    std::vector<BoundingSphere> spheres(1003);
    for (BoundingSphere& s : spheres)
        s = {coord(rng), coord(rng), coord(rng), radius(rng)};
    // These limits are already squared, unlike the plain distances that SetBandDistances takes.
    const float squared[] = {25, 400, 900, 2500};
    std::vector<uint8_t> states(spheres.size(), 0xFF);
    const Vector3f reference(1, 2, 3);
    // The range is half open, from sphere 1 up to but not including 1003, and results are stored
    // under the sphere's own index.
    ComputeSphereDistanceBands(spheres.data(), 1, 1003, reference, squared, 4, states.data());
    EXPECT_EQ(states[0], 0xFF) << "outside the range: untouched";
    for (size_t i = 1; i < spheres.size(); ++i)
    {
        const BoundingSphere& s = spheres[i];
        const float dx = s.x - 1, dy = s.y - 2, dz = s.z - 3;
        // The band is the number of limits that this value strictly exceeds. A squared distance of
        // 500 with radius 2 gives 496, which passes 25 and 400 and so lands in band 2; a value of
        // exactly 25 would stay in band 0.
        const float d = (dx * dx + dy * dy + dz * dz) - s.radius * s.radius;
        int band = 0;
        for (float b : squared)
            band += d > b;
        ASSERT_EQ(states[i], band) << i;
    }
}

TEST_F(CullingGroupTest, EventsGoToTheTargetCameraVisibleChangesFirst)
{
    BoundingSphere spheres[] = {{5, 0, 0, 1}, {-5, 0, 0, 1}, {6, 0, 0, 1}};
    Recorded events;
    CullingGroup group;
    group.SetSpheres(spheres, 3);
    group.SetTargetCamera(10);
    group.SetEventTarget(&events, &Record);
    Registry().Add(group);

    // Another camera's culling sends nothing.
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 11, nullptr);
    EXPECT_TRUE(events.calls.empty());

    // Both positive spheres still count as newly visible here, so the other camera's cull must not
    // have advanced their stored states.
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 10, nullptr);
    // A cull that has changes makes two calls, one for spheres turned visible and one for the
    // rest, and the second comes even when it is empty.
    ASSERT_EQ(events.calls.size(), 2u);
    ASSERT_EQ(events.calls[0].size(), 2u);
    EXPECT_EQ(events.calls[0][0].index, 0);
    EXPECT_EQ(events.calls[0][1].index, 2);
    EXPECT_EQ(events.calls[0][1].currentState, kCullingGroupVisibleBit);
    EXPECT_TRUE(events.calls[1].empty()) << "sphere 1 stayed invisible: no change";

    // Unchanged spheres cost nothing; one turning visible and one invisible
    // in the same cull are reported in two calls, the visible one first.
    events.calls.clear();
    // The group is not given the spheres again: it reads the caller's array at each cull, so that
    // array must stay alive and in place while the group is in use.
    spheres[0].x = -5;
    spheres[1].x = 5;
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 10, nullptr);
    ASSERT_EQ(events.calls.size(), 2u);
    ASSERT_EQ(events.calls[0].size(), 1u);
    EXPECT_EQ(events.calls[0][0].index, 1);
    EXPECT_EQ(events.calls[0][0].previousState, 0);
    ASSERT_EQ(events.calls[1].size(), 1u);
    EXPECT_EQ(events.calls[1][0].index, 0);
    EXPECT_EQ(events.calls[1][0].previousState, kCullingGroupVisibleBit);
    EXPECT_EQ(events.calls[1][0].currentState, 0);
}

TEST_F(CullingGroupTest, RangesCutAcrossGroupsGiveThePerSphereResult)
{
    // Groups of 300, 1 and 700 spheres: ranges of at least 256 cut through
    // them, run by worker threads.
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    // The queue is shared by the process, so the test creates one only if none exists and destroys
    // only what it created.
    if (ownQueue)
        CreateWorkerJobQueue();
    ASSERT_GT(GetJobWorkerCount(), 0u);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-20, 20);
    const int sizes[] = {300, 1, 700};
    std::vector<std::vector<BoundingSphere>> spheres(3);
    CullingGroup groups[3];
    for (int g = 0; g < 3; ++g)
    {
        spheres[g].resize(sizes[g]);
        for (BoundingSphere& s : spheres[g])
            s = {coord(rng), coord(rng), coord(rng), 0.5f};
        groups[g].SetSpheres(spheres[g].data(), sizes[g]);
        // The middle group belongs to another camera, so its state must stay 0 even though its
        // neighbours on both sides are culled.
        groups[g].SetTargetCamera(g == 1 ? 99 : 5);
        Registry().Add(groups[g]);
    }
    const float bands[] = {10};
    groups[2].SetBandDistances(bands, 1);
    Registry().CullGroupsAndNotify(kHalfSpace, 1, 5, nullptr);
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < sizes[g]; ++i)
        {
            const BoundingSphere& s = spheres[g][i];
            // A sphere that only touches the half-space counts as visible: with radius 0.5, a
            // centre at x = -0.4 is in and one at -0.6 is out.
            const bool visible = g != 1 && s.x >= -s.radius;
            uint8_t expected = visible ? kCullingGroupVisibleBit : 0;
            // The radius squared is 0.25 and the band limit squared is 100. The band is expected
            // for invisible spheres too, not just for visible ones.
            if (g == 2)
                expected |= (s.x * s.x + s.y * s.y + s.z * s.z - 0.25f) > 100.0f ? 1 : 0;
            ASSERT_EQ(groups[g].GetState(i), expected) << g << " " << i;
        }

    // Removal moves the last group into the slot; destruction leaves the list.
    EXPECT_EQ(Registry().GetGroupCount(), 3);
    Registry().Remove(groups[0]);
    EXPECT_EQ(groups[0].GetRegistryIndex(), -1);
    // The moved group's stored index has to follow it from slot 2 to slot 0.
    EXPECT_EQ(groups[2].GetRegistryIndex(), 0);
    {
        CullingGroup temporary;
        Registry().Add(temporary);
        EXPECT_EQ(Registry().GetGroupCount(), 3);
    }
    EXPECT_EQ(Registry().GetGroupCount(), 2);
    if (ownQueue)
        DestroyWorkerJobQueue();
}

// A group disposed from another thread (a managed finalizer) stays in the
// registry until the main thread takes it out.
TEST_F(CullingGroupTest, DisposalOffTheMainThreadWaitsForTheMainThread)
{
    // Counts are compared with this starting value, so groups already registered do not matter.
    const int before = Registry().GetGroupCount();
    CullingGroup* group = new CullingGroup();
    Registry().Add(*group);
    std::thread finalizer([group] { DisposeCullingGroupFromAnyThread(group); });
    // Joining first guarantees that the disposal has been queued before the counts are read.
    finalizer.join();
    EXPECT_EQ(GetPendingCullingGroupDisposalCount(), 1u);
    EXPECT_EQ(Registry().GetGroupCount(), before + 1) << "untouched off the main thread";
    ProcessPendingCullingGroupDisposals();
    EXPECT_EQ(GetPendingCullingGroupDisposalCount(), 0u);
    EXPECT_EQ(Registry().GetGroupCount(), before);

    CullingGroup* now = new CullingGroup();
    Registry().Add(*now);
    // No call to process pending disposals follows, so the count can only drop if this call
    // removes the group itself.
    DisposeCullingGroupFromAnyThread(now);
    EXPECT_EQ(Registry().GetGroupCount(), before) << "on the main thread at once";
}
