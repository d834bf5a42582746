#pragma once
// What the renderer calls of the particle drawing: the renderer and the
// drawing system of a particle system, the drawn count and bounds, and the
// draws of one renderer or of a batch. Defined in ParticleDrawing.cpp, whose
// sources read ParticleSystemRenderer.h: the renderer's unit includes this
// header of declarations only, so the two close no include cycle. Main
// thread, after the frame's particle jobs are finished.
#include "core/math/AABB.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ParticleSystem;
class ParticleSystemRenderer;
struct RenderBatchEntry;
struct VertexChannelBindings;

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
size_t CountDrawnParticles(ParticleSystem& system, bool includeOwn);
// The system's bounds and its renderer-less children's, in the space of the
// drawing renderer's game object (unscaled): written when first, else merged.
void MergeDrawnBounds(ParticleSystem& system, MinMaxAABB& box, bool first);
void EnsureRotationAxisForDraw(ParticleSystem& system, bool includeOwn);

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
