#pragma once
// Drawing particles: the renderer-less child systems drawn, counted and
// bounded with their nearest ancestor that has a renderer, the sort by
// distance or age (integer compares of the keys' bits, then one in-place
// permutation by cycles), and the draws through the device's dynamic vertex
// buffer: billboard chunks of at most 5333 particles, mesh chunks within
// 16-bit index range, and groups of batched renderers sharing one chunk.
// What the renderer calls is declared in ParticleDrawCalls.h. Main thread,
// after the frame's particle jobs are finished.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "Runtime/particles/internal/ParticleArrays.h"
#include "Runtime/particles/internal/ParticleDrawCalls.h"

class ParticleSystem;

enum : uint32_t
{
    kParticlesPerChunk = 5333,
    kParticleMeshChunkVertices = 65536, // what 16-bit indices address
    kParticleMeshChunkIndices = 31999,
};

// The system's renderer-less children in child-list order, depth first.
void CollectRendererlessChildren(ParticleSystem& system, std::vector<ParticleSystem*>& out);

// Sorts particles (and values, when given) for drawing: mode 1 farthest
// first along the matrix's z axis, 2 youngest first, 3 oldest first. Any
// other mode leaves them as they are.
void SortParticles(const Matrix4x4f& matrix, ParticleArrays& particles, int sortMode, ParticleRenderValues* values);
