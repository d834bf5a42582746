// Light culling for a camera: which lights are visible, the main light, the
// five groups, fades of lights just off screen, screen rectangles and the
// shadow eligibility of local lights.
#include "Runtime/GI/ActiveLights.h"
#include "Runtime/GI/Light.h"
#include "core/threads/JobQueue.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "tests/GI/LightTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A camera at the origin looking down +z (90 degrees, square), near 1, far 100.
LightCullingCamera MakeCamera()
{
    LightCullingCamera c;
    Matrix4x4f projection;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Matrix4x4f view;
    view.MakeScale(Vector3f(1, 1, -1)); // looking down +z
    c.worldToClip = projection * view;
    c.position = Vector3f(0, 0, 0);
    c.forward = Vector3f(0, 0, 1);
    c.nearClip = 1.0f;
    c.farClip = 100.0f;
    c.shadowDistance = 50.0f;
    const float s = std::sqrt(0.5f);
    c.planes[0] = Plane(s, 0, s, 0);    // left
    c.planes[1] = Plane(-s, 0, s, 0);   // right
    c.planes[2] = Plane(0, s, s, 0);    // bottom
    c.planes[3] = Plane(0, -s, s, 0);   // top
    c.planes[4] = Plane(0, 0, 1, -1);   // near
    c.planes[5] = Plane(0, 0, -1, 100); // far
    return c;
}

class ActiveLightsTest : public gi_test::LightFixture
{
protected:
    Light& Point(const Vector3f& p, float range)
    {
        Light& l = MakeLight(kLightPoint, p);
        l.SetRange(range);
        return l;
    }
    ActiveLights Cull() const
    {
        ActiveLights out;
        CullLights(camera, out);
        return out;
    }
    LightCullingCamera camera = MakeCamera();
};
} // namespace

TEST_F(ActiveLightsTest, NoLightsGiveZeroCounts)
{
    const ActiveLights a = Cull();
    EXPECT_TRUE(a.lights.empty());
    for (int c : a.counts)
        EXPECT_EQ(c, 0);
    EXPECT_FALSE(a.hasMainLight);
}

TEST_F(ActiveLightsTest, VisibilityRules)
{
    Light& l = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    EXPECT_TRUE(IsLightVisibleToCamera(l, 0xFFFFFFFFu));
    l.SetCullingMask(0x2u);
    EXPECT_FALSE(IsLightVisibleToCamera(l, 0x1u)) << "no shared layer";
    l.SetCullingMask(0xFFFFFFFFu);
    l.SetIntensity(0.0005f);
    EXPECT_FALSE(IsLightVisibleToCamera(l, 0xFFFFFFFFu)) << "negligible intensity";
    l.SetIntensity(1.0f);
    l.SetActuallyLightmapped(true);
    l.SetLightmapping(kLightmappingBakedOnly);
    EXPECT_FALSE(IsLightVisibleToCamera(l, 0xFFFFFFFFu)) << "baked only";
    l.SetLightmapping(kLightmappingMixed);
    EXPECT_TRUE(IsLightVisibleToCamera(l, 0xFFFFFFFFu)) << "mixed stays realtime";
    l.SetType(kLightArea);
    EXPECT_FALSE(IsLightVisibleToCamera(l, 0xFFFFFFFFu));
}

TEST_F(ActiveLightsTest, MainLightIsTheBrightestWithShadowsCountingSixteenfold)
{
    Light& first = MakeLight(kLightDirectional);
    Light& second = MakeLight(kLightDirectional);
    ActiveLights a = Cull();
    ASSERT_EQ(a.counts[kActiveDirectional], 2);
    EXPECT_TRUE(a.hasMainLight);
    EXPECT_EQ(a.lights[0].light, &first) << "ties keep the first enabled";

    first.SetIntensity(1.5f);
    second.SetIntensity(0.1f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsHard;
    second.SetShadowSettings(shadows);
    a = Cull();
    EXPECT_EQ(a.lights[0].light, &second);
    EXPECT_EQ(a.lights[1].light, &first);
    EXPECT_TRUE(a.anyDirectionalCastsShadows);
    EXPECT_EQ(a.lights[0].screenRect, Rectf(0, 0, 1, 1));
    EXPECT_TRUE(std::isinf(a.lights[0].bounds.m_Extent.x));

    second.SetRenderMode(kLightRenderNotImportant);
    first.SetRenderMode(kLightRenderNotImportant);
    a = Cull();
    EXPECT_FALSE(a.hasMainLight) << "not-important lights never lead";
    EXPECT_EQ(a.counts[kActiveDirectional], 2);
    // The stored numbers: 0 auto and 1 important may lead, 2 (force vertex)
    // never.
    for (int mode : {0, 1, 2})
    {
        first.SetRenderMode(mode);
        second.SetRenderMode(mode);
        EXPECT_EQ(Cull().hasMainLight, mode != 2) << "render mode " << mode;
    }
}

// The brightest directional light of the list; asked for renderable ones
// only, a light no camera would draw is passed over.
TEST_F(ActiveLightsTest, TheBrightestDirectionalLightSkipsUnrenderableOnesOnlyWhenAsked)
{
    EXPECT_EQ(FindBrightestDirectionalLight(false), nullptr);
    MakeLight(kLightPoint).SetIntensity(8.0f);
    Light& dim = MakeLight(kLightDirectional);
    dim.SetIntensity(0.5f);
    Light& bright = MakeLight(kLightDirectional);
    bright.SetIntensity(2.0f);
    EXPECT_EQ(FindBrightestDirectionalLight(false), &bright) << "point lights never count";
    EXPECT_EQ(FindBrightestDirectionalLight(true), &bright);
    bright.SetActuallyLightmapped(true);
    bright.SetLightmapping(kLightmappingBakedOnly);
    EXPECT_EQ(FindBrightestDirectionalLight(false), &bright);
    EXPECT_EQ(FindBrightestDirectionalLight(true), &dim) << "baked only: no camera draws it";
}

// A directional light's record: shadows possible, visible, everywhere on the
// screen and in the world, unfaded, with the light's own mask, cookie,
// render mode, type and importance; a mixed lightmapped light has mode 1.
TEST_F(ActiveLightsTest, ADirectionalRecordHoldsTheLightsValuesAndReachesEverywhere)
{
    Light& plain = MakeLight(kLightDirectional);
    plain.SetCullingMask(0xF0u);
    plain.SetRenderMode(kLightRenderImportant);
    plain.SetIntensity(2.0f);
    Light& mixed = MakeLight(kLightDirectional);
    mixed.SetActuallyLightmapped(true);
    mixed.SetLightmapping(kLightmappingMixed);
    const ActiveLights a = Cull();
    ASSERT_EQ(a.lights.size(), 2u);
    const struct
    {
        Light* light;
        int lightmapMode;
        uint32_t mask;
        int renderMode;
    } cases[] = {{&plain, kActiveRealtime, 0xF0u, kLightRenderImportant},
                 {&mixed, kActiveMixed, 0xFFFFFFFFu, kLightRenderAuto}};
    for (const auto& c : cases)
    {
        const auto it = std::find_if(a.lights.begin(), a.lights.end(),
                                     [&](const ActiveLight& r) { return r.light == c.light; });
        ASSERT_NE(it, a.lights.end());
        const ActiveLight& r = *it;
        SCOPED_TRACE(c.lightmapMode);
        EXPECT_TRUE(r.hasShadows);
        EXPECT_TRUE(r.visible);
        EXPECT_FALSE(r.offscreen);
        EXPECT_EQ(r.fade, 1.0f);
        EXPECT_EQ(r.lightmapMode, c.lightmapMode);
        EXPECT_EQ(r.cullingMask, c.mask);
        EXPECT_FALSE(r.hasCookie);
        EXPECT_EQ(r.renderMode, c.renderMode);
        EXPECT_EQ(r.type, kLightDirectional);
        EXPECT_EQ(r.importance, c.light->GetImportance());
        EXPECT_EQ(r.screenRect, Rectf(0, 0, 1, 1));
        EXPECT_EQ(r.bounds.m_Center, Vector3f(0, 0, 0));
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isinf(r.bounds.m_Extent[k])) << k;
    }
}

// Culling starts from the visible lights: directional ones in their list,
// spot and point lights with their bounding sphere and whether they cast
// shadows.
TEST_F(ActiveLightsTest, GatheringSplitsDirectionalFromLocalLightsAndNotesTheirShadows)
{
    Light& sun = MakeLight(kLightDirectional);
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3));
    spot.SetRange(4.0f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsSoft;
    spot.SetShadowSettings(shadows);
    Light& point = Point(Vector3f(-1, 0, 6), 2.0f);
    std::vector<Light*> directional;
    LocalLightCullingArrays local;
    GatherLightsForCulling(camera, directional, local);
    EXPECT_EQ(directional, (std::vector<Light*>{&sun}));
    ASSERT_EQ(local.lights, (std::vector<Light*>{&spot, &point}));
    EXPECT_EQ(local.castsShadows, (std::vector<int>{1, 0}));
    ASSERT_EQ(local.spheres.size(), 2u);
    EXPECT_EQ(local.spheres[0], Vector4f(1, 2, 3, 4.0f * spot.GetInvCosHalfSpotAngle()));
    EXPECT_EQ(local.spheres[1], Vector4f(-1, 0, 6, 2));
}

TEST_F(ActiveLightsTest, LocalLightsSortIntoGroupsWithFades)
{
    Light& onscreenPoint = Point(Vector3f(0, 0, 10), 2.0f);
    // Left plane distance of x = -14, z = 10: (-14 + 10) * s = -2.83; r = 2
    // gives the fade 1 - (2.83 - 2) / 2.
    Light& nearPoint = Point(Vector3f(-14, 0, 10), 2.0f);
    Point(Vector3f(-30, 0, 10), 2.0f); // far outside: dropped
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, 5));
    spot.SetRange(5.0f);
    const ActiveLights a = Cull();
    EXPECT_EQ(a.counts[kActiveDirectional], 0);
    EXPECT_EQ(a.counts[kActiveOnscreenSpot], 1);
    EXPECT_EQ(a.counts[kActiveOnscreenPoint], 1);
    EXPECT_EQ(a.counts[kActiveOffscreenSpot], 0);
    EXPECT_EQ(a.counts[kActiveOffscreenPoint], 1);
    // The five counts in their fixed order: directional, on-screen spot and
    // point, off-screen spot and point; no directional light, no main light.
    EXPECT_EQ(std::vector<int>(a.counts, a.counts + 5), (std::vector<int>{0, 1, 1, 0, 1}));
    EXPECT_FALSE(a.hasMainLight);
    EXPECT_FALSE(a.anyDirectionalCastsShadows);
    ASSERT_EQ(a.lights.size(), 3u);
    EXPECT_EQ(a.lights[0].light, &spot);
    EXPECT_EQ(a.lights[1].light, &onscreenPoint);
    EXPECT_EQ(a.lights[2].light, &nearPoint);
    EXPECT_TRUE(a.lights[2].offscreen);
    EXPECT_EQ(a.lights[2].screenRect, Rectf(0, 0, 0, 0));
    const float d = 4.0f * std::sqrt(0.5f);
    EXPECT_NEAR(a.lights[2].fade, 1.0f - (d - 2.0f) / 2.0f, 1e-5f);

    // A point light of range 2 at depth 10: its cube's near face at depth 8
    // spans clip x of -2 / 8 to 2 / 8.
    const Rectf& r = a.lights[1].screenRect;
    EXPECT_NEAR(r.x, 0.5f - 0.125f, 1e-4f);
    EXPECT_NEAR(r.width, 0.25f, 1e-4f);
    EXPECT_EQ(a.lights[1].bounds, AABB(Vector3f(0, 0, 10), Vector3f(2, 2, 2)));
    EXPECT_FALSE(a.lights[1].intersectsNear);
    EXPECT_EQ(a.GroupStart(kActiveOffscreenPoint), 2);
}

// Every group filled: the counts by their fixed positions and the records
// group by group, off-screen spot lights ahead of off-screen point lights.
TEST_F(ActiveLightsTest, EachOfTheFiveGroupsCountsItsOwnLights)
{
    Light& sun = MakeLight(kLightDirectional);
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, 5));
    spot.SetRange(5.0f);
    Light& near = Point(Vector3f(0, 0, 10), 2.0f);
    Light& far = Point(Vector3f(0, 0, 20), 2.0f);
    // Just beyond the left and the bottom edge, facing along +z: visible by
    // their spheres, nothing of them on screen.
    Light& leftSpot = MakeLight(kLightSpot, Vector3f(-14, 0, 10));
    leftSpot.SetRange(2.0f);
    Light& lowSpot = MakeLight(kLightSpot, Vector3f(0, -14, 10));
    lowSpot.SetRange(2.0f);
    Light& rightPoint = Point(Vector3f(14, 0, 10), 2.0f);
    const ActiveLights a = Cull();
    EXPECT_EQ(std::vector<int>(a.counts, a.counts + 5), (std::vector<int>{1, 1, 2, 2, 1}));
    const std::vector<Light*> expected = {&sun, &spot, &near, &far, &leftSpot, &lowSpot, &rightPoint};
    ASSERT_EQ(a.lights.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(a.lights[i].light, expected[i]) << i;
        EXPECT_EQ(a.lights[i].offscreen, i >= 4) << i;
    }
    // Each off-screen light 4 / sqrt(2) behind its plane, faded by its
    // sphere's radius.
    const float d = 4.0f * std::sqrt(0.5f);
    const float spotRadius = 2.0f * leftSpot.GetInvCosHalfSpotAngle();
    EXPECT_NEAR(a.lights[4].fade, 1.0f - (d - spotRadius) / spotRadius, 1e-5f);
    EXPECT_NEAR(a.lights[5].fade, 1.0f - (d - spotRadius) / spotRadius, 1e-5f);
    EXPECT_NEAR(a.lights[6].fade, 1.0f - (d - 2.0f) / 2.0f, 1e-5f);
}

// A light's rectangle counts as non-empty when its clip-space bounds span
// either axis: a light beside the screen spans y though not x; one beside
// it on both axes, or behind the camera, spans neither.
TEST_F(ActiveLightsTest, ARectangleIsNonEmptyWhenItSpansEitherAxis)
{
    const struct
    {
        const char* what;
        Vector3f position;
        bool nonEmpty;
    } cases[] = {
        {"ahead", Vector3f(0, 0, 10), true},
        {"right of the screen", Vector3f(20, 0, 10), true},
        {"above the screen", Vector3f(0, 20, 10), true},
        {"right of and above it", Vector3f(20, 20, 10), false},
        {"behind the camera", Vector3f(0, 0, -10), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Light& light = Point(c.position, 2.0f);
        Rectf rect;
        EXPECT_EQ(ComputeLightScreenRect(camera, light, rect), c.nonEmpty);
    }
}

// A point light of range 2 at (1, -2, 10): its cube spans x -1..3 and
// y -4..0, whose near face at depth 8 gives clip x -1/8..3/8 and y -1/2..0.
TEST_F(ActiveLightsTest, AnOffCentreLightsRectangleSpansItsCubeOnEachAxis)
{
    Point(Vector3f(1, -2, 10), 2.0f);
    const ActiveLights a = Cull();
    ASSERT_EQ(a.counts[kActiveOnscreenPoint], 1);
    const Rectf& r = a.lights[0].screenRect;
    EXPECT_NEAR(r.x, (1.0f - 0.125f) * 0.5f, 1e-4f);
    EXPECT_NEAR(r.y, (1.0f - 0.5f) * 0.5f, 1e-4f);
    EXPECT_NEAR(r.width, (0.375f + 0.125f) * 0.5f, 1e-4f);
    EXPECT_NEAR(r.height, 0.5f * 0.5f, 1e-4f);
}

TEST_F(ActiveLightsTest, LightsBehindTheNearPlaneAndShadowEligibility)
{
    // Visible by its sphere (it reaches in front of the camera) but wholly
    // behind the near plane: an empty rectangle moves it off screen at full
    // fade.
    Point(Vector3f(0, 0, -0.5f), 1.4f);
    Light& shadowed = Point(Vector3f(0, 0, 30), 2.0f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsHard;
    shadowed.SetShadowSettings(shadows);
    Light& beyond = Point(Vector3f(0, 0, 80), 2.0f);
    beyond.SetShadowSettings(shadows);
    // Its nearest depth, 52 - 2, is the shadow distance itself: not below it.
    Light& atTheDistance = Point(Vector3f(0, 0, 52), 2.0f);
    atTheDistance.SetShadowSettings(shadows);
    const ActiveLights a = Cull();
    ASSERT_EQ(a.counts[kActiveOnscreenPoint], 3);
    ASSERT_EQ(a.counts[kActiveOffscreenPoint], 1);
    const ActiveLight& behind = a.lights[size_t(a.GroupStart(kActiveOffscreenPoint))];
    EXPECT_EQ(behind.fade, 1.0f);
    EXPECT_TRUE(behind.intersectsNear);
    EXPECT_TRUE(a.lights[0].hasShadows) << "within the shadow distance";
    EXPECT_FALSE(a.lights[1].hasShadows) << "beyond the shadow distance";
    ASSERT_EQ(a.lights[2].light, &atTheDistance);
    EXPECT_FALSE(a.lights[2].hasShadows) << "at the shadow distance";
}

TEST_F(ActiveLightsTest, ALightCastsShadowsOnlyWhereItsRangeMeetsTheShadowCullingSphere)
{
    // The light's range (2) about (0, 0, 20) against a sphere about
    // (0, 0, 10): overlapping, just touching (10 = 2 + 8), or apart.
    Light& light = Point(Vector3f(0, 0, 20), 2.0f);
    ShadowSettings shadows;
    shadows.m_Type = kShadowsHard;
    light.SetShadowSettings(shadows);
    camera.hasShadowCullingSphere = true;
    camera.shadowSphereCenter = Vector3f(0, 0, 10);
    for (const auto& [radius, casts] : {std::pair{20.0f, true}, std::pair{8.0f, true}, std::pair{5.0f, false}})
    {
        camera.shadowSphereRadius = radius;
        const ActiveLights a = Cull();
        ASSERT_EQ(a.lights.size(), 1u);
        EXPECT_EQ(a.lights[0].hasShadows, casts) << "sphere radius " << radius;
    }
}

TEST_F(ActiveLightsTest, ManyLightsCulledOnWorkersMatchOneByOne)
{
    CreateWorkerJobQueue();
    for (int i = 0; i < 120; ++i)
        Point(Vector3f(float(i % 12) * 6.0f - 33.0f, 0, 20.0f + float(i / 12) * 5.0f), 3.0f);
    const ActiveLights a = Cull();
    DestroyWorkerJobQueue();
    const ActiveLights serial = Cull();
    ASSERT_EQ(a.lights.size(), serial.lights.size());
    for (int g = 0; g < kActiveLightGroupCount; ++g)
        EXPECT_EQ(a.counts[g], serial.counts[g]);
    for (size_t i = 0; i < a.lights.size(); ++i)
    {
        EXPECT_EQ(a.lights[i].light, serial.lights[i].light);
        EXPECT_EQ(a.lights[i].fade, serial.lights[i].fade);
    }
    EXPECT_GT(a.counts[kActiveOnscreenPoint], 0);
    EXPECT_GT(a.counts[kActiveOffscreenPoint], 0);
}

// A camera's shadow maps by light: the first record of a light stays, and
// clearing hands every map back to the temporary pool.
TEST_F(ActiveLightsTest, TheShadowMapCacheKeepsTheFirstRecordOfALightAndClearReleasesTheMaps)
{
    velto::test::RecordingGfxDevice device;
    SetGfxDevice(&device);
    TempRenderTexturePool* pool = GetTemporaryRenderTexturePoolIfCreated();
    if (pool == nullptr)
        pool = InitTemporaryRenderTexturePool();
    Light& a = Point(Vector3f(0, 0, 5), 1.0f);
    Light& b = Point(Vector3f(0, 0, 6), 1.0f);
    CameraShadowMapRecord first{pool->GetTemporary(64, 64, 16, 0, 0, 0, 1)};
    CameraShadowMapRecord second{pool->GetTemporary(64, 64, 16, 0, 0, 0, 1)};
    CameraShadowMapRecord other{pool->GetTemporary(32, 32, 16, 0, 0, 0, 1)};
    ASSERT_NE(first.shadowMap, nullptr);
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();
    EXPECT_TRUE(cache->Insert(&first, &a));
    EXPECT_FALSE(cache->Insert(&second, &a)) << "an entry for the light stays";
    EXPECT_TRUE(cache->Insert(&other, &b));
    EXPECT_EQ(cache->Find(&a), &first);
    EXPECT_EQ(cache->Find(&b), &other);
    EXPECT_EQ(cache->Find(nullptr), nullptr) << "ID 0 has no record";
    EXPECT_EQ(pool->handedOut.size(), 3u);
    cache->Clear();
    EXPECT_EQ(cache->GetCount(), 0u);
    EXPECT_EQ(cache->Find(&a), nullptr);
    EXPECT_EQ(pool->handedOut.size(), 1u) << "only the dropped record's map is still out";
    pool->ReleaseTemporary(second.shadowMap);
    CameraShadowMapCache::Destroy(cache);
    CameraShadowMapCache::Destroy(nullptr); // nothing to free
    ReleaseAllTemporaryRenderTextures();
    SetGfxDevice(nullptr);
}

namespace
{
bool RejectEveryRegion(const void* userData, const AABB&)
{
    ++*static_cast<int*>(const_cast<void*>(userData));
    return false;
}

const ActiveLight* RecordOf(const ActiveLights& a, const Light& light)
{
    for (const ActiveLight& r : a.lights)
        if (r.light == &light)
            return &r;
    return nullptr;
}
} // namespace

// A mixed light already in the lightmaps shows only where it casts shadows;
// a spot whose pyramid starts beyond the far plane is not visible; the
// shadow-region test can take a light's shadows away.
TEST_F(ActiveLightsTest, MixedLightsOutsideTheShadowsSpotsBeyondTheFarPlaneAndTheShadowRegionTest)
{
    Light& nearMixed = Point(Vector3f(0, 0, 30), 2.0f);
    Light& farMixed = Point(Vector3f(0, 0, 80), 2.0f);
    for (Light* l : {&nearMixed, &farMixed})
    {
        l->SetActuallyLightmapped(true);
        l->SetLightmapping(kLightmappingMixed);
    }
    Light& away = MakeLight(kLightSpot, Vector3f(0, 0, 120)); // aimed along +z, away from the camera
    away.SetRange(30.0f);
    Light& realtime = Point(Vector3f(0, 0, 20), 2.0f);
    ActiveLights a = Cull();
    const ActiveLight* n = RecordOf(a, nearMixed);
    const ActiveLight* f = RecordOf(a, farMixed);
    const ActiveLight* s = RecordOf(a, away);
    const ActiveLight* r = RecordOf(a, realtime);
    ASSERT_TRUE(n && f && s && r);
    EXPECT_EQ(n->lightmapMode, kActiveMixed);
    EXPECT_EQ(r->lightmapMode, kActiveRealtime);
    EXPECT_TRUE(n->visible && n->hasShadows) << "within the shadow distance";
    EXPECT_TRUE(r->visible && r->hasShadows);
    EXPECT_FALSE(f->visible) << "beyond the shadow distance its light is in the lightmaps";
    EXPECT_EQ(f->screenRect.width, 0.0f);
    EXPECT_FALSE(s->visible) << "the spot's nearest point lies beyond the far plane";
    EXPECT_EQ(s->screenRect.width, 0.0f);
    EXPECT_EQ(s->screenRect.height, 0.0f);

    // The region test runs only with a culling sphere that the light touches.
    int asked = 0;
    camera.isInShadowRange = &RejectEveryRegion;
    camera.shadowRangeUserData = &asked;
    a = Cull();
    EXPECT_TRUE(RecordOf(a, realtime)->hasShadows) << "no culling sphere";
    EXPECT_EQ(asked, 0);
    camera.hasShadowCullingSphere = true;
    camera.shadowSphereCenter = Vector3f(0, 0, 25);
    camera.shadowSphereRadius = 10.0f;
    a = Cull();
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(RecordOf(a, realtime)->hasShadows);
    EXPECT_FALSE(RecordOf(a, nearMixed)->visible) << "a mixed light without shadows";

    // Shadows need a shadow distance beyond the near plane, not at it.
    camera.hasShadowCullingSphere = false;
    camera.isInShadowRange = nullptr;
    Light& atCamera = Point(Vector3f(0, 0, 1.5f), 2.0f);
    for (const auto& [distance, casts] : {std::pair{1.0f, false}, std::pair{1.01f, true}})
    {
        camera.shadowDistance = distance;
        a = Cull();
        const ActiveLight* close = RecordOf(a, atCamera);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->hasShadows, casts) << distance;
    }
}

// A spot aimed away from the camera: its apex is its nearest point, its
// range its farthest; each is measured against the clip planes with a
// little slack (near x 1.001, far x 0.999), and the apex keeps it visible.
TEST_F(ActiveLightsTest, ASpotMeetsTheClipPlanesByItsPyramidsNearestAndFarthestPoints)
{
    struct Case
    {
        float depth, range;
        bool near, far;
    };
    const Case cases[] = {
        {1.0005f, 5.0f, true, false}, // apex within the near slack
        {1.01f, 5.0f, false, false},
        {50.0f, 49.95f, false, true}, // reaches 99.95, past 99.9
        {50.0f, 49.8f, false, false},
        {95.0f, 20.0f, false, true}, // its apex, the nearest point, is before the far plane
    };
    for (const Case& c : cases)
    {
        Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, c.depth));
        spot.SetRange(c.range);
        const ActiveLights a = Cull();
        const ActiveLight* record = RecordOf(a, spot);
        ASSERT_NE(record, nullptr) << c.depth << ", " << c.range;
        EXPECT_EQ(record->intersectsNear, c.near) << c.depth << ", " << c.range;
        EXPECT_EQ(record->intersectsFar, c.far) << c.depth << ", " << c.range;
        EXPECT_TRUE(record->visible) << c.depth << ", " << c.range;
        spot.SetEnabled(false);
    }
}
