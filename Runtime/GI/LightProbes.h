#pragma once
// Light probes: captured SH lighting at points, split into tetrahedra (plus
// open cells outside the hull). Objects find their cell by walking from the
// one found last time and blend its probes with barycentric weights.
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3.h"
#include "core/utility/Hash128.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseRenderer;

struct LightProbeTetrahedron
{
    // An outer cell has a negative fourth index: -1 extrapolates with a cubic,
    // any other negative value with a quadratic.
    int32_t indices[4];
    // The neighbour opposite vertex k.
    int32_t neighbors[4];
    // Row by row.
    float matrix[3][3];
    // Outer cells only.
    float c[3];
};

// Per probe and colour channel, the four first-order SH coefficients.
struct LightProbeRealtimeCoefficients
{
    float values[12];
};

struct ProbeSetEntry
{
    Hash128 hash;
    int32_t offset;
    int32_t count;
};

// Sorted by key for binary search.
struct ProbeSetIndexMap
{
    struct Record
    {
        Hash128 key;
        ProbeSetEntry value;
    };
    std::vector<Record> records;
};

class LightProbes
{
public:
    std::vector<Vector3f> positions;
    std::vector<LightProbeTetrahedron> tetrahedra;
    // One per probe; the extrapolation direction of hull probes.
    std::vector<Vector3f> hullRays;
    std::vector<SphericalHarmonicsL2> bakedCoefficients;
    std::vector<ProbeSetEntry> probeSets;
    ProbeSetIndexMap probeSetIndex;

    // Locates the position starting at hint (updated in place) and blends
    // its cell; an empty set or a lost walk gives zero SH, hint -1 and zero
    // weights.
    static void GetInterpolatedSH(const LightProbes& probes, const Vector3f& position, int& hint, float weights[4],
                                  SphericalHarmonicsL2& out, float realtimeScale);
    static bool GetProbeSH(const LightProbes& probes, int index, SphericalHarmonicsL2& out, float realtimeScale);
    static void FindTetrahedron(const LightProbes& probes, const Vector3f& position, int& hint, float weights[4]);
    static void BlendTetrahedronSH(const LightProbes& probes, int cell, const float weights[4],
                                   SphericalHarmonicsL2& out, float realtimeScale);
    // The four weights of position in one cell.
    static void GetTetrahedronWeights(const LightProbes& probes, int cell, const Vector3f& position,
                                      float weights[4]);

    static int GetPositionCount(const LightProbes& probes) { return int(probes.positions.size()); }
    // Attaches data of exactly one record per position; null detaches,
    // any other count changes nothing. The data stays the caller's.
    static void SetRealtimeCoefficients(LightProbes& probes, const LightProbeRealtimeCoefficients* data, int count);
    static void RebuildProbeSetIndex(LightProbes& probes);
    static int FindProbeSetOffset(const LightProbes& probes, const Hash128& hash);

    const LightProbeRealtimeCoefficients* GetRealtimeCoefficients() const { return m_Realtime; }
    int GetRealtimeCount() const { return m_RealtimeCount; }

private:
    const LightProbeRealtimeCoefficients* m_Realtime = nullptr;
    int m_RealtimeCount = 0;
};

// The stored probe set: a little-endian block "LPRB", version, counts, then
// the arrays. Every count, index and float is checked; damaged data logs one
// line and returns false leaving out empty.
bool ReadLightProbeData(const void* data, size_t size, LightProbes& out);
// The stored form of probes (for the data builder and tests).
std::vector<uint8_t> WriteLightProbeData(const LightProbes& probes);

// Renderer side, through LightmapSettings' probe set.
bool RendererUsesLightProbes(const BaseRenderer& renderer, bool bakedAvailable, bool realtimeAvailable);
bool GetRendererProbeSH(BaseRenderer& renderer, const Vector3f& boundsCenter, SphericalHarmonicsL2& out);
void GetRendererAmbientSH(BaseRenderer& renderer, const SphericalHarmonicsL2& ambient, bool useProbes,
                          SphericalHarmonicsL2& out);
// LightmapSettings' probe set, or null.
LightProbes* GetLightProbes();
