/*
 * Routes named events through one process-wide dictionary whose values are lists of owner and
 * callback pairs. Registering appends to a name's list, removing compacts that list in place, and
 * broadcasting compacts away the ownerless entries before it calls the rest by index. The
 * overloads that take C++ text make a managed string and forward to those that take a managed
 * name. The block at the end registers the types and the three operations on managed names with
 * the runtime.
 */
#include "managed/game/common/GameMessenger.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/common/GameAssembly.h"

#include <algorithm>

namespace Game
{
using VeltoEngine::EngineObject;

namespace
{
// Name → ListenerList. Made on first use, kept for the whole run: scene
// loads do not clear it, and a name stays once added.
ambrel::Dictionary* s_Events = nullptr;

ambrel::Dictionary* Events()
{
    // The classes are looked up at the first call, not during C++ static initialisation. The
    // unguarded test relies on the hub's main-thread rule.
    if (s_Events == nullptr)
    {
        ambrel::Class* stringClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
        s_Events = ambrel::NewDictionary(stringClass, VeltoEngine::ManagedClassOf<ListenerList>());
    }
    return s_Events;
}
} // namespace

void ListenerList::Add(const ListenerEntry& entry)
{
    // A null array counts as capacity 0, which makes the first Add allocate.
    const int32_t capacity = items != nullptr ? static_cast<int32_t>(items->length) : 0;
    if (count == capacity)
    {
        // Capacity doubles but is never below 4, so it runs 0, 4, 8, 16: the fifth entry moves
        // four old ones into an array of eight.
        const int32_t grown = std::max(4, capacity * 2);
        auto* larger = static_cast<ambrel::ArrayOf<ListenerEntry>*>(
            ambrel::NewArray(VeltoEngine::ManagedClassOf<ListenerEntry>(), static_cast<uintptr_t>(grown)));
        for (int32_t i = 0; i < count; ++i)
            (*larger)[size_t(i)] = (*items)[size_t(i)];
        items = larger;
    }
    (*items)[size_t(count)] = entry;
    ++count;
}

void ListenerList::RemoveOwner(EngineObject* owner)
{
    // kept is the next write position and never passes i, so no unread entry is overwritten.
    // Removing A from the owners A, B, A, C puts B in slot 0 and C in slot 1, then clears slots 2
    // and 3.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ListenerEntry entry = (*items)[size_t(i)];
        // Dead owners compare equal to null, and so equal to each other.
        const bool remove = owner == nullptr ? entry.owner == nullptr : entry.owner == owner;
        if (!remove)
            (*items)[size_t(kept++)] = entry;
    }
    // The vacated tail is cleared because removed owners and callbacks would otherwise stay
    // reachable through the array.
    for (int32_t i = kept; i < count; ++i)
        (*items)[size_t(i)] = ListenerEntry{};
    count = kept;
}

ListenerList* GameMessenger::FindList(String* name)
{
    if (name == nullptr)
        VeltoEngine::RaiseNullReference();
    // A miss is an ordinary result, which callers treat as an event without listeners.
    Object* list = nullptr;
    if (!ambrel::DictionaryTryGetValue(Events(), name, &list))
        return nullptr;
    return static_cast<ListenerList*>(list);
}

void GameMessenger::AddListener(String* name, EngineObject* owner, MessengerCallback* callback)
{
    ListenerList* list = FindList(name);
    if (list == nullptr)
    {
        // The list is made once per name and stays when it becomes empty, so a known event can
        // have a count of 0.
        list = VeltoEngine::New<ListenerList>();
        ambrel::DictionarySet(Events(), name, list);
    }
    // Duplicates are not looked for: the same pair added twice is called twice per broadcast.
    list->Add(ListenerEntry{owner, callback});
}

void GameMessenger::RemoveListener(String* name, EngineObject* owner)
{
    // Removal goes by owner, not by callback: an owner with three callbacks under this name loses
    // all three, and keeps its entries under other names.
    ListenerList* list = FindList(name);
    if (list == nullptr)
        return;
    // A null or destroyed owner matches every entry whose owner is gone.
    list->RemoveOwner(ambrel::IsAlive(owner) ? owner : nullptr);
}

void GameMessenger::Broadcast(String* name, Object* argument)
{
    ListenerList* list = FindList(name);
    if (list == nullptr)
        return;
    // An entry registered with a null owner is dropped here too, before it is ever called.
    list->RemoveOwner(nullptr);
    // The live list, looked up again before each call: entries that callbacks
    // add or remove count in this same pass.
    for (int32_t index = 0;; ++index)
    {
        // If the second of two callbacks adds a listener, count becomes 3 and index 2 is called
        // before the loop ends.
        list = FindList(name);
        if (list == nullptr || index >= list->count)
            break;
        MessengerCallback* callback = (*list->items)[size_t(index)].callback;
        if (callback == nullptr)
            VeltoEngine::RaiseNullReference();
        void* args[] = {argument};
        Object* exception = nullptr;
        ambrel::InvokeDelegate(callback, args, &exception);
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}

void GameMessenger::AddListener(const char* name, EngineObject* owner, MessengerCallback* callback)
{
    AddListener(ambrel::NewString(name), owner, callback);
}

void GameMessenger::RemoveListener(const char* name, EngineObject* owner)
{
    RemoveListener(ambrel::NewString(name), owner);
}

void GameMessenger::Broadcast(const char* name, Object* argument)
{
    Broadcast(ambrel::NewString(name), argument);
}

MessengerCallback* GameMessenger::Callback(Object* target, const char* methodName)
{
    if (target == nullptr)
        return nullptr;
    // The search starts at the object's own class, so a method redeclared there is found before
    // the one of a base. Only the name and the parameter count are compared, not the parameter's
    // type.
    for (ambrel::Class* klass = target->klass; klass != nullptr; klass = klass->parent)
        for (const ambrel::Method* method : klass->methods)
            if (method->name == methodName && method->params.size() == 1 &&
                (method->flags & ambrel::kMethodStatic) == 0)
                return static_cast<MessengerCallback*>(
                    ambrel::NewDelegate(VeltoEngine::ManagedClassOf<MessengerCallback>(), target, method));
    return nullptr;
}
} // namespace Game

AMBREL_CLASSES(GameMessenger)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<MessengerCallback>(kGameAssembly, kGameNamespace, "MessengerCallback")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "Object"}}, InvokeDelegateInvoker);
    DefineValueType<ListenerEntry>(kGameAssembly, kGameNamespace, "ListenerEntry")
        .Field("owner", &ListenerEntry::owner)
        .Field("callback", &ListenerEntry::callback);
    DefineClass<ListenerList>(kGameAssembly, kGameNamespace, "ListenerList")
        .Field("items", &ListenerList::items, kFieldPrivate)
        .Field("count", &ListenerList::count, kFieldPrivate);
    // Sealed and abstract together mark a static class in managed metadata. The casts choose the
    // String* overloads.
    DefineClass(kGameAssembly, kGameNamespace, "GameMessenger", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<static_cast<void (*)(String*, VeltoEngine::EngineObject*, MessengerCallback*)>(
            &GameMessenger::AddListener)>("AddListener")
        .Method<static_cast<void (*)(String*, VeltoEngine::EngineObject*)>(&GameMessenger::RemoveListener)>(
            "RemoveListener")
        .Method<static_cast<void (*)(String*, Object*)>(&GameMessenger::Broadcast)>("Broadcast");
}
