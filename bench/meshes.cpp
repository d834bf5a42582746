// Meshes and renderers: CPU skinning (vectorised path against the generic
// one), batched sprites on the recording device, mesh loading and the mesh
// setters at 65k vertices, and the dynamic VBO's allocations per frame.
#include "bench/AllocationCounter.h"

#include "core/base/Service.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GenericDynamicVBO.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshDeform.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/support/RecordingGfxDevice.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <vector>

namespace
{
// Registers the engine's classes, which the benchmarks that create objects rely on. The benchmark
// library may enter a benchmark function several times while it settles the iteration count, so
// the flag keeps the registration to one call per process.
void Start()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        StartObjectModelClasses();
    }
}

// ---- CPU skinning ----------------------------------------------------------

constexpr int kSkinVertices = 10000;

// Owns the buffers that CPUSkinning points its SkinMeshInfo at. That structure holds plain
// pointers into these vectors, so a SkinSetup has to outlive the info and must not be resized
// while the info is in use.
struct SkinSetup
{
    std::vector<float> source, destination;
    // The three influence lists are built for every run, and the bones argument picks the one that
    // is skinned with.
    std::vector<BoneInfluence> four;
    std::vector<BoneInfluence2> two;
    std::vector<int32_t> one;
    std::vector<Matrix4x4f> bones;
    BlendShapeData shapes;
    std::vector<float> blended;
    int stride;
};

SkinSetup MakeSkinSetup(int layout)
{
    SkinSetup s;
    // Bytes per vertex: 12 for a position, 24 with a normal, 40 with a four-float tangent as well.
    // Divided by 4 this gives 3, 6 or 10 floats.
    s.stride = layout == 0 ? 12 : layout == 1 ? 24 : 40;
    const int floats = s.stride / 4;
    // The four extra floats leave 16 bytes behind the last vertex, so a four-float access that
    // begins at its last float still ends inside the buffer. Layout 2 gets 10000 * 10 + 4 = 100004
    // floats.
    s.source.resize(size_t(kSkinVertices) * floats + 4);
    s.destination.resize(s.source.size());
    s.blended.resize(s.source.size());
    for (size_t i = 0; i < s.source.size(); ++i)
        s.source[i] = float(i % 97) * 0.01f;
    for (int b = 0; b < 32; ++b)
    {
        Matrix4x4f m;
        // The bones translate without rotating: bone 3 moves a vertex by (3, 0.5, -3).
        m.MakeTranslation(Vector3f(float(b), 0.5f, -float(b)));
        s.bones.push_back(m);
    }
    for (int k = 0; k < kSkinVertices; ++k)
    {
        // The modulo wraps indices into the 32 bones: vertex 31 uses bones 31, 0, 4 and 8. The
        // weights of a vertex add up to 1.
        s.four.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {k % 32, (k + 1) % 32, (k + 5) % 32, (k + 9) % 32}});
        s.two.push_back(BoneInfluence2{{0.6f, 0.4f}, {k % 32, (k + 3) % 32}});
        s.one.push_back(k % 32);
    }
    // Two channels moving every third vertex.
    for (int c = 0; c < 2; ++c)
    {
        // Both shapes share one vertex array. A shape records the array's current size as its
        // start and counts its vertices as they are added: the first takes vertices 0, 3, ...
        // 9999, which is 3334 entries, so the second starts at 3334 and holds 3333.
        s.shapes.shapes.push_back(MeshBlendShape{uint32_t(s.shapes.vertices.size()), 0, true, true});
        for (int k = c; k < kSkinVertices; k += 3)
        {
            BlendShapeVertex v;
            v.vertex = Vector3f(0.1f, 0, 0);
            v.normal = Vector3f(0, 0.1f, 0);
            v.tangent = Vector3f(0, 0, 0.1f);
            v.index = uint32_t(k);
            s.shapes.vertices.push_back(v);
            ++s.shapes.shapes.back().vertexCount;
        }
        s.shapes.fullWeights.push_back(100.0f);
        s.shapes.channels.push_back(MeshBlendShapeChannel{c ? "B" : "A", uint32_t(c), c, 1});
    }
    return s;
}

// Args: path (0 vectorised, 1 generic), bones per vertex, layout (0 P, 1 PN,
// 2 PNT), blend shapes (0 or 2).
void CPUSkinning(benchmark::State& state)
{
    const bool generic = state.range(0) != 0;
    const int bones = int(state.range(1));
    const int layout = int(state.range(2));
    const int blends = int(state.range(3));
    SkinSetup s = MakeSkinSetup(layout);
    SkinMeshInfo* info = AllocateSkinMeshInfo(32, blends);
    info->boneCount = 32;
    // Copies exactly the 32 matrices MakeSkinSetup built, which is also the count the info was
    // allocated for. Changing the bone count means changing it in all of these places.
    std::memcpy(static_cast<void*>(info->boneMatrices), s.bones.data(), sizeof(Matrix4x4f) * 32);
    info->bonesPerVertex = bones;
    // The influences pass as an untyped pointer, so bonesPerVertex is what tells the skinning code
    // which structure it reads. The two have to be chosen from the same value.
    info->boneInfluences = bones == 4 ? static_cast<const void*>(s.four.data())
                           : bones == 2 ? static_cast<const void*>(s.two.data())
                                        : static_cast<const void*>(s.one.data());
    info->source = s.source.data();
    info->destination = s.destination.data();
    info->inStride = info->outStride = s.stride;
    info->hasNormals = layout >= 1;
    info->hasTangents = layout == 2;
    // The offsets are set for every layout, but they lie inside a vertex only if the matching flag
    // is true: with layout 0 the stride is 12, so offset 12 is already the next vertex.
    info->normalOffset = 12;
    info->tangentOffset = 24;
    info->vertexCount = kSkinVertices;
    if (blends > 0)
    {
        info->blendShapeCount = blends;
        info->blendShapes = &s.shapes;
        // Measured against the full weight of 100 stored with both shapes, these apply the first
        // by half and the second completely.
        info->blendShapeWeights[0] = 50.0f;
        info->blendShapeWeights[1] = 100.0f;
    }
    for (auto _ : state)
    {
        // Works on a copy so that redirecting source to the blended buffer leaves info pointing at
        // the original vertices. The next iteration then blends from the same input again and
        // offsets do not pile up.
        SkinMeshInfo local = *info;
        if (blends > 0)
        {
            ApplyBlendShapes(*info, reinterpret_cast<uint8_t*>(s.blended.data()));
            local.source = s.blended.data();
        }
        if (generic)
            SkinVerticesGeneric(local);
        else
            SkinVerticesFast(local);
        // Makes the compiler treat the skinned output as used, so it cannot drop the writes.
        benchmark::DoNotOptimize(s.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSkinVertices);
    // The shapes belong to the setup and not to the info, so the count is cleared before the block
    // is released.
    info->blendShapeCount = 0;
    ReleaseSkinMeshInfo(info);
}

void SkinArgs(benchmark::internal::Benchmark* b)
{
    // Gives 2 * 3 * 3 * 2 = 36 runs. The path varies fastest, which puts the vectorised and the
    // generic result of one configuration next to each other. The order in Args has to match the
    // range indices read in CPUSkinning and the names below.
    for (int blends : {0, 2})
        for (int layout : {0, 1, 2})
            for (int bones : {1, 2, 4})
                for (int path : {0, 1})
                    b->Args({path, bones, layout, blends});
    b->ArgNames({"generic", "bones", "layout", "blends"});
}

// ---- Sprites ----------------------------------------------------------------

struct QuadSprite
{
    // A unit quad whose texture coordinates equal x and y, drawn as the triangles 0-1-2 and 2-3-0.
    SpriteRenderVertex vertices[4] = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}};
    uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    uint32_t fence = 0;
    bool fenceValid = false;
};
// A std::map does not move its elements on insertion, so pointers handed out by QuadSource stay
// valid when further sprites are added.
std::map<InstanceID, QuadSprite>& Quads()
{
    static std::map<InstanceID, QuadSprite> quads;
    return quads;
}

// Fills the view with pointers into the sprite's entry instead of copies. The first request for an
// ID creates its quad through operator[], so a lookup does not fail. The fence fields are pointers
// too, so what is written through them lasts between frames.
bool QuadSource(Sprite& sprite, SpriteRenderDataView& out)
{
    QuadSprite& q = Quads()[sprite.GetInstanceID()];
    out.vertices = q.vertices;
    out.vertexCount = 4;
    out.indices = q.indices;
    out.indexCount = 6;
    out.texture = 1;
    out.bounds = AABB(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.1f));
    out.fence = &q.fence;
    out.fenceValid = &q.fenceValid;
    return true;
}

void SpriteBatches(benchmark::State& state)
{
    Start();
    const int count = int(state.range(0));
    velto::test::RecordingGfxDevice device;
    // Calls and buffer contents are not kept, which leaves that bookkeeping out of the timing. The
    // draw count read below does not depend on it.
    device.recordCalls = false;
    SetGfxDevice(&device);
    device.GetRecordingVBO()->keepContents = false;
    static const SpriteRenderDataSource kSpriteRenderData{&QuadSource};
    Service<const SpriteRenderDataSource>::Set(&kSpriteRenderData);
    Sprite* sprite = NewObject<Sprite>();
    std::vector<Velto::GameObject*> objects;
    std::vector<SpriteBatchEntry> entries;
    for (int i = 0; i < count; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
        objects.push_back(&go);
        SpriteRenderer* r = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
        // The renderers share one sprite, and so one quad and one texture.
        r->SetSprite(sprite->GetInstanceID());
        Matrix4x4f m;
        // Lays the sprites out in rows of 100: sprite 250 stands at (50, 2).
        m.MakeTranslation(Vector3f(float(i % 100), float(i / 100), 0));
        entries.push_back(SpriteBatchEntry{m, r, 0, 0});
    }
    VertexChannelBindings channels;
    channels.sourceMask = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
    size_t draws = 0;
    for (auto _ : state)
    {
        // The device's count runs on from frame to frame, so a frame's draws are the difference.
        // The counter reports the last frame.
        const size_t before = device.GetRecordingVBO()->drawCount;
        entries[0].renderer->RenderBatched(entries.data(), int(entries.size()), channels);
        draws = device.GetRecordingVBO()->drawCount - before;
        device.RecycleDynamicVBO();
    }
    state.counters["draws_per_frame"] = double(draws);
    // The library multiplies count by the iterations, divides by the time and inverts, which
    // yields seconds per sprite. A frame of 5000 sprites in 100 microseconds comes out as 20
    // nanoseconds, shown with an SI suffix.
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Teardown runs from users to what they use: the renderers before their sprite, then the data
    // source, and last the global device pointer, which would otherwise point at a local that is
    // gone.
    for (Velto::GameObject* go : objects)
        DestroyGameObjectHierarchy(*go);
    DestroySingleObject(sprite);
    Service<const SpriteRenderDataSource>::Set(nullptr);
    SetGfxDevice(nullptr);
}

// ---- Mesh loading and setters ------------------------------------------------

constexpr int kBigVertices = 65000;

// Builds a mesh whose vertex indices fit in 16 bits, as 65000 is below 65536. The caller has to
// destroy it.
Mesh* MakeBigMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<Vector3f> p(kBigVertices), n(kBigVertices, Vector3f(0, 0, 1));
    std::vector<float> uv(size_t(kBigVertices) * 2);
    for (int i = 0; i < kBigVertices; ++i)
    {
        // Places 255 vertices in a row: vertex 300 lands at (45, 1, 7). The last row is 254, so
        // the texture coordinates stay below 1.
        p[size_t(i)] = Vector3f(float(i % 255), float(i / 255), float((i * 7) % 13));
        uv[2 * size_t(i)] = float(i % 255) / 255.0f;
        uv[2 * size_t(i) + 1] = float(i / 255) / 255.0f;
    }
    mesh->SetVertices(p.data(), p.size());
    mesh->SetNormals(n.data(), n.size());
    mesh->SetUv(0, uv.data(), kBigVertices, 2);
    std::vector<uint32_t> tris;
    // Each vertex but the last two starts a triangle with its two successors, giving 64998
    // triangles and 194994 indices.
    for (int i = 0; i + 2 < kBigVertices; i += 1)
        tris.insert(tris.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
    mesh->SetIndices(tris.data(), uint32_t(tris.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

// Arg: compression level (0 raw, 1-3 compressed).
void MeshLoad(benchmark::State& state)
{
    Start();
    Mesh* source = MakeBigMesh();
    source->SetMeshCompression(uint8_t(state.range(0)));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // Serialises once, before the loop, so that only reading is timed.
    WriteObjectToBuffer(*source, data, 0);
    Mesh* target = NewObject<Mesh>();
    for (auto _ : state)
    {
        // The reader and transfer are made anew because each load has to start at offset 0. The
        // target is reused, so loads after the first overwrite a filled mesh.
        MemoryCacheReader reader(data);
        BinaryReadTransfer transfer(0, kMemBaseObject);
        transfer.GetReader().Init(&reader, 0, data.size());
        target->TransferBinaryRead(transfer);
        benchmark::DoNotOptimize(target->GetVertexCount());
    }
    state.counters["stored_bytes"] = double(data.size());
    DestroySingleObject(source);
    DestroySingleObject(target);
}

// Arg: 0 SetVertices, 1 SetIndices, 2 RecalculateNormals, 3 RecalculateBounds.
void MeshOperations(benchmark::State& state)
{
    Start();
    Mesh* mesh = MakeBigMesh();
    std::vector<Vector3f> p;
    // The setters are fed copies of the mesh's own data, so its contents are the same after each
    // iteration.
    mesh->GetVertices(p);
    std::vector<uint32_t> tris;
    mesh->GetTriangles(tris);
    for (auto _ : state)
    {
        switch (state.range(0))
        {
        case 0:
            mesh->SetVertices(p.data(), p.size());
            break;
        case 1:
            mesh->SetIndices(tris.data(), uint32_t(tris.size()), 0, kMeshTopologyTriangles, 0);
            break;
        case 2:
            mesh->RecalculateNormals();
            break;
        default:
            mesh->RecalculateBounds();
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBigVertices);
    DestroySingleObject(mesh);
}

// ---- Dynamic VBO ---------------------------------------------------------------

// Arg: buffer mode (1 per chunk, 2 sub-allocated). 10,000 chunks a frame; the
// allocations counted are those after two warm-up frames.
void DynamicVBOFrame(benchmark::State& state)
{
    velto::test::RecordingGfxDevice device;
    device.recordCalls = false;
    const int mode = int(state.range(0));
    // Only mode 2 passes buffer sizes. A frame writes 10000 * 96 = 960000 bytes of vertices and
    // 120000 bytes of indices. The VBO is declared after the device it is built on, so it is
    // destroyed first.
    GenericDynamicVBO vbo(device, mode, mode == 2 ? 0x400000 : 0, mode == 2 ? 0x10000 : 0);
    VertexChannelBindings bindings;
    auto frame = [&] {
        for (int i = 0; i < 10000; ++i)
        {
            DynamicVBOChunk chunk;
            if (vbo.GetChunk(chunk, 24, 4, 6, kPrimitiveTriangles))
            {
                // Four vertices of 24 bytes make 96 bytes, and six 16-bit indices make 12. These
                // sizes have to follow the GetChunk arguments.
                std::memset(chunk.vertices, 0, 96);
                std::memset(chunk.indices, 0, 12);
                vbo.ReleaseChunk(chunk, 4, 6);
                vbo.DrawChunk(chunk, bindings, nullptr);
            }
        }
        vbo.EndFrame();
    };
    frame();
    frame();
    long allocations = 0;
    for (auto _ : state)
    {
        // Counting is on only around the frame, so allocations of the benchmark library stay out.
        // The reset makes the reported figure that of the last frame alone.
        g_Allocations = 0;
        StartCounting();
        frame();
        StopCounting();
        allocations = g_Allocations.load();
    }
    state.counters["allocations_per_frame"] = double(allocations);
    state.SetItemsProcessed(state.iterations() * 10000);
}
} // namespace

BENCHMARK(CPUSkinning)->Apply(SkinArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpriteBatches)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshLoad)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeshOperations)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(DynamicVBOFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // No set-up function is passed, which is why the benchmarks that need engine classes call
    // Start themselves.
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
