/*
 * Keeps a list of callbacks for each player loop stage, sorted by order key, and runs a stage's
 * list from the lowest key up. AddPlayerLoopCallback is the checked way in and hands the insertion
 * to ReplacePlayerLoopCallback, which skips those checks. Lookups share one binary search, so the
 * lists must stay sorted with unique keys.
 */
#include "Runtime/loop/PlayerLoopStages.h"

#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"

#include <algorithm>

namespace
{
struct Callback
{
    int order;
    PlayerLoopCallback fn;
};

// Each stage's callbacks, kept sorted by order key.
std::vector<Callback> gStages[kPlayerLoopStageCount];
// Set by the first stage that runs; registration is closed from then on.
bool gLoopStarted = false;

std::vector<Callback>& StageOf(PlayerLoopStage stage)
{
    VELTO_ASSERT(stage >= 0 && stage < kPlayerLoopStageCount);
    return gStages[stage];
}

// The first callback whose key is not below `order`: among keys 10, 20 and 30, asking for 20 finds
// 20, 25 finds 30, and 40 gives the end. That is also where a new key belongs.
std::vector<Callback>::iterator LowerBound(std::vector<Callback>& callbacks, int order)
{
    return std::lower_bound(callbacks.begin(), callbacks.end(), order,
                            [](const Callback& c, int key) { return c.order < key; });
}

// The search may stop at a higher key or at the end, so the match has to be confirmed before use.
bool Holds(const std::vector<Callback>& callbacks, std::vector<Callback>::iterator at, int order)
{
    return at != callbacks.end() && at->order == order;
}
} // namespace

// Requires the main thread, a callback, a key still free in that stage, and that no stage has run
// yet.
void AddPlayerLoopCallback(PlayerLoopStage stage, PlayerLoopOrder order, PlayerLoopCallback fn)
{
    VELTO_ASSERT(IsMainThread());
    VELTO_ASSERT(fn != nullptr);
    const bool stageOrderTaken = FindPlayerLoopCallback(stage, order) != nullptr;
    VELTO_ASSERT(!stageOrderTaken);
    VELTO_ASSERT(!gLoopStarted);
    ReplacePlayerLoopCallback(stage, order, fn);
}

void RunPlayerLoopStage(PlayerLoopStage stage)
{
    gLoopStarted = true;
    const std::vector<Callback>& callbacks = StageOf(stage);
    // By index: a test's callback may replace another of the stage meanwhile.
    for (size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i].fn();
}

// A copy, stage by stage and by ascending key, so later changes do not affect it.
std::vector<PlayerLoopCallbackEntry> ListPlayerLoopCallbacks()
{
    std::vector<PlayerLoopCallbackEntry> entries;
    for (int stage = 0; stage < kPlayerLoopStageCount; ++stage)
        for (const Callback& c : gStages[stage])
            entries.push_back({static_cast<PlayerLoopStage>(stage), c.order, c.fn});
    return entries;
}

PlayerLoopCallback FindPlayerLoopCallback(PlayerLoopStage stage, int order)
{
    std::vector<Callback>& callbacks = StageOf(stage);
    auto at = LowerBound(callbacks, order);
    return Holds(callbacks, at, order) ? at->fn : nullptr;
}

// Swaps, removes (null fn) or inserts, and returns the callback that was there, or null. Passing
// that result back for the same stage and key restores the earlier state.
PlayerLoopCallback ReplacePlayerLoopCallback(PlayerLoopStage stage, int order, PlayerLoopCallback fn)
{
    std::vector<Callback>& callbacks = StageOf(stage);
    auto at = LowerBound(callbacks, order);
    const bool found = Holds(callbacks, at, order);
    PlayerLoopCallback previous = found ? at->fn : nullptr;
    if (found && fn != nullptr)
        at->fn = fn;
    else if (found)
        callbacks.erase(at);
    else if (fn != nullptr)
        callbacks.insert(at, Callback{order, fn});
    return previous;
}
