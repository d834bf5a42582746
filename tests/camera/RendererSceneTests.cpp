// The renderer scene: swap-removal, deferred removals under the lock, bounds
// refresh, and the visible/invisible notifications across frames.
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Counts the visibility notifications and passes them on to the base class, so the base's own
// state still changes as it would for a real renderer.
class FakeRenderer : public BaseRenderer
{
public:
    explicit FakeRenderer(int layer = 0) : BaseRenderer(kRendererMesh), layer(layer)
    {
        // Starts with nothing to refresh, so a later refresh is the result of MoveTo alone.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const VertexChannelBindings&) override {}
    void BaseBecameVisible() override
    {
        ++visibleCalls;
        BaseRenderer::BaseBecameVisible();
    }
    void BaseBecameInvisible() override
    {
        ++invisibleCalls;
        BaseRenderer::BaseBecameInvisible();
    }
    int BaseGetLayer() const override { return layer; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override { m_WorldAABB = nextBounds; }
    // Only records the new box and marks it stale. m_WorldAABB changes later, when
    // BaseUpdateTransformInfo copies nextBounds during a refresh.
    void MoveTo(const AABB& b)
    {
        nextBounds = b;
        m_BoundsDirty = true;
    }

    int layer;
    int visibleCalls = 0;
    int invisibleCalls = 0;
    AABB nextBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
};

class RendererSceneTest : public ::testing::Test
{
protected:
    // The scene is one global object shared by all tests, so it is emptied both before and after
    // each of them.
    void SetUp() override { GetRendererScene().Clear(); }
    void TearDown() override { GetRendererScene().Clear(); }

    RendererScene& scene = GetRendererScene();

    // Relies on the empty scene from SetUp: renderer i gets handle i and layer i, so the layer
    // later tells which renderer a moved node came from. The caller owns the renderers.
    std::vector<std::unique_ptr<FakeRenderer>> AddFakes(int n)
    {
        std::vector<std::unique_ptr<FakeRenderer>> out;
        for (int i = 0; i < n; ++i)
        {
            out.push_back(std::make_unique<FakeRenderer>(i));
            EXPECT_EQ(scene.AddRenderer(out.back().get()), i);
        }
        return out;
    }

    // One frame: the previous frame's invisibles, then a cull seeing `seen`.
    void Frame(const std::vector<int32_t>& seen)
    {
        // Comes before the cull, as at a real frame start, so it judges visibility by the frames
        // already finished and not by `seen`.
        scene.NotifyBecameInvisible();
        // The list needs a writable pointer, so it borrows this copy. The vector frees the
        // storage, so the list must not be passed to FreeIndexList.
        std::vector<int32_t> copy = seen;
        VisibleIndexList lists[kCullRendererListCount];
        lists[kCullDynamicScene].indices = copy.data();
        lists[kCullDynamicScene].size = static_cast<int32_t>(copy.size());
        scene.OnSceneCulled(lists, CullingRendererLists());
    }
};

TEST_F(RendererSceneTest, SwapRemovalMovesTheLastNodeWithAllItsData)
{
    auto r = AddFakes(5);
    r[4]->MoveTo(AABB(Vector3f(4, 4, 4), Vector3f(1, 1, 1)));
    // MoveTo marks only the renderer. The scene has its own flag on the node, and that flag is
    // what must travel with the node when it moves.
    scene.SetNodeBoundsDirty(4);
    // Node 4 is the last of five, so it fills slot 3 and the count drops to four.
    EXPECT_EQ(scene.RemoveRenderer(3), r[3].get());
    ASSERT_EQ(scene.GetNodeCount(), 4);
    EXPECT_EQ(scene.GetNode(3).renderer, r[4].get());
    EXPECT_EQ(scene.GetNode(3).layer, 4);
    // The moved node's pending bounds refresh follows it.
    scene.RefreshDirtyBounds();
    EXPECT_EQ(scene.GetBounds(3).m_Center, Vector3f(4, 4, 4));
    EXPECT_FALSE(scene.GetNode(3).needsBoundsUpdate);

    // The last node only shrinks the arrays.
    EXPECT_EQ(scene.RemoveRenderer(3), r[4].get());
    EXPECT_EQ(scene.GetNodeCount(), 3);
    EXPECT_EQ(scene.GetNode(2).renderer, r[2].get());

    velto::test::ScopedLogCapture log;
    // -1 lies below the range and 3 is one past the last of three nodes. Both return null, log a
    // message and leave the scene unchanged.
    EXPECT_EQ(scene.RemoveRenderer(-1), nullptr);
    EXPECT_EQ(scene.RemoveRenderer(3), nullptr);
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 2u);
    EXPECT_EQ(scene.GetNodeCount(), 3);
}

TEST_F(RendererSceneTest, RemovalsUnderTheLockWaitAndStayValidAcrossMoves)
{
    auto r = AddFakes(6);
    scene.SetRemovalLock(true);
    EXPECT_EQ(scene.AddRenderer(r[0].get()), -1) << "additions are refused while locked";
    scene.RemoveRenderer(1);
    scene.RemoveRenderer(4);
    // Nothing moves while the lock is held, so handle 4 still names the same renderer and the
    // request can be recognised as a repeat.
    scene.RemoveRenderer(4); // a second request is not a second entry
    EXPECT_EQ(scene.GetNodeCount(), 6);
    EXPECT_EQ(scene.GetPendingRemovals().size(), 2u);
    scene.SetRemovalLock(false);

    // An unlocked removal that would move the pending node 4... applies first.
    scene.RemoveRenderer(0);
    std::vector<BaseRenderer*> left;
    for (int i = 0; i < scene.GetNodeCount(); ++i)
        left.push_back(scene.GetNode(i).renderer);
    // Swap-removal does not keep order, so both sides are sorted by address and only the set of
    // survivors counts: six minus 0, 1 and 4 leaves 2, 3 and 5.
    std::sort(left.begin(), left.end());
    std::vector<BaseRenderer*> want = {r[2].get(), r[3].get(), r[5].get()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    EXPECT_TRUE(scene.GetPendingRemovals().empty());
}

TEST_F(RendererSceneTest, PendingRemovalsAreAppliedEachFrameWithoutAnyCamera)
{
    auto r = AddFakes(3);
    scene.SetRemovalLock(true);
    scene.RemoveRenderer(0);
    scene.SetRemovalLock(false);
    // Unlocking alone is not relied on here. This call has to apply the queue even though no cull
    // follows it.
    scene.NotifyBecameInvisible(); // the frame start, no camera rendered
    EXPECT_EQ(scene.GetNodeCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(scene.GetNode(i).renderer, r[0].get());
}

TEST_F(RendererSceneTest, VisibleOnceAndInvisibleTheFrameAfterTheLastSighting)
{
    auto r = AddFakes(2);
    Frame({0});
    EXPECT_EQ(r[0]->visibleCalls, 1);
    Frame({0});
    EXPECT_EQ(r[0]->visibleCalls, 1);
    // This frame's notification step runs before its empty cull, when the last completed frame
    // still saw node 0, so nothing is reported yet.
    Frame({});
    EXPECT_EQ(r[0]->invisibleCalls, 0) << "not before the following frame starts";
    // Now the last completed frame is the empty one, so the notification goes out.
    Frame({});
    EXPECT_EQ(r[0]->invisibleCalls, 1);
    EXPECT_EQ(r[1]->visibleCalls + r[1]->invisibleCalls, 0);
}

TEST_F(RendererSceneTest, AMovedNodeKeepsItsSeenLastFrameBit)
{
    // Node 2, visible last frame, moves into slot 0 before the next frame.
    auto r = AddFakes(3);
    Frame({2});
    EXPECT_EQ(r[2]->visibleCalls, 1);
    scene.RemoveRenderer(0);
    EXPECT_EQ(scene.GetNode(0).renderer, r[2].get());
    // If the bit had stayed behind in slot 2, the renderer would look newly visible in slot 0 and
    // its count would rise to 2.
    Frame({0});
    EXPECT_EQ(r[2]->visibleCalls, 1) << "no duplicate OnBecameVisible";
    // Two empty frames are needed: the first still starts from a frame that saw the node, and the
    // second reports it gone.
    Frame({});
    Frame({});
    EXPECT_EQ(r[2]->invisibleCalls, 1) << "OnBecameInvisible is not lost";
}

TEST_F(RendererSceneTest, IntermediateListsClearFromAnIndex)
{
    IntermediateRendererList list;
    for (int i = 0; i < 5; ++i)
        list.Add(new FakeRenderer(i));
    // The argument is the first index to drop, so entries 0 and 1 stay. Clear(0) then empties the
    // list.
    list.Clear(2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetNodes()[1].layer, 1);
    list.Clear(0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(RendererSceneRenderers, MovedRenderersLearnTheirNewHandle)
{
    GetRendererScene().Clear();
    std::vector<Velto::GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 6; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        objects.push_back(&go);
        renderers.push_back(static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer)));
    }
    // New mesh renderers wait in a pending list, so this must run before the scene can hold the
    // six nodes.
    Renderer::ProcessPendingSceneRegistrations(true);
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetNodeCount(), 6);
    // With the lock held, disabling the two renderers only queues their removal. Both nodes then
    // go in one pass, which has to move others into the gaps.
    scene.SetRemovalLock(true);
    renderers[1]->SetEnabled(false);
    renderers[4]->SetEnabled(false);
    scene.SetRemovalLock(false);
    scene.ApplyPendingRemovals();
    ASSERT_EQ(scene.GetNodeCount(), 4);
    // Filling the gaps changes some survivors' slots. Each renderer's stored handle must lead back
    // to its own node, or its next removal would take out another renderer.
    for (int i : {0, 2, 3, 5})
    {
        const int h = renderers[size_t(i)]->GetSceneHandle();
        ASSERT_GE(h, 0);
        EXPECT_EQ(scene.GetNode(h).renderer, static_cast<BaseRenderer*>(renderers[size_t(i)]));
    }
    // Destroying the objects must take the remaining four nodes out of the scene, which the final
    // count checks.
    for (Velto::GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
    EXPECT_EQ(scene.GetNodeCount(), 0);
}
} // namespace

namespace
{
class Drawn : public IntermediateRenderer
{
public:
    void Render(int, const VertexChannelBindings&) override {}
};

TEST(IntermediateRenderers, TheyStartVisibleWithFixedWorldBoundsAndAValidLayer)
{
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(10, 0, 0));
    Drawn r;
    // Layer 40 does not fit a 32-bit layer mask. Stored as 0, it gives the mask 1 << 0 = 1.
    r.Initialize(m, AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), 0, 40, false, false);
    EXPECT_EQ(r.BaseGetLayer(), 0) << "a layer of 40 is stored as 0";
    EXPECT_EQ(r.GetLayerMask(), 1u);
    EXPECT_TRUE(r.IsVisibleInScene());
    AABB world;
    r.GetWorldAABB(world);
    // The matrix only translates, so the centre moves by 10 in x and the half-size keeps its
    // values.
    EXPECT_EQ(world.m_Center, Vector3f(10, 0, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(1, 2, 3));

    // Culled like any renderer once in the scene-wide list.
    RendererScene& scene = GetRendererScene();
    scene.GetIntermediateRenderers().Add(new Drawn());
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 1);
    scene.ClearIntermediateRenderers();
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 0);
}
} // namespace
