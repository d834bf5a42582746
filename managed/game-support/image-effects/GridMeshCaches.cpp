/*
 * Builds grid meshes on demand and hands the same set back while it is still usable. Both caches
 * share one path: GetMeshes goes to GetGridMeshes, which tests the cached set and otherwise splits
 * the cells into chunks; for each chunk it calls the cache's GetMesh, which passes the matching
 * GridShape to BuildMesh. The state is static, one mesh array and one cell count per cache, so all
 * callers share it. Cleanup resets the array pointer, after which the next GetMeshes builds
 * afresh.
 */
#include "managed/game-support/image-effects/GridMeshCaches.h"

#include "managed/game-support/GameSupportRegistration.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ImageEffects
{
using VeltoEngine::EngineObject;
using VeltoEngine::HideFlags;
using VeltoEngine::ManagedClassOf;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// Null until the first GetMeshes and again after Cleanup. currentElementCount is the number of
// grid cells the set was built for, not the number of meshes.
ambrel::ArrayOf<Mesh*>* QuadMeshCache::meshes = nullptr;
int32_t QuadMeshCache::currentElementCount = 0;
ambrel::ArrayOf<Mesh*>* TriangleMeshCache::meshes = nullptr;
int32_t TriangleMeshCache::currentElementCount = 0;

namespace
{
// What tells the two kinds apart: corners per element, their uvs and the
// element's indices (relative to its first vertex).
struct GridShape
{
    int32_t corners;
    int32_t indices;
    Vector2 uv[4];
    int32_t index[6];
};
// Corners 1 and 2 are the shared diagonal: the six indices make the triangles 0-1-2 and 1-2-3 out
// of four vertices.
constexpr GridShape kQuads{4, 6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {0, 1, 2, 1, 2, 3}};
// The arrays are sized for quads, so the last uv and the last three indices are padding here; the
// loops in BuildMesh stop at corners and indices, both 3.
constexpr GridShape kTriangles{3, 3, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {0, 1, 2, 0, 0, 0}};

// The class look-up takes the managed type itself, so Mesh* is stripped to Mesh, while Vector2 and
// int32_t pass unchanged. length must be zero or more, since the cast to unsigned would turn a
// negative one into a huge length.
template <typename T> ambrel::ArrayOf<T>* NewArrayOf(int32_t length)
{
    ambrel::Class* element = ManagedClassOf<std::remove_pointer_t<T>>();
    return static_cast<ambrel::ArrayOf<T>*>(ambrel::NewArray(element, static_cast<uintptr_t>(length)));
}

// One null or destroyed entry condemns the whole set, because the array is handed out and rebuilt
// as a unit. An empty array, as built for a grid without cells, counts as live.
bool HasLiveMeshes(ambrel::ArrayOf<Mesh*>* meshes)
{
    if (meshes == nullptr)
        return false;
    for (Mesh* mesh : *meshes)
        if (!Ref<Mesh>(mesh))
            return false;
    return true;
}

// Takes the cache's static pointer by reference so that the reset at the end reaches the cache.
// The cell count stays as it was; the null array alone makes the next GetGridMeshes rebuild.
void DestroyMeshes(ambrel::ArrayOf<Mesh*>*& meshes)
{
    if (meshes == nullptr)
        return;
    for (Mesh*& mesh : *meshes)
    {
        if (Ref<Mesh>(mesh))
            EngineObject::DestroyImmediate(mesh, false);
        // Cleared in the array as well, so a caller still holding it from GetMeshes finds nulls
        // instead of destroyed meshes.
        mesh = nullptr;
    }
    meshes = nullptr;
}

Mesh* BuildMesh(const GridShape& shape, int32_t count, int32_t offset, int32_t totalWidth, int32_t totalHeight)
{
    Mesh* mesh = VeltoEngine::New<Mesh>();
    auto* vertices = NewArrayOf<Vector3>(count * shape.corners);
    auto* uv = NewArrayOf<Vector2>(count * shape.corners);
    auto* uv2 = NewArrayOf<Vector2>(count * shape.corners);
    auto* triangles = NewArrayOf<int32_t>(count * shape.indices);
    for (int32_t i = 0; i < count; ++i)
    {
        // k numbers the cell in the whole grid, i within this mesh. Positions come from k, vertex
        // indices from i, so the indices of each mesh start at 0. In a 4 by 2 grid, k = 6 gives
        // column 2, row 1, x = y = 0.5 and the position (0, 0, 1).
        const int32_t k = offset + i;
        // The integer remainder and quotient are undefined for a zero width, so neither is
        // computed then.
        const float column = totalWidth != 0 ? static_cast<float>(k % totalWidth) : 0.0f;
        const float row = totalWidth != 0 ? static_cast<float>(k / totalWidth) : 0.0f;
        const float x = std::floor(column) / static_cast<float>(totalWidth);
        const float y = std::floor(row) / static_cast<float>(totalHeight);
        const Vector3 position{2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f};
        const int32_t first = i * shape.corners;
        for (int32_t c = 0; c < shape.corners; ++c)
        {
            (*vertices)[size_t(first + c)] = position;
            (*uv)[size_t(first + c)] = shape.uv[c];
            (*uv2)[size_t(first + c)] = Vector2{x, y};
        }
        for (int32_t n = 0; n < shape.indices; ++n)
            (*triangles)[size_t(i * shape.indices + n)] = first + shape.index[n];
    }
    // The triangle indices refer to the vertices, so the vertices are set first.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_uv(uv);
    mesh->set_uv2(uv2);
    mesh->set_hideFlags(HideFlags::DontSave);
    return mesh;
}

template <typename Cache> ambrel::ArrayOf<Mesh*>* GetGridMeshes(int32_t totalWidth, int32_t totalHeight)
{
    const int32_t total = totalWidth * totalHeight;
    if (HasLiveMeshes(Cache::meshes) && Cache::currentElementCount == total)
        return Cache::meshes;
    Cache::currentElementCount = total;
    // Rounded up so that a partly filled last mesh gets its slot: 320 by 180 is 57,600 cells,
    // which makes 6 quad meshes (5.3 rounded up) or 3 triangle meshes (2.7).
    const auto chunks = static_cast<int32_t>(std::ceil(static_cast<float>(total) / static_cast<float>(Cache::kChunk)));
    Cache::meshes = NewArrayOf<Mesh*>(chunks);
    for (int32_t index = 0; index < total; index += Cache::kChunk)
    {
        // Full chunks except for the last, which takes the rest: for those 57,600 cells the sixth
        // quad mesh starts at index 54,165 and holds 3,435 quads.
        const int32_t count = std::clamp(total - index, 0, Cache::kChunk);
        (*Cache::meshes)[size_t(index / Cache::kChunk)] = Cache::GetMesh(count, index, totalWidth, totalHeight);
    }
    return Cache::meshes;
}
} // namespace

bool QuadMeshCache::HasMeshes()
{
    return HasLiveMeshes(meshes);
}

void QuadMeshCache::Cleanup()
{
    DestroyMeshes(meshes);
}

ambrel::ArrayOf<Mesh*>* QuadMeshCache::GetMeshes(int32_t totalWidth, int32_t totalHeight)
{
    return GetGridMeshes<QuadMeshCache>(totalWidth, totalHeight);
}

// count is not limited here. GetGridMeshes keeps it within kChunk, and a direct caller has to do
// the same to stay under the vertex limit.
Mesh* QuadMeshCache::GetMesh(int32_t count, int32_t offset, int32_t totalWidth, int32_t totalHeight)
{
    return BuildMesh(kQuads, count, offset, totalWidth, totalHeight);
}

bool TriangleMeshCache::HasMeshes()
{
    return HasLiveMeshes(meshes);
}

void TriangleMeshCache::Cleanup()
{
    DestroyMeshes(meshes);
}

ambrel::ArrayOf<Mesh*>* TriangleMeshCache::GetMeshes(int32_t totalWidth, int32_t totalHeight)
{
    return GetGridMeshes<TriangleMeshCache>(totalWidth, totalHeight);
}

Mesh* TriangleMeshCache::GetMesh(int32_t count, int32_t offset, int32_t totalWidth, int32_t totalHeight)
{
    return BuildMesh(kTriangles, count, offset, totalWidth, totalHeight);
}
} // namespace ImageEffects

AMBREL_CLASSES(ImageEffectGridMeshes)
{
    using namespace ambrel;
    using ImageEffects::kImageEffectsNamespace;
    using ImageEffects::QuadMeshCache;
    using ImageEffects::TriangleMeshCache;
    // The addresses registered here are those of the C++ statics, so the managed fields and the
    // code above share one copy of the state.
    DefineClass<QuadMeshCache>(kGameSupportAssembly, kImageEffectsNamespace, "QuadMeshCache")
        .StaticField("meshes", &QuadMeshCache::meshes, kFieldPrivate | kFieldStatic)
        .StaticField("currentElementCount", &QuadMeshCache::currentElementCount, kFieldPrivate | kFieldStatic)
        .Method<&QuadMeshCache::HasMeshes>("HasMeshes")
        .Method<&QuadMeshCache::Cleanup>("Cleanup")
        .Method<&QuadMeshCache::GetMeshes>("GetMeshes")
        .Method<&QuadMeshCache::GetMesh>("GetMesh");
    DefineClass<TriangleMeshCache>(kGameSupportAssembly, kImageEffectsNamespace, "TriangleMeshCache")
        .StaticField("meshes", &TriangleMeshCache::meshes, kFieldPrivate | kFieldStatic)
        .StaticField("currentElementCount", &TriangleMeshCache::currentElementCount, kFieldPrivate | kFieldStatic)
        .Method<&TriangleMeshCache::HasMeshes>("HasMeshes")
        .Method<&TriangleMeshCache::Cleanup>("Cleanup")
        .Method<&TriangleMeshCache::GetMeshes>("GetMeshes")
        .Method<&TriangleMeshCache::GetMesh>("GetMesh");
}
