#pragma once
// The order keys of the engine's loop steps (the rows of PlayerLoopOrders.def),
// and their names. Only the files that add steps include it (the modules'
// registration files and their tests), so that a new key rebuilds those
// alone; AddPlayerLoopCallback (PlayerLoopStages.h) takes the keys opaquely.
#include "Runtime/loop/PlayerLoopStages.h"

#include <cstddef>

enum PlayerLoopOrder : int
{
#define VELTO_LOOP_ORDER(name, key) name = key,
#include "Runtime/loop/PlayerLoopOrders.def"
#undef VELTO_LOOP_ORDER
};

// Each key with its name as written in the table, in the table's order.
struct PlayerLoopOrderName
{
    PlayerLoopOrder order;
    const char* name;
};
inline constexpr PlayerLoopOrderName kPlayerLoopOrderNames[] = {
#define VELTO_LOOP_ORDER(name, key) {name, #name},
#include "Runtime/loop/PlayerLoopOrders.def"
#undef VELTO_LOOP_ORDER
};

namespace velto::loop_detail
{
constexpr bool KeysAscend()
{
    for (size_t i = 1; i < sizeof(kPlayerLoopOrderNames) / sizeof(kPlayerLoopOrderNames[0]); ++i)
        if (kPlayerLoopOrderNames[i - 1].order >= kPlayerLoopOrderNames[i].order)
            return false;
    return true;
}
static_assert(KeysAscend(), "the order keys ascend down PlayerLoopOrders.def, the order they run in");
} // namespace velto::loop_detail
