/*
 * Keeps a flat table that maps a pair of invoker and signature to a C++ body; AddBody fills it and
 * FindBody searches it from the front.
 */
#include "managed/game-support/tween/TweenDispatch.h"

#include <vector>

namespace Tween::Dispatch
{
namespace
{
struct Entry
{
    ambrel::Invoker invoker;
    const void* signature;
    void* body;
};
// Filled while the classes register, before the first frame; read only after.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace

void AddBody(ambrel::Invoker invoker, const void* signature, void* body)
{
    // Adding a known pair again replaces its body, so a pair has one entry at most.
    for (Entry& e : Entries())
        if (e.invoker == invoker && e.signature == signature)
        {
            e.body = body;
            return;
        }
    Entries().push_back(Entry{invoker, signature, body});
}

void* FindBody(ambrel::Invoker invoker, const void* signature)
{
    if (invoker == nullptr)
        return nullptr;
    for (const Entry& e : Entries())
        if (e.invoker == invoker && e.signature == signature)
            return e.body;
    return nullptr;
}
} // namespace Tween::Dispatch
