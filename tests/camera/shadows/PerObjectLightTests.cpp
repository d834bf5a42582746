// Per-object light lists: which lights touch which records, their
// importances, the order, the offsets and the job split.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/shadows/PerObjectLights.h"
#include "core/threads/JobQueue.h"
#include "tests/camera/shadows/ShadowTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using shadows_test::MakeActive;
using shadows_test::Scene;

class PerObjectLightTest : public gi_test::LightFixture
{
protected:
    // Schedules the list jobs for the current scene and active lights and waits for them. The wait
    // has to come before the return, since the jobs write into the local output.
    PerObjectLightOutput Run(int renderPath = kRenderPathForward)
    {
        PerObjectLightOutput out;
        PerObjectLightSettings settings;
        settings.renderPath = renderPath;
        JobSyncPoint fence;
        SchedulePerObjectLightLists(fence, settings, MakeLitRecordView(scene.records.data(), int(scene.records.size())),
                                    active, out);
        WaitForJobSyncPoint(fence);
        return out;
    }
    // Cuts one record's lights out of the shared array. With offsets {0, 4}, record 0 owns
    // elements 0 to 3; the last record works the same way because offsets end with an extra
    // closing entry.
    std::vector<LightReference> ListOf(const PerObjectLightOutput& out, int record) const
    {
        return std::vector<LightReference>(out.lights.begin() + out.offsets[size_t(record)],
                                           out.lights.begin() + out.offsets[size_t(record) + 1]);
    }
    // Keeps the list and the group counts in step. The counts say how many lights a group has but
    // not where it starts, so the tests add lights group by group.
    void AddActive(Light& light, float importance, int group)
    {
        active.lights.push_back(MakeActive(light, importance));
        active.counts[group] += 1;
    }

    Scene scene;
    ActiveLights active;
};
} // namespace

TEST_F(PerObjectLightTest, NothingToDoLeavesTheOutputs)
{
    PerObjectLightOutput out;
    // 7 is a marker. With zero records the scheduler must return without touching the output, so a
    // caller cannot count on the offsets being cleared.
    out.offsets = {7};
    JobSyncPoint fence;
    SchedulePerObjectLightLists(fence, PerObjectLightSettings(), MakeLitRecordView(scene.records.data(), 0), active,
                                out);
    WaitForJobSyncPoint(fence);
    EXPECT_EQ(out.offsets, std::vector<int32_t>{7});
}

TEST_F(PerObjectLightTest, ImportancesAttenuateAndRenderModesBias)
{
    Light& sun = MakeLight(kLightDirectional);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsHard;
    sun.SetShadowSettings(shadows);
    Light& point = MakeLight(kLightPoint, Vector3f(10, 0, 0));
    point.SetRange(10.0f);
    Light& important = MakeLight(kLightPoint, Vector3f(0, 3, 0));
    important.SetRenderMode(kLightRenderImportant);
    Light& minor = MakeLight(kLightPoint, Vector3f(0, -3, 0));
    minor.SetRenderMode(kLightRenderNotImportant);
    AddActive(sun, 1.0f, kActiveDirectional);
    AddActive(point, 1.0f, kActiveOnscreenPoint);
    AddActive(important, 1.0f, kActiveOnscreenPoint);
    AddActive(minor, 1.0f, kActiveOnscreenPoint);
    scene.Add(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f));

    // A local light's importance is divided by 25 * d² / range² + 1, where d is the distance to
    // the record's centre. The Important mode then adds 1000 and NotImportant subtracts 1000,
    // which outweighs attenuation and puts those lights at the two ends of the list.
    const PerObjectLightOutput out = Run();
    ASSERT_EQ(out.offsets, (std::vector<int32_t>{0, 4}));
    const std::vector<LightReference> list = ListOf(out, 0);
    EXPECT_EQ(list[0].lightIndex, 2) << "render mode 1 first";
    // Distance 3 and range 10 give 0.25 * 9 + 1 = 3.25, so the result is 1000 + 0.3077.
    EXPECT_NEAR(list[0].importance, 1000.0f + 1.0f / (25.0f / 100.0f * 9.0f + 1.0f), 1e-3f);
    EXPECT_EQ(list[1].lightIndex, 0);
    // Directional lights are not attenuated; the hard shadows raise the importance from 1 to 16.
    EXPECT_EQ(list[1].importance, 16.0f) << "a shadowed directional light";
    EXPECT_EQ(list[2].lightIndex, 1);
    EXPECT_NEAR(list[2].importance, 1.0f / 26.0f, 1e-6f) << "range 10 at distance 10";
    EXPECT_EQ(list[3].lightIndex, 3);
    // The same distance as the important light, so about 0.3077 - 1000 = -999.69.
    EXPECT_LT(list[3].importance, -999.0f);
    EXPECT_EQ(out.litByOffscreenLight[0], 0);
}

TEST_F(PerObjectLightTest, TouchTestsMasksAndBakedLights)
{
    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    point.SetRange(2.0f);
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, -5)); // looking down +z
    spot.SetRange(10.0f);
    spot.SetSpotAngle(30.0f);
    Light& masked = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    masked.SetCullingMask(1u << 4);
    Light& offscreen = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    // The indices expected below follow this order and not the order of creation: spot 0, point 1,
    // masked 2, off-screen 3.
    AddActive(spot, 1.0f, kActiveOnscreenSpot);
    AddActive(point, 1.0f, kActiveOnscreenPoint);
    AddActive(masked, 1.0f, kActiveOnscreenPoint);
    AddActive(offscreen, 1.0f, kActiveOffscreenPoint);
    // Index 1 is the point light. As a mixed light it is dropped for the record that has a
    // lightmap index, and still reaches the others in its range.
    active.lights[1].lightmapMode = kActiveMixed;

    scene.Add(Vector3f(0, 0, 0));       // 0: inside all
    // This record is 3 units ahead of the spot and 4 to the side, about 53 degrees off an axis
    // whose cone reaches 15. It is about 4.47 from the point light, whose range is 2.
    scene.Add(Vector3f(0, 4, -2));      // 1: outside the cone and the point's range
    scene.Add(Vector3f(0, 0, 0)).layer = 4;
    scene.Add(Vector3f(0, 0, 0)).m_LightmapIndex = 3;

    const PerObjectLightOutput out = Run();
    // The lists come ordered by importance, so the indices are sorted to check membership alone.
    auto indices = [&](int record) {
        std::vector<int> r;
        for (const LightReference& l : ListOf(out, record))
            r.push_back(l.lightIndex);
        std::sort(r.begin(), r.end());
        return r;
    };
    EXPECT_EQ(indices(0), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(indices(1), (std::vector<int>{3})) << "the off-screen light has range 10";
    EXPECT_EQ(indices(2), (std::vector<int>{0, 1, 2, 3})) << "layer 4 is in every mask";
    EXPECT_EQ(indices(3), (std::vector<int>{0, 3})) << "a lightmapped renderer skips the baked light";
    EXPECT_EQ(out.litByOffscreenLight[0], 1);
    EXPECT_EQ(out.offsets.back(), int32_t(out.lights.size()));
}

TEST_F(PerObjectLightTest, ListsSplitIntoJobsAndJoinInOrder)
{
    CreateWorkerJobQueue();
    // The job count depends on having workers, so the split is checked only when the queue has
    // some.
    if (GetJobWorkerCount() > 0)
    {
        EXPECT_EQ(ComputePerObjectLightJobCount(100, 10), 2u) << "1,000 pairs at about 500 a job";
    }
    EXPECT_EQ(ComputePerObjectLightJobCount(0, 10), 0u);

    std::vector<Light*> lights;
    for (int i = 0; i < 10; ++i)
    {
        Light& l = MakeLight(kLightPoint, Vector3f(float(i) * 3.0f, 0, 0));
        // Lights stand at x = 0, 3, up to 27 with range 4, and records at x = 0 to 29. Even the
        // record at 29 is only 2 away from a light, which is why no list may be empty below.
        l.SetRange(4.0f);
        AddActive(l, 1.0f + float(i), kActiveOnscreenPoint);
    }
    for (int i = 0; i < 300; ++i)
        scene.Add(Vector3f(float(i % 30), 0, 0));
    // 300 records by 10 lights make 3,000 pairs, far above the 500 or so per job. The same input
    // then runs again after the queue is destroyed, and both runs must agree on offsets and light
    // order.
    const PerObjectLightOutput jobs = Run();
    DestroyWorkerJobQueue();
    const PerObjectLightOutput serial = Run();
    ASSERT_EQ(jobs.offsets, serial.offsets);
    ASSERT_EQ(jobs.lights.size(), serial.lights.size());
    for (size_t i = 0; i < jobs.lights.size(); ++i)
        EXPECT_EQ(jobs.lights[i].lightIndex, serial.lights[i].lightIndex);
    for (int r = 0; r < 300; ++r)
    {
        const std::vector<LightReference> list = ListOf(jobs, r);
        ASSERT_FALSE(list.empty());
        // The order holds within one record's list only, so the comparison starts at the second
        // entry and never crosses into the next record.
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_GE(list[k - 1].importance, list[k].importance);
    }
}
