#pragma once
// The start-up lists of the build: one row per engine class, per optional
// module and per internal call of the managed API. Each subsystem owns its
// rows: a class that is not built yet has a placeholder row (its registry
// record and a factory of a bare object of that class), which the subsystem
// replaces with its own registration stub when it lands.
#include <cstddef>

#include "Runtime/objects/ClassRegistry.h"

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

struct InternalCallRow
{
    const char* name; // "Namespace.Class::Method"
    const void* function;
};

// Calls RegisterClassCallbacks once per row.
void RegisterAllClasses();
// The optional modules, in their fixed order.
void RegisterModules();
// Every internal call, through the scripting bridge's registration.
void RegisterAllInternalCalls();

const ClassRegistrationRow* GetClassRegistrationRows(size_t& count);
const ModuleRegistrationRow* GetModuleRegistrationRows(size_t& count);
const InternalCallRow* GetInternalCallRows(size_t& count);

// Registers a class from its row when the registry lacks it (bases first).
void EnsureClassRegistered(ClassID classID);
