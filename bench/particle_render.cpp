// Particle drawing on the CPU: for 12,000 particles of one system, the
// distance sort (keys, integer-compared sort, in-place permutation of every
// array and the render copy) followed by the vertex fill of each render mode
// (facing and stretched billboards, and a 24-vertex box per mesh particle).
// Each iteration first restores the unsorted particles (a copy of the
// arrays, counted in the time). The "per_particle" counter is the time per
// particle (an inverted rate: read its value in seconds).
#include "Runtime/particles/internal/ParticleDrawing.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/ParticleVertices.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr size_t kParticles = 12000;

// Fills p with n repeatable particles. The random engine starts from a fixed seed, so equal
// arguments give equal data. With withAxis, two more numbers are drawn per particle, so the mesh
// set departs from the billboard set from the second particle on.
void MakeParticles(ParticleArrays& p, size_t n, bool withAxis)
{
    // The axis array is requested before Resize, and only when the loop below will write
    // rotationAxis.
    if (withAxis)
        p.EnsureRotationAxis();
    p.Resize(n);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), unit(0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i)
    {
        // z falls between -60 and -20, which keeps the whole cloud at least 20 units from the
        // identity camera at the origin, far beyond its near clip of 0.3.
        p.position[i] = Vector3f(pos(rng), pos(rng), pos(rng) - 40.0f);
        p.velocity[i] = Vector3f(pos(rng), pos(rng), pos(rng));
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = unit(rng) * 6.2831853f;
        p.size[i] = 0.2f + unit(rng);
        p.color[i] = 0xFF8040C0u;
        p.randomSeed[i] = uint32_t(rng());
        p.agePercent[i] = unit(rng) * 100.0f;
        p.invStartLifetime[i] = 0.5f;
        if (withAxis)
            p.rotationAxis[i] = Vector3f(unit(rng), 1.0f, unit(rng));
    }
}

// A unit box of 24 vertices (4 per face) with normals and texture coordinates.
struct BoxMesh
{
    // Interleaved layout: Source hands out one pointer per attribute into the same array, so the
    // step between vertices is the whole struct.
    struct Vertex
    {
        Vector3f position, normal;
        float uv[2];
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    // Three axes times two signs give six faces. Faces share no corners, because a corner needs a
    // different normal on each face it belongs to.
    BoxMesh()
    {
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2)
            {
                const uint16_t base = uint16_t(vertices.size());
                for (int k = 0; k < 4; ++k)
                {
                    Vector3f p(0, 0, 0), n(0, 0, 0);
                    p[axis] = 0.5f * float(sign);
                    n[axis] = float(sign);
                    // Bits 0 and 1 of k pick the corner along the two other axes. For axis 0, sign
                    // 1 and k = 1 the position is (0.5, 0.5, -0.5), the normal (1, 0, 0) and the
                    // texture coordinate (1, 0).
                    p[(axis + 1) % 3] = (k & 1) ? 0.5f : -0.5f;
                    p[(axis + 2) % 3] = (k & 2) ? 0.5f : -0.5f;
                    vertices.push_back({p, n, {float(k & 1), float((k >> 1) & 1)}});
                }
                // Two triangles that share the edge 1-2. The second face has base 4 and so gets
                // the indices 4, 5, 6, 6, 5, 7; the six faces make 36 indices.
                const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
                for (uint16_t q : quad)
                    indices.push_back(uint16_t(base + q));
            }
    }
    // The result holds raw pointers into vertices and indices, so the BoxMesh has to outlive it
    // and its vectors must not change while it is in use.
    ParticleMeshSource Source() const
    {
        ParticleMeshSource s;
        s.vertexCount = uint32_t(vertices.size());
        s.indices = indices.data();
        s.indexCount = uint32_t(indices.size());
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
        s.position = base + offsetof(Vertex, position);
        s.normal = base + offsetof(Vertex, normal);
        s.uv[0] = base + offsetof(Vertex, uv);
        s.uvDimension[0] = 2;
        for (int& stride : s.strides)
            stride = int(sizeof(Vertex));
        return s;
    }
};

// Times one render mode per run. Setup and allocation stay outside the loop; restoring, sorting
// and filling are inside it.
void BM_SortAndFill(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const bool mesh = mode == kParticleRenderMesh;
    // source keeps the unsorted order for the whole run, while particles is the working copy that
    // each sort rearranges.
    ParticleArrays source, particles;
    MakeParticles(source, kParticles, mesh);
    if (mesh)
        particles.EnsureRotationAxis();
    particles.Resize(kParticles);
    std::vector<uint32_t> colors(kParticles);
    std::vector<float> sizes(kParticles);
    // values borrows the storage of colors and sizes, so both vectors must keep their size while
    // it is used.
    ParticleRenderValues values;
    values.color = colors.data();
    values.size = sizes.data();
    values.capacity = kParticles;

    Matrix4x4f view(Matrix4x4f::IdentityTag{});
    Matrix4x4f cameraToWorld(Matrix4x4f::IdentityTag{});
    ParticleCameraInfo camera;
    camera.present = true;
    camera.nearClip = 0.3f;
    camera.viewportWorldWidth = 0.35f;
    ParticleRendererSettings settings;
    settings.renderMode = mode;
    settings.velocityScale = 0.1f;
    ParticleDrawContext context;
    BuildParticleDrawContext(context, view, Matrix4x4f(Matrix4x4f::IdentityTag{}), camera, settings, mode, 1, 1, false);

    const BoxMesh box;
    const ParticleMeshSource meshSource = box.Source();
    ParticleMeshLayout layout;
    BuildParticleMeshLayout(&meshSource, 1, kChannelMaskVertex | kChannelMaskNormal | kChannelMaskTexCoord0, layout);
    // The mesh size needs layout.stride, so the layout is built first. Billboards take 12,000 * 4
    // = 48,000 vertices and boxes 12,000 * 24 = 288,000.
    const size_t vertexBytes =
        mesh ? kParticles * meshSource.vertexCount * layout.stride : kParticles * 4 * kParticleVertexStride;
    std::vector<uint8_t> out(vertexBytes);

    for (auto _ : state)
    {
        // Without this restore, each sort after the first would be given input that is already in
        // order.
        particles.AppendFrom(source, 0, mesh, false);
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The sort permutes these render values together with the particles, so they are
            // refilled each time, after the restore, to match index by index again.
            colors[i] = particles.color[i];
            sizes[i] = particles.size[i];
        }
        SortParticles(cameraToWorld, particles, kParticleSortByDistance, &values);
        if (mesh)
        {
            // The write position moves on by 24 vertices per particle and ends exactly at the end
            // of out.
            uint8_t* at = out.data();
            for (size_t i = 0; i < kParticles; ++i, at += size_t(meshSource.vertexCount) * layout.stride)
                WriteMeshParticle(context, layout, meshSource, particles, values, i, at);
        }
        else
            FillBillboardVertices(context, settings, particles, values, out.data(), 0, kParticles, mode);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written vertices as observed, so the fill can't be dropped.
        benchmark::ClobberMemory();
    }
    // The inverted rate is time / (iterations * 12,000): an iteration of 1.2 ms shows as 100 ns.
    state.counters["per_particle"] =
        benchmark::Counter(double(kParticles), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortAndFill)
    ->ArgName("mode")
    ->Arg(kParticleRenderBillboard)
    ->Arg(kParticleRenderStretched)
    ->Arg(kParticleRenderMesh)
    ->Unit(benchmark::kMicrosecond);

// The sort alone (keys, sort and permutation) from the same unsorted start.
void BM_SortOnly(benchmark::State& state)
{
    // These are the same particles as in the billboard modes above, since seed, count and missing
    // axis agree.
    ParticleArrays source, particles;
    MakeParticles(source, kParticles, false);
    particles.Resize(kParticles);
    const Matrix4x4f cameraToWorld(Matrix4x4f::IdentityTag{});
    for (auto _ : state)
    {
        particles.AppendFrom(source, 0, false, false);
        // With a null values pointer there is no render copy to permute, so this measures less
        // than the sort step in BM_SortAndFill.
        SortParticles(cameraToWorld, particles, kParticleSortByDistance, nullptr);
        benchmark::DoNotOptimize(particles.position.data());
    }
    state.counters["per_particle"] =
        benchmark::Counter(double(kParticles), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortOnly)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram());
}
