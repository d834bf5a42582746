#pragma once
// Drawing particles: the renderer-less child systems drawn, counted and
// bounded with their nearest ancestor that has a renderer, the sort by
// distance or age (integer compares of the keys' bits, then one in-place
// permutation by cycles), and the draws through the device's dynamic vertex
// buffer: billboard chunks of at most 5333 particles, mesh chunks within
// 16-bit index range, and groups of batched renderers sharing one chunk.
// Main thread, after the frame's particle jobs are finished.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/particles/internal/ParticleArrays.h"

class ParticleSystem;
class ParticleSystemRenderer;
struct RenderBatchEntry;
struct VertexChannelBindings;

enum : uint32_t
{
    kParticlesPerChunk = 5333,
    kParticleMeshChunkVertices = 65536, // what 16-bit indices address
    kParticleMeshChunkIndices = 31999,
};

// Modes 0 to 4; a stored mode outside them draws nothing.
inline bool IsDrawnRenderMode(int mode)
{
    return mode >= 0 && mode <= 4;
}

// The renderer on the system's game object, or null.
ParticleSystemRenderer* FindParticleRenderer(const ParticleSystem& system);
// The system a renderer-less system is drawn with (itself when it has a
// renderer); null when no ancestor chain of systems leads to a renderer.
ParticleSystem* FindDrawingSystem(ParticleSystem& system);
// The system's renderer-less children in child-list order, depth first.
void CollectRendererlessChildren(ParticleSystem& system, std::vector<ParticleSystem*>& out);

size_t CountDrawnParticles(ParticleSystem& system, bool includeOwn);
// The system's bounds and its renderer-less children's, in the space of the
// drawing renderer's game object (unscaled): written when first, else merged.
void MergeDrawnBounds(ParticleSystem& system, MinMaxAABB& box, bool first);
void EnsureRotationAxisForDraw(ParticleSystem& system, bool includeOwn);

// Sorts particles (and values, when given) for drawing: mode 1 farthest
// first along the matrix's z axis, 2 youngest first, 3 oldest first. Any
// other mode leaves them as they are.
void SortParticles(const Matrix4x4f& matrix, ParticleArrays& particles, int sortMode, ParticleRenderValues* values);

// Gathers, sorts, fills the render copy and writes the vertices of count
// particles: into destination (a batch chunk, nothing drawn) or, without
// one, through chunks of its own.
void DrawParticleSystem(ParticleSystem& system, ParticleSystemRenderer& renderer, const VertexChannelBindings& channels,
                        uint8_t* destination, size_t count);

// One group of consecutive batch entries drawn together.
struct ParticleBatchGroup
{
    int first;
    int count;
    size_t particles;
};
// The groups of a run of entries, from each entry's drawn particle count
// (negative: its game object has no ParticleSystem).
void GroupParticleBatch(const int64_t* counts, int n, std::vector<ParticleBatchGroup>& out);
void DrawParticleBatch(const RenderBatchEntry* entries, int count, size_t total, const VertexChannelBindings& channels);
