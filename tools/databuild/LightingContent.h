#pragma once
// The lighting sample: a few lit meshes on a ground plane under a shadowed
// directional light, a point and a spot light, seen by a camera on layer 9
// that renders with a chosen rendering path. Written only when asked for;
// the sample then disables every other camera and light so that the picture
// depends on nothing else in the scene.
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>

namespace databuild
{
struct LightingContentLayout
{
    static constexpr int kLayer = 9;
    static constexpr int kMeshes = 4; // ground, two boxes, a sphere
    static constexpr int kLights = 3;
};

using LightingContent = SampleContent;

// Adds the sample to the writer from pathID on, its camera rendering with
// renderingPath (0 vertex lit to 3 deferred shading); nothing for a path
// below 0. objectCount grows by what was added.
LightingContent AddLightingContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                                   int renderingPath);
} // namespace databuild
