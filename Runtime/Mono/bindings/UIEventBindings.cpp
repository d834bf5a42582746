// The UI library has no internal calls; some of its serialized fields were
// renamed, and scene data written by older builds still uses the former
// names. The script-field reader looks renamed fields up per class name, so
// a field of a base class is registered under every class derived from it.
#include "Runtime/Mono/ScriptingAPI.h"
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

// Fields of the graphics and their raycaster: the class and its subclasses.
constexpr FormerName kInheritedFormerNames[] = {
    {"Graphic", "m_Mat", "m_Material"},
    {"Image", "m_Frame", "m_Sprite"},
    {"RawImage", "m_Tex", "m_SourceTexture"},
    {"Mask", "m_ShowGraphic", "m_ShowMaskGraphic"},
    {"GraphicRaycaster", "ignoreReversedGraphics", "m_IgnoreReversedGraphics"},
    {"GraphicRaycaster", "blockingObjects", "m_BlockingObjects"},
};
} // namespace

// Every former field name of the UI library's classes, once per process.
void RegisterUIEventSerialization()
{
    for (const FormerName& f : kFormerNames)
        RegisterRenamedField(f.type, f.formerName, f.currentName);
    ScriptingImagePtr ui = ScriptingOpenAssembly(nullptr, "VeltoEngine.UI.dll");
    for (const FormerName& f : kInheritedFormerNames)
    {
        RegisterRenamedField(f.type, f.formerName, f.currentName);
        ScriptingClassPtr base = ui != nullptr ? GetScriptingClassFromImage(ui, "VeltoEngine.UI", f.type) : nullptr;
        for (ScriptingClassPtr klass : FindScriptingClassesDerivedFrom(base))
            RegisterRenamedField(ScriptingClassGetName(klass), f.formerName, f.currentName);
    }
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
