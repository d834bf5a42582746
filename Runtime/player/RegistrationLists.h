#pragma once
// The player's class rows, the build's placeholder rows and the class set-up
// over every module's rows. Each module adds its own class rows
// (AddClassRegistrationRows, ClassRegistry.h) and module row
// (AddModuleRegistrationRows, LevelLoading.h) from its registration function;
// a class or module not built yet has a placeholder row here (its registry
// record and a factory of a bare object of that class), which gives way to the
// subsystem's own row when it lands. The object model reaches the rows only
// through EnsureClassRegistered (ClassRegistry.h).
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/LevelLoading.h"

#include <cstddef>

// Only RegisterPlayer calls these: the rows of the player's own classes, and
// the placeholder class and module rows.
void AddPlayerClassRows();
void AddPlaceholderRows();

// Calls RegisterClassCallbacks once per row of GetClassRegistrationRows.
void RegisterAllClasses();

// The class set-up of the player's start-up, in its order, for programs that
// start no player (the data builder, tests, benchmarks); registers the
// engine's modules first (RegisterEngineModules). registerExtra adds the
// caller's own classes after the build's rows, before the tables are built.
void StartObjectModelClasses(void (*registerExtra)() = nullptr);
