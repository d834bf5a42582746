/*
 * Keeps a list of toggles and enforces that at most one of them is on. A toggle joins and leaves
 * through AddMember and RemoveMember, and reports through NotifyOn when it goes on, upon which the
 * group switches the others off. The queries and SwitchAllOff walk the same m_Members list, which
 * Ctor creates, so Ctor has to run before any other call. The sequence from ActiveToggles holds
 * the group rather than a copy of its list.
 */
#include "managed/ui/ToggleGroup.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Toggle.h"

#include <string>

namespace VeltoEngine::UI
{
namespace
{
// Builds a name for an error message. The null and liveness tests come first because get_name is
// called on the object itself, so a destroyed toggle still yields readable text.
std::string NameOf(EngineObject* o)
{
    if (o == nullptr)
        return "null";
    if (!ambrel::IsAlive(o))
        return "(destroyed)";
    return ambrel::StringToUTF8(o->get_name());
}
} // namespace

void ToggleGroup::Ctor()
{
    m_AllowAllOff = false;
    m_Members = ambrel::NewList(ManagedClassOf<Toggle>());
    UIComponentBase::Ctor();
}

int32_t ToggleGroup::IndexOf(Toggle* toggle)
{
    // Compares references, so two toggles with the same name stay distinct. A null toggle gives -1
    // as long as no null was added.
    for (int32_t i = 0; i < m_Members->size; ++i)
        if (ambrel::ListGet(m_Members, i) == toggle)
            return i;
    return -1;
}

void ToggleGroup::AddMember(Toggle* toggle)
{
    // A second registration of the same toggle is ignored and keeps its first position, so one
    // RemoveMember call is enough to take it out.
    if (IndexOf(toggle) < 0)
        ambrel::ListAdd(m_Members, toggle);
}

void ToggleGroup::RemoveMember(Toggle* toggle)
{
    if (const int32_t i = IndexOf(toggle); i >= 0)
        ambrel::ListRemoveAt(m_Members, i);
}

void ToggleGroup::CheckMember(Toggle* toggle)
{
    // Null fails here as well as a stranger, and is reported as "null" in the message.
    if (toggle != nullptr && IndexOf(toggle) >= 0)
        return;
    const std::string message = "Toggle " + NameOf(toggle) + " is not part of ToggleGroup " + NameOf(this);
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "ArgumentException", message.c_str()));
}

void ToggleGroup::NotifyOn(Toggle* toggle)
{
    // Must stay ahead of the loop: for a toggle outside the list, the loop would find every member
    // different from it and switch them all off.
    CheckMember(toggle);
    // By index: a member's listener may leave or join the group.
    for (int32_t i = 0; i < m_Members->size; ++i)
    {
        auto* other = static_cast<Toggle*>(ambrel::ListGet(m_Members, i));
        if (other != toggle)
            other->set_isOn(false);
    }
}

bool ToggleGroup::AnyToggleOn()
{
    for (int32_t i = 0; i < m_Members->size; ++i)
        if (static_cast<Toggle*>(ambrel::ListGet(m_Members, i))->get_isOn())
            return true;
    return false;
}

ActiveToggleSequence* ToggleGroup::ActiveToggles()
{
    auto* sequence = static_cast<ActiveToggleSequence*>(ambrel::NewObject(ManagedClassOf<ActiveToggleSequence>()));
    sequence->m_Group = this;
    return sequence;
}

void ToggleGroup::SwitchAllOff()
{
    const bool allowed = m_AllowAllOff;
    // Raised for the length of the loop so that the last member that is on can go off too, then
    // put back to the group's own setting.
    m_AllowAllOff = true;
    for (int32_t i = 0; i < m_Members->size; ++i)
        static_cast<Toggle*>(ambrel::ListGet(m_Members, i))->set_isOn(false);
    m_AllowAllOff = allowed;
}

ambrel::Iterator ActiveToggleSequence::GetEnumerator()
{
    ambrel::List* members = m_Group->m_Members;
    for (int32_t i = 0; i < members->size; ++i)
    {
        // The walk pauses at each co_yield, so a toggle the consumer switches off in between is
        // skipped when its turn comes.
        auto* toggle = static_cast<Toggle*>(ambrel::ListGet(members, i));
        if (toggle->get_isOn())
            co_yield toggle;
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIToggleGroup)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using G = ToggleGroup;
    const char* ns = kUINamespace;
    // m_AllowAllOff is saved with the component, while m_Members is marked as not serialized
    // because toggles register again at run time.
    DefineClass<G>(kUIAssembly, ns, "ToggleGroup")
        .Parent(ns, "UIComponentBase")
        .Field("m_AllowAllOff", &G::m_AllowAllOff, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .FieldOfGenericType("m_Members", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{ns, "Toggle"}},
                            detail::MemberOffset(&G::m_Members), kFieldPrivate | kFieldNotSerialized)
        .Method<&G::Ctor>(".ctor")
        .Method<&G::get_allowAllOff>("get_allowAllOff")
        .Method<&G::set_allowAllOff>("set_allowAllOff")
        .Method<&G::AddMember>("AddMember")
        .Method<&G::RemoveMember>("RemoveMember")
        .Method<&G::NotifyOn>("NotifyOn")
        .Method<&G::CheckMember>("CheckMember", kMethodPrivate)
        .Method<&G::AnyToggleOn>("AnyToggleOn")
        .Method<&G::ActiveToggles>("ActiveToggles")
        .Method<&G::SwitchAllOff>("SwitchAllOff");
    DefineClass<ActiveToggleSequence>(kUIAssembly, ns, "ActiveToggleSequence")
        .Flags(kTypeSealed)
        .Implements("System.Collections", "IEnumerable")
        .Field("m_Group", &ActiveToggleSequence::m_Group, kFieldPrivate)
        .Method<&ActiveToggleSequence::GetEnumerator>("GetEnumerator", kMethodPublic | kMethodVirtual);
}
