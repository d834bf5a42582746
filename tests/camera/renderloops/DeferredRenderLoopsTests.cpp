// The deferred paths: the culled-layer stencil table, the fall back to the
// forward loop without a lighting material, and which objects each path
// draws itself and which it hands back.
#include "Runtime/camera/Camera.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/camera/renderloops/DeferredRenderLoops.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

using namespace effects_test;
using velto::test::ScopedLogCapture;

namespace
{
// A renderer that counts its draws.
class CountingRenderer : public BaseRenderer
{
public:
    CountingRenderer() : BaseRenderer(1) {}
    void Render(int, const VertexChannelBindings&) override { ++draws; }
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 1; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
    int draws = 0;
};

std::string LightModeShader(const std::string& name, const std::vector<std::string>& modes)
{
    std::string text = "Shader \"" + name + "\" {\nSubShader {\n";
    for (const std::string& mode : modes)
        text += "Pass {\nTags { \"LightMode\" = \"" + mode +
                "\" }\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    return text + "}\n}\n";
}

Material* gLighting = nullptr;
Material* LightingMaterial(int)
{
    return gLighting;
}

class DeferredTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // Shaders keep their deferred passes only where the device can shade deferred.
        GetGfxCaps().hasDeferredShading = true;
        go = &objects_test::NewGameObject("Deferred Camera");
        camera = &objects_test::AddTestComponent<Camera>(*go);
        camera->Reset();
        gLighting = MakeMaterial(2);
        SetDeferredMaterialSource(&LightingMaterial);
    }
    void TearDown() override
    {
        SetDeferredMaterialSource(nullptr);
        gLighting = nullptr;
        camera->GetRenderLoop().ReleaseTemporaryTextures();
        objects_test::DestroyNow(go);
        EffectsTest::TearDown();
    }
    RenderObjectData Object(const std::vector<std::string>& modes, CountingRenderer& renderer, VisibleNode& node)
    {
        Shader* shader = shaders_test::MakeShader(LightModeShader("Test/Modes" + std::to_string(++counter), modes));
        Material* material = Material::CreateMaterial(shader, 0);
        node.renderer = &renderer;
        RenderObjectData d{};
        d.material = material;
        d.shader = shader;
        d.node = &node;
        d.subShaderIndex = kSubShaderUnchosen;
        d.lightmapIndices = 0xFFFFFFFFu;
        return d;
    }
    Velto::GameObject* go = nullptr;
    Camera* camera = nullptr;
    int counter = 0;
};
} // namespace

TEST(DeferredStencil, CulledLayersTakeTheFourStencilBitsInLayerOrder)
{
    uint8_t table[32];
    // One light leaves out 9 and 4, another 12.
    const uint32_t masks[] = {~((1u << 9) | (1u << 4)), ~(1u << 12)};
    BuildCulledLayerStencilTable(masks, 2, table);
    EXPECT_EQ(table[4], 8);
    EXPECT_EQ(table[9], 4);
    EXPECT_EQ(table[12], 2);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(LightCulledLayerStencilMask(masks[0], table), 8 | 4);
    EXPECT_EQ(LightCulledLayerStencilMask(~0u, table), 0) << "a light that sees every layer";

    const uint32_t five[] = {~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7))};
    BuildCulledLayerStencilTable(five, 1, table);
    EXPECT_EQ(table[5], 1);
    EXPECT_EQ(table[7], 0) << "a fifth excluded layer gets no bit";
    BuildCulledLayerStencilTable(nullptr, 0, table);
    EXPECT_EQ(table[0], 0) << "no lights, no culled layers";
}

TEST_F(DeferredTest, WithoutALightingMaterialTheCameraFallsBackToForwardAndWarnsOnce)
{
    SetDeferredMaterialSource([](int) -> Material* { return nullptr; });
    dynamic_array<RenderObjectData> opaque, leftovers;
    ScopedLogCapture log;
    for (int path : {kRenderPathDeferred, kRenderPathLegacyDeferred, kRenderPathDeferred})
    {
        DeferredPathOutput out;
        out.leftovers = &leftovers;
        EXPECT_FALSE(RenderDeferredPath(camera->GetRenderLoop(), path, opaque, out))
            << "false: the loop draws the whole list forward";
    }
    EXPECT_EQ(log.Count("the camera renders with the forward path"), 1u);
    EXPECT_EQ(HandedOutTemporaries(), 0u) << "nothing was prepared";
}

TEST_F(DeferredTest, DeferredShadingDrawsItsObjectsIntoTheGBufferAndHandsBackTheRest)
{
    CountingRenderer deferredRenderer, forwardRenderer;
    VisibleNode deferredNode, forwardNode;
    dynamic_array<RenderObjectData> opaque, leftovers;
    opaque.push_back(Object({"Deferred", "ShadowCaster"}, deferredRenderer, deferredNode));
    opaque.push_back(Object({"ForwardBase"}, forwardRenderer, forwardNode));
    DeferredPathOutput out;
    out.leftovers = &leftovers;
    device->ClearAll();
    ASSERT_TRUE(RenderDeferredPath(camera->GetRenderLoop(), kRenderPathDeferred, opaque, out));
    EXPECT_EQ(deferredRenderer.draws, 1) << "only its deferred pass";
    EXPECT_EQ(forwardRenderer.draws, 0);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].node, &forwardNode);
    EXPECT_EQ(HandedOutTemporaries(), 5u) << "four G-buffer targets in LDR and the reflections buffer";
    EXPECT_NE(camera->GetRenderLoop().GetTemporaryTexture(14), nullptr);
    EXPECT_EQ(device->LastArgs("SetRenderTargets").empty(), false);
    EXPECT_NE(out.depthTexture, nullptr);
    EXPECT_EQ(std::string(out.depthTexture->GetName()), "Deferred GBuffer");
}

TEST_F(DeferredTest, LegacyDeferredDrawsBaseAndFinalPassesAndMakesAFakeLightBufferWithoutLights)
{
    CountingRenderer legacyRenderer, forwardRenderer;
    VisibleNode legacyNode, forwardNode;
    dynamic_array<RenderObjectData> opaque, leftovers;
    opaque.push_back(Object({"PrePassBase", "PrePassFinal"}, legacyRenderer, legacyNode));
    opaque.push_back(Object({"ForwardBase"}, forwardRenderer, forwardNode));
    DeferredPathOutput out;
    out.leftovers = &leftovers;
    ASSERT_TRUE(RenderDeferredPath(camera->GetRenderLoop(), kRenderPathLegacyDeferred, opaque, out));
    EXPECT_EQ(legacyRenderer.draws, 2) << "normals pass, then the final pass";
    EXPECT_EQ(forwardRenderer.draws, 0);
    ASSERT_EQ(leftovers.size(), 1u);
    RenderTexture* lightBuffer = camera->GetRenderLoop().GetTemporaryTexture(8);
    ASSERT_NE(lightBuffer, nullptr);
    EXPECT_EQ(std::string(lightBuffer->GetName()), "Fake Light Buffer");
    EXPECT_EQ(lightBuffer->GetWidth(), 16);
    EXPECT_EQ(std::string(out.depthTexture->GetName()), "Deferred NormalsSpec");
}
