// Light-probe interpolation of 10,000 renderers drifting through a probe
// grid (9 x 9 x 9 probes, each cube cut into six tetrahedra: 3,072 cells),
// each renderer keeping the cell found last frame, against a scan of the
// cells from the first for every renderer, without that cache. Both blend
// the same SH.
#include "Runtime/GI/LightProbes.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace
{
// Cubes along one axis. The probes sit on the cube corners, so an axis has kCubes + 1 = 9 of them,
// and the grid spans 0 to 8 in world units.
const int kCubes = 8;
const int kRenderers = 10000;

// Position of a grid corner in the probe arrays, x running fastest, then y, then z. It has to
// match the push order in MakeGrid: corner (1, 2, 3) is (3 * 9 + 2) * 9 + 1 = 262.
int ProbeIndex(int x, int y, int z)
{
    return (z * (kCubes + 1) + y) * (kCubes + 1) + x;
}

// Inner cell weights: w = T^-1 (p - P3) with T's columns Pk - P3, stored as
// M[i][k] = T^-1[k][i].
void SetMatrix(const LightProbes& probes, LightProbeTetrahedron& t)
{
    const Vector3f& p3 = probes.positions[size_t(t.indices[3])];
    float m[3][3];
    for (int k = 0; k < 3; ++k)
    {
        // The edges from P3 become the columns of T. The product with p - P3 gives the weights of
        // P0 to P2; barycentric weights add up to one, which leaves the rest for P3.
        const Vector3f c = probes.positions[size_t(t.indices[k])] - p3;
        m[0][k] = c.x;
        m[1][k] = c.y;
        m[2][k] = c.z;
    }
    // The determinant is six times the signed volume, and a flat cell would make it zero and the
    // division below meaningless. The cells of MakeGrid give plus or minus 1, depending on the
    // order in which their corners are listed; dividing by the signed value makes both
    // orientations work.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Cofactor of (c, r) over det is inverse[r][c]; stored transposed.
            const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
            // Taking the rows and columns cyclically puts the cofactor's sign into the order of
            // the products, so no separate minus is needed. For r = 0, c = 1 it yields m[2][1] *
            // m[0][2] - m[2][2] * m[0][1], already negated.
            const float inverse = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
            t.matrix[c][r] = inverse;
        }
}

// Fills neighbors so that entry k names the cell across the face opposite corner k, or -1 where
// the grid ends. It works by grouping faces by their three probes, so the indices of every cell
// must be final before it runs.
void LinkNeighbors(LightProbes& probes)
{
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    for (int t = 0; t < int(probes.tetrahedra.size()); ++t)
        for (int k = 0; k < 4; ++k)
        {
            std::array<int, 3> face;
            int n = 0;
            for (int j = 0; j < 4; ++j)
                if (j != k)
                    face[size_t(n++)] = probes.tetrahedra[size_t(t)].indices[j];
            // Two cells list the corners of their common face in different orders; sorting gives
            // both the same key.
            std::sort(face.begin(), face.end());
            faces[face].push_back({t, k});
        }
    for (const auto& [face, cells] : faces)
    {
        // Start from no neighbour, since 0 is a valid cell index and cannot mean an outer face.
        for (const auto& [t, k] : cells)
            probes.tetrahedra[size_t(t)].neighbors[k] = -1;
        // A face inside the grid is shared by two cells, which are pointed at each other; a face
        // on the outside has one and keeps its -1.
        if (cells.size() == 2)
        {
            probes.tetrahedra[size_t(cells[0].first)].neighbors[cells[0].second] = cells[1].first;
            probes.tetrahedra[size_t(cells[1].first)].neighbors[cells[1].second] = cells[0].first;
        }
    }
}

LightProbes MakeGrid()
{
    LightProbes probes;
    for (int z = 0; z <= kCubes; ++z)
        for (int y = 0; y <= kCubes; ++y)
            for (int x = 0; x <= kCubes; ++x)
            {
                // The loops run x innermost, so that the n-th push is the probe ProbeIndex numbers
                // n.
                probes.positions.push_back(Vector3f(float(x), float(y), float(z)));
                probes.hullRays.push_back(Vector3f(0, 0, 0));
                SphericalHarmonicsL2 sh;
                for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
                    sh.sh[i] = float((x + 2 * y + 3 * z + i) % 7) * 0.1f;
                probes.bakedCoefficients.push_back(sh);
            }
    // Each cube: paths from its corner to the opposite one along the axes in
    // every order; neighbouring cubes then share their faces' triangles.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z < kCubes; ++z)
        for (int y = 0; y < kCubes; ++y)
            for (int x = 0; x < kCubes; ++x)
                for (const auto& order : orders)
                {
                    int c[3] = {x, y, z};
                    LightProbeTetrahedron t = {};
                    // Corner 0 is the cube's low corner and corner 3 its high one, whatever the
                    // order. In cube (0, 0, 0) the order {1, 0, 2} visits probes 0, 9, 10 and 91.
                    t.indices[0] = ProbeIndex(c[0], c[1], c[2]);
                    for (int s = 0; s < 3; ++s)
                    {
                        ++c[order[s]];
                        t.indices[s + 1] = ProbeIndex(c[0], c[1], c[2]);
                    }
                    SetMatrix(probes, t);
                    probes.tetrahedra.push_back(t);
                }
    LinkNeighbors(probes);
    return probes;
}

// The moving renderers of one run. The fixed seed gives each run the same starts and velocities,
// so the benchmarks compare the same paths.
struct Drift
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> velocities;
    std::vector<int> hints;
    int frame = 0;

    Drift()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> inside(0.05f, kCubes - 0.05f), speed(-0.02f, 0.02f);
        for (int i = 0; i < kRenderers; ++i)
        {
            positions.push_back(Vector3f(inside(random), inside(random), inside(random)));
            velocities.push_back(Vector3f(speed(random), speed(random), speed(random)));
        }
        // No cell is known yet. A hint is meant to carry over from frame to frame, so it belongs
        // to the run and not to the loop body.
        hints.assign(size_t(kRenderers), -1);
    }
    // A slow back-and-forth, so the renderers stay inside.
    Vector3f At(int i) const
    {
        // A triangle wave with a period of 100 frames: frame 49 gives 49, frame 50 gives 50, frame
        // 51 gives 49 and frame 100 is back at 0.
        const float phase = float((frame % 100) < 50 ? frame % 50 : 50 - frame % 50);
        return positions[size_t(i)] + velocities[size_t(i)] * phase;
    }
};

// The grid is built on the first call and shared afterwards. The benchmarks call this ahead of
// their timed loops, which keeps the building out of the figures.
const LightProbes& Grid()
{
    static const LightProbes grid = MakeGrid();
    return grid;
}

void BM_LightProbes_CachedWalk(benchmark::State& state)
{
    const LightProbes& probes = Grid();
    Drift drift;
    for (auto _ : state)
    {
        ++drift.frame;
        for (int i = 0; i < kRenderers; ++i)
        {
            float weights[4];
            SphericalHarmonicsL2 sh;
            LightProbes::GetInterpolatedSH(probes, drift.At(i), drift.hints[size_t(i)], weights, sh, 1.0f);
            benchmark::DoNotOptimize(sh);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void BM_LightProbes_Scan(benchmark::State& state)
{
    const LightProbes& probes = Grid();
    Drift drift;
    const int n = int(probes.tetrahedra.size());
    for (auto _ : state)
    {
        ++drift.frame;
        for (int i = 0; i < kRenderers; ++i)
        {
            const Vector3f p = drift.At(i);
            float weights[4];
            int cell = 0;
            for (; cell < n; ++cell)
            {
                LightProbes::GetTetrahedronWeights(probes, cell, p, weights);
                // The first cell without a negative weight contains the point. A point on a shared
                // face passes for both cells, and the lower index wins.
                if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
                    break;
            }
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            // When the loop ran to the end no cell holds the point, and the coefficients stay
            // zero.
            if (cell < n)
                LightProbes::BlendTetrahedronSH(probes, cell, weights, sh, 1.0f);
            benchmark::DoNotOptimize(sh);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}
// The walk must land inside a cell for every renderer, else the figures
// compare unequal work.
bool CheckWalk()
{
    const LightProbes& probes = Grid();
    Drift drift;
    // Frames 0 to 2 move a renderer by at most 2 * 0.02 = 0.04 along an axis, less than the 0.05
    // margin of the starting positions, so a containing cell exists for each.
    for (int frame = 0; frame < 3; ++frame, ++drift.frame)
        for (int i = 0; i < kRenderers; ++i)
        {
            float w[4];
            LightProbes::FindTetrahedron(probes, drift.At(i), drift.hints[size_t(i)], w);
            // The small negative limit leaves room for rounding when a point lies on or next to a
            // face.
            if (drift.hints[size_t(i)] < 0 || *std::min_element(w, w + 4) < -1e-4f)
            {
                std::fprintf(stderr, "the walk lost renderer %d\n", i);
                return false;
            }
        }
    return true;
}
} // namespace

BENCHMARK(BM_LightProbes_CachedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightProbes_Scan)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Goal: the cached walk at least 3x the scan.
    static const BenchPair pairs[] = {
        {"light probes, 10,000 renderers: cached walk vs scan", "BM_LightProbes_CachedWalk", "BM_LightProbes_Scan",
         1.0 / 3.0},
    };
    BenchProgram program = BenchProgramWithPairs(pairs);
    program.setUp = &CheckWalk;
    return RunBenchmarkProgram(argc, argv, program);
}
