// The GI kit's engine threads: the worker-thread count rule, the
// "EnlightenWorker" thread group handing one task to each thread, and the
// engine's update manager solving through it.
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/objects/GameManager.h"

#include "Platform/enlighten/EnlightenPrecompute.h"
#include "tests/Platform/enlighten/KitAllocators.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The cases pin down processors times usage over 100, rounded down and kept between 1 and the
// processor count. Seven processors at 50 % give 3.5 and so 3; 8 at 0 % is raised to 1; 8 at 150 %
// is held at 8.
TEST(HLRTManager, WorkerThreadCountFollowsTheCpuBudget)
{
    const struct
    {
        int32_t processors, usage, expected;
    } cases[] = {
        {4, 25, 1}, {8, 25, 2}, {1, 100, 1}, {8, 0, 1}, {8, 150, 8}, {16, -5, 1}, {6, 50, 3}, {7, 50, 3}, {12, 100, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculateWorkerThreadCountForUsage(c.processors, c.usage), c.expected)
            << c.processors << " processors at " << c.usage << "%";
    // Without lighting settings the budget is 25 %.
    Object* settings = GetGlobalManagerPointer(kLightmapSettingsSlot);
    // The slot is shared by the whole process, so the old settings are kept and put back after the
    // two checks.
    SetManagerSlot(kLightmapSettingsSlot, nullptr);
    EXPECT_EQ(CalculateWorkerThreadCount(100), 25);
    EXPECT_EQ(CalculateWorkerThreadCount(12), 3);
    SetManagerSlot(kLightmapSettingsSlot, settings);
}

// Written by several workers at once, hence the mutex. The test reads it without locking, after
// RunTasks has returned.
struct TaskLog
{
    std::mutex mutex;
    std::set<std::string> names;
    std::set<std::thread::id> threads;
    int items = 0;
};

// Runs once per item on whichever thread took it. The name is fetched before the lock, so the lock
// covers just the shared sets and the counter.
void LogItem(void* context, int32_t)
{
    auto* log = static_cast<TaskLog*>(context);
    char name[32] = {0};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> lock(log->mutex);
    log->names.insert(name);
    log->threads.insert(std::this_thread::get_id());
    ++log->items;
}

// Checks that creating a group starts no threads, that it can be restarted, and that RunTasks
// blocks until the work is finished.
TEST(HLRTThreadGroup, RunsOneTaskPerWorkerThreadAndReturnsWhenAllAreDone)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(group->GetNumThreads(), 3);
    EXPECT_FALSE(group->HasThreads());
    // Never started: nothing to stop.
    group->DestroyThreads();
    group->CreateThreads();
    ASSERT_TRUE(group->HasThreads());
    for (int round = 0; round < 2; ++round)
    {
        // A group started again stops and joins its threads first.
        if (round == 1)
            group->CreateThreads();
        TaskLog log;
        Enlighten::TaskProcessor processor(&LogItem, &log, 300);
        Enlighten::ThreadGroupTask tasks[3];
        // The three tasks share one processor and differ in their index, so they divide its 300
        // items between them. A null limiter lets them run to the end.
        for (int i = 0; i < 3; ++i)
            tasks[i] = Enlighten::ThreadGroupTask{&processor, nullptr, i};
        group->RunTasks(tasks, "Enlighten Solvers");
        EXPECT_EQ(log.items, 300);
        EXPECT_EQ(log.names, std::set<std::string>{"EnlightenWorker"});
        EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u);
        // An upper bound, because a fast thread may finish the items before another gets one. The
        // total of 300 does not depend on how they were shared out.
        EXPECT_LE(log.threads.size(), 3u);
    }
    group->DestroyThreads();
    EXPECT_FALSE(group->HasThreads());
    group->Release();
}

// Asks for a stop at the first question. The limiter is consulted after an item, so one of the ten
// items still runs.
struct StopAfterOne final : Enlighten::ITaskLimiter
{
    bool ShouldStop() override { return true; }
};

TEST(HLRTThreadGroup, ALimiterStopsATaskAfterItsCurrentStep)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(1);
    group->CreateThreads();
    TaskLog log;
    Enlighten::TaskProcessor processor(&LogItem, &log, 10);
    StopAfterOne limiter;
    Enlighten::ThreadGroupTask task{&processor, &limiter, 0};
    group->RunTasks(&task, "Enlighten Solvers");
    EXPECT_EQ(log.items, 1);
    group->Release();
}

// Fills the triangle from flat lists: nine position numbers, x, y, z per corner, then six UV
// numbers in the same corner order.
Enlighten::PrecomputeTriangle Tri(std::initializer_list<float> p, std::initializer_list<float> uv)
{
    Enlighten::PrecomputeTriangle t;
    std::copy(p.begin(), p.end(), &t.m_Positions[0][0]);
    std::copy(uv.begin(), uv.end(), &t.m_Uvs[0][0]);
    return t;
}

// Adds nothing but a static counter to CpuSystem, so that the test can tell its factory was used.
struct Counting final : Enlighten::CpuSystem
{
    static int made;
};
int Counting::made = 0;

// Uses placement new in a block from the kit's allocator, so the object has to be freed through
// that allocator and not with delete.
Enlighten::CpuSystem* MakeCounting()
{
    void* block = GEO_ALIGNED_MALLOC(sizeof(Counting), alignof(Counting), "AtlasedSystem");
    ++Counting::made;
    return new (block) Counting();
}

// Takes two systems through the manager's whole life: allocate, add, light, solve one step, read
// the result back, stop and release.
TEST(HLRTManager, SolvesOnTheWorkerThroughTheThreadGroupAndMakesSystemsByTheFactory)
{
    // Two facing quads, one lit.
    std::vector<Enlighten::PrecomputeSystemInput> in(2);
    in[0].m_SystemId = {1, 1};
    in[0].m_Triangles = {Tri({0, 0, 0, 0, 0, 2, 2, 0, 2}, {0, 0, 0, 1, 1, 1}),
                         Tri({0, 0, 0, 2, 0, 2, 2, 0, 0}, {0, 0, 1, 1, 1, 0})};
    in[1].m_SystemId = {2, 2};
    // Wound the opposite way to the quad below, so it faces down at the floor from a height of 1.
    in[1].m_Triangles = {Tri({0, 1, 0, 2, 1, 2, 0, 1, 2}, {0, 0, 1, 1, 0, 1}),
                         Tri({0, 1, 0, 2, 1, 0, 2, 1, 2}, {0, 0, 1, 0, 1, 1})};
    std::vector<Enlighten::PrecomputedSystem> data;
    std::vector<Enlighten::RadProbeSetCore*> probes;
    ASSERT_TRUE(Enlighten::PrecomputeScene(in, {}, data, probes));

    HLRTThreadGroup* group = HLRTThreadGroup::Create(2);
    Enlighten::UpdateManagerProperties props;
    props.m_ThreadGroup = group;
    // Set before the first AllocateSystem, which is where systems get made. It is static state, so
    // the test clears it again at the end.
    HLRTManager::SetSystemFactory(&MakeCounting);
    Counting::made = 0;
    HLRTManager* manager = CreateHLRTManager(props);
    ASSERT_NE(manager, nullptr);
    // The queued commands keep raw pointers into these buffers. Growing the outer vector moves the
    // inner ones without moving their bytes, so the earlier pointers stay valid.
    std::vector<std::vector<uint8_t>> albedo;
    for (size_t s = 0; s < 2; ++s)
    {
        Enlighten::BaseSystem* system =
            manager->AllocateSystem(data[s].m_Core, data[s].m_InputWorkspace, data[s].m_Visibility, 1);
        ASSERT_NE(system, nullptr);
        ASSERT_TRUE(manager->EnqueueAddSystem(system));
        int32_t w = 0, h = 0;
        Enlighten::GetTextureAlbedoSize(data[s].m_Core, w, h);
        albedo.emplace_back(size_t(w) * size_t(h) * 4, uint8_t(255));
        manager->EnqueueSetSystemParameter(in[s].m_SystemId, &Enlighten::BaseSystem::SetAlbedoData,
                                           Enlighten::SystemAlbedoData{0, albedo.back().data(), nullptr, 97.0f});
    }
    EXPECT_EQ(Counting::made, 2);
    Enlighten::InputLight light;
    light.m_Type = Enlighten::kInputLightDirectional;
    // Straight down, so the upward-facing floor gets the full strength of 1, the irradiance
    // checked below.
    light.m_Direction = {0, -1, 0, 0};
    light.m_Colour = {1, 1, 1, 1};
    manager->EnqueueUpdateLight({9, 9}, light, 1, 0, 0, 1);
    manager->Update();
    manager->FlushCommands();
    EXPECT_TRUE(group->HasThreads());
    void* copy = nullptr;
    manager->EnqueueCommand(std::make_unique<Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>>(
        &Enlighten::CopyInputLightingBuffer, Enlighten::CopyInputLightingBufferInfo{{1, 1}, &copy}));
    // The worker writes the pointer, so the queue must be drained before copy is read.
    manager->FlushCommands();
    ASSERT_NE(copy, nullptr);
    // After one step the lit floor holds the direct light only: the quad
    // above faces it, but what it sends back is the floor's bounce, a step
    // later.
    Enlighten::InputWorkspaceLitDebugPoint lit;
    ASSERT_TRUE(Enlighten::GetInputWorkspaceLitDebugPoint(data[0].m_InputWorkspace, &lit, 0, copy));
    EXPECT_NEAR(lit.m_Irradiance.x, 1.0f, 1e-4f);
    // The copy was allocated by the kit for the caller, who frees it with the kit's matching call.
    GEO_ALIGNED_FREE(copy, "inputBuffer");
    manager->FlushCommands();
    manager->StopWorker();
    // The worker's end stops the group's threads; releasing the manager
    // releases the group.
    EXPECT_FALSE(group->HasThreads());
    manager->Release();
    HLRTManager::SetSystemFactory(nullptr);
    // Freed after the manager, because its systems pointed into these blocks.
    for (Enlighten::PrecomputedSystem& s : data)
        Enlighten::ReleasePrecomputedSystem(s);
}

// The manager owns the thread group it is given; one the kit's allocator
// cannot make owns nothing, and the group is released rather than lost.
TEST(HLRTManagerTest, AManagerThatCannotBeMadeReleasesItsThreadGroup)
{
    // Lives on the stack, so Release counts and does not delete.
    struct CountingGroup final : Enlighten::IThreadGroup
    {
        void CreateThreads() override {}
        void DestroyThreads() override {}
        int32_t GetNumThreads() const override { return 1; }
        void RunTasks(Enlighten::ThreadGroupTask*, const char*) override {}
        void Release() override { ++released; }
        int released = 0;
    } group;
    Enlighten::UpdateManagerProperties props;
    props.m_ThreadGroup = &group;
    enlighten_test::RefusingAllocator allocator("HLRTManager (properties)");
    Geo::SetMemoryAllocator(&allocator);
    EXPECT_EQ(CreateHLRTManager(props), nullptr);
    // The default allocator is restored before the refusing one goes out of scope, and before
    // later tests allocate.
    Geo::SetMemoryAllocator(nullptr);
    EXPECT_EQ(group.released, 1);
}

} // namespace
