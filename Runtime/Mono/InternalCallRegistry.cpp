#include "Runtime/Mono/InternalCallRegistry.h"

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/core/utility/StringUtility.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Both live for the whole process; registration and start-up run on the main
// thread before any other thread exists, lookups only read afterwards.
std::map<std::string, const void*>& Registry()
{
    static auto* registry = new std::map<std::string, const void*>();
    return *registry;
}

// Names registered by the stub run in progress: a name twice is a binding
// declared twice.
std::set<std::string>* gStubRunNames = nullptr;

std::vector<void (*)()>& Stubs()
{
    static auto* stubs = new std::vector<void (*)()>();
    return *stubs;
}
}

InternalCallStub::InternalCallStub(void (*stub)())
{
    Stubs().push_back(stub);
}

void RegisterInternalCall(const char* name, const void* function)
{
    if (name == nullptr)
        return;
    if (gStubRunNames && !gStubRunNames->insert(name).second)
        ErrorString(FormatString("Internal call %s is registered twice", name));
    Registry()[name] = function;
}

void* LookupInternalCall(const char* fullName)
{
    if (fullName == nullptr)
        return nullptr;
    const auto& registry = Registry();
    auto it = registry.find(fullName);
    if (it == registry.end())
    {
        const char* paren = std::strchr(fullName, '(');
        if (paren == nullptr)
            return nullptr;
        it = registry.find(std::string(fullName, static_cast<size_t>(paren - fullName)));
        if (it == registry.end())
            return nullptr;
    }
    return const_cast<void*>(it->second);
}

void RegisterAllInternalCalls()
{
    std::set<std::string> names;
    gStubRunNames = &names;
    for (void (*stub)() : Stubs())
        stub();
    gStubRunNames = nullptr;
}

size_t GetInternalCallCount()
{
    return Registry().size();
}

size_t GetInternalCallStubCount()
{
    return Stubs().size();
}
