/*
 * Maps the full managed name of a method without a body to the native record that implements it.
 * Stub objects and module tables only queue themselves here; RegisterAllInternalCalls then walks
 * both queues, stubs first, and fills one map through RegisterInternalCall. Lookups read that map
 * and hand out either the plain function or the address of the whole record.
 */
#include "Runtime/Mono/InternalCallRegistry.h"

#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Both live for the whole process; registration and start-up run on the main
// thread before any other thread exists, lookups only read afterwards.
// Node-based, so a record's address stays valid for the slots that cache it.
std::map<std::string, icall::Target>& Registry()
{
    static auto* registry = new std::map<std::string, icall::Target>();
    return *registry;
}

// Names registered by the stub run in progress: a name twice is a binding
// declared twice.
std::set<std::string>* gStubRunNames = nullptr;

std::vector<void (*)()>& Stubs()
{
    // Built on first use, because static stub objects in other source files push into it during
    // static initialisation, in an order the language leaves open between files.
    static auto* stubs = new std::vector<void (*)()>();
    return *stubs;
}

struct InternalCallTable
{
    const InternalCallEntry* entries;
    size_t count;
};

std::vector<InternalCallTable>& Tables()
{
    static auto* tables = new std::vector<InternalCallTable>();
    return *tables;
}
} // namespace

InternalCallStub::InternalCallStub(void (*stub)())
{
    Stubs().push_back(stub);
}

void AddInternalCallTable(const InternalCallEntry* entries, size_t count)
{
    if (entries != nullptr && count != 0)
        Tables().push_back(InternalCallTable{entries, count});
}

void RegisterInternalCall(const char* name, const icall::Target& target)
{
    if (name == nullptr)
        return;
    // The set exists only while RegisterAllInternalCalls runs. Outside a run a repeated name is a
    // silent replacement; inside one it is logged and the later target still wins.
    if (gStubRunNames && !gStubRunNames->insert(name).second)
        ErrorString(FormatString("Internal call %s is registered twice", name));
    // Assigning over an existing name keeps its map node, so a slot that cached the record's
    // address sees the new target.
    Registry()[name] = target;
}

namespace
{
const icall::Target* FindInternalCall(const char* fullName)
{
    if (fullName == nullptr)
        return nullptr;
    const auto& registry = Registry();
    auto it = registry.find(fullName);
    if (it == registry.end())
    {
        // The whole string is tried first, so "N.C::M(Int32)" can have its own entry; on a miss
        // the search is repeated for "N.C::M".
        const char* paren = std::strchr(fullName, '(');
        if (paren == nullptr)
            return nullptr;
        it = registry.find(std::string(fullName, static_cast<size_t>(paren - fullName)));
        if (it == registry.end())
            return nullptr;
    }
    return &it->second;
}
} // namespace

void* LookupInternalCall(const char* fullName)
{
    const icall::Target* target = FindInternalCall(fullName);
    return target ? const_cast<void*>(target->function) : nullptr;
}

void* LookupInternalCallTarget(const char* fullName)
{
    return const_cast<icall::Target*>(FindInternalCall(fullName));
}

void RegisterAllInternalCalls()
{
    std::set<std::string> names;
    gStubRunNames = &names;
    for (void (*stub)() : Stubs())
        stub();
    for (const InternalCallTable& table : Tables())
    {
        for (size_t i = 0; i < table.count; ++i)
            RegisterInternalCall(table.entries[i].name, table.entries[i].target);
    }
    gStubRunNames = nullptr;
}

size_t GetInternalCallCount()
{
    return Registry().size();
}

size_t GetInternalCallStubCount()
{
    size_t count = Stubs().size();
    for (const InternalCallTable& table : Tables())
        count += table.count;
    return count;
}
