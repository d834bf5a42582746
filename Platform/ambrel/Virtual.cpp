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

// A parameter's resolved type against the name it was declared with.
bool SameType(const Type* type, const TypeRef& ref)
{
    if (type == nullptr || type->klass == nullptr || type->byRef != ref.byRef)
        return false;
    const Class* k = type->klass;
    for (uint8_t r = 0; r < ref.rank; ++r)
    {
        if (k->elementClass == nullptr)
            return false;
        k = k->elementClass;
    }
    return k->name == ref.name && k->nameSpace == ref.nameSpace;
}

[[noreturn]] void Missing(const char* what, const Class* klass, const char* name)
{
    std::fprintf(stderr, "ambrel: %s %s of %s.%s is not registered\n", what, name ? name : "",
                 klass ? klass->nameSpace.c_str() : "?", klass ? klass->name.c_str() : "?");
    std::abort();
}
} // namespace

const DispatchEntry* DispatchCache::FindAndKeep(const Class* klass, const Method* base, bool interfaceCall,
                                                const void* signature)
{
    const Method* found = Lookup(klass, base, interfaceCall);
    // A value type's body takes its data, not the box dispatch found it on.
    void (*body)() = found != nullptr && found->bodySignature == signature && found->body != nullptr &&
                             (found->klass == nullptr || !found->klass->valueType)
                         ? found->body
                         : nullptr;
    std::lock_guard<std::mutex> lock(CacheMutex());
    for (int i = 0; i < kWays; ++i)
    {
        const DispatchEntry* e = m_Entries[i].load(std::memory_order_relaxed);
        if (e != nullptr && e->klass == klass)
            return e;
        if (e == nullptr)
        {
            // Kept for the process, as classes are; reachable from the cache.
            e = new DispatchEntry{klass, found, body};
            m_Entries[i].store(e, std::memory_order_release);
            return e;
        }
    }
    // A class beyond the cached ones: its own entry, for this call only.
    thread_local DispatchEntry overflow;
    overflow = DispatchEntry{klass, found, body};
    return &overflow;
}

const Method* RegisteredMethod(const Class* klass, Invoker invoker, const char* what)
{
    if (klass != nullptr)
        for (const Method* m : klass->methods)
            if (m->invoker == invoker)
                return m;
    Missing(what, klass, nullptr);
}

const Method* InterfaceDeclaredMethod(const Class* klass, const char* name, const std::vector<TypeRef>& params)
{
    if (klass != nullptr)
        for (const Method* m : klass->methods)
        {
            if (m->name != name || m->params.size() != params.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < params.size() && same; ++i)
                same = SameType(m->params[i], params[i]);
            if (same)
                return m;
        }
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
