// A particle frame: 100 systems of 5,000 particles each with the usual
// modules (gravity, velocity, force and rotation over life), stepped by the
// frame driver on the calling thread alone and on the job workers, against a
// plain single-threaded structure-of-arrays loop over the same particles and
// arithmetic (the floor). And Simulate over 1e5 s, whose replay of the
// skipped span must stay bounded.
#include "core/threads/JobQueue.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/particles/internal/ForceModules.h"
#include "Runtime/particles/internal/OverLifeModules.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"
#include "Runtime/player/RegistrationLists.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace
{
constexpr int kSystems = 100;
constexpr size_t kParticles = 5000;
constexpr float kLifetime = 5.0f;
constexpr float kFrame = 1.0f / 60.0f;

std::vector<ParticleSystem*> gSystems;
int gFrame = 0;

void Configure(ParticleSystem& ps, uint32_t seed)
{
    ps.OnDeactivate();
    ps.GetMainSettings().randomSeed = seed;
    ps.GetInitialModule().maxNumParticles = int32_t(kParticles);
    ps.GetInitialModule().startLifetime.SetScalar(kLifetime);
    ps.GetInitialModule().gravityModifier = 0.5f;
    ps.GetEmissionModule().data.rate.SetScalar(float(kParticles) / kLifetime);
    ps.GetShapeModule().SetEnabled(true);
    ps.GetVelocityModule().SetEnabled(true);
    ps.GetVelocityModule().y.SetScalar(0.5f);
    ps.GetForceModule().SetEnabled(true);
    ps.GetForceModule().x.SetScalar(0.2f);
    ps.GetRotationModule().SetEnabled(true);
    ps.GetRotationModule().curve.SetScalar(1.0f);
    ps.GetSizeModule().SetEnabled(true);
    ps.GetColorModule().SetEnabled(true);
    ps.Play();
    // A full life of particles, ages spread evenly.
    ParticleArrays& p = ps.GetParticles();
    const size_t first = ps.AddParticles(p, kParticles);
    Matrix4x4f identity;
    identity.MakeIdentity();
    ps.GetInitialModule().ResetSeed(ps.GetMainSettings());
    ps.GetInitialModule().InitNewParticles(ps.GetMainSettings(), p, identity, first, 0.0f);
    for (size_t i = 0; i < kParticles; ++i)
        p.agePercent[i] = 100.0f * float(i) / float(kParticles);
}

bool StartWorld()
{
    StartObjectModelClasses();
    for (int i = 0; i < kSystems; ++i)
    {
        Velto::GameObject& go = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
        ParticleSystem& ps = *static_cast<ParticleSystem*>(go.FindComponentExact(kClassParticleSystem));
        Configure(ps, 100 + uint32_t(i));
        gSystems.push_back(&ps);
    }
    return true;
}

void StopWorld()
{
    DestroyWorkerJobQueue();
}

// Arg 0: the calling thread runs every job; 1: the job workers.
void BM_ParticleFrame(benchmark::State& state)
{
    if (state.range(0) != 0)
        CreateWorkerJobQueue();
    size_t particles = 0;
    for (auto _ : state)
    {
        UpdateAllParticleSystemsWith(kFrame, ++gFrame);
        FinishParticleSystemsFrame();
    }
    for (ParticleSystem* ps : gSystems)
        particles += ps->GetParticleCount();
    state.counters["workers"] = GetJobWorkerCount();
    state.counters["particles"] = double(particles);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSystems * int64_t(kParticles));
    if (state.range(0) != 0)
        DestroyWorkerJobQueue();
}
BENCHMARK(BM_ParticleFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: the same particles in plain arrays, the same module arithmetic
// and ageing, one thread, no frame driver.
struct PlainParticles
{
    std::vector<float> px, py, pz, vx, vy, vz, mx, my, mz, rotation, rotationSpeed, age, invLifetime;
    void Add(std::mt19937& rng)
    {
        std::uniform_real_distribution<float> u(-1, 1);
        px.push_back(0); py.push_back(0); pz.push_back(0);
        vx.push_back(u(rng)); vy.push_back(u(rng)); vz.push_back(5);
        mx.push_back(0); my.push_back(0); mz.push_back(0);
        rotation.push_back(0); rotationSpeed.push_back(0);
        age.push_back(0); invLifetime.push_back(1.0f / kLifetime);
    }
    void Kill(size_t i)
    {
        for (std::vector<float>* a : {&px, &py, &pz, &vx, &vy, &vz, &mx, &my, &mz, &rotation, &rotationSpeed, &age,
                                      &invLifetime})
        {
            (*a)[i] = a->back();
            a->pop_back();
        }
    }
};

void BM_PlainFrame(benchmark::State& state)
{
    std::mt19937 rng(7);
    std::vector<PlainParticles> systems(kSystems);
    for (PlainParticles& s : systems)
    {
        for (size_t i = 0; i < kParticles; ++i)
            s.Add(rng);
        for (size_t i = 0; i < kParticles; ++i)
            s.age[i] = 100.0f * float(i) / float(kParticles);
    }
    const float g = -9.81f * 0.5f;
    for (auto _ : state)
        for (PlainParticles& s : systems)
        {
            // One sub-step: the driver does not cut a 1/60 s frame.
            for (int step = 0; step < 1; ++step)
            {
                const float dt = kFrame;
                const size_t n = s.px.size();
                for (size_t i = 0; i < n; ++i)
                {
                    s.vy[i] += g * dt;
                    s.mx[i] = 0.0f;
                    s.my[i] = 0.5f;
                    s.mz[i] = 0.0f;
                    s.vx[i] += 0.2f * dt;
                    s.rotationSpeed[i] = 1.0f;
                }
                for (size_t i = 0; i < s.px.size();)
                {
                    s.age[i] += dt * 100.0f * s.invLifetime[i];
                    if (s.age[i] > 100.0f)
                        s.Kill(i);
                    else
                        ++i;
                }
                for (size_t i = 0; i < s.px.size(); ++i)
                {
                    s.px[i] += (s.vx[i] + s.mx[i]) * dt;
                    s.py[i] += (s.vy[i] + s.my[i]) * dt;
                    s.pz[i] += (s.vz[i] + s.mz[i]) * dt;
                    s.rotation[i] += s.rotationSpeed[i] * dt;
                }
                while (s.px.size() < kParticles)
                    s.Add(rng);
            }
            benchmark::DoNotOptimize(s.px.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSystems * int64_t(kParticles));
}
BENCHMARK(BM_PlainFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// A system resumed after a long time: only the last life is stepped, and the
// emission carry of the skipped span is replayed at the cost of one cycle.
void BM_SimulateLongSpan(benchmark::State& state)
{
    ParticleSystem& ps = *gSystems.front();
    for (auto _ : state)
    {
        ps.Simulate(100000.0f, true);
        benchmark::DoNotOptimize(ps.GetParticleCount());
    }
    Configure(ps, 100);
}
BENCHMARK(BM_SimulateLongSpan)->UseRealTime()->Unit(benchmark::kMillisecond);

const BenchPair kPairs[] = {
    {"particle frame, one thread vs the plain loop", "BM_ParticleFrame/0/real_time", "BM_PlainFrame/real_time"},
    {"particle frame, job workers vs the plain loop", "BM_ParticleFrame/1/real_time", "BM_PlainFrame/real_time"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &StartWorld;
    program.tearDown = &StopWorld;
    return RunBenchmarkProgram(argc, argv, program);
}
