// The update managers: the command queue, the worker thread that runs it in
// call order, and the commands the host enqueues.
#include "Platform/enlighten/internal/EnlightenSolver.h"
#include "core/threads/Thread.h"

#include <cstring>
#include <new>

namespace Enlighten
{

namespace
{

// A command made of a member call on the state.
template <class F>
class StateCommand final : public Command
{
public:
    // The function is stored by value because it may run after the enqueueing call has returned;
    // its captures must therefore be copies or pointers that stay valid. The state is held by
    // reference and must outlive the command.
    StateCommand(UpdateManagerState& state, F function) : m_State(state), m_Function(function) {}
    void Execute(IUpdateManager&) override { m_Function(m_State); }

private:
    UpdateManagerState& m_State;
    F m_Function;
};

// Deduces the lambda's type, which callers could not write out as a template argument.
template <class F>
std::unique_ptr<Command> MakeCommand(UpdateManagerState& state, F function)
{
    return std::make_unique<StateCommand<F>>(state, function);
}

} // namespace

// ---- The queue ----------------------------------------------------------

void UpdateManagerState::Submit(std::unique_ptr<Command> command)
{
    // Without a worker the command runs here, on the calling thread, and is finished when Submit
    // returns.
    if (!m_Threaded.load(std::memory_order_acquire))
    {
        command->Execute(*m_Owner);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(std::move(command));
        // Counted under the same lock as the push, so a ticket taken in Flush covers exactly the
        // commands queued so far.
        ++m_Enqueued;
    }
    // Notifying after the lock is dropped keeps the worker from waking only to wait for the mutex.
    m_Wake.notify_one();
}

void UpdateManagerState::WorkerMain()
{
    SetCurrentThreadName("EnlightenUpdate");
    // In threaded mode the group's threads are created and destroyed on the worker itself; without
    // a worker the manager's constructor and destructor do it.
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->CreateThreads();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // The condition is tested under the lock before sleeping, so a command queued before the
        // wait is not missed and a spurious wakeup does no harm.
        m_Wake.wait(lock, [this] { return !m_Queue.empty() || m_StopRequested; });
        // Waking with an empty queue can only mean that a stop was requested.
        if (m_Queue.empty())
            break;
        std::unique_ptr<Command> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // The lock is released while the command runs, so other threads can keep queueing and the
        // command may itself submit more without a deadlock.
        lock.unlock();
        command->Execute(*m_Owner);
        // Destroyed before it is counted, so anything the command captured is gone too once Flush
        // returns.
        command.reset();
        lock.lock();
        ++m_Executed;
        m_Done.notify_all();
    }
    lock.unlock();
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->DestroyThreads();
}

void UpdateManagerState::StartWorker()
{
    // Set before the thread starts, so that commands go to the queue from here on instead of
    // running on the caller.
    m_Threaded.store(true, std::memory_order_release);
    m_Worker = std::thread([this] { WorkerMain(); });
}

// Runs what is queued first: the stop request is only seen on an empty queue.
void UpdateManagerState::StopWorker()
{
    // Not joinable means never started or already stopped, so the destructor can call this again
    // after the host did.
    if (!m_Worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_StopRequested = true;
    }
    m_Wake.notify_one();
    m_Worker.join();
    // Cleared only after the join, so a command that then runs directly on its caller cannot
    // overlap with one on the worker.
    m_Threaded.store(false, std::memory_order_release);
}

// Waits for what was queued at the time of the call. With 7 enqueued and 5 executed it waits until
// 7 are done; an eighth added meanwhile does not prolong it. Do not call it from a command on the
// worker: that command is counted only after it returns, so the wait would not end.
void UpdateManagerState::Flush()
{
    if (!m_Threaded.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    const uint64_t ticket = m_Enqueued;
    m_Done.wait(lock, [this, ticket] { return m_Executed >= ticket; });
}

// ---- Worker-side object changes ----------------------------------------

void UpdateManagerState::AddSystem(BaseSystem* system)
{
    // The map takes over the system. If the id is already present, emplace leaves the old entry in
    // place, and the old system is then released and its pointer replaced.
    auto [it, inserted] = m_Systems.emplace(system->GetId(), system);
    if (!inserted)
    {
        it->second->Release();
        it->second = system;
    }
    m_InvalidateAll = true;
}

void UpdateManagerState::RemoveSystem(Geo::GeoGuid id)
{
    auto it = m_Systems.find(id);
    if (it == m_Systems.end())
        return;
    // Release frees the object, so pointers obtained earlier from FindSystem are invalid after
    // this. An unknown id is ignored above.
    it->second->Release();
    m_Systems.erase(it);
}

void UpdateManagerState::AddProbeSet(BaseProbeSet* probeSet)
{
    auto [it, inserted] = m_ProbeSets.emplace(probeSet->GetId(), probeSet);
    if (!inserted)
    {
        it->second->Release();
        it->second = probeSet;
    }
}

void UpdateManagerState::RemoveProbeSet(Geo::GeoGuid id)
{
    auto it = m_ProbeSets.find(id);
    if (it == m_ProbeSets.end())
        return;
    it->second->Release();
    m_ProbeSets.erase(it);
}

// Frees every object the maps own. It takes no lock, so the worker must have stopped, as the
// manager's destructor ensures.
void UpdateManagerState::ReleaseAll()
{
    for (auto& entry : m_Systems)
        entry.second->Release();
    m_Systems.clear();
    for (auto& entry : m_ProbeSets)
        entry.second->Release();
    m_ProbeSets.clear();
}

// ---- The managers ------------------------------------------------------

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties, bool threaded)
    : m_State(new UpdateManagerState())
{
    // Owner and properties must be in place before StartWorker, because the worker reads both
    // without taking the lock for them.
    m_State->m_Owner = this;
    m_State->m_Properties = properties;
    m_State->m_WorkerOwnsThreads = threaded;
    if (threaded)
        m_State->StartWorker();
    else if (properties.m_ThreadGroup)
        properties.m_ThreadGroup->CreateThreads();
}

BaseUpdateManager::~BaseUpdateManager()
{
    // The order matters: stopping first runs the queued commands, so systems and probe sets still
    // waiting to be added reach the maps and are released with the others. The state goes last,
    // since the queued commands refer to it.
    m_State->StopWorker();
    m_State->ReleaseAll();
    if (IThreadGroup* group = m_State->m_Properties.m_ThreadGroup)
    {
        // Tests the mode chosen at construction, not m_Threaded, which StopWorker has cleared by
        // now. Otherwise the threads would be destroyed a second time after the worker did so.
        if (!m_State->m_WorkerOwnsThreads)
            group->DestroyThreads();
        group->Release();
    }
    delete m_State;
}

void BaseUpdateManager::Release()
{
    void* block = dynamic_cast<void*>(this);
    this->~BaseUpdateManager();
    GEO_ALIGNED_FREE(block, "update manager");
}

CpuUpdateManager* CpuUpdateManager::Create(const UpdateManagerProperties& properties)
{
    // Allocated this way because Release destroys the object in place and returns the block with
    // GEO_ALIGNED_FREE. A failed allocation gives null.
    void* block = GEO_ALIGNED_MALLOC(sizeof(CpuUpdateManager), alignof(CpuUpdateManager), "CpuUpdateManager");
    return block ? new (block) CpuUpdateManager(properties) : nullptr;
}

MultithreadCpuUpdateManager* MultithreadCpuUpdateManager::Create(const UpdateManagerProperties& properties)
{
    void* block = GEO_ALIGNED_MALLOC(sizeof(MultithreadCpuUpdateManager), alignof(MultithreadCpuUpdateManager),
                                     "MultithreadCpuUpdateManager");
    return block ? new (block) MultithreadCpuUpdateManager(properties) : nullptr;
}

CpuSystem* BaseUpdateManager::CreateSystem()
{
    void* block = GEO_ALIGNED_MALLOC(sizeof(CpuSystem), alignof(CpuSystem), "CpuSystem");
    return block ? new (block) CpuSystem() : nullptr;
}

void BaseUpdateManager::Update()
{
    // Counted before the command is submitted, so IsBusy sees the step while it is still waiting
    // in the queue.
    m_State->m_PendingSteps.fetch_add(1, std::memory_order_acq_rel);
    m_State->Submit(MakeCommand(*m_State, [](UpdateManagerState& s) { s.Step(); }));
}

void BaseUpdateManager::FlushCommands()
{
    m_State->Flush();
}

void BaseUpdateManager::StopWorker()
{
    m_State->StopWorker();
}

bool BaseUpdateManager::IsBusy()
{
    // Busy once the pending steps reach the limit: with a limit of 2, one pending step is not busy
    // and two are.
    return m_State->m_PendingSteps.load(std::memory_order_acquire) >=
           m_State->m_UpdateLimit.load(std::memory_order_acquire);
}

bool BaseUpdateManager::IsWorkerThreaded() const
{
    return m_State->m_Threaded.load(std::memory_order_acquire);
}

uint64_t BaseUpdateManager::GetCompletedSteps() const
{
    return m_State->m_CompletedSteps.load(std::memory_order_acquire);
}

namespace
{

// Checks that the parts belong together before a system is built: same system id, same point count
// in transfer and workspace, and in the visibility data if given. Visibility is optional.
bool SystemDataFit(const RadSystemCore* core, const InputWorkspace* workspace,
                   const PrecomputedVisibilityData* visibility)
{
    if (!core || !core->m_Transfer || !workspace || workspace->m_SystemId != core->m_SystemId ||
        workspace->m_NumPoints != core->m_Transfer->m_NumPoints)
        return false;
    if (visibility && visibility->m_NumPoints != workspace->m_NumPoints)
        return false;
    for (int32_t i = 0; i < workspace->m_NumPoints; ++i)
    {
        const InputPoint& p = workspace->m_Points[i];
        // One point outside the albedo image rejects the whole system. With a width of 16, x = 15
        // passes and x = 16 fails.
        if (p.m_AlbedoX >= core->m_AlbedoWidth || p.m_AlbedoY >= core->m_AlbedoHeight)
            return false;
    }
    return true;
}

} // namespace

BaseSystem* BaseUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                              const PrecomputedVisibilityData* visibility, int32_t outputs)
{
    if (!SystemDataFit(core, workspace, visibility))
        return nullptr;
    CpuSystem* system = CreateSystem();
    if (!system)
        return nullptr;
    auto* state = new CpuSystemState();
    const size_t n = size_t(workspace->m_NumPoints);
    state->m_NumPoints = workspace->m_NumPoints;
    // Lighting takes four floats per point, the other arrays three: 10 points give 40 and 30. All
    // start at zero.
    state->m_InputLighting.assign(n * 4, 0.0f);
    state->m_Indirect.assign(n * 3, 0.0f);
    state->m_Environment.assign(n * 3, 0.0f);
    state->m_Bounce.assign(n * 3, 0.0f);
    state->m_Exitance.assign(n * 3, 0.0f);
    state->m_Albedo.assign(n * 3, 0.0f);
    state->m_Emission.assign(n * 3, 0.0f);
    const size_t texels = size_t(core->m_OutputWidth) * size_t(core->m_OutputHeight);
    state->m_LastOutput[0].assign(texels, 0);
    state->m_LastOutput[1].assign(texels, 0);
    // Must come before AllocateOutput, which takes the image size from the core and returns null
    // without one.
    UpdateManagerState::SetSystemMembers(*system, core, workspace, visibility, state);
    if (outputs)
    {
        IGpuTextureAllocator* allocator = m_State->m_Properties.m_GpuTextureAllocator;
        const int32_t format = m_State->m_Properties.m_IrradianceOutputFormat;
        system->AllocateOutput(allocator, 0, format);
        // Slot 1 is filled only for cores that have the directional output; otherwise its pointer
        // is not set here.
        if (core->m_Flags & kRadSystemHasDirectionalOutput)
            system->AllocateOutput(allocator, 1, format);
    }
    return system;
}

BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, const void*, int32_t, int32_t coefficients,
                                                  float* output)
{
    // 4 coefficients per channel is the one probe output of this solver.
    if (!core || !core->m_Transfer || !output || coefficients != 4)
        return nullptr;
    struct CpuProbeSet final : BaseProbeSet
    {
    };
    void* block = GEO_ALIGNED_MALLOC(sizeof(CpuProbeSet), alignof(CpuProbeSet), "CpuProbeSet");
    if (!block)
        return nullptr;
    CpuProbeSet* probeSet = new (block) CpuProbeSet();
    // The output buffer is passed on as a pointer and stays the caller's.
    UpdateManagerState::SetProbeSetMembers(*probeSet, core, output, new CpuProbeSetState());
    return probeSet;
}

void BaseUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // The limit is stored at once, so IsBusy follows it from this call on. The full set of
    // properties goes through the queue and takes effect in order with the steps.
    m_State->m_UpdateLimit.store(properties.m_UpdateLimit, std::memory_order_release);
    m_State->Submit(MakeCommand(*m_State, [properties](UpdateManagerState& s) { s.m_WorkerProperties = properties; }));
}

bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    // Only a system of a manager, given once.
    if (!system || !system->GetSolverState() || system->GetSolverState()->m_Enqueued)
        return false;
    // Set on the calling thread before submitting, so a second call is refused even while the
    // first is still queued. On true the manager owns the system; on false ownership does not
    // change.
    system->GetSolverState()->m_Enqueued = true;
    m_State->Submit(MakeCommand(*m_State, [system](UpdateManagerState& s) { s.AddSystem(system); }));
    return true;
}

bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (!probeSet || !probeSet->GetSolverState() || probeSet->GetSolverState()->m_Enqueued)
        return false;
    probeSet->GetSolverState()->m_Enqueued = true;
    m_State->Submit(MakeCommand(*m_State, [probeSet](UpdateManagerState& s) { s.AddProbeSet(probeSet); }));
    return true;
}

void BaseUpdateManager::EnqueueRemoveSystem(const RemoveInfo& info)
{
    // The id is copied out because the info reference may be gone when the worker runs the
    // command.
    const Geo::GeoGuid id = info.m_ObjectId;
    m_State->Submit(MakeCommand(*m_State, [id](UpdateManagerState& s) { s.RemoveSystem(id); }));
}

void BaseUpdateManager::EnqueueRemoveProbeSet(const RemoveInfo& info)
{
    const Geo::GeoGuid id = info.m_ObjectId;
    m_State->Submit(MakeCommand(*m_State, [id](UpdateManagerState& s) { s.RemoveProbeSet(id); }));
}

void BaseUpdateManager::EnqueueRemoveLight(Geo::GeoGuid light)
{
    m_State->Submit(MakeCommand(*m_State, [light](UpdateManagerState& s) {
        s.m_Lights.erase(light);
        s.m_InvalidateAll = true;
    }));
}

void BaseUpdateManager::EnqueueRemoveEnvironment(Geo::GeoGuid environment)
{
    m_State->Submit(MakeCommand(*m_State, [environment](UpdateManagerState& s) {
        s.m_Environments.erase(environment);
        s.m_InvalidateAll = true;
    }));
}

// The record is copied into the command; the four integer arguments are ignored.
void BaseUpdateManager::EnqueueUpdateLight(Geo::GeoGuid light, const InputLight& record, int32_t, int32_t, int32_t,
                                           int32_t)
{
    m_State->Submit(MakeCommand(*m_State, [light, record](UpdateManagerState& s) {
        // Inserts a new light or overwrites the one with this id, so adding and updating are the
        // same call.
        s.m_Lights[light] = record;
        s.m_InvalidateAll = true;
    }));
}

void BaseUpdateManager::EnqueueUpdateEnvironment(const UpdateEnvironmentInfo& info)
{
    m_State->Submit(MakeCommand(*m_State, [info](UpdateManagerState& s) {
        EnvironmentSh sh;
        // If the projection fails, the environment is removed rather than left with its earlier
        // values.
        if (ProjectEnvironment(info, sh))
            s.m_Environments[info.m_EnvironmentId] = sh;
        else
            s.m_Environments.erase(info.m_EnvironmentId);
        s.m_InvalidateAll = true;
    }));
}

void BaseUpdateManager::EnqueueInvalidateAll()
{
    m_State->Submit(MakeCommand(*m_State, [](UpdateManagerState& s) { s.m_InvalidateAll = true; }));
}

void BaseUpdateManager::EnqueueSetUpdateCounters(int32_t counter)
{
    m_State->Submit(MakeCommand(*m_State, [counter](UpdateManagerState& s) { s.m_UpdateCounter = counter; }));
}

void BaseUpdateManager::EnqueueCommand(std::unique_ptr<Command> command)
{
    // A null command is dropped here, since Submit would dereference it.
    if (command)
        m_State->Submit(std::move(command));
}

// Reads the map without a lock, while commands change it. With a worker running, call it from a
// command, or after FlushCommands when nothing else is being queued. The system remains the
// manager's.
BaseSystem* BaseUpdateManager::FindSystem(Geo::GeoGuid id)
{
    auto it = m_State->m_Systems.find(id);
    return it == m_State->m_Systems.end() ? nullptr : it->second;
}

BaseProbeSet* BaseUpdateManager::FindProbeSet(Geo::GeoGuid id)
{
    auto it = m_State->m_ProbeSets.find(id);
    return it == m_State->m_ProbeSets.end() ? nullptr : it->second;
}

// Gives the caller its own copy of a system's input lighting, to be freed with GEO_ALIGNED_FREE.
// The result is null if the system is unknown, has no lighting or the allocation fails. The lookup
// follows the same threading rule as FindSystem.
void CopyInputLightingBuffer(IUpdateManager& manager, const CopyInputLightingBufferInfo& info)
{
    if (!info.m_Result)
        return;
    *info.m_Result = nullptr;
    const BaseSystem* system = manager.FindSystem(info.m_SystemId);
    const CpuSystemState* state = system ? system->GetSolverState() : nullptr;
    if (!state || state->m_InputLighting.empty())
        return;
    // Size in bytes, not elements: 10 points hold 40 floats, which is 160 bytes.
    const size_t bytes = state->m_InputLighting.size() * sizeof(float);
    void* copy = GEO_ALIGNED_MALLOC(bytes, 16, "inputBuffer");
    if (copy)
        std::memcpy(copy, state->m_InputLighting.data(), bytes);
    *info.m_Result = copy;
}

} // namespace Enlighten
