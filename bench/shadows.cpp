// Per-object light lists (1,000 renderers x 8 lights), serial against the
// job ranges; shadow caster culling of 10,000 casters for a directional light
// with 4 cascades, against a plain loop over all casters with the same
// planes and filter.
#include "Runtime/GI/Light.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/shadows/PerObjectLights.h"
#include "Runtime/camera/shadows/ShadowCulling.h"
#include "core/threads/JobQueue.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The least a renderer can be: it draws nothing, has no materials and sits on layer 0, which the
// all-ones masks used below let through. What is timed is therefore the list building and culling,
// not rendering.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const VertexChannelBindings&) override {}
    int BaseGetLayer() const override { return 0; }
    int BaseGetMaterialCount() const override { return 0; }
    PPtr<Material> BaseGetMaterial(int) const override { return PPtr<Material>(); }
    void BaseUpdateTransformInfo() override {}
};

// One row per renderer for the light list benchmarks. The renderer pointer is borrowed from
// LitScene::renderers, which must live as long as the row.
struct Record
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    BaseRenderer* renderer = nullptr;
};

// Runs as the program's setup. The quality settings must be in their manager slot before shadow
// culling, and the worker queue must exist before a job is scheduled. The shadow distance of 150
// matches the one CasterScene puts in its camera data, so change both together.
bool Start()
{
    StartObjectModelClasses();
    QualitySettings* quality = NewObject<QualitySettings>();
    quality->Reset();
    QualitySetting level;
    level.name = "Bench";
    level.shadows = 2;
    level.shadowDistance = 150.0f;
    level.shadowCascades = 4;
    quality->SetLevels({level}, 0);
    SetManagerSlot(kQualitySettingsSlot, quality);
    CreateWorkerJobQueue();
    return true;
}

void Stop()
{
    DestroyWorkerJobQueue();
}

// ---- per-object light lists --------------------------------------------------

struct LitScene
{
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<Record> records;
    ActiveLights lights;

    // The fixed seed gives the same scene in each run, so results can be compared. Renderers are
    // boxes with a half size of 1, spread over 80 x 80 units and only 8 units high. The records
    // hold raw pointers, which stay valid while the vector grows because each renderer has its own
    // allocation.
    LitScene()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-40.0f, 40.0f);
        for (int i = 0; i < 1000; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>());
            Record r;
            const Vector3f c(pos(rng), pos(rng) * 0.1f, pos(rng));
            r.worldMatrix.MakeTranslation(c);
            r.worldAABB = AABB(c, Vector3f(1, 1, 1));
            r.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
            r.renderer = renderers.back().get();
            records.push_back(r);
        }
        for (int i = 0; i < 8; ++i)
        {
            Light* light = NewObject<Light>();
            light->Reset();
            // Light 0 is directional and the other seven are point lights. This order has to agree
            // with the counts set below, 1 and 7, which describe the same array. Importance rises
            // from 1 to 8, so no two lights tie.
            light->SetType(i == 0 ? kLightDirectional : kLightPoint);
            ActiveLight a;
            a.light = light;
            a.type = light->GetType();
            a.cullingMask = 0xFFFFFFFFu;
            a.importance = 1.0f + float(i);
            a.position = Vector3f(pos(rng), 0.0f, pos(rng));
            a.range = 20.0f;
            a.bounds = AABB(a.position, Vector3f(20, 20, 20));
            lights.lights.push_back(a);
        }
        lights.counts[kActiveDirectional] = 1;
        lights.counts[kActiveOnscreenPoint] = 7;
    }
};

LitScene& GetLitScene()
{
    static LitScene scene;
    return scene;
}

// Serial and parallel runs share the scene, the view and this code, and differ only in the flag.
// The view points into the scene's records, so they must not be resized while it is in use.
void RunLightLists(benchmark::State& state, bool serial)
{
    LitScene& s = GetLitScene();
    PerObjectLightSettings settings;
    settings.serial = serial;
    const LitRecordView view = MakeLitRecordView(s.records.data(), int(s.records.size()));
    PerObjectLightOutput out;
    for (auto _ : state)
    {
        JobSyncPoint fence;
        SchedulePerObjectLightLists(fence, settings, view, s.lights, out);
        // The wait comes before the output is read and before the next iteration schedules into
        // the same object. Without it two rounds could write to it at once.
        WaitForJobSyncPoint(fence);
        benchmark::DoNotOptimize(out.lights.data());
    }
    state.counters["pairs"] = double(out.lights.size());
    state.counters["workers"] = double(GetJobWorkerCount());
}

void BM_PerObjectLights_Serial(benchmark::State& state)
{
    RunLightLists(state, true);
}
// The jobs may run on worker threads, whose work the main thread's CPU time would miss, so
// wall-clock time is used. It also adds "/real_time" to the benchmark's name.
BENCHMARK(BM_PerObjectLights_Serial)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PerObjectLights_Jobs(benchmark::State& state)
{
    RunLightLists(state, false);
}
BENCHMARK(BM_PerObjectLights_Jobs)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- shadow caster culling ---------------------------------------------------

struct CasterScene
{
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> out;
    // The scene points into nodes and bounds, and data points at scene. After construction the
    // vectors must not grow and the object must not be copied or moved, or those pointers would
    // refer to the wrong memory.
    CullingInputs scene;
    CameraShadowData data;
    ActiveLights lights;
    ShadowCasterPlanes planes;

    CasterScene()
    {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> pos(-150.0f, 150.0f);
        std::uniform_real_distribution<float> ext(0.2f, 3.0f);
        for (int i = 0; i < 10000; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>());
            SceneNode n;
            n.renderer = renderers.back().get();
            nodes.push_back(n);
            bounds.push_back(AABB(Vector3f(pos(rng), pos(rng) * 0.3f, pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))));
        }
        // Sized for the case where every caster survives, so the plain loop can write its indices
        // without a bounds check or an allocation.
        out.resize(nodes.size());
        scene.rendererLists.lists[kCullDynamicScene] = {nodes.data(), bounds.data(), int32_t(nodes.size())};

        // A camera at the origin looking down +x; the sun shines down +z
        // (its transform is the identity).
        Matrix4x4f projection;
        projection.MakePerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
        Matrix4x4f view;
        view.MakeFromAxes(Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(-1, 0, 0));
        data.cullingViewProjection = data.cameraViewProjection = projection * view;
        InvertMatrixGaussJordan(data.cullingViewProjection, data.clipToWorld);
        ExtractFrustumPlanes(data.cullingViewProjection, data.frustumPlanes);
        data.position = Vector3f(0, 0, 0);
        data.viewDirection = Vector3f(1, 0, 0);
        data.nearPlane = 0.3f;
        data.farPlane = 1000.0f;
        data.shadowDistance = 150.0f;
        // The shadow distance as a share of the far plane: 150 / 1000 = 0.15. It has to follow if
        // either of them changes.
        data.farFraction = 0.15f;
        // Replaces the far plane with one at the shadow distance. The signed distance is 150 - x,
        // so a point at x = 100 gives 50 and is inside, while x = 160 gives -10 and is outside.
        // This must come after the planes are extracted, which would overwrite it, and before the
        // caster planes are derived from them.
        data.frustumPlanes[5] = Plane(Vector3f(-1, 0, 0), 150.0f);
        data.sceneParameters = &scene;

        Light* sun = NewObject<Light>();
        sun->Reset();
        sun->SetType(kLightDirectional);
        ActiveLight a;
        a.light = sun;
        a.type = kLightDirectional;
        lights.lights.push_back(a);
        // These planes are worked out once, for the plain loop and the counter. The culling call
        // in the jobs benchmark is not given them.
        CalculateShadowCasterPlanes(false, data.frustumPlanes, data.clipToWorld, data.position, kLightDirectional,
                                    Matrix4x4f::identity, planes, 1.0f, data.farFraction);
    }
};

CasterScene& GetCasterScene()
{
    static CasterScene scene;
    return scene;
}

void BM_ShadowCasterCulling_Jobs(benchmark::State& state)
{
    CasterScene& s = GetCasterScene();
    size_t survivors = 0;
    for (auto _ : state)
    {
        ShadowCullingInputs record;
        // Index 0 is the sun, the only light in the scene's list.
        record.lightIndex = 0;
        ShadowCullingInputs* records[1] = {&record};
        CullShadowCasters(s.data, s.lights, kRenderPathForward, 0xFFFFFFFFu, records, 1, JobSyncPoint());
        // The visible list belongs to the jobs until this fence is done, so its size is read only
        // afterwards.
        WaitForJobSyncPoint(record.fence);
        survivors = size_t(record.visible[kCullDynamicScene].size);
        benchmark::DoNotOptimize(survivors);
    }
    state.counters["casters"] = double(survivors);
    state.counters["planes"] = double(s.planes.count);
}
BENCHMARK(BM_ShadowCasterCulling_Jobs)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The straightforward form: every caster against every plane in turn, then
// the same filter.
void BM_ShadowCasterCulling_PlainLoop(benchmark::State& state)
{
    CasterScene& s = GetCasterScene();
    size_t survivors = 0;
    for (auto _ : state)
    {
        int n = 0;
        for (size_t i = 0; i < s.nodes.size(); ++i)
        {
            const SceneNode& node = s.nodes[i];
            // The filter comes first here, so a caster that is left out costs no plane tests.
            if (node.renderer == nullptr || node.renderer->GetCastShadowsMode() == 0)
                continue;
            const AABB& b = s.bounds[i];
            bool inside = true;
            for (int p = 0; p < s.planes.count && inside; ++p)
            {
                const Plane& pl = s.planes.planes[p];
                // Distance of the box's centre plus the box's reach along the plane normal. With
                // the plane at x = 150, a box centred at x = 151 with half size 2 gives -1 + 2 = 1
                // and stays; at x = 153 it gives -3 + 2 = -1 and is dropped. Only a box wholly
                // behind a single plane fails, and the first such plane ends the loop.
                inside = pl.GetDistanceToPoint(b.m_Center) + std::fabs(pl.normal.x) * b.m_Extent.x +
                             std::fabs(pl.normal.y) * b.m_Extent.y + std::fabs(pl.normal.z) * b.m_Extent.z >=
                         0.0f;
            }
            // n never exceeds i, so the write stays within out.
            if (inside)
                s.out[size_t(n++)] = int32_t(i);
        }
        survivors = size_t(n);
        benchmark::DoNotOptimize(s.out.data());
    }
    state.counters["casters"] = double(survivors);
}
BENCHMARK(BM_ShadowCasterCulling_PlainLoop)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The names need the "/real_time" ending that UseRealTime adds, or they would not match the
// benchmarks registered above.
const BenchPair kPairs[] = {
    {"per-object light lists, jobs vs serial", "BM_PerObjectLights_Jobs/real_time",
     "BM_PerObjectLights_Serial/real_time", 0.0},
    {"shadow caster culling vs plain loop", "BM_ShadowCasterCulling_Jobs/real_time",
     "BM_ShadowCasterCulling_PlainLoop/real_time", 0.5},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    // Setup and teardown are passed as functions so that the worker queue exists around the
    // benchmarks. The scenes are built later, when a benchmark first asks for them, because their
    // lights need the classes Start registers.
    program.setUp = &Start;
    program.tearDown = &Stop;
    return RunBenchmarkProgram(argc, argv, program);
}
