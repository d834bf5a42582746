// LOD selection per camera: refresh and pruning of camera states, the
// perspective and orthographic level choice, cross-fades, and the fade a
// renderer draws with.
#include "Runtime/camera/LODGroupRegistry.h"

#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace
{
double g_Now = 0.0;
double Now()
{
    return g_Now;
}

float Pattern(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

class LodRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Now = 1.0;
        registry.SetTimeSource(&Now);
    }
    // Three levels ending at view heights 10, 20 and 40, far cull.
    int AddGroup(float fadeMode = 0.0f, float x = 0.0f)
    {
        LodGroupRecord r;
        r.referencePoint[0] = x;
        r.levelCount = 3;
        r.levelThreshold[0] = 10.0f;
        r.levelThreshold[1] = 20.0f;
        r.levelThreshold[2] = 40.0f;
        for (int i = 0; i < 3; ++i)
            r.levelFade[i] = fadeMode;
        r.cullThreshold = 40.0f * 40.0f;
        return registry.AddGroup(r);
    }
    // A perspective camera at distance d on the x axis whose view height
    // factor v (2 tan(fov/2)) is 1: the view height at the group is d.
    CameraLodParameters CameraAt(float d)
    {
        CameraLodParameters p;
        p.position[0] = d;
        p.fieldOfView = static_cast<float>(2.0 * std::atan(0.5) * 180.0 / M_PI);
        return p;
    }
    LodGroupRegistry registry;
};
} // namespace

TEST_F(LodRegistryTest, EmptyRegistryStillGivesEveryCameraAState)
{
    const LodSelection s = registry.SelectForCamera(CameraAt(5), 7, 0.016f);
    EXPECT_EQ(s.groupCount, 1);
    EXPECT_EQ(s.masks[0], 0);
    EXPECT_EQ(s.fades[0], 0.0f);
    EXPECT_EQ(registry.GetCameraStateCount(), 1);
    std::vector<LodGroupRegistry*> list;
    CollectLodRegistries(7, list, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], GetLodGroupRegistry());
}

TEST_F(LodRegistryTest, PerspectiveLevelsByViewHeight)
{
    const int g = AddGroup();
    const struct
    {
        float distance;
        int maxLevel;
        uint8_t mask;
    } cases[] = {
        {5, 0, 0b001}, {15, 0, 0b010}, {30, 0, 0b100}, {39.9f, 0, 0b100},
        {45, 0, 0b1000}, // culled: the bit after the last level
        {5, 2, 0b100},   {30, 2, 0b100}, {15, 1, 0b010},
    };
    InstanceID camera = 1;
    for (const auto& c : cases)
    {
        registry.SetMaximumLODLevel(c.maxLevel);
        g_Now += 1.0;
        const LodSelection s = registry.SelectForCamera(CameraAt(c.distance), camera, 0.016f);
        EXPECT_EQ(s.masks[g], c.mask) << c.distance << " max " << c.maxLevel;
        EXPECT_EQ(s.fades[g], 0.0f);
    }
    // The LOD bias scales the view height: bias 2 halves it.
    registry.SetMaximumLODLevel(0);
    registry.SetLODBias(2.0f);
    g_Now += 1.0;
    EXPECT_EQ(registry.SelectForCamera(CameraAt(15), camera, 0.016f).masks[g], 0b001);
}

TEST_F(LodRegistryTest, StatesRefreshAtMostEveryMillisecondAndAgeOut)
{
    const int g = AddGroup();
    EXPECT_EQ(registry.SelectForCamera(CameraAt(5), 1, 0.0f).masks[g], 0b001);
    // Moved, but within the same millisecond: the old arrays.
    g_Now += 0.0005;
    EXPECT_EQ(registry.SelectForCamera(CameraAt(30), 1, 0.0f).masks[g], 0b001);
    g_Now += 0.001;
    EXPECT_EQ(registry.SelectForCamera(CameraAt(30), 1, 0.0f).masks[g], 0b100);

    registry.SelectForCamera(CameraAt(30), 2, 0.0f);
    EXPECT_EQ(registry.GetCameraStateCount(), 2);
    g_Now += 0.4;
    registry.SelectForCamera(CameraAt(30), 2, 0.0f);
    g_Now += 0.2; // camera 1 last updated 0.6 s ago, camera 2 0.2 s ago
    registry.PruneStaleCameras();
    EXPECT_EQ(registry.GetCameraStateCount(), 1);
    registry.RemoveCamera(2);
    EXPECT_EQ(registry.GetCameraStateCount(), 0);
    // Groups added later fit the arrays of existing states.
    registry.SelectForCamera(CameraAt(30), 3, 0.0f);
    const int late = AddGroup();
    g_Now += 1.0;
    const LodSelection s = registry.SelectForCamera(CameraAt(5), 3, 0.0f);
    EXPECT_EQ(s.groupCount, 3);
    EXPECT_EQ(s.masks[late], 0b001);
}

TEST_F(LodRegistryTest, FadeZonesRangeBlendsAndForcedMasks)
{
    const int zone = AddGroup(4.0f);                    // 4 units of fade before each level's end
    const int range = AddGroup(Pattern(0x80000000u));   // blend by position in the range
    LodGroupRecord& forced = registry.GetGroup(AddGroup());
    forced.forcedMask = 0b010;
    const int forcedIndex = registry.GetGroupCount() - 1;

    const LodSelection s = registry.SelectForCamera(CameraAt(17), 1, 0.0f);
    EXPECT_EQ(s.masks[zone], 0b110);
    EXPECT_FLOAT_EQ(s.fades[zone], 3.0f / 4.0f);
    EXPECT_EQ(s.masks[range], 0b010);
    EXPECT_FLOAT_EQ(s.fades[range], (17.0f - 10.0f) / (20.0f - 10.0f));
    EXPECT_EQ(s.masks[forcedIndex], 0b010);

    g_Now += 1.0;
    const LodSelection t = registry.SelectForCamera(CameraAt(12), 1, 0.0f);
    EXPECT_EQ(t.masks[zone], 0b010) << "outside the zone: one level";
    EXPECT_EQ(t.fades[zone], 0.0f);
}

TEST_F(LodRegistryTest, AnimatedCrossFadeRunsOverFrames)
{
    const int g = AddGroup(Pattern(0x80000001u));
    const float dt = 0.1f; // a fifth of the fade duration per frame
    auto frame = [&](float distance) {
        g_Now += dt;
        return registry.SelectForCamera(CameraAt(distance), 1, dt);
    };
    EXPECT_EQ(frame(15).masks[g], 0b010);
    // Towards the more detailed level 0: both levels, fade rising to 1.
    LodSelection s = frame(5);
    EXPECT_EQ(s.masks[g], 0b011);
    EXPECT_FLOAT_EQ(s.fades[g], 0.0f);
    float last = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        s = frame(5);
        EXPECT_EQ(s.masks[g], 0b011);
        EXPECT_GT(s.fades[g], last);
        last = s.fades[g];
    }
    s = frame(5);
    EXPECT_EQ(s.masks[g], 0b001) << "the fade completed";
    EXPECT_EQ(s.fades[g], 0.0f);

    // Beyond the cull distance an animated last level fades out.
    EXPECT_EQ(frame(30).masks[g], 0b100);
    s = frame(50);
    EXPECT_EQ(s.masks[g], 0b1100);
    EXPECT_FLOAT_EQ(s.fades[g], 1.0f);
    // 0.2 per frame from 1: gone after five frames (six with rounding).
    int frames = 1;
    while (frame(50).masks[g] == 0b1100 && frames < 10)
        ++frames;
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 6);
    EXPECT_EQ(frame(50).masks[g], 0b1000);
}

TEST_F(LodRegistryTest, OrthographicUsesTheCameraSize)
{
    const int g = AddGroup();
    CameraLodParameters p;
    p.orthographic = true;
    const struct
    {
        float size;
        uint8_t mask;
    } cases[] = {{2, 0b001}, {7, 0b010}, {15, 0b100}, {25, 0b1000}};
    for (const auto& c : cases)
    {
        p.orthographicSize = c.size; // view height 2 x size
        g_Now += 1.0;
        EXPECT_EQ(registry.SelectForCamera(p, 1, 0.0f).masks[g], c.mask) << c.size;
    }
}

TEST(LodFadeTest, RendererFadesOfOneAndTwoLevels)
{
    const struct
    {
        uint8_t groupMask;
        float fade;
        uint32_t rendererMask;
        float expected;
    } cases[] = {
        {0b010, 0.3f, 0, 0.0f},          {0b010, 0.3f, 0b010, -0.3f},     {0b010, -0.2f, 0b010, 0.0f},
        {0b110, 0.25f, 0b010, 0.25f},    {0b110, 0.25f, 0b100, 0.75f},    {0b110, 0.0f, 0b010, 0.0001f},
        {0b110, 0.5f, 0b010, 0.4999f},   {0b110, 0.0f, 0b100, 0.9999f},   {0b110, 0.5f, 0b110, 0.0f},
        {0b110, 0.6f, 0b010, 0.6f},      {0b000, 0.5f, 0b001, 0.0f},
    };
    for (const auto& c : cases)
    {
        const uint8_t masks[2] = {0, c.groupMask};
        const float fades[2] = {0, c.fade};
        EXPECT_FLOAT_EQ(ComputeLodFade(1, c.rendererMask, masks, fades), c.expected)
            << int(c.groupMask) << " " << c.fade << " " << c.rendererMask;
    }
}

// A registry takes the player's clock when one is provided, else its own
// (made without one it still keeps and ages camera states).
TEST(LodRegistryClock, RegistriesMadeWhileTheClockIsProvidedAgeStatesByIt)
{
    {
        const velto::test::ScopedService<const LodTimeSource> none{nullptr};
        LodGroupRegistry registry;
        registry.SelectForCamera(CameraLodParameters(), 1, 0.0f);
        EXPECT_EQ(registry.GetCameraStateCount(), 1);
    }
    static const LodTimeSource kPlayerClock{&Now};
    const velto::test::ScopedService<const LodTimeSource> clock{&kPlayerClock};
    LodGroupRegistry registry;
    g_Now = 1.0;
    registry.SelectForCamera(CameraLodParameters(), 1, 0.0f);
    g_Now = 1.4;
    registry.PruneStaleCameras();
    EXPECT_EQ(registry.GetCameraStateCount(), 1) << "within the fade duration of the player's clock";
    g_Now = 2.0;
    registry.PruneStaleCameras();
    EXPECT_EQ(registry.GetCameraStateCount(), 0);
}
