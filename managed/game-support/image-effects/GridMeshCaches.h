#pragma once
// Meshes that place one small primitive per cell of a grid (one per pixel
// of a low-resolution image; a shader spreads each one's vertices apart),
// kept across frames. QuadMeshCache builds quads (4 vertices, 6 indices),
// TriangleMeshCache single triangles (3 and 3). Every vertex of an element
// sits at the cell's corner in clip space, (2x - 1, 2y - 1, 1); uv names the
// corner, uv2 the cell's place in the grid (0..1). Meshes stay under 65,000
// vertices, so a large grid is several meshes. A rebuild (another size, or a
// destroyed mesh) leaves the old meshes to the engine's unloading; Cleanup
// destroys the current ones.
#include "managed/engine-api/Meshes.h"

#include <cstdint>

namespace ImageEffects
{
using VeltoEngine::Mesh;

struct QuadMeshCache : ambrel::Object
{
    static constexpr int32_t kChunk = 10833; // 43,332 vertices
    static ambrel::ArrayOf<Mesh*>* meshes;
    static int32_t currentElementCount;

    static bool HasMeshes();
    static void Cleanup();
    static ambrel::ArrayOf<Mesh*>* GetMeshes(int32_t totalWidth, int32_t totalHeight);
    static Mesh* GetMesh(int32_t count, int32_t offset, int32_t totalWidth, int32_t totalHeight);
};

struct TriangleMeshCache : ambrel::Object
{
    static constexpr int32_t kChunk = 21666; // 64,998 vertices
    static ambrel::ArrayOf<Mesh*>* meshes;
    static int32_t currentElementCount;

    static bool HasMeshes();
    static void Cleanup();
    static ambrel::ArrayOf<Mesh*>* GetMeshes(int32_t totalWidth, int32_t totalHeight);
    static Mesh* GetMesh(int32_t count, int32_t offset, int32_t totalWidth, int32_t totalHeight);
};
} // namespace ImageEffects

AMBREL_MANAGED_NAME(ImageEffects::QuadMeshCache, "ImageEffects", "QuadMeshCache")
AMBREL_MANAGED_NAME(ImageEffects::TriangleMeshCache, "ImageEffects", "TriangleMeshCache")
