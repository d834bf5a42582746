// Persistent events have no internal calls; their serialized fields carry
// former names, which scene data written by older builds still uses. The
// script-field reader looks renamed fields up per serialized type name.
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"

namespace
{
struct FormerName
{
    const char* type;
    const char* formerName;
    const char* currentName;
};

constexpr FormerName kFormerNames[] = {
    {"ListenerArguments", "objectArgument", "m_ObjectArgument"},
    {"ListenerArguments", "objectArgumentAssemblyTypeName", "m_ObjectArgumentAssemblyTypeName"},
    {"ListenerArguments", "intArgument", "m_IntArgument"},
    {"ListenerArguments", "floatArgument", "m_FloatArgument"},
    {"ListenerArguments", "stringArgument", "m_StringArgument"},
    {"PersistentListener", "instance", "m_Target"},
    {"PersistentListener", "methodName", "m_MethodName"},
    {"PersistentListener", "mode", "m_Mode"},
    {"PersistentListener", "arguments", "m_Arguments"},
    {"PersistentListener", "m_Enabled", "m_CallState"},
    {"PersistentListener", "enabled", "m_CallState"},
    {"PersistentListenerGroup", "m_Listeners", "m_ListenerList"},
};

// The group field belongs to the event base, read under each event class.
constexpr const char* kEventClasses[] = {"PersistentEventBase", "PersistentEvent",   "PersistentEvent`1",
                                         "PersistentEvent`2",   "PersistentEvent`3", "PersistentEvent`4"};
} // namespace

// Every former field name of the event classes, once per process.
void RegisterPersistentEventSerialization()
{
    for (const FormerName& f : kFormerNames)
        RegisterRenamedField(f.type, f.formerName, f.currentName);
    for (const char* type : kEventClasses)
        RegisterRenamedField(type, "m_PersistentListeners", "m_PersistentListenerGroup");
    // Named event classes are read under their own names.
    ScriptingClassPtr base = GetScriptingClassFromImage(ScriptingOpenAssembly(nullptr, "VeltoEngine.dll"),
                                                        "VeltoEngine.Events", "PersistentEventBase");
    for (ScriptingClassPtr klass : FindScriptingClassesDerivedFrom(base))
        RegisterRenamedField(ScriptingClassGetName(klass), "m_PersistentListeners", "m_PersistentListenerGroup");
}

namespace
{
void StartPersistentEventSerialization(void*)
{
    RegisterPersistentEventSerialization();
}
void StopPersistentEventSerialization(void*) {}
} // namespace

void RegisterEventBindings()
{
    AddStartupShutdownEntry(&StartPersistentEventSerialization, &StopPersistentEventSerialization, 0, nullptr);
}
