#pragma once
// The insides of the kit's data blocks. Every array is one kit allocation;
// readers have checked each count and index below against the block.
#include "Platform/enlighten/EnlightenData.h"

namespace Enlighten
{

// Format tags and the one version of each; a changed layout takes a new
// version.
constexpr uint32_t kBlockVersion = 1;
constexpr char kInputWorkspaceTag[4] = {'V', 'I', 'W', 'S'};
constexpr char kVisibilityTag[4] = {'V', 'V', 'I', 'S'};
constexpr char kAlbedoWorkspaceTag[4] = {'V', 'T', 'A', 'W'};
constexpr char kSystemCoreTag[4] = {'V', 'R', 'S', 'C'};
constexpr char kProbeSetCoreTag[4] = {'V', 'R', 'P', 'C'};

// Limits a reader accepts, so that a damaged count cannot ask for more
// memory than a real system ever needs.
constexpr int32_t kMaxPoints = 1 << 18;
constexpr int32_t kMaxTextureSide = 1024;
constexpr int32_t kMaxTransfers = 1 << 22;
constexpr int32_t kMaxDependencies = 4096;
constexpr int32_t kMaxMaterials = 1 << 16;
constexpr int32_t kMaxProbes = 1 << 18;

struct InputPoint
{
    float m_Position[3];
    float m_Normal[3];
    float m_Area;
    int32_t m_AlbedoX;
    int32_t m_AlbedoY;
};
static_assert(sizeof(InputPoint) == 36, "stored point layout");

struct InputWorkspace
{
    Geo::GeoGuid m_SystemId;
    int32_t m_NumPoints = 0;
    InputPoint* m_Points = nullptr;
};

// Per input point, the fraction of its hemisphere open to the environment.
struct PrecomputedVisibilityData
{
    int32_t m_NumPoints = 0;
    float* m_SkyVisibility = nullptr;
};

// Per albedo texel, the index of the material that covers it, or -1.
struct TextureAlbedoWorkspaceMaterialData
{
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_NumMaterials = 0;
    Geo::GeoGuid* m_Materials = nullptr;
    int32_t* m_TexelMaterials = nullptr;
};

// Light leaving a source point arrives at a receiving point scaled by the
// form factor. The source is a point of the system named by the dependency
// (entry 0 is the system itself).
struct TransferEntry
{
    int32_t m_Dependency;
    int32_t m_Point;
    float m_FormFactor;
};
static_assert(sizeof(TransferEntry) == 12, "stored transfer layout");

// An output texel blends up to four input points; point -1 is unused.
struct OutputSample
{
    int32_t m_Points[4];
    float m_Weights[4];
};
static_assert(sizeof(OutputSample) == 32, "stored sample layout");

struct RadSystemTransfer
{
    int32_t m_NumPoints = 0;
    int32_t m_NumDependencies = 0;
    Geo::GeoGuid* m_Dependencies = nullptr;
    int32_t m_NumTransfers = 0;
    // m_NumPoints + 1 offsets into m_Transfers, rising, from 0 to the count.
    int32_t* m_TransferStart = nullptr;
    TransferEntry* m_Transfers = nullptr;
    // Output width x height samples.
    OutputSample* m_Output = nullptr;
};

// A probe gathers first-order spherical harmonics (L0, x, y, z per colour
// channel) from source points' exitance, and the environment by its
// visibility.
struct ProbeTransferEntry
{
    int32_t m_Dependency;
    int32_t m_Point;
    float m_Sh[4];
};
static_assert(sizeof(ProbeTransferEntry) == 24, "stored probe transfer layout");

struct RadProbeSetTransfer
{
    int32_t m_NumProbes = 0;
    int32_t m_NumDependencies = 0;
    Geo::GeoGuid* m_Dependencies = nullptr;
    int32_t m_NumTransfers = 0;
    int32_t* m_TransferStart = nullptr;
    ProbeTransferEntry* m_Transfers = nullptr;
    float* m_EnvironmentVisibility = nullptr;
};

// Blocks the data builder fills: allocated through the kit allocator, freed
// with the Delete operations.
InputWorkspace* CreateInputWorkspace(Geo::GeoGuid system, int32_t numPoints);
PrecomputedVisibilityData* CreatePrecomputedVisibilityData(int32_t numPoints);
TextureAlbedoWorkspaceMaterialData* CreateTextureAlbedoWorkspaceMaterialData(int32_t width, int32_t height,
                                                                             int32_t numMaterials);
RadSystemCore* CreateRadSystemCore(Geo::GeoGuid system, int32_t outputWidth, int32_t outputHeight, int32_t numPoints,
                                   int32_t numDependencies, int32_t numTransfers);
RadProbeSetCore* CreateRadProbeSetCore(Geo::GeoGuid probeSet, int32_t numProbes, int32_t numDependencies,
                                       int32_t numTransfers);

} // namespace Enlighten
