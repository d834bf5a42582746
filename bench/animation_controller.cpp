// Controllers stepped per frame: 100 controllers of 3 layers, each layer a
// state machine of 10 states (a 2D freeform blend tree of 5 clips, a 1D tree
// of 3, single clips) cross-fading on exit times, stepped and evaluated
// through their slot playables every frame; against the same clips blended
// with the same weights by a hand-written loop (the floor). Allocations are
// counted per frame: the state machines allocate only the playables of a
// state that starts, which a recycling playable allocator serves from its
// free lists, so the goal is 0.
#include "tests/animation/kinetra/ControllerTestSupport.h"

#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using databuild::BlendTreeDescription;
constexpr int kControllers = 100;
constexpr int kLayers = 3;
constexpr int kStates = 10;
constexpr float kFrame = 1.0f / 60.0f;

// Free lists by block size: what a playable allocator does once warm.
class RecyclingAllocator final : public kinetra::memory::Allocator
{
public:
    ~RecyclingAllocator()
    {
        for (auto& list : m_Free)
            for (void* p : list.blocks)
                std::free(Header(p));
    }
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        (void)alignment; // 16 at most for playables
        for (auto& list : m_Free)
            if (list.size == size && !list.blocks.empty())
            {
                void* p = list.blocks.back();
                list.blocks.pop_back();
                return p;
            }
        uint64_t* h = static_cast<uint64_t*>(std::aligned_alloc(16, size + 16 + (16 - size % 16) % 16));
        h[0] = size;
        return h + 2;
    }
    void Deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        const uint64_t size = *Header(p);
        for (auto& list : m_Free)
            if (list.size == size)
            {
                list.blocks.push_back(p);
                return;
            }
        m_Free.push_back({size, {}});
        m_Free.back().blocks.reserve(4096);
        m_Free.back().blocks.push_back(p);
    }

private:
    static uint64_t* Header(void* p) { return static_cast<uint64_t*>(p) - 2; }
    struct List
    {
        uint64_t size;
        std::vector<void*> blocks;
    };
    std::vector<List> m_Free;
};

databuild::ControllerDescription Description()
{
    databuild::ControllerDescription c;
    for (int l = 0; l < kLayers; ++l)
    {
        databuild::StateMachineDescription sm;
        sm.name = "Layer" + std::to_string(l);
        for (int s = 0; s < kStates; ++s)
        {
            databuild::StateDescription state;
            state.name = "S" + std::to_string(s);
            const int base = l * 5;
            state.motions = {
                s == 0   ? BlendTreeDescription::Blend2d(kinetra::kBlendFreeformCartesian2d, "X", "Y",
                                                         {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}},
                                                         {base, base + 1, base + 2, base + 3, base + 4})
                : s == 1 ? BlendTreeDescription::Blend1d("X", {-1, 0, 1}, {base, base + 1, base + 2})
                         : BlendTreeDescription::Leaf(base + s % 5)};
            databuild::TransitionDescription t;
            t.destination = "S" + std::to_string((s + 1) % kStates);
            t.hasExitTime = true;
            t.exitTime = s == 0 ? 3.0f : 0.9f; // the tree plays three cycles
            t.duration = 0.25f;
            state.transitions = {t};
            sm.states.push_back(state);
        }
        c.stateMachines.push_back(sm);
        c.layers.push_back({sm.name, uint32_t(l), 0, l == 0 ? 1.0f : 0.5f});
    }
    c.parameters = {{"X", kinetra::kFloatType}, {"Y", kinetra::kFloatType}};
    return c;
}

struct Scene
{
    RecyclingAllocator playables;
    std::vector<std::unique_ptr<kinetra_test::ControllerRig>> rigs;
    float time = 0;

    explicit Scene(bool recycle)
    {
        for (int i = 0; i < kControllers; ++i)
        {
            auto rig = std::make_unique<kinetra_test::ControllerRig>();
            for (int k = 0; k < kLayers * 5; ++k)
                rig->AddRampClip(float(k), float(k) + 1.0f, 0.5f + 0.1f * float(k % 5));
            rig->Build(Description());
            if (recycle)
                rig->context.m_PlayableAllocator = &playables;
            rigs.push_back(std::move(rig));
        }
    }
    ~Scene()
    {
        // The slot subtrees go back to the allocator that made them.
        for (auto& rig : rigs)
            for (auto& perMachine : rig->roots)
                for (Playable* root : perMachine)
                    for (uint32_t i = 0; i < root->GetInputCount(); ++i)
                    {
                        Playable* p = root->GetInput(i);
                        DisconnectPlayableInput(root, int32_t(i));
                        kinetra::GetPlainStateMachinePlayables().DestroySubtree(p, *rig->context.m_PlayableAllocator);
                    }
    }

    // One frame: parameters moved, every controller stepped and its layers
    // read.
    float Frame()
    {
        time += kFrame;
        float sum = 0;
        for (int i = 0; i < kControllers; ++i)
        {
            kinetra_test::ControllerRig& rig = *rigs[i];
            const float phase = time * 0.7f + float(i) * 0.1f;
            rig.SetFloat("X", std::cos(phase));
            rig.SetFloat("Y", std::sin(phase * 1.3f));
            rig.Step(kFrame);
            for (int l = 0; l < kLayers; ++l)
                sum += rig.layerWeights[l] * rig.Value(uint32_t(l));
        }
        return sum;
    }
};

void RunControllers(benchmark::State& state, bool recycle)
{
    Scene scene(recycle);
    for (int warm = 0; warm < 600; ++warm) // ten seconds: every state played and every pool warm
    {
        PlayableStoragePool::Get().Replenish();
        benchmark::DoNotOptimize(scene.Frame());
    }
    long allocations = 0;
    for (auto _ : state)
    {
        // What the director does at the start of each frame, before any
        // graph runs: refill the port storage classes that ran dry.
        PlayableStoragePool::Get().Replenish();
        g_Allocations = 0;
        StartCounting();
        benchmark::DoNotOptimize(scene.Frame());
        StopCounting();
        allocations += g_Allocations.load();
    }
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
}

void BM_ControllersFrame(benchmark::State& state) { RunControllers(state, true); }
void BM_ControllersFrameHeapPlayables(benchmark::State& state) { RunControllers(state, false); }

// The floor: the clips each layer plays at the weights the controllers
// give them, sampled and summed by hand (no state machines, no graph).
void BM_HandWrittenBlend(benchmark::State& state)
{
    Scene scene(true);
    for (int warm = 0; warm < 600; ++warm)
        benchmark::DoNotOptimize(scene.Frame());
    struct Leaf
    {
        const kinetra::ClipMuscleConstant* clip;
        kinetra::StreamedClipCache* cache;
        float weight;
        float time;
    };
    // Per controller and layer: the weighted clips of the frame, as the
    // graph holds them now.
    std::vector<std::vector<Leaf>> leaves(kControllers * kLayers);
    for (int i = 0; i < kControllers; ++i)
        for (int l = 0; l < kLayers; ++l)
        {
            kinetra_test::ControllerRig& rig = *scene.rigs[i];
            Playable* root = rig.roots[l][0];
            for (uint32_t port = 0; port < 2; ++port)
            {
                Playable* mixer = root->GetInput(port);
                if (mixer == nullptr || root->GetInputWeight(int32_t(port)) == 0)
                    continue;
                for (uint32_t j = 0; j < mixer->GetInputCount(); ++j)
                {
                    kinetra::StateClipFields* f = kinetra::GetPlainStateMachinePlayables().GetClipFields(mixer->GetInput(j));
                    if (f == nullptr)
                        continue;
                    const uint32_t c = uint32_t(f->m_Clip - rig.clips.data());
                    leaves[i * kLayers + l].push_back({rig.played[c].constant, rig.played[c].cache,
                                                       root->GetInputWeight(int32_t(port)) * mixer->GetInputWeight(int32_t(j)),
                                                       float(f->m_Time)});
                }
            }
        }
    float t = 0;
    for (auto _ : state)
    {
        t += kFrame;
        float sum = 0;
        for (auto& layer : leaves)
            for (Leaf& leaf : layer)
            {
                const float length = leaf.clip->m_StopTime - leaf.clip->m_StartTime;
                const float at = std::fmod(leaf.time + t, length);
                sum += leaf.weight * kinetra::SampleClipCurve(*leaf.clip->m_Clip, at, *leaf.cache, 0);
            }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ControllersFrame);
BENCHMARK(BM_ControllersFrameHeapPlayables);
BENCHMARK(BM_HandWrittenBlend);

const BenchPair kPairs[] = {
    {"100 controllers x 3 layers per frame vs the same clips blended by hand", "BM_ControllersFrame",
     "BM_HandWrittenBlend"},
};
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgramWithPairs(kPairs));
}
