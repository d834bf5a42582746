#pragma once
// The start-up lists of the build: one row per engine class and per optional
// module. Each subsystem owns its rows: a class that is not built yet has a
// placeholder row (its registry record and a factory of a bare object of that
// class), which the subsystem replaces with its own row when it lands. The
// object model reaches the class list only through EnsureClassRegistered
// (ClassRegistry.h) and the module rows through RegisterModulesOnce
// (LevelLoading.h): the player stores RegisterListedClass and RegisterModules
// in their slots (Runtime/objects/services/PlayerServices.h).
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/LevelLoading.h"

#include <cstddef>

struct ModuleCallbackLists;

struct ClassRegistrationRow
{
    ClassID classID;
    ClassCallback registerClass;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

struct ModuleRegistrationRow
{
    const char* name;
    void (*registerModule)(ModuleCallbackLists& lists);
};

// Calls RegisterClassCallbacks once per row, then runs the feature modules'
// class registrations (RunModuleClassRegistrations).
void RegisterAllClasses();

// The class set-up of the player's start-up, in its order, for programs that
// start no player (the data builder, tests, benchmarks); registers the
// engine's modules first (RegisterEngineModules). registerExtra adds the
// caller's own classes after the build's rows, before the tables are built.
void StartObjectModelClasses(void (*registerExtra)() = nullptr);

// The class of the list (bases first) when the registry lacks it.
void RegisterListedClass(ClassID classID);
// The optional modules' rows, in their fixed order.
void RegisterModules();

const ClassRegistrationRow* GetClassRegistrationRows(size_t& count);
const ModuleRegistrationRow* GetModuleRegistrationRows(size_t& count);
