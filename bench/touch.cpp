// Touch processing with ten fingers moving every frame: the events of one
// frame, the frame advance (publish, free, trim) and the emulated mouse.
// One iteration is one frame, so the time columns are per frame;
// "allocs/frame" counts every allocation made meanwhile
// (C allocator and engine allocator), which must stay 0.
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "Runtime/ios/InputHost.h"
#include "Runtime/ios/MouseEmulation.h"
#include "Runtime/ios/TouchInput.h"
#include "bench/AllocationCounter.h"

#include <atomic>
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int kFingers = 10;

struct Fixture
{
    InputView view{0, 0, 320, 480};
    InputHost host;
    Fixture()
    {
        host.SetScreenSize(640, 960);
        host.SetMainView(&view);
        Service<InputHost>::Set(&host);
        InitTouchInput();
        ResetMouseEmulation();
    }
    ~Fixture()
    {
        ShutdownTouchInput();
        Service<InputHost>::Set(nullptr);
    }
};

// The touch table fed directly, as the shell's view does: one event with ten
// changed touches per frame.
void BM_TenFingersMovingEveryFrame(benchmark::State& state)
{
    Fixture fixture;
    InputTouch touches[kFingers];
    const InputTouch* all[kFingers];
    for (int i = 0; i < kFingers; ++i)
    {
        touches[i].identifier = static_cast<uint64_t>(i + 1);
        touches[i].view = &fixture.view;
        touches[i].phase = kTouchBegan;
        touches[i].x = touches[i].previousX = 20.0f + 25.0f * static_cast<float>(i);
        touches[i].y = touches[i].previousY = 240.0f;
        all[i] = &touches[i];
    }
    ProcessTouchEvents(all, kFingers, all, kFingers);
    AdvanceTouches();

    double time = 0.0;
    long frames = 0;
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        for (InputTouch& t : touches)
        {
            t.phase = kTouchMoved;
            t.previousX = t.x;
            t.previousY = t.y;
            t.y = t.y > 400.0f ? 100.0f : t.y + 1.0f;
            t.timestamp = time;
        }
        ProcessTouchEvents(all, kFingers, all, kFingers);
        AdvanceTouches();
        benchmark::DoNotOptimize(GetTouchCount());
        ++frames;
    }
    StopCounting();
    state.SetItemsProcessed(frames * kFingers);
    state.counters["allocs/frame"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(frames);
}
BENCHMARK(BM_TenFingersMovingEveryFrame);

// The same through the injection the scripted runs use: one event per finger.
void BM_TenInjectedFingersMovingEveryFrame(benchmark::State& state)
{
    Fixture fixture;
    for (int i = 0; i < kFingers; ++i)
        InjectTouch(i, kTouchBegan, 20.0f + 25.0f * static_cast<float>(i), 240.0f, 0.0);
    AdvanceTouches();
    float y = 240.0f;
    double time = 0.0;
    long frames = 0;
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        y = y > 400.0f ? 100.0f : y + 1.0f;
        for (int i = 0; i < kFingers; ++i)
            InjectTouch(i, kTouchMoved, 20.0f + 25.0f * static_cast<float>(i), y, time);
        AdvanceTouches();
        benchmark::DoNotOptimize(GetTouchCount());
        ++frames;
    }
    StopCounting();
    CancelInjectedTouches(time);
    state.SetItemsProcessed(frames * kFingers);
    state.counters["allocs/frame"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(frames);
}
BENCHMARK(BM_TenInjectedFingersMovingEveryFrame);

// The counter itself: one engine allocation (operator new) and one C
// allocation per frame must read 2.
void BM_AllocationCounterCheck(benchmark::State& state)
{
    long frames = 0;
    g_Allocations = 0;
    StartCounting();
    for (auto _ : state)
    {
        int* block = new int[4];
        benchmark::DoNotOptimize(block);
        delete[] block;
        void* c = std::malloc(16);
        benchmark::DoNotOptimize(c);
        std::free(c);
        ++frames;
    }
    StopCounting();
    state.counters["allocs/frame"] = static_cast<double>(g_Allocations.load()) / static_cast<double>(frames);
}
BENCHMARK(BM_AllocationCounterCheck);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
