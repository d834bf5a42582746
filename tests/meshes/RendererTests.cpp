// The Renderer base (scene registration, bounds, materials and sorting),
// MeshFilter with MeshRenderer, and the draws on the recording device.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/objects/ShaderPropertyNames.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "tests/meshes/MeshTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using meshes_test::Grid;
using meshes_test::MakeMesh;
using meshes_test::ScopedRecordingDevice;

// The two components belong to the game object, so destroying it ends all three pointers.
struct RendererObject
{
    Velto::GameObject* go;
    MeshRenderer* renderer;
    MeshFilter* filter;
};

// The list of component names ends with a null pointer. The filter starts without a mesh; tests
// that draw set one.
RendererObject MakeRendererObject(const char* name = "Drawn")
{
    Velto::GameObject& go = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    return {&go, static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer)),
            static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))};
}

TEST(RendererScene, RenderersEnterAtThePassAndLeaveAtOnce)
{
    RendererObject o = MakeRendererObject();
    // Creating the object just queues the renderer; this pass gives it a node. A handle of -1
    // means that it is not in the scene.
    Renderer::ProcessPendingSceneRegistrations(true);
    const int handle = o.renderer->GetSceneHandle();
    ASSERT_NE(handle, -1);
    EXPECT_EQ(GetRendererScene().GetNode(handle).renderer, static_cast<BaseRenderer*>(o.renderer));

    // Made visible first, so that the check below shows that leaving the scene clears the state.
    o.renderer->BecameVisible();
    o.renderer->SetEnabled(false);
    EXPECT_EQ(o.renderer->GetSceneHandle(), -1) << "disabling takes it out at once";
    EXPECT_FALSE(o.renderer->IsVisibleInScene());

    // Enabled and disabled again within a frame: queued, then only unlinked.
    o.renderer->SetEnabled(true);
    EXPECT_TRUE(o.renderer->IsQueuedForRegistration());
    o.renderer->SetEnabled(false);
    // The pass meets a renderer that is queued but disabled by now. It takes it off the queue and
    // gives it no node.
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(o.renderer->GetSceneHandle(), -1);
    EXPECT_FALSE(o.renderer->IsQueuedForRegistration());

    // Locked scene (culling): the renderer stays out until it is queued again.
    o.renderer->SetEnabled(true);
    // While the scene is locked its node list must not change, so the pass cannot add the
    // renderer.
    GetRendererScene().SetLocked(true);
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(o.renderer->GetSceneHandle(), -1);
    // Unlocked before the object is destroyed, so that nothing is left waiting for the lock when
    // the nodes are counted.
    GetRendererScene().SetLocked(false);
    DestroyGameObjectHierarchy(*o.go);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 0);
}

// A removal under the lock (a script's destroy during the cull) waits; the
// next removal applies it first, which moves the last node into the freed
// slot. The node then removed is the caller's, wherever it moved.
TEST(RendererScene, ARemovalAfterOneWaitingForTheLockTakesItsOwnNodeWhereverItMoved)
{
    RendererObject objects[] = {MakeRendererObject("A"), MakeRendererObject("B"), MakeRendererObject("C")};
    Renderer::ProcessPendingSceneRegistrations(true);
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetNodeCount(), 3);
    // By their nodes: the first, the middle and the last.
    RendererObject* at[3] = {};
    // The order in which the pass adds renderers is not assumed. They are sorted by the handle
    // they got, and the check below makes sure that the handles are 0, 1 and 2.
    for (RendererObject& o : objects)
        at[o.renderer->GetSceneHandle()] = &o;
    ASSERT_TRUE(at[0] && at[1] && at[2]);

    scene.SetLocked(true);
    // Under the lock the removal is just noted, so the scene still has three nodes and one pending
    // removal when the lock is lifted.
    at[0]->renderer->SetEnabled(false);
    scene.SetLocked(false);
    ASSERT_EQ(scene.GetPendingRemovals().size(), 1u);

    // Traced with nodes [first, middle, last]: the waiting removal frees slot 0 and the last node
    // moves there, giving [last, middle]. The handle of the caller was 2 and is now 0. Removing
    // slot 0 then moves the middle node down, which leaves [middle]. Going on with the old handle
    // 2 would miss the node.
    at[2]->renderer->SetEnabled(false);
    ASSERT_EQ(scene.GetNodeCount(), 1);
    const int handle = at[1]->renderer->GetSceneHandle();
    ASSERT_EQ(handle, 0);
    EXPECT_EQ(scene.GetNode(handle).renderer, static_cast<BaseRenderer*>(at[1]->renderer)) << "the middle one keeps a node";

    for (RendererObject& o : objects)
        DestroyGameObjectHierarchy(*o.go);
    EXPECT_EQ(scene.GetNodeCount(), 0);
}

TEST(RendererScene, SortingKeysAndTheSubsetRemap)
{
    // The layer goes into the upper 16 bits and the order into the lower 16, each raised by 0x8000
    // so that an unsigned comparison sorts negative values first. Layer -1 becomes 0x7FFF and
    // order 5 becomes 0x8005.
    EXPECT_EQ(ComputeSortingKey(-1, 5), 0x7FFF8005u);
    // The lowest order, -32768, becomes 0 in the lower half and leaves the layer half untouched.
    EXPECT_EQ(ComputeSortingKey(0, -32768), 0x80000000u);
    EXPECT_EQ(ComputeSortingKey(0, 0), uint32_t(kDefaultSortingKey));
    RendererObject o = MakeRendererObject();
    o.renderer->SetMaterialCount(3);
    // Without a remap each material draws the submesh of its own index.
    EXPECT_EQ(o.renderer->GetSubsetIndex(2), 2);
    // The first change creates the remap with one entry per material. The entries not set keep
    // their own index, so the table becomes 0, 7, 2.
    o.renderer->SetSubsetIndex(1, 7);
    EXPECT_EQ(o.renderer->GetSubsetIndices().size(), 3u);
    EXPECT_EQ(o.renderer->GetSubsetIndex(1), 7);
    EXPECT_EQ(o.renderer->GetSubsetIndex(2), 2);
    o.renderer->SetSubsetIndex(0, 4);
    o.renderer->SetSubsetIndex(1, 5);
    o.renderer->SetSubsetIndex(2, 6);
    // Growing keeps the three entries already set and gives each new one its own index, hence 3
    // and 4 at the end.
    o.renderer->SetMaterialCount(5);
    std::vector<uint32_t> remap(o.renderer->GetSubsetIndices().begin(), o.renderer->GetSubsetIndices().end());
    EXPECT_EQ(remap, (std::vector<uint32_t>{4, 5, 6, 3, 4}));
    o.renderer->SetSubsetIndex(9, 1);
    EXPECT_EQ(o.renderer->GetSubsetIndices().size(), 5u) << "an index outside the remap is ignored";
    o.renderer->SetSortingOrder(5);
    // The layer is still 0, which gives 0x8000 in the upper half, and order 5 gives 0x8005 in the
    // lower one.
    EXPECT_EQ(o.renderer->GetSortingKey(), 0x80008005u);
    DestroyGameObjectHierarchy(*o.go);
}

TEST(MeshRenderer, TheFilterHandsItsMeshToTheRendererBesideIt)
{
    Mesh* mesh = MakeMesh(Grid(8), {0, 1, 2, 3, 4, 5});
    Velto::GameObject& go = CreateGameObject("Late", "Transform", "MeshFilter", nullptr);
    MeshFilter* filter = static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter));
    // The mesh is set while there is no renderer to receive it, so it has to be handed over later,
    // when one is added.
    filter->SetSharedMesh(mesh->GetInstanceID());
    Velto::Component* added = AddComponent(go, kClassMeshRenderer, nullptr, nullptr);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(added);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), mesh) << "the added renderer gets the mesh through OnDidAddComponent";
    EXPECT_EQ(renderer->GetMeshBatchKey(), 0) << "a mesh gets its ID when it finishes loading";
    mesh->PostLoad(kPostLoadCreatedByCode);
    EXPECT_NE(renderer->GetMeshBatchKey(), 0);

    // A change of the mesh marks the renderer's bounds dirty.
    AABB world;
    // Read once before the change, so that the bounds are already worked out. Without this the
    // check below would pass even if the change did not mark them dirty.
    renderer->GetWorldAABB(world);
    const std::vector<Vector3f> far = {Vector3f(0, 0, 0), Vector3f(100, 0, 0), Vector3f(0, 1, 0),
                                       Vector3f(0, 0, 1), Vector3f(1, 1, 1), Vector3f(2, 2, 2),
                                       Vector3f(3, 3, 3), Vector3f(4, 4, 4), Vector3f(5, 5, 5)};
    // Replaces the 8 vertices with 9, the second of which lies at x = 100. The object has not been
    // moved, so the world maximum is 100 as well.
    mesh->SetVertices(far.data(), far.size());
    renderer->GetWorldAABB(world);
    EXPECT_EQ(world.GetMax().x, 100.0f);

    // Destroying the mesh leaves the renderer without one.
    DestroySingleObject(mesh);
    // The filter still holds the ID of the destroyed mesh, but the renderer must not keep a
    // pointer to it. Both derived IDs fall back to 0 with it.
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetMeshBatchKey(), 0);
    EXPECT_EQ(renderer->GetStaticBatchMeshID(), 0);
    DestroyGameObjectHierarchy(go);
}

TEST(MeshRenderer, ASkinnedRendererBesideAFilterIsNotGivenItsMesh)
{
    Mesh* mesh = MakeMesh(Grid(3), {0, 1, 2});
    Velto::GameObject& go = CreateGameObject("Skin", "Transform", "MeshFilter", "SkinnedMeshRenderer", nullptr);
    MeshFilter& filter = *static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter));
    SkinnedMeshRenderer& skin = *static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    filter.SetSharedMesh(mesh->GetInstanceID());
    // SetSharedMesh has already offered the mesh to the renderer beside the filter. The explicit
    // call goes the same way again, and neither may reach the skinned renderer.
    filter.AssignMeshToRenderer();
    EXPECT_EQ(filter.GetSharedMesh(), mesh->GetInstanceID());
    // The skinned renderer draws its own mesh only.
    EXPECT_EQ(skin.GetMesh(), nullptr);
    EXPECT_EQ(skin.GetCachedMesh(), nullptr);
    EXPECT_EQ(go.FindComponentExact(kClassMeshRenderer), nullptr);
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(mesh);
}

TEST(MeshRenderer, StaticallyBatchedBoundsAreTheUnionOfTheDrawnSubmeshes)
{
    Mesh* mesh = MakeMesh({Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(3, -1, -1), Vector3f(5, 1, 1)});
    mesh->SetSubMeshCount(2, false);
    // Each triangle repeats a corner, as two opposite corners are enough to give a submesh its
    // bounds.
    const uint32_t a[3] = {0, 1, 0}, b[3] = {2, 3, 2};
    mesh->SetIndices(a, 3, 0, kMeshTopologyTriangles, 0);
    mesh->SetIndices(b, 3, 1, kMeshTopologyTriangles, 0);
    RendererObject o = MakeRendererObject();
    o.filter->SetSharedMesh(mesh->GetInstanceID());
    o.renderer->SetMaterialCount(2);
    // The value equals the default, but setting it creates the remap, and a renderer with a remap
    // counts as statically batched.
    o.renderer->SetSubsetIndex(0, 0);
    AABB world;
    o.renderer->GetWorldAABB(world);
    // Submesh 0 spans x from -1 to 1 and submesh 1 from 3 to 5. The union runs from -1 to 5, so
    // the centre is 2 and the half size 3.
    EXPECT_EQ(world.m_Center, Vector3f(2, 0, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(3, 1, 1));
    EXPECT_EQ(o.renderer->GetStaticBatchMeshID(), mesh->GetInstanceID());
    // Another mesh: the renderer is no longer statically batched.
    Mesh* other = MakeMesh(Grid(3), {0, 1, 2});
    o.filter->SetSharedMesh(other->GetInstanceID());
    // The remap named submeshes of the old mesh, so it goes with that mesh. Material 0 then draws
    // submesh 0 of the new one.
    EXPECT_TRUE(o.renderer->GetSubsetIndices().empty());
    o.renderer->GetWorldAABB(world);
    // The object sits at the origin without rotation or scale, so world and local bounds are
    // equal.
    EXPECT_EQ(world, other->GetLocalAABB());
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(mesh);
    DestroySingleObject(other);
}

TEST(MeshRenderer, RenderDrawsTheClampedSubmeshFromTheMeshBuffers)
{
    ScopedRecordingDevice device;
    Mesh* mesh = MakeMesh(Grid(9));
    mesh->SetSubMeshCount(3, false);
    const uint32_t tri[3] = {0, 1, 2}, quad[4] = {3, 4, 5, 6};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    mesh->SetIndices(tri, 3, 1, kMeshTopologyTriangles, 0);
    mesh->SetIndices(quad, 4, 2, kMeshTopologyQuads, 0);
    RendererObject o = MakeRendererObject();
    o.filter->SetSharedMesh(mesh->GetInstanceID());
    VertexChannelBindings channels;
    // Colour is requested although the mesh has none, which is what brings in the second stream
    // checked below.
    channels.sourceMask = kChannelMaskVertex | kChannelMaskColor;
    // Drops what the setup recorded, so the counts below cover the two Render calls alone.
    device->ClearCalls();
    o.renderer->Render(7, channels);
    // Both 7 and -1 lie outside the three submeshes, and both draws are expected to show the last
    // one, the quad.
    o.renderer->Render(-1, channels);
    ASSERT_EQ(device->draws.size(), 2u);
    for (const velto::test::RecordedDraw& d : device->draws)
    {
        EXPECT_NE(d.indexBuffer, nullptr);
        ASSERT_EQ(d.ranges.size(), 1u);
        EXPECT_EQ(d.ranges[0].topology, kMeshTopologyTriangles) << "quads are drawn from their triangle copy";
        // One quad becomes two triangles, so its 4 indices turn into 6.
        EXPECT_EQ(d.ranges[0].indexCount, 6u);
        // The submeshes store 3 + 3 + 4 = 10 indices of 2 bytes each, so the triangle copy starts
        // at byte 20.
        EXPECT_EQ(d.ranges[0].firstIndexByte, 20u) << "after the 10 stored indices";
        // Colour is fed by the device's default stream on GLES.
        EXPECT_EQ(d.streams.size(), 2u);
        EXPECT_EQ(d.streams[1].stride, 8u);
    }
    // The mesh stream is uploaded once with the shared bytes (data stays
    // valid); nothing more until the mesh changes.
    EXPECT_NE(device->LastArgs("UpdateVertexBuffer").find("data"), std::string::npos);
    device->ClearCalls();
    o.renderer->Render(0, channels);
    EXPECT_EQ(device->Count("UpdateVertexBuffer"), 0u);
    DestroyGameObjectHierarchy(*o.go);
    DestroySingleObject(mesh);
}

namespace
{
// Renderers of one mesh (two triangles over all its vertices), drawn as a
// run the render loop hands over.
struct BatchRun
{
    explicit BatchRun(int count, int vertices = 6)
    {
        // The submesh spans every vertex.
        const std::vector<uint32_t> triangles = {0, 1, 2, 3, 4, uint32_t(vertices - 1)};
        // The last index reaches the last vertex, so the vertex count of the submesh equals that
        // of the mesh. With 301 vertices the highest index is 300, just over the batching limit.
        mesh = MakeMesh(Grid(vertices), triangles);
        for (int i = 0; i < count; ++i)
        {
            objects.push_back(MakeRendererObject("Batched"));
            objects.back().filter->SetSharedMesh(mesh->GetInstanceID());
            Matrix4x4f m;
            // The renderers are placed 10 units apart through the matrix of the entry. Their own
            // transforms stay at the origin, so the positions in a batch have to come from the
            // entries.
            m.MakeTranslation(Vector3f(10.0f * float(i), 0, 0));
            entries.push_back(RenderBatchEntry{m, objects.back().renderer, 0, 0});
        }
        pass.sourceMask = kChannelMaskVertex;
    }
    // The objects go first because their filters and renderers still refer to the meshes.
    ~BatchRun()
    {
        for (RendererObject& o : objects)
            DestroyGameObjectHierarchy(*o.go);
        DestroySingleObject(mesh);
        for (Mesh* m : extra)
            DestroySingleObject(m);
    }
    // The run is handed to its first renderer, which draws the others as well. This needs a count
    // of at least 1.
    void Draw() { objects[0].renderer->RenderBatched(entries.data(), int(entries.size()), pass); }

    Mesh* mesh;
    std::vector<Mesh*> extra;
    std::vector<RendererObject> objects;
    std::vector<RenderBatchEntry> entries;
    VertexChannelBindings pass;
};
} // namespace

TEST(MeshRendererBatching, RunsOfLikeSmallMeshesBecomeOneDraw)
{
    ScopedRecordingDevice device;
    {
        // The inner scope destroys these three renderers before the cases below build their own.
        BatchRun run(3);
        device->ClearCalls();
        // Merged geometry goes through the device's dynamic buffer and separate draws go to the
        // draw list. Both are cleared, as the test tells the two paths apart by which one fills
        // up.
        device->GetRecordingVBO()->drawn.clear();
        run.Draw();
        EXPECT_TRUE(device->draws.empty());
        ASSERT_EQ(device->GetRecordingVBO()->drawn.size(), 1u);
        const velto::test::DrawnChunk& chunk = device->GetRecordingVBO()->drawn[0];
        // The pass asks for positions alone: three floats, 12 bytes.
        EXPECT_EQ(chunk.stride, 12u);
        // Three renderers with 6 vertices each.
        ASSERT_EQ(chunk.vertexCount, 18u);
        // The indices of each renderer are shifted by the vertices already in the chunk: 0 to 5
        // stay, the second set becomes 6 to 11 and the third 12 to 17.
        EXPECT_EQ(chunk.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
        // Each renderer's vertices are in world space, moved by its matrix.
        const std::vector<Vector3f> grid = Grid(6);
        for (uint32_t v = 0; v < chunk.vertexCount; ++v)
        {
            Vector3f p;
            std::memcpy(&p, chunk.vertices.data() + 12 * v, 12);
            // v / 6 gives the renderer and v % 6 the vertex within it. Vertex 7, for example, is
            // grid[1] moved by 10 along x.
            const Vector3f expected = grid[v % 6] + Vector3f(10.0f * float(v / 6), 0, 0);
            EXPECT_EQ(p, expected) << v;
        }
        EXPECT_EQ(device->GetFrameStats().counters.dynamicBatching.objects, 3u);
        // The vertices are already in world space, so a world matrix other than identity would
        // move them a second time.
        EXPECT_TRUE(Matrix4x4f::CompareApproximately(device->GetWorldMatrix(), Matrix4x4f(Matrix4x4f::IdentityTag{})));
    }
    // What the batch transform cannot take is drawn renderer by renderer.
    struct Case
    {
        const char* what;
        int vertices;
        bool extraStreams;
        int neverBatch; // entry whose transform forbids batching, -1 none
        bool manyChannels; // colour and four texture coordinates: 9 words
    };
    const Case cases[] = {
        {"more than 300 vertices", 301, false, -1, false},
        {"additional vertex streams", 6, true, -1, false},
        {"a mirrored renderer", 6, false, 1, false},
        {"more words than the batch transform copies", 6, false, -1, true},
    };
    for (const Case& c : cases)
    {
        BatchRun run(2, c.vertices);
        // The arrays are sized for six vertices, which is what this case uses.
        if (c.manyChannels)
        {
            const std::vector<ColorRGBA> colors(6, ColorRGBA(1, 1, 1, 1));
            run.mesh->SetColors(colors.data(), colors.size());
            // Two floats for each of six vertices. The four sets come to 8 words per vertex, and
            // the colour makes the ninth.
            const std::vector<float> uvs(12, 0.5f);
            for (int set = 0; set < 4; ++set)
                run.mesh->SetUv(set, uvs.data(), 6, 2);
            // The pass asks for the same channels. Shifting the bit of set 0 by 1 to 3 gives the
            // bits of the other sets.
            run.pass.sourceMask |= kChannelMaskColor | kChannelMaskTexCoord0 | (kChannelMaskTexCoord0 << 1) |
                                   (kChannelMaskTexCoord0 << 2) | (kChannelMaskTexCoord0 << 3);
        }
        if (c.extraStreams)
        {
            run.extra.push_back(MakeMesh(Grid(c.vertices)));
            // Just the second renderer gets the extra stream, since one entry that cannot be
            // merged is enough to split a run of two.
            run.objects[1].renderer->SetAdditionalVertexStreams(run.extra.back());
        }
        // The entry is marked by hand; its matrix is still a plain translation. The decision
        // therefore rests on the transform type and not on the matrix.
        if (c.neverBatch >= 0)
            run.entries[size_t(c.neverBatch)].transformType = kOddNegativeScaleTransform;
        device->ClearCalls();
        device->GetRecordingVBO()->drawn.clear();
        run.Draw();
        EXPECT_TRUE(device->GetRecordingVBO()->drawn.empty()) << c.what;
        // The fallback makes one ordinary draw per renderer and puts nothing into the dynamic
        // buffer.
        EXPECT_EQ(device->draws.size(), 2u) << c.what;
    }
}

TEST(MeshRendererBatching, ARenderersBlockReachesItsOwnDrawAndNoOther)
{
    ScopedRecordingDevice device;
    BatchRun run(2);
    const int tint = FastPropertyName::IndexForName("_Tint");
    const float red[4] = {1, 0, 0, 1};
    ShaderPropertyBlock& block = run.objects[0].renderer->GetOrCreatePropertyBlock();
    block.SetVector(tint, red);
    // The hash is worked out once the values are in, because the draw hands it on and it is
    // compared below.
    block.ComputeHash();
    device->ClearCalls();
    run.objects[0].renderer->Render(0, run.pass);
    run.objects[1].renderer->Render(0, run.pass);
    ASSERT_EQ(device->draws.size(), 2u);
    const uint32_t* handed = device->draws[0].properties.Find(tint);
    // The value is compared as raw bytes: four floats read from the words that the draw recorded.
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(std::memcmp(handed, red, sizeof(red)), 0);
    EXPECT_EQ(device->draws[0].properties.View().hash, block.GetHash());
    EXPECT_TRUE(device->draws[1].properties.IsEmpty()) << "the block does not outlive its draw";

    // A renderer whose mesh draws nothing takes its block back.
    Mesh* empty = NewObject<Mesh>();
    run.objects[0].filter->SetSharedMesh(empty->GetInstanceID());
    device->ClearCalls();
    run.objects[0].renderer->Render(0, run.pass);
    // The renderer hands its block to the device before it turns out that there is nothing to
    // draw. Left there, the block would be applied to the next draw, whichever renderer made it.
    EXPECT_TRUE(device->PendingPropertyBlock().IsEmpty());
    run.objects[1].renderer->Render(0, run.pass);
    // The empty mesh recorded no draw, so the one found here belongs to the second renderer, which
    // has no block.
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_TRUE(device->draws[0].properties.IsEmpty());
    // The run is drawn again below, so its first renderer needs the shared mesh back before the
    // empty one is destroyed.
    run.objects[0].filter->SetSharedMesh(run.mesh->GetInstanceID());
    DestroySingleObject(empty);

    // A merged run carries the first renderer's block (runs share one).
    ShaderPropertyBlock& same = run.objects[1].renderer->GetOrCreatePropertyBlock();
    same.SetVector(tint, red);
    // The second block holds the same value as the first and gets its hash, so the two renderers
    // count as alike and can be merged.
    same.ComputeHash();
    device->ClearCalls();
    device->GetRecordingVBO()->drawn.clear();
    run.Draw();
    ASSERT_EQ(device->GetRecordingVBO()->drawn.size(), 1u);
    EXPECT_NE(device->GetRecordingVBO()->drawn[0].properties.Find(tint), nullptr);
    // One draw needs one block. Setting it once per renderer would show up as two calls.
    EXPECT_EQ(device->Count("SetPropertyBlock"), 1u);
    EXPECT_TRUE(device->PendingPropertyBlock().IsEmpty());
}

TEST(MeshDrawing, DrawMeshNowDrawsEverySubmeshAndRestoresTheMatrices)
{
    ScopedRecordingDevice device;
    Mesh* mesh = MakeMesh(Grid(6));
    mesh->SetSubMeshCount(2, false);
    const uint32_t a[3] = {0, 1, 2}, b[3] = {3, 4, 5};
    mesh->SetIndices(a, 3, 0, kMeshTopologyTriangles, 0);
    mesh->SetIndices(b, 3, 1, kMeshTopologyTriangles, 0);
    Matrix4x4f view;
    view.MakeTranslation(Vector3f(0, 0, -5));
    // A view other than identity, so that a matrix left changed by the draw can be noticed
    // afterwards.
    device->SetViewMatrix(view);
    Matrix4x4f world;
    world.MakeTranslation(Vector3f(1, 2, 3));
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex;
    device->ClearCalls();
    // Here -1 stands for all submeshes, unlike in MeshRenderer::Render, where it ends up as a
    // single one. The two submeshes give two draws.
    DrawMeshNow(channels, *mesh, world, -1);
    EXPECT_EQ(device->draws.size(), 2u);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device->GetViewMatrix(), view));
    const uint16_t strip[6] = {0, 1, 2, 2, 3, 4};
    // Six strip indices form four candidate triangles. (1, 2, 2) and (2, 2, 3) repeat an index and
    // are skipped, which leaves two.
    EXPECT_EQ(CountStripTriangles(strip, 6), 2);
    uint16_t out[6];
    ConvertStripToTriangles(strip, 6, out);
    // In a strip the winding flips with each step. The triangle starting at position 3 is an odd
    // one, so its first two indices are swapped and (2, 3, 4) is written as 3, 2, 4.
    EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));
    DestroySingleObject(mesh);
}

TEST(MeshDrawing, ProceduralDrawsAreRefusedWithoutTheCapabilitiesTheyNeed)
{
    ScopedRecordingDevice device;
    GfxCaps& caps = GetGfxCaps();
    // The capabilities are shared by the whole process, so the values are kept here and put back
    // at the end.
    const bool compute = caps.hasComputeShaders, instancing = caps.hasInstancing;
    struct Case
    {
        bool indirect;
        bool instancing;
        bool compute;
        int instances;         // DrawProcedural
        ComputeBufferID buffer; // DrawProceduralIndirect
        const char* logged;    // null: drawn
    };
    // A single direct instance needs neither capability. Two instances need instancing, and having
    // compute shaders does not make up for it. An indirect draw needs both capabilities, and a
    // buffer ID other than 0 as well.
    const Case cases[] = {
        {false, false, false, 1, 0, nullptr},
        {false, false, true, 2, 0, "Can't do instanced Graphics.DrawProcedural"},
        {false, true, false, 2, 0, nullptr},
        {true, false, true, 0, 7, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, false, 0, 7, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, true, 0, 0, "Graphics.DrawProcedural with invalid buffer"},
        {true, true, true, 0, 7, nullptr},
    };
    for (const Case& c : cases)
    {
        caps.hasInstancing = c.instancing;
        caps.hasComputeShaders = c.compute;
        // The counter keeps running through the loop, so each row is judged by the difference and
        // not by the total.
        const uint32_t before = device->GetFrameStats().counters.drawCalls;
        // Created anew for each row, so it holds the messages of this one draw.
        velto::test::ScopedLogCapture log;
        if (c.indirect)
            DrawProceduralIndirect(0, c.buffer, 16);
        else
            DrawProcedural(0, 3, c.instances);
        const uint32_t drawn = device->GetFrameStats().counters.drawCalls - before;
        // The row number comes from the address of the element, which works because the loop takes
        // it by reference. It names the failing row in the messages.
        const int index = int(&c - cases);
        if (c.logged != nullptr)
        {
            EXPECT_EQ(log.CountExact(c.logged), 1u) << index;
            EXPECT_EQ(log.Entries().size(), 1u) << index;
            EXPECT_EQ(log.Entries().front().type, kLogTypeError) << index;
            EXPECT_EQ(drawn, 0u) << index;
        }
        else
        {
            EXPECT_TRUE(log.Entries().empty()) << index;
            EXPECT_EQ(drawn, 1u) << index;
        }
    }
    // The loop uses EXPECT throughout, so a failed check does not leave the test before the
    // capabilities are restored.
    caps.hasComputeShaders = compute;
    caps.hasInstancing = instancing;
}

TEST(Renderer, InstantiatedMaterialsAreTheRenderersOwnCopies)
{
    RendererObject o = MakeRendererObject();
    Material* shared = NewObject<Material>();
    shared->SetName("Stone");
    o.renderer->SetMaterialCount(2);
    // The shared material goes into slot 1 and slot 0 stays empty.
    o.renderer->SetMaterial(shared->GetInstanceID(), 1);
    // The first request copies the shared material and puts the copy into the slot in its place.
    // The shared one keeps its name and stays unchanged for other renderers.
    Material* own = o.renderer->GetInstantiatedMaterial(1, 0);
    ASSERT_NE(own, shared);
    EXPECT_STREQ(own->GetName(), "Stone (Instance)");
    EXPECT_EQ(o.renderer->GetMaterial(1).GetInstanceID(), own->GetInstanceID());
    EXPECT_EQ(o.renderer->GetInstantiatedMaterial(1, 0), own) << "the copy is kept";
    // Past the list: a copy of the default material, the list grows to hold it.
    Material* extra = o.renderer->GetInstantiatedMaterial(3, 0);
    ASSERT_NE(extra, nullptr);
    // Slot 3 needs a list of four. Slot 2, which was added on the way, stays empty.
    EXPECT_EQ(o.renderer->GetMaterialCount(), 4);
    EXPECT_EQ(o.renderer->GetMaterial(3).GetInstanceID(), extra->GetInstanceID());
    EXPECT_EQ(o.renderer->GetMaterial(2).GetInstanceID(), 0);
    DestroyGameObjectHierarchy(*o.go);
    // The copies are objects of their own that destroying the game object does not take along, so
    // they are destroyed one by one.
    DestroySingleObject(own);
    DestroySingleObject(extra);
    DestroySingleObject(shared);
}

TEST(MeshUpload, NonReadableMeshesDropTheirCopyButSkinnedOnesKeepIt)
{
    ScopedRecordingDevice device;
    Mesh* plain = MakeMesh(Grid(3), {0, 1, 2});
    // The flag has to be set before PostLoad, since that is the step that uploads the mesh and
    // then drops the copy.
    plain->SetIsReadable(false);
    plain->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(plain->GetVertexData().GetDataPtr(), nullptr);
    // The index data has reached the device even though the vertices can no longer be read back.
    EXPECT_NE(plain->GetIndexBuffer(), nullptr);
    Mesh* skinned = MakeMesh(Grid(3), {0, 1, 2});
    // One influence for each of the three vertices, all following bone 0 with full weight. This
    // skin data is the one difference from the mesh above.
    skinned->GetSkinWritable().resize_initialized(3, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    skinned->SetIsReadable(false);
    skinned->PostLoad(kPostLoadFromFile);
    EXPECT_NE(skinned->GetVertexData().GetDataPtr(), nullptr);
    // The two-bone cache of a vertex whose weights are both 0 follows its
    // first bone instead of dividing by zero.
    dynamic_array<BoneInfluence>& skin = skinned->GetSkinWritable();
    // Both halves of the weight sit in the third and fourth place. The two-bone form keeps the
    // first two, whose weights add up to 0, so scaling them back to a sum of 1 would divide by
    // zero. The expected result is weight 1 on bone 3.
    skin[1] = BoneInfluence{{0, 0, 0.5f, 0.5f}, {3, 4, 5, 6}};
    // The function returns an untyped pointer, so the cast has to match the number of bones asked
    // for. The call comes after the edit, so that the cache is built from the changed influences.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(skinned->GetSkinInfluences(2));
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    EXPECT_EQ(two[1].boneIndex[0], 3);
    DestroySingleObject(plain);
    DestroySingleObject(skinned);
}
} // namespace
