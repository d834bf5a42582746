#pragma once
// The particle sample: an orthographic camera on layer 10 over a dark
// background, a looping burst whose particles give off sparks when they die
// (a death sub-emitter on a child without a renderer of its own, so the two
// are drawn in one call), and a looping emitter of stretched billboards
// that change colour over their lives and step through a 2 x 2 texture
// sheet. Every seed is fixed, so a given frame always looks the same.
// Written only when the build options ask for it; every other camera and
// light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>

namespace databuild
{
struct ParticleContentLayout
{
    static constexpr int kLayer = 10;
    // The camera looks down +z at the origin and sees 2 x kOrthographicSize units high.
    static constexpr float kOrthographicSize = 5.0f;
    static constexpr float kBurstX = -1.6f, kBurstY = 1.8f;
    static constexpr float kTrailX = 1.2f, kTrailY = -3.2f;
    static constexpr float kBackground[3] = {0.05f, 0.06f, 0.09f};
};

// The world-collision sample: the same camera over a tilted slab with a mesh
// collider, and a stream of particles falling onto it under gravity that
// bounce off the collider through the 3D scene's ray queries.
struct ParticleCollisionLayout
{
    static constexpr float kSlabX = 0.5f, kSlabY = -2.5f;
    static constexpr float kSlabWidth = 8.0f, kSlabThickness = 0.4f, kSlabDepth = 3.0f;
    static constexpr float kSlabTiltDegrees = -12.0f; // about z: the right end lower
    static constexpr float kEmitterX = -2.0f, kEmitterY = 3.5f;
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
SampleContent AddParticleContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
SampleContent AddParticleCollisionContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                                          bool enabled);
} // namespace databuild
