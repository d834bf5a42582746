// Sorting and drawing particles: sort orders and keys, the permutation of
// the render copy, chunks of at most 5333 particles, mesh chunks that 16-bit
// indices can address, renderer-less children drawn with their parent, and
// the grouping of batched renderers.
#include "core/math/Quaternion.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/particles/internal/ParticleDrawing.h"
#include "Runtime/particles/internal/ParticleVertices.h"
#include "tests/particles/rendering/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using namespace particles_test;

// Members are destroyed in reverse order, so the scene's game objects go while the recording
// device is still current. Keep device declared before scene.
struct DrawFixture : testing::Test
{
    void SetUp() override { objects_test::EnsureObjectModel(); }
    ScopedRecordingDevice device;
    Scene scene;
    VertexChannelBindings channels;
};

// Averages the four corners of one quad, which gives the particle's position when the corners lie
// evenly around it. Particle 3000 starts at vertex 12000. The index is relative to the chunk and
// is not checked, so it must be below vertexCount / 4.
Vector3f QuadCenter(const velto::test::DrawnChunk& chunk, size_t particle)
{
    Vector3f sum(0, 0, 0);
    for (size_t k = 0; k < 4; ++k)
    {
        ParticleVertex v;
        std::memcpy(&v, chunk.vertices.data() + (particle * 4 + k) * kParticleVertexStride, sizeof(v));
        sum = sum + v.position;
    }
    return sum * 0.25f;
}
} // namespace

// Each particle carries its original index as its colour, so the order after sorting can be read
// back from the arrays. With ages 50, 10, 90, youngest first gives 1, 0, 2. An identity camera
// looks along -z, so depths -1, -5, 2, -3 give 1, 3, 0, 2, and the particle at +2, behind the
// camera, comes last.
TEST(ParticleSorting, ModesOrderByAgeOrDepthAndTheRenderCopyFollows)
{
    const struct
    {
        const char* what;
        int mode;
        std::vector<float> ages;
        std::vector<float> z;
        std::vector<int> order; // original indices, first drawn first
    } cases[] = {
        {"youngest first", kParticleSortYoungestFirst, {50, 10, 90}, {0, 0, 0}, {1, 0, 2}},
        {"oldest first", kParticleSortOldestFirst, {50, 10, 90}, {0, 0, 0}, {2, 0, 1}},
        {"farthest first, behind the camera last", kParticleSortByDistance, {0, 0, 0, 0}, {-1, -5, 2, -3}, {1, 3, 0, 2}},
        {"no sorting", kParticleSortNone, {50, 10, 90}, {0, 0, 0}, {0, 1, 2}},
        {"an unknown mode is no sorting", 4, {50, 10, 90}, {-1, -5, -3}, {0, 1, 2}},
        {"nor is a negative one", -1, {50, 10, 90}, {-1, -5, -3}, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        ParticleArrays p;
        FillParticles(p, c.ages.size());
        std::vector<uint32_t> color(p.GetParticleCount());
        std::vector<float> size(p.GetParticleCount());
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            p.agePercent[i] = c.ages[i];
            p.position[i] = Vector3f(0, 0, c.z[i]);
            color[i] = p.color[i] = uint32_t(i);
            size[i] = float(i);
        }
        // The values only point into the two vectors above, which must therefore stay alive and
        // keep their size through the sort.
        ParticleRenderValues values;
        values.color = color.data();
        values.size = size.data();
        values.capacity = color.size();
        SortParticles(Matrix4x4f(Matrix4x4f::IdentityTag{}), p, c.mode, &values);
        for (size_t k = 0; k < c.order.size(); ++k)
        {
            EXPECT_EQ(p.color[k], uint32_t(c.order[k])) << c.what << " position " << k;
            EXPECT_EQ(color[k], uint32_t(c.order[k])) << c.what << ": the render copy moves with the particles";
            EXPECT_EQ(size[k], float(c.order[k])) << c.what;
        }
    }
}

// A comparison with NaN is false both ways, so a plain less-than on these keys is no valid
// ordering for a sort. The test fixes no place for the four NaN particles; it asks only that none
// is lost and that the 14 others come out in strictly falling age.
TEST(ParticleSorting, NotANumberKeysStillGiveOneOrderForTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> ages = {30, nan, 10, nan, 20, 50, nan, 5, 70, 40, nan, 60, 15, 25, 35, 45, 55, 65};
    ParticleArrays p;
    FillParticles(p, ages.size());
    for (size_t i = 0; i < ages.size(); ++i)
        p.agePercent[i] = ages[i];
    SortParticles(Matrix4x4f(Matrix4x4f::IdentityTag{}), p, kParticleSortOldestFirst, nullptr);
    std::vector<float> finite;
    size_t nans = 0;
    // The comma expression gives both branches of the conditional the type size_t, as push_back
    // itself returns nothing.
    for (float a : p.agePercent)
        std::isnan(a) ? ++nans : (finite.push_back(a), size_t(0));
    EXPECT_EQ(nans, 4u) << "every particle is still there";
    ASSERT_EQ(finite.size(), ages.size() - 4);
    for (size_t k = 1; k < finite.size(); ++k)
        EXPECT_GT(finite[k - 1], finite[k]) << "oldest first among the numbers, at " << k;
}

TEST(ParticleSorting, DistanceFollowsTheCameraAxisOfATurnedCamera)
{
    // The camera's frame turned a quarter about y: it looks along -x.
    const float h = std::sqrt(0.5f);
    Matrix4x4f cameraToWorld;
    cameraToWorld.MakeTranslationRotation(Vector3f(0, 0, 0), Quaternionf(0, h, 0, h));
    ParticleArrays p;
    FillParticles(p, 4);
    const Vector3f at[4] = {Vector3f(-1, 0, 9), Vector3f(-5, 0, -9), Vector3f(-3, 0, 0), Vector3f(-2, 0, 4)};
    for (size_t i = 0; i < 4; ++i)
    {
        p.position[i] = at[i];
        p.color[i] = uint32_t(i);
    }
    SortParticles(cameraToWorld, p, kParticleSortByDistance, nullptr);
    const uint32_t want[4] = {1, 2, 3, 0};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(p.color[k], want[k]) << "farthest along the view first, at " << k;
}

// A group is its first entry, its number of entries and their total particles, and it closes when
// the next entry would take it past 5333. 3000 + 2000 fits, another 1000 would make 6000, so the
// third entry opens a new group. An entry that is too large by itself is not split here. Entries
// of -1 add no particles but still count as entries, hence {0, 4, 300}; if nothing has particles
// there is no group at all.
TEST(ParticleBatching, GroupsStayWithinOneChunkAndLargeEntriesDrawAlone)
{
    const struct
    {
        const char* what;
        std::vector<int64_t> counts;
        std::vector<ParticleBatchGroup> groups;
    } cases[] = {
        {"3000 and 2000 share, 1000 starts the next", {3000, 2000, 1000}, {{0, 2, 5000}, {2, 1, 1000}}},
        {"6000 between them draws alone", {3000, 6000, 1000}, {{0, 1, 3000}, {1, 1, 6000}, {2, 1, 1000}}},
        {"exactly one chunk", {5000, 333}, {{0, 2, 5333}}},
        {"entries without a system ride along", {-1, 100, -1, 200}, {{0, 4, 300}}},
        {"a large first entry", {9000, 10}, {{0, 1, 9000}, {1, 1, 10}}},
        {"nothing to draw", {-1, 0, -1}, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<ParticleBatchGroup> groups;
        GroupParticleBatch(c.counts.data(), int(c.counts.size()), groups);
        ASSERT_EQ(groups.size(), c.groups.size()) << c.what;
        for (size_t g = 0; g < groups.size(); ++g)
        {
            EXPECT_EQ(groups[g].first, c.groups[g].first) << c.what << " group " << g;
            EXPECT_EQ(groups[g].count, c.groups[g].count) << c.what << " group " << g;
            EXPECT_EQ(groups[g].particles, c.groups[g].particles) << c.what << " group " << g;
        }
    }
}

TEST_F(DrawFixture, ALargeSystemDrawsInChunksOfAt5333AndStaysInDrawnOrder)
{
    ParticleSystem& system = scene.AddSystem("Large", true);
    system.GetMainSettings().moveWithTransform = false;
    ParticleArrays& p = system.GetParticles();
    FillParticles(p, 12000);
    // 7919 shares no factor with 12000, so the product visits each remainder once: the depths are
    // -1 to -12000, shuffled and without duplicates.
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        p.position[i] = Vector3f(0, 0, -float((i * 7919) % 12000) - 1.0f);
    RendererOf(system).GetSettingsForWrite().sortMode = kParticleSortByDistance;
    RendererOf(system).Render(0, channels);
    const std::vector<velto::test::DrawnChunk>& drawn = device.VBO().drawn;
    ASSERT_EQ(drawn.size(), 3u);
    // 5333 + 5333 + 1334 makes 12000 particles, at four vertices each.
    const uint32_t want[3] = {5333 * 4, 5333 * 4, 1334 * 4};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(drawn[k].vertexCount, want[k]);
        EXPECT_EQ(drawn[k].stride, kParticleVertexStride);
        EXPECT_EQ(drawn[k].topology, int32_t(kPrimitiveQuads));
    }
    // Render sorts the system's own arrays rather than a copy. The farthest particle has the most
    // negative z, so z must not fall from one particle to the next.
    for (size_t i = 1; i < p.GetParticleCount(); ++i)
        ASSERT_LE(p.position[i - 1].z, p.position[i].z) << "the system's own arrays keep the drawn order, at " << i;
    EXPECT_NEAR(QuadCenter(drawn[0], 0).z, p.position[0].z, 1e-3f) << "the first quad is the farthest particle";
}

// The count and the draw both pass through the empty child to reach the local one below it. The
// parent's 10 and the local child's 5 make 15; the 7 of the child with its own renderer are left
// to that renderer.
TEST_F(DrawFixture, RendererlessChildrenDrawInTheParentsCallInWorldSpace)
{
    ParticleSystem& parent = scene.AddSystem("Parent", true);
    parent.GetMainSettings().moveWithTransform = false;
    ParticleSystem& empty = scene.AddSystem("Empty child", false, &parent.GetGameObject());
    ParticleSystem& local = scene.AddSystem("Local child", false, &empty.GetGameObject());
    ParticleSystem& own = scene.AddSystem("Child with a renderer", true, &parent.GetGameObject());
    local.GetTransform().SetPosition(Vector3f(100, 0, 0));
    local.GetMainSettings().moveWithTransform = true;
    // No update runs in this test, so the matrix that takes the child's particles to world space
    // is stored by hand, after the position has been set.
    local.GetState().localToWorld = local.GetTransform().GetLocalToWorldMatrixNoScale();
    FillParticles(parent.GetParticles(), 10);
    FillParticles(local.GetParticles(), 5);
    FillParticles(own.GetParticles(), 7);
    EXPECT_EQ(CountDrawnParticles(parent, true), 15u) << "a child with its own renderer is not counted";

    RendererOf(parent).Render(0, channels);
    const std::vector<velto::test::DrawnChunk>& drawn = device.VBO().drawn;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertexCount, 15u * 4u);
    // The child's quads follow the parent's ten. Its local x of 0 to 4 becomes 100 to 104 in the
    // chunk.
    for (size_t i = 10; i < 15; ++i)
        EXPECT_NEAR(QuadCenter(drawn[0], i).x, 100.0f + float(i - 10), 1e-4f) << "child particle " << i - 10;
    EXPECT_EQ(local.GetParticles().position[0], Vector3f(0, 0, 0)) << "the child's own store stays local";
}

// Two copies of this mesh need 80000 vertices, and the last index of the second copy would be
// 79999, beyond the 65535 that a 16-bit index can hold. Each of the three particles therefore
// needs its own chunk, with indices that start again from 0.
TEST_F(DrawFixture, MeshChunksNeverHoldMoreVerticesThan16BitIndicesAddress)
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<Vector3f> positions(40000, Vector3f(0, 0, 0));
    positions[39999] = Vector3f(1, 1, 1);
    mesh->SetVertices(positions.data(), positions.size());
    const uint32_t tri[3] = {0, 1, 39999};
    mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles, 0);
    ParticleSystem& system = scene.AddSystem("Meshes", true);
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.GetSettingsForWrite().renderMode = kParticleRenderMesh;
    renderer.SetMeshReference(0, mesh->GetInstanceID());
    // The reference is only an instance ID; the rebuild turns it into the cached mesh and index
    // list, so it has to come after SetMeshReference and before the draw.
    renderer.RebuildCachedMeshes();
    // This must precede FillParticles, which writes rotation axes only if the arrays already have
    // them.
    system.EnsureRotationAxis();
    FillParticles(system.GetParticles(), 3);
    renderer.Render(0, channels);
    const std::vector<velto::test::DrawnChunk>& drawn = device.VBO().drawn;
    ASSERT_EQ(drawn.size(), 3u) << "40000 vertices each: one particle per chunk";
    for (const velto::test::DrawnChunk& chunk : drawn)
    {
        EXPECT_LE(chunk.vertexCount, 65536u);
        ASSERT_EQ(chunk.indexCount, 3u);
        for (uint16_t index : chunk.indices)
            EXPECT_LT(index, chunk.vertexCount) << "every index names a vertex of its chunk";
    }
    // The scene destroys only its game objects, so the test has to destroy the mesh itself.
    DestroySingleObject(mesh);
}

// 6000 particles would take two chunks, 5333 and 667. A count of one request shows that the second
// is not tried after the first is refused.
TEST_F(DrawFixture, ARefusedChunkEndsTheSystemsDrawAndNoParticlesNoDraw)
{
    ParticleSystem& system = scene.AddSystem("Refused", true);
    RendererOf(system).Render(0, channels);
    EXPECT_EQ(device.VBO().requests, 0) << "no particles, no chunk";
    FillParticles(system.GetParticles(), 6000);
    device.VBO().failRequests = true;
    RendererOf(system).Render(0, channels);
    EXPECT_EQ(device.VBO().requests, 1) << "the first refusal ends the draw";
    EXPECT_TRUE(device.VBO().drawn.empty());
}

TEST_F(DrawFixture, BatchedRenderersShareOneChunkAndCountOneDynamicBatch)
{
    ParticleSystem& a = scene.AddSystem("A", true);
    ParticleSystem& b = scene.AddSystem("B", true);
    a.GetMainSettings().moveWithTransform = b.GetMainSettings().moveWithTransform = false;
    FillParticles(a.GetParticles(), 3000, 0.0f);
    // Starting B at x = 5000 keeps its particles apart from A's, which end at 2999, so the
    // position of quad 3000 tells whose it is.
    FillParticles(b.GetParticles(), 2000, 5000.0f);
    const RenderBatchEntry entries[2] = {
        {Matrix4x4f(Matrix4x4f::IdentityTag{}), &RendererOf(a), 0, 0},
        {Matrix4x4f(Matrix4x4f::IdentityTag{}), &RendererOf(b), 0, 0},
    };
    // The counter is compared with its value before the call, so batches counted earlier do not
    // matter.
    const uint32_t batchesBefore = device->GetFrameStats().counters.dynamicBatching.batches;
    RendererOf(a).RenderBatched(entries, 2, channels);
    const std::vector<velto::test::DrawnChunk>& drawn = device.VBO().drawn;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertexCount, 5000u * 4u);
    EXPECT_NEAR(QuadCenter(drawn[0], 3000).x, 5000.0f, 1e-3f) << "B's particles follow A's in the chunk";
    EXPECT_EQ(device->GetFrameStats().counters.dynamicBatching.batches, batchesBefore + 1);
}

// Both the single and the batched path must turn the mode down before asking for a chunk, as
// memory that was requested but not filled could otherwise be drawn. The request count is never
// reset in the loop, so it has to stay 0 over all three modes.
TEST_F(DrawFixture, AnUnknownRenderModeDrawsNoUnwrittenVertices)
{
    ParticleSystem& system = scene.AddSystem("Unknown mode", true);
    FillParticles(system.GetParticles(), 10);
    for (int mode : {5, 42, -1})
    {
        RendererOf(system).GetSettingsForWrite().renderMode = mode;
        RendererOf(system).Render(0, channels);
        const RenderBatchEntry entries[2] = {{Matrix4x4f(Matrix4x4f::IdentityTag{}), &RendererOf(system), 0, 0},
                                             {Matrix4x4f(Matrix4x4f::IdentityTag{}), &RendererOf(system), 0, 0}};
        RendererOf(system).RenderBatched(entries, 2, channels);
        EXPECT_EQ(device.VBO().requests, 0) << mode;
    }
}
