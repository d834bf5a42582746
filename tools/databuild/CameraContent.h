#pragma once
// The camera sample: a scene seen by its own camera on layer 8, which clears
// with a gradient skybox of its own and draws lit cubes on a floor and
// blended sprites in front of them. Written only when the build options ask
// for it; the sample then disables every other camera and light so that the
// picture depends on nothing else in the scene.
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>

namespace databuild
{
struct CameraContentLayout
{
    static constexpr int kLayer = 8;
    static constexpr int kSprites = 3;
    static constexpr int kCubes = 3;
};

using CameraContent = SampleContent;

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
CameraContent AddCameraContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
} // namespace databuild
