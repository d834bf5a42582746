#include "core/log/StartupShutdown.h"

namespace
{
// Constant-initialized, so static initializers of any translation unit may
// add entries before this one's dynamic initialization.
StartupShutdownEntry gEntries[kMaxStartupShutdownEntries];
int32_t gEntryCount = 0;
bool gRunning = false;

// Stable insertion sort: equal orders keep their registration order, and no
// memory is needed.
void SortEntries()
{
    for (int32_t i = 1; i < gEntryCount; ++i)
    {
        StartupShutdownEntry entry = gEntries[i];
        int32_t j = i;
        while (j > 0 && gEntries[j - 1].order > entry.order)
        {
            gEntries[j] = gEntries[j - 1];
            --j;
        }
        gEntries[j] = entry;
    }
}
} // namespace

void AddStartupShutdownEntry(StartupShutdownFunc init, StartupShutdownFunc cleanup, int32_t order, void* userData)
{
    // Static initializers run before anything could report an error.
    if (gEntryCount >= kMaxStartupShutdownEntries)
        __builtin_trap();
    gEntries[gEntryCount++] = StartupShutdownEntry{order, userData, init, cleanup, false};
}

void RunStartupEntries()
{
    // A nested call (an init that starts the engine's start-up itself) leaves
    // the rest to the pass already running: sorting now would move entries
    // under it.
    if (gRunning)
        return;
    struct RunningScope
    {
        RunningScope() { gRunning = true; }
        ~RunningScope() { gRunning = false; }
    } running;
    SortEntries();
    // The count is re-read each time: an init may append entries.
    for (int32_t i = 0; i < gEntryCount; ++i)
    {
        StartupShutdownEntry& entry = gEntries[i];
        if (entry.init == nullptr || entry.done)
            continue;
        entry.done = true;
        entry.init(entry.userData);
    }
}

void RunShutdownEntries()
{
    for (int32_t i = gEntryCount - 1; i >= 0; --i)
    {
        if (gEntries[i].cleanup != nullptr)
            gEntries[i].cleanup(gEntries[i].userData);
        gEntries[i].done = false;
    }
}

int32_t GetStartupShutdownEntryCount()
{
    return gEntryCount;
}
