// The precompute: input points on albedo texels, sky visibility, form
// factors between every pair of points that see each other, output samples
// and the probes' spherical-harmonics transfer.
#include "Platform/enlighten/EnlightenPrecompute.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"
#include "core/log/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{

namespace
{

constexpr float kPi = 3.14159265f;
// Links weaker than this are dropped, which bounds the length of the transfer lists.
constexpr float kMinFormFactor = 1e-6f;
// Callers trace twice this number over the whole sphere, so about this many fall in the hemisphere
// above a surface.
constexpr int kSkyRays = 64;

struct Vec3
{
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Load(const float* p) { return {p[0], p[1], p[2]}; }

// Triangles of all systems go into one list, so geometry of one system can block light between two
// others.
struct SceneTriangle
{
    Vec3 a, b, c;
};

// True when the open segment from o to o + d crosses a triangle.
bool SegmentBlocked(const std::vector<SceneTriangle>& scene, Vec3 o, Vec3 d)
{
    for (const SceneTriangle& t : scene)
    {
        const Vec3 e1 = t.b - t.a;
        const Vec3 e2 = t.c - t.a;
        // Möller-Trumbore intersection: u and v are barycentric coordinates in the triangle, and
        // hit is the position along d as a fraction from 0 to 1.
        const Vec3 p = Cross(d, e2);
        const float det = Dot(e1, p);
        // A determinant near zero means that the segment runs parallel to the triangle or that the
        // triangle has no area. Taking the absolute value makes both sides of a triangle block.
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const Vec3 s = o - t.a;
        const float u = Dot(s, p) * inv;
        if (u < 0.0f || u > 1.0f)
            continue;
        const Vec3 q = Cross(s, e1);
        const float v = Dot(d, q) * inv;
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float hit = Dot(e2, q) * inv;
        // The margin at both ends keeps the surfaces that the segment starts and ends on from
        // counting as blockers.
        if (hit > 1e-4f && hit < 1.0f - 1e-4f)
            return true;
    }
    return false;
}

// Deterministic, evenly spread unit directions (a Fibonacci sphere).
Vec3 SphereDirection(int i, int n)
{
    VELTO_ASSERT(n > 0 && i >= 0 && i < n);
    const float golden = 2.39996323f;
    // Heights are the midpoints of n equal slices in z, which gives each direction the same share
    // of the sphere. With n = 4 they are 0.75, 0.25, -0.25 and -0.75.
    const float z = 1.0f - (2.0f * float(i) + 1.0f) / float(n);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = golden * float(i);
    return {r * std::cos(phi), r * std::sin(phi), z};
}

// One light-exchanging patch: the centre of a covered albedo texel, with the world area which that
// texel stands for.
struct Point
{
    Vec3 position;
    Vec3 normal;
    float area;
};

// Working data of one system between point placement and the building of its blocks. The input
// pointer refers to the caller's vector, which must stay unchanged until PrecomputeScene returns.
struct SystemWork
{
    const PrecomputeSystemInput* input;
    std::vector<Point> points;
    // Albedo texel -> point index or -1.
    std::vector<int32_t> texelPoint;
    // Material index for each albedo texel, or -1 where no triangle covers it or the system has no
    // materials.
    std::vector<int32_t> texelMaterial;
    // Triangle index for each output texel at full output resolution, or -1 where the texel is
    // uncovered.
    std::vector<int32_t> outputTriangle;
    std::vector<Vec3> outputNormal;
};

// The triangle covering uv and the barycentric weights, or -1.
int FindTriangle(const PrecomputeSystemInput& input, float u, float v, float w[3])
{
    for (size_t t = 0; t < input.m_Triangles.size(); ++t)
    {
        const PrecomputeTriangle& tri = input.m_Triangles[t];
        const float x0 = tri.m_Uvs[0][0], y0 = tri.m_Uvs[0][1];
        const float x1 = tri.m_Uvs[1][0], y1 = tri.m_Uvs[1][1];
        const float x2 = tri.m_Uvs[2][0], y2 = tri.m_Uvs[2][1];
        // This is twice the signed UV area, so triangles of either winding work, and those without
        // UV area are skipped.
        const float det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
        if (std::fabs(det) < 1e-12f)
            continue;
        w[0] = ((y1 - y2) * (u - x2) + (x2 - x1) * (v - y2)) / det;
        w[1] = ((y2 - y0) * (u - x2) + (x0 - x2) * (v - y2)) / det;
        w[2] = 1.0f - w[0] - w[1];
        // The small tolerance keeps a texel centre on a shared edge from falling between two
        // triangles. Where triangles overlap in UV space the first in the list wins. The weights
        // in w are meaningful only when an index is returned.
        if (w[0] >= -1e-5f && w[1] >= -1e-5f && w[2] >= -1e-5f)
            return int(t);
    }
    return -1;
}

Vec3 TriangleNormal(const PrecomputeTriangle& tri)
{
    const Vec3 n = Cross(Load(tri.m_Positions[1]) - Load(tri.m_Positions[0]),
                         Load(tri.m_Positions[2]) - Load(tri.m_Positions[0]));
    const float len = Length(n);
    // A triangle without area gets an up vector, so later code can rely on a unit normal.
    return len > 0.0f ? n * (1.0f / len) : Vec3{0, 1, 0};
}

// World area per unit of UV area.
float AreaScale(const PrecomputeTriangle& tri)
{
    // Both lengths are twice an area, so the factor cancels in the ratio. A right triangle with
    // world legs of 2 and UV legs of 0.5 gives 4 / 0.25 = 16.
    const float world = Length(Cross(Load(tri.m_Positions[1]) - Load(tri.m_Positions[0]),
                                     Load(tri.m_Positions[2]) - Load(tri.m_Positions[0])));
    const float uv = std::fabs((tri.m_Uvs[1][0] - tri.m_Uvs[0][0]) * (tri.m_Uvs[2][1] - tri.m_Uvs[0][1]) -
                               (tri.m_Uvs[2][0] - tri.m_Uvs[0][0]) * (tri.m_Uvs[1][1] - tri.m_Uvs[0][1]));
    return uv > 0.0f ? world / uv : 0.0f;
}

bool InputFits(const PrecomputeSystemInput& input)
{
    // Sides must be even because the albedo map has half the output resolution in each direction;
    // the minimum of 2 leaves at least one albedo texel.
    if (input.m_OutputWidth < 2 || input.m_OutputHeight < 2 || input.m_OutputWidth > kMaxTextureSide ||
        input.m_OutputHeight > kMaxTextureSide || (input.m_OutputWidth & 1) || (input.m_OutputHeight & 1))
        return false;
    for (const PrecomputeTriangle& t : input.m_Triangles)
    {
        // A system without materials still accepts index 0, which PlacePoints then records as no
        // material.
        if (t.m_Material < 0 || size_t(t.m_Material) >= std::max<size_t>(input.m_Materials.size(), 1))
            return false;
        // Positions have three components and UVs two, so the c < 2 test also keeps the UV access
        // inside its array.
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite(t.m_Positions[k][c]) || (c < 2 && !std::isfinite(t.m_Uvs[k][c])))
                    return false;
    }
    return true;
}

// Fills the work data in two passes: the half-resolution albedo grid creates the points, then the
// full-resolution output grid records triangles and normals. The second pass adds no points.
void PlacePoints(SystemWork& w)
{
    const PrecomputeSystemInput& in = *w.input;
    const int32_t aw = in.m_OutputWidth / 2;
    const int32_t ah = in.m_OutputHeight / 2;
    w.texelPoint.assign(size_t(aw) * size_t(ah), -1);
    w.texelMaterial.assign(size_t(aw) * size_t(ah), -1);
    for (int32_t y = 0; y < ah; ++y)
    {
        for (int32_t x = 0; x < aw; ++x)
        {
            float b[3];
            // Sampling is at texel centres: an albedo map 4 wide is probed at u = 0.125, 0.375,
            // 0.625 and 0.875.
            const int t = FindTriangle(in, (float(x) + 0.5f) / float(aw), (float(y) + 0.5f) / float(ah), b);
            if (t < 0)
                continue;
            const PrecomputeTriangle& tri = in.m_Triangles[size_t(t)];
            Vec3 p{0, 0, 0};
            for (int k = 0; k < 3; ++k)
                p = p + Load(tri.m_Positions[k]) * b[k];
            const size_t texel = size_t(y) * size_t(aw) + size_t(x);
            // The index is taken before the push, so it is that of the point added below. Points
            // are therefore numbered row by row over the covered texels.
            w.texelPoint[texel] = int32_t(w.points.size());
            w.texelMaterial[texel] = in.m_Materials.empty() ? -1 : tri.m_Material;
            // The UV scale divided by the number of texels gives world area per texel: a scale of
            // 16 on a 4 x 4 map gives an area of 1.
            w.points.push_back({p, TriangleNormal(tri), AreaScale(tri) / (float(aw) * float(ah))});
        }
    }
    w.outputTriangle.assign(size_t(in.m_OutputWidth) * size_t(in.m_OutputHeight), -1);
    w.outputNormal.assign(w.outputTriangle.size(), Vec3{0, 0, 0});
    for (int32_t y = 0; y < in.m_OutputHeight; ++y)
        for (int32_t x = 0; x < in.m_OutputWidth; ++x)
        {
            float b[3];
            const int t = FindTriangle(in, (float(x) + 0.5f) / float(in.m_OutputWidth),
                                       (float(y) + 0.5f) / float(in.m_OutputHeight), b);
            const size_t i = size_t(y) * size_t(in.m_OutputWidth) + size_t(x);
            w.outputTriangle[i] = t;
            if (t >= 0)
                w.outputNormal[i] = TriangleNormal(in.m_Triangles[size_t(t)]);
        }
}

// Bilinear among the covered albedo texels around the output texel; the
// nearest covered texel within two when none of the four is covered.
OutputSample SampleFor(const SystemWork& w, int32_t ox, int32_t oy)
{
    const int32_t aw = w.input->m_OutputWidth / 2;
    const int32_t ah = w.input->m_OutputHeight / 2;
    OutputSample s;
    for (int k = 0; k < 4; ++k)
    {
        s.m_Points[k] = -1;
        s.m_Weights[k] = 0.0f;
    }
    // Converts an output texel centre to albedo texel coordinates at half resolution. Column 0
    // maps to -0.25 and column 1 to 0.25.
    const float ax = (float(ox) + 0.5f) * 0.5f - 0.5f;
    const float ay = (float(oy) + 0.5f) * 0.5f - 0.5f;
    // floor is needed because a plain cast rounds toward zero: -0.25 must give cell -1 with a
    // fraction of 0.75, not cell 0.
    const int32_t x0 = int32_t(std::floor(ax));
    const int32_t y0 = int32_t(std::floor(ay));
    const float fx = ax - float(x0);
    const float fy = ay - float(y0);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        // Bit 0 of k chooses the column and bit 1 the row, here and in the weight below.
        const int32_t x = x0 + (k & 1);
        const int32_t y = y0 + (k >> 1);
        if (x < 0 || y < 0 || x >= aw || y >= ah)
            continue;
        const int32_t p = w.texelPoint[size_t(y) * size_t(aw) + size_t(x)];
        if (p < 0)
            continue;
        const float weight = ((k & 1) ? fx : 1.0f - fx) * ((k >> 1) ? fy : 1.0f - fy);
        if (weight <= 0.0f)
            continue;
        s.m_Points[k] = p;
        s.m_Weights[k] = weight;
        total += weight;
    }
    if (total > 0.0f)
    {
        // Dividing by the sum makes up for neighbours that are uncovered or off the map, so chart
        // borders do not darken. If only a texel of weight 0.5625 is covered, its weight becomes
        // 1.
        for (float& weight : s.m_Weights)
            weight /= total;
        return s;
    }
    float best = 1e30f;
    // The window reaches two texels beyond the 2 x 2 cell on each side, clipped to the map. When
    // it holds no point either, all four indices stay -1 and the solver's sum for that texel is
    // zero.
    for (int32_t y = std::max(0, y0 - 2); y <= std::min(ah - 1, y0 + 3); ++y)
        for (int32_t x = std::max(0, x0 - 2); x <= std::min(aw - 1, x0 + 3); ++x)
        {
            const int32_t p = w.texelPoint[size_t(y) * size_t(aw) + size_t(x)];
            const float d = (float(x) - ax) * (float(x) - ax) + (float(y) - ay) * (float(y) - ay);
            // The strict comparison keeps the first candidate in row order on a tie, so the result
            // is repeatable.
            if (p >= 0 && d < best)
            {
                best = d;
                s.m_Points[0] = p;
                s.m_Weights[0] = 1.0f;
            }
        }
    return s;
}

// Share of the hemisphere above the point from which the sky is seen, weighted by the cosine to
// the normal. The result lies between 0 and 1.
float SkyVisibility(const std::vector<SceneTriangle>& scene, const Point& p)
{
    float open = 0.0f;
    float total = 0.0f;
    // The start is lifted off the surface along the normal so that the point's own triangle does
    // not block its rays.
    const Vec3 origin = p.position + p.normal * 1e-3f;
    for (int i = 0; i < kSkyRays * 2; ++i)
    {
        const Vec3 d = SphereDirection(i, kSkyRays * 2);
        const float c = Dot(d, p.normal);
        // Directions below the surface are left out of both sums, so dividing by total normalises
        // over the directions really used.
        if (c <= 0.0f)
            continue;
        total += c;
        // Rays are 1000 units long; geometry farther away does not hide the sky.
        if (!SegmentBlocked(scene, origin, d * 1000.0f))
            open += c;
    }
    return total > 0.0f ? open / total : 0.0f;
}

// One link from a receiving point to a source. While gathering, the dependency is an index into
// the work list; BuildSystem turns it into an index into the system's own dependency list.
struct Transfer
{
    int32_t dependency;
    int32_t point;
    float formFactor;
};

// Every point of every system that point p of system s sees.
std::vector<Transfer> GatherTransfers(const std::vector<SystemWork>& work, const std::vector<SceneTriangle>& scene,
                                      size_t s, size_t p, std::vector<int32_t>& dependencyOf)
{
    std::vector<Transfer> out;
    const Point& receiver = work[s].points[p];
    for (size_t t = 0; t < work.size(); ++t)
    {
        for (size_t q = 0; q < work[t].points.size(); ++q)
        {
            // A point does not light itself, but other points of the same system do count as
            // sources.
            if (t == s && q == p)
                continue;
            const Point& source = work[t].points[q];
            const Vec3 r = source.position - receiver.position;
            const float dist2 = Dot(r, r);
            // Points at the same place have no direction between them, and the normalisation below
            // would divide by almost zero.
            if (dist2 <= 1e-12f)
                continue;
            const Vec3 dir = r * (1.0f / std::sqrt(dist2));
            const float ci = Dot(receiver.normal, dir);
            const float cj = -Dot(source.normal, dir);
            // Both surfaces must face each other; either cosine at or below zero means that no
            // light passes.
            if (ci <= 0.0f || cj <= 0.0f)
                continue;
            // Adding the source area to the denominator keeps the factor bounded at short
            // distance. With both cosines, the area and the distance at 1, it gives 1 / 4.14 =
            // 0.24 rather than 1 / 3.14 = 0.32, and it approaches 1 as the distance shrinks.
            const float ff = ci * cj * source.area / (kPi * dist2 + source.area);
            // Tested before the segment, because SegmentBlocked walks the whole scene and this
            // comparison costs almost nothing.
            if (ff < kMinFormFactor)
                continue;
            const Vec3 from = receiver.position + receiver.normal * 1e-3f;
            const Vec3 to = source.position + source.normal * 1e-3f;
            if (SegmentBlocked(scene, from, to - from))
                continue;
            // The value -2 marks a system as seen but not yet numbered. BuildSystem assigns the
            // numbers once all points are gathered. The system itself already holds 0 and is not
            // marked.
            if (dependencyOf[t] < 0)
                dependencyOf[t] = -2;
            out.push_back({int32_t(t), int32_t(q), ff});
        }
    }
    return out;
}

// Gathers first and allocates second, because the core's size depends on the total of links and
// dependencies. On failure, blocks already created stay in out, and PrecomputeScene releases them.
bool BuildSystem(const std::vector<SystemWork>& work, const std::vector<SceneTriangle>& scene, size_t s,
                 PrecomputedSystem& out)
{
    const SystemWork& w = work[s];
    const PrecomputeSystemInput& in = *w.input;
    const int32_t n = int32_t(w.points.size());
    std::vector<std::vector<Transfer>> perPoint(static_cast<size_t>(n));
    std::vector<int32_t> dependencyOf(work.size(), -1);
    // A system is dependency 0 of itself, even when none of its points see each other.
    dependencyOf[s] = 0;
    size_t total = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        perPoint[size_t(i)] = GatherTransfers(work, scene, s, size_t(i), dependencyOf);
        total += perPoint[size_t(i)].size();
    }
    std::vector<Geo::GeoGuid> deps{in.m_SystemId};
    for (size_t t = 0; t < work.size(); ++t)
        if (dependencyOf[t] == -2)
        {
            // Numbers follow the order of the work list after the system itself: if system 1 sees
            // systems 0 and 2, the list becomes 1, 0, 2.
            dependencyOf[t] = int32_t(deps.size());
            deps.push_back(work[t].input->m_SystemId);
        }
    // The limits are checked on size_t values before the casts to int32_t below.
    if (total > size_t(kMaxTransfers) || deps.size() > size_t(kMaxDependencies))
        return false;
    out.m_Core = CreateRadSystemCore(in.m_SystemId, in.m_OutputWidth, in.m_OutputHeight, n, int32_t(deps.size()),
                                     int32_t(total));
    out.m_InputWorkspace = CreateInputWorkspace(in.m_SystemId, n);
    out.m_Visibility = CreatePrecomputedVisibilityData(n);
    const int32_t aw = in.m_OutputWidth / 2, ah = in.m_OutputHeight / 2;
    out.m_AlbedoWorkspace =
        CreateTextureAlbedoWorkspaceMaterialData(aw, ah, int32_t(in.m_Materials.size()));
    if (!out.m_Core || !out.m_InputWorkspace || !out.m_Visibility || !out.m_AlbedoWorkspace)
        return false;
    out.m_Core->m_Flags = in.m_Directional ? uint32_t(kRadSystemHasDirectionalOutput) : 0u;
    RadSystemTransfer& t = *out.m_Core->m_Transfer;
    std::copy(deps.begin(), deps.end(), t.m_Dependencies);
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        // Links are stored in one flat array, and point i owns the range from its start to the
        // next start. Points with 3, 0 and 2 links give starts 0, 3, 3, 5.
        t.m_TransferStart[i] = at;
        for (const Transfer& e : perPoint[size_t(i)])
            t.m_Transfers[at++] = {dependencyOf[size_t(e.dependency)], e.point, e.formFactor};
        const Point& p = w.points[size_t(i)];
        InputPoint& ip = out.m_InputWorkspace->m_Points[i];
        // The albedo coordinates are zero for now; the texel loop below fills them in, since it
        // knows which texel made which point.
        ip = {{p.position.x, p.position.y, p.position.z}, {p.normal.x, p.normal.y, p.normal.z}, p.area, 0, 0};
        out.m_Visibility->m_SkyVisibility[i] = SkyVisibility(scene, p);
    }
    // The closing entry lets the solver read start i + 1 for the last point too.
    t.m_TransferStart[n] = at;
    for (int32_t y = 0; y < ah; ++y)
        for (int32_t x = 0; x < aw; ++x)
        {
            const size_t texel = size_t(y) * size_t(aw) + size_t(x);
            if (w.texelPoint[texel] >= 0)
            {
                // Each point comes from exactly one texel, so this reverse link is written once
                // per point.
                out.m_InputWorkspace->m_Points[w.texelPoint[texel]].m_AlbedoX = x;
                out.m_InputWorkspace->m_Points[w.texelPoint[texel]].m_AlbedoY = y;
            }
            out.m_AlbedoWorkspace->m_TexelMaterials[texel] = w.texelMaterial[texel];
        }
    std::copy(in.m_Materials.begin(), in.m_Materials.end(), out.m_AlbedoWorkspace->m_Materials);
    out.m_Width = in.m_OutputWidth;
    out.m_Height = in.m_OutputHeight;
    // Zero marks an uncovered texel in both arrays. Covered texels have a normal alpha of 255, and
    // a chart id of 1 plus the material index.
    out.m_NormalTexels.assign(w.outputTriangle.size(), 0);
    out.m_ChartIds.assign(w.outputTriangle.size(), 0);
    for (int32_t y = 0; y < in.m_OutputHeight; ++y)
        for (int32_t x = 0; x < in.m_OutputWidth; ++x)
        {
            const size_t i = size_t(y) * size_t(in.m_OutputWidth) + size_t(x);
            t.m_Output[i] = SampleFor(w, x, y);
            const int tri = w.outputTriangle[i];
            if (tri < 0)
                continue;
            const Vec3 nrm = w.outputNormal[i];
            // Maps -1 to 0, 0 to 128 and 1 to 255; the clamp keeps a component of exactly 1, which
            // comes to 255.5, in range.
            auto byte = [](float v) { return uint32_t(std::clamp((v * 0.5f + 0.5f) * 255.0f + 0.5f, 0.0f, 255.0f)); };
            out.m_NormalTexels[i] = byte(nrm.x) | (byte(nrm.y) << 8) | (byte(nrm.z) << 16) | (255u << 24);
            out.m_ChartIds[i] = 1 + in.m_Triangles[size_t(tri)].m_Material;
        }
    return true;
}

// Works as BuildSystem does, but a probe has no surface: light counts from every direction, and
// the link stores four spherical-harmonics coefficients in place of a form factor. Returns null
// when a limit is exceeded or the core cannot be created.
RadProbeSetCore* BuildProbeSet(const std::vector<SystemWork>& work, const std::vector<SceneTriangle>& scene,
                               const PrecomputeProbeSetInput& in)
{
    // Positions are a flat array with three floats per probe.
    const int32_t probes = int32_t(in.m_Positions.size() / 3);
    std::vector<std::vector<ProbeTransferEntry>> perProbe(static_cast<size_t>(probes));
    std::vector<float> openness(size_t(probes), 0.0f);
    size_t total = 0;
    for (int32_t p = 0; p < probes; ++p)
    {
        const Vec3 q = Load(&in.m_Positions[size_t(p) * 3]);
        for (size_t t = 0; t < work.size(); ++t)
            for (size_t j = 0; j < work[t].points.size(); ++j)
            {
                const Point& source = work[t].points[j];
                const Vec3 r = source.position - q;
                const float dist2 = Dot(r, r);
                if (dist2 <= 1e-12f)
                    continue;
                const Vec3 dir = r * (1.0f / std::sqrt(dist2));
                // Only the source side is tested for facing, since a probe has no normal.
                const float cj = -Dot(source.normal, dir);
                if (cj <= 0.0f)
                    continue;
                const Vec3 to = source.position + source.normal * 1e-3f;
                if (SegmentBlocked(scene, q, to - q))
                    continue;
                // Solid angle of the source; its radiance is exitance / pi.
                const float omega = source.area * cj / (dist2 + source.area / kPi);
                // The first coefficient is the mean radiance over the sphere, omega / (4 pi), and
                // the other three are the direction times omega / (2 pi). The further 1 / pi turns
                // exitance into radiance. ProjectEnvironment uses the same scaling, so the solver
                // can add both.
                ProbeTransferEntry e{int32_t(t), int32_t(j), {omega / (4.0f * kPi * kPi), dir.x * omega / (2.0f * kPi * kPi),
                                                             dir.y * omega / (2.0f * kPi * kPi), dir.z * omega / (2.0f * kPi * kPi)}};
                perProbe[size_t(p)].push_back(e);
            }
        int open = 0;
        // Unlike SkyVisibility, this counts all directions of the sphere equally: 96 open rays out
        // of 128 give 0.75.
        for (int i = 0; i < kSkyRays * 2; ++i)
            open += SegmentBlocked(scene, q, SphereDirection(i, kSkyRays * 2) * 1000.0f) ? 0 : 1;
        openness[size_t(p)] = float(open) / float(kSkyRays * 2);
        total += perProbe[size_t(p)].size();
    }
    if (total > size_t(kMaxTransfers) || probes > kMaxProbes)
        return nullptr;
    RadProbeSetCore* core = CreateRadProbeSetCore(in.m_ProbeSetId, probes, int32_t(work.size()), int32_t(total));
    if (!core)
        return nullptr;
    RadProbeSetTransfer& t = *core->m_Transfer;
    // Each system is listed as a dependency in work order, whether or not a probe sees it. That is
    // why the links above can store the work index directly.
    for (size_t s = 0; s < work.size(); ++s)
        t.m_Dependencies[s] = work[s].input->m_SystemId;
    int32_t at = 0;
    for (int32_t p = 0; p < probes; ++p)
    {
        t.m_TransferStart[p] = at;
        for (const ProbeTransferEntry& e : perProbe[size_t(p)])
            t.m_Transfers[at++] = e;
        t.m_EnvironmentVisibility[p] = openness[size_t(p)];
    }
    t.m_TransferStart[probes] = at;
    return core;
}

} // namespace

// Deletes the four blocks that BuildSystem created, then resets the struct so that it keeps no
// pointer to freed memory.
void ReleasePrecomputedSystem(PrecomputedSystem& system)
{
    DeleteInputWorkspace(system.m_InputWorkspace);
    DeletePrecomputedVisibilityData(system.m_Visibility);
    DeleteRadSystemCore(system.m_Core);
    DeleteTextureAlbedoWorkspaceMaterialData(system.m_AlbedoWorkspace);
    system = PrecomputedSystem();
}

// All or nothing: on success the caller receives one result per input, in input order, and must
// release them; on failure both output lists are empty.
bool PrecomputeScene(const std::vector<PrecomputeSystemInput>& systems,
                     const std::vector<PrecomputeProbeSetInput>& probeSets, std::vector<PrecomputedSystem>& outSystems,
                     std::vector<RadProbeSetCore*>& outProbeSets)
{
    outSystems.clear();
    // Clearing drops raw pointers without deleting them, so cores from an earlier call must have
    // been released by the caller.
    outProbeSets.clear();
    std::vector<SceneTriangle> scene;
    std::vector<SystemWork> work(systems.size());
    // This loop must finish for all systems before any is built, because visibility and links
    // reach across systems.
    for (size_t s = 0; s < systems.size(); ++s)
    {
        if (!InputFits(systems[s]))
            return false;
        for (const PrecomputeTriangle& t : systems[s].m_Triangles)
            scene.push_back({Load(t.m_Positions[0]), Load(t.m_Positions[1]), Load(t.m_Positions[2])});
        work[s].input = &systems[s];
        PlacePoints(work[s]);
        if (work[s].points.size() > size_t(kMaxPoints))
            return false;
    }
    for (const PrecomputeProbeSetInput& p : probeSets)
        for (float v : p.m_Positions)
            if (!std::isfinite(v) || p.m_Positions.size() % 3 != 0)
                return false;
    outSystems.resize(systems.size());
    bool ok = true;
    // Building stops at the first failure; the cleanup below then handles finished, partial and
    // untouched entries alike.
    for (size_t s = 0; ok && s < systems.size(); ++s)
        ok = BuildSystem(work, scene, s, outSystems[s]);
    for (size_t p = 0; ok && p < probeSets.size(); ++p)
    {
        RadProbeSetCore* core = BuildProbeSet(work, scene, probeSets[p]);
        ok = core != nullptr;
        if (core)
            outProbeSets.push_back(core);
    }
    if (!ok)
    {
        // The failing system may hold some of its blocks, so each entry is released, not just the
        // finished ones.
        for (PrecomputedSystem& s : outSystems)
            ReleasePrecomputedSystem(s);
        outSystems.clear();
        for (RadProbeSetCore* c : outProbeSets)
            DeleteRadProbeSetCore(c);
        outProbeSets.clear();
    }
    return ok;
}

} // namespace Enlighten
