// One empty player frame: every stage without callbacks against every
// callback the engine registers replaced by a function that does nothing,
// with the time and input managers in their slots.
#include "Runtime/player/PlayerLoop.h"

#include "core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/loop/PlayerLoopStages.h"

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
void NoOpCallback()
{
    benchmark::ClobberMemory();
}

void RunFrames(benchmark::State& state, bool callbacksSet)
{
    StartPlayer();
    const std::vector<PlayerLoopCallbackEntry> registered = ListPlayerLoopCallbacks();
    for (const PlayerLoopCallbackEntry& entry : registered)
        ReplacePlayerLoopCallback(entry.stage, entry.order, callbacksSet ? &NoOpCallback : nullptr);
    for (auto _ : state)
        PlayerLoop();
    for (const PlayerLoopCallbackEntry& entry : registered)
        ReplacePlayerLoopCallback(entry.stage, entry.order, entry.fn);
    state.SetItemsProcessed(state.iterations());
}

void PlayerLoopEmptyStages(benchmark::State& state)
{
    RunFrames(state, false);
}

void PlayerLoopNoOpCallbacks(benchmark::State& state)
{
    RunFrames(state, true);
}
} // namespace

BENCHMARK(PlayerLoopEmptyStages)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerLoopNoOpCallbacks)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, BenchProgram{});
}
