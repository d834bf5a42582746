#include "Platform/ambrel/Virtual.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ambrel::detail
{
namespace
{
// What dispatch finds for a class: an override of base with a body, or null
// (the base body runs) for a virtual call; the implementation, or null when
// there is none with a body, for an interface call.
const Method* Lookup(const Class* klass, const Method* base, bool interfaceCall)
{
    if (interfaceCall)
    {
        const Method* m = GetVirtualMethod(klass, base);
        return m != nullptr && m->invoker != nullptr ? m : nullptr;
    }
    if (klass == base->klass)
        return nullptr;
    const Method* found = GetVirtualMethod(klass, base);
    return found != nullptr && found != base && found->invoker != nullptr ? found : nullptr;
}

std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

[[noreturn]] void Missing(const char* what, const Class* klass, const char* name)
{
    std::fprintf(stderr, "ambrel: %s %s of %s.%s is not registered\n", what, name ? name : "",
                 klass ? klass->nameSpace.c_str() : "?", klass ? klass->name.c_str() : "?");
    std::abort();
}
} // namespace

const Method* DispatchCache::Find(const Class* klass, const Method* base, bool interfaceCall)
{
    for (int i = 0; i < kWays; ++i)
    {
        const DispatchEntry* e = m_Entries[i].load(std::memory_order_acquire);
        if (e == nullptr)
            break;
        if (e->klass == klass)
            return e->method;
    }
    const Method* found = Lookup(klass, base, interfaceCall);
    std::lock_guard<std::mutex> lock(CacheMutex());
    for (int i = 0; i < kWays; ++i)
    {
        const DispatchEntry* e = m_Entries[i].load(std::memory_order_relaxed);
        if (e != nullptr && e->klass == klass)
            break;
        if (e == nullptr)
        {
            // Kept for the process, as classes are; reachable from the cache.
            m_Entries[i].store(new DispatchEntry{klass, found}, std::memory_order_release);
            break;
        }
    }
    return found;
}

const Method* RegisteredMethod(const Class* klass, Invoker invoker, const char* what)
{
    if (klass != nullptr)
        for (const Method* m : klass->methods)
            if (m->invoker == invoker)
                return m;
    Missing(what, klass, nullptr);
}

const Method* InterfaceDeclaredMethod(const Class* klass, const char* name, size_t parameterCount)
{
    if (const Method* m = DeclaredMethod(klass, name, parameterCount))
        return m;
    Missing("interface method", klass, name);
}

Object* InvokeOrRaise(const Method* method, void* target, void** args)
{
    Object* exception = nullptr;
    Object* result = Invoke(method, target, args, &exception);
    if (exception != nullptr)
        Raise(exception);
    return result;
}
} // namespace ambrel::detail
