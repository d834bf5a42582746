// The forward loop's per-object light blocks as the camera lighting fills
// them: an object without lights of its own gets what the block builder
// makes of an empty list (ambient, main light through its mask and cookie).
#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/shadows/CameraLighting.h"
#include "Runtime/core/base/Service.h"
#include "Runtime/objects/GameManager.h"
#include "tests/camera/shadows/ShadowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using shadows_test::MakeActive;
using shadows_test::TestRenderer;

class ForwardLightBlockTest : public gi_test::LightFixture
{
protected:
    void SetUp() override
    {
        saved = Service<const ForwardLightingSource>::Get();
        InstallForwardLightingSource();
        settings = NewObject<RenderSettings>();
        settings->Reset();
        SphericalHarmonicsL2 probe;
        for (int i = 0; i < 27; ++i)
            probe.sh[i] = 0.25f + float(i);
        settings->SetStoredAmbientProbe(probe, probe);
        settings->SetSkyboxMaterial(12345);
        settings->SetAmbientMode(kAmbientSkybox);
        SetManagerSlot(kRenderSettingsSlot, settings);
    }
    void TearDown() override
    {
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
            lights.lights.push_back(a);
            lights.counts[kActiveDirectional] = 1;
            lights.hasMainLight = true;
        }
        results.lighting->perObject.offsets = {0, 0};

        ForwardLightBlock block;
        std::memset(&block, 0xCD, sizeof(block));
        ForwardLights().computeBlock(results, results.visibleNodes[0], false, c.vertexLit, 4, block);

        ForwardLightingObject object;
        object.layer = 5;
        object.worldBounds = node.worldAABB;
        std::vector<uint8_t> buffer;
        BuildForwardLightsBlock(buffer, nullptr, 0, lights, object, c.vertexLit ? kForwardVertexLitOnly : 0u, 4,
                                settings->GetAmbientProbe());
        const ForwardLightsBlock& built = GetForwardLightsBlock(buffer, 0);

        EXPECT_EQ(block.mainLight != nullptr, c.expectMain);
        EXPECT_EQ(block.mainLight, static_cast<const void*>(built.mainLight));
        EXPECT_EQ(std::memcmp(block.sh, built.sh.sh, sizeof(block.sh)), 0);
        EXPECT_EQ(block.sh[3], c.vertexLit ? 0.0f : settings->GetAmbientProbe().sh[3])
            << "the ambient probe, forward blocks only";
        EXPECT_EQ(block.additiveCount, 0);
        EXPECT_EQ(block.vertexCount, 0);
        EXPECT_EQ(block.lastAdditiveFade, built.lastAddLightBlend);
        EXPECT_EQ(block.mainLightCastsShadows, c.expectMain && c.shadows);
        EXPECT_EQ(block.sourceOffset, 0u);
    }
}
