// The forward loop's per-object light blocks as the camera lighting fills
// them: an object without lights of its own gets what the block builder
// makes of an empty list (ambient, main light through its mask and cookie),
// and the blends of the builder reach the passes.
#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/camera/shadows/PerObjectLights.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/PropertySheet.h"
#include "tests/camera/shadows/ShadowTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using shadows_test::MakeActive;
using shadows_test::TestRenderer;

// Gives the tests a lighting source and a RenderSettings with a known ambient probe, both reached
// through global slots, and restores or clears those slots afterwards.
class ForwardLightBlockTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        // The old source is read before the install replaces it; in the other order TearDown would
        // put back the wrong one.
        saved = Service<const ForwardLightingSource>::Get();
        InstallForwardLightingSource();
        settings = NewObject<RenderSettings>();
        settings->Reset();
        SphericalHarmonicsL2 probe;
        // The 27 coefficients run from 0.25 to 26.25, all different and none zero, so a missing or
        // shifted coefficient shows in a comparison.
        for (int i = 0; i < 27; ++i)
            probe.sh[i] = 0.25f + float(i);
        settings->SetStoredAmbientProbe(probe, probe);
        settings->SetSkyboxMaterial(12345);
        settings->SetAmbientMode(kAmbientSkybox);
        // computeBlock takes no settings argument, so the probe it uses has to come through this
        // manager slot.
        SetManagerSlot(kRenderSettingsSlot, settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so it never points at a dead
        // manager.
        SetManagerSlot(kRenderSettingsSlot, nullptr);
        DestroySingleObject(settings);
        Service<const ForwardLightingSource>::Set(saved);
        LightFixture::TearDown();
    }

    const ForwardLightingSource* saved = nullptr;
    RenderSettings* settings = nullptr;
};
} // namespace

TEST_F(ForwardLightBlockTest, ObjectsWithoutLightsGetWhatTheBuilderMakesOfAnEmptyList)
{
    Light& sun = MakeLight(kLightDirectional);
    ShadowSettings hard;
    hard.m_Type = kShadowsHard;
    sun.SetShadowSettings(hard);
    // expectMain is true when there is a main light, its mask includes bit 5, it has no cookie and
    // the object is not vertex-lit. The mask 1u << 5 passes on the renderer's layer 5, while ~(1u
    // << 5) lets through the other layers and fails.
    struct Case
    {
        const char* name;
        bool mainLight;
        uint32_t mask;
        bool cookie;
        bool shadows;
        bool vertexLit;
        bool expectMain;
    };
    const Case cases[] = {
        {"no main light", false, ~0u, false, false, false, false},
        {"main light on the layer", true, 1u << 5, false, false, false, true},
        {"main light casting shadows", true, ~0u, false, true, false, true},
        {"main light masked off the layer", true, ~(1u << 5), false, false, false, false},
        {"main light with a cookie", true, ~0u, true, false, false, false},
        {"vertex-lit", true, ~0u, false, true, true, false},
    };
    // With a zero here, the later check on sh[3] could not tell a forward block from a vertex-lit
    // one, which expects 0.
    ASSERT_NE(settings->GetAmbientProbe().sh[3], 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestRenderer renderer;
        renderer.layer = 5;
        CullResults results;
        VisibleNode& node = results.visibleNodes.push_back();
        node.renderer = &renderer;
        node.worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        results.lighting = new CullResultsLighting();
        ActiveLights& lights = results.lighting->lights;
        if (c.mainLight)
        {
            ActiveLight a = MakeActive(sun, 1.0f);
            a.cullingMask = c.mask;
            a.hasCookie = c.cookie;
            a.hasShadows = c.shadows;
            // The light list, the count for its group and the main light flag describe the same
            // thing and have to be set together. The directional light sits at index 0.
            lights.lights.push_back(a);
            lights.counts[kActiveDirectional] = 1;
            lights.hasMainLight = true;
        }
        // Offsets hold one entry more than there are nodes, and a node's lights lie between its
        // own entry and the next. Two zeros give the single node an empty list.
        results.lighting->perObject.offsets = {0, 0};

        ForwardLightBlock block;
        // Filled with a nonzero pattern so that a field computeBlock forgets to write does not
        // pass for a zero. The counts, the shadow flag and sourceOffset checked below rely on
        // this.
        std::memset(&block, 0xCD, sizeof(block));
        ForwardLights().computeBlock(results, results.visibleNodes[0], false, c.vertexLit, 4, block);

        // The expected result comes from calling the builder directly with the same layer, bounds,
        // lights and probe, plus a null list of length 0. Comparing the two shows that the loop's
        // block carries the builder's result over unchanged.
        ForwardLightingObject object;
        object.layer = 5;
        object.worldBounds = node.worldAABB;
        std::vector<uint8_t> buffer;
        BuildForwardLightsBlock(buffer, nullptr, 0, lights, object, c.vertexLit ? kForwardVertexLitOnly : 0u, 4,
                                settings->GetAmbientProbe());
        const ForwardLightsBlock& built = GetForwardLightsBlock(buffer, 0);

        EXPECT_EQ(block.mainLight != nullptr, c.expectMain);
        // Both sides must point at the same element of the active light list, not at equal copies.
        // The block stores it as an untyped pointer, hence the cast.
        EXPECT_EQ(block.mainLight, static_cast<const void*>(built.mainLight));
        EXPECT_EQ(std::memcmp(block.sh, built.sh.sh, sizeof(block.sh)), 0);
        EXPECT_EQ(block.sh[3], c.vertexLit ? 0.0f : settings->GetAmbientProbe().sh[3])
            << "the ambient probe, forward blocks only";
        EXPECT_EQ(block.additiveCount, 0);
        EXPECT_EQ(block.vertexCount, 0);
        EXPECT_EQ(block.lastAdditiveFade, built.lastAddLightBlend);
        // The vertex-lit case has a shadowed light but no main light, so the flag must be false
        // there; the light's own shadow flag is not enough.
        EXPECT_EQ(block.mainLightCastsShadows, c.expectMain && c.shadows);
        EXPECT_EQ(block.sourceOffset, 0u);
    }
}

// Six auto point lights and no pixel slot: four vertex lights, and the last
// of them shares its light with the SH at blend (7 - 6) / (8 - 6 + 0.001).
// The loop's block keeps that blend, and the base pass dims the last vertex
// light by it.
TEST_F(ForwardLightBlockTest, TheLastVertexLightKeepsItsBlendIntoTheBasePass)
{
    velto::test::RecordingGfxDevice device;
    // The device is a local object registered globally, so it is unregistered before the test
    // returns.
    SetGfxDevice(&device);
    TestRenderer renderer;
    CullResults results;
    VisibleNode& node = results.visibleNodes.push_back();
    node.renderer = &renderer;
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    results.lighting = new CullResultsLighting();
    ActiveLights& lights = results.lighting->lights;
    PerObjectLightOutput& lists = results.lighting->perObject;
    for (int i = 0; i < 6; ++i)
    {
        Light& point = MakeLight(kLightPoint, Vector3f(float(i), 3, 0));
        point.SetRange(5.0f);
        // Importances fall from 10 to 5 as the index rises. The references below repeat the same
        // numbers, so the list is already in descending order and vertex[3] is light 3.
        lights.lights.push_back(MakeActive(point, 10.0f - float(i)));
        lists.lights.push_back(LightReference{int32_t(i), 10.0f - float(i)});
    }
    lights.counts[kActiveOnscreenPoint] = 6;
    lists.offsets = {0, 6};

    ForwardLightBlock block;
    std::memset(&block, 0xCD, sizeof(block));
    // With 0 pixel lights allowed, no light becomes additive. Lights 0 to 3 fill the four vertex
    // slots, and lights 4 and 5 are left for the SH.
    ForwardLights().computeBlock(results, results.visibleNodes[0], false, false, 0, block);
    ASSERT_EQ(block.vertexCount, 4);
    EXPECT_EQ(block.additiveCount, 0);
    // Light 3 has importance 7, light 4, the first one left out, has 6, and light 2 has 8. That
    // gives 1 / 2.001, or about 0.49975.
    const float blend = 1.0f / 2.001f;
    EXPECT_NEAR(block.lastVertexFade, blend, 1e-6f);

    ShaderPassContext context;
    ForwardLights().setupBaseLights(device, &block, context);
    int first = -1;
    // The lookup gives the index of the first light colour; the vertex lights follow it in
    // consecutive vectors, so the fourth is at first + 3.
    ASSERT_TRUE(FindBuiltinVector("velto_LightColor0", &first));
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The vertex entries are untyped pointers to ActiveLight and are cast back here. Light 3's
    // colour also serves as the reference for vector first + 2, which works because the lights are
    // made alike.
    const ColorRGBA full = static_cast<const ActiveLight*>(block.vertex[3])->light->GetFinalColor();
    EXPECT_NEAR(values.vectors[first + 2].x, full.r, 1e-6f) << "the other vertex lights are whole";
    EXPECT_NEAR(values.vectors[first + 3].x, full.r * blend, 1e-5f) << "the last one is dimmed by its blend";
    // The forward light state is cleared while the device is still registered, and only then is
    // the device taken away.
    ClearForwardLights();
    SetGfxDevice(nullptr);
}
