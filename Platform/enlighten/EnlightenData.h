#pragma once
// The kit's precomputed data blocks, their readers, writers and delete
// operations, and the queries the host makes of them. Every reader checks
// the format tag, the version and every count, index and offset against the
// block's own sizes, and answers null for anything it cannot trust.
#include "Platform/enlighten/EnlightenGeo.h"

namespace Enlighten
{

// The internals of each block (internal/EnlightenBlocks.h).
struct InputWorkspace;
struct PrecomputedVisibilityData;
struct TextureAlbedoWorkspaceMaterialData;
struct RadSystemTransfer;
struct RadProbeSetTransfer;

enum RadSystemCoreFlags : uint32_t
{
    // The system has directional output (output 1) besides irradiance.
    kRadSystemHasDirectionalOutput = 1u << 0,
};

// A system's solver core. The kit and the host read the system's GUID from
// its first 16 bytes.
struct RadSystemCore
{
    Geo::GeoGuid m_SystemId;
    // Irradiance output, texels; twice the albedo size in each direction.
    int32_t m_OutputWidth = 0;
    int32_t m_OutputHeight = 0;
    int32_t m_AlbedoWidth = 0;
    int32_t m_AlbedoHeight = 0;
    uint32_t m_Flags = 0;
    int32_t m_Reserved = 0;
    RadSystemTransfer* m_Transfer = nullptr;
};

// A probe set's solver core; the GUID is its first 16 bytes.
struct RadProbeSetCore
{
    Geo::GeoGuid m_ProbeSetId;
    int32_t m_NumProbes = 0;
    int32_t m_Reserved = 0;
    RadProbeSetTransfer* m_Transfer = nullptr;
};

// Output formats: 6 is the one this host asks for, 8-bit RGBM in four bytes
// per texel (red, green, blue, multiplier), decoded as rgb * m * range.
enum OutputFormat : int32_t
{
    kOutputFormatRgbm8 = 6,
};
// The host decodes its realtime lightmaps over this range (its dynamic
// lightmap decode values), and the debug views over the same.
constexpr float kRgbmOutputRange = 5.0f;
// Packs a linear colour into RGBM bytes (in memory order r, g, b, m) for the
// range; negative channels count as 0, brighter ones are clamped.
uint32_t EncodeRgbm(float r, float g, float b, float range);
void DecodeRgbm(uint32_t texel, float range, float rgbOut[3]);

// Sections masks and reader options select optional parts of a block; the
// blocks of this kit have none beyond the solver's own, so every mask (the
// host passes 4 for input workspaces, 0 for cores, -1 for probe sets) reads
// the whole block.

// Readers: null on any failure (short data, a wrong tag or version, a count
// or index that does not fit). They never log; the host names the file.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections);
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, int32_t option);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections);

// Each frees the block's data, then the block, through the kit allocator;
// null is allowed.
void DeleteInputWorkspace(InputWorkspace* block);
void DeletePrecomputedVisibilityData(PrecomputedVisibilityData* block);
void DeleteTextureAlbedoWorkspaceMaterialData(TextureAlbedoWorkspaceMaterialData* block);
void DeleteRadSystemCore(RadSystemCore* block);
void DeleteRadProbeSetCore(RadProbeSetCore* block);

// Writers (the data builder's); false when the stream refuses a write.
bool WriteInputWorkspace(const InputWorkspace& block, Geo::IGeoStream& stream);
bool WritePrecomputedVisibilityData(const PrecomputedVisibilityData& block, Geo::IGeoStream& stream);
bool WriteTextureAlbedoWorkspaceMaterialData(const TextureAlbedoWorkspaceMaterialData& block, Geo::IGeoStream& stream);
bool WriteRadSystemCore(const RadSystemCore& block, Geo::IGeoStream& stream);
bool WriteRadProbeSetCore(const RadProbeSetCore& block, Geo::IGeoStream& stream);

// The albedo and emission texture size of a system; false and -1 x -1 for a
// core the kit rejects (null or without a transfer).
bool GetTextureAlbedoSize(const RadSystemCore* core, int32_t& width, int32_t& height);

// Bytes of the scratch workspace UpdateMaterialInAlbedoTextures needs; -1
// for null material data.
int32_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* materialData);

// Writes a material's colours into the albedo texels it covers: a texel
// matches when its material GUID equals materialGuid under both masks. The
// albedo (8-bit, clamped to 1 and to albedoRange.x) and transparency colours
// go into the albedo buffer when one is given; the emissive colour goes, RGBM
// encoded with emissiveRange.x, into the emissive buffer when one is given.
// Buffers are width x height x 4 bytes and must match the material data.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* materialData, uint8_t* albedoBuffer,
                                    uint8_t* emissiveBuffer, int32_t width, int32_t height, Geo::GeoGuid materialGuid,
                                    Geo::GeoGuid guidMaskA, Geo::GeoGuid guidMaskB, const Geo::v128& albedoColour,
                                    const Geo::v128& transparencyColour, const Geo::v128& emissiveColour,
                                    const Geo::v128& albedoRange, const Geo::v128& emissiveRange,
                                    void* lookupWorkspace);

// The input points of a system: where direct light is gathered and whose
// exitance bounces. -1 for null.
int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);

struct InputWorkspaceDebugPoint
{
    Geo::v128 m_Position;
    Geo::v128 m_Normal;
    float m_Area = 0.0f;
    int32_t m_AlbedoTexelX = 0;
    int32_t m_AlbedoTexelY = 0;
    int32_t m_Reserved = 0;
};
struct InputWorkspaceLitDebugPoint
{
    // The light arriving at the point (direct, environment and bounce).
    Geo::v128 m_Irradiance;
};
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index);
// inputLightingBuffer: a copy made by CopyInputLightingBuffer on the worker.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index,
                                    const void* inputLightingBuffer);

} // namespace Enlighten
