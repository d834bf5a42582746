// The render-loop frame on the recording device: records gathered per
// material slot and split by queue, their distances, the replacement
// shader's choice, the loops' draw orders, per-queue callbacks, the batcher
// and the render-state key, the probe constants, the depth pass's filter,
// and the camera's guards and clears.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/CameraModule.h"
#include "Runtime/camera/renderloops/CameraRenderHooks.h"
#include "Runtime/camera/renderloops/CullResults.h"
#include "Runtime/camera/renderloops/ForwardLighting.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/camera/renderloops/RenderLoop.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "Runtime/camera/renderloops/ReplacementRendering.h"
#include "core/log/CallbackArray.h"
#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/RenderTargetCaps.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using velto::test::ScopedLogCapture;

// One list shared by every probe draw, queue callback and fog write in these tests, so the order
// of entries is the order things happened in. SetUp empties it, but a test that renders more than
// once has to clear it between renders, or the earlier entries stay in front.
std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A drawn object of its own kind: it draws by writing its name.
class ProbeRenderer : public BaseRenderer
{
public:
    // A null pointer in the materials becomes an empty slot, not a dropped one: {m, nullptr} gives
    // a material count of 2. Several tests pass such a slot on purpose to see what the loop does
    // with it.
    ProbeRenderer(const char* name, const Vector3f& centre, std::vector<Material*> materials)
        : BaseRenderer(kRendererParticle), m_Name(name)
    {
        for (Material* m : materials)
            m_Materials.push_back(PPtr<Material>(m));
        m_WorldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_WorldMatrix.MakeTranslation(centre);
        // Matrix and bounds were written directly above, with no Transform behind them. Clearing
        // both flags presents them as current, and the empty BaseUpdateTransformInfo leaves
        // nothing that could recompute them from elsewhere.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int subset, const VertexChannelBindings&) override
    {
        // Subset 0 writes the bare name and later ones add their number, so a probe "a" drawn with
        // its third slot logs "a#2". Expected lists with plain names therefore also say that no
        // other slot was drawn.
        DrawLog().push_back(m_Name + (subset > 0 ? "#" + std::to_string(subset) : std::string()));
    }
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> BaseGetMaterial(int i) const override { return m_Materials[size_t(i)]; }
    // Read through a public field so that a test can change it between gathers without making a
    // new probe.
    float GetSortingFudge() const override { return fudge; }
    // Gives the probe a lightmap, which the vertex-lit test needs before the lightmapped passes
    // are considered at all.
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
    void BaseUpdateTransformInfo() override {}
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }

    float fudge = 0.0f;

private:
    std::string m_Name;
    std::vector<PPtr<Material>> m_Materials;
};

// Builds the source of a shader with one subshader. The tags are pasted in as they stand, so an
// empty string leaves the subshader untagged. The ForwardBase pass is present in each shader made
// here; the ShadowCaster pass is added on request, and the depth pass test turns on that
// difference. The closing text ends the subshader and then the shader, so any further pass has to
// be appended before it.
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

// Sets up a screen of 200 x 100, empty camera and renderer lists and three shaders, and owns all
// that a test makes through its helpers. Tests get at the frame in two ways: they hand the loop
// results filled by SeeAll, which skips culling, or they add probes to the renderer scene and let
// the camera cull and render them.
class RenderLoopTest : public shaders_test::ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        // The screen manager outlives a single test: it is made by the first one that finds none
        // and TearDown leaves it in place.
        if (GetScreenManagerPtr() == nullptr)
            InitializeScreenManager();
        // The pixel numbers in the viewport tests derive from this size: a half-width viewport is
        // 100 pixels wide, for example.
        SetRenderingSizeFromSurface(200, 100);
        // The copy has to be taken before the caps are changed in the next steps, since TearDown
        // writes it back for the tests that follow.
        savedCaps = GetGfxCaps();
        GetGfxCaps().hasScissoredClear = true;
        velto::test::SetRenderTargetCaps();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
        DrawLog().clear();
        // The one fixture shader with a ShadowCaster pass. It has no Queue tag, so its materials
        // land in queue 2000 unless they are given a queue of their own.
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
        // Backwards, so that what was made later goes first. A material is always kept after the
        // shader it was made from, and so is destroyed while that shader still exists.
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            DestroySingleObject(*it);
        GetCameraManager().Clear();
        // After the objects are gone, so they are destroyed under the same caps they were made
        // with.
        GetGfxCaps() = savedCaps;
        ShaderTest::TearDown();
    }
    // Hands the object to the fixture, which destroys it in TearDown, and returns the same pointer
    // so the call can wrap a creation. A test must not destroy a kept object itself; releasing the
    // surfaces of a kept render texture is another matter and some tests do it.
    template <typename T> T* Keep(T* object)
    {
        assets.push_back(object);
        return object;
    }
    // A queue of -1 leaves the choice to the shader: the opaque shader then gives 2000 and the
    // transparent one 3000. Any other value replaces the shader's queue.
    Material* MakeMaterial(Shader* shader, int queue = -1)
    {
        Material* m = Keep(Material::CreateMaterial(shader, 0));
        m->SetCustomRenderQueue(queue);
        return m;
    }
    // Makes an enabled camera that joins the camera manager, looking down +z from z = -10 unless
    // told otherwise. Distances in the tests follow from that: a probe at z = 2 lies 12 in front
    // of it. Forward rendering and a solid clear are set so that tests do not depend on a default
    // path or on a skybox.
    Camera& MakeCamera(const Vector3f& position = Vector3f(0, 0, -10))
    {
        // The null pointer ends the list of component names.
        Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        objects.push_back(&go);
        go.GetTransformPtr()->SetPosition(position);
        Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
        camera.SetRenderingPath(kRenderPathForward);
        camera.SetClearFlags(kClearSolidColor);
        return camera;
    }
    // The probe is made and owned here but not put in the renderer scene; a test that renders
    // through the camera manager adds it itself. The returned reference stays good when more
    // probes follow, because the vector holds pointers and only those move.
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
        // Camera::Cull leaves the same flag set, so these results pass for culled ones.
        results.isCulled = true;
    }

    Shader* opaqueShader = nullptr;
    Shader* transparentShader = nullptr;
    Shader* untaggedShader = nullptr;
    std::vector<std::unique_ptr<ProbeRenderer>> renderers;
    std::vector<Velto::GameObject*> objects;
    // In order of creation, which TearDown relies on.
    std::vector<Object*> assets;
    GfxCaps savedCaps;
};

// Five slots of two ordinary probes become five records. Of a's slots, 2500 and the empty one go
// to the opaque list and 2501 to the transparent list; b adds 2000 to the first and 3000 to the
// second. The boundary value 2500 itself still counts as opaque.
TEST_F(RenderLoopTest, GatherMakesOneRecordPerSlotAndSplitsAtQueue2500)
{
    Camera& camera = MakeCamera();
    Material* at2500 = MakeMaterial(opaqueShader, 2500);
    Material* at2501 = MakeMaterial(opaqueShader, 2501);
    Material* shaderQueue = MakeMaterial(opaqueShader, -1);
    Material* transparent = MakeMaterial(transparentShader, -1);
    MakeProbe("a", Vector3f(0, 0, 0), {at2500, nullptr, at2501});
    MakeProbe("b", Vector3f(1, 0, 0), {shaderQueue, transparent});
    // Shares a material with b, so its missing record can come only from the shadows-only mode.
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
    // The record keeps the slot's number, so the default material is still drawn with the subset
    // the empty slot stood for.
    EXPECT_EQ(opaque[1].materialIndex, 1);
    EXPECT_EQ(opaque[2].queue, 2000);
    EXPECT_EQ(alpha[0].queue, 2501);
    EXPECT_EQ(alpha[1].queue, 3000);
    // The subshader is left open at gathering and is settled only when the loop looks at the
    // passes, unless a replacement shader has fixed it already.
    for (const RenderObjectData& o : opaque)
        EXPECT_EQ(o.SubShader(), kSubShaderUnchosen) << "without a replacement shader the loop chooses";
    EXPECT_EQ(opaque[0].sortingKey, kDefaultSortingKey);
}

// From (0, 0, -10) to (3, 4, 2) the offset is (3, 4, 12). By squared distance that gives -(9 + 16
// + 144) = -169, by view depth -12, and the fudge of 10 is taken off either: -179 or -22. Both are
// negative and fall as an object gets farther away, which is the sign the draw orders count on.
TEST_F(RenderLoopTest, DistancesFollowTheSortModeAndTheSortingFudge)
{
    struct Case
    {
        bool orthographic;
        // 0 follows the projection, 1 forces squared distance and 2 forces view depth. The last
        // two cases set the mode against what the projection would choose.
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
        // New results for each case, while the camera and its loop are reused. Exactly one
        // transparent record afterwards also shows that the loop does not pile up records from the
        // frame before.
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
        // This one is positive and free of the fudge, so it can serve as a true depth whichever
        // sort mode is on.
        EXPECT_FLOAT_EQ(o.distanceAlongView, 12.0f);
    }
}

// The replacement is matched by comparing the tag's value in the object's shader with the value in
// each replacement subshader. Opaque comes second there, so the expected index 1 cannot be
// mistaken for a fallback to 0. A shader without the tag gives -1, and a slot with that result is
// left out of the frame.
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
    // With no replacement shader the question falls back to the object's own shader and its active
    // subshader.
    EXPECT_EQ(FindReplacementSubShader(untagged, untaggedShader, nullptr, renderType),
              untaggedShader->GetActiveSubShaderIndex());

    Camera& camera = MakeCamera();
    MakeProbe("o", Vector3f(0, 0, 0), {opaque, untagged});
    CullResults results;
    SeeAll(results);
    // Set before PrepareFrame, as that is where the loop receives the results it gathers from.
    results.replacementShader = replacement;
    results.replacementTagID = renderType;
    RenderLoop& loop = camera.GetRenderLoop();
    loop.PrepareFrame(results, nullptr, false);
    loop.GatherObjects();
    ASSERT_EQ(loop.GetOpaqueObjects().size(), 1u) << "the untagged slot makes no record";
    EXPECT_EQ(loop.GetOpaqueObjects()[0].SubShader(), 1);
    // The record carries the replacement shader itself, so the subshader index 1 refers to that
    // shader and not to the material's own.
    EXPECT_EQ(loop.GetOpaqueObjects()[0].shader, replacement);
}

// Makes a record that is zero apart from the keys given, so that two of them differ just where a
// test wants them to. Shader and material stay null; the tests that sort by those fill them in
// afterwards.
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

// The far record has index 0 and the near one index 1, so "near before far" has to come from the
// distance and not from the index that breaks ties. Each pair is also asked the other way round
// for the forward orders: a comparison that said yes both ways would make std::sort undefined.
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

// In each case the first record must win by the key named although the second is better placed on
// a later one. In "queue over distance", for example, queue 1000 at -100 goes before queue 2000 at
// -1, though the latter is nearer.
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
    // Without a last key that differs, two such records would be equivalent and std::sort could
    // leave them in either order, so the draw order might change from frame to frame.
    EXPECT_TRUE((ForwardOpaqueOrder{same, true})(a, b));
    EXPECT_FALSE((ForwardOpaqueOrder{same, true})(b, a));
}

// Sorts one record per object with and without packed keys (every
// firstEvery-th record not a first pass, pass index i % passes) and expects
// one order.
void ExpectPackedKeysSortAsTheObjects(const std::vector<RenderObjectData>& objects, bool opaque, bool distanceSort,
                                      size_t firstEvery, uint32_t passes, bool reversed)
{
    SCOPED_TRACE(testing::Message() << (opaque ? "opaque" : "transparent") << " distanceSort " << distanceSort);
    std::vector<RenderPassRecord> plain, packed;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // With firstEvery 3, records 0, 3, 6 and so on lack the bit. A value above the number of
        // objects leaves just record 0 without it.
        const uint32_t first = i % firstEvery != 0 ? uint32_t(kForwardFirstPassBit) : 0u;
        RenderPassRecord r{nullptr, int32_t(i), int32_t(i), uint32_t(i % passes) | first};
        // Copied before the keys are packed into r. Done afterwards, the reference would carry
        // packed keys as well and the comparison would show nothing.
        plain.push_back(r);
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // combination.
        ASSERT_TRUE(PackForwardOrderKeys(r, objects[i], opaque, distanceSort));
        packed.push_back(r);
    }
    // Turns the records round but not the objects. Each record still points at its object by
    // index, so the expected order is the same and only the starting order differs.
    if (reversed)
    {
        std::reverse(plain.begin(), plain.end());
        std::reverse(packed.begin(), packed.end());
    }
    auto sortBy = [&](std::vector<RenderPassRecord>& records) {
        if (opaque)
            std::sort(records.begin(), records.end(), ForwardOpaqueOrder{objects.data(), distanceSort});
        else
            std::sort(records.begin(), records.end(), ForwardTransparentOrder{objects.data(), distanceSort});
    };
    // The loop's own sort goes by the packed keys' bytes first.
    std::vector<RenderPassRecord> loopSorted = packed;
    JobSyncPoint join;
    if (opaque)
        SortForwardRecords(join, loopSorted, ForwardOpaqueOrder{objects.data(), distanceSort}, true);
    else
        SortForwardRecords(join, loopSorted, ForwardTransparentOrder{objects.data(), distanceSort}, true);
    // The loop's sort may leave work to jobs, so loopSorted and the objects have to stay untouched
    // until this returns, and reading the result any earlier would race with them.
    WaitForJobSyncPoint(join);
    sortBy(plain);
    sortBy(packed);
    for (size_t i = 0; i < plain.size(); ++i)
    {
        ASSERT_EQ(plain[i].recordIndex, packed[i].recordIndex) << "at " << i;
        ASSERT_EQ(plain[i].recordIndex, loopSorted[i].recordIndex) << "loop's sort, at " << i;
    }
}

// Packed keys are a shortcut only: sorting with them gives the order of the
// objects' fields, ties (equal and signed-zero distances, negative queues,
// slots and batch IDs) included.
TEST(RenderLoopOrder, PackedKeysSortAsTheObjectsDo)
{
    std::vector<RenderObjectData> objects;
    // -4 appears twice for plain ties, and the two zeros compare equal as floats although their
    // bits differ. A key made from raw bits would separate them, where the field comparison moves
    // on to the next key.
    const float distances[] = {-4.0f, -0.0f, 0.0f, -1.5f, 2.0f, -4.0f};
    // The negative queue must still sort below 2000, which a signed number packed as unsigned bits
    // does not do by itself.
    const int16_t queues[] = {-3, 2000, 3000};
    const int32_t batches[] = {0, 7, -2};
    for (int i = 0; i < 600; ++i)
    {
        // The fields change at different rates: distance with each object, queue every 6, batch
        // every 18. Distance, queue and batch together repeat after 54 objects, so 600 of them
        // hold many groups that only the later keys can separate.
        RenderObjectData o = Object(distances[i % 6], i % 7 == 0 ? 0x7FFF8000u : kDefaultSortingKey,
                                    queues[(i / 6) % 3], batches[(i / 18) % 3]);
        o.drawItemTag = uint16_t(i % 4 == 0 ? 1 : 0);
        // Every fifth slot is -1, for the same reason as the negative queue: packing has to keep
        // it before slot 0.
        o.materialIndex = int16_t(i % 5 == 0 ? -1 : i % 3);
        o.lightmapIndices = i % 11 == 0 ? 0x00010002u : 0xFFFFu;
        objects.push_back(o);
    }
    for (const bool opaque : {true, false})
        for (const bool distanceSort : {true, false})
            ExpectPackedKeysSortAsTheObjects(objects, opaque, distanceSort, 3, 2, false);
    // A NaN compares false with everything and so has no place in an order. Packing reports that
    // it made no keys, and the caller must not treat such a record as packed.
    RenderPassRecord r{nullptr, 0, 0, 0};
    EXPECT_FALSE(PackForwardOrderKeys(r, Object(std::nanf("")), false, true)) << "a NaN distance is not packed";
}

// Lists whose records differ in their distance alone (one layer, one
// queue) are sorted by the distance's bits; equal distances and signed
// zeros still fall to the later keys.
TEST(RenderLoopOrder, ListsThatDifferInDistanceOnlySortAsTheObjectsDo)
{
    std::vector<RenderObjectData> objects;
    for (int i = 0; i < 600; ++i)
    {
        // Every 41st record is a zero, negative for odd i and positive for even i, so both kinds
        // meet in one list.
        const float distance = i % 41 == 0 ? (i % 2 != 0 ? -0.0f : 0.0f) : -float((i * 7919) % 263) * 0.37f;
        objects.push_back(Object(distance, kDefaultSortingKey, 2500));
    }
    // A firstEvery of 1000 and a single pass leave the records alike apart from record 0, so
    // nothing but the distance leads the sort. Distance sorting stays on here, and the reversed
    // runs show that ties do not keep the order they arrived in.
    for (const bool opaque : {true, false})
        for (const bool reversed : {false, true})
            ExpectPackedKeysSortAsTheObjects(objects, opaque, true, 1000, 1, reversed);
}

// Records at one depth (a sprite layer, meshes of one distance bucket) tie
// on every leading key: the packed later keys must order them by pass, light
// maps, batch, shader, material and pass index as the objects do.
TEST_F(RenderLoopTest, PackedKeysBreakDepthTiesAsTheObjectsDo)
{
    Shader* shaders[] = {opaqueShader, transparentShader, untaggedShader};
    Material* materials[] = {MakeMaterial(transparentShader), MakeMaterial(opaqueShader),
                             MakeMaterial(untaggedShader), MakeMaterial(transparentShader)};
    std::vector<RenderObjectData> objects;
    for (int i = 0; i < 240; ++i)
    {
        RenderObjectData o = Object(i % 17 == 0 ? -0.0f : 0.0f, kDefaultSortingKey, 3000, i % 13 == 0 ? 4 : 0);
        // Shader, material, lightmap and batch change every 2, 3, 7 and 13 objects, so they seldom
        // change together and each key gets its turn to decide. The shader set here need not be
        // the one the material was made from; the sort takes the two as separate keys.
        o.shader = shaders[(i / 2) % 3];
        o.material = materials[(i / 3) % 4];
        o.lightmapIndices = i % 7 == 0 ? 0x00030001u : 0xFFFFu;
        objects.push_back(o);
    }
    // Reversed, so the record index is not the order they come in.
    for (const bool opaque : {false, true})
        for (const bool distanceSort : {true, false})
            ExpectPackedKeysSortAsTheObjects(objects, opaque, distanceSort, 5, 3, true);
}

// One sixteenth is 0.0625. The positive fades 0.50 and 0.53 are closer than that and share a
// state, while 0.50 and 0.57 are not. Zero shares with no other fade, not even 0.01, and negative
// fades match only when practically equal: -0.5 and -0.51 are already two states.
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

// The 27 floats are nine coefficients for red, then nine for green, then nine for blue. Filled
// with 1 to 27, coefficient k of channel c is 9c + k + 1, so each result shows which inputs it
// came from.
TEST_F(RenderLoopTest, ProbeConstantsFollowTheHarmonics)
{
    float zero[27] = {};
    float v[7][4];
    ComputeSHConstants(zero, v);
    // All-black harmonics give zeros except for the last component, which is a constant 1 and does
    // not depend on the input.
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(v[i][k], (i == 6 && k == 3) ? 1.0f : 0.0f) << i << " " << k;
    float sh[27];
    for (int i = 0; i < 27; ++i)
        sh[i] = float(i + 1);
    ComputeSHConstants(sh, v);
    // Green (channel 1, coefficients 10..18).
    EXPECT_EQ(v[1][0], 13.0f);
    // The constant term takes in part of a quadratic one: coefficient 0 minus coefficient 6 of
    // green, 10 - 16 = -6. The same coefficient 6 comes back three times over in v[4][2] as 48.
    EXPECT_EQ(v[1][3], 10.0f - 16.0f);
    EXPECT_EQ(v[4][2], 3.0f * 16.0f);
    // The last vector gathers coefficient 8 of the three channels, 9, 18 and 27, where the others
    // hold one channel each.
    EXPECT_EQ(v[6][0], 9.0f);
    EXPECT_EQ(v[6][1], 18.0f);
    EXPECT_EQ(v[6][2], 27.0f);

    DrawBatcher batcher(*device, GetSharedPassContext());
    // Goes the whole way through the batcher to the device's built-in values, so the vector read
    // back below shows that v[6] arrives under its shader name.
    SetSHConstants(batcher, sh);
    int shc = -1;
    FindBuiltinVector("velto_SHC", &shc);
    const BuiltinVector& written = device->GetBuiltinParamValues().vectors[shc];
    EXPECT_EQ(written.x, 9.0f);
    EXPECT_EQ(written.w, 1.0f);
}

// Writes the callback into the same list as the draws, which is what shows its place among them.
// The user data must be a C string that lives as long as the callback is registered.
void CountQueueCallback(const CullResults&, ShaderPassContext&, void* userData)
{
    DrawLog().push_back(std::string("callback ") + static_cast<const char*>(userData));
}

// Seen from z = -10 the opaque probes lie 10 and 30 away and the transparent ones 11 and 25. The
// scene holds them in another order than the expected one, and the probe at z = -30 is behind the
// camera and must be culled. Each callback comes before the first draw of its queue.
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
    // Registered with 3000 first, so the order in the log has to come from the queues and not from
    // the order of registration.
    GetCameraManager().AddCustomRenderQueueCallback(3000, &CountQueueCallback, const_cast<char*>(q3000));
    GetCameraManager().AddCustomRenderQueueCallback(2000, &CountQueueCallback, const_cast<char*>(q2000));
    (void)camera;
    device->ClearCalls();
    GetCameraManager().RenderCameras();
    const std::vector<std::string> expected = {"callback 2000", "near opaque", "far opaque", "callback 3000",
                                               "far alpha", "near alpha"};
    EXPECT_EQ(DrawLog(), expected);
    EXPECT_EQ(device->Count("Clear"), 1u);
    // Removal goes by the pair of function and user data, so the same pointers must be passed
    // again. A callback left behind would write into the logs of other tests.
    GetCameraManager().RemoveCustomRenderQueueCallback(&CountQueueCallback, const_cast<char*>(q2000));
    GetCameraManager().RemoveCustomRenderQueueCallback(&CountQueueCallback, const_cast<char*>(q3000));
}

// Solid colour and skybox clear with the full flags 7, depth-only drops the lowest of those bits,
// and one mode issues no clear call whatever. A mode of 0 is not "nothing": it clears like a solid
// colour.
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

// The sceneCulled callback has no parameter for a camera, so CullAgain finds it here. It must be
// set before that callback is registered.
Camera* gReentered = nullptr;
// Runs in the middle of Camera::Cull and starts a second cull of the same camera.
void CullAgain(const VisibleIndexList*, const CullingRendererLists&)
{
    CullResults inner;
    gReentered->Cull(inner);
}

void RenderAgain(Camera& camera)
{
    CullResults inner;
    // Marked as culled by hand, so the inner call reaches the camera with results that look ready
    // and the refusal is about the render already going on.
    inner.isCulled = true;
    camera.Render(inner, GetSharedPassContext(), 0);
}

// The inner call is refused with a log message while the outer one runs to its end: the outer
// results are still marked as culled, and the camera does not stay marked as rendering. Each half
// has its own log capture, so a message from one cannot satisfy the other.
TEST_F(RenderLoopTest, CullingOrRenderingACameraFromItsOwnCullOrRenderIsRefused)
{
    Camera& camera = MakeCamera();
    gReentered = &camera;
    {
        ScopedLogCapture log;
        GetGlobalCallbacks().sceneCulled.Register(&CullAgain);
        CullResults results;
        camera.Cull(results);
        // The callback list is global. Left registered, CullAgain would also run during the cull
        // in the second half.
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

// The first render goes through the manager, which passes over a disabled camera. The explicit one
// does not ask whether the camera is enabled, and it culls for itself, as nothing was culled for
// it before.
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

// One of five slots is drawn. The empty slot would log "queue 2500#1", the queue 3000 probe is
// transparent, the third shader has no ShadowCaster pass, and the shadows-only probe is left out
// although its material is the one that qualifies elsewhere.
TEST_F(RenderLoopTest, TheDepthPassDrawsOpaqueShadowCastersOnly)
{
    Shader* noCaster = Keep(shaders_test::MakeShader(LitShader("Test/NoCaster", "")));
    Material* at2500 = MakeMaterial(opaqueShader, 2500);
    Material* at3000 = MakeMaterial(opaqueShader, 3000);
    Material* withoutCaster = MakeMaterial(noCaster);
    Camera& camera = MakeCamera();
    // The depth pass is given nodes but no camera, so it has to find one as the manager's current
    // camera.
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
// ---- camera render steps: built-in values, GI, stereo, cubemaps --------------------------------

const float* BuiltinVectorValue(GfxDevice& device, const char* name)
{
    const int index = BuiltinVectorIndex(name);
    return index >= 0 ? &device.GetBuiltinParamValues().vectors[index].x : nullptr;
}

// The vector holds the flip sign, near, far and 1 / far: with 0.5 and 200 that is (1, 0.5, 200,
// 0.005), and a leading -1 when the device flips the projection.
TEST_F(RenderLoopTest, ProjectionParamsFollowTheDeviceFlipAndReflectionDropsTheTranslation)
{
    Camera& camera = MakeCamera(Vector3f(3, 4, -10));
    camera.SetNear(0.5f);
    camera.SetFar(200.0f);
    const FastPropertyName reflectionName("_Reflection");
    for (bool flipped : {false, true})
    {
        device->SetInvertProjectionMatrix(flipped);
        // The values are written during this call, so it has to come after each change of the flip
        // for the new sign to be seen.
        camera.SetupRender(GetSharedPassContext(), 0);
        const float* params = BuiltinVectorValue(*device, "_ProjectionParams");
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params[0], flipped ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(params[1], 0.5f);
        EXPECT_FLOAT_EQ(params[2], 200.0f);
        EXPECT_FLOAT_EQ(params[3], 1.0f / 200.0f);
    }
    device->SetInvertProjectionMatrix(false);

    // Looking down +z from (3, 4, -10): "_WorldToCamera" is the plain
    // translation; the reflection keeps its rotation only, y mirrored.
    const float* reflection = GetSharedPassContext().properties.FindMatrix(reflectionName.index);
    ASSERT_NE(reflection, nullptr);
    Matrix4x4f expected(Matrix4x4f::IdentityTag{});
    expected.Get(1, 1) = -1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(reflection[i], expected.GetPtr()[i]) << i;
}

int gGIUpdates = 0;
bool gGIActive = false;
// Decides whether GIUpdate may run at all; the camera asks it through the hook table on each
// render.
bool GIActive()
{
    return gGIActive;
}
void GIUpdate(Camera&)
{
    ++gGIUpdates;
}

// The running total goes 0 while GI is off, 2 for two cameras, 3 with one of them disabled, and 4
// after that disabled camera is rendered explicitly.
TEST_F(RenderLoopTest, RealtimeGIUpdatesFromEachRenderedCameraWhileItRuns)
{
    // Static because the service holds a pointer to the table and not a copy.
    static const CameraRealtimeGIHooks kGI{&GIActive, &GIUpdate};
    const velto::test::ScopedService<const CameraRealtimeGIHooks> gi{&kGI};
    Camera& camera = MakeCamera();
    MakeCamera().SetDepth(1);
    gGIUpdates = 0;
    gGIActive = false;
    GetCameraManager().RenderCameras();
    EXPECT_EQ(gGIUpdates, 0) << "not while it does not run";
    gGIActive = true;
    GetCameraManager().RenderCameras();
    EXPECT_EQ(gGIUpdates, 2) << "once per camera";
    camera.SetEnabled(false);
    GetCameraManager().RenderCameras();
    EXPECT_EQ(gGIUpdates, 3);
    camera.StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
    EXPECT_EQ(gGIUpdates, 4) << "an explicit render of a disabled camera updates it too";
}

// The target eye is set and the stereo render is asked for directly, and still there is neither a
// draw nor a clear. The ordinary loop must not skip the camera because of that setting, or it
// would draw nowhere.
TEST_F(RenderLoopTest, WithoutADisplayModuleNoCameraIsStereoAndAStereoRenderDrawsNothing)
{
    Camera& camera = MakeCamera();
    camera.SetTargetEye(3);
    GetRendererScene().AddRenderer(&MakeProbe("seen", Vector3f(0, 0, 0), {MakeMaterial(opaqueShader)}));
    EXPECT_FALSE(camera.IsStereo());
    device->ClearCalls();
    camera.RenderStereo(kRenderFlagSetRenderTarget);
    EXPECT_TRUE(DrawLog().empty());
    EXPECT_EQ(device->Count("Clear"), 0u);
    GetCameraManager().RenderCameras();
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"seen"}) << "the camera loop renders it once, as one eye";
}

// What a camera looked like at the start of one face. It has to be noted during the render, since
// RenderToCubemap puts these values back before it returns.
struct CubeRender
{
    float fieldOfView;
    float aspect;
    InstanceID target;
    int path;
};
std::vector<CubeRender>& CubeRenders()
{
    static std::vector<CubeRender> renders;
    return renders;
}
void NoteCubeRender(Camera& camera)
{
    CubeRenders().push_back(
        {camera.GetFieldOfView(), camera.GetAspect(), camera.GetTargetTexture(), camera.CalculateRenderingPath()});
}
// Returning true keeps a renderer, so the one passed as user data is left out and null keeps them
// all. The comparison is by address alone and works for a probe passed as void* because
// BaseRenderer is its only base.
bool LeaveOutFiltered(const BaseRenderer& renderer, void* userData)
{
    return &renderer != userData;
}

// Each texture fails for one reason. The unreadable cubemap has the same format as the one filled
// successfully in the next test, and the second is refused for its format alone. Every refusal
// returns false and logs its message, null included.
TEST_F(RenderLoopTest, RenderToCubemapRefusesWhatItCannotFill)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Cubemap* unreadable = Keep(CreateCubemapObject(kMemTexture));
    unreadable->InitTexture(16, 16, 5);
    unreadable->SetIsReadable(false);
    Cubemap* rgba = Keep(CreateCubemapObject(kMemTexture));
    rgba->InitTexture(16, 16, 4);
    // Width and height are set but no cubemap dimension, which is what the refusal is about.
    RenderTexture* flat = Keep(NewObject<RenderTexture>());
    flat->SetWidth(16);
    flat->SetHeight(16);
    Texture2D* plain = Keep(NewObject<Texture2D>());
    plain->InitTexture(16, 16, 5);
    struct Case
    {
        Texture* texture;
        const char* message;
    } cases[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {rgba, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {plain, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_FALSE(camera.RenderToCubemap(c.texture, 63)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}

// The camera sits at the origin with one probe 10 away along +X, -Y and +Z, so each probe falls
// into one face. Faces are taken in the order of their mask bits: 1 is +X, 8 is -Y and 16 is +Z,
// which gives "right", "below", "ahead" for the full mask 63.
TEST_F(RenderLoopTest, RenderToCubemapRendersTheMaskedFacesAndPutsTheCameraBack)
{
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    // Unlike the 90 degrees used for the faces, so a field of view that was not put back is
    // noticed.
    camera.SetFieldOfView(40.0f);
    Material* opaque = MakeMaterial(opaqueShader);
    GetRendererScene().AddRenderer(&MakeProbe("right", Vector3f(10, 0, 0), {opaque}));
    GetRendererScene().AddRenderer(&MakeProbe("below", Vector3f(0, -10, 0), {opaque}));
    ProbeRenderer& ahead = MakeProbe("ahead", Vector3f(0, 0, 10), {opaque});
    GetRendererScene().AddRenderer(&ahead);
    Cubemap* cube = Keep(CreateCubemapObject(kMemTexture));
    cube->InitTexture(16, 16, 5);
    const float aspectBefore = camera.GetAspect();
    GetGlobalCallbacks().beforeCameraRender.Register(&NoteCubeRender);

    struct Case
    {
        int mask;
        CullFilterFunc* filter;
        std::vector<std::string> drawn;
    } cases[] = {
        {63, nullptr, {"right", "below", "ahead"}}, // faces +X, -Y, +Z see one each
        {1, nullptr, {"right"}},
        {16 | 8, nullptr, {"below", "ahead"}},
        {63, &LeaveOutFiltered, {"right", "below"}},
    };
    for (const Case& c : cases)
    {
        DrawLog().clear();
        CubeRenders().clear();
        EXPECT_TRUE(camera.RenderToCubemap(cube, c.mask, c.filter, &ahead)) << c.mask;
        EXPECT_EQ(DrawLog(), c.drawn) << c.mask;
        // One render per mask bit, whether or not anything is visible there: 63 gives six renders
        // though three faces see a probe, and the filter takes away a draw but not a face.
        EXPECT_EQ(CubeRenders().size(), size_t(__builtin_popcount(unsigned(c.mask)))) << c.mask;
        for (const CubeRender& r : CubeRenders())
        {
            // Six square views of 90 degrees cover all directions without gap or overlap.
            EXPECT_EQ(r.fieldOfView, 90.0f);
            EXPECT_EQ(r.aspect, 1.0f);
            EXPECT_NE(r.target, 0);
        }
        EXPECT_EQ(camera.GetFieldOfView(), 40.0f);
        EXPECT_EQ(camera.GetAspect(), aspectBefore);
        // Putting the old number back is not enough. The aspect must count as implicit again, or
        // it would no longer follow the viewport.
        EXPECT_TRUE(camera.IsImplicitAspect());
        EXPECT_EQ(camera.GetTargetTexture(), 0);
        EXPECT_FALSE(device->GetUserBackfaceMode());
    }
    EXPECT_EQ(cube->GetStoredColorSpace(), 1) << "the faces hold sRGB data";
    GetGlobalCallbacks().beforeCameraRender.Unregister(&NoteCubeRender);

    // A deferred camera renders its faces forward and keeps its path.
    camera.SetRenderingPath(kRenderPathDeferred);
    RenderTexture* cubeTarget = Keep(NewObject<RenderTexture>());
    cubeTarget->SetWidth(16);
    cubeTarget->SetHeight(16);
    // This is what sets it apart from the flat render texture refused in the test above.
    cubeTarget->SetDimension(4);
    GetGlobalCallbacks().beforeCameraRender.Register(&NoteCubeRender);
    CubeRenders().clear();
    {
        ScopedLogCapture log; // no blit shader on this device
        // Mask 2 is a single face, so exactly one render is noted below.
        EXPECT_TRUE(camera.RenderToCubemap(cubeTarget, 2));
    }
    GetGlobalCallbacks().beforeCameraRender.Unregister(&NoteCubeRender);
    ASSERT_EQ(CubeRenders().size(), 1u);
    EXPECT_EQ(CubeRenders()[0].path, kRenderPathForward);
    EXPECT_EQ(camera.GetRenderingPath(), kRenderPathDeferred);
}

// ---- deferred leftovers, RGBM passes, reflection probes ------------------------------------------

bool gFog = true;
// Reads the test's own flag in place of the real fog setting.
bool ReadFog()
{
    return gFog;
}
// Logs each write, even one that changes nothing, so the log shows where in the frame fog was
// switched.
void WriteFog(bool on)
{
    gFog = on;
    DrawLog().push_back(on ? "fog on" : "fog off");
}
// Stands in for a deferred renderer that shades nothing and hands every opaque object back. It
// returns true, so the loop takes the deferred work as done and has only the leftovers to draw.
bool AllLeftOver(RenderLoop&, int, dynamic_array<RenderObjectData>& opaque, DeferredPathOutput& out)
{
    for (const RenderObjectData& object : opaque)
        out.leftovers->push_back(object);
    return true;
}

// Fog goes off before the leftovers and afterwards the earlier value is written back, whatever it
// was; hence the two "fog off" entries when it was off to begin with. The legacy deferred path
// draws its leftovers without touching fog.
TEST_F(RenderLoopTest, DeferredShadingDrawsItsLeftoversWithoutFog)
{
    const ForwardEnvironmentSource* savedEnvironment = Service<const ForwardEnvironmentSource>::Get();
    // A copy of the current source with the two fog functions exchanged, so the rest of the
    // environment behaves as before. It lives on the stack, so the service must be set back before
    // the test returns; the checks in between are EXPECTs, which do not leave early.
    ForwardEnvironmentSource environment = ForwardEnvironment();
    environment.getFog = &ReadFog;
    environment.setFog = &WriteFog;
    Service<const ForwardEnvironmentSource>::Set(&environment);
    const DeferredPathRenderer* savedDeferred = Service<const DeferredPathRenderer>::Get();
    static const DeferredPathRenderer kAllLeftOver{&AllLeftOver};
    Service<const DeferredPathRenderer>::Set(&kAllLeftOver);
    Camera& camera = MakeCamera();
    GetCameraManager().SetCurrentCamera(&camera);
    MakeProbe("leftover", Vector3f(0, 0, 0), {MakeMaterial(opaqueShader)});
    struct Case
    {
        int path;
        bool fog;
        std::vector<std::string> log;
    } cases[] = {
        {kRenderPathDeferred, true, {"fog off", "leftover", "fog on"}},
        {kRenderPathDeferred, false, {"fog off", "leftover", "fog off"}},
        {kRenderPathLegacyDeferred, true, {"leftover"}},
    };
    for (const Case& c : cases)
    {
        gFog = c.fog;
        DrawLog().clear();
        CullResults results;
        SeeAll(results);
        // Calls the loop directly without the camera manager's frame, which is why the current
        // camera was set by hand.
        camera.GetRenderLoop().Render(c.path, results, nullptr, false);
        EXPECT_EQ(DrawLog(), c.log) << c.path;
        EXPECT_EQ(gFog, c.fog) << c.path;
    }
    Service<const ForwardEnvironmentSource>::Set(savedEnvironment);
    Service<const DeferredPathRenderer>::Set(savedDeferred);
}

// The one pass carries the given light mode and nothing else, so an object with this shader is
// drawn only if the loop asks for exactly that mode.
std::string VertexLitShader(const char* name, const char* lightMode)
{
    return std::string("Shader \"") + name + "\" {\nSubShader { Pass { Tags { \"LightMode\" = \"" + lightMode +
           "\" }\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
           "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n";
}

// Both probes are in view each time, and the caps decide which of the two is drawn. The RGBM pass
// needs shader level 30 and the decoding flag together; with level 20 the flag is ignored and the
// plain lightmap pass is used. Forward and vertex-lit paths must agree on all three cases.
TEST_F(RenderLoopTest, LightmappedVertexLitPassesFollowTheRGBMFlag)
{
    Material* plain = MakeMaterial(Keep(shaders_test::MakeShader(VertexLitShader("Test/LM", "VertexLM"))));
    Material* rgbm = MakeMaterial(Keep(shaders_test::MakeShader(VertexLitShader("Test/RGBM", "VertexLMRGBM"))));
    Camera& camera = MakeCamera();
    GetRendererScene().AddRenderer(&MakeProbe("lm", Vector3f(0, 0, 0), {plain}));
    GetRendererScene().AddRenderer(&MakeProbe("rgbm", Vector3f(0, 0, 1), {rgbm}));
    // Without a lightmap index the loop would not look for lightmapped passes, and neither probe's
    // single pass would match.
    for (auto& r : renderers)
        r->SetLightmapIndex(0);
    GfxCaps& caps = GetGfxCaps();
    // A copy, while caps next to it is a reference to the live values the loop changes.
    const GfxCaps saved = caps;
    const int savedLevel = GetGfxCaps().shaderCapsLevel;
    struct Case
    {
        int shaderLevel;
        bool decoding;
        const char* drawn;
    } cases[] = {{30, false, "lm"}, {30, true, "rgbm"}, {20, true, "lm"}};
    for (int path : {kRenderPathForward, kRenderPathVertexLit})
        for (const Case& c : cases)
        {
            GetGfxCaps().shaderCapsLevel = c.shaderLevel;
            caps.rgbmLightmapDecoding = c.decoding;
            camera.SetRenderingPath(path);
            DrawLog().clear();
            GetCameraManager().RenderCameras();
            EXPECT_EQ(DrawLog(), std::vector<std::string>{c.drawn}) << path << " " << c.shaderLevel << c.decoding;
        }
    caps = saved;
    GetGfxCaps().shaderCapsLevel = savedLevel;
}

// Which cube texture each renderer samples. It holds bare pointers and outlives a test, so the
// tests that fill it empty it again before their probes are destroyed.
std::vector<std::pair<const BaseRenderer*, uint32_t>>& ProbeCubes()
{
    static std::vector<std::pair<const BaseRenderer*, uint32_t>> cubes;
    return cubes;
}
// A listed renderer gets its cube in the first probe and the next ID in the second, so 40 also
// means 41. For a renderer not in the list it returns false and leaves the output as it was.
bool SampleProbe(const BaseRenderer& renderer, const AABB&, RendererReflectionSample& out)
{
    for (const auto& entry : ProbeCubes())
        if (entry.first == &renderer)
        {
            out.probes[0].cubemap = entry.second;
            out.probes[0].boxCentre = Vector3f(1, 2, 3);
            out.probes[0].boxExtents = Vector3f(1, 1, 1);
            out.probes[0].hdrDecode = Vector4f(2, 1, 0, 0);
            out.probes[1].cubemap = entry.second + 1;
            out.blend = 0.25f;
            return true;
        }
    return false;
}

// The box corners are centre minus and plus extents: (1, 2, 3) with (0.5, 1, 2) gives a minimum of
// (0.5, 1, 1) and a maximum of (1.5, 3, 5). The blend travels in the fourth component of the first
// probe's minimum. The second probe has no extents set, so its minimum is its centre.
TEST_F(RenderLoopTest, ReflectionProbeSetterSetsASampleOnceAndEveryChange)
{
    DrawBatcher batcher(*device, GetSharedPassContext());
    ReflectionProbeSetter setter(batcher);
    RendererReflectionSample sample;
    sample.probes[0].cubemap = 7;
    sample.probes[0].boxCentre = Vector3f(1, 2, 3);
    sample.probes[0].boxExtents = Vector3f(0.5f, 1, 2);
    sample.probes[0].probePosition = Vector4f(1, 2, 3, 1);
    sample.probes[1].cubemap = 9;
    sample.probes[1].boxCentre = Vector3f(-1, 0, 0);
    sample.blend = 0.75f;
    // Taking the flag also resets it. Drained here, a true below can come only from ApplySample.
    batcher.TakeVectorsChanged();
    setter.ApplySample(sample);
    EXPECT_TRUE(batcher.TakeVectorsChanged());
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    EXPECT_EQ(values.textures[BuiltinTextureIndex("velto_SpecCube0")].textureID, 7);
    EXPECT_EQ(values.textures[BuiltinTextureIndex("velto_SpecCube1")].textureID, 9);
    const float* boxMin = BuiltinVectorValue(*device, "velto_SpecCube0_BoxMin");
    const float* boxMax = BuiltinVectorValue(*device, "velto_SpecCube0_BoxMax");
    const float* otherMin = BuiltinVectorValue(*device, "velto_SpecCube1_BoxMin");
    EXPECT_EQ(std::vector<float>(boxMin, boxMin + 4), (std::vector<float>{0.5f, 1, 1, 0.75f}));
    EXPECT_EQ(std::vector<float>(boxMax, boxMax + 4), (std::vector<float>{1.5f, 3, 5, 1}));
    EXPECT_EQ(std::vector<float>(otherMin, otherMin + 4), (std::vector<float>{-1, 0, 0, 1}));
    const float* position = BuiltinVectorValue(*device, "velto_SpecCube0_ProbePosition");
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float>{1, 2, 3, 1}));

    setter.ApplySample(sample);
    EXPECT_FALSE(batcher.TakeVectorsChanged()) << "the same sample is not set again";
    // A change in the second probe alone is enough for the sample to count as new, since the whole
    // sample is compared and not just its first cube.
    sample.probes[1].cubemap = 10;
    setter.ApplySample(sample);
    EXPECT_TRUE(batcher.TakeVectorsChanged());
    EXPECT_EQ(values.textures[BuiltinTextureIndex("velto_SpecCube1")].textureID, 10);
}

// Renderers outside ProbeCubes take a default sample: its cube and change
// count are the test's.
struct DefaultProbeSample
{
    int samples = 0;
    uint32_t version = 1;
    uint32_t cube = 5;
};
DefaultProbeSample& DefaultSample()
{
    static DefaultProbeSample sample;
    return sample;
}
bool IsProbed(const BaseRenderer& renderer)
{
    for (const auto& entry : ProbeCubes())
        if (entry.first == &renderer)
            return true;
    return false;
}
// Counts before it looks, so each call is seen whichever way it is answered. The output is reset
// before the default cube goes in, so nothing of an earlier sample stays in it.
bool SampleProbeOrDefault(const BaseRenderer& renderer, const AABB& bounds, RendererReflectionSample& out)
{
    ++DefaultSample().samples;
    if (SampleProbe(renderer, bounds, out))
        return true;
    out = RendererReflectionSample();
    out.probes[0].cubemap = DefaultSample().cube;
    return true;
}
// Lets the setter ask whether a renderer uses the default, and which version of it, without taking
// a sample. The version is written even when the answer is false.
bool TakesTestDefault(const BaseRenderer& renderer, uint32_t& version)
{
    version = DefaultSample().version;
    return !IsProbed(renderer);
}

// Total samples per step are 1, 1, 2, 3, 4, 4. Step 1 reuses the default set for a; the probed
// renderer then displaces it, so step 3 samples again though the version is unchanged; step 4
// samples because the version rose to 2, and step 5 reuses that.
TEST_F(RenderLoopTest, ReflectionProbeSetterSamplesTheDefaultOnceWhileItStaysSet)
{
    static const ReflectionProbeSource kProbes{&SampleProbeOrDefault, &TakesTestDefault};
    velto::test::ScopedService<const ReflectionProbeSource> source{&kProbes};
    Material* opaque = MakeMaterial(opaqueShader);
    ProbeRenderer& a = MakeProbe("a", Vector3f(0, 0, 0), {opaque});
    ProbeRenderer& b = MakeProbe("b", Vector3f(0, 0, 1), {opaque});
    ProbeRenderer& probed = MakeProbe("probed", Vector3f(0, 0, 2), {opaque});
    ProbeCubes() = {{&probed, 40u}};
    // The state is static and may hold counts from elsewhere, so it starts from its initial values
    // here.
    DefaultSample() = DefaultProbeSample();
    DrawBatcher batcher(*device, GetSharedPassContext());
    ReflectionProbeSetter setter(batcher);
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    const int cube0 = BuiltinTextureIndex("velto_SpecCube0");
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Step
    {
        const BaseRenderer* renderer;
        uint32_t version, defaultCube;
        // The running total since the start of the test, not the samples of this step.
        int samples;
        int cube;
    };
    // A default after another default of the same count is not sampled; one
    // after a probe's sample, or of a new count, is.
    const Step steps[] = {
        {&a, 1, 5, 1, 5}, {&b, 1, 5, 1, 5}, {&probed, 1, 5, 2, 40},
        {&a, 1, 5, 3, 5}, {&b, 2, 6, 4, 6}, {&a, 2, 6, 4, 6},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        DefaultSample().version = step.version;
        DefaultSample().cube = step.defaultCube;
        setter.Apply(*step.renderer, bounds);
        EXPECT_EQ(DefaultSample().samples, step.samples) << "step " << i;
        EXPECT_EQ(values.textures[cube0].textureID, step.cube) << "step " << i;
    }
    // A sample set by hand ends the default's run.
    setter.ApplySample(RendererReflectionSample());
    setter.Apply(a, bounds);
    EXPECT_EQ(values.textures[cube0].textureID, 6);
    ProbeCubes().clear();
}

// The same scene is rendered without a source and then with one. In the first frame the texture
// keeps the zero written by hand. In the second each renderer sets its own cube before it draws,
// and as opaque objects go front to back, the far one's 50 is what remains.
TEST_F(RenderLoopTest, TheForwardLoopTakesEachRenderersProbesFromTheProbeSource)
{
    // No probe subsystem until the test provides one.
    velto::test::ScopedService<const ReflectionProbeSource> source{nullptr};
    Camera& camera = MakeCamera();
    (void)camera;
    Material* opaque = MakeMaterial(opaqueShader);
    ProbeRenderer& near = MakeProbe("near", Vector3f(0, 0, 0), {opaque});
    ProbeRenderer& far = MakeProbe("far", Vector3f(0, 0, 5), {opaque});
    GetRendererScene().AddRenderer(&near);
    GetRendererScene().AddRenderer(&far);
    const int cube0 = BuiltinTextureIndex("velto_SpecCube0");
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();

    // No probe subsystem: nothing is set.
    values.textures[cube0].textureID = 0;
    GetCameraManager().RenderCameras();
    EXPECT_EQ(values.textures[cube0].textureID, 0);

    // Names only the sampling function; the table's second function stays unset, so every renderer
    // is sampled.
    static const ReflectionProbeSource kProbes{&SampleProbe};
    Service<const ReflectionProbeSource>::Set(&kProbes);
    ProbeCubes() = {{&near, 40u}, {&far, 50u}};
    DrawLog().clear();
    GetCameraManager().RenderCameras();
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"near", "far"}));
    EXPECT_EQ(values.textures[cube0].textureID, 50) << "the last drawn renderer's probe";
    ProbeCubes().clear();
}
// ---- the camera side of render textures and displays -------------------------------------------

TEST_F(RenderLoopTest, CameraSizedTemporariesTakeTheCurrentCamerasPixelRectangle)
{
    // Wraps the services as they are now, so whatever the install calls below put in place is
    // undone at the end of the test.
    const velto::test::ScopedService<const RenderTextureCameraSize> savedSize{
        Service<const RenderTextureCameraSize>::Get()};
    const velto::test::ScopedService<const RenderTextureCameraHooks> savedHooks{
        Service<const RenderTextureCameraHooks>::Get()};
    InstallRenderTextureCameraHooks();
    InstallCameraTargetHooks();
    if (GetTemporaryRenderTexturePool() == nullptr)
        InitTemporaryRenderTexturePool();
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 0.5f)); // 100 x 50 of 200 x 100
    GetCameraManager().SetCurrentCamera(&camera);
    // A size of -1 means the current camera's pixel size and -2 half of it: 100 x 50 and 50 x 25
    // here. The numbers come from the camera's rectangle and not from the whole 200 x 100 screen.
    RenderTexture* full = GetTemporaryRenderTexturePool()->GetTemporary(-1, -1, 0, 0, 0, 0, 1);
    RenderTexture* half = GetTemporaryRenderTexturePool()->GetTemporary(-2, -2, 0, 0, 0, 0, 1);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(full->GetWidth(), 100);
    EXPECT_EQ(full->GetHeight(), 50);
    EXPECT_EQ(half->GetWidth(), 50);
    EXPECT_EQ(half->GetHeight(), 25);
    GetTemporaryRenderTexturePool()->ReleaseTemporary(full);
    GetTemporaryRenderTexturePool()->ReleaseTemporary(half);

    // Back on the screen the viewport is the camera's rectangle.
    RenderTexture::SetActive(nullptr);
    const RectInt viewport = device->GetViewport();
    EXPECT_EQ(viewport.x, 100);
    EXPECT_EQ(viewport.width, 100);
    EXPECT_EQ(viewport.height, 50);

    // With no current camera there is nothing to take a size from, and the pool answers a
    // camera-sized request with null, which callers have to expect.
    GetCameraManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTemporary(-1, -1, 0, 0, 0, 0, 1), nullptr) << "no camera, no size";
}

// The camera must let go of the texture and move from the manager's texture cameras to its screen
// cameras, with a single message logged. The second camera never used the target and must come
// through unchanged.
TEST_F(RenderLoopTest, ReleasingACamerasTargetSendsTheCameraBackToTheScreen)
{
    const velto::test::ScopedService<const RenderTextureCameraSize> savedSize{
        Service<const RenderTextureCameraSize>::Get()};
    const velto::test::ScopedService<const RenderTextureCameraHooks> savedHooks{
        Service<const RenderTextureCameraHooks>::Get()};
    InstallRenderTextureCameraHooks();
    InstallCameraTargetHooks();
    RenderTexture* target = Keep(NewObject<RenderTexture>());
    target->SetWidth(32);
    target->SetHeight(32);
    ASSERT_TRUE(target->Create());
    Camera& camera = MakeCamera();
    Camera& other = MakeCamera();
    camera.SetTargetTexture(target->GetInstanceID());
    ASSERT_EQ(GetCameraManager().GetTextureCameras(), std::vector<Camera*>{&camera});
    {
        ScopedLogCapture log;
        target->Release();
        EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 1u);
    }
    EXPECT_EQ(camera.GetTargetTexture(), 0);
    EXPECT_TRUE(GetCameraManager().GetTextureCameras().empty());
    EXPECT_EQ(GetCameraManager().GetScreenCameras().size(), 2u);
    EXPECT_EQ(other.GetTargetTexture(), 0);
}

// The same camera is passed over while it targets display 1 and renders once it is back on display
// 0, so the earlier silence is due to the display alone.
TEST_F(RenderLoopTest, ScreenCamerasOfOtherDisplaysAreNotRendered)
{
    Camera& camera = MakeCamera();
    GetRendererScene().AddRenderer(&MakeProbe("seen", Vector3f(0, 0, 0), {MakeMaterial(opaqueShader)}));
    camera.SetTargetDisplay(1);
    GetCameraManager().RenderCameras();
    EXPECT_TRUE(DrawLog().empty());
    camera.SetTargetDisplay(0);
    GetCameraManager().RenderCameras();
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"seen"});
}
} // namespace

namespace
{
// ---- target buffers ---------------------------------------------------------------------------

TEST_F(RenderLoopTest, TargetBuffersAreBoundSizeThePixelRectAndReturnToTheBackBuffer)
{
    RenderTexture* rts[2];
    for (RenderTexture*& rt : rts)
    {
        rt = Keep(NewObject<RenderTexture>());
        rt->SetWidth(64);
        rt->SetHeight(32);
        ASSERT_TRUE(rt->Create());
    }
    Camera& camera = MakeCamera();
    EXPECT_EQ(camera.GetTargetColorBuffer(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(camera.GetTargetDepthBuffer(), device->GetBackBufferDepthSurface());
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    EXPECT_EQ(camera.GetTargetBufferOriginatingRT(0), nullptr);
    GetRendererScene().AddRenderer(&MakeProbe("seen", Vector3f(0, 0, 0), {MakeMaterial(opaqueShader)}));

    RenderSurfaceBase* colors[2] = {rts[0]->GetColorSurface(), rts[1]->GetColorSurface()};
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    camera.SetTargetBuffers(0, 2, colors, rts[0]->GetDepthSurface(), rts);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 2);
    EXPECT_EQ(camera.GetTargetBufferOriginatingRT(1), rts[1]);
    // A slot at or past the count gives null, so a caller can ask without checking the count
    // first.
    EXPECT_EQ(camera.GetTargetColorBuffer(2), nullptr);
    const Rectf pixels = camera.GetScreenViewportRect();
    EXPECT_EQ(pixels.width, 32.0f) << "half of slot 0's width, not the 200 x 100 screen";
    EXPECT_EQ(pixels.height, 32.0f);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    ASSERT_EQ(GetCameraManager().GetScreenCameras(), std::vector<Camera*>{&camera});

    device->ClearCalls();
    GetCameraManager().RenderCameras();
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"seen"});
    EXPECT_GE(device->Count("SetRenderTargets"), 1u);
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), colors[0]);
    EXPECT_EQ(device->GetActiveRenderColorSurface(1), colors[1]);
    EXPECT_EQ(device->GetActiveRenderDepthSurface(), rts[0]->GetDepthSurface());

    // The same buffers again change nothing: rejoining the manager would
    // move the camera behind an equally deep one that joined later.
    Camera& later = MakeCamera();
    // An explicit aspect, so that a needless reset by the repeated call below would show.
    camera.SetAspect(3.0f);
    camera.SetTargetBuffers(0, 2, colors, rts[0]->GetDepthSurface(), rts);
    EXPECT_EQ(GetCameraManager().GetScreenCameras(), (std::vector<Camera*>{&camera, &later}));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 3.0f);
    RenderSurfaceBase* swapped[2] = {colors[1], colors[0]};
    // Same surfaces in other slots are a real change. The camera rejoins the manager and now
    // stands behind the later one of equal depth.
    camera.SetTargetBuffers(0, 2, swapped, rts[0]->GetDepthSurface(), rts);
    EXPECT_EQ(GetCameraManager().GetScreenCameras(), (std::vector<Camera*>{&later, &camera}));
    camera.SetTargetBuffers(0, 2, colors, rts[0]->GetDepthSurface(), rts);
    // Leaves one camera for the last frame, so the active targets read after it are the ones that
    // camera bound.
    later.SetEnabled(false);

    // No target texture was set, yet this call still has to drop the buffers given by hand and
    // return every slot to its starting state.
    camera.SetTargetTexture(0);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 1);
    EXPECT_EQ(camera.GetTargetColorBuffer(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(camera.GetTargetColorBuffer(1), nullptr);
    EXPECT_EQ(camera.GetTargetDepthBuffer(), device->GetBackBufferDepthSurface());
    EXPECT_EQ(camera.GetTargetBufferOriginatingRT(0), nullptr);
    EXPECT_EQ(camera.GetScreenViewportRect().width, 100.0f) << "back to half the screen";
    GetCameraManager().RenderCameras();
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
}

// A target texture fills colour slot 0, the depth buffer and the owner in one step. CopyFrom then
// has to replace all of that with the source's three buffers and clear the texture, or the camera
// would have two targets at once.
TEST_F(RenderLoopTest, TargetTextureSetsTheBuffersAndCopyFromTakesThem)
{
    const velto::test::ScopedService<const RenderTextureCameraSize> savedSize{
        Service<const RenderTextureCameraSize>::Get()};
    const velto::test::ScopedService<const RenderTextureCameraHooks> savedHooks{
        Service<const RenderTextureCameraHooks>::Get()};
    InstallRenderTextureCameraHooks();
    RenderTexture* rt = Keep(NewObject<RenderTexture>());
    rt->SetWidth(16);
    rt->SetHeight(8);
    ASSERT_TRUE(rt->Create());
    Camera& camera = MakeCamera();
    camera.SetTargetTexture(rt->GetInstanceID());
    EXPECT_EQ(camera.GetTargetTexture(), rt->GetInstanceID());
    EXPECT_EQ(camera.GetTargetColorBuffer(0), rt->GetColorSurface());
    EXPECT_EQ(camera.GetTargetDepthBuffer(), rt->GetDepthSurface());
    EXPECT_EQ(camera.GetTargetBufferOriginatingRT(0), rt);
    EXPECT_EQ(GetCameraManager().GetTextureCameras(), std::vector<Camera*>{&camera});

    RenderTexture* other = Keep(NewObject<RenderTexture>());
    other->SetWidth(8);
    other->SetHeight(8);
    ASSERT_TRUE(other->Create());
    // The first texture takes slots 0 and 2, so surfaces and owners have to be copied slot by slot
    // and cannot be told apart by texture.
    RenderSurfaceBase* colors[3] = {rt->GetColorSurface(), other->GetColorSurface(), rt->GetColorSurface()};
    RenderTexture* owners[3] = {rt, other, rt};
    Camera& source = MakeCamera(Vector3f(1, 2, 3));
    source.SetTargetBuffers(0, 3, colors, other->GetDepthSurface(), owners);
    source.SetReplacementShader(opaqueShader, "RenderType");
    camera.CopyFrom(&source);
    EXPECT_EQ(camera.GetTargetTexture(), 0);
    EXPECT_EQ(camera.GetTargetColorBufferCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(camera.GetTargetColorBuffer(i), colors[i]) << i;
        EXPECT_EQ(camera.GetTargetBufferOriginatingRT(i), owners[i]) << i;
    }
    EXPECT_EQ(camera.GetTargetDepthBuffer(), other->GetDepthSurface());
    EXPECT_EQ(camera.GetScreenViewportRect().width, 16.0f);

    // Releasing a texture whose surface a camera draws into sends it back to the screen.
    Camera& screen = MakeCamera();
    screen.SetTargetBuffers(0, 3, colors, other->GetDepthSurface(), owners);
    // Only slot 1 and the depth buffer belong to this texture, but the camera drops all three
    // slots. Keeping the rest would leave it drawing into a partial set of targets.
    other->Release();
    EXPECT_EQ(screen.GetTargetColorBufferCount(), 1);
    EXPECT_EQ(screen.GetTargetColorBuffer(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(screen.GetTargetDepthBuffer(), device->GetBackBufferDepthSurface());
}
} // namespace

namespace
{
// The camera took its back-buffer surfaces from the old device. Setting up a render has to ask the
// current device for them again instead of binding what it stored.
TEST_F(RenderLoopTest, ACameraOnTheScreenBindsTheBackBufferOfTheDeviceThatIsCurrentNow)
{
    Camera& camera = MakeCamera();
    ASSERT_EQ(camera.GetTargetColorBuffer(0), device->GetBackBufferColorSurface());
    // A re-created device has back-buffer surfaces of its own; the stored
    // ones are not bound.
    velto::test::RecordingGfxDevice next;
    SetGfxDevice(&next);
    camera.SetupRender(GetSharedPassContext(), kRenderFlagSetRenderTarget);
    EXPECT_EQ(next.GetActiveRenderColorSurface(0), next.GetBackBufferColorSurface());
    EXPECT_EQ(next.GetActiveRenderDepthSurface(), next.GetBackBufferDepthSurface());
    EXPECT_EQ(camera.GetScreenViewportRect().width, 200.0f) << "the screen's size, not a stored surface's";
    // Must happen before next goes out of scope, or the global device would point at a destroyed
    // object. The checks after the swap are EXPECTs, so a failure still gets here.
    SetGfxDevice(device);
}
} // namespace
