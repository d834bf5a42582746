// Camera culling: the kernel against a plain per-plane loop over the same
// boxes, and a whole renderer-list cull serial against the job ranges. A
// GLES frame of 2,000 sprites and 200 meshes: the engine's cameras (cull,
// gather, sort, batch, draw through the GLES device) against the same
// picture drawn with GL directly in its efficient form (sorted by state at
// set-up, one stream upload for the sprites). Both time the main thread's
// CPU, and the frame's wall time up to the finished picture (the "wall"
// counter, seconds per frame), and count draw calls per frame. The same
// engine frame through the Metal device (on its stand-in over GLES) against
// the GLES device's. The forward loop's sort of that frame's lists against a
// sort of the whole records.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/RendererCulling.h"
#include "Runtime/camera/renderloops/RenderLoopSorting.h"
#include "core/threads/JobQueue.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/metal/DeviceMetal.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "core/base/Service.h"
#include "Runtime/shaders/Shader.h"
#include "Platform/metal/Metal.h"
#include "tools/databuild/MetalPrograms.h"
#include "tools/databuild/ShaderContent.h"
#include "Runtime/meshes/MeshVertexFormat.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/player/EngineRegistration.h"
#include "bench/support/BenchMain.h"
#include "tests/camera/CameraGLESSupport.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// A made-up non-null address. The plain cull compares it with null and never reads through it, so
// a node counts as occupied without a real renderer existing.
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

// The input both culls share. Entry i of nodes and entry i of bounds describe the same object, and
// a visible object is reported as its index i, so the two vectors must keep the same length and
// order.
struct Scene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> out;
    Plane planes[6];
    CullingInputs inputs;

    explicit Scene(int count)
    {
        // The fixed seed gives every Scene of the same size the same boxes within one build, so
        // the grouped and the plain kernel, or the serial and the job case, work on equal input.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f);
        std::uniform_real_distribution<float> ext(0.1f, 3.0f);
        for (int i = 0; i < count; ++i)
        {
            SceneNode n;
            n.renderer = kSomeRenderer;
            // Layers cycle through 0 to 7, so the mask test meets changing bits; layer 3, for
            // example, is tested against bit value 8.
            n.layer = i % 8;
            nodes.push_back(n);
            bounds.push_back(AABB(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))));
        }
        // Sized for the worst case, every node visible, because PlainPerPlaneCull writes through a
        // bare pointer and checks no capacity.
        out.resize(size_t(count));
        // A frustum looking down +z from the origin, 60 degrees, far 150.
        const float s = 0.5f, c = 0.8660254f;
        // Normals point inwards: a point is inside when dot(normal, p) + distance is at least 0.
        // Here 0.866x + 0.5z >= 0, so at z = 30 the left edge lies at x = -17.32, which is 30 *
        // tan(30 degrees); the mirrored plane makes up the full 60 degrees.
        planes[0] = Plane(c, 0, s, 0);
        planes[1] = Plane(-c, 0, s, 0);
        planes[2] = Plane(0, c, s, 0);
        planes[3] = Plane(0, -c, s, 0);
        planes[4] = Plane(0, 0, 1, -0.3f);
        // Near and far limits along z: z - 0.3 >= 0 keeps what lies beyond 0.3, and the next
        // plane, -z + 150 >= 0, keeps what lies before 150.
        planes[5] = Plane(0, 0, -1, 150.0f);
        SetCullingPlanes(inputs, planes, 6);
        inputs.frustumPlanes[5] = planes[5];
    }
};

// The straightforward form: one plane at a time, leaving at the first miss.
int PlainPerPlaneCull(const Scene& s, int32_t* out)
{
    // Counts the survivors and is also the next write position, so the indices come out packed and
    // in ascending order. The caller's buffer needs room for one index per node.
    int n = 0;
    for (size_t i = 0; i < s.nodes.size(); ++i)
    {
        const SceneNode& node = s.nodes[i];
        // The cheap rejections come first: a node on a masked-out layer, an empty one or one
        // waiting for removal never has its bounds read.
        if ((s.inputs.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.removalPending)
            continue;
        const AABB& b = s.bounds[i];
        bool inside = true;
        for (const Plane& p : s.planes)
        {
            // The signed distance of the box corner that lies furthest along the plane's normal:
            // the centre's distance plus the half-size projected on the normal. For the near
            // plane, a box centred at z = -1 with half-depth 2 gives -1 - 0.3 + 2 = 0.7 and stays,
            // as it straddles the plane; with half-depth 1 it gives -0.3 and is dropped.
            const float d = p.normal.x * b.m_Center.x + p.normal.y * b.m_Center.y + p.normal.z * b.m_Center.z +
                            p.distance + std::fabs(p.normal.x) * b.m_Extent.x + std::fabs(p.normal.y) * b.m_Extent.y +
                            std::fabs(p.normal.z) * b.m_Extent.z;
            // A box that just touches the plane gives 0 and counts as inside. The test is
            // conservative: a box outside the frustum near an edge can still pass all six planes.
            if (d < 0.0f)
            {
                inside = false;
                // One miss settles the box, so the cost per box depends on the order of the
                // planes; a visible box pays for all six.
                break;
            }
        }
        if (inside)
            out[n++] = int32_t(i);
    }
    return n;
}

// Culls the whole range in one call on the calling thread. The scene is built before the timed
// loop, so generating the boxes costs nothing in the figure.
void BM_CullKernel_Grouped(benchmark::State& state)
{
    Scene s(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CullRendererNodes(s.inputs, s.nodes.data(), s.bounds.data(), 0, 100000, s.out.data()));
    // Reports boxes per second, with all 100,000 tested boxes counted, whether visible or not.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CullKernel_Grouped)->Unit(benchmark::kMicrosecond);

void BM_CullKernel_PlainPerPlane(benchmark::State& state)
{
    Scene s(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainPerPlaneCull(s, s.out.data()));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CullKernel_PlainPerPlane)->Unit(benchmark::kMicrosecond);

void BM_CameraCull_Serial(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene s(count);
    for (auto _ : state)
        benchmark::DoNotOptimize(CullRendererNodes(s.inputs, s.nodes.data(), s.bounds.data(), 0, count, s.out.data()));
}
// Real time, so that this case can be set against the job case, whose work may run on other
// threads that the main thread's CPU time would leave out.
BENCHMARK(BM_CameraCull_Serial)->Arg(1000)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CameraCull_Jobs(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene s(count);
    VisibleIndexList visible[kCullRendererListCount];
    // Room for all the nodes, as any number of them may be visible. This is the one list given
    // storage here, and it is freed after the loop.
    AllocateIndexList(visible[kCullDynamicScene], count);
    // The inputs point into the scene's vectors, so these must not grow or go away while jobs are
    // running. The other renderer lists are left as they were constructed.
    s.inputs.rendererLists.lists[kCullDynamicScene] = {s.nodes.data(), s.bounds.data(), count};
    for (auto _ : state)
    {
        // A fresh sync point for each iteration; the empty one passed as the dependency means
        // there is nothing to wait for first.
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), s.inputs, visible);
        // The wait must come before the size is read, and before the next iteration schedules jobs
        // that write the same lists.
        WaitForJobSyncPoint(fence);
        benchmark::DoNotOptimize(visible[kCullDynamicScene].size);
    }
    FreeIndexList(visible[kCullDynamicScene]);
    // The gain over the serial case depends on the number of workers, so it is reported beside the
    // time.
    state.counters["workers"] = double(GetJobWorkerCount());
}
BENCHMARK(BM_CameraCull_Jobs)->Arg(1000)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// Half the sprites, 1,000, go to each texture. The frame is square, which is why the direct form
// can use an aspect ratio of 1.
constexpr int kSprites = 2000, kMeshes = 200, kFrameSize = 512;

// Where every object of the frame goes: cubes on a grid far away, sprites in
// two depth bands nearer (the first texture's band behind the second's), so
// both forms draw the same picture in the same order.
Vector3f CubePosition(int i)
{
    // Twenty columns by ten rows, using integer division for the row. Cube 45 is column 5, row 2:
    // x = -4.5, y = -2.8, z = 30.
    return Vector3f(float(i % 20) - 9.5f, float(i / 20) * 1.1f - 5.0f, 30.0f);
}
Vector3f SpritePosition(int i)
{
    // Fifty columns, 0.4 apart, by forty rows, 0.3 apart. Sprites 0 to 999 fill rows 0 to 19 at z
    // = 20, the rest fill rows 20 to 39 at z = 15. At z = 15 the 60-degree view reaches x = 8.66
    // to either side, so the outermost columns of the near band fall outside the picture.
    return Vector3f(float(i % 50) * 0.4f - 10.0f, float((i / 50) % 40) * 0.3f - 6.0f, i < kSprites / 2 ? 20.0f : 15.0f);
}

// One device for the program: device-side caches (vertex declarations of
// the shared vertex formats) outlive a scene.
camera_test::GLESTarget* SharedTarget()
{
    // Owns the target until the program ends; callers get a borrowed pointer.
    static std::unique_ptr<camera_test::GLESTarget> target;
    static bool tried = false;
    if (!tried)
    {
        // Set before the attempt, so a failed creation is remembered: later calls return null at
        // once and their cases skip, without trying again.
        tried = true;
        std::string why;
        target = camera_test::GLESTarget::Create(kFrameSize, kFrameSize, &why);
    }
    return target.get();
}

// The engine's side of the comparison. Setup fills the global camera manager and renderer scene,
// RenderCameras draws them, and Teardown must empty them again before another case builds its own
// scene.
struct EngineFrame
{
    camera_test::GLESTarget* target = nullptr;
    std::unique_ptr<camera_test::SceneObjects> scene;

    // With Metal, the shaders carry the Metal programs the data builder
    // writes beside their GLES ones.
    bool Setup(bool metal = false)
    {
        // A missing target is the one reason Setup returns false, and it does so before anything
        // is created, so the caller has nothing to tear down.
        target = SharedTarget();
        if (target == nullptr)
            return false;
        scene = std::make_unique<camera_test::SceneObjects>();
        auto load = [&](const char* name)
        {
            if (!metal)
                return scene->LoadBuiltinShader(name);
            // This path goes round LoadBuiltinShader, so it builds the shader itself from source
            // with the Metal programs added, and has to enter it in the scene's assets by hand.
            Shader* shader = NewObject<Shader>();
            shader->Reset();
            shader->SetScript(EngineString(databuild::AddMetalPrograms(databuild::FindBuiltinShaderSource(name)).c_str()));
            scene->assets.push_back(shader);
            return shader;
        };
        Shader* standard = load("Standard.shader");
        Shader* spriteShader = load("Sprites-Default.shader");
        // The camera position, the clear colour and the 60-degree field of view are repeated as GL
        // values in DirectFrame. Change both places together, or the two forms no longer draw the
        // same picture.
        Camera& camera = scene->MakeCamera(Vector3f(0, 0, 0), kClearSolidColor, ColorRGBA(0.1f, 0.1f, 0.2f, 1));
        camera.SetFieldOfView(60.0f);
        Mesh* cube = scene->MakeCube();
        Material* cubeMaterials[4];
        // Red runs 0.2, 0.4, 0.6, 0.8, the same values DirectFrame::Draw sets. Cubes take the
        // materials in turn, so neighbours differ and grouping them is left to the engine.
        for (int m = 0; m < 4; ++m)
            cubeMaterials[m] = scene->MakeMaterial(standard, ColorRGBA(0.2f * float(m + 1), 0.5f, 0.3f, 1));
        for (int i = 0; i < kMeshes; ++i)
            scene->MakeMeshObject(cube, cubeMaterials[i % 4], CubePosition(i), 0.8f);
        // The first texture goes to the far band, sprites 0 to 999, and the second to the near
        // one. DirectFrame packs the same two colours into its texels.
        Texture2D* textures[2] = {scene->MakeTexture(Color32(255, 200, 100, 200)),
                                  scene->MakeTexture(Color32(100, 200, 255, 160))};
        Material* spriteMaterial = scene->MakeMaterial(spriteShader, ColorRGBA(1, 1, 1, 1));
        for (int i = 0; i < kSprites; ++i)
            scene->MakeSprite(textures[i < kSprites / 2 ? 0 : 1], spriteMaterial, SpritePosition(i), 0.35f);
        // Settles the new renderers' pending registrations during set-up, ahead of the first timed
        // frame.
        Renderer::ProcessPendingSceneRegistrations(true);
        return true;
    }
    void Teardown()
    {
        // The scene's objects go first, while the managers they were made with are still filled;
        // clearing those afterwards drops whatever is left. The shared target stays for later
        // cases.
        scene.reset();
        GetCameraManager().Clear();
        GetRendererScene().Clear();
    }
};

// Times whole engine frames. The reported time is the main thread's CPU time, set by hand for each
// iteration, while wall time is added up separately.
void BM_GLESFrame_Engine(benchmark::State& state)
{
    EngineFrame frame;
    if (!frame.Setup())
    {
        state.SkipWithError("no GLES context");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The cast needs the current device to be the GLES one. That also holds after the Metal case,
    // because MetalTarget puts the previous device back when it is destroyed.
    GfxDeviceGLES& gles = static_cast<GfxDeviceGLES&>(device);
    double drawCalls = 0, wall = 0;
    FrameClockSamples clocks;
    for (auto _ : state)
    {
        const FrameClocks start = FrameClocks::Now();
        // Cleared every frame, so the draw-call count read after EndFrame belongs to this frame
        // alone and can be summed.
        device.ResetFrameStats();
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        device.EndFrame();
        drawCalls += double(device.GetFrameStats().counters.drawCalls);
        // Inside the timed span on purpose: without waiting for GL, the wall time would stop at
        // the submitted commands and not at the finished picture.
        gles.FinishRendering();
        // As the player loop ends every frame: the dynamic buffers' chunks
        // are reused by the next frame.
        device.RecycleDynamicVBO();
        const FrameClocks spent = FrameClocks::Now().Since(start);
        state.SetIterationTime(spent.thread);
        wall += spent.wall;
        clocks.Add(spent);
    }
    state.counters["draws/frame"] = drawCalls / double(state.iterations());
    state.counters["wall"] = wall / double(state.iterations());
    clocks.Report(state);
    {
        // One more frame, outside the measurement, to show that something was really drawn. A
        // pixel counts when its red, green or blue differs from the first pixel, a corner that no
        // object covers and so holds the clear colour.
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        std::vector<uint8_t> pixels = frame.target->Present();
        int drawn = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            drawn += (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) ? 1 : 0;
        state.counters["drawn pixels"] = double(drawn);
    }
    frame.Teardown();
}
// Manual time also adds "/manual_time" to the case's registered name, which is why the pairs at
// the end of the file spell it that way.
BENCHMARK(BM_GLESFrame_Engine)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Metal device over the stand-in, as the shell drives it: a drawable a
// frame from the layer, wrapped in the back-buffer surfaces, the frame's
// command buffer committed at its end. The engine's device is Metal while
// one lives.
struct MetalTarget
{
    // Device and queue sit in function statics because the glue's callbacks capture nothing and
    // need a way to reach them.
    static mtl::Ref<mtl::Device>& Device()
    {
        static mtl::Ref<mtl::Device> device;
        return device;
    }
    static mtl::Ref<mtl::CommandQueue>& Queue()
    {
        static mtl::Ref<mtl::CommandQueue> queue;
        return queue;
    }

    // Builds the Metal device and makes it the engine's current one. A false return may come at
    // any stage; the destructor copes with each, since it restores a device only if previous was
    // recorded.
    bool Create()
    {
        Device() = mtl::Device::CreateSystemDefaultDevice();
        if (!Device())
            return false;
        Queue() = Device()->NewCommandQueue();
        // Static because the service is handed its address, which must stay valid for as long as
        // it is registered. Assigning a fresh value first clears the callbacks of an earlier run.
        static MetalShellGlue glue;
        glue = MetalShellGlue();
        glue.screenSize = [](unsigned* w, unsigned* h) { *w = kFrameSize, *h = kFrameSize; };
        glue.device = [] { return Device().get(); };
        glue.commandQueue = [] { return Queue().get(); };
        glue.physicalMemoryMB = [] { return 2048; };
        // The glue is registered before the device is created, so its callbacks are in place by
        // the time CreateGfxDeviceMetal runs.
        Service<const MetalShellGlue>::Set(&glue);
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal, 0)));
        if (!device)
            return false;
        layer.SetDevice(Device().get());
        layer.SetDrawableSize(kFrameSize, kFrameSize);
        mtl::TextureDescriptor depthDesc;
        depthDesc.pixelFormat = mtl::PixelFormatDepth32Float;
        depthDesc.width = depthDesc.height = kFrameSize;
        depthTexture = Device()->NewTextureWithDescriptor(depthDesc);
        // Recorded just before the swap, so a non-null value tells the destructor that the current
        // device was replaced.
        previous = PeekGfxDevice();
        SetGfxDevice(device.get());
        // The shared vertex formats keep declarations of the device they met.
        GetMeshVertexFormatManager().ForgetDeviceDeclarations();
        return depthTexture != nullptr;
    }
    ~MetalTarget()
    {
        // The old device becomes current and the cached vertex declarations are dropped before the
        // Metal device is destroyed; otherwise the shared formats would keep declarations of a
        // device that is gone. The glue, the queue and the system device follow, as the Metal
        // device was built on them.
        if (previous != nullptr)
            SetGfxDevice(previous);
        GetMeshVertexFormatManager().ForgetDeviceDeclarations();
        device.reset();
        Service<const MetalShellGlue>::Set(nullptr);
        Queue() = nullptr;
        Device() = nullptr;
    }
    // Must be paired with FinishFrame, which lets the drawable go. The colour texture changes with
    // each drawable, while the one depth texture serves all frames.
    void StartFrame()
    {
        drawable = layer.NextDrawable();
        color = RenderSurfaceMetal();
        color.width = color.height = kFrameSize;
        color.backBuffer = true;
        color.texture = drawable->GetTexture();
        depth = RenderSurfaceMetal();
        depth.width = depth.height = kFrameSize;
        depth.colorSurface = false;
        depth.backBuffer = true;
        depth.texture = depthTexture;
        // Gets the addresses of the member surfaces, so they have to stay unchanged until the
        // frame is finished.
        StartDisplayFrameMetal(&color, &depth);
    }
    // Commits the frame and waits for its picture, as the GLES frame's
    // FinishRendering does: a one-pixel read of the drawable. With present,
    // the layer keeps the whole frame (rows from the top).
    void FinishFrame(bool present)
    {
        mtl::Ref<mtl::CommandBuffer> commands = FinishDisplayFrameMetal();
        if (present)
            commands->PresentDrawable(drawable.get());
        // Metal wants a present recorded before the command buffer is committed, hence the order.
        commands->Commit();
        uint8_t pixel[4];
        drawable->GetTexture()->GetBytes(pixel, 4, mtl::Region::Make2D(0, 0, 1, 1), 0);
        // Gives the drawable back, so StartFrame can ask the layer for the next one without this
        // frame still holding its own.
        drawable = nullptr;
    }

    std::unique_ptr<GfxDeviceMetal> device;
    GfxDevice* previous = nullptr;
    mtl::MetalLayer layer;
    mtl::Ref<mtl::Drawable> drawable;
    mtl::Ref<mtl::Texture> depthTexture;
    RenderSurfaceMetal color, depth;
};

void BM_MetalFrame_Engine(benchmark::State& state)
{
    // Declared before the frame, so the Metal device is still current when the frame's scene is
    // torn down, and the GLES device returns after that.
    MetalTarget metal;
    if (SharedTarget() == nullptr || !metal.Create())
    {
        state.SkipWithError("no GLES context for the Metal stand-in");
        return;
    }
    EngineFrame frame;
    // The result needs no check: Setup fails for a null target alone, and that was ruled out
    // above.
    frame.Setup(true);
    GfxDevice& device = *metal.device;
    double drawCalls = 0, wall = 0;
    FrameClockSamples clocks;
    // The counter runs from the device's creation, so the value before the loop is subtracted to
    // leave out what set-up uploaded.
    const uint64_t uploadedBefore = MetalTarget::Device()->GetRunStats().bufferUploadBytes;
    for (auto _ : state)
    {
        const FrameClocks start = FrameClocks::Now();
        metal.StartFrame();
        device.ResetFrameStats();
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        device.EndFrame();
        drawCalls += double(device.GetFrameStats().counters.drawCalls);
        // EndFrame has to close the engine's frame before the command buffer is taken and
        // committed. The dynamic buffers are recycled after the wait, when the picture is
        // finished.
        metal.FinishFrame(false);
        device.RecycleDynamicVBO();
        const FrameClocks spent = FrameClocks::Now().Since(start);
        state.SetIterationTime(spent.thread);
        wall += spent.wall;
        clocks.Add(spent);
    }
    state.counters["draws/frame"] = drawCalls / double(state.iterations());
    state.counters["wall"] = wall / double(state.iterations());
    clocks.Report(state);
    // The stand-in gives GL each buffer a command buffer uses, whole.
    state.counters["uploaded bytes/frame"] =
        double(MetalTarget::Device()->GetRunStats().bufferUploadBytes - uploadedBefore) / double(state.iterations());
    {
        // An untimed frame that is presented, so its pixels can be read from the layer. It runs
        // after the upload counter was worked out and so does not add to it.
        metal.StartFrame();
        device.BeginFrame();
        GetCameraManager().RenderCameras();
        device.EndFrame();
        metal.FinishFrame(true);
        const mtl::MetalLayer::Frame& f = metal.layer.GetLastPresentedFrame();
        int drawn = 0;
        for (size_t i = 0; i < f.pixels.size(); i += 4)
            drawn += (f.pixels[i] != f.pixels[0] || f.pixels[i + 1] != f.pixels[1] || f.pixels[i + 2] != f.pixels[2])
                         ? 1
                         : 0;
        state.counters["drawn pixels"] = double(drawn);
    }
    frame.Teardown();
}
BENCHMARK(BM_MetalFrame_Engine)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frame with GL called directly: two programs, static cube
// buffers, the sprites transformed on the CPU into one stream buffer per
// texture band, state sorted once at set-up.
struct DirectFrame
{
    // Borrowed, like gl below: the target is the shared one and the entry points belong to the
    // engine's GLES device, so Teardown deletes neither.
    camera_test::GLESTarget* target = nullptr;
    const GLEntryPoints* gl = nullptr;
    GLuint cubeProgram = 0, spriteProgram = 0, cubeVao = 0, cubeVbo = 0, cubeIbo = 0;
    GLuint spriteVao = 0, spriteVbo = 0, spriteIbo = 0, textures[2] = {0, 0};
    GLint cubeMvp = -1, cubeWorld = -1, cubeColor = -1, spriteMvp = -1;
    Matrix4x4f viewProjection;
    std::vector<float> spriteVertices;
    bool linkFailed = false;

    // Pixels of the frame that are not the clear colour.
    int DrawnPixels()
    {
        // Reads whichever framebuffer is bound. Call it after Draw, which leaves the target's
        // framebuffer bound.
        std::vector<uint8_t> pixels(size_t(kFrameSize) * kFrameSize * 4);
        gl->glReadPixels(0, 0, kFrameSize, kFrameSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The clear colour is the corner's.
        int drawn = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            drawn += (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) ? 1 : 0;
        return drawn;
    }

    // Does not look at the compile status: a shader that failed to compile makes the program fail
    // to link, and Link records that.
    GLuint Compile(GLenum stage, const char* text)
    {
        const GLuint s = gl->glCreateShader(stage);
        gl->glShaderSource(s, 1, &text, nullptr);
        gl->glCompileShader(s);
        return s;
    }
    GLuint Link(const char* vs, const char* fs)
    {
        const GLuint p = gl->glCreateProgram();
        gl->glAttachShader(p, Compile(GL_VERTEX_SHADER, vs));
        gl->glAttachShader(p, Compile(GL_FRAGMENT_SHADER, fs));
        // Locations take effect at link time, so they are bound before it. Both programs share one
        // numbering, and names a shader lacks are ignored: cubes use 0 and 2, sprites 0, 1 and 3.
        gl->glBindAttribLocation(p, 0, "in_POSITION0");
        gl->glBindAttribLocation(p, 1, "in_COLOR0");
        gl->glBindAttribLocation(p, 2, "in_NORMAL0");
        gl->glBindAttribLocation(p, 3, "in_TEXCOORD0");
        gl->glLinkProgram(p);
        GLint linked = 0;
        gl->glGetProgramiv(p, GL_LINK_STATUS, &linked);
        // Stays true once any program has failed, so the caller can check a single flag after
        // Setup.
        linkFailed = linkFailed || linked == 0;
        return p;
    }
    bool Setup()
    {
        target = SharedTarget();
        if (target == nullptr)
            return false;
        gl = &static_cast<GfxDeviceGLES&>(GetGfxDevice()).GetCallLayer().GL();
        cubeProgram = Link(
            "#version 300 es\nuniform highp mat4 mvp; uniform highp mat4 world; in highp vec4 in_POSITION0;"
            " in highp vec3 in_NORMAL0; out highp vec3 n; void main() { gl_Position = mvp * in_POSITION0;"
            " n = mat3(world) * in_NORMAL0; }",
            "#version 300 es\nuniform lowp vec4 color; in highp vec3 n; layout(location = 0) out lowp vec4 o;"
            " void main() { o = vec4(color.rgb * max(normalize(n).z, 0.2), color.a); }");
        // The fragment shader multiplies colour by alpha itself, so its output is premultiplied.
        // The blend function in Draw, with a source factor of one, depends on that.
        spriteProgram = Link(
            "#version 300 es\nuniform highp mat4 mvp; in highp vec4 in_POSITION0; in lowp vec4 in_COLOR0;"
            " in highp vec2 in_TEXCOORD0; out lowp vec4 c; out highp vec2 uv; void main() {"
            " gl_Position = mvp * in_POSITION0; c = in_COLOR0; uv = in_TEXCOORD0; }",
            "#version 300 es\nuniform lowp sampler2D tex; in lowp vec4 c; in highp vec2 uv;"
            " layout(location = 0) out lowp vec4 o; void main() { lowp vec4 t = texture(tex, uv) * c;"
            " o = vec4(t.rgb * t.a, t.a); }");
        cubeMvp = gl->glGetUniformLocation(cubeProgram, "mvp");
        cubeWorld = gl->glGetUniformLocation(cubeProgram, "world");
        cubeColor = gl->glGetUniformLocation(cubeProgram, "color");
        spriteMvp = gl->glGetUniformLocation(spriteProgram, "mvp");
        // A unit cube: 24 vertices (position, normal), 36 indices.
        std::vector<float> cube;
        std::vector<uint16_t> cubeIndices;
        const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& a : axes)
        {
            const Vector3f n(a[0], a[1], a[2]);
            // Picks an axis that is not parallel to the normal, or the cross product would be
            // zero. For n = (0, 1, 0), u is (1, 0, 0) and v becomes (0, 0, -1).
            const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
            const Vector3f v = Cross(n, u);
            // Six floats make a vertex, so this is the number of vertices so far: the third face
            // starts after 48 floats, at vertex 8. Faces share no vertices because each corner
            // needs its own face's normal.
            const uint16_t base = uint16_t(cube.size() / 6);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                const Vector3f p = (n + u * c[0] + v * c[1]) * 0.5f;
                cube.insert(cube.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
            }
            // The corners run round the face, so both triangles share the diagonal from 0 to 2.
            for (uint16_t q : {0, 1, 2, 0, 2, 3})
                cubeIndices.push_back(uint16_t(base + q));
        }
        gl->glGenVertexArrays(1, &cubeVao);
        // The vertex array records the index buffer binding and the attribute layout set below, so
        // it is bound first and Draw needs to bind nothing else for the cubes.
        gl->glBindVertexArray(cubeVao);
        gl->glGenBuffers(1, &cubeVbo);
        gl->glBindBuffer(GL_ARRAY_BUFFER, cubeVbo);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cube.size() * 4), cube.data(), GL_STATIC_DRAW);
        gl->glGenBuffers(1, &cubeIbo);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cubeIbo);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cubeIndices.size() * 2), cubeIndices.data(),
                         GL_STATIC_DRAW);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl->glEnableVertexAttribArray(2);
        gl->glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        // Sprites: position, colour, uv per vertex; indices for every quad.
        gl->glGenVertexArrays(1, &spriteVao);
        gl->glBindVertexArray(spriteVao);
        gl->glGenBuffers(1, &spriteVbo);
        gl->glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        std::vector<uint16_t> quads;
        // Sprite corners run in rows, two lower then two upper, so the diagonal is 1 to 2. The
        // indices cover one band and serve both: the last is 999 * 4 + 3 = 3999, which fits 16
        // bits, and Draw moves the attribute offsets to reach the second band.
        for (int q = 0; q < kSprites / 2; ++q)
            for (int k : {0, 1, 2, 2, 1, 3})
                quads.push_back(uint16_t(q * 4 + k));
        gl->glGenBuffers(1, &spriteIbo);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quads.size() * 2), quads.data(), GL_STATIC_DRAW);
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl->glEnableVertexAttribArray(1);
        // The colour is four bytes scaled to 0..1, in the slot after the position. A vertex is 12
        // bytes of position, 4 of colour and 8 of uv, 24 in all.
        gl->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
        gl->glEnableVertexAttribArray(3);
        gl->glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
        // Unbound so that later buffer or attribute calls cannot alter the sprite layout.
        gl->glBindVertexArray(0);
        // Packed so that the bytes in little-endian memory read red, green, blue, alpha: the first
        // is 255, 200, 100, 200, the colour of the engine frame's first texture.
        const uint32_t texels[2] = {0xC864C8FFu, 0xA0FFC864u};
        gl->glGenTextures(2, textures);
        for (int t = 0; t < 2; ++t)
        {
            std::vector<uint32_t> pixels(16, texels[t]);
            gl->glBindTexture(GL_TEXTURE_2D, textures[t]);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // The default minifying filter uses mipmaps. With level 0 alone the texture would be
            // incomplete and would not sample its colour.
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        Matrix4x4f projection;
        projection.MakePerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        Matrix4x4f view(Matrix4x4f::IdentityTag{});
        // The scene looks down +z but GL's clip space expects the view down -z, so z is negated: a
        // cube at z = 30 ends up at -30, in front of the camera.
        view.Get(2, 2) = -1.0f;
        viewProjection = projection * view;
        // 2,000 sprites of 4 vertices of 6 floats, 48,000 floats, allocated once and rewritten by
        // every Draw.
        spriteVertices.resize(size_t(kSprites) * 4 * 6);
        return true;
    }
    void Teardown()
    {
        gl->glDeleteProgram(cubeProgram);
        gl->glDeleteProgram(spriteProgram);
        const GLuint buffers[4] = {cubeVbo, cubeIbo, spriteVbo, spriteIbo};
        gl->glDeleteBuffers(4, buffers);
        gl->glDeleteVertexArrays(1, &cubeVao);
        gl->glDeleteVertexArrays(1, &spriteVao);
        gl->glDeleteTextures(2, textures);
    }
    // Draws one complete frame and returns its number of draw calls: 200 cubes and 2 sprite bands,
    // 202.
    int Draw()
    {
        int draws = 0;
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
        gl->glViewport(0, 0, kFrameSize, kFrameSize);
        // Whatever state the engine's device left: the frame sets its own.
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        gl->glDisable(GL_CULL_FACE);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glDepthFunc(GL_LEQUAL);
        // Clearing obeys the write masks, and the sprite part of the previous frame left depth
        // writes off. Without this line the old depth values would survive the clear.
        gl->glDepthMask(GL_TRUE);
        gl->glStencilMask(0xFF);
        gl->glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthMask(GL_TRUE);
        gl->glDisable(GL_BLEND);
        gl->glUseProgram(cubeProgram);
        gl->glBindVertexArray(cubeVao);
        // By material, as set-up sorted them: four colour changes.
        for (int m = 0; m < 4; ++m)
        {
            const float color[4] = {0.2f * float(m + 1), 0.5f, 0.3f, 1.0f};
            gl->glUniform4fv(cubeColor, 1, color);
            // Steps by four to visit the cubes that the engine's scene gives material m: for m = 1
            // these are 1, 5, 9 up to 197, fifty in all.
            for (int i = m; i < kMeshes; i += 4)
            {
                Matrix4x4f world;
                world.MakeScale(Vector3f(0.8f, 0.8f, 0.8f));
                const Vector3f p = CubePosition(i);
                // The fourth column holds the translation. The scale was written first and does
                // not touch it.
                world.Get(0, 3) = p.x, world.Get(1, 3) = p.y, world.Get(2, 3) = p.z;
                const Matrix4x4f mvp = viewProjection * world;
                gl->glUniformMatrix4fv(cubeMvp, 1, GL_FALSE, mvp.GetPtr());
                gl->glUniformMatrix4fv(cubeWorld, 1, GL_FALSE, world.GetPtr());
                gl->glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
                ++draws;
            }
        }
        // Sprites back to front: the far band, then the near one.
        float* v = spriteVertices.data();
        const float corners[4][4] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
        const uint32_t white = 0xFFFFFFFFu;
        for (int i = 0; i < kSprites; ++i)
        {
            const Vector3f p = SpritePosition(i);
            for (const auto& c : corners)
            {
                // Corners are already in world space, so the whole band draws with the
                // view-projection matrix alone. Sprite 0 sits at (-10, -6, 20) and its first
                // corner at (-10.175, -6.175, 20).
                v[0] = p.x + c[0] * 0.35f, v[1] = p.y + c[1] * 0.35f, v[2] = p.z;
                // Copies the bits as they are; an assignment would convert the integer to a float,
                // and the attribute reads this slot as four bytes.
                std::memcpy(&v[3], &white, 4);
                v[4] = c[2], v[5] = c[3];
                v += 6;
            }
        }
        // Sprites are still tested against the cubes' depth but write none, so overlapping ones
        // blend in submission order. The next frame turns writes on again before clearing.
        gl->glDepthMask(GL_FALSE);
        gl->glEnable(GL_BLEND);
        gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl->glUseProgram(spriteProgram);
        gl->glUniformMatrix4fv(spriteMvp, 1, GL_FALSE, viewProjection.GetPtr());
        gl->glBindVertexArray(spriteVao);
        gl->glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
        // Respecifies the whole buffer each frame, which lets the driver hand out new storage and
        // not wait for draws still using the old contents.
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVertices.size() * 4), spriteVertices.data(),
                         GL_STREAM_DRAW);
        for (int band = 0; band < 2; ++band)
        {
            gl->glBindTexture(GL_TEXTURE_2D, textures[band]);
            // An attribute pointer takes the array buffer bound at that moment, so the sprite
            // buffer must be bound here. Band 1 begins 1,000 * 4 * 24 = 96,000 bytes in; colour
            // and uv add their offsets of 12 and 16.
            gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24,
                                      reinterpret_cast<void*>(size_t(band) * (kSprites / 2) * 4 * 24));
            gl->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                                      reinterpret_cast<void*>(size_t(band) * (kSprites / 2) * 4 * 24 + 12));
            gl->glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 24,
                                      reinterpret_cast<void*>(size_t(band) * (kSprites / 2) * 4 * 24 + 16));
            gl->glDrawElements(GL_TRIANGLES, (kSprites / 2) * 6, GL_UNSIGNED_SHORT, nullptr);
            ++draws;
        }
        gl->glBindVertexArray(0);
        return draws;
    }
};

void BM_GLESFrame_DirectGL(benchmark::State& state)
{
    DirectFrame frame;
    if (!frame.Setup() || frame.linkFailed)
    {
        state.SkipWithError("no GLES context or the programs did not link");
        return;
    }
    // A first frame outside the timing, which also supplies the picture for the pixel count. That
    // count can be compared with the engine case's.
    frame.Draw();
    frame.gl->glFinish();
    state.counters["drawn pixels"] = double(frame.DrawnPixels());
    double draws = 0, wall = 0;
    FrameClockSamples clocks;
    for (auto _ : state)
    {
        const FrameClocks start = FrameClocks::Now();
        draws += frame.Draw();
        // Waits for the finished picture inside the timed span, matching FinishRendering in the
        // engine's case.
        frame.gl->glFinish();
        const FrameClocks spent = FrameClocks::Now().Since(start);
        state.SetIterationTime(spent.thread);
        wall += spent.wall;
        clocks.Add(spent);
    }
    state.counters["draws/frame"] = draws / double(state.iterations());
    state.counters["wall"] = wall / double(state.iterations());
    clocks.Report(state);
    frame.Teardown();
}
BENCHMARK(BM_GLESFrame_DirectGL)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame's two forward lists as the gather makes them: 2,000 sprites of
// one layer and queue at two depths, 200 meshes (distance is minus the
// squared distance from the camera at the origin).
struct SortLists
{
    // Record i refers to object i, so the comparison functions can look up details through the
    // objects array, which must outlive the sort.
    std::vector<RenderObjectData> objects;
    std::vector<RenderPassRecord> records;

    explicit SortLists(bool opaque)
    {
        const int count = opaque ? kMeshes : kSprites;
        for (int i = 0; i < count; ++i)
        {
            const Vector3f p = opaque ? CubePosition(i) : SpritePosition(i);
            RenderObjectData o{};
            // Further away means more negative: sprite 0 at (-10, -6, 20) gets -536, and sprite 25
            // at (0, -6, 20) gets -436.
            o.distance = -(p.x * p.x + p.y * p.y + p.z * p.z);
            o.queue = int16_t(opaque ? 2000 : 3000);
            o.sortingKey = kDefaultSortingKey;
            objects.push_back(o);
            RenderPassRecord r{nullptr, i, i, kForwardFirstPassBit};
            // Fills the record's order keys from the object. It must run before push_back, which
            // stores a copy.
            PackForwardOrderKeys(r, o, opaque, true);
            records.push_back(r);
        }
    }
};

// The first parameter picks the list and its order, the second whether whole records are sorted or
// SortForwardRecords does the work.
template <bool opaque, bool wholeRecords> void BM_ForwardSort(benchmark::State& state)
{
    const SortLists lists(opaque);
    std::vector<RenderPassRecord> records;
    for (auto _ : state)
    {
        // Sorting is in place, so each iteration starts from the unsorted list again; otherwise
        // all but the first would sort sorted input. The copy is timed in both forms alike.
        records = lists.records;
        JobSyncPoint join;
        if (wholeRecords && opaque)
            ParallelRenderSort(join, records.data(), records.data() + records.size(),
                               ForwardOpaqueOrder{lists.objects.data(), true});
        else if (wholeRecords)
            ParallelRenderSort(join, records.data(), records.data() + records.size(),
                               ForwardTransparentOrder{lists.objects.data(), true});
        else if (opaque)
            SortForwardRecords(join, records, ForwardOpaqueOrder{lists.objects.data(), true}, true);
        else
            SortForwardRecords(join, records, ForwardTransparentOrder{lists.objects.data(), true}, true);
        // Needed before the records are read, and before the next iteration overwrites them while
        // a job might still be sorting.
        WaitForJobSyncPoint(join);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lists.records.size()));
}
BENCHMARK_TEMPLATE(BM_ForwardSort, false, false)->Name("BM_ForwardSort_Sprites");
BENCHMARK_TEMPLATE(BM_ForwardSort, false, true)->Name("BM_ForwardSort_Sprites_WholeRecords");
BENCHMARK_TEMPLATE(BM_ForwardSort, true, false)->Name("BM_ForwardSort_Meshes");
BENCHMARK_TEMPLATE(BM_ForwardSort, true, true)->Name("BM_ForwardSort_Meshes_WholeRecords");

// Each name must match a registered case exactly, including its "/manual_time" suffix; the part
// after "@" picks a counter in place of the case's time. The number is the goal for the first
// case's figure divided by the second's, so 1.2 allows the Metal frame a fifth more than the GLES
// frame.
const BenchPair kPairs[] = {
    {"GLES frame, 2,000 sprites and 200 meshes", "BM_GLESFrame_Engine/manual_time", "BM_GLESFrame_DirectGL/manual_time",
     1.5},
    {"GLES frame, wall time", "BM_GLESFrame_Engine/manual_time@wall", "BM_GLESFrame_DirectGL/manual_time@wall", 1.0},
    {"GLES frame, CPU of all threads (median)", "BM_GLESFrame_Engine/manual_time@process_cpu_med_s",
     "BM_GLESFrame_DirectGL/manual_time@process_cpu_med_s"},
    {"Metal frame against the GLES frame, main-thread CPU", "BM_MetalFrame_Engine/manual_time",
     "BM_GLESFrame_Engine/manual_time", 1.2},
    {"Metal frame against the GLES frame, wall time", "BM_MetalFrame_Engine/manual_time@wall",
     "BM_GLESFrame_Engine/manual_time@wall", 1.2},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    // The cases rely on the engine and the job workers running, so both are started and stopped by
    // the program's hooks and not by each case.
    program.setUp = &SetUpEngineAndJobs;
    program.tearDown = &TearDownEngineAndJobs;
    return RunBenchmarkProgram(argc, argv, program);
}
