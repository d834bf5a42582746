// The renderer-list culling kernel: filters, plane and layer-distance tests,
// range splitting and the join, run through the job system.
#include "Runtime/camera/LODGroupRegistry.h"
#include "Runtime/camera/RendererCulling.h"
#include "core/threads/JobRanges.h"
#include "Runtime/meshes/Renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The suite runs without workers unless a test makes them.
struct ScopedWorkers
{
    // Set before the constructor body runs, so the destructor tears down only a queue this object
    // made. A queue that already existed is left running for its owner.
    bool own = GetWorkerJobQueue() == nullptr;
    ScopedWorkers()
    {
        if (own)
            CreateWorkerJobQueue();
    }
    ~ScopedWorkers()
    {
        if (own)
            DestroyWorkerJobQueue();
    }
};

// Only a non-null marker. No object lives at address 16, so nothing that handles these nodes may
// dereference it.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

// Index i in nodes and in bounds describes the same object, so both vectors must grow together, as
// Add makes them. The index buffers in visible belong to this struct and are freed with it.
struct Lists
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    VisibleIndexList visible[kCullRendererListCount];

    ~Lists()
    {
        for (VisibleIndexList& l : visible)
            FreeIndexList(l);
    }
    // The half-size is 0.5 on each axis, so against the plane x >= 0 a box still counts as inside
    // while its centre is at x = -0.5 or above.
    void Add(const Vector3f& centre, int layer = 0)
    {
        SceneNode n;
        n.renderer = kSomeRenderer;
        n.layer = layer;
        nodes.push_back(n);
        bounds.push_back(AABB(centre, Vector3f(0.5f, 0.5f, 0.5f)));
    }
    // Stores raw pointers to the two vectors in the caller's inputs. A later Add may reallocate
    // them, so the list entry is written again on each call, and a test may change nodes and cull
    // again with the same inputs.
    std::vector<int32_t> Cull(CullingInputs& in)
    {
        in.rendererLists.lists[kCullDynamicScene] = {nodes.data(), bounds.data(), int32_t(nodes.size())};
        // Each buffer gets room for its whole source list, because every node may survive.
        for (int k = 0; k < kCullRendererListCount; ++k)
            AllocateIndexList(visible[k], in.rendererLists.lists[k].count);
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), in, visible);
        // Jobs may still be writing indices and size until this returns, so the result is copied
        // out only afterwards.
        WaitForJobSyncPoint(fence);
        const VisibleIndexList& v = visible[kCullDynamicScene];
        return std::vector<int32_t>(v.indices, v.indices + v.size);
    }
};

// Keeps x >= 0 only.
CullingInputs HalfSpace()
{
    CullingInputs in;
    // Normal (1, 0, 0) with distance 0. A box centred at x = -0.4 reaches -0.4 + 0.5 = 0.1 and is
    // kept, while one at -1.4 reaches only -0.9 and is dropped.
    const Plane p(1, 0, 0, 0);
    SetCullingPlanes(in, &p, 1);
    return in;
}

TEST(RendererCulling, FiltersComeBeforeThePlaneTest)
{
    Lists l;
    // Centres run from x = -3.4 to 3.6 in steps of 1, and layers repeat 0, 1, 2, 3. Node 3
    // therefore sits at -0.4 on layer 3 and node 4 at 0.6 on layer 0.
    for (int i = 0; i < 8; ++i)
        l.Add(Vector3f(float(i) - 3.4f, 0, 0), i % 4);
    l.nodes[5].renderer = nullptr;
    l.nodes[6].removalPending = 1;
    // A node's lodIndex picks the byte and its lodMask must share a bit with it. Node 4 reads byte
    // 1, and 0x3 & 0x2 is not zero, so it passes.
    const uint8_t activeLods[] = {0x0, 0x2};
    const uint8_t* registries[] = {activeLods};
    l.nodes[7].lodIndex = 1;
    l.nodes[7].lodMask = 0x1; // shares no bit with 0x2
    l.nodes[4].lodIndex = 1;
    l.nodes[4].lodMask = 0x3;
    CullingInputs in = HalfSpace();
    // Clears bit 3 alone, so nodes on layer 3 are rejected and the other layers pass.
    in.cullingMask = ~(1u << 3);
    in.lodMasks = registries;
    in.lodRegistryCount = 1;
    // 0-2 lie behind, 3 straddles but its layer is masked, 5 null, 6 pending, 7 lod.
    EXPECT_EQ(l.Cull(in), (std::vector<int32_t>{4}));
    // With its layer no longer masked, node 3 gets as far as the plane test and passes it because
    // its box straddles x = 0.
    l.nodes[3].layer = 0;
    EXPECT_EQ(l.Cull(in), (std::vector<int32_t>{3, 4}));
    // Without planes the boxes behind x = 0 come back, but the null renderer and the pending
    // removal stay out, so those filters do not depend on the plane test.
    in.planeCount = 0;
    SetCullingPlanes(in, nullptr, 0);
    EXPECT_EQ(l.Cull(in), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(RendererCulling, LayerDistances)
{
    // A distance of 0 means no limit for the layer, which is why the second row keeps all four
    // boxes. In the last row the box at 20 is within 25, while the one at 30 begins at 29.5 and is
    // dropped.
    struct Case
    {
        int mode;
        float distance;
        std::vector<int32_t> expected;
    };
    // Boxes at z = 0, 10, 20, 30; the far plane at 25 looks down +z.
    const std::vector<Case> cases = {
        {kLayerCullNone, 12.0f, {0, 1, 2, 3}},
        {kLayerCullSpherical, 0.0f, {0, 1, 2, 3}},
        {kLayerCullSpherical, 12.0f, {0, 1}},
        {kLayerCullPlanar, 12.0f, {0, 1}},
        {kLayerCullPlanar, 25.0f, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        Lists l;
        for (int i = 0; i < 4; ++i)
            l.Add(Vector3f(0, 0, 10.0f * float(i)));
        CullingInputs in;
        in.layerCullMode = c.mode;
        // Slot 0, because Add puts boxes on layer 0 by default.
        in.layerCullDistances[0] = c.distance;
        // Written straight into the array without SetCullingPlanes, so it does not cull by itself:
        // the kLayerCullNone row still keeps the box at 30, beyond this plane.
        in.frustumPlanes[5] = Plane(0, 0, -1, 25.0f);
        EXPECT_EQ(l.Cull(in), c.expected) << "mode " << c.mode << " distance " << c.distance;
    }
}

TEST(RendererCulling, RangesAndTheJoinKeepAscendingOrder)
{
    ScopedWorkers workers;
    ASSERT_GT(GetJobWorkerCount(), 0u);
    // One node short of 256 stays in one range and one node over needs a second. At 256 nodes to a
    // range, 16384 nodes would fill 64, but the count must stay within 16.
    EXPECT_EQ(ComputeCullingRangeCount(255), 1u);
    EXPECT_EQ(ComputeCullingRangeCount(257), 2u);
    EXPECT_LE(ComputeCullingRangeCount(16 * 256 * 4), 16u);

    // The fixed seed repeats the same boxes on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    Lists l;
    for (int i = 0; i < 5000; ++i)
        l.Add(Vector3f(pos(rng), pos(rng), pos(rng)));
    CullingInputs in;
    // Together these keep x from -2 to 6, y from -1 to 9 and z from 0 up. Each plane's inside is
    // where normal · point + distance >= 0.
    const Plane planes[] = {Plane(1, 0, 0, 2), Plane(0, 1, 0, 1), Plane(-1, 0, 0, 6), Plane(0, 0, 1, 0),
                            Plane(0, -1, 0, 9)};
    SetCullingPlanes(in, planes, 5);
    std::vector<int32_t> expected;
    for (int i = 0; i < 5000; ++i)
    {
        bool inside = true;
        for (const Plane& p : planes)
        {
            const AABB& b = l.bounds[size_t(i)];
            // Distance of the box corner farthest along the normal: the centre's distance plus the
            // half-size projected on the normal. For the first plane, a centre at x = -2.3 gives
            // -0.3 + 0.5 = 0.2 and stays; x = -2.6 gives -0.1 and goes.
            const float d = p.GetDistanceToPoint(b.m_Center) + std::fabs(p.normal.x) * b.m_Extent.x +
                            std::fabs(p.normal.y) * b.m_Extent.y + std::fabs(p.normal.z) * b.m_Extent.z;
            inside = inside && d >= 0.0f;
        }
        if (inside)
            expected.push_back(i);
    }
    // Guards the comparison below, which an empty result would otherwise satisfy without testing
    // anything.
    ASSERT_FALSE(expected.empty());
    // expected was filled in index order, so comparing the vectors checks the order left by the
    // join as well as the set of survivors.
    EXPECT_EQ(l.Cull(in), expected);
}

// Short lists are culled before the call returns, long ones by jobs; both
// keep the survivors the whole test keeps, in ascending order.
TEST(RendererCulling, ShortListsAreCulledInTheCallWithTheSameSurvivors)
{
    ScopedWorkers workers;
    ASSERT_GT(GetJobWorkerCount(), 0u);
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    // 4095 and 4096 sit on either side of the switch from culling in the call to culling by jobs.
    // 300 is more than one range of 256 yet still short enough for the call.
    for (int count : {1, 300, 4095, 4096, 9000})
    {
        Lists l;
        for (int i = 0; i < count; ++i)
            l.Add(Vector3f(pos(rng), pos(rng), pos(rng)), i % 3);
        CullingInputs in = HalfSpace();
        in.cullingMask = ~(1u << 2);
        std::vector<int32_t> expected;
        // i % 3 is the layer given above, and layer 2 is masked out. The rest survive when their
        // right face reaches x = 0.
        for (int i = 0; i < count; ++i)
            if (i % 3 != 2 && l.bounds[size_t(i)].m_Center.x + 0.5f >= 0.0f)
                expected.push_back(i);
        // Does the steps of Lists::Cull by hand, because the fence has to be inspected between
        // scheduling and waiting.
        in.rendererLists.lists[kCullDynamicScene] = {l.nodes.data(), l.bounds.data(), count};
        for (int k = 0; k < kCullRendererListCount; ++k)
            AllocateIndexList(l.visible[k], in.rendererLists.lists[k].count);
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), in, l.visible);
        const bool inCall = count < 4096;
        // An empty dependency is passed, so the count alone decides the answer.
        EXPECT_EQ(CullsOnCallingThread(count, JobSyncPoint()), inCall) << count;
        // Checked before the wait, so it shows what scheduling itself left in the fence.
        EXPECT_EQ(fence.IsEmpty(), inCall) << count;
        WaitForJobSyncPoint(fence);
        const VisibleIndexList& v = l.visible[kCullDynamicScene];
        EXPECT_EQ(std::vector<int32_t>(v.indices, v.indices + v.size), expected) << count;
    }
}

TEST(RendererCulling, EmptyListsScheduleNothingAndCustomCallbacksShorten)
{
    Lists l;
    CullingInputs in;
    EXPECT_TRUE(l.Cull(in).empty());
    for (int i = 0; i < 10; ++i)
        l.Add(Vector3f(float(i), 0, 0));
    // Compacts the indices in place. n never gets ahead of i, so no index is overwritten before it
    // is read. The returned count becomes the list's new size: ten survivors shrink to the five
    // even ones.
    in.customCull = [](const SceneNode*, const AABB*, int32_t* indices, int count, void*) {
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (indices[i] % 2 == 0)
                indices[n++] = indices[i];
        return n;
    };
    EXPECT_EQ(l.Cull(in), (std::vector<int32_t>{0, 2, 4, 6, 8}));
}

TEST(RendererCulling, TheSceneIsGuardedUntilTheJoin)
{
    ScopedWorkers workers;
    RendererScene& scene = GetRendererScene();
    scene.Clear();
    Lists l;
    l.Add(Vector3f(0, 0, 0));
    CullingInputs in;
    // Ties the cull to this scene, so the scene reports job readers from scheduling until the
    // fence is waited for.
    in.guardedScene = &scene;
    JobSyncPoint gate;
    // The cull depends on a job that holds it back until checked.
    static std::atomic<bool> release{false};
    // The static keeps its value between runs in one process, so it is reset before the gate job
    // can read it.
    release = false;
    SubmitJob(gate, [](void*) {
        while (!release.load())
            std::this_thread::yield();
    }, nullptr);
    in.rendererLists.lists[kCullDynamicScene] = {l.nodes.data(), l.bounds.data(), 1};
    AllocateIndexList(l.visible[kCullDynamicScene], 1);
    JobSyncPoint fence;
    // One node would normally be culled in the call, but the unfinished gate prevents that, since
    // its results may not be read before it ends.
    ScheduleRendererListCulling(fence, gate, in, l.visible);
    // Cannot race with the jobs: the gate spins until release is set, so the cull that depends on
    // it cannot have finished.
    EXPECT_TRUE(scene.HasJobReaders());
    // Must come before the waits, which would otherwise never return.
    release = true;
    WaitForJobSyncPoint(fence);
    WaitForJobSyncPoint(gate);
    EXPECT_FALSE(scene.HasJobReaders());
    EXPECT_EQ(l.visible[kCullDynamicScene].size, 1);
}
} // namespace

namespace
{
// A renderer with a fixed world box. BaseUpdateTransformInfo does nothing, so the box set in the
// constructor is never recomputed.
class BoxRenderer : public BaseRenderer
{
public:
    explicit BoxRenderer(const Vector3f& c) : BaseRenderer(kRendererMesh)
    {
        m_WorldAABB = AABB(c, Vector3f(0.5f, 0.5f, 0.5f));
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int, const VertexChannelBindings&) override {}
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
};

// Renderers come and go between culls while the culling jobs of each frame
// read the scene's arrays; the scene's guard asserts if the main thread
// changed them before the join.
TEST(RendererCulling, StressSceneChangesBetweenJobCulls)
{
    ScopedWorkers workers;
    RendererScene& scene = GetRendererScene();
    scene.Clear();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f);
    // Owns the renderers while the scene holds plain pointers to them, so a renderer must leave
    // the scene before it is erased here.
    std::vector<std::unique_ptr<BoxRenderer>> live;
    CullingInputs in;
    const Plane p(1, 0, 0, 0);
    SetCullingPlanes(in, &p, 1);
    in.guardedScene = &scene;
    for (int frame = 0; frame < 200; ++frame)
    {
        // Forty arrive and thirty leave, so the scene grows by ten each frame and ends with 2000
        // nodes.
        for (int i = 0; i < 40; ++i)
        {
            live.push_back(std::make_unique<BoxRenderer>(Vector3f(pos(rng), pos(rng), pos(rng))));
            ASSERT_GE(scene.AddRenderer(live.back().get()), 0);
        }
        for (int i = 0; i < 30 && scene.GetNodeCount() > 0; ++i)
        {
            // Drawn from the current count on each pass, because a removal shortens the array and
            // may move its last node into the gap. The owner is then found by the returned
            // pointer, not by the handle.
            const int h = int(rng() % uint32_t(scene.GetNodeCount()));
            BaseRenderer* r = scene.RemoveRenderer(h);
            live.erase(std::find_if(live.begin(), live.end(), [&](const auto& x) { return x.get() == r; }));
        }
        // Fetched anew each frame, since the additions above may have reallocated the scene's
        // arrays.
        in.rendererLists.lists[kCullDynamicScene] = {scene.GetNodes(), scene.GetBounds(), scene.GetNodeCount()};
        VisibleIndexList visible[kCullRendererListCount];
        AllocateIndexList(visible[kCullDynamicScene], scene.GetNodeCount());
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), in, visible);
        WaitForJobSyncPoint(fence);
        // The next frame adds and removes renderers at once, which is allowed only when no job
        // still reads the scene.
        ASSERT_FALSE(scene.HasJobReaders());
        for (int32_t i = 0; i < visible[kCullDynamicScene].size; ++i)
        {
            const int32_t h = visible[kCullDynamicScene].indices[i];
            ASSERT_LT(h, scene.GetNodeCount());
            ASSERT_GE(scene.GetBounds(h).m_Center.x + 0.5f, 0.0f);
        }
        FreeIndexList(visible[kCullDynamicScene]);
    }
    // Runs before live goes out of scope, so the scene drops its pointers while the renderers
    // still exist.
    scene.Clear();
}

// The registry gains groups (its per-camera arrays grow and move) and the
// scene gains and loses LOD renderers between culls, while each frame's jobs
// read the arrays the camera's selection returned.
TEST(RendererCulling, StressLodArraysReadByJobsWhileGroupsAndRenderersChange)
{
    ScopedWorkers workers;
    RendererScene& scene = GetRendererScene();
    scene.Clear();
    LodGroupRegistry registry;
    // Static, so the lambda can use it without a capture. Each query moves the time on by one.
    static double clock = 0.0;
    registry.SetTimeSource([] { return clock += 1.0; });
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-30.0f, 30.0f);
    std::vector<std::unique_ptr<BoxRenderer>> live;
    CullingInputs in;
    const Plane p(1, 0, 0, 0);
    SetCullingPlanes(in, &p, 1);
    in.guardedScene = &scene;
    int lodHidden = 0, lodShown = 0;
    for (int frame = 0; frame < 150; ++frame)
    {
        for (int g = 0; g < 3; ++g)
        {
            LodGroupRecord record;
            record.referencePoint[0] = pos(rng), record.referencePoint[2] = pos(rng);
            record.levelCount = 3;
            record.levelThreshold[0] = 15.0f, record.levelThreshold[1] = 30.0f, record.levelThreshold[2] = 50.0f;
            // The square of the last level's threshold, 2500, while the level thresholds
            // themselves are plain values.
            record.cullThreshold = 50.0f * 50.0f;
            registry.AddGroup(record);
        }
        for (int i = 0; i < 30; ++i)
        {
            live.push_back(std::make_unique<BoxRenderer>(Vector3f(pos(rng), pos(rng), pos(rng))));
            const int h = scene.AddRenderer(live.back().get());
            ASSERT_GE(h, 0);
            SceneNode& node = scene.GetNode(h);
            // Leaves out index 0. With a group count of 4 the result lies between 1 and 3, so it
            // is a valid index into the selection's masks.
            node.lodIndex = uint16_t(1 + rng() % uint32_t(registry.GetGroupCount() - 1));
            // Every fourth node gets mask 0, which exempts it from LOD selection. The others get a
            // single bit, 1, 2 or 4, one for each of the three levels.
            node.lodMask = i % 4 == 0 ? 0 : int32_t(1u << (rng() % 3));
        }
        for (int i = 0; i < 20 && scene.GetNodeCount() > 0; ++i)
        {
            BaseRenderer* r = scene.RemoveRenderer(int(rng() % uint32_t(scene.GetNodeCount())));
            live.erase(std::find_if(live.begin(), live.end(), [&](const auto& x) { return x.get() == r; }));
        }
        CameraLodParameters camera;
        camera.position[0] = pos(rng), camera.position[2] = pos(rng);
        // Taken after this frame's groups are added, because adding may move the arrays it points
        // into. No group may be added again until the wait below has returned.
        const LodSelection selection = registry.SelectForCamera(camera, 7, 0.02f);
        // Each group needs a mask byte, or a node's lodIndex could read past the end.
        ASSERT_EQ(selection.groupCount, registry.GetGroupCount());
        const uint8_t* masks[1] = {selection.masks};
        in.lodMasks = masks;
        in.lodRegistryCount = 1;
        in.rendererLists.lists[kCullDynamicScene] = {scene.GetNodes(), scene.GetBounds(), scene.GetNodeCount()};
        VisibleIndexList visible[kCullRendererListCount];
        AllocateIndexList(visible[kCullDynamicScene], scene.GetNodeCount());
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), in, visible);
        WaitForJobSyncPoint(fence);
        std::vector<int32_t> expected;
        for (int h = 0; h < scene.GetNodeCount(); ++h)
        {
            const SceneNode& node = scene.GetNode(h);
            // The same rule worked out node by node: lodMask 2 is shown when the group's selected
            // mask has bit 2 set, and hidden when it is 4.
            const bool shown = node.lodMask == 0 || (uint32_t(node.lodMask) & selection.masks[node.lodIndex]) != 0;
            if (node.lodMask != 0)
                ++(shown ? lodShown : lodHidden);
            if (shown && scene.GetBounds(h).m_Center.x + 0.5f >= 0.0f)
                expected.push_back(h);
        }
        const VisibleIndexList& v = visible[kCullDynamicScene];
        ASSERT_EQ(std::vector<int32_t>(v.indices, v.indices + v.size), expected) << "frame " << frame;
        FreeIndexList(visible[kCullDynamicScene]);
    }
    // Both outcomes must have occurred, or the run would prove nothing about the LOD filter.
    EXPECT_GT(lodHidden, 0);
    EXPECT_GT(lodShown, 0);
    scene.Clear();
}
} // namespace
