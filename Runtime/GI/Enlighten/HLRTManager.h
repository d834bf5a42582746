#pragma once
// The engine's side of the GI kit's threads: HLRTManager, the kit's
// multithreaded update manager that makes the engine's system objects, and
// HLRTThreadGroup, the "EnlightenWorker" threads that run the kit's
// parallel tasks, with the rule for how many there are.
#include "Platform/enlighten/EnlightenUpdateManager.h"
#include "core/memory/dynamic_array.h"

class Thread;
struct EnlightenWorkerData;

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // The system objects the kit asks for; the runtime sets it to make its
    // atlased systems. Null: the kit's own CPU systems.
    typedef Enlighten::CpuSystem* (*SystemFactory)();
    static void SetSystemFactory(SystemFactory factory);

    explicit HLRTManager(const Enlighten::UpdateManagerProperties& properties);
    void Update() override;

protected:
    ~HLRTManager() override = default;
    Enlighten::CpuSystem* CreateSystem() override;
};

// The manager owns the properties' thread group; when it cannot be made
// (null), the group is released.
HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties);

// The lighting settings' CPU budget (25 % without them) of the processors,
// truncated, at most the processor count and at least 1.
int32_t CalculateWorkerThreadCount(int32_t processorCount);
int32_t CalculateWorkerThreadCountForUsage(int32_t processorCount, int32_t usagePercent);

class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    // No thread runs before CreateThreads.
    static HLRTThreadGroup* Create(int32_t threadCount);

    void Release() override;
    void CreateThreads() override;
    void DestroyThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    // Hands one task to each thread and returns when all are done.
    void RunTasks(Enlighten::ThreadGroupTask* tasks, const char* batchName) override;

    bool HasThreads() const { return !m_Threads.empty(); }

private:
    explicit HLRTThreadGroup(int32_t threadCount);
    ~HLRTThreadGroup() override;

    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<EnlightenWorkerData*> m_WorkerData;
};
