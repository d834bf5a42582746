// Loading: the main thread's integration time per frame against the budget
// while the loading thread produces 100,000 objects, the loaded-object
// queue's own throughput, and the unused-asset collection over a graph of
// 100,000 objects and 1,000,000 references.
#include "core/files/FileUtilities.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/threads/TimeBase.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/GarbageCollectSharedAssets.h"
#include "Runtime/player/LoadSceneOperation.h"
#include "Runtime/player/LoadedObjectQueue.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/player/RegistrationLists.h"

#include <algorithm>
#include <atomic>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

// An asset holding references, scanned through the general reference visit.
class RefHolder : public NamedObject
{
    // The class ID 317 is repeated in StartObjectModel and in the search for survivors in
    // BM_CollectUnusedAssets; the three must stay equal.
    VELTO_OBJECT_CLASS(RefHolder, NamedObject, 317, "RefHolder", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    RefHolder(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~RefHolder() override {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // A new reference member has to be transferred here as well, or a visit that goes through
        // Transfer would not see what it points to.
        transfer.Transfer(m_Refs, "m_Refs");
    }
    std::vector<PPtr<Object>> m_Refs;
};
VELTO_IMPLEMENT_OBJECT_CLASS(RefHolder)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(RefHolder)

namespace
{
// Two benchmarks need the object model and the library may call a benchmark function several
// times, so the flag lets the registration run once per process.
void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModelClasses([] { RegisterClassCallbacks(317, &RefHolder::RegisterClass, nullptr, nullptr, nullptr); });
}

// CPU time used so far by the calling thread, in milliseconds; 2 s and 500,000 ns give 2000.5.
// Only the difference between two readings on the same thread is useful.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Spins instead of sleeping: a sleep of a few microseconds can last far longer, and it would not
// show up in the CPU time that ThreadCpuMs reads.
void BusyFor(std::chrono::nanoseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

// Integrating one object: registration and post-load, about 3 microseconds.
class SimulatedIntegrator : public ThreadedObjectIntegrator
{
public:
    bool TryLockIntegration() override { return true; }
    // At 3 microseconds each, 100,000 objects take about 300 ms to integrate, so a budget of 4 ms
    // spreads them over some 75 frames or more.
    void IntegrateThreadedObject(InstanceID) override { BusyFor(std::chrono::microseconds(3)); }
};

// A load whose loading-thread half produces objects one by one.
class ProducingLoad : public PreloadManagerOperation
{
public:
    explicit ProducingLoad(int count) : m_Count(count) {}
    // Runs on the loading thread and touches the queue through Push alone. At 500 ns per object it
    // finishes 100,000 in about 50 ms, well ahead of the integration, so a backlog builds up for
    // the main thread to slice.
    void Perform() override
    {
        for (int i = 1; i <= m_Count; ++i)
        {
            BusyFor(std::chrono::nanoseconds(500)); // reading one object
            m_Queue.Push(2 * i);
        }
        SetProgress(1.0f);
    }
    // The main thread's half: it drains the same queue that Perform fills, within what is left of
    // the frame's budget, and passes the queue's answer on as the readiness of the load.
    bool IsReadyForIntegration(int remaining) override
    {
        return m_Queue.IntegrateWithinBudget(remaining, m_Integrator);
    }

private:
    int m_Count;
    LoadedObjectQueue m_Queue;
    SimulatedIntegrator m_Integrator;
};

void BM_IntegrationBudget(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // These totals live outside the timed loop. The worst values and the counts of frames over
    // budget cover all iterations together, while the number of frames is divided by the
    // iterations at the end.
    double worstMs = 0.0;
    double worstCpuMs = 0.0;
    double framesOver = 0.0;
    double cpuFramesOver = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        PreloadOperationQueue queue;
        ProducingLoad* load = new ProducingLoad(count);
        queue.AddToQueue(load);
        // One pass stands for one frame of the player loop, and the clocks enclose
        // UpdatePreloading alone, not the pause after it.
        while (!load->IsDone())
        {
            const uint64_t start = GetMonotonicTicks();
            const double cpuStart = ThreadCpuMs();
            queue.UpdatePreloading();
            const double ms = static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-6;
            const double cpuMs = ThreadCpuMs() - cpuStart;
            worstCpuMs = std::max(worstCpuMs, cpuMs);
            // A frame counts as over only past one and a half times the budget, 6 ms for a budget
            // of 4 ms.
            if (cpuMs > 1.5 * queue.GetIntegrationBudget())
                cpuFramesOver += 1.0;
            worstMs = std::max(worstMs, ms);
            if (ms > 1.5 * queue.GetIntegrationBudget())
                framesOver += 1.0;
            frames += 1.0;
            // The rest of the frame.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Gives up the reference held here. The loop above has just seen the load finish, and
        // nothing may use the pointer after this.
        load->Release();
        state.counters["budget_ms"] = queue.GetIntegrationBudget();
    }
    // Wall time includes the main thread being descheduled on a loaded
    // machine; the thread's CPU time is what integration itself spent.
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_frame_cpu_ms"] = worstCpuMs;
    state.counters["frames_over_1.5x"] = framesOver;
    state.counters["cpu_frames_over_1.5x"] = cpuFramesOver;
    // The queue went out of scope with the loop, so the budget is written out as 4 ms here. It has
    // to follow the queue's own budget if that changes; a worst frame of 5 ms is reported as 1.25.
    state.counters["worst_over_budget"] = worstMs / 4.0;
    state.counters["worst_cpu_over_budget"] = worstCpuMs / 4.0;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
// The main thread sleeps between frames while another thread works, so wall time is the measure
// that covers the whole load.
BENCHMARK(BM_IntegrationBudget)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same budget with the real persistent manager: a scene file of 100,000
// textures is read on the loading thread, and the main thread registers and
// post-loads each texture from the loaded-object queue in slices (while
// reading goes on, and after it). Every frame but the last is measured; the
// last one activates the scene, which is not time sliced.
void BM_IntegrationBudgetRealLoad(benchmark::State& state)
{
    StartObjectModel();
    const int count = static_cast<int>(state.range(0));
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velto-bench-load-XXXXXX";
    const std::string dir = mkdtemp(pattern) ? pattern : "/tmp";
    const std::string file = dir + "/level-textures";
    {
        SerializedFileWriter writer;
        std::vector<Object*> made;
        made.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            Object* texture = Object::Produce(kClassTexture2D, 0, kMemBaseObject, kCreateObjectDefault);
            texture->Reset();
            made.push_back(texture);
            // Identifiers in the file count from 1, so the first texture does not get 0.
            writer.AddObject(texture, i + 1);
        }
        // The error keeps the timed loop from running but does not leave the function, so the
        // clean-up at the end still takes place.
        if (!writer.WriteToFile(file))
            state.SkipWithError("cannot write the scene file");
        // The source textures must be gone before the load, or the search for loaded textures
        // below would count them too.
        for (Object* obj : made)
            DeleteObject(obj);
    }
    InitPersistentManager();
    double worstMs = 0.0, worstCpuMs = 0.0, framesOver = 0.0, cpuFramesOver = 0.0, frames = 0.0, activationMs = 0.0;
    for (auto _ : state)
    {
        PreloadOperationQueue queue;
        SceneLoadRecord record;
        LoadSceneOperation* load = new LoadSceneOperation(&record, file, kSceneLoadAdditive, false);
        queue.AddToQueue(load);
        while (!load->IsDone())
        {
            const uint64_t start = GetMonotonicTicks();
            const double cpuStart = ThreadCpuMs();
            queue.UpdatePreloading();
            const double ms = static_cast<double>(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-6;
            const double cpuMs = ThreadCpuMs() - cpuStart;
            // Whether a frame was a slice or the activation is known only after the update, so
            // both clocks are read first and the result is filed here.
            if (!load->IsDone())
            {
                worstMs = std::max(worstMs, ms);
                worstCpuMs = std::max(worstCpuMs, cpuMs);
                framesOver += ms > 1.5 * queue.GetIntegrationBudget() ? 1.0 : 0.0;
                cpuFramesOver += cpuMs > 1.5 * queue.GetIntegrationBudget() ? 1.0 : 0.0;
                frames += 1.0;
            }
            else
                activationMs = std::max(activationMs, ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        load->Release();
        // Deleting the textures is not part of a load, so the clock stands still. Without it the
        // next iteration would begin with the previous textures alive and report too many as
        // loaded.
        state.PauseTiming();
        std::vector<Object*> loaded;
        FindAllObjectsDerivedFrom(kClassTexture2D, loaded, false);
        state.counters["loaded"] = static_cast<double>(loaded.size());
        for (Object* obj : loaded)
            DeleteObject(obj);
        state.ResumeTiming();
    }
    CleanupPersistentManager();
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(file.c_str());
    rmdir(dir.c_str());
    state.counters["budget_ms"] = 4;
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_frame_cpu_ms"] = worstCpuMs;
    state.counters["worst_over_budget"] = worstMs / 4.0;
    state.counters["worst_cpu_over_budget"] = worstCpuMs / 4.0;
    state.counters["frames_over_1.5x"] = framesOver;
    state.counters["cpu_frames_over_1.5x"] = cpuFramesOver;
    state.counters["sliced_frames"] = frames / static_cast<double>(state.iterations());
    state.counters["activation_ms"] = activationMs;
}
BENCHMARK(BM_IntegrationBudgetRealLoad)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pushes and pops through the queue from two threads.
void BM_LoadedObjectQueueThroughput(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    class Counting : public ThreadedObjectIntegrator
    {
    public:
        bool TryLockIntegration() override { return true; }
        // The sum is a cheap use of each ID that keeps the work observable. For 1 to 1,000,000 it
        // is 500,000,500,000, which needs the 64 bits.
        void IntegrateThreadedObject(InstanceID id) override { sum += static_cast<uint64_t>(id); }
        uint64_t sum = 0;
    };
    for (auto _ : state)
    {
        LoadedObjectQueue queue;
        Counting integrator;
        std::atomic<bool> done{false};
        std::thread producer(
            [&]
            {
                for (int i = 1; i <= count; ++i)
                    queue.Push(i);
                done.store(true);
            });
        for (;;)
        {
            // The flag has to be read before the test for an empty queue. The other way round, the
            // producer could push its last IDs and set the flag between the two reads, and the
            // loop would end with IDs still queued.
            const bool finished = done.load();
            queue.IntegrateWithinBudget(1000, integrator);
            if (finished && queue.GetQueuedBytes() == 0)
                break;
        }
        // The producer refers to the queue and the flag by reference, so it must have ended before
        // they are destroyed; destroying a thread that was not joined would also terminate the
        // program.
        producer.join();
        benchmark::DoNotOptimize(integrator.sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadedObjectQueueThroughput)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 assets with 10 references each; 1,000 of them carry hide-flag
// value 32 (roots); references point to later assets, so about a third of
// the graph is unreachable and deleted.
void BM_CollectUnusedAssets(benchmark::State& state)
{
    StartObjectModel();
    constexpr int kObjects = 100000;
    constexpr int kRefsPerObject = 10;
    constexpr int kRoots = 1000;
    // Multiplied before dividing, since 2 / 3 alone is 0 in integers. The result is 66,666, which
    // leaves 33,334 objects in the part that nothing before it refers to.
    constexpr int kReachableEnd = kObjects * 2 / 3;
    double deleted = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Seeded anew in each iteration, so that every collection faces the same graph.
        std::mt19937 random(7);
        std::vector<RefHolder*> holders;
        holders.reserve(kObjects);
        for (int i = 0; i < kObjects; ++i)
            holders.push_back(NewObject<RefHolder>());
        for (int i = 0; i < kObjects; ++i)
        {
            RefHolder& h = *holders[static_cast<size_t>(i)];
            if (i < kRoots)
                h.SetHideFlags(32);
            h.m_Refs.resize(kRefsPerObject);
            for (int r = 0; r < kRefsPerObject; ++r)
            {
                // Mostly nearby, sometimes far; the last third only refers
                // to itself, so nothing reaches it.
                const int span = (r == 0) ? 8 : 64;
                const int end = i < kReachableEnd ? kReachableEnd : kObjects;
                // The target lies after the object, and the clamp keeps it within the object's own
                // part. From object 66,660 an offset of 20 would give 66,681 and is cut to 66,665;
                // the last object of a part refers to itself.
                const int target = std::min(end - 1, i + 1 + static_cast<int>(random() % span));
                h.m_Refs[static_cast<size_t>(r)] = holders[static_cast<size_t>(target)];
            }
        }
        const size_t before = Object::GetLiveObjectCount();
        state.ResumeTiming();

        CollectUnusedAssets(false);

        state.PauseTiming();
        deleted = static_cast<double>(before - Object::GetLiveObjectCount());
        std::vector<Object*> rest;
        // The survivors are looked up afresh because holders now contains pointers to objects the
        // collection has deleted. Removing them lets the next iteration start without the old
        // graph.
        FindAllObjectsDerivedFrom(317, rest, false);
        for (Object* obj : rest)
            DeleteObject(obj);
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
    state.counters["references"] = kObjects * kRefsPerObject;
    state.counters["deleted"] = deleted;
}
BENCHMARK(BM_CollectUnusedAssets)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
