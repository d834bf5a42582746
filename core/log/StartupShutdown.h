#pragma once
// The start-up table: core's static initializers and the modules' registration
// functions add entries before engine start-up, which sorts and runs them;
// engine shutdown runs their cleanups in reverse.
// Filled and run on the main thread only.
#include <cstdint>

typedef void (*StartupShutdownFunc)(void* userData);

struct StartupShutdownEntry
{
    int32_t order;
    void* userData;
    StartupShutdownFunc init;
    StartupShutdownFunc cleanup;
    bool done;
};

enum : int32_t
{
    kMaxStartupShutdownEntries = 350,
};

// Appends an entry that has not run. A full table stops the process.
void AddStartupShutdownEntry(StartupShutdownFunc init, StartupShutdownFunc cleanup, int32_t order, void* userData);

// Sorts the table by order and runs every init not yet run. Entries added by an
// init run in the same pass. Safe to call more than once.
void RunStartupEntries();
// Runs every cleanup from the last entry to the first; their entries may run
// their init again at the next RunStartupEntries.
void RunShutdownEntries();

int32_t GetStartupShutdownEntryCount();

// One per registering translation unit, as a static object.
class StartupShutdownRegistrar
{
public:
    StartupShutdownRegistrar(StartupShutdownFunc init, StartupShutdownFunc cleanup, int32_t order = 0,
                             void* userData = nullptr)
    {
        AddStartupShutdownEntry(init, cleanup, order, userData);
    }
};
