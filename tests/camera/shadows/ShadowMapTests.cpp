// Shadow maps: sizes, formats and splits, the projection job's matrices and
// cascades, keywords, drawing into the map and the light events around it.
#include "Runtime/camera/commandbuffer/RenderingCommandBuffer.h"
#include "Runtime/camera/shadows/ShadowMaps.h"
#include "core/threads/JobQueue.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/shadows/ShadowTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/RenderTargetCaps.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using shadows_test::TestRenderer;

// The second pass carries the ShadowCaster tag that makes a caster drawable into a shadow map. The
// subprogram label, trailing space included, matches the renderer name that SetUp puts into the
// device caps.
const char* const kCasterShader =
    "Shader \"Test/Caster\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } } "
    "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } "
    "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } } Program \"fp\" { SubProgram \"gles3 \" { "
    "\"!!GLES3\" } } } } }";

// Kept outside the fixture so that the hook, a lambda without captures, can reach it. SetUp
// empties it, and tests clear it again before a second round of events.
std::vector<int> gEvents;

// Drives shadow maps from request to drawn texture against a recording device. AddCaster collects
// casters and their joint bounds, FillRecord turns them into a culling result in which each one
// survives, and Prepare sends that with a light to PrepareShadowMap. The returned header carries a
// fence: tests wait on it before reading matrices, cascades or draw items, or hand the header to
// RenderShadowMap and inspect the recorded calls and light events. Device caps, hooks and the
// device are global, so SetUp replaces them and TearDown puts back or clears them.
class ShadowMapTest : public shadows_test::ShadowFixture
{
protected:
    void SetUp() override
    {
        shaders_test::EnsureShaderWorld();
        GfxCaps& gfx = GetGfxCaps();
        // A full copy taken before the first change, because the caps are shared by every test in
        // the process.
        savedCaps = gfx;
        velto::test::SetRenderTargetCaps(gfx);
        gfx.supportsRenderTextureFormat[14] = true;
        gfx.shaderRendererNames[0] = "gles3 ";
        gfx.shaderRendererNameCount = 1;
        device = std::make_unique<velto::test::RecordingGfxDevice>();
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
        ShadowFixture::SetUp();
        caps.supportedFormats[0] = caps.supportedFormats[1] = caps.supportedFormats[3] = true;
        caps.supportedFormats[14] = true;
        // The override is a pointer to the fixture's own caps, so a test can change a field later
        // and the next Prepare sees it.
        SetShadowDeviceCapsOverride(&caps);
        savedHooks = Service<const LightEffectsHooks>::Get();
        // Starts from the installed hooks and replaces just the event one, so the other effects
        // keep working. With none installed it starts from defaults.
        hooks = savedHooks != nullptr ? *savedHooks : LightEffectsHooks();
        hooks.executeLightEvent = [](const Light&, int event) { gEvents.push_back(event); };
        Service<const LightEffectsHooks>::Set(&hooks);
        gEvents.clear();
        // The pool outlives a single test: it is created once, and TearDown only empties it.
        if (!GetTemporaryRenderTexturePoolIfCreated())
            InitTemporaryRenderTexturePool();
        // Created after the caps and the renderer name are set, since the shader's programs are
        // labelled for that renderer.
        casterMaterial = Material::CreateMaterial(shaders_test::MakeShader(kCasterShader), 0);
        plainMaterial = Material::CreateMaterial(shaders_test::MakeShader(shaders_test::PassShader("Test/Plain", "")), 0);
    }
    void TearDown() override
    {
        // Headers go first, while the pool, the hooks and the device they were prepared with are
        // still in place.
        for (ShadowMapJobHeader* h : headers)
            ReleaseShadowMapHeader(h);
        ReleaseAllTemporaryRenderTextures();
        Service<const LightEffectsHooks>::Set(savedHooks);
        // The override points into this fixture and must not remain once the fixture is gone.
        SetShadowDeviceCapsOverride(nullptr);
        ShadowFixture::TearDown();
        // Cleared before the fixture's destructor frees the device, so no global pointer to it is
        // left.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGfxCaps() = savedCaps;
    }

    TestRenderer& AddCaster(const Vector3f& center, Material* material, float extent = 1.0f)
    {
        renderers.push_back(std::make_unique<TestRenderer>());
        TestRenderer& r = *renderers.back();
        r.SetWorldBounds(AABB(center, Vector3f(extent, extent, extent)));
        // Null gives a renderer without materials, enough for tests that look only at sizes and
        // splits.
        if (material)
            r.materials.push_back(PPtr<Material>(material));
        SceneNode node;
        node.renderer = &r;
        nodes.push_back(node);
        bounds.push_back(AABB(center, Vector3f(extent, extent, extent)));
        // Grows the joint bounds that Prepare passes on. A caster at (0, 0, 5) with extent 1 adds
        // the range (-1, -1, 4) to (1, 1, 6).
        casterBounds.Encapsulate(bounds.back().GetMin());
        casterBounds.Encapsulate(bounds.back().GetMax());
        return r;
    }
    // Every caster survives; the record is what culling would have made.
    void FillRecord()
    {
        record.inputs = CullingInputs();
        record.inputs.rendererLists.lists[kCullDynamicScene] = {nodes.data(), bounds.data(), int32_t(nodes.size())};
        // Sized before its address is taken below, as a resize may move the storage.
        record.storage[kCullDynamicScene].resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            record.storage[kCullDynamicScene][i] = int32_t(i);
        record.visible[kCullDynamicScene] = {record.storage[kCullDynamicScene].data(), int32_t(nodes.size()),
                                            int32_t(nodes.size())};
    }
    ShadowMapJobHeader* Prepare(Light& light, Camera* camera = nullptr)
    {
        FillRecord();
        // Without a camera the values a test wrote into cameraData by hand are used as they are.
        if (camera)
            SetupCameraShadowData(*camera, camera->GetPosition(), nullptr, -1, &record.inputs, cameraData);
        // The request holds addresses, so the light entry is a fixture member and not a local.
        // There is one such member, and each call overwrites it.
        active = shadows_test::MakeActive(light, 1.0f);
        active.screenRect = Rectf(0.25f, 0.25f, 0.5f, 0.25f);
        ShadowMapRequest request;
        request.cameraData = &cameraData;
        request.light = &active;
        request.casters = &record;
        request.casterBounds = &casterBounds;
        ShadowMapJobHeader* h = PrepareShadowMap(request);
        // Null means the light gets no shadow map. Only real headers are kept, because TearDown
        // releases each entry.
        if (h)
            headers.push_back(h);
        return h;
    }
    Light& Directional(int shadowResolution = -1)
    {
        // Makes a new light on each call, so settings from an earlier call don't carry over.
        Light& sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(60, 20, 0));
        ShadowSettings s;
        s.m_Type = kShadowsHard;
        s.m_Resolution = shadowResolution;
        sun.SetShadowSettings(s);
        ListenToEvents(sun);
        return sun;
    }
    // The light gets a command buffer for each event, so its events run.
    static void ListenToEvents(Light& light)
    {
        // An empty buffer: the recorded event hook never runs it; the lights
        // keep it alive.
        RenderingCommandBuffer* buffer = new RenderingCommandBuffer("events");
        for (int e = 0; e < kLightEventCount; ++e)
            light.AddCommandBuffer(e, buffer);
        // Gives up the reference held since construction. It has to follow the loop, so that the
        // lights hold theirs before this one goes.
        RenderingCommandBuffer::Release(buffer);
    }
    // Returns the arguments in call order, empty if the call was never made; check for that before
    // using back().
    std::vector<std::string> Calls(const char* name) const
    {
        std::vector<std::string> out;
        for (const velto::test::GfxCall& c : device->calls)
            if (c.name == name)
                out.push_back(c.args);
        return out;
    }

    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    GfxCaps savedCaps;
    ShadowDeviceCaps caps;
    const LightEffectsHooks* savedHooks = nullptr;
    LightEffectsHooks hooks; // the engine's, recording the light events
    Material* casterMaterial = nullptr;
    Material* plainMaterial = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    // Starts out empty, a state that PrepareShadowMap answers with null.
    MinMaxAABB casterBounds;
    ShadowCullingInputs record;
    CameraShadowData cameraData;
    ActiveLight active;
    std::vector<ShadowMapJobHeader*> headers;
};
} // namespace

TEST_F(ShadowMapTest, SizesFollowTheViewportTheResolutionAndTheMemory)
{
    AddCaster(Vector3f(0, 0, 5), nullptr);
    cameraData.viewportWidth = 1136.0f;
    cameraData.viewportHeight = 640.0f;
    cameraData.shadowDistance = 50.0f;
    cameraData.nearPlane = 0.3f;
    cameraData.farPlane = 100.0f;
    SetQuality(1, 1);
    // Half the video memory halves the map from 4096 to 2048, and light resolution 0 gives a
    // quarter of what 3 gives. A resolution of -1 ends at 4096 with this quality level.
    const struct
    {
        float videoMemory;
        int lightResolution;
        int size;
    } cases[] = {{512, 3, 4096}, {256, 3, 2048}, {512, 0, 1024}, {512, -1, 4096}};
    for (const auto& c : cases)
    {
        caps.videoMemoryMB = c.videoMemory;
        ShadowMapJobHeader* h = Prepare(Directional(c.lightResolution));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->width, c.size) << c.videoMemory << " MB, resolution " << c.lightResolution;
        EXPECT_EQ(h->height, c.size);
        EXPECT_EQ(h->format, 3);
    }
    // Format 3 above needs native shadow maps; without them the choice falls to format 1.
    caps.nativeShadowMaps = false;
    SetQuality(1, 2);
    ShadowMapJobHeader* two = Prepare(Directional(3));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->width, 2 * two->height) << "two cascades side by side";
    EXPECT_EQ(two->format, 1) << "depth without native comparison";

    // The budget is 30% of 4 MB, about 1229 KB, at 6 bytes a texel. With two cascades side by
    // side, 512 x 256 takes 768 KB and fits, while 1024 x 512 would take 3072 KB.
    caps.videoMemoryMB = 4.0f;
    ShadowMapJobHeader* small = Prepare(Directional(3));
    ASSERT_NE(small, nullptr);
    EXPECT_LT(double(small->width) * small->height * 6.0 / 1024.0, 4.0 * 1024.0 * 0.3) << "within the budget";

    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 5));
    ShadowMapJobHeader* cube = Prepare(point);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->cube);
    EXPECT_EQ(cube->format, 14);
    // The same light just got its cube map, so the missing capability alone accounts for the null.
    caps.cubeRenderTextures = false;
    EXPECT_EQ(Prepare(point), nullptr) << "no cube render textures, no point shadows";

    // The culling record still lists a caster; the empty bounds are enough to refuse the map.
    casterBounds = MinMaxAABB();
    EXPECT_EQ(Prepare(Directional()), nullptr) << "empty caster bounds";
}

TEST_F(ShadowMapTest, CascadeSplitsFollowTheQualityLevel)
{
    AddCaster(Vector3f(0, 0, 5), nullptr);
    cameraData.viewportWidth = 512.0f;
    cameraData.viewportHeight = 512.0f;
    cameraData.nearPlane = 0.3f;
    cameraData.shadowDistance = 150.0f;
    SetQuality(1, 4);
    // Edits a copy of the current level and installs it as the only one, so the other settings
    // stay as SetQuality left them.
    QualitySetting level = quality->GetCurrent();
    level.shadowCascade4Split = Vector3f(0.067f, 0.2f, 0.467f);
    quality->SetLevels({level}, 0);
    ShadowMapJobHeader* h = Prepare(Directional());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->cascadeCount, 4);
    // Fractions apply to the span from the near plane to the shadow distance, 150 - 0.3 = 149.7,
    // and are then shifted by the near plane. The borders come to about 0.3, 10.33, 30.24, 70.21
    // and 150.
    const float expected[5] = {0.3f, 0.3f + 149.7f * 0.067f, 0.3f + 149.7f * 0.2f, 0.3f + 149.7f * 0.467f, 150.0f};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(h->splitDistances[k], expected[k], 1e-3f) << k;

    SetQuality(1, 2);
    h = Prepare(Directional());
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->splitFractions[1], 1.0f / 3.0f, 1e-6f);
    // Entry 2 ends the second and last cascade. The entries after it keep rising, so the list
    // stays strictly ascending: an end at 150 is followed by 151.5.
    EXPECT_NEAR(h->splitDistances[3], h->splitDistances[2] * 1.01f, 1e-3f) << "unused entries climb by 1%";
}

TEST_F(ShadowMapTest, CascadesSnapToTexelsAndTileTheAtlas)
{
    // An uneven position, so that the cascades don't land on whole texels by chance.
    Camera& camera = MakeCamera(Vector3f(3.3f, 1.7f, -2.1f));
    for (int i = 0; i < 8; ++i)
        AddCaster(Vector3f(3.3f + float(i % 3) - 1.0f, 1.7f, float(i) * 5.5f + 1.0f), casterMaterial);
    AddCaster(Vector3f(300.0f, 0.0f, 20.0f), casterMaterial); // far from every cascade
    SetQuality(1, 4);
    ShadowMapJobHeader* h = Prepare(Directional(), &camera);
    ASSERT_NE(h, nullptr);
    // The projection job writes the draw items, cascades and matrices, so nothing of them may be
    // read before this.
    WaitForJobSyncPoint(h->fence);
    // The distant caster counts too: it keeps its draw item and is left out through its cascade
    // mask.
    ASSERT_EQ(h->drawItems.size(), 9u);
    EXPECT_EQ(h->gridColumns, 2);
    EXPECT_EQ(h->gridRows, 2);
    // Snapping happens along the light's own sideways and upward axes, not along the world's, so
    // positions are projected onto these.
    const Vector3f right = RotateVectorByQuat(h->lightRotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(h->lightRotation, Vector3f(0, 1, 0));
    for (int k = 0; k < 4; ++k)
    {
        const CascadeRecord& c = h->cascades[k];
        ASSERT_TRUE(c.enabled) << k;
        const Vector3f p = c.lightToWorld.GetPosition();
        // A position on the grid can leave a remainder just above zero or just below a full texel.
        // Taking the smaller of the two gaps accepts both: a remainder of 0.999 texels counts as
        // 0.001.
        const double fx = std::fmod(double(Dot(p, right)), double(c.texelSizeX));
        const double fy = std::fmod(double(Dot(p, up)), double(c.texelSizeY));
        EXPECT_LT(std::min(std::fabs(fx), std::fabs(double(c.texelSizeX)) - std::fabs(fx)), c.texelSizeX * 1e-2) << k;
        EXPECT_LT(std::min(std::fabs(fy), std::fabs(double(c.texelSizeY)) - std::fabs(fy)), c.texelSizeY * 1e-2) << k;
        // Ten texels of border around the fitted sphere.
        EXPECT_NEAR(c.texelSizeX * float(h->cellWidth), 2.0f * c.sphereRadius * (1.0f + 10.0f / float(h->cellWidth)),
                    1e-2f);
        // The cascade's centre lands in its own tile of the atlas.
        const Vector4f t = h->worldToShadow[k].MultiplyVector4(Vector4f(c.sphereCenter, 1.0f));
        // Cascades fill the atlas row by row: cascade 1 is centred at (0.75, 0.25), cascade 2 at
        // (0.25, 0.75). The tolerance leaves room for the shift that snapping causes.
        const int column = k % 2, row = k / 2;
        EXPECT_NEAR(t.x, (float(column) + 0.5f) / 2.0f, 0.05f) << k;
        EXPECT_NEAR(t.y, (float(row) + 0.5f) / 2.0f, 0.05f) << k;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(h->drawItems[size_t(i)].cascadeMask, 0u) << "a caster in view lands in some cascade";
    // A mask of 0 means that no cascade draws the caster.
    EXPECT_EQ(h->drawItems[8].cascadeMask, 0u);

    SetQuality(1, 1);
    ShadowMapJobHeader* single = Prepare(Directional(), &camera);
    ASSERT_NE(single, nullptr);
    WaitForJobSyncPoint(single->fence);
    const CascadeRecord& c = single->cascades[0];
    // The cell spans exactly the sphere's diameter, without the ten extra texels used above.
    EXPECT_NEAR(c.texelSizeX * float(single->cellWidth), 2.0f * c.sphereRadius, 1e-2f) << "no border with one cascade";
}

TEST_F(ShadowMapTest, CastersWithoutACasterPassAndLocalLightMatrices)
{
    AddCaster(Vector3f(0, 0, 5), plainMaterial);
    cameraData.viewportWidth = cameraData.viewportHeight = 512.0f;
    cameraData.shadowDistance = 50.0f;
    ShadowMapJobHeader* h = Prepare(Directional());
    ASSERT_NE(h, nullptr);
    WaitForJobSyncPoint(h->fence);
    // The caster survived culling, but its material has no caster pass and so it yields no draw
    // item.
    EXPECT_TRUE(h->drawItems.empty());
    EXPECT_FALSE(h->cascades[0].enabled) << "no draw item, no matrices";

    // Swaps the material on the same renderer; the nodes still point to it, so the next Prepare
    // picks up the change.
    renderers[0]->materials[0] = PPtr<Material>(casterMaterial);
    Light& point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    point.SetRange(5.0f);
    h = Prepare(point);
    ASSERT_NE(h, nullptr);
    WaitForJobSyncPoint(h->fence);
    EXPECT_EQ(h->faceDirections[4], Vector3f(0, 0, 1));
    EXPECT_EQ(h->faceDirections[0], Vector3f(1, 0, 0));
    // The point is 4 units in front of the light at z = 3. View space looks down -z, so the
    // expected depth is -4.
    const Vector3f ahead = h->faceViews[4].MultiplyPoint3(Vector3f(1, 2, 7));
    EXPECT_NEAR(ahead.z, -4.0f, 1e-5f) << "face 4 looks along +z";

    Light& spot = MakeLight(kLightSpot, Vector3f(0, 0, 0));
    spot.SetRange(10.0f);
    h = Prepare(spot);
    ASSERT_NE(h, nullptr);
    WaitForJobSyncPoint(h->fence);
    // Any point on the axis would do. The matrix is a perspective one, so x and y must be divided
    // by w before they read as map coordinates from 0 to 1.
    const Vector4f centre = h->worldToShadow[0].MultiplyVector4(Vector4f(0, 0, 5, 1));
    EXPECT_NEAR(centre.x / centre.w, 0.5f, 1e-5f) << "the cone's axis maps to the map's centre";
    EXPECT_NEAR(centre.y / centre.w, 0.5f, 1e-5f);
}

TEST_F(ShadowMapTest, ProjectionJobsOnWorkersWhileTheMainThreadWaits)
{
    Camera& camera = MakeCamera();
    for (int i = 0; i < 40; ++i)
        AddCaster(Vector3f(float(i % 8) * 2.0f - 8.0f, 0.0f, float(i / 8) * 5.0f + 3.0f), casterMaterial);
    CreateWorkerJobQueue();
    std::vector<Light*> lights;
    std::vector<ShadowMapJobHeader*> jobs;
    // Sized once up front, because each request keeps the address of its entry and a growing
    // vector could move them.
    std::vector<ActiveLight> actives(6);
    SetupCameraShadowData(camera, camera.GetPosition(), nullptr, -1, &record.inputs, cameraData);
    // Filled once before the first job starts. All six requests share this record, which is why
    // the loop doesn't go through Prepare: that would refill the record while earlier jobs may be
    // reading it.
    FillRecord();
    for (int i = 0; i < 6; ++i)
    {
        // Odd entries are directional and even ones spots, so both kinds of projection run side by
        // side.
        Light& l = i % 2 ? static_cast<Light&>(Directional()) : MakeLight(kLightSpot, Vector3f(float(i), 5, 0));
        actives[size_t(i)] = shadows_test::MakeActive(l, 1.0f);
        actives[size_t(i)].screenRect = Rectf(0, 0, 0.5f, 0.5f);
        ShadowMapRequest request;
        request.cameraData = &cameraData;
        request.light = &actives[size_t(i)];
        request.casters = &record;
        request.casterBounds = &casterBounds;
        ShadowMapJobHeader* h = PrepareShadowMap(request);
        ASSERT_NE(h, nullptr);
        jobs.push_back(h);
    }
    // All fences are waited for before the queue is destroyed, so no job is left without its
    // workers.
    for (ShadowMapJobHeader* h : jobs)
        WaitForJobSyncPoint(h->fence);
    DestroyWorkerJobQueue();
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        ShadowMapJobHeader& h = *jobs[i];
        EXPECT_EQ(h.drawItems.size(), 40u);
        // The same computation again on this thread gives the same answer.
        const Matrix4x4f first = h.worldToShadow[0];
        ComputeShadowMapProjection(h);
        EXPECT_TRUE(Matrix4x4f::CompareApproximately(first, h.worldToShadow[0])) << i;
        // These headers never entered the fixture's list, so they are released here and TearDown
        // won't release them again.
        ReleaseShadowMapHeader(&h);
    }
}

TEST_F(ShadowMapTest, KeywordsPerLightKind)
{
    ShaderKeywordSet k;
    SetQuality(1, 4);
    SetShadowKeywords(k, kLightDirectional, kShadowsSoft, false, true);
    EXPECT_TRUE(k.IsEnabled(kShadowsSoftKeyword));
    EXPECT_TRUE(k.IsEnabled(kShadowsSplitSpheresKeyword));
    EXPECT_TRUE(k.IsEnabled(kShadowsDepthKeyword));
    EXPECT_TRUE(k.IsEnabled(kShadowsNativeKeyword));
    // Uses the same set again on purpose: each call must switch off what the previous one left on,
    // here soft, depth and native.
    SetShadowKeywords(k, kLightDirectional, kShadowsSoft, true, false);
    EXPECT_FALSE(k.IsEnabled(kShadowsSoftKeyword)) << "soft not allowed";
    EXPECT_TRUE(k.IsEnabled(kShadowsScreenKeyword));
    EXPECT_FALSE(k.IsEnabled(kShadowsDepthKeyword));
    EXPECT_FALSE(k.IsEnabled(kShadowsNativeKeyword)) << "the device reports cascades";
    // Four cascades are still set in the quality level, but a point light takes neither the split
    // spheres nor the screen keyword.
    SetShadowKeywords(k, kLightPoint, kShadowsHard, false, true);
    EXPECT_TRUE(k.IsEnabled(kShadowsCubeKeyword));
    EXPECT_FALSE(k.IsEnabled(kShadowsScreenKeyword));
    EXPECT_FALSE(k.IsEnabled(kShadowsSplitSpheresKeyword));
    ClearShadowKeywords(k);
    // Relies on the keyword ids being consecutive. The off keyword isn't in this span; clearing
    // switches it on.
    for (int i = kShadowsDepthKeyword; i <= kShadowsSingleCascadeKeyword; ++i)
        EXPECT_FALSE(k.IsEnabled(i)) << i;
    EXPECT_TRUE(k.IsEnabled(kShadowsOffKeyword));
    EXPECT_TRUE(AreShadowsEnabled(true));
    // With the third quality value at 0, shadows count as off when asked with true but still on
    // with false, so the argument decides whether that value matters.
    SetQuality(1, 4, 0.0f);
    EXPECT_FALSE(AreShadowsEnabled(true));
    EXPECT_TRUE(AreShadowsEnabled(false));
    EXPECT_FALSE(AreSoftShadowsEnabled());
}

TEST_F(ShadowMapTest, DrawingTilesTheCascadesAndRunsTheLightEvents)
{
    Camera& camera = MakeCamera();
    TestRenderer& twoSided = AddCaster(Vector3f(0, 0, 8), casterMaterial);
    twoSided.SetCastShadows(2);
    AddCaster(Vector3f(2, 0, 12), casterMaterial);
    SetQuality(1, 4);
    ShadowMapJobHeader* h = Prepare(Directional(), &camera);
    ASSERT_NE(h, nullptr);
    ShaderPassContext context;
    // Drops the calls made during setup, so the lists below hold only what drawing this map
    // produced.
    device->ClearCalls();
    RenderTexture* map = RenderShadowMap(*h, context);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetName(), "Shadowmap");
    // One pair of events for the whole map, not one for each of the four cascades.
    EXPECT_EQ(gEvents, (std::vector<int>{kLightEventBeforeShadowMap, kLightEventAfterShadowMap}));
    const int w = h->cellWidth, hh = h->cellHeight;
    const std::vector<std::string> viewports = Calls("SetViewport");
    // Ends the test early when calls are missing. The two tiles searched for are the first, at the
    // origin, and the last, one cell right and one cell up.
    ASSERT_GE(viewports.size(), 4u);
    EXPECT_NE(std::find(viewports.begin(), viewports.end(), "0 0 " + std::to_string(w) + " " + std::to_string(hh)),
              viewports.end());
    EXPECT_NE(std::find(viewports.begin(), viewports.end(),
                        std::to_string(w) + " " + std::to_string(hh) + " " + std::to_string(w) + " " +
                            std::to_string(hh)),
              viewports.end())
        << "four cascades fill their tiles edge to edge";
    const std::vector<std::string> culls = Calls("SetForceCullMode");
    EXPECT_NE(std::find(culls.begin(), culls.end(), "0"), culls.end()) << "two-sided casters switch culling off";
    // The forced mode is device state, so it must be handed back as -1 or later draws would
    // inherit it.
    EXPECT_EQ(culls.back(), "-1");
    EXPECT_GT(twoSided.renders, 0);
    // The caller owns the map that RenderShadowMap returns and has to give it back to the pool.
    GetTemporaryRenderTexturePool()->ReleaseTemporary(map);

    SetQuality(1, 1);
    h = Prepare(Directional(), &camera);
    ASSERT_NE(h, nullptr);
    device->ClearCalls();
    map = RenderShadowMap(*h, context);
    ASSERT_NE(map, nullptr);
    // One pixel is kept free on each side, which takes 2 off the width and the height.
    const std::string border = "1 1 " + std::to_string(h->cellWidth - 2) + " " + std::to_string(h->cellHeight - 2);
    EXPECT_EQ(Calls("SetViewport").back(), border) << "one cascade keeps a one-pixel border";
    GetTemporaryRenderTexturePool()->ReleaseTemporary(map);

    // Forgets the events of the two directional maps, so the comparison below sees only the point
    // light's.
    gEvents.clear();
    Light& point = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    ShadowSettings s;
    s.m_Type = kShadowsHard;
    point.SetShadowSettings(s);
    ListenToEvents(point);
    h = Prepare(point, &camera);
    ASSERT_NE(h, nullptr);
    device->ClearCalls();
    map = RenderShadowMap(*h, context);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(gEvents, (std::vector<int>{kLightEventBeforeShadowMap, kLightEventAfterShadowMap}))
        << "event 0 once for the six faces";
    // One clear for each cube face, although the events fire once around all six.
    EXPECT_EQ(Calls("Clear").size(), 6u);
    GetTemporaryRenderTexturePool()->ReleaseTemporary(map);
}

TEST_F(ShadowMapTest, ScreenSpaceCollectionFollowsTheCameraAndSwitchesKeywords)
{
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    Shader* collector =
        shaders_test::MakeShader(databuild::FindBuiltinShaderSource("Internal-PrePassCollectShadows.shader"));
    ASSERT_TRUE(collector->IsSupported());
    // Registered under its hidden name before the collection runs, so that a lookup by name can
    // find it.
    mapper->AddShader(collector, "Hidden/Internal-PrePassCollectShadows");
    // Index 1 is the second subshader, the one tagged for the 5x5 filter.
    EXPECT_EQ(collector->FindSubShaderWithTag(Prismel::GetShaderTagID("ShadowmapFilter"),
                                              Prismel::GetShaderTagID("PCF_5x5")),
              1);

    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 0.5f));
    Light& sun = Directional();
    TempRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // Takes the place of a drawn shadow map; the test checks its way through the pool, not its
    // contents.
    RenderTexture* map = pool.GetTemporary(256, 256, 1, 3, 0u, 1, 1);
    ASSERT_NE(map, nullptr);
    ShaderPassContext context;
    gEvents.clear();
    RenderTexture* screen = CollectScreenSpaceShadows(camera, sun, map, kShadowsHard, context);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->GetName(), "Screenspace ShadowMap");
    EXPECT_EQ(screen->GetWidth(), 512) << "half of the 1024 x 768 screen";
    EXPECT_EQ(screen->GetHeight(), 384);
    EXPECT_EQ(gEvents, (std::vector<int>{kLightEventBeforeScreenspaceMask, kLightEventAfterScreenspaceMask}));
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowsScreenKeyword));
    // The collection takes over the shadow map and returns it itself, so the test must not release
    // it. The screen texture it answers belongs to the caller.
    EXPECT_EQ(pool.handedOut.count(map->GetInstanceID()), 0u) << "the shadow map went back to the pool";
    EXPECT_EQ(Calls("Clear").back(), "1, 1 0 1 0, 1, 0");
    pool.ReleaseTemporary(screen);
}

// A camera keeps the first shadows drawn for a light this render: a second
// lookup gets the same map, a second map for the light goes back at once,
// and clearing (or destroying) the cache hands every kept map back.
TEST_F(ShadowMapTest, TheCameraCacheKeepsALightsFirstShadowsUntilItIsCleared)
{
    TempRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // The pool is shared, so all counts below are relative to what was already out at this point.
    const size_t outBefore = pool.handedOut.size();
    Light& spot = MakeLight(kLightSpot, Vector3f(0, 4, 0), Vector3f(90, 0, 0));
    Light& point = MakeLight(kLightPoint, Vector3f(2, 4, 0));
    CameraShadowMapCache* cache = CameraShadowMapCache::Create();

    LightShadows first;
    first.shadowMap = pool.GetTemporary(64, 64, 1, 3, 0u, 1, 1);
    first.lightType = kLightSpot;
    // Serves as a marker: 7 belongs to the first record and 9 to the second, which shows later
    // whose data the cache kept.
    first.lightRange = 7.0f;
    ASSERT_NE(first.shadowMap, nullptr);
    const LightShadows& kept = StoreCachedShadows(*cache, spot, first);
    EXPECT_EQ(kept.shadowMap, first.shadowMap);
    EXPECT_EQ(kept.lightRange, 7.0f);
    // Compares addresses: the lookup returns the stored entry itself, not a copy.
    EXPECT_EQ(FindCachedShadows(cache, spot), &kept) << "the second lookup reuses the map";
    EXPECT_EQ(FindCachedShadows(cache, point), nullptr);
    // A null cache is a valid argument and simply finds nothing.
    EXPECT_EQ(FindCachedShadows(nullptr, spot), nullptr);

    LightShadows second = first;
    second.shadowMap = pool.GetTemporary(32, 32, 1, 3, 0u, 1, 1);
    second.lightRange = 9.0f;
    RenderTexture* secondMap = second.shadowMap;
    const LightShadows& again = StoreCachedShadows(*cache, spot, second);
    EXPECT_EQ(&again, &kept) << "the light's first shadows stay";
    EXPECT_EQ(again.lightRange, 7.0f);
    EXPECT_EQ(pool.handedOut.count(secondMap->GetInstanceID()), 0u) << "the dropped map went back to the pool";
    // Two maps were taken from the pool, and only the first is still out.
    EXPECT_EQ(pool.handedOut.size(), outBefore + 1);

    // The references kept and again point into the cache and aren't used past this line.
    cache->Clear();
    EXPECT_EQ(cache->GetCount(), 0u);
    EXPECT_EQ(FindCachedShadows(cache, spot), nullptr);
    EXPECT_EQ(pool.handedOut.size(), outBefore) << "clearing hands the kept map back";

    LightShadows pointShadows;
    pointShadows.shadowMap = pool.GetTemporary(64, 64, 1, 3, 0u, 1, 1);
    // A cleared cache can be filled again. This entry is left in place so that destroying the
    // cache has a map to hand back.
    StoreCachedShadows(*cache, point, pointShadows);
    EXPECT_EQ(pool.handedOut.size(), outBefore + 1);
    CameraShadowMapCache::Destroy(cache);
    EXPECT_EQ(pool.handedOut.size(), outBefore) << "destroying the cache clears it first";
}
