// The render-loop frame on the recording device: records gathered per
// material slot and split by queue, their distances, the replacement
// shader's choice, the loops' draw orders, per-queue callbacks, the batcher
// and the render-state key, the probe constants, the depth pass's filter,
// and the camera's guards and clears.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "Runtime/core/log/CallbackArray.h"
#include "Runtime/gfx/GraphicsCaps.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using velto::test::ScopedLogCapture;

std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A drawn object of its own kind: it draws by writing its name.
class ProbeRenderer : public BaseRenderer
{
public:
    ProbeRenderer(const char* name, const Vector3f& centre, std::vector<Material*> materials)
        : BaseRenderer(kRendererParticle), m_Name(name)
    {
        for (Material* m : materials)
            m_Materials.push_back(PPtr<Material>(m));
        m_WorldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_WorldMatrix.MakeTranslation(centre);
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int subset, const VertexChannelBindings&) override
    {
        DrawLog().push_back(m_Name + (subset > 0 ? "#" + std::to_string(subset) : std::string()));
    }
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> BaseGetMaterial(int i) const override { return m_Materials[size_t(i)]; }
    float GetSortingFudge() const override { return fudge; }
    void BaseUpdateTransformInfo() override {}
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }

    float fudge = 0.0f;

private:
    std::string m_Name;
    std::vector<PPtr<Material>> m_Materials;
};

std::string LitShader(const std::string& name, const std::string& subShaderTags, bool shadowCaster = false)
{
    std::string text = "Shader \"" + name + "\" {\nSubShader { " + subShaderTags +
                       " Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
                       "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                       "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    if (shadowCaster)
        text += " Pass { Tags { \"LightMode\" = \"ShadowCaster\" }\n"
                "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n";
    return text + "}\n}\n";
}

class RenderLoopTest : public shaders_test::ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        if (GetScreenManagerPtr() == nullptr)
            InitializeScreenManager();
        SetRenderingSizeFromSurface(200, 100);
        savedClear = GetGraphicsCaps().clearHonoursViewport;
        GetGraphicsCaps().clearHonoursViewport = true;
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        DrawLog().clear();
        opaqueShader = Keep(shaders_test::MakeShader(LitShader("Test/Opaque", "Tags { \"RenderType\" = \"Opaque\" }", true)));
        transparentShader = Keep(shaders_test::MakeShader(
            LitShader("Test/Transparent", "Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }")));
        untaggedShader = Keep(shaders_test::MakeShader(LitShader("Test/Untagged", "")));
    }
    void TearDown() override
    {
        renderers.clear();
        GetRendererScene().Clear();
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            DestroySingleObject(*it);
        GetCameraManager().Clear();
        GetGraphicsCaps().clearHonoursViewport = savedClear;
        ShaderTest::TearDown();
    }
    template <typename T> T* Keep(T* object)
    {
        assets.push_back(object);
        return object;
    }
    Material* MakeMaterial(Shader* shader, int queue = -1)
    {
        Material* m = Keep(Material::CreateMaterial(shader, 0));
        m->SetCustomRenderQueue(queue);
        return m;
    }
    Camera& MakeCamera(const Vector3f& position = Vector3f(0, 0, -10))
    {
        Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        objects.push_back(&go);
        go.GetTransformPtr()->SetPosition(position);
        Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera.SetRenderingPath(kRenderPathForward);
        camera.SetClearFlags(kClearSolidColor);
        return camera;
    }
    ProbeRenderer& MakeProbe(const char* name, const Vector3f& centre, std::vector<Material*> materials)
    {
        renderers.push_back(std::make_unique<ProbeRenderer>(name, centre, std::move(materials)));
        return *renderers.back();
    }
    // Visible records for the probes, as a cull would make them.
    void SeeAll(CullResults& results)
    {
        results.visibleNodes.clear();
        for (auto& r : renderers)
        {
            VisibleNode node;
            r->GetWorldAABB(node.worldAABB);
            node.worldMatrix = r->GetWorldMatrix();
            node.renderer = r.get();
            results.visibleNodes.push_back(node);
        }
        results.isCulled = true;
    }

    Shader* opaqueShader = nullptr;
    Shader* transparentShader = nullptr;
    Shader* untaggedShader = nullptr;
    std::vector<std::unique_ptr<ProbeRenderer>> renderers;
    std::vector<Velto::GameObject*> objects;
    std::vector<Object*> assets;
    bool savedClear = false;
};

TEST_F(RenderLoopTest, GatherMakesOneRecordPerSlotAndSplitsAtQueue2500)
{
    Camera& camera = MakeCamera();
    Material* at2500 = MakeMaterial(opaqueShader, 2500);
    Material* at2501 = MakeMaterial(opaqueShader, 2501);
    Material* shaderQueue = MakeMaterial(opaqueShader, -1);
    Material* transparent = MakeMaterial(transparentShader, -1);
    MakeProbe("a", Vector3f(0, 0, 0), {at2500, nullptr, at2501});
    MakeProbe("b", Vector3f(1, 0, 0), {shaderQueue, transparent});
    ProbeRenderer& shadowsOnly = MakeProbe("shadows", Vector3f(2, 0, 0), {shaderQueue});
    shadowsOnly.SetCastShadows(kRendererShadowsOnly);
    CullResults results;
    SeeAll(results);
    RenderLoop& loop = camera.GetRenderLoop();
    loop.PrepareFrame(results, nullptr, false);
    loop.GatherObjects();
    const dynamic_array<RenderObjectData>& opaque = loop.GetOpaqueObjects();
    const dynamic_array<RenderObjectData>& alpha = loop.GetTransparentObjects();
    ASSERT_EQ(opaque.size(), 3u) << "a's 2500 and missing slot, b's shader queue; nothing of the shadows-only one";
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_EQ(opaque[0].queue, 2500);
    EXPECT_EQ(opaque[1].material, Material::GetDefaultMaterial()) << "an empty slot draws the default material";
    EXPECT_EQ(opaque[1].materialIndex, 1);
    EXPECT_EQ(opaque[2].queue, 2000);
    EXPECT_EQ(alpha[0].queue, 2501);
    EXPECT_EQ(alpha[1].queue, 3000);
    for (const RenderObjectData& o : opaque)
        EXPECT_EQ(o.SubShader(), kSubShaderUnchosen) << "without a replacement shader the loop chooses";
    EXPECT_EQ(opaque[0].sortingKey, kDefaultSortingKey);
}

TEST_F(RenderLoopTest, DistancesFollowTheSortModeAndTheSortingFudge)
{
    struct Case
    {
        bool orthographic;
        int sortMode;
        bool byViewDepth;
    } cases[] = {
        {true, 0, true},   // orthographic cameras sort by depth along the view
        {false, 0, false}, // perspective ones by squared distance
        {false, 2, true},
        {true, 1, false},
    };
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    Material* material = MakeMaterial(transparentShader);
    ProbeRenderer& probe = MakeProbe("p", Vector3f(3, 4, 2), {material});
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetTransparencySortMode(c.sortMode);
        probe.fudge = 10.0f;
        CullResults results;
        SeeAll(results);
        RenderLoop& loop = camera.GetRenderLoop();
        loop.PrepareFrame(results, nullptr, false);
        loop.GatherObjects();
        ASSERT_EQ(loop.GetTransparentObjects().size(), 1u);
        const RenderObjectData& o = loop.GetTransparentObjects()[0];
        // The centre is 12 in front of the camera: view-space z is -12.
        const float expected = c.byViewDepth ? -12.0f : -(9.0f + 16.0f + 144.0f);
        EXPECT_FLOAT_EQ(o.distance, expected - 10.0f) << c.orthographic << " mode " << c.sortMode;
        EXPECT_FLOAT_EQ(o.distanceAlongView, 12.0f);
    }
}

TEST_F(RenderLoopTest, AReplacementShaderChoosesByTagOrSkipsTheSlot)
{
    Shader* replacement = Keep(shaders_test::MakeShader(
        "Shader \"Test/Replace\" {\n"
        "SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass {\n"
        "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } }\n"
        "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass {\n"
        "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } } }\n}\n"));
    const int renderType = Prismel::GetShaderTagID("RenderType");
    Material* opaque = MakeMaterial(opaqueShader);
    Material* untagged = MakeMaterial(untaggedShader);
    EXPECT_EQ(FindReplacementSubShader(opaque, opaqueShader, replacement, renderType), 1);
    EXPECT_EQ(FindReplacementSubShader(untagged, untaggedShader, replacement, renderType), -1);
    EXPECT_EQ(FindReplacementSubShader(untagged, untaggedShader, replacement, -1), 0) << "no tag: subshader 0";
    EXPECT_EQ(FindReplacementSubShader(untagged, untaggedShader, nullptr, renderType),
              untaggedShader->GetActiveSubShaderIndex());

    Camera& camera = MakeCamera();
    MakeProbe("o", Vector3f(0, 0, 0), {opaque, untagged});
    CullResults results;
    SeeAll(results);
    results.replacementShader = replacement;
    results.replacementTagID = renderType;
    RenderLoop& loop = camera.GetRenderLoop();
    loop.PrepareFrame(results, nullptr, false);
    loop.GatherObjects();
    ASSERT_EQ(loop.GetOpaqueObjects().size(), 1u) << "the untagged slot makes no record";
    EXPECT_EQ(loop.GetOpaqueObjects()[0].SubShader(), 1);
    EXPECT_EQ(loop.GetOpaqueObjects()[0].shader, replacement);
}

RenderObjectData Object(float distance, uint32_t sortingKey = kDefaultSortingKey, int16_t queue = 2000,
                        int32_t staticBatch = 0)
{
    RenderObjectData o{};
    o.distance = distance;
    o.sortingKey = sortingKey;
    o.queue = queue;
    o.staticBatchID = staticBatch;
    o.subShaderIndex = kSubShaderUnchosen;
    return o;
}

TEST(RenderLoopOrder, OpaqueDrawsNearFirstAndTransparentFarFirst)
{
    // Distances are minus the squared distance: -1 is near, -100 far.
    const RenderObjectData objects[] = {Object(-100.0f), Object(-1.0f)};
    const RenderPassRecord far{nullptr, 0, 0, kForwardFirstPassBit}, near{nullptr, 1, 1, kForwardFirstPassBit};
    const ForwardOpaqueOrder opaque{objects, false};
    const ForwardTransparentOrder transparent{objects, false};
    EXPECT_TRUE(opaque(near, far));
    EXPECT_FALSE(opaque(far, near));
    EXPECT_TRUE(transparent(far, near));
    EXPECT_FALSE(transparent(near, far));
    const VertexLitOpaqueOrder vertexOpaque{objects, false};
    const VertexLitTransparentOrder vertexTransparent{objects, false};
    EXPECT_TRUE(vertexOpaque(near, far));
    EXPECT_TRUE(vertexTransparent(far, near));
}

TEST(RenderLoopOrder, EarlierKeysWinOverLaterOnes)
{
    struct Case
    {
        const char* what;
        RenderObjectData first, second;
        uint32_t firstKey, secondKey;
    } cases[] = {
        {"sorting layer over queue", Object(-1, 0x7FFF8000u, 3000), Object(-1, kDefaultSortingKey, 1000),
         kForwardFirstPassBit, kForwardFirstPassBit},
        {"queue over distance", Object(-100, kDefaultSortingKey, 1000), Object(-1, kDefaultSortingKey, 2000),
         kForwardFirstPassBit, kForwardFirstPassBit},
        {"first passes before later ones", Object(-100), Object(-1), kForwardFirstPassBit | 1u, 0u},
        {"static batches descending", Object(-100, kDefaultSortingKey, 2000, 9),
         Object(-1, kDefaultSortingKey, 2000, 3), kForwardFirstPassBit, kForwardFirstPassBit},
    };
    for (const Case& c : cases)
    {
        const RenderObjectData objects[] = {c.first, c.second};
        const RenderPassRecord a{nullptr, 0, 0, c.firstKey}, b{nullptr, 1, 1, c.secondKey};
        const ForwardOpaqueOrder order{objects, false};
        EXPECT_TRUE(order(a, b)) << c.what;
        EXPECT_FALSE(order(b, a)) << c.what;
    }
    // Equal in everything: the record index decides, so the sort is total.
    const RenderObjectData same[] = {Object(-5), Object(-5)};
    const RenderPassRecord a{nullptr, 0, 0, kForwardFirstPassBit}, b{nullptr, 1, 1, kForwardFirstPassBit};
    EXPECT_TRUE((ForwardOpaqueOrder{same, true})(a, b));
    EXPECT_FALSE((ForwardOpaqueOrder{same, true})(b, a));
}

TEST(RenderStateKeyTest, LodFadesShareAStateWithinOneSixteenth)
{
    struct Case
    {
        float a, b;
        bool same;
    } cases[] = {
        {0.50f, 0.53f, true}, {0.50f, 0.52f, true}, {0.50f, 0.57f, false}, {0.50f, 0.60f, false},
        {0.0f, 0.01f, false}, {-0.5f, -0.5000005f, true}, {-0.5f, -0.51f, false}, {-0.5f, 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameLodFade(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(RenderLoopTest, ProbeConstantsFollowTheHarmonics)
{
    float zero[27] = {};
    float v[7][4];
    ComputeSHConstants(zero, v);
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v[i][k], (i == 6 && k == 3) ? 1.0f : 0.0f) << i << " " << k;
    float sh[27];
    for (int i = 0; i < 27; ++i)
        sh[i] = float(i + 1);
    ComputeSHConstants(sh, v);
    // Green (channel 1, coefficients 10..18).
    EXPECT_EQ(v[1][0], 13.0f);
    EXPECT_EQ(v[1][3], 10.0f - 16.0f);
    EXPECT_EQ(v[4][2], 3.0f * 16.0f);
    EXPECT_EQ(v[6][0], 9.0f);
    EXPECT_EQ(v[6][1], 18.0f);
    EXPECT_EQ(v[6][2], 27.0f);

    DrawBatcher batcher(*device, GetSharedPassContext());
    SetSHConstants(batcher, sh);
    int shc = -1;
    FindBuiltinVector("velto_SHC", &shc);
    const BuiltinVector& written = device->GetBuiltinParamValues().vectors[shc];
    EXPECT_EQ(written.x, 9.0f);
    EXPECT_EQ(written.w, 1.0f);
}

void CountQueueCallback(const CullResults&, ShaderPassContext&, void* userData)
{
    DrawLog().push_back(std::string("callback ") + static_cast<const char*>(userData));
}

TEST_F(RenderLoopTest, TheCameraDrawsOpaqueFrontToBackThenTransparentBackToFrontWithQueueCallbacks)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    Material* opaque = MakeMaterial(opaqueShader);
    Material* transparent = MakeMaterial(transparentShader);
    GetRendererScene().AddRenderer(&MakeProbe("far opaque", Vector3f(0, 0, 20), {opaque}));
    GetRendererScene().AddRenderer(&MakeProbe("near opaque", Vector3f(0, 0, 0), {opaque}));
    GetRendererScene().AddRenderer(&MakeProbe("near alpha", Vector3f(0, 0, 1), {transparent}));
    GetRendererScene().AddRenderer(&MakeProbe("far alpha", Vector3f(0, 0, 15), {transparent}));
    GetRendererScene().AddRenderer(&MakeProbe("behind", Vector3f(0, 0, -30), {opaque}));
    static const char* q2000 = "2000";
    static const char* q3000 = "3000";
    GetCameraManager().AddCustomRenderQueueCallback(3000, &CountQueueCallback, const_cast<char*>(q3000));
    GetCameraManager().AddCustomRenderQueueCallback(2000, &CountQueueCallback, const_cast<char*>(q2000));
    (void)camera;
    device->ClearCalls();
    GetCameraManager().RenderCameras();
    const std::vector<std::string> expected = {"callback 2000", "near opaque", "far opaque", "callback 3000",
                                               "far alpha", "near alpha"};
    EXPECT_EQ(DrawLog(), expected);
    EXPECT_EQ(device->Count("Clear"), 1u);
    GetCameraManager().RemoveCustomRenderQueueCallback(&CountQueueCallback, const_cast<char*>(q2000));
    GetCameraManager().RemoveCustomRenderQueueCallback(&CountQueueCallback, const_cast<char*>(q3000));
}

TEST_F(RenderLoopTest, ClearModesClearTheirBuffers)
{
    struct Case
    {
        uint32_t mode;
        const char* clear; // recorded flags, or null for no clear
    } cases[] = {{kClearSkybox, "7"}, {kClearSolidColor, "7"}, {kClearDepthOnly, "6"}, {kClearNothing, nullptr},
                 {0, "7"}};
    Camera& camera = MakeCamera();
    for (const Case& c : cases)
    {
        camera.SetClearFlags(c.mode);
        device->ClearCalls();
        camera.Clear();
        std::vector<std::string> flags;
        for (const velto::test::GfxCall& call : device->calls)
            if (call.name == "Clear")
                flags.push_back(call.args.substr(0, call.args.find(',')));
        if (c.clear == nullptr)
            EXPECT_TRUE(flags.empty()) << c.mode;
        else
            EXPECT_EQ(flags, std::vector<std::string>{c.clear}) << c.mode;
    }
}

Camera* gReentered = nullptr;
void CullAgain(const VisibleIndexList*, const CullingRendererLists&)
{
    CullResults inner;
    gReentered->Cull(inner);
}

void RenderAgain(Camera& camera)
{
    CullResults inner;
    inner.isCulled = true;
    camera.Render(inner, GetSharedPassContext(), 0);
}

TEST_F(RenderLoopTest, CullingOrRenderingACameraFromItsOwnCullOrRenderIsRefused)
{
    Camera& camera = MakeCamera();
    gReentered = &camera;
    {
        ScopedLogCapture log;
        GetGlobalCallbacks().sceneCulled.Register(&CullAgain);
        CullResults results;
        camera.Cull(results);
        GetGlobalCallbacks().sceneCulled.Unregister(&CullAgain);
        EXPECT_TRUE(results.isCulled);
        EXPECT_TRUE(log.Contains("Recursive culling with the same camera is not possible."));
    }
    {
        ScopedLogCapture log;
        GetGlobalCallbacks().beforeCameraRender.Register(&RenderAgain);
        CullResults results;
        camera.Cull(results);
        camera.Render(results, GetSharedPassContext(), 0);
        GetGlobalCallbacks().beforeCameraRender.Unregister(&RenderAgain);
        EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering."));
        EXPECT_FALSE(camera.GetIsRendering());
    }
}

TEST_F(RenderLoopTest, ADisabledCameraRendersOnlyWhenAskedExplicitly)
{
    Camera& camera = MakeCamera();
    Material* opaque = MakeMaterial(opaqueShader);
    GetRendererScene().AddRenderer(&MakeProbe("seen", Vector3f(0, 0, 0), {opaque}));
    camera.SetEnabled(false);
    GetCameraManager().RenderCameras();
    EXPECT_TRUE(DrawLog().empty());
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"seen"});
}

TEST_F(RenderLoopTest, TheDepthPassDrawsOpaqueShadowCastersOnly)
{
    Shader* noCaster = Keep(shaders_test::MakeShader(LitShader("Test/NoCaster", "")));
    Material* at2500 = MakeMaterial(opaqueShader, 2500);
    Material* at3000 = MakeMaterial(opaqueShader, 3000);
    Material* withoutCaster = MakeMaterial(noCaster);
    Camera& camera = MakeCamera();
    GetCameraManager().SetCurrentCamera(&camera);
    MakeProbe("queue 2500", Vector3f(0, 0, 0), {at2500, nullptr});
    MakeProbe("queue 3000", Vector3f(0, 0, 1), {at3000});
    MakeProbe("no caster", Vector3f(0, 0, 2), {withoutCaster});
    MakeProbe("shadows only", Vector3f(0, 0, 3), {at2500}).SetCastShadows(kRendererShadowsOnly);
    CullResults results;
    SeeAll(results);
    RenderSceneDepthPass(results.visibleNodes, ReplacementSpec(), false, GetSharedPassContext());
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"queue 2500"});
}
} // namespace
