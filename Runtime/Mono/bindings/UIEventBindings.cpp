// The UI event layer has no internal calls; some of its serialized fields
// were renamed, and scene data written by older builds still uses the former
// names. The script-field reader looks renamed fields up per class name.
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/core/log/StartupShutdown.h"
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
    {"EventSystem", "m_Selected", "m_InitialSelection"},
    {"EventTrigger", "delegates", "m_Triggers"},
    {"NavigationRecord", "mode", "m_Mode"},
    {"NavigationRecord", "selectOnUp", "m_SelectOnUp"},
    {"NavigationRecord", "selectOnDown", "m_SelectOnDown"},
    {"NavigationRecord", "selectOnLeft", "m_SelectOnLeft"},
    {"NavigationRecord", "selectOnRight", "m_SelectOnRight"},
    {"StandaloneInputModule", "m_AllowActivationOnMobileDevice", "m_ForceModuleActive"},
    {"TouchInputModule", "m_AllowActivationOnStandalone", "m_ForceModuleActive"},
};
} // namespace

// Every former field name of the event layer's classes, once per process.
void RegisterUIEventSerialization()
{
    for (const FormerName& f : kFormerNames)
        RegisterRenamedField(f.type, f.formerName, f.currentName);
}

namespace
{
void StartUIEventSerialization(void*)
{
    RegisterUIEventSerialization();
}
void StopUIEventSerialization(void*) {}
} // namespace

void RegisterUIEventBindings()
{
    AddStartupShutdownEntry(&StartUIEventSerialization, &StopUIEventSerialization, 0, nullptr);
}
