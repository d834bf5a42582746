/*
 * Works out the spherical harmonics lighting of a renderer from the light probe set. For blended
 * probes, a walk through neighbouring cells finds the one around the position, and the
 * coefficients of its corner probes are summed by weight; a renderer may instead read a single
 * probe by index. Baked and scaled realtime coefficients are added in linear space and converted
 * to the active colour space at the end. The renderer's probe slot carries state between calls:
 * the last cell found in the first case, the probe index in the second.
 */
#include "Runtime/GI/LightProbes.h"

#include "Runtime/GI/RenderSettings.h"
#include "core/math/ColorSpace.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// The real root of t^3 + a t^2 + b t + c.
double CubicRoot(double a, double b, double c)
{
    // Substituting t = s - A removes the square term and leaves s^3 + 3Bs + 2D = 0; the sign of E
    // then tells which closed form applies.
    const double A = a / 3.0;
    const double B = b / 3.0 - A * A;
    const double D = A * A * A - A * b / 2.0 + c / 2.0;
    const double E = B * B * B + D * D;
    // Cardano's form. For t^3 + 3t - 4, B = 1, D = -2 and E = 5, so w is about 1.618 and the
    // result 1.618 - 0.618 = 1.
    if (E >= 0.0)
    {
        const double s = std::sqrt(E) - D;
        const double w = std::cbrt(s);
        return w - A - B / w;
    }
    // Three distinct real roots; the trigonometric form returns the largest, since phi / 3 stays
    // within 0 to 60 degrees. Roots 1, 2 and 3 (a = -6, b = 11, c = -6) give 3.
    const double R = std::sqrt(-B * B * B);
    const double phi = std::acos(-D / R);
    const double q = std::cbrt(R);
    return (q - B / q) * std::cos(phi / 3.0) - A;
}

// Solves a t^2 + b t + c, so a is the leading coefficient here, whereas CubicRoot has an implied
// leading 1. A tiny a is treated as a linear equation. With no usable root the result is 0, which
// leaves the hull triangle where it is.
double QuadraticRoot(double a, double b, double c)
{
    if (std::fabs(a) < 1e-5)
        return std::fabs(b) > 1e-5 ? -c / b : 0.0;
    const double e = b * b - 4.0 * a * c;
    if (e < 0.0)
        return 0.0;
    return (0.5 / a) * (std::sqrt(e) - b);
}

// Barycentric coordinates of p in the triangle, in the coordinate plane where
// its normal is largest.
void TriangleWeights(const Vector3f q[3], const Vector3f& p, float weights[4])
{
    const Vector3f n = Cross(q[1] - q[0], q[2] - q[0]);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Dropping the axis with the largest normal component keeps the projected triangle as large as
    // it can be, and so the divisor far from zero. Projection does not change barycentric
    // coordinates.
    const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    auto uv = [drop](const Vector3f& v, float& u, float& w) {
        u = drop == 0 ? v.y : v.x;
        w = drop == 2 ? v.y : v.z;
    };
    float u0, v0, u1, v1, u2, v2, up, vp;
    uv(q[0], u0, v0);
    uv(q[1], u1, v1);
    uv(q[2], u2, v2);
    uv(p, up, vp);
    const float denom = (u1 - u0) * (v2 - v0) - (v1 - v0) * (u2 - u0);
    weights[3] = 0.0f;
    // A triangle collapsed to a line or point has no unique weights, so the corners share equally.
    if (denom == 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 1.0f / 3.0f;
        return;
    }
    // With the projected corners (0,0), (1,0), (0,1) and p at (0.25, 0.5), denom is 1 and the
    // weights are 0.25, 0.25 and 0.5.
    weights[1] = ((up - u0) * (v2 - v0) - (vp - v0) * (u2 - u0)) / denom;
    weights[2] = ((u1 - u0) * (vp - v0) - (v1 - v0) * (up - u0)) / denom;
    weights[0] = 1.0f - weights[1] - weights[2];
}

// Weights for the open cell outside a hull face. The face's corners move along their hull rays by
// a common parameter t until the triangle's plane reaches p, and p is then weighted within that
// moved triangle.
void OuterCellWeights(const LightProbes& probes, const LightProbeTetrahedron& cell, const Vector3f& p,
                      float weights[4])
{
    const Vector3f& P0 = probes.positions[size_t(cell.indices[0])];
    const Vector3f& P1 = probes.positions[size_t(cell.indices[1])];
    const Vector3f& P2 = probes.positions[size_t(cell.indices[2])];
    // p lies on the inner side of the face. Only the fourth weight is negative, so SmallestWeight
    // returns 3 and the walk leaves through neighbour 3.
    if (Dot(p - P0, Cross(P2 - P0, P1 - P0)) < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    // In an outer cell the matrix and c give the coefficients of the polynomial in t, not
    // barycentric weights as in an inner cell.
    const float(&M)[3][3] = cell.matrix;
    double coef[3];
    for (int k = 0; k < 3; ++k)
        coef[k] = double(cell.c[k]) + double(p.x) * M[0][k] + double(p.y) * M[1][k] + double(p.z) * M[2][k];
    // The fourth index doubles as the kind of cell: -1 selects the cubic, any other negative value
    // the quadratic.
    const double t =
        cell.indices[3] == -1 ? CubicRoot(coef[0], coef[1], coef[2]) : QuadraticRoot(coef[0], coef[1], coef[2]);
    const float tf = float(t);
    Vector3f q[3];
    for (int k = 0; k < 3; ++k)
    {
        const size_t i = size_t(cell.indices[k]);
        const Vector3f ray = i < probes.hullRays.size() ? probes.hullRays[i] : Vector3f(0, 0, 0);
        q[k] = probes.positions[i] + ray * tf;
    }
    TriangleWeights(q, p, weights);
}

// An index outside the baked array gives zero coefficients; the loader does not require as many
// baked probes as positions.
void BakedProbeSH(const LightProbes& probes, int index, SphericalHarmonicsL2& out)
{
    if (index >= 0 && size_t(index) < probes.bakedCoefficients.size())
        out = probes.bakedCoefficients[size_t(index)];
    else
        out.SetZero();
}

// Baked plus scaled realtime coefficients of one probe, linear space.
void ProbeSHLinear(const LightProbes& probes, int index, SphericalHarmonicsL2& out, float realtimeScale)
{
    BakedProbeSH(probes, index, out);
    const LightProbeRealtimeCoefficients* realtime = probes.GetRealtimeCoefficients();
    if (realtime && index >= 0 && index < probes.GetRealtimeCount())
        out.AddRealtimeL1(realtime[index].values, realtimeScale);
}

void ToActiveColorSpace(SphericalHarmonicsL2& sh)
{
    if (GetActiveColorSpace() == kGammaColorSpace)
        sh.ConvertLinearToGamma();
}

// Picks the face to leave through. Ties go to the later index: (-0.2, -0.2, 0.7, 0.7) gives 1.
int SmallestWeight(const float w[4])
{
    if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
        return 0;
    if (w[1] < w[2] && w[1] < w[3])
        return 1;
    return w[2] < w[3] ? 2 : 3;
}
} // namespace

// The caller must pass a valid cell index. Weights sum to 1 in an inner cell, and a negative one
// means p is beyond the face opposite that vertex.
void LightProbes::GetTetrahedronWeights(const LightProbes& probes, int cellIndex, const Vector3f& p,
                                        float weights[4])
{
    const LightProbeTetrahedron& cell = probes.tetrahedra[size_t(cellIndex)];
    if (cell.indices[3] < 0)
    {
        OuterCellWeights(probes, cell, p, weights);
        return;
    }
    // Measured from the fourth vertex, so at that vertex d is zero and the weights are 0, 0, 0, 1.
    const Vector3f d = p - probes.positions[size_t(cell.indices[3])];
    const float(&M)[3][3] = cell.matrix;
    for (int k = 0; k < 3; ++k)
        weights[k] = d.x * M[0][k] + d.y * M[1][k] + d.z * M[2][k];
    weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
}

// Walks from the hinted cell towards p, so a hint from a nearby position shortens the search. The
// set must not be empty: with no cells the loop never runs and the weights stay unwritten. On
// return hint is the cell the weights belong to, or -1 when lost, in which case the weights are to
// be ignored.
void LightProbes::FindTetrahedron(const LightProbes& probes, const Vector3f& p, int& hint, float weights[4])
{
    const int n = int(probes.tetrahedra.size());
    int cell = hint >= 0 && hint < n ? hint : 0;
    int previous = -1, beforePrevious = -1;
    for (int step = 0; step < n; ++step)
    {
        GetTetrahedronWeights(probes, cell, p, weights);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        // Oscillating between two cells, or out of steps.
        if (cell == beforePrevious || step == n - 1)
            break;
        const int next = probes.tetrahedra[size_t(cell)].neighbors[SmallestWeight(weights)];
        if (next < 0 || next >= n)
        {
            // An open face without a neighbour: the position is lost.
            cell = -1;
            break;
        }
        beforePrevious = previous;
        previous = cell;
        cell = next;
    }
    hint = cell;
}

// Adds into out without clearing it and then converts the whole sum, so out must be zero on entry.
void LightProbes::BlendTetrahedronSH(const LightProbes& probes, int cellIndex, const float weights[4],
                                     SphericalHarmonicsL2& out, float realtimeScale)
{
    const LightProbeTetrahedron& cell = probes.tetrahedra[size_t(cellIndex)];
    // An outer cell has no fourth probe; its negative index is a marker and must not be looked up.
    const int vertices = cell.indices[3] < 0 ? 3 : 4;
    SphericalHarmonicsL2 probe;
    for (int k = 0; k < vertices; ++k)
    {
        ProbeSHLinear(probes, cell.indices[k], probe, realtimeScale);
        out.AddWeighted(probe, weights[k]);
    }
    // Converted once, after the blend.
    ToActiveColorSpace(out);
}

void LightProbes::GetInterpolatedSH(const LightProbes& probes, const Vector3f& position, int& hint,
                                    float weights[4], SphericalHarmonicsL2& out, float realtimeScale)
{
    out.SetZero();
    if (!probes.tetrahedra.empty() && !probes.positions.empty())
    {
        FindTetrahedron(probes, position, hint, weights);
        if (hint >= 0 && size_t(hint) < probes.tetrahedra.size())
        {
            BlendTetrahedronSH(probes, hint, weights, out, realtimeScale);
            return;
        }
    }
    // Reached for an empty set or a lost walk; out is still zero, and the next search starts at
    // cell 0.
    hint = -1;
    for (int k = 0; k < 4; ++k)
        weights[k] = 0.0f;
}

// Returns true even for an index out of range, which yields zero coefficients.
bool LightProbes::GetProbeSH(const LightProbes& probes, int index, SphericalHarmonicsL2& out, float realtimeScale)
{
    ProbeSHLinear(probes, index, out, realtimeScale);
    ToActiveColorSpace(out);
    return true;
}

// Keeps the pointer without copying, so the data must outlive its use here. Null clears it
// whatever the count; a count that differs from the positions is ignored and the earlier data
// stays in force.
void LightProbes::SetRealtimeCoefficients(LightProbes& probes, const LightProbeRealtimeCoefficients* data, int count)
{
    if (data == nullptr)
    {
        probes.m_Realtime = nullptr;
        probes.m_RealtimeCount = 0;
        return;
    }
    if (count != GetPositionCount(probes))
        return;
    probes.m_Realtime = data;
    probes.m_RealtimeCount = count;
}

// Records hold copies of the entries, so this has to run again whenever probeSets changes. The
// stable sort keeps equal hashes in stored order, which makes FindProbeSetOffset return the first
// of them.
void LightProbes::RebuildProbeSetIndex(LightProbes& probes)
{
    std::vector<ProbeSetIndexMap::Record>& records = probes.probeSetIndex.records;
    records.clear();
    records.reserve(probes.probeSets.size());
    for (const ProbeSetEntry& entry : probes.probeSets)
        records.push_back({entry.hash, entry});
    std::stable_sort(records.begin(), records.end(),
                     [](const ProbeSetIndexMap::Record& a, const ProbeSetIndexMap::Record& b) { return a.key < b.key; });
}

int LightProbes::FindProbeSetOffset(const LightProbes& probes, const Hash128& hash)
{
    const std::vector<ProbeSetIndexMap::Record>& records = probes.probeSetIndex.records;
    auto it = std::lower_bound(records.begin(), records.end(), hash,
                               [](const ProbeSetIndexMap::Record& r, const Hash128& h) { return r.key < h; });
    return it != records.end() && it->key == hash ? it->value.offset : -1;
}

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPointer();
    return settings ? settings->GetLightProbes() : nullptr;
}

bool RendererUsesLightProbes(const BaseRenderer& renderer, bool bakedAvailable, bool realtimeAvailable)
{
    const int mode = renderer.GetBaseLightProbeUsage();
    if (!((mode == 1 && bakedAvailable) || (mode == 2 && realtimeAvailable)))
        return false;
    // 0xFFFE and 0xFFFF count as no lightmap. A real index in either slot, such as 0, means the
    // renderer takes no probes.
    auto unmapped = [](uint16_t index) { return index >= 0xFFFE; };
    return unmapped(renderer.m_LightmapIndex) && unmapped(renderer.m_LightmapIndexDynamic);
}

// Returns false, with out untouched, only for modes other than 1 and 2. A missing probe set still
// returns true with zero light, so the caller does not fall back to ambient.
bool GetRendererProbeSH(BaseRenderer& renderer, const Vector3f& boundsCenter, SphericalHarmonicsL2& out)
{
    const int mode = renderer.GetBaseLightProbeUsage();
    if (mode != 1 && mode != 2)
        return false;
    LightmapSettings* settings = GetLightmapSettingsPointer();
    LightProbes* probes = settings ? settings->GetLightProbes() : nullptr;
    const float scale = settings ? settings->GetGISettings().m_IndirectOutputScale : 1.0f;
    if (probes == nullptr)
    {
        // Nothing to blend: what an empty probe set gives.
        out.SetZero();
        // In mode 1 the slot is a cell hint and can be reset; in mode 2 it is the renderer's probe
        // index and must survive.
        if (mode == 1)
            renderer.LightProbeSlot() = -1;
        return true;
    }
    if (mode == 2)
        return LightProbes::GetProbeSH(*probes, renderer.LightProbeSlot(), out, scale);
    const Transform* anchor = renderer.GetProbeAnchor().Get();
    const Vector3f position = anchor ? anchor->GetPosition() : boundsCenter;
    float weights[4];
    // The slot is passed by reference, so the cell found becomes the hint for this renderer's next
    // call.
    LightProbes::GetInterpolatedSH(*probes, position, renderer.LightProbeSlot(), weights, out, scale);
    return true;
}

// Fills out on both paths: the probe result, or the given ambient when probes are off or the
// renderer's mode takes none.
void GetRendererAmbientSH(BaseRenderer& renderer, const SphericalHarmonicsL2& ambient, bool useProbes,
                          SphericalHarmonicsL2& out)
{
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    renderer.GetWorldAABB(bounds);
    if (useProbes && GetRendererProbeSH(renderer, bounds.m_Center, out))
        return;
    out = ambient;
}
