// Albedo and emission of a GI system: the dilation and box filter that turn
// the read-back target into the system's buffer, and the META-pass rendering
// itself on the real GLES driver.
#include "Runtime/GI/Enlighten/MetaPassRendering.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TempRenderTexturePool.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/GI/Enlighten/GITestShaders.h"
#include "tests/camera/CameraGLESSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/LinearColorSpace.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using camera_test::GLESTarget;
using camera_test::SceneObjects;

namespace
{
using Texel = std::array<uint8_t, 4>;

// Copies one RGBA texel out of a tightly packed image of four bytes a texel, row after row. The
// width must be that of the image as it is now, so a halved image is read with the halved width,
// and x and y must lie inside it.
Texel At(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = image.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}
} // namespace

TEST(MetaPassPostprocessTest, DilationFillsEmptyTexelsFromCoveredNeighboursOfTheirChart)
{
    // 3 x 3, only the top-left corner covered.
    std::vector<uint8_t> source(9 * 4, 0);
    // A texel counts as covered through its alpha. The other eight are zero throughout, so
    // whatever colour shows up in them must come from this corner.
    source[0] = 200;
    source[1] = 100;
    source[2] = 50;
    source[3] = 255;
    std::vector<uint8_t> out(9 * 4, 7); // what the pass leaves unwritten shows as 7
    DilateTexels(source.data(), out.data(), 3, 3, nullptr);
    EXPECT_EQ(At(out, 3, 0, 0), (Texel{200, 100, 50, 255})) << "covered: copied";
    // The centre touches the corner only diagonally, so diagonal neighbours count too. (2, 2) is
    // two steps away, and one pass does not reach it.
    EXPECT_EQ(At(out, 3, 1, 1), (Texel{200, 100, 50, 255})) << "one covered neighbour: its colour";
    EXPECT_EQ(At(out, 3, 1, 0), (Texel{200, 100, 50, 255})) << "edge";
    EXPECT_EQ(At(out, 3, 2, 2), (Texel{7, 7, 7, 7})) << "no covered neighbour: unwritten";

    // Same chart only: the centre belongs to another chart than the corner.
    const uint32_t charts[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
    // Filling with 7 again keeps the result of the first call from passing for a write of the
    // second.
    std::fill(out.begin(), out.end(), 7);
    DilateTexels(source.data(), out.data(), 3, 3, charts);
    EXPECT_EQ(At(out, 3, 1, 1), (Texel{7, 7, 7, 7}));
    // Texel (0, 1) has the same chart number as the corner and is still filled, so the map holds
    // back the centre alone here, not the whole pass.
    EXPECT_EQ(At(out, 3, 0, 1), (Texel{200, 100, 50, 255}));

    // Two neighbours are weighted by their alpha; alpha is their mean.
    std::vector<uint8_t> two(2 * 2 * 4, 0);
    // An opaque red texel lies beside a blue one with alpha 51, which is 51 / 255 = 0.2.
    const uint8_t a[4] = {255, 0, 0, 255}, b[4] = {0, 0, 255, 51};
    std::copy(a, a + 4, two.begin());
    std::copy(b, b + 4, two.begin() + 4);
    std::vector<uint8_t> twoOut(two.size(), 0);
    DilateTexels(two.data(), twoOut.data(), 2, 2, nullptr);
    // Texel (0, 1) touches both. Their weights are 1 and 0.2, 1.2 in sum: red is 255 x 1 / 1.2 =
    // 212.5, blue is 255 x 0.2 / 1.2 = 42.5, and alpha is (255 + 51) / 2 = 153. The empty texel
    // (1, 1) does not count towards the mean, which would otherwise be 102.
    const Texel t = At(twoOut, 2, 0, 1);
    // red 1 / 1.2, blue 0.2 x 0.2 / 1.2, alpha 1.2 / 2.
    EXPECT_NEAR(t[0], 212, 1);
    EXPECT_EQ(t[1], 0);
    EXPECT_NEAR(t[2], 42, 1);
    EXPECT_NEAR(t[3], 153, 1);
}

TEST(MetaPassPostprocessTest, BoxFilterTruncatesAndDilationRunsBeforeIt)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 2, 2, 3, 4, 9, 9, 9, 9, 255, 255, 255, 255,
                                   2, 2, 3, 4, 2, 2, 3, 5, 9, 9, 9, 9, 255, 255, 255, 255};
    // The filter works in place: the 4 x 2 image becomes 2 x 1, packed at the start of the same
    // buffer, hence the width of 2 in the reads below. The right block gives (9 + 255 + 9 + 255)
    // >> 2 = 132.
    DownsampleBox2x2(pixels.data(), 4, 2);
    EXPECT_EQ(At(pixels, 2, 0, 0), (Texel{1, 2, 3, 4})) << "7 >> 2, 17 >> 2";
    EXPECT_EQ(At(pixels, 2, 1, 0), (Texel{132, 132, 132, 132}));

    // 4 x 4 with the left column covered: one dilation pass reaches column 1,
    // so the left half of the result is solid and the right half empty.
    std::vector<uint8_t> image(4 * 4 * 4, 0);
    // Sets the four channels of the texel at x = 0 in each row, alpha included, since alpha is
    // what marks it as covered.
    for (int y = 0; y < 4; ++y)
        for (int c = 0; c < 4; ++c)
            image[(size_t(y) * 4) * 4 + c] = 255;
    uint8_t out[2 * 2 * 4];
    // Dilation has to come first. Without it the left blocks would average two covered and two
    // empty texels to 127 instead of 255.
    DilateAndDownsample(image, 4, 4, 1, 1, out, nullptr);
    EXPECT_EQ(Texel({out[0], out[1], out[2], out[3]}), (Texel{255, 255, 255, 255}));
    EXPECT_EQ(Texel({out[4], out[5], out[6], out[7]}), (Texel{0, 0, 0, 0}));

    // A chart map with fewer entries than texels is not read.
    const uint32_t tooSmall[1] = {9};
    MetaChartMap chart{tooSmall, 1, 1};
    uint8_t withChart[2 * 2 * 4];
    DilateAndDownsample(image, 4, 4, 1, 1, withChart, &chart);
    EXPECT_TRUE(std::equal(out, out + sizeof(out), withChart));

    // Without the postprocess the image is taken as it is, full size; with
    // it, the same passes as above.
    std::vector<uint8_t> copied(image.size(), 7);
    // The flag decides how much is written: 4 x 4 texels, 64 bytes, without the postprocess, but 2
    // x 2 texels, 16 bytes, with it. The output buffer must be sized to match.
    PostprocessMetaImage(image, 4, 4, copied.data(), 1, 1, false, nullptr);
    EXPECT_EQ(copied, image);
    uint8_t processed[2 * 2 * 4];
    PostprocessMetaImage(image, 4, 4, processed, 1, 1, true, nullptr);
    EXPECT_TRUE(std::equal(out, out + sizeof(out), processed));
}

TEST(MetaPassPostprocessTest, EmissionFlagsNameRealtimeAndBakedUnlessExcluded)
{
    // Bit 0 stands for realtime, bit 1 for baked, and bit 2 overrules both: 5 is 4 + 1 and still
    // counts as neither.
    struct Case
    {
        uint32_t flags;
        bool realtime, baked;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true},
                 {5, false, false}, {6, false, false}, {7, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsRealtimeEmissive(c.flags), c.realtime) << c.flags;
        EXPECT_EQ(IsBakedEmissive(c.flags), c.baked) << c.flags;
    }
}

TEST(MetaPassRecordsTest, AStaticallyBatchedRendererDividesItsOwnRectangleOutOfItsSystemScaleOffset)
{
    objects_test::EnsureObjectModel();
    // One submesh: a renderer with a subset index draws from a static batch.
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetVertices(positions, 3);
    mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, 0);
    auto makeRenderer = [&](bool batched)
    {
        Velto::GameObject& go = CreateGameObject("GI", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
        renderer->SetMaterialCount(1);
        // The subset index is what makes the renderer count as batched. The assertions on
        // GetStaticBatchMeshID below confirm this before the records rely on it.
        if (batched)
            renderer->SetSubsetIndex(0, 0);
        renderer->m_LightmapSTDynamic = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
        return renderer;
    };
    MeshRenderer* batched = makeRenderer(true);
    MeshRenderer* single = makeRenderer(false);
    // Its own rectangle off both axes' origins.
    MeshRenderer* offset = makeRenderer(true);
    offset->m_LightmapSTDynamic = Vector4f(0.5f, 0.25f, 0.25f, 0.5f);
    MeshRenderer* gone = makeRenderer(true);
    // The ID is taken while the renderer still exists; after the destruction below, it is all that
    // may still be used of it.
    const InstanceID goneID = gone->GetInstanceID();
    DestroyGameObjectHierarchy(gone->GetGameObject());
    ASSERT_NE(batched->GetStaticBatchMeshID(), 0);
    ASSERT_EQ(single->GetStaticBatchMeshID(), 0);

    // For a batched renderer, the applied scale is the stored scale divided by its own, and the
    // applied offset is the stored offset minus its own offset times the applied scale. For the
    // offset renderer in y: 1 / 0.25 = 4 and 0 - 0.5 x 4 = -2. An unbatched renderer, or one that
    // no longer exists, keeps the stored values.
    struct Case
    {
        InstanceID renderer;
        Vector4f stored, applied;
    } cases[] = {
        {batched->GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(2, 2, -0.5f, 0)},
        {batched->GetInstanceID(), Vector4f(0.5f, 0.25f, 0.5f, 0.5f), Vector4f(1, 0.5f, 0.25f, 0.5f)},
        {offset->GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(2, 4, -0.5f, -2)},
        {single->GetInstanceID(), Vector4f(0.5f, 0.25f, 0.5f, 0.5f), Vector4f(0.5f, 0.25f, 0.5f, 0.5f)},
        {goneID, Vector4f(0.5f, 0.25f, 0.5f, 0.5f), Vector4f(0.5f, 0.25f, 0.5f, 0.5f)},
    };
    std::vector<EnlightenRendererInformation> renderers;
    for (const Case& c : cases)
    {
        EnlightenRendererInformation info;
        info.renderer = c.renderer;
        info.dynamicLightmapSTInSystem = c.stored;
        info.systemId = 0;
        renderers.push_back(info);
    }
    EnlightenSystemInformation system;
    // One system owns the whole list, so asking for system 0 must yield a record for each of the
    // five entries.
    system.rendererSize = uint32_t(renderers.size());
    system.atlasIndex = 0;
    EnlightenSceneMapping mapping;
    mapping.Assign(renderers, {system}, {EnlightenSystemAtlasInformation{}}, {});

    const std::vector<MetaRendererRecord> records = BuildSystemMetaRecords(mapping, 0);
    // The count includes the destroyed renderer: its entry is passed on, not dropped, and the
    // records keep the order of the mapping, which lets them be compared by index.
    ASSERT_EQ(records.size(), std::size(cases));
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].rendererInstanceID, cases[i].renderer);
        const float* st = records[i].lightmapST;
        // The scales and offsets are short binary fractions, so the divisions come out exact and
        // need no tolerance.
        EXPECT_EQ(Vector4f(st[0], st[1], st[2], st[3]), cases[i].applied);
    }
    // The only valid index is 0. One past the end and a negative index both give an empty list.
    EXPECT_TRUE(BuildSystemMetaRecords(mapping, 1).empty()) << "no such system";
    EXPECT_TRUE(BuildSystemMetaRecords(mapping, -1).empty());

    // The fourth object was destroyed above. The mesh goes last, after the mesh filters that refer
    // to it.
    DestroyGameObjectHierarchy(batched->GetGameObject());
    DestroyGameObjectHierarchy(single->GetGameObject());
    DestroyGameObjectHierarchy(offset->GetGameObject());
    DestroySingleObject(mesh);
}

namespace
{
// Shared ground for the rendering tests: a GLES target, a scene, a shader with a META pass and a
// quad. A test calls Record to put a coloured object into the scene, then hands the records to a
// render function and checks the bytes that come back.
class MetaPassGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        target = GLESTarget::Create(16, 16, &why);
        // Without a GLES target the test is skipped, not failed. The skip leaves SetUp here, but
        // TearDown still runs, so it has to cope with a fixture that is only partly set up.
        if (target == nullptr)
            GTEST_SKIP() << why;
        GetRendererScene().Clear();
        // The pool is global and may exist already from an earlier test, so it is created only
        // when there is none.
        if (GetTemporaryRenderTexturePool() == nullptr)
            InitTemporaryRenderTexturePool();
        shader = NewObject<Shader>();
        shader->Reset();
        shader->SetScript(EngineString(gi_test::SurfaceShader("Test/MetaSurface", false)));
        scene->assets.push_back(shader);
        // A quad over the whole of UV set 1.
        quad = NewObject<Mesh>();
        quad->Reset();
        scene->assets.push_back(quad);
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uv1[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        quad->SetVertices(positions, 4);
        // The corners of this UV set are 0 and 1, so a record's scale and offset directly give the
        // rectangle the quad covers in the target. The positions play no part in where it lands.
        quad->SetUv(1, uv1, 4, 2);
        quad->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup: the scene's objects and the pooled textures go
        // while the GLES target they were made under still exists, and the target goes last.
        scene.reset();
        GetRendererScene().Clear();
        ReleaseAllTemporaryRenderTextures();
        target.reset();
    }
    // Makes a material and an object that draws the quad with it, and returns a record naming the
    // renderer by ID. The shader is read from the member at the time of the call, so a test that
    // wants another one must assign it before calling. st must point to four floats.
    MetaRendererRecord Record(const ColorRGBA& albedo, const ColorRGBA& emission, uint32_t lightmapFlags,
                              const float st[4])
    {
        Material* material = scene->MakeMaterial(shader, albedo);
        material->SetColor(FastPropertyName::IndexForName("_EmissionColor"), emission);
        material->SetLightmapFlags(lightmapFlags);
        MeshRenderer& renderer = scene->MakeMeshObject(quad, material, Vector3f(0, 0, 0), 1.0f);
        MetaRendererRecord record;
        record.rendererInstanceID = renderer.GetInstanceID();
        std::copy(st, st + 4, record.lightmapST);
        return record;
    }

    std::unique_ptr<GLESTarget> target;
    // Created with the fixture and not in SetUp, so it is there even when SetUp skips.
    std::unique_ptr<SceneObjects> scene = std::make_unique<SceneObjects>();
    Shader* shader = nullptr;
    Mesh* quad = nullptr;
};

::testing::AssertionResult Near(const Texel& got, const Texel& want)
{
    // Two steps of 255 are allowed per channel, because a colour such as 0.5 falls between two
    // bytes (127.5). The casts to int make the message print numbers instead of characters.
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(got[i]) - int(want[i])) > 2)
            return ::testing::AssertionFailure() << "got (" << int(got[0]) << ", " << int(got[1]) << ", "
                                                 << int(got[2]) << ", " << int(got[3]) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(MetaPassGLES, AlbedoLandsWhereTheRecordsScaleAndOffsetPutTheRendererAndIsHalved)
{
    // The lower-left quarter of an 8 x 8 target, halved to 4 x 4.
    const float quarter[4] = {0.5f, 0.5f, 0, 0};
    std::vector<MetaRendererRecord> records = {Record(ColorRGBA(1, 0.5f, 0.25f, 1), ColorRGBA(0, 0, 0, 1), 1, quarter)};
    // A record that names no mesh renderer draws nothing and fails nothing.
    MetaRendererRecord stray;
    // The ID belongs to a live object of the wrong type, a mesh, so it can be looked up but yields
    // no renderer.
    stray.rendererInstanceID = quad->GetInstanceID();
    records.push_back(stray);
    // The 99s show that the call writes the buffer: a texel left alone could pass neither for the
    // colour nor for zero.
    std::vector<uint8_t> albedo(4 * 4 * 4, 99);
    ASSERT_TRUE(RenderAlbedoTexture(8, 8, records, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
    EXPECT_TRUE(Near(At(albedo, 4, 0, 0), Texel{255, 128, 64, 255}));
    EXPECT_TRUE(Near(At(albedo, 4, 1, 1), Texel{255, 128, 64, 255}));
    EXPECT_EQ(At(albedo, 4, 3, 3), (Texel{0, 0, 0, 0})) << "outside the renderer and its dilation";
    // The quad covers columns 0 to 3 and dilation adds column 4. Texel 2 of the halved image
    // merges columns 4 and 5, two covered texels and two empty ones: 510 >> 2 = 127, cut off and
    // not rounded to 128.
    EXPECT_EQ(At(albedo, 4, 2, 0)[3], 127) << "half covered after one dilation pass";

    // Without lighting settings the albedo boost is 1.
    const ShaderPropertySheet& globals = GetSharedPassContext().properties;
    const float* oneOverBoost = globals.FindFloat(FastPropertyName::IndexForName("velto_OneOverOutputBoost"));
    const float* maxOutput = globals.FindFloat(FastPropertyName::IndexForName("velto_MaxOutputValue"));
    // FindFloat returns a pointer that is null for a property never set, so both are checked
    // before they are read.
    ASSERT_NE(oneOverBoost, nullptr);
    ASSERT_NE(maxOutput, nullptr);
    EXPECT_EQ(*oneOverBoost, 1.0f);
    EXPECT_EQ(*maxOutput, 0.97f);
}

// The passes learn the project's colour space through a global float left
// set after the call: 1 in linear space, 0 in gamma space.
TEST_F(MetaPassGLES, TheLinearSpaceFlagFollowsTheColourSpace)
{
    const ShaderPropertySheet& globals = GetSharedPassContext().properties;
    // Linear comes first on purpose: the flag is then still 1 when the gamma round starts, so
    // reading 0 shows that the call writes it each time and not only in linear space.
    for (const bool linear : {true, false})
    {
        if (linear)
            velto::test::ProvideLinearColorSpace();
        std::vector<uint8_t> albedo(2 * 2 * 4, 99);
        ASSERT_TRUE(RenderAlbedoTexture(4, 4, {}, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
        const float* flag = globals.FindFloat(FastPropertyName::IndexForName("velto_UseLinearSpace"));
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(*flag, linear ? 1.0f : 0.0f) << (linear ? "linear" : "gamma");
        // Undoes the linear setting so that the next round, and tests that run later, start in
        // gamma space.
        velto::test::ClearColorSpaceSlots();
    }
}

TEST_F(MetaPassGLES, EmissionDrawsOnlyMaterialsMarkedForTheRequestedKind)
{
    const float whole[4] = {1, 1, 0, 0};
    // A material is drawn when one of its kinds is among those requested: baked alone fails a
    // realtime request but passes a request for both. The excluding bit in 5 wins over whatever is
    // requested.
    struct Case
    {
        uint32_t lightmapFlags;
        uint32_t request;
        bool drawn;
    } cases[] = {{1, kMetaRealtimeEmission, true},
                 {2, kMetaRealtimeEmission, false},
                 {2, kMetaRealtimeEmission | kMetaBakedEmission, true},
                 {5, kMetaRealtimeEmission | kMetaBakedEmission, false}};
    for (const Case& c : cases)
    {
        // Objects of earlier cases stay in the scene. The second case still expects nothing drawn,
        // although the first left a realtime emitter there, so rendering goes by the records and
        // not by the scene.
        std::vector<MetaRendererRecord> records = {
            Record(ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 1, 0, 1), c.lightmapFlags, whole)};
        std::vector<uint8_t> emission(2 * 2 * 4, 99);
        ASSERT_TRUE(RenderEmissionTexture(4, 4, records, emission.data(), 1, 1, c.request, true, nullptr));
        // An undrawn texel has zero alpha as well. A material drawn in black would leave alpha at
        // 255, so the two cannot be confused.
        EXPECT_TRUE(Near(At(emission, 2, 1, 1), c.drawn ? Texel{0, 255, 0, 255} : Texel{0, 0, 0, 0}))
            << "flags " << c.lightmapFlags << " request " << c.request;
    }
}

TEST_F(MetaPassGLES, InLinearSpaceAlbedoRendersIntoAnSRGBTargetAndEmissionIntoALinearOne)
{
    // Emission is linear data whatever the colour space; albedo follows it.
    // The targets are the pool's: what a pass gives back shows its kind.
    const float whole[4] = {1, 1, 0, 0};
    velto::test::ProvideLinearColorSpace();
    std::vector<MetaRendererRecord> records = {
        Record(ColorRGBA(0.5f, 0.5f, 0.5f, 1), ColorRGBA(0.5f, 0.5f, 0.5f, 1), 1, whole)};
    const auto targetsOf = [&](bool emission)
    {
        // Emptying the pool first means that the textures found in it afterwards were put there by
        // this one call.
        ReleaseAllTemporaryRenderTextures();
        std::vector<uint8_t> out(2 * 2 * 4, 99);
        EXPECT_TRUE(emission ? RenderEmissionTexture(4, 4, records, out.data(), 1, 1, kMetaRealtimeEmission, true,
                                                     nullptr)
                             : RenderAlbedoTexture(4, 4, records, out.data(), 1, 1, kMetaAlbedo, true, nullptr));
        std::vector<bool> srgb;
        // The free list holds IDs, which are resolved and then filtered by the 4 x 4 size of the
        // target, so pooled textures of another size do not count.
        for (const auto& entry : GetTemporaryRenderTexturePool()->freeList)
            if (auto* t = dynamic_instanceid_cast<RenderTexture>(Object::IDToPointer(entry.texture));
                t != nullptr && t->GetWidth() == 4 && t->GetHeight() == 4)
                srgb.push_back(t->GetSRGBReadWrite());
        return srgb;
    };
    // Comparing whole vectors also fixes the number: exactly one 4 x 4 target is given back by
    // each call.
    EXPECT_EQ(targetsOf(false), std::vector<bool>{true});
    EXPECT_EQ(targetsOf(true), std::vector<bool>{false});
    velto::test::ClearColorSpaceSlots();
}

// The META pass is found and applied in the shader's active subshader: a
// first subshader above the level of detail allowed (its META pass draws
// magenta) is passed over for the second.
TEST_F(MetaPassGLES, TheMetaPassIsAppliedFromTheActiveSubShader)
{
    std::string magenta = gi_test::kMetaPass;
    const std::string colour = "velto_MetaFragmentControl.x > 0.5 ? vec4(_Color.rgb, 1.0) : vec4(_EmissionColor.rgb, 1.0)";
    const size_t at = magenta.find(colour);
    // If the shared shader text changes and the expression is no longer found, the test stops here
    // instead of going on with two subshaders that look alike.
    ASSERT_NE(at, std::string::npos);
    magenta.replace(at, colour.size(), "vec4(1.0, 0.0, 1.0, 1.0)");
    const std::string text = std::string("Shader \"Test/TwoSubShaders\" {\n    Properties {\n"
                                         "        _Color (\"Color\", Color) = (1, 1, 1, 1)\n"
                                         "        _EmissionColor (\"Emission\", Color) = (0, 0, 0, 1)\n    }\n"
                                         "    SubShader {\n        LOD 300\n") +
                             magenta + "    }\n    SubShader {\n        LOD 100\n" + gi_test::kMetaPass +
                             "    }\n    Fallback Off\n}";
    const int lod = Shader::GetGlobalMaximumLOD();
    // With a limit of 200 the first subshader (LOD 300) is too detailed and the second (LOD 100)
    // fits, so the active index is 1. The limit is global, hence the saved value that is put back
    // below.
    Shader::SetGlobalMaximumLOD(200);
    // Replaces the fixture's shader, so the call to Record below builds its material from the
    // two-subshader text.
    shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text.c_str()));
    scene->assets.push_back(shader);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    const float whole[4] = {1, 1, 0, 0};
    std::vector<MetaRendererRecord> records = {Record(ColorRGBA(0, 0.5f, 1, 1), ColorRGBA(0, 0, 0, 1), 1, whole)};
    std::vector<uint8_t> albedo(2 * 2 * 4, 99);
    // EXPECT and not ASSERT: a failing ASSERT would leave the test before the next line restores
    // the global limit.
    EXPECT_TRUE(RenderAlbedoTexture(4, 4, records, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
    Shader::SetGlobalMaximumLOD(lod);
    // The colours are chosen so that the wrong subshader cannot pass: magenta would give 255, 0,
    // 255.
    EXPECT_TRUE(Near(At(albedo, 2, 1, 1), Texel{0, 128, 255, 255}));
}

TEST_F(MetaPassGLES, WithoutRecordsTheResultIsZeroAndAMaterialWithoutMetaPassIsReported)
{
    std::vector<uint8_t> albedo(2 * 2 * 4, 99);
    ASSERT_TRUE(RenderAlbedoTexture(4, 4, {}, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
    EXPECT_EQ(albedo, std::vector<uint8_t>(albedo.size(), 0));
    // The pass's own image: one cleared RGBA texel for each of the target's.
    std::vector<uint8_t> image(7, 99);
    // The vector goes in with 7 bytes and must come out with 4 x 2 x 4 = 32, so the function sizes
    // it itself and the caller need not.
    ASSERT_TRUE(RenderMetaPassToImage(kMetaModeAlbedo, 4, 2, {}, kMetaAlbedo, image));
    EXPECT_EQ(image, std::vector<uint8_t>(4 * 2 * 4, 0));
    // A target without texels renders nothing and says so.
    std::vector<uint8_t> untouched(4 * 4 * 4, 42);
    EXPECT_FALSE(RenderAlbedoTexture(0, 4, {}, untouched.data(), 1, 1, kMetaAlbedo, true, nullptr));
    EXPECT_FALSE(RenderEmissionTexture(4, 0, {}, untouched.data(), 1, 1, kMetaRealtimeEmission, true, nullptr));
    // When the call returns false the output keeps its old contents, so a caller must check the
    // result before using the buffer.
    EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 42));

    // A material whose shader has no META pass falls back to the default
    // material, which has none here either.
    Shader* plain = scene->LoadBuiltinShader("Internal-BlitCopy.shader");
    ASSERT_NE(plain, nullptr);
    Material* material = scene->MakeMaterial(plain, ColorRGBA(1, 1, 1, 1));
    MeshRenderer& renderer = scene->MakeMeshObject(quad, material, Vector3f(0, 0, 0), 1.0f);
    MetaRendererRecord record;
    record.rendererInstanceID = renderer.GetInstanceID();
    // Capturing starts just before the call, so lines logged while the scene was set up are not
    // counted.
    velto::test::ScopedLogCapture capture(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    // A missing META pass is logged but is no failure: the call still returns true and the entry
    // just leaves no texels.
    ASSERT_TRUE(RenderAlbedoTexture(4, 4, {record}, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
    size_t lines = 0;
    // The comparison adds 1 for a line that contains the message and 0 for any other.
    for (const auto& line : capture.ConsoleLines())
        lines += line.text.find("GI: material does not have Meta pass") != std::string::npos;
    EXPECT_EQ(lines, 2u) << "one per drawing of the entry (solid, then wireframe)";
    EXPECT_EQ(albedo, std::vector<uint8_t>(albedo.size(), 0));
}

TEST_F(MetaPassGLES, TheStandardShadersMetaPassGivesItsAlbedoClampedAndItsEmissionAsRGBM)
{
    Shader* standard = scene->LoadBuiltinShader("Standard.shader");
    ASSERT_NE(standard, nullptr);
    // Confirms that the shader has a META pass at all, since without one the render calls would
    // still succeed and only give zeros.
    ASSERT_GE(GetMetaPassIndex(scene->MakeMaterial(standard, ColorRGBA(1, 1, 1, 1))), 0);
    shader = standard;
    const float whole[4] = {1, 1, 0, 0};
    std::vector<MetaRendererRecord> records = {Record(ColorRGBA(1, 0.5f, 0.25f, 1), ColorRGBA(2, 1, 0, 1), 1, whole)};
    std::vector<uint8_t> albedo(2 * 2 * 4, 99);
    // Red 1 is held to 0.97, and 0.97 x 255 = 247. Green and blue lie below the limit and come
    // through as 128 and 64.
    ASSERT_TRUE(RenderAlbedoTexture(4, 4, records, albedo.data(), 1, 1, kMetaAlbedo, true, nullptr));
    // Full red stays below one (the largest output value, 0.97).
    EXPECT_TRUE(Near(At(albedo, 2, 1, 1), Texel{247, 128, 64, 255}));

    // Emission brighter than one survives: RGBM over the emissive range the
    // runtime hands the solver.
    std::vector<uint8_t> emission(2 * 2 * 4, 99);
    ASSERT_TRUE(RenderEmissionTexture(4, 4, records, emission.data(), 1, 1, kMetaRealtimeEmission, true, nullptr));
    const Texel e = At(emission, 2, 1, 1);
    // Decodes RGBM: alpha times the range of 97 gives the multiplier for the three colours. A red
    // of 2 needs a multiplier of about 2 or more; alpha 6, for example, gives 6 / 255 x 97 = 2.28.
    // One step of a colour byte is then worth about 0.009, well within the tolerance of 0.05.
    const float m = e[3] / 255.0f * 97.0f;
    EXPECT_NEAR(e[0] / 255.0f * m, 2.0f, 0.05f);
    EXPECT_NEAR(e[1] / 255.0f * m, 1.0f, 0.05f);
    EXPECT_EQ(e[2], 0);
}
