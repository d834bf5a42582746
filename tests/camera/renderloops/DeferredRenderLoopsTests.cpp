// The deferred paths: the culled-layer stencil table, the fall back to the
// forward loop without a lighting material, and which objects each path
// draws itself and which it hands back.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/renderloops/DeferredRenderLoops.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/effects/EffectsTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cmath>

using namespace effects_test;
using velto::test::ScopedLogCapture;

namespace
{
// A renderer that counts its draws.
class CountingRenderer : public BaseRenderer
{
public:
    CountingRenderer() : BaseRenderer(1) {}
    // Nothing is drawn; the count tells how many passes the loop ran for the object.
    void Render(int, const VertexChannelBindings&) override { ++draws; }
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 1; }
    // The material under test travels in RenderObjectData, so the renderer has none to give.
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
    int draws = 0;
};

// Builds the text of a shader with one subshader and one pass per listed mode, in list order. The
// programs are bare header strings, since these tests look at which passes are picked and not at
// what they draw.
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
// Ignores which material is asked for and returns the one the fixture made, or null once TearDown
// has cleared it.
Material* LightingMaterial(int)
{
    return gLighting;
}

// Gives the tests a camera whose render loop can be driven directly, and a lighting material
// without which RenderDeferredPath returns false. A test may put its own material source in the
// service, as TearDown clears the service anyway.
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
        // Static because the service is handed a pointer to it, which must stay valid after SetUp
        // returns.
        static const DeferredMaterialSource kLightingMaterial{&LightingMaterial};
        Service<const DeferredMaterialSource>::Set(&kLightingMaterial);
    }
    void TearDown() override
    {
        Service<const DeferredMaterialSource>::Set(nullptr);
        gLighting = nullptr;
        // The temporaries belong to the camera's render loop, so they are given back before the
        // camera's object is destroyed.
        camera->GetRenderLoop().ReleaseTemporaryTextures();
        objects_test::DestroyNow(go);
        EffectsTest::TearDown();
    }
    RenderObjectData Object(const std::vector<std::string>& modes, CountingRenderer& renderer, VisibleNode& node)
    {
        // The counter gives the shaders of one test different names, such as Test/Modes1 and
        // Test/Modes2.
        Shader* shader = shaders_test::MakeShader(LightModeShader("Test/Modes" + std::to_string(++counter), modes));
        Material* material = Material::CreateMaterial(shader, 0);
        // Renderer and node are borrowed from the test, which must keep both alive as long as the
        // object list is in use.
        node.renderer = &renderer;
        RenderObjectData d{};
        d.material = material;
        d.shader = shader;
        d.node = &node;
        d.subShaderIndex = kSubShaderUnchosen;
        // All bits set means no lightmap. The lower 16 bits hold the static lightmap's index, so
        // 0xFFFF0000 means static lightmap 0.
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
    // The bits go out from 8 downwards by rising layer number, whichever light names the layer: 4
    // gets 8, 9 gets 4 and 12 gets 2.
    EXPECT_EQ(table[4], 8);
    EXPECT_EQ(table[9], 4);
    EXPECT_EQ(table[12], 2);
    EXPECT_EQ(table[0], 0);
    // A light's mask joins the bits of the layers it leaves out: 8 for layer 4 and 4 for layer 9,
    // without the 2 that the other light's layer 12 took.
    EXPECT_EQ(LightCulledLayerStencilMask(masks[0], table), 8 | 4);
    EXPECT_EQ(LightCulledLayerStencilMask(~0u, table), 0) << "a light that sees every layer";

    const uint32_t five[] = {~((1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 7))};
    BuildCulledLayerStencilTable(five, 1, table);
    // Layers 1, 2, 3 and 5 use up 8, 4, 2 and 1, so nothing is left for layer 7.
    EXPECT_EQ(table[5], 1);
    EXPECT_EQ(table[7], 0) << "a fifth excluded layer gets no bit";
    BuildCulledLayerStencilTable(nullptr, 0, table);
    EXPECT_EQ(table[0], 0) << "no lights, no culled layers";
}

TEST_F(DeferredTest, WithoutALightingMaterialTheCameraFallsBackToForwardAndWarnsOnce)
{
    static const DeferredMaterialSource kNoMaterial{[](int) -> Material* { return nullptr; }};
    Service<const DeferredMaterialSource>::Set(&kNoMaterial);
    dynamic_array<RenderObjectData> opaque, leftovers;
    ScopedLogCapture log;
    // Deferred comes twice and legacy once between them, so the single warning counted below
    // covers repeated calls as well as a change of path.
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
    // Drops the calls recorded during setup, so the render target check below sees those of this
    // path alone.
    device->ClearAll();
    ASSERT_TRUE(RenderDeferredPath(camera->GetRenderLoop(), kRenderPathDeferred, opaque, out));
    // The shader has a ShadowCaster pass too; a count of 2 would mean that it was drawn into the
    // G-buffer as well.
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
    // The object is drawn twice because the lighting happens in between: the base pass feeds it
    // and the final pass uses its result.
    EXPECT_EQ(legacyRenderer.draws, 2) << "normals pass, then the final pass";
    EXPECT_EQ(forwardRenderer.draws, 0);
    ASSERT_EQ(leftovers.size(), 1u);
    RenderTexture* lightBuffer = camera->GetRenderLoop().GetTemporaryTexture(8);
    ASSERT_NE(lightBuffer, nullptr);
    EXPECT_EQ(std::string(lightBuffer->GetName()), "Fake Light Buffer");
    EXPECT_EQ(lightBuffer->GetWidth(), 16);
    EXPECT_EQ(std::string(out.depthTexture->GetName()), "Deferred NormalsSpec");
}

TEST(DeferredStencil, ObjectsMarkCoverageLightmappingShadowRangeAndTheirCulledLayer)
{
    struct Case
    {
        bool lightmapped, probeLit, beyond;
        uint8_t layerBit;
        int reference;
    };
    // The bits add up: 128 for a covered pixel, 64 when neither lightmapped nor probe lit, 32
    // beyond the shadow range, and the culled layer's bit below. A lightmapped object out of range
    // on the layer with bit 4 gives 128 + 32 + 4 = 164.
    const Case cases[] = {
        {false, false, false, 0, 128 | 64},   {true, false, false, 0, 128},
        {false, true, false, 0, 128},         {false, false, true, 0, 128 | 64 | 32},
        {true, false, true, 4, 128 | 32 | 4}, {false, false, false, 8, 128 | 64 | 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredObjectStencilReference(c.lightmapped, c.probeLit, c.beyond, c.layerBit), c.reference)
            << c.lightmapped << c.probeLit << c.beyond << int(c.layerBit);
}

TEST(DeferredStencil, LightPassesFollowTheLightmappingClassTheCulledLayersAndTheVolumeMark)
{
    // Two entries are the most these cases fill; the return value says how many of them count.
    DeferredLightStencilPass p[2];
    ASSERT_EQ(DeferredLightStencilPasses(0, 0, false, p), 1);
    EXPECT_EQ(p[0].reference, 128);
    EXPECT_EQ(p[0].readMask, 128);
    ASSERT_EQ(DeferredLightStencilPasses(1, 0, false, p), 1) << "mixed light: unlightmapped pixels only";
    // Bit 64 is in both reference and mask, so a lightmapped pixel, marked 128 without it, does
    // not match.
    EXPECT_EQ(p[0].reference, 192);
    EXPECT_EQ(p[0].readMask, 192);
    ASSERT_EQ(DeferredLightStencilPasses(2, 4, false, p), 2) << "baked or area light: two passes";
    EXPECT_EQ(p[0].reference, 192);
    EXPECT_EQ(p[1].reference, 128);
    // The layer's bit is in the mask but not in the reference. A pixel marked 128 | 4 reads as 132
    // and differs from 128, which keeps the light off that layer.
    EXPECT_EQ(p[0].readMask, 128 | 4) << "the culled layers are read, never matched";
    EXPECT_EQ(p[1].readMask, 128 | 4);
    ASSERT_EQ(DeferredLightStencilPasses(0, 8, true, p), 1);
    // Bit 16 marks the volume and is required here, while bit 8, a culled layer, is again found in
    // the mask alone.
    EXPECT_EQ(p[0].reference, 128 | 16) << "inside the marked volume";
    EXPECT_EQ(p[0].readMask, 128 | 16 | 8);
}

TEST(DeferredLights, QuadsVolumesAndTheirMeshes)
{
    struct Case
    {
        int type;
        bool asQuad;
        float height;
        DeferredLightGeometry geometry;
    };
    // Point lights at 0.25 and 0.3 sit on either side of the switch from the coarse to the finer
    // sphere. Directional and area lights get a quad, the area light even without asking for one.
    const Case cases[] = {
        {kLightDirectional, true, 1.0f, kLightGeometryQuad},    {kLightPoint, true, 0.1f, kLightGeometryQuad},
        {kLightPoint, false, 0.25f, kLightGeometryIcosahedron}, {kLightPoint, false, 0.3f, kLightGeometryIcosphere},
        {kLightSpot, false, 0.9f, kLightGeometryPyramid},       {kLightArea, false, 0.1f, kLightGeometryQuad},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDeferredLightGeometry(c.type, c.asQuad, c.height), c.geometry) << c.type << " " << c.height;
}

TEST(DeferredLights, AmbientIsConvertedToLinearPerChannelAndKeepsItsAlpha)
{
    const ColorRGBA gamma = DeferredAmbient(ColorRGBA(0.5f, 0.02f, 1.0f, 0.3f), 1.0f, false);
    EXPECT_FLOAT_EQ(gamma.r, 0.5f);
    // The intensity is multiplied in before the conversion: 0.5 * 2 = 1 stays 1, 0.02 * 2 = 0.04
    // takes the straight part of the curve, and 1 * 2 = 2 becomes about 4.59. Converting first
    // would leave blue at 2.
    const ColorRGBA linear = DeferredAmbient(ColorRGBA(0.5f, 0.02f, 1.0f, 0.3f), 2.0f, true);
    EXPECT_NEAR(linear.r, 1.0f, 1e-4f) << "1.0 and above: c^2.2";
    EXPECT_NEAR(linear.g, 0.04f / 12.92f, 1e-5f) << "at or below 0.04045: c / 12.92";
    EXPECT_NEAR(linear.b, std::pow(2.0f, 2.2f), 1e-3f);
    EXPECT_FLOAT_EQ(linear.a, 0.3f) << "alpha unchanged";
}

TEST_F(DeferredTest, LightVolumesHoldTheUnitSphereAndThePyramidTheCone)
{
    for (DeferredLightGeometry g : {kLightGeometryIcosahedron, kLightGeometryIcosphere})
    {
        Mesh* mesh = GetDeferredLightMesh(g);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh, GetDeferredLightMesh(g)) << "made once";
        // Every face lies at distance 1 or more from the centre.
        std::vector<Vector3f> v;
        mesh->GetVertices(v);
        std::vector<uint32_t> t;
        mesh->GetTriangles(t, 0);
        ASSERT_FALSE(t.empty());
        float inner = 1e9f;
        for (size_t i = 0; i + 2 < t.size(); i += 3)
        {
            // The dot product of the unit normal with a corner is the signed distance of the
            // face's plane from the centre. A face wound inwards gives a negative value, so the
            // minimum checks winding and size together.
            const Vector3f n = Normalize(Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]));
            inner = std::min(inner, Dot(n, v[t[i]]));
        }
        // The faces and not just the corners must stay outside the unit sphere, or the volume
        // would cut off part of the light's range. The margin of 0.001 is for rounding.
        EXPECT_GE(inner, 0.999f) << "faces wound outwards and outside the unit sphere";
    }
    EXPECT_GT(GetDeferredLightMesh(kLightGeometryIcosphere)->GetVertexCount(),
              GetDeferredLightMesh(kLightGeometryIcosahedron)->GetVertexCount());
    Mesh* pyramid = GetDeferredLightMesh(kLightGeometryPyramid);
    ASSERT_NE(pyramid, nullptr);
    // The tip and the four corners of the base.
    EXPECT_EQ(pyramid->GetVertexCount(), 5u);
    EXPECT_EQ(std::string(pyramid->GetName()), "pyramid.fbx");
    // A quad has no mesh here, so callers must expect null for it.
    EXPECT_EQ(GetDeferredLightMesh(kLightGeometryQuad), nullptr);
}

TEST(DeferredSort, NearerFirstWithinAMaterialAndLegacyBreaksTiesByTag)
{
    RenderObjectData near{}, far{};
    near.distance = -4.0f; // minus the squared distance
    far.distance = -9.0f;
    // Equal sorting keys leave the decision to the distance; -4 is greater than -9, and the
    // greater value goes first.
    near.sortingKey = far.sortingKey = 1;
    EXPECT_TRUE(DeferredOrder{true}(near, far));
    EXPECT_FALSE(DeferredOrder{true}(far, near));
    // Without the distance-sort flag distance still orders one material.
    EXPECT_TRUE(DeferredOrder{false}(near, far));
    // The farther object gets the lower queue, so it wins although distance alone would put it
    // second.
    far.queue = 1999;
    near.queue = 2000;
    EXPECT_TRUE(DeferredOrder{true}(far, near)) << "queue before distance";
    RenderObjectData a{}, b{};
    a.drawItemTag = 3;
    b.drawItemTag = 1;
    // False in both directions is how a strict ordering says that two items are equal, so the tag
    // has no say in the deferred order.
    EXPECT_FALSE(DeferredOrder{true}(a, b));
    EXPECT_FALSE(DeferredOrder{true}(b, a)) << "deferred: equal";
    EXPECT_TRUE(LegacyDeferredOrder{true}(a, b)) << "legacy: higher tag first";
    // The other object keeps batch ID 0, so the higher ID goes first.
    a.staticBatchID = 2;
    EXPECT_TRUE(DeferredOrder{true}(a, b)) << "static batch ID descending";
}

namespace
{
// Nine coefficients for each of three colour channels, filled by the test before it renders.
float gTestSH[27];
const float* TestAmbientSH()
{
    return gTestSH;
}
} // namespace

TEST_F(DeferredTest, TheGBufferMarksObjectsSetsTheirHarmonicsAndGLES3CopiesTheDepth)
{
    device->SetRenderer(11);
    GetGfxCaps().supportsRenderTextureFormat[1] = true;
    // The values run from 0.01 to 0.27 without repeating, so a swapped coefficient shows up in the
    // comparison.
    for (int i = 0; i < 27; ++i)
        gTestSH[i] = 0.01f * float(i + 1);
    const ForwardLightingSource* saved = Service<const ForwardLightingSource>::Get();
    // A copy of the engine's source with one function replaced, so the rest of the lighting input
    // stays as it was.
    ForwardLightingSource source = ForwardLights();
    source.ambientSH = &TestAmbientSH;
    Service<const ForwardLightingSource>::Set(&source);

    CountingRenderer plainRenderer, lightmappedRenderer;
    VisibleNode plainNode, lightmappedNode;
    dynamic_array<RenderObjectData> opaque, leftovers;
    opaque.push_back(Object({"Deferred"}, plainRenderer, plainNode));
    opaque.push_back(Object({"Deferred"}, lightmappedRenderer, lightmappedNode));
    opaque[1].lightmapIndices = 0xFFFF0000u; // static lightmap 0
    DeferredPathOutput out;
    out.leftovers = &leftovers;
    device->ClearAll();
    const bool drawn = RenderDeferredPath(camera->GetRenderLoop(), kRenderPathDeferred, opaque, out);
    // The source is a local of this test and the renderer setting is shared, so both are put back
    // before the first assertion that could leave the test early.
    Service<const ForwardLightingSource>::Set(saved);
    device->SetRenderer(0);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(plainRenderer.draws + lightmappedRenderer.draws, 2);

    // References written: 128 | 64 for the unlightmapped object, 128 for the lightmapped one.
    bool saw192 = false, saw128 = false;
    // The recorded arguments are text, so the references are looked for as substrings; one match
    // among the calls is enough.
    for (const auto& call : device->calls)
        if (call.name == "SetStencilState")
        {
            saw192 = saw192 || call.args.find(", 192") != std::string::npos;
            saw128 = saw128 || call.args.find(", 128") != std::string::npos;
        }
    EXPECT_TRUE(saw192) << "not lightmapped: 128 | 64";
    EXPECT_TRUE(saw128) << "lightmapped: 128";

    float expected[7][4];
    // The expected numbers come from the engine's own conversion, so this checks that the
    // harmonics reach the shader parameters and not the conversion itself.
    ComputeSHConstants(gTestSH, expected);
    int slot = -1;
    ASSERT_TRUE(FindBuiltinVector("velto_SHAr", &slot));
    const BuiltinVector& shar = device->GetBuiltinParamValues().vectors[slot];
    EXPECT_FLOAT_EQ(shar.x, expected[0][0]);
    EXPECT_FLOAT_EQ(shar.w, expected[0][3]);

    ASSERT_NE(out.depthTexture, nullptr);
    EXPECT_EQ(std::string(out.depthTexture->GetName()), "Deferred Depth") << "renderer 11 copies the depth";
    EXPECT_TRUE(out.depthIsDepthOnly);
    // The copied depth has to be the very texture held in slot 5, not just one of the same name.
    EXPECT_EQ(camera->GetRenderLoop().GetTemporaryTexture(5), out.depthTexture);
}
