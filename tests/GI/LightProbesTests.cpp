// Light probes: the tetrahedron walk from the cached cell, hull
// extrapolation, the SH blend with realtime data, the probe-set index and
// the stored form with its checks.
#include "Runtime/GI/LightProbes.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// One inner tetrahedron (cell 0) on the unit corner and one outer cell per
// face (cells 1-4); cell 1 is the face z = 0, extrapolated straight down.
LightProbes MakeCorner()
{
    LightProbes p;
    p.positions = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    p.hullRays = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
    // Weights of the first three vertices: with d = p - P3 and columns
    // P0-P3 = (0,0,-1), P1-P3 = (1,0,-1), P2-P3 = (0,1,-1), w = T^-1 d.
    LightProbeTetrahedron inner = {{0, 1, 2, 3}, {0, 0, 0, 0}, {{-1, 1, 0}, {-1, 0, 1}, {-1, 0, 0}}, {0, 0, 0}};
    // Faces ordered so (P2 - P0) x (P1 - P0) points out.
    const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    const int opposite[4] = {3, 2, 1, 0};
    p.tetrahedra.push_back(inner);
    for (int f = 0; f < 4; ++f)
    {
        const Vector3f& a = p.positions[size_t(faces[f][0])];
        Vector3f n = Cross(p.positions[size_t(faces[f][2])] - a, p.positions[size_t(faces[f][1])] - a);
        n = n / std::sqrt(Dot(n, n));
        // Quadratic with a = 0, b = 1, c = n.P0 - n.p: t = n.(p - P0).
        LightProbeTetrahedron outer = {{faces[f][0], faces[f][1], faces[f][2], -2},
                                       {0, 0, 0, 0},
                                       {{0, 0, -n.x}, {0, 0, -n.y}, {0, 0, -n.z}},
                                       {0, 1, Dot(n, a)}};
        p.tetrahedra[0].neighbors[opposite[f]] = f + 1;
        p.tetrahedra.push_back(outer);
    }
    // Outer neighbours: across each edge the other outer cell, behind the face the inner one.
    for (int f = 0; f < 4; ++f)
    {
        LightProbeTetrahedron& t = p.tetrahedra[size_t(f + 1)];
        t.neighbors[3] = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int e0 = t.indices[(k + 1) % 3], e1 = t.indices[(k + 2) % 3];
            for (int g = 0; g < 4; ++g)
            {
                const int* o = faces[g];
                auto has = [o](int v) { return o[0] == v || o[1] == v || o[2] == v; };
                if (g != f && has(e0) && has(e1))
                    t.neighbors[k] = g + 1;
            }
        }
    }
    p.bakedCoefficients.resize(4);
    for (int i = 0; i < 4; ++i)
    {
        p.bakedCoefficients[size_t(i)].SetZero();
        p.bakedCoefficients[size_t(i)].sh[0] = float(i + 1);
        p.bakedCoefficients[size_t(i)].sh[6] = float(10 * (i + 1));
    }
    return p;
}

TEST(LightProbes, WalkFindsTheCellFromAnyHint)
{
    const LightProbes probes = MakeCorner();
    const Vector3f p(0.2f, 0.3f, 0.1f);
    for (int start : {-5, -1, 0, 1, 2, 3, 4, 5, 99})
    {
        SCOPED_TRACE(start);
        int hint = start;
        float w[4];
        LightProbes::FindTetrahedron(probes, p, hint, w);
        EXPECT_EQ(hint, 0);
        EXPECT_NEAR(w[0], 0.4f, 1e-5f);
        EXPECT_NEAR(w[1], 0.2f, 1e-5f);
        EXPECT_NEAR(w[2], 0.3f, 1e-5f);
        EXPECT_NEAR(w[3], 0.1f, 1e-5f);
    }
}

TEST(LightProbes, PointOnASharedFaceStaysInTheCurrentCell)
{
    const LightProbes probes = MakeCorner();
    const Vector3f onFace(0.25f, 0.25f, 0.0f);
    for (int start : {0, 1})
    {
        int hint = start;
        float w[4];
        LightProbes::FindTetrahedron(probes, onFace, hint, w);
        EXPECT_EQ(hint, start);
        EXPECT_NEAR(w[0], 0.5f, 1e-5f);
        EXPECT_EQ(w[3], 0.0f);
    }
}

TEST(LightProbes, OutsideTheHullExtrapolatesAndInsideReturns)
{
    const LightProbes probes = MakeCorner();
    int hint = 0;
    float w[4];
    LightProbes::FindTetrahedron(probes, Vector3f(0.25f, 0.25f, -2.0f), hint, w);
    EXPECT_EQ(hint, 1);
    EXPECT_NEAR(w[0], 0.5f, 1e-5f);
    EXPECT_NEAR(w[1], 0.25f, 1e-5f);
    EXPECT_NEAR(w[2], 0.25f, 1e-5f);
    EXPECT_EQ(w[3], 0.0f);

    // Back inside: the outer cell gives (0, 0, 0, -1) and the walk goes behind the face.
    LightProbes::GetTetrahedronWeights(probes, 1, Vector3f(0.2f, 0.2f, 0.2f), w);
    EXPECT_EQ(std::vector<float>(w, w + 4), std::vector<float>({0, 0, 0, -1}));
    LightProbes::FindTetrahedron(probes, Vector3f(0.2f, 0.2f, 0.2f), hint, w);
    EXPECT_EQ(hint, 0);
}

TEST(LightProbes, AnOuterCellWeighsThePointInItsExtrudedFaceWhateverItsPlane)
{
    // Cell 2 is the face y = 0 (probes 0, 3, 1; outward normal -y), its rays
    // along z: one unit below the face the triangle is (0,0,-1), (0,0,2),
    // (1,0,-1), and the weights put the point at x = 0.25, z = 0.25 in it.
    const LightProbes probes = MakeCorner();
    float w[4];
    LightProbes::GetTetrahedronWeights(probes, 2, Vector3f(0.25f, -1.0f, 0.25f), w);
    EXPECT_NEAR(w[0], 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(w[1], 5.0f / 12.0f, 1e-5f);
    EXPECT_NEAR(w[2], 0.25f, 1e-5f);
    EXPECT_EQ(w[3], 0.0f);
}

TEST(LightProbes, CubicCellSolvesForTheHullOffset)
{
    LightProbes probes = MakeCorner();
    // t^3 + c = 0 with c = p.z: t = 2 at p.z = -8; a slanted ray at P1
    // makes the weights depend on t.
    probes.hullRays[1] = Vector3f(1, 0, -1);
    LightProbeTetrahedron& cell = probes.tetrahedra[1];
    cell.indices[3] = -1;
    std::memset(cell.matrix, 0, sizeof(cell.matrix));
    cell.matrix[2][2] = 1.0f;
    cell.c[0] = cell.c[1] = cell.c[2] = 0.0f;
    float w[4];
    LightProbes::GetTetrahedronWeights(probes, 1, Vector3f(0.5f, 0.25f, -8.0f), w);
    EXPECT_NEAR(w[1], 0.5f / 3.0f, 1e-5f);
    EXPECT_NEAR(w[2], 0.25f, 1e-5f);
    EXPECT_NEAR(w[0], 1.0f - 0.5f / 3.0f - 0.25f, 1e-5f);
}

// An outer cell's coefficients are linear in every coordinate of the point:
// each row of M scales one of x, y, z and adds to c. Here only one row is set
// at a time and the cubic t^3 + c = 0 must still find t = 2.
TEST(LightProbes, OuterCellCoefficientsTakeEachCoordinateOfThePoint)
{
    const Vector3f p(0.5f, 0.25f, -1.0f);
    for (int row = 0; row < 3; ++row)
    {
        LightProbes probes = MakeCorner();
        probes.hullRays[1] = Vector3f(1, 0, -1);
        LightProbeTetrahedron& cell = probes.tetrahedra[1];
        cell.indices[3] = -1;
        std::memset(cell.matrix, 0, sizeof(cell.matrix));
        cell.c[0] = cell.c[1] = 0.0f;
        cell.c[2] = -4.0f;
        // c = -4 + coordinate x M[row][2] = -8.
        cell.matrix[row][2] = -4.0f / p[row];
        float w[4];
        LightProbes::GetTetrahedronWeights(probes, 1, p, w);
        EXPECT_NEAR(w[1], 0.5f / 3.0f, 1e-5f) << "row " << row;
        EXPECT_NEAR(w[2], 0.25f, 1e-5f) << "row " << row;
    }
}

// The hull offset t of an outer cell for each kind of root: the face z = 0
// of the corner moved by t along its rays, where P1's ray slants out along x,
// holds the point (0.5, 0.25) at w1 = 0.5 / (1 + t), w2 = 0.25.
TEST(LightProbes, OuterCellsTakeTheRootTheirPolynomialNames)
{
    struct Case
    {
        int fourth;
        float a, b, c;
        double t;
    } cases[] = {
        {-1, -6, 11, -6, 3.0}, // three real roots (E < 0): the largest
        {-1, 0, 1, -10, 2.0},  // one real root, positive s
        {-1, 0, 1, 10, -2.0},  // one real root, negative s: the cube root keeps the sign
        {-2, 1, -3, 2, 2.0},   // the larger root of a t^2 + b t + c
        {-2, -1, 3, -2, 1.0},  // a negative a turns the formula's sign
        {-2, 1, -4, 4, 2.0},   // a double root
        {-2, 1, 0, 1, 0.0},    // no real root
        {-3, 0, 2, -3, 1.5},   // linear
        {-2, 0, 0, 5, 0.0},    // neither
        {-3, 5e-6f, -2, 3, 1.5}, // |a| below 1e-5: linear, not the far quadratic root
        {-2, 0, 5e-6f, 1, 0.0},  // |b| not above 1e-5 either: 0, not -c / b
    };
    // The weights do not depend on where the corner stands.
    for (const Vector3f& shift : {Vector3f(0, 0, 0), Vector3f(2, 3, 0)})
        for (const Case& k : cases)
        {
            LightProbes probes = MakeCorner();
            for (Vector3f& p : probes.positions)
                p += shift;
            probes.hullRays[1] = Vector3f(1, 0, -1);
            LightProbeTetrahedron& cell = probes.tetrahedra[1];
            cell.indices[3] = k.fourth;
            std::memset(cell.matrix, 0, sizeof(cell.matrix));
            cell.c[0] = k.a;
            cell.c[1] = k.b;
            cell.c[2] = k.c;
            float w[4];
            LightProbes::GetTetrahedronWeights(probes, 1, Vector3f(0.5f, 0.25f, -1.0f) + shift, w);
            EXPECT_NEAR(w[1], 0.5 / (1.0 + k.t), 1e-4) << k.fourth << ": " << k.a << " " << k.b << " " << k.c;
            EXPECT_NEAR(w[2], 0.25f, 1e-5f) << k.t;
            EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f) << k.t;
            EXPECT_EQ(w[3], 0.0f);
        }

    // At t = -1 P0 and P1 meet: a triangle without area weighs its three
    // probes alike.
    LightProbes probes = MakeCorner();
    probes.hullRays[1] = Vector3f(1, 0, -1);
    LightProbeTetrahedron& cell = probes.tetrahedra[1];
    std::memset(cell.matrix, 0, sizeof(cell.matrix));
    cell.c[0] = 0;
    cell.c[1] = 1;
    cell.c[2] = 1;
    float w[4];
    LightProbes::GetTetrahedronWeights(probes, 1, Vector3f(0.5f, 0.25f, -1.0f), w);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(w[i], 1.0f / 3.0f, 1e-6f) << i;
    EXPECT_EQ(w[3], 0.0f);
}

TEST(LightProbes, WalkStopsWhenItOscillatesOrRunsOutOfSteps)
{
    // Cells 0 and 1 are the same tetrahedron, each naming the other behind
    // every face; cells 2-7 only pad the step limit to 8.
    LightProbes probes = MakeCorner();
    probes.tetrahedra.resize(2);
    for (int c = 0; c < 2; ++c)
    {
        probes.tetrahedra[size_t(c)] = MakeCorner().tetrahedra[0];
        std::fill(std::begin(probes.tetrahedra[size_t(c)].neighbors), std::end(probes.tetrahedra[size_t(c)].neighbors),
                  1 - c);
    }
    for (int c = 2; c < 8; ++c)
        probes.tetrahedra.push_back(probes.tetrahedra[0]);
    const Vector3f outside(3, 3, 3);
    int hint = 0;
    float w[4];
    LightProbes::FindTetrahedron(probes, outside, hint, w);
    // 0, 1, back to 0: stopped there (running to the limit would end in 1).
    EXPECT_EQ(hint, 0);
    EXPECT_LT(w[0], 0.0f);

    // A chain 0 -> 1 -> 2 that never contains the point ends at the limit
    // in the last cell visited.
    probes.tetrahedra.resize(3);
    for (int c = 0; c < 3; ++c)
        std::fill(std::begin(probes.tetrahedra[size_t(c)].neighbors), std::end(probes.tetrahedra[size_t(c)].neighbors),
                  (c + 1) % 3);
    hint = 0;
    LightProbes::FindTetrahedron(probes, outside, hint, w);
    EXPECT_EQ(hint, 2);
}

// The walk leaves a cell across the face opposite its smallest weight, ties
// going to the later weight. Cell 0's weights are (x, y, z, 1 - x - y - z);
// behind face k lies cell k + 1, which holds every point.
TEST(LightProbes, TheWalkLeavesByTheSmallestWeightTiesToTheLater)
{
    LightProbes probes;
    probes.positions = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    probes.tetrahedra.push_back({{0, 1, 2, 3}, {1, 2, 3, 4}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}});
    for (int k = 0; k < 4; ++k)
        probes.tetrahedra.push_back({{0, 1, 2, 3}, {0, 0, 0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}});
    struct Case
    {
        Vector3f p; // weights in cell 0
        int face;
    };
    const Case cases[] = {
        {Vector3f(-1, 0.5f, 0.5f), 0},     // (-1, .5, .5, 1)
        {Vector3f(0.2f, 0.5f, -0.3f), 2},  // w0 < w1 only: (.2, .5, -.3, .6)
        {Vector3f(0.5f, -1, 0.2f), 1},     // (.5, -1, .2, 1.3)
        {Vector3f(0.5f, 0.2f, 0.9f), 3},   // w1 < w2 only: (.5, .2, .9, -.6)
        {Vector3f(-1, -1, 0.5f), 1},       // w0 = w1: (-1, -1, .5, 2.5)
        {Vector3f(0.5f, -1, -1), 2},       // w1 = w2: (.5, -1, -1, 2.5)
        {Vector3f(0.5f, 0.5f, -0.5f), 2},  // (.5, .5, -.5, .5)
        {Vector3f(1, 1, -0.5f), 3},        // w2 = w3: (1, 1, -.5, -.5)
    };
    for (const Case& c : cases)
    {
        int hint = 0;
        float w[4];
        LightProbes::FindTetrahedron(probes, c.p, hint, w);
        EXPECT_EQ(hint, c.face + 1) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

TEST(LightProbes, InterpolationBlendsTheCellsProbes)
{
    LightProbes probes = MakeCorner();
    int hint = -1;
    float w[4];
    SphericalHarmonicsL2 sh;
    LightProbes::GetInterpolatedSH(probes, Vector3f(0.2f, 0.3f, 0.1f), hint, w, sh, 1.0f);
    EXPECT_EQ(hint, 0);
    EXPECT_NEAR(sh.sh[0], 0.4f * 1 + 0.2f * 2 + 0.3f * 3 + 0.1f * 4, 1e-5f);
    EXPECT_NEAR(sh.sh[6], 10 * (0.4f * 1 + 0.2f * 2 + 0.3f * 3 + 0.1f * 4), 1e-4f);

    // An outer cell blends its three face probes only.
    LightProbes::GetInterpolatedSH(probes, Vector3f(0.25f, 0.25f, -2.0f), hint, w, sh, 1.0f);
    EXPECT_NEAR(sh.sh[0], 0.5f * 1 + 0.25f * 2 + 0.25f * 3, 1e-5f);

    // A probe beyond the baked array contributes zeros.
    probes.bakedCoefficients.resize(3);
    hint = 0;
    LightProbes::GetInterpolatedSH(probes, Vector3f(0.2f, 0.3f, 0.1f), hint, w, sh, 1.0f);
    EXPECT_NEAR(sh.sh[0], 0.4f * 1 + 0.2f * 2 + 0.3f * 3, 1e-5f);
}

TEST(LightProbes, EmptyOrLostGivesZeroSHAndNoHint)
{
    LightProbes empty;
    LightProbes open = MakeCorner();
    open.tetrahedra[0].neighbors[3] = -1; // the face z = 0 leads nowhere
    const std::pair<const LightProbes*, Vector3f> cases[] = {{&empty, Vector3f(0, 0, 0)},
                                                             {&open, Vector3f(0.25f, 0.25f, -2.0f)}};
    for (const auto& [probes, position] : cases)
    {
        int hint = 0;
        float w[4] = {1, 1, 1, 1};
        SphericalHarmonicsL2 sh;
        sh.sh[0] = 7.0f;
        LightProbes::GetInterpolatedSH(*probes, position, hint, w, sh, 1.0f);
        EXPECT_EQ(hint, -1);
        for (float v : w)
            EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(sh.sh[0], 0.0f);
    }
}

TEST(LightProbes, RealtimeCoefficientsAddScaledL1AndNeedTheRightCount)
{
    LightProbes probes = MakeCorner();
    std::vector<LightProbeRealtimeCoefficients> realtime(4), wrong(3);
    for (LightProbeRealtimeCoefficients& r : realtime)
        for (int k = 0; k < 12; ++k)
            r.values[k] = float(k + 1);
    for (LightProbeRealtimeCoefficients& r : wrong)
        std::fill(std::begin(r.values), std::end(r.values), 100.0f);

    LightProbes::SetRealtimeCoefficients(probes, wrong.data(), 3);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), nullptr);
    LightProbes::SetRealtimeCoefficients(probes, realtime.data(), 4);
    LightProbes::SetRealtimeCoefficients(probes, wrong.data(), 3);
    EXPECT_EQ(probes.GetRealtimeCoefficients(), realtime.data());

    SphericalHarmonicsL2 sh;
    ASSERT_TRUE(LightProbes::GetProbeSH(probes, 1, sh, 0.5f));
    // Red: L0 to the constant, (x, y, z) to the basis terms 3, 1, 2.
    EXPECT_FLOAT_EQ(sh.sh[0], 2.0f + 0.5f * 1);
    EXPECT_FLOAT_EQ(sh.sh[3], 0.5f * 2);
    EXPECT_FLOAT_EQ(sh.sh[1], 0.5f * 3);
    EXPECT_FLOAT_EQ(sh.sh[2], 0.5f * 4);
    EXPECT_FLOAT_EQ(sh.sh[9], 0.5f * 5);
    EXPECT_FLOAT_EQ(sh.sh[18 + 2], 0.5f * 12);
    EXPECT_FLOAT_EQ(sh.sh[6], 20.0f); // quadratic terms get nothing

    LightProbes::SetRealtimeCoefficients(probes, nullptr, 0);
    LightProbes::GetProbeSH(probes, 1, sh, 0.5f);
    EXPECT_FLOAT_EQ(sh.sh[0], 2.0f);
}

TEST(LightProbes, GammaSpaceConvertsTheBlendOnce)
{
    static const PlayerSettingsColorSpaceSource kGamma{[](int32_t& space) {
        space = kGammaColorSpace;
        return true;
    }};
    const LightProbes probes = MakeCorner();
    const Vector3f p(0.2f, 0.3f, 0.1f);
    int hint = 0;
    float w[4];
    SphericalHarmonicsL2 linear, gamma;
    LightProbes::GetInterpolatedSH(probes, p, hint, w, linear, 1.0f);
    Service<const PlayerSettingsColorSpaceSource>::Set(&kGamma);
    LightProbes::GetInterpolatedSH(probes, p, hint, w, gamma, 1.0f);
    Service<const PlayerSettingsColorSpaceSource>::Set(nullptr);
    SphericalHarmonicsL2 expected = linear;
    expected.ConvertLinearToGamma();
    EXPECT_NE(gamma.sh[0], linear.sh[0]);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(gamma.sh[i], expected.sh[i]) << i;
}

TEST(LightProbes, ProbeSetIndexSortsUnsignedAndFinds)
{
    LightProbes probes = MakeCorner();
    const Hash128 high(0x8000000000000000ull, 1), low(1, 0xFFFFFFFFFFFFFFFFull), low2(1, 2), absent(1, 3);
    probes.probeSets = {{high, 3, 1}, {low, 1, 2}, {low2, 0, 1}};
    LightProbes::RebuildProbeSetIndex(probes);
    ASSERT_EQ(probes.probeSetIndex.records.size(), 3u);
    EXPECT_EQ(probes.probeSetIndex.records[0].key, low2);
    EXPECT_EQ(probes.probeSetIndex.records[2].key, high);
    EXPECT_EQ(LightProbes::FindProbeSetOffset(probes, high), 3);
    EXPECT_EQ(LightProbes::FindProbeSetOffset(probes, low), 1);
    EXPECT_EQ(LightProbes::FindProbeSetOffset(probes, low2), 0);
    EXPECT_EQ(LightProbes::FindProbeSetOffset(probes, absent), -1);
}

TEST(LightProbeData, StoredFormRoundTrips)
{
    LightProbes probes = MakeCorner();
    probes.probeSets = {{Hash128(5, 6), 1, 3}};
    const std::vector<uint8_t> bytes = WriteLightProbeData(probes);
    LightProbes read;
    ASSERT_TRUE(ReadLightProbeData(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.positions, probes.positions);
    EXPECT_EQ(read.hullRays, probes.hullRays);
    ASSERT_EQ(read.bakedCoefficients.size(), probes.bakedCoefficients.size());
    EXPECT_EQ(std::memcmp(read.bakedCoefficients.data(), probes.bakedCoefficients.data(),
                          probes.bakedCoefficients.size() * sizeof(SphericalHarmonicsL2)),
              0);
    EXPECT_EQ(read.tetrahedra.size(), 5u);
    EXPECT_EQ(std::memcmp(read.tetrahedra.data(), probes.tetrahedra.data(), 5 * sizeof(LightProbeTetrahedron)), 0);
    EXPECT_EQ(read.bakedCoefficients[3].sh[6], 40.0f);
    EXPECT_EQ(LightProbes::FindProbeSetOffset(read, Hash128(5, 6)), 1);
    int hint = -1;
    float w[4];
    SphericalHarmonicsL2 sh;
    LightProbes::GetInterpolatedSH(read, Vector3f(0.25f, 0.25f, -2.0f), hint, w, sh, 1.0f);
    EXPECT_EQ(hint, 1);

    // A set without probes is the header alone, and reads back empty.
    const std::vector<uint8_t> empty = WriteLightProbeData(LightProbes());
    ASSERT_EQ(empty.size(), 24u);
    read = probes;
    ASSERT_TRUE(ReadLightProbeData(empty.data(), empty.size(), read));
    EXPECT_TRUE(read.positions.empty());
    EXPECT_TRUE(read.tetrahedra.empty());
}

TEST(LightProbeData, DamagedDataIsRefused)
{
    const LightProbes good = MakeCorner();
    const size_t tetrahedra = 24 + 4 * 24;
    auto tet = [&](std::vector<uint8_t>& b, int cell, int field, int32_t v) {
        std::memcpy(&b[tetrahedra + size_t(cell) * 80 + size_t(field) * 4], &v, 4);
    };
    const std::pair<const char*, std::function<void(std::vector<uint8_t>&)>> cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& b) { b[4] = 2; }},
        {"truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(24); }},
        {"huge count", [](std::vector<uint8_t>& b) { std::memset(&b[8], 0xFF, 4); }},
        {"vertex past the probes", [&](std::vector<uint8_t>& b) { tet(b, 0, 2, 4); }},
        {"negative first vertex", [&](std::vector<uint8_t>& b) { tet(b, 1, 0, -1); }},
        {"vertex past the probes in the last cell", [&](std::vector<uint8_t>& b) { tet(b, 4, 1, 4); }},
        {"neighbour past the cells", [&](std::vector<uint8_t>& b) { tet(b, 0, 5, 5); }},
        {"neighbour below -1", [&](std::vector<uint8_t>& b) { tet(b, 2, 4, -2); }},
        {"neighbour past the cells in the last cell", [&](std::vector<uint8_t>& b) { tet(b, 4, 7, 5); }},
        {"not a number in the last cell", [&](std::vector<uint8_t>& b) { tet(b, 4, 8, -1); }},
        {"not a number", [](std::vector<uint8_t>& b) { std::memset(&b[24], 0xFF, 4); }},
    };
    for (const auto& [name, damage] : cases)
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = WriteLightProbeData(good);
        damage(bytes);
        LightProbes read = MakeCorner();
        EXPECT_FALSE(ReadLightProbeData(bytes.data(), bytes.size(), read));
        EXPECT_TRUE(read.positions.empty());
        EXPECT_TRUE(read.tetrahedra.empty());
    }

    for (const ProbeSetEntry& set : {ProbeSetEntry{Hash128(), 3, 2}, ProbeSetEntry{Hash128(), -1, 1},
                                     ProbeSetEntry{Hash128(), 0, -1}})
    {
        LightProbes probes = good;
        probes.probeSets = {set};
        const std::vector<uint8_t> bytes = WriteLightProbeData(probes);
        LightProbes read;
        EXPECT_FALSE(ReadLightProbeData(bytes.data(), bytes.size(), read)) << set.offset << " " << set.count;
    }
    // An open face (-1) is allowed.
    LightProbes open = good;
    open.tetrahedra[0].neighbors[3] = -1;
    const std::vector<uint8_t> bytes = WriteLightProbeData(open);
    LightProbes read;
    EXPECT_TRUE(ReadLightProbeData(bytes.data(), bytes.size(), read));
}
} // namespace

#include "Runtime/GI/ForwardLighting.h"
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

namespace
{
struct ProbeRenderer : BaseRenderer
{
    ProbeRenderer() : BaseRenderer(0) {}
    void Render(int, const VertexChannelBindings&) override {}
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
};

TEST(LightProbes, RendererUsesProbesOnlyUnmappedAndWithData)
{
    struct Case
    {
        int mode;
        uint16_t index, dynamicIndex;
        bool baked, realtime, uses;
    };
    const Case cases[] = {
        {1, 0xFFFF, 0xFFFF, true, false, true},   {1, 0xFFFE, 0xFFFF, true, false, true},
        {1, 0xFFFF, 0xFFFF, false, true, false},  {2, 0xFFFF, 0xFFFE, false, true, true},
        {2, 0xFFFF, 0xFFFF, true, false, false},  {1, 3, 0xFFFF, true, true, false},
        {2, 0xFFFF, 0, true, true, false},        {0, 0xFFFF, 0xFFFF, true, true, false},
    };
    for (const Case& c : cases)
    {
        ProbeRenderer r;
        r.SetLightProbeUsage(c.mode);
        r.m_LightmapIndex = c.index;
        r.m_LightmapIndexDynamic = c.dynamicIndex;
        EXPECT_EQ(RendererUsesLightProbes(r, c.baked, c.realtime), c.uses)
            << c.mode << " " << c.index << " " << c.dynamicIndex << " " << c.baked << c.realtime;
    }
}

TEST(LightProbes, RendererProbeSHGoesThroughLightmapSettings)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    SetManagerSlot(kLightmapSettingsSlot, settings);
    EXPECT_FALSE(settings->HasLightProbes());
    {
        // No probes yet: a blending renderer gets the empty set's zero SH and
        // loses its cell.
        ProbeRenderer early;
        early.SetLightProbeUsage(1);
        early.LightProbeSlot() = 5;
        SphericalHarmonicsL2 zero;
        zero.SetZero();
        zero.sh[0] = 7.0f;
        EXPECT_TRUE(GetRendererProbeSH(early, Vector3f(0, 0, 0), zero));
        EXPECT_EQ(zero.sh[0], 0.0f);
        EXPECT_EQ(early.LightProbeSlot(), -1);
    }
    settings->SetLightProbes(std::make_unique<LightProbes>(MakeCorner()));
    EXPECT_TRUE(settings->HasLightProbes());
    EXPECT_TRUE(settings->HasLightProbeCells());
    EXPECT_EQ(GetLightProbes(), settings->GetLightProbes());

    ProbeRenderer r;
    SphericalHarmonicsL2 sh, ambient;
    ambient.SetZero();
    ambient.sh[0] = 9.0f;
    // Mode 1: interpolated at the given centre, the cell kept in the renderer.
    r.SetLightProbeUsage(1);
    ASSERT_TRUE(GetRendererProbeSH(r, Vector3f(0.25f, 0.25f, -2.0f), sh));
    EXPECT_EQ(r.LightProbeSlot(), 1);
    EXPECT_NEAR(sh.sh[0], 0.5f * 1 + 0.25f * 2 + 0.25f * 3, 1e-5f);
    // Mode 2: the probe the slot names.
    r.SetLightProbeUsage(2);
    r.LightProbeSlot() = 3;
    ASSERT_TRUE(GetRendererProbeSH(r, Vector3f(0, 0, 0), sh));
    EXPECT_EQ(sh.sh[0], 4.0f);
    // Other modes leave the SH alone; the ambient path then takes the ambient SH.
    r.SetLightProbeUsage(0);
    sh.sh[0] = -1.0f;
    EXPECT_FALSE(GetRendererProbeSH(r, Vector3f(0, 0, 0), sh));
    EXPECT_EQ(sh.sh[0], -1.0f);
    GetRendererAmbientSH(r, ambient, true, sh);
    EXPECT_EQ(sh.sh[0], 9.0f);
    r.SetLightProbeUsage(1);
    GetRendererAmbientSH(r, ambient, false, sh);
    EXPECT_EQ(sh.sh[0], 9.0f);
    // With probes: the bounds centre (the origin here, probe 0).
    r.LightProbeSlot() = -1;
    GetRendererAmbientSH(r, ambient, true, sh);
    EXPECT_NEAR(sh.sh[0], 1.0f, 1e-5f);
    EXPECT_EQ(r.LightProbeSlot(), 0);

    // An anchor that resolves wins over the bounds centre.
    Velto::GameObject& anchor = CreateGameObject("Anchor", "Transform", nullptr);
    anchor.GetTransform().SetPosition(Vector3f(0.25f, 0.25f, -2.0f));
    r.SetProbeAnchor(PPtr<Transform>(&anchor.GetTransform()));
    ASSERT_TRUE(GetRendererProbeSH(r, Vector3f(0.2f, 0.3f, 0.1f), sh));
    EXPECT_EQ(r.LightProbeSlot(), 1);
    DestroyGameObjectHierarchy(anchor);
    ASSERT_TRUE(GetRendererProbeSH(r, Vector3f(0.2f, 0.3f, 0.1f), sh));
    EXPECT_EQ(r.LightProbeSlot(), 0);

    SetManagerSlot(kLightmapSettingsSlot, nullptr);
    DestroySingleObject(settings);
    EXPECT_EQ(GetLightProbes(), nullptr);
}

// The forward light block of a renderer that uses probes takes their SH in
// place of the ambient term, and a mixed main light (already in the probes)
// is left out; without probe data, or for a renderer that does not use
// them, the ambient term and the main light stay.
TEST(LightProbes, AForwardBlockTakesTheProbesInPlaceOfTheAmbient)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->Reset();
    SetManagerSlot(kLightmapSettingsSlot, settings);
    EXPECT_EQ(GetLightProbeAvailabilityFlags(), 0u);
    settings->SetLightProbes(std::make_unique<LightProbes>(MakeCorner()));
    const uint32_t available = GetLightProbeAvailabilityFlags();
    EXPECT_EQ(available, uint32_t(kForwardBakedProbesAvailable));

    ActiveLights active;
    ActiveLight sun;
    sun.type = kLightDirectional;
    sun.lightmapMode = kActiveMixed;
    sun.cullingMask = 0xFFFFFFFFu;
    active.lights.push_back(sun);
    active.counts[kActiveDirectional] = 1;
    active.hasMainLight = true;
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    ambient.sh[0] = 9.0f;

    ProbeRenderer r;
    ForwardLightingObject object;
    object.renderer = &r;
    object.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f));
    struct Case
    {
        int usage;
        uint32_t flags;
        float sh0;
        bool mainLight;
    } cases[] = {{1, available, 1.0f, false}, {1, 0, 9.0f, true}, {0, available, 9.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << " flags " << c.flags);
        r.SetLightProbeUsage(c.usage);
        r.LightProbeSlot() = -1;
        std::vector<uint8_t> buffer;
        const size_t offset = BuildForwardLightsBlock(buffer, nullptr, 0, active, object, c.flags, 4, ambient);
        const ForwardLightsBlock& block = GetForwardLightsBlock(buffer, offset);
        EXPECT_NEAR(block.sh.sh[0], c.sh0, 1e-5f);
        EXPECT_EQ(block.mainLight != nullptr, c.mainLight);
    }

    SetManagerSlot(kLightmapSettingsSlot, nullptr);
    DestroySingleObject(settings);
}
} // namespace
