// Batched kernels against the straightforward scalar loops, packed-plane
// culling against the per-plane loop, and curve evaluation with and without
// cache hits.
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/math/AnimationCurve.h"
#include "core/math/Intersection.h"
#include "core/math/Matrix4x4.h"
#include "core/math/VertexKernels.h"

namespace
{
// Vertex count shared by the transform, skin and sprite benchmarks. ReadVertexCount can overwrite
// it, so it must have its final value before the first call of Skins(), which sizes its arrays
// from it once.
static int kVertices = 100000;

// The quaternion parts have a squared length of 0.95, not 1, so they are normalized before they
// serve as a rotation. The unequal scale gives each axis a different length.
Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    m.MakeTranslationRotationScale(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)),
                                   Vector3f(1.5f, 0.5f, 2));
    return m;
}

// The engine is seeded by the caller, so a kernel benchmark and its scalar twin that pass the same
// seed and count work on identical input. Values lie in [-10, 10).
std::vector<float> RandomFloats(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// The copy through memcpy lets a float triple be read from any byte offset without alignment or
// aliasing concerns. It relies on Vector3f being three tightly packed floats, 12 bytes.
inline Vector3f Load3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

inline void Store3(uint8_t* p, const Vector3f& v)
{
    std::memcpy(p, &v, 12);
}

// channel set: 0 position, 1 + normal, 2 + normal and tangent
int SourceStride(int set)
{
    // Bytes per vertex: 12 for the position, 12 more for the normal and 16 more for a four-float
    // tangent, hence 12, 24 or 40. Source and destination use the same stride, so the buffers have
    // equal sizes.
    return set == 0 ? 12 : (set == 1 ? 24 : 40);
}

void TransformKernel(benchmark::State& state)
{
    const int set = static_cast<int>(state.range(0));
    const int stride = SourceStride(set);
    // Stride is in bytes and the vector holds floats, hence the division by 4. For set 2 and
    // 100000 vertices this is 100000 * 40 / 4 = 1000000 floats.
    const std::vector<float> src = RandomFloats(size_t(kVertices) * stride / 4, 1);
    std::vector<uint8_t> dst(size_t(kVertices) * stride);
    const Matrix4x4f m = TestMatrix();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(src.data());
    // The kernel is looked up once, outside the timed loop, so the lookup is not part of the
    // measurement.
    const TransformVertexKernel kernel = GetTransformVertexKernel(set, 0);
    for (auto _ : state)
    {
        // The second argument is the end of the source, one stride past the last vertex. A tangent
        // pointer is passed for set 2 only, at byte 24, behind position and normal; the other sets
        // have no tangent and pass null.
        kernel(base, base + size_t(kVertices) * stride, base + (set ? 24 : 12), m, dst.data(), stride,
               set == 2 ? base + 24 : nullptr);
        // Makes the compiler assume that memory is read here, so the writes to dst count as used
        // in each iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Baseline for TransformKernel: same seed, matrix and strides, one vertex at a time.
void TransformScalar(benchmark::State& state)
{
    const int set = static_cast<int>(state.range(0));
    const int stride = SourceStride(set);
    const std::vector<float> src = RandomFloats(size_t(kVertices) * stride / 4, 1);
    std::vector<uint8_t> dst(size_t(kVertices) * stride);
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(src.data());
        const uint8_t* end = p + size_t(kVertices) * stride;
        uint8_t* d = dst.data();
        for (; p != end; p += stride)
        {
            // The position takes the point transform, which includes the translation. Normal and
            // tangent below go through the vector transform instead.
            Store3(d, m.MultiplyPoint3(Load3(p)));
            d += 12;
            if (set >= 1)
            {
                Store3(d, m.MultiplyVector3(Load3(p + 12)));
                d += 12;
            }
            if (set == 2)
            {
                Store3(d, m.MultiplyVector3(Load3(p + 24)));
                // The fourth tangent float is copied through untransformed. The 12 transformed
                // bytes and these 4 make up the 16 that d then advances by, so a set 2 vertex
                // writes 12 + 12 + 16 = 40 bytes, exactly one stride.
                std::memcpy(d + 12, p + 36, 4);
                d += 16;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Bones and per-vertex influences shared by the skinning benchmarks. The same vertices are
// prepared in three forms, for one, two and four bones, so that each bone count has an array of
// its own layout.
struct SkinData
{
    std::vector<Matrix4x4f> bones;
    std::vector<int32_t> skin1;
    std::vector<BoneInfluence2> skin2;
    std::vector<BoneInfluence> skin4;
    SkinData() : bones(32), skin1(kVertices), skin2(kVertices), skin4(kVertices)
    {
        std::mt19937 rng(2);
        for (size_t i = 0; i < bones.size(); ++i)
            bones[i].MakeTranslationRotationScale(Vector3f(float(i), 0, 1),
                                                  Normalize(Quaternionf(0.1f * i, 0.2f, 0.3f, 1)), Vector3f(1, 1, 1));
        for (int v = 0; v < kVertices; ++v)
        {
            // The modulus must not exceed the number of bones built above: 32 bones give valid
            // indices 0 to 31. The same bone may occur more than once in one vertex.
            skin1[v] = int32_t(rng() % 32);
            skin2[v] = BoneInfluence2{{0.75f, 0.25f}, {int32_t(rng() % 32), int32_t(rng() % 32)}};
            // Weights add up to 1 in both weighted forms, so blending affine bone matrices gives
            // an affine matrix again.
            skin4[v] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                                     {int32_t(rng() % 32), int32_t(rng() % 32), int32_t(rng() % 32), int32_t(rng() % 32)}};
        }
    }
    // Returns the influence array as an untyped pointer because the element type depends on the
    // bone count. The caller must pass the count it requested the kernel for; values other than 1
    // and 2 select the four-bone array. The parameter hides the member of the same name.
    const void* Skin(int bones) const
    {
        return bones == 1 ? static_cast<const void*>(skin1.data())
                          : (bones == 2 ? static_cast<const void*>(skin2.data()) : skin4.data());
    }
};

// Built on the first call and kept until the program ends, so the arrays take the value kVertices
// has at that moment and later benchmarks reuse them.
const SkinData& Skins()
{
    static SkinData data;
    return data;
}

// The first benchmark argument is the bone count (1, 2 or 4), the second the channel set.
// Construction of the shared data falls outside the timed loop.
void SkinKernel(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    const int set = static_cast<int>(state.range(1));
    const int stride = SourceStride(set);
    const std::vector<float> src = RandomFloats(size_t(kVertices) * stride / 4, 3);
    std::vector<uint8_t> dst(size_t(kVertices) * stride);
    const SkinData& data = Skins();
    // The channel set becomes two flags: set 1 turns on normals, set 2 turns on normals and
    // tangents.
    const SkinVerticesKernel kernel = GetSkinVerticesKernel(bones, set >= 1, set == 2);
    for (auto _ : state)
    {
        kernel(data.bones.data(), src.data(), reinterpret_cast<const uint8_t*>(src.data()) + size_t(kVertices) * stride,
               data.Skin(bones), dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Baseline for SkinKernel on the same source and influences. It first blends a full matrix per
// vertex and then transforms the channels with it.
void SkinScalar(benchmark::State& state)
{
    const int bones = static_cast<int>(state.range(0));
    const int set = static_cast<int>(state.range(1));
    const int stride = SourceStride(set);
    const std::vector<float> src = RandomFloats(size_t(kVertices) * stride / 4, 3);
    std::vector<uint8_t> dst(size_t(kVertices) * stride);
    const SkinData& data = Skins();
    for (auto _ : state)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(src.data());
        uint8_t* d = dst.data();
        for (int v = 0; v < kVertices; ++v, p += stride, d += stride)
        {
            // With one bone the matrix is taken over unweighted; the blend below runs only for two
            // or four bones.
            Matrix4x4f m;
            if (bones == 1)
                m = data.bones[data.skin1[v]];
            else
            {
                const float* w = bones == 2 ? data.skin2[v].weight : data.skin4[v].weight;
                const int32_t* idx = bones == 2 ? data.skin2[v].boneIndex : data.skin4[v].boneIndex;
                // Blends all 16 elements separately. With two bones of weights 0.75 and 0.25,
                // elements of 2 and 4 give 2 * 0.75 + 4 * 0.25 = 2.5.
                for (int e = 0; e < 16; ++e)
                {
                    float s = data.bones[idx[0]][e] * w[0];
                    for (int j = 1; j < bones; ++j)
                        s += data.bones[idx[j]][e] * w[j];
                    m[e] = s;
                }
            }
            Store3(d, m.MultiplyPoint3(Load3(p)));
            if (set >= 1)
                Store3(d + 12, m.MultiplyVector3(Load3(p + 12)));
            if (set == 2)
            {
                Store3(d + 24, m.MultiplyVector3(Load3(p + 24)));
                std::memcpy(d + 36, p + 36, 4);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// A source vertex is 5 floats, position and two texture coordinates, and grows to 52 bytes in the
// output. The normal, tangent and colour are not in the source.
void SpriteKernel(benchmark::State& state)
{
    const std::vector<float> src = RandomFloats(size_t(kVertices) * 5, 4);
    std::vector<uint8_t> dst(size_t(kVertices) * 52);
    const Matrix4x4f m = TestMatrix();
    for (auto _ : state)
    {
        TransformSpriteVerticesWithNormalTangent(src.data(), src.data() + src.size(), m, dst.data(), 0xFF00FF00u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void SpriteScalar(benchmark::State& state)
{
    const std::vector<float> src = RandomFloats(size_t(kVertices) * 5, 4);
    std::vector<uint8_t> dst(size_t(kVertices) * 52);
    const Matrix4x4f m = TestMatrix();
    const uint32_t color = 0xFF00FF00u;
    for (auto _ : state)
    {
        // Normal and tangent depend on the matrix alone, so they are computed once per pass and
        // repeated for each vertex.
        const Vector3f normal = -m.GetAxisZ();
        const float tangent[4] = {m[0], m[1], m[2], -1.0f};
        uint8_t* d = dst.data();
        for (int v = 0; v < kVertices; ++v, d += 52)
        {
            // Output layout in bytes: position 0, normal 12, colour 24, texture coordinates 28,
            // tangent 36, ending at 52. The texture coordinates are the 8 bytes behind the 12-byte
            // source position.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(src.data() + 5 * v);
            Store3(d, m.MultiplyPoint3(Load3(p)));
            Store3(d + 12, normal);
            std::memcpy(d + 24, &color, 4);
            std::memcpy(d + 28, p + 12, 8);
            std::memcpy(d + 36, tangent, 16);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// --- Culling ----------------------------------------------------------------

// 10,000 boxes stay in cache, 1,000,000 (24 MB) do not.
struct CullingData
{
    // The same six planes are held twice, one by one for the scalar loop and in groups of four for
    // the packed one. Six planes do not fit one group, hence two.
    Plane planes[6];
    PackedPlanes4 packed[2];
    int slots;
    std::vector<AABB> boxes;
    explicit CullingData(int count) : boxes(size_t(count))
    {
        // A perspective camera's frustum; boxes scattered around it so that
        // some are inside, some cut and some rejected at various planes.
        Matrix4x4f projection, view;
        projection.MakePerspective(60.0f, 1.5f, 0.3f, 100.0f);
        view.MakeTranslation(Vector3f(0, 0, -5));
        const Matrix4x4f m = projection * view;
        for (int i = 0; i < 6; ++i)
        {
            // Each pair of planes comes from the last matrix row plus or minus one of the first
            // three. For example, i = 3 gives row 1 and s = -1, so the plane is row 3 minus row 1.
            const int row = i / 2;
            const float s = (i & 1) ? -1.0f : 1.0f;
            Vector4f p(m.Get(3, 0) + s * m.Get(row, 0), m.Get(3, 1) + s * m.Get(row, 1), m.Get(3, 2) + s * m.Get(row, 2),
                       m.Get(3, 3) + s * m.Get(row, 3));
            // All four components are divided by the length of the normal. This leaves the plane
            // where it is and makes its distances true lengths.
            const float length = Magnitude(Vector3f(p.x, p.y, p.z));
            planes[i] = Plane(Vector3f(p.x, p.y, p.z) / length, p.w / length);
        }
        // The returned slot count must travel with the packed planes, as the packed test takes
        // both.
        slots = PackPlanesForSIMD(planes, 6, packed);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> xy(-60, 60), z(-110, 10), e(0.1f, 3.0f);
        for (AABB& b : boxes)
            b = AABB(Vector3f(xy(rng), xy(rng), z(rng)), Vector3f(e(rng), e(rng), e(rng)));
    }
};

// Both sets are built on the first call, whichever one is asked for. They use the same seed, so
// the small set holds the same boxes as the start of the large one.
const CullingData& Culling(int count)
{
    static CullingData small(10000);
    static CullingData large(1000000);
    return count <= 10000 ? small : large;
}

// Four boxes at a time against each plane; the same answers as the scalar
// loop (the "visible" counters agree).
void FrustumPacked(benchmark::State& state)
{
    const CullingData& c = Culling(int(state.range(0)));
    int visible = 0;
    for (auto _ : state)
    {
        visible = CountAABBsInPackedPlanes(c.boxes.data(), int(c.boxes.size()), c.packed, c.slots, nullptr);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * int64_t(c.boxes.size()));
}

void FrustumScalar(benchmark::State& state)
{
    const CullingData& c = Culling(int(state.range(0)));
    int visible = 0;
    for (auto _ : state)
    {
        // Reset in each pass, so the counter reports one pass over the boxes and can be compared
        // with the packed form.
        visible = 0;
        for (const AABB& b : c.boxes)
            visible += IntersectAABBPlanes(b, c.planes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * int64_t(c.boxes.size()));
}

// --- Curves -------------------------------------------------------------------

AnimationCurve SixteenKeys()
{
    AnimationCurve curve;
    for (int i = 0; i < 16; ++i)
        curve.AddKey(Keyframe(float(i), float((i * 7) % 5), 0.5f, -0.25f));
    curve.SetPostInfinity(kCurveWrapRepeat);
    return curve;
}

// Small forward steps: almost every evaluation stays in the cached segment.
void CurveForwardHit(benchmark::State& state)
{
    AnimationCurve curve = SixteenKeys();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += 0.001f;
        // Returning to 0 before the last key keeps t inside the curve. This jump happens about
        // once in 15000 steps.
        if (t >= 15.0f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}

// One segment per step: every evaluation misses and refills the cache from
// the neighbouring key.
void CurveForwardMiss(benchmark::State& state)
{
    AnimationCurve curve = SixteenKeys();
    float t = 0.5f;
    for (auto _ : state)
    {
        // Times run 0.5, 1.5 and so on to 14.5, the middle of each segment, and then start over.
        // Halves are exact in float, so the steps do not drift.
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += 1.0f;
        if (t >= 15.0f)
            t = 0.5f;
    }
    state.SetItemsProcessed(state.iterations());
}

// Steps through the same times as CurveForwardHit, so the difference between the two shows what
// the cache brings.
void CurveUncached(benchmark::State& state)
{
    AnimationCurve curve = SixteenKeys();
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateUncached(t));
        t += 0.001f;
        if (t >= 15.0f)
            t = 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
}

BENCHMARK(TransformKernel)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(TransformScalar)->Arg(0)->Arg(1)->Arg(2);
// Crosses three bone counts with three channel sets, nine runs in all. The order of the lists must
// match range(0) and range(1) in the function.
BENCHMARK(SkinKernel)->ArgsProduct({{1, 2, 4}, {0, 1, 2}});
BENCHMARK(SkinScalar)->ArgsProduct({{1, 2, 4}, {0, 1, 2}});
BENCHMARK(SpriteKernel);
BENCHMARK(SpriteScalar);
// The arguments become part of the run names, as in FrustumPacked/10000, and the pairs in main
// refer to those names.
BENCHMARK(FrustumPacked)->Arg(10000)->Arg(1000000);
BENCHMARK(FrustumScalar)->Arg(10000)->Arg(1000000);
BENCHMARK(CurveForwardHit);
BENCHMARK(CurveForwardMiss);
BENCHMARK(CurveUncached);
// Without the environment variable the default count stays. The result is true in either case.
bool ReadVertexCount()
{
    if (const char* n = std::getenv("VELTO_BENCH_VERTICES"))
        kVertices = std::atoi(n);
    return true;
}

int main(int argc, char** argv)
{
    // Goal: the packed frustum test at least 2x its scalar loop.
    static const BenchPair pairs[] = {
        {"frustum, 10,000 boxes: packed vs scalar", "FrustumPacked/10000", "FrustumScalar/10000", 0.5},
        {"frustum, 1,000,000 boxes: packed vs scalar", "FrustumPacked/1000000", "FrustumScalar/1000000", 0.5},
    };
    BenchProgram program = BenchProgramWithPairs(pairs);
    // The hook must be set before the program is handed to RunBenchmarkProgram.
    program.setUp = &ReadVertexCount;
    return RunBenchmarkProgram(argc, argv, program);
}
