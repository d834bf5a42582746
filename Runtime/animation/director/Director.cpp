/*
 * Keeps played graphs on the lists of one manager and drives them from player-loop callbacks. Play
 * builds a graph, binds its root and starts it; unless its time mode is manual, starting registers
 * it and copies its root entries into the phase lists. Graph times are advanced by their own
 * hooks, while a phase run frees released graphs, walks its roots for topology changes and then
 * runs the players' batched callbacks. Releasing a started graph only queues it while a manager
 * exists. The lists hold raw pointers, so a graph has to leave them before it is deleted.
 */
#include "Runtime/animation/director/Director.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/threads/JobQueue.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/loop/PlayerLoopOrder.h"

namespace
{
DirectorManager* g_Manager = nullptr;

// Fills the gap with the last entry, so removal costs the same at any index but changes the order.
// The index must be in range.
template <class T>
void SwapRemove(dynamic_array<T>& list, size_t i)
{
    list[i] = list[list.size() - 1];
    list.pop_back();
}

// Removes every entry of the graph (order not kept).
void RemoveEntries(dynamic_array<DirectorUpdateEntry>& list, const DirectorGraph* graph)
{
    // Walking down means that the entry swapped into slot i comes from a higher index and has
    // already been tested, so none is skipped.
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].graph == graph)
            SwapRemove(list, i);
}

// Removes the first match only; the result tells UnregisterGraph whether the graph was on this
// list.
bool RemoveGraph(dynamic_array<DirectorGraph*>& list, const DirectorGraph* graph)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == graph)
        {
            SwapRemove(list, i);
            return true;
        }
    return false;
}

void AdvancePerFrameHook()
{
    if (g_Manager)
    {
        const GameClock clock = GetGameClock();
        // The clock offers no unscaled step of its own: unscaled graphs
        // advance by the frame's step.
        g_Manager->AdvancePerFrame(clock.deltaTime, clock.deltaTime);
    }
}

void AdvanceFixedHook()
{
    if (g_Manager)
        g_Manager->AdvanceFixed(GetGameClock().fixedDeltaTime);
}

// Player-loop callbacks take no argument, so the phase is built into a separate function for each
// one.
template <int32_t Phase>
void PhaseHook()
{
    if (g_Manager)
        g_Manager->RunPhase(Phase);
}

void StartDirectorEntry(void*)
{
    StartDirector();
}

void StopDirectorEntry(void*)
{
    StopDirector();
}

const ClassRegistrationRow kDirectorClassRows[] = {
    {kClassDirectorPlayer, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr},
};
} // namespace

void StartDirector()
{
    // A second start keeps the existing manager and the graphs registered with it.
    if (g_Manager == nullptr)
        g_Manager = new DirectorManager();
}

void StopDirector()
{
    if (g_Manager)
    {
        g_Manager->ProcessPendingReleases();
        delete g_Manager;
        // With the pointer cleared, the loop hooks do nothing and a later Release deletes its
        // graph directly instead of queueing it.
        g_Manager = nullptr;
    }
    // Runs even when there was no manager, and after the queued graphs are gone.
    PlayableStoragePool::Get().FreePooled();
}

DirectorManager* GetDirectorManager()
{
    return g_Manager;
}

void RegisterDirector()
{
    AddClassRegistrationRows(kDirectorClassRows);
    AddStartupShutdownEntry(&StartDirectorEntry, &StopDirectorEntry, 0, nullptr);
    // Every step does nothing while no director manager exists.
    AddPlayerLoopCallback(kStagePreFixedUpdate, kOrderDirector, &AdvancePerFrameHook);
    AddPlayerLoopCallback(kStageFixedStepBegin, kOrderDirector, &AdvanceFixedHook);
    AddPlayerLoopCallback(kStageFixedUpdate, kOrderDirector, &PhaseHook<kDirectorPhaseFixedEvaluate>);
    AddPlayerLoopCallback(kStageFixedUpdateEnd, kOrderDirector, &PhaseHook<kDirectorPhaseFixedWrite>);
    AddPlayerLoopCallback(kStageUpdate, kOrderDirector, &PhaseHook<kDirectorPhaseAfterUpdate>);
    AddPlayerLoopCallback(kStageAnimation, kOrderDirector, &PhaseHook<kDirectorPhaseEvaluate>);
    // Shares its stage with the evaluate phase; only the order value tells the two apart.
    AddPlayerLoopCallback(kStageAnimation, kOrderDirectorWrite, &PhaseHook<kDirectorPhaseWrite>);
    AddPlayerLoopCallback(kStageLateUpdate, kOrderDirector, &PhaseHook<kDirectorPhaseAfterLateUpdate>);
    AddPlayerLoopCallback(kStagePreRenderDevice, kOrderDirector, &PhaseHook<kDirectorPhaseAfterGI>);
}

// DirectorGraph

void DirectorGraph::SetTimeUpdateMode(int32_t mode)
{
    // Has no effect on a graph that is not registered yet, as when Play sets the mode before
    // Start. Start is the only place that puts a graph on the lists.
    if (mode == kDirectorTimeManual && g_Manager)
        g_Manager->UnregisterGraph(this);
    m_TimeUpdateMode = mode;
}

void DirectorGraph::Bind(Playable* root, DirectorPlayer* player, int32_t port, void* userData)
{
    VELTO_FAIL_IF(root == nullptr, "The playable you are trying to bind is null.");
    VELTO_FAIL_IF(player == nullptr, "The player you are trying to bind is null.");
    ConnectPlayables(root, PlayerOutputMarker(), -1, -1);
    // Players, ports, roots and hashes are parallel lists: index j in each belongs to the same
    // binding, so they must grow together.
    m_Players.push_back(player);
    // A negative port means the root's last output, counted after the connection: with three
    // outputs it becomes 3 - 1 = 2.
    m_Ports.push_back(port < 0 ? int32_t(root->GetOutputCount()) - 1 : port);
    m_Roots.push_back(root);
    m_FrameData.updateCount = 0;
    if (userData)
        m_UserData = userData;
    // CheckRoot walks with the same settings. They must stay alike, since its hash is compared
    // with the one stored here.
    PlayableTraversal traversal;
    traversal.visit = &PreparePlayableVisit;
    traversal.followPlaying = 1;
    TraversePlayables(traversal, &m_FrameData, root, nullptr, 0, 0, 0, 1.0f);
    m_AllWorker = traversal.allWorker;
    m_Hashes.push_back(traversal.hash);
}

void DirectorGraph::Start()
{
    if (m_Started)
        return;
    m_PlayerData = m_UserData;
    if (m_TimeUpdateMode != kDirectorTimeManual && g_Manager)
        g_Manager->RegisterGraph(this);
    m_Started = 1;
}

// The graph may be deleted before this returns, so the caller must drop its pointer, as Stop does.
void DirectorGraph::Release()
{
    m_ReleaseRequested = 1;
    m_UserData = nullptr;
    if (m_Started && g_Manager)
    {
        m_Started = 0;
        // A started manual graph is queued too; unregistering it later changes nothing, and it is
        // then deleted like the others.
        g_Manager->PushPendingRelease(this);
        return;
    }
    // Never registered: nothing can still see it.
    delete this;
}

void DirectorGraph::Advance(double dt)
{
    // Clears the topology bit, so a change found by CheckRoot stays visible until the next
    // advance.
    m_FrameFlags = 0;
    m_FrameData.frameCount = GetGameClock().frameCount;
    ++m_FrameData.updateCount;
    // Saved before the step is added: from time 2.0 with a step of 0.5, previousTime is 2.0 and
    // time 2.5.
    m_FrameData.previousTime = m_FrameData.time;
    m_FrameData.time += dt;
}

// DirectorPlayer

VELTO_IMPLEMENT_OBJECT_CLASS(DirectorPlayer)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(DirectorPlayer)

DirectorPlayer::DirectorPlayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

DirectorPlayer::~DirectorPlayer() = default;

void DirectorPlayer::OnBeforeDestroy()
{
    // Done before the release, which only queues a started graph and would leave entries pointing
    // at this player until the next phase run.
    if (g_Manager)
        g_Manager->RemovePlayer(this);
    if (m_Graph)
    {
        m_Graph->Release();
        m_Graph = nullptr;
    }
}

// The base player asks for no callbacks; a derived class appends its own records.
void DirectorPlayer::GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>&) {}

void DirectorPlayer::OnGraphTopologyChanged(const DirectorFrameData&, Playable*, int32_t) {}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph)
        m_Graph->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_Graph ? m_Graph->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, void* userData)
{
    // Releases the graph of an earlier Play, whose pointer would be lost when m_Graph is replaced.
    Stop();
    m_Graph = new DirectorGraph();
    // Mode and phase must be set before Start, which uses them to decide whether the graph is
    // registered and on which lists.
    m_Graph->SetTimeUpdateMode(GetTimeUpdateMode());
    SetGraphUpdatePhase();
    m_Graph->Bind(root, this, -1, userData);
    m_Graph->Start();
}

void DirectorPlayer::Stop()
{
    if (m_Graph)
    {
        m_Graph->Release();
        m_Graph = nullptr;
    }
}

void DirectorPlayer::SetGraphUpdatePhase()
{
    // A started graph keeps its phase, because its entries already lie in the list of that phase.
    if (m_Graph && !m_Graph->m_Started && m_Graph->m_Phase != kDirectorPhaseAfterUpdate)
        m_Graph->m_Phase = kDirectorPhaseAfterUpdate;
}

// DirectorManager

DirectorManager::DirectorManager() = default;

DirectorManager::~DirectorManager()
{
    ProcessPendingReleases();
}

void DirectorManager::RegisterGraph(DirectorGraph* graph)
{
    // The phase indexes the arrays below, so a value out of range, such as 9, falls back to the
    // after-update phase.
    const int32_t phase =
        graph->m_Phase >= 0 && graph->m_Phase < kDirectorPhaseCount ? graph->m_Phase : kDirectorPhaseAfterUpdate;
    (phase == kDirectorPhaseFixedEvaluate ? m_Fixed : m_PerFrame).push_back(graph);
    dynamic_array<DirectorUpdateCallbackRecord> callbacks(kMemTempAlloc);
    for (size_t j = 0; j < graph->m_Players.size(); ++j)
    {
        // The entry is copied by value into a phase list and into each callback list, so
        // UnregisterGraph has to clear them all.
        DirectorUpdateEntry entry;
        entry.graph = graph;
        entry.player = graph->m_Players[j];
        entry.port = graph->m_Ports[j];
        entry.root = graph->m_Roots[j];
        entry.hash = graph->m_Hashes[j];
        (graph->m_AllWorker ? m_WorkerEntries : m_MainEntries)[phase].push_back(entry);
        callbacks.clear();
        // The callbacks may name other phases than the graph's own, so one player can appear in
        // several phases.
        entry.player->GetUpdateCallbacks(callbacks);
        for (const DirectorUpdateCallbackRecord& record : callbacks)
        {
            if (record.phase < 0 || record.phase >= kDirectorPhaseCount || record.callback == nullptr)
                continue;
            uint32_t& count = m_CallbackCounts[record.phase];
            uint32_t k = 0;
            // Players that give the same function share a record: two such players lead to one
            // call with a count of 2, not two calls.
            while (k < count && m_Callbacks[record.phase][k].callback != record.callback)
                ++k;
            if (k == count)
            {
                // The ninth different callback of a phase is logged and dropped; the player's
                // other records are still handled.
                if (count == kMaxCallbacksPerPhase)
                {
                    ErrorString("Too many director callbacks in one phase.");
                    continue;
                }
                m_Callbacks[record.phase][k].callback = record.callback;
                m_Callbacks[record.phase][k].entries.clear();
                ++count;
            }
            m_Callbacks[record.phase][k].entries.push_back(entry);
        }
    }
}

void DirectorManager::UnregisterGraph(DirectorGraph* graph)
{
    const bool perFrame = RemoveGraph(m_PerFrame, graph);
    const bool fixed = RemoveGraph(m_Fixed, graph);
    // Entries exist only for graphs on one of these two lists, so the search through all phases
    // can be skipped.
    if (!perFrame && !fixed)
        return;
    for (int32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        RemoveEntries(m_WorkerEntries[phase], graph);
        RemoveEntries(m_MainEntries[phase], graph);
        // Only the entries go. The record keeps its slot, RunPhase passes over it while it is
        // empty, and a later registration of the same callback uses it again.
        for (uint32_t k = 0; k < m_CallbackCounts[phase]; ++k)
            RemoveEntries(m_Callbacks[phase][k].entries, graph);
    }
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    for (size_t i = m_PerFrame.size(); i-- > 0;)
    {
        // UnregisterGraph shrinks and reorders the list during this loop, so the index is checked
        // again before each read.
        DirectorGraph* graph = i < m_PerFrame.size() ? m_PerFrame[i] : nullptr;
        if (graph && graph->m_Players.size() == 1 && graph->m_Players[0] == player)
            UnregisterGraph(graph);
    }
}

void DirectorManager::PushPendingRelease(DirectorGraph* graph)
{
    m_PendingReleases.Push(graph);
}

void DirectorManager::ProcessPendingReleases()
{
    while (DirectorGraph* graph = static_cast<DirectorGraph*>(m_PendingReleases.Pop()))
    {
        // Must come before the delete, or the phase lists would keep pointers to a freed graph.
        UnregisterGraph(graph);
        if (graph->m_ReleaseRequested)
            delete graph;
    }
}

void DirectorManager::AdvanceJob(void* userData, unsigned index)
{
    DirectorManager& m = *static_cast<DirectorManager*>(userData);
    DirectorGraph& graph = *(*m.m_Advancing)[index];
    // Each job handles the one graph at its index, so no two jobs write the same frame data.
    if (m.m_AdvanceFixed)
    {
        graph.Advance(m.m_AdvanceDelta);
        return;
    }
    // Modes 0 and 1 both take the default branch and advance by the scaled step.
    switch (graph.m_TimeUpdateMode)
    {
    case kDirectorTimeUnscaled: graph.Advance(m.m_AdvanceUnscaled); break;
    case kDirectorTimeManual: break;
    default: graph.Advance(m.m_AdvanceDelta); break;
    }
}

void DirectorManager::AdvancePerFrame(float deltaTime, float unscaledDeltaTime)
{
    // Comes before the early return, so the pool is refilled even in frames without a registered
    // graph.
    PlayableStoragePool::Get().Replenish();
    if (m_PerFrame.size() == 0)
        return;
    // The jobs receive only the manager and an index, so list and step travel through members.
    // These must be set before the submit and left alone until the wait returns.
    m_Advancing = &m_PerFrame;
    m_AdvanceDelta = deltaTime;
    m_AdvanceUnscaled = unscaledDeltaTime;
    m_AdvanceFixed = false;
    JobSyncPoint sync;
    SubmitJobForRange(sync, &AdvanceJob, this, uint32_t(m_PerFrame.size()));
    WaitForJobSyncPoint(sync);
    m_Advancing = nullptr;
}

void DirectorManager::AdvanceFixed(float fixedDeltaTime)
{
    if (m_Fixed.size() == 0)
        return;
    m_Advancing = &m_Fixed;
    m_AdvanceDelta = fixedDeltaTime;
    // Makes the jobs ignore the time mode: on the fixed list an unscaled graph advances by the
    // fixed step as well.
    m_AdvanceFixed = true;
    JobSyncPoint sync;
    SubmitJobForRange(sync, &AdvanceJob, this, uint32_t(m_Fixed.size()));
    WaitForJobSyncPoint(sync);
    m_Advancing = nullptr;
}

void DirectorManager::CheckRoot(DirectorUpdateEntry& entry)
{
    DirectorGraph& graph = *entry.graph;
    PlayableTraversal traversal;
    traversal.visit = &PreparePlayableVisit;
    traversal.followPlaying = 1;
    // The walk does two things: it prepares the playables through the visit function and yields
    // the hash of the current topology.
    TraversePlayables(traversal, &graph.m_FrameData, entry.root, nullptr, 0, 0, 0, 1.0f);
    if (traversal.hash != entry.hash)
    {
        graph.m_FrameFlags |= 1;
        entry.player->OnGraphTopologyChanged(graph.m_FrameData, entry.root, entry.port);
        // Stored so that one change is reported once; without it the player would be told again in
        // every phase run.
        entry.hash = traversal.hash;
        // The graph's own copy, for entries made when it registers again.
        for (size_t j = 0; j < graph.m_Roots.size(); ++j)
            if (graph.m_Roots[j] == entry.root)
                graph.m_Hashes[j] = traversal.hash;
    }
}

void DirectorManager::CheckRootJob(void* userData, unsigned index)
{
    DirectorManager& m = *static_cast<DirectorManager*>(userData);
    m.CheckRoot(m.m_WorkerEntries[m.m_CheckingPhase][index]);
}

void DirectorManager::RunPhase(int32_t phase)
{
    if (phase < 0 || phase >= kDirectorPhaseCount)
        return;
    // Entries are removed here, before any job starts, because the jobs index the worker list
    // while they run.
    ProcessPendingReleases();
    JobSyncPoint sync;
    dynamic_array<DirectorUpdateEntry>& workers = m_WorkerEntries[phase];
    if (workers.size())
    {
        m_CheckingPhase = phase;
        SubmitJobForRange(sync, &CheckRootJob, this, uint32_t(workers.size()));
    }
    dynamic_array<DirectorUpdateEntry>& main = m_MainEntries[phase];
    // The main thread walks its own roots while the worker jobs are running, instead of waiting
    // first.
    for (size_t i = 0; i < main.size(); ++i)
        CheckRoot(main[i]);
    // Callbacks may start only when every root of the phase has been walked, since they receive
    // frame data and playables that the walks prepare.
    WaitForJobSyncPoint(sync);
    for (uint32_t k = 0; k < m_CallbackCounts[phase]; ++k)
    {
        CallbackRecord& record = m_Callbacks[phase][k];
        if (record.entries.size())
            record.callback(record.entries.data(), uint32_t(record.entries.size()));
    }
}
