// ParticleSystemRenderer: its stored form and repairs, the packed list of
// usable meshes, its entry into the renderer scene, and world bounds that
// follow the game object's position and rotation but not its scale.
#include "core/math/Quaternion.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "tests/particles/rendering/ParticleRenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace particles_test;

// Each submesh uses the same triangle 0, 1, 2; the fourth vertex is in no triangle. The submesh
// count has to be set before indices are given to the later submeshes. The caller must destroy the
// mesh.
Mesh* MakeTriangleMesh(int submeshes, int topology = kMeshTopologyTriangles)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(p, 4);
    mesh->SetSubMeshCount(uint32_t(submeshes), false);
    const uint32_t tri[3] = {0, 1, 2};
    for (int s = 0; s < submeshes; ++s)
        mesh->SetIndices(tri, 3, uint32_t(s), topology, 0);
    return mesh;
}

// The scene goes with the fixture, after the test body, so meshes destroyed at the end of a test
// go before the renderers that refer to them.
struct RendererFixture : testing::Test
{
    void SetUp() override { objects_test::EnsureObjectModel(); }
    Scene scene;
};
} // namespace

TEST_F(RendererFixture, StoredFieldsRoundTripInOrderAndReadsAreRepaired)
{
    ParticleSystem& system = scene.AddSystem("Stored", true);
    ParticleSystemRenderer& r = RendererOf(system);
    ParticleRendererSettings& s = r.GetSettingsForWrite();
    // The struct's order is not the stored order: sortMode is second here, while m_SortMode is
    // stored after m_NormalDirection.
    s = ParticleRendererSettings{4, 2, 3.0f, 0.25f, 0.5f, 1.5f, 0.75f, 0.3f};
    r.SetMeshReference(2, 12345);

    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        r.TransferTypeTreeBuild(t);
    }
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    const std::vector<std::string> tail = {"m_RenderMode",    "m_MaxParticleSize", "m_CameraVelocityScale",
                                           "m_VelocityScale", "m_LengthScale",     "m_SortingFudge",
                                           "m_NormalDirection", "m_SortMode",      "m_Mesh",
                                           "m_Mesh1",         "m_Mesh2",           "m_Mesh3"};
    ASSERT_GE(names.size(), tail.size());
    // Only the end of the list is compared, so fields stored ahead of the renderer's own may
    // change without breaking this test. The size check above keeps the start iterator inside the
    // vector.
    EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);

    const dynamic_array<uint8_t> bytes = WriteObject(r);
    // Read into a renderer of no game object: the stored form names r's.
    ParticleSystemRenderer& back = *NewObject<ParticleSystemRenderer>();
    ReadObject(back, bytes);
    const ParticleRendererSettings& b = back.GetSettings();
    EXPECT_EQ(b.renderMode, 4);
    EXPECT_EQ(b.sortMode, 2);
    EXPECT_EQ(b.maxParticleSize, 3.0f);
    EXPECT_EQ(b.cameraVelocityScale, 0.25f);
    EXPECT_EQ(b.velocityScale, 0.5f);
    EXPECT_EQ(b.lengthScale, 1.5f);
    EXPECT_EQ(b.sortingFudge, 0.75f);
    EXPECT_EQ(back.GetSortingFudge(), 0.75f);
    EXPECT_EQ(b.normalDirection, 0.3f);
    // Only the stored number is compared; the test creates no mesh for 12345.
    EXPECT_EQ(back.GetMeshReference(2), 12345);
    EXPECT_FALSE(back.CanDynamicBatch()) << "mesh mode draws alone";

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float maxSize, normal, wantMaxSize, wantNormal;
    } repairs[] = {{-1.0f, 1.5f, 0.0f, 1.0f}, {nan, -0.2f, 0.0f, 0.0f}, {3.0f, nan, 3.0f, 0.0f}, {0.5f, 0.4f, 0.5f, 0.4f}};
    for (const auto& c : repairs)
    {
        back.GetSettingsForWrite().maxParticleSize = c.maxSize;
        back.GetSettingsForWrite().normalDirection = c.normal;
        back.CheckConsistency();
        EXPECT_EQ(back.GetSettings().maxParticleSize, c.wantMaxSize) << c.maxSize;
        EXPECT_EQ(back.GetSettings().normalDirection, c.wantNormal) << c.normal;
    }
    back.GetSettingsForWrite().renderMode = 1;
    EXPECT_TRUE(back.CanDynamicBatch());
    DestroySingleObject(&back);
}

// Slot 0 is empty and slot 2 holds a mesh of two submeshes, so slots 1 and 3 move up to cached
// places 0 and 1. A cached index is therefore not a slot number.
TEST_F(RendererFixture, OnlyOneSubmeshMeshesArePackedFromSlotZeroAndADeletedMeshLeaves)
{
    Mesh* single1 = MakeTriangleMesh(1);
    Mesh* twoSubmeshes = MakeTriangleMesh(2);
    Mesh* single3 = MakeTriangleMesh(1);
    ParticleSystem& system = scene.AddSystem("Meshes", true);
    ParticleSystemRenderer& r = RendererOf(system);
    r.SetMeshReference(1, single1->GetInstanceID());
    r.SetMeshReference(2, twoSubmeshes->GetInstanceID());
    r.SetMeshReference(3, single3->GetInstanceID());
    r.RebuildCachedMeshes();
    EXPECT_EQ(r.GetCachedMesh(0), single1);
    EXPECT_EQ(r.GetCachedMesh(1), single3);
    EXPECT_EQ(r.GetCachedMesh(2), nullptr);
    EXPECT_EQ(r.GetCachedMeshIndices(1).size(), 3u);

    // No rebuild is called after this: destroying the mesh must by itself take it out of the
    // renderer's cache and move the other one up.
    DestroySingleObject(single1);
    EXPECT_EQ(r.GetCachedMesh(0), single3) << "the remaining mesh keeps the packed list starting at 0";
    EXPECT_EQ(r.GetCachedMesh(1), nullptr);
    // A destroyed renderer leaves nothing behind in the remaining mesh's users.
    const size_t usersBefore = single3->GetUserList().size();
    DestroyGameObjectHierarchy(system.GetGameObject());
    // The system was destroyed by hand, so its root must be forgotten or the scene would destroy
    // it a second time.
    scene.roots.clear();
    EXPECT_EQ(single3->GetUserList().size(), usersBefore - 1);
    DestroySingleObject(twoSubmeshes);
    DestroySingleObject(single3);
}

// Six strip indices describe four triangles. Dropping the two that repeat a vertex leaves two,
// hence a list of 6 indices. The loop checks only that the corners of a triangle differ, not their
// winding.
TEST_F(RendererFixture, AStripMeshGivesItsNonDegenerateTrianglesAsAList)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f p[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                           Vector3f(2, 1, 0)};
    mesh->SetVertices(p, 5);
    // Triangles (0,1,2) (1,2,2 degenerate) (2,2,3 degenerate) (2,3,4).
    const uint32_t strip[6] = {0, 1, 2, 2, 3, 4};
    mesh->SetIndices(strip, 6, 0, kMeshTopologyTriangleStrip, 0);
    ParticleSystem& system = scene.AddSystem("Strip", true);
    ParticleSystemRenderer& r = RendererOf(system);
    r.SetMeshReference(0, mesh->GetInstanceID());
    r.RebuildCachedMeshes();
    const dynamic_array<uint16_t>& list = r.GetCachedMeshIndices(0);
    ASSERT_EQ(list.size(), 6u);
    for (size_t t = 0; t < list.size(); t += 3)
        EXPECT_TRUE(list[t] != list[t + 1] && list[t + 1] != list[t + 2] && list[t] != list[t + 2]) << t;
    DestroySingleObject(mesh);
}

TEST_F(RendererFixture, ARendererEntersTheSceneOnlyBesideAParticleSystem)
{
    Velto::GameObject& lone = CreateGameObject("Lone", "Transform", "ParticleSystemRenderer", nullptr);
    scene.roots.push_back(&lone);
    ParticleSystem& system = scene.AddSystem("Paired", true);
    // Entering the scene is deferred, so handles can be compared only after the pending
    // registrations are processed; -1 means the renderer is not in the scene.
    Renderer::ProcessPendingSceneRegistrations(true);
    EXPECT_EQ(lone.QueryComponent<ParticleSystemRenderer>()->GetSceneHandle(), -1);
    EXPECT_NE(RendererOf(system).GetSceneHandle(), -1);
}

TEST_F(RendererFixture, WorldBoundsMoveAndTurnWithTheGameObjectButIgnoreItsScale)
{
    ParticleSystem& system = scene.AddSystem("Bounds", true);
    Transform& t = system.GetTransform();
    t.SetPosition(Vector3f(1, 2, 3));
    const float h = std::sqrt(0.5f);
    t.SetRotation(Quaternionf(0, h, 0, h)); // 90 degrees about y: x goes to -z
    t.SetLocalScale(Vector3f(2, 2, 2));
    ParticleSystemRenderer& r = RendererOf(system);
    r.SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
    Renderer::ProcessPendingSceneRegistrations(true);
    AABB world;
    r.GetWorldAABB(world);
    // The local centre (1, 0, 0) turns to (0, 0, -1), and adding the position gives (1, 2, 2). The
    // quarter turn swaps the x and z extents, so (1, 2, 3) becomes (3, 2, 1). Had the scale of 2
    // counted, the extent would be (6, 4, 2) and the centre (1, 2, 1).
    const Vector3f wantCenter(1, 2, 2), wantExtent(3, 2, 1);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(world.m_Center[k], wantCenter[k], 1e-5f) << k;
        EXPECT_NEAR(world.m_Extent[k], wantExtent[k], 1e-5f) << k;
    }
}
