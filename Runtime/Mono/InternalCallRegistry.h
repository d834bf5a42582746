#pragma once
// Internal calls: managed methods without a body, implemented by a native
// function found by the method's full managed name. Registered as
// "Namespace.Class::Method"; managed code resolves with the argument list,
// "Namespace.Class::Method(Type1,Type2&)", which is cut at '(' on a miss.
#include "core/utility/InternalCallAbi.h"

#include <cstddef>

// Adds or replaces the function of a name (registration form). The record
// keeps the thunk that calls the function through its own type.
void RegisterInternalCall(const char* name, const icall::Target& target);
template <typename Function> void RegisterInternalCall(const char* name, Function* function)
{
    RegisterInternalCall(name, icall::MakeTarget(function));
}
// The function of a full name; null when neither the name nor its part before
// the first '(' is registered. Never logs.
void* LookupInternalCall(const char* fullName);
// The same lookup, answering the whole record (an icall::Target, which lives
// for the process): the runtime's resolver, which managed code calls through.
void* LookupInternalCallTarget(const char* fullName);
// Runs every registration stub and table once (before the runtime starts).
void RegisterAllInternalCalls();
size_t GetInternalCallCount();
// The names the stubs and tables register (each row and stub counts once).
size_t GetInternalCallStubCount();

// One row of a module's table of internal calls: {"Namespace.Class::Method", &Function}.
struct InternalCallEntry
{
    template <typename Function>
    InternalCallEntry(const char* callName, Function* callFunction)
        : name(callName), target(icall::MakeTarget(callFunction))
    {
    }
    const char* name;
    icall::Target target;
};

// Adds a module's table, which lives for the process, to what
// RegisterAllInternalCalls registers. The engine's bindings add theirs from
// their module's registration function, in its fixed order.
void AddInternalCallTable(const InternalCallEntry* entries, size_t count);

// One registration stub: a function of no arguments that registers one name,
// added by a static object (for calls declared outside the engine's bindings).
class InternalCallStub
{
public:
    explicit InternalCallStub(void (*stub)());
};

// Declares the stub of one internal call next to its callback:
//   VELTO_INTERNAL_CALL("VeltoEngine.Object::ToString", Object_CUSTOM_ToString)
#define VELTO_INTERNAL_CALL_CONCAT2(a, b) a##b
#define VELTO_INTERNAL_CALL_CONCAT(a, b) VELTO_INTERNAL_CALL_CONCAT2(a, b)
#define VELTO_INTERNAL_CALL(name, function)                                                               \
    static void VELTO_INTERNAL_CALL_CONCAT(Register_, function)()                                        \
    {                                                                                                    \
        RegisterInternalCall(name, &function);                                                           \
    }                                                                                                    \
    static const InternalCallStub VELTO_INTERNAL_CALL_CONCAT(gStub_, function)(                         \
        &VELTO_INTERNAL_CALL_CONCAT(Register_, function));
