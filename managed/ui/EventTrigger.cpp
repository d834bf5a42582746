/*
 * Routes every handled UI event to the callbacks configured for its kind, and registers the
 * classes and the enum with the managed runtime. Each handler in the header passes its own kind to
 * Forward, which walks the entries in list order and invokes the callbacks of those that match.
 * The registration at the end exposes the same handlers as managed virtual methods, one for each
 * handler interface.
 */
#include "managed/ui/EventTrigger.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace VeltoEngine::UI
{
TriggerCallbackEvent* TriggerCallbackEvent::New()
{
    auto* e = static_cast<TriggerCallbackEvent*>(ambrel::NewObject(ManagedClassOf<TriggerCallbackEvent>()));
    e->Ctor();
    return e;
}

void TriggerEntry::Ctor()
{
    // The kind has to be written out, since a value of zero would mean PointerEnter.
    m_Kind = TriggerKind::PointerClick;
    m_Callback = TriggerCallbackEvent::New();
}

ambrel::List* EventTrigger::get_triggers()
{
    // The new list is stored before it is returned, so entries a caller adds to it are kept.
    // Setting the list to null only means that the next read starts an empty one.
    if (m_Triggers == nullptr)
        m_Triggers = ambrel::NewList(ManagedClassOf<TriggerEntry>());
    return m_Triggers;
}

void EventTrigger::Forward(TriggerKind kind, UIEventData* record)
{
    ambrel::List* triggers = get_triggers();
    // An entry that a callback appends waits for the next event: with two entries at the start,
    // the walk ends at index 2 even if the list now holds three.
    const int32_t count = triggers->size;
    for (int32_t i = 0; i < count; ++i)
    {
        // A callback that shortened the list ends the walk with the list's
        // index error.
        auto* entry = static_cast<TriggerEntry*>(ambrel::ListGet(triggers, i));
        if (entry->m_Kind == kind && entry->m_Callback != nullptr)
            Events::Invoke(entry->m_Callback, static_cast<Object*>(record));
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIEventTrigger)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using T = EventTrigger;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kUIAssembly, ns, "TriggerKind");
    DefineClass<TriggerCallbackEvent>(kUIAssembly, ns, "TriggerCallbackEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{ns, "UIEventData"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineClass<TriggerEntry>(kUIAssembly, ns, "TriggerEntry")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_Kind", &TriggerEntry::m_Kind)
        .Field("m_Callback", &TriggerEntry::m_Callback)
        .Method<&TriggerEntry::Ctor>(".ctor")
        .Method<&TriggerEntry::get_kind>("get_kind")
        .Method<&TriggerEntry::set_kind>("set_kind")
        .Method<&TriggerEntry::get_callback>("get_callback")
        .Method<&TriggerEntry::set_callback>("set_callback");
    // Held in a variable because the macro below adds to this same class in separate statements.
    ClassBuilder trigger = DefineClass<T>(kUIAssembly, ns, "EventTrigger");
    trigger.Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("m_Triggers", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "TriggerEntry"}}, detail::MemberOffset(&T::m_Triggers), kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldAttribute("VeltoEngine", "FormerlySerializedAsAttribute")
        .Method<&T::get_triggers>("get_triggers")
        .Method<&T::set_triggers>("set_triggers")
        .Method<&T::Forward>("Forward", kMethodFamily);
#define VELTO_UI_TRIGGER_HANDLES(Kind, Operation, Record, Accessor)                                                    \
    trigger.Implements(ns, #Kind).Method<&T::Operation>(#Operation, kVirtual);
    VELTO_UI_HANDLER_KINDS(VELTO_UI_TRIGGER_HANDLES)
#undef VELTO_UI_TRIGGER_HANDLES
}
