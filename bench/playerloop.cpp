// One empty player frame: all 42 module hooks null against all 42 set to a
// function that does nothing, with the time and input managers in their slots.
#include "Runtime/player/PlayerLoop.h"

#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

namespace
{
void StartPlayer()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModelClasses();
    TimeManager* time = NewObject<TimeManager>();
    time->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, time);
    SetManagerSlot(kInputManagerSlot, NewObject<InputManager>());
}

// Not inlined away: the loop calls it through the table.
void NoOpHook()
{
    benchmark::ClobberMemory();
}

void RunFrames(benchmark::State& state, bool hooksSet)
{
    StartPlayer();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (int i = 0; i < kPlayerLoopHookCount; ++i)
        hooks.slots[i] = hooksSet ? &NoOpHook : nullptr;
    for (auto _ : state)
        PlayerLoop();
    hooks = PlayerLoopHooks{};
    state.SetItemsProcessed(state.iterations());
}

void PlayerLoopNullHooks(benchmark::State& state)
{
    RunFrames(state, false);
}

void PlayerLoopNoOpHooks(benchmark::State& state)
{
    RunFrames(state, true);
}
} // namespace

BENCHMARK(PlayerLoopNullHooks)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerLoopNoOpHooks)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
