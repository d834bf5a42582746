// The grid meshes: how a grid is cut into meshes under the vertex limit,
// where an element of a later mesh sits, the channels of one element, and
// when the cache builds, keeps and destroys.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassID.h"
#include "managed/game-support/image-effects/GridMeshCaches.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"

#include <vector>

namespace effecttest
{
namespace
{
namespace VE = VeltoEngine;
using ImageEffects::QuadMeshCache;
using ImageEffects::TriangleMeshCache;

// One cache, whichever kind.
struct CacheKind
{
    // One row describes a cache for the table-driven tests: corners and indices count the vertices
    // and triangle indices of one element, and chunk is the number of elements in a full mesh.
    const char* name;
    int32_t corners, indices, chunk;
    ambrel::ArrayOf<VE::Mesh*>* (*get)(int32_t, int32_t);
    bool (*has)();
    void (*cleanup)();
};
// A full mesh holds 10833 * 4 = 43332 vertices for quads and 21666 * 3 = 64998 for triangles. Both
// kinds come to 64998 indices.
const CacheKind kKinds[] = {
    {"quads", 4, 6, 10833, &QuadMeshCache::GetMeshes, &QuadMeshCache::HasMeshes, &QuadMeshCache::Cleanup},
    {"triangles", 3, 3, 21666, &TriangleMeshCache::GetMeshes, &TriangleMeshCache::HasMeshes,
     &TriangleMeshCache::Cleanup},
};

class GridMeshCaches : public EffectTest
{
protected:
    void TearDown() override
    {
        // The caches are reached through static functions, so their meshes would outlive the
        // fixture. The last test expects HasMeshes to be false at its start, which depends on this
        // cleanup.
        for (const CacheKind& kind : kKinds)
            kind.cleanup();
        EffectTest::TearDown();
    }
};

TEST_F(GridMeshCaches, AGridIsCutIntoMeshesOfAtMostOneChunkEach)
{
    struct Case
    {
        int32_t width, height;
        std::vector<int32_t> quads, triangles; // elements per mesh
    };
    // The last mesh takes the remainder. 300 x 100 is 30000 elements: 10833 + 10833 + 8334 as
    // quads, 21666 + 8334 as triangles. 200 x 100 needs two quad meshes but fits in one triangle
    // mesh.
    const Case cases[] = {
        {100, 100, {10000}, {10000}},
        {200, 100, {10833, 9167}, {20000}},
        {300, 100, {10833, 10833, 8334}, {21666, 8334}},
        {0, 0, {}, {}},
    };
    for (const CacheKind& kind : kKinds)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << kind.name << " " << c.width << " x " << c.height);
            const std::vector<int32_t>& want = kind.chunk == 10833 ? c.quads : c.triangles;
            ambrel::ArrayOf<VE::Mesh*>* meshes = kind.get(c.width, c.height);
            ASSERT_NE(meshes, nullptr);
            // This has to stop the test on failure, because the loop below indexes the array by
            // the expected count.
            ASSERT_EQ(meshes->length, want.size());
            for (size_t i = 0; i < want.size(); ++i)
            {
                VE::Mesh* mesh = (*meshes)[i];
                EXPECT_EQ(mesh->get_vertexCount(), want[i] * kind.corners);
                EXPECT_EQ(int32_t(mesh->get_triangles()->length), want[i] * kind.indices);
                EXPECT_EQ(mesh->get_hideFlags(), VE::HideFlags::DontSave);
            }
            // This holds for the 0 x 0 grid too: an empty array still counts as built.
            EXPECT_TRUE(kind.has());
        }
}

// A grid of whole chunks (or of none) makes exactly its meshes: one per
// chunk, with no empty mesh after the last.
TEST_F(GridMeshCaches, AGridOfWholeChunksMakesOneMeshPerChunkAndNoOther)
{
    // Counts every live mesh object, not just those in the returned array, so a surplus mesh that
    // the cache made and dropped would show up too.
    const auto liveMeshes = []
    {
        std::vector<Object*> meshes;
        FindAllObjectsDerivedFrom(kClassMesh, meshes, false);
        return meshes.size();
    };
    for (const CacheKind& kind : kKinds)
        for (const int32_t rows : {1, 2, 0})
        {
            SCOPED_TRACE(testing::Message() << kind.name << " " << kind.chunk << " x " << rows);
            // A rebuild leaves the old meshes alive and Cleanup reaches only the current ones, so
            // without this call the meshes of the previous row count would be left behind.
            kind.cleanup();
            const size_t before = liveMeshes();
            ambrel::ArrayOf<VE::Mesh*>* meshes = kind.get(kind.chunk, rows);
            ASSERT_NE(meshes, nullptr);
            ASSERT_EQ(meshes->length, size_t(rows));
            for (size_t i = 0; i < meshes->length; ++i)
                EXPECT_EQ((*meshes)[i]->get_vertexCount(), kind.chunk * kind.corners);
            EXPECT_EQ(liveMeshes() - before, size_t(rows));
        }
}

// Elements are numbered along the rows. The second mesh starts at element 10833, and 10833 = 54 *
// 200 + 33.
TEST_F(GridMeshCaches, TheFirstQuadOfTheSecondMeshSitsAtColumn33Row54)
{
    ambrel::ArrayOf<VE::Mesh*>* meshes = QuadMeshCache::GetMeshes(200, 100);
    ASSERT_EQ(meshes->length, 2u);
    VE::Mesh* second = (*meshes)[1];
    ambrel::ArrayOf<VE::Vector3>* vertices = second->get_vertices();
    ambrel::ArrayOf<VE::Vector2>* uv = second->get_uv();
    ambrel::ArrayOf<VE::Vector2>* uv2 = second->get_uv2();
    ambrel::ArrayOf<int32_t>* triangles = second->get_triangles();
    // The four vertices of a quad share one position, the cell mapped from 0..1 to -1..1: 0.165
    // gives -0.67 and 0.54 gives 0.08. Only uv tells the corners apart, while uv2 repeats the
    // cell.
    const float x = 33.0f / 200.0f, y = 54.0f / 100.0f;
    const VE::Vector2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_FLOAT_EQ((*vertices)[v].x, 2 * x - 1);
        EXPECT_FLOAT_EQ((*vertices)[v].y, 2 * y - 1);
        EXPECT_FLOAT_EQ((*vertices)[v].z, 1.0f);
        EXPECT_FLOAT_EQ((*uv)[v].x, corners[v].x);
        EXPECT_FLOAT_EQ((*uv)[v].y, corners[v].y);
        EXPECT_FLOAT_EQ((*uv2)[v].x, x);
        EXPECT_FLOAT_EQ((*uv2)[v].y, y);
    }
    // The second quad of the mesh: the next column, its indices from vertex 4.
    EXPECT_FLOAT_EQ((*uv2)[4].x, 34.0f / 200.0f);
    const int32_t want[12] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((*triangles)[i], want[i]) << i;

    // A triangle of the same cell has three corners and three indices.
    VE::Mesh* triangle = TriangleMeshCache::GetMesh(2, 10833, 200, 100);
    EXPECT_FLOAT_EQ((*triangle->get_uv2())[0].x, x);
    EXPECT_FLOAT_EQ((*triangle->get_uv())[2].y, 1.0f);
    // Index 3 is the first one of the second triangle, so it has to point past the three vertices
    // of the first.
    EXPECT_EQ((*triangle->get_triangles())[3], 3);
    // This mesh was asked for singly and is not in the cache's array, so the test destroys it
    // itself.
    VE::EngineObject::DestroyImmediate(triangle, false);
}

TEST_F(GridMeshCaches, TheSameGridIsKeptAnotherIsBuiltAndCleanupDestroysTheCurrentMeshes)
{
    for (const CacheKind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(kind.has());
        ambrel::ArrayOf<VE::Mesh*>* first = kind.get(40, 30);
        // Both grids have 1200 elements, and the cache hands back the very same array.
        EXPECT_EQ(kind.get(30, 40), first) << "the same element count";
        VE::Mesh* old = (*first)[0];

        // 200 elements instead of 1200 force a rebuild into a new array.
        ambrel::ArrayOf<VE::Mesh*>* other = kind.get(20, 10);
        EXPECT_NE(other, first);
        EXPECT_TRUE(VE::EngineObject::op_Implicit(old)) << "a rebuild leaves the old meshes";

        // A destroyed mesh makes the cache build again.
        VE::EngineObject::DestroyImmediate((*other)[0], false);
        // One dead mesh is enough to make the whole set count as absent, so the next call with the
        // same size builds again.
        EXPECT_FALSE(kind.has());
        ambrel::ArrayOf<VE::Mesh*>* rebuilt = kind.get(20, 10);
        EXPECT_NE(rebuilt, other);
        VE::Mesh* current = (*rebuilt)[0];

        kind.cleanup();
        EXPECT_FALSE(kind.has());
        EXPECT_FALSE(VE::EngineObject::op_Implicit(current));
        EXPECT_TRUE(VE::EngineObject::op_Implicit(old)) << "only the current meshes go";
        // The cache no longer refers to this mesh after the rebuild, so neither Cleanup nor
        // TearDown would free it.
        VE::EngineObject::DestroyImmediate(old, false);
    }
}
} // namespace
} // namespace effecttest
