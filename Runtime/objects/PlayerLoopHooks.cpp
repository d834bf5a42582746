/*
 * Holds the process-wide hook table, whose slots all start null.
 */
#include "Runtime/objects/PlayerLoopHooks.h"

namespace
{
PlayerLoopHooks gHooks = {};
} // namespace

PlayerLoopHooks& GetPlayerLoopHooks()
{
    return gHooks;
}
