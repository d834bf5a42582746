#pragma once
// The solver's state behind the update managers, systems and probe sets.
// Everything here is touched by the worker thread only (the command queue
// hands objects over under its mutex), apart from the counters marked
// atomic, which the main thread reads.
#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Enlighten
{

struct CpuSystemState
{
    int32_t m_NumPoints = 0;
    // 4 floats per point: the light arriving (direct, environment, bounce).
    std::vector<float> m_InputLighting;
    // 3 floats per point each: the environment's light, the gathered bounce,
    // their sum (what the outputs show) and the light leaving the point.
    std::vector<float> m_Environment;
    std::vector<float> m_Bounce;
    std::vector<float> m_Indirect;
    std::vector<float> m_Exitance;
    // 3 floats per point, from the last albedo data.
    std::vector<float> m_Albedo;
    std::vector<float> m_Emission;
    // Texels written last per output, to rewrite only what changed.
    std::vector<uint32_t> m_LastOutput[2];
    bool m_Enqueued = false;
    // Resolved for the step being solved: state per dependency (null when
    // the manager does not hold that system).
    std::vector<const BaseSystem*> m_Sources;
    bool m_SolveThisStep = false;
};

struct CpuProbeSetState
{
    bool m_Enqueued = false;
    std::vector<const BaseSystem*> m_Sources;
};

// First-order spherical harmonics of an environment: per channel (L0, x, y,
// z) with irradiance(n) = L0 + (x, y, z) . n.
struct EnvironmentSh
{
    float m_Sh[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

bool ProjectEnvironment(const UpdateEnvironmentInfo& info, EnvironmentSh& out);

struct UpdateManagerState
{
    BaseUpdateManager* m_Owner = nullptr;
    UpdateManagerProperties m_Properties;

    // Worker side.
    UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Geo::GeoGuid, BaseSystem*> m_Systems;
    std::map<Geo::GeoGuid, BaseProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, InputLight> m_Lights;
    std::map<Geo::GeoGuid, EnvironmentSh> m_Environments;
    int32_t m_UpdateCounter = -1;
    uint64_t m_StepIndex = 0;
    bool m_InvalidateAll = true;

    // Read by the main thread.
    std::atomic<int32_t> m_UpdateLimit{1};
    std::atomic<int32_t> m_PendingSteps{0};
    std::atomic<uint64_t> m_CompletedSteps{0};

    // The queue.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::deque<std::unique_ptr<Command>> m_Queue;
    uint64_t m_Enqueued = 0;
    uint64_t m_Executed = 0;
    bool m_StopRequested = false;
    std::atomic<bool> m_Threaded{false};
    // The worker creates and destroys the thread group's threads.
    bool m_WorkerOwnsThreads = false;
    std::thread m_Worker;

    void Submit(std::unique_ptr<Command> command);
    void WorkerMain();
    void StartWorker();
    void StopWorker();
    void Flush();

    // Commands (worker).
    void AddSystem(BaseSystem* system);
    void RemoveSystem(Geo::GeoGuid id);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(Geo::GeoGuid id);
    void ReleaseAll();
    void Step();

    static void SetSystemMembers(BaseSystem& system, const RadSystemCore* core, const InputWorkspace* workspace,
                                 const PrecomputedVisibilityData* visibility, CpuSystemState* state);
    static void SetProbeSetMembers(BaseProbeSet& probeSet, const RadProbeSetCore* core, float* output,
                                   CpuProbeSetState* state);
    static const RadProbeSetCore* GetProbeSetCore(const BaseProbeSet& probeSet) { return probeSet.m_Core; }
    static float* GetProbeSetOutput(const BaseProbeSet& probeSet) { return probeSet.m_Output; }
    static const PrecomputedVisibilityData* GetVisibility(const BaseSystem& system) { return system.m_Visibility; }
};

// Runs the items on the thread group (or the calling thread without one).
void RunBatch(IThreadGroup* group, ITaskLimiter* limiter, TaskProcessor::Function function, void* context,
              int32_t count, const char* batchName);

// The solver's step parts.
void SolveSystemExitance(const UpdateManagerState& state, BaseSystem& system);
void GatherSystemBounce(const UpdateManagerState& state, BaseSystem& system);
void SolveProbeSet(const UpdateManagerState& state, BaseProbeSet& probeSet);

} // namespace Enlighten
