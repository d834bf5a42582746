// SpriteRenderer: render data from the sprite source, batched runs of at most
// 2048 indices, the per-renderer external-alpha variant, colours and bounds.
#include "core/math/ColorSpace.h"
#include "tests/support/LinearColorSpace.h"
#include "core/base/Service.h"
#include "core/math/RendererBounds.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/meshes/BatchVertexTransform.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
using meshes_test::ScopedRecordingDevice;
using velto::test::ScopedLogCapture;

// Sprites of a chosen index count, with an alpha texture for some.
struct FakeSprite
{
    // The data view handed to the renderer points straight into these vectors, so they must not be
    // resized while a draw or a geometry lookup uses them.
    std::vector<SpriteRenderVertex> vertices;
    std::vector<uint16_t> indices;
    // Zero stands for "no alpha texture": FakeSource derives hasAlphaTexture from it.
    TextureID alpha = 0;
    uint32_t fence = 0;
    bool fenceValid = false;
};
// A std::map never moves its nodes, so the fence pointers and FakeSprite references taken from it
// stay valid while further sprites are added.
std::map<InstanceID, FakeSprite>& Fakes()
{
    static std::map<InstanceID, FakeSprite> fakes;
    return fakes;
}

// Render-data lookups since the last reset.
int gLookups = 0;

// Answers from Fakes() by instance ID. For an unregistered sprite it returns false and leaves the
// view as it was.
bool FakeSource(Sprite& sprite, SpriteRenderDataView& out)
{
    // Counted before the search, so a failed lookup counts as well.
    ++gLookups;
    auto it = Fakes().find(sprite.GetInstanceID());
    if (it == Fakes().end())
        return false;
    FakeSprite& f = it->second;
    out.vertices = f.vertices.data();
    out.vertexCount = uint32_t(f.vertices.size());
    out.indices = f.indices.data();
    out.indexCount = uint32_t(f.indices.size());
    // One fixed texture for each fake sprite, so batches are not split by texture; the
    // external-alpha test reads this 5 back under _MainTex.
    out.texture = 5;
    out.alphaTexture = f.alpha;
    out.hasAlphaTexture = f.alpha != 0;
    out.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.1f));
    // The view carries addresses inside the map's record, so a fence written during a draw can
    // still be read from Fakes() afterwards.
    out.fence = &f.fence;
    out.fenceValid = &f.fenceValid;
    return true;
}

struct SpriteFixture : testing::Test
{
    void SetUp() override
    {
        // Static storage, because Set takes the address and the lookups come long after SetUp has
        // returned.
        static const SpriteRenderDataSource kFakeSource{&FakeSource};
        Service<const SpriteRenderDataSource>::Set(&kFakeSource);
    }
    // GameObjects go before the sprites, so the renderers are gone when the sprites they refer to
    // are destroyed. The fake data goes last.
    void TearDown() override
    {
        Service<const SpriteRenderDataSource>::Set(nullptr);
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        for (Sprite* s : sprites)
            DestroySingleObject(s);
        // The map outlives the fixture; clearing it keeps one test's entries from answering for a
        // sprite of a later test.
        Fakes().clear();
    }
    // Registers the fake data before SetSprite, so a lookup made from then on finds it. The
    // fixture owns both the sprite and the GameObject and destroys them in TearDown.
    SpriteRenderer* MakeSprite(uint32_t indexCount, TextureID alpha = 0)
    {
        Sprite* sprite = NewObject<Sprite>();
        sprites.push_back(sprite);
        FakeSprite& f = Fakes()[sprite->GetInstanceID()];
        // A triangle strip's worth of vertices: 6 indices give 6 / 3 + 2 = 4 vertices, 600 give
        // 202. Zero indices still give 2 vertices. The indices are all 0, so they stay in range
        // for each size.
        f.vertices.assign(indexCount / 3 + 2, SpriteRenderVertex{0, 0, 0, 0, 0});
        f.indices.assign(indexCount, 0);
        f.alpha = alpha;
        // The component names are a variable argument list that the nullptr ends.
        Velto::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
        renderer->SetSprite(sprite->GetInstanceID());
        return renderer;
    }
    std::vector<Velto::GameObject*> objects;
    // A test that destroys a sprite itself must take it out of this list first, or TearDown
    // destroys it a second time.
    std::vector<Sprite*> sprites;
};

// Gives each renderer an identity matrix and leaves the last two fields at zero. Callers pass the
// result on as a raw pointer, so they must keep the vector alive during the draw.
std::vector<SpriteBatchEntry> Entries(const std::vector<SpriteRenderer*>& renderers)
{
    std::vector<SpriteBatchEntry> entries;
    for (SpriteRenderer* r : renderers)
        entries.push_back(SpriteBatchEntry{Matrix4x4f(Matrix4x4f::IdentityTag{}), r, 0, 0});
    return entries;
}

// Checks how runs are cut: sprites are added in order while the sum stays within 2048 indices.
// Three sprites of 600 make 1800 and a fourth would make 2400, so ten of them split 3 + 3 + 3 + 1.
TEST_F(SpriteFixture, RunsHoldAtMost2048IndicesAndLargeSpritesGoAlone)
{
    ScopedRecordingDevice device;
    std::vector<SpriteRenderer*> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(MakeSprite(600));
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    const std::vector<SpriteBatchEntry> entries = Entries(ten);
    device->GetRecordingVBO()->drawn.clear();
    // Reset after the sprites are made, so lookups caused by SetSprite are not counted with those
    // of the draw.
    gLookups = 0;
    // The call is made on the first renderer but draws each entry of the list.
    ten[0]->RenderBatched(entries.data(), int(entries.size()), channels);
    EXPECT_EQ(gLookups, 10) << "runs are sized and drawn from one lookup per sprite";
    std::vector<uint32_t> runs;
    for (const velto::test::DrawnChunk& d : device->GetRecordingVBO()->drawn)
        runs.push_back(d.indexCount);
    EXPECT_EQ(runs, (std::vector<uint32_t>{1800, 1800, 1800, 600}));
    EXPECT_TRUE(Fakes()[ten[0]->GetSpriteID()].fenceValid) << "batched sprites carry the draw's CPU fence";

    // 3000 is over the limit by itself, so it gets its own run. The two sprites of 300 would fit
    // together, yet they stay apart because the large one lies between them and the draw order is
    // kept.
    std::vector<SpriteRenderer*> mixed = {MakeSprite(300), MakeSprite(3000), MakeSprite(300)};
    const std::vector<SpriteBatchEntry> second = Entries(mixed);
    device->GetRecordingVBO()->drawn.clear();
    mixed[0]->RenderBatched(second.data(), int(second.size()), channels);
    runs.clear();
    for (const velto::test::DrawnChunk& d : device->GetRecordingVBO()->drawn)
        runs.push_back(d.indexCount);
    EXPECT_EQ(runs, (std::vector<uint32_t>{300, 3000, 300}));
}

// Follows a single sprite through Render, then through a refused chunk on both the single and the
// batched path. The size of the drawn list is carried from step to step, so the steps depend on
// their order.
TEST_F(SpriteFixture, OneSpriteDrawsThroughAChunkAndExtraMaterialsWarn)
{
    ScopedRecordingDevice device;
    SpriteRenderer* renderer = MakeSprite(6);
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    device->GetRecordingVBO()->drawn.clear();
    renderer->Render(0, channels);
    ASSERT_EQ(device->GetRecordingVBO()->drawn.size(), 1u);
    // 12 bytes of position, 4 of packed colour and 8 of texture coordinates make 24.
    EXPECT_EQ(device->GetRecordingVBO()->drawn[0].stride, 24u) << "position, colour, uv";
    EXPECT_EQ(device->GetRecordingVBO()->drawn[0].indexCount, 6u);
    const int mainTex = FastPropertyName::IndexForName("_MainTex");
    EXPECT_NE(device->GetRecordingVBO()->drawn[0].properties.Find(mainTex), nullptr)
        << "the sprite's textures come with the draw";
    ScopedLogCapture log;
    // Material index 1 only logs the warning; the recorded draw count stays at 1.
    renderer->Render(1, channels);
    EXPECT_EQ(log.Count("has more than 1 material attached to its SpriteRenderer"), 1u);
    EXPECT_EQ(device->GetRecordingVBO()->drawn.size(), 1u);
    // From here the recording buffer refuses chunks. The sprite's property block is meant for the
    // draw that did not happen, and if it stayed pending the next draw would pick up these
    // textures.
    device->GetRecordingVBO()->failRequests = true;
    renderer->Render(0, channels);
    EXPECT_EQ(device->GetRecordingVBO()->drawn.size(), 1u) << "a refused chunk skips the draw";
    EXPECT_TRUE(device->PendingPropertyBlock().IsEmpty()) << "and hands no block to a later draw";
    const std::vector<SpriteBatchEntry> run = Entries({renderer, MakeSprite(6)});
    renderer->RenderBatched(run.data(), int(run.size()), channels);
    EXPECT_TRUE(device->PendingPropertyBlock().IsEmpty());
    device->GetRecordingVBO()->failRequests = false;
    // Both sprites hold 6 indices and share their textures, so they form one run of 12: the count
    // goes from 1 to 2, not to 3.
    renderer->RenderBatched(run.data(), int(run.size()), channels);
    ASSERT_EQ(device->GetRecordingVBO()->drawn.size(), 2u);
    EXPECT_NE(device->GetRecordingVBO()->drawn[1].properties.Find(mainTex), nullptr);
}

// The external-alpha variant belongs to each renderer: updating one sprite
// renderer never decides the variant of another that shares the material.
TEST_F(SpriteFixture, TheExternalAlphaVariantIsChosenPerRenderer)
{
    // Created outside MakeSprite, so the fixture does not know it and the test destroys it at its
    // end.
    Material* shared = NewObject<Material>();
    SpriteRenderer* withAlpha = MakeSprite(6, 9);
    SpriteRenderer* without = MakeSprite(6);
    withAlpha->SetMaterial(shared->GetInstanceID(), 0);
    without->SetMaterial(shared->GetInstanceID(), 0);
    // The renderer with alpha is updated first. If the keyword were kept on the shared material,
    // the second update would switch it off again and the first check would fail.
    withAlpha->UpdateSpriteProperties();
    without->UpdateSpriteProperties();
    EXPECT_EQ(withAlpha->GetCustomProperties()->GetKeywordState(SpriteRenderer::kExternalAlphaKeyword), 1);
    EXPECT_EQ(without->GetCustomProperties()->GetKeywordState(SpriteRenderer::kExternalAlphaKeyword), 0);
    // The keyword and the alpha texture differ between the two blocks, and the hash has to show
    // it.
    EXPECT_NE(withAlpha->GetCustomProperties()->GetHash(), without->GetCustomProperties()->GetHash());
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    const uint32_t* texture = withAlpha->GetCustomProperties()->Find(mainTex.index, 1, 1);
    ASSERT_NE(texture, nullptr);
    // The texture ID that FakeSource hands out.
    EXPECT_EQ(*texture, 5u);
    // Setting the same sprite again leaves the block alone.
    const uint32_t hash = without->GetCustomProperties()->GetHash();
    without->SetSprite(without->GetSpriteID());
    EXPECT_EQ(without->GetCustomProperties()->GetHash(), hash);
    DestroySingleObject(shared);
}

// The renderer returns pointers into the source's own arrays, without a copy, and writes null to
// both when there is nothing to draw.
TEST_F(SpriteFixture, GeometryIsTheSpritesOwnOrNothing)
{
    SpriteRenderer* renderer = MakeSprite(6);
    const SpriteRenderVertex* vertices = nullptr;
    const uint16_t* indices = nullptr;
    renderer->GetSpriteGeometry(vertices, indices);
    // This reference survives the MakeSprite(0) below, which inserts into the same map.
    const FakeSprite& fake = Fakes()[renderer->GetSpriteID()];
    EXPECT_EQ(vertices, fake.vertices.data());
    EXPECT_EQ(indices, fake.indices.data());
    // This sprite still has 2 vertices, so the null vertex pointer can only come from the missing
    // indices.
    SpriteRenderer* empty = MakeSprite(0);
    empty->GetSpriteGeometry(vertices, indices);
    EXPECT_EQ(vertices, nullptr) << "no indices: no geometry";
    EXPECT_EQ(indices, nullptr);
    renderer->SetSprite(0);
    // Set to a non-null value first, so the null found afterwards was written by this call and is
    // not left over from the empty sprite.
    vertices = fake.vertices.data();
    renderer->GetSpriteGeometry(vertices, indices);
    EXPECT_EQ(vertices, nullptr);
    EXPECT_EQ(indices, nullptr);
}

// The batched draw keeps each renderer's sprite pointer between frames: a
// sprite replaced or destroyed in between must not be drawn from the old one.
TEST_F(SpriteFixture, BatchedDrawsFollowASpriteReplacedOrDestroyedBetweenFrames)
{
    // What happens to the renderer's sprite between the first and the second draw.
    enum Change
    {
        kNothing,
        kReplaced,
        kDestroyed,
        kOtherObjectDestroyed,
    };
    struct Case
    {
        const char* name;
        Change change;
        // Index counts of the runs expected from the second draw; an empty list means that nothing
        // is drawn.
        std::vector<uint32_t> second;
    };
    const Case cases[] = {
        {"unchanged", kNothing, {30}},
        {"sprite replaced", kReplaced, {60}},
        {"sprite destroyed", kDestroyed, {}},
        {"another object destroyed", kOtherObjectDestroyed, {30}},
    };
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedRecordingDevice device;
        SpriteRenderer* renderer = MakeSprite(30);
        // Has 60 indices against 30, so the recorded count tells which of the two sprites was
        // drawn.
        SpriteRenderer* other = MakeSprite(60);
        // Built once and used by both draws. An entry names the renderer, not the sprite, so the
        // change has to be noticed by the renderer.
        const std::vector<SpriteBatchEntry> entries = Entries({renderer});
        // Draws one frame and returns the index count of each run it recorded.
        auto draw = [&] {
            device->GetRecordingVBO()->drawn.clear();
            renderer->RenderBatched(entries.data(), 1, channels);
            std::vector<uint32_t> runs;
            for (const velto::test::DrawnChunk& d : device->GetRecordingVBO()->drawn)
                runs.push_back(d.indexCount);
            return runs;
        };
        // The first draw gives the renderer a sprite pointer to keep; without it the second draw
        // could not show a stale one.
        EXPECT_EQ(draw(), (std::vector<uint32_t>{30}));
        Sprite* first = renderer->GetSprite();
        if (c.change == kReplaced)
            renderer->SetSprite(other->GetSpriteID());
        if (c.change == kDestroyed)
        {
            // Taken off the list before it is destroyed. Its entry in Fakes() stays, so the empty
            // second draw does not come from the source refusing the sprite.
            sprites.erase(std::find(sprites.begin(), sprites.end(), first));
            DestroySingleObject(first);
        }
        // Destroying an unrelated sprite must not make the renderer lose its own.
        if (c.change == kOtherObjectDestroyed)
        {
            Sprite* spare = NewObject<Sprite>();
            DestroySingleObject(spare);
        }
        EXPECT_EQ(draw(), c.second);
    }
}

// Checks the vertex colour in both colour spaces, then the flags and bounds under a mirroring
// scale.
TEST_F(SpriteFixture, ColoursGoLinearAndMirroredSpritesKeepTheirWinding)
{
    SpriteRenderer* renderer = MakeSprite(6);
    renderer->SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    velto::test::ProvideLinearColorSpace();
    // Read while the linear colour space is provided and compared after it is cleared, so the
    // global setting does not last into the checks that follow.
    const Color32 linear = renderer->GetVertexColor();
    velto::test::ClearColorSpaceSlots();
    // A gamma value of 0.5 is about 0.214 in linear space, and 0.214 * 255 rounds to 55. Alpha is
    // not converted: 0.5 * 255 = 127.5 rounds to 128.
    EXPECT_EQ(linear, Color32(55, 55, 55, 128));
    EXPECT_EQ(renderer->GetVertexColor(), Color32(128, 128, 128, 128));

    // One negative axis is an odd number, the case the flag checked below names; a sprite renderer
    // must not report it.
    renderer->GetGameObject().GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    AABB world;
    renderer->TransformChanged();
    renderer->GetWorldAABB(world);
    EXPECT_EQ(renderer->GetTransformType() & kOddNegativeScaleTransform, 0);
    // Extents stay positive under the mirroring: |-1| * 0.5 = 0.5.
    EXPECT_EQ(world.m_Extent, Vector3f(0.5f, 0.5f, 0.1f));
    renderer->SetSprite(0);
    renderer->GetWorldAABB(world);
    EXPECT_EQ(world.m_Extent, Vector3f(0, 0, 0)) << "no sprite, no bounds";
}

// Colliders added beside a renderer size themselves to its bounds in the
// space of the GameObject's transform, whatever the transform holds.
TEST_F(SpriteFixture, CollidersReadARenderersBoundsInItsTransformsSpace)
{
    SpriteRenderer* renderer = MakeSprite(6);
    Velto::GameObject& go = renderer->GetGameObject();
    go.GetTransform().SetPosition(Vector3f(3, -2, 0));
    // In world space the bounds have centre (3, -2, 0) and extent (1, 2, 0.1). Brought back
    // through position and scale they must be the sprite's own again: centre 0, extent (0.5, 0.5,
    // 0.1).
    go.GetTransform().SetLocalScale(Vector3f(2, 4, 1));
    AABB out;
    ASSERT_TRUE(GetRendererBoundsInTransformSpace(go, out)) << "the renderers' module answers for them";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(out.m_Center[i], 0.0f, 1e-5f) << i;
        EXPECT_NEAR(out.m_Extent[i], Vector3f(0.5f, 0.5f, 0.1f)[i], 1e-5f) << i;
    }

    renderer->SetSprite(0);
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(go, out)) << "bounds without extent";
    // The output is overwritten on failure too, so a caller does not keep the bounds of the
    // earlier call.
    EXPECT_EQ(out, AABB::zero);
    Velto::GameObject& bare = CreateGameObject("Bare", "Transform", nullptr);
    objects.push_back(&bare);
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(bare, out)) << "no renderer";
}

TEST(BatchVertexTransform, OutputPackingAndTheNormalMatrix)
{
    // The normal starts at byte 12, the extra words at 24 and the tangent at 32, which are the
    // offsets passed below.
    struct Vertex
    {
        float p[3], n[3], extra[2], t[4];
    };
    const Vertex v = {{1, 2, 3}, {1, 0, 0}, {7, 8}, {0, 1, 0, -1}};
    Matrix4x4f m;
    m.MakeScale(Vector3f(2, 1, 1));
    float out[32];
    TransformBatchVertices(out, m, 1, &v, 12, 32, sizeof(Vertex), &v.extra, sizeof(Vertex), 8, 0);
    // The scale doubles the x of position and normal, since no flag asks for the inverse
    // transpose. The words 7 and 8 and the tangent's w of -1 are copied. Only the first 12 entries
    // are compared.
    const float expected[14] = {2, 2, 3, 2, 0, 0, 7, 8, 0, 1, 0, -1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // An offset of -1 leaves that attribute out, and here there are no extra words either. The
    // normal is not brought back to unit length: 1 / 2 stays 0.5.
    TransformBatchVertices(out, m, 1, &v, 12, -1, sizeof(Vertex), nullptr, 0, 0, kBatchTransformNonUniformScale);
    EXPECT_EQ(out[3], 0.5f) << "the inverse transpose halves x";
    TransformBatchVertices(out, m, 1, &v, -1, 32, sizeof(Vertex), &v.extra, sizeof(Vertex), 8, 0);
    EXPECT_EQ(out[3], 7.0f) << "a tangent without a normal: position, words, tangent";
    // Output is packed without gaps: position in 0 to 2, words in 3 and 4, tangent in 5 to 8, so
    // index 8 is the tangent's w.
    EXPECT_EQ(out[8], -1.0f);
    // The kernels and the generic routine agree.
    std::vector<Vertex> many(9, v);
    // A different x for each vertex makes an output written to the wrong slot visible.
    for (size_t i = 0; i < many.size(); ++i)
        many[i].p[0] = float(i);
    std::vector<float> fast(9 * 14), generic(9 * 14);
    Matrix4x4f r;
    r.MakeTranslation(Vector3f(1, 1, 1));
    TransformBatchVertices(fast.data(), r, 9, many.data(), 12, 32, sizeof(Vertex), &many[0].extra, sizeof(Vertex), 8, 0);
    TransformBatchVerticesGeneric(generic.data(), r, 9, many.data(), 12, 32, sizeof(Vertex), &many[0].extra,
                                  sizeof(Vertex), 8, 0);
    // Exact equality on purpose: both routines must give the same floats, not merely close ones.
    EXPECT_EQ(fast, generic);
}
} // namespace
