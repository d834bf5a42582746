/*
 * Delivers one UI event to the components of a game object and, for the walking calls, upwards
 * until some object has an eligible handler. SendToTarget gathers the handlers through
 * CollectTargets and runs a HandlerCall on them in turn; SendUpHierarchy repeats that along an
 * ancestor chain, while FindTargetUpHierarchy and HasTargets only look and call nothing. Working
 * lists are taken from pools and given back before each function returns normally. The standard
 * calls are built on first use from the kind list, which also drives the class registration at the
 * end.
 */
#include "managed/ui/EventDispatch.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/ui/PooledCollections.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace VeltoEngine::UI
{
namespace
{
using ambrel::Class;
using ambrel::List;

// Globals, so the collector sees them.
ReusePool* gHandlerLists = nullptr;
ReusePool* gComponentLists = nullptr;
ReusePool* gTransformLists = nullptr;

// Callback handed to the handler pool so that its lists can be emptied for reuse.
void ClearList(Object* list)
{
    ambrel::ListClear(static_cast<List*>(list));
}

Class* ListOf(Class* element)
{
    return ambrel::GetGenericInstance(ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1"),
                                      {element});
}

ReusePool* HandlerLists()
{
    // Made on first use, with IEventTarget as the element type, so one pool serves the handler
    // lists of every kind.
    if (gHandlerLists == nullptr)
        gHandlerLists = ReusePool::New(ListOf(ManagedClassOf<IEventTarget>()), nullptr, &ClearList);
    return gHandlerLists;
}

ReusePool* ComponentLists()
{
    if (gComponentLists == nullptr)
        gComponentLists = SharedListPool::PoolFor(ManagedClassOf<Component>());
    return gComponentLists;
}

ReusePool* TransformLists()
{
    if (gTransformLists == nullptr)
        gTransformLists = SharedListPool::PoolFor(ManagedClassOf<Transform>());
    return gTransformLists;
}

// Direct access to the list's element storage. Growing a list can replace its array, so callers
// fetch the slots again on each turn instead of keeping the pointer.
Object** Slots(List* list)
{
    VELTO_ASSERT(list != nullptr);
    return reinterpret_cast<Object**>(list->items->Data());
}

std::string TypeName(const Class* k)
{
    VELTO_ASSERT(k != nullptr);
    return ambrel::GetTypeFullName(&k->byValue);
}

// The exception of a handler that is not of the delivered kind.
ambrel::Exception* WrongKindException(const Class* kind, const Object* element)
{
    const std::string message = "Type " + TypeName(kind) + " expected " + TypeName(element->klass) + " received.";
    ambrel::Exception* e = ambrel::NewException(ambrel::GetCorlib(), "System", "Exception", message.c_str());
    // The inner exception carries the failed cast, while the outer message names both classes
    // involved.
    e->innerException =
        ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidCastException", "Specified cast is not valid.");
    return e;
}
} // namespace

// ---- HandlerCall -------------------------------------------------------------------------------
HandlerCall* HandlerCall::New(Class* kind, HandlerFunction function, Object* closure)
{
    // The generic definition is closed over the handler kind, so a call for IDropTarget is an
    // object of class HandlerCall`1 of IDropTarget.
    Class* definition = ambrel::FindClass(ambrel::FindImage(kUIAssembly), kUINamespace, "HandlerCall`1");
    auto* call = static_cast<HandlerCall*>(ambrel::NewObject(ambrel::GetGenericInstance(definition, {kind})));
    // Stored as an untyped pointer to match the IntPtr field registered below; Invoke must cast it
    // back to exactly HandlerFunction.
    call->m_Function = reinterpret_cast<void*>(function);
    call->m_Closure = closure;
    return call;
}

void HandlerCall::Invoke(Object* handler, UIEventData* record)
{
    // A call without a function raises a managed exception here instead of jumping to a null
    // address.
    if (m_Function == nullptr)
        RaiseNullReference();
    reinterpret_cast<HandlerFunction>(m_Function)(m_Closure, handler, record);
}

// ---- delivery ------------------------------------------------------------------------------------
bool EventDispatch::SendToTarget(Class* kind, GameObject* target, UIEventData* record, HandlerCall* call)
{
    // Eligibility is settled before the first handler runs: a handler that disables a sibling
    // component during delivery does not remove that sibling from this list.
    List* handlers = static_cast<List*>(HandlerLists()->Take());
    CollectTargets(kind, target, handlers);
    for (int32_t i = 0; i < handlers->size; ++i)
    {
        Object* handler = Slots(handlers)[i];
        // Invoke's function treats the object as the given kind without checking it, so a mismatch
        // must be logged and skipped before the call.
        if (!ambrel::IsSubclassOf(handler->klass, kind))
        {
            Debug::LogException(WrongKindException(kind, handler));
            continue;
        }
        try
        {
            call->Invoke(handler, record);
        }
        catch (const ambrel::ManagedException& e)
        {
            Debug::LogException(static_cast<ambrel::Exception*>(e.GetObject()));
        }
    }
    // Counts the handlers gathered, not those that succeeded. An object whose only handler threw
    // still reports true, which ends a walk in SendUpHierarchy.
    const int32_t count = handlers->size;
    HandlerLists()->Give(handlers);
    return count > 0;
}

GameObject* EventDispatch::SendUpHierarchy(Class* kind, GameObject* root, UIEventData* record, HandlerCall* call)
{
    // This walk's own chain: a walk started by one of the handlers takes
    // another list and leaves this one as it is.
    List* chain = static_cast<List*>(TransformLists()->Take());
    // The path is fixed before any handler runs, so reparenting done by a handler does not alter
    // which objects this walk visits.
    CollectAncestorChain(root, chain);
    GameObject* handled = nullptr;
    for (int32_t i = 0; i < chain->size; ++i)
    {
        // A handler earlier in the walk may have destroyed this one.
        auto* transform = static_cast<Transform*>(Slots(chain)[i]);
        if (!ambrel::IsAlive(transform))
            continue;
        GameObject* go = transform->get_gameObject();
        // The nearest object with a handler ends the walk. With a chain of child, parent and root
        // where parent and root both have handlers, parent gets the event and is returned, and
        // root is not asked.
        if (SendToTarget(kind, go, record, call))
        {
            handled = go;
            break;
        }
    }
    TransformLists()->Give(chain);
    return handled;
}

GameObject* EventDispatch::FindTargetUpHierarchy(Class* kind, GameObject* root)
{
    if (!ambrel::IsAlive(root))
        return nullptr;
    // No handler runs during this search, so it can follow the live parent links without taking a
    // chain list.
    for (Transform* t = root->get_transform(); t != nullptr; t = t->get_parent())
    {
        GameObject* go = t->get_gameObject();
        if (HasTargets(kind, go))
            return go;
    }
    return nullptr;
}

bool EventDispatch::HasTargets(Class* kind, GameObject* go)
{
    // Runs the same collection as a delivery, so the answer follows the same rules of activity and
    // enabled state.
    List* handlers = static_cast<List*>(HandlerLists()->Take());
    CollectTargets(kind, go, handlers);
    const int32_t count = handlers->size;
    HandlerLists()->Give(handlers);
    return count != 0;
}

void EventDispatch::CollectTargets(Class* kind, GameObject* go, List* handlers)
{
    // Checked before the object, so a null list raises even when there is nothing to collect.
    if (handlers == nullptr)
        ambrel::RaiseArgumentNull("results");
    // A dead or inactive object adds nothing and is no error, so callers may pass a null target.
    if (!ambrel::IsAlive(go) || !go->get_activeInHierarchy())
        return;
    List* components = static_cast<List*>(ComponentLists()->Take());
    go->GetComponents<Component>(components);
    for (int32_t i = 0; i < components->size; ++i)
    {
        auto* component = static_cast<Component*>(Slots(components)[i]);
        // Matches are appended to whatever the list already holds, so a caller that relies on the
        // count must pass an empty list.
        if (IsEligibleTarget(kind, component))
            ambrel::ListAdd(handlers, component);
    }
    ComponentLists()->Give(components);
}

bool EventDispatch::IsEligibleTarget(Class* kind, Component* component)
{
    if (component == nullptr || !ambrel::IsSubclassOf(component->klass, kind))
        return false;
    // Only behaviours have an enabled state to test; a component of another class qualifies by its
    // kind alone.
    if (ambrel::IsSubclassOf(component->klass, ManagedClassOf<Behaviour>()))
        return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
    return true;
}

void EventDispatch::CollectAncestorChain(GameObject* go, List* transforms)
{
    // Cleared before the object is tested, so a dead object leaves an empty chain rather than an
    // old one.
    ambrel::ListClear(transforms);
    if (!ambrel::IsAlive(go))
        return;
    for (Transform* t = go->get_transform(); t != nullptr; t = t->get_parent())
        ambrel::ListAdd(transforms, t);
}

UIEventData* EventDispatch::RequireEventData(Class* recordClass, UIEventData* record)
{
    // The Ref wrapper raises for a null record before its class is read, so the message below can
    // use the record freely.
    if (!ambrel::IsSubclassOf(Ref<UIEventData>(record)->klass, recordClass))
    {
        const std::string message =
            "Invalid type: " + TypeName(record->klass) + " passed to event expecting " + TypeName(recordClass);
        ambrel::RaiseArgument(message.c_str());
    }
    return record;
}

// ---- the standard calls ---------------------------------------------------------------------------------
namespace
{
// Calls the kind's one operation on the handler, dispatched on its class.
template <typename Operation, typename Record> void CallOperation(Object*, Object* handler, UIEventData* record)
{
    // Kinds that take the plain UIEventData pass it on unchecked, null included. The pointer and
    // navigation kinds require their own record class, and a wrong one fails before the handler is
    // entered.
    Record* typed = nullptr;
    if constexpr (std::is_same_v<Record, UIEventData>)
        typed = record;
    else
        typed = EventDispatch::RequireEventData<Record>(record);
    Operation::Call(handler, typed);
}

// Expands to one global per kind, such as g_pointerDownCall, which holds the call once it has been
// made.
#define VELTO_UI_CALL_GLOBAL(Kind, Operation, Record, Accessor) HandlerCall* g_##Accessor = nullptr;
VELTO_UI_HANDLER_KINDS(VELTO_UI_CALL_GLOBAL)
#undef VELTO_UI_CALL_GLOBAL
} // namespace

// Each accessor returns the same object on every use. For IPointerDownTarget, pointerDownCall()
// wraps CallOperation of HandlePointerDown with PointerEventRecord, and its closure stays null
// because the function ignores it.
#define VELTO_UI_DEFINE_CALL(Kind, Operation, Record, Accessor)                                                        \
    HandlerCall* EventDispatch::Accessor()                                                                             \
    {                                                                                                                  \
        if (g_##Accessor == nullptr)                                                                                   \
            g_##Accessor = HandlerCall::New<Kind>(&CallOperation<Kind::Operation, Record>);                            \
        return g_##Accessor;                                                                                           \
    }
VELTO_UI_HANDLER_KINDS(VELTO_UI_DEFINE_CALL)
#undef VELTO_UI_DEFINE_CALL
} // namespace VeltoEngine::UI

// Registers the managed view of these types. The HandlerCall`1 field offsets are taken from the
// native struct, so a field added there needs an entry here to be known to the runtime.
AMBREL_CLASSES(VeltoUIEventDispatch)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    const char* ns = kUINamespace;
    DefineInterface(kUIAssembly, ns, "IEventTarget");
// Each kind becomes an interface under IEventTarget with one abstract method, which is what the
// class tests and the operation's dispatch rely on.
#define VELTO_UI_DEFINE_KIND(Kind, Operation, Record, Accessor)                                                        \
    DefineInterface(kUIAssembly, ns, #Kind).Implements(ns, "IEventTarget").Abstract<Kind::Operation>();
    VELTO_UI_HANDLER_KINDS(VELTO_UI_DEFINE_KIND)
#undef VELTO_UI_DEFINE_KIND
    DefineGeneric(kUIAssembly, ns, "HandlerCall`1", 1, sizeof(HandlerCall))
        .FieldOfType("m_Function", TypeRef{"System", "IntPtr"}, detail::MemberOffset(&HandlerCall::m_Function),
                     kFieldPrivate)
        .FieldOfType("m_Closure", TypeRef{"System", "Object"}, detail::MemberOffset(&HandlerCall::m_Closure),
                     kFieldPrivate);
    // Sealed and abstract together is how metadata marks a static class, one that cannot be
    // instantiated.
    DefineClass(kUIAssembly, ns, "EventDispatch", sizeof(Object)).Flags(kTypePublic | kTypeSealed | kTypeAbstract);
}
