// The graphics device's shared CPU paths on the recording device (counts
// only, no copies):
//  - immediate mode, 100,000 vertices per iteration in quads, triangles and
//    strips: time per vertex ("items"), and "allocs/iter" counted after a
//    first warm-up batch (must stay 0); peer: the same 88-byte vertices
//    written straight into a preallocated buffer; control: the counter
//    itself must read 2 per iteration.
//  - 1,000 meshes of 24 vertices under 4 materials: dynamic batching (4 runs
//    of 250) against drawing each mesh by itself; "draws/iter" and time per
//    mesh ("items").
//  - PrepareValues on 4 matrices, 8 vectors and 4 textures; peer: the same
//    bytes packed by hand from plain arrays.
#include "Runtime/gfx/DynamicBatching.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/gfx/ImmediateMode.h"
#include "bench/AllocationCounter.h"
#include "tests/support/RecordingGfxDevice.h"

#include <atomic>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using velto::test::RecordingGfxDevice;

// A multiple of 4, so the quads come out whole; as triangles it gives 33,333 whole ones with one
// vertex over.
constexpr int kImmediateVertices = 100000;

// One begin/end pair spans all 100,000 vertices, so any splitting into several draws happens
// inside the device. Color and texture coordinates are set before the position, following the
// immediate-mode convention that a vertex takes the attributes current when it is issued.
void ImmediateFrame(GfxDevice& device, GfxPrimitiveType type)
{
    device.ImmediateBegin(type, nullptr);
    for (int i = 0; i < kImmediateVertices; ++i)
    {
        const float f = static_cast<float>(i);
        device.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
        device.ImmediateTexCoordAll(f, 1.0f, 0.0f);
        device.ImmediateVertex(f, f, 0.0f);
    }
    device.ImmediateEnd();
}

// Runs once for each primitive type registered below. The device lives on the stack while the
// global device pointer refers to it, so the pointer has to be cleared before the function
// returns.
void BM_ImmediateMode(benchmark::State& state)
{
    const GfxPrimitiveType type = static_cast<GfxPrimitiveType>(state.range(0));
    RecordingGfxDevice device;
    device.recordCalls = false;
    SetGfxDevice(&device);
    ImmediateFrame(device, type); // the first batch makes the buffers
    long iterations = 0;
    g_Allocations = 0;
    // Counting starts only after the first batch and the reset to zero, so setup allocations stay
    // out of the figure.
    StartCounting();
    for (auto _ : state)
    {
        ImmediateFrame(device, type);
        ++iterations;
    }
    // Stops before the counters are filled in, because inserting into the state.counters map
    // allocates memory itself.
    StopCounting();
    SetGfxDevice(nullptr);
    state.SetItemsProcessed(iterations * kImmediateVertices);
    state.counters["allocs/iter"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(iterations);
    // drawCount has been running since the device was built and includes the first batch outside
    // the loop, hence the extra one. With d draws per frame and N iterations this is d * (N + 1) /
    // (N + 1) = d.
    state.counters["draws/iter"] = static_cast<double>(device.drawCount) / static_cast<double>(iterations + 1);
}
BENCHMARK(BM_ImmediateMode)->Arg(kPrimitiveQuads)->Arg(kPrimitiveTriangles)->Arg(kPrimitiveTriangleStrip);

// Peer: the same vertices written into memory that is already there.
void BM_ImmediatePeer_DirectWrites(benchmark::State& state)
{
    std::vector<ImmediateVertexData> buffer(kImmediateMaxVertices);
    // Plays the part of the current vertex state: it is updated field by field and then copied
    // whole. Fields the loop leaves alone keep the zeros given here.
    ImmediateVertexData current = {};
    for (auto _ : state)
    {
        size_t n = 0;
        for (int i = 0; i < kImmediateVertices; ++i)
        {
            const float f = static_cast<float>(i);
            current.color[0] = 1.0f;
            current.color[1] = 0.5f;
            current.color[2] = 0.25f;
            current.color[3] = 1.0f;
            for (float* uv : current.texCoords)
            {
                uv[0] = f;
                uv[1] = 1.0f;
                uv[2] = 0.0f;
            }
            current.position[0] = f;
            current.position[1] = f;
            current.position[2] = 0.0f;
            std::memcpy(&buffer[n], &current, sizeof(current));
            // The buffer is reused from its start once full, so n stays a valid index however many
            // vertices an iteration writes. Passing the pointer to DoNotOptimize makes the
            // finished contents count as used.
            if (++n == buffer.size())
            {
                benchmark::DoNotOptimize(buffer.data());
                n = 0;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImmediateVertices);
}
BENCHMARK(BM_ImmediatePeer_DirectWrites);

// The counter itself: one engine allocation (operator new) and one C
// allocation per iteration must read 2.
void BM_AllocationCounterCheck(benchmark::State& state)
{
    long iterations = 0;
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        int* block = new int[4];
        // Letting the pointer escape keeps the compiler from removing the new/delete pair, which
        // C++ allows it to do; the malloc below gets the same treatment. Without this the count
        // could drop below 2.
        benchmark::DoNotOptimize(block);
        delete[] block;
        void* c = std::malloc(16);
        benchmark::DoNotOptimize(c);
        std::free(c);
        ++iterations;
    }
    StopCounting();
    state.counters["allocs/iter"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(iterations);
}
BENCHMARK(BM_AllocationCounterCheck);

// 1,000 meshes of 24 vertices (position and normal), sorted by material as the
// render loops hand them over: 4 runs of 250.
constexpr int kMeshes = 1000;
// Has to divide kMeshes exactly. With 3, the integer division would give runs of 333 and draw 999
// meshes, while the items figure would still claim 1,000.
constexpr int kMaterials = 4;
// Indices are stored as uint16_t, which bounds this value. A run of 250 meshes amounts to 6,000
// vertices and 9,000 indices.
constexpr uint32_t kMeshVertices = 24;
constexpr uint32_t kMeshIndices = 36;

// Holds the one mesh twice: in CPU vectors, which batching reads through SceneSource, and in
// device buffers, which the one-by-one peer draws from. The instances share that mesh and differ
// only in their matrices.
struct Scene
{
    std::vector<float> vertices; // 24 x (position, normal)
    std::vector<uint16_t> indices;
    std::vector<BatchInstance> instances;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;

    explicit Scene(GfxDevice& device)
    {
        // Six floats, or 24 bytes, per vertex. Vertex 5, for example, gets position (5, 2, 1) and
        // normal (0, 1, 0).
        for (uint32_t v = 0; v < kMeshVertices; ++v)
            vertices.insert(vertices.end(), {float(v), float(v % 3), 1.0f, 0.0f, 1.0f, 0.0f});
        // 7 and 24 share no factor, so the first 24 indices (0, 7, 14, 21, 4, ...) visit each
        // vertex once, and the last 12 repeat the first 12. No index can reach kMeshVertices.
        for (uint32_t i = 0; i < kMeshIndices; ++i)
            indices.push_back(static_cast<uint16_t>((i * 7) % kMeshVertices));
        instances.resize(kMeshes);
        for (int i = 0; i < kMeshes; ++i)
        {
            instances[i].matrix = Matrix4x4f(Matrix4x4f::IdentityTag());
            // Element 12 is the x translation in column-major storage, so each mesh has its own
            // world matrix.
            instances[i].matrix[12] = static_cast<float>(i);
            instances[i].renderer = nullptr;
            instances[i].subMeshIndex = 0;
            instances[i].transformFlags = 0;
        }
        vertexBuffer = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(vertexBuffer, 0, 0, vertices.size() * 4, vertices.data(), 0);
        indexBuffer = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(indexBuffer, 0, 0, indices.size() * 2, indices.data(), 0);
    }
};

// Answers the batcher's questions from the scene. It keeps only a reference, so the scene must
// outlive it.
class SceneSource : public BatchRendererSource
{
public:
    explicit SceneSource(const Scene& scene) : m_Scene(scene) {}
    // Ignores which instance is asked about, since all share one mesh and therefore one key. The
    // pointers handed out lead straight into the scene's vectors, which must not be resized while
    // a batch is being built.
    void GetMeshInfo(const BatchInstance&, uint32_t, BatchMeshInfo& info) override
    {
        info.hasMesh = info.hasVertexData = info.hasIndexData = true;
        info.vertexCount = kMeshVertices;
        info.indexCount = kMeshIndices;
        info.channels = (1u << kVertexChannelVertex) | (1u << kVertexChannelNormal);
        info.vertexBufferKey = &m_Scene;
        info.vertices = BatchVertexSource{reinterpret_cast<const uint8_t*>(m_Scene.vertices.data()), 24, 1, 24, 0, 0};
        info.indices = m_Scene.indices.data();
    }
    void ApplyPropertyBlock(const BatchInstance&) override {}
    // Draws nothing, so a mesh sent here instead of into a batch would be missing from draws/iter.
    void DrawSingle(const BatchInstance&) override {}
    // The stride of 24 matches the scene's layout of three position floats and three normal
    // floats, and the two channels bound by the pass.
    bool GetBatchVertexFormat(uint32_t, uint32_t* stride, VertexDeclaration** declaration) override
    {
        *stride = 24;
        *declaration = nullptr;
        return true;
    }
    void ReleaseMeshData(const BatchInstance&) override {}
    bool PassReadsNormals() const override { return true; }

private:
    const Scene& m_Scene;
};

void BM_DynamicBatching1000Meshes(benchmark::State& state)
{
    RecordingGfxDevice device;
    device.recordCalls = false;
    device.GetRecordingVBO()->keepContents = false;
    SetGfxDevice(&device);
    Scene scene(device);
    SceneSource source(scene);
    VertexChannelBindings pass;
    pass.Bind(kVertexChannelVertex, 0);
    pass.Bind(kVertexChannelNormal, 1);
    // Batched draws are read from the recording VBO's own counter, whereas the peer below reads
    // the device's. Taking the starting value leaves earlier draws out of the average.
    const size_t drawsBefore = device.GetRecordingVBO()->drawCount;
    for (auto _ : state)
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            device.AddSetPassCall();
            // Each material takes the next 250 instances: m = 2 starts at instance 500 and ends at
            // 749.
            RenderMeshRenderersBatched(device, source, scene.instances.data() + m * (kMeshes / kMaterials),
                                       kMeshes / kMaterials, true, pass);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
    // Reads 4 when every run of 250 goes out as a single draw.
    state.counters["draws/iter"] = static_cast<double>(device.GetRecordingVBO()->drawCount - drawsBefore) /
                                   static_cast<double>(state.iterations());
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_DynamicBatching1000Meshes);

// Peer: each mesh drawn by itself from its own buffers.
void BM_OneByOne1000Meshes(benchmark::State& state)
{
    RecordingGfxDevice device;
    device.recordCalls = false;
    SetGfxDevice(&device);
    Scene scene(device);
    VertexChannelBindings pass;
    pass.Bind(kVertexChannelVertex, 0);
    pass.Bind(kVertexChannelNormal, 1);
    const VertexStreamSource stream = {scene.vertexBuffer, 24};
    DrawBuffersRange range;
    range.indexCount = kMeshIndices;
    range.vertexCount = kMeshVertices;
    const size_t drawsBefore = device.drawCount;
    for (auto _ : state)
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            device.AddSetPassCall();
            // Walks the same 250-mesh slices as the batched benchmark, with the same set-pass
            // calls, so the two differ in how the meshes are submitted. Here each mesh costs a
            // matrix change and a draw call, 1,000 of each per iteration.
            for (int i = m * (kMeshes / kMaterials); i < (m + 1) * (kMeshes / kMaterials); ++i)
            {
                device.SetWorldMatrixAndType(scene.instances[i].matrix, 0);
                device.DrawBuffers(scene.indexBuffer, &stream, 1, &range, 1, nullptr, pass);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kMeshes);
    state.counters["draws/iter"] =
        static_cast<double>(device.drawCount - drawsBefore) / static_cast<double>(state.iterations());
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_OneByOne1000Meshes);

// Values by name: matrices at 100 + k, vectors at 200 + k, textures at 300 + k.
class TypicalProperties : public GpuProgramPropertySource
{
public:
    // Fills 16 slots with distinct values, and the getters pick a slot with name & 15. Matrix
    // names 100 to 103 land in slots 4 to 7 and vector names 200 to 207 in slots 8 to 15; matrix
    // 100 therefore starts at 64, and vector 200 is (8, 9, 10, 11).
    TypicalProperties()
    {
        for (int k = 0; k < 16; ++k)
            for (int i = 0; i < 16; ++i)
                matrices[k][i] = static_cast<float>(k * 16 + i);
        for (int k = 0; k < 16; ++k)
            vectors[k] = BuiltinVector{float(k), float(k + 1), float(k + 2), float(k + 3)};
    }
    float GetFloat(int name, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return vectors[name & 15].x;
    }
    BuiltinVector GetVector(int name, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return vectors[name & 15];
    }
    void GetMatrix(int name, float out[16], int* kind) const override
    {
        *kind = kPropertySourceGlobal;
        std::memcpy(out, matrices[name & 15], 64);
    }
    bool GetTexture(int name, TextureID* texture, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        *texture = static_cast<TextureID>(name);
        return true;
    }
    uint32_t GetBuffer(int, int* kind) const override
    {
        *kind = kPropertySourceNone;
        return 0;
    }

    float matrices[16][16];
    BuiltinVector vectors[16];
};

void BM_PrepareValuesTypicalSet(benchmark::State& state)
{
    GpuProgramParamSet set;
    for (int k = 0; k < 4; ++k)
        set.AddMatrixParam("user", 100 + k, k * 4, 0, 4, 4, -1);
    // The matrices above are placed at 0, 4, 8 and 12, four apart, so the vectors can follow from
    // 16 to 23 without overlapping them.
    for (int k = 0; k < 8; ++k)
        set.AddVectorParam(200 + k, 16 + k, 0, 4, -1);
    for (int k = 0; k < 4; ++k)
        set.AddTextureParam(300 + k, k, k, 2);
    // Done once here so that finalizing is not part of the timed loop.
    set.EnsureFinalized();
    TypicalProperties properties;
    // The packed values come to 272 + 128 + 48 = 448 bytes, which fits. Adding parameters to the
    // set means checking this size again.
    alignas(16) uint8_t buffer[512];
    for (auto _ : state)
    {
        uint8_t* end = set.PrepareValues(properties, buffer, buffer, nullptr, nullptr);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrepareValuesTypicalSet);

// Peer: the same 4 x 68 + 8 x 16 + 4 x 12 bytes packed from plain arrays.
void BM_PrepareValuesPeer_HandPacked(benchmark::State& state)
{
    TypicalProperties properties;
    alignas(16) uint8_t buffer[512];
    for (auto _ : state)
    {
        uint8_t* out = buffer;
        for (int k = 0; k < 4; ++k)
        {
            // A matrix record is this 4-byte integer followed by 16 floats, which makes the 68
            // bytes that out advances by.
            const int32_t sixteen = 16;
            std::memcpy(out, &sixteen, 4);
            // Uses the same & 15 lookup as TypicalProperties, so both benchmarks pack the same
            // matrix values.
            std::memcpy(out + 4, properties.matrices[(100 + k) & 15], 64);
            out += 68;
        }
        for (int k = 0; k < 8; ++k)
        {
            std::memcpy(out, &properties.vectors[(200 + k) & 15], 16);
            out += 16;
        }
        for (int k = 0; k < 4; ++k)
        {
            // Three 4-byte fields make up the 12 bytes copied. The four bindings take out from
            // offset 400 to 448.
            const GfxTextureBinding binding = {k, k, static_cast<TextureID>(300 + k)};
            std::memcpy(out, &binding, 12);
            out += 12;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrepareValuesPeer_HandPacked);
} // namespace

// The BENCHMARK lines register their functions during static initialization, before main runs, so
// nothing has to be listed here.
int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
