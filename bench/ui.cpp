// The UI canvas: a batch build (gather, depth sort, batching and the geometry
// job on the workers, into a recording device's buffers) of 1,000 and 10,000
// mixed elements against the floor, the same quads written by hand into one
// dynamic mesh; and a UI frame in which one colour changes among N graphics,
// with its allocations.
#include "bench/AllocationCounter.h"

#include "Runtime/camera/ScreenManager.h"
#include "core/threads/JobQueue.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/objects/RectTransform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGeometry.h"
#include "Runtime/ui/CanvasModule.h"
#include "Runtime/ui/CanvasRenderInstructions.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "tests/support/RecordingGfxDevice.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// ---- The scene: N elements of a menu-like canvas ----------------------------

// A long menu list (a scroll view's content): rows of buttons, each a
// sliced panel with an icon and a text strip on it, ten to a row. Panels do
// not overlap each other; what lies on a panel overlaps it. 3 materials
// (panels and icons, text, every tenth panel highlighted), 4 textures (the
// panel atlas, two icon sheets, the font); the second half of the list is
// clipped by the scroll view's rectangle.
struct MenuScene
{
    std::vector<Mesh*> meshes;
    std::vector<Material*> materials;
    std::vector<UI::CanvasInstruction> instructions;
    uint32_t vertexTotal = 0, indexTotal = 0;

    explicit MenuScene(uint32_t count)
    {
        for (int m = 0; m < 3; ++m)
            materials.push_back(NewObject<Material>());
        // The shapes: a 3 x 3 sliced panel, an icon quad, a 12-glyph strip.
        meshes.push_back(MakeGrid(3, 3, 160, 60));
        meshes.push_back(MakeGrid(1, 1, 40, 40));
        meshes.push_back(MakeGrid(12, 1, 100, 20));
        const float offsets[3][2] = {{0, 0}, {8, 10}, {52, 20}};
        const float sizes[3][2] = {{160, 60}, {40, 40}, {100, 20}};
        instructions.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            UI::CanvasInstruction& in = instructions[i];
            const uint32_t kind = i % 3, button = i / 3;
            Mesh& mesh = *meshes[kind];
            in.sharedMesh = mesh.AcquireSharedMeshData();
            in.subMeshes[0] = in.sharedMesh->subMeshes[0];
            in.subsetCount = 1;
            const uint32_t material = kind == 2 ? 1 : (kind == 0 && button % 10 == 0 ? 2 : 0);
            in.materials[0] = materials[material]->GetInstanceID();
            in.textureID = kind == 0 ? 1 : kind == 1 ? 2 + button % 2 : 4;
            const float x = float(button % 10) * 190, y = float(button / 10) * 80;
            in.matrix.MakeTranslation(Vector3f(x + offsets[kind][0], y + offsets[kind][1], 0));
            in.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(sizes[kind][0], sizes[kind][1], 0));
            UI::UpdateInstructionRootBounds(in);
            in.color = ColorRGBA(1, 1, 1, 1);
            if (i >= count / 2)
            {
                in.clip = 1;
                in.clipRect = Rectf(0, float(count / 2 / 30) * 80, 1900, 2000);
            }
            vertexTotal += in.subMeshes[0].vertexCount;
            indexTotal += in.subMeshes[0].indexCount;
        }
    }
    ~MenuScene()
    {
        for (UI::CanvasInstruction& in : instructions)
            in.sharedMesh->Release(kMemVertexData);
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        for (Material* m : materials)
            DestroySingleObject(m);
    }

    // columns x rows quads covering w x h.
    static Mesh* MakeGrid(int columns, int rows, float w, float h)
    {
        std::vector<Vector3f> p;
        std::vector<Color32> c;
        std::vector<float> uv;
        std::vector<uint32_t> idx;
        for (int r = 0; r < rows; ++r)
            for (int q = 0; q < columns; ++q)
            {
                const float x0 = w * q / columns, x1 = w * (q + 1) / columns;
                const float y0 = h * r / rows, y1 = h * (r + 1) / rows;
                const uint32_t base = uint32_t(p.size());
                p.insert(p.end(), {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
                for (int k = 0; k < 4; ++k)
                    c.push_back(Color32(200, 180, 160, 255));
                uv.insert(uv.end(), {0, 0, 0, 1, 1, 1, 1, 0});
                idx.insert(idx.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
            }
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetVertices(p.data(), p.size());
        mesh->SetColors32(c.data(), c.size());
        mesh->SetUv(0, uv.data(), p.size(), 2);
        mesh->SetIndices(idx.data(), uint32_t(idx.size()), 0, kMeshTopologyTriangles, 0);
        return mesh;
    }
};

struct Device
{
    velto::test::RecordingGfxDevice device;
    Device()
    {
        device.recordCalls = false;
        SetGfxDevice(&device);
    }
    ~Device() { SetGfxDevice(nullptr); }
};

// ---- Canvas batch build ------------------------------------------------------

void BM_CanvasBatchBuild(benchmark::State& state)
{
    Device device;
    MenuScene scene(uint32_t(state.range(0)));
    UI::CanvasBatchData data;
    for (auto _ : state)
    {
        UI::StartBatchBuild(data, uint32_t(scene.instructions.size()), scene.instructions.data(), scene.vertexTotal,
                            scene.indexTotal, 1.0f);
        UI::WaitForCanvasBatch(data);
    }
    state.counters["draw_ranges"] = double(data.usedSubBatches);
    state.counters["batches"] = double(data.batches.size());
    state.counters["vertices"] = double(scene.vertexTotal);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    UI::ReleaseBatchData(data);
}
BENCHMARK(BM_CanvasBatchBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same quads transformed and coloured by hand into one
// dynamic mesh with one draw range, on the main thread, nothing sorted.
void BM_HandBuiltMesh(benchmark::State& state)
{
    MenuScene scene(uint32_t(state.range(0)));
    std::vector<UIVertex> vertices(scene.vertexTotal);
    std::vector<uint16_t> indices(scene.indexTotal);
    for (auto _ : state)
    {
        uint32_t w = 0, k = 0;
        for (const UI::CanvasInstruction& in : scene.instructions)
        {
            const SharedMeshData& mesh = *in.sharedMesh;
            const VertexData& vd = mesh.vertexData;
            const uint8_t* base = vd.GetDataPtr();
            const uint32_t stride = vd.GetChannelStride(0);
            const uint8_t* pos = base + vd.GetChannelOffset(kShaderChannelVertex);
            const uint8_t* col = base + vd.GetChannelOffset(kShaderChannelColor);
            const uint8_t* uv = base + vd.GetChannelOffset(kShaderChannelTexCoord0);
            const SubMesh& sub = in.subMeshes[0];
            for (uint32_t v = 0; v < sub.vertexCount; ++v)
            {
                UIVertex& o = vertices[w + v];
                Vector3f p;
                std::memcpy(&p, pos + size_t(v) * stride, 12);
                o.position = in.matrix.MultiplyPoint3(p);
                o.normal = Vector3f(0, 0, -1);
                std::memcpy(&o.color, col + size_t(v) * stride, 4);
                std::memcpy(&o.uv0, uv + size_t(v) * stride, 8);
                o.uv1 = Vector2f(0, 0);
                o.tangent = Vector4f(1, 0, 0, -1);
            }
            const uint16_t* src = mesh.GetIndices() + sub.firstByte / 2;
            for (uint32_t i = 0; i < sub.indexCount; ++i)
                indices[k + i] = uint16_t((w + src[i] - sub.firstVertex) & 0xFFFF);
            w += sub.vertexCount;
            k += sub.indexCount;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["draw_ranges"] = 1;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HandBuiltMesh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- One colour changes among N graphics -----------------------------------

// Each frame one instruction's colour changes and the whole canvas rebuilds,
// as the canvas update did before colour changes were rewritten in place
// (the reference for the frame below). Allocations are counted after two
// warm-up frames.
void BM_UIFrameOneColorChange(benchmark::State& state)
{
    Device device;
    MenuScene scene(uint32_t(state.range(0)));
    UI::CanvasBatchData data;
    uint32_t frame = 0;
    auto step = [&]
    {
        UI::CanvasInstruction& in = scene.instructions[(frame++ * 7919) % scene.instructions.size()];
        in.color = ColorRGBA(float(frame % 2), 1, 1, 1);
        UI::StartBatchBuild(data, uint32_t(scene.instructions.size()), scene.instructions.data(), scene.vertexTotal,
                            scene.indexTotal, 1.0f);
        UI::WaitForCanvasBatch(data);
    };
    step();
    step();
    long allocations = 0, framesAllocating = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        step();
        StopCounting();
        const long made = g_Allocations.load();
        allocations += made;
        framesAllocating += made != 0;
    }
    // The job queue's own pools of groups grow for a while as workers keep
    // finished groups in their caches: a mean and the share of frames that
    // allocated at all tell that from a per-frame allocation.
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["frames_allocating"] = double(framesAllocating) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    UI::ReleaseBatchData(data);
}
BENCHMARK(BM_UIFrameOneColorChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame on real components: an overlay canvas of N canvas renderers
// (a quad each, one material, laid out in rows); each frame one renderer's
// SetColor is called and the canvas update runs (the renderer sync, then the
// rewrite of that renderer's vertices in place) up to the batch being ready
// to draw. The frame hook's
// managed call (SendWillRenderCanvases) is left out: no scripts run here.
void BM_UICanvasFrameOneColorChange(benchmark::State& state)
{
    Device device;
    const uint32_t count = uint32_t(state.range(0));
    Mesh* quad = MenuScene::MakeGrid(1, 1, 40, 30);
    Material* material = NewObject<Material>();
    Velto::GameObject& root = CreateGameObject("Canvas", "RectTransform", nullptr);
    UI::Canvas& canvas = *static_cast<UI::Canvas*>(AddComponent(root, UI::Canvas::kClassID, nullptr, nullptr));
    std::vector<UI::CanvasRenderer*> renderers(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Graphic", "RectTransform", nullptr);
        go.GetTransform().SetParent(root.GetTransformPtr(), kWorldPositionStays);
        go.GetTransform().SetLocalPosition(Vector3f(float(i % 20) * 40, float(i / 20) * 30, 0));
        renderers[i] =
            static_cast<UI::CanvasRenderer*>(AddComponent(go, UI::CanvasRenderer::kClassID, nullptr, nullptr));
        renderers[i]->SetMesh(quad);
        renderers[i]->SetMaterialCount(1);
        renderers[i]->SetMaterial(material, 0);
    }
    uint32_t frame = 0;
    auto step = [&]
    {
        ++frame;
        renderers[(frame * 7919) % count]->SetColor(ColorRGBA(float(frame % 2), 1, 1, 1));
        UI::UpdateCanvas(canvas, false);
        UI::WaitForCanvasBatch(canvas.GetBatchData());
    };
    step();
    step();
    long allocations = 0, framesAllocating = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        step();
        StopCounting();
        const long made = g_Allocations.load();
        allocations += made;
        framesAllocating += made != 0;
    }
    // The job queue's own pools of groups grow for a while as workers keep
    // finished groups in their caches: a mean and the share of frames that
    // allocated at all tell that from a per-frame allocation.
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["frames_allocating"] = double(framesAllocating) / double(state.iterations());
    state.counters["draw_ranges"] = double(canvas.GetBatchData().usedSubBatches);
    state.SetItemsProcessed(state.iterations());
    DestroyGameObjectHierarchy(root);
    DestroySingleObject(material);
    DestroySingleObject(quad);
}
BENCHMARK(BM_UICanvasFrameOneColorChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

const BenchPair kPairs[] = {
    {"canvas batch build, 1,000 mixed elements", "BM_CanvasBatchBuild/1000/real_time", "BM_HandBuiltMesh/1000/real_time"},
    {"canvas batch build, 10,000 mixed elements", "BM_CanvasBatchBuild/10000/real_time",
     "BM_HandBuiltMesh/10000/real_time"},
};

bool SetUp()
{
    StartObjectModelClasses();
    CreateWorkerJobQueue();
    InitializeScreenManager();
    SetRenderingSizeFromSurface(800, 600);
    return true;
}

void TearDown()
{
    DestroyWorkerJobQueue();
}
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
