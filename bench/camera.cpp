// Camera culling: the kernel against a plain per-plane loop over the same
// boxes, and a whole renderer-list cull serial against the job ranges.
#include "Runtime/camera/RendererCulling.h"
#include "Runtime/core/threads/JobQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
BaseRenderer* const kSomeRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

struct Scene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> out;
    Plane planes[6];
    CullingInputs inputs;

    explicit Scene(int count)
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f);
        std::uniform_real_distribution<float> ext(0.1f, 3.0f);
        for (int i = 0; i < count; ++i)
        {
            SceneNode n;
            n.renderer = kSomeRenderer;
            n.layer = i % 8;
            nodes.push_back(n);
            bounds.push_back(AABB(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))));
        }
        out.resize(size_t(count));
        // A frustum looking down +z from the origin, 60 degrees, far 150.
        const float s = 0.5f, c = 0.8660254f;
        planes[0] = Plane(c, 0, s, 0);
        planes[1] = Plane(-c, 0, s, 0);
        planes[2] = Plane(0, c, s, 0);
        planes[3] = Plane(0, -c, s, 0);
        planes[4] = Plane(0, 0, 1, -0.3f);
        planes[5] = Plane(0, 0, -1, 150.0f);
        SetCullingPlanes(inputs, planes, 6);
        inputs.frustumPlanes[5] = planes[5];
    }
};

// The straightforward form: one plane at a time, leaving at the first miss.
int PlainPerPlaneCull(const Scene& s, int32_t* out)
{
    int n = 0;
    for (size_t i = 0; i < s.nodes.size(); ++i)
    {
        const SceneNode& node = s.nodes[i];
        if ((s.inputs.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.removalPending)
            continue;
        const AABB& b = s.bounds[i];
        bool inside = true;
        for (const Plane& p : s.planes)
        {
            const float d = p.normal.x * b.m_Center.x + p.normal.y * b.m_Center.y + p.normal.z * b.m_Center.z +
                            p.distance + std::fabs(p.normal.x) * b.m_Extent.x + std::fabs(p.normal.y) * b.m_Extent.y +
                            std::fabs(p.normal.z) * b.m_Extent.z;
            if (d < 0.0f)
            {
                inside = false;
                break;
            }
        }
        if (inside)
            out[n++] = int32_t(i);
    }
    return n;
}

void BM_CullKernel_Grouped(benchmark::State& state)
{
    Scene s(100000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CullRendererNodes(s.inputs, s.nodes.data(), s.bounds.data(), 0, 100000, s.out.data()));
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
BENCHMARK(BM_CameraCull_Serial)->Arg(1000)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CameraCull_Jobs(benchmark::State& state)
{
    const int count = int(state.range(0));
    Scene s(count);
    VisibleIndexList visible[kCullRendererListCount];
    AllocateIndexList(visible[kCullDynamicScene], count);
    s.inputs.rendererLists.lists[kCullDynamicScene] = {s.nodes.data(), s.bounds.data(), count};
    for (auto _ : state)
    {
        JobSyncPoint fence;
        ScheduleRendererListCulling(fence, JobSyncPoint(), s.inputs, visible);
        WaitForJobSyncPoint(fence);
        benchmark::DoNotOptimize(visible[kCullDynamicScene].size);
    }
    FreeIndexList(visible[kCullDynamicScene]);
    state.counters["workers"] = double(GetJobWorkerCount());
}
BENCHMARK(BM_CameraCull_Jobs)->Arg(1000)->Arg(10000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CreateWorkerJobQueue();
    benchmark::RunSpecifiedBenchmarks();
    DestroyWorkerJobQueue();
    benchmark::Shutdown();
    return 0;
}
