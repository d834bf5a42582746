#pragma once
// The director: DirectorPlayer is the component base of everything that
// plays a playable graph (the Animator); playing makes a DirectorGraph, the
// record of one played graph with its players, roots, ports, topology hashes
// and frame time. The one DirectorManager advances the time of every started
// graph, walks each root's prepare traversal in seven fixed phases of the
// player loop and calls the players' phase callbacks with batched lists.
//
// Threads: time advances run as one job per graph; prepare walks of graphs
// whose every node allows it run as jobs too (animation playables never
// allow it). Lists change on the main thread only, at the start of a phase
// run; graphs may be released from any thread through a lock-free stack.
#include <cstdint>

#include "Runtime/animation/director/Playable.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/LockFreeStack.h"
#include "Runtime/objects/Behaviour.h"

class DirectorGraph;
class DirectorPlayer;

struct DirectorUpdateEntry
{
    DirectorGraph* graph = nullptr;
    DirectorPlayer* player = nullptr;
    int32_t port = 0;
    Playable* root = nullptr;
    uint64_t hash = 0;
};

// A player's phase callback, called once per phase with every entry of the
// players that gave it.
typedef void (*DirectorUpdateCallback)(DirectorUpdateEntry* entries, uint32_t count);
struct DirectorUpdateCallbackRecord
{
    DirectorUpdateCallback callback = nullptr;
    int32_t phase = 0;
};

enum DirectorPhase : int32_t
{
    kDirectorPhaseFixedEvaluate = 0, // each fixed step, after the scripts' fixed update
    kDirectorPhaseFixedWrite = 1,    // each fixed step, after the 2D physics
    kDirectorPhaseAfterUpdate = 2,   // per frame, right after the scripts' update
    kDirectorPhaseEvaluate = 3,      // per frame, after the delayed calls
    kDirectorPhaseWrite = 4,         // per frame, after the legacy animation update
    kDirectorPhaseAfterLateUpdate = 5,
    kDirectorPhaseAfterGI = 6,
    kDirectorPhaseCount = 7,
};

enum DirectorTimeUpdateMode : int32_t
{
    kDirectorTimeDelta = 0,
    kDirectorTimeDeltaAlso = 1,
    kDirectorTimeUnscaled = 2,
    kDirectorTimeManual = 3, // never advanced, never registered
};

class DirectorGraph
{
public:
    // The pending-release stack's link; first, as the stack wants.
    DirectorGraph* m_Next = nullptr;
    int32_t m_TimeUpdateMode = kDirectorTimeDelta;
    dynamic_array<DirectorPlayer*> m_Players;
    dynamic_array<Playable*> m_Roots;
    dynamic_array<uint64_t> m_Hashes;
    dynamic_array<int32_t> m_Ports;
    DirectorFrameData m_FrameData;
    uint8_t m_AllWorker = 1;
    int32_t m_FrameFlags = 0; // bit 0: a root's topology changed this frame
    void* m_PlayerData = nullptr;
    int32_t m_Phase = kDirectorPhaseAfterUpdate;
    uint8_t m_Started = 0;
    uint8_t m_ReleaseRequested = 0;
    void* m_UserData = nullptr; // until the graph starts

    // Mode 3 first unregisters the graph.
    void SetTimeUpdateMode(int32_t mode);
    // Connects the root to the player and walks it once; a null root or
    // player logs an error and binds nothing.
    void Bind(Playable* root, DirectorPlayer* player, int32_t port, void* userData);
    void Start();
    // The graph is freed once the manager has unregistered it (at once when
    // it never started).
    void Release();
    void SetTime(double t) { m_FrameData.time = t; }
    double GetTime() const { return m_FrameData.time; }
    void Advance(double dt);
};

class DirectorPlayer : public Behaviour
{
    VELTO_OBJECT_CLASS(DirectorPlayer, Behaviour, kClassDirectorPlayer, "DirectorPlayer", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    DirectorPlayer(MemoryLabel label, ObjectCreationMode mode);
    ~DirectorPlayer() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
    }

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override { Behaviour::PostLoad(mode); }
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}

    // The callbacks the manager runs for this player's graph.
    virtual void GetUpdateCallbacks(dynamic_array<DirectorUpdateCallbackRecord>& callbacks);
    virtual void OnGraphTopologyChanged(const DirectorFrameData& frame, Playable* root, int32_t port);
    virtual void Unused() {}
    virtual int32_t GetTimeUpdateMode() const { return 1; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void Play(Playable* root, void* userData);
    virtual void Stop();
    virtual void SetGraphUpdatePhase();

    DirectorGraph* GetGraph() const { return m_Graph; }

protected:
    DirectorGraph* m_Graph = nullptr;
};

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void RegisterGraph(DirectorGraph* graph);
    void UnregisterGraph(DirectorGraph* graph);
    // Unregisters every per-frame graph whose only player is this one.
    void RemovePlayer(DirectorPlayer* player);
    void PushPendingRelease(DirectorGraph* graph);

    // Hook 30: replenishes the playable pool, advances the per-frame graphs.
    void AdvancePerFrame(float deltaTime, float unscaledDeltaTime);
    // Hook 31: advances the fixed-step graphs.
    void AdvanceFixed(float fixedDeltaTime);
    // Hooks 25, 28, 23, 26, 27, 24, 29.
    void RunPhase(int32_t phase);

    // Frees the graphs waiting for release (shutdown and phase runs).
    void ProcessPendingReleases();

    struct CallbackRecord
    {
        DirectorUpdateCallback callback = nullptr;
        dynamic_array<DirectorUpdateEntry> entries;
    };
    const dynamic_array<DirectorUpdateEntry>& GetWorkerEntries(int32_t phase) const { return m_WorkerEntries[phase]; }
    const dynamic_array<DirectorUpdateEntry>& GetMainEntries(int32_t phase) const { return m_MainEntries[phase]; }
    uint32_t GetCallbackCount(int32_t phase) const { return m_CallbackCounts[phase]; }
    const CallbackRecord& GetCallback(int32_t phase, uint32_t i) const { return m_Callbacks[phase][i]; }
    const dynamic_array<DirectorGraph*>& GetPerFrameGraphs() const { return m_PerFrame; }
    const dynamic_array<DirectorGraph*>& GetFixedGraphs() const { return m_Fixed; }

    static constexpr uint32_t kMaxCallbacksPerPhase = 8;

private:
    void CheckRoot(DirectorUpdateEntry& entry);
    static void CheckRootJob(void* userData, unsigned index);
    static void AdvanceJob(void* userData, unsigned index);

    dynamic_array<DirectorUpdateEntry> m_WorkerEntries[kDirectorPhaseCount];
    dynamic_array<DirectorUpdateEntry> m_MainEntries[kDirectorPhaseCount];
    CallbackRecord m_Callbacks[kDirectorPhaseCount][kMaxCallbacksPerPhase];
    uint32_t m_CallbackCounts[kDirectorPhaseCount] = {};
    dynamic_array<DirectorGraph*> m_PerFrame;
    dynamic_array<DirectorGraph*> m_Fixed;
    LockFreeStack m_PendingReleases;
    // The step of the advance in flight, for its jobs.
    const dynamic_array<DirectorGraph*>* m_Advancing = nullptr;
    double m_AdvanceDelta = 0, m_AdvanceUnscaled = 0;
    bool m_AdvanceFixed = false;
    int32_t m_CheckingPhase = 0;
};

// The engine's manager; null before start-up and after shutdown.
DirectorManager* GetDirectorManager();

// The director's start-up entry (the manager and the player-loop hooks 23 to
// 31) and its class row, from the animation module's registration.
void RegisterDirector();
// The entry's two halves: the manager made and the hooks set; pending
// releases processed, the manager and the pooled port storages freed.
void StartDirector();
void StopDirector();
