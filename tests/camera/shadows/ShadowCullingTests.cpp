// Shadow caster culling: the camera's shadow range and culling sphere, the
// caster volume of each light kind, the caster filter and the jobs.
#include "Runtime/camera/shadows/ShadowCulling.h"
#include "core/threads/JobQueue.h"
#include "tests/camera/shadows/ShadowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using shadows_test::TestRenderer;

// Runs the culling calls on a small hand-made scene and compares the node indices that survive.
// AddCaster appends one renderer, node and box under the same index, so the number a test writes
// beside a caster is the number Cull returns for it. Cull points the scene at those arrays, builds
// the camera's shadow data, starts the cull for one light with one record and waits on its fence.
// The first three tests skip that path and check the camera values and caster planes directly.
// Casters must be added before Cull, which binds the arrays as they stand at that moment.
class ShadowCullingTest : public shadows_test::ShadowFixture
{
protected:
    // A caster of the dynamic list with a box at center.
    TestRenderer& AddCaster(const Vector3f& center, int layer = 0, float extent = 0.5f)
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        TestRenderer& r = *renderers.back();
        r.layer = layer;
        r.SetWorldBounds(AABB(center, Vector3f(extent, extent, extent)));
        SceneNode node;
        node.renderer = &r;
        node.layer = layer;
        nodes.push_back(node);
        bounds.push_back(AABB(center, Vector3f(extent, extent, extent)));
        return r;
    }
    // Culls the casters of one light and answers the surviving node indices.
    std::vector<int> Cull(Camera& camera, Light& light, bool additional = false)
    {
        scene = CullingInputs();
        // Takes raw pointers into the vectors, which a later push_back may move, so the list is
        // bound again on each call.
        scene.rendererLists.lists[kCullDynamicScene] = {nodes.data(), bounds.data(), int32_t(nodes.size())};
        CameraShadowData data;
        SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, &scene, data);
        ActiveLights lights;
        ActiveLight a;
        a.light = &light;
        a.type = light.GetType();
        lights.lights.push_back(a);
        ShadowCullingInputs record;
        record.lightIndex = 0;
        ShadowCullingInputs* records[1] = {&record};
        // The two calls differ in the volume they test: the additional path also checks the
        // light's own range or cone, the main path only the caster planes.
        if (additional)
            CullAdditionalShadowCasters(data, lights, kRenderPathForward, 0xFFFFFFFFu, records, 0, 1, JobSyncPoint());
        else
            CullShadowCasters(data, lights, kRenderPathForward, 0xFFFFFFFFu, records, 1, JobSyncPoint());
        // The record lives on this stack frame, so the wait must come before its result is read
        // and before the function returns.
        WaitForJobSyncPoint(record.fence);
        const VisibleIndexList& v = record.visible[kCullDynamicScene];
        // Copies the indices out, because the list they come from goes away with the record.
        return std::vector<int>(v.indices, v.indices + v.size);
    }

    // Held by pointer so that the addresses stored in the nodes, and the references AddCaster
    // returned, survive growth of the vector.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CullingInputs scene;
};

Matrix4x4f LightAt(const Vector3f& position)
{
    Matrix4x4f m;
    m.MakeTranslation(position);
    return m;
}
} // namespace

TEST_F(ShadowCullingTest, StableFitSphereFadeAndShadowValues)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    EXPECT_NEAR(GetStableFitFactor(camera), 0.4f * (1.0f - 60.0f / 180.0f), 1e-6f);
    // 0.4 * (1 - 200 / 180) would be about -0.04; the factor stops at 0 instead.
    camera.SetFieldOfView(200.0f);
    EXPECT_EQ(GetStableFitFactor(camera), 0.0f);
    // The field of view is still 200 here, so a result of 0.4 shows that an orthographic camera
    // ignores it.
    camera.SetOrthographic(true);
    EXPECT_EQ(GetStableFitFactor(camera), 0.4f);
    camera.SetOrthographic(false);
    camera.SetFieldOfView(60.0f);

    CameraShadowData data;
    SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, nullptr, data);
    EXPECT_EQ(data.shadowDistance, 50.0f);
    EXPECT_NEAR(data.farFraction, 0.5f, 1e-6f);
    ASSERT_TRUE(data.hasCullingSphere);
    const float k = 0.4f * (1.0f - 60.0f / 180.0f);
    // With k = 0.2667 the centre lies 13.33 ahead and the radius is 36.67. Together they make 50,
    // so the sphere's far end just touches the shadow distance.
    EXPECT_NEAR(data.cullingSphereCenter.z, k * 50.0f, 1e-4f) << "ahead of the camera";
    EXPECT_NEAR(data.cullingSphereRadius, (1.0f - k) * 50.0f, 1e-4f);
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 40), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 60), Vector3f(1, 1, 1))));

    Vector4f fade;
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRange(camera, fade, distance, radius);
    EXPECT_EQ(fade.w, 1.0f);
    EXPECT_EQ(distance, 50.0f);
    EXPECT_NEAR(radius, (1.0f - k) * 50.0f, 1e-4f);
    // The fade is linear in the distance d from the fade centre: d * z + w. With radius 36.67 it
    // starts at 26.67, where 2.667 - 2.667 = 0, and reaches 1 at 36.67. x is one minus the
    // strength, 1 - 0.75.
    const Vector4f shadowData = ComputeLightShadowData(camera, 0.75f, distance, radius);
    const float fadeStart = radius - 10.0f;
    EXPECT_NEAR(shadowData.x, 0.25f, 1e-6f);
    EXPECT_NEAR(shadowData.y, 2.0f, 1e-6f) << "far / distance";
    EXPECT_NEAR(shadowData.z, 0.1f, 1e-6f);
    EXPECT_NEAR(shadowData.w, -fadeStart * 0.1f, 1e-5f);

    // With 0 as the first quality value there is no culling sphere. The radius then reads 1e15,
    // and the range test works from the shadow distance alone.
    SetQuality(0, 1);
    SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, nullptr, data);
    EXPECT_FALSE(data.hasCullingSphere);
    EXPECT_EQ(data.cullingSphereRadius, 1e15f);
    GetShadowFadeCenterAndRange(camera, fade, distance, radius);
    EXPECT_EQ(fade, Vector4f(0, 0, 0, 0)) << "type 0 at the camera position";
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 49), Vector3f(0.1f, 0.1f, 0.1f))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 52), Vector3f(1, 1, 1)))) << "wholly beyond the range";
    // A radius of 0 makes y infinite even though the distance passed is still 50.
    EXPECT_TRUE(std::isinf(ComputeLightShadowData(camera, 1.0f, 50.0f, 0.0f).y));
}

TEST_F(ShadowCullingTest, CasterPlanesOfLocalLights)
{
    Camera& camera = MakeCamera();
    CameraShadowData data;
    SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, nullptr, data);
    ShadowCasterPlanes planes;
    // Returns the count but leaves the planes in the outer variable, where the checks after each
    // call read them. The next call overwrites them.
    auto calculate = [&](const Vector3f& light) {
        CalculateShadowCasterPlanes(false, data.frustumPlanes, data.clipToWorld, data.position, kLightPoint,
                                    LightAt(light), planes, 1.0f, data.farFraction);
        return planes.count;
    };
    EXPECT_EQ(calculate(Vector3f(0, 0, 10)), 6) << "inside: every plane, no silhouette";
    // The plane normals point into the volume, so a light inside it has a positive distance to all
    // six.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(planes.planes[i].GetDistanceToPoint(Vector3f(0, 0, 10)), 0.0f);

    // 0.005 behind the near plane and far outside the right one: the near
    // plane is moved through the light but gives no silhouette edge.
    const Vector3f behind(5, 0, 0.995f);
    // The five are the six frustum planes without the right one, which faces away from a light
    // that far outside it.
    EXPECT_EQ(calculate(behind), 8) << "5 facing planes, 2 ring edges and the far-right edge";
    bool nearMoved = false;
    // Left in place, the near plane would be 0.005 from the light, far above the 1e-5 allowed, so
    // only a moved plane passes.
    for (int i = 0; i < planes.count; ++i)
        if (std::fabs(planes.planes[i].GetDistanceToPoint(behind)) < 1e-5f && planes.planes[i].normal.z > 0.99f)
            nearMoved = true;
    EXPECT_TRUE(nearMoved);
}

TEST_F(ShadowCullingTest, OrthographicCamerasKeepTheirFarCorners)
{
    Camera& camera = MakeCamera();
    Matrix4x4f sun;
    sun.MakeTranslationRotation(Vector3f(0, 0, 0), QuaternionFromEuler(Vector3f(0.6f, 0.3f, 0.0f)));
    auto planesFor = [&](bool ortho, float farFactor) {
        camera.SetOrthographic(ortho);
        CameraShadowData data;
        // Rebuilt after the projection switch, so that the planes and clipToWorld match the
        // projection being tested.
        SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, nullptr, data);
        ShadowCasterPlanes p;
        CalculateShadowCasterPlanes(ortho, data.frustumPlanes, data.clipToWorld, data.position, kLightDirectional,
                                    sun, p, 1.0f, farFactor);
        return p;
    };
    // Halving the far factor must change nothing here, hence the exact comparison of the
    // distances.
    const ShadowCasterPlanes o1 = planesFor(true, 1.0f), o2 = planesFor(true, 0.5f);
    ASSERT_EQ(o1.count, o2.count);
    for (int i = 0; i < o1.count; ++i)
        EXPECT_EQ(o1.planes[i].distance, o2.planes[i].distance);
    const ShadowCasterPlanes p1 = planesFor(false, 1.0f), p2 = planesFor(false, 0.5f);
    ASSERT_EQ(p1.count, p2.count);
    bool differs = false;
    // One changed plane is enough, since the planes that don't depend on the far corners may stay
    // the same.
    for (int i = 0; i < p1.count; ++i)
        differs |= std::fabs(p1.planes[i].distance - p2.planes[i].distance) > 1e-4f;
    EXPECT_TRUE(differs) << "a perspective camera's far corners move to the shadow distance";
}

TEST_F(ShadowCullingTest, DirectionalCastersBetweenTheLightAndTheView)
{
    Camera& camera = MakeCamera();
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(90, 0, 0)); // shining down -y
    sun.SetCullingMask(~(1u << 5));
    AddCaster(Vector3f(0, 0, 10));                   // 0: in view
    AddCaster(Vector3f(0, 40, 10));                  // 1: above the view, toward the light
    AddCaster(Vector3f(0, -40, 10));                 // 2: below: its shadow falls away from the view
    AddCaster(Vector3f(0, 0, 10)).SetCastShadows(0); // 3: casts no shadows
    AddCaster(Vector3f(0, 0, 10), 5);                // 4: a layer the light leaves out
    AddCaster(Vector3f(0, 0, 80));                   // 5: beyond the shadow distance
    AddCaster(Vector3f(0, 0, -20));                  // 6: behind the camera
    EXPECT_EQ(Cull(camera, sun), (std::vector<int>{0, 1}));

    float distances[32] = {};
    // The other entries stay 0, which means no limit: caster 0 is 10 away on layer 0 and still
    // survives below.
    distances[2] = 5.0f;
    camera.SetLayerCullDistances(distances);
    camera.SetLayerCullSpherical(true);
    AddCaster(Vector3f(0, 0, 4), 2);  // 7: within its layer's distance
    AddCaster(Vector3f(0, 0, 10), 2); // 8: beyond it
    EXPECT_EQ(Cull(camera, sun), (std::vector<int>{0, 1, 7}));
}

TEST_F(ShadowCullingTest, AdditionalLightsTestTheirOwnVolume)
{
    Camera& camera = MakeCamera();
    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    point.SetRange(3.0f);
    AddCaster(Vector3f(0, 0, 11));
    // Its box starts 5.5 from the light, beyond the range of 3.
    AddCaster(Vector3f(6, 0, 10)); // in view but out of range
    EXPECT_EQ(Cull(camera, point, true), (std::vector<int>{0}));
    EXPECT_EQ(Cull(camera, point, false), (std::vector<int>{0, 1})) << "the main range uses the planes only";

    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, 0)); // looking down +z, with the camera
    spot.SetRange(30.0f);
    // Both casters are within the range of 30, so only the cone can drop the second. At depth 10
    // even a half angle of 20 degrees reaches just 3.6 sideways, short of the box at 5.5.
    spot.SetSpotAngle(20.0f);
    EXPECT_EQ(Cull(camera, spot, true), (std::vector<int>{0})) << "outside the cone";
}

TEST_F(ShadowCullingTest, ManyCastersOnWorkersMatchTheSerialCull)
{
    Camera& camera = MakeCamera();
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(50, 30, 0));
    // A grid of 100 by 12 by 10 positions: x from -50 to 49, y from -24 to 20, z from 0 to 81. The
    // last layers lie beyond the shadow distance of 50, so some casters must drop out.
    for (int i = 0; i < 12000; ++i)
        AddCaster(Vector3f(float(i % 100) - 50.0f, float((i / 100) % 12) * 4.0f - 24.0f, float(i / 1200) * 9.0f));
    CreateWorkerJobQueue();
    const std::vector<int> jobs = Cull(camera, sun);
    // Cull has already waited for its fence, so none of its work is pending when the queue goes
    // away. The second cull then runs without workers.
    DestroyWorkerJobQueue();
    const std::vector<int> serial = Cull(camera, sun);
    EXPECT_EQ(jobs, serial);
    // These bounds keep the comparison meaningful: two empty lists, or two lists holding every
    // caster, would also be equal.
    EXPECT_GT(jobs.size(), 100u);
    EXPECT_LT(jobs.size(), 12000u);
    // Results from separate jobs must come back in node order, not in the order the jobs finish.
    EXPECT_TRUE(std::is_sorted(jobs.begin(), jobs.end()));
}
