#pragma once
// The kit's precompute, used by the data builder: from the triangles of
// each GI system (world positions and lightmap UVs in the system's output)
// it places input points on the albedo texels, traces their sky visibility,
// computes the form factors between all points of all systems (occluded by
// every triangle of the scene) and the probes' transfer, and fills the data
// blocks with the host's normal texture and chart map beside them.
#include "Platform/enlighten/EnlightenData.h"

#include <vector>

namespace Enlighten
{

struct PrecomputeTriangle
{
    float m_Positions[3][3];
    // Lightmap UVs in [0, 1] across the system's output.
    float m_Uvs[3][2];
    // Index into the system's materials.
    int32_t m_Material = 0;
};

struct PrecomputeSystemInput
{
    Geo::GeoGuid m_SystemId;
    // Even, at most 1024.
    int32_t m_OutputWidth = 16;
    int32_t m_OutputHeight = 16;
    bool m_Directional = false;
    std::vector<PrecomputeTriangle> m_Triangles;
    std::vector<Geo::GeoGuid> m_Materials;
};

struct PrecomputeProbeSetInput
{
    Geo::GeoGuid m_ProbeSetId;
    // x, y, z per probe.
    std::vector<float> m_Positions;
};

// One system's blocks (owned: free them with ReleasePrecomputedSystem) and
// its normal texture and chart map, each at the output size.
struct PrecomputedSystem
{
    InputWorkspace* m_InputWorkspace = nullptr;
    PrecomputedVisibilityData* m_Visibility = nullptr;
    RadSystemCore* m_Core = nullptr;
    TextureAlbedoWorkspaceMaterialData* m_AlbedoWorkspace = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    // RGBA bytes per texel: the surface normal mapped to 0-255, alpha 255
    // where a triangle covers the texel.
    std::vector<uint32_t> m_NormalTexels;
    // 1 + the covering triangle's material, 0 where nothing covers.
    std::vector<int32_t> m_ChartIds;
};

void ReleasePrecomputedSystem(PrecomputedSystem& system);

// False (and nothing filled) for input that does not fit: odd or too large
// sizes, a material index out of range, non-finite positions.
bool PrecomputeScene(const std::vector<PrecomputeSystemInput>& systems,
                     const std::vector<PrecomputeProbeSetInput>& probeSets, std::vector<PrecomputedSystem>& outSystems,
                     std::vector<RadProbeSetCore*>& outProbeSets);

} // namespace Enlighten
