#pragma once
// The GI sample: a white floor and a red wall standing on its far edge, two
// GI systems sharing one realtime lightmap atlas, and a probe set above the
// floor. The builder precomputes their GI data with the kit and writes it
// into the Data folder's GI folder, one file per data hash and kind; the
// scene that shows it builds its meshes from the same triangles.
#include "tools/databuild/DataBuilder.h"

#include "Platform/enlighten/EnlightenPrecompute.h"
#include "core/utility/Hash128.h"

#include <filesystem>
#include <string>
#include <vector>

namespace databuild
{
struct GISampleLayout
{
    // Relative to the Data folder.
    static constexpr const char* kFolder = "GI/GISample";
    // Both systems' output is kOutputSize texels a side, side by side in one
    // atlas of kAtlasSize: the floor at (0, 0), the wall at (kOutputSize, 0).
    static constexpr int kOutputSize = 16;
    static constexpr int kAtlasSize = 32;
    // The floor spans x and z in [-kHalfSize, kHalfSize] at y = 0; the wall
    // stands at z = kHalfSize, kWallHeight high, facing -z. Lightmap UVs in a
    // system: floor u = (x + h) / 2h, v = (z + h) / 2h; wall u = (x + h) / 2h,
    // v = y / height.
    static constexpr float kHalfSize = 2.0f;
    static constexpr float kWallHeight = 4.0f;
    // Albedo the scene's materials have (the wall red, the floor white).
    static constexpr float kWallAlbedo[3] = {0.9f, 0.15f, 0.12f};
    static constexpr float kFloorAlbedo[3] = {1.0f, 1.0f, 1.0f};
};

// The input-system hashes (the kit's GUIDs) and data hashes of the two
// systems, the probe set's hash and its probe positions.
Hash128 GISampleFloorSystemHash();
Hash128 GISampleWallSystemHash();
Hash128 GISampleFloorDataHash();
Hash128 GISampleWallDataHash();
Hash128 GISampleProbeSetHash();
std::vector<float> GISampleProbePositions();

// The two systems' precompute input, floor first.
std::vector<Enlighten::PrecomputeSystemInput> GISampleSystems();

// Precomputes the sample and writes its files under dataFolder/kFolder.
bool WriteGIContent(const std::filesystem::path& dataFolder, DataBuildReport& report, std::string* error);
} // namespace databuild
